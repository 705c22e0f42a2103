// Clicks the n-th organic result of an engine's result page on the retailer's domain.
(function () {
  var DOMAIN = __DOMAIN__;
  var INDEX = __INDEX__;
  return JSON.stringify({ fehler: true });
})();

// Reads the hits of a result or product page without shop selectors.
(function () {
  var DETAIL = __DETAIL__;
  return JSON.stringify({ jsonldTreffer: 0, treffer: [] });
})();

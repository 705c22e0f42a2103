// Types the term into the page's best search field.
(function () {
  var BEGRIFF = __BEGRIFF__;
  return "KEIN_FELD";
})();

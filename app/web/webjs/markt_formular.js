// Reads the page's search form into a search address with "{suche}" for the term.
(function () {
  return "";
})();

// Clicks a cookie consent button of the page. Value: true when something was clicked.
(function () {
  return false;
})();

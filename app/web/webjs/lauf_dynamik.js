// Nudges a page that fills its values in on scrolling or resizing: a resize event, one
// scroll to 45 % of the page and back to the top. Swallows every error; no result.
(function () {
  try {
    var d = document;
    window.dispatchEvent(new Event('resize'));
    var koerper = d.body ? d.body.scrollHeight : 0;
    var wurzel = d.documentElement ? d.documentElement.scrollHeight : 0;
    window.scrollTo(0, Math.floor(Math.max(koerper, wurzel) * 0.45));
    setTimeout(function () {
      try { window.scrollTo(0, 0); } catch (e) { /* gone */ }
    }, 60);
  } catch (e) {
    // nothing to nudge
  }
})();

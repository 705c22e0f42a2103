// Nudges a page that fills its values in on scrolling: one scroll to a share of the body's
// height and back to the top a moment later. Swallows every error; no result.
(function (anteil, zurueck) {
  try {
    var hoehe = document.body ? document.body.scrollHeight : 0;
    window.scrollTo(0, Math.floor(hoehe * anteil));
    setTimeout(function () {
      try { window.scrollTo(0, 0); } catch (e) { /* gone */ }
    }, zurueck);
  } catch (e) {
    // nothing to nudge
  }
})(__ANTEIL__, __ZURUECK__);

// Types a term into the shop's search field and submits it, for shops whose search has no
// address with a place for the term. Value: the JSON text of {ok, weg} or {ok, fehler}.
(function () {
  var SELEKTOR = __SELEKTOR__;
  var BEGRIFF = __BEGRIFF__;
  var feld = null;
  try { feld = SELEKTOR ? document.querySelector(SELEKTOR) : null; } catch (e) { feld = null; }
  if (!feld) return JSON.stringify({ ok: false, fehler: "suchfeld_fehlt" });
  try { feld.focus(); } catch (e) { /* a field that takes no focus still takes the value */ }
  feld.value = BEGRIFF;
  // Shops listen to different events.
  ["input", "change", "keyup"].forEach(function (art) {
    feld.dispatchEvent(new Event(art, { bubbles: true }));
  });
  var form = feld.form || (feld.closest ? feld.closest("form") : null);
  if (form) {
    try {
      if (typeof form.requestSubmit === "function") form.requestSubmit();
      else form.submit();
      return JSON.stringify({ ok: true, weg: "formular" });
    } catch (e) { /* falls through to the Enter key */ }
  }
  ["keydown", "keypress", "keyup"].forEach(function (art) {
    feld.dispatchEvent(new KeyboardEvent(art, { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true }));
  });
  return JSON.stringify({ ok: true, weg: "eingabetaste" });
})();

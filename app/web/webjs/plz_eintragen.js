// Puts a postcode into a visible location or market field and confirms it, so that a shop
// shows a local market's prices. Value: a plain word, not JSON: "kein_feld",
// "schon_gesetzt", "eingetragen_knopf" or "eingetragen".
(function () {
  var PLZ = __PLZ__;
  var FELDER_MAX = 2000;
  var KNOEPFE_MAX = 2000;
  function sicht(el) {
    try {
      var r = el.getBoundingClientRect();
      var st = getComputedStyle(el);
      return r.width >= 2 && r.height >= 2 && st.display !== "none" && st.visibility !== "hidden";
    } catch (e) {
      return false;
    }
  }
  function passt(el) {
    var t = ["name", "id", "placeholder", "aria-label", "autocomplete", "data-testid"].map(function (a) {
      return el.getAttribute(a) || "";
    }).join(" ").toLowerCase();
    return /(plz|postleitzahl|postal|zip|standort|markt|filiale)/.test(t);
  }
  var AUSGESCHLOSSEN = ["hidden", "checkbox", "radio", "password", "email", "submit", "button", "file"];
  var feld = null;
  var felder = document.querySelectorAll("input");
  for (var i = 0; i < felder.length && i < FELDER_MAX; i++) {
    var el = felder[i];
    if (el.closest && el.closest("[data-wk]")) continue;
    var typ = String(el.getAttribute("type") || "text").toLowerCase();
    if (AUSGESCHLOSSEN.indexOf(typ) >= 0) continue;
    if (sicht(el) && passt(el)) { feld = el; break; }
  }
  if (!feld) return "kein_feld";
  if (String(feld.value || "").replace(/\D/g, "") === PLZ) return "schon_gesetzt";
  try {
    // The native setter, so that page frameworks notice the change.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(feld, PLZ);
  } catch (e) {
    feld.value = PLZ;
  }
  ["input", "change"].forEach(function (art) { feld.dispatchEvent(new Event(art, { bubbles: true })); });
  ["keydown", "keyup"].forEach(function (art) {
    feld.dispatchEvent(new KeyboardEvent(art, { key: "Enter", keyCode: 13, which: 13, bubbles: true }));
  });
  var form = feld.form || (feld.closest ? feld.closest("form") : null);
  var knoepfe = (form || document).querySelectorAll("button, input[type=submit], [role=button]");
  var knopf = null;
  for (var k = 0; k < knoepfe.length && k < KNOEPFE_MAX; k++) {
    var b = knoepfe[k];
    var text = ((b.innerText || b.value || "") + " " + (b.getAttribute("aria-label") || "")).toLowerCase();
    if (sicht(b) && /(übernehmen|uebernehmen|speichern|suchen|markt|standort|bestätigen|bestaetigen|anzeigen|prüfen|pruefen)/.test(text)) {
      knopf = b;
      break;
    }
  }
  if (knopf) {
    try { knopf.click(); } catch (e) { /* ignored */ }
    return "eingetragen_knopf";
  }
  try {
    if (form && typeof form.requestSubmit === "function") form.requestSubmit();
  } catch (e) { /* ignored */ }
  return "eingetragen";
})();

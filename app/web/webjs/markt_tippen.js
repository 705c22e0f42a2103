// Types the term into the page's best search field, for a retailer without a stored search
// address. A form that leads elsewhere is submitted; one that targets this page or the start
// page would only reload it, so Enter is pressed instead. Value: "KEIN_FELD", "FORM" or "ENTER".
(function () {
  var BEGRIFF = __BEGRIFF__;
  var SUCHWORT = /such|search|query|begriff|keyword|q$/;
  var SUCHNAME = /^(q|s|search|suche|query|searchterm|search_value|keyword|searchparam|term)$/i;

  function punkte(el) {
    var typ = (el.getAttribute("type") || "").toLowerCase();
    if (el.hasAttribute("type") && typ !== "text" && typ !== "search") return -1;
    if (el.offsetParent === null) return -1;
    var p = 0;
    if (typ === "search") p += 6;
    var merkmale = [el.getAttribute("placeholder") || "", el.getAttribute("name") || "", el.id || "",
                    el.getAttribute("aria-label") || ""].join(" ").toLowerCase();
    if (SUCHWORT.test(merkmale)) p += 10;
    if (SUCHNAME.test(el.getAttribute("name") || "")) p += 8;
    return p;
  }

  var felder = document.querySelectorAll("input");
  var feld = null;
  var beste = 0;
  for (var i = 0; i < felder.length; i++) {
    var p = punkte(felder[i]);
    if (p > beste) { beste = p; feld = felder[i]; }
  }
  if (!feld) return "KEIN_FELD";

  // The native setter, so that page frameworks that track the value notice the change.
  try {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(feld, BEGRIFF);
  } catch (e) {
    feld.value = BEGRIFF;
  }
  ["input", "change"].forEach(function (art) { feld.dispatchEvent(new Event(art, { bubbles: true })); });
  try { feld.focus(); } catch (e) { /* a field that takes no focus still holds the term */ }

  var form = feld.form;
  if (form) {
    try {
      var ziel = new URL(form.getAttribute("action") || location.href, location.href);
      var zielweg = ziel.origin + ziel.pathname;
      if (zielweg !== location.origin + location.pathname && zielweg !== location.origin + "/") {
        if (typeof form.requestSubmit === "function") form.requestSubmit();
        else form.submit();
        return "FORM";
      }
    } catch (e) { /* Enter below */ }
  }
  ["keydown", "keypress", "keyup"].forEach(function (art) {
    feld.dispatchEvent(new KeyboardEvent(art, { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true }));
  });
  return "ENTER";
})();

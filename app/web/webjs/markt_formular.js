// Reads the page's search form into a search address with "{suche}" in place of the term:
// the form of the best-scored named field, its named inputs and selects as the query.
// Value: the address, or "" when no field fits.
(function () {
  var SUCHWORT = /such|search|query|begriff|keyword|q$/;
  var SUCHNAME = /^(q|s|search|suche|query|searchterm|search_value|keyword|searchparam)$/i;
  var PLATZ = "{SUCHE}";

  function punkte(el) {
    var typ = (el.getAttribute("type") || "").toLowerCase();
    if (el.hasAttribute("type") && typ !== "text" && typ !== "search") return -1;
    if (!el.getAttribute("name")) return -1;
    var p = 0;
    if (typ === "search") p += 6;
    var merkmale = [el.getAttribute("placeholder") || "", el.getAttribute("name") || "", el.id || "",
                    el.getAttribute("aria-label") || ""].join(" ").toLowerCase();
    if (SUCHWORT.test(merkmale)) p += 10;
    if (SUCHNAME.test(el.getAttribute("name") || "")) p += 8;
    return p;
  }

  var feld = null;
  var beste = 0;
  var formulare = document.querySelectorAll("form");
  for (var i = 0; i < formulare.length; i++) {
    var felder = formulare[i].querySelectorAll("input");
    for (var j = 0; j < felder.length; j++) {
      var p = punkte(felder[j]);
      if (p > beste) { beste = p; feld = felder[j]; }
    }
  }
  if (!feld) return "";
  var form = feld.form || feld.closest("form");
  try {
    var ziel = new URL(form.getAttribute("action") || location.pathname, location.href);
    var werte = new URLSearchParams();
    var teile = form.querySelectorAll("input[name], select[name]");
    for (var k = 0; k < teile.length; k++) {
      var el = teile[k];
      var name = el.getAttribute("name");
      if (el === feld) { werte.append(name, PLATZ); continue; }
      if (el.tagName === "SELECT") {
        if (el.value) werte.append(name, el.value);
        continue;
      }
      var typ = (el.getAttribute("type") || "").toLowerCase();
      if (typ === "submit" || typ === "button" || typ === "image" || typ === "reset") continue;
      if (typ === "checkbox" || typ === "radio") {
        if (el.checked) werte.append(name, el.getAttribute("value") || "on");
        continue;
      }
      if (el.value) werte.append(name, el.value);
    }
    var abfrage = werte.toString().split(encodeURIComponent(PLATZ)).join("{suche}");
    return ziel.origin + ziel.pathname + "?" + abfrage;
  } catch (e) {
    return "";
  }
})();

// Finds which query parameter a shop's own search form sends, so that a search address with
// another parameter than the usual one still receives the term. Value: the JSON text of at
// most 4 {parameter, ziel, methode, punkte}, best first.
(function () {
  var FELDER_MAX = 2000;
  var aus = [];
  var formulare = document.forms;
  var gesehen = 0;
  for (var f = 0; f < formulare.length && gesehen < FELDER_MAX; f++) {
    var form = formulare[f];
    if (form.closest && form.closest("[data-wk]")) continue;
    var felder = form.querySelectorAll("input");
    for (var i = 0; i < felder.length && gesehen < FELDER_MAX; i++, gesehen++) {
      var el = felder[i];
      var typ = String(el.getAttribute("type") || "").toLowerCase();
      if (typ !== "" && typ !== "text" && typ !== "search") continue;
      var name = el.getAttribute("name") || "";
      if (!name) continue;
      var hinweis = [el.getAttribute("placeholder") || "", name, el.id || "", el.getAttribute("aria-label") || ""]
        .join(" ").toLowerCase();
      var punkte = 0;
      if (/such|search|query|begriff|q$/.test(hinweis)) punkte += 10;
      if (typ === "search") punkte += 5;
      if (/^(q|s|search|suche|query|searchterm|search_value|keyword)$/i.test(name)) punkte += 8;
      if (punkte === 0) continue;
      var ziel = form.getAttribute("action") || location.pathname;
      try { ziel = new URL(ziel, location.href).href; } catch (e) { /* kept as it is */ }
      var methode = String(form.getAttribute("method") || "get").toLowerCase();
      aus.push({ parameter: name, ziel: ziel, methode: methode, punkte: punkte, stelle: aus.length });
    }
  }
  aus.sort(function (a, b) { return b.punkte - a.punkte || a.stelle - b.stelle; });
  return JSON.stringify(aus.slice(0, 4).map(function (p) {
    return { parameter: p.parameter, ziel: p.ziel, methode: p.methode, punkte: p.punkte };
  }));
})();

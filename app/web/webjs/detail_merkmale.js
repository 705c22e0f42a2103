// Reads EAN, article number, brand and title off a product page, so that a hit can be checked
// even when the result list showed no EAN. Value: the JSON text of
// {ean, sku, marke, titel, inhalt, quelle}; each step fills only what is still empty.
(function () {
  var ZEILEN_MAX = 400;
  var LD_MAX = 50;
  var LD_TEXT_MAX = 1000000;
  var LD_TIEFE = 12;
  var TEXT_MAX = 200000;
  var r = { ean: "", sku: "", marke: "", titel: "", inhalt: "", quelle: "" };

  function gesaeubert(t) {
    return String(t == null ? "" : t).replace(/\s+/g, " ").trim();
  }
  function anfang(t, n) {
    return Array.from(t).slice(0, n).join("");
  }
  function erstes(o, schluessel) {
    for (var i = 0; i < schluessel.length; i++) {
      var w = o[schluessel[i]];
      if (w != null && typeof w !== "object" && String(w).trim() !== "") return anfang(gesaeubert(w), 200);
    }
    return "";
  }
  function setzen(feld, wert) {
    if (!r[feld] && wert) r[feld] = wert;
  }
  function istProdukt(o) {
    var t = o["@type"];
    return t === "Product" || (Array.isArray(t) && t.indexOf("Product") >= 0);
  }
  function markeVon(b) {
    if (b == null) return "";
    if (typeof b === "object") return b.name != null && typeof b.name !== "object" ? anfang(gesaeubert(b.name), 200) : "";
    return anfang(gesaeubert(b), 200);
  }
  function gerendert(el) {
    var t = "";
    try { t = el.innerText; } catch (e) { t = ""; }
    if (!t) t = el.textContent || "";
    return String(t);
  }

  // 1. Structured data.
  var zaehler = 0;
  function gehen(w, tiefe) {
    if (w == null || typeof w !== "object" || tiefe > LD_TIEFE || ++zaehler > 20000) return;
    if (Array.isArray(w)) {
      for (var i = 0; i < w.length; i++) gehen(w[i], tiefe + 1);
      return;
    }
    if (istProdukt(w)) {
      var ean = erstes(w, ["gtin13", "gtin", "gtin12", "gtin14", "gtin8"]);
      if (ean && !r.ean) { r.ean = ean; r.quelle = "strukturierte Daten"; }
      setzen("sku", erstes(w, ["sku", "mpn"]));
      setzen("marke", markeVon(w.brand));
      setzen("titel", erstes(w, ["name"]));
    }
    for (var k in w) {
      if (k !== "@type" && Object.prototype.hasOwnProperty.call(w, k)) gehen(w[k], tiefe + 1);
    }
  }
  var bloecke = document.querySelectorAll('script[type="application/ld+json"]');
  for (var b = 0; b < bloecke.length && b < LD_MAX; b++) {
    var text = bloecke[b].textContent || "";
    if (text.length > LD_TEXT_MAX) continue;
    try { gehen(JSON.parse(text), 0); } catch (e) { /* a broken block is skipped */ }
  }

  // 2. Microdata.
  function prop(namen) {
    for (var i = 0; i < namen.length; i++) {
      var el = document.querySelector('[itemprop="' + namen[i] + '"]');
      if (!el) continue;
      var w = anfang(gesaeubert(el.getAttribute("content") || el.textContent), 200);
      if (w) return w;
    }
    return "";
  }
  if (!r.ean) {
    var m = prop(["gtin13", "gtin", "gtin8"]);
    if (m) { r.ean = m; r.quelle = "Auszeichnung"; }
  }
  setzen("sku", prop(["sku", "mpn"]));
  setzen("marke", prop(["brand"]));
  setzen("titel", prop(["name"]) || anfang(gesaeubert(document.title), 200));

  // 3. Labelled rows of a data table.
  function letztesStueck(el) {
    var stuecke = gerendert(el).split(/[:\n\t]/);
    return gesaeubert(stuecke[stuecke.length - 1]);
  }
  var EAN_WORTE = ["ean", "gtin", "barcode", "strichcode", "ean-code"];
  var NUMMER_WORTE = ["artikelnummer", "artikel-nr", "art.-nr", "herstellernummer", "hersteller-nr", "mpn", "sku", "bestellnummer"];
  var NUMMER_LABEL = /^\s*(?:artikel\s*-?\s*nummer|artikel\s*-?\s*nr\.?|art\.?\s*-?\s*nr\.?|sku|bestellnummer|bestell\s*-?\s*nr\.?|herstellernummer|hersteller\s*-?\s*nr\.?|mpn)(?:\s*[:#]+\s*|\s*[-–]\s*|\s+)/i;
  // The brand label must stand as a whole word: "Herstellernummer" names a number, not a maker.
  var MARKE_LABEL = /^(marke|hersteller|brand)(?![a-zäöüß0-9])/;
  function erstesWort(text, worte) {
    for (var i = 0; i < worte.length; i++) if (text.indexOf(worte[i]) >= 0) return worte[i];
    return "";
  }
  var zeilen = [];
  try { zeilen = document.querySelectorAll("tr, li, dl > div, .row, [class*='spec'], [class*='attribut']"); } catch (e) { zeilen = []; }
  for (var z = 0; z < zeilen.length && z < ZEILEN_MAX; z++) {
    var zeile = zeilen[z];
    var t = gesaeubert(gerendert(zeile)).toLowerCase();
    if (!t || t.length > 120) continue;
    if (!r.ean && erstesWort(t, EAN_WORTE)) {
      var ziffern = t.replace(/\D/g, "");
      if ([8, 12, 13, 14].indexOf(ziffern.length) >= 0) { r.ean = ziffern; r.quelle = "Datentabelle"; }
    }
    if (!r.sku && erstesWort(t, NUMMER_WORTE)) {
      var rest = gesaeubert(letztesStueck(zeile).replace(NUMMER_LABEL, ""));
      if (rest && rest.length <= 40) r.sku = rest;
    }
    if (!r.marke && MARKE_LABEL.test(t)) {
      var marke = letztesStueck(zeile);
      if (marke && marke.length <= 40) r.marke = marke;
    }
  }

  // 4. Running text.
  if (!r.ean && document.body) {
    var koerper = gesaeubert(gerendert(document.body).slice(0, TEXT_MAX));
    var f = /(?:EAN|GTIN)[^0-9]{0,12}(\d{14}|\d{13}|\d{12}|\d{8})(?!\d)/i.exec(koerper);
    if (f) { r.ean = f[1]; r.quelle = "Fließtext"; }
  }
  return JSON.stringify(r);
})();

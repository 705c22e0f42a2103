// Reads the hit cards of a retailer's result page with the selectors of the shop's search
// template. Value: the JSON text of the raw hit rows.
(function () {
  var E = __EINGABE__;
  var HOECHSTENS = E.hoechstens > 0 ? E.hoechstens : 30;
  // Limits on what one page can make us walk through.
  var KARTEN_MAX = 2000;
  var LD_MAX = 50;
  var LD_TEXT_MAX = 1000000;
  var LD_TIEFE = 12;
  var FELD_MAX = 500;

  function gesaeubert(t) {
    return String(t == null ? "" : t).replace(/\s+/g, " ").trim();
  }
  function anfang(t, n) {
    return Array.from(t).slice(0, n).join("");
  }
  function unser(el) {
    return !!(el && el.closest && el.closest("[data-wk]"));
  }
  function textVon(el) {
    if (!el) return "";
    var c = el.getAttribute && el.getAttribute("content");
    if (c) return anfang(gesaeubert(c), FELD_MAX);
    var t = "";
    try { t = window.__obText(el); } catch (e) { t = el.textContent || ""; }
    return anfang(gesaeubert(t), FELD_MAX);
  }
  function kartenText(karte) {
    var t = "";
    try { t = window.__obText(karte); } catch (e) { t = karte.textContent || ""; }
    return gesaeubert(anfang(String(t), 4000));
  }
  function finden(karte, sel) {
    if (!sel) return null;
    try { return karte.querySelector(sel); } catch (e) { return null; }
  }
  function webadresse(href) {
    try {
      var u = new URL(href, location.href);
      return u.protocol === "http:" || u.protocol === "https:" ? u.href : "";
    } catch (e) {
      return "";
    }
  }
  function linkVon(el, karte) {
    if (!el) return "";
    var a = el.tagName === "A" ? el : el.closest ? el.closest("a") : null;
    if (!a) a = karte.querySelector("a[href]");
    return a && a.getAttribute("href") ? webadresse(a.getAttribute("href")) : "";
  }
  function erstes(o, schluessel) {
    for (var i = 0; i < schluessel.length; i++) {
      var w = o[schluessel[i]];
      if (w != null && typeof w !== "object" && String(w).trim() !== "") return gesaeubert(w);
    }
    return "";
  }
  function istProdukt(o) {
    var t = o["@type"];
    return t === "Product" || (Array.isArray(t) && t.indexOf("Product") >= 0);
  }
  function markeVon(b) {
    if (b == null) return "";
    if (typeof b === "object") return b.name != null && typeof b.name !== "object" ? gesaeubert(b.name) : "";
    return gesaeubert(b);
  }
  function ausJsonLd() {
    var aus = [];
    var bloecke = document.querySelectorAll('script[type="application/ld+json"]');
    function gehen(w, tiefe) {
      if (w == null || typeof w !== "object" || tiefe > LD_TIEFE || aus.length >= 500) return;
      if (Array.isArray(w)) {
        for (var i = 0; i < w.length; i++) gehen(w[i], tiefe + 1);
        return;
      }
      if (istProdukt(w)) {
        var angebot = Array.isArray(w.offers) ? w.offers[0] : w.offers;
        var url = typeof w.url === "string" ? w.url : angebot && typeof angebot.url === "string" ? angebot.url : "";
        aus.push({
          name: typeof w.name === "string" ? gesaeubert(w.name) : "",
          ean: erstes(w, ["gtin13", "gtin", "gtin12", "gtin14", "gtin8"]),
          sku: erstes(w, ["sku", "mpn", "productID"]),
          marke: markeVon(w.brand),
          url: url ? webadresse(url) : ""
        });
      }
      for (var k in w) {
        if (k !== "@type" && Object.prototype.hasOwnProperty.call(w, k)) gehen(w[k], tiefe + 1);
      }
    }
    for (var i = 0; i < bloecke.length && i < LD_MAX; i++) {
      var text = bloecke[i].textContent || "";
      if (text.length > LD_TEXT_MAX) continue;
      try { gehen(JSON.parse(text), 0); } catch (e) { /* a broken block is skipped */ }
    }
    return aus;
  }
  var ATTRIBUTE = ["data-ean", "data-gtin", "data-gtin13", "data-barcode", "data-sku", "data-artikelnummer",
                   "data-article-number", "data-product-id", "data-brand", "data-marke"];
  function ausAttributen(karte) {
    var r = { ean: "", nummer: "", marke: "" };
    var orte = [karte, karte.parentElement, karte.parentElement ? karte.parentElement.parentElement : null];
    for (var i = 0; i < orte.length; i++) {
      var el = orte[i];
      if (!el || !el.getAttribute) continue;
      for (var j = 0; j < ATTRIBUTE.length; j++) {
        var w = anfang(gesaeubert(el.getAttribute(ATTRIBUTE[j])), 100);
        if (!w) continue;
        var n = ATTRIBUTE[j];
        if (/ean|gtin|barcode/.test(n)) { if (!r.ean) r.ean = w; }
        else if (/brand|marke/.test(n)) { if (!r.marke) r.marke = w; }
        else if (!r.nummer) r.nummer = w;
      }
    }
    var m = karte.querySelector('[itemprop="gtin13"], [itemprop="gtin"], [itemprop="sku"]');
    if (m) {
      var v = anfang(gesaeubert(m.getAttribute("content") || m.textContent), 100);
      var prop = m.getAttribute("itemprop");
      if (v && prop === "sku" && !r.nummer) r.nummer = v;
      if (v && (prop === "gtin13" || prop === "gtin") && !r.ean) r.ean = v;
    }
    return r;
  }
  function passendeDaten(daten, url, titel) {
    if (url) {
      for (var i = 0; i < daten.length; i++) {
        var d = daten[i].url;
        if (d && (d.indexOf(url) >= 0 || url.indexOf(d) >= 0)) return daten[i];
      }
    }
    var kopf = anfang(titel, 28).toLowerCase();
    for (var j = 0; j < daten.length; j++) {
      if (daten[j].name && anfang(daten[j].name, 28).toLowerCase() === kopf) return daten[j];
    }
    return null;
  }

  var karten = [];
  if (E.treffer) {
    try { karten = document.querySelectorAll(E.treffer); } catch (e) { karten = []; }
  }
  var daten = karten.length ? ausJsonLd() : [];
  var zeilen = [];
  for (var i = 0; i < karten.length && i < KARTEN_MAX && zeilen.length < HOECHSTENS; i++) {
    var karte = karten[i];
    if (unser(karte)) continue;
    var ganz = kartenText(karte);
    var titelEl = finden(karte, E.titel);
    var titel = textVon(titelEl) || anfang(ganz, 140);
    if (!titel) continue;
    var linkEl = finden(karte, E.link) || titelEl;
    var url = linkVon(linkEl, karte);
    var attr = ausAttributen(karte);
    var d = passendeDaten(daten, url, titel) || { ean: "", sku: "", marke: "" };
    zeilen.push({
      titel: titel,
      preis_text: textVon(finden(karte, E.preis)),
      url: url,
      marke: textVon(finden(karte, E.marke)) || attr.marke || d.marke || "",
      artikelnummer: textVon(finden(karte, E.nummer)) || attr.nummer || d.sku || "",
      ean: attr.ean || d.ean || "",
      quelle_merkmale: attr.ean ? "Attribut" : d.ean ? "strukturierte Daten" : "",
      rohtext: anfang(ganz, 300)
    });
  }
  return JSON.stringify(zeilen);
})();

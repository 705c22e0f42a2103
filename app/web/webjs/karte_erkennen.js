// Turns one clicked element of a result list into the selector of the repeating result card
// and the path of the element inside it. Value: the JSON text of
// {karte, anzahl, feld, rueckfall, text} or null. A selector the engine rejects throws, so
// the caller gets no result at all.
(function () {
  var SELEKTOR = __SELEKTOR__;
  var KLETTERN_MAX = 10;
  var PFAD_MAX = 6;

  function gesaeubert(t) {
    return String(t == null ? "" : t).replace(/\s+/g, " ").trim();
  }
  function anfang(t, n) {
    return Array.from(t).slice(0, n).join("");
  }
  function escapen(k) {
    if (window.CSS && typeof CSS.escape === "function") return CSS.escape(k);
    return k.replace(/[^\w-]/g, function (z) { return "\\" + z; });
  }
  // Classes that change with state or per item would not match the other cards.
  function instabil(k) {
    return /\d{4,}/.test(k) || /^(is-|has-|js-|active|hover|selected)/i.test(k);
  }
  function klassen(el, grenze) {
    if (grenze == null) grenze = 2;
    var aus = "";
    var liste = el.classList ? Array.prototype.slice.call(el.classList) : [];
    var n = 0;
    for (var i = 0; i < liste.length && n < grenze; i++) {
      var k = liste[i];
      if (!k || k.length > 40 || instabil(k)) continue;
      aus += "." + escapen(k);
      n++;
    }
    return aus;
  }
  var MERKMALE = ["data-testid", "data-test", "data-qa", "data-cy", "itemtype", "role", "data-product-id", "data-sku"];
  function kandidatenFuer(el) {
    var tag = el.tagName.toLowerCase();
    var aus = [];
    for (var i = 0; i < MERKMALE.length; i++) {
      var name = MERKMALE[i];
      var wert = el.getAttribute(name);
      if (!wert) continue;
      if (name === "data-product-id" || name === "data-sku") aus.push(tag + "[" + name + "]");
      else aus.push(tag + "[" + name + '="' + wert.replace(/"/g, "") + '"]');
    }
    var zwei = klassen(el, 2);
    var eine = klassen(el, 1);
    if (zwei) aus.push(tag + zwei);
    if (eine && eine !== zwei) aus.push(tag + eine);
    if (eine) aus.push(eine);
    var eltern = el.parentElement;
    if (eltern) {
      var gleich = 0;
      for (var c = eltern.firstElementChild; c; c = c.nextElementSibling) if (c.tagName === el.tagName) gleich++;
      if (gleich >= 3) {
        var ek = klassen(eltern, 1);
        aus.push(ek ? ek + " > " + tag : tag);
      }
    }
    return aus;
  }
  function zaehlen(sel) {
    try { return document.querySelectorAll(sel).length; } catch (e) { return 0; }
  }
  function pfadInKarte(el, karte) {
    var schritte = [];
    for (var x = el; x && x !== karte && schritte.length < PFAD_MAX; x = x.parentElement) {
      schritte.unshift(x.tagName.toLowerCase() + klassen(x, 2));
    }
    return schritte.join(" > ");
  }
  function textVon(el) {
    var t = "";
    try { t = el.innerText; } catch (e) { t = ""; }
    if (!t) t = el.textContent || "";
    return anfang(gesaeubert(t), 120);
  }

  if (!SELEKTOR) return JSON.stringify(null);
  var el = document.querySelector(SELEKTOR);
  if (!el) return JSON.stringify(null);

  // The clicked element itself is never the card here: its price and link would be lost.
  var x = el.parentElement;
  for (var stufe = 0; x && stufe < KLETTERN_MAX && x !== document.body && x.nodeType === 1; stufe++, x = x.parentElement) {
    var kandidaten = kandidatenFuer(x);
    for (var i = 0; i < kandidaten.length; i++) {
      var n = zaehlen(kandidaten[i]);
      if (n >= 3 && n <= 200) {
        return JSON.stringify({ karte: kandidaten[i], anzahl: n, feld: pfadInKarte(el, x), rueckfall: false, text: textVon(el) });
      }
    }
  }
  var eigene = kandidatenFuer(el);
  for (var j = 0; j < eigene.length; j++) {
    var m = zaehlen(eigene[j]);
    if (m >= 2) return JSON.stringify({ karte: eigene[j], anzahl: m, feld: "", rueckfall: true, text: textVon(el) });
  }
  return JSON.stringify(null);
})();

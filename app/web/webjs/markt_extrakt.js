// Reads the hits of a retailer's result page, or of a product page, without any per-shop
// selectors: product data first, then every product link of the same shop with a price, or a
// clear reason why there is none, in a small tile around it. With the detail flag a page
// without any hit gives one hit from its own title and price.
// Value: the JSON text of {jsonldTreffer, treffer}.
(function () {
  var DETAIL = __DETAIL__;
  var LINK_HOECHSTENS = 60;
  // Limits on what one page can make us walk through.
  var LINKS_MAX = 5000;
  var LD_MAX = 100;
  var LD_TEXT_MAX = 2000000;
  var LD_TIEFE = 20;
  var LD_TREFFER_MAX = 500;

  // Blanks inside a number stay on its line: a title ending in "250" and the price on the next
  // line are two numbers, not 2501.29.
  var GELD = /(?:CHF|Fr\.?|[€$£]|EUR|USD|GBP)\s*(\d[\d.,'’ \t\u00a0\u202f]*\d|\d)|(\d[\d.,'’ \t\u00a0\u202f]*\d|\d)\s*(?:CHF|Fr\.?|[€$£]|EUR|USD|GBP)/gi;
  var NACH_EINHEIT = /^\s*\/\s*\d*\s*(l\b|kg|g\b|ml|st(?:ü|ue)?ck?|100)/i;
  var NACH_PFAND = /^\s*(pfand|leergut)/i;
  var VOR_NEBEN = /(pfand|zzgl|leergut|grundpreis|pro\s*(stk|st(ü|ue)ck|liter|kg|100)|\/\s*(l|kg|g|ml|st))\W{0,3}$/i;
  var VOR_ALT = /(statt|uvp|rrp|vorher|regul(ä|ae)r|fr(ü|ue)her|alter preis)\W{0,4}$/i;
  var SAUBER = /[.,]\d{2}(?!\d)/;
  var PREIS_KLASSEN = '[itemprop="price"],[data-testid*="price" i],[class*="price" i]';
  var NEBEN_KLASSE = /base|unit|liter|grund|pfand|deposit|strike|streich|durchgestrich|line-?through|\bold\b|\balt\b|uvp|rrp|statt|regul|vorher|before|was-?price|per[-_]|vorwoche|whole|integer|ganzzahl|decimal|fraction|nachkomma|cent|sup(?:erscript)?/;
  var ANGEBOT_KLASSE = /offer|aktion|werbung|sale|special|reduc|sonder|deal|angebot/;
  var LOGINWAND = /(melde dich an, um preise|anmelde\w*, um preise|bitte (melde|anmeld)|log ?in to see|preise (erst )?nach (der )?anmeldung|nur f[üu]r angemeldete|zum anzeigen der preise|einloggen, um preise)/i;
  var PRODUKTWEG = /(\/(?:p|produkt|product|artikel|article|item|details|dp|pd|pv)[\/\-])|\.html(?:$|\?)|[\/\-]\d{5,}(?:$|[\/\-\?\.])|PPN|IPN|cl=details/i;
  var KEIN_PRODUKT = /\/(?:suche|search|katalog|kategorie|category|categories|filter|marke|marken|brand|sortiment\/?$|angebote\/?$|kontakt|hilfe|impressum|datenschutz|agb|login|konto|account|registrier|anmeld|rezept|recipe|markt(?:finder|e)?|filiale|store(?:finder)?|cookie|consent|wunschliste|wunschzettel|merkzettel|warenkorb|cart|newsletter)(?:[\/\?#]|$)/i;
  var TITEL_ANFANG_WEG = /^(cookie|konto|mein konto|anmelden|registrieren|zustimmung|einstellungen|cookie-einstellungen|mehr erfahren|mehr anzeigen|zum markt|markt (aus)?w[äa]hlen|marktfinder|rezepte?|weiteres|zum kontaktformular|nach oben|schlie[sß]en|details|über cookies|direkt zum inhalt|zum inhalt springen|skip to)\b/i;
  var TITEL_WEG = /(\bhit[-\s]?konto\b|\bmein\s+konto\b|cookie[- ]einstellung|direkt zum inhalt|zum inhalt springen)/i;
  var STANDORT = /standort|preis.{0,25}(abh|nach|erst)|anmeld|einlogg|nur f[üu]r|login/i;
  var DATUM_VORN = /^\s*\d{1,2}\.\d{1,2}\.?(?:\d{2,4})?\s*[-–]\s*\d{1,2}\.\d{1,2}\.?(?:\d{2,4})?\s*/;
  var DETAIL_WEG = /(404|nicht gefunden|existiert (leider )?nicht|seite nicht|fehler|deine suche|suchergebnis|ihr (lebensmittel|online)|discounter|startseite|willkommen|home\b|konto|cookie|zustimmung|registrier|anmeld|marktfinder|markt (aus)?w[äa]hlen|direkt zum inhalt|newsletter)/i;

  function gesaeubert(t) {
    return String(t == null ? "" : t).replace(/\s+/g, " ").trim();
  }
  function anfang(t, n) {
    return Array.from(String(t)).slice(0, n).join("");
  }
  function sichtText(el) {
    try { return String(window.__obText(el)); } catch (e) { return String(el.textContent || ""); }
  }

  // ---- prices

  // ‘1. 49’ → ‘1.49’: shops set the cents apart.
  function luecken(t) {
    return String(t).replace(/(\d)[ \t\u00a0\u202f]*([.,])[ \t\u00a0\u202f]*(\d{2})(?!\d)/g, "$1$2$3");
  }
  function betrag(zahl) {
    var s = String(zahl).replace(/[\s'’]/g, "");
    var m = /[.,](\d{2})$/.exec(s);
    if (m) return parseFloat(s.slice(0, -3).replace(/[.,]/g, "") + "." + m[1]);
    return parseFloat(s.replace(/[.,]/g, ""));
  }
  function nebenpreis(text, start, ende) {
    var nach = text.substr(ende, 12);
    if (NACH_EINHEIT.test(nach) || NACH_PFAND.test(nach)) return true;
    var vor = text.substring(Math.max(0, start - 16), start);
    return VOR_NEBEN.test(vor) || VOR_ALT.test(vor);
  }
  function preisAus(roh) {
    var text = luecken(roh);
    var bester = null;
    var punkte = -Infinity;
    GELD.lastIndex = 0;
    var m;
    while ((m = GELD.exec(text)) !== null) {
      if (m[0] === "") { GELD.lastIndex++; continue; }
      if (nebenpreis(text, m.index, m.index + m[0].length)) continue;
      var zahl = m[1] != null ? m[1] : m[2];
      var wert = betrag(zahl);
      if (!isFinite(wert) || !(wert > 0)) continue;
      var dicht = zahl.replace(/\s/g, "");
      var sauber = SAUBER.test(dicht);
      // A clean decimal beats a number whose parts stand apart (‘1 19 €’).
      var p = (sauber ? 2 : 0) - (!sauber && /\d\s+\d/.test(zahl) ? 2 : 0) + (wert < 100000 ? 1 : 0);
      if (p > punkte) { punkte = p; bester = wert; }
    }
    if (bester !== null) return bester;
    var f = /(\d{1,4}[.,]\d{2})\s*\+[\d.,\s]*pfand/i.exec(text) ||
            /(?:preis|aktion|discount)\s*!?\s*[:=]?\s*(\d{1,4}[.,]\d{2})\b/i.exec(text);
    if (f) {
      var w = betrag(f[1]);
      if (w > 0 && w < 100000) return w;
    }
    return null;
  }
  function zahlAus(roh) {
    var m = /\d[\d.,]*\d|\d/.exec(luecken(roh));
    if (!m) return null;
    var w = betrag(m[0]);
    return isFinite(w) ? w : null;
  }
  function durchgestrichen(el) {
    try {
      var s = getComputedStyle(el);
      return String(s.textDecorationLine || s.textDecoration || "").indexOf("line-through") >= 0;
    } catch (e) {
      return false;
    }
  }
  function preisElement(box) {
    var liste;
    try { liste = box.querySelectorAll(PREIS_KLASSEN); } catch (e) { return null; }
    var bester = null;
    var punkte = -Infinity;
    for (var i = 0; i < liste.length && i < 200; i++) {
      var el = liste[i];
      var schluessel = ((el.getAttribute("data-testid") || "") + " " + (el.getAttribute("class") || "")).toLowerCase();
      if (NEBEN_KLASSE.test(schluessel)) continue;
      if (el.closest("del, s, strike") || durchgestrichen(el)) continue;
      var text = luecken(el.getAttribute("content") || window.__obText(el, true));
      var p = preisAus(text);
      if (p === null && /price|preis|amount|betrag/i.test(schluessel)) p = zahlAus(text);
      if (p === null || !(p > 0) || !(p < 100000)) continue;
      var wert = (SAUBER.test(text) || Math.round(p * 100) % 100 !== 0 ? 4 : 0) +
                 (ANGEBOT_KLASSE.test(schluessel) ? 3 : 0) + Math.min(3, text.replace(/\s/g, "").length / 2);
      if (wert > punkte) { punkte = wert; bester = p; }
    }
    return bester;
  }
  function nameAus(box) {
    var n = box.querySelector('[data-testid*="product-name" i],[data-testid*="product-title" i],[itemprop="name"]');
    if (!n) return "";
    var marke = box.querySelector('[data-testid*="brand" i]');
    var t = gesaeubert((marke ? marke.textContent + " " : "") + n.textContent);
    return t.length >= 3 ? t : "";
  }
  function titelPutzen(t) {
    return t.replace(DATUM_VORN, "").replace(/\s+\d[\d.,\s]*\s*€[\s\S]*$/i, "")
            .replace(/\s+(inkl\.|zzgl\.|preis pro|grundpreis|ab \d)[\s\S]*$/i, "").trim();
  }

  // ---- hits

  var treffer = [];
  var schluessel = {};
  function hinzu(t) {
    var k = t.url || t.titel;
    if (!k || Object.prototype.hasOwnProperty.call(schluessel, k)) return false;
    schluessel[k] = true;
    treffer.push(t);
    return true;
  }
  function adresseVon(wert) {
    try { return new URL(String(wert), location.href).href; } catch (e) { return ""; }
  }

  function istProdukt(o) {
    var t = o["@type"];
    return (t === "Product" || (Array.isArray(t) && t.indexOf("Product") >= 0)) &&
           o.name != null && typeof o.name !== "object" && gesaeubert(o.name) !== "";
  }
  function angebotsPreis(offers) {
    var liste = Array.isArray(offers) ? offers : offers != null ? [offers] : [];
    for (var i = 0; i < liste.length; i++) {
      var o = liste[i];
      if (o == null || typeof o !== "object") continue;
      var w = o.price != null && o.price !== "" ? o.price : o.lowPrice;
      if (w == null || typeof w === "object") continue;
      var p = parseFloat(String(w).replace(",", "."));
      if (isFinite(p)) return p;
    }
    return null;
  }
  function textOderLeer(w) {
    return w != null && typeof w !== "object" ? String(w) : "";
  }
  function ausProdukt(o) {
    var marke = o.brand != null && typeof o.brand === "object" ? textOderLeer(o.brand.name) : textOderLeer(o.brand);
    var bild = o.image;
    if (bild != null && typeof bild === "object") bild = Array.isArray(bild) ? bild[0] : bild.url;
    var name = gesaeubert(o.name);
    var ean = textOderLeer(o.gtin13) || textOderLeer(o.gtin) || textOderLeer(o.gtin8) || textOderLeer(o.gtin12);
    hinzu({
      titel: anfang(name, 160),
      preis: angebotsPreis(o.offers),
      url: o.url != null && typeof o.url !== "object" && o.url !== "" ? adresseVon(o.url) : "",
      marke: gesaeubert(marke),
      umfeld: anfang((gesaeubert(marke) + " " + name).trim(), 200),
      ean: gesaeubert(ean),
      bild: typeof bild === "string" ? bild : ""
    });
  }
  function produktdaten() {
    var bloecke = document.querySelectorAll('script[type="application/ld+json"]');
    function gehen(w, tiefe) {
      if (w == null || typeof w !== "object" || tiefe > LD_TIEFE || treffer.length >= LD_TREFFER_MAX) return;
      if (Array.isArray(w)) {
        for (var i = 0; i < w.length; i++) gehen(w[i], tiefe + 1);
        return;
      }
      if (istProdukt(w)) ausProdukt(w);
      for (var k in w) {
        if (k !== "@type" && Object.prototype.hasOwnProperty.call(w, k)) gehen(w[k], tiefe + 1);
      }
    }
    for (var i = 0; i < bloecke.length && i < LD_MAX; i++) {
      var text = bloecke[i].textContent || "";
      if (text.length > LD_TEXT_MAX) continue;
      var daten;
      try { daten = JSON.parse(text); } catch (e) { continue; }
      gehen(daten, 0);
    }
  }

  function ohneWww(host) {
    return String(host || "").toLowerCase().replace(/^www\./, "");
  }
  // The same shop: equal hosts, or one a subdomain of the other ("b-shop.de" is not "shop.de");
  // a link to a bare top-level label is no parent shop.
  function gleicherShop(host, shop) {
    function unter(a, b) { return a.length > b.length && a.slice(-b.length - 1) === "." + b; }
    return host === shop || unter(host, shop) || (host.indexOf(".") > 0 && unter(shop, host));
  }
  function vorfahr(el, stufen, liste) {
    var v = el;
    for (var i = 0; i < stufen && v.parentElement && !liste.has(v.parentElement); i++) v = v.parentElement;
    return v;
  }
  function linkTitel(a) {
    var t = gesaeubert(a.getAttribute("title") || sichtText(a));
    if (t.length < 3) {
      var bild = a.querySelector("img");
      t = gesaeubert(bild ? bild.getAttribute("alt") : "");
    }
    return t;
  }
  // The product links of the shop on this page, with their addresses.
  function produktkandidaten() {
    var shop = ohneWww(location.hostname);
    var aus = [];
    var links = document.querySelectorAll("a[href]");
    for (var i = 0; i < links.length && i < LINKS_MAX; i++) {
      var url;
      try { url = new URL(links[i].getAttribute("href"), location.href); } catch (e) { continue; }
      if (url.protocol !== "http:" && url.protocol !== "https:") continue;
      if (!gleicherShop(ohneWww(url.hostname), shop)) continue;
      if (!PRODUKTWEG.test(url.pathname + url.search) || KEIN_PRODUKT.test(url.pathname)) continue;
      aus.push({ a: links[i], url: url });
    }
    return aus;
  }
  // Ancestors that hold links to more than one product are a list, not a tile: a link's walk
  // stops below them, so that it never takes a neighbour's price or name.
  function listenElemente(kandidaten) {
    var erstes = new Map();
    var geteilt = new Set();
    for (var i = 0; i < kandidaten.length; i++) {
      var produkt = kandidaten[i].url.origin + kandidaten[i].url.pathname;
      var el = kandidaten[i].a.parentElement;
      for (var s = 0; s < 6 && el; s++, el = el.parentElement) {
        if (geteilt.has(el)) break;
        var vorher = erstes.get(el);
        if (vorher === undefined) erstes.set(el, produkt);
        else if (vorher !== produkt) { geteilt.add(el); break; }
      }
    }
    return geteilt;
  }
  function produktlinks() {
    var koerper = document.body ? sichtText(document.body) : "";
    var loginwand = LOGINWAND.test(koerper);
    var kandidaten = produktkandidaten();
    var liste = listenElemente(kandidaten);
    for (var i = 0; i < kandidaten.length && treffer.length < LINK_HOECHSTENS; i++) {
      var a = kandidaten[i].a;
      var adresse = kandidaten[i].url.href;
      if (Object.prototype.hasOwnProperty.call(schluessel, adresse)) continue;
      var titel = linkTitel(a);
      if (titel.length < 3 || TITEL_ANFANG_WEG.test(titel) || TITEL_WEG.test(titel)) continue;

      var preis = null;
      var kachel = "";
      var el = a;
      for (var s = 0; s <= 3 && el && !liste.has(el); s++, el = el.parentElement) {
        var t = sichtText(el);
        if (t.length >= 320) continue;
        kachel = t;
        preis = preisAus(t);
        if (preis !== null) break;
      }
      el = a;
      for (var f = 0; f <= 4 && el && !liste.has(el); f++, el = el.parentElement) {
        if (preis === null) preis = preisElement(el);
        var name = nameAus(el);
        if (name) { titel = name; break; }
      }
      titel = titelPutzen(titel);
      kachel = gesaeubert(kachel);

      var hinweis = "";
      if (preis === null) {
        if (loginwand) hinweis = "Anmeldung";
        else if (STANDORT.test(kachel)) hinweis = "Standort/Anmeldung";
        else if (a.querySelector("img") || vorfahr(a, 4, liste).querySelector("img")) hinweis = "ohne Onlinepreis";
        else continue;
      }
      hinzu({
        titel: anfang(titel, 160), preis: preis, url: adresse, marke: "", ean: "", bild: "",
        umfeld: anfang(kachel, 200), preis_hinweis: hinweis
      });
    }
  }

  // A product page opened from the search engine lists no tiles; it is its own hit.
  function detailseite() {
    var og = document.querySelector('meta[property="og:title"]');
    var h1 = document.querySelector("h1");
    var titel = gesaeubert((og && og.getAttribute("content")) || (h1 && sichtText(h1)) || document.title);
    if (titel.length < 4 || DETAIL_WEG.test(titel)) return;
    var preis = null;
    var pe = document.querySelector('meta[property="product:price:amount"], meta[property="og:price:amount"], [itemprop="price"]');
    if (pe) preis = preisAus(pe.getAttribute("content") || window.__obText(pe, true));
    if (preis === null) {
      var haupt = document.querySelector('main, #main, [role="main"]') || document.body;
      if (haupt) preis = preisAus(anfang(sichtText(haupt), 6000));
    }
    var hinweis = "";
    if (preis === null && STANDORT.test(document.body ? sichtText(document.body) : "")) hinweis = "Standort/Anmeldung";
    if (preis === null && !hinweis) return;
    hinzu({
      titel: anfang(titel, 160), preis: preis, url: location.href, marke: "", ean: "", bild: "",
      umfeld: titel, preis_hinweis: hinweis
    });
  }

  produktdaten();
  var ausDaten = treffer.length;
  produktlinks();
  if (treffer.length === 0 && DETAIL === true) detailseite();
  return JSON.stringify({ jsonldTreffer: ausDaten, treffer: treffer });
})();

// Field detection: finds the place of each requested field kind on a loaded product page
// without a click, reads the page's structured data and recognises pages that lock their
// prices away or say that the product is gone. Needs __obDaten (sent ahead by the builder)
// and the picker's __wkPfad/__wkVarianten in the same world; without __wkPfad every request
// is reported as not found, while lock, page state and data still come back.
;(function () {
  'use strict';

  var AUFTRAEGE = __AUFTRAEGE__;

  var SPERREN = [
    ['anmeldung', 'Anmeldung erforderlich, um Preise zu sehen',
      /bitte\s+(?:melde\s+dich|melden\s+sie\s+sich)\s+an.{0,80}preis|anmeld(?:en|ung).{0,80}preis|login.{0,80}preis|sign\s+in.{0,80}(?:price|prices)|log\s+in.{0,80}(?:price|prices)/i],
    ['markt', 'Markt oder Filiale muss ausgewählt werden',
      /(?:markt|store|filiale).{0,45}(?:auswählen|auswaehlen|wählen|waehlen|select).{0,80}preis/i],
    ['zugriff', 'Händlerseite verlangt eine Zugriffsprüfung',
      /captcha|verify you are human|zugriff verweigert|access denied|unusual traffic|automatisierte anfragen/i]
  ];

  var ZUSTAENDE = [
    ['nicht_gefunden', 'Produktseite nicht gefunden',
      /(?:artikel|produkt|seite).{0,45}(?:nicht gefunden|existiert nicht)|404.{0,30}(?:nicht gefunden|not found)/i],
    ['nicht_verfuegbar', 'Artikel aktuell nicht verfügbar',
      /(?:artikel|produkt|ware).{0,45}(?:nicht mehr|derzeit nicht|aktuell nicht).{0,35}(?:verf.gbar|lieferbar|im sortiment)|(?:nicht mehr|derzeit nicht|aktuell nicht).{0,35}(?:verf.gbar|lieferbar)/i]
  ];

  // Areas whose prices belong to other products or to the page frame. There is deliberately
  // no cart or basket word: a shop's main price often sits in its buying area, while the
  // global basket lives under HEADER, NAV or ASIDE.
  var STOERER = /(other-offers|weitere-angebote|andere-angebote|recommend|empfehl|aehnlich|similar|related|cross[-_]?sell|up[-_]?sell|carousel|slider|also[-_]|zubehoer|accessor|bundle|vergleich|compare|footer|breadcrumb|banner|werbung|sponsor|review|bewertung|newsletter|cookie|modal|dialog|popup|merkzettel|wishlist|zuletzt|verlauf|history)/i;
  var STOER_TAGS = { NAV: 1, FOOTER: 1, HEADER: 1, ASIDE: 1 };

  var PREISTEXT = /(?:€|EUR)\s*\d{1,6}(?:[.\s]\d{3})*(?:[,.]\d{2}|\s\d{2})|\d{1,6}(?:[.\s]\d{3})*(?:[,.]\d{2}|\s\d{2})\s*(?:€|EUR)/i;
  var DEZIMAL = /\d{1,6}(?:[.\s]\d{3})*[,.]\d{2}/;
  var DEZIMAL_ALLE = /\d{1,6}(?:[.\s]\d{3})*[,.]\d{2}/g;
  var WAEHRUNG_ALLE = /€|EUR/gi;
  var NUMMER_TEXT = /(?:artikel(?:nummer|-nr\.?|\s+nr\.?)|art\.?[-\s]?nr\.?|sku|ean|gtin|mpn)\s*[:#]?\s*[a-z0-9][a-z0-9._\/-]{2,}/i;

  var PREIS_KENNUNG = /(?:price|preis|amount|cost|offer|sale|bulk|tier|staffel)/i;
  var TITEL_KENNUNG = /product[-_ ]?(?:title|name)|article[-_ ]?(?:title|name)|produkt[-_ ]?(?:titel|name)/i;
  var HAUPTPREIS = /(?:primary|current|sale|sales|final|main|gross|brutto)/i;
  var NEBENPREIS = /(?:old|strike|uvp|list|base|grund|unit|per-unit)/i;

  var TITEL_SELEKTOREN = [
    '[id*="product-title" i]', '[data-testid*="product-title" i]', '[itemprop="name"]', 'h1',
    '[class*="productview" i] h2', '[class*="article-detail" i] h2', 'main h2', '[role="main"] h2'
  ];

  // Per kind the selectors in rank order (rank = position in the list).
  var MUSTER = {
    preis: [
      '[itemprop="price"]', 'meta[itemprop="price"]', 'meta[property="product:price:amount"]',
      '[class*="article-detail--price" i]', '[class*="price-breakdown" i]', '[class*="current-price" i]',
      '[class*="sale-price" i]', '[class*="sales-price" i]', '[class*="final-price" i]',
      '[data-testid*="price" i]', '[data-testid*="preis" i]', '[data-test*="price" i]', '[id*="price" i]',
      '[id*="preis" i]', '[class*="product-price" i]', '[class*="produktpreis" i]', '[class*="price" i]',
      '[class*="preis" i]'
    ],
    grundpreis: [
      '[data-testid*="unit-price" i]', '[class*="grundpreis" i]', '[class*="base-price" i]',
      '[class*="unit-price" i]', '[id*="grundpreis" i]'
    ],
    staffel: [
      '[data-testid*="scale" i]', '[data-testid*="staffel" i]', '[data-testid*="bulk" i]',
      '[class*="staffel" i]', '[class*="bulk" i]', '[class*="tier" i]', '[class*="scale-price" i]'
    ],
    bezeichnung: [
      '[itemprop="name"]', '[id*="product-title" i]', '[data-testid*="product-title" i]', 'h1',
      '[class*="productview" i] h2', '[class*="article-detail" i] h2', 'main h2', '[role="main"] h2',
      '[class*="product-title" i]', '[class*="product-name" i]'
    ],
    nummer: [
      '[itemprop="sku"]', '[itemprop="mpn"]', '[itemprop="gtin13"]', '[data-testid*="sku" i]', '[id*="sku" i]',
      '[class*="sku" i]', '[data-testid*="article-number" i]', '[class*="product-number" i]',
      '[class*="articlenumber" i]', '[class*="artikelnummer" i]', '[class*="article-number" i]'
    ],
    einheit: [
      '[class*="einheit" i]', '[class*="packaging" i]', '[class*="inhalt" i]', '[data-testid*="content" i]'
    ],
    verfuegbar: [
      '[itemprop="availability"]', '[data-testid*="availability" i]', '[data-testid*="stock" i]',
      '[class*="availability" i]', '[class*="verfuegbar" i]', '[class*="stock" i]'
    ]
  };

  var NUMMER_FLAECHE = 'main span, main div, main p, main td, [role=main] span, [role=main] div, ' +
    '[role=main] p, [role=main] td';
  var PREIS_FLAECHE = 'body span, body div, body p, body strong, body b, body output';
  var WERT_ATTRIBUTE = ['content', 'data-price', 'data-value', 'value', 'aria-label'];

  function kollabiert(text) {
    return String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
  }

  function alle(selektor) {
    try { return document.querySelectorAll(selektor); } catch (e) { return []; }
  }

  function attribut(el, name) {
    var wert = el.getAttribute ? el.getAttribute(name) : null;
    return wert == null ? '' : String(wert);
  }

  // Own id, class (only a plain text, not an SVG's animated value) and test id.
  function elementKennung(el) {
    var klasse = typeof el.className === 'string' ? el.className : '';
    return [attribut(el, 'id'), klasse, attribut(el, 'data-testid')].join(' ');
  }

  function stoerbereich(el) {
    var e = el;
    for (var schritt = 0; schritt < 12 && e && e !== document.body && e !== document.documentElement;
      schritt++, e = e.parentElement) {
      if (STOER_TAGS[e.tagName]) return true;
      var klasse = typeof e.className === 'string' ? e.className : '';
      var kennung = [attribut(e, 'id'), klasse, attribut(e, 'data-testid'), attribut(e, 'aria-label')].join(' ');
      if (STOERER.test(kennung)) return true;
    }
    return false;
  }

  // An explicit price container ends the climb with no, so a price inside an H2 structure
  // stays allowed while a neutral number inside the title does not.
  function inProduktTitel(el) {
    var e = el;
    for (var schritt = 0; schritt < 5 && e; schritt++, e = e.parentElement) {
      var kennung = elementKennung(e);
      if (PREIS_KENNUNG.test(kennung)) return false;
      if (e.tagName === 'H1' || e.tagName === 'H2' || TITEL_KENNUNG.test(kennung)) return true;
    }
    return false;
  }

  function stil(el) {
    try { return window.getComputedStyle(el); } catch (e) { return null; }
  }

  function sichtbar(el) {
    if (el.tagName === 'META' || el.tagName === 'LINK') return true;
    var st = stil(el);
    if (!st) return true;
    if (st.display === 'none') return false;
    if (st.visibility === 'hidden' || st.visibility === 'collapse') return false;
    if (parseFloat(st.opacity) === 0) return false;
    if (el.offsetParent === null && st.position !== 'fixed' && st.position !== 'sticky') {
      var r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) return false;
    }
    return true;
  }

  function oben(el) {
    try {
      return el.getBoundingClientRect().top + (window.pageYOffset || document.documentElement.scrollTop || 0);
    } catch (e) { return 0; }
  }

  function schriftgroesse(el) {
    var st = stil(el);
    var groesse = st ? parseFloat(st.fontSize) : 0;
    return isFinite(groesse) ? groesse : 0;
  }

  function preisSignal(text) {
    var t = kollabiert(text);
    if (!t || t.length > 100) return false;
    if (PREISTEXT.test(t)) return true;
    return DEZIMAL.test(t) && t.indexOf('%') < 0;
  }

  function preisVorkommen(text) {
    var waehrung = (text.match(WAEHRUNG_ALLE) || []).length;
    var dezimal = (text.match(DEZIMAL_ALLE) || []).length;
    return Math.max(waehrung, dezimal);
  }

  function sichtText(el) {
    var text = el.innerText;
    if (!text) text = el.textContent;
    return kollabiert(text);
  }

  // A value attribute with a digit wins; otherwise the rendered text. Euros and cents in
  // separate inline children render glued together (1299 €); their joined texts (12 99 €)
  // are taken instead when only they read as a price.
  function wert(el) {
    for (var i = 0; i < WERT_ATTRIBUTE.length; i++) {
      var a = attribut(el, WERT_ATTRIBUTE[i]);
      if (/\d/.test(a)) return kollabiert(a);
    }
    var text = sichtText(el);
    var kinder = el.children;
    if (kinder && kinder.length >= 2 && kinder.length <= 6) {
      var teile = [];
      for (var k = 0; k < kinder.length; k++) {
        var teil = sichtText(kinder[k]);
        if (teil) teile.push(teil);
      }
      var verbunden = teile.join(' ');
      if (preisSignal(verbunden) && !preisSignal(text)) return verbunden;
    }
    return text;
  }

  function durchgestrichen(e) {
    if (e.tagName === 'DEL' || e.tagName === 'S' || e.tagName === 'STRIKE') return true;
    var st = stil(e);
    return !!(st && String(st.textDecorationLine || '').indexOf('line-through') >= 0);
  }

  // A crossed-out amount is the old price, never the current one: inside del, s or strike or
  // struck through by style (not inherited, so every ancestor is asked), or an element whose
  // price reads only from crossed-out parts ("Statt <s>9,49 €</s>").
  function gestrichen(el) {
    for (var e = el; e && e.nodeType === 1 && e !== document.body; e = e.parentElement) {
      if (durchgestrichen(e)) return true;
    }
    if (!el.querySelector || !el.querySelector('*')) return false;
    var rest = [];
    var weg = false;
    var gang = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (var n = 0, knoten = gang.nextNode(); knoten && n < 200; knoten = gang.nextNode(), n++) {
      var frei = true;
      for (var a = knoten.parentElement; a && a !== el; a = a.parentElement) {
        if (durchgestrichen(a)) { frei = false; break; }
      }
      if (frei) rest.push(knoten.nodeValue);
      else weg = true;
    }
    return weg && !preisSignal(rest.join(' '));
  }

  function markiert(el) {
    return !!(el.closest && el.closest('[data-wk]'));
  }

  function sammeln(auftrag, benutzt) {
    var preis = auftrag.ist_preis === true;
    var liste = MUSTER[auftrag.art] || [];
    var kandidaten = [];
    var rang, i, el, text;

    for (rang = 0; rang < liste.length; rang++) {
      var treffer = alle(liste[rang]);
      var n = Math.min(treffer.length, 60);
      for (i = 0; i < n; i++) {
        el = treffer[i];
        if (markiert(el) || benutzt.indexOf(el) >= 0 || stoerbereich(el)) continue;
        if (preis && inProduktTitel(el)) continue;
        text = wert(el);
        if (!text || text.length > 140) continue;
        var signal = preisSignal(text);
        if (preis && !signal) continue;
        if (!sichtbar(el)) continue;
        if (preis && gestrichen(el)) continue;
        kandidaten.push({ el: el, rang: rang, ausText: false, eindeutig: signal, text: text });
      }
    }

    if (auftrag.art === 'nummer' && !kandidaten.length) {
      var flaeche = alle(NUMMER_FLAECHE);
      for (i = 0; i < flaeche.length; i++) {
        el = flaeche[i];
        if (el.children.length > 3 || stoerbereich(el) || !sichtbar(el)) continue;
        text = wert(el);
        if (!text || text.length > 90 || !NUMMER_TEXT.test(text)) continue;
        kandidaten.push({ el: el, rang: 5, ausText: true, eindeutig: preisSignal(text), text: text });
      }
      // A small container around the labelled number matches too, at the same height and
      // earlier in document order; keep only the innermost, whose text is label and number.
      kandidaten = kandidaten.filter(function (k) {
        return !kandidaten.some(function (j) { return j.el !== k.el && k.el.contains(j.el); });
      });
    }

    if (auftrag.art === 'preis' && preis) {
      var koerper = alle(PREIS_FLAECHE);
      for (i = 0; i < koerper.length; i++) {
        el = koerper[i];
        if (el.children.length > 6 || markiert(el) || benutzt.indexOf(el) >= 0) continue;
        if (inProduktTitel(el)) continue;
        text = wert(el);
        if (!preisSignal(text) || !sichtbar(el) || stoerbereich(el) || gestrichen(el)) continue;
        kandidaten.push({ el: el, rang: 3, ausText: true, eindeutig: true, text: text });
      }
    }
    return kandidaten;
  }

  function punkte(k, auftrag, anker) {
    var stelle = k.el.tagName === 'META' ? anker : oben(k.el);
    var p = 1000 - Math.min(Math.abs(stelle - anker), 1200) - 8 * k.rang;
    if (k.ausText) p += 40;
    if (auftrag.ist_preis === true) {
      p += 6 * Math.min(schriftgroesse(k.el), 48);
      if (k.eindeutig) p += 70;
      var kennung = elementKennung(k.el);
      if (HAUPTPREIS.test(kennung)) p += 85;
      if (NEBENPREIS.test(kennung)) p -= 180;
      p -= 55 * Math.max(0, preisVorkommen(k.text) - 1);
    }
    return p;
  }

  function titelStelle() {
    for (var i = 0; i < TITEL_SELEKTOREN.length; i++) {
      var el;
      try { el = document.querySelector(TITEL_SELEKTOREN[i]); } catch (e) { continue; }
      if (el && !stoerbereich(el)) return oben(el);
    }
    return 0;
  }

  function erster(liste, text) {
    for (var i = 0; i < liste.length; i++) {
      if (liste[i][2].test(text)) return { art: liste[i][0], text: liste[i][1] };
    }
    return null;
  }

  function anfang(text, zeichen) {
    return Array.from(text).slice(0, zeichen).join('');
  }

  var daten = {};
  try {
    if (typeof window.__obDaten === 'function') daten = window.__obDaten() || {};
  } catch (e) { daten = {}; }

  var seitentext = '';
  try {
    seitentext = document.body ? kollabiert(document.body.innerText).toLowerCase() : '';
  } catch (e) { seitentext = ''; }

  var pfad = typeof window.__wkPfad === 'function' ? window.__wkPfad : null;
  var varianten = typeof window.__wkVarianten === 'function' ? window.__wkVarianten : null;
  var anker = titelStelle();
  var benutzt = [];
  var seite = [];

  for (var a = 0; a < AUFTRAEGE.length; a++) {
    var auftrag = AUFTRAEGE[a];
    var fund = { index: auftrag.index, art: auftrag.art, gefunden: false, selektor: '', varianten: [], text: '' };
    try {
      var kandidaten = pfad ? sammeln(auftrag, benutzt) : [];
      if (kandidaten.length) {
        for (var k = 0; k < kandidaten.length; k++) {
          kandidaten[k].folge = k;
          kandidaten[k].punkte = punkte(kandidaten[k], auftrag, anker);
        }
        // Highest first; equal points keep the collection order.
        kandidaten.sort(function (x, y) { return (y.punkte - x.punkte) || (x.folge - y.folge); });
        var sieger = kandidaten[0];
        benutzt.push(sieger.el);
        var wege = varianten ? varianten(sieger.el) : [];
        fund.gefunden = true;
        fund.selektor = String(pfad(sieger.el) || '');
        fund.varianten = Array.isArray(wege) ? wege.map(String) : [];
        fund.text = anfang(sieger.text, 140);
      }
    } catch (e) {
      fund = { index: auftrag.index, art: auftrag.art, gefunden: false, selektor: '', varianten: [], text: '' };
    }
    seite.push(fund);
  }

  return JSON.stringify({
    daten: daten,
    seite: seite,
    sperre: erster(SPERREN, seitentext),
    zustand: erster(ZUSTAENDE, seitentext)
  });
})();

// __obMehrfeld(auftraege): reads every field of the page in one pass and returns the JSON
// text of the results. Each reading order lists its ways; the first way that yields an
// acceptable text wins. Needs __obBild and __obDaten installed before it is called.
//
// The spot the user marked rules a price field: when its element is there but holds no price
// yet (a shop filling it in late, or a wrong mark), the field is reported as "kein_preis" and
// what the other ways would give rides along as `aufgeschoben`, for the caller to take only
// when it stops waiting. Only the marked spot may read a crossed-out price.
//
// The text of this script is the same for every page and every source, so the engine compiles
// it once and takes it from its cache afterwards; the reading orders come with the call.
(function () {
  // A broad selector on a large page must not walk thousands of elements.
  var MAX_TREFFER = 2000;
  var WAEHRUNG = /€|EUR|CHF|\$|£|USD|GBP/i;
  var PREISWORT = /price|preis|amount|cost|offer|sale|special|promotion|bulk|tier|staffel|mengenrabatt/i;
  var TITEL_H = /(?:^|[\s>+~.#\[:_\-])h[12](?:$|[\s>+~.#\]:_\-])/i;
  var TITEL_NAME = /(?:product|article)[\-_ ]?(?:title|name)|produkt[\-_ ]?(?:titel|name)/i;
  var NUR_PREIS = new RegExp(
    '^(?:(?:vk|preis|price)(?:\\s*\\([^)]*\\))?\\s*[:\\-]?)?' +
    '(?:€|EUR|CHF|\\$|£|USD|GBP)?\\s*\\d{1,6}(?:[.,]\\d{1,2})?\\s*(?:€|EUR|CHF|\\$|£|USD|GBP)?' +
    '\\s*(?:netto|brutto|(?:inkl|exkl)\\.?\\s*mwst\\.?)?$', 'i');
  var GETEILT = /\d{1,6}\s+\d{2}\s*(?:€|EUR|CHF|\$|£|USD|GBP)/i;
  var DEZIMAL = /\d{1,6}[.,]\d{2}/;
  var BETRAG = /(\d{1,3}(?:[.\s\u00a0']\d{3})+|\d+)(?:[.,](\d{1,2}))?(?!\d)/;
  // Fields meant to read the old price itself.
  var STREICHFELD = /original|streich|uvp|statt|listenpreis|alter preis/i;
  var NUMMERNLABEL = new RegExp(
    '^\\s*(?:artikel\\s*-?\\s*(?:nummer|nr\\.?)|art\\.?\\s*-?\\s*nr\\.?|bestell\\s*-?\\s*nr\\.?|' +
    'hersteller\\s*-?\\s*nr\\.?|bestellnummer|herstellernummer|sku|mpn|ean|gtin|item|article)' +
    '(?:\\s*(?:[:#]\\s*)+|\\s*[\\-–]\\s*|\\s+)(.+)$', 'i');

  function zusammen(text) {
    return String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
  }

  function plausibel(text, weg) {
    var t = zusammen(text);
    if (!t || !/\d/.test(t)) return false;
    if (weg.charAt(0) === '@') return true;
    var waehrung = WAEHRUNG.test(t);
    if (!waehrung && t.indexOf('%') >= 0) return false;
    var preisweg = PREISWORT.test(weg);
    var titelweg = TITEL_H.test(weg) || TITEL_NAME.test(weg);
    if (titelweg && !preisweg) return false;
    if (waehrung || preisweg) return true;
    return t.length <= 40 && NUR_PREIS.test(t);
  }

  function sichtbar(el) {
    var tag = String(el.tagName || '').toLowerCase();
    if (tag === 'meta' || tag === 'link') return true;
    var stil = null;
    try { stil = window.getComputedStyle(el); } catch (e) { stil = null; }
    if (!stil) return true;
    if (stil.display === 'none' || stil.visibility === 'hidden' || stil.visibility === 'collapse') return false;
    if (parseFloat(stil.opacity) === 0) return false;
    if (!el.offsetParent && stil.position !== 'fixed' && stil.position !== 'sticky') {
      var r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) return false;
    }
    return true;
  }

  function kindtext(el) {
    return zusammen(window.__obText(el));
  }

  function elementtext(el) {
    var bild = typeof window.__obBild === 'function' ? window.__obBild(el) : '';
    if (bild) return String(bild);
    var roh = el.getAttribute('content');
    if (!roh) roh = window.__obText(el);
    roh = zusammen(roh);
    var kinder = el.children ? el.children.length : 0;
    if (kinder >= 2 && kinder <= 6) {
      var teile = [];
      for (var i = 0; i < kinder; i++) {
        var k = kindtext(el.children[i]);
        if (k) teile.push(k);
      }
      var verbunden = teile.join(' ');
      // Euros and cents set in separate elements.
      if (GETEILT.test(verbunden) && !DEZIMAL.test(roh)) return verbunden;
    }
    var m = NUMMERNLABEL.exec(roh);
    if (m) {
      var wert = m[1].trim();
      if (/\d/.test(wert) && wert.length <= 40) return wert;
    }
    return roh;
  }

  // The first amount of a text, as a number; NaN without one. Thousands may be grouped.
  function betrag(text) {
    var m = BETRAG.exec(zusammen(text));
    if (!m) return NaN;
    return parseFloat(m[1].replace(/[.\s\u00a0']/g, '') + (m[2] ? '.' + m[2] : ''));
  }

  function gleicherBetrag(a, b) {
    return !isNaN(a) && !isNaN(b) && Math.abs(a - b) < 0.005;
  }

  // A crossed-out price: inside del, s or strike, struck through by style (the computed
  // decoration is not inherited, so every ancestor is asked), a text that is wholly a
  // crossed-out child's, or the amount the page's promotion reading names as the old price.
  function gestrichen(el, text, streichbetrag) {
    for (var e = el; e && e.nodeType === 1 && e !== document.body; e = e.parentElement) {
      var tag = String(e.tagName || '').toLowerCase();
      if (tag === 'del' || tag === 's' || tag === 'strike') return true;
      var stil = null;
      try { stil = window.getComputedStyle(e); } catch (x) { stil = null; }
      if (stil && String(stil.textDecorationLine || '').indexOf('line-through') >= 0) return true;
    }
    var kinder = el.querySelectorAll ? el.querySelectorAll('del, s, strike') : [];
    for (var i = 0; i < kinder.length && i < 20; i++) {
      if (zusammen(kinder[i].textContent) === zusammen(el.textContent)) return true;
    }
    return gleicherBetrag(betrag(text), streichbetrag);
  }

  // The first visible element with an acceptable text; a hidden one only when no match is
  // visible (shops keep hidden mobile copies of a block beside the visible one). `gefunden`
  // tells whether the way matched any element at all.
  function seitentext(weg, preis, streng, streichbetrag) {
    var treffer;
    try { treffer = document.querySelectorAll(weg); } catch (e) { return { text: '', gefunden: false }; }
    var ersatz = null;
    var gefunden = false;
    var n = Math.min(treffer.length, MAX_TREFFER);
    for (var i = 0; i < n; i++) {
      var el = treffer[i];
      if (el.closest && el.closest('[data-wk]')) continue;
      gefunden = true;
      var t = elementtext(el);
      if (!t) continue;
      if (preis && !plausibel(t, weg)) continue;
      if (streng && gestrichen(el, t, streichbetrag)) continue;
      if (sichtbar(el)) return { text: t, gefunden: true };
      if (ersatz === null) ersatz = t;
    }
    return { text: ersatz === null ? '' : ersatz, gefunden: gefunden };
  }

  window.__obMehrfeld = function (auftraege) {
    if (!Array.isArray(auftraege)) auftraege = [];

    var daten = {};
    try {
      if (typeof window.__obDaten === 'function') daten = window.__obDaten() || {};
    } catch (e) {
      daten = {};
    }

    function datenwert(schluessel) {
      if (!Object.prototype.hasOwnProperty.call(daten, schluessel)) return '';
      var v = daten[schluessel];
      return v == null ? '' : String(v);
    }

    var streichbetrag = betrag(datenwert('streichpreis'));

    function datentext(schluessel, streng) {
      var t = datenwert(schluessel);
      if (streng && gleicherBetrag(betrag(t), streichbetrag)) t = '';
      return { text: t, gefunden: t !== '' };
    }

    var zwischen = Object.create(null);
    var ergebnis = [];

    for (var a = 0; a < auftraege.length; a++) {
      var auftrag = auftraege[a] || {};
      var preis = !!auftrag.ist_preis;
      var streichfeld = STREICHFELD.test(String(auftrag.name || ''));
      var haupt = auftrag.sel ? String(auftrag.sel) : '';
      var r = { id: auftrag.id, ok: false, text: '', fehler: 'nicht_gefunden', weg: -1, selektor: '', quelle: '',
                haupt_gefunden: false, aufgeschoben: null };
      try {
        var wege = Array.isArray(auftrag.wege) && auftrag.wege.length ? auftrag.wege
                 : (haupt ? [haupt] : []);
        if (!wege.length) r.fehler = 'kein_selektor';
        for (var w = 0; w < wege.length; w++) {
          var weg = String(wege[w]);
          var istHaupt = w === 0 && haupt !== '' && weg === haupt;
          var streng = preis && !istHaupt && !streichfeld;
          var schluessel = (preis ? (streng ? 'preis!' : 'preis|') : 'text|') + weg;
          var fund = zwischen[schluessel];
          if (!fund) {
            var roh = weg.charAt(0) === '@' ? datentext(weg.slice(1), streng) : seitentext(weg, preis, streng, streichbetrag);
            fund = { text: roh.text, gefunden: roh.gefunden, art: weg.charAt(0) === '@' ? 'daten' : 'seite' };
            zwischen[schluessel] = fund;
          }
          if (istHaupt) r.haupt_gefunden = fund.gefunden;
          r.quelle = fund.art;
          if (!fund.text) continue;
          if (preis && !plausibel(fund.text, weg)) continue;
          if (preis && r.haupt_gefunden && !istHaupt) {
            r.aufgeschoben = { text: fund.text, weg: w, selektor: weg, quelle: fund.art };
            break;
          }
          r.ok = true;
          r.fehler = '';
          r.text = fund.text;
          r.weg = w;
          r.selektor = weg;
          break;
        }
        if (!r.ok && preis && r.haupt_gefunden) r.fehler = 'kein_preis';
      } catch (e) {
        r.fehler = String((e && e.message) || e);
      }
      ergebnis.push(r);
    }

    ergebnis.push({
      id: '__aktion__', ok: true,
      streichpreis: datenwert('streichpreis'), aktion_text: datenwert('aktion_text'),
      staffel: datenwert('staffel'), staffelpreis: datenwert('staffelpreis'), staffelmenge: datenwert('staffelmenge')
    });
    return JSON.stringify(ergebnis);
  };
})();

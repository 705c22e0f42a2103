// Looks for the spots of several fields at once without a click: per wish, the element
// selectors of its search group in order, each element used by one wish at most. Spots are
// described by the picker's main selector, so PICKER_JS must have been sent first.
(function () {
  var wuensche = __WUENSCHE__;
  if (!Array.isArray(wuensche)) wuensche = [];

  var GRUPPEN = {
    preis: [
      '[itemprop="price"]', 'meta[itemprop="price"]', 'meta[property="product:price:amount"]',
      '[data-testid*="price" i]', '[data-test*="price" i]', '[class*="price" i]', '[class*="preis" i]',
      '[id*="price" i]'
    ],
    grundpreis: [
      '[class*="grundpreis" i]', '[class*="base-price" i]', '[class*="unit-price" i]', '[data-testid*="unit" i]'
    ],
    staffel: ['[class*="staffel" i]', '[class*="bulk" i]', '[class*="tier" i]', '[class*="scale-price" i]'],
    bezeichnung: [
      'h1', '[itemprop="name"]', '[data-testid*="title" i]', '[class*="product-title" i]', '[class*="product-name" i]'
    ],
    nummer: [
      '[itemprop="sku"]', '[itemprop="mpn"]', '[itemprop="gtin13"]', '[data-testid*="sku" i]',
      '[class*="sku" i]', '[class*="artikelnummer" i]', '[class*="article-number" i]'
    ],
    einheit: [
      '[class*="einheit" i]', '[class*="content" i][class*="unit" i]', '[class*="packaging" i]', '[class*="inhalt" i]'
    ],
    verfuegbar: [
      '[itemprop="availability"]', '[class*="availability" i]', '[class*="verfuegbar" i]', '[class*="stock" i]',
      '[data-testid*="availability" i]'
    ]
  };

  function wert(el) {
    var inhalt = el.getAttribute('content');
    if (inhalt !== null) return inhalt.trim();
    var t = el.innerText;
    if (!t) t = el.textContent;
    return String(t == null ? '' : t).replace(/\s+/g, ' ').trim();
  }

  function sichtbar(el) {
    if (String(el.tagName || '').toLowerCase() === 'meta') return true;
    var r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  }

  var benutzt = [];
  var funde = [];
  var hatPfad = typeof window.__wkPfad === 'function';

  for (var w = 0; w < wuensche.length; w++) {
    var wunsch = wuensche[w] || {};
    var fund = { index: wunsch.index, gefunden: false, selektor: '', text: '' };
    try {
      var selektoren = hatPfad && Object.prototype.hasOwnProperty.call(GRUPPEN, wunsch.art) ? GRUPPEN[wunsch.art] : [];
      suche:
      for (var s = 0; s < selektoren.length; s++) {
        var treffer;
        try { treffer = document.querySelectorAll(selektoren[s]); } catch (e) { continue; }
        for (var i = 0; i < treffer.length; i++) {
          var el = treffer[i];
          if (el.hasAttribute('data-wk') || benutzt.indexOf(el) >= 0) continue;
          var t = wert(el);
          if (!t || t.length > 120) continue;
          if (wunsch.ist_preis && (!/\d/.test(t) || t.length > 40)) continue;
          if (!sichtbar(el)) continue;
          benutzt.push(el);
          fund = { index: wunsch.index, gefunden: true, selektor: String(window.__wkPfad(el)), text: t.slice(0, 120) };
          break suche;
        }
      }
    } catch (e) {
      fund = { index: wunsch.index, gefunden: false, selektor: '', text: '' };
    }
    funde.push(fund);
  }
  return JSON.stringify(funde);
})();

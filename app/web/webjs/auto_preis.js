// Looks for the price spot of a product page without a click. The spot is described by the
// picker's main selector, so PICKER_JS must have been sent into the document first.
(function () {
  var SELEKTOREN = [
    '[itemprop="price"]', 'meta[itemprop="price"]', 'meta[property="product:price:amount"]',
    '[data-testid*="price" i]', '[data-test*="price" i]', '[class*="price" i]', '[class*="preis" i]',
    '[id*="price" i]'
  ];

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

  try {
    if (typeof window.__wkPfad !== 'function') return JSON.stringify(null);
    for (var s = 0; s < SELEKTOREN.length; s++) {
      var treffer;
      try { treffer = document.querySelectorAll(SELEKTOREN[s]); } catch (e) { continue; }
      for (var i = 0; i < treffer.length; i++) {
        var el = treffer[i];
        if (el.hasAttribute('data-wk')) continue;
        var t = wert(el);
        if (!t || t.length > 40 || !/\d/.test(t)) continue;
        if (!sichtbar(el)) continue;
        return JSON.stringify({ selektor: String(window.__wkPfad(el)), text: t.slice(0, 90) });
      }
    }
  } catch (e) {
    return JSON.stringify(null);
  }
  return JSON.stringify(null);
})();

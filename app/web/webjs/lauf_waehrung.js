// The currency the page's product data state, as JSON text ("" when none). Needs __obDaten
// sent ahead in the same text.
(function () {
  try {
    var daten = typeof window.__obDaten === 'function' ? window.__obDaten() : null;
    var w = daten ? (daten.currency || daten.priceCurrency || '') : '';
    return JSON.stringify(String(w).slice(0, 20));
  } catch (e) {
    return '""';
  }
})();

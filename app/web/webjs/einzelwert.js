// Reads one way: a data way ("@key") from __obDaten, a CSS way from its first match. Needs
// __obDaten (data way) or __obBild (CSS way) sent ahead in the same text.
(function () {
  var weg = __WEG__;
  try {
    var text = '';
    if (weg.charAt(0) === '@') {
      var daten = window.__obDaten() || {};
      var schluessel = weg.slice(1);
      var wert = Object.prototype.hasOwnProperty.call(daten, schluessel) ? daten[schluessel] : '';
      text = wert == null ? '' : String(wert);
      return JSON.stringify(text ? { ok: true, text: text } : { ok: false, fehler: 'nicht_gefunden' });
    }
    var el = null;
    var treffer = document.querySelectorAll(weg);
    for (var i = 0; i < treffer.length; i++) {
      if (treffer[i].closest && treffer[i].closest('[data-wk]')) continue;
      el = treffer[i];
      break;
    }
    if (!el) return JSON.stringify({ ok: false, fehler: 'nicht_gefunden' });
    text = typeof window.__obBild === 'function' ? window.__obBild(el) : '';
    if (!text) text = el.getAttribute('content');
    if (!text) text = window.__obText(el);
    text = String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
    return JSON.stringify({ ok: true, text: text });
  } catch (e) {
    return JSON.stringify({ ok: false, fehler: String((e && e.message) || e) });
  }
})();

// __obText(element, inhalt): the element's text as innerText gives it (textContent when it is
// not rendered or `inhalt` is set, or when the rendered text is empty), except that cents set
// apart keep their decimal mark: a superscript or an element of their own after the euro
// digits ("1<sup>99</sup> €", "<span>1</span><span class="cent">99</span>") reads "1,99 €",
// not "199 €". Every reader that takes a price from an element's text goes through it.
(function () {
  var CENT = /^\s*([.,]?)\s*(\d{2})\s*$/;
  var CENT_WORT = { cent: 1, cents: 1, ct: 1, decimal: 1, decimals: 1, fraction: 1, fractional: 1, nachkomma: 1,
                    nachkommastellen: 1, dezimal: 1, dezimalstellen: 1, sup: 1, superscript: 1 };
  var HOCH = { super: 1, top: 1, 'text-top': 1 };
  // A page's body may be asked too: past this many text nodes it keeps its plain text.
  var TEXTKNOTEN_MAX = 20000;

  function stil(el) {
    try { return window.getComputedStyle(el); } catch (e) { return null; }
  }

  function klassenwort(el) {
    var klasse = String(el.getAttribute('class') || '') + ' ' + String(el.getAttribute('data-testid') || '');
    var woerter = klasse.replace(/([a-z])([A-Z])/g, '$1 $2').toLowerCase().split(/[^a-z]+/);
    for (var i = 0; i < woerter.length; i++) if (CENT_WORT[woerter[i]] === 1) return true;
    return false;
  }

  // Two digits set apart as cents: after a separator of their own, raised, or named so.
  function centteil(el, gerendert) {
    var m = CENT.exec(el.textContent || '');
    if (!m) return null;
    if (m[1] || el.tagName === 'SUP' || klassenwort(el)) return m;
    var st = gerendert ? stil(el) : null;
    return st && HOCH[st.verticalAlign] === 1 ? m : null;
  }

  function blockartig(st) {
    var d = st ? String(st.display || '') : '';
    return d !== '' && d.indexOf('inline') !== 0 && d !== 'contents';
  }

  // The elements that hold cents, and every element between them and `el`.
  function wegZuCents(el, gerendert) {
    var weg = new Set();
    var gang = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (var n = 0, k = gang.nextNode(); k; k = gang.nextNode()) {
      if (++n > TEXTKNOTEN_MAX) return null;
      if (!/\d\d/.test(k.data) || !CENT.test(k.data)) continue;
      var teil = k.parentElement;
      if (!teil || teil === el || !centteil(teil, gerendert)) continue;
      for (var e = teil; e && e !== el && !weg.has(e); e = e.parentElement) weg.add(e);
    }
    return weg.size ? weg : null;
  }

  // The text is built from pieces; blanks at its end wait in `luecke`, so cents can join the
  // digits before them, and `schwanz` keeps the last few characters written. Nothing is copied
  // or searched from the start again, so a page's body costs what its length costs.
  function anhaengen(aus, t) {
    if (!t) return;
    var i = t.length;
    while (i > 0 && /\s/.test(t.charAt(i - 1))) i--;
    if (i === 0) { aus.luecke += t; return; }
    var kern = aus.luecke + t.slice(0, i);
    aus.teile.push(kern);
    aus.schwanz = (aus.schwanz + kern).slice(-8);
    aus.luecke = t.slice(i);
  }

  function schreiben(el, gerendert, weg, aus) {
    for (var c = el.firstChild; c; c = c.nextSibling) {
      if (c.nodeType === 3) { anhaengen(aus, c.data.replace(/\s+/g, ' ')); continue; }
      if (c.nodeType !== 1) continue;
      var st = gerendert ? stil(c) : null;
      if (st && st.display === 'none') continue;
      if (c.tagName === 'BR') { anhaengen(aus, '\n'); continue; }
      if (weg.has(c)) {
        var m = centteil(c, gerendert);
        // Only right after whole digits: "4,99<sup>1</sup>" keeps its footnote.
        if (m && /\d$/.test(aus.schwanz) && !/[.,]\d{1,2}$/.test(aus.schwanz)) {
          aus.luecke = '';
          anhaengen(aus, (m[1] || ',') + m[2]);
          continue;
        }
      }
      var block = blockartig(st);
      if (block) anhaengen(aus, '\n');
      if (weg.has(c) && !(st && st.visibility !== 'visible')) schreiben(c, gerendert, weg, aus);
      else anhaengen(aus, gerendert ? String(c.innerText || '') : String(c.textContent || ''));
      if (block) anhaengen(aus, '\n');
    }
  }

  window.__obText = function (el, inhalt) {
    if (!el) return '';
    var gerendert = !inhalt && !!(el.getClientRects && el.getClientRects().length);
    var schlicht = gerendert ? el.innerText || el.textContent || '' : el.textContent || '';
    if (gerendert) {
      var st = stil(el);
      if (st && st.visibility !== 'visible') return String(schlicht);
    }
    var weg = wegZuCents(el, gerendert);
    if (!weg) return String(schlicht);
    var aus = { teile: [], luecke: '', schwanz: '' };
    schreiben(el, gerendert, weg, aus);
    return aus.teile.length ? aus.teile.join('') + aus.luecke : String(schlicht);
  };
})();

// Element picker. Installs the selector builders __wkPfad / __wkVarianten, the overlay and the
// listeners once per document, disarmed: the first click after loading belongs to the page
// (often a cookie banner). A marking arms it (__wkActive = true, __wkResult = null); the next
// click is then swallowed and recorded in __wkResult.
(function () {
  var w = window;
  var d = document;
  // The bar's fixed words in the interface language: hint, empty label, chosen, image.
  var TEXTE = __TEXTE__;

  var WOERTER = [
    'flex', 'grid', 'block', 'inline', 'inline-block', 'inline-flex', 'hidden', 'contents',
    'table', 'relative', 'absolute', 'fixed', 'sticky', 'static', 'container', 'antialiased',
    'truncate', 'rounded', 'border', 'shadow', 'transition', 'transform', 'group', 'peer',
    'clearfix', 'row', 'col', 'active', 'show', 'first', 'last', 'odd', 'even', 'small',
    'large', 'big', 'left', 'center', 'right', 'top', 'bottom', 'middle', 'full', 'half',
    'auto', 'none', 'wrap', 'nowrap', 'bold', 'italic', 'uppercase', 'lowercase', 'capitalize'
  ];
  var PRAEFIXE = [
    'p', 'px', 'py', 'pt', 'pb', 'pl', 'pr', 'm', 'mx', 'my', 'mt', 'mb', 'ml', 'mr',
    'w', 'h', 'min', 'max', 'gap', 'space', 'text', 'font', 'leading', 'tracking',
    'bg', 'from', 'via', 'to', 'items', 'justify', 'self', 'place', 'order', 'basis',
    'grow', 'shrink', 'flex', 'grid', 'col', 'row', 'z', 'top', 'bottom', 'left',
    'right', 'inset', 'opacity', 'overflow', 'object', 'cursor', 'whitespace', 'break', 'align', 'list',
    'decoration', 'underline', 'ring', 'outline', 'divide', 'backdrop', 'blur', 'scale', 'rotate', 'translate',
    'duration', 'delay', 'ease', 'aspect', 'columns', 'float', 'clear', 'isolate', 'mix', 'filter',
    'caption', 'indent', 'line', 'size', 'fill', 'stroke', 'sr'
  ];
  var TEST_ATTRIBUTE = ['data-testid', 'data-test', 'data-test-id', 'data-qa', 'data-cy', 'itemprop'];
  var ANKER_ATTRIBUTE = ['data-testid', 'data-test-id', 'data-qa'];

  // A class that only describes appearance (utility classes, responsive/state variants).
  function nurAussehen(k) {
    if (!k) return true;
    if (k.indexOf(':') >= 0 || k.indexOf('[') >= 0) return true;
    var n = k.charAt(0) === '!' ? k.slice(1) : k;
    if (WOERTER.indexOf(n) >= 0) return true;
    for (var i = 0; i < PRAEFIXE.length; i++) {
      if (n.indexOf(PRAEFIXE[i] + '-') === 0) return true;
    }
    return /^[0-9]/.test(n);
  }

  // A class or identifier value that is generated or changes with state.
  function instabil(v) {
    if (!v) return true;
    if (/[0-9]{4,}/.test(v)) return true;
    if (/^(is-|has-|js-|active|hover|selected|focus|open|ng-)/i.test(v)) return true;
    if (/^(css|sc|jsx|emotion|styled|Mui[A-Z])[-_]/.test(v)) return true;
    return nurAussehen(v);
  }

  function esc(s) {
    if (w.CSS && typeof w.CSS.escape === 'function') return w.CSS.escape(s);
    return String(s).replace(/[^a-zA-Z0-9_-]/g, '\\$&');
  }

  function vonUns(el) {
    return !!(el && el.closest && el.closest('[data-wk]'));
  }

  // Matches of a selector, the program's overlay left out, at most grenze + 1 of them (enough
  // to tell "more than grenze"); null when the engine rejects the selector.
  function treffer(sel, grenze) {
    var liste;
    try {
      liste = d.querySelectorAll(sel);
    } catch (e) {
      return null;
    }
    var aus = [];
    for (var i = 0; i < liste.length && aus.length <= grenze; i++) {
      if (!vonUns(liste[i])) aus.push(liste[i]);
    }
    return aus;
  }

  function eindeutig(sel, el) {
    if (!sel) return false;
    var t = treffer(sel, 1);
    return !!t && t.length === 1 && t[0] === el;
  }

  function tag(el) {
    return el.tagName.toLowerCase();
  }

  function klassen(el) {
    var liste = el.classList || [];
    var aus = '';
    var zahl = 0;
    for (var i = 0; i < liste.length && zahl < 3; i++) {
      var k = liste[i];
      if (k.length < 3 || k.length > 40 || instabil(k)) continue;
      aus += '.' + esc(k);
      zahl++;
    }
    return aus;
  }

  function zitiert(v) {
    return '"' + String(v).replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
  }

  function attrSelektor(el) {
    for (var i = 0; i < TEST_ATTRIBUTE.length; i++) {
      var a = TEST_ATTRIBUTE[i];
      var v = el.getAttribute(a);
      if (v === null || instabil(v)) continue;
      var sel = '[' + a + '=' + zitiert(v) + ']';
      if (eindeutig(sel, el)) return sel;
    }
    return '';
  }

  function idSelektor(el) {
    var id = el.id;
    if (!id || instabil(id)) return '';
    var sel = '#' + esc(id);
    return eindeutig(sel, el) ? sel : '';
  }

  function nthOfType(el) {
    var p = el.parentElement;
    if (!p) return '';
    var gleiche = 0;
    var pos = 0;
    for (var c = p.firstElementChild; c; c = c.nextElementSibling) {
      if (c.tagName === el.tagName) {
        gleiche++;
        if (c === el) pos = gleiche;
      }
    }
    return gleiche > 1 ? ':nth-of-type(' + pos + ')' : '';
  }

  function nthChild(el) {
    var k = 1;
    for (var c = el.previousElementSibling; c; c = c.previousElementSibling) k++;
    return ':nth-child(' + k + ')';
  }

  // Nearest element (the element itself included, at most 14, below body) with a unique
  // stable id or test attribute.
  function ankerVon(el) {
    var e = el;
    for (var n = 0; n < 14 && e && e.nodeType === 1 && e !== d.body; n++, e = e.parentElement) {
      if (e.id && !instabil(e.id)) {
        var s = '#' + esc(e.id);
        if (eindeutig(s, e)) return { el: e, sel: s };
      }
      for (var i = 0; i < ANKER_ATTRIBUTE.length; i++) {
        var a = ANKER_ATTRIBUTE[i];
        var v = e.getAttribute(a);
        if (v === null || v.length <= 1 || instabil(v)) continue;
        var s2 = '[' + a + '="' + v.replace(/"/g, '').replace(/\\/g, '\\\\') + '"]';
        if (eindeutig(s2, e)) return { el: e, sel: s2 };
        break;
      }
    }
    return null;
  }

  function wegBis(el, anker) {
    var teile = [];
    var e = el;
    for (var n = 0; e !== anker; n++) {
      if (n >= 14) return null;
      var p = e.parentElement;
      if (!p) return null;
      var k = klassen(e);
      teile.unshift(tag(e) + (k || nthChild(e)));
      e = p;
    }
    return teile.join(' > ');
  }

  function ankerPfad(el) {
    var a = ankerVon(el);
    if (!a) return '';
    if (a.el === el) return a.sel;
    var weg = wegBis(el, a.el);
    return weg ? a.sel + ' > ' + weg : '';
  }

  function baustein(el) {
    return attrSelektor(el) || idSelektor(el) || tag(el) + klassen(el) + nthOfType(el);
  }

  function aufwaerts(el, max, schritt, eindeutigPruefen) {
    var pfad = '';
    var e = el;
    for (var n = 0; n < max && e && e.nodeType === 1 && e !== d.body; n++, e = e.parentElement) {
      pfad = pfad ? schritt(e) + ' > ' + pfad : schritt(e);
      if (eindeutigPruefen && eindeutig(pfad, el)) return pfad;
    }
    return pfad || tag(el);
  }

  function pfad(el) {
    var ap = ankerPfad(el);
    if (ap && eindeutig(ap, el)) return ap;
    return aufwaerts(el, 12, baustein, true);
  }

  function klassenPfad(el) {
    return aufwaerts(el, 8, function (e) { return tag(e) + klassen(e); }, true);
  }

  function strukturPfad(el) {
    return aufwaerts(el, 12, function (e) { return tag(e) + nthOfType(e); }, false);
  }

  // Tag names and combinators only: such a chain finds the same kind of spot on any page (the
  // first span of any paragraph), not the marked one, so it is no fallback.
  function nurTags(sel) {
    return /^[a-z][a-z0-9-]*(?:\s*[>+~\s]\s*[a-z][a-z0-9-]*)*$/i.test(sel);
  }

  // Several matches that read differently are different spots (a price beside its crossed-out
  // old price), not copies of one block.
  function gleicheLabels(liste) {
    var erstes = null;
    for (var i = 0; i < liste.length; i++) {
      var l = label(liste[i]);
      if (!l) continue;
      if (erstes === null) erstes = l;
      else if (l !== erstes) return false;
    }
    return true;
  }

  function varianten(el) {
    var kandidaten = [attrSelektor(el), idSelektor(el), ankerPfad(el), pfad(el), klassenPfad(el), strukturPfad(el)];
    var gesehen = {};
    var sicher = [];
    var unsicher = [];
    for (var i = 0; i < kandidaten.length; i++) {
      var s = kandidaten[i];
      if (!s || gesehen.hasOwnProperty(s)) continue;
      gesehen[s] = true;
      if (nurTags(s)) continue;
      var t = treffer(s, 4);
      if (!t) continue;
      if (t.length === 1 && t[0] === el) sicher.push(s);
      else if (t.length >= 2 && t.length <= 4 && t.indexOf(el) >= 0 && gleicheLabels(t)) unsicher.push(s);
    }
    return sicher.concat(unsicher);
  }

  function bildLabel(el) {
    var adr = '';
    if (tag(el) === 'img') {
      adr = el.currentSrc || el.getAttribute('src') || '';
      if (!adr || adr.indexOf('data:') === 0) adr = el.getAttribute('data-src') || el.getAttribute('data-original') || '';
    } else {
      var bg = '';
      try {
        bg = w.getComputedStyle(el).backgroundImage || '';
      } catch (e) {
        bg = '';
      }
      var m = /url\(\s*['"]?([^'")]+)/.exec(bg);
      adr = m ? m[1] : '';
    }
    if (!adr) return '';
    adr = adr.split('?')[0];
    var teile = adr.split('/');
    var name = teile[teile.length - 1] || adr;
    return TEXTE.bild + name.slice(0, 60);
  }

  function label(el) {
    var t = el.innerText || el.textContent || '';
    t = t.replace(/\s+/g, ' ').trim();
    if (!t) t = (el.getAttribute('content') || '').replace(/\s+/g, ' ').trim();
    if (!t) t = bildLabel(el);
    return Array.from(t).slice(0, 90).join('');
  }

  w.__wkPfad = pfad;
  w.__wkVarianten = varianten;
  // For the tests and for scripts that want the same filters.
  w.__wkNurAussehen = nurAussehen;
  w.__wkInstabil = instabil;
  w.__wkLabel = label;

  function stil(el, regeln) {
    for (var k in regeln) el.style.setProperty(k, regeln[k], 'important');
  }

  function overlay() {
    var wurzel = d.documentElement;
    if (!wurzel) return;
    if (w.__wkRahmen && w.__wkRahmen.isConnected && w.__wkLeiste && w.__wkLeiste.isConnected) return;
    var rahmen = d.createElement('div');
    rahmen.setAttribute('data-wk', '1');
    stil(rahmen, {
      'position': 'fixed', 'pointer-events': 'none', 'z-index': '2147483647', 'box-sizing': 'border-box',
      'border': '2px solid #1d4ed8', 'background': 'rgba(29,78,216,.12)', 'display': 'none',
      'margin': '0', 'padding': '0'
    });
    var leiste = d.createElement('div');
    leiste.setAttribute('data-wk', '1');
    stil(leiste, {
      'position': 'fixed', 'left': '0', 'right': '0', 'bottom': '0', 'z-index': '2147483647',
      'background': '#111827', 'color': '#fff', 'font': '13px/1.5 "Segoe UI", sans-serif',
      'padding': '8px 12px', 'margin': '0', 'pointer-events': 'none', 'white-space': 'nowrap',
      'overflow': 'hidden', 'text-overflow': 'ellipsis', 'display': w.__wkActive ? 'block' : 'none'
    });
    leiste.textContent = TEXTE.hinweis;
    wurzel.appendChild(rahmen);
    wurzel.appendChild(leiste);
    w.__wkRahmen = rahmen;
    w.__wkLeiste = leiste;
  }

  function ziel(ev) {
    var t = ev.target;
    if (t && t.nodeType !== 1) t = t.parentElement;
    return t && t.nodeType === 1 ? t : null;
  }

  function schlucken(ev) {
    ev.preventDefault();
    ev.stopPropagation();
    ev.stopImmediatePropagation();
  }

  function bewegung(ev) {
    if (!w.__wkActive) return;
    var t = ziel(ev);
    if (!t || vonUns(t) || !w.__wkRahmen) return;
    var r = t.getBoundingClientRect();
    stil(w.__wkRahmen, {
      'left': r.left + 'px', 'top': r.top + 'px', 'width': r.width + 'px', 'height': r.height + 'px',
      'display': 'block'
    });
    stil(w.__wkLeiste, { 'display': 'block' });
    w.__wkLeiste.textContent = label(t) || TEXTE.leer;
  }

  function druck(ev) {
    if (w.__wkActive) schlucken(ev);
  }

  function klick(ev) {
    if (!w.__wkActive) return;
    schlucken(ev);
    var t = ziel(ev);
    if (!t || vonUns(t)) return;
    var sel = pfad(t);
    w.__wkResult = { selektor: sel, varianten: varianten(t), text: label(t) };
    w.__wkActive = false;
    if (w.__wkRahmen) stil(w.__wkRahmen, { 'display': 'none' });
    if (w.__wkLeiste) {
      stil(w.__wkLeiste, { 'display': 'block' });
      w.__wkLeiste.textContent = TEXTE.gewaehlt + sel;
    }
  }

  // Arming shows the bar; the overlay is created on demand when a page removed it.
  w.__wkScharf = function () {
    overlay();
    w.__wkActive = true;
    w.__wkResult = null;
    if (w.__wkLeiste) stil(w.__wkLeiste, { 'display': 'block' });
  };

  if (!w.__wkInstalled) {
    w.__wkInstalled = true;
    w.__wkActive = false;
    w.__wkResult = null;
    d.addEventListener('mousemove', bewegung, true);
    d.addEventListener('mousedown', druck, true);
    d.addEventListener('mouseup', druck, true);
    d.addEventListener('click', klick, true);
  }
  overlay();
})();

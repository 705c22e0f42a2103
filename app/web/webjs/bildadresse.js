// __obBild(element): the image address of an element, absolute against the document's base,
// or "". Lazy images keep their real address in data attributes while src is a placeholder.
(function () {
  var w = window;

  function attribut(el, namen) {
    for (var i = 0; i < namen.length; i++) {
      var v = el.getAttribute(namen[i]);
      if (v !== null && v.trim() !== '') return v.trim();
    }
    return '';
  }

  function letzterEintrag(srcset) {
    var teile = srcset.split(',');
    var letzter = '';
    for (var i = teile.length - 1; i >= 0; i--) {
      letzter = teile[i].trim();
      if (letzter) break;
    }
    return letzter.split(/\s+/)[0] || '';
  }

  function hintergrund(el) {
    var bg = '';
    try {
      bg = w.getComputedStyle(el).backgroundImage || '';
    } catch (e) {
      return '';
    }
    var m = /url\(\s*['"]?([^'")]+)/.exec(bg);
    return m ? m[1] : '';
  }

  w.__obBild = function (el) {
    if (!el || !el.tagName) return '';
    var t = el.tagName.toLowerCase();
    var adr = '';
    if (t === 'img') {
      adr = el.currentSrc || attribut(el, ['data-zoom-image', 'data-large-image', 'data-image', 'data-src',
                                           'data-original', 'data-lazy-src', 'src']);
      if (!adr || adr.indexOf('data:') === 0) {
        var satz = attribut(el, ['data-srcset', 'srcset']);
        if (satz) adr = letzterEintrag(satz);
      }
    } else if (t === 'source') {
      var s = attribut(el, ['srcset', 'src']);
      adr = s ? (s.split(',')[0].trim().split(/\s+/)[0] || '') : '';
    } else {
      adr = hintergrund(el);
    }
    if (!adr) return '';
    try {
      return new URL(adr, document.baseURI).href;
    } catch (e) {
      return adr;
    }
  };
})();

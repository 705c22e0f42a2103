// Wakes lazily loaded product images, then scrolls the page once down and back up, so
// that images and prices that a shop builds only on sight or on scrolling appear.
// Swallows every error; no result.
(function () {
  try {
    var d = document;
    var h1 = d.querySelector('h1');
    var titel = h1 ? String(h1.textContent || '').toLowerCase() : '';
    var woerter = titel.split(/[^a-z0-9äöüß]+/).filter(function (w) { return w.length >= 5; });
    var NAH = /product|produkt|pdp|gallery|galerie|hero|zoom|detail/;
    var FERN = /logo|icon|sprite|payment|badge|recommend|related/;

    function umfeld(img) {
      var teile = [img.id, img.getAttribute('class'), img.getAttribute('alt')];
      var a = img.parentElement;
      for (var k = 0; k < 4 && a; k++, a = a.parentElement) teile.push(a.id, a.getAttribute('class'));
      return teile.filter(function (x) { return x; }).join(' ').toLowerCase();
    }

    function punkte(img) {
      var text = umfeld(img);
      var p = 0;
      if (NAH.test(text)) p += 40;
      for (var i = 0; i < woerter.length; i++) {
        if (text.indexOf(woerter[i]) >= 0) {
          p += 25;
          break;
        }
      }
      if (FERN.test(text)) p -= 50;
      return p;
    }

    var bilder = [];
    var alle = d.images || [];
    for (var i = 0; i < alle.length; i++) {
      var img = alle[i];
      if (img.closest && img.closest('[data-wk]')) continue;
      bilder.push({ img: img, punkte: punkte(img), pos: i });
    }
    bilder.sort(function (a, b) { return b.punkte - a.punkte || a.pos - b.pos; });

    var QUELLEN = ['data-zoom-image', 'data-large-image', 'data-image', 'data-src', 'data-original', 'data-lazy-src'];
    for (var j = 0; j < bilder.length && j < 4; j++) {
      if (j > 0 && bilder[j].punkte <= 0) break;
      var b = bilder[j].img;
      try {
        b.loading = 'eager';
        var echt = '';
        for (var q = 0; q < QUELLEN.length && !echt; q++) {
          var v = b.getAttribute(QUELLEN[q]);
          if (v !== null && String(v).trim() !== '') echt = String(v).trim();
        }
        var src = b.getAttribute('src') || '';
        if (echt && (!src || src.indexOf('data:') === 0)) b.setAttribute('src', echt);
        var satz = b.getAttribute('data-srcset');
        if (satz && !b.hasAttribute('srcset')) b.setAttribute('srcset', satz);
        if (j === 0) b.scrollIntoView({ block: 'center', inline: 'center' });
      } catch (e) {
        // next image
      }
    }

    window.dispatchEvent(new Event('resize'));
    var koerper = d.body ? d.body.scrollHeight : 0;
    var wurzel = d.documentElement ? d.documentElement.scrollHeight : 0;
    window.scrollTo(0, Math.floor(Math.max(koerper, wurzel) * 0.6));
    setTimeout(function () {
      try { window.scrollTo(0, 0); } catch (e) { /* gone */ }
    }, 60);
  } catch (e) {
    // nothing to nudge
  }
})();

// __obDaten(): the page's declared product data (JSON-LD, microdata, meta tags) plus four
// page findings: product photo, struck-through price, tier prices, promotion hint. The record
// is kept per document once it holds something; an empty one is not kept, so data a shop
// inserts after loading is seen by the next call.
(function () {
  var w = window;
  var d = document;

  // Set for the length of one build: without any overlay element in the document no match
  // can sit inside one, and no element needs to be asked.
  var ohneUns = false;

  function vonUns(el) {
    if (ohneUns) return false;
    return !!(el && el.closest && el.closest('[data-wk]'));
  }

  // Matching elements in document order, the program's overlay left out, at most max of them.
  function alle(sel, wurzel, max) {
    var liste;
    try {
      liste = (wurzel || d).querySelectorAll(sel);
    } catch (e) {
      return [];
    }
    var grenze = max || Infinity;
    var aus = [];
    for (var i = 0; i < liste.length && aus.length < grenze; i++) {
      if (!vonUns(liste[i])) aus.push(liste[i]);
    }
    return aus;
  }

  // For each selector, in their order, what alle(selektor, d, max) gives, from one pass over
  // the document instead of one pass per selector.
  function jeSelektor(selektoren, max) {
    var treffer = alle(selektoren.join(', '));
    var grenze = max || Infinity;
    var listen = [];
    for (var s = 0; s < selektoren.length; s++) {
      var liste = [];
      for (var i = 0; i < treffer.length && liste.length < grenze; i++) {
        if (treffer[i].matches(selektoren[s])) liste.push(treffer[i]);
      }
      listen.push(liste);
    }
    return listen;
  }

  // The leaves among the elements of the given tag names, in document order, at most max of
  // the tag names' elements looked at (leaves or not), as alle(tags, d, max) and a test for
  // element children would give. One pass over the document serves every caller of a build.
  var kandidaten = null;
  function blaetter(namen, max) {
    if (!kandidaten) {
      try {
        kandidaten = d.querySelectorAll('span, div, p, b, ins, em, strong, li, small');
      } catch (e) {
        kandidaten = [];
      }
    }
    var aus = [];
    var gesehen = 0;
    for (var i = 0; i < kandidaten.length && gesehen < max; i++) {
      var el = kandidaten[i];
      if (namen.indexOf(el.localName) < 0 || vonUns(el)) continue;
      ++gesehen;
      if (!el.firstElementChild) aus.push(el);
    }
    return aus;
  }

  function erstes(sel, wurzel) {
    var l = alle(sel, wurzel, 1);
    return l.length ? l[0] : null;
  }

  function text(el) {
    if (!el) return '';
    return el.innerText || el.textContent || '';
  }

  function da(v) {
    return v !== undefined && v !== null && String(v).trim() !== '';
  }

  function erstesDa(obj, namen) {
    for (var i = 0; i < namen.length; i++) {
      var v = obj ? obj[namen[i]] : undefined;
      if (v !== undefined && v !== null && (typeof v === 'object' || String(v).trim() !== '')) return v;
    }
    return undefined;
  }

  function erstesElement(v) {
    return Array.isArray(v) ? v[0] : v;
  }

  function istTyp(knoten, namen) {
    var t = knoten['@type'];
    var typen = Array.isArray(t) ? t : [t];
    for (var i = 0; i < typen.length; i++) {
      if (namen.indexOf(typen[i]) >= 0) return true;
    }
    return false;
  }

  function bauen() {
    ohneUns = !d.querySelector('[data-wk]');
    kandidaten = null;
    try {
      return bauenInnen();
    } finally {
      ohneUns = false;
      kandidaten = null;
    }
  }

  function bauenInnen() {
    var r = {};

    function setze(k, v) {
      if (v === undefined || v === null) return;
      if (typeof v === 'object') {
        if (v.name !== undefined && v.name !== null) v = v.name;
        else if (v['@id'] !== undefined && v['@id'] !== null) v = v['@id'];
        else return;
        if (typeof v === 'object') return;
      }
      var s = String(v).replace(/\s+/g, ' ').trim();
      if (!s || da(r[k])) return;
      r[k] = s;
    }

    // 1. JSON-LD products with their block and whether they sit in a list.
    var produkte = [];
    var bloecke = alle('script[type="application/ld+json"]');
    function gehen(knoten, inListe, block) {
      if (Array.isArray(knoten)) {
        for (var i = 0; i < knoten.length; i++) gehen(knoten[i], inListe, block);
        return;
      }
      if (!knoten || typeof knoten !== 'object') return;
      if (istTyp(knoten, ['Product'])) produkte.push({ p: knoten, block: block, liste: inListe });
      var liste = inListe || istTyp(knoten, ['ItemList', 'CollectionPage', 'OfferCatalog']);
      for (var k in knoten) {
        if (k !== '@type' && Object.prototype.hasOwnProperty.call(knoten, k)) gehen(knoten[k], liste, block);
      }
    }
    for (var b = 0; b < bloecke.length; b++) {
      try {
        gehen(JSON.parse(bloecke[b].textContent || ''), false, bloecke[b]);
      } catch (e) {
        // an unreadable block is skipped
      }
    }

    // 2. The page's own product among them.
    if (produkte.length) {
      var kuerzen = function (a) {
        a = String(a || '').split('?')[0].trim();
        return a.charAt(a.length - 1) === '/' ? a.slice(0, -1) : a;
      };
      var seite = kuerzen(location.href);
      var ueberschriftEl = erstes('[id*="product-title" i]') || erstes('h1');
      var ueberschrift = text(ueberschriftEl).trim().toLowerCase();
      var titel = (d.title || '').toLowerCase();
      for (var i = 0; i < produkte.length; i++) {
        var e = produkte[i];
        var p = e.p;
        var punkte = 0;
        if (e.liste) punkte -= 100;
        var angebot = erstesElement(p.offers);
        var adr = p.url;
        if (!da(adr) && angebot && typeof angebot === 'object') adr = angebot.url;
        adr = typeof adr === 'string' ? kuerzen(adr) : '';
        if (adr && (adr === seite || adr.indexOf(seite) >= 0 || seite.indexOf(adr) >= 0)) punkte += 60;
        var id = (e.block.id || '').toLowerCase();
        if (/product|artikel|pdp/.test(id) && !/list|related|recommend/.test(id)) punkte += 25;
        var name = typeof p.name === 'string' ? p.name.trim().toLowerCase() : '';
        if (name && ueberschrift &&
            (ueberschrift.indexOf(name.slice(0, 25)) >= 0 || name.indexOf(ueberschrift.slice(0, 25)) >= 0)) {
          punkte += 40;
        }
        if (name && titel.indexOf(name.slice(0, 25)) >= 0) punkte += 20;
        e.punkte = punkte;
        e.nr = i;
      }
      var sortiert = produkte.slice().sort(function (a, b2) { return b2.punkte - a.punkte || a.nr - b2.nr; });
      lesen(sortiert[0].p);
      r.__anzahl_produkte = String(produkte.length);
    }

    // 3. The chosen product.
    function lesen(p) {
      setze('name', p.name);
      setze('brand', p.brand);
      setze('sku', p.sku);
      setze('mpn', p.mpn);
      setze('gtin', erstesDa(p, ['gtin13', 'gtin', 'gtin14', 'gtin12', 'gtin8']));
      setze('category', p.category);

      var teile = [];
      var dazu = function (v) {
        if (v === undefined || v === null) return;
        if (typeof v === 'object') v = v.name;
        if (da(v) && typeof v !== 'object') teile.push(String(v));
      };
      dazu(p.description);
      dazu(p.category);
      var diaet = p.suitableForDiet;
      if (Array.isArray(diaet)) {
        var namen = [];
        for (var j = 0; j < diaet.length; j++) {
          var x = diaet[j] && typeof diaet[j] === 'object' ? diaet[j].name : diaet[j];
          if (da(x) && typeof x !== 'object') namen.push(String(x));
        }
        if (namen.length) teile.push(namen.join(' '));
      } else {
        dazu(diaet);
      }
      var zusatz = p.additionalProperty;
      if (zusatz && !Array.isArray(zusatz)) zusatz = [zusatz];
      if (Array.isArray(zusatz)) {
        for (var z = 0; z < zusatz.length; z++) {
          var ap = zusatz[z];
          if (!ap || typeof ap !== 'object') continue;
          var wert = ap.value !== undefined && ap.value !== null && typeof ap.value !== 'object' ? ap.value : '';
          var stueck = ((ap.name || '') + ' ' + wert).trim();
          if (stueck) teile.push(stueck);
        }
      }
      if (teile.length) setze('eigenschaftstext', Array.from(teile.join(' ').replace(/\s+/g, ' ').trim()).slice(0, 600).join(''));

      var bild = erstesElement(p.image);
      if (bild && typeof bild === 'object') bild = da(bild.url) ? bild.url : bild.contentUrl;
      setze('image', bild);

      var gewicht = p.weight;
      if (gewicht && typeof gewicht === 'object' && gewicht.value !== undefined && gewicht.value !== null) {
        setze('weight', gewicht.value + ' ' + (gewicht.unitCode || ''));
      } else {
        setze('weight', gewicht);
      }

      var angebot = erstesElement(p.offers);
      if (!angebot || typeof angebot !== 'object') angebot = {};
      var spez = verkaufspreisSpez(angebot.priceSpecification);
      setze('price', da(angebot.price) ? angebot.price : spez.price);
      setze('currency', da(angebot.priceCurrency) ? angebot.priceCurrency : spez.priceCurrency);
      setze('availability', angebot.availability);
    }

    // 4. Microdata.
    var bereich = mikrodatenBereich(r.name);
    var mikro = [['name', 'name'], ['price', 'price'], ['currency', 'priceCurrency'], ['gtin', 'gtin13'],
                 ['sku', 'sku'], ['mpn', 'mpn'], ['brand', 'brand'], ['availability', 'availability']];
    for (var m = 0; m < mikro.length && bereich; m++) {
      if (da(r[mikro[m][0]])) continue;
      var kandidatenMikro = alle('[itemprop~="' + mikro[m][1] + '"]', bereich, 20);
      // Without a product scope, an item of another product's area is none of the page's.
      var el = null;
      for (var q = 0; q < kandidatenMikro.length && !el; q++) {
        if (bereich !== d || !inFremdemBereich(kandidatenMikro[q])) el = kandidatenMikro[q];
      }
      if (el) setze(mikro[m][0], el.getAttribute('content') || el.getAttribute('href') || el.innerText || el.textContent);
    }

    // 5. Declared image fall-backs.
    if (!da(r.image)) {
      var og = erstes('meta[property="og:image"]') || erstes('meta[name="twitter:image"]');
      if (og) setze('image', og.getAttribute('content'));
    }
    if (!da(r.image)) {
      var ip = erstes('[itemprop~="image"]');
      if (ip) setze('image', ip.getAttribute('content') || ip.getAttribute('src'));
    }

    // 6. The most likely product photo.
    if (!da(r.image)) setze('image', foto());

    // 7. Product meta tags.
    var metas = [['price', 'product:price:amount'], ['currency', 'product:price:currency'],
                 ['availability', 'product:availability'], ['brand', 'product:brand']];
    for (var t = 0; t < metas.length; t++) {
      var me = erstes('meta[property="' + metas[t][1] + '"]');
      if (me) setze(metas[t][0], me.getAttribute('content'));
    }

    // 8. Struck-through original price.
    setze('streichpreis', streichpreis());

    // 9. Tier prices.
    try {
      staffeln(r, setze);
    } catch (e) {
      // tiers are a hint; a page that breaks the scan has none
    }

    // 10. Promotion hint.
    setze('aktion_text', aktion());

    // 11.
    if (da(r.availability)) {
      var rest = r.availability.split(/[\/#]/).pop();
      if (rest) r.availability = rest;
      else delete r.availability;
    }
    return r;
  }

  // The selling price among an offer's priceSpecification entries: not a shipping or payment
  // charge, not a list, strike-through or recommended price. An offer whose entries hold only
  // such amounts has no price of its own.
  function verkaufspreisSpez(spez) {
    var liste = Array.isArray(spez) ? spez : [spez];
    for (var i = 0; i < liste.length; i++) {
      var s = liste[i];
      if (!s || typeof s !== 'object') continue;
      if (istTyp(s, ['DeliveryChargeSpecification', 'PaymentChargeSpecification'])) continue;
      if (/listprice|strikethrough|msrp|srp|invoiceprice|minimumadvertised/i.test(String(s.priceType || ''))) continue;
      return s;
    }
    return {};
  }

  // An area of other products: a list, a recommendation or a tile row, or the page frame.
  var FREMD = /recommend|empfehl|related|similar|aehnlich|cross[-_]?sell|up[-_]?sell|carousel|slider|swiper|teaser|zubehoer|accessor|bundle|zuletzt|history/i;
  function inFremdemBereich(el) {
    for (var e = el.parentElement; e && e !== d.body; e = e.parentElement) {
      if (/^(?:NAV|ASIDE|FOOTER|HEADER)$/.test(e.tagName)) return true;
      if (/ItemList|OfferCatalog/.test(e.getAttribute('itemtype') || '')) return true;
      if (/Product/.test(e.getAttribute('itemtype') || '')) return true;
      if (FREMD.test((e.id || '') + ' ' + (e.getAttribute('class') || ''))) return true;
    }
    return false;
  }

  // Either name holds the start of the other, as the product choice compares names.
  function namenPassen(a, b) {
    a = String(a || '').trim().toLowerCase();
    b = String(b || '').trim().toLowerCase();
    return !!a && !!b && (a.indexOf(b.slice(0, 25)) >= 0 || b.indexOf(a.slice(0, 25)) >= 0);
  }

  // Where microdata of the page's own product stand: a product scope outside lists and other
  // products' areas that holds the page heading, or whose name is the heading's or the
  // declared product's; without a name, the first such scope. The whole document when the
  // page declares no product scope; none when every scope is another product's.
  function mikrodatenBereich(datenName) {
    var bereiche = alle('[itemtype*="schema.org/Product"]');
    if (!bereiche.length) return d;
    var kopf = erstes('[id*="product-title" i]') || erstes('h1');
    var eigene = bereiche.filter(function (b) { return !inFremdemBereich(b); });
    for (var i = 0; i < eigene.length; i++) {
      if (kopf && eigene[i].contains(kopf)) return eigene[i];
    }
    for (var j = 0; j < eigene.length; j++) {
      var namensEl = erstes('[itemprop~="name"]', eigene[j]);
      var name = namensEl ? namensEl.getAttribute('content') || text(namensEl) : '';
      if (!String(name).trim()) return eigene[j];
      if (namenPassen(name, text(kopf)) || namenPassen(name, datenName)) return eigene[j];
    }
    return null;
  }

  function foto() {
    var woerter = text(erstes('h1')).toLowerCase().split(/[^a-z0-9äöüß]+/).filter(function (x) {
      return x.length >= 5;
    });
    var bilder = alle('img');
    var bestes = null;
    var bestePunkte = -Infinity;
    for (var i = 0; i < bilder.length; i++) {
      var img = bilder[i];
      var adr = img.currentSrc;
      if (!adr) {
        var namen = ['data-zoom-image', 'data-large-image', 'data-image', 'data-src', 'data-lazy-src', 'data-original', 'src'];
        for (var n = 0; n < namen.length && !adr; n++) {
          var v = img.getAttribute(namen[n]);
          if (v !== null && v.trim() !== '') adr = v.trim();
        }
      }
      var satz = img.getAttribute('srcset');
      if ((!adr || adr.indexOf('data:') === 0) && satz) {
        var teile = satz.split(',').map(function (s) { return s.trim(); }).filter(Boolean);
        if (teile.length) adr = teile[teile.length - 1].split(/\s+/)[0];
      }
      if (!adr) continue;
      try {
        adr = new URL(adr, d.baseURI).href;
      } catch (e) {
        // kept as it is
      }
      if (adr.indexOf('data:') === 0) continue;
      if (img.closest('header, nav, footer')) continue;

      var umfeld = [img.id, img.getAttribute('class'), img.getAttribute('alt'), adr];
      var a = img.parentElement;
      for (var k = 0; k < 4 && a; k++, a = a.parentElement) {
        umfeld.push(a.id, a.getAttribute('class'), a.getAttribute('data-testid'));
      }
      umfeld = umfeld.filter(function (x) { return x; }).join(' ').toLowerCase();
      if (/logo|icon|sprite|avatar|payment|badge|flag|swatch/.test(umfeld)) continue;
      var nah = /product|produkt|pdp|gallery|galerie|hero|zoom|detail/.test(umfeld);

      var rect = img.getBoundingClientRect();
      var breite = img.naturalWidth || rect.width || parseFloat(img.getAttribute('width')) || img.width || 0;
      var hoehe = img.naturalHeight || rect.height || parseFloat(img.getAttribute('height')) || img.height || 0;
      if ((breite < 120 || hoehe < 120) && !nah) continue;

      var punkte = Math.min(40, breite * hoehe / 5000);
      if (nah) punkte += 30;
      if (img.closest('main')) punkte += 8;
      var alt = (img.getAttribute('alt') || '').toLowerCase();
      for (var j = 0; j < woerter.length; j++) {
        if (alt.indexOf(woerter[j]) >= 0) {
          punkte += 30;
          break;
        }
      }
      if (/thumb|recommend|related|cross.?sell|carousel/.test(umfeld)) punkte -= 25;
      if (punkte > bestePunkte) {
        bestePunkte = punkte;
        bestes = adr;
      }
    }
    return bestes && bestePunkte >= 32 ? bestes : '';
  }

  // Cents, or a whole amount with a currency next to it or the dash for no cents ("59 €",
  // "CHF 79.–").
  var PREISARTIG = /\d{1,4}[.,]\d{2}|(?:€|£|\$|(?<![a-z])(?:eur|chf|s?fr\.))\s*\d|\d\s*(?:€|£|\$|(?:eur|chf)(?![a-z])|s?fr\.)|\d[.,](?:-{1,2}|–)/i;

  function streichpreis() {
    var klassen = ['strike', 'streich', 'uvp', 'old-price', 'oldprice', 'listprice', 'list-price', 'was-price',
                   'regular-price', 'alter-preis'];
    var selektoren = ['del', 's', 'strike'];
    for (var i = 0; i < klassen.length; i++) selektoren.push('[class*="' + klassen[i] + '" i]');
    selektoren.push('[data-testid*="strike"]');
    var listen = jeSelektor(selektoren);
    for (var s = 0; s < listen.length; s++) {
      var liste = listen[s];
      for (var j = 0; j < liste.length; j++) {
        var t = text(liste[j]).trim();
        if (t && t.length <= 24 && PREISARTIG.test(t)) return t;
      }
    }
    var blattliste = blaetter(['span', 'div', 'p', 'b', 'ins', 'em', 'strong'], 4000);
    for (var k = 0; k < blattliste.length; k++) {
      var el = blattliste[k];
      // A leaf's rendered text is its raw text with spaces collapsed: a leaf whose raw text
      // holds no amount is passed over without asking for the costly rendered text.
      if (!PREISARTIG.test(el.textContent || '')) continue;
      var tx = text(el).trim();
      if (tx.length > 24 || !PREISARTIG.test(tx)) continue;
      var linie = '';
      try {
        linie = w.getComputedStyle(el).textDecorationLine || '';
      } catch (e) {
        linie = '';
      }
      if (linie.indexOf('line-through') >= 0) return tx;
    }
    return '';
  }

  // German shops write tier rows as "ab 10 Stück" as often as "10": the quantity is the number
  // alone either way.
  var MENGE = /^(?:(?:ab|from)\s*)?(\d+)(?:[-–](\d+)|(\+))?(?:\s*(?:st[üu]ck|stk\.?|st\.|pcs\.?|pieces|units?))?(?: |$)/i;
  var NUR_MENGE = /^(?:(?:ab|from)\s*)?(\d+)(?:[-–](\d+)|(\+))?(?:\s*(?:st[üu]ck|stk\.?|st\.|pcs\.?|pieces|units?))?$/i;
  // A row that says itself that it names a quantity: "ab 10 Stück", "from 10", "10 pcs", "10+".
  var MENGE_AUSDRUECKLICH = /^(?:(?:ab|from)\s*\d|\d+\s*(?:st[üu]ck|stk|st\.|pcs|pieces|units?)(?![a-z])|\d+\+)/i;
  var BETRAG = /\d{1,6}[.,]\d{2}\s*(?:€|eur)|(?:€|£|\$)\s*\d{1,6}[.,]\d{2}/gi;
  var GRUNDPREIS_DANACH = /^\s*(?:\/|je|pro|per)\s*(?:\d+\s*)?(?:kg|g|l|ml|m|stück|stk|st\.?|liter)(?![a-z])/i;

  // The price of a tier row: its last amount that is no base price ("0,13 € / Stück").
  function zeilenpreis(zeile) {
    var preis = null;
    BETRAG.lastIndex = 0;
    var m;
    while ((m = BETRAG.exec(zeile))) {
      if (!GRUNDPREIS_DANACH.test(zeile.slice(m.index + m[0].length))) preis = m[0];
    }
    return preis;
  }
  var KOPF_PREIS = /preis\s*(?:je|pro)\s*(?:einheit|stück|stk)/i;

  function mengeText(m) {
    if (m[2]) return m[1] + '–' + m[2];
    if (m[3]) return m[1] + '+';
    return m[1];
  }

  function staffeln(r, setze) {
    var koerper = d.body ? (d.body.innerText || d.body.textContent || '') : '';
    if (/preisvorteil|staffelpreis|staffel-preis|mengenrabatt|mengenstaffel|mengenvorteil|ab\s+\d+\s*st[üu]ck/i.test(koerper)) {
      setze('staffel', '1');
    }

    var beste = [];
    var tabellen = alle('table, [role="table"]', d, 80);
    for (var i = 0; i < tabellen.length; i++) {
      var tt = text(tabellen[i]);
      // A table counts by its head, or by rows that all say they name quantities, rising.
      var kopf = /\b(?:menge|quantity)\b/i.test(tt) && (KOPF_PREIS.test(tt) || /unit price/i.test(tt));
      var stufen = [];
      var ausdruecklich = true;
      var zuletzt = -1;
      var zeilen = alle('tr, [role="row"]', tabellen[i], 30);
      for (var z = 0; z < zeilen.length; z++) {
        var zt = text(zeilen[z]).replace(/\s+/g, ' ').trim();
        if (!zt || zt.length > 180) continue;
        var m = MENGE.exec(zt);
        var preis = zeilenpreis(zt);
        if (!m || !preis) continue;
        if (!MENGE_AUSDRUECKLICH.test(zt) || Number(m[1]) <= zuletzt) ausdruecklich = false;
        zuletzt = Number(m[1]);
        stufen.push({ menge: mengeText(m), preis: preis });
      }
      if (!kopf && !(ausdruecklich && stufen.length >= 2)) continue;
      if (stufen.length > beste.length) beste = stufen;
    }

    // A window of lines holds the head's words only when the whole text holds them.
    if (beste.length < 2 && /\bmenge\b/i.test(koerper) && KOPF_PREIS.test(koerper)) {
      var zeilenText = koerper.split('\n').map(function (s) { return s.replace(/\s+/g, ' ').trim(); }).filter(Boolean);
      var kopf = -1;
      for (var k = 0; k < zeilenText.length; k++) {
        var fenster = zeilenText.slice(k, k + 3).join(' ');
        if (/\bmenge\b/i.test(fenster) && KOPF_PREIS.test(fenster)) {
          kopf = k;
          break;
        }
      }
      if (kopf >= 0) {
        var ausZeilen = [];
        var ende = Math.min(zeilenText.length, kopf + 36);
        for (var l = kopf + 1; l < ende; l++) {
          var mq = NUR_MENGE.exec(zeilenText[l]);
          if (!mq) continue;
          for (var n = l + 1; n <= l + 4 && n < zeilenText.length; n++) {
            if (NUR_MENGE.test(zeilenText[n])) break;
            var b = zeilenText[n].match(BETRAG);
            if (b) {
              ausZeilen.push({ menge: mengeText(mq), preis: b[0] });
              break;
            }
          }
        }
        if (ausZeilen.length > beste.length) beste = ausZeilen;
      }
    }

    if (beste.length >= 2) {
      r.staffel = '1';
      r.staffelmenge = beste.map(function (s) { return s.menge; }).join(' | ');
      r.staffelpreis = beste.map(function (s) { return s.preis; }).join(' | ');
    }

    if (r.staffel && (!r.staffelmenge || !r.staffelpreis)) {
      var ab = /ab\s+(\d+)\s*(?:st[üu]ck|stk|x)\b[\s\S]{0,80}?(\d{1,4}[.,]\d{2})\s*(?:€|eur)/i.exec(koerper);
      if (ab) {
        if (!r.staffelmenge) r.staffelmenge = ab[1] + '+';
        if (!r.staffelpreis) r.staffelpreis = ab[2] + ' €';
      }
    }
  }

  var WERBEND = /statt|uvp|unverb|angebot|aktion|sale|reduziert|rabatt|spar|sonderpreis|tiefpreis|deal|werbung|werbeaktion|\d{1,2}\s*%\s*(?:rabatt|off|sparen)/i;
  var WERBEWORT = /^(?:werbung(?: .{0,18})?|aktion|angebot|sale|deal|reduziert|sonderpreis|tiefpreis|neu\s*&\s*reduziert)$/i;
  // Every text that WERBEWORT takes holds one of these words.
  var WERBEKERN = /werbung|aktion|angebot|sale|deal|reduziert|sonderpreis|tiefpreis/i;
  var RAND_KLASSE = /nav|menu|header|footer|breadcrumb|kopf|fuss|cookie|consent/i;

  function aktion() {
    var klassen = ['badge', 'sale', 'aktion', 'discount', 'rabatt', 'deal', 'angebot', 'reduz', 'sonderpreis',
                   'tiefpreis', 'promo', 'werb', 'label', 'flag', 'sticker', 'highlight', 'ribbon'];
    var listen = jeSelektor(klassen.map(function (k) { return '[class*="' + k + '" i]'; }), 40);
    for (var i = 0; i < listen.length; i++) {
      var liste = listen[i];
      for (var j = 0; j < liste.length; j++) {
        var t = text(liste[j]).trim();
        if (t && t.length <= 40 && WERBEND.test(t)) return t;
      }
    }
    var blattliste = blaetter(['span', 'div', 'p', 'b', 'strong', 'em', 'li', 'small'], 5000);
    for (var k = 0; k < blattliste.length; k++) {
      var el = blattliste[k];
      if (!WERBEKERN.test(el.textContent || '')) continue;  // as above
      var tx = text(el).trim();
      if (tx.length > 26 || !WERBEWORT.test(tx)) continue;
      if (imRand(el)) continue;
      return tx;
    }
    return '';
  }

  function imRand(el) {
    for (var e = el; e && e.nodeType === 1; e = e.parentElement) {
      var t = e.tagName.toLowerCase();
      if (t === 'nav' || t === 'header' || t === 'footer') return true;
      if (RAND_KLASSE.test(e.getAttribute('class') || '')) return true;
    }
    return false;
  }

  w.__obDaten = function () {
    if (w.__obDatenZwischen) return w.__obDatenZwischen;
    var r = bauen();
    if (Object.keys(r).length) w.__obDatenZwischen = r;
    return r;
  };
})();

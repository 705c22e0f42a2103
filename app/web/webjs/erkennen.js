// Field detection: finds the place of each requested field kind on a loaded product page
// without a click, reads the page's structured data and recognises pages that lock their
// prices away or say that the product is gone. Needs __obDaten (sent ahead by the builder)
// and the picker's __wkPfad/__wkVarianten in the same world; without __wkPfad every request
// is reported as not found, while lock, page state and data still come back.
;(function () {
  'use strict';

  var AUFTRAEGE = __AUFTRAEGE__;
  // The source's effective price basis: "brutto" or "netto".
  var BASIS = __BASIS__ === 'netto' ? 'netto' : 'brutto';

  var SPERREN = [
    ['anmeldung', 'Anmeldung erforderlich, um Preise zu sehen',
      /bitte\s+(?:melde\s+dich|melden\s+sie\s+sich)\s+an.{0,80}preis|anmeld(?:en|ung).{0,80}preis|login.{0,80}preis|sign\s+in.{0,80}(?:price|prices)|log\s+in.{0,80}(?:price|prices)/i],
    ['markt', 'Markt oder Filiale muss ausgewählt werden',
      /(?:markt|store|filiale).{0,45}(?:auswählen|auswaehlen|wählen|waehlen|select).{0,80}preis/i],
    ['zugriff', 'Händlerseite verlangt eine Zugriffsprüfung',
      /captcha|verify you are human|zugriff verweigert|access denied|unusual traffic|automatisierte anfragen/i]
  ];

  var ZUSTAENDE = [
    ['nicht_gefunden', 'Produktseite nicht gefunden',
      /(?:artikel|produkt|seite).{0,45}(?:nicht gefunden|existiert nicht)|404.{0,30}(?:nicht gefunden|not found)/i],
    ['nicht_verfuegbar', 'Artikel aktuell nicht verfügbar',
      /(?:artikel|produkt|ware).{0,45}(?:nicht mehr|derzeit nicht|aktuell nicht).{0,35}(?:verf.gbar|lieferbar|im sortiment)|(?:nicht mehr|derzeit nicht|aktuell nicht).{0,35}(?:verf.gbar|lieferbar)/i]
  ];

  // Areas whose prices belong to other products or to the page frame. There is deliberately
  // no cart or basket word: a shop's main price often sits in its buying area, while the
  // global basket lives under HEADER, NAV or ASIDE.
  var STOERER = /(other-offers|weitere-angebote|andere-angebote|recommend|empfehl|aehnlich|similar|related|cross[-_]?sell|up[-_]?sell|carousel|slider|also[-_]|zubehoer|accessor|bundle|vergleich|compare|footer|breadcrumb|banner|werbung|sponsor|review|bewertung|newsletter|cookie|modal|dialog|popup|merkzettel|wishlist|zuletzt|verlauf|history)/i;
  var STOER_TAGS = { NAV: 1, FOOTER: 1, HEADER: 1, ASIDE: 1 };

  // An amount as shops write it: euros and cents split into elements ("12 99 €"), grouped
  // thousands ("1.299", "1 299,00"), two decimals, or the dash for no cents ("12,-", "45.–").
  // Never the middle of a longer run of digits and points ("4711.220.03").
  var BETRAG = /\d{1,6}\s\d{2}(?=\s*(?:€|eur|chf|£|\$|usd|gbp)(?![a-z]))|(?<=(?:€|eur|chf|£|\$|usd|gbp)\s*)\d{1,6}\s\d{2}(?![\d.,])|\d{1,3}(?:[.,'’\u00a0\u202f ]\d{3}(?!\d))+(?:[.,](?:\d{2}(?!\d)|-{1,2}|–))?|\d+(?:[.,](?:\d{1,2}(?!\d)|-{1,2}|–))?/gi;
  var WAEHRUNG_DAVOR = /(?:€|(?<![a-zäöü])(?:eur|euro|chf|s?fr\.|gbp|usd)|£|\$)\s*$/i;
  var WAEHRUNG_DANACH = /^\s*(?:€|(?:eur|euro|chf|gbp|usd)(?![a-zäöü])|s?fr\.|£|\$)/i;

  // What the words around an amount make of it. `vor` is the text before the amount, `nach`
  // the text after it and its currency, both lower-cased.
  var CODE_VOR = /(?:art(?:ikel)?\.?\s*-?\s*nr\.?|artikel-?nummer|best(?:ell)?\.?\s*-?\s*nr\.?|bestellnummer|sku|ean|gtin|mpn|isbn|modell?(?:nummer|-?nr\.?)?|typ|hersteller-?(?:nummer|nr\.?)|item(?:\s*(?:no|nr))?\.?|nr\.?|no\.|#)\s*[:#]?\s*$/;
  var BEWERTUNG_NACH = /^\s*(?:\/\s*5(?!\d)|von\s+5|aus\s+5|out\s+of\s+5|sterne?n?\b|stars?\b)/;
  var BEWERTUNG_VOR = /(?:bewertung|rating|sterne)\s*:?\s*$/;
  var ANZAHL_NACH = /^\s*(?:bewertung|rezension|review|rating|kundenmeinung|verkauft|sold|mal\b|x\s*gekauft|gekauft|käufe|kunden|fragen|antworten|likes?\b|treffer|ergebnisse|artikel\b|produkte|stück|stk\b|st\.|teile|personen|besucher)/;
  var TECHNIK_NACH = /^\s*(?:ghz|mhz|hz|kg|g|mg|mm|cm|m|km|w|kw|v|mah|ah|wh|kwh|gb|tb|mb|l|ml|cl|liter|zoll|"|″|%|°|bar|db|lm|mp|fps|nm|mbit|gbit|u\/min|watt|volt|jahre?|monate?|tage?|std|h|min|sek|x)(?![a-zäöü])/;
  var GRUNDPREIS_NACH = /^\s*(?:\/|je|pro|per)\s*(?:\d+(?:[.,]\d+)?\s*)?(?:kg|g|l|ml|cl|m|m²|qm|stück|stk|st\.?|liter|kilogramm|100\s*g|100\s*ml)(?![a-zäöü])/;
  // Currency written between a label and its amount ("UVP: €", "Approximately US $").
  var WAEHRUNG_REST = '\\s*[:.]?\\s*(?:(?:us|au|ca|c)\\s*)?(?:€|eur|chf|£|\\$|usd|gbp|s?fr\\.)?\\s*$';
  // A price the product had or starts from: original and reference prices, an auction's
  // starting price and the least next bid.
  var ORIGINAL_VOR = new RegExp('(?:^|[^a-zäöü])(?:uvp|statt|anstatt|bisher(?:iger\\s+preis)?|vorher|früher(?:er\\s+preis)?|' +
    'was|regulär(?:er\\s+preis)?|regulaer|ursprünglich(?:er\\s+preis)?|originalpreis|normalpreis|streichpreis|' +
    'vergleichspreis|listenpreis|alter\\s+preis|rrp|unverb(?:indliche)?\\.?\\s*preisempf\\w*\\.?|list\\s+price|' +
    'regular\\s+price|reg\\.|originally|previously|old\\s+price|' +
    'niedrigster\\s+(?:gesamt)?preis\\s+(?:der|in\\s+den)\\s+letzten\\s+30\\s+tage(?:n)?|30-tage-bestpreis|' +
    'lowest\\s+price\\s+(?:in\\s+the\\s+)?(?:last|previous|past)\\s+30\\s+days|' +
    'startpreis|startgebot|mindestgebot|ausrufpreis|start(?:ing)?\\s+(?:bid|price)|opening\\s+bid|' +
    'min(?:imum)?\\.?\\s+bid|reserve(?:\\s+price)?|mindestens|enter)' + WAEHRUNG_REST);
  // The current bid of an auction.
  var GEBOT_VOR = new RegExp('(?:aktuelles?\\s+gebot|aktueller\\s+preis|höchstgebot|hoechstgebot|current\\s+bid|' +
    'current\\s+price|winning\\s+bid|high(?:est)?\\s+bid|sold\\s+for|zuschlag)' + WAEHRUNG_REST);
  // Amounts in another currency for orientation ("Approximately US $2.66", "ca. EUR 14,43"),
  // and estimates. "ca." alone is also a weighed article's price ("ca. 7,45 €"): only with a
  // currency written before the amount is it a conversion.
  var UMGERECHNET_VOR = new RegExp('(?:^|[^a-zäöü])(?:approximately|approx\\.?|umgerechnet|equivalent|≈|~|' +
    'estimate[ds]?|est\\.|schätz\\w*|schaetz\\w*|taxe)' + WAEHRUNG_REST + '|(?:^|[^a-zäöü])(?:ca\\.?|circa|etwa|rund)' +
    '\\s*(?:(?:us|au|ca|c)\\s*)?(?:€|eur|chf|£|\\$|usd|gbp|s?fr\\.)\\s*$');
  // The amount of a whole set or of several articles: another product's price.
  var SET_VOR = new RegExp('(?:preis\\s+für\\s+(?:beide|alle)|gesamtpreis|set-?preis|bundle(?:\\s+price)?|' +
    'total\\s+price|price\\s+for\\s+(?:both|all)|zusammen\\s+(?:nur|für)?)' + WAEHRUNG_REST);
  // From which order value shipping or collection is free.
  var SCHWELLE_VOR = new RegExp('(?:(?:versandkosten|versand|porto|liefer\\w*)frei\\w*|kostenlos\\w*\\s+(?:versand|lieferung)|' +
    'gratis\\s*(?:versand|lieferung)|frei\\s+haus|mindestbestellwert|minimum\\s+order(?:\\s+value)?|' +
    'free\\s+[a-z&\\s]{0,30}?)\\s*(?:ab|über|ueber|over|above|from|of|on\\s+orders?\\s+(?:over|above|of|from))' +
    WAEHRUNG_REST);
  // A range ("$300 - $500", "19,99 € bis 29,99 €"): neither end is one price.
  var SPANNE_NACH = /^\s*(?:[-–—]|bis|to)\s*(?:(?:us|au|ca|c)\s*)?(?:€|eur|chf|£|\$|usd|gbp)?\s*\d[\d.,]*(?![\d.,])(?!\s*%)/;
  var SPANNE_VOR = /\d\s*(?:€|eur|chf|£|\$|usd|gbp)?\s*(?:[-–—]|bis|to)\s*(?:(?:us|au|ca|c)\s*)?(?:€|eur|chf|£|\$|usd|gbp)?\s*$/;
  // A count in brackets after a whole amount: a filter's number of hits ("£450 (10)").
  var ZAEHLER_NACH = /^\s*\(\s*\d+\s*\)/;
  // Not the product's price: instalments, shipping, coupons and savings, warranties, cart sums.
  var NEBEN_VOR = /(?:(?:monats)?rate[n]?|finanzierung|finanzieren|monatlich|mtl\.?|versand(?:kosten)?|lieferkosten|liefergebühr\w*|lieferung|porto|shipping|delivery|fracht(?:kosten)?|gutschein|coupon|voucher|rabattcode|rabatt|sparen\s+sie|sie\s+sparen|du\s+sparst|ersparnis|spare|save|you\s+save|cashback|garantie\w*|versicherung\w*|schutzbrief|schutzplan|warranty|protection|zwischensumme|gesamtsumme|summe|(?<!in\sden\s)warenkorb\w*|(?<!in\sden\s)einkaufswagen|(?<!add\sto\s)cart|subtotal|total|payments?\s+of|instal?l?ments?\s+of|interest-free)\s*(?:\([^)]*\))?\s*(?:à|a|zu|von|je|ab|für|nur|bis\s+zu|:|\+)?\s*(?:nur\s*)?(?:€|eur|chf|£|\$)?\s*[-−]?\s*$|(?:^|\s)[-−]\s*$/;
  var NEBEN_NACH = /^\s*(?:\/\s*(?:monat|mon\.?|mo\.?|month|mtl\.?)|mtl\.?|monatl|pro\s+monat|im\s+monat|per\s+month|a\s+month|monthly|x\s*\d+\s*(?:monate|raten)|versand|lieferung|shipping|delivery|porto|gutschein|coupon|voucher|rabatt|sparen|gespart|ersparnis|off\b|cashback|sofortrabatt|garantie|versicherung|warranty|or\s+more|oder\s+(?:mehr|höher))/;
  var NEBEN_KENNUNG = /(?:installment|instalment|ratenkauf|finanzierung|financing|monthly|shipping|versand|warranty|garantie|insurance|versicherung|coupon|gutschein|voucher|minicart|mini-cart|cart-total|cart-summary|basket-total|warenkorb-summe)/i;
  var LISTE_KENNUNG = /(?:teaser|tile|kachel|swiper|slick|glide|owl-|splide|product-?card|product-?item|product-?tile|productbox|grid-item)/i;
  var KAUFKNOPF_TEXT = /in den (?:warenkorb|einkaufswagen)|zum warenkorb|add to (?:cart|bag|basket)|jetzt kaufen|sofort kaufen|buy now|in die tasche|^\s*(?:kaufen|bestellen|bieten)\s*$|gebot abgeben|place bid|bid now|ajouter au panier|do košíka/i;
  // The button of a set or of several articles at once buys more than this product.
  var MEHRFACHKNOPF_TEXT = /^\s*(?:beide|alle|set|bundle|zusammen|auswahl|paket)\b|add (?:all|both|bundle|selected)/i;
  // Headings of areas that show other products: recommendations, accessories, sets.
  var FREMD_UEBERSCHRIFT = /kunden\s+kauften|kauften\s+auch|auch\s+gekauft|k(?:ö|oe)nnte\s+(?:dir|ihnen|euch|sie|dich)\s+(?:auch\s+)?(?:gefallen|interessieren)|(?:ä|ae)hnliche\s+(?:artikel|produkte)|zubeh(?:ö|oe)r|dazu\s+passend|passend\s+dazu|oft\s+zusammen|zusammen\s+gekauft|weitere\s+(?:artikel|produkte|angebote)|andere\s+kunden|alternativen|zuletzt\s+angesehen|customers\s+(?:who\s+)?(?:also\s+)?(?:bought|viewed)|you\s+(?:may|might)\s+also|related\s+(?:products|items)|frequently\s+bought|similar\s+(?:items|products)|recommended|more\s+(?:from|like\s+this)|accessor|bestseller|top[-\s]?seller|sponsored|gesponsert/i;
  var KAUFKNOPF = 'button, input[type="submit"], input[type="button"], a[role="button"], [class*="add-to-cart" i], ' +
    '[class*="addtocart" i], [id*="add-to-cart" i], [data-testid*="add-to-cart" i], [class*="buy-button" i]';

  // Every amount of a text with what it is. `art` is null for an amount that can be a price;
  // otherwise "code", "bewertung", "anzahl", "datum", "technik", "grundpreis", "original"
  // or "neben". `waehrung`: a currency sign or code next to it, or the dash for no cents;
  // `preisform`: two decimals, grouped thousands or that dash.
  function betraege(text) {
    var aus = [];
    var t = String(text);
    var klein = t.toLowerCase();
    BETRAG.lastIndex = 0;
    var m;
    while ((m = BETRAG.exec(t)) && aus.length < 40) {
      if (!m[0]) { BETRAG.lastIndex++; continue; }
      var anfang = m.index;
      var ende = anfang + m[0].length;
      var davor = t.charAt(anfang - 1);
      if (/\d/.test(davor) || /[.,]/.test(davor) && /\d/.test(t.charAt(anfang - 2))) continue;
      var vor = klein.slice(Math.max(0, anfang - 60), anfang).split('\n').pop();
      var nachRoh = klein.slice(ende, ende + 40).split('\n')[0];
      var strich = /[.,](?:-{1,2}|–)$/.test(m[0]);
      var zeichenDanach = WAEHRUNG_DANACH.exec(nachRoh);
      var nach = zeichenDanach ? nachRoh.slice(zeichenDanach[0].length) : nachRoh;
      var zeichenDavor = WAEHRUNG_DAVOR.test(vor);
      var waehrung = strich || !!zeichenDanach || zeichenDavor;
      var zahl = m[0].replace(/[.,](?:-{1,2}|–)$/, '');
      var gruppe = /^\d{1,3}([.,'’\u00a0\u202f ])\d{3}/.exec(zahl);
      var dezimal = /[.,]\d{2}$/.test(zahl) || /^\d+\s\d{2}$/.test(zahl);
      var b = {
        text: m[0], anfang: anfang, ende: ende, waehrung: waehrung, cent: dezimal,
        preisform: strich || dezimal || !!gruppe, art: null, gebot: false, basis: null
      };
      // A grouped amount whose decimal separator is its grouping sign is a number with points.
      if (gruppe && dezimal && zahl.charAt(zahl.length - 3) === gruppe[1]) b.art = 'code';
      else if (!zeichenDavor && (/[a-zäöü]$/i.test(vor) || /[a-z0-9][.\-_\/]$/i.test(vor))) b.art = 'code';
      else if (!zeichenDanach && /^(?:[a-zäöü]|[.,\-_]\d)/.test(nachRoh)) b.art = 'code';
      else if (CODE_VOR.test(vor)) b.art = 'code';
      else if (!waehrung && /^\d{1,2}[.]\d{1,2}$/.test(zahl) && /^\.(?:\d{2,4})?(?!\d)/.test(nachRoh)) b.art = 'datum';
      else if (!waehrung && (BEWERTUNG_NACH.test(nach) || BEWERTUNG_VOR.test(vor))) b.art = 'bewertung';
      else if (!waehrung && ANZAHL_NACH.test(nach)) b.art = 'anzahl';
      else if (GRUNDPREIS_NACH.test(nach)) b.art = 'grundpreis';
      else if (!waehrung && (TECHNIK_NACH.test(nach) || /^\//.test(nach))) b.art = 'technik';
      else if (ORIGINAL_VOR.test(vor)) b.art = 'original';
      else if (NEBEN_VOR.test(vor) || NEBEN_NACH.test(nach)) b.art = 'neben';
      else if (UMGERECHNET_VOR.test(vor) || SET_VOR.test(vor) || SCHWELLE_VOR.test(vor)) b.art = 'neben';
      else if (SPANNE_NACH.test(nach) || SPANNE_VOR.test(vor) || !dezimal && ZAEHLER_NACH.test(nach)) b.art = 'neben';
      // Nothing costs nothing: a zero is an empty cart or a free extra.
      else if (!/[1-9]/.test(zahl)) b.art = 'neben';
      if (b.art === null && GEBOT_VOR.test(vor)) b.gebot = true;
      aus.push(b);
    }
    basisBestimmen(t, aus);
    return aus;
  }

  var NETTO_WORT = /(?:zzgl\.?|zuzügl\.?|zuzüglich|exkl\.?|exklusive|excl\.?|excluding|ex\.?|ohne|bez|plus)\s*(?:der\s+)?(?:gesetzl\.?\s*|gesetzlichen\s+)?(?:\d+(?:[.,]\d+)?\s*%\s*)?(?:mwst|mehrwertsteuer|ust|vat|dph|tax)\b\.?|(?:^|[^a-zäöü])(?:netto(?:preis)?|net(?:\s+price)?)(?![a-zäöü])/;
  var BRUTTO_WORT = /(?:inkl\.?|inklusive|incl\.?|inc\.?|including|mit|with|(?:^|[^a-zäöü])s)\s*(?:der\s+)?(?:gesetzl\.?\s*|gesetzlichen\s+)?(?:\d+(?:[.,]\d+)?\s*%\s*)?(?:mwst|mehrwertsteuer|ust|vat|dph|tax)\b\.?|(?:^|[^a-zäöü])(?:brutto(?:preis)?|gross(?:\s+price)?)(?![a-zäöü])/;

  // What may stand between an amount and the label right after it: its currency, marks, brackets.
  var ZWISCHEN = /^[\s*¹²³()\[\]|·,\/-]*(?:(?:€|eur|chf|£|\$|usd|gbp|s?fr\.)[\s*¹²³()\[\]|·,\/-]*)?$/;

  // The tax label of each amount: the label right after it ("12,40 € bez DPH", "£165.00
  // excl. VAT" on the next line), else one that ends just before it ("Preis netto: 389,00 €").
  // A label ending in a colon introduces what follows.
  function basisBestimmen(text, liste) {
    var klein = String(text).toLowerCase();
    function worte(stueck) {
      var funde = [];
      [['netto', NETTO_WORT], ['brutto', BRUTTO_WORT]].forEach(function (paar) {
        var muster = new RegExp(paar[1].source, 'g');
        var m;
        while ((m = muster.exec(stueck))) {
          if (!m[0]) { muster.lastIndex++; continue; }
          funde.push({ basis: paar[0], anfang: m.index, ende: m.index + m[0].length });
        }
      });
      return funde.sort(function (a, b) { return a.anfang - b.anfang; });
    }
    for (var i = 0; i < liste.length; i++) {
      var b = liste[i];
      // A label may hold a number of its own ("inkl. 19 % MwSt."), but starts before the next amount.
      var bis = i + 1 < liste.length ? liste[i + 1].anfang - b.ende : Infinity;
      var danach = klein.slice(b.ende, b.ende + 40);
      var nachWorte = worte(danach).filter(function (w) {
        return w.anfang < bis && ZWISCHEN.test(danach.slice(0, w.anfang)) && !/^\s*:/.test(danach.slice(w.ende));
      });
      if (nachWorte.length) { b.basis = nachWorte[0].basis; continue; }
      var von = i > 0 ? liste[i - 1].ende : 0;
      var start = Math.max(von, b.anfang - 30);
      var davor = klein.slice(start, b.anfang);
      var vorWorte = worte(davor).filter(function (w) {
        var rest = davor.slice(w.ende);
        var einleitend = /^[\s)\]]*[:(-]/.test(rest);
        // The label right behind the amount before belongs to that one.
        if (!einleitend && i > 0 && ZWISCHEN.test(klein.slice(von, start + w.anfang))) return false;
        return einleitend || /^[\s)\]*]*(?:€|eur|chf|£|\$|usd|gbp)?\s*$/.test(rest);
      });
      if (vorWorte.length) b.basis = vorWorte[vorWorte.length - 1].basis;
    }
  }

  // Amounts that can be a price at all: with a currency, or in the form of a price.
  function preisbetraege(liste) {
    return liste.filter(function (b) { return b.preisform || b.waehrung; });
  }

  function leseBefund(text) {
    var liste = preisbetraege(betraege(text));
    var gueltig = liste.filter(function (b) {
      return b.art === null || b.art === 'original' || b.art === 'neben' || b.art === 'grundpreis';
    });
    var frei = gueltig.filter(function (b) { return b.art === null; });
    return {
      gueltig: gueltig,
      waehrung: gueltig.some(function (b) { return b.waehrung; }),
      // Every amount that can be a price is an original price, a base price or a side cost.
      original: gueltig.length > 0 && !frei.length && gueltig.some(function (b) { return b.art === 'original'; }),
      grundpreis: gueltig.length > 0 && !frei.length && gueltig.every(function (b) { return b.art === 'grundpreis'; }),
      neben: gueltig.length > 0 && !frei.length && gueltig.some(function (b) { return b.art === 'neben'; }),
      gebot: frei.some(function (b) { return b.gebot; }),
      basis: einheitlicheBasis(frei)
    };
  }

  // The tax label all free amounts share, or null.
  function einheitlicheBasis(frei) {
    var basis = null;
    for (var i = 0; i < frei.length; i++) {
      if (!frei[i].basis || basis && basis !== frei[i].basis) return null;
      basis = frei[i].basis;
    }
    return basis;
  }

  var NUMMER_TEXT = /(?:artikel(?:nummer|-nr\.?|\s+nr\.?)|art\.?[-\s]?nr\.?|sku|ean|gtin|mpn)\s*[:#]?\s*[a-z0-9][a-z0-9._\/-]{2,}/i;

  var PREIS_KENNUNG = /(?:price|preis|amount|cost|offer|sale|bulk|tier|staffel)/i;
  var TITEL_KENNUNG = /product[-_ ]?(?:title|name)|article[-_ ]?(?:title|name)|produkt[-_ ]?(?:titel|name)/i;
  var HAUPTPREIS = /(?:primary|current|sale|sales|final|main|gross|brutto)/i;
  var NEBENPREIS = /(?:old|strike|uvp|list|base|grund|unit|per-unit)/i;

  var TITEL_SELEKTOREN = [
    '[id*="product-title" i]', '[data-testid*="product-title" i]', '[itemprop="name"]', 'h1',
    '[class*="productview" i] h2', '[class*="article-detail" i] h2', 'main h2', '[role="main"] h2'
  ];

  // Per kind the selectors in rank order (rank = position in the list).
  var MUSTER = {
    preis: [
      '[itemprop="price"]', 'meta[itemprop="price"]', 'meta[property="product:price:amount"]',
      '[class*="article-detail--price" i]', '[class*="price-breakdown" i]', '[class*="current-price" i]',
      '[class*="sale-price" i]', '[class*="sales-price" i]', '[class*="final-price" i]',
      '[data-testid*="price" i]', '[data-testid*="preis" i]', '[data-test*="price" i]', '[id*="price" i]',
      '[id*="preis" i]', '[class*="product-price" i]', '[class*="produktpreis" i]', '[class*="price" i]',
      '[class*="preis" i]'
    ],
    grundpreis: [
      '[data-testid*="unit-price" i]', '[class*="grundpreis" i]', '[class*="base-price" i]',
      '[class*="unit-price" i]', '[id*="grundpreis" i]'
    ],
    staffel: [
      '[data-testid*="scale" i]', '[data-testid*="staffel" i]', '[data-testid*="bulk" i]',
      '[class*="staffel" i]', '[class*="bulk" i]', '[class*="tier" i]', '[class*="scale-price" i]'
    ],
    bezeichnung: [
      '[itemprop="name"]', '[id*="product-title" i]', '[data-testid*="product-title" i]', 'h1',
      '[class*="productview" i] h2', '[class*="article-detail" i] h2', 'main h2', '[role="main"] h2',
      '[class*="product-title" i]', '[class*="product-name" i]'
    ],
    nummer: [
      '[itemprop="sku"]', '[itemprop="mpn"]', '[itemprop="gtin13"]', '[data-testid*="sku" i]', '[id*="sku" i]',
      '[class*="sku" i]', '[data-testid*="article-number" i]', '[class*="product-number" i]',
      '[class*="articlenumber" i]', '[class*="artikelnummer" i]', '[class*="article-number" i]'
    ],
    einheit: [
      '[class*="einheit" i]', '[class*="packaging" i]', '[class*="inhalt" i]', '[data-testid*="content" i]'
    ],
    verfuegbar: [
      '[itemprop="availability"]', '[data-testid*="availability" i]', '[data-testid*="stock" i]',
      '[class*="availability" i]', '[class*="verfuegbar" i]', '[class*="stock" i]'
    ]
  };

  var NUMMER_FLAECHE = 'main span, main div, main p, main td, [role=main] span, [role=main] div, ' +
    '[role=main] p, [role=main] td';
  var PREIS_FLAECHE = 'body span, body div, body p, body strong, body b, body output, body dd, body td, ' +
    'body del, body s, body strike';
  var WERT_ATTRIBUTE = ['content', 'data-price', 'data-value', 'value', 'aria-label'];

  function kollabiert(text) {
    return String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
  }

  function alle(selektor) {
    try { return document.querySelectorAll(selektor); } catch (e) { return []; }
  }

  function attribut(el, name) {
    var wert = el.getAttribute ? el.getAttribute(name) : null;
    return wert == null ? '' : String(wert);
  }

  // Own id, class (only a plain text, not an SVG's animated value) and test id.
  function elementKennung(el) {
    var klasse = typeof el.className === 'string' ? el.className : '';
    return [attribut(el, 'id'), klasse, attribut(el, 'data-testid')].join(' ');
  }

  function stoerbereich(el) {
    var e = el;
    for (var schritt = 0; schritt < 12 && e && e !== document.body && e !== document.documentElement;
      schritt++, e = e.parentElement) {
      if (STOER_TAGS[e.tagName]) return true;
      var klasse = typeof e.className === 'string' ? e.className : '';
      var kennung = [attribut(e, 'id'), klasse, attribut(e, 'data-testid'), attribut(e, 'aria-label')].join(' ');
      if (STOERER.test(kennung)) return true;
    }
    return false;
  }

  // An explicit price container ends the climb with no, so a price inside an H2 structure
  // stays allowed while a neutral number inside the title does not.
  function inProduktTitel(el) {
    var e = el;
    for (var schritt = 0; schritt < 5 && e; schritt++, e = e.parentElement) {
      var kennung = elementKennung(e);
      if (PREIS_KENNUNG.test(kennung)) return false;
      if (e.tagName === 'H1' || e.tagName === 'H2' || TITEL_KENNUNG.test(kennung)) return true;
    }
    return false;
  }

  function stil(el) {
    try { return window.getComputedStyle(el); } catch (e) { return null; }
  }

  function sichtbar(el) {
    if (el.tagName === 'META' || el.tagName === 'LINK') return true;
    var st = stil(el);
    if (!st) return true;
    if (st.display === 'none') return false;
    if (st.visibility === 'hidden' || st.visibility === 'collapse') return false;
    if (parseFloat(st.opacity) === 0) return false;
    if (el.offsetParent === null && st.position !== 'fixed' && st.position !== 'sticky') {
      var r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) return false;
    }
    return true;
  }

  function oben(el) {
    try {
      return el.getBoundingClientRect().top + (window.pageYOffset || document.documentElement.scrollTop || 0);
    } catch (e) { return 0; }
  }

  function schriftgroesse(el) {
    var st = stil(el);
    var groesse = st ? parseFloat(st.fontSize) : 0;
    return isFinite(groesse) ? groesse : 0;
  }

  // A text that holds an amount a shop shows as a price: with a currency sign or code or the
  // dash for no cents, or with two decimals or grouped thousands (the price element's own
  // class or the buy box then has to say the rest). Codes, ratings, counts, dates and
  // technical values never count, and neither does a percentage without a currency.
  function preisSignal(text) {
    var t = kollabiert(text);
    if (!t || t.length > 100) return false;
    var befund = leseBefund(t);
    if (!befund.gueltig.length) return false;
    return befund.waehrung || t.indexOf('%') < 0;
  }

  function mitCent(text) {
    return leseBefund(text).gueltig.some(function (b) { return b.cent; });
  }

  function waehrungsSignal(text) {
    var t = kollabiert(text);
    return !!t && t.length <= 100 && leseBefund(t).waehrung;
  }

  function preisVorkommen(text) {
    return leseBefund(text).gueltig.length;
  }

  // The rendered text with its line breaks, blanks collapsed within each line: words of the
  // line above are no label of an amount.
  function zeilenText(el) {
    var text = window.__obText(el);
    return String(text == null ? '' : text).split('\n').map(kollabiert).filter(Boolean).join('\n');
  }

  function sichtText(el) {
    var text = window.__obText(el);
    return kollabiert(text);
  }

  // A value attribute with a digit wins; otherwise the rendered text. Euros and cents in
  // separate inline children render glued together (1299 €); their joined texts (12 99 €)
  // are taken instead when only they read as a price.
  function wert(el) {
    for (var i = 0; i < WERT_ATTRIBUTE.length; i++) {
      var a = attribut(el, WERT_ATTRIBUTE[i]);
      if (/\d/.test(a)) return kollabiert(a);
    }
    var text = sichtText(el);
    var kinder = el.children;
    if (kinder && kinder.length >= 2 && kinder.length <= 6) {
      var teile = [];
      for (var k = 0; k < kinder.length; k++) {
        var teil = sichtText(kinder[k]);
        if (teil) teile.push(teil);
      }
      var verbunden = teile.join(' ');
      if (preisSignal(verbunden) && (!preisSignal(text) || mitCent(verbunden) && !mitCent(text))) return verbunden;
    }
    return text;
  }

  function durchgestrichen(e) {
    if (e.tagName === 'DEL' || e.tagName === 'S' || e.tagName === 'STRIKE') return true;
    var st = stil(e);
    return !!(st && String(st.textDecorationLine || '').indexOf('line-through') >= 0);
  }

  // A crossed-out amount is the old price, never the current one: inside del, s or strike or
  // struck through by style (not inherited, so every ancestor is asked), or an element whose
  // price reads only from crossed-out parts ("Statt <s>9,49 €</s>").
  function gestrichen(el) {
    for (var e = el; e && e.nodeType === 1 && e !== document.body; e = e.parentElement) {
      if (durchgestrichen(e)) return true;
    }
    if (!el.querySelector || !el.querySelector('*')) return false;
    var rest = [];
    var weg = false;
    var gang = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (var n = 0, knoten = gang.nextNode(); knoten && n < 200; knoten = gang.nextNode(), n++) {
      var frei = true;
      for (var a = knoten.parentElement; a && a !== el; a = a.parentElement) {
        if (durchgestrichen(a)) { frei = false; break; }
      }
      if (frei) rest.push(knoten.nodeValue);
      else weg = true;
    }
    return weg && !preisSignal(rest.join(' '));
  }

  function markiert(el) {
    return !!(el.closest && el.closest('[data-wk]'));
  }

  // The text around an element that still reads as one line of the page: its own text, or
  // that of a short ancestor, so a label in a sibling ("Versand:", "UVP") is seen too.
  function umfeld(el, text) {
    var bester = text;
    var e = el.parentElement;
    for (var schritt = 0; schritt < 3 && e && e !== document.body; schritt++, e = e.parentElement) {
      var t = zeilenText(e);
      if (t.length > 160) break;
      if (stelleIn(t, text) >= 0) bester = t;
    }
    return bester;
  }

  // The amounts of the element's own text, judged with the words around them.
  // Where the element's text stands in the wider text: not inside a longer number ("9,99 €"
  // in "19,99 €").
  function stelleIn(ganz, text) {
    for (var von = 0, n = 0; n < 20; n++) {
      var i = ganz.indexOf(text, von);
      if (i < 0) return -1;
      if (!/[\d.,]/.test(ganz.charAt(i - 1)) && !/\d/.test(ganz.charAt(i + text.length))) return i;
      von = i + 1;
    }
    return -1;
  }

  function befundVon(el, text) {
    var ganz = umfeld(el, text);
    var stelle = stelleIn(ganz, text);
    if (stelle < 0) return leseBefund(text);
    var befund = leseBefund(ganz);
    var eigen = function (b) { return b.anfang >= stelle && b.ende <= stelle + text.length; };
    befund.gueltig = befund.gueltig.filter(eigen);
    var frei = befund.gueltig.filter(function (b) { return b.art === null; });
    var voll = befund.gueltig.length > 0 && !frei.length;
    befund.waehrung = befund.gueltig.some(function (b) { return b.waehrung; });
    befund.original = voll && befund.gueltig.some(function (b) { return b.art === 'original'; });
    befund.grundpreis = voll && befund.gueltig.every(function (b) { return b.art === 'grundpreis'; });
    befund.neben = voll && befund.gueltig.some(function (b) { return b.art === 'neben'; });
    befund.gebot = frei.some(function (b) { return b.gebot; });
    befund.basis = einheitlicheBasis(frei);
    return befund;
  }

  // The class, id, itemprop or a data attribute of the element or its two parents says price.
  function preisKennung(el) {
    for (var e = el, schritt = 0; schritt < 3 && e && e !== document.body; schritt++, e = e.parentElement) {
      if (PREIS_KENNUNG.test(elementKennung(e)) || /price/i.test(attribut(e, 'itemprop'))) return true;
      var attr = e.attributes || [];
      for (var i = 0; i < attr.length; i++) {
        if (attr[i].name.indexOf('data-') === 0 && PREIS_KENNUNG.test(attr[i].name + ' ' + attr[i].value)) return true;
      }
    }
    return false;
  }

  function nebenKennung(el) {
    for (var e = el, schritt = 0; schritt < 6 && e && e !== document.body; schritt++, e = e.parentElement) {
      if (NEBEN_KENNUNG.test(elementKennung(e))) return true;
    }
    return false;
  }

  // Inside one of several like tiles (other products of a list or teaser row): an ancestor
  // that is not the product's own area and whose parent holds at least three of its kind
  // with links, or whose class names a tile or slider.
  function inKachelliste(el, titel) {
    var e = el;
    for (var schritt = 0; schritt < 10 && e && e.parentElement && e !== document.body; schritt++, e = e.parentElement) {
      if (titel && e.contains(titel)) return false;
      if (LISTE_KENNUNG.test(elementKennung(e))) return true;
      var eltern = e.parentElement;
      var klasse = typeof e.className === 'string' ? e.className : '';
      if (!klasse && e.tagName !== 'LI' && e.tagName !== 'ARTICLE') continue;
      var gleiche = 0;
      for (var k = eltern.firstElementChild; k; k = k.nextElementSibling) {
        if (k.tagName === e.tagName && k.className === e.className && k.querySelector('a[href]')) gleiche++;
      }
      if (gleiche >= 3) return true;
    }
    return false;
  }

  // The heading text of an area: its label, its first child or the element before it when
  // that is a heading (never the product title itself).
  function ueberschriftText(el, titel) {
    if (!el || el === titel || el.tagName === 'H1') return '';
    if (!/^H[2-6]$/.test(el.tagName) && attribut(el, 'role') !== 'heading' &&
        !/(?:headline|heading|ueberschrift|section-title|block-title)/i.test(elementKennung(el))) return '';
    var t = kollabiert(el.textContent);
    return t.length <= 80 ? t : '';
  }

  // One of at least two like blocks that each show a picture and a price, with a link or
  // button: a product tile.
  var KACHELPREIS = /\d[.,]\d{2}\s*(?:€|eur|chf|£|\$)|(?:€|£|\$|eur|chf)\s*\d/i;
  function kachel(e) {
    var eltern = e.parentElement;
    if (!eltern || !e.querySelector('img, picture') || !e.querySelector('a[href], button')) return false;
    var gleiche = 0;
    for (var k = eltern.firstElementChild; k && gleiche < 2; k = k.nextElementSibling) {
      if (k.tagName === e.tagName && k.querySelector('img, picture') && KACHELPREIS.test(k.textContent || '')) gleiche++;
    }
    return gleiche >= 2;
  }

  // Inside an area that shows other products: recommendations, accessories or a set, told by
  // the area's heading, or a tile among like tiles. The climb ends at the area that holds the
  // product title, which is the product's own.
  function inFremdbereich(el, titel) {
    var e = el;
    for (var schritt = 0; schritt < 12 && e && e !== document.body && e !== document.documentElement;
      schritt++, e = e.parentElement) {
      if (titel && e.contains(titel)) return false;
      var ueberschrift = [attribut(e, 'aria-label'), ueberschriftText(e.firstElementChild, titel),
        ueberschriftText(e.previousElementSibling, titel)].join(' ');
      if (FREMD_UEBERSCHRIFT.test(ueberschrift) || kachel(e)) return true;
    }
    return false;
  }

  // The buy button nearest the product title, and its box: the first of its ancestors that
  // shows an amount. A button of a set or of another product's tile is none.
  function kaufbereichSuchen(anker) {
    var knoepfe = alle(KAUFKNOPF);
    var bester = null;
    var abstand = Infinity;
    for (var i = 0; i < knoepfe.length && i < 200; i++) {
      var k = knoepfe[i];
      var beschriftung = kollabiert((k.innerText || k.textContent || '') + ' ' + attribut(k, 'value') + ' ' +
        attribut(k, 'aria-label'));
      var kennung = elementKennung(k);
      if (!KAUFKNOPF_TEXT.test(beschriftung) && !/add-?to-?cart|buy-button/i.test(kennung)) continue;
      if (MEHRFACHKNOPF_TEXT.test(beschriftung)) continue;
      if (markiert(k) || stoerbereich(k) || !sichtbar(k) || inKachelliste(k, anker.el)) continue;
      if (inFremdbereich(k, anker.el)) continue;
      var d = Math.abs(oben(k) - anker.oben);
      if (d < abstand) { abstand = d; bester = k; }
    }
    if (!bester) return null;
    var e = bester.parentElement;
    for (var schritt = 0; schritt < 5 && e && e !== document.body; schritt++, e = e.parentElement) {
      if (leseBefund(kollabiert(sichtText(e)).slice(0, 2000)).gueltig.length) return e;
    }
    return null;
  }

  // The one amount the buy box shows, when it shows exactly one: its innermost element, and
  // of an amount with its currency beside it the innermost that still shows the currency, so
  // that the value read later says which currency it is in.
  function einzigerBetrag(box) {
    if (!box) return null;
    var text = kollabiert(sichtText(box));
    var befund = leseBefund(text.slice(0, 2000));
    var frei = befund.gueltig.filter(function (b) { return b.art === null && b.preisform; });
    if (frei.length !== 1 || befund.gueltig.length !== 1) return null;
    var betrag = frei[0].text;
    var mitWaehrung = frei[0].waehrung;
    var el = box;
    for (var tiefe = 0; tiefe < 20; tiefe++) {
      var kind = null;
      for (var k = el.firstElementChild; k; k = k.nextElementSibling) {
        var kindText = sichtText(k);
        if (kindText.indexOf(betrag) < 0 || !sichtbar(k)) continue;
        if (mitWaehrung && !leseBefund(kollabiert(kindText).slice(0, 2000)).waehrung) continue;
        kind = k;
        break;
      }
      if (!kind) break;
      el = kind;
    }
    return el === box ? null : el;
  }

  // A child that shows the same text carries the amount; its wrapper is no candidate of its own.
  function traegerKind(el, text) {
    for (var k = el.firstElementChild; k; k = k.nextElementSibling) {
      if (sichtText(k) === text) return true;
    }
    return false;
  }

  function sammeln(auftrag, benutzt) {
    var preis = auftrag.ist_preis === true;
    var liste = MUSTER[auftrag.art] || [];
    var kandidaten = [];
    var rang, i, el, text;

    // A price candidate carries the facts the scoring weighs (see wertung). What plainly is no
    // price of this product (another product's, an original price, a side cost, a base price)
    // is never the price, but the product's amounts go into the price picture either way.
    function preisKandidat(el, text, rang, ausText, einzig) {
      var befund = befundVon(el, text);
      if (!befund.gueltig.length) return;
      // Every selector of a price kind names a price; a text find must say so itself.
      var kennung = !ausText || preisKennung(el);
      // Without a currency an amount needs the element, or the buy box, to say it is a price.
      if (!befund.waehrung && !(kennung || einzig) || (!befund.waehrung && text.indexOf('%') >= 0)) return;
      var drin = kaufbereich && kaufbereich.contains(el);
      var fremd = inKachelliste(el, anker.el) || inFremdbereich(el, anker.el);
      if (!fremd && bild) bild.merken(befund, el, text);
      if (auftrag.art === 'preis' && (fremd || befund.original || befund.neben || befund.grundpreis)) return;
      kandidaten.push({
        el: el, rang: rang, ausText: ausText, text: text,
        signale: {
          waehrung: befund.waehrung,
          preisKennung: kennung,
          hauptKennung: HAUPTPREIS.test(elementKennung(el)),
          nebenpreisKennung: NEBENPREIS.test(elementKennung(el)),
          imKaufbereich: !!drin,
          einzigerBetragImKaufbereich: !!einzig,
          inListe: fremd,
          original: befund.original,
          grundpreis: befund.grundpreis,
          nebenkosten: befund.neben || nebenKennung(el),
          weitereBetraege: Math.max(0, befund.gueltig.length - 1),
          gebot: befund.gebot,
          basisRichtig: befund.basis === BASIS,
          basisFalsch: !!befund.basis && befund.basis !== BASIS
        }
      });
    }

    // A crossed-out amount of the product is its original price.
    function gestrichenMerken(el, text) {
      if (!bild || inKachelliste(el, anker.el) || inFremdbereich(el, anker.el)) return;
      var befund = leseBefund(text);
      befund.gueltig.forEach(function (b) { if (b.art === null) b.art = 'original'; });
      bild.merken(befund, el, text);
    }

    for (rang = 0; rang < liste.length; rang++) {
      var treffer = alle(liste[rang]);
      var n = Math.min(treffer.length, 60);
      for (i = 0; i < n; i++) {
        el = treffer[i];
        if (markiert(el) || benutzt.indexOf(el) >= 0 || stoerbereich(el)) continue;
        if (preis && inProduktTitel(el)) continue;
        text = wert(el);
        if (!text || text.length > 140) continue;
        if (preis && !preisSignal(text)) continue;
        if (!sichtbar(el)) continue;
        if (preis && gestrichen(el)) { gestrichenMerken(el, text); continue; }
        if (preis) preisKandidat(el, text, rang, false, false);
        else kandidaten.push({ el: el, rang: rang, ausText: false, text: text });
      }
    }

    if (auftrag.art === 'nummer' && !kandidaten.length) {
      var flaeche = alle(NUMMER_FLAECHE);
      for (i = 0; i < flaeche.length; i++) {
        el = flaeche[i];
        if (el.children.length > 3 || stoerbereich(el) || !sichtbar(el)) continue;
        text = wert(el);
        if (!text || text.length > 90 || !NUMMER_TEXT.test(text)) continue;
        kandidaten.push({ el: el, rang: 5, ausText: true, text: text });
      }
      // A small container around the labelled number matches too, at the same height and
      // earlier in document order; keep only the innermost, whose text is label and number.
      kandidaten = kandidaten.filter(function (k) {
        return !kandidaten.some(function (j) { return j.el !== k.el && k.el.contains(j.el); });
      });
    }

    if (auftrag.art === 'preis' && preis) {
      // Small text elements with an amount and its currency; the buy box's one amount also
      // without one.
      var einzig = einzigerBetrag(kaufbereich);
      var koerper = alle(PREIS_FLAECHE);
      for (i = 0; i < koerper.length; i++) {
        el = koerper[i];
        if (el.children.length > 6 || markiert(el) || benutzt.indexOf(el) >= 0) continue;
        if (inProduktTitel(el)) continue;
        text = wert(el);
        var alsEinziger = el === einzig;
        if (!(alsEinziger ? preisSignal(text) : waehrungsSignal(text))) continue;
        if (traegerKind(el, text)) continue;
        if (!sichtbar(el) || stoerbereich(el)) continue;
        if (gestrichen(el)) { gestrichenMerken(el, text); continue; }
        preisKandidat(el, text, 3, true, alsEinziger);
      }
    }
    return kandidaten;
  }

  // The detection's choice in one place: a candidate's points from its named signals. Near
  // the product title, in a large font and inside the buy box wins; an amount of another
  // product, an original price, a base price or a side cost loses whatever else it has.
  var GEWICHT = {
    rang: -8,                        // per place in the selector list
    ausText: 40,                     // found by its text (the fall-backs)
    schrift: 6,                      // per pixel of font size, up to 48
    waehrung: 70,                    // currency or the dash for no cents next to the amount
    hauptKennung: 85,                // class says current, sale, final, main, gross
    nebenpreisKennung: -180,         // class says old, strike, list, base, unit
    imKaufbereich: 120,              // in the box of the buy button nearest the title
    einzigerBetragImKaufbereich: 60, // the only amount that box shows
    inListe: -450,                   // one of several product tiles or a teaser row
    original: -450,                  // "UVP", "statt", "bisher", "Was" before the amount
    grundpreis: -300,                // "/ kg", "je 100 g" after it
    nebenkosten: -500,               // instalment, shipping, coupon, warranty, cart sum
    weitereBetraege: -55,            // per price beyond the first in its text
    gebot: 250,                      // an auction's current bid
    basisRichtig: 60,                // labelled with the source's price basis
    basisFalsch: -400                // labelled with the other one ("zzgl. MwSt." for a gross source)
  };

  function wertung(k, auftrag, anker) {
    var stelle = k.el.tagName === 'META' ? anker.oben : oben(k.el);
    var p = 1000 - Math.min(Math.abs(stelle - anker.oben), 1200) + GEWICHT.rang * k.rang;
    if (k.ausText) p += GEWICHT.ausText;
    if (auftrag.ist_preis !== true || !k.signale) return p;
    var s = k.signale;
    p += GEWICHT.schrift * Math.min(schriftgroesse(k.el), 48);
    p += GEWICHT.weitereBetraege * s.weitereBetraege;
    // What makes an amount another than the selling price counts for the price itself; a base
    // price or tier request looks for just such amounts.
    var namen = ['waehrung', 'hauptKennung', 'nebenpreisKennung'];
    if (auftrag.art === 'preis') {
      namen = namen.concat(['imKaufbereich', 'einzigerBetragImKaufbereich', 'inListe', 'original', 'grundpreis',
        'nebenkosten', 'gebot', 'basisRichtig', 'basisFalsch']);
    }
    namen.forEach(function (name) {
      if (s[name]) p += GEWICHT[name];
    });
    return p;
  }

  function titelStelle() {
    for (var i = 0; i < TITEL_SELEKTOREN.length; i++) {
      var el;
      try { el = document.querySelector(TITEL_SELEKTOREN[i]); } catch (e) { continue; }
      if (el && !stoerbereich(el)) return { el: el, oben: oben(el) };
    }
    return { el: null, oben: 0 };
  }

  function erster(liste, text) {
    for (var i = 0; i < liste.length; i++) {
      if (liste[i][2].test(text)) return { art: liste[i][0], text: liste[i][1] };
    }
    return null;
  }

  function anfang(text, zeichen) {
    return Array.from(text).slice(0, zeichen).join('');
  }

  // "-18 %", "18 % Rabatt", "Save 18%"; never a tax rate, never "up to".
  var RABATT = /(?:^|[^\d.,%])[-−–]\s?(\d{1,2})(?:[.,]\d)?\s?%|(?:^|[^\d.,])(\d{1,2})(?:[.,]\d)?\s?%\s*(?:rabatt|off\b|günstiger|guenstiger|reduziert|sparen|ersparnis|discount|nachlass)|(?:spare|sparen|sie sparen|du sparst|save|rabatt|discount|reduziert um|ersparnis)\s*:?\s*(\d{1,2})(?:[.,]\d)?\s?%/g;

  // The amounts the product's own area shows, for the caller's check of a declared price:
  // each with what it is ("preis", "original", "gebot" for a current bid, "andere_basis" for
  // one labelled with the other tax basis), and the discounts written beside them.
  function preisbildAnlegen() {
    var betraege = [];
    var gesehen = {};
    var texte = [];
    return {
      merken: function (befund, el, text) {
        befund.gueltig.forEach(function (b) {
          var art = b.art === 'original' ? 'original' : b.art !== null ? null :
            b.basis && b.basis !== BASIS ? 'andere_basis' : b.gebot ? 'gebot' : 'preis';
          if (!art || gesehen[art + '|' + b.text] || betraege.length >= 40) return;
          gesehen[art + '|' + b.text] = true;
          betraege.push({ text: b.text, art: art });
        });
        if (texte.length < 60) texte.push(umfeld(el, text));
      },
      ergebnis: function (gebot) {
        var rabatte = [];
        var alleTexte = texte.slice();
        if (kaufbereich) alleTexte.push(kollabiert(sichtText(kaufbereich)).slice(0, 3000));
        alleTexte.forEach(function (t) {
          var klein = String(t).toLowerCase();
          if (/bis\s+zu|up\s+to/.test(klein)) klein = klein.replace(/(?:bis\s+zu|up\s+to)\s*[-−–]?\s?\d{1,2}\s?%/g, ' ');
          RABATT.lastIndex = 0;
          var m;
          while ((m = RABATT.exec(klein)) && rabatte.length < 10) {
            var zahl = Number(m[1] || m[2] || m[3]);
            if (zahl > 0 && rabatte.indexOf(zahl) < 0) rabatte.push(zahl);
          }
        });
        return { betraege: betraege, rabatte: rabatte, gebot: !!gebot };
      }
    };
  }

  var daten = {};
  try {
    if (typeof window.__obDaten === 'function') daten = window.__obDaten() || {};
  } catch (e) { daten = {}; }

  var seitentext = '';
  try {
    seitentext = document.body ? kollabiert(document.body.innerText).toLowerCase() : '';
  } catch (e) { seitentext = ''; }

  var pfad = typeof window.__wkPfad === 'function' ? window.__wkPfad : null;
  var varianten = typeof window.__wkVarianten === 'function' ? window.__wkVarianten : null;
  var anker = titelStelle();
  var kaufbereich = null;
  try { kaufbereich = kaufbereichSuchen(anker); } catch (e) { kaufbereich = null; }
  var benutzt = [];
  var seite = [];
  var bild = null;
  var preisbild = null;

  for (var a = 0; a < AUFTRAEGE.length; a++) {
    var auftrag = AUFTRAEGE[a];
    var fund = { index: auftrag.index, art: auftrag.art, gefunden: false, selektor: '', varianten: [], text: '' };
    // The first price request also draws the price picture.
    bild = !preisbild && auftrag.art === 'preis' && auftrag.ist_preis === true ? preisbildAnlegen() : null;
    var sieger = null;
    try {
      var kandidaten = pfad ? sammeln(auftrag, benutzt) : [];
      if (kandidaten.length) {
        for (var k = 0; k < kandidaten.length; k++) {
          kandidaten[k].folge = k;
          kandidaten[k].punkte = wertung(kandidaten[k], auftrag, anker);
        }
        // Highest first; equal points keep the collection order.
        kandidaten.sort(function (x, y) { return (y.punkte - x.punkte) || (x.folge - y.folge); });
        sieger = kandidaten[0];
        benutzt.push(sieger.el);
        var wege = varianten ? varianten(sieger.el) : [];
        fund.gefunden = true;
        fund.selektor = String(pfad(sieger.el) || '');
        fund.varianten = Array.isArray(wege) ? wege.map(String) : [];
        fund.text = anfang(sieger.text, 140);
      }
    } catch (e) {
      fund = { index: auftrag.index, art: auftrag.art, gefunden: false, selektor: '', varianten: [], text: '' };
    }
    if (bild) {
      try {
        preisbild = bild.ergebnis(fund.gefunden && sieger && sieger.signale && sieger.signale.gebot);
      } catch (e) {
        preisbild = { betraege: [], rabatte: [], gebot: false };
      }
      bild = null;
    }
    seite.push(fund);
  }

  return JSON.stringify({
    daten: daten,
    seite: seite,
    sperre: erster(SPERREN, seitentext),
    zustand: erster(ZUSTAENDE, seitentext),
    preisbild: preisbild
  });
})();

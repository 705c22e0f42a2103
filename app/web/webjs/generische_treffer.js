// Reads the hit list of any shop's result page without a search template: products from the
// page's structured data and from links to the shop's own pages with a price nearby, each
// judged against the identity words and wished properties of the term. Without a usable hit
// it names the likeliest reason. Value: the JSON text of
// {zustand, treffer, verworfen, titel, adresse}.
(function () {
  var E = __EINGABE__;
  var HOECHSTENS = E.hoechstens > 0 ? E.hoechstens : 30;
  var BEGRIFF = String(E.begriff || "").toLowerCase();
  var NUR_BESTAETIGT = E.nur_bestaetigt === true;
  // Limits on what one page can make us walk through.
  var LINKS_MAX = 5000;
  var LD_MAX = 50;
  var LD_TEXT_MAX = 1000000;
  var LD_TIEFE = 12;
  var SEITENTEXT_MAX = 200000;

  function gesaeubert(t) {
    return String(t == null ? "" : t).replace(/\s+/g, " ").trim();
  }
  function anfang(t, n) {
    return Array.from(t).slice(0, n).join("");
  }
  function gerendert(el) {
    if (!el) return "";
    var t = "";
    try { t = el.innerText; } catch (e) { t = ""; }
    if (!t) t = el.textContent || "";
    return gesaeubert(String(t).slice(0, SEITENTEXT_MAX));
  }
  function ohneWww(h) {
    h = String(h || "").toLowerCase();
    return h.indexOf("www.") === 0 ? h.slice(4) : h;
  }
  function webadresse(href) {
    try {
      var u = new URL(href, location.href);
      return u.protocol === "http:" || u.protocol === "https:" ? u.href : "";
    } catch (e) {
      return "";
    }
  }

  // ---- Words and properties
  var FUELL = ["und", "der", "die", "das", "mit", "ohne", "für", "von", "im", "in", "aus", "je", "ca", "a", "per", "pro", "the", "and", "of"];
  var MENGENEINHEITEN = ["g", "gr", "gramm", "mg", "kg", "kilo", "kilogramm", "t", "ml", "cl", "dl", "l", "ltr", "liter", "stk", "st", "stueck", "stück", "pkg", "packung", "paket", "beutel", "dose", "flasche", "glas", "sack", "karton", "kt", "tray", "palette", "blatt", "rolle", "m", "cm", "qm"];
  var EIG_STAMM = [["vegan", "vegan"], ["pflanzlich", "pflanzlich"], ["pflanzenbasiert", "pflanzlich"], ["plantbased", "pflanzlich"],
                   ["vegetarisch", "vegetarisch"], ["vegetarian", "vegetarisch"], ["glutenfrei", "glutenfrei"], ["glutenfree", "glutenfrei"],
                   ["laktosefrei", "laktosefrei"], ["lactosefree", "laktosefrei"], ["lowlactose", "laktosefrei"],
                   ["zuckerfrei", "zuckerfrei"], ["sugarfree", "zuckerfrei"]];
  var EIG_EXAKT = { bio: "bio", biologisch: "bio", oeko: "bio", organic: "bio", veggie: "vegetarisch" };
  var OHNE_FREI = { laktose: "laktosefrei", lactose: "laktosefrei", gluten: "glutenfrei", zucker: "zuckerfrei", sugar: "zuckerfrei" };
  var IMPLIZIERT = { vegan: ["vegan", "vegetarisch", "pflanzlich"], pflanzlich: ["pflanzlich", "vegetarisch"] };
  var MIT_MARKER = ["mit", "enthaelt", "enthält", "enthalt"];
  var WIDERSPRUCH_STOFF = {
    glutenfrei: ["gluten", "weizen"], laktosefrei: ["laktose", "milch", "milchpulver", "sahne"], zuckerfrei: ["zucker"],
    vegan: ["ei", "eier", "milch", "sahne", "honig", "gelatine", "butter", "fleisch", "rind", "schwein", "huhn", "fisch"],
    vegetarisch: ["fleisch", "rind", "schwein", "huhn", "fisch", "gelatine"]
  };
  var WIDERSPRUCH_WORT = { glutenfrei: ["glutenhaltig"], laktosefrei: ["laktosehaltig"], zuckerfrei: ["zuckerhaltig", "gezuckert"] };
  var EIG_FAKTOR = { bestaetigt: 1.0, unverifiziert: 0.4, widersprochen: 0.0 };
  var EIG_TEXT = { bestaetigt: " bestätigt", widersprochen: " widersprochen", unverifiziert: " nicht verifiziert" };

  function hat(liste, w) { return liste.indexOf(w) >= 0; }
  function vereinheitlichen(t) {
    t = String(t || "").toLowerCase();
    t = t.replace(/([a-zäöüß]{2,})[\s\-\/]+([a-zäöüß])(?![a-zäöüß0-9])/g, "$1$2");
    t = t.replace(/(\d+(?:[.,]\d+)?)[\s\-]*([a-zäöüß]{1,4})(?![a-zäöüß0-9])/g, "$1$2");
    return t;
  }
  function tokens(t) {
    return vereinheitlichen(t).match(/[a-zäöüß0-9]+/g) || [];
  }
  function istIdentitaetswort(t) {
    if (!t || hat(FUELL, t)) return false;
    var m = /^(\d+)([a-zäöüß]+)$/.exec(t);
    if (m) return !hat(MENGENEINHEITEN, m[2]);
    return t.length >= 2;
  }
  function eigenschaftTag(t) {
    if (Object.prototype.hasOwnProperty.call(EIG_EXAKT, t)) return EIG_EXAKT[t];
    for (var i = 0; i < EIG_STAMM.length; i++) if (t.indexOf(EIG_STAMM[i][0]) === 0) return EIG_STAMM[i][1];
    return "";
  }
  function impliziert(e) { return IMPLIZIERT[e] || [e]; }

  var identitaet = [];
  var gewuenscht = [];
  (function () {
    var tk = tokens(BEGRIFF);
    for (var i = 0; i < tk.length; i++) {
      if (tk[i] === "ohne" && i + 1 < tk.length && OHNE_FREI[tk[i + 1]]) {
        if (!hat(gewuenscht, OHNE_FREI[tk[i + 1]])) gewuenscht.push(OHNE_FREI[tk[i + 1]]);
        i++;
        continue;
      }
      var e = eigenschaftTag(tk[i]);
      if (e) { if (!hat(gewuenscht, e)) gewuenscht.push(e); continue; }
      if (istIdentitaetswort(tk[i])) identitaet.push(tk[i]);
    }
    if (Array.isArray(E.eigenschaften) && E.eigenschaften.length) {
      gewuenscht = [];
      for (var j = 0; j < E.eigenschaften.length; j++) {
        var n = String(E.eigenschaften[j]);
        if (!hat(gewuenscht, n)) gewuenscht.push(n);
      }
    }
    gewuenscht.sort();
  })();

  function wortTreffer(wort, tk) {
    if (!wort) return false;
    if (/\d/.test(wort)) return hat(tk, wort);
    var basis = wort.length > 4 && wort.charAt(wort.length - 1) === "s" ? wort.slice(0, -1) : wort;
    for (var i = 0; i < tk.length; i++) {
      var t = tk[i];
      if (t === wort || t === basis) return true;
      if (wort.length >= 4 && (t.indexOf(wort) === 0 || t.indexOf(basis) === 0)) return true;
      if (t.length >= 4 && wort.indexOf(t) === 0) return true;
      if (t.length >= basis.length + 3 && t.slice(-basis.length) === basis) return true;
    }
    return false;
  }
  function passtZurSuche(titel, rohtext) {
    if (!identitaet.length) return true;
    var tk = tokens(titel + " " + (rohtext || ""));
    for (var i = 0; i < identitaet.length; i++) if (!wortTreffer(identitaet[i], tk)) return false;
    return true;
  }
  function titelHatSuchwort(titel) {
    if (!identitaet.length) return true;
    var tk = tokens(titel);
    for (var i = 0; i < identitaet.length; i++) if (wortTreffer(identitaet[i], tk)) return true;
    return false;
  }
  function eigenschaftBewertung(titel, rohtext) {
    if (!gewuenscht.length) return { faktor: 1.0, alle: true, widerspruch: false, gruende: [] };
    var tk = tokens(titel + " " + (rohtext || ""));
    var bestaetigt = {};
    for (var i = 0; i < tk.length; i++) {
      var e = "";
      if (tk[i] === "ohne" && i + 1 < tk.length && OHNE_FREI[tk[i + 1]]) e = OHNE_FREI[tk[i + 1]];
      else e = eigenschaftTag(tk[i]);
      if (e) impliziert(e).forEach(function (x) { bestaetigt[x] = true; });
    }
    function widersprochen(eig) {
      var woerter = WIDERSPRUCH_WORT[eig] || [];
      var stoffe = WIDERSPRUCH_STOFF[eig] || [];
      for (var i = 0; i < tk.length; i++) {
        if (hat(woerter, tk[i])) return true;
        if (tk[i] === "nicht" && tk[i + 1] === eig) return true;
        if (hat(MIT_MARKER, tk[i]) && i + 1 < tk.length && hat(stoffe, tk[i + 1])) return true;
      }
      return false;
    }
    var summe = 0, alle = true, widerspruch = false, gruende = [];
    for (var j = 0; j < gewuenscht.length; j++) {
      var g = gewuenscht[j];
      var s = bestaetigt[g] ? "bestaetigt" : widersprochen(g) ? "widersprochen" : "unverifiziert";
      summe += EIG_FAKTOR[s];
      if (s !== "bestaetigt") alle = false;
      if (s === "widersprochen") widerspruch = true;
      gruende.push(g + EIG_TEXT[s]);
    }
    return { faktor: summe / gewuenscht.length, alle: alle, widerspruch: widerspruch, gruende: gruende };
  }
  function passgenauigkeit(titel, rohtext, bew) {
    var wert = 100;
    if (identitaet.length) {
      var tt = tokens(titel);
      var rt = tokens(rohtext || "");
      var summe = 0;
      for (var i = 0; i < identitaet.length; i++) {
        if (wortTreffer(identitaet[i], tt)) summe += 1;
        else if (rt.length && wortTreffer(identitaet[i], rt)) summe += 0.75;
      }
      wert = summe * 100 / identitaet.length;
      if (identitaet.length > 1 && vereinheitlichen(titel).indexOf(identitaet.join(" ")) >= 0) wert = Math.min(100, wert + 15);
    }
    wert = Math.floor(wert * bew.faktor + 0.5);
    return Math.max(0, Math.min(100, wert));
  }
  function abgelehnt(bew) {
    return NUR_BESTAETIGT && gewuenscht.length && (!bew.alle || bew.widerspruch);
  }

  // ---- Prices
  var PREIS_ALLE = /(?:€|EUR)\s*(\d{1,6}(?:[.\s ]\d{3})*[,.]\d{2})|(\d{1,6}(?:[.\s ]\d{3})*[,.]\d{2})\s*(?:€|EUR)/g;
  var GRUND_DAVOR = /((1|100|1000)\s*(kg|g|l|ml|liter|stück|st\.?)\s*=\s*$)|(je\s*(kg|l|liter|100\s*g|100\s*ml|stück|st\.?)\s*$)|(pro\s*(kg|l|liter|100\s*g|100\s*ml|stück)\s*$)|(grundpreis[:\s]*$)|(basispreis[:\s]*$)/i;
  var GRUND_DANACH = /^\s*(\/|pro\b|je\b)\s*(kg|l|liter|g|ml|st|stk|stück|packung)/i;
  var BRUTTO = /(inkl\.?\s*(mwst|ust|steuer))|brutto/gi;
  var NETTO = /(zzgl\.?\s*(mwst|ust|steuer))|netto|exkl\.?/gi;
  function betragAus(t) {
    var s = String(t).replace(/[^\d.,]/g, "");
    if (s.indexOf(",") >= 0) s = s.replace(/\./g, "").replace(",", ".");
    var n = parseFloat(s);
    return isNaN(n) ? null : n;
  }
  function preisWaehlen(text) {
    var kandidaten = [];
    var m;
    PREIS_ALLE.lastIndex = 0;
    while ((m = PREIS_ALLE.exec(text)) && kandidaten.length < 13) {
      var start = m.index, ende = m.index + m[0].length;
      var davor = text.slice(Math.max(0, start - 18), start);
      var danach = text.slice(ende, ende + 12);
      kandidaten.push({ text: m[0], start: start, ende: ende, grund: GRUND_DAVOR.test(davor) || GRUND_DANACH.test(danach),
                        brutto: false, netto: false });
    }
    function zuordnen(muster, flagge) {
      muster.lastIndex = 0;
      var n = 0, t;
      while ((t = muster.exec(text)) && n < 20) {
        n++;
        if (t[0] === "") { muster.lastIndex++; continue; }
        var mitte = t.index + t[0].length / 2;
        var bester = null, abstand = Infinity;
        for (var i = 0; i < kandidaten.length; i++) {
          var k = kandidaten[i];
          var d = mitte < k.start ? k.start - mitte : mitte > k.ende ? mitte - k.ende : 0;
          if (d < abstand) { abstand = d; bester = k; }
        }
        if (bester && abstand <= 24) bester[flagge] = true;
      }
    }
    zuordnen(BRUTTO, "brutto");
    zuordnen(NETTO, "netto");
    var wahl = null;
    for (var i = 0; i < kandidaten.length; i++) if (!kandidaten[i].grund) { wahl = kandidaten[i]; break; }
    if (!wahl) return null;
    var aus = { text: wahl.text, brutto: wahl.brutto, netto: wahl.netto, unklar: false };
    var betrag = betragAus(wahl.text);
    if ((wahl.brutto || wahl.netto) && betrag != null) {
      for (var j = 0; j < kandidaten.length; j++) {
        var o = kandidaten[j];
        if (o === wahl || o.grund) continue;
        var b = betragAus(o.text);
        if (b == null) continue;
        if ((wahl.netto && o.brutto && b < betrag) || (wahl.brutto && o.netto && b > betrag)) {
          aus.brutto = false; aus.netto = false; aus.unklar = true;
          break;
        }
      }
    }
    return aus;
  }

  // ---- Page areas that never hold the hit list
  var STOERER = /(nav|footer|header|breadcrumb|cookie|consent|modal|dialog|popup|newsletter|banner|werbung|sponsor|warenkorb|basket|cart|merkzettel|wishlist|zuletzt|history|verlauf|filter|facette|sortier|empfehl|recommend|aehnlich|similar|related|cross[-_]?sell|up[-_]?sell)/i;
  function imStoerbereich(el) {
    for (var n = 0, x = el; x && x !== document.body && n < 12; n++, x = x.parentElement) {
      if (x.tagName === "NAV" || x.tagName === "FOOTER" || x.tagName === "HEADER") return true;
      var k = x.getAttribute("class");
      var id = [x.id || "", typeof k === "string" ? k : "", x.getAttribute("data-testid") || ""].join(" ");
      if (STOERER.test(id)) return true;
    }
    return false;
  }
  function unser(el) {
    return !!(el && el.closest && el.closest("[data-wk]"));
  }
  function schluessel(adresse) {
    if (!adresse) return "";
    var s = String(adresse).split("#")[0].split("?")[0];
    return s.charAt(s.length - 1) === "/" ? s.slice(0, -1) : s;
  }
  function erstes(o, namen) {
    for (var i = 0; i < namen.length; i++) {
      var w = o[namen[i]];
      if (w != null && typeof w !== "object" && String(w).trim() !== "") return gesaeubert(w);
    }
    return "";
  }
  function istProdukt(o) {
    var t = o["@type"];
    return t === "Product" || (Array.isArray(t) && t.indexOf("Product") >= 0);
  }
  function nameVon(w) {
    if (w == null) return "";
    if (typeof w === "object") return w.name != null && typeof w.name !== "object" ? gesaeubert(w.name) : "";
    return gesaeubert(w);
  }
  function diaetVon(d) {
    if (d == null) return "";
    if (Array.isArray(d)) return d.map(function (x) { return x && typeof x === "object" && x.name != null ? String(x.name) : String(x); }).join(" ");
    if (typeof d === "object") return d.name != null ? String(d.name) : "";
    return String(d);
  }

  var daten = [];
  (function () {
    var bloecke = document.querySelectorAll('script[type="application/ld+json"]');
    var zaehler = 0;
    function gehen(w, tiefe) {
      if (w == null || typeof w !== "object" || tiefe > LD_TIEFE || ++zaehler > 20000 || daten.length >= 3 * HOECHSTENS) return;
      if (Array.isArray(w)) {
        for (var i = 0; i < w.length; i++) gehen(w[i], tiefe + 1);
        return;
      }
      if (istProdukt(w)) produkt(w);
      for (var k in w) {
        if (k !== "@type" && Object.prototype.hasOwnProperty.call(w, k)) gehen(w[k], tiefe + 1);
      }
    }
    function produkt(w) {
      var angebot = Array.isArray(w.offers) ? w.offers[0] : w.offers;
      if (!angebot || typeof angebot !== "object") angebot = {};
      var spez = Array.isArray(angebot.priceSpecification) ? angebot.priceSpecification[0] : angebot.priceSpecification;
      if (!spez || typeof spez !== "object") spez = {};
      var teile = [gesaeubert(typeof w.description === "string" ? w.description : ""),
                   gesaeubert(typeof w.category === "string" ? w.category : ""), gesaeubert(diaetVon(w.suitableForDiet))]
                   .filter(function (x) { return x; });
      var beleg = teile.join(" ");
      if (Array.isArray(w.additionalProperty)) {
        w.additionalProperty.slice(0, 50).forEach(function (p) {
          if (p && typeof p === "object") beleg += " " + gesaeubert(p.name) + " " + gesaeubert(p.value);
        });
      }
      beleg = anfang(beleg, 5000);
      var marke = nameVon(w.brand);
      var name = gesaeubert(typeof w.name === "string" ? w.name : "");
      var bew = eigenschaftBewertung(name, beleg + " " + marke);
      if (abgelehnt(bew)) return;
      var preis = angebot.price != null && typeof angebot.price !== "object" ? String(angebot.price)
                : spez.price != null && typeof spez.price !== "object" ? String(spez.price) : "";
      var url = typeof w.url === "string" ? w.url : typeof angebot.url === "string" ? angebot.url : "";
      daten.push({
        titel: name, preis_text: preis, preis_aus_daten: true, url: url ? webadresse(url) : "", marke: marke,
        artikelnummer: erstes(w, ["sku"]) || erstes(w, ["mpn"]),
        ean: erstes(w, ["gtin13", "gtin", "gtin14", "gtin12", "gtin8"]), quelle_merkmale: "strukturierte Daten",
        passgenauigkeit: passgenauigkeit(name, marke + " " + beleg, bew), gruende: bew.gruende,
        eig_bestaetigt: bew.alle, eig_widerspruch: bew.widerspruch, rohtext: anfang(name + " " + beleg, 300)
      });
    }
    for (var i = 0; i < bloecke.length && i < LD_MAX; i++) {
      var text = bloecke[i].textContent || "";
      if (text.length > LD_TEXT_MAX) continue;
      try { gehen(JSON.parse(text), 0); } catch (e) { /* a broken block is skipped */ }
    }
  })();

  var verworfen = 0;
  var seite = [];
  var eigenerHost = ohneWww(location.hostname);
  (function () {
    var links = document.querySelectorAll("a[href]");
    for (var i = 0; i < links.length && i < LINKS_MAX && seite.length < 3 * HOECHSTENS; i++) {
      var a = links[i];
      if (unser(a)) continue;
      var roh = a.getAttribute("href") || "";
      if (!/^https?:/i.test(a.href)) continue;
      var u;
      try { u = new URL(a.href); } catch (e) { continue; }
      var host = ohneWww(u.hostname);
      if (!(host === eigenerHost || host.indexOf(eigenerHost) >= 0 || eigenerHost.indexOf(host) >= 0)) continue;
      if (!roh || imStoerbereich(a)) continue;
      var adresse = u.href;
      var behaelter = a, preis = null;
      for (var x = a, n = 0; x && n < 6; n++) {
        if (x !== a) {
          var ziele = {};
          var innen = x.querySelectorAll("a[href]");
          var verschiedene = 0;
          for (var j = 0; j < innen.length && verschiedene < 2; j++) {
            var s = schluessel(webadresse(innen[j].getAttribute("href")));
            if (s && !ziele[s]) { ziele[s] = true; verschiedene++; }
          }
          if (verschiedene > 1) { behaelter = x; break; }
        }
        behaelter = x;
        preis = preisWaehlen(anfang(gerendert(x), 2000));
        if (preis) break;
        var eltern = x.parentElement;
        if (!eltern || eltern === document.body) break;
        x = eltern;
      }
      var titel = gerendert(a);
      function ueberschrift(el) {
        var h = el ? el.querySelector("h1, h2, h3, h4") : null;
        return h ? gerendert(h) : "";
      }
      function bildtext(el) {
        var b = el ? el.querySelector("img[alt]") : null;
        return b ? gesaeubert(b.getAttribute("alt")) : "";
      }
      if (titel.length < 6) titel = ueberschrift(a) || ueberschrift(behaelter);
      if (titel.length < 6) titel = bildtext(a) || bildtext(behaelter);
      if (titel.length < 6 || titel.length > 220) continue;
      if (!titelHatSuchwort(titel)) { verworfen++; continue; }
      var karte;
      if (preis) {
        karte = gerendert(behaelter);
        if (karte.length > 900) continue;
        if (!passtZurSuche(titel, karte)) { verworfen++; continue; }
      } else {
        if (!passtZurSuche(titel, "")) { verworfen++; continue; }
        karte = titel;
      }
      var attrOrt = behaelter || a;
      var ean = "", nummer = "", marke = "";
      ["data-ean", "data-gtin", "data-gtin13", "data-sku", "data-product-id", "data-brand"].forEach(function (name) {
        var w = anfang(gesaeubert(attrOrt.getAttribute(name)), 100);
        if (!w) return;
        if (name === "data-brand") marke = w;
        else if (name === "data-sku" || name === "data-product-id") { if (!nummer) nummer = w; }
        else ean = w;
      });
      var bew = eigenschaftBewertung(titel, karte);
      if (abgelehnt(bew)) { verworfen++; continue; }
      seite.push({
        titel: titel, preis_text: preis ? preis.text : "", preis_aus_daten: false, url: adresse,
        preis_brutto: preis ? preis.brutto : false, preis_netto: preis ? preis.netto : false,
        steuer_unklar: preis ? preis.unklar : false, standort_noetig: !preis,
        passgenauigkeit: passgenauigkeit(titel, karte, bew), gruende: bew.gruende,
        eig_bestaetigt: bew.alle, eig_widerspruch: bew.widerspruch,
        marke: marke, artikelnummer: nummer, ean: ean, quelle_merkmale: ean ? "Attribut" : "",
        rohtext: anfang(karte, 300)
      });
    }
  })();

  // ---- Merge: structured entries first, page entries complete them.
  function leer(w) {
    return w == null || w === "" || w === false || w === 0 || (Array.isArray(w) && !w.length);
  }
  var liste = [], nachSchluessel = {};
  daten.concat(seite).forEach(function (e) {
    if (!e.titel) return;
    if (!passtZurSuche(e.titel, e.rohtext)) { verworfen++; return; }
    var s = schluessel(e.url) || "titel:" + e.titel.toLowerCase();
    var da = Object.prototype.hasOwnProperty.call(nachSchluessel, s) ? nachSchluessel[s] : null;
    if (da) {
      for (var k in e) if (!leer(e[k]) && leer(da[k])) da[k] = e[k];
    } else {
      nachSchluessel[s] = e;
      liste.push(e);
    }
  });

  var seitentext = document.body ? gerendert(document.body) : "";
  function zustand() {
    if (liste.length) return "ok";
    var PREIS = /(?:€|EUR)\s*\d{1,6}(?:[.\s ]\d{3})*[,.]\d{2}|\d{1,6}(?:[.\s ]\d{3})*[,.]\d{2}\s*(?:€|EUR)/;
    var flaeche = window.innerWidth * window.innerHeight;
    var waende = [];
    try {
      waende = document.querySelectorAll('[id*="cookie" i],[class*="cookie" i],[id*="consent" i],[class*="consent" i],[id*="gdpr" i],[class*="gdpr" i],[aria-label*="cookie" i],[id*="usercentrics" i],[class*="cmp" i],[role="dialog"]');
    } catch (e) { waende = []; }
    for (var i = 0; i < waende.length && i < 200; i++) {
      try {
        var st = getComputedStyle(waende[i]);
        if (st.display === "none" || st.visibility === "hidden") continue;
        var r = waende[i].getBoundingClientRect();
        var z = parseInt(st.zIndex, 10);
        if (flaeche > 0 && (r.width * r.height) / flaeche > 0.18 &&
            (st.position === "fixed" || st.position === "absolute" || z > 100)) return "zustimmung";
      } catch (e) { /* an element whose style cannot be read is passed over */ }
    }
    if (seitentext.length < 6000 &&
        /(diese webseite verwendet cookies|wir verwenden cookies|zustimmung|einwilligung|datenschutzeinstellungen|cookie-einstellungen|cookies akzeptieren|alle akzeptieren)/i.test(seitentext) &&
        !PREIS.test(seitentext)) return "zustimmung";
    if (BEGRIFF) {
      var ort = (gesaeubert(document.title) + " " + location.href + " " + seitentext.slice(0, 3000)).toLowerCase();
      var da = ort.indexOf(BEGRIFF) >= 0;
      if (!da) {
        var teile = BEGRIFF.split(" ");
        for (var t = 0; t < teile.length && !da; t++) if (teile[t].length >= 4 && ort.indexOf(teile[t]) >= 0) da = true;
      }
      if (!da) return "begriff_fehlt";
    }
    if (/(keine (passenden )?(ergebnisse|treffer|artikel|produkte)|nichts gefunden|0 (ergebnisse|treffer)|leider (nichts|keine)|no results|not found|keine produkte gefunden)/i.test(seitentext.slice(0, 4000))) return "keine_treffer";
    if (verworfen > 0) return "nichts_passendes";
    if (seitentext.length < 500) return "leer";
    return "nicht_erkannt";
  }

  return JSON.stringify({
    zustand: zustand(),
    treffer: liste.slice(0, HOECHSTENS),
    verworfen: verworfen,
    titel: anfang(gesaeubert(document.title), 120),
    adresse: location.href
  });
})();

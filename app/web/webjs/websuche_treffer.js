// Reads the hit links off a search engine's result page, using only the page's structure
// (links, headings, list items), never an engine's class names. Value: the JSON text of at
// most 40 rows {titel, url, shop}.
(function () {
  var HOECHSTENS = 40;
  // A page with endless links is not read to its end.
  var HOECHSTENS_LINKS = 5000;
  var TITEL_MIN = 8;
  var TITEL_MAX = 220;
  var UMLEITUNG = ["uddg", "q", "u", "url", "murl"];

  function ohneWww(host) {
    host = String(host || "").toLowerCase();
    return host.indexOf("www.") === 0 ? host.slice(4) : host;
  }

  function zeichen(text) {
    return Array.from(text).length;
  }

  function gesaeubert(text) {
    return String(text || "").replace(/\s+/g, " ").trim();
  }

  function textVon(el) {
    var t = "";
    try {
      t = el.innerText;
    } catch (e) {
      t = "";
    }
    if (!t) t = el.textContent || "";
    return gesaeubert(t);
  }

  function webadresse(u) {
    return u.protocol === "http:" || u.protocol === "https:";
  }

  // The address a link leads to, with the engine's counting redirect unwrapped; null when
  // there is none that a browser could open as a web page.
  function ziel(href) {
    var u;
    try {
      u = new URL(href, location.href);
    } catch (e) {
      return null;
    }
    for (var i = 0; i < UMLEITUNG.length; i++) {
      var wert = u.searchParams.get(UMLEITUNG[i]);
      if (wert && /^https?:\/\//i.test(wert)) {
        try {
          var innen = new URL(wert);
          return webadresse(innen) ? innen : null;
        } catch (e) {
          return null;
        }
      }
    }
    return webadresse(u) ? u : null;
  }

  // The engine's own pages: its host and every host below it, matched at label boundaries.
  function eigen(host, seite) {
    return host === seite || (seite !== "" && host.slice(-(seite.length + 1)) === "." + seite);
  }

  function ueberschrift(el) {
    if (!el) return "";
    var h = null;
    try {
      h = el.querySelector("h1, h2, h3");
    } catch (e) {
      h = null;
    }
    return h ? textVon(h) : "";
  }

  function titelVon(a) {
    var titel = textVon(a);
    if (zeichen(titel) >= TITEL_MIN) return titel;
    var kopf = ueberschrift(a);
    if (!kopf) {
      var rahmen = a.parentElement ? a.parentElement.closest("li, article, div") : null;
      kopf = ueberschrift(rahmen);
    }
    return kopf || titel;
  }

  var seite = ohneWww(location.hostname);
  var zeilen = [];
  var genommen = {};
  var links;
  try {
    links = document.querySelectorAll("a[href]");
  } catch (e) {
    links = [];
  }
  for (var i = 0; i < links.length && i < HOECHSTENS_LINKS && zeilen.length < HOECHSTENS; i++) {
    var a = links[i];
    try {
      if (a.closest("[data-wk]")) continue;
      var u = ziel(a.getAttribute("href"));
      if (!u) continue;
      var host = ohneWww(u.hostname);
      if (!host || eigen(host, seite)) continue;
      var adresse = u.href;
      if (Object.prototype.hasOwnProperty.call(genommen, adresse)) continue;
      var titel = titelVon(a);
      var laenge = zeichen(titel);
      if (laenge < TITEL_MIN || laenge > TITEL_MAX) continue;
      genommen[adresse] = true;
      zeilen.push({ titel: titel, url: adresse, shop: host });
    } catch (e) {
      // A link the engine cannot read is simply not offered.
    }
  }
  return JSON.stringify(zeilen);
})()

// Clicks the n-th organic result of the search engine's result page that lies on the
// retailer's domain, in the same tab. Value: the JSON text of {captcha}, {clicked, gesamt},
// {ende, gesamt} or {fehler}; gesamt is the number of organic results on the page.
(function () {
  var DOMAIN = String(__DOMAIN__).toLowerCase().replace(/^www\./, "");
  var INDEX = __INDEX__;
  var CAPTCHA = /ungew(ö|oe)hnlichen Datenverkehr|nicht von einem Robot|not a robot|unusual traffic|systems have detected|bestätige, dass du kein/i;

  function koerperText() {
    try { return document.body ? document.body.innerText || "" : ""; } catch (e) { return ""; }
  }
  if (CAPTCHA.test(koerperText()) ||
      document.querySelector('iframe[src*="recaptcha"], iframe[src*="sorry"], #recaptcha, #captcha, form#captcha-form'))
    return JSON.stringify({ captcha: true });

  // The engine's own redirect links carry the target in a query parameter.
  function ziel(a) {
    try {
      var u = new URL(a.getAttribute("href"), location.href);
      if (u.hostname.toLowerCase().indexOf("google.") >= 0) {
        var weiter = u.searchParams.get("q") || u.searchParams.get("url") || "";
        return /^https?:/i.test(weiter) ? weiter : null;
      }
      return u.href;
    } catch (e) {
      return null;
    }
  }
  function hostVon(adresse) {
    try { return new URL(adresse).hostname.toLowerCase().replace(/^www\./, ""); } catch (e) { return ""; }
  }
  // The retailer's domain or one of its subdomains; "b-shop.de" is not "shop.de".
  function aufDomain(host) {
    return host === DOMAIN || (host.length > DOMAIN.length && host.slice(-DOMAIN.length - 1) === "." + DOMAIN);
  }

  var ergebnisse = [];
  var gesehen = {};
  var links = document.querySelectorAll("a[href]");
  for (var i = 0; i < links.length; i++) {
    var a = links[i];
    var h3 = a.querySelector("h3");
    if (!h3) continue;
    var adresse = ziel(a);
    var host = adresse ? hostVon(adresse) : "";
    // An address that cannot be read still counts: the query is limited to the domain.
    if (host && !aufDomain(host)) continue;
    var schluessel = adresse || (h3.textContent || "") + "#" + i;
    if (Object.prototype.hasOwnProperty.call(gesehen, schluessel)) continue;
    gesehen[schluessel] = true;
    ergebnisse.push(a);
  }
  if (INDEX >= ergebnisse.length) return JSON.stringify({ ende: true, gesamt: ergebnisse.length });
  try {
    var link = ergebnisse[INDEX];
    link.setAttribute("target", "_self");
    var innen = link.querySelectorAll("[target]");
    for (var j = 0; j < innen.length; j++) innen[j].setAttribute("target", "_self");
    link.scrollIntoView();
    link.click();
    return JSON.stringify({ clicked: true, gesamt: ergebnisse.length });
  } catch (e) {
    return JSON.stringify({ fehler: true });
  }
})();

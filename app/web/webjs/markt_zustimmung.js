// Clicks a cookie consent button, so that the hits behind the banner can be read. Known
// banner buttons first, then any rendered button whose text accepts, then the same inside
// open shadow roots. Value: true when something was clicked.
(function () {
  var IDS = ["CybotCookiebotDialogBodyLevelButtonLevelOptinAllowAll", "CybotCookiebotDialogBodyButtonAccept",
             "onetrust-accept-btn-handler", "uc-btn-accept-banner", "accept-recommended-btn-handler"];
  var KANDIDATEN = 'button, a[role="button"], input[type="button"], input[type="submit"], div[role="button"]';
  var ZUSTIMMEN = /(alle akzeptieren|akzeptieren und weiter|alle zulassen|alle cookies (zulassen|akzeptieren|erlauben)|akzeptieren|zustimmen|einverstanden|alle erlauben|accept all|accept|verstanden|ok, verstanden)/i;

  function sichtbar(el) {
    return !!el && el.offsetParent !== null;
  }
  function textVon(el) {
    var t = "";
    try { t = el.innerText || ""; } catch (e) { t = ""; }
    if (!t) t = el.value || "";
    if (!t) t = el.getAttribute("aria-label") || "";
    return String(t).trim();
  }
  function inWurzel(wurzel) {
    var liste = wurzel.querySelectorAll(KANDIDATEN);
    for (var i = 0; i < liste.length; i++) {
      var el = liste[i];
      if (!sichtbar(el)) continue;
      var t = textVon(el);
      if (!t || !ZUSTIMMEN.test(t)) continue;
      try { el.click(); return true; } catch (e) { /* the next candidate */ }
    }
    return false;
  }

  for (var i = 0; i < IDS.length; i++) {
    var el = document.getElementById(IDS[i]);
    if (!sichtbar(el)) continue;
    try { el.click(); return true; } catch (e) { /* the next id */ }
  }
  if (inWurzel(document)) return true;
  var alle = document.querySelectorAll("*");
  for (var j = 0; j < alle.length; j++) {
    var wurzel = alle[j].shadowRoot;
    if (wurzel && inWurzel(wurzel)) return true;
  }
  return false;
})();

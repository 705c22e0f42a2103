// How long the page has been quiet: the first call installs an observer of the document's
// elements and texts (the program's own overlay left out); every call returns the
// milliseconds since the last change, the number of changes so far and, for the selector
// given, the text of its first match (null without a selector or a match).
(function () {
  var w = window;
  var SELEKTOR = __SELEKTOR__;
  if (!w.__wkRuhe) {
    w.__wkRuhe = { seit: Date.now(), zaehler: 0 };
    try {
      new MutationObserver(function (liste) {
        for (var i = 0; i < liste.length; i++) {
          var ziel = liste[i].target;
          var el = ziel && ziel.nodeType === 1 ? ziel : ziel && ziel.parentElement;
          if (el && el.closest && el.closest('[data-wk]')) continue;
          w.__wkRuhe.seit = Date.now();
          w.__wkRuhe.zaehler++;
          return;
        }
      }).observe(document.documentElement, { childList: true, subtree: true, characterData: true });
    } catch (e) {
      // without an observer the page counts as quiet
    }
  }
  var text = null;
  if (SELEKTOR) {
    try {
      var treffer = document.querySelector(SELEKTOR);
      if (treffer) text = String(treffer.innerText || treffer.textContent || '').replace(/\s+/g, ' ').trim();
    } catch (e) {
      text = null;
    }
  }
  return JSON.stringify({ ruhig_ms: Date.now() - w.__wkRuhe.seit, zaehler: w.__wkRuhe.zaehler, text: text });
})();

// Tells the market comparison how a result page without hits stands: whether it says that
// nothing was found, whether it still shows that results are loading, and a fingerprint of its
// content, so that the caller sees whether it still changes. A page that has loaded, says
// nothing of loading and no longer changes shows no hit list. Value: JSON text
// {"leer": bool, "laedt": bool, "abdruck": text}.
(function () {
  var LEER = /(keine\s+(such)?(treffer|ergebnisse|produkte|artikel)\b|(^|\s)0\s+(treffer|ergebnisse|artikel|produkte|results?)\b|nichts\s+(passendes\s+)?gefunden|ergab\s+keine|leider\s+(nichts|keine)\b|no\s+(results|products|matches|items)\b|nothing\s+found|did\s+not\s+match\s+any)/i;
  var LAEDT = /(wird\s+geladen|werden\s+geladen|l(ä|ae)dt\s*(\.\.\.|…)|bitte\s+warten|loading\s*(\.\.\.|…)|please\s+wait)/i;
  var ZEIGER = '[aria-busy="true"], [class*="spinner"], [class*="skeleton"]';

  function sichtbar(el) {
    if (!el || el.offsetParent === null) return false;
    var box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  }

  var text = "";
  try { text = document.body ? String(document.body.innerText || "") : ""; } catch (e) { text = ""; }
  text = text.replace(/\s+/g, " ");
  var laedt = LAEDT.test(text.slice(0, 20000));
  if (!laedt) {
    var zeiger = document.querySelectorAll(ZEIGER);
    for (var i = 0; i < zeiger.length && i < 200; i++) {
      if (sichtbar(zeiger[i])) { laedt = true; break; }
    }
  }
  return JSON.stringify({
    leer: LEER.test(text.slice(0, 20000)),
    laedt: laedt,
    abdruck: document.getElementsByTagName("*").length + ":" + text.length,
  });
})();

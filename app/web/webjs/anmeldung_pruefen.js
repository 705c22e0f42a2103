// What the shop page shows about the login, as JSON text: a visible password field, a hint
// that prices need a login, a failed-login message, the title and the address.
(function () {
  try {
    var text = document.body ? String(document.body.innerText || '').replace(/\s+/g, ' ').toLowerCase() : '';
    var sichtbar = function (el) {
      var stil = window.getComputedStyle(el);
      if (stil.display === 'none' || stil.visibility === 'hidden') return false;
      var box = el.getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    };
    var passwortfeld = false;
    var felder = document.querySelectorAll('input[type="password" i]');
    for (var i = 0; i < felder.length && i < 200; i++) {
      if (sichtbar(felder[i])) { passwortfeld = true; break; }
    }
    var hinweis = /(bitte\s+(?:melde\s+dich|melden\s+sie\s+sich)\s+an.{0,80}preis|anmeld(?:en|ung).{0,80}preis|sign\s+in.{0,80}price|log\s+in.{0,80}price)/i;
    var fehler = /(passwort.{0,35}(?:falsch|ungültig|ungueltig|incorrect|invalid)|anmeldedaten.{0,35}(?:falsch|ungültig|ungueltig)|login.{0,35}(?:failed|fehlgeschlagen)|konto.{0,35}gesperrt)/i;
    return JSON.stringify({
      passwortfeld: passwortfeld,
      loginhinweis: hinweis.test(text),
      fehler: fehler.test(text),
      titel: String(document.title || ''),
      url: String(location.href)
    });
  } catch (e) {
    return '{}';
  }
})();

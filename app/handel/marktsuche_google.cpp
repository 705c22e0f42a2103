// The search-engine pass of the market comparison: every ticked retailer that gave no hit is
// searched with a query limited to its domain; the organic results are clicked one after the
// other in the window's visible view, each product page is read, and the view goes back to the
// list. A captcha pauses the pass until the user has solved it in the view. Retailers whose
// own pages never came are left out: the engine's product pages are theirs too.

#include "marktsuche.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

#include "fenster.h"
#include "haendler.h"
#include "marktsuche_js.h"
#include "markttreffer.h"
#include "sprache.h"
#include "websuche.h"

using namespace Qt::Literals::StringLiterals;
using sprache::t;
using Ausgang = Marktbahn::Ausgang;

namespace {

QString ohne_www(const QString& domain) { return domain.startsWith(u"www."_s) ? domain.mid(4) : domain; }

MarktSucheDialog::Laufzeiten& zeiten() { return MarktSucheDialog::laufzeiten(); }

}  // namespace

QString& MarktSucheDialog::suchmaschine() {
  static QString basis = u"https://www.google.com"_s;
  return basis;
}

QString MarktSucheDialog::_google_url(const QString& domain) const {
  const QString anfrage = _begriff + u" site:"_s + ohne_www(domain);
  return suchmaschine() + u"/search?q="_s + websuche::formular_kodieren(anfrage) + u"&udm=14&hl=de"_s;
}

// ---- the window's side ----

void MarktSucheDialog::_google_start() {
  if (_abbruch || !opt_google->isChecked()) {
    _fertig();
    return;
  }
  _google_queue.clear();
  for (const QString& domain : _angekreuzt())
    if (!_gefunden_shops.count(domain) && !_antwortlos.count(domain)) _google_queue.append(domain);
  if (_google_queue.isEmpty()) {
    _fertig();
    return;
  }
  _melden(t(u"Restliche Händler werden über die Suchmaschine gesucht …"_s), u"neutral"_s);
  if (!_google) _google = std::make_unique<Marktbahn>(this, ansicht);
  _google_naechster();
}

void MarktSucheDialog::_google_naechster() {
  if (_abbruch) return;
  if (_google_queue.isEmpty() || !_google) {
    _fertig();
    return;
  }
  const QString domain = _google_queue.takeFirst();
  _ampel(domain, u"…"_s, t(u"{shop}: Suchmaschine …"_s), u"neutral"_s);
  _ladeschirm_stand(t(u"Suche {shop} über die Suchmaschine …"_s).replace(u"{shop}"_s, _anzeigename(domain)));
  _google->google_starten(domain);
}

void MarktSucheDialog::_google_fertig(Marktbahn* bahn, Ausgang ausgang) {
  const QString domain = bahn->domain;
  if (ausgang == Ausgang::abgestuerzt) {
    _ampel(domain, u"!"_s, t(u"{shop}: Seite abgestürzt – übersprungen"_s), u"fehler"_s);
  } else if (ausgang == Ausgang::zu_langsam || ausgang == Ausgang::antwortet_nicht) {
    _ampel(domain, u"!"_s, t(u"{shop}: Suchmaschine nicht rechtzeitig geladen"_s), u"fehler"_s);
  } else if (!bahn->treffer.empty()) {
    const int n = static_cast<int>(bahn->treffer.size());
    for (Markttreffer& hit : bahn->treffer) treffer.push_back(std::move(hit));
    bahn->treffer.clear();
    _gefunden_shops.insert(domain);
    _ampel(domain, u"✓"_s, t(u"{shop}: {n} über Suchmaschine"_s).replace(u"{n}"_s, QString::number(n)), u"gut"_s);
    _tabelle_fuellen();
  } else {
    _ampel(domain, u"–"_s, t(u"{shop}: auch über Suchmaschine nichts"_s), u"warnung"_s);
  }
  _google_naechster();
}

void MarktSucheDialog::_captcha_pause() {
  _ladeschirm_verbergen();
  btn_captcha->show();
  btn_captcha->setEnabled(true);
  _melden(t(u"Die Suchmaschine fragt eine Sicherheitsabfrage ab. Bitte im Browser unten lösen und dann auf „Sicherheitsabfrage gelöst – weiter“ klicken."_s),
          u"warnung"_s);
}

void MarktSucheDialog::_captcha_weiter() {
  if (!_laeuft || !_google || !_google->captcha_wartet) return;
  btn_captcha->hide();
  _ladeschirm_zeigen(ladeschirm_titel->text(), ladeschirm_unter->text());
  _melden(t(u"Danke – es geht weiter …"_s), u"neutral"_s);
  _google->captcha_weiter();
}

// ---- the lane's side ----

void Marktbahn::google_starten(const QString& neue_domain) {
  domain = neue_domain;
  _aktiv = true;
  treffer.clear();
  google_klick_index = 0;
  google_klick_gesamt = 0;
  google_gesehen.clear();
  google_nachgeschlagen = false;
  google_neu_geladen = false;
  captcha_wartet = false;
  // The engine pass keeps one page: its consent and its history serve every retailer.
  if (!_seite) _seite_aufsetzen(_fenster->_seiten_profil.isEmpty() ? _fenster->_profil : _fenster->_seiten_profil);
  _google_laden();
}

void Marktbahn::_google_laden() {
  phase = u"google"_s;
  _laden(_fenster->_google_url(domain));
}

void Marktbahn::_google_klicken() {
  if (google_klick_index >= MarktSucheDialog::GOOGLE_MAX_TREFFER) {
    _fertig(Ausgang::google);
    return;
  }
  // The engine's page may skip its own history entry (it navigated without a user's click),
  // so going back can land on the page before it; then the result list is loaded anew, once.
  if (!google_neu_geladen && _seite && _seite->url().host() != QUrl(MarktSucheDialog::suchmaschine()).host()) {
    google_neu_geladen = true;
    _google_laden();
    return;
  }
  _dokument_verlassen();
  _skript(marktsuche::_google_klick_n_js(ohne_www(domain), google_klick_index), &Marktbahn::_google_klick_da);
}

void Marktbahn::_google_klick_da(const QString& ergebnis) {
  _frist.stop();
  const auto klick = marktsuche::Klickergebnis::aus_json(ergebnis);
  using Art = marktsuche::Klickergebnis::Art;
  if (klick.art == Art::captcha) {
    // No timer runs until the user has solved it, aborted or closed the window.
    _zeitgeber_stoppen();
    captcha_wartet = true;
    _fenster->_captcha_pause();
    return;
  }
  if (klick.art == Art::geklickt) {
    google_klick_gesamt = klick.gesamt;
    phase = u"google_seite"_s;
    google_nachgeschlagen = false;
    // The click opens the page; it settles like any load.
    _warten_auf_seite(zeiten().frist);
    return;
  }
  _fertig(Ausgang::google);
}

void Marktbahn::captcha_weiter() {
  if (!captcha_wartet) return;
  captcha_wartet = false;
  // The page the user solved may still finish loading; that settle does nothing.
  _verarbeitet = true;
  _frist.start(zeiten().frist);
  _spaeter(zeiten().captcha_weiter, &Marktbahn::_google_klicken);
}

void Marktbahn::_google_scan() {
  _consent();
  _skript(marktsuche::_extrakt_js(true), &Marktbahn::_google_scan_fertig);
}

void Marktbahn::_google_scan_fertig(const QString& ergebnis) {
  _frist.stop();
  // The click script accepts every result whose host merely contains the domain; only a page
  // of the retailer's own domain may give its hits.
  const QString seitenadresse = _seite ? _seite->url().toString() : QString();
  if (!MarktSucheDialog::_gehoert_zu(seitenadresse, domain)) {
    _google_naechster_klick();
    return;
  }
  const std::vector<Markttreffer> passende = _fenster->_filtern(markttreffer::aus_extraktion(ergebnis), domain);
  if (!passende.empty()) {
    for (Markttreffer hit : passende) {
      if (google_gesehen.count(hit.url)) continue;
      google_gesehen.insert(hit.url);
      hit.quelle = u"google"_s;
      hit.shop = domain;
      treffer.push_back(std::move(hit));
    }
    _google_naechster_klick();
    return;
  }
  if (!google_nachgeschlagen) {
    google_nachgeschlagen = true;
    _frist.start(zeiten().frist_nachscan);
    _spaeter(zeiten().nachscan, &Marktbahn::_google_scan);
    return;
  }
  _google_naechster_klick();
}

void Marktbahn::_google_naechster_klick() {
  ++google_klick_index;
  const int grenze = google_klick_gesamt > 0 ? google_klick_gesamt : MarktSucheDialog::GOOGLE_MAX_TREFFER;
  if (google_klick_index >= std::min(grenze, MarktSucheDialog::GOOGLE_MAX_TREFFER)) {
    _fertig(Ausgang::google);
    return;
  }
  phase = u"google"_s;
  google_neu_geladen = false;
  if (!_seite || !_seite->history()->canGoBack()) {
    _google_laden();
    return;
  }
  _dokument_verlassen();
  _seite->triggerAction(QWebEnginePage::Back);
  _warten_auf_seite(zeiten().frist);
  _zurueck = true;
}

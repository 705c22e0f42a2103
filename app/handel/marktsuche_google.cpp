// The search-engine pass of the market comparison: every ticked retailer that gave no hit is
// searched with a query limited to its domain; the organic results are clicked one after the
// other in the same view, each product page is read, and the view goes back to the list. A
// captcha pauses the pass until the user has solved it in the view.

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

#include "markttreffer.h"
#include "marktsuche_js.h"
#include "haendler.h"
#include "sprache.h"
#include "websuche.h"

using namespace Qt::Literals::StringLiterals;
using sprache::t;

namespace {

QString ohne_www(const QString& domain) {
  return domain.startsWith(u"www."_s) ? domain.mid(4) : domain;
}

}  // namespace

QString& MarktSucheDialog::suchmaschine() {
  static QString basis = u"https://www.google.com"_s;
  return basis;
}

QString MarktSucheDialog::_google_url(const QString& domain) const {
  const QString anfrage = _begriff + u" site:"_s + ohne_www(domain);
  return suchmaschine() + u"/search?q="_s + websuche::formular_kodieren(anfrage) + u"&udm=14&hl=de"_s;
}

void MarktSucheDialog::_google_start() {
  if (_abbruch || !opt_google->isChecked()) {
    _fertig();
    return;
  }
  _google_queue.clear();
  for (const QString& domain : _angekreuzt())
    if (!_gefunden_shops.count(domain)) _google_queue.append(domain);
  if (_google_queue.isEmpty()) {
    _fertig();
    return;
  }
  _melden(t(u"Restliche Händler werden über die Suchmaschine gesucht …"_s), u"neutral"_s);
  _google_naechster();
}

void MarktSucheDialog::_google_naechster() {
  if (_settle) _settle->stop();
  if (_abbruch) return;
  if (_google_queue.isEmpty()) {
    _fertig();
    return;
  }
  _domain = _google_queue.takeFirst();
  _google_klick_index = 0;
  _google_klick_gesamt = 0;
  _google_shop_treffer = 0;
  _google_gesehen.clear();
  _google_nachgeschlagen = false;
  _google_neu_geladen = false;
  const QString name = haendler::anzeigename(_domain);
  _ampel(_domain, u"…"_s, t(u"{shop}: Suchmaschine …"_s), u"neutral"_s);
  _ladeschirm_stand(t(u"Suche {shop} über die Suchmaschine …"_s).replace(u"{shop}"_s, name));
  _google_laden();
}

void MarktSucheDialog::_google_laden() {
  _phase = u"google"_s;
  _laden(_google_url(_domain));
}

void MarktSucheDialog::_google_auslesen() {
  if (!_laeuft || _abbruch) return;
  if (_google_klick_index >= GOOGLE_MAX_TREFFER) {
    _google_shop_abschluss();
    return;
  }
  // The engine's page may skip its own history entry (it navigated without a user's click),
  // so going back can land on the page before it; then the result list is loaded anew, once.
  if (!_google_neu_geladen && seite && seite->url().host() != QUrl(suchmaschine()).host()) {
    _google_neu_geladen = true;
    _google_laden();
    return;
  }
  _dokument_verlassen();
  _skript(marktsuche::_google_klick_n_js(ohne_www(_domain), _google_klick_index), &MarktSucheDialog::_google_klick_da);
}

void MarktSucheDialog::_google_klick_da(const QString& ergebnis) {
  if (_frist) _frist->stop();
  if (!_laeuft || _abbruch) return;
  const auto klick = marktsuche::Klickergebnis::aus_json(ergebnis);
  using Art = marktsuche::Klickergebnis::Art;
  if (klick.art == Art::captcha) {
    _captcha_pause();
    return;
  }
  if (klick.art == Art::geklickt) {
    _google_klick_gesamt = klick.gesamt;
    _phase = u"google_seite"_s;
    _google_nachgeschlagen = false;
    // The click opens the page; it settles like any load.
    _warten_auf_seite();
    return;
  }
  _google_shop_abschluss();
}

void MarktSucheDialog::_google_seite_scan() {
  if (!_laeuft || _abbruch) return;
  _consent_klicken();
  _skript(marktsuche::_extrakt_js(true), &MarktSucheDialog::_google_seite_fertig);
}

void MarktSucheDialog::_google_seite_fertig(const QString& ergebnis) {
  if (_frist) _frist->stop();
  if (!_laeuft || _abbruch) return;
  // The click script accepts every result whose host merely contains the domain; only a page
  // of the retailer's own domain may give its hits.
  const QString seitenadresse = seite ? seite->url().toString() : QString();
  if (!_gehoert_zu(seitenadresse, _domain)) {
    _google_naechster_klick();
    return;
  }
  const std::vector<Markttreffer> passende = _filtern(markttreffer::aus_extraktion(ergebnis));
  if (!passende.empty()) {
    for (Markttreffer hit : passende) {
      if (_google_gesehen.count(hit.url)) continue;
      _google_gesehen.insert(hit.url);
      hit.quelle = u"google"_s;
      hit.shop = _domain;
      treffer.push_back(std::move(hit));
      ++_google_shop_treffer;
    }
    _tabelle_fuellen();
    _google_naechster_klick();
    return;
  }
  if (!_google_nachgeschlagen) {
    _google_nachgeschlagen = true;
    _frist_starten(laufzeiten().frist_nachscan);
    _spaeter(laufzeiten().nachscan, &MarktSucheDialog::_google_seite_scan);
    return;
  }
  _google_naechster_klick();
}

void MarktSucheDialog::_google_naechster_klick() {
  if (!_laeuft || _abbruch) return;
  ++_google_klick_index;
  const int grenze = _google_klick_gesamt > 0 ? _google_klick_gesamt : GOOGLE_MAX_TREFFER;
  if (_google_klick_index >= std::min(grenze, GOOGLE_MAX_TREFFER)) {
    _google_shop_abschluss();
    return;
  }
  _phase = u"google"_s;
  _google_neu_geladen = false;
  if (!ansicht->history()->canGoBack()) {
    _google_laden();
    return;
  }
  _dokument_verlassen();
  ansicht->back();
  _warten_auf_seite();
}

void MarktSucheDialog::_google_shop_abschluss() {
  if (!_laeuft || _abbruch) return;
  if (_google_shop_treffer > 0) {
    _gefunden_shops.insert(_domain);
    _ampel(_domain, u"✓"_s,
           t(u"{shop}: {n} über Suchmaschine"_s).replace(u"{n}"_s, QString::number(_google_shop_treffer)), u"gut"_s);
  } else {
    _ampel(_domain, u"–"_s, t(u"{shop}: auch über Suchmaschine nichts"_s), u"warnung"_s);
  }
  _google_naechster();
}

void MarktSucheDialog::_captcha_pause() {
  _zeitgeber_stoppen();
  _ladeschirm_verbergen();
  btn_captcha->show();
  btn_captcha->setEnabled(true);
  _melden(t(u"Die Suchmaschine fragt eine Sicherheitsabfrage ab. Bitte im Browser unten lösen und dann auf „Sicherheitsabfrage gelöst – weiter“ klicken."_s),
          u"warnung"_s);
}

void MarktSucheDialog::_captcha_weiter() {
  if (!_laeuft) return;
  btn_captcha->hide();
  _ladeschirm_zeigen(ladeschirm_titel->text(), ladeschirm_unter->text());
  _melden(t(u"Danke – es geht weiter …"_s), u"neutral"_s);
  // The page the user solved may still finish loading; that settle does nothing.
  _verarbeitet = true;
  _frist_starten(laufzeiten().frist);
  _spaeter(laufzeiten().captcha_weiter, &MarktSucheDialog::_google_auslesen);
}

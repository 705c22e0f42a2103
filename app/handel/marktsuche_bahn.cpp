// One lane of the market comparison: navigation with its deadline and fallback, the retailer's
// own search with its reads, the typed search on the start page, and the chain's HTTP path.
// The search-engine pass of a lane is in marktsuche_google.cpp.

#include "marktsuche_bahn.h"

#include <QRegularExpression>
#include <QTime>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser.h"
#include "fenster.h"
#include "jsontext.h"
#include "marktsuche.h"
#include "marktsuche_js.h"
#include "rewe_diag.h"
#include "rewe_http.h"
#include "webjs.h"

using namespace Qt::Literals::StringLiterals;
using Ausgang = Marktbahn::Ausgang;

namespace {

// Python's repr of a text as the diagnostics write it.
QString in_hochkommas(const QString& text) {
  QString aus = text;
  aus.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
  return u"'"_s + aus + u"'"_s;
}

MarktSucheDialog::Laufzeiten& zeiten() { return MarktSucheDialog::laufzeiten(); }

// What markt_stand.js says of a page without hits.
struct Seitenstand {
  bool leer = false;
  bool laedt = false;
  QString abdruck;
};

Seitenstand stand_lesen(const QString& text) {
  Seitenstand stand;
  if (text.isEmpty() || text.size() > 10000) return stand;
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_object()) return stand;
  const auto wahr = [&](const char* name) {
    const auto it = wert->find(name);
    return it != wert->end() && it->is_boolean() && it->get<bool>();
  };
  stand.leer = wahr("leer");
  stand.laedt = wahr("laedt");
  if (const auto it = wert->find("abdruck"); it != wert->end() && it->is_string())
    stand.abdruck = QString::fromStdString(it->get<std::string>()).left(100);
  return stand;
}

}  // namespace

Marktbahn::Marktbahn(MarktSucheDialog* fenster, QWebEngineView* sichtbar) : _fenster(fenster), _sichtbar(sichtbar) {
  _settle.setSingleShot(true);
  _frist.setSingleShot(true);
  Verbindung* verbindung = fenster::verbindung_von(_fenster->db);
  connect(&_settle, &QTimer::timeout, this, [this, verbindung] {
    fenster::abfangen(_fenster, verbindung, [this] { _nach_settle(); });
  });
  connect(&_frist, &QTimer::timeout, this, [this, verbindung] {
    fenster::abfangen(_fenster, verbindung, [this] { _zeit_aus(); });
  });
}

Marktbahn::~Marktbahn() {
  beenden();
  QWebEngineView* ansicht = _sichtbar ? _sichtbar : _leseansicht.get();
  if (ansicht && _seite && ansicht->page() == _seite) {
    ansicht->stop();
    ansicht->setPage(nullptr);
  }
  // The page goes before its view and long before its profile, so its cookies reach the disk.
  delete _seite.data();
  _leseansicht.reset();
}

// ---- step bookkeeping ----

bool Marktbahn::_aktuell(int schritt_) const {
  return _aktiv && schritt == schritt_ && _fenster->_laeuft && !_fenster->_abbruch;
}

void Marktbahn::_spaeter(int ms, void (Marktbahn::*weiter)()) {
  const QPointer<Marktbahn> selbst(this);
  const int jetzt = schritt;
  QTimer::singleShot(std::max(0, ms), this, [selbst, jetzt, weiter] {
    if (!selbst || !selbst->_aktuell(jetzt)) return;
    fenster::abfangen(selbst->_fenster, fenster::verbindung_von(selbst->_fenster->db),
                      [&] { (selbst.data()->*weiter)(); });
  });
}

void Marktbahn::_skript(const QString& js, void (Marktbahn::*antwort)(const QString&)) {
  if (!_seite) return;
  const QPointer<Marktbahn> selbst(this);
  const int jetzt = schritt;
  webjs::mit_wache(_seite, js, zeiten().skript_wache, this, [selbst, jetzt, antwort](const QString& text) {
    if (!selbst || !selbst->_aktuell(jetzt)) return;
    fenster::abfangen(selbst->_fenster, fenster::verbindung_von(selbst->_fenster->db),
                      [&] { (selbst.data()->*antwort)(text); });
  });
}

void Marktbahn::_consent() {
  if (_seite) webjs::mit_wache(_seite, marktsuche::CONSENT_JS(), zeiten().skript_wache, this, [](const QString&) {});
}

void Marktbahn::_zeitgeber_stoppen() {
  _settle.stop();
  _frist.stop();
}

void Marktbahn::beenden() {
  _aktiv = false;
  ++schritt;
  captcha_wartet = false;
  _zeitgeber_stoppen();
}

void Marktbahn::_fertig(Ausgang ausgang, std::vector<Markttreffer> hits) {
  if (!_aktiv) return;
  _aktiv = false;
  // Whatever is still pending belongs to the retailer that ends here.
  ++schritt;
  _zeitgeber_stoppen();
  if (_seite) _seite->triggerAction(QWebEnginePage::Stop);
  _fenster->_bahn_fertig(this, ausgang, std::move(hits));
}

// ---- pages ----

void Marktbahn::_seite_aufsetzen(const QString& profil) {
  QWebEnginePage* neu = browser::neue_seite(this, profil);
  if (!neu) return;
  QWebEnginePage* alt = _seite;
  _seite = neu;
  _seiten_profil = profil;
  QWebEngineView* ansicht = _sichtbar;
  if (!ansicht) {
    if (!_leseansicht) {
      _leseansicht = std::make_unique<QWebEngineView>();
      browser::leseansicht_einrichten(*_leseansicht);
    }
    ansicht = _leseansicht.get();
  }
  ansicht->setPage(neu);
  // A hidden page's timers are throttled; the read view paints outside every screen.
  if (!_sichtbar) browser::leseansicht_zeigen(*_leseansicht);
  const QPointer<QWebEnginePage> zeiger(neu);
  connect(neu, &QWebEnginePage::loadFinished, this, [this, zeiger](bool ok) {
    if (zeiger && zeiger == _seite) _geladen(ok);
  });
  // Queued: the crashed page is replaced, which must not happen inside its own signal.
  connect(
      neu, &QWebEnginePage::renderProcessTerminated, this,
      [this, zeiger](QWebEnginePage::RenderProcessTerminationStatus status, int) {
        if (status != QWebEnginePage::NormalTerminationStatus && zeiger && zeiger == _seite) _render_tot();
      },
      Qt::QueuedConnection);
  if (alt) {
    disconnect(alt, nullptr, this, nullptr);
    alt->deleteLater();
  }
}

void Marktbahn::_render_tot() {
  _seite_aufsetzen(_seiten_profil.isEmpty() ? _fenster->_profil : _seiten_profil);
  if (!_aktiv || !_fenster->_laeuft || _fenster->_abbruch) return;
  _fertig(Ausgang::abgestuerzt);
}

bool Marktbahn::_laden(const QString& url) {
  const QUrl adresse(url);
  if (!_seite || !MarktSucheDialog::_ladbar(adresse)) {
    // Nothing is loaded; the lane is free again once the window has its answer.
    const QPointer<Marktbahn> selbst(this);
    const int jetzt = ++schritt;
    _zeitgeber_stoppen();
    QTimer::singleShot(0, this, [selbst, jetzt] {
      if (selbst && selbst->_aktiv && selbst->schritt == jetzt) selbst->_fertig(Ausgang::ungueltig);
    });
    return false;
  }
  _dokument_verlassen();
  _seite->triggerAction(QWebEnginePage::Stop);
  _seite->setUrl(adresse);
  _warten_auf_seite(zeiten().frist);
  return true;
}

void Marktbahn::_warten_auf_seite(int frist_ms) {
  ++schritt;
  _zurueck = false;
  _verarbeitet = false;
  _antwort = false;
  _fehlschlag = false;
  nachschlag = 0;
  _abdruck.clear();
  _settle.stop();
  _frist.start(frist_ms);
  const QPointer<Marktbahn> selbst(this);
  const int jetzt = schritt;
  QTimer::singleShot(zeiten().rueckfall, this, [selbst, jetzt] {
    if (!selbst || !selbst->_aktuell(jetzt) || selbst->_verarbeitet) return;
    fenster::abfangen(selbst->_fenster, fenster::verbindung_von(selbst->_fenster->db), [&] { selbst->_nach_settle(); });
  });
}

void Marktbahn::_geladen(bool ok) {
  if (!_aktiv || !_fenster->_laeuft || _fenster->_abbruch) return;
  // A load that failed (no such host, refused, cut off) is no answer of the shop.
  if (ok) _antwort = true;
  _fehlschlag = !ok && !_antwort;
  if (_verarbeitet) return;
  _settle.start(zeiten().settle);
}

bool Marktbahn::_altes_dokument_moeglich() const {
  // A term typed and sent with Enter may change the page in place; only a submitted form or
  // a load by address leaves the document.
  return phase != u"ergebnis"_s || _formular;
}

void Marktbahn::_nach_settle() {
  if (!_aktiv || _verarbeitet) return;
  _verarbeitet = true;
  if (!_altes_dokument_moeglich()) {
    _dokument_geprueft(u"false"_s);
    return;
  }
  _skript(webjs::fuellen(webjs::skript(u"markt_dokument"_s), {{u"VERLASSEN"_s, false}, {u"SCHRITT"_s, schritt}}),
          &Marktbahn::_dokument_geprueft);
}

void Marktbahn::_dokument_verlassen() {
  if (!_seite) return;
  // The navigation about to start raises the step by one.
  webjs::mit_wache(_seite,
                   webjs::fuellen(webjs::skript(u"markt_dokument"_s), {{u"VERLASSEN"_s, true}, {u"SCHRITT"_s, schritt + 1}}),
                   zeiten().skript_wache, this, [](const QString&) {});
}

void Marktbahn::_dokument_geprueft(const QString& antwort) {
  if (antwort.trimmed() == u"true"_s) {
    if (_zurueck) {
      // Going back did not leave the product page: the engine's list entry was skipped
      // (it navigated without a user's click). The list is loaded anew.
      _zurueck = false;
      google_neu_geladen = true;
      _google_laden();
      return;
    }
    // The fallback or a late load of the old page came before the new address: look again.
    _verarbeitet = false;
    _spaeter(zeiten().settle, &Marktbahn::_nach_settle);
    return;
  }
  if (_fehlschlag && !phase.startsWith(u"google"_s)) {
    // The shop's page did not come: its search address may be wrong, its start page is the
    // last try; when that fails too, the shop does not answer.
    if (phase == u"suche"_s) {
      phase = u"startseite"_s;
      _laden(_fenster->_basis_url(domain));
    } else {
      _fertig(Ausgang::antwortet_nicht);
    }
    return;
  }
  _consent();
  if (phase == u"startseite"_s)
    _spaeter(zeiten().vor_tippen, &Marktbahn::_tippen);
  else if (phase == u"google"_s)
    _spaeter(zeiten().vor_lesen, &Marktbahn::_google_klicken);
  else if (phase == u"google_seite"_s)
    _spaeter(zeiten().vor_lesen, &Marktbahn::_google_scan);
  else
    _spaeter(zeiten().vor_lesen, &Marktbahn::_auslesen);
}

void Marktbahn::_zeit_aus() {
  if (!_aktiv || !_fenster->_laeuft || _fenster->_abbruch) return;
  if (phase.startsWith(u"google"_s)) {
    _fertig(Ausgang::zu_langsam);
    return;
  }
  _fertig(_antwort ? Ausgang::zu_langsam : Ausgang::antwortet_nicht);
}

// ---- the retailer's own search ----

void Marktbahn::starten(const QString& neue_domain) {
  domain = neue_domain;
  _aktiv = true;
  getippt = false;
  _formular = false;
  nachschlag = 0;
  treffer.clear();
  if (MarktSucheDialog::_ist_kette(domain)) {
    phase = u"http"_s;
    // Blocking; started from the event loop so that the window finishes starting the run first.
    const QPointer<Marktbahn> selbst(this);
    const int jetzt = ++schritt;
    QTimer::singleShot(0, this, [selbst, jetzt] {
      if (!selbst || !selbst->_aktuell(jetzt)) return;
      fenster::abfangen(selbst->_fenster, fenster::verbindung_von(selbst->_fenster->db), [&] { selbst->_rewe_http(); });
    });
    return;
  }
  // Every retailer gets a fresh page: nothing of the one before can be read for it.
  _seite_aufsetzen(_fenster->_profil_fuer_domain(domain));
  const QString such = _fenster->_such_url(domain);
  if (!such.isEmpty()) {
    phase = u"suche"_s;
    _laden(such);
  } else {
    phase = u"startseite"_s;
    _laden(_fenster->_basis_url(domain));
  }
}

void Marktbahn::_tippen() {
  getippt = true;
  phase = u"ergebnis"_s;
  _dokument_verlassen();
  _skript(marktsuche::_such_tippen_js(_fenster->_begriff), &Marktbahn::_getippt);
}

void Marktbahn::_getippt(const QString& antwort) {
  const QString art = antwort.trimmed().remove(u'"');
  if (art == u"KEIN_FELD"_s) {
    // No search field on the page: there is nothing left to try at this retailer.
    _fertig(Ausgang::nichts);
    return;
  }
  _formular = art == u"FORM"_s;
  // A submitted form opens a new document, which settles like any load; a term sent with
  // Enter may also change the page in place, which the fallback then reads.
  ++schritt;
  _verarbeitet = false;
  _antwort = true;
  _fehlschlag = false;
  nachschlag = 0;
  _abdruck.clear();
  _frist.start(zeiten().frist_tippen);
  const QPointer<Marktbahn> selbst(this);
  const int jetzt = schritt;
  QTimer::singleShot(_formular ? zeiten().rueckfall : zeiten().nach_tippen, this, [selbst, jetzt] {
    if (!selbst || !selbst->_aktuell(jetzt) || selbst->_verarbeitet) return;
    fenster::abfangen(selbst->_fenster, fenster::verbindung_von(selbst->_fenster->db), [&] { selbst->_nach_settle(); });
  });
}

void Marktbahn::_auslesen() {
  _consent();
  _skript(marktsuche::_extrakt_js(false), &Marktbahn::_auslesen_fertig);
}

void Marktbahn::_auslesen_fertig(const QString& ergebnis) {
  const std::vector<Markttreffer> roh = markttreffer::aus_extraktion(ergebnis);
  std::vector<Markttreffer> passende = _fenster->_filtern(roh, domain);
  QStringList titel;
  for (size_t i = 0; i < roh.size() && i < 4; ++i) titel.append(roh[i].titel.left(45));
  _fenster->_diagnose(QString::asprintf("[%s] phase=%s versuch=%d roh=%d gefiltert=%d | roh-titel: %s",
                                        qUtf8Printable(domain), qUtf8Printable(phase), nachschlag,
                                        static_cast<int>(roh.size()), static_cast<int>(passende.size()),
                                        qUtf8Printable(titel.join(u" || "_s))));
  _fenster->_login_merken(domain, passende);
  if (!passende.empty()) {
    _fertig(Ausgang::treffer, std::move(passende));
    return;
  }
  if (nachschlag == 0) {
    _lesedauer.start();
    _ruhig_seit.start();
  }
  ++nachschlag;
  _skript(webjs::skript(u"markt_stand"_s), &Marktbahn::_stand_da);
}

void Marktbahn::_stand_da(const QString& antwort) {
  const Seitenstand stand = stand_lesen(antwort);
  if (stand.leer) {
    // The shop says it found nothing: typing the same term into its own field would not either.
    _fertig(Ausgang::nichts);
    return;
  }
  if (stand.abdruck != _abdruck) {
    _abdruck = stand.abdruck;
    _ruhig_seit.start();
  }
  const bool ruhig = !stand.laedt && _ruhig_seit.elapsed() >= zeiten().ruhe;
  if (!ruhig && _lesedauer.elapsed() < zeiten().lesen_max) {
    _frist.start(zeiten().frist_nachlesen);
    _spaeter(zeiten().nachlesen, &Marktbahn::_auslesen);
    return;
  }
  // The page has loaded and shows no hit list: once more through the shop's own search field.
  if (!getippt) {
    phase = u"startseite"_s;
    _laden(_fenster->_basis_url(domain));
    return;
  }
  _fertig(Ausgang::nichts);
}

// ---- the supermarket chain over HTTP ----

void Marktbahn::_rewe_http() {
  const int jetzt = schritt;
  const QString begriff = _fenster->_begriff;
  const QString url = rewe_http::such_url(begriff);
  _fenster->_diagnose(QString::asprintf("--- REWE (Browser, JS aus) %s @ %s ---",
                                        qUtf8Printable(in_hochkommas(begriff)),
                                        qUtf8Printable(QTime::currentTime().toString(u"HH:mm:ss"_s))));
  const QPointer<Marktbahn> selbst(this);
  std::vector<Markttreffer> beste;
  bool mit_preis = false;
  for (const QString& profil : _fenster->_rewe_profil_reihenfolge()) {
    if (!selbst || !_aktuell(jetzt)) return;
    QString html;
    try {
      html = browser::html_via_profil(url, profil, zeiten().http_profil, false,
                                      [](const QString& zeile) { marktsuche::_rewe_diag(zeile); });
    } catch (const std::exception&) {
      html.clear();
    }
    // The fetch spun an event loop: the window may have been closed or the run aborted.
    if (!selbst || !_aktuell(jetzt)) return;
    std::vector<Markttreffer> hits = html.isEmpty() ? std::vector<Markttreffer>{} : rewe_http::treffer_lesen(html);
    int preise = 0;
    for (const Markttreffer& hit : hits) preise += hit.preis ? 1 : 0;
    static const QRegularExpression UNKNOWN(uR"re("price":"unknown")re"_s);
    static const QRegularExpression PREIS_TEXT(uR"re("price":"[^"]*")re"_s);
    const int unbekannt = static_cast<int>(html.count(UNKNOWN));
    const int echt = static_cast<int>(html.count(PREIS_TEXT)) - unbekannt;
    const bool standort = html.contains(u"Standort wählen"_s) || html.contains(u"wähle deinen Markt"_s, Qt::CaseInsensitive);
    _fenster->_diagnose(QString::asprintf(
        "  Profil %-22s html=%7d treffer=%2d preise=%d | roh: unknown=%d echt=%d standort=%s", qUtf8Printable(profil),
        static_cast<int>(html.size()), static_cast<int>(hits.size()), preise, unbekannt, echt, standort ? "True" : "False"));
    if (preise > 0) {
      beste = std::move(hits);
      mit_preis = true;
      break;
    }
    if (hits.size() > beste.size()) beste = std::move(hits);
  }
  if (beste.empty() && !mit_preis) {
    try {
      beste = rewe_http::suche(begriff);
    } catch (const std::exception&) {
      beste.clear();
    }
    if (!selbst || !_aktuell(jetzt)) return;
  }
  std::vector<Markttreffer> passende = _fenster->_filtern(beste, domain);
  _fenster->_login_merken(domain, passende);
  if (passende.empty())
    _fertig(Ausgang::nichts);
  else
    _fertig(Ausgang::treffer, std::move(passende));
}

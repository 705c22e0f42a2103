// The run of the market comparison: every ticked retailer in turn in the window's one view,
// through its stored search address or a term typed into its own search field, with a hard
// deadline per navigation, a fallback for pages that never report a finished load, re-reads,
// and the supermarket chain's HTTP path. Every timer and every script answer is bound to the
// navigation step it was started in: once the run moved on, ended or was aborted, a late one
// does nothing.

#include "marktsuche.h"

#include <QCheckBox>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <map>

#include "browser.h"
#include "fenster.h"
#include "markt_filter.h"
#include "marktsuche_js.h"
#include "matcher.h"
#include "rewe_diag.h"
#include "rewe_http.h"
#include "haendler.h"
#include "sprache.h"
#include "webjs.h"
#include "websuche.h"

using namespace Qt::Literals::StringLiterals;
using sprache::t;

namespace {

// English needs the singular; German reads the same either way.
QString anzahl_text(qsizetype n) {
  return n == 1 ? t(u"{shop}: 1 Artikel"_s) : t(u"{shop}: {n} Artikel"_s).replace(u"{n}"_s, QString::number(n));
}

// The supermarket chain whose shop page crashes the renderer; it is fetched over HTTP.
const QStringList& HTTP_SHOPS() {
  static const QStringList shops{u"rewe.de"_s, u"www.rewe.de"_s, u"shop.rewe.de"_s};
  return shops;
}

bool ist_http_shop(const QString& domain) {
  QString ohne = domain;
  ohne.remove(u"www."_s);
  return HTTP_SHOPS().contains(ohne);
}

// An address the view may load: absolute http or https with a host.
bool ladbar(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

// Python's repr of a text as the diagnostics write it.
QString in_hochkommas(const QString& text) {
  QString aus = text;
  aus.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
  return u"'"_s + aus + u"'"_s;
}

}  // namespace

MarktSucheDialog::Laufzeiten& MarktSucheDialog::laufzeiten() {
  static Laufzeiten zeiten;
  return zeiten;
}

bool MarktSucheDialog::_gehoert_zu(const QString& url, const QString& domain) {
  const QString shop = db::domain_von(domain);
  return !shop.isEmpty() && db::domain_von(url) == shop;
}

bool MarktSucheDialog::_schritt_aktuell(int schritt) const {
  return _laeuft && !_abbruch && _schritt == schritt;
}

void MarktSucheDialog::_spaeter(int ms, void (MarktSucheDialog::*weiter)()) {
  const QPointer<MarktSucheDialog> selbst(this);
  const int schritt = _schritt;
  QTimer::singleShot(ms, this, [selbst, schritt, weiter] {
    if (!selbst || !selbst->_schritt_aktuell(schritt)) return;
    fenster::abfangen(selbst.data(), fenster::verbindung_von(selbst->db), [&] { (selbst.data()->*weiter)(); });
  });
}

void MarktSucheDialog::_skript(const QString& js, void (MarktSucheDialog::*antwort)(const QString&)) {
  if (!seite) return;
  const QPointer<MarktSucheDialog> selbst(this);
  const int schritt = _schritt;
  webjs::mit_wache(seite, js, laufzeiten().skript_wache, this, [selbst, schritt, antwort](const QString& text) {
    if (!selbst || !selbst->_schritt_aktuell(schritt)) return;
    fenster::abfangen(selbst.data(), fenster::verbindung_von(selbst->db),
                      [&] { (selbst.data()->*antwort)(text); });
  });
}

void MarktSucheDialog::_consent_klicken() {
  if (seite) webjs::mit_wache(seite, marktsuche::CONSENT_JS(), laufzeiten().skript_wache, this, [](const QString&) {});
}

void MarktSucheDialog::_frist_starten(int ms) {
  if (_frist) _frist->start(ms);
}

void MarktSucheDialog::_zeitgeber_stoppen() {
  if (_settle) _settle->stop();
  if (_frist) _frist->stop();
}

// ---- starting and ending ----

void MarktSucheDialog::suchen() {
  if (_laeuft) return;
  const QString begriff = suchfeld->text().trimmed();
  if (begriff.isEmpty()) {
    _melden(t(u"Bitte einen Suchbegriff eintragen."_s), u"warnung"_s);
    suchfeld->setFocus();
    return;
  }
  const QStringList gewaehlt = _angekreuzt();
  if (gewaehlt.isEmpty()) {
    _melden(t(u"Kein Händler angekreuzt."_s), u"warnung"_s);
    return;
  }
  _mv_auswahl_speichern();
  _begriff = begriff;
  _begriff_norm = matcher::normalisieren(begriff);

  QStringList zuerst, danach;
  for (const QString& domain : gewaehlt) (ist_http_shop(domain) ? zuerst : danach).append(domain);
  _queue = zuerst + danach;
  _gesamt = static_cast<int>(gewaehlt.size());

  _abbruch = false;
  _laeuft = true;
  ++_schritt;
  _gefunden_shops.clear();
  _login_noetig.clear();
  _google_queue.clear();
  btn_captcha->hide();
  btn_nachladen->hide();
  treffer.clear();
  _sichtbar.clear();
  _tabelle_fuellen();
  status_liste->clear();
  _status_zeilen.clear();

  _bedienung_sperren(true);
  fortschritt->setRange(0, _gesamt);
  fortschritt->setValue(0);
  fortschritt->show();
  _ladeschirm_zeigen(t(u"Suche läuft …"_s), t(u"Bitte einen Moment – die Händler werden abgefragt."_s));
  _naechster_shop();
}

void MarktSucheDialog::abbrechen() {
  if (!_laeuft) return;
  _abbruch = true;
  _queue.clear();
  _zeitgeber_stoppen();
  _fertig(true);
}

void MarktSucheDialog::_lauf_beenden() {
  _abbruch = true;
  _laeuft = false;
  ++_schritt;
  _queue.clear();
  _google_queue.clear();
  _zeitgeber_stoppen();
  _ladeschirm_verbergen();
}

void MarktSucheDialog::_fertig(bool abgebrochen) {
  _laeuft = false;
  // Whatever is still pending belongs to the run that ends here.
  ++_schritt;
  _google_queue.clear();
  _zeitgeber_stoppen();
  _ladeschirm_verbergen();
  btn_captcha->hide();
  _bedienung_sperren(false);
  fortschritt->hide();
  const int n = static_cast<int>(treffer.size());
  if (abgebrochen)
    _melden(t(u"Abgebrochen. {n} Artikel gefunden."_s).replace(u"{n}"_s, QString::number(n)), u"warnung"_s);
  else if (n > 0)
    _melden(t(u"Fertig – {n} Artikel gefunden."_s).replace(u"{n}"_s, QString::number(n)), u"gut"_s);
  else
    _melden(t(u"Nichts gefunden. Anderen Begriff versuchen oder prüfen, ob die Händler den Artikel online führen."_s),
            u"warnung"_s);
  if (!abgebrochen) _login_aufforderung();
}

// ---- one retailer ----

void MarktSucheDialog::_naechster_shop() {
  if (_settle) _settle->stop();
  if (_abbruch) return;
  if (_queue.isEmpty()) {
    _google_start();
    return;
  }
  _domain = _queue.takeFirst();
  _nachschlag = 0;
  _getippt = false;
  fortschritt->setValue(_gesamt - static_cast<int>(_queue.size()));
  const QString name = haendler::anzeigename(_domain);
  _ampel(_domain, u"…"_s, t(u"{shop}: wird durchsucht …"_s), u"neutral"_s);
  _ladeschirm_stand(t(u"Durchsuche {shop} …"_s).replace(u"{shop}"_s, name));

  if (ist_http_shop(_domain)) {
    _phase = u"http"_s;
    _rewe_http_starten();
    return;
  }
  const QString profil = _profil_fuer_domain(_domain);
  if (profil != _seiten_profil) _seite_aufsetzen(profil);
  const QString such = _such_url(_domain);
  if (!such.isEmpty()) {
    _phase = u"suche"_s;
    _laden(such);
  } else {
    _phase = u"startseite"_s;
    _laden(_basis_url(_domain));
  }
}

QString MarktSucheDialog::_such_url(const QString& domain) {
  if (_begriff.isEmpty()) return {};
  const auto vorlage = db->suchvorlage_holen(domain);
  if (!vorlage) return {};
  QString url = Datenbank::_wert(*vorlage, u"such_url"_s).text();
  if (!url.contains(u"{suche}"_s)) return {};
  url.replace(u"{suche}"_s, websuche::formular_kodieren(_begriff));
  // A stored address that is no web address is never loaded; the start page takes over.
  return ladbar(QUrl(url)) ? url : QString();
}

QString MarktSucheDialog::_basis_url(const QString& domain) {
  const auto vorlage = db->suchvorlage_holen(domain);
  const QString such = vorlage ? Datenbank::_wert(*vorlage, u"such_url"_s).text() : QString();
  if (such.startsWith(u"http"_s)) {
    const QUrl url(such);
    if (ladbar(url)) {
      // The whole authority but the user part: a shop on a port is typed into on that port.
      const QString port = url.port() >= 0 ? u":"_s + QString::number(url.port()) : QString();
      return url.scheme() + u"://"_s + url.host() + port + u"/"_s;
    }
  }
  return u"https://www."_s + domain + u"/"_s;
}

QString MarktSucheDialog::_profil_fuer_domain(const QString& domain) {
  try {
    std::vector<std::pair<QString, int>> zaehler;  // in the order first met
    for (const Quelle& quelle : db->alle_artikel()) {
      if (!_gehoert_zu(quelle.text(u"url"_s), domain)) continue;
      const QString profil = Datenbank::profil_von(quelle);
      auto it = std::find_if(zaehler.begin(), zaehler.end(), [&](const auto& p) { return p.first == profil; });
      if (it == zaehler.end())
        zaehler.emplace_back(profil, 1);
      else
        ++it->second;
    }
    const std::pair<QString, int>* bester = nullptr;
    for (const auto& paar : zaehler)
      if (!bester || paar.second > bester->second) bester = &paar;
    if (bester) return bester->first;
  } catch (const std::exception&) {
  }
  return _profil;
}

void MarktSucheDialog::_seite_aufsetzen(const QString& name) {
  const QString profil = name.isEmpty() ? _profil : name;
  QWebEnginePage* neu = browser::neue_seite(ansicht, profil);
  if (!neu) return;
  QWebEnginePage* alt = seite;
  _seiten_profil = profil;
  seite = neu;
  ansicht->setPage(neu);
  const QPointer<QWebEnginePage> zeiger(neu);
  // Queued: the crashed page is replaced, which must not happen inside its own signal.
  connect(
      neu, &QWebEnginePage::renderProcessTerminated, this,
      [this, zeiger](QWebEnginePage::RenderProcessTerminationStatus status, int) {
        if (status != QWebEnginePage::NormalTerminationStatus && zeiger && zeiger == seite) _render_tot();
      },
      Qt::QueuedConnection);
  if (alt && alt != neu) alt->deleteLater();
}

void MarktSucheDialog::_render_tot() {
  _seite_aufsetzen(_profil);
  if (!_laeuft || _abbruch) return;
  _verarbeitet = true;
  ++_schritt;
  _zeitgeber_stoppen();
  _ampel(_domain, u"!"_s, t(u"{shop}: Seite abgestürzt – übersprungen"_s), u"fehler"_s);
  if (_phase.startsWith(u"google"_s))
    _google_naechster();
  else
    _naechster_shop();
}

bool MarktSucheDialog::_laden(const QString& url) {
  const QUrl adresse(url);
  if (!seite || !ladbar(adresse)) {
    // Nothing is loaded; the step still moves on, so no pending callback reads the old page.
    ++_schritt;
    _zeitgeber_stoppen();
    _ampel(_domain, u"!"_s, t(u"{shop}: keine gültige Webadresse – übersprungen"_s), u"fehler"_s);
    const bool google = _phase.startsWith(u"google"_s);
    QTimer::singleShot(0, this, [this, google, schritt = _schritt] {
      if (!_schritt_aktuell(schritt)) return;
      google ? _google_naechster() : _naechster_shop();
    });
    return false;
  }
  _dokument_verlassen();
  ansicht->stop();
  ansicht->setUrl(adresse);
  _warten_auf_seite();
  return true;
}

void MarktSucheDialog::_warten_auf_seite() {
  ++_schritt;
  _verarbeitet = false;
  if (_settle) _settle->stop();
  _frist_starten(laufzeiten().frist);
  const QPointer<MarktSucheDialog> selbst(this);
  const int schritt = _schritt;
  QTimer::singleShot(laufzeiten().rueckfall, this, [selbst, schritt] {
    if (!selbst || !selbst->_schritt_aktuell(schritt) || selbst->_verarbeitet) return;
    fenster::abfangen(selbst.data(), fenster::verbindung_von(selbst->db), [&] { selbst->_nach_settle(); });
  });
}

void MarktSucheDialog::_geladen(bool) {
  if (!_laeuft || _abbruch || _phase == u"ergebnis"_s || _verarbeitet) return;
  if (_settle) _settle->start(laufzeiten().settle);
}

void MarktSucheDialog::_nach_settle() {
  if (!_laeuft || _abbruch || _verarbeitet) return;
  _verarbeitet = true;
  _skript(webjs::fuellen(webjs::skript(u"markt_dokument"_s), {{u"VERLASSEN"_s, false}, {u"SCHRITT"_s, _schritt}}),
          &MarktSucheDialog::_dokument_geprueft);
}

void MarktSucheDialog::_dokument_verlassen() {
  if (!seite) return;
  // The navigation about to start raises the step by one.
  webjs::mit_wache(seite,
                   webjs::fuellen(webjs::skript(u"markt_dokument"_s), {{u"VERLASSEN"_s, true}, {u"SCHRITT"_s, _schritt + 1}}),
                   laufzeiten().skript_wache, this, [](const QString&) {});
}

void MarktSucheDialog::_dokument_geprueft(const QString& antwort) {
  if (antwort.trimmed() == u"true"_s) {
    // The fallback or a late load of the old page came before the new address: look again.
    _verarbeitet = false;
    _spaeter(laufzeiten().settle, &MarktSucheDialog::_nach_settle);
    return;
  }
  _consent_klicken();
  if (_phase == u"startseite"_s)
    _spaeter(laufzeiten().vor_tippen, &MarktSucheDialog::_tippen_und_absenden);
  else if (_phase == u"google"_s)
    _spaeter(laufzeiten().vor_lesen, &MarktSucheDialog::_google_auslesen);
  else if (_phase == u"google_seite"_s)
    _spaeter(laufzeiten().vor_lesen, &MarktSucheDialog::_google_seite_scan);
  else
    _spaeter(laufzeiten().vor_lesen, &MarktSucheDialog::_auslesen);
}

void MarktSucheDialog::_tippen_und_absenden() {
  if (!_laeuft || _abbruch) return;
  _getippt = true;
  _phase = u"ergebnis"_s;
  _nachschlag = 0;
  _frist_starten(laufzeiten().frist_tippen);
  if (seite)
    webjs::mit_wache(seite, marktsuche::_such_tippen_js(_begriff), laufzeiten().skript_wache, this,
                     [](const QString&) {});
  _spaeter(laufzeiten().nach_tippen, &MarktSucheDialog::_auslesen);
}

void MarktSucheDialog::_auslesen() {
  if (!_laeuft || _abbruch) return;
  _consent_klicken();
  _skript(marktsuche::_extrakt_js(false), &MarktSucheDialog::_auslesen_fertig);
}

std::vector<Markttreffer> MarktSucheDialog::_filtern(const std::vector<Markttreffer>& roh) {
  std::vector<Markttreffer> passende;
  for (Markttreffer& hit : markt_filter::_filtern(roh, _begriff, _domain, markt_filter::eigener_artikel(artikel, _begriff))) {
    // A hit counts for the retailer only when its address is the retailer's own: a link to
    // "b-shop.de" found while reading "shop.de" is not a hit of "shop.de".
    if (!hit.url.isEmpty() && !_gehoert_zu(hit.url, _domain)) continue;
    passende.push_back(std::move(hit));
  }
  return passende;
}

void MarktSucheDialog::_auslesen_fertig(const QString& ergebnis) {
  if (_frist) _frist->stop();
  if (!_laeuft || _abbruch) return;
  const std::vector<Markttreffer> roh = markttreffer::aus_extraktion(ergebnis);
  std::vector<Markttreffer> passende = _filtern(roh);
  _diagnose_lesung(roh, passende);
  _login_merken(passende);

  if (!passende.empty()) {
    _gefunden_shops.insert(_domain);
    const int n = static_cast<int>(passende.size());
    for (Markttreffer& hit : passende) treffer.push_back(std::move(hit));
    _ampel(_domain, u"✓"_s, anzahl_text(n), u"gut"_s);
    _tabelle_fuellen();
    _naechster_shop();
    return;
  }
  if (_nachschlag < 3) {
    ++_nachschlag;
    _frist_starten(laufzeiten().frist_nachlesen);
    _spaeter(laufzeiten().nachlesen, &MarktSucheDialog::_auslesen);
    return;
  }
  if (!_getippt) {
    _phase = u"startseite"_s;
    _laden(_basis_url(_domain));
    return;
  }
  _ampel(_domain, u"–"_s, t(u"{shop}: nichts Passendes gefunden"_s), u"warnung"_s);
  _naechster_shop();
}

void MarktSucheDialog::_shop_zeit_aus() {
  if (!_laeuft || _abbruch) return;
  if (_settle) _settle->stop();
  // The late answers of this retailer's pages are dropped from here on.
  ++_schritt;
  if (_phase.startsWith(u"google"_s)) {
    _ampel(_domain, u"!"_s, t(u"{shop}: Suchmaschine nicht rechtzeitig geladen"_s), u"fehler"_s);
    _google_naechster();
  } else {
    _ampel(_domain, u"!"_s, t(u"{shop}: nicht rechtzeitig geladen"_s), u"fehler"_s);
    _naechster_shop();
  }
}

// ---- the supermarket chain over HTTP ----

void MarktSucheDialog::_rewe_http_starten() {
  const int schritt = ++_schritt;
  _verarbeitet = false;
  const QString url = rewe_http::such_url(_begriff);
  _diagnose(QString::asprintf("--- REWE (Browser, JS aus) %s @ %s ---", qUtf8Printable(in_hochkommas(_begriff)),
                              qUtf8Printable(QTime::currentTime().toString(u"HH:mm:ss"_s))));
  const QPointer<MarktSucheDialog> selbst(this);
  std::vector<Markttreffer> beste;
  bool mit_preis = false;
  for (const QString& profil : _rewe_profil_reihenfolge()) {
    if (!selbst || !_schritt_aktuell(schritt)) return;
    QString html;
    try {
      html = browser::html_via_profil(url, profil, laufzeiten().http_profil, false,
                                      [](const QString& zeile) { marktsuche::_rewe_diag(zeile); });
    } catch (const std::exception&) {
      html.clear();
    }
    // The fetch spun an event loop: the window may have been closed or the run aborted.
    if (!selbst || !_schritt_aktuell(schritt)) return;
    std::vector<Markttreffer> hits = html.isEmpty() ? std::vector<Markttreffer>{} : rewe_http::treffer_lesen(html);
    int preise = 0;
    for (const Markttreffer& hit : hits) preise += hit.preis ? 1 : 0;
    static const QRegularExpression UNKNOWN(uR"re("price":"unknown")re"_s);
    static const QRegularExpression PREIS_TEXT(uR"re("price":"[^"]*")re"_s);
    const int unbekannt = static_cast<int>(html.count(UNKNOWN));
    const int echt = static_cast<int>(html.count(PREIS_TEXT)) - unbekannt;
    const bool standort = html.contains(u"Standort wählen"_s) || html.contains(u"wähle deinen Markt"_s, Qt::CaseInsensitive);
    _diagnose(QString::asprintf("  Profil %-22s html=%7d treffer=%2d preise=%d | roh: unknown=%d echt=%d standort=%s",
                                qUtf8Printable(profil), static_cast<int>(html.size()), static_cast<int>(hits.size()),
                                preise, unbekannt, echt, standort ? "True" : "False"));
    if (preise > 0) {
      beste = std::move(hits);
      mit_preis = true;
      break;
    }
    if (hits.size() > beste.size()) beste = std::move(hits);
  }
  if (beste.empty() && !mit_preis) {
    try {
      beste = rewe_http::suche(_begriff);
    } catch (const std::exception&) {
      beste.clear();
    }
    if (!selbst) return;
  }
  _rewe_http_fertig(beste, schritt);
}

void MarktSucheDialog::_rewe_http_fertig(const std::vector<Markttreffer>& hits, int schritt) {
  if (!_schritt_aktuell(schritt)) return;
  if (_frist) _frist->stop();
  std::vector<Markttreffer> passende = _filtern(hits);
  _login_merken(passende);
  if (!passende.empty()) {
    _gefunden_shops.insert(_domain);
    const int n = static_cast<int>(passende.size());
    for (Markttreffer& hit : passende) treffer.push_back(std::move(hit));
    _ampel(_domain, u"✓"_s, anzahl_text(n), u"gut"_s);
    _tabelle_fuellen();
  } else {
    _ampel(_domain, u"–"_s, t(u"{shop}: nichts Passendes gefunden"_s), u"warnung"_s);
  }
  _naechster_shop();
}

QStringList MarktSucheDialog::_rewe_profil_reihenfolge() {
  QStringList namen;
  const auto dazu = [&namen](const QString& name) {
    if (!name.isEmpty() && !namen.contains(name)) namen.append(name);
  };
  try {
    // The chain ties the chosen market to a cookie of one profile; the profiles its sources
    // use are the likeliest to hold it.
    for (const Zeile& z : db->con.abfragen(u"SELECT DISTINCT browserprofil FROM artikel WHERE instr(url, ?) > 0"_s,
                                           {u"rewe.de"_s})) {
      const QString name = z.text(u"browserprofil"_s).trimmed();
      dazu(name.isEmpty() ? browser::STANDARD : name);
    }
  } catch (const std::exception&) {
  }
  dazu(browser::STANDARD);
  try {
    for (const QString& name : db->profilnamen()) dazu(name);
  } catch (const std::exception&) {
  }
  return namen;
}

// ---- diagnostics ----

void MarktSucheDialog::_diagnose(const QString& zeile) { marktsuche::_rewe_diag(zeile); }

void MarktSucheDialog::_diagnose_lesung(const std::vector<Markttreffer>& roh, const std::vector<Markttreffer>& passende) {
  QStringList titel;
  for (size_t i = 0; i < roh.size() && i < 4; ++i) titel.append(roh[i].titel.left(45));
  _diagnose(QString::asprintf("[%s] phase=%s versuch=%d roh=%d gefiltert=%d | roh-titel: %s", qUtf8Printable(_domain),
                              qUtf8Printable(_phase), _nachschlag, static_cast<int>(roh.size()),
                              static_cast<int>(passende.size()), qUtf8Printable(titel.join(u" || "_s))));
}

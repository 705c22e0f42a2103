// The run of the market comparison: the ticked retailers are searched side by side in lanes of
// their own (marktsuche_bahn.cpp), the chain first; each lane reports its retailer's outcome
// here, takes the next one, and once every retailer is done the search-engine pass follows.

#include "marktsuche.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

#include "browser.h"
#include "fenster.h"
#include "markt_filter.h"
#include "matcher.h"
#include "rewe_diag.h"
#include "rewe_http.h"
#include "sprache.h"
#include "websuche.h"

using namespace Qt::Literals::StringLiterals;
using sprache::t;
using Ausgang = Marktbahn::Ausgang;

namespace {

// English needs the singular; German reads the same either way.
QString anzahl_text(qsizetype n) {
  return n == 1 ? t(u"{shop}: 1 Artikel"_s) : t(u"{shop}: {n} Artikel"_s).replace(u"{n}"_s, QString::number(n));
}

}  // namespace

bool MarktSucheDialog::_ist_kette(const QString& domain) {
  static const QStringList shops{u"rewe.de"_s, u"www.rewe.de"_s, u"shop.rewe.de"_s};
  QString ohne = domain;
  ohne.remove(u"www."_s);
  return shops.contains(ohne);
}

bool MarktSucheDialog::_ladbar(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

MarktSucheDialog::Laufzeiten& MarktSucheDialog::laufzeiten() {
  static Laufzeiten zeiten;
  return zeiten;
}

bool MarktSucheDialog::_gehoert_zu(const QString& url, const QString& domain) {
  const QString shop = db::domain_von(domain);
  return !shop.isEmpty() && db::domain_von(url) == shop;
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
  for (const QString& domain : gewaehlt) (_ist_kette(domain) ? zuerst : danach).append(domain);
  _gefunden_shops.clear();
  _login_noetig.clear();
  btn_nachladen->hide();
  treffer.clear();
  _sichtbar.clear();
  _tabelle_fuellen();
  status_liste->clear();
  _status_zeilen.clear();
  _ladeschirm_zeigen(t(u"Suche läuft …"_s), t(u"Bitte einen Moment – die Händler werden abgefragt."_s));
  _lauf_starten(zuerst + danach, false);
}

void MarktSucheDialog::_lauf_starten(const QStringList& domains, bool sichtbar) {
  _queue = domains;
  _gesamt = static_cast<int>(domains.size());
  _erledigt = 0;
  _abbruch = false;
  _laeuft = true;
  _antwortlos.clear();
  _google_queue.clear();
  _google.reset();
  btn_captcha->hide();
  _bahnen.clear();
  if (sichtbar) {
    _bahnen.push_back(std::make_unique<Marktbahn>(this, ansicht));
  } else {
    const int anzahl = std::clamp(laufzeiten().bahnen, 1, 16);
    for (int i = 0; i < anzahl && i < _gesamt; ++i) _bahnen.push_back(std::make_unique<Marktbahn>(this));
  }
  _bedienung_sperren(true);
  fortschritt->setRange(0, _gesamt);
  fortschritt->setValue(0);
  fortschritt->show();
  _naechster_shop();
}

void MarktSucheDialog::abbrechen() {
  if (!_laeuft) return;
  _abbruch = true;
  _queue.clear();
  for (auto& bahn : _bahnen) bahn->beenden();
  if (_google) _google->beenden();
  _fertig(true);
}

void MarktSucheDialog::_lauf_beenden() {
  _abbruch = true;
  _laeuft = false;
  _queue.clear();
  _google_queue.clear();
  for (auto& bahn : _bahnen) bahn->beenden();
  if (_google) _google->beenden();
  _ladeschirm_verbergen();
}

void MarktSucheDialog::_fertig(bool abgebrochen) {
  _laeuft = false;
  _google_queue.clear();
  // Whatever is still pending belongs to the run that ends here.
  for (auto& bahn : _bahnen) bahn->beenden();
  if (_google) {
    _google->beenden();
    // The engine's page leaves the view; the window's own page comes back for previews.
    const QPointer<QWebEnginePage> eigene(seite);
    if (eigene && ansicht->page() != eigene) ansicht->setPage(eigene);
  }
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

// ---- the lanes ----

void MarktSucheDialog::_naechster_shop() {
  if (_abbruch || !_laeuft) return;
  QStringList gestartet;
  for (auto& bahn : _bahnen) {
    if (_queue.isEmpty()) break;
    if (!bahn->frei()) continue;
    const QString domain = _queue.takeFirst();
    _ampel(domain, u"…"_s, t(u"{shop}: wird durchsucht …"_s), u"neutral"_s);
    gestartet << domain;
    bahn->starten(domain);
    // Starting may end the run at once (an abort from a nested event loop).
    if (_abbruch || !_laeuft) return;
  }
  if (!gestartet.isEmpty() || !_queue.isEmpty()) {
    _fortschritt_melden();
    return;
  }
  for (const auto& bahn : _bahnen)
    if (!bahn->frei()) return;
  _google_start();
}

Marktbahn* MarktSucheDialog::_bahn_von(const QString& domain) const {
  for (const auto& bahn : _bahnen)
    if (!bahn->frei() && bahn->domain == domain) return bahn.get();
  if (_google && !_google->frei() && _google->domain == domain) return _google.get();
  return nullptr;
}

void MarktSucheDialog::_fortschritt_melden() {
  QStringList namen;
  for (const auto& bahn : _bahnen)
    if (!bahn->frei()) namen << _anzeigename(bahn->domain);
  if (!namen.isEmpty()) _ladeschirm_stand(t(u"Durchsuche {shop} …"_s).replace(u"{shop}"_s, namen.join(u", "_s)));
  _melden(t(u"Suche läuft – {n} von {gesamt} Händlern durchsucht …"_s)
              .replace(u"{n}"_s, QString::number(_erledigt))
              .replace(u"{gesamt}"_s, QString::number(_gesamt)),
          u"neutral"_s);
}

void MarktSucheDialog::_bahn_fertig(Marktbahn* bahn, Ausgang ausgang, std::vector<Markttreffer> hits) {
  if (!_laeuft || _abbruch) return;
  if (bahn == _google.get()) {
    _google_fertig(bahn, ausgang);
    return;
  }
  const QString domain = bahn->domain;
  switch (ausgang) {
    case Ausgang::treffer: {
      _gefunden_shops.insert(domain);
      const qsizetype n = static_cast<qsizetype>(hits.size());
      for (Markttreffer& hit : hits) treffer.push_back(std::move(hit));
      _ampel(domain, u"✓"_s, anzahl_text(n), u"gut"_s);
      _tabelle_fuellen();
      break;
    }
    case Ausgang::antwortet_nicht:
      _antwortlos.insert(domain);
      _ampel(domain, u"!"_s, t(u"{shop}: antwortet nicht"_s), u"fehler"_s);
      break;
    case Ausgang::zu_langsam:
      _ampel(domain, u"!"_s, t(u"{shop}: nicht rechtzeitig geladen"_s), u"fehler"_s);
      break;
    case Ausgang::abgestuerzt:
      _ampel(domain, u"!"_s, t(u"{shop}: Seite abgestürzt – übersprungen"_s), u"fehler"_s);
      break;
    case Ausgang::ungueltig:
      _ampel(domain, u"!"_s, t(u"{shop}: keine gültige Webadresse – übersprungen"_s), u"fehler"_s);
      break;
    case Ausgang::nichts:
    case Ausgang::google:
      _ampel(domain, u"–"_s, t(u"{shop}: nichts Passendes gefunden"_s), u"warnung"_s);
      break;
  }
  ++_erledigt;
  fortschritt->setValue(_erledigt);
  _fortschritt_melden();
  // Queued: the lane that reports is still inside its own callback.
  QTimer::singleShot(0, this, [selbst = QPointer<MarktSucheDialog>(this)] {
    if (selbst) fenster::abfangen(selbst.data(), fenster::verbindung_von(selbst->db), [&] { selbst->_naechster_shop(); });
  });
}

// ---- addresses and profiles ----

QString MarktSucheDialog::_such_url(const QString& domain) {
  if (_begriff.isEmpty()) return {};
  const auto vorlage = db->suchvorlage_holen(domain);
  if (!vorlage) return {};
  QString url = Datenbank::_wert(*vorlage, u"such_url"_s).text();
  if (!url.contains(u"{suche}"_s)) return {};
  url.replace(u"{suche}"_s, websuche::formular_kodieren(_begriff));
  // A stored address that is no web address is never loaded; the start page takes over.
  return _ladbar(QUrl(url)) ? url : QString();
}

QString MarktSucheDialog::_basis_url(const QString& domain) {
  const auto vorlage = db->suchvorlage_holen(domain);
  const QString such = vorlage ? Datenbank::_wert(*vorlage, u"such_url"_s).text() : QString();
  if (such.startsWith(u"http"_s)) {
    const QUrl url(such);
    if (_ladbar(url)) {
      // An address without the placeholder is the start page the user gave: used as it is.
      if (!such.contains(u"{suche}"_s)) return url.toString(QUrl::RemoveUserInfo);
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
        if (status != QWebEnginePage::NormalTerminationStatus && zeiger && zeiger == seite) _seite_aufsetzen(_profil);
      },
      Qt::QueuedConnection);
  if (alt && alt != neu) alt->deleteLater();
}

QStringList MarktSucheDialog::_rewe_profil_reihenfolge() {
  QStringList namen;
  const auto dazu = [&namen](const QString& name) {
    if (!name.isEmpty() && !namen.contains(name)) namen.append(name);
  };
  try {
    // The chain ties the chosen market to a cookie of one profile; the profiles its sources
    // use are the likeliest to hold it.
    for (const QString& profil : db->browserprofile_mit_adresse(u"rewe.de"_s)) {
      const QString name = profil.trimmed();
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

std::vector<Markttreffer> MarktSucheDialog::_filtern(const std::vector<Markttreffer>& roh, const QString& domain) {
  // A wholesaler's tile says where its price is instead of showing it; that is the price
  // column's to say ("Anmeldung nötig"), not part of the article's name.
  static const QRegularExpression ANMELDEHINWEIS(
      uR"(\s*[-–|·,:]?\s*\bPreis(?:\(e\)|e)?\s+(?:erst\s+)?(?:nach|mit)\s+(?:der\s+|einer\s+)?Anmeldung\b.*$)"_s,
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  std::vector<Markttreffer> passende;
  for (Markttreffer& hit : markt_filter::_filtern(roh, _begriff, domain, markt_filter::eigener_artikel(artikel, _begriff))) {
    // A hit counts for the retailer only when its address is the retailer's own: a link to
    // "b-shop.de" found while reading "shop.de" is not a hit of "shop.de".
    if (!hit.url.isEmpty() && !_gehoert_zu(hit.url, domain)) continue;
    const QString ohne = QString(hit.titel).remove(ANMELDEHINWEIS).trimmed();
    if (!ohne.isEmpty()) hit.titel = ohne;
    passende.push_back(std::move(hit));
  }
  return passende;
}

void MarktSucheDialog::_diagnose(const QString& zeile) { marktsuche::_rewe_diag(zeile); }

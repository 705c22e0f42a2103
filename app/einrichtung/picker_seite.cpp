// The live-page half of the article editor: loading, template offer, marking, image take-over,
// detection and the field test. Every page script runs in the program's script world; its
// answer is applied only while the window still shows the page it was sent to.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>

#include "anmeldepflicht.h"
#include "fenster.h"
#include "jsontext.h"
#include "rueckfrage.h"
#include "texte.h"
#include "picker.h"
#include "price_parse.h"
#include "sprache.h"
#include "theme.h"
#include "webjs.h"
#include "webjs_lesen.h"
#include "websuche_fenster.h"

using nlohmann::ordered_json;
using sprache::t;

namespace {

constexpr int MAX_ADRESSE = 500;    // image addresses kept from a page
constexpr int MAX_ZEILENWERT = 70;  // value shown per line of the data offer
constexpr int MAX_TITEL = 120;      // name taken from a web-search hit
constexpr int MAX_PREISTEXT = 4000; // page text handed to the price reader on the GUI thread

bool ist_webadresse(const QString& text) {
  return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool ist_bildfeld(const Feld& feld) { return db::ist_produktbild_feld(feld); }

// A row that was marked or detected anew no longer shows what an earlier field test read.
void vermerk_vergessen(std::vector<std::optional<ArtikelDialog::Testanzeige>>& vermerke, int zeile) {
  if (zeile >= 0 && zeile < int(vermerke.size())) vermerke[std::size_t(zeile)].reset();
}

// "12,99 EUR", or "12,99" without a currency; empty without an amount.
QString preistext(const price_parse::Preisfund& fund) {
  if (!fund.betrag) return {};
  return texte::trimmen(price_parse::format_de(fund.betrag) + QLatin1Char(' ') + fund.waehrung.value_or(QString()));
}

QString fallbacks_json(const Feld& feld) {
  ordered_json liste = ordered_json::array();
  for (const QString& weg : feld.selektor_alt.value_or(QStringList())) liste.push_back(texte::nach_utf8(weg));
  return jsontext::kompakt(liste);
}

// One entry of a read job: no name and no price flag, so exactly the field's own ways are tried.
ordered_json leseeintrag(const ordered_json& id, const Feld& feld) {
  ordered_json eintrag = ordered_json::object();
  eintrag["id"] = id;
  eintrag["selektor"] = texte::nach_utf8(feld.selektor);
  eintrag["selektor_alt"] = texte::nach_utf8(fallbacks_json(feld));
  return eintrag;
}

QString id_text(const ordered_json& id) {
  if (id.is_string()) return texte::aus_utf8(id.get<std::string>());
  if (id.is_number_integer()) return QString::number(id.get<qint64>());
  return {};
}

// A text value of a page's product data, trimmed; empty when missing or not text.
QString datentext(const ordered_json& daten, const QString& schluessel) {
  if (!daten.is_object()) return {};
  const auto it = daten.find(texte::nach_utf8(schluessel));
  return it != daten.end() && it->is_string() ? texte::trimmen(texte::aus_utf8(it->get<std::string>())) : QString();
}

QStringList namen_von(const Feldsatz& felder) {
  QStringList namen;
  for (const Feld& feld : felder) namen << feld.name;
  return namen;
}

// Stored field names as the interface shows them, joined for a message.
QString gezeigt(const QStringList& namen) {
  QStringList aus;
  for (const QString& name : namen) aus << sprache::feldname(name);
  return aus.join(QStringLiteral(", "));
}

// Marks each new document of the page with the number of its load: the script is set anew for
// every load and runs in the program's world as the document is created, so an older document
// never carries the number. The document counts as parsed once it is no longer "loading";
// deferred or module scripts that never arrive hold back DOMContentLoaded, not that.
const QString BEREIT_SKRIPT = QStringLiteral("lumeranthe_bereit");

void bereit_markieren(QWebEnginePage* seite, int ladung) {
  if (!seite) return;
  QWebEngineScriptCollection& skripte = seite->scripts();
  for (const QWebEngineScript& alt : skripte.find(BEREIT_SKRIPT)) skripte.remove(alt);
  QWebEngineScript skript;
  skript.setName(BEREIT_SKRIPT);
  skript.setInjectionPoint(QWebEngineScript::DocumentCreation);
  skript.setWorldId(quint32(webjs::welt()));
  skript.setRunsOnSubFrames(false);
  skript.setSourceCode(QStringLiteral("window.__wkLadung = %1;").arg(ladung));
  skripte.insert(skript);
}

QString geladen_text() { return t(QStringLiteral("Seite geladen. Feld auswählen und „Stelle auf der Seite festlegen“ drücken.")); }

QString laedt_noch_text() {
  return t(QStringLiteral("Die Seite lädt noch. Markieren, Erkennen und Testen gehen schon – fehlt etwas, kurz warten "
                          "oder die Seite neu laden."));
}

// Where the user logs in to a shop: the main window's button by its caption.
QString anmelden_knopf() { return t(QStringLiteral("Märkte / Profile")); }

QString ladefehler_text() {
  return t(QStringLiteral("Seite konnte nicht geladen werden. Adresse prüfen oder im Hauptfenster über „{knopf}“ "
                          "anmelden."))
      .replace(QStringLiteral("{knopf}"), anmelden_knopf());
}

// Two addresses of the same page: "http://laden.test/p" and "http://laden.test/p/" are one.
bool gleiche_seite(const QUrl& a, const QUrl& b) {
  const auto form = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
  return a.isValid() && b.isValid() && a.adjusted(form) == b.adjusted(form);
}

}  // namespace

// ---- small pieces ----

void ArtikelDialog::_seitenknoepfe(bool an) {
  for (QPushButton* knopf : {btn_markieren, btn_auto, btn_testen})
    if (knopf) knopf->setEnabled(an);
}

bool ArtikelDialog::_noch_aktuell(int stand) const {
  // The pointer is asked first: the view would make a fresh page when its own was released.
  if (stand != _seitenstand || !isVisible() || !_geladene_seite || !ansicht) return false;
  return ansicht->page() == _geladene_seite.data();
}

QString ArtikelDialog::_anzeige(int zeile) const {
  if (zeile < 0 || zeile >= int(_felder.size())) return {};
  const Feld& feld = _felder[std::size_t(zeile)];
  const QString wert = feld.wert.value_or(QString());
  if (!wert.isEmpty()) return wert;
  if (zeile < int(_testanzeige.size())) {
    const auto& vermerk = _testanzeige[std::size_t(zeile)];
    if (vermerk && vermerk->name == feld.name && vermerk->selektor == feld.selektor) return vermerk->text;
  }
  return QStringLiteral("—");
}

void ArtikelDialog::_skript(const QString& js, std::function<void(const QString&)> antwort) {
  if (!ansicht) return;
  QWebEnginePage* seite = ansicht->page();
  if (!seite) return;
  if (!antwort) {
    seite->runJavaScript(js, quint32(webjs::welt()));
    return;
  }
  const QPointer<ArtikelDialog> wache(this);
  const QPointer<QWebEnginePage> gefragt(seite);
  const int stand = _seitenstand;
  seite->runJavaScript(js, quint32(webjs::welt()), [wache, gefragt, stand, antwort](const QVariant& wert) {
    // A newer load counts the state on; a closed window is hidden and its page released.
    if (!wache || !gefragt || !wache->_noch_aktuell(stand)) return;
    if (!wache->ansicht || wache->ansicht->page() != gefragt) return;
    // Every answer is a slot of its own: behind the windows' boundary.
    fenster::abfangen(wache.data(), fenster::verbindung_von(wache->_datenbank),
                      [&] { antwort(wert.typeId() == QMetaType::QString ? wert.toString() : QString()); });
  });
}

// ---- loading ----

void ArtikelDialog::seite_laden() {
  if (!feld_url || !ansicht) return;
  QString adresse = texte::trimmen(feld_url->text());
  if (adresse.isEmpty()) {
    _adresse_melden(t(QStringLiteral("Bitte zuerst die Adresse der Produktseite eintragen.")), QStringLiteral("warnung"));
    feld_url->setFocus();
    return;
  }
  // Only a web page is loaded; "HTTPS://…" is complete and stays as typed.
  const std::optional<QString> ziel = picker::webadresse(adresse);
  if (!ziel) {
    _adresse_melden(t(QStringLiteral("Keine Webadresse: Geladen werden nur Seiten mit http:// oder https://.")),
                    QStringLiteral("warnung"));
    feld_url->setFocus();
    return;
  }
  if (*ziel != adresse) feld_url->setText(*ziel);
  _adresshinweis_verbergen();
  ++_seitenstand;
  _melden(t(QStringLiteral("Seite wird geladen …")));
  _angefragt = QUrl(*ziel);
  ansicht->load(_angefragt);
}

void ArtikelDialog::_seite_verbinden(QWebEnginePage* seite) {
  if (!seite) return;
  connect(seite, &QWebEnginePage::loadingChanged, this,
          fenster::grenze(this, _datenbank, [this, seite](const QWebEngineLoadingInfo& info) {
            if (ansicht && ansicht->page() == seite && info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
              _ladefehler(info);
          }));
}

void ArtikelDialog::_laden_begonnen() {
  ++_seitenstand;  // answers for the document being replaced are dropped
  _automatik_beenden();
  if (_poll) _poll->stop();
  _ziel.reset();
  _laedt = true;
  _seite_bereit = false;
  bereit_markieren(ansicht ? ansicht->page() : nullptr, ++_ladung);
  _seitenknoepfe(false);
  if (_status_titel && _status_titel->text() != t(QStringLiteral("Seite wird geladen …")))
    _melden(t(QStringLiteral("Seite wird geladen …")));  // also for a link followed on the page
  const int sekunden = _datenbank ? _datenbank->einstellung(einstellungstabelle::timeout_s) : 45;
  if (_ladefrist) _ladefrist->start(std::clamp(sekunden, 1, 600) * 1000);
  if (_bereitschaft) {
    _bereitschaft->setInterval(bereit_takt_ms);
    _bereitschaft->start();
  }
}

void ArtikelDialog::_bereit_pruefen() {
  QWebEnginePage* seite = ansicht ? ansicht->page() : nullptr;
  if (!_laedt || !seite) return;
  const QPointer<ArtikelDialog> wache(this);
  const QPointer<QWebEnginePage> gefragt(seite);
  const int ladung = _ladung;
  seite->runJavaScript(QStringLiteral("window.__wkLadung === %1 && document.readyState !== 'loading'").arg(ladung),
                       quint32(webjs::welt()),
                       [wache, gefragt, ladung](const QVariant& wert) {
                         if (!wache || !gefragt || !wache->_laedt || wache->_ladung != ladung) return;
                         if (!wache->ansicht || wache->ansicht->page() != gefragt) return;
                         if (wert.toBool())
                           fenster::abfangen(wache.data(), fenster::verbindung_von(wache->_datenbank),
                                             [&] { wache->_bereit_machen(false); });
                       });
}

void ArtikelDialog::_bereit_machen(bool noch_ladend) {
  if (!_laedt || !ansicht) return;
  if (!noch_ladend && _bereitschaft) _bereitschaft->stop();
  if (_ladefrist) _ladefrist->stop();
  if (_seite_bereit) {
    // Usable since the time-out; the document now parsed gets the picker too.
    _picker_sichern();
    if (_status_titel && _status_titel->text() == laedt_noch_text()) _melden(geladen_text(), QStringLiteral("gut"));
    return;
  }
  _seite_bereit = true;
  _geladene_seite = ansicht->page();
  _geladen_vermerken();
  _skript(webjs::PICKER_JS());
  _seitenknoepfe(true);
  if (noch_ladend)
    _melden(laedt_noch_text(), QStringLiteral("warnung"));
  else
    _melden(geladen_text(), QStringLiteral("gut"));
  _automatik_starten();
}

void ArtikelDialog::_picker_sichern() {
  _skript(webjs::PICKER_JS());
  // A marking begun on the page as it stood at the time-out waits for a click on this one.
  if (_ziel) _skript(QStringLiteral("if (!window.__wkActive && !window.__wkResult) { ") + webjs::SCHARF_JS() + u'}');
}

void ArtikelDialog::_ladefehler(const QWebEngineLoadingInfo& info) {
  // Only the failure of the load just reported: the generic message is still showing.
  if (_laedt || _seite_bereit || !_status_titel || _status_titel->text() != ladefehler_text()) return;
  // A load stopped by a newer one reports no failure: a failure here is the load the user
  // asked for when "Seite laden" started one and nothing loaded since.
  Ladefehler fehler;
  for (const QUrl& adresse : {info.url(), ansicht ? ansicht->url() : QUrl(), _angefragt})
    if (adresse.isValid() && !adresse.isEmpty()) fehler.adressen << adresse;
  fehler.vom_feld = _angefragt.isValid() && !_angefragt.isEmpty();
  fehler.grund = ladefehler_text();
  _angefragt = QUrl();
  _letzter_ladefehler = std::move(fehler);
  const int code = info.errorCode();
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && (code == 404 || code == 410)) {
    _ladefehler_melden(t(QStringLiteral("Seite nicht gefunden (Fehler {code}). Bitte die Adresse prüfen."))
                           .replace(QStringLiteral("{code}"), QString::number(code)));
  } else if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    _ladefehler_melden(t(QStringLiteral("Die Seite antwortet mit Fehler {code}. Adresse prüfen oder im Hauptfenster "
                                        "über „{knopf}“ anmelden."))
                           .replace(QStringLiteral("{code}"), QString::number(code))
                           .replace(QStringLiteral("{knopf}"), anmelden_knopf()));
  } else if (info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
             info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain) {
    _ladefehler_melden(t(QStringLiteral("Seite nicht erreichbar. Adresse und Internetverbindung prüfen.")));
  } else {
    _ladefehler_melden(ladefehler_text());
  }
}

void ArtikelDialog::_geladen_vermerken() {
  const QUrl gezeigt = ansicht ? ansicht->url() : QUrl();
  if (_letzter_ladefehler)
    for (const QUrl& fehlgeschlagen : _letzter_ladefehler->adressen)
      if (gleiche_seite(fehlgeschlagen, gezeigt) || gleiche_seite(fehlgeschlagen, _angefragt)) {
        _letzter_ladefehler.reset();
        break;
      }
  _angefragt = QUrl();
}

void ArtikelDialog::_ladefehler_melden(const QString& grund) {
  if (_letzter_ladefehler) _letzter_ladefehler->grund = grund;
  // Only the field's own load fails at the field; a link followed on the page fails in the
  // status box alone.
  if (_letzter_ladefehler && _letzter_ladefehler->vom_feld)
    _adresse_melden(grund, QStringLiteral("fehler"));
  else
    _melden(grund, QStringLiteral("fehler"));
}

std::optional<QString> ArtikelDialog::_ladefehler_fuer(const QString& adresse) const {
  if (!_letzter_ladefehler) return std::nullopt;
  const QUrl gesucht(adresse);
  for (const QUrl& fehlgeschlagen : _letzter_ladefehler->adressen)
    if (gleiche_seite(gesucht, fehlgeschlagen)) return _letzter_ladefehler->grund;
  return std::nullopt;
}

void ArtikelDialog::_geladen(bool ok) {
  const bool war_bereit = _laedt && _seite_bereit && ansicht && ansicht->page() == _geladene_seite.data();
  _laedt = false;
  if (ok) _geladen_vermerken();
  if (_bereitschaft) _bereitschaft->stop();
  if (_ladefrist) _ladefrist->stop();
  if (ok && war_bereit) {
    // The document was usable before its last image arrived: a marking, detection or offer
    // under way goes on.
    _picker_sichern();
    if (_status_titel && _status_titel->text() == laedt_noch_text()) _melden(geladen_text(), QStringLiteral("gut"));
    return;
  }
  ++_seitenstand;
  _seite_bereit = ok;
  _geladene_seite = ansicht ? ansicht->page() : nullptr;
  if (_poll) _poll->stop();
  _ziel.reset();
  if (!ok) {
    _seitenknoepfe(false);
    // The reason follows from the page's loading report (_ladefehler), which comes next.
    _melden(ladefehler_text(), QStringLiteral("fehler"));
    return;
  }
  // Installed disarmed: the user's first click on a fresh page (a cookie banner, say) belongs
  // to the page; only a marking arms the picker.
  _skript(webjs::PICKER_JS());
  _seitenknoepfe(true);
  _melden(geladen_text(), QStringLiteral("gut"));
  _automatik_starten();
}

void ArtikelDialog::websuche_oeffnen() {
  QString suchtext = feld_bezeichnung ? texte::trimmen(feld_bezeichnung->text()) : QString();
  if (suchtext.isEmpty() && feld_nummer) suchtext = texte::trimmen(feld_nummer->text());
  const QString shop = feld_url ? db::domain_von(texte::trimmen(feld_url->text())) : QString();
  const Farben farben = theme::palette(_dunkel);
  WebsucheDialog suche(this, suchtext, shop, _profilname(), &farben, _datenbank);
  const QPointer<ArtikelDialog> wache(this);
  const int ergebnis = suche.exec();
  if (!wache || ergebnis != QDialog::Accepted) return;
  const QString adresse = texte::trimmen(suche.adresse);
  // The address comes from a result page: only a web address goes into the field.
  if (adresse.isEmpty() || !ist_webadresse(adresse) || !feld_url) return;
  feld_url->setText(adresse);
  const QString titel = texte::trimmen(suche.titel);
  if (!titel.isEmpty() && feld_bezeichnung && texte::ist_leer(feld_bezeichnung->text()))
    feld_bezeichnung->setText(texte::anfang(titel, MAX_TITEL));
  _melden(t(QStringLiteral("Adresse übernommen – die Seite wird geladen.")), QStringLiteral("gut"));
  QTimer::singleShot(laden_verzoegerung_ms, this, fenster::grenze(this, _datenbank, [this] {
    if (isVisible()) seite_laden();
  }));
}

void ArtikelDialog::adresse_uebernehmen() {
  const QString adresse = ansicht ? ansicht->url().toString() : QString();
  // Only a web page is an address of a product page (not about:blank, data: or a file).
  if (adresse.isEmpty() || !ist_webadresse(adresse)) {
    _melden(t(QStringLiteral("Rechts steht noch keine Seite.")), QStringLiteral("warnung"));
    return;
  }
  if (feld_url) feld_url->setText(adresse);
  const QString shop = db::domain_von(adresse);
  _melden(t(QStringLiteral("Adresse übernommen: ")) + (shop.isEmpty() ? adresse : shop), QStringLiteral("gut"));
}

// ---- template offer ----

bool ArtikelDialog::_vorlage_anbieten() {
  if (!_datenbank || _vorlage_geprueft) return false;
  if (db::hat_eingerichtete_nutzfelder(_felder)) {
    _vorlage_geprueft = true;
    return false;
  }
  const QString domain = feld_url ? db::domain_von(texte::trimmen(feld_url->text())) : QString();
  if (domain.isEmpty()) return false;  // no shop yet: a later load may offer
  _datenbank->varianten_nachziehen(domain);
  _kandidaten = _datenbank->varianten(domain);
  _vorlage_geprueft = true;
  if (_kandidaten.empty()) {
    const int stand = _seitenstand;
    QTimer::singleShot(erkennung_verzoegerung_ms, this, fenster::grenze(this, _datenbank, [this, stand] {
      if (_noch_aktuell(stand)) _automatisch_erkennen();
    }));
    return false;
  }
  std::vector<ordered_json> auftrag;
  for (std::size_t k = 0; k < _kandidaten.size(); ++k)
    for (std::size_t f = 0; f < _kandidaten[k].felder.size(); ++f)
      auftrag.push_back(leseeintrag(texte::nach_utf8(QStringLiteral("%1:%2").arg(k).arg(f)), _kandidaten[k].felder[f]));
  const int anzahl = int(_kandidaten.size());
  _fortschritt((anzahl == 1 ? t(QStringLiteral("1 Vorlage von {domain} wird auf dieser Seite ausprobiert …"))
                             : t(QStringLiteral("{anzahl} Vorlagen von {domain} werden auf dieser Seite ausprobiert …")))
                   .replace(QStringLiteral("{anzahl}"), QString::number(anzahl))
                   .replace(QStringLiteral("{domain}"), domain));
  _skript(webjs::extract_many_js(auftrag), [this, domain](const QString& ergebnis) { _vorlage_bewerten(ergebnis, domain); });
  return true;
}

void ArtikelDialog::_vorlage_bewerten(const QString& ergebnis, const QString& domain) {
  if (_kandidaten.empty()) return;
  std::map<QString, QString> gelesen;
  for (const webjs::Rohtreffer& treffer : webjs::Leseergebnis::aus_text(ergebnis).treffer)
    if (treffer.ok) gelesen[id_text(treffer.id)] = treffer.text;

  struct Wertung {
    int punkte = 0, treffer = 0, pflicht = 0, position = 0;
    auto schluessel() const { return std::tuple(punkte, treffer, pflicht, position); }
  };
  std::optional<Wertung> beste;
  for (std::size_t k = 0; k < _kandidaten.size(); ++k) {
    Wertung w;
    w.position = int(k);
    const Feldsatz& felder = _kandidaten[k].felder;
    for (std::size_t f = 0; f < felder.size(); ++f) {
      if (ist_bildfeld(felder[f])) continue;
      ++w.pflicht;
      const auto it = gelesen.find(QStringLiteral("%1:%2").arg(k).arg(f));
      if (it == gelesen.end() || it->second.isEmpty()) continue;
      ++w.treffer;
      if (felder[f].ist_preis)
        w.punkte += price_parse::find_price(texte::anfang(it->second, MAX_PREISTEXT)).betrag ? 3 : 1;
      else
        w.punkte += 2;
    }
    // Descending in every key: among full ties the later candidate wins.
    if (!beste || w.schluessel() > beste->schluessel()) beste = w;
  }
  if (!beste || beste->treffer == 0) {
    _anmeldung_oder(t(QStringLiteral("Für diesen Shop gibt es zwar Vorlagen, aber keine passt auf diese Seite. Das "
                                     "ist offenbar ein weiterer Seitentyp – bitte die Felder markieren und als neue "
                                     "Vorlage speichern.")),
                    QStringLiteral("warnung"));
    return;
  }
  const Variante sieger = _kandidaten[std::size_t(beste->position)];
  QString text = t(QStringLiteral("Diese Seite passt zur Vorlage „{name}“.\n\nFelder: {namen}\nAuf dieser Seite gelesen: "
                                  "{treffer} von {gesamt}\n\n"))
                     .replace(QStringLiteral("{name}"), sieger.name)
                     .replace(QStringLiteral("{namen}"), gezeigt(namen_von(sieger.felder)))
                     .replace(QStringLiteral("{treffer}"), QString::number(beste->treffer))
                     .replace(QStringLiteral("{gesamt}"), QString::number(beste->pflicht));
  text += beste->treffer == beste->pflicht
              ? t(QStringLiteral("Soll sie für diesen Artikel übernommen werden?"))
              : t(QStringLiteral("Nicht alle Felder wurden gefunden – möglicherweise ist es doch ein anderer "
                                 "Seitentyp. Trotzdem übernehmen?"));
  const QPointer<ArtikelDialog> wache(this);
  const auto antwort = rueckfrage::frage(this, t(QStringLiteral("Passende Vorlage gefunden")), text,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (!wache) return;
  if (antwort != QMessageBox::Yes) {
    _melden(t(QStringLiteral("Vorlage nicht übernommen – Felder von Hand markieren.")));
    return;
  }
  Feldsatz neu;
  for (const Feld& feld : sieger.felder) {
    Feld kopie;
    kopie.name = feld.name;
    kopie.selektor = feld.selektor;
    kopie.selektor_alt = feld.selektor_alt.value_or(QStringList());
    kopie.ist_preis = feld.ist_preis;
    kopie.wert = QString();
    neu.push_back(std::move(kopie));
  }
  _felder = db::produktbild_ergaenzen(neu);
  _testanzeige.clear();
  _vorlage_name = sieger.name;
  tabelle_fuellen();
  _melden(t(QStringLiteral("Vorlage „{name}“ von {domain} übernommen – die Werte werden gleich getestet."))
              .replace(QStringLiteral("{name}"), sieger.name)
              .replace(QStringLiteral("{domain}"), domain),
          QStringLiteral("gut"));
  const int stand = _seitenstand;
  QTimer::singleShot(test_verzoegerung_ms, this, fenster::grenze(this, _datenbank, [this, stand] {
    if (_noch_aktuell(stand)) testen();
  }));
}

// ---- marking ----

void ArtikelDialog::markieren_starten() {
  const auto zeile = _gewaehlte_zeile();
  if (!zeile || *zeile < 0 || *zeile >= int(_felder.size())) {
    _melden(t(QStringLiteral("Bitte zuerst ein Feld in der Liste auswählen.")), QStringLiteral("warnung"));
    return;
  }
  _automatik_beenden();
  _ziel = *zeile;
  ++_markierstand;
  _skript(webjs::PICKER_JS());
  _skript(webjs::SCHARF_JS());
  if (_poll) _poll->start();
  _melden(t(QStringLiteral("Festlegen für „{name}“ – rechts auf der Seite auf die passende Stelle klicken. "
                           "Solange sind die Links der Seite gesperrt."))
              .replace(QStringLiteral("{name}"), sprache::feldname(_felder[std::size_t(*zeile)].name)));
}

void ArtikelDialog::_abfragen() {
  if (!_ziel) return;
  const int markierung = _markierstand;
  _skript(webjs::POLL_JS(), [this, markierung](const QString& ergebnis) {
    if (!_ziel || markierung != _markierstand) return;
    const auto auswahl = Elementauswahl::aus_json(ergebnis);
    if (!auswahl) return;  // nothing clicked yet: keep polling
    const int zeile = *_ziel;
    if (_poll) _poll->stop();
    _ziel.reset();
    _klick_uebernehmen(*auswahl, zeile);
  });
}

void ArtikelDialog::_klick_uebernehmen(const Elementauswahl& auswahl, int zeile) {
  if (zeile < 0 || zeile >= int(_felder.size())) return;
  Feld& feld = _felder[std::size_t(zeile)];
  vermerk_vergessen(_testanzeige, zeile);
  feld.selektor = auswahl.selektor;
  feld.selektor_alt = auswahl.varianten;
  const auto zeile_zeigen = [this, zeile] {
    tabelle_fuellen();
    if (feldtabelle && zeile < feldtabelle->rowCount()) feldtabelle->selectRow(zeile);
  };

  if (ist_bildfeld(feld)) {
    feld.wert = QString();
    zeile_zeigen();
    const QString name = feld.name;
    const QString selektor = feld.selektor;
    _skript(webjs::extract_js(selektor), [this, zeile, name, selektor, zeile_zeigen](const QString& ergebnis) {
      // The row may have been removed or marked anew while the page was reading.
      if (zeile >= int(_felder.size())) return;
      Feld& bild = _felder[std::size_t(zeile)];
      if (bild.name != name || bild.selektor != selektor) return;
      const auto wert = jsontext::lesen(ergebnis);
      QString adresse;
      if (wert && wert->is_object() && wert->value("ok", false) == true) {
        const auto text = wert->find("text");
        if (text != wert->end() && text->is_string()) adresse = texte::trimmen(texte::aus_utf8(text->get<std::string>()));
      }
      if (ist_webadresse(adresse)) {
        adresse = texte::anfang(adresse, MAX_ADRESSE);
        bild.wert = adresse;
        _bild_url = adresse;
        zeile_zeigen();
        _melden(t(QStringLiteral("„{name}“ erkannt: {wert}"))
                    .replace(QStringLiteral("{name}"), sprache::feldname(name))
                    .replace(QStringLiteral("{wert}"), adresse),
                QStringLiteral("gut"));
      } else {
        bild.wert = QString();
        zeile_zeigen();
        _melden(t(QStringLiteral("An dieser Stelle wurde keine Bildadresse erkannt. Bitte direkt auf das Produktfoto "
                                 "klicken; das Feld bleibt bis dahin leer.")),
                QStringLiteral("warnung"));
      }
    });
    return;
  }

  if (feld.ist_preis) {
    const auto fund = price_parse::find_price(auswahl.text);
    if (!fund.betrag) {
      feld.wert = auswahl.text;
      zeile_zeigen();
      _melden(t(QStringLiteral("„{name}“ markiert, aber darin steht keine Zahl: „{text}“"))
                  .replace(QStringLiteral("{name}"), sprache::feldname(feld.name))
                  .replace(QStringLiteral("{text}"), auswahl.text),
              QStringLiteral("warnung"));
      return;
    }
    feld.wert = preistext(fund);
    _staffel_zum_klick(*fund.betrag, feld.name, feld.wert.value_or(QString()));
  } else {
    feld.wert = auswahl.text;
  }
  zeile_zeigen();
  _melden(t(QStringLiteral("„{name}“ erkannt: {wert}"))
              .replace(QStringLiteral("{name}"), sprache::feldname(feld.name))
              .replace(QStringLiteral("{wert}"), feld.wert.value_or(QString())),
          QStringLiteral("gut"));
}

// A price marked in a tier table (or equal to one of its tiers) brings the whole table along.
void ArtikelDialog::_staffel_zum_klick(double betrag, const QString& name, const QString& wert) {
  const QStringList vorher = namen_von(_felder);
  _skript(webjs::daten_lesen_js(), [this, betrag, name, wert, vorher](const QString& antwort) {
    if (vorher != namen_von(_felder)) return;
    const auto daten = jsontext::lesen(antwort);
    if (!daten || !daten->is_object()) return;
    const price_parse::Staffeln stufen =
        price_parse::staffeln_aus_text(texte::anfang(datentext(*daten, QStringLiteral("staffelpreis")), MAX_PREISTEXT),
                                       texte::anfang(datentext(*daten, QStringLiteral("staffelmenge")), MAX_PREISTEXT));
    if (stufen.size() < 2 ||
        std::none_of(stufen.begin(), stufen.end(), [&](const auto& s) { return std::abs(s.preis - betrag) < 0.005; }))
      return;
    if (_staffeln_uebernehmen(*daten).isEmpty()) return;
    tabelle_fuellen();
    _melden(t(QStringLiteral("„{name}“ erkannt: {wert} – dazu die Staffel mit {anzahl} Stufen übernommen."))
                .replace(QStringLiteral("{name}"), sprache::feldname(name))
                .replace(QStringLiteral("{wert}"), wert)
                .replace(QStringLiteral("{anzahl}"), QString::number(stufen.size())),
            QStringLiteral("gut"));
  });
}

// ---- detection ----

void ArtikelDialog::auto_suchen() {
  _automatik_beenden();
  // The detection script builds its selectors with the picker's path functions.
  _skript(webjs::PICKER_JS());
  _fortschritt(t(QStringLiteral("Seite wird untersucht …")));
  const QStringList namen = namen_von(_felder);
  _skript(webjs::erkennen_js(_felder, _preisbasis()),
          [this, namen](const QString& ergebnis) { _erkennung_auswerten(ergebnis, namen); });
}

// ---- automatic answer after a load ----

int ArtikelDialog::_wartezeit_ms() const {
  const int eigen = feld_warte ? feld_warte->value() : 0;
  if (eigen > 0) return std::min(eigen, 60000);
  return _datenbank ? std::clamp(_datenbank->einstellung(einstellungstabelle::warte_ms), 0, 60000) : 2500;
}

void ArtikelDialog::_automatik_starten() {
  _automatik = Automatik{};
  _automatik.phase = Automatikphase::beruhigen;
  _automatik.stand = _seitenstand;
  _automatik.uhr.start();
  _automatik.frist_ms = _wartezeit_ms();
  const int stand = _seitenstand;
  QTimer::singleShot(angebot_verzoegerung_ms, this, fenster::grenze(this, _datenbank, [this, stand] {
    if (_noch_aktuell(stand)) _ruhe_abfragen();
  }));
}

void ArtikelDialog::_automatik_beenden() { _automatik.phase = Automatikphase::aus; }

void ArtikelDialog::_ruhe_abfragen() {
  if (_automatik.phase == Automatikphase::aus || _automatik.stand != _seitenstand) return;
  const QString selektor = _automatik.phase == Automatikphase::beobachten ? _automatik.selektor : QString();
  _skript(webjs::seitenruhe_js(selektor),
          [this](const QString& antwort) { _ruhe_auswerten(webjs::Seitenruhe::aus_json(antwort)); });
}

void ArtikelDialog::_ruhe_auswerten(const webjs::Seitenruhe& ruhe) {
  if (_automatik.phase == Automatikphase::aus || _automatik.stand != _seitenstand) return;
  const bool ruhig = ruhe.ruhig_ms >= ruhe_ms;
  const bool um = _automatik.uhr.elapsed() >= _automatik.frist_ms;
  _automatik.zaehler_jetzt = ruhe.zaehler;
  if (_automatik.phase == Automatikphase::beruhigen) {
    if (ruhig || um) {
      // The offer, or for a shop without templates the detection, takes over from here.
      _automatik.phase = Automatikphase::aus;
      _vorlage_anbieten();
      return;
    }
  } else if (!_automatik.erkennt) {
    if (!_automatik.ausgang) _automatik.ausgang = ruhe.text;
    const bool geaendert = _automatik.selektor.isEmpty() ? ruhe.zaehler != _automatik.zaehler
                                                         : ruhe.text != *_automatik.ausgang;
    if (geaendert && (ruhig || um)) {
      _automatisch_erkennen();
      return;
    }
    if (um && !geaendert) {
      _automatik.phase = Automatikphase::aus;
      _erkennung_auswerten(_automatik.ergebnis, _automatik.namen);
      return;
    }
  }
  const int stand = _seitenstand;
  QTimer::singleShot(ruhe_takt_ms, this, fenster::grenze(this, _datenbank, [this, stand] {
    if (_noch_aktuell(stand)) _ruhe_abfragen();
  }));
}

void ArtikelDialog::_automatisch_erkennen() {
  if (_automatik.stand != _seitenstand) return;
  _automatik.phase = Automatikphase::beobachten;
  _automatik.erkennt = true;
  _skript(webjs::PICKER_JS());
  _fortschritt(t(QStringLiteral("Seite wird untersucht …")));
  const QStringList namen = namen_von(_felder);
  const qint64 zaehler = _automatik.zaehler_jetzt;
  _skript(webjs::erkennen_js(_felder, _preisbasis()), [this, namen, zaehler](const QString& ergebnis) {
    if (_automatik.phase != Automatikphase::beobachten) return;
    _automatik.zaehler = zaehler;
    _automatik_erkannt(ergebnis, namen);
  });
}

void ArtikelDialog::_automatik_erkannt(const QString& ergebnis, const QStringList& namen) {
  _automatik.erkennt = false;
  _automatik.ergebnis = ergebnis;
  _automatik.namen = namen;
  _automatik.selektor.clear();
  _automatik.ausgang.reset();
  const auto erkennung = webjs::Erkennungsergebnis::aus_json(ergebnis);
  if (const std::optional<Feld> preis = _seitenpreis(erkennung.seite)) _automatik.selektor = preis->selektor;
  if (_automatik.uhr.elapsed() >= _automatik.frist_ms) {
    _automatik.phase = Automatikphase::aus;
    _erkennung_auswerten(ergebnis, namen);
    return;
  }
  _ruhe_abfragen();
}

QStringList ArtikelDialog::_staffeln_uebernehmen(const ordered_json& daten) {
  const auto text_von = [&daten](const QString& schluessel) { return datentext(daten, schluessel); };
  // Both or neither: prices without their quantities say nothing a run could store.
  if (text_von(QStringLiteral("staffelpreis")).isEmpty() || text_von(QStringLiteral("staffelmenge")).isEmpty()) return {};
  QStringList gesetzt;
  for (const webjs::Datenschluessel& zeile : webjs::DATEN_SCHLUESSEL()) {
    if (zeile.schluessel != QLatin1String("staffelpreis") && zeile.schluessel != QLatin1String("staffelmenge")) continue;
    const QString weg = QLatin1Char('@') + zeile.schluessel;
    auto feld = std::find_if(_felder.begin(), _felder.end(), [&](const Feld& f) { return f.name == zeile.feldname; });
    // A place the user marked for it stays.
    if (feld != _felder.end() && !texte::ist_leer(feld->selektor) && !feld->selektor.startsWith(u'@')) continue;
    if (feld == _felder.end()) {
      // Before the image field, which stays last.
      const auto bild = std::find_if(_felder.begin(), _felder.end(), [](const Feld& f) { return ist_bildfeld(f); });
      feld = _felder.insert(bild, Feld{zeile.feldname, QString(), QStringList(), zeile.preis, QString()});
      _testanzeige.clear();
    } else {
      vermerk_vergessen(_testanzeige, int(feld - _felder.begin()));
    }
    feld->selektor = weg;
    feld->selektor_alt = QStringList();
    feld->ist_preis = zeile.preis;
    feld->wert = text_von(zeile.schluessel);
    gesetzt << zeile.feldname;
  }
  return gesetzt;
}

void ArtikelDialog::_fortschritt(const QString& text) {
  if (_status_titel && _status_titel->text() == laedt_noch_text()) return;
  _melden(text);
}

void ArtikelDialog::_erkennung_auswerten(const QString& ergebnis, const QStringList& namen) {
  // The places are indexed by field position: they belong to the field list they were asked for.
  if (namen != namen_von(_felder)) return;
  const auto erkennung = webjs::Erkennungsergebnis::aus_json(ergebnis);
  const ordered_json& daten = erkennung.daten;
  const auto text_von = [&daten](const char* schluessel) { return datentext(daten, QString::fromLatin1(schluessel)); };
  // The image address is kept whether or not the data are taken; only a web address is kept.
  const QString bild = texte::anfang(text_von("image"), MAX_ADRESSE);
  if (!bild.isEmpty() && ist_webadresse(bild)) _bild_url = bild;
  Feldsatz vorschlag = webjs::vorschlag_aus_daten(daten);
  const QString waehrung = text_von("currency").isEmpty() ? QStringLiteral("EUR") : text_von("currency");
  const std::optional<Feld> seitenpreis = _seitenpreis(erkennung.seite);
  const std::optional<double> seitenbetrag =
      seitenpreis ? price_parse::find_price(seitenpreis->wert.value_or(QString())).betrag : std::nullopt;
  if (!vorschlag.empty() && webjs::datenpreis_gilt(daten, seitenbetrag, erkennung.preisbild)) {
    _daten_anbieten(vorschlag, waehrung);
    return;
  }
  // Without a declared price that holds, the data keep their other fields and the price
  // comes from the page. An offer is worth a box only for fields the shop declares: the
  // image is taken anyway, a struck-through price or tiers were read off the page.
  std::erase_if(vorschlag, [](const Feld& f) { return f.selektor == QLatin1String("@price"); });
  const bool angegeben = std::any_of(vorschlag.begin(), vorschlag.end(), [](const Feld& f) {
    return !db::ist_produktbild_feld(f) && !webjs::ist_seitenbefund(f.selektor.mid(1));
  });
  if (!angegeben) {
    _von_der_seite_uebernehmen(erkennung.seite, daten);
    return;
  }
  if (seitenpreis) vorschlag.insert(vorschlag.begin(), *seitenpreis);
  _daten_anbieten(vorschlag, waehrung);
}

// The price the detection found for the first price field of the list, as that field with
// the found place and the amount; none when it found no amount.
std::optional<Feld> ArtikelDialog::_seitenpreis(const std::vector<webjs::Stellenfund>& seite) const {
  for (const webjs::Stellenfund& fund : seite) {
    if (fund.index < 0 || fund.index >= int(_felder.size())) continue;
    const Feld& feld = _felder[std::size_t(fund.index)];
    if (!feld.ist_preis || fund.art != QLatin1String("preis")) continue;
    if (!fund.gefunden) return std::nullopt;
    const auto preis = price_parse::find_price(fund.text);
    if (!preis.betrag) return std::nullopt;
    Feld aus;
    aus.name = feld.name;
    aus.selektor = fund.selektor;
    aus.selektor_alt = fund.varianten;
    aus.ist_preis = true;
    aus.wert = preistext(preis);
    return aus;
  }
  return std::nullopt;
}

void ArtikelDialog::_daten_anbieten(const Feldsatz& vorschlag, const QString& waehrung) {
  QStringList angegeben;  // declared by the shop
  QStringList gesehen;    // found on the page by the reader's own heuristics
  bool ersetzt_markiertes = false;
  for (const Feld& feld : vorschlag) {
    QString wert = feld.wert.value_or(QString());
    const bool datenweg = feld.selektor.startsWith(u'@');
    if (datenweg && feld.ist_preis && !wert.contains(QLatin1Char('|'))) {
      if (const auto zahl = price_parse::zahl_aus_daten(wert)) wert = price_parse::format_de(zahl) + QLatin1Char(' ') + waehrung;
    }
    const QString zeile =
        QStringLiteral("    ") + sprache::feldname(feld.name) + QStringLiteral(":  ") + texte::anfang(wert, MAX_ZEILENWERT);
    // A place on the page (the detected price) is no declared value either.
    (!datenweg || webjs::ist_seitenbefund(feld.selektor.mid(1)) ? gesehen : angegeben) << zeile;
    for (const Feld& da : _felder)
      if (da.name == feld.name && !texte::ist_leer(da.selektor) && da.selektor != feld.selektor) ersetzt_markiertes = true;
  }
  QString text =
      t(QStringLiteral("Dieser Shop liefert seine Produktdaten maschinenlesbar mit.")) + QStringLiteral("\n\n") +
      t(QStringLiteral("Das ist der beste Fall: die Werte stehen im Quelltext, sind eindeutig benannt und gehen auch "
                       "dann nicht kaputt, wenn der Shop sein Aussehen ändert. Anklicken auf der Seite ist dafür nicht "
                       "nötig.\n\n")) +
      angegeben.join(QLatin1Char('\n'));
  if (!gesehen.isEmpty())
    text += t(QStringLiteral("\n\nDazu auf der Seite abgelesen (nicht maschinenlesbar angegeben, bitte prüfen):\n")) +
            gesehen.join(QLatin1Char('\n'));
  text += t(QStringLiteral("\n\nDiese Felder übernehmen?"));
  // Taking over replaces fields of the same name; one the user has already placed is not
  // replaced by the Enter key.
  const QPointer<ArtikelDialog> wache(this);
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::information, t(QStringLiteral("Produktdaten gefunden")),
                                    text,
                                    {t(QStringLiteral("Felder übernehmen")), t(QStringLiteral("Lieber selbst markieren"))},
                                    ersetzt_markiertes ? 1 : 0, 1);
  if (!wache) return;
  if (wahl != 0) {
    _melden(t(QStringLiteral("Gut – dann Feld auswählen und „Stelle auf der Seite festlegen“ drücken.")));
    return;
  }
  for (const Feld& neu : vorschlag) {
    Feld feld;
    feld.name = neu.name;
    feld.selektor = neu.selektor;
    feld.selektor_alt = neu.selektor_alt.value_or(QStringList());
    feld.ist_preis = neu.ist_preis;
    feld.wert = neu.wert.value_or(QString());
    const auto gleich = std::find_if(_felder.begin(), _felder.end(), [&](const Feld& f) { return f.name == neu.name; });
    if (gleich != _felder.end()) {
      vermerk_vergessen(_testanzeige, int(gleich - _felder.begin()));
      *gleich = std::move(feld);
    } else {
      _felder.push_back(std::move(feld));
    }
  }
  // The image field stays last and single, also when the data brought one.
  _felder = db::produktbild_ergaenzen(_felder);
  tabelle_fuellen();
  // The count and the promise speak of the declared data fields only, not of a price or tiers
  // read off the page (the box listed those apart as not declared).
  const auto aus_daten = std::count_if(vorschlag.begin(), vorschlag.end(), [](const Feld& f) {
    return f.selektor.startsWith(u'@') && !webjs::ist_seitenbefund(f.selektor.mid(1));
  });
  _melden((aus_daten == 1
               ? t(QStringLiteral("1 Feld aus den Produktdaten übernommen. Dieses Feld kann nicht durch ein neues "
                                  "Shop-Layout kaputtgehen."))
               : t(QStringLiteral("{anzahl} Felder aus den Produktdaten übernommen. Diese Felder können nicht durch "
                                  "ein neues Shop-Layout kaputtgehen."))
                     .replace(QStringLiteral("{anzahl}"), QString::number(aus_daten))),
          QStringLiteral("gut"));
}

void ArtikelDialog::_von_der_seite_uebernehmen(const std::vector<webjs::Stellenfund>& seite,
                                              const ordered_json& daten) {
  if (seite.empty()) {
    _melden(t(QStringLiteral("Dieser Shop liefert keine maschinenlesbaren Produktdaten, und automatisch war auch "
                             "sonst nichts zu finden. Bitte ein Feld auswählen und „Stelle auf der Seite festlegen“ "
                             "drücken.")),
            QStringLiteral("warnung"));
    return;
  }
  QStringList gefunden;
  QStringList offen;
  for (const webjs::Stellenfund& fund : seite) {
    if (fund.index < 0 || fund.index >= int(_felder.size())) continue;
    Feld& feld = _felder[std::size_t(fund.index)];
    vermerk_vergessen(_testanzeige, fund.index);
    if (!fund.gefunden) {
      offen << feld.name;
      continue;
    }
    feld.selektor = fund.selektor;
    feld.selektor_alt = fund.varianten;
    if (feld.ist_preis) {
      const auto preis = price_parse::find_price(fund.text);
      if (!preis.betrag) {
        feld.wert = fund.text;
        offen << feld.name;
        continue;
      }
      feld.wert = preistext(preis);
    } else {
      feld.wert = fund.text;
    }
    gefunden << feld.name;
  }
  // A tier table the page shows comes along, so that all its tiers are kept, not the first.
  for (const QString& name : _staffeln_uebernehmen(daten)) {
    offen.removeAll(name);
    if (!gefunden.contains(name)) gefunden << name;
  }
  tabelle_fuellen();
  if (!gefunden.isEmpty() && !offen.isEmpty())
    _melden(t(QStringLiteral("Gefunden: {gefunden}. Noch offen: {offen} – diese bitte von Hand markieren. Vorschläge "
                             "immer kurz prüfen."))
                .replace(QStringLiteral("{gefunden}"), gezeigt(gefunden))
                .replace(QStringLiteral("{offen}"), gezeigt(offen)),
            QStringLiteral("warnung"));
  else if (gefunden.size() == 1)
    _melden(t(QStringLiteral("Das Feld ist zugeordnet. Bitte den Wert in der Liste kurz prüfen – diese Erkennung rät "
                             "anhand von Beschriftungen.")),
            QStringLiteral("gut"));
  else if (!gefunden.isEmpty())
    _melden(t(QStringLiteral("Alle {anzahl} Felder zugeordnet. Bitte die Werte in der Liste kurz prüfen – diese "
                             "Erkennung rät anhand von Beschriftungen."))
                .replace(QStringLiteral("{anzahl}"), QString::number(gefunden.size())),
            QStringLiteral("gut"));
  else
    _melden(t(QStringLiteral("Automatisch war nichts Passendes zu finden – bitte von Hand markieren.")),
            QStringLiteral("warnung"));
}

// ---- field test ----

void ArtikelDialog::testen() {
  _automatik_beenden();
  const bool eingerichtet =
      std::any_of(_felder.begin(), _felder.end(), [](const Feld& f) { return !texte::ist_leer(f.selektor); });
  if (!eingerichtet) {
    _melden(t(QStringLiteral("Es ist noch kein Feld eingerichtet.")), QStringLiteral("warnung"));
    return;
  }
  std::vector<ordered_json> auftrag;
  std::vector<std::pair<QString, QString>> gefragt;
  for (std::size_t i = 0; i < _felder.size(); ++i) {
    // A price field is read as one, as the run reads it: its fallbacks never take a crossed-out
    // price, and a marked spot without a price says so instead of showing another spot's value.
    ordered_json eintrag = leseeintrag(ordered_json(qint64(i)), _felder[i]);
    eintrag["ist_preis"] = _felder[i].ist_preis;
    auftrag.push_back(std::move(eintrag));
    gefragt.emplace_back(_felder[i].name, _felder[i].selektor);
  }
  _skript(webjs::extract_many_js(auftrag),
          [this, gefragt](const QString& ergebnis) { _test_auswerten(ergebnis, gefragt); });
}

void ArtikelDialog::_test_auswerten(const QString& ergebnis, const std::vector<std::pair<QString, QString>>& gefragt) {
  // Answers by position: only for the field list that was asked.
  if (gefragt.size() != _felder.size()) return;
  for (std::size_t i = 0; i < _felder.size(); ++i)
    if (gefragt[i] != std::pair(_felder[i].name, _felder[i].selektor)) return;

  std::map<qint64, webjs::Rohtreffer> treffer;
  for (webjs::Rohtreffer& eintrag : webjs::Leseergebnis::aus_text(ergebnis).treffer)
    if (eintrag.id.is_number_integer()) treffer.emplace(eintrag.id.get<qint64>(), std::move(eintrag));

  QStringList fehler;
  _testanzeige.assign(_felder.size(), std::nullopt);
  for (std::size_t i = 0; i < _felder.size(); ++i) {
    Feld& feld = _felder[i];
    // A field that could not be read gets an empty value and a display text of its own.
    const auto misslungen = [&](const QString& anzeige) {
      feld.wert = QString();
      _testanzeige[i] = Testanzeige{feld.name, feld.selektor, anzeige};
      fehler << feld.name;
    };
    if (texte::ist_leer(feld.selektor)) {
      feld.wert = QString();
      continue;
    }
    // An optional field read from the page's data (the image by default) that this page does
    // not declare is no failure: there is no spot to mark again.
    const bool optional = !feld.ist_preis && feld.selektor.startsWith(u'@');
    const auto it = treffer.find(qint64(i));
    if (it != treffer.end() && !it->second.ok && it->second.fehler == QLatin1String("kein_preis")) {
      misslungen(t(QStringLiteral("Stelle gefunden, aber ohne Preis")));
      continue;
    }
    if (it == treffer.end() || !it->second.ok || (optional && it->second.text.isEmpty())) {
      if (optional)
        feld.wert = QString();
      else
        misslungen(t(QStringLiteral("nicht gefunden")));
      continue;
    }
    const QString text = it->second.text;
    if (feld.ist_preis) {
      const auto fund = price_parse::find_price(texte::anfang(text, MAX_PREISTEXT));
      if (fund.betrag)
        feld.wert = preistext(fund);
      else
        misslungen(text.isEmpty() ? t(QStringLiteral("leer")) : text);
    } else if (text.isEmpty()) {
      misslungen(t(QStringLiteral("leer")));
    } else {
      feld.wert = text;
    }
  }
  tabelle_fuellen();
  if (!fehler.isEmpty())
    _anmeldung_oder(t(QStringLiteral("Nicht sauber gelesen: ")) + gezeigt(fehler) +
                        t(QStringLiteral(" – bitte erneut markieren.")),
                    QStringLiteral("warnung"));
  else
    _melden(t(QStringLiteral("Test erfolgreich – alle markierten Felder wurden gelesen.")), QStringLiteral("gut"));
}

// ---- a login wall instead of a new layout --------------------------------------------------

std::function<void(const QString&, const QString&)>& ArtikelDialog::shopfenster_oeffner() {
  static std::function<void(const QString&, const QString&)> oeffner;
  return oeffner;
}

void ArtikelDialog::_anmeldung_oder(const QString& sonst, const QString& art) {
  // Said at once, so that a page that never answers the check still gets its explanation.
  _melden(sonst, art);
  _skript(webjs::skript(QStringLiteral("anmeldung_pruefen")), [this](const QString& antwort) {
    const auto befund = antwort.size() > 100000 ? std::nullopt : jsontext::lesen(antwort);
    const auto wahr = [&](const char* name) {
      if (!befund || !befund->is_object()) return false;
      const auto it = befund->find(name);
      return it != befund->end() && it->is_boolean() && it->get<bool>();
    };
    if (!wahr("passwortfeld") && !wahr("loginhinweis")) return;
    const QString adresse = texte::trimmen(feld_url ? feld_url->text() : QString());
    if (_datenbank) anmeldepflicht::setzen(*_datenbank, adresse);
    const QString text = t(QStringLiteral("Diese Seite zeigt die Preise erst nach einer Anmeldung. Das ist kein neuer "
                                          "Seitenaufbau – bitte zuerst beim Händler anmelden und die Seite danach neu "
                                          "laden."));
    _melden(text, QStringLiteral("warnung"));
    if (!shopfenster_oeffner()) return;
    const QPointer<ArtikelDialog> wache(this);
    const auto wahl = rueckfrage::frage(this, t(QStringLiteral("Anmeldung nötig")),
                                        text + QStringLiteral("\n\n") +
                                            t(QStringLiteral("Jetzt den Händler öffnen und dort anmelden?")),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (!wache || wahl != QMessageBox::Yes) return;
    const QString gewaehlt = feld_profil ? feld_profil->currentData().toString() : QString();
    const QString profil = gewaehlt.isEmpty() ? QStringLiteral("Standard") : gewaehlt;
    shopfenster_oeffner()(profil, adresse);
    // The login is in the profile now: the page is read again behind it.
    if (wache) seite_laden();
  });
}

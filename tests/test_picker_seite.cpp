// The article editor's live-page half on loopback fixture shops: loading, template offer,
// marking by a click on the page, image take-over, detection, web search and the field test.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <memory>

#include "anmeldepflicht.h"
#include "db.h"
#include "picker.h"
#include "price_parse.h"
#include "sprache.h"
#include "theme.h"
#include "webjs.h"
#include "websuche.h"
#include "websuche_fenster.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

const QString LADEN = u"laden.test"_s;

// "Name|selector|1" (the last part: price flag) as a field with the value "alt", so a test
// shows whether a value was replaced.
Feld feld_aus(const QString& beschreibung) {
  const QStringList teile = beschreibung.split(u'|');
  Feld feld;
  feld.name = teile.value(0);
  feld.selektor = teile.value(1);
  feld.selektor_alt = QStringList();
  feld.ist_preis = teile.value(2) == u"1"_s;
  feld.wert = u"alt"_s;
  return feld;
}

Feldsatz felder_aus(const QStringList& beschreibungen) {
  Feldsatz felder;
  for (const QString& b : beschreibungen) felder.push_back(feld_aus(b));
  return felder;
}

const Feld* feld_namens(const Feldsatz& felder, const QString& name) {
  for (const Feld& f : felder)
    if (f.name == name) return &f;
  return nullptr;
}

int zeile_namens(const Feldsatz& felder, const QString& name) {
  for (std::size_t i = 0; i < felder.size(); ++i)
    if (felder[i].name == name) return int(i);
  return -1;
}

}  // namespace

class TestPickerSeite : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void adresse_schema_data();
  void adresse_schema();
  void adresse_uebernehmen();
  void tote_adresse_speichern_data();
  void tote_adresse_speichern();
  void wieder_erreichbar_fragt_nicht();
  void laden_bleibt_unscharf();
  void laedt_noch_data();
  void laedt_noch();
  void schliessen_waehrend_bereitschaftsfrage();
  void hinweis_bleibt_bis_zur_antwort();

  void vorlage_angebot_data();
  void vorlage_angebot();
  void kein_angebot_mit_preisfeld();
  void anmeldewand_statt_layout();

  void markieren_data();
  void markieren();

  void erkennung_daten_data();
  void erkennung_daten();
  void erkennung_stellen_data();
  void erkennung_stellen();
  void ohne_datenpreis_kein_datenangebot();
  void datenangebot_data();
  void datenangebot();
  void automatische_antwort_data();
  void automatische_antwort();
  void antwort_nach_dem_laden_data();
  void antwort_nach_dem_laden();
  void markieren_in_staffeltabelle();

  void feldtest_data();
  void feldtest();
  void feldtest_leer();
  void feldtest_neben_streichpreis_data();
  void feldtest_neben_streichpreis();
  void veraltete_antworten_data();
  void veraltete_antworten();

  void websuche_data();
  void websuche();

 private:
  std::unique_ptr<ArtikelDialog> dialog(const std::optional<Feldsatz>& felder, Datenbank* db = nullptr);
  // Loads the address through the editor and waits for the load; false on a failed load.
  bool laden(ArtikelDialog& dlg, const QString& adresse);
  QString adresse(const QString& pfad, const QString& host = LADEN) const { return _server->adresse(host, pfad); }
  // "http://laden.test:PORT", as image addresses on the fixture pages begin.
  QString basis() const { return u"http://laden.test:%1"_s.arg(_server->port()); }
  QVariant seitenwelt(ArtikelDialog& dlg, const QString& js) { return skript(*dlg.ansicht->page(), js, 5000, 0); }
  QVariant programmwelt(ArtikelDialog& dlg, const QString& js) {
    return skript(*dlg.ansicht->page(), js, 5000, quint32(webjs::welt()));
  }
  QString status(const ArtikelDialog& dlg) const { return dlg._status_titel->text(); }

  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
};

void TestPickerSeite::initTestCase() {
  _daten = std::make_unique<TestDatenordner>();  // the editor's persistent profile lives here
  _server = std::make_unique<TestServer>();
  const QString html = u"text/html; charset=utf-8"_s;
  QVERIFY(_server->datei(u"/produkt"_s, u"editor/produkt.html"_s, html));
  QVERIFY(_server->datei(u"/anderes"_s, u"editor/produkt.html"_s, html));
  QVERIFY(_server->datei(u"/daten"_s, u"editor/daten.html"_s, html));
  QVERIFY(_server->datei(u"/beschriftet"_s, u"editor/beschriftet.html"_s, html));
  QVERIFY(_server->datei(u"/nachgeladen"_s, u"lauf/nachgeladen.html"_s, html));
  QVERIFY(_server->datei(u"/haengt_bild"_s, u"editor/haengt_bild.html"_s, html));
  QVERIFY(_server->datei(u"/haengt_skript"_s, u"editor/haengt_skript.html"_s, html));
  QVERIFY(_server->datei(u"/haengt_modul"_s, u"editor/haengt_modul.html"_s, html));
  QVERIFY(_server->datei(u"/ohne_daten"_s, u"editor/ohne_daten.html"_s, html));
  QVERIFY(_server->datei(u"/daten_staffel"_s, u"editor/daten_staffel.html"_s, html));
  QVERIFY(_server->datei(u"/anmeldung"_s, u"editor/anmeldung.html"_s, html));
  for (const char* seite :
       {"daten_ohne_preis", "artikelnummern", "teaser", "ganze_euro", "franken", "sale_datenpreis", "daten_wiederholt",
        "daten_null", "wiederholt_absurd", "normalpreis_daten", "bestpreis_daten", "rabatt_daten", "auktion_gebot",
        "auction_bid", "dph", "mwst_grosshandel", "vat", "netto_brutto_zeilen", "karussell", "kunden_kauften",
        "zubehoer", "set_angebot", "nebenbetraege", "click_collect", "angebot_ohne_preis", "angebot_nur_versand",
        "staffel_tabelle", "spaet", "preiswechsel", "galerie", "frischetheke"}) {
    const QString name = QString::fromLatin1(seite);
    QVERIFY(_server->datei(u"/finden/"_s + name, u"preisfindung/"_s + name + u".html"_s, html));
  }
  // Answers that never come: the page's document is there, its load never finishes.
  _server->route(u"/haengt.png"_s, TestServer::Antwort(200, {}, {}, 0, true));
  _server->route(u"/haengt.js"_s, TestServer::Antwort(200, {}, {}, 0, true));
  _server->route(u"/fehlt"_s, TestServer::Antwort(404, {{u"Content-Type"_s, html}}, "<html><body>Fehlt</body></html>"));
  _server->route(u"/kaputt"_s, TestServer::Antwort(500, {{u"Content-Type"_s, html}}, "<html><body>Kaputt</body></html>"));
  _server->weiterleitung(u"/umgezogen"_s, u"/fehlt"_s, 301);
  ArtikelDialog::angebot_verzoegerung_ms = 10;
  ArtikelDialog::erkennung_verzoegerung_ms = 10;
  ArtikelDialog::test_verzoegerung_ms = 10;
  ArtikelDialog::laden_verzoegerung_ms = 10;
  ArtikelDialog::ruhe_ms = 60;
  ArtikelDialog::ruhe_takt_ms = 20;
  // The web search must never reach a public engine: no automatic search, loopback engines.
  WebsucheDialog::start_verzoegerung_ms = 600000;
  websuche::maschinen_setzen({{u"DuckDuckGo"_s, adresse(u"/nirgends?q={suche}"_s, u"suche.test"_s)}});
}

void TestPickerSeite::cleanupTestCase() {
  websuche::maschinen_zuruecksetzen();
  _server.reset();
}

std::unique_ptr<ArtikelDialog> TestPickerSeite::dialog(const std::optional<Feldsatz>& felder, Datenbank* db) {
  std::optional<std::variant<std::vector<Zeile>, Feldsatz>> vorgabe;
  if (felder) vorgabe = *felder;
  auto dlg = std::make_unique<ArtikelDialog>(nullptr, std::nullopt, vorgabe, false, db);
  dlg->show();
  if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("editor not exposed");
  return dlg;
}

bool TestPickerSeite::laden(ArtikelDialog& dlg, const QString& ziel) {
  QSignalSpy fertig(dlg.ansicht, &QWebEngineView::loadFinished);
  dlg.feld_url->setText(ziel);
  dlg.seite_laden();
  if (!fertig.wait(15000)) return false;
  return fertig.last().value(0).toBool();
}

// ---- loading ----

void TestPickerSeite::adresse_schema_data() {
  QTest::addColumn<QString>("eingabe");
  QTest::addColumn<QString>("im_feld");
  QTest::addColumn<QString>("ausgang");  // "gut", "fehler", "abgewiesen", or "offen" (not waited for)
  QTest::addColumn<QString>("meldung");  // the status afterwards; empty: not compared

  const QString port = QString::number(_server->port());
  QTest::newRow("gross_geschrieben") << u"HTTP://laden.test:%1/produkt"_s.arg(port)
                                     << u"HTTP://laden.test:%1/produkt"_s.arg(port) << u"gut"_s << QString();
  QTest::newRow("gemischt") << u"Http://laden.test:%1/produkt"_s.arg(port)
                            << u"Http://laden.test:%1/produkt"_s.arg(port) << u"gut"_s << QString();
  QTest::newRow("ohne_schema") << u" laden.test:%1/produkt "_s.arg(port)
                               << u"https://laden.test:%1/produkt"_s.arg(port) << u"offen"_s << QString();
  QTest::newRow("rechner_und_port") << u"localhost:%1/produkt"_s.arg(port)
                                    << u"https://localhost:%1/produkt"_s.arg(port) << u"offen"_s << QString();
  const QString keine = sprache::t(u"Keine Webadresse: Geladen werden nur Seiten mit http:// oder https://."_s);
  QTest::newRow("datei") << u"file:///etc/passwd"_s << u"file:///etc/passwd"_s << u"abgewiesen"_s << keine;
  QTest::newRow("skript") << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s << u"abgewiesen"_s << keine;
  QTest::newRow("ohne_host") << u"https://"_s << u"https://"_s << u"abgewiesen"_s << keine;
  // A port nobody listens on refuses the connection at once.
  QTcpServer frei;
  frei.listen(QHostAddress::LocalHost);
  const QString zu = u"http://127.0.0.1:%1/produkt"_s.arg(frei.serverPort());
  frei.close();
  QTest::newRow("nicht_erreichbar")
      << zu << zu << u"fehler"_s << sprache::t(u"Seite nicht erreichbar. Adresse und Internetverbindung prüfen."_s);
  // Port 1 is one the engine refuses to use.
  // Logging in is named by the main window's button for it.
  const QString anmelden = sprache::t(u"Märkte / Profile"_s);
  QTest::newRow("gesperrter_port")
      << u"http://127.0.0.1:1/produkt"_s << u"http://127.0.0.1:1/produkt"_s << u"fehler"_s
      << sprache::t(u"Seite konnte nicht geladen werden. Adresse prüfen oder im Hauptfenster über „{knopf}“ "
                    u"anmelden."_s)
             .replace(u"{knopf}"_s, anmelden);
  QTest::newRow("nicht_gefunden") << adresse(u"/fehlt"_s) << adresse(u"/fehlt"_s) << u"fehler"_s
                                  << sprache::t(u"Seite nicht gefunden (Fehler {code}). Bitte die Adresse prüfen."_s)
                                         .replace(u"{code}"_s, u"404"_s);
  QTest::newRow("serverfehler") << adresse(u"/kaputt"_s) << adresse(u"/kaputt"_s) << u"fehler"_s
                                << sprache::t(u"Die Seite antwortet mit Fehler {code}. Adresse prüfen oder im "
                                              u"Hauptfenster über „{knopf}“ anmelden."_s)
                                       .replace(u"{code}"_s, u"500"_s)
                                       .replace(u"{knopf}"_s, anmelden);
}

void TestPickerSeite::adresse_schema() {
  QFETCH(QString, eingabe);
  QFETCH(QString, im_feld);
  QFETCH(QString, ausgang);
  QFETCH(QString, meldung);
  auto dlg = dialog(std::nullopt);
  if (ausgang == u"abgewiesen"_s) {
    // Refused before anything is loaded, with the field as typed.
    dlg->feld_url->setText(eingabe);
    dlg->seite_laden();
    QCOMPARE(dlg->feld_url->text(), im_feld);
    QCOMPARE(dlg->_status_art, u"warnung"_s);
    QCOMPARE(status(*dlg), meldung);
    QVERIFY(dlg->ansicht->page()->requestedUrl().isEmpty());
    QTest::qWait(50);
    QVERIFY(dlg->ansicht->page()->requestedUrl().isEmpty());
    return;
  }
  if (ausgang == u"offen"_s) {
    // The loopback shop speaks plain http only: what matters is the address asked for.
    dlg->feld_url->setText(eingabe);
    dlg->seite_laden();
    QCOMPARE(dlg->feld_url->text(), im_feld);
    QCOMPARE(dlg->ansicht->page()->requestedUrl().toString(), im_feld);
    return;
  }
  QCOMPARE(laden(*dlg, eingabe), ausgang == u"gut"_s);
  QCOMPARE(dlg->feld_url->text(), im_feld);
  QCOMPARE(dlg->_status_art, ausgang);
  if (!meldung.isEmpty()) QTRY_COMPARE(status(*dlg), meldung);
  for (QPushButton* knopf : {dlg->btn_markieren, dlg->btn_auto, dlg->btn_testen})
    QCOMPARE(knopf->isEnabled(), ausgang == u"gut"_s);
  if (ausgang == u"gut"_s) QCOMPARE(dlg->ansicht->url().path(), u"/produkt"_s);
}

void TestPickerSeite::adresse_uebernehmen() {
  auto dlg = dialog(std::nullopt);
  dlg->adresse_uebernehmen();
  QCOMPARE(dlg->_status_art, u"warnung"_s);
  QCOMPARE(status(*dlg), sprache::t(u"Rechts steht noch keine Seite."_s));

  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  dlg->feld_url->clear();
  dlg->adresse_uebernehmen();
  QCOMPARE(dlg->feld_url->text(), adresse(u"/produkt"_s));
  QCOMPARE(status(*dlg), u"Adresse übernommen: laden.test"_s);
}

void TestPickerSeite::tote_adresse_speichern_data() {
  QTest::addColumn<QString>("ziel");
  QTest::addColumn<QString>("grund");  // empty: the page loads
  const QString fehlt =
      sprache::t(u"Seite nicht gefunden (Fehler {code}). Bitte die Adresse prüfen."_s).replace(u"{code}"_s, u"404"_s);
  const QString unerreichbar = sprache::t(u"Seite nicht erreichbar. Adresse und Internetverbindung prüfen."_s);
  QTcpServer frei;
  frei.listen(QHostAddress::LocalHost);
  const QString zu = u"http://127.0.0.1:%1/produkt"_s.arg(frei.serverPort());
  frei.close();
  QTest::newRow("nicht_gefunden") << adresse(u"/fehlt"_s) << fehlt;
  QTest::newRow("weitergeleitet_ins_leere") << adresse(u"/umgezogen"_s) << fehlt;
  QTest::newRow("port_verweigert") << zu << unerreichbar;
  QTest::newRow("unbekannter_host") << u"http://gibt-es-nicht.invalid/produkt"_s << unerreichbar;
  QTest::newRow("geladen") << adresse(u"/produkt"_s) << QString();
}

// A dead address is named where the address is typed, and saving it asks with the failure named
// and "No" as the default; a page that loaded asks the usual question.
void TestPickerSeite::tote_adresse_speichern() {
  QFETCH(QString, ziel);
  QFETCH(QString, grund);
  auto dlg = dialog(std::nullopt);
  dlg->resize(1366, 768);
  dlg->feld_nummer->setText(u"A1"_s);
  QCOMPARE(laden(*dlg, ziel), grund.isEmpty());
  QCOMPARE(dlg->feld_url->text(), ziel);
  if (grund.isEmpty()) {
    QVERIFY(dlg->_adresshinweis->isHidden());
  } else {
    QTRY_COMPARE(status(*dlg), grund);
    QVERIFY(dlg->_adresshinweis->isVisible());
    QCOMPARE(dlg->_adresshinweis->text(), grund);
    QVERIFY(dlg->_adresshinweis->styleSheet().contains(theme::palette(false).fehler));
    // Right below the field, above its buttons.
    const int oben = dlg->_adresshinweis->mapTo(dlg.get(), QPoint(0, 0)).y();
    QVERIFY(oben >= dlg->feld_url->mapTo(dlg.get(), QPoint(0, dlg->feld_url->height())).y());
    QVERIFY(oben + dlg->_adresshinweis->height() <= dlg->btn_laden->mapTo(dlg.get(), QPoint(0, 0)).y());
  }

  SkriptAntworter antworter;
  antworter.abbrechen(Art::frage, grund.isEmpty() ? u"Nichts markiert"_s : sprache::t(u"Seite nicht geladen"_s));
  dlg->pruefen_und_schliessen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  const rueckfrage::Anfrage& frage = antworter.anfragen().front();
  QCOMPARE(frage.standard_vorgabe, QMessageBox::No);
  if (!grund.isEmpty()) QVERIFY2(frage.text.contains(grund), qPrintable(frage.text));
  QCOMPARE(dlg->result(), 0);

  // Typing another address takes the hint away; the old one stays judged until it loads.
  dlg->feld_url->setFocus();
  QTest::keyClick(dlg->feld_url, Qt::Key_End);
  QTest::keyClicks(dlg->feld_url, u"x"_s);
  QVERIFY(dlg->_adresshinweis->isHidden());
}

// A failure is forgotten once the same address loads; a link that fails on the page is no
// reason to doubt the address in the field.
void TestPickerSeite::wieder_erreichbar_fragt_nicht() {
  auto erreichbar = std::make_shared<std::atomic_bool>(false);
  _server->route(u"/wackelt"_s, [erreichbar](const TestServer::Anfrage&) {
    if (!*erreichbar) return TestServer::Antwort(503, {{u"Content-Type"_s, u"text/html"_s}}, "<p>weg</p>");
    return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                               "<html><body><a id='weg' href='/fehlt'>weg</a></body></html>");
  });
  auto dlg = dialog(std::nullopt);
  dlg->feld_nummer->setText(u"A1"_s);
  QVERIFY(!laden(*dlg, adresse(u"/wackelt"_s)));
  QVERIFY(dlg->_ladefehler_fuer(adresse(u"/wackelt"_s)));
  *erreichbar = true;
  QVERIFY(laden(*dlg, adresse(u"/wackelt"_s)));
  QVERIFY(dlg->_adresshinweis->isHidden());
  QVERIFY(!dlg->_ladefehler_fuer(adresse(u"/wackelt"_s)));

  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  seitenwelt(*dlg, u"document.getElementById('weg').click(); true"_s);
  QVERIFY(fertig.wait(15000));
  QVERIFY(!fertig.last().value(0).toBool());
  QTRY_VERIFY(dlg->_ladefehler_fuer(adresse(u"/fehlt"_s)));
  QVERIFY(dlg->_adresshinweis->isHidden());
  SkriptAntworter antworter;
  antworter.abbrechen(Art::frage, u"Nichts markiert"_s);
  dlg->pruefen_und_schliessen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
}

// The picker is installed disarmed on load: the first click belongs to the page.
void TestPickerSeite::laden_bleibt_unscharf() {
  auto dlg = dialog(std::nullopt);
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  QTRY_VERIFY(programmwelt(*dlg, u"window.__wkInstalled === true"_s).toBool());
  seitenwelt(*dlg, u"document.querySelector('#knopf').click(); true"_s);
  QVERIFY(seitenwelt(*dlg, u"window.geklickt === true"_s).toBool());
  QCOMPARE(programmwelt(*dlg, webjs::POLL_JS()).toString(), u"null"_s);
}

void TestPickerSeite::laedt_noch_data() {
  QTest::addColumn<QString>("pfad");
  QTest::addColumn<QString>("frist_s");  // the page time-out
  QTest::addColumn<QString>("art");  // the status kind once the page is usable
  QTest::addColumn<QString>("meldung");
  const QString geladen =
      sprache::t(u"Seite geladen. Feld auswählen und „Stelle auf der Seite festlegen“ drücken."_s);
  // An image that never arrives: the document is parsed, so the page is usable at once.
  QTest::newRow("bild_haengt") << u"/haengt_bild"_s << u"1"_s << u"gut"_s << geladen;
  // Deferred and module scripts that never arrive hold back the document's ready event, not
  // its parsing: usable long before the page time-out.
  QTest::newRow("modul_haengt") << u"/haengt_modul"_s << u"60"_s << u"gut"_s << geladen;
  // A script that never arrives holds the parser: the page time-out makes the page usable.
  QTest::newRow("skript_haengt") << u"/haengt_skript"_s << u"1"_s << u"warnung"_s
                                 << sprache::t(u"Die Seite lädt noch. Markieren, Erkennen und Testen gehen schon – "
                                               u"fehlt etwas, kurz warten oder die Seite neu laden."_s);
}

// A page whose load never finishes does not lock the editor: marking works on what is there.
void TestPickerSeite::laedt_noch() {
  QFETCH(QString, pfad);
  QFETCH(QString, frist_s);
  QFETCH(QString, art);
  QFETCH(QString, meldung);
  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  db.einstellung_setzen(u"timeout_s"_s, frist_s);
  SkriptAntworter antworter;  // a set-up price: no template offer, no detection
  auto dlg = dialog(felder_aus({u"Preis|#alt|1"_s}), &db);
  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  dlg->feld_url->setText(adresse(pfad));
  dlg->seite_laden();
  QVERIFY(!dlg->btn_markieren->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(dlg->btn_markieren->isEnabled(), 8000);
  QVERIFY(dlg->btn_auto->isEnabled());
  QVERIFY(dlg->btn_testen->isEnabled());
  QCOMPARE(dlg->_status_art, art);
  QCOMPARE(status(*dlg), meldung);
  QCOMPARE(fertig.count(), 0);

  dlg->feldtabelle->selectRow(0);
  dlg->markieren_starten();
  QTRY_VERIFY(programmwelt(*dlg, u"window.__wkActive === true"_s).toBool());
  seitenwelt(*dlg, u"document.querySelector('#preis').click(); true"_s);
  QTRY_COMPARE(dlg->feldliste().front().wert.value_or(QString()), u"12,99 EUR"_s);
  QCOMPARE(dlg->feldliste().front().selektor, u"#preis"_s);
  QCOMPARE(fertig.count(), 0);
  QVERIFY(antworter.alles_beantwortet());
}

// The page runs its pending script callbacks while the closing dialog's view tears it down;
// the readiness answer must not ask that half-destroyed view for its page.
void TestPickerSeite::schliessen_waehrend_bereitschaftsfrage() {
  SkriptAntworter antworter;
  for (int i = 0; i < 5; ++i) {
    auto dlg = dialog(felder_aus({u"Preis|#alt|1"_s}));
    dlg->feld_url->setText(adresse(u"/haengt_skript"_s));
    dlg->seite_laden();
    QTRY_VERIFY(dlg->_laedt);
    dlg->_bereit_pruefen();
    dlg->_bereit_pruefen();
    dlg.reset();  // a crash here ends the test binary
  }
}

// The hint that the page still loads is not replaced by a progress message at once: it stays
// until the automatic answer comes.
void TestPickerSeite::hinweis_bleibt_bis_zur_antwort() {
  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  db.einstellung_setzen(u"timeout_s"_s, u"1"_s);
  db.einstellung_setzen(u"warte_ms"_s, u"300"_s);
  SkriptAntworter antworter;  // a shop without templates and a page without data: no box
  auto dlg = dialog(std::nullopt, &db);
  dlg->feld_url->setText(adresse(u"/haengt_skript"_s));
  dlg->seite_laden();
  const QString hinweis = sprache::t(u"Die Seite lädt noch. Markieren, Erkennen und Testen gehen schon – fehlt etwas, "
                                     u"kurz warten oder die Seite neu laden."_s);
  QTRY_COMPARE_WITH_TIMEOUT(status(*dlg), hinweis, 8000);
  QStringList danach;
  QElapsedTimer uhr;
  uhr.start();
  while (status(*dlg) == hinweis && uhr.elapsed() < 8000) QTest::qWait(5);
  danach << status(*dlg);
  QCOMPARE(danach, QStringList{sprache::t(u"Das Feld ist zugeordnet. Bitte den Wert in der Liste kurz prüfen – diese "
                                          u"Erkennung rät anhand von Beschriftungen."_s)});
  QCOMPARE(dlg->feldliste().front().wert.value_or(QString()), u"12,99 EUR"_s);
  QVERIFY(antworter.alles_beantwortet());
}

// ---- template offer ----

void TestPickerSeite::vorlage_angebot_data() {
  QTest::addColumn<QStringList>("varianten");  // "name=field;field"
  QTest::addColumn<bool>("annehmen");
  QTest::addColumn<QString>("sieger");         // empty: no question
  QTest::addColumn<QString>("gelesen");        // the question's count line
  QTest::addColumn<QString>("endmeldung");     // status after everything
  QTest::addColumn<QString>("preiswert");      // value of "Preis" afterwards

  const QString erfolg = sprache::t(u"Test erfolgreich – alle markierten Felder wurden gelesen."_s);
  QTest::newRow("gleichstand_spaeter_gewinnt")
      << QStringList{u"Einzelpreis=Preis|#preis|1;Produktbild|#foto|0"_s, u"Zweite=Preis|#preis|1;Produktbild|#foto|0"_s}
      << true << u"Zweite"_s << u"Auf dieser Seite gelesen: 1 von 1"_s << erfolg << u"12,99 EUR"_s;
  QTest::newRow("punkte_vor_namen")
      << QStringList{u"A-Seite=Preis|#preis|1;Marke|#marke|0"_s, u"Z-Seite=Preis|#anfrage|1;Marke|#marke|0"_s}
      << true << u"A-Seite"_s << u"Auf dieser Seite gelesen: 2 von 2"_s << erfolg << u"12,99 EUR"_s;
  // A price text without a number still scores: the offer comes, the test then reports it.
  QTest::newRow("preis_ohne_zahl")
      << QStringList{u"Anfrage=Preis|#anfrage|1;Produktbild|#foto|0"_s, u"Fehlt=Preis|#fehlt|1;Produktbild|#foto|0"_s}
      << true << u"Anfrage"_s << u"Auf dieser Seite gelesen: 1 von 1"_s
      << sprache::t(u"Nicht sauber gelesen: "_s) + u"Preis"_s + sprache::t(u" – bitte erneut markieren."_s)
      << QString();
  QTest::newRow("teilweise_abgelehnt") << QStringList{u"Teil=Preis|#preis|1;Marke|#fehlt|0"_s} << false << u"Teil"_s
                                       << u"Auf dieser Seite gelesen: 1 von 2"_s
                                       << sprache::t(u"Vorlage nicht übernommen – Felder von Hand markieren."_s)
                                       << QString();
  QTest::newRow("keine_passt") << QStringList{u"Fremd=Preis|#fehlt|1;Marke|.nirgends|0"_s} << false << QString()
                               << QString()
                               << sprache::t(u"Für diesen Shop gibt es zwar Vorlagen, aber keine passt auf diese Seite. "
                                             u"Das ist offenbar ein weiterer Seitentyp – bitte die Felder markieren "
                                             u"und als neue Vorlage speichern."_s)
                               << QString();
}

void TestPickerSeite::vorlage_angebot() {
  QFETCH(QStringList, varianten);
  QFETCH(bool, annehmen);
  QFETCH(QString, sieger);
  QFETCH(QString, gelesen);
  QFETCH(QString, endmeldung);
  QFETCH(QString, preiswert);

  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  for (const QString& v : varianten) {
    const QString name = v.section(u'=', 0, 0);
    QVERIFY(!db.variante_speichern(LADEN, name, felder_aus(v.section(u'=', 1).split(u';'))).isEmpty());
  }
  SkriptAntworter antworter;
  if (!sieger.isEmpty())
    antworter.knopf(annehmen ? QMessageBox::Yes : QMessageBox::No, Art::frage, u"Passende Vorlage gefunden"_s);

  auto dlg = dialog(std::nullopt, &db);
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  QTRY_COMPARE(status(*dlg), endmeldung);
  QVERIFY(antworter.alles_beantwortet());
  QVERIFY(dlg->_vorlage_geprueft);
  const Feldsatz felder = dlg->feldliste();
  if (sieger.isEmpty()) {
    QVERIFY(antworter.anfragen().isEmpty());
    QCOMPARE(dlg->_status_art, u"warnung"_s);
    return;
  }
  const QString frage = antworter.anfragen().first().text;
  QVERIFY2(frage.startsWith(u"Diese Seite passt zur Vorlage „%1“."_s.arg(sieger)), qPrintable(frage));
  QVERIFY2(frage.contains(gelesen), qPrintable(frage));
  // The closing question depends on whether every required field was read.
  const QStringList zahlen = gelesen.split(u' ');
  const bool vollstaendig = zahlen.value(4) == zahlen.value(6);
  QVERIFY2(frage.endsWith(vollstaendig ? sprache::t(u"Soll sie für diesen Artikel übernommen werden?"_s)
                                       : sprache::t(u"Nicht alle Felder wurden gefunden – möglicherweise ist es doch "
                                                    u"ein anderer Seitentyp. Trotzdem übernehmen?"_s)),
           qPrintable(frage));
  QCOMPARE(antworter.anfragen().first().standard_vorgabe, QMessageBox::Yes);
  if (!annehmen) {
    QVERIFY(dlg->_vorlage_name.isEmpty());
    QCOMPARE(felder.size(), std::size_t(2));  // the new article's "Preis" and "Produktbild"
    QVERIFY(felder.front().selektor.isEmpty());
    return;
  }
  QCOMPARE(dlg->_vorlage_name, sieger);
  const Feld* preis = feld_namens(felder, u"Preis"_s);
  QVERIFY(preis);
  QCOMPARE(preis->wert.value_or(u"?"_s), preiswert);
  QCOMPARE(std::count_if(felder.begin(), felder.end(), [](const Feld& f) { return db::ist_produktbild_feld(f); }), 1);
}

// A source with a set-up price field never gets an offer, not even after another load.
void TestPickerSeite::kein_angebot_mit_preisfeld() {
  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  QVERIFY(!db.variante_speichern(LADEN, u"Einzelpreis"_s, felder_aus({u"Preis|#preis|1"_s})).isEmpty());
  SkriptAntworter antworter;  // any box would be unexpected

  auto dlg = dialog(felder_aus({u"Preis|#anfrage|1"_s}), &db);
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  QTRY_VERIFY(dlg->_vorlage_geprueft);
  QVERIFY(laden(*dlg, adresse(u"/anderes"_s)));
  QTest::qWait(50);
  QVERIFY(antworter.anfragen().isEmpty());
  QVERIFY(dlg->_vorlage_name.isEmpty());
  QCOMPARE(dlg->feldliste().front().selektor, u"#anfrage"_s);
}

// A product page behind a login is no new layout: the editor says that a login is needed,
// notes it for the retailers page and offers the shop window in the source's profile.
void TestPickerSeite::anmeldewand_statt_layout() {
  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  QVERIFY(!db.variante_speichern(LADEN, u"Einzelpreis"_s, felder_aus({u"Preis|#preis|1"_s})).isEmpty());
  QStringList geoeffnet;
  ArtikelDialog::shopfenster_oeffner() = [&](const QString& profil, const QString& url) { geoeffnet << profil << url; };
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Yes, Art::frage, u"Anmeldung nötig"_s);

  auto dlg = dialog(std::nullopt, &db);
  QVERIFY(laden(*dlg, adresse(u"/anmeldung"_s)));
  QTRY_VERIFY(antworter.alles_beantwortet());
  ArtikelDialog::shopfenster_oeffner() = {};
  const QString frage = antworter.anfragen().first().text;
  QVERIFY2(frage.startsWith(sprache::t(u"Diese Seite zeigt die Preise erst nach einer Anmeldung."_s)), qPrintable(frage));
  QVERIFY(!frage.contains(u"Seitentyp"_s));
  QCOMPARE(geoeffnet, (QStringList{u"Standard"_s, adresse(u"/anmeldung"_s)}));
  QVERIFY(anmeldepflicht::gilt(db, LADEN));
}

// ---- marking ----

void TestPickerSeite::markieren_data() {
  QTest::addColumn<QString>("feld");      // row to mark
  QTest::addColumn<QString>("element");   // the element clicked on the page
  QTest::addColumn<QString>("wert");      // "__BASIS__" stands for the shop's address
  QTest::addColumn<QString>("art");
  QTest::addColumn<QString>("meldung");
  QTest::addColumn<QString>("bild_url");  // the window's image address afterwards

  QTest::newRow("preis") << u"Preis"_s << u"#preis"_s << u"12,99 EUR"_s << u"gut"_s
                         << u"„Preis“ erkannt: 12,99 EUR"_s << QString();
  QTest::newRow("preis_ohne_zahl") << u"Preis"_s << u"#anfrage"_s << u"Preis auf Anfrage"_s << u"warnung"_s
                                   << u"„Preis“ markiert, aber darin steht keine Zahl: „Preis auf Anfrage“"_s
                                   << QString();
  QTest::newRow("text") << u"Marke"_s << u"#marke"_s << u"Marke Sonnfeld"_s << u"gut"_s
                        << u"„Marke“ erkannt: Marke Sonnfeld"_s << QString();
  QTest::newRow("bild") << u"Produktbild"_s << u"#foto"_s << u"__BASIS__/bilder/margarine.png"_s << u"gut"_s
                        << u"„Produktbild“ erkannt: __BASIS__/bilder/margarine.png"_s
                        << u"__BASIS__/bilder/margarine.png"_s;
  QTest::newRow("bild_kein_foto") << u"Produktbild"_s << u"#marke"_s << QString() << u"warnung"_s
                                  << sprache::t(u"An dieser Stelle wurde keine Bildadresse erkannt. Bitte direkt auf "
                                                u"das Produktfoto klicken; das Feld bleibt bis dahin leer."_s)
                                  << QString();
}

void TestPickerSeite::markieren() {
  QFETCH(QString, feld);
  QFETCH(QString, element);
  QFETCH(QString, wert);
  QFETCH(QString, art);
  QFETCH(QString, meldung);
  QFETCH(QString, bild_url);
  const auto einsetzen = [this](QString text) { return text.replace(u"__BASIS__"_s, basis()); };

  // The image field starts with a value, so emptying it shows.
  Feldsatz felder = felder_aus({u"Preis||1"_s, u"Marke||0"_s, u"Produktbild|@image|0"_s});
  felder[2].wert = u"https://alt.test/bild.jpg"_s;
  auto dlg = dialog(felder);
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  const int zeile = zeile_namens(dlg->feldliste(), feld);
  QVERIFY(zeile >= 0);
  dlg->feldtabelle->selectRow(zeile);
  dlg->markieren_starten();
  QCOMPARE(dlg->_ziel, std::optional<int>(zeile));
  QCOMPARE(dlg->_status_art, u"neutral"_s);
  QVERIFY(status(*dlg).startsWith(u"Festlegen für „%1“"_s.arg(feld)));
  QTRY_VERIFY(programmwelt(*dlg, u"window.__wkActive === true"_s).toBool());
  // A click dispatched by the page's own script reaches the armed picker like a mouse click.
  seitenwelt(*dlg, u"document.querySelector('%1').click(); true"_s.arg(element));
  QTRY_VERIFY(!dlg->_ziel);
  QTRY_COMPARE(dlg->_status_art, art);
  QTRY_COMPARE(status(*dlg), einsetzen(meldung));

  const Feld markiert = dlg->feldliste()[std::size_t(zeile)];
  QCOMPARE(markiert.selektor, element);  // kept even when the spot gave no usable value
  QCOMPARE(markiert.wert.value_or(u"?"_s), einsetzen(wert));
  QCOMPARE(dlg->_bild_url.value_or(QString()), einsetzen(bild_url));
  QCOMPARE(dlg->feldtabelle->currentRow(), zeile);
  QCOMPARE(programmwelt(*dlg, u"window.__wkActive === true"_s).toBool(), false);
}

// ---- detection ----

void TestPickerSeite::erkennung_daten_data() {
  QTest::addColumn<bool>("annehmen");
  QTest::addColumn<bool>("von_selbst");  // a shop without templates: detection follows the load
  QTest::newRow("angenommen") << true << false;
  QTest::newRow("abgelehnt") << false << false;
  QTest::newRow("nach_dem_laden") << true << true;
}

void TestPickerSeite::erkennung_daten() {
  QFETCH(bool, annehmen);
  QFETCH(bool, von_selbst);
  const QString bild = u"https://laden.test/bilder/kaffee.jpg"_s;
  QTemporaryDir ordner;
  std::unique_ptr<Datenbank> db;
  if (von_selbst) db = std::make_unique<Datenbank>(ordner.filePath(u"lu.db"_s));
  SkriptAntworter antworter;
  antworter.index(annehmen ? 0 : 1, Art::information, u"Produktdaten gefunden"_s);

  auto dlg = dialog(std::nullopt, db.get());
  QVERIFY(laden(*dlg, adresse(u"/daten"_s)));
  if (!von_selbst) dlg->auto_suchen();
  QTRY_COMPARE(antworter.offen(), 0);
  QVERIFY(antworter.alles_beantwortet());
  const rueckfrage::Anfrage& box = antworter.anfragen().first();
  QVERIFY2(box.text.contains(u"\n    Preis:  7,49 EUR\n"_s), qPrintable(box.text));
  QVERIFY2(box.text.contains(u"\n    Bezeichnung beim Händler:  Kaffee Crema 1 kg\n"_s), qPrintable(box.text));
  QCOMPARE(box.vorgabe_index, 0);

  // The data's image address is the window's, whether the data were taken or not.
  QCOMPARE(dlg->_bild_url.value_or(QString()), bild);
  QCOMPARE(dlg->werte().bild_url, bild);
  const Feldsatz felder = dlg->feldliste();
  const Feld* preis = feld_namens(felder, u"Preis"_s);
  QVERIFY(preis);
  if (!annehmen) {
    QCOMPARE(dlg->_status_art, u"neutral"_s);
    QVERIFY(preis->selektor.isEmpty());
    QVERIFY(!feld_namens(felder, u"Bezeichnung beim Händler"_s));
    return;
  }
  QCOMPARE(dlg->_status_art, u"gut"_s);
  QVERIFY2(status(*dlg).startsWith(u"4 Felder aus den Produktdaten übernommen."_s), qPrintable(status(*dlg)));
  QCOMPARE(preis->selektor, u"@price"_s);
  QCOMPARE(preis->wert.value_or(QString()), u"7.49"_s);
  const Feld* nummer = feld_namens(felder, u"Artikelnummer des Händlers"_s);
  QVERIFY(nummer);
  QCOMPARE(nummer->selektor, u"@sku"_s);
  QCOMPARE(std::count_if(felder.begin(), felder.end(), [](const Feld& f) { return db::ist_produktbild_feld(f); }), 1);
}

void TestPickerSeite::erkennung_stellen_data() {
  QTest::addColumn<QStringList>("felder");
  QTest::addColumn<QString>("art");
  QTest::addColumn<QString>("meldung");
  QTest::addColumn<QString>("preiswert");  // "-": no price field

  QTest::newRow("alle") << QStringList{u"Preis||1"_s, u"Bezeichnung beim Händler||0"_s} << u"gut"_s
                        << u"Alle 2 Felder zugeordnet. Bitte die Werte in der Liste kurz prüfen – diese Erkennung "
                           u"rät anhand von Beschriftungen."_s
                        << u"89,90 EUR"_s;
  QTest::newRow("teils") << QStringList{u"Preis||1"_s, u"Verfügbarkeit||0"_s} << u"warnung"_s
                         << u"Gefunden: Preis. Noch offen: Verfügbarkeit – diese bitte von Hand markieren. Vorschläge "
                            u"immer kurz prüfen."_s
                         << u"89,90 EUR"_s;
  QTest::newRow("nichts") << QStringList{u"Verfügbarkeit||0"_s} << u"warnung"_s
                          << sprache::t(u"Automatisch war nichts Passendes zu finden – bitte von Hand markieren."_s)
                          << u"-"_s;
  QTest::newRow("nur_bild") << QStringList{u"Produktbild|@image|0"_s} << u"warnung"_s
                            << sprache::t(u"Dieser Shop liefert keine maschinenlesbaren Produktdaten, und automatisch "
                                          u"war auch sonst nichts zu finden. Bitte ein Feld auswählen und „Stelle auf "
                                          u"der Seite festlegen“ drücken."_s)
                            << u"-"_s;
}

void TestPickerSeite::erkennung_stellen() {
  QFETCH(QStringList, felder);
  QFETCH(QString, art);
  QFETCH(QString, meldung);
  QFETCH(QString, preiswert);
  SkriptAntworter antworter;  // no data on the page, so no box
  auto dlg = dialog(felder_aus(felder));
  QVERIFY(laden(*dlg, adresse(u"/beschriftet"_s)));
  dlg->auto_suchen();
  QTRY_COMPARE(dlg->_status_art, art);
  QCOMPARE(status(*dlg), meldung);
  const Feldsatz ergebnis = dlg->feldliste();
  if (preiswert != u"-"_s) {
    const Feld* preis = feld_namens(ergebnis, u"Preis"_s);
    QVERIFY(preis);
    QCOMPARE(preis->wert.value_or(QString()), preiswert);
    QVERIFY(!preis->selektor.isEmpty());
  }
  if (const Feld* offen = feld_namens(ergebnis, u"Verfügbarkeit"_s)) {
    QVERIFY(offen->selektor.isEmpty());
    QCOMPARE(offen->wert.value_or(QString()), u"alt"_s);
  }
}

// A plain page without declared data: its struck-through price and tiers are no reason for
// the data offer; the price comes from the page, and its tier table comes along whole.
void TestPickerSeite::ohne_datenpreis_kein_datenangebot() {
  SkriptAntworter antworter;  // any box would be unexpected
  auto dlg = dialog(std::nullopt);
  QVERIFY(laden(*dlg, adresse(u"/ohne_daten"_s)));
  dlg->auto_suchen();
  QTRY_COMPARE(status(*dlg), sprache::t(u"Alle {anzahl} Felder zugeordnet. Bitte die Werte in der Liste kurz prüfen – "
                                        u"diese Erkennung rät anhand von Beschriftungen."_s)
                                 .replace(u"{anzahl}"_s, u"3"_s));
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  const Feldsatz felder = dlg->feldliste();
  const Feld* preis = feld_namens(felder, u"Preis"_s);
  QVERIFY(preis);
  QCOMPARE(preis->wert.value_or(QString()), u"12,99 EUR"_s);
  QVERIFY(!preis->selektor.startsWith(u'@'));
  const Feld* staffel = feld_namens(felder, u"Staffelpreis"_s);
  QVERIFY(staffel);
  QCOMPARE(staffel->selektor, u"@staffelpreis"_s);
  QCOMPARE(staffel->wert.value_or(QString()), u"12,99 € | 11,49 €"_s);
  QVERIFY(db::ist_produktbild_feld(felder.back()));
}

void TestPickerSeite::datenangebot_data() {
  QTest::addColumn<QString>("preis_selektor");
  QTest::addColumn<int>("vorgabe");
  QTest::newRow("nichts_markiert") << QString() << 0;
  // Taking over would replace the price the user placed: Enter keeps it.
  QTest::newRow("preis_markiert") << u".current-price"_s << 1;
}

// Declared data with tiers read off the page: the box keeps the two apart.
void TestPickerSeite::datenangebot() {
  QFETCH(QString, preis_selektor);
  QFETCH(int, vorgabe);
  SkriptAntworter antworter;
  antworter.index(1, Art::information, u"Produktdaten gefunden"_s);
  auto dlg = dialog(felder_aus({u"Preis|"_s + preis_selektor + u"|1"_s}));
  QVERIFY(laden(*dlg, adresse(u"/daten_staffel"_s)));
  dlg->auto_suchen();
  QTRY_COMPARE(antworter.offen(), 0);
  QVERIFY(antworter.alles_beantwortet());
  const rueckfrage::Anfrage& box = antworter.anfragen().first();
  QCOMPARE(box.vorgabe_index, vorgabe);
  const QString gesehen =
      sprache::t(u"\n\nDazu auf der Seite abgelesen (nicht maschinenlesbar angegeben, bitte prüfen):\n"_s);
  const qsizetype trenner = box.text.indexOf(gesehen);
  QVERIFY2(trenner > 0, qPrintable(box.text));
  QVERIFY2(box.text.left(trenner).contains(u"\n    Preis:  12,99 EUR"_s), qPrintable(box.text));
  QVERIFY2(box.text.mid(trenner).contains(u"\n    Staffelpreis:  12,99 € | 11,49 €"_s), qPrintable(box.text));
  QVERIFY2(!box.text.left(trenner).contains(u"Staffel"_s), qPrintable(box.text));
  if (vorgabe != 0) return;

  // Taken over, the promise that nothing breaks with a new layout counts the declared fields
  // only (price and name), not the tiers read off the page.
  SkriptAntworter uebernahme;
  uebernahme.index(0, Art::information, u"Produktdaten gefunden"_s);
  auto zweiter = dialog(felder_aus({u"Preis||1"_s}));
  QVERIFY(laden(*zweiter, adresse(u"/daten_staffel"_s)));
  zweiter->auto_suchen();
  QTRY_COMPARE(uebernahme.offen(), 0);
  QVERIFY(feld_namens(zweiter->feldliste(), u"Staffelpreis"_s));
  QVERIFY2(status(*zweiter).startsWith(u"2 Felder aus den Produktdaten übernommen."_s), qPrintable(status(*zweiter)));
}

// Shop pages with the usual traps: what the editor fills in as the price by itself (the data
// box, when one comes, answered with its default) is the current price the page shows.
void TestPickerSeite::automatische_antwort_data() {
  QTest::addColumn<QString>("seite");
  QTest::addColumn<bool>("box");  // a data offer is expected
  QTest::addColumn<double>("preis");
  QTest::addColumn<QString>("basis");  // the source's price basis; empty: automatic

  // Declared name and image without a price: the box offers them with the detected price.
  QTest::newRow("daten_ohne_preis") << u"daten_ohne_preis"_s << true << 34.90 << QString();
  // Model and article numbers with points, rating, counts, a date and a table of technical data.
  QTest::newRow("artikelnummern") << u"artikelnummern"_s << false << 129.0 << QString();
  // A recommended-price box of class "sale", a row of product tiles, instalment, shipping,
  // warranty and coupon amounts beside the price, a cart sum in the page header.
  QTest::newRow("teaser") << u"teaser"_s << false << 279.0 << QString();
  QTest::newRow("ganze_euro") << u"ganze_euro"_s << false << 899.0 << QString();
  QTest::newRow("franken") << u"franken"_s << false << 45.0 << QString();
  // The data declare the struck-through regular price; the page shows the sale price.
  QTest::newRow("sale_datenpreis") << u"sale_datenpreis"_s << true << 49.99 << QString();
  QTest::newRow("daten_wiederholt") << u"daten_wiederholt"_s << true << 39.0 << QString();
  QTest::newRow("daten_null") << u"daten_null"_s << true << 19.95 << QString();
  // An amount repeated for several screen sizes reads as one huge number; it is never offered.
  QTest::newRow("wiederholt_absurd") << u"wiederholt_absurd"_s << true << 109.0 << QString();
  // The data declare the regular price: labelled beside the current one, as the lowest price
  // of the last 30 days, or only to be told from the discount shown.
  QTest::newRow("normalpreis_daten") << u"normalpreis_daten"_s << true << 17.10 << QString();
  QTest::newRow("bestpreis_daten") << u"bestpreis_daten"_s << true << 110.0 << QString();
  QTest::newRow("rabatt_daten") << u"rabatt_daten"_s << true << 40.18 << QString();
  // Auctions declare the starting price; the current bid is the price.
  QTest::newRow("auktion_gebot") << u"auktion_gebot"_s << true << 47.50 << QString();
  QTest::newRow("auction_bid") << u"auction_bid"_s << true << 127.50 << QString();
  // Gross and net side by side: the label beside each amount decides, not its class or size.
  QTest::newRow("dph_brutto") << u"dph"_s << false << 152.52 << QString();
  QTest::newRow("dph_netto") << u"dph"_s << false << 124.0 << u"netto"_s;
  QTest::newRow("mwst_brutto") << u"mwst_grosshandel"_s << true << 24.99 << u"brutto"_s;
  QTest::newRow("mwst_netto") << u"mwst_grosshandel"_s << true << 21.0 << u"netto"_s;
  QTest::newRow("vat_brutto") << u"vat"_s << false << 198.0 << QString();
  QTest::newRow("vat_netto") << u"vat"_s << false << 165.0 << u"netto"_s;
  QTest::newRow("zeilen_brutto") << u"netto_brutto_zeilen"_s << false << 462.91 << QString();
  QTest::newRow("zeilen_netto") << u"netto_brutto_zeilen"_s << false << 389.0 << u"netto"_s;
  // Other products' prices between the title and the product's own price.
  QTest::newRow("karussell") << u"karussell"_s << false << 149.0 << QString();
  QTest::newRow("kunden_kauften") << u"kunden_kauften"_s << true << 2.29 << QString();
  QTest::newRow("zubehoer") << u"zubehoer"_s << false << 449.0 << QString();
  QTest::newRow("set_angebot") << u"set_angebot"_s << false << 159.0 << QString();
  // Thresholds, cart sums, savings, instalments, converted amounts and filter counts.
  QTest::newRow("nebenbetraege") << u"nebenbetraege"_s << false << 399.0 << QString();
  QTest::newRow("click_collect") << u"click_collect"_s << false << 89.99 << QString();
  // An offer without a price of its own: the detected price stays.
  QTest::newRow("angebot_ohne_preis") << u"angebot_ohne_preis"_s << true << 19.95 << QString();
  QTest::newRow("angebot_nur_versand") << u"angebot_nur_versand"_s << true << 79.0 << QString();
  // The product's own area beside a gallery with thumbnails and payment logos is no tile; a
  // weighed article's approximate price is its price.
  QTest::newRow("galerie") << u"galerie"_s << false << 129.0 << QString();
  QTest::newRow("frischetheke") << u"frischetheke"_s << false << 7.45 << QString();
}

void TestPickerSeite::automatische_antwort() {
  QFETCH(QString, seite);
  QFETCH(bool, box);
  QFETCH(double, preis);
  QFETCH(QString, basis);
  SkriptAntworter antworter;
  if (box) antworter.index(0, Art::information, u"Produktdaten gefunden"_s);
  auto dlg = dialog(std::nullopt);
  if (!basis.isEmpty()) dlg->feld_quell_basis->setCurrentIndex(dlg->feld_quell_basis->findData(basis));
  QVERIFY(laden(*dlg, adresse(u"/finden/"_s + seite)));
  dlg->auto_suchen();
  QTRY_VERIFY_WITH_TIMEOUT(dlg->_status_art != u"neutral"_s, 10000);
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  const Feldsatz felder = dlg->feldliste();
  const Feld* feld = feld_namens(felder, u"Preis"_s);
  QVERIFY(feld);
  const QString wert = feld->wert.value_or(QString());
  const std::optional<double> betrag = feld->selektor.startsWith(u'@') ? price_parse::zahl_aus_daten(wert)
                                                                         : price_parse::find_price(wert).betrag;
  QVERIFY2(betrag && qFuzzyCompare(*betrag, preis), qPrintable(feld->selektor + u" "_s + wert));
  if (seite != u"daten_ohne_preis"_s) return;
  // The detected price stands apart from the declared fields, which come along.
  const QString text = antworter.anfragen().first().text;
  const qsizetype gesehen = text.indexOf(
      sprache::t(u"\n\nDazu auf der Seite abgelesen (nicht maschinenlesbar angegeben, bitte prüfen):\n"_s));
  QVERIFY2(gesehen > 0 && text.indexOf(u"\n    Preis:  34,90 EUR"_s) > gesehen, qPrintable(text));
  const Feld* name = feld_namens(felder, u"Bezeichnung beim Händler"_s);
  QVERIFY(name);
  QCOMPARE(name->selektor, u"@name"_s);
  QVERIFY(!feld->selektor.isEmpty());
}

// What the editor proposes by itself after loading a page of a shop without templates: it
// waits until the page has settled and, within the editor's wait, until the price it found
// stops changing.
void TestPickerSeite::antwort_nach_dem_laden_data() {
  QTest::addColumn<QString>("pfad");
  QTest::addColumn<QString>("warte_ms");
  QTest::addColumn<QString>("meldung");
  QTest::addColumn<QStringList>("werte");  // "Name=value" of fields afterwards; "Name=" for a field left open

  const QString eins =
      sprache::t(u"Das Feld ist zugeordnet. Bitte den Wert in der Liste kurz prüfen – diese Erkennung rät anhand von "
                 u"Beschriftungen."_s);
  // The price comes a moment after loading; "Versandkostenfrei ab 29 €" stands there from the start.
  QTest::newRow("preis_kommt_spaet") << u"/finden/spaet?nach=250"_s << u"1500"_s << eins
                                     << QStringList{u"Preis=21,90 EUR"_s};
  // It never comes within the wait: the threshold is not offered in its place.
  QTest::newRow("preis_kommt_nie") << u"/finden/spaet?nach=600000"_s << u"400"_s
                                   << sprache::t(u"Automatisch war nichts Passendes zu finden – bitte von Hand "
                                                 u"markieren."_s)
                                   << QStringList{u"Preis="_s};
  // The list price is replaced by the chosen size's price.
  QTest::newRow("preis_wechselt") << u"/finden/preiswechsel?nach=400"_s << u"1500"_s << eins
                                  << QStringList{u"Preis=129,95 EUR"_s};
  // A tier table comes along whole.
  QTest::newRow("staffeltabelle")
      << u"/finden/staffel_tabelle"_s << u"300"_s
      << sprache::t(u"Alle {anzahl} Felder zugeordnet. Bitte die Werte in der Liste kurz prüfen – diese Erkennung "
                    u"rät anhand von Beschriftungen."_s)
             .replace(u"{anzahl}"_s, u"3"_s)
      << QStringList{u"Preis=12,99 EUR"_s, u"Staffelpreis=12,99 € | 11,49 € | 10,99 €"_s,
                     u"Staffelmenge=1 | 10 | 50"_s};
}

void TestPickerSeite::antwort_nach_dem_laden() {
  QFETCH(QString, pfad);
  QFETCH(QString, warte_ms);
  QFETCH(QString, meldung);
  QFETCH(QStringList, werte);
  QTemporaryDir ordner;
  Datenbank db(ordner.filePath(u"lu.db"_s));
  db.einstellung_setzen(u"warte_ms"_s, warte_ms);
  SkriptAntworter antworter;  // no data on these pages: no box
  auto dlg = dialog(std::nullopt, &db);
  QVERIFY(laden(*dlg, adresse(pfad)));
  QTRY_COMPARE_WITH_TIMEOUT(status(*dlg), meldung, 10000);
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  const Feldsatz felder = dlg->feldliste();
  for (const QString& paar : werte) {
    const Feld* feld = feld_namens(felder, paar.section(u'=', 0, 0));
    QVERIFY2(feld, qPrintable(paar));
    const QString soll = paar.section(u'=', 1);
    if (soll.isEmpty()) {
      QVERIFY2(feld->selektor.isEmpty(), qPrintable(feld->selektor));
      continue;
    }
    QCOMPARE(feld->wert.value_or(QString()), soll);
    QVERIFY(!feld->selektor.isEmpty());
  }
}

// Marking a price of a tier table keeps all tiers, not only the row clicked.
void TestPickerSeite::markieren_in_staffeltabelle() {
  SkriptAntworter antworter;
  auto dlg = dialog(std::nullopt);
  QVERIFY(laden(*dlg, adresse(u"/finden/staffel_tabelle"_s)));
  dlg->feldtabelle->selectRow(0);
  dlg->markieren_starten();
  QTRY_VERIFY(programmwelt(*dlg, u"window.__wkActive === true"_s).toBool());
  seitenwelt(*dlg, u"document.querySelector('table.graduated-prices tr td:nth-child(2)').click(); true"_s);
  QTRY_COMPARE(status(*dlg), u"„Preis“ erkannt: 12,99 EUR – dazu die Staffel mit 3 Stufen übernommen."_s);
  const Feldsatz felder = dlg->feldliste();
  QCOMPARE(feld_namens(felder, u"Preis"_s)->wert.value_or(QString()), u"12,99 EUR"_s);
  const Feld* preise = feld_namens(felder, u"Staffelpreis"_s);
  const Feld* mengen = feld_namens(felder, u"Staffelmenge"_s);
  QVERIFY(preise && mengen);
  QCOMPARE(preise->wert.value_or(QString()), u"12,99 € | 11,49 € | 10,99 €"_s);
  QCOMPARE(preise->selektor, u"@staffelpreis"_s);
  QCOMPARE(mengen->wert.value_or(QString()), u"1 | 10 | 50"_s);
  QVERIFY(db::ist_produktbild_feld(felder.back()));
}

// ---- field test ----

void TestPickerSeite::feldtest_data() {
  QTest::addColumn<QStringList>("felder");
  QTest::addColumn<QStringList>("werte");     // afterwards, in field order
  QTest::addColumn<QStringList>("anzeigen");  // the table's value column
  QTest::addColumn<QString>("meldung");

  const QString bild = u"__BASIS__/bilder/margarine.png"_s;
  const QString gut = sprache::t(u"Test erfolgreich – alle markierten Felder wurden gelesen."_s);
  const auto fehler = [](const QString& namen) {
    return sprache::t(u"Nicht sauber gelesen: "_s) + namen + sprache::t(u" – bitte erneut markieren."_s);
  };
  const QString nicht = sprache::t(u"nicht gefunden"_s);
  QTest::newRow("alles_gelesen") << QStringList{u"Preis|#preis|1"_s, u"Marke|#marke|0"_s, u"Produktbild|#foto|0"_s}
                                 << QStringList{u"12,99 EUR"_s, u"Marke Sonnfeld"_s, bild}
                                 << QStringList{u"12,99 EUR"_s, u"Marke Sonnfeld"_s, bild} << gut;
  // A failed field keeps no value: neither the old one nor the display text.
  QTest::newRow("nicht_gefunden") << QStringList{u"Preis|#fehlt|1"_s, u"Marke|#marke|0"_s, u"Produktbild|#foto|0"_s}
                                  << QStringList{QString(), u"Marke Sonnfeld"_s, bild}
                                  << QStringList{nicht, u"Marke Sonnfeld"_s, bild} << fehler(u"Preis"_s);
  QTest::newRow("preis_ohne_zahl") << QStringList{u"Preis|#anfrage|1"_s, u"Produktbild|#foto|0"_s}
                                   << QStringList{QString(), bild}
                                   << QStringList{sprache::t(u"Stelle gefunden, aber ohne Preis"_s), bild}
                                   << fehler(u"Preis"_s);
  QTest::newRow("ohne_selektor") << QStringList{u"Preis||1"_s, u"Marke|#marke|0"_s, u"Produktbild|#foto|0"_s}
                                 << QStringList{QString(), u"Marke Sonnfeld"_s, bild}
                                 << QStringList{u"—"_s, u"Marke Sonnfeld"_s, bild} << gut;
  QTest::newRow("mehrere_fehler") << QStringList{u"Preis|#fehlt|1"_s, u"Hinweis|#leer|0"_s, u"Produktbild|#foto|0"_s}
                                  << QStringList{QString(), QString(), bild} << QStringList{nicht, nicht, bild}
                                  << fehler(u"Preis, Hinweis"_s);
  // An optional field read from the page's data that this page does not declare is no
  // failure: the image never marked, a brand; a price from the data is never optional.
  QTest::newRow("bild_nie_markiert") << QStringList{u"Preis|#preis|1"_s, u"Produktbild|@image|0"_s}
                                     << QStringList{u"12,99 EUR"_s, QString()} << QStringList{u"12,99 EUR"_s, u"—"_s}
                                     << gut;
  QTest::newRow("marke_aus_daten") << QStringList{u"Preis|#preis|1"_s, u"Marke|@brand|0"_s, u"Produktbild|@image|0"_s}
                                   << QStringList{u"12,99 EUR"_s, QString(), QString()}
                                   << QStringList{u"12,99 EUR"_s, u"—"_s, u"—"_s} << gut;
  QTest::newRow("preis_aus_daten") << QStringList{u"Preis|@price|1"_s, u"Produktbild|@image|0"_s}
                                   << QStringList{QString(), QString()} << QStringList{nicht, u"—"_s}
                                   << fehler(u"Preis"_s);
}

void TestPickerSeite::feldtest() {
  QFETCH(QStringList, felder);
  QFETCH(QStringList, werte);
  QFETCH(QStringList, anzeigen);
  QFETCH(QString, meldung);
  const QString basis = this->basis();
  auto dlg = dialog(felder_aus(felder));
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  dlg->testen();
  QTRY_COMPARE(status(*dlg), meldung);
  const Feldsatz ergebnis = dlg->feldliste();
  QCOMPARE(int(ergebnis.size()), werte.size());
  for (int i = 0; i < werte.size(); ++i) {
    QCOMPARE(ergebnis[std::size_t(i)].wert.value_or(u"?"_s), QString(werte[i]).replace(u"__BASIS__"_s, basis));
    QCOMPARE(dlg->feldtabelle->item(i, 3)->text(), QString(anzeigen[i]).replace(u"__BASIS__"_s, basis));
  }
}

// An entry read as empty text: "leer" is shown, the value stays empty and the field failed.
void TestPickerSeite::feldtest_leer() {
  auto dlg = dialog(felder_aus({u"Preis|#preis|1"_s, u"Marke|#marke|0"_s, u"Produktbild|#foto|0"_s}));
  const std::vector<std::pair<QString, QString>> gefragt{
      {u"Preis"_s, u"#preis"_s}, {u"Marke"_s, u"#marke"_s}, {u"Produktbild"_s, u"#foto"_s}};
  dlg->_test_auswerten(u"[{\"id\":0,\"ok\":true,\"text\":\"\"},{\"id\":1,\"ok\":true,\"text\":\"\"},"
                       u"{\"id\":2,\"ok\":true,\"text\":\"https://laden.test/b.png\"}]"_s,
                       gefragt);
  const QString leer = sprache::t(u"leer"_s);
  for (int i : {0, 1}) {
    QCOMPARE(dlg->feldliste()[std::size_t(i)].wert.value_or(u"?"_s), QString());
    QCOMPARE(dlg->feldtabelle->item(i, 3)->text(), leer);
  }
  QCOMPARE(status(*dlg), sprache::t(u"Nicht sauber gelesen: "_s) + u"Preis, Marke"_s +
                             sprache::t(u" – bitte erneut markieren."_s));
  // An answer for another field list is not applied.
  dlg->_test_auswerten(u"[{\"id\":0,\"ok\":true,\"text\":\"3,00 €\"}]"_s, {{u"Preis"_s, u"#anders"_s}});
  QCOMPARE(dlg->feldliste()[0].wert.value_or(u"?"_s), QString());
}

void TestPickerSeite::feldtest_neben_streichpreis_data() {
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("ersatz");
  QTest::addColumn<QString>("anzeige");
  QTest::newRow("stelle_noch_ohne_preis") << u"#preis"_s << u"p > span"_s
                                          << sprache::t(u"Stelle gefunden, aber ohne Preis"_s);
  QTest::newRow("ersatz_nur_auf_dem_streichpreis") << u"#altpreis"_s << u"p:nth-of-type(2) > span"_s
                                                   << sprache::t(u"nicht gefunden"_s);
}

// The page still shows "Preis wird geladen …" at the marked spot, with "Statt 9,49 €" crossed
// out nearby: the test says what the spot holds and never shows the old price.
void TestPickerSeite::feldtest_neben_streichpreis() {
  QFETCH(QString, selektor);
  QFETCH(QString, ersatz);
  QFETCH(QString, anzeige);
  Feld preis = feld_aus(u"Preis|"_s + selektor + u"|1"_s);
  preis.selektor_alt = QStringList{ersatz};
  auto dlg = dialog(Feldsatz{preis});
  QVERIFY(laden(*dlg, adresse(u"/nachgeladen"_s)));
  dlg->testen();
  // The page has no product image either; the price comes first among the failures.
  QTRY_VERIFY(status(*dlg).startsWith(sprache::t(u"Nicht sauber gelesen: "_s) + u"Preis"_s));
  QCOMPARE(dlg->feldliste().front().wert.value_or(u"?"_s), QString());
  QCOMPARE(dlg->feldtabelle->item(0, 3)->text(), anzeige);
}

void TestPickerSeite::veraltete_antworten_data() {
  QTest::addColumn<QString>("danach");
  QTest::newRow("neue_seite") << u"laden"_s;
  QTest::newRow("geschlossen") << u"schliessen"_s;
  QTest::newRow("verworfen") << u"loeschen"_s;
  QTest::newRow("profilwechsel") << u"profil"_s;
}

// A test answer that arrives after a newer load, after closing or after the window is gone
// changes nothing.
void TestPickerSeite::veraltete_antworten() {
  QFETCH(QString, danach);
  auto dlg = dialog(felder_aus({u"Preis|#preis|1"_s, u"Produktbild|#foto|0"_s}));
  QVERIFY(laden(*dlg, adresse(u"/produkt"_s)));
  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  dlg->testen();
  if (danach == u"laden"_s) {
    dlg->feld_url->setText(adresse(u"/anderes"_s));
    dlg->seite_laden();
    QVERIFY(fertig.wait(15000));
  } else if (danach == u"profil"_s) {
    dlg->_profil_gewechselt();  // a new page of the profile replaces the old one
  } else if (danach == u"schliessen"_s) {
    dlg->reject();
  } else {
    dlg.reset();
  }
  QTest::qWait(200);
  if (!dlg) return;  // reaching this point without a crash is the test
  QCOMPARE(dlg->feldliste().front().wert.value_or(u"?"_s), u"alt"_s);
  QCOMPARE(dlg->feldtabelle->item(0, 3)->text(), u"alt"_s);
  if (danach != u"laden"_s) return;
  dlg->testen();  // the same test on the current page is applied
  QTRY_COMPARE(dlg->feldliste().front().wert.value_or(u"?"_s), u"12,99 EUR"_s);
}

// ---- web search ----

void TestPickerSeite::websuche_data() {
  QTest::addColumn<QString>("bezeichnung");
  QTest::addColumn<QString>("nummer");
  QTest::addColumn<QString>("suchtext");    // what the search window starts with
  QTest::addColumn<QString>("gefunden");    // the address the search window hands back; empty: cancelled
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("im_feld");     // the address field afterwards
  QTest::addColumn<QString>("name_danach");

  const QString lang = QString(130, u'x');
  const QString ziel = u"http://laden.test:%1/produkt"_s.arg(_server->port());
  QTest::newRow("titel_fuellt_leeren_namen") << QString() << u"100482"_s << u"100482"_s << ziel << lang << ziel
                                             << lang.left(120);
  QTest::newRow("name_bleibt") << u"Margarine"_s << u"100482"_s << u"Margarine"_s << ziel << u"Anderer Titel"_s
                               << ziel << u"Margarine"_s;
  QTest::newRow("keine_webadresse") << QString() << QString() << QString() << u"javascript:alert(1)"_s << u"T"_s
                                    << u"vorher"_s << QString();
  QTest::newRow("abgebrochen") << QString() << QString() << QString() << QString() << u"T"_s << u"vorher"_s
                               << QString();
}

void TestPickerSeite::websuche() {
  QFETCH(QString, bezeichnung);
  QFETCH(QString, nummer);
  QFETCH(QString, suchtext);
  QFETCH(QString, gefunden);
  QFETCH(QString, titel);
  QFETCH(QString, im_feld);
  QFETCH(QString, name_danach);
  auto dlg = dialog(std::nullopt);
  dlg->feld_bezeichnung->setText(bezeichnung);
  dlg->feld_nummer->setText(nummer);
  dlg->feld_url->setText(u"vorher"_s);

  QString begriff = u"?"_s;
  QTimer antwort;
  antwort.setInterval(20);
  QObject::connect(&antwort, &QTimer::timeout, dlg.get(), [&] {
    auto* suche = dlg->findChild<WebsucheDialog*>();
    if (!suche || !suche->isVisible()) return;
    antwort.stop();
    begriff = suche->begriff->text();
    suche->adresse = gefunden;
    suche->titel = titel;
    gefunden.isEmpty() ? suche->reject() : suche->accept();
  });
  antwort.start();
  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  dlg->websuche_oeffnen();
  QCOMPARE(begriff, suchtext);
  QCOMPARE(dlg->feld_url->text(), im_feld);
  QCOMPARE(dlg->feld_bezeichnung->text(), name_danach);
  if (im_feld == u"vorher"_s) {
    QTest::qWait(50);
    QCOMPARE(fertig.count(), 0);
    return;
  }
  QCOMPARE(status(*dlg), sprache::t(u"Adresse übernommen – die Seite wird geladen."_s));
  QVERIFY(fertig.wait(15000));
  QCOMPARE(dlg->ansicht->url().toString(), im_feld);
}

LU_WEBENGINE_TEST_MAIN(TestPickerSeite)
#include "test_picker_seite.moc"

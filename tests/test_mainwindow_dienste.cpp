// The main window's side of the vendor documents: the version policy's boxes, the background
// checks of the configuration and of the VAT rates with the retailer catalogue over a
// loopback HTTPS server, and the kept VAT rules at start.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "auftraege.h"
#include "db.h"
#include "jsontext.h"
#include "konfig.h"
#include "mainwindow.h"
#include "netz.h"
#include "programm.h"
#include "sprache.h"
#include "steuer.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Art = rueckfrage::Art;

namespace {

Json konfig_dokument(const TestSignierer& s, const QString& min, const QString& empfohlen, const QString& hinweis) {
  return s.signiert(Json{{"schema", 2},
                         {"signierer", "konfigserver"},
                         {"produkt", "Lumeranthe"},
                         {"erstellt", "2026-03-01T10:00:00Z"},
                         {"min_version", min.toStdString()},
                         {"empfohlene_version", empfohlen.toStdString()},
                         {"update_hinweis", hinweis.toStdString()},
                         {"vollpaket_erlaubt", true}});
}

Json mwst_dokument(const TestSignierer& s, double standard) {
  return s.signiert(Json{{"schema", 1},
                         {"produkt", "Lumeranthe"},
                         {"erstellt", "2026-03-01"},
                         {"katalog", 2},
                         {"mwst", {{"standard", standard}, {"ermaessigt", 7.0}, {"ermaessigte_bereiche", {"brot"}}}}});
}

Json katalog_dokument(const TestSignierer& s) {
  return s.signiert(Json{{"schema", 1},
                         {"produkt", "Lumeranthe"},
                         {"erstellt", "2026-03-01"},
                         {"katalog", 1},
                         {"regeln",
                          {{{"domain", "laden.test"},
                            {"name", "Laden"},
                            {"gross", false},
                            {"hinweis", ""},
                            {"such_url", "https://laden.test/?q={suche}"}}}}});
}

QByteArray als_text(const Json& wert) { return jsontext::kompakt(wert).toUtf8(); }

void eingebaute_steuer() {
  Json bereiche = Json::array();
  for (const QString& wort : steuer::DEFAULT_ERMAESSIGTE_BEREICHE) bereiche.push_back(wort.toStdString());
  steuer::regeln_setzen(Json{{"standard", 19.0}, {"ermaessigt", 7.0}, {"ermaessigte_bereiche", bereiche}});
}

}  // namespace

class TestMainwindowDienste : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void versionssperre_echte_box_esc_beendet();
  void versionssperre_kehrt_nach_dem_updateweg_zurueck();
  void versionswarnung_einmal_je_version();
  void konfig_pruefung_data();
  void konfig_pruefung();
  void shopregeln_pruefung_data();
  void shopregeln_pruefung();
  void gespeicherte_steuer_gilt_beim_start();
  void auftrag_bricht_beim_abbrechen_ab();

 private:
  void cache_setzen(const Json& dokument);
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<TestSignierer> _update;
  std::unique_ptr<TestSignierer> _mitteilungen;
  std::unique_ptr<TestServer> _server;
};

void TestMainwindowDienste::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowDienste::init() {
  const QDir daten(db::data_dir());
  for (const QString& name : daten.entryList({u"lumeranthe.db*"_s}, QDir::Files))
    QVERIFY(QFile::remove(daten.filePath(name)));
  _antworter = std::make_unique<SkriptAntworter>();
  _update = std::make_unique<TestSignierer>(signiert::Schluessel::update);
  _mitteilungen = std::make_unique<TestSignierer>(signiert::Schluessel::mitteilungen);
  _server = std::make_unique<TestServer>(TestServer::Tls);
  netz::ca_datei_setzen(_server->ca_pfad());
  programm::anbieter_url_setzen(_server->basis());
  eingebaute_steuer();
}

void TestMainwindowDienste::cleanup() {
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  _server.reset();
  _antworter.reset();
  _update.reset();
  _mitteilungen.reset();
  zeit::uhr_freigeben();
  eingebaute_steuer();
}

void TestMainwindowDienste::cache_setzen(const Json& dokument) {
  Datenbank db;
  db.einstellung_setzen(u"konfig_dokument"_s, jsontext::kompakt(dokument));
}

void TestMainwindowDienste::versionssperre_echte_box_esc_beendet() {
  cache_setzen(konfig_dokument(*_mitteilungen, u"0.9.2"_s, {}, u"<i>bald</i>"_s));
  _antworter.reset();  // the real box this time
  Hauptfenster fenster(false);
  QString titel, zusatz;
  bool fenster_gesperrt = false, box_bedienbar = false, zusatz_klartext = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    titel = box->windowTitle();
    zusatz = box->informativeText();
    for (const QLabel* beschriftung : box->findChildren<QLabel*>())
      if (beschriftung->text() == zusatz) zusatz_klartext = beschriftung->textFormat() == Qt::PlainText;
    fenster_gesperrt = !fenster.isEnabled();
    box_bedienbar = box->isEnabled();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
  });
  fenster._versionspflicht_pruefen();
  QCOMPARE(titel, u"Aktualisierung erforderlich"_s);
  QCOMPARE(zusatz, u"<i>bald</i>\n\nBitte aktualisieren Sie, um Lumeranthe weiter zu nutzen."_s);
  QVERIFY(zusatz_klartext);  // the vendor's hint is shown as written, never as markup
  QVERIFY(fenster_gesperrt);
  QVERIFY(box_bedienbar);  // usable over the disabled window
  QVERIFY(fenster.beenden_erzwungen);
  QVERIFY(!fenster._datenbank_offen());  // closed through the normal close handling
}

void TestMainwindowDienste::versionssperre_kehrt_nach_dem_updateweg_zurueck() {
  cache_setzen(konfig_dokument(*_mitteilungen, u"0.9.2"_s, u"1.0.0"_s, u"Wichtig"_s));
  Hauptfenster fenster(false);
  // No manifest is published (404): the check ends in its box, and only then is the lock
  // box back, the window still locked.
  _antworter->index(0, Art::warnung, u"Aktualisierung erforderlich"_s)
      .knopf(QMessageBox::Ok, Art::warnung, u"Aktualisierung nicht möglich"_s)
      .index(1, Art::warnung, u"Aktualisierung erforderlich"_s);
  fenster._versionspflicht_pruefen();
  QTRY_COMPARE_WITH_TIMEOUT(_antworter->anfragen().size(), 3, 20000);
  QTRY_VERIFY(!fenster._datenbank_offen());
  QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
  QCOMPARE(_server->anzahl(u"/v1/update/manifest"_s), 1);
  QCOMPARE(_antworter->anfragen().at(1).text, u"Derzeit ist noch kein Update veröffentlicht."_s);
  const rueckfrage::Anfrage& box = _antworter->anfragen().first();
  QCOMPARE(box.text, u"Diese Version von Lumeranthe wird nicht mehr unterstützt."_s);
  QCOMPARE(box.zusatz, u"Wichtig\n\nBitte aktualisieren Sie, um Lumeranthe weiter zu nutzen."_s);
  QCOMPARE(box.knoepfe, (QStringList{u"Jetzt aktualisieren"_s, u"Beenden"_s}));
}

void TestMainwindowDienste::versionswarnung_einmal_je_version() {
  cache_setzen(konfig_dokument(*_mitteilungen, u"0.9.1"_s, u"0.10.0"_s, {}));
  Hauptfenster fenster(false);
  _antworter->index(1, Art::information, u"Aktualisierung empfohlen"_s);
  fenster._versionspflicht_pruefen();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().first().zusatz, u"Bitte aktualisieren Sie bei Gelegenheit."_s);
  QCOMPARE(fenster.db->einstellung(u"konfig_warnung_gesehen"_s), u"0.9.1"_s);
  QVERIFY(fenster.isEnabled());
  fenster._versionspflicht_pruefen();  // the same version: no second box
  QCOMPARE(_antworter->anfragen().size(), 1);
}

void TestMainwindowDienste::konfig_pruefung_data() {
  QTest::addColumn<QString>("stempel");
  QTest::addColumn<int>("groesse");  // body padded to this size
  QTest::addColumn<bool>("abgerufen");
  QTest::addColumn<bool>("zwischengespeichert");
  QTest::newRow("16384 Bytes") << QString() << 16384 << true << true;
  QTest::newRow("16385 Bytes: still, Stempel trotzdem") << QString() << 16385 << true << false;
  QTest::newRow("Stempel vor einer Stunde") << u"2026-03-01T11:00:00"_s << 0 << false << false;
  QTest::newRow("Stempel in der Zukunft") << u"2030-01-01T00:00:00"_s << 0 << true << true;
}

void TestMainwindowDienste::konfig_pruefung() {
  QFETCH(QString, stempel);
  QFETCH(int, groesse);
  QFETCH(bool, abgerufen);
  QFETCH(bool, zwischengespeichert);
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
  QByteArray koerper = als_text(konfig_dokument(*_mitteilungen, {}, {}, u"Grüße"_s));
  if (groesse > 0) koerper.append(QByteArray(groesse - koerper.size(), ' '));
  _server->route(u"/v1/konfig"_s, TestServer::Antwort(200, {}, koerper));
  Hauptfenster fenster(false);
  if (!stempel.isEmpty()) fenster.db->einstellung_setzen(u"konfig_letzte_pruefung"_s, stempel);
  fenster._konfig_pruefen();
  if (abgerufen) {
    QVERIFY(fenster._konfig_auftrag);
    fenster._konfig_pruefen();  // one job at a time
    QTRY_VERIFY(!fenster._konfig_auftrag);
    QCOMPARE(_server->anzahl(u"/v1/konfig"_s), 1);
    QCOMPARE(fenster.db->einstellung(u"konfig_letzte_pruefung"_s), u"2026-03-01T12:00:00"_s);
  } else {
    QVERIFY(!fenster._konfig_auftrag);
    QCOMPARE(_server->anzahl(u"/v1/konfig"_s), 0);
  }
  QCOMPARE(fenster.db->einstellung(u"konfig_dokument"_s).toUtf8(), zwischengespeichert ? koerper : QByteArray());
  QVERIFY(_antworter->alles_beantwortet());
}

void TestMainwindowDienste::shopregeln_pruefung_data() {
  QTest::addColumn<int>("katalog_status");
  QTest::addColumn<int>("mwst_status");
  QTest::addColumn<bool>("gestempelt");
  QTest::addColumn<bool>("angewandt");
  QTest::newRow("beide da") << 200 << 200 << true << true;
  QTest::newRow("Katalog 404: gestempelt, nichts angewandt") << 404 << 200 << true << false;
  QTest::newRow("Katalog 500: kein Stempel") << 500 << 200 << false << false;
  QTest::newRow("MwSt 500 hält den Katalog nicht auf") << 200 << 500 << true << true;
}

void TestMainwindowDienste::shopregeln_pruefung() {
  QFETCH(int, katalog_status);
  QFETCH(int, mwst_status);
  QFETCH(bool, gestempelt);
  QFETCH(bool, angewandt);
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
  const QByteArray mwst = als_text(mwst_dokument(*_update, 20.5));
  _server->route(u"/v1/steuersaetze"_s, TestServer::Antwort(mwst_status, {}, mwst_status == 200 ? mwst : ""));
  _server->route(u"/v1/shop-regeln"_s, TestServer::Antwort(katalog_status, {}, als_text(katalog_dokument(*_update))));
  Hauptfenster fenster(false);
  fenster._shopregeln_pruefen();
  QTRY_VERIFY(!fenster._shopregeln_auftrag);
  QCOMPARE(fenster.db->einstellung(u"shopregeln_letzte_pruefung"_s),
           gestempelt ? u"2026-03-01T12:00:00"_s : QString());
  QCOMPARE(fenster.db->suchvorlage_holen(u"laden.test"_s).has_value(), angewandt);
  QCOMPARE(fenster.db->einstellung(u"shopregeln_katalog"_s, u"0"_s), angewandt ? u"1"_s : u"0"_s);
  // The VAT document applies whatever became of the catalogue, and is kept as received.
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), mwst_status == 200 ? 20.5 : 19.0);
  QCOMPARE(fenster.db->einstellung(u"steuersaetze_dokument"_s).toUtf8(), mwst_status == 200 ? mwst : QByteArray());
  QVERIFY(_antworter->alles_beantwortet());
}

void TestMainwindowDienste::gespeicherte_steuer_gilt_beim_start() {
  {
    Datenbank db;
    db.einstellung_setzen(u"steuersaetze_dokument"_s, jsontext::kompakt(mwst_dokument(*_update, 21.0)));
  }
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 19.0);
  Hauptfenster fenster(true);  // a silent run computes exports too
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 21.0);
  QCOMPARE(steuer::satz_fuer_bereich(u"Brot"_s), 7.0);
}

void TestMainwindowDienste::auftrag_bricht_beim_abbrechen_ab() {
  _server->route(u"/v1/konfig"_s, TestServer::Antwort(200, {}, {}, 0, /*haengen=*/true));
  auto auftrag = std::make_shared<KonfigAuftrag>();
  bool gemeldet = false;
  connect(auftrag->signale, &KonfigSignale::fertig, this,
          [&](const std::optional<signiert::Dokument>& dokument) { gemeldet = !dokument; });
  hintergrund::starten(auftrag);
  QTRY_COMPARE(_server->anzahl(u"/v1/konfig"_s), 1);
  auftrag->abbrechen();
  // Far below the 10 s read time-out of the fetch.
  QTRY_VERIFY_WITH_TIMEOUT(gemeldet, 3000);
}

int main(int argc, char** argv) {
  webengine_vorbereiten();
  QApplication app(argc, argv);
  TestMainwindowDienste pruefung;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&pruefung, argc, argv);
}
#include "test_mainwindow_dienste.moc"

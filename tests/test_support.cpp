// The support package: the file name, the archive read back by Python's zipfile, the sums and
// their counting rules, and that nothing of the articles, their addresses or free status texts
// gets into it; and the main window's command with its boxes.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include "db.h"
#include "jsontext.h"
#include "mainwindow.h"
#include "programm.h"
#include "sprache.h"
#include "support.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Art = rueckfrage::Art;

namespace {

// Creates one article source with recognisable values: the prices 47.11 and 98.76 and the selector
// with "quokka" are what nichts_ueber_artikel_und_adressen later searches the package for.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const QString& status,
              const QString& bezeichnung = u"Vollmilch 1 l"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = bezeichnung;
  angaben.url = url;
  angaben.eigener_preis = 47.11;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis-quokka"_s, std::nullopt, true, std::nullopt}};
  const qint64 id = db.artikel_anlegen(angaben);
  // Status and last price are written by SQL, so a test can plant any status text, including ones
  // with addresses in them or none at all.
  db.con.ausfuehren(u"UPDATE artikel SET letzter_status = ?, letzter_preis = 98.76 WHERE id = ?"_s, {status, id});
  db.con.commit();
  return id;
}

// The archive as Python's zipfile sees it: {"namen": [...], "deflate": bool, "inhalt": text}.
std::optional<Json> zip_lesen(const QString& pfad) {
  QProcess python;
  // The path is passed as an argument and read from sys.argv, so no character in it has to be
  // escaped in the script. Only the first member is read; an empty archive gives an empty text
  // instead of an error.
  python.start(u"python3"_s, {u"-c"_s, uR"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
    inhalt = z.read(infos[0].filename).decode("utf-8") if infos else ""
    print(json.dumps({"namen": [i.filename for i in infos],
                      "deflate": all(i.compress_type == zipfile.ZIP_DEFLATED for i in infos),
                      "inhalt": inhalt}))
)"_s, pfad});
  // A timeout and a failing script end the same way: Python's error text goes to the log and the
  // caller gets nothing, which its QVERIFY reports.
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    qWarning() << python.readAllStandardError();
    return std::nullopt;
  }
  // json.dumps writes non-ASCII characters as escapes, so umlauts arrive intact whatever encoding
  // Python picks for its output.
  return jsontext::lesen(python.readAllStandardOutput());
}

}  // namespace

class TestSupport : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void endung_data();
  void endung();
  void archiv_mit_einem_mitglied();
  void zaehlregeln();
  void nichts_ueber_artikel_und_adressen();
  void status_schluessel_data();
  void status_schluessel();
  void einstellungen_kurz();
  void leerer_bestand();
  void ziel_nicht_schreibbar();
  void zu_gross();
  void befehl_im_fenster();

 private:
  // The folder is shared by the whole run and not emptied between tests, so a file written by one
  // test can still be there for the next.
  QString ziel(const QString& name) const { return _ordner->tmp() + u'/' + name; }
  std::unique_ptr<TestDatenordner> _ordner;
};

void TestSupport::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  QVERIFY(QDir().mkpath(_ordner->tmp()));
  // German is fixed here because the tests compare messages and captions literally.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  QProcess probe;
  probe.start(u"python3"_s, {u"-c"_s, u"import zipfile"_s});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
    // A skip in initTestCase skips the whole class. That is fine on a developer's machine, but on
    // the CI it would hide that nothing was tested, so there it is a failure.
    if (qEnvironmentVariable("CI") == u"true"_s) QFAIL("python3 is missing");
    QSKIP("python3 is missing");
  }
}

// Runs before each test and each table row. It releases a clock that a test may have left set and
// removes the store, so that a Datenbank built without a path starts empty. The provider's address
// points to the local machine, which keeps the tests off the network.
void TestSupport::init() {
  zeit::uhr_freigeben();
  QVERIFY(TestDatenordner::store_entfernen());
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestSupport::endung_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("erwartet");
  // The ending is added unless it is already there in any case; a different ending is kept in the
  // name, so w.zip becomes w.zip.lusupport.
  QTest::newRow("ohne_endung") << u"x"_s << u"x.lusupport"_s;
  QTest::newRow("mit_endung") << u"y.lusupport"_s << u"y.lusupport"_s;
  QTest::newRow("endung_gross") << u"z.LUSUPPORT"_s << u"z.LUSUPPORT"_s;
  QTest::newRow("andere_endung") << u"w.zip"_s << u"w.zip.lusupport"_s;
}

void TestSupport::endung() {
  QFETCH(QString, name);
  QFETCH(QString, erwartet);
  Datenbank db;
  // The call returns the path really used, which may differ from the one asked for, and the object
  // it wrote.
  const auto [pfad, objekt] = support::paket_erstellen(db, ziel(name));
  QCOMPARE(pfad, ziel(erwartet));
  QVERIFY(QFile::exists(pfad));
  QCOMPARE(objekt["schema"], 1);
}

void TestSupport::archiv_mit_einem_mitglied() {
  Datenbank db;
  quelle(db, u"A1"_s, u"https://www.laden.test/p/1"_s, u"ok"_s);
  // An older file under the name is replaced, not added to.
  QFile alt(ziel(u"x.lusupport"_s));
  QVERIFY(alt.open(QIODevice::WriteOnly));
  alt.write("kein Archiv");
  alt.close();
  const auto [pfad, objekt] = support::paket_erstellen(db, ziel(u"x"_s));
  const std::optional<Json> gelesen = zip_lesen(pfad);
  QVERIFY(gelesen);
  QCOMPARE((*gelesen)["namen"], Json::array({"support.json"}));
  QVERIFY((*gelesen)["deflate"].get<bool>());
  const QString inhalt = QString::fromStdString((*gelesen)["inhalt"].get<std::string>());
  // Together the two checks demand exactly one line break at the end.
  QVERIFY(inhalt.endsWith(u"}\n"_s));
  QVERIFY(!inhalt.endsWith(u"\n\n"_s));
  QVERIFY(inhalt.contains(u"\n  \"schema\": 1,\n"_s));  // indented by two
  const std::optional<Json> json = jsontext::lesen(inhalt);
  QVERIFY(json);
  // The returned object must equal what another program reads from the archive, so callers can
  // rely on it without opening the file.
  QCOMPARE(*json, objekt);
  // An ordered_json keeps its members in the order of writing, so this list fixes the order of the
  // keys as well as their names.
  QStringList schluessel;
  for (const auto& [name, wert] : json->items()) schluessel << QString::fromStdString(name);
  QCOMPARE(schluessel, (QStringList{u"schema"_s, u"produkt"_s, u"erstellt"_s, u"version"_s, u"system"_s, u"bestand"_s,
                                    u"status"_s, u"shops"_s, u"einstellungen"_s, u"datenschutz"_s}));
  QCOMPARE((*json)["produkt"], "Lumeranthe");
  QCOMPARE((*json)["version"], programm::VERSION);
  QCOMPARE((*json)["system"].size(), 4u);
  QCOMPARE((*json)["einstellungen"].size(), 17u);
  for (const auto& [name, wert] : (*json)["datenschutz"].items()) QCOMPARE(wert, false);
  // The loop above would pass on an empty object as well; the count makes sure there are five
  // flags to look at.
  QCOMPARE((*json)["datenschutz"].size(), 5u);
  QVERIFY((*json)["bestand"]["datenbank_bytes"].get<qint64>() > 0);
}

void TestSupport::zaehlregeln() {
  Datenbank db;
  // "A1" and " a1 " are one own article; an empty number counts for none.
  quelle(db, u"A1"_s, u"https://www.shop-eins.de/p/1"_s, u"ok"_s);
  // The number is compared without its blanks and without regard to case, and the host's "m." is
  // dropped, so this source joins both the article and the shop of the first one. Its empty status
  // counts as "neu".
  quelle(db, u" a1 "_s, u"https://m.shop-eins.de/p/2"_s, QString());
  quelle(db, u"B2"_s, u"https://shop-zwei.co.uk/p/3"_s, u"prüfen"_s);
  // The shop key has to keep three parts here: with a two-part ending such as co.uk, cutting after
  // the last dot but one would leave only "co.uk". The source has no number, so it adds to the
  // sources but not to the own articles.
  quelle(db, QString(), u"https://angebote.shop-zwei.co.uk/p/4"_s, u"neu"_s);
  quelle(db, u"C3"_s, QString(), u"Seite nicht erreichbar"_s);  // no domain: not among the shops
  const Json objekt = support::diagnose_sammeln(db);
  QCOMPARE(objekt["bestand"]["oberartikel"], 3);  // A1, B2, C3
  QCOMPARE(objekt["bestand"]["haendlerquellen"], 5);
  // Each of the five sources brings one field, so five is the least there can be.
  QVERIFY(objekt["bestand"]["felder"].get<qint64>() >= 5);
  QCOMPARE(objekt["bestand"]["verlaufseintraege"], 0);
  // The two "neu" are the explicit one and the empty status. The comparison of ordered objects
  // also depends on the order, so the literal is written in the order expected of the keys.
  QCOMPARE(objekt["status"], (Json{{"Seite nicht erreichbar", 1}, {"neu", 2}, {"ok", 1}, {"prüfen", 1}}));
  // Keys in ascending order: "Seite…" sorts before the lower-case ones.
  QCOMPARE(QString::fromStdString(objekt["status"].begin().key()), u"Seite nicht erreichbar"_s);
  // Sub-domains share one shop key.
  QStringList shops;
  for (const auto& [name, wert] : objekt["shops"].items()) shops << QString::fromStdString(name);
  QCOMPARE(shops, (QStringList{u"shop-eins.de"_s, u"shop-zwei.co.uk"_s}));
  const Json& eins = objekt["shops"]["shop-eins.de"];
  QCOMPARE(eins["quellen"], 2);
  QCOMPARE(eins["status"], (Json{{"neu", 1}, {"ok", 1}}));
  QCOMPARE(eins["vorlagen"], 0);
  QVERIFY(eins.contains("offene_einrichtung"));
  QCOMPARE(objekt["shops"]["shop-zwei.co.uk"]["status"], (Json{{"neu", 1}, {"prüfen", 1}}));

  // A saved template is counted under its shop's key; collecting again must show one where there
  // was none.
  db.variante_speichern(u"shop-eins.de"_s, u"Standard"_s,
                        Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}});
  QCOMPARE(support::diagnose_sammeln(db)["shops"]["shop-eins.de"]["vorlagen"], 1);
}

void TestSupport::nichts_ueber_artikel_und_adressen() {
  Datenbank db;
  // Each value carries a word found nowhere else, in the number, the path, the query, the status
  // and the name, so a hit in the package shows where it leaked from.
  quelle(db, u"NUMMER-ZX81"_s, u"https://www.haendler-eins.de/pfad-geheim/quokka?sid=token123"_s,
         u"Lesefehler: https://intern.beispiel.test/pfad-geheim kaputt"_s, u"Bezeichnung-Wombat"_s);
  quelle(db, u"NUMMER-ZX82"_s, u"https://www.haendler-eins.de/anderes"_s,
         u"Anmeldung für kunde@beispiel.test abgelaufen"_s);
  // Settings are a second way out: neither these values nor their keys may appear in the package.
  db.einstellung_setzen(u"smtp_server"_s, u"mail.geheim-server.test"_s);
  db.einstellung_setzen(u"smtp_benutzer"_s, u"kunde@beispiel.test"_s);
  const auto [pfad, objekt] = support::paket_erstellen(db, ziel(u"privat"_s));
  const std::optional<Json> gelesen = zip_lesen(pfad);
  QVERIFY(gelesen);
  const QString inhalt = QString::fromStdString((*gelesen)["inhalt"].get<std::string>());
  for (const QString& geheim : {u"NUMMER-ZX8"_s, u"Wombat"_s, u"pfad-geheim"_s, u"quokka"_s, u"token123"_s,
                                u"intern.beispiel"_s, u"kaputt"_s, u"kunde@"_s, u"beispiel.test"_s, u"geheim-server"_s,
                                u"smtp"_s, u"47.11"_s, u"98.76"_s, u"www."_s, u"https"_s, u"abgelaufen"_s})
    QVERIFY2(!inhalt.contains(geheim, Qt::CaseInsensitive), qPrintable(geheim));
  // The states are still counted: the read error under its fixed name, the free text in the bucket.
  QCOMPARE(objekt["status"], (Json{{"Lesefehler", 1}, {"sonstige", 1}}));
  QCOMPARE(objekt["shops"]["haendler-eins.de"]["status"], (Json{{"Lesefehler", 1}, {"sonstige", 1}}));
}

void TestSupport::status_schluessel_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("schluessel");
  QTest::newRow("leer") << QString() << u"neu"_s;
  QTest::newRow("nur_leerzeichen") << u"  \n"_s << u"neu"_s;
  QTest::newRow("neu") << u"neu"_s << u"neu"_s;
  QTest::newRow("ok") << u"ok"_s << u"ok"_s;
  QTest::newRow("pruefen") << u"prüfen"_s << u"prüfen"_s;
  QTest::newRow("zeitueberschreitung") << u"Zeitüberschreitung"_s << u"Zeitüberschreitung"_s;
  QTest::newRow("nicht_gefunden") << u"auf der Seite nicht gefunden"_s << u"auf der Seite nicht gefunden"_s;
  // What follows the colon is free text and may hold an address, so only the fixed word in front
  // of it is kept.
  QTest::newRow("lesefehler_mit_text") << u"Lesefehler: TypeError at https://x.test/a.js"_s << u"Lesefehler"_s;
  QTest::newRow("lesefehler_ohne_text") << u"Lesefehler: "_s << u"Lesefehler"_s;
  QTest::newRow("freier_text") << u"Kaputt bei https://x.test"_s << u"sonstige"_s;
  // Known states must match in full; one extra character is enough to land among the others.
  QTest::newRow("fast_bekannt") << u"ok!"_s << u"sonstige"_s;
}

void TestSupport::status_schluessel() {
  QFETCH(QString, status);
  QFETCH(QString, schluessel);
  QCOMPARE(support::status_schluessel(status), schluessel);
}

void TestSupport::einstellungen_kurz() {
  Datenbank db;
  // Runs of blanks, tabs and line breaks shrink to one blank and the ends are trimmed: "
  // 8,\n\n12\t 18 " becomes "8, 12 18".
  db.einstellung_setzen(u"zeitplan_stunden"_s, u" 8,\n\n12\t 18 "_s);
  // Long values are cut to 80 characters; of these 200, the first 80 remain.
  db.einstellung_setzen(u"thema"_s, QString(200, u'x'));
  // A setting without a row must still appear, with an empty value, so the set of keys stays the
  // same in each package.
  db.con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel = 'pause_ms'"_s);
  db.con.commit();
  const Json einstellungen = support::diagnose_sammeln(db)["einstellungen"];
  QCOMPARE(einstellungen["zeitplan_stunden"], "8, 12 18");
  QCOMPARE(einstellungen["thema"], std::string(80, 'x'));
  QCOMPARE(einstellungen["pause_ms"], "");
  QStringList schluessel;
  for (const auto& [name, wert] : einstellungen.items()) schluessel << QString::fromStdString(name);
  // The keys must be the allowed list, in its order and nothing beyond it; a setting that is not
  // on the list does not get into the package.
  QCOMPARE(schluessel, support::ERLAUBTE_EINSTELLUNGEN());
}

void TestSupport::leerer_bestand() {
  Datenbank db;
  const Json objekt = support::diagnose_sammeln(db);
  QCOMPARE(objekt["bestand"]["oberartikel"], 0);
  QCOMPARE(objekt["bestand"]["haendlerquellen"], 0);
  QCOMPARE(objekt["bestand"]["felder"], 0);
  QCOMPARE(objekt["bestand"]["verlaufseintraege"], 0);
  QCOMPARE(objekt["status"], Json::object());
  QCOMPARE(objekt["shops"], Json::object());
  // The time in UTC with microseconds and the offset.
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
  const QString erstellt = QString::fromStdString(support::diagnose_sammeln(db)["erstellt"].get<std::string>());
  QCOMPARE(erstellt, QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)).toUTC().toString(u"yyyy-MM-ddTHH:mm:ss"_s) +
                         u".000000+00:00"_s);
}

void TestSupport::ziel_nicht_schreibbar() {
  Datenbank db;
  const QString pfad = ziel(u"fehlt/ordner/x"_s);
  // The parent folders do not exist and must not be created on the way: the failure has to arrive
  // as support::Fehler, the type the callers catch, and leave no file behind.
  QVERIFY_THROWS_EXCEPTION(support::Fehler, support::paket_erstellen(db, pfad));
  QVERIFY(!QFile::exists(pfad + u".lusupport"_s));
}

void TestSupport::zu_gross() {
  Datenbank db;
  const QString pfad = ziel(u"gross.lusupport"_s);
  QFile alt(pfad);
  QVERIFY(alt.open(QIODevice::WriteOnly));
  alt.write("vorher");
  alt.close();
  // Measures in UTF-8 bytes what the package will contain, the indented JSON plus its line break.
  // The time differs between this object and the later ones, but its microseconds are written in
  // full even when zero, so the length does not change.
  const qint64 laenge = (jsontext::eingerueckt(support::diagnose_sammeln(db)) + u'\n').toUtf8().size();
  try {
    // One byte below the real size has to be refused, and before the target is opened for writing,
    // or the older file would be lost.
    support::paket_erstellen(db, pfad, laenge - 1);
    QFAIL("no error");
  } catch (const support::Fehler& fehler) {
    QCOMPARE(QString::fromUtf8(fehler.what()), u"Das Diagnosepaket wäre unerwartet groß und wurde nicht erstellt."_s);
  }
  QVERIFY(alt.open(QIODevice::ReadOnly));
  QCOMPARE(alt.readAll(), QByteArray("vorher"));  // untouched
  alt.close();
  // Exactly at the limit it is written.
  QCOMPARE(support::paket_erstellen(db, pfad, laenge).first, pfad);
  QVERIFY(zip_lesen(pfad));
}

void TestSupport::befehl_im_fenster() {
  // The time goes into the suggested file name, to the minute: 14:05:09 gives 1405.
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
  Hauptfenster fenster(true);
  // Answers the dialogs in place of a user. Answers have to be queued before the command runs, in
  // the order the boxes come up, and alles_beantwortet() then shows that none is left over.
  SkriptAntworter antworter;
  // Cancelled: no box.
  antworter.abbrechen(Art::datei_speichern, u"Supportpaket speichern"_s);
  fenster.supportpaket_erstellen();
  QVERIFY(antworter.alles_beantwortet());
  const rueckfrage::Anfrage& frage = antworter.anfragen().front();
  QCOMPARE(frage.vorgabe, QDir::homePath() + u"/Documents/Lumeranthe-Support-20260301-1405.lusupport"_s);
  QCOMPARE(frage.filter, u"Lumeranthe-Supportpaket (*.lusupport)"_s);

  // The name is given without its ending, while the message expected below has it: the box must
  // show the path really written, not the one typed.
  antworter.datei(ziel(u"aus_dem_fenster"_s), Art::datei_speichern)
      .knopf(QMessageBox::Ok, Art::information, u"Supportpaket erstellt"_s);
  fenster.supportpaket_erstellen();
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().last().text,
           u"Das Paket wurde lokal gespeichert:\n\n"_s + ziel(u"aus_dem_fenster.lusupport"_s) +
               u"\n\nEs enthält technische Summen, aber keine Artikel, Preise, Adressen, Anmeldungen oder E-Mail-Daten. "
               "Versendet wird es nur, wenn Sie es selbst weitergeben."_s);
  QVERIFY(QFile::exists(ziel(u"aus_dem_fenster.lusupport"_s)));

  // A folder that does not exist makes the writing fail; the window has to turn that error into a
  // warning box with a text instead of letting it escape.
  antworter.datei(ziel(u"fehlt/x"_s), Art::datei_speichern)
      .knopf(QMessageBox::Ok, Art::warnung, u"Supportpaket nicht erstellt"_s);
  fenster.supportpaket_erstellen();
  QVERIFY(antworter.alles_beantwortet());
  QVERIFY(!antworter.anfragen().last().text.isEmpty());

  // The help tab offers it.
  QVERIFY(fenster.btn_supportpaket);
  QCOMPARE(fenster.btn_supportpaket->text(), u"Supportpaket"_s);
  QVERIFY(fenster.btn_supportpaket->isEnabled());
  zeit::uhr_freigeben();
}

LU_WEBENGINE_TEST_MAIN(TestSupport)
#include "test_support.moc"

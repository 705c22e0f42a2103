// The update path: version numbers, the manifest's limits, the installer download checked by
// size and SHA-256 over a loopback HTTPS server with a test key, the private installer
// folder, the installer's argument list, and the main window's check, offer, store copy and
// hand-over, one path at a time.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "db.h"
#include "fehler.h"
#include "mainwindow.h"
#include "netz.h"
#include "plattform.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "updater.h"
#include "updater_ablauf.h"
#include "verbindung.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Art = rueckfrage::Art;
using Aenderung = std::function<void(Json&)>;
// QTest carries row values through the meta-type system, so a std::function can be a column in
// addColumn<Aenderung> and be read back by QFETCH only once it is declared here.
Q_DECLARE_METATYPE(Aenderung)

namespace {

// DATEI is both the manifest's file name and the last segment of DATEI_PFAD. The two must change
// together, because the manifest check refuses a URL whose path does not fit.
const QString DATEI = u"Lumeranthe-Setup-0.9.2.exe"_s;
const QString DATEI_PFAD = u"/v1/update/datei/Lumeranthe-Setup-0.9.2.exe"_s;

// Not one repeated byte, so a shifted or cut body cannot hash the same.
QByteArray installer_bytes(int n) {
  // Leaving the memory uninitialized is fine because the loop writes each index from 0 to n - 1.
  QByteArray bytes(n, Qt::Uninitialized);
  // The seed is fixed, so equal lengths give equal bytes and a shorter result is a prefix of a
  // longer one; the N+1 and N-1 rows of the window test rely on that. It must not be 0, since
  // shifts and XOR would then yield 0 forever.
  quint32 x = 2463534242u;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x & 0xff);
  }
  return bytes;
}

// toHex writes 64 lowercase digits. The case matters: the manifest check refuses the same digest
// in capitals.
QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds the unsigned manifest with exactly the keys the check expects; one more or one fewer is
// refused. Size and digest come from the given bytes, so the result fits a download of those
// bytes. The blanks and the line break around the notes are there to be trimmed: the offer must
// show "Schnellere Abfragen." alone.
Json roh_manifest(const QByteArray& installer, const QString& version = u"0.9.2"_s) {
  return Json{{"schema", 1},
              {"produkt", "Lumeranthe"},
              {"kanal", "stabil"},
              {"version", version.toStdString()},
              {"datei", DATEI.toStdString()},
              {"url", DATEI_PFAD.toStdString()},
              {"groesse", installer.size()},
              {"sha256", sha256(installer).toStdString()},
              {"hinweise", "  Schnellere Abfragen.\n"},
              {"datum", "2026-03-01"}};
}

// Copies with an explicit length, so the bytes outlive the local std::string and do not depend on
// a terminating zero.
QByteArray als_text(const Json& wert) {
  const std::string text = wert.dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Changes name and URL together. With the name alone changed, the URL would no longer fit it, and
// a row could pass or fail for the URL instead of the name; the accepted 164-character name needs
// both.
void datei_setzen(Json& m, const std::string& datei) {
  m["datei"] = datei;
  m["url"] = "/v1/update/datei/" + datei;
}

// Returns the message of a Meldungsfehler, or an empty string when nothing of that type was
// thrown. Any other exception passes through, and QtTest reports it as a failure rather than as a
// wrong message.
QString meldung_von(const std::function<void()>& tun) {
  try {
    tun();
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

// QDir::System makes the listing include dangling links, which Files alone leaves out, so a
// leftover link shows up as well. Names starting with a dot stay hidden.
QStringList dateien_in(const QString& ordner) { return QDir(ordner).entryList(QDir::Files | QDir::System); }

}  // namespace

// QtTest finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, and init and cleanup run around each row, not just each function. Server,
// signing key and scripted answers are therefore fresh for every row, while the data folder is
// shared, which is why init has to empty it.
class TestUpdater : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void ist_neuer_data();
  void ist_neuer();
  void ungueltig_data();
  void ungueltig();
  void manifest_grenzen_data();
  void manifest_grenzen();
  void installer_aufruf_data();
  void installer_aufruf();

  void installer_ordner_ist_privat();
  void download_ohne_laenge_stoppt_am_angekuendigten_ende();
  void download_folgt_keinem_link_am_teilnamen();
  void geaenderter_installer_wird_nicht_gestartet();

  void update_angebot_kopie_und_uebergabe_data();
  void update_angebot_kopie_und_uebergabe();
  void pruefung_ohne_angebot_data();
  void pruefung_ohne_angebot();
  void ein_weg_zur_zeit();
  void waehrend_einer_abfrage_nur_der_hinweis();

 private:
  // Kept out of the slots section, or QtTest would take it for a test.
  void manifest_bereitstellen(const Json& roh);
  // Created once and not reset in cleanup, so it outlives the three members below, which are
  // rebuilt for each row.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<TestSignierer> _signierer;
  std::unique_ptr<TestServer> _server;
};

// The data folder is set up first, before any test touches the store. German is chosen explicitly
// because the tests compare whole German sentences.
void TestUpdater::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestUpdater::init() {
  // If the old store cannot be removed, the failed QVERIFY makes QtTest skip the test body instead
  // of running it on leftovers. The two folders below must go as well: later tests expect an empty
  // update folder and no store copy after a failed download.
  QVERIFY(TestDatenordner::store_entfernen());
  QDir(QDir(db::lokal_dir()).filePath(u"update"_s)).removeRecursively();
  QDir(QDir(db::data_dir()).filePath(u"sicherungen"_s)).removeRecursively();
  _antworter = std::make_unique<SkriptAntworter>();
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::update);
  // The server must exist before the next two lines, which take its CA file and its base address.
  // Both settings are global, so cleanup has to undo them.
  _server = std::make_unique<TestServer>(TestServer::Tls);
  netz::ca_datei_setzen(_server->ca_pfad());
  programm::anbieter_url_setzen(_server->basis());
}

void TestUpdater::cleanup() {
  // Both overrides are cleared before the server goes, so neither names a server or a certificate
  // file that no longer exists. QtTest calls cleanup after a failed test too.
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  _server.reset();
  _antworter.reset();
  _signierer.reset();
}

// Signs at the moment of the call, so changes to the manifest have to be made before it. Tests
// that need another status, a header or a delay set up the route themselves.
void TestUpdater::manifest_bereitstellen(const Json& roh) {
  _server->route(u"/v1/update/manifest"_s,
                 TestServer::Antwort(200, {{u"Content-Type"_s, u"application/json"_s}},
                                     als_text(_signierer->signiert(roh))));
}

// ---- version numbers -----------------------------------------------------------------------

void TestUpdater::ist_neuer_data() {
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("aktuell");
  QTest::addColumn<bool>("neuer");
  // As text "0.10.0" would sort below "0.9.1", since '1' comes before '9'; as numbers 10 is
  // greater than 9.
  QTest::newRow("Zahlen, nicht Text") << u"0.10.0"_s << u"0.9.1"_s << true;
  QTest::newRow("vierte Gruppe 0 gleich") << u"0.9.1.0"_s << u"0.9.1"_s << false;
  QTest::newRow("vierte Gruppe 1 neuer") << u"0.9.1.1"_s << u"0.9.1"_s << true;
  QTest::newRow("führende Nullen") << u"1.02.3"_s << u"1.2.3"_s << false;
  QTest::newRow("älter") << u"0.9.0"_s << u"0.9.1"_s << false;
  // The middle groups have more digits than the largest 64-bit number and differ only in the last
  // one. Parsing that overflows, saturates or rounds to a double would see them as equal.
  QTest::newRow("Gruppe über 64 Bit") << u"1.99999999999999999999999.0"_s << u"1.99999999999999999999998.0"_s << true;
  // An empty second argument stands for the running version, which is 0.9.1 here, so 0.9.2 counts
  // as newer.
  QTest::newRow("laufende Version als Vorgabe") << u"0.9.2"_s << QString() << true;
}

void TestUpdater::ist_neuer() {
  QFETCH(QString, version);
  QFETCH(QString, aktuell);
  QFETCH(bool, neuer);
  QCOMPARE(updater::ist_neuer(version, aktuell), neuer);
}

void TestUpdater::ungueltig_data() {
  QTest::addColumn<QString>("version");
  // Some of these catch loose patterns: the trailing line break slips past a regular expression
  // ending in $, and the Arabic-Indic digit passes a test that accepts any Unicode digit. The
  // empty version gets the row name "leer" so that it can be told apart in the output.
  for (const QString& v : {u"1.0"_s, u"1.2.3-beta"_s, u" 0.9.1"_s, u"1.2.3\n"_s, u"v1.2.3"_s, u"1..2.3"_s,
                           u"1.2.3.4.5"_s, u"1.٢.3"_s, QString()})
    QTest::newRow(qPrintable(v.isEmpty() ? u"leer"_s : v.toHtmlEscaped())) << v;
}

void TestUpdater::ungueltig() {
  QFETCH(QString, version);
  try {
    updater::ist_neuer(version, u"0.9.1"_s);
    // Reached only when ist_neuer threw nothing, that is, when it took the bad version.
    QFAIL("accepted");
  } catch (const Meldungsfehler& fehler) {
    QCOMPARE(fehler.meldung(), u"Ungültige Versionsnummer in der Update-Information."_s);
  }
  // The second argument is held to the same rules. An empty string cannot be used there, because
  // it selects the running version and would not throw, so "x" takes its place.
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, updater::ist_neuer(u"0.9.1"_s, version.isEmpty() ? u"x"_s : version));
}

// ---- the manifest ----------------------------------------------------------------------------

void TestUpdater::manifest_grenzen_data() {
  QTest::addColumn<Aenderung>("aendern");
  QTest::addColumn<bool>("neu_signieren");  // false: the change comes after signing
  QTest::addColumn<QString>("meldung");     // "" passes
  const QString format = u"Die Update-Information hat ein unbekanntes Format."_s;
  const QString fremd = u"Die Update-Information gehört nicht zu Lumeranthe."_s;
  const QString kanal = u"Der Update-Kanal wird nicht unterstützt."_s;
  const QString version = u"Ungültige Versionsnummer in der Update-Information."_s;
  const QString datei = u"Der Dateiname des Updates ist ungültig."_s;
  const QString url = u"Die Download-Adresse des Updates ist ungültig."_s;
  const QString groesse = u"Die Größe des Updates ist ungültig."_s;
  const QString pruefsumme = u"Die Prüfsumme des Updates ist ungültig."_s;
  // Puts the arguments into column order, so a row can leave out the signing flag. Rows that do so
  // are signed after the change, which leaves the change itself as the only reason for a refusal.
  const auto zeile = [](const char* name, Aenderung aendern, const QString& meldung, bool neu = true) {
    QTest::newRow(name) << aendern << neu << meldung;
  };
  // The control row: {} becomes a null QString, and QCOMPARE treats that as equal to the empty
  // result of meldung_von.
  zeile("unverändert", [](Json&) {}, {});
  // Wraps the whole manifest in an array, which is valid JSON but no object.
  zeile("kein Objekt", [](Json& m) { m = Json::array({m}); },
        u"Der Updateserver hat keine gültige Information geliefert."_s);
  zeile("Schlüssel zu viel", [](Json& m) { m["extra"] = 1; }, format);
  zeile("Schlüssel fehlt", [](Json& m) { m.erase("datum"); }, format);
  zeile("schema 2", [](Json& m) { m["schema"] = 2; }, fremd);
  // nlohmann's get<int>() turns true into 1, so reading the number without checking its type would
  // let this through. "groesse true" below has the same reason.
  zeile("schema true", [](Json& m) { m["schema"] = true; }, fremd);
  zeile("fremdes Produkt", [](Json& m) { m["produkt"] = "Lumeranthe2"; }, fremd);
  zeile("kanal beta", [](Json& m) { m["kanal"] = "beta"; }, kanal);
  zeile("kanal groß geschrieben", [](Json& m) { m["kanal"] = "Stabil"; }, kanal);
  zeile("version zwei Gruppen", [](Json& m) { m["version"] = "1.0"; }, version);
  zeile("version als Zahl", [](Json& m) { m["version"] = 1; }, version);
  zeile("datei .EXE", [](Json& m) { datei_setzen(m, "Setup.EXE"); }, datei);
  zeile("datei beginnt mit Punkt", [](Json& m) { datei_setzen(m, ".Setup.exe"); }, datei);
  zeile("datei beginnt mit Strich", [](Json& m) { datei_setzen(m, "-Setup.exe"); }, datei);
  zeile("datei mit Pfad", [](Json& m) { datei_setzen(m, "a/../Setup.exe"); }, datei);
  zeile("datei mit Leerzeichen", [](Json& m) { datei_setzen(m, "Setup neu.exe"); }, datei);
  // 160 letters plus the four characters of ".exe" make 164, the longest name allowed; the next
  // row has 165.
  zeile("datei 164 Zeichen", [](Json& m) { datei_setzen(m, std::string(160, 'a') + ".exe"); }, {});
  zeile("datei 165 Zeichen", [](Json& m) { datei_setzen(m, std::string(161, 'a') + ".exe"); }, datei);
  zeile("url anderer Pfad", [](Json& m) { m["url"] = "/v1/update/andere/" + DATEI.toStdString(); }, url);
  zeile("url mit Host", [](Json& m) { m["url"] = "https://fremd.test/v1/update/datei/" + DATEI.toStdString(); },
        url);
  // 629145600 is 600 * 1024 * 1024, and the limit itself is still allowed; one byte more is
  // refused.
  zeile("groesse Obergrenze", [](Json& m) { m["groesse"] = 629145600; }, {});
  zeile("groesse über Obergrenze", [](Json& m) { m["groesse"] = 629145601; }, groesse);
  zeile("groesse 0", [](Json& m) { m["groesse"] = 0; }, groesse);
  zeile("groesse negativ", [](Json& m) { m["groesse"] = -5; }, groesse);
  zeile("groesse true", [](Json& m) { m["groesse"] = true; }, groesse);
  // The value is whole, but JSON stores 100.0 as a floating-point number, and only integers are
  // accepted.
  zeile("groesse Bruch", [](Json& m) { m["groesse"] = 100.0; }, groesse);
  zeile("groesse Text", [](Json& m) { m["groesse"] = "100"; }, groesse);
  // Still the same digest, only in capitals, so it is refused for its form alone.
  zeile("sha256 groß geschrieben",
        [](Json& m) { m["sha256"] = QString::fromStdString(m["sha256"].get<std::string>()).toUpper().toStdString(); },
        pruefsumme);
  zeile("sha256 63 Zeichen", [](Json& m) { m["sha256"] = std::string(63, 'a'); }, pruefsumme);
  zeile("hinweise 50000 Zeichen", [](Json& m) { m["hinweise"] = std::string(50000, 'x'); }, {});
  zeile("hinweise 50001 Zeichen", [](Json& m) { m["hinweise"] = std::string(50001, 'x'); },
        u"Die Update-Hinweise sind ungültig."_s);
  zeile("datum 9 Zeichen", [](Json& m) { m["datum"] = "2026-3-01"; }, u"Das Veröffentlichungsdatum ist ungültig."_s);
  // Set after signing, so the overlong value is the one that gets checked. A signature beyond the
  // length limit is reported as missing, not as invalid.
  zeile("signatur 201 Zeichen", [](Json& m) { m["signatur"] = std::string(201, 'A'); },
        u"Die Update-Signatur fehlt."_s, false);
  // The new text is within every limit, so only the signature check can notice it.
  zeile("nach dem Signieren geändert", [](Json& m) { m["hinweise"] = "anders"; },
        u"Die Update-Signatur ist ungültig. Die Datei wird aus Sicherheitsgründen nicht verwendet."_s, false);
}

void TestUpdater::manifest_grenzen() {
  QFETCH(Aenderung, aendern);
  QFETCH(bool, neu_signieren);
  QFETCH(QString, meldung);
  Json manifest = roh_manifest(installer_bytes(100));
  // Signing after the change keeps the signature valid, so the message has to come from the
  // field's own check. An array cannot hold a signature key and goes in unsigned.
  if (neu_signieren) {
    aendern(manifest);
    if (manifest.is_object()) manifest = _signierer->signiert(manifest);
  } else {
    manifest = _signierer->signiert(manifest);
    aendern(manifest);
  }
  QCOMPARE(meldung_von([&] { updater::manifest_pruefen(manifest); }), meldung);
}

// ---- the installer's start ------------------------------------------------------------------

void TestUpdater::installer_aufruf_data() {
  QTest::addColumn<QString>("pfad");
  QTest::addColumn<QString>("programm");  // "" refused
  QTest::newRow("absolut") << u"/home/a/update/Setup.exe"_s << u"/home/a/update/Setup.exe"_s;
  QTest::newRow("Leerzeichen und Umlaut bleiben ein Argument")
      << u"/home/Jörg Müller/update/Setup 1.exe"_s << u"/home/Jörg Müller/update/Setup 1.exe"_s;
  // The cleaning drops "." and the doubled slash and lets ".." cancel "x", which leaves
  // /home/a/update/Setup.exe.
  QTest::newRow("bereinigt") << u"/home/a/./x/../update//Setup.exe"_s << u"/home/a/update/Setup.exe"_s;
  QTest::newRow("relativ") << u"update/Setup.exe"_s << QString();
  QTest::newRow("leer") << QString() << QString();
}

void TestUpdater::installer_aufruf() {
  QFETCH(QString, pfad);
  QFETCH(QString, programm);
  const updater::Aufruf aufruf = updater::installer_aufruf(pfad);
  QCOMPARE(aufruf.programm, programm);
  // A refused path must come back without a program and without arguments, so nothing half-filled
  // can be started. For an accepted path the list is compared in order.
  const QStringList schalter = programm.isEmpty() ? QStringList()
                                                  : QStringList{u"/SILENT"_s, u"/SP-"_s, u"/CLOSEAPPLICATIONS"_s,
                                                                u"/RESTARTAPPLICATIONS"_s, u"/NOCANCEL"_s};
  QCOMPARE(aufruf.argumente, schalter);
}

// ---- the download -----------------------------------------------------------------------------

// Under the local data folder, not the shared temporary one, and only the user may enter it:
// a folder someone made too open is narrowed, a link in its place is refused.
void TestUpdater::installer_ordner_ist_privat() {
  const QString ordner = updater::installer_ordner();
  QCOMPARE(ordner, QDir(db::lokal_dir()).filePath(u"update"_s));
  QVERIFY(!ordner.startsWith(QDir::tempPath()));
  // lstat looks at the entry itself; stat would follow a link and report the mode of its target.
  struct stat info {};
  QCOMPARE(::lstat(QFile::encodeName(ordner).constData(), &info), 0);
  // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so none of
  // those may be set either.
  QCOMPARE(info.st_mode & 07777, 0700u);

  // Opens the folder to 0705. The second call finds it already there and has to bring it back to
  // 0700.
  QVERIFY(QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther));
  updater::installer_ordner();
  QCOMPARE(::lstat(QFile::encodeName(ordner).constData(), &info), 0);
  QCOMPARE(info.st_mode & 07777, 0700u);

  QVERIFY(QDir(ordner).removeRecursively());
  QTemporaryDir fremd;
  // The link points to a folder that belongs to the same user, so the refusal is due to the link
  // and not to a foreign owner.
  QVERIFY(QFile::link(fremd.path(), ordner));
  const QString meldung = meldung_von([] { updater::installer_ordner(); });
  QVERIFY2(meldung.startsWith(u"Der Ordner für das Update lässt sich nicht sicher anlegen: "_s), qPrintable(meldung));
  // QFile::remove deletes the link, not the folder behind it, and later tests find the place free
  // again.
  QVERIFY(QFile::remove(ordner));
}

// Without a Content-Length only the count stops a longer body: at the block that passes the
// size, before anything of it is written, and the partial file goes.
void TestUpdater::download_ohne_laenge_stoppt_am_angekuendigten_ende() {
  const QByteArray installer = installer_bytes(200000);
  // The body is 200001 bytes long against the announced 200000. Sending it in pieces leaves out
  // the Content-Length, so its excess shows only while reading.
  TestServer::Antwort antwort(200, {}, installer + "x");
  antwort.stueckweise = true;
  _server->route(DATEI_PFAD, antwort);
  const Json manifest = _signierer->signiert(roh_manifest(installer));
  QTemporaryDir ordner;
  qint64 hoechstens = 0;
  const QString meldung = meldung_von([&] {
    // Keeps the highest count ever reported, which shows that the progress never went past the
    // announced size.
    updater::herunterladen(manifest, [&](qint64 gelesen, qint64) { hoechstens = std::max(hoechstens, gelesen); },
                           ordner.path());
  });
  QCOMPARE(meldung, u"Die Update-Datei ist größer als angekündigt."_s);
  QVERIFY(hoechstens <= installer.size());
  QCOMPARE(dateien_in(ordner.path()), QStringList());

  // The same manifest and folder with a 404: the error page must not be kept as an installer. The
  // empty callback shows that progress reporting is optional.
  _server->route(DATEI_PFAD, TestServer::Antwort(404, {}, "fehlt"));
  QCOMPARE(meldung_von([&] { updater::herunterladen(manifest, {}, ordner.path()); }),
           u"Das Update konnte nicht vollständig heruntergeladen werden."_s);
  QCOMPARE(dateien_in(ordner.path()), QStringList());
}

// A link planted under the partial file's name is removed, never written through: the file
// it points at keeps its content and the installer lands as a regular file.
void TestUpdater::download_folgt_keinem_link_am_teilnamen() {
  const QByteArray installer = installer_bytes(50000);
  _server->route(DATEI_PFAD, TestServer::Antwort(200, {}, installer));
  QTemporaryDir ordner, anderswo;
  const QString opfer = anderswo.filePath(u"opfer.txt"_s);
  {
    QFile datei(opfer);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write("unberührt");
  }
  const QString teil = QDir(ordner.path()).filePath(DATEI + u".part"_s);
  // The name is the one the download uses for its unfinished file, so the download is certain to
  // meet the link.
  QVERIFY(QFile::link(opfer, teil));
  QString pfad;
  QCOMPARE(meldung_von([&] { pfad = updater::herunterladen(_signierer->signiert(roh_manifest(installer)), {}, ordner.path()); }),
           QString());
  QCOMPARE(pfad, QDir(ordner.path()).filePath(DATEI));
  QFile opferdatei(opfer);
  QVERIFY(opferdatei.open(QIODevice::ReadOnly));
  QCOMPARE(opferdatei.readAll(), QByteArray("unberührt"));
  QVERIFY(!QFileInfo(pfad).isSymLink());
  QFile geladen(pfad);
  QVERIFY(geladen.open(QIODevice::ReadOnly));
  QCOMPARE(geladen.readAll(), installer);
  QCOMPARE(dateien_in(ordner.path()), QStringList{DATEI});

  // The exclusive creation itself refuses a name that exists, a dangling link included.
  QVERIFY(QFile::link(anderswo.filePath(u"fehlt"_s), teil));
  // The previous download has left this name free, so the dangling link is what stands in the way.
  // An ordinary creating open would follow it and create the missing target, which the next line
  // rules out.
  QVERIFY(!plattform::NeueDatei::anlegen(QFile::encodeName(teil).toStdString()));
  QVERIFY(!QFileInfo::exists(anderswo.filePath(u"fehlt"_s)));
}

void TestUpdater::geaenderter_installer_wird_nicht_gestartet() {
  const QByteArray installer = installer_bytes(1000);
  const Json manifest = _signierer->signiert(roh_manifest(installer));
  QTemporaryDir ordner;
  const QString pfad = ordner.filePath(DATEI);
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  datei.write(installer);
  datei.close();
  // The untouched file must pass first, or the refusals below would prove nothing.
  QVERIFY(updater::installer_pruefen(pfad, manifest));
  QByteArray anders = installer;
  // Flips one bit and keeps the length, so the size check cannot help and only the digest differs.
  anders[500] = static_cast<char>(anders[500] ^ 1);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  datei.write(anders);
  datei.close();
  QVERIFY(!updater::installer_pruefen(pfad, manifest));
  QVERIFY(QFile::remove(pfad));
  // The link is made before its target exists. The block below then fills the target with the
  // correct installer, so content and size match and only the link can be the reason for refusal.
  QVERIFY(QFile::link(ordner.filePath(u"echt.exe"_s), pfad));
  {
    QFile echt(ordner.filePath(u"echt.exe"_s));
    QVERIFY(echt.open(QIODevice::WriteOnly));
    echt.write(installer);
  }
  QVERIFY(!updater::installer_pruefen(pfad, manifest));  // a link is no installer, whatever it points at
  QVERIFY(!updater::installer_pruefen(ordner.filePath(u"fehlt.exe"_s), manifest));
}

// ---- the main window's path ---------------------------------------------------------------------

void TestUpdater::update_angebot_kopie_und_uebergabe_data() {
  QTest::addColumn<int>("geliefert");  // bytes served of the announced 300000
  QTest::addColumn<int>("geaendert");  // index of a flipped byte, -1 none
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("meldung");
  const QString pruefsumme = u"Prüfsumme oder Größe des Updates stimmt nicht. Die Datei wurde verworfen."_s;
  // Even the good download ends in a warning, because the automatic start is refused outside
  // Windows. Everything before that point has run by then, so the row still shows the download and
  // the store copy.
  QTest::newRow("N Bytes") << 300000 << -1 << u"Update nicht gestartet"_s
                           << u"Die automatische Installation wird nur unter Windows unterstützt."_s;
  QTest::newRow("N+1 Bytes") << 300001 << -1 << u"Update fehlgeschlagen"_s
                             << u"Die Update-Datei ist größer als angekündigt."_s;
  // A body that is too short gets the digest-or-size message, while one that is too long has a
  // message of its own, since it is cut off during the download.
  QTest::newRow("N-1 Bytes") << 299999 << -1 << u"Update fehlgeschlagen"_s << pruefsumme;
  QTest::newRow("ein Byte geändert") << 300000 << 123456 << u"Update fehlgeschlagen"_s << pruefsumme;
}

// A signed 0.9.2 manifest is offered; accepting downloads, copies the store and hands over;
// a body that does not match the manifest is refused and leaves no partial file.
void TestUpdater::update_angebot_kopie_und_uebergabe() {
  QFETCH(int, geliefert);
  QFETCH(int, geaendert);
  QFETCH(QString, titel);
  QFETCH(QString, meldung);
  const QByteArray installer = installer_bytes(300000);
  // Generates at least 300000 bytes and then cuts. For 299999 the body is the installer without
  // its last byte; for 300001 it is the installer plus one byte.
  QByteArray body = installer_bytes(std::max(geliefert, 300000)).left(geliefert);
  if (geaendert >= 0) body[geaendert] = static_cast<char>(body[geaendert] ^ 0x40);
  manifest_bereitstellen(roh_manifest(installer));
  _server->route(DATEI_PFAD, TestServer::Antwort(200, {{u"Content-Type"_s, u"application/octet-stream"_s}}, body));

  Hauptfenster fenster(false);
  // A mark in the store that is looked up in the copy at the end, to show that the copy holds the
  // data from before the update.
  fenster.db->einstellung_setzen(u"merkmal_vor_update"_s, u"da"_s);
  // The answers must be in place before the search starts. Index 0 is the download button of the
  // offer; the second box is either the refused start or the failed download.
  _antworter->index(0, Art::information, u"Aktualisierung verfügbar"_s).knopf(QMessageBox::Ok, Art::warnung, titel);
  fenster.nach_updates_suchen();
  // Runs the event loop until the second box has been answered; check, download and hand-over all
  // happen in this wait.
  QTRY_COMPARE_WITH_TIMEOUT(_antworter->anfragen().size(), 2, 20000);
  QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
  const rueckfrage::Anfrage& angebot = _antworter->anfragen().at(0);
  QCOMPARE(angebot.text, u"Lumeranthe 0.9.2 ist verfügbar."_s);
  QCOMPARE(angebot.zusatz, u"Schnellere Abfragen."_s);
  QCOMPARE(angebot.knoepfe, (QStringList{u"Herunterladen und installieren"_s, u"Später"_s}));
  QCOMPARE(angebot.vorgabe_index, 0);
  QCOMPARE(angebot.abbruch_index, 1);
  QCOMPARE(_antworter->anfragen().at(1).text, meldung);
  const QString kennung = QString::fromUtf8(programm::PROGRAMM) + u'/' + QString::fromUtf8(programm::VERSION);
  // The manifest request and the download must both name the program and its version in the
  // User-Agent header.
  for (const QString& pfad : {u"/v1/update/manifest"_s, DATEI_PFAD}) {
    const auto anfrage = _server->letzte_anfrage(pfad);
    QVERIFY(anfrage);
    QCOMPARE(anfrage->methode, u"GET"_s);
    QVERIFY(std::find(anfrage->kopfzeilen.begin(), anfrage->kopfzeilen.end(),
                      std::pair{u"User-Agent"_s, kennung}) != anfrage->kopfzeilen.end());
  }

  const QString update_ordner = QDir(db::lokal_dir()).filePath(u"update"_s);
  const QString kopie = QDir(db::data_dir()).filePath(u"sicherungen/lumeranthe-vor-update.db"_s);
  QVERIFY(!QFileInfo::exists(QDir(update_ordner).filePath(DATEI + u".part"_s)));
  QVERIFY(!fenster.beenden_erzwungen);  // the program keeps running
  QVERIFY(fenster._datenbank_offen());
  QVERIFY(!fenster._update_ablauf()->unterwegs());
  // After a failed download no installer is left, and no store copy either: the copy is made only
  // once the installer has passed its check.
  if (titel == u"Update fehlgeschlagen"_s) {
    QCOMPARE(dateien_in(update_ordner), QStringList());
    QVERIFY(!QFileInfo::exists(kopie));
    return;
  }
  // The installer stays in the folder although it was not started.
  QCOMPARE(dateien_in(update_ordner), QStringList{DATEI});
  QFile geladen(QDir(update_ordner).filePath(DATEI));
  QVERIFY(geladen.open(QIODevice::ReadOnly));
  QCOMPARE(geladen.readAll(), installer);
  QVERIFY(!QFileInfo::exists(kopie + u".tmp"_s));
  // Opened read-only so that the check cannot change the copy. integrity_check shows the file is a
  // whole database, and the mark shows it is the right one.
  Verbindung con;
  con.oeffnen_nur_lesen(kopie);
  QCOMPARE(con.wert(u"PRAGMA integrity_check"_s).text(), u"ok"_s);
  QCOMPARE(con.wert(u"SELECT wert FROM einstellungen WHERE schluessel = ?"_s, {u"merkmal_vor_update"_s}).text(),
           u"da"_s);
}

void TestUpdater::pruefung_ohne_angebot_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<Aenderung>("aendern");  // of the signed manifest served; none with status 404
  QTest::addColumn<bool>("kopf_zu_gross");  // announce a Content-Length above the cap
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("meldung");
  const Aenderung nichts = [](Json&) {};
  const QString nicht_moeglich = u"Aktualisierung nicht möglich"_s;
  QTest::newRow("gleiche Version") << 200 << Aenderung([](Json& m) { m["version"] = "0.9.1.0"; }) << false
                                   << u"Lumeranthe ist aktuell"_s
                                   << u"Sie verwenden bereits die aktuelle Version 0.9.1."_s;
  QTest::newRow("ältere Version") << 200 << Aenderung([](Json& m) { m["version"] = "0.8.9"; }) << false
                                  << u"Lumeranthe ist aktuell"_s
                                  << u"Sie verwenden bereits die aktuelle Version 0.9.1."_s;
  QTest::newRow("kanal beta") << 200 << Aenderung([](Json& m) { m["kanal"] = "beta"; }) << false << nicht_moeglich
                              << u"Der Update-Kanal wird nicht unterstützt."_s;
  // The body here and in the next row is still a valid signed manifest, so the outcome depends on
  // the status alone.
  QTest::newRow("404") << 404 << nichts << false << nicht_moeglich
                       << u"Derzeit ist noch kein Update veröffentlicht."_s;
  QTest::newRow("500") << 500 << nichts << false << nicht_moeglich << u"Der Updateserver antwortet mit Fehler 500."_s;
  QTest::newRow("Content-Length über der Grenze")
      << 200 << nichts << true << nicht_moeglich << u"Die Update-Information ist unerwartet groß."_s;
}

// Every check that offers nothing says why in one box, and the path is free again.
void TestUpdater::pruefung_ohne_angebot() {
  QFETCH(int, status);
  QFETCH(Aenderung, aendern);
  QFETCH(bool, kopf_zu_gross);
  QFETCH(QString, titel);
  QFETCH(QString, meldung);
  Json manifest = roh_manifest(installer_bytes(10));
  aendern(manifest);
  TestServer::Antwort antwort(status, {}, als_text(_signierer->signiert(manifest)));
  if (kopf_zu_gross) {
    // The header alone must refuse it: the body that follows is far shorter than announced.
    antwort.kopfzeilen = {{u"Content-Length"_s, QString::number(updater::MAX_MANIFEST_BYTES + 1)}};
  }
  _server->route(u"/v1/update/manifest"_s, antwort);
  Hauptfenster fenster(false);
  bool zu_ende = false;
  // Connected before the search starts, so the signal cannot be missed. Waiting for it, rather
  // than for the box, ensures the path has ended before its state is checked.
  connect(fenster._update_ablauf(), &Updateablauf::ohne_installation, this, [&] { zu_ende = true; });
  _antworter->knopf(QMessageBox::Ok, {}, titel);
  fenster.nach_updates_suchen();
  QTRY_VERIFY_WITH_TIMEOUT(zu_ende, 20000);
  QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
  QCOMPARE(_antworter->anfragen().first().text, meldung);
  QVERIFY(!fenster._update_ablauf()->unterwegs());
}

// Repeated clicks start one check and open one offer; while the download runs, neither a new
// check nor a second download starts; afterwards a click checks again.
void TestUpdater::ein_weg_zur_zeit() {
  const QByteArray installer = installer_bytes(1000);
  // The delayed answer keeps the first check open while the further clicks below come in.
  _server->route(u"/v1/update/manifest"_s,
                 TestServer::Antwort(200, {}, als_text(_signierer->signiert(roh_manifest(installer))), 400));
  Hauptfenster fenster(false);
  Updateablauf* ablauf = fenster._update_ablauf();
  QPushButton knopf(u"Nach Updates suchen"_s);
  _antworter->index(1, Art::information, u"Aktualisierung verfügbar"_s);
  fenster.nach_updates_suchen(nullptr, &knopf);
  // Button and text must change within the call itself, before the event loop runs again;
  // otherwise a quick second click would still find the button enabled.
  QVERIFY(!knopf.isEnabled());
  QCOMPARE(knopf.text(), u"Update wird geprüft …"_s);
  fenster.nach_updates_suchen();
  fenster.nach_updates_suchen(nullptr, &knopf);
  QTRY_VERIFY_WITH_TIMEOUT(!ablauf->unterwegs(), 20000);
  QCOMPARE(_server->anzahl(u"/v1/update/manifest"_s), 1);
  QCOMPARE(_antworter->anfragen().size(), 1);  // one offer, declined with "Später"
  QVERIFY(knopf.isEnabled());
  QCOMPARE(knopf.text(), u"Nach Updates suchen"_s);

  // The download, slow on purpose: requests in between change nothing.
  TestServer::Antwort langsam(200, {}, installer, 600);
  _server->route(DATEI_PFAD, langsam);
  _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Update nicht gestartet"_s);
  const Json manifest = _signierer->signiert(roh_manifest(installer));
  // Starts the download directly, without a check or an offer, so the count of manifest requests
  // must still be 1 at the end.
  ablauf->herunterladen(manifest);
  QVERIFY(ablauf->download_laeuft());
  QVERIFY(ablauf->fortschritt());
  QCOMPARE(ablauf->fortschritt()->windowTitle(), u"Lumeranthe aktualisieren"_s);
  // Both calls come while the first download is running and have to be ignored. The counts below
  // show one download and no further check.
  ablauf->herunterladen(manifest);
  fenster.nach_updates_suchen();
  QVERIFY(!ablauf->pruefung_laeuft());
  QTRY_VERIFY_WITH_TIMEOUT(!ablauf->unterwegs(), 20000);
  QCOMPARE(_server->anzahl(DATEI_PFAD), 1);
  QCOMPARE(_server->anzahl(u"/v1/update/manifest"_s), 1);
  QVERIFY(!ablauf->fortschritt());

  _antworter->index(1, Art::information, u"Aktualisierung verfügbar"_s);
  fenster.nach_updates_suchen();
  // Waits for the second request first: this shows that the finished download has freed the path
  // and a new check really reached the server.
  QTRY_COMPARE_WITH_TIMEOUT(_server->anzahl(u"/v1/update/manifest"_s), 2, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(!ablauf->unterwegs(), 20000);
  QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
}

void TestUpdater::waehrend_einer_abfrage_nur_der_hinweis() {
  // A valid, newer manifest is ready, so a check that went ahead would reach the server and be
  // counted.
  manifest_bereitstellen(roh_manifest(installer_bytes(10)));
  Hauptfenster fenster(false);
  fenster.lauf = new Abfragelauf({}, 2500, 45, 800, 9000, &fenster);  // never started
  _antworter->knopf(QMessageBox::Ok, Art::information, u"Aktualisierung"_s);
  fenster.nach_updates_suchen();
  // No waiting here: the notice has to be shown and answered within the call.
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().first().text, u"Bitte warten Sie, bis die laufende Abfrage abgeschlossen ist."_s);
  // Gives a request started by mistake time to arrive before the count of 0 is taken.
  QTest::qWait(100);
  QCOMPARE(_server->anzahl_gesamt(), 0);
  QVERIFY(!fenster._update_ablauf()->unterwegs());
  delete fenster.lauf.data();
}

int main(int argc, char** argv) {
  // Has to come before the QApplication, because Qt WebEngine needs its setup done before the
  // application object exists. QTEST_MAIN would leave no place for this call.
  webengine_vorbereiten();
  QApplication app(argc, argv);
  // Declared after the application and therefore destroyed before it, together with the members it
  // still holds.
  TestUpdater pruefung;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&pruefung, argc, argv);
}
#include "test_updater.moc"

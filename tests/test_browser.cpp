/*
 * Tests the browser module in two stages: first naming, sizes, cookie files and clean-up with
 * plain folders and SQLite files, then real Qt WebEngine profiles that load pages from a loopback
 * server. One temporary data folder lasts for the whole run, because engine profiles live until
 * the end, and init() sets the mapping from profile to folder anew before each test. Cookies set
 * through the engine show up with a delay, so tests wait for them before they count or delete.
 * Checks that need a fresh process start this executable again with an environment variable set;
 * main() then runs the helper, whose printed lines the parent compares.
 */
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QProcess>
#include <QRegularExpression>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <cstdio>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "browser.h"
#include "db.h"
#include "verbindung.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

using namespace Qt::StringLiterals;
using Shopliste = browser::Shopliste;

// shop_eingerichtet_data uses the list as a column type, which needs this declaration at global
// scope.
Q_DECLARE_METATYPE(Shopliste)

namespace {

// The test executable runs itself as a second program start with this variable set.
constexpr const char* HELFER = "LU_BROWSER_HELFER";
const QString MARKT_A = u"Markt A"_s;
// The helper process maps MARKT_A to this folder, and the parent later checks the mode of the same
// folder.
const QString MARKT_ORDNER = u"browser_markt_a"_s;

// Creates missing parent folders and writes exactly the given number of bytes, so the size tests
// can add up their sums in advance.
bool datei_schreiben(const QString& pfad, qint64 bytes) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) return false;
  return datei.write(QByteArray(bytes, 'x')) == bytes;
}

// Goes through utimes because profil_stand_teile dates folders, and QFile can set a time only on a
// file it has opened. Access and change time both get whole seconds.
bool zeit_setzen(const QString& pfad, const QDateTime& zeit) {
  const timeval zeiten[2] = {{static_cast<time_t>(zeit.toSecsSinceEpoch()), 0},
                             {static_cast<time_t>(zeit.toSecsSinceEpoch()), 0}};
  return utimes(QFile::encodeName(pfad).constData(), zeiten) == 0;
}

// Without a domain the cookie belongs to the one host it is set for; a domain such as
// ".laden.test" also covers the hosts below it. The path "/" makes it valid for the whole host.
QNetworkCookie keks(const QByteArray& name, const QByteArray& wert, const QString& domain = {}) {
  QNetworkCookie cookie(name, wert);
  cookie.setPath(u"/"_s);
  if (!domain.isEmpty()) cookie.setDomain(domain);
  return cookie;
}

// The store takes the cookie and reports it later, so callers must wait for it to appear, for
// example with QTRY_COMPARE. The host serves as origin and gives a cookie without a domain its
// place.
void setzen(const QString& profil, const QNetworkCookie& cookie, const QString& host) {
  browser::profil(profil)->cookieStore()->setCookie(cookie, QUrl(u"http://"_s + host + u"/"_s));
}

// The engine binds a profile's cookie store to its network only with the first load; before
// that, cookies set through the store wait and nothing is reported.
bool beleben(const QString& profil) {
  TestServer server;
  server.route(u"/"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/plain"_s}}, "ok"));
  // True only when the page's text has come back, so a test stops here if the engine can't load at
  // all.
  return browser::html_via_profil(server.adresse(u"leben.test"_s, u"/"_s), profil).contains(u"ok"_s);
}

// Entries whose name starts with the given text. The cookie tests use it to show that no temporary
// copy named ob_cookies_ is left behind.
QStringList eintraege(const QString& ordner, const QString& anfang) {
  return QDir(ordner).entryList({anfang + u'*'}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Flushed line by line, so what the helper has printed still reaches the parent if the process
// dies afterwards.
void ausgeben(const QString& zeile) {
  std::fputs((zeile + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

QString shops_text(const Shopliste& shops) {
  QStringList teile;
  for (const auto& [host, anzahl] : shops) teile << host + u':' + QString::number(anzahl);
  return teile.join(u',');
}

// The second program start: "schreiben" logs in, "lesen" starts afresh and reads back,
// "ohne" flushes without any profile.
int helfer_laufen(const QString& art) {
  // The mapping lives in the process that set it, so a fresh start has to set it again before it
  // touches a profile.
  browser::ordnerzuordnung_setzen({{MARKT_A, MARKT_ORDNER}});
  if (art == u"ohne"_s) {
    browser::daten_sichern(600000);  // would block for ten minutes with a profile
    // Shows that saving without a profile did not create the default folder as a side effect; the
    // parent expects 0.
    ausgeben(u"browser_ordner="_s + (QFileInfo::exists(QDir(db::data_dir()).filePath(u"browser"_s)) ? u"1"_s : u"0"_s));
    return 0;
  }
  if (art == u"schreiben"_s) {
    const QString html = browser::html_via_profil(qEnvironmentVariable("LU_BROWSER_ANMELDEN"), MARKT_A);
    // A finished page does not mean that its cookie has been reported yet. The helper waits up to
    // 5 seconds for it, because saving before that could miss the cookie.
    const bool im_spiegel =
        QTest::qWaitFor([] { return !browser::cookies_fuer(u"markt.test"_s, MARKT_A).empty(); }, 5000);
    ausgeben(u"html="_s + (html.contains(u"angemeldet"_s) ? u"1"_s : u"0"_s));
    ausgeben(u"spiegel="_s + (im_spiegel ? u"1"_s : u"0"_s));
    browser::daten_sichern(300);
    return 0;
  }
  if (art == u"lesen"_s) {
    // No page has been loaded in this process yet, so the count has to come from what the first
    // start left on disk.
    ausgeben(u"shops="_s + shops_text(browser::gespeicherte_shops(MARKT_A)));
    const Profilstand stand = browser::profil_stand(MARKT_A);
    ausgeben(u"eingerichtet="_s + (stand.eingerichtet ? u"1"_s : u"0"_s));
    // Asks for two profiles, MARKT_A and the standard one under its empty name. The parent expects
    // one entry back, so a profile without cookies for the shop is left out.
    const auto cookies = browser::cookies_laden_mehrere(u"www.markt.test"_s, {MARKT_A, u""_s},
                                                         qEnvironmentVariable("LU_BROWSER_PING"));
    ausgeben(u"profile="_s + QString::number(cookies.size()));
    const auto eigene = cookies.find(MARKT_A);
    // Prints an empty value if the profile or the cookie is missing, so the parent sees a
    // differing line and not a crash of the helper.
    ausgeben(u"cookie="_s + (eigene != cookies.end() && eigene->second.count(u"sitzung"_s)
                                 ? eigene->second.at(u"sitzung"_s) : QString()));
    // The echo page returns the Cookie header it received. This proves that the engine itself
    // sends the stored cookie, and not just that the file can be read.
    const QString echo = browser::html_via_profil(qEnvironmentVariable("LU_BROWSER_ECHO"), MARKT_A);
    ausgeben(u"gesendet="_s + (echo.contains(u"sitzung=abc123"_s) ? u"1"_s : u"0"_s));
    browser::daten_sichern(100);
    return 0;
  }
  // An unknown mode ends with a code other than 0, which the parent's check reports.
  return 3;
}

// The result of one helper run. The code stays at -1 if the helper did not finish in time and is
// -2 if it crashed; otherwise it is the exit code.
struct Lauf {
  int code = -1;
  QStringList zeilen;
};

Lauf helfer_starten(const QString& art, const std::vector<std::pair<QString, QString>>& umgebung = {}) {
  QProcess prozess;
  // The child gets the parent's environment as it stands at this moment, plus the mode and the
  // addresses it has to load.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(HELFER), art);
  for (const auto& [name, wert] : umgebung) env.insert(name, wert);
  prozess.setProcessEnvironment(env);
  // Messages of the engine on standard error stay out of the lines that are compared.
  prozess.setProcessChannelMode(QProcess::SeparateChannels);
  prozess.start(QCoreApplication::applicationFilePath(), {});
  Lauf lauf;
  // Waiting here runs no event loop, so a TestServer that the child calls has to answer without
  // one. After the limit the child is killed and waited for, so that no running process is left
  // when the object goes.
  if (!prozess.waitForFinished(60000)) {
    prozess.kill();
    prozess.waitForFinished(5000);
    return lauf;
  }
  lauf.code = prozess.exitStatus() == QProcess::NormalExit ? prozess.exitCode() : -2;
  lauf.zeilen = QString::fromUtf8(prozess.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  return lauf;
}

}  // namespace

// QTest runs the slots in the order they are declared, so the tests without the engine come first.
// Tests that clean up or measure whole folders use a data folder of their own and so don't touch
// the one in which the engine's profiles lie.
class TestBrowser : public QObject {
  Q_OBJECT

 private:
  // The engine's profiles live until the program ends; their folders lie here.
  std::unique_ptr<TestDatenordner> _daten;

  QString im_datenordner(const QString& name) const { return QDir(db::data_dir()).filePath(name); }

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void speichername_data();
  void speichername();
  void speichernamen_eindeutig();
  void groesse_text_data();
  void groesse_text();
  void ordnerzuordnung();
  void shops_aus_datei_mit_begleitdateien();
  void shops_aus_datei_unlesbar_data();
  void shops_aus_datei_unlesbar();
  void cookie_datei_ohne_gespeicherte_tabelle_data();
  void cookie_datei_ohne_gespeicherte_tabelle();
  void cookie_datei_zeilengrenze();
  void shop_eingerichtet_data();
  void shop_eingerichtet();
  void aufraeumen_bleibt_im_datenordner();

  void profil_einrichtung();
  void user_agent();
  void bilder_data();
  void bilder();
  void bilder_schalter_fuer_alle_profile();
  void html_via_profil_data();
  void html_via_profil();
  void cookie_spiegel();
  void gespeicherte_shops_zaehlt_je_shop();
  void shop_cookies_loeschen();
  void profil_stand_leer();
  void profil_stand_teile();
  void daten_sichern_ohne_profil();
  void cookie_ueberlebt_neustart();
};

// Has to exist before the first profile is created, since a profile keeps the folder it was
// created with.
void TestBrowser::initTestCase() { _daten = std::make_unique<TestDatenordner>(); }

// Every profile of the engine tests gets its own folder, as the store hands them out: two
// engine profiles on one folder would fight over its locks.
void TestBrowser::init() {
  std::map<QString, QString> zuordnung;
  for (const QString& name : {u"Umzug"_s, u"Kennung"_s, u"Kennung spät"_s, u"Bilder"_s, u"Bilder früh"_s,
                              u"Bilder spät"_s, u"Laden"_s, u"Spiegel"_s, u"Spiegel 2"_s, u"Zaehlen"_s,
                              u"Loeschen"_s, u"Leer"_s, u"Stand"_s}) {
    QString ordner = u"browser_"_s;
    // Letters and digits of ASCII are lowered and everything else becomes "_", so "Kennung spät"
    // gives browser_kennung_sp_t. The names in the list must stay distinct after this step.
    for (const QChar c : name)
      ordner += c.isLetterOrNumber() && c.unicode() < 128 ? c.toLower() : QChar(u'_');
    zuordnung[name] = ordner;
  }
  // Replaces the whole mapping, including what the test before has set. A test that needs another
  // one sets it itself afterwards.
  browser::ordnerzuordnung_setzen(zuordnung);
}

void TestBrowser::cleanupTestCase() {
  // Pages first, then the profiles, so the engine is done with the folder before it goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Profiles are children of the application, which profil_einrichtung checks. findChildren
  // returns a list of its own, so deleting its members does not disturb the loop.
  for (QWebEngineProfile* p : qApp->findChildren<QWebEngineProfile*>(Qt::FindDirectChildrenOnly)) delete p;
  // Gives the engine time to finish its last work on the files before the folder is removed.
  QTest::qWait(200);
  _daten.reset();
}

// ---- without the engine -----------------------------------------------------------------

void TestBrowser::speichername_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("standard") << u"Standard"_s << u"lumeranthe"_s;
  QTest::newRow("leer_ist_standard") << QString() << u"lumeranthe"_s;
  QTest::newRow("klein_bleibt") << u"markt-2"_s << u"lumeranthe_markt-2"_s;
  // After the prefix and "_", lower-case letters stay and other characters become "_" and their
  // hex code: M is _4d, the blank _20 and A _41. This yields "_" + "_4d" + "arkt" + "_20" + "_41".
  QTest::newRow("gross_und_blank") << u"Markt A"_s << u"lumeranthe__4darkt_20_41"_s;
  QTest::newRow("unterstrich") << u"a_b"_s << u"lumeranthe_a_5fb"_s;
  // Dots and both kinds of slash are escaped as well, so a profile name can't turn into a path.
  QTest::newRow("pfadzeichen") << u"../x\\y"_s << u"lumeranthe__2e_2e_2fx_5cy"_s;
  // Characters beyond ASCII are escaped byte by byte in UTF-8; ö is the two bytes c3 b6.
  QTest::newRow("umlaut_utf8") << u"Köln"_s << u"lumeranthe__4b_c3_b6ln"_s;
  // Only the exact spelling "Standard" or an empty name gives the bare prefix; in lower case it is
  // a profile like the others.
  QTest::newRow("standard_klein_ist_anderes") << u"standard"_s << u"lumeranthe_standard"_s;
}

void TestBrowser::speichername() {
  QFETCH(QString, name);
  QFETCH(QString, erwartet);
  QCOMPARE(browser::speichername(name), erwartet);
}

void TestBrowser::speichernamen_eindeutig() {
  // Names that a cruder encoding would merge: case, "_" against its own escape, long names
  // that share their start.
  const QString lang(200, u'ä');
  // 200 times ä would need 1200 characters if escaped in full, yet 140 is the limit below. Long
  // names are therefore shortened, and the two that differ only in a final "b" must still come out
  // different.
  const QStringList namen{u"Standard"_s, u"standard"_s, u"Markt A"_s, u"markt a"_s, u"MARKT A"_s,
                          u"a_b"_s,      u"a_5fb"_s,    u"a b"_s,     u"a/b"_s,     u"a.b"_s,
                          u"_h"_s,       lang,          lang + u'b',  u"Ääh"_s,     u"äÄh"_s};
  static const QRegularExpression form(u"\\Alumeranthe(_[a-z0-9_-]+)?\\z"_s);
  std::set<QString> gesehen;
  for (const QString& name : namen) {
    const QString kodiert = browser::speichername(name);
    QVERIFY2(form.match(kodiert).hasMatch(), qPrintable(kodiert));
    QVERIFY2(kodiert.size() <= 140, qPrintable(kodiert));
    // Compared in lower case, so that two names can't meet in one folder on a file system that
    // ignores case. insert() reports false for a name already seen.
    QVERIFY2(gesehen.insert(kodiert.toLower()).second, qPrintable(name));
  }
}

void TestBrowser::groesse_text_data() {
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("erwartet");
  // A 64-bit factor, so that the products below are computed in 64 bits; already 3 MB times 1024
  // would exceed an int.
  const qint64 kb = 1024;
  QTest::newRow("null") << qint64(0) << u"0 B"_s;
  QTest::newRow("negativ") << qint64(-5) << u"0 B"_s;
  QTest::newRow("knapp_unter_kb") << qint64(1023) << u"1023 B"_s;
  QTest::newRow("genau_kb") << kb << u"1 KB"_s;
  // 2047 bytes divided by 1024 is 1 with a remainder that is dropped, so the text says 1 KB and
  // not 2 KB.
  QTest::newRow("ganzzahl_abgeschnitten") << kb * 2 - 1 << u"1 KB"_s;
  QTest::newRow("mb") << kb * kb * 3 << u"3 MB"_s;
  // Below a terabyte the number is whole; from there on one decimal is shown, as the next row has
  // it.
  QTest::newRow("gb_unter_grenze") << kb * kb * kb * 1023 << u"1023 GB"_s;
  QTest::newRow("tb_mit_dezimale") << kb * kb * kb * kb * 3 / 2 << u"1.5 TB"_s;
}

void TestBrowser::groesse_text() {
  QFETCH(qint64, bytes);
  QFETCH(QString, erwartet);
  QCOMPARE(browser::groesse_text(bytes), erwartet);
}

void TestBrowser::ordnerzuordnung() {
  TestDatenordner daten;
  // Two usable folder names, then an empty one, one that climbs out of the data folder and an
  // absolute path. The last three must fall back to the common folder "browser".
  browser::ordnerzuordnung_setzen({{u"Standard"_s, u"browser_haupt"_s},
                                   {u"Markt"_s, u"browser_markt"_s},
                                   {u"Leer"_s, QString()},
                                   {u"Boese"_s, u"../../etc"_s},
                                   {u"Absolut"_s, u"/tmp/browser_x"_s}});
  QCOMPARE(browser::speicherort(), im_datenordner(u"browser_haupt"_s));
  // An empty profile name means the standard profile and follows its mapping.
  QCOMPARE(browser::speicherort(u""_s), im_datenordner(u"browser_haupt"_s));
  QCOMPARE(browser::speicherort(u"Markt"_s), im_datenordner(u"browser_markt"_s));
  QCOMPARE(browser::speicherort(u"Leer"_s), im_datenordner(u"browser"_s));
  QCOMPARE(browser::speicherort(u"Boese"_s), im_datenordner(u"browser"_s));
  QCOMPARE(browser::speicherort(u"Absolut"_s), im_datenordner(u"browser"_s));
  QCOMPARE(browser::speicherort(u"Unbekannt"_s), im_datenordner(u"browser"_s));
  QVERIFY(!QFileInfo::exists(QDir(daten.wurzel()).filePath(u"etc"_s)));

  // Cookie values lie in the clear in these folders: nobody else may read them, also when
  // an older run left a folder open to others.
  QVERIFY(QFile::setPermissions(im_datenordner(u"browser_markt"_s), QFile::Permissions(0x7755)));
  // Called for its effect: asking for the path again must close the folder that was just opened
  // up.
  browser::speicherort(u"Markt"_s);
  for (const QString& ordner : {u"browser_haupt"_s, u"browser_markt"_s, u"browser"_s}) {
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(im_datenordner(ordner)).constData(), &info), 0);
    // The mask cuts off the file type bits, so that just the access rights are compared: full for
    // the owner and none for anybody else.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
  }
  // An empty mapping takes back the earlier one, after which "Markt" falls to the common folder
  // again.
  browser::ordnerzuordnung_setzen({});
  QCOMPARE(browser::speicherort(u"Markt"_s), im_datenordner(u"browser"_s));
}

void TestBrowser::shops_aus_datei_mit_begleitdateien() {
  TestDatenordner daten;
  const QString ordner = QDir(daten.wurzel()).filePath(u"profil"_s);
  QVERIFY(QDir().mkpath(ordner));
  // The writer stays open, so every row lies only in "Cookies-wal": without the companion the
  // copy would hold no table at all.
  Verbindung schreiber(QDir(ordner).filePath(u"Cookies"_s));
  // SQLite answers this statement with the mode now in force. If it were not "wal", the rows would
  // go into the main file and the test would prove nothing about the companion.
  QCOMPARE(schreiber.abfragen(u"PRAGMA journal_mode=WAL"_s).front().wert(0).text(), u"wal"_s);
  schreiber.ausfuehren(u"CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT)"_s);
  // The spellings merge into shops: two www rows and ".laden.test" make 3, the two forms of
  // b.co.uk make 2 and the two of the IPv6 address 2. The row with an empty host belongs to no
  // shop and is not counted.
  for (const QString& host : {u"www.laden.test"_s, u"www.laden.test"_s, u".laden.test"_s, u"a.co.uk"_s,
                              u".b.co.uk"_s, u"b.co.uk"_s, u"127.0.0.1"_s, u"[::1]"_s, u"::1"_s, u""_s})
    schreiber.ausfuehren(u"INSERT INTO cookies VALUES (?, 'n', 'geheim')"_s, {host});
  schreiber.commit();
  QVERIFY(QFileInfo(QDir(ordner).filePath(u"Cookies-wal"_s)).size() > 0);

  // An IPv6 host is one shop with or without its brackets.
  const Shopliste erwartet{
      {u"laden.test"_s, 3}, {u"b.co.uk"_s, 2}, {u"[::1]"_s, 2}, {u"127.0.0.1"_s, 1}, {u"a.co.uk"_s, 1}};
  // The order is compared along with the counts: the shop with the most cookies comes first, and
  // the order among equal counts matters here too.
  QCOMPARE(browser::_shops_aus_datei(ordner), erwartet);
  // The file is read through a temporary copy, which must be gone again after reading.
  QCOMPARE(eintraege(daten.tmp(), u"ob_cookies_"_s), QStringList());
}

void TestBrowser::shops_aus_datei_unlesbar_data() {
  QTest::addColumn<QString>("art");
  QTest::newRow("keine_datei") << u"fehlt"_s;
  QTest::newRow("keine_datenbank") << u"muell"_s;
  QTest::newRow("falsche_tabelle") << u"tabelle"_s;
  QTest::newRow("verknuepfung") << u"link"_s;
}

void TestBrowser::shops_aus_datei_unlesbar() {
  QFETCH(QString, art);
  TestDatenordner daten;
  const QDir ordner(QDir(daten.wurzel()).filePath(u"profil"_s));
  QVERIFY(QDir().mkpath(ordner.path()));
  const QString datei = ordner.filePath(u"Cookies"_s);
  // 3000 times the letter x is not a database. Reading it has to give an empty list, just like a
  // missing file.
  if (art == u"muell"_s) QVERIFY(datei_schreiben(datei, 3000));
  if (art == u"tabelle"_s) {
    Verbindung con(datei);
    con.ausfuehren(u"CREATE TABLE andere (host_key TEXT)"_s);
    con.commit();
  }
  if (art == u"link"_s) {
    // A readable cookie database elsewhere: a link to it is not the profile's file.
    const QString fremd = QDir(daten.wurzel()).filePath(u"fremd.sqlite"_s);
    Verbindung con(fremd);
    con.ausfuehren(u"CREATE TABLE cookies (host_key TEXT)"_s);
    con.ausfuehren(u"INSERT INTO cookies VALUES ('x.test')"_s);
    con.commit();
    // Closed before the link is made, so the database is complete and readable. The empty result
    // then comes from the link and not from a half-written file.
    con.schliessen();
    QVERIFY(QFile::link(fremd, datei));
  }
  QCOMPARE(browser::_shops_aus_datei(ordner.path()), Shopliste());
  QCOMPARE(eintraege(daten.tmp(), u"ob_cookies_"_s), QStringList());
}

void TestBrowser::cookie_datei_ohne_gespeicherte_tabelle_data() {
  QTest::addColumn<QString>("schema");
  QTest::addColumn<QString>("zeile");
  // Sorted without end: a limit on the outer query does not stop it either.
  QTest::newRow("endlose_sicht")
      << u"CREATE VIEW cookies AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
         u"SELECT 'laden.test' AS host_key, 'n' || x AS name, 'v' AS value FROM r ORDER BY x DESC"_s
      << QString();
  // A virtual table answers queries through a module and not from plain stored rows, so it is
  // refused even though it holds a fitting row.
  QTest::newRow("virtuelle_tabelle") << u"CREATE VIRTUAL TABLE cookies USING fts5(host_key, name, value)"_s
                                     << u"INSERT INTO cookies VALUES ('laden.test', 'n', 'v')"_s;
  // The table is real, but host_key is computed from another column when it is read. That is
  // enough for the file to be refused.
  QTest::newRow("berechneter_host")
      << u"CREATE TABLE cookies (h TEXT, host_key TEXT AS (h || ''), name TEXT, value TEXT)"_s
      << u"INSERT INTO cookies (h, name, value) VALUES ('laden.test', 'n', 'v')"_s;
}

void TestBrowser::cookie_datei_ohne_gespeicherte_tabelle() {
  QFETCH(QString, schema);
  QFETCH(QString, zeile);
  TestDatenordner daten;
  const QString ordner = QDir(daten.wurzel()).filePath(u"profil"_s);
  QVERIFY(QDir().mkpath(ordner));
  {
    Verbindung con(QDir(ordner).filePath(u"Cookies"_s));
    con.ausfuehren(schema);
    // The view brings its rows with it and takes no insert, so its row in the test data is empty.
    if (!zeile.isEmpty()) con.ausfuehren(zeile);
    con.commit();
  }
  QCOMPARE(browser::_shops_aus_datei(ordner), Shopliste());
  // Both ways into the file have to refuse it. If either ran the endless view, this test would not
  // come to an end.
  QVERIFY(browser::_cookies_aus_datei(ordner).empty());
  QCOMPARE(eintraege(daten.tmp(), u"ob_cookies_"_s), QStringList());
}

void TestBrowser::cookie_datei_zeilengrenze() {
  TestDatenordner daten;
  const QString ordner = QDir(daten.wurzel()).filePath(u"profil"_s);
  QVERIFY(QDir().mkpath(ordner));
  {
    Verbindung con(QDir(ordner).filePath(u"Cookies"_s));
    con.ausfuehren(u"CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT)"_s);
    // The recursive query counts up to the bound number, which gives 500 rows more than may be
    // read. The name 'n' || x differs in each, so the rows can't merge by name.
    con.ausfuehren(u"WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT ?) "
                   u"INSERT INTO cookies SELECT 'laden.test', 'n' || x, 'v' FROM r"_s,
                   {browser::COOKIE_ZEILEN_MAX + 500});
    con.commit();
  }
  // Reading stops at the limit and keeps what it has; the file is not refused as a whole. The
  // extra parentheses keep the commas in the braces from splitting the macro's arguments.
  QCOMPARE(browser::_shops_aus_datei(ordner), (Shopliste{{u"laden.test"_s, browser::COOKIE_ZEILEN_MAX}}));
  QCOMPARE(browser::_cookies_aus_datei(ordner).size(), std::size_t(browser::COOKIE_ZEILEN_MAX));
}

void TestBrowser::shop_eingerichtet_data() {
  QTest::addColumn<QString>("domain");
  QTest::addColumn<Shopliste>("shops");
  QTest::addColumn<bool>("erwartet");
  const Shopliste zwei{{u"laden.test"_s, 2}};
  const Shopliste drei{{u"laden.test"_s, 3}};
  // Two cookies are still taken for a mere visit; three are the smallest count that makes a shop
  // set up.
  QTest::newRow("zwei_sind_ein_besuch") << u"laden.test"_s << zwei << false;
  QTest::newRow("drei_sind_eingerichtet") << u"laden.test"_s << drei << true;
  QTest::newRow("www_und_gross") << u"WWW.Laden.Test"_s << drei << true;
  // A full address is accepted as domain. It is reduced to its host and then to the shop, so
  // shop.laden.test matches laden.test.
  QTest::newRow("adresse_als_domain") << u"https://shop.laden.test/p?q=1"_s << drei << true;
  QTest::newRow("anderer_shop") << u"anders.test"_s << drei << false;
  // The counts of two matching entries are not added up: the first one has 1, so the 5 of the
  // second no longer matter.
  QTest::newRow("erster_treffer_entscheidet")
      << u"laden.test"_s << Shopliste{{u"laden.test"_s, 1}, {u"www.laden.test"_s, 5}} << false;
  // "co.uk" is an ending and not a shop. If it were cut to the last two parts, b.co.uk with its 9
  // cookies would answer for a.co.uk.
  QTest::newRow("zweiteilige_endung_getrennt")
      << u"a.co.uk"_s << Shopliste{{u"b.co.uk"_s, 9}, {u"a.co.uk"_s, 1}} << false;
  QTest::newRow("leere_domain") << QString() << drei << false;
  // An address host is its own shop: another address that shares its last numbers is not it.
  QTest::newRow("ipv4_ganz") << u"http://127.0.0.1:8080/p"_s << Shopliste{{u"10.0.0.1"_s, 3}} << false;
  QTest::newRow("ipv6") << u"http://[::1]:8080/p"_s << Shopliste{{u"[::1]"_s, 3}} << true;
}

void TestBrowser::shop_eingerichtet() {
  QFETCH(QString, domain);
  QFETCH(Shopliste, shops);
  QFETCH(bool, erwartet);
  QCOMPARE(browser::shop_eingerichtet(domain, u"Standard"_s, shops), erwartet);
}

void TestBrowser::aufraeumen_bleibt_im_datenordner() {
  TestDatenordner daten;
  browser::ordnerzuordnung_setzen({{u"A"_s, u"browser_a"_s}, {u"Link"_s, u"browser_link"_s},
                                   {u"Innen"_s, u"browser_innen"_s}});
  // A folder beside the data folder, filled with files that have to survive every step below,
  // since links inside the profiles lead to it.
  const QDir aussen(QDir(daten.wurzel()).filePath(u"aussen"_s));
  QVERIFY(datei_schreiben(aussen.filePath(u"wert"_s), 500));
  QVERIFY(datei_schreiben(aussen.filePath(u"cache/q"_s), 300));

  QVERIFY(datei_schreiben(im_datenordner(u"browser/Cookies"_s), 10));
  QVERIFY(datei_schreiben(im_datenordner(u"browser/Local Storage/y"_s), 5));
  QVERIFY(datei_schreiben(im_datenordner(u"browser/cache/x"_s), 100));
  QVERIFY(datei_schreiben(im_datenordner(u"browser_a/Network/z"_s), 7));
  QVERIFY(datei_schreiben(im_datenordner(u"browser_a/cache/w"_s), 50));
  // Links inside a profile are neither measured nor followed when removed.
  QVERIFY(QFile::link(aussen.filePath(u"wert"_s), im_datenordner(u"browser_a/cache/verweis"_s)));
  QVERIFY(QFile::link(aussen.path(), im_datenordner(u"browser_a/weg"_s)));
  // A profile folder that is a link: to a folder outside, and to another profile inside.
  QVERIFY(QFile::link(aussen.path(), im_datenordner(u"browser_link"_s)));
  QVERIFY(QFile::link(im_datenordner(u"browser_a"_s), im_datenordner(u"browser_innen"_s)));

  QCOMPARE(browser::groesse_lesbar(u"Link"_s), u"0 B"_s);
  QCOMPARE(browser::groesse_lesbar(u"Innen"_s), u"0 B"_s);
  // Made up of 7 bytes in Network and 50 in the cache. The link to the 500-byte file and the one
  // to the outside folder add nothing.
  QCOMPARE(browser::groesse_lesbar(u"A"_s), u"57 B"_s);
  // Without a name, all profile folders are summed: 10 + 5 + 100 in browser and 57 in browser_a.
  // The two linked folders add 0, otherwise browser_a would count twice.
  QCOMPARE(browser::groesse_lesbar(), u"172 B"_s);

  const Cachebericht bericht = browser::cache_leeren();
  // The caches hold 100 bytes in browser and 50 in browser_a. The link in the second one is
  // removed with its folder and not measured.
  QCOMPARE(bericht.vorher, qint64(150));
  QCOMPARE(bericht.nachher, qint64(0));
  QCOMPARE(bericht.frei, qint64(150));
  QVERIFY(!QFileInfo::exists(im_datenordner(u"browser/cache"_s)));
  QVERIFY(!QFileInfo::exists(im_datenordner(u"browser_a/cache"_s)));
  for (const QString& bleibt : {u"browser/Cookies"_s, u"browser/Local Storage/y"_s, u"browser_a/Network/z"_s})
    QVERIFY2(QFileInfo::exists(im_datenordner(bleibt)), qPrintable(bleibt));
  // The removed cache held a link to this file. Deleting must take away the link and leave its
  // target.
  QVERIFY(QFileInfo::exists(aussen.filePath(u"wert"_s)));
  QVERIFY(QFileInfo::exists(aussen.filePath(u"cache/q"_s)));

  const QStringList geblieben = browser::alle_profile_leeren();
  // Returns the paths it did not empty. Both are links, and browser_innen is listed although the
  // folder it leads to is a profile that is itself removed.
  QCOMPARE(geblieben, QStringList({im_datenordner(u"browser_innen"_s), im_datenordner(u"browser_link"_s)}));
  QVERIFY(!QFileInfo::exists(im_datenordner(u"browser"_s)));
  QVERIFY(!QFileInfo::exists(im_datenordner(u"browser_a"_s)));
  QVERIFY(QFileInfo::exists(aussen.filePath(u"wert"_s)));
  QVERIFY(QFileInfo::exists(aussen.filePath(u"cache/q"_s)));
  browser::ordnerzuordnung_setzen({});
}

// ---- with the engine --------------------------------------------------------------------

void TestBrowser::profil_einrichtung() {
  browser::ordnerzuordnung_setzen({{u"Umzug"_s, u"browser_umzug"_s}});
  // The empty name and "Standard" mean the same profile, so creating profiles ahead must cope with
  // one being named twice.
  browser::profile_vorwaermen({u""_s, u"Umzug"_s, u"Standard"_s});
  QWebEngineProfile* p = browser::profil(u"Umzug"_s);
  QVERIFY(p);
  // The application owns the profiles; cleanupTestCase finds them as its direct children.
  QCOMPARE(p->parent(), qApp);
  QCOMPARE(browser::profil(u""_s), browser::profil(u"Standard"_s));
  QCOMPARE(browser::profil(u"Standard"_s)->storageName(), u"lumeranthe"_s);
  QCOMPARE(p->storageName(), browser::speichername(u"Umzug"_s));
  QVERIFY(!p->isOffTheRecord());
  const QString ordner = im_datenordner(u"browser_umzug"_s);
  QCOMPARE(p->persistentStoragePath(), ordner);
  QCOMPARE(p->cachePath(), ordner + u"/cache"_s);
  QCOMPARE(p->httpCacheType(), QWebEngineProfile::DiskHttpCache);
  QCOMPARE(p->httpCacheMaximumSize(), browser::CACHE_MAX_BYTES);
  // Cookies without an expiry are written to disk too, which cookie_ueberlebt_neustart needs.
  QCOMPARE(p->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
  QVERIFY(p->settings()->testAttribute(QWebEngineSettings::LocalStorageEnabled));

  // A new folder for an existing profile takes effect at the next start only.
  browser::ordnerzuordnung_setzen({{u"Umzug"_s, u"browser_umzug_neu"_s}});
  // The running profile stays the same object on its old folder, while speicherort() below already
  // names the new one. The two answers differ until the next start.
  QCOMPARE(browser::profil(u"Umzug"_s), p);
  QCOMPARE(p->persistentStoragePath(), ordner);
  QCOMPARE(browser::speicherort(u"Umzug"_s), im_datenordner(u"browser_umzug_neu"_s));
}

void TestBrowser::user_agent() {
  TestServer server;
  server.route(u"/ua"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, "<p>ua</p>"));
  QWebEngineProfile* p = browser::profil(u"Kennung"_s);
  // Taken before anything is set, because the end of the test compares the restored value with it.
  const QString standard = p->httpUserAgent();
  QVERIFY2(!standard.contains(u"QtWebEngine"_s), qPrintable(standard));
  QVERIFY2(standard.startsWith(u"Mozilla/5.0 "_s) && standard.contains(u" Chrome/"_s), qPrintable(standard));
  // Cutting a part out of the engine's own text must not leave a blank at either end.
  QCOMPARE(standard, standard.trimmed());

  const QString eigen = u"Testkennung/1.0 (X11)"_s;
  browser::user_agent_setzen(eigen);
  QCOMPARE(p->httpUserAgent(), eigen);
  // Created after the call, so the setting has to be remembered for later profiles and not just
  // handed to those that exist.
  QWebEngineProfile* spaet = browser::profil(u"Kennung spät"_s);
  QCOMPARE(spaet->httpUserAgent(), eigen);
  // Loads a page, because the value a profile reports does not yet show what it really sends. The
  // header of this request is compared below.
  QVERIFY(!browser::html_via_profil(server.adresse(u"laden.test"_s, u"/ua"_s), u"Kennung"_s).isEmpty());
  QString gesendet;
  for (const auto& [kopf, wert] : server.letzte_kopfzeilen(u"/ua"_s))
    if (kopf.compare(u"User-Agent"_s, Qt::CaseInsensitive) == 0) gesendet = wert;
  QCOMPARE(gesendet, eigen);

  // A line break would end the header: control characters never reach the engine.
  browser::user_agent_setzen(u"Kennung\r\nX-Boese: 1"_s);
  // The two control characters are dropped and the rest is joined, so the text remains one
  // harmless header value.
  QCOMPARE(p->httpUserAgent(), u"KennungX-Boese: 1"_s);

  browser::user_agent_setzen(QString());
  // An empty value takes the setting back and brings the profile's own text again, not an empty
  // header.
  QCOMPARE(p->httpUserAgent(), standard);
  QVERIFY(!spaet->httpUserAgent().contains(u"QtWebEngine"_s));
  QVERIFY(!spaet->httpUserAgent().isEmpty());
}

void TestBrowser::bilder_data() {
  QTest::addColumn<bool>("global");
  QTest::addColumn<QString>("seite");  // profil, aus, an, bedien, nachtraeglich_an
  QTest::addColumn<int>("geladen");
  QTest::newRow("aus_vom_profil") << false << u"profil"_s << 0;
  QTest::newRow("an_vom_profil") << true << u"profil"_s << 1;
  QTest::newRow("an_aber_seite_aus") << true << u"aus"_s << 0;
  // A page made by bedienseite() loads images even while the switch is off.
  QTest::newRow("bedienseite_immer_an") << false << u"bedien"_s << 1;
  QTest::newRow("seite_nachtraeglich_an") << false << u"nachtraeglich_an"_s << 1;
}

void TestBrowser::bilder() {
  QFETCH(bool, global);
  QFETCH(QString, seite);
  QFETCH(int, geladen);
  TestServer server;
  const QString tag = QString::fromLatin1(QTest::currentDataTag());
  // All rows share the profile "Bilder" and its disk cache. With an image path of its own for each
  // row, no picture can come from an earlier one and spoil the request count.
  const QString bild = u"/bild_"_s + tag + u".png"_s;
  server.route(u"/seite"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                                               ("<!doctype html><meta charset=\"utf-8\"><img src=\"" + bild +
                                                "\" width=\"10\" height=\"10\">")
                                                   .toUtf8()));
  // The bytes are no real picture. The test counts requests, so it does not matter whether the
  // engine can show the answer.
  server.route(bild, TestServer::Antwort(200, {{u"Content-Type"_s, u"image/png"_s}}, QByteArray(64, '\0')));

  // The profile exists before the switch changes: it applies to created profiles too.
  browser::profil(u"Bilder"_s);
  browser::bilder_laden_setzen(global);
  QCOMPARE(browser::bilder_laden_aktiv(), global);
  std::unique_ptr<QWebEnginePage> p;
  if (seite == u"profil"_s) p.reset(browser::neue_seite(nullptr, u"Bilder"_s));
  if (seite == u"aus"_s) p.reset(browser::neue_seite(nullptr, u"Bilder"_s, false));
  if (seite == u"bedien"_s) p.reset(browser::bedienseite(nullptr, u"Bilder"_s));
  if (seite == u"nachtraeglich_an"_s) {
    p.reset(browser::neue_seite(nullptr, u"Bilder"_s, false));
    // The page was made with images off. Turning them on before loading must win over both that
    // choice and the switch.
    browser::seitenbilder_setzen(p.get(), true);
  }
  QVERIFY(p);
  QCOMPARE(p->profile(), browser::profil(u"Bilder"_s));
  // A page counts as loaded once its images have been dealt with, so the request count is final on
  // the next line.
  QVERIFY(seite_laden(*p, QUrl(server.adresse(u"bilder.test"_s, u"/seite"_s))));
  QCOMPARE(server.anzahl(bild), geladen);
  browser::bilder_laden_setzen(false);
}

void TestBrowser::bilder_schalter_fuer_alle_profile() {
  QWebEngineProfile* frueh = browser::profil(u"Bilder früh"_s);
  // Relies on the switch being off at this point, which is how the test before leaves it at its
  // end.
  QVERIFY(!frueh->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
  browser::bilder_laden_setzen(true);
  QVERIFY(frueh->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
  QWebEngineProfile* spaet = browser::profil(u"Bilder spät"_s);
  QVERIFY(spaet->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
  // A page with a choice of its own stays open while the switch changes, so the change has to cope
  // with such a page as well.
  std::unique_ptr<QWebEnginePage> eigen(browser::neue_seite(nullptr, u"Bilder spät"_s, false));
  browser::bilder_laden_setzen(false);
  QVERIFY(!frueh->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
  QVERIFY(!spaet->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
  browser::seitenbilder_setzen(nullptr, true);  // a page that is gone is ignored
}

void TestBrowser::html_via_profil_data() {
  QTest::addColumn<QString>("ziel");  // seite, verweigert, haengt, datei
  QTest::addColumn<bool>("javascript");
  QTest::addColumn<QString>("enthaelt");
  QTest::addColumn<QString>("fehlt");
  QTest::addColumn<QString>("zeile");  // %1 = the length of the HTML
  // The exact line that the log callback is expected to receive; %1 is filled with the length of
  // the HTML once it is known.
  const QString ok = u"      html_via_profil(Laden): ok=true html=%1 fertig=true"_s;
  QTest::newRow("nur_server_html") << u"seite"_s << false << u"Preis 12,99"_s << u"id=\"skript\""_s << ok;
  QTest::newRow("mit_skripten") << u"seite"_s << true << u"id=\"skript\""_s << QString() << ok;
  QTest::newRow("laden_scheitert") << u"verweigert"_s << false << QString() << QString()
                                   << u"      html_via_profil(Laden): ok=false html=0 fertig=true"_s;
  // The time limit is reported as ok=none, which sets it apart from ok=false for a load that
  // failed.
  QTest::newRow("zeitgrenze") << u"haengt"_s << false << QString() << QString()
                              << u"      html_via_profil(Laden): ok=none html=0 fertig=true"_s;
  QTest::newRow("keine_webadresse") << u"datei"_s << false << QString() << QString()
                                    << u"      html_via_profil(Laden): load() warf Ausnahme"_s;
}

void TestBrowser::html_via_profil() {
  QFETCH(QString, ziel);
  QFETCH(bool, javascript);
  QFETCH(QString, enthaelt);
  QFETCH(QString, fehlt);
  QFETCH(QString, zeile);
  TestServer server;
  // The script joins the id from 'sk' and 'ript', so the text id="skript" does not occur in the
  // served source. It can appear in the result only if the script has run.
  server.route(u"/seite"_s,
               TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                                   "<!doctype html><meta charset=\"utf-8\"><p>Preis 12,99</p><script>"
                                   "document.body.insertAdjacentHTML('beforeend', '<b id=\"sk' + 'ript\">x</b>');</script>"));
  server.route(u"/haengt"_s, TestServer::Antwort(200, {}, {}, 0, true));
  QString url;
  if (ziel == u"seite"_s) url = server.adresse(u"laden.test"_s, u"/seite"_s);
  if (ziel == u"haengt"_s) url = server.adresse(u"laden.test"_s, u"/haengt"_s);
  // Nothing is expected to listen on port 1, so the connection is refused at once and the load
  // fails without waiting for the limit.
  if (ziel == u"verweigert"_s) url = u"http://127.0.0.1:1/"_s;
  // A file address is turned down before loading. It has its own log line, and that one carries no
  // length.
  if (ziel == u"datei"_s) url = QUrl::fromLocalFile(QString::fromUtf8(LU_FIXTURES)).toString();

  QStringList zeilen;
  // A cap of 0 means the shortest cap of one second; the hanging server never answers.
  const int grenze = ziel == u"haengt"_s ? 0 : 15000;
  const QString html = browser::html_via_profil(url, u"Laden"_s, grenze, javascript,
                                                [&](const QString& z) { zeilen << z; });
  if (enthaelt.isEmpty())
    QCOMPARE(html, QString());
  else
    QVERIFY2(html.contains(enthaelt), qPrintable(html));
  if (!fehlt.isEmpty()) QVERIFY2(!html.contains(fehlt), qPrintable(html));
  // Exactly one line is logged per call. The length is filled in only where the line has a place
  // for it, since arg() would otherwise print a warning.
  QCOMPARE(zeilen, QStringList{zeile.contains(u"%1"_s) ? zeile.arg(html.size()) : zeile});
  // The request did reach the server, so the empty result comes from the time limit and not from a
  // failed connection.
  if (ziel == u"haengt"_s) QCOMPARE(server.anzahl(u"/haengt"_s), 1);
}

void TestBrowser::cookie_spiegel() {
  const QString name = u"Spiegel"_s;
  // Both profiles have to be woken first, otherwise the cookies set below would wait and the
  // checks would run into their time limit.
  QVERIFY(beleben(name));
  QVERIFY(beleben(u"Spiegel 2"_s));
  // A cookie with an empty value is left out of the mirror's answer: the maps below contain sid
  // alone.
  setzen(name, keks("leer", "", u".laden.test"_s), u"www.laden.test"_s);
  setzen(name, keks("sid", "eins", u".laden.test"_s), u"www.laden.test"_s);
  setzen(name, keks("sid", "fremd"), u"anders.test"_s);
  using Werte = std::map<QString, QString>;
  QTRY_COMPARE(browser::cookies_fuer(u"www.laden.test"_s, name), (Werte{{u"sid"_s, u"eins"_s}}));
  QTRY_COMPARE(browser::cookies_fuer(u"anders.test"_s, name), (Werte{{u"sid"_s, u"fremd"_s}}));
  // The host is matched whatever its case and with or without "www" or a leading dot.
  QCOMPARE(browser::cookies_fuer(u"WWW.Laden.Test"_s, name), (Werte{{u"sid"_s, u"eins"_s}}));
  QCOMPARE(browser::cookies_fuer(u".laden.test"_s, name), (Werte{{u"sid"_s, u"eins"_s}}));
  QCOMPARE(browser::cookies_fuer(u"nicht.test"_s, name), Werte());
  QCOMPARE(browser::cookies_fuer(u""_s, name), Werte());
  // A profile that does not exist simply has no cookies; the question is not an error.
  QCOMPARE(browser::cookies_fuer(u"laden.test"_s, u"Kein Profil"_s), Werte());

  // A later report of the same cookie overwrites; a removed cookie leaves the mirror.
  setzen(name, keks("sid", "zwei", u".laden.test"_s), u"www.laden.test"_s);
  QTRY_COMPARE(browser::cookies_fuer(u"laden.test"_s, name), (Werte{{u"sid"_s, u"zwei"_s}}));
  // The cookie is identified by its name, domain and path, so it is built with the same domain as
  // when it was set.
  browser::profil(name)->cookieStore()->deleteCookie(keks("sid", "zwei", u".laden.test"_s),
                                                     QUrl(u"http://www.laden.test/"_s));
  QTRY_COMPARE(browser::cookies_fuer(u"laden.test"_s, name), Werte());
  // The cookie of the same name at another shop stays, so neither overwriting nor removing goes by
  // the name alone.
  QCOMPARE(browser::cookies_fuer(u"anders.test"_s, name), (Werte{{u"sid"_s, u"fremd"_s}}));

  // Over all profiles, the one created later wins a shared name.
  setzen(u"Spiegel 2"_s, keks("sid", "spaeter"), u"anders.test"_s);
  setzen(u"Spiegel 2"_s, keks("nur2", "x"), u"anders.test"_s);
  // "Spiegel" reported sid=fremd for this host and "Spiegel 2" reported sid=spaeter, so the second
  // value stands, and nur2 is added from the second profile.
  QTRY_COMPARE(browser::cookies_fuer_alle(u"anders.test"_s),
               (Werte{{u"nur2"_s, u"x"_s}, {u"sid"_s, u"spaeter"_s}}));
}

void TestBrowser::gespeicherte_shops_zaehlt_je_shop() {
  const QString name = u"Zaehlen"_s;
  QVERIFY(beleben(name));
  setzen(name, keks("a", "1"), u"www.laden.test"_s);
  setzen(name, keks("b", "1"), u"www.laden.test"_s);
  setzen(name, keks("c", "1", u".laden.test"_s), u"laden.test"_s);
  setzen(name, keks("x", "1"), u"a.co.uk"_s);
  setzen(name, keks("y", "1"), u"b.co.uk"_s);
  setzen(name, keks("z", "1"), u"shop.b.co.uk"_s);
  // Waits until all six cookies have arrived. Counting earlier could find only some of them and
  // fail by chance.
  QTRY_COMPARE(browser::cookies_fuer(u"laden.test"_s, name).size(), size_t(3));
  QTRY_COMPARE(browser::cookies_fuer(u"b.co.uk"_s, name).size(), size_t(2));
  QTRY_COMPARE(browser::cookies_fuer(u"a.co.uk"_s, name).size(), size_t(1));

  // A "www" host and its bare domain are one shop; two shops under one two-part ending stay two.
  const Shopliste erwartet{{u"laden.test"_s, 3}, {u"b.co.uk"_s, 2}, {u"a.co.uk"_s, 1}};
  QCOMPARE(browser::gespeicherte_shops(name, 200), erwartet);
  QVERIFY(browser::shop_eingerichtet(u"www.laden.test"_s, name));
  // This shop has 2 cookies and so stays below the three that are needed; laden.test has just
  // enough with 3.
  QVERIFY(!browser::shop_eingerichtet(u"b.co.uk"_s, name));
}

void TestBrowser::shop_cookies_loeschen() {
  const QString name = u"Loeschen"_s;
  TestServer server;
  // Sends back the Cookie header in brackets, so that a request without cookies gives a visible
  // "[]" and not an empty page.
  server.route(u"/konto/echo"_s, TestServer::Behandler([](const TestServer::Anfrage& anfrage) {
                 QString cookies;
                 for (const auto& [kopf, wert] : anfrage.kopfzeilen)
                   if (kopf.compare(u"Cookie"_s, Qt::CaseInsensitive) == 0) cookies += wert;
                 return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/plain"_s}}, ("[" + cookies + "]").toUtf8());
               }));
  const QString echo = server.adresse(u"www.laden.test"_s, u"/konto/echo"_s);
  QVERIFY(beleben(name));
  setzen(name, keks("a", "1"), u"www.laden.test"_s);
  QNetworkCookie konto = keks("b", "2", u".laden.test"_s);
  // The path differs from the usual "/". Deleting has to take it into account, and the echo page
  // lies below /konto so that this cookie is sent there at all.
  konto.setPath(u"/konto"_s);
  setzen(name, konto, u"laden.test"_s);
  setzen(name, keks("c", "3"), u"anders.test"_s);
  QTRY_COMPARE(browser::cookies_fuer(u"laden.test"_s, name).size(), size_t(2));
  QTRY_COMPARE(browser::cookies_fuer(u"anders.test"_s, name).size(), size_t(1));
  // Shows before the deletion that both cookies are really sent. Without this, the empty answer
  // afterwards would prove nothing.
  const QString vorher = browser::html_via_profil(echo, name);
  QVERIFY2(vorher.contains(u"a=1"_s) && vorher.contains(u"b=2"_s), qPrintable(vorher));

  // Returns how many cookies were removed: a and b. The one at anders.test is neither counted nor
  // touched.
  QCOMPARE(browser::shop_cookies_loeschen(u"www.laden.test"_s, name, 200), 2);
  QCOMPARE(browser::cookies_fuer(u"laden.test"_s, name).size(), size_t(0));
  QCOMPARE(browser::gespeicherte_shops(name, 200), (Shopliste{{u"anders.test"_s, 1}}));
  // Gone from the engine itself, not only from the mirror: the shop gets no cookie any more.
  const QString nachher = browser::html_via_profil(echo, name);
  QVERIFY2(nachher.contains(u"[]"_s), qPrintable(nachher));
  // An empty domain matches no shop, so nothing is deleted.
  QCOMPARE(browser::shop_cookies_loeschen(u""_s, name), 0);
}

void TestBrowser::profil_stand_leer() {
  browser::ordnerzuordnung_setzen({{u"Leer"_s, u"browser_leer"_s}});
  const Profilstand stand = browser::profil_stand(u"Leer"_s);
  QCOMPARE(stand.ordner, im_datenordner(u"browser_leer"_s));
  // Asking for the state of a profile also creates its folder, while all other values stay empty.
  QVERIFY(QFileInfo(stand.ordner).isDir());
  QCOMPARE(stand.shops, Shopliste());
  QCOMPARE(stand.teile, QStringList());
  QCOMPARE(stand.zuletzt, QString());
  QCOMPARE(stand.groesse, u"0 B"_s);
  QVERIFY(!stand.eingerichtet);
}

void TestBrowser::profil_stand_teile() {
  browser::ordnerzuordnung_setzen({{u"Stand"_s, u"browser_stand"_s}});
  const QDir ordner(im_datenordner(u"browser_stand"_s));
  QVERIFY(datei_schreiben(ordner.filePath(u"Session Storage/a"_s), 1000));
  // 1000 + 1048 bytes make 2048, which is expected as "2 KB" below.
  QVERIFY(datei_schreiben(ordner.filePath(u"Local Storage/b"_s), 1048));
  QVERIFY(QDir().mkpath(ordner.filePath(u"cache"_s)));
  const QDateTime neueste(QDate(2026, 3, 2), QTime(9, 5, 30));
  // The times are set on the folders after the files have been written, because creating a file
  // renews the time of its folder.
  QVERIFY(zeit_setzen(ordner.filePath(u"Session Storage"_s), QDateTime(QDate(2026, 3, 1), QTime(10, 0))));
  QVERIFY(zeit_setzen(ordner.filePath(u"Local Storage"_s), neueste));
  QVERIFY(zeit_setzen(ordner.filePath(u"cache"_s), QDateTime(QDate(2026, 2, 1), QTime(8, 0))));

  const Profilstand stand = browser::profil_stand(u"Stand"_s);
  // The session folder was created first but is listed second, so the order is not that of
  // creation. An empty cache folder counts as a part as well.
  QCOMPARE(stand.teile, QStringList({u"Lokaler Speicher"_s, u"Sitzungsspeicher"_s, u"Zwischenspeicher"_s}));
  // The newest of the three folder times is shown, to the minute; the 30 seconds are dropped.
  QCOMPARE(stand.zuletzt, u"02.03.2026  09:05"_s);
  QCOMPARE(stand.groesse, u"2 KB"_s);
  // Set up although no shop is known: the stored parts are enough here.
  QVERIFY(stand.eingerichtet);
  QCOMPARE(stand.shops, Shopliste());
}

void TestBrowser::daten_sichern_ohne_profil() {
  TestDatenordner daten;
  const Lauf lauf = helfer_starten(u"ohne"_s);
  // The helper asks for a wait of ten minutes but is killed after one. If saving did wait without
  // a profile, the code would be -1 and not 0.
  QCOMPARE(lauf.code, 0);
  QCOMPARE(lauf.zeilen, QStringList{u"browser_ordner=0"_s});
}

void TestBrowser::cookie_ueberlebt_neustart() {
  TestDatenordner daten;
  TestServer server;
  // A session cookie (no expiry): it survives only because cookies are forced persistent.
  server.route(u"/anmelden"_s,
               TestServer::Antwort(200,
                                   {{u"Content-Type"_s, u"text/html; charset=utf-8"_s},
                                    {u"Set-Cookie"_s, u"sitzung=abc123; Path=/"_s}},
                                   "<!doctype html><meta charset=\"utf-8\"><p>angemeldet</p>"),
               u"markt.test"_s);
  server.route(u"/ping"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/plain"_s}}, "ok"), u"markt.test"_s);
  server.route(
      u"/echo"_s,
      TestServer::Behandler([](const TestServer::Anfrage& anfrage) {
        QString cookies;
        for (const auto& [kopf, wert] : anfrage.kopfzeilen)
          if (kopf.compare(u"Cookie"_s, Qt::CaseInsensitive) == 0) cookies += wert;
        return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                                   ("<!doctype html><meta charset=\"utf-8\"><pre>" + cookies.toHtmlEscaped() +
                                    "</pre>").toUtf8());
      }),
      u"markt.test"_s);

  const Lauf erster =
      helfer_starten(u"schreiben"_s, {{u"LU_BROWSER_ANMELDEN"_s, server.adresse(u"markt.test"_s, u"/anmelden"_s)}});
  QCOMPARE(erster.code, 0);
  QCOMPARE(erster.zeilen, QStringList({u"html=1"_s, u"spiegel=1"_s}));
  // One login in all. The second start is not given this address, so a cookie it finds can only
  // come from the folder.
  QCOMPARE(server.anzahl(u"/anmelden"_s), 1);
  const QString ordner = im_datenordner(MARKT_ORDNER);
  struct stat info {};
  QCOMPARE(::stat(QFile::encodeName(ordner).constData(), &info), 0);
  // The folder was created by the helper while the engine was using it, and must still be closed
  // to everybody but its owner.
  QCOMPARE(info.st_mode & 0777, mode_t(0700));

  // Starts after the first process has ended, so the two never hold the same profile folder at
  // once.
  const Lauf zweiter = helfer_starten(u"lesen"_s, {{u"LU_BROWSER_PING"_s, server.adresse(u"markt.test"_s, u"/ping"_s)},
                                                   {u"LU_BROWSER_ECHO"_s, server.adresse(u"markt.test"_s, u"/echo"_s)}});
  QCOMPARE(zweiter.code, 0);
  // A single cookie is below the three that make a shop set up, yet the profile as a whole is
  // reported as set up. The last two lines show the value read from the file and the value really
  // sent.
  QCOMPARE(zweiter.zeilen, QStringList({u"shops=markt.test:1"_s, u"eingerichtet=1"_s, u"profile=1"_s,
                                        u"cookie=abc123"_s, u"gesendet=1"_s}));
  // The temporary copies of the cookie file are gone.
  QCOMPARE(eintraege(daten.tmp(), u"ob_cookies_"_s), QStringList());
}

// Written out instead of QTEST_MAIN, because the engine must be prepared before the application
// object exists and the helper mode has to branch off before the tests.
int main(int argc, char** argv) {
  webengine_vorbereiten();
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  const QString helfer = qEnvironmentVariable(HELFER);
  // The branch comes after the application object, which the engine needs, and before the test
  // object, so a helper runs no tests and starts no further helpers.
  if (!helfer.isEmpty()) return helfer_laufen(helfer);
  TestBrowser pruefung;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&pruefung, argc, argv);
}

#include "test_browser.moc"

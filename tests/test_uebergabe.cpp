// The full handover package: what the archive holds, what the check refuses, staging and the
// take-over at start with its safety folder and rollback, the binding of the mail password, and
// the main window's two commands.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QScopeGuard>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "benachrichtigungen.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "konfig.h"
#include "mainwindow.h"
#include "plattform.h"
#include "programm.h"
#include "sprache.h"
#include "start.h"
#include "texte.h"
#include "uebergabe.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/programmlauf.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/webengine.h"
#include "verbindung.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using Ausgang = uebergabe::Uebernahmeinfo::Ausgang;

namespace {

// The path is asked for anew on each call instead of being kept, because
// vormerken_voller_datentraeger points APPDATA at another disk in the middle of a case and expects
// this helper to follow.
QDir daten() { return QDir(db::data_dir()); }

// Creates missing parent folders and replaces existing content. A failed write ends the whole run
// through qFatal: a QVERIFY here would merely return from the helper, and the case would go on
// with a broken fixture.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile f(pfad);
  if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) qFatal("fixture not written");
}

// A file that cannot be opened yields a marker text instead of an empty array, so a comparison
// tells a missing file from an empty one and the failure output shows which it was.
QByteArray lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// A profile folder as the web engine leaves it: logins, storage and caches at several depths.
void profil(const QString& name, const QByteArray& cookies) {
  // Of the six files written here three are caches. The other three hold the cookies, 8 bytes of
  // "speicher" and 2 bytes of "{}"; bauen() derives its entry count and its size estimate from
  // these numbers, so changing the fixture means changing them too.
  const QString basis = daten().filePath(name);
  schreiben(basis + u"/Cookies"_s, cookies);
  schreiben(basis + u"/Local Storage/leveldb/000003.log"_s, "speicher");
  schreiben(basis + u"/cache/data_1"_s, QByteArray(4000, 'c'));
  schreiben(basis + u"/Default/Code Cache/js/index"_s, "code");
  schreiben(basis + u"/Default/GPUCache/data_0"_s, "gpu");
  schreiben(basis + u"/Default/Preferences"_s, "{}");
}

// The two lists run in parallel: the entry at one index of namen was compressed with the method at
// the same index of verfahren.
struct Archivinhalt {
  QStringList namen;    // in archive order
  QList<int> verfahren;  // compression of each entry
  QString fehler;       // python's complaint, empty when every CRC matched
};

// The archive read back by Python's zipfile, an independent reader.
Archivinhalt archiv_lesen(const QString& pfad) {
  QProcess python;
  // testzip() unpacks the entries and returns the name of the first one whose CRC does not match,
  // or None. The "or ''" turns None into an empty string, which becomes an empty fehler.
  python.start(u"python3"_s, {u"-c"_s, u"import sys, zipfile, json\n"
                                       u"z = zipfile.ZipFile(sys.argv[1])\n"
                                       u"print(json.dumps({'namen': [i.filename for i in z.infolist()],"
                                       u"'verfahren': [i.compress_type for i in z.infolist()],"
                                       u"'fehler': z.testzip() or ''}))"_s,
                              pfad});
  // A missing python3, a script error and a run longer than 30 seconds end the test run here, so a
  // broken environment is not mistaken for a faulty archive.
  if (!python.waitForFinished(30000) || python.exitCode() != 0) qFatal("python3 zipfile failed");
  const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  Archivinhalt inhalt;
  for (const auto& n : o[u"namen"_s].toArray()) inhalt.namen << n.toString();
  for (const auto& v : o[u"verfahren"_s].toArray()) inhalt.verfahren << v.toInt();
  inhalt.fehler = o[u"fehler"_s].toString();
  return inhalt;
}

// Writes a ZIP with Python's zipfile from a list of entries: {"name", "text" or "datei", and
// "link": true for a symbolic link, "roh": true to store uncompressed, "nullen": n for n zero
// bytes}.
void zip_schreiben(const QString& ziel, const QJsonArray& eintraege) {
  // Python writes the archive so that the cases can contain names and entry kinds that paket_bauen
  // would not produce. The entry list goes in over standard input as JSON, the target path as an
  // argument. "nullen" is looked at last and therefore overrides "text" and "datei"; large runs of
  // zeros are made in Python and need not travel through the pipe.
  QProcess python;
  python.start(u"python3"_s, {u"-c"_s, u"import sys, zipfile, json\n"
                                       u"with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                       u"  for e in json.load(sys.stdin):\n"
                                       u"    i = zipfile.ZipInfo(e['name'])\n"
                                       u"    i.compress_type = zipfile.ZIP_STORED if e.get('roh') else zipfile.ZIP_DEFLATED\n"
                                       u"    if e.get('link'):\n"
                                       u"      i.create_system = 3\n"
                                       u"      i.external_attr = 0o120777 << 16\n"
                                       u"    daten = open(e['datei'], 'rb').read() if 'datei' in e else e.get('text', '').encode()\n"
                                       u"    if 'nullen' in e: daten = bytes(e['nullen'])\n"
                                       u"    z.writestr(i, daten)\n"_s,
                              ziel});
  // json.load reads until the end of its input. Without closing the write channel the script would
  // keep waiting, and the 30 second limit below would end the run.
  python.write(QJsonDocument(eintraege).toJson());
  python.closeWriteChannel();
  if (!python.waitForFinished(30000) || python.exitCode() != 0)
    qFatal("python3 zipfile failed: %s", python.readAllStandardError().constData());
}

// The default text is one byte long, for cases where just the name of the entry matters.
QJsonObject eintrag(const QString& name, const QString& text = u"x"_s) {
  return QJsonObject{{u"name"_s, name}, {u"text"_s, text}};
}

// The smallest manifest that the check accepts, as pruefen_gut shows: "erstellt" and the two flags
// that paket_bauen adds are left out. The default profile list names "browser", so entries below
// profile/browser/ are admitted unless something else is wrong with them.
QString manifest(const QStringList& profile = {u"browser"_s}, const QString& typ = u"lumeranthe-vollpaket"_s) {
  QJsonObject m{{u"typ"_s, typ}, {u"version"_s, 1}, {u"absender"_s, u""_s},
                {u"profile"_s, QJsonArray::fromStringList(profile)}};
  return QString::fromUtf8(QJsonDocument(m).toJson());
}

}  // namespace

// Qt Test calls initTestCase once and wraps init and cleanup around every test function and every
// data row. The data folder object therefore lives for the whole run, while its content, the
// store, the scripted answers and the scratch files are new for each row. Cases that apply a
// package close _db first, because the take-over moves the database file, and then look at the
// result through nummern() or a new Datenbank.
class TestUebergabe : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Packages and auxiliary databases are kept here, outside the data folder, so they neither get
  // packed nor disturb the checks on the folder's content.
  std::unique_ptr<QTemporaryDir> _dateien;
  // The open store in the data folder. Cases release it before a take-over, before the program is
  // started as a process and before a main window is made.
  std::unique_ptr<Datenbank> _db;
  // Holds the answers that dialogs will receive, in order, and records the questions asked.
  std::unique_ptr<SkriptAntworter> _antworter;
  QString _kleine_db;  // a database with the four tables the check asks for
  // The same kind of store with the table verlauf dropped, for the row that expects an incomplete
  // database to be refused.
  QString _ohne_verlauf;

  QString datei(const QString& name) const { return _dateien->filePath(name); }

  // A store as the program makes it, changed by `aenderung` (SQL) afterwards.
  QString kleine_datenbank(const QString& name, const QString& aenderung = {}) {
    // The store object lives in its own small scope, so its tables exist and its file is closed
    // again before the plain connection below changes them. The SQL thus goes past the store class
    // and can produce layouts that it would not make itself.
    const QString pfad = datei(name);
    { Datenbank store(pfad); }
    if (!aenderung.isEmpty()) {
      Verbindung v(pfad);
      v.skript(aenderung);
      v.commit();
    }
    return pfad;
  }

  // The number is also put into the address, so two articles made here differ in both fields.
  void artikel(const QString& nummer) {
    Quellangaben angaben;
    angaben.eigene_nummer = nummer;
    angaben.bezeichnung = u"Kaffee"_s;
    angaben.url = u"https://shop-a.test/"_s + nummer;
    _db->artikel_anlegen(angaben);
  }

  // State A in the data folder, packed; then state B replaces it on disk. Returns the package.
  QString zwei_staende() {
    // State B builds on state A: the store then holds A-1 and B-2, whereas the package holds A-1
    // alone. In the cases that use this helper, the list {A-1} therefore means that the package is
    // in place, and {A-1, B-2} that the previous state is. The cookies and the two evidence files
    // tell the same story for the folders. _db is still open on return.
    artikel(u"A-1"_s);
    profil(u"browser"_s, "cookies-A");
    schreiben(daten().filePath(u"preisbelege/a.png"_s), "beleg-A");
    const QString paket = datei(u"a.obvoll"_s);
    uebergabe::paket_bauen(*_db, paket, u"Jana"_s);
    artikel(u"B-2"_s);
    schreiben(daten().filePath(u"browser/Cookies"_s), "cookies-B");
    // a.png exists only in the package and b.png only on disk, so the cases can tell a replaced
    // evidence folder from a merged one: after a take-over b.png must be gone, after a rollback
    // a.png must be.
    QFile::remove(daten().filePath(u"preisbelege/a.png"_s));
    schreiben(daten().filePath(u"preisbelege/b.png"_s), "beleg-B");
    // This profile folder is not in the package. It must survive a take-over as well as a rollback
    // untouched.
    schreiben(daten().filePath(u"browser_nur_hier/Cookies"_s), "bleibt");
    return paket;
  }

  // Opens the store afresh from the data folder, so it reports what is on disk now and not what
  // _db may have in memory. Sorting makes the comparison independent of the order in which the
  // store returns its articles.
  QStringList nummern() {
    Datenbank db;
    QStringList liste;
    for (const Quelle& q : db.alle_artikel()) liste << q.text(u"eigene_nummer"_s);
    liste.sort();
    return liste;
  }

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    // Many checks compare whole German messages, so the language must be fixed before the first
    // case.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    // Each case starts on an empty data folder.
    for (const QFileInfo& info : daten().entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      // Hidden entries are included in the listing above, and folders need the recursive removal.
      // Anything left behind, such as a staged package, could change the outcome of the next case.
      if (info.isDir())
        QVERIFY(QDir(info.filePath()).removeRecursively());
      else
        QVERIFY(QFile::remove(info.filePath()));
    }
    _dateien = std::make_unique<QTemporaryDir>();
    _antworter = std::make_unique<SkriptAntworter>();
    // The store is created after the folder was emptied; the other way round its file would be
    // deleted while open.
    _db = std::make_unique<Datenbank>();
    _kleine_db = kleine_datenbank(u"klein.db"_s);
    _ohne_verlauf = kleine_datenbank(u"ohne_verlauf.db"_s, u"DROP TABLE verlauf;"_s);
    // Fetching the result also clears it, so this discards what a take-over in an earlier case
    // left in memory. Otherwise the next main window would show a message that belongs to another
    // case.
    uebergabe::letzte_uebernahme_holen();
  }
  void cleanup() {
    // The hooks are set for the whole process, and some are lambdas that refer to local variables
    // of a test function. A failed check returns early from that function, past its own reset, so
    // they are cleared here in any case before something can call them again.
    uebergabe::_stoerung_setzen({});
    uebergabe::_schritt_beobachten({});
    uebergabe::_freier_platz_setzen(std::nullopt);
    _db.reset();
    // A scripted answer that no dialog asked for fails the case: it means that an expected
    // question did not appear.
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
    zeit::uhr_freigeben();
  }

  // The archive: manifest first, every entry deflated, caches and everything outside the
  // database, the stored profiles' folders and the evidence left out.
  void bauen() {
    // The clock is fixed so that the manifest's "erstellt" can be compared as an exact text
    // further down.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    artikel(u"A-1"_s);
    QVERIFY(_db->profil_anlegen(u"Lager"_s).first);
    // The store picks the folder name for the new profile. It is read back because the expected
    // entry names below depend on it.
    const QString lager = _db->profil_ordner(u"Lager"_s);
    QVERIFY(lager.startsWith(u"browser_"_s));
    profil(u"browser"_s, "c1");
    profil(lager, "c2");
    // The folder name looks like a profile's, but the store has no row for it. The entry count
    // below fails if folders were chosen by their name instead of by the stored profiles.
    profil(u"browser_fremd"_s, "ohne Profilzeile");
    schreiben(daten().filePath(u"preisbelege/1/a.png"_s), "beleg");
    schreiben(daten().filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI)), "blob");
    schreiben(daten().filePath(u"sicherungen/alt.db"_s), "alt");
    schreiben(daten().filePath(u"bilder/x.webp"_s), "bild");

    const QString ziel = datei(u"paket.obvoll"_s);
    // The target exists beforehand, so the build also has to replace an older package of the same
    // name.
    schreiben(ziel, "voriger Inhalt");
    bool gespuelt = false;
    // An error of the flush does not stop the build.
    QCOMPARE(uebergabe::paket_bauen(*_db, ziel, u"Jana"_s,
                                    [&] {
                                      // Setting the flag before throwing proves that the callback
                                      // really ran; without it the case would also pass if the
                                      // flush were skipped.
                                      gespuelt = true;
                                      throw std::runtime_error("flush");
                                    }),
             ziel);
    QVERIFY(gespuelt);
    QCOMPARE(QDir(_dateien->path()).entryList(QDir::Files).filter(u"tmp"_s), QStringList());

    const Archivinhalt inhalt = archiv_lesen(ziel);
    QCOMPARE(inhalt.fehler, QString());
    QCOMPARE(inhalt.namen.value(0), u"uebergabe.json"_s);
    QCOMPARE(inhalt.namen.value(1), u"lumeranthe.db"_s);
    // 8 is the ZIP method number for deflate; a merely stored entry would show 0.
    for (int verfahren : inhalt.verfahren) QCOMPARE(verfahren, 8);
    for (const QString& name : inhalt.namen) {
      // Names are compared part by part, so a cache folder is found at any depth, while a longer
      // name that just contains the word does not count.
      for (const QString& teil : name.split(u'/'))
        QVERIFY2(!QStringList({u"cache"_s, u"Code Cache"_s, u"GPUCache"_s}).contains(teil), qPrintable(name));
    }
    const QStringList erwartet{u"profile/browser/Cookies"_s, u"profile/browser/Default/Preferences"_s,
                               u"profile/browser/Local Storage/leveldb/000003.log"_s,
                               u"profile/"_s + lager + u"/Cookies"_s, u"preisbelege/1/a.png"_s};
    for (const QString& name : erwartet) QVERIFY2(inhalt.namen.contains(name), qPrintable(name));
    // Two for manifest and database, three for each of the two profiles (six files less three
    // caches) and one evidence file, nine together.
    QCOMPARE(inhalt.namen.size(), 2 + 3 + 3 + 1);  // nothing of browser_fremd, the password, backups or images

    // The check returns the parsed manifest, so the package that was just built is put through the
    // same test as a received one.
    const uebergabe::Json m = uebergabe::paket_pruefen(ziel);
    QStringList schluessel;
    // The keys are gathered in the order in which the object yields them and compared as a list,
    // so the check covers their order in the manifest as well as their names.
    for (const auto& [k, v] : m.items()) schluessel << QString::fromStdString(k);
    QCOMPARE(schluessel, (QStringList{u"typ"_s, u"version"_s, u"erstellt"_s, u"absender"_s, u"profile"_s,
                                      u"hat_belege"_s, u"enthaelt_anmeldungen"_s}));
    QCOMPARE(m["erstellt"].get<std::string>(), "2026-03-01T14:05:09");
    QCOMPARE(m["absender"].get<std::string>(), "Jana");
    QCOMPARE(m["profile"], uebergabe::Json::array({"browser", lager.toStdString()}));
    QVERIFY(m["hat_belege"].get<bool>() && m["enthaelt_anmeldungen"].get<bool>());

    // A failed build leaves the earlier file as it was and no temporary files.
    const QString fehl = datei(u"fehl.obvoll"_s);
    schreiben(fehl, "alt");
    // A folder occupies the name with ".tmp" added to the target, which makes the build fail while
    // the earlier file still exists.
    QVERIFY(QDir().mkpath(fehl + u".tmp"_s));
    QVERIFY_THROWS_EXCEPTION(Meldungsfehler, uebergabe::paket_bauen(*_db, fehl));
    QCOMPARE(lesen(fehl), QByteArray("alt"));
    // The copy of the database has a temporary name of its own, with .dbtmp in place of the
    // package's ending, and must be cleared after a failure too.
    QVERIFY(!QFileInfo::exists(datei(u"fehl.dbtmp"_s)));

    // The estimate counts what is packed, caches left out.
    qint64 erwartete_groesse = QFileInfo(_db->pfad).size() + 2 * (2 + 8 + 2) + 5;
    // Each profile counts 12 bytes: 2 for the cookies, 8 for "speicher" and 2 for "{}". Two of
    // them make 24, and "beleg" adds 5, so 29 bytes are expected on top of the database file. The
    // 4000 byte cache, the folder without a row and the password file must not show up in the sum.
    QCOMPARE(uebergabe::groessen_schaetzung(*_db), erwartete_groesse);
  }

  // "fall" is a keyword that pruefen() translates into a change of the package. If it contains a
  // slash or a backslash, it is itself the name of an additional entry. A "meldung" that ends in
  // an ellipsis is compared up to that point only.
  void pruefen_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung");
    const QString kein = u"Die Datei ist kein Lumeranthe-Übergabe-Paket."_s;
    const QString unzulaessig = u"Das Paket enthält unzulässige Einträge und wird nicht eingelesen."_s;
    QTest::newRow("keine ZIP-Datei") << u"kein_zip"_s << kein;
    QTest::newRow("leere Datei") << u"leer"_s << kein;
    QTest::newRow("abgeschnitten") << u"abgeschnitten"_s << kein;
    QTest::newRow("ohne Datenbank") << u"ohne_db"_s << u"Das Paket ist unvollständig."_s;
    QTest::newRow("anderer Typ") << u"typ"_s << kein;
    QTest::newRow("Inhaltsverzeichnis kaputt") << u"manifest"_s << u"Das Paket hat ein beschädigtes Inhaltsverzeichnis."_s;
    QTest::newRow("Datenbank ohne verlauf") << u"ohne_verlauf"_s << u"Die enthaltene Datenbank ist unvollständig."_s;
    QTest::newRow("Datenbank keine Datenbank") << u"db_text"_s << u"Die enthaltene Datenbank ist beschädigt."_s;
    QTest::newRow("Prüfsumme falsch") << u"crc"_s << u"Das Paket ist beschädigt und lässt sich nicht vollständig lesen."_s;
    QTest::newRow("profile/../x") << u"profile/../x"_s << unzulaessig;
    QTest::newRow("Rückstriche") << u"profile\\..\\..\\x"_s << unzulaessig;
    QTest::newRow("absoluter Name") << u"/tmp/x"_s << unzulaessig;
    QTest::newRow("Laufwerk") << u"C:/x"_s << unzulaessig;
    QTest::newRow("Verknüpfung") << u"link"_s << unzulaessig;
    // The manifest used here lists only "browser", so a folder with a plausible name is still
    // refused when it was not announced.
    QTest::newRow("Profil nicht im Inhaltsverzeichnis") << u"profile/browser_x/Cookies"_s << unzulaessig;
    // The name of the profile folder itself, as a file: it has no path below the profile and would
    // take the place of the folder.
    QTest::newRow("Profil auf oberster Ebene") << u"profile/browser"_s << unzulaessig;
    // Here the manifest does list the name, so the row shows that being listed is not enough:
    // "sicherungen", which is the folder of the backups, is not accepted as a profile.
    QTest::newRow("kein Profilname") << u"sicherungen"_s << unzulaessig;
    // The second entry is spelled in capitals. Names that differ only in case count as the same,
    // since both could end up as one file on a file system that ignores case.
    QTest::newRow("Datenbank doppelt") << u"doppelt"_s << unzulaessig;
    // The database of a package holds the store's tables, but not as the store needs them, or
    // more than the store makes.
    const QString unvollstaendig = u"Die enthaltene Datenbank ist unvollständig.\n\nEs fehlen: "_s;
    // The table feld exists but lacks a column that the store needs, so the message names table
    // and column.
    QTest::newRow("fremde Spalten") << u"fremde_spalten"_s << unvollstaendig + u"feld.artikel_id"_s;
    // The column is there but is no longer the primary key; the message then puts the column in
    // parentheses instead of after a dot.
    QTest::newRow("Schlüssel fehlt") << u"ohne_schluessel"_s << unvollstaendig + u"einstellungen(schluessel)"_s;
    const QString fremd = u"Die enthaltene Datenbank enthält Trigger oder Sichten, die Lumeranthe nicht anlegt. Das "
                          u"Paket wird nicht eingelesen."_s;
    QTest::newRow("Trigger") << u"trigger"_s << fremd;
    QTest::newRow("Sicht") << u"sicht"_s << fremd;
    QTest::newRow("fremde Tabellenregel") << u"regel"_s
                                         << u"Die enthaltene Datenbank hat Tabellen, deren Aufbau nicht zu Lumeranthe "
                                            u"passt. Das Paket wird nicht eingelesen."_s;
    // Sizes, before anything is unpacked.
    QTest::newRow("Bombe in der Datenbank") << u"bombe"_s
                                            << u"Das Paket ist verdächtig stark gepackt: Seine Datenbank wäre entpackt "
                                               u"mehr als hundertmal so groß wie im Paket. Es wird nicht eingelesen."_s;
    // The number after the point depends on the size of the small database, hence the open end of
    // the expected text.
    QTest::newRow("mehr als frei ist") << u"platz"_s << u"Das Paket ist entpackt 50.…"_s;
  }

  // Refused before anything is staged, each with its message.
  void pruefen() {
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    const QString pfad = datei(u"fremd.obvoll"_s);
    // Every archive below starts from these two entries, which pruefen_gut shows to be acceptable.
    // A row then spoils one aspect, so the message can be attributed to it.
    QJsonArray eintraege{eintrag(u"uebergabe.json"_s, manifest()),
                         QJsonObject{{u"name"_s, u"lumeranthe.db"_s}, {u"datei"_s, _kleine_db}}};
    if (fall == u"kein_zip"_s) {
      // The text begins with the signature of a ZIP entry but has no table of contents, so looking
      // at the first bytes alone would not be enough to refuse it.
      schreiben(pfad, "PK\x03\x04 nur der Anfang");
    } else if (fall == u"leer"_s) {
      schreiben(pfad, {});
    } else {
      if (fall == u"ohne_db"_s) eintraege.removeAt(1);
      if (fall == u"typ"_s) eintraege[0] = eintrag(u"uebergabe.json"_s, manifest({}, u"lumeranthe-artikelpaket"_s));
      if (fall == u"manifest"_s) eintraege[0] = eintrag(u"uebergabe.json"_s, u"{\"typ\": "_s);
      if (fall == u"ohne_verlauf"_s) eintraege[1] = QJsonObject{{u"name"_s, u"lumeranthe.db"_s}, {u"datei"_s, _ohne_verlauf}};
      if (fall == u"db_text"_s) eintraege[1] = eintrag(u"lumeranthe.db"_s, u"kein SQLite"_s);
      // Stored uncompressed, so that the run of letters can be found in the finished file and
      // altered there.
      if (fall == u"crc"_s)
        eintraege << QJsonObject{{u"name"_s, u"preisbelege/a.txt"_s}, {u"text"_s, u"AAAAAAAAAAAAAAAA"_s}, {u"roh"_s, true}};
      // The path itself is admitted and expected in a package; what must lead to the refusal is
      // the entry's mark as a symbolic link.
      if (fall == u"link"_s)
        eintraege << QJsonObject{{u"name"_s, u"profile/browser/Cookies"_s}, {u"text"_s, u"/etc/passwd"_s}, {u"link"_s, true}};
      if (fall.contains(u'/') || fall.contains(u'\\')) eintraege << eintrag(fall);
      if (fall == u"sicherungen"_s) {
        eintraege[0] = eintrag(u"uebergabe.json"_s, manifest({u"sicherungen"_s}));
        eintraege << eintrag(u"profile/sicherungen/x"_s);
      }
      if (fall == u"doppelt"_s) eintraege << eintrag(u"LUMERANTHE.DB"_s);
      // SQL that turns a proper store into the database of a row. In "bombe" the four million zero
      // bytes shrink to almost nothing when deflated, which takes the database past the limit of a
      // hundred to one. The CHECK in "regel" keeps table and column names as they are, so
      // comparing names would not reveal it.
      const std::map<QString, QString> aenderungen{
          {u"fremde_spalten"_s, u"DROP TABLE feld; CREATE TABLE feld (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                u"name TEXT NOT NULL, selektor TEXT);"_s},
          {u"ohne_schluessel"_s, u"DROP TABLE einstellungen; CREATE TABLE einstellungen (schluessel TEXT, wert TEXT);"_s},
          {u"trigger"_s, u"CREATE TRIGGER nebenbei AFTER INSERT ON verlauf BEGIN DELETE FROM einstellungen; END;"_s},
          {u"sicht"_s, u"CREATE VIEW liste AS SELECT eigene_nummer FROM artikel;"_s},
          {u"regel"_s, u"DROP TABLE einstellungen; CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, "
                       u"wert TEXT CHECK (length(wert) < 3));"_s},
          {u"bombe"_s, u"INSERT INTO einstellungen VALUES ('ballast', zeroblob(4000000));"_s}};
      if (const auto it = aenderungen.find(fall); it != aenderungen.end())
        eintraege[1] = QJsonObject{{u"name"_s, u"lumeranthe.db"_s}, {u"datei"_s, kleine_datenbank(fall + u".db"_s, it->second)}};
      if (fall == u"platz"_s) {
        // 50 MiB unpacked against 40 MiB reported as free. The zeros also deflate to far less than
        // a hundredth, yet the message about space is expected, because the limit on the ratio
        // concerns the database.
        eintraege << QJsonObject{{u"name"_s, u"profile/browser/Cache-Ballast"_s}, {u"nullen"_s, 50 * 1024 * 1024}};
        uebergabe::_freier_platz_setzen(qint64(40) * 1024 * 1024);
      }
      zip_schreiben(pfad, eintraege);
      // A ZIP without a comment ends in a record of 22 bytes that leads to the table of contents.
      // Cutting 30 bytes removes that record entirely and a piece of the table as well.
      if (fall == u"abgeschnitten"_s) schreiben(pfad, lesen(pfad).chopped(30));
      if (fall == u"crc"_s) {
        QByteArray roh = lesen(pfad);
        // The fourth letter of the stored text is changed from A to B. Length and structure stay
        // intact, so the recorded CRC is the only thing that no longer fits. The position must be
        // above zero because the entry's header comes before its data.
        const qsizetype stelle = roh.indexOf("AAAAAAAAAAAAAAAA");
        QVERIFY(stelle > 0);
        roh[stelle + 3] = 'B';
        schreiben(pfad, roh);
      }
    }
    try {
      uebergabe::paket_pruefen(pfad);
      // QFAIL ends the function at once, so an accepted package does not go on to the staging
      // checks below.
      QFAIL("accepted");
    } catch (const Meldungsfehler& fehler) {
      // The ellipsis is cut off and the rest must be the beginning of the message.
      if (meldung.endsWith(u'…'))
        QVERIFY2(fehler.meldung().startsWith(meldung.chopped(1)), qPrintable(fehler.meldung()));
      else
        QCOMPARE(fehler.meldung(), meldung);
    }
    // Staging must refuse the same file on its own, since a caller could stage without checking
    // first. Afterwards neither the pending folder nor the database copy that the check unpacks as
    // _pruef_* may remain.
    QVERIFY_THROWS_EXCEPTION(Meldungsfehler, uebergabe::uebernahme_vormerken(pfad));
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));
    QCOMPARE(daten().entryList({u"_pruef_*"_s}), QStringList());
  }

  // The same small package passes when nothing is wrong with it, so the rows above fail for
  // their own reason.
  void pruefen_gut() {
    const QString pfad = datei(u"gut.obvoll"_s);
    // This also covers what is tolerated: an entry for a folder, and an unknown file at the top
    // level. The latter is no reason for a refusal, unlike the names in the rows above.
    zip_schreiben(pfad, {eintrag(u"uebergabe.json"_s, manifest()),
                         QJsonObject{{u"name"_s, u"lumeranthe.db"_s}, {u"datei"_s, _kleine_db}},
                         eintrag(u"profile/browser/Cookies"_s), eintrag(u"profile/browser/"_s, QString()),
                         eintrag(u"preisbelege/a.txt"_s), eintrag(u"liesmich.txt"_s)});
    QCOMPARE(uebergabe::paket_pruefen(pfad)["typ"].get<std::string>(), "lumeranthe-vollpaket");
  }

  // Staging, then the next start: the package is in place, the previous state with the database's
  // companion files and the mail password lies in the safety folder, the pending folder is gone.
  void vormerken_und_anwenden() {
    // A profile row whose folder points elsewhere neither travels as a folder nor maps there.
    _db->con.ausfuehren(u"INSERT INTO browserprofil (name, ordner, beschreibung, angelegt_am) VALUES (?, ?, '', '')"_s,
                        {u"Fremd"_s, u"../sicherungen"_s});
    // The row is stored before zwei_staende() packs, so it travels inside the database. The end of
    // the case expects the profile "Fremd" to be mapped to "browser" and only "browser" to be
    // reported as taken over.
    _db->con.commit();
    const QString paket = zwei_staende();
    const QString daten_ordner = db::data_dir();
    benachrichtigungen::passwort_speichern(daten_ordner, u"geheim"_s, {});
    QCOMPARE(benachrichtigungen::passwort_laden(daten_ordner, {}), u"geheim"_s);
    // The store has to be closed before the files below are written by hand, because SQLite itself
    // uses these names while the database is open.
    _db.reset();
    for (const QString& endung : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
      schreiben(daten().filePath(u"lumeranthe.db"_s + endung), "alt" + endung.toUtf8());

    // Staging twice keeps the second; the running state stays untouched.
    uebergabe::uebernahme_vormerken(paket);
    // The return value is the manifest of the staged package. Calling it a second time shows that
    // an existing pending folder is replaced and does not block.
    QCOMPARE(uebergabe::uebernahme_vormerken(paket)["absender"].get<std::string>(), "Jana");
    const QDir offen(daten().filePath(u"_uebernahme_offen"_s));
    // bereit.json marks the staging as complete; ohne_marke shows that the next start ignores a
    // pending folder without it.
    QVERIFY(QFileInfo(offen.filePath(u"bereit.json"_s)).isFile());
    QCOMPARE(lesen(offen.filePath(u"profile/browser/Cookies"_s)), QByteArray("cookies-A"));
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), QByteArray("cookies-B"));

    // The safety folder is named after the time of the take-over, so the clock determines the path
    // expected below.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 1)));
    const auto [angewendet, sicherung] = uebergabe::uebernahme_anwenden();
    QVERIFY(angewendet);
    QCOMPARE(sicherung, daten().filePath(u"sicherungen/vor-uebernahme-2026-03-02_08-00-01"_s));
    const QDir sicher(sicherung);
    // The complete list also shows what is not moved: browser_nur_hier is absent, because the
    // package brings nothing that would replace it.
    QCOMPARE(sicher.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{u"browser"_s, u"lumeranthe.db"_s, u"lumeranthe.db-journal"_s, u"lumeranthe.db-shm"_s,
                          u"lumeranthe.db-wal"_s, u"mail_credentials.bin"_s, u"preisbelege"_s}));
    QCOMPARE(lesen(sicher.filePath(u"lumeranthe.db-wal"_s)), QByteArray("alt-wal"));
    QCOMPARE(lesen(sicher.filePath(u"browser/Cookies"_s)), QByteArray("cookies-B"));
    QCOMPARE(lesen(sicher.filePath(u"preisbelege/b.png"_s)), QByteArray("beleg-B"));
    // SQLite looks for these companion files beside a database when opening it. If the old ones
    // stayed, they would be paired with the database from the package.
    for (const QString& endung : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
      QVERIFY(!QFileInfo::exists(daten().filePath(u"lumeranthe.db"_s + endung)));
    QVERIFY(!QFileInfo::exists(offen.path()));
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), QByteArray("cookies-A"));
    // The previous profile had this cache folder and the package has none. Its absence shows that
    // the profile folder was exchanged as a whole and not written over.
    QVERIFY(!QFileInfo::exists(daten().filePath(u"browser/cache"_s)));
    QCOMPARE(lesen(daten().filePath(u"preisbelege/a.png"_s)), QByteArray("beleg-A"));
    QVERIFY(!QFileInfo::exists(daten().filePath(u"preisbelege/b.png"_s)));
    QCOMPARE(lesen(daten().filePath(u"browser_nur_hier/Cookies"_s)), QByteArray("bleibt"));
    QCOMPARE(nummern(), QStringList{u"A-1"_s});
    QCOMPARE(Datenbank().profilordner_zuordnung().at(u"Fremd"_s), u"browser"_s);
    // The receiver types the mail password again.
    QCOMPARE(benachrichtigungen::passwort_laden(daten_ordner, {}), QString());

    const auto info = uebergabe::letzte_uebernahme_holen();
    QVERIFY(info);
    QCOMPARE(info->ausgang, Ausgang::eingespielt);
    QCOMPARE(info->profile, QStringList{u"browser"_s});
    // Fetching hands the result out once, so the message cannot appear a second time.
    QVERIFY(!uebergabe::letzte_uebernahme_holen());
    // Nothing staged: the next start does nothing.
    QCOMPARE(uebergabe::uebernahme_anwenden(), std::make_pair(false, QString()));
  }

  // The program's start applies a staged package before it opens the store, and only when no
  // other instance runs (started again after a handover, it waits for the former one to end);
  // alone, it clears the leftovers of killed backups and checks.
  void beim_programmstart() {
    QVERIFY2(QFileInfo(QString::fromUtf8(LU_PROGRAMM)).isExecutable(), "lumeranthe ist nicht gebaut");
    // One setting with the value A in the package and B in the running store is enough to tell
    // later which database is in place.
    _db->einstellung_setzen(u"marke"_s, u"A"_s);
    const QString paket = datei(u"a.obvoll"_s);
    uebergabe::paket_bauen(*_db, paket);
    _db->einstellung_setzen(u"marke"_s, u"B"_s);
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    // Leftovers of a backup and of a check that a killed process left, and a backup that is
    // being written right now.
    const QDir automatisch(daten().filePath(u"sicherungen/automatisch"_s));
    // Three leftovers that must go: an unfinished automatic backup, its journal and the database
    // copy of a check.
    const QStringList alt{automatisch.filePath(u"lumeranthe-auto-2026-01-01_06-00-00.db.tmp"_s),
                          automatisch.filePath(u"lumeranthe-auto-2026-01-01_06-00-00.db.tmp-journal"_s),
                          daten().filePath(u"_pruef_4242.db"_s)};
    // The first of these has a matching name but is recent, the second is old but has a foreign
    // name. Age and name must both fit before a file is cleared.
    const QStringList bleiben{automatisch.filePath(u"lumeranthe-auto-2026-01-02_06-00-00.db.tmp"_s),
                              automatisch.filePath(u"meine-notizen.db.tmp"_s)};
    for (const QString& pfad : alt + bleiben) {
      schreiben(pfad, QByteArray(4096, 's'));
      QFile f(pfad);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // The modification time is set back by 7200 seconds, two hours. The first entry of bleiben
      // keeps the current time and so passes for a backup in progress.
      if (pfad != bleiben.first())
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
    QTemporaryDir laufzeit;
    QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // While another instance holds the mark, nothing moves under it.
    const QString marke = _ordner->home() + u"/.local/state/Lumeranthe/Lumeranthe.SingleInstance.lock"_s;
    QVERIFY(QDir().mkpath(QFileInfo(marke).path()));
    // Declared outside the block, because the process has to outlive the lock that is released at
    // the block's end.
    std::unique_ptr<QProcess> neu;
    {
      // The lock belongs to this object, and leaving the block releases it. That moment is what
      // the program started with --neustart is waiting for.
      QLockFile laeuft(marke);
      QVERIFY(laeuft.tryLock(0));
      const Programmlauf daneben = programm_starten(*_ordner, laufzeit.path(), {u"--auto"_s}, 60000);
      QVERIFY2(daneben.beendet && daneben.code == 0, qPrintable(daneben.ausgabe));
      QVERIFY2(daneben.ausgabe.contains(u"Lumeranthe läuft bereits"_s), qPrintable(daneben.ausgabe));
      // The second instance must leave without touching anything: the staging is still pending, no
      // safety folder was made, the leftovers are there and the store still says B.
      QVERIFY(QFileInfo(daten().filePath(u"_uebernahme_offen/bereit.json"_s)).isFile());
      QVERIFY(QDir(daten().filePath(u"sicherungen"_s)).entryList({u"vor-uebernahme-*"_s}).isEmpty());
      for (const QString& pfad : alt) QVERIFY2(QFileInfo::exists(pfad), qPrintable(pfad));
      QCOMPARE(Datenbank().einstellung(u"marke"_s), u"B"_s);

      // Started again by the program it replaces, it waits for that one to end, then takes over.
      neu = programm_oeffnen(*_ordner, laufzeit.path(), {u"--neustart"_s, u"--auto"_s});
      QVERIFY(neu);
      // Half a second gives the new process time to start. That it still runs afterwards and the
      // staging is still complete shows that it waits, instead of ending like the instance before.
      QTest::qWait(500);
      QCOMPARE(neu->state(), QProcess::Running);
      QVERIFY(QFileInfo(daten().filePath(u"_uebernahme_offen/bereit.json"_s)).isFile());
    }
    QVERIFY(neu->waitForFinished(60000));
    QVERIFY2(neu->exitStatus() == QProcess::NormalExit && neu->exitCode() == 0,
             qPrintable(QString::fromUtf8(neu->readAllStandardOutput())));
    QCOMPARE(Datenbank().einstellung(u"marke"_s), u"A"_s);
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));
    for (const QString& pfad : alt) QVERIFY2(!QFileInfo::exists(pfad), qPrintable(pfad));
    for (const QString& pfad : bleiben) QVERIFY2(QFileInfo::exists(pfad), qPrintable(pfad));
    const QStringList sicherungen = QDir(daten().filePath(u"sicherungen"_s)).entryList({u"vor-uebernahme-*"_s});
    QCOMPARE(sicherungen.size(), 1);
    // The secured database is opened from the safety folder, which proves that it is a usable
    // store with the previous value and not just a file of the right name.
    QCOMPARE(Datenbank(daten().filePath(u"sicherungen/"_s + sicherungen.first() + u"/lumeranthe.db"_s))
                 .einstellung(u"marke"_s),
             u"B"_s);
  }

  // A staging without its marker (interrupted) is ignored at start.
  void ohne_marke() {
    const QString paket = zwei_staende();
    uebergabe::uebernahme_vormerken(paket);
    // Removing the marker leaves the same picture as a process that ended while unpacking: the
    // files are there, but nothing says that they are complete.
    QVERIFY(QFile::remove(daten().filePath(u"_uebernahme_offen/bereit.json"_s)));
    _db.reset();
    QCOMPARE(uebergabe::uebernahme_anwenden(), std::make_pair(false, QString()));
    // The incomplete folder is left lying and not applied. The result is empty as well, so no
    // message about a take-over appears.
    QVERIFY(QFileInfo::exists(daten().filePath(u"_uebernahme_offen/lumeranthe.db"_s)));
    QCOMPARE(nummern(), (QStringList{u"A-1"_s, u"B-2"_s}));
    QVERIFY(!uebergabe::letzte_uebernahme_holen());
  }

  void einzug_scheitert_data() {
    // True lets the move of the previous item into the safety folder fail, false the move of the
    // package's item into its place. "stelle" names the item concerned. The two kinds lead to
    // different messages, because in the first nothing from the package has been moved in yet.
    QTest::addColumn<bool>("beiseite");
    QTest::addColumn<QString>("stelle");
    QTest::addColumn<QString>("meldung");
    const QString zurueck =
        u"Das Übergabe-Paket ließ sich nicht einspielen. Der vorherige Stand wurde wiederhergestellt."_s;
    const QString ungesichert = u"Das Übergabe-Paket wurde nicht eingespielt: Der bisherige Stand ließ sich nicht "
                                u"sichern. Es ist alles wie vorher."_s;
    QTest::newRow("Einzug der Datenbank") << false << u"lumeranthe.db"_s << zurueck;
    QTest::newRow("Einzug eines Profils") << false << u"browser"_s << zurueck;
    QTest::newRow("Einzug der Belege") << false << u"preisbelege"_s << zurueck;
    QTest::newRow("Sichern eines Profils") << true << u"browser"_s << ungesichert;
    QTest::newRow("Sichern des Kennworts") << true << u"mail_credentials.bin"_s << ungesichert;
  }

  // A take-over that fails part-way leaves the previous state in place and says so when the
  // window starts.
  void einzug_scheitert() {
    QFETCH(bool, beiseite);
    QFETCH(QString, stelle);
    QFETCH(QString, meldung);
    const QString paket = zwei_staende();
    benachrichtigungen::passwort_speichern(db::data_dir(), u"geheim"_s, {});
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    // The hook is asked with the direction and the name of an item, and true makes that move fail.
    // The match on both values hits a single move, so the ones before it really take place and
    // have to be undone.
    uebergabe::_stoerung_setzen([&](bool b, const QString& name) { return b == beiseite && name == stelle; });
    QVERIFY(!uebergabe::uebernahme_anwenden().first);
    uebergabe::_stoerung_setzen({});

    QCOMPARE(nummern(), (QStringList{u"A-1"_s, u"B-2"_s}));
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), QByteArray("cookies-B"));
    QCOMPARE(lesen(daten().filePath(u"preisbelege/b.png"_s)), QByteArray("beleg-B"));
    // The evidence of the package must not remain either, even where its move came before the
    // failing one.
    QVERIFY(!QFileInfo::exists(daten().filePath(u"preisbelege/a.png"_s)));
    QCOMPARE(benachrichtigungen::passwort_laden(db::data_dir(), {}), u"geheim"_s);
    // A failed package is discarded, so the following start does not try it again.
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));

    // The window is made after the take-over and shows its result in meldung, which is how the
    // user learns of something that happened before any window existed.
    Hauptfenster fenster(true);
    QCOMPARE(fenster.meldung->text(), meldung);
  }

  // A package whose store does not open (here: swapped after the check) never stays the store:
  // the previous state comes back at once, and the window says why.
  void datenbank_oeffnet_nicht() {
    const QString paket = zwei_staende();
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    // This store lacks the column artikel_id in feld. The check would have refused it, but staging
    // is already done, so the fault comes to light when the store is opened after the move.
    const QString fremd = kleine_datenbank(
        u"fremd.db"_s, u"DROP TABLE feld; CREATE TABLE feld (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"_s);
    const QString vorgemerkt = daten().filePath(u"_uebernahme_offen/lumeranthe.db"_s);
    // QFile::copy does not overwrite an existing file, so the staged database has to be removed
    // first.
    QVERIFY(QFile::remove(vorgemerkt));
    QVERIFY(QFile::copy(fremd, vorgemerkt));
    QVERIFY(!uebergabe::uebernahme_anwenden().first);
    QCOMPARE(nummern(), (QStringList{u"A-1"_s, u"B-2"_s}));
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), QByteArray("cookies-B"));
    QVERIFY(!uebergabe::uebernahme_unfertig());
    Hauptfenster fenster(true);
    // The reason in parentheses comes from opening the store and is not fixed here, so only the
    // text before and after it is compared.
    const QString text = fenster.meldung->text();
    QVERIFY2(text.startsWith(u"Das Übergabe-Paket ließ sich nicht einspielen: Seine Datenbank lässt sich nicht "
                             u"öffnen ("_s) &&
                 text.endsWith(u"). Der vorherige Stand wurde wiederhergestellt."_s),
             qPrintable(text));
  }

  void abbruch_data() {
    QTest::addColumn<QString>("abbruch");   // the step after which the process ends
    QTest::addColumn<QString>("stoerung");  // a package item whose move in fails, so undoing begins
    QTest::addColumn<bool>("teil_weg");     // the staged profile is gone before the next start
    QTest::addColumn<bool>("neu");          // the next start finishes the take-over
    // In the first three rows every part is still either in the pending folder or in its place, so
    // the next start can go forward. In "Paketteil verloren" the staged profile is missing, which
    // leaves only the way back. In the last row undoing has already begun when the process ends,
    // and the next start must carry on in that direction.
    QTest::newRow("zwischen Datenbank und Profilen") << u"eingezogen:lumeranthe.db"_s << QString() << false << true;
    QTest::newRow("mitten im Sichern") << u"gesichert:browser"_s << QString() << false << true;
    QTest::newRow("nach dem Sichern") << u"alle_gesichert"_s << QString() << false << true;
    QTest::newRow("Paketteil verloren") << u"eingezogen:lumeranthe.db"_s << QString() << true << false;
    QTest::newRow("mitten im Zurücknehmen") << u"entfernt:browser"_s << u"preisbelege"_s << false << false;
  }

  // A take-over that ends between two moves is finished by the next start, or undone when it
  // cannot be finished; the window says which.
  void abbruch() {
    QFETCH(QString, abbruch);
    QFETCH(QString, stoerung);
    QFETCH(bool, teil_weg);
    QFETCH(bool, neu);
    const QString paket = zwei_staende();
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    // A type of its own that is not derived from std::exception. It passes through the take-over's
    // handling of failures, so no rollback runs and the files stay as they would after a killed
    // process.
    struct Abbruch {};
    uebergabe::_schritt_beobachten([&](const QString& schritt) {
      if (schritt == abbruch) throw Abbruch{};
    });
    // Only moves from the package into place can fail here; the securing of the previous state is
    // left alone.
    uebergabe::_stoerung_setzen([&](bool beiseite, const QString& name) { return !beiseite && name == stoerung; });
    QVERIFY_THROWS_EXCEPTION(Abbruch, uebergabe::uebernahme_anwenden());
    uebergabe::_schritt_beobachten({});
    uebergabe::_stoerung_setzen({});
    // The unfinished state must be visible from the data folder alone, and no result may be
    // reported yet. The message at the end of the case therefore comes from the second call.
    QVERIFY(uebergabe::uebernahme_unfertig());
    QVERIFY(!uebergabe::letzte_uebernahme_holen());
    if (teil_weg) QVERIFY(QDir(daten().filePath(u"_uebernahme_offen/profile/browser"_s)).removeRecursively());

    const auto [angewendet, sicherung] = uebergabe::uebernahme_anwenden();
    QCOMPARE(angewendet, neu);
    QVERIFY(!uebergabe::uebernahme_unfertig());
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));
    QCOMPARE(nummern(), neu ? QStringList({u"A-1"_s}) : QStringList({u"A-1"_s, u"B-2"_s}));
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), neu ? QByteArray("cookies-A") : QByteArray("cookies-B"));
    QCOMPARE(QFileInfo::exists(daten().filePath(u"preisbelege/a.png"_s)), neu);
    QCOMPARE(QFileInfo::exists(daten().filePath(u"preisbelege/b.png"_s)), !neu);
    QCOMPARE(lesen(daten().filePath(u"browser_nur_hier/Cookies"_s)), QByteArray("bleibt"));
    // B's cookies were secured either before the interruption or after it, depending on the row.
    // In both cases they must lie in the folder that the finishing run reports.
    if (neu) QCOMPARE(lesen(QDir(sicherung).filePath(u"browser/Cookies"_s)), QByteArray("cookies-B"));

    Hauptfenster fenster(true);
    QCOMPARE(fenster.meldung->text(),
             neu ? u"Eine unterbrochene Übernahme des Übergabe-Pakets wurde beim Start abgeschlossen. Ihr vorheriger "
                   u"Stand liegt als Sicherheitskopie unter: "_s + QDir::toNativeSeparators(sicherung)
                 : u"Eine unterbrochene Übernahme des Übergabe-Pakets wurde beim Start zurückgenommen. Der vorherige "
                   u"Stand wurde wiederhergestellt."_s);
  }

  // While a take-over stands half done and cannot go on, the program does not start on the
  // half-moved data folder (it would make a new, empty store beside the secured one); once it
  // can go on, the next start finishes it.
  void unfertig_haelt_den_start_an() {
    QVERIFY2(QFileInfo(QString::fromUtf8(LU_PROGRAMM)).isExecutable(), "lumeranthe ist nicht gebaut");
    const QString paket = zwei_staende();
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    struct Abbruch {};
    uebergabe::_schritt_beobachten([](const QString& schritt) {
      // At this step the previous database has been moved away and the new one is not in place
      // yet, so the data folder has no store at all. This is the moment when a normal start would
      // do the greatest harm.
      if (schritt == u"gesichert:lumeranthe.db"_s) throw Abbruch{};
    });
    QVERIFY_THROWS_EXCEPTION(Abbruch, uebergabe::uebernahme_anwenden());
    uebergabe::_schritt_beobachten({});
    const QString ablauf = daten().filePath(u"_uebernahme_ablauf.json"_s);
    // The record of the interrupted take-over is kept aside and then made unreadable. Without it
    // the program cannot tell which parts were moved, so it can go neither forward nor back.
    const QByteArray aufzeichnung = lesen(ablauf);
    schreiben(ablauf, "kaputt");

    QTemporaryDir laufzeit;
    QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const Programmlauf gesperrt = programm_starten(*_ordner, laufzeit.path(), {u"--auto"_s}, 60000);
    QVERIFY(gesperrt.beendet);
    QCOMPARE(gesperrt.code, start::ENDE_UEBERNAHME);
    QVERIFY2(gesperrt.ausgabe.contains(u"ließ sich weder abschließen noch zurücknehmen"_s), qPrintable(gesperrt.ausgabe));
    // The program must have ended before opening the store, since opening would have created the
    // file.
    QVERIFY(!QFileInfo::exists(daten().filePath(u"lumeranthe.db"_s)));

    // With the record back, the same data folder can be finished. The refused start in between
    // therefore changed nothing that was needed for it.
    schreiben(ablauf, aufzeichnung);
    const Programmlauf danach = programm_starten(*_ordner, laufzeit.path(), {u"--auto"_s}, 60000);
    QVERIFY2(danach.beendet && danach.code == 0, qPrintable(danach.ausgabe));
    QVERIFY(!QFileInfo::exists(ablauf));
    QCOMPARE(nummern(), QStringList{u"A-1"_s});
    QCOMPARE(lesen(daten().filePath(u"browser/Cookies"_s)), QByteArray("cookies-A"));
  }

  // Staging that runs out of space says so plainly and leaves nothing staged.
  void vormerken_voller_datentraeger() {
    KleinerDatentraeger platte(1024);
    if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
    const QString paket = datei(u"gross.obvoll"_s);
    // The cookies entry unpacks to 2 MiB, more than the small disk holds, although it is tiny
    // inside the archive.
    zip_schreiben(paket, {eintrag(u"uebergabe.json"_s, manifest()),
                          QJsonObject{{u"name"_s, u"lumeranthe.db"_s}, {u"datei"_s, _kleine_db}},
                          QJsonObject{{u"name"_s, u"profile/browser/Cookies"_s}, {u"nullen"_s, 2 * 1024 * 1024}}});
    _db.reset();
    const QByteArray appdata = qgetenv("APPDATA");
    // The guard puts APPDATA back on each way out, including the early returns of QFAIL and
    // QCOMPARE. Otherwise the following cases would work on a disk that no longer exists.
    const auto zurueck = qScopeGuard([&] { qputenv("APPDATA", appdata); });
    qputenv("APPDATA", QFile::encodeName(platte.pfad()));
    uebergabe::_freier_platz_setzen(qint64(1) << 40);  // the check is told there is room
    try {
      uebergabe::uebernahme_vormerken(paket);
      QFAIL("staged");
    } catch (const Meldungsfehler& fehler) {
      QCOMPARE(fehler.meldung(), u"Das Paket ließ sich nicht vormerken: Der Datenträger ist voll."_s);
    }
    // The guard has not run yet, so daten() still refers to the full disk and the check looks at
    // the right place.
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));
  }

  // The success says so too, with the safety folder.
  void meldung_beim_start() {
    const QString paket = zwei_staende();
    uebergabe::uebernahme_vormerken(paket);
    _db.reset();
    const QString sicherung = uebergabe::uebernahme_anwenden().second;
    Hauptfenster fenster(true);
    QCOMPARE(fenster.meldung->text(),
             u"Übergabe-Paket eingespielt. Ihr vorheriger Stand liegt als Sicherheitskopie unter: "_s +
                 QDir::toNativeSeparators(sicherung));
  }

  void kennwort_bindung_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("benutzer");
    QTest::addColumn<bool>("gilt");
    QTest::newRow("gleich") << u"smtp.laden.test"_s << u"konto@laden.test"_s << true;
    // Surrounding blanks and upper case in the server and upper case in the user name are no
    // difference, so retyping the same account in another spelling keeps the password.
    QTest::newRow("Schreibweise und Leerraum") << u" SMTP.Laden.test "_s << u"Konto@laden.test"_s << true;
    QTest::newRow("anderer Server") << u"smtp.fremd.test"_s << u"konto@laden.test"_s << false;
    QTest::newRow("anderer Benutzer") << u"smtp.laden.test"_s << u"andere@laden.test"_s << false;
    // An empty server is a mismatch like another one and does not act as a wildcard.
    QTest::newRow("kein Server") << u""_s << u"konto@laden.test"_s << false;
  }

  // A password is used only for the server and user it was saved for: settings that came from
  // elsewhere do not get it.
  void kennwort_bindung() {
    QFETCH(QString, server);
    QFETCH(QString, benutzer);
    QFETCH(bool, gilt);
    const QString ordner = db::data_dir();
    benachrichtigungen::passwort_speichern(ordner, u"geheim"_s, {u"smtp.laden.test"_s, u"konto@laden.test"_s});
    // The binding is tested twice: here with the values passed directly, and below through the
    // settings in the store, which is the way a package could bring in a foreign server.
    QCOMPARE(benachrichtigungen::passwort_laden(ordner, {server, benutzer}), gilt ? u"geheim"_s : QString());
    _db->einstellung_setzen(u"mail_server"_s, server);
    _db->einstellung_setzen(u"mail_benutzer"_s, benutzer);
    QCOMPARE(benachrichtigungen::konfiguration(*_db, ordner).passwort, gilt ? u"geheim"_s : QString());
  }

  // A blob that protects the bare password, without its binding, is not used either.
  void kennwort_ohne_bindung() {
    // The blob is protected with the same function and the same local folder, so the missing
    // binding is what sets it apart from a saved password. Even asking with an empty binding must
    // return nothing.
    const QByteArray klar("geheim");
    const auto blob = plattform::geheimnis_schuetzen(std::vector<unsigned char>(klar.begin(), klar.end()),
                                                     texte::nach_utf8(db::lokal_dir()));
    QVERIFY(blob);
    schreiben(daten().filePath(u"mail_credentials.bin"_s),
              QByteArray(reinterpret_cast<const char*>(blob->data()), qsizetype(blob->size())));
    QCOMPARE(benachrichtigungen::passwort_laden(db::data_dir(), {}), QString());
  }

  void groesse_lesbar_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    constexpr qint64 GB = qint64(1) << 30;
    QTest::newRow("0") << qint64(0) << u"0 Bytes"_s;
    QTest::newRow("1023") << qint64(1023) << u"1023 Bytes"_s;
    QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
    QTest::newRow("1536") << qint64(1536) << u"1.5 KB"_s;
    // 1048575 bytes are 1023.999 KB. The unit is chosen before rounding, so the value stays in KB
    // and the rounding to one decimal shows 1024.0.
    QTest::newRow("knapp 1 MB") << qint64(1024 * 1024 - 1) << u"1024.0 KB"_s;
    QTest::newRow("1.5 MB") << qint64(3 * 512 * 1024) << u"1.5 MB"_s;
    // GB is the largest unit, so the number keeps growing from here instead of changing over to a
    // next one.
    QTest::newRow("1024 GB") << 1024 * GB << u"1024.0 GB"_s;
    QTest::newRow("5000 GB") << 5000 * GB << u"5000.0 GB"_s;
  }

  void groesse_lesbar() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(Hauptfenster::_groesse_lesbar(bytes), text);
  }

  // Switched off by the vendor: the export menu has no entry and the command says why; reading a
  // package stays possible.
  void abgeschaltet() {
    const TestSignierer signierer(signiert::Schluessel::mitteilungen);
    const uebergabe::Json dokument = signierer.signiert(uebergabe::Json{{"schema", 2},
                                                                         {"signierer", "konfigserver"},
                                                                         {"produkt", "Lumeranthe"},
                                                                         {"erstellt", "2026-03-01T10:00:00Z"},
                                                                         {"min_version", ""},
                                                                         {"empfohlene_version", ""},
                                                                         {"update_hinweis", ""},
                                                                         {"vollpaket_erlaubt", false}});
    // The document is written to the store's cache while _db is open, so that the window made
    // below finds the setting there without asking a server.
    QVERIFY(konfig::cache_schreiben(*_db, signiert::Dokument{dokument, jsontext::kompakt(dokument)}));
    artikel(u"A-1"_s);
    _db.reset();
    Hauptfenster fenster(true);
    const std::unique_ptr<QMenu> ausfuhr = fenster._export_menue_bauen();
    // The handover is otherwise the last entry of this menu, as hauptfenster_befehle shows. Here
    // the backup with prices is last, so the entry is missing and not merely disabled.
    QCOMPARE(ausfuhr->actions().constLast()->text(), u"Vollständige Sicherung erstellen (mit Preisen) …"_s);
    // Answers are laid down before the command, because the box opens and is answered within the
    // call. Calling the command directly also checks that it refuses by itself, without relying on
    // the menu.
    _antworter->knopf(QMessageBox::Ok, Art::information, u"Nicht verfügbar"_s);
    fenster.vollpaket_erzeugen();
    QCOMPARE(_antworter->anfragen().constLast().text,
             u"Die Weitergabe des Vollpakets mit Anmeldungen wurde vom Anbieter deaktiviert."_s);
    QVERIFY(fenster._import_menue_bauen()->actions().constLast()->isEnabled());
  }

  // The import menu's entry stages a package and ends the program by force; the export menu's
  // entry writes one after the warning.
  void hauptfenster_befehle() {
    artikel(u"A-1"_s);
    profil(u"browser"_s, "cookies-A");
    _db.reset();
    Hauptfenster fenster(true);

    const std::unique_ptr<QMenu> ausfuhr = fenster._export_menue_bauen();
    QAction* schreiben_eintrag = ausfuhr->actions().constLast();
    QCOMPARE(schreiben_eintrag->text(), u"Alles an Kollegen übergeben – inkl. Anmeldungen …"_s);
    QVERIFY(ausfuhr->actions().at(ausfuhr->actions().size() - 2)->isSeparator());
    // Declined: nothing is asked further.
    _antworter->index(1, Art::warnung, u"Alles übergeben – mit Anmeldungen"_s);
    schreiben_eintrag->trigger();
    // One question in total: after the refusal no file dialog followed.
    QCOMPARE(_antworter->anfragen().size(), 1);
    QVERIFY(_antworter->anfragen().constLast().zusatz.contains(u"Ungefähre Größe: "_s));
    QCOMPARE(_antworter->anfragen().constLast().vorgabe_index, 1);

    const QString paket = datei(u"neu.obvoll"_s);
    // The answers are used in this order, first the warning and then the dialog for the target.
    _antworter->index(0, Art::warnung, u"Alles übergeben – mit Anmeldungen"_s)
        .datei(paket, Art::datei_speichern, u"Übergabe-Paket speichern"_s);
    schreiben_eintrag->trigger();
    // The size in parentheses depends on the database, so the text is checked before and after it.
    QVERIFY2(fenster.meldung->text().startsWith(u"Übergabe-Paket gespeichert ("_s), qPrintable(fenster.meldung->text()));
    QVERIFY(fenster.meldung->text().endsWith(u"): "_s + paket));
    QCOMPARE(_antworter->anfragen().constLast().filter, u"Lumeranthe-Vollpaket (*.obvoll)"_s);

    const std::unique_ptr<QMenu> einfuhr = fenster._import_menue_bauen();
    QAction* lesen_eintrag = einfuhr->actions().constLast();
    QVERIFY(lesen_eintrag->isEnabled());
    // A refused file: a box, nothing staged, the window stays.
    const QString fremd = datei(u"fremd.obvoll"_s);
    schreiben(fremd, "kein Archiv");
    // Choosing the file is followed directly by the box with the error; the question whether to
    // replace everything must not come for a file that cannot be read.
    _antworter->datei(fremd, Art::datei_oeffnen, u"Übergabe-Paket auswählen"_s)
        .knopf(QMessageBox::Ok, Art::kritisch, u"Paket kann nicht gelesen werden"_s);
    lesen_eintrag->trigger();
    QVERIFY(!fenster.beenden_erzwungen);
    QVERIFY(!QFileInfo::exists(daten().filePath(u"_uebernahme_offen"_s)));

    _antworter->datei(paket, Art::datei_oeffnen, u"Übergabe-Paket auswählen"_s)
        .index(0, Art::warnung, u"Alles ersetzen?"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Bereit zum Einspielen"_s);
    lesen_eintrag->trigger();
    // The last request is the closing information box, so the one before it is the question about
    // replacing, whose additional text names the sender.
    const rueckfrage::Anfrage& frage = _antworter->anfragen().at(_antworter->anfragen().size() - 2);
    QVERIFY2(frage.zusatz.startsWith(u"Sie lesen das Vollpaket von "_s), qPrintable(frage.zusatz));
    QVERIFY(QFileInfo(daten().filePath(u"_uebernahme_offen/bereit.json"_s)).isFile());
    // The package is applied at the next start, so the window has to end without being held up,
    // and the store must already be closed when the new instance takes over.
    QVERIFY(fenster.beenden_erzwungen);
    QVERIFY(uebergabe::neustart_angefordert());  // the start sequence starts it again once it has ended
    QVERIFY(!fenster._datenbank_offen());
  }
};

LU_WEBENGINE_TEST_MAIN(TestUebergabe)
#include "test_uebergabe.moc"

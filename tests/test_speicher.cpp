/*
 * Checks how storage use is measured and shown, with files of known size in temporary folders. The
 * helper datei creates the files, and the tests compare the sums from speicher with totals worked
 * out by hand. Sizes differ from one another within a test, so a wrong sum points to the file that
 * was missed or counted twice. In the tests with a store, the data folder fixture comes before the
 * database, so it also outlives it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "db.h"
#include "speicher.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

// Creates a file of exactly groesse bytes along with its parent folders. It returns void because
// QVERIFY leaves a failing function with a plain return.
void datei(const QString& pfad, qint64 groesse) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile f(pfad);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Sets the length without writing content, since the tests only look at sizes.
  QVERIFY(f.resize(groesse));
}

}  // namespace

class TestSpeicher : public QObject {
  Q_OBJECT

 private slots:
  void lesbar_data() {
    QTest::addColumn<std::optional<qint64>>("anzahl");
    QTest::addColumn<QString>("text");
    // The constants are qint64 because products such as 5 * GIB * KIB do not fit into an int.
    const qint64 KIB = 1024, MIB = KIB * KIB, GIB = MIB * KIB;
    // No value, zero and a negative number all read as "0 B".
    QTest::newRow("nichts") << std::optional<qint64>() << u"0 B"_s;
    QTest::newRow("0") << std::optional<qint64>(0) << u"0 B"_s;
    QTest::newRow("negativ") << std::optional<qint64>(-5) << u"0 B"_s;
    QTest::newRow("1023") << std::optional<qint64>(1023) << u"1023 B"_s;
    QTest::newRow("1024") << std::optional<qint64>(KIB) << u"1 KB"_s;
    // 1536 / 1024 is 1.5 and 2560 / 1024 is 2.5. Both become 2, since a half goes to the even
    // neighbour.
    QTest::newRow("1536, Hälfte zur geraden 2") << std::optional<qint64>(1536) << u"2 KB"_s;
    QTest::newRow("2560, Hälfte zur geraden 2") << std::optional<qint64>(2560) << u"2 KB"_s;
    // The unit is chosen before rounding: one byte below 1 MB is still KB, and 1023.999 then
    // rounds up to 1024.
    QTest::newRow("knapp 1 MB") << std::optional<qint64>(MIB - 1) << u"1024 KB"_s;
    QTest::newRow("1 MB") << std::optional<qint64>(MIB) << u"1.0 MB"_s;
    // From MB upwards one decimal is shown. 1.25 and 1.75 are exact in binary, so these are true
    // halves and go to the even digits 2 and 8.
    QTest::newRow("1.25 MB, Hälfte zur geraden 2") << std::optional<qint64>(MIB + MIB / 4) << u"1.2 MB"_s;
    QTest::newRow("1.75 MB, Hälfte zur geraden 8") << std::optional<qint64>(MIB + 3 * MIB / 4) << u"1.8 MB"_s;
    QTest::newRow("1.5 GB") << std::optional<qint64>(GIB + GIB / 2) << u"1.5 GB"_s;
    // GB is the largest unit, so 5 * 1024 GB stay 5120.0 GB.
    QTest::newRow("5 TB bleiben GB") << std::optional<qint64>(5 * GIB * KIB) << u"5120.0 GB"_s;
  }
  void lesbar() {
    QFETCH(std::optional<qint64>, anzahl);
    QTEST(speicher::lesbar(anzahl), "text");
  }

  // Files count with their sizes, folder trees with every file below; links inside a
  // tree are neither followed nor counted.
  void pfadgroesse() {
    QTemporaryDir ordner;
    QVERIFY(ordner.isValid());
    const QString wurzel = ordner.filePath(u"baum"_s);
    datei(wurzel + u"/a.bin"_s, 100);
    datei(wurzel + u"/unter/b.bin"_s, 20);
    datei(wurzel + u"/unter/tiefer/.versteckt"_s, 3);
    // Lies outside the measured tree and is reachable only through the two links below. Following
    // either one would add 5000 to the sum.
    datei(ordner.filePath(u"draussen/gross.bin"_s), 5000);
    QVERIFY(QFile::link(ordner.filePath(u"draussen/gross.bin"_s), wurzel + u"/verweis.bin"_s));
    QVERIFY(QFile::link(ordner.filePath(u"draussen"_s), wurzel + u"/unter/verweis_ordner"_s));

    // 100 + 20 + 3; the hidden file two levels down counts as well.
    QCOMPARE(speicher::pfadgroesse(wurzel), 123);
    QCOMPARE(speicher::pfadgroesse(wurzel + u"/a.bin"_s), 100);
    // A missing path and an empty one count as 0 and raise no error.
    QCOMPARE(speicher::pfadgroesse(wurzel + u"/fehlt"_s), 0);
    QCOMPARE(speicher::pfadgroesse(QString()), 0);
  }

  // The parts of the data folders: each counted once, the rest in sonstiges.
  void stand() {
    TestDatenordner ordner;
    Datenbank db;
    const QString daten = ordner.appdata() + u"/Lumeranthe"_s;
    QVERIFY(db.profil_anlegen(u"Zweit"_s).first);
    // The folder name is relative to the data folder, which is why the paths below put daten in
    // front of it.
    const QString zweit = db.profil_ordner(u"Zweit"_s);
    // A stored folder that is no plain profile name reads as "browser" and counts once.
    db.con.ausfuehren(u"INSERT INTO browserprofil (name, ordner) VALUES ('Fremd', '../../draussen')"_s);
    db.con.commit();

    datei(daten + u"/bilder/b1.jpg"_s, 1000);
    datei(daten + u"/preisbelege/preisbeleg-1.jpg"_s, 2000);
    datei(daten + u"/sicherungen/automatisch/lumeranthe-auto-x.db"_s, 3000);
    datei(daten + u"/browser/Cookies"_s, 400);
    datei(daten + u"/browser/cache/c1"_s, 40);
    datei(daten + u"/"_s + zweit + u"/Cookies"_s, 500);
    datei(daten + u"/"_s + zweit + u"/cache/c1"_s, 50);
    datei(daten + u"/"_s + zweit + u"/cache/c2"_s, 5);
    // The rollback journal belongs to the database share, though its name differs from that of the
    // store.
    datei(daten + u"/lumeranthe.db-journal"_s, 77);
    datei(daten + u"/logo.png"_s, 60);
    datei(ordner.localappdata() + u"/Lumeranthe/schluessel"_s, 70);
    // Large enough to stand out: neither the stored folder "../../draussen" nor the link in the
    // second profile may bring these 100000 bytes into a sum.
    datei(ordner.wurzel() + u"/draussen/gross.bin"_s, 100000);
    QVERIFY(QFile::link(ordner.wurzel() + u"/draussen/gross.bin"_s, daten + u"/"_s + zweit + u"/verweis"_s));

    // The store with its write-ahead log and the log's index, while it is open.
    const qint64 datei_db = QFileInfo(db.pfad).size() + QFileInfo(db.pfad + u"-wal"_s).size() +
                            QFileInfo(db.pfad + u"-shm"_s).size();
    const Speicherstand s = speicher::stand(db);
    QCOMPARE(s.datenordner, QDir::cleanPath(QFileInfo(daten).absoluteFilePath()));
    QCOMPARE(s.datenbank, datei_db + 77);
    QCOMPARE(s.produktbilder, 1000);
    QCOMPARE(s.preisbelege, 2000);
    QCOMPARE(s.sicherungen, 3000);
    // 40 from the browser folder plus 50 and 5 from the second profile. The two Cookies files, 400
    // and 500, make up the lasting share below.
    QCOMPARE(s.browser_cache, 95);
    QCOMPARE(s.browser_dauerhaft, 900);
    // The logo in the data folder and the key file in the local data folder.
    QCOMPARE(s.sonstiges, 60 + 70);
    // 995 is the whole browser share, 95 + 900. The total must equal the sum of the parts, with
    // nothing counted twice.
    QCOMPARE(s.gesamt, datei_db + 77 + 1000 + 2000 + 3000 + 995 + 60 + 70);
  }

  // A local data folder that is the data folder itself is counted once.
  void gleicher_lokaler_ordner() {
    TestDatenordner ordner;
    // The "/./" makes the two paths differ as text while they name one folder, so comparing the
    // raw strings would not be enough.
    qputenv("LOCALAPPDATA", QFile::encodeName(ordner.appdata() + u"/./"_s));
    Datenbank db;
    datei(ordner.appdata() + u"/Lumeranthe/logo.png"_s, 60);
    const Speicherstand s = speicher::stand(db);
    QCOMPARE(s.gesamt, QFileInfo(db.pfad).size() + QFileInfo(db.pfad + u"-wal"_s).size() +
                           QFileInfo(db.pfad + u"-shm"_s).size() + 60);
    // 60 and not 120: the logo is found through one of the two paths only.
    QCOMPARE(s.sonstiges, 60);
  }
};

QTEST_GUILESS_MAIN(TestSpeicher)
#include "test_speicher.moc"

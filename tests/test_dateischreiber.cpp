/*
 * Checks that replacing a file is all or nothing: afterwards the name holds either the complete
 * new content or the untouched old one. The tests write into a temporary folder and then look at
 * content, permissions and the directory listing. A full disk is tried twice, once on a small
 * mounted file system and once through platzgrenze_fuer_tests, whose limit lasts beyond a single
 * write and has to be lifted again.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "dateischreiber.h"
#include "unterstuetzung/kleinerdatentraeger.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  // The marker keeps a file that cannot be opened apart from one that is empty.
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

QStringList eintraege(const QString& ordner) {
  // Hidden and system entries are listed too, otherwise a leftover temporary file with a leading
  // dot would go unnoticed.
  return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class TestDateischreiber : public QObject {
  Q_OBJECT

 private slots:
  // A failed check leaves its test at once, so the limit is lifted here and cannot reach the next
  // test.
  void cleanup() { dateischreiber::platzgrenze_fuer_tests(std::nullopt); }

  void ersetzt_und_behaelt_rechte() {
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"aktuell.csv"_s);
    QVERIFY(dateischreiber::schreiben(pfad, "alt"));
    // Group and others get read access so that the replacement can be seen to take over the old
    // file's rights.
    QFile(pfad).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
    const auto ergebnis = dateischreiber::schreiben(pfad, "neu");
    QVERIFY(ergebnis.ok);
    QCOMPARE(lesen(pfad), QByteArray("neu"));
    QVERIFY(QFileInfo(pfad).permissions() & QFileDevice::ReadOther);
    QCOMPARE(eintraege(ordner.path()), QStringList{u"aktuell.csv"_s});  // no temporary file left

    // With true as third argument the old rights are not taken over: group and others lose their
    // read access.
    QVERIFY(dateischreiber::schreiben(pfad, "geheim", true));
    QCOMPARE(QFileInfo(pfad).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
  }

  // A link under the name is replaced itself; its target is never written through.
  void link_wird_ersetzt() {
    QTemporaryDir ordner;
    const QString ziel = ordner.filePath(u"fremd.txt"_s);
    QVERIFY(dateischreiber::schreiben(ziel, "fremd"));
    const QString pfad = ordner.filePath(u"eigen.txt"_s);
    QVERIFY(QFile::link(ziel, pfad));
    QVERIFY(dateischreiber::schreiben(pfad, "eigen"));
    QCOMPARE(lesen(ziel), QByteArray("fremd"));
    QVERIFY(!QFileInfo(pfad).isSymLink());
    QCOMPARE(lesen(pfad), QByteArray("eigen"));
  }

  void fehlender_ordner_meldet_grund() {
    QTemporaryDir ordner;
    const auto ergebnis = dateischreiber::schreiben(ordner.filePath(u"gibt/es/nicht.txt"_s), "x");
    QVERIFY(!ergebnis.ok);
    // A missing folder is a failure, but must not be reported as a full disk.
    QVERIFY(!ergebnis.voll);
    QVERIFY(!ergebnis.grund.isEmpty());
  }

  void erzeuger_der_scheitert_laesst_alte_datei() {
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"bild.png"_s);
    QVERIFY(dateischreiber::schreiben(pfad, "alt"));
    // The return value decides, not the bytes: "halb" has been written to the device, yet false
    // discards it.
    QVERIFY(!dateischreiber::schreiben_mit(pfad, [](QIODevice& geraet) {
      geraet.write("halb");
      return false;
    }));
    QCOMPARE(lesen(pfad), QByteArray("alt"));
    QVERIFY(dateischreiber::schreiben_mit(pfad, [](QIODevice& geraet) { return geraet.write("neu") == 3; }));
    QCOMPARE(lesen(pfad), QByteArray("neu"));
  }

  // The file system really runs full: the old file stays byte for byte, nothing is left
  // beside it, and the reason is the full disk.
  void voller_datentraeger() {
    KleinerDatentraeger platte(256);
    if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs; the limit below covers the rest");
    const QString pfad = platte.pfad() + u"/lumeranthe_aktuell.csv"_s;
    const QByteArray gut = QByteArray("Nummer;Preis\n") + QByteArray(20 * 1024, 'g');
    QVERIFY(dateischreiber::schreiben(pfad, gut));
    QVERIFY(platte.auffuellen());
    // Listed after the filling, so whatever that put on the disk belongs to the expected state.
    const QStringList vorher = eintraege(platte.pfad());

    // The old file has 20493 bytes. Sizes 1 and 5000 would fit into its place, so they show that
    // it is not overwritten there.
    for (const qsizetype groesse : {qsizetype(1), qsizetype(5000), qsizetype(200 * 1024)}) {
      const auto ergebnis = dateischreiber::schreiben(pfad, QByteArray(groesse, 'n'));
      QVERIFY2(!ergebnis.ok, qPrintable(QString::number(groesse)));
      QVERIFY(ergebnis.voll);
      QCOMPARE(ergebnis.grund, dateischreiber::voll_text());
      QCOMPARE(lesen(pfad), gut);
      QCOMPARE(eintraege(platte.pfad()), vorher);
    }
  }

  void grenze_fuer_tests() {
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"a.txt"_s);
    QVERIFY(dateischreiber::schreiben(pfad, "alt"));
    // The limit adds up over several writes: "1234" uses 4 of 5 bytes, and the 2 bytes of "56" no
    // longer fit.
    dateischreiber::platzgrenze_fuer_tests(5);
    QVERIFY(dateischreiber::schreiben(pfad, "1234"));
    const auto ergebnis = dateischreiber::schreiben(pfad, "56");
    QVERIFY(!ergebnis.ok && ergebnis.voll);
    QCOMPARE(lesen(pfad), QByteArray("1234"));
    QVERIFY(!dateischreiber::schreiben(pfad, ""));  // stays full, even for nothing much
    dateischreiber::platzgrenze_fuer_tests(std::nullopt);
    QVERIFY(dateischreiber::schreiben(pfad, "frei"));
  }
};

QTEST_GUILESS_MAIN(TestDateischreiber)
#include "test_dateischreiber.moc"

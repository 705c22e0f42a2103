// The XLSX reader on workbooks written by openpyxl and edited afterwards where openpyxl writes
// no such part: cached formula values and shared strings with rich and phonetic runs. Hostile
// workbooks (a document type declaration, a huge entry, no archive at all) are refused.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "unterstuetzung/tabellenleser.h"
#include "xlsx_lesen.h"

using namespace Qt::StringLiterals;
using Art = xlsx::Zellwert::Art;

namespace {


// Runs mappe_bauen.py to write a workbook of the given kind to ziel. False means that Python did
// not start, took longer than 120 seconds or ended with a nonzero code; its error output then goes
// to the log. Callers wrap it in QVERIFY, so no test goes on without its workbook.
bool fixture(const QString& ziel, const QString& art) {
  QProcess python;
  python.start(u"/usr/bin/python3"_s, {QStringLiteral(LU_FIXTURES "/mappe_bauen.py"), ziel, art});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    qWarning().noquote() << python.readAllStandardError();
    return false;
  }
  return true;
}

}  // namespace

// The temporary folder is shared by the test functions and removed with the test object, so each
// workbook needs a file name of its own.
class TestXlsxLesen : public QObject {
  Q_OBJECT

  QTemporaryDir _ordner;

 private slots:
  void aktives_blatt_mit_zellarten() {
    LESER_NOETIG();
    const QString pfad = _ordner.filePath(u"gut.xlsx"_s);
    QVERIFY(fixture(pfad, u"gut"_s));
    QString fehler;
    const auto blatt = xlsx::aktives_blatt_lesen(pfad, &fehler);
    QVERIFY2(blatt, qPrintable(fehler));
    QCOMPARE(blatt->name, u"Artikel"_s);
    QCOMPARE(blatt->zeilen.size(), std::size_t(3));
    QCOMPARE(blatt->zeilen[0].nummer, 1);
    QCOMPARE(blatt->zeilen[0].zellen.size(), std::size_t(10));
    QCOMPARE(blatt->zeilen[0].zellen[0].text, u"SAP"_s);

    const xlsx::Zellenzeile& z = blatt->zeilen[1].zellen;
    QCOMPARE(z.size(), std::size_t(10));
    QCOMPARE(z[0].art, Art::zahl);
    QCOMPARE(z[0].zahl, 1001.0);
    QCOMPARE(z[2].art, Art::zahl);
    QCOMPARE(z[2].zahl, 1.299);
    QCOMPARE(z[3].art, Art::text);
    QCOMPARE(z[3].text, u"7 %"_s);
    QCOMPARE(z[4].art, Art::datum);
    // As part of a day 14:05:09 is 50709/86400, which no double holds exactly, so a serial number
    // must be rounded to give this very time.
    QCOMPARE(z[4].datum, QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    QCOMPARE(z[5].art, Art::datum);
    QCOMPARE(z[5].datum, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    QCOMPARE(z[6].art, Art::wahrheit);
    QCOMPARE(z[6].zahl, 1.0);
    QCOMPARE(z[7].art, Art::zahl);  // the cached result of =1+2
    QCOMPARE(z[7].zahl, 3.0);
    QCOMPARE(z[8].art, Art::text);
    QCOMPARE(z[8].text, u"X"_s);
    QCOMPARE(z[9].text, u"Fett und dünn"_s);  // runs joined, the phonetic run left out

    QCOMPARE(blatt->zeilen[1].nummer, 2);
    QCOMPARE(blatt->zeilen[2].nummer, 4);  // the missing row keeps its place in the numbers
    const xlsx::Zellenzeile& nach = blatt->zeilen[2].zellen;
    QCOMPARE(nach.size(), std::size_t(3));
    QCOMPARE(nach[0].text, u"nach Lücke"_s);
    // A gap inside a row is filled with an empty cell, so the index stays the column: C4 is at
    // index 2.
    QVERIFY(nach[1].leer());
    QCOMPARE(nach[2].text, u"C4"_s);
  }

  void feindliche_mappen_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("dtd") << u"dtd"_s << u"Dokumenttyp-Deklaration"_s;
    QTest::newRow("gross") << u"gross"_s << u"entpackt zu groß"_s;
    QTest::newRow("kein zip") << u"kaputt"_s << u"keine Excel-Arbeitsmappe"_s;
  }
  void feindliche_mappen() {
    LESER_NOETIG();
    QFETCH(QString, art);
    QFETCH(QString, meldung);
    const QString pfad = _ordner.filePath(art + u".xlsx"_s);
    QVERIFY(fixture(pfad, art));
    QString fehler;
    QVERIFY(!xlsx::aktives_blatt_lesen(pfad, &fehler));
    // Only a part of the message is compared, so the wording around it may change.
    QVERIFY2(fehler.contains(meldung), qPrintable(fehler));
  }

  void datumsformate_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("datum");
    // Built-in formats carry no code here, so the id alone decides: 14 is a date, 4 a number with
    // two decimals.
    QTest::newRow("eingebaut 14") << 14 << QString() << true;
    QTest::newRow("eingebaut 4") << 4 << QString() << false;
    QTest::newRow("deutsch") << 164 << u"DD.MM.YYYY"_s << true;
    QTest::newRow("verstrichene stunden") << 165 << u"[h]:mm"_s << true;
    // Quoted text and the colour in brackets must be passed over, or the S of Stück and the d of
    // Red would count as date letters. The [h] above is in brackets too but does count.
    QTest::newRow("währung mit text") << 166 << u"#,##0.00 \"Stück\";[Red]-#,##0.00"_s << false;
    QTest::newRow("gebietsschema") << 167 << u"[$-407]#,##0.00"_s << false;
    // The backslash makes the h plain text, not hours.
    QTest::newRow("maskiert") << 168 << u"0.0\\h"_s << false;
  }
  void datumsformate() {
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, datum);
    QCOMPARE(xlsx::datumsformat(id, code), datum);
  }

  // The 1900 system counts a 29 February 1900; days after it are one later than counted.
  void seriell() {
    QCOMPARE(xlsx::datum_aus_seriell(1), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    // 1 March is day 31 + 28 + 1 = 60 of the real year 1900, but its serial number is 61.
    QCOMPARE(xlsx::datum_aus_seriell(61), QDateTime(QDate(1900, 3, 1), QTime(0, 0)));
    QCOMPARE(xlsx::datum_aus_seriell(46082.5), QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    // The flag selects the 1904 system, whose day 0 is 1 January 1904.
    QCOMPARE(xlsx::datum_aus_seriell(0, true), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
    QVERIFY(!xlsx::datum_aus_seriell(-1).isValid());
  }
};

QTEST_GUILESS_MAIN(TestXlsxLesen)
#include "test_xlsx_lesen.moc"

/*
 * Checks CSV output from the single field up to the file on disk. The data-driven tests feed one
 * cell or one setting and compare the exact text. The round trip sends a small table through
 * csv::schreiben and csv::datei_schreiben and has tabellenleser read the file again, so quoting,
 * record ends and encoding are tested together. Qt Test fills the columns in the slot ending in
 * _data and then runs its namesake once per row.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "csv.h"
#include "unterstuetzung/tabellenleser.h"

using namespace Qt::StringLiterals;

class TestCsv : public QObject {
  Q_OBJECT

 private slots:
  void feld_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("zahl");
    QTest::addColumn<QString>("trenner");
    QTest::addColumn<bool>("entschaerfen");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("plain") << u"Milch 1 l"_s << false << u";"_s << false << u"Milch 1 l"_s;
    QTest::newRow("delimiter") << u"a;b"_s << false << u";"_s << false << u"\"a;b\""_s;
    QTest::newRow("other delimiter stays bare") << u"a;b"_s << false << u","_s << false << u"a;b"_s;
    // Being a number does not spare the cell its quotes: under a comma delimiter 1,29 would
    // otherwise read as two fields.
    QTest::newRow("decimal comma under comma") << u"1,29"_s << true << u","_s << false << u"\"1,29\""_s;
    QTest::newRow("tab") << u"a\tb"_s << false << u"\t"_s << false << u"\"a\tb\""_s;
    QTest::newRow("quote doubled") << u"24\" Monitor"_s << false << u";"_s << false << u"\"24\"\" Monitor\""_s;
    QTest::newRow("line feed") << u"a\nb"_s << false << u";"_s << false << u"\"a\nb\""_s;
    QTest::newRow("carriage return") << u"a\rb"_s << false << u";"_s << false << u"\"a\rb\""_s;
    QTest::newRow("formula kept without option") << u"=1+1"_s << false << u";"_s << false << u"=1+1"_s;
    // The apostrophe goes in first and the quoting follows, so it ends up inside the outer quotes
    // that the inner ones make necessary.
    QTest::newRow("equals") << u"=HYPERLINK(\"x\")"_s << false << u";"_s << true << u"\"'=HYPERLINK(\"\"x\"\")\""_s;
    QTest::newRow("plus") << u"+49 30"_s << false << u";"_s << true << u"'+49 30"_s;
    QTest::newRow("minus text") << u"-Rabatt"_s << false << u";"_s << true << u"'-Rabatt"_s;
    QTest::newRow("at") << u"@SUM(A1)"_s << false << u";"_s << true << u"'@SUM(A1)"_s;
    // Only text is guarded against formulas. As a number, -1,50 keeps its bare minus, while the
    // text -Rabatt above gets the apostrophe.
    QTest::newRow("negative number stays") << u"-1,50"_s << true << u";"_s << true << u"-1,50"_s;
    QTest::newRow("inner equals stays") << u"a=b"_s << false << u";"_s << true << u"a=b"_s;
    QTest::newRow("empty") << QString() << false << u";"_s << true << QString();
  }
  void feld() {
    QFETCH(QString, text);
    QFETCH(bool, zahl);
    QFETCH(QString, trenner);
    QFETCH(bool, entschaerfen);
    QFETCH(QString, erwartet);
    csv::Optionen optionen;
    // front() needs a non-empty string, so a new row must name a delimiter, and only its first
    // character counts.
    optionen.trenner = trenner.front();
    optionen.formeln_entschaerfen = entschaerfen;
    QCOMPARE(csv::feld(zahl ? csv::Zelle::als_zahl(text) : csv::Zelle::als_text(text), optionen), erwartet);
  }

  void trenner_aus_einstellung_data() {
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("trenner");
    QTest::newRow("empty") << QString() << u";"_s;
    QTest::newRow("semicolon") << u";"_s << u";"_s;
    QTest::newRow("comma") << u","_s << u","_s;
    QTest::newRow("tab character") << u"\t"_s << u"\t"_s;
    QTest::newRow("unknown") << u"|"_s << u";"_s;
  }
  void trenner_aus_einstellung() {
    QFETCH(QString, wert);
    QFETCH(QString, trenner);
    QCOMPARE(QString(csv::trenner_aus_einstellung(wert)), trenner);
  }

  // What we write, an independent reader reads back cell for cell; records end in CR LF and
  // the byte-order mark is there exactly when asked for.
  void datei_zurueckgelesen_data() {
    QTest::addColumn<QString>("trenner");
    QTest::addColumn<bool>("bom");
    QTest::newRow("semicolon with mark") << u";"_s << true;
    QTest::newRow("comma without mark") << u","_s << false;
    QTest::newRow("tab with mark") << u"\t"_s << true;
  }
  void datei_zurueckgelesen() {
    QFETCH(QString, trenner);
    QFETCH(bool, bom);
    LESER_NOETIG();
    // The second record holds all three delimiters plus quotes, so whichever one is being tested
    // also occurs inside a field. The null string at the end must come back as an empty cell.
    const std::vector<QStringList> zeilen{
        {u"Nummer"_s, u"Bezeichnung"_s, u"Preis"_s},
        {u"A-1"_s, u"Käse; \"alt\", mild\tfein"_s, u"1,29"_s},
        {u"A-2"_s, u"zwei\r\nZeilen"_s, QString()},
    };
    csv::Optionen optionen;
    optionen.trenner = trenner.front();
    optionen.bom = bom;
    const QByteArray bytes = csv::schreiben(zeilen, optionen);
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), bom);
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 4);  // three records, one of them holding CR LF in a field

    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"t.csv"_s);
    // An empty string means success; otherwise the return value is the error text.
    QCOMPARE(csv::datei_schreiben(pfad, bytes), QString());
    const auto gelesen = tabellenleser::csv_lesen(pfad, trenner);
    QVERIFY(gelesen);
    // The row count is compared first because the loop below indexes the rows read by the
    // positions in zeilen.
    QCOMPARE(gelesen->size(), zeilen.size());
    for (std::size_t i = 0; i < zeilen.size(); ++i)
      for (qsizetype j = 0; j < zeilen[i].size(); ++j)
        QCOMPARE(QString::fromStdString((*gelesen)[i][j].get<std::string>()), zeilen[i][j]);
  }

  void schreibfehler_wird_gemeldet() {
    QTemporaryDir ordner;
    // The subfolder does not exist, so the write has to fail.
    const QString pfad = ordner.filePath(u"fehlt/t.csv"_s);
    QVERIFY(!csv::datei_schreiben(pfad, "a\r\n").isEmpty());
    QVERIFY(!QFile::exists(pfad));
  }
};

// The class is defined in a .cpp file, so the moc output for its Q_OBJECT must be included after
// it.
QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"

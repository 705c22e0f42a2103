// The CSV reader: dialect guessing among ";", "," and TAB, quoted fields with line breaks and
// inner quotes, the byte-order mark, the caps, and text that is not UTF-8.
#include <QTemporaryDir>
#include <QTest>

#include "csv.h"

using namespace Qt::StringLiterals;

using Saetze = std::vector<QStringList>;
Q_DECLARE_METATYPE(Saetze)

class TestCsvLesen : public QObject {
  Q_OBJECT

 private slots:
  void lesen_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<Saetze>("erwartet");
    QTest::newRow("semikolon mit bom und dezimalkomma")
        << QByteArray("\xEF\xBB\xBFNr;Preis\r\n1;1,99\r\n2;2,49\r\n")
        << Saetze{{u"Nr"_s, u"Preis"_s}, {u"1"_s, u"1,99"_s}, {u"2"_s, u"2,49"_s}};
    QTest::newRow("komma, gequotet mit semikolon und zeilenumbruch")
        << QByteArray("Nr,Text\n1,\"a;b\"\n2,\"zwei\nZeilen\"\n")
        << Saetze{{u"Nr"_s, u"Text"_s}, {u"1"_s, u"a;b"_s}, {u"2"_s, u"zwei\nZeilen"_s}};
    QTest::newRow("tab") << QByteArray("SAP\tLink\nA 1\thttps://x.test/a,b\n")
                         << Saetze{{u"SAP"_s, u"Link"_s}, {u"A 1"_s, u"https://x.test/a,b"_s}};
    QTest::newRow("doppelte quotes") << QByteArray("a;b\n\"sagt \"\"ja\"\"\";2\n")
                                     << Saetze{{u"a"_s, u"b"_s}, {u"sagt \"ja\""_s, u"2"_s}};
    QTest::newRow("rückstrich vor quote") << QByteArray("a,b\n\"sagt \\\"ja\\\"\",2\n")
                                          << Saetze{{u"a"_s, u"b"_s}, {u"sagt \"ja\""_s, u"2"_s}};
    // One column gives no hint: the standard (";") is used, so a comma stays in the field.
    QTest::newRow("nicht erkennbar") << QByteArray("Nur eine, Spalte\nWert\n")
                                     << Saetze{{u"Nur eine, Spalte"_s}, {u"Wert"_s}};
    QTest::newRow("leerzeilen und letzte zeile ohne umbruch")
        << QByteArray("a;b\n\n1;\n;2") << Saetze{{u"a"_s, u"b"_s}, {u"1"_s, u""_s}, {u""_s, u"2"_s}};
    QTest::newRow("leer") << QByteArray() << Saetze{};
  }
  void lesen() {
    QFETCH(QByteArray, inhalt);
    QFETCH(Saetze, erwartet);
    QString fehler;
    const auto saetze = csv::lesen(inhalt, &fehler);
    QVERIFY2(saetze, qPrintable(fehler));
    QCOMPARE(*saetze, erwartet);
  }

  // The dialect comes from the start only; a long file with a later odd line keeps it.
  void nur_der_anfang_zaehlt() {
    QByteArray inhalt = "Nr;Name\n";
    while (inhalt.size() < 2 * csv::PROBE) inhalt += "12345;Artikel, lang\n";
    inhalt += "x,y,z,w\n";
    const auto saetze = csv::lesen(inhalt);
    QVERIFY(saetze);
    QCOMPARE(saetze->front(), (QStringList{u"Nr"_s, u"Name"_s}));
    QCOMPARE(saetze->at(1), (QStringList{u"12345"_s, u"Artikel, lang"_s}));
    QCOMPARE(saetze->back(), (QStringList{u"x,y,z,w"_s}));
  }

  // Every cap stops the reading where it is reached: the records before it are handed on,
  // nothing of the record that breaks it.
  void grenzen_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QString>("grenze");
    QTest::addColumn<int>("weitergegeben");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("zeilen") << QByteArray("a\nb\nc\n") << u"zeilen"_s << 2
                            << u"Die Datei hat zu viele Zeilen (höchstens 2)."_s;
    QTest::newRow("spalten") << QByteArray("a;b\nc;d;e\n") << u"spalten"_s << 1
                             << u"Eine Zeile der Datei hat zu viele Spalten (höchstens 2)."_s;
    QTest::newRow("felder") << QByteArray("a;b\nc;d\n") << u"felder"_s << 1
                            << u"Die Datei hat zu viele Felder (höchstens 3)."_s;
    QTest::newRow("leerzeilen zählen nicht") << QByteArray("a\n\n\nb\n") << u"zeilen"_s << 2 << QString();
  }
  void grenzen() {
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, grenze);
    QFETCH(int, weitergegeben);
    QFETCH(QString, meldung);
    csv::Lesegrenzen grenzen;
    if (grenze == u"zeilen"_s) grenzen.zeilen = 2;
    if (grenze == u"spalten"_s) grenzen.spalten = 2;
    if (grenze == u"felder"_s) grenzen.felder = 3;
    int saetze = 0;
    QString fehler;
    const bool gelesen = csv::lesen(inhalt, [&](QStringList&&) { ++saetze; }, &fehler, grenzen);
    QCOMPARE(gelesen, meldung.isEmpty());
    QCOMPARE(fehler, meldung);
    QCOMPARE(saetze, weitergegeben);
  }

  void kein_utf8() {
    QString fehler;
    QVERIFY(!csv::lesen(QByteArray("Nr;Name\n1;K\xE4se\n"), &fehler));
    QVERIFY(fehler.contains(u"UTF-8"_s));

    QTemporaryDir ordner;
    QVERIFY(!csv::datei_lesen(ordner.filePath(u"fehlt.csv"_s), &fehler));
    QVERIFY(!fehler.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestCsvLesen)
#include "test_csv_lesen.moc"

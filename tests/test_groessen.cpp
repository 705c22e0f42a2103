// The quantities of a product name beside its content: units converted to one base per kind,
// packs multiplied out, prices and pack counts blanked, and nothing read inside a token.

#include <QRegularExpression>
#include <QTest>

#include "groessen.h"

using namespace Qt::StringLiterals;

class TestGroessen : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each data row and makes a Qt warning of any text fail the test, so a warning
  // raised while a text is parsed cannot pass unnoticed.
  void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

  void lesen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groessen");  // "art=wert" in text order
    QTest::addColumn<QString>("rest");          // trimmed, blanks collapsed
    QTest::newRow("speicher") << u"SSD 1 TB und 512GB"_s << QStringList{u"speicher=1000"_s, u"speicher=512"_s}
                              << u"SSD und"_s;
    // Storage counts in GB with decimal steps: 256 MB / 1000 = 0.256, as 1 TB = 1000 above.
    QTest::newRow("megabyte") << u"Stick 256 MB"_s << QStringList{u"speicher=0.256"_s} << u"Stick"_s;
    QTest::newRow("zoll in drei formen") << u"12,9 Zoll 10.5\" 27-inch"_s
                                         << QStringList{u"zoll=12.9"_s, u"zoll=10.5"_s, u"zoll=27"_s} << QString();
    QTest::newRow("prozent") << u"Milch 3,5 % Fett"_s << QStringList{u"prozent=3.5"_s} << u"Milch Fett"_s;
    QTest::newRow("millimeter ist laenge") << u"Pommes 7mm"_s << QStringList{u"m=0.007"_s} << u"Pommes"_s;
    QTest::newRow("packung ausmultipliziert") << u"Wasser 6 x 1,5 l"_s << QStringList{u"ml=9000"_s} << u"Wasser"_s;
    // The point before three digits separates thousands here, while the point in 10.5 above is a
    // decimal one.
    QTest::newRow("tausender") << u"Powerbank 20.000 mAh"_s << QStringList{u"ladung=20000"_s} << u"Powerbank"_s;
    QTest::newRow("nach punkt eines kuerzels") << u"POM.FRI.JULI.7MM TK AV.2,5KG"_s
                                               << QStringList{u"m=0.007"_s, u"g=2500"_s} << u"POM.FRI.JULI. TK AV."_s;
    // Letters before the number (Art4711g) or a digit after the unit (5kg2) keep the text from
    // being read as a quantity.
    QTest::newRow("nicht im token") << u"RTX 4070 Ti 5kg2 Art4711g"_s << QStringList{} << u"RTX 4070 Ti 5kg2 Art4711g"_s;
    QTest::newRow("preis und stueckzahl weg") << u"Eier 10er 2,99 € € 1,49"_s << QStringList{} << u"Eier"_s;
    QTest::newRow("unbekannte einheit bleibt") << u"Waschmittel 20 WL"_s << QStringList{} << u"Waschmittel 20 WL"_s;
  }
  void lesen() {
    QFETCH(QString, text);
    QFETCH(QStringList, groessen);
    QFETCH(QString, rest);
    const groessen::Lesung l = groessen::lesen(text);
    QStringList gelesen;
    // Ten significant digits hide binary rounding noise, so a computed 0.007 still prints as
    // 0.007.
    for (const groessen::Groesse& g : l.groessen) gelesen << g.art + u'=' + QString::number(g.wert, 'g', 10);
    QCOMPARE(gelesen, groessen);
    QCOMPARE(l.rest.simplified(), rest);
    QCOMPARE(l.rest.size(), text.size());  // blanked in place
  }

  void gleich_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("gleich");
    // By the factor 1000, 1024 MB would be 1.024 GB, a ratio of 1.024 to 1 GB. 512 to 500 GB below
    // has that same ratio yet must differ, so one relative tolerance cannot satisfy both rows.
    QTest::newRow("1024 MB ist 1 GB") << u"1024 MB"_s << u"1 GB"_s << true;
    QTest::newRow("1 TB ist 1000 GB") << u"1 TB"_s << u"1000GB"_s << true;
    QTest::newRow("500 GB ist nicht 512 GB") << u"500 GB"_s << u"512 GB"_s << false;
    QTest::newRow("3,5 % ist nicht 3,6 %") << u"3,5 %"_s << u"3,6%"_s << false;
    QTest::newRow("2500 g ist 2,5 kg") << u"2500 g"_s << u"2,5 kg"_s << true;
    QTest::newRow("andere art") << u"5 V"_s << u"5 W"_s << false;
  }
  void gleich() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, gleich);
    const auto ga = groessen::lesen(a).groessen, gb = groessen::lesen(b).groessen;
    // A failed QCOMPARE returns from the test, so ga[0] and gb[0] are read only when each text
    // gave exactly one quantity.
    QCOMPARE(ga.size(), std::size_t(1));
    QCOMPARE(gb.size(), std::size_t(1));
    QCOMPARE(groessen::gleich(ga[0], gb[0]), gleich);
  }
};

QTEST_GUILESS_MAIN(TestGroessen)
#include "test_groessen.moc"

/*
 * Checks how a package content is read from free product text and what is then computed from it:
 * similarity, comparability, display text and base price. The larger tests are tables: a _data
 * function fills the rows, and Qt Test runs the function of the same name once per row. Apart from
 * the number format table, the inputs are plain strings that pass through inhalt_lesen first, so a
 * reading error also surfaces in the similarity, display and price tests. The tests share no state
 * and can run in any order.
 */
#include <QRegularExpression>
#include <QTest>
#include <QVariant>

#include "einheiten.h"

using namespace einheiten;

namespace {

// Builds an Inhalt by hand, so the formatting can be checked with amounts that did not come out of
// a text. The values are assigned by position, and einheit and basis are both strings, so swapping
// them would still compile. The last member, the matched text, stays empty.
Inhalt inhalt(double menge, const QString& einheit, const QString& basis, int gebinde, double gesamt) {
  return Inhalt{menge, einheit, basis, gebinde, gesamt, QString()};
}

}  // namespace

class TestEinheiten : public QObject {
  Q_OBJECT

 private slots:
  // The pattern matches any message, so one warning fails the running test. Qt Test drops this
  // setting after each test function, which is why it is made in init and not once at the start.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
  void inhalt_lesen_liest_data();
  void inhalt_lesen_liest();
  void inhalt_lesen_findet_nichts_data();
  void inhalt_lesen_findet_nichts();
  void inhalt_lesen_lange_zahlenkette();
  void mengen_aehnlichkeit_vergleicht_data();
  void mengen_aehnlichkeit_vergleicht();
  void vergleichbar_nur_gleiche_basis();
  void als_text_schreibt_data();
  void als_text_schreibt();
  void als_text_zahlformat_data();
  void als_text_zahlformat();
  void grundpreis_rechnet_data();
  void grundpreis_rechnet();
};

// menge and einheit are the amount as written, gebinde is the pack count, and gesamt is menge
// times gebinde converted to basis. In the first row 0.5 l is 500 ml, and 12 of them give 6000 ml.
// treffer is the part of the text that was recognised.
void TestEinheiten::inhalt_lesen_liest_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("menge");
  QTest::addColumn<QString>("einheit");
  QTest::addColumn<QString>("basis");
  QTest::addColumn<int>("gebinde");
  QTest::addColumn<double>("gesamt");
  QTest::addColumn<QString>("treffer");

  QTest::newRow("pack") << "Wasser 12 x 0,5 l" << 0.5 << "l" << "ml" << 12 << 6000.0 << "12 x 0,5 l";
  QTest::newRow("pack ohne leerzeichen") << "3 x 500g" << 500.0 << "g" << "g" << 3 << 1500.0 << "3 x 500g";
  QTest::newRow("pack gross x") << "2X1kg" << 1.0 << "kg" << "g" << 2 << 2000.0 << "2X1kg";
  QTest::newRow("pack mal zeichen") << QStringLiteral("Tomaten 6 × 400 g") << 400.0 << "g" << "g" << 6 << 2400.0
                                    << QStringLiteral("6 × 400 g");
  QTest::newRow("pack stern") << "4*250 ml" << 250.0 << "ml" << "ml" << 4 << 1000.0 << "4*250 ml";
  // The input has no-break spaces, but the hit is expected with ordinary ones.
  QTest::newRow("pack feste leerzeichen") << QStringLiteral("12\u00A0x\u00A00,5\u00A0l") << 0.5 << "l" << "ml" << 12
                                          << 6000.0 << "12 x 0,5 l";
  // A count such as "6er" multiplies an amount found elsewhere: 6 times 1500 ml is 9000 ml. The
  // hit covers the amount alone, not the count.
  QTest::newRow("zahl er vervielfacht") << "6er Pack Wasser 1,5 l" << 1.5 << "l" << "ml" << 6 << 9000.0 << "1,5 l";
  // Pieces are already a total, so the count is ignored: 10, not 4 times 10. The unit is
  // recognised as "st", and the hit ends before the umlaut.
  QTest::newRow("zahl er nie bei stueck") << QStringLiteral("4er Pack Batterien 10 Stück") << 10.0 << "st" << "stk"
                                          << 1 << 10.0 << "10 St";
  // "kgs" is no known unit and is not cut down to "kg". The search goes on to "1 l", and the 6
  // still applies.
  QTest::newRow("unbekannte einheit uebersprungen") << "6er Pack 10 kgs 1 l" << 1.0 << "l" << "ml" << 6 << 6000.0
                                                    << "1 l";
  // The 3 belongs to an amount that was rejected, so it must not carry over to the 2 l.
  QTest::newRow("pack mit unbekannter einheit") << "3 x 5 Becher 2 l" << 2.0 << "l" << "ml" << 1 << 2000.0 << "2 l";
  QTest::newRow("stueck") << QStringLiteral("Eier 10 Stück") << 10.0 << "st" << "stk" << 1 << 10.0 << "10 St";
  // With no other amount the count itself becomes the amount. gebinde stays 1, otherwise the total
  // would be 36.
  QTest::newRow("nur zahl er") << "6er Eier" << 6.0 << "stk" << "stk" << 1 << 6.0 << "6er";
  QTest::newRow("zahl bindestrich er") << "6-er Eier" << 6.0 << "stk" << "stk" << 1 << 6.0 << "6-er";
  QTest::newRow("zahl leerzeichen er") << "Eier 6 er" << 6.0 << "stk" << "stk" << 1 << 6.0 << "6 er";
  QTest::newRow("kilogramm") << "Mehl 2,5 kg" << 2.5 << "kg" << "g" << 1 << 2500.0 << "2,5 kg";
  // Lengths are totalled in metres, not in the smaller unit: 300 cm gives 3.0.
  QTest::newRow("zentimeter") << "Kabel 300 cm" << 300.0 << "cm" << "m" << 1 << 3.0 << "300 cm";
  QTest::newRow("milligramm") << "Tablette 250 mg" << 250.0 << "mg" << "g" << 1 << 0.25 << "250 mg";
  // Thousands are grouped as in prices; a decimal stays a decimal.
  QTest::newRow("tausender punkt") << "Zucker 1.000 g" << 1000.0 << "g" << "g" << 1 << 1000.0 << "1.000 g";
  // With two different separators the last one is the decimal mark, so 1000.5 kg gives 1000500 g.
  // The next row checks the same with the roles swapped.
  QTest::newRow("tausender mit dezimal") << "1.000,5 kg" << 1000.5 << "kg" << "g" << 1 << 1000500.0 << "1.000,5 kg";
  QTest::newRow("englisch mit dezimal") << "1,000.5 kg" << 1000.5 << "kg" << "g" << 1 << 1000500.0 << "1,000.5 kg";
  QTest::newRow("tausender leerzeichen") << "Zucker 1 000 g" << 1000.0 << "g" << "g" << 1 << 1000.0 << "1 000 g";
  QTest::newRow("tausender leerzeichen mit dezimal") << "Sand 1 000,5 kg" << 1000.5 << "kg" << "g" << 1 << 1000500.0
                                                     << "1 000,5 kg";
  QTest::newRow("pack tausender leerzeichen") << QStringLiteral("2 x 1\u00A0000 ml") << 1000.0 << "ml" << "ml" << 2
                                              << 2000.0 << "2 x 1 000 ml";
  QTest::newRow("mehrere gruppen") << "Sand 2.000.000 g" << 2000000.0 << "g" << "g" << 1 << 2000000.0
                                   << "2.000.000 g";
  QTest::newRow("komma dezimal") << "Saft 1,5 l" << 1.5 << "l" << "ml" << 1 << 1500.0 << "1,5 l";
  QTest::newRow("punkt dezimal") << "Milch 0.5 l" << 0.5 << "l" << "ml" << 1 << 500.0 << "0.5 l";
  // Three digits after a comma could be a thousands group, but a group cannot follow a leading
  // zero. This is 0.75 l, not 750 l.
  QTest::newRow("fuehrende null keine gruppe") << "Wein 0,750 l" << 0.75 << "l" << "ml" << 1 << 750.0 << "0,750 l";
  // A group has exactly three digits, so four make the point a decimal mark.
  QTest::newRow("vier nachkommastellen") << "Gold 1.0000 g" << 1.0 << "g" << "g" << 1 << 1.0 << "1.0000 g";
  QTest::newRow("quadratmeter m2") << "Fliesen 10 m2" << 10.0 << "m2" << "m2" << 1 << 10.0 << "10 m2";
  // einheit keeps the spelling of the text, while basis is the common "m2" that makes the
  // spellings comparable.
  QTest::newRow("quadratmeter hoch zwei") << QStringLiteral("Folie 10 m²") << 10.0 << QStringLiteral("m²") << "m2" << 1
                                          << 10.0 << QStringLiteral("10 m²");
  QTest::newRow("quadratmeter qm") << "10 qm" << 10.0 << "qm" << "m2" << 1 << 10.0 << "10 qm";
  QTest::newRow("meter") << "10 m" << 10.0 << "m" << "m" << 1 << 10.0 << "10 m";
  // "m2" must not be taken out of "m20"; the reading falls back to plain metres.
  QTest::newRow("meter vor zahl 20") << "10 m20" << 10.0 << "m" << "m" << 1 << 10.0 << "10 m";
  // The unit is returned in lower case, the hit in the case of the text.
  QTest::newRow("gross geschrieben") << "5 LITER" << 5.0 << "liter" << "ml" << 1 << 5000.0 << "5 LITER";
  QTest::newRow("erste bekannte einheit") << "Artikel 4711 Dose" << 4711.0 << "dose" << "stk" << 1 << 4711.0
                                          << "4711 Dose";
  // A pack count has to stand directly before the x. Here "2 Stück" is a complete amount of its
  // own, and the first hit wins over the 500 g.
  QTest::newRow("pack nur direkt vor x") << QStringLiteral("2 Stück x 500 g") << 2.0 << "st" << "stk" << 1 << 2.0
                                         << "2 St";
}

void TestEinheiten::inhalt_lesen_liest() {
  QFETCH(QString, text);
  QFETCH(double, menge);
  QFETCH(QString, einheit);
  QFETCH(QString, basis);
  QFETCH(int, gebinde);
  QFETCH(double, gesamt);
  QFETCH(QString, treffer);

  const std::optional<Inhalt> gelesen = inhalt_lesen(text);
  // Ends the test function when nothing was read, so the lines below never dereference an empty
  // optional.
  QVERIFY(gelesen.has_value());
  QCOMPARE(gelesen->menge, menge);
  QCOMPARE(gelesen->einheit, einheit);
  QCOMPARE(gelesen->basis, basis);
  QCOMPARE(gelesen->gebinde, gebinde);
  QCOMPARE(gelesen->gesamt, gesamt);
  QCOMPARE(gelesen->text, treffer);
}

void TestEinheiten::inhalt_lesen_findet_nichts_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("einheit nicht nach leerzeichen") << "2,5-kg-Beutel";
  // Neither number may start an amount: the 12 follows a point, the 500 a letter.
  QTest::newRow("zahl nach buchstabe oder punkt") << "Art.12x500g";
  // The 5 is the tail of a broken decimal and must not be read as 5 kg.
  QTest::newRow("zahl nach komma") << "Preis,5 kg";
  // "er" counts only as a whole word, unlike in "Eier 6 er" above.
  QTest::newRow("er mitten im wort") << "6 erdbeeren";
  QTest::newRow("ohne menge") << "Gutes Produkt";
  QTest::newRow("nur unbekannte einheit") << "12 Becher";
  QTest::newRow("leer") << "";
}

void TestEinheiten::inhalt_lesen_findet_nichts() {
  QFETCH(QString, text);
  QVERIFY(!inhalt_lesen(text).has_value());
}

// A long chain of blank-separated groups without a unit: every group could start an amount,
// and each such start must not read the rest of the chain again.
void TestEinheiten::inhalt_lesen_lange_zahlenkette() {
  // The chain has 50000 groups. Rereading the rest from each start would take about 50000 * 50000
  // / 2, or 1.25 billion, group steps, so a quadratic reader shows up as a run that does not
  // finish in reasonable time.
  const QString kette = QStringLiteral("123 ").repeated(50000) + QLatin1Char('#');
  QVERIFY(!inhalt_lesen(kette).has_value());
}

// The expected value is the smaller total divided by the larger one, for example 500 g / 1000 g =
// 0.5. It is 0 when the bases differ or a content is missing.
void TestEinheiten::mengen_aehnlichkeit_vergleicht_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  QTest::addColumn<double>("aehnlichkeit");

  QTest::newRow("gleicher gesamtinhalt") << "12 x 0,5 l" << "6 x 1 l" << 1.0;
  QTest::newRow("halb") << "500 g" << "1 kg" << 0.5;
  QTest::newRow("viertel") << "2,5 kg" << "10 kg" << 0.25;
  QTest::newRow("auf vier stellen") << "1 kg" << "3 kg" << 0.3333;
  // Both totals are 1000, in ml and in g, so equal numbers alone must not count as similar.
  QTest::newRow("andere basis") << "1 l" << "1 kg" << 0.0;
  QTest::newRow("ohne inhalt") << "1 kg" << "" << 0.0;
  QTest::newRow("gesamt null") << "0 g" << "1 kg" << 0.0;
  QTest::newRow("zahl er und stueck") << "6er" << QStringLiteral("6 Stück") << 1.0;
}

void TestEinheiten::mengen_aehnlichkeit_vergleicht() {
  QFETCH(QString, a);
  QFETCH(QString, b);
  QFETCH(double, aehnlichkeit);
  const double ist = mengen_aehnlichkeit(inhalt_lesen(a), inhalt_lesen(b));
  // Exact: the result is rounded to 4 places, and duplicates are decided at 0.995.
  QVERIFY2(ist == aehnlichkeit, qPrintable(QString::number(ist, 'g', 17)));
  // Swapping the two sides must not change the result.
  QVERIFY(mengen_aehnlichkeit(inhalt_lesen(b), inhalt_lesen(a)) == aehnlichkeit);
}

void TestEinheiten::vergleichbar_nur_gleiche_basis() {
  QVERIFY(vergleichbar(inhalt_lesen("500 g"), inhalt_lesen("2 kg")));
  QVERIFY(!vergleichbar(inhalt_lesen("500 g"), inhalt_lesen("1 l")));
  QVERIFY(!vergleichbar(inhalt_lesen("500 g"), std::nullopt));
  // Two missing contents are not comparable, although two empty optionals would compare equal.
  QVERIFY(!vergleichbar(std::nullopt, std::nullopt));
}

void TestEinheiten::als_text_schreibt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("anzeige");
  QTest::newRow("pack") << "Wasser 12 x 0,5 l" << QStringLiteral("12 × 0,5 l");
  QTest::newRow("einzeln") << "Mehl 2,5 kg" << "2,5 kg";
  QTest::newRow("zahl er") << "6er Eier" << "6 stk";
  // The text is built from the fields, not from the hit: the 6 appears although the hit was just
  // "1,5 l".
  QTest::newRow("gebinde aus zahl er") << "6er Pack 1,5 l" << QStringLiteral("6 × 1,5 l");
  QTest::newRow("nichts") << "ohne Inhalt" << "";
}

void TestEinheiten::als_text_schreibt() {
  QFETCH(QString, text);
  QFETCH(QString, anzeige);
  QCOMPARE(als_text(inhalt_lesen(text)), anzeige);
}

// Amounts show at most six significant digits with a decimal comma. From a million upwards and
// below 0.0001 the exponent form appears, so 1234567 becomes 1,23457e+06.
void TestEinheiten::als_text_zahlformat_data() {
  QTest::addColumn<double>("menge");
  QTest::addColumn<int>("gebinde");
  QTest::addColumn<QString>("anzeige");
  QTest::newRow("ganze zahl ohne nachkomma") << 500.0 << 1 << "500 g";
  QTest::newRow("sechs stellen") << 0.1234567 << 1 << "0,123457 g";
  QTest::newRow("exponent ab million") << 1234567.0 << 1 << "1,23457e+06 g";
  QTest::newRow("exponent unter zehntausendstel") << 0.00005 << 1 << "5e-05 g";
  QTest::newRow("gebinde eins ohne mal") << 2.0 << 1 << "2 g";
  QTest::newRow("gebinde") << 2.0 << 3 << QStringLiteral("3 × 2 g");
}

void TestEinheiten::als_text_zahlformat() {
  QFETCH(double, menge);
  QFETCH(int, gebinde);
  QFETCH(QString, anzeige);
  QCOMPARE(als_text(inhalt(menge, QStringLiteral("g"), QStringLiteral("g"), gebinde, menge * gebinde)), anzeige);
  QCOMPARE(als_text(std::nullopt), QString());
}

// The price is divided by the total and scaled to the unit on the label: 2.49 / 500 g * 1000 =
// 4.98 per kg. Metres, square metres and pieces are not scaled. An invalid QVariant stands for a
// missing price or result.
void TestEinheiten::grundpreis_rechnet_data() {
  QTest::addColumn<QVariant>("preis");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("grund");
  QTest::addColumn<QString>("beschriftung");

  QTest::newRow("gramm") << QVariant(2.49) << "500 g" << QVariant(4.98) << QStringLiteral("€/kg");
  QTest::newRow("stueck") << QVariant(1.99) << QStringLiteral("10 Stück") << QVariant(0.199) << QStringLiteral("€/Stück");
  QTest::newRow("pack") << QVariant(3.0) << "12 x 0,5 l" << QVariant(0.5) << QStringLiteral("€/l");
  QTest::newRow("flaeche") << QVariant(5.0) << "10 m2" << QVariant(0.5) << QStringLiteral("€/m²");
  // 300 cm are 3 m, and the result stays the unrounded 4/3.
  QTest::newRow("laenge") << QVariant(4.0) << "Kabel 300 cm" << QVariant(4.0 / 3.0) << QStringLiteral("€/m");
  QTest::newRow("ohne preis") << QVariant() << "500 g" << QVariant() << "";
  QTest::newRow("ohne inhalt") << QVariant(1.99) << "Gutes Produkt" << QVariant() << "";
  // A total of zero cannot be a divisor, so neither a value nor a label comes back.
  QTest::newRow("gesamt null") << QVariant(1.99) << "0 g" << QVariant() << "";
}

void TestEinheiten::grundpreis_rechnet() {
  QFETCH(QVariant, preis);
  QFETCH(QString, text);
  QFETCH(QVariant, grund);
  QFETCH(QString, beschriftung);
  const std::optional<double> p = preis.isValid() ? std::optional<double>(preis.toDouble()) : std::nullopt;
  const auto [wert, label] = grundpreis(p, inhalt_lesen(text));
  // Compares presence first, so a missing or surplus result fails here and the next line
  // dereferences only an existing value.
  QCOMPARE(wert.has_value(), grund.isValid());
  if (wert) QCOMPARE(*wert, grund.toDouble());
  QCOMPARE(label, beschriftung);
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEinheiten)
#include "test_einheiten.moc"

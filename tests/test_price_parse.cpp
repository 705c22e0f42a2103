/*
 * Feeds page texts to the price reader and compares amount, currency and raw text with the values
 * each row expects, then does the same for quantity tiers, promotions and the German number
 * format. Qt Test runs a slot once for each row of its table; the row fills named columns, and the
 * test fetches them by the same names. A value that may be missing travels as a QVariant, where an
 * invalid one means absent, and is compared with the optional the reader returns. The tests keep
 * no state between rows, so rows can be added, moved or run on their own.
 */
#include <QRegularExpression>
#include <QTest>
#include <QVariant>

#include "price_parse.h"

using namespace price_parse;

namespace {

// A default-built QVariant is invalid, while QVariant(0.0) is valid. Tables can therefore tell "no
// price" from "a price of zero", as the rows for "0" do.
const QVariant KEIN;  // null amount / no strike price / no discount

// The amount must be absent or equal; rounding to 4 places makes exact comparison possible.
void betrag_pruefen(std::optional<double> ist, const QVariant& soll) {
  // Presence is compared first, so an amount where none is due fails here. On failure QCOMPARE by
  // default leaves only this helper; the calling test goes on with the failure already recorded.
  QCOMPARE(ist.has_value(), soll.isValid());
  // When both sides are absent the check above has passed and there is nothing to read from the
  // optional. QCOMPARE gives doubles a tiny relative tolerance, about one part in 10^12, so a
  // difference in the fourth decimal still fails.
  if (ist) QCOMPARE(*ist, soll.toDouble());
}

// "" stands for no currency: the reader never yields an empty currency text.
QString waehrung_text(const std::optional<QString>& w) { return w.value_or(QString()); }

// The row's text read by find_price: amount, currency and raw text as the row says.
void find_price_pruefen() {
  // Every table that uses this helper must define these four columns with exactly these names and
  // types, since QFETCH looks them up by variable name in the current row.
  QFETCH(QString, text);
  QFETCH(QVariant, betrag);
  QFETCH(QString, waehrung);
  QFETCH(QString, roh);
  const Preisfund fund = find_price(text);
  betrag_pruefen(fund.betrag, betrag);
  QCOMPARE(waehrung_text(fund.waehrung), waehrung);
  // Compared even when no amount is due: "1\t234" yields no amount, yet its raw text must still
  // come back.
  QCOMPARE(fund.roh, roh);
}

// Writes tiers as "quantity=price" joined by " ; ", so one string comparison covers count, order,
// quantities and prices. The 'g' format drops trailing zeros: 7.49 stays "7.49" but 5.00 becomes
// "5", and expected texts must be written that way. No tiers give an empty string.
QString staffel_text(const Staffeln& staffeln) {
  QStringList teile;
  for (const Staffel& s : staffeln) teile << s.menge + QLatin1Char('=') + QString::number(s.preis, 'g', 12);
  return teile.join(QStringLiteral(" ; "));
}

}  // namespace

// Qt Test finds the tests through the private slots, so a test moved out of that section would no
// longer run. init() is special: it is called before each row, not once for the whole class.
class TestPriceParse : public QObject {
  Q_OBJECT

 private slots:
  // An invalid pattern only warns at match time; make it fail the test.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
  // A table belongs to its test by name alone: the slot x takes its rows from x_data, so the two
  // must be renamed together.
  void find_price_liest_data();
  void find_price_liest();
  void find_price_waehrung_data();
  void find_price_waehrung();
  void find_price_waehlt_data();
  void find_price_waehlt();
  void find_price_grosser_text_data();
  void find_price_grosser_text();
  void find_verified_price_prueft_data();
  void find_verified_price_prueft();
  void zahl_aus_daten_liest_data();
  void zahl_aus_daten_liest();
  void staffeln_aus_text_liest_data();
  void staffeln_aus_text_liest();
  // This slot and the others without a _data partner run once and build their own input.
  void staffel_block_hoechstens_45_zeichen();
  void staffeln_viele_verschiedene();
  void aktion_erkennen_entscheidet_data();
  void aktion_erkennen_entscheidet();
  void aktion_hinweis_auf_40_zeichen();
  void format_de_schreibt_data();
  void format_de_schreibt();
};

// Rows for the plain reader, mostly texts with one price: which separator means thousands and
// which decimals, cents split off from the whole part, and the many spellings of a currency. The
// raw text is the amount as read, not always a slice of the input.
void TestPriceParse::find_price_liest_data() {
  QTest::addColumn<QString>("text");
  // The column type is QVariant so that KEIN fits in. Numbers must be wrapped in QVariant(...) in
  // each row, because Qt Test rejects a value whose type differs from its column's.
  QTest::addColumn<QVariant>("betrag");
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("roh");

  // With two kinds of separator the last one is the decimal sign, so this row and the next both
  // give 1234.56 although point and comma swap roles.
  QTest::newRow("deutsch gruppiert") << "1.234,56 €" << QVariant(1234.56) << "EUR" << "1.234,56";
  QTest::newRow("englisch gruppiert") << "$1,234.56" << QVariant(1234.56) << "USD" << "1,234.56";
  QTest::newRow("apostroph") << "CHF 1'299.50" << QVariant(1299.5) << "CHF" << "1'299.50";
  QTest::newRow("leerzeichen gruppiert") << "1 234,56 £" << QVariant(1234.56) << "GBP" << "1 234,56";
  // A lone separator with exactly three digits after it groups thousands: "1.500" is 1500. With
  // one or two digits it is a decimal sign: "1.50" is 1.5.
  QTest::newRow("punkt tausender") << "1.500" << QVariant(1500.0) << "" << "1.500";
  QTest::newRow("komma tausender") << "12,345" << QVariant(12345.0) << "" << "12,345";
  QTest::newRow("punkt dezimal") << "1.50" << QVariant(1.5) << "" << "1.50";
  QTest::newRow("komma dezimal") << "12,5" << QVariant(12.5) << "" << "12,5";
  // Two digits after a blank are cents when a currency stands by. The raw text is put together
  // with a comma that the input does not have: "12 99 €" gives "12,99".
  QTest::newRow("geteilt danach") << "12 99 €" << QVariant(12.99) << "EUR" << "12,99";
  QTest::newRow("geteilt davor") << "€ 12 99" << QVariant(12.99) << "EUR" << "12,99";
  // The no-break space and the narrow no-break space must act like an ordinary blank, both inside
  // the amount and before the sign.
  QTest::newRow("geteilt mit festen leerzeichen") << QStringLiteral("12\u00A099\u202F€") << QVariant(12.99) << "EUR"
                                                  << "12,99";
  // Three digits after the blank form a thousands group, so this is 12999 and not 12 with cents.
  QTest::newRow("drei ziffern nicht geteilt") << "12 999 €" << QVariant(12999.0) << "EUR" << "12 999";
  // The amount per unit after a slash gives way to the other one. In the next row it is the only
  // amount and is taken all the same.
  QTest::newRow("grundpreis verliert") << "1,99 € (3,98 € / kg)" << QVariant(1.99) << "EUR" << "1,99";
  QTest::newRow("grundpreis allein") << "3,98 €/kg" << QVariant(3.98) << "EUR" << "3,98";
  // Only the slash form is treated as a unit price. With "je kg" the first amount counts as
  // ordinary and wins by coming first.
  QTest::newRow("je ist kein grundpreis") << "3,98 € je kg 1,99 €" << QVariant(3.98) << "EUR" << "3,98";
  // The 2 comes first but has no currency, so the amount next to the sign wins.
  QTest::newRow("zahl bei waehrung") << "2 für 5 €" << QVariant(5.0) << "EUR" << "5";
  // The currency has to come from the chosen amount: EUR from 9,99 €, not USD from the old price
  // before it.
  QTest::newRow("jetzt nach statt") << "statt 12,99 $ jetzt 9,99 €" << QVariant(9.99) << "EUR" << "9,99";
  // A currency word inside a longer word is no currency.
  QTest::newRow("europa") << "Europa 2024" << QVariant(2024.0) << "" << "2024";
  QTest::newRow("teuro vor dollar") << "Teuro 12,99 $" << QVariant(12.99) << "USD" << "12,99";
  QTest::newRow("wort direkt an zahl") << "12,99EUR" << QVariant(12.99) << "EUR" << "12,99";
  QTest::newRow("wort vor zahl") << "EUR 5" << QVariant(5.0) << "EUR" << "5";
  QTest::newRow("klein geschrieben") << "5 chf" << QVariant(5.0) << "CHF" << "5";
  // A tab does not group thousands. The digits are found and kept as raw text, but no amount is
  // made of them.
  QTest::newRow("tabulator in gruppe") << "1\t234" << KEIN << "" << "1\t234";
  // More than three digits after a separator are decimals, never a thousands group.
  QTest::newRow("vier nachkommastellen") << "0,1583 € / Stück" << QVariant(0.1583) << "EUR" << "0,1583";
  QTest::newRow("vier nachkommastellen punkt") << "29.1583" << QVariant(29.1583) << "" << "29.1583";
  // The comma further on settles the point as a thousands separator, so four decimals can follow a
  // grouped whole part.
  QTest::newRow("gruppiert mit vier nachkommastellen") << "1.234,5678 €" << QVariant(1234.5678) << "EUR"
                                                       << "1.234,5678";
  // The missing zero is supplied for the value only; the raw text stays ",99".
  QTest::newRow("ohne fuehrende ziffer komma") << ",99 €" << QVariant(0.99) << "EUR" << ",99";
  QTest::newRow("ohne fuehrende ziffer punkt") << "(.75 €)" << QVariant(0.75) << "EUR" << ".75";
  // With no digit in front, three digits cannot be a thousands group: this is 0.75, not 750.
  QTest::newRow("ohne fuehrende ziffer drei stellen") << ",750 €" << QVariant(0.75) << "EUR" << ",750";
  // A point right after a letter ends a word. Taken as a decimal sign it would turn 12 into 0.12.
  QTest::newRow("punkt nach buchstabe") << "Art.12" << QVariant(12.0) << "" << "12";
  // Cents in an element of their own.
  QTest::newRow("cent nach punkt") << "119. 95 €" << QVariant(119.95) << "EUR" << "119.95";
  QTest::newRow("cent nach komma gruppiert") << "1.837, 32 €" << QVariant(1837.32) << "EUR" << "1.837,32";
  QTest::newRow("cent nach trenner waehrung davor") << "€ 1.837,\n32" << QVariant(1837.32) << "EUR" << "1.837,32";
  // The currency sign stands where the decimal sign would be, so the two digits after it are
  // cents: 35.99.
  QTest::newRow("cent nach zeichen") << "35€ 99" << QVariant(35.99) << "EUR" << "35,99";
  // The 10 has a sign of its own and is a second amount; read as cents it would give 5.10.
  QTest::newRow("zwei betraege bleiben") << "5 € 10 €" << QVariant(5.0) << "EUR" << "5";
  // The percent sign keeps 20 from being read as cents, which would give 35.20.
  QTest::newRow("prozent nach zeichen") << "35 € 20 %" << QVariant(35.0) << "EUR" << "35";
  // The digits after "10. " run on into ",99", so they are an amount of their own and not the
  // cents of 10.
  QTest::newRow("datum ohne waehrung") << "ab 10. 12,99 €" << QVariant(12.99) << "EUR" << "12,99";
  // Currency words and signs.
  QTest::newRow("euro wort") << "12,99 Euro" << QVariant(12.99) << "EUR" << "12,99";
  QTest::newRow("euro gross") << "EURO 5" << QVariant(5.0) << "EUR" << "5";
  // The point after "Fr" belongs to the currency. If it were taken into the number, 12.50 would be
  // read wrongly.
  QTest::newRow("franken davor") << "Fr. 12.50" << QVariant(12.5) << "CHF" << "12.50";
  QTest::newRow("franken danach") << "12.50 SFr." << QVariant(12.5) << "CHF" << "12.50";
  QTest::newRow("franken klein s") << "sFr. 3.20" << QVariant(3.2) << "CHF" << "3.20";
  // The comma separates "Fr." from the 3, so the number is left without a currency.
  QTest::newRow("fr ohne betrag") << "Lieferung Fr., 3 Stück" << QVariant(3.0) << "" << "3";
  QTest::newRow("real") << "R$ 12,99" << QVariant(12.99) << "BRL" << "12,99";
  QTest::newRow("hongkong dollar") << "5 HK$" << QVariant(5.0) << "HKD" << "5";
  QTest::newRow("us dollar") << "US$ 5" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("aegyptisches pfund") << QStringLiteral("E£ 20") << QVariant(20.0) << "EGP" << "20";
  QTest::newRow("franken ohne punkt") << "1 SFr" << QVariant(1.0) << "CHF" << "1";
  QTest::newRow("pfund als wort") << "1 pound" << QVariant(1.0) << "GBP" << "1";
  QTest::newRow("pfund mehrzahl") << "2 Pounds" << QVariant(2.0) << "GBP" << "2";
  QTest::newRow("sterling kurz") << "1 stg" << QVariant(1.0) << "GBP" << "1";
  QTest::newRow("pfund vollbreit") << QStringLiteral("1 \uFFE1") << QVariant(1.0) << "GBP" << "1";
  // The escape takes exactly four hex digits: this is the fullwidth dollar sign U+FF04 followed by
  // the digit 5.
  QTest::newRow("dollar vollbreit") << QStringLiteral("\uFF045") << QVariant(5.0) << "USD" << "5";
  // A dash after the separator means no cents. Neither separator nor dash goes into the raw text.
  QTest::newRow("franken strich") << QStringLiteral("CHF 5.–") << QVariant(5.0) << "CHF" << "5";
  QTest::newRow("franken punkt davor") << "Fr. 5.50" << QVariant(5.5) << "CHF" << "5.50";
  // The curly apostrophe groups like the straight one, and the raw text is given with the straight
  // one. The thin space two rows on likewise becomes an ordinary blank.
  QTest::newRow("typografischer apostroph") << QStringLiteral("1\u2019299.50 CHF") << QVariant(1299.5) << "CHF"
                                            << "1'299.50";
  QTest::newRow("schmales leerzeichen gruppiert") << QStringLiteral("12\u2009345,67 €") << QVariant(12345.67) << "EUR"
                                                  << "12 345,67";
  QTest::newRow("euros") << "5 euros" << QVariant(5.0) << "EUR" << "5";
  QTest::newRow("yen") << QStringLiteral("¥1,200") << QVariant(1200.0) << "JPY" << "1,200";
  // Whole amounts: a currency next to them or the dash for no cents.
  QTest::newRow("ganz euro") << "24 €" << QVariant(24.0) << "EUR" << "24";
  QTest::newRow("ganz gruppiert") << "1.299 €" << QVariant(1299.0) << "EUR" << "1.299";
  QTest::newRow("ganz zeichen davor") << "€ 89" << QVariant(89.0) << "EUR" << "89";
  QTest::newRow("ganz mit strich") << "12,-" << QVariant(12.0) << "" << "12";
  QTest::newRow("ganz franken mit strich") << QStringLiteral("CHF 45.–") << QVariant(45.0) << "CHF" << "45";
  QTest::newRow("leer") << "" << KEIN << "" << "";
  // Without a digit nothing is reported: the currency stays absent although the text has a euro
  // sign.
  QTest::newRow("ohne ziffern") << "nur € ohne Zahl" << KEIN << "" << "";
}

void TestPriceParse::find_price_liest() { find_price_pruefen(); }

// A dollar sign with a country's letters attached or beside it, or an ISO code next to the
// amount, names that country's currency; the US dollar is only "$", "US$", "US $" and "USD".
void TestPriceParse::find_price_waehrung_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("betrag");
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("roh");

  QTest::newRow("CA$") << "CA$1.23" << QVariant(1.23) << "CAD" << "1.23";
  QTest::newRow("CAN$") << "CAN$1.23" << QVariant(1.23) << "CAD" << "1.23";
  QTest::newRow("CDN$") << "CDN$ 24.99" << QVariant(24.99) << "CAD" << "24.99";
  QTest::newRow("C$") << "C$ 5" << QVariant(5.0) << "CAD" << "5";
  // Two country letters may be set off from the sign by a blank. A single letter may not, as the
  // row "A $5 gift card" shows.
  QTest::newRow("AU $") << "AU $59.95" << QVariant(59.95) << "AUD" << "59.95";
  QTest::newRow("A$") << "A$10" << QVariant(10.0) << "AUD" << "10";
  QTest::newRow("NZD $") << "NZD $100.70" << QVariant(100.7) << "NZD" << "100.70";
  QTest::newRow("SGD$") << "SGD$4.90" << QVariant(4.9) << "SGD" << "4.90";
  QTest::newRow("$ SGD") << "$ SGD4.90" << QVariant(4.9) << "SGD" << "4.90";
  QTest::newRow("S$") << "S$ 12" << QVariant(12.0) << "SGD" << "12";
  // The code behind the amount is more exact than the bare "$" before it and decides the currency.
  QTest::newRow("code nach betrag") << "$1,190.00 AUD" << QVariant(1190.0) << "AUD" << "1,190.00";
  QTest::newRow("RD$") << "1 RD$" << QVariant(1.0) << "DOP" << "1";
  QTest::newRow("J$") << "1 J$" << QVariant(1.0) << "JMD" << "1";
  QTest::newRow("$U") << "1 $U" << QVariant(1.0) << "UYU" << "1";
  QTest::newRow("Z$") << "1 Z$" << QVariant(1.0) << "ZWL" << "1";
  QTest::newRow("HK$") << "HK$ 88" << QVariant(88.0) << "HKD" << "88";
  QTest::newRow("NT$") << "NT$ 1,200" << QVariant(1200.0) << "TWD" << "1,200";
  QTest::newRow("MX$") << "MX$ 250" << QVariant(250.0) << "MXN" << "250";
  // Unknown letters before the sign leave the currency open instead of falling back to the US
  // dollar; the amount is still read.
  QTest::newRow("unbekannte buchstaben") << "XY$ 5" << QVariant(5.0) << "" << "5";
  // Both amounts have a code, so the first one stays, with its own code.
  QTest::newRow("zwei codes") << "AED 8000 (USD 2179)" << QVariant(8000.0) << "AED" << "8000";
  // The lower-case "aud" is passed over and the sign decides. This differs from "5 chf" in the
  // first table, which is accepted in small letters.
  QTest::newRow("code klein ist kein code") << "aud 5 $" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("USD davor") << "USD 5" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("USD danach") << "5 USD" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("$") << "$5" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("US $") << "US $ 5" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("U$S") << "U$S 20" << QVariant(20.0) << "USD" << "20";
  QTest::newRow("wort vor $") << "ab $5" << QVariant(5.0) << "USD" << "5";
  // Here "A" is an English article. Without the blank, as in "A$10", the same letter names the
  // Australian dollar.
  QTest::newRow("einzelbuchstabe mit leerzeichen") << "A $5 gift card" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("dollar und euro daneben") << "$5 (ca. 4,60 €)" << QVariant(5.0) << "USD" << "5";
  QTest::newRow("euro vor dollar") << "12,99 € (15 $)" << QVariant(12.99) << "EUR" << "12,99";
}

void TestPriceParse::find_price_waehrung() { find_price_pruefen(); }

// Which of several amounts a person reads as the price: cents set apart, the lower bound of a
// range, the amount after "jetzt" rather than the old one.
void TestPriceParse::find_price_waehlt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("betrag");
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("roh");

  // The point and blank are enough to join cents, even without a currency. In the date two rows
  // down another point follows the 12, so nothing is joined and 24 stays.
  QTest::newRow("cent nach punkt") << "36. 24" << QVariant(36.24) << "" << "36.24";
  QTest::newRow("cent nach punkt dreistellig") << "559. 99" << QVariant(559.99) << "" << "559.99";
  QTest::newRow("datum bleibt") << "am 24. 12. 2024" << QVariant(24.0) << "" << "24";
  // Only the 50 touches the euro sign, yet the lower bound wins and takes the currency over from
  // the upper one.
  QTest::newRow("bereich englisch") << "From 26 to 50 €" << QVariant(26.0) << "EUR" << "26";
  QTest::newRow("bereich deutsch") << "von 26 bis 50 €" << QVariant(26.0) << "EUR" << "26";
  QTest::newRow("bereich strich") << "26 - 50 €" << QVariant(26.0) << "EUR" << "26";
  QTest::newRow("bereich halbgeviert") << QStringLiteral("10–20 €") << QVariant(10.0) << "EUR" << "10";
  QTest::newRow("ab") << "ab 26 €" << QVariant(26.0) << "EUR" << "26";
  // The 24 is glued to a letter and so is part of a model name, not the lower bound of a range.
  QTest::newRow("modell vor strich") << "Galaxy S24 - 799 €" << QVariant(799.0) << "EUR" << "799";
  // A range has to rise. 2000 is more than 49,99, so the dash only separates and the amount with
  // the currency wins.
  QTest::newRow("groesserer vor strich") << "2000 - 49,99 €" << QVariant(49.99) << "EUR" << "49,99";
  QTest::newRow("bereich mit cent") << QStringLiteral("12,99 – 19,99 €") << QVariant(12.99) << "EUR" << "12,99";
  // 2 is less than 9,99 and would pass as a lower bound, but it belongs to the "3 für 2" offer.
  QTest::newRow("aktion vor strich") << "3 für 2 - 9,99 €" << QVariant(9.99) << "EUR" << "9,99";
  QTest::newRow("was now") << "Was $120.00 Now $60.00" << QVariant(60.0) << "USD" << "60.00";
  QTest::newRow("statt nur") << "Statt 15,99 € nur 12,99 €" << QVariant(12.99) << "EUR" << "12,99";
  // A word for the old price is enough to set its amount aside, with no "jetzt" or "nur" before
  // the other one.
  QTest::newRow("uvp") << "UVP 15,99 € 12,99 €" << QVariant(12.99) << "EUR" << "12,99";
  QTest::newRow("rrp") << QStringLiteral("RRP £20 Our price £15") << QVariant(15.0) << "GBP" << "15";
  // Without an old price before it, "nur" gives no preference; otherwise the shipping cost would
  // be taken for the price.
  QTest::newRow("nur allein") << "Preis 29,99 € Versand nur 3,95 €" << QVariant(29.99) << "EUR" << "29,99";
  QTest::newRow("nur noch stueck") << "Nur noch 3 Stück, 12,99 €" << QVariant(12.99) << "EUR" << "12,99";
  // An old price is set aside only in favour of another amount. Alone, it is still the result.
  QTest::newRow("statt allein") << "statt 15,99 €" << QVariant(15.99) << "EUR" << "15,99";
  // "statt" counts only as a word of its own. Matched inside "Werkstatt" it would mark 5 € as old
  // and give 7.
  QTest::newRow("wortteil statt") << "Werkstatt 5 € Preis 7 €" << QVariant(5.0) << "EUR" << "5";
}

void TestPriceParse::find_price_waehlt() { find_price_pruefen(); }

// Each piece is repeated into one long text. In the last two rows every amount is of a kind that
// normally gives way, so the reader has to fall back to the first one. The blank at the end keeps
// the copies apart.
void TestPriceParse::find_price_grosser_text_data() {
  QTest::addColumn<QString>("stueck");
  QTest::addColumn<QVariant>("betrag");
  QTest::newRow("kleine preise") << QStringLiteral("1€ ") << QVariant(1.0);
  QTest::newRow("nur grundpreise") << QStringLiteral("1€/m ") << QVariant(1.0);
  QTest::newRow("nur alte preise") << QStringLiteral("UVP 1€ ") << QVariant(1.0);
}

// Page results reach the reader whole; its speed on such texts is measured in bench_preis.
void TestPriceParse::find_price_grosser_text() {
  QFETCH(QString, stueck);
  QFETCH(QVariant, betrag);
  // Whole-number division keeps the text at or just under 400,000 characters: "1€ " has 3, so it
  // is repeated 133,333 times. A piece must not be empty, or this divides by zero.
  const QString text = stueck.repeated(400 * 1000 / stueck.size());
  betrag_pruefen(find_price(text).betrag, betrag);
}

// Rows for the strict reader, which gives an amount only when selector, currency, wording or the
// structured flag shows that the number is a price. A refusal leaves the amount absent but keeps
// the raw text.
void TestPriceParse::find_verified_price_prueft_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<bool>("strukturiert");
  QTest::addColumn<QVariant>("betrag");
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("roh");

  QTest::newRow("preis selektor") << "12,99" << "div.price" << false << QVariant(12.99) << "" << "12,99";
  QTest::newRow("titel ohne preis") << "Menge: 12" << "span.title" << false << KEIN << "" << "12";
  QTest::newRow("nur preis mit brutto") << "Preis: 12,99 brutto" << "" << false << QVariant(12.99) << "" << "12,99";
  QTest::newRow("nur preis mit beschriftung") << "VK (netto): 12,99" << "" << false << QVariant(12.99) << ""
                                              << "12,99";
  QTest::newRow("nur preis inkl mwst") << "12,99 inkl. MwSt." << "" << false << QVariant(12.99) << "" << "12,99";
  // The text has 6 + 40 + 5 = 51 characters. Its words alone would pass as in the rows above; the
  // length is what gets it refused.
  QTest::newRow("nur preis zu lang") << QStringLiteral("Preis:") + QString(40, QLatin1Char(' ')) + "12,99" << ""
                                     << false << KEIN << "" << "12,99";
  // A percentage is refused even where the selector speaks for a price. In the next row it is
  // merely skipped, because a real amount follows.
  QTest::newRow("prozent unter preis selektor") << "-20%" << "div.price" << false << KEIN << "" << "20";
  QTest::newRow("prozent mit waehrung") << "5 % Rabatt, jetzt 9,99 €" << "" << false << QVariant(9.99) << "EUR"
                                        << "9,99";
  // A title selector outweighs even a currency sign, since titles often contain amounts. If the
  // selector also names a price, as in the next row, the amount is accepted.
  QTest::newRow("titel trotz waehrung") << "12,99 €" << "h1.product-title" << false << KEIN << "" << "12,99";
  QTest::newRow("titel und preis selektor") << "12,99" << "h2 .price" << false << QVariant(12.99) << "" << "12,99";
  QTest::newRow("h1 als token") << "12" << "h1" << false << KEIN << "" << "12";
  // "h1" has to stand as a whole token in the selector; inside "h1x" it does not mark a heading.
  QTest::newRow("h1 in laengerem namen") << "12" << "div.h1x" << false << QVariant(12.0) << "" << "12";
  QTest::newRow("produktname") << "4,99" << "span.produkt_name" << false << KEIN << "" << "4,99";
  QTest::newRow("waehrung nimmt an") << "nur 4,99 € heute" << "" << false << QVariant(4.99) << "EUR" << "4,99";
  QTest::newRow("fliesstext abgelehnt") << "Lieferung in 3 Tagen" << "" << false << KEIN << "" << "3";
  QTest::newRow("europa abgelehnt") << "Europa 2024" << "" << false << KEIN << "" << "2024";
  QTest::newRow("null abgelehnt") << "0,00 €" << "" << false << KEIN << "" << "0,00";
  QTest::newRow("tabulator abgelehnt") << "1\t234" << "" << false << KEIN << "" << "1\t234";
  // One grouped amount is a plain price too: the currency sign often sits in a sibling element.
  QTest::newRow("gruppiert ohne waehrung") << "1.299,00" << "" << false << QVariant(1299.0) << "" << "1.299,00";
  QTest::newRow("leerzeichen gruppiert ohne waehrung") << "1 299,00" << "" << false << QVariant(1299.0) << ""
                                                       << "1 299,00";
  QTest::newRow("tausender ohne waehrung") << "12.345" << "" << false << QVariant(12345.0) << "" << "12.345";
  QTest::newRow("englisch gruppiert ohne waehrung") << "Preis: 1,099.99" << "" << false << QVariant(1099.99) << ""
                                                    << "1,099.99";
  QTest::newRow("ganz mit strich") << "12,-" << "" << false << QVariant(12.0) << "" << "12";
  QTest::newRow("ganz mit langem strich") << QStringLiteral("45.–") << "" << false << QVariant(45.0) << "" << "45";
  QTest::newRow("ganz franken mit strich") << QStringLiteral("CHF 45.–") << "" << false << QVariant(45.0) << "CHF"
                                           << "45";
  QTest::newRow("ganz ohne zeichen abgelehnt") << "Lieferzeit 12" << "" << false << KEIN << "" << "12";
  // Two amounts side by side leave open which is the price, so without a currency neither is
  // accepted.
  QTest::newRow("zwei gruppierte abgelehnt") << "1.299,00 1.199,00" << "" << false << KEIN << "" << "1.299,00";
  // Another country's dollar marks a price, but not in a currency of ours.
  QTest::newRow("fremde waehrung") << "R$ 12,99" << "" << false << QVariant(12.99) << "BRL" << "12,99";
  QTest::newRow("fremder dollar") << "CA$1.23" << "" << false << QVariant(1.23) << "CAD" << "1.23";
  // Three capital letters are not enough: "XXL" is no currency code and does not vouch for the
  // number.
  QTest::newRow("grosses wort ist kein code") << "XXL 12" << "" << false << KEIN << "" << "12";
  // With no digit in it the whole text comes back as raw, unlike find_price, which returns an
  // empty raw text in that case.
  QTest::newRow("ohne zahl") << "ausverkauft" << "" << false << KEIN << "" << "ausverkauft";
  QTest::newRow("leer") << "" << "" << false << KEIN << "" << "";
  QTest::newRow("nur leerzeichen") << QStringLiteral(" \u00A0 ") << "" << false << KEIN << "" << "";
  // The selector "@price" marks a value from page data. Such values get EUR even when the text
  // names no currency.
  QTest::newRow("daten selektor") << "38.41" << "@price" << false << QVariant(38.41) << "EUR" << "38.41";
  // In data the point is always the decimal sign: 1.234 here, where page text such as "12.345"
  // above is read as thousands.
  QTest::newRow("daten englisch") << "1.234" << "@price" << false << QVariant(1.234) << "EUR" << "1.234";
  QTest::newRow("daten null") << "0" << "@price" << false << KEIN << "" << "0";
  QTest::newRow("daten null mit stellen") << "0.00" << "@price" << false << KEIN << "" << "0.00";
  // Repeats of one amount count as that amount, but the raw text keeps all of them. The different
  // amounts two rows on give no price.
  QTest::newRow("daten wiederholt") << "39€ 39€ 39" << "@price" << false << QVariant(39.0) << "EUR" << "39€ 39€ 39";
  QTest::newRow("daten dreistellig wiederholt") << "109€ 109€ 109" << "@price" << false << QVariant(109.0) << "EUR"
                                               << "109€ 109€ 109";
  QTest::newRow("daten verschiedene") << "59.99 49.99" << "@price" << false << KEIN << "" << "59.99 49.99";
  QTest::newRow("daten rueckfall") << " 38,41 € " << "@price" << false << QVariant(38.41) << "EUR" << "38,41 €";
  // The flag makes the text read as data whatever the selector says, but here no currency is
  // assumed.
  QTest::newRow("strukturiert ohne waehrung") << "38.41" << "span.x" << true << QVariant(38.41) << "" << "38.41";
  // A negative number is refused as a price. The sign itself is read correctly, as the table for
  // zahl_aus_daten shows.
  QTest::newRow("strukturiert negativ") << "-5" << "" << true << KEIN << "" << "-5";
}

void TestPriceParse::find_verified_price_prueft() {
  QFETCH(QString, text);
  QFETCH(QString, selektor);
  QFETCH(bool, strukturiert);
  QFETCH(QVariant, betrag);
  QFETCH(QString, waehrung);
  QFETCH(QString, roh);
  const Preisfund fund = find_verified_price(text, selektor, strukturiert);
  betrag_pruefen(fund.betrag, betrag);
  QCOMPARE(waehrung_text(fund.waehrung), waehrung);
  QCOMPARE(fund.roh, roh);
}

// Rows for values from page data: the point is decimal, and only what cannot be read that way goes
// to the tolerant reader for page text. Zero and negative numbers are valid here; refusing them as
// prices is left to find_verified_price.
void TestPriceParse::zahl_aus_daten_liest_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("zahl");

  QTest::newRow("punkt dezimal") << "38.41" << QVariant(38.41);
  QTest::newRow("kein tausender raten") << "1.234" << QVariant(1.234);
  QTest::newRow("waehrung entfernt") << " 12.5 EUR" << QVariant(12.5);
  // The escape ends after four hex digits, so the text is a 1, a no-break space and three zeros:
  // 1000.
  QTest::newRow("feste leerzeichen") << QStringLiteral("1\u00A0000") << QVariant(1000.0);
  QTest::newRow("exponent") << "1e3" << QVariant(1000.0);
  QTest::newRow("vorzeichen") << "-5" << QVariant(-5.0);
  QTest::newRow("auf vier stellen") << "1.23456" << QVariant(1.2346);
  QTest::newRow("rueckfall tolerant") << "38,41 €" << QVariant(38.41);
  // This gives the thousands reading of page text, 1299, where the bare "1.234" above stays 1.234.
  QTest::newRow("andere schreibung rueckfall") << "1.299 Eur" << QVariant(1299.0);
  // Several amounts joined into one text: equal ones are that amount, different ones none.
  QTest::newRow("wiederholt mit zeichen") << "39€ 39€ 39" << QVariant(39.0);
  // Repeats are compared as numbers, so "39.00" and "39" are the same amount.
  QTest::newRow("wiederholt gleich geschrieben anders") << "39.00 39" << QVariant(39.0);
  // A currency sign between the parts parts two amounts; blanks alone may group thousands.
  QTest::newRow("dreistellig wiederholt") << "109€ 109€ 109" << QVariant(109.0);
  QTest::newRow("dreistellig wiederholt mit blanks") << "109 € 109 €" << QVariant(109.0);
  QTest::newRow("gruppiert wiederholt") << "1 299 € 1 299 €" << QVariant(1299.0);
  QTest::newRow("dreistellig verschiedene") << "109€ 119€" << KEIN;
  // With only a blank between them the two parts form a thousands group: 109109, not 109 given
  // twice. "59.99 49.99" in the next row cannot be a group and counts as two amounts.
  QTest::newRow("gruppiert ohne zeichen") << "109 109" << QVariant(109109.0);
  QTest::newRow("verschiedene") << "59.99 49.99" << KEIN;
  QTest::newRow("verschiedene mit zeichen") << "59.99 € 49.99 €" << KEIN;
  QTest::newRow("tausender mit leerzeichen") << "1 299.50" << QVariant(1299.5);
  QTest::newRow("ganz euro") << "24 €" << QVariant(24.0);
  QTest::newRow("ganz mit strich") << "12,-" << QVariant(12.0);
  QTest::newRow("ganz franken") << QStringLiteral("CHF 45.–") << QVariant(45.0);
  QTest::newRow("null") << "0" << QVariant(0.0);
  QTest::newRow("nur leerzeichen") << "  " << KEIN;
  QTest::newRow("leer") << "" << KEIN;
  // Qt's own conversion from text to double accepts "inf", so a successful conversion alone does
  // not make a usable amount.
  QTest::newRow("unendlich") << "inf" << KEIN;
  QTest::newRow("keine zahl") << "NaN" << KEIN;
}

void TestPriceParse::zahl_aus_daten_liest() {
  QFETCH(QString, text);
  QFETCH(QVariant, zahl);
  betrag_pruefen(zahl_aus_daten(text), zahl);
}

// Rows for quantity tiers. Two lists of equal length are paired by position; otherwise the
// quantities are looked for in the price text, before a colon or in a block such as "10 Stück
// 12,99 €".
void TestPriceParse::staffeln_aus_text_liest_data() {
  QTest::addColumn<QString>("preise");
  QTest::addColumn<QString>("mengen");
  QTest::addColumn<QString>("staffeln");

  QTest::newRow("gepaarte listen") << "7,49 € | 6,99 € | 6,49 €" << QStringLiteral("1 | 2–3 | 4+")
                                   << QStringLiteral("1=7.49 ; 2–3=6.99 ; 4+=6.49");
  // Line breaks and semicolons separate entries as "|" does. "ab" and "Stück" are dropped, and "2
  // - 3" is written with an en dash and no blanks.
  QTest::newRow("bindestrich wird halbgeviert") << "7,49 €\n6,99 €" << "ab 1 Stück; 2 - 3"
                                                << QStringLiteral("1=7.49 ; 2–3=6.99");
  QTest::newRow("fuehrende nullen") << "5,00 €" << "007 Stück" << "7=5";
  // A price that cannot be read drops its own pair only; the others keep their positions.
  QTest::newRow("gepaart mit luecke") << "7,49 € | gratis" << "1 | 2" << "1=7.49";
  QTest::newRow("doppelpunkt") << "ab 10: 5,99 €; ab 50: 4,99 €" << "" << "10=5.99 ; 50=4.99";
  // Three prices do not fit two quantities, so the list is ignored and the quantities in front of
  // the colons are used.
  QTest::newRow("drei preise zwei mengen doppelpunkt") << "1: 7,49 € | 2: 6,99 € | 3: 6,49 €" << "1 | 2"
                                                       << "1=7.49 ; 2=6.99 ; 3=6.49";
  QTest::newRow("drei preise zwei mengen bloecke") << "1 Stück 7,49 € | 2 Stück 6,99 € | 5 Stück 6,49 €"
                                                   << "1 | 2" << "1=7.49 ; 2=6.99 ; 5=6.49";
  QTest::newRow("bloecke im fliesstext") << "2-3 Stück 6,49 € 4+ Stück 5,99 €" << ""
                                         << QStringLiteral("2–3=6.49 ; 4+=5.99");
  // The 12 of the price must not be taken for a quantity of its own.
  QTest::newRow("block mit zweistelligem preis") << "10 Stück 12,99 €" << "" << "10=12.99";
  QTest::newRow("einzelpreis") << "6,99 €" << "" << "";
  // The digits of a price are no quantity of their own.
  QTest::newRow("einzelpreis zweistellig") << "12,99 €" << "" << "";
  QTest::newRow("zwei preise ohne mengen") << "7,49 € 6,99 €" << "" << "";
  // A block does not reach across a line break, so the quantity finds no price.
  QTest::newRow("block endet an zeilenumbruch") << "ab 10 Stück\n5,99 €" << "" << "";
  QTest::newRow("gleiche paare") << "5,99 € | 5,99 €" << "10 | 10" << "10=5.99";
  // Only pairs equal in both quantity and price are dropped. The same quantity at another price
  // stays.
  QTest::newRow("gleiche menge anderer preis") << "5,99 € | 5,49 €" << "10 | 10" << "10=5.99 ; 10=5.49";
  QTest::newRow("leer") << "" << "1" << "";
  QTest::newRow("nur leerzeichen") << "   " << "" << "";
}

void TestPriceParse::staffeln_aus_text_liest() {
  QFETCH(QString, preise);
  QFETCH(QString, mengen);
  QFETCH(QString, staffeln);
  QCOMPARE(staffel_text(staffeln_aus_text(preise, mengen)), staffeln);
}

// The gap between quantity and price may be 45 characters long: 45 letters still give the tier
// 2=5.99, 46 give none.
void TestPriceParse::staffel_block_hoechstens_45_zeichen() {
  const QString nah = QStringLiteral("2") + QString(45, QLatin1Char('x')) + QStringLiteral("5,99 €");
  const QString fern = QStringLiteral("2") + QString(46, QLatin1Char('x')) + QStringLiteral("5,99 €");
  QCOMPARE(staffel_text(staffeln_aus_text(nah)), QStringLiteral("2=5.99"));
  QCOMPARE(staffel_text(staffeln_aus_text(fern)), QString());
}

// Duplicates are dropped against every tier kept so far, for lists of any length.
void TestPriceParse::staffeln_viele_verschiedene() {
  constexpr int ANZAHL = 60000;
  QStringList preise, mengen;
  for (int i = 0; i < ANZAHL; ++i) {
    // Every i gives a different price: 0 gives "1,00", 5 gives "1,05" thanks to the zero padding,
    // and 59999 gives "600,99". As all quantities are 10, only the price tells the tiers apart.
    preise << QStringLiteral("%1,%2 €").arg(1 + i / 100).arg(i % 100, 2, 10, QLatin1Char('0'));
    mengen << QStringLiteral("10");
  }
  // The very first pair comes again at the end, so 60001 pairs must give 60000 tiers. Comparing
  // with just the previous tier would miss it.
  preise << preise.first();
  mengen << mengen.first();
  const Staffeln staffeln = staffeln_aus_text(preise.join(QStringLiteral(" | ")), mengen.join(QStringLiteral(" | ")));
  QCOMPARE(staffeln.size(), std::size_t(ANZAHL));
}

void TestPriceParse::aktion_erkennen_entscheidet_data() {
  QTest::addColumn<QVariant>("preis");
  QTest::addColumn<QString>("streichpreis_text");
  QTest::addColumn<QString>("aktion_text");
  QTest::addColumn<bool>("staffel");
  QTest::addColumn<double>("mindest");
  QTest::addColumn<bool>("aktion");
  QTest::addColumn<bool>("staffel_ergebnis");
  QTest::addColumn<QVariant>("streichpreis");
  QTest::addColumn<QVariant>("rabatt");
  QTest::addColumn<QString>("hinweis");

  // The discount is (12.99 - 9.99) / 12.99, about 23.1 percent, reported as 23.
  QTest::newRow("streichpreis") << QVariant(9.99) << "12,99 €" << "" << false << 0.03 << true << false
                                << QVariant(12.99) << QVariant(23) << "";
  // 0.21 of 10.20 is about 2.1 percent, under the limit. The strike price is then not reported
  // either.
  QTest::newRow("zu kleiner nachlass") << QVariant(9.99) << "10,20" << "" << false << 0.03 << false << false << KEIN
                                       << KEIN << "";
  // The limit itself still counts as a promotion.
  QTest::newRow("genau drei prozent") << QVariant(97.0) << "100" << "" << false << 0.03 << true << false
                                      << QVariant(100.0) << QVariant(3) << "";
  // In doubles (30 - 29.1) / 30 comes out a hair below 0.03, so a bare comparison with the limit
  // would turn down an exact three percent.
  QTest::newRow("drei prozent mit rundungsfehler") << QVariant(29.1) << "30" << "" << false << 0.03 << true << false
                                                   << QVariant(30.0) << QVariant(3) << "";
  // 12.5 percent lies midway and goes to the even number, 12 instead of 13.
  QTest::newRow("rabatt halbe zur geraden") << QVariant(87.5) << "100" << "" << false << 0.03 << true << false
                                            << QVariant(100.0) << QVariant(12) << "";
  // Page text with a thousands group: 1.299 € is twelve hundred, not one euro.
  QTest::newRow("streichpreis mit tausender") << QVariant(999.0) << "1.299 €" << "" << false << 0.03 << true << false
                                              << QVariant(1299.0) << QVariant(23) << "";
  QTest::newRow("streichpreis mit komma") << QVariant(999.0) << "1.299,00" << "" << false << 0.03 << true << false
                                          << QVariant(1299.0) << QVariant(23) << "";
  QTest::newRow("streichpreis aus daten") << QVariant(9.99) << "12.99" << "" << false << 0.03 << true << false
                                          << QVariant(12.99) << QVariant(23) << "";
  // 1.00 of 10.99 is about 9.1 percent: enough for three percent, too little for the ten asked for
  // here.
  QTest::newRow("eigene schwelle") << QVariant(9.99) << "10,99" << "" << false << 0.1 << false << false << KEIN
                                   << KEIN << "";
  QTest::newRow("streichpreis niedriger") << QVariant(12.99) << "9,99" << "" << false << 0.03 << false << false
                                          << KEIN << KEIN << "";
  QTest::newRow("ohne preis") << KEIN << "12,99" << "" << false << 0.03 << false << false << KEIN << KEIN << "";
  // A tier rules out a promotion, and the strike price is then withheld although it would give 23
  // percent.
  QTest::newRow("staffel schlaegt streichpreis") << QVariant(9.99) << "12,99" << "" << true << 0.03 << false << true
                                                 << KEIN << KEIN << "";
  // The wording of the hint alone can make it a tier, even with the flag false. The hint is
  // returned all the same.
  QTest::newRow("staffelwort im hinweis") << QVariant(9.99) << "" << "Preisvorteil ab 3 St." << false << 0.03
                                          << false << true << KEIN << KEIN << "Preisvorteil ab 3 St.";
  QTest::newRow("ab menge stueck") << QVariant(9.99) << "12,99" << "ab 10 Stk." << false << 0.03 << false << true
                                   << KEIN << KEIN << "ab 10 Stk.";
  QTest::newRow("staffel schlaegt hinweis") << QVariant(9.99) << "" << "Angebot" << true << 0.03 << false << true
                                            << KEIN << KEIN << "Angebot";
  // A hint is enough for a promotion. The strike price below the price is passed on, but no
  // discount is worked out from it, and the hint loses its outer blanks.
  QTest::newRow("hinweis mit niedrigerem streichpreis") << QVariant(9.99) << "8,99" << "  Angebot " << false << 0.03
                                                        << true << false << QVariant(8.99) << KEIN << "Angebot";
  QTest::newRow("hinweis ohne streichpreis") << QVariant(9.99) << "" << "Aktion" << false << 0.03 << true << false
                                             << KEIN << KEIN << "Aktion";
  QTest::newRow("nichts") << QVariant(9.99) << "" << "" << false << 0.03 << false << false << KEIN << KEIN << "";
}

void TestPriceParse::aktion_erkennen_entscheidet() {
  QFETCH(QVariant, preis);
  QFETCH(QString, streichpreis_text);
  QFETCH(QString, aktion_text);
  QFETCH(bool, staffel);
  QFETCH(double, mindest);
  QFETCH(bool, aktion);
  QFETCH(bool, staffel_ergebnis);
  QFETCH(QVariant, streichpreis);
  QFETCH(QVariant, rabatt);
  QFETCH(QString, hinweis);

  const std::optional<double> p = preis.isValid() ? std::optional<double>(preis.toDouble()) : std::nullopt;
  const Aktionsbefund befund = aktion_erkennen(p, streichpreis_text, aktion_text, staffel, mindest);
  QCOMPARE(befund.aktion, aktion);
  QCOMPARE(befund.staffel, staffel_ergebnis);
  betrag_pruefen(befund.streichpreis, streichpreis);
  QCOMPARE(befund.rabatt.has_value(), rabatt.isValid());
  if (befund.rabatt) QCOMPARE(*befund.rabatt, rabatt.toInt());
  QCOMPARE(befund.hinweis, hinweis);
}

void TestPriceParse::aktion_hinweis_auf_40_zeichen() {
  const QString lang = QStringLiteral("Nur diese Woche: Sonderangebot für Stammkunden im Markt");
  // With no strike price the hint alone has to bring the promotion about. Tier flag and limit keep
  // their default values.
  const Aktionsbefund befund = aktion_erkennen(5.0, QString(), lang);
  QVERIFY(befund.aktion);
  QCOMPARE(befund.hinweis, lang.left(40));
  // Counted in characters: a character outside the basic plane is not cut in half.
  const QString breit = QString(39, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F525x");
  // The flame is the 40th character but takes two UTF-16 units, so the result has 41 units.
  // Cutting with left(40) would leave half a surrogate pair.
  QCOMPARE(aktion_erkennen(5.0, QString(), breit).hinweis, QString(39, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F525"));
}

// Rows for German notation: a point between groups of three, a comma and always two decimals.
void TestPriceParse::format_de_schreibt_data() {
  QTest::addColumn<QVariant>("betrag");
  QTest::addColumn<QString>("text");

  QTest::newRow("tausender") << QVariant(1234.5) << "1.234,50";
  QTest::newRow("millionen gerundet") << QVariant(1234567.891) << "1.234.567,89";
  // The first group is full here, so no point may appear before it.
  QTest::newRow("sechs stellen") << QVariant(123456.0) << "123.456,00";
  QTest::newRow("drei stellen") << QVariant(100.0) << "100,00";
  QTest::newRow("negativ") << QVariant(-3.5) << "-3,50";
  QTest::newRow("negativ tausender") << QVariant(-1234.5) << "-1.234,50";
  QTest::newRow("null") << QVariant(0.0) << "0,00";
  // 0.125 and 0.375 are exact in binary and therefore true ties. They go to the even digit: 0,12
  // and 0,38.
  QTest::newRow("halbe zur geraden ab") << QVariant(0.125) << "0,12";
  QTest::newRow("halbe zur geraden auf") << QVariant(0.375) << "0,38";
  // The sign is dropped when rounding leaves nothing, so "-0,00" does not appear.
  QTest::newRow("negativ gerundet auf null") << QVariant(-0.001) << "0,00";
  QTest::newRow("kein betrag") << KEIN << "";
}

void TestPriceParse::format_de_schreibt() {
  QFETCH(QVariant, betrag);
  QFETCH(QString, text);
  const std::optional<double> b = betrag.isValid() ? std::optional<double>(betrag.toDouble()) : std::nullopt;
  QCOMPARE(format_de(b), text);
}

// This variant starts a QCoreApplication without a GUI, so the test needs no display. The moc
// output has to be included after the class because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestPriceParse)
#include "test_price_parse.moc"

/*
 * Pins the rounding, formatting and reading of numbers in zahltext to exact results. Tables in the
 * _data functions feed the test of the same name once per row, and GLEICH compares doubles without
 * tolerance. The tables fix three rules: exact binary halves go to the even neighbour, other
 * values are judged by the double really stored, and reading accepts one complete number or
 * nothing. The last case calls fest, allgemein, lesen and runden under a locale with a decimal
 * comma and puts the process state back before it compares the results.
 */
#include "zahltext.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// QCOMPARE on doubles is fuzzy; these results must be the very double.
QByteArray genau(double wert) { return QByteArray::number(wert, 'g', 17); }

// QVERIFY2 returns from the surrounding function on failure, so this belongs directly in a test
// function. Each argument is evaluated once. With == the two zeros count as equal, so the sign of
// a zero result is not checked, and NaN never matches, which is why nicht_endlich_bleibt uses
// isnan.
#define GLEICH(ist, soll)                                                                        \
  do {                                                                                           \
    const double ist_ = (ist);                                                                   \
    const double soll_ = (soll);                                                                 \
    QVERIFY2(ist_ == soll_, (genau(ist_) + " != " + genau(soll_)).constData());                  \
  } while (false)

}  // namespace

class TestZahltext : public QObject {
  Q_OBJECT

 private slots:
  void runden_data();
  void runden();
  void runden_ganz_data();
  void runden_ganz();
  void nicht_endlich_bleibt();
  void fest_data();
  void fest();
  void fest_ohne_kuerzung();
  void allgemein_data();
  void allgemein();
  void lesen_gueltig_data();
  void lesen_gueltig();
  void lesen_ungueltig_data();
  void lesen_ungueltig();
  void unabhaengig_vom_gebietsschema();
};

void TestZahltext::runden_data() {
  QTest::addColumn<double>("wert");
  QTest::addColumn<int>("stellen");
  QTest::addColumn<double>("gerundet");
  // Exact binary halves go to the even neighbour.
  QTest::newRow("0.125 -> 0.12") << 0.125 << 2 << 0.12;
  QTest::newRow("0.375 -> 0.38") << 0.375 << 2 << 0.38;
  QTest::newRow("-0.125 -> -0.12") << -0.125 << 2 << -0.12;
  QTest::newRow("0.03125 -> 0.0312") << 0.03125 << 4 << 0.0312;
  QTest::newRow("0.09375 -> 0.0938") << 0.09375 << 4 << 0.0938;
  // Decimal "halves" that are not halves in binary go by their real value.
  QTest::newRow("2.675 -> 2.67") << 2.675 << 2 << 2.67;
  // 1.005 is stored as about 1.0049999999999999 and 2.675 as about 2.6749999999999998, so both go
  // down. Multiplying 2.675 by 100 first gives exactly 267.5 and would end at 2.68.
  QTest::newRow("1.005 -> 1.0") << 1.005 << 2 << 1.0;
  QTest::newRow("1.23445 -> 1.2345") << 1.23445 << 4 << 1.2345;
  QTest::newRow("2.00025 -> 2.0002") << 2.00025 << 4 << 2.0002;
  // True halves would go to the even 0.0000 and 0.0002 in this row and the next. The stored
  // doubles lie just above 0.00005 and just below 0.00015, so both become 0.0001.
  QTest::newRow("0.00005 -> 0.0001") << 0.00005 << 4 << 0.0001;
  QTest::newRow("0.00015 -> 0.0001") << 0.00015 << 4 << 0.0001;
  QTest::newRow("-1.23455 -> -1.2346") << -1.23455 << 4 << -1.2346;
  QTest::newRow("19.99995 -> 19.9999") << 19.99995 << 4 << 19.9999;
  QTest::newRow("123.4567891 -> 123.4568") << 123.4567891 << 4 << 123.4568;
  QTest::newRow("grosse zahl unveraendert") << 1e300 << 2 << 1e300;
}

void TestZahltext::runden() {
  QFETCH(double, wert);
  QFETCH(int, stellen);
  QFETCH(double, gerundet);
  // The nearest double to the decimal result, exactly.
  GLEICH(zahltext::runden(wert, stellen), gerundet);
}

void TestZahltext::runden_ganz_data() {
  QTest::addColumn<double>("wert");
  QTest::addColumn<double>("gerundet");
  QTest::newRow("0.5") << 0.5 << 0.0;
  QTest::newRow("1.5") << 1.5 << 2.0;
  QTest::newRow("2.5") << 2.5 << 2.0;
  QTest::newRow("3.5") << 3.5 << 4.0;
  QTest::newRow("-2.5") << -2.5 << -2.0;
  QTest::newRow("-3.5") << -3.5 << -4.0;
  QTest::newRow("12.5") << 12.5 << 12.0;
  QTest::newRow("72.5") << 72.5 << 72.0;
  QTest::newRow("73.5") << 73.5 << 74.0;
  // This row and the next hold the doubles directly beside 2.5, about 4.4e-16 away. A tolerance
  // around the half would send the upper one to 2 instead of 3.
  QTest::newRow("knapp unter halb") << 2.4999999999999996 << 2.0;
  QTest::newRow("knapp ueber halb") << 2.5000000000000004 << 3.0;
  QTest::newRow("2^53") << 9007199254740992.0 << 9007199254740992.0;
}

void TestZahltext::runden_ganz() {
  QFETCH(double, wert);
  QFETCH(double, gerundet);
  GLEICH(zahltext::runden_ganz(wert), gerundet);
}

void TestZahltext::nicht_endlich_bleibt() {
  QCOMPARE(zahltext::runden(INF, 2), INF);
  QCOMPARE(zahltext::runden_ganz(-INF), -INF);
  QVERIFY(std::isnan(zahltext::runden(std::nan(""), 2)));
}

void TestZahltext::fest_data() {
  QTest::addColumn<double>("wert");
  QTest::addColumn<int>("stellen");
  QTest::addColumn<QString>("text");
  QTest::newRow("-3.50") << -3.5 << 2 << "-3.50";
  QTest::newRow("2.5 halb gerade") << 2.5 << 0 << "2";
  QTest::newRow("3.5 halb gerade") << 3.5 << 0 << "4";
  QTest::newRow("0.125") << 0.125 << 2 << "0.12";
  QTest::newRow("2.675 binaerwert") << 2.675 << 2 << "2.67";
  QTest::newRow("eine stelle") << 0.25 << 1 << "0.2";
  // The sign survives even when all digits round to zero.
  QTest::newRow("negative null") << -0.001 << 2 << "-0.00";
  // Twenty decimals reach past the written 0.1 and show the double that stands for it.
  QTest::newRow("viele stellen") << 0.1 << 20 << "0.10000000000000000555";
  QTest::newRow("gross") << 1e21 << 2 << "1000000000000000000000.00";
  QTest::newRow("negative stellen wie null") << 2.4 << -1 << "2";
  QTest::newRow("unendlich") << INF << 2 << "inf";
}

void TestZahltext::fest() {
  QFETCH(double, wert);
  QFETCH(int, stellen);
  QFETCH(QString, text);
  QCOMPARE(zahltext::fest(wert, stellen), text);
}

void TestZahltext::fest_ohne_kuerzung() {
  // All 309 integer digits of the largest double, as the C library writes them in the C locale.
  for (const int stellen : {0, 3}) {
    char erwartet[400];
    std::snprintf(erwartet, sizeof erwartet, "%.*f", stellen, -std::numeric_limits<double>::max());
    QCOMPARE(zahltext::fest(-std::numeric_limits<double>::max(), stellen), QString::fromLatin1(erwartet));
  }
}

void TestZahltext::allgemein_data() {
  QTest::addColumn<double>("wert");
  QTest::addColumn<int>("signifikant");
  QTest::addColumn<QString>("text");
  // The exponent form starts when the decimal exponent is below -4 or not below the number of
  // significant digits: 1234567 has exponent 6 with 6 digits, 100000 has 5 and stays plain, and
  // 123.456 with 2 digits becomes 1.2e+02.
  QTest::newRow("exponent") << 1234567.0 << 6 << "1.23457e+06";
  QTest::newRow("halb") << 0.5 << 6 << "0.5";
  QTest::newRow("ohne nullen") << 100000.0 << 6 << "100000";
  QTest::newRow("klein") << 1e-5 << 6 << "1e-05";
  QTest::newRow("grenze fest") << 0.0001 << 6 << "0.0001";
  QTest::newRow("2.5 eine stelle") << 2.5 << 1 << "2";
  QTest::newRow("3.5 eine stelle") << 3.5 << 1 << "4";
  QTest::newRow("zwei stellen") << 123.456 << 2 << "1.2e+02";
  QTest::newRow("null stellen wie eine") << 3.5 << 0 << "4";
  QTest::newRow("17 stellen") << 0.1 << 17 << "0.10000000000000001";
  QTest::newRow("null") << 0.0 << 6 << "0";
}

void TestZahltext::allgemein() {
  QFETCH(double, wert);
  QFETCH(int, signifikant);
  QFETCH(QString, text);
  QCOMPARE(zahltext::allgemein(wert, signifikant), text);
}

void TestZahltext::lesen_gueltig_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("wert");
  QTest::newRow("exponent") << "1e5" << 1e5;
  QTest::newRow("grosses E mit vorzeichen") << "2.5E-3" << 0.0025;
  QTest::newRow("negativ") << "-3.5" << -3.5;
  QTest::newRow("plus") << "+2" << 2.0;
  QTest::newRow("punkt vorn") << ".5" << 0.5;
  QTest::newRow("punkt hinten") << "5." << 5.0;
  QTest::newRow("fuehrende nullen") << "007.50" << 7.5;
  QTest::newRow("null") << "0" << 0.0;
  QTest::newRow("viele ziffern") << "123456789012345678901234567890" << 1.2345678901234568e29;
  QTest::newRow("0.1 genau") << "0.1" << 0.1;
  // Too small becomes zero, but too large is refused: 1e400 is in the table of invalid texts.
  QTest::newRow("unterlauf wird null") << "1e-400" << 0.0;
  QTest::newRow("unterlauf mit vielen stellen") << "123.5e-400" << 0.0;
  // The limits themselves, smallest and largest, must still be read exactly.
  QTest::newRow("kleinste zahl") << "5e-324" << std::numeric_limits<double>::denorm_min();
  QTest::newRow("groesste zahl") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
}

void TestZahltext::lesen_gueltig() {
  QFETCH(QString, text);
  QFETCH(double, wert);
  const std::optional<double> gelesen = zahltext::lesen(text);
  QVERIFY(gelesen);
  GLEICH(*gelesen, wert);
}

void TestZahltext::lesen_ungueltig_data() {
  QTest::addColumn<QString>("text");
  // The whole text has to be one number with a point as its decimal sign: no spaces, grouping,
  // hexadecimal or second sign. inf is refused too, although fest writes it for infinity, so such
  // a text cannot be read back.
  const char* faelle[] = {"",     "1,5",    "1.234,5", "inf",  "-inf", "nan",  "Infinity", " 1",  "1 ",
                          "1\n",  "-",      "+",       ".",    "e5",   "1e",   "1e+",      "0x10", "1.5.2",
                          "--1",  "+-1",    "1_000",   "1e5.5", "1e400", "1e+400", "-1e400", "10e308", "12€"};
  for (const char* fall : faelle) QTest::newRow(fall) << QString::fromUtf8(fall);
  // Unicode counts these and the wide forms below as decimal digits; only 0 to 9 are accepted.
  QTest::newRow("arabisch-indische ziffern") << QStringLiteral("\u0661\u0662");
  QTest::newRow("breite ziffern") << QStringLiteral("１２");
}

void TestZahltext::lesen_ungueltig() {
  QFETCH(QString, text);
  QVERIFY(!zahltext::lesen(text));
}

// Calls zahltext while the C library writes a decimal comma. The results are stored first and
// compared only after locale and LOCPATH are restored, because a failing check returns at once and
// would leave the changed state behind.
void TestZahltext::unabhaengig_vom_gebietsschema() {
  // The application object adopts the user's locale for the C library; a German one has a
  // decimal comma, which must not reach any text or reading here. Without an installed one,
  // a private locale that defines only the comma is built with localedef.
  const std::string vorher = std::setlocale(LC_NUMERIC, nullptr);
  // qgetenv gives an empty array both for an unset and for an empty variable; the flag lets the
  // end restore the right one.
  const bool locpath_gesetzt = qEnvironmentVariableIsSet("LOCPATH");
  const QByteArray locpath_vorher = qgetenv("LOCPATH");
  QTemporaryDir ordner;
  bool komma = false;
  // setlocale returns null and changes nothing when the name is unknown, and the first success
  // ends the attempts.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) komma = komma || std::setlocale(LC_NUMERIC, name);
  const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
  if (!komma && ordner.isValid() && !localedef.isEmpty()) {
    QFile quelle(ordner.filePath(QStringLiteral("komma.src")));
    QFile zeichen(ordner.filePath(QStringLiteral("komma.cm")));
    QVERIFY(quelle.open(QIODevice::WriteOnly) && zeichen.open(QIODevice::WriteOnly));
    quelle.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    zeichen.write("<code_set_name> KOMMA\n<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n"
                  "<U002C> /x2c COMMA\n<U002E> /x2e FULL STOP\nEND CHARMAP\n");
    quelle.close();
    zeichen.close();
    // -c: the categories left out are only warned about.
    QProcess bauen;
    bauen.setProcessChannelMode(QProcess::MergedChannels);
    bauen.setStandardOutputFile(QProcess::nullDevice());
    bauen.start(localedef, {QStringLiteral("-c"), QStringLiteral("-i"), quelle.fileName(), QStringLiteral("-f"),
                            zeichen.fileName(), ordner.filePath(QStringLiteral("komma"))});
    // The outcome is not checked here: if the build fails, setlocale below returns null and the
    // case ends in the skip.
    bauen.waitForFinished(30000);
    // The C library must know the folder before setlocale looks for komma in it.
    qputenv("LOCPATH", QFile::encodeName(ordner.path()));
    komma = std::setlocale(LC_NUMERIC, "komma");
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // A name that was accepted does not prove the comma; the printed 0,5 does.
  komma = komma && std::string(probe) == "0,5";

  const QString text = zahltext::fest(3.5, 2);
  const QString kurz = zahltext::allgemein(0.25);
  const std::optional<double> gelesen = zahltext::lesen(QStringLiteral("1.5"));
  const double gerundet = zahltext::runden(0.375, 2);
  // vorher is a copy, since later setlocale calls may overwrite the string returned earlier.
  std::setlocale(LC_NUMERIC, vorher.c_str());
  if (locpath_gesetzt)
    qputenv("LOCPATH", locpath_vorher);
  else
    qunsetenv("LOCPATH");
  if (!komma) QSKIP("no locale with a decimal comma could be set");

  QCOMPARE(text, QStringLiteral("3.50"));
  QCOMPARE(kurz, QStringLiteral("0.25"));
  QVERIFY(gelesen);
  GLEICH(*gelesen, 1.5);
  GLEICH(gerundet, 0.38);
}

QTEST_GUILESS_MAIN(TestZahltext)
#include "test_zahltext.moc"

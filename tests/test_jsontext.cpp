/*
 * Checks the JSON reader and the four writers of jsontext against literal text. Table slots supply
 * inputs with the expected text, and most tests send a value through a writer, back through
 * lesen(), and compare again. lesen() yields an empty optional for refused input, so a test checks
 * it before dereferencing. The fixtures keep no state, so the tests can run in any order. The last
 * two tests go to the depth limit and beyond it.
 */
#include "jsontext.h"

#include <QtTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using Json = nlohmann::ordered_json;

// Lets std::string serve as a column type. zeichenketten_data() needs it because its raw input can
// hold a NUL byte.
Q_DECLARE_METATYPE(std::string)

namespace {

// Decodes up to the first NUL, so an expected text must spell a NUL as an escape.
QString u8(const char* text) { return QString::fromUtf8(text); }

// Puts all openers before all closers: 3 with '[' and ']' gives "[[[]]]". The two characters need
// not match, which tiefe_begrenzt() uses to build unbalanced text.
QString verschachtelt(int tiefe, char auf, char zu) {
  return QString(tiefe, QLatin1Char(auf)) + QString(tiefe, QLatin1Char(zu));
}

// A document with every kind of value, keys deliberately out of order.
Json beispiel() {
  Json wert = Json::object();
  // The inner braces hold one pair that starts with a string, so nlohmann builds the object
  // {"x":null} and not an array.
  wert["b"] = Json::array({1, 2.5, Json{{"x", nullptr}}});
  wert["a"] = Json::object();
  wert["c"] = Json::array();
  wert["d"] = "ü";
  wert["e"] = true;
  return wert;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestJsontext : public QObject {
  Q_OBJECT

 private slots:
  void gleitkomma_data();
  void gleitkomma();
  void nicht_endliche_zahlen_als_null();
  void ganzzahlen_bleiben_ganz_data();
  void ganzzahlen_bleiben_ganz();
  void zeichenketten_data();
  void zeichenketten();
  void vier_formen();
  void einfache_werte_in_jeder_form();
  void kanonisch_nach_code_punkten();
  void lesen_behaelt_reihenfolge_und_rundreise();
  void lesen_gueltig_data();
  void lesen_gueltig();
  void lesen_ungueltig_data();
  void lesen_ungueltig();
  void doppelter_schluessel_letzter_gewinnt();
  void tiefe_begrenzt();
  void sehr_tiefer_wert_aus_code();
};

void TestJsontext::gleitkomma_data() {
  QTest::addColumn<double>("wert");
  QTest::addColumn<QString>("text");
  // The rows pin the number format. Digits are the fewest that read back to the same double, and a
  // whole value keeps ".0". Plain notation runs from 0.0001 to just under 1e16: 9999999999999998.0
  // stays plain, 1e16 becomes "1e+16", and 0.00001 becomes "1e-05", with a signed exponent of at
  // least two digits.
  const struct {
    double wert;
    const char* text;
  } faelle[] = {
      {19.0, "19.0"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-05, "1e-05"},
      {-1e-07, "-1e-07"},
      {1.2345678e-06, "1.2345678e-06"},
      {123456789.0, "123456789.0"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1e22, "1e+22"},
      {1.2345678901234567e+19, "1.2345678901234567e+19"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& fall : faelle) QTest::newRow(fall.text) << fall.wert << QString::fromLatin1(fall.text);
}

void TestJsontext::gleitkomma() {
  QFETCH(double, wert);
  QFETCH(QString, text);
  QCOMPARE(jsontext::kompakt(Json(wert)), text);
  // The canonical writer must format numbers exactly as the compact one does, also inside an
  // array.
  QCOMPARE(jsontext::kanonisch(Json::array({wert})), QLatin1Char('[') + text + QLatin1Char(']'));

  // The text reads back as a float of the very same bits, sign of zero included.
  const std::optional<Json> gelesen = jsontext::lesen(text);
  // A failed QVERIFY leaves the test at once, so the dereferences below run only when a value is
  // there.
  QVERIFY(gelesen);
  // This is what ".0" is for: "19" would come back as an integer and the type would be lost.
  QVERIFY(gelesen->is_number_float());
  const double zurueck = gelesen->get<double>();
  QVERIFY(zurueck == wert);  // exactly; QCOMPARE on doubles is fuzzy
  // -0.0 == 0.0 is true, so the comparison above cannot notice a lost sign.
  QCOMPARE(std::signbit(zurueck), std::signbit(wert));
}

void TestJsontext::nicht_endliche_zahlen_als_null() {
  Json wert = Json::object();
  // JSON has no token for these three values. The writer puts null in their place and keeps the
  // key, so the object does not lose members.
  wert["nan"] = std::numeric_limits<double>::quiet_NaN();
  wert["plus"] = std::numeric_limits<double>::infinity();
  wert["minus"] = -std::numeric_limits<double>::infinity();
  QCOMPARE(jsontext::kompakt(wert), QStringLiteral("{\"nan\":null,\"plus\":null,\"minus\":null}"));
}

void TestJsontext::ganzzahlen_bleiben_ganz_data() {
  QTest::addColumn<QString>("text");
  // Read and written back unchanged, with no detour through a double.
  QTest::newRow("null") << QStringLiteral("0");
  QTest::newRow("negativ") << QStringLiteral("-1");
  // The first integer a double cannot hold: a detour would give 9007199254740992.
  QTest::newRow("2^53+1") << QStringLiteral("9007199254740993");
  QTest::newRow("int64 max") << QStringLiteral("9223372036854775807");
  QTest::newRow("int64 min") << QStringLiteral("-9223372036854775808");
  // Beyond the range of int64, so the reader has to keep it as an unsigned value.
  QTest::newRow("uint64 max") << QStringLiteral("18446744073709551615");
}

void TestJsontext::ganzzahlen_bleiben_ganz() {
  QFETCH(QString, text);
  const std::optional<Json> gelesen = jsontext::lesen(QStringLiteral("[") + text + QStringLiteral("]"));
  QVERIFY(gelesen);
  const Json& zahl = gelesen->at(0);
  // True for signed and unsigned storage alike, so one check serves the whole table.
  QVERIFY(zahl.is_number_integer());
  QCOMPARE(jsontext::kompakt(zahl), text);
}

void TestJsontext::zeichenketten_data() {
  QTest::addColumn<std::string>("roh");
  QTest::addColumn<QString>("text");
  QTest::newRow("umlaut roh") << std::string("Käse") << u8("\"Käse\"");
  QTest::newRow("emoji roh") << std::string("a😀b") << u8("\"a😀b\"");
  QTest::newRow("U+2028 roh") << std::string("a\u2028b") << u8("\"a\u2028b\"");
  // Escaping of control characters stops at 0x1F, so 0x7F passes through.
  QTest::newRow("DEL roh") << std::string("a\x7f") << u8("\"a\x7f\"");
  QTest::newRow("schraegstrich roh") << std::string("a/b") << u8("\"a/b\"");
  QTest::newRow("anfuehrung und rueckstrich") << std::string("a\"b\\c") << u8("\"a\\\"b\\\\c\"");
  QTest::newRow("kurze escapes") << std::string("\n\r\t\b\f") << u8("\"\\n\\r\\t\\b\\f\"");
  // The explicit length 3 keeps the NUL and the "b"; without it the string would end after "a".
  QTest::newRow("nullzeichen") << std::string("a\0b", 3) << u8("\"a\\u0000b\"");
  QTest::newRow("andere steuerzeichen klein hex") << std::string("\x01\x0b\x1b\x1f") << u8("\"\\u0001\\u000b\\u001b\\u001f\"");
  QTest::newRow("leer") << std::string() << u8("\"\"");
}

void TestJsontext::zeichenketten() {
  QFETCH(std::string, roh);
  QFETCH(QString, text);
  QCOMPARE(jsontext::kompakt(Json(roh)), text);
  // Keys go through the same escaping.
  Json objekt = Json::object();
  objekt[roh] = 1;
  // The row "leer" makes this {"":1}, so an empty key has to work too.
  QCOMPARE(jsontext::kanonisch(objekt), QLatin1Char('{') + text + QStringLiteral(":1}"));
  const std::optional<Json> gelesen = jsontext::lesen(text);
  QVERIFY(gelesen);
  // Compares the full length, so a string cut at an embedded NUL would fail here.
  QCOMPARE(gelesen->get<std::string>(), roh);
}

void TestJsontext::vier_formen() {
  const Json wert = beispiel();
  QCOMPARE(jsontext::kompakt(wert), u8(R"({"b":[1,2.5,{"x":null}],"a":{},"c":[],"d":"ü","e":true})"));
  // A space follows each comma and colon between elements, but empty containers stay {} and [].
  QCOMPARE(jsontext::mit_abstand(wert), u8(R"({"b": [1, 2.5, {"x": null}], "a": {}, "c": [], "d": "ü", "e": true})"));
  // Only the key order differs from the compact form: "a" moves before "b", while array elements
  // keep their places.
  QCOMPARE(jsontext::kanonisch(wert), u8(R"({"a":{},"b":[1,2.5,{"x":null}],"c":[],"d":"ü","e":true})"));
  // Two spaces per level, empty containers on one line, and no line break after the last brace.
  QCOMPARE(jsontext::eingerueckt(wert), u8("{\n"
                                           "  \"b\": [\n"
                                           "    1,\n"
                                           "    2.5,\n"
                                           "    {\n"
                                           "      \"x\": null\n"
                                           "    }\n"
                                           "  ],\n"
                                           "  \"a\": {},\n"
                                           "  \"c\": [],\n"
                                           "  \"d\": \"ü\",\n"
                                           "  \"e\": true\n"
                                           "}"));
}

void TestJsontext::einfache_werte_in_jeder_form() {
  // The four writers share one signature, so one list of function pointers covers them. Scalars
  // and empty containers must look the same in each form.
  for (const auto form : {&jsontext::kompakt, &jsontext::mit_abstand, &jsontext::eingerueckt, &jsontext::kanonisch}) {
    QCOMPARE(form(Json::object()), QStringLiteral("{}"));
    QCOMPARE(form(Json::array()), QStringLiteral("[]"));
    QCOMPARE(form(Json()), QStringLiteral("null"));
    QCOMPARE(form(Json(false)), QStringLiteral("false"));
    QCOMPARE(form(Json(2)), QStringLiteral("2"));
    // The integer 2 and the float 2.0 stay distinguishable in the text.
    QCOMPARE(form(Json(2.0)), QStringLiteral("2.0"));
  }
}

void TestJsontext::kanonisch_nach_code_punkten() {
  // U+E000 against U+1F600 tells code point order from UTF-16 order (surrogates D83D < E000).
  Json wert = Json::object();
  // The keys go in roughly backwards, so a writer that did not sort could not pass.
  for (const char* schluessel : {"😀", "\ue000", "€", "é", "ä", "z", "b", "ab", "aa", "a", "Z", ""}) wert[schluessel] = 0;
  // Assigning to an existing key keeps its position. The nested objects show that sorting also
  // reaches objects inside arrays: "x" before "y", "p" before "q".
  wert["a"] = Json::array({Json{{"y", 1}, {"x", Json{{"q", 1}, {"p", 2}}}}});
  QCOMPARE(jsontext::kanonisch(wert),
           u8("{\"\":0,\"Z\":0,\"a\":[{\"x\":{\"p\":2,\"q\":1},\"y\":1}],\"aa\":0,\"ab\":0,\"b\":0,"
              "\"z\":0,\"ä\":0,\"é\":0,\"€\":0,\"\ue000\":0,\"😀\":0}"));
  // The stored order itself is left alone.
  QVERIFY(jsontext::kompakt(wert).startsWith(u8("{\"😀\":0,\"\ue000\":0,")));
}

void TestJsontext::lesen_behaelt_reihenfolge_und_rundreise() {
  const QString text = u8(R"({"z":1,"a":[true,false,null],"m":{"ü":"\u00fc","b":-0.5}})");
  const std::optional<Json> gelesen = jsontext::lesen(text);
  QVERIFY(gelesen);
  QCOMPARE(jsontext::kompakt(*gelesen), u8(R"({"z":1,"a":[true,false,null],"m":{"ü":"ü","b":-0.5}})"));

  const Json wert = beispiel();
  // The canonical form is left out because it reorders the keys, and the comparison below depends
  // on the original order.
  for (const QString& form : {jsontext::kompakt(wert), jsontext::mit_abstand(wert), jsontext::eingerueckt(wert)}) {
    const std::optional<Json> zurueck = jsontext::lesen(form);
    QVERIFY(zurueck);
    QCOMPARE(jsontext::kompakt(*zurueck), jsontext::kompakt(wert));
  }
  // Passes UTF-8 bytes instead of a QString; the result must equal the value itself.
  const std::optional<Json> aus_bytes = jsontext::lesen(jsontext::kompakt(wert).toUtf8());
  QVERIFY(aus_bytes);
  QVERIFY(*aus_bytes == wert);
}

void TestJsontext::lesen_gueltig_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("kompakt");
  QTest::newRow("leerraum aussen und innen") << QByteArray(" \n\t{ \"a\" : [ ] }\r\n ") << QStringLiteral("{\"a\":[]}");
  // The two halves join to one character: 0x10000 + 0x3D × 0x400 + 0x200 = 0x1F600.
  QTest::newRow("surrogatpaar escape") << QByteArray(R"("\ud83d\ude00")") << u8("\"😀\"");
  QTest::newRow("exponent wird float") << QByteArray("1E2") << QStringLiteral("100.0");
  // Without a fraction or exponent this is an integer, which has no negative zero, so the sign
  // goes. "-0.0" keeps it.
  QTest::newRow("minus null ganz") << QByteArray("-0") << QStringLiteral("0");
  // One more than the largest uint64. The number is not refused but becomes a double, hence the
  // exponent in the result.
  QTest::newRow("zu gross fuer 64 bit") << QByteArray("18446744073709551616") << QStringLiteral("1.8446744073709552e+19");
  QTest::newRow("escapierter schraegstrich") << QByteArray(R"("a\/b")") << QStringLiteral("\"a/b\"");
}

void TestJsontext::lesen_gueltig() {
  QFETCH(QByteArray, text);
  QFETCH(QString, kompakt);
  const std::optional<Json> gelesen = jsontext::lesen(text);
  QVERIFY(gelesen);
  QCOMPARE(jsontext::kompakt(*gelesen), kompakt);
}

void TestJsontext::lesen_ungueltig_data() {
  QTest::addColumn<QByteArray>("text");
  // The reader is strict: no trailing commas, comments, single quotes, bare keys or leading zeros,
  // no raw tab within a string, no lone surrogate, and nothing but whitespace after the value.
  const char* faelle[] = {"",       " ",           "{",        "[1,]",      "{\"a\":1,}", "[1 2]",     "{a:1}",
                          "'a'",    "NaN",         "Infinity", "-Infinity", "01",         "1.",        ".5",
                          "+1",     "tru",         "[1] x",    "{}{}",      "// k\n1",    "/* k */1",  "\"\\x41\"",
                          "\"a\tb\"", "\"\\ud800\"", "\"ab"};
  for (const char* fall : faelle) QTest::newRow(fall) << QByteArray(fall);
  QTest::newRow("kaputtes utf-8") << QByteArray("\"\xff\"");
  // The explicit length makes the NUL part of the input. It must count as an unexpected character,
  // not as the end of the text.
  QTest::newRow("nullbyte am ende") << QByteArray("1\0", 2);
  QTest::newRow("nullbyte vor rest") << QByteArray("[1]\0x", 5);
}

void TestJsontext::lesen_ungueltig() {
  QFETCH(QByteArray, text);
  // Refusal is an empty optional; an exception leaving lesen() would fail the test.
  QVERIFY(!jsontext::lesen(text));
}

void TestJsontext::doppelter_schluessel_letzter_gewinnt() {
  const std::optional<Json> gelesen = jsontext::lesen(QStringLiteral(R"({"a":1,"b":2,"a":{"c":3}})"));
  QVERIFY(gelesen);
  QCOMPARE(gelesen->size(), size_t(2));
  // The repeated key keeps its first position and takes the last value, so "a" still stands before
  // "b".
  QCOMPARE(jsontext::kompakt(*gelesen), QStringLiteral(R"({"a":{"c":3},"b":2})"));
}

void TestJsontext::tiefe_begrenzt() {
  const int grenze = jsontext::MAX_TIEFE;
  // The limit is inclusive: MAX_TIEFE levels are read, one more is refused.
  QVERIFY(jsontext::lesen(verschachtelt(grenze, '[', ']')));
  QVERIFY(!jsontext::lesen(verschachtelt(grenze + 1, '[', ']')));
  QVERIFY(!jsontext::lesen(verschachtelt(100000, '[', ']')));

  // Objects count as well, mixed with arrays.
  QString gemischt;
  // Even levels open an object, odd ones an array. A limit of 2 would give {"k":[]}. The innermost
  // level must be an array, since an object there would lack its value, so this text needs an even
  // MAX_TIEFE.
  for (int i = 0; i < grenze; ++i) gemischt += i % 2 ? QStringLiteral("[") : QStringLiteral("{\"k\":");
  for (int i = grenze - 1; i >= 0; --i) gemischt += i % 2 ? QStringLiteral("]") : QStringLiteral("}");
  const std::optional<Json> tief = jsontext::lesen(gemischt);
  QVERIFY(tief);
  QCOMPARE(jsontext::kompakt(*tief), gemischt);
  QVERIFY(!jsontext::lesen(QStringLiteral("[") + gemischt + QStringLiteral("]")));

  // Brackets inside strings, escaped quotes included, are text, not nesting.
  const QString in_text = QStringLiteral("[\"\\\"") + verschachtelt(grenze + 10, '[', '{') + QStringLiteral("\"]");
  // The real depth is 1. A depth count that took the escaped quote for the end of the string would
  // see more than grenze openers and refuse the text.
  QVERIFY(jsontext::lesen(in_text));
}

void TestJsontext::sehr_tiefer_wert_aus_code() {
  // Built in code, deeper than anything lesen() accepts: writing must not recurse.
  constexpr int TIEFE = 200000;
  Json wurzel = Json::array();
  Json* innen = &wurzel;
  // Starts at 1 because the root is already the first level. Each array receives just one element,
  // so the pointer to the innermost array stays valid as the chain grows.
  for (int i = 1; i < TIEFE; ++i) {
    innen->push_back(Json::array());
    innen = &innen->back();
  }
  const QString text = jsontext::kompakt(wurzel);
  QCOMPARE(text, verschachtelt(TIEFE, '[', ']'));
  // Nothing here needs sorting, so the canonical writer must give the same text, also at this
  // depth.
  QCOMPARE(jsontext::kanonisch(wurzel), text);
}

// A QCoreApplication is enough, as no test touches a widget. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestJsontext)
#include "test_jsontext.moc"

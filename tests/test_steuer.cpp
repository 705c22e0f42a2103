/*
 * Tests how a product area's name leads to its tax rate and how replacement rules are checked
 * before they take effect. The active rules are one process-wide set: regeln_setzen() cleans and
 * stores a set, and the questions about an area read it unless they are handed a set of their own.
 * init() therefore restores the defaults before each test. The last test replaces the set from a
 * second thread while reading, to show that a reader sees one complete set or the other.
 */
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <thread>

#include "texte.h"
#include "steuer.h"

using json = nlohmann::ordered_json;

namespace {

// Built from the constants and not copied from regeln_holen(), so it does not depend on what an
// earlier test left active. The JSON library stores strings as UTF-8, hence the conversion of each
// word.
json standard_regeln() {
  json bereiche = json::array();
  for (const QString& wort : steuer::DEFAULT_ERMAESSIGTE_BEREICHE) bereiche.push_back(texte::nach_utf8(wort));
  return json{{"standard", steuer::DEFAULT_STANDARD},
              {"ermaessigt", steuer::DEFAULT_ERMAESSIGT},
              {"ermaessigte_bereiche", bereiche}};
}

// Throws on malformed text, so a typing error in a test's JSON does not pass as an empty set.
json lesen(const char* text) { return json::parse(text); }

// Supplies the failure text for JSON_GLEICH, which can evaluate its arguments twice, so they must
// have no side effects. Equality of ordered_json also depends on key order, which is why expected
// sets list "standard", "ermaessigt" and the areas in that order.
QByteArray vergleich(const json& ist, const json& soll) {
  return QByteArray("ist ") + ist.dump().c_str() + ", erwartet " + soll.dump().c_str();
}

}  // namespace

// Qt's comparison templates do not take JSON values; equality plus both texts on failure.
#define JSON_GLEICH(ist, soll) QVERIFY2((ist) == (soll), vergleich((ist), (soll)).constData())

class TestSteuer : public QObject {
  Q_OBJECT

 private slots:
  // Runs before the first init(), which already replaces the rules. Later there would be no way to
  // see the set the program starts with.
  void initTestCase() { _beim_start = steuer::regeln_holen(); }
  void init();
  void standardregeln_data();
  void standardregeln();
  void standardregeln_holen();
  void regeln_setzen_ersetzt();
  void ungueltiger_satz_faellt_auf_vorgabe();
  void satz_wird_geprueft_data();
  void satz_wird_geprueft();
  void stichwoerter_werden_bereinigt();
  void leere_liste_ermaessigt_nichts();
  void ohne_liste_bleiben_stichwoerter();
  void keine_map_aendert_nichts_data();
  void keine_map_aendert_nichts();
  void eigene_regeln_je_aufruf();
  void leser_sieht_nie_gemischte_regeln();

 private:
  json _beim_start;  // the active rules before any replacement
};

void TestSteuer::init() {
  // Turns any Qt warning into a failure, so bad input has to be handled silently. QTest drops the
  // pattern after each test function, so it is set again here.
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
  steuer::regeln_setzen(standard_regeln());
}

// An area is reduced when its lower-cased name contains a keyword and none of the exclusions.
// Everything else, including an empty name, gets the standard rate.
void TestSteuer::standardregeln_data() {
  QTest::addColumn<QString>("bereich");
  QTest::addColumn<double>("satz");

  QTest::newRow("molkerei") << "Molkereiprodukte" << 7.0;
  QTest::newRow("obst und gemuese") << QStringLiteral("Obst & Gemüse") << 7.0;
  QTest::newRow("tiefkuehl") << "TK-Pizza" << 7.0;
  QTest::newRow("kaffee") << "Kaffee" << 7.0;
  QTest::newRow("grossbuchstaben mit umlaut") << QStringLiteral("GEMÜSE") << 7.0;
  QTest::newRow("mit leerraum") << "  Milch  " << 7.0;
  QTest::newRow("tk mit leerzeichen wirkt als tk") << "Tk Ware" << 7.0;
  QTest::newRow("getraenke") << QStringLiteral("Getränke") << 19.0;
  QTest::newRow("elektronik") << "Elektronik" << 19.0;
  QTest::newRow("leer") << "" << 19.0;
  QTest::newRow("nur leerraum") << "   " << 19.0;
  QTest::newRow("non food") << "Non-Food Drogerie" << 19.0;
  QTest::newRow("nonfood") << "Nonfood-Artikel" << 19.0;
  QTest::newRow("non food mit leerzeichen") << "Non Food" << 19.0;
  // The exclusion "non food" has a single space, so two spaces slip past it and the keyword match
  // decides.
  QTest::newRow("zwei leerzeichen kein ausschluss") << "Non  Food" << 7.0;
  // Substring matching is the rule, collisions included.
  QTest::newRow("preise enthaelt reis") << "Preise" << 7.0;
  QTest::newRow("reisegepaeck") << QStringLiteral("Reisegepäck") << 7.0;
  // "bettkasten" contains "tk" in the middle. The shipped keyword "tk " with its space would not
  // match here, but init() has stored it trimmed.
  QTest::newRow("bettkasten enthaelt tk") << "Bettkasten" << 7.0;
}

void TestSteuer::standardregeln() {
  QFETCH(QString, bereich);
  QFETCH(double, satz);
  QCOMPARE(steuer::satz_fuer_bereich(bereich), satz);
  // Both questions must agree: 7.0 goes with reduced, 19.0 with not reduced.
  QCOMPARE(steuer::ist_ermaessigt(bereich), satz == 7.0);
}

void TestSteuer::standardregeln_holen() {
  // A replacement trims the keywords ("tk " becomes "tk"); the shipped set keeps them as listed.
  const json& regeln = _beim_start;
  // The JSON library treats 19 and 19.0 as equal, so the number's type needs a check of its own.
  QVERIFY(regeln.at("standard").is_number_float());
  QCOMPARE(regeln.at("standard").get<double>(), 19.0);
  QCOMPARE(regeln.at("ermaessigt").get<double>(), 7.0);
  const json& bereiche = regeln.at("ermaessigte_bereiche");
  QCOMPARE(bereiche.size(), size_t(50));
  QCOMPARE(bereiche.front().get<std::string>(), std::string("lebensmittel"));
  QCOMPARE(bereiche.back().get<std::string>(), std::string("eier"));
  // The trailing space survives only in the set from before the first replacement, which shows
  // that _beim_start was taken early enough.
  QVERIFY(std::find(bereiche.begin(), bereiche.end(), json("tk ")) != bereiche.end());
  QCOMPARE(steuer::NICHT_ERMAESSIGT, QStringList({"non-food", "nonfood", "non food"}));
}

void TestSteuer::regeln_setzen_ersetzt() {
  steuer::regeln_setzen(lesen(R"({"standard": 20, "ermaessigt": 5, "ermaessigte_bereiche": ["Buch"]})"));
  QCOMPARE(steuer::satz_fuer_bereich("Buchhandel"), 5.0);
  QCOMPARE(steuer::satz_fuer_bereich("Milch"), 20.0);
  // Umlauts are not folded: "bücher" does not contain "buch", so the standard rate of 20 applies.
  QCOMPARE(steuer::satz_fuer_bereich(QStringLiteral("Bücher")), 20.0);
  JSON_GLEICH(steuer::regeln_holen(),
           lesen(R"({"standard": 20.0, "ermaessigt": 5.0, "ermaessigte_bereiche": ["buch"]})"));
}

void TestSteuer::ungueltiger_satz_faellt_auf_vorgabe() {
  steuer::regeln_setzen(lesen(R"({"standard": 20, "ermaessigt": 5, "ermaessigte_bereiche": ["buch"]})"));
  // Back to the defaults, not to the rates active before; the keywords stay.
  steuer::regeln_setzen(lesen(R"({"standard": 150})"));
  // The reduced rate was not given at all, yet it also returns from 5 to 7. A missing rate is
  // treated like an invalid one, whereas a missing keyword list keeps the old one.
  JSON_GLEICH(steuer::regeln_holen(),
           lesen(R"({"standard": 19.0, "ermaessigt": 7.0, "ermaessigte_bereiche": ["buch"]})"));
}

// The values are JSON source text, so 16 and "16" in quotes are a number and a string. Both
// limits, 0 and 100, are allowed; a rejected value shows as 19.
void TestSteuer::satz_wird_geprueft_data() {
  QTest::addColumn<QString>("wert");
  QTest::addColumn<double>("standard");

  QTest::newRow("zahl") << "16" << 16.0;
  QTest::newRow("bruch") << "16.5" << 16.5;
  QTest::newRow("text") << R"("16")" << 16.0;
  QTest::newRow("text mit leerraum") << R"(" 16 ")" << 16.0;
  QTest::newRow("null prozent") << "0" << 0.0;
  QTest::newRow("hundert prozent") << "100" << 100.0;
  QTest::newRow("ueber hundert") << "100.5" << 19.0;
  QTest::newRow("negativ") << "-1" << 19.0;
  QTest::newRow("text keine zahl") << R"("abc")" << 19.0;
  QTest::newRow("text komma") << R"("16,5")" << 19.0;
  QTest::newRow("text nan") << R"("nan")" << 19.0;
  // A truth value must not slip through as the number 1.
  QTest::newRow("wahrheitswert") << "true" << 19.0;
  QTest::newRow("null") << "null" << 19.0;
  QTest::newRow("liste") << "[16]" << 19.0;
}

void TestSteuer::satz_wird_geprueft() {
  QFETCH(QString, wert);
  QFETCH(double, standard);
  json regeln = json::object();
  regeln["standard"] = json::parse(texte::nach_utf8(wert));
  // Both rates get the same value, so one row checks them together.
  regeln["ermaessigt"] = regeln["standard"];
  steuer::regeln_setzen(regeln);
  QCOMPARE(steuer::satz_fuer_bereich("Elektronik"), standard);
  // No valid row uses 19, so 19 marks a rejected value, and the reduced rate must then be its own
  // default of 7. With 16.5 both areas yield 16.5; with -1 they yield 19 and 7.
  QCOMPARE(steuer::satz_fuer_bereich("Milch"), standard == 19.0 ? 7.0 : standard);
}

void TestSteuer::stichwoerter_werden_bereinigt() {
  steuer::regeln_setzen(lesen(R"({"ermaessigte_bereiche": ["  ", " OBST ", 42, null, {"a": 1}, ["b"], true]})"));
  // Of the seven entries two remain: " OBST " trimmed and lower-cased, and the number 42 as text.
  // Blank text, null, objects, lists and truth values are dropped, since an empty keyword would
  // match every area.
  JSON_GLEICH(steuer::regeln_holen().at("ermaessigte_bereiche"), lesen(R"(["obst", "42"])"));
  QVERIFY(steuer::ist_ermaessigt("Obstkorb"));
  QVERIFY(steuer::ist_ermaessigt("Regal 42"));
  QVERIFY(!steuer::ist_ermaessigt("Milch"));
}

// An empty list is still a list and replaces the keywords, unlike a missing one.
void TestSteuer::leere_liste_ermaessigt_nichts() {
  steuer::regeln_setzen(lesen(R"({"ermaessigte_bereiche": []})"));
  QCOMPARE(steuer::satz_fuer_bereich("Milch"), 19.0);
  QVERIFY(!steuer::ist_ermaessigt("Lebensmittel"));
}

void TestSteuer::ohne_liste_bleiben_stichwoerter() {
  steuer::regeln_setzen(lesen(R"({"ermaessigte_bereiche": ["buch"]})"));
  // Text in place of a list counts as no list, so "buch" stays and "milch" is not taken over. The
  // valid standard rate of the same set still applies.
  steuer::regeln_setzen(lesen(R"({"standard": 21, "ermaessigte_bereiche": "milch"})"));
  JSON_GLEICH(steuer::regeln_holen(),
           lesen(R"({"standard": 21.0, "ermaessigt": 7.0, "ermaessigte_bereiche": ["buch"]})"));
}

// Anything but an object is ignored as a whole. Here even the rates stay, while an object without
// rates would reset them.
void TestSteuer::keine_map_aendert_nichts_data() {
  QTest::addColumn<QString>("regeln");
  QTest::newRow("text") << R"("standard")";
  QTest::newRow("liste") << R"([{"standard": 5}])";
  QTest::newRow("zahl") << "5";
  QTest::newRow("null") << "null";
}

void TestSteuer::keine_map_aendert_nichts() {
  QFETCH(QString, regeln);
  const json vorher = lesen(R"({"standard": 20.0, "ermaessigt": 5.0, "ermaessigte_bereiche": ["buch"]})");
  steuer::regeln_setzen(vorher);
  steuer::regeln_setzen(json::parse(texte::nach_utf8(regeln)));
  JSON_GLEICH(steuer::regeln_holen(), vorher);
}

void TestSteuer::eigene_regeln_je_aufruf() {
  const json vorher = steuer::regeln_holen();
  // A given set without keywords names no reduced area; an empty set means the active rules.
  QCOMPARE(steuer::satz_fuer_bereich("Milch", lesen(R"({"standard": 19})")), 19.0);
  // An empty object is also the way to ask for the active rules, so it gives 7.0 where the set
  // above, which has a rate but no keywords, gives 19.0.
  QCOMPARE(steuer::satz_fuer_bereich("Milch", json::object()), 7.0);
  const json eigene = lesen(R"({"standard": 22, "ermaessigt": 4, "ermaessigte_bereiche": [" Milch "]})");
  QCOMPARE(steuer::satz_fuer_bereich("Milchprodukte", eigene), 4.0);
  QCOMPARE(steuer::satz_fuer_bereich("Brot", eigene), 22.0);
  // The exclusions are not part of a set, so they also overrule the keyword "milch" of a set
  // handed in.
  QVERIFY(!steuer::ist_ermaessigt("Non-Food Milch", eigene));
  // A handed-in set is checked like a stored one: 300 is out of range and becomes the default 7.
  QCOMPARE(steuer::satz_fuer_bereich("Milch", lesen(R"({"ermaessigt": 300, "ermaessigte_bereiche": ["milch"]})")),
           7.0);
  // The active rules are untouched by a set handed to one question.
  QCOMPARE(steuer::satz_fuer_bereich("Brot"), 7.0);
  JSON_GLEICH(steuer::regeln_holen(), vorher);
}

void TestSteuer::leser_sieht_nie_gemischte_regeln() {
  const json a = lesen(R"({"standard": 20.0, "ermaessigt": 5.0, "ermaessigte_bereiche": ["buch"]})");
  const json b = lesen(R"({"standard": 19.0, "ermaessigt": 7.0, "ermaessigte_bereiche": ["milch"]})");
  steuer::regeln_setzen(a);

  std::atomic<bool> fertig{false};
  std::thread schreiber([&] {
    // Even rounds store b and odd rounds a. The last round is 3999, so a is active at the end,
    // which the final comparison relies on.
    for (int i = 0; i < 4000; ++i) steuer::regeln_setzen(i % 2 ? a : b);
    fertig = true;
  });

  // Mismatches are counted and judged after the join. A failing QCOMPARE inside the loop would
  // return while the thread is still joinable, and destroying it then ends the process.
  int gemischt = 0;
  int lesungen = 0;
  // Bounded: at most this many rounds even if the writer finishes early.
  for (int i = 0; i < 20000 && (!fertig || i < 100); ++i) {
    const json gesehen = steuer::regeln_holen();
    if (gesehen != a && gesehen != b) ++gemischt;
    // One call reads one set: "Buchhandel" is 5 under a and 19 under b, "Milch" 20 or 7.
    const double buch = steuer::satz_fuer_bereich("Buchhandel");
    // The set may change between the two calls, so each rate is checked on its own and the pair is
    // not compared.
    const double milch = steuer::satz_fuer_bereich("Milch");
    if (buch != 5.0 && buch != 19.0) ++gemischt;
    if (milch != 20.0 && milch != 7.0) ++gemischt;
    ++lesungen;
  }
  schreiber.join();
  QCOMPARE(gemischt, 0);
  // Guards against a pass without any reading: the loop runs at least 100 rounds even if the
  // writer finishes first.
  QVERIFY(lesungen >= 100);
  JSON_GLEICH(steuer::regeln_holen(), a);
}

// Nothing here needs a window, so a plain QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestSteuer)
#include "test_steuer.moc"

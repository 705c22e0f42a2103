// The matcher's text side: comparison form, word split with the dictionaries, EANs, search
// terms, tokens, identity words, properties, and the sequence ratio beneath the title score.

#include <QRegularExpression>
#include <QTest>

#include "aehnlichkeit.h"
#include "matcher.h"

using namespace Qt::StringLiterals;
using namespace matcher;

namespace {

// Copies the set in its own iteration order and sorts nothing itself, so an expected list has to
// be written in that order. In the rows below it is alphabetical, as in glutenfrei, laktosefrei,
// vegetarisch.
QStringList sortiert(const Eigenschaften& e) { return QStringList(e.begin(), e.end()); }

Eigenschaften menge(const QStringList& liste) { return Eigenschaften(liste.begin(), liste.end()); }

// Gives a built-in pair table the type that woerterbuch_setzen takes and the active dictionaries
// are compared as. The start test and cleanup() both use it, so both mean the same tables.
Woerterbuch eingebaut(const std::vector<std::pair<QString, QString>>& tabelle) {
  return Woerterbuch(tabelle.begin(), tabelle.end());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds each X() with the rows
// from X_data(). The active dictionaries are module-wide state shared by all tests, so the start
// test has to stay ahead of the others and cleanup() has to undo what a test set.
class TestMatcher : public QObject {
  Q_OBJECT

 private slots:
  // Qt drops the warning patterns after each test function, so this has to be set anew in init()
  // and not once for the whole run. The pattern matches every text, so even one warning fails the
  // test.
  void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
  // Runs first: the module's starting state, before any test replaces a dictionary.
  void woerterbuch_startet_mit_eingebauten_tabellen();
  // Passes both tables explicitly, because an empty optional would leave a replaced dictionary
  // active for the tests that follow.
  void cleanup() { woerterbuch_setzen(eingebaut(ABKUERZUNGEN()), eingebaut(SYNONYME())); }

  void normalisieren_data();
  void normalisieren();
  void woerter_data();
  void woerter();
  void woerter_folgt_dem_aktiven_woerterbuch();
  void ean_finden_data();
  void ean_finden();
  void ean_gueltig_data();
  void ean_gueltig();
  void suchbegriffe_data();
  void suchbegriffe();
  void tokens_data();
  void tokens();
  void identitaetswort_data();
  void identitaetswort();
  void begriff_teile_data();
  void begriff_teile();
  void eigenschaften_erweitern();
  void suchvarianten_data();
  void suchvarianten();
  void such_leiter_data();
  void such_leiter();
  void verhaeltnis_data();
  void verhaeltnis();
};

void TestMatcher::woerterbuch_startet_mit_eingebauten_tabellen() {
  // The pair is abbreviations first, then synonyms. A new built-in entry changes these counts, and
  // the 125 is repeated in woerter_folgt_dem_aktiven_woerterbuch().
  QCOMPARE(woerterbuch_stand(), std::make_pair(125, 18));
  QCOMPARE(abkuerzungen_aktiv(), eingebaut(ABKUERZUNGEN()));
  QCOMPARE(synonyme_aktiv(), eingebaut(SYNONYME()));
}

void TestMatcher::normalisieren_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("form");
  QTest::newRow("leer") << QString() << QString();
  QTest::newRow("umlaute ausgeschrieben") << u"Käse Öl ÜBER"_s << u"kaese oel ueber"_s;
  QTest::newRow("scharfes s") << u"Straße STRAẞE"_s << u"strasse strasse"_s;
  QTest::newRow("akzente fallen") << u"Crème Brûlée"_s << u"creme brulee"_s;
  // A precomposed ä becomes "ae", but a plain a followed by the combining mark U+0308 only loses
  // the mark. The same visible word can therefore have two comparison forms, "aepfel" and "apfel".
  QTest::newRow("zerlegtes umlaut wird a") << u"a\u0308pfel"_s << u"apfel"_s;
  // The superscript and the ligature turn into plain characters, while ½ becomes 1 and 2 around
  // U+2044, the fraction slash, not the ASCII slash.
  QTest::newRow("kompatibilitaetszeichen") << u"m² ﬁlet ½"_s << u"m2 filet 1⁄2"_s;
  QTest::newRow("satzzeichen bleiben") << u"Dr. Oetker-Pizza"_s << u"dr. oetker-pizza"_s;
}

void TestMatcher::normalisieren() {
  QFETCH(QString, text);
  QFETCH(QString, form);
  // The matcher:: prefix is needed here and in the tests below: inside the member function the
  // bare name finds the test slot, which takes no arguments.
  QCOMPARE(matcher::normalisieren(text), form);
}

void TestMatcher::woerter_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("aufloesen");
  QTest::addColumn<QStringList>("woerter");
  // The dots split the first part into pom, fri and juli, which resolve to full words, as does TK.
  // The size 7MM, the unresolved AV and the weight leave nothing behind.
  QTest::newRow("eigener name") << u"POM.FRI.JULI.7MM TK AV.2,5KG"_s << true
                                << QStringList{u"pommes"_s, u"frites"_s, u"julienne"_s, u"tiefgekuehlt"_s};
  // Without resolving, the three longer pieces stay as written, and the two-letter TK drops out
  // along with AV.
  QTest::newRow("eigener name ohne aufloesung") << u"POM.FRI.JULI.7MM TK AV.2,5KG"_s << false
                                                << QStringList{u"pom"_s, u"fri"_s, u"juli"_s};
  QTest::newRow("synonym einheit") << u"Kilogramm"_s << true << QStringList{u"kg"_s};
  // The length is checked again after the synonym: "Gramm" turns into a single letter and falls,
  // whereas "kg" above has two and stays.
  QTest::newRow("synonym mit einem zeichen faellt") << u"Gramm"_s << true << QStringList{};
  QTest::newRow("fuellwoerter vor abkuerzungen") << u"Milch mit Honig pro Glas"_s << true
                                                 << QStringList{u"milch"_s, u"honig"_s, u"glas"_s};
  QTest::newRow("kurze abkuerzung nur aufgeloest") << u"Öl gr"_s << true << QStringList{u"oel"_s, u"gross"_s};
  QTest::newRow("kurze stuecke ohne aufloesung") << u"Öl gr"_s << false << QStringList{};
  // Synonyms apply even when aufloesen is false, since that flag governs only the abbreviations.
  // Two words that end up equal are both kept.
  QTest::newRow("synonym auf beiden seiten") << u"Frozen Tiefkühl Crème"_s << false
                                             << QStringList{u"tiefgekuehlt"_s, u"tiefgekuehlt"_s, u"creme"_s};
  // The comma splits 6x1,5l, so 6x1 survives as a word of its own while 5l, the bare 12 and 500ml
  // are dropped.
  QTest::newRow("zahlen mit einheit") << u"Wasser 6x1,5l 12 500ml"_s << true
                                      << QStringList{u"wasser"_s, u"6x1"_s};
  QTest::newRow("leer") << QString() << true << QStringList{};
}

void TestMatcher::woerter() {
  QFETCH(QString, text);
  QFETCH(bool, aufloesen);
  QFETCH(QStringList, woerter);
  QCOMPARE(matcher::woerter(text, aufloesen), woerter);
}

void TestMatcher::woerter_folgt_dem_aktiven_woerterbuch() {
  // Only the synonyms change; the abbreviations stay as they were.
  woerterbuch_setzen(std::nullopt, Woerterbuch{{u"kaese"_s, u"cheese"_s}});
  QCOMPARE(abkuerzungen_aktiv(), eingebaut(ABKUERZUNGEN()));
  // The empty optional left all 125 abbreviations in place; the one synonym replaced the 18
  // instead of joining them.
  QCOMPARE(woerterbuch_stand(), std::make_pair(125, 1));
  // "Käse" meets the key only in comparison form, after the loop.
  QCOMPARE(matcher::woerter(u"TK Käse"_s), (QStringList{u"tiefgekuehlt"_s, u"cheese"_s}));

  Woerterbuch eigenes{{u"mlch"_s, u"milch"_s}};
  woerterbuch_setzen(eigenes, std::nullopt);
  eigenes[u"tk"_s] = u"tomatenketchup"_s;  // the caller's later change does not reach the matcher
  // The given table replaces the built-in one, so TK no longer resolves and, having two letters,
  // is dropped. A merge would have given "tiefgekuehlt", a shared table "tomatenketchup".
  QCOMPARE(matcher::woerter(u"MLCH TK"_s), QStringList{u"milch"_s});
}

void TestMatcher::ean_finden_data() {
  QTest::addColumn<QStringList>("texte");
  QTest::addColumn<QString>("ean");
  // Finding looks only at the length of the digit run. The check digit for 123456789012 would be
  // 8, yet the number ending in 3 is returned; checking it is left to ean_gueltig().
  QTest::newRow("im text") << QStringList{u"Art. 1234567890123 (neu)"_s} << u"1234567890123"_s;
  QTest::newRow("acht ziffern") << QStringList{u"EAN:12345678"_s} << u"12345678"_s;
  QTest::newRow("vierzehn ziffern") << QStringList{u"x 12345678901234 y"_s} << u"12345678901234"_s;
  // A run that is too long is rejected whole, not cut down to its first 14 digits.
  QTest::newRow("fuenfzehn ziffern") << QStringList{u"123456789012345"_s} << QString();
  QTest::newRow("zehn ziffern") << QStringList{u"1234567890"_s} << QString();
  QTest::newRow("elf ziffern") << QStringList{u"12345678901"_s} << QString();
  // Texts without a hit are skipped, and within the first text that has one the leftmost run wins,
  // even though a longer number follows.
  QTest::newRow("erster text zuerst")
      << QStringList{QString(), u"Titel"_s, u"https://shop.test/p/40063813 ?x=1234567890123"_s} << u"40063813"_s;
  QTest::newRow("nichts") << QStringList{} << QString();
}

void TestMatcher::ean_finden() {
  QFETCH(QStringList, texte);
  QFETCH(QString, ean);
  QCOMPARE(matcher::ean_finden(texte), ean);
}

void TestMatcher::ean_gueltig_data() {
  QTest::addColumn<QString>("ziffern");
  QTest::addColumn<bool>("gueltig");
  // Weights 1 and 3 alternate over the first twelve digits and sum to 89, so the check digit that
  // completes 90 is 1. The next row ends in 2 and fails.
  QTest::newRow("ean13") << u"4006381333931"_s << true;
  QTest::newRow("ean13 falsche pruefziffer") << u"4006381333932"_s << false;
  QTest::newRow("ean8") << u"96385074"_s << true;
  QTest::newRow("upc12") << u"036000291452"_s << true;
  // The leading 1 carries weight 3 and lifts the sum from 89 to 92, so the check digit moves from
  // 1 to 8. The weights run from the right, which keeps the other digits' weights the same for
  // every length.
  QTest::newRow("gtin14") << u"14006381333938"_s << true;
  QTest::newRow("falsche laenge") << u"40063813339"_s << false;
  QTest::newRow("buchstabe") << u"400638133393a"_s << false;
  QTest::newRow("leer") << QString() << false;
}

void TestMatcher::ean_gueltig() {
  QFETCH(QString, ziffern);
  QFETCH(bool, gueltig);
  QCOMPARE(matcher::ean_gueltig(ziffern), gueltig);
}

void TestMatcher::suchbegriffe_data() {
  QTest::addColumn<QString>("ean");
  QTest::addColumn<QString>("hnr");
  QTest::addColumn<QString>("marke");
  QTest::addColumn<QString>("bezeichnung");
  QTest::addColumn<QStringList>("begriffe");
  // The terms go from exact to broad: the trimmed EAN, the maker's number, the brand with the
  // first four words, then the first five words, then the first three. The sixth word, "Zwiebel",
  // is in none of them.
  QTest::newRow("alles") << u" 4006381333931 "_s << u"HN-77"_s << u"Frosta"_s
                         << u"Pommes Frites Julienne Kartoffel Gemüse Zwiebel"_s
                         << QStringList{u"4006381333931"_s, u"HN-77"_s, u"Frosta pommes frites julienne kartoffel"_s,
                                        u"pommes frites julienne kartoffel gemuese"_s, u"pommes frites julienne"_s};
  // With two words, the five-word and three-word terms are the same text, and the duplicate is
  // dropped.
  QTest::newRow("zwei kernwoerter") << QString() << QString() << QString() << u"Pommes Frites"_s
                                    << QStringList{u"pommes frites"_s};
  QTest::newRow("nur marke") << QString() << QString() << u"Frosta"_s << u"2,5 kg"_s << QStringList{u"Frosta"_s};
  QTest::newRow("nichts") << QString() << QString() << QString() << QString() << QStringList{};
  // Duplicates are compared without regard to case, and the earlier term keeps its spelling, here
  // that of the maker's number.
  QTest::newRow("gleich bis auf gross klein") << QString() << u"BIO"_s << QString() << u"bio"_s
                                              << QStringList{u"BIO"_s};
}

void TestMatcher::suchbegriffe() {
  QFETCH(QString, ean);
  QFETCH(QString, hnr);
  QFETCH(QString, marke);
  QFETCH(QString, bezeichnung);
  QFETCH(QStringList, begriffe);
  Artikel a;
  a.ean = ean;
  a.hersteller_nr = hnr;
  a.marke = marke;
  a.bezeichnung = bezeichnung;
  QCOMPARE(matcher::suchbegriffe(a), begriffe);
}

void TestMatcher::tokens_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("tokens");
  // A single letter is glued to the piece before it, across a hyphen as well as a space, so "2 m"
  // and "2m" give the same token.
  QTest::newRow("buchstabe angeklebt") << u"USB-C Ladekabel 2 m"_s
                                       << QStringList{u"usbc"_s, u"ladekabel"_s, u"2m"_s};
  QTest::newRow("zahl und kuerzel") << u"HP 305 XL"_s << QStringList{u"hp"_s, u"305xl"_s};
  // A capital after a small letter starts a new token, while the number still takes the unit that
  // follows.
  QTest::newRow("kamelnaht") << u"RedBull 18 V"_s << QStringList{u"red"_s, u"bull"_s, u"18v"_s};
  QTest::newRow("komma trennt") << u"2,5 kg"_s << QStringList{u"2"_s, u"5kg"_s};
  QTest::newRow("schraegstrich und bindestrich") << u"AB/C 256 - GB"_s << QStringList{u"abc"_s, u"256gb"_s};
  // Glueing is limited to short letter groups; five letters stay a word of their own beside the
  // number.
  QTest::newRow("fuenf buchstaben kleben nicht") << u"500 gramm"_s << QStringList{u"500"_s, u"gramm"_s};
  // Tokens do not go through normalisieren(): ä stays as it is, and è acts as a separator, where
  // the comparison form would give "creme".
  QTest::newRow("umlaut bleibt, akzent trennt") << u"Käse Crème"_s
                                                << QStringList{u"käse"_s, u"cr"_s, u"me"_s};
  QTest::newRow("leer") << QString() << QStringList{};
}

void TestMatcher::tokens() {
  QFETCH(QString, text);
  QFETCH(QStringList, tokens);
  QCOMPARE(matcher::_tokens(text), tokens);
}

void TestMatcher::identitaetswort_data() {
  QTest::addColumn<QString>("token");
  QTest::addColumn<bool>("identitaet");
  QTest::newRow("volt") << u"18v"_s << true;
  QTest::newRow("gigabyte") << u"256gb"_s << true;
  QTest::newRow("modell") << u"305xl"_s << true;
  QTest::newRow("buchstabe zuerst") << u"m8"_s << true;
  // Amounts of weight, volume or pieces say how much is in the pack, not which product it is, so
  // they do not count. Volts and gigabytes above do.
  QTest::newRow("gramm") << u"500g"_s << false;
  QTest::newRow("liter") << u"2l"_s << false;
  QTest::newRow("stueck") << u"6stück"_s << false;
  // A bare number counts at four digits but not at one; the rows leave the lengths between open.
  QTest::newRow("vier ziffern") << u"4070"_s << true;
  QTest::newRow("eine ziffer") << u"7"_s << false;
  QTest::newRow("fuellwort") << u"und"_s << false;
  QTest::newRow("ein zeichen") << u"x"_s << false;
  QTest::newRow("zwei zeichen") << u"hp"_s << true;
  QTest::newRow("leer") << QString() << false;
}

void TestMatcher::identitaetswort() {
  QFETCH(QString, token);
  QFETCH(bool, identitaet);
  QCOMPARE(matcher::_ist_identitaetswort(token), identitaet);
}

void TestMatcher::begriff_teile_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QStringList>("woerter");
  QTest::addColumn<QStringList>("eigenschaften");
  // "vegane" is recognised by its stem, and "ohne" combines with the next word into "zuckerfrei",
  // so neither stays a search word. The amount "1 l" drops out of both lists.
  QTest::newRow("beispiel") << u"vegane Milch ohne Zucker 1 l"_s << QStringList{u"milch"_s}
                            << QStringList{u"vegan"_s, u"zuckerfrei"_s};
  QTest::newRow("ein wort") << u"Eis"_s << QStringList{u"eis"_s} << QStringList{};
  QTest::newRow("nur eigenschaft") << u"bio"_s << QStringList{} << QStringList{u"bio"_s};
  QTest::newRow("ohne allein") << u"ohne"_s << QStringList{} << QStringList{};
  // When the word after "ohne" forms no known property, only "ohne" is dropped and the word itself
  // is searched for.
  QTest::newRow("ohne vor gewoehnlichem wort") << u"ohne Sahne"_s << QStringList{u"sahne"_s} << QStringList{};
  QTest::newRow("doppelte bleiben") << u"Akku 18V Akku"_s << QStringList{u"akku"_s, u"18v"_s, u"akku"_s}
                                    << QStringList{};
  QTest::newRow("stamm und exakt") << u"Veggie Burger glutenfreies Brot ohne Laktose"_s
                                   << QStringList{u"burger"_s, u"brot"_s}
                                   << QStringList{u"glutenfrei"_s, u"laktosefrei"_s, u"vegetarisch"_s};
  // "bio" must not match as a mere prefix, or "Biomarkt" would lose its place as a search word;
  // "Biologisch" is still recognised as the property.
  QTest::newRow("exakt nur ganz") << u"Biomarkt Biologisch"_s << QStringList{u"biomarkt"_s}
                                  << QStringList{u"bio"_s};
}

void TestMatcher::begriff_teile() {
  QFETCH(QString, begriff);
  QFETCH(QStringList, woerter);
  QFETCH(QStringList, eigenschaften);
  const Begriffsteile teile = matcher::begriff_teile(begriff);
  QCOMPARE(teile.woerter, woerter);
  QCOMPARE(sortiert(teile.eigenschaften), eigenschaften);
  // The two shortcuts have to agree with the halves of begriff_teile(), so each row checks both
  // ways in.
  QCOMPARE(matcher::suchwoerter_aus(begriff), woerter);
  QCOMPARE(sortiert(matcher::eigenschaften_aus(begriff)), eigenschaften);
}

void TestMatcher::eigenschaften_erweitern() {
  // The implication runs one way: vegan brings in pflanzlich and vegetarisch, while pflanzlich in
  // the next case adds vegetarisch but not vegan.
  QCOMPARE(sortiert(_eigenschaften_erweitern(menge({u"vegan"_s}))),
           (QStringList{u"pflanzlich"_s, u"vegan"_s, u"vegetarisch"_s}));
  QCOMPARE(sortiert(_eigenschaften_erweitern(menge({u"pflanzlich"_s, u"bio"_s}))),
           (QStringList{u"bio"_s, u"pflanzlich"_s, u"vegetarisch"_s}));
  QCOMPARE(sortiert(_eigenschaften_erweitern(menge({u"halal"_s}))), QStringList{u"halal"_s});
}

void TestMatcher::suchvarianten_data() {
  QTest::addColumn<QString>("identitaet");
  QTest::addColumn<QStringList>("eigenschaften");
  QTest::addColumn<QStringList>("varianten");
  // A blank identity yields no variants at all, since a property alone would search for anything
  // that has it.
  QTest::newRow("leer") << u" "_s << QStringList{u"vegan"_s} << QStringList{};
  QTest::newRow("ohne eigenschaft") << u"Milch"_s << QStringList{} << QStringList{u"Milch"_s};
  // A property the function does not know is left out of the search text instead of being
  // appended, so only the bare identity remains.
  QTest::newRow("unbekannte eigenschaft") << u"Milch"_s << QStringList{u"halal"_s} << QStringList{u"Milch"_s};
  // The first variant carries all properties, the second only the first one as an adjective in
  // front, and the last is the bare identity. The order of the input list therefore matters.
  QTest::newRow("zwei eigenschaften") << u"Milch"_s << QStringList{u"vegan"_s, u"bio"_s}
                                      << QStringList{u"Milch vegan bio"_s, u"veganes Milch"_s, u"Milch"_s};
  QTest::newRow("bio ohne adjektiv") << u"Milch"_s << QStringList{u"bio"_s}
                                     << QStringList{u"Milch bio"_s, u"bio Milch"_s, u"Milch"_s};
}

void TestMatcher::suchvarianten() {
  QFETCH(QString, identitaet);
  QFETCH(QStringList, eigenschaften);
  QFETCH(QStringList, varianten);
  QCOMPARE(matcher::suchvarianten(identitaet, eigenschaften), varianten);
}

void TestMatcher::such_leiter_data() {
  QTest::addColumn<QString>("produkt");
  QTest::addColumn<QString>("marke");
  QTest::addColumn<QString>("modell");
  QTest::addColumn<QStringList>("leiter");
  // Each rung asks for less: first the model is dropped, then every product word but one. That
  // one, "kabellos", is both the last and the longest word here.
  QTest::newRow("voll") << u"Gaming Maus kabellos"_s << u"Logi"_s << u"G305"_s
                        << QStringList{u"Logi gaming maus kabellos G305"_s, u"Logi gaming maus kabellos"_s,
                                       u"Logi kabellos"_s};
  // Without brand and model all rungs come to the same word, which is listed once.
  QTest::newRow("ein wort") << u"Maus"_s << QString() << QString() << QStringList{u"maus"_s};
  QTest::newRow("nur marke") << u"500 g"_s << u"Logi"_s << QString() << QStringList{u"Logi"_s};
  QTest::newRow("nichts") << QString() << QString() << QString() << QStringList{};
}

void TestMatcher::such_leiter() {
  QFETCH(QString, produkt);
  QFETCH(QString, marke);
  QFETCH(QString, modell);
  QFETCH(QStringList, leiter);
  QCOMPARE(matcher::such_leiter(produkt, marke, modell), leiter);
}

void TestMatcher::verhaeltnis_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  QTest::addColumn<int>("passend");
  QTest::addColumn<double>("wert");
  // The ratio is twice the matched code points over the combined length. Two empty texts would
  // divide zero by zero, so they are defined as equal.
  QTest::newRow("beide leer") << QString() << QString() << 0 << 1.0;
  QTest::newRow("eine seite leer") << u"abc"_s << QString() << 0 << 0.0;
  QTest::newRow("gleich") << u"pommes"_s << u"pommes"_s << 6 << 1.0;
  // The common block "bcd" gives 2 * 3 / 8 = 0.75, although no character stands at the same
  // position in both texts.
  QTest::newRow("verschoben") << u"abcd"_s << u"bcde"_s << 3 << 0.75;
  // Two blocks of 2: the one earlier in a wins and leaves "1" to its right.
  QTest::newRow("gleichstand frueher in a") << u"ab12"_s << u"12abX1"_s << 3 << 0.6;
  // After the longest block "abc", the search goes on separately to its left and right and finds
  // "de", so 3 + 2 = 5 match out of 14.
  QTest::newRow("rekursiv links und rechts") << u"xabcyde"_s << u"abcqdez"_s << 5 << 10.0 / 14.0;
  // The character outside the basic plane counts once, giving 2 * 1 / 4. Counting UTF-16 units
  // would give 2 * 2 / 6 instead.
  QTest::newRow("code punkte") << u"a\U0001D11E"_s << u"\U0001D11Eb"_s << 1 << 0.5;
  // From 200 code points of b on, a code point seen more than n/100 + 1 times starts no block.
  QTest::newRow("199 ohne beliebtheit") << u"a"_s << QString(195, u'c') + u"aaaa"_s << 1 << 2.0 / 200.0;
  // With n = 200 the limit is 200/100 + 1 = 3, so four times "a" is too many and the only possible
  // match is lost.
  QTest::newRow("200 beliebt") << u"a"_s << QString(196, u'c') + u"aaaa"_s << 0 << 0.0;
  // Three times "a" just meets the limit, and only more than the limit excludes a code point.
  QTest::newRow("200 an der grenze nicht beliebt") << u"a"_s << QString(197, u'c') + u"aaa"_s << 1 << 2.0 / 201.0;
  // Here too "a" occurs four times and cannot start a block, but the empty block at the start of
  // both texts is still extended over equal characters, so all four match. In "200 beliebt" b
  // begins with "c", which stops that.
  QTest::newRow("beliebte verlaengern einen block") << u"aaaa"_s << u"aaaa"_s + QString(196, u'b') << 4
                                                    << 8.0 / 204.0;
  // The texts of "200 beliebt" swapped: only repeats in b are counted, so the ratio is 2/201 here
  // and 0 there. Callers cannot exchange the arguments freely.
  QTest::newRow("beliebtheit nur in b") << QString(196, u'c') + u"aaaa"_s << u"a"_s << 1 << 2.0 / 201.0;
}

void TestMatcher::verhaeltnis() {
  QFETCH(QString, a);
  QFETCH(QString, b);
  QFETCH(int, passend);
  QFETCH(double, wert);
  // QCOMPARE wants the same type on both sides, hence the cast from the column's int.
  QCOMPARE(aehnlichkeit::passende_zeichen(a, b), qsizetype(passend));
  // QCOMPARE compares doubles with a small relative tolerance, so fractions such as 10.0 / 14.0
  // need not match to the last bit.
  QCOMPARE(aehnlichkeit::verhaeltnis(a, b), wert);
}

// Starts only a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestMatcher)
#include "test_matcher.moc"

// The matcher's judging side: a hit against an own article (points, level, reasons), lists of
// hits, near-duplicates, and how well a title covers a free-text term.

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "jsontext.h"
#include "matcher.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using namespace matcher;

namespace {

// A row with broken JSON ends the whole test program through qFatal instead of failing that row
// alone, so a typo in the test data can't pass for a scoring result. The ordered type keeps keys
// in the order written.
nlohmann::ordered_json json(const QString& text) {
  const auto wert = jsontext::lesen(text);
  if (!wert) qFatal("invalid JSON in the test: %s", qPrintable(text));
  return *wert;
}

// An article from a JSON object with the article's keys.
Artikel artikel_aus(const QString& text) {
  const nlohmann::ordered_json o = json(text);
  // The contains check has to come first, because operator[] on a const JSON object may not be
  // asked for a key it lacks. A missing key gives a null QString, so a row can leave out what it
  // doesn't test. A key that is present must hold a string: null or a number makes
  // get<std::string>() throw.
  auto feld = [&o](const char* k) { return o.contains(k) ? texte::aus_utf8(o[k].get<std::string>()) : QString(); };
  Artikel a;
  a.bezeichnung = feld("bezeichnung");
  a.marke = feld("marke");
  a.ean = feld("ean");
  a.hersteller_nr = feld("hersteller_nr");
  a.inhalt = feld("inhalt");
  return a;
}

// Turns a JSON array of strings into a QStringList so that QCOMPARE can compare it with expected
// literals in order. An element that isn't a string makes get throw, which fails the test.
QStringList liste(const nlohmann::ordered_json& feld) {
  QStringList l;
  for (const auto& s : feld) l.append(texte::aus_utf8(s.get<std::string>()));
  return l;
}

// The property scorer takes its wishes as Eigenschaften, while test columns hold a QStringList;
// this bridges the two through the iterator range.
Eigenschaften menge(const QStringList& l) { return Eigenschaften(l.begin(), l.end()); }

}  // namespace

// QtTest runs the private slots in the order declared here. For a slot with a twin ending in _data
// it calls the twin first to fill the table, then runs the slot once for each row. The name and
// type in a QFETCH must match the addColumn in the twin; the compiler can't check that, so a
// mismatch shows up at run time.
class TestMatcherBewertung : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before each test function and each data row, and drops the failOnWarning
  // patterns again afterwards, so setting this once at the start wouldn't last. The pattern
  // matches any text: a warning logged by the matcher fails the row even when the values are
  // right. qInfo output is not affected.
  void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
  void bewerten_data();
  void bewerten();
  void bewerten_liefert_ean_und_inhalt();
  void bewerten_trennt_varianten_data();
  void bewerten_trennt_varianten();
  void doppelgaenger_aus_der_sammlung();
  void stufe_von_data();
  void stufe_von();
  void wortaehnlichkeit_data();
  void wortaehnlichkeit();
  void treffer_bewerten_sortiert_stabil();
  void sind_dubletten_data();
  void sind_dubletten();
  void nach_ablehnung_stuft_herab();
  void wort_treffer_data();
  void wort_treffer();
  void eigenschaft_bewertung_data();
  void eigenschaft_bewertung();
  void passgenauigkeit_data();
  void passgenauigkeit();
  void passt_zum_begriff_data();
  void passt_zum_begriff();
};

// The points are a weighted mean over what could be compared, scaled to 100, so a criterion that
// can't be judged doesn't lower them. The reasons are expected in a fixed order: EAN, maker
// number, brand, name, content, missing price, then the note that no EAN was checked. The merkmale
// are in alphabetical order and tell what was compared, not what agreed. Both lists are matched
// exactly, order included.
void TestMatcherBewertung::bewerten_data() {
  QTest::addColumn<QString>("artikel");
  QTest::addColumn<QString>("treffer");
  QTest::addColumn<int>("punkte");
  QTest::addColumn<QString>("stufe");
  QTest::addColumn<QStringList>("gruende");
  QTest::addColumn<QStringList>("merkmale");

  // The EAN is the one criterion here, so a match gives 50 of 50 weight, which is 100 points. The
  // leading blank in the hit's EAN must not count as a difference. The missing price adds a reason
  // but costs no points.
  QTest::newRow("gleiche ean allein") << u"{\"ean\":\"4006381333931\"}"_s
                                      << u"{\"titel\":\"\",\"ean\":\" 4006381333931\"}"_s << 100 << u"sehr sicher"_s
                                      << QStringList{u"EAN stimmt überein"_s, u"kein Preis erkannt"_s}
                                      << QStringList{u"ean"_s};
  // Without an ean field, the number has to be picked out of the address. A price that is present
  // but null is treated like a missing one.
  QTest::newRow("ean aus der adresse, preis null")
      << u"{\"ean\":\"4006381333931\"}"_s << u"{\"url\":\"https://shop.test/p/4006381333931\",\"preis\":null}"_s
      << 100 << u"sehr sicher"_s << QStringList{u"EAN stimmt überein"_s, u"kein Preis erkannt"_s}
      << QStringList{u"ean"_s};
  // The two numbers differ in the last digit alone. Brand, name and content agree and still give
  // their reasons, but the points are held at 30, which is under the 45 that "prüfen" needs once
  // an EAN was compared. The hit's number doesn't satisfy the EAN check digit and must count as a
  // different EAN all the same.
  QTest::newRow("andere ean deckelt alles andere")
      << u"{\"ean\":\"4006381333931\",\"marke\":\"Frosta\",\"bezeichnung\":\"Pommes Frites 2,5 kg\"}"_s
      << u"{\"titel\":\"Frosta Pommes Frites 2,5 kg\",\"ean\":\"4006381333932\",\"marke\":\"FROSTA\",\"preis\":5.49}"_s
      << 30 << u"vermutlich falsch"_s
      << QStringList{u"EAN weicht ab"_s, u"Marke stimmt"_s, u"Bezeichnung passt sehr gut"_s, u"Inhalt identisch"_s}
      << QStringList{u"ean"_s, u"inhalt"_s, u"marke"_s, u"titel"_s};
  // The shortened words and "TK" have to be matched with the full words for this to reach 100.
  // Even then the level stops at "wahrscheinlich", since neither an EAN nor a maker number backs
  // the title.
  QTest::newRow("nur titel erreicht nie sehr sicher")
      << u"{\"bezeichnung\":\"POM.FRI. TK\"}"_s << u"{\"titel\":\"Pommes Frites tiefgekühlt\",\"preis\":2}"_s << 100
      << u"wahrscheinlich"_s << QStringList{u"Bezeichnung passt sehr gut"_s, u"ohne EAN geprüft"_s}
      << QStringList{u"titel"_s};
  // Names without a word in common still score 3 rather than 0, so zero points can't be used as
  // the sign of a bad title.
  QTest::newRow("titel kaum")
      << u"{\"bezeichnung\":\"Pommes Frites Julienne\"}"_s << u"{\"titel\":\"Kartoffelpuffer\",\"preis\":2}"_s << 3
      << u"vermutlich falsch"_s << QStringList{u"Bezeichnung passt kaum"_s, u"ohne EAN geprüft"_s}
      << QStringList{u"titel"_s};
  // The blanks around the number and the difference in case must not matter. A found maker number
  // counts as strongly as an EAN for the level: it opens the way to "sehr sicher".
  QTest::newRow("herstellernummer gefunden")
      << u"{\"hersteller_nr\":\" XY-1234 \",\"bezeichnung\":\"Pommes Frites\"}"_s
      << u"{\"titel\":\"Pommes Frites\",\"artikelnummer\":\"xy-1234\"}"_s << 100 << u"sehr sicher"_s
      << QStringList{u"Herstellernummer gefunden"_s, u"Bezeichnung passt sehr gut"_s, u"kein Preis erkannt"_s,
                     u"ohne EAN geprüft"_s}
      << QStringList{u"han"_s, u"titel"_s};
  // A maker number that the hit doesn't mention leaves no trace: no reason, no merkmal and no lost
  // points. Many shops could otherwise not reach a good score, as the title would have to make up
  // for the gap.
  QTest::newRow("fehlende herstellernummer zaehlt nicht")
      << u"{\"hersteller_nr\":\"XY-1234\",\"bezeichnung\":\"Pommes Frites\"}"_s
      << u"{\"titel\":\"Pommes Frites\",\"preis\":1}"_s << 100 << u"wahrscheinlich"_s
      << QStringList{u"Bezeichnung passt sehr gut"_s, u"ohne EAN geprüft"_s} << QStringList{u"titel"_s};
  // A maker number of three characters is too short to be evidence. Although the title is exactly
  // that number, nothing is compared and the result is 0 points with no reason at all.
  QTest::newRow("herstellernummer mit drei zeichen nie")
      << u"{\"hersteller_nr\":\"A12\"}"_s << u"{\"titel\":\"A12\",\"preis\":1}"_s << 0 << u"vermutlich falsch"_s
      << QStringList{} << QStringList{};
  // Full agreement in brand and name gives 100 points, yet the level is capped in the same way as
  // for the title alone.
  QTest::newRow("marke und titel nie sehr sicher")
      << u"{\"marke\":\"Frosta\",\"bezeichnung\":\"Pommes Frites\"}"_s
      << u"{\"titel\":\"Pommes Frites\",\"marke\":\"Frosta\",\"preis\":1}"_s << 100 << u"wahrscheinlich"_s
      << QStringList{u"Marke stimmt"_s, u"Bezeichnung passt sehr gut"_s, u"ohne EAN geprüft"_s}
      << QStringList{u"marke"_s, u"titel"_s};
  // An empty brand field counts as not given, so the brand is looked for in the title. That is
  // worth 90 rather than the 100 of a matching field. "ö" and "OE" have to be folded to the same
  // spelling first.
  QTest::newRow("marke im titel") << u"{\"marke\":\"Frösta\"}"_s
                                  << u"{\"titel\":\"FROESTA Pommes\",\"marke\":\"\",\"preis\":1}"_s << 90
                                  << u"wahrscheinlich"_s << QStringList{u"Marke im Titel"_s}
                                  << QStringList{u"marke"_s};
  // The reason quotes the hit's brand as it was sent, trailing blank included. The merkmal "marke"
  // is set even though the brands clash, because a comparison did take place.
  QTest::newRow("andere marke") << u"{\"marke\":\"Frosta\"}"_s
                                << u"{\"titel\":\"Pommes\",\"marke\":\"McCain \",\"preis\":1}"_s << 0
                                << u"vermutlich falsch"_s << QStringList{u"andere Marke: McCain "_s}
                                << QStringList{u"marke"_s};
  // Unlike a clash, a brand that the hit doesn't mention sets no merkmal: there was nothing to
  // compare with. The reason is given all the same.
  QTest::newRow("marke nicht genannt") << u"{\"marke\":\"Frosta\"}"_s << u"{\"titel\":\"Pommes\",\"preis\":1}"_s
                                       << 0 << u"vermutlich falsch"_s
                                       << QStringList{u"Marke im Treffer nicht genannt"_s} << QStringList{};
  // The hit has no content field, so its quantity is read from the title. Both sides are brought
  // to grams before they are compared: 2,5 kg and 2500 g are one quantity.
  QTest::newRow("inhalt identisch") << u"{\"inhalt\":\"2,5 kg\"}"_s << u"{\"titel\":\"Pommes 2500 g\",\"preis\":1}"_s
                                    << 100 << u"wahrscheinlich"_s << QStringList{u"Inhalt identisch"_s}
                                    << QStringList{u"inhalt"_s};
  // Close is not the same: 950 g is another pack than 1 kg, so the hit stays at 50 points.
  QTest::newRow("inhalt fast gleich") << u"{\"inhalt\":\"1 kg\"}"_s << u"{\"titel\":\"Pommes 950 g\",\"preis\":1}"_s
                                      << 50 << u"prüfen"_s << QStringList{u"Inhalt fast gleich"_s}
                                      << QStringList{u"inhalt"_s};
  // The smaller quantity divided by the larger gives the share: 500 / 1000 = 0.5, hence 50 points
  // when content is the one criterion.
  QTest::newRow("inhalt weicht ab") << u"{\"inhalt\":\"1 kg\"}"_s << u"{\"titel\":\"Pommes 500 g\",\"preis\":1}"_s
                                    << 50 << u"prüfen"_s << QStringList{u"Inhalt weicht ab"_s}
                                    << QStringList{u"inhalt"_s};
  // Weight and volume have no common base unit, so equal figures mean nothing: the share is 0
  // instead of 1. The content still counts as compared.
  QTest::newRow("andere einheit") << u"{\"inhalt\":\"1 kg\"}"_s << u"{\"titel\":\"Saft 1 l\",\"preis\":1}"_s << 0
                                  << u"vermutlich falsch"_s << QStringList{u"andere Einheit"_s}
                                  << QStringList{u"inhalt"_s};
  // "viel" holds no quantity, so the article's content is taken from its name instead. Once
  // "2,5KG" is used as the quantity, no word is left to compare with the title, which is why the
  // merkmal "titel" is absent.
  QTest::newRow("inhalt aus der bezeichnung, beim treffer unbekannt")
      << u"{\"bezeichnung\":\"2,5KG\",\"inhalt\":\"viel\"}"_s << u"{\"titel\":\"Pommes\",\"preis\":1}"_s << 0
      << u"vermutlich falsch"_s << QStringList{u"Inhalt beim Treffer unbekannt"_s} << QStringList{};
  // 100 × (50 + 12 × 0.3593) / 62 = 87.599…: shown as 88, judged below 88.
  QTest::newRow("gerundet 88 aber wahrscheinlich")
      << u"{\"ean\":\"4006381333931\",\"inhalt\":\"1 kg\"}"_s
      << u"{\"titel\":\"Pommes 359,3 g\",\"ean\":\"4006381333931\",\"preis\":1}"_s << 88 << u"wahrscheinlich"_s
      << QStringList{u"EAN stimmt überein"_s, u"Inhalt weicht ab"_s} << QStringList{u"ean"_s, u"inhalt"_s};
  // With nothing to compare, the sum of the weights is zero. The result has to be 0 points with a
  // level, not a division by zero.
  QTest::newRow("nichts pruefbar") << u"{}"_s << u"{}"_s << 0 << u"vermutlich falsch"_s
                                   << QStringList{u"kein Preis erkannt"_s} << QStringList{};
}

void TestMatcherBewertung::bewerten() {
  QFETCH(QString, artikel);
  QFETCH(QString, treffer);
  QFETCH(int, punkte);
  QFETCH(QString, stufe);
  QFETCH(QStringList, gruende);
  QFETCH(QStringList, merkmale);
  const Wertung w = matcher::bewerten(artikel_aus(artikel), json(treffer));
  // QCOMPARE leaves the function at the first mismatch. The reasons and merkmale come first
  // because they tell which criterion went wrong, whereas a wrong number of points alone wouldn't.
  QCOMPARE(w.gruende, gruende);
  QCOMPARE(w.merkmale, merkmale);
  QCOMPARE(w.punkte, punkte);
  QCOMPARE(w.stufe, stufe);
}

// Look-alikes: a hit that another number, size, content, model number, colour or maker
// tells apart stays below "wahrscheinlich"; the same product written differently keeps it.
// "grund" is a reason the scoring must give ("" for none in particular).
void TestMatcherBewertung::bewerten_trennt_varianten_data() {
  QTest::addColumn<QString>("artikel");
  QTest::addColumn<QString>("treffer");
  QTest::addColumn<QString>("stufe");
  QTest::addColumn<QString>("grund");
  // "≤ prüfen": "prüfen" or "vermutlich falsch".
  const QString pruefen = u"≤ prüfen"_s, wahrscheinlich = u"wahrscheinlich"_s, sehr_sicher = u"sehr sicher"_s;
  // Building the JSON from an object instead of pasting strings together takes care of escaping.
  // An empty brand leaves the key out, so the article counts as having none.
  const auto name = [](const QString& bezeichnung, const QString& marke = {}) {
    nlohmann::ordered_json o{{"bezeichnung", texte::nach_utf8(bezeichnung)}};
    if (!marke.isEmpty()) o["marke"] = texte::nach_utf8(marke);
    return jsontext::kompakt(o);
  };
  // Titles such as the one with 10.5" contain a quotation mark, which would break hand-written
  // JSON. The fixed price keeps the reason about a missing price out of these rows.
  const auto titel = [](const QString& t, const QString& marke = {}) {
    nlohmann::ordered_json o{{"titel", texte::nach_utf8(t)}, {"preis", 1.0}};
    if (!marke.isEmpty()) o["marke"] = texte::nach_utf8(marke);
    return jsontext::kompakt(o);
  };

  // Numbers in the name: sizes, strengths, shares, model numbers.
  QTest::newRow("128 GB gegen 64 GB") << name(u"Samsung Galaxy S23 128 GB"_s) << titel(u"Samsung Galaxy S23 64 GB"_s)
                                      << pruefen << u"andere Größe: 64 GB"_s;
  // The number and unit written as one word must be split just like the spaced form. The reason
  // repeats the hit's own spelling, "64GB" here and "64 GB" in the row before.
  QTest::newRow("128GB against 64GB") << name(u"Smartphone Galaxy S23 128GB black"_s)
                                      << titel(u"Smartphone Galaxy S23 64GB black"_s) << pruefen
                                      << u"andere Größe: 64GB"_s;
  // Every other word and the 12 GB agree, so word similarity alone would let this pass. One
  // differing number in the name has to be enough to hold the hit back.
  QTest::newRow("RTX 4070 gegen 4060") << name(u"Grafikkarte RTX 4070 12 GB"_s)
                                       << titel(u"Grafikkarte RTX 4060 12 GB"_s) << pruefen
                                       << u"andere Modellnummer: 4060"_s;
  QTest::newRow("graphics card 4070 against 4060") << name(u"Graphics Card RTX 4070"_s)
                                                   << titel(u"Graphics Card RTX 4060"_s) << pruefen << u""_s;
  // The content is 1 l on both sides. That agreement must not outweigh the different share of fat,
  // so the percentage is judged apart from the content.
  QTest::newRow("Milch 3,5 % gegen 1,5 %") << name(u"Frische Vollmilch 3,5 % 1 l"_s)
                                           << titel(u"Frische Vollmilch 1,5 % 1 l"_s) << pruefen
                                           << u"andere Größe: 1,5 %"_s;
  // The same case with a decimal point instead of a comma. Here the row demands the level and
  // leaves the reason open.
  QTest::newRow("milk 3.5% against 1.5%") << name(u"Fresh whole milk 3.5% 1 l"_s)
                                          << titel(u"Fresh whole milk 1.5% 1 l"_s) << pruefen << u""_s;
  // One side writes the unit apart and the other joined, so both forms have to meet in a single
  // comparison.
  QTest::newRow("256 MB gegen 128 MB") << name(u"USB-Stick Mini 256 MB"_s) << titel(u"USB-Stick Mini 128MB"_s)
                                       << pruefen << u"andere Größe: 128MB"_s;
  QTest::newRow("12,9 Zoll gegen 10,5 Zoll") << name(u"Tablet Pro 12,9 Zoll Wi-Fi"_s)
                                             << titel(u"Tablet Pro 10,5 Zoll Wi-Fi"_s) << pruefen << u""_s;
  // Three ways to write the unit have to be understood across this row and the one before: "Zoll",
  // "-inch" and the quotation mark.
  QTest::newRow("12.9 inch against 10.5\"") << name(u"Tablet Pro 12.9-inch Wi-Fi"_s)
                                            << titel(u"Tablet Pro 10.5\" Wi-Fi"_s) << pruefen << u""_s;
  // Digits followed by letters that aren't a unit are taken as a model number, not as a size,
  // which shows in the wording of the reason.
  QTest::newRow("366FLR gegen 331FLR") << name(u"Uhrenbatterie 366FLR Silberoxid"_s)
                                       << titel(u"Uhrenbatterie 331FLR Silberoxid"_s) << pruefen
                                       << u"andere Modellnummer: 331FLR"_s;
  QTest::newRow("akku 18 V gegen 12 V") << name(u"Akkuschrauber Kompakt 18 V"_s)
                                        << titel(u"Akkuschrauber Kompakt 12V"_s) << pruefen << u""_s;
  // Whether the point in "20.000" is read as a thousands mark or as a decimal point, 20000 and 20
  // both contradict 10000. The row therefore doesn't settle how the point is read.
  QTest::newRow("powerbank mAh") << name(u"Powerbank Slim 10000 mAh"_s) << titel(u"Powerbank Slim 20.000 mAh"_s)
                                 << pruefen << u""_s;
  // Content and pack size.
  QTest::newRow("Goldbären 200 g gegen 1 kg") << name(u"Goldbären 200 g"_s) << titel(u"Goldbären 1 kg"_s) << pruefen
                                              << u"Inhalt weicht ab"_s;
  QTest::newRow("gummy bears 200g against 1kg") << name(u"Gummy Bears 200g"_s) << titel(u"Gummy Bears 1kg"_s)
                                                << pruefen << u"Inhalt weicht ab"_s;
  // The size of the single bottle is the same, so the comparison has to use the total: 6 × 1500 ml
  // = 9000 ml against 1500 ml.
  QTest::newRow("Sechserpack gegen Flasche") << name(u"Mineralwasser Still 6 x 1,5 l"_s)
                                             << titel(u"Mineralwasser Still 1,5 l"_s) << pruefen << u""_s;
  // A count without weight or volume also sets two packs apart: ten pieces against six.
  QTest::newRow("10er gegen 6er") << name(u"Eier Bodenhaltung 10er"_s) << titel(u"Eier Bodenhaltung 6er"_s)
                                  << pruefen << u""_s;
  // As with the bottles, the total decides: 10 × 16 g = 160 g against 16 g.
  QTest::newRow("Riegel 10 x 16 g gegen 16 g") << name(u"Müsliriegel Schoko 10 x 16 g"_s)
                                               << titel(u"Müsliriegel Schoko 16 g"_s) << pruefen << u""_s;
  // Nearly all words agree here, and the first one differs just by what is put in front of it. The
  // content is what gives the hit away: 2500 g against 1000 g.
  QTest::newRow("Süßkartoffel-Pommes 1 kg") << name(u"Pommes Frites Julienne tiefgekühlt 2,5 kg"_s)
                                            << titel(u"Süßkartoffel-Pommes Frites Julienne tiefgekühlt 1 kg"_s)
                                            << pruefen << u"Inhalt weicht ab"_s;
  // The counterpart to the row before: the content is identical, but two of the four words of the
  // name are missing in the hit. Equal content must not lift a half-matching name to
  // "wahrscheinlich".
  QTest::newRow("Gemüse Julienne gegen Pommes Julienne")
      << name(u"Pommes Frites Julienne tiefgekühlt 2,5 kg"_s) << titel(u"Gemüse Julienne tiefgekühlt 2,5 kg"_s)
      << pruefen << u"Bezeichnung passt grob"_s;
  // The same quantity, or a shop's abbreviation, written otherwise is no contradiction.
  QTest::newRow("TK beim Händler") << name(u"Pommes Frites tiefgekühlt 2,5 kg"_s) << titel(u"Pommes Frites TK 2500 g"_s)
                                   << wahrscheinlich << u"Bezeichnung passt sehr gut"_s;
  QTest::newRow("2500 g ist 2,5 kg") << name(u"Pommes Frites Julienne 2,5 kg"_s)
                                     << titel(u"Pommes Frites Julienne 2500 g"_s) << wahrscheinlich
                                     << u"Inhalt identisch"_s;
  // Storage sizes are converted in steps of 1000. With steps of 1024 the two sides would differ
  // and this row would drop below "wahrscheinlich".
  QTest::newRow("1 TB is 1000 GB") << name(u"Portable SSD 1 TB"_s) << titel(u"Portable SSD 1000GB"_s)
                                   << wahrscheinlich << u""_s;
  // The multiplication sign and the unit may stand without blanks; both spellings have to give 6 ×
  // 1500 ml.
  QTest::newRow("6x1,5l ist 6 x 1,5 l") << name(u"Mineralwasser Still 6 x 1,5 l"_s)
                                        << titel(u"Mineralwasser Still 6x1,5l"_s) << wahrscheinlich << u""_s;

  // Another maker or model number counts against the hit.
  QTest::newRow("KX-TG6645B gegen KX-TG6572R")
      << u"{\"bezeichnung\":\"Schnurlostelefon Duo\",\"hersteller_nr\":\"KX-TG6645B\"}"_s
      << titel(u"Schnurlostelefon Duo KX-TG6572R"_s) << pruefen << u"andere Modellnummer: KX-TG6572R"_s;
  // Brand, number and product word agree, so the colour is the sole evidence against the hit. It
  // has to weigh more than all of that agreement.
  QTest::newRow("HP 305 schwarz gegen farbig") << name(u"HP 305 Tintenpatrone schwarz"_s, u"HP"_s)
                                               << titel(u"HP 305 Tintenpatrone farbig"_s, u"HP"_s) << pruefen
                                               << u"andere Farbe: farbig"_s;
  // Colours are compared by a common name, not by their spelling: the English word in the title
  // appears in the reason as "farbig". Sizes and model numbers, in contrast, are quoted as the hit
  // writes them.
  QTest::newRow("HP 305 black against tri-color") << name(u"HP 305 Ink Cartridge Black"_s, u"HP"_s)
                                                  << titel(u"HP 305 Ink Cartridge Tri-color"_s, u"HP"_s) << pruefen
                                                  << u"andere Farbe: farbig"_s;
  // The titles are the same word for word, so a clash of brands must be able to hold back a
  // perfect title.
  QTest::newRow("andere Marke") << name(u"SSD 870 EVO 1 TB"_s, u"Samsung"_s)
                                << titel(u"SSD 870 EVO 1 TB"_s, u"Crucial"_s) << pruefen
                                << u"andere Marke: Crucial"_s;
  // Maker numbers match as whole tokens only.
  QTest::newRow("HDMIMM1 nicht in HDMIMM15")
      << u"{\"bezeichnung\":\"HDMI Kabel\",\"hersteller_nr\":\"HDMIMM1\"}"_s
      << u"{\"titel\":\"HDMI Kabel HDMIMM15\",\"preis\":1}"_s << pruefen << u""_s;
  // The maker number is contained in the hit's number but isn't equal to it, so it isn't a find
  // and "sehr sicher" is out of reach. The number in the field doesn't count against the hit
  // either, which leaves the title to carry it to "wahrscheinlich".
  QTest::newRow("DP2DVI nicht in MDP2DVI")
      << u"{\"bezeichnung\":\"Adapter DisplayPort DVI\",\"hersteller_nr\":\"DP2DVI\"}"_s
      << u"{\"titel\":\"Adapter DisplayPort DVI\",\"artikelnummer\":\"MDP2DVI\",\"preis\":1}"_s << wahrscheinlich
      << u""_s;
  // Separators and case do not break a maker number, in the number field nor in the title.
  QTest::newRow("KX-TG1033S in KXTG1033S")
      << u"{\"bezeichnung\":\"Schnurlostelefon\",\"hersteller_nr\":\"KX-TG1033S\"}"_s
      << titel(u"Panasonic KXTG1033S Schnurlostelefon"_s) << sehr_sicher << u"Herstellernummer gefunden"_s;
  // Blanks, hyphen, slash and case are removed before comparing, so both sides become "kxtg1033s".
  // The address is searched as well as the title and the number field.
  QTest::newRow("kx tg 1033/s in the address")
      << u"{\"bezeichnung\":\"Cordless phone\",\"hersteller_nr\":\"kx tg 1033/s\"}"_s
      << u"{\"titel\":\"Cordless phone\",\"url\":\"https://shop.test/p/kx-tg1033s\",\"preis\":1}"_s << sehr_sicher
      << u"Herstellernummer gefunden"_s;
  // The number matches here too, but the article has it in its name and not as hersteller_nr. It
  // therefore counts as part of the title, and the level stops one step lower than in the two rows
  // above.
  QTest::newRow("KX-TG1033S im Titel ganz") << name(u"Panasonic KX-TG1033S"_s) << titel(u"Panasonic KXTG1033S"_s)
                                            << wahrscheinlich << u"Bezeichnung passt sehr gut"_s;
  // Other spellings of one brand.
  QTest::newRow("DJ Tech und DJ-Tech") << name(u"Mischpult Vier Kanal"_s, u"DJ Tech"_s)
                                       << titel(u"Mischpult Vier Kanal"_s, u"DJ-Tech"_s) << wahrscheinlich
                                       << u"Marke stimmt"_s;
  // A legal form or similar addition after the brand must not make it another brand.
  QTest::newRow("Corel Corporation") << name(u"Grafiksuite Home"_s, u"Corel"_s)
                                     << titel(u"Grafiksuite Home"_s, u"Corel Corporation"_s) << wahrscheinlich
                                     << u"Marke stimmt"_s;
  // The words of the brand don't have to stand side by side: other words may come between and
  // after them in the full company name.
  QTest::newRow("Dr. August Oetker Nahrungsmittel KG")
      << name(u"Pizza Salame tiefgekühlt"_s, u"Dr. Oetker"_s)
      << titel(u"Pizza Salame tiefgekühlt"_s, u"Dr. August Oetker Nahrungsmittel KG"_s) << wahrscheinlich
      << u"Marke stimmt"_s;
  QTest::newRow("Samsung Electronics Co., Ltd.") << name(u"Portable SSD T7 1 TB"_s, u"Samsung"_s)
                                                 << titel(u"Portable SSD T7 1 TB"_s, u"Samsung Electronics Co., Ltd."_s)
                                                 << wahrscheinlich << u"Marke stimmt"_s;
  // The article's brand is one word, the title writes it in two parts. The hit has no brand field,
  // so the match comes from the title.
  QTest::newRow("Marke im Titel getrennt geschrieben") << name(u"Mischpult Vier Kanal"_s, u"DJTech"_s)
                                                       << titel(u"DJ-Tech Mischpult Vier Kanal"_s) << wahrscheinlich
                                                       << u"Marke im Titel"_s;
  // The brand is merely the end of a longer word in the title and must not count as named. The
  // name agrees well enough to keep the level without it.
  QTest::newRow("Marke nur als Teil eines Worts") << name(u"Vier Kanal Mischpult"_s, u"Tech"_s)
                                                  << titel(u"Edgetech Vier Kanal Mischpult"_s) << wahrscheinlich
                                                  << u"Marke im Treffer nicht genannt"_s;
  // "wahrscheinlich" needs agreement, not the absence of evidence.
  QTest::newRow("Marke und halber Titel") << name(u"Gemüsepfanne Asia Style Bambus"_s, u"Frosta"_s)
                                          << titel(u"Gemüsepfanne Italia Style"_s, u"Frosta"_s) << pruefen
                                          << u"Bezeichnung passt grob"_s;
  // The article's name itself starts with the words that are the hit's brand. The comparison has
  // to go by the article's brand field; otherwise the clash would be missed.
  QTest::newRow("Edge Tech 160 GB in einem 500-GB-Namen")
      << name(u"Edge Tech Festplatte extern 500 GB"_s, u"Verbatim"_s) << titel(u"Edge Tech 160 GB"_s, u"Edge Tech"_s)
      << pruefen << u"andere Marke: Edge Tech"_s;
  // Both words of the hit are in the article's name, but they cover just two of its four words.
  // Similarity is measured against the article's own words, so a short, general title isn't a
  // match.
  QTest::newRow("kurzer Titel im langen Namen") << name(u"Pommes Frites Julienne tiefgekühlt"_s)
                                                << titel(u"Pommes Frites"_s) << pruefen << u"Bezeichnung passt grob"_s;
  QTest::newRow("brand and half the title") << name(u"Vegetable Stir Fry Asia Bamboo"_s, u"Frosta"_s)
                                            << titel(u"Vegetable Stir Fry Italia"_s, u"Frosta"_s) << pruefen << u""_s;
  // The same case with more left out: the hit names neither the brand nor the size, and both
  // omissions leave the hit without further support.
  QTest::newRow("short title in a long name") << name(u"External Hard Drive USB Portable 500 GB"_s, u"Verbatim"_s)
                                              << titel(u"External Hard Drive"_s) << pruefen << u""_s;
  // The hyphen must not split the compound into two words that are then missing in the hit.
  QTest::newRow("compound written apart") << name(u"Rahm-Spinat 750 g"_s, u"Frosta"_s)
                                          << titel(u"FROSTA Rahmspinat 750 g"_s) << wahrscheinlich
                                          << u"Bezeichnung passt sehr gut"_s;
  // An EAN that matches outweighs a title that reads another content.
  QTest::newRow("gleiche EAN") << u"{\"ean\":\"4006381333931\",\"bezeichnung\":\"Pommes 2,5 kg\"}"_s
                               << u"{\"titel\":\"Pommes 1 kg\",\"ean\":\"4006381333931\",\"preis\":1}"_s << sehr_sicher
                               << u"EAN stimmt überein"_s;
}

void TestMatcherBewertung::bewerten_trennt_varianten() {
  QFETCH(QString, artikel);
  QFETCH(QString, treffer);
  QFETCH(QString, stufe);
  QFETCH(QString, grund);
  const Wertung w = matcher::bewerten(artikel_aus(artikel), json(treffer));
  // Points, level and reasons in one string: QVERIFY2 would otherwise report a failure without
  // showing what the matcher decided.
  const QString bild = QString::number(w.punkte) + u' ' + w.stufe + u": "_s + w.gruende.join(u" · "_s);
  // The marker is compared with the literal used in the data function. If one of them changes
  // alone, the rows fall into the exact comparison below and fail.
  if (stufe == u"≤ prüfen"_s)
    QVERIFY2(w.stufe == u"prüfen"_s || w.stufe == u"vermutlich falsch"_s, qPrintable(bild));
  else
    QVERIFY2(w.stufe == stufe, qPrintable(bild));
  // contains looks for a whole list element, not for a part of one, so a row has to give the
  // complete wording of the reason. Further reasons may stand beside it.
  QVERIFY2(grund.isEmpty() || w.gruende.contains(grund), qPrintable(bild));
  // A level and its points agree: the search dialog colours and sorts by the points.
  QCOMPARE(matcher::stufe_von(w.punkte, w.merkmale), w.stufe);
}

// A small labelled collection of look-alike pairs: at "wahrscheinlich" or better no variant
// passes (so "sehr sicher" is never wrong), and most pairs of the same product do.
void TestMatcherBewertung::doppelgaenger_aus_der_sammlung() {
  // LU_FIXTURES must be a string literal set by the build, as it is joined with the path at
  // compile time. The file is read without text mode, so a carriage return at a line's end would
  // stay in the last column.
  QFile datei(QStringLiteral(LU_FIXTURES "/matcher/paare.tsv"));
  QVERIFY(datei.open(QIODevice::ReadOnly));
  int gleich = 0, gleich_erkannt = 0, varianten = 0;
  QStringList falsch, verpasst;
  for (const QString& zeile : QString::fromUtf8(datei.readAll()).split(u'\n')) {
    // Lines starting with "#" are comments. The check for empty lines is also needed for the last
    // piece that split returns after the final line break.
    if (zeile.isEmpty() || zeile.startsWith(u'#')) continue;
    const QStringList f = zeile.split(u'\t');
    // The columns are label, own name, own brand, own maker number, hit title and hit brand. A
    // line with another number of tabs ends the test here, before the access to f[5] could run
    // past the list.
    QCOMPARE(f.size(), 6);
    Artikel a;
    a.bezeichnung = f[1];
    a.marke = f[2];
    a.hersteller_nr = f[3];
    // The price keeps the missing-price reason out of the output. The brand key is present even
    // when the column is empty; the matcher treats an empty brand as not given.
    const Treffer t{{"titel", texte::nach_utf8(f[4])}, {"marke", texte::nach_utf8(f[5])}, {"preis", 1.0}};
    const Wertung w = matcher::bewerten(a, t);
    // Accepted means one of the two upper levels; "prüfen" leaves the decision to a person and so
    // doesn't count as a wrong match.
    const bool angenommen = w.stufe == u"wahrscheinlich"_s || w.stufe == u"sehr sicher"_s;
    const QString bild = f[1] + u" | "_s + f[4] + u" → "_s + QString::number(w.punkte) + u' ' + w.stufe + u": "_s +
                         w.gruende.join(u" · "_s);
    // The label "gleich" marks a pair as the same product. Any other label, a misspelt one
    // included, makes the pair a variant; its text is shown in front of a wrongly accepted pair.
    if (f[0] == u"gleich"_s) {
      ++gleich;
      if (angenommen)
        ++gleich_erkannt;
      else
        verpasst << bild;
    } else {
      ++varianten;
      if (angenommen) falsch << f[0] + u": "_s + bild;
    }
  }
  // QtTest cuts long messages; on a failure the whole list goes to the log.
  if (!falsch.isEmpty() || gleich_erkannt * 10 < gleich * 8)
    for (const QString& z : falsch + verpasst) qInfo("%s", qPrintable(z));
  // Guards against an empty or shortened collection. With no pairs at all, both checks below would
  // hold: the list of wrong matches is empty and 0 >= 0.
  QVERIFY(gleich >= 30 && varianten >= 30);
  // The two kinds of error are weighed differently: a single accepted variant fails the test,
  // while up to a fifth of the true pairs may be missed.
  QVERIFY2(falsch.isEmpty(), qPrintable(falsch.join(u'\n')));
  // At least 80 percent, written as a product to stay with whole numbers. Of 30 pairs, 24 are
  // enough (240 >= 240) and 23 are not (230 < 240).
  QVERIFY2(gleich_erkannt * 10 >= gleich * 8,
           qPrintable(QString::number(gleich_erkannt) + u'/' + QString::number(gleich) + u" erkannt"_s));
}

void TestMatcherBewertung::bewerten_liefert_ean_und_inhalt() {
  const Wertung w = matcher::bewerten(artikel_aus(u"{\"bezeichnung\":\"Milch\"}"_s),
                                      json(u"{\"titel\":\"Milch 6 x 1 l 4006381333931\",\"preis\":1}"_s));
  QCOMPARE(w.ean, u"4006381333931"_s);  // found in the title although the article has no EAN
  // The content is optional. This check leaves the function when it is empty, so the next line
  // doesn't dereference nothing.
  QVERIFY(w.inhalt);
  // The total is in the base unit: 6 packs × 1 l × 1000 = 6000 ml. The EAN at the end of the title
  // must not be drawn into the quantity.
  QCOMPARE(w.inhalt->gesamt, 6000.0);
  const nlohmann::ordered_json o = wertung_json(w);
  // Comparing the text fixes the order of the keys and the number formats as well: menge stays in
  // the unit as written and counts one pack, gesamt is in the base unit for all packs, and gebinde
  // is a whole number.
  QCOMPARE(jsontext::kompakt(o["inhalt"]),
           u"{\"menge\":1.0,\"einheit\":\"l\",\"basis\":\"ml\",\"gebinde\":6,\"gesamt\":6000.0,\"text\":\"6 x 1 l\"}"_s);
  // Without a quantity the key is still there and holds null, so readers can tell "none found"
  // without checking whether the key exists.
  QVERIFY(wertung_json(matcher::bewerten({}, json(u"{\"titel\":\"Milch\"}"_s)))["inhalt"].is_null());
}

// The limits depend on what was compared. With an EAN or maker number they are 88, 70 and 45; with
// a brand "wahrscheinlich" starts at 60 and "prüfen" at 38; with the title alone "wahrscheinlich"
// starts at 55. A limit belongs to the upper level, which is why the rows sit on it and just below
// it.
void TestMatcherBewertung::stufe_von_data() {
  QTest::addColumn<double>("punkte");
  QTest::addColumn<QStringList>("merkmale");
  QTest::addColumn<QString>("stufe");
  // The lists with "ean" and "marke" also hold "titel", so these rows check that the stronger
  // merkmal picks the limits and not the title beside it.
  const QStringList ean{u"ean"_s, u"titel"_s}, han{u"han"_s}, marke{u"marke"_s, u"titel"_s}, titel{u"titel"_s};
  QTest::newRow("ean 88") << 88.0 << ean << u"sehr sicher"_s;
  // The level is taken from the exact value. Rounded to 88 first, this row would become "sehr
  // sicher".
  QTest::newRow("han knapp unter 88") << 87.99 << han << u"wahrscheinlich"_s;
  QTest::newRow("ean 70") << 70.0 << ean << u"wahrscheinlich"_s;
  QTest::newRow("ean 45") << 45.0 << ean << u"prüfen"_s;
  QTest::newRow("ean unter 45") << 44.9 << ean << u"vermutlich falsch"_s;
  QTest::newRow("marke 100") << 100.0 << marke << u"wahrscheinlich"_s;
  QTest::newRow("marke 60") << 60.0 << marke << u"wahrscheinlich"_s;
  QTest::newRow("marke unter 60") << 59.9 << marke << u"prüfen"_s;
  QTest::newRow("marke 38") << 38.0 << marke << u"prüfen"_s;
  QTest::newRow("marke unter 38") << 37.9 << marke << u"vermutlich falsch"_s;
  QTest::newRow("titel 100") << 100.0 << titel << u"wahrscheinlich"_s;
  QTest::newRow("titel 55") << 55.0 << titel << u"wahrscheinlich"_s;
  QTest::newRow("titel unter 55") << 54.9 << titel << u"prüfen"_s;
  // With no merkmale at all, a low limit of 33 still separates "prüfen" from "vermutlich falsch".
  QTest::newRow("ohne merkmale 33") << 33.0 << QStringList{} << u"prüfen"_s;
  QTest::newRow("ohne merkmale unter 33") << 32.9 << QStringList{} << u"vermutlich falsch"_s;
}

void TestMatcherBewertung::stufe_von() {
  QFETCH(double, punkte);
  QFETCH(QStringList, merkmale);
  QFETCH(QString, stufe);
  QCOMPARE(matcher::stufe_von(punkte, merkmale), stufe);
}

// The values fit 0.8 × overlap of words + 0.2 × likeness of the joined texts, where likeness is
// twice the common characters divided by both lengths. For "milch" against "milch vollmilch
// frisch" that is 2 × 5 / (5 + 22) = 0.3704, so 0.8 + 0.0741 = 0.8741. Two corrections follow: too
// few pairs cap the value at 0.5, and complete pairing of several words lifts it to at least 0.9.
void TestMatcherBewertung::wortaehnlichkeit_data() {
  QTest::addColumn<QStringList>("eigene");
  QTest::addColumn<QStringList>("fremde");
  QTest::addColumn<double>("wert");
  QTest::newRow("leer") << QStringList{} << QStringList{u"milch"_s} << 0.0;
  QTest::newRow("gleich") << QStringList{u"pommes"_s, u"frites"_s} << QStringList{u"pommes"_s, u"frites"_s} << 1.0;
  // One own word wholly in a long title: overlap 1.0 but one pair, so no raise to 0.9.
  QTest::newRow("ein wort, kein anheben") << QStringList{u"milch"_s}
                                          << QStringList{u"milch"_s, u"vollmilch"_s, u"frisch"_s} << 0.8741;
  QTest::newRow("drei eigene, ein paar, hoechstens 0.5")
      << QStringList{u"pommes"_s, u"frites"_s, u"julienne"_s} << QStringList{u"pommes"_s, u"salz"_s} << 0.5;
  QTest::newRow("alle gepaart, auf 0.9 angehoben")
      << QStringList{u"pommes"_s, u"frites"_s}
      << QStringList{u"frites"_s, u"pommes"_s, u"extra"_s, u"lang"_s, u"text"_s} << 0.9;
  // From three characters on, a word pairs with a longer one that starts with it. The overlap is 1
  // and the likeness 2 × 3 / 7 = 0.8571, so 0.8 + 0.1714 = 0.9714.
  QTest::newRow("praefix ab drei zeichen") << QStringList{u"abc"_s} << QStringList{u"abcd"_s} << 0.9714;
  // Two characters are too few for a prefix match, so the overlap is 0. What remains is the
  // likeness: 0.2 × (2 × 2 / 5) = 0.16.
  QTest::newRow("zwei zeichen nur gleich") << QStringList{u"ab"_s} << QStringList{u"abc"_s} << 0.16;
}

void TestMatcherBewertung::wortaehnlichkeit() {
  QFETCH(QStringList, eigene);
  QFETCH(QStringList, fremde);
  QFETCH(double, wert);
  // QCOMPARE allows doubles just a tiny relative difference, far less than the fourth decimal. The
  // expected values therefore hold only if the function itself rounds to four places.
  QCOMPARE(matcher::_wortaehnlichkeit(eigene, fremde), wert);
}

void TestMatcherBewertung::treffer_bewerten_sortiert_stabil() {
  const Artikel a = artikel_aus(u"{\"bezeichnung\":\"Pommes Frites\",\"inhalt\":\"1 kg\"}"_s);
  // The worst hit is given first, so an unsorted result can't pass. The hits c and d differ in
  // price and shop but not in anything that is scored, which makes them the pair for the stability
  // check.
  const std::vector<Treffer> treffer{
      json(u"{\"titel\":\"Kartoffelpuffer\",\"preis\":1,\"shop\":\"a\"}"_s),
      json(u"{\"titel\":\"Pommes Frites 1 kg\",\"preis\":1,\"shop\":\"b\",\"ean\":\"x\"}"_s),
      json(u"{\"titel\":\"Pommes Frites\",\"preis\":1,\"shop\":\"c\"}"_s),
      json(u"{\"titel\":\"Pommes Frites\",\"preis\":2,\"shop\":\"d\"}"_s)};
  const std::vector<Treffer> vorher = treffer;
  const std::vector<Treffer> bewertet = treffer_bewerten(a, treffer);
  QVERIFY(treffer == vorher);  // the given hits stay as they were
  QCOMPARE(bewertet.size(), size_t(4));
  QStringList reihenfolge;
  for (const Treffer& t : bewertet) reihenfolge.append(texte::aus_utf8(t["shop"].get<std::string>()));
  // The best hit comes first, and hits with equal points keep the order in which they were given:
  // c before d.
  QCOMPARE(reihenfolge, (QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s}));
  // Without equal points the order of c and d would say nothing about stable sorting, so this is
  // checked too.
  QCOMPARE(bewertet[1]["punkte"].get<int>(), bewertet[2]["punkte"].get<int>());
  // The hit takes every key of its Wertung; the scored EAN replaces the hit's own.
  QCOMPARE(bewertet[0]["ean"].get<std::string>(), std::string("x"));
  QCOMPARE(bewertet[0]["stufe"].get<std::string>(), std::string("wahrscheinlich"));
  // The hit has an ean, but the article has none to compare it with. The merkmal "ean" is
  // therefore missing although the value itself is passed on.
  QCOMPARE(liste(bewertet[0]["merkmale"]), (QStringList{u"inhalt"_s, u"titel"_s}));
  QCOMPARE(liste(bewertet[1]["gruende"]),
           (QStringList{u"Bezeichnung passt sehr gut"_s, u"Inhalt beim Treffer unbekannt"_s, u"ohne EAN geprüft"_s}));
  QVERIFY(bewertet[0]["inhalt"].is_object());
}

void TestMatcherBewertung::sind_dubletten_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  QTest::addColumn<bool>("dublette");
  // Quantities are compared in the base unit, so 1 kg and 1000 g don't separate two titles whose
  // words agree.
  QTest::newRow("gleiche menge anders geschrieben") << u"Pommes Frites 1 kg"_s << u"Pommes Frites 1000 g"_s << true;
  QTest::newRow("andere packungsgroesse") << u"Pommes Frites 1 kg"_s << u"Pommes Frites 2,5 kg"_s << false;
  // A quantity named on one side alone is no contradiction; the words decide. Two different
  // quantities, as in the row before, separate the same words.
  QTest::newRow("nur einer nennt menge") << u"Pommes Frites"_s << u"Pommes Frites 2,5 kg"_s << true;
  QTest::newRow("andere woerter") << u"Pommes Frites"_s << u"Kartoffelpuffer"_s << false;
  // An empty title says nothing, so it is no duplicate of another title.
  QTest::newRow("leerer titel") << QString() << u"Pommes"_s << false;
}

void TestMatcherBewertung::sind_dubletten() {
  QFETCH(QString, a);
  QFETCH(QString, b);
  QFETCH(bool, dublette);
  nlohmann::ordered_json ta{{"titel", texte::nach_utf8(a)}}, tb{{"titel", texte::nach_utf8(b)}};
  QCOMPARE(matcher::sind_dubletten(ta, tb), dublette);
  // The same question with the sides swapped: the answer must not depend on which hit is listed
  // first.
  QCOMPARE(matcher::sind_dubletten(tb, ta), dublette);
}

void TestMatcherBewertung::nach_ablehnung_stuft_herab() {
  // Four cases: a hit like the rejected one, a confirmed hit sharing its words, an unrelated hit,
  // and one like the rejected hit that already has fewer points than the penalty leaves. The last
  // one also lacks the gruende key and has a level that must be replaced.
  std::vector<Treffer> liste_ = {
      json(u"{\"titel\":\"Pommes Frites\",\"punkte\":80,\"stufe\":\"wahrscheinlich\","
           "\"merkmale\":[\"titel\"],\"gruende\":[\"Bezeichnung passt sehr gut\"]}"_s),
      json(u"{\"titel\":\"Pommes Frites extra\",\"punkte\":70,\"entscheidung\":\"bestaetigt\","
           "\"merkmale\":[\"titel\"],\"gruende\":[]}"_s),
      json(u"{\"titel\":\"Kartoffelpuffer\",\"punkte\":50,\"merkmale\":[\"titel\"],\"gruende\":[]}"_s),
      json(u"{\"titel\":\"Pommes Frites\",\"punkte\":20,\"stufe\":\"x\",\"merkmale\":[\"ean\"]}"_s)};
  // The rejected title differs in case alone, so the comparison has to ignore it.
  const std::vector<Treffer> abgelehnt{json(u"{\"titel\":\"POMMES frites\"}"_s)};
  nach_ablehnung(liste_, abgelehnt);
  nach_ablehnung(liste_, abgelehnt);  // the reason is added once
  QStringList titel;
  for (const Treffer& t : liste_)
    titel.append(texte::aus_utf8(t["titel"].get<std::string>()) + u'=' + QString::number(t["punkte"].get<int>()));
  // The list is changed and sorted again in place, so the indexes below refer to the new order.
  // The penalty is an upper limit of 30, not a deduction: 80 falls to 30 while 20 stays 20. The
  // confirmed hit keeps its 70 and moves to the top.
  QCOMPARE(titel, (QStringList{u"Pommes Frites extra=70"_s, u"Kartoffelpuffer=50"_s, u"Pommes Frites=30"_s,
                               u"Pommes Frites=20"_s}));
  QCOMPARE(liste(liste_[2]["gruende"]),
           (QStringList{u"Bezeichnung passt sehr gut"_s, u"ähnelt einem abgelehnten Treffer"_s}));
  QCOMPARE(liste_[2]["stufe"].get<std::string>(), std::string("vermutlich falsch"));
  // The hit came without a list of reasons, so the function has to create one. After two calls it
  // holds the reason once.
  QCOMPARE(liste(liste_[3]["gruende"]), QStringList{u"ähnelt einem abgelehnten Treffer"_s});
  QCOMPARE(texte::aus_utf8(liste_[3]["stufe"].get<std::string>()), u"vermutlich falsch"_s);
  // A confirmed hit is left out of the downgrade altogether: it gets no reason either.
  QVERIFY(liste_[0]["gruende"].empty());
}

// The word is the searched one, the tokens come from the text. Short words would turn up by chance
// inside longer ones, so the rules for parts of words depend on length and on where the word
// stands.
void TestMatcherBewertung::wort_treffer_data() {
  QTest::addColumn<QStringList>("tokens");
  QTest::addColumn<QString>("wort");
  QTest::addColumn<bool>("treffer");
  QTest::newRow("gleich") << QStringList{u"milch"_s} << u"milch"_s << true;
  QTest::newRow("leeres wort") << QStringList{u"milch"_s} << QString() << false;
  QTest::newRow("kopf eines kompositums") << QStringList{u"milchreis"_s} << u"milch"_s << true;
  // "milch" counts at the start of a compound, the three letters of "eis" don't. Otherwise a
  // search for ice cream would find knuckle of pork.
  QTest::newRow("drei zeichen nie als kopf") << QStringList{u"eisbein"_s} << u"eis"_s << false;
  QTest::newRow("ende eines kompositums") << QStringList{u"vanilleeis"_s} << u"eis"_s << true;
  // The end of a compound counts only when enough stands in front of it. "vanille" is enough, the
  // single "r" is not.
  QTest::newRow("ende zu kurz") << QStringList{u"reis"_s} << u"eis"_s << false;
  // Here the searched word is the longer one: inflected endings are allowed on its side as well.
  QTest::newRow("beugung") << QStringList{u"vegetarisch"_s} << u"vegetarisches"_s << true;
  QTest::newRow("plural s") << QStringList{u"burger"_s} << u"burgers"_s << true;
  // A word with a digit has to equal a token. As a prefix, 305 would also match "305xl", which is
  // another model.
  QTest::newRow("ziffer nur gleich") << QStringList{u"4060"_s, u"305xl"_s} << u"305"_s << false;
  QTest::newRow("ziffer gleich") << QStringList{u"rtx"_s, u"4070"_s} << u"4070"_s << true;
  QTest::newRow("aus zwei tokens geklebt") << QStringList{u"red"_s, u"bull"_s} << u"redbull"_s << true;
  QTest::newRow("aus drei tokens geklebt") << QStringList{u"coc"_s, u"aco"_s, u"la"_s} << u"cocacola"_s << true;
  // Gluing neighbouring tokens stops at three; the four needed here would make up the word but
  // must not be joined.
  QTest::newRow("hoechstens drei tokens") << QStringList{u"ab"_s, u"cd"_s, u"ef"_s, u"gh"_s} << u"abcdefgh"_s
                                          << false;
}

void TestMatcherBewertung::wort_treffer() {
  QFETCH(QStringList, tokens);
  QFETCH(QString, wort);
  QFETCH(bool, treffer);
  QCOMPARE(matcher::_wort_treffer(tokens, wort), treffer);
}

// The factor is the mean over the wished properties: 1 for confirmed, 0.4 for not mentioned, 0 for
// contradicted. The reasons are expected in alphabetical order, whatever the order of the wishes.
// Without wishes the factor is 1 and everything counts as confirmed.
void TestMatcherBewertung::eigenschaft_bewertung_data() {
  QTest::addColumn<QStringList>("gewuenscht");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("faktor");
  QTest::addColumn<bool>("alle");
  QTest::addColumn<bool>("widerspruch");
  QTest::addColumn<QStringList>("gruende");
  QTest::newRow("keine") << QStringList{} << u"Milch"_s << 1.0 << true << false << QStringList{};
  QTest::newRow("nicht genannt") << QStringList{u"vegan"_s} << u"Hafermilch"_s << 0.4 << false << false
                                 << QStringList{u"vegan nicht verifiziert"_s};
  QTest::newRow("vegan beweist mehr") << QStringList{u"vegetarisch"_s, u"pflanzlich"_s} << u"Vegane Wurst"_s << 1.0
                                      << true << false
                                      << QStringList{u"pflanzlich bestätigt"_s, u"vegetarisch bestätigt"_s};
  // "mit" announces an ingredient, and milk contradicts two of the three wishes. Nothing is said
  // about "bio", so the mean is (0.4 + 0 + 0) / 3.
  QTest::newRow("mit zutat") << QStringList{u"vegan"_s, u"laktosefrei"_s, u"bio"_s} << u"Drink mit Milch"_s
                             << 0.4 / 3 << false << true
                             << QStringList{u"bio nicht verifiziert"_s, u"laktosefrei widersprochen"_s,
                                            u"vegan widersprochen"_s};
  QTest::newRow("widerspruchswort") << QStringList{u"zuckerfrei"_s} << u"Limonade gezuckert"_s << 0.0 << false
                                    << true << QStringList{u"zuckerfrei widersprochen"_s};
  QTest::newRow("enthaelt") << QStringList{u"laktosefrei"_s} << u"enthält Laktose"_s << 0.0 << false << true
                            << QStringList{u"laktosefrei widersprochen"_s};
  // "ohne" turns the ingredient into a confirmation instead of a contradiction. The mean is (1 +
  // 0.4) / 2 = 0.7.
  QTest::newRow("ohne zucker") << QStringList{u"zuckerfrei"_s, u"vegan"_s} << u"Cola ohne Zucker"_s << 0.7 << false
                               << false << QStringList{u"vegan nicht verifiziert"_s, u"zuckerfrei bestätigt"_s};
  // Without a word such as "mit" or "enthält" before it, the ingredient proves nothing: the wish
  // stays unverified and isn't contradicted.
  QTest::newRow("zutat ohne ankuendigung") << QStringList{u"vegan"_s} << u"Milch Schokolade"_s << 0.4 << false
                                           << false << QStringList{u"vegan nicht verifiziert"_s};
}

void TestMatcherBewertung::eigenschaft_bewertung() {
  QFETCH(QStringList, gewuenscht);
  QFETCH(QString, text);
  QFETCH(double, faktor);
  QFETCH(bool, alle);
  QFETCH(bool, widerspruch);
  QFETCH(QStringList, gruende);
  // The texts are joined by blanks, so a marker may end one text and its ingredient start the next.
  const QString erst = text.section(u' ', 0, 0), rest = text.section(u' ', 1);
  // The empty text in the middle adds a second blank when the texts are joined. That must not
  // separate the marker from its ingredient.
  const Eigenschaftsbewertung b = matcher::eigenschaft_bewertung(menge(gewuenscht), {erst, QString(), rest});
  QCOMPARE(b.faktor, faktor);
  QCOMPARE(b.alle_bestaetigt, alle);
  QCOMPARE(b.widerspruch, widerspruch);
  QCOMPARE(b.gruende, gruende);
}

// The value is the mean over the words of the term that aren't properties, times the property
// factor, as a percentage. A word found in the title counts 1, in the surrounding text 0.75, and a
// missing one 0.
void TestMatcherBewertung::passgenauigkeit_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("rohtext");
  QTest::addColumn<QStringList>("eigenschaften");  // "-" alone: none given, the term decides
  QTest::addColumn<int>("wert");
  const QStringList vom_begriff{u"-"_s};
  QTest::newRow("geklebte identitaet") << u"Red Bull"_s << u"Redbull Energy Drink"_s << QString() << vom_begriff
                                       << 100;
  QTest::newRow("eis nicht in eisbein") << u"Eis"_s << u"Eisbein"_s << QString() << vom_begriff << 0;
  QTest::newRow("eis in vanilleeis") << u"Eis"_s << u"Vanilleeis"_s << QString() << vom_begriff << 100;
  // One of the two words is found and the number isn't: (1 + 0) / 2 = 50.
  QTest::newRow("andere modellnummer") << u"RTX 4070"_s << u"RTX 4060 Grafikkarte"_s << QString() << vom_begriff
                                       << 50;
  // "Milch" is found at the end of the compound, and the unverified property brings the factor
  // 0.4: 1 × 0.4 = 40.
  QTest::newRow("eigenschaft unbestaetigt") << u"vegane Milch"_s << u"Hafermilch"_s << QString() << vom_begriff
                                            << 40;
  QTest::newRow("eigenschaft bestaetigt") << u"vegane Milch"_s << u"Hafermilch vegan"_s << QString() << vom_begriff
                                          << 100;
  // The surrounding text is searched for contradictions too. One contradicted wish alone has the
  // factor 0 and wipes out the match in the title.
  QTest::newRow("eigenschaft im umfeld widersprochen") << u"vegane Milch"_s << u"Hafermilch"_s << u"mit Milch"_s
                                                       << vom_begriff << 0;
  QTest::newRow("nur eigenschaft genannt") << u"bio"_s << u"Bio Vollmilch"_s << QString() << vom_begriff << 100;
  // The term holds nothing but a property, so there is no word to miss and the property factor
  // alone gives the 40.
  QTest::newRow("nur eigenschaft fehlt") << u"bio"_s << u"Vollmilch"_s << QString() << vom_begriff << 40;
  QTest::newRow("leerer begriff") << QString() << u"Vollmilch"_s << QString() << vom_begriff << 100;
  // (1 + 0.75) / 2 = 87.5 and (1 + 0.75 + 0.75 + 0) / 4 = 62.5: halves go to the even number.
  QTest::newRow("umfeld zaehlt drei viertel") << u"Milch Schokolade"_s << u"Milch"_s << u"Schokolade"_s
                                              << vom_begriff << 88;
  // Rounding halves up would also turn 87.5 into 88, but 62.5 into 63; this row is the one that
  // tells the two ways apart.
  QTest::newRow("halb zur geraden") << u"alpha beta gamma delta"_s << u"Alpha"_s << u"Beta und Gamma"_s
                                    << vom_begriff << 62;
  // No word matches, yet the term as a whole appears in the title across the word boundary. That
  // is worth a small fixed value of 15 instead of 0.
  QTest::newRow("zusammenhaengend im titel") << u"ab cd"_s << u"XAB CDX"_s << QString() << vom_begriff << 15;
  // A given list replaces what the term says about properties. The empty entry in it must not
  // change the result.
  QTest::newRow("liste statt begriff") << u"Milch"_s << u"Hafermilch"_s << QString() << QStringList{u"vegan"_s, u""_s}
                                       << 40;
  // An empty list is not the same as no list: it switches the property check off. "vegane" isn't
  // treated as an ordinary word either, or the result would be 50.
  QTest::newRow("leere liste wuenscht nichts") << u"vegane Milch"_s << u"Hafermilch"_s << QString() << QStringList{}
                                               << 100;
  QTest::newRow("vegan beweist vegetarisch") << u"vegetarische Wurst"_s << u"Vegane Wurst"_s << QString()
                                             << vom_begriff << 100;
}

void TestMatcherBewertung::passgenauigkeit() {
  QFETCH(QString, begriff);
  QFETCH(QString, titel);
  QFETCH(QString, rohtext);
  QFETCH(QStringList, eigenschaften);
  QFETCH(int, wert);
  // A table column can't hold "no value", so the single "-" stands for it. It has to become
  // nullopt, because an empty list has a meaning of its own.
  const std::optional<QStringList> liste_ =
      eigenschaften == QStringList{u"-"_s} ? std::nullopt : std::optional<QStringList>(eigenschaften);
  QCOMPARE(matcher::passgenauigkeit_text(begriff, titel, rohtext, liste_), wert);
}

// A yes-or-no filter by the words of the term that aren't properties or quantities: one missing
// word excludes the hit. How well a hit fits is left to passgenauigkeit_text.
void TestMatcherBewertung::passt_zum_begriff_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QStringList>("texte");
  QTest::addColumn<bool>("passt");
  QTest::newRow("geklebt") << u"Red Bull"_s << QStringList{u"Redbull Energy Drink"_s} << true;
  QTest::newRow("eisbein") << u"Eis"_s << QStringList{u"Eisbein"_s} << false;
  QTest::newRow("andere nummer") << u"RTX 4070"_s << QStringList{u"RTX 4060"_s} << false;
  // The words may come from different texts: the first from one, the second from the end of a
  // compound in the other.
  QTest::newRow("ueber mehrere texte") << u"Hafer Milch"_s << QStringList{u"Hafer"_s, u"Vollmilch"_s} << true;
  // The honey contradicts the wish, but this filter doesn't look at properties. Such a hit stays
  // in and is left to the scoring.
  QTest::newRow("eigenschaften schliessen nicht aus") << u"vegane Milch"_s << QStringList{u"Milch mit Honig"_s}
                                                      << true;
  // After the property and the quantity are taken out, no word is left to demand, so any text
  // passes.
  QTest::newRow("ohne identitaet") << u"bio 1 l"_s << QStringList{u"Wasser"_s} << true;
}

void TestMatcherBewertung::passt_zum_begriff() {
  QFETCH(QString, begriff);
  QFETCH(QStringList, texte);
  QFETCH(bool, passt);
  QCOMPARE(matcher::passt_zum_begriff(begriff, texte), passt);
}

// Starts the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a source file, hence its generated moc code has to be included here, after the class.
QTEST_GUILESS_MAIN(TestMatcherBewertung)
#include "test_matcher_bewertung.moc"

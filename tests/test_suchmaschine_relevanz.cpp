/*
 * Checks how found offers are rated, filtered and ordered, on hand-built values and without a
 * network. Rating by a free term changes the list in place, while rating by an article returns a
 * new, sorted list. filtern then works on the points: it removes non-products, excluded words and
 * weak hits, caps price outliers and sorts the rest. The tests for outliers, exclusions and order
 * set the points by hand, so they do not depend on the rating.
 */
#include "relevanz.h"

#include <QtTest/QtTest>

using namespace Qt::StringLiterals;
using namespace suchmaschine;

namespace {

// A price or rating left out stays nullopt, which means unknown and is not the same as 0.
Fund fund(const QString& titel, std::optional<double> preis = std::nullopt, std::optional<int> punkte = std::nullopt) {
  Fund f;
  f.titel = titel;
  f.preis = preis;
  f.punkte = punkte;
  return f;
}

QStringList titel_von(const std::vector<Fund>& liste) {
  QStringList t;
  for (const Fund& f : liste) t << f.titel;
  return t;
}

}  // namespace

class TestSuchmaschineRelevanz : public QObject {
  Q_OBJECT

 private slots:
  void merchwoerter_data();
  void merchwoerter();
  void freitext_punkte();
  void preis_ausreisser_data();
  void preis_ausreisser();
  void ausschluss_data();
  void ausschluss();
  void reihenfolge();
  void artikel_bewertung();
};

void TestSuchmaschineRelevanz::merchwoerter_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QStringList>("merch");
  // The result holds merch words of the title that the term lacks, in normalised spelling: Gläser
  // is reported as glaeser.
  QTest::newRow("glasses of a drink brand") << u"Sprudelkönig Cola"_s << u"Sprudelkönig Gläser 6 Stück"_s
                                            << QStringList{u"glaeser"_s};
  // A merch word that was searched for is not foreign, so someone looking for a set still gets
  // sets.
  QTest::newRow("set searched") << u"Messer Set"_s << u"Messer Set 3-teilig"_s << QStringList{};
  // The list names the merch word that matched, not the word of the title.
  QTest::newRow("seedling begins with set") << u"Tomate"_s << u"Tomate Setzling"_s << QStringList{u"set"_s};
  QTest::newRow("plain product") << u"Cola 1 l"_s << u"Cola Flasche 1 l"_s << QStringList{};
}

void TestSuchmaschineRelevanz::merchwoerter() {
  QFETCH(QString, begriff);
  QFETCH(QString, titel);
  QFETCH(QStringList, merch);
  QCOMPARE(relevanz::fremde_merchwoerter(begriff, titel), merch);
}

void TestSuchmaschineRelevanz::freitext_punkte() {
  // Both titles contain the whole term. The merch word alone holds the first at 20 points, while
  // the second reaches 100.
  std::vector<Fund> liste{fund(u"Sprudelkönig Cola Gläser"_s, 5.0), fund(u"Sprudelkönig Cola 1 l"_s, 1.2)};
  relevanz::nachbewerten_begriff(u"Sprudelkönig Cola"_s, liste);
  QCOMPARE(liste[0].punkte, 20);
  QVERIFY(liste[0].merch);
  QCOMPARE(liste[0].gruende, QStringList{relevanz::GRUND_MERCH});
  QCOMPARE(liste[1].punkte, 100);
  QCOMPARE(liste[1].passgenauigkeit, 100);
  QVERIFY(!liste[1].merch);
  // Rated twice, the reason stays single.
  relevanz::nachbewerten_begriff(u"Sprudelkönig Cola"_s, liste);
  QCOMPARE(liste[0].gruende.size(), 1);
  QCOMPARE(titel_von(relevanz::filtern(liste)), QStringList{u"Sprudelkönig Cola 1 l"_s});
  // With threshold 0 and the fourth argument true, the glasses stay in the list despite their
  // merch mark.
  QCOMPARE(relevanz::filtern(liste, 0, {}, true).size(), size_t(2));
}

void TestSuchmaschineRelevanz::preis_ausreisser_data() {
  QTest::addColumn<QList<double>>("preise");
  QTest::addColumn<int>("schwelle");
  QTest::addColumn<QStringList>("behalten");
  QTest::addColumn<bool>("markiert");
  // The median of 2, 2, 2, 9 is 2, so the limit is 4 × 2 = 8. The 9 lies above it, falls from 80
  // to 40 points and misses the threshold of 45.
  QTest::newRow("2 2 2 9: the 9 is capped and dropped") << QList<double>{2, 2, 2, 9} << 45
                                                      << QStringList{u"A"_s, u"B"_s, u"C"_s} << true;
  // The threshold is inclusive: 40 points pass a threshold of 40, and the hit stays visible with
  // its mark.
  QTest::newRow("threshold 40 keeps it with 40 points") << QList<double>{2, 2, 2, 9} << 40
                                                       << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << true;
  // The 9 is above four times the median here too, but fewer than four prices are too few to judge
  // by.
  QTest::newRow("three prices: no marking") << QList<double>{2, 2, 9} << 45 << QStringList{u"A"_s, u"B"_s, u"C"_s}
                                           << false;
  // Only a price strictly above the limit counts: 8 is not greater than 4 × 2.
  QTest::newRow("exactly four times the median is no outlier")
      << QList<double>{2, 2, 2, 8} << 45 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << false;
}

void TestSuchmaschineRelevanz::preis_ausreisser() {
  QFETCH(QList<double>, preise);
  QFETCH(int, schwelle);
  QFETCH(QStringList, behalten);
  QFETCH(bool, markiert);
  std::vector<Fund> liste;
  const QStringList namen{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
  for (int i = 0; i < preise.size(); ++i) liste.push_back(fund(namen[i], preise[i], 80));
  // The same list is filtered again at the end of the test, so this call must leave it unchanged.
  const auto ergebnis = relevanz::filtern(liste, schwelle);
  QCOMPARE(titel_von(ergebnis), behalten);
  const auto teuer = std::find_if(ergebnis.begin(), ergebnis.end(), [](const Fund& f) { return f.preis_ausreisser; });
  if (teuer != ergebnis.end()) {
    QCOMPARE(teuer->punkte, 40);
    QCOMPARE(teuer->gruende, QStringList{relevanz::GRUND_AUSREISSER});
  }
  // An outlier shows itself in one of two ways: marked in the result, or missing from it because
  // the cap pushed it below the threshold. Rows without an outlier show neither.
  QCOMPARE(teuer != ergebnis.end() || behalten.size() < preise.size(), markiert);
  // Switched off, nothing is capped.
  QCOMPARE(relevanz::filtern(liste, schwelle, {}, false, false).size(), size_t(preise.size()));
}

void TestSuchmaschineRelevanz::ausschluss_data() {
  QTest::addColumn<QStringList>("ausschluss");
  QTest::addColumn<QStringList>("behalten");
  // Both sides are normalised first: Getränk becomes getraenk and hits the beginning of
  // Getraenkekiste.
  QTest::newRow("umlaut against spelled out") << QStringList{u"Getränk"_s}
                                              << QStringList{u"Wasser still"_s, u"Kiste"_s, u"Wasserfilter K404"_s};
  // An entry is compared with single words of the title, so one containing a blank fits none of
  // them, not even in a title that reads the same.
  QTest::newRow("two words never hit") << QStringList{u"Wasser still"_s}
                                       << QStringList{u"Getraenkekiste Wasser"_s, u"Wasser still"_s, u"Kiste"_s,
                                                      u"Wasserfilter K404"_s};
  // A blank entry has to be skipped; as an empty prefix it would fit the beginning of every word
  // and empty the list.
  QTest::newRow("blank entry") << QStringList{u"  "_s}
                               << QStringList{u"Getraenkekiste Wasser"_s, u"Wasser still"_s, u"Kiste"_s,
                                              u"Wasserfilter K404"_s};
  // No-product titles are whole phrases: a model number that contains 404 stays.
  QTest::newRow("a word that begins with it") << QStringList{u"wasser"_s} << QStringList{u"Kiste"_s};
}

void TestSuchmaschineRelevanz::ausschluss() {
  QFETCH(QStringList, ausschluss);
  QFETCH(QStringList, behalten);
  // Only four of these can ever stay. The results page, the error pages and the empty title go in
  // spite of 99 points, and 44 points are one short of the threshold. The four survivors share 90
  // points, so their prices 1 to 4 fix the order.
  std::vector<Fund> liste{fund(u"Getraenkekiste Wasser"_s, 1.0, 90), fund(u"Wasser still"_s, 2.0, 90),
                          fund(u"Kiste"_s, 3.0, 90), fund(u"Suchergebnisse für Wasser"_s, 1.0, 99),
                          fund(u""_s, 1.0, 99), fund(u"Zu schwach"_s, 1.0, 44), fund(u"Fehler 404"_s, 1.0, 99),
                          fund(u"Seite nicht gefunden – Shop"_s, 1.0, 99), fund(u"Wasserfilter K404"_s, 4.0, 90)};
  QCOMPARE(titel_von(relevanz::filtern(liste, 45, ausschluss)), behalten);
}

void TestSuchmaschineRelevanz::reihenfolge() {
  // It has the fewest points and the highest price of the list, yet comes first. No ean is set on
  // it, so the text of the reason is what lifts it.
  Fund ean = fund(u"Mit EAN"_s, 9.0, 50);
  ean.gruende << u"EAN stimmt überein"_s;
  Fund fremd = fund(u"Fremd billig"_s, 0.5, 90);
  fremd.fremd = true;
  // Order after the EAN match: points downwards, then price upwards, with a missing price after
  // the known ones. The foreign hit comes last even with the lowest price. The median price is 3,
  // so 9 stays below the limit of 12 and nothing is capped.
  std::vector<Fund> liste{fund(u"Ohne Preis"_s, std::nullopt, 90), fremd, fund(u"Teuer"_s, 3.0, 90),
                          fund(u"Billig"_s, 1.0, 90), fund(u"Besser"_s, 5.0, 95), ean};
  QCOMPARE(titel_von(relevanz::filtern(liste)),
           (QStringList{u"Mit EAN"_s, u"Besser"_s, u"Billig"_s, u"Teuer"_s, u"Ohne Preis"_s, u"Fremd billig"_s}));
}

void TestSuchmaschineRelevanz::artikel_bewertung() {
  matcher::Artikel artikel;
  // Written 1kg here and 1 kg in the matching title; the rating has to cope with both spellings.
  artikel.bezeichnung = u"Röstkaffee Crema 1kg"_s;
  artikel.marke = u"Bohnenglück"_s;
  artikel.ean = u"4006381333931"_s;
  Fund gleich = fund(u"Bohnenglück Röstkaffee Crema 1 kg"_s, 9.99);
  gleich.ean = u"4006381333931"_s;
  Fund tasse = fund(u"Bohnenglück Röstkaffee Crema Tasse"_s, 4.99);
  Fund anders = fund(u"Teekanne Grüner Tee"_s, 2.49);
  // Handed in from worst to best, so the expected order can only come from sorting.
  const auto liste = relevanz::nachbewerten_artikel(artikel, {anders, tasse, gleich});
  QCOMPARE(titel_von(liste), (QStringList{gleich.titel, tasse.titel, anders.titel}));
  // value_or turns a missing rating into a failed check instead of an exception.
  QVERIFY(liste[0].punkte.value_or(0) >= 88);
  QCOMPARE(liste[0].stufe, u"sehr sicher"_s);
  QVERIFY(liste[0].gruende.contains(u"EAN stimmt überein"_s));
  // The cup names brand and name, but it is merchandise: 25 points at most, level recomputed.
  QVERIFY(liste[1].merch);
  QCOMPARE(liste[1].punkte, 25);
  QCOMPARE(liste[1].stufe, matcher::stufe_von(25, liste[1].merkmale));
  // The merch reason is added behind those the comparison found, so it has to be the last one.
  QCOMPARE(liste[1].gruende.last(), relevanz::GRUND_MERCH);
  QVERIFY(!liste[2].merch);
}

QTEST_GUILESS_MAIN(TestSuchmaschineRelevanz)

#include "test_suchmaschine_relevanz.moc"

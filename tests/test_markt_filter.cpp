/*
 * Checks what becomes of raw shop hits: which ones the filter drops, which it keeps or marks, and
 * how it cleans their titles, addresses and prices. Short text rows are built into hits by roh or
 * mit_marke, go through markt_filter::_filtern with a search term and a shop, and the kept hits
 * are compared with the expected ones in order. Title cleaning and accessory detection are also
 * tested directly, without a hit around them. The tests share no state, so a case can be added or
 * moved on its own.
 */
#include "markt_filter.h"
#include "texte.h"

#include <QtTest/QtTest>

using namespace Qt::StringLiterals;

namespace {

// A raw hit from "titel|umfeld|url|preis" (preis empty: none).
Markttreffer roh(const QString& zeile) {
  const QStringList teile = zeile.split(u'|');
  Markttreffer t;
  t.titel = teile.value(0);
  t.umfeld = teile.value(1);
  t.url = teile.value(2);
  if (!teile.value(3).isEmpty()) t.preis = teile.value(3).toDouble();
  return t;
}

// A raw hit with a brand from "titel|marke|preis"; the tile text starts with the brand, as the
// page script writes it for product data.
Markttreffer mit_marke(const QString& zeile) {
  const QStringList teile = zeile.split(u'|');
  Markttreffer t;
  t.titel = teile.value(0);
  t.marke = teile.value(1);
  t.umfeld = texte::trimmen(t.marke + u' ' + t.titel);
  // The filter keeps one hit per address, so the address is derived from the title to keep
  // different titles apart. Two rows with the same title would get the same address and count as
  // one.
  t.url = u"https://laden.test/p/"_s + QString::number(qHash(t.titel));
  if (!teile.value(2).isEmpty()) t.preis = teile.value(2).toDouble();
  return t;
}

// A kept hit as "titel|url|preis|hinweis|merch".
QString kurz(const Markttreffer& t) {
  // Two fixed decimals make the price comparable as text: 3000 becomes 3000.00. A dash stands for
  // a missing price or hint, and an unmarked hit leaves the last field empty, so its row ends in a
  // bar.
  return QStringList{t.titel, t.url, t.preis ? QString::number(*t.preis, 'f', 2) : u"-"_s,
                     t.preis_hinweis.value_or(u"-"_s), t.merch ? u"merch"_s : u""_s}
      .join(u'|');
}

}  // namespace

// Qt Test runs the private slots by itself. A slot whose name ends in _data fills a table, and the
// slot of the same name without that ending then runs once for each row.
class TestMarktFilter : public QObject {
  Q_OBJECT

 private slots:
  void filtern_data();
  void filtern();
  void filtern_setzt_felder();
  void filtern_in_wortformen_data();
  void filtern_in_wortformen();
  void filtern_ohne_die_eigene_marke();
  void filtern_wertet_wie_der_matcher();
  void titel_saeubern_data();
  void titel_saeubern();
  void zubehoer_data();
  void zubehoer();
};

void TestMarktFilter::filtern_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QStringList>("eingabe");
  QTest::addColumn<QStringList>("erwartet");

  QTest::newRow("leer") << u"Milch"_s << QStringList{} << QStringList{};
  QTest::newRow("ohne titel") << u"Milch"_s << QStringList{u"|Milch 1 l|https://laden.test/p/1|1.19"_s}
                              << QStringList{};
  // The title lacks Milka, but the tile text has it. The hit passes, and its title grows to the
  // tile text up to the price.
  QTest::newRow("marke nur in der kachel")
      << u"Milka Alpenmilch"_s
      << QStringList{u"Alpenmilch 100 g|Milka Alpenmilch 100 g 1,19 € In den Warenkorb|https://laden.test/p/1|1.19"_s}
      << QStringList{u"Milka Alpenmilch 100 g|https://laden.test/p/1|1.19|-|"_s};
  QTest::newRow("passt nicht") << u"Haribo Phantasia"_s
                               << QStringList{u"Katjes Yoghurt Gums|Katjes|https://laden.test/p/9|0.99"_s}
                               << QStringList{};
  // A word of the term may come from the path of a product page. In the next case the same words
  // after /search/ do not count: a search address repeats what was asked and says nothing about
  // the product.
  QTest::newRow("wort nur in der produktadresse")
      << u"Haribo Phantasia"_s
      << QStringList{u"Phantasia 200 g||https://laden.test/p/haribo-phantasia-200g|0.99"_s}
      << QStringList{u"Phantasia 200 g|https://laden.test/p/haribo-phantasia-200g|0.99|-|"_s};
  QTest::newRow("wort nur in einer suchadresse")
      << u"Haribo Phantasia"_s << QStringList{u"Phantasia 200 g||https://laden.test/search/haribo-phantasia|0.99"_s}
      << QStringList{};
  // The first hit with an address wins, even though the second is cheaper at 1.09. The third has
  // its own address and stays.
  QTest::newRow("gleiche adresse zweimal")
      << u"Milch"_s
      << QStringList{u"Milch 1 l||https://laden.test/p/1|1.19"_s, u"Milch 1 l fettarm||https://laden.test/p/1|1.09"_s,
                     u"Milch 0,5 l||https://laden.test/p/2|0.79"_s}
      << QStringList{u"Milch 1 l|https://laden.test/p/1|1.19|-|"_s, u"Milch 0,5 l|https://laden.test/p/2|0.79|-|"_s};
  // A hit that does not fit leaves its address free for a later one.
  QTest::newRow("verworfene adresse zaehlt nicht")
      << u"Milch"_s
      << QStringList{u"Kakao||https://laden.test/p/1|1.19"_s, u"Milch 1 l||https://laden.test/p/1|1.19"_s}
      << QStringList{u"Milch 1 l|https://laden.test/p/1|1.19|-|"_s};
  // The limit of 3000 is inclusive. At 3000.01 the hit itself stays, but its price is removed and
  // a hint takes its place.
  QTest::newRow("preisgrenze")
      << u"Kaffeemaschine"_s
      << QStringList{u"Kaffeemaschine A||https://laden.test/p/1|3000.01"_s,
                     u"Kaffeemaschine B||https://laden.test/p/2|3000"_s}
      << QStringList{u"Kaffeemaschine A|https://laden.test/p/1|-|ohne Onlinepreis|"_s,
                     u"Kaffeemaschine B|https://laden.test/p/2|3000.00|-|"_s};
  QTest::newRow("zubehoer markiert")
      << u"Energydrink"_s << QStringList{u"Energydrink Becher 0,3 l||https://laden.test/p/1|4.99"_s}
      << QStringList{u"Energydrink Becher 0,3 l|https://laden.test/p/1|4.99|-|merch"_s};
  QTest::newRow("knopftexte weg")
      << u"Milch"_s << QStringList{u"In den Warenkorb – Milch 1 l, Jetzt kaufen||https://laden.test/p/1|1.19"_s}
      << QStringList{u"Milch 1 l|https://laden.test/p/1|1.19|-|"_s};
  // A hit without address and price still passes. Its hint stays unset, unlike that of a hit whose
  // price was over the limit.
  QTest::newRow("adresse getrimmt, ohne adresse erlaubt")
      << u"Milch"_s << QStringList{u"Milch 1 l|| https://laden.test/p/1 |1.19"_s, u"Milch 2 l|||"_s}
      << QStringList{u"Milch 1 l|https://laden.test/p/1|1.19|-|"_s, u"Milch 2 l||-|-|"_s};
  // Addresses from pages are opened and stored later; only absolute web addresses pass.
  QTest::newRow("nur webadressen")
      << u"Milch"_s
      << QStringList{u"Milch A||javascript:alert(1)|1.19"_s, u"Milch B||file:///etc/passwd|1.19"_s,
                     u"Milch C||/p/123|1.19"_s, u"Milch D||ftp://laden.test/p/1|1.19"_s,
                     u"Milch E||http://laden.test/p/5|1.19"_s}
      << QStringList{u"Milch E|http://laden.test/p/5|1.19|-|"_s};
}

void TestMarktFilter::filtern() {
  QFETCH(QString, begriff);
  QFETCH(QStringList, eingabe);
  QFETCH(QStringList, erwartet);
  std::vector<Markttreffer> liste;
  for (const QString& zeile : eingabe) liste.push_back(roh(zeile));
  QStringList ergebnis;
  for (const Markttreffer& t : markt_filter::_filtern(liste, begriff, u"laden.test"_s)) ergebnis << kurz(t);
  QCOMPARE(ergebnis, erwartet);
}

void TestMarktFilter::filtern_setzt_felder() {
  Markttreffer t = roh(u"Milch 1 l|Milch 1 l 1,19 €|https://laden.test/p/1|1.19"_s);
  t.marke = u"Hof"_s;
  t.ean = u"4000000000000"_s;
  t.preis_hinweis = u""_s;
  const auto aus = markt_filter::_filtern({t}, u"Milch"_s, u"laden.test"_s);
  QCOMPARE(aus.size(), 1u);
  QCOMPARE(aus[0].shop, u"laden.test"_s);
  QCOMPARE(aus[0].marke, u"Hof"_s);
  QCOMPARE(aus[0].ean, u"4000000000000"_s);
  QCOMPARE(aus[0].preis_hinweis, std::optional<QString>(u""_s));
  QVERIFY2(aus[0].passgenauigkeit > 0 && aus[0].passgenauigkeit <= 100, qPrintable(QString::number(aus[0].passgenauigkeit)));
}

// The term in the matcher's word forms: abbreviations and synonyms ("TK"), umlauts written
// out, quantities in any unit. A kept hit carries the matcher's level against the term.
void TestMarktFilter::filtern_in_wortformen_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QStringList>("titel");
  QTest::addColumn<QStringList>("erwartet");  // "titel|stufe" of the kept hits
  // 2,5 kg and 2500 g are the same quantity and TK stands for tiefgekühlt, so the first title is
  // rated "wahrscheinlich". The second lacks Pommes Frites and is dropped. The third differs just
  // in quantity, which lowers the level to "prüfen" but does not drop the hit.
  QTest::newRow("TK und 2500 g") << u"Pommes Frites Julienne tiefgekühlt 2,5 kg"_s
                                 << QStringList{u"Krosso Pommes Frites Julienne TK 2500 g"_s,
                                                u"Gemüse Julienne tiefgekühlt 2,5 kg"_s,
                                                u"Pommes Frites Julienne tiefgekühlt 1 kg"_s}
                                 << QStringList{u"Krosso Pommes Frites Julienne TK 2500 g|wahrscheinlich"_s,
                                                u"Pommes Frites Julienne tiefgekühlt 1 kg|prüfen"_s};
  QTest::newRow("frozen and 2.5kg") << u"French Fries Julienne frozen 2500 g"_s
                                    << QStringList{u"French Fries Julienne tiefgefroren 2.5kg"_s}
                                    << QStringList{u"French Fries Julienne tiefgefroren 2.5kg|wahrscheinlich"_s};
  QTest::newRow("umlaut ausgeschrieben") << u"Goldbären 200 g"_s
                                         << QStringList{u"Goldbaeren Fruchtgummi 200 g"_s, u"GOLDBÄREN 1 kg"_s}
                                         << QStringList{u"Goldbaeren Fruchtgummi 200 g|wahrscheinlich"_s,
                                                        u"GOLDBÄREN 1 kg|prüfen"_s};
}

void TestMarktFilter::filtern_in_wortformen() {
  QFETCH(QString, begriff);
  QFETCH(QStringList, titel);
  QFETCH(QStringList, erwartet);
  std::vector<Markttreffer> liste;
  for (const QString& t : titel) liste.push_back(mit_marke(t + u"||1.99"_s));
  QStringList ergebnis;
  for (const Markttreffer& t : markt_filter::_filtern(liste, begriff, u"laden.test"_s))
    ergebnis << t.titel + u'|' + t.stufe;
  QCOMPARE(ergebnis, erwartet);
}

// For an own article its brand need not stand in an offer: another maker's offer of the same
// product stays, judged as another maker's.
void TestMarktFilter::filtern_ohne_die_eigene_marke() {
  matcher::Artikel eigen;
  eigen.bezeichnung = u"Frosta Rahmspinat 750 g"_s;
  eigen.marke = u"Frosta"_s;
  const std::vector<Markttreffer> roh{mit_marke(u"Rahmspinat 750 g|Iglo|2.49"_s),
                                      mit_marke(u"Rahmspinat tiefgekühlt 750 g|FROSTA GmbH|2.99"_s),
                                      mit_marke(u"Blattspinat 750 g|Iglo|2.29"_s)};
  // Passing eigen as the fourth argument makes Frosta optional in an offer, so the Iglo Rahmspinat
  // survives although the term names Frosta. Blattspinat is a different product and drops out,
  // which leaves two.
  const auto aus = markt_filter::_filtern(roh, eigen.bezeichnung, u"laden.test"_s, eigen);
  QCOMPARE(aus.size(), std::size_t(2));
  QCOMPARE(aus[0].titel, u"Iglo Rahmspinat 750 g"_s);
  QCOMPARE(aus[0].stufe, u"prüfen"_s);
  QCOMPARE(aus[1].stufe, u"wahrscheinlich"_s);
  QVERIFY(aus[1].punkte > aus[0].punkte);
  // A term of nothing but the brand still needs it.
  eigen.bezeichnung = u"Frosta"_s;
  // Without the brand this term would have no word left to compare, so the brand is required
  // again. Of the three offers just the one from FROSTA GmbH has it.
  QCOMPARE(markt_filter::_filtern(roh, u"Frosta"_s, u"laden.test"_s, eigen).size(), std::size_t(1));
}

// The table ranks by the matcher's points: pineapple pieces before a fresh pineapple sold by
// the piece, though both cover the term's words.
void TestMarktFilter::filtern_wertet_wie_der_matcher() {
  // The result keeps the order of the input: index 0 is the fresh pineapple, index 1 the pieces.
  // Sorting by points inside the filter would turn the last check round.
  const auto aus = markt_filter::_filtern(
      {mit_marke(u"Ananas frisch, Stück||1.49"_s), mit_marke(u"Ananas Stücke in Saft 340 g||1.99"_s)},
      u"Ananas Stücke"_s, u"laden.test"_s);
  QCOMPARE(aus.size(), std::size_t(2));
  QCOMPARE(aus[0].passgenauigkeit, aus[1].passgenauigkeit);
  QVERIFY2(aus[1].punkte > aus[0].punkte, qPrintable(QString::number(aus[1].punkte) + u" / "_s + QString::number(aus[0].punkte)));
}

// umfeld is the text of the whole tile. Its head, the part before the price, replaces the title if
// it contains the title and is not too long; otherwise the cleaned title stays.
void TestMarktFilter::titel_saeubern_data() {
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("umfeld");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("knopf vorn") << u"In den Warenkorb Milch 1 l"_s << u""_s << u"Milch 1 l"_s;
  QTest::newRow("knopf hinten, gross-klein") << u"Milch 1 l - JETZT KAUFEN"_s << u""_s << u"Milch 1 l"_s;
  QTest::newRow("wunschliste") << u"Produkt zur Wunschliste hinzufügen Milch"_s << u""_s << u"Milch"_s;
  QTest::newRow("kopf der kachel mit marke") << u"Alpenmilch"_s << u"Milka Alpenmilch 100 g 1,19 €"_s
                                             << u"Milka Alpenmilch 100 g"_s;
  QTest::newRow("kopf vor grundpreis") << u"Cola"_s << u"Coca Cola 1 l (1 l = 1,19 €)"_s << u"Coca Cola 1 l"_s;
  QTest::newRow("titel nicht im kopf") << u"Schokolade"_s << u"Milka Alpenmilch 100 g 1,19 €"_s << u"Schokolade"_s;
  QTest::newRow("ohne titel der kopf") << u""_s << u"Milka Alpenmilch 100 g 1,19 €"_s << u"Milka Alpenmilch 100 g"_s;
  // The cut lies before the word Preis and not before the amount, or the title would end in
  // "Preis". The next case does the same for statt.
  QTest::newRow("kopf vor preiswort") << u"Milch"_s << u"Milch 1 l Preis 3,33 €/1 l 1,99 €"_s << u"Milch 1 l"_s;
  QTest::newRow("kopf vor statt") << u"Saft"_s << u"Saft 1 l statt 3,99 € 2,99 €"_s << u"Saft 1 l"_s;
  // The currency may also stand before the amount, and 1'234.50 has an apostrophe between the
  // thousands. Kaffee is found inside Kaffeemaschine, so the title need not be a whole word of the
  // head.
  QTest::newRow("kopf vor franken") << u"Kaffee"_s << u"Kaffeemaschine X CHF 1'234.50"_s << u"Kaffeemaschine X"_s;
  QTest::newRow("kopf vor dollar") << u"Kabel"_s << u"Kabel 2 m $12.99"_s << u"Kabel 2 m"_s;
  QTest::newRow("preiswort im namen bleibt") << u"Preiselbeeren"_s << u"Preiselbeeren 200 g 1,99 €"_s
                                             << u"Preiselbeeren 200 g"_s;
  QTest::newRow("preis ohne abstand im kopf") << u"Milch"_s << u"Vollmilch Milch 1 l1,19 € In den Warenkorb"_s
                                              << u"Vollmilch Milch 1 l"_s;
  QTest::newRow("preis ohne abstand im titel") << u"Vollmilch 1 l1,19 €"_s << u""_s << u"Vollmilch 1 l"_s;
  // The title as given is not part of the head "Marke Vollmilch 1 l". It matches once its own
  // price is cut off as well.
  QTest::newRow("titel mit preis, kopf ohne") << u"Vollmilch 1 l1,19 €"_s << u"Marke Vollmilch 1 l1,19 €"_s
                                              << u"Marke Vollmilch 1 l"_s;
  QTest::newRow("zahl im namen bleibt") << u"Cola Zero 1,5 l"_s << u"Cola Zero 1,5 l 1,49 €"_s << u"Cola Zero 1,5 l"_s;
  QTest::newRow("kopf zu kurz") << u""_s << u"Abc"_s << u"Abc"_s;
  // Twenty repeats of six characters make 120, with no price to end the head. A head that long is
  // not taken, and the title stays.
  QTest::newRow("kopf zu lang") << u"Milch"_s << QString(u"Milch "_s).repeated(20) << u"Milch"_s;
}

void TestMarktFilter::titel_saeubern() {
  QFETCH(QString, titel);
  QFETCH(QString, umfeld);
  QFETCH(QString, erwartet);
  QCOMPARE(markt_filter::_titel_saeubern(titel, umfeld), erwartet);
}

void TestMarktFilter::zubehoer_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<bool>("zubehoer");
  QTest::newRow("becher") << u"Becher 0,3 l"_s << u"Energydrink"_s << true;
  // A word that the term itself asks for does not make the hit an accessory: a search for a Trikot
  // wants one.
  QTest::newRow("gesuchtes wort") << u"Trikot Heim 2024"_s << u"Trikot Heim"_s << false;
  QTest::newRow("wort im gesuchten") << u"Ladekabel USB-C 1 m"_s << u"Ladekabel"_s << false;
  QTest::newRow("langes wort im token") << u"Regenschirm rot"_s << u"Energydrink"_s << true;
  QTest::newRow("tasse in tassen") << u"Tassen-Set"_s << u"Kaffee"_s << true;
  // A short word has to be a whole token: Cap does not match Capri-Sonne, but it does match "Cap
  // schwarz" in the next case.
  QTest::newRow("kurzes wort nur ganz") << u"Capri-Sonne"_s << u"Saft"_s << false;
  QTest::newRow("kurzes wort ganz") << u"Cap schwarz"_s << u"Saft"_s << true;
  QTest::newRow("umlaut") << u"Plüsch-Bär"_s << u"Bär"_s << true;
  QTest::newRow("kein zubehoer") << u"Kaffee Crema 1 kg"_s << u"Kaffee"_s << false;
}

void TestMarktFilter::zubehoer() {
  QFETCH(QString, text);
  QFETCH(QString, begriff);
  QFETCH(bool, zubehoer);
  QCOMPARE(markt_filter::_ist_zubehoer(text, begriff), zubehoer);
}

QTEST_GUILESS_MAIN(TestMarktFilter)
#include "test_markt_filter.moc"

/*
 * Checks the functions that read product data out of raw shop HTML: numbers, character references,
 * a product page and the product links of a result page. They work on text alone, so the tests
 * need no browser and share no state, and their order doesn't matter. Each _data method fills the
 * table for the test of the same name, with NaN where no number is expected. Whole pages come from
 * fixture files, small cases stand in the table. The last test looks only at the running time on
 * large broken input.
 */
#include "auslesen.h"
#include "html_zeichen.h"

#include <QtTest/QtTest>

using namespace Qt::StringLiterals;
using namespace suchmaschine;

namespace {

// A file that can't be opened gives an empty string, the same as an empty page, so a caller has to
// rule that out before it judges the result.
QString fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/suchmaschine/") + name);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(datei.readAll());
}

}  // namespace

class TestSuchmaschineAuslesen : public QObject {
  Q_OBJECT

 private slots:
  void zahl_data();
  void zahl();
  void zeichen_data();
  void zeichen();
  void produkt_data();
  void produkt();
  void leer_oder_ohne_produkt_data();
  void leer_oder_ohne_produkt();
  void produktlinks();
  void grosse_kaputte_seiten_bleiben_linear_data();
  void grosse_kaputte_seiten_bleiben_linear();
};

void TestSuchmaschineAuslesen::zahl_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("wert");  // NaN: none
  // The column holds a plain double, so NaN marks "no number". It is unequal even to itself and
  // must be tested with qIsNaN, not compared.
  const double keine = qQNaN();
  // When both separators occur, the last one is the decimal sign: "1.299,00" and "1,299.00" both
  // give 1299.
  QTest::newRow("german thousands and decimals") << u"1.299,00"_s << 1299.0;
  QTest::newRow("english thousands and decimals") << u"1,299.00"_s << 1299.0;
  QTest::newRow("comma decimals with currency") << u"12,99 €"_s << 12.99;
  // A lone point isn't taken for a thousands sign, even with three digits after it, so this is
  // 1.299 and not 1299.
  QTest::newRow("single point is a decimal point") << u"1.299"_s << 1.299;
  QTest::newRow("non-breaking space as thousands") << u"1\u00a0299,50"_s << 1299.5;
  QTest::newRow("several german thousands") << u"1.234.567,89"_s << 1234567.89;
  QTest::newRow("euro text in front") << u"EUR 3,5"_s << 3.5;
  QTest::newRow("negative") << u"-2,50"_s << -2.5;
  // A repeated comma with no point leaves the decimal sign unclear, so no number is returned
  // rather than a guess.
  QTest::newRow("two commas") << u"1,2,3"_s << keine;
  QTest::newRow("no digits") << u"ab Lager"_s << keine;
  QTest::newRow("blank") << u"  "_s << keine;
  QTest::newRow("empty") << QString() << keine;
}

void TestSuchmaschineAuslesen::zahl() {
  QFETCH(QString, text);
  QFETCH(double, wert);
  const auto z = auslesen::zahl(text);
  if (qIsNaN(wert)) {
    // The value is fetched only for the failure message; value_or keeps that harmless when there
    // is none.
    QVERIFY2(!z, qPrintable(u"read as "_s + QString::number(z.value_or(0))));
  } else {
    QVERIFY(z);
    QCOMPARE(*z, wert);
  }
}

void TestSuchmaschineAuslesen::zeichen_data() {
  QTest::addColumn<QString>("roh");
  QTest::addColumn<QString>("text");
  QTest::newRow("named") << u"Kaffee &amp; Tee &auml;&szlig;"_s << u"Kaffee & Tee äß"_s;
  // One reference can stand for more than one character: the first gives a sign plus a combining
  // mark, the second the two letters "fj".
  QTest::newRow("html5 only") << u"&NotEqualTilde; &fjlig;"_s << u"\u2242\u0338 fj"_s;
  QTest::newRow("numeric") << u"&#228;&#xE4;&#X20AC;"_s << u"ää€"_s;
  // By the HTML standard, numbers from 128 to 159 are read as windows-1252, so 128 is the euro
  // sign and 150 the en dash, not control characters.
  QTest::newRow("c1 range as windows-1252") << u"&#128;&#150;"_s << u"€–"_s;
  // Zero, a surrogate and a number beyond Unicode each become one replacement character.
  // 99999999999 doesn't fit in 32 bits either, so the digits mustn't wrap round into a valid code.
  QTest::newRow("invalid code points") << u"&#0;&#xD800;&#99999999999;"_s << u"\uFFFD\uFFFD\uFFFD"_s;
  // Old names count without a semicolon, even with a letter right behind: "&ampx" is "&" followed
  // by "x".
  QTest::newRow("legacy without semicolon") << u"&auml &ampx"_s << u"ä &x"_s;
  // What can't be resolved stays exactly as written, so no text of the page is lost.
  QTest::newRow("unknown stays") << u"&erfunden; & &#; &#x;"_s << u"&erfunden; & &#; &#x;"_s;
}

void TestSuchmaschineAuslesen::zeichen() {
  QFETCH(QString, roh);
  QFETCH(QString, text);
  QCOMPARE(html_zeichen::aufloesen(roh), text);
}

void TestSuchmaschineAuslesen::produkt_data() {
  QTest::addColumn<QString>("datei");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<double>("preis");
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("marke");
  QTest::addColumn<QString>("ean");
  QTest::addColumn<QString>("artikelnummer");
  QTest::addColumn<QString>("bild");
  QTest::addColumn<QString>("quelle");
  QTest::addColumn<bool>("ist_produkt");
  const double keiner = qQNaN();
  QTest::newRow("json-ld graph, cheapest of several offers")
      << u"produkt_graph.html"_s << u"Röstkaffee Crema & Aroma 1 kg"_s << 7.49 << u"EUR"_s << u"Bohnenglück"_s
      << u"4006381333931"_s << u"BG-1000"_s << u"https://www.haendler-a.test/bilder/kaffee.jpg"_s << u"jsonld"_s << true;
  // The braces fallback reads past the stray semicolon; a wrong check digit is no EAN, and the
  // maker's number goes to the article number.
  QTest::newRow("json-ld with semicolon, lowPrice, bad gtin")
      << u"produkt_semikolon.html"_s << u"Holzschrauben 4x40"_s << 3.49 << u"EUR"_s << QString() << QString()
      << u"HS-440"_s << QString() << u"jsonld"_s << true;
  QTest::newRow("microdata") << u"produkt_microdata.html"_s << u"Fernseher 55\" UHD"_s << 1299.0 << u"EUR"_s
                             << u"Bildwerk"_s << u"4006381333931"_s << QString() << QString() << u"microdata"_s << true;
  // A title alone yields a result but no product: the price is absent and ist_produkt is false,
  // while the currency still reads EUR.
  QTest::newRow("open graph title only, file image dropped")
      << u"produkt_og.html"_s << u"Unsere Marke stellt sich vor"_s << keiner << u"EUR"_s << QString() << QString()
      << QString() << QString() << u"meta"_s << false;
  // The title is cut at 160 characters. The full text has 15 + 20 * 11 = 235, so the cut falls
  // inside the repeated words.
  QTest::newRow("price only: the title element, cut")
      << u"produkt_nur_preis.html"_s << (u"Gartenschlauch "_s + u"extra lang "_s.repeated(20)).left(160) << 24.95
      << u"CHF"_s << QString() << QString() << QString() << QString() << u"meta"_s << true;
}

void TestSuchmaschineAuslesen::produkt() {
  QFETCH(QString, datei);
  const QString html = fixture(datei);
  // Without this a missing fixture would look like a page on which no product was found.
  QVERIFY(!html.isEmpty());
  const auto f = auslesen::produkt(html, u"https://www.haendler-a.test/p/seite-123"_s);
  QVERIFY(f);
  QFETCH(QString, titel);
  QFETCH(double, preis);
  QCOMPARE(f->titel, titel);
  // Compares presence first, so a missing or surplus price fails here and the value is read only
  // when there is one.
  QCOMPARE(f->preis.has_value(), !qIsNaN(preis));
  if (f->preis) QCOMPARE(*f->preis, preis);
  QTEST(f->waehrung, "waehrung");
  QTEST(f->marke, "marke");
  QTEST(f->ean, "ean");
  QTEST(f->artikelnummer, "artikelnummer");
  QTEST(f->bild, "bild");
  QTEST(f->quelle, "quelle");
  QTEST(f->ist_produkt, "ist_produkt");
  QCOMPARE(f->url, u"https://www.haendler-a.test/p/seite-123"_s);
  QCOMPARE(f->shop, u"haendler-a.test"_s);
}

void TestSuchmaschineAuslesen::leer_oder_ohne_produkt_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("fund");
  QTest::newRow("empty page") << QString() << QString() << false;
  QTest::newRow("a blog without data") << u"<html><title>Rezept</title><p>Kuchen</p></html>"_s << QString() << false;
  QTest::newRow("json-ld recipe") << uR"(<script type="application/ld+json">{"@type":"Recipe","name":"Kuchen"}</script>)"_s
                                  << QString() << false;
  // Not a product, but it has offers: the held candidate.
  QTest::newRow("json-ld offers on another type")
      << uR"(<script type="application/ld+json">{"@type":"Event","name":"Karte","offers":{"price":"5"}}</script>)"_s
      << QString() << true;
  // A price of 0 counts as none, and with no title either there is nothing to return.
  QTest::newRow("zero price and no title") << uR"(<meta property="product:price:amount" content="0">)"_s << QString() << false;
  // The product is still found, but its address is dropped because it isn't a web address.
  QTest::newRow("a file address is not kept")
      << uR"(<meta property="og:title" content="X"><meta property="product:price:amount" content="2">)"_s
      << u"file:///tmp/seite.html"_s << true;
}

void TestSuchmaschineAuslesen::leer_oder_ohne_produkt() {
  QFETCH(QString, html);
  QFETCH(QString, url);
  QFETCH(bool, fund);
  const auto f = auslesen::produkt(html, url);
  QCOMPARE(f.has_value(), fund);
  if (f) {
    QVERIFY(f->url.isEmpty() || f->url.startsWith(u"http"_s));
    // A file address must not yield a shop name either.
    QVERIFY(f->shop.isEmpty() || !url.startsWith(u"file"_s));
  }
}

void TestSuchmaschineAuslesen::produktlinks() {
  const QString html = fixture(u"suchergebnis.html"_s);
  const QString basis = u"https://www.haendler-a.test/suche?q=kaffee"_s;
  const QStringList erwartet{u"https://www.haendler-a.test/p/123456"_s,
                             u"https://www.shop.haendler-a.test/produkt/kaffee-500g"_s,
                             u"https://www.haendler-a.test/artikel/tee-gruen-100?farbe=gruen&x=1"_s};
  // Links come back absolute and in a fixed order; another host under the same shop domain is
  // accepted.
  QCOMPARE(auslesen::produktlinks(html, basis), erwartet);
  // The limit keeps the first links, so the result must be the start of the full list.
  QCOMPARE(auslesen::produktlinks(html, basis, 2), erwartet.mid(0, 2));
  QVERIFY(auslesen::produktlinks(QString(), basis).isEmpty());
}

void TestSuchmaschineAuslesen::grosse_kaputte_seiten_bleiben_linear_data() {
  // The counts are large enough to expose repeated scanning: looking from each of 30000 openings
  // to the end passes about 30000 * 30000 / 2 = 450 million pieces.
  QTest::addColumn<QString>("html");
  // Each repeats a piece that makes a naive reader look ahead to the end again and again.
  QTest::newRow("unclosed json-ld blocks") << uR"(<script type="application/ld+json">{"a":)"_s.repeated(30000);
  QTest::newRow("tags without end") << uR"(<span itemprop="price" content="1,00" )"_s.repeated(30000);
  QTest::newRow("itemprop tags") << uR"(<i itemprop="x">y</i>)"_s.repeated(60000);
  QTest::newRow("hrefs without quote end") << uR"(<a href="/p/12345678)"_s.repeated(50000);
  // Mixes a complete name without semicolon with two unfinished number forms, 9 characters in each
  // of 100000 repeats, so nearly a million characters in all.
  QTest::newRow("ampersands") << u"&amp&#x&#"_s.repeated(100000);
}

void TestSuchmaschineAuslesen::grosse_kaputte_seiten_bleiben_linear() {
  QFETCH(QString, html);
  QElapsedTimer uhr;
  uhr.start();
  // The results are ignored here; each page goes through all three readers, since a piece that is
  // harmless to one can be slow in another.
  auslesen::produkt(html, u"https://a.test/p/x"_s);
  auslesen::produktlinks(html, u"https://a.test/"_s, 1000);
  html_zeichen::aufloesen(html);
  // Linear readers take milliseconds here; a quadratic one would take minutes.
  QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
}

QTEST_GUILESS_MAIN(TestSuchmaschineAuslesen)

#include "test_suchmaschine_auslesen.moc"

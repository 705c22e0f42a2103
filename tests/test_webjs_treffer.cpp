/*
 * Loads small shop pages into a real web engine page, runs the scripts that read hit lists,
 * recognise a repeating card, collect product details or find hits without selectors, and checks
 * what the C++ readers make of their text. The HTML goes in through html_setzen() and the script's
 * answer comes back through laufen() as a string. Free helpers build the HTML and flatten results
 * into strings joined by bars, so that one comparison covers a whole row. Two tests skip the page
 * and give the readers hand-written JSON. View and profile are shared, so each page test loads its
 * own content.
 */
#include "unterstuetzung/webengine.h"

#include "jsontext.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_treffer.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using json = nlohmann::ordered_json;

namespace {

// Keeps the cases apart that would otherwise all look empty: a missing key gives "<fehlt>", null
// or a nested value gives "<typ>", and only a real empty string gives an empty column. Numbers
// pass through double with six significant digits, which is enough for short values but not for a
// numeric EAN.
QString t(const json& o, const char* k) {
  const auto it = o.find(k);
  if (it == o.end()) return QStringLiteral("<fehlt>");
  if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("ja") : QStringLiteral("nein");
  if (it->is_number()) return QString::number(it->get<double>());
  return it->is_string() ? texte::aus_utf8(it->get<std::string>()) : QStringLiteral("<typ>");
}

// A raw hit row as "titel|preis_text|url|marke|artikelnummer|ean|quelle_merkmale".
QString zeile(const json& r) {
  // An expected row such as "A||||||" therefore also states that all seven keys exist and hold
  // strings.
  return QStringList{t(r, "titel"), t(r, "preis_text"), t(r, "url"), t(r, "marke"), t(r, "artikelnummer"),
                     t(r, "ean"), t(r, "quelle_merkmale")}
      .join(QLatin1Char('|'));
}

// A file that cannot be opened gives an empty string and no message, so a wrong path shows up only
// as a failed load or comparison.
QString fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/treffer/") + name);
  return datei.open(QIODevice::ReadOnly) ? QString::fromUtf8(datei.readAll()) : QString();
}

// The body is appended and not passed through arg(), so percent signs in it, as in a style or an
// address, stay as they are. Only the title replaces a marker.
QString seite_aus(const QString& koerper, const QString& titel = QStringLiteral("Suche")) {
  return QStringLiteral("<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1</title></head><body>")
             .arg(titel) +
         koerper + QStringLiteral("</body></html>");
}

// n product tiles with a title and a price, in a grid.
QString kacheln(int n, const QString& klasse = QStringLiteral("product-tile")) {
  QString aus = QStringLiteral("<div class=\"grid\">");
  // Each arg() call fills the lowest marker left, wherever it occurs. For i = 7 this gives the
  // class item-10007, the address /p/7, the id t7 and the price 7,99 €. The numbered class and
  // "is-active" are bait: karte() checks that neither ends up in a selector.
  for (int i = 1; i <= n; ++i)
    aus += QStringLiteral("<div class=\"%1 item-%2\"><a href=\"/p/%3\"><h3 class=\"name is-active\" id=\"t%3\">"
                          "Artikel %3</h3></a><span class=\"preis\">%3,99 €</span></div>")
               .arg(klasse)
               .arg(10000 + i)
               .arg(i);
  return aus + QStringLiteral("</div>");
}

}  // namespace

// Slots ending in _data only fill the table for the test of the same name, which then runs once
// per row. A failure in initTestCase() keeps the tests from running at all.
class TestWebjsTreffer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void trefferliste();
  void trefferliste_kappe_data();
  void trefferliste_kappe();
  void treffer_aus_json_prueft();
  void preis_mit_abgesetzten_cent();

  void karte_data();
  void karte();
  void karte_abgelehnter_selektor();

  void detail_data();
  void detail();
  void detail_fixture();

  void generisch_data();
  void generisch();
  void generisch_preiswahl_data();
  void generisch_preiswahl();
  void listenbefund_prueft();

 private:
  // The address decides how relative links resolve and which links count as belonging to the shop.
  bool html_setzen(const QString& html, const QString& adresse = QStringLiteral("https://laden.test/suche?q=nuss"));
  QString laufen(const QString& js);

  QWebEngineProfile* _profil = nullptr;
  std::unique_ptr<QWebEngineView> _ansicht;
};

void TestWebjsTreffer::initTestCase() {
  _profil = new QWebEngineProfile(this);  // off the record
  _ansicht = std::make_unique<QWebEngineView>();
  // Parented to the view, so that resetting the view removes the page too.
  _ansicht->setPage(new QWebEnginePage(_profil, _ansicht.get()));
  _ansicht->resize(1200, 900);
  _ansicht->show();  // the consent and visibility tests measure the window
  // Checks up front that each script has text. A missing one would otherwise surface later as
  // empty results in many tests.
  for (const char* name : {"treffer_lesen", "karte_erkennen", "detail_merkmale", "generische_treffer"})
    QVERIFY2(!webjs::skript(QLatin1String(name)).isEmpty(), name);
}

void TestWebjsTreffer::cleanupTestCase() {
  _ansicht.reset();  // the page before its profile
  delete _profil;
  _profil = nullptr;
}

bool TestWebjsTreffer::html_setzen(const QString& html, const QString& adresse) {
  return html_laden(*_ansicht->page(), html, QUrl(adresse));
}

// A script that throws yields no value, and toString() turns that into an empty string. The
// readers have to take this as "no result".
QString TestWebjsTreffer::laufen(const QString& js) {
  return skript(*_ansicht->page(), js, 10000, webjs::welt()).toString();
}

// ---------------------------------------------------------------------------------------------

void TestWebjsTreffer::trefferliste() {
  QVERIFY(html_setzen(fixture(QStringLiteral("liste.html"))));
  // The null link selector leaves finding the address to the script, which the expected rows below
  // pin down case by case.
  const json vorlage{{"treffer_selektor", "div.kachel"}, {"titel_selektor", "h3.name"}, {"preis_selektor", ".preis"},
                     {"link_selektor", nullptr},         {"marke_selektor", ".hersteller"}};
  const auto zeilen = webjs::treffer_aus_json(laufen(webjs::treffer_lesen_js(vorlage)));
  QStringList ist;
  for (const json& r : zeilen) ist << zeile(r);
  const QStringList soll = {
      // EAN on the card's parent wins over the page's structured data for the same product.
      QStringLiteral("Haselnusscreme 400 g|3,49 €|https://laden.test/p/creme?ref=suche|Nusshof||4011111111112|Attribut"),
      // Structured entry found by address: brand, number and EAN from it.
      QStringLiteral("Walnusskerne|4,99 €|https://laden.test/p/walnuss#oben|Kernhof|WK-200|12345670|strukturierte Daten"),
      // Title outside a link takes the card's first link; the card's number attribute wins.
      QStringLiteral("Mandeln geröstet, 150 g Beutel|2,29 €|https://laden.test/p/mandeln|Röster|SK-77||"),
      // No title element: the card's text; no link and title element: no address.
      QStringLiteral("Erdnüsse lose, frisch geröstet 1,99 €|1,99 €|||||"),
      // An address that is no web address is not handed on.
      QStringLiteral("Pistazien gesalzen|5,99 €|||||"),
  };
  QCOMPARE(ist, soll);
  // The same text serves as the title above, because this card has no title element.
  QCOMPARE(t(zeilen[3], "rohtext"), QStringLiteral("Erdnüsse lose, frisch geröstet 1,99 €"));

  // An empty or rejected card selector reads nothing.
  for (const char* karte : {"", "div[", "section.gibtsnicht"})
    QVERIFY(webjs::treffer_aus_json(laufen(webjs::treffer_lesen_js(json{{"treffer_selektor", karte}}))).empty());
}

// Cents set as a superscript or in an element of their own keep their decimal mark in the hit
// row, so the price reader does not take 1.99 € for 199 €.
void TestWebjsTreffer::preis_mit_abgesetzten_cent() {
  // Neither price has a decimal mark in its HTML. Read as plain text, the first would be "199 €"
  // and the second "089 €". One tile marks the cents by the sup element, the other by a class
  // name.
  QVERIFY(html_setzen(seite_aus(QStringLiteral(
      "<div class=\"kachel\"><h3>Butter</h3><span class=\"preis\">1<sup>99</sup> €</span></div>"
      "<div class=\"kachel\"><h3>Milch</h3><span class=\"preis\"><span>0</span><span class=\"price__cents\">"
      "89</span>&nbsp;€</span></div>"))));
  const json vorlage{{"treffer_selektor", "div.kachel"}, {"titel_selektor", "h3"}, {"preis_selektor", ".preis"}};
  const auto zeilen = webjs::treffer_aus_json(laufen(webjs::treffer_lesen_js(vorlage)));
  // Has to stand before the indexed access below: QCOMPARE leaves the function when the count
  // differs.
  QCOMPARE(zeilen.size(), std::size_t(2));
  QCOMPARE(t(zeilen[0], "preis_text"), QStringLiteral("1,99 €"));
  QCOMPARE(t(zeilen[1], "preis_text"), QStringLiteral("0,89 €"));
}

// Rows give the tiles on the page, the limit passed to the script and the hits expected. A limit
// of 0 means the default of 30, not "none"; the last row cuts five tiles down to three.
void TestWebjsTreffer::trefferliste_kappe_data() {
  QTest::addColumn<int>("karten");
  QTest::addColumn<int>("hoechstens");
  QTest::addColumn<int>("soll");
  QTest::newRow("50 Karten, 30") << 50 << 30 << 30;
  QTest::newRow("0 zählt als 30") << 50 << 0 << 30;
  QTest::newRow("weniger Karten") << 5 << 3 << 3;
}

void TestWebjsTreffer::trefferliste_kappe() {
  QFETCH(int, karten);
  QFETCH(int, hoechstens);
  QFETCH(int, soll);
  QVERIFY(html_setzen(seite_aus(kacheln(karten))));
  const json vorlage{{"treffer_selektor", ".product-tile"}, {"titel_selektor", "h3"}};
  const QString text = laufen(webjs::treffer_lesen_js(vorlage, hoechstens));
  // The reader gets a limit of 500, far above the 50 tiles, so the count shows the script's own
  // limit and not the reader's.
  QCOMPARE(static_cast<int>(webjs::treffer_aus_json(text, 500).size()), soll);
}

// Checks the reader's rules on five entries. The blank title and the bare number 7 are dropped,
// which leaves A, B and C in their order.
void TestWebjsTreffer::treffer_aus_json_prueft() {
  const QString text = QStringLiteral(
      "[{\"titel\":\"A\",\"url\":\"javascript:alert(1)\",\"preis_text\":5,\"fremd\":1},"
      "{\"titel\":\"  \"},7,{\"titel\":\"B\",\"url\":\"HTTPS://laden.test/b\"},{\"titel\":\"C\",\"url\":\"/relativ\"}]");
  const auto zeilen = webjs::treffer_aus_json(text);
  QCOMPARE(zeilen.size(), std::size_t(3));
  // A shows that a field is emptied without losing the entry: its address is no web address and
  // its price is a number where text is expected.
  QCOMPARE(zeile(zeilen[0]), QStringLiteral("A||||||"));
  QVERIFY(!zeilen[0].contains("fremd"));
  QCOMPARE(t(zeilen[1], "url"), QStringLiteral("HTTPS://laden.test/b"));
  // The reader knows no page address, so it cannot resolve a relative one and empties it.
  QCOMPARE(t(zeilen[2], "url"), QString());
  // The limit applies to the list from the front, so A alone is left.
  QCOMPARE(webjs::treffer_aus_json(text, 1).size(), std::size_t(1));
  // A lone object and broken JSON both count as an empty list.
  QVERIFY(webjs::treffer_aus_json(QStringLiteral("{\"titel\":\"A\"}")).empty());
  QVERIFY(webjs::treffer_aus_json(QStringLiteral("[kaputt")).empty());
}

// ---------------------------------------------------------------------------------------------

void TestWebjsTreffer::karte_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("soll");  // "karte|anzahl|feld|rueckfall|text", or "null"

  // Starting from one title, the script climbs to the repeated tile and describes the way back
  // down as a path. The tile's numbered class, the id and "is-active" are left out, so the
  // selector fits all 24 tiles.
  QTest::newRow("Kachel über dem Titel") << kacheln(24) << "#t7"
                                         << "div.product-tile|24|a > h3.name|nein|Artikel 7";
  // A nearer ancestor of the title that already repeats becomes the card.
  QString innen = QStringLiteral("<div class=\"liste\">");
  // Four sections with three rows each make 12 elements "div.zeile". That is the nearest repeating
  // ancestor of the title, so it wins over "section.block", which occurs four times but lies
  // further out.
  for (int i = 1; i <= 4; ++i)
    innen += QStringLiteral("<section class=\"block\"><div class=\"zeile\"><b class=\"nm\" id=\"b%1\">Nr %1</b>"
                            "</div><div class=\"zeile\"><i>x</i></div><div class=\"zeile\"><i>y</i></div></section>")
                 .arg(i);
  innen += QStringLiteral("</div>");
  QTest::newRow("nächster Vorfahr") << innen << "#b2" << "div.zeile|12|b.nm|nein|Nr 2";
  // The paragraphs around the spans are not taken as cards. The marked element itself then serves
  // as the card, with an empty field path and the fallback flag set.
  QTest::newRow("Rückfall") << QStringLiteral("<p><span class=\"marke\" id=\"m1\">Eins</span></p>"
                                              "<p><span class=\"marke\">Zwei</span></p>")
                            << "#m1" << "span.marke|2||ja|Eins";
  // Three ways to no result follow: an element that does not repeat, a selector without a match
  // and an empty selector.
  QTest::newRow("kein Treffer") << QStringLiteral("<p id=\"x\">allein</p>") << "#x" << "null";
  QTest::newRow("Selektor findet nichts") << QStringLiteral("<p>leer</p>") << "#gibtsnicht" << "null";
  QTest::newRow("leerer Selektor") << QStringLiteral("<p>leer</p>") << "" << "null";
  // Only the first entry has the class "k", while all three share the data attribute. A selector
  // built on the class would find one card instead of three.
  QTest::newRow("Merkmal vor Klassen")
      << QStringLiteral("<ul><li data-testid=\"hit\" class=\"k\"><span id=\"s1\">T</span></li>"
                        "<li data-testid=\"hit\"><span>T</span></li><li data-testid=\"hit\"><span>T</span></li></ul>")
      << "#s1" << "li[data-testid=\"hit\"]|3|span|nein|T";
}

void TestWebjsTreffer::karte() {
  QFETCH(QString, koerper);
  QFETCH(QString, selektor);
  QFETCH(QString, soll);
  QVERIFY(html_setzen(seite_aus(koerper)));
  const QString text = laufen(webjs::karte_erkennen_js(selektor));
  const auto befund = webjs::Kartenbefund::aus_json(text);
  if (soll == QLatin1String("null")) {
    // The script answers with the JSON text "null", which differs from the empty string left
    // behind by a script that threw. Both the text and the reader's verdict are checked.
    QCOMPARE(text, QStringLiteral("null"));
    QVERIFY(!befund);
    return;
  }
  // Guards the dereferencing below and prints the raw text on failure.
  QVERIFY2(befund, qPrintable(text));
  QCOMPARE(QStringList({befund->karte, QString::number(befund->anzahl), befund->feld,
                        befund->rueckfall ? QStringLiteral("ja") : QStringLiteral("nein"), befund->text})
               .join(QLatin1Char('|')),
           soll);
  // Unstable classes never make it into a selector or a path.
  for (const char* instabil : {"is-active", "item-1", "js-"}) {
    // The tile numbers start at 10001, so the prefix "item-1" catches every numbered class that
    // kacheln() writes here.
    QVERIFY(!befund->karte.contains(QLatin1String(instabil)));
    QVERIFY(!befund->feld.contains(QLatin1String(instabil)));
  }
}

// Unlike the "null" rows of karte(), this case checks only the reader's result, since the script
// never gets as far as an answer.
void TestWebjsTreffer::karte_abgelehnter_selektor() {
  QVERIFY(html_setzen(seite_aus(kacheln(5))));
  // The script throws in the page: no value comes back, which the caller treats as null.
  QVERIFY(!webjs::Kartenbefund::aus_json(laufen(webjs::karte_erkennen_js(QStringLiteral("div[")))));
}

// ---------------------------------------------------------------------------------------------

void TestWebjsTreffer::detail_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<QString>("soll");  // "ean|quelle|sku|marke|titel"

  // Structured data beats markup for the EAN and for the title. The EAN stays a string, which
  // keeps its leading zero, and the number comes from "mpn".
  QTest::newRow("JSON-LD vor Auszeichnung")
      << QStringLiteral("<script type=\"application/ld+json\">[{\"@type\":\"Product\",\"name\":\"Daten\",\"gtin14\":"
                        "\"04000000000001\",\"mpn\":\"M-1\",\"brand\":\"Hof\"}]</script>"
                        "<span itemprop=\"gtin13\">4011111111112</span><span itemprop=\"name\">Auszeichnung</span>")
      << "04000000000001|strukturierte Daten|M-1|Hof|Daten";
  // The EAN sits in the content attribute and the number in the element's text, whose outer blanks
  // are removed. Without a product name the page title "Testseite" is used, as in the rows below.
  QTest::newRow("Auszeichnung")
      << QStringLiteral("<meta itemprop=\"gtin8\" content=\"12345670\"><span itemprop=\"mpn\"> A 7 </span>"
                        "<span itemprop=\"brand\">Hof</span>")
      << "12345670|Auszeichnung|A 7|Hof|Testseite";
  // Label and value may sit in neighbouring cells without a colon. The source column describes the
  // EAN alone, so it stays empty here although a brand was found.
  QTest::newRow("Marke als Zelle") << QStringLiteral("<table><tr><td>Marke</td><td>Nutella</td></tr></table>")
                                   << "|||Nutella|Testseite";
  // A blank is enough to separate label and value within one element.
  QTest::newRow("Nummer nach Leerzeichen") << QStringLiteral("<ul><li>Artikelnummer 4711-B</li></ul>")
                                           << "||4711-B||Testseite";
  // A label that merely begins with a brand word names no brand.
  QTest::newRow("Herstellernummer ist keine Marke")
      << QStringLiteral("<table><tr><td>Herstellernummer:</td><td>123-AB</td></tr></table>")
      << "||123-AB||Testseite";
  QTest::newRow("Markenname ist keine Marke") << QStringLiteral("<ul><li>Markenvielfalt: groß</li></ul>")
                                              << "||||Testseite";
  // The blanks within the number are removed: "40 08400 40162 1" gives the 13 digits
  // 4008400401621.
  QTest::newRow("EAN in der Tabelle") << QStringLiteral("<dl><div><dt>EAN-Code</dt><dd>40 08400 40162 1</dd></div></dl>")
                                      << "4008400401621|Datentabelle|||Testseite";
  QTest::newRow("EAN im Fließtext") << QStringLiteral("<p>Geprüfte Ware. EAN: 4008400401621 lose.</p>")
                                    << "4008400401621|Fließtext|||Testseite";
  // The 15 digits begin like an EAN but must not be cut down to one, so neither EAN nor source is
  // reported.
  QTest::newRow("15 Ziffern im Fließtext") << QStringLiteral("<p>Ware. EAN: 400840040162123 lose.</p>")
                                           << "||||Testseite";
  // A block that cannot be parsed must not abort the script, as the other sources and the title
  // are still to be read.
  QTest::newRow("kaputtes JSON-LD") << QStringLiteral("<script type=\"application/ld+json\">{x</script><p>nichts</p>")
                                    << "||||Testseite";
}

void TestWebjsTreffer::detail() {
  QFETCH(QString, koerper);
  QFETCH(QString, soll);
  QVERIFY(html_setzen(seite_aus(koerper, QStringLiteral("Testseite"))));
  const QString text = laufen(webjs::detail_merkmale_js());
  const auto wert = jsontext::lesen(text);
  // Looks at the raw answer before the reader does: exactly six keys, with "inhalt" among them and
  // empty. The comparison of five fields below would not notice a change there.
  QVERIFY2(wert && wert->is_object() && wert->size() == 6 && t(*wert, "inhalt").isEmpty(), qPrintable(text));
  const auto m = webjs::Detailmerkmale::aus_json(text);
  QCOMPARE(QStringList({m.ean, m.quelle, m.sku, m.marke, m.titel}).join(QLatin1Char('|')), soll);
}

void TestWebjsTreffer::detail_fixture() {
  QVERIFY(html_setzen(fixture(QStringLiteral("detail.html")), QStringLiteral("https://laden.test/p/kakao")));
  const auto m = webjs::Detailmerkmale::aus_json(laufen(webjs::detail_merkmale_js()));
  // The page title contains a bar itself, so this string works for comparing but could not be
  // split back into its fields.
  QCOMPARE(QStringList({m.ean, m.quelle, m.sku, m.marke, m.titel}).join(QLatin1Char('|')),
           QStringLiteral("4008400401621|Datentabelle|123-AB|Nutella|Kakaocreme 750 g | Laden"));
  // Text that is no result reads as all empty.
  QCOMPARE(webjs::Detailmerkmale::aus_json(QStringLiteral("[1]")), webjs::Detailmerkmale{});
  // The source is only worth keeping together with an EAN. "12x" is no number, so the source is
  // emptied as well.
  QCOMPARE(webjs::Detailmerkmale::aus_json(QStringLiteral("{\"ean\":\"12x\",\"quelle\":\"Fließtext\"}")).quelle,
           QString());
}

// ---------------------------------------------------------------------------------------------

namespace {

// A hit entry as "titel|preis_text|flags|ean|reasons"; flags: d from data, b gross, n net,
// u tax unclear, s location needed.
QString eintrag(const json& e) {
  QString flaggen;
  // The table fixes the order of the letters, whatever order the keys have in the entry. A flag
  // that is missing, false or no boolean adds no letter.
  const std::pair<const char*, char> namen[] = {{"preis_aus_daten", 'd'}, {"preis_brutto", 'b'}, {"preis_netto", 'n'},
                                                {"steuer_unklar", 'u'},   {"standort_noetig", 's'}};
  for (const auto& [name, zeichen] : namen)
    if (e.contains(name) && e[name].is_boolean() && e[name].get<bool>()) flaggen += QLatin1Char(zeichen);
  QStringList gruende;
  // Relies on every reason being a string, which the reader ensures: listenbefund_prueft() sends
  // ["x",3] and gets "x" alone.
  if (e.contains("gruende"))
    for (const json& g : e["gruende"]) gruende << texte::aus_utf8(g.get<std::string>());
  return QStringList{t(e, "titel"), t(e, "preis_text"), flaggen, t(e, "ean"), gruende.join(QLatin1Char(','))}
      .join(QLatin1Char('|'));
}

// The title is the link's text and the rest stands outside the link. All three values go in with
// one arg() call, so percent signs in one of them are not taken for markers.
QString kachel(const QString& pfad, const QString& titel, const QString& rest) {
  return QStringLiteral("<div class=\"produkt\"><a href=\"%1\">%2</a> %3</div>").arg(pfad, titel, rest);
}

}  // namespace

void TestWebjsTreffer::generisch_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QStringList>("eigenschaften");
  QTest::addColumn<bool>("nur_bestaetigt");
  QTest::addColumn<QString>("zustand");
  QTest::addColumn<QStringList>("treffer");
  QTest::addColumn<int>("verworfen");

  // Long neutral text without any search term. With an empty term, a page holding it is
  // "nicht_erkannt", while the short "Bitte anmelden." counts as "leer".
  const QString fuell = QStringLiteral("<p>%1</p>").arg(QStringLiteral("Allgemeine Hinweise zum Sortiment. ").repeated(20));

  // The term is found inside longer words and regardless of case, as in "Vollmilch" and
  // "Milchreis". The wooden spoon is the one entry discarded.
  QTest::newRow("milch") << kachel("/p/1", "Vollmilch 1 l", "1,09 €") + kachel("/p/2", "Milchreis Klassik", "0,99 €") +
                                kachel("/p/3", "Rührlöffel Holz", "2,49 €") +
                                // Recommendations and other shops are not part of the list, and not counted.
                                QStringLiteral("<aside class=\"recommend-box\">") +
                                kachel("/p/4", "Milchschokolade Zart", "1,29 €") + QStringLiteral("</aside>") +
                                kachel("https://fremd.test/p/5", "Milchpulver fremd", "3,00 €")
                         << "milch" << QStringList() << false << "ok"
                         << QStringList{"Vollmilch 1 l|1,09 €|||", "Milchreis Klassik|0,99 €|||"} << 1;
  // "vegane" in the term is treated as a property and matched against "vegan" in the title. The
  // honey milk lacks it and is discarded, because only confirmed hits are wanted.
  QTest::newRow("vegane milch nur bestätigt")
      << kachel("/p/1", "Hafer Milch vegan 1 l", "1,99 €") + kachel("/p/2", "Milch mit Honig 1 l", "1,49 €")
      << "vegane milch" << QStringList() << true << "ok" << QStringList{"Hafer Milch vegan 1 l|1,99 €|||vegan bestätigt"}
      << 1;
  // The title says nothing about "bio". With unconfirmed hits allowed, the entry stays and carries
  // the doubt as a reason.
  QTest::newRow("Eigenschaften aus der Auswahl")
      << kachel("/p/1", "Hafer Milch vegan 1 l", "1,99 €") << "milch" << QStringList{"bio"} << false << "ok"
      << QStringList{"Hafer Milch vegan 1 l|1,99 €|||bio nicht verifiziert"} << 0;
  // A unit price is not the price of the article, so the price stays empty and the flag asks for a
  // location.
  QTest::newRow("nur Grundpreis: Markt nötig")
      << kachel("/p/1", "Vollmilch frisch 1 l", "Grundpreis: 1,19 €") << "vollmilch" << QStringList() << false << "ok"
      << QStringList{"Vollmilch frisch 1 l||s||"} << 0;
  // One price next to two products cannot be assigned to either, so both are listed without it.
  QTest::newRow("zwei Produkte in einem Behälter")
      << QStringLiteral("<div class=\"reihe\"><a href=\"/p/x\">Apfelsaft naturtrüb</a> "
                        "<a href=\"/p/y\">Apfelsaft klar</a> 1,99 €</div>")
      << "apfelsaft" << QStringList() << false << "ok"
      << QStringList{"Apfelsaft naturtrüb||s||", "Apfelsaft klar||s||"} << 0;
  // Both addresses mean the same product although one has a query and the other a trailing slash
  // and a fragment. The merged hit takes its price from the data, hence "7.99" and the flag d, and
  // its EAN from the tile's attribute.
  QTest::newRow("Daten und Link verschmolzen")
      << QStringLiteral("<script type=\"application/ld+json\">{\"@type\":\"Product\",\"name\":\"Olivenöl nativ extra "
                        "500 ml\",\"url\":\"https://www.laden.test/p/oel?x=1\",\"offers\":{\"price\":7.99}}</script>"
                        "<div class=\"produkt\" data-ean=\"8000000000001\"><a href=\"/p/oel/#bewertung\">"
                        "Olivenöl nativ extra 500 ml</a> 7,99 €</div>")
      << "olivenöl" << QStringList() << false << "ok" << QStringList{"Olivenöl nativ extra 500 ml|7.99|d|8000000000001|"}
      << 0;
  // The unusable address is removed but the hit remains. It also gets no location flag, although
  // it has no price.
  QTest::newRow("Daten mit fremder Adresse")
      << QStringLiteral("<script type=\"application/ld+json\">{\"@type\":\"Product\",\"name\":\"Olivenöl mild\","
                        "\"url\":\"javascript:alert(1)\"}</script>")
      << "olivenöl" << QStringList() << false << "ok" << QStringList{"Olivenöl mild||d||"} << 0;
  // The notice covers the whole window, which is why the view needs a real size. The text behind
  // it lacks the term too, so this row also shows that "zustimmung" takes precedence over
  // "begriff_fehlt".
  QTest::newRow("zustimmung")
      << QStringLiteral("<div id=\"cookie-hinweis\" style=\"position:fixed;inset:0;background:#fff\">"
                        "Wir verwenden Cookies. <button>Alle akzeptieren</button></div>") + fuell
      << "nuss" << QStringList() << false << "zustimmung" << QStringList() << 0;
  QTest::newRow("begriff_fehlt") << fuell << "kokosmilch" << QStringList() << false << "begriff_fehlt" << QStringList()
                                 << 0;
  // The term does occur here, but only within the shop's own message that nothing was found.
  QTest::newRow("keine_treffer") << QStringLiteral("<p>Leider keine Treffer für nuss.</p>") << "nuss" << QStringList()
                                 << false << "keine_treffer" << QStringList() << 0;
  // An entry was recognised and then discarded, which the count of 1 shows. This sets the state
  // apart from a page on which no entry was seen.
  QTest::newRow("nichts_passendes") << kachel("/p/3", "Rührlöffel Holz", "2,49 €") << "nuss" << QStringList() << false
                                    << "nichts_passendes" << QStringList() << 1;
  QTest::newRow("leer") << QStringLiteral("<p>Bitte anmelden.</p>") << "" << QStringList() << false << "leer"
                        << QStringList() << 0;
  QTest::newRow("nicht_erkannt") << fuell << "" << QStringList() << false << "nicht_erkannt" << QStringList() << 0;
}

void TestWebjsTreffer::generisch() {
  QFETCH(QString, koerper);
  QFETCH(QString, begriff);
  QFETCH(QStringList, eigenschaften);
  QFETCH(bool, nur_bestaetigt);
  QFETCH(QString, zustand);
  QFETCH(QStringList, treffer);
  QFETCH(int, verworfen);
  QVERIFY(html_setzen(seite_aus(koerper, QStringLiteral("Ergebnisse")),
                      QStringLiteral("https://www.laden.test/suche?q=nuss")));
  const QString text = laufen(webjs::generische_treffer_js(30, begriff, eigenschaften, nur_bestaetigt));
  const auto befund = webjs::Listenbefund::aus_json(text);
  QStringList ist;
  for (const json& e : befund.treffer) ist << eintrag(e);
  QCOMPARE(ist, treffer);
  QCOMPARE(befund.zustand, zustand);
  QCOMPARE(befund.verworfen, verworfen);
  QCOMPARE(befund.titel, QStringLiteral("Ergebnisse"));
  QCOMPARE(befund.adresse, QStringLiteral("https://www.laden.test/suche?q=nuss"));
  // eintrag() leaves the address out, so it is checked here for every row: either empty or an
  // absolute address on the page's own host.
  for (const json& e : befund.treffer) {
    const QString url = t(e, "url");
    QVERIFY2(url.isEmpty() || url.startsWith(QLatin1String("https://www.laden.test/")), qPrintable(url));
  }
}

// Every row puts its price text into the same tile, so only the choice of price and the tax flags
// vary.
void TestWebjsTreffer::generisch_preiswahl_data() {
  QTest::addColumn<QString>("karte");
  QTest::addColumn<QString>("soll");  // the hit as eintrag() writes it

  QTest::newRow("Grundpreis dahinter") << "4,99 € 226g (1 kg = 22,08 €)" << "Haferflocken zart|4,99 €|||";
  // The unit price comes first here, so taking the first amount in the text would give 22,08 €.
  // Its label rules it out, just as "/ kg" does in the next row.
  QTest::newRow("Grundpreis davor") << "Grundpreis: 22,08 € 4,99 €" << "Haferflocken zart|4,99 €|||";
  QTest::newRow("pro kg danach") << "22,08 € / kg, jetzt 4,99 €" << "Haferflocken zart|4,99 €|||";
  // A gross price above the net one is plausible: the first amount is kept and marked n.
  QTest::newRow("netto, größeres brutto") << "21,49 € netto inkl. MwSt. 22,99 €" << "Haferflocken zart|21,49 €|n||";
  // A gross price below the net one contradicts itself. The first amount is still kept, but marked
  // u for unclear tax instead of n.
  QTest::newRow("netto, kleineres brutto") << "22,99 € netto, 21,49 € inkl. MwSt." << "Haferflocken zart|22,99 €|u||";
  // A currency in front and a decimal point are accepted, and the text is handed on as written.
  QTest::newRow("brutto") << "EUR 3.49 inkl. MwSt." << "Haferflocken zart|EUR 3.49|b||";
  // The word "netto" counts only near the amount. Here a whole clause lies between them, so no
  // flag is set.
  QTest::newRow("Marke zu weit weg") << "3,49 € Lieferung in zwei bis drei Werktagen, netto"
                                     << "Haferflocken zart|3,49 €|||";
}

void TestWebjsTreffer::generisch_preiswahl() {
  QFETCH(QString, karte);
  QFETCH(QString, soll);
  QVERIFY(html_setzen(seite_aus(kachel(QStringLiteral("/p/1"), QStringLiteral("Haferflocken zart"), karte))));
  const auto befund = webjs::Listenbefund::aus_json(
      laufen(webjs::generische_treffer_js(30, QStringLiteral("haferflocken"))));
  QCOMPARE(befund.treffer.size(), std::size_t(1));
  QCOMPARE(eintrag(befund.treffer[0]), soll);
}

// Gives the reader one answer with several faults and a limit of 1. The address is emptied, the
// score of 250 is lowered to 100, the count of -4 is raised to 0, and the reason that is no string
// is dropped.
void TestWebjsTreffer::listenbefund_prueft() {
  const auto befund = webjs::Listenbefund::aus_json(QStringLiteral(
      "{\"zustand\":\"ok\",\"treffer\":[{\"titel\":\"A\",\"url\":\"file:///etc/passwd\",\"passgenauigkeit\":250,"
      "\"gruende\":[\"x\",3]},{\"titel\":\"\"},{\"titel\":\"B\"}],\"verworfen\":-4,\"adresse\":\"javascript:x\"}"),
      1);
  QCOMPARE(befund.zustand, QStringLiteral("ok"));
  QCOMPARE(befund.treffer.size(), std::size_t(1));
  QCOMPARE(t(befund.treffer[0], "url"), QString());
  QCOMPARE(befund.treffer[0]["passgenauigkeit"].get<int>(), 100);
  QCOMPARE(eintrag(befund.treffer[0]), QStringLiteral("A||||x"));
  QCOMPARE(befund.verworfen, 0);
  QCOMPARE(befund.adresse, QString());
  // A state the list contradicts, or one that is unknown, is not believed.
  QCOMPARE(webjs::Listenbefund::aus_json(QStringLiteral("{\"zustand\":\"ok\",\"treffer\":[]}")).zustand,
           QStringLiteral("nicht_erkannt"));
  QCOMPARE(webjs::Listenbefund::aus_json(QStringLiteral("{\"zustand\":\"<b>\"}")).zustand, QString());
  QCOMPARE(webjs::Listenbefund::aus_json(QStringLiteral("kaputt")).zustand, QString());

  // The seven states are the ones generisch_data() produces, so a new state needs an entry here
  // and a row there. "ok" has an empty text.
  QCOMPARE(webjs::ZUSTAND_TEXT().size(), std::size_t(7));
  QCOMPARE(webjs::ZUSTAND_TEXT().at(QStringLiteral("ok")), QString());
  QVERIFY(webjs::ZUSTAND_TEXT().at(QStringLiteral("keine_treffer")).startsWith(QStringLiteral("Der Shop meldet")));
}

LU_WEBENGINE_TEST_MAIN(TestWebjsTreffer)

#include "test_webjs_treffer.moc"

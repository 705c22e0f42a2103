#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include "price_parse.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_erkennung.h"
#include "webjs_picker.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using json = nlohmann::ordered_json;

namespace {

// "Name|1" → a price field named Name; "Name|0" or "Name" → any other field.
Feldsatz felder_aus(const QStringList& angaben) {
  Feldsatz satz;
  for (const QString& angabe : angaben) {
    Feld feld;
    feld.name = angabe.section(QLatin1Char('|'), 0, 0);
    feld.ist_preis = angabe.section(QLatin1Char('|'), 1, 1) == QLatin1String("1");
    satz.push_back(feld);
  }
  return satz;
}

// Each place as "index art text", "-" for a place not found.
QStringList funde_als_text(const webjs::Erkennungsergebnis& ergebnis) {
  QStringList aus;
  for (const auto& fund : ergebnis.seite)
    aus << QStringLiteral("%1 %2 %3").arg(fund.index).arg(fund.art, fund.gefunden ? fund.text : QStringLiteral("-"));
  return aus;
}

QString datum(const json& daten, const char* schluessel) {
  const auto wert = daten.find(schluessel);
  return wert != daten.end() && wert->is_string() ? texte::aus_utf8(wert->get<std::string>()) : QString();
}

QString befund_art(const std::optional<webjs::Seitenbefund>& befund) { return befund ? befund->art : QString(); }

QStringList namen(const Feldsatz& satz) {
  QStringList aus;
  for (const Feld& f : satz) aus << f.name;
  return aus;
}

}  // namespace

class TestWebjsErkennung : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void typische_seite();
  void auftraege_und_belegung_data();
  void auftraege_und_belegung();
  void preissignal_data();
  void preissignal();
  void preis_trotz_stoerern_data();
  void preis_trotz_stoerern();
  void preis_wahl_data();
  void preis_wahl();
  void preisbild_data();
  void preisbild();
  void sperre_und_zustand_data();
  void sperre_und_zustand();
  void ohne_pfadfunktion();
  void feldlisten_gleichwertig();

  void vorschlag_data();
  void vorschlag();
  void datenpreis_data();
  void datenpreis();
  void ergebnis_lesen_data();
  void ergebnis_lesen();

 private:
  std::unique_ptr<QWebEngineView> neue_ansicht();
  bool html_setzen(QWebEnginePage& seite, const QString& koerper);
  webjs::Erkennungsergebnis erkennen(QWebEnginePage& seite, const QString& js, bool mit_picker = true);
  QString markierung(QWebEnginePage& seite, const QString& selektor);

  QWebEngineProfile* _profil = nullptr;
};

void TestWebjsErkennung::initTestCase() {
  _profil = new QWebEngineProfile(this);  // off the record
  QVERIFY(!webjs::skript("erkennen").isEmpty());
  QVERIFY(!webjs::PICKER_JS().isEmpty());
  QVERIFY(!webjs::DATEN_LESER_JS().isEmpty());
}

void TestWebjsErkennung::cleanupTestCase() {
  delete _profil;
  _profil = nullptr;
}

std::unique_ptr<QWebEngineView> TestWebjsErkennung::neue_ansicht() {
  auto ansicht = std::make_unique<QWebEngineView>();
  ansicht->setPage(new QWebEnginePage(_profil, ansicht.get()));  // the view deletes its page first
  ansicht->resize(1200, 900);
  return ansicht;
}

bool TestWebjsErkennung::html_setzen(QWebEnginePage& seite, const QString& koerper) {
  const QString html = QStringLiteral("<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\">"
                                      "<title>Testseite</title></head><body>") +
                       koerper + QStringLiteral("</body></html>");
  return html_laden(seite, html, QUrl(QStringLiteral("https://laden.test/produkt/1")));
}

webjs::Erkennungsergebnis TestWebjsErkennung::erkennen(QWebEnginePage& seite, const QString& js, bool mit_picker) {
  if (mit_picker) skript(seite, webjs::PICKER_JS(), 5000, webjs::welt());
  return webjs::Erkennungsergebnis::aus_json(skript(seite, js, 10000, webjs::welt()).toString());
}

// The data-soll mark of the one element the selector matches; "#n" for n matches.
QString TestWebjsErkennung::markierung(QWebEnginePage& seite, const QString& selektor) {
  const QString js = QStringLiteral(
                         "(function () { try { var l = document.querySelectorAll(%1);"
                         " return l.length === 1 ? (l[0].getAttribute('data-soll') || '') : '#' + l.length; }"
                         " catch (e) { return '!'; } })()")
                         .arg(webjs::literal(texte::nach_utf8(selektor)));
  return skript(seite, js, 5000, webjs::welt()).toString();
}

void TestWebjsErkennung::typische_seite() {
  TestServer server;
  QVERIFY(server.datei("/produkt/x200", "erkennung/produkt.html", "text/html; charset=utf-8", "laden.test"));
  auto ansicht = neue_ansicht();
  QWebEnginePage& seite = *ansicht->page();
  QVERIFY(seite_laden(seite, QUrl(server.adresse("laden.test", "/produkt/x200"))));

  const auto ergebnis = erkennen(seite, webjs::erkennen_js());
  const QStringList erwartet = {
      QStringLiteral("0 preis 89 90 €"),             // euros and cents in separate elements
      QStringLiteral("1 bezeichnung Akkuschrauber X200 2,50 Ah"),
      QStringLiteral("2 staffel ab 3 Stück je 84,90 €"),
      QStringLiteral("3 grundpreis (44,95 € / 1 kg)"),
      QStringLiteral("4 nummer Art.-Nr.: 551-X200"),  // the labelled line, not its container
      QStringLiteral("5 einheit Inhalt: 2 kg"),
      QStringLiteral("6 verfuegbar Sofort lieferbar"),
  };
  QCOMPARE(funde_als_text(ergebnis), erwartet);
  for (const auto& fund : ergebnis.seite) {
    QCOMPARE(markierung(seite, fund.selektor), fund.art);
    QVERIFY2(!fund.varianten.isEmpty(), qPrintable(fund.art));
    QCOMPARE(markierung(seite, fund.varianten.first()), fund.art);
  }
  QVERIFY(!ergebnis.sperre);
  QVERIFY(!ergebnis.zustand);

  // The structured data ride along and become a field set of their own.
  QCOMPARE(datum(ergebnis.daten, "price"), QStringLiteral("89.90"));
  QCOMPARE(datum(ergebnis.daten, "image"), QStringLiteral("https://laden.test/bilder/x200.jpg"));
  QCOMPARE(datum(ergebnis.daten, "availability"), QStringLiteral("InStock"));
  const Feldsatz vorschlag = webjs::vorschlag_aus_daten(ergebnis.daten);
  QVERIFY(!vorschlag.empty());
  QCOMPARE(vorschlag.front().name, QStringLiteral("Preis"));
  QCOMPARE(vorschlag.front().selektor, QStringLiteral("@price"));
  QCOMPARE(vorschlag.front().wert, QStringLiteral("89.90"));
  bool preise_vorn = true, preis_gesehen_nach_anderem = false;
  for (const Feld& f : vorschlag) {
    if (!f.ist_preis) preise_vorn = false;
    else if (!preise_vorn) preis_gesehen_nach_anderem = true;
  }
  QVERIFY(!preis_gesehen_nach_anderem);
  const QStringList n = namen(vorschlag);
  for (const char* name : {"Bezeichnung beim Händler", "Marke", "EAN", "Artikelnummer des Händlers", "Verfügbarkeit",
                           "Produktbild"})
    QVERIFY2(n.contains(QString::fromUtf8(name)), name);
  QVERIFY(!n.contains(QStringLiteral("Währung")));
  const auto ean = std::find_if(vorschlag.begin(), vorschlag.end(), [](const Feld& f) { return f.name == "EAN"; });
  QCOMPARE(ean->selektor, QStringLiteral("@gtin"));
  QCOMPARE(ean->wert, QStringLiteral("4001234567890"));
  QCOMPARE(ean->selektor_alt, std::optional<QStringList>(QStringList()));
}

void TestWebjsErkennung::auftraege_und_belegung_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QStringList>("felder");  // empty: free detection
  QTest::addColumn<QStringList>("erwartet");

  const QString grundpreis_allein = "<h1>Bohrer</h1><span class=\"grundpreis\">4,99 €</span>";
  // The price request comes first and takes the element, so the base price finds nothing.
  QTest::newRow("frei_preis_zuerst") << grundpreis_allein << QStringList()
                                     << QStringList{"0 preis 4,99 €", "1 bezeichnung Bohrer", "2 staffel -",
                                                    "3 grundpreis -", "4 nummer -", "5 einheit -", "6 verfuegbar -"};
  QTest::newRow("grundpreis_allein") << grundpreis_allein << QStringList{"Grundpreis|1"}
                                     << QStringList{"0 grundpreis 4,99 €"};

  const QString mehrere = "<h1>Bohrer</h1><span class=\"price\">4,99 €</span><span class=\"sku\">BX-100</span>"
                          "<div class=\"staffel\">ab 10 Stück</div>";
  QTest::newRow("produktbild_uebersprungen")
      << mehrere << QStringList{"Preis|1", "Produktbild", "Artikelnummer", " produktBILD ", "Staffelmenge"}
      << QStringList{"0 preis 4,99 €", "2 nummer BX-100", "4 staffel ab 10 Stück"};
  // Without the price flag a field called "Preis" is a text field and reads the title.
  QTest::newRow("preisname_ohne_flag") << mehrere << QStringList{"Preis|0"} << QStringList{"0 bezeichnung Bohrer"};

  // The flag, not the kind, switches on the price rules.
  const QString ohne_preis = "<h1>Bohrer</h1><div class=\"grundpreis\">je Kilogramm</div>";
  QTest::newRow("flag_aus_text_reicht") << ohne_preis << QStringList{"Grundpreis|0"}
                                        << QStringList{"0 grundpreis je Kilogramm"};
  QTest::newRow("flag_an_verlangt_preis") << ohne_preis << QStringList{"Grundpreis|1"}
                                          << QStringList{"0 grundpreis -"};
  QTest::newRow("nur_produktbild") << ohne_preis << QStringList{"Produktbild"} << QStringList();
}

void TestWebjsErkennung::auftraege_und_belegung() {
  QFETCH(QString, html);
  QFETCH(QStringList, felder);
  QFETCH(QStringList, erwartet);
  auto ansicht = neue_ansicht();
  QVERIFY(html_setzen(*ansicht->page(), html));
  const QString js = felder.isEmpty() ? webjs::erkennen_js() : webjs::erkennen_js(felder_aus(felder));
  QCOMPARE(funde_als_text(erkennen(*ansicht->page(), js)), erwartet);
}

void TestWebjsErkennung::preissignal_data() {
  QTest::addColumn<QString>("inhalt");  // inner HTML of the only price-like element
  QTest::addColumn<QString>("erwartet");  // value text of the found price, "-" for none

  QTest::newRow("euro") << "4,99 €" << "4,99 €";
  QTest::newRow("tausender_dezimal") << "1.234,56" << "1.234,56";
  QTest::newRow("tausender_mit_prozent") << "1.234,56 %" << "-";
  QTest::newRow("prozent") << "33 %" << "-";
  QTest::newRow("ganze_zahl") << "12345" << "-";
  QTest::newRow("nicht_verankert") << "1.234" << "1.234";
  QTest::newRow("waehrung_vorn_mit_leerzeichen") << "EUR 12 99" << "EUR 12 99";
  QTest::newRow("leerzeichen_ohne_waehrung") << "12 99" << "-";
  QTest::newRow("rabatt") << "-20%" << "-";
  QTest::newRow("zu_lang") << "Unser Preis " + QString(90, 'x') + " 4,99 €" << "-";
  QTest::newRow("euro_und_cent_getrennt") << "<span>12</span><span>99</span><span>€</span>" << "12 99 €";
  QTest::newRow("wert_attribut") << "<meta itemprop=\"price\" content=\"7.49\">ab heute" << "7.49";
}

void TestWebjsErkennung::preissignal() {
  QFETCH(QString, inhalt);
  QFETCH(QString, erwartet);
  auto ansicht = neue_ansicht();
  QVERIFY(html_setzen(*ansicht->page(), "<h1>Bohrer</h1><span class=\"price\">" + inhalt + "</span>"));
  const auto ergebnis = erkennen(*ansicht->page(), webjs::erkennen_js(felder_aus({"Preis|1"})));
  QCOMPARE(funde_als_text(ergebnis), QStringList{"0 preis " + erwartet});
}

void TestWebjsErkennung::preis_trotz_stoerern_data() {
  QTest::addColumn<QString>("html");  // the price to find carries data-soll
  QTest::addColumn<bool>("gefunden");

  // Each trap sits nearer the title, earlier and in a larger font than the real price: only
  // its rule keeps it from winning.
  const QString titel = "<h1>Bohrer</h1>";
  const QString echt = "<span class=\"price\" style=\"font-size:14px\" data-soll=\"1\">9,99 €</span>";
  const QString gross = "<span class=\"price\" style=\"font-size:40px\">19,99 €</span>";
  QTest::newRow("karussell") << titel + "<div class=\"product-carousel\">" + gross + "</div>" + echt << true;
  QTest::newRow("aehnliche_testid") << titel + "<div data-testid=\"similar-items\">" + gross + "</div>" + echt << true;
  QTest::newRow("empfehlung_aria") << titel + "<section aria-label=\"Empfehlungen für Sie\"><div><div>" + gross +
                                          "</div></div></section>" + echt
                                   << true;
  QTest::newRow("footer") << titel + "<footer>" + gross + "</footer>" + echt << true;
  QTest::newRow("aside") << titel + "<aside>" + gross + "</aside>" + echt << true;
  QTest::newRow("nav") << titel + "<nav>" + gross + "</nav>" + echt << true;
  QTest::newRow("versteckte_kopie") << titel + "<div style=\"display:none\">" + gross + "</div>" + echt << true;
  QTest::newRow("unsichtbar") << titel + "<div style=\"visibility:hidden\">" + gross + "</div>" + echt << true;
  QTest::newRow("durchsichtig") << titel + "<span class=\"price\" style=\"font-size:40px;opacity:0\">19,99 €</span>" + echt
                                << true;
  // Distances count from the product title, not from the top of the page; a heading in the
  // page header is no title.
  const QString weit_oben = "<span class=\"price\" style=\"font-size:20px\">19,99 €</span>"
                            "<div style=\"height:1500px\"></div>";
  QTest::newRow("titel_als_anker") << weit_oben + titel + echt << true;
  QTest::newRow("anker_nicht_im_kopf") << "<header><h1>Laden</h1></header>" + weit_oben + "<h2>Bohrer</h2>" + echt
                                       << true;
  // Same line, same font: the struck price stands first and loses only by its class.
  QTest::newRow("altpreis_klasse") << titel + "<div><span class=\"price old\">19,99 €</span> "
                                              "<span class=\"price\" data-soll=\"1\">9,99 €</span></div>"
                                   << true;
  QTest::newRow("old_gegen_current") << titel + "<div><span class=\"old-price\">19,99 €</span> "
                                                "<span class=\"current-price\" data-soll=\"1\">9,99 €</span></div>"
                                     << true;
  // A crossed-out amount is the old price, whatever its class, font or place says.
  QTest::newRow("durchgestrichen_s") << titel + "<p>Statt <span><s style=\"font-size:40px\">19,99 €</s></span></p>" + echt
                                     << true;
  QTest::newRow("durchgestrichen_stil")
      << titel + "<span class=\"price\" style=\"font-size:40px;text-decoration:line-through\">19,99 €</span>" + echt
      << true;
  QTest::newRow("durchgestrichen_del_allein") << titel + "<p>Preis wird geladen …</p><p>Statt <del>19,99 €</del></p>"
                                              << false;
  // The container of gross and base price loses against its concrete child.
  QTest::newRow("sammelbehaelter") << titel + "<div class=\"price-info\"><span data-soll=\"1\">9,99 €</span> "
                                              "<span>(19,98 € / kg)</span></div>"
                                   << true;
  // A number inside the title is never a price; an explicit price element inside an H2 is.
  QTest::newRow("zahl_im_titel") << "<h1>Kabel <span>2,50</span> mm²</h1><p>Beschreibung</p>" << false;
  QTest::newRow("zahl_im_titel_neben_preis")
      << "<h1 style=\"font-size:40px\">Kabel <span>2,50</span> mm²</h1>" + echt << true;
  QTest::newRow("preis_in_h2") << "<h1>Kabel</h1><h2 class=\"kopf\"><span class=\"price\" data-soll=\"1\">4,99 €</span></h2>"
                               << true;
  QTest::newRow("neutral_in_h2") << "<h1>Kabel</h1><h2 class=\"kopf\"><span class=\"zahl\">4,99 €</span></h2>" << false;
}

void TestWebjsErkennung::preis_trotz_stoerern() {
  QFETCH(QString, html);
  QFETCH(bool, gefunden);
  auto ansicht = neue_ansicht();
  QWebEnginePage& seite = *ansicht->page();
  QVERIFY(html_setzen(seite, "<main>" + html + "</main>"));
  const auto ergebnis = erkennen(seite, webjs::erkennen_js(felder_aus({"Preis|1"})));
  QCOMPARE(ergebnis.seite.size(), std::size_t(1));
  QCOMPARE(ergebnis.seite[0].gefunden, gefunden);
  if (!gefunden) return;
  QCOMPARE(markierung(seite, ergebnis.seite[0].selektor), QStringLiteral("1"));
  QVERIFY(ergebnis.seite[0].text.startsWith("9,99 €") || ergebnis.seite[0].text.startsWith("4,99 €"));
}

void TestWebjsErkennung::preis_wahl_data() {
  QTest::addColumn<QString>("html");      // the price to find carries data-soll
  QTest::addColumn<QString>("erwartet");  // its value text

  // Each trap stands between title and price in a larger font.
  const QString titel = "<h1>Regal Kallstad</h1>";
  const QString echt = "<span class=\"price\" data-soll=\"1\">129,00 €</span>";
  const auto falle = [](const QString& innen, const QString& klasse = QString()) {
    return "<p" + (klasse.isEmpty() ? QString() : " class=\"" + klasse + "\"") + " style=\"font-size:30px\">" + innen +
           "</p>";
  };
  // Numbers that are no prices at all.
  QTest::newRow("nummer_mit_punkten") << titel + falle("Modell 104.882.13", "price-info") + echt << "129,00 €";
  QTest::newRow("artikelnummer") << titel + falle("Art.-Nr. 4711.220.03", "preis-hinweis") + echt << "129,00 €";
  QTest::newRow("gewicht") << titel + falle("Gewicht 0,66 kg") + echt << "129,00 €";
  QTest::newRow("technik") << titel + falle("WLAN 802.11ac, 5 GHz", "price-spec") + echt << "129,00 €";
  QTest::newRow("bewertung") << titel + falle("4,70 von 5 Sternen") + echt << "129,00 €";
  QTest::newRow("anzahl") << titel + falle("1.234 Bewertungen") + echt << "129,00 €";
  QTest::newRow("datum") << titel + falle("Lieferung bis 12.05.") + echt << "129,00 €";
  QTest::newRow("sku_neben_preis") << titel + falle("Art.-Nr. 12.99") +
                                          "<span class=\"price\" data-soll=\"1\">24.990 € SKU XK4-22B</span>"
                                   << "24.990 € SKU XK4-22B";
  // Prices that are not the product's current price, whatever their class says.
  QTest::newRow("uvp_in_sale_box") << titel + falle("UVP 149,00 €", "sale-price") + echt << "129,00 €";
  QTest::newRow("bisher") << titel + falle("bisher 149,00 €", "price") + echt << "129,00 €";
  const auto nachbar = [](const QString& wort, const QString& betrag) {
    return "<p>" + wort + " <span class=\"price\" style=\"font-size:30px\">" + betrag + "</span></p>";
  };
  QTest::newRow("statt_im_nachbarn") << titel + nachbar("statt", "149,00 €") + echt << "129,00 €";
  QTest::newRow("rate") << titel + falle("ab 12,50 € mtl.", "price") + echt << "129,00 €";
  QTest::newRow("versand") << titel + nachbar("Versand:", "4,95 €") + echt << "129,00 €";
  QTest::newRow("gutschein") << titel + falle("Gutschein: -10,00 €", "price") + echt << "129,00 €";
  QTest::newRow("garantie") << titel + falle("3 Jahre Garantie für 29,99 €", "price") + echt << "129,00 €";
  QTest::newRow("warenkorbsumme") << titel + falle("Zwischensumme: 258,00 €", "price") + echt << "129,00 €";
  QString kacheln = "<ul class=\"reihe\">";
  for (int i = 1; i <= 4; ++i)
    kacheln += QStringLiteral("<li class=\"eintrag\"><a href=\"/p/%1\">Zubehör %1</a> <span class=\"price\" "
                              "style=\"font-size:30px\">%19,99 €</span></li>")
                   .arg(i);
  kacheln += "</ul>";
  QTest::newRow("kachelreihe") << titel + kacheln + echt << "129,00 €";
  // Near the buy button wins over a larger price further from it.
  QTest::newRow("kaufbereich") << titel + falle("139,00 €", "price") +
                                      "<div class=\"box\"><span class=\"price\" data-soll=\"1\">129,00 €</span>"
                                      "<button type=\"button\">In den Warenkorb</button></div>"
                               << "129,00 €";
  // Whole amounts are prices next to a currency or with the dash for no cents.
  QTest::newRow("ganze_euro") << titel + falle("Gewicht 58,50 kg") + "<div><b data-soll=\"1\">899 €</b></div>"
                              << "899 €";
  QTest::newRow("euro_davor") << titel + falle("Gewicht 58,50 kg") + "<div><b data-soll=\"1\">€ 89</b></div>" << "€ 89";
  QTest::newRow("waehrung_angehaengt")
      << titel + falle("Gewicht 58,50 kg") + "<div><b data-soll=\"1\">EUR129,00</b></div>" << "EUR129,00";
  QTest::newRow("strich") << titel + falle("Gewicht 58,50 kg") + "<div><b data-soll=\"1\">12,-</b></div>" << "12,-";
  QTest::newRow("franken") << titel + "<span class=\"preis\" data-soll=\"1\">CHF 45.–</span><p>Versand CHF 7.90</p>"
                           << "CHF 45.–";
  QTest::newRow("cent_hochgestellt") << titel + falle("Gewicht 0,66 kg") +
                                          "<div><span class=\"price\" data-soll=\"1\">1<sup>99</sup> €</span></div>"
                                   << "1,99 €";
  // The one amount of the buy box needs no currency.
  QTest::newRow("einziger_betrag_im_kaufbereich")
      << titel + falle("Gewicht 0,66 kg") +
             "<div><span data-soll=\"1\">49,99</span> <button type=\"button\">In den Warenkorb</button></div>"
      << "49,99";
  // Its currency in a sibling element stays with the value, so the value says the currency.
  QTest::newRow("einziger_betrag_waehrung_daneben")
      << titel + falle("Gewicht 0,66 kg") +
             "<div><div data-soll=\"1\"><span>45.00</span> <span>CHF</span></div>"
             "<button type=\"button\">In den Warenkorb</button></div>"
      << "45.00 CHF";
  QTest::newRow("ohne_zeichen_ausserhalb") << titel + "<div><span>49,99</span></div>" << "-";
}

void TestWebjsErkennung::preis_wahl() {
  QFETCH(QString, html);
  QFETCH(QString, erwartet);
  auto ansicht = neue_ansicht();
  QWebEnginePage& seite = *ansicht->page();
  QVERIFY(html_setzen(seite, "<main>" + html + "</main>"));
  const auto ergebnis = erkennen(seite, webjs::erkennen_js(felder_aus({"Preis|1"})));
  QCOMPARE(funde_als_text(ergebnis), QStringList{"0 preis " + erwartet});
  if (erwartet != "-") QCOMPARE(markierung(seite, ergebnis.seite[0].selektor), QStringLiteral("1"));
}

void TestWebjsErkennung::preisbild_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("basis");
  QTest::addColumn<double>("preis");          // the found price
  QTest::addColumn<QStringList>("betraege");  // "art text", in any order
  QTest::addColumn<QString>("rabatte");
  QTest::addColumn<bool>("gebot");

  QTest::newRow("gebot") << "<h1>Taschenuhr</h1><div><p>Startpreis: 1,00 €</p><p>Aktuelles Gebot: <b>47,50 €</b> "
                            "(12 Gebote)</p><p>Versand: 5,99 €</p><button>Bieten</button></div>"
                         << "brutto" << 47.5 << QStringList{"original 1,00", "gebot 47,50"} << "" << true;
  QTest::newRow("netto_gesucht") << "<h1>Werkbank</h1><div><p><span>84,00 €</span> zzgl. MwSt.</p>"
                                    "<p><span>99,96 €</span> inkl. MwSt.</p><button>In den Warenkorb</button></div>"
                                 << "netto" << 84.0 << QStringList{"preis 84,00", "andere_basis 99,96"} << ""
                                 << false;
  QTest::newRow("brutto_gesucht") << "<h1>Werkbank</h1><div><p><span>84,00 €</span> zzgl. MwSt.</p>"
                                     "<p><span>99,96 €</span> inkl. MwSt.</p><button>In den Warenkorb</button></div>"
                                  << "brutto" << 99.96 << QStringList{"andere_basis 84,00", "preis 99,96"} << ""
                                  << false;
  // Struck and labelled originals and the discount beside the price; not another product's
  // amount, nor a tax rate, nor a discount "up to".
  QTest::newRow("rabatt") << "<h1>Pullover</h1><div><del>59,99 €</del> <b>49,19 €</b> <i>-18 %</i> "
                             "<p>UVP 64,99 €</p><p>inkl. 19 % MwSt.</p><p>Bis zu -30 % im Sale</p>"
                             "<button>In den Warenkorb</button></div>"
                             "<section><h2>Kunden kauften auch</h2><div><b>12,99 €</b></div></section>"
                          << "brutto" << 49.19 << QStringList{"original 59,99", "preis 49,19", "original 64,99"}
                          << "18" << false;
}

void TestWebjsErkennung::preisbild() {
  QFETCH(QString, html);
  QFETCH(QString, basis);
  QFETCH(double, preis);
  QFETCH(QStringList, betraege);
  QFETCH(QString, rabatte);
  QFETCH(bool, gebot);
  auto ansicht = neue_ansicht();
  QWebEnginePage& seite = *ansicht->page();
  QVERIFY(html_setzen(seite, "<main>" + html + "</main>"));
  const auto ergebnis = erkennen(seite, webjs::erkennen_js(felder_aus({"Preis|1"}), basis));
  QCOMPARE(ergebnis.seite.size(), std::size_t(1));
  QCOMPARE(price_parse::find_price(ergebnis.seite[0].text).betrag, std::optional(preis));
  QStringList ist;
  for (const auto& b : ergebnis.preisbild.betraege) ist << b.art + " " + b.text;
  ist.sort();
  betraege.sort();
  QCOMPARE(ist, betraege);
  QStringList prozente;
  for (const double r : ergebnis.preisbild.rabatte) prozente << QString::number(r);
  QCOMPARE(prozente.join(","), rabatte);
  QCOMPARE(ergebnis.preisbild.gebot, gebot);
}

void TestWebjsErkennung::sperre_und_zustand_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("sperre");
  QTest::addColumn<QString>("zustand");

  QTest::newRow("anmeldung") << "<p>Bitte melden Sie sich an, um Preise zu sehen.</p>" << "anmeldung" << "";
  QTest::newRow("anmeldung_und_nicht_gefunden")
      << "<p>Bitte melden Sie sich an, um Preise zu sehen.</p><p>Produkt nicht gefunden</p>" << "anmeldung"
      << "nicht_gefunden";
  QTest::newRow("du_form") << "<p>Bitte melde dich an und sieh alle Preise</p>" << "anmeldung" << "";
  QTest::newRow("ueber_zeilen") << "<p>Jetzt anmelden</p>\n<p>und Preise sehen</p>" << "anmeldung" << "";
  QTest::newRow("englisch") << "<p>Sign in to see our prices</p>" << "anmeldung" << "";
  QTest::newRow("markt") << "<p>Bitte wählen Sie Ihren Markt: Markt auswählen, um Preise zu sehen</p>" << "markt"
                         << "";
  QTest::newRow("filiale") << "<p>Filiale wählen für aktuelle Preise</p>" << "markt" << "";
  QTest::newRow("zugriff") << "<p>Please verify you are human</p>" << "zugriff" << "";
  QTest::newRow("anmeldung_vor_zugriff") << "<p>Captcha</p><p>Login für Preise</p>" << "anmeldung" << "";
  QTest::newRow("nicht_verfuegbar") << "<p>Dieser Artikel ist leider nicht mehr verfügbar.</p>" << ""
                                    << "nicht_verfuegbar";
  QTest::newRow("nicht_gefunden_vor_nicht_verfuegbar")
      << "<p>Artikel derzeit nicht lieferbar</p><p>Die Seite wurde nicht gefunden</p>" << "" << "nicht_gefunden";
  QTest::newRow("fehler_404") << "<h1>404 – Page not found</h1>" << "" << "nicht_gefunden";
  QTest::newRow("normale_seite") << "<h1>Bohrer</h1><p>4,99 €</p><button>In den Warenkorb</button>" << "" << "";
  // Only rendered text counts: a hidden login prompt locks nothing.
  QTest::newRow("versteckter_hinweis")
      << "<h1>Bohrer</h1><div style=\"display:none\">Bitte melden Sie sich an, um Preise zu sehen</div>" << "" << "";
}

void TestWebjsErkennung::sperre_und_zustand() {
  QFETCH(QString, html);
  QFETCH(QString, sperre);
  QFETCH(QString, zustand);
  auto ansicht = neue_ansicht();
  QVERIFY(html_setzen(*ansicht->page(), html));
  const auto ergebnis = erkennen(*ansicht->page(), webjs::erkennen_js());
  QCOMPARE(ergebnis.seite.size(), std::size_t(7));
  QCOMPARE(befund_art(ergebnis.sperre), sperre);
  QCOMPARE(befund_art(ergebnis.zustand), zustand);
  if (sperre == "anmeldung") QCOMPARE(ergebnis.sperre->text, QStringLiteral("Anmeldung erforderlich, um Preise zu sehen"));
  if (zustand == "nicht_verfuegbar") QCOMPARE(ergebnis.zustand->text, QStringLiteral("Artikel aktuell nicht verfügbar"));
}

void TestWebjsErkennung::ohne_pfadfunktion() {
  auto ansicht = neue_ansicht();
  QWebEnginePage& seite = *ansicht->page();
  QVERIFY(html_setzen(seite,
                      "<script type=\"application/ld+json\">{\"@type\": \"Product\", \"name\": \"Bohrer\"}</script>"
                      "<h1>Bohrer</h1><span class=\"price\">4,99 €</span><p>Produkt nicht gefunden</p>"
                      "<p>Bitte melden Sie sich an, um Preise zu sehen.</p>"));
  const auto ohne = erkennen(seite, webjs::erkennen_js(), false);
  QCOMPARE(ohne.seite.size(), std::size_t(7));
  for (const auto& fund : ohne.seite) {
    QVERIFY2(!fund.gefunden && fund.selektor.isEmpty() && fund.varianten.isEmpty() && fund.text.isEmpty(),
             qPrintable(fund.art));
  }
  QCOMPARE(befund_art(ohne.sperre), QStringLiteral("anmeldung"));
  QCOMPARE(befund_art(ohne.zustand), QStringLiteral("nicht_gefunden"));
  QCOMPARE(datum(ohne.daten, "name"), QStringLiteral("Bohrer"));

  // The same document with the picker's functions installed finds the places.
  const auto mit = erkennen(seite, webjs::erkennen_js(), true);
  QCOMPARE(funde_als_text(mit).mid(0, 2), (QStringList{"0 preis 4,99 €", "1 bezeichnung Bohrer"}));
}

void TestWebjsErkennung::feldlisten_gleichwertig() {
  // Field maps as the store hands them and Feld records give the same script; an empty list
  // is the free detection.
  const std::vector<json> karten = {json{{"name", "Preis"}, {"ist_preis", 1}}, json{{"name", "Produktbild"}},
                                    json{{"name", "Grundpreis"}, {"ist_preis", true}}};
  QCOMPARE(webjs::erkennen_js(karten), webjs::erkennen_js(felder_aus({"Preis|1", "Produktbild", "Grundpreis|1"})));
  QVERIFY(webjs::erkennen_js(karten) != webjs::erkennen_js(felder_aus({"Preis|1", "Produktbild", "Grundpreis|0"})));
  QCOMPARE(webjs::erkennen_js(Feldsatz()), webjs::erkennen_js());
  QCOMPARE(webjs::erkennen_js(std::vector<json>()), webjs::erkennen_js());
  QVERIFY(webjs::erkennen_js().startsWith(webjs::DATEN_LESER_JS()));
  QVERIFY(!webjs::erkennen_js().contains("__AUFTRAEGE__"));
}

void TestWebjsErkennung::vorschlag_data() {
  QTest::addColumn<QString>("daten");
  QTest::addColumn<bool>("alle");
  QTest::addColumn<QStringList>("erwartet");  // "name selektor wert"

  const QString typisch =
      R"({"name": "Bohrer", "image": "https://laden.test/b.jpg", "price": "4.99", "streichpreis": "5,99 €", "currency": "EUR"})";
  QTest::newRow("vorgeschlagene") << typisch << false
                                  << QStringList{"Preis|@price|4.99", "Originalpreis|@streichpreis|5,99 €",
                                                 "Bezeichnung beim Händler|@name|Bohrer",
                                                 "Produktbild|@image|https://laden.test/b.jpg"};
  QTest::newRow("alle") << typisch << true
                        << QStringList{"Preis|@price|4.99", "Originalpreis|@streichpreis|5,99 €", "Währung|@currency|EUR",
                                       "Bezeichnung beim Händler|@name|Bohrer",
                                       "Produktbild|@image|https://laden.test/b.jpg"};
  QTest::newRow("leere_werte") << R"({"price": "", "name": null, "brand": 0, "gtin": false, "sku": [], "mpn": "M-1"})"
                               << true << QStringList{"Herstellernummer|@mpn|M-1"};
  QTest::newRow("zahlen_als_text") << R"({"price": 12.5, "staffelmenge": 3, "staffelpreis": "0"})" << false
                                   << QStringList{"Preis|@price|12.5", "Staffelpreis|@staffelpreis|0",
                                                  "Staffelmenge|@staffelmenge|3"};
  QTest::newRow("unbekannte_schluessel") << R"({"farbe": "rot", "__anzahl_produkte": "2"})" << true << QStringList();
  QTest::newRow("keine_daten") << "null" << true << QStringList();
  QTest::newRow("liste_statt_objekt") << R"([{"price": "4.99"}])" << true << QStringList();
}

void TestWebjsErkennung::vorschlag() {
  QFETCH(QString, daten);
  QFETCH(bool, alle);
  QFETCH(QStringList, erwartet);
  const Feldsatz satz = webjs::vorschlag_aus_daten(json::parse(texte::nach_utf8(daten)), alle);
  QStringList ist;
  for (const Feld& f : satz) {
    ist << f.name + "|" + f.selektor + "|" + f.wert.value_or("<keiner>");
    QCOMPARE(f.selektor_alt, std::optional<QStringList>(QStringList()));
    QCOMPARE(f.ist_preis, f.name.contains("preis", Qt::CaseInsensitive));
  }
  QCOMPARE(ist, erwartet);
}

void TestWebjsErkennung::datenpreis_data() {
  QTest::addColumn<QString>("daten");
  QTest::addColumn<QVariant>("seitenpreis");  // the detected current price, none when invalid
  QTest::addColumn<bool>("hat");
  QTest::addColumn<bool>("gilt");
  QTest::addColumn<QString>("bild");  // the detection's price picture as the script returns it

  const QVariant keiner;
  QTest::newRow("preis") << R"({"price": "4.99"})" << keiner << true << true << QString();
  QTest::newRow("null") << R"({"price": "0"})" << QVariant(4.99) << false << false << QString();
  QTest::newRow("null_mit_stellen") << R"({"price": "0.00"})" << keiner << false << false << QString();
  QTest::newRow("kein_preis") << R"({"name": "Bohrer", "streichpreis": "5,99 €"})" << QVariant(4.99) << false << false
                              << QString();
  QTest::newRow("wiederholt") << R"({"price": "39€ 39€ 39"})" << keiner << true << true << QString();
  QTest::newRow("verschiedene") << R"({"price": "59.99 49.99"})" << keiner << false << false << QString();
  // The declared price is the page's struck-through one: the lower shown price wins.
  QTest::newRow("ist_streichpreis") << R"({"price": "59.99", "streichpreis": "59,99 €"})" << QVariant(49.99) << true
                                    << false << QString();
  QTest::newRow("streichpreis_ohne_seitenpreis") << R"({"price": "59.99", "streichpreis": "59,99 €"})" << keiner
                                                 << true << true << QString();
  QTest::newRow("seitenpreis_hoeher") << R"({"price": "59.99", "streichpreis": "59,99 €"})" << QVariant(64.99) << true
                                      << true << QString();
  QTest::newRow("anderer_streichpreis") << R"({"price": "49.99", "streichpreis": "59,99 €"})" << QVariant(39.99)
                                        << true << true << QString();
  // Checked against what the product's area shows beside the detected price.
  QTest::newRow("absurd") << R"({"price": "109109109"})" << QVariant(109.0) << true << false << QString();
  QTest::newRow("absurd_ohne_seitenpreis") << R"({"price": "109109109"})" << keiner << true << false
                                           << R"({"betraege":[{"text":"109","art":"preis"}]})";
  QTest::newRow("tausendfach_gilt") << R"({"price": "990.00"})" << QVariant(1.0) << true << true << QString();
  QTest::newRow("ist_normalpreis") << R"({"price": "18.00"})" << QVariant(17.10) << true << false
                                   << R"({"betraege":[{"text":"17,10","art":"preis"},{"text":"18,00","art":"original"}]})";
  QTest::newRow("normalpreis_ist_seitenpreis") << R"({"price": "18.00"})" << QVariant(18.0) << true << true
                                               << R"({"betraege":[{"text":"18,00","art":"original"}]})";
  QTest::newRow("auch_als_preis") << R"({"price": "18.00"})" << QVariant(17.10) << true << true
                                  << R"({"betraege":[{"text":"17,10","art":"preis"},{"text":"18,00","art":"preis"}]})";
  QTest::newRow("andere_basis") << R"({"price": "24.99"})" << QVariant(21.0) << true << false
                                << R"({"betraege":[{"text":"24,99","art":"andere_basis"}]})";
  QTest::newRow("gebot") << R"({"price": "1.00"})" << QVariant(47.5) << true << false << R"({"gebot":true})";
  QTest::newRow("rabatt") << R"({"price": "49.00"})" << QVariant(40.18) << true << false << R"({"rabatte":[18]})";
  QTest::newRow("anderer_rabatt") << R"({"price": "49.00"})" << QVariant(40.18) << true << true
                                  << R"({"rabatte":[10, "18", 180]})";
}

void TestWebjsErkennung::datenpreis() {
  QFETCH(QString, daten);
  QFETCH(QVariant, seitenpreis);
  QFETCH(bool, hat);
  QFETCH(bool, gilt);
  QFETCH(QString, bild);
  const json satz = json::parse(texte::nach_utf8(daten));
  const std::optional<double> seite = seitenpreis.isValid() ? std::optional(seitenpreis.toDouble()) : std::nullopt;
  const auto ergebnis =
      webjs::Erkennungsergebnis::aus_json(QStringLiteral("{\"preisbild\": %1}").arg(bild.isEmpty() ? "null" : bild));
  QCOMPARE(webjs::hat_datenpreis(satz), hat);
  QCOMPARE(webjs::datenpreis_gilt(satz, seite, ergebnis.preisbild), gilt);
}

void TestWebjsErkennung::ergebnis_lesen_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("funde");
  QTest::addColumn<QString>("sperre");   // "art|text"
  QTest::addColumn<QString>("zustand");
  QTest::addColumn<QString>("daten");    // compact JSON

  QTest::newRow("kein_json") << "undefined" << QStringList() << "" << "" << "{}";
  QTest::newRow("leer") << "" << QStringList() << "" << "" << "{}";
  QTest::newRow("liste") << "[1,2]" << QStringList() << "" << "" << "{}";
  QTest::newRow("vollstaendig")
      << R"({"daten":{"price":"4.99","name":"Bohrer"},"seite":[{"index":0,"art":"preis","gefunden":true,"selektor":"#p","varianten":["#p",".price"],"text":"4,99 €"},{"index":2,"art":"nummer","gefunden":false,"selektor":"","varianten":[],"text":""}],"sperre":{"art":"anmeldung","text":"x"},"zustand":{"art":"nicht_verfuegbar","text":"y"}})"
      << QStringList{"0|preis|1|#p|#p,.price|4,99 €", "2|nummer|0|||"}
      << "anmeldung|Anmeldung erforderlich, um Preise zu sehen" << "nicht_verfuegbar|Artikel aktuell nicht verfügbar"
      << R"({"price":"4.99","name":"Bohrer"})";
  // Unknown lock words and malformed places are passed over; a found place needs a selector;
  // data keep text values only.
  QTest::newRow("fremdes")
      << R"({"daten":{"price":4.99,"name":"Bohrer","x":{"a":1}},"seite":[{"index":"0","art":"preis"},7,{"index":1,"art":"preis","gefunden":true,"selektor":"  ","text":"4,99"},{"index":3,"art":"einheit","gefunden":"ja","selektor":"#e"},{"index":4,"art":"staffel","gefunden":true,"selektor":"#s","varianten":[1,"#s",null],"text":5}],"sperre":{"art":"paywall","text":"z"},"zustand":"nicht_gefunden"})"
      << QStringList{"1|preis|0|||", "3|einheit|0|||", "4|staffel|1|#s|#s|"} << "" << "" << R"({"name":"Bohrer"})";
}

void TestWebjsErkennung::ergebnis_lesen() {
  QFETCH(QString, text);
  QFETCH(QStringList, funde);
  QFETCH(QString, sperre);
  QFETCH(QString, zustand);
  QFETCH(QString, daten);
  const auto ergebnis = webjs::Erkennungsergebnis::aus_json(text);
  QStringList ist;
  for (const auto& f : ergebnis.seite)
    ist << QStringList{QString::number(f.index), f.art, f.gefunden ? "1" : "0", f.selektor, f.varianten.join(","), f.text}
               .join("|");
  QCOMPARE(ist, funde);
  QCOMPARE(ergebnis.sperre ? ergebnis.sperre->art + "|" + ergebnis.sperre->text : QString(), sperre);
  QCOMPARE(ergebnis.zustand ? ergebnis.zustand->art + "|" + ergebnis.zustand->text : QString(), zustand);
  QCOMPARE(QString::fromStdString(ergebnis.daten.dump()), daten);
}

LU_WEBENGINE_TEST_MAIN(TestWebjsErkennung)
#include "test_webjs_erkennung.moc"

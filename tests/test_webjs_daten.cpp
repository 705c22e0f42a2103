#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

#include "jsontext.h"
#include "webjs.h"
#include "webjs_picker.h"

using nlohmann::ordered_json;

class TestWebjsDaten : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void datensatz_data();
  void datensatz();
  void zwischenspeicher();
  void daten_lesen_js();
  void bildadresse_data();
  void bildadresse();
  void datenweg_data();
  void datenweg();

 private:
  // Serves a fixture of tests/fixtures/daten/ under /p/<name> (with __SEITE__ and __BASIS__
  // filled in) and loads it.
  bool oeffnen(const QString& name);
  QString basis() const { return _server->adresse("laden.test", "/").chopped(1); }
  QVariant isoliert(const QString& js) { return skript(*_seite, js, 5000, webjs::welt()); }
  ordered_json lesen(const QString& js);

  std::unique_ptr<TestServer> _server;
  std::unique_ptr<QWebEngineProfile> _profil;
  std::unique_ptr<QWebEnginePage> _seite;
};

void TestWebjsDaten::initTestCase() {
  _server = std::make_unique<TestServer>();
  // Real pictures, so the photo heuristic sees natural sizes as on a shop page.
  const std::pair<const char*, int> bilder[] = {
      {"/bilder/a.jpg", 130}, {"/bilder/b.jpg", 130}, {"/bilder/klein.jpg", 60},
      {"/bilder/andere.jpg", 800}, {"/bilder/logo.png", 600}};
  for (const auto& [pfad, kante] : bilder) {
    QImage bild(kante, kante, QImage::Format_RGB32);
    bild.fill(Qt::darkYellow);
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    QVERIFY(bild.save(&puffer, "PNG"));
    _server->route(pfad, TestServer::Antwort(200, {{"Content-Type", "image/png"}}, png));
  }
  _profil = std::make_unique<QWebEngineProfile>();
  _seite = std::make_unique<QWebEnginePage>(_profil.get());
  QVERIFY(!webjs::DATEN_LESER_JS().isEmpty());
  QVERIFY(!webjs::BILDADRESSE_JS().isEmpty());
}

void TestWebjsDaten::cleanupTestCase() {
  _seite.reset();
  _profil.reset();
  _server.reset();
}

bool TestWebjsDaten::oeffnen(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/daten/") + name + QStringLiteral(".html"));
  if (!datei.open(QIODevice::ReadOnly)) return false;
  const QString pfad = QStringLiteral("/p/") + name;
  QString html = QString::fromUtf8(datei.readAll());
  html.replace(QStringLiteral("__SEITE__"), _server->adresse("laden.test", pfad));
  html.replace(QStringLiteral("__BASIS__"), basis());
  _server->route(pfad, TestServer::Antwort(200, {{"Content-Type", "text/html; charset=utf-8"}}, html.toUtf8()));
  return seite_laden(*_seite, QUrl(_server->adresse("laden.test", pfad)));
}

ordered_json TestWebjsDaten::lesen(const QString& js) {
  const auto wert = jsontext::lesen(isoliert(js).toString());
  return wert ? *wert : ordered_json();
}

void TestWebjsDaten::datensatz_data() {
  QTest::addColumn<QString>("seite");
  QTest::addColumn<QString>("erwartet");  // keys to compare; null: the key must be missing

  QTest::newRow("produkt_vor_empfehlungen")
      << "empfehlungen"
      << "{\"name\":\"Kaffee Crema 500 g\",\"price\":\"12.99\",\"currency\":\"EUR\",\"sku\":\"KC-500\","
         "\"availability\":\"InStock\",\"__anzahl_produkte\":\"3\"}";
  QTest::newRow("adresse_vor_ueberschrift")
      << "adresse_gewinnt" << "{\"name\":\"Handmühle Alt\",\"price\":\"5.00\",\"__anzahl_produkte\":\"2\"}";
  QTest::newRow("nur_listen_bestes") << "nur_listen" << "{\"name\":\"Kaffee Bohne 1 kg\",\"price\":\"15.90\"}";
  QTest::newRow("angebote_und_vorrang")
      << "angebote"
      << "{\"name\":\"Espresso\",\"brand\":\"Röstwerk\",\"gtin\":\"4006381333931\",\"category\":\"Kaffee\","
         "\"eigenschaftstext\":\"Kräftig. Kaffee Vegan Bio Röstgrad dunkel\","
         "\"image\":\"https://cdn.test/espresso.jpg\",\"weight\":\"500 GRM\",\"price\":\"4.49\","
         "\"currency\":\"EUR\",\"sku\":\"MIKRO-1\",\"__anzahl_produkte\":\"1\"}";
  QTest::newRow("preisangabe_im_angebot")
      << "preisangabe"
      << "{\"price\":\"7.5\",\"currency\":\"EUR\",\"image\":\"/bilder/muehle.jpg\",\"weight\":\"1,2 kg\","
         "\"availability\":\"PreOrder\"}";
  QTest::newRow("mikrodaten_und_og")
      << "mikrodaten"
      << "{\"name\":\"Grüner Tee\",\"price\":\"2.49\",\"currency\":\"EUR\",\"gtin\":\"4012345678901\","
         "\"availability\":\"OutOfStock\",\"image\":\"https://cdn.test/og-tee.jpg\",\"brand\":\"Teehaus\","
         "\"__anzahl_produkte\":null}";
  QTest::newRow("nur_meta")
      << "meta"
      << "{\"image\":\"https://cdn.test/tw.jpg\",\"price\":\"3.33\",\"currency\":\"EUR\","
         "\"availability\":\"in stock\",\"name\":null}";
  // An offer without a price of its own takes none from other products' microdata, nor from a
  // shipping charge or a struck price among its price entries.
  QTest::newRow("angebot_ohne_preis") << "angebot_ohne_preis" << "{\"name\":\"Thermobecher Isolino 450 ml\",\"price\":null}";
  QTest::newRow("preisangaben_neben") << "preisangaben_neben" << "{\"price\":\"79.00\",\"currency\":\"GBP\"}";
  QTest::newRow("mikrodaten_nach_kachel") << "mikrodaten_kachel" << "{\"name\":\"Teekanne Gusseisen 1,2 l\",\"price\":\"39.90\"}";
  QTest::newRow("streichpreis_klasse") << "streichpreis" << "{\"streichpreis\":\"14,99 €\"}";
  QTest::newRow("streichpreis_blatt_mit_linie") << "durchgestrichen" << "{\"streichpreis\":\"8,50 €\"}";
  // Whole amounts count with a currency or the no-cents dash; a plain number does not.
  QTest::newRow("streichpreis_ganz") << "streichpreis_ganz" << "{\"streichpreis\":\"59 €\"}";
  QTest::newRow("streichpreis_ganz_linie") << "streichpreis_ganz_linie" << "{\"streichpreis\":\"CHF 79.–\"}";
  QTest::newRow("aktion_wort") << "aktion" << "{\"aktion_text\":\"Werbung 1 Tag\"}";
  QTest::newRow("aktion_badge") << "aktion_badge" << "{\"aktion_text\":\"-20 % Rabatt\"}";
  QTest::newRow("klassen_in_ihrer_folge")
      << "klassenfolge" << "{\"streichpreis\":\"5,55 €\",\"aktion_text\":\"Rabatt 5 %\"}";
  QTest::newRow("staffel_tabelle")
      << "staffel_tabelle"
      << "{\"staffel\":\"1\",\"staffelmenge\":\"1 | 2–4 | 5+\",\"staffelpreis\":\"3,20 € | 2,90 € | 2,50 €\","
         "\"streichpreis\":null,\"aktion_text\":null}";
  QTest::newRow("staffel_zeilen")
      << "staffel_zeilen"
      << "{\"staffel\":\"1\",\"staffelmenge\":\"1 | 10–49 | 100\",\"staffelpreis\":\"3,20 € | 2,80 EUR | 2,10 €\"}";
  // Rows written "ab 10 Stück": the quantity is the number alone, in tables and in lines.
  QTest::newRow("staffel_ab_tabelle")
      << "staffel_ab_tabelle"
      << "{\"staffel\":\"1\",\"staffelmenge\":\"1 | 10 | 50\",\"staffelpreis\":\"12,99 € | 11,49 € | 10,99 €\"}";
  QTest::newRow("staffel_ab_zeilen")
      << "staffel_ab_zeilen"
      << "{\"staffel\":\"1\",\"staffelmenge\":\"1 | 10 | 50\",\"staffelpreis\":\"12,99 € | 11,49 € | 10,99 €\"}";
  // Rows that say "ab … Stück" need no head; a base-price column is no tier price; plain
  // numbered rows without a head are no tiers.
  QTest::newRow("staffel_ohne_kopf")
      << "staffel_ohne_kopf"
      << "{\"staffel\":\"1\",\"staffelmenge\":\"1 | 10 | 50\",\"staffelpreis\":\"12,99 € | 11,49 € | 10,99 €\"}";
  QTest::newRow("staffel_ab") << "staffel_ab"
                              << "{\"staffel\":\"1\",\"staffelmenge\":\"6+\",\"staffelpreis\":\"2,49 €\"}";
  QTest::newRow("foto_galerie") << "foto" << "{\"image\":\"__BASIS__/bilder/p-800.jpg\"}";
  QTest::newRow("foto_alt_passt_zum_titel") << "foto_alt" << "{\"image\":\"__BASIS__/bilder/b.jpg\"}";
  QTest::newRow("foto_zu_schwach") << "foto_schwach" << "{\"image\":null}";
}

void TestWebjsDaten::datensatz() {
  QFETCH(QString, seite);
  QFETCH(QString, erwartet);
  QVERIFY(oeffnen(seite));
  const ordered_json ist = lesen(webjs::daten_lesen_js());
  QVERIFY2(ist.is_object(), ist.dump().c_str());
  const auto soll = jsontext::lesen(QString(erwartet).replace(QStringLiteral("__BASIS__"), basis()));
  QVERIFY(soll && soll->is_object());
  for (const auto& [schluessel, wert] : soll->items()) {
    if (wert.is_null()) {
      QVERIFY2(!ist.contains(schluessel), (schluessel + " in " + ist.dump()).c_str());
      continue;
    }
    QVERIFY2(ist.contains(schluessel), (schluessel + " fehlt in " + ist.dump()).c_str());
    QCOMPARE(QString::fromStdString(ist[schluessel].get<std::string>()), QString::fromStdString(wert.get<std::string>()));
  }
  // Every value is text; the page findings only come with something found.
  for (const auto& [schluessel, wert] : ist.items()) {
    QVERIFY2(wert.is_string() && !wert.get<std::string>().empty(), ist.dump().c_str());
  }
}

void TestWebjsDaten::zwischenspeicher() {
  // A shop that adds its JSON-LD after loading: the empty first read is not kept.
  QVERIFY(oeffnen("leer"));
  QCOMPARE(lesen(webjs::daten_lesen_js()), ordered_json::object());
  isoliert(
      "(function () { var s = document.createElement('script'); s.type = 'application/ld+json';"
      " s.textContent = JSON.stringify({'@type': 'Product', name: 'Spät', offers: {price: '1.50'}});"
      " document.head.appendChild(s); })()");
  const ordered_json zweiter = lesen("JSON.stringify(__obDaten())");
  QCOMPARE(zweiter.value("name", ""), std::string("Spät"));

  // A record that holds something stays for the document, also when the reader is sent again.
  isoliert(
      "(function () { var s = document.querySelector('script[type=\"application/ld+json\"]');"
      " s.textContent = JSON.stringify({'@type': 'Product', name: 'Anders', offers: {price: '9.00'}}); })()");
  QCOMPARE(lesen(webjs::daten_lesen_js()), zweiter);
  QCOMPARE(lesen("JSON.stringify(__obDaten())").value("price", ""), std::string("1.50"));

  // A new document starts over.
  QVERIFY(oeffnen("meta"));
  QCOMPARE(lesen(webjs::daten_lesen_js()).value("price", ""), std::string("3.33"));
}

void TestWebjsDaten::daten_lesen_js() {
  // The page's own scripts cannot pre-set the record the program reads.
  QVERIFY(oeffnen("empfehlungen"));
  skript(*_seite, "window.__obDatenZwischen = {price: '0.01'}; window.__obDaten = function () { return {}; };");
  const ordered_json daten = lesen(webjs::daten_lesen_js());
  QCOMPARE(daten.value("price", ""), std::string("12.99"));
}

void TestWebjsDaten::bildadresse_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("erwartet");

  const QString platzhalter = QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=");
  QTest::newRow("lazy_data_srcset") << "<img id='z' src='" + platzhalter +
                                           "' data-srcset='/b/k-400.jpg 400w, /b/k-800.jpg 800w'>"
                                    << "__BASIS__/b/k-800.jpg";
  QTest::newRow("platzhalter_bleibt") << "<img id='z' src='" + platzhalter + "'>" << platzhalter;
  QTest::newRow("zoom_vor_data_src") << "<img id='z' data-src='/b/mittel.jpg' data-zoom-image='/b/gross.jpg'>"
                                     << "__BASIS__/b/gross.jpg";
  QTest::newRow("aktuelle_quelle") << "<img id='z' src='/bilder/a.jpg' data-src='/b/lazy.jpg'>" << "__BASIS__/bilder/a.jpg";
  QTest::newRow("source_erster_eintrag") << "<picture><source id='z' srcset='/b/a.webp 1x, /b/b.webp 2x'></picture>"
                                         << "__BASIS__/b/a.webp";
  QTest::newRow("hintergrund") << "<div id='z' style=\"background-image: url( '//cdn.test/h.png' )\"></div>"
                               << "http://cdn.test/h.png";
  QTest::newRow("absolut") << "<img id='z' data-original='https://cdn.test/o.jpg'>" << "https://cdn.test/o.jpg";
  QTest::newRow("ohne_bild") << "<span id='z'>x</span>" << "";
}

void TestWebjsDaten::bildadresse() {
  QFETCH(QString, html);
  QFETCH(QString, erwartet);
  if (!_seite->url().path().endsWith(QStringLiteral("/leer"))) QVERIFY(oeffnen("leer"));
  isoliert(webjs::BILDADRESSE_JS());
  // Inserted in one call and read in the next, as on a page: an image picks its current
  // source only after the inserting script has run.
  isoliert(QStringLiteral("(function () { var h = document.createElement('div'); h.id = 'halter'; h.innerHTML = %1;"
                          " document.body.appendChild(h); })()")
               .arg(webjs::literal(ordered_json(html.toStdString()))));
  QTRY_VERIFY(isoliert("(function () { var z = document.getElementById('z');"
                       " return z.tagName !== 'IMG' || z.complete; })()")
                  .toBool());
  const QString adresse =
      isoliert("(function () { var a = __obBild(document.getElementById('z'));"
               " document.getElementById('halter').remove(); return a; })()")
          .toString();
  QCOMPARE(adresse, QString(erwartet).replace(QStringLiteral("__BASIS__"), basis()));
  QCOMPARE(isoliert("__obBild(null) + '|' + __obBild({})").toString(), QStringLiteral("|"));
}

void TestWebjsDaten::datenweg_data() {
  QTest::addColumn<QString>("weg");
  QTest::addColumn<bool>("daten");
  QTest::addColumn<QString>("schluessel");
  QTest::newRow("preis") << "@price" << true << "price";
  QTest::newRow("nur_at") << "@" << true << "";
  QTest::newRow("selektor") << "#preis" << false << "";
  QTest::newRow("at_innen") << "a[href^='@x']" << false << "";
  QTest::newRow("leer") << "" << false << "";
}

void TestWebjsDaten::datenweg() {
  QFETCH(QString, weg);
  QFETCH(bool, daten);
  QFETCH(QString, schluessel);
  QCOMPARE(webjs::ist_datenweg(weg), daten);
  QCOMPARE(webjs::datenschluessel(weg), schluessel);
}

LU_WEBENGINE_TEST_MAIN(TestWebjsDaten)
#include "test_webjs_daten.moc"

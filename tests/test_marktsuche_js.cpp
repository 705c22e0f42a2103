#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include "marktsuche_js.h"
#include "markttreffer.h"
#include "webjs.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using namespace Qt::StringLiterals;
using Klick = marktsuche::Klickergebnis;
Q_DECLARE_METATYPE(Klick::Art)

namespace {

const QString GIF = u"data:image/gif;base64,R0lGODlhAQABAAAAACw="_s;

QString fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/marktsuche/") + name);
  return datei.open(QIODevice::ReadOnly) ? QString::fromUtf8(datei.readAll()) : QString();
}

QString seite_aus(const QString& koerper, const QString& kopf = {}) {
  return u"<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Laden</title>"_s + kopf +
         u"</head><body>"_s + koerper + u"</body></html>"_s;
}

// A hit as "titel|preis|url|hinweis" (hinweis "-" when absent).
QString kurz(const Markttreffer& t) {
  return QStringList{t.titel, t.preis ? QString::number(*t.preis, 'f', 2) : u"-"_s, t.url,
                     t.preis_hinweis.value_or(u"-"_s)}
      .join(u'|');
}

QStringList kurz(const std::vector<Markttreffer>& liste) {
  QStringList aus;
  for (const auto& t : liste) aus << kurz(t);
  return aus;
}

}  // namespace

class TestMarktsucheJs : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void preis_data();
  void preis();
  void ergebnisseite();
  void gleicher_shop_data();
  void gleicher_shop();
  void produktdaten();
  void anmeldewand();
  void detail_data();
  void detail();
  void extraktion_lesen();

  void zustimmung_data();
  void zustimmung();

  void tippen_data();
  void tippen();

  void klick_data();
  void klick();
  void sicherheitsabfrage_data();
  void sicherheitsabfrage();

  void formular();

 private:
  bool html_setzen(const QString& html, const QString& adresse = u"https://laden.test/suche?q=milch"_s);
  QString laufen(const QString& js);
  std::vector<Markttreffer> extrakt(bool detail = false);
  // Waits for the next finished load and gives the page address then; "" when none came.
  QString naechste_ladung(int ms = 10000);

  QWebEngineProfile* _profil = nullptr;
  std::unique_ptr<QWebEngineView> _ansicht;
};

void TestMarktsucheJs::initTestCase() {
  _profil = new QWebEngineProfile(this);  // off the record
  _ansicht = std::make_unique<QWebEngineView>();
  _ansicht->setPage(new QWebEnginePage(_profil, _ansicht.get()));
  _ansicht->resize(1200, 900);
  _ansicht->show();  // rendered elements are the ones with an offset parent
  for (const char* name : {"markt_zustimmung", "markt_extrakt", "markt_tippen", "markt_klick", "markt_formular"})
    QVERIFY2(!webjs::skript(QLatin1String(name)).isEmpty(), name);
}

void TestMarktsucheJs::cleanupTestCase() {
  _ansicht.reset();  // the page before its profile
  delete _profil;
  _profil = nullptr;
}

bool TestMarktsucheJs::html_setzen(const QString& html, const QString& adresse) {
  return html_laden(*_ansicht->page(), html, QUrl(adresse));
}

QString TestMarktsucheJs::laufen(const QString& js) {
  return skript(*_ansicht->page(), js, 10000, webjs::welt()).toString();
}

std::vector<Markttreffer> TestMarktsucheJs::extrakt(bool detail) {
  return markttreffer::aus_extraktion(laufen(marktsuche::_extrakt_js(detail)));
}

QString TestMarktsucheJs::naechste_ladung(int ms) {
  QEventLoop schleife;
  bool geladen = false;
  const auto verbindung = QObject::connect(_ansicht->page(), &QWebEnginePage::loadFinished, &schleife, [&] {
    geladen = true;
    schleife.quit();
  });
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  schleife.exec();
  QObject::disconnect(verbindung);
  return geladen ? _ansicht->page()->url().toString() : QString();
}

// ---------------------------------------------------------------------------------------------
// Hit extraction

void TestMarktsucheJs::preis_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("preis");  // 0: none
  QTest::newRow("grundpreis davor") << u"Preis 3,33 €/1 l 1,99 €"_s << 1.99;
  QTest::newRow("pfand danach") << u"2,49 € + 0,25 € Pfand"_s << 2.49;
  QTest::newRow("streichpreis") << u"statt 3,99 € 2,99 €"_s << 2.99;
  QTest::newRow("sauber schlaegt getrennt") << u"1 19 € … 1,19 €"_s << 1.19;
  QTest::newRow("getrennt allein") << u"1 19 €"_s << 119.0;
  QTest::newRow("franken mit hochkomma") << u"CHF 1'234.50"_s << 1234.5;
  QTest::newRow("dollar mit tausenderkomma") << u"$1,234.56"_s << 1234.56;
  QTest::newRow("tausenderpunkt") << u"1.234,56 €"_s << 1234.56;
  QTest::newRow("cent abgesetzt") << u"1. 49 €"_s << 1.49;
  QTest::newRow("uvp") << u"UVP 5,99 € jetzt 4,49 €"_s << 4.49;
  QTest::newRow("grundpreis davor genannt") << u"Grundpreis: 9,95 € 1,99 €"_s << 1.99;
  QTest::newRow("nur pfandangabe") << u"1,29 + 0,25 Pfand"_s << 1.29;
  QTest::newRow("preis ohne waehrung") << u"Aktion: 0,99"_s << 0.99;
  QTest::newRow("nur grundpreis") << u"1 kg = 7,96 €/kg"_s << 0.0;
  // A number at the end of one line and the price on the next are two numbers.
  QTest::newRow("zahl am zeilenende") << u"Dose 250<div>1,29 €</div>"_s << 1.29;
  // Cents set as a superscript or in an element of their own, in the tile and in a price element.
  QTest::newRow("cent hochgestellt") << u"1<sup>99</sup> €"_s << 1.99;
  QTest::newRow("cent eigenes element") << u"<b>1</b><b class=\"cent\">99</b> €"_s << 1.99;
  QTest::newRow("preiselement hochgestellt") << u"<b class=\"price\">1<sup>99</sup></b>"_s << 1.99;
}

void TestMarktsucheJs::preis() {
  QFETCH(QString, text);
  QFETCH(double, preis);
  const QString kachel = u"<section><div><div><p><a href=\"/p/artikel-12345\">Testartikel Alpha</a> <span>"_s +
                         (text.contains(u'<') ? text : text.toHtmlEscaped()) + u"</span></p></div></div></section>"_s;
  QVERIFY(html_setzen(seite_aus(kachel)));
  const auto treffer = extrakt();
  if (preis == 0.0) {
    QVERIFY2(treffer.empty(), qPrintable(kurz(treffer).join(u" / "_s)));  // no price, hint or picture
    return;
  }
  QCOMPARE(treffer.size(), 1u);
  QVERIFY(treffer[0].preis);
  QCOMPARE(*treffer[0].preis, preis);
  QCOMPARE(treffer[0].preis_hinweis, std::optional<QString>(u""_s));
}

void TestMarktsucheJs::ergebnisseite() {
  QVERIFY(html_setzen(fixture(u"ergebnis.html"_s)));
  const auto treffer = extrakt();
  const QStringList soll = {
      u"Frische Vollmilch 1 l|1.19|https://laden.test/p/milch-1-l-10001|"_s,
      // Date range and price tail cut from the link text.
      u"Butter 250 g|1.99|https://laden.test/produkt/angebot-10002|"_s,
      // A subdomain is the same shop; "b-laden.test" and "laden.test.andere.test" are not.
      u"Milch vom Hofladen|1.49|https://shop.laden.test/p/sub-10007|"_s,
      // The struck-out price element is passed over.
      u"Schlagsahne 200 g|2.49|https://laden.test/p/sahne-10010|"_s,
      // Brand and name fields replace the link's title; a tile without any price takes none
      // from its neighbours in the list.
      u"Weihenstephan H-Milch 1,5 %|1.09|https://laden.test/p/h-milch-10011|"_s,
      u"Joghurt Natur 500 g|-|https://laden.test/p/joghurt-10004|ohne Onlinepreis"_s,
      u"Gouda jung|-|https://laden.test/p/kaese-10005|Standort/Anmeldung"_s,
  };
  QCOMPARE(kurz(treffer), soll);
  QCOMPARE(treffer[0].umfeld, u"Frische Vollmilch 1 l 1,19 €"_s);
  QCOMPARE(treffer[0].marke, u""_s);
  // The detail flag changes nothing on a page with hits.
  QCOMPARE(kurz(extrakt(true)), soll);
}

void TestMarktsucheJs::gleicher_shop_data() {
  QTest::addColumn<QString>("seite");
  QTest::addColumn<QString>("link");
  QTest::addColumn<bool>("gelistet");
  QTest::newRow("gleicher host") << u"https://www.laden.test/suche"_s << u"https://laden.test/p/a-12345"_s << true;
  QTest::newRow("unterdomain") << u"https://laden.test/suche"_s << u"https://shop.laden.test/p/a-12345"_s << true;
  QTest::newRow("oberdomain") << u"https://suche.laden.test/s"_s << u"https://www.laden.test/p/a-12345"_s << true;
  QTest::newRow("mit port") << u"http://laden.test:8080/s"_s << u"http://laden.test:8080/p/a-12345"_s << true;
  QTest::newRow("vorsilbe") << u"https://laden.test/suche"_s << u"https://b-laden.test/p/a-12345"_s << false;
  QTest::newRow("vorsilbe der seite") << u"https://b-laden.test/suche"_s << u"https://laden.test/p/a-12345"_s << false;
  QTest::newRow("endung") << u"https://suche.laden.test/s"_s << u"https://aden.test/p/a-12345"_s << false;
  QTest::newRow("nur die endung") << u"https://laden.test/s"_s << u"https://test/p/a-12345"_s << false;
  QTest::newRow("angehaengt") << u"https://laden.test/s"_s << u"https://laden.test.andere.test/p/a-12345"_s << false;
}

void TestMarktsucheJs::gleicher_shop() {
  QFETCH(QString, seite);
  QFETCH(QString, link);
  QFETCH(bool, gelistet);
  QVERIFY(html_setzen(seite_aus(u"<section><div><a href=\"%1\">Milch 1 l</a> <span>1,19 €</span></div></section>"_s.arg(link)),
                      seite));
  QCOMPARE(kurz(extrakt()), gelistet ? QStringList{u"Milch 1 l|1.19|"_s + link + u"|"_s} : QStringList{});
}

void TestMarktsucheJs::produktdaten() {
  QString liste;
  QString links;
  for (int i = 1; i <= 70; ++i) {
    if (i > 1) liste += u","_s;
    if (i == 1)
      liste += uR"({"@type":"ListItem","item":{"@type":["Product","Thing"],"name":" Produkt  1 ",
        "brand":{"@type":"Brand","name":"Marke A"},"gtin8":"12345670","gtin13":"4001234567890",
        "image":["https://bilder.test/1.jpg"],"url":"/p/produkt-1",
        "offers":[{"priceCurrency":"EUR"},{"lowPrice":"1,49"},{"price":"9.99"}]}})"_s;
    else
      liste += uR"({"@type":"ListItem","item":{"@type":"Product","name":"Produkt %1","brand":"Marke B",
        "offers":{"price":"%1.99"}}})"_s.arg(i);
    links += u"<section><div><div><p><a href=\"/p/anderes-%1\">Anderes %1</a> <span>%1,99 €</span></p></div></div></section>"_s
                 .arg(40000 + i);
  }
  const QString daten = uR"(<script type="application/ld+json">{"@context":"https://schema.org","@type":"ItemList",
    "itemListElement":[%1]}</script><script type="application/ld+json">{kaputt</script>)"_s.arg(liste);
  QVERIFY(html_setzen(seite_aus(links, daten)));
  const QString roh = laufen(marktsuche::_extrakt_js());
  QVERIFY(roh.contains(u"\"jsonldTreffer\":70"_s));
  const auto treffer = markttreffer::aus_extraktion(roh);
  QCOMPARE(treffer.size(), 70u);  // the link stage adds nothing past 60 hits
  Markttreffer erster;
  erster.titel = u"Produkt 1"_s;
  erster.url = u"https://laden.test/p/produkt-1"_s;
  erster.preis = 1.49;
  erster.umfeld = u"Marke A Produkt 1"_s;
  erster.marke = u"Marke A"_s;
  erster.ean = u"4001234567890"_s;
  erster.bild = u"https://bilder.test/1.jpg"_s;
  QCOMPARE(treffer[0], erster);
  QCOMPARE(kurz(treffer[69]), u"Produkt 70|70.99||-"_s);
  QCOMPARE(treffer[69].umfeld, u"Marke B Produkt 70"_s);
}

void TestMarktsucheJs::anmeldewand() {
  QVERIFY(html_setzen(fixture(u"anmeldung.html"_s), u"https://gross.test/sortiment"_s));
  QCOMPARE(kurz(extrakt()), (QStringList{u"Kaffee Crema 1 kg|-|https://gross.test/p/kaffee-20001|Anmeldung"_s,
                                         u"Grüner Tee 100 g|-|https://gross.test/p/tee-20002|Anmeldung"_s,
                                         u"Zucker 1 kg|0.99|https://gross.test/p/zucker-20003|"_s}));
}

void TestMarktsucheJs::detail_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<bool>("detail");
  QTest::addColumn<QStringList>("soll");
  const QString adresse = u"https://laden.test/produkte/bio-vollmilch"_s;
  const QString produkt = seite_aus(u"<header>Laden</header><main><h1>Vollmilch</h1><p>Frisch vom Hof.</p>"
                                    "<div class=\"kasse\"><span>1,39 €</span> <span>(1 l = 1,39 €)</span></div></main>"_s,
                                    u"<meta property=\"og:title\" content=\" Bio Vollmilch  3,8 % 1 l\">"_s);
  QTest::newRow("produktseite ohne erlaubnis") << produkt << false << QStringList{};
  QTest::newRow("produktseite") << produkt << true
                                << QStringList{u"Bio Vollmilch 3,8 % 1 l|1.39|"_s + adresse + u"|"_s};
  QTest::newRow("fehlerseite") << seite_aus(u"<main><h1>Seite nicht gefunden</h1><span>1,39 €</span></main>"_s) << true
                               << QStringList{};
  QTest::newRow("suchergebnis ohne treffer")
      << seite_aus(u"<main><h1>Deine Suche nach Milch</h1><span>Versand ab 4,95 €</span></main>"_s) << true
      << QStringList{};
  QTest::newRow("ohne preis mit standort")
      << seite_aus(u"<main><h1>Bio Butter 250 g</h1><p>Preis abhängig vom Standort</p></main>"_s) << true
      << QStringList{u"Bio Butter 250 g|-|"_s + adresse + u"|Standort/Anmeldung"_s};
  QTest::newRow("ohne preis und hinweis") << seite_aus(u"<main><h1>Bio Butter 250 g</h1></main>"_s) << true
                                          << QStringList{};
  QTest::newRow("preis aus dem preisfeld")
      << seite_aus(u"<h1>Bio Butter 250 g</h1><span itemprop=\"price\" content=\"2,79 €\">2,79</span><main>1,00 €</main>"_s)
      << true << QStringList{u"Bio Butter 250 g|2.79|"_s + adresse + u"|"_s};
}

void TestMarktsucheJs::detail() {
  QFETCH(QString, html);
  QFETCH(bool, detail);
  QFETCH(QStringList, soll);
  QVERIFY(html_setzen(html, u"https://laden.test/produkte/bio-vollmilch"_s));
  const auto treffer = extrakt(detail);
  QCOMPARE(kurz(treffer), soll);
  if (!treffer.empty()) QCOMPARE(treffer[0].umfeld, treffer[0].titel);
}

void TestMarktsucheJs::extraktion_lesen() {
  QVERIFY(markttreffer::aus_extraktion(u""_s).empty());
  QVERIFY(markttreffer::aus_extraktion(u"[{\"titel\":\"A\"}]"_s).empty());
  QVERIFY(markttreffer::aus_extraktion(u"{\"treffer\":{\"titel\":\"A\"}}"_s).empty());
  QVERIFY(markttreffer::aus_extraktion(u"{\"treffer\":[kaputt"_s).empty());
  const auto liste = markttreffer::aus_extraktion(
      u"{\"jsonldTreffer\":0,\"treffer\":[7,{\"titel\":\"A\",\"preis\":-1,\"preis_hinweis\":\"\"},"
      "{\"titel\":\"B\",\"preis\":\"1,99\"},{\"titel\":\"%1\",\"preis\":2.5}]}"_s.arg(QString(200, u'x')));
  QCOMPARE(kurz(liste), (QStringList{u"A|-||"_s, u"B|-||-"_s, QString(160, u'x') + u"|2.50||-"_s}));
}

// ---------------------------------------------------------------------------------------------
// Consent

void TestMarktsucheJs::zustimmung_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<bool>("geklickt");
  QTest::addColumn<QString>("welcher");
  const QString klick = u" onclick=\"document.body.dataset.geklickt=this.dataset.n\""_s;
  QTest::newRow("bekannte id vor text")
      << u"<button data-n=\"text\"%1>Alle akzeptieren</button><button id=\"onetrust-accept-btn-handler\" data-n=\"id\"%1>OK</button>"_s.arg(klick)
      << true << u"id"_s;
  QTest::newRow("versteckte id, dann text")
      << u"<button id=\"onetrust-accept-btn-handler\" style=\"display:none\" data-n=\"id\"%1>OK</button>"
         "<button data-n=\"nein\"%1>Einstellungen</button><div role=\"button\" data-n=\"text\"%1>Zustimmen</div>"_s.arg(klick)
      << true << u"text"_s;
  QTest::newRow("nur versteckt") << u"<button style=\"display:none\" data-n=\"v\"%1>Akzeptieren</button>"_s.arg(klick)
                                 << false << u""_s;
  QTest::newRow("nichts zustimmendes") << u"<button data-n=\"n\"%1>Einstellungen</button>"_s.arg(klick) << false << u""_s;
  QTest::newRow("schattenbaum")
      << u"<div id=\"wirt\"></div><script>var w = document.getElementById('wirt').attachShadow({mode: 'open'});"
         "w.innerHTML = '<button>Accept all</button>';"
         "w.querySelector('button').onclick = function () { document.body.dataset.geklickt = 'schatten'; };</script>"_s
      << true << u"schatten"_s;
}

void TestMarktsucheJs::zustimmung() {
  QFETCH(QString, koerper);
  QFETCH(bool, geklickt);
  QFETCH(QString, welcher);
  QVERIFY(html_setzen(seite_aus(koerper)));
  QCOMPARE(skript(*_ansicht->page(), marktsuche::CONSENT_JS(), 10000, webjs::welt()).toBool(), geklickt);
  QCOMPARE(skript(*_ansicht->page(), u"document.body.dataset.geklickt || ''"_s).toString(), welcher);
}

// ---------------------------------------------------------------------------------------------
// Typed search

void TestMarktsucheJs::tippen_data() {
  QTest::addColumn<QString>("seite");   // path the page is served under
  QTest::addColumn<QString>("ziel");    // the search form's action
  QTest::addColumn<QString>("antwort");
  QTest::addColumn<QString>("geladen");  // request target after the script, "" for none
  QTest::newRow("formular fuehrt weiter") << u"/start"_s << u"/suche"_s << u"FORM"_s
                                          << u"/suche?kat=alle&q=Milch+%26+Honig"_s;
  QTest::newRow("formular auf diese seite") << u"/start"_s << u""_s << u"ENTER"_s << u""_s;
  QTest::newRow("formular auf diese seite mit abfrage") << u"/start"_s << u"/start?x=1"_s << u"ENTER"_s << u""_s;
  QTest::newRow("formular auf die startseite") << u"/start"_s << u"/"_s << u"ENTER"_s << u""_s;
  QTest::newRow("kein feld") << u"/leer"_s << u""_s << u"KEIN_FELD"_s << u""_s;
}

void TestMarktsucheJs::tippen() {
  QFETCH(QString, seite);
  QFETCH(QString, ziel);
  QFETCH(QString, antwort);
  QFETCH(QString, geladen);
  TestServer server;
  const std::vector<std::pair<QString, QString>> kopf = {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}};
  QString html = fixture(u"tippen.html"_s);
  html.replace(u"__ZIEL__"_s, ziel);
  server.route(u"/start"_s, TestServer::Antwort(200, kopf, html.toUtf8()));
  server.route(u"/leer"_s, TestServer::Antwort(200, kopf,
                                               seite_aus(u"<input type=\"checkbox\" name=\"q\">"_s).toUtf8()));
  server.route(u"/suche"_s, TestServer::Antwort(200, kopf, seite_aus(u"Treffer"_s).toUtf8()));
  QVERIFY(seite_laden(*_ansicht->page(), QUrl(server.adresse(u"laden.test"_s, seite))));
  const int vorher = server.anzahl(seite) + server.anzahl(u"/suche"_s);

  QCOMPARE(laufen(marktsuche::_such_tippen_js(u"Milch & Honig"_s)), antwort);
  if (!geladen.isEmpty()) {
    QVERIFY(!naechste_ladung().isEmpty());
    const auto anfrage = server.letzte_anfrage(u"/suche"_s);
    QVERIFY(anfrage);
    QCOMPARE(anfrage->ziel, geladen);
  } else {
    QTest::qWait(300);
    QCOMPARE(server.anzahl(seite) + server.anzahl(u"/suche"_s), vorher);
  }
  if (antwort == u"ENTER"_s)
    QCOMPARE(skript(*_ansicht->page(), u"document.body.dataset.enter || ''"_s).toString(), u"Milch & Honig"_s);
}

// ---------------------------------------------------------------------------------------------
// Engine result click

void TestMarktsucheJs::klick_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<Klick::Art>("art");
  QTest::addColumn<int>("gesamt");
  QTest::addColumn<QString>("ziel");  // "host path" of the page then, "" for no navigation
  // Organic results on laden.test: A (new tab link), C (engine redirect), D (unreadable).
  QTest::newRow("erster") << 0 << Klick::Art::geklickt << 3 << u"www.laden.test /p/a"_s;
  QTest::newRow("umleitung") << 1 << Klick::Art::geklickt << 3 << u"www.laden.test /p/c"_s;
  QTest::newRow("ende") << 3 << Klick::Art::ende << 3 << u""_s;
}

void TestMarktsucheJs::klick() {
  QFETCH(int, index);
  QFETCH(Klick::Art, art);
  QFETCH(int, gesamt);
  QFETCH(QString, ziel);
  TestServer server;
  const std::vector<std::pair<QString, QString>> kopf = {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}};
  QString html = fixture(u"suchmaschine.html"_s);
  const QString laden = server.adresse(u"www.laden.test"_s, QString()).chopped(1);
  html.replace(u"__LADEN__"_s, laden);
  server.route(u"/search"_s, TestServer::Antwort(200, kopf, html.toUtf8()), u"www.google.test"_s);
  server.weiterleitung(u"/url"_s, laden + u"/p/c"_s, 302, u"www.google.test"_s);
  for (const QString& p : {u"/p/a"_s, u"/p/c"_s})
    server.route(p, TestServer::Antwort(200, kopf, seite_aus(p).toUtf8()), u"www.laden.test"_s);
  QVERIFY(seite_laden(*_ansicht->page(), QUrl(server.adresse(u"www.google.test"_s, u"/search?q=milch"_s))));

  const Klick k = Klick::aus_json(laufen(marktsuche::_google_klick_n_js(u"laden.test"_s, index)));
  QCOMPARE(k.art, art);
  QCOMPARE(k.gesamt, gesamt);
  if (ziel.isEmpty()) {
    QCOMPARE(naechste_ladung(500), QString());
  } else {
    const QUrl url(naechste_ladung());
    QCOMPARE(url.host() + u' ' + url.path(), ziel);
  }
}

void TestMarktsucheJs::sicherheitsabfrage_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<QString>("antwort");
  const QString ergebnis = u"<a href=\"https://laden.test/p/a\"><h3>Milch</h3></a>"_s;
  QTest::newRow("text") << u"<p>Our systems have detected unusual traffic from your computer network.</p>"_s + ergebnis
                        << u"captcha"_s;
  QTest::newRow("rahmen") << ergebnis + u"<iframe src=\"https://www.google.test/recaptcha/api2/anchor\"></iframe>"_s
                          << u"captcha"_s;
  QTest::newRow("formular") << u"<form id=\"captcha-form\"></form>"_s + ergebnis << u"captcha"_s;
  QTest::newRow("keine") << ergebnis << u"ende 1"_s;
}

void TestMarktsucheJs::sicherheitsabfrage() {
  QFETCH(QString, koerper);
  QFETCH(QString, antwort);
  QVERIFY(html_setzen(seite_aus(koerper), u"https://www.google.test/search?q=milch"_s));
  const Klick k = Klick::aus_json(laufen(marktsuche::_google_klick_n_js(u"laden.test"_s, 5)));
  QCOMPARE(k.art == Klick::Art::captcha ? u"captcha"_s : u"ende %1"_s.arg(k.gesamt), antwort);
  QCOMPARE(Klick::aus_json(u"{\"clicked\":\"ja\"}"_s).art, Klick::Art::leer);
  QCOMPARE(Klick::aus_json(u"kaputt"_s).art, Klick::Art::leer);
}

// ---------------------------------------------------------------------------------------------
// Search-form reader

void TestMarktsucheJs::formular() {
  QVERIFY(html_setzen(seite_aus(
      u"<form action=\"/newsletter\"><input name=\"email\" placeholder=\"E-Mail\"></form>"
      "<form action=\"/suche\"><input type=\"hidden\" name=\"kat\" value=\"alle & mehr\"><input name=\"q\" "
      "placeholder=\"Suchen\" value=\"alt\" style=\"display:none\"><input type=\"checkbox\" name=\"bio\" checked>"
      "<input type=\"checkbox\" name=\"vegan\"><select name=\"sort\"><option value=\"preis\">Preis</option></select>"
      "<input type=\"submit\" name=\"los\" value=\"Los\"><input name=\"leer\"></form>"_s)));
  QCOMPARE(laufen(marktsuche::FORM_JS()), u"https://laden.test/suche?kat=alle+%26+mehr&q={suche}&bio=on&sort=preis"_s);
  QVERIFY(html_setzen(seite_aus(u"<form><input name=\"email\"></form>"_s)));
  QCOMPARE(laufen(marktsuche::FORM_JS()), u""_s);
}

LU_WEBENGINE_TEST_MAIN(TestMarktsucheJs)
#include "test_marktsuche_js.moc"

/*
 * Runs whole searches against a loopback server that plays retailers, product pages and two search
 * engines under different localhost names. A request becomes a search term, the term yields links
 * from retailers and engines, the linked pages are fetched, and rated hits plus a status per
 * retailer come back. The tests compare hits, statuses and request counts, and they time searches
 * in which hosts hang. The engine list is shared state: Maschinen points it at the server before a
 * search, and cleanup resets it afterwards.
 */
#include "kandidaten.h"
#include "run.h"
#include "unterstuetzung/testserver.h"

#include <QtTest/QtTest>

#include <chrono>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace suchmaschine;

namespace {

// A file that cannot be opened gives an empty page, so a missing fixture only shows later, as a
// missing hit. LU_FIXTURES must be a string literal, because it is joined with the path at compile
// time.
QByteArray fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/suchmaschine/") + name);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

TestServer::Antwort html(const QByteArray& inhalt) {
  return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, inhalt);
}

// The title goes into the JSON unescaped, so it must not contain quotes or backslashes. The arg
// call applies to the last literal only, which leaves a %1 in a title alone, and it writes the
// price with a dot in any locale.
QByteArray produktseite(const QString& titel, double preis) {
  return (u"<html><head><script type=\"application/ld+json\">{\"@type\":\"Product\",\"name\":\""_s + titel +
          u"\",\"offers\":{\"price\":\"%1\",\"priceCurrency\":\"EUR\"}}</script></head></html>"_s.arg(preis))
      .toUtf8();
}

QByteArray trefferliste(const QStringList& pfade) {
  QByteArray text = "<html><body><ul>";
  for (const QString& p : pfade) text += "<li><a href=\"" + p.toUtf8() + "\">Artikel</a></li>";
  return text + "</ul></body></html>";
}

// A page that trickles in: a chunk a second keeps every read alive, so only the search's own
// deadlines can end the wait (a request alone would take 4 × its time-out per attempt).
TestServer::Antwort troepfelnd() {
  TestServer::Antwort a(200, {{u"Content-Type"_s, u"text/html"_s}}, QByteArray(60 * 16 * 1024, 'x'));
  a.stueckweise = true;
  a.stueck_pause_ms = 1000;
  return a;
}

QStringList titel_von(const std::vector<Fund>& liste) {
  QStringList t;
  for (const Fund& f : liste) t << f.titel;
  return t;
}

// The two engines on the loopback server; every query they get is kept.
struct Maschinen {
  // Guards anfragen, since engine queries may arrive at the same time. The tests read the list
  // without the lock, but only after the search has returned.
  std::mutex sperre;
  QStringList anfragen;
  // Read anew for each request, so a test can change it after einrichten. The default holds no
  // links, and the engines then add nothing to a search.
  QByteArray ddg_seite = "<html></html>";

  void einrichten(TestServer& server) {
    // The handler keeps a pointer to this object, so the object must not be moved or copied away
    // while the server can still call it.
    server.route(u"/ddg"_s, [this](const TestServer::Anfrage& a) {
      std::lock_guard s(sperre);
      // The request target is only a path with a query; the made-up host turns it into a full
      // address for parsing. The + signs are replaced by hand because FullyDecoded does not touch
      // them.
      anfragen << QUrlQuery(QUrl(u"http://x"_s + a.ziel)).queryItemValue(u"q"_s, QUrl::FullyDecoded).replace(u'+', u' ');
      return html(ddg_seite);
    }, u"suche.localhost"_s);
    // The second engine is down in each test that uses this, so these searches also have to cope
    // with one engine failing.
    server.route(u"/bing"_s, TestServer::Antwort(503), u"suche.localhost"_s);
    kandidaten::maschinen_setzen({{u"ddg"_s, server.adresse(u"suche.localhost"_s, u"/ddg?q={suche}"_s)},
                                  {u"bing"_s, server.adresse(u"suche.localhost"_s, u"/bing?q={suche}"_s)}});
  }
};

}  // namespace

class TestSuchmaschineRun : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { kandidaten::maschinen_zuruecksetzen(); }
  void begriff_data();
  void begriff();
  void leere_anfrage();
  void ganze_suche_freitext();
  void ganze_suche_artikel();
  void haengende_haendler_halten_nicht_auf();
  void haengende_seite_haelt_nicht_auf();
  void hoechstens_max_treffer();
  void abbruch_vor_beginn();
};

void TestSuchmaschineRun::begriff_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QString>("bezeichnung");
  QTest::addColumn<QString>("marke");
  QTest::addColumn<QString>("ean");
  QTest::addColumn<QString>("erwartet");
  // Without an article name the free term counts, and the brand is ignored.
  QTest::newRow("free text, trimmed") << u"  Milch 3,5% "_s << QString() << u"Marke"_s << QString() << u"Milch 3,5%"_s;
  // The name wins over the free term. Abbreviations are written out, TK becomes tiefgekuehlt, and
  // the sizes 7MM and 2,5KG drop out. The brand goes in front, trimmed but in its own spelling,
  // while the words of the name are normalised.
  QTest::newRow("a name makes it an article search")
      << u"egal"_s << u"POM.FRI.JULI.7MM TK 2,5KG"_s << u" Frostkönig "_s << QString()
      << u"Frostkönig pommes frites julienne tiefgekuehlt"_s;
  // Six usable words; the sixth, Premium, is cut off so that the query does not get too narrow.
  QTest::newRow("first five words") << QString() << u"Kaffee Bohnen Crema Aroma Spezial Premium"_s << QString() << QString()
                                    << u"kaffee bohnen crema aroma spezial"_s;
  // Removing the fillers would leave nothing to search for, so the name is used unchanged.
  QTest::newRow("only fillers: the name itself") << QString() << u"und 5 kg"_s << QString() << QString() << u"und 5 kg"_s;
  // The EAN becomes the term only when there is neither a free term nor a name.
  QTest::newRow("only an EAN") << QString() << QString() << QString() << u"4006381333931"_s << u"4006381333931"_s;
  // Blanks alone count as nothing and give an empty term, the case in which a search ends at once.
  QTest::newRow("nothing") << u"  "_s << QString() << QString() << QString() << QString();
}

void TestSuchmaschineRun::begriff() {
  QFETCH(QString, begriff);
  QFETCH(QString, bezeichnung);
  QFETCH(QString, marke);
  QFETCH(QString, ean);
  run::Anfrage a;
  a.begriff = begriff;
  a.bezeichnung = bezeichnung;
  a.marke = marke;
  a.ean = ean;
  QTEST(run::begriff_bilden(a), "erwartet");
}

void TestSuchmaschineRun::leere_anfrage() {
  TestServer server;
  // The retailer is reachable, so zero requests show that an empty term stops the search before
  // any contact. Not even a status is recorded.
  const auto e = run::suche({}, {{u"haendler-a.localhost"_s, server.adresse(u"haendler-a.localhost"_s, u"/suche"_s), false, {}}});
  QVERIFY(e.begriff.isEmpty());
  QVERIFY(e.treffer.empty());
  QVERIFY(e.haendler_status.empty());
  QVERIFY(e.browser_offen.isEmpty());
  QCOMPARE(server.anzahl_gesamt(), 0);
}

// Retailer A lists two fitting products, a cup, a tea and a missing page; B lists nothing,
// Metro needs the browser, D fails; the engine adds a shop that is not listed.
struct Welt {
  TestServer server;
  Maschinen maschinen;
  std::vector<treiber::Haendlereintrag> haendler;

  Welt() {
    const QString a = u"haendler-a.localhost"_s;
    // Five product links are listed, and all five count until their pages have been read. The last
    // one has no route, so its page yields no product.
    server.route(u"/suche"_s,
                 html(trefferliste({u"/p/kaffee-crema-1"_s, u"/p/kaffee-crema-2"_s, u"/p/kaffee-tasse-1"_s,
                                    u"/p/tee-gruen-11"_s, u"/p/fehlt-404-1"_s})),
                 a);
    server.route(u"/p/kaffee-crema-1"_s, html(fixture(u"produkt_graph.html"_s)), a);
    // Turns the television of the fixture into a fitting coffee. The searched texts must match the
    // file byte for byte, &quot; included: replace does nothing when it finds no match, and the
    // page would stay a television.
    server.route(u"/p/kaffee-crema-2"_s, html(fixture(u"produkt_microdata.html"_s).replace("Fernseher 55&quot; UHD", "Röstkaffee Crema Bohnen 500 g").replace("1.299,00", "5,99")), a);
    // Fits the term in every word but is merchandise, so the filter has to remove it. The tea
    // below fails on the term itself.
    server.route(u"/p/kaffee-tasse-1"_s, html(produktseite(u"Röstkaffee Crema Tasse"_s, 4.99)), a);
    server.route(u"/p/tee-gruen-11"_s, html(produktseite(u"Grüner Tee"_s, 2.49)), a);
    server.route(u"/suche"_s, html("<a href=\"/hilfe\">Hilfe</a>"), u"haendler-b.localhost"_s);
    // An answer of 503 is tried again, which is why this host counts twice in the request totals.
    server.route(u"/suche"_s, TestServer::Antwort(503), u"haendler-d.localhost"_s);
    server.route(u"/p/kaffee-crema-9"_s, html(produktseite(u"Röstkaffee Crema Premium"_s, 6.49)), u"fremd-laden.localhost"_s);
    // The engine offers one shop outside the retailer list and one page that retailer A lists too.
    // The second link checks that a page found on both ways is fetched only once.
    maschinen.ddg_seite = "<a href=\"/l/?uddg=" +
                          QUrl::toPercentEncoding(server.adresse(u"fremd-laden.localhost"_s, u"/p/kaffee-crema-9"_s)) +
                          "&amp;r=1\">x</a><a href=\"/l/?uddg=" +
                          QUrl::toPercentEncoding(server.adresse(a, u"/p/kaffee-crema-1"_s)) + "\">y</a>";
    maschinen.einrichten(server);
    // The Metro entry borrows the host of B with a path of its own, so a forbidden request to it
    // would reach this server and show up in the count for /metro-suche.
    haendler = {{a, server.adresse(a, u"/suche?q={suche}"_s), false, u"Katalog"_s},
                {u"haendler-b.localhost"_s, server.adresse(u"haendler-b.localhost"_s, u"/suche"_s), false, {}},
                {u"www.metro.de"_s, server.adresse(u"haendler-b.localhost"_s, u"/metro-suche"_s), true, {}},
                {u"haendler-d.localhost"_s, server.adresse(u"haendler-d.localhost"_s, u"/suche?q={suche}"_s), false, {}}};
  }
};

void TestSuchmaschineRun::ganze_suche_freitext() {
  Welt welt;
  QStringList gemeldet;
  run::Anfrage anfrage;
  anfrage.begriff = u"Röstkaffee Crema"_s;
  run::Optionen optionen;
  optionen.timeout = 2;
  // The callback gets the domain, the status and the number of links, joined here into one string
  // per report.
  const auto e = run::suche(anfrage, welt.haendler, optionen, [&](const QString& d, const QString& w, int n) {
    gemeldet << d + u' ' + w + u' ' + QString::number(n);
  });
  QCOMPARE(e.begriff, u"Röstkaffee Crema"_s);
  // Cup, tea and missing page are gone. The hit of the unlisted shop stands behind those of the
  // retailers.
  QCOMPARE(titel_von(e.treffer), (QStringList{u"Röstkaffee Crema Bohnen 500 g"_s, u"Röstkaffee Crema & Aroma 1 kg"_s,
                                              u"Röstkaffee Crema Premium"_s}));
  // The two flags are opposites here: a hit is either from a retailer in the list or from a
  // foreign shop.
  QVERIFY(!e.treffer[0].fremd && e.treffer[0].angelegt);
  QVERIFY(e.treffer[2].fremd && !e.treffer[2].angelegt);
  // The first hit is the rewritten fixture page, whose data is read from microdata and not from
  // JSON-LD.
  QCOMPARE(e.treffer[0].quelle, u"microdata"_s);
  QCOMPARE(e.browser_offen, QStringList{u"metro.de"_s});
  QCOMPARE(e.haendler_status.size(), size_t(4));
  // Retailer A listed five links, but the final status counts the two hits that survived the
  // filter.
  QCOMPARE(e.haendler_status.at(u"haendler-a.localhost"_s), (run::Status{u"ok"_s, 2}));
  QCOMPARE(e.haendler_status.at(u"haendler-b.localhost"_s), (run::Status{u"leer"_s, 0}));
  QCOMPARE(e.haendler_status.at(u"metro.de"_s), (run::Status{u"braucht_browser"_s, 0}));
  QCOMPARE(e.haendler_status.at(u"haendler-d.localhost"_s), (run::Status{u"nicht_erreichbar"_s, 0}));
  // Progress shows the statuses as they were set, before the filter recounted them.
  gemeldet.sort();
  // Sorted first, because retailers may finish in any order.
  QCOMPARE(gemeldet, (QStringList{u"haendler-a.localhost ok 5"_s, u"haendler-b.localhost leer 0"_s,
                                  u"haendler-d.localhost nicht_erreichbar 0"_s, u"metro.de braucht_browser 0"_s}));
  QCOMPARE(welt.server.anzahl(u"/metro-suche"_s), 0);
  QCOMPARE(welt.server.anzahl(u"/suche"_s), 1 + 1 + 2);  // D was asked twice (503)
  // One query limited to the retailers and one open query. Only the first engine's route records
  // what it is asked, so the second does not appear here.
  QCOMPARE(welt.maschinen.anfragen.size(), 2);
  // Metro is absent from the site list: its pages need the browser, so links to them would be of
  // no use here.
  QVERIFY(welt.maschinen.anfragen.contains(
      u"Röstkaffee Crema (site:haendler-a.localhost OR site:haendler-b.localhost OR site:haendler-d.localhost)"_s));
  QVERIFY(welt.maschinen.anfragen.contains(u"Röstkaffee Crema"_s));
  QCOMPARE(welt.server.anzahl(u"/p/kaffee-crema-1"_s), 1);  // found twice, fetched once
}

void TestSuchmaschineRun::ganze_suche_artikel() {
  Welt welt;
  run::Anfrage anfrage;
  // Must have no effect, because the article name below takes precedence; the expected term is
  // built from brand and name, with 1kg left out.
  anfrage.begriff = u"wird nicht benutzt"_s;
  anfrage.bezeichnung = u"Röstkaffee Crema 1kg"_s;
  anfrage.marke = u"Bohnenglück"_s;
  anfrage.ean = u"4006381333931"_s;
  run::Optionen optionen;
  optionen.timeout = 2;
  // Removes hits from unlisted shops and also saves the open query, which is why a single engine
  // query is expected at the end.
  optionen.fremde_zeigen = false;
  const auto e = run::suche(anfrage, welt.haendler, optionen);
  QCOMPARE(e.begriff, u"Bohnenglück roestkaffee crema"_s);
  QVERIFY(!e.treffer.empty());
  QCOMPARE(e.treffer[0].titel, u"Röstkaffee Crema & Aroma 1 kg"_s);
  // The number has to come from the product page itself, as the retailer's result list holds
  // nothing but links.
  QVERIFY(e.treffer[0].gruende.contains(u"EAN stimmt überein"_s));
  QCOMPARE(e.treffer[0].stufe, u"sehr sicher"_s);
  for (const Fund& f : e.treffer) QVERIFY2(!f.fremd, qPrintable(f.titel));
  QCOMPARE(welt.maschinen.anfragen.size(), 1);  // the combined query only
}

void TestSuchmaschineRun::haengende_haendler_halten_nicht_auf() {
  TestServer server;
  Maschinen maschinen;
  maschinen.einrichten(server);
  std::vector<treiber::Haendlereintrag> haendler;
  for (int i = 1; i <= 8; ++i) {
    const QString host = u"haengt-%1.localhost"_s.arg(i);
    // Four hosts of each kind: odd numbers get the empty reply with its last argument set, even
    // numbers the trickling page.
    server.route(u"/suche"_s, i % 2 ? TestServer::Antwort(200, {}, {}, 0, true) : troepfelnd(), host);
    haendler.push_back({host, server.adresse(host, u"/suche?q={suche}"_s), false, {}});
  }
  run::Anfrage anfrage;
  anfrage.begriff = u"Kaffee"_s;
  run::Optionen optionen;
  optionen.timeout = 2;
  // The time-out above applies to a single read, this one to the retailers as a whole. A trickling
  // request alone could last 4 × 2 = 8 s per attempt, more than the 6 s allowed below, so the test
  // passes only if this deadline takes effect.
  optionen.haendler_timeout = 2;
  // Keeps the open web query out, so the measured time belongs to the retailers.
  optionen.fremde_zeigen = false;
  // steady_clock does not jump when the system time is changed, which would spoil the measurement.
  const auto anfang = std::chrono::steady_clock::now();
  const auto e = run::suche(anfrage, haendler, optionen);
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  // Six run, two wait in the queue; all eight end at the deadline of 2 s, far below what the
  // requests would take on their own.
  QVERIFY2(dauer < std::chrono::seconds(6), "the whole search waited for hanging retailers");
  QCOMPARE(e.haendler_status.size(), size_t(8));
  // Retailers still waiting in the queue at the deadline also need a status; they must not be
  // missing from the map.
  for (const auto& [domain, status] : e.haendler_status) QCOMPARE(status, (run::Status{u"nicht_erreichbar"_s, 0}));
  QVERIFY(e.treffer.empty());
}

void TestSuchmaschineRun::haengende_seite_haelt_nicht_auf() {
  TestServer server;
  Maschinen maschinen;
  maschinen.einrichten(server);
  const QString host = u"laden.localhost"_s;
  // The hanging page is listed first, so the good one behind it is only found if pages do not wait
  // for each other.
  server.route(u"/suche"_s, html(trefferliste({u"/p/haengt-lange"_s, u"/p/kaffee-gut-1"_s})), host);
  server.route(u"/p/haengt-lange"_s, troepfelnd(), host);
  server.route(u"/p/kaffee-gut-1"_s, html(produktseite(u"Kaffee gemahlen"_s, 3.99)), host);
  run::Anfrage anfrage;
  anfrage.begriff = u"Kaffee"_s;
  run::Optionen optionen;
  optionen.timeout = 2;
  optionen.haendler_timeout = 2;
  const auto anfang = std::chrono::steady_clock::now();
  const auto e = run::suche(anfrage, {{host, server.adresse(host, u"/suche?q={suche}"_s), false, {}}}, optionen);
  // Here the retailer answers at once and only a product page hangs. The limit of 6 s again lies
  // below the 8 s a trickling request could take by itself.
  QVERIFY2(std::chrono::steady_clock::now() - anfang < std::chrono::seconds(6), "the page fetch waited for a trickling page");
  QCOMPARE(titel_von(e.treffer), QStringList{u"Kaffee gemahlen"_s});
  // One lost page does not make the retailer unreachable; the status stays ok and counts the page
  // that could be read.
  QCOMPARE(e.haendler_status.at(host), (run::Status{u"ok"_s, 1}));
}

void TestSuchmaschineRun::hoechstens_max_treffer() {
  TestServer server;
  Maschinen maschinen;
  maschinen.einrichten(server);
  // Every host serves the same product list; the price comes from the path.
  server.route(u"/suche"_s, [](const TestServer::Anfrage& a) {
    const QString n = a.host.section(u'.', 0, 0).mid(1);  // "h3.localhost" → "3"
    QStringList pfade;
    for (int i = 0; i < 8; ++i) pfade << u"/p/kaffee-%1-%2"_s.arg(n).arg(i);
    return html(trefferliste(pfade));
  });
  // Numbers run from 0 to 31 and the price is 40 minus the number, so number 31 is the cheapest at
  // 9 and number 0 costs 40. The median is 24.5, so no price comes near four times that and none
  // is capped.
  for (int h = 0; h < 4; ++h)
    for (int i = 0; i < 8; ++i)
      server.route(u"/p/kaffee-%1-%2"_s.arg(h).arg(i), html(produktseite(u"Kaffee Bohnen Sorte %1"_s.arg(h * 8 + i), 40 - (h * 8 + i))));
  std::vector<treiber::Haendlereintrag> haendler;
  for (int h = 0; h < 4; ++h) {
    const QString host = u"h%1.localhost"_s.arg(h);
    haendler.push_back({host, server.adresse(host, u"/suche?q={suche}"_s), false, {}});
  }
  run::Anfrage anfrage;
  anfrage.begriff = u"Kaffee Bohnen"_s;
  run::Optionen optionen;
  optionen.timeout = 2;
  // 32 hits fit the term, so this limit really cuts the list.
  optionen.max_treffer = 10;
  const auto e = run::suche(anfrage, haendler, optionen);
  QStringList erwartet;
  // Equal points leave the price to decide: numbers 31 down to 22 cost 9 to 18.
  for (int i = 31; i >= 22; --i) erwartet << u"Kaffee Bohnen Sorte %1"_s.arg(i);  // the ten cheapest
  QCOMPARE(titel_von(e.treffer), erwartet);
  // The statuses count every kept hit, not only those returned.
  for (int h = 0; h < 4; ++h) QCOMPARE(e.haendler_status.at(u"h%1.localhost"_s.arg(h)), (run::Status{u"ok"_s, 8}));
}

void TestSuchmaschineRun::abbruch_vor_beginn() {
  Welt welt;
  run::Anfrage anfrage;
  anfrage.begriff = u"Röstkaffee"_s;
  // The last argument is asked whether to stop and says yes from the start. The progress callback
  // is left empty, so the search has to manage without one.
  const auto e = run::suche(anfrage, welt.haendler, {}, {}, [] { return true; });
  QVERIFY(e.treffer.empty());
  // Known from the retailer list without any request, so it is reported even when the search is
  // stopped. With an empty term, by contrast, this list stays empty.
  QCOMPARE(e.browser_offen, QStringList{u"metro.de"_s});
  // Covers the engines and product pages too, as they all live on this one server.
  QCOMPARE(welt.server.anzahl_gesamt(), 0);
}

QTEST_GUILESS_MAIN(TestSuchmaschineRun)

#include "test_suchmaschine_run.moc"

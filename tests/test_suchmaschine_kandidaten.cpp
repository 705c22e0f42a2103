/*
 * Checks how candidate links for a search are gathered, from a retailer's own search page and from
 * search engines. The network tests talk to a local TestServer, so they can compare the number and
 * the wording of requests as well as the links. A slot with a matching _data function runs once
 * per row of that table. The engine list set by maschinen_setzen lives outside the test object, so
 * cleanup has to reset it between tests.
 */
#include "kandidaten.h"
#include "treiber.h"
#include "unterstuetzung/testserver.h"

#include <QtTest/QtTest>

using namespace Qt::StringLiterals;
using namespace suchmaschine;

namespace {

TestServer::Antwort html(const QByteArray& inhalt) {
  return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, inhalt);
}

QByteArray ddg_seite(const QStringList& ziele) {
  QByteArray text = "<html><body>";
  for (const QString& z : ziele)
    text += "<a class=\"result__a\" href=\"//duckduckgo.com/l/?uddg=" + QUrl::toPercentEncoding(z) + "&amp;rut=x\">T</a>\n";
  return text + "</body></html>";
}

}  // namespace

class TestSuchmaschineKandidaten : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after every test function and every data row, failed ones included.
  // Otherwise the next test could ask engine addresses whose server is already gone.
  void cleanup() { kandidaten::maschinen_zuruecksetzen(); }
  void such_adresse_data();
  void such_adresse();
  void treiber_data();
  void treiber();
  void fuer_treiber_data();
  void fuer_treiber();
  void maschinenlinks_data();
  void maschinenlinks();
  void per_suchmaschine_je_host();
  void per_domains_begrenzt();
};

void TestSuchmaschineKandidaten::such_adresse_data() {
  QTest::addColumn<QString>("vorlage");
  QTest::addColumn<QString>("adresse");
  // All placeholders are filled, not just the first. The blank becomes +, the comma %2C and the
  // percent sign %25.
  QTest::newRow("placeholder, twice") << u"https://a.test/s?q={suche}&again={suche}"_s
                                      << u"https://a.test/s?q=Milch+3%2C5%25&again=Milch+3%2C5%25"_s;
  // Without a placeholder the term is appended as q, joined with & if the address already has a
  // query and with ? if it has none.
  QTest::newRow("with a query") << u"https://a.test/s?x=1"_s << u"https://a.test/s?x=1&q=Milch+3%2C5%25"_s;
  QTest::newRow("without a query") << u"https://a.test/s"_s << u"https://a.test/s?q=Milch+3%2C5%25"_s;
  // An empty template stays empty instead of turning into a bare ?q=, which lets a caller tell
  // that there is no search.
  QTest::newRow("empty") << QString() << QString();
}

void TestSuchmaschineKandidaten::such_adresse() {
  QFETCH(QString, vorlage);
  // The blanks around the term are missing from the expected addresses, so trimming has to come
  // before encoding.
  QTEST(kandidaten::such_adresse(vorlage, u"  Milch 3,5% "_s), "adresse");
}

void TestSuchmaschineKandidaten::treiber_data() {
  QTest::addColumn<QString>("domain");
  QTest::addColumn<bool>("browser");
  QTest::addColumn<bool>("gross");
  QTest::addColumn<QString>("hinweis");
  QTest::addColumn<QString>("cookie");
  QTest::newRow("wholesale needs the browser") << u"www.METRO.de"_s << true << true
                                               << u"Preise erst nach Anmeldung; netto"_s << QString();
  // Only the cookie comes from the domain here; the note of the entry is kept.
  QTest::newRow("consent cookie") << u"hit.de"_s << false << false << u"Katalog"_s << u"cookieConsent=true"_s;
  QTest::newRow("note replaced") << u"lidl.de"_s << false << false << u"Lebensmittel oft ohne Onlinepreis"_s << QString();
  QTest::newRow("generic") << u"www.kaffee-laden.test"_s << false << false << u"Katalog"_s << QString();
}

void TestSuchmaschineKandidaten::treiber() {
  QFETCH(QString, domain);
  // The flag is false and the note is Katalog for each row, so the true flags and the other notes
  // in the table can only come from the domain.
  const Treiber t = treiber::aus_haendler({domain, u"https://x.test/s?q={suche}"_s, false, u"Katalog"_s});
  QCOMPARE(t.domain, domain.toLower().remove(u"www."_s));
  QCOMPARE(t.such_url, u"https://x.test/s?q={suche}"_s);
  QTEST(t.braucht_browser, "browser");
  QTEST(t.grosshandel, "gross");
  QTEST(t.hinweis, "hinweis");
  QStringList cookies;
  for (const auto& [n, w] : t.cookies) cookies << n + u'=' + w;
  // A driver without cookies gives an empty string, which compares equal to the null QString in
  // the table.
  QTEST(cookies.join(u';'), "cookie");
}

void TestSuchmaschineKandidaten::fuer_treiber_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("status");
  QTest::addColumn<int>("links");
  QTest::addColumn<int>("anfragen");
  QTest::newRow("links found") << u"treffer"_s << kandidaten::OK << 2 << 1;
  QTest::newRow("no product links") << u"leer"_s << kandidaten::LEER << 0 << 1;
  // A 404 is final and costs one request, unlike the 503 in the whole-search test, which is asked
  // for twice.
  QTest::newRow("result page fails") << u"kaputt"_s << kandidaten::NICHT_ERREICHBAR << 0 << 1;
  QTest::newRow("no search address") << QString() << kandidaten::KEINE_SUCHE << 0 << 0;
  QTest::newRow("needs the browser") << u"browser"_s << kandidaten::BRAUCHT_BROWSER << 0 << 0;
}

void TestSuchmaschineKandidaten::fuer_treiber() {
  QFETCH(QString, fall);
  TestServer server;
  // Three links, two of them counted: the file: target is no web address and must not become a
  // candidate.
  server.route(u"/treffer"_s, html("<a href=\"/p/100001\">1</a><a href=\"/p/100002\">2</a><a href=\"file:///p/100003\">3</a>"));
  server.route(u"/leer"_s, html("<a href=\"/hilfe\">Hilfe</a>"));
  server.route(u"/kaputt"_s, TestServer::Antwort(404));
  Treiber t;
  t.domain = u"127.0.0.1"_s;
  // The case name doubles as the path, so "leer" leads to /leer?q={suche}. For the empty case the
  // address stays unset.
  if (!fall.isEmpty() && fall != u"browser"_s) t.such_url = server.basis() + u'/' + fall + u"?q={suche}"_s;
  // This address would deliver links, so zero requests prove that the browser flag is checked
  // before anything is fetched.
  if (fall == u"browser"_s) {
    t.such_url = server.basis() + u"/treffer"_s;
    t.braucht_browser = true;
  }
  t.cookies = {{u"cookieConsent"_s, u"true"_s}};
  const auto e = kandidaten::fuer_treiber(u"Kaffee Bohnen"_s, t, 2);
  QTEST(e.status, "status");
  QTEST(static_cast<int>(e.links.size()), "links");
  QTEST(server.anzahl_gesamt(), "anfragen");
  if (fall == u"treffer"_s) {
    // The page holds the relative /p/100001; the result is resolved against the address of the
    // page.
    QCOMPARE(e.links.first(), server.basis() + u"/p/100001"_s);
    const auto anfrage = server.letzte_anfrage(u"/treffer"_s);
    QCOMPARE(anfrage->ziel, u"/treffer?q=Kaffee+Bohnen"_s);
  }
}

void TestSuchmaschineKandidaten::maschinenlinks_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QStringList>("links");
  QTest::newRow("uddg targets, decoded")
      << u"<a href=\"/l/?uddg=https%3A%2F%2Fa.test%2Fp%2F1%3Fx%3D%C3%A4&amp;rut=1\"></a>"
         "<a href='/l/?uddg=https%3A%2F%2Fb.test%2F'></a><a href=\"https://c.test/\"></a>"_s
      << QStringList{u"https://a.test/p/1?x=ä"_s, u"https://b.test/"_s};
  // In the fallback, tag and attribute names match in any case, the fragment #x is cut off and
  // &amp; becomes &. Relative and javascript: links drop out.
  QTest::newRow("absolute hrefs without uddg")
      << u"<A HREF=\"https://a.test/p/1#x\"></A><a href='http://b.test/?a=1&amp;b=2'></a><a href=\"/rel\"></a>"
         "<a href=\"javascript:x\"></a>"_s
      << QStringList{u"https://a.test/p/1"_s, u"http://b.test/?a=1&b=2"_s};
}

void TestSuchmaschineKandidaten::maschinenlinks() {
  QFETCH(QString, html);
  QTEST(kandidaten::links_aus_maschine(html), "links");
}

void TestSuchmaschineKandidaten::per_suchmaschine_je_host() {
  TestServer server;
  server.route(u"/ddg"_s, html(ddg_seite({u"https://laden.test/p/1"_s, u"https://www.laden.test/p/2"_s,
                                          u"https://laden.test/p/3"_s, u"file:///etc/passwd"_s,
                                          u"https://www.bing.com/x"_s, u"https://anderer.test/p/9"_s})));
  server.route(u"/bing"_s, html("<a href=\"https://laden.test/p/1\"></a><a href=\"https://dritter.test/p/5\"></a>"));
  kandidaten::maschinen_setzen({{u"ddg"_s, server.basis() + u"/ddg?q={suche}"_s}, {u"bing"_s, server.basis() + u"/bing?q={suche}"_s}});
  const QStringList links = kandidaten::per_suchmaschine(u"Kaffee"_s, u"laden.test"_s, 12, 2, 2);
  // Links keep the order of the engines. The second engine repeats /p/1, which is not listed
  // again, and adds only dritter.test.
  QCOMPARE(links, (QStringList{u"https://laden.test/p/1"_s, u"https://www.laden.test/p/2"_s, u"https://anderer.test/p/9"_s,
                               u"https://dritter.test/p/5"_s}));
  QCOMPARE(server.letzte_anfrage(u"/ddg"_s)->ziel, u"/ddg?q=Kaffee+site%3Aladen.test"_s);
  // Same pages without a domain, but with a limit of 2 in place of 12, which cuts the four
  // possible links.
  QCOMPARE(kandidaten::per_suchmaschine(u"Kaffee"_s, {}, 2, 2, 2).size(), 2);
}

void TestSuchmaschineKandidaten::per_domains_begrenzt() {
  TestServer server;
  server.route(u"/ddg"_s, html(ddg_seite({u"https://shop.d1.test/p/1"_s, u"https://d1.test/p/2"_s, u"https://fremd.test/p/3"_s,
                                          u"https://d13.test/p/4"_s, u"https://xd1.test/p/5"_s})));
  // One engine failing must not cost the links of the other.
  server.route(u"/bing"_s, TestServer::Antwort(503));
  kandidaten::maschinen_setzen({{u"ddg"_s, server.basis() + u"/ddg?q={suche}"_s}, {u"bing"_s, server.basis() + u"/bing?q={suche}"_s}});
  // The blank entry takes up none of the twelve places: d12 is the thirteenth entry of the list
  // and is still searched.
  QStringList domains{u"WWW.D1.test"_s, u" "_s};
  for (int i = 2; i <= 15; ++i) domains << u"d%1.test"_s.arg(i);
  const QStringList links = kandidaten::per_domains(u"Tee"_s, domains, 30, 4, 2);
  // d13 is past the first twelve; a subdomain counts, a host that only ends in the name does not.
  QCOMPARE(links, (QStringList{u"https://shop.d1.test/p/1"_s, u"https://d1.test/p/2"_s}));
  QStringList sites;
  for (int i = 1; i <= 12; ++i) sites << u"site:d%1.test"_s.arg(i);
  // FullyDecoded leaves + as it is, so the blanks have to be restored by hand before comparing.
  QCOMPARE(QUrlQuery(QUrl(server.basis() + server.letzte_anfrage(u"/ddg"_s)->ziel)).queryItemValue(u"q"_s, QUrl::FullyDecoded).replace(u'+', u' '),
           u"Tee ("_s + sites.join(u" OR "_s) + u')');
  QVERIFY(kandidaten::per_domains(u"Tee"_s, {u""_s, u"www."_s}).isEmpty());
}

// Needs no display, as it runs on QCoreApplication. The .moc include below is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSuchmaschineKandidaten)

#include "test_suchmaschine_kandidaten.moc"

#include "rewe_diag.h"
#include "rewe_http.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"

#include "db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest/QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString PFAD = u"/shop/productList"_s;

// One product tile as the shop renders it; an empty price block text leaves the block out.
QString kachel(int id, const QString& titel, const QString& preisblock = {}, bool link = true) {
  QString aus = u"<div id=\"plr-%1\" class=\"tile\">"_s.arg(id);
  if (link) aus += u"<a href=\"/shop/p/artikel-%1/%1\">"_s.arg(id);
  aus += u"<h4 id=\"plr-%1-title\" class=\"t\">%2</h4>"_s.arg(id).arg(titel);
  if (link) aus += u"</a>"_s;
  if (!preisblock.isEmpty()) aus += u"<div id=\"plr-%1-price\"><span>%2</span></div>"_s.arg(id).arg(preisblock);
  return aus + u"</div>"_s;
}

QString seite(const QString& kacheln, const QString& daten = {}) {
  return u"<!doctype html><html><head><meta charset=\"utf-8\"></head><body><main>"_s + kacheln +
         u"</main><script>window.__STATE__=%1</script></body></html>"_s.arg(daten.isEmpty() ? u"{}"_s : daten);
}

QString kacheln(int n) {
  QString aus;
  for (int i = 1; i <= n; ++i) aus += kachel(1000 + i, u"Artikel %1"_s.arg(i), u"%1,99 €"_s.arg(i));
  return aus;
}

// A hit as "titel|url|preis|hinweis".
QString kurz(const Markttreffer& t) {
  return QStringList{t.titel, t.url, t.preis ? QString::number(*t.preis, 'f', 2) : u"-"_s,
                     t.preis_hinweis.value_or(u"-"_s)}
      .join(u'|');
}

QStringList kurz(const std::vector<Markttreffer>& liste) {
  QStringList aus;
  for (const auto& t : liste) aus << kurz(t);
  return aus;
}

}  // namespace

class TestReweHttp : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void treffer_lesen_data();
  void treffer_lesen();
  void suche_kappt_auf_vierzig();
  void suche_leer_data();
  void suche_leer();
  void kopfzeilen_in_reihenfolge();
  void suchadresse();
  void kodierung_data();
  void kodierung();
  void entpacken_data();
  void entpacken();
  void zeitlimit();
  void diagnose();
};

void TestReweHttp::cleanup() { rewe_http::such_url_setzen({}); }

void TestReweHttp::treffer_lesen_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QStringList>("erwartet");
  const QString P = u"https://www.rewe.de/shop/p/artikel-"_s;
  QTest::newRow("preisblock") << seite(kachel(1, u"Milch"_s, u"1,99 €"_s))
                              << QStringList{u"Milch|"_s + P + u"1/1|1.99|-"_s};
  QTest::newRow("preisblock mit nbsp") << seite(kachel(1, u"Milch"_s, u"1.99&nbsp;€"_s))
                                       << QStringList{u"Milch|"_s + P + u"1/1|1.99|-"_s};
  QTest::newRow("preisblock mit entity") << seite(kachel(1, u"Milch"_s, u"12,49&#8364;"_s))
                                         << QStringList{u"Milch|"_s + P + u"1/1|12.49|-"_s};
  QTest::newRow("preisblock mit tausenderpunkt") << seite(kachel(1, u"Kaffeevollautomat"_s, u"ab 1.234,56&euro;"_s))
                                               << QStringList{u"Kaffeevollautomat|"_s + P + u"1/1|1234.56|-"_s};
  QTest::newRow("preisdaten vor preisblock")
      << seite(kachel(1, u"Milch"_s, u"1,99 €"_s), u"{\"products\":[{\"id\":\"1\",\"name\":\"x\",\"price\":\"1.49\"}]}"_s)
      << QStringList{u"Milch|"_s + P + u"1/1|1.49|-"_s};
  // The price of another object does not belong to the id.
  QTest::newRow("preisdaten nur im selben objekt")
      << seite(kachel(1, u"Milch"_s), u"{\"a\":{\"id\":\"1\"},\"b\":{\"price\":\"1.49\"}}"_s)
      << QStringList{u"Milch|"_s + P + u"1/1|-|standort"_s};
  QTest::newRow("erster preis einer id")
      << seite(kachel(1, u"Milch"_s), u"[{\"id\":\"1\",\"price\":\"1.29\"},{\"id\":\"1\",\"price\":\"9.99\"}]"_s)
      << QStringList{u"Milch|"_s + P + u"1/1|1.29|-"_s};
  QTest::newRow("ohne preis") << seite(kachel(1, u"Milch"_s)) << QStringList{u"Milch|"_s + P + u"1/1|-|standort"_s};
  QTest::newRow("entities") << seite(kachel(1, u" Milch &amp; Honig "_s, u"2,49 €"_s))
                            << QStringList{u"Milch & Honig|"_s + P + u"1/1|2.49|-"_s};
  QTest::newRow("ohne link") << seite(kachel(1, u"Milch"_s, u"1,99 €"_s, false)) << QStringList{u"Milch||1.99|-"_s};
  QTest::newRow("leerer titel") << seite(kachel(1, u" &nbsp; "_s, u"1,99 €"_s) + kachel(2, u"Quark"_s, u"0,99 €"_s))
                                << QStringList{u"Quark|"_s + P + u"2/2|0.99|-"_s};
  // The footer after </main> is no part of the last tile.
  QTest::newRow("kachel endet an main")
      << u"<body><main>"_s + kachel(1, u"Milch"_s) + u"</main><div id=\"plr-9-price\">5,55 €</div></body>"_s
      << QStringList{u"Milch|"_s + P + u"1/1|-|standort"_s};
  QTest::newRow("keine kacheln") << seite(u"<p>Nichts gefunden</p>"_s) << QStringList{};
}

void TestReweHttp::treffer_lesen() {
  QFETCH(QString, html);
  QFETCH(QStringList, erwartet);
  QCOMPARE(kurz(rewe_http::treffer_lesen(html)), erwartet);
}

void TestReweHttp::suche_kappt_auf_vierzig() {
  TestServer server;
  const QString html = seite(kacheln(55));
  server.route(PFAD, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, html.toUtf8()));
  rewe_http::such_url_setzen(server.basis() + PFAD + u"?search={suche}"_s);
  QCOMPARE(rewe_http::treffer_lesen(html).size(), 55u);
  const auto treffer = rewe_http::suche(u"Artikel"_s);
  QCOMPARE(treffer.size(), 40u);
  QCOMPARE(kurz(treffer.back()), u"Artikel 40|https://www.rewe.de/shop/p/artikel-1040/1040|40.99|-"_s);
  QCOMPARE(rewe_http::suche(u"Artikel"_s, rewe_http::TIMEOUT_MS, 3).size(), 3u);
}

void TestReweHttp::suche_leer_data() {
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("anfragen");
  QTest::newRow("sperre 403") << u"Milch"_s << 403 << 1;
  QTest::newRow("serverfehler") << u"Milch"_s << 500 << 1;
  QTest::newRow("leerer begriff") << u"  "_s << 200 << 0;
}

void TestReweHttp::suche_leer() {
  QFETCH(QString, begriff);
  QFETCH(int, status);
  QFETCH(int, anfragen);
  TestServer server;
  server.route(PFAD, TestServer::Antwort(status, {{u"Content-Type"_s, u"text/html"_s}}, seite(kacheln(3)).toUtf8()));
  rewe_http::such_url_setzen(server.basis() + PFAD + u"?search={suche}"_s);
  QVERIFY(rewe_http::suche(begriff).empty());
  QCOMPARE(server.anzahl(PFAD), anfragen);
}

void TestReweHttp::kopfzeilen_in_reihenfolge() {
  TestServer server;
  server.route(PFAD, TestServer::Antwort(200, {}, seite(kacheln(1)).toUtf8()));
  rewe_http::such_url_setzen(server.basis() + PFAD + u"?search={suche}"_s);
  QCOMPARE(rewe_http::suche(u"Milch"_s, 5000, 40, rewe_http::Cookies{{u"_rdfa"_s, u"m1"_s}, {u"ses"_s, u"x y"_s}}).size(),
           1u);
  QStringList gesendet;
  for (const auto& [name, wert] : server.letzte_kopfzeilen(PFAD))
    if (name.compare(u"Host"_s, Qt::CaseInsensitive) != 0) gesendet << name + u": "_s + wert;
  const QStringList erwartet = {
      u"User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/122.0.0.0 Safari/537.36"_s,
      u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_s,
      u"Accept-Language: de-DE,de;q=0.9,en;q=0.5"_s,
      u"Accept-Encoding: gzip, deflate"_s,
      u"Connection: keep-alive"_s,
      u"Upgrade-Insecure-Requests: 1"_s,
      u"sec-ch-ua: \"Chromium\";v=\"122\", \"Not(A:Brand\";v=\"24\", \"Google Chrome\";v=\"122\""_s,
      u"sec-ch-ua-mobile: ?0"_s,
      u"sec-ch-ua-platform: \"Windows\""_s,
      u"Sec-Fetch-Dest: document"_s,
      u"Sec-Fetch-Mode: navigate"_s,
      u"Sec-Fetch-Site: none"_s,
      u"Sec-Fetch-User: ?1"_s,
      u"Cookie: _rdfa=m1; ses=x y"_s,
  };
  QCOMPARE(gesendet, erwartet);

  // Without cookies, no cookie header.
  QCOMPARE(rewe_http::suche(u"Milch"_s).size(), 1u);
  QCOMPARE(server.letzte_kopfzeilen(PFAD).size(), 14u);  // Host and the 13
}

void TestReweHttp::suchadresse() {
  QCOMPARE(rewe_http::such_url(u"  Milch & Honig 1,5% "_s),
           u"https://www.rewe.de/shop/productList?search=Milch+%26+Honig+1%2C5%25"_s);
  QCOMPARE(rewe_http::such_url(u"Crème brûlée~_.-"_s),
           u"https://www.rewe.de/shop/productList?search=Cr%C3%A8me+br%C3%BBl%C3%A9e~_.-"_s);
}

void TestReweHttp::kodierung_data() {
  QTest::addColumn<QString>("kodierung");
  QTest::addColumn<QByteArray>("inhalt");
  QTest::addColumn<int>("treffer");
  const QByteArray drei = seite(kacheln(3)).toUtf8();
  // Well compressible padding: small on the wire, over the cap once inflated.
  const QByteArray polster = QByteArray(rewe_http::MAX + 1000, 'x');
  const QByteArray kacheln_hinten = "<body><main>" + polster + kacheln(3).toUtf8() + "</main></body>";
  const QByteArray kacheln_vorn = "<body><main>" + kacheln(3).toUtf8() + polster + kacheln(2).toUtf8() + "</main></body>";
  QTest::newRow("ohne") << u""_s << drei << 3;
  QTest::newRow("gzip") << u"gzip"_s << drei << 3;
  QTest::newRow("deflate") << u"deflate"_s << drei << 3;
  QTest::newRow("gzip ueber der grenze entpackt") << u"gzip"_s << kacheln_hinten << 0;
  QTest::newRow("deflate ueber der grenze entpackt") << u"deflate"_s << kacheln_hinten << 0;
  // A body cut at the cap still gives the tiles before the cut.
  QTest::newRow("gzip abgeschnitten") << u"gzip"_s << kacheln_vorn << 3;
  QTest::newRow("roh abgeschnitten") << u""_s << kacheln_vorn << 3;
  QTest::newRow("roh ueber der grenze") << u""_s << kacheln_hinten << 0;
}

void TestReweHttp::kodierung() {
  QFETCH(QString, kodierung);
  QFETCH(QByteArray, inhalt);
  QFETCH(int, treffer);
  TestServer server;
  server.route(PFAD, TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html"_s}}, inhalt, 0, false, kodierung));
  rewe_http::such_url_setzen(server.basis() + PFAD + u"?search={suche}"_s);
  QCOMPARE(static_cast<int>(rewe_http::suche(u"Artikel"_s).size()), treffer);
}

void TestReweHttp::entpacken_data() {
  QTest::addColumn<QString>("kopf");
  QTest::addColumn<QByteArray>("roh");
  QTest::addColumn<QByteArray>("erwartet");
  const QByteArray text = "<h4>Milch</h4>";
  const QByteArray zlib = qCompress(text).mid(4);  // without Qt's length prefix: a zlib stream
  QTest::newRow("deflate, gross geschrieben") << u"DEFLATE"_s << zlib << text;
  QTest::newRow("kaputt wie gekommen") << u"gzip"_s << QByteArray("kein gzip") << QByteArray("kein gzip");
  QTest::newRow("unbekannte kodierung") << u"br"_s << zlib << zlib;
  QTest::newRow("ohne kodierung") << u""_s << text << text;
}

void TestReweHttp::entpacken() {
  QFETCH(QString, kopf);
  QFETCH(QByteArray, roh);
  QFETCH(QByteArray, erwartet);
  QCOMPARE(rewe_http::_entpacken(roh, kopf), erwartet);
}

void TestReweHttp::zeitlimit() {
  TestServer server;
  server.route(PFAD, TestServer::Antwort(200, {}, seite(kacheln(1)).toUtf8(), 0, true));
  rewe_http::such_url_setzen(server.basis() + PFAD + u"?search={suche}"_s);
  QElapsedTimer uhr;
  uhr.start();
  QVERIFY(rewe_http::suche(u"Milch"_s, 300).empty());
  QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
}

void TestReweHttp::diagnose() {
  TestDatenordner ordner;
  const QDir daten(db::data_dir());
  QVERIFY(daten.mkpath(u"."_s));
  const QString log = daten.filePath(u"rewe_diag.txt"_s);
  marktsuche::_rewe_diag(u"ohne Schalter"_s);
  QVERIFY(!QFile::exists(log));

  QFile schalter(daten.filePath(u"rewe_diag_an.txt"_s));
  QVERIFY(schalter.open(QIODevice::WriteOnly));
  schalter.close();
  marktsuche::_rewe_diag(u"--- REWE 'Milch' @ 10:00:00 ---"_s);
  marktsuche::_rewe_diag(u"  Profil Standard  grün"_s);
  QFile datei(log);
  QVERIFY(datei.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(datei.readAll()), u"--- REWE 'Milch' @ 10:00:00 ---\n  Profil Standard  grün\n"_s);
}

QTEST_GUILESS_MAIN(TestReweHttp)
#include "test_rewe_http.moc"

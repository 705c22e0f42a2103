/*
 * Fetches pages from a local TestServer through seite::holen and seite::holen_viele and compares
 * text, headers and request counts with what the server was told to send. Each test builds its own
 * server, registers its routes and only then fetches, so routes and counts never carry over from
 * one test to the next. The one state that outlives a fetch is the CA file set in netz, which the
 * TLS test puts back itself. Slots ending in _data build the tables; Qt then runs the slot of the
 * same name once per row.
 */
#include "seite.h"
#include "netz.h"
#include "unterstuetzung/testserver.h"

#include <QtTest/QtTest>

#include <atomic>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace suchmaschine;

namespace {

// A missing header gives a null QString, which compares equal to an empty one, so callers cannot
// tell the two apart with QCOMPARE.
QString kopfwert(const std::vector<std::pair<QString, QString>>& kopf, const QString& name) {
  for (const auto& [n, w] : kopf)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return w;
  return {};
}

// The answers of one route in turn; the last one repeats.
TestServer::Behandler der_reihe_nach(QList<TestServer::Antwort> antworten) {
  // The count sits behind a shared pointer so that copies of the handler advance the same count;
  // the lambda's call operator is const and could not change a count captured by value.
  auto zaehler = std::make_shared<std::atomic<int>>(0);
  return [antworten, zaehler](const TestServer::Anfrage&) {
    // fetch_add returns the old value: with two answers the calls get index 0, 1, 1 and so on. An
    // empty list would give index -1, so callers must pass at least one answer.
    const int i = std::min<int>(zaehler->fetch_add(1), static_cast<int>(antworten.size()) - 1);
    return antworten[i];
  };
}

TestServer::Antwort html(const QByteArray& inhalt, const QString& typ = u"text/html; charset=utf-8"_s) {
  return TestServer::Antwort(200, {{u"Content-Type"_s, typ}}, inhalt);
}

}  // namespace

class TestSuchmaschineSeite : public QObject {
  Q_OBJECT

 private slots:
  void wiederholung_data();
  void wiederholung();
  void kopf_und_cookies_data();
  void kopf_und_cookies();
  void entpacken_data();
  void entpacken();
  void zeichensatz_data();
  void zeichensatz();
  void nur_http_adressen_data();
  void nur_http_adressen();
  void tls_bleibt_geprueft();
  void viele_ohne_nachzuegler();
  void viele_mit_abbruch();
};

void TestSuchmaschineSeite::wiederholung_data() {
  QTest::addColumn<QList<int>>("status");
  QTest::addColumn<bool>("seite");
  QTest::addColumn<int>("anfragen");
  QTest::newRow("404 ends at once") << QList<int>{404} << false << 1;
  // The 200 behind the 403 is bait: a wrong retry would show up both as a text and as a second
  // request.
  QTest::newRow("403 ends at once") << QList<int>{403, 200} << false << 1;
  // Here the 200 in third place would reveal a third attempt; the expected count of 2 pins the
  // limit.
  QTest::newRow("two 503 give nothing") << QList<int>{503, 503, 200} << false << 2;
  QTest::newRow("503 then 200") << QList<int>{503, 200} << true << 2;
  QTest::newRow("200 at once") << QList<int>{200} << true << 1;
}

void TestSuchmaschineSeite::wiederholung() {
  QFETCH(QList<int>, status);
  QFETCH(bool, seite);
  QFETCH(int, anfragen);
  TestServer server;
  QList<TestServer::Antwort> antworten;
  for (int s : status) antworten << TestServer::Antwort(s, {{u"Content-Type"_s, u"text/html"_s}}, "<p>Seite</p>");
  server.route(u"/s"_s, der_reihe_nach(antworten));
  const auto text = seite::holen(server.basis() + u"/s"_s, 2);
  // QCOMPARE leaves the function on a mismatch, so the text is dereferenced below only when it is
  // there.
  QCOMPARE(text.has_value(), seite);
  if (seite) QCOMPARE(*text, u"<p>Seite</p>"_s);
  // The server's own count is the proof of how many attempts were made; the returned text alone
  // would not show a needless one.
  QCOMPARE(server.anzahl(u"/s"_s), anfragen);
}

void TestSuchmaschineSeite::kopf_und_cookies_data() {
  QTest::addColumn<bool>("zustimmung");
  QTest::addColumn<QString>("cookie");
  // Both given cookies meet the consent set here. "consent" is already in it, so its value becomes
  // "ja" at the old place between cookieconsent_status and gdpr. "cookieConsent" differs from
  // "CookieConsent" in its first letter, counts as a new name and goes to the end.
  QTest::newRow("consent, a driver cookie replaces its value in place")
      << true
      << u"OptanonAlertBoxClosed=2024-01-01T00:00:00.000Z; OptanonConsent=isGpcEnabled=0&datestamp=Mon+Jan+01+2024&version=6.0.0&groups=C0001:1,C0002:1,C0003:1,C0004:1; "
         "CookieConsent={stamp:'-',necessary:true,preferences:true,statistics:true,marketing:true}; cookie_consent=accepted; "
         "cookieconsent_status=allow; consent=ja; gdpr=1; eu_cookie=1; cookieConsent=true"_s;
  QTest::newRow("without consent only the given cookies") << false << u"consent=ja; cookieConsent=true"_s;
}

void TestSuchmaschineSeite::kopf_und_cookies() {
  QFETCH(bool, zustimmung);
  QFETCH(QString, cookie);
  TestServer server;
  server.route(u"/k"_s, html("ok"));
  const auto text = seite::holen(server.basis() + u"/k"_s, 2, {{u"consent"_s, u"ja"_s}, {u"cookieConsent"_s, u"true"_s}},
                                 {{u"accept-language"_s, u"en"_s}}, zustimmung);
  QVERIFY(text);
  const auto kopf = server.letzte_kopfzeilen(u"/k"_s);
  QCOMPARE(kopfwert(kopf, u"Cookie"_s), cookie);
  // The browser's headers in their order; an extra header replaces its namesake in place.
  QStringList namen;
  // Host and Cookie are left out, so the list below does not depend on where they stand; the
  // cookie has its own check above.
  for (const auto& [n, w] : kopf)
    if (n != u"Host"_s && n != u"Cookie"_s) namen << n;
  // The extra header was handed in as "accept-language", and this comparison is case-sensitive:
  // the replaced header must keep the browser's spelling and place and must not appear twice.
  QCOMPARE(namen, (QStringList{u"User-Agent"_s, u"Accept"_s, u"Accept-Language"_s, u"Accept-Encoding"_s,
                               u"Connection"_s, u"Upgrade-Insecure-Requests"_s, u"sec-ch-ua"_s, u"sec-ch-ua-mobile"_s,
                               u"sec-ch-ua-platform"_s, u"Sec-Fetch-Dest"_s, u"Sec-Fetch-Mode"_s, u"Sec-Fetch-Site"_s,
                               u"Sec-Fetch-User"_s}));
  QCOMPARE(kopfwert(kopf, u"Accept-Language"_s), u"en"_s);
  QCOMPARE(kopfwert(kopf, u"sec-ch-ua"_s), u"\"Chromium\";v=\"122\", \"Not(A:Brand\";v=\"24\", \"Google Chrome\";v=\"122\""_s);
  QCOMPARE(kopfwert(kopf, u"sec-ch-ua-platform"_s), u"\"Windows\""_s);
}

void TestSuchmaschineSeite::entpacken_data() {
  QTest::addColumn<QString>("kodierung");
  QTest::addColumn<bool>("komprimiert");
  QTest::addColumn<qsizetype>("groesse");
  QTest::addColumn<qsizetype>("erwartet");
  // The cap counts unpacked bytes, and the expected length is the cap itself. The rows therefore
  // hold only while MAX_BYTES lies between 5000 and 2'000'000, the sizes of the small bodies and
  // of the smallest oversized one.
  QTest::newRow("gzip past the cap is cut") << u"gzip"_s << true << qsizetype(4'000'000) << qsizetype(seite::MAX_BYTES);
  QTest::newRow("deflate past the cap is cut") << u"deflate"_s << true << qsizetype(3'000'000) << qsizetype(seite::MAX_BYTES);
  QTest::newRow("small gzip") << u"gzip"_s << true << qsizetype(5000) << qsizetype(5000);
  QTest::newRow("claims gzip, is plain") << u"gzip"_s << false << qsizetype(5000) << qsizetype(5000);
  QTest::newRow("plain past the cap") << QString() << false << qsizetype(2'000'000) << qsizetype(seite::MAX_BYTES);
}

void TestSuchmaschineSeite::entpacken() {
  QFETCH(QString, kodierung);
  QFETCH(bool, komprimiert);
  QFETCH(qsizetype, groesse);
  QFETCH(qsizetype, erwartet);
  QByteArray inhalt;
  inhalt.reserve(groesse);
  // The loop runs on bytes, not on items, and the cut afterwards gives the exact size. The content
  // is pure ASCII, so the byte count equals the QString length compared below.
  for (int i = 0; inhalt.size() < groesse; ++i) inhalt += "<li>Artikel " + QByteArray::number(i) + "</li>\n";
  inhalt.truncate(groesse);
  TestServer server;
  TestServer::Antwort antwort = html(inhalt);
  // Compressed rows hand the encoding to the answer itself. The row that only claims gzip gets the
  // bare header, so its body goes out as it stands.
  if (komprimiert)
    antwort.kodierung = kodierung;
  else if (!kodierung.isEmpty())
    antwort.kopfzeilen.emplace_back(u"Content-Encoding"_s, kodierung);
  server.route(u"/g"_s, antwort);
  const auto text = seite::holen(server.basis() + u"/g"_s, 5);
  QVERIFY(text);
  QCOMPARE(text->size(), erwartet);
  // The length alone would also fit garbled text; a cut page must be the exact beginning of the
  // body.
  QVERIFY(inhalt.startsWith(text->toUtf8()));
}

void TestSuchmaschineSeite::zeichensatz_data() {
  QTest::addColumn<QString>("typ");
  QTest::addColumn<QByteArray>("inhalt");
  QTest::addColumn<QString>("text");
  // The literal is split before the "e" because a hex escape swallows every hex digit that
  // follows: \x9fe would be read as one number.
  QTest::newRow("utf-8 by default") << u"text/html"_s << QByteArray("Gr\xc3\xb6\xc3\x9f" "e") << u"Größe"_s;
  QTest::newRow("latin-1 named") << u"text/html; charset=ISO-8859-1"_s << QByteArray("Gr\xf6\xdf" "e") << u"Größe"_s;
  // Byte 0x80 is the euro sign in windows-1252 but a control character in Latin-1, so the row also
  // fails if the quotes around the name hide the charset.
  QTest::newRow("windows-1252 named, quoted") << u"text/html; charset=\"windows-1252\""_s << QByteArray("9,99 \x80")
                                              << u"9,99 €"_s;
  // A lone 0xF6 is ö in Latin-1 but invalid in UTF-8, so the replacement character shows which of
  // the two was used.
  QTest::newRow("unknown charset falls back to utf-8") << u"text/html; charset=x-erfunden"_s << QByteArray("Gr\xf6" "e")
                                                       << u"Gr\uFFFDe"_s;
  QTest::newRow("invalid bytes in a named charset") << u"text/html; charset=utf-8"_s << QByteArray("a\xff" "b")
                                                    << u"a\uFFFDb"_s;
}

void TestSuchmaschineSeite::zeichensatz() {
  QFETCH(QString, typ);
  QFETCH(QByteArray, inhalt);
  QFETCH(QString, text);
  // The decoder is checked directly and then behind a real fetch, which also proves that the
  // Content-Type header reaches it.
  QCOMPARE(seite::dekodieren(inhalt, typ), text);
  TestServer server;
  server.route(u"/z"_s, html(inhalt, typ));
  QCOMPARE(seite::holen(server.basis() + u"/z"_s, 2).value_or(u"(nichts)"_s), text);
}

void TestSuchmaschineSeite::nur_http_adressen_data() {
  QTest::addColumn<QString>("ziel");
  QTest::newRow("file") << u"file:///etc/hostname"_s;
  QTest::newRow("ftp") << u"ftp://127.0.0.1/x"_s;
}

void TestSuchmaschineSeite::nur_http_adressen() {
  QFETCH(QString, ziel);
  QVERIFY(!seite::holen(ziel, 2));
  TestServer server;
  // The scheme rule has to hold after a redirect too: an http address must not lead on to a file
  // or an ftp target.
  server.weiterleitung(u"/weiter"_s, ziel);
  QVERIFY(!seite::holen(server.basis() + u"/weiter"_s, 2));
}

void TestSuchmaschineSeite::tls_bleibt_geprueft() {
  TestServer server(TestServer::Tls);
  server.route(u"/t"_s, html("sicher"));
  const QString adresse = server.adresse(u"localhost"_s, u"/t"_s);
  QVERIFY(!seite::holen(adresse, 2));  // a certificate nobody trusts
  netz::ca_datei_setzen(server.ca_pfad());
  const auto text = seite::holen(adresse, 2);
  // The setting applies beyond this test, so it is reset before the comparison, which leaves the
  // function on a mismatch.
  netz::ca_datei_setzen(QString());
  QCOMPARE(text.value_or(QString()), u"sicher"_s);
}

void TestSuchmaschineSeite::viele_ohne_nachzuegler() {
  TestServer server;
  server.route(u"/a"_s, html("A"));
  server.route(u"/b"_s, html("B"));
  server.route(u"/leer"_s, html(""));
  // The last argument makes this route hang, so its job cannot finish before the deadline.
  server.route(u"/haengt"_s, TestServer::Antwort(200, {}, {}, 0, true));
  const auto anfang = std::chrono::steady_clock::now();
  const auto seiten = seite::holen_viele({{server.basis() + u"/a"_s, std::nullopt},
                                          {server.basis() + u"/haengt"_s, std::nullopt},
                                          {server.basis() + u"/leer"_s, std::nullopt},
                                          {server.basis() + u"/b"_s, Paare{{u"x"_s, u"1"_s}}}},
                                         30, 4, {}, 1.0);
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  // The hanging request has 30 s per read; the overall deadline of 1 s ends the call.
  QVERIFY2(dauer < std::chrono::seconds(10), "holen_viele waited for the hanging request");
  // The result holds only addresses that gave a text: the hanging one is missing, and so is /leer,
  // because an empty body counts as no page.
  QCOMPARE(seiten.size(), size_t(2));
  QCOMPARE(seiten.at(server.basis() + u"/a"_s), u"A"_s);
  QCOMPARE(seiten.at(server.basis() + u"/b"_s), u"B"_s);
  // The leading separator shows that the address's own cookie comes after others rather than
  // replacing the whole header.
  QVERIFY(kopfwert(server.letzte_kopfzeilen(u"/b"_s), u"Cookie"_s).endsWith(u"; x=1"_s));
}

void TestSuchmaschineSeite::viele_mit_abbruch() {
  TestServer server;
  server.route(u"/1"_s, html("eins"));
  // The delays of 300 and 600 stagger the answers so that the jobs finish in the order 1, 2, 3,
  // which the counts below rely on.
  server.route(u"/2"_s, TestServer::Antwort(200, {}, "zwei", 300));
  server.route(u"/3"_s, TestServer::Antwort(200, {}, "drei", 600));
  std::atomic<int> gefragt{0};
  // Stop is asked after each finished job; on the second it says stop.
  const auto seiten = seite::holen_viele({{server.basis() + u"/1"_s, {}}, {server.basis() + u"/2"_s, {}}, {server.basis() + u"/3"_s, {}}},
                                         5, 3, [&gefragt] { return ++gefragt >= 2; });
  // After /1 the callback counts 1 and lets the call go on; after /2 it counts 2 and stops it. The
  // page whose end brought the stop is not kept, so only /1 is in the result.
  QCOMPARE(gefragt.load(), 2);
  QCOMPARE(seiten.size(), size_t(1));
  QCOMPARE(seiten.count(server.basis() + u"/1"_s), size_t(1));
}

QTEST_GUILESS_MAIN(TestSuchmaschineSeite)

#include "test_suchmaschine_seite.moc"

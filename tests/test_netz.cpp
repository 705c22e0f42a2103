/*
 * Drives netz::holen and the address checks of netz against a TestServer on the loopback
 * interface. A typical case registers a route, builds an Anfrage, calls holen and compares the
 * returned Antwort, in several cases together with what the server recorded. One server is shared
 * for the whole run, so cases keep to paths of their own, often built from the data tag, because
 * routes and counters outlive a case. Cases that count connections, need TLS or destroy the server
 * create their own. The CA file is global state in netz and is reset after each case.
 */
#include "netz.h"
#include "unterstuetzung/testserver.h"

#include <QtTest/QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <zlib.h>

using Kopf = std::vector<std::pair<QString, QString>>;
// Lets QTest::addColumn and QFETCH carry these types in data tables, which store their cells by
// meta type.
Q_DECLARE_METATYPE(Kopf)
Q_DECLARE_METATYPE(netz::Fehler)

template <>
char* QTest::toString(const Kopf& kopf) {
  // Gives QCOMPARE a readable form for header lists, such as "X-A: 1 | X-B: 2". QtTest frees the
  // result with delete[], so it has to come from qstrdup and not point into a temporary.
  QStringList teile;
  for (const auto& [name, wert] : kopf) teile << name + ": " + wert;
  return qstrdup(teile.join(" | ").toUtf8().constData());
}

namespace {

// Deterministic: the same size gives the same bytes, and a shorter text is a prefix of a longer
// one. Tests rely on this to rebuild an expected body instead of passing it around.
QByteArray gemischter_text(qsizetype groesse) {
  // Varied enough that compression does not make it trivial; with multi-byte UTF-8.
  QByteArray text;
  quint32 zustand = 12345;
  while (text.size() < groesse) {
    // Unsigned 32-bit arithmetic wraps by definition, which keeps the sequence the same
    // everywhere. The first step turns 12345 into 3554416254, so the text begins with "Preis
    // 16254".
    zustand = zustand * 1103515245u + 12345u;
    text += "Preis " + QByteArray::number(zustand % 100000) + " € Größe ";
  }
  // The loop overshoots by up to one phrase, so this cuts back to the exact byte count. The cut
  // may fall inside a multi-byte character; compare the result as bytes, not as decoded text.
  text.truncate(groesse);
  return text;
}

// Sets only address and headers; the other fields keep the defaults of Anfrage. Cases using this
// helper therefore test those defaults too, for instance that bodies are decoded without asking.
netz::Antwort holen(const QString& url, const Kopf& kopf = {}) {
  netz::Anfrage a;
  a.url = url;
  a.kopfzeilen = kopf;
  return netz::holen(a);
}

// Runs the call on its own thread; the cap is a watchdog well above any limit the case sets,
// so a limit that does not act fails the test instead of merely slowing it down.
std::optional<netz::Antwort> mit_wache(const netz::Anfrage& anfrage, std::chrono::seconds wache) {
  // The request is captured by copy, so the worker does not depend on the caller's reference.
  // std::launch::async is needed because a deferred task would never become ready in wait_for.
  auto zukunft = std::async(std::launch::async, [anfrage] { return netz::holen(anfrage); });
  // Leaving here destroys the future, and a future from std::async waits in its destructor for the
  // task. An overrun is thus reported only once holen has returned.
  if (zukunft.wait_for(wache) != std::future_status::ready) return std::nullopt;
  return zukunft.get();
}

}  // namespace

// QtTest finds the private slots by name through the meta object: a slot ending in _data fills the
// table for the slot without that suffix, which then runs once per row. A renamed pair must keep
// matching names.
class TestNetz : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void kopfzeilen_genau_gesendet_data();
  void kopfzeilen_genau_gesendet();
  void antwort_vollstaendig();
  void web_adresse_data();
  void web_adresse();
  void adressen_angenommen_data();
  void adressen_angenommen();
  void status_behalten_data();
  void status_behalten();
  void entpackt_data();
  void entpackt();
  void ohne_entpacken_roh();
  void groessengrenze_data();
  void groessengrenze();
  void kopfblock_begrenzt();
  void zeitgrenzen_data();
  void zeitgrenzen();
  void weiterleitung_gefolgt();
  void weiterleitung_abgelehnt_data();
  void weiterleitung_abgelehnt();
  void abgelehnt_ohne_senden_data();
  void abgelehnt_ohne_senden();
  void verbindung_abgelehnt();
  void tls_data();
  void tls();
  void parallel_aus_threads();
  void server_endet_trotz_haengender_verbindungen();

 private:
  // Shared by the cases and created once before the first of them. It stays alive until the test
  // object is destroyed.
  std::unique_ptr<TestServer> _server;
};

void TestNetz::initTestCase() { _server = std::make_unique<TestServer>(); }

// Runs after each row, even one that stopped at a failed check, so a CA file set by one TLS case
// cannot influence the next.
void TestNetz::cleanup() { netz::ca_datei_setzen(QString()); }

void TestNetz::kopfzeilen_genau_gesendet_data() {
  QTest::addColumn<bool>("entpacken");
  QTest::addColumn<Kopf>("gesendet");
  QTest::addColumn<Kopf>("erwartet");  // after Host

  // The mix of order, custom names and an empty value is deliberate: the list must arrive
  // unchanged, including the header without a value.
  const Kopf reihe = {{"User-Agent", "Lumeranthe-Test/1.0"}, {"X-Zweite", "b"}, {"Accept", "text/html"}, {"X-Leer", ""}};
  QTest::newRow("ohne_entpacken_nichts_dazu") << false << reihe << reihe;
  QTest::newRow("keine_kopfzeilen_kein_accept") << false << Kopf{} << Kopf{};
  // With decoding on, holen appends its own Accept-Encoding after the caller's headers. The next
  // row shows the exception: if the caller already supplies one, that value stays and no second
  // one is added.
  QTest::newRow("entpacken_haengt_kodierung_an")
      << true << Kopf{{"X-A", "1"}, {"User-Agent", "u"}}
      << Kopf{{"X-A", "1"}, {"User-Agent", "u"}, {"Accept-Encoding", "gzip, deflate"}};
  QTest::newRow("eigene_kodierung_bleibt_einzig")
      << true << Kopf{{"Accept-Encoding", "gzip"}, {"X-B", "Größe äöü"}}
      << Kopf{{"Accept-Encoding", "gzip"}, {"X-B", "Größe äöü"}};
}

void TestNetz::kopfzeilen_genau_gesendet() {
  QFETCH(bool, entpacken);
  QFETCH(Kopf, gesendet);
  QFETCH(Kopf, erwartet);
  const QString pfad = QStringLiteral("/kopf/") + QTest::currentDataTag();
  _server->route(pfad, TestServer::Antwort{200, {}, "ok"});

  netz::Anfrage a;
  a.url = _server->basis() + pfad;
  a.kopfzeilen = gesendet;
  a.entpacken = entpacken;
  const netz::Antwort antwort = netz::holen(a);
  QVERIFY2(antwort.ok, qPrintable(antwort.fehler));

  // Host is the one header the caller does not supply, and it must come first. Its port is known
  // only at run time, so it is added here and not in the table.
  erwartet.insert(erwartet.begin(), {QStringLiteral("Host"), QStringLiteral("127.0.0.1:%1").arg(_server->port())});
  // Compares the complete list, so a reordered, missing or silently added header, such as a
  // default User-Agent, fails the case.
  QCOMPARE(_server->letzte_kopfzeilen(pfad), erwartet);
}

void TestNetz::antwort_vollstaendig() {
  const QByteArray inhalt = gemischter_text(300 * 1024);
  _server->route("/voll", TestServer::Antwort{200,
                                              {{"Content-Type", "text/plain; charset=utf-8"},
                                               {"X-Test", "eins"},
                                               {"X-Test", "zwei"}},
                                              inhalt});
  const netz::Antwort a = holen(_server->basis() + "/voll");
  QVERIFY(a.ok);
  QCOMPARE(a.status, 200);
  QCOMPARE(a.art, netz::Fehler::keiner);
  QCOMPARE(a.fehler, QString());
  QCOMPARE(a.inhalt, inhalt);
  QCOMPARE(a.inhaltstyp, QStringLiteral("text/plain; charset=utf-8"));
  QCOMPARE(a.end_url, _server->basis() + "/voll");
  // Picks out only the repeated header, since the response may carry others added by the server.
  // Both values must survive in the order sent; storing headers in a map would lose one.
  Kopf x_test;
  for (const auto& kz : a.kopfzeilen)
    if (kz.first == QLatin1String("X-Test")) x_test.push_back(kz);
  QCOMPARE(x_test, (Kopf{{"X-Test", "eins"}, {"X-Test", "zwei"}}));
}

// The one test of what may reach the engine, the desktop or a request from pages and files.
void TestNetz::web_adresse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("web");
  QTest::newRow("https") << "https://laden.test/p/1" << true;
  QTest::newRow("http mit port") << "http://laden.test:8080/" << true;
  QTest::newRow("schema gross, blanks rundum") << "  HTTPS://laden.test/x \n" << true;
  QTest::newRow("javascript") << "javascript:alert(1)" << false;
  QTest::newRow("datei") << "file:///etc/passwd" << false;
  QTest::newRow("eigenes schema") << "shop-app://laden.test/p" << false;
  QTest::newRow("relativ") << "/p/1" << false;
  QTest::newRow("ohne host") << "https:///p" << false;
  QTest::newRow("leer") << "" << false;
}

void TestNetz::web_adresse() {
  QFETCH(QString, text);
  QFETCH(bool, web);
  // Both functions are held to the same table, so the yes-or-no form cannot drift from the one
  // that returns a value.
  QCOMPARE(netz::web_adresse(text).has_value(), web);
  QCOMPARE(netz::ist_webadresse(text), web);
}

void TestNetz::adressen_angenommen_data() {
  QTest::addColumn<QString>("url");  // {b} = http://127.0.0.1:PORT
  QTest::addColumn<QString>("ziel");  // the request target the server saw

  // Written out with {p} because {b} would insert the scheme in the form basis() supplies, and
  // this row is about an upper-case scheme.
  QTest::newRow("schema_gross") << "HTTP://127.0.0.1:{p}/angenommen/a" << "/angenommen/a";
  QTest::newRow("fragment_nicht_gesendet") << "{b}/angenommen/b#abschnitt" << "/angenommen/b";
  QTest::newRow("leerzeichen_rundum") << "  {b}/angenommen/c?x=1 \n" << "/angenommen/c?x=1";
  QTest::newRow("leerzeichen_im_pfad_kodiert") << "{b}/angenommen/d e" << "/angenommen/d%20e";
}

void TestNetz::adressen_angenommen() {
  QFETCH(QString, url);
  QFETCH(QString, ziel);
  // Routes are looked up by path without the query: "/angenommen/c?x=1" is registered as
  // "/angenommen/c". The full target, query included, is checked at the end against the recorded
  // request.
  const QString pfad = ziel.section('?', 0, 0);
  _server->route(pfad, TestServer::Antwort{200, {}, "ja"});
  url.replace("{b}", _server->basis()).replace("{p}", QString::number(_server->port()));
  const netz::Antwort a = holen(url);
  QVERIFY2(a.ok, qPrintable(a.fehler));
  QCOMPARE(a.inhalt, QByteArray("ja"));
  const auto gesehen = _server->letzte_anfrage(pfad);
  QVERIFY(gesehen);
  QCOMPARE(gesehen->ziel, ziel);
}

// An HTTP error is still a complete response: status and body are kept while ok is false and the
// error is "status". Success is not tied to 200, as the 201 and 204 rows show.
void TestNetz::status_behalten_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("inhalt");
  QTest::addColumn<bool>("ok");

  QTest::newRow("404_mit_inhalt") << 404 << QByteArray("Seite fehlt") << false;
  QTest::newRow("500") << 500 << QByteArray("kaputt") << false;
  QTest::newRow("429") << 429 << QByteArray() << false;
  QTest::newRow("201") << 201 << QByteArray("angelegt") << true;
  QTest::newRow("204_leer") << 204 << QByteArray() << true;
}

void TestNetz::status_behalten() {
  QFETCH(int, status);
  QFETCH(QByteArray, inhalt);
  QFETCH(bool, ok);
  const QString pfad = QStringLiteral("/status/%1").arg(status);
  _server->route(pfad, TestServer::Antwort{status, {}, inhalt});
  const netz::Antwort a = holen(_server->basis() + pfad);
  QCOMPARE(a.ok, ok);
  QCOMPARE(a.status, status);
  QCOMPARE(a.inhalt, inhalt);
  QCOMPARE(a.art, ok ? netz::Fehler::keiner : netz::Fehler::status);
  QCOMPARE(a.fehler, ok ? QString() : QStringLiteral("status"));
}

void TestNetz::entpackt_data() {
  QTest::addColumn<QString>("kodierung");
  QTest::addColumn<bool>("stueckweise");
  QTest::newRow("gzip") << "gzip" << false;
  QTest::newRow("deflate") << "deflate" << false;
  QTest::newRow("gzip_stueckweise") << "gzip" << true;
}

void TestNetz::entpackt() {
  QFETCH(QString, kodierung);
  QFETCH(bool, stueckweise);
  const QByteArray inhalt = gemischter_text(200 * 1024);
  const QString pfad = QStringLiteral("/entpackt/") + QTest::currentDataTag();
  TestServer::Antwort r{200, {}, inhalt};
  r.kodierung = kodierung;
  r.stueckweise = stueckweise;
  _server->route(pfad, r);

  const netz::Antwort a = holen(_server->basis() + pfad);
  QVERIFY2(a.ok, qPrintable(a.fehler));
  // Sizes are compared first so that a truncated body gives a short, clear message before the
  // contents are compared.
  QCOMPARE(a.inhalt.size(), inhalt.size());
  QCOMPARE(a.inhalt, inhalt);
  // The header list stays as received: Content-Encoding is still reported although the body has
  // already been decoded.
  QVERIFY(std::find(a.kopfzeilen.begin(), a.kopfzeilen.end(),
                    std::pair<QString, QString>("Content-Encoding", kodierung)) != a.kopfzeilen.end());
}

void TestNetz::ohne_entpacken_roh() {
  const QByteArray inhalt = gemischter_text(50 * 1024);
  TestServer::Antwort r{200, {}, inhalt};
  r.kodierung = "gzip";
  _server->route("/roh", r);
  netz::Anfrage a;
  a.url = _server->basis() + "/roh";
  a.entpacken = false;
  const netz::Antwort antwort = netz::holen(a);
  QVERIFY(antwort.ok);
  QVERIFY(antwort.inhalt.startsWith("\x1f\x8b"));  // the gzip magic: handed back undecoded
  // Being shorter than the source text confirms that the server really compressed the body, so the
  // case cannot pass on plain data.
  QVERIFY(antwort.inhalt.size() < inhalt.size());
  for (const auto& kz : _server->letzte_kopfzeilen("/roh"))
    QVERIFY2(kz.first.compare("Accept-Encoding", Qt::CaseInsensitive) != 0, "Accept-Encoding gesendet");
}

// The limit is inclusive and counts decoded bytes: 65536 pass, 65537 do not, and a compressed body
// of 16777216 zeros is refused however little was transferred. With abschneiden the same excess
// becomes a success holding the first 65536 bytes.
void TestNetz::groessengrenze_data() {
  QTest::addColumn<qsizetype>("groesse");
  QTest::addColumn<QString>("kodierung");
  QTest::addColumn<bool>("stueckweise");
  QTest::addColumn<bool>("abschneiden");
  QTest::addColumn<bool>("ok");

  constexpr qsizetype grenze = 64 * 1024;
  constexpr qsizetype bombe = 16 * 1024 * 1024;  // a few KiB on the wire
  QTest::newRow("genau_grenze") << grenze << "" << false << false << true;
  QTest::newRow("ein_byte_zu_viel") << grenze + 1 << "" << false << false << false;
  // Sent in pieces without an announced length, so the excess can be noticed only while receiving,
  // not from a header up front.
  QTest::newRow("zu_viel_ohne_laenge") << 4 * grenze << "" << true << false << false;
  QTest::newRow("genau_grenze_gzip") << grenze << "gzip" << false << false << true;
  QTest::newRow("bombe_gzip") << bombe << "gzip" << false << false << false;
  QTest::newRow("bombe_deflate") << bombe << "deflate" << false << false << false;
  QTest::newRow("bombe_gzip_stueckweise") << bombe << "gzip" << true << false << false;
  QTest::newRow("abgeschnitten_mit_laenge") << 4 * grenze << "" << false << true << true;
  QTest::newRow("abgeschnitten_ohne_laenge") << 4 * grenze << "" << true << true << true;
  QTest::newRow("abgeschnitten_bombe") << bombe << "gzip" << false << true << true;
  QTest::newRow("abschneiden_genau_grenze") << grenze << "" << false << true << true;
}

void TestNetz::groessengrenze() {
  QFETCH(qsizetype, groesse);
  QFETCH(QString, kodierung);
  QFETCH(bool, stueckweise);
  QFETCH(bool, abschneiden);
  QFETCH(bool, ok);
  // Must equal the constant of the same name in the data function, because the rows are sized
  // around it.
  constexpr qsizetype grenze = 64 * 1024;
  const QString pfad = QStringLiteral("/grenze/") + QTest::currentDataTag();
  // Compressed rows send zeros (a bomb); plain rows text whose prefix can be checked.
  const QByteArray inhalt = kodierung.isEmpty() ? gemischter_text(groesse) : QByteArray(groesse, '\0');
  TestServer::Antwort r{200, {}, inhalt};
  r.kodierung = kodierung;
  r.stueckweise = stueckweise;
  _server->route(pfad, r);

  netz::Anfrage a;
  a.url = _server->basis() + pfad;
  a.hoechstgroesse = grenze;
  a.abschneiden = abschneiden;
  const netz::Antwort antwort = netz::holen(a);
  QCOMPARE(antwort.ok, ok);
  if (ok) {
    QCOMPARE(antwort.inhalt, inhalt.left(grenze));
    // The flag reports that something was dropped, not that the limit was reached: 65536 bytes
    // leave it false, 262144 set it.
    QCOMPARE(antwort.abgeschnitten, groesse > grenze);
  } else {
    QCOMPARE(antwort.fehler, QStringLiteral("zu_gross"));
    QCOMPARE(antwort.art, netz::Fehler::zu_gross);
    // A refused body is discarded entirely; callers never see a partial one unless they asked for
    // truncation.
    QVERIFY(antwort.inhalt.isEmpty());
  }
}

void TestNetz::kopfblock_begrenzt() {
  TestServer::Antwort r{200, {}, "klein"};
  // Written as name, colon, space, value and line end, these 2000 headers come to 36890 bytes,
  // while the body has only 5. The refusal must therefore come from the header block and not from
  // the body limit.
  for (int i = 0; i < 2000; ++i) r.kopfzeilen.emplace_back(QStringLiteral("X-Viel-%1").arg(i), "wert");
  _server->route("/kopfflut", r);
  const netz::Antwort a = holen(_server->basis() + "/kopfflut");
  QVERIFY(!a.ok);
  QCOMPARE(a.fehler, QStringLiteral("zu_gross"));
  QVERIFY(a.kopfzeilen.empty());
}

void TestNetz::zeitgrenzen_data() {
  QTest::addColumn<bool>("haengen");
  QTest::addColumn<int>("verzoegerung_ms");
  QTest::addColumn<int>("stueck_pause_ms");
  QTest::addColumn<int>("lesen_ms");
  QTest::addColumn<int>("gesamt_ms");
  QTest::addColumn<bool>("ok");

  // In this row and the next, one limit is 300 ms and the other 60000 ms, then swapped. Each limit
  // must act alone, without help from the other.
  QTest::newRow("haengt_lesegrenze") << true << 0 << 0 << 300 << 60000 << false;
  QTest::newRow("haengt_gesamtgrenze") << true << 0 << 0 << 60000 << 300 << false;
  QTest::newRow("verzoegert_rechtzeitig") << false << 100 << 0 << 5000 << 60000 << true;
  // Steady chunks: the read limit counts silence, not the whole transfer (8 × 200 ms > 1000 ms).
  QTest::newRow("langsam_aber_stetig") << false << 0 << 200 << 1000 << 60000 << true;
  // The same steady transfer takes about 1600 ms. Pauses of 200 ms never reach the read limit of
  // 1000 ms, so only the total limit of 700 ms can end it.
  QTest::newRow("stetig_aber_gesamt_zu_lang") << false << 0 << 200 << 1000 << 700 << false;
}

void TestNetz::zeitgrenzen() {
  QFETCH(bool, haengen);
  QFETCH(int, verzoegerung_ms);
  QFETCH(int, stueck_pause_ms);
  QFETCH(int, lesen_ms);
  QFETCH(int, gesamt_ms);
  QFETCH(bool, ok);
  const QString pfad = QStringLiteral("/zeit/") + QTest::currentDataTag();
  // Eight pieces of 16 KiB, which the pause arithmetic in the table depends on; another size
  // changes the transfer time and with it the expected results.
  const QByteArray inhalt = gemischter_text(8 * 16 * 1024);
  TestServer::Antwort r{200, {}, inhalt};
  r.haengen = haengen;
  r.verzoegerung_ms = verzoegerung_ms;
  r.stueckweise = stueck_pause_ms > 0;
  r.stueck_pause_ms = stueck_pause_ms;
  _server->route(pfad, r);

  netz::Anfrage a;
  a.url = _server->basis() + pfad;
  a.lesen_ms = lesen_ms;
  a.gesamt_ms = gesamt_ms;
  // The 15 s lie between the times the rows should need, under 2 s, and the 60 s of the long
  // limit. If the short limit fails to act, the watchdog notices instead of accepting a late
  // timeout.
  const auto antwort = mit_wache(a, std::chrono::seconds(15));
  QVERIFY2(antwort, "holen kam nicht zurück: die kürzere Zeitgrenze griff nicht");
  QCOMPARE(antwort->ok, ok);
  if (ok) {
    QCOMPARE(antwort->inhalt, inhalt);
  } else {
    QCOMPARE(antwort->fehler, QStringLiteral("zeitueberschreitung"));
    QVERIFY(antwort->inhalt.isEmpty());
  }
}

void TestNetz::weiterleitung_gefolgt() {
  _server->weiterleitung("/w/1", "/w/2");  // relative
  _server->weiterleitung("/w/2", _server->basis() + "/w/3", 301);
  // Resolved against the address of the current hop: "ziel" seen from /w/3 becomes /w/ziel, not
  // /ziel.
  _server->weiterleitung("/w/3", "ziel", 307);  // relative to /w/
  _server->route("/w/ziel", TestServer::Antwort{200, {{"Content-Type", "text/html"}}, "angekommen"});
  const netz::Antwort a = holen(_server->basis() + "/w/1");
  QVERIFY2(a.ok, qPrintable(a.fehler));
  QCOMPARE(a.inhalt, QByteArray("angekommen"));
  QCOMPARE(a.end_url, _server->basis() + "/w/ziel");
  QCOMPARE(a.inhaltstyp, QStringLiteral("text/html"));
  // Only the last response's headers.
  for (const auto& kz : a.kopfzeilen) QVERIFY(kz.first.compare("Location", Qt::CaseInsensitive) != 0);
  // One request per hop shows that none was repeated or skipped. This needs paths that no other
  // case requests, as the server is shared.
  for (const char* p : {"/w/1", "/w/2", "/w/3", "/w/ziel"}) QCOMPARE(_server->anzahl(p), 1);
}

void TestNetz::weiterleitung_abgelehnt_data() {
  QTest::addColumn<QString>("ziel");  // {p} = port
  QTest::addColumn<int>("erlaubt");
  QTest::addColumn<int>("anfragen");  // requests the start path receives

  QTest::newRow("datei") << "file:///etc/passwd" << 5 << 1;
  QTest::newRow("ftp") << "ftp://127.0.0.1:{p}/x" << 5 << 1;
  QTest::newRow("javascript") << "javascript:alert(1)" << 5 << 1;
  // Redirects to itself. With 3 allowed, the path receives the first request plus 3 followed ones,
  // 4 in all, before holen gives up.
  QTest::newRow("schleife_ueber_grenze") << "{self}" << 3 << 4;
  QTest::newRow("keine_erlaubt") << "/wa/nie" << 0 << 1;
}

void TestNetz::weiterleitung_abgelehnt() {
  QFETCH(QString, ziel);
  QFETCH(int, erlaubt);
  QFETCH(int, anfragen);
  const QString pfad = QStringLiteral("/wa/") + QTest::currentDataTag();
  ziel.replace("{p}", QString::number(_server->port())).replace("{self}", pfad);
  _server->weiterleitung(pfad, ziel);
  _server->route("/wa/nie", TestServer::Antwort{200, {}, "nie"});

  netz::Anfrage a;
  a.url = _server->basis() + pfad;
  a.weiterleitungen = erlaubt;
  const netz::Antwort antwort = netz::holen(a);
  QVERIFY(!antwort.ok);
  QCOMPARE(antwort.fehler, QStringLiteral("weiterleitung"));
  // The status of the last redirect is kept, unlike for addresses refused before sending, where it
  // stays 0.
  QCOMPARE(antwort.status, 302);
  QVERIFY(antwort.inhalt.isEmpty());
  QCOMPARE(_server->anzahl(pfad), anfragen);
  QCOMPARE(_server->anzahl("/wa/nie"), 0);
}

void TestNetz::abgelehnt_ohne_senden_data() {
  QTest::addColumn<QString>("url");  // {b} = http://127.0.0.1:PORT, {p} = PORT
  QTest::addColumn<Kopf>("kopf");
  QTest::addColumn<netz::Fehler>("fehler");

  QTest::newRow("ftp") << "ftp://127.0.0.1:{p}/x" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("datei") << "file:///etc/passwd" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("relativ") << "/x" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("ohne_schema") << "127.0.0.1:{p}/x" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("leer") << "" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("ohne_host") << "http:///x" << Kopf{} << netz::Fehler::adresse;
  QTest::newRow("javascript") << "javascript:fetch('{b}/x')" << Kopf{} << netz::Fehler::adresse;
  // A line break inside a value would start a header line of its own on the wire. Such input must
  // fail with anfrage before a connection is opened, and the next row shows that a lone line feed
  // is enough.
  QTest::newRow("kopf_zeilenumbruch") << "{b}/x" << Kopf{{"X-A", "1\r\nX-Eingeschleust: 2"}} << netz::Fehler::anfrage;
  QTest::newRow("kopf_nur_lf") << "{b}/x" << Kopf{{"X-A", "1\nX-B: 2"}} << netz::Fehler::anfrage;
  QTest::newRow("kopfname_mit_leerzeichen") << "{b}/x" << Kopf{{"X A", "1"}} << netz::Fehler::anfrage;
  QTest::newRow("kopfname_mit_doppelpunkt") << "{b}/x" << Kopf{{"X-A: b", "1"}} << netz::Fehler::anfrage;
  QTest::newRow("kopfname_leer") << "{b}/x" << Kopf{{"", "1"}} << netz::Fehler::anfrage;
}

void TestNetz::abgelehnt_ohne_senden() {
  QFETCH(QString, url);
  QFETCH(Kopf, kopf);
  QFETCH(netz::Fehler, fehler);
  TestServer server;  // its own, so its counters see only this case
  server.route("/x", TestServer::Antwort{200, {}, "x"});
  url.replace("{b}", server.basis()).replace("{p}", QString::number(server.port()));

  const netz::Antwort a = holen(url, kopf);
  QVERIFY(!a.ok);
  QCOMPARE(a.art, fehler);
  QCOMPARE(a.fehler, netz::fehler_text(fehler));
  QCOMPARE(a.status, 0);
  // A good request afterwards: connections are accepted in order, so once it is answered any
  // connection of the refused call would have been counted too.
  QVERIFY(holen(server.basis() + "/x").ok);
  // One connection and one request belong to the good call; a second of either would mean the
  // refused call had reached the network.
  QCOMPARE(server.verbindungen(), 1);
  QCOMPARE(server.anzahl_gesamt(), 1);
}

void TestNetz::verbindung_abgelehnt() {
  // A bound socket that does not listen: connecting to its port is refused at once.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  QVERIFY(fd >= 0);
  // Zero-initialised, so the port is 0 and bind picks a free one; getsockname then reads back
  // which.
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof adr;
  QVERIFY(bind(fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr) == 0);
  QVERIFY(getsockname(fd, reinterpret_cast<sockaddr*>(&adr), &laenge) == 0);
  const netz::Antwort a = holen(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(adr.sin_port)));
  // Closed only after the call: while the socket holds the port, no other process can start
  // listening there and answer.
  close(fd);
  QVERIFY(!a.ok);
  QCOMPARE(a.fehler, QStringLiteral("verbindung"));
  QCOMPARE(a.status, 0);
}

void TestNetz::tls_data() {
  QTest::addColumn<QString>("ca");  // "test", "" (system store) or a missing file
  QTest::addColumn<QString>("host");
  QTest::addColumn<bool>("ok");

  // The test certificate must be accepted for the IP address and for the name, so host checking is
  // covered in both forms.
  QTest::newRow("testzertifikat_ip") << "test" << "127.0.0.1" << true;
  QTest::newRow("testzertifikat_name") << "test" << "localhost" << true;
  QTest::newRow("systemspeicher") << "" << "127.0.0.1" << false;
  QTest::newRow("ca_datei_fehlt") << "/nicht/vorhanden/ca.pem" << "127.0.0.1" << false;
}

void TestNetz::tls() {
  QFETCH(QString, ca);
  QFETCH(QString, host);
  QFETCH(bool, ok);
  TestServer server(TestServer::Tls);
  server.route("/geheim", TestServer::Antwort{200, {}, "verschluesselt"});
  // Checked first so that a missing certificate file shows up as such and not as a failed TLS
  // handshake.
  QVERIFY(QFile::exists(server.ca_pfad()));
  netz::ca_datei_setzen(ca == QLatin1String("test") ? server.ca_pfad() : ca);

  const netz::Antwort a = holen(server.adresse(host, "/geheim"));
  QCOMPARE(a.ok, ok);
  if (ok) {
    QCOMPARE(a.inhalt, QByteArray("verschluesselt"));
    QCOMPARE(server.anzahl("/geheim"), 1);
  } else {
    QCOMPARE(a.fehler, QStringLiteral("tls"));
    // The error must arise in the handshake: nothing of the request, not even its path, may reach
    // a server whose certificate was not accepted.
    QCOMPARE(server.anzahl("/geheim"), 0);
  }
}

void TestNetz::parallel_aus_threads() {
  constexpr int faeden = 8;
  constexpr int je_faden = 6;
  for (int i = 0; i < faeden; ++i)
    _server->route(QStringLiteral("/parallel/%1").arg(i),
                   TestServer::Antwort{200, {}, gemischter_text(20000 + i * 1000)});
  std::vector<std::thread> arbeiter;
  // Sized before the threads start and never resized, and each thread writes only its own element,
  // so no lock is needed.
  std::vector<int> richtig(faeden, 0);
  for (int i = 0; i < faeden; ++i) {
    // The index is captured by copy because the loop changes it while the threads run; the
    // remaining captures refer to locals that live until the join.
    arbeiter.emplace_back([&, i] {
      const QByteArray erwartet = gemischter_text(20000 + i * 1000);
      for (int n = 0; n < je_faden; ++n) {
        const netz::Antwort a = holen(QStringLiteral("%1/parallel/%2").arg(_server->basis()).arg(i));
        if (a.ok && a.inhalt == erwartet) ++richtig[static_cast<size_t>(i)];
      }
    });
  }
  for (auto& t : arbeiter) t.join();
  // Checked on the test thread after the join, since a failed QCOMPARE inside the lambda would
  // return only from the lambda. Each of the 8 entries must read 6, so no call may have failed.
  QCOMPARE(richtig, std::vector<int>(faeden, je_faden));
}

void TestNetz::server_endet_trotz_haengender_verbindungen() {
  auto server = std::make_unique<TestServer>(TestServer::Tls);
  TestServer::Antwort still;
  still.haengen = true;
  server->route("/still", still);
  netz::ca_datei_setzen(server->ca_pfad());

  // One connection that never starts its TLS handshake, one request that is never answered.
  const int roh = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  adr.sin_port = htons(server->port());
  QVERIFY(roh >= 0 && ::connect(roh, reinterpret_cast<sockaddr*>(&adr), sizeof adr) == 0);
  netz::Anfrage a;
  a.url = server->basis() + "/still";
  // Longer than the 10 s allowed further down, so a call that ends in time was not ended by this
  // read limit. The expected error "verbindung" confirms it.
  a.lesen_ms = 30000;
  auto zukunft = std::async(std::launch::async, [a] { return netz::holen(a); });
  // Waits until the request has really arrived; destroying the server earlier would test a
  // connection still being set up. It also shows that the silent raw connection does not hold up
  // others.
  QTRY_COMPARE_WITH_TIMEOUT(server->anzahl("/still"), 1, 10000);
  QCOMPARE(server->verbindungen(), 2);

  server.reset();  // must return with both connections still open on the client side
  QVERIFY(zukunft.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
  const netz::Antwort antwort = zukunft.get();
  QVERIFY(!antwort.ok);
  QCOMPARE(antwort.fehler, QStringLiteral("verbindung"));
  char zeichen;
  // A result of 0 means the peer closed in an orderly way; a reset would give -1. With a server
  // that left the connection open, this call would block.
  QCOMPARE(recv(roh, &zeichen, 1, 0), ssize_t(0));  // the server closed its end
  close(roh);
}

// Runs without a GUI, so no display is needed. The include that follows brings in the generated
// meta-object code, required because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestNetz)
#include "test_netz.moc"

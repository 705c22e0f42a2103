// The shared core of the vendor documents: strict reading, the canonical bytes, base64url,
// the signature check, the fetch over a loopback HTTPS server, and when a check is due.

#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"

#include <QCoreApplication>
#include <QtTest>

#include <thread>

#include "netz.h"
#include "programm.h"
#include "signiert.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Exercises the signed-document functions from parsing up to the HTTPS fetch. A slot ending in
// _data fills the table for the slot of the same name, and QtTest runs that slot once per row, so
// column names and types must agree with the QFETCH lines.
class TestSigniert : public QObject {
  Q_OBJECT

 private slots:
  void kanonische_bytes_data();
  void kanonische_bytes();
  void strenges_lesen_data();
  void strenges_lesen();
  void b64url_data();
  void b64url();
  void signatur();
  void abruf_kopfzeilen_und_adresse();
  void abruf_ausgaenge_data();
  void abruf_ausgaenge();
  void abruf_ohne_herabstufung();
  void abruf_abbrechen();
  void faellig_data();
  void faellig();
};

void TestSigniert::kanonische_bytes_data() {
  QTest::addColumn<QByteArray>("eingabe");
  QTest::addColumn<QByteArray>("erwartet");
  // Keys come out in sorted order and non-ASCII letters as raw UTF-8, so two documents with the
  // same content give the same bytes to sign.
  QTest::newRow("sortiert, Umlaut roh") << QByteArray(R"({"b":"Käse","a":1})") << QByteArray(R"({"a":1,"b":"Käse"})");
  QTest::newRow("Escape gelesen, roh geschrieben")
      << QByteArray(R"({"a":"K\u00e4se"})") << QByteArray(R"({"a":"Käse"})");
  // A number keeps its kind: 19.0 stays a float with its ".0" while 19 stays an integer. Exponents
  // get a sign and at least two digits, so 1e-5 becomes 1e-05.
  QTest::newRow("Gleitzahlen") << QByteArray(R"([19.0,1e-5,1e16,7.5,19])") << QByteArray("[19.0,1e-05,1e+16,7.5,19]");
  // The slash stays unescaped; quote, backslash and control characters keep their escapes.
  QTest::newRow("Steuerzeichen und Schrägstrich")
      << QByteArray(R"({"x":"a/b\"\\\n\u0001"})") << QByteArray(R"({"x":"a/b\"\\\n\u0001"})");
  // The signature cannot cover itself, so its member is left out of the bytes. Sorting also
  // reaches into nested objects: b, a becomes a, b inside z.
  QTest::newRow("signatur fällt weg, verschachtelt sortiert")
      << QByteArray(R"({"signatur":"x","z":{"b":true,"a":null}})") << QByteArray(R"({"z":{"a":null,"b":true}})");
}

void TestSigniert::kanonische_bytes() {
  QFETCH(QByteArray, eingabe);
  QFETCH(QByteArray, erwartet);
  const auto wert = signiert::lesen(eingabe);
  // The result is dereferenced below, so an unreadable input has to end the row here.
  QVERIFY(wert);
  QCOMPARE(signiert::kanonisch(*wert), erwartet);
}

void TestSigniert::strenges_lesen_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("gelesen");
  QTest::newRow("gültig") << QByteArray(R"({"a":"ä"})") << true;
  QTest::newRow("Byte-Order-Mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << false;
  // E4 opens a three-byte sequence in UTF-8, but the plain letter s follows it.
  QTest::newRow("Latin-1 statt UTF-8") << QByteArray("{\"a\":\"K\xE4se\"}") << false;
  // C0 AF is a two-byte spelling of "/", which UTF-8 allows only as the single byte 2F.
  QTest::newRow("überlange Form") << QByteArray("{\"a\":\"\xC0\xAF\"}") << false;
  // ED A0 80 would decode to U+D800, half of a surrogate pair and no character of its own.
  QTest::newRow("Ersatzzeichen (Surrogat)") << QByteArray("{\"a\":\"\xED\xA0\x80\"}") << false;
  QTest::newRow("kein JSON") << QByteArray("{a:1}") << false;
  // The first object is complete and valid; the second one after it makes the whole input
  // unreadable.
  QTest::newRow("Text danach") << QByteArray("{} {}") << false;
}

void TestSigniert::strenges_lesen() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, gelesen);
  QCOMPARE(signiert::lesen(bytes).has_value(), gelesen);
}

void TestSigniert::b64url_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("gueltig");
  QTest::addColumn<QByteArray>("bytes");
  // The values 63, 62 and 60 give 18 bits: 11111111 11101111 00. The first 16 are FF EF, and the
  // two left over are zero.
  QTest::newRow("ohne Auffüllung") << u"_-8"_s << true << QByteArray("\xff\xef");
  QTest::newRow("Pluszeichen (base64, nicht url)") << u"+/8"_s << false << QByteArray();
  QTest::newRow("mit Auffüllung") << u"AA=="_s << false << QByteArray();
  // Five characters are one full group of four plus one, and that one carries 6 bits, too few for
  // a byte.
  QTest::newRow("unmögliche Länge") << u"AAAAA"_s << false << QByteArray();
  QTest::newRow("Leerzeichen") << u"AA AA"_s << false << QByteArray();
}

void TestSigniert::b64url() {
  QFETCH(QString, text);
  QFETCH(bool, gueltig);
  QFETCH(QByteArray, bytes);
  const auto ergebnis = signiert::b64url_lesen(text);
  QCOMPARE(ergebnis.has_value(), gueltig);
  if (gueltig) QCOMPARE(ergebnis->left(bytes.size()), bytes);
}

void TestSigniert::signatur() {
  TestSignierer signierer;
  const Json dokument = signierer.signiert(Json{{"b", "Käse"}, {"a", 1}});
  QCOMPARE(signiert::pruefen(dokument, signiert::Schluessel::update), signiert::Pruefung::gueltig);
  // The other kind's key, a changed value, a signature one character short, none at all.
  QCOMPARE(signiert::pruefen(dokument, signiert::Schluessel::mitteilungen), signiert::Pruefung::ungueltig);
  // Json copies deeply, so each variant below is altered on its own and dokument stays valid for
  // the last check.
  Json geaendert = dokument;
  geaendert["a"] = 2;
  QCOMPARE(signiert::pruefen(geaendert, signiert::Schluessel::update), signiert::Pruefung::ungueltig);
  Json kurz = dokument;
  kurz["signatur"] = dokument["signatur"].get<std::string>().substr(1);
  QCOMPARE(signiert::pruefen(kurz, signiert::Schluessel::update), signiert::Pruefung::ungueltig);
  Json ohne = dokument;
  ohne.erase("signatur");
  QCOMPARE(signiert::pruefen(ohne, signiert::Schluessel::update), signiert::Pruefung::ungueltig);
  // A key that is no key.
  signiert::schluessel_setzen(signiert::Schluessel::update, QString(64, u'z'));
  QCOMPARE(signiert::pruefen(dokument, signiert::Schluessel::update), signiert::Pruefung::ungueltig);
  // Puts the signer's own key back, so the unusable one does not stay set for update after this
  // test.
  signiert::schluessel_setzen(signiert::Schluessel::update, signierer.hex());
}

namespace {

// A TLS server that the program trusts, set as the vendor base for the test's life.
struct Anbieter {
  // Members are initialised before the constructor body runs, so the server can already give its
  // certificate path and address there.
  TestServer server{TestServer::Tls};
  // anhang is put behind the server's address, which lets a test try a base with trailing slashes.
  explicit Anbieter(const QString& anhang = {}) {
    netz::ca_datei_setzen(server.ca_pfad());
    programm::anbieter_url_setzen(server.basis() + anhang);
  }
  // The body runs before the server member is destroyed, so the settings are emptied while the
  // address they name still exists.
  ~Anbieter() {
    programm::anbieter_url_setzen({});
    netz::ca_datei_setzen({});
  }
};

// Builds a request with a limit of 3 seconds and, unless told otherwise, 100 bytes. The size rows
// of abruf_ausgaenge lie exactly around that default.
signiert::Abruf abruf(const QString& pfad, qint64 cap = 100) {
  signiert::Abruf a;
  a.pfad = pfad;
  a.zeit_ms = 3000;
  a.hoechstgroesse = cap;
  return a;
}

}  // namespace

void TestSigniert::abruf_kopfzeilen_und_adresse() {
  // The base ends in three slashes and the path starts with another; joined as they stand they
  // would give four.
  Anbieter anbieter(u"///"_s);
  anbieter.server.route(u"/v1/x"_s, TestServer::Antwort(200, {}, "{}"));
  signiert::Abruf a = abruf(u"/v1/x"_s);
  a.pragma = true;
  QCOMPARE(signiert::holen(a).ausgang, signiert::Ausgang::ok);
  const auto anfrage = anbieter.server.letzte_anfrage(u"/v1/x"_s);
  QVERIFY(anfrage);
  QCOMPARE(anfrage->ziel, u"/v1/x"_s);  // one "/" between host and path, no query
  // Host is left out because its value depends on the address of the test server. The remaining
  // headers are compared in order, with exact names and values, so an additional header fails the
  // test too.
  std::vector<std::pair<QString, QString>> eigene;
  for (const auto& [name, wert] : anfrage->kopfzeilen)
    if (name.compare(u"Host"_s, Qt::CaseInsensitive) != 0) eigene.emplace_back(name, wert);
  const std::vector<std::pair<QString, QString>> erwartet{
      {u"User-Agent"_s, u"Lumeranthe/0.9.1"_s}, {u"Accept"_s, u"application/json"_s},
      {u"Cache-Control"_s, u"no-cache"_s},      {u"Pragma"_s, u"no-cache"_s},
      {u"Accept-Encoding"_s, u"identity"_s},    {u"Accept-Language"_s, u"*"_s}};
  QCOMPARE(eigene, erwartet);
}

void TestSigniert::abruf_ausgaenge_data() {
  // The outcome travels as int, a type QtTest can store and print by itself.
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("groesse");
  QTest::addColumn<int>("ausgang");
  // The limit is inclusive: 100 bytes pass with a cap of 100, and 101 do not.
  QTest::newRow("genau die Grenze") << 200 << 100 << int(signiert::Ausgang::ok);
  QTest::newRow("ein Byte zu viel") << 200 << 101 << int(signiert::Ausgang::zu_gross);
  // 404 has an outcome of its own; 500 falls under the general one, which also hands back the
  // status code.
  QTest::newRow("404") << 404 << 0 << int(signiert::Ausgang::nicht_gefunden);
  QTest::newRow("500") << 500 << 2 << int(signiert::Ausgang::status);
}

void TestSigniert::abruf_ausgaenge() {
  QFETCH(int, status);
  QFETCH(int, groesse);
  QFETCH(int, ausgang);
  Anbieter anbieter;
  anbieter.server.route(u"/d"_s, TestServer::Antwort(status, {}, QByteArray(groesse, 'x')));
  const signiert::Abrufergebnis ergebnis = signiert::holen(abruf(u"/d"_s));
  QCOMPARE(int(ergebnis.ausgang), ausgang);
  if (ergebnis.ausgang == signiert::Ausgang::ok) QCOMPARE(ergebnis.inhalt.size(), groesse);
  if (ergebnis.ausgang == signiert::Ausgang::status) QCOMPARE(ergebnis.status, status);
}

void TestSigniert::abruf_ohne_herabstufung() {
  Anbieter anbieter;
  TestServer klartext;
  // The plain server would answer with 200, so a redirect that was followed would show up both in
  // the outcome and in the count.
  klartext.route(u"/d"_s, TestServer::Antwort(200, {}, "{}"));
  anbieter.server.weiterleitung(u"/d"_s, klartext.basis() + u"/d"_s);
  QCOMPARE(signiert::holen(abruf(u"/d"_s)).ausgang, signiert::Ausgang::unerreichbar);
  QCOMPARE(klartext.anzahl(u"/d"_s), 0);
  // A plain http vendor base is refused before anything is sent.
  programm::anbieter_url_setzen(klartext.basis());
  QCOMPARE(signiert::holen(abruf(u"/d"_s)).ausgang, signiert::Ausgang::unerreichbar);
  // Counts requests to any path, so even one sent to a different address on this server would be
  // noticed.
  QCOMPARE(klartext.anzahl_gesamt(), 0);
}

void TestSigniert::abruf_abbrechen() {
  Anbieter anbieter;
  // The server accepts the request but leaves the answer hanging, so the fetch cannot finish by
  // itself in the time the test waits.
  anbieter.server.route(u"/d"_s, TestServer::Antwort(200, {}, {}, 0, /*haengen=*/true));
  auto flagge = std::make_shared<std::atomic<bool>>(false);
  signiert::Abruf a = abruf(u"/d"_s);
  // With 60 seconds allowed, a fetch that ends within the 3 seconds below can only have ended
  // through the flag.
  a.zeit_ms = 60000;
  a.abbruch = flagge;
  std::atomic<bool> fertig{false};
  // Starts as ok, so a result that was never written fails the last comparison. The thread writes
  // it before it sets the atomic fertig, and the test reads it only after seeing fertig, so the
  // plain variable needs no lock.
  signiert::Ausgang ausgang = signiert::Ausgang::ok;
  std::thread faden([&] {
    ausgang = signiert::holen(a).ausgang;
    fertig = true;
  });
  // The thread is joined whatever the checks say; a failed check must not leave it running.
  struct Warten {
    std::thread& faden;
    ~Warten() { faden.join(); }
  } warten{faden};
  // Waits until the request has reached the server; otherwise the flag might be set before the
  // fetch had begun.
  QTRY_COMPARE(anbieter.server.anzahl(u"/d"_s), 1);
  flagge->store(true);
  // Far below the fetch's own time-outs.
  QTRY_VERIFY_WITH_TIMEOUT(fertig.load(), 3000);
  QCOMPARE(ausgang, signiert::Ausgang::unerreichbar);
}

void TestSigniert::faellig_data() {
  QTest::addColumn<QString>("stempel");
  QTest::addColumn<bool>("erwartet");
  // An empty or unreadable stamp counts as no earlier check, so a check is due.
  QTest::newRow("leer") << QString() << true;
  QTest::newRow("unlesbar") << u"gestern"_s << true;
  QTest::newRow("vor einer Stunde") << u"2026-03-01T11:00:00"_s << false;
  // From 06:00:01 to 12:00:00 are 21599 seconds, one short of the 21600 asked for. The next row
  // reaches exactly 21600 and is due.
  QTest::newRow("knapp unter dem Abstand") << u"2026-03-01T06:00:01"_s << false;
  QTest::newRow("genau der Abstand") << u"2026-03-01T06:00:00"_s << true;
  // A stamp ahead of the clock is due at once. Otherwise a clock that once ran years ahead would
  // hold back checks until that date.
  QTest::newRow("eine Minute in der Zukunft") << u"2026-03-01T12:01:00"_s << true;
  QTest::newRow("Jahre in der Zukunft") << u"2031-01-01T00:00:00"_s << true;
}

void TestSigniert::faellig() {
  QFETCH(QString, stempel);
  QFETCH(bool, erwartet);
  // The current time is passed in, so the rows do not depend on the day the test runs. Like the
  // stamps it names no time zone.
  const QDateTime jetzt(QDate(2026, 3, 1), QTime(12, 0, 0));
  QCOMPARE(signiert::faellig(stempel, 6 * 3600, jetzt), erwartet);
}

QTEST_GUILESS_MAIN(TestSigniert)
#include "test_signiert.moc"

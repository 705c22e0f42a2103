// The remote configuration: its check order, the cache with its re-check and its refusal of
// an older document, the policy read from it, and the fetch over a loopback HTTPS server.

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"

#include <QtTest>

#include <memory>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "konfig.h"
#include "netz.h"
#include "programm.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A document that passes every field check but is not signed yet. Tests change fields first and
// sign afterwards. Empty version strings mean that no version is demanded, and the dash in the
// hint brings non-ASCII text into each document.
Json grundform(const QString& erstellt = u"2026-03-01T10:00:00Z"_s) {
  return Json{{"schema", 2},
              {"signierer", "konfigserver"},
              {"produkt", "Lumeranthe"},
              {"erstellt", erstellt.toStdString()},
              {"min_version", ""},
              {"empfohlene_version", ""},
              {"update_hinweis", "Bitte bis Freitag – danke"},
              {"vollpaket_erlaubt", true}};
}

// Pairs the content with its compact text, so both halves describe the same document.
signiert::Dokument als_dokument(const Json& inhalt) { return {inhalt, jsontext::kompakt(inhalt)}; }

// Returns the message of the refusal, or an empty string if the document is accepted. Other
// exception types pass through and fail the test.
QString meldung_von(const Json& dokument) {
  try {
    konfig::dokument_pruefen(dokument);
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

}  // namespace

// QtTest calls init() and cleanup() around each test and each data row, so no row sees a cache
// written by another.
class TestKonfig : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void pruefreihenfolge_data();
  void pruefreihenfolge();
  void cache_wird_bei_jedem_lesen_geprueft();
  void aelteres_dokument_abgewiesen();
  void update_pflicht_data();
  void update_pflicht();
  void abruf_data();
  void abruf();

 private:
  // Declared before the database, so that it is also destroyed after it if cleanup() has not run.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<TestSignierer> _signierer;
};

void TestKonfig::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::mitteilungen);
}

// Releases in reverse order of init(). Otherwise the next init() would replace the folder while
// the previous database still existed.
void TestKonfig::cleanup() {
  _signierer.reset();
  _db.reset();
  _ordner.reset();
}

void TestKonfig::pruefreihenfolge_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("meldung");
  QTest::newRow("gültig") << u"gueltig"_s << QString();
  // An extra key is reported before everything else that is wrong with the document.
  QTest::newRow("Schlüssel zu viel zuerst") << u"extra"_s << u"Konfigurationsdatei hat ein unbekanntes Format."_s;
  QTest::newRow("Schlüssel fehlt") << u"fehlt"_s << u"Konfigurationsdatei hat ein unbekanntes Format."_s;
  // The schema number shares its message with the signer check, so this text does not tell which
  // of the two failed.
  QTest::newRow("Schema 1") << u"schema"_s << u"Konfigurationsdatei hat einen unbekannten Signierer."_s;
  QTest::newRow("Schema wahr") << u"schema_bool"_s << u"Konfigurationsdatei hat einen unbekannten Signierer."_s;
  QTest::newRow("anderes Produkt") << u"produkt"_s << u"Konfigurationsdatei gehört nicht zu Lumeranthe."_s;
  QTest::newRow("min_version Zahl") << u"min_zahl"_s << u"Konfig-Feld min_version ist ungültig."_s;
  QTest::newRow("Schalter als Text") << u"schalter_text"_s << u"Konfig-Feld vollpaket_erlaubt ist ungültig."_s;
  // An oversized signature is reported as missing, not as invalid.
  QTest::newRow("Signatur 201 Zeichen") << u"sig_lang"_s << u"Konfig-Signatur fehlt."_s;
  QTest::newRow("fremder Schlüssel") << u"fremd"_s << u"Konfig-Signatur ist ungültig."_s;
  QTest::newRow("Wert nach dem Signieren geändert") << u"geaendert"_s << u"Konfig-Signatur ist ungültig."_s;
}

void TestKonfig::pruefreihenfolge() {
  QFETCH(QString, fall);
  QFETCH(QString, meldung);
  Json d = grundform();
  // Changes made before signing carry a matching signature, so only the field check can refuse
  // them.
  if (fall == u"schema"_s) d["schema"] = 1;
  if (fall == u"schema_bool"_s) d["schema"] = true;
  if (fall == u"produkt"_s) d["produkt"] = "Anderes";
  if (fall == u"min_zahl"_s) d["min_version"] = 1;
  if (fall == u"schalter_text"_s) d["vollpaket_erlaubt"] = "false";
  d = _signierer->signiert(d);
  // Adds three defects at once, after signing. The expected format message proves that the set of
  // keys is checked before field types and signature.
  if (fall == u"extra"_s) {
    d["zusatz"] = 1;
    d["vollpaket_erlaubt"] = "false";
    d["signatur"] = std::string(201, 'A');
  }
  if (fall == u"fehlt"_s) d.erase("erstellt");
  if (fall == u"sig_lang"_s) d["signatur"] = std::string(201, 'A');
  // Replaces the whole document with one from another signer. Its fields are all correct, so only
  // the signature can give it away.
  if (fall == u"fremd"_s) d = TestSignierer(signiert::Schluessel::mitteilungen, false).signiert(grundform());
  // The new value has the right type, so again only the signature check can notice it.
  if (fall == u"geaendert"_s) d["vollpaket_erlaubt"] = false;
  QCOMPARE(meldung_von(d), meldung);
}

void TestKonfig::cache_wird_bei_jedem_lesen_geprueft() {
  // No cache: nothing locked, switch on.
  QVERIFY(konfig::vollpaket_erlaubt(*_db));
  Json d = grundform();
  d["vollpaket_erlaubt"] = false;
  d["min_version"] = "0.9.2";
  d = _signierer->signiert(d);
  // true means that the document passed its check and is now the cache.
  QVERIFY(konfig::cache_schreiben(*_db, als_dokument(d)));
  QCOMPARE(_db->einstellung(u"konfig_dokument"_s), jsontext::kompakt(d));  // the text received, non-ASCII kept
  QVERIFY(!konfig::vollpaket_erlaubt(*_db));
  QCOMPARE(konfig::min_version(*_db), u"0.9.2"_s);
  QCOMPARE(konfig::update_hinweis(*_db), u"Bitte bis Freitag – danke"_s);

  // A document that fails its check never replaces the cache.
  Json kaputt = d;
  // Changed after signing, so both the type and the signature are wrong.
  kaputt["vollpaket_erlaubt"] = "false";
  QVERIFY(!konfig::cache_schreiben(*_db, als_dokument(kaputt)));
  // Still false, the value from the first document. Had the failed write emptied the cache, the
  // default true would appear.
  QVERIFY(!konfig::vollpaket_erlaubt(*_db));

  // A cache that no longer verifies (tampered with, or the key changed) counts as none.
  QString text = _db->einstellung(u"konfig_dokument"_s);
  // The replacement keeps the JSON well formed and the field valid; only the signature no longer
  // fits. It goes straight into the setting, past the check in cache_schreiben().
  _db->einstellung_setzen(u"konfig_dokument"_s, text.replace(u"0.9.2"_s, u"0.9.3"_s));
  // An unusable cache gives the same answers as none: switch on and no minimum version.
  QVERIFY(konfig::vollpaket_erlaubt(*_db));
  QCOMPARE(konfig::min_version(*_db), QString());
  _db->einstellung_setzen(u"konfig_dokument"_s, u"{kein json"_s);
  // Text that does not parse gives an empty result here, not an exception.
  QVERIFY(!konfig::_cache(*_db));
}

void TestKonfig::aelteres_dokument_abgewiesen() {
  Json neu = grundform(u"2026-03-02T10:00:00Z"_s);
  neu["vollpaket_erlaubt"] = false;
  neu["min_version"] = "0.9.2";
  QVERIFY(konfig::cache_schreiben(*_db, als_dokument(_signierer->signiert(neu))));
  // The earlier document, validly signed, is served again: it must not lift the lock.
  const Json alt = _signierer->signiert(grundform(u"2026-03-01T10:00:00Z"_s));
  QVERIFY(!konfig::cache_schreiben(*_db, als_dokument(alt)));
  QCOMPARE(konfig::min_version(*_db), u"0.9.2"_s);
  QVERIFY(!konfig::vollpaket_erlaubt(*_db));
  // A later one replaces it.
  const Json spaeter = _signierer->signiert(grundform(u"2026-03-03T10:00:00+01:00"_s));
  QVERIFY(konfig::cache_schreiben(*_db, als_dokument(spaeter)));
  // The accepted document names no minimum, so the old "0.9.2" must be gone.
  QCOMPARE(konfig::min_version(*_db), QString());
}

// The rows count on a running program of version 0.9.1. A higher minimum locks, a higher
// recommendation only warns, and equal versions do neither.
void TestKonfig::update_pflicht_data() {
  QTest::addColumn<QString>("min");
  QTest::addColumn<QString>("empfohlen");
  QTest::addColumn<QString>("pflicht");  // "fehler" for a failed call
  QTest::newRow("nichts") << QString() << QString() << QString();
  QTest::newRow("Minimum gleich") << u"0.9.1"_s << QString() << QString();
  QTest::newRow("Minimum gleich, vier Gruppen") << u"0.9.1.0"_s << QString() << QString();
  QTest::newRow("Minimum höher") << u"0.9.2"_s << QString() << u"sperre"_s;
  QTest::newRow("beide höher: nur Sperre") << u"0.9.2"_s << u"1.0.0"_s << u"sperre"_s;
  // Groups compare as numbers: 10 is above 9, while a text comparison would put "0.10.0" below
  // "0.9.1".
  QTest::newRow("Empfehlung 0.10.0") << QString() << u"0.10.0"_s << u"warnung"_s;
  // Two groups are not a valid version. The error comes even though the recommendation alone would
  // give a warning.
  QTest::newRow("Minimum 1.0 ungültig") << u"1.0"_s << u"0.10.0"_s << u"fehler"_s;
  // A minimum that is already met does not hide an invalid recommendation.
  QTest::newRow("Empfehlung ungültig") << u"0.9.1"_s << u"x"_s << u"fehler"_s;
}

void TestKonfig::update_pflicht() {
  QFETCH(QString, min);
  QFETCH(QString, empfohlen);
  QFETCH(QString, pflicht);
  Json d = grundform();
  d["min_version"] = min.toStdString();
  d["empfohlene_version"] = empfohlen.toStdString();
  // Writing succeeds even for "1.0" and "x": the version format is judged only when
  // update_pflicht() reads the cache.
  QVERIFY(konfig::cache_schreiben(*_db, als_dokument(_signierer->signiert(d))));
  QString ergebnis;
  try {
    ergebnis = konfig::update_pflicht(*_db);
  } catch (const Meldungsfehler&) {
    ergebnis = u"fehler"_s;
  }
  QCOMPARE(ergebnis, pflicht);
}

void TestKonfig::abruf_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("auffuellen");  // body padded to this many bytes, 0: as it is
  QTest::addColumn<QString>("ergebnis");  // "dokument", "nichts" or the error
  // The size limit includes 16384 bytes; the next row is one byte over it.
  QTest::newRow("16384 Bytes") << 200 << 16384 << u"dokument"_s;
  QTest::newRow("16385 Bytes") << 200 << 16385 << u"Konfigurationsdatei ist unerwartet groß."_s;
  // A missing document is not an error: laden() returns nothing. Other failures, such as 503,
  // raise a message.
  QTest::newRow("404") << 404 << 0 << u"nichts"_s;
  QTest::newRow("503") << 503 << 0 << u"Konfig-Server antwortet mit Fehler 503."_s;
  // The value -1 asks abruf() for an altered document. laden() reports it with a general message
  // instead of the one from dokument_pruefen().
  QTest::newRow("Prüfung scheitert") << 200 << -1 << u"Konfigurationsdatei ist ungültig."_s;
}

void TestKonfig::abruf() {
  QFETCH(int, status);
  QFETCH(int, auffuellen);
  QFETCH(QString, ergebnis);
  TestServer server(TestServer::Tls);
  // The client has to know the test server's CA before laden() opens the TLS connection. This and
  // the provider address are settings outside the test object, so cleanup() does not undo them.
  netz::ca_datei_setzen(server.ca_pfad());
  programm::anbieter_url_setzen(server.basis());
  QByteArray koerper = jsontext::kompakt(_signierer->signiert(grundform())).toUtf8();
  // Trailing spaces are legal JSON whitespace, so padding changes the size and leaves the content
  // valid.
  if (auffuellen > 0) koerper.append(QByteArray(auffuellen - koerper.size(), ' '));
  // Both names have twelve letters, so the body keeps its length and still parses, but the signer
  // is wrong.
  if (auffuellen < 0) koerper.replace("konfigserver", "fremdserver1");
  server.route(u"/v1/konfig"_s, TestServer::Antwort(status, {}, koerper));
  QString erhalten;
  try {
    const auto dokument = konfig::laden();
    erhalten = dokument ? u"dokument"_s : u"nichts"_s;
    // The text must be the received body byte for byte, padding included, not a rewritten form of
    // the content.
    if (dokument) QCOMPARE(dokument->text.toUtf8(), koerper);
  } catch (const Meldungsfehler& fehler) {
    erhalten = fehler.meldung();
  }
  // Reset before the last comparison, because a failing QCOMPARE returns at once and would leave
  // the settings in place for later tests.
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  QCOMPARE(erhalten, ergebnis);
}

// Runs without a GUI but with a QCoreApplication, which Qt's networking in abruf() needs.
QTEST_GUILESS_MAIN(TestKonfig)
#include "test_konfig.moc"

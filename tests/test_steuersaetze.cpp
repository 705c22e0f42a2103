// The VAT document: its checks, the signature over the exact canonical bytes, and the kept
// document that governs every start.

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"

#include <QtTest>

#include <memory>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "steuer.h"
#include "steuersaetze.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Builds a document that passes every format check but is still unsigned. A test changes one part,
// then signs the result. The catalogue number is a parameter so that a test can make a document
// newer or older than another.
Json grundform(int katalog = 1) {
  return Json{{"schema", 1},
              {"produkt", "Lumeranthe"},
              {"erstellt", "2026-03-01"},
              {"katalog", katalog},
              {"mwst", {{"standard", 19}, {"ermaessigt", 7.0}, {"ermaessigte_bereiche", {"käse", "brot"}}}}};
}

// Turns the throwing check into a comparable value: an empty string means the document passed.
// Only Meldungsfehler is caught, so an exception of another type still fails the test.
QString meldung_von(const Json& dokument) {
  try {
    steuersaetze::dokument_pruefen(dokument);
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

// The tax rules live in the process, not in the test object or the database, so they outlast each
// test until someone sets them again. This puts the defaults back through the same JSON form a
// document uses.
void eingebaute_regeln() {
  Json bereiche = Json::array();
  for (const QString& wort : steuer::DEFAULT_ERMAESSIGTE_BEREICHE) bereiche.push_back(wort.toStdString());
  steuer::regeln_setzen(Json{{"standard", steuer::DEFAULT_STANDARD},
                             {"ermaessigt", steuer::DEFAULT_ERMAESSIGT},
                             {"ermaessigte_bereiche", bereiche}});
}

}  // namespace

class TestSteuersaetze : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void pruefung_data();
  void pruefung();
  void signatur_ueber_die_genauen_bytes();
  void anwenden_ersetzt_die_regeln();
  void gespeichert_gilt_nach_neustart();

 private:
  // Destruction runs from the bottom up, so even without cleanup() the database is closed before
  // its data folder goes.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<TestSignierer> _signierer;
};

void TestSteuersaetze::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::update);
  // Without this a test would start on whatever rates the process last held.
  eingebaute_regeln();
}

// Runs after a failed test too, so rates set before a failing check don't reach the next one. The
// release order is the reverse of init().
void TestSteuersaetze::cleanup() {
  eingebaute_regeln();
  _signierer.reset();
  _db.reset();
  _ordner.reset();
}

void TestSteuersaetze::pruefung_data() {
  QTest::addColumn<QString>("pfad");   // "" for the document, else the key inside "mwst"
  QTest::addColumn<QString>("wert");   // JSON text to put there
  QTest::addColumn<QString>("meldung");
  const QString satz_standard = u"MwSt-Satz „standard“ ist ungültig."_s;
  QTest::newRow("gültig") << QString() << QString() << QString();
  QTest::newRow("standard wahr") << u"standard"_s << u"true"_s << satz_standard;
  QTest::newRow("standard Text") << u"standard"_s << u"\"19\""_s << satz_standard;
  // The upper bound is inclusive: 100.5 is refused here and 100 passes in the next row.
  QTest::newRow("standard 100.5") << u"standard"_s << u"100.5"_s << satz_standard;
  QTest::newRow("standard 100") << u"standard"_s << u"100"_s << QString();
  QTest::newRow("ermaessigt negativ") << u"ermaessigt"_s << u"-0.5"_s << u"MwSt-Satz „ermaessigt“ ist ungültig."_s;
  // 301 and 300 are not values to insert but entry counts, from which pruefung() builds the list.
  QTest::newRow("301 Bereiche") << u"ermaessigte_bereiche"_s << u"301"_s << u"Liste der ermäßigten Bereiche ist ungültig."_s;
  QTest::newRow("300 Bereiche") << u"ermaessigte_bereiche"_s << u"300"_s << QString();
  QTest::newRow("leere Liste") << u"ermaessigte_bereiche"_s << u"[]"_s << QString();
  QTest::newRow("Bereich 61 Zeichen") << u"ermaessigte_bereiche"_s << u"lang61"_s << u"Ein ermäßigter Bereich ist ungültig."_s;
  // The length limit counts characters, not bytes: 60 times "ä" is 120 bytes in UTF-8 and still
  // passes, while 61 plain letters in the row above do not.
  QTest::newRow("Bereich 60 Umlaute") << u"ermaessigte_bereiche"_s << u"umlaut60"_s << QString();
  QTest::newRow("Bereich Zahl") << u"ermaessigte_bereiche"_s << u"[7]"_s << u"Ein ermäßigter Bereich ist ungültig."_s;
  QTest::newRow("mwst Schlüssel zu viel") << u"zusatz"_s << u"1"_s << u"MwSt-Angaben haben ein unbekanntes Format."_s;
  QTest::newRow("katalog 0") << u"/katalog"_s << u"0"_s << u"MwSt-Katalogversion ist ungültig."_s;
  QTest::newRow("katalog wahr") << u"/katalog"_s << u"true"_s << u"MwSt-Katalogversion ist ungültig."_s;
  // The catalogue number must be a JSON integer. 2.0 is whole in value but is refused for its
  // type, as is true.
  QTest::newRow("katalog 2.0") << u"/katalog"_s << u"2.0"_s << u"MwSt-Katalogversion ist ungültig."_s;
  QTest::newRow("erstellt 41 Zeichen") << u"/erstellt"_s << u"\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""_s
                                       << u"Erstellungsdatum des MwSt-Dokuments ist ungültig."_s;
  QTest::newRow("schema 2") << u"/schema"_s << u"2"_s << u"MwSt-Dokument gehört nicht zu Lumeranthe."_s;
  QTest::newRow("Schlüssel zu viel") << u"/zusatz"_s << u"1"_s << u"MwSt-Dokument hat ein unbekanntes Format."_s;
}

void TestSteuersaetze::pruefung() {
  QFETCH(QString, pfad);
  QFETCH(QString, wert);
  QFETCH(QString, meldung);
  Json d = grundform();
  Json neu;
  // Long values are generated here under short names, so the data table stays readable; other text
  // is parsed as JSON.
  if (wert == u"301"_s || wert == u"300"_s) {
    neu = Json::array();
    for (int i = 0; i < wert.toInt(); ++i) neu.push_back("b" + std::to_string(i));
  } else if (wert == u"lang61"_s) {
    neu = Json::array({std::string(61, 'a')});
  } else if (wert == u"umlaut60"_s) {
    neu = Json::array({QString(60, u'ä').toStdString()});
  } else if (!wert.isEmpty()) {
    // The parse result is used without a test, so a row that gets here must hold valid JSON.
    neu = *jsontext::lesen(wert);
  }
  // A leading slash picks a key of the document itself: "/katalog" becomes d["katalog"]. Without
  // one the key goes inside "mwst", and an empty path leaves the valid form as it is.
  if (pfad.startsWith(u'/'))
    d[pfad.mid(1).toStdString()] = neu;
  else if (!pfad.isEmpty())
    d["mwst"][pfad.toStdString()] = neu;
  // Signing comes after the change, so the signature fits the altered content and the message
  // comes from the rule under test, not from the signature check.
  QCOMPARE(meldung_von(_signierer->signiert(d)), meldung);
}

void TestSteuersaetze::signatur_ueber_die_genauen_bytes() {
  // Signed over the text as the server wrote it: "ermaessigt":7.0 and a raw "ä".
  const QByteArray text =
      R"({"erstellt":"2026-03-01","katalog":1,"mwst":{"ermaessigt":7.0,"ermaessigte_bereiche":["käse"],"standard":19},"produkt":"Lumeranthe","schema":1})";
  const QString sig = _signierer->signatur(text);
  // Adds the signature as a last member without touching the signed bytes: the closing brace is
  // cut off, then the member and a new brace follow, so ...,"schema":1} becomes
  // ...,"schema":1,"signatur":"..."}.
  auto mit_signatur = [&](QByteArray t) {
    t.chop(1);
    return *signiert::lesen(t + ",\"signatur\":\"" + sig.toLatin1() + "\"}");
  };
  // The check gets only the parsed document, so it must rebuild the signed text from it. This
  // passes only if 7.0 and the raw "ä" come out again exactly as written.
  QCOMPARE(meldung_von(mit_signatur(text)), QString());
  // The same document re-encoded: 7 instead of 7.0, or the ä escaped, no longer verifies.
  QCOMPARE(meldung_von(mit_signatur(QByteArray(text).replace("7.0", "7"))), u"MwSt-Signatur ist ungültig."_s);
  // Here the signature is made over the escaped spelling while the document is read from the raw
  // one. Both mean the same text, but the bytes differ, so verification fails.
  QByteArray escaped = text;
  escaped.replace("käse", "k\\u00e4se");
  const QString sig_escaped = _signierer->signatur(escaped);
  Json d = *signiert::lesen(text);
  d["signatur"] = sig_escaped.toStdString();
  QCOMPARE(meldung_von(d), u"MwSt-Signatur ist ungültig."_s);
  // A signature of 201 characters is reported as missing rather than as invalid.
  d["signatur"] = std::string(201, 'A');
  QCOMPARE(meldung_von(d), u"MwSt-Signatur fehlt."_s);
}

void TestSteuersaetze::anwenden_ersetzt_die_regeln() {
  Json d = grundform();
  d["mwst"] = {{"standard", 20}, {"ermaessigt", 10.5}, {"ermaessigte_bereiche", Json::array()}};
  QVERIFY(steuersaetze::anwenden(_signierer->signiert(d)));
  // "käse" is a reduced keyword in the basic form. With the empty list the area falls back to the
  // standard rate of 20 instead of 10.5.
  QCOMPARE(steuer::satz_fuer_bereich(u"Käse"_s), 20.0);  // no keyword left
  // A document that fails its check changes nothing.
  d["mwst"]["standard"] = 5;
  // No signature fits the changed rate of 5, so the document is refused; the next line covers
  // having no document at all.
  QVERIFY(!steuersaetze::anwenden(d));
  QVERIFY(!steuersaetze::anwenden(std::nullopt));
  QCOMPARE(steuer::satz_fuer_bereich(u"Brot"_s), 20.0);
}

void TestSteuersaetze::gespeichert_gilt_nach_neustart() {
  Json d = grundform(4);
  d["mwst"]["standard"] = 21;
  d = _signierer->signiert(d);
  // Takes the parsed document together with its text, since the text is what gets kept and read
  // again after a restart.
  QVERIFY(steuersaetze::uebernehmen(*_db, signiert::Dokument{d, jsontext::kompakt(d)}));
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 21.0);

  // A restart begins on the built-in rules; the kept document is checked again and applies.
  _db.reset();
  // Without this the 21 set above would still be in the process, and the check after reopening
  // would prove nothing.
  eingebaute_regeln();
  _db = std::make_unique<Datenbank>();
  // Opening the database alone applies nothing; the kept document takes effect only through
  // gespeichert_anwenden().
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 19.0);
  QVERIFY(steuersaetze::gespeichert_anwenden(*_db));
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 21.0);
  QCOMPARE(steuer::satz_fuer_bereich(u"Käse"_s), 7.0);

  // An older document served again is neither applied nor kept.
  Json alt = grundform(3);
  // This document is properly signed, so its catalogue number 3, below the kept 4, is the only
  // reason to refuse it.
  alt["mwst"]["standard"] = 16;
  alt = _signierer->signiert(alt);
  QVERIFY(!steuersaetze::uebernehmen(*_db, signiert::Dokument{alt, jsontext::kompakt(alt)}));
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 21.0);

  // A kept text that no longer verifies counts as none.
  QString text = _db->einstellung(u"steuersaetze_dokument"_s);
  // Every "21" in the kept text becomes "22", so the rate no longer matches the signature made for
  // 21.
  _db->einstellung_setzen(u"steuersaetze_dokument"_s, text.replace(u"21"_s, u"22"_s));
  // Back to 19 first, so that a wrongly applied 22 or a leftover 21 would show.
  eingebaute_regeln();
  QVERIFY(!steuersaetze::gespeichert_anwenden(*_db));
  QCOMPARE(steuer::satz_fuer_bereich(u"Elektro"_s), 19.0);
}

QTEST_GUILESS_MAIN(TestSteuersaetze)
#include "test_steuersaetze.moc"

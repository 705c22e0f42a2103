// The retailer catalogue document: its checks, and how a catalogue updates the store's
// retailer rows (only a higher number, never the user's own rows).

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"

#include <QtTest>

#include <memory>

#include "db.h"
#include "fehler.h"
#include "haendler.h"
#include "jsontext.h"
#include "shopregeln.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

Json regel(const std::string& domain, const std::string& name = "Laden",
           const std::string& such_url = "https://www.laden.test/suche?q={suche}", bool gross = false) {
  return Json{{"domain", domain}, {"name", name}, {"gross", gross}, {"hinweis", "Hinweis"}, {"such_url", such_url}};
}

// Wraps rules into an unsigned document. Callers sign it last, because a later change no longer
// fits the signature.
Json katalog(int nummer, Json regeln) {
  return Json{{"schema", 1},
              {"produkt", "Lumeranthe"},
              {"erstellt", "2026-03-01T10:00:00Z"},
              {"katalog", nummer},
              {"regeln", std::move(regeln)}};
}

// Checked as it comes off the wire: read back from its text, so numbers have the parser's kinds.
QString meldung_von(const Json& dokument) {
  // Returns the message of a failed check, or an empty string when the document passes. Only
  // Meldungsfehler is caught; another exception type would fail the test.
  try {
    shopregeln::dokument_pruefen(*signiert::lesen(jsontext::kompakt(dokument)));
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

}  // namespace

// Covers the catalogue in two stages: the check of a signed document by itself, then its effect on
// stored retailer rows. Each test, and each data row, gets its own folder, store and signer, so no
// catalogue number carries over.
class TestShopregeln : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void pruefung_data();
  void pruefung();
  void nur_hoehere_nummer_wirkt();
  void eigene_und_bestehende_zeilen();
  void unlesbare_nummer_bricht_ab();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<TestSignierer> _signierer;
};

// The folder comes first because the store is opened inside it.
void TestShopregeln::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::update);
}

// Reverse order of init: the store is closed before its folder goes.
void TestShopregeln::cleanup() {
  _signierer.reset();
  _db.reset();
  _ordner.reset();
}

// The first column is a small code that pruefung() turns into one change. "dom:", "name:" and
// "url:" carry the new value after the colon; the other codes are plain keywords. An empty message
// means that the document must pass.
void TestShopregeln::pruefung_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("meldung");
  const QString domain = u"Eine Shop-Domain ist ungültig oder doppelt."_s;
  const QString https = u"Eine Händlersuchadresse muss HTTPS und {suche} enthalten."_s;
  QTest::newRow("gültig") << u"gueltig"_s << QString();
  QTest::newRow("150 Regeln") << u"150"_s << QString();
  // 150 rules are still accepted and 151 are not, so the two rows pin the limit from both sides.
  QTest::newRow("151 Regeln") << u"151"_s << u"Zu viele oder ungültige Shop-Regeln."_s;
  QTest::newRow("Regel mit Schlüssel zu viel") << u"extra"_s << u"Eine Shop-Regel hat ein unbekanntes Format."_s;
  QTest::newRow("Großbuchstaben") << u"dom:Laden.test"_s << domain;
  QTest::newRow("Punkt am Anfang") << u"dom:.laden.test"_s << domain;
  QTest::newRow("Punkt am Ende") << u"dom:laden.test."_s << domain;
  QTest::newRow("zwei Punkte") << u"dom:laden..test"_s << domain;
  QTest::newRow("zu kurz") << u"dom:ab"_s << domain;
  QTest::newRow("Umlaut") << u"dom:läden.test"_s << domain;
  QTest::newRow("doppelt") << u"doppelt"_s << domain;
  QTest::newRow("Name leer") << u"name: \t"_s << u"Ein Händlername ist ungültig."_s;
  QTest::newRow("http") << u"url:http://www.laden.test/?q={suche}"_s << https;
  // The scheme is compared without regard to case, unlike the domain, where a capital letter is
  // refused.
  QTest::newRow("HTTPS groß") << u"url:HTTPS://www.laden.test/?q={suche}"_s << QString();
  QTest::newRow("ohne {suche}") << u"url:https://www.laden.test/?q="_s << https;
  QTest::newRow("ohne Host") << u"url:https:///?q={suche}"_s << https;
  QTest::newRow("Adresse 501 Zeichen") << u"url:lang"_s << u"Eine Händlersuchadresse ist ungültig."_s;
  QTest::newRow("gross als Zahl") << u"gross"_s << u"Die Händlerpreisbasis ist ungültig."_s;
  QTest::newRow("Hinweis 301 Zeichen") << u"hinweis"_s << u"Ein Händlerhinweis ist ungültig."_s;
  // A JSON true must not pass as the number 1.
  QTest::newRow("katalog wahr") << u"katalog"_s << u"Katalogversion ist ungültig."_s;
  QTest::newRow("katalog 0") << u"katalog0"_s << u"Katalogversion ist ungültig."_s;
  QTest::newRow("falscher Schlüssel") << u"fremd"_s << u"Shop-Regelsignatur ist ungültig."_s;
}

void TestShopregeln::pruefung() {
  QFETCH(QString, fall);
  QFETCH(QString, meldung);
  // Two valid rules are the base; the second is needed for the duplicate case.
  Json regeln = Json::array({regel("laden.test"), regel("zweiter-laden.test")});
  if (fall == u"150"_s || fall == u"151"_s) {
    regeln = Json::array();
    for (int i = 0; i < fall.toInt(); ++i) regeln.push_back(regel("laden" + std::to_string(i) + ".test"));
  }
  // Taken only after the list may have been replaced above, since the reference points into it.
  // The changes through it must happen before katalog() copies the list.
  Json& erste = regeln[0];
  if (fall == u"extra"_s) erste["zusatz"] = 1;
  if (fall.startsWith(u"dom:"_s)) erste["domain"] = fall.mid(4).toStdString();
  if (fall == u"doppelt"_s) regeln[1]["domain"] = "laden.test";
  // For the code "name: \t" this leaves a space and a tab, which must count as an empty name.
  if (fall.startsWith(u"name:"_s)) erste["name"] = fall.mid(5).toStdString();
  if (fall.startsWith(u"url:"_s))
    erste["such_url"] = fall == u"url:lang"_s ? "https://laden.test/?q={suche}" + std::string(472, 'x')
                                              : fall.mid(4).toStdString();
  if (fall == u"gross"_s) erste["gross"] = 1;
  if (fall == u"hinweis"_s) erste["hinweis"] = std::string(301, 'h');
  Json d = katalog(2, regeln);
  if (fall == u"katalog"_s) d["katalog"] = true;
  if (fall == u"katalog0"_s) d["katalog"] = 0;
  // Signing comes after the changes, so a broken field is reported by its own check and not as a
  // bad signature. Only the "fremd" case signs with a signer whose signature must be refused.
  d = fall == u"fremd"_s ? TestSignierer(signiert::Schluessel::update, false).signiert(d) : _signierer->signiert(d);
  QCOMPARE(meldung_von(d), meldung);
}

void TestShopregeln::nur_hoehere_nummer_wirkt() {
  // Number 3 counts as already applied. A catalogue with the same number is no error: anwenden
  // returns false and writes no row.
  _db->einstellung_setzen(u"shopregeln_katalog"_s, u"3"_s);
  const Json gleich = _signierer->signiert(katalog(3, Json::array({regel("laden.test")})));
  QVERIFY(!shopregeln::anwenden(*_db, gleich));
  QVERIFY(!_db->suchvorlage_holen(u"laden.test"_s));

  const Json hoeher = _signierer->signiert(
      katalog(4, Json::array({regel("laden.test", "Laden", "https://laden.test/?q={suche}", true)})));
  QVERIFY(shopregeln::anwenden(*_db, hoeher));
  // The new number is stored along with the rows, so it becomes the bar for the next catalogue.
  QCOMPARE(_db->einstellung(u"shopregeln_katalog"_s), u"4"_s);
  const auto zeile = _db->suchvorlage_holen(u"laden.test"_s);
  QVERIFY(zeile);
  QCOMPARE(zeile->text(u"such_url"_s), u"https://laden.test/?q={suche}"_s);
  QCOMPARE(zeile->text(u"such_art"_s), u"url"_s);
  QCOMPARE(zeile->text(u"anzeige_name"_s), u"Laden"_s);
  QCOMPARE(zeile->ganz(u"gross"_s), 1);
  QCOMPARE(zeile->ganz(u"eigen"_s), 0);

  // An empty document applies nothing; one that fails its check throws and stores nothing.
  QVERIFY(!shopregeln::anwenden(*_db, std::nullopt));
  // Signed as 5 and then changed to 6, so the signature no longer fits. Both numbers are above 4,
  // which rules out the number as the reason for the refusal.
  Json kaputt = _signierer->signiert(katalog(5, Json::array({regel("anderer.test")})));
  kaputt["katalog"] = 6;
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, shopregeln::anwenden(*_db, kaputt));
  // After the throw both the stored number and the retailer rows are as before.
  QCOMPARE(_db->einstellung(u"shopregeln_katalog"_s), u"4"_s);
  QVERIFY(!_db->suchvorlage_holen(u"anderer.test"_s));
}

void TestShopregeln::eigene_und_bestehende_zeilen() {
  // The user's own row, and a catalogue row the user set up as a search by form.
  _db->suchvorlage_speichern(u"eigen.test"_s, {{u"such_url"_s, u"https://eigen.test/s?q={suche}"_s}}, true);
  _db->haendler_setzen(u"eigen.test"_s, u"Mein Laden"_s);
  _db->suchvorlage_speichern(u"feld.test"_s, {{u"such_url"_s, u"https://feld.test/"_s},
                                               {u"such_art"_s, u"feld"_s},
                                               {u"suchfeld_selektor"_s, u"#q"_s}});
  _db->haendler_setzen(u"feld.test"_s, u"Alt"_s, std::nullopt, false, false);
  // A snapshot of the whole row, so that the comparison below notices a change in any column.
  const auto eigen_vorher = _db->suchvorlage_holen(u"eigen.test"_s);

  // Both rules differ from the stored rows in name and address, so an overwrite would show. No
  // number was set in this test, and 1 is enough to apply.
  const Json d = _signierer->signiert(katalog(
      1, Json::array({regel("eigen.test", "Katalogname", "https://katalog.test/?q={suche}", true),
                      regel("feld.test", "Feldladen", "https://feld.test/neu?q={suche}", true)})));
  QVERIFY(shopregeln::anwenden(*_db, d));

  QCOMPARE(_db->suchvorlage_holen(u"eigen.test"_s)->werte(), eigen_vorher->werte());
  const auto feld = _db->suchvorlage_holen(u"feld.test"_s);
  // The user's way of searching, the form field and its selector, survives, while address, name
  // and price basis come from the catalogue.
  QCOMPARE(feld->text(u"such_art"_s), u"feld"_s);
  QCOMPARE(feld->text(u"suchfeld_selektor"_s), u"#q"_s);
  QCOMPARE(feld->text(u"such_url"_s), u"https://feld.test/neu?q={suche}"_s);
  QCOMPARE(feld->text(u"anzeige_name"_s), u"Feldladen"_s);
  QCOMPARE(feld->ganz(u"gross"_s), 1);
  QCOMPARE(feld->ganz(u"eigen"_s), 0);
}

void TestShopregeln::unlesbare_nummer_bricht_ab() {
  // A stored number that cannot be read must stop the update. Taken as 0 it would let catalogue 9
  // through, so the test expects an exception and an unchanged store.
  _db->einstellung_setzen(u"shopregeln_katalog"_s, u"drei"_s);
  const Json d = _signierer->signiert(katalog(9, Json::array({regel("laden.test")})));
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, shopregeln::anwenden(*_db, d));
  QVERIFY(!_db->suchvorlage_holen(u"laden.test"_s));
  QCOMPARE(_db->einstellung(u"shopregeln_katalog"_s), u"drei"_s);
}

// No window is opened here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestShopregeln)
#include "test_shopregeln.moc"

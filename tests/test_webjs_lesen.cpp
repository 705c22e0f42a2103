/*
 * Checks how a field definition becomes a list of ways to read it, how injected scripts read those
 * ways from real pages, and how their JSON answers are parsed back. The first tests call the webjs
 * functions directly; the rest load pages from a local test server into a web engine view, run the
 * built script there and compare what comes back. Server, profile and one loaded product page are
 * set up once and shared, so a test that alters its page loads a copy of its own. The finder tests
 * need the picker script in the page first. Within a field, the position of a way in its list is
 * the number later reported as weg.
 */
#include "webjs.h"
#include "webjs_lesen.h"
#include "webjs_picker.h"

#include "jsontext.h"
#include "price_parse.h"
#include "texte.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// Parses test input as well as answers from the page. Unparseable text ends the whole run through
// qFatal, so a typo in a data row cannot pass as an odd but valid value.
json lies(const QString& text) {
  const auto wert = jsontext::lesen(text);
  if (!wert) qFatal("kein JSON: %s", qPrintable(text));
  return *wert;
}

// Joined into one text so that a failed comparison prints both lists in full. An empty list and a
// list holding one empty string both give an empty text and would compare equal.
QString textliste(const QStringList& liste) { return liste.join(QStringLiteral(" ‖ ")); }

// A page in a view of fixed size: layout gets a viewport as in the program's render views,
// so block elements have a width. The view goes before the page.
struct Anzeige {
  std::unique_ptr<QWebEnginePage> seite;
  std::unique_ptr<QWebEngineView> ansicht;
  // Reverse order of declaration would already destroy the view first; the explicit resets keep
  // that order even if the two fields are swapped.
  ~Anzeige() {
    ansicht.reset();
    seite.reset();
  }
};

}  // namespace

// Qt Test runs the private slots in the order of declaration, initTestCase before and
// cleanupTestCase after them. A slot whose name ends in _data is not a test itself: it fills the
// table from which the slot of the same name is run once per row.
class TestWebjsLesen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void wege_data();
  void wege();
  void wege_aus_zeile();
  void sicherer_weg_data();
  void sicherer_weg();
  void auftrag_braucht_id_und_selektor();
  void ergebnis_aus_text();
  void art_aus_name_data();
  void art_aus_name();
  void wuensche_ohne_produktbild();

  void lesen_data();
  void lesen();
  void ein_durchgang_mehrere_felder();
  void zusatzeintrag_ohne_produktdaten();
  void skriptfehler_bleibt_im_eintrag();
  void markierte_stelle_und_streichpreise_data();
  void markierte_stelle_und_streichpreise();
  void einzelweg_data();
  void einzelweg();
  void cent_abgesetzt_data();
  void cent_abgesetzt();

  void preisfinder();
  void preisfinder_ohne_picker();
  void viele_felder_finden();
  void skript_mit_wache();

 private:
  std::unique_ptr<Anzeige> laden(const QString& datei);
  QString lauf(Anzeige& seite, const QString& js);

  std::unique_ptr<TestServer> _server;
  // Declared after the server and before the page, so that even plain member destruction removes
  // the page before its profile.
  std::unique_ptr<QWebEngineProfile> _profil;
  // Loaded once and shared by the tests that only read it. A script that changes the page or its
  // script world belongs on a page loaded by the test itself.
  std::unique_ptr<Anzeige> _produkt;
  QString _basis;
};

// Returns nullptr when the page does not load, so callers check the pointer before use. The page
// is bound to the shared profile, which must exist by then and outlive the result.
std::unique_ptr<Anzeige> TestWebjsLesen::laden(const QString& datei) {
  auto anzeige = std::make_unique<Anzeige>();
  anzeige->seite = std::make_unique<QWebEnginePage>(_profil.get());
  anzeige->ansicht = std::make_unique<QWebEngineView>();
  anzeige->ansicht->setPage(anzeige->seite.get());
  anzeige->ansicht->resize(1024, 768);
  if (!seite_laden(*anzeige->seite, QUrl(_server->adresse("laden.test", "/lesen/" + datei)))) return nullptr;
  return anzeige;
}

// Runs in the script world named by webjs::welt(), so what one call installs, such as the picker
// or a patched prototype, is there for later calls on the same page. A script without a result
// gives an empty text.
QString TestWebjsLesen::lauf(Anzeige& seite, const QString& js) {
  return skript(*seite.seite, js, 5000, webjs::welt()).toString();
}

void TestWebjsLesen::initTestCase() {
  // The order matters: laden() needs the server for the address and the profile for the page, and
  // the files must be registered before the first load.
  _server = std::make_unique<TestServer>();
  for (const char* datei : {"produkt.html", "leer.html", "finder.html", "anfrage.html", "streich.html", "cent.html"})
    QVERIFY(_server->datei(QStringLiteral("/lesen/") + datei, QStringLiteral("lesen/") + datei,
                           "text/html; charset=utf-8", "laden.test"));
  _profil = std::make_unique<QWebEngineProfile>();  // off the record
  _produkt = laden("produkt.html");
  QVERIFY(_produkt);
  _basis = _server->adresse("laden.test", "");
  // Without a trailing slash "{basis}/bilder/kaffee.jpg" expands to an address with a single slash
  // after the host part.
  if (_basis.endsWith('/')) _basis.chop(1);
}

void TestWebjsLesen::cleanupTestCase() {
  _produkt.reset();  // pages go before their profile
  _profil.reset();
  _server.reset();
}

// --- ways of a field ---------------------------------------------------------------------

void TestWebjsLesen::wege_data() {
  QTest::addColumn<QString>("feld");
  QTest::addColumn<QStringList>("erwartet");

  // For a field named Preis the declared product data is a way of its own, so an empty selector
  // still leaves something to read.
  QTest::newRow("preis_ohne_selektor_liest_daten")
      << "{\"id\":1,\"selektor\":\"\",\"name\":\"Preis\",\"ist_preis\":true}" << QStringList{"@price"};
  // The price flag alone does not add "@price". A unit price read from the declared main price
  // would be a wrong number, so the list stays empty.
  QTest::newRow("grundpreis_ohne_selektor_hat_keinen_weg")
      << "{\"id\":1,\"selektor\":\"\",\"name\":\"Grundpreis\",\"ist_preis\":true}" << QStringList{};
  // The main way points into a title and is dropped for a price field. The fallback moves up:
  // div.price becomes way 0 and "@price" way 1.
  QTest::newRow("titelpfad_faellt_ersatz_und_daten_folgen")
      << "{\"id\":1,\"selektor\":\"h1 > span\",\"selektor_alt\":\"[\\\"div.price\\\"]\",\"name\":\"Preis\",\"ist_preis\":true}"
      << QStringList{"div.price", "@price"};
  // Of the six fallback entries only one .q is left: .p is already the main way, the second .q is
  // a duplicate, the empty and the blank text are skipped, and 7 is not a text.
  QTest::newRow("hauptweg_unter_ersatz_nur_einmal")
      << "{\"id\":1,\"selektor\":\".p\",\"selektor_alt\":\"[\\\".q\\\", \\\".p\\\", \\\".q\\\", \\\"\\\", \\\" \\\", 7]\","
         "\"name\":\"Versand\"}"
      << QStringList{".p", ".q"};
  // The fallbacks are expected as a text that holds a JSON list, the form of the database column.
  // A ready list is ignored, not read as a convenience.
  QTest::newRow("entschluesselte_liste_zaehlt_nicht")
      << "{\"id\":1,\"selektor\":\".p\",\"selektor_alt\":[\".q\"],\"name\":\"Versand\"}" << QStringList{".p"};
  // The closing bracket is missing, so the whole list is ignored; the readable .q in it is not
  // rescued.
  QTest::newRow("kaputtes_json_zaehlt_nicht")
      << "{\"id\":1,\"selektor\":\".p\",\"selektor_alt\":\"[\\\".q\\\"\",\"name\":\"Versand\"}" << QStringList{".p"};
  // Fallbacks pass the same check as the main way: the title id falls, while "h2 .preis" stays
  // because of its price word. The flag given as the number 1 counts as set.
  QTest::newRow("unsicherer_ersatz_faellt")
      << "{\"id\":1,\"selektor\":\".wert\",\"selektor_alt\":\"[\\\"#produkt-titel\\\", \\\"h2 .preis\\\"]\","
         "\"name\":\"Aktionspreis\",\"ist_preis\":1}"
      << QStringList{".wert", "h2 .preis", "@price"};
  QTest::newRow("datenweg_schon_da") << "{\"id\":1,\"selektor\":\"@price\",\"name\":\"Preis\",\"ist_preis\":true}"
                                     << QStringList{"@price"};
  // The name picks the data way: a tier price gets "@staffelpreis" in place of "@price", which
  // would give the single price.
  QTest::newRow("staffelpreis")
      << "{\"id\":1,\"selektor\":\".st\",\"name\":\"Staffelpreis\",\"ist_preis\":true}" << QStringList{".st", "@staffelpreis"};
  QTest::newRow("mengenpreis_gross_geschrieben")
      << "{\"id\":1,\"selektor\":\"\",\"name\":\"MENGENPREIS\",\"ist_preis\":true}" << QStringList{"@staffelpreis"};
  QTest::newRow("basispreis_ohne_automatik")
      << "{\"id\":1,\"selektor\":\".b\",\"name\":\"Basispreis\",\"ist_preis\":true}" << QStringList{".b"};
  // Tier quantities get their data way by name alone, without a price flag.
  QTest::newRow("staffelmenge") << "{\"id\":1,\"selektor\":\"\",\"name\":\"Staffelmenge\"}" << QStringList{"@staffelmenge"};
  QTest::newRow("produktbild") << "{\"id\":1,\"selektor\":\"img.x\",\"name\":\"Produktbild\",\"ist_preis\":false}"
                               << QStringList{"img.x", "@image"};
  // Title paths are dropped for price fields only; for a text field the title is often just what
  // is wanted.
  QTest::newRow("textfeld_behaelt_titelpfad")
      << "{\"id\":1,\"selektor\":\"h1\",\"name\":\"Bezeichnung\"}" << QStringList{"h1"};
  QTest::newRow("ohne_name_und_preisflagge") << "{\"id\":1,\"selektor\":\"h1\"}" << QStringList{"h1"};
  // The text "0" counts as a cleared flag. Both effects show here: the title path h1 stays and no
  // "@price" is added.
  QTest::newRow("preisflagge_als_text_null")
      << "{\"id\":1,\"selektor\":\"h1\",\"name\":\"Preis\",\"ist_preis\":\"0\"}" << QStringList{"h1"};
}

void TestWebjsLesen::wege() {
  QFETCH(QString, feld);
  QFETCH(QStringList, erwartet);
  QCOMPARE(textliste(webjs::wege_von(lies(feld))), textliste(erwartet));
}

void TestWebjsLesen::wege_aus_zeile() {
  // A row of table feld: integer flag, null fallbacks, name in capitals.
  const Zeile zeile({"id", "name", "selektor", "selektor_alt", "ist_preis"},
                    {Wert(qint64(7)), Wert("PREIS"), Wert("h1.titel"), Wert(), Wert(qint64(1))});
  // The integer flag 1 makes this a price field, so h1.titel falls, and the name is matched
  // regardless of case, so "@price" is all that is left.
  QCOMPARE(textliste(webjs::wege_von(zeile)), QStringLiteral("@price"));
  const Zeile mit_ersatz({"id", "name", "selektor", "selektor_alt", "ist_preis"},
                         {Wert(qint64(8)), Wert("Preis"), Wert(".a"), Wert("[\".b\"]"), Wert(qint64(0))});
  // With flag 0 the name Preis is not enough for "@price"; only the main way and the fallback
  // remain.
  QCOMPARE(textliste(webjs::wege_von(mit_ersatz)), QStringLiteral(".a ‖ .b"));

  const auto auftraege = webjs::leseauftraege(std::vector<Zeile>{zeile});
  QCOMPARE(auftraege.size(), std::size_t(1));
  QCOMPARE(auftraege[0].id, json(7));
  // The order keeps the selector as stored. Dropping the title path happens when the ways are
  // derived, not when the row is taken over.
  QCOMPARE(auftraege[0].sel, QStringLiteral("h1.titel"));
  QCOMPARE(auftraege[0].name, QStringLiteral("PREIS"));
  QVERIFY(auftraege[0].ist_preis);
  // The record the page receives and the one read back agree.
  QCOMPARE(webjs::Leseauftrag::aus_json(auftraege[0].als_json()), auftraege[0]);
}

// For a price field a way is unfit if it names h1 or h2 as an element, or a product title by id,
// class or attribute. A price word in the same selector outweighs that. The rows below fix the
// borders of these rules.
void TestWebjsLesen::sicherer_weg_data() {
  QTest::addColumn<QString>("weg");
  QTest::addColumn<bool>("ist_preis");
  QTest::addColumn<bool>("sicher");

  QTest::newRow("h1_kind") << "h1 > span" << true << false;
  QTest::newRow("h2_nach_kindpfeil") << "div>h2" << true << false;
  QTest::newRow("h1_mit_klasse") << "H1.Titel" << true << false;
  QTest::newRow("h1_mit_preiswort") << "h1 .price" << true << true;
  // The element name must end after the digit: h10 and h1x merely begin like a title.
  QTest::newRow("h10_ist_kein_titel") << "h10" << true << true;
  QTest::newRow("h1x_ist_kein_titel") << "h1x" << true << true;
  // Here h1 follows a dot and is a class name, not the element.
  QTest::newRow("klasse_mit_h1_davor_punkt") << "div.h1" << true << true;
  QTest::newRow("produkttitel") << "#produkt-titel" << true << false;
  QTest::newRow("product_name") << ".product_name" << true << false;
  QTest::newRow("article_title_blank") << "[class*='article title']" << true << false;
  QTest::newRow("produktname_mit_preis") << ".produktname .preis" << true << true;
  // Ways that begin with "@" read declared data, so the title rule does not apply to their names.
  QTest::newRow("datenweg") << "@h1" << true << true;
  QTest::newRow("textfeld") << "h1" << false << true;
  QTest::newRow("neutral") << "span.wert" << true << true;
}

void TestWebjsLesen::sicherer_weg() {
  QFETCH(QString, weg);
  QFETCH(bool, ist_preis);
  QFETCH(bool, sicher);
  QCOMPARE(webjs::sicherer_weg(weg, ist_preis), sicher);
}

void TestWebjsLesen::auftrag_braucht_id_und_selektor() {
  // A missing key is a fault of the caller and throws while the script is being built, before
  // anything reaches a page. Id and selector are each left out once, then the selector column is
  // left out of a table row.
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, webjs::extract_many_js({lies("{\"selektor\":\".a\"}")}));
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, webjs::extract_many_js({lies("{\"id\":1}")}));
  const Zeile ohne_selektor({"id", "name"}, {Wert(qint64(1)), Wert("Preis")});
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, webjs::extract_many_js(std::vector<Zeile>{ohne_selektor}));
  // A present key with a null value is enough; text ids are echoed as they are.
  const auto auftraege = webjs::leseauftraege({lies("{\"id\":\"2:1\",\"selektor\":null}")});
  QCOMPARE(auftraege[0].id, json("2:1"));
  QVERIFY(auftraege[0].sel.isEmpty());
}

void TestWebjsLesen::ergebnis_aus_text() {
  // No input here is a readable JSON list: empty text, null, an object, a cut-off list and plain
  // words. Each gives an empty result without an extra entry instead of an exception.
  for (const char* kaputt : {"", "null", "{\"id\":1}", "[1,", "nicht json"}) {
    const auto e = webjs::Leseergebnis::aus_text(QString::fromUtf8(kaputt));
    QVERIFY2(e.treffer.empty() && !e.zusatz, kaputt);
  }
  // Seven raw elements give four hits, with ids 3, 4, 5 and 6. The bare 5 is no object,
  // {"ok":true} has no id, and the "__aktion__" entry goes to zusatz instead.
  const auto e = webjs::Leseergebnis::aus_text(QStringLiteral(
      "[{\"id\":3,\"ok\":true,\"text\":\"1,99 €\",\"fehler\":\"\",\"weg\":1,\"selektor\":\"@price\",\"quelle\":\"daten\"},"
      " 5, {\"ok\":true}, {\"id\":4,\"ok\":\"ja\",\"weg\":\"2\"},"
      " {\"id\":5,\"ok\":false,\"fehler\":\"kein_preis\",\"haupt_gefunden\":true,"
      "\"aufgeschoben\":{\"text\":\"2,19 €\",\"weg\":2,\"selektor\":\".b\",\"quelle\":\"seite\"}},"
      " {\"id\":6,\"ok\":false,\"haupt_gefunden\":1,\"aufgeschoben\":{\"text\":\"\",\"weg\":1}},"
      " {\"id\":\"__aktion__\",\"ok\":true,\"streichpreis\":\"2,49 €\",\"aktion_text\":\"\",\"staffel\":\"1\","
      "\"staffelpreis\":\"1 | 2\",\"staffelmenge\":\"1 | 5+\"}]"));
  QCOMPARE(e.treffer.size(), std::size_t(4));
  QVERIFY(e.treffer[2].haupt_gefunden);
  QVERIFY(e.treffer[2].aufgeschoben);
  QCOMPARE(e.treffer[2].aufgeschoben->text, QStringLiteral("2,19 €"));
  QCOMPARE(e.treffer[2].aufgeschoben->weg, 2);
  QCOMPARE(e.treffer[2].aufgeschoben->selektor, QStringLiteral(".b"));
  QCOMPARE(e.treffer[2].aufgeschoben->quelle, QStringLiteral("seite"));
  // A wrongly typed flag and an empty find count as absent.
  QVERIFY(!e.treffer[3].haupt_gefunden);
  // Entry 6 does carry a put-aside object, but its text is empty, so there is no find to offer.
  QVERIFY(!e.treffer[3].aufgeschoben);
  QCOMPARE(e.treffer[0].id, json(3));
  QVERIFY(e.treffer[0].ok);
  QCOMPARE(e.treffer[0].text, QStringLiteral("1,99 €"));
  QCOMPARE(e.treffer[0].weg, 1);
  QCOMPARE(e.treffer[0].quelle, QStringLiteral("daten"));
  // Wrongly typed members count as absent.
  QVERIFY(!e.treffer[1].ok);
  // The way came as the text "2", which is not converted; -1 is the value for no way.
  QCOMPARE(e.treffer[1].weg, -1);
  QVERIFY(e.zusatz);
  QCOMPARE(e.zusatz->streichpreis, QStringLiteral("2,49 €"));
  QCOMPARE(e.zusatz->staffelmenge, QStringLiteral("1 | 5+"));
}

void TestWebjsLesen::art_aus_name_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("ist_preis");
  QTest::addColumn<QString>("art");

  // The specific name wins over the price flag: this stays grundpreis although ist_preis is set.
  QTest::newRow("grundpreis") << "Grundpreis" << true << "grundpreis";
  QTest::newRow("staffelmenge_ist_staffel") << "Staffelmenge" << false << "staffel";
  QTest::newRow("herstellernummer") << "Herstellernummer" << false << "nummer";
  QTest::newRow("sku") << "SKU" << false << "nummer";
  QTest::newRow("ean") << "EAN" << false << "nummer";
  QTest::newRow("bezeichnung") << "Bezeichnung beim Händler" << false << "bezeichnung";
  QTest::newRow("produkttitel") << "Produkttitel" << false << "bezeichnung";
  QTest::newRow("inhalt") << "Inhalt / Gewicht" << false << "einheit";
  // Capital Ü has to be folded as well; lowering ASCII letters alone would miss this name.
  QTest::newRow("verfuegbarkeit_umlaut") << "VERFÜGBARKEIT" << false << "verfuegbar";
  QTest::newRow("lagerbestand") << "Lagerbestand" << false << "verfuegbar";
  QTest::newRow("preis") << "Preis" << true << "preis";
  // A text field whose name matches no group falls back to bezeichnung.
  QTest::newRow("sonst_text") << "Marke" << false << "bezeichnung";
  // For a name without a group of its own the flag decides, which makes this a preis and not a
  // bezeichnung.
  QTest::newRow("preisflagge_entscheidet") << "Versand" << true << "preis";
}

void TestWebjsLesen::art_aus_name() {
  QFETCH(QString, name);
  QFETCH(bool, ist_preis);
  QFETCH(QString, art);
  QCOMPARE(webjs::_art_aus_name(name, ist_preis), art);
}

void TestWebjsLesen::wuensche_ohne_produktbild() {
  const json wuensche = webjs::wuensche_von({lies("{\"name\":\"Preis\",\"ist_preis\":true}"),
                                             lies("{\"name\":\" produktBILD \",\"ist_preis\":false}"),
                                             lies("{\"name\":\"EAN\"}")});
  // The index is the position in the list passed in, not in the result: the picture field at 1 is
  // left out and EAN keeps 2, so finds can be matched to the caller's fields. The picture name is
  // recognised despite blanks and mixed case, and the missing flag of EAN becomes false.
  QCOMPARE(jsontext::kompakt(wuensche),
           QStringLiteral("[{\"index\":0,\"art\":\"preis\",\"ist_preis\":true},"
                          "{\"index\":2,\"art\":\"nummer\",\"ist_preis\":false}]"));
}

// --- the multi-field reader in the engine ------------------------------------------------

void TestWebjsLesen::lesen_data() {
  QTest::addColumn<QString>("feld");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("weg");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("quelle");
  QTest::addColumn<QString>("fehler");

  // Preis brings "@price" along as a last way, Grundpreis does not. Rows that test a selector
  // alone therefore use Grundpreis; with Preis the declared price could answer in its place.
  const QString preis = "\"name\":\"Preis\",\"ist_preis\":true";
  const QString grundpreis = "\"name\":\"Grundpreis\",\"ist_preis\":true";
  const QString nummer = "\"name\":\"Artikelnummer des Händlers\"";

  // "#fehlt" matches nothing as way 0, so the fallback answers and is reported as way 1 with its
  // own selector.
  QTest::newRow("geteilter_preis_ueber_ersatzweg")
      << "{\"id\":1,\"selektor\":\"#fehlt\",\"selektor_alt\":\"[\\\".preisblock\\\"]\"," + preis + "}"
      << true << "12 99 €" << 1 << ".preisblock" << "seite" << "";
  QTest::newRow("preis_am_stueck_zusammengezogen")
      << "{\"id\":1,\"selektor\":\".ganzpreis\"," + grundpreis + "}" << true << "12,99 €" << 0 << ".ganzpreis" << "seite"
      << "";
  // The multi-field reader prefers the visible match. The single way takes the first match for the
  // same selector, which is the hidden 9,99 € in einzelweg_data.
  QTest::newRow("versteckte_mobile_kopie_sichtbarer_treffer")
      << "{\"id\":1,\"selektor\":\".p-preis\"," + grundpreis + "}" << true << "12,49 €" << 0 << ".p-preis" << "seite" << "";
  // The first match is hidden and empty; stopping there would report no price although 7,77 €
  // follows.
  QTest::newRow("verstecktes_leeres_zuerst")
      << "{\"id\":1,\"selektor\":\".leerpreis\"," + grundpreis + "}" << true << "7,77 €" << 0 << ".leerpreis" << "seite"
      << "";
  // The element reads "Art.-Nr.: 551", as the single way shows; for a number field the label in
  // front is cut off.
  QTest::newRow("nummernlabel_faellt")
      << "{\"id\":1,\"selektor\":\".nr1\"," + nummer + "}" << true << "551" << 0 << ".nr1" << "seite" << "";
  QTest::newRow("sku_bleibt_ganz")
      << "{\"id\":1,\"selektor\":\".nr2\"," + nummer + "}" << true << "XY-77" << 0 << ".nr2" << "seite" << "";
  // Nothing with a digit follows the label, so cutting it would leave a word that looks like a
  // number field's value. The text stays whole.
  QTest::newRow("label_ohne_ziffer_bleibt")
      << "{\"id\":1,\"selektor\":\".nr3\"," + nummer + "}" << true << "Artikelnummer: folgt" << 0 << ".nr3" << "seite" << "";
  // A marked spot that is there but holds no price is reported as such.
  QTest::newRow("prozent_abgelehnt")
      << "{\"id\":1,\"selektor\":\".rabatt\"," + grundpreis + "}" << false << "" << -1 << "" << "seite" << "kein_preis";
  // The price word in the selector does not help: the text itself must hold a price, and a
  // percentage is none.
  QTest::newRow("prozent_auch_auf_preisweg_abgelehnt")
      << "{\"id\":1,\"selektor\":\".rabatt-preis\"," + grundpreis + "}" << false << "" << -1 << "" << "seite"
      << "kein_preis";
  QTest::newRow("titelweg_der_seite_trotz_waehrung_abgelehnt")
      << "{\"id\":1,\"selektor\":\"div.h2\"," + grundpreis + "}" << false << "" << -1 << "" << "seite" << "kein_preis";
  // The error comes from the marked spot, but quelle names the last way tried, here "@price". The
  // declared price is not taken as the result because the marked spot exists.
  QTest::newRow("ab_preis_abgelehnt_daten_nur_aufgeschoben")
      << "{\"id\":1,\"selektor\":\".ab\"," + preis + "}" << false << "" << -1 << "" << "daten" << "kein_preis";
  QTest::newRow("nackte_zahl_angenommen")
      << "{\"id\":1,\"selektor\":\".nackt\"," + grundpreis + "}" << true << "3,99" << 0 << ".nackt" << "seite" << "";
  // Declared data comes with a decimal point, unlike the page's "12,99 €". With no selector,
  // "@price" moves up to way 0.
  QTest::newRow("preis_ohne_selektor_liest_daten")
      << "{\"id\":1,\"selektor\":\"\"," + preis + "}" << true << "12.99" << 0 << "@price" << "daten" << "";
  // No way at all is an error of its own, with an empty source since nothing was tried.
  QTest::newRow("grundpreis_ohne_selektor")
      << "{\"id\":1,\"selektor\":\"\"," + grundpreis + "}" << false << "" << -1 << "" << "" << "kein_selektor";
  // Expected is kein_preis from the page, not kein_selektor: a title path with no other way beside
  // it is still tried, and its text is then turned down.
  QTest::newRow("unsicherer_hauptweg_allein_wird_gelesen_und_abgelehnt")
      << "{\"id\":1,\"selektor\":\"h1 > span.menge\"," + grundpreis + "}" << false << "" << -1 << "" << "seite"
      << "kein_preis";
  QTest::newRow("textfeld_liest_titelpfad")
      << "{\"id\":1,\"selektor\":\"h1 > span.menge\",\"name\":\"Inhalt\"}" << true << "6 Stück" << 0 << "h1 > span.menge"
      << "seite" << "";
  // The selector is invalid and the engine throws on it. Here that counts as no match and reading
  // goes on to way 1; the single way reports the error instead.
  QTest::newRow("abgelehnter_selektor_ist_kein_treffer")
      << "{\"id\":1,\"selektor\":\"div[[\"," + preis + "}" << true << "12.99" << 1 << "@price" << "daten" << "";
  QTest::newRow("bildadresse_absolut")
      << "{\"id\":1,\"selektor\":\"img.haupt\",\"name\":\"Produktbild\"}" << true << "{basis}/bilder/kaffee.jpg" << 0
      << "img.haupt" << "seite" << "";
  // An element covered by the program's own overlay must not be read, or the result would depend
  // on what the program has drawn on the page.
  QTest::newRow("eigene_ueberlagerung_uebersprungen")
      << "{\"id\":1,\"selektor\":\".ueberlagert\"," + grundpreis + "}" << true << "2,22 €" << 0 << ".ueberlagert"
      << "seite" << "";
  // The selector contains a word that looks like a template marker. It must reach the page
  // unchanged, so building the script must not replace text inside the inserted field data.
  QTest::newRow("platzhalterwort_im_selektor_bleibt_daten")
      << "{\"id\":1,\"selektor\":\"[data-x=\\\"__DATEN__\\\"]\"," + grundpreis + "}" << true << "8,88 €" << 0
      << "[data-x=\"__DATEN__\"]" << "seite" << "";
  QTest::newRow("datenweg_textfeld")
      << "{\"id\":1,\"selektor\":\"@sku\"," + nummer + "}" << true << "KC-1000" << 0 << "@sku" << "daten" << "";
  QTest::newRow("datenweg_ohne_wert")
      << "{\"id\":1,\"selektor\":\"@mpn\",\"name\":\"Herstellernummer\"}" << false << "" << -1 << "" << "daten"
      << "nicht_gefunden";
  // "@currency" gives a value without a digit, so the main way is present but holds no price. The
  // fallback's 3,99 is then not accepted as the result, unlike a fallback behind a main way that
  // is missing altogether.
  QTest::newRow("datenweg_ohne_ziffer_ersatz_aufgeschoben")
      << "{\"id\":1,\"selektor\":\"@currency\",\"selektor_alt\":\"[\\\".nackt\\\"]\"," + grundpreis + "}" << false << ""
      << -1 << "" << "seite" << "kein_preis";
  // Both ways fail, and the source is that of the last one: "#fehlt" was looked up in the page,
  // after "@fehlt" in the data.
  QTest::newRow("nichts_gefunden_letzte_art")
      << "{\"id\":1,\"selektor\":\"@fehlt\",\"selektor_alt\":\"[\\\"#fehlt\\\"]\",\"name\":\"Versand\"}" << false << ""
      << -1 << "" << "seite" << "nicht_gefunden";
  // Prices and quantities are joined in the same order, so the parts pair up: 3,20 € for 1, 2,90 €
  // for 2–4, 2,50 € for 5+.
  QTest::newRow("staffelpreise_aus_tabelle")
      << "{\"id\":1,\"selektor\":\"\",\"name\":\"Staffelpreis\",\"ist_preis\":true}" << true
      << "3,20 € | 2,90 € | 2,50 €" << 0 << "@staffelpreis" << "daten" << "";
  QTest::newRow("staffelmengen_aus_tabelle")
      << "{\"id\":1,\"selektor\":\"\",\"name\":\"Staffelmenge\"}" << true << "1 | 2–4 | 5+" << 0 << "@staffelmenge"
      << "daten" << "";
}

void TestWebjsLesen::lesen() {
  QFETCH(QString, feld);
  QFETCH(bool, ok);
  QFETCH(QString, text);
  QFETCH(int, weg);
  QFETCH(QString, selektor);
  QFETCH(QString, quelle);
  QFETCH(QString, fehler);

  const QString roh = lauf(*_produkt, webjs::extract_many_js({lies(feld)}));
  const auto ergebnis = webjs::Leseergebnis::aus_text(roh);
  // Checked before the first hit is accessed, with the raw answer as the message. The extra entry
  // is expected even when the field itself fails.
  QVERIFY2(ergebnis.treffer.size() == 1 && ergebnis.zusatz, qPrintable(roh));
  const webjs::Rohtreffer& t = ergebnis.treffer[0];
  QCOMPARE(t.id, json(1));
  QCOMPARE(t.ok, ok);
  // The server's address is known only at run time, so the rows carry a placeholder for it.
  QCOMPARE(t.text, QString(text).replace("{basis}", _basis));
  QCOMPARE(t.weg, weg);
  QCOMPARE(t.selektor, selektor);
  QCOMPARE(t.quelle, quelle);
  QCOMPARE(t.fehler, fehler);
}

void TestWebjsLesen::ein_durchgang_mehrere_felder() {
  // One way shared by a text field and a price field: each reads its own choice of matches.
  const QString roh = lauf(*_produkt, webjs::extract_many_js({
      lies("{\"id\":\"1:0\",\"selektor\":\".gemischt\",\"name\":\"Versandhinweis\"}"),
      lies("{\"id\":\"1:1\",\"selektor\":\".gemischt\",\"name\":\"Grundpreis\",\"ist_preis\":true}"),
      lies("{\"id\":\"2:0\",\"selektor\":\".gemischt\",\"name\":\"Versandhinweis\"}"),
  }));
  const auto ergebnis = webjs::Leseergebnis::aus_text(roh);
  // The third field repeats the first after the price field has read the same selector, so a
  // choice made for a price must not stick to the way. Each field keeps its own entry, in the
  // order passed in.
  QCOMPARE(ergebnis.treffer.size(), std::size_t(3));
  QCOMPARE(ergebnis.treffer[0].id, json("1:0"));
  QCOMPARE(ergebnis.treffer[0].text, QStringLiteral("Versand frei"));
  QCOMPARE(ergebnis.treffer[1].text, QStringLiteral("4,99 €"));
  QCOMPARE(ergebnis.treffer[2].text, QStringLiteral("Versand frei"));
  QVERIFY(ergebnis.zusatz);
  QCOMPARE(ergebnis.zusatz->staffel, QStringLiteral("1"));
  QCOMPARE(ergebnis.zusatz->staffelmenge, QStringLiteral("1 | 2–4 | 5+"));
  QCOMPARE(ergebnis.zusatz->staffelpreis, QStringLiteral("3,20 € | 2,90 € | 2,50 €"));
  // The extra entry is the last element of the raw list.
  const json liste = lies(roh);
  // Three fields plus the extra entry; aus_text() has already taken that entry out of treffer, so
  // it is looked up in the raw list.
  QCOMPARE(liste.size(), std::size_t(4));
  QCOMPARE(liste.back().at("id"), json("__aktion__"));
}

void TestWebjsLesen::zusatzeintrag_ohne_produktdaten() {
  auto seite = laden("leer.html");
  QVERIFY(seite);
  // Without any field the pass still delivers the extra entry, so the sizes are 0 + 1 and 1 + 1.
  for (const std::vector<json>& felder :
       {std::vector<json>{}, std::vector<json>{lies("{\"id\":5,\"selektor\":\"\",\"name\":\"Preis\",\"ist_preis\":true}")}}) {
    const json liste = lies(lauf(*seite, webjs::extract_many_js(felder)));
    QCOMPARE(liste.size(), felder.size() + 1);
    // Compared as text, which also fixes the keys and their order: all members are present and
    // empty when the page declares nothing.
    QCOMPARE(jsontext::kompakt(liste.back()),
             QStringLiteral("{\"id\":\"__aktion__\",\"ok\":true,\"streichpreis\":\"\",\"aktion_text\":\"\",\"staffel\":\"\","
                            "\"staffelpreis\":\"\",\"staffelmenge\":\"\"}"));
    if (!felder.empty()) {
      // "@price" was tried and gave nothing, hence this error and not kein_selektor.
      QCOMPARE(liste[0].at("fehler"), json("nicht_gefunden"));
      QCOMPARE(liste[0].at("quelle"), json("daten"));
    }
  }
}

void TestWebjsLesen::skriptfehler_bleibt_im_eintrag() {
  // A separate copy of the page: the patch below stays in its script world and would disturb later
  // tests on the shared one.
  auto seite = laden("produkt.html");
  QVERIFY(seite);
  // Reading the element #boese throws inside the program's script world.
  lauf(*seite, QStringLiteral(
      "(function () { var roh = Element.prototype.getAttribute;"
      " Element.prototype.getAttribute = function (n) {"
      "  if (this.id === 'boese' && n === 'content') throw new Error('kaputt');"
      "  return roh.apply(this, arguments); }; })();"));
  const auto ergebnis = webjs::Leseergebnis::aus_text(lauf(*seite, webjs::extract_many_js({
      lies("{\"id\":1,\"selektor\":\"#boese\",\"name\":\"Versand\"}"),
      lies("{\"id\":2,\"selektor\":\".nr1\",\"name\":\"Artikelnummer\"}"),
  })));
  // The exception ends only its own field. Its message becomes fehler, and the second field as
  // well as the extra entry are still read.
  QCOMPARE(ergebnis.treffer.size(), std::size_t(2));
  QVERIFY(!ergebnis.treffer[0].ok);
  QCOMPARE(ergebnis.treffer[0].fehler, QStringLiteral("kaputt"));
  QVERIFY(ergebnis.treffer[1].ok);
  QCOMPARE(ergebnis.treffer[1].text, QStringLiteral("551"));
  QVERIFY(ergebnis.zusatz);
  seite.reset();
}

void TestWebjsLesen::markierte_stelle_und_streichpreise_data() {
  QTest::addColumn<QString>("feld");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("weg");
  QTest::addColumn<QString>("fehler");
  QTest::addColumn<bool>("haupt_gefunden");
  QTest::addColumn<QString>("aufgeschoben");  // "text|weg|selektor", "" for none

  // The page's declared price is its crossed-out 9,49 €: "@price" must not give it either.
  const auto preisfeld = [](const QString& name, const QString& haupt, const QString& ersatz) {
    // The ways are 0 for haupt, 1 for ersatz and, for the name Preis, 2 for "@price". The fallback
    // is wrapped as a JSON list inside a JSON text, hence the doubled escapes.
    return "{\"id\":1,\"selektor\":\"" + haupt + "\",\"selektor_alt\":\"[\\\"" + ersatz +
           "\\\"]\",\"name\":\"" + name + "\",\"ist_preis\":true}";
  };
  for (const char* klasse : {".k1", ".k2", ".k3", ".k4", ".k5", ".k6"})
    QTest::newRow(qPrintable(QString("ersatz_liest_keinen_streichpreis_") + klasse))
        << preisfeld("Preis", "#fehlt", klasse) << false << "" << -1 << "nicht_gefunden" << false << "";
  // .k7 matches a crossed-out 9,49 € and a valid 8,49 €. The crossed-out match is skipped rather
  // than the whole way; the text field in the last row gets 9,49 € from the same selector.
  QTest::newRow("ersatz_nimmt_den_treffer_ohne_streichung")
      << preisfeld("Preis", "#fehlt", ".k7") << true << "8,49 €" << 1 << "" << false << "";
  // A spot the user marked as main way is taken at its word, even if it is crossed out. Only ways
  // tried in its place are held to the stricter rule.
  QTest::newRow("markierte_stelle_darf_streichpreis_lesen")
      << preisfeld("Preis", ".k2", "#fehlt") << true << "9,49 €" << 0 << "" << true << "";
  QTest::newRow("markierter_datenweg_darf_streichbetrag_lesen")
      << preisfeld("Preis", "@price", "#fehlt") << true << "9.49" << 0 << "" << true << "";
  // A field named Originalpreis asks for the crossed-out amount, so the ban on fallbacks does not
  // apply to it.
  QTest::newRow("originalpreis_liest_ihn_auch_ueber_ersatz")
      << preisfeld("Originalpreis", "#fehlt", ".k2") << true << "9,49 €" << 1 << "" << false << "";
  QTest::newRow("textfeld_unberuehrt")
      << "{\"id\":1,\"selektor\":\"#fehlt\",\"selektor_alt\":\"[\\\".k2\\\"]\",\"name\":\"Hinweis\"}" << true << "9,49 €"
      << 1 << "" << false << "";
  // The marked spot is there without a price: another way's find is only put aside.
  QTest::newRow("stelle_ohne_preis_ersatz_aufgeschoben")
      << preisfeld("Preis", "#laden", ".k7") << false << "" << -1 << "kein_preis" << true << "8,49 €|1|.k7";
  // .k2 holds nothing but the crossed-out price, so there is not even a find to put aside.
  QTest::newRow("stelle_ohne_preis_nichts_sonst")
      << preisfeld("Preis", "#laden", ".k2") << false << "" << -1 << "kein_preis" << true << "";
  // Text fields do not put finds aside: the main element exists but is empty, and the fallback is
  // taken as the result, with haupt_gefunden still true.
  QTest::newRow("textfeld_stelle_leer_ersatz_gelesen")
      << "{\"id\":1,\"selektor\":\"#leer\",\"selektor_alt\":\"[\\\".k7\\\"]\",\"name\":\"Hinweis\"}" << true << "9,49 €"
      << 1 << "" << true << "";
}

void TestWebjsLesen::markierte_stelle_und_streichpreise() {
  QFETCH(QString, feld);
  QFETCH(bool, ok);
  QFETCH(QString, text);
  QFETCH(int, weg);
  QFETCH(QString, fehler);
  QFETCH(bool, haupt_gefunden);
  QFETCH(QString, aufgeschoben);

  auto seite = laden("streich.html");
  QVERIFY(seite);
  const QString roh = lauf(*seite, webjs::extract_many_js({lies(feld)}));
  const auto ergebnis = webjs::Leseergebnis::aus_text(roh);
  QVERIFY2(ergebnis.treffer.size() == 1 && ergebnis.zusatz, qPrintable(roh));
  // The extra entry names the crossed-out price in every row, whatever the field itself was
  // allowed to read.
  QCOMPARE(ergebnis.zusatz->streichpreis, QStringLiteral("9,49 €"));
  const webjs::Rohtreffer& t = ergebnis.treffer[0];
  QCOMPARE(t.ok, ok);
  QCOMPARE(t.text, text);
  QCOMPARE(t.weg, weg);
  QCOMPARE(t.fehler, fehler);
  QCOMPARE(t.haupt_gefunden, haupt_gefunden);
  // Flattened into the form of the data column. Without a find this is a null QString, which
  // compares equal to the empty text in the table.
  const QString beiseite =
      t.aufgeschoben ? t.aufgeschoben->text + "|" + QString::number(t.aufgeschoben->weg) + "|" + t.aufgeschoben->selektor
                     : QString();
  QCOMPARE(beiseite, aufgeschoben);
  seite.reset();
}

void TestWebjsLesen::einzelweg_data() {
  QTest::addColumn<QString>("weg");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("text");  // for ok false: the error, "*" for any script error

  QTest::newRow("datenweg") << "@sku" << true << "KC-1000";
  QTest::newRow("datenweg_fehlt") << "@mpn" << false << "nicht_gefunden";
  QTest::newRow("bild") << "img.haupt" << true << "{basis}/bilder/kaffee.jpg";
  // The single way returns the text as it stands; cutting the label is left to the multi-field
  // reader.
  QTest::newRow("ohne_label_entfernung") << ".nr1" << true << "Art.-Nr.: 551";
  QTest::newRow("erster_treffer_auch_versteckt") << ".p-preis" << true << "9,99 €";
  // An element without text is a success with an empty text, distinct from a selector that matches
  // nothing.
  QTest::newRow("element_ohne_text") << ".ohnetext" << true << "";
  QTest::newRow("kein_element") << "#fehlt" << false << "nicht_gefunden";
  // The selector contains both quotes and a backslash, so it reaches the page intact only if it is
  // properly escaped inside the script.
  QTest::newRow("anfuehrungszeichen_im_selektor") << "[data-q=\"a\\\"b\"]" << true << "Zitat";
  QTest::newRow("ungueltiger_selektor") << "div[[" << false << "*";
}

void TestWebjsLesen::einzelweg() {
  QFETCH(QString, weg);
  QFETCH(bool, ok);
  QFETCH(QString, text);
  const QString roh = lauf(*_produkt, webjs::extract_js(weg));
  const json wert = lies(roh);
  QCOMPARE(wert.at("ok"), json(ok));
  if (ok) {
    QCOMPARE(QString::fromStdString(wert.at("text").get<std::string>()), QString(text).replace("{basis}", _basis));
  } else if (text == "*") {
    // The wording of the engine's message is not fixed here. It only has to be there and to differ
    // from nicht_gefunden, which would hide a broken selector as a missing element.
    const QString fehler = QString::fromStdString(wert.at("fehler").get<std::string>());
    QVERIFY2(!fehler.isEmpty() && fehler != "nicht_gefunden", qPrintable(roh));
  } else {
    QCOMPARE(wert.at("fehler"), json(text.toStdString()));
  }
}

// Cents set as a superscript or in an element of their own reach the price reader with their
// decimal mark, through the multi-field reader and the single way alike.
void TestWebjsLesen::cent_abgesetzt_data() {
  QTest::addColumn<QString>("weg");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("preis");

  QTest::newRow("hochgestellt") << ".hoch .preis" << "1,99 €" << 1.99;
  QTest::newRow("eigenes_element") << ".klasse .preis" << "1,99 €" << 1.99;
  QTest::newRow("flex_mit_komma") << ".flex .preis" << "1,99 €" << 1.99;
  QTest::newRow("angehoben_per_stil") << ".angehoben .preis" << "2,49 €" << 2.49;
  // The point groups thousands and the comma marks the cents: "1.299,00 €" must become 1299.0, not
  // 1.299.
  QTest::newRow("nach_tausender") << ".tausend .preis" << "1.299,00 €" << 1299.0;
  // Digits after the currency are a footnote, not cents.
  QTest::newRow("fussnote") << ".fussnote .preis" << "4,99 €12" << 4.99;
}

void TestWebjsLesen::cent_abgesetzt() {
  QFETCH(QString, weg);
  QFETCH(QString, text);
  QFETCH(double, preis);
  auto seite = laden("cent.html");
  QVERIFY(seite);

  const json feld{{"id", 1}, {"selektor", texte::nach_utf8(weg)}, {"name", "Preis"}, {"ist_preis", true}};
  const auto ergebnis = webjs::Leseergebnis::aus_text(lauf(*seite, webjs::extract_many_js({feld})));
  QCOMPARE(ergebnis.treffer.size(), std::size_t(1));
  QCOMPARE(ergebnis.treffer[0].text, text);
  // The text is passed on to the price parser, since a lost decimal mark would turn 1,99 into 199
  // there.
  const price_parse::Preisfund fund = price_parse::find_verified_price(ergebnis.treffer[0].text, weg);
  QVERIFY(fund.betrag);
  QCOMPARE(*fund.betrag, preis);

  const json einzeln = lies(lauf(*seite, webjs::extract_js(weg)));
  // Both readers must put the mark in the same place, so one expected text serves for both.
  QCOMPARE(einzeln.at("text"), json(texte::nach_utf8(text)));
}

// --- automatic finders -------------------------------------------------------------------

void TestWebjsLesen::preisfinder() {
  auto seite = laden("finder.html");
  QVERIFY(seite);
  // The finder relies on what this script installs in the page; without it AUTO_JS yields null, as
  // preisfinder_ohne_picker shows.
  lauf(*seite, webjs::PICKER_JS());
  // A meta element counts as visible and comes first by its itemprop.
  const json fund = lies(lauf(*seite, webjs::AUTO_JS()));
  QVERIFY(fund.is_object());
  QCOMPARE(fund.at("text"), json("4.99"));
  const QString sel = QString::fromStdString(fund.at("selektor").get<std::string>());
  // The selector is run in the page and the id of its match compared, so the test does not depend
  // on how the selector is spelled. literal() turns it into a quoted script string.
  QCOMPARE(lauf(*seite, "document.querySelector(" + webjs::literal(texte::nach_utf8(sel)) + ").id"), QStringLiteral("m1"));

  // Without the meta element: a text without digit and a hidden price are passed over.
  auto anfrage = laden("anfrage.html");
  QVERIFY(anfrage);
  lauf(*anfrage, webjs::PICKER_JS());
  const json zweiter = lies(lauf(*anfrage, webjs::AUTO_JS()));
  QVERIFY(zweiter.is_object());
  QCOMPARE(zweiter.at("text"), json("4,99 €"));
  const QString sel2 = QString::fromStdString(zweiter.at("selektor").get<std::string>());
  QCOMPARE(lauf(*anfrage, "document.querySelector(" + webjs::literal(texte::nach_utf8(sel2)) + ").id"), QStringLiteral("p2"));
  anfrage.reset();
  seite.reset();
}

void TestWebjsLesen::preisfinder_ohne_picker() {
  auto seite = laden("finder.html");
  QVERIFY(seite);
  // The answer is the JSON text null, not an empty string, so it can be told from a script that
  // gave nothing.
  QCOMPARE(lauf(*seite, webjs::AUTO_JS()), QStringLiteral("null"));
  const auto funde = webjs::funde_aus_text(
      lauf(*seite, webjs::auto_viele_js({lies("{\"name\":\"Preis\",\"ist_preis\":true}"), lies("{\"name\":\"EAN\"}")})));
  // One entry per wanted field even without the picker, each marked as not found with empty texts.
  QCOMPARE(funde.size(), std::size_t(2));
  for (const auto& f : funde) QVERIFY(!f.gefunden && f.selektor.isEmpty() && f.text.isEmpty());
  seite.reset();
}

void TestWebjsLesen::viele_felder_finden() {
  auto seite = laden("finder.html");
  QVERIFY(seite);
  lauf(*seite, webjs::PICKER_JS());
  const QString roh = lauf(*seite, webjs::auto_viele_js({
      lies("{\"name\":\"Preis\",\"ist_preis\":true}"),
      lies("{\"name\":\"Produktbild\",\"ist_preis\":false}"),
      lies("{\"name\":\"Aktionspreis\",\"ist_preis\":true}"),
      lies("{\"name\":\"Artikelnummer\",\"ist_preis\":false}"),
      lies("{\"name\":\"Verfügbarkeit\",\"ist_preis\":false}"),
      lies("{\"name\":\"Bezeichnung\",\"ist_preis\":false}"),
      lies("{\"name\":\"Grundpreis\",\"ist_preis\":true}"),
  }));
  const auto funde = webjs::funde_aus_text(roh);
  struct Soll {
    // Position in the list passed to auto_viele_js. Index 1 is absent from the expected results
    // because the picture field is not searched for.
    int index;
    const char* id;  // element the selector must find; nullptr: not found
    const char* text;
  };
  // The two price fields get different elements: Preis the meta element m1, Aktionspreis the
  // visible price p2. Grundpreis stays in the list as not found.
  const Soll soll[] = {{0, "m1", "4.99"},         {2, "p2", "4,99 €"},
                       {3, "nr", "Art.-Nr. 7788"}, {4, "lager", "Auf Lager"},
                       {5, "titel", "Espresso-Tassen 6 Stück"}, {6, nullptr, ""}};
  // Must hold before the loop, which uses the same index for both lists.
  QCOMPARE(funde.size(), std::size(soll));
  for (std::size_t i = 0; i < funde.size(); ++i) {
    QCOMPARE(funde[i].index, soll[i].index);
    QVERIFY2(funde[i].gefunden == (soll[i].id != nullptr), qPrintable(QString::number(funde[i].index)));
    QCOMPARE(funde[i].text, QString::fromUtf8(soll[i].text));
    // Stops here because querySelector throws on an empty selector, and there is no id to compare
    // with.
    if (!soll[i].id) {
      QVERIFY(funde[i].selektor.isEmpty());
      continue;
    }
    QCOMPARE(lauf(*seite, "document.querySelector(" + webjs::literal(texte::nach_utf8(funde[i].selektor)) + ").id"),
             QString::fromUtf8(soll[i].id));
  }
  seite.reset();
}

// An answer comes exactly once: the page's text, or an empty text once the watchdog has run out
// (the late answer is dropped); after its context is gone, nothing comes.
void TestWebjsLesen::skript_mit_wache() {
  QVERIFY(_produkt);
  QWebEnginePage& seite = *_produkt->seite;
  // Keeps the page's script thread busy for about 400 ms, so the real answer comes well after a
  // watchdog of 50 ms.
  const QString langsam = QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<400){}return 'spaet';})()");
  struct Fall {
    QString js;
    int wache_ms;
    bool kontext_weg;
    QStringList erwartet;
  };
  // In order: the answer beats the watchdog; the watchdog beats the answer; the context is deleted
  // before the event loop runs again, so neither may call back.
  const std::vector<Fall> faelle{{QStringLiteral("'da'"), 1000, false, {QStringLiteral("da")}},
                                 {langsam, 50, false, {QString()}},
                                 {QStringLiteral("'da'"), 300, true, {}}};
  for (const Fall& fall : faelle) {
    auto kontext = std::make_unique<QObject>();
    QStringList antworten;
    webjs::mit_wache(&seite, fall.js, fall.wache_ms, kontext.get(),
                     [&antworten](const QString& text) { antworten << text; });
    if (fall.kontext_weg) kontext.reset();
    // Waits past both the watchdog and the slow script, so a second or late answer would still be
    // caught: 1300 ms for the first case, max(50, 400) + 300 = 700 ms for the second.
    QTest::qWait(std::max(fall.wache_ms, 400) + 300);
    // Comparing the whole list checks the number of answers along with their text.
    QCOMPARE(antworten, fall.erwartet);
  }
}

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it;
// without that include its meta-object code is missing at link time.
LU_WEBENGINE_TEST_MAIN(TestWebjsLesen)
#include "test_webjs_lesen.moc"

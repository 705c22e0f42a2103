/*
 * Tests a Vorlagenlauf, which tries a shop's stored field sets on article pages and records the
 * fitting one in the database. The first group checks the pure rules for scoring, classifying and
 * timing, plus runs that end at once; the second drives whole runs over local fixture pages in a
 * web engine. A run test creates articles with quelle() and field sets with variante(), connects a
 * Mitschrift before starting, then compares signals, final tally and database rows. Server and
 * data folder are shared by the whole class, while the database is new for each test, so no test
 * sees another's articles or variants.
 */
#include "vorlagenlauf.h"

#include "anmeldepflicht.h"
#include "db.h"
#include "webjs.h"
#include "webjs_lesen.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace vorlagenlauf;

namespace {

const QString HTML = "text/html; charset=utf-8";
// Articles are addressed through this host, whereas variants and the login requirement are kept
// under the shorter DOMAIN below. A run is given DOMAIN, never the host.
const QString HOST = "shop.werkhaus.test";
const QString DOMAIN = "werkhaus.test";

// Short timings: the pages are local and answer at once.
constexpr int WARTE = 200, TIMEOUT = 10, PAUSE = 0, NACHFASSEN = 2500;

// Sets only these three members; a test that needs fallback selectors fills selektor_alt itself,
// as wege() does.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  return f;
}

// The set is built on the first call and lives until the program ends, so the returned reference
// can be kept. The same holds for the two functions below.
const Feldsatz& FELDER_A() {
  static const Feldsatz felder{feld("Preis", ".product-price", true), feld("Bezeichnung beim Händler", "h1.product-title"),
                               feld("Artikelnummer des Händlers", "p.sku")};
  return felder;
}
const Feldsatz& FELDER_B() {
  static const Feldsatz felder{feld("Preis", ".kasse .preis-aktuell", true),
                               feld("Bezeichnung beim Händler", "h1.artikelname"),
                               feld("Artikelnummer des Händlers", ".artnr")};
  return felder;
}
// The first two selectors are the same as in FELDER_A. Only the tier table fields, and the missing
// article number, separate the two sets, so a tier page has to be decided by the four fields read
// rather than by the price alone.
const Feldsatz& FELDER_STAFFEL() {
  static const Feldsatz felder{feld("Preis", ".product-price", true), feld("Bezeichnung beim Händler", "h1.product-title"),
                               feld("Staffelpreis", "table.staffelpreise td.staffel-preis", true),
                               feld("Staffelmenge", "table.staffelpreise td.staffel-menge")};
  return felder;
}

// What a run emitted.
struct Mitschrift {
  std::vector<Artikelbefund> befunde;  // in emission order, corrections included
  std::optional<Laufbilanz> bilanz;
  int fertig = 0;
  QStringList fortschritte;

  // The lambdas capture this, so the Mitschrift must not be copied, moved or destroyed while the
  // run can still emit. Connect before starten(): a run without work emits fertig inside that
  // call.
  void verbinden(Vorlagenlauf& lauf) {
    QObject::connect(&lauf, &Vorlagenlauf::artikel_fertig, &lauf, [this](const Artikelbefund& b) { befunde.push_back(b); });
    QObject::connect(&lauf, &Vorlagenlauf::fortschritt, &lauf,
                     [this](int, int, const QString& text) { fortschritte << text; });
    QObject::connect(&lauf, &Vorlagenlauf::fertig, &lauf, [this](const Laufbilanz& b) {
      bilanz = b;
      ++fertig;
    });
  }
  // Searches the final tally, not the emitted findings, so a corrected article shows its corrected
  // state. Call it only after fertig, because bilanz is dereferenced unchecked. Null means that
  // the run has no result for the article.
  const Artikelbefund* von(qint64 id) const {
    for (const Artikelbefund& b : bilanz->ergebnisse)
      if (b.artikel_id == id) return &b;
    return nullptr;
  }
};

// Returns true only if fertig came exactly once: a run still going after ms milliseconds gives
// false, and so does a second fertig seen by then. The Mitschrift must already be connected to the
// same run, or its counter stays 0.
bool ablaufen(Vorlagenlauf& lauf, Mitschrift& m, int ms = 40000) {
  QEventLoop schleife;
  QObject::connect(&lauf, &Vorlagenlauf::fertig, &schleife, &QEventLoop::quit, Qt::QueuedConnection);
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  lauf.starten();
  // A quit() before exec() has no effect on a QEventLoop. If fertig was already emitted during
  // starten(), entering the loop would depend on the queued quit, so it is skipped altogether.
  if (m.fertig == 0) schleife.exec();
  return m.fertig == 1;
}

// Waits with a running event loop instead of sleeping, so that timers, page callbacks and network
// replies are still delivered meanwhile.
void warten(int ms) {
  QEventLoop schleife;
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  schleife.exec();
}

}  // namespace

class TestVorlagenlauf : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void feldart_data();
  void feldart();
  void weg_punkte_data();
  void weg_punkte();
  void wege();
  void identitaet_data();
  void identitaet();
  void form();
  void vorsprung_data();
  void vorsprung();
  void zeiten();
  void sofort_fertig();

  void pruefen();
  void anmeldung_ueberall_haelt_an();
  void entdecken();
  void neuladen();
  void speicherfehler();
  void abbrechen_und_zerstoeren();

 private:
  qint64 quelle(const QString& nummer, const QString& pfad);
  Variante variante(const QString& name, const QString& art, const Feldsatz& felder);
  // The price text the source's stored fields read on its page.
  QString gelesen(qint64 id, const QString& feldname, int warte_ms = 0);

  // Members are destroyed in reverse order: the database goes before the server, and the folder
  // that holds the database files goes last.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<Datenbank> _db;
  int _nr = 0;
};

void TestVorlagenlauf::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  _server = std::make_unique<TestServer>();
  for (const char* name : {"a1", "a2", "b1", "b2", "staffel", "spaet", "umgebaut", "anmeldung", "neuladen"})
    QVERIFY(_server->datei(QString("/") + name, QString("vorlagen/") + name + ".html", HTML));
  // The one answer built in code instead of from a fixture file. Its text is the price that
  // pruefen() expects to read on /spaet. The body is converted to UTF-8 to agree with the header,
  // which matters for the euro sign.
  _server->route("/spaet-preis", TestServer::Antwort(200, {{"Content-Type", "text/plain; charset=utf-8"}},
                                                      QString("19,99 €").toUtf8(), 600));
}

// Qt Test calls this before each test function and, for data-driven tests, before each row. The
// rising number gives every call its own file, so nothing stored earlier can influence a later
// test.
void TestVorlagenlauf::init() { _db = std::make_unique<Datenbank>(_ordner->appdata() + QString("/lauf%1.db").arg(++_nr)); }

void TestVorlagenlauf::cleanup() { _db.reset(); }

void TestVorlagenlauf::cleanupTestCase() { _server.reset(); }

// A path starting with a slash is completed with the test server's address for HOST; anything else
// is stored as it stands, which lets pruefen() pass an address with a capital scheme. The number
// doubles as the title.
qint64 TestVorlagenlauf::quelle(const QString& nummer, const QString& pfad) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = nummer;
  a.url = pfad.startsWith('/') ? _server->adresse(HOST, pfad) : pfad;
  return _db->artikel_anlegen(a);
}

// Saves the set and reads it back, so a run receives the variant as the database returns it, not
// as the test built it. If the name is not found, the result is an empty Variante.
Variante TestVorlagenlauf::variante(const QString& name, const QString& art, const Feldsatz& felder) {
  _db->variante_speichern(DOMAIN, name, felder, art);
  for (const Variante& v : _db->varianten(DOMAIN))
    if (v.name == name) return v;
  return {};
}

// Reads the page independently of any run: it loads the article's address in a new page and
// applies the fields now stored in the database. This proves that what a run saved really works.
// An empty string means that the field exists but matched nothing; the bracketed texts mark a
// failed load or an unknown field.
QString TestVorlagenlauf::gelesen(qint64 id, const QString& feldname, int warte_ms) {
  QWebEnginePage seite(QWebEngineProfile::defaultProfile());
  if (!seite_laden(seite, QUrl(_db->artikel(id)->text("url")))) return "(nicht geladen)";
  if (warte_ms) warten(warte_ms);
  const std::vector<Zeile> felder = _db->felder(id);
  const QString text = skript(seite, webjs::extract_many_js(felder), 5000, quint32(webjs::welt())).toString();
  const webjs::Leseergebnis ergebnis = webjs::Leseergebnis::aus_text(text);
  // Results carry no names and are paired with the fields by position, so the loop stops at the
  // shorter of the two lists.
  for (std::size_t i = 0; i < felder.size() && i < ergebnis.treffer.size(); ++i)
    if (felder[i].text("name") == feldname) return ergebnis.treffer[i].ok ? ergebnis.treffer[i].text : QString();
  return "(kein Feld)";
}

// ---- the pure rules ----------------------------------------------------------------------------

void TestVorlagenlauf::feldart_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("preis");
  QTest::addColumn<QString>("art");
  QTest::newRow("preis") << "Preis" << true << "preis";
  QTest::newRow("text ohne art") << "Farbe" << false << "";
  // The name matches two kinds, and the unit price has to win over the tier price.
  QTest::newRow("grundpreis vor staffel") << "Grundpreis je Staffel" << true << "grundpreis";
  QTest::newRow("staffelmenge") << "Staffelmenge" << false << "staffelmenge";
  QTest::newRow("staffelpreis") << "Staffelpreis" << true << "staffel";
  QTest::newRow("staffel ohne preis") << "Staffel" << false << "";
  // "Sortierung" contains the letters "tier". Matching works on parts of words, so with the price
  // flag set it counts as a tier price. The row pins this behaviour down.
  QTest::newRow("teilwort tier") << "Sortierung" << true << "staffel";
  QTest::newRow("nummer") << "Artikelnummer des Händlers" << false << "nummer";
  QTest::newRow("ean") << "EAN" << false << "nummer";
  QTest::newRow("bezeichnung") << "Bezeichnung beim Händler" << false << "bezeichnung";
  QTest::newRow("verfuegbar gross") << "VERFÜGBARKEIT" << false << "verfuegbar";
  QTest::newRow("einheit") << "Inhalt / Einheit" << false << "einheit";
}

void TestVorlagenlauf::feldart() {
  QFETCH(QString, name);
  QFETCH(bool, preis);
  QFETCH(QString, art);
  QCOMPARE(vorlagenlauf::feldart(name, preis), art);
}

// Expected values are written as sums so that each term stays visible. A path starts at 180 and
// loses one point per character and 8 per ">". "#preis" gives 180 - 6 + 150 + 100 + 45 = 469,
// while the bare "span" drops to 180 - 4 - 500 + 45 = -279. The 45 is absent from the row with two
// nth parts. Rejected paths get -10000.
void TestVorlagenlauf::weg_punkte_data() {
  QTest::addColumn<QString>("weg");
  QTest::addColumn<int>("punkte");
  QTest::newRow("leer") << "  " << -10000;
  QTest::newRow("daten") << " @price " << 1000;
  QTest::newRow("nackter tag") << "span" << 180 - 4 - 500 + 45;
  QTest::newRow("id mit preiswort") << "#preis" << 180 - 6 + 150 + 100 + 45;
  QTest::newRow("pfad ab body") << "body > div > b" << 180 - 14 - 16 + 45 - 90;
  QTest::newRow("nth zweimal") << "li:nth-child(2) > a:nth-of-type(1)" << 180 - 34 - 8;
  // Six nth parts are too many. The text is only 90 characters long, so this is not the length
  // limit, which the next row tests with 261 characters.
  QTest::newRow("zu viele nth") << QString("a:nth-child(1) ").repeated(6) << -10000;
  QTest::newRow("zu lang") << QString(261, 'a') << -10000;
}

void TestVorlagenlauf::weg_punkte() {
  QFETCH(QString, weg);
  QFETCH(int, punkte);
  QCOMPARE(vorlagenlauf::weg_punkte(weg), punkte);
}

void TestVorlagenlauf::wege() {
  // The find's own path is positional and the alternatives hold a class path, a bare tag and an
  // empty entry. The class path has to win although it is only an alternative.
  const Fund fund{"main > div:nth-child(2) > span", {"span.product-price", "span", ""}, "12,00 €", "seite"};
  QCOMPARE(stabiler_weg(fund), QString("span.product-price"));
  QCOMPARE(stabiler_weg(Fund{QString(300, 'a'), {" "}, "x", "seite"}), QString());  // nothing above -1000

  // Expected order: the find's paths by falling score, then the old selector, then its old
  // fallbacks. "span" occurs in both the find and the old fallbacks but is listed once, and the
  // empty alternative is dropped.
  Feld alt = feld("Preis", ".alt", true);
  alt.selektor_alt = QStringList{"span", ".noch-einer"};
  QCOMPARE(ausweichwege(alt, fund),
           QStringList({"span.product-price", "main > div:nth-child(2) > span", "span", ".alt", ".noch-einer"}));
}

// A conflict is reported only on firm evidence. Numbers are compared without regard to case and
// separators, so "AB-1234" equals "ab 1234". Very short or empty numbers, titles with a single
// usable word, and kinds other than number and title never count as a contradiction in these rows.
void TestVorlagenlauf::identitaet_data() {
  QTest::addColumn<QString>("art");
  QTest::addColumn<QString>("gespeichert");
  QTest::addColumn<QString>("gelesen");
  QTest::addColumn<bool>("konflikt");
  QTest::newRow("nummer anders geschrieben") << "nummer" << "AB-1234" << "ab 1234" << false;
  QTest::newRow("nummer anders") << "nummer" << "AB-1234" << "AB-9999" << true;
  QTest::newRow("nummer zu kurz") << "nummer" << "A-1" << "B-22" << false;
  QTest::newRow("nummer leer gelesen") << "nummer" << "AB-1234" << "  " << false;
  QTest::newRow("titel ohne gemeinsames wort") << "bezeichnung" << "Akku-Bohrschrauber BS 18" << "Winkelschleifer Profi WS 125"
                                               << true;
  QTest::newRow("titel mit gemeinsamem wort") << "bezeichnung" << "Winkelschleifer WS 125 Set" << "Winkelschleifer Profi"
                                              << false;
  QTest::newRow("titel ein wort") << "bezeichnung" << "Bohrschrauber" << "Winkelschleifer Profi" << false;
  QTest::newRow("titel nur stoppwörter und ziffern") << "bezeichnung" << "Pack mit 500 Gramm" << "Stichsäge Pendel"
                                                     << false;
  QTest::newRow("andere art") << "preis" << "12,00" << "99,00" << false;
}

void TestVorlagenlauf::identitaet() {
  QFETCH(QString, art);
  QFETCH(QString, gespeichert);
  QFETCH(QString, gelesen);
  QFETCH(bool, konflikt);
  QCOMPARE(identitaet_widerspricht(art, gespeichert, gelesen), konflikt);
}

// The variant shares one field with the base form, which gives 7 points, and a matching variant
// name adds 30, so 37. A further price field that the base lacks costs 2, leaving 5 without the
// name match. An empty base scores 0 even though the name matches.
void TestVorlagenlauf::form() {
  const std::vector<Formfeld> basis{{"Preis", ".p", true, ""}, {"Bezeichnung beim Händler", "h1", false, ""}};
  Variante v;
  v.name = "Einzelpreis";
  v.felder = {feld("Preis", ".p", true), feld("Artikelnummer des Händlers", ".n"), feld("Produktbild", "@image")};
  QCOMPARE(form_punkte(basis, "Einzelpreis", v), 5 * 1 + 2 * 1 - 2 * 0 + 30);
  QCOMPARE(form_punkte(basis, "Andere", v), 7);
  v.felder.push_back(feld("Grundpreis", ".g", true));
  QCOMPARE(form_punkte(basis, "", v), 7 - 2);
  QCOMPARE(form_punkte({}, "Einzelpreis", v), 0);
}

// The lead is nothing for a wait of 400, 500 for 1000, and stays at 750 from 2500 on. It applies
// only when discovering with at least one variant at hand; either condition missing gives 0.
void TestVorlagenlauf::vorsprung_data() {
  QTest::addColumn<int>("warte");
  QTest::addColumn<bool>("entdecken");
  QTest::addColumn<bool>("varianten");
  QTest::addColumn<int>("vorsprung");
  QTest::newRow("400") << 400 << true << true << 0;
  QTest::newRow("1000") << 1000 << true << true << 500;
  QTest::newRow("2500") << 2500 << true << true << 750;
  QTest::newRow("5000") << 5000 << true << true << 750;
  QTest::newRow("prüfen") << 2500 << false << true << 0;
  QTest::newRow("ohne varianten") << 2500 << true << false << 0;
}

void TestVorlagenlauf::vorsprung() {
  QFETCH(int, warte);
  QFETCH(bool, entdecken);
  QFETCH(bool, varianten);
  QFETCH(int, vorsprung);
  QCOMPARE(vorlagenlauf::vorsprung(warte, entdecken, varianten), vorsprung);
  std::vector<Variante> liste;
  if (varianten) liste.push_back(Variante{});
  // The run must report the same lead as the free function, so the constructor has to pass on its
  // wait, mode and variants unchanged.
  Vorlagenlauf lauf(*_db, DOMAIN, {}, liste, warte, 45, 800, 9000, entdecken);
  QCOMPARE(lauf.vorpruefung_vorsprung(), vorsprung);
}

// Negative times become 0, and a time-out of 2 seconds is raised to 5000 ms. The time-out is given
// in seconds, the other times in milliseconds: 45 becomes 45000.
void TestVorlagenlauf::zeiten() {
  Vorlagenlauf klein(*_db, DOMAIN, {}, {}, -5, 2, -1, -3, false);
  QCOMPARE(klein.warte_ms(), 0);
  QCOMPARE(klein.timeout_ms(), 5000);
  QCOMPARE(klein.pause_ms(), 0);
  QCOMPARE(klein.nachfassen_ms(), 0);
  Vorlagenlauf normal(*_db, DOMAIN, {}, {}, 2500, 45, 800, 9000, false);
  QCOMPARE(normal.timeout_ms(), 45000);
  // Load time-out, wait and re-read budget, and room for the detection.
  QCOMPARE(normal.kappe_ms(), 45000 + 2500 + 9000 + KAPPE_RESERVE_MS);
}

void TestVorlagenlauf::sofort_fertig() {
  const qint64 id = quelle("S-1", "/a1");
  const Variante a = variante("Einzelpreis A", "einzel", FELDER_A());
  struct Fall {
    std::vector<Zeile> artikel;
    std::vector<Variante> varianten;
    bool entdecken;
  };
  // Three ways to have nothing to do: no articles when checking, no articles when discovering, and
  // an article to check without any variant to check it against.
  for (const Fall& fall : {Fall{{}, {a}, false}, Fall{{}, {}, true}, Fall{{*_db->artikel(id)}, {}, false}}) {
    Vorlagenlauf lauf(*_db, DOMAIN, fall.artikel, fall.varianten, WARTE, TIMEOUT, PAUSE, NACHFASSEN, fall.entdecken);
    Mitschrift m;
    m.verbinden(lauf);
    lauf.starten();
    QCOMPARE(m.fertig, 1);  // at once, without the event loop
    QCOMPARE(m.bilanz->geprueft, 0);
    QVERIFY(!m.bilanz->abgebrochen);
    QVERIFY(!lauf.seite_von("Standard"));
  }
}

// ---- runs over the fixture shop ----------------------------------------------------------------

void TestVorlagenlauf::pruefen() {
  const qint64 a1 = quelle("P-A1", "/a1");
  const qint64 b1 = quelle("P-B1", "/b1");
  const qint64 st = quelle("P-ST", "/staffel");
  const qint64 sp = quelle("P-SP", "/spaet");
  const qint64 um = quelle("P-UM", "/umgebaut");
  // The scheme in capitals is an address like any other.
  const qint64 a2 = quelle("P-A2", _server->adresse(HOST, "/a2").replace("http://", "HTTP://"));
  // The login page stands before b2 on purpose: only an article behind it can show that the run
  // continued.
  const qint64 an = quelle("P-AN", "/anmeldung");
  const qint64 b2 = quelle("P-B2", "/b2");
  std::vector<Zeile> liste;
  for (qint64 id : {a1, b1, st, sp, um, a2, an, b2}) liste.push_back(*_db->artikel(id));
  // The copy of A comes last: of equal variants the run takes the earlier one.
  const std::vector<Variante> varianten{variante("Einzelpreis A", "einzel", FELDER_A()),
                                        variante("Einzelpreis B", "einzel", FELDER_B()),
                                        variante("Staffelpreis", "staffel", FELDER_STAFFEL()),
                                        variante("Einzelpreis A Kopie", "einzel", FELDER_A())};

  Vorlagenlauf lauf(*_db, DOMAIN, liste, varianten, WARTE, TIMEOUT, PAUSE, NACHFASSEN, false);
  Mitschrift m;
  m.verbinden(lauf);
  QVERIFY(ablaufen(lauf, m));
  const Laufbilanz& bilanz = *m.bilanz;

  const std::map<qint64, QString> erwartet{{a1, "Einzelpreis A"}, {b1, "Einzelpreis B"}, {st, "Staffelpreis"},
                                           {sp, "Einzelpreis A"}, {um, "Einzelpreis A"}, {a2, "Einzelpreis A"}};
  for (const auto& [id, name] : erwartet) {
    const Artikelbefund* b = m.von(id);
    QVERIFY2(b, qPrintable(QString::number(id)));
    QCOMPARE(b->variante, name);
    QCOMPARE(_db->artikel(id)->text("vorlage_name"), name);
    QVERIFY(!_db->artikel(id)->text("vorlage_geprueft").isEmpty());
  }
  QCOMPARE(m.von(a1)->grund, QString("alle 3 Felder gelesen"));
  QVERIFY(m.von(a1)->vollstaendig && !m.von(a1)->automatisch);
  QCOMPARE(m.von(st)->grund, QString("alle 4 Felder gelesen"));
  QVERIFY2(m.von(sp)->vollstaendig, qPrintable(m.von(sp)->grund));

  // The changed page: the detection found the new price spot and the source reads it again.
  const Artikelbefund* repariert = m.von(um);
  QVERIFY(repariert->automatisch);
  QVERIFY2(repariert->grund.startsWith("Vorlage „Einzelpreis A“ mit automatischer Preisfindung angepasst; 3 von 3 Feldern erkannt"),
           qPrintable(repariert->grund));
  QCOMPARE(gelesen(um, "Preis"), QString("119,90 €"));
  QCOMPARE(gelesen(a1, "Preis"), QString("129,90 €"));
  QCOMPARE(gelesen(b1, "Preis"), QString("79,00 EUR"));
  QCOMPARE(gelesen(st, "Staffelpreis"), QString("21,90 €"));
  // The price arrives after the page has loaded, hence the 800 ms before reading.
  QCOMPARE(gelesen(sp, "Preis", 800), QString("19,99 €"));

  // The login page is noted and the run goes on: the article after it is checked too.
  const Artikelbefund* gesperrt = m.von(an);
  QVERIFY(gesperrt && gesperrt->variante.isEmpty());
  const QString sperre = "Anmeldung abgelaufen oder erforderlich – Händler im Profil „Standard“ öffnen und erneut anmelden";
  QCOMPARE(gesperrt->grund, sperre);
  QVERIFY(gesperrt->anmeldung);
  QVERIFY(bilanz.blockiert.isEmpty());
  QCOMPARE(bilanz.anmeldung, 1);
  QCOMPARE(bilanz.anmeldung_grund, sperre);
  QVERIFY(m.von(b2));
  QCOMPARE(_db->artikel(b2)->text("vorlage_name"), QString("Einzelpreis B"));
  // The requirement is stored for the domain and remains after the run, although b2 was read
  // successfully after the login page.
  QVERIFY(anmeldepflicht::gilt(*_db, DOMAIN));

  // The tally must add up: 8 checked are 7 assigned plus the login page without a match. Variant A
  // counts four times, for a1, sp, um and a2. Eight findings for eight articles also mean that no
  // correction was emitted.
  QCOMPARE(bilanz.geprueft, 8);
  QCOMPARE(bilanz.zugeordnet, 7);
  QCOMPARE(bilanz.ohne_treffer, 1);
  QCOMPARE(bilanz.je_variante.at("Einzelpreis A"), 4);
  QCOMPARE(bilanz.automatisch, 1);
  QCOMPARE(bilanz.freie_suchen, 2);
  QVERIFY(!bilanz.abgebrochen);
  QCOMPARE(int(m.befunde.size()), 8);
  QCOMPARE(m.fortschritte.first(), QString("P-A1 wird geprüft (1 von 8) …"));
  // Nothing of the run stays behind.
  QVERIFY(!lauf.laeuft());
  QVERIFY(!lauf.seite_von("Standard"));
}

// Pages that keep asking for a login say that the whole shop wants one: after three in a row
// the run stops, and the article after them stays untouched.
void TestVorlagenlauf::anmeldung_ueberall_haelt_an() {
  std::vector<Zeile> liste;
  // The query makes the three addresses differ while the path leads to the same login page. The
  // size is read before the push, so the numbers run from P-AN0 to P-AN2.
  for (const char* pfad : {"/anmeldung?1", "/anmeldung?2", "/anmeldung?3"})
    liste.push_back(*_db->artikel(quelle(QStringLiteral("P-AN%1").arg(liste.size()), QString::fromLatin1(pfad))));
  const qint64 b2 = quelle("P-NACH", "/b2");
  liste.push_back(*_db->artikel(b2));
  Vorlagenlauf lauf(*_db, DOMAIN, liste, {variante("Einzelpreis B", "einzel", FELDER_B())}, WARTE, TIMEOUT, PAUSE,
                    NACHFASSEN, false);
  Mitschrift m;
  m.verbinden(lauf);
  QVERIFY(ablaufen(lauf, m));
  QCOMPARE(int(m.befunde.size()), 3);
  QVERIFY(!m.bilanz->blockiert.isEmpty());
  QCOMPARE(m.bilanz->anmeldung, 3);
  QVERIFY(!m.von(b2));
}

// Variant B is left out, so b1 and b2 show a layout that the run does not know. They are separated
// by st and um, which means that a noted layout has to survive other articles in between until its
// second sighting.
void TestVorlagenlauf::entdecken() {
  const qint64 a1 = quelle("E-A1", "/a1");
  const qint64 b1 = quelle("E-B1", "/b1");
  const qint64 st = quelle("E-ST", "/staffel");
  const qint64 um = quelle("E-UM", "/umgebaut");
  const qint64 b2 = quelle("E-B2", "/b2");
  std::vector<Zeile> liste;
  for (qint64 id : {a1, b1, st, um, b2}) liste.push_back(*_db->artikel(id));
  const std::vector<Variante> varianten{variante("Einzelpreis A", "einzel", FELDER_A()),
                                        variante("Staffelpreis", "staffel", FELDER_STAFFEL())};

  Vorlagenlauf lauf(*_db, DOMAIN, liste, varianten, WARTE, TIMEOUT, PAUSE, NACHFASSEN, true);
  Mitschrift m;
  m.verbinden(lauf);
  QVERIFY(ablaufen(lauf, m));
  const Laufbilanz& bilanz = *m.bilanz;

  QCOMPARE(m.von(a1)->variante, QString("Einzelpreis A"));
  QCOMPARE(m.von(st)->variante, QString("Staffelpreis"));
  QCOMPARE(bilanz.bekannte_treffer, 2);

  // The unknown layout: noted on its first article, saved at the second, the first corrected.
  const QString neu = "Automatisch erkannt 1";
  QCOMPARE(bilanz.vorlagen_neu, QStringList{neu});
  QCOMPARE(m.von(b2)->variante, neu);
  QVERIFY(m.von(b2)->gelernt && m.von(b2)->automatisch && m.von(b2)->vollstaendig);
  QCOMPARE(m.von(b2)->grund, "neues Seitenlayout an 2 Artikeln bestätigt und als „" + neu + "“ gespeichert");
  QCOMPARE(m.von(b1)->variante, neu);
  QVERIFY(!m.von(b1)->vorgemerkt && m.von(b1)->gelernt);
  // The emitted findings keep both the first note on b1 and its later correction, whereas the
  // tally holds only the corrected state. Exactly one correction is due, since b2 was assigned
  // directly when it confirmed the layout.
  std::vector<Artikelbefund> korrekturen;
  for (const Artikelbefund& b : m.befunde)
    if (b.korrektur) korrekturen.push_back(b);
  QCOMPARE(int(korrekturen.size()), 1);
  QCOMPARE(korrekturen[0].artikel_id, b1);
  QCOMPARE(korrekturen[0].grund, "neues Seitenlayout bestätigt und als „" + neu + "“ gespeichert");
  for (qint64 id : {b1, b2}) {
    QCOMPARE(_db->artikel(id)->text("vorlage_name"), neu);
    QVERIFY(!_db->artikel(id)->text("vorlage_geprueft").isEmpty());
  }
  const std::optional<Feldsatz> gespeichert = _db->variante_holen(DOMAIN, neu);
  QVERIFY(gespeichert);
  QStringList namen;
  for (const Feld& f : *gespeichert) namen << f.name;
  QVERIFY2(namen.contains("Preis") && namen.contains("Bezeichnung beim Händler"), qPrintable(namen.join(", ")));
  QCOMPARE(gelesen(b1, "Preis"), QString("79,00 EUR"));
  QCOMPARE(gelesen(b2, "Preis"), QString("64,50 EUR"));

  // A layout seen once waits for a second article; its detected fields are kept.
  const Artikelbefund* einmal = m.von(um);
  QVERIFY(einmal->vorgemerkt && einmal->variante.isEmpty());
  // An article that is only noted must not count as checked, so its mark stays empty even though
  // its fields were already written.
  QCOMPARE(_db->artikel(um)->text("vorlage_geprueft"), QString());
  QCOMPARE(gelesen(um, "Preis"), QString("119,90 €"));
  QCOMPARE(bilanz.vorgemerkt, 1);
  QCOMPARE(bilanz.freie_suchen, 3);
}

// A page that keeps reloading must end in a time-out without spoiling the next article, which is
// why a1 follows and has to be assigned normally.
void TestVorlagenlauf::neuladen() {
  const qint64 laedt = quelle("N-1", "/neuladen");
  const qint64 a1 = quelle("N-2", "/a1");
  const Variante a = variante("Einzelpreis A", "einzel", FELDER_A());
  // The wait is longer than the page stays (a hidden page's timers fire about once a second):
  // without a cap the article would never end.
  Vorlagenlauf lauf(*_db, DOMAIN, {*_db->artikel(laedt), *_db->artikel(a1)}, {a}, 1500, TIMEOUT, PAUSE, 500, false);
  // Must be set before the start. The computed cap would be 10000 + 1500 + 500 = 12000 ms plus the
  // reserve, which leaves little or no room within the 15000 ms granted to the whole run.
  lauf.kappe_setzen(4000);
  Mitschrift m;
  m.verbinden(lauf);
  QVERIFY(ablaufen(lauf, m, 15000));
  QCOMPARE(m.von(laedt)->grund, QString("Zeitüberschreitung"));
  QCOMPARE(m.von(a1)->variante, QString("Einzelpreis A"));
}

void TestVorlagenlauf::speicherfehler() {
  const qint64 id = quelle("F-1", "/a1");
  const Variante a = variante("Einzelpreis A", "einzel", FELDER_A());
  // The variant mark fails after the fields were written: both go, or the source would carry
  // a variant's fields without its name.
  _db->con.ausfuehren("CREATE TRIGGER sperre BEFORE UPDATE OF vorlage_name ON artikel "
                      "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  // The trigger is committed first, so that the rollback inside the run undoes only the run's own
  // writes and not the trigger.
  _db->con.commit();
  Vorlagenlauf lauf(*_db, DOMAIN, {*_db->artikel(id)}, {a}, WARTE, TIMEOUT, PAUSE, NACHFASSEN, false);
  Mitschrift m;
  m.verbinden(lauf);
  QVERIFY(ablaufen(lauf, m));
  QCOMPARE(m.von(id)->grund, QString("Speichern fehlgeschlagen: gesperrt"));
  QCOMPARE(m.von(id)->variante, QString());
  // In SQLite, RAISE(ABORT) undoes just the failing statement and leaves the transaction open. The
  // run therefore has to roll back itself; otherwise the fields written before would remain
  // pending.
  QVERIFY(!_db->con.in_transaktion());
  const std::vector<Zeile> felder = _db->felder(id);
  // The article is back to its state before the run: the price field is there, but has no
  // selector.
  QCOMPARE(felder.front().text("name"), QString("Preis"));
  QCOMPARE(felder.front().text("selektor"), QString());
}

void TestVorlagenlauf::abbrechen_und_zerstoeren() {
  const qint64 a1 = quelle("X-1", "/spaet");
  const qint64 a2 = quelle("X-2", "/a2");
  const Variante a = variante("Einzelpreis A", "einzel", FELDER_A());
  std::vector<Zeile> liste{*_db->artikel(a1), *_db->artikel(a2)};

  {  // Abort while the first article is being read: no result for it, fertig once.
    Vorlagenlauf lauf(*_db, DOMAIN, liste, {a}, WARTE, TIMEOUT, PAUSE, NACHFASSEN, false);
    Mitschrift m;
    m.verbinden(lauf);
    QObject::connect(&lauf, &Vorlagenlauf::fortschritt, &lauf, [&lauf](int, int, const QString& text) {
      // Fires 350 ms after the progress text, that is 150 ms past a WARTE counted from there. With
      // the run as context object, the timer's call is dropped if the run is destroyed first.
      if (text.contains("wird geprüft")) QTimer::singleShot(WARTE + 150, &lauf, [&lauf] { lauf.abbrechen(); });
    });
    QVERIFY(ablaufen(lauf, m));
    QVERIFY(m.bilanz->abgebrochen);
    QCOMPARE(m.bilanz->geprueft, 0);
    QVERIFY(!lauf.seite_von("Standard"));
    warten(800);  // late callbacks of the page find nothing to act on
    QCOMPARE(m.fertig, 1);
    QCOMPARE(_db->artikel(a1)->text("vorlage_name"), QString());
  }
  {  // The parent goes away in the middle of a read: nothing fires afterwards.
    auto eltern = std::make_unique<QObject>();
    // The parent owns the run. QPointer turns null on deletion, so the check after eltern.reset()
    // proves that the run really went away with its parent.
    QPointer<Vorlagenlauf> lauf =
        new Vorlagenlauf(*_db, DOMAIN, liste, {a}, WARTE, TIMEOUT, PAUSE, NACHFASSEN, false, eltern.get());
    int signale = 0;
    // Both signals count into one number that must stay 0. Connections last until the QObject part
    // of the run is destroyed, so a signal emitted from the run's own destructor would be caught
    // as well.
    QObject::connect(lauf, &Vorlagenlauf::artikel_fertig, [&signale] { ++signale; });
    QObject::connect(lauf, &Vorlagenlauf::fertig, [&signale] { ++signale; });
    lauf->starten();
    warten(WARTE + 150);
    eltern.reset();
    QVERIFY(!lauf);
    warten(1500);
    QCOMPARE(signale, 0);
  }
}

// Supplies the main function. The include after it is needed because the Q_OBJECT class is
// declared in a source file and not in a header.
LU_WEBENGINE_TEST_MAIN(TestVorlagenlauf)
#include "test_vorlagenlauf.moc"

/*
 * Checks how a list of web sources is read for prices, texts and images: first the pure rules
 * behind it with tables of inputs, then whole runs in a real web engine against a local test
 * server. A run test stores a source in the database, turns it into a Posten, builds an
 * Abfragelauf from that, connects a Mitschrift and lets the run go until `fertig` or a time cap.
 * Expectations are then compared with the recorded signals, the counters of the run and the
 * request counts of the server. Database and server are shared by all tests, so what a test adds
 * stays there for the later ones. Settings, stored values and signal connections have to be in
 * place before the run starts, because the Posten is a snapshot and a run may end inside
 * `starten`.
 */
#include "runner.h"

#include "browser.h"
#include "db.h"
#include "preisbeleg_aufnahme.h"
#include "jsontext.h"
#include "webjs.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <atomic>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using json = nlohmann::ordered_json;


namespace {

const QString HTML = "text/html; charset=utf-8";
// Stands in the image field of sources whose image counts as known. The tests compare it or store
// it; no route serves it.
const QString BILD_ADRESSE = "https://bilder.test/bekannt.jpg";

// What a run emitted, in order.
struct Mitschrift {
  // Progress entries carry both numbers, done and total, as in "fortschritt 1/2 1 von 2 erledigt",
  // so one list comparison checks counts, texts and the order of the signals together.
  QStringList folge;  // "fortschritt 0 text", "beleg 7", "ergebnis 7", "fertig"
  std::map<qint64, std::vector<Feldergebnis>> ergebnisse;
  std::map<qint64, std::optional<Zusatzeintrag>> zusaetze;
  std::map<qint64, Preisbeleg> belege;
  // Counted instead of flagged, so that a second `fertig` makes the tests fail rather than pass
  // unnoticed.
  int fertig = 0;

  // Must be called before `starten`: a run without sources emits `fertig` inside that call. The
  // lambdas hold `this`, so the Mitschrift has to stay in place while signals can come; the run is
  // the context object, so the connections end with it.
  void verbinden(Abfragelauf& lauf) {
    QObject::connect(&lauf, &Abfragelauf::fortschritt, &lauf, [this](int erledigt, int gesamt, const QString& text) {
      folge << QString("fortschritt %1/%2 %3").arg(erledigt).arg(gesamt).arg(text);
    });
    QObject::connect(&lauf, &Abfragelauf::beleg, &lauf, [this](qint64 id, const Preisbeleg& beleg) {
      folge << QString("beleg %1").arg(id);
      belege[id] = beleg;
    });
    QObject::connect(&lauf, &Abfragelauf::ergebnis, &lauf,
                     [this](qint64 id, const std::vector<Feldergebnis>& liste, const std::optional<Zusatzeintrag>& z) {
                       folge << QString("ergebnis %1").arg(id);
                       // A later result for the same source would replace the earlier one here,
                       // but `folge` would still show both.
                       ergebnisse[id] = liste;
                       zusaetze[id] = z;
                     });
    QObject::connect(&lauf, &Abfragelauf::fertig, &lauf, [this] {
      folge << "fertig";
      ++fertig;
    });
  }
};

// Runs until `fertig` or the cap; true when it ended.
bool ablaufen(Abfragelauf& lauf, Mitschrift& mitschrift, int ms = 20000) {
  QEventLoop schleife;
  // Queued, so that the loop is left from its own event processing, after the slots of the
  // emitting call have run.
  QObject::connect(&lauf, &Abfragelauf::fertig, &schleife, &QEventLoop::quit, Qt::QueuedConnection);
  // The loop is the context object: when it goes out of scope, a timer still pending goes with it
  // and cannot quit anything later.
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  lauf.starten();
  // A run that has already ended inside `starten` will not emit again, and entering the loop would
  // only wait for the cap. This works only if the Mitschrift was connected to the same run
  // beforehand.
  if (mitschrift.fertig == 0) schleife.exec();
  // False for the cap (0) and also for a `fertig` emitted more than once.
  return mitschrift.fertig == 1;
}

// Keeps events flowing while it waits, so that late signals and timers of a run get the chance to
// show up. A plain sleep would hold them back.
void warten(int ms) {
  QEventLoop schleife;
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  schleife.exec();
}

// The alternative selectors are set only when some are given; otherwise the field keeps the
// default state of `selektor_alt`.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false, QStringList alt = {}) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  if (!alt.isEmpty()) f.selektor_alt = alt;
  return f;
}

// Builds a field row by hand, so the rule tests need no database. Names and values are matched by
// position: a new column has to be added at the same place in both lists. The last value is null
// and the status "neu", as for a field not read yet.
Zeile feldzeile(qint64 id, const QString& name, const QString& selektor, bool ist_preis) {
  return Zeile({"id", "name", "selektor", "selektor_alt", "ist_preis", "letzter_wert", "letzter_status"},
               {Wert(id), Wert(name), Wert(selektor), Wert(""), Wert(ist_preis), Wert(), Wert("neu")});
}

// Keeps the order of the fields, so one comparison covers both the states and which field has
// which.
QString status_liste(const std::vector<Feldergebnis>& liste) {
  QStringList teile;
  for (const Feldergebnis& e : liste) teile << e.status;
  return teile.join(" | ");
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration, with `initTestCase` before
// and `cleanupTestCase` after them; a slot ending in `_data` supplies the rows for the slot of the
// same name. A failed check leaves the current function at once, so the objects of a test have to
// clean up through their destructors.
class TestRunner : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void adresse_data();
  void adresse();
  void umwandeln_data();
  void umwandeln();
  void aufgeschoben_data();
  void aufgeschoben();
  void leseplan_data();
  void leseplan();
  void naechste_lesung_data();
  void naechste_lesung();
  void wartetext();
  void einstellungen_begrenzt_data();
  void einstellungen_begrenzt();
  void waehrung_aus_data();
  void waehrung_aus();
  void beleg_schwelle_data();
  void beleg_schwelle();
  void belegtext();
  void jpeg_data();
  void jpeg();
  void bilder_und_einrichtung();
  void anstupsen_weckt_bilder();

  void ohne_posten();
  void sofort_gelesen();
  void nur_der_anker_verschieden();
  void spaeter_preis_nachgefasst();
  void seite_fehlt();
  void zeitueberschreitung_dann_weiter();
  void nicht_eingerichtet_ohne_anfrage();
  void skript_antwortet_nie();
  void renderer_stirbt();
  void ausweichweg_gemeldet();
  void stelle_ohne_preis_data();
  void stelle_ohne_preis();
  void staffeltabelle();
  void waehrung_der_produktdaten();
  void seite_hat_fensterbreite();
  void bild_noetig_macht_seite_sichtbar();
  void bekannte_luecken_data();
  void bekannte_luecken();
  void beleg_mit_bild();
  void beleg_als_text();
  void abbruch_in_pause();
  void seite_klemmt_beim_verlassen();
  void ansicht_bleibt_dem_nutzer_verborgen();
  void seite_nicht_aus_dem_zwischenspeicher_data();
  void seite_nicht_aus_dem_zwischenspeicher();

 private:
  qint64 quelle(const QString& nummer, const QString& pfad, const Feldsatz& felder, bool bild_bekannt = true);
  void status_setzen(qint64 artikel_id, const QString& feldname, const QString& status);
  Posten posten(qint64 id);
  std::unique_ptr<Abfragelauf> lauf(std::vector<Posten> liste, int nachfassen_ms = 0, int warte_ms = 0,
                                    const QString& modus = "aus");

  // Declared first and therefore destroyed last: the database file lies inside this folder.
  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<TestServer> _server;
};

// The folder has to exist before the database, whose path is built from it. Routes set here serve
// several tests; pages that belong to a single test are added by that test.
void TestRunner::initTestCase() {
  _daten = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>(_daten->appdata() + "/lauf.db");
  _server = std::make_unique<TestServer>();
  // Each name gives both the path and the file, for example "/sofort" from lauf/sofort.html.
  for (const char* name :
       {"sofort", "spaet", "schleife", "ausweich", "staffel", "daten_chf", "ansicht", "sichtbild"})
    QVERIFY(_server->datei(QString("/") + name, QString("lauf/") + name + ".html", HTML));
  QVERIFY(_server->datei("/anstupsen", "lauf/anstupsen.html", HTML));
  _server->route("/fehlt", TestServer::Antwort(404, {{"Content-Type", HTML}}, "<html><body>weg</body></html>"));
  // The timeout test depends on this path not finishing its load within 800 ms.
  _server->route("/haengt", TestServer::Antwort(200, {}, {}, 0, true));
  // The image tests check only which address was read, so the picture itself may be missing.
  _server->route("/bilder/zuckerdose.jpg", TestServer::Antwort(404));
}

// Closes the database while its folder still exists; the folder goes later, with the test object.
void TestRunner::cleanupTestCase() {
  _db.reset();
  _server.reset();
}

// Stores a source and returns its id. The database adds an image field of its own, which is why a
// source created with two fields yields three results. That field then gets a past: with
// `bild_bekannt` a stored address and "ok", otherwise no value and the status of a known gap, so
// that it does not keep the run waiting.
qint64 TestRunner::quelle(const QString& nummer, const QString& pfad, const Feldsatz& felder, bool bild_bekannt) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = nummer;
  // A path becomes an address of the test server under the host laden.test; anything else is taken
  // as a complete address, which the tests for the upper-case scheme and for the fragment use.
  a.url = pfad.startsWith('/') ? _server->adresse("laden.test", pfad) : pfad;
  a.felder = felder;
  const qint64 id = _db->artikel_anlegen(a);
  for (const Zeile& f : _db->felder(id)) {
    if (f.text("name") != db::PRODUKTBILD_NAME) continue;
    // The choice steers the run: an image without a stored value makes `braucht_bilder` true, and
    // a field last seen as "ok" is waited for longer than a known gap.
    if (bild_bekannt)
      _db->feldwert_speichern(*f.ganz("id"), BILD_ADRESSE, std::nullopt, "ok");
    else
      _db->feldwert_speichern(*f.ganz("id"), std::nullopt, std::nullopt, runner::NICHT_GEFUNDEN);
  }
  return id;
}

// Sets only the past of one field, with no value and no number. Has to come before `posten`, which
// copies the rows.
void TestRunner::status_setzen(qint64 artikel_id, const QString& feldname, const QString& status) {
  for (const Zeile& f : _db->felder(artikel_id))
    if (f.text("name") == feldname) _db->feldwert_speichern(*f.ganz("id"), std::nullopt, std::nullopt, status);
}

// Reads source, fields and profile as they are now. Changes made to the database afterwards do not
// reach a Posten already built, so the tests do their UPDATEs first.
Posten TestRunner::posten(qint64 id) {
  const std::optional<Quelle> zeile = _db->artikel(id);
  // A missing row is a mistake in the test setup, so the whole program stops instead of running on
  // with an empty source.
  if (!zeile) qFatal("Quelle %lld fehlt", id);
  return Posten{*zeile, _db->felder(id), Datenbank::profil_von(*zeile)};
}

// Builds a run with the shortest usual settings: 5 seconds per page, no pause between sources, and
// unless asked for, no waiting and no evidence.
std::unique_ptr<Abfragelauf> TestRunner::lauf(std::vector<Posten> liste, int nachfassen_ms, int warte_ms,
                                              const QString& modus) {
  // The constructor takes the waiting time first and the follow-up time fifth, the reverse of the
  // order in this helper. `lauf(x, 6000)` therefore means 6000 ms of follow-up and no initial
  // wait.
  auto l = std::make_unique<Abfragelauf>(std::move(liste), warte_ms, 5, 0, nachfassen_ms, nullptr, modus);
  // The times are fetched, changed in one place and set back, so that the other limits keep the
  // values the constructor worked out. Tests that need another limit repeat these steps before
  // they start the run.
  Abfragelauf::Laufzeiten z = l->zeiten();
  z.skriptzeit_ms = 4000;
  l->zeiten_setzen(z);
  return l;
}

// --- pure rules ------------------------------------------------------------------------------

void TestRunner::adresse_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("ohne_schema") << "a.de/p" << "https://a.de/p";
  QTest::newRow("getrimmt") << "  http://a.de/p \t" << "http://a.de/p";
  QTest::newRow("grosses_schema_bleibt") << "HTTPS://a.de/p" << "HTTPS://a.de/p";
  QTest::newRow("gemischt") << "Http://a.de/p" << "Http://a.de/p";
  QTest::newRow("anderes_schema_bekommt_https") << "ftp://a.de" << "https://ftp://a.de";
  QTest::newRow("nur_schema_text") << "https:/a.de" << "https://https:/a.de";
}

void TestRunner::adresse() {
  QFETCH(QString, url);
  QFETCH(QString, erwartet);
  QCOMPARE(runner::adresse(url), erwartet);
}

void TestRunner::umwandeln_data() {
  QTest::addColumn<bool>("ist_preis");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("roh");  // JSON of the raw entry, "" for none
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("wert");
  QTest::addColumn<double>("zahl");  // NAN for none
  QTest::addColumn<QString>("waehrung");
  QTest::addColumn<QString>("ausweichweg");
  // Rank of a reading. In these rows 0 goes with nothing usable read, 1 with text that is empty or
  // not confirmed as a price, and 2 with a good value or a field that is not set up.
  QTest::addColumn<int>("qualitaet");
  QTest::addColumn<bool>("aus_daten");

  const double ohne = NAN;
  // No entry at all for the field gives the same result as an entry that says "nicht_gefunden".
  QTest::newRow("kein_eintrag") << true << ".p" << "" << runner::NICHT_GEFUNDEN << "" << ohne << "" << "" << 0 << false;
  QTest::newRow("nicht_gefunden") << true << ".p" << R"({"id":1,"ok":false,"fehler":"nicht_gefunden"})"
                                  << runner::NICHT_GEFUNDEN << "" << ohne << "" << "" << 0 << false;
  QTest::newRow("ohne_code") << false << ".p" << R"({"id":1,"ok":false})" << runner::NICHT_GEFUNDEN << "" << ohne
                             << "" << "" << 0 << false;
  // Ranked 2 although nothing was read: without a selector another reading could not bring
  // anything better.
  QTest::newRow("kein_selektor_ist_endgueltig")
      << false << "" << R"({"id":1,"ok":false,"fehler":"kein_selektor"})" << runner::NICHT_EINGERICHTET << "" << ohne
      << "" << "" << 2 << false;
  // An error code without a status of its own is passed on as text behind "Lesefehler: ", so the
  // cause stays visible.
  QTest::newRow("skriptfehler") << true << ".p" << R"({"id":1,"ok":false,"fehler":"TypeError: x"})"
                                << "Lesefehler: TypeError: x" << "" << ohne << "" << "" << 0 << false;
  // The entry names .q while the field says .p, yet no fallback is reported: way 0 is the first
  // way, and the number of the way decides, not a comparison of selectors.
  QTest::newRow("preis_erster_weg_ist_kein_ausweg")
      << true << ".p" << R"({"id":1,"ok":true,"text":"12,99 €","weg":0,"selektor":".q","quelle":"seite"})"
      << runner::OK << "12,99 €" << 12.99 << "EUR" << "" << 2 << false;
  QTest::newRow("preis_ueber_ausweichweg")
      << true << ".p" << R"({"id":1,"ok":true,"text":"12,99 €","weg":2,"selektor":".b","quelle":"seite"})"
      << runner::OK << "12,99 €" << 12.99 << "EUR" << ".b" << 2 << false;
  // The text holds a number but no price. It is kept for display, while number, currency and
  // fallback stay empty, so that a doubtful find cannot replace the selector of the field.
  QTest::newRow("unbestaetigt_heilt_nie")
      << true << ".p" << R"({"id":1,"ok":true,"text":"Kaffee 1 kg","weg":1,"selektor":".b","quelle":"seite"})"
      << runner::NICHT_BESTAETIGT << "Kaffee 1 kg" << ohne << "" << "" << 1 << false;
  // The 12 in a heading belongs to the product name, so it must not turn into a price.
  QTest::newRow("titelweg_abgelehnt")
      << true << "h1" << R"({"id":1,"ok":true,"text":"Becher 12","weg":0,"selektor":"h1","quelle":"seite"})"
      << runner::NICHT_BESTAETIGT << "Becher 12" << ohne << "" << "" << 1 << false;
  QTest::newRow("ohne_selektor_im_eintrag_zaehlt_feldselektor")
      << true << "h1" << R"({"id":1,"ok":true,"text":"Becher 12","weg":0,"quelle":"seite"})"
      << runner::NICHT_BESTAETIGT << "Becher 12" << ohne << "" << "" << 1 << false;
  // A price from product data comes as a plain number. The entry names no currency, and EUR is
  // expected then.
  QTest::newRow("datenweg") << true << "@price"
                            << R"({"id":1,"ok":true,"text":"24.90","weg":0,"selektor":"@price","quelle":"daten"})"
                            << runner::OK << "24.90" << 24.9 << "EUR" << "" << 2 << true;
  // The field asked for .p and the price came from the product data by way 1, so @price is
  // reported as the fallback.
  QTest::newRow("automatischer_datenweg_ist_ausweg")
      << true << ".p" << R"({"id":1,"ok":true,"text":"24.90","weg":1,"selektor":"@price","quelle":"daten"})"
      << runner::OK << "24.90" << 24.9 << "EUR" << "@price" << 2 << true;
  // A zero in the product data is treated as unconfirmed; its text remains, but no number is
  // handed on.
  QTest::newRow("datenpreis_null") << true << "@price"
                                   << R"({"id":1,"ok":true,"text":"0","weg":0,"selektor":"@price","quelle":"daten"})"
                                   << runner::NICHT_BESTAETIGT << "0" << ohne << "" << "" << 1 << false;
  QTest::newRow("textfeld_ausweg") << false << ".n"
                                   << R"({"id":1,"ok":true,"text":"KC-1000","weg":1,"selektor":".alt"})"
                                   << runner::OK << "KC-1000" << ohne << "" << ".alt" << 2 << false;
  // Text of blanks counts as empty, but `wert` keeps the blank as it was read.
  QTest::newRow("textfeld_leer") << false << ".n" << R"({"id":1,"ok":true,"text":" ","weg":0,"selektor":".n"})"
                                 << runner::LEER << " " << ohne << "" << "" << 1 << false;
  // The deferred find of 8,49 € has no effect on this conversion; taking it is the job of
  // `aufgeschoben_umwandeln`.
  QTest::newRow("stelle_ohne_preis") << true << ".p"
                                     << R"({"id":1,"ok":false,"fehler":"kein_preis","haupt_gefunden":true,
                                            "aufgeschoben":{"text":"8,49 €","weg":1,"selektor":".b"}})"
                                     << runner::KEIN_PREIS << "" << ohne << "" << "" << 0 << false;
  // The marked spot was there, only empty: what another way read does not replace it.
  QTest::newRow("hauptweg_da_heilt_nicht") << false << ".n"
                                           << R"({"id":1,"ok":true,"text":"KC-1000","weg":1,"selektor":".alt",
                                                  "haupt_gefunden":true})"
                                           << runner::OK << "KC-1000" << ohne << "" << "" << 2 << false;
}

void TestRunner::umwandeln() {
  QFETCH(bool, ist_preis);
  QFETCH(QString, selektor);
  QFETCH(QString, roh);
  QFETCH(QString, status);
  QFETCH(QString, wert);
  QFETCH(double, zahl);
  QFETCH(QString, waehrung);
  QFETCH(QString, ausweichweg);
  QFETCH(int, qualitaet);
  QFETCH(bool, aus_daten);

  std::optional<webjs::Rohtreffer> treffer;
  // An empty cell leaves the optional empty, the case in which the reading returned no entry for
  // the field.
  if (!roh.isEmpty()) treffer = webjs::Rohtreffer::aus_json(*jsontext::lesen(roh));
  // Starts as true, so in the rows that expect false the conversion has to write the flag itself.
  bool daten = true;
  const Feldergebnis e = runner::umwandeln(feldzeile(41, "Preis", selektor, ist_preis), treffer, &daten);
  QCOMPARE(e.feld_id, qint64(41));
  QCOMPARE(e.status, status);
  QCOMPARE(e.wert, wert);
  // NAN equals nothing, not even itself, so the missing number is checked through `has_value`
  // before the values are compared.
  QCOMPARE(e.zahl.has_value(), !std::isnan(zahl));
  if (e.zahl) QCOMPARE(*e.zahl, zahl);
  QCOMPARE(e.waehrung.value_or(QString()), waehrung);
  QCOMPARE(e.ausweichweg, ausweichweg);
  QCOMPARE(runner::qualitaet(e), qualitaet);
  QCOMPARE(daten, aus_daten);
}

void TestRunner::aufgeschoben_data() {
  QTest::addColumn<bool>("ist_preis");
  QTest::addColumn<QString>("roh");
  QTest::addColumn<double>("zahl");  // NAN: nothing to take
  QTest::addColumn<bool>("aus_daten");

  const double nichts = NAN;
  // Frame for the rows below: the marked spot was found without a price, and %1 takes the find of
  // another way.
  const QString kein_preis = R"({"id":1,"ok":false,"fehler":"kein_preis","haupt_gefunden":true,"aufgeschoben":%1})";
  QTest::newRow("seite") << true << kein_preis.arg(R"({"text":"8,49 €","weg":2,"selektor":".b","quelle":"seite"})")
                         << 8.49 << false;
  QTest::newRow("daten") << true << kein_preis.arg(R"({"text":"24.90","weg":1,"selektor":"@price","quelle":"daten"})")
                         << 24.9 << true;
  QTest::newRow("unbestaetigt") << true
                                << kein_preis.arg(R"({"text":"Kaffee 1 kg","weg":1,"selektor":".b","quelle":"seite"})")
                                << nichts << false;
  QTest::newRow("ohne_fund") << true << kein_preis.arg("null") << nichts << false;
  // The text would pass as a price, but the field is not a price field, so nothing is taken.
  QTest::newRow("kein_preisfeld") << false
                                  << kein_preis.arg(R"({"text":"8,49 €","weg":2,"selektor":".b","quelle":"seite"})")
                                  << nichts << false;
}

// A deferred find is taken like a read price, but never as a fallback to heal.
void TestRunner::aufgeschoben() {
  QFETCH(bool, ist_preis);
  QFETCH(QString, roh);
  QFETCH(double, zahl);
  QFETCH(bool, aus_daten);
  const auto treffer = webjs::Rohtreffer::aus_json(*jsontext::lesen(roh));
  QVERIFY(treffer);
  // Starts as the opposite of the expected value, so the test fails if the flag is not written, in
  // either direction.
  bool daten = !aus_daten;
  const auto e = runner::aufgeschoben_umwandeln(feldzeile(41, "Preis", ".p", ist_preis), *treffer, &daten);
  QCOMPARE(e.has_value(), !std::isnan(zahl));
  QCOMPARE(daten, aus_daten);
  if (!e) return;
  QCOMPARE(e->status, runner::OK);
  QCOMPARE(e->zahl, std::optional<double>(zahl));
  QCOMPARE(e->ausweichweg, QString());
}

void TestRunner::leseplan_data() {
  QTest::addColumn<int>("warte");
  QTest::addColumn<int>("nachfassen");
  QTest::addColumn<int>("erste");
  QTest::addColumn<qint64>("budget");
  QTest::addColumn<qint64>("luecken_ab");
  // The first reading comes after 250 ms, or earlier if the waiting time is shorter. The budget is
  // what remains of both times: 2500 + 9000 - 250 = 11250. Known gaps are given up once the normal
  // waiting time is over: 2500 - 250 = 2250.
  QTest::newRow("standard") << 2500 << 9000 << 250 << qint64(11250) << qint64(2250);
  QTest::newRow("kurze_wartezeit") << 100 << 0 << 100 << qint64(0) << qint64(0);
  QTest::newRow("ohne_nachfassen_lange_wartezeit") << 1000 << 0 << 250 << qint64(750) << qint64(750);
  // Negative times count as 0 before anything is added up, so no part of the plan falls below
  // zero.
  QTest::newRow("negativ_zaehlt_null") << -50 << -10 << 0 << qint64(0) << qint64(0);
}

void TestRunner::leseplan() {
  QFETCH(int, warte);
  QFETCH(int, nachfassen);
  QFETCH(int, erste);
  QFETCH(qint64, budget);
  QFETCH(qint64, luecken_ab);
  const runner::Leseplan plan = runner::leseplan(warte, nachfassen);
  QCOMPARE(plan.erste_lesung, erste);
  QCOMPARE(plan.budget, budget);
  QCOMPARE(plan.luecken_ab, luecken_ab);
}

void TestRunner::naechste_lesung_data() {
  QTest::addColumn<int>("durchgaenge");
  QTest::addColumn<qint64>("rest");
  QTest::addColumn<qint64>("vergangen");
  QTest::addColumn<qint64>("luecken_ab");
  QTest::addColumn<qint64>("erwartet");
  // The wait grows by 350 ms per pass: 750, 1100, 1450. The ninth pass would come to 3550 and is
  // held at 1800. A `luecken_ab` of 0 has already passed here and changes nothing.
  QTest::newRow("erste") << 1 << qint64(9000) << qint64(10) << qint64(0) << qint64(750);
  QTest::newRow("zweite") << 2 << qint64(9000) << qint64(10) << qint64(0) << qint64(1100);
  QTest::newRow("dritte") << 3 << qint64(9000) << qint64(10) << qint64(0) << qint64(1450);
  QTest::newRow("gedeckelt") << 9 << qint64(9000) << qint64(10) << qint64(0) << qint64(1800);
  // The wait ends with the budget: 300 ms are left, so the 1450 ms due are cut to 300.
  QTest::newRow("rest_kuerzer") << 3 << qint64(300) << qint64(10) << qint64(0) << qint64(300);
  // At least 50 ms lie between two readings, even when just 5 ms are left, so the budget may be
  // overrun by a little.
  QTest::newRow("rest_mindestens_50") << 3 << qint64(5) << qint64(10) << qint64(0) << qint64(50);
  // The next reading is drawn forward to the moment from which known gaps are given up: 2250 -
  // 2000 = 250 instead of 750. In the following row the 10 ms to that moment are raised to 50.
  QTest::newRow("bis_zum_lueckenbeginn") << 1 << qint64(9000) << qint64(2000) << qint64(2250) << qint64(250);
  QTest::newRow("lueckenbeginn_mindestens_50") << 1 << qint64(9000) << qint64(2240) << qint64(2250) << qint64(50);
}

void TestRunner::naechste_lesung() {
  QFETCH(int, durchgaenge);
  QFETCH(qint64, rest);
  QFETCH(qint64, vergangen);
  QFETCH(qint64, luecken_ab);
  QFETCH(qint64, erwartet);
  QCOMPARE(runner::naechste_lesung(durchgaenge, rest, vergangen, luecken_ab), erwartet);
}

// Singular and plural differ, and the user sees this text while a source is being waited for.
void TestRunner::wartetext() {
  QCOMPARE(runner::wartetext("A-1", 1), QString("A-1: warte auf 1 Feld …"));
  QCOMPARE(runner::wartetext("A-1", 3), QString("A-1: warte auf 3 Felder …"));
}

void TestRunner::einstellungen_begrenzt_data() {
  QTest::addColumn<int>("warte");
  QTest::addColumn<int>("timeout_s");
  QTest::addColumn<int>("pause");
  QTest::addColumn<int>("nachfassen");
  QTest::addColumn<QString>("modus");
  QTest::addColumn<double>("schwelle");
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<int>("e_warte");
  QTest::addColumn<int>("e_seitenzeit");
  QTest::addColumn<int>("e_pause");
  QTest::addColumn<int>("e_nachfassen");
  QTest::addColumn<QString>("e_modus");
  QTest::addColumn<double>("e_schwelle");

  QTest::newRow("standard") << 2500 << 45 << 800 << 9000 << "aus" << 5.0 << false << 2500 << 45000 << 800 << 9000
                            << "aus" << 5.0;
  // The page time has a floor of 5 seconds, so 2 becomes 5000 ms. Negative times and a negative
  // threshold become 0, and the mode is trimmed and compared without regard to case.
  QTest::newRow("negativ_und_kurz") << -1 << 2 << -5 << -9 << " Beides " << -3.0 << false << 0 << 5000 << 0 << 0
                                    << "beides" << 0.0;
  // An unknown mode turns the evidence off, and a threshold that is no number falls back to 5.0;
  // otherwise every comparison with it would be false.
  QTest::newRow("unbekannter_modus") << 0 << 5 << 0 << 0 << "foto" << double(NAN) << false << 0 << 5000 << 0 << 0
                                     << "aus" << 5.0;
  QTest::newRow("leerer_modus") << 0 << 5 << 0 << 0 << "  " << 2.5 << false << 0 << 5000 << 0 << 0 << "aus" << 2.5;
  // The quick run switches the evidence off even when a valid mode is set.
  QTest::newRow("schnell_ohne_beleg") << 0 << 5 << 0 << 0 << "bild" << 5.0 << true << 0 << 5000 << 0 << 0 << "aus"
                                      << 5.0;
}

void TestRunner::einstellungen_begrenzt() {
  QFETCH(int, warte);
  QFETCH(int, timeout_s);
  QFETCH(int, pause);
  QFETCH(int, nachfassen);
  QFETCH(QString, modus);
  QFETCH(double, schwelle);
  QFETCH(bool, schnell);
  QFETCH(int, e_warte);
  QFETCH(int, e_seitenzeit);
  QFETCH(int, e_pause);
  QFETCH(int, e_nachfassen);
  QFETCH(QString, e_modus);
  QFETCH(double, e_schwelle);
  // Needs no source and no start: the limits are applied in the constructor and can be read back
  // at once.
  const Abfragelauf l({}, warte, timeout_s, pause, nachfassen, nullptr, modus, schwelle, schnell);
  QCOMPARE(l.standard_warte_ms(), e_warte);
  QCOMPARE(l.zeiten().seitenzeit_ms, e_seitenzeit);
  QCOMPARE(l.pause_ms(), e_pause);
  QCOMPARE(l.nachfassen_ms(), e_nachfassen);
  QCOMPARE(l.beleg_modus(), e_modus);
  QCOMPARE(l.beleg_schwelle(), e_schwelle);
}

void TestRunner::waehrung_aus_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("erwartet");  // "" for none
  QTest::newRow("chf") << "CHF" << "CHF";
  QTest::newRow("klein_mit_blanks") << " usd " << "USD";
  QTest::newRow("euro_zeichen") << "€" << "EUR";
  QTest::newRow("pfund_zeichen") << "£" << "GBP";
  QTest::newRow("leer") << "" << "";
  // A word is not turned into a currency, although a three-letter code and the sign for the same
  // currency are.
  QTest::newRow("wort") << "Euro" << "";
  // Several currencies share this sign, so the result stays empty instead of claiming one of them.
  QTest::newRow("dollarzeichen_mehrdeutig") << "$" << "";
}

void TestRunner::waehrung_aus() {
  QFETCH(QString, text);
  QFETCH(QString, erwartet);
  QCOMPARE(runner::waehrung_aus(text).value_or(QString()), erwartet);
}

void TestRunner::beleg_schwelle_data() {
  QTest::addColumn<QString>("alt_preis");  // as stored, "" for null
  QTest::addColumn<QString>("alt_status");
  QTest::addColumn<double>("neu");
  QTest::addColumn<double>("schwelle");
  QTest::addColumn<QString>("modus");
  QTest::addColumn<double>("prozent");  // NAN: no evidence

  const double keiner = NAN;
  // The threshold itself is included: (105 - 100) / 100 gives exactly 5 percent. The next row
  // stays at 4.99 and gets no evidence.
  QTest::newRow("genau_an_der_schwelle") << "100.0" << "ok" << 105.0 << 5.0 << "text" << 5.0;
  QTest::newRow("knapp_darunter") << "100.0" << "ok" << 104.99 << 5.0 << "text" << keiner;
  // The size of the change is compared, while the sign is kept in the result: from 10 to 9 is -10
  // percent.
  QTest::newRow("gefallen") << "10.0" << "ok" << 9.0 << 5.0 << "bild" << -10.0;
  // Rounded to three decimals: 0.5 / 3 = 16.6667 percent becomes 16.667.
  QTest::newRow("drei_stellen") << "3.0" << "ok" << 3.5 << 5.0 << "beides" << 16.667;
  QTest::newRow("schwelle_null_kleine_aenderung") << "10.0" << "ok" << 10.01 << 0.0 << "text" << 0.1;
  // With a threshold of 0 every real change counts, but a difference of 0.0001 is treated as the
  // same price.
  QTest::newRow("schwelle_null_toleranz") << "10.0" << "ok" << 10.0001 << 0.0 << "text" << keiner;
  // The old price is a basis for comparison only if the last reading ended with "ok". This row and
  // the next would otherwise report a doubling.
  QTest::newRow("letzter_status_pruefen") << "10.0" << "prüfen" << 20.0 << 5.0 << "text" << keiner;
  QTest::newRow("letzter_status_problem") << "10.0" << "Zeitüberschreitung" << 20.0 << 5.0 << "text" << keiner;
  QTest::newRow("erste_lesung") << "" << "neu" << 20.0 << 5.0 << "text" << keiner;
  // An old price of zero has no percentage change, since it would be the divisor.
  QTest::newRow("alter_preis_null") << "0" << "ok" << 20.0 << 5.0 << "text" << keiner;
  QTest::newRow("modus_aus") << "10.0" << "ok" << 20.0 << 5.0 << "aus" << keiner;
}

void TestRunner::beleg_schwelle() {
  QFETCH(QString, alt_preis);
  QFETCH(QString, alt_status);
  QFETCH(double, neu);
  QFETCH(double, schwelle);
  QFETCH(QString, modus);
  QFETCH(double, prozent);

  Posten p;
  p.artikel = Zeile({"id", "url", "letzter_preis", "letzter_status"},
                    {Wert(qint64(3)), Wert("https://a.test/p"),
                     alt_preis.isEmpty() ? Wert() : Wert(alt_preis.toDouble()), Wert(alt_status)});
  p.felder = {feldzeile(1, "Titel", "h1", false), feldzeile(2, "Preis", ".p", true)};
  // Filled by position: field id, text, number, currency, status, fallback selector.
  Feldergebnis titel{1, "Becher", std::nullopt, std::nullopt, "ok", ""};
  Feldergebnis preis{2, "x", neu, QString("EUR"), "ok", ".alt"};

  const auto entwurf = preisbeleg_aufnahme::bauen(p, {titel, preis}, modus, schwelle, "Seite");
  QCOMPARE(entwurf.has_value(), !std::isnan(prozent));
  if (!entwurf) return;
  QCOMPARE(*entwurf->beleg.aenderung_prozent, prozent);
  QCOMPARE(*entwurf->beleg.neuer_preis, neu);
  QCOMPARE(entwurf->beleg.waehrung, QString("EUR"));
  QCOMPARE(entwurf->beleg.url, QString("https://a.test/p"));
  // The title comes from the page title that is passed in, not from the field named "Titel", which
  // holds "Becher".
  QCOMPARE(entwurf->beleg.titel, QString("Seite"));
  QCOMPARE(entwurf->beleg.text.isEmpty(), !preisbeleg_aufnahme::mit_text(modus));
  // The draft holds the figures and the text; the picture has to be added by the run, which has
  // the page to take it from.
  QVERIFY(entwurf->beleg.bild.isEmpty());
  // The selector that actually read the price is handed on, here the fallback .alt and not .p of
  // the field, which did not match this time.
  QCOMPARE(entwurf->preis_selektor, QString(".alt"));
}

void TestRunner::belegtext() {
  Posten p;
  p.artikel = Zeile({"id", "url"}, {Wert(qint64(3)), Wert("shop.test/p")});
  p.felder = {feldzeile(1, "Preis", ".p", true), feldzeile(2, "Hinweis", ".h", false),
              feldzeile(3, "Lang", ".l", false)};
  // Longer than the 500 characters a single value may take, so the cut shows in the expected text.
  const QString lang = QString(600, QChar(u'ä'));
  // Four cases in one list: outer blanks and the line break are removed, a NUL character becomes a
  // blank, a result whose field id the source does not have is left out, and the long value is
  // cut.
  std::vector<Feldergebnis> liste{{1, "  12,99 €\n", 12.99, QString("EUR"), "ok", ""},
                                  {2, QString("a") + QChar(u'\0') + "b", std::nullopt, std::nullopt, "ok", ""},
                                  {99, "fremd", std::nullopt, std::nullopt, "ok", ""},
                                  {3, lang, std::nullopt, std::nullopt, "ok", ""}};
  const QString text = preisbeleg_aufnahme::belegtext(p, liste, "Titel");
  QCOMPARE(text, QString("Seitentitel: Titel\nAdresse: shop.test/p\nPreis: 12,99 €\nHinweis: a b\nLang: ") +
                     QString(500, QChar(u'ä')));

  // A field without a value gets a dash. "Hinweis" and "Lang" have no result here and leave no
  // line, while the title line stays even when it is empty.
  liste = {{1, "", std::nullopt, std::nullopt, runner::NICHT_GEFUNDEN, ""}};
  QCOMPARE(preisbeleg_aufnahme::belegtext(p, liste, ""), QString("Seitentitel: \nAdresse: shop.test/p\nPreis: —"));

  // Many long values: the whole text stops at 6000 code points.
  liste.clear();
  // Each of the 20 lines brings about 507 characters, over 10000 in all, so the total limit
  // applies although each value already keeps to its own.
  for (int i = 0; i < 20; ++i) liste.push_back({3, lang, std::nullopt, std::nullopt, "ok", ""});
  QCOMPARE(preisbeleg_aufnahme::belegtext(p, liste, "T").size(), 6000);
}

void TestRunner::jpeg_data() {
  QTest::addColumn<QSize>("gross");
  QTest::addColumn<QSize>("erwartet");
  // The picture has to fit into 960 x 675 with its proportions kept, and the tighter side decides:
  // 1280 x 900 shrinks by 0.75, 2000 x 500 by the width to 960 x 240, 400 x 1350 by the height to
  // 200 x 675. Smaller pictures are not enlarged.
  QTest::newRow("ansicht") << QSize(1280, 900) << QSize(960, 675);
  QTest::newRow("klein_bleibt") << QSize(500, 300) << QSize(500, 300);
  QTest::newRow("breit") << QSize(2000, 500) << QSize(960, 240);
  QTest::newRow("hoch") << QSize(400, 1350) << QSize(200, 675);
}

void TestRunner::jpeg() {
  QFETCH(QSize, gross);
  QFETCH(QSize, erwartet);
  QImage bild(gross, QImage::Format_RGB32);
  bild.fill(Qt::darkCyan);
  const QByteArray daten = preisbeleg_aufnahme::jpeg(bild);
  // The two bytes that start a JPEG stream; the check after it decodes the data to compare the
  // size.
  QVERIFY(daten.startsWith("\xff\xd8"));
  QCOMPARE(QImage::fromData(daten, "JPEG").size(), erwartet);
  // A picture that could not be taken yields empty data rather than a JPEG without content.
  QVERIFY(preisbeleg_aufnahme::jpeg(QImage()).isEmpty());
}

void TestRunner::bilder_und_einrichtung() {
  // An invalid QVariant becomes a null value, the state of an image that has not been read yet.
  auto bildfeld = [](const QString& selektor, const QVariant& wert) {
    return Zeile({"id", "name", "selektor", "ist_preis", "letzter_wert"},
                 {Wert(qint64(9)), Wert("Produktbild"), Wert(selektor), Wert(false),
                  wert.isValid() ? Wert(wert.toString()) : Wert()});
  };
  Posten p;
  p.felder = {feldzeile(1, "Preis", "", true), bildfeld("@image", BILD_ADRESSE)};
  QVERIFY(!runner::eingerichtet(p));  // the image field never counts as set up
  QVERIFY(!runner::braucht_bilder(p, false));
  // The blanks around @image must not make it look like a selector on the page. Here the missing
  // value alone is the reason for loading images.
  p.felder[1] = bildfeld(" @image ", QVariant());
  QVERIFY(runner::braucht_bilder(p, false));  // no image known yet
  QVERIFY(!runner::braucht_bilder(p, true));  // quick mode never loads images
  // The value is known again, yet images are needed: with a selector of its own the address has to
  // be read from the element on the page.
  p.felder[1] = bildfeld("img.foto", BILD_ADRESSE);
  QVERIFY(runner::braucht_bilder(p, false));  // marked on the page
  p.felder[0] = feldzeile(1, "Preis", " .p ", true);
  QVERIFY(runner::eingerichtet(p));
}

// --- runs in the engine ----------------------------------------------------------------------

void TestRunner::anstupsen_weckt_bilder() {
  // The profile has to outlive its page. The page is therefore created after it and released
  // explicitly at the end; if a check fails before that, the reverse order of destruction does the
  // same.
  QWebEngineProfile profil;  // off the record
  auto seite = std::make_unique<QWebEnginePage>(&profil);
  QVERIFY(seite_laden(*seite, QUrl(_server->adresse("laden.test", "/anstupsen"))));
  QVERIFY(!skript(*seite, runner::ANSTUPSEN_JS(), 5000, webjs::welt()).isValid());  // no result
  // Writes the six images as "id=src loading srcset". The blanks stay even where a part is
  // missing, so "logo= auto " stands for an image with neither src nor srcset.
  const QString zustand = skript(*seite,
                                 "JSON.stringify(['logo','galerie','titel','zoom','fest','fuenfte'].map(function (id) {"
                                 "  var b = document.getElementById(id);"
                                 "  return id + '=' + (b.getAttribute('src') || '') + ' ' + (b.loading || '') + ' ' +"
                                 "         (b.getAttribute('srcset') || '');"
                                 "}))",
                                 5000, webjs::welt())
                              .toString();
  // Scores: titel 65 (product area and a title word), then galerie, zoom and fest with 40
  // each in page order; the fifth product image and the logo stay as they are.
  QCOMPARE(zustand, QString("[\"logo= auto \",\"galerie=/b/galerie.jpg eager \",\"titel=/b/titel.jpg eager \","
                            "\"zoom=/b/zoom.jpg eager /b/zoom-2x.jpg 2x\",\"fest=/b/fest.jpg eager \","
                            "\"fuenfte= auto \"]"));
  // Runs in the script world of the readers, while the check below leaves that argument out:
  // window.groessen belongs to the page's own script. The 2 means one resize event from each of
  // the two scripts.
  QVERIFY(!skript(*seite, runner::DYNAMIK_ANSTUPSEN_JS(), 5000, webjs::welt()).isValid());
  // Both dispatched a resize event the page's own script saw, and both go back to the top
  // (a hidden page runs its timers late).
  QTRY_COMPARE_WITH_TIMEOUT(skript(*seite, "window.groessen + ':' + window.scrollY", 5000).toString(), QString("2:0"),
                            5000);
  seite.reset();
}

// With nothing to do, `fertig` comes inside `starten`, without any progress before it. Starting
// again or aborting afterwards must not emit it a second time.
void TestRunner::ohne_posten() {
  auto l = lauf({});
  Mitschrift m;
  m.verbinden(*l);
  l->starten();
  QCOMPARE(m.folge, QStringList{"fertig"});
  l->starten();
  l->abbrechen();
  QCOMPARE(m.fertig, 1);
}

void TestRunner::sofort_gelesen() {
  const qint64 id = quelle("S-1", "/sofort", {feld("Preis", ".kasse .preis", true), feld("Nummer", ".nummer")});
  // The scheme is compared without regard to case: this address is loaded as it stands.
  const qint64 gross = quelle("S-2", _server->adresse("laden.test", "/sofort").replace("http://", "HTTP://"),
                              {feld("Preis", ".preis", true)});
  // No waiting and no follow-up: everything has to come from a single reading, which `nachgefasst`
  // confirms at the end.
  auto l = lauf({posten(id), posten(gross)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));

  const auto& liste = m.ergebnisse.at(id);
  // Two fields of the source and the image field the database added.
  QCOMPARE(liste.size(), std::size_t(3));
  // The image had a stored address, but the result tells what this run found on the page, not what
  // was known before.
  QCOMPARE(status_liste(liste), QString("ok | ok | auf der Seite nicht gefunden"));
  QCOMPARE(liste[0].wert, QString("12,99 €"));
  QCOMPARE(liste[0].zahl, std::optional<double>(12.99));
  QCOMPARE(liste[0].waehrung, std::optional<QString>("EUR"));
  QCOMPARE(liste[0].ausweichweg, QString());
  QCOMPARE(liste[1].wert, QString("KC-1000"));
  QVERIFY(!liste[1].zahl);
  QVERIFY(m.zusaetze.at(id).has_value());  // the pass that ended the source had the extra entry
  QCOMPARE(m.ergebnisse.at(gross)[0].zahl, std::optional<double>(12.99));

  // Each source gives a start text, its result and then the raised count. The count moves after
  // the result, so a listener that sees "1/2" already has the data of the first source.
  const QStringList erwartet{QString("fortschritt 0/2 S-1 wird abgefragt …"), QString("ergebnis %1").arg(id),
                             "fortschritt 1/2 1 von 2 erledigt", "fortschritt 1/2 S-2 wird abgefragt …",
                             QString("ergebnis %1").arg(gross), "fortschritt 2/2 2 von 2 erledigt", "fertig"};
  QCOMPARE(m.folge, erwartet);
  QCOMPARE(l->nachgefasst(), 0);
}

void TestRunner::nur_der_anker_verschieden() {
  // The second address differs from the page's document only in its fragment.
  const qint64 a = quelle("AN-1", _server->adresse("laden.test", "/sofort") + "#farbe=rot", {feld("Preis", ".preis", true)});
  const qint64 b = quelle("AN-2", _server->adresse("laden.test", "/sofort") + "#farbe=blau", {feld("Preis", ".preis", true)});
  auto l = lauf({posten(a), posten(b)});
  Abfragelauf::Laufzeiten z = l->zeiten();
  // Changing nothing but the fragment is a navigation inside the same document. A run that waited
  // for a normal page load would hit this limit and report a timeout for the second source.
  z.seitenzeit_ms = 2000;
  l->zeiten_setzen(z);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(m.ergebnisse.at(a)[0].zahl, std::optional<double>(12.99));
  QCOMPARE(m.ergebnisse.at(b)[0].zahl, std::optional<double>(12.99));
  // The page has really moved on to the second address; the right price alone could still have
  // come from the first.
  QCOMPARE(l->seite_von("Standard")->url().fragment(), QString("farbe=blau"));
}

void TestRunner::spaeter_preis_nachgefasst() {
  const qint64 id = quelle("T-1", "/spaet", {feld("Preis", ".preis", true)}, false);
  // The 6000 ms of follow-up are what this test needs: with 0, a single reading would be taken
  // before the price appears.
  auto l = lauf({posten(id)}, 6000);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const auto& liste = m.ergebnisse.at(id);
  QCOMPARE(liste[0].status, runner::OK);
  QCOMPARE(liste[0].zahl, std::optional<double>(8.49));
  // One source needed further readings, however many passes it took.
  QCOMPARE(l->nachgefasst(), 1);
  // At the first reading both price and image are open, so both are counted in the text, although
  // the image later does not hold the source back.
  QVERIFY2(m.folge.contains("fortschritt 0/1 T-1: warte auf 2 Felder …"), qPrintable(m.folge.join("\n")));
  // The image field had no value before either: the source ends once the price is there.
  QCOMPARE(liste[1].status, runner::NICHT_GEFUNDEN);
}

void TestRunner::seite_fehlt() {
  const qint64 id = quelle("F-1", "/fehlt", {feld("Preis", ".preis", true), feld("Nummer", ".nummer")});
  // Follow-up time is available here, but the status of the answer settles the source: all fields,
  // the image included, get the same text.
  auto l = lauf({posten(id)}, 3000);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  // The run names the HTTP status, as the editor does.
  QCOMPARE(status_liste(m.ergebnisse.at(id)),
           "Seite nicht gefunden (404) | Seite nicht gefunden (404) | Seite nicht gefunden (404)");
  QVERIFY(!m.zusaetze.at(id));
}

void TestRunner::zeitueberschreitung_dann_weiter() {
  const qint64 haengt = quelle("H-1", "/haengt", {feld("Preis", ".preis", true)});
  const qint64 danach = quelle("H-2", "/sofort", {feld("Preis", ".preis", true)});
  auto l = lauf({posten(haengt), posten(danach)});
  Abfragelauf::Laufzeiten z = l->zeiten();
  // Replaces the 5 seconds of the helper, so the hanging source ends quickly.
  z.seitenzeit_ms = 800;
  l->zeiten_setzen(z);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(status_liste(m.ergebnisse.at(haengt)), "Zeitüberschreitung | Zeitüberschreitung");
  QVERIFY(!m.zusaetze.at(haengt));
  // The stopped navigation's late report does not end the next source on the same page.
  QCOMPARE(m.ergebnisse.at(danach)[0].zahl, std::optional<double>(12.99));
}

void TestRunner::nicht_eingerichtet_ohne_anfrage() {
  // An empty selector and one of blanks are treated alike. The image field does not make the
  // source count as set up, and it shares the status of the others.
  const qint64 id = quelle("N-1", "/nie", {feld("Preis", "", true), feld("Nummer", "  ")}, false);
  auto l = lauf({posten(id)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(status_liste(m.ergebnisse.at(id)), "nicht eingerichtet | nicht eingerichtet | nicht eingerichtet");
  for (const Feldergebnis& e : m.ergebnisse.at(id)) {
    QVERIFY(e.wert.isEmpty() && !e.zahl && !e.waehrung && e.ausweichweg.isEmpty());
  }
  QVERIFY(!m.zusaetze.at(id));
  // Shows that the source was settled without loading the page; the status alone would not prove
  // that.
  QCOMPARE(_server->anzahl("/nie"), 0);
}

void TestRunner::skript_antwortet_nie() {
  // The page's own script loops for ever once loaded: no reading script gets an answer.
  const qint64 haengt = quelle("L-1", "/schleife", {feld("Preis", ".preis", true)});
  const qint64 danach = quelle("L-2", "/sofort", {feld("Preis", ".preis", true)});
  // With 250 ms of waiting the first reading does not start right away, which leaves the page's
  // script time to enter its loop.
  auto l = lauf({posten(haengt), posten(danach)}, 0, 250);
  Abfragelauf::Laufzeiten z = l->zeiten();
  // Time one script may take to answer. Shorter than the 4000 ms of the helper, since the test has
  // to sit it out in full.
  z.skriptzeit_ms = 1000;
  l->zeiten_setzen(z);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(status_liste(m.ergebnisse.at(haengt)), "Zeitüberschreitung | Zeitüberschreitung");
  // The profile got a fresh page: the next source reads normally.
  QCOMPARE(m.ergebnisse.at(danach)[0].zahl, std::optional<double>(12.99));
}

void TestRunner::renderer_stirbt() {
  const qint64 stirbt = quelle("R-1", "/schleife", {feld("Preis", ".preis", true)});
  const qint64 danach = quelle("R-2", "/sofort", {feld("Preis", ".preis", true)});
  auto l = lauf({posten(stirbt), posten(danach)}, 0, 250);
  Abfragelauf::Laufzeiten z = l->zeiten();
  z.skriptzeit_ms = 15000;  // without the crash report the source would end only after this
  l->zeiten_setzen(z);
  Mitschrift m;
  m.verbinden(*l);
  qint64 pid = 0;
  QPointer<Abfragelauf> zeiger(l.get());
  connect(l.get(), &Abfragelauf::fortschritt, this, [&](int erledigt, int, const QString& text) {
    // Applies to the first source only, and only to its start text; a progress text about waiting
    // would also carry a count of 0 and set a second timer.
    if (erledigt != 0 || !text.contains("wird abgefragt")) return;
    QTimer::singleShot(700, this, [&, zeiger] {
      QWebEnginePage* seite = zeiger ? zeiger->seite_von("Standard") : nullptr;
      pid = seite ? seite->renderProcessPid() : 0;
      // The check matters: on POSIX systems a pid of 0 addresses the whole process group, and the
      // test would end itself.
      if (pid > 0) ::kill(pid_t(pid), SIGKILL);
    });
  });
  QVERIFY(ablaufen(*l, m));
  // Without a process that was really killed, the results below would prove nothing about a crash.
  QVERIFY(pid > 0);
  // Names an unreachable page, not a timeout: the source ended through the report of the crash and
  // not through the long script limit.
  QCOMPARE(status_liste(m.ergebnisse.at(stirbt)), "Seite nicht erreichbar | Seite nicht erreichbar");
  QCOMPARE(m.ergebnisse.at(danach)[0].zahl, std::optional<double>(12.99));
}

void TestRunner::ausweichweg_gemeldet() {
  // The marked selector and the first alternative do not match on this page, so the second
  // alternative supplies the price.
  const qint64 id = quelle("A-1", "/ausweich",
                           {feld("Preis", ".kasse .preis", true, {".kasse-alt .x", ".kasse-neu .betrag"})});
  auto l = lauf({posten(id)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const Feldergebnis& preis = m.ergebnisse.at(id)[0];
  QCOMPARE(preis.status, runner::OK);
  QCOMPARE(preis.zahl, std::optional<double>(24.95));
  // The selector that read the price is reported, so that the caller can see which alternative
  // still works.
  QCOMPARE(preis.ausweichweg, QString(".kasse-neu .betrag"));
}

void TestRunner::stelle_ohne_preis_data() {
  QTest::addColumn<QString>("daten");   // JSON-LD price of the page, "" for none
  QTest::addColumn<QString>("status");
  QTest::addColumn<double>("zahl");     // NAN for none

  // Both rows show the same text at the marked spot. They differ only in the product data, which
  // alone decides between "no price" and 8.49.
  QTest::newRow("nichts_sonst") << "" << runner::KEIN_PREIS << double(NAN);
  QTest::newRow("daten_erst_am_ende") << "8.49" << runner::OK << 8.49;
}

// "Lieferbar" marked as the price: the spot is there and the run says it holds no price. A
// price another way reads is taken only when the wait is over, and never replaces the mark.
void TestRunner::stelle_ohne_preis() {
  QFETCH(QString, daten);
  QFETCH(QString, status);
  QFETCH(double, zahl);
  // The row name makes path and source number different for each row, so neither sees the page of
  // the other.
  const QString pfad = "/lieferbar/" + QString(QTest::currentDataTag());
  QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
  if (!daten.isEmpty())
    html += R"(<script type="application/ld+json">{"@type":"Product","name":"Tasse","offers":{"price":")" +
            daten.toUtf8() + R"(","priceCurrency":"EUR"}}</script>)";
  html += "</head><body><h1>Tasse</h1><span class=\"lager\">Lieferbar</span></body></html>";
  _server->route(pfad, TestServer::Antwort(200, {{"Content-Type", HTML}}, html));
  // The image is a known gap: only the price field can keep the source open.
  const qint64 id = quelle("LB-" + QString(QTest::currentDataTag()), pfad, {feld("Preis", ".lager", true)}, false);
  // A budget of 900 ms is enough here: the page does not change, and the run has to wait until the
  // end before it may take the price from the product data.
  auto l = lauf({posten(id)}, 900);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const Feldergebnis& preis = m.ergebnisse.at(id)[0];
  QCOMPARE(preis.status, status);
  QCOMPARE(preis.zahl.has_value(), !std::isnan(zahl));
  if (preis.zahl) QCOMPARE(*preis.zahl, zahl);
  QCOMPARE(preis.ausweichweg, QString());
  QCOMPARE(l->beschleunigt(), 0);  // the spot was waited for to the end of the budget
}

void TestRunner::staffeltabelle() {
  const qint64 id = quelle("ST-1", "/staffel", {feld("Preis", ".preis", true)});
  auto l = lauf({posten(id)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  // The price table comes as the extra entry beside the field results and not as a field.
  const std::optional<Zusatzeintrag>& z = m.zusaetze.at(id);
  QVERIFY(z);
  QCOMPARE(z->staffel, QString("1"));
  // Quantities and prices are parallel lists, joined in the same order: from one piece 3,20 €, for
  // two to four 2,90 €, from five 2,50 €. The price field takes the first step.
  QCOMPARE(z->staffelmenge, QString("1 | 2–4 | 5+"));
  QCOMPARE(z->staffelpreis, QString("3,20 € | 2,90 € | 2,50 €"));
  QCOMPARE(m.ergebnisse.at(id)[0].zahl, std::optional<double>(3.2));
}

void TestRunner::waehrung_der_produktdaten() {
  const qint64 id = quelle("W-1", "/daten_chf", {feld("Preis", "@price", true)});
  auto l = lauf({posten(id)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const Feldergebnis& preis = m.ergebnisse.at(id)[0];
  QCOMPARE(preis.zahl, std::optional<double>(24.9));
  // The currency of the product data goes before the EUR that is assumed when none is given.
  QCOMPARE(preis.waehrung, std::optional<QString>("CHF"));
}

void TestRunner::seite_hat_fensterbreite() {
  // Without a window width the page shows its mobile copy, and the reader takes that one.
  const qint64 id = quelle("V-1", "/ansicht", {feld("Preis", ".preis", true)});
  auto l = lauf({posten(id)});
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  // The desktop price. A run whose page has no width would bring the number of the mobile copy.
  QCOMPARE(m.ergebnisse.at(id)[0].zahl, std::optional<double>(12.49));
}

void TestRunner::bild_noetig_macht_seite_sichtbar() {
  // The photo gets its address only on sight; a hidden page never shows it.
  // The image was read before (no known gap): the source waits for it.
  const qint64 id = quelle("B-1", "/sichtbild", {feld("Preis", ".preis", true)});
  for (const Zeile& f : _db->felder(id))
    if (f.text("name") == db::PRODUKTBILD_NAME)
      _db->con.ausfuehren("UPDATE feld SET selektor = 'img.produkt-bild' WHERE id = ?", {*f.ganz("id")});
  // Built after the UPDATE, so that the Posten already holds the selector on the page; with it the
  // image is needed and the page has to become visible.
  auto l = lauf({posten(id)}, 4000);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const auto& liste = m.ergebnisse.at(id);
  QCOMPARE(liste[1].status, runner::OK);
  // Only the end is compared, since the address begins with that of the test server.
  QVERIFY2(liste[1].wert.endsWith("/bilder/zuckerdose.jpg"), qPrintable(liste[1].wert));
}

void TestRunner::bekannte_luecken_data() {
  QTest::addColumn<QString>("vorher");
  QTest::addColumn<int>("beschleunigt");
  // The stored status is compared trimmed and without regard to case. The 1 means that the source
  // ended before its budget was used up.
  QTest::newRow("war_schon_nicht_da") << " AUF DER SEITE NICHT GEFUNDEN " << 1;
  QTest::newRow("war_leer") << "leer" << 1;
  QTest::newRow("war_ohne_preis") << runner::KEIN_PREIS << 1;
  // The field could be read last time, so its absence may be a delay: the source is waited for to
  // the end, and nothing is counted as sped up.
  QTest::newRow("war_gelesen") << "ok" << 0;
}

void TestRunner::bekannte_luecken() {
  QFETCH(QString, vorher);
  QFETCH(int, beschleunigt);
  const qint64 id = quelle("K-" + vorher.trimmed(), "/sofort", {feld("Preis", ".preis", true), feld("Marke", ".marke")},
                           false);
  // "Marke" does not exist on the page in any row; only its past differs, and with it the waiting
  // time, not the result.
  status_setzen(id, "Marke", vorher);
  // By the rule tested in leseplan these times give a first reading after 250 ms, 350 ms more
  // until known gaps are given up and a budget of 1550 ms, far enough apart to tell the two
  // endings from each other.
  auto l = lauf({posten(id)}, 1200, 600);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(l->beschleunigt(), beschleunigt);
  QCOMPARE(status_liste(m.ergebnisse.at(id)), "ok | auf der Seite nicht gefunden | auf der Seite nicht gefunden");
}

void TestRunner::beleg_mit_bild() {
  const qint64 id = quelle("P-1", "/sofort", {feld("Preis", ".kasse .preis", true)});
  // Without an old price and the status "ok" no evidence would be taken. 10.00 to 12.99 is a rise
  // of 29.9 percent, well above the threshold.
  _db->con.ausfuehren("UPDATE artikel SET letzter_preis = 10.0, letzter_status = 'ok' WHERE id = ?", {id});
  auto l = lauf({posten(id)}, 0, 0, "bild");
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));

  // The evidence comes before the result of its source, so a listener can have the picture when
  // the new price arrives.
  const QStringList erwartet{"fortschritt 0/1 P-1 wird abgefragt …", QString("beleg %1").arg(id),
                             QString("ergebnis %1").arg(id), "fortschritt 1/1 1 von 1 erledigt", "fertig"};
  QCOMPARE(m.folge, erwartet);
  const Preisbeleg& b = m.belege.at(id);
  QCOMPARE(b.alter_preis, std::optional<double>(10.0));
  QCOMPARE(b.neuer_preis, std::optional<double>(12.99));
  QCOMPARE(b.aenderung_prozent, std::optional<double>(29.9));
  QCOMPARE(b.waehrung, QString("EUR"));
  QCOMPARE(b.titel, QString("Kaffeebohnen Crema"));
  QVERIFY(b.text.isEmpty());
  const QImage bild = QImage::fromData(b.bild, "JPEG");
  QVERIFY(!bild.isNull());
  QVERIFY(bild.width() <= 960 && bild.height() <= 675);
  // The page was painted: the picture is not one flat colour.
  const QImage rgb = bild.convertToFormat(QImage::Format_RGB32);
  // Looks at every third pixel in both directions for one darker than half grey, such as text on a
  // light page. A view that was not painted would give an even, empty area.
  bool verschieden = false;
  for (int y = 0; y < rgb.height() && !verschieden; y += 3)
    for (int x = 0; x < rgb.width() && !verschieden; x += 3) verschieden = qGray(rgb.pixel(x, y)) < 128;
  QVERIFY(verschieden);
}

void TestRunner::beleg_als_text() {
  const qint64 id = quelle("P-2", "/sofort", {feld("Preis", ".kasse .preis", true), feld("Nummer", ".nummer")});
  // From 14.00 down to 12.99 is -1.01 / 14 = -7.214 percent, so a fall leads to evidence as well.
  _db->con.ausfuehren("UPDATE artikel SET letzter_preis = 14.0, letzter_status = 'ok' WHERE id = ?", {id});
  auto l = lauf({posten(id)}, 0, 0, "text");
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  const Preisbeleg& b = m.belege.at(id);
  // Title and address first, then one line for each field in its order; the image was not found
  // and gets the dash.
  QCOMPARE(b.text, QString("Seitentitel: Kaffeebohnen Crema\nAdresse: %1\nPreis: 12,99 €\nNummer: KC-1000\n"
                           "Produktbild: —")
                       .arg(_server->adresse("laden.test", "/sofort")));
  QVERIFY(b.bild.isEmpty());
  QCOMPARE(b.aenderung_prozent, std::optional<double>(-7.214));
}

void TestRunner::abbruch_in_pause() {
  const qint64 erste = quelle("X-1", "/sofort", {feld("Preis", ".preis", true)});
  const qint64 zweite = quelle("X-2", "/ausweich?zweite", {feld("Preis", ".kasse-neu .betrag", true)});
  // Built directly, because the helper sets the pause to 0. The pause of 60 seconds is longer than
  // the cap of 15 seconds below, so the run can end in time only if the abort breaks into the
  // pause.
  auto l = std::make_unique<Abfragelauf>(std::vector<Posten>{posten(erste), posten(zweite)}, 0, 5, 60000, 0);
  Mitschrift m;
  m.verbinden(*l);
  // Other tests use the same path and the server keeps counting, so only the difference tells
  // something.
  const int vorher = _server->anzahl("/ausweich");
  bool in_abbrechen = false;
  int fertig_in_abbrechen = 0;
  connect(l.get(), &Abfragelauf::fertig, this, [&] {
    // Set around the call, so this counts only a `fertig` that is emitted before `abbrechen`
    // returns. Callers can then rely on the run being over right after the call.
    if (in_abbrechen) ++fertig_in_abbrechen;
  });
  connect(l.get(), &Abfragelauf::fortschritt, this, [&](int erledigt, int, const QString&) {
    // A count of 1 means the first source is finished and the pause before the second has begun.
    if (erledigt != 1) return;
    // Aborts from a timer of its own and not from within the signal, when the run would still be
    // in the middle of its step.
    QTimer::singleShot(100, this, [&] {
      in_abbrechen = true;
      l->abbrechen();
      in_abbrechen = false;
    });
  });
  QVERIFY(ablaufen(*l, m, 15000));
  QCOMPARE(fertig_in_abbrechen, 1);
  // Leaves time for a stray second `fertig` or a late load of the second source before the counts
  // are compared.
  warten(300);
  l->abbrechen();
  QCOMPARE(m.fertig, 1);
  QCOMPARE(m.folge.last(), QString("fertig"));
  QCOMPARE(m.folge.size(), 4);  // start, result and progress of the first source, then fertig
  QVERIFY(!m.ergebnisse.count(zweite));
  QCOMPARE(_server->anzahl("/ausweich"), vorher);
}

void TestRunner::seite_klemmt_beim_verlassen() {
  // The page reads normally, but its script never returns once the page is left: the load of
  // the next source hangs in that renderer until the page is given up.
  _server->route("/klemmt", TestServer::Antwort(200, {{"Content-Type", HTML}},
                                                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                                                "<span class=\"preis\">7,77 €</span><script>"
                                                "addEventListener('pagehide', function () { for (;;) {} });"
                                                "</script></body></html>"));
  const qint64 klemmt = quelle("KL-1", "/klemmt", {feld("Preis", ".preis", true)});
  const qint64 danach = quelle("KL-2", "/sofort", {feld("Preis", ".preis", true)});
  // The second source may be lost to the stuck page, so the recovery is checked on a third one.
  const qint64 dritte = quelle("KL-3", "/ausweich", {feld("Preis", ".kasse-neu .betrag", true)});
  auto l = lauf({posten(klemmt), posten(danach), posten(dritte)});
  Abfragelauf::Laufzeiten z = l->zeiten();
  // Limit for the load that hangs. It has to pass once before the page is given up, well within
  // the 20 seconds of `ablaufen`.
  z.seitenzeit_ms = 1500;
  l->zeiten_setzen(z);
  Mitschrift m;
  m.verbinden(*l);
  QVERIFY(ablaufen(*l, m));
  QCOMPARE(m.ergebnisse.at(klemmt)[0].zahl, std::optional<double>(7.77));
  // At most the source whose load hung times out; the profile's next page is a fresh one.
  QCOMPARE(m.ergebnisse.at(dritte)[0].zahl, std::optional<double>(24.95));
}

void TestRunner::ansicht_bleibt_dem_nutzer_verborgen() {
  // The user's window stays in front and takes the clicks while the run shows its render
  // view, for an image that appears only on sight and for the evidence picture.
  QWidget haupt;
  // Has to be visible and active before the run starts; otherwise losing the front position could
  // not be noticed.
  haupt.setGeometry(100, 100, 400, 300);
  haupt.show();
  haupt.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&haupt));
  // The middle of the window in screen coordinates, as `widgetAt` expects them. It stands for a
  // place the user might click.
  const QPoint knopf = haupt.mapToGlobal(QPoint(200, 150));

  const qint64 id = quelle("U-1", "/sichtbild", {feld("Preis", ".preis", true)});
  // The old price makes the run take an evidence picture, the second reason for showing the view
  // besides the image.
  _db->con.ausfuehren("UPDATE artikel SET letzter_preis = 10.0, letzter_status = 'ok' WHERE id = ?", {id});
  for (const Zeile& f : _db->felder(id))
    if (f.text("name") == db::PRODUKTBILD_NAME)
      _db->con.ausfuehren("UPDATE feld SET selektor = 'img.produkt-bild' WHERE id = ?", {*f.ganz("id")});
  auto l = lauf({posten(id)}, 4000, 0, "bild");
  Mitschrift m;
  m.verbinden(*l);

  int gezeigt = 0;
  QStringList fehler;
  QTimer blick;
  // Looks every 10 ms while the run is going and collects findings instead of failing at once,
  // since a check that fails here would leave only this lambda.
  connect(&blick, &QTimer::timeout, this, [&] {
    QWebEnginePage* seite = l->seite_von("Standard");
    QWebEngineView* ansicht = seite ? QWebEngineView::forPage(seite) : nullptr;
    // Before the first load there may be no page or view, and a hidden view cannot disturb anyone.
    if (!ansicht || !ansicht->isVisible()) return;
    ++gezeigt;
    // A visible view is allowed as long as its frame, title bar included, touches none of the
    // screens.
    for (const QScreen* schirm : QGuiApplication::screens())
      if (schirm->geometry().intersects(ansicht->frameGeometry()))
        fehler << "auf dem Bildschirm: " + QString::number(ansicht->x()) + "," + QString::number(ansicht->y());
    if (QApplication::activeWindow() != &haupt) fehler << "Hauptfenster nicht mehr aktiv";
    if (QApplication::widgetAt(knopf) != &haupt) fehler << "Klick ginge nicht ans Hauptfenster";
  });
  blick.start(10);
  QVERIFY(ablaufen(*l, m));
  blick.stop();
  // Makes sure the view was seen at least once; if it had never been shown, the empty list of
  // findings would mean nothing.
  QVERIFY(gezeigt > 0);
  // The same finding returns with each tick and should be named once in the message.
  fehler.removeDuplicates();
  QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join("; ")));
  // The view still painted the page: the image appeared and the picture was taken.
  QVERIFY2(m.ergebnisse.at(id)[1].wert.endsWith("/bilder/zuckerdose.jpg"), qPrintable(m.ergebnisse.at(id)[1].wert));
  QVERIFY(!QImage::fromData(m.belege.at(id).bild, "JPEG").isNull());
}

void TestRunner::seite_nicht_aus_dem_zwischenspeicher_data() {
  QTest::addColumn<QString>("pfad");     // the source's address
  QTest::addColumn<QString>("seite");    // the page that holds the price
  QTest::newRow("direkt") << "/frisch" << "/frisch";
  QTest::newRow("weitergeleitet") << "/umweg" << "/frisch_ziel";
}

void TestRunner::seite_nicht_aus_dem_zwischenspeicher() {
  QFETCH(QString, pfad);
  QFETCH(QString, seite);
  // The shop lets browsers keep the page for an hour; its price changes between two runs.
  auto neu = std::make_shared<std::atomic<bool>>(false);
  // The route stays in the server after this function has returned, so it holds the flag through a
  // shared pointer. The flag is atomic because it is set here and read wherever the server
  // answers.
  _server->route(seite, [neu](const TestServer::Anfrage&) {
    const QByteArray preis = *neu ? "14,49 €" : "12,99 €";
    return TestServer::Antwort(200,
                               {{"Content-Type", HTML},
                                {"Cache-Control", "max-age=3600"},
                                {"Last-Modified", "Mon, 02 Jan 2023 10:00:00 GMT"}},
                               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Frisch</title></head>"
                               "<body><span class=\"preis\">" + preis + "</span></body></html>");
  });
  // In the second row the source points to an address that only redirects, so the page behind it
  // has to be fetched anew as well.
  if (pfad != seite) _server->weiterleitung(pfad, _server->adresse("laden.test", seite));
  // One source for both passes, so the address is the same and the browser could answer the second
  // one from its cache.
  const qint64 id = quelle("Z" + pfad, pfad, {feld("Preis", ".preis", true)});
  const std::map<bool, double> erwartet{{false, 12.99}, {true, 14.49}};
  for (const bool geaendert : {false, true}) {
    *neu = geaendert;
    // A new run for each pass, as when the user starts one again later. The profile is the same,
    // and with it the cache.
    auto l = lauf({posten(id)});
    Mitschrift m;
    m.verbinden(*l);
    QVERIFY(ablaufen(*l, m));
    QCOMPARE(m.ergebnisse.at(id)[0].zahl, std::optional<double>(erwartet.at(geaendert)));
  }
  // One request for each run, although the answer may be kept for an hour.
  QCOMPARE(_server->anzahl(seite), 2);

  // The user's own browsing in the profile still uses the cache.
  std::unique_ptr<QWebEnginePage> bedienung(browser::neue_seite(nullptr, browser::STANDARD));
  QVERIFY(bedienung);
  QVERIFY(seite_laden(*bedienung, QUrl(_server->adresse("laden.test", seite))));
  // The count has not moved: this page came from the cache, so the fresh loading is limited to the
  // runs and the cache itself was not switched off.
  QCOMPARE(_server->anzahl(seite), 2);
}

// Supplies the entry point for the tests with the web engine. The moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
LU_WEBENGINE_TEST_MAIN(TestRunner)
#include "test_runner.moc"

/*
 * Drives a real main window through query runs against a loopback web server and checks what it
 * leaves in the store, the status line, the undo stack and the dialogs. A test creates its sources
 * in the window's own store, starts a run with abfragen, and then either aborts it or lets the
 * event loop turn until the window's run pointer is null. Dialogs are answered from a script that
 * has to be filled before the code that opens them. Other tests fill the run's bookkeeping by hand
 * and call its end routine directly, so that counts and texts can be checked without loading a
 * page. The server and the data folder are shared by the whole class, while the store file and the
 * scripted answers are renewed for each test.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <set>

#include "bilder.h"
#include "db.h"
#include "zeit.h"
#include "laufzusammenfassung.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "zeitplan.h"

using namespace Qt::StringLiterals;

namespace {

// The server needs the charset spelled out: the test pages and the expected texts contain
// characters such as € and –.
const QString HTML = u"text/html; charset=utf-8"_s;

// A tray that records its balloon messages (a headless system has no tray to show them).
class SkriptAblage : public Ablage {
 public:
  using Ablage::Ablage;
  // Joins title, text and duration into one string, such as "Lumeranthe | 1 Artikel mit geändertem
  // Wert | 8000", so that a single comparison covers all three. The icon is left unnamed and is
  // not recorded.
  void meldung_zeigen(const QString& titel, const QString& text, QSystemTrayIcon::MessageIcon, int dauer_ms) override {
    meldungen << titel + u" | "_s + text + u" | "_s + QString::number(dauer_ms);
  }
  // Public so that a test can read it and also clear it between two run ends.
  QStringList meldungen;
};

// Builds a field the way the tests need it. Fallback selectors are assigned just when there are
// some; otherwise the member keeps the default of its type.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false, QStringList alt = {}) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  if (!alt.isEmpty()) f.selektor_alt = alt;
  return f;
}

// Finds a field by its name with a linear search and returns the first match, or nullopt when the
// source has no such field. Callers that dereference the result at once rely on the field
// existing.
std::optional<Zeile> feldzeile(Datenbank& db, qint64 artikel_id, const QString& name) {
  for (const Zeile& f : db.felder(artikel_id))
    if (f.text(u"name"_s) == name) return f;
  return std::nullopt;
}

// COUNT(*) yields one row even for a source without history, so the arrow has a row to work on.
// The fallback of -1 can't be mistaken for a real count.
qint64 verlaufszeilen(Datenbank& db, qint64 artikel_id) {
  return db.con.eine(u"SELECT COUNT(*) AS n FROM verlauf WHERE artikel_id = ?"_s, {artikel_id})->ganz(u"n"_s).value_or(-1);
}

// Progress calls "erledigt@sekunden;…" after a run start at 0 s.
struct Aufruf {
  int erledigt;
  double zeit;
};
// Splits "2@10;3@12" into {2, 10.0} and {3, 12.0}. Each part must hold its '@': an empty text
// would still give one part without a second half, and the index 1 would be out of range.
std::vector<Aufruf> aufrufe(const QString& text) {
  std::vector<Aufruf> liste;
  for (const QString& teil : text.split(u';')) {
    const QStringList paar = teil.split(u'@');
    liste.push_back({paar[0].toInt(), paar[1].toDouble()});
  }
  return liste;
}

}  // namespace

// Qt Test finds the private slots through the meta object and runs them in the order of their
// declaration. A slot ending in _data supplies the rows for the slot of the same name, which then
// runs once for each row.
class TestMainwindowLauf : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // init and cleanup surround each test and, for a test with data, each of its rows. So no row
  // sees the store or the scripted answers of the row before.
  void init();
  void cleanup();
  void cleanupTestCase();

  void nichts_zu_abfragen_data();
  void nichts_zu_abfragen();
  void waehrend_eines_laufs_nichts();
  void laufeinstellungen_data();
  void laufeinstellungen();
  void sperre_fortschritt_und_abbruch();
  void restzeit_data();
  void restzeit();
  void laufende_meldung_data();
  void laufende_meldung();
  void ablage_und_auffaellige_preise();
  void aenderungen_je_artikel();
  void zusammenfassung();
  void zeitplan_anzeige_data();
  void zeitplan_anzeige();
  void zeitplan_startet_automatischen_lauf();
  void ganzer_lauf();
  void voller_datentraeger_stoppt_den_lauf();
  void schritt_zaehlt_quellen_und_artikel();
  void liste_folgt_dem_lauf();
  void zuruecknehmen_nimmt_die_zusammenfassung();
  void stiller_lauf_wartet_auf_bilder_data();
  void stiller_lauf_wartet_auf_bilder();

 private:
  // A source on the loopback shop whose image field was not found last time (a known gap).
  qint64 quelle(Datenbank& db, const QString& nummer, const QString& pfad, const Feldsatz& felder);
  // Sets short waiting times, so that a run over the loopback pages takes seconds. It has to be
  // called before abfragen, since the run is given its times at the start.
  void einstellungen(Datenbank& db);

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<TestServer> _server;
};

void TestMainwindowLauf::initTestCase() {
  // One data folder for the whole run: the browser profiles live as long as the application.
  _ordner = std::make_unique<TestDatenordner>();
  // The expected texts are compared word for word in German, so the language is fixed before a
  // window is built.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  _server = std::make_unique<TestServer>();
  // Each of these pages lies under its own path, so the server can count the requests for one
  // source apart from those for another.
  for (const char* name : {"sofort", "spaet", "schleife", "ausweich", "staffel"})
    QVERIFY(_server->datei(u"/"_s + QString::fromLatin1(name), u"lauf/"_s + QString::fromLatin1(name) + u".html"_s, HTML));
  // The same page as /sofort under a second path. It shows the price 12,99 and lets a test give
  // one source a different history without mixing up the request counts.
  QVERIFY(_server->datei(u"/sprung"_s, u"lauf/sofort.html"_s, HTML));
  // A 404 that still carries a readable HTML body: the run has to go by the status code, not by
  // whether a page arrived.
  _server->route(u"/fehlt"_s, TestServer::Antwort(404, {{u"Content-Type"_s, HTML}}, "<html><body>weg</body></html>"));
  // This path keeps a page load open. Tests use it to hold a run on one source for as long as they
  // inspect it.
  _server->route(u"/haengt"_s, TestServer::Antwort(200, {}, {}, 0, true));
  // A path that no test may load. It does answer normally, so a wrong request shows up as a count
  // above 0 rather than as a timeout.
  _server->route(u"/nie"_s, TestServer::Antwort(200, {{u"Content-Type"_s, HTML}}, "<html></html>"));
}

void TestMainwindowLauf::init() {
  // Removes the store but leaves the data folder in place, so the next window begins with an empty
  // stock. It must happen before a window is built, because the window opens the store.
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);  // nothing listens; no request leaves the machine
}

// Runs after a failed test as well, so a clock that was set or a changed address doesn't reach the
// next test.
void TestMainwindowLauf::cleanup() {
  zeit::uhr_freigeben();
  programm::anbieter_url_setzen({});
  _antworter.reset();
  // Objects given to deleteLater wait for an event loop, which may not turn again between two
  // tests. Sending these events here deletes them before the next test begins.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Just the server is released here. The data folder stays with the test object, because the
// browser profiles still use it.
void TestMainwindowLauf::cleanupTestCase() { _server.reset(); }

// Creates a source with the given own number, path and fields and returns its id. The host
// laden.test is what later appears in the progress text. The ids follow the order of the calls,
// which tests use to know the first source of a run.
qint64 TestMainwindowLauf::quelle(Datenbank& db, const QString& nummer, const QString& pfad, const Feldsatz& felder) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = u"Artikel "_s + nummer;
  a.url = _server->adresse(u"laden.test"_s, pfad);
  a.felder = felder;
  const qint64 id = db.artikel_anlegen(a);
  // The image field isn't in the given list; it is looked up because creating a source can add it
  // by itself. Number and text stay unset and only the status is written, so the image counts as
  // empty in the later tests.
  if (const auto bild = feldzeile(db, id, db::PRODUKTBILD_NAME))
    db.feldwert_speichern(*bild->ganz(u"id"_s), std::nullopt, std::nullopt, runner::NICHT_GEFUNDEN);
  // Written before the window goes on, so that a later rollback of a run's result can't take the
  // source away with it.
  db.con.commit();
  return id;
}

// With 0 ms for the fixed wait and the pause, the pages themselves set the pace. The 3000 ms for
// reading again must stay above the 1.5 s after which /spaet fills in its price. The 5 s limit
// ends a page that hangs.
void TestMainwindowLauf::einstellungen(Datenbank& db) {
  db.einstellung_setzen(u"warte_ms"_s, u"0"_s);
  db.einstellung_setzen(u"nachfassen_ms"_s, u"3000"_s);
  db.einstellung_setzen(u"pause_ms"_s, u"0"_s);
  db.einstellung_setzen(u"timeout_s"_s, u"5"_s);
}

// ---- nothing to query ------------------------------------------------------------------------

void TestMainwindowLauf::nichts_zu_abfragen_data() {
  QTest::addColumn<QString>("art");  // which sources exist and how the run is asked for
  QTest::addColumn<QString>("erwartet");
  const QString auswaehlen = u"Keine Artikel zum Abfragen – bitte erst auswählen."_s;
  QTest::newRow("leerer_bestand") << u"leer"_s << auswaehlen;
  QTest::newRow("unbekannte_ids") << u"ids"_s << auswaehlen;
  QTest::newRow("nichts_markiert") << u"markiert"_s << auswaehlen;
  // Here the source exists and would be queried in a full run. It has only a number field, so
  // quick mode has nothing to read and says so with a text of its own.
  QTest::newRow("schnell_ohne_preisfeld")
      << u"schnell"_s << u"Schnellmodus nicht gestartet – in der Auswahl ist kein Preisfeld eingerichtet."_s;
}

void TestMainwindowLauf::nichts_zu_abfragen() {
  // The row decides both the stock and the call: "leer" creates no source, "ids" asks for an id
  // that isn't in the store, "markiert" asks for ticked rows while none is ticked, and "schnell"
  // asks for all sources in quick mode.
  QFETCH(QString, art);
  QFETCH(QString, erwartet);
  Hauptfenster fenster(false);
  if (art != u"leer"_s)
    quelle(*fenster.db, u"N-1"_s, u"/nie"_s, {feld(u"Nummer"_s, u".nummer"_s)});
  fenster.tabelle_laden();
  // Taken after the source was created and the table loaded, so the later comparison covers the
  // call to abfragen alone.
  const size_t schritte = fenster.schritte->stapel.size();
  if (art == u"ids"_s)
    fenster.abfragen(true, false, std::vector<qint64>{987654});
  else if (art == u"markiert"_s)
    fenster.abfragen(false);
  else
    fenster.abfragen(true, false, std::nullopt, art == u"schnell"_s);
  QCOMPARE(fenster.meldung->text(), erwartet);
  QVERIFY(!fenster.lauf);
  QCOMPARE(fenster.schritte->stapel.size(), schritte);  // no undo step without a run
  QVERIFY(fenster.balken->isHidden());
  QCOMPARE(_server->anzahl(u"/nie"_s), 0);
}

void TestMainwindowLauf::waehrend_eines_laufs_nichts() {
  Hauptfenster fenster(false);
  const qint64 id = quelle(*fenster.db, u"W-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  fenster.db->einstellung_setzen(u"zeitplan_aktiv"_s, u"1"_s);  // due at once
  // A run that was never started stands for a running one.
  auto* laufend = new Abfragelauf({}, 0, 5, 0, 0, &fenster);
  fenster.lauf = laufend;
  // Values that a new run would overwrite. If one of the three calls below got past the guard, the
  // 7 or the text would be gone.
  fenster._laufbuch.schnell_uebersprungen = 7;
  fenster.meldung->setText(u"läuft"_s);
  const size_t schritte = fenster.schritte->stapel.size();

  // Three ways into a run are tried: all sources, a named source in quick mode, and the schedule.
  // The guard has to hold for each of them.
  fenster.abfragen(true);
  fenster.abfragen(false, false, std::vector<qint64>{id}, true);
  fenster._zeitplan_pruefen();

  QCOMPARE(fenster.lauf.data(), laufend);
  QCOMPARE(fenster.meldung->text(), u"läuft"_s);
  QCOMPARE(fenster.schritte->stapel.size(), schritte);
  QCOMPARE(fenster._laufbuch.schnell_uebersprungen, 7);  // the bookkeeping is not reset
  QVERIFY(!laufend->laeuft());
  fenster.lauf = nullptr;
}

// ---- what a run is started with ----------------------------------------------------------

void TestMainwindowLauf::laufeinstellungen_data() {
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<QString>("warte");
  QTest::addColumn<QString>("timeout");
  QTest::addColumn<QString>("nachfassen");
  QTest::addColumn<QString>("schwelle");
  QTest::addColumn<int>("e_warte");
  QTest::addColumn<int>("e_seitenzeit");
  QTest::addColumn<int>("e_pause");
  QTest::addColumn<int>("e_nachfassen");
  QTest::addColumn<QString>("e_modus");
  QTest::addColumn<double>("e_schwelle");
  // Quick mode takes the smaller of setting and limit: 5000 becomes 2000 ms, 60 s becomes 20000
  // ms, 9000 becomes 2500 ms, and the pause of 300 set in the test becomes 80. Price evidence is
  // off, and the threshold stays at 5.0 although 7.5 is set.
  QTest::newRow("schnell_begrenzt") << true << u"5000"_s << u"60"_s << u"9000"_s << u"7.5"_s << 2000 << 20000 << 80
                                    << 2500 << u"aus"_s << 5.0;
  // Settings below the limits are kept: 1000 ms, 10 s as 10000 ms, and 1000 ms. Only the pause is
  // still cut from 300 to 80, so quick mode limits values and doesn't simply replace them.
  QTest::newRow("schnell_darunter") << true << u"1000"_s << u"10"_s << u"1000"_s << u"7.5"_s << 1000 << 10000 << 80
                                    << 1000 << u"aus"_s << 5.0;
  QTest::newRow("voll_wie_eingestellt") << false << u"5000"_s << u"60"_s << u"9000"_s << u"7.5"_s << 5000 << 60000
                                        << 300 << 9000 << u"bild"_s << 7.5;
  // Text that isn't a number falls back to a default of its own for each setting: 2500 ms of
  // waiting, 45000 ms for the page, a threshold of 5.0. The readable 9000 beside them is kept, so
  // one bad value doesn't spoil the rest.
  QTest::newRow("voll_unlesbar") << false << u"viel"_s << u"x"_s << u"9000"_s << u"abc"_s << 2500 << 45000 << 300
                                 << 9000 << u"bild"_s << 5.0;
}

void TestMainwindowLauf::laufeinstellungen() {
  QFETCH(bool, schnell);
  QFETCH(QString, warte);
  QFETCH(QString, timeout);
  QFETCH(QString, nachfassen);
  QFETCH(QString, schwelle);
  QFETCH(int, e_warte);
  QFETCH(int, e_seitenzeit);
  QFETCH(int, e_pause);
  QFETCH(int, e_nachfassen);
  QFETCH(QString, e_modus);
  QFETCH(double, e_schwelle);
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(u"warte_ms"_s, warte);
  db.einstellung_setzen(u"timeout_s"_s, timeout);
  db.einstellung_setzen(u"pause_ms"_s, u"300"_s);
  db.einstellung_setzen(u"nachfassen_ms"_s, nachfassen);
  db.einstellung_setzen(u"preisbeleg_modus"_s, u"bild"_s);
  db.einstellung_setzen(u"preisbeleg_schwelle"_s, schwelle);
  // The first source has a price, a number and the image field, three in all. The second has no
  // price field, which makes it the one that quick mode skips.
  const qint64 mit_preis = quelle(db, u"E-1"_s, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true), feld(u"Nummer"_s, u".n"_s)});
  quelle(db, u"E-2"_s, u"/haengt"_s, {feld(u"Nummer"_s, u".n"_s)});

  int gesehen = 0;
  // The window calls this hook with the finished run object while abfragen is still at work. A
  // failed comparison in here leaves only the lambda and marks the test as failed; the lines after
  // abfragen still run.
  fenster._lauf_vorbereiten = [&](Abfragelauf& l) {
    ++gesehen;
    QCOMPARE(l.standard_warte_ms(), e_warte);
    QCOMPARE(l.zeiten().seitenzeit_ms, e_seitenzeit);
    QCOMPARE(l.pause_ms(), e_pause);
    QCOMPARE(l.nachfassen_ms(), e_nachfassen);
    QCOMPARE(l.beleg_modus(), e_modus);
    QCOMPARE(l.beleg_schwelle(), e_schwelle);
    QCOMPARE(l.schnell(), schnell);
    // Quick mode reads the price fields of the sources that have one.
    QCOMPARE(l.posten().size(), size_t(schnell ? 1 : 2));
    // The source with the price was created first, so it heads the list in both modes. That makes
    // index 0 valid for the checks on fields and profile too.
    QCOMPARE(l.posten()[0].artikel.ganz(u"id"_s), std::optional<qint64>(mit_preis));
    QCOMPARE(l.posten()[0].felder.size(), size_t(schnell ? 1 : 3));
    QCOMPARE(l.posten()[0].profil, u"Standard"_s);
  };
  fenster.abfragen(true, false, std::nullopt, schnell);
  // Guards the checks inside the hook: if the hook were never called, none of them would have run
  // and the test would pass without proof.
  QCOMPARE(gesehen, 1);
  QVERIFY(fenster.lauf);
  QCOMPARE(fenster._laufbuch.schnell, schnell);
  QCOMPARE(fenster._laufbuch.schnell_uebersprungen, schnell ? 1 : 0);
  // Both image fields are empty; quick mode leaves them out.
  QCOMPARE(fenster._laufbuch.schnell_bilder_ausgelassen, schnell ? 2 : 0);
  QCOMPARE(fenster.balken->toolTip().startsWith(u"Schnellmodus · "_s), schnell);
  // Both sources point at the hanging page, so the run can't finish by itself and has to be
  // aborted before the window goes.
  fenster.abfrage_abbrechen();
  QVERIFY(!fenster.lauf);
}

// ---- the lock, the progress text and the abort ------------------------------------------------

void TestMainwindowLauf::sperre_fortschritt_und_abbruch() {
  Hauptfenster fenster(false);
  einstellungen(*fenster.db);
  const qint64 id = quelle(*fenster.db, u"HG-7"_s, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  fenster.tabelle_laden();
  QVERIFY(fenster.btn_alle->isEnabled());
  const size_t schritte = fenster.schritte->stapel.size();

  fenster.abfragen(false, false, std::vector<qint64>{id});
  // A QPointer turns null when its object is deleted. That lets the end of the test tell "the run
  // is over" from "the run object is gone".
  const QPointer<Abfragelauf> laufend = fenster.lauf;
  QVERIFY(laufend);
  QVERIFY(laufend->parent() == &fenster);
  // The page hangs: the run stays on its first source.
  QTest::qWait(200);
  QVERIFY(fenster.lauf);
  QCOMPARE(fenster.meldung->text(), u"Artikel 1 von 1 · laden.test · HG-7"_s);
  // The tooltip counts finished articles, the status line names the one being read. So "0 von 1"
  // and "Artikel 1 von 1" stand side by side without contradiction.
  QCOMPARE(fenster.balken->toolTip(), u"0 von 1 Artikeln"_s);
  QVERIFY(!fenster.balken->isHidden());
  QCOMPARE(fenster.balken->maximum(), 1);
  QCOMPARE(fenster.schritte->stapel.size(), schritte + 1);
  QCOMPARE(fenster.schritte->stapel.back()->beschreibung, u"Abfrage von 1 Quelle (1 Artikel)"_s);
  // The undo step is put on the stack at the start, with the state before the run. Its second half
  // is filled in when the run ends, so an open step marks a run still going.
  QVERIFY(!fenster.schritte->stapel.back()->nachher_neu);
  // Locked: every ribbon command outside help, the settings and undo; the stop button is free.
  QVERIFY(!fenster.btn_alle->isEnabled());
  QVERIFY(!fenster.btn_neu->isEnabled());
  QVERIFY(!fenster.btn_einstellungen->isEnabled());
  QVERIFY(!fenster.btn_zurueck->isEnabled());
  // The manual stays usable during a run, unless the program has a reason of its own to call it
  // unavailable. The expected value comes from that same function, so the test holds on either
  // kind of system.
  QCOMPARE(fenster.btn_handbuch->isEnabled(), mainwindow::unverfuegbar(u"btn_handbuch"_s).isEmpty());
  QVERIFY(fenster.btn_stopp->isEnabled());
  QVERIFY(!fenster.btn_stopp->isHidden());
  // The run's text for finished sources is shown as it is.
  fenster._fortschritt(1, 1, u"1 von 1 erledigt"_s);
  QCOMPARE(fenster.meldung->text(), u"1 von 1 erledigt"_s);

  fenster.abfrage_abbrechen();
  QCOMPARE(fenster.meldung->text(), u"Abfrage abgebrochen."_s);
  QVERIFY(!fenster.lauf);
  QVERIFY(fenster.schritte->stapel.back()->nachher_neu);  // the undo step was closed
  QVERIFY(!fenster._laufbuch.schritt);
  QVERIFY(fenster.balken->isHidden());
  // The abort has to undo the lock in full. The stop button does the reverse: it becomes disabled
  // but stays visible, so the ribbon keeps its layout.
  QVERIFY(fenster.btn_alle->isEnabled());
  QCOMPARE(fenster.btn_einstellungen->isEnabled(), mainwindow::unverfuegbar(u"btn_einstellungen"_s).isEmpty());
  QVERIFY(fenster.btn_zurueck->isEnabled());
  QVERIFY(!fenster.btn_stopp->isEnabled());
  QVERIFY(!fenster.btn_stopp->isHidden());
  // A manual run stamps no schedule time.
  QCOMPARE(fenster.db->einstellung(u"letzter_lauf"_s), QString());
  // Released after its end, not inside it.
  QVERIFY(laufend);
  // The run object is released with deleteLater, so it still exists right after the abort. Sending
  // the waiting events here deletes it, and only then may the pointer be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!laufend);
}

// ---- the estimate of the time left ----------------------------------------------------------

void TestMainwindowLauf::restzeit_data() {
  QTest::addColumn<int>("gesamt");
  QTest::addColumn<QString>("schritte");
  QTest::addColumn<QString>("zusatz");  // after "text · ", empty for none
  // The base case: 2 sources in 10 s are 5 s each, and 10 are left, which gives 50 s.
  QTest::newRow("50_sekunden") << 12 << u"2@10"_s << u"ca. 50 Sek. verbleibend"_s;
  // 10.4 s for two make 5.2 s each and 52 s for the ten left. Seconds are shown in steps of five,
  // so 50 is shown.
  QTest::newRow("52_gibt_50") << 12 << u"2@10.4"_s << u"ca. 50 Sek. verbleibend"_s;
  // 40 left at 5 s each are 200 s, or 3.33 minutes, rounded to 3.
  QTest::newRow("200_gibt_3_minuten") << 42 << u"2@10"_s << u"ca. 3 Min. verbleibend"_s;
  // 18 left at 5 s each are exactly 90 s, the value from which minutes are shown: 1.5 rounds to 2.
  QTest::newRow("90_schon_minuten") << 20 << u"2@10"_s << u"ca. 2 Min. verbleibend"_s;
  // 30 left at 5 s each are 150 s, or 2.5 minutes. An exact half goes to the even neighbour, so
  // this is 2, just as 1.5 above is 2.
  QTest::newRow("150_halbe_minute_gerade") << 32 << u"2@10"_s << u"ca. 2 Min. verbleibend"_s;
  // 5 left at 2.5 s each are 12.5 s, which is 2.5 steps of five. The half goes to the even 2,
  // hence 10.
  QTest::newRow("12_5_halb_nach_unten") << 7 << u"2@5"_s << u"ca. 10 Sek. verbleibend"_s;
  // 5 left at 3.5 s each are 17.5 s, or 3.5 steps. The even neighbour is 4, hence 20: the same
  // rule as in the row before, seen from the other side.
  QTest::newRow("17_5_halb_nach_oben") << 7 << u"2@7"_s << u"ca. 20 Sek. verbleibend"_s;
  // One left at 1.5 s would round to 0 in steps of five. The text never promises 0 seconds, so 1
  // is shown.
  QTest::newRow("mindestens_1") << 3 << u"2@3"_s << u"ca. 1 Sek. verbleibend"_s;
  // One finished source is too little to judge the pace by, however long it took.
  QTest::newRow("erst_ab_zwei_erledigt") << 12 << u"1@10"_s << QString();
  QTest::newRow("erst_nach_3_sekunden") << 12 << u"2@2.5"_s << QString();
  QTest::newRow("nicht_beim_letzten") << 2 << u"2@10"_s << QString();
  // The second call brings no newly finished source, only 10 more seconds. The estimate counts
  // down from 50 to 40; computed anew from 20 s for two sources it would have jumped up to 100.
  QTest::newRow("zeit_laeuft_ohne_fortschritt") << 12 << u"2@10;2@20"_s << u"ca. 40 Sek. verbleibend"_s;
  // After 2 s the old estimate of 50 has run down to 48, while the new pace of 4 s for each of the
  // 9 left gives 36. The value shown lies between the two and is rounded to 45, so the display
  // doesn't jump.
  QTest::newRow("geglaettet") << 12 << u"2@10;3@12"_s << u"ca. 45 Sek. verbleibend"_s;
  // The first call falls below the minimum of two and must leave no trace in the smoothing. The
  // second gives the plain 50 s of the base case.
  QTest::newRow("erster_zaehlt_ab_zwei") << 12 << u"1@5;2@10"_s << u"ca. 50 Sek. verbleibend"_s;
}

void TestMainwindowLauf::restzeit() {
  QFETCH(int, gesamt);
  QFETCH(QString, schritte);
  QFETCH(QString, zusatz);
  Hauptfenster fenster(false);
  // The estimate starts at second 0, so the times in the rows are also the seconds since the
  // start. The times are handed over with each call, and the test needn't wait.
  fenster._laufbuch.restzeit = Restzeitschaetzung(0.0);
  for (const Aufruf& a : aufrufe(schritte)) fenster._fortschritt_um(a.erledigt, gesamt, u"Stand"_s, a.zeit);
  QCOMPARE(fenster.meldung->text(), zusatz.isEmpty() ? u"Stand"_s : u"Stand · "_s + zusatz);
}

// ---- the run's end message ------------------------------------------------------------------

void TestMainwindowLauf::laufende_meldung_data() {
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<QList<int>>("zahlen");  // skipped, quick without price, images, changed, conspicuous,
                                           // fallbacks, re-read, faster, problems
  QTest::addColumn<QString>("erwartet");
  // With all counts at zero a full run has a sentence of its own, while quick mode still names its
  // mode in the same case.
  QTest::newRow("nichts") << false << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}
                          << u"Abfrage abgeschlossen – keine Änderungen."_s;
  QTest::newRow("alles") << false << QList<int>{0, 0, 0, 2, 1, 3, 4, 5, 6}
                         << u"Abfrage fertig – 2 Artikel mit geändertem Wert, 1 auffällig, 3 über Ausweichweg gelesen, "
                            "4 erst nach Nachladen gelesen, 5 ohne unnötige Zusatzwartezeit, 6 mit Problemen"_s;
  QTest::newRow("schnell_ohne_zahlen") << true << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}
                                       << u"Abfrage fertig – Schnellmodus: nur Preise"_s;
  // The singular row: "1 fehlendes Produktbild" against "3 fehlende Produktbilder" further down.
  QTest::newRow("schnell_ein_bild") << true << QList<int>{0, 0, 1, 0, 0, 0, 0, 0, 0}
                                    << u"Abfrage fertig – Schnellmodus: nur Preise, 1 fehlendes Produktbild bewusst "
                                       "ausgelassen – dafür vollständig aktualisieren"_s;
  QTest::newRow("schnell") << true << QList<int>{2, 1, 3, 1, 0, 0, 0, 0, 1}
                           << u"Abfrage fertig – Schnellmodus: nur Preise, 2 ohne Preisfeld unverändert übersprungen, "
                              "1 ohne neuen Preis – bisherige Werte beibehalten, 3 fehlende Produktbilder bewusst "
                              "ausgelassen – dafür vollständig aktualisieren, 1 Artikel mit geändertem Wert, 1 mit Problemen"_s;
}

void TestMainwindowLauf::laufende_meldung() {
  QFETCH(bool, schnell);
  QFETCH(QList<int>, zahlen);
  QFETCH(QString, erwartet);
  Hauptfenster fenster(false);
  // Problems and change marks of earlier runs stand in the store; this run knows none of them.
  const qint64 alt = quelle(*fenster.db, u"ALT"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // Leaves a problem and a change mark in the store. If the end message counted from the store
  // instead of the bookkeeping, the row "nichts" would report them.
  fenster.db->ergebnis_speichern(alt, std::nullopt, u"EUR"_s, QString(), runner::NICHT_ERREICHBAR, {}, true);
  QVERIFY(fenster.db->anzahl_geaendert() > 0);

  fenster._laufbuch.schnell = schnell;
  fenster._laufbuch.schnell_uebersprungen = zahlen[0];
  fenster._laufbuch.schnell_fehler = zahlen[1];
  fenster._laufbuch.schnell_bilder_ausgelassen = zahlen[2];
  // Only the size of the sets matters here. Starting at 100, 200 and 300 keeps the made-up ids of
  // the three groups apart, so no source is changed and a problem at once.
  for (int i = 0; i < zahlen[3]; ++i) fenster._laufbuch.geaendert_ids.insert(100 + i);
  for (int i = 0; i < zahlen[4]; ++i) fenster._laufbuch.pruefliste.push_back({200 + i, u"Preis: 1,00 → 2,00 (100 %)"_s});
  fenster._laufbuch.ausweichwege = zahlen[5];
  fenster._laufbuch.nachgefasst = zahlen[6];
  fenster._laufbuch.beschleunigt = zahlen[7];
  for (int i = 0; i < zahlen[8]; ++i) fenster._laufbuch.problem_ids.insert(300 + i);
  // The warning box appears only when there are conspicuous prices. An answer queued for the other
  // rows would stay unused and fail the last check.
  if (zahlen[4] > 0) _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::warnung, u"Auffällige Preise"_s);

  fenster._lauf_beendet();
  QCOMPARE(fenster.meldung->text(), erwartet);
  QVERIFY(_antworter->alles_beantwortet());
}

void TestMainwindowLauf::aenderungen_je_artikel() {
  // Two changed sources of one article are one changed article, in the status line and the
  // tray; one conspicuous price is "1 Artikel".
  Hauptfenster fenster(false);
  auto* ablage = new SkriptAblage(&fenster);
  // The recording tray takes the place of the window's own; as a child of the window it is deleted
  // with it.
  fenster.ablage = ablage;
  const qint64 a = quelle(*fenster.db, u"K-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // Differs from K-1 by a leading space and by case. Both are still the same own number, so the
  // two changed sources below count as one article.
  const qint64 b = quelle(*fenster.db, u" k-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  fenster._laufbuch.geaendert_ids = {a, b};
  fenster._laufbuch.pruefliste.push_back({a, u"Preis: 1,00 → 2,00 (100 %)"_s});
  _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::warnung, u"Auffällige Preise"_s);
  fenster._lauf_beendet();
  QVERIFY(fenster.meldung->text().startsWith(u"Abfrage fertig – 1 Artikel mit geändertem Wert, 1 auffällig"_s));
  QCOMPARE(ablage->meldungen, QStringList{u"Lumeranthe | 1 Artikel mit geändertem Wert | 8000"_s});
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().front().text.split(u'\n').front(),
           u"Bei 1 Artikel hat sich der Preis stärker geändert als eingestellt:"_s);
}

void TestMainwindowLauf::ablage_und_auffaellige_preise() {
  Hauptfenster fenster(false);
  auto* ablage = new SkriptAblage(&fenster);
  fenster.ablage = ablage;
  // 15 conspicuous prices: 12 are named, the rest counted; a source that is gone reads "?".
  std::vector<qint64> ids;
  for (int i = 1; i <= 14; ++i)
    ids.push_back(quelle(*fenster.db, u"P-%1"_s.arg(i, 2, 10, QChar(u'0')), u"/sofort"_s,
                         {feld(u"Preis"_s, u".preis"_s, true)}));
  // An id without a source goes to the second place, inside the twelve that are named, so that its
  // "?" is visible. From index 2 on the position again equals the number: ids[11] is P-11.
  ids.insert(ids.begin() + 1, 987654);
  for (size_t i = 0; i < ids.size(); ++i)
    fenster._laufbuch.pruefliste.push_back({ids[i], u"Preis: 10,00 → %1,00 (%2 %)"_s.arg(20 + i).arg(100 + 10 * i)});
  fenster._laufbuch.geaendert_ids = {ids[0], ids[2]};
  _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::warnung, u"Auffällige Preise"_s);

  fenster._lauf_beendet();
  QCOMPARE(ablage->meldungen, QStringList{u"Lumeranthe | 2 Artikel mit geändertem Wert | 8000"_s});
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().size(), 1);
  const QStringList zeilen = _antworter->anfragen().front().text.split(u'\n');
  // Heading, blank line, 12 named prices, the line for the remaining 15 − 12 = 3, another blank
  // line and two closing sentences make 18.
  QCOMPARE(zeilen.size(), 18);
  QCOMPARE(zeilen[0], u"Bei 15 Artikeln hat sich der Preis stärker geändert als eingestellt:"_s);
  QCOMPARE(zeilen[1], QString());
  QCOMPARE(zeilen[2], u"  P-01  –  Preis: 10,00 → 20,00 (100 %)"_s);
  QCOMPARE(zeilen[3], u"  ?  –  Preis: 10,00 → 21,00 (110 %)"_s);
  QCOMPARE(zeilen[13], u"  P-11  –  Preis: 10,00 → 31,00 (210 %)"_s);
  QCOMPARE(zeilen[14], u"  … und 3 weitere"_s);
  QCOMPARE(zeilen[15], QString());
  QCOMPARE(zeilen[16],
           u"Häufigste Ursache: Es wurde ein Grundpreis oder ein Aktionspreis gelesen statt des üblichen Preises."_s);
  QCOMPARE(zeilen[17], u"Diese Artikel stehen als „auffällig“ in der Liste – bitte im Zweifel die Markierung prüfen."_s);

  // A silent window shows no box and sends nothing to a tray; its changes come from this run only.
  Hauptfenster still(true);
  // Only the list of conspicuous prices is copied. The two changed ids are not, so the silent
  // window's message goes straight to "15 auffällig".
  still._laufbuch.pruefliste = fenster._laufbuch.pruefliste;
  still._lauf_beendet();
  // Still the one box from before. No further answer was queued, so a second box would also have
  // had nothing to answer it.
  QCOMPARE(_antworter->anfragen().size(), 1);
  QVERIFY(still.meldung->text().startsWith(u"Abfrage fertig – 15 auffällig"_s));
  // No changes in this run: no tray message, although the store holds changed sources.
  ablage->meldungen.clear();
  // Saved with the change mark set, so the store does know a changed source. The empty bookkeeping
  // has to win.
  fenster.db->ergebnis_speichern(ids[0], 3.0, u"EUR"_s, u"3,00 €"_s, u"ok"_s, {}, true);
  fenster._laufbuch.pruefliste.clear();
  fenster._laufbuch.geaendert_ids.clear();
  fenster._lauf_beendet();
  QVERIFY(ablage->meldungen.isEmpty());
}

// ---- the summary bar ---------------------------------------------------------------------------

void TestMainwindowLauf::zusammenfassung() {
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  const qint64 mit_bild = quelle(db, u"Z-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 ohne_bild = quelle(db, u"Z-2"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 leeres_bild = quelle(db, u"Z-3"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // A source with an empty image that isn't part of the run. It would raise "Bild fehlt" from 2 to
  // 3 if the count were taken over the whole store.
  const qint64 nicht_im_lauf = quelle(db, u"Z-4"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  db.feldwert_speichern(*feldzeile(db, mit_bild, db::PRODUKTBILD_NAME)->ganz(u"id"_s), u"https://b.test/1.jpg"_s,
                        std::nullopt, u"ok"_s);
  // An image value of blanks with the status "ok": the summary must judge by the trimmed value,
  // not by the status or by the field having a value.
  db.feldwert_speichern(*feldzeile(db, leeres_bild, db::PRODUKTBILD_NAME)->ganz(u"id"_s), u"  "_s, std::nullopt,
                        u"ok"_s);
  db.con.commit();
  (void)nicht_im_lauf;

  // Without processed sources the bar stays hidden.
  fenster._laufzusammenfassung_anzeigen();
  QVERIFY(fenster.laufzusammenfassung->isHidden());

  // The sets are filled by hand, as a run would leave them. "Bild fehlt" has no set here; it is
  // worked out from the processed sources and their image fields.
  fenster._laufbuch.bearbeitet_ids = {mit_bild, ohne_bild, leeres_bild};
  fenster._laufbuch.erfolgreich_ids = {mit_bild, ohne_bild};
  fenster._laufbuch.geaendert_ids = {ohne_bild};
  fenster._laufbuch.problem_ids = {leeres_bild};
  fenster._laufzusammenfassung_anzeigen();
  QVERIFY(!fenster.laufzusammenfassung->isHidden());
  QCOMPARE(fenster.laufzusammenfassung->laufzusammenfassung_titel->text(), u"Letzte Abfrage"_s);
  // Maps a group's key to the chip's text and to whether it can be clicked. A group with no
  // source, here "auffaellig", keeps its chip with a 0 but is disabled.
  const std::map<QString, std::pair<QString, bool>> erwartet{
      {u"alle"_s, {u"Geprüft  3"_s, true}},
      {u"erfolgreich"_s, {u"Erfolgreich  2"_s, true}},
      {u"geaendert"_s, {u"Preis/Wert geändert  1"_s, true}},
      {u"auffaellig"_s, {u"Auffällig  0"_s, false}},
      {u"probleme"_s, {u"Mit Problemen  1"_s, true}},
      {u"bild_fehlt"_s, {u"Bild fehlt  2"_s, true}},
  };
  for (const auto& [schluessel, paar] : erwartet) {
    QPushButton* chip = fenster.laufzusammenfassung->laufzusammenfassung_knopfe.at(schluessel);
    QCOMPARE(chip->text(), paar.first);
    QCOMPARE(chip->isEnabled(), paar.second);
    QCOMPARE(chip->toolTip(), u"Nur diese Quellen aus der letzten Abfrage anzeigen"_s);
  }
  QCOMPARE(fenster.artikelliste->_letzte_lauf_kategorien.at(u"bild_fehlt"_s), (std::set<qint64>{ohne_bild, leeres_bild}));
  QCOMPARE(fenster.artikelliste->_letzte_lauf_kategorien.at(u"alle"_s), (std::set<qint64>{mit_bild, ohne_bild, leeres_bild}));
  // The empty group is stored too, so all six keys are present and a lookup by key finds its
  // entry.
  QCOMPARE(fenster.artikelliste->_letzte_lauf_kategorien.size(), size_t(6));
  // A chip shows its group in the list.
  fenster.laufzusammenfassung->laufzusammenfassung_knopfe.at(u"erfolgreich"_s)->click();
  QCOMPARE(fenster.meldung->text(), u"Ergebnis der letzten Abfrage gefiltert: Erfolgreich"_s);
  QCOMPARE(fenster.artikelliste->_aktiver_lauffilter_ids, std::optional<std::set<qint64>>(std::set<qint64>{mit_bild, ohne_bild}));
}

// ---- the schedule --------------------------------------------------------------------------

void TestMainwindowLauf::zeitplan_anzeige_data() {
  QTest::addColumn<QString>("aktiv");
  QTest::addColumn<QString>("modus");
  QTest::addColumn<QString>("kurz");
  QTest::newRow("aus") << u"0"_s << u"taeglich"_s << u"Automatik aus"_s;
  QTest::newRow("taeglich") << u"1"_s << u"taeglich"_s << u"Täglich 06:30"_s;
  QTest::newRow("intervall") << u"1"_s << u"intervall"_s << u"Alle 6 Std."_s;
  // Any mode other than "taeglich" is treated as an interval, so an unknown value still gives a
  // working schedule.
  QTest::newRow("anderer_modus_ist_intervall") << u"1"_s << u"woechentlich"_s << u"Alle 6 Std."_s;
}

void TestMainwindowLauf::zeitplan_anzeige() {
  QFETCH(QString, aktiv);
  QFETCH(QString, modus);
  QFETCH(QString, kurz);
  // Must be set before the window is built. Both the label and the next run depend on the current
  // time, and a real clock would give another result each day.
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(7, 0)));
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(u"zeitplan_aktiv"_s, aktiv);
  db.einstellung_setzen(u"zeitplan_modus"_s, modus);
  db.einstellung_setzen(u"zeitplan_uhrzeit"_s, u"06:30"_s);
  db.einstellung_setzen(u"zeitplan_stunden"_s, u"6"_s);
  // The last run at 05:00 plus 6 hours gives 11:00, which is the next run the tooltip has to name
  // for the interval mode.
  db.einstellung_setzen(u"letzter_lauf"_s, u"2026-03-01T05:00:00"_s);
  fenster.zeitplan_anzeigen();
  // " · Windows" / " · crontab" follow when the system's task exists for this user.
  QVERIFY2(fenster.zeitplananzeige->text().startsWith(kurz), qPrintable(fenster.zeitplananzeige->text()));
  QVERIFY(fenster.zeitplananzeige->toolTip().startsWith(zeitplan::beschreibung(db)));
  if (aktiv == u"0"_s) QCOMPARE(fenster.zeitplananzeige->toolTip(), u"Automatische Abfrage: aus"_s);
  if (modus == u"intervall"_s)
    QVERIFY(fenster.zeitplananzeige->toolTip().startsWith(u"Automatische Abfrage: alle 6 Std. (nächster Lauf 01.03. 11:00)"_s));
}

void TestMainwindowLauf::zeitplan_startet_automatischen_lauf() {
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(7, 0)));
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  einstellungen(db);
  quelle(db, u"ZP-1"_s, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true)});

  // Off: the minute check starts nothing.
  fenster._zeitplan_pruefen();
  QVERIFY(!fenster.lauf);

  // Interval, never run: due at once.
  db.einstellung_setzen(u"zeitplan_aktiv"_s, u"1"_s);
  db.einstellung_setzen(u"zeitplan_modus"_s, u"intervall"_s);
  db.einstellung_setzen(u"zeitplan_stunden"_s, u"6"_s);
  QStringList meldungen;
  // Reads the status line inside abfragen, before the first progress text replaces the message
  // about the schedule.
  fenster._lauf_vorbereiten = [&](Abfragelauf&) { meldungen << fenster.meldung->text(); };
  fenster._zeitplan_pruefen();
  QCOMPARE(meldungen, QStringList{u"Zeitplan: Abfrage wird gestartet …"_s});
  QVERIFY(fenster.lauf);
  QVERIFY(fenster._laufbuch.automatisch);

  // Aborted all the same: the schedule counts from the abort.
  zeit::uhr_weiter(90);
  fenster.abfrage_abbrechen();
  // Only an automatic run writes this stamp. From 07:01:30 six hours lead to 13:01:30, shown as
  // 13:01 below. Without the stamp the next minute check would start the aborted run again.
  QCOMPARE(db.einstellung(u"letzter_lauf"_s), u"2026-03-01T07:01:30"_s);
  QVERIFY(!zeitplan::ist_faellig(db));
  QVERIFY(fenster.zeitplananzeige->toolTip().contains(u"nächster Lauf 01.03. 13:01"_s));
  fenster._zeitplan_pruefen();
  QVERIFY(!fenster.lauf);
}

// ---- a whole run over the loopback shops ---------------------------------------------------

// The undo step names the sources and the articles they belong to (own numbers, as the list
// counts them).
void TestMainwindowLauf::schritt_zaehlt_quellen_und_artikel() {
  Hauptfenster fenster(false);
  einstellungen(*fenster.db);
  std::vector<qint64> ids;
  // The first two numbers differ only in a leading space and in case and count as one article, so
  // three sources give two articles.
  for (const QString& nummer : {u"A1"_s, u" a1"_s, u"B2"_s})
    ids.push_back(quelle(*fenster.db, nummer, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true)}));
  fenster.abfragen(false, false, ids);
  QVERIFY(fenster.lauf);
  QCOMPARE(fenster.schritte->stapel.back()->beschreibung, u"Abfrage von 3 Quellen (2 Artikel)"_s);
  // The first run must end before the second call, which would otherwise be turned away by the
  // guard for a running one.
  fenster.abfrage_abbrechen();
  fenster.abfragen(false, false, std::vector<qint64>{ids.front()}, true);
  QCOMPARE(fenster.schritte->stapel.back()->beschreibung, u"Schnelle Preisabfrage von 1 Quelle (1 Artikel)"_s);
  fenster.abfrage_abbrechen();
}

// While a run goes on, the list shows the prices the store already holds.
void TestMainwindowLauf::liste_folgt_dem_lauf() {
  Hauptfenster fenster(false);
  einstellungen(*fenster.db);
  const qint64 sofort = quelle(*fenster.db, u"L-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 haengt = quelle(*fenster.db, u"L-2"_s, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // Shows the sources one by one, so that a row carries the id of a source and the lookup below
  // can find it.
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
  fenster.show();
  // Takes away the waiting time between two refreshes of the list during a run, so the test sees
  // the new price at once.
  fenster._lauf_liste_ms = 0;
  // Looks the row up again on each call, because a refresh may rebuild the table. An empty string
  // means the row isn't there, which differs from the "—" of a source without a price.
  const auto preis = [&fenster, sofort] {
    for (int z = 0; z < fenster.tabelle->rowCount(); ++z)
      if (fenster.tabelle->item(z, liste::SPALTE_HAKEN)->data(liste::ROLLE_ID).toLongLong() == sofort)
        return fenster.tabelle->item(z, liste::SPALTE_PREIS)->text();
    return QString();
  };
  QCOMPARE(preis(), u"—"_s);
  fenster.abfragen(false, false, std::vector<qint64>{sofort, haengt});
  // The 4 s stay below the page limit of 5 s. So when the price appears in time, the hanging
  // second page hasn't been given up yet and the run is still open for the next check.
  QTRY_COMPARE_WITH_TIMEOUT(preis(), u"12,99"_s, 4000);
  QVERIFY(fenster.lauf);  // the second page still hangs
  fenster.abfrage_abbrechen();
}

// Undoing the run that the strip "Letzte Abfrage" sums up takes the strip and its groups away;
// undoing a later step leaves them.
void TestMainwindowLauf::zuruecknehmen_nimmt_die_zusammenfassung() {
  Hauptfenster fenster(false);
  einstellungen(*fenster.db);
  const qint64 id = quelle(*fenster.db, u"U-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  fenster.abfragen(false, false, std::vector<qint64>{id});
  QTRY_VERIFY_WITH_TIMEOUT(!fenster.lauf, 20000);
  QVERIFY(!fenster.laufzusammenfassung->isHidden());
  // Sets a filter on the run's group, so that the undo has an active filter to clear and not only
  // the groups behind it.
  fenster._lauf_filter_setzen(u"alle"_s);
  QVERIFY(fenster.artikelliste->_aktiver_lauffilter_ids);

  // Puts a second, closed step on top of the run's step. The stack is undone from the top, so the
  // first undo takes this one and the second takes the run.
  fenster._schritt_abschliessen(fenster._schritt_merken(u"Quelle U-1 geändert"_s, std::vector<qint64>{id}));
  // One question is asked for each undo, so two answers are queued in advance.
  _antworter->knopf(QMessageBox::Yes, rueckfrage::Art::frage, u"Rückgängig"_s)
      .knopf(QMessageBox::Yes, rueckfrage::Art::frage, u"Rückgängig"_s);
  fenster.schritt_zurueck();
  QVERIFY(!fenster.laufzusammenfassung->isHidden());
  QVERIFY(fenster.artikelliste->_aktiver_lauffilter_ids);

  fenster.schritt_zurueck();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(fenster.laufzusammenfassung->isHidden());
  QVERIFY(fenster.artikelliste->_letzte_lauf_kategorien.empty());
  QVERIFY(!fenster.artikelliste->_aktiver_lauffilter_ids);
  QCOMPARE(fenster.meldung->text(), u"Zurückgenommen: Abfrage von 1 Quelle (1 Artikel)"_s);
  // The strip is only the display. This checks that the price the run had read is gone from the
  // store as well.
  QVERIFY(!fenster.db->artikel(id)->zahl(u"letzter_preis"_s));
}

void TestMainwindowLauf::ganzer_lauf() {
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  einstellungen(db);
  const qint64 sofort = quelle(db, u"E01"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 spaet = quelle(db, u"E02"_s, u"/spaet"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 fehlt = quelle(db, u"E03"_s, u"/fehlt"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 haengt = quelle(db, u"E04"_s, u"/haengt"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // The price field has no selector, so there is nothing to read and the run must finish this
  // source without loading its page.
  const qint64 nie = quelle(db, u"E05"_s, u"/nie"_s, {feld(u"Preis"_s, QString(), true)});
  const qint64 schleife = quelle(db, u"E06"_s, u"/schleife"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // The main selector and the first fallback find no price; the second fallback does. The run has
  // to try them in order and not stop at the first miss.
  const qint64 ausweich = quelle(db, u"E07"_s, u"/ausweich"_s,
                                 {feld(u"Preis"_s, u".kasse .preis"_s, true, {u".kasse-alt .x"_s, u".kasse-neu .betrag"_s})});
  const qint64 sprung = quelle(db, u"E08"_s, u"/sprung"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 staffel = quelle(db, u"E09"_s, u"/staffel"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  // E08 was read at 5,00 last time: 12,99 is a jump of 160 %.
  db.feldwert_speichern(*feldzeile(db, sprung, u"Preis"_s)->ganz(u"id"_s), u"5,00 €"_s, 5.0, u"ok"_s);
  db.ergebnis_speichern(sprung, 5.0, u"EUR"_s, u"5,00 €"_s, u"ok"_s, {{u"Preis"_s, u"5,00 €"_s}});
  db.con.ausfuehren(u"UPDATE artikel SET geaendert = 1 WHERE id = ?"_s, {sprung});  // an earlier run's change mark
  db.con.commit();
  fenster.tabelle_laden();
  // Shortens two limits just before the run starts. Changing a copy and setting it back leaves the
  // remaining times as the settings gave them.
  fenster._lauf_vorbereiten = [](Abfragelauf& l) {
    Abfragelauf::Laufzeiten z = l.zeiten();
    z.seitenzeit_ms = 2500;  // the hanging page
    z.skriptzeit_ms = 1500;  // the page whose own script never lets ours run
    l.zeiten_setzen(z);
  };
  _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::warnung, u"Auffällige Preise"_s);

  fenster.abfragen();
  const QPointer<Abfragelauf> laufend = fenster.lauf;
  QVERIFY(laufend);
  // The run works through the event loop, which this macro keeps turning. The limit of 60 s only
  // catches a run that never ends.
  QTRY_VERIFY_WITH_TIMEOUT(!fenster.lauf, 60000);
  // Kept at once, as the status line is shared and later actions could replace its text.
  const QString schluss = fenster.meldung->text();

  auto status = [&](qint64 id) { return db.artikel(id)->text(u"letzter_status"_s); };
  auto preis = [&](qint64 id) { return db.artikel(id)->zahl(u"letzter_preis"_s); };
  // The state of the single field, which is stored apart from that of its source. Both have to
  // agree after a failure.
  auto feldstatus = [&](qint64 id) { return feldzeile(db, id, u"Preis"_s)->text(u"letzter_status"_s); };

  // An immediate price: stored with one history row.
  QCOMPARE(status(sofort), u"ok"_s);
  // Both the source and its price field hold the number: the first is what the list shows, the
  // second is what the next reading is compared with.
  QCOMPARE(preis(sofort), std::optional<double>(12.99));
  QCOMPARE(feldzeile(db, sofort, u"Preis"_s)->zahl(u"letzte_zahl"_s), std::optional<double>(12.99));
  QCOMPARE(verlaufszeilen(db, sofort), qint64(1));
  // A price filled in 1.5 s after the load: read again and counted.
  QCOMPARE(status(spaet), u"ok"_s);
  QCOMPARE(preis(spaet), std::optional<double>(8.49));
  QCOMPARE(fenster._laufbuch.nachgefasst, 1);
  QVERIFY2(schluss.contains(u"1 erst nach Nachladen gelesen"_s), qPrintable(schluss));
  // Failures are results of their source.
  QCOMPARE(status(fehlt), u"Seite nicht gefunden (404)"_s);
  QCOMPARE(feldstatus(fehlt), u"Seite nicht gefunden (404)"_s);
  QCOMPARE(status(haengt), runner::ZEITUEBERSCHREITUNG);
  QCOMPARE(status(nie), runner::NICHT_EINGERICHTET);
  QCOMPARE(_server->anzahl(u"/nie"_s), 0);
  QCOMPARE(status(schleife), runner::ZEITUEBERSCHREITUNG);
  // A fallback that read the price becomes the main selector.
  QCOMPARE(preis(ausweich), std::optional<double>(24.95));
  // The fallback list held two entries, and the one that worked is now the main selector. The next
  // run finds the price at the first try.
  QCOMPARE(feldzeile(db, ausweich, u"Preis"_s)->text(u"selektor"_s), u".kasse-neu .betrag"_s);
  QCOMPARE(fenster._laufbuch.ausweichwege, 1);
  QVERIFY2(schluss.contains(u"1 über Ausweichweg gelesen"_s), qPrintable(schluss));
  // The jump is held back and noted.
  QCOMPARE(status(sprung), u"prüfen"_s);
  // Source and field both keep 5.0. If only one were held back, the next run would compare with
  // the new price and the jump would go unnoticed.
  QCOMPARE(preis(sprung), std::optional<double>(5.0));
  QCOMPARE(feldzeile(db, sprung, u"Preis"_s)->zahl(u"letzte_zahl"_s), std::optional<double>(5.0));
  QCOMPARE(fenster._laufbuch.pruefliste.size(), size_t(1));
  QCOMPARE(fenster._laufbuch.pruefliste[0].first, sprung);
  // 12,99 against 5,00 is a rise of 7,99, or 159.8 %, shown as 160 %.
  QCOMPARE(fenster._laufbuch.pruefliste[0].second, u"Preis: 5,00 → 12,99 (160 %)"_s);
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().front().text.contains(u"  E08  –  Preis: 5,00 → 12,99 (160 %)"_s));
  // The page's tier table becomes the automatic tier fields.
  QCOMPARE(preis(staffel), std::optional<double>(3.2));
  const std::optional<Zeile> staffelpreis = feldzeile(db, staffel, u"Staffelpreis"_s);
  const std::optional<Zeile> staffelmenge = feldzeile(db, staffel, u"Staffelmenge"_s);
  QVERIFY(staffelpreis && staffelmenge);
  // Prices and quantities are stored as two lists joined with " | " in the same order: 3,20 €
  // belongs to 1, 2,90 € to 2–4 and 2,50 € to 5+.
  QCOMPARE(staffelpreis->text(u"letzter_wert"_s), u"3,20 € | 2,90 € | 2,50 €"_s);
  QCOMPARE(staffelmenge->text(u"letzter_wert"_s), u"1 | 2–4 | 5+"_s);
  QCOMPARE(staffelpreis->text(u"letzter_status"_s), u"ok"_s);

  // The summary counts this run's sources.
  QCOMPARE(fenster._laufbuch.bearbeitet_ids.size(), size_t(9));
  QCOMPARE(fenster.laufzusammenfassung->laufzusammenfassung_knopfe.at(u"alle"_s)->text(), u"Geprüft  9"_s);
  // The three groups split the nine sources without overlap: four read, one held back and four
  // with problems. Each source has to land in exactly one of them.
  QCOMPARE(fenster._laufbuch.erfolgreich_ids, (std::set<qint64>{sofort, spaet, ausweich, staffel}));
  QCOMPARE(fenster._laufbuch.auffaellig_ids, (std::set<qint64>{sprung}));
  QCOMPARE(fenster._laufbuch.problem_ids, (std::set<qint64>{fehlt, haengt, nie, schleife}));
  QVERIFY2(schluss.startsWith(u"Abfrage fertig – "_s), qPrintable(schluss));
  QVERIFY2(schluss.contains(u"1 auffällig"_s) && schluss.endsWith(u", 4 mit Problemen"_s), qPrintable(schluss));
  // First reads change no value; the new tier fields do. The store's change marks also hold
  // the earlier read of E08, which is not this run's.
  QCOMPARE(fenster._laufbuch.geaendert_ids, (std::set<qint64>{staffel}));
  // One mark is the tier source of this run, the other the one set by hand on E08. The bookkeeping
  // holds just the first, which shows that the two counts have different sources.
  QCOMPARE(db.anzahl_geaendert(), qint64(2));
  QVERIFY2(schluss.contains(u"Abfrage fertig – 1 Artikel mit geändertem Wert, "_s), qPrintable(schluss));
  QVERIFY(fenster.btn_alle->isEnabled());
  QVERIFY(fenster.schritte->stapel.back()->nachher_neu);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!laufend);
}

// The store's disk runs full after the first source: the run stops there instead of counting
// every further source as a problem, keeps what it committed and names the full disk.
void TestMainwindowLauf::voller_datentraeger_stoppt_den_lauf() {
  KleinerDatentraeger platte(4096);
  if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
  // The store lives on the small disk; the browser profiles stay where they are. The link goes
  // with the test, whatever its outcome: the next window opens a store of its own.
  struct Verweis {
    QString pfad;
    ~Verweis() { QFile::remove(pfad); }
  } const verweis{QDir(db::data_dir()).filePath(u"lumeranthe.db"_s)};
  // The target doesn't exist yet; the window creates it through the link and so places the store
  // on the small disk. This needs init to have removed the old store, as a link can't be made over
  // an existing file.
  QVERIFY(QFile::link(platte.pfad() + u"/lumeranthe.db"_s, verweis.pfad));
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  einstellungen(db);
  const qint64 erste = quelle(db, u"V01"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 zweite = quelle(db, u"V02"_s, u"/sprung"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  quelle(db, u"V03"_s, u"/staffel"_s, {feld(u"Preis"_s, u".preis"_s, true)});
  bool voll = false;
  fenster._lauf_vorbereiten = [&](Abfragelauf& l) {
    // The run is the context object, so the connection ends with it. The references to the disk
    // and the flag stay valid, since both outlive the wait below.
    QObject::connect(&l, &Abfragelauf::fortschritt, &l, [&](int erledigt, int, const QString&) {
      // Fills the disk once, after the first source is finished. That is the point where its
      // result is committed and the second has still to be written.
      if (erledigt == 1 && !voll) voll = platte.auffuellen();
    });
  };
  _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::kritisch, u"Abfrage gestoppt"_s);
  // The server counts over the whole class and other tests have read /staffel, so the number is
  // compared with this start value and not with 0.
  const int staffel_vorher = _server->anzahl(u"/staffel"_s);

  fenster.abfragen();
  QTRY_VERIFY_WITH_TIMEOUT(!fenster.lauf, 60000);
  QVERIFY(voll);
  const QString schluss = fenster.meldung->text();
  QVERIFY2(schluss.contains(u"Der Datenträger ist voll."_s), qPrintable(schluss));
  QVERIFY2(!schluss.contains(u"mit Problemen"_s), qPrintable(schluss));
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().back().text.contains(u"Der Datenträger ist voll."_s));
  // The first source's result was committed before; the second one's is taken back whole.
  QCOMPARE(db.artikel(erste)->text(u"letzter_status"_s), u"ok"_s);
  QCOMPARE(verlaufszeilen(db, erste), qint64(1));
  // "neu" is the status of a source that was never read. Together with the missing history row it
  // shows that no half of the second result was kept.
  QCOMPARE(db.artikel(zweite)->text(u"letzter_status"_s), u"neu"_s);
  QCOMPARE(verlaufszeilen(db, zweite), qint64(0));
  QCOMPARE(_server->anzahl(u"/staffel"_s), staffel_vorher);  // never asked for
  QVERIFY(fenster._laufbuch.problem_ids.empty());
  QVERIFY(fenster.btn_alle->isEnabled());
}

void TestMainwindowLauf::stiller_lauf_wartet_auf_bilder_data() {
  QTest::addColumn<int>("freigabe_ms");  // -1: no image on its way; 0: its answer never comes
  QTest::addColumn<int>("grenze_ms");
  QTest::addColumn<int>("ab_ms");
  QTest::addColumn<int>("bis_ms");

  // The upper bounds leave room for a busy machine; each still tells the cases apart.
  QTest::newRow("kein bild unterwegs") << -1 << 6000 << 1400 << 4000;
  // The image is let go after 2000 ms, so the end may not come before. 5500 is below the limit of
  // 6000: the arrival has to end the wait, not the limit.
  QTest::newRow("bild kommt") << 2000 << 6000 << 2000 << 5500;
  // The image never comes, so only the limit of 2500 can end the wait. That is later than the 1.5
  // s of a run without images, and 2400 allows for timer slack.
  QTest::newRow("bild kommt nicht") << 0 << 2500 << 2400 << 5000;
}

// A silent run ends the program 1.5 s after the run, but an image still on its way gets until
// it is in, up to the limit, and is then in the cache.
void TestMainwindowLauf::stiller_lauf_wartet_auf_bilder() {
  QFETCH(int, freigabe_ms);
  QFETCH(int, grenze_ms);
  QFETCH(int, ab_ms);
  QFETCH(int, bis_ms);

  TestServer bildserver;
  // Atomic and shared, because the server's handler waits on it while the test changes it, and the
  // handler may still be in use when the test is left.
  auto frei = std::make_shared<std::atomic<bool>>(false);
  QImage bild(40, 30, QImage::Format_RGB32);
  bild.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer puffer(&png);
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, "PNG");
  bildserver.route(u"/bild.png"_s, [frei, png](const TestServer::Anfrage&) {
    // Holds the answer back until it is released, at most 1500 × 10 ms = 15 s. That is longer than
    // any wait in this test, so the bound never acts as a release.
    for (int i = 0; i < 1500 && !*frei; ++i) QThread::msleep(10);
    return TestServer::Antwort(200, {{u"Content-Type"_s, u"image/png"_s}}, png);
  });
  // Releases the answer when the test is left early by a failed check. It is declared after the
  // server and so is destroyed before it, and the server needn't sit out the 15 s.
  struct Freigabe {
    std::shared_ptr<std::atomic<bool>> frei;
    ~Freigabe() { *frei = true; }
  } const freigabe{frei};
  const QString adresse = bildserver.basis() + u"/bild.png"_s;

  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  fenster._bilder_warten_ms = grenze_ms;
  QElapsedTimer uhr;
  std::optional<qint64> beendet;
  int aufrufe = 0;
  bool bild_da = false;
  // Takes the place of the real end of the program, which would stop the test itself. It notes the
  // time, the number of calls and whether the image was already in the cache at that moment.
  fenster._programm_beenden = [&] {
    ++aufrufe;
    beendet = uhr.elapsed();
    bild_da = bilder::vorhanden(adresse).has_value();
  };
  if (freigabe_ms >= 0) {
    fenster._bild_uebernehmen(quelle(db, u"S-1"_s, u"/sofort"_s, {feld(u"Preis"_s, u".preis"_s, true)}), adresse);
    // Waits until the request has reached the server. Only then is the image really under way when
    // the clock starts; otherwise the case would hang on how fast the fetch begins.
    QTRY_COMPARE(bildserver.anzahl(u"/bild.png"_s), 1);
  }
  uhr.start();
  fenster._still_beenden();
  // Started after the clock, so the release can't come earlier than 2000 ms on it and the lower
  // bound holds. The precise timer keeps it from firing early.
  if (freigabe_ms > 0) QTimer::singleShot(freigabe_ms, Qt::PreciseTimer, [frei] { *frei = true; });
  QTRY_VERIFY_WITH_TIMEOUT(beendet.has_value(), 8000);
  QVERIFY2(*beendet >= ab_ms && *beendet < bis_ms, qPrintable(QString::number(*beendet)));
  QCOMPARE(bild_da, freigabe_ms > 0);

  // An image that arrives after the end does not end the program a second time.
  *frei = true;
  // The fetcher exists only when an image was asked for, hence the check. Once nothing is open the
  // late image has been handled.
  if (fenster._bildabholung) QTRY_COMPARE(fenster._bildabholung->offen(), 0);
  // Leaves time for a second call that would come through the event loop; without it the count
  // could be read too soon.
  QTest::qWait(50);
  QCOMPARE(aufrufe, 1);
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included at the very end,
// after the full declaration.
LU_WEBENGINE_TEST_MAIN(TestMainwindowLauf)
#include "test_mainwindow_lauf.moc"

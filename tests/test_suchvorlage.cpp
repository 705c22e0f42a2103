/*
 * Tests the address helpers of suchvorlage and drives a real SuchvorlageDialog with its web view
 * against a local server that answers as laden.test. The server lives for the whole run, while
 * init and cleanup give each test, and each row of a table, a new database file. A test opens the
 * dialog with dialog(), loads pages with laden() or through the dialog's own commands, and then
 * reads the dialog's members, such as meldeart, status, karte and felder. Loads and clicks finish
 * only while events are processed, so tests wait in an event loop instead of sleeping.
 */
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QScreen>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "db.h"
#include "theme.h"
#include "sprache.h"
#include "suchvorlage.h"
#include "webjs.h"

using namespace Qt::StringLiterals;
using Art = SuchvorlageDialog::Art;

namespace {

// The routes are registered and the dialogs opened under this same domain; with different values
// the pages would not belong to the shop being set up.
const QString LADEN = u"laden.test"_s;

// Polls a condition while events keep running, which page loads and script results need. It tests
// once up front, then every 5 ms, and a last time after the loop, so a condition that comes true
// just at the timeout still counts.
bool warten_bis(const std::function<bool()>& bedingung, int ms = 15000) {
  if (bedingung()) return true;
  QEventLoop schleife;
  QTimer takt;
  QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
    if (bedingung()) schleife.quit();
  });
  // The loop is the receiver of this timer, so when the condition ends the wait early, the pending
  // quit vanishes with the loop instead of reaching a destroyed object.
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  takt.start(5);
  schleife.exec();
  return bedingung();
}

}  // namespace

class TestSuchvorlage : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void formular_kodieren_data();
  void formular_kodieren();
  void muster_aus_adresse_data();
  void muster_aus_adresse();

  void adresse_uebernehmen_live();
  void beispiel_laedt_wasser();
  void startseite_schema_data();
  void startseite_schema();
  void abgewiesen_nennt_die_knoepfe();
  void titel_markieren_live();
  void karte_bleibt_die_erste();
  void speichern_als_eigene_zeile();
  void adresse_mit_begriff();
  void startseite_erst_suchen();
  void stand_ohne_selektoren();
  void ansicht_hoch_genug();

 private:
  std::unique_ptr<SuchvorlageDialog> dialog();
  bool laden(SuchvorlageDialog& dlg, const QString& pfad);
  QString adresse(const QString& pfad) const { return _server->adresse(LADEN, pfad); }

  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
  // Declared after _daten and therefore destroyed before it, since the database file lies in that
  // folder.
  std::unique_ptr<Datenbank> _db;
};

void TestSuchvorlage::initTestCase() {
  _daten = std::make_unique<TestDatenordner>();
  _server = std::make_unique<TestServer>();
  const QString html = u"text/html; charset=utf-8"_s;
  // The results page and the start page come from files under names of the shop's host; the start
  // page answers under both "/" and "/start".
  QVERIFY(_server->datei(u"/suche"_s, u"suchen/ergebnisse.html"_s, html, LADEN));
  QVERIFY(_server->datei(u"/start"_s, u"suchen/start.html"_s, html, LADEN));
  QVERIFY(_server->datei(u"/"_s, u"suchen/start.html"_s, html, LADEN));
  // A refused address still has a body, so the dialog must judge it by the failed load and not by
  // an empty page.
  _server->route(u"/weg"_s, TestServer::Antwort(404, {{u"Content-Type"_s, html}}, "<p>weg</p>"), LADEN);
  // The interval is static; set here, before the first dialog exists, it shortens the polling in
  // all the tests below.
  SuchvorlageDialog::takt_ms = 20;
}

void TestSuchvorlage::init() { _db = std::make_unique<Datenbank>(_daten->wurzel() + u"/vorlage.db"_s); }

// The database is closed before its file goes; the next init() then starts with an empty one.
// Dialogs hold a bare pointer to the database, so they have to be gone by now, which they are as
// locals of the tests.
void TestSuchvorlage::cleanup() {
  _db.reset();
  QFile::remove(_daten->wurzel() + u"/vorlage.db"_s);
}

void TestSuchvorlage::cleanupTestCase() { _server.reset(); }

// The dialog gets the database of the current test without owning it. A window that is not exposed
// in time only gives a warning here, and the test goes on.
std::unique_ptr<SuchvorlageDialog> TestSuchvorlage::dialog() {
  auto dlg = std::make_unique<SuchvorlageDialog>(_db.get(), LADEN);
  dlg->show();
  if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("dialog not exposed");
  return dlg;
}

// The spy is set up before the load so that an early signal is not lost. A load that fails and one
// that takes longer than 15 s both give false; the signal's own argument tells success from
// failure.
bool TestSuchvorlage::laden(SuchvorlageDialog& dlg, const QString& pfad) {
  QSignalSpy geladen(dlg.ansicht, &QWebEngineView::loadFinished);
  dlg.ansicht->load(QUrl(adresse(pfad)));
  return geladen.wait(15000) && geladen.first().first().toBool();
}

// ---- the address helpers ----

void TestSuchvorlage::formular_kodieren_data() {
  QTest::addColumn<QString>("wort");
  QTest::addColumn<QString>("kodiert");
  QTest::newRow("blanks") << u"rote bete"_s << u"rote+bete"_s;
  // A plus in the word has to become %2B because a bare plus stands for a blank in form encoding.
  // The ü goes out as its two UTF-8 bytes, C3 and BC.
  QTest::newRow("reserved and umlaut") << u"a&b=c/ü+"_s << u"a%26b%3Dc%2F%C3%BC%2B"_s;
  QTest::newRow("unreserved kept") << u"A-z_0.9~"_s << u"A-z_0.9~"_s;
}

void TestSuchvorlage::formular_kodieren() {
  QFETCH(QString, wort);
  QFETCH(QString, kodiert);
  QCOMPARE(suchvorlage::formular_kodieren(wort), kodiert);
  // Each placeholder is filled, not just the first: "rote bete" gives q=rote+bete&k=rote+bete.
  QCOMPARE(suchvorlage::adresse_fuer(u"https://x.test/s?q={suche}&k={suche}"_s, wort),
           u"https://x.test/s?q="_s + kodiert + u"&k="_s + kodiert);
}

void TestSuchvorlage::muster_aus_adresse_data() {
  QTest::addColumn<QString>("adresse");
  QTest::addColumn<QString>("wort");
  // These rows go the opposite way to the encoding above: a word is looked for in an address in
  // the forms shops use, with plus, %20, hyphen or percent-encoded bytes, and replaced by the
  // placeholder.
  QTest::addColumn<QString>("muster");  // empty: no pattern
  const QString basis = u"https://laden.test/suche?q="_s;
  QTest::newRow("ananas") << basis + u"ananas&page=1"_s << u"ananas"_s << basis + u"{suche}&page=1"_s;
  QTest::newRow("plus") << basis + u"rote+bete"_s << u"rote bete"_s << basis + u"{suche}"_s;
  QTest::newRow("%20") << basis + u"rote%20bete"_s << u"rote bete"_s << basis + u"{suche}"_s;
  QTest::newRow("hyphen in the path") << u"https://laden.test/s/rote-bete/"_s << u"rote bete"_s
                                      << u"https://laden.test/s/{suche}/"_s;
  QTest::newRow("umlaut encoded") << basis + u"m%C3%BCsli"_s << u"müsli"_s << basis + u"{suche}"_s;
  QTest::newRow("every occurrence") << u"https://laden.test/ananas?q=ananas"_s << u"ananas"_s
                                    << u"https://laden.test/{suche}?q={suche}"_s;
  QTest::newRow("other case does not match") << basis + u"Ananas"_s << u"ananas"_s << QString();
  QTest::newRow("absent") << basis + u"birne"_s << u"ananas"_s << QString();
  // The plus in this address stands for a blank, but a word made only of blanks must not match it.
  QTest::newRow("blank word") << basis + u"+"_s << u"  "_s << QString();
}

void TestSuchvorlage::muster_aus_adresse() {
  QFETCH(QString, adresse);
  QFETCH(QString, wort);
  QFETCH(QString, muster);
  // A missing pattern is compared as an empty string, which is how the table writes it.
  QCOMPARE(suchvorlage::muster_aus_adresse(adresse, wort).value_or(QString()), muster);
}

// ---- the dialog on a loopback shop ----

// The shop's result address for the probe word becomes the pattern, and marking is possible.
void TestSuchvorlage::adresse_uebernehmen_live() {
  auto dlg = dialog();
  // Its first size is taller than a laptop's screen; it opens fitted.
  QVERIFY(dlg->frameGeometry().height() <= QGuiApplication::primaryScreen()->availableGeometry().height());
  dlg->adresse_uebernehmen();
  QCOMPARE(dlg->meldeart, Art::warnung);  // nothing loaded yet
  QVERIFY(laden(*dlg, u"/suche?q=ananas&page=1"_s));
  dlg->adresse_uebernehmen();
  // The test never sets the probe word, so the dialog must start with "ananas". Only that word
  // becomes the placeholder; page=1 stays.
  QCOMPARE(dlg->adresse->text(), adresse(u"/suche?q={suche}&page=1"_s));
  QCOMPARE(dlg->meldeart, Art::gut);
  QVERIFY(dlg->markierknoepfe.at(u"titel_selektor"_s)->isEnabled());

  // The page is still the one for "ananas", so after the change the word is not in its address and
  // no pattern can be made.
  dlg->wort->setText(u"birne"_s);
  dlg->adresse_uebernehmen();
  QCOMPARE(dlg->meldeart, Art::warnung);
  QVERIFY(dlg->status->text().contains(u"„birne“ kommt in der Adresse nicht vor:"_s));
}

void TestSuchvorlage::beispiel_laedt_wasser() {
  auto dlg = dialog();
  // This address has neither the placeholder nor the probe word, so nothing can be turned into a
  // pattern; compare adresse_mit_begriff, where the word is there.
  dlg->adresse->setText(adresse(u"/suche?page=1"_s));
  dlg->beispiel_laden();
  QCOMPARE(dlg->meldeart, Art::warnung);  // no placeholder
  dlg->wort->setText(u"ananas"_s);
  dlg->adresse->setText(adresse(u"/suche?q={suche}&page=1"_s));
  dlg->beispiel_laden();
  // The message was a warning before this load, so waiting for the good one really waits for the
  // new page.
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  const auto anfrage = _server->letzte_anfrage(u"/suche"_s);
  QVERIFY(anfrage);
  // The request carries "wasser" although the probe word is "ananas": the example uses a word of
  // its own, which shows that the pattern works for other words too.
  QCOMPARE(anfrage->ziel, u"/suche?q=wasser&page=1"_s);
}

void TestSuchvorlage::startseite_schema_data() {
  QTest::addColumn<QString>("eingabe");
  QTest::addColumn<QString>("feld");
  // The port is known here because Qt runs initTestCase before it asks for any table.
  const QString ohne = u"laden.test:%1/start"_s.arg(_server->port());
  QTest::newRow("without scheme") << ohne << u"https://"_s + ohne;
  // Written in capitals the scheme is still there; it must not get a second one in front.
  QTest::newRow("scheme in capitals") << u"HTTP://"_s + ohne << u"HTTP://"_s + ohne;
}

void TestSuchvorlage::startseite_schema() {
  QFETCH(QString, eingabe);
  QFETCH(QString, feld);
  auto dlg = dialog();
  // The mode is chosen by its stored key, so the test does not depend on the order or the wording
  // of the entries.
  dlg->art_wahl->setCurrentIndex(dlg->art_wahl->findData(u"feld"_s));
  QVERIFY(!dlg->btn_suchfeld->isHidden());
  QCOMPARE(dlg->btn_laden->text(), u"Startseite laden"_s);
  dlg->adresse->setText(eingabe);
  dlg->beispiel_laden();
  // Only the text in the field counts, so the outcome of the load is not awaited.
  QCOMPARE(dlg->adresse->text(), feld);
}

// The causes of a refused address send the user to buttons by the captions they have.
void TestSuchvorlage::abgewiesen_nennt_die_knoepfe() {
  auto dlg = dialog();
  QVERIFY(!laden(*dlg, u"/weg"_s));
  const QString text = dlg->status->text();
  // The captions come from the button and the translation, not from literals, so renaming a button
  // without adapting the message makes this fail.
  for (const QString& knopf : {dlg->btn_shop->text(), sprache::t(u"Märkte / Profile"_s)})
    QVERIFY2(text.contains(u"„"_s + knopf + u"“"_s), qPrintable(text));
}

// Clicking a hit's title in the live page yields the repeating card and the title's path.
void TestSuchvorlage::titel_markieren_live() {
  auto dlg = dialog();
  QVERIFY(laden(*dlg, u"/suche?q=ananas"_s));
  // The dialog has to accept the page before marking starts; the flow then is picker on, click,
  // result fetched, timer off.
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  dlg->markieren_starten(u"titel_selektor"_s);
  QVERIFY(dlg->_takt->isActive());
  QWebEnginePage* seite = dlg->ansicht->page();
  // The picker listens in the program's world; a click dispatched there reaches it.
  QVERIFY(warten_bis([&] {
    return skript(*seite, u"window.__wkActive === true"_s, 2000, static_cast<quint32>(webjs::welt())).toBool();
  }));
  // The click goes to the second title, so the card has to be derived from any hit and not just
  // the first. It bubbles, so a listener further up in the document receives it too.
  skript(*seite,
         u"document.querySelectorAll('h3.name')[1].dispatchEvent(new MouseEvent('click', {bubbles: true, "
         "cancelable: true})); true"_s,
         2000, static_cast<quint32>(webjs::welt()));
  QVERIFY(warten_bis([&] { return !dlg->karte.isEmpty(); }));
  QCOMPARE(dlg->karte, u"div.produkt-kachel"_s);
  // The path is relative to the card, which is what lets one selector serve each hit.
  QCOMPARE(dlg->felder.at(u"titel_selektor"_s), u"a > h3.name"_s);
  QVERIFY(!dlg->_takt->isActive());
  QVERIFY2(dlg->status->text().contains(u"6 Treffer"_s), qPrintable(dlg->status->text()));
  QVERIFY(dlg->stand->text().contains(u"markiert: 1 von 5"_s));
}

// The first card found stays; a fall-back leaves the field unmarked; no card warns.
void TestSuchvorlage::karte_bleibt_die_erste() {
  // The row must be in the database before the dialog is built, because the dialog takes its card
  // from it on opening.
  QVERIFY(_db->suchvorlage_speichern(LADEN, {{u"such_url"_s, u"https://laden.test/s?q={suche}"_s},
                                             {u"treffer_selektor"_s, u"li.gespeichert"_s}}));
  auto dlg = dialog();
  QCOMPARE(dlg->karte, u"li.gespeichert"_s);
  // The arguments stand for a click's result: the script's JSON, the field it is for and the text
  // to show. The new card div.kachel is dropped in favour of the saved one, yet the field's
  // selector is taken. The message quotes the third argument, "1,99 €", not the JSON's "1,99".
  dlg->_karte_setzen(u"{\"karte\":\"div.kachel\",\"anzahl\":24,\"feld\":\"span.preis\",\"rueckfall\":false,"
                     "\"text\":\"1,99\"}"_s,
                     u"preis_selektor"_s, u"1,99 €"_s);
  QCOMPARE(dlg->karte, u"li.gespeichert"_s);
  QCOMPARE(dlg->felder.at(u"preis_selektor"_s), u"span.preis"_s);
  QCOMPARE(dlg->status->text(), u"Preis übernommen: „1,99 €“ – 24 Treffer auf der Seite erkannt."_s);
  // With the fall-back flag set and an empty path the field stays empty, so the progress still
  // says 1 of 5.
  dlg->_karte_setzen(u"{\"karte\":\"a.x\",\"anzahl\":2,\"feld\":\"\",\"rueckfall\":true,\"text\":\"x\"}"_s,
                     u"marke_selektor"_s, u"x"_s);
  QCOMPARE(dlg->felder.at(u"marke_selektor"_s), QString());
  QVERIFY(dlg->stand->text().contains(u"markiert: 1 von 5"_s));
  dlg->_karte_setzen(u"null"_s, u"titel_selektor"_s, u"Kopf"_s);
  QCOMPARE(dlg->meldeart, Art::warnung);
  QCOMPARE(dlg->felder.at(u"titel_selektor"_s), QString());
}

// Saving checks the placeholder and the title, then writes the row as the user's own.
void TestSuchvorlage::speichern_als_eigene_zeile() {
  QVERIFY(_db->haendler_setzen(LADEN, u"Laden"_s, u"https://laden.test/katalog?q={suche}"_s, false, false));
  auto dlg = dialog();
  // The probe word in the address is not enough for saving: speichern() does not build a pattern
  // from it. It warns, and the stored row stays as it was.
  dlg->adresse->setText(u"https://laden.test/suche?q=ananas"_s);
  dlg->karte = u"div.produkt-kachel"_s;
  dlg->felder[u"titel_selektor"_s] = u"h3.name"_s;
  dlg->speichern();
  QCOMPARE(dlg->meldeart, Art::warnung);
  QCOMPARE(dlg->result(), int(QDialog::Rejected));
  QCOMPARE(_db->suchvorlage_holen(LADEN)->text(u"such_url"_s), u"https://laden.test/katalog?q={suche}"_s);

  // The blanks around the address test trimming: the row checked at the end has none. With the
  // address valid, the next check, the missing title, is the one that stops the saving.
  dlg->adresse->setText(u"  https://laden.test/suche?q={suche}  "_s);
  dlg->felder[u"titel_selektor"_s].clear();
  dlg->speichern();
  QCOMPARE(dlg->status->text(), u"Bitte mindestens den Titel eines Treffers markieren."_s);

  dlg->felder[u"titel_selektor"_s] = u"h3.name"_s;
  dlg->felder[u"preis_selektor"_s] = u"span.preis"_s;
  dlg->speichern();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  const auto zeile = _db->suchvorlage_holen(LADEN);
  QVERIFY(zeile);
  QCOMPARE(zeile->text(u"such_url"_s), u"https://laden.test/suche?q={suche}"_s);
  QCOMPARE(zeile->text(u"treffer_selektor"_s), u"div.produkt-kachel"_s);
  QCOMPARE(zeile->text(u"titel_selektor"_s), u"h3.name"_s);
  QCOMPARE(zeile->text(u"preis_selektor"_s), u"span.preis"_s);
  // The remaining checks show what saving adds or keeps: the search kind is "url", the row is
  // marked as the user's own, and the display name set through haendler_setzen survives.
  QCOMPARE(zeile->text(u"such_art"_s), u"url"_s);
  QCOMPARE(zeile->wert(u"eigen"_s), Wert(1));
  QCOMPARE(zeile->text(u"anzeige_name"_s), u"Laden"_s);
}

// An address typed or pasted with the probe word in it becomes the pattern and loads.
void TestSuchvorlage::adresse_mit_begriff() {
  auto dlg = dialog();
  dlg->adresse->setText(adresse(u"/suche?q=ananas&page=1"_s));
  dlg->beispiel_laden();
  // Read without waiting: the field is rewritten during the call itself, and the example is then
  // loaded from the new pattern.
  QCOMPARE(dlg->adresse->text(), adresse(u"/suche?q={suche}&page=1"_s));
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  QCOMPARE(_server->letzte_anfrage(u"/suche"_s)->ziel, u"/suche?q=wasser&page=1"_s);
}

// The shop's start page is where the user searches first; its load does not ask for a title.
void TestSuchvorlage::startseite_erst_suchen() {
  auto dlg = dialog();
  dlg->adresse->setText(adresse(u"/suche?q={suche}"_s));
  // The field holds a search pattern, but this command leads to the start page, as the message
  // below confirms.
  dlg->shop_oeffnen();
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  QVERIFY2(dlg->status->text().startsWith(u"Startseite geladen. Dort nach „ananas“ suchen"_s),
           qPrintable(dlg->status->text()));
  QVERIFY(!dlg->status->text().contains(u"Titel markieren"_s));
}

// The progress line says what is done; the selectors stay in its tooltip.
void TestSuchvorlage::stand_ohne_selektoren() {
  auto dlg = dialog();
  // Card and title are set directly, so the line has to be refreshed by hand.
  dlg->karte = u"ul.treffer > li.kachel"_s;
  dlg->felder[u"titel_selektor"_s] = u"a.titel"_s;
  dlg->_stand_zeigen();
  QVERIFY2(!dlg->stand->text().contains(u"li.kachel"_s), qPrintable(dlg->stand->text()));
  QVERIFY(dlg->stand->text().contains(u"markiert: 1 von 5"_s));
  QVERIFY(dlg->stand->toolTip().contains(u"ul.treffer &gt; li.kachel"_s) || dlg->stand->toolTip().contains(u"li.kachel"_s));
}

// On a laptop screen (a window of 1366 × 728) the shop's page keeps a usable height.
void TestSuchvorlage::ansicht_hoch_genug() {
  theme::anwenden(qobject_cast<QApplication*>(QCoreApplication::instance()), false);
  // The style sheet belongs to the whole application. The guard removes it even when a failed
  // check leaves the function early, so later tests are not measured with it.
  const auto zuruecksetzen = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  auto dlg = dialog();
  dlg->resize(1366, 728);
  // The new size reaches the inner widgets only once the pending layout events have run; the
  // height is read after that.
  QApplication::processEvents();
  QVERIFY2(dlg->ansicht->height() >= 300, qPrintable(QString::number(dlg->ansicht->height())));
  // Saves a picture of the dialog only if the variable names a folder; unset or empty, nothing is
  // written.
  if (const QString ziel = qEnvironmentVariable("LU_BILDER"); !ziel.isEmpty())
    dlg->grab().save(ziel + u"/suchvorlage.png"_s);
}

LU_WEBENGINE_TEST_MAIN(TestSuchvorlage)

#include "test_suchvorlage.moc"

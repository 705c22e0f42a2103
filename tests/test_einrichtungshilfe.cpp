// The first-steps guide, the tutorials hub, the tours' step lists and the first-start offer:
// the guide's paging and closing, its buttons and their action keys, the hub opened 150 ms after
// the guide asked for it, and the offer that waits while another modal window is open.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "db.h"
#include "fuehrung.h"
#include "hilfe_einrichtung.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "picker.h"
#include "programm.h"
#include "schrittleiste_rahmen.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `tun` on the modal window of type T as soon as it is the active one (polled, capped).
template <typename T>
void wenn_offen(QObject* kontext, std::function<void(T*)> tun, int versuche = 500) {
  // Has to be armed before the call that opens the dialog: exec() blocks its caller, and this
  // timer then fires inside the dialog's own event loop. The captures are copies because the
  // function returns long before the timer fires. Each miss starts a new 10 ms timer with one try
  // fewer, so 500 tries last about 5 seconds. After that it gives up silently, and the caller's
  // own checks have to notice. Destroying kontext ends the polling.
  QTimer::singleShot(10, kontext, [=] {
    if (auto* fenster = qobject_cast<T*>(QApplication::activeModalWidget()))
      tun(fenster);
    else if (versuche > 0)
      wenn_offen<T>(kontext, tun, versuche - 1);
  });
}

// Every hub that opens is counted and closed at once.
struct Hubwaechter {
  int gesehen = 0;
  // The timers are bound to this object, so a pending one dies with the watcher and never reaches
  // a destroyed this.
  QObject kontext;
  bool aktiv = true;
  // Looks every 10 ms and starts itself again after each look, without a cap, until the watcher is
  // destroyed. A hub found does not end the chain, so later hubs are counted too. The watcher sees
  // nothing before the first call.
  void beobachten() {
    QTimer::singleShot(10, &kontext, [this] {
      if (!aktiv) return;
      if (auto* hub = qobject_cast<TutorialHub*>(QApplication::activeModalWidget())) {
        ++gesehen;
        hub->reject();
      }
      beobachten();
    });
  }
  ~Hubwaechter() { aktiv = false; }
};

// Opens the store on its own, so it also works when no window exists. The fallback "(fehlt)" tells
// a setting that was never written from one that holds a value.
QString tour_gemacht() {
  Datenbank db;
  return db.einstellung(u"tour_gemacht"_s, u"(fehlt)"_s);
}

// Finds a pending timer by its object name. Null means that no such timer exists, which the tests
// use as proof that nothing is scheduled.
QTimer* wecker(QObject& fenster, const QString& name) { return fenster.findChild<QTimer*>(name); }

}  // namespace

// Each test function and each data row starts with an empty store and a fresh scripted answerer,
// while the data folder lasts for the whole run. Dialogs that block are handled by callbacks armed
// beforehand, and named timers are fetched from the window and restarted with 0 ms so the tests
// need not wait.
class TestEinrichtungshilfe : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void blaettern();
  void schliessen_data();
  void schliessen();
  void seitenknopf_data();
  void seitenknopf();
  void tutorials_knopf_gibt_100();
  void handbuch_knopf();

  void erste_seite_oeffnet_hub_spaeter();
  void artikelknopf_oeffnet_editor_ueber_der_hilfe();
  void hub_startet_den_gefuehrten_artikel();
  void hub_startet_den_teil_spaeter_data();
  void hub_startet_den_teil_spaeter();
  void rundgaenge_data();
  void rundgaenge();
  void nur_ein_rundgang();

  void erststart_wartet_auf_modales_fenster();
  void erststart_still_oder_schon_gemacht();
  void hilfe_reiter_oeffnet_die_schritte();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestEinrichtungshilfe::initTestCase() {
  // Comes first, so that the test data folder exists before a test opens a Datenbank.
  _ordner = std::make_unique<TestDatenordner>();
  // The tests compare German captions literally, so the language must not depend on the system.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestEinrichtungshilfe::init() {
  // Without this a tour_gemacht written by one test would change what the next one sees.
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  // Points the provider at the local machine, so the tests do not depend on an outside server.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

// Qt Test calls this after failed tests too, so an answerer never outlives its test.
void TestEinrichtungshilfe::cleanup() { _antworter.reset(); }

void TestEinrichtungshilfe::blaettern() {
  Datenbank db;
  EinrichtungsHilfe hilfe(&db);
  QCOMPARE(hilfe.windowTitle(), u"Erste Schritte"_s);
  QCOMPARE(hilfe.seiten(), 5);
  QCOMPARE(hilfe.seite(), 0);
  QCOMPARE(hilfe.fortschritt->text(), u"Schritt 1 von 5"_s);
  QVERIFY(!hilfe.btn_zurueck->isEnabled());
  // click() on a disabled button does nothing, so the page stays 0.
  hilfe.btn_zurueck->click();  // before the first page: nothing
  QCOMPARE(hilfe.seite(), 0);
  // The caption is checked before each click, so pages 0 to 3 must say "Weiter". The change to
  // "Fertig" on page 4 is checked after the loop.
  for (int seite = 1; seite < 5; ++seite) {
    QCOMPARE(hilfe.btn_weiter->text(), u"Weiter ▸"_s);
    hilfe.btn_weiter->click();
    QCOMPARE(hilfe.seite(), seite);
    QCOMPARE(hilfe.fortschritt->text(), u"Schritt %1 von 5"_s.arg(seite + 1));
    QVERIFY(hilfe.btn_zurueck->isEnabled());
  }
  QCOMPARE(hilfe.btn_weiter->text(), u"Fertig"_s);
  hilfe.btn_zurueck->click();
  QCOMPARE(hilfe.seite(), 3);
  QCOMPARE(hilfe.btn_weiter->text(), u"Weiter ▸"_s);
  // Buttons only on the pages that have a caption and a key.
  const std::vector<bool> mit_knopf{true, true, false, false, true};
  // The list has one entry per page, and a page without a button holds a null pointer. Code that
  // indexes it by page has to expect that.
  for (int seite = 0; seite < 5; ++seite) QCOMPARE(hilfe.seitenknoepfe[seite] != nullptr, mit_knopf[seite]);
  QCOMPARE(hilfe.seitenknoepfe[0]->text(), u"▶  Interaktive Tutorials öffnen"_s);
  QCOMPARE(db.einstellung(u"tour_gemacht"_s, u"(fehlt)"_s), u"(fehlt)"_s);  // paging alone writes nothing
}

void TestEinrichtungshilfe::schliessen_data() {
  // The column holds the closing action itself, so the different ways of closing run through the
  // same checks.
  QTest::addColumn<std::function<void(EinrichtungsHilfe&)>>("tun");
  QTest::addColumn<int>("ergebnis");
  using Tun = std::function<void(EinrichtungsHilfe&)>;
  QTest::newRow("spaeter") << Tun([](EinrichtungsHilfe& h) { h.btn_spaeter->click(); }) << int(QDialog::Accepted);
  QTest::newRow("fertig_nach_der_letzten_seite") << Tun([](EinrichtungsHilfe& h) {
    // Four clicks lead from page 0 to page 4, and the fifth is the "Fertig" that closes.
    for (int i = 0; i < 5; ++i) h.btn_weiter->click();
  }) << int(QDialog::Accepted);
  QTest::newRow("esc") << Tun([](EinrichtungsHilfe& h) { QTest::keyClick(&h, Qt::Key_Escape); })
                       << int(QDialog::Rejected);
  QTest::newRow("fensterknopf") << Tun([](EinrichtungsHilfe& h) { h.close(); }) << int(QDialog::Rejected);
}

void TestEinrichtungshilfe::schliessen() {
  QFETCH(std::function<void(EinrichtungsHilfe&)>, tun);
  QFETCH(int, ergebnis);
  Datenbank db;
  EinrichtungsHilfe hilfe(&db);
  // The guide must really be on screen: otherwise the later check that it is no longer visible
  // would prove nothing.
  hilfe.show();
  QVERIFY(QTest::qWaitForWindowExposed(&hilfe));
  tun(hilfe);
  QVERIFY(!hilfe.isVisible());
  QCOMPARE(hilfe.result(), ergebnis);
  // The setting is written for rejected closings as well, so Esc also counts as having seen the
  // guide.
  QCOMPARE(db.einstellung(u"tour_gemacht"_s), u"1"_s);
}

// With in_der_karte false the action map lacks the button's key. The button must then still write
// the setting and move on. Page 4 is the last one, so there moving on means closing.
void TestEinrichtungshilfe::seitenknopf_data() {
  QTest::addColumn<int>("seite");
  QTest::addColumn<bool>("in_der_karte");
  QTest::addColumn<QString>("schluessel");
  QTest::addColumn<bool>("bleibt_offen");
  QTest::newRow("artikel_anlegen") << 1 << true << u"artikel_anlegen"_s << true;
  QTest::newRow("artikel_anlegen_fehlt") << 1 << false << u"artikel_anlegen"_s << true;
  QTest::newRow("shop_oeffnen_letzte_seite") << 4 << true << u"shop_oeffnen"_s << false;
  QTest::newRow("shop_oeffnen_fehlt") << 4 << false << u"shop_oeffnen"_s << false;
}

// A page button writes tour_gemacht first, runs its key's action while its page shows, then
// moves one page on (closing as accepted on the last page).
void TestEinrichtungshilfe::seitenknopf() {
  QFETCH(int, seite);
  QFETCH(bool, in_der_karte);
  QFETCH(QString, schluessel);
  QFETCH(bool, bleibt_offen);
  Datenbank db;
  QStringList gelaufen;
  // The actions are built before the guide exists, so they reach it through this pointer. It is
  // set before the first click.
  EinrichtungsHilfe* zeiger = nullptr;
  Hilfeaktionen aktionen;
  // The other keys stay in the map, so a button that ran the wrong one would leave its name in the
  // log.
  for (const QString& name : {u"artikel_anlegen"_s, u"shop_oeffnen"_s, u"marktvergleich"_s})
    if (in_der_karte || name != schluessel)
      aktionen[name] = [&, name] {
        // Logs key, page and setting at the moment of the call. "artikel_anlegen@1:1" means that
        // page 1 was still showing and tour_gemacht was already 1, which fixes the order of the
        // three steps.
        gelaufen << u"%1@%2:%3"_s.arg(name).arg(zeiger->seite()).arg(db.einstellung(u"tour_gemacht"_s));
      };
  EinrichtungsHilfe hilfe(&db, nullptr, aktionen);
  zeiger = &hilfe;
  hilfe.show();
  for (int i = 0; i < seite; ++i) hilfe.btn_weiter->click();
  hilfe.seitenknoepfe[seite]->click();
  QCOMPARE(gelaufen, in_der_karte ? QStringList{u"%1@%2:1"_s.arg(schluessel).arg(seite)} : QStringList{});
  QCOMPARE(hilfe.isVisible(), bleibt_offen);
  if (bleibt_offen)
    QCOMPARE(hilfe.seite(), seite + 1);
  else
    QCOMPARE(hilfe.result(), int(QDialog::Accepted));
  QCOMPARE(db.einstellung(u"tour_gemacht"_s), u"1"_s);
}

void TestEinrichtungshilfe::tutorials_knopf_gibt_100() {
  Datenbank db;
  bool gelaufen = false;
  EinrichtungsHilfe hilfe(&db, nullptr, {{QString::fromLatin1(hilfe_einrichtung::TUTORIALS), [&] { gelaufen = true; }}});
  // Queued before exec() because exec() blocks; the click runs inside the dialog's loop. The
  // result 100 differs from Accepted (1) and Rejected (0), so the caller can tell this way out
  // from a plain closing.
  QTimer::singleShot(0, &hilfe, [&] { hilfe.seitenknoepfe[0]->click(); });
  QCOMPARE(hilfe.exec(), ERGEBNIS_RUNDGANG);
  QCOMPARE(ERGEBNIS_RUNDGANG, 100);
  QVERIFY(!gelaufen);  // the hub's key is the guide's own, never one of the map
  QCOMPARE(db.einstellung(u"tour_gemacht"_s), u"1"_s);
}

void TestEinrichtungshilfe::handbuch_knopf() {
  Datenbank db;
  int geoeffnet = 0;
  {
    EinrichtungsHilfe ohne(&db);
    // isHidden() and not isVisible(): the guide is not shown here, so isVisible() would be false
    // for any of its buttons.
    QVERIFY(ohne.btn_handbuch->isHidden());
  }
  EinrichtungsHilfe hilfe(&db, nullptr, {}, [&] { ++geoeffnet; });
  hilfe.show();
  // Moves off page 0, so the last check can tell an unchanged page from a jump back to the start.
  hilfe.btn_weiter->click();
  hilfe.btn_handbuch->click();
  QCOMPARE(geoeffnet, 1);
  QVERIFY(hilfe.isVisible());  // the guide stays open beneath the manual
  QCOMPARE(hilfe.seite(), 1);
}

void TestEinrichtungshilfe::erste_seite_oeffnet_hub_spaeter() {
  {
    // The block closes this connection before the window opens the store. With the setting "0" the
    // window starts with a hidden bar.
    Datenbank db;  // a source the bar has not been drawn for yet
    Quellangaben angaben;
    angaben.eigene_nummer = u"A1"_s;
    angaben.url = u"https://www.laden.test/p/1"_s;
    angaben.felder = Feldsatz{Feld{u"Preis"_s, QString(), std::nullopt, true, std::nullopt}};
    db.einstellung_setzen(u"schrittleiste"_s, u"0"_s);
    db.artikel_anlegen(angaben);
  }
  Hauptfenster fenster(true);
  QVERIFY(fenster.schrittleiste->isHidden());
  // Changes the setting behind the window's back. The bar stays hidden until the window draws it
  // again, which is what the check after the guide relies on.
  fenster.db->einstellung_setzen(u"schrittleiste"_s, u"1"_s);
  Hubwaechter waechter;
  // einrichtungshilfe_zeigen() returns only once the guide is closed, so the click must be armed
  // first.
  wenn_offen<EinrichtungsHilfe>(&fenster, [](EinrichtungsHilfe* h) { h->seitenknoepfe[0]->click(); });
  fenster.einrichtungshilfe_zeigen();
  QVERIFY(!fenster.schrittleiste->isHidden());  // redrawn after the guide
  QCOMPARE(fenster.db->einstellung(u"tour_gemacht"_s), u"1"_s);
  QTimer* spaeter = wecker(fenster, u"tutorial_hub"_s);
  QVERIFY(spaeter);
  QCOMPARE(spaeter->interval(), 150);
  QVERIFY(spaeter->isActive() && spaeter->isSingleShot());
  waechter.beobachten();
  // Well below 150 ms but long enough for the watcher to look more than once, so a hub opened too
  // early would be counted.
  QTest::qWait(30);
  QCOMPARE(waechter.gesehen, 0);  // not before its time
  // Restarts the same timer with no delay, so the hub opens now instead of after the full wait.
  spaeter->start(0);
  QTRY_COMPARE(waechter.gesehen, 1);

  // Closed with "Später": no hub.
  wenn_offen<EinrichtungsHilfe>(&fenster, [](EinrichtungsHilfe* h) { h->btn_spaeter->click(); });
  fenster.einrichtungshilfe_zeigen();
  QTest::qWait(30);
  // "Später" ends the guide with Accepted, not 100, so no new timer may appear. The first one must
  // be gone after firing, or it would be found here.
  QVERIFY(!wecker(fenster, u"tutorial_hub"_s));
}

// "Artikel anlegen …" on page 2 opens the new-article editor (not in tutorial mode) over the
// guide; once it closes, the guide shows page 3.
void TestEinrichtungshilfe::artikelknopf_oeffnet_editor_ueber_der_hilfe() {
  Hauptfenster fenster(true);
  int editoren = 0;
  // Starts with the value that fails, so the test passes only if the editor was really seen and
  // reported false.
  bool tutorial = true;
  int seite_danach = -1;
  // The window hands its dialogs to this function and takes the return value as their result. The
  // editor is inspected without being run, so nothing blocks.
  fenster._dialog_tuer = [&](QDialog& dialog) {
    auto* editor = qobject_cast<ArtikelDialog*>(&dialog);
    if (!editor) return int(QDialog::Rejected);
    ++editoren;
    tutorial = editor->_tutorial;
    return int(QDialog::Rejected);
  };
  wenn_offen<EinrichtungsHilfe>(&fenster, [&](EinrichtungsHilfe* h) {
    h->btn_weiter->click();
    h->seitenknoepfe[1]->click();
    // The click returns only after the editor has been handled, so the page read here is already
    // the next one: index 2, the third page.
    seite_danach = h->seite();
    // Without this the guide would stay open and einrichtungshilfe_zeigen() would not return.
    h->btn_spaeter->click();
  });
  fenster.einrichtungshilfe_zeigen();
  QCOMPARE(editoren, 1);
  QVERIFY(!tutorial);
  QCOMPARE(seite_danach, 2);
  QVERIFY(!wecker(fenster, u"tutorial_hub"_s));
}

void TestEinrichtungshilfe::hub_startet_den_gefuehrten_artikel() {
  Hauptfenster fenster(true);
  int editoren = 0;
  bool tutorial = false;
  QString getippt;
  QString schluss;
  fenster._dialog_tuer = [&](QDialog& dialog) {
    if (auto* editor = qobject_cast<ArtikelDialog*>(&dialog)) {
      ++editoren;
      tutorial = editor->_tutorial;
      // The guided tour asks for the own number: it can be typed while the tour shows it.
      editor->show();
      // Waits up to 3 seconds for the editor to create its tour, which needs a running event loop
      // and a visible window.
      if (QTest::qWaitForWindowExposed(editor) && QTest::qWaitFor([editor] { return editor->_tour; }, 3000)) {
        // The typing below shows whether the field got the focus.
        (void)QTest::qWaitFor([editor] { return editor->feld_nummer->hasFocus(); }, 2000);
        // Types into whichever widget has the focus, not into the number field directly. The text
        // reaches the field only if the tour left the focus there.
        if (QWidget* fokus = QApplication::focusWidget()) QTest::keyClicks(fokus, u"A-100"_s);
        getippt = editor->feld_nummer->text();
        // Read before the tour is ended, while its steps are still there.
        schluss = editor->_tour->schritte().back().text;
        editor->_tour->beenden();
      }
    }
    return int(QDialog::Rejected);
  };
  wenn_offen<TutorialHub>(&fenster, [](TutorialHub* hub) { hub->knoepfe[1]->click(); });
  fenster.tutorial_hub();
  QCOMPARE(editoren, 0);  // not while the hub is closing
  QTimer* spaeter = wecker(fenster, u"tutorial_starten"_s);
  QVERIFY(spaeter);
  spaeter->start(0);
  QTRY_COMPARE(editoren, 1);
  QVERIFY(tutorial);
  // The guided article runs its tour inside the editor, so the window's own tour pointer stays
  // empty.
  QVERIFY(!fenster._rundgang);
  QCOMPARE(getippt, u"A-100"_s);
  QVERIFY2(!schluss.startsWith(u"Fertig"_s), qPrintable(schluss));  // nothing is done before saving
}

// teil is the index of the button in the hub. Index 1 is left out because it opens the article
// editor instead of a tour in the window and has its own test above.
void TestEinrichtungshilfe::hub_startet_den_teil_spaeter_data() {
  QTest::addColumn<int>("teil");
  QTest::addColumn<int>("schritte");
  QTest::addColumn<QString>("reiter_danach");
  QTest::newRow("ueberblick") << 0 << 9 << u"hilfe"_s;  // its first step switches nothing
  QTest::newRow("haendler") << 2 << 6 << u"shops"_s;
}

void TestEinrichtungshilfe::hub_startet_den_teil_spaeter() {
  QFETCH(int, teil);
  QFETCH(int, schritte);
  QFETCH(QString, reiter_danach);
  Hauptfenster fenster(true);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  // Starts on the help tab, so the tab seen afterwards shows whether the first step switched: the
  // overview leaves it, the dealer tour goes to "shops".
  fenster.reiter_waehlen(u"hilfe"_s);
  QStringList knoepfe;
  wenn_offen<TutorialHub>(&fenster, [&](TutorialHub* hub) {
    QCOMPARE(hub->windowTitle(), u"Tutorials"_s);
    // The captions are collected while the hub is open and compared after it has closed.
    for (QPushButton* knopf : hub->knoepfe) knoepfe << knopf->text();
    hub->knoepfe[static_cast<std::size_t>(teil)]->click();
  });
  fenster.tutorial_hub();
  QCOMPARE(knoepfe, (QStringList{u"▶  Überblick über das Programm"_s, u"▶  Ersten Artikel anlegen (geführt)"_s,
                                 u"▶  Händler einrichten (inkl. Märkte / Profile)"_s}));
  // The hub only schedules the part. Nothing runs until the timer fires, so the tour does not
  // start while the hub is still closing.
  QVERIFY(!fenster._rundgang);
  QTimer* spaeter = wecker(fenster, u"tutorial_starten"_s);
  QVERIFY(spaeter);
  QCOMPARE(spaeter->interval(), 150);
  spaeter->start(0);
  QTRY_VERIFY(fenster._rundgang);
  QVERIFY(fenster._rundgang->laeuft());
  QCOMPARE(static_cast<int>(fenster._rundgang->schritte().size()), schritte);
  QCOMPARE(fenster._reiter, reiter_danach);
  QCOMPARE(fenster.db->einstellung(u"tour_gemacht"_s), u"1"_s);
  fenster._rundgang->beenden();
  // Ending a tour clears the window's pointer at once, without a turn of the event loop.
  QVERIFY(!fenster._rundgang);
}

void TestEinrichtungshilfe::rundgaenge_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("ziele");   // attribute name, "reiter:<key>", or "" for none
  QTest::addColumn<QStringList>("wechsel");  // tab switched to before the step, "" for none
  // Only steps whose target lies on the article tab switch to it. The steps that point at a tab
  // button need no switch, because the button is visible from any tab.
  QTest::newRow("ueberblick") << u"ueberblick"_s
                              << QStringList{u""_s, u"reiter:artikel"_s, u"btn_neu"_s, u"btn_marktvergleich"_s,
                                             u"btn_alle"_s, u"tabelle"_s, u"reiter:shops"_s, u"reiter:auswertung"_s,
                                             u"reiter:hilfe"_s}
                              << QStringList{u""_s, u""_s, u"artikel"_s, u"artikel"_s, u"artikel"_s, u"artikel"_s,
                                             u""_s, u""_s, u""_s};
  // An unknown name yields the overview. The nine empty targets only supply the expected step
  // count.
  QTest::newRow("unbekannt_ist_ueberblick") << u"irgendwas"_s << QStringList(9, QString()) << QStringList();
  QTest::newRow("haendler") << u"haendler"_s
                            << QStringList{u"shoptabelle"_s, u"btn_haendler_hinzu"_s, u"btn_shopschritt"_s,
                                           u"btn_vorlagen"_s, u"btn_maerkte"_s, u"btn_maerkte"_s}
                            << QStringList(6, u"shops"_s);
}

// The step lists point at the real widgets of the window and switch the tab only where they must.
void TestEinrichtungshilfe::rundgaenge() {
  QFETCH(QString, name);
  QFETCH(QStringList, ziele);
  QFETCH(QStringList, wechsel);
  Hauptfenster fenster(true);
  // Builds the list without starting a tour, so the window need not be shown.
  const std::vector<Rundgangschritt> schritte = fenster._rundgang_schritte(name);
  // Has to come before the loop, which uses one index for both lists.
  QCOMPARE(static_cast<qsizetype>(schritte.size()), ziele.size());
  if (name == u"irgendwas"_s) {
    QCOMPARE(schritte.front().titel, u"Kurzer Rundgang"_s);
    // This row has no list of tabs, so the checks below cannot run for it.
    return;
  }
  const std::map<QString, QWidget*> widgets{
      {u"reiter:artikel"_s, fenster.reiter.at(u"artikel"_s)}, {u"reiter:shops"_s, fenster.reiter.at(u"shops"_s)},
      {u"reiter:auswertung"_s, fenster.reiter.at(u"auswertung"_s)}, {u"reiter:hilfe"_s, fenster.reiter.at(u"hilfe"_s)},
      {u"btn_neu"_s, fenster.btn_neu}, {u"btn_marktvergleich"_s, fenster.btn_marktvergleich},
      {u"btn_alle"_s, fenster.btn_alle}, {u"tabelle"_s, fenster.tabelle}, {u"shoptabelle"_s, fenster.shoptabelle},
      {u"btn_haendler_hinzu"_s, fenster.btn_haendler_hinzu}, {u"btn_shopschritt"_s, fenster.btn_shopschritt},
      {u"btn_vorlagen"_s, fenster.btn_vorlagen}, {u"btn_maerkte"_s, fenster.btn_maerkte}};
  for (qsizetype i = 0; i < ziele.size(); ++i) {
    const Rundgangschritt& schritt = schritte[static_cast<std::size_t>(i)];
    QVERIFY(!schritt.titel.isEmpty() && !schritt.text.isEmpty());
    if (ziele[i].isEmpty()) {
      QVERIFY(!schritt.ziel);
    } else {
      QVERIFY(schritt.ziel);
      QVERIFY(widgets.at(ziele[i]));
      // ziel is a function that looks the widget up when called. It is called before vor, so it
      // must find its target even while another tab is showing.
      QCOMPARE(schritt.ziel(), widgets.at(ziele[i]));
    }
    QCOMPARE(static_cast<bool>(schritt.vor), !wechsel[i].isEmpty());
    if (schritt.vor) {
      // Goes to a tab that no step asks for. Otherwise the tab left by the previous step could
      // hide a vor that does nothing.
      fenster.reiter_waehlen(u"import"_s);
      schritt.vor();
      QCOMPARE(fenster._reiter, wechsel[i]);
    }
  }
}

void TestEinrichtungshilfe::nur_ein_rundgang() {
  Hauptfenster fenster(true);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  fenster.programm_rundgang();
  // A QPointer turns null when the tour is deleted, so the comparisons further down never use a
  // dangling address.
  QPointer<Rundgang> erster = fenster._rundgang;
  QVERIFY(erster);
  QCOMPARE(erster->schritte().size(), 9u);
  // A request made while a tour is running is ignored, even for another tour. The same object
  // stays, and it is the only one in the window.
  fenster.programm_rundgang(u"haendler"_s);
  QCOMPARE(fenster._rundgang, erster);
  QCOMPARE(fenster.findChildren<Rundgang*>().size(), 1);
  erster->beenden();
  QVERIFY(!fenster._rundgang);
  fenster.programm_rundgang(u"haendler"_s);
  QVERIFY(fenster._rundgang && fenster._rundgang != erster);
  QCOMPARE(fenster._rundgang->schritte().size(), 6u);
  fenster._rundgang->beenden();
}

// The terms dialog (here any modal box) is open when the offer fires: it waits in 1.5 s steps
// and opens the hub at the first retry after the box has gone; a second start shows nothing.
void TestEinrichtungshilfe::erststart_wartet_auf_modales_fenster() {
  // Declared outside the block so that it outlives the first window and its count covers both
  // starts.
  Hubwaechter waechter;
  waechter.beobachten();
  {
    Hauptfenster fenster(false);
    QDialog box(&fenster);
    box.setModal(true);
    box.show();
    // The offer asks for the active modal window, so the box must be registered as such before the
    // offer is made.
    QTRY_COMPARE(QApplication::activeModalWidget(), &box);

    fenster._tour_beim_erststart();
    // In round 0 the box stays open, so the retry has to schedule another one, which round 1 then
    // finds. In round 1 the box is closed before the timer fires, so that retry opens the hub.
    for (int runde = 0; runde < 2; ++runde) {
      QTimer* nochmal = wecker(fenster, u"_tour_beim_erststart_nochmal"_s);
      QVERIFY(nochmal);
      QCOMPARE(nochmal->interval(), 1500);
      QVERIFY(nochmal->isActive());
      // Waiting must not mark the tour as done, or the offer would be lost if the program ended
      // now.
      QCOMPARE(fenster.db->einstellung(u"tour_gemacht"_s, u"(fehlt)"_s), u"(fehlt)"_s);
      if (runde == 1) box.close();
      // The next timer has the same name. Waiting until this one is deleted makes sure that the
      // next lookup does not return the old one.
      QPointer<QTimer> alt = nochmal;
      nochmal->start(0);
      QTRY_VERIFY(!alt);  // fired and gone
    }
    QTRY_COMPARE(waechter.gesehen, 1);
    QCOMPARE(fenster.db->einstellung(u"tour_gemacht"_s), u"1"_s);
    QVERIFY(!wecker(fenster, u"_tour_beim_erststart_nochmal"_s));
  }
  // A new window on the same store finds tour_gemacht already set to 1, so it shows no hub and
  // schedules no retry.
  Hauptfenster zweites(false);
  zweites._tour_beim_erststart();
  QTest::qWait(50);
  QCOMPARE(waechter.gesehen, 1);
  QVERIFY(!wecker(zweites, u"_tour_beim_erststart_nochmal"_s));
}

void TestEinrichtungshilfe::erststart_still_oder_schon_gemacht() {
  Hubwaechter waechter;
  waechter.beobachten();
  {
    // The block destroys the window before the store is read again through a separate connection.
    Hauptfenster still(true);
    still._tour_beim_erststart();
    QTest::qWait(50);
  }
  QCOMPARE(tour_gemacht(), u"(fehlt)"_s);
  {
    Hauptfenster erzwungen(false);
    // A window that is already being forced to close must not open a hub, even though it would
    // otherwise make the offer.
    erzwungen.beenden_erzwungen = true;
    erzwungen._tour_beim_erststart();
    QTest::qWait(50);
  }
  // Neither window may mark the tour as done, since the user has not been shown anything.
  QCOMPARE(tour_gemacht(), u"(fehlt)"_s);
  QCOMPARE(waechter.gesehen, 0);
}

// The guide has no opener in the header; the help tab carries it.
void TestEinrichtungshilfe::hilfe_reiter_oeffnet_die_schritte() {
  Hauptfenster fenster(true);
  QVERIFY(fenster.btn_schritte);
  QCOMPARE(fenster.btn_schritte->text(), u"Erste Schritte"_s);
  QVERIFY(fenster.btn_schritte->isEnabled());
  QVERIFY(fenster.btn_rundgang->isEnabled());
  // Every caption of the tab shows as written: none loses a character to a shortcut mark.
  for (const Bandreiter& tab : Hauptfenster::_bandinhalt())
    if (tab.schluessel == u"hilfe"_s)
      for (const Bandknopf& eintrag : tab.knoepfe) {
        QPushButton* knopf = fenster._bandknopf(eintrag.attribut);
        QVERIFY(knopf);
        // A single "&" in a caption marks the next letter as a shortcut and disappears from the
        // display. A literal one has to be written "&&", which is why the check below folds it
        // back.
        QVERIFY2(QKeySequence::mnemonic(knopf->text()).isEmpty(), qPrintable(knopf->text()));
      }
  QCOMPARE(fenster.btn_rechtliches->text().replace(u"&&"_s, u"&"_s), u"AGB & Datenschutz"_s);
  bool gesehen = false;
  wenn_offen<EinrichtungsHilfe>(&fenster, [&](EinrichtungsHilfe* h) {
    gesehen = true;
    h->reject();
  });
  // The click returns only after the guide has been closed by the callback, so gesehen can be
  // checked without waiting.
  fenster.btn_schritte->click();
  QVERIFY(gesehen);
}

LU_WEBENGINE_TEST_MAIN(TestEinrichtungshilfe)
#include "test_einrichtungshilfe.moc"

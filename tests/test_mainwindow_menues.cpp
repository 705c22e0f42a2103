// Command menus and undo of the main window: reason menus that explain unavailable entries,
// the row menu and its selection rule, the query-mode menu, opening a product page (only web
// addresses reach the desktop), the home currency, the undo protocol with its button, profile
// assignment, acknowledging changes and the openers of windows that are not there yet. Every
// test builds a small store in a private data folder and a silent main window on it.

#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <stdexcept>

#include "db.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "maerkte.h"
#include "runner.h"
#include "shopfenster.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"
#include "suchen.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// Stores one source with a single field "Preis" and returns its id. Sources given the same nummer
// land in one group of the grouped view, which zeilenmenue_gruppen relies on; the default profile
// is "Standard".
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& name, const QString& url,
                      const QString& profil = u"Standard"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = name;
  angaben.url = url;
  angaben.browserprofil = profil;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  return db.artikel_anlegen(angaben);
}

// Sets the changed flag by plain SQL, since no query runs in these tests that could set it. The
// commit is needed because fenster() closes this connection before the window opens its own, and
// an open transaction would be lost.
void als_geaendert(Datenbank& db, qint64 id) {
  db.con.ausfuehren(u"UPDATE artikel SET geaendert = 1 WHERE id = ?"_s, {id});
  db.con.commit();
}

// One entry of a popup as the user sees it.
struct Menuezeile {
  // Copies of the action's label and tooltip, so they stay readable after the menu is gone.
  QString text, tipp;
  // an is the enabled state and fett the bold font; an entry with trenner set is a separator,
  // whose text the helpers below skip or replace.
  bool an = false, trenner = false, fett = false;
};

// Runs `ausloesen`, which opens a popup menu modally; reads the popup's entries and closes it.
std::vector<Menuezeile> popup_abfangen(const std::function<void()>& ausloesen) {
  std::vector<Menuezeile> zeilen;
  bool gesehen = false;
  QTimer wache;
  // The timer repeats, so a tick that comes before the popup is up does no harm; the next one
  // looks again 5 ms later.
  wache.setInterval(5);
  QObject::connect(&wache, &QTimer::timeout, [&] {
    auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menue) return;
    // The timer keeps firing until the call has returned. The flag stops a second tick from
    // appending the same entries again, while the close below is still repeated.
    if (!gesehen) {
      gesehen = true;
      for (QAction* a : menue->actions())
        zeilen.push_back({a->text(), a->toolTip(), a->isEnabled(), a->isSeparator(), a->font().bold()});
    }
    // Closing ends the menu's event loop without triggering an action, so the commands behind the
    // entries do not run.
    menue->close();
  });
  wache.start();
  ausloesen();
  wache.stop();
  // If no popup came up, one placeholder row is returned. Comparisons then fail with a readable
  // text, and access to the first row stays within bounds.
  if (!gesehen) zeilen.push_back({u"<kein Menü>"_s, {}, false, false, false});
  return zeilen;
}

// Returns the first entry whose text begins with anfang, separators left out, or nullptr. The
// pointer leads into the caller's vector and is valid only while that vector lives unchanged.
const Menuezeile* zeile_mit(const std::vector<Menuezeile>& zeilen, const QString& anfang) {
  for (const Menuezeile& z : zeilen)
    if (!z.trenner && z.text.startsWith(anfang)) return &z;
  return nullptr;
}

// Separators become a dash, so one list comparison checks wording, order and grouping together.
QStringList texte_von(const std::vector<Menuezeile>& zeilen) {
  QStringList texte;
  for (const Menuezeile& z : zeilen) texte << (z.trenner ? u"—"_s : z.text);
  return texte;
}

}  // namespace

class TestMainwindowMenues : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void grundmenue();
  void warum_nicht_titel_data();
  void warum_nicht_titel();
  void zeilenmenue_ohne_markierung();
  void zeilenmenue_mit_haken();
  void zeilenmenue_gruppen();
  void rechtsklick_auswahl_data();
  void rechtsklick_auswahl();
  void abfragemenue();
  void adresse_oeffnen_data();
  void adresse_oeffnen();
  void artikelseite_der_markierung();
  void heimwaehrung_data();
  void heimwaehrung();
  void sanduhr();
  void zuruecknehmen();
  void zurueck_fehler_bleibt_im_programm();
  void profil_zuweisen_und_zuruecknehmen();
  void profil_abbruch_ohne_schritt();
  void profil_ohne_auswahl_oder_zweites_profil();
  void quittieren_data();
  void quittieren();
  void fehlende_fenster();
  void suche_bei_einem_haendler();
  void maerkte_und_shopfenster();
  void shop_startpunkt();

 private:
  // Created once in initTestCase and kept for the whole run; init() merely removes the store
  // inside it.
  std::unique_ptr<TestDatenordner> _ordner;
  // Holds the answers queued by a test and records the questions asked. Answers must be queued
  // before the call that asks, because that call waits for them.
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;  // the fixture store, closed before the window opens
  // Addresses handed to the desktop in the current test, filled by the opener that init()
  // installs.
  std::vector<QUrl> _geoeffnet;

  // Opens the store on first use and returns the same connection until fenster() closes it.
  // Fixture data must be written before fenster(); a later call would open a second connection
  // beside the window's.
  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  // Closes the fixture store first, so a reference obtained from bestand() is dangling after this
  // call. With flach the list is switched to single sources, one row per source; without it the
  // view the window starts with is kept.
  std::unique_ptr<Hauptfenster> fenster(bool flach = true) {
    _db.reset();
    auto f = std::make_unique<Hauptfenster>(true);
    if (flach) f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"einzeln"_s));
    return f;
  }
  // Three sources of one retailer, the middle one changed.
  std::vector<qint64> drei_quellen() {
    Datenbank& db = bestand();
    // The braces are evaluated from left to right, so ids[0] is the milk, ids[1] the butter and
    // ids[2] the quark. The tests address the sources by these positions.
    const std::vector<qint64> ids{quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.laden.test/p/1"_s),
                                  quelle_anlegen(db, u"200"_s, u"Butter 250 g"_s, u"https://www.laden.test/p/2"_s),
                                  quelle_anlegen(db, u"300"_s, u"Quark 500 g"_s, u"https://www.laden.test/p/3"_s)};
    return ids;
  }
  // Finds a row by the id stored in its first column, so the tests do not depend on the sort order
  // of the table. Returns -1 if the source is not shown or stands inside a group row without an id
  // of its own.
  static int zeile_von(Hauptfenster& f, qint64 id) {
    for (int z = 0; z < f.tabelle->rowCount(); ++z)
      if (const QTableWidgetItem* e = f.tabelle->item(z, 0); e && e->data(liste::ROLLE_ID).toLongLong() == id) return z;
    return -1;
  }
  // Ticks the check box in the first column of the given sources. The row is looked up anew for
  // each id, so a table that changes in between does not lead to a wrong row.
  static void haken(Hauptfenster& f, const std::vector<qint64>& ids) {
    for (qint64 id : ids) {
      const int z = zeile_von(f, id);
      // A failing check leaves this helper only; the calling test is marked as failed but goes on.
      QVERIFY2(z >= 0, "Zeile der Quelle fehlt");
      f.tabelle->item(z, 0)->setCheckState(Qt::Checked);
    }
  }
};

// The data folder comes first, so that it is in place before a store is opened. The language is
// fixed because the expected texts are compared literally in German.
void TestMainwindowMenues::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

// Runs before each test and before each data row, so every row starts with an empty store, no
// queued answers and no recorded addresses.
void TestMainwindowMenues::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  // The provider address points to the local machine, so a request built from it does not leave
  // it.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  _geoeffnet.clear();
  // The replacement records the address and reports success, and no browser starts. It captures
  // this test object, which is why cleanup() takes it out again.
  desktop::_oeffner_setzen([this](const QUrl& url) {
    _geoeffnet.push_back(url);
    return true;
  });
}

// Runs after a failed test too. The fixture store is closed here for tests that ended before
// fenster() did it; otherwise init() would remove a store that is still open.
void TestMainwindowMenues::cleanup() {
  desktop::_oeffner_setzen({});
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- reason menus ------------------------------------------------------------------------------

void TestMainwindowMenues::grundmenue() {
  auto f = fenster();
  int gewaehlt = 0;
  // The third member decides what an entry does: true runs the action, a text makes the entry
  // explain itself with that text, and false does the same with a general sentence. An empty
  // optional becomes a separator.
  std::unique_ptr<QMenu> menue(f->_menue_bauen({
      Hauptfenster::Menueeintrag{u"Geht"_s, [&] { ++gewaehlt; }, true},
      std::nullopt,
      Hauptfenster::Menueeintrag{u"Mit Grund …"_s, [&] { ++gewaehlt; }, u"Weil es nicht geht."_s},
      Hauptfenster::Menueeintrag{u"Ohne Grund"_s, [&] { ++gewaehlt; }, false},
  }));
  QVERIFY(menue->toolTipsVisible());
  // The separator is an action as well, so positions in this list match positions in the entry
  // list.
  const QList<QAction*> aktionen = menue->actions();
  QCOMPARE(aktionen.size(), 4);
  QVERIFY(aktionen[1]->isSeparator());
  // Unavailable entries stay enabled and carry their reason.
  for (QAction* a : aktionen) QVERIFY(a->isEnabled());
  QCOMPARE(aktionen[2]->toolTip(), u"Weil es nicht geht."_s);
  QCOMPARE(aktionen[3]->toolTip(), u"Das ist gerade nicht möglich."_s);

  aktionen[0]->trigger();
  QCOMPARE(gewaehlt, 1);

  // Two answers are queued in advance, one for each box that the two triggers below open.
  _antworter->knopf(QMessageBox::Ok, Art::information).knopf(QMessageBox::Ok, Art::information);
  aktionen[2]->trigger();
  aktionen[3]->trigger();
  QCOMPARE(gewaehlt, 1);  // the actions of unavailable entries never run
  QVERIFY(_antworter->alles_beantwortet());
  // The entry is called "Mit Grund …"; the box title drops the ellipsis and the blank before it.
  QCOMPARE(_antworter->anfragen().at(0).titel, u"Mit Grund"_s);
  QCOMPARE(_antworter->anfragen().at(0).text, u"Weil es nicht geht."_s);
  QCOMPARE(_antworter->anfragen().at(1).text, u"Das ist gerade nicht möglich."_s);
  // The reason is shown in the status line as well as in the box, and the later one has replaced
  // the earlier.
  QCOMPARE(f->meldung->text(), u"Das ist gerade nicht möglich."_s);
}

// Pairs of menu text and expected box title. A trailing ellipsis or arrow is cut together with the
// blanks before it, while a dash in the middle stays, as "mitten_drin" shows.
void TestMainwindowMenues::warum_nicht_titel_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("titel");
  QTest::newRow("auslassung") << u"Löschen …"_s << u"Löschen"_s;
  QTest::newRow("pfeil") << u"Ansichten  ▾"_s << u"Ansichten"_s;
  QTest::newRow("mitten_drin") << u"Marktvergleich – Preise bei Händlern finden …"_s
                               << u"Marktvergleich – Preise bei Händlern finden"_s;
  QTest::newRow("ohne") << u"Auswahl umkehren"_s << u"Auswahl umkehren"_s;
}

void TestMainwindowMenues::warum_nicht_titel() {
  QFETCH(QString, text);
  QFETCH(QString, titel);
  auto f = fenster();
  _antworter->knopf(QMessageBox::Ok, Art::information);
  // Called directly, without a menu, so the title rule is tested apart from the building of
  // entries.
  f->_warum_nicht(text, u"Grund."_s);
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().at(0).titel, titel);
  QCOMPARE(f->meldung->text(), u"Grund."_s);
}

// ---- row menu ----------------------------------------------------------------------------------

void TestMainwindowMenues::zeilenmenue_ohne_markierung() {
  drei_quellen();
  auto f = fenster();
  QCOMPARE(f->tabelle->rowCount(), 3);
  QVERIFY(f->_markierte_ids().empty());

  const Hauptfenster::Menueeintraege eintraege = f->_eintraege_zeilenmenue();
  QStringList texte;
  for (const auto& e : eintraege) texte << (e ? e->text : u"—"_s);
  // Without a marked source group A and its separator are missing.
  QCOMPARE(texte, (QStringList{u"Marktvergleich – Preise bei Händlern finden …"_s, u"Bei Händler suchen …"_s,
                               u"Weitere Quelle hinzufügen …"_s, u"—"_s, u"Händlerquelle bearbeiten …"_s,
                               u"Auswahl: Preisbasis / MwSt. ändern …"_s, u"Markt / Profil zuweisen …"_s,
                               u"Löschen …"_s, u"—"_s, u"Alle angezeigten auswählen"_s, u"Auswahl aufheben"_s,
                               u"Auswahl umkehren"_s, u"Änderungen gesehen"_s}));
  // The index counts separators too. Positions 3 and 8 are separators here and hold no entry, so
  // they must not be passed.
  const auto zustand = [&](int i) { return eintraege.at(std::size_t(i))->zustand; };
  using Z = std::variant<bool, QString>;
  // The market comparison is available without a marked source, while the entries that need a
  // source carry a reason worded for their own command.
  QCOMPARE(zustand(0), Z(true));
  QCOMPARE(zustand(1), Z(u"Bitte zuerst in der Liste den Artikel auswählen, der bei einem Händler gesucht werden soll."_s));
  QCOMPARE(zustand(2), Z(u"Bitte zuerst in der Liste den Artikel auswählen, zu dem eine weitere Händler-Adresse gehören soll."_s));
  QCOMPARE(zustand(4), Z(u"Bitte zuerst in der Liste den Artikel auswählen, der bearbeitet werden soll."_s));
  QCOMPARE(zustand(6), Z(u"Bitte zuerst in der Liste den Artikel auswählen, dem ein Markt zugewiesen werden soll."_s));
  QCOMPARE(zustand(7), Z(u"Bitte zuerst in der Liste den Artikel auswählen, der gelöscht werden soll."_s));
  QCOMPARE(zustand(9), Z(true));  // three rows are shown
  // Nothing is ticked or selected, so there is nothing to clear, although the neighbouring entry
  // for selecting the shown rows is available.
  QCOMPARE(zustand(10), Z(u"Es ist nichts ausgewählt."_s));
  // The fixture leaves the changed flag unset for the three sources, so there is nothing to
  // acknowledge.
  QCOMPARE(zustand(12), Z(u"Seit der letzten Abfrage hat sich kein Wert geändert."_s));

  // The box for an unavailable "Löschen …" is titled "Löschen".
  std::unique_ptr<QMenu> menue(f->_menue_bauen(eintraege));
  _antworter->knopf(QMessageBox::Ok, Art::information, u"Löschen"_s);
  // Position 7 is "Löschen …" in the list compared above. It is unavailable, so triggering it
  // opens the explaining box and deletes nothing.
  menue->actions().at(7)->trigger();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().at(0).titel, u"Löschen"_s);
}

void TestMainwindowMenues::zeilenmenue_mit_haken() {
  const std::vector<qint64> ids = drei_quellen();
  // Has to come before fenster(), because it writes through the fixture connection.
  als_geaendert(bestand(), ids[1]);
  auto f = fenster();
  // Check marks win over the selection, whatever row is selected.
  f->tabelle->selectRow(zeile_von(*f, ids[2]));
  // The quark is selected while milk and butter are ticked. The expected count of 2 shows that the
  // selected row is not added to the ticked ones.
  haken(*f, {ids[0], ids[1]});
  const Hauptfenster::Menueeintraege eintraege = f->_eintraege_zeilenmenue();
  QCOMPARE(eintraege.at(0)->text, u"Auswahl aktualisieren (2)"_s);
  QCOMPARE(eintraege.at(1)->text, u"Auswahl schnell aktualisieren – nur Preise (2)"_s);
  QCOMPARE(eintraege.at(2)->text, u"Im Browser ansehen"_s);
  // With a marked source the update and browser entries lead the menu, and this separator closes
  // their group.
  QVERIFY(!eintraege.at(3));
  using Z = std::variant<bool, QString>;
  QCOMPARE(eintraege.at(0)->zustand, Z(true));
  QCOMPARE(eintraege.at(2)->zustand, Z(true));
  // The last entry acknowledges changes. It is available because the butter was flagged before the
  // window opened.
  QCOMPARE(eintraege.back()->zustand, Z(true));  // one source is changed

  // Two checked rows are not one meant row; the others need only a marked source.
  for (const auto& e : eintraege) {
    // A separator is an empty optional and must be skipped before its members are read.
    if (!e) continue;
    if (e->text == u"Händlerquelle bearbeiten …"_s) QVERIFY(std::holds_alternative<QString>(e->zustand));
    if (e->text == u"Löschen …"_s || e->text == u"Markt / Profil zuweisen …"_s) QCOMPARE(e->zustand, Z(true));
  }

  // During a run the update entries explain the running query.
  f->lauf = new Abfragelauf({}, 2500, 45, 800, 9000, f.get());  // never started
  // A run that is merely set already counts as running. The entries have to be built again,
  // because the list made above keeps the states from before the run.
  const Hauptfenster::Menueeintraege waehrend = f->_eintraege_zeilenmenue();
  const Z laeuft(u"Es läuft bereits eine Abfrage. Bitte abwarten oder über „Abbrechen“ beenden."_s);
  QCOMPARE(waehrend.at(0)->zustand, laeuft);
  QCOMPARE(waehrend.at(1)->zustand, laeuft);
}

// Three retailers share number 100 and form one group; the butter with number 200 stands apart, so
// the table holds a group row with three sources and another row.
void TestMainwindowMenues::zeilenmenue_gruppen() {
  Datenbank& db = bestand();
  quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.laden.test/p/1"_s);
  quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.markt.test/p/1"_s);
  quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.dritter.test/p/1"_s);
  quelle_anlegen(db, u"200"_s, u"Butter 250 g"_s, u"https://www.laden.test/p/2"_s);
  // Keeps the grouped view, which the next check confirms; the rest of the test depends on it.
  auto f = fenster(false);
  QCOMPARE(f->_ansicht(), u"gruppe"_s);
  int gruppe = -1;
  for (int z = 0; z < f->tabelle->rowCount(); ++z)
    if (f->tabelle->item(z, 0) && f->tabelle->item(z, 0)->data(liste::ROLLE_IDS).toList().size() == 3) gruppe = z;
  // The group is recognised by its list of three source ids, not by its position. If none was
  // found, the selection below would work on row -1.
  QVERIFY(gruppe >= 0);
  f->tabelle->selectRow(gruppe);
  // One selected row stands for three sources, and the commands work on the sources.
  QCOMPARE(f->_markierte_ids().size(), std::size_t(3));

  const Hauptfenster::Menueeintraege eintraege = f->_eintraege_zeilenmenue();
  // " (n)" counts the sources of the marked group, not the rows.
  QCOMPARE(eintraege.at(0)->text, u"Auswahl aktualisieren (3)"_s);
  using Z = std::variant<bool, QString>;
  // The checks in the loop run only for entries that are found. These flags make the test fail if
  // an entry is missing or renamed, instead of passing without a comparison.
  bool profil_gesehen = false, stamm_gesehen = false;
  for (const auto& e : eintraege) {
    if (!e) continue;
    if (e->text == u"Markt / Profil zuweisen …"_s) {
      profil_gesehen = true;
      QCOMPARE(e->zustand,
               Z(u"Das geht nur in der Ansicht „einzelne Quellen“ – oben in der Filterzeile umschalten."_s));
    }
    if (e->text == u"Stammdaten bearbeiten …"_s) {
      stamm_gesehen = true;
      QCOMPARE(e->zustand, Z(true));
    }
  }
  QVERIFY(profil_gesehen);
  QVERIFY(stamm_gesehen);
}

// A click outside the selection replaces it with the clicked row, and a click inside keeps it.
// Below the last row nothing is hit, so the selection stays as it was.
void TestMainwindowMenues::rechtsklick_auswahl_data() {
  QTest::addColumn<QList<int>>("vorher");  // selected rows before the click
  QTest::addColumn<int>("ziel");           // clicked row, -1 below the last row
  QTest::addColumn<QList<int>>("nachher");
  QTest::newRow("ausserhalb") << QList<int>{0, 1} << 2 << QList<int>{2};
  QTest::newRow("innerhalb") << QList<int>{0, 1} << 1 << QList<int>{0, 1};
  QTest::newRow("unter_der_letzten") << QList<int>{0, 1} << -1 << QList<int>{0, 1};
  QTest::newRow("ohne_auswahl") << QList<int>{} << 0 << QList<int>{0};
}

void TestMainwindowMenues::rechtsklick_auswahl() {
  QFETCH(QList<int>, vorher);
  QFETCH(int, ziel);
  QFETCH(QList<int>, nachher);
  drei_quellen();
  auto f = fenster();
  // Cell positions need a window that is laid out, and the size must leave free space below three
  // rows for the case "unter_der_letzten".
  f->resize(1400, 900);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QCOMPARE(f->tabelle->rowCount(), 3);
  // Starts from a known state, so a row selected while the window was built cannot affect the
  // result.
  f->tabelle->clearSelection();
  for (int z : vorher)
    f->tabelle->setRangeSelected(QTableWidgetSelectionRange(z, 0, z, f->tabelle->columnCount() - 1), true);

  QPoint punkt;
  if (ziel >= 0) {
    punkt = f->tabelle->visualRect(f->tabelle->model()->index(ziel, 2)).center();
  } else {
    // Row 2 is the last of three. The point lies 20 pixels below its lower edge, and the check
    // that follows makes sure it is still inside the visible area.
    const QRect letzte = f->tabelle->visualRect(f->tabelle->model()->index(2, 2));
    punkt = QPoint(letzte.center().x(), letzte.bottom() + 20);
    QVERIFY(f->tabelle->viewport()->rect().contains(punkt));
  }
  // The call returns once the popup is closed, so the selection read afterwards is the one the
  // menu was built for.
  const std::vector<Menuezeile> zeilen = popup_abfangen([&] { f->artikelmenue_zeigen(punkt); });
  QVERIFY(zeile_mit(zeilen, u"Marktvergleich"_s));

  // Collected in ascending order, as the expected lists are written, and a row counts only if it
  // is selected across its columns.
  QList<int> gewaehlt;
  for (int z = 0; z < 3; ++z)
    if (f->tabelle->selectionModel()->isRowSelected(z, QModelIndex())) gewaehlt << z;
  QCOMPARE(gewaehlt, nachher);
  // The menu counted what was meant after the click.
  if (!nachher.isEmpty()) {
    const Menuezeile* aktualisieren = zeile_mit(zeilen, u"Auswahl aktualisieren"_s);
    QVERIFY(aktualisieren);
    // In the case "ausserhalb" two rows were selected before the click, yet the menu must say (1);
    // in "innerhalb" it says (2). The selection is therefore adjusted before the entries are
    // built.
    QCOMPARE(aktualisieren->text, u"Auswahl aktualisieren ("_s + QString::number(nachher.size()) + u')');
  }
}

// ---- query-mode menu ---------------------------------------------------------------------------

void TestMainwindowMenues::abfragemenue() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  haken(*f, {ids[0]});
  // A point at the left edge, one button height down, where a menu hangs below its button.
  const QPoint unten(0, f->btn_alle->height());

  std::vector<Menuezeile> zeilen = popup_abfangen([&] { f->preisabfrage_menue(unten); });
  QCOMPARE(texte_von(zeilen), (QStringList{u"Alle vollständig aktualisieren"_s, u"Alle schnell – nur Preise"_s, u"—"_s,
                                            u"Auswahl vollständig aktualisieren (1)"_s,
                                            u"Auswahl schnell – nur Preise (1)"_s}));
  // The bold font sets the full update apart from the quick one.
  QVERIFY(zeilen[0].fett);
  QVERIFY(!zeilen[1].fett);
  QCOMPARE(zeilen[0].tipp,
           u"Alle eingerichteten Felder lesen, bei Bedarf nachladen und Preisnachweise erstellen."_s);
  for (const Menuezeile& z : zeilen)
    if (!z.trenner) QVERIFY2(z.an, qPrintable(z.text));

  // Unlike the reason menus, unavailable entries are greyed out: nothing marked …
  f->tabelle->item(zeile_von(*f, ids[0]), 0)->setCheckState(Qt::Unchecked);
  // Unticking alone is not enough: without check marks a selected row would count as marked.
  f->tabelle->clearSelection();
  zeilen = popup_abfangen([&] { f->preisabfrage_menue(unten); });
  QVERIFY(zeilen[0].an);
  // The count stays in the text even at zero; the state of the entry tells that it cannot be used.
  QCOMPARE(zeilen[3].text, u"Auswahl vollständig aktualisieren (0)"_s);
  QVERIFY(!zeilen[3].an);
  QVERIFY(!zeilen[4].an);

  // … and during a run all four.
  haken(*f, {ids[0]});
  // The source is ticked again, so the two selection entries would be available. That they are not
  // can then come only from the run.
  f->lauf = new Abfragelauf({}, 2500, 45, 800, 9000, f.get());  // never started
  zeilen = popup_abfangen([&] { f->preisabfrage_menue(unten); });
  for (const Menuezeile& z : zeilen)
    if (!z.trenner) QVERIFY2(!z.an, qPrintable(z.text));
}

// ---- product page ------------------------------------------------------------------------------

void TestMainwindowMenues::adresse_oeffnen_data() {
  QTest::addColumn<QString>("adresse");
  QTest::addColumn<bool>("geoeffnet");
  QTest::addColumn<QString>("meldung");
  // A refused address is repeated unchanged after this sentence, so the user sees what was not
  // opened.
  const QString nicht = u"Nicht geöffnet – nur http- und https-Adressen werden im Browser geöffnet: "_s;
  QTest::newRow("https") << u"https://www.laden.test/p/1?x=1"_s << true
                         << u"Im Standardbrowser geöffnet: https://www.laden.test/p/1?x=1"_s;
  QTest::newRow("http") << u"http://laden.test/a"_s << true << u"Im Standardbrowser geöffnet: http://laden.test/a"_s;
  // The scheme is recognised regardless of case, and the message keeps the spelling of the input.
  QTest::newRow("gross_geschrieben") << u"HTTPS://LADEN.TEST/A"_s << true
                                     << u"Im Standardbrowser geöffnet: HTTPS://LADEN.TEST/A"_s;
  QTest::newRow("datei") << u"file:///etc/passwd"_s << false << nicht + u"file:///etc/passwd"_s;
  QTest::newRow("skript") << u"javascript:alert(1)"_s << false << nicht + u"javascript:alert(1)"_s;
  QTest::newRow("eigenes_schema") << u"steam://run/1"_s << false << nicht + u"steam://run/1"_s;
  // Without a scheme the address is refused; none is filled in for it.
  QTest::newRow("relativ") << u"//laden.test/p"_s << false << nicht + u"//laden.test/p"_s;
  // The right scheme is not enough, a host has to be there as well.
  QTest::newRow("ohne_host") << u"https:///p"_s << false << nicht + u"https:///p"_s;
  // Blanks count as no address, which gives a message of its own instead of the one about schemes.
  QTest::newRow("leer") << u"  "_s << false << u"Zu diesem Artikel ist keine Adresse hinterlegt."_s;
}

void TestMainwindowMenues::adresse_oeffnen() {
  QFETCH(QString, adresse);
  QFETCH(bool, geoeffnet);
  QFETCH(QString, meldung);
  auto f = fenster();
  f->_adresse_oeffnen(adresse);
  // The list must stay empty for a refused address; the message alone would not prove that nothing
  // was passed on.
  QCOMPARE(_geoeffnet.size(), std::size_t(geoeffnet ? 1 : 0));
  // The first four letters cover both schemes, since "https" cut to four is "http".
  if (geoeffnet) QCOMPARE(_geoeffnet[0].scheme().toLower().left(4), u"http"_s);
  QCOMPARE(f->meldung->text(), meldung);
}

void TestMainwindowMenues::artikelseite_der_markierung() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  // Nothing marked: no address.
  QCOMPARE(f->_erste_adresse(), QString());
  // With nothing marked the command ends in a message in the status line and does not ask
  // anything.
  f->artikelseite_oeffnen();
  QCOMPARE(f->meldung->text(), u"Zu diesem Artikel ist keine Adresse hinterlegt."_s);
  QVERIFY(_geoeffnet.empty());

  haken(*f, {ids[1], ids[2]});
  // Of two ticked sources the first one gives the address, here the butter.
  QCOMPARE(f->_erste_adresse(), u"https://www.laden.test/p/2"_s);
  f->artikelseite_oeffnen();
  QCOMPARE(_geoeffnet.size(), std::size_t(1));
  QCOMPARE(_geoeffnet[0], QUrl(u"https://www.laden.test/p/2"_s));

  // A stored address of another scheme never reaches the desktop.
  f->db->con.ausfuehren(u"UPDATE artikel SET url = 'file:///home/x/.ssh/id_rsa' WHERE id = ?"_s, {ids[1]});
  f->db->con.commit();
  // The source is still ticked and the table was not reloaded here, so the address has to come
  // from the store at the time of the call.
  f->artikelseite_oeffnen();
  // Still 1 from the first opening: the new address was not passed on.
  QCOMPARE(_geoeffnet.size(), std::size_t(1));
  QVERIFY(f->meldung->text().startsWith(u"Nicht geöffnet"_s));

  // An empty stored address: the row menu explains instead of opening.
  f->db->con.ausfuehren(u"UPDATE artikel SET url = '' WHERE id = ?"_s, {ids[1]});
  f->db->con.commit();
  QCOMPARE(f->_erste_adresse(), QString());
  // The source is still marked, so the browser entry exists at position 2; what it lacks is the
  // address.
  const Hauptfenster::Menueeintraege eintraege = f->_eintraege_zeilenmenue();
  QCOMPARE(eintraege.at(2)->text, u"Im Browser ansehen"_s);
  QCOMPARE(eintraege.at(2)->zustand,
           (std::variant<bool, QString>(u"Zu diesem Artikel ist keine Adresse hinterlegt."_s)));
}

// ---- home currency -----------------------------------------------------------------------------

void TestMainwindowMenues::heimwaehrung_data() {
  QTest::addColumn<QString>("land");
  QTest::addColumn<QString>("zeichen");
  // The null string stands for a setting that is not written at all, unlike the next row, which
  // stores blanks.
  QTest::newRow("ungesetzt") << QString() << u"€"_s;
  QTest::newRow("leer") << u"  "_s << u"€"_s;
  // Blanks around the country code and its case are ignored, so " ch " gives the same as "CH".
  QTest::newRow("schweiz_klein") << u" ch "_s << u"CHF"_s;
  QTest::newRow("usa") << u"US"_s << u"$"_s;
  QTest::newRow("oesterreich") << u"AT"_s << u"€"_s;
  // An unknown country falls back to the euro, just as a missing one does.
  QTest::newRow("unbekannt") << u"XX"_s << u"€"_s;
}

void TestMainwindowMenues::heimwaehrung() {
  QFETCH(QString, land);
  QFETCH(QString, zeichen);
  // Tests for null and not for empty, so that the row with blanks does reach the store.
  if (!land.isNull()) bestand().einstellung_setzen(u"markt_land"_s, land);
  auto f = fenster();
  QCOMPARE(f->_heim_waehrung(), zeichen);
  // A closed store is a failure like any other.
  f->db->con.schliessen();
  // The lookup falls back to the euro instead of throwing. The row "usa" shows it best: the dollar
  // before closing becomes the euro afterwards.
  QCOMPARE(f->_heim_waehrung(), u"€"_s);
}

void TestMainwindowMenues::sanduhr() {
  auto f = fenster();
  // The window must not leave an override cursor behind after it is built, or the checks below
  // would see a foreign one.
  QVERIFY(!QGuiApplication::overrideCursor());
  // Left by an error, the scope restores the cursor that was there before.
  QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
  try {
    // The returned object has to be kept in a variable, because the wait cursor lasts as long as
    // it lives. A discarded result would end the scope at once.
    const auto uhr = f->_sanduhr();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Leaves the block by an exception, so the cursor can only be restored by the destructor of
    // the scope object.
    throw std::runtime_error("Abbruch");
  } catch (const std::runtime_error&) {
  }
  QVERIFY(QGuiApplication::overrideCursor());
  QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  // Override cursors are stacked. This removes the one the test set itself, and an empty stack
  // afterwards shows that the scope took off exactly its own.
  QGuiApplication::restoreOverrideCursor();
  QVERIFY(!QGuiApplication::overrideCursor());
}

// ---- undo --------------------------------------------------------------------------------------

void TestMainwindowMenues::zuruecknehmen() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  QVERIFY(!f->btn_zurueck->isEnabled());
  QCOMPARE(f->btn_zurueck->toolTip(), u"Es gibt nichts zurückzunehmen."_s);

  // Nothing to undo: no question.
  f->schritt_zurueck();
  QVERIFY(_antworter->anfragen().isEmpty());

  // The snapshot must be taken before the change, since undoing writes back the values it holds.
  const std::shared_ptr<Schritt> schritt = f->_schritt_merken(u"Zwei umbenannt"_s, std::vector<qint64>{ids[0], ids[1]});
  QVERIFY(!f->btn_zurueck->isEnabled());  // taking a step alone does not refresh the button
  f->db->con.ausfuehren(u"UPDATE artikel SET bezeichnung = 'Neu' WHERE id IN (?, ?)"_s, {ids[0], ids[1]});
  f->db->con.commit();
  // Closing the step after the commit is what makes it available: the button becomes active and
  // its tooltip names the step.
  f->_schritt_abschliessen(schritt);
  QVERIFY(f->btn_zurueck->isEnabled());
  QCOMPARE(f->btn_zurueck->toolTip(), u"Zurücknehmen: Zwei umbenannt (Strg+Z)"_s);

  // Any answer but Yes leaves everything.
  _antworter->knopf(QMessageBox::No, Art::frage, u"Rückgängig"_s);
  f->schritt_zurueck();
  QCOMPARE(f->db->artikel(ids[0])->text(u"bezeichnung"_s), u"Neu"_s);
  // A declined question leaves the step on the stack, so the same undo can be asked for again
  // below.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
  QCOMPARE(_antworter->anfragen().at(0).text, u"Diesen Vorgang zurücknehmen?\n\n  Zwei umbenannt"_s);
  // Yes is the preselected button, so the Enter key confirms the undo.
  QCOMPARE(_antworter->anfragen().at(0).standard_vorgabe, QMessageBox::Yes);

  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Rückgängig"_s);
  // Both names come back from the snapshot. As it was the only step, the button is inactive again
  // afterwards.
  f->schritt_zurueck();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(f->db->artikel(ids[0])->text(u"bezeichnung"_s), u"Vollmilch 1 l"_s);
  QCOMPARE(f->db->artikel(ids[1])->text(u"bezeichnung"_s), u"Butter 250 g"_s);
  QCOMPARE(f->meldung->text(), u"Zurückgenommen: Zwei umbenannt"_s);
  QVERIFY(!f->btn_zurueck->isEnabled());
  QCOMPARE(f->btn_zurueck->toolTip(), u"Es gibt nichts zurückzunehmen."_s);
  // The table shows the restored names.
  bool gefunden = false;
  // Searches every cell, so the test does not depend on the column that shows the name.
  for (int z = 0; z < f->tabelle->rowCount(); ++z)
    for (int s = 0; s < f->tabelle->columnCount(); ++s)
      if (f->tabelle->item(z, s) && f->tabelle->item(z, s)->text() == u"Vollmilch 1 l"_s) gefunden = true;
  QVERIFY(gefunden);
}

void TestMainwindowMenues::zurueck_fehler_bleibt_im_programm() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  const std::shared_ptr<Schritt> schritt = f->_schritt_merken(u"Etwas"_s, std::vector<qint64>{ids[0]});
  // Nothing was changed in between, yet the step is kept: the stack does not compare the snapshot
  // with the store.
  f->_schritt_abschliessen(schritt);
  // A write-back that the store refuses: the step stays and the status line says why.
  f->db->con.skript(u"CREATE TRIGGER gesperrt BEFORE UPDATE ON artikel BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"_s);
  f->db->con.commit();
  _antworter->knopf(QMessageBox::Yes, Art::frage);
  // The trigger makes an update of the table fail, even one that writes the same values. The error
  // must be caught inside this call, as an exception would end the test here.
  f->schritt_zurueck();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(f->meldung->text().startsWith(u"Zurücknehmen fehlgeschlagen: "_s));
  // A failed undo does not use up the step, so it can be repeated once the store accepts the
  // change.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
}

// ---- profile assignment ------------------------------------------------------------------------

void TestMainwindowMenues::profil_zuweisen_und_zuruecknehmen() {
  Datenbank& db = bestand();
  QVERIFY(db.profil_anlegen(u"Markt Nord"_s).first);
  QVERIFY(db.profil_anlegen(u"Markt Süd"_s).first);
  // One source per profile, so that undoing must restore three different values; a common value
  // for the whole step would be noticed.
  const std::vector<qint64> ids{
      quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.laden.test/p/1"_s, u"Standard"_s),
      quelle_anlegen(db, u"200"_s, u"Butter 250 g"_s, u"https://www.laden.test/p/2"_s, u"Markt Nord"_s),
      quelle_anlegen(db, u"300"_s, u"Quark 500 g"_s, u"https://www.laden.test/p/3"_s, u"Markt Süd"_s)};
  // Stays unticked and serves as a control: its profile must not change.
  const qint64 andere = quelle_anlegen(db, u"400"_s, u"Käse"_s, u"https://www.laden.test/p/4"_s, u"Markt Nord"_s);
  auto f = fenster();
  haken(*f, ids);

  _antworter->text(u"Markt Süd"_s, Art::auswahl, u"Markt / Profil zuweisen"_s);
  f->profil_zuweisen();
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& frage = _antworter->anfragen().at(0);
  QCOMPARE(frage.text, u"Welches Profil sollen die 3 markierten Artikel verwenden?"_s);
  // The choices are the profile names of the store, and the list cannot be edited, so a name
  // without a profile cannot be entered.
  QCOMPARE(frage.eintraege, f->db->profilnamen());
  QCOMPARE(frage.aktuell, 0);
  QVERIFY(!frage.editierbar);

  // This includes the quark, which was in this profile before. It still counts among the 3 in the
  // message.
  for (qint64 id : ids) QCOMPARE(Datenbank::profil_von(*f->db->artikel(id)), u"Markt Süd"_s);
  QCOMPARE(Datenbank::profil_von(*f->db->artikel(andere)), u"Markt Nord"_s);
  QCOMPARE(f->meldung->text(), u"3 Artikel laufen jetzt über das Profil „Markt Süd“."_s);
  // The description kept with the step is the text that the undo question and the button's tooltip
  // show.
  QCOMPARE(f->schritte->naechste_beschreibung(), u"Profil „Markt Süd“ für 3 Artikel gesetzt"_s);
  QVERIFY(f->btn_zurueck->isEnabled());
  // The profile filter list counts anew.
  QVERIFY(f->artikelliste->filter_profil->findText(u"Markt Süd  (3)"_s) >= 0);

  _antworter->knopf(QMessageBox::Yes, Art::frage);
  f->schritt_zurueck();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(Datenbank::profil_von(*f->db->artikel(ids[0])), u"Standard"_s);
  QCOMPARE(Datenbank::profil_von(*f->db->artikel(ids[1])), u"Markt Nord"_s);
  // This value is the same before and after the undo; the two above show the restoring.
  QCOMPARE(Datenbank::profil_von(*f->db->artikel(ids[2])), u"Markt Süd"_s);
  // "Markt Nord" starts with two sources, butter and cheese, drops to one by the assignment and is
  // back at two, so undoing refreshes the filter list as well.
  QVERIFY(f->artikelliste->filter_profil->findText(u"Markt Nord  (2)"_s) >= 0);
}

void TestMainwindowMenues::profil_abbruch_ohne_schritt() {
  Datenbank& db = bestand();
  // A second profile is needed to get as far as the selection; with "Standard" alone a notice
  // appears instead, as the next test shows.
  QVERIFY(db.profil_anlegen(u"Markt Nord"_s).first);
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  haken(*f, {ids[0]});
  _antworter->abbrechen(Art::auswahl);
  f->profil_zuweisen();
  QVERIFY(_antworter->alles_beantwortet());
  // Cancelling must not leave a step behind, or the button would offer to undo something that
  // never happened.
  QVERIFY(f->schritte->stapel.empty());
  QVERIFY(!f->btn_zurueck->isEnabled());
  QCOMPARE(Datenbank::profil_von(*f->db->artikel(ids[0])), u"Standard"_s);
}

void TestMainwindowMenues::profil_ohne_auswahl_oder_zweites_profil() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  // There is only one profile here too, but the missing selection is checked first: a message in
  // the status line and no box.
  f->profil_zuweisen();
  QCOMPARE(f->meldung->text(), u"Bitte zuerst Artikel auswählen – etwa über „Alle angezeigten“."_s);
  QVERIFY(_antworter->anfragen().isEmpty());

  haken(*f, {ids[0]});
  // With a source ticked the same call gets further and stops at the single profile.
  _antworter->knopf(QMessageBox::Ok, Art::information, u"Nur ein Profil vorhanden"_s);
  f->profil_zuweisen();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().at(0).text.startsWith(u"Es gibt bisher nur das Profil „Standard“.\n\nEin weiteres"_s));
  QVERIFY(f->schritte->stapel.empty());
}

// ---- acknowledging changes ---------------------------------------------------------------------

void TestMainwindowMenues::quittieren_data() {
  QTest::addColumn<bool>("markiert");
  QTest::addColumn<QString>("meldung");
  QTest::addColumn<int>("noch_geaendert");
  // Without a marked source the command applies to the whole store, so neither of the two changed
  // sources remains.
  QTest::newRow("nichts_markiert") << false << u"Alle Änderungen als gesehen markiert."_s << 0;
  // Two sources are changed and one of them is marked, so one remains changed.
  QTest::newRow("eine_markiert") << true << u"1 Artikel als gesehen markiert."_s << 1;
}

void TestMainwindowMenues::quittieren() {
  QFETCH(bool, markiert);
  QFETCH(QString, meldung);
  QFETCH(int, noch_geaendert);
  const std::vector<qint64> ids = drei_quellen();
  // Two of the three sources are flagged, so a command limited to the marked one can be told from
  // one that covers the store.
  als_geaendert(bestand(), ids[0]);
  als_geaendert(bestand(), ids[1]);
  auto f = fenster();
  if (markiert) haken(*f, {ids[0]});
  f->aenderungen_quittieren();
  QCOMPARE(f->meldung->text(), meldung);
  QCOMPARE(f->db->anzahl_geaendert(), qint64(noch_geaendert));
  QCOMPARE(f->schritte->naechste_beschreibung(), u"Änderungsmarkierungen zurückgesetzt"_s);
  // The snapshot covers all sources when nothing was marked, else the marked one.
  QCOMPARE(f->schritte->stapel.back()->artikel.size(), std::size_t(markiert ? 1 : 3));
  QVERIFY(f->btn_zurueck->isEnabled());

  _antworter->knopf(QMessageBox::Yes, Art::frage);
  f->schritt_zurueck();
  // Undoing brings the flags back in both cases: from 0 to 2 for the whole store and from 1 to 2
  // for a single source.
  QCOMPARE(f->db->anzahl_geaendert(), qint64(2));
}

// ---- openers -----------------------------------------------------------------------------------

void TestMainwindowMenues::fehlende_fenster() {
  drei_quellen();
  auto f = fenster();
  // Nothing was changed, so nothing can be undone; the guards are released.
  QVERIFY(f->schritte->stapel.empty());
  QVERIFY(!f->_maerkte_offen);
  QVERIFY(!f->_shop_oeffnet);
  // A guard that is set makes the call do nothing.
  f->meldung->clear();
  // With the guard set the call must return at once. If it opened the window, it would block here,
  // since nothing in this test closes it.
  f->_shop_oeffnet = true;
  f->shop_oeffnen();
  QCOMPARE(f->meldung->text(), QString());
  f->_shop_oeffnet = false;
}

// The search at one retailer opens from the article's row menu and from the button under the
// details pane's sources, for a marked article once a retailer's search is set up.
void TestMainwindowMenues::suche_bei_einem_haendler() {
  const std::vector<qint64> ids = drei_quellen();
  auto f = fenster();
  // Builds the entries anew on each call, so the result reflects the store at that moment. An
  // empty result means that the entry is missing.
  const auto eintrag = [&f]() -> std::optional<Hauptfenster::Menueeintrag> {
    for (const auto& e : f->_eintraege_artikel())
      if (e && e->text == u"Bei Händler suchen …"_s) return e;
    return std::nullopt;
  };
  // The window is not shown in this test, so plain visibility would be false. This asks whether
  // the button would appear once its tab page does.
  QVERIFY(f->btn_suchen->isVisibleTo(f->detailbereich->detail_reiter->widget(1)));
  f->tabelle->selectRow(zeile_von(*f, ids[1]));
  f->detail_anzeigen();
  using Z = std::variant<bool, QString>;
  // A retailer without a search address is no search set up.
  QVERIFY(f->db->haendler_setzen(u"ohne.test"_s, u"Ohne"_s));
  // The button takes its state when the details are shown, so this call is repeated after each
  // change of the store.
  f->detail_anzeigen();
  QVERIFY(eintrag());
  const Z ohne(u"Für keinen Händler ist eine Suche eingerichtet. Auf dem Reiter „Händler“ einen Händler markieren und "
               u"über „Suche“ einmalig festlegen, wie er durchsucht wird."_s);
  QCOMPARE(eintrag()->zustand, ohne);
  QVERIFY(!f->btn_suchen->isEnabled());
  // Button and menu entry give the same reason, so the explanation can be found at either place.
  QCOMPARE(f->btn_suchen->toolTip(), std::get<QString>(ohne));
  // The third argument is the search address, with {suche} marking the place of the search term.
  // It makes the search available at once, without a restart.
  QVERIFY(f->db->haendler_setzen(u"laden.test"_s, u"Laden"_s, u"https://www.laden.test/suche?q={suche}"_s));
  f->detail_anzeigen();
  QCOMPARE(eintrag()->zustand, Z(true));
  QVERIFY(f->btn_suchen->isEnabled());

  QStringList geoeffnet;
  // Takes the place of running a dialog: it receives the finished dialog, notes its title and
  // article, and returns as if cancelled, so nothing blocks. A dialog of another type would leave
  // no note and fail the comparison.
  f->_dialog_tuer = [&geoeffnet](QDialog& d) {
    if (auto* suche = qobject_cast<SuchDialog*>(&d))
      geoeffnet << suche->windowTitle() + u": "_s + suche->artikel.text(u"bezeichnung"_s);
    return int(QDialog::Rejected);
  };
  std::unique_ptr<QMenu> menue(f->_menue_bauen({eintrag()}));
  menue->actions().at(0)->trigger();
  f->btn_suchen->click();
  // Two identical notes, one from the menu and one from the button: both lead to the same dialog
  // for the selected butter.
  QCOMPARE(geoeffnet, (QStringList{u"Artikel beim Händler suchen: Butter 250 g"_s,
                                   u"Artikel beim Händler suchen: Butter 250 g"_s}));
  QVERIFY(_antworter->anfragen().isEmpty());
}

// Both windows open modally from the main window, and the markets dialog opens the shop window
// in its selected profile; each releases its guard afterwards.
void TestMainwindowMenues::maerkte_und_shopfenster() {
  drei_quellen();
  auto f = fenster();
  QStringList gesehen;
  // A std::function and not a plain lambda variable, because the body passes itself to the next
  // timer. It acts on whichever window is open at the moment and has to outlive the timers that
  // hold a reference to its captures.
  std::function<void()> schliessen = [&] {
    ShopFenster* shop = nullptr;
    ProfileDialog* markt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) {
        if (auto* s = qobject_cast<ShopFenster*>(w)) shop = s;
        if (auto* m = qobject_cast<ProfileDialog*>(w)) markt = m;
      }
    // The shop window is looked at first: when opened from the markets dialog, both are visible
    // and the upper one has to close first.
    if (shop) {
      gesehen << u"ShopFenster"_s;
      shop->reject();
    } else if (markt && gesehen.isEmpty()) {
      gesehen << u"ProfileDialog"_s;
      // Has to be queued before the shop window opens, because the call below does not return
      // until that window is closed.
      QTimer::singleShot(20, schliessen);
      markt->haendlerwahl->setCurrentIndex(1);
      markt->haendler_oeffnen();  // modal: returns once the timer closed the shop window
      markt->reject();
    } else {
      // Also reached while the markets dialog waits for its shop window: gesehen is no longer
      // empty then, so the dialog is not handled a second time.
      QTimer::singleShot(20, schliessen);  // the window is still being built
    }
  };
  // Fires only once an event loop runs, which is the one of the dialog opened by the next line.
  QTimer::singleShot(0, schliessen);
  f->maerkte_verwalten();
  QCOMPARE(gesehen, (QStringList{u"ProfileDialog"_s, u"ShopFenster"_s}));
  QVERIFY(!f->_maerkte_offen);

  // Cleared so that the second part is judged alone: opened directly, the shop window appears
  // without the markets dialog.
  gesehen.clear();
  QTimer::singleShot(0, schliessen);
  f->shop_oeffnen();
  QCOMPARE(gesehen, QStringList{u"ShopFenster"_s});
  QVERIFY(!f->_shop_oeffnet);
}

void TestMainwindowMenues::shop_startpunkt() {
  Datenbank& db = bestand();
  QVERIFY(db.profil_anlegen(u"Markt Nord"_s).first);
  // Article a is in its own profile and b in "Standard", so the results below show whose profile
  // was taken.
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.laden.test/p/1"_s, u"Markt Nord"_s);
  const qint64 b = quelle_anlegen(db, u"200"_s, u"Butter 250 g"_s, u"https://www.laden.test/p/2"_s);
  quelle_anlegen(db, u"300"_s, u"Quark 500 g"_s, u"https://www.markt.test/p/3"_s);
  auto f = fenster();
  using Ziel = std::pair<QString, QString>;

  // Article list, nothing or two marked: empty under "Standard"; one marked: its page and profile.
  QCOMPARE(f->_shop_startpunkt(), Ziel(u"Standard"_s, QString()));
  // Two marked sources do not name one page, so the start point is the same as with none.
  haken(*f, {a, b});
  QCOMPARE(f->_shop_startpunkt(), Ziel(u"Standard"_s, QString()));
  f->tabelle->item(zeile_von(*f, b), 0)->setCheckState(Qt::Unchecked);
  QCOMPARE(f->_shop_startpunkt(), Ziel(u"Markt Nord"_s, u"https://www.laden.test/p/1"_s));

  // Retailers tab: the first source of the selected retailer, or the retailer's home page.
  f->_reiter = u"shops"_s;
  // Fills the retailers table by hand with one selected row. The start point is read from the
  // domain stored in the item's data; the table takes ownership of the item.
  const auto haendler_waehlen = [&](const QString& domain) {
    f->shoptabelle->setRowCount(1);
    auto* e = new QTableWidgetItem(domain);
    e->setData(shopseite::ROLLE_DOMAIN, domain);
    f->shoptabelle->setItem(0, 0, e);
    f->shoptabelle->selectRow(0);
  };
  // The domain is derived from a stored address, so it has the form the program itself uses.
  // Articles a and b both belong to this retailer, and the first one gives page and profile.
  haendler_waehlen(db::domain_von(u"https://www.laden.test/p/1"_s));
  QCOMPARE(f->_shop_startpunkt(), Ziel(u"Markt Nord"_s, u"https://www.laden.test/p/1"_s));
  // No source belongs to this domain, so its home page under "Standard" is used. Article a is
  // still ticked in the article list, which has no effect on this tab.
  haendler_waehlen(u"neu.test"_s);
  QCOMPARE(f->_shop_startpunkt(), Ziel(u"Standard"_s, u"https://neu.test"_s));
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowMenues)
#include "test_mainwindow_menues.moc"

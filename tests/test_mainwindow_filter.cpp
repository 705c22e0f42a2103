// The filter bar of the article list: committed search terms and their chips, removing a
// filter by its chip, resetting, the filter to one result group of the last run, and saving,
// reading, opening and deleting named filter views. Every test builds a small store in a
// private data folder and a silent main window on it.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "db.h"
#include "laufzusammenfassung.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// Drives a silent main window through its own widgets and methods and compares three things: the
// chips in the filter row, the source ids in the table, and the stored setting that holds the
// named views. A test normally calls fenster(), which fills the store through a separate
// connection, closes that and opens the window; the ids of milk, butter and cheese are valid from
// then on. Answers to dialogs must be queued in the answerer before the call that asks. Saved
// views are checked both as raw JSON and as the list the window reads from it.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& name, const QString& url) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = name;
  angaben.url = url;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  return db.artikel_anlegen(angaben);
}

// Counts the chip buttons put into the chip row: each list reload that shows chips adds them anew.
class Chipzaehler : public QObject {
 public:
  // The counter sees events from here on, so create it after the reloads that set up the test. It
  // must not outlive its use as a local: Qt drops the filter when the counter is destroyed.
  explicit Chipzaehler(QWidget* ziel) { ziel->installEventFilter(this); }
  int neu = 0;

 protected:
  bool eventFilter(QObject*, QEvent* ereignis) override {
    // Qt announces a child as soon as it gets its parent. A button given its parent in the
    // constructor is not yet a QPushButton at that moment and the cast yields null, so what is
    // counted are buttons finished first and put into the row afterwards.
    if (ereignis->type() == QEvent::ChildAdded)
      if (qobject_cast<QPushButton*>(static_cast<QChildEvent*>(ereignis)->child())) ++neu;
    // False passes the event on, so watching does not change how the row behaves.
    return false;
  }
};

// Reads the entries of the popup that `ausloesen` opens modally, then closes it.
QStringList popup_texte(const std::function<void()>& ausloesen) {
  QStringList texte;
  // Set at the first sighting: it keeps the texts from being read twice if the timer fires again
  // before the popup is gone, and afterwards it tells an empty menu from no menu.
  bool gesehen = false;
  QTimer wache;
  wache.setInterval(5);
  // A modal popup runs its own event loop, so nothing after `ausloesen()` executes until it
  // closes. The timer fires inside that loop and is what reads the menu and ends it. Capturing
  // locals by reference is fine because the timer dies with this function.
  QObject::connect(&wache, &QTimer::timeout, [&] {
    auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menue) return;
    if (!gesehen) {
      gesehen = true;
      for (QAction* a : menue->actions()) texte << (a->isSeparator() ? u"—"_s : a->text());
    }
    // Closing ends the popup's event loop and lets `ausloesen()` return; without it the test would
    // hang.
    menue->close();
  });
  wache.start();
  ausloesen();
  wache.stop();
  // The marker makes a comparison fail visibly when the call returned without opening a menu,
  // where an empty list could pass for an empty one.
  if (!gesehen) texte << u"<kein Menü>"_s;
  return texte;
}

}  // namespace

// Qt Test runs the private slots in declaration order, initTestCase() once and init() and
// cleanup() around each test. A slot ending in _data fills the table for the test of the same
// name, which then runs once per row, each time with a fresh store.
class TestMainwindowFilter : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void suchchips();
  void mehrere_begriffe_weiten();
  void chip_entfernen_data();
  void chip_entfernen();
  void zuruecksetzen();
  void lauffilter();
  void suche_ansteuern();
  void ansicht_speichern();
  void ansicht_ersetzen_data();
  void ansicht_ersetzen();
  void ansichten_lesen_data();
  void ansichten_lesen();
  void ansichtenmenue();
  void ansicht_oeffnen();
  void ansicht_loeschen();

 private:
  // Declared first and therefore destroyed last, after the answerer and any fixture store still
  // open in this folder. The folder is made once for the whole run, the answerer anew for each
  // test.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;  // the fixture store, closed before the window opens
  qint64 _milch = 0, _butter = 0, _kaese = 0;

  // Opens the fixture store on the first call and hands out the same one until `_db` is reset.
  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  // Milk and cheese at one retailer, butter at another; the flat view.
  std::unique_ptr<Hauptfenster> fenster() {
    Datenbank& db = bestand();
    _milch = quelle_anlegen(db, u"100"_s, u"Vollmilch 1 l"_s, u"https://www.laden.test/p/1"_s);
    _butter = quelle_anlegen(db, u"200"_s, u"Butter 250 g"_s, u"https://www.markt.test/p/2"_s);
    _kaese = quelle_anlegen(db, u"300"_s, u"Bergkäse"_s, u"https://www.laden.test/p/3"_s);
    // The reference `db` is dead from here on; a test that needs the store later goes through the
    // window's own `f->db`.
    _db.reset();
    auto f = std::make_unique<Hauptfenster>(true);
    // Tests rely on this choice: the reset test expects "einzeln" to survive, and the save test
    // expects it in the stored JSON.
    f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"einzeln"_s));
    return f;
  }
  // Walks the layout from first to last, so the result is in display order, which the text
  // comparisons depend on. Items without a button, such as spacers, are skipped. Fetch the list
  // again after anything that reloads the table, since a reload builds the chips anew.
  static QList<QPushButton*> chips(Hauptfenster& f) {
    QList<QPushButton*> knoepfe;
    for (int i = 0; i < f.artikelliste->filterchips->zeile->count(); ++i)
      if (auto* k = qobject_cast<QPushButton*>(f.artikelliste->filterchips->zeile->itemAt(i)->widget())) knoepfe << k;
    return knoepfe;
  }
  static QStringList chiptexte(Hauptfenster& f) {
    QStringList texte;
    for (QPushButton* k : chips(f)) texte << k->text();
    return texte;
  }
  // Matches by the start of the text; null means no such chip, which callers can test directly.
  static QPushButton* chip(Hauptfenster& f, const QString& anfang) {
    for (QPushButton* k : chips(f))
      if (k->text().startsWith(anfang)) return k;
    return nullptr;
  }
  // Collects ids into a set, so the sort order of the table plays no part in comparisons. Column 0
  // carries the id; a row without an item there is left out, while a row that is merely hidden
  // would still count.
  static std::set<qint64> gezeigt(Hauptfenster& f) {
    std::set<qint64> ids;
    for (int z = 0; z < f.tabelle->rowCount(); ++z)
      if (const QTableWidgetItem* e = f.tabelle->item(z, 0)) ids.insert(e->data(liste::ROLLE_ID).toLongLong());
    return ids;
  }
  // A failed QVERIFY2 returns from this helper only: the test is marked as failed but its next
  // lines still run, with the box left on its former entry.
  static void waehlen(QComboBox* feld, const QString& wert) {
    const int stelle = feld->findData(wert);
    QVERIFY2(stelle >= 0, qPrintable(wert));
    feld->setCurrentIndex(stelle);
  }
  // Derived with the program's own function instead of being spelled out, so the tests do not
  // depend on how a host name is shortened.
  static QString laden() { return db::domain_von(u"https://www.laden.test/p/1"_s); }
  // Returns the raw text. The fallback means that "[]" is also what a test sees when no view was
  // ever saved.
  static QString gespeichert(Hauptfenster& f) { return f.db->einstellung(u"filter_ansichten"_s, u"[]"_s); }
};

void TestMainwindowFilter::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  // The expected captions and messages are German literals, so the language has to be fixed before
  // the first window is built.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowFilter::init() {
  // Works on a closed store: the window is a local of the previous test and already gone, and
  // cleanup() has dropped the fixture connection. If this check fails, Qt Test skips the test
  // function.
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowFilter::cleanup() {
  // Runs after a failed test too, so a store left open by a test that stopped early is closed
  // before init() removes the file.
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- search terms and chips --------------------------------------------------------------------

void TestMainwindowFilter::suchchips() {
  auto f = fenster();
  // isHidden() asks for the widget's own hide state. isVisible() would be no use here, because it
  // is false for every child of a window that was never shown.
  QVERIFY(f->artikelliste->filterchips->isHidden());
  QVERIFY(chips(*f).isEmpty());

  // Setting the text is enough: the chip is there at once, without Enter, and shows the term as
  // typed. Only committing it folds the case.
  f->artikelliste->suche->setText(u"Milch"_s);
  QCOMPARE(chiptexte(*f), QStringList{u"Suche: Milch  ×"_s});
  QVERIFY(!f->artikelliste->filterchips->isHidden());
  QPushButton* k = chips(*f).front();
  QCOMPARE(k->toolTip(), u"Diesen Filter entfernen"_s);
  QCOMPARE(k->property("rolle").toString(), u"filterchip"_s);
  QCOMPARE(k->maximumWidth(), 260);

  // Enter commits the term in lower case and empties the field.
  QTest::keyClick(f->artikelliste->suche, Qt::Key_Return);
  QCOMPARE(f->artikelliste->suche->text(), QString());
  QCOMPARE(f->artikelliste->_suchbegriffe, QStringList{u"milch"_s});
  QCOMPARE(chiptexte(*f), QStringList{u"Suche: milch  ×"_s});
  QCOMPARE(gezeigt(*f), std::set<qint64>{_milch});

  // The same word in other letter case: no second chip, and Enter adds no second term.
  f->artikelliste->suche->setText(u"  MILCH "_s);
  QCOMPARE(chiptexte(*f), QStringList{u"Suche: milch  ×"_s});
  QTest::keyClick(f->artikelliste->suche, Qt::Key_Return);
  QCOMPARE(f->artikelliste->_suchbegriffe, QStringList{u"milch"_s});
  // An empty field commits nothing.
  QTest::keyClick(f->artikelliste->suche, Qt::Key_Return);
  QCOMPARE(f->artikelliste->_suchbegriffe, QStringList{u"milch"_s});
  QVERIFY(f->artikelliste->btn_filter_weg->isEnabled());
}

void TestMainwindowFilter::mehrere_begriffe_weiten() {
  auto f = fenster();
  QCOMPARE(gezeigt(*f).size(), std::size_t(3));
  f->artikelliste->suche->setText(u"milch"_s);
  f->_such_begriff_festschreiben();
  f->artikelliste->suche->setText(u"Butter"_s);
  f->_such_begriff_festschreiben();
  QCOMPARE(f->artikelliste->_suchbegriffe, (QStringList{u"milch"_s, u"butter"_s}));
  // Terms widen the result: a row needs to match one of them. Requiring both would leave nothing,
  // as no source is called milk and butter at once.
  QCOMPARE(gezeigt(*f), (std::set<qint64>{_milch, _butter}));
  // The live text joins them.
  f->artikelliste->suche->setText(u"käse"_s);
  // "käse" is found inside "Bergkäse", so a term may match in the middle of a word.
  QCOMPARE(gezeigt(*f), (std::set<qint64>{_milch, _butter, _kaese}));
  QCOMPARE(chiptexte(*f), (QStringList{u"Suche: milch  ×"_s, u"Suche: butter  ×"_s, u"Suche: käse  ×"_s}));
}

// The expected text is compared as a beginning only. The retailer row needs that, because the rest
// of its chip comes from the combo box and is checked separately.
void TestMainwindowFilter::chip_entfernen_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("chiptext");
  QTest::newRow("begriff") << u"begriff"_s << u"Suche: milch  ×"_s;
  QTest::newRow("live") << u"live"_s << u"Suche: Milch  ×"_s;
  QTest::newRow("zustand") << u"zustand"_s << u"Zustand: Nur auffällige  ×"_s;
  QTest::newRow("haendler") << u"haendler"_s << u"Händler: "_s;
  QTest::newRow("lauf") << u"lauf"_s << u"Letzte Abfrage: Ergebnis  ×"_s;
}

void TestMainwindowFilter::chip_entfernen() {
  QFETCH(QString, fall);
  QFETCH(QString, chiptext);
  auto f = fenster();
  if (fall == u"begriff"_s) {
    f->artikelliste->suche->setText(u"Milch"_s);
    f->_such_begriff_festschreiben();
  } else if (fall == u"live"_s) {
    f->artikelliste->suche->setText(u"Milch"_s);
  } else if (fall == u"zustand"_s) {
    waehlen(f->artikelliste->filter_zustand, u"pruefen"_s);
  } else if (fall == u"haendler"_s) {
    waehlen(f->artikelliste->filter_shop, laden());
  } else {
    // Writing the member directly triggers nothing, so this branch has to reload the table itself.
    // No name is set either, which is why the chip falls back to "Ergebnis".
    f->artikelliste->_aktiver_lauffilter_ids = std::set<qint64>{_butter};
    f->tabelle_laden();
  }
  QCOMPARE(chips(*f).size(), 1);
  QVERIFY2(chiptexte(*f).front().startsWith(chiptext), qPrintable(chiptexte(*f).front()));
  if (fall == u"haendler"_s) QCOMPARE(chiptexte(*f).front(), u"Händler: "_s + f->artikelliste->filter_shop->currentText() + u"  ×"_s);
  // Proves that the filter was in force before its chip is clicked: the search leaves 1 row, the
  // retailer 2, the run filter 1. Without this, the later check for 3 rows could pass on a filter
  // that never worked.
  QVERIFY(gezeigt(*f).size() < 3);

  chips(*f).front()->click();
  // Gives anything the click has queued the chance to run before the row is inspected.
  QCoreApplication::processEvents();
  QVERIFY(chips(*f).isEmpty());
  QVERIFY(f->artikelliste->filterchips->isHidden());
  QCOMPARE(gezeigt(*f).size(), std::size_t(3));
  QVERIFY(f->artikelliste->_suchbegriffe.isEmpty());
  QCOMPARE(f->artikelliste->suche->text(), QString());
  QCOMPARE(f->artikelliste->filter_zustand->currentIndex(), 0);
  QCOMPARE(f->artikelliste->filter_shop->currentIndex(), 0);
  QVERIFY(!f->artikelliste->_aktiver_lauffilter_ids);
}

void TestMainwindowFilter::zuruecksetzen() {
  auto f = fenster();
  f->artikelliste->suche->setText(u"milch"_s);
  f->_such_begriff_festschreiben();
  f->artikelliste->suche->setText(u"Käse"_s);
  waehlen(f->artikelliste->filter_shop, laden());
  waehlen(f->artikelliste->filter_zustand, u"fehler"_s);
  f->artikelliste->_aktiver_lauffilter_ids = std::set<qint64>{_milch};
  f->artikelliste->_aktiver_lauffilter_name = u"Erfolgreich"_s;
  f->tabelle_laden();
  // One chip each for the committed "milch", the live "Käse", the retailer, the state and the run
  // filter.
  QCOMPARE(chips(*f).size(), 5);

  // One reload at the end: a reload in between would have shown chips of what was still set.
  Chipzaehler zaehler(f->artikelliste->filterchips);
  f->filter_zuruecksetzen();
  QCOMPARE(zaehler.neu, 0);
  QVERIFY(f->artikelliste->_suchbegriffe.isEmpty());
  QCOMPARE(f->artikelliste->suche->text(), QString());
  for (QComboBox* feld : {f->artikelliste->filter_shop, f->artikelliste->filter_bereich, f->artikelliste->filter_profil, f->artikelliste->filter_zustand})
    QCOMPARE(feld->currentIndex(), 0);
  QVERIFY(!f->artikelliste->_aktiver_lauffilter_ids);
  QCOMPARE(f->artikelliste->_aktiver_lauffilter_name, QString());
  QCOMPARE(f->_ansicht(), u"einzeln"_s);  // the view stays
  QVERIFY(!f->artikelliste->btn_filter_weg->isEnabled());
  QCOMPARE(gezeigt(*f).size(), std::size_t(3));
  QVERIFY(!f->artikelliste->_filter_sperre);
}

void TestMainwindowFilter::lauffilter() {
  auto f = fenster();
  // Four cases by hand: a group with a source, an empty one, a second one with a source, and one
  // that has no button in the run summary.
  f->artikelliste->_letzte_lauf_kategorien = {{u"geaendert"_s, {_butter}}, {u"probleme"_s, {}}, {u"auffaellig"_s, {_kaese}},
                                {u"ohne_chip"_s, {_milch}}};
  // The filter takes its name from this caption and drops the count after it: "Preis/Wert geändert
  // 1" becomes "Preis/Wert geändert".
  f->laufzusammenfassung->laufzusammenfassung_knopfe.at(u"geaendert"_s)->setText(u"Preis/Wert geändert  1"_s);
  f->laufzusammenfassung->laufzusammenfassung_knopfe.at(u"auffaellig"_s)->setText(u"Auffällig"_s);
  // Another tab, a live text, a state and a message are set beforehand so that both outcomes show:
  // untouched for a useless group, switched or cleared for a real one.
  f->reiter_waehlen(u"shops"_s);
  f->artikelliste->suche->setText(u"butter"_s);
  f->_such_begriff_festschreiben();
  f->artikelliste->suche->setText(u"x"_s);
  waehlen(f->artikelliste->filter_zustand, u"pruefen"_s);
  f->meldung->setText(u"vorher"_s);

  // An empty or unknown group does nothing.
  for (const QString& schluessel : {u"probleme"_s, u"gibt_es_nicht"_s}) {
    f->_lauf_filter_setzen(schluessel);
    QVERIFY(!f->artikelliste->_aktiver_lauffilter_ids);
    QCOMPARE(f->artikelliste->suche->text(), u"x"_s);
    QCOMPARE(f->_reiter, u"shops"_s);
    QCOMPARE(f->meldung->text(), u"vorher"_s);
  }

  f->_lauf_filter_setzen(u"geaendert"_s);
  QCOMPARE(f->_reiter, u"artikel"_s);
  QCOMPARE(f->artikelliste->suche->text(), QString());
  QCOMPARE(f->artikelliste->filter_zustand->currentIndex(), 0);
  QCOMPARE(f->artikelliste->_suchbegriffe, QStringList{u"butter"_s});  // committed terms stay
  QCOMPARE(f->artikelliste->_aktiver_lauffilter_name, u"Preis/Wert geändert"_s);
  QCOMPARE(f->meldung->text(), u"Ergebnis der letzten Abfrage gefiltert: Preis/Wert geändert"_s);
  QCOMPARE(gezeigt(*f), std::set<qint64>{_butter});
  QVERIFY(chip(*f, u"Letzte Abfrage: Preis/Wert geändert  ×"_s));

  // A further run refills the groups; the filter keeps the sources it was made from.
  f->artikelliste->_letzte_lauf_kategorien[u"geaendert"_s] = {_milch};
  f->tabelle_laden();
  QCOMPARE(gezeigt(*f), std::set<qint64>{_butter});

  // A caption without a count is the name as it stands; a group without a chip is named generally.
  f->_such_begriff_entfernen(u"butter"_s);
  f->_lauf_filter_setzen(u"auffaellig"_s);
  QCOMPARE(f->artikelliste->_aktiver_lauffilter_name, u"Auffällig"_s);
  QCOMPARE(gezeigt(*f), std::set<qint64>{_kaese});
  f->_lauf_filter_setzen(u"ohne_chip"_s);
  QCOMPARE(f->artikelliste->_aktiver_lauffilter_name, u"Letzte Abfrage"_s);
  QCOMPARE(gezeigt(*f), std::set<qint64>{_milch});

  f->_lauf_filter_entfernen();
  QVERIFY(!f->artikelliste->_aktiver_lauffilter_ids);
  QCOMPARE(f->artikelliste->_aktiver_lauffilter_name, QString());
  QCOMPARE(gezeigt(*f).size(), std::size_t(3));
}

void TestMainwindowFilter::suche_ansteuern() {
  auto f = fenster();
  // Keyboard focus exists only in a window on screen, so this test shows its window and waits for
  // it. Selection and focus are then moved away, so that finding them on the field is the work of
  // the call under test.
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  f->artikelliste->suche->setText(u"Milch 1 l"_s);
  f->artikelliste->suche->deselect();
  f->tabelle->setFocus();
  f->_suche_ansteuern();
  QCOMPARE(f->artikelliste->suche->selectedText(), u"Milch 1 l"_s);
  QVERIFY(f->artikelliste->suche->hasFocus());
}

// ---- saved views -------------------------------------------------------------------------------

void TestMainwindowFilter::ansicht_speichern() {
  auto f = fenster();
  f->artikelliste->suche->setText(u"butter"_s);
  f->_such_begriff_festschreiben();
  f->artikelliste->suche->setText(u"  Milch "_s);
  waehlen(f->artikelliste->filter_shop, laden());
  waehlen(f->artikelliste->filter_zustand, u"pruefen"_s);

  // Cancel and an empty name change nothing.
  _antworter->abbrechen(Art::text).text(u"   "_s, Art::text);
  f->filteransicht_speichern();
  f->filteransicht_speichern();
  QCOMPARE(gespeichert(*f), u"[]"_s);

  _antworter->text(u"  Milch-Sicht "_s, Art::text, u"Ansicht speichern"_s);
  f->filteransicht_speichern();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().last().text, u"Name der Ansicht:"_s);
  // Only the live text is stored, not the committed terms.
  QCOMPARE(gespeichert(*f), u"[{\"name\":\"Milch-Sicht\",\"suche\":\"Milch\",\"shop\":\""_s + laden() +
                                u"\",\"bereich\":\"\",\"profil\":\"\",\"zustand\":\"pruefen\",\"ansicht\":\"einzeln\"}]"_s);
  QCOMPARE(f->meldung->text(), u"Ansicht „Milch-Sicht“ gespeichert."_s);

  // Sorted by the folded name; non-ASCII stays as it is.
  f->artikelliste->filter_zustand->setCurrentIndex(0);
  f->artikelliste->filter_shop->setCurrentIndex(0);
  f->artikelliste->suche->clear();
  _antworter->text(u"Äpfel"_s, Art::text).text(u"beta"_s, Art::text).text(u"Alpha"_s, Art::text);
  f->filteransicht_speichern();
  f->filteransicht_speichern();
  f->filteransicht_speichern();
  QStringList namen;
  for (const auto& a : f->_filteransichten()) namen << a.name;
  // Folding puts "beta" before "Milch-Sicht"; by plain character codes the capital M would come
  // first. "Äpfel" ends up last because ä has a higher code than the ASCII letters, so this is not
  // dictionary order.
  QCOMPARE(namen, (QStringList{u"Alpha"_s, u"beta"_s, u"Milch-Sicht"_s, u"Äpfel"_s}));
  QVERIFY(gespeichert(*f).contains(u"\"name\":\"Äpfel\""_s));
  // Holds only as long as no name saved in this test contains a blank.
  QVERIFY(!gespeichert(*f).contains(u' '));  // compact
}

void TestMainwindowFilter::ansicht_ersetzen_data() {
  QTest::addColumn<QMessageBox::StandardButton>("antwort");
  QTest::newRow("ja") << QMessageBox::Yes;
  QTest::newRow("nein") << QMessageBox::No;
}

void TestMainwindowFilter::ansicht_ersetzen() {
  QFETCH(QMessageBox::StandardButton, antwort);
  auto f = fenster();
  const QString vorher =
      u"[{\"name\":\"Frisch\",\"suche\":\"milch\",\"shop\":\"\",\"bereich\":\"\",\"profil\":\"\",\"zustand\":\"\","
      u"\"ansicht\":\"gruppe\"},{\"name\":\"Zuletzt\",\"suche\":\"\",\"shop\":\"\",\"bereich\":\"\",\"profil\":\"\","
      u"\"zustand\":\"fehler\",\"ansicht\":\"einzeln\"}]"_s;
  f->db->einstellung_setzen(u"filter_ansichten"_s, vorher);
  f->artikelliste->suche->setText(u"käse"_s);

  // "FRISCH" meets the stored "Frisch" because names are compared regardless of case, so a second
  // question follows and needs its own answer.
  _antworter->text(u"FRISCH"_s, Art::text).knopf(antwort, Art::frage, u"Ansicht ersetzen"_s);
  f->filteransicht_speichern();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().last().text, u"Eine Ansicht mit diesem Namen existiert bereits. Ersetzen?"_s);
  if (antwort != QMessageBox::Yes) {
    // Declining must leave the setting identical to the character, not merely equal in content.
    QCOMPARE(gespeichert(*f), vorher);
    return;
  }
  const std::vector<Hauptfenster::Filteransicht> ansichten = f->_filteransichten();
  // Still two entries: the new one took the old one's place and was not appended. It holds the
  // window's present state, "käse" and "einzeln", with nothing left of the stored "milch" and
  // "gruppe".
  QCOMPARE(ansichten.size(), std::size_t(2));
  // Replaced in place, under the name as typed now.
  QCOMPARE(ansichten[0], (Hauptfenster::Filteransicht{u"FRISCH"_s, u"käse"_s, {}, {}, {}, {}, u"einzeln"_s}));
  QCOMPARE(ansichten[1].name, u"Zuletzt"_s);
}

void TestMainwindowFilter::ansichten_lesen_data() {
  QTest::addColumn<QString>("wert");
  QTest::addColumn<QStringList>("namen");
  QTest::newRow("leer") << QString() << QStringList{};
  QTest::newRow("objekt") << u"{}"_s << QStringList{};
  QTest::newRow("kein_json") << u"Ansichten: A, B"_s << QStringList{};
  QTest::newRow("abgebrochen") << u"[{\"name\":\"A\""_s << QStringList{};
  // Of eight entries six are dropped: three are no objects, and three have an empty, a missing or
  // a non-text name. B stays although its shop is a number, since only the name decides whether an
  // entry counts.
  QTest::newRow("gemischt") << u"[1, \"A\", null, {\"name\":\"\"}, {\"suche\":\"x\"}, {\"name\":7}, "
                               u"{\"name\":\"B\",\"shop\":5}, {\"name\":\"C\"}]"_s
                            << QStringList{u"B"_s, u"C"_s};
}

void TestMainwindowFilter::ansichten_lesen() {
  QFETCH(QString, wert);
  QFETCH(QStringList, namen);
  auto f = fenster();
  f->db->einstellung_setzen(u"filter_ansichten"_s, wert);
  QStringList gelesen;
  for (const auto& a : f->_filteransichten()) {
    gelesen << a.name;
    QCOMPARE(a.shop, QString());  // a value of another type counts as none
  }
  QCOMPARE(gelesen, namen);
}

void TestMainwindowFilter::ansichtenmenue() {
  auto f = fenster();
  // An object instead of a list counts as no views, so the menu has neither separators nor the
  // delete entry.
  f->db->einstellung_setzen(u"filter_ansichten"_s, u"{}"_s);
  QCOMPARE(popup_texte([&] { f->filteransichten_menue(); }), QStringList{u"Aktuelle Ansicht speichern …"_s});
  f->db->einstellung_setzen(u"filter_ansichten"_s, u"[{\"name\":\"Zweite\"},{\"name\":\"Erste\"}]"_s);
  // Stored order, as the setting holds it.
  QCOMPARE(popup_texte([&] { f->filteransichten_menue(); }),
           (QStringList{u"Aktuelle Ansicht speichern …"_s, u"—"_s, u"Zweite"_s, u"Erste"_s, u"—"_s,
                        u"Gespeicherte Ansicht löschen …"_s}));
}

void TestMainwindowFilter::ansicht_oeffnen() {
  auto f = fenster();
  f->artikelliste->suche->setText(u"butter"_s);
  f->_such_begriff_festschreiben();
  f->artikelliste->_aktiver_lauffilter_ids = std::set<qint64>{_butter, _milch};
  f->artikelliste->_aktiver_lauffilter_name = u"Erfolgreich"_s;
  // Chosen beforehand so that index 0 after opening proves the old choice was replaced, not that
  // it was never made.
  waehlen(f->artikelliste->filter_shop, laden());
  // The stored view lacks the area, profile and view keys and names a retailer that the combo box
  // does not offer.
  f->db->einstellung_setzen(u"filter_ansichten"_s,
                            u"[{\"name\":\"Alt\",\"suche\":\"milch\",\"shop\":\"weg.test\",\"zustand\":\"pruefen\"}]"_s);
  const QString vorher = gespeichert(*f);

  Chipzaehler zaehler(f->artikelliste->filterchips);
  f->filteransicht_anwenden(f->_filteransichten().front());
  QCOMPARE(f->artikelliste->suche->text(), u"milch"_s);
  QCOMPARE(f->artikelliste->filter_shop->currentIndex(), 0);  // a retailer no longer offered: the first entry
  QCOMPARE(f->artikelliste->filter_zustand->currentData().toString(), u"pruefen"_s);
  QCOMPARE(f->artikelliste->filter_bereich->currentIndex(), 0);
  QCOMPARE(f->_ansicht(), u"gruppe"_s);  // missing view key
  // Committed terms and the run filter stay in force.
  QCOMPARE(f->artikelliste->_suchbegriffe, QStringList{u"butter"_s});
  QVERIFY(f->artikelliste->_aktiver_lauffilter_ids);
  QCOMPARE(f->meldung->text(), u"Ansicht „Alt“ geöffnet."_s);
  // One reload: each of the four chips was made once.
  QCOMPARE(chiptexte(*f), (QStringList{u"Suche: butter  ×"_s, u"Suche: milch  ×"_s,
                                       u"Letzte Abfrage: Erfolgreich  ×"_s, u"Zustand: Nur auffällige  ×"_s}));
  // A second reload would have built chips again and pushed the count above four.
  QCOMPARE(zaehler.neu, 4);
  // Opening a view only reads: the incomplete entry is not filled in or rewritten.
  QCOMPARE(gespeichert(*f), vorher);
  QVERIFY(!f->artikelliste->_filter_sperre);
}

void TestMainwindowFilter::ansicht_loeschen() {
  auto f = fenster();
  // No saved view: no box at all.
  f->filteransicht_loeschen();
  QVERIFY(_antworter->anfragen().isEmpty());

  // "A" and "a" can stand side by side here because the setting is written directly; saving would
  // have asked whether to replace the first.
  const QString vorher = u"[{\"name\":\"A\"},{\"suche\":\"ohne Namen\"},{\"name\":\"a\"},{\"name\":\"B\"}]"_s;
  f->db->einstellung_setzen(u"filter_ansichten"_s, vorher);
  _antworter->abbrechen(Art::auswahl, u"Ansicht löschen"_s);
  f->filteransicht_loeschen();
  // After a cancel even the entry without a name is still there, as nothing was written.
  QCOMPARE(gespeichert(*f), vorher);

  _antworter->text(u"A"_s, Art::auswahl, u"Ansicht löschen"_s);
  f->filteransicht_loeschen();
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& frage = _antworter->anfragen().last();
  QCOMPARE(frage.text, u"Gespeicherte Ansicht:"_s);
  // The entry without a name is not offered, while both spellings of the letter are, in stored
  // order.
  QCOMPARE(frage.eintraege, (QStringList{u"A"_s, u"a"_s, u"B"_s}));
  QCOMPARE(frage.aktuell, 0);
  QVERIFY(!frage.editierbar);
  // Only the exact name goes; the entry without a name disappears with the rewrite.
  QStringList namen;
  for (const auto& a : f->_filteransichten()) namen << a.name;
  QCOMPARE(namen, (QStringList{u"a"_s, u"B"_s}));
  QVERIFY(!gespeichert(*f).contains(u"ohne Namen"_s));
  QCOMPARE(f->meldung->text(), u"Ansicht „A“ gelöscht."_s);
}

// The moc include below belongs to this: a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same file.
LU_WEBENGINE_TEST_MAIN(TestMainwindowFilter)
#include "test_mainwindow_filter.moc"

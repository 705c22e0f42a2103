// The article commands of the main window and the template distribution after saving a
// source: deleting with its question and status wording, master data and bulk price settings,
// creating, editing, overwriting and jumping through the editor, and the shop-template upkeep.
// Every test builds a small store in a private data folder and a silent main window on it;
// modal dialogs are driven through the window's dialog door, boxes through the answerer.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "db.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "picker.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "stammdaten.h"
#include "vorlagen.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// The third member, the list of fallback selectors, stays empty. Because wert is optional in Feld,
// leaving the last argument out stores a present but empty text, not an absent value.
Feld feld(const QString& name, const QString& selektor, bool preis = false, const QString& wert = {}) {
  return Feld{name, selektor, QStringList{}, preis, wert};
}

// Preis set up on the page, the image field from the product data.
Feldsatz preisfelder(const QString& preis_selektor = u".preis"_s) {
  // Passing an empty selector gives a source whose price is not set up while its image field still
  // is. The transfer tests use that to build the sources counted as not yet set up.
  return {feld(u"Preis"_s, preis_selektor, true), feld(u"Produktbild"_s, u"@image"_s)};
}

// Returns the new row's id, which the tests use to find the source again in the table and the
// store. Whatever is not set here keeps the default of Quellangaben, and later checks lean on
// that: 19 percent VAT and a waiting time of 0.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& name, const QString& url,
                      const std::optional<Feldsatz>& felder = std::nullopt) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = name;
  angaben.url = url;
  // An absent optional means the default price fields, while a set that is passed in is stored as
  // it is, even one with nothing set up.
  angaben.felder = felder ? *felder : preisfelder();
  return db.artikel_anlegen(angaben);
}

// Counts with plain SQL instead of going through the article, so it still works after the source
// is deleted. A result without a number becomes -1, which matches neither the 0 nor the 1 the
// tests expect and so cannot pass for an empty history.
qint64 verlauf_zahl(Datenbank& db, qint64 id) {
  return db.con.wert(u"SELECT COUNT(*) FROM verlauf WHERE artikel_id = ?"_s, {id}).ganz().value_or(-1);
}

// A missing source yields a visible marker instead of an empty text. Otherwise a check such as
// isEmpty() on a column would also pass when the whole row is gone.
QString text_von(Datenbank& db, qint64 id, const QString& spalte) {
  const std::optional<Quelle> zeile = db.artikel(id);
  return zeile ? Datenbank::_wert(*zeile, spalte).text() : u"<fehlt>"_s;
}

// Searches the whole tree below eltern by type and object name and gives a null pointer when
// nothing fits. The names used in the tests therefore have to match the object names the dialogs
// set.
template <typename T>
T* kind(QObject& eltern, const QString& name) {
  return eltern.findChild<T*>(name);
}

}  // namespace

// A test first fills the store through bestand(), then opens the window with fenster(), and from
// then on reads through f->db. The order matters: fenster() closes the fixture store, so a
// reference obtained from bestand() must not be used afterwards. Answers for boxes and steps for
// dialogs have to be in place before the command runs, because the command asks while it is being
// called.
class TestMainwindowArtikel : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot once before all tests, while init() and cleanup() surround every single
  // run, including each row of a data-driven test. A slot ending in _data supplies the rows for
  // the slot of the same name without the ending.
  void initTestCase();
  void init();
  void cleanup();

  void loeschen_data();
  void loeschen();
  void loeschen_gruppe_zaehlt_jede_quelle_einmal();
  void loeschen_nein_und_ohne_auswahl();
  void stammdaten_speichern();
  void stammdaten_nummer_wechselt_staffel();
  void stammdaten_nummer_vergeben();
  void preisangaben();
  void bearbeiten_waehlt_den_dialog();

  void feldaufbau();
  void verteilen_ohne_eingerichtetes_feld();
  void verteilen_unveraendert_data();
  void verteilen_unveraendert();
  void verteilen_erste_quelle_des_shops();
  void verteilen_zweiter_aufbau_data();
  void verteilen_zweiter_aufbau();
  void verteilen_gleicher_aufbau_findet_variante();
  void verteilen_uebertragen_data();
  void verteilen_uebertragen();
  void verteilen_frage_data();
  void verteilen_frage();

  void anlegen_data();
  void anlegen();
  void anlegen_fehlgeschlagenes_feld_bleibt_leer();
  void feldtest_anzeige_erreicht_den_speicher_nicht();
  void weitere_quelle();
  void bearbeiten_data();
  void bearbeiten();
  void bearbeiten_merkt_gespeicherte_vorlage_data();
  void bearbeiten_merkt_gespeicherte_vorlage();
  void ueberschreiben_mit_code_3();
  void springen_mit_code_2();

  void zuruecknehmen_stellt_eigene_staffeln_her_data();
  void zuruecknehmen_stellt_eigene_staffeln_her();

 private:
  // Members are destroyed in reverse order, so a store that is still open closes before the folder
  // holder declared here goes away. Keep this one first.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;  // the fixture store, closed before the window opens

  // The editors the door has seen, and what went wrong inside it (a door cannot QVERIFY).
  int _editoren = 0;
  QString _tuerfehler;

  // Opens the store on first use and hands out the same one afterwards. A test that needs no
  // fixture, such as the one for unread fields, simply never calls it.
  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  // With flach set, the list is switched to one row per source, which zeile_von() and haken() need
  // to find a source by its id. With false the window keeps the view it starts in, which the group
  // test checks to be the grouped one.
  std::unique_ptr<Hauptfenster> fenster(bool flach = true) {
    _db.reset();
    auto f = std::make_unique<Hauptfenster>(true);
    // The view is looked up by its data value, so neither its position in the box nor its
    // translated caption matters here.
    if (flach) f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"einzeln"_s));
    return f;
  }
  // Looks for the id stored in the first column and returns -1 if no row carries it, for instance
  // because the search hides the source. The validity check keeps a row without an id from being
  // read as id 0.
  static int zeile_von(Hauptfenster& f, qint64 id) {
    for (int z = 0; z < f.tabelle->rowCount(); ++z)
      if (const QTableWidgetItem* e = f.tabelle->item(z, 0);
          e && e->data(liste::ROLLE_ID).isValid() && e->data(liste::ROLLE_ID).toLongLong() == id)
        return z;
    return -1;
  }
  // Ticks sources by id instead of by row, so the tests do not depend on the sort order. A missing
  // row records a failure and leaves this helper, not the calling test; the remaining ids then
  // stay unticked.
  static void haken(Hauptfenster& f, const std::vector<qint64>& ids) {
    for (qint64 id : ids) {
      const int z = zeile_von(f, id);
      QVERIFY2(z >= 0, "Zeile der Quelle fehlt");
      f.tabelle->item(z, 0)->setCheckState(Qt::Checked);
    }
  }
  // Hands the editors the window opens, in turn, to the given steps; a missing or unbuilt
  // editor, or one editor too many, is noted in _tuerfehler and rejected.
  void editoren(Hauptfenster& f, std::vector<std::function<int(ArtikelDialog&)>> schritte) {
    // Both notes are cleared here so that a test sees the outcome of its own steps, even if it
    // installs a new set of them later.
    _editoren = 0;
    _tuerfehler.clear();
    // The steps are moved into the door and outlive this call, so whatever they capture by
    // reference must live until the command has returned. The window takes the returned number as
    // the dialog's result, so a step can answer with Accepted, Rejected or one of the editor's own
    // codes.
    f._dialog_tuer = [this, schritte = std::move(schritte)](QDialog& dialog) {
      auto* editor = qobject_cast<ArtikelDialog*>(&dialog);
      if (!editor) {
        _tuerfehler = u"kein Editor: "_s + QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
      }
      // Checked before any step runs, because the steps write to these fields without looking at
      // the pointers themselves.
      if (!editor->feld_nummer || !editor->feld_url) {
        _tuerfehler = u"Editor ohne Eingabefelder"_s;
        return int(QDialog::Rejected);
      }
      // Without this bound an unexpected further editor would read past the end of the steps.
      // Rejecting it lets the command finish, and the test then fails on the noted text.
      if (_editoren >= static_cast<int>(schritte.size())) {
        _tuerfehler = u"ein Editor zu viel"_s;
        return int(QDialog::Rejected);
      }
      // The counter goes up before the step's body runs, so after a jump the next editor gets the
      // next step. At the end _editoren holds the number of steps used, for example 2 in the jump
      // test.
      return schritte[static_cast<std::size_t>(_editoren++)](*editor);
    };
  }
  // The editor's three own-tier rows: (quantity box, price field).
  static std::vector<std::pair<QSpinBox*, QLineEdit*>> stufenzeilen(ArtikelDialog& e) {
    // These boxes are recognised by their traits, here the upper limit of 999999, with the waiting
    // time left out by pointer. Changing the limit in the editor makes this list come back empty.
    std::vector<QSpinBox*> mengen;
    for (QSpinBox* box : e.findChildren<QSpinBox*>())
      if (box != e.feld_warte && box->maximum() == 999999) mengen.push_back(box);
    std::vector<QLineEdit*> preise;
    // The price fields are told apart from the other line edits by their placeholder text, so the
    // wording has to match the editor's in the language the tests run in.
    for (QLineEdit* feld : e.findChildren<QLineEdit*>())
      if (feld->placeholderText() == u"z. B. 5,99"_s) preise.push_back(feld);
    std::vector<std::pair<QSpinBox*, QLineEdit*>> zeilen;
    // Box and field are paired by position, which relies on both kinds being found in the order of
    // their rows. If one list is shorter the surplus is dropped, so callers check the number of
    // pairs before they use one.
    for (std::size_t i = 0; i < std::min(mengen.size(), preise.size()); ++i) zeilen.emplace_back(mengen[i], preise[i]);
    return zeilen;
  }
  // Fills the form as if the user had done it, but puts the fields straight into _felder without
  // loading a page. The table is refilled afterwards so that what the editor shows and what it
  // holds agree.
  static void ausfuellen(ArtikelDialog& e, const QString& nummer, const QString& url, const Feldsatz& felder) {
    e.feld_nummer->setText(nummer);
    e.feld_url->setText(url);
    e._felder = felder;
    e.tabelle_fuellen();
  }
};

void TestMainwindowArtikel::initTestCase() {
  // The private folder has to exist before anything opens a store, as init() already clears the
  // store in it ahead of the first test.
  _ordner = std::make_unique<TestDatenordner>();
  // The expected texts below are written out in German, so the language is fixed instead of
  // following the machine.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowArtikel::init() {
  // Every run starts without a store, so the ids, counts and variants of one row cannot leak into
  // the next. If this check fails in init(), Qt Test skips the test function.
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  // The provider address points to the local machine, so a request made by the window during a
  // test does not go out to the real provider.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowArtikel::cleanup() {
  // Needed for tests that end before fenster() has closed the fixture store, for instance after an
  // early failure. The next init() removes the store and should not find it open.
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- deleting ----------------------------------------------------------------------------------

void TestMainwindowArtikel::loeschen_data() {
  QTest::addColumn<QList<int>>("markiert");  // places in the fixture below
  // The columns here and the values streamed into each row must agree in order and type, since Qt
  // Test matches them by position.
  QTest::addColumn<QString>("frage");
  QTest::addColumn<QString>("status");
  // The text of the undo step names articles only. With two sources of number 100 the status reads
  // "1 Artikel mit 2 Quellen gelöscht." while the step reads "1 Artikel gelöscht".
  QTest::addColumn<QString>("schritt");
  // Fixture: 0 and 1 are number 100, 2 is number 200, 3 is number 300. The question names
  // what goes: number, name and the marked sources of each.
  QTest::newRow("eine_quelle") << QList<int>{2} << u"Diesen Artikel samt Preisverlauf löschen?\n\n  200 „Butter“ – 1 Quelle"_s
                               << u"1 Artikel gelöscht."_s << u"1 Artikel gelöscht"_s;
  // Two numbers with one source each: articles and sources are both 2, so neither the heading nor
  // the status mentions sources separately.
  QTest::newRow("zwei_artikel") << QList<int>{2, 3}
                                << u"2 Artikel samt Preisverlauf löschen?\n\n  200 „Butter“ – 1 Quelle\n"
                                   u"  300 „Quark“ – 1 Quelle"_s
                                << u"2 Artikel gelöscht."_s << u"2 Artikel gelöscht"_s;
  // Places 0 and 1 share number 100, so this is one article with two sources. As the two counts
  // differ, the longer wording with the source count is expected.
  QTest::newRow("ein_artikel_zwei_quellen")
      << QList<int>{0, 1} << u"1 Artikel mit 2 Händlerquellen samt Preisverlauf löschen?\n\n  100 „Milch“ – 2 Quellen"_s
      << u"1 Artikel mit 2 Quellen gelöscht."_s << u"1 Artikel gelöscht"_s;
  // Places 0, 1 and 2 give the numbers 100 and 200, so 2 articles with 3 sources. The list below
  // the heading has one line per number with its own count, 2 and 1.
  QTest::newRow("zwei_artikel_drei_quellen")
      << QList<int>{0, 1, 2}
      << u"2 Artikel mit 3 Händlerquellen samt Preisverlauf löschen?\n\n  100 „Milch“ – 2 Quellen\n"
         u"  200 „Butter“ – 1 Quelle"_s
      << u"2 Artikel mit 3 Quellen gelöscht."_s << u"2 Artikel gelöscht"_s;
}

void TestMainwindowArtikel::loeschen() {
  QFETCH(QList<int>, markiert);
  QFETCH(QString, frage);
  QFETCH(QString, status);
  QFETCH(QString, schritt);
  Datenbank& db = bestand();
  const std::vector<qint64> ids{quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s),
                                quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.markt.test/p/1"_s),
                                quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s),
                                quelle_anlegen(db, u"300"_s, u"Quark"_s, u"https://www.laden.test/p/3"_s)};
  // One result each puts exactly one entry into every history. That makes the later counts
  // telling: 0 after deleting, 1 for the sources left alone, and 1 again after undoing.
  for (qint64 id : ids) db.ergebnis_speichern(id, 1.99, u"EUR"_s, u"1,99 €"_s, u"ok"_s, {{u"Preis"_s, u"1,99 €"_s}});
  std::vector<qint64> weg;
  // Translates the places of the data row into the real ids, which are known only after the
  // sources have been created.
  for (int stelle : markiert) weg.push_back(ids[static_cast<std::size_t>(stelle)]);
  auto f = fenster();
  haken(*f, weg);

  // The answer is queued before the command because the question comes up inside
  // artikel_loeschen(). alles_beantwortet() afterwards shows that the queued answer was really
  // asked for.
  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Löschen"_s);
  f->artikel_loeschen();
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
  QCOMPARE(box.text, frage);
  // No is the preset button, so pressing Enter by reflex deletes nothing.
  QCOMPARE(box.standard_vorgabe, QMessageBox::No);
  QCOMPARE(f->meldung->text(), status);
  for (qint64 id : ids) {
    // Whether a source should be gone is derived from the marked ids, so the same loop checks both
    // the deletion and that the neighbours are untouched.
    const bool geloescht = std::find(weg.begin(), weg.end(), id) != weg.end();
    QCOMPARE(f->db->artikel(id).has_value(), !geloescht);
    QCOMPARE(verlauf_zahl(*f->db, id), geloescht ? 0 : 1);
  }
  // In the flat view one source is one row, so the table must shrink by exactly the number of
  // deleted sources: 4 rows less 2 marked leaves 2.
  QCOMPARE(f->tabelle->rowCount(), static_cast<int>(ids.size() - weg.size()));
  // The detail panel must not go on showing fields or history of a source that no longer exists.
  QCOMPARE(f->detailbereich->feldtabelle->rowCount(), 0);
  QCOMPARE(f->detailbereich->verlauf_liste->count(), 0);

  // One step takes it all back, history included.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
  // zuruecknehmen() returns the description of the step it took back, so this line checks the
  // wording and performs the undo at once.
  QCOMPARE(f->schritte->zuruecknehmen(), schritt);
  for (qint64 id : ids) {
    QVERIFY(f->db->artikel(id).has_value());
    QCOMPARE(verlauf_zahl(*f->db, id), 1);
    // The default set has two fields, the price and the image. Both must return with the source,
    // not merely its row.
    QCOMPARE(f->db->felder(id).size(), std::size_t(2));
  }
}

void TestMainwindowArtikel::loeschen_gruppe_zaehlt_jede_quelle_einmal() {
  // A ticked group row and its own ticked source row under it mean the two sources once each.
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 b = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.markt.test/p/1"_s);
  const qint64 c = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  // The grouped view is kept, because only there can a group row and one of its sources be ticked
  // at the same time.
  auto f = fenster(false);
  QCOMPARE(f->_ansicht(), u"gruppe"_s);
  // Opening the group through the set has no visible effect until the table is loaded again. The
  // source rows exist only after that, so the row numbers are looked up later.
  f->artikelliste->_offene_gruppen.insert(u"100"_s);
  f->tabelle_laden();
  int gruppe = -1;
  for (int z = 0; z < f->tabelle->rowCount(); ++z)
    if (f->tabelle->item(z, 0)->data(liste::ROLLE_SCHLUESSEL).toString() == u"100"_s) gruppe = z;
  QVERIFY(gruppe >= 0);
  f->tabelle->item(gruppe, 0)->setCheckState(Qt::Checked);
  int einzeln = -1;  // the opened source row of a, below its group row
  // The search starts below the group row and stops at the first hit, so it finds the source row
  // that belongs to the opened group.
  for (int z = gruppe + 1; z < f->tabelle->rowCount() && einzeln < 0; ++z)
    if (f->tabelle->item(z, 0)->data(liste::ROLLE_ID).toLongLong() == a) einzeln = z;
  QVERIFY(einzeln > gruppe);
  f->tabelle->item(einzeln, 0)->setCheckState(Qt::Checked);

  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Löschen"_s);
  f->artikel_loeschen();
  QVERIFY(_antworter->alles_beantwortet());
  // The ticks mention source a twice, once through its group and once directly, and b once. Adding
  // them up would give 3; the question has to say 2 because the ids are made unique.
  QCOMPARE(_antworter->anfragen().at(0).text,
           u"1 Artikel mit 2 Händlerquellen samt Preisverlauf löschen?\n\n  100 „Milch“ – 2 Quellen"_s);
  QCOMPARE(f->meldung->text(), u"1 Artikel mit 2 Quellen gelöscht."_s);
  // naechste_beschreibung() only looks at the next step and leaves it on the stack, unlike
  // zuruecknehmen().
  QCOMPARE(f->schritte->naechste_beschreibung(), u"1 Artikel gelöscht"_s);
  QVERIFY(!f->db->artikel(a));
  QVERIFY(!f->db->artikel(b));
  QVERIFY(f->db->artikel(c));
}

void TestMainwindowArtikel::loeschen_nein_und_ohne_auswahl() {
  Datenbank& db = bestand();
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  auto f = fenster();

  // No answer is queued at this point. Without a tick the command has to stop at the status line
  // before any question is asked.
  f->artikel_loeschen();
  QCOMPARE(f->meldung->text(), u"Bitte mindestens einen Artikel markieren."_s);
  QVERIFY(_antworter->anfragen().isEmpty());

  haken(*f, {id});
  _antworter->knopf(QMessageBox::No, Art::frage, u"Löschen"_s);
  f->artikel_loeschen();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(f->db->artikel(id));
  // Answering No leaves the store untouched, and so no step may appear that would undo nothing.
  QVERIFY(f->schritte->stapel.empty());
}

// ---- master data and bulk price settings -------------------------------------------------------

void TestMainwindowArtikel::stammdaten_speichern() {
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 b = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.markt.test/p/1"_s);
  const qint64 fremd = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  // These tiers are there to be replaced. After saving, only the quantity 10 at 1.10 may remain,
  // so the new list takes the place of the old one and is not merged with it.
  db.eigene_staffel_setzen(u"100"_s, {{6, 1.5}});
  auto f = fenster();

  // Cancelling writes nothing and leaves no step.
  f->_dialog_tuer = [](QDialog&) { return int(QDialog::Rejected); };
  f->stammdaten_bearbeiten(u"100"_s);
  QVERIFY(f->schritte->stapel.empty());

  QString gesehen;
  f->_dialog_tuer = [&gesehen](QDialog& d) {
    gesehen = QString::fromLatin1(d.metaObject()->className());
    kind<QLineEdit>(d, u"feld_bezeichnung"_s)->setText(u"Vollmilch 1 l"_s);
    // Typed the German way, with a point for thousands and a comma for decimals. It has to arrive
    // in the store as 1234.56.
    kind<QLineEdit>(d, u"feld_vk"_s)->setText(u"1.234,56"_s);
    kind<QSpinBox>(d, u"staffel_menge_0"_s)->setValue(10);
    kind<QLineEdit>(d, u"staffel_preis_0"_s)->setText(u"1,10"_s);
    // A quantity of 0 with an empty price stands for no tier. This row must not turn into a stored
    // tier, which the comparison with a single tier at the end confirms.
    kind<QSpinBox>(d, u"staffel_menge_1"_s)->setValue(0);
    kind<QLineEdit>(d, u"staffel_preis_1"_s)->clear();
    // accept() is called on the dialog itself so that its own code for accepting runs, and
    // result() then reports what came of it. The editor steps further down work differently: they
    // just return a code.
    d.accept();
    return d.result();
  };
  f->stammdaten_bearbeiten(u"100"_s);
  QCOMPARE(gesehen, u"StammdatenDialog"_s);
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(f->meldung->text(), u"Stammdaten für 2 Händlerquellen gespeichert."_s);
  // Master data belong to the number, so both sources of 100 change with one dialog, while the
  // source of number 200 keeps its name.
  for (qint64 id : {a, b}) {
    QCOMPARE(text_von(*f->db, id, u"bezeichnung"_s), u"Vollmilch 1 l"_s);
    QCOMPARE(f->db->artikel(id)->zahl(u"eigener_preis"_s), std::optional<double>(1234.56));
  }
  QCOMPARE(text_von(*f->db, fremd, u"bezeichnung"_s), u"Butter"_s);
  QCOMPARE(f->db->eigene_staffel_holen(u"100"_s), (Eigenstaffel{{10, 1.10}}));

  QCOMPARE(f->schritte->zuruecknehmen(), u"Stammdaten 100 geändert"_s);
  // Both sources come back with a single undo, since saving them formed one step.
  QCOMPARE(text_von(*f->db, a, u"bezeichnung"_s), u"Milch"_s);
  QCOMPARE(text_von(*f->db, b, u"bezeichnung"_s), u"Milch"_s);
}

void TestMainwindowArtikel::stammdaten_nummer_wechselt_staffel() {
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  db.eigene_staffel_setzen(u"100"_s, {{6, 1.5}});
  auto f = fenster();
  f->_dialog_tuer = [](QDialog& d) {
    // The blanks around the number are deliberate. It must be stored as 101, or the tiers would
    // hang on a number that no source carries.
    kind<QLineEdit>(d, u"feld_nummer"_s)->setText(u"  101 "_s);
    d.accept();
    return d.result();
  };
  // Here the affected sources are named explicitly by id instead of being derived from the number
  // alone.
  f->stammdaten_bearbeiten(u"100"_s, std::vector<qint64>{a});
  QCOMPARE(text_von(*f->db, a, u"eigene_nummer"_s), u"101"_s);
  // The old number's tiers go; the dialog's tiers (read from the old number) follow the new one.
  QVERIFY(f->db->eigene_staffel_holen(u"100"_s).empty());
  QCOMPARE(f->db->eigene_staffel_holen(u"101"_s), (Eigenstaffel{{6, 1.5}}));
}

void TestMainwindowArtikel::stammdaten_nummer_vergeben() {
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 b = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  db.eigene_staffel_setzen(u"100"_s, {{6, 1.5}});
  auto f = fenster();
  f->_dialog_tuer = [](QDialog& d) {
    // With its trailing blank the text differs from the stored 200, so the clash is found only if
    // the input is trimmed before comparing.
    kind<QLineEdit>(d, u"feld_nummer"_s)->setText(u"200 "_s);
    kind<QLineEdit>(d, u"feld_bezeichnung"_s)->setText(u"Neu"_s);
    d.accept();
    return d.result();
  };
  _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Stammdaten"_s);
  f->stammdaten_bearbeiten(u"100"_s);
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().at(0).text, u"Diese Artikelnummer wird bereits verwendet."_s);
  // The refusal covers the whole dialog. The new name was valid on its own, yet it must not be
  // written when the number is rejected, and the tiers stay with 100 as well.
  QCOMPARE(text_von(*f->db, a, u"eigene_nummer"_s), u"100"_s);
  QCOMPARE(text_von(*f->db, a, u"bezeichnung"_s), u"Milch"_s);
  QCOMPARE(text_von(*f->db, b, u"bezeichnung"_s), u"Butter"_s);
  QCOMPARE(f->db->eigene_staffel_holen(u"100"_s), (Eigenstaffel{{6, 1.5}}));
  // Nothing changed, so nothing is offered for undoing.
  QVERIFY(f->schritte->stapel.empty());
  // An empty stack also has to show in the window: the undo button stays disabled.
  QVERIFY(!f->btn_zurueck->isEnabled());
}

void TestMainwindowArtikel::preisangaben() {
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 b = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.markt.test/p/1"_s);
  const qint64 c = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  const qint64 fremd = quelle_anlegen(db, u"300"_s, u"Quark"_s, u"https://www.laden.test/p/3"_s);
  auto f = fenster();

  // Run once with nothing chosen, to see that the command stops with a hint before it opens a
  // dialog. No door is set yet at this point.
  f->preisangaben_sammelbearbeiten();
  QCOMPARE(f->meldung->text(), u"Bitte mindestens einen Artikel auswählen."_s);

  haken(*f, {c, a});  // b comes with its number
  QString umfang;
  f->_dialog_tuer = [&umfang](QDialog& d) {
    // The scope text is copied out because the dialog no longer exists when the test compares it.
    umfang = kind<QLabel>(d, u"hinweis_umfang"_s)->text();
    // Just the VAT rate is changed here. The other settings of the dialog stay as it opened.
    kind<QCheckBox>(d, u"mwst_aendern"_s)->setChecked(true);
    kind<QDoubleSpinBox>(d, u"mwst"_s)->setValue(7.0);
    d.accept();
    return d.result();
  };
  f->preisangaben_sammelbearbeiten();
  QVERIFY(umfang.contains(u"für 2 ausgewählte Oberartikel"_s));
  // The ticks on c and a give the numbers 200 and 100. Number 100 brings its second source b
  // along, so 2 articles become 3 sources.
  QCOMPARE(f->meldung->text(), u"Preisbasis/MwSt. für 2 Oberartikel und 3 Händlerquellen gespeichert."_s);
  for (qint64 id : {a, b, c}) QCOMPARE(f->db->artikel(id)->zahl(u"mwst_satz"_s), std::optional<double>(7.0));
  // 19 is what a new source starts with, so this shows that the unmarked number 300 was left out.
  QCOMPARE(f->db->artikel(fremd)->zahl(u"mwst_satz"_s), std::optional<double>(19.0));
  QCOMPARE(f->schritte->zuruecknehmen(), u"Preisangaben für 2 Artikel geändert"_s);
  // One undo resets all three sources, including b, which was never ticked itself.
  for (qint64 id : {a, b, c}) QCOMPARE(f->db->artikel(id)->zahl(u"mwst_satz"_s), std::optional<double>(19.0));
}

void TestMainwindowArtikel::bearbeiten_waehlt_den_dialog() {
  Datenbank& db = bestand();
  const qint64 a = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 b = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  auto f = fenster();
  QStringList gesehen;
  // Each dialog is rejected at once. Which kind was opened is all that counts here, and a rejected
  // dialog must not leave an undo step.
  f->_dialog_tuer = [&gesehen](QDialog& d) {
    gesehen << QString::fromLatin1(d.metaObject()->className());
    return int(QDialog::Rejected);
  };

  f->artikel_bearbeiten();
  QCOMPARE(f->meldung->text(), u"Bitte genau einen Artikel auswählen."_s);
  // Two ticks are as wrong as none: the command needs exactly one target and must refuse without
  // opening a dialog.
  haken(*f, {a, b});
  f->artikel_bearbeiten();
  QCOMPARE(f->meldung->text(), u"Bitte genau einen Artikel auswählen."_s);
  QVERIFY(gesehen.isEmpty());

  // With a unticked from the start and b taken back, one tick would remain only for a; this leaves
  // a as the single choice, and a single source row opens the editor.
  f->tabelle->item(zeile_von(*f, b), 0)->setCheckState(Qt::Unchecked);
  f->artikel_bearbeiten();
  QCOMPARE(gesehen, QStringList{u"ArtikelDialog"_s});

  // One group row of the grouped view opens its master data.
  f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"gruppe"_s));
  // The item is fetched after the change of view, since the rows have been rebuilt by then. The
  // first row of the grouped view is a group, not a source.
  f->tabelle->item(0, 0)->setCheckState(Qt::Checked);
  f->artikel_bearbeiten();
  QCOMPARE(gesehen, (QStringList{u"ArtikelDialog"_s, u"StammdatenDialog"_s}));
  QVERIFY(f->schritte->stapel.empty());
}

// ---- template distribution ---------------------------------------------------------------------

void TestMainwindowArtikel::feldaufbau() {
  using Aufbau = std::vector<std::pair<QString, QString>>;
  // Marke has no selector, so it counts as not set up and must be missing from the layout. The
  // other three appear sorted by name, not in the order given here.
  const Feldsatz felder{feld(u"Preis"_s, u".preis"_s, true, u"1,99"_s), feld(u"Marke"_s, u""_s),
                        feld(u"Bezeichnung"_s, u"h1"_s), feld(u"Produktbild"_s, u"@image"_s)};
  QCOMPARE(Hauptfenster::_feldaufbau(felder),
           (Aufbau{{u"Bezeichnung"_s, u"h1"_s}, {u"Preis"_s, u".preis"_s}, {u"Produktbild"_s, u"@image"_s}}));
  // Order, values, fallbacks and price flags do not count.
  Feldsatz anders{felder[3], felder[2], felder[0], felder[1]};
  // After the reordering the price sits at place 2. It gets another value, loses its price mark
  // and gains a fallback, and the layout still has to come out equal.
  anders[2].wert = u"2,49"_s;
  anders[2].ist_preis = false;
  anders[2].selektor_alt = QStringList{u"@price"_s};
  QCOMPARE(Hauptfenster::_feldaufbau(anders), Hauptfenster::_feldaufbau(felder));
}

void TestMainwindowArtikel::verteilen_ohne_eingerichtetes_feld() {
  Datenbank& db = bestand();
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  auto f = fenster();
  // The status line is emptied first, so that a message left from opening the window is not taken
  // for one of the distribution.
  f->meldung->clear();
  // The price has an empty selector, so only the image field is filled. That is not enough to make
  // a template.
  f->_vorlage_verteilen(u"https://www.laden.test/p/1"_s, preisfelder(u""_s), {}, f->db->artikel(id));
  // Without an address there is no shop a template could belong to, even though the fields
  // themselves are complete.
  f->_vorlage_verteilen(u""_s, preisfelder(), {}, f->db->artikel(id));
  // A price marked on a spot without a number ("Lieferbar") would reach every later article.
  f->_vorlage_verteilen(u"https://www.laden.test/p/1"_s,
                        {feld(u"Preis"_s, u"#lieferbar"_s, true, u"Lieferbar"_s), feld(u"Produktbild"_s, u"@image"_s)},
                        {}, f->db->artikel(id));
  // One check for all three calls: none of them may store a variant, change the status line or ask
  // anything.
  QVERIFY(f->db->varianten(u"laden.test"_s).empty());
  QVERIFY(f->meldung->text().isEmpty());
  QVERIFY(_antworter->anfragen().isEmpty());
}

void TestMainwindowArtikel::verteilen_unveraendert_data() {
  QTest::addColumn<QString>("gemerkt");     // the row's remembered variant
  QTest::addColumn<QString>("vom_editor");  // the editor's template name
  QTest::addColumn<QString>("erwartet");    // the variant saved and remembered, "" for none
  // The layout is the same and the source already has a variant, so that name is used again when
  // the editor gives none.
  QTest::newRow("gemerkte_variante") << u"Aktion"_s << u""_s << u"Aktion"_s;
  // If both names are present, the one from the editor counts, because it says what was chosen
  // last.
  QTest::newRow("editor_gewinnt") << u"Aktion"_s << u"Sonder"_s << u"Sonder"_s;
  // With no name from either side an unchanged layout gives no reason to create a template, so
  // nothing is stored and the source is not marked as checked.
  QTest::newRow("nichts_gemerkt") << u""_s << u""_s << u""_s;
}

void TestMainwindowArtikel::verteilen_unveraendert() {
  QFETCH(QString, gemerkt);
  QFETCH(QString, vom_editor);
  QFETCH(QString, erwartet);
  Datenbank& db = bestand();
  const Feldsatz vorher{feld(u"Preis"_s, u".preis"_s, true), feld(u"Marke"_s, u".marke"_s),
                        feld(u"Produktbild"_s, u"@image"_s)};
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s, vorher);
  if (!gemerkt.isEmpty()) db.artikel_variante_merken(id, gemerkt, false);
  auto f = fenster();
  // These are the fields as stored before the edit. Passed as the last argument, they let the
  // distribution see that the layout has not changed; the other tests leave them out.
  const std::vector<Zeile> zeilen = f->db->felder(id);
  // Reordered and with new values: the same layout.
  const Feldsatz jetzt{feld(u"Marke"_s, u".marke"_s, false, u"Hof"_s), feld(u"Preis"_s, u".preis"_s, true, u"1,29"_s),
                       feld(u"Produktbild"_s, u"@image"_s)};
  f->meldung->clear();
  f->_vorlage_verteilen(u"https://www.laden.test/p/1"_s, jetzt, vom_editor, f->db->artikel(id), zeilen);

  QVERIFY(_antworter->anfragen().isEmpty());
  QVERIFY(f->meldung->text().isEmpty());
  const std::vector<Variante> varianten = f->db->varianten(u"laden.test"_s);
  // The case without a name ends here, because the checks below read the first variant and need
  // one to exist.
  if (erwartet.isEmpty()) {
    QVERIFY(varianten.empty());
    QVERIFY(text_von(*f->db, id, u"vorlage_geprueft"_s).isEmpty());
    return;
  }
  QCOMPARE(varianten.size(), std::size_t(1));
  QCOMPARE(varianten[0].name, erwartet);
  // The saved variant keeps the id of the source it came from.
  QCOMPARE(varianten[0].herkunft_id, std::optional<qint64>(id));
  QCOMPARE(text_von(*f->db, id, u"vorlage_name"_s), erwartet);
  QVERIFY(!text_von(*f->db, id, u"vorlage_geprueft"_s).isEmpty());
}

void TestMainwindowArtikel::verteilen_erste_quelle_des_shops() {
  Datenbank& db = bestand();
  // The shop has neither a variant nor a second source. There is nothing to choose between and
  // nothing to carry over, so the distribution must finish without a question.
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.neuladen.test/p/1"_s);
  auto f = fenster();
  f->_vorlage_verteilen(u"https://www.neuladen.test/p/1"_s, preisfelder(), {}, f->db->artikel(id));
  QVERIFY(_antworter->anfragen().isEmpty());
  const std::vector<Variante> varianten = f->db->varianten(u"neuladen.test"_s);
  QCOMPARE(varianten.size(), std::size_t(1));
  // No name was given, so it is derived from the fields: a plain price field leads to Einzelpreis.
  QCOMPARE(varianten[0].name, u"Einzelpreis"_s);
  QCOMPARE(text_von(*f->db, id, u"vorlage_name"_s), u"Einzelpreis"_s);
  QVERIFY(!text_von(*f->db, id, u"vorlage_geprueft"_s).isEmpty());
  // The shop is named without the leading www, the same form under which its variants are stored.
  QCOMPARE(f->meldung->text(), u"Gespeichert. Vorlage für neuladen.test aktualisiert – neue Artikel dieses Händlers "
                               u"übernehmen sie automatisch."_s);
  QVERIFY(f->db->vorlage_holen(u"neuladen.test"_s).has_value());
}

void TestMainwindowArtikel::verteilen_zweiter_aufbau_data() {
  QTest::addColumn<QString>("feldname");
  QTest::addColumn<bool>("ja");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("status");
  // The name derived from the field would be Einzelpreis again. That one is taken by the other
  // layout, so the new variant gets the number 2 appended and overwrites nothing.
  QTest::newRow("nein") << u"Preis"_s << false << u"Einzelpreis 2"_s
                        << u"Vorlage „Einzelpreis 2“ gespeichert. Zuordnen lässt sich das später über Händler → "
                           u"Preisstelle."_s;
  // Yes opens the template manager at the shop; closed unchanged, it leaves the status line alone.
  QTest::newRow("ja_verwaltung") << u"Preis"_s << true << u"Einzelpreis 2"_s << u"laden.test"_s;
  // A tier price field leads to its own name. Staffelpreis is still free in this shop, so no
  // number is added.
  QTest::newRow("staffel") << u"Staffelpreis"_s << false << u"Staffelpreis"_s
                           << u"Vorlage „Staffelpreis“ gespeichert. Zuordnen lässt sich das später über Händler → "
                              u"Preisstelle."_s;
}

void TestMainwindowArtikel::verteilen_zweiter_aufbau() {
  QFETCH(QString, feldname);
  QFETCH(bool, ja);
  QFETCH(QString, name);
  QFETCH(QString, status);
  Datenbank& db = bestand();
  const qint64 alt = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  // This variant uses the selector .preis. The new source below uses .anders, so its layout
  // matches no stored variant and has to become a second one.
  db.variante_speichern(u"laden.test"_s, u"Einzelpreis"_s, preisfelder(), std::nullopt, db.artikel(alt));
  const Feldsatz neu{feld(feldname, u".anders"_s, true), feld(u"Produktbild"_s, u"@image"_s)};
  const qint64 id = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s, neu);
  auto f = fenster();

  _antworter->knopf(ja ? QMessageBox::Yes : QMessageBox::No, Art::frage, u"Mehrere Vorlagen"_s);
  QString verwaltet;
  // The template manager opens modally inside _vorlage_verteilen() and would block the test. The
  // timer is therefore set beforehand and fires once the manager's event loop runs, notes the
  // chosen shop and closes it. Should another window be active, nothing is noted and the
  // comparison below fails.
  if (ja)
    QTimer::singleShot(0, f.get(), [&] {
      auto* dialog = qobject_cast<VorlagenDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      verwaltet = dialog->gewaehlte_domain();
      dialog->reject();
    });
  f->meldung->clear();
  f->_vorlage_verteilen(u"https://www.laden.test/p/2"_s, neu, {}, f->db->artikel(id));
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
  QCOMPARE(box.titel, sprache::t(u"Mehrere Vorlagen für diesen Shop"_s));
  QCOMPARE(box.standard_vorgabe, QMessageBox::Yes);
  QVERIFY(box.text.startsWith(u"Gespeichert als „"_s + name + u"“.\n\nFür laden.test gibt es jetzt mehrere Vorlagen."_s));
  // The status column has two uses: for No it holds the expected status line, for Yes the shop at
  // which the manager opened.
  QCOMPARE(ja ? verwaltet : f->meldung->text(), status);
  if (ja) QCOMPARE(f->meldung->text(), QString());
  // The first variant must still be there. The new layout is added next to it.
  QCOMPARE(f->db->varianten(u"laden.test"_s).size(), std::size_t(2));
  QCOMPARE(text_von(*f->db, id, u"vorlage_name"_s), name);
}

void TestMainwindowArtikel::verteilen_gleicher_aufbau_findet_variante() {
  // Without a name from the editor, a variant with the same fields in the same order gives its name.
  Datenbank& db = bestand();
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  // Stored without a source and under a name that would not be derived from the fields. If Sonder
  // turns up at the source, it can only come from comparing the layouts.
  db.variante_speichern(u"laden.test"_s, u"Sonder"_s, preisfelder());
  auto f = fenster();
  f->_vorlage_verteilen(u"https://www.laden.test/p/1"_s, preisfelder(), {}, f->db->artikel(id));
  QVERIFY(_antworter->anfragen().isEmpty());
  const std::vector<Variante> varianten = f->db->varianten(u"laden.test"_s);
  // The variant that was found is used again, so there is still just one.
  QCOMPARE(varianten.size(), std::size_t(1));
  QCOMPARE(varianten[0].name, u"Sonder"_s);
  QCOMPARE(text_von(*f->db, id, u"vorlage_name"_s), u"Sonder"_s);
}

void TestMainwindowArtikel::verteilen_uebertragen_data() {
  QTest::addColumn<int>("wahl");
  QTest::addColumn<int>("geaendert");
  QTest::addColumn<QString>("status");
  // wahl is the position of the button in the question. Position 0 fills the sources without a
  // price selector, which are 2 of the 5.
  QTest::newRow("nur_leere") << 0 << 2
                             << u"Vorlage von laden.test auf 2 Artikel übertragen. Mit „{knopf}“ prüfen, ob "
                                u"überall Werte ankommen."_s;
  // Position 1 writes to all 5, so the 3 sources that already had selectors of their own lose
  // them.
  QTest::newRow("alle") << 1 << 5
                        << u"Vorlage von laden.test auf 5 Artikel übertragen. Mit „{knopf}“ prüfen, ob überall "
                           u"Werte ankommen."_s;
  QTest::newRow("nicht") << 2 << 0
                         << u"Vorlage für laden.test gespeichert, aber nicht übertragen. Nachholen lässt sich das über "
                            u"Händler → Preisstelle."_s;
  // -1 means the question is closed without a choice. It has to end the same way as the button for
  // not transferring.
  QTest::newRow("geschlossen") << -1 << 0
                               << u"Vorlage für laden.test gespeichert, aber nicht übertragen. Nachholen lässt sich "
                                  u"das über Händler → Preisstelle."_s;
}

void TestMainwindowArtikel::verteilen_uebertragen() {
  QFETCH(int, wahl);
  QFETCH(int, geaendert);
  QFETCH(QString, status);
  // Five sources of one shop, three of them set up (the one just saved among them).
  Datenbank& db = bestand();
  // The template's selector differs from those of all sources, so each source that received it can
  // be counted later.
  const Feldsatz vorlage = preisfelder(u".preis-neu"_s);
  db.variante_speichern(u"laden.test"_s, u"Einzelpreis"_s, vorlage);
  std::vector<qint64> ids;
  for (int i = 0; i < 5; ++i) {
    const bool eingerichtet = i < 3;
    // Sources 0 to 2 get the selectors .preis-0 to .preis-2, sources 3 and 4 an empty one. The
    // distinct numbers make it possible to check after undoing that each source got its own
    // selector back.
    const qint64 id =
        quelle_anlegen(db, QString::number(100 + i), u"Artikel"_s, u"https://www.laden.test/p/"_s + QString::number(i),
                       eingerichtet ? preisfelder(u".preis-"_s + QString::number(i)) : preisfelder(u""_s));
    if (eingerichtet) db.artikel_variante_merken(id, u"Einzelpreis"_s);
    ids.push_back(id);
  }
  auto f = fenster();
  if (wahl >= 0)
    _antworter->index(wahl, Art::frage);
  else
    _antworter->abbrechen(Art::frage);
  // Source 0 stands for the one just saved, but its stored fields still hold .preis-0. So even
  // this source counts as changed only if the transfer reaches it.
  f->_vorlage_verteilen(u"https://www.laden.test/p/0"_s, vorlage, {}, f->db->artikel(ids[0]));
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
  QCOMPARE(box.titel, sprache::t(u"Auf den ganzen Shop übertragen?"_s));
  QCOMPARE(box.text, u"Vorlage für laden.test gespeichert.\n\nFelder: Preis, Produktbild\n\nArtikel dieses Händlers: 5\n"
                     u"davon noch nicht eingerichtet: 2\nbereits eingerichtet: 3\n\nWorauf soll die Vorlage "
                     u"übertragen werden?"_s);
  QCOMPARE(box.knoepfe, (QStringList{u"Nur die 2 noch nicht eingerichteten"_s,
                                     u"Alle 5 – auch eingerichtete überschreiben"_s, u"Nicht übertragen"_s}));
  // The preset answer fills the sources without a set-up price and overwrites nothing; closing the
  // question counts as the last button, which transfers nothing.
  QCOMPARE(box.vorgabe_index, 0);
  QCOMPARE(box.abbruch_index, 2);
  // The hint names the ribbon's run button as it reads there, without its menu arrow.
  QCOMPARE(f->meldung->text(), QString(status).replace(u"{knopf}"_s, f->btn_alle->text().remove(u'▾').trimmed()));

  int mit_vorlage = 0;
  for (qint64 id : ids)
    for (const Zeile& z : f->db->felder(id))
      if (z.text(u"selektor"_s) == u".preis-neu"_s) ++mit_vorlage;
  // One field per source can carry the template's selector, so the number of hits is the number of
  // sources reached: 2, 5 or 0.
  QCOMPARE(mit_vorlage, geaendert);
  if (geaendert == 0) {
    // Saving the template alone is not offered for undoing. A step appears only when sources were
    // changed.
    QVERIFY(f->schritte->stapel.empty());
    return;
  }
  QCOMPARE(f->schritte->zuruecknehmen(), u"Vorlage von laden.test übertragen"_s);
  // The price is the first field of each set. After the undo the first three have their own
  // selectors again and the last two an empty one, whichever button was chosen.
  for (std::size_t i = 0; i < ids.size(); ++i)
    QCOMPARE(f->db->felder(ids[i]).at(0).text(u"selektor"_s), i < 3 ? u".preis-"_s + QString::number(i) : QString());
}

void TestMainwindowArtikel::verteilen_frage_data() {
  QTest::addColumn<bool>("mit_zeile");    // the saved source handed over as a row (else: a further source)
  QTest::addColumn<QString>("sprache");
  QTest::addColumn<QString>("zahlen");    // the question's counts: total, not set up, set up
  QTest::addColumn<QString>("zaehlzeilen");  // how the question gives them, in its language
  // The three places take total, not set up and set up, in that order. Keeping the sentence apart
  // from the numbers lets the English row check the same counts.
  const QString deutsch = u"Artikel dieses Händlers: %1\ndavon noch nicht eingerichtet: %2\nbereits eingerichtet: %3\n"_s;
  QTest::addColumn<QStringList>("knoepfe");
  QTest::addColumn<int>("vorgabe");
  // Fixture: one set-up source of the shop, one with nothing set up, and the one just saved.
  // The one just saved counts as set up, so the three numbers add up.
  QTest::newRow("weitere_quelle") << false << u"de"_s << u"3|1|2"_s << deutsch
                                  << QStringList{u"Nur die 1 noch nicht eingerichteten"_s,
                                                 u"Alle 3 – auch eingerichtete überschreiben"_s, u"Nicht übertragen"_s}
                                  << 0;
  // Without empty sources only overwriting is offered: Enter must not choose it.
  QTest::newRow("nur_ueberschreiben") << true << u"de"_s << u"2|0|2"_s << deutsch
                                      << QStringList{u"Alle 2 – auch eingerichtete überschreiben"_s,
                                                     u"Nicht übertragen"_s}
                                      << 1;
  // The same situation as the row before, in the other language. It shows that the texts are
  // translated and that the preset stays on the button for not transferring.
  QTest::newRow("nur_ueberschreiben_englisch")
      << true << u"en"_s << u"2|0|2"_s
      << u"Articles of this shop: %1\nof them not yet set up: %2\nalready set up: %3\n"_s
      << QStringList{u"All 2 – overwrite set-up ones too"_s, u"Do not transfer"_s} << 1;
}

void TestMainwindowArtikel::verteilen_frage() {
  QFETCH(bool, mit_zeile);
  QFETCH(QString, sprache);
  QFETCH(QString, zahlen);
  QFETCH(QString, zaehlzeilen);
  QFETCH(QStringList, knoepfe);
  QFETCH(int, vorgabe);
  Datenbank& db = bestand();
  db.variante_speichern(u"laden.test"_s, u"Einzelpreis"_s, preisfelder());
  const qint64 eingerichtet = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  db.artikel_variante_merken(eingerichtet, u"Einzelpreis"_s);
  // This is the source with nothing set up. In the rows with mit_zeile it is left out, so 2
  // sources remain, both set up, and the button for filling empty ones disappears.
  if (!mit_zeile) quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s, preisfelder(u""_s));
  const qint64 neu = quelle_anlegen(db, u"300"_s, u"Quark"_s, u"https://www.laden.test/p/3"_s);
  auto f = fenster();
  // The local text hides the namespace of the same name in ordinary use, but before the double
  // colon C++ looks only for namespaces and types, so the call still compiles. The language
  // changes after the window is built, so just the question is affected.
  sprache::waehlen(sprache);
  // The last button does not transfer in any of the rows, so the test looks at the question
  // without changing sources.
  _antworter->index(int(knoepfe.size()) - 1, Art::frage);
  // An empty optional stands for a further source, where no row is handed over. The new source is
  // in the store all the same, and the counts have to include it as set up.
  f->_vorlage_verteilen(u"https://www.laden.test/p/3"_s, preisfelder(), {},
                        mit_zeile ? f->db->artikel(neu) : std::optional<Quelle>());
  // Switched back before the first check. A failing check leaves the function at once and would
  // otherwise leave the later tests in English.
  sprache::waehlen(u"de"_s);
  QVERIFY(_antworter->alles_beantwortet());
  const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
  const QStringList z = zahlen.split(u'|');
  QVERIFY2(box.text.contains(zaehlzeilen.arg(z[0], z[1], z[2])), qPrintable(box.text));
  QCOMPARE(box.knoepfe, knoepfe);
  QCOMPARE(box.vorgabe_index, vorgabe);
  QCOMPARE(box.abbruch_index, int(knoepfe.size()) - 1);
}

// ---- creating, editing, overwriting and jumping through the editor ------------------------------

void TestMainwindowArtikel::anlegen_data() {
  QTest::addColumn<bool>("mit_staffel");
  QTest::newRow("mit_staffel") << true;
  QTest::newRow("ohne_staffel") << false;
}

void TestMainwindowArtikel::anlegen() {
  QFETCH(bool, mit_staffel);
  Datenbank& db = bestand();
  // The number's tiers from before; no tiers in the editor leave them.
  db.eigene_staffel_setzen(u"A1"_s, {{12, 0.99}});
  auto f = fenster();
  // The step captures by reference, which is fine because the door runs it while artikel_anlegen()
  // below is still on the stack.
  editoren(*f, {[&](ArtikelDialog& e) {
    ausfuellen(e, u"A1"_s, u"https://www.laden.test/p/milch"_s,
               {feld(u"Preis"_s, u".preis"_s, true, u"1,49 €"_s), feld(u"Produktbild"_s, u"@image"_s)});
    e.feld_bezeichnung->setText(u"Milch"_s);
    if (mit_staffel) {
      const auto zeilen = stufenzeilen(e);
      // A wrong number of rows is noted and the editor rejected. The test macros would merely
      // leave the step, and this one has to return a number.
      if (zeilen.size() != 3) {
        _tuerfehler = u"drei Staffelzeilen erwartet"_s;
        return int(QDialog::Rejected);
      }
      zeilen[0].first->setValue(6);
      zeilen[0].second->setText(u"1,29"_s);
    }
    // The code is returned without calling accept(), so the window reads what is in the form and
    // the editor's own checks are not part of this test.
    return int(QDialog::Accepted);
  }});
  f->artikel_anlegen();
  // Checked before anything is read from the store, so that a problem inside the step is reported
  // by its own text and not as a missing article.
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  QCOMPARE(_editoren, 1);

  const std::optional<Quelle> neu = f->db->artikel_nach_nummer(u"A1"_s);
  QVERIFY(neu);
  const qint64 id = neu->ganz(u"id"_s).value();
  QCOMPARE(neu->text(u"bezeichnung"_s), u"Milch"_s);
  QCOMPARE(neu->text(u"url"_s), u"https://www.laden.test/p/milch"_s);
  // The value read in the editor is the first result.
  QCOMPARE(neu->zahl(u"letzter_preis"_s), std::optional<double>(1.49));
  QCOMPARE(f->db->felder(id).at(0).text(u"letzter_wert"_s), u"1,49 €"_s);
  // Tiers from the editor replace the earlier list completely: 6 at 1.29 remains and 12 at 0.99 is
  // gone. If the editor has none, the earlier list stays as it was.
  QCOMPARE(f->db->eigene_staffel_holen(u"A1"_s), mit_staffel ? (Eigenstaffel{{6, 1.29}}) : (Eigenstaffel{{12, 0.99}}));
  // The distribution ran: the first source of the shop set up its template.
  QCOMPARE(neu->text(u"vorlage_name"_s), u"Einzelpreis"_s);
  QVERIFY(f->meldung->text().startsWith(u"Gespeichert. Vorlage für laden.test aktualisiert"_s));
  QVERIFY(zeile_von(*f, id) >= 0);

  // Creating the source, setting its tiers and storing the template are one action for the user,
  // and therefore leave a single step.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
  QCOMPARE(f->schritte->zuruecknehmen(), u"Artikel A1 angelegt"_s);
  QVERIFY(!f->db->artikel(id));
}

void TestMainwindowArtikel::anlegen_fehlgeschlagenes_feld_bleibt_leer() {
  // A field the editor could not read comes back empty and stays unread in the store; the
  // field with a real value is taken over.
  auto f = fenster();
  editoren(*f, {[&](ArtikelDialog& e) {
    // All three fields have a selector, so Marke is not skipped for lack of one. It differs from
    // the price just in having no value.
    ausfuellen(e, u"B2"_s, u"https://www.laden.test/p/b2"_s,
               {feld(u"Preis"_s, u".preis"_s, true, u"2,50 €"_s), feld(u"Marke"_s, u".marke"_s, false, u""_s),
                feld(u"Produktbild"_s, u"@image"_s)});
    return int(QDialog::Accepted);
  }});
  f->artikel_anlegen();
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  const std::optional<Quelle> neu = f->db->artikel_nach_nummer(u"B2"_s);
  QVERIFY(neu);
  for (const Zeile& z : f->db->felder(neu->ganz(u"id"_s).value())) {
    if (z.text(u"name"_s) == u"Marke"_s) {
      // Both null and an empty text count as unread. What matters is that the status stays neu and
      // does not become ok.
      QVERIFY(z.ist_null(u"letzter_wert"_s) || z.text(u"letzter_wert"_s).isEmpty());
      QCOMPARE(z.text(u"letzter_status"_s), u"neu"_s);
    } else if (z.text(u"name"_s) == u"Preis"_s) {
      QCOMPARE(z.text(u"letzter_status"_s), u"ok"_s);
    }
  }
}

void TestMainwindowArtikel::feldtest_anzeige_erreicht_den_speicher_nicht() {
  // End to end on a live fixture page: the field test shows "nicht gefunden" for a missing and
  // an empty element; saving stores no such text, and those fields stay unread.
  TestServer server;
  QVERIFY(server.datei(u"/produkt"_s, u"editor/produkt.html"_s, u"text/html; charset=utf-8"_s));
  // The page is served locally but addressed under a shop's host name, so the window treats it as
  // a page of that shop.
  const QString adresse = server.adresse(u"www.laden.test"_s, u"/produkt"_s);
  // The delay is a static member shared by all editors. Its value is kept and put back right after
  // the command, before a check can end the test early.
  const int angebot = ArtikelDialog::angebot_verzoegerung_ms;
  ArtikelDialog::angebot_verzoegerung_ms = 600000;  // no template offer or detection in between
  auto f = fenster();
  editoren(*f, {[&](ArtikelDialog& e) {
    e.show();
    // The spy has to exist before loading starts, or a fast page could finish unnoticed. The
    // signal also arrives after a failed load, so its argument is checked as well.
    QSignalSpy geladen(e.ansicht, &QWebEngineView::loadFinished);
    e.feld_nummer->setText(u"C3"_s);
    e.feld_url->setText(adresse);
    e.seite_laden();
    if (!geladen.wait(15000) || !geladen.last().value(0).toBool()) {
      _tuerfehler = u"Seite nicht geladen"_s;
      return int(QDialog::Rejected);
    }
    // The price exists on the page, Marke points to an element that is missing, and Hinweis to one
    // without content. The last two must be treated alike.
    e._felder = {feld(u"Preis"_s, u"#preis"_s, true), feld(u"Marke"_s, u"#fehlt"_s), feld(u"Hinweis"_s, u"#leer"_s),
                 feld(u"Produktbild"_s, u"@image"_s)};
    e.tabelle_fuellen();
    e.testen();
    // The field test answers asynchronously. The price is the one to wait for, since the two
    // fields after it are expected to stay without a value.
    if (!QTest::qWaitFor([&] { return !e.feldliste().front().wert.value_or(QString()).isEmpty(); }, 10000)) {
      _tuerfehler = u"Feldtest ohne Ergebnis"_s;
      return int(QDialog::Rejected);
    }
    QStringList anzeige;
    for (int z = 0; z < e.feldtabelle->rowCount(); ++z) anzeige << e.feldtabelle->item(z, 3)->text();
    // Places 1 and 2 are Marke and Hinweis. A wrong display is noted, yet the editor is still
    // accepted; the noted text then fails the test after the command.
    if (anzeige.mid(1, 2) != QStringList{sprache::t(u"nicht gefunden"_s), sprache::t(u"nicht gefunden"_s)})
      _tuerfehler = u"Anzeige des Feldtests: "_s + anzeige.join(u" | "_s);
    return int(QDialog::Accepted);
  }});
  f->artikel_anlegen();
  ArtikelDialog::angebot_verzoegerung_ms = angebot;
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  const std::optional<Quelle> neu = f->db->artikel_nach_nummer(u"C3"_s);
  QVERIFY(neu);
  QCOMPARE(neu->zahl(u"letzter_preis"_s), std::optional<double>(12.99));
  QStringList gespeichert;
  // Name, value and status are joined into one text per field. A field that stayed unread reads
  // Marke=/neu, and a stored display text would show up between the two signs.
  for (const Zeile& z : f->db->felder(neu->ganz(u"id"_s).value()))
    gespeichert << z.text(u"name"_s) + u'=' + z.text(u"letzter_wert"_s) + u'/' + z.text(u"letzter_status"_s);
  QCOMPARE(gespeichert.mid(1, 2), (QStringList{u"Marke=/neu"_s, u"Hinweis=/neu"_s}));
  // Only the start and the end of the price are compared, so the text that follows the number on
  // the page does not matter.
  QVERIFY(gespeichert.front().startsWith(u"Preis=12,99"_s));
  QVERIFY(gespeichert.front().endsWith(u"/ok"_s));
}

void TestMainwindowArtikel::weitere_quelle() {
  Datenbank& db = bestand();
  Quellangaben angaben;
  angaben.eigene_nummer = u"100"_s;
  angaben.bezeichnung = u"Milch"_s;
  angaben.url = u"https://www.laden.test/p/1"_s;
  angaben.bereich = u"Molkerei"_s;
  // Price, VAT rate and price basis are given values of their own, so it can be seen in the new
  // form that they were taken from this source.
  angaben.eigener_preis = 1.5;
  angaben.ean = u"4001234567890"_s;
  angaben.vk_preisbasis = u"netto"_s;
  angaben.mwst_satz = 7.0;
  angaben.felder = Feldsatz{feld(u"Preis"_s, u".preis"_s, true), feld(u"Marke"_s, u".marke"_s),
                            feld(u"Produktbild"_s, u"@image"_s)};
  const qint64 muster = db.artikel_anlegen(angaben);
  // Added second, yet expected first in the editor's hint, because the shops there are listed by
  // name and not by age.
  quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.abc.test/p/1"_s);
  auto f = fenster();

  // Without a tick there is no article the new source could belong to, so the command ends with a
  // hint and opens no editor.
  f->quelle_hinzufuegen();
  QCOMPARE(f->meldung->text(), u"Bitte einen Artikel markieren, zu dem eine weitere Quelle gehören soll."_s);

  haken(*f, {muster});
  QStringList gesehen;
  editoren(*f, {[&](ArtikelDialog& e) {
    // The state of the form is recorded before the step changes anything. The entries follow the
    // same order as the expected list further down, so both have to be changed together.
    gesehen << e.windowTitle() << (e.weitere_quelle ? u"weitere"_s : u"neu"_s) << e.feld_nummer->text()
            << e.feld_bereich->text() << e.feld_vk->text() << e.feld_ean->text()
            << e.feld_vk_basis->currentData().toString() << QString::number(e.feld_mwst->value())
            << e.feld_url->text() << e.feld_url->placeholderText();
    // Names and price marks are taken over from the existing source, while selectors and values
    // must be empty, since they belong to the other shop's page. The selector of the image is left
    // out of the comparison.
    for (const Feld& x : e._felder)
      gesehen << x.name + u'|' + (x.ist_preis ? u"p"_s : u"-"_s) + u'|' +
                     (x.name == u"Produktbild"_s ? QString() : x.selektor) + u'|' + x.wert.value_or(QString());
    // The hint has no name to look it up by, so it is found by how it begins. Without it the entry
    // stays empty and the comparison fails.
    QString status;
    for (const QLabel* l : e.findChildren<QLabel*>())
      if (l->text().startsWith(u"Weitere Quelle für"_s)) status = l->text();
    gesehen << status;
    e.feld_url->setText(u"https://www.xyz.test/milch"_s);
    e._felder = {feld(u"Preis"_s, u".p"_s, true), feld(u"Marke"_s, u""_s), feld(u"Produktbild"_s, u"@image"_s)};
    return int(QDialog::Accepted);
  }});
  // The new source remembers no variant, yet it is the one just set up: nothing to carry over.
  f->quelle_hinzufuegen();
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().isEmpty());
  QCOMPARE(gesehen, (QStringList{u"Weitere Quelle anlegen"_s, u"weitere"_s, u"100"_s, u"Molkerei"_s, u"1,50"_s,
                                 u"4001234567890"_s, u"netto"_s, u"7"_s, u""_s,
                                 sprache::t(u"Adresse desselben Artikels bei einem anderen Shop"_s), u"Preis|p||"_s,
                                 u"Marke|-||"_s, u"Produktbild|-||"_s,
                                 u"Weitere Quelle für 100 – bereits vorhanden: abc.test, laden.test. Jetzt die Adresse "
                                 u"beim anderen Händler eintragen und laden."_s}));
  QCOMPARE(f->meldung->text(), u"Gespeichert. Vorlage für xyz.test aktualisiert – neue Artikel dieses Händlers "
                               u"übernehmen sie automatisch."_s);
  const std::vector<Quelle> quellen = f->db->quellen_der_nummer(u"100"_s);
  QCOMPARE(quellen.size(), std::size_t(3));
  // The new source comes last among those of its number. Its url is compared first, to make sure
  // that it is the right one.
  const Quelle& neu = quellen.back();
  QCOMPARE(neu.text(u"url"_s), u"https://www.xyz.test/milch"_s);
  QCOMPARE(neu.text(u"bereich"_s), u"Molkerei"_s);
  // The distribution saved the shop's variant without remembering it for the new source.
  QCOMPARE(f->db->varianten(u"xyz.test"_s).size(), std::size_t(1));
  QVERIFY(Datenbank::_wert(neu, u"vorlage_name"_s).text().isEmpty());
  QCOMPARE(f->schritte->naechste_beschreibung(), u"Weitere Quelle für 100"_s);
}

void TestMainwindowArtikel::bearbeiten_data() {
  QTest::addColumn<QString>("neue_adresse");
  QTest::addColumn<bool>("zurueckgesetzt");
  QTest::newRow("gleiche_adresse") << u"https://www.laden.test/p/1"_s << false;
  // Blanks around the address do not make it a new one. The comparison must use the trimmed text,
  // or the history would be lost for nothing.
  QTest::newRow("nur_leerzeichen") << u"  https://www.laden.test/p/1 "_s << false;
  // A different address may lead to a different product, so the earlier prices no longer apply and
  // the source starts again as neu.
  QTest::newRow("neue_adresse") << u"https://www.laden.test/p/1-neu"_s << true;
}

void TestMainwindowArtikel::bearbeiten() {
  QFETCH(QString, neue_adresse);
  QFETCH(bool, zurueckgesetzt);
  Datenbank& db = bestand();
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  db.ergebnis_speichern(id, 1.99, u"EUR"_s, u"1,99 €"_s, u"ok"_s, {{u"Preis"_s, u"1,99 €"_s}});
  auto f = fenster();
  editoren(*f, {[&](ArtikelDialog& e) {
    e.feld_url->setText(neue_adresse);
    // Every row changes the waiting time too, so there is something to save and to undo even when
    // the address stays the same.
    e.feld_warte->setValue(1500);
    return int(QDialog::Accepted);
  }});
  f->haendlerquelle_bearbeiten(id);
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  QCOMPARE(_editoren, 1);
  QCOMPARE(f->db->artikel(id)->ganz(u"warte_ms"_s), std::optional<qint64>(1500));
  // The history is cleared together with the address change, and otherwise keeps its one entry.
  QCOMPARE(verlauf_zahl(*f->db, id), zurueckgesetzt ? 0 : 1);
  QCOMPARE(text_von(*f->db, id, u"letzter_status"_s), zurueckgesetzt ? u"neu"_s : u"ok"_s);
  if (zurueckgesetzt) {
    QVERIFY(f->db->artikel(id)->ist_null(u"letzter_preis"_s));
    // The run for this one source: its own undo step covers exactly that id.
    if (f->lauf) {
      // A run may or may not have started by now, and both outcomes are accepted. If there is one,
      // it has to be limited to the edited source.
      QVERIFY(f->_laufbuch.schritt);
      QCOMPARE(f->_laufbuch.schritt->artikel.size(), std::size_t(1));
      QCOMPARE(f->_laufbuch.schritt->artikel.begin()->first, id);
      // The run is stopped before the undo below, so that it does not write new results while the
      // old state is being restored.
      f->abfrage_abbrechen();
    } else {
      QCOMPARE(f->meldung->text(), u"Adresse geändert – wird neu abgefragt …"_s);
    }
  } else {
    QCOMPARE(f->db->artikel(id)->zahl(u"letzter_preis"_s), std::optional<double>(1.99));
    QVERIFY(!f->lauf);
  }
  // Undoing the edit brings the history back.
  while (f->schritte->stapel.size() > 1) f->schritte->zuruecknehmen();
  // A run can put a step of its own on top of the edit. Those are taken back first, which leaves
  // the edit as the last one to check.
  QCOMPARE(f->schritte->zuruecknehmen(), u"Quelle 100 geändert"_s);
  QCOMPARE(verlauf_zahl(*f->db, id), 1);
  QCOMPARE(f->db->artikel(id)->ganz(u"warte_ms"_s), std::optional<qint64>(0));
}

void TestMainwindowArtikel::bearbeiten_merkt_gespeicherte_vorlage_data() {
  QTest::addColumn<bool>("speichern");
  QTest::newRow("gespeichert") << true;
  QTest::newRow("abgebrochen") << false;
}

void TestMainwindowArtikel::bearbeiten_merkt_gespeicherte_vorlage() {
  // The editor saved a shop template while editing; the source remembers it only once it is written.
  QFETCH(bool, speichern);
  Datenbank& db = bestand();
  const qint64 id = quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  auto f = fenster();
  editoren(*f, {[&](ArtikelDialog& e) {
    // Stands in for saving a template inside the editor: the variant goes into the store at once,
    // and the editor keeps its name for the window to pick up.
    f->db->variante_speichern(u"laden.test"_s, u"Hausmarke"_s, e.feldliste());
    e._vorlage_name = u"Hausmarke"_s;
    return int(speichern ? QDialog::Accepted : QDialog::Rejected);
  }});
  f->haendlerquelle_bearbeiten(id);
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  if (speichern) {
    QCOMPARE(text_von(*f->db, id, u"vorlage_name"_s), u"Hausmarke"_s);
    QVERIFY(!text_von(*f->db, id, u"vorlage_geprueft"_s).isEmpty());
    // The layout was not changed and the variant already exists, so the plain message about the
    // saved source remains.
    QCOMPARE(f->meldung->text(), u"Händlerquelle gespeichert."_s);
  } else {
    // The variant was stored by the editor in both rows. After a cancel, however, the source must
    // not refer to it, and no step is left behind.
    QVERIFY(text_von(*f->db, id, u"vorlage_name"_s).isEmpty());
    QVERIFY(text_von(*f->db, id, u"vorlage_geprueft"_s).isEmpty());
    QVERIFY(f->schritte->stapel.empty());
  }
}

void TestMainwindowArtikel::ueberschreiben_mit_code_3() {
  Datenbank& db = bestand();
  // The number is stored in small letters with a trailing blank, while A1 is typed in the editor.
  // The two spellings are meant to be treated as one article.
  const qint64 ziel = quelle_anlegen(db, u"a1 "_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  db.ergebnis_speichern(ziel, 1.99, u"EUR"_s, u"1,99 €"_s, u"ok"_s, {{u"Preis"_s, u"1,99 €"_s}});
  db.eigene_staffel_setzen(u"a1"_s, {{12, 0.99}});
  auto f = fenster();
  editoren(*f, {[&](ArtikelDialog& e) {
    ausfuellen(e, u"A1"_s, u"https://www.laden.test/p/1-neu"_s,
               {feld(u"Preis"_s, u".neu"_s, true), feld(u"Produktbild"_s, u"@image"_s)});
    const auto zeilen = stufenzeilen(e);
    if (!zeilen.empty()) {
      zeilen[0].first->setValue(6);
      zeilen[0].second->setText(u"1,29"_s);
    }
    // The code tells the window to overwrite, and this id tells it which source. Both have to be
    // set, since the number alone can belong to several sources.
    e.aktualisiere_id = ziel;
    return int(ArtikelDialog::ERGEBNIS_AKTUALISIEREN);
  }});
  f->artikel_anlegen();
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  // Had the window created a source instead of overwriting the existing one, there would be two
  // now.
  QCOMPARE(f->db->anzahl_artikel(), qint64(1));
  QCOMPARE(text_von(*f->db, ziel, u"url"_s), u"https://www.laden.test/p/1-neu"_s);
  QCOMPARE(f->db->felder(ziel).at(0).text(u"selektor"_s), u".neu"_s);
  // The history stays although the address changed; the typed tiers are ignored.
  QCOMPARE(verlauf_zahl(*f->db, ziel), 1);
  QCOMPARE(f->db->artikel(ziel)->zahl(u"letzter_preis"_s), std::optional<double>(1.99));
  QCOMPARE(f->db->eigene_staffel_holen(u"a1"_s), (Eigenstaffel{{12, 0.99}}));
  // Unlike an ordinary edit with a new address, overwriting starts no run, and the last price
  // stays in place.
  QVERIFY(!f->lauf);
  // The step is named with the spelling from the editor, A1, not with the one stored before.
  QCOMPARE(f->schritte->naechste_beschreibung(), u"Quelle A1 aktualisiert"_s);
  QCOMPARE(f->schritte->zuruecknehmen(), u"Quelle A1 aktualisiert"_s);
  QCOMPARE(text_von(*f->db, ziel, u"url"_s), u"https://www.laden.test/p/1"_s);
}

void TestMainwindowArtikel::springen_mit_code_2() {
  Datenbank& db = bestand();
  quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  const qint64 ziel = quelle_anlegen(db, u"200"_s, u"Butter"_s, u"https://www.laden.test/p/2"_s);
  auto f = fenster();
  f->artikelliste->suche->setText(u"Milch"_s);
  // The search hides the target at first. Without this check, finding the row at the end would
  // prove nothing about the jump.
  QCOMPARE(zeile_von(*f, ziel), -1);
  std::optional<qint64> bearbeitet;
  QString meldung_dabei;
  editoren(*f, {[&](ArtikelDialog& e) {
                  // The first editor is the one for a new article. It asks for the jump by giving
                  // the target's id along with the code.
                  e.springe_zu = ziel;
                  return int(ArtikelDialog::ERGEBNIS_SPRINGEN);
                },
                [&](ArtikelDialog& e) {
                  // The second editor must open on the existing source. One for a new article has
                  // no source and gives an empty result, which fails the comparison.
                  bearbeitet = e._artikel ? e._artikel->ganz(u"id"_s) : std::nullopt;
                  // The message is read while the second editor is open, because a later step of
                  // the command could replace it.
                  meldung_dabei = f->meldung->text();
                  return int(QDialog::Rejected);
                }});
  f->artikel_anlegen();
  QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  QCOMPARE(_editoren, 2);
  QCOMPARE(bearbeitet, std::optional<qint64>(ziel));
  QCOMPARE(meldung_dabei, u"Vorhandener Artikel geöffnet."_s);
  // The jump has to clear the search itself, or the target would stay hidden and could not be
  // selected.
  QVERIFY(f->artikelliste->suche->text().isEmpty());
  const int zeile = zeile_von(*f, ziel);
  QVERIFY(zeile >= 0);
  QVERIFY(f->tabelle->item(zeile, 0)->isSelected());
  QVERIFY(f->schritte->stapel.empty());
}

// ---- undo of own tiers -------------------------------------------------------------------------

void TestMainwindowArtikel::zuruecknehmen_stellt_eigene_staffeln_her_data() {
  QTest::addColumn<QString>("befehl");
  QTest::newRow("anlegen_mit_staffel") << u"anlegen"_s;
  QTest::newRow("stammdaten") << u"stammdaten"_s;
  // This row touches two numbers at once: the tiers leave 100 and appear under 101, and the undo
  // has to put both right.
  QTest::newRow("stammdaten_neue_nummer") << u"nummernwechsel"_s;
}

void TestMainwindowArtikel::zuruecknehmen_stellt_eigene_staffeln_her() {
  QFETCH(QString, befehl);
  Datenbank& db = bestand();
  quelle_anlegen(db, u"100"_s, u"Milch"_s, u"https://www.laden.test/p/1"_s);
  db.eigene_staffel_setzen(u"100"_s, {{6, 1.5}});
  db.eigene_staffel_setzen(u"A1"_s, {{12, 0.99}});
  auto f = fenster();
  // These are all the numbers the three commands can touch. 101 has no tiers at the start, and
  // being empty again is part of what the undo must restore.
  const QStringList nummern{u"100"_s, u"101"_s, u"A1"_s};
  std::map<QString, Eigenstaffel> vorher;
  for (const QString& n : nummern) vorher[n] = f->db->eigene_staffel_holen(n);

  if (befehl == u"anlegen"_s) {
    editoren(*f, {[&](ArtikelDialog& e) {
      // A shop of its own, so the distribution asks nothing.
      ausfuellen(e, u"A1"_s, u"https://www.markt.test/p/milch"_s, preisfelder());
      const auto zeilen = stufenzeilen(e);
      // Checked here because the first pair is used right below. A single pair is enough for this
      // test, unlike the one for creating.
      if (zeilen.empty()) {
        _tuerfehler = u"keine Staffelzeilen"_s;
        return int(QDialog::Rejected);
      }
      zeilen[0].first->setValue(6);
      zeilen[0].second->setText(u"1,29"_s);
      return int(QDialog::Accepted);
    }});
    f->artikel_anlegen();
    QVERIFY2(_tuerfehler.isEmpty(), qPrintable(_tuerfehler));
  } else {
    f->_dialog_tuer = [&befehl](QDialog& d) {
      // The number is changed in one row only; with the others the dialog stays on number 100 and
      // replaces its tiers in place.
      if (befehl == u"nummernwechsel"_s) kind<QLineEdit>(d, u"feld_nummer"_s)->setText(u"101"_s);
      kind<QSpinBox>(d, u"staffel_menge_0"_s)->setValue(10);
      kind<QLineEdit>(d, u"staffel_preis_0"_s)->setText(u"1,10"_s);
      d.accept();
      return d.result();
    };
    f->stammdaten_bearbeiten(u"100"_s);
  }
  // Tiers and source data must share one step. With two of them a single undo would restore just
  // half of the change.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
  // Makes sure the command really changed some tiers. Otherwise the comparison after the undo
  // would also hold if nothing had happened at all.
  QVERIFY(std::any_of(nummern.begin(), nummern.end(),
                      [&](const QString& n) { return f->db->eigene_staffel_holen(n) != vorher[n]; }));

  f->schritte->zuruecknehmen();
  for (const QString& n : nummern) QCOMPARE(f->db->eigene_staffel_holen(n), vorher[n]);
}

// Supplies the main function that runs the class. The moc file is included after it because the
// class with Q_OBJECT is declared in this source file and not in a header.
LU_WEBENGINE_TEST_MAIN(TestMainwindowArtikel)
#include "test_mainwindow_artikel.moc"

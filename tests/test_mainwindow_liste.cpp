// The article list: column vocabulary and cell formats, loading with filters and counter, the
// flat view's rows, the grouped view with its opened groups and the arrow's hit zone, the
// filter lists, zoom and the details column. Every test builds a small store in a private
// data folder and a silent main window on it.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <ctime>
#include <memory>
#include <tuple>

#include "db.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "picker.h"
#include "price_parse.h"
#include "programm.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using namespace mainwindow;
using namespace liste;

namespace {

// One field of a fixture source: name, selector, last value.
using Feldangabe = std::tuple<QString, QString, QString>;

// Writes one source straight into the store: the given columns (fixed names of this test) and
// its fields in order. The own number and the address are required by the schema.
qint64 quelle(Datenbank& db, const std::map<QString, Wert>& spalten, const std::vector<Feldangabe>& felder = {}) {
  // The id the store hands back ties the fields to this source: every row written below carries it
  // as artikel_id, and the tests use it later to find the source's row in the table.
  const qint64 id = quelle_einfuegen(db, spalten);
  // Fields are numbered 0, 1, 2 in the order of the vector, so sortierung keeps the order in which
  // a test lists them. A null QString becomes a NULL in letzter_wert, while an empty but non-null
  // one is stored as text.
  int position = 0;
  for (const auto& [name, selektor, wert] : felder)
    db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name, selektor, sortierung, letzter_wert) VALUES (?, ?, ?, ?, ?)"_s,
                      {id, name, selektor, position++, wert.isNull() ? Wert() : Wert(wert)});
  // The window opens its own connection after fenster() has closed this one. Rows left uncommitted
  // here would not be there for it to read.
  db.con.commit();
  return id;
}

// Gives the colour as #rrggbb, so two colours compare as text and alpha is left out. A cell
// without a foreground yields the colour of a default brush, which is black. Tests that expect no
// colour therefore look at the ForegroundRole data itself instead of calling this.
QString farbe_von(const QTableWidgetItem* eintrag) { return eintrag->foreground().color().name(); }

// Title and text of each finding row of the plausibility panel, in order.
QStringList befundzeilen(Hauptfenster& f) {
  // Labels given to deleteLater stay children of the panel until their deferred delete is
  // delivered. Without this flush, findChildren below could return the rows of an earlier filling
  // together with the current ones.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList zeilen;
  const QList<QLabel*> etiketten = f.detailbereich->pruefkarte->findChildren<QLabel*>();
  // A finding is two neighbouring labels: the title, recognised by its font weight in the style
  // sheet, and the text right after it. The bound i + 1 keeps the look at the neighbour inside the
  // list, and an empty panel gives an empty result.
  for (int i = 0; i + 1 < etiketten.size(); ++i)
    if (etiketten[i]->styleSheet().contains(u"font-weight: 600"_s))
      zeilen << etiketten[i]->text() + u" | "_s + etiketten[i + 1]->text();
  return zeilen;
}

// Brings computed findings into the same "title | text" form as the overload that reads the
// labels. One expected list can then be held against both the panel on screen and the result of
// _befunde().
QStringList befundzeilen(const std::vector<Detailspalte::Befund>& befunde) {
  QStringList zeilen;
  for (const Detailspalte::Befund& befund : befunde) zeilen << befund.titel + u" | "_s + befund.text;
  return zeilen;
}

// The zone of the process for the length of a test; local times follow it at once.
class Zeitzone {
 public:
  // Both initialisers read the environment before the body overwrites it. The flag is needed
  // beside the text because qgetenv returns an empty array for an unset variable as well as for
  // one set to nothing. tzset makes the C library take over the new zone.
  explicit Zeitzone(const QByteArray& zone) : _vorher(qgetenv("TZ")), _gesetzt(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  // Puts the process back as it was, also when a failed check leaves the test early. A variable
  // that was unset is removed rather than set empty, because an empty TZ can mean UTC to the C
  // library instead of the system's zone.
  ~Zeitzone() {
    if (_gesetzt)
      qputenv("TZ", _vorher);
    else
      qunsetenv("TZ");
    tzset();
  }
  // A copy would restore the zone a second time at its own end, possibly in the middle of another
  // test's zone, so copying is ruled out.
  Zeitzone(const Zeitzone&) = delete;
  Zeitzone& operator=(const Zeitzone&) = delete;

 private:
  QByteArray _vorher;
  bool _gesetzt;
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration and calls init and cleanup
// around every data row. A slot ending in _data supplies the rows for the slot of the same name,
// and each QFETCH must use a column name added there. The usual course of a test is: write sources
// through quelle(bestand(), ...), call fenster(), act on the widgets, then read the table's cells.
// After fenster(), writes go through f->db.
class TestMainwindowListe : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  // vocabulary and cell formats
  void spaltentafeln();
  void prozent_data();
  void prozent();
  void status_data();
  void status();

  // loading, filters and counter
  void leerer_bestand();
  void zaehler_data();
  void zaehler();
  void zaehler_von_einem();
  void suchbegriffe();
  void suche_gross_klein_data();
  void suche_gross_klein();
  void bereich_genau();
  void filterlisten_behalten_und_fallen();

  // flat view
  void preisspalte_data();
  void preisspalte();
  void aenderung_data();
  void aenderung();
  void weitere_quelle_und_zeilendaten();
  void felder_zeit_status();

  // grouped view
  void gruppenzeile();
  void nur_letzte_preise();
  void einzelquelle_name_data();
  void einzelquelle_name();
  void verfuegbarkeit_data();
  void verfuegbarkeit();
  void pfeil_trefferzone_data();
  void pfeil_trefferzone();
  void quellenzeilen();
  void offen_bleibt_ueber_filter();
  void haendlerfilter_fasst_nur_seine_quellen();
  void gruppen_folgen_suche_und_bestand();
  void spaltenbreite_nach_leerem_filter();
  void grosser_bestand_liest_felder_auf_einmal();
  void neuaufbau_folgt_jeder_aenderung_des_bestands();
  void neue_artikel_erscheinen_in_beiden_ansichten();
  void gruppe_oeffnen_zeigt_ihre_quellen();
  void behaltene_preise_nach_lesefehler();
  void auswahl_ueber_neuaufbau_data();
  void auswahl_ueber_neuaufbau();

  // the plausibility panel as every load refreshes it
  void pruefliste_preisstelle_data();
  void pruefliste_preisstelle();
  void pruefliste_datenluecke_data();
  void pruefliste_datenluecke();

  // surface
  void zoom_data();
  void zoom();
  void detailbreite();

  // a look at it
  void bildschirmfoto_data();
  void bildschirmfoto();

 private:
  // Made once in initTestCase and held for the life of the test object, so all tests work in the
  // same folder. What separates them is that init removes the store in it.
  std::unique_ptr<TestDatenordner> _ordner;
  // Exists from init to cleanup, so every data row gets a fresh one and no replies carry over.
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;  // the fixture store, closed before the window opens

  // Opens the store at the first call and returns the same connection until fenster() or cleanup
  // lets it go. A later call would open a new one beside the window's, which is why tests with an
  // open window write through f->db.
  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  // Closes the fixture connection first and only then builds the window, so both are not open at
  // once. The caller owns the window; as a local variable of the test it is destroyed before
  // cleanup runs, even when a check returns early.
  std::unique_ptr<Hauptfenster> fenster() {
    _db.reset();
    auto f = std::make_unique<Hauptfenster>(true);
    return f;
  }
  // Looks the view up by its stored data, not by its label or place, so it works in either
  // language. Changing the index rebuilds the table by itself; callers read the new rows straight
  // away without calling tabelle_laden.
  static void einzeln(Hauptfenster& f) { f.artikelliste->ansichtswahl->setCurrentIndex(f.artikelliste->ansichtswahl->findData(u"einzeln"_s)); }
  // The row that stands for exactly this source: a flat row or an opened group's source row.
  static int zeile_mit(Hauptfenster& f, qint64 id) {
    // A group row carries the id of its first source under ROLLE_ID too, so the id alone is
    // ambiguous once a group is open. Rows with a group key are therefore passed over: in
    // quellenzeilen, source a is found in row 1 although row 0 holds the same id.
    for (int z = 0; z < f.tabelle->rowCount(); ++z)
      if (const QTableWidgetItem* e = f.tabelle->item(z, SPALTE_HAKEN);
          e && !e->data(ROLLE_SCHLUESSEL).isValid() && e->data(ROLLE_ID).toLongLong() == id)
        return z;
    // The table has no item at row -1, so a lookup with this result makes text() answer with its
    // placeholder and the comparison fails visibly. Code that goes on to use the item directly
    // needs a row that exists.
    return -1;
  }
  // The rows the view lays out: its row header's sections, which follow the model's
  // announcements, not the table's own count.
  static int gezeigte_zeilen(Hauptfenster& f) { return f.tabelle->verticalHeader()->count(); }
  // A missing item gives a text of its own, so a comparison tells an absent cell from one that
  // exists and is empty. Several cells of the source rows are expected to be exactly that: there,
  // but empty.
  static QString text(Hauptfenster& f, int zeile, int spalte) {
    const QTableWidgetItem* e = f.tabelle->item(zeile, spalte);
    return e ? e->text() : u"<kein Eintrag>"_s;
  }
};

// The data folder comes first, before anything opens a store. The language is fixed because nearly
// every expected text is German; it holds for the whole process, so a test that switches to
// English has to switch back.
void TestMainwindowListe::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowListe::init() {
  // Every data row starts from an empty store. If the old one cannot be removed, the check fails
  // here and Qt Test skips the test function, so it cannot count rows left by an earlier test.
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  // Points the provider's address at the local machine for the length of the test; cleanup clears
  // the setting again.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowListe::cleanup() {
  // Closes the fixture connection of tests that failed before reaching fenster(), which otherwise
  // does it. The next init could then remove the store without a connection still open on it.
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- vocabulary and cell formats ----------------------------------------------------------------

void TestMainwindowListe::spaltentafeln() {
  // The two views number their columns separately: SPALTE_ values belong to the flat view with 16
  // columns, GRUPPE_ values to the grouped one with 17. Column 0 is the exception; tests read its
  // roles through SPALTE_HAKEN in both views.
  QCOMPARE(SPALTEN().size(), 16);
  QCOMPARE(GRUPPEN_SPALTEN().size(), 17);
  QCOMPARE(SPALTEN().at(SPALTE_ADRESSE), u"Adresse"_s);
  QCOMPARE(SPALTEN().at(SPALTE_MENGE), u"Menge"_s);
  // Each GRUPPE_ number is where its title stands; the titles are all different.
  const std::vector<std::pair<int, QString>> gruppe{
      {GRUPPE_BEZEICHNUNG, u"Bezeichnung"_s},   {GRUPPE_NUMMER, u"Eigene Nr."_s},
      {GRUPPE_BEREICH, u"Bereich"_s},           {GRUPPE_VK, u"Eigener VK"_s},
      {GRUPPE_BESTER_PREIS, u"Bester Preis"_s}, {GRUPPE_SPANNE, u"Spanne"_s},
      {GRUPPE_SHOP, u"Günstigster Händler"_s},  {GRUPPE_QUELLEN, u"Quellen"_s},
      {GRUPPE_VERFUEGBAR, u"Verfügbar"_s},      {GRUPPE_INHALT, u"Inhalt"_s},
      {GRUPPE_SHOPNUMMER, u"Händler-Art.-Nr."_s}, {GRUPPE_HOECHSTER, u"Höchster Preis"_s},
      {GRUPPE_POSITION, u"Position"_s},         {GRUPPE_NOTIZ, u"Notiz"_s},
      {GRUPPE_BESTER_NETTO, u"Bester Preis netto"_s}, {GRUPPE_HOECHSTER_NETTO, u"Höchster Preis netto"_s}};
  // Checks both directions, from number to title and from title to number through _g. Two swapped
  // titles, or a column inserted without renumbering, fail at the first pair they touch.
  for (const auto& [nummer, titel] : gruppe) {
    QCOMPARE(GRUPPEN_SPALTEN().at(nummer), titel);
    QCOMPARE(_g(titel), nummer);
  }
  // An unknown title gives -1, which is no valid column, so a caller must test for it before using
  // the result as an index.
  QCOMPARE(_g(u"Gibt es nicht"_s), -1);
  // A set drops duplicates, so its size equals the column count only if no title occurs twice.
  // Lookup by title depends on that, since a repeated title would leave one of its columns
  // unreachable.
  QCOMPARE(QSet<QString>(GRUPPEN_SPALTEN().begin(), GRUPPEN_SPALTEN().end()).size(), 17);
  QCOMPARE(QSet<QString>(SPALTEN().begin(), SPALTEN().end()).size(), 16);

  // Lists compare element by element, so the order of the titles is pinned together with their
  // selection.
  QCOMPARE(LEISE_SPALTEN(), (QStringList{u"Währung"_s, u"Felder"_s, u"Letzte Abfrage"_s, u"Adresse"_s, u"Netto"_s,
                                         u"Brutto"_s, u"Menge"_s}));
  QCOMPARE(LEISE_GRUPPEN_SPALTEN(), (QStringList{u"Händler-Art.-Nr."_s, u"Inhalt"_s, u"Höchster Preis"_s,
                                                 u"Position"_s, u"Notiz"_s, u"Bester Preis netto"_s,
                                                 u"Höchster Preis netto"_s}));
  // The old layout keeps the two shop titles as older versions stored them.
  QCOMPARE(ALTE_GRUPPEN_REIHENFOLGE().size(), 15);
  QCOMPARE(ALTE_GRUPPEN_REIHENFOLGE().at(2), u"Shop-Art.-Nr."_s);
  QCOMPARE(ALTE_GRUPPEN_REIHENFOLGE().at(7), u"Günstigster Shop"_s);
  QCOMPARE(ALTE_LEISE_GRUPPEN_SPALTEN(), (QStringList{u"Höchster Preis"_s, u"Position"_s, u"Notiz"_s}));

  // Tooltips: exactly the listed titles have one; "Shops" reads "Händler" in German.
  const QStringList ohne{u"Netto"_s, u"Brutto"_s, u"Menge"_s, u"Verfügbar"_s, u"Händler-Art.-Nr."_s,
                         u"Bester Preis netto"_s, u"Höchster Preis netto"_s, QString()};
  // For every title of either view, having a tooltip must be the exact opposite of standing in the
  // list above. Titles shared by both views are simply checked twice.
  for (const QString& titel : SPALTEN() + GRUPPEN_SPALTEN())
    QCOMPARE(SPALTEN_ERKLAERT().count(titel) == 1, !ohne.contains(titel));
  // The loop above asks only about titles that exist as columns. The count catches what it cannot
  // see: an entry under a misspelt or dropped title that no column would ever look up.
  QCOMPARE(SPALTEN_ERKLAERT().size(), size_t(21));
  QCOMPARE(SPALTEN_ERKLAERT().at(u"Eigene Nr."_s),
           u"Ihre eigene Artikelnummer, z. B. aus SAP.\nMehrere Händler mit derselben Nummer gehören zusammen und "
           u"werden verglichen."_s);

  QCOMPARE(BROWSERKENNUNGEN().size(), size_t(5));
  QCOMPARE(BROWSERKENNUNGEN().front().second, QString());
  QVERIFY(BROWSERKENNUNGEN().at(2).second.endsWith(u"Edg/124.0.0.0"_s));
}

void TestMainwindowListe::prozent_data() {
  QTest::addColumn<std::optional<double>>("wert");
  QTest::addColumn<bool>("vorzeichen");
  QTest::addColumn<QString>("erwartet");
  // One decimal with a comma, and the sign in front when asked for: 10.24 becomes "+10,2 %". A
  // fall uses the typographic minus sign, not the hyphen, so the expected text must hold that
  // character too. Zero counts as a rise and gets the plus.
  QTest::newRow("steigt") << std::optional<double>(10.24) << true << u"+10,2 %"_s;
  QTest::newRow("faellt") << std::optional<double>(-5.0) << true << u"−5,0 %"_s;
  QTest::newRow("null_mit") << std::optional<double>(0.0) << true << u"+0,0 %"_s;
  QTest::newRow("ohne_vorzeichen") << std::optional<double>(12.5) << false << u"12,5 %"_s;
  // An empty optional is no number at all and gives the dash, distinct from a true 0.0, which is
  // written "+0,0 %".
  QTest::newRow("nichts") << std::optional<double>() << true << u"—"_s;
  // The sign follows the value before rounding: -0.04 rounds to 0,0 but keeps its minus.
  QTest::newRow("fast_null_von_unten") << std::optional<double>(-0.04) << true << u"−0,0 %"_s;
  // Exact halves go to the even neighbour; 0.35 lies below the half in binary.
  QTest::newRow("halb_gerade") << std::optional<double>(0.25) << false << u"0,2 %"_s;
  QTest::newRow("halb_ungerade") << std::optional<double>(0.75) << false << u"0,8 %"_s;
  QTest::newRow("binaer_darunter") << std::optional<double>(0.35) << false << u"0,3 %"_s;
  // 1234.56 rounds to 1234,6 and is written without a separator for the thousands.
  QTest::newRow("gross") << std::optional<double>(1234.56) << true << u"+1234,6 %"_s;
}

void TestMainwindowListe::prozent() {
  QFETCH(std::optional<double>, wert);
  QFETCH(bool, vorzeichen);
  QFETCH(QString, erwartet);
  QCOMPARE(prozent_de(wert, vorzeichen), erwartet);
}

void TestMainwindowListe::status_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("erwartet");
  // A source without any status reads the same as one marked "neu". Besides these, "ok" and
  // "prüfen" have wordings of their own; the remaining rows show other statuses passing through
  // unchanged behind an exclamation mark and two blanks.
  QTest::newRow("leer") << QString() << u"○  noch nicht abgefragt"_s;
  QTest::newRow("neu") << u"neu"_s << u"○  noch nicht abgefragt"_s;
  QTest::newRow("ok") << u"ok"_s << u"✓  gelesen"_s;
  QTest::newRow("pruefen") << u"prüfen"_s << u"⚠  auffällig – bitte prüfen"_s;
  QTest::newRow("problem") << u"Seite nicht erreichbar"_s << u"!  Seite nicht erreichbar"_s;
  QTest::newRow("http status") << u"Seite nicht gefunden (404)"_s << u"!  Seite nicht gefunden (404)"_s;
}

void TestMainwindowListe::status() {
  QFETCH(QString, status);
  QFETCH(QString, erwartet);
  QCOMPARE(status_mit_symbol(status), erwartet);
}

// ---- loading, filters and counter -----------------------------------------------------------

void TestMainwindowListe::leerer_bestand() {
  auto f = fenster();
  f->show();
  // Focus can only be given inside a window that is on screen and active, so the test waits here
  // before it asks for the focus widget further down.
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QCOMPARE(f->artikelliste->zaehler->text(), u"0 Artikel   ·   0 Quellen"_s);
  // Page 0 of the stack is the start page shown for an empty store; with at least one source the
  // tests expect page 1, the list.
  QCOMPARE(f->stapel->currentIndex(), 0);
  // isHidden reports that the widget itself was hidden, whatever its parents do. isVisible would
  // also be false merely because the start page covers the list, and would prove less.
  QVERIFY(f->artikelliste->filterleiste->isHidden());
  QVERIFY(f->detailspalte->isHidden());
  QCOMPARE(f->tabelle->rowCount(), 0);
  QVERIFY(!f->artikelliste->btn_filter_weg->isEnabled());
  QVERIFY(!f->btn_quittieren->isEnabled());
  f->activateWindow();
  // Activation is answered by the window system some time later, so the check is repeated while
  // events run instead of being made once.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->start_begriff));
  einzeln(*f);
  // The flat view counts sources first and articles second, the reverse of the grouped view.
  QCOMPARE(f->artikelliste->zaehler->text(), u"0 Quellen   ·   0 Artikel"_s);
}

void TestMainwindowListe::zaehler_data() {
  QTest::addColumn<QString>("ansicht");
  QTest::addColumn<QString>("bereich");  // area filter, empty for none
  QTest::addColumn<bool>("geaendert");   // both sources of 4711 carry the change mark
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("gruppe") << u"gruppe"_s << QString() << false << u"2 Artikel   ·   3 Quellen"_s;
  // The filter "Milch" keeps one source of 4711 and the one of 0815. Both articles are still
  // there, so their number stands alone, while the sources read "2 von 3". The word "von" appears
  // for a part only when that part has lost something.
  QTest::newRow("gruppe_gefiltert") << u"gruppe"_s << u"Milch"_s << false << u"2 Artikel   ·   2 von 3 Quellen"_s;
  QTest::newRow("einzeln_gefiltert") << u"einzeln"_s << u"Milch"_s << false << u"2 von 3 Quellen   ·   2 Artikel"_s;
  // "Brot" belongs to a single source of 4711, so 0815 disappears as a whole and both parts of the
  // counter show their total.
  QTest::newRow("artikel_weg") << u"gruppe"_s << u"Brot"_s << false << u"1 von 2 Artikeln   ·   1 von 3 Quellen"_s;
  // The change count ignores the filters.
  QTest::newRow("gruppe_geaendert") << u"gruppe"_s << u"Brot"_s << true
                                    << u"1 von 2 Artikeln   ·   1 von 3 Quellen   ·   1 Artikel geändert"_s;
  // Both sources of 4711 carry the mark. The flat view counts them as two sources; the grouped
  // view above counts the same two as one article.
  QTest::newRow("einzeln_geaendert") << u"einzeln"_s << QString() << true
                                     << u"3 Quellen   ·   2 Artikel   ·   2 Quellen geändert"_s;
  // The parts are translated whole, counts and all.
  QTest::newRow("englisch_gruppe") << u"gruppe"_s << u"Brot"_s << true
                                   << u"en:1 of 2 articles   ·   1 of 3 sources   ·   1 article changed"_s;
  QTest::newRow("englisch_einzeln") << u"einzeln"_s << u"Milch"_s << true
                                    << u"en:2 of 3 sources   ·   2 articles   ·   2 sources changed"_s;
}

void TestMainwindowListe::zaehler() {
  QFETCH(QString, ansicht);
  QFETCH(QString, bereich);
  QFETCH(bool, geaendert);
  QFETCH(QString, erwartet);
  // The prefix is a marker of the data table for rows that run in English. It is cut off before
  // the comparison and switches the language before the window is built.
  if (erwartet.startsWith(u"en:"_s)) {
    erwartet.remove(0, 3);
    sprache::waehlen(u"en"_s);
  }
  // The language is shared by the whole process. The guard also runs when a failing comparison
  // returns from the test, so later tests find German again.
  const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
  // Three sources of two own numbers; the numbers differ in case and blanks only for 4711.
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.alpha.de/1"_s},
                     {u"bereich"_s, u"Milch"_s}, {u"geaendert"_s, geaendert ? 1 : 0}});
  // The blanks around this number do not make it a second article: grouping trims it, which is why
  // the unfiltered counter says 2 articles for 3 sources.
  quelle(bestand(), {{u"eigene_nummer"_s, u" 4711 "_s}, {u"url"_s, u"https://www.beta.de/1"_s},
                     {u"bereich"_s, u"Brot"_s}, {u"geaendert"_s, geaendert ? 1 : 0}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"0815"_s}, {u"url"_s, u"https://www.alpha.de/2"_s},
                     {u"bereich"_s, u"Milch"_s}});
  auto f = fenster();
  // View and filter are set through the widgets, as a user would, and either change rebuilds the
  // list. No explicit load is needed before the counter is read.
  f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(ansicht));
  if (!bereich.isEmpty()) f->artikelliste->filter_bereich->setCurrentIndex(f->artikelliste->filter_bereich->findData(bereich));
  QCOMPARE(f->artikelliste->zaehler->text(), erwartet);
  // The two buttons answer to different things: resetting filters is possible when a filter is
  // set, and acknowledging is possible when the store holds changes.
  QCOMPARE(f->artikelliste->btn_filter_weg->isEnabled(), !bereich.isEmpty());
  QCOMPARE(f->btn_quittieren->isEnabled(), geaendert);
  QCOMPARE(f->stapel->currentIndex(), 1);
}

void TestMainwindowListe::zaehler_von_einem() {
  // Filtered out of one: "von 1" takes the singular, in both languages.
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}});
  auto f = fenster();
  // Setting the text starts the search at once. The word occurs in no column or field of the
  // source, so nothing is left of one article and one source.
  f->artikelliste->suche->setText(u"nirgends"_s);
  QCOMPARE(f->artikelliste->zaehler->text(), u"0 von 1 Artikel   ·   0 von 1 Quelle"_s);
  sprache::waehlen(u"en"_s);
  const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
  // The counter is written during a load. This one puts the same numbers into the language chosen
  // just before.
  f->tabelle_laden();
  QCOMPARE(f->artikelliste->zaehler->text(), u"0 of 1 article   ·   0 of 1 source"_s);
}

void TestMainwindowListe::suchbegriffe() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.alpha.de/a"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"0815"_s}, {u"url"_s, u"https://www.alpha.de/b"_s}});
  const qint64 dritte = quelle(bestand(), {{u"eigene_nummer"_s, u"9999"_s}, {u"url"_s, u"https://www.alpha.de/c"_s},
                                           {u"bezeichnung"_s, u"Hafer DRINK"_s}});
  // The "Preis" field has a selector but no value. When "preis" is typed later, this source can be
  // found only through the field's name.
  const qint64 mit_preisfeld = quelle(bestand(), {{u"eigene_nummer"_s, u"1234"_s}, {u"url"_s, u"https://www.alpha.de/d"_s}},
                                      {{u"Preis"_s, u".p"_s, QString()}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"5555"_s}, {u"url"_s, u"https://www.alpha.de/e"_s}},
         {{u"Verfügbarkeit"_s, u".v"_s, u"Nur im MARKT"_s}});
  auto f = fenster();
  einzeln(*f);
  // Collects the ids shown as a set, so the comparison does not depend on the order of the rows.
  // It is called again after each change of the search, because every rebuild replaces the rows.
  auto ids = [&f] {
    std::set<qint64> ergebnis;
    for (int z = 0; z < f->tabelle->rowCount(); ++z) ergebnis.insert(f->tabelle->item(z, 0)->data(ROLLE_ID).toLongLong());
    return ergebnis;
  };
  // Two chips widen the result; the typed text adds a third alternative (any case).
  f->artikelliste->_suchbegriffe = {u"4711"_s, u"0815"_s};
  // The terms were put into the member directly, past the widgets, so no signal tells the list
  // about them and the load has to be called. The filter button must notice them all the same.
  f->tabelle_laden();
  QCOMPARE(f->tabelle->rowCount(), 2);
  QVERIFY(f->artikelliste->btn_filter_weg->isEnabled());
  f->artikelliste->suche->setText(u"  hafer "_s);
  // The typed "  hafer " is trimmed and matched without regard to case against "Hafer DRINK".
  // Together with the two terms for 4711 and 0815 that makes three rows: terms are joined by "or",
  // not by "and".
  QCOMPARE(f->tabelle->rowCount(), 3);
  QVERIFY(ids().count(dritte));
  // A field's name and a field's last value are searched as well.
  f->artikelliste->_suchbegriffe.clear();
  f->artikelliste->suche->setText(u"preis"_s);
  // One hit also proves that the search leaves the program's own column titles alone; otherwise
  // every source with a price column would match.
  QCOMPARE(ids(), (std::set<qint64>{mit_preisfeld}));
  f->artikelliste->suche->setText(u"markt"_s);
  QCOMPARE(f->tabelle->rowCount(), 1);
  f->artikelliste->suche->setText(u"nirgends"_s);
  QCOMPARE(f->tabelle->rowCount(), 0);
  QCOMPARE(f->artikelliste->zaehler->text(), u"0 von 5 Quellen   ·   0 von 5 Artikeln"_s);
}

void TestMainwindowListe::suche_gross_klein_data() {
  QTest::addColumn<QString>("wert");  // a field's last value
  QTest::addColumn<QString>("getippt");
  QTest::addColumn<bool>("treffer");
  // Both the stored value and the typed text are lower-cased before comparing, umlauts included.
  // "Nur im MARKT" and "Markt" meet as "markt".
  QTest::newRow("ascii") << u"Nur im MARKT"_s << u"Markt"_s << true;
  QTest::newRow("umlaut_gross") << u"ÄPFEL aus der Region"_s << u"äpfel"_s << true;
  QTest::newRow("umlaut_getippt_gross") << u"äpfel"_s << u"ÄPFEL"_s << true;
  // Lower-casing keeps "ß" and does not make "ss" of it, in either direction.
  QTest::newRow("eszett_gegen_ss") << u"STRASSE"_s << u"straße"_s << false;
  QTest::newRow("eszett") << u"Hauptstraße"_s << u"STRASSE"_s << false;
  QTest::newRow("eszett_gleich") << u"Hauptstraße"_s << u"straße"_s << true;
  // A long s stays a long s: ASCII text never holds it.
  QTest::newRow("langes_s") << u"Sosse"_s << u"ſosse"_s << false;
  QTest::newRow("kein_treffer") << u"Milch"_s << u"käse"_s << false;
}

void TestMainwindowListe::suche_gross_klein() {
  QFETCH(QString, wert);
  QFETCH(QString, getippt);
  QFETCH(bool, treffer);
  // The value goes into a field named "Hinweis", and neither the number nor the address contains
  // any of the typed words. A hit can therefore come only from the field's value.
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}},
         {{u"Hinweis"_s, u".h"_s, wert}});
  auto f = fenster();
  f->artikelliste->suche->setText(getippt);
  // One article is on show in the grouped view, so the row count is simply 1 for a hit and 0 for
  // none.
  QCOMPARE(f->tabelle->rowCount(), treffer ? 1 : 0);
}

void TestMainwindowListe::bereich_genau() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"bereich"_s, u"Milch"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.alpha.de/2"_s}, {u"bereich"_s, u"milch"_s}});
  auto f = fenster();
  // Index 0 is the entry for all areas, so a result above 0 means a real entry. Both spellings
  // must be listed, since areas that differ in case are different areas here.
  QVERIFY(f->artikelliste->filter_bereich->findData(u"Milch"_s) > 0);
  QVERIFY(f->artikelliste->filter_bereich->findData(u"milch"_s) > 0);
  QCOMPARE(f->artikelliste->filter_bereich->itemText(0), u"Alle Bereiche"_s);
  f->artikelliste->filter_bereich->setCurrentIndex(f->artikelliste->filter_bereich->findData(u"Milch"_s));
  QCOMPARE(f->tabelle->rowCount(), 1);
  // The number identifies the one row left as the source with the capital "Milch". The count alone
  // would also be right if the filter had picked the other spelling.
  QCOMPARE(text(*f, 0, GRUPPE_NUMMER), u"1"_s);
}

void TestMainwindowListe::filterlisten_behalten_und_fallen() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}});
  // The host has a subdomain: "shop.beta.de" is listed under "beta.de", and the filter's data
  // holds that shortened name as well.
  const qint64 beta = quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://shop.beta.de/2"_s},
                                         {u"browserprofil"_s, u"Standard"_s}});
  auto f = fenster();
  QCOMPARE(f->artikelliste->filter_shop->itemText(0), u"Alle Händler"_s);
  const int eintrag = f->artikelliste->filter_shop->findData(u"beta.de"_s);
  QVERIFY(eintrag > 0);
  QCOMPARE(f->artikelliste->filter_shop->itemText(eintrag), u"beta.de  (1)"_s);
  // Only one of the two sources names a profile, yet the entry counts two: a source without one is
  // counted under "Standard".
  QCOMPARE(f->artikelliste->filter_profil->itemText(1), u"Standard  (2)"_s);
  f->artikelliste->filter_shop->setCurrentIndex(eintrag);
  QCOMPARE(f->artikelliste->zaehler->text(), u"1 von 2 Artikeln   ·   1 von 2 Quellen"_s);
  // A refill keeps a choice that still exists ...
  f->_filterlisten_fuellen();
  QCOMPARE(f->artikelliste->filter_shop->currentData().toString(), u"beta.de"_s);
  // ... and falls back to all retailers when its last source is gone; the refill itself
  // rebuilds nothing, the caller does.
  f->db->artikel_loeschen(beta);
  f->_filterlisten_fuellen();
  QCOMPARE(f->artikelliste->filter_shop->currentIndex(), 0);
  QCOMPARE(f->artikelliste->zaehler->text(), u"1 von 2 Artikeln   ·   1 von 2 Quellen"_s);
  f->tabelle_laden();
  QCOMPARE(f->artikelliste->zaehler->text(), u"1 Artikel   ·   1 Quelle"_s);
}

// ---- flat view --------------------------------------------------------------------------------

void TestMainwindowListe::preisspalte_data() {
  QTest::addColumn<QVariant>("letzter");  // last price, invalid for none
  QTest::addColumn<QString>("staffelpreis");
  QTest::addColumn<QString>("staffelmenge");
  QTest::addColumn<int>("aktion");
  QTest::addColumn<QString>("preis");
  QTest::addColumn<QString>("netto");
  QTest::addColumn<QString>("brutto");
  QTest::addColumn<QString>("tipp");
  // 5,49 from 10 pieces is below the last price 5,99, so the tier price takes its place in all
  // three price columns. Net is 5.49 / 1.19 = 4.613, shown as 4,61; a source without an area is
  // reckoned at 19 %.
  QTest::newRow("staffel_guenstiger") << QVariant(5.99) << u"5,49 €"_s << u"10"_s << 0 << u"5,49  · Staffel ab 10"_s
                                      << u"4,61"_s << u"5,49"_s << u"10: 5,49"_s;
  QTest::newRow("ohne_letzten") << QVariant() << u"4,99 €"_s << u"6"_s << 0 << u"4,99  · Staffel ab 6"_s << u"4,19"_s
                                << u"4,99"_s << u"6: 4,99"_s;
  // A tier price without a quantity is still used. The cell then leaves out "ab", and the tooltip
  // keeps its form with nothing before the colon.
  QTest::newRow("ohne_menge") << QVariant() << u"4,99 €"_s << QString() << 0 << u"4,99  · Staffel"_s << u"4,19"_s
                              << u"4,99"_s << u": 4,99"_s;
  // A dearer tier is read (tooltip) but not used; the promotion mark then shows.
  QTest::newRow("staffel_teurer_aktion") << QVariant(3.0) << u"3,50 €"_s << u"10"_s << 1 << u"3,00  · Aktion"_s
                                         << u"2,52"_s << u"3,00"_s << u"10: 3,50"_s;
  // With neither a last price nor a tier, the three price cells show the dash and the tooltip
  // stays empty.
  QTest::newRow("nichts") << QVariant() << QString() << QString() << 0 << u"—"_s << u"—"_s << u"—"_s << QString();
}

void TestMainwindowListe::preisspalte() {
  QFETCH(QVariant, letzter);
  QFETCH(QString, staffelpreis);
  QFETCH(QString, staffelmenge);
  QFETCH(int, aktion);
  QFETCH(QString, preis);
  QFETCH(QString, netto);
  QFETCH(QString, brutto);
  QFETCH(QString, tipp);
  // The "Preis" field holds no value on purpose of the row: the price under test comes from
  // letzter_preis, while the tier fields are added only when the row names them.
  std::vector<Feldangabe> felder{{u"Preis"_s, u".p"_s, QString()}};
  if (!staffelpreis.isEmpty()) felder.emplace_back(u"Staffelpreis"_s, u".s"_s, staffelpreis);
  if (!staffelmenge.isEmpty()) felder.emplace_back(u"Staffelmenge"_s, u".m"_s, staffelmenge);
  quelle(bestand(),
         {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s},
          {u"letzter_preis"_s, letzter.isValid() ? Wert(letzter.toDouble()) : Wert()}, {u"letzte_aktion"_s, aktion}},
         felder);
  auto f = fenster();
  einzeln(*f);
  QCOMPARE(f->tabelle->columnCount(), 16);
  QCOMPARE(text(*f, 0, SPALTE_PREIS), preis);
  QCOMPARE(text(*f, 0, SPALTE_NETTO), netto);
  QCOMPARE(text(*f, 0, SPALTE_BRUTTO), brutto);
  // The tooltip belongs to the tiers that were read, not to the price in use, so it is compared
  // separately from the cell's text.
  const QTableWidgetItem* zelle = f->tabelle->item(0, SPALTE_PREIS);
  QCOMPARE(zelle->toolTip(), tipp);
  // The price is bold and right-aligned in every row.
  QVERIFY(zelle->font().bold());
  QCOMPARE(Qt::Alignment(zelle->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
}

void TestMainwindowListe::aenderung_data() {
  QTest::addColumn<int>("geaendert");
  QTest::addColumn<QVariant>("vorher");
  QTest::addColumn<QVariant>("jetzt");
  QTest::addColumn<QString>("erwartet");
  QTest::addColumn<QString>("farbe");  // palette key, empty for none
  QTest::addColumn<QString>("tipp");
  // 6.50 - 5.90 = 0.60, and 0.60 / 5.90 = 10.17 %, shown as 10,2. The amount has no sign of its
  // own; the arrow gives the direction and the percentage repeats it.
  QTest::newRow("teurer") << 1 << QVariant(5.90) << QVariant(6.50) << u"▲ 0,60 (+10,2 %)"_s << u"fehler"_s
                          << u"vorher: 5,90"_s;
  // The base is the previous price, so the same 0.60 is 9.23 % on the way down from 6.50, against
  // 10.17 % on the way up from 5.90.
  QTest::newRow("billiger") << 1 << QVariant(6.50) << QVariant(5.90) << u"▼ 0,60 (−9,2 %)"_s << u"gut"_s
                            << u"vorher: 6,50"_s;
  // A previous price of 0 cannot serve as a divisor. The amount is still given, and the percentage
  // falls back to 0,0.
  QTest::newRow("vorher_null") << 1 << QVariant(0.0) << QVariant(2.0) << u"▲ 2,00 (+0,0 %)"_s << u"fehler"_s
                               << u"vorher: 0,00"_s;
  // With one of the two prices missing no difference can be formed. The mark alone gives the plain
  // word in the warning colour, and the tooltip still names the previous price if there is one.
  QTest::newRow("ohne_vorher") << 1 << QVariant() << QVariant(6.50) << u"geändert"_s << u"warnung"_s << QString();
  QTest::newRow("ohne_jetzt") << 1 << QVariant(6.50) << QVariant() << u"geändert"_s << u"warnung"_s
                              << u"vorher: 6,50"_s;
  // The prices differ, but the mark is not set: the mark decides whether a change is shown, not a
  // comparison of the two prices.
  QTest::newRow("ohne_marke") << 0 << QVariant(5.90) << QVariant(6.50) << u"—"_s << QString() << QString();
}

void TestMainwindowListe::aenderung() {
  QFETCH(int, geaendert);
  QFETCH(QVariant, vorher);
  QFETCH(QVariant, jetzt);
  QFETCH(QString, erwartet);
  QFETCH(QString, farbe);
  QFETCH(QString, tipp);
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s},
                     {u"url"_s, u"https://www.alpha.de/1"_s},
                     {u"geaendert"_s, geaendert},
                     {u"vorheriger_preis"_s, vorher.isValid() ? Wert(vorher.toDouble()) : Wert()},
                     {u"letzter_preis"_s, jetzt.isValid() ? Wert(jetzt.toDouble()) : Wert()}});
  auto f = fenster();
  einzeln(*f);
  const QTableWidgetItem* zelle = f->tabelle->item(0, SPALTE_AENDERUNG);
  QCOMPARE(zelle->text(), erwartet);
  // Two ways of checking are needed, because farbe_von would report black for a cell whose colour
  // was never set. Where no colour is expected, the role itself must be empty.
  if (!farbe.isEmpty()) QCOMPARE(farbe_von(zelle), QColor(f->farben.wert(farbe)).name());
  else QVERIFY(zelle->data(Qt::ForegroundRole).isNull());
  QCOMPARE(zelle->toolTip(), tipp);
  QCOMPARE(Qt::Alignment(zelle->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
}

void TestMainwindowListe::weitere_quelle_und_zeilendaten() {
  const qint64 a = quelle(bestand(), {{u"eigene_nummer"_s, u"A-1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s},
                                      {u"bezeichnung"_s, u"Milch"_s}});
  // "a-1 " belongs to the same article as "A-1": numbers are matched without outer blanks and
  // without regard to case. This source has no name, so its row needs the generic wording.
  const qint64 b = quelle(bestand(), {{u"eigene_nummer"_s, u"a-1 "_s}, {u"url"_s, u"https://www.beta.de/1"_s}});
  const qint64 c = quelle(bestand(), {{u"eigene_nummer"_s, u"A-1"_s}, {u"url"_s, u"https://www.gamma.de/1"_s},
                                      {u"bezeichnung"_s, u"Milch fettarm"_s}});
  // Two sources with an empty number test the opposite: an empty number means "none given" and
  // must not join them into one article.
  quelle(bestand(), {{u"eigene_nummer"_s, u""_s}, {u"url"_s, u"https://www.alpha.de/x"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u""_s}, {u"url"_s, u"https://www.beta.de/y"_s}});
  auto f = fenster();
  einzeln(*f);
  QCOMPARE(f->tabelle->rowCount(), 5);
  // Store order: the two empty numbers first, then the three sources of A-1.
  QCOMPARE(text(*f, 0, SPALTE_BEZEICHNUNG), u"—"_s);
  QCOMPARE(text(*f, 1, SPALTE_BEZEICHNUNG), u"—"_s);  // empty numbers never make further sources
  // The first source of an article shows its number and name plainly. Those after it leave the
  // number cell empty and take the branch sign before their own name, or before "weitere Quelle"
  // if they have none.
  const int za = zeile_mit(*f, a), zb = zeile_mit(*f, b), zc = zeile_mit(*f, c);
  QCOMPARE(text(*f, za, SPALTE_NUMMER), u"A-1"_s);
  QCOMPARE(text(*f, za, SPALTE_BEZEICHNUNG), u"Milch"_s);
  QCOMPARE(text(*f, zb, SPALTE_NUMMER), QString());
  QCOMPARE(text(*f, zb, SPALTE_BEZEICHNUNG), u"└─ weitere Quelle"_s);
  QCOMPARE(text(*f, zc, SPALTE_BEZEICHNUNG), u"└─ Milch fettarm"_s);
  QCOMPARE(farbe_von(f->tabelle->item(zc, SPALTE_BEZEICHNUNG)), QColor(f->farben.schrift_leise).name());
  // Column 0 carries the source id and the own number as stored; no group data.
  const QTableWidgetItem* erste = f->tabelle->item(zb, SPALTE_HAKEN);
  // The role keeps the number exactly as stored, blank and small letter included, although
  // grouping and display use other forms of it.
  QCOMPARE(erste->data(ROLLE_NUMMER).toString(), u"a-1 "_s);
  QVERIFY(!erste->data(ROLLE_IDS).isValid());
  QVERIFY(!erste->data(ROLLE_SCHLUESSEL).isValid());
  QCOMPARE(f->tabelle->item(za, SPALTE_NUMMER)->font().family(), u"Consolas"_s);
}

void TestMainwindowListe::felder_zeit_status() {
  // Four fields are given and one of them, "Staffelpreis", has no selector, which makes "3 von 4".
  // The picture field is among the four, so the store adds none here. The third source below gets
  // no fields at all and ends up with "1 von 1" from the added picture field.
  quelle(bestand(),
         {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"letzter_status"_s, u"ok"_s},
          {u"letzte_pruefung"_s, u"2026-03-01T14:05:09"_s}, {u"letzte_waehrung"_s, u"EUR"_s},
          {u"inhalt"_s, u"6×1,5 L"_s}},
         {{u"Preis"_s, u".p"_s, u"1,99"_s}, {u"Staffelpreis"_s, QString(), QString()},
          {u"Bezeichnung beim Händler"_s, u"h1"_s, QString()}, {u"Produktbild"_s, u"@image"_s, QString()}});
  // "gestern" is no readable time. The cell must pass such a text through instead of dropping it.
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.alpha.de/2"_s},
                     {u"letzter_status"_s, u"Seite nicht erreichbar"_s}, {u"letzte_pruefung"_s, u"gestern"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"3"_s}, {u"url"_s, u"https://www.alpha.de/3"_s},
                     {u"letzter_status"_s, Wert()}});
  auto f = fenster();
  // The store gives every source its image field; without any field the count is a plain 0.
  f->db->con.ausfuehren(u"DELETE FROM feld WHERE artikel_id = (SELECT id FROM artikel WHERE eigene_nummer = '2')"_s);
  // The deletion goes through the window's own connection, and the switch to the flat view right
  // after is the rebuild that shows it.
  f->db->con.commit();
  einzeln(*f);
  QCOMPARE(text(*f, 0, SPALTE_FELDER), u"3 von 4"_s);
  QCOMPARE(text(*f, 1, SPALTE_FELDER), u"0"_s);
  QCOMPARE(text(*f, 2, SPALTE_FELDER), u"1 von 1"_s);
  // Seconds are dropped, and two blanks stand between date and time. A stamp that cannot be read
  // appears as stored, a missing one as a dash.
  QCOMPARE(text(*f, 0, SPALTE_ZEIT), u"01.03.2026  14:05"_s);
  QCOMPARE(text(*f, 1, SPALTE_ZEIT), u"gestern"_s);
  QCOMPARE(text(*f, 2, SPALTE_ZEIT), u"—"_s);
  QCOMPARE(text(*f, 0, SPALTE_WAEHRUNG), u"EUR"_s);
  QCOMPARE(text(*f, 0, SPALTE_MENGE), u"6×1,5 L"_s);
  QCOMPARE(text(*f, 1, SPALTE_MENGE), u"—"_s);
  QCOMPARE(text(*f, 0, SPALTE_SHOP), u"alpha.de"_s);
  QCOMPARE(text(*f, 0, SPALTE_PROFIL), u"Standard"_s);
  QCOMPARE(f->tabelle->item(0, SPALTE_ADRESSE)->toolTip(), u"https://www.alpha.de/1"_s);
  // Text and colour are given per row. The rows follow the store's order, so row z is the source
  // with the number z + 1.
  const std::vector<std::pair<QString, QString>> status{{u"✓  gelesen"_s, u"gut"_s},
                                                        {u"!  Seite nicht erreichbar"_s, u"fehler"_s},
                                                        {u"○  noch nicht abgefragt"_s, u"schrift_zart"_s}};
  for (int z = 0; z < 3; ++z) {
    QCOMPARE(text(*f, z, SPALTE_STATUS), status[z].first);
    QCOMPARE(farbe_von(f->tabelle->item(z, SPALTE_STATUS)), QColor(f->farben.wert(status[z].second)).name());
  }
  QCOMPARE(Qt::Alignment(f->tabelle->item(0, SPALTE_FELDER)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
}

// ---- grouped view -----------------------------------------------------------------------------

void TestMainwindowListe::gruppenzeile() {
  // Own price 6,49 gross; market prices 5,99 (ok), 6,99 (ok) and none (new). Milk takes the
  // reduced rate of 7 %.
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.alpha.de/1"_s},
                     {u"bezeichnung"_s, u"Vollmilch"_s}, {u"bereich"_s, u"Milch"_s}, {u"eigener_preis"_s, 6.49},
                     {u"letzter_preis"_s, 5.99}, {u"letzter_status"_s, u"ok"_s}, {u"inhalt"_s, u"1 l"_s},
                     {u"notiz"_s, u"Eigenmarke"_s}});
  // Only the first source carries name, area, own price, content and note. The group row is
  // expected to show these for the whole article even though the other two sources lack them.
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.beta.de/1"_s},
                     {u"letzter_preis"_s, 6.99}, {u"letzter_status"_s, u"ok"_s}, {u"letzte_aktion"_s, 1}});
  // This source has no price and no status. It counts in the total of "2 von 3" sources but brings
  // no price into best, highest or spread.
  quelle(bestand(), {{u"eigene_nummer"_s, u"4711"_s}, {u"url"_s, u"https://www.gamma.de/1"_s}});
  auto f = fenster();
  QCOMPARE(f->tabelle->columnCount(), 17);
  QCOMPARE(f->tabelle->rowCount(), 1);
  // The header says which basis the prices have, so it is longer than the title in the vocabulary.
  // Code that finds the column by title must use the vocabulary's form, not the header's text.
  QCOMPARE(f->tabelle->horizontalHeaderItem(GRUPPE_BESTER_PREIS)->text(), u"Bester Preis brutto"_s);
  QCOMPARE(f->tabelle->horizontalHeaderItem(GRUPPE_SPANNE)->text(), u"Spanne"_s);
  // Spread is 6.99 - 5.99 = 1.00. Net prices divide by 1.07: 5.99 gives 5,60 and 6.99 gives 6,53.
  // The position ranks the own 6.49 among the market prices: one is lower, so it is second, out of
  // two market prices plus the own one.
  const std::vector<std::pair<int, QString>> erwartet{
      {GRUPPE_BEZEICHNUNG, u"▸  Vollmilch"_s}, {GRUPPE_NUMMER, u"4711"_s},
      {GRUPPE_BEREICH, u"Milch"_s},           {GRUPPE_VK, u"6,49 brutto"_s},
      {GRUPPE_BESTER_PREIS, u"5,99"_s},       {GRUPPE_SPANNE, u"1,00"_s},
      {GRUPPE_SHOP, u"alpha.de"_s},           {GRUPPE_QUELLEN, u"2 von 3"_s},
      {GRUPPE_VERFUEGBAR, u"● teilweise"_s},  {GRUPPE_INHALT, u"1 l"_s},
      {GRUPPE_SHOPNUMMER, u"—"_s},            {GRUPPE_HOECHSTER, u"6,99"_s},
      {GRUPPE_POSITION, u"2 von 3"_s},        {GRUPPE_NOTIZ, u"Eigenmarke"_s},
      {GRUPPE_BESTER_NETTO, u"5,60"_s},       {GRUPPE_HOECHSTER_NETTO, u"6,53"_s}};
  for (const auto& [spalte, inhalt] : erwartet) QCOMPARE(text(*f, 0, spalte), inhalt);
  const QTableWidgetItem* vk = f->tabelle->item(0, GRUPPE_VK);
  QCOMPARE(vk->toolTip(), u"Brutto: 6,49 €\nVergleichswert brutto: 6,49 €\nMwSt.: 7,00 %"_s);
  QVERIFY(vk->font().bold());
  QVERIFY(vk->data(Qt::ForegroundRole).isNull());  // "gut" only at position 1
  // One line per source, the cheapest first here and the source without a price last with a dash.
  // The comparable price is repeated in brackets even where it equals the price read.
  QCOMPARE(f->tabelle->item(0, GRUPPE_SHOP)->toolTip(),
           u"alpha.de: 5,99  (brutto; Vergleich brutto: 5,99)\nbeta.de: 6,99  (brutto; Vergleich brutto: 6,99)\n"
           u"gamma.de: —"_s);
  QCOMPARE(f->tabelle->item(0, GRUPPE_BESTER_PREIS)->toolTip(), u"Brutto-Vergleichswert der günstigsten Marktquelle."_s);
  QCOMPARE(f->tabelle->item(0, GRUPPE_NUMMER)->font().family(), u"Consolas"_s);
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_HOECHSTER)), QColor(f->farben.schrift_zart).name());
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_VERFUEGBAR)), QColor(f->farben.warnung).name());
  QCOMPARE(Qt::Alignment(f->tabelle->item(0, GRUPPE_QUELLEN)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);
  // Column 0: first id, all ids, the group key; no own-number role.
  const QTableWidgetItem* erste = f->tabelle->item(0, SPALTE_HAKEN);
  // A group row stands for all its sources: the list of ids has three entries, and the single id
  // is the first of them. Code that takes ROLLE_ID alone from such a row gets one source, not the
  // article.
  QCOMPARE(erste->data(ROLLE_IDS).toList().size(), 3);
  QCOMPARE(erste->data(ROLLE_ID).toLongLong(), erste->data(ROLLE_IDS).toList().front().toLongLong());
  QCOMPARE(erste->data(ROLLE_SCHLUESSEL).toString(), u"4711"_s);
  QVERIFY(!erste->data(ROLLE_NUMMER).isValid());

  // The own price below every market price: position 1 in "gut"; a net basis says so.
  f->db->con.ausfuehren(u"UPDATE artikel SET eigener_preis = 4.20, vk_preisbasis = 'netto'"_s);
  f->db->con.commit();
  // The statement has no WHERE, so all three sources now carry the own price on a net basis.
  // Comparison happens in gross: 4.20 * 1.07 = 4.494, shown as 4,49, which is below 5.99 and gives
  // position 1.
  f->tabelle_laden();
  QCOMPARE(text(*f, 0, GRUPPE_VK), u"4,20 netto"_s);
  QCOMPARE(text(*f, 0, GRUPPE_POSITION), u"1 von 3"_s);
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_VK)), QColor(f->farben.gut).name());
  QVERIFY(f->tabelle->item(0, GRUPPE_VK)->toolTip().startsWith(u"Netto: 4,20 €\nVergleichswert brutto: 4,49 €"_s));
}

void TestMainwindowListe::nur_letzte_preise() {
  // Two last known prices from runs that failed since, one source never read; the own price
  // lies above both.
  for (const auto& [url, preis] : {std::pair{u"https://www.alpha.de/1"_s, 5.0}, std::pair{u"https://www.beta.de/1"_s, 6.0}})
    quelle(bestand(), {{u"eigene_nummer"_s, u"7"_s}, {u"url"_s, url}, {u"letzter_preis"_s, preis},
                       {u"letzter_status"_s, u"Seite nicht erreichbar"_s}, {u"eigener_preis"_s, 9.99}});
  // This source adds to the number of sources but not to the ranking: the position reads 3 of 3
  // from two market prices and the own 9.99, which is above both.
  quelle(bestand(), {{u"eigene_nummer"_s, u"7"_s}, {u"url"_s, u"https://www.gamma.de/1"_s}});
  auto f = fenster();
  QCOMPARE(text(*f, 0, GRUPPE_VERFUEGBAR), u"● letzter Stand"_s);
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_VERFUEGBAR)), QColor(f->farben.warnung).name());
  // The first number counts sources whose last query succeeded, not sources that have a price.
  // Both prices here are left over from earlier runs, so it is 0.
  QCOMPARE(text(*f, 0, GRUPPE_QUELLEN), u"0 von 3"_s);
  QCOMPARE(text(*f, 0, GRUPPE_POSITION), u"3 von 3"_s);
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"5,00"_s);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▸  —"_s);
}

void TestMainwindowListe::einzelquelle_name_data() {
  QTest::addColumn<QString>("eigen");
  QTest::addColumn<QString>("haendler");
  QTest::addColumn<QString>("erwartet");
  // The retailer's name is added only if it says something new: equal to the own name, it is left
  // out. Without an own name the dash holds its place, so the part after the dot is still
  // recognisable as the retailer's.
  QTest::newRow("gleich") << u"Hafer Drink"_s << u"Hafer Drink"_s << u"▸  Hafer Drink"_s;
  QTest::newRow("ohne_eigenen") << QString() << u"  Oat Drink "_s << u"▸  —   ·   Oat Drink"_s;
  QTest::newRow("verschieden") << u"Hafer"_s << u"Oat Drink"_s << u"▸  Hafer   ·   Oat Drink"_s;
  QTest::newRow("ohne_haendler") << u"Hafer"_s << QString() << u"▸  Hafer"_s;
}

void TestMainwindowListe::einzelquelle_name() {
  QFETCH(QString, eigen);
  QFETCH(QString, haendler);
  QFETCH(QString, erwartet);
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"bezeichnung"_s, eigen}},
         {{u"Bezeichnung beim Händler"_s, u".n"_s, haendler}, {u"Artikelnummer des Händlers"_s, u".a"_s, u"H-77"_s}});
  // A second group of two sources never shows a retailer's name or number.
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.alpha.de/2"_s}, {u"bezeichnung"_s, u"Zwei"_s}},
         {{u"Bezeichnung beim Händler"_s, u".n"_s, u"Anders"_s}, {u"Artikelnummer des Händlers"_s, u".a"_s, u"H-1"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.beta.de/2"_s}});
  auto f = fenster();
  // Row 0 is the article with one source and may show that retailer's data. Row 1 has two sources,
  // and a name or number of one retailer would not speak for both.
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), erwartet);
  QCOMPARE(text(*f, 0, GRUPPE_SHOPNUMMER), u"H-77"_s);
  QCOMPARE(text(*f, 1, GRUPPE_BEZEICHNUNG), u"▸  Zwei"_s);
  QCOMPARE(text(*f, 1, GRUPPE_SHOPNUMMER), u"—"_s);
}

void TestMainwindowListe::verfuegbarkeit_data() {
  QTest::addColumn<QString>("text");       // the retailer's availability text of the first source
  QTest::addColumn<QStringList>("status");  // per source; "ok" sources have a price
  QTest::addColumn<QString>("erwartet");
  QTest::addColumn<QString>("farbe");
  const QStringList zwei_ok{u"ok"_s, u"ok"_s};
  // A text from the retailer goes before the summary of the query states. It is trimmed but keeps
  // its spelling, while the words that decide the colour are found in any case.
  QTest::newRow("lieferbar") << u"  Lieferbar in 2 Tagen "_s << zwei_ok << u"Lieferbar in 2 Tagen"_s << u"gut"_s;
  QTest::newRow("ausverkauft") << u"Leider AUSVERKAUFT"_s << zwei_ok << u"Leider AUSVERKAUFT"_s << u"fehler"_s;
  // A plain substring test: "out" inside "about" counts.
  QTest::newRow("about") << u"Ships in about 3 days"_s << zwei_ok << u"Ships in about 3 days"_s << u"fehler"_s;
  // The text has 32 characters and the cell holds the first 28, ending in "Stu". The colour is
  // chosen from the words, not from the length.
  QTest::newRow("gekuerzt") << u"Auf Lager, Versand in 24 Stunden"_s << zwei_ok << u"Auf Lager, Versand in 24 Stund"_s
                            << u"gut"_s;
  // schema.org values, bare or as their address in any case, read as the program's words.
  QTest::newRow("schema_instock") << u"InStock"_s << zwei_ok << u"Auf Lager"_s << u"gut"_s;
  QTest::newRow("schema_adresse") << u"https://schema.org/OutOfStock"_s << zwei_ok << u"Nicht auf Lager"_s
                                  << u"fehler"_s;
  QTest::newRow("schema_klein") << u" preorder "_s << zwei_ok << u"Vorbestellbar"_s << u"gut"_s;
  QTest::newRow("schema_discontinued") << u"Discontinued"_s << zwei_ok << u"Nicht mehr erhältlich"_s << u"fehler"_s;
  // A schema.org value must match as a whole. "InStockSoon" merely begins like one, so it is shown
  // as it stands.
  QTest::newRow("schema_aehnlich") << u"InStockSoon"_s << zwei_ok << u"InStockSoon"_s << u"gut"_s;
  // Without a retailer's text the states of the sources decide: all "ok" gives OK, some gives
  // "teilweise", none gives "keine Daten" as neither source has a price.
  QTest::newRow("alle_ok") << QString() << zwei_ok << u"● OK"_s << u"gut"_s;
  QTest::newRow("teilweise") << QString() << QStringList{u"ok"_s, u"neu"_s} << u"● teilweise"_s << u"warnung"_s;
  QTest::newRow("keine") << QString() << QStringList{u"neu"_s, u"neu"_s} << u"● keine Daten"_s << u"schrift_zart"_s;
}

void TestMainwindowListe::verfuegbarkeit() {
  QFETCH(QString, text);
  QFETCH(QStringList, status);
  QFETCH(QString, erwartet);
  QFETCH(QString, farbe);
  for (int i = 0; i < status.size(); ++i) {
    // Sources that are "ok" get the prices 2.00, 3.00 and so on; the others get none. Only the
    // first source carries the availability text, so a result with that text shows that one
    // source's words are enough for the group.
    const bool ok = status[i] == u"ok"_s;
    quelle(bestand(),
           {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.s"_s + QString::number(i) + u".de/1"_s},
            {u"letzter_status"_s, status[i]}, {u"letzter_preis"_s, ok ? Wert(2.0 + i) : Wert()}},
           i == 0 && !text.isEmpty() ? std::vector<Feldangabe>{{u"Verfügbarkeit"_s, u".v"_s, text}}
                                     : std::vector<Feldangabe>{});
  }
  auto f = fenster();
  // Reading back the cut: 28 code points of the trimmed text.
  QCOMPARE(this->text(*f, 0, GRUPPE_VERFUEGBAR), erwartet.left(28));
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_VERFUEGBAR)), QColor(f->farben.wert(farbe)).name());
  QCOMPARE(f->tabelle->item(0, GRUPPE_VERFUEGBAR)->toolTip(),
           u"Zustand der letzten Abfrage über alle Quellen dieses Artikels."_s);
}

void TestMainwindowListe::pfeil_trefferzone_data() {
  QTest::addColumn<int>("spalte");
  QTest::addColumn<int>("x");  // pixels into the cell
  QTest::addColumn<bool>("klappt");
  QTest::newRow("pfeil_20") << GRUPPE_BEZEICHNUNG << 20 << true;
  QTest::newRow("linker_rand") << GRUPPE_BEZEICHNUNG << 0 << true;
  // The zone is the first 28 pixels of the name cell, with the limit itself included: 28 toggles
  // and 29 does not. In the column with the number of sources the whole cell toggles, as the click
  // at pixel 60 shows.
  QTest::newRow("grenze_28") << GRUPPE_BEZEICHNUNG << 28 << true;
  QTest::newRow("hinter_29") << GRUPPE_BEZEICHNUNG << 29 << false;
  QTest::newRow("name_40") << GRUPPE_BEZEICHNUNG << 40 << false;
  QTest::newRow("quellen_weit_rechts") << GRUPPE_QUELLEN << 60 << true;
  QTest::newRow("quellen_links") << GRUPPE_QUELLEN << 2 << true;
  QTest::newRow("andere_spalte") << GRUPPE_BEREICH << 5 << false;
}

void TestMainwindowListe::pfeil_trefferzone() {
  QFETCH(int, spalte);
  QFETCH(int, x);
  QFETCH(bool, klappt);
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"bezeichnung"_s, u"Eins"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.beta.de/1"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.alpha.de/2"_s}});
  auto f = fenster();
  f->resize(1400, 900);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  // The points lie up to 60 pixels into the cell. The column is widened to at least 120, so that a
  // narrow one does not put the click into its neighbour.
  f->tabelle->setColumnWidth(spalte, std::max(f->tabelle->columnWidth(spalte), 120));
  const QRect feld = f->tabelle->visualRect(f->tabelle->model()->index(0, spalte));
  QVERIFY(feld.width() > x);
  const QPoint punkt(feld.left() + x, feld.center().y());
  // A click sent by Qt Test does not move the real pointer, so the pointer is placed on the same
  // spot first. The check below makes sure the platform really moved it before anything is
  // concluded from the click.
  QCursor::setPos(f->tabelle->viewport()->mapToGlobal(punkt));
  QCOMPARE(f->tabelle->viewport()->mapFromGlobal(QCursor::pos()), punkt);
  QTest::mouseClick(f->tabelle->viewport(), Qt::LeftButton, {}, punkt);
  // Two groups give two rows; opening the first one adds its two sources.
  QCOMPARE(f->tabelle->rowCount(), klappt ? 4 : 2);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), klappt ? u"▾  Eins"_s : u"▸  Eins"_s);
  QCOMPARE(f->artikelliste->_offene_gruppen.count(u"1"_s) == 1, klappt);
  if (!klappt) return;
  // The second click on the same place of the rebuilt row closes the group again.
  const QRect neu = f->tabelle->visualRect(f->tabelle->model()->index(0, spalte));
  const QPoint wieder(neu.left() + x, neu.center().y());
  QCursor::setPos(f->tabelle->viewport()->mapToGlobal(wieder));
  QTest::mouseClick(f->tabelle->viewport(), Qt::LeftButton, {}, wieder);
  QCOMPARE(f->tabelle->rowCount(), 2);
  // Source rows never toggle: open, then click the arrow zone of the first source row.
  f->artikelliste->_offene_gruppen.insert(u"1"_s);
  f->tabelle_laden();
  // Row 1 is a source row now. The column with the number of sources is used because it toggles
  // over its full width, so a refusal can be due only to the kind of row.
  f->gruppe_umklappen(1, GRUPPE_QUELLEN);
  QCOMPARE(f->tabelle->rowCount(), 4);
  // The flat view never toggles.
  einzeln(*f);
  f->gruppe_umklappen(0, GRUPPE_QUELLEN);
  // The open groups survive the switch to the flat view, and the call there must not remove the
  // key either.
  QVERIFY(f->artikelliste->_offene_gruppen.count(u"1"_s));
}

void TestMainwindowListe::quellenzeilen() {
  // The factor brings the price to a comparable unit: 8.00 read, times 0.5, is 4.00. That makes
  // this source the cheapest of the article although the other price read, 5.00, is lower.
  const qint64 a = quelle(bestand(),
                          {{u"eigene_nummer"_s, u"K-1"_s}, {u"url"_s, u"https://www.alpha.de/k"_s},
                           {u"bezeichnung"_s, u"Kaffee"_s}, {u"letzter_preis"_s, 8.0}, {u"letzter_status"_s, u"ok"_s},
                           {u"faktor"_s, 0.5}, {u"letzte_waehrung"_s, u"EUR"_s}},
                          {{u"Bezeichnung beim Händler"_s, u".n"_s, u"Kaffee 500 g"_s},
                           {u"Artikelnummer des Händlers"_s, u".a"_s, u" 4711-A "_s}});
  // This source has a tier of 4.50 from 3 pieces, below its price of 5.00, and so compares with
  // 4.50. Its status is neither "ok" nor a failure text, which is what the availability cell is
  // tested on.
  const qint64 b = quelle(bestand(),
                          {{u"eigene_nummer"_s, u"K-1"_s}, {u"url"_s, u"https://www.beta.de/k"_s},
                           {u"letzter_preis"_s, 5.0}, {u"letzter_status"_s, u"prüfen"_s}, {u"letzte_aktion"_s, 1}},
                          {{u"Staffelpreis"_s, u".s"_s, u"4,50 €"_s}, {u"Staffelmenge"_s, u".m"_s, u"3"_s}});
  const qint64 c = quelle(bestand(), {{u"eigene_nummer"_s, u"K-1"_s}, {u"url"_s, u"https://www.gamma.de/k"_s}});
  auto f = fenster();
  // Open groups are remembered by their key, the number trimmed and in small letters: "K-1" is
  // stored as "k-1". Inserting the number as written would open nothing.
  f->artikelliste->_offene_gruppen.insert(u"k-1"_s);
  f->tabelle_laden();
  QCOMPARE(f->tabelle->rowCount(), 4);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▾  Kaffee"_s);
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"4,00"_s);
  const int za = zeile_mit(*f, a), zb = zeile_mit(*f, b), zc = zeile_mit(*f, c);
  // The sources stand directly under their group row in the order they were stored, not sorted by
  // price.
  QCOMPARE(QList<int>({za, zb, zc}), QList<int>({1, 2, 3}));
  // Texts of the named cells; the others stay empty.
  QCOMPARE(text(*f, za, GRUPPE_BEZEICHNUNG), u"        └─  Kaffee 500 g"_s);
  QCOMPARE(text(*f, zb, GRUPPE_BEZEICHNUNG), u"        └─  Quelle ohne Bezeichnung"_s);
  // The third source gets a name after the window is open. The row number zc stays valid through
  // the reload, since neither the number of rows nor their order changes.
  f->db->con.ausfuehren(u"UPDATE artikel SET bezeichnung = 'Kaffee gemahlen' WHERE id = ?"_s, {c});
  f->db->con.commit();
  f->tabelle_laden();
  QCOMPARE(text(*f, zc, GRUPPE_BEZEICHNUNG), u"        └─  Kaffee gemahlen"_s);
  QCOMPARE(text(*f, za, GRUPPE_SHOPNUMMER), u"4711-A"_s);
  QCOMPARE(text(*f, za, GRUPPE_SHOP), u"alpha.de"_s);
  QCOMPARE(text(*f, za, GRUPPE_BESTER_PREIS), u"4,00"_s);
  QCOMPARE(text(*f, zb, GRUPPE_BESTER_PREIS), u"4,50  · Staffel ab 3"_s);
  QCOMPARE(text(*f, zc, GRUPPE_BESTER_PREIS), u"—"_s);
  // 4.00 / 1.19 = 3.361, shown as 3,36; the net price is taken from the comparable value, not from
  // the 8.00 read. A source without a price leaves this cell empty, while its gross cell shows the
  // dash.
  QCOMPARE(text(*f, za, GRUPPE_BESTER_NETTO), u"3,36"_s);
  QCOMPARE(text(*f, zc, GRUPPE_BESTER_NETTO), QString());
  QCOMPARE(text(*f, za, GRUPPE_VERFUEGBAR), u"● OK"_s);
  // "prüfen" is not "ok", so the row of this source says there are no data, even though its price
  // cell shows one.
  QCOMPARE(text(*f, zb, GRUPPE_VERFUEGBAR), u"● keine Daten"_s);
  QCOMPARE(text(*f, za, GRUPPE_NUMMER), QString());
  QCOMPARE(text(*f, za, GRUPPE_QUELLEN), QString());
  QCOMPARE(farbe_von(f->tabelle->item(za, GRUPPE_VERFUEGBAR)), QColor(f->farben.gut).name());
  QCOMPARE(farbe_von(f->tabelle->item(zb, GRUPPE_VERFUEGBAR)), QColor(f->farben.schrift_zart).name());
  QCOMPARE(farbe_von(f->tabelle->item(za, GRUPPE_SHOP)), QColor(f->farben.schrift_leise).name());
  // Only the row whose comparable value is the group's best is bold.
  QVERIFY(f->tabelle->item(za, GRUPPE_BESTER_PREIS)->font().bold());
  QVERIFY(!f->tabelle->item(zb, GRUPPE_BESTER_PREIS)->font().bold());
  // Tooltips: the reading on the price cell, the address elsewhere.
  QCOMPARE(f->tabelle->item(za, GRUPPE_BESTER_PREIS)->toolTip(),
           u"Gelesen: 8,00 EUR (brutto)\nGebindefaktor: 0,5\nVergleich brutto: 4,00 €"_s);
  QCOMPARE(f->tabelle->item(zb, GRUPPE_BESTER_PREIS)->toolTip(),
           u"Gelesen: 5,00 € (brutto)\nGebindefaktor: 1\nVergleich brutto: 4,50 €\n\nPreisstaffeln:\n3: 4,50"_s);
  // Without a price there is nothing to explain, so this price cell falls back to the address like
  // the other cells of a source row.
  QCOMPARE(f->tabelle->item(zc, GRUPPE_BESTER_PREIS)->toolTip(), u"https://www.gamma.de/k"_s);
  QCOMPARE(f->tabelle->item(za, GRUPPE_NOTIZ)->toolTip(), u"https://www.alpha.de/k"_s);
  // The factor shows in the cheapest-retailer tooltip of the group row.
  QVERIFY(f->tabelle->item(0, GRUPPE_SHOP)->toolTip().startsWith(
      u"alpha.de: 8,00  ×0,5  = 4,00  (brutto; Vergleich brutto: 4,00)\n"_s));
  // Column 0 of a source row: its id and a list of that one id, no group key.
  const QTableWidgetItem* erste = f->tabelle->item(zb, SPALTE_HAKEN);
  QCOMPARE(erste->data(ROLLE_ID).toLongLong(), b);
  // A source row gives its id in list form as well, so code that collects ROLLE_IDS from selected
  // rows can treat source rows and group rows alike.
  QCOMPARE(erste->data(ROLLE_IDS).toList(), QVariantList{QVariant::fromValue(b)});
  QVERIFY(!erste->data(ROLLE_SCHLUESSEL).isValid());
  QCOMPARE(erste->checkState(), Qt::Unchecked);
}

void TestMainwindowListe::offen_bleibt_ueber_filter() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"bereich"_s, u"A"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.beta.de/1"_s}, {u"bereich"_s, u"A"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://www.alpha.de/2"_s}, {u"bereich"_s, u"B"_s}});
  auto f = fenster();
  // Opens the first article: two group rows and two source rows make four.
  f->gruppe_umklappen(0, GRUPPE_QUELLEN);
  QCOMPARE(f->tabelle->rowCount(), 4);
  f->artikelliste->filter_bereich->setCurrentIndex(f->artikelliste->filter_bereich->findData(u"B"_s));
  QCOMPARE(f->tabelle->rowCount(), 1);
  // A trip to the flat view and back follows while the open article is filtered out. When the
  // filter is lifted afterwards, four rows show that neither step forgot the open group.
  einzeln(*f);
  f->artikelliste->ansichtswahl->setCurrentIndex(0);
  f->artikelliste->filter_bereich->setCurrentIndex(0);
  QCOMPARE(f->tabelle->rowCount(), 4);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▾  —"_s);
}

void TestMainwindowListe::haendlerfilter_fasst_nur_seine_quellen() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"letzter_preis"_s, 3.0},
                     {u"letzter_status"_s, u"ok"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.beta.de/1"_s}, {u"letzter_preis"_s, 2.0},
                     {u"letzter_status"_s, u"ok"_s}});
  auto f = fenster();
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"2,00"_s);
  QCOMPARE(text(*f, 0, GRUPPE_SPANNE), u"1,00"_s);
  // With the filter on one retailer the group is worked out from what is left: the cheaper 2,00 of
  // the other retailer no longer counts, and the total of sources becomes 1. The id list shrinks
  // too, so actions on the row reach only the visible source.
  f->artikelliste->filter_shop->setCurrentIndex(f->artikelliste->filter_shop->findData(u"alpha.de"_s));
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"3,00"_s);
  QCOMPARE(text(*f, 0, GRUPPE_QUELLEN), u"1 von 1"_s);
  QCOMPARE(text(*f, 0, GRUPPE_SPANNE), u"—"_s);  // one price: no spread
  QCOMPARE(f->tabelle->item(0, SPALTE_HAKEN)->data(ROLLE_IDS).toList().size(), 1);
}

void TestMainwindowListe::gruppen_folgen_suche_und_bestand() {
  // Typing keeps the records of groups whose kept sources stay as they were; a group that
  // loses or regains a source, and every group after a change of the store, is made anew.
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"bezeichnung"_s, u"Milch"_s}, {u"url"_s, u"https://www.alpha.de/1"_s},
                     {u"letzter_preis"_s, 3.0}, {u"letzter_status"_s, u"ok"_s}});
  const qint64 beta = quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"bezeichnung"_s, u"Milch"_s},
                                         {u"url"_s, u"https://www.beta.de/1"_s}, {u"letzter_preis"_s, 2.0},
                                         {u"letzter_status"_s, u"ok"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"bezeichnung"_s, u"Brot"_s}, {u"url"_s, u"https://www.alpha.de/2"_s},
                     {u"letzter_preis"_s, 1.5}, {u"letzter_status"_s, u"ok"_s}});
  auto f = fenster();
  // Puts number, best price and source count of each row into one line, which shows at a glance
  // whether a group was worked out from the right sources.
  const auto zeilen = [&f] {
    QStringList aus;
    for (int z = 0; z < f->tabelle->rowCount(); ++z)
      aus << text(*f, z, GRUPPE_NUMMER) + u' ' + text(*f, z, GRUPPE_BESTER_PREIS) + u' ' + text(*f, z, GRUPPE_QUELLEN);
    return aus;
  };
  QCOMPARE(zeilen(), (QStringList{u"1 2,00 2 von 2"_s, u"2 1,50 1 von 1"_s}));
  // Types the word letter by letter, so every step rebuilds on what the step before has kept. At
  // the end only the alpha source of article 1 matches, and its price must be 3,00 instead of the
  // kept 2,00.
  for (const QString& getippt : {u"a"_s, u"al"_s, u"alp"_s, u"alph"_s, u"alpha"_s})
    f->artikelliste->suche->setText(getippt);
  QCOMPARE(zeilen(), (QStringList{u"1 3,00 1 von 1"_s, u"2 1,50 1 von 1"_s}));
  // The name matches both sources of article 1, so the group gets back the source it had lost and
  // the better price with it.
  f->artikelliste->suche->setText(u"milch"_s);
  QCOMPARE(zeilen(), (QStringList{u"1 2,00 2 von 2"_s}));
  f->db->con.ausfuehren(u"UPDATE artikel SET letzter_preis = 1.25 WHERE id = ?"_s, {beta});
  f->db->con.commit();
  // No explicit load follows the update: clearing the search is the rebuild, and it has to notice
  // by itself that the store has changed.
  f->artikelliste->suche->clear();
  QCOMPARE(zeilen(), (QStringList{u"1 1,25 2 von 2"_s, u"2 1,50 1 von 1"_s}));
}

void TestMainwindowListe::spaltenbreite_nach_leerem_filter() {
  // Widths from the contents are kept while typing; measured on no rows at all (the store
  // changed while a search found nothing), they are measured again once rows show.
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.a.de/1"_s}});
  auto f = fenster();
  // Wide enough that fitting the columns into the list narrows none.
  f->resize(4000, 900);
  f->show();
  einzeln(*f);
  // The width fitted to the short retailer name; at the end it shows that the long name really
  // needed more room.
  const int kurz = f->tabelle->columnWidth(SPALTE_SHOP);
  f->artikelliste->suche->setText(u"nichts dergleichen"_s);
  QCOMPARE(f->tabelle->rowCount(), 0);
  const QString lang = u"www.ein-recht-langer-haendlername-fuer-die-spalte.de"_s;
  // Written through the window's connection, because the fixture connection was closed when the
  // window opened.
  quelle(*f->db, {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://"_s + lang + u"/2"_s}});
  // The load meets a changed store while the search still hides every row, so there is nothing to
  // measure. Clearing the search next brings both rows back without a further change of the store.
  f->tabelle_laden();
  f->artikelliste->suche->clear();
  QCOMPARE(f->tabelle->rowCount(), 2);
  const int breite = f->tabelle->columnWidth(SPALTE_SHOP);
  f->artikelliste->suche->setText(u"1"_s);
  // The search hides the row with the long name, yet the column keeps its width: typing does not
  // make the columns jump.
  QCOMPARE(f->tabelle->columnWidth(SPALTE_SHOP), breite);
  // As wide as in a window that measured both rows from the start.
  f.reset();
  auto frisch = fenster();
  frisch->resize(4000, 900);
  frisch->show();
  einzeln(*frisch);
  // Guards the comparison after it: if the long name were no wider than the short one, equal
  // widths would prove nothing.
  QVERIFY(frisch->tabelle->columnWidth(SPALTE_SHOP) > kurz);
  QCOMPARE(breite, frisch->tabelle->columnWidth(SPALTE_SHOP));
}

void TestMainwindowListe::neuaufbau_folgt_jeder_aenderung_des_bestands() {
  // Rebuilds keep what they read while the store stays as it is; whatever changes it, through
  // the window's connection or any other, shows at the next rebuild.
  const qint64 id = quelle(bestand(), {{u"eigene_nummer"_s, u"A1"_s}, {u"url"_s, u"https://www.alpha.de/a"_s},
                                      {u"bezeichnung"_s, u"Hafer"_s}, {u"letzter_preis"_s, 2.5}},
                           {{u"Preis"_s, u".p"_s, u"2,50 €"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"B2"_s}, {u"url"_s, u"https://www.beta.de/b"_s}, {u"bezeichnung"_s, u"Dinkel"_s}});
  auto f = fenster();
  einzeln(*f);
  // Both helpers look the row up again at each call. Searches and view switches move the source to
  // other rows, so a stored row number would soon be wrong.
  const auto name = [&f, id] { return text(*f, zeile_mit(*f, id), SPALTE_BEZEICHNUNG); };
  const auto preis = [&f, id] { return text(*f, zeile_mit(*f, id), SPALTE_PREIS); };
  QCOMPARE(name(), u"Hafer"_s);

  // Another connection (another process alike) commits.
  {
    // The braces end the second connection right after its commit, before the window loads. What
    // the window then shows can only have come through the store itself.
    Verbindung andere(f->db->con.pfad());
    andere.ausfuehren(u"UPDATE artikel SET bezeichnung = 'Haferflocken' WHERE id = ?"_s, {id});
    andere.commit();
  }
  f->tabelle_laden();
  QCOMPARE(name(), u"Haferflocken"_s);

  // The window's own connection writes, then takes it back.
  f->db->con.ausfuehren(u"UPDATE artikel SET letzter_preis = 3.75 WHERE id = ?"_s, {id});
  // The update is not committed, but a connection sees its own writes. The search rebuilds the
  // list and must show 3,75 instead of the value kept from before.
  f->artikelliste->suche->setText(u"hafer"_s);
  QCOMPARE(f->tabelle->rowCount(), 1);
  QCOMPARE(preis(), u"3,75"_s);
  f->db->con.rollback();
  // Setting an unchanged text emits no signal and so would rebuild nothing. The word is shortened
  // by a letter to cause a rebuild after the rollback, with the same source still matching.
  f->artikelliste->suche->setText(u"hafe"_s);
  QCOMPARE(preis(), u"2,50"_s);

  // A field's value found by the search comes from the kept fields as well.
  f->artikelliste->suche->setText(u"3,10"_s);
  // First shows that "3,10" is found nowhere. The hit below is then due to the new field value,
  // not to something that matched all along.
  QCOMPARE(f->tabelle->rowCount(), 0);
  f->db->con.ausfuehren(u"UPDATE feld SET letzter_wert = '3,10 €' WHERE artikel_id = ?"_s, {id});
  f->db->con.commit();
  f->artikelliste->suche->setText(u"3,1"_s);
  QCOMPARE(f->tabelle->rowCount(), 1);

  // Switching back and forth, the rows shown keep their texts while the replaced ones are
  // let go; so do they when the kept data goes after a minute without rebuild.
  f->artikelliste->suche->clear();
  for (int mal = 0; mal < 3; ++mal) {
    f->artikelliste->ansichtswahl->setCurrentIndex(0);
    einzeln(*f);
  }
  QCOMPARE(name(), u"Haferflocken"_s);
  QVERIFY(f->artikelliste->_listenvorrat_uhr && f->artikelliste->_listenvorrat_uhr->isActive());
  // Restarting the timer with 0 stands in for the minute of waiting: it fires in the next turn of
  // the event loop. The rows on show must not depend on what is dropped then.
  f->artikelliste->_listenvorrat_uhr->start(0);
  QTRY_VERIFY(!f->artikelliste->_listenvorrat_uhr->isActive());
  QCOMPARE(name(), u"Haferflocken"_s);
  // With the kept data gone, this load has to read everything from the store again and must arrive
  // at the same counts.
  f->tabelle_laden();
  QCOMPARE(f->artikelliste->zaehler->text(), u"2 Quellen   ·   2 Artikel"_s);
}

void TestMainwindowListe::neue_artikel_erscheinen_in_beiden_ansichten() {
  // A fresh store: the start page, then articles made through the editor as the user does.
  // The view must lay out every row the table holds, not only hold them.
  auto f = fenster();
  QCOMPARE(f->stapel->currentIndex(), 0);
  const auto anlegen = [&f](const QString& nummer, const QString& name) {
    // The hook receives each dialog in place of a user and returns its result code. The cast lets
    // only the article editor through; any other dialog is rejected, so it can neither block the
    // test nor be confirmed unseen.
    f->_dialog_tuer = [nummer, name](QDialog& dialog) {
      auto* editor = qobject_cast<ArtikelDialog*>(&dialog);
      if (!editor) return int(QDialog::Rejected);
      editor->feld_nummer->setText(nummer);
      editor->feld_bezeichnung->setText(name);
      editor->feld_url->setText(u"https://www."_s + nummer.toLower() + u".test/p/"_s + nummer);
      // Sets the fields directly in the editor, the price with a selector and a value. Because
      // that bypasses the editor's own controls, tabelle_fuellen has to bring its table into line
      // before the dialog is accepted.
      editor->_felder = {Feld{u"Preis"_s, u".preis"_s, {}, true, u"1,49 €"_s},
                         Feld{u"Produktbild"_s, u"@image"_s, {}, false, {}}};
      editor->tabelle_fuellen();
      return int(QDialog::Accepted);
    };
    f->artikel_anlegen();
  };
  anlegen(u"A1"_s, u"Milch"_s);
  // The first article moves the window from the start page to the list without any further action.
  QCOMPARE(f->stapel->currentIndex(), 1);
  QCOMPARE(f->artikelliste->zaehler->text(), u"1 Artikel   ·   1 Quelle"_s);
  QCOMPARE(f->tabelle->rowCount(), 1);
  // The item count and the rows laid out are compared separately: a table can hold a row its view
  // was never told about, and then nothing would appear on screen.
  QCOMPARE(gezeigte_zeilen(*f), 1);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▸  Milch"_s);
  anlegen(u"B2"_s, u"Butter"_s);
  QCOMPARE(f->artikelliste->zaehler->text(), u"2 Artikel   ·   2 Quellen"_s);
  QCOMPARE(gezeigte_zeilen(*f), 2);
  QCOMPARE(text(*f, 1, GRUPPE_BEZEICHNUNG), u"▸  Butter"_s);
  einzeln(*f);
  QCOMPARE(gezeigte_zeilen(*f), 2);
  // Removing shows too: no row of a source that is gone stays on screen.
  f->db->con.ausfuehren(u"DELETE FROM artikel WHERE eigene_nummer = 'A1'"_s);
  f->db->con.commit();
  // The row was deleted by a plain statement, not through the window, so the list learns of it at
  // this load.
  f->tabelle_laden();
  QCOMPARE(gezeigte_zeilen(*f), 1);
  QCOMPARE(text(*f, 0, SPALTE_BEZEICHNUNG), u"Butter"_s);
}

void TestMainwindowListe::gruppe_oeffnen_zeigt_ihre_quellen() {
  const qint64 a = quelle(bestand(), {{u"eigene_nummer"_s, u"K-1"_s}, {u"url"_s, u"https://www.alpha.de/k"_s},
                                     {u"bezeichnung"_s, u"Kaffeebohnen"_s}, {u"letzter_preis"_s, 8.0}});
  const qint64 b = quelle(bestand(), {{u"eigene_nummer"_s, u"K-1"_s}, {u"url"_s, u"https://www.beta.de/k"_s},
                                     {u"bezeichnung"_s, u"Kaffeebohnen"_s}, {u"letzter_preis"_s, 7.5}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"T-2"_s}, {u"url"_s, u"https://www.alpha.de/t"_s},
                     {u"bezeichnung"_s, u"Tee"_s}});
  auto f = fenster();
  QCOMPARE(gezeigte_zeilen(*f), 2);
  // Opens the group of two: the table goes from two rows to four, and the view must lay out all
  // four, the last source row with a real height.
  f->gruppe_umklappen(0, GRUPPE_QUELLEN);
  QCOMPARE(f->tabelle->rowCount(), 4);
  QCOMPARE(gezeigte_zeilen(*f), 4);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▾  Kaffeebohnen"_s);
  QCOMPARE(text(*f, 1, GRUPPE_SHOP), u"alpha.de"_s);
  QCOMPARE(text(*f, 2, GRUPPE_SHOP), u"beta.de"_s);
  QVERIFY(f->tabelle->visualRect(f->tabelle->model()->index(2, GRUPPE_BEZEICHNUNG)).height() > 0);

  // A source row means its source: the details show it, not the empty card.
  f->tabelle->setCurrentCell(zeile_mit(*f, b), GRUPPE_BEZEICHNUNG);
  // The mark stands for this one source, not for the whole article. Both sources have the same
  // name, so it is the retailer in the details that tells them apart.
  QCOMPARE(f->_markierte_ids(), std::vector<qint64>{b});
  QCOMPARE(f->detailbereich->artikeltitel->text(), u"Kaffeebohnen"_s);
  QCOMPARE(f->detailbereich->artikelshop->text(), u"beta.de"_s);
  f->tabelle->setCurrentCell(zeile_mit(*f, a), GRUPPE_SHOP);
  QCOMPARE(f->_markierte_ids(), std::vector<qint64>{a});

  // Closed again, and across view switches and a search, no empty row stays behind.
  f->gruppe_umklappen(0, GRUPPE_QUELLEN);
  QCOMPARE(gezeigte_zeilen(*f), 2);
  // Opened once more, so that the switches below start from an open group: the flat view has three
  // sources, and the grouped view returns with two groups and two source rows.
  f->gruppe_umklappen(0, GRUPPE_QUELLEN);
  einzeln(*f);
  QCOMPARE(gezeigte_zeilen(*f), 3);
  f->artikelliste->ansichtswahl->setCurrentIndex(0);
  QCOMPARE(gezeigte_zeilen(*f), 4);
  f->artikelliste->suche->setText(u"tee"_s);
  QCOMPARE(f->tabelle->rowCount(), 1);
  QCOMPARE(gezeigte_zeilen(*f), 1);
}

void TestMainwindowListe::behaltene_preise_nach_lesefehler() {
  // A source whose last read failed keeps the price of an earlier reading: wherever the list
  // shows that price, it is muted and says why.
  const auto fehlquelle = [this](const QString& nummer, const QString& shop, double preis, const QString& status) {
    return quelle(bestand(), {{u"eigene_nummer"_s, nummer}, {u"url"_s, u"https://www."_s + shop + u"/p"_s},
                              {u"letzter_preis"_s, preis}, {u"letzter_status"_s, status}});
  };
  fehlquelle(u"K-1"_s, u"alpha.de"_s, 8.0, u"HTTP 404"_s);
  const qint64 b = fehlquelle(u"K-1"_s, u"beta.de"_s, 7.5, u"Zeitüberschreitung"_s);
  const qint64 ok = fehlquelle(u"T-2"_s, u"alpha.de"_s, 3.0, u"ok"_s);
  fehlquelle(u"T-2"_s, u"beta.de"_s, 2.0, u"HTTP 404"_s);
  auto f = fenster();
  const QString zart = QColor(f->farben.schrift_zart).name();
  const QString kept = u"Letzte Abfrage fehlgeschlagen: Zeitüberschreitung\nDieser Preis stammt aus einer früheren Abfrage."_s;

  // Only kept prices: the best one is muted.
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"7,50"_s);
  QCOMPARE(farbe_von(f->tabelle->item(0, GRUPPE_BESTER_PREIS)), zart);
  QVERIFY(f->tabelle->item(0, GRUPPE_BESTER_PREIS)->toolTip().startsWith(kept + u"\n\nBrutto-Vergleichswert"_s));
  // A current price beside a failed read is the best one, and current.
  QCOMPARE(text(*f, 1, GRUPPE_BESTER_PREIS), u"3,00"_s);
  QVERIFY(farbe_von(f->tabelle->item(1, GRUPPE_BESTER_PREIS)) != zart);
  QVERIFY(!f->tabelle->item(1, GRUPPE_BESTER_PREIS)->toolTip().contains(u"fehlgeschlagen"_s));

  // Opened, each failed source's price is muted; the current one is not.
  f->artikelliste->_offene_gruppen = {u"k-1"_s, u"t-2"_s};
  f->tabelle_laden();
  QCOMPARE(farbe_von(f->tabelle->item(zeile_mit(*f, b), GRUPPE_BESTER_PREIS)), zart);
  // The reason stands before the usual explanation of the price, separated by an empty line, so
  // neither replaces the other.
  QVERIFY(f->tabelle->item(zeile_mit(*f, b), GRUPPE_BESTER_PREIS)->toolTip().startsWith(kept + u"\n\nGelesen: 7,50"_s));
  QVERIFY(farbe_von(f->tabelle->item(zeile_mit(*f, ok), GRUPPE_BESTER_PREIS)) != zart);

  // The flat view alike.
  einzeln(*f);
  QCOMPARE(text(*f, zeile_mit(*f, b), SPALTE_PREIS), u"7,50"_s);
  QCOMPARE(farbe_von(f->tabelle->item(zeile_mit(*f, b), SPALTE_PREIS)), zart);
  // In the flat view the reason is the whole tooltip here, because this source has no tiers to
  // list.
  QCOMPARE(f->tabelle->item(zeile_mit(*f, b), SPALTE_PREIS)->toolTip(), kept);
  QVERIFY(farbe_von(f->tabelle->item(zeile_mit(*f, ok), SPALTE_PREIS)) != zart);
  QVERIFY(f->tabelle->item(zeile_mit(*f, ok), SPALTE_PREIS)->toolTip().isEmpty());
}

void TestMainwindowListe::grosser_bestand_liest_felder_auf_einmal() {
  // Above 2,000 sources the list reads the fields of all sources with a few statements instead
  // of one per source; the cells must say the same as in a small store.
  constexpr int ANZAHL = 2101;
  Datenbank& db = bestand();
  // Writes the rows directly within one transaction. Going through quelle() would commit after
  // each source, more than two thousand times.
  for (int i = 0; i < ANZAHL; ++i) {
    db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, bezeichnung, url, letzter_preis, letzter_status, "
                      u"vorlage_name, vorlage_geprueft) VALUES (?, ?, ?, ?, 'ok', 'v', '1')"_s,
                      {u"N-%1"_s.arg(i / 2, 4, 10, QChar(u'0')), u"Artikel %1"_s.arg(i),
                       u"https://www.s%1.de/p/%2"_s.arg(i % 7).arg(i), 6.0});
    const qint64 id = db.con.letzte_id();
    // Each 50th source, starting with source 0, gets no selector for its price: 0, 50 and so on up
    // to 2100, which makes 43. The filter near the end of the test counts exactly these.
    std::vector<Feldangabe> felder{{u"Preis"_s, i % 50 == 0 ? QString() : u".p"_s, u"6,00 €"_s},
                                   {u"Bezeichnung beim Händler"_s, u".n"_s, u"Händlername %1"_s.arg(i)},
                                   {u"Artikelnummer des Händlers"_s, u".a"_s, u"HN-%1"_s.arg(i)}};
    // Each third source has a tier of 5.40 from 12 pieces, below the common price of 6.00. Source
    // 0 has one; sources 1 and 100 do not, and the cells below rely on that.
    if (i % 3 == 0) {
      felder.emplace_back(u"Staffelpreis"_s, u".s"_s, u"5,40 €"_s);
      felder.emplace_back(u"Staffelmenge"_s, u".m"_s, u"12"_s);
    }
    // Sources 0, 100 and so on up to 2100 get this field, 22 in all. Both the field's name and its
    // value are searched for further down.
    if (i % 100 == 0) felder.emplace_back(u"Hinweis"_s, u".h"_s, u"SONDERposten"_s);
    int position = 0;
    // The fields are numbered anew for each source, as quelle() does it.
    for (const auto& [name, selektor, wert] : felder)
      db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name, selektor, sortierung, letzter_wert) VALUES (?, ?, ?, ?, ?)"_s,
                        {id, name, selektor, position++, wert});
  }
  db.con.commit();
  auto f = fenster();
  // Grouped: 1,051 groups, the last one of a single source with its retailer's name.
  QCOMPARE(f->tabelle->rowCount(), 1051);
  const int letzte = f->tabelle->rowCount() - 1;
  QCOMPARE(text(*f, letzte, GRUPPE_NUMMER), u"N-1050"_s);
  QCOMPARE(text(*f, letzte, GRUPPE_BEZEICHNUNG), u"▸  Artikel 2100   ·   Händlername 2100"_s);
  QCOMPARE(text(*f, letzte, GRUPPE_SHOPNUMMER), u"HN-2100"_s);
  QCOMPARE(text(*f, 0, GRUPPE_BEZEICHNUNG), u"▸  Artikel 0"_s);
  QCOMPARE(text(*f, 0, GRUPPE_BESTER_PREIS), u"5,40  · Staffel ab 12"_s);
  // Every group opened: the source rows read the retailer's name and number all at once too.
  for (int z = 0; z < f->tabelle->rowCount(); ++z)
    f->artikelliste->_offene_gruppen.insert(f->tabelle->item(z, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString());
  f->tabelle_laden();
  // One row for each group and one for each source. Row 0 is the first group, so rows 1 and 2 are
  // sources 0 and 1.
  QCOMPARE(f->tabelle->rowCount(), 1051 + ANZAHL);
  QCOMPARE(text(*f, 2, GRUPPE_BEZEICHNUNG), u"        └─  Händlername 1"_s);
  QCOMPARE(text(*f, 2, GRUPPE_SHOPNUMMER), u"HN-1"_s);
  QCOMPARE(text(*f, 1, GRUPPE_BESTER_PREIS), u"5,40  · Staffel ab 12"_s);

  einzeln(*f);
  QCOMPARE(f->tabelle->rowCount(), ANZAHL);
  QCOMPARE(text(*f, 0, SPALTE_PREIS), u"5,40  · Staffel ab 12"_s);  // source 0: tier, image field added
  QCOMPARE(text(*f, 1, SPALTE_PREIS), u"6,00"_s);
  QCOMPARE(text(*f, 0, SPALTE_FELDER), u"6 von 7"_s);  // no selector on "Preis", "Produktbild" added
  QCOMPARE(text(*f, 1, SPALTE_FELDER), u"4 von 4"_s);
  QCOMPARE(text(*f, 1, SPALTE_BEZEICHNUNG), u"└─ Artikel 1"_s);

  // Search through every field's name and value; the set-up filter through whole field rows.
  f->artikelliste->suche->setText(u"sonderposten"_s);
  // The search is in small letters and the stored value is "SONDERposten", so the case rule must
  // also hold when fields are read in bulk.
  QCOMPARE(f->tabelle->rowCount(), 22);
  QCOMPARE(text(*f, 0, SPALTE_PREIS), u"5,40  · Staffel ab 12"_s);  // the rows the search read serve the cells
  QCOMPARE(text(*f, 0, SPALTE_FELDER), u"6 von 7"_s);
  QCOMPARE(text(*f, 1, SPALTE_PREIS), u"6,00"_s);  // source 100: no tier
  // Source 100 has price, name, number and hint, plus the added picture: five fields. Its price
  // has no selector, which leaves four.
  QCOMPARE(text(*f, 1, SPALTE_FELDER), u"4 von 5"_s);
  f->artikelliste->suche->setText(u"hinweis"_s);
  QCOMPARE(f->tabelle->rowCount(), 22);
  // Most sources matched by their own columns, the rest by their fields: still any term in any text.
  f->artikelliste->_suchbegriffe = {u"sonderposten"_s};
  f->artikelliste->suche->setText(u"artikel 20"_s);
  // "artikel 20" fits source 20, the ten from 200 to 209 and the hundred from 2000 to 2099.
  // Sources 200 and 2000 also carry the hint, so 111 + 22 - 2 = 131; a source that matches twice
  // is listed once.
  QCOMPARE(f->tabelle->rowCount(), 131);  // 111 by name, 22 by a field's value, 2 of them by both
  f->artikelliste->_suchbegriffe.clear();
  f->artikelliste->suche->clear();
  f->artikelliste->filter_zustand->setCurrentIndex(f->artikelliste->filter_zustand->findData(u"unmarkiert"_s));
  QCOMPARE(f->tabelle->rowCount(), 43);  // every 50th source reads its price nowhere yet
  // In the fresh store the ids run from 1 to 2101, so the remainder 2 selects 2, 302, 602 and on
  // to 1802, seven in all. They are the sources with i = 1, 301 and so on, none a multiple of 50,
  // and therefore add to the 43 without overlap.
  f->db->con.ausfuehren(u"UPDATE artikel SET vorlage_geprueft = NULL WHERE id % 300 = 2"_s);
  f->db->con.commit();
  f->tabelle_laden();
  QCOMPARE(f->tabelle->rowCount(), 50);  // and seven templates are not confirmed
}

void TestMainwindowListe::auswahl_ueber_neuaufbau_data() {
  // The row stood on (a flat row, a group row or an opened group's source row), what rebuilds
  // the list, and what is selected afterwards (empty for nothing).
  QTest::addColumn<QString>("ansicht");
  // The part before the colon says what kind of row is meant, the part after it which one. Sources
  // go by the short names the test gives them, groups by their key.
  QTest::addColumn<QString>("gewaehlt");  // "gruppe:<key>" or "quelle:<name>"
  QTest::addColumn<QString>("anlass");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("flach, neu geladen") << u"einzeln"_s << u"quelle:birne"_s << u"laden"_s << u"quelle:birne"_s;
  QTest::newRow("flach, Filter behält sie") << u"einzeln"_s << u"quelle:citrone"_s << u"suche c"_s << u"quelle:citrone"_s;
  // The selected row is filtered away and nothing takes its place: the selection does not slip to
  // whichever row now has the same number.
  QTest::newRow("flach, Filter blendet sie aus") << u"einzeln"_s << u"quelle:birne"_s << u"suche apfel"_s << QString();
  QTest::newRow("Gruppe, andere Gruppe darüber geöffnet")
      << u"gruppe"_s << u"gruppe:300"_s << u"oeffnen 100"_s << u"gruppe:300"_s;
  QTest::newRow("Gruppe, selbst geöffnet") << u"gruppe"_s << u"gruppe:100"_s << u"oeffnen 100"_s << u"gruppe:100"_s;
  QTest::newRow("Quellenzeile, neu geladen") << u"gruppe"_s << u"quelle:apfel2"_s << u"laden"_s << u"quelle:apfel2"_s;
  QTest::newRow("Quellenzeile, Gruppe geschlossen")
      << u"gruppe"_s << u"quelle:apfel2"_s << u"schliessen 100"_s << u"gruppe:100"_s;
  // A group has no row in the flat view, so its first source stands in for it; in the other
  // direction a source is represented by its group.
  QTest::newRow("Gruppe, zu einzelnen Quellen") << u"gruppe"_s << u"gruppe:100"_s << u"einzeln"_s << u"quelle:apfel1"_s;
  QTest::newRow("flach, zu zusammengefasst") << u"einzeln"_s << u"quelle:birne"_s << u"gruppe"_s << u"gruppe:200"_s;
}

void TestMainwindowListe::auswahl_ueber_neuaufbau() {
  QFETCH(QString, ansicht);
  QFETCH(QString, gewaehlt);
  QFETCH(QString, anlass);
  QFETCH(QString, erwartet);
  std::map<QString, qint64> ids;
  const auto anlegen = [this, &ids](const QString& name, const QString& nummer, const QString& bezeichnung,
                                    const QString& url) {
    ids[name] = quelle(bestand(), {{u"eigene_nummer"_s, nummer}, {u"bezeichnung"_s, bezeichnung}, {u"url"_s, url}});
  };
  anlegen(u"apfel1"_s, u"100"_s, u"Apfel"_s, u"https://www.alpha.de/apfel"_s);
  anlegen(u"apfel2"_s, u"100"_s, u"Apfel"_s, u"https://www.beta.de/apfel"_s);
  anlegen(u"birne"_s, u"200"_s, u"Birne"_s, u"https://www.alpha.de/birne"_s);
  anlegen(u"citrone"_s, u"300"_s, u"Citrone"_s, u"https://www.alpha.de/citrone"_s);
  auto f = fenster();
  f->resize(1400, 800);
  f->show();
  if (ansicht == u"einzeln"_s) einzeln(*f);
  // In the grouped view a source has a row only while its group is open. The data rows that start
  // on this source need article 100 opened first.
  if (gewaehlt == u"quelle:apfel2"_s) {
    f->artikelliste->_offene_gruppen.insert(u"100"_s);
    f->tabelle_laden();
  }
  // Finds the row a description means in the table as it is now. It is used before and after the
  // rebuild, since the same source or group may then stand elsewhere.
  const auto zeile_von = [&f, &ids](const QString& was) {
    const QString art = was.section(u':', 0, 0), name = was.section(u':', 1);
    if (art == u"quelle"_s) return zeile_mit(*f, ids.at(name));
    for (int z = 0; z < f->tabelle->rowCount(); ++z)
      if (f->tabelle->item(z, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString() == name) return z;
    return -1;
  };
  const int vorher = zeile_von(gewaehlt);
  QVERIFY(vorher >= 0);
  // The two views have different columns, so the name column is chosen to suit the current one.
  // ClearAndSelect leaves this row as the sole selection.
  f->tabelle->setCurrentCell(vorher, f->_ansicht() == u"gruppe"_s ? GRUPPE_BEZEICHNUNG : SPALTE_BEZEICHNUNG,
                             QItemSelectionModel::ClearAndSelect);
  // The details must show the article before the rebuild; otherwise the check that they are empty
  // afterwards could pass without anything having been cleared.
  QVERIFY(f->detailbereich->artikeltitel->text() != u"Kein Artikel ausgewählt"_s);

  // Created after the first selection, so it counts only what the rebuild announces.
  QSignalSpy meldungen(f->tabelle, &QTableWidget::itemSelectionChanged);
  if (anlass == u"laden"_s) {
    f->tabelle_laden();
  } else if (anlass.startsWith(u"suche "_s)) {
    // The text after the keyword is the argument: "suche " has 6 characters, "oeffnen " 8 and
    // "schliessen " 11. A cause without such a keyword is the name of a view and ends in the last
    // branch.
    f->artikelliste->suche->setText(anlass.mid(6));
  } else if (anlass.startsWith(u"oeffnen "_s)) {
    f->artikelliste->_offene_gruppen.insert(anlass.mid(8));
    f->tabelle_laden();
  } else if (anlass.startsWith(u"schliessen "_s)) {
    f->artikelliste->_offene_gruppen.erase(anlass.mid(11));
    f->tabelle_laden();
  } else {
    f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(anlass));
  }
  // One announcement: the details reload once, for the row selected again or for none.
  QCOMPARE(meldungen.count(), 1);
  const QList<QTableWidgetSelectionRange> bereiche = f->tabelle->selectedRanges();
  if (erwartet.isEmpty()) {
    QVERIFY(bereiche.isEmpty());
    QCOMPARE(f->detailbereich->artikeltitel->text(), u"Kein Artikel ausgewählt"_s);
    return;
  }
  const int nachher = zeile_von(erwartet);
  QVERIFY(nachher >= 0);
  QCOMPARE(bereiche.size(), 1);
  // Top and bottom row are both compared, so a range that grew over several rows fails although it
  // is a single range.
  QCOMPARE(bereiche.front().topRow(), nachher);
  QCOMPARE(bereiche.front().bottomRow(), nachher);
  QCOMPARE(f->tabelle->currentRow(), nachher);
  QVERIFY(f->detailbereich->artikeltitel->text() != u"Kein Artikel ausgewählt"_s);
  // A switch of view can leave the current cell in a column the new view does not show. Keyboard
  // movement would then start from a cell nobody can see.
  QVERIFY(!f->tabelle->isColumnHidden(f->tabelle->currentColumn()));
}

// ---- the plausibility panel as every load refreshes it -----------------------------------------

void TestMainwindowListe::pruefliste_preisstelle_data() {
  QTest::addColumn<std::vector<Feldangabe>>("felder");
  QTest::addColumn<bool>("ohne");  // counts as a source without price location
  const auto feld = [](const QString& name, const QString& selektor) { return Feldangabe{name, selektor, {}}; };
  // The question is whether some field other than the picture has a selector that is more than
  // blanks. "Größe" and "Marke" show that the name need not be "Preis".
  QTest::newRow("gesetzt") << std::vector{feld(u"Preis"_s, u".p"_s)} << false;
  QTest::newRow("keine_felder") << std::vector<Feldangabe>{} << true;
  QTest::newRow("leer") << std::vector{feld(u"Preis"_s, QString())} << true;
  QTest::newRow("nur_leerzeichen") << std::vector{feld(u"Preis"_s, u" \t "_s)} << true;
  // Blanks are meant in the Unicode sense: a no-break space or an em space is as empty as an
  // ordinary one.
  QTest::newRow("geschuetztes_leerzeichen") << std::vector{feld(u"Preis"_s, u"\u00a0\u2003"_s)} << true;
  QTest::newRow("nur_bild") << std::vector{feld(u"Produktbild"_s, u".bild"_s)} << true;
  // The picture field is recognised after trimming and without regard to case, so its selector
  // does not pass for a price location. "Produktbilder" below is a different name and does count.
  QTest::newRow("bild_gross_gepolstert") << std::vector{feld(u" PRODUKTBILD\t"_s, u".bild"_s)} << true;
  QTest::newRow("bild_gefaltet") << std::vector{feld(u"Produktbild\u00a0"_s, u".bild"_s)} << true;
  QTest::newRow("umlaut_im_namen") << std::vector{feld(u"Größe"_s, u".g"_s)} << false;
  QTest::newRow("umlaut_im_selektor") << std::vector{feld(u"Preis"_s, u"ä"_s)} << false;
  QTest::newRow("bildaehnlicher_name") << std::vector{feld(u"Produktbilder"_s, u".b"_s)} << false;
  QTest::newRow("zweites_feld_gesetzt") << std::vector{feld(u"Preis"_s, u" "_s), feld(u"Marke"_s, u".m"_s)} << false;
}

void TestMainwindowListe::pruefliste_preisstelle() {
  QFETCH(std::vector<Feldangabe>, felder);
  QFETCH(bool, ohne);
  // Beside it a source that surely has one, and a source without fields.
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://laden.test/1"_s}}, {{u"Preis"_s, u".p"_s, {}}});
  // The source without fields gives a finding in any case, so the panel is never empty here. The
  // source under test decides between "ein Artikel" and "2 Artikel", which tests the singular as
  // well.
  quelle(bestand(), {{u"eigene_nummer"_s, u"2"_s}, {u"url"_s, u"https://laden.test/2"_s}});
  quelle(bestand(), {{u"eigene_nummer"_s, u"3"_s}, {u"url"_s, u"https://laden.test/3"_s}}, felder);
  auto f = fenster();
  const QString erwartet = ohne ? u"Ohne Preisstelle | 2 Artikel wissen nicht, wo der Preis steht."_s
                                : u"Ohne Preisstelle | Ein Artikel weiß nicht, wo der Preis steht."_s;
  // Comparing the whole list also shows that there is no other finding: sources that were never
  // queried do not appear as a gap in the data.
  QCOMPARE(befundzeilen(*f), QStringList{erwartet});  // as the list load showed it
  QCOMPARE(befundzeilen(f->detailbereich->_befunde()), QStringList{erwartet});  // and on its own
}

void TestMainwindowListe::pruefliste_datenluecke_data() {
  QTest::addColumn<QString>("stempel");  // the source's last query
  QTest::addColumn<QString>("jetzt");
  // Summer time begins 2025-03-30 at 02:00 and ends 2025-10-26 at 03:00 in this zone.
  QTest::newRow("sommerzeit_unter_24_std") << u"2025-03-30T01:45:00"_s << u"2025-03-31T02:30:00"_s;
  QTest::newRow("sommerzeit_ueber_24_std") << u"2025-03-30T01:45:00"_s << u"2025-03-31T03:30:00"_s;
  QTest::newRow("uebersprungene_stunde") << u"2025-03-30T02:30:00"_s << u"2025-04-02T08:00:00"_s;
  QTest::newRow("doppelte_stunde") << u"2025-10-26T02:30:00"_s << u"2025-10-27T02:10:00"_s;
  // The night gains an hour: from 01:50 to 01:20 the next day the clock shows 23:30, but 24 hours
  // and 30 minutes have passed.
  QTest::newRow("vor_winterzeit") << u"2025-10-26T01:50:00"_s << u"2025-10-27T01:20:00"_s;
  // Exactly 86400 seconds are still no gap; the finding needs more, which the next row reaches
  // with one second.
  QTest::newRow("genau_24_std") << u"2025-03-01T08:00:00"_s << u"2025-03-02T08:00:00"_s;
  QTest::newRow("eine_sekunde_mehr") << u"2025-03-01T08:00:00"_s << u"2025-03-02T08:00:01"_s;
  // The gap is 49 hours, 59 minutes and 59 seconds. Hours are cut off, not rounded, so a finding
  // says 49.
  QTest::newRow("leerzeichen_statt_T") << u"2025-03-01 08:00:00"_s << u"2025-03-03T09:59:59"_s;
  QTest::newRow("ohne_sekunden") << u"2025-03-01T08:00"_s << u"2025-03-03T08:00:00"_s;
  QTest::newRow("nur_datum") << u"2025-03-01"_s << u"2025-03-03T08:00:00"_s;
  QTest::newRow("bruchteil") << u"2025-03-01T08:00:00.250"_s << u"2025-03-03T08:00:00"_s;
  QTest::newRow("unmoeglich") << u"2025-02-30T08:00:00"_s << u"2025-03-03T08:00:00"_s;
  QTest::newRow("kein_stempel") << u"gestern"_s << u"2025-03-03T08:00:00"_s;
}

void TestMainwindowListe::pruefliste_datenluecke() {
  QFETCH(QString, stempel);
  QFETCH(QString, jetzt);
  // Has to stand before anything reads a time, since stamps without a zone are taken as local. It
  // is destroyed after the window and the clock's guard, in the reverse order of their creation.
  const Zeitzone zone("Europe/Berlin");
  QVERIFY(!zeit::lesen(u"2025-03-30T02:30:00"_s));  // the zone is in force
  const QDateTime uhr = *zeit::lesen(jetzt);
  // Stops the program's clock at the row's moment, so the age of a stamp does not depend on when
  // the test runs. The guard lets it go again on every way out.
  zeit::uhr_stellen(uhr);
  const auto freigeben = qScopeGuard([] { zeit::uhr_freigeben(); });
  // The finding as the stored stamp and the clock give it, worked out the plain way.
  QStringList erwartet;
  // Works the expectation out from the same reader of stamps as the rest of the test. A stamp it
  // rejects, such as the skipped hour, therefore means no finding. secsTo counts elapsed seconds,
  // which makes it correct across the change of summer time.
  if (const std::optional<QDateTime> zuletzt = zeit::lesen(stempel); zuletzt && zuletzt->secsTo(uhr) > 86400)
    erwartet << u"Datenlücke bei laden.test | Letzter Preis vor "_s + QString::number(zuletzt->secsTo(uhr) / 3600) +
                    u" Std."_s;
  const qint64 id = quelle(bestand(),
                           {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://laden.test/1"_s},
                            {u"letzte_pruefung"_s, stempel}},
                           {{u"Preis"_s, u".p"_s, {}}});
  auto f = fenster();
  // With no findings the panel shows a sentence of its own, while _befunde() returns an empty
  // list. That is why the two checks differ in the empty case.
  QCOMPARE(befundzeilen(*f), erwartet.isEmpty() ? QStringList{u"Nichts zu beanstanden | Alle Werte sind aktuell und unauffällig."_s}
                                                : erwartet);
  QCOMPARE(befundzeilen(f->detailbereich->_befunde()), erwartet);

  // The next load after a change in the store shows the new state.
  f->db->con.ausfuehren(u"UPDATE artikel SET letzte_pruefung = ? WHERE id = ?"_s,
                        {zeit::stempel(uhr.addSecs(-50 * 3600)), id});
  f->db->con.commit();
  f->tabelle_laden();
  QCOMPARE(befundzeilen(*f), QStringList{u"Datenlücke bei laden.test | Letzter Preis vor 50 Std."_s});
}

// ---- surface ----------------------------------------------------------------------------------

void TestMainwindowListe::zoom_data() {
  QTest::addColumn<int>("wunsch");
  QTest::addColumn<int>("erwartet");
  // The zoom moves in steps of 10 between 70 and 160: 64 rounds to 60 and is raised to 70, and 200
  // is lowered to 160.
  QTest::newRow("64") << 64 << 70;
  // Halves go to the even step: 7.5 tens become 8 and 8.5 tens also 8, so both 75 and 85 give 80.
  // In the same way 125 becomes 120.
  QTest::newRow("75") << 75 << 80;
  QTest::newRow("85") << 85 << 80;
  QTest::newRow("158") << 158 << 160;
  QTest::newRow("200") << 200 << 160;
  QTest::newRow("125") << 125 << 120;
}

void TestMainwindowListe::zoom() {
  QFETCH(int, wunsch);
  QFETCH(int, erwartet);
  auto f = fenster();
  f->_listenzoom_setzen(wunsch);
  // Slider, table and label must agree on the corrected value, not on the one asked for.
  QCOMPARE(f->artikelliste->listenzoom->value(), erwartet);
  QCOMPARE(f->tabelle->zoom(), erwartet);
  QCOMPARE(f->artikelliste->listenzoom_text->text(), QString::number(erwartet) + u" %"_s);
  // The setting is not written at once but when this timer fires. The test shortens the wait to 0
  // and then polls the store until the value has arrived.
  QVERIFY(f->artikelliste->_zoom_speichertakt->isActive());
  // The save timer writes the slider's value.
  f->artikelliste->_zoom_speichertakt->setInterval(0);
  f->artikelliste->_zoom_speichertakt->start();
  QTRY_COMPARE(f->db->einstellung(u"listen_zoom"_s), QString::number(erwartet));
}

void TestMainwindowListe::detailbreite() {
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}});
  auto f = fenster();
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QVERIFY(!f->detailspalte->isHidden());
  // A details part without width is repaired: 78 % and 22 %, at least 520 and 300 pixels
  // (on 1000 pixels the list gives way to the details' 300).
  const int griff = f->hauptteiler->handleWidth();
  f->hauptteiler->resize(2000 + griff, f->hauptteiler->height());
  f->hauptteiler->setSizes({2000, 0});
  f->_detailbreite_sicherstellen();
  // 78 % of 2000 is 1560, and the details get the remaining 440. Both are above their minimum, so
  // no limit comes into play.
  QCOMPARE(f->hauptteiler->sizes(), (QList<int>{1560, 440}));
  f->hauptteiler->resize(1000 + griff, f->hauptteiler->height());
  f->hauptteiler->setSizes({1000, 0});
  f->_detailbreite_sicherstellen();
  // 22 % of 1000 would be 220, below the minimum of the details. They get 300, and the list is
  // left with 700 instead of 780.
  QCOMPARE(f->hauptteiler->sizes(), (QList<int>{700, 300}));
  // A usable details part stays, unless forced.
  f->hauptteiler->setSizes({600, 400});
  f->_detailbreite_sicherstellen();
  // 400 pixels are a width the user may have chosen, so the plain call must not touch it. The
  // forced call below divides the space anew and arrives at 700 and 300 again.
  QCOMPARE(f->hauptteiler->sizes(), (QList<int>{600, 400}));
  f->_detailbreite_sicherstellen(true);
  QCOMPARE(f->hauptteiler->sizes(), (QList<int>{700, 300}));
  // Hiding is remembered and leaves the width alone; showing again forces a usable width.
  f->btn_details->toggle();
  QCOMPARE(f->db->einstellung(u"details_sichtbar"_s), u"0"_s);
  QVERIFY(f->detailspalte->isHidden());
  QCOMPARE(f->btn_details->text(), u"Details anzeigen"_s);
  f->btn_details->toggle();
  QCOMPARE(f->db->einstellung(u"details_sichtbar"_s), u"1"_s);
  QVERIFY(!f->detailspalte->isHidden());
  QCOMPARE(f->btn_details->text(), u"Details ausblenden"_s);
  QCOMPARE(f->btn_details->toolTip(), u"Schafft mehr Platz für die Liste; die Auswahl bleibt erhalten."_s);
}

// ---- a look at it ------------------------------------------------------------------------------

void TestMainwindowListe::bildschirmfoto_data() {
  QTest::addColumn<bool>("dunkel");
  QTest::addColumn<int>("breite");  // of the window; the details column is shown
  QTest::newRow("gruppiert") << false << 1600;
  QTest::newRow("gruppiert_dunkel") << true << 1600;
  QTest::newRow("gruppiert_schmal") << false << 1380;
}

void TestMainwindowListe::bildschirmfoto() {
  // A few dozen articles with one to three sources each, one group opened. With
  // LU_BILDER=<folder> the grab is written there to be looked at.
  QFETCH(bool, dunkel);
  QFETCH(int, breite);
  // One retailer's offer. An empty availability text means that the source gets no such field, and
  // the status "neu" that it gets no price.
  struct Angebot {
    const char* shop;
    double preis;
    const char* status;
    int aktion;
    const char* verfuegbar;
  };
  // One article with its offers. The own price vk is written to the first source only, as a group
  // shows it even if the others lack it.
  struct Artikel {
    const char* nummer;
    const char* name;
    const char* bereich;
    double vk;
    std::vector<Angebot> angebote;
  };
  const std::vector<Artikel> artikel{
      {"10017", "Vollmilch 3,5 % 1 l", "Molkerei", 1.19, {{"markt-alpha.de", 1.09, "ok", 0, "lieferbar"},
                                                        {"frischkauf.de", 1.15, "ok", 0, ""},
                                                        {"grossmarkt-lumen.de", 0.99, "ok", 0, ""}}},
      {"10018", "Butter 250 g", "Molkerei", 2.49, {{"markt-alpha.de", 2.29, "ok", 1, ""}, {"frischkauf.de", 2.59, "ok", 0, ""}}},
      {"10031", "Gouda jung, Scheiben 400 g", "Käse", 3.99, {{"markt-alpha.de", 3.79, "ok", 0, ""}}},
      {"10044", "Naturjoghurt 1 kg", "Molkerei", 1.79, {{"frischkauf.de", 1.69, "prüfen", 0, ""},
                                                      {"markt-alpha.de", 1.75, "ok", 0, ""}}},
      {"10102", "Espresso Bohnen 1 kg", "Kaffee", 17.99, {{"kaffeehaus-nord.de", 15.49, "ok", 0, "Nur noch 3 Stück"},
                                                         {"markt-alpha.de", 16.99, "ok", 0, ""},
                                                         {"frischkauf.de", 18.49, "Seite nicht erreichbar", 0, ""}}},
      {"10103", "Filterkaffee gemahlen 500 g", "Kaffee", 5.99, {{"markt-alpha.de", 5.49, "ok", 1, ""}}},
      {"10120", "Hafer Drink Barista 1 l", "Getränke", 2.29, {{"frischkauf.de", 1.99, "ok", 0, ""},
                                                            {"markt-alpha.de", 2.19, "ok", 0, ""}}},
      {"10121", "Apfelsaft naturtrüb 6×1 l", "Getränke", 8.99, {{"getraenke-welt.de", 7.99, "ok", 0, "ausverkauft"}}},
      {"10122", "Mineralwasser still 12×1,5 l", "Getränke", 4.49, {{"getraenke-welt.de", 3.99, "ok", 0, ""},
                                                                 {"markt-alpha.de", 4.29, "ok", 0, ""}}},
      {"10150", "Spaghetti No. 5 500 g", "Teigwaren", 1.29, {{"markt-alpha.de", 0.99, "ok", 0, ""},
                                                           {"frischkauf.de", 1.19, "ok", 0, ""}}},
      {"10151", "Penne Rigate 500 g", "Teigwaren", 1.29, {{"markt-alpha.de", 1.29, "neu", 0, ""}}},
      {"10160", "Basmati Reis 1 kg", "Reis", 3.49, {{"frischkauf.de", 2.99, "Seite nicht erreichbar", 0, ""},
                                                  {"markt-alpha.de", 3.19, "Preis nicht gefunden", 0, ""}}},
      {"10200", "Olivenöl nativ extra 750 ml", "Öle", 8.99, {{"feinkost-sued.de", 7.95, "ok", 0, ""},
                                                           {"markt-alpha.de", 8.49, "ok", 1, ""},
                                                           {"frischkauf.de", 9.29, "ok", 0, ""}}},
      {"10201", "Sonnenblumenöl 1 l", "Öle", 2.79, {{"markt-alpha.de", 2.49, "ok", 0, ""}}},
      {"10230", "Tomaten passiert 500 g", "Konserven", 0.99, {{"markt-alpha.de", 0.89, "ok", 0, ""},
                                                            {"frischkauf.de", 0.95, "ok", 0, ""}}},
      {"10231", "Kichererbsen 400 g", "Konserven", 1.19, {{"frischkauf.de", 0.99, "ok", 0, ""}}},
      {"10300", "Zartbitterschokolade 70 % 100 g", "Süßwaren", 1.99, {{"markt-alpha.de", 1.79, "ok", 0, ""},
                                                                    {"feinkost-sued.de", 2.49, "ok", 0, ""}}},
      {"10301", "Gummibärchen 200 g", "Süßwaren", 1.29, {{"markt-alpha.de", 0.99, "ok", 1, ""}}},
      {"10350", "Spülmittel Zitrone 500 ml", "Haushalt", 1.49, {{"drogerie-mira.de", 0.95, "ok", 0, ""},
                                                              {"markt-alpha.de", 1.25, "ok", 0, ""}}},
      {"10351", "Küchenrolle 4 Rollen", "Haushalt", 3.29, {{"drogerie-mira.de", 2.95, "ok", 0, ""}}},
      {"10352", "Waschmittel Color 20 WL", "Haushalt", 5.99, {{"drogerie-mira.de", 4.95, "ok", 0, ""},
                                                            {"markt-alpha.de", 5.49, "neu", 0, ""},
                                                            {"grossmarkt-lumen.de", 4.39, "ok", 0, ""}}},
      {"10400", "Zahnpasta Sensitiv 75 ml", "Drogerie", 2.49, {{"drogerie-mira.de", 1.95, "ok", 0, ""}}},
      {"10401", "Duschgel Meeresbrise 250 ml", "Drogerie", 1.49, {{"drogerie-mira.de", 1.25, "ok", 0, ""},
                                                                {"markt-alpha.de", 1.39, "ok", 0, ""}}},
      {"10402", "Handseife Nachfüller 500 ml", "Drogerie", 2.29, {{"drogerie-mira.de", 1.95, "neu", 0, ""}}},
      {"10450", "Bananen 1 kg", "Obst", 1.69, {{"markt-alpha.de", 1.49, "ok", 0, ""}, {"frischkauf.de", 1.59, "ok", 0, ""}}},
      {"10451", "Äpfel Elstar 1 kg", "Obst", 2.99, {{"frischkauf.de", 2.49, "ok", 0, ""}}},
      {"10452", "Zitronen 500 g", "Obst", 1.49, {{"markt-alpha.de", 1.29, "ok", 0, ""}}},
      {"10500", "Toastbrot 500 g", "Backwaren", 1.49, {{"markt-alpha.de", 1.19, "ok", 0, ""},
                                                     {"frischkauf.de", 1.29, "ok", 0, ""}}},
      {"10501", "Vollkornbrot 750 g", "Backwaren", 2.99, {{"frischkauf.de", 2.79, "ok", 0, ""}}},
      {"10502", "Croissants 6 Stück", "Backwaren", 2.49, {{"markt-alpha.de", 1.99, "ok", 0, "Lieferbar ab Montag"}}},
  };
  Datenbank& db = bestand();
  // Runs through all sources and not per article. It makes each address different and spreads the
  // change marks over the list.
  int n = 0;
  for (const Artikel& a : artikel) {
    bool erste = true;
    for (const Angebot& angebot : a.angebote) {
      const QString status = QString::fromUtf8(angebot.status);
      // Sources with a failure status do keep their price, like the kept prices of an earlier
      // read; only "neu" goes without.
      const bool mit_preis = status != u"neu"_s;
      std::vector<Feldangabe> felder{{u"Preis"_s, u".preis"_s, mit_preis ? price_parse::format_de(angebot.preis) : QString()}};
      // Looks at the first character: for an empty literal that is the terminating zero, and no
      // field is added.
      if (*angebot.verfuegbar) felder.emplace_back(u"Verfügbarkeit"_s, u".lager"_s, QString::fromUtf8(angebot.verfuegbar));
      if (a.angebote.size() == 1)
        felder.emplace_back(u"Bezeichnung beim Händler"_s, u"h1"_s, QString::fromUtf8(a.name) + u" – Eigenmarke"_s);
      // n is still the number of sources written before this one. For article 10200 it is 22, 23
      // and 24 in turn, so just the third offer gets the tier.
      if (QString::fromUtf8(a.nummer) == u"10200"_s && n % 3 == 0) {
        felder.emplace_back(u"Staffelpreis"_s, u".staffel"_s, u"7,50 €"_s);
        felder.emplace_back(u"Staffelmenge"_s, u".menge"_s, u"6"_s);
      }
      // A braced list is evaluated from left to right, so ++n in the address has already happened
      // when n % 9 is tested below. Sources 9, 18, 27, 36 and 45 are marked as changed, each in a
      // different article. Their previous price is 92 % of the current one, which shows as a rise.
      quelle(db,
             {{u"eigene_nummer"_s, QString::fromUtf8(a.nummer)},
              {u"bezeichnung"_s, QString::fromUtf8(a.name)},
              {u"bereich"_s, QString::fromUtf8(a.bereich)},
              {u"url"_s, u"https://www."_s + QString::fromUtf8(angebot.shop) + u"/p/"_s + QString::number(++n)},
              {u"letzter_preis"_s, mit_preis ? Wert(angebot.preis) : Wert()},
              {u"letzter_status"_s, status},
              {u"letzte_aktion"_s, angebot.aktion},
              {u"letzte_pruefung"_s, u"2026-03-01T14:05:09"_s},
              {u"eigener_preis"_s, erste ? Wert(a.vk) : Wert()},
              {u"geaendert"_s, n % 9 == 0 ? 1 : 0},
              {u"vorheriger_preis"_s, n % 9 == 0 ? Wert(angebot.preis * 0.92) : Wert()}},
             felder);
      erste = false;
    }
  }
  // The theme is stored before the window is created, which reads the same store afterwards.
  db.einstellung_setzen(u"thema"_s, dunkel ? u"dunkel"_s : u"hell"_s);
  auto f = fenster();
  f->_nach_zustimmung_starten();
  f->resize(breite, 1000);
  f->artikelliste->_offene_gruppen.insert(u"10102"_s);
  f->tabelle_laden();
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  // Gives the event loop a moment for outstanding layout and painting before positions are
  // measured and the picture is taken.
  QTest::qWait(50);
  QCOMPARE(f->stapel->currentIndex(), 1);
  // 30 group rows and the three sources of the opened article.
  QCOMPARE(f->tabelle->rowCount(), int(artikel.size()) + 3);
  QCOMPARE(f->artikelliste->zaehler->text(), u"30 Artikel   ·   50 Quellen   ·   5 Artikel geändert"_s);
  // The opened group and its three source rows are on screen.
  int offen = -1;
  for (int z = 0; z < f->tabelle->rowCount() && offen < 0; ++z)
    if (f->tabelle->item(z, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString() == u"10102"_s) offen = z;
  QCOMPARE(text(*f, offen, GRUPPE_BEZEICHNUNG), u"▾  Espresso Bohnen 1 kg"_s);
  QVERIFY(text(*f, offen + 1, GRUPPE_BEZEICHNUNG).startsWith(u"        └─  "_s));
  // Row offen + 3 is the last source of the group. If its cell lies wholly inside the viewport,
  // the group fits on the screen without scrolling.
  QVERIFY(f->tabelle->viewport()->rect().contains(f->tabelle->visualRect(f->tabelle->model()->index(offen + 3, 1))));
  // The stretching name column never ends up narrower than its minimum.
  QVERIFY(f->detailspalte->isVisible());
  // The narrow window with the details column open is the hard case for this limit. On failure the
  // message gives the actual width.
  QVERIFY2(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG) >= 150,
           qPrintable(QString::number(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG))));
  const QImage bild = f->grab().toImage();
  QVERIFY(!bild.isNull());
  // Unless the variable is set, no file is written and the picture is merely checked to exist. The
  // folder has to be there already, as saving does not create it. Each data row writes its own
  // file, such as gruppiert_dunkel.png.
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  if (!ziel.isEmpty())
    QVERIFY(bild.save(QDir(ziel).filePath(QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
}

// Supplies the program's main for this class. The generated moc code is included after it because
// the class with Q_OBJECT is declared in a source file, not in a header.
LU_WEBENGINE_TEST_MAIN(TestMainwindowListe)
#include "test_mainwindow_liste.moc"

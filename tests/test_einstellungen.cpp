// The settings dialog over a real store in a private data folder: the section grid, the
// start tab, stored values read (clamped) and written back, every key written in one
// transaction, the checks before saving, the protected password and the restart notice.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <map>
#include <memory>

#include "benachrichtigungen.h"
#include "db.h"
#include "einstellungen.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "sicherungen.h"
#include "speicher.h"
#include "texte.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using Feldwerte = std::map<QString, QString>;

// The alias is needed as well as the declaration: written out, the map type contains a comma,
// which the macro would take for a second argument. Declaring it lets QTest::addColumn<Feldwerte>
// and QFETCH carry whole maps as table cells in mail_unvollstaendig.
Q_DECLARE_METATYPE(Feldwerte)

namespace {

// Where a widget sits in a grid: row, column, row span, column span.
struct Platz {
  // The defaults stand for "not in the grid": a real cell has a row and column of at least 0 and
  // spans of at least 1, so a failed lookup can't equal an expected place.
  int zeile = -1, spalte = -1, hoehe = 0, breite = 0;
  // QCOMPARE needs an equality; this one compares all four numbers, so a wrong span fails a test
  // just as a wrong cell does.
  bool operator==(const Platz&) const = default;
};

// getItemPosition takes an index and not an item, so the index is searched first. Working on
// layout items rather than widgets lets it find a nested layout too, such as the row of controls
// in the block test. An item that isn't there gives the default Platz.
Platz platz_von(QGridLayout* gitter, QLayoutItem* gesucht) {
  for (int i = 0; i < gitter->count(); ++i) {
    if (gitter->itemAt(i) != gesucht) continue;
    Platz p;
    gitter->getItemPosition(i, &p.zeile, &p.spalte, &p.hoehe, &p.breite);
    return p;
  }
  return {};
}

// Finds the item that wraps the widget and leaves the position to the overload above. Items that
// hold a layout report a null widget, so they are passed over.
Platz platz_von(QGridLayout* gitter, QWidget* widget) {
  for (int i = 0; i < gitter->count(); ++i)
    if (gitter->itemAt(i)->widget() == widget) return platz_von(gitter, gitter->itemAt(i));
  return {};
}

// Asks for the password of exactly this server and user in the current test's data folder. The
// tests compare the result with an empty string to show that nothing was stored for the pair.
QString passwort(const QString& server, const QString& benutzer) {
  return benachrichtigungen::passwort_laden(db::data_dir(), {server, benutzer});
}

// The keys the dialog writes, with what a fresh dialog on a store without them writes.
const Feldwerte& STANDARDWERTE() {
  // Built once, on the first call, and shared by reference. The map is sorted by key, so a loop
  // over it doesn't follow the order in which the dialog writes. It is kept by hand: a key the
  // dialog writes but that isn't listed here goes unchecked, so a new setting needs a new entry.
  static const Feldwerte werte{
      {u"warte_ms"_s, u"2500"_s},        {u"nachfassen_ms"_s, u"9000"_s},      {u"timeout_s"_s, u"45"_s},
      {u"pause_ms"_s, u"800"_s},         {u"bilder_laden"_s, u"0"_s},          {u"pruefung_aktiv"_s, u"1"_s},
      {u"pruefschwelle"_s, u"30"_s},     {u"zeitplan_aktiv"_s, u"0"_s},        {u"zeitplan_modus"_s, u"intervall"_s},
      {u"zeitplan_stunden"_s, u"24"_s},  {u"zeitplan_uhrzeit"_s, u"06:00"_s},  {u"in_ablage_minimieren"_s, u"1"_s},
      {u"mit_windows_starten"_s, u"0"_s}, {u"mail_aktiv"_s, u"0"_s},           {u"mail_intervall"_s, u"taeglich"_s},
      {u"mail_schwelle"_s, u"5.0"_s},    {u"mail_nur_wichtige"_s, u"0"_s},     {u"mail_empfaenger"_s, u""_s},
      {u"mail_server"_s, u""_s},         {u"mail_port"_s, u"587"_s},           {u"mail_sicherheit"_s, u"starttls"_s},
      {u"mail_benutzer"_s, u""_s},       {u"mail_absender"_s, u""_s},          {u"auto_export"_s, u"0"_s},
      {u"auto_export_ordner"_s, u""_s},  {u"auto_export_format"_s, u"beides"_s}, {u"verlauf_max"_s, u"200"_s},
      {u"csv_trenner"_s, u";"_s},        {u"sicherung_aktiv"_s, u"0"_s},       {u"sicherung_intervall"_s, u"taeglich"_s},
      {u"sicherung_ordner"_s, u""_s},    {u"sicherung_max"_s, u"14"_s},        {u"preisbeleg_modus"_s, u"aus"_s},
      {u"preisbeleg_schwelle"_s, u"5.0"_s}, {u"preisbeleg_max"_s, u"10"_s},    {u"preisbeleg_speicher_mb"_s, u"250"_s},
      {u"speicher_auto"_s, u"1"_s},      {u"schrittleiste"_s, u"1"_s},         {u"hilfe_knoepfe"_s, u"1"_s},
      {u"markt_land"_s, u"DE"_s},        {u"markt_bereich"_s, u"food"_s},      {u"sprache"_s, u"auto"_s},
      {u"user_agent"_s, u""_s},
  };
  return werte;
}

}  // namespace

// Qt Test calls the private slots as tests, feeds each one from the slot of the same name ending
// in _data, and runs init and cleanup around every single row. A row can therefore change the
// store freely without touching the next one.
class TestEinstellungen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void block_zeilen_folgen_der_aufrufreihe();
  void reiter_seite_stapelt_und_scrollt();

  void start_reiter_data();
  void start_reiter();

  void gespeicherter_wert_data();
  void gespeicherter_wert();
  void anzeige_beim_oeffnen();
  void ablage_nur_mit_zeitplan();
  void jeder_schluessel_wird_geschrieben();
  void fehler_mittendrin_schreibt_nichts();

  void mail_unvollstaendig_data();
  void mail_unvollstaendig();
  void anmeldung_ohne_verschluesselung_abgelehnt();
  void kennwort_nur_geschuetzt_und_nie_gezeigt();

  void neustart_nur_bei_sprachwechsel_data();
  void neustart_nur_bei_sprachwechsel();
  void browserkennung();
  void ordner_waehlen_data();
  void ordner_waehlen();

  void hauptfenster_oeffnet_den_dialog();
  void nachweise_geloescht_zaehlt_neu();

 private:
  // Declared first so that it is destroyed last: members go in reverse order, which matches
  // cleanup, and the store never outlives its folder.
  std::unique_ptr<TestDatenordner> _ordner;
  // Answers the boxes a test expects, in the order in which they were scripted, and records what
  // was asked. Without it a modal box would wait for a user.
  std::unique_ptr<SkriptAntworter> _antworter;
  // The store that most dialogs here are opened on. The two main window tests give it up first and
  // work on the window's own store.
  std::unique_ptr<Datenbank> _db;
};

void TestEinstellungen::initTestCase() {
  // The expected texts are German literals, so the language is set before the first dialog builds
  // its labels.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

// The order counts: the store is built without a path, so the private folder has to be in place
// before it opens.
void TestEinstellungen::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _antworter = std::make_unique<SkriptAntworter>();
  _db = std::make_unique<Datenbank>();
}

// Takes down in reverse order, the store before the folder it lies in. Resetting an empty pointer
// does nothing, so the tests that have already released _db need no special case.
void TestEinstellungen::cleanup() {
  _db.reset();
  _antworter.reset();
  _ordner.reset();
}

// ---- the section grid ----

void TestEinstellungen::block_zeilen_folgen_der_aufrufreihe() {
  Einstellungsblock ohne_titel;
  // Without a title the section is a plain container; only a titled one becomes a group box.
  QVERIFY(!qobject_cast<QGroupBox*>(ohne_titel.kasten));
  // No page has taken this section into its layout, so the test deletes the container itself.
  delete ohne_titel.kasten;

  Einstellungsblock block(u"Titel"_s);
  auto* gruppe = qobject_cast<QGroupBox*>(block.kasten);
  QVERIFY(gruppe);
  QCOMPARE(gruppe->title(), u"Titel"_s);
  auto* a = new QSpinBox;
  auto* b = new QCheckBox;
  auto* eigenes = new QLabel(u"eigene Zeile"_s);
  auto* c = new QLineEdit;
  auto* reihe = new QHBoxLayout;
  auto* knopf = new QPushButton;
  // Each call takes the next running row, and a hint takes one more below its field. Here the
  // field a gets row 0, b gets row 1 and its hint row 2, which leaves _zeile at 3 for the row the
  // test adds by hand.
  block.feld(u"ohne Hinweis"_s, a).voll(b, u"Hinweis zu b"_s);
  // The owner places a row of its own at the running row.
  block.gitter->addWidget(eigenes, block._zeile, 0);
  // Whoever places a row by hand must also advance the counter; otherwise the next field would
  // land on row 3 as well, on top of this label.
  ++block._zeile;
  block.feld(u"mit Hinweis"_s, c, u"Hinweis zu c"_s).hinweis(u"Hinweis, frei"_s).feld(u"Reihe"_s, reihe).voll(knopf,
                                                                                                               {});
  // The sum of all calls: c in row 4 with its hint in 5, the free hint in 6, the layout in 7 and
  // the button in 8. The empty hint text of the last call takes no row, so the counter ends at 9
  // and not at 10.
  QCOMPARE(block._zeile, 9);
  // A field sits in column 1 beside its caption, while the widgets given to voll start in column 0
  // and span both columns.
  QCOMPARE(platz_von(block.gitter, a), (Platz{0, 1, 1, 1}));
  QCOMPARE(platz_von(block.gitter, b), (Platz{1, 0, 1, 2}));
  QCOMPARE(platz_von(block.gitter, eigenes), (Platz{3, 0, 1, 1}));
  QCOMPARE(platz_von(block.gitter, c), (Platz{4, 1, 1, 1}));
  // A layout has no widget to search for, so this row is looked up by its layout item.
  QCOMPARE(platz_von(block.gitter, static_cast<QLayoutItem*>(reihe)), (Platz{7, 1, 1, 1}));
  QCOMPARE(platz_von(block.gitter, knopf), (Platz{8, 0, 1, 2}));
  // Every row holds exactly what was put there: captions in column 0, hints spanning both.
  const std::vector<std::pair<int, QString>> texte{{0, u"ohne Hinweis"_s}, {2, u"Hinweis zu b"_s},
                                                   {4, u"mit Hinweis"_s}, {5, u"Hinweis zu c"_s},
                                                   {6, u"Hinweis, frei"_s}, {7, u"Reihe"_s}};
  for (const auto& [zeile, text] : texte) {
    // Rows 1, 3 and 8 are left out of the table because they hold the full-width widgets and the
    // row added by hand, not a caption or hint made by the block.
    QLayoutItem* eintrag = block.gitter->itemAtPosition(zeile, 0);
    QVERIFY(eintrag);
    auto* label = qobject_cast<QLabel*>(eintrag->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // The expected role is derived from the text itself: what begins with "Hinweis" is a hint, the
    // rest a caption. "ohne Hinweis" and "mit Hinweis" only end in the word and so count as
    // captions. New sample texts have to keep to this pattern.
    QCOMPARE(label->property("rolle").toString(), text.startsWith(u"Hinweis"_s) ? u"hinweis"_s : u"feldname"_s);
  }
  auto* frei = qobject_cast<QLabel*>(block.gitter->itemAtPosition(6, 0)->widget());
  QCOMPARE(platz_von(block.gitter, frei).breite, 2);
  // A hint can be longer than the dialog is wide, so it has to wrap instead of widening the grid.
  QVERIFY(frei->wordWrap());
  QCOMPARE(frei->contentsMargins(), QMargins(12, 0, 0, 7));
  // Spare width goes to the caption column alone, which keeps the fields in column 1 at their own
  // width and lined up on the right.
  QCOMPARE(block.gitter->columnStretch(0), 1);
  QCOMPARE(block.gitter->columnStretch(1), 0);
  delete block.kasten;
}

void TestEinstellungen::reiter_seite_stapelt_und_scrollt() {
  Einstellungsblock erster(u"Eins"_s);
  Einstellungsblock zweiter;
  // Takes one titled and one untitled section, so the page is shown to handle both kinds in the
  // order given.
  QScrollArea* seite = einstellungen::_reiter({erster, zweiter});
  QVERIFY(seite->widgetResizable());
  QCOMPARE(seite->frameShape(), QFrame::NoFrame);
  auto* lage = qobject_cast<QVBoxLayout*>(seite->widget()->layout());
  QVERIFY(lage);
  // Two sections and the closing stretch make three entries.
  QCOMPARE(lage->count(), 3);
  QCOMPARE(lage->itemAt(0)->widget(), erster.kasten);
  QCOMPARE(lage->itemAt(1)->widget(), zweiter.kasten);
  QVERIFY(lage->itemAt(2)->spacerItem());  // the stretch keeps the sections at the top
  // The sections are children of the page by now and go with it. Deleting their containers here as
  // well would free them twice.
  delete seite;
}

// ---- the start tab ----

void TestEinstellungen::start_reiter_data() {
  // QVariant as the column type lets one table hold no key at all, a text and a value that isn't
  // text.
  QTest::addColumn<QVariant>("schluessel");
  QTest::addColumn<int>("index");
  QTest::newRow("kein") << QVariant() << 0;
  // Upper or lower case doesn't matter, in this row and the next, but the whole name must match:
  // "automatisch" further down shares its beginning with "Automatik" and still gives the first
  // tab.
  QTest::newRow("AUTOMATIK") << QVariant(u"AUTOMATIK"_s) << 1;
  QTest::newRow("export") << QVariant(u"export"_s) << 2;
  // The highest index of the six tabs, counted from 0.
  QTest::newRow("Erweitert") << QVariant(u"Erweitert"_s) << 5;
  QTest::newRow("unbekannt") << QVariant(u"automatisch"_s) << 0;
  QTest::newRow("kein Text") << QVariant(true) << 0;
}

void TestEinstellungen::start_reiter() {
  QFETCH(QVariant, schluessel);
  QFETCH(int, index);
  // The lookup is checked on its own first and then through a dialog opened with the same key, so
  // a failure shows whether the lookup or its use in the constructor is wrong.
  QCOMPARE(einstellungen::reiter_index(schluessel), index);
  EinstellungenDialog dialog(*_db, nullptr, schluessel);
  QCOMPARE(dialog.reiter->count(), 6);
  QCOMPARE(dialog.reiter->currentIndex(), index);
  QCOMPARE(dialog.reiter->tabText(1), u"Automatik"_s);
  QCOMPARE(dialog.reiter->tabToolTip(1), u"Automatik"_s);
}

// ---- reading and writing ----

void TestEinstellungen::gespeicherter_wert_data() {
  QTest::addColumn<QString>("schluessel");
  QTest::addColumn<QString>("gespeichert");
  QTest::addColumn<QString>("geschrieben");
  // Takes the values in the order of the three columns above: the key, what is stored before, and
  // what the dialog writes back.
  const auto zeile = [](const char* name, const QString& schluessel, const QString& vorher, const QString& nachher) {
    QTest::newRow(name) << schluessel << vorher << nachher;
  };
  // Too large a number is cut to the upper limit: 90000 is saved as 60000. The next two rows do
  // the same at the lower limit, where 0 becomes 1 and 1 becomes 2.
  zeile("warte_ms zu groß", u"warte_ms"_s, u"90000"_s, u"60000"_s);
  zeile("zeitplan_stunden 0", u"zeitplan_stunden"_s, u"0"_s, u"1"_s);
  zeile("sicherung_max 1", u"sicherung_max"_s, u"1"_s, u"2"_s);
  // An empty value isn't treated as a small number: it gives the default 14, while the 1 in the
  // row above is raised to the minimum 2.
  zeile("sicherung_max leer", u"sicherung_max"_s, u""_s, u"14"_s);
  zeile("preisbeleg_schwelle 0.0", u"preisbeleg_schwelle"_s, u"0.0"_s, u"0.1"_s);
  zeile("mail_schwelle leer", u"mail_schwelle"_s, u""_s, u"5.0"_s);
  // Decimal settings are saved with one place, so a whole number changes its text though not its
  // value.
  zeile("mail_schwelle ganz", u"mail_schwelle"_s, u"12"_s, u"12.0"_s);
  zeile("mail_port leer", u"mail_port"_s, u""_s, u"587"_s);
  // Zero is a value of its own here and must not be raised to a minimum; the field shows it as
  // "unbegrenzt".
  zeile("verlauf_max 0", u"verlauf_max"_s, u"0"_s, u"0"_s);
  // Single digits are read and saved padded, 6:5 as 06:05. A time with seconds, a word or 24:00
  // can't be read and falls back to 06:00, so 07:30:00 is not shortened to 07:30.
  zeile("uhrzeit 6:5", u"zeitplan_uhrzeit"_s, u"6:5"_s, u"06:05"_s);
  zeile("uhrzeit mit Sekunden", u"zeitplan_uhrzeit"_s, u"07:30:00"_s, u"06:00"_s);
  zeile("uhrzeit kein Wert", u"zeitplan_uhrzeit"_s, u"abends"_s, u"06:00"_s);
  zeile("uhrzeit 24:00", u"zeitplan_uhrzeit"_s, u"24:00"_s, u"06:00"_s);
  zeile("land at", u"markt_land"_s, u"at"_s, u"AT"_s);
  zeile("land XX", u"markt_land"_s, u"XX"_s, u"DE"_s);
  // Surrounding blanks and capitals are dropped before the value is looked up; an unknown one, as
  // in the row above, falls back to the default entry.
  zeile("bereich NONFOOD", u"markt_bereich"_s, u" NONFOOD "_s, u"nonfood"_s);
  zeile("modus unbekannt", u"zeitplan_modus"_s, u"stuendlich"_s, u"intervall"_s);
  // The tab is white space, so a read or write that trimmed this key would lose it.
  zeile("trenner Tab", u"csv_trenner"_s, u"\t"_s, u"\t"_s);
  // A check box is on for "1" and nothing else; "ja" reads as off and is saved as 0.
  zeile("haken nur bei 1", u"pruefung_aktiv"_s, u"ja"_s, u"0"_s);
  zeile("ordner getrimmt", u"auto_export_ordner"_s, u"  /srv/export  "_s, u"/srv/export"_s);
  zeile("eigene Kennung", u"user_agent"_s, u"Testbrowser/1.0"_s, u"Testbrowser/1.0"_s);
}

// A stored value opens as the field shows it and is saved in its stored form.
void TestEinstellungen::gespeicherter_wert() {
  QFETCH(QString, schluessel);
  QFETCH(QString, gespeichert);
  QFETCH(QString, geschrieben);
  _db->einstellung_setzen(schluessel, gespeichert);
  EinstellungenDialog dialog(*_db);
  // Called directly, without showing the dialog. result() then tells whether saving went through
  // and closed it.
  dialog.speichern();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(_db->einstellung(schluessel), geschrieben);
  // Nothing was scripted, so this holds only if saving asked nothing.
  QVERIFY(_antworter->alles_beantwortet());
}

// Stores deliberately rough values and checks what the user sees, including the lines derived from
// several fields at once.
void TestEinstellungen::anzeige_beim_oeffnen() {
  _db->einstellung_setzen(u"markt_land"_s, u"at"_s);
  _db->einstellung_setzen(u"verlauf_max"_s, u"0"_s);
  _db->einstellung_setzen(u"warte_ms"_s, u"90000"_s);
  _db->einstellung_setzen(u"zeitplan_uhrzeit"_s, u"6:5"_s);
  _db->einstellung_setzen(u"zeitplan_modus"_s, u"taeglich"_s);
  _db->einstellung_setzen(u"zeitplan_aktiv"_s, u"1"_s);
  _db->einstellung_setzen(u"mail_aktiv"_s, u"1"_s);
  _db->einstellung_setzen(u"mail_intervall"_s, u"woechentlich"_s);
  EinstellungenDialog dialog(*_db);
  QCOMPARE(dialog.markt_land->currentText(), u"Österreich"_s);
  // The number 0 appears as a word, so the text is checked here and not the value.
  QCOMPARE(dialog.verlauf_max->text(), u"unbegrenzt"_s);
  QCOMPARE(dialog.warte_ms->value(), 60000);
  QCOMPARE(dialog.zeitplan_uhrzeit->text(), u"06:05"_s);
  // The sentence uses the time as the field shows it, 06:05, and not the stored 6:5.
  QCOMPARE(dialog.zeitplan_hinweis->text(), u"Aktiv: Die Abfrage startet jeden Tag um 06:05 Uhr."_s);
  QCOMPARE(dialog.automatik_stand->text(), u"Zeitplan: täglich um 06:05 Uhr   ·   E-Mail-Bericht: wöchentlich"_s);
  QCOMPARE(dialog.export_stand->text(), u"Export: aus   ·   Sicherung: aus   ·   Preisnachweise: Aus – kein zusätzlicher Speicher"_s);
  QCOMPARE(dialog.sicherung_stand->text(), u"Letzte Sicherung: noch keine automatische Sicherung"_s);
  QCOMPARE(dialog.preisbeleg_stand->text(), u"Derzeit: 0 Nachweise, 0 Bilder, 0.0 MB"_s);
  // The status lines follow the fields.
  dialog.zeitplan_modus->setCurrentIndex(dialog.zeitplan_modus->findData(u"intervall"_s));
  // Together with the change of mode this must reach the status lines at once, without saving.
  dialog.zeitplan_stunden->setValue(3);
  dialog.sicherung_aktiv->setChecked(true);
  QCOMPARE(dialog.automatik_stand->text(), u"Zeitplan: alle 3 Stunden   ·   E-Mail-Bericht: wöchentlich"_s);
  QVERIFY(dialog.zeitplan_hinweis->text().startsWith(u"Aktiv: Die Abfrage wiederholt sich alle 3 Stunden."_s));
  QVERIFY(dialog.export_stand->text().contains(u"Sicherung: täglich"_s));

  // One backup is the store's pages; the line follows "Höchstens behalten".
  const qint64 einzeln = *_db->con.wert(u"PRAGMA page_count"_s).ganz() * *_db->con.wert(u"PRAGMA page_size"_s).ganz();
  // With a size of 0 both amounts in the sentence below would be the same, and the factor 3 would
  // go untested.
  QVERIFY(einzeln > 0);
  dialog.sicherung_max->setValue(3);
  QCOMPARE(dialog.sicherung_speicher->text(),
           u"Eine Sicherung benötigt derzeit etwa %1. Bei der gewählten Anzahl sind das höchstens ungefähr %2; ältere "
           "Kopien werden automatisch entfernt."_s.arg(speicher::lesbar(einzeln), speicher::lesbar(3 * einzeln)));
  QVERIFY(_antworter->alles_beantwortet());
}

// Closing goes to the tray only while the schedule runs: the box says so and is shown as not
// in effect while the schedule is off, and its own value is kept either way.
void TestEinstellungen::ablage_nur_mit_zeitplan() {
  // The schedule off and the box on is the combination in which the stored choice has no effect
  // but must survive.
  _db->einstellung_setzen(u"zeitplan_aktiv"_s, u"0"_s);
  _db->einstellung_setzen(u"in_ablage_minimieren"_s, u"1"_s);
  EinstellungenDialog dialog(*_db);
  QVERIFY(dialog.in_ablage_minimieren->isChecked());
  QVERIFY(!dialog.in_ablage_minimieren->isEnabled());
  // Built from the label of the schedule box, so the hint has to name that box by its current
  // caption, in German quotation marks.
  const QString kasten = u"„"_s + dialog.zeitplan_aktiv->text() + u"“"_s;
  QStringList hinweise;
  for (const QLabel* l : dialog.findChildren<QLabel*>())
    if (l->text().contains(kasten)) hinweise << l->text();
  // Exactly one label may name the box; with none or several, the first() below would be missing
  // or ambiguous.
  QCOMPARE(hinweise.size(), 1);
  QVERIFY2(hinweise.first().contains(u"beendet Schließen das Programm"_s), qPrintable(hinweise.first()));

  dialog.zeitplan_aktiv->setChecked(true);
  QVERIFY(dialog.in_ablage_minimieren->isEnabled());
  dialog.zeitplan_aktiv->setChecked(false);
  QVERIFY(!dialog.in_ablage_minimieren->isEnabled());
  // Saved while the box is disabled: a disabled box still hands over its tick, so "1" is written
  // and applies again once the schedule is switched on.
  dialog.speichern();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(_db->einstellung(u"in_ablage_minimieren"_s), u"1"_s);
  QCOMPARE(_db->einstellung(u"zeitplan_aktiv"_s), u"0"_s);
}

void TestEinstellungen::jeder_schluessel_wird_geschrieben() {
  // The rows are removed first; otherwise a value already in the store could hide a key that the
  // dialog doesn't write.
  for (const auto& [schluessel, wert] : STANDARDWERTE())
    _db->con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel = ?"_s, {schluessel});
  // Closes the transaction of the deletions so that the dialog starts its own with none open.
  _db->con.commit();
  EinstellungenDialog dialog(*_db);
  dialog.speichern();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  for (const auto& [schluessel, wert] : STANDARDWERTE()) {
    // Read straight from the table, where a key that wasn't written shows as a missing row and not
    // as some substitute value.
    const std::optional<Zeile> zeile =
        _db->con.eine(u"SELECT wert FROM einstellungen WHERE schluessel = ?"_s, {schluessel});
    // Gives the key in the failure message, which a loop over this many settings would otherwise
    // not reveal.
    QVERIFY2(zeile, qPrintable(schluessel));
    QCOMPARE(zeile->text(u"wert"_s), wert);
  }
  QVERIFY(!_db->con.in_transaktion());
}

// A write that fails partway leaves every key, and the password file, as they were.
void TestEinstellungen::fehler_mittendrin_schreibt_nichts() {
  // Differs both from the default 2500 and from the 3000 entered below, so the check at the end
  // can tell "left alone" from "reset" and from "written".
  _db->einstellung_setzen(u"warte_ms"_s, u"1000"_s);
  // Makes the store refuse one particular key. In SQLite RAISE(ABORT) undoes only the failing
  // statement and leaves the transaction open with the earlier writes in it, so the dialog has to
  // roll back itself. A temporary trigger belongs to this connection alone.
  _db->con.skript(
      u"CREATE TEMP TRIGGER kein_sprachwechsel BEFORE UPDATE ON einstellungen WHEN NEW.schluessel = 'sprache' "
      "BEGIN SELECT RAISE(ABORT, 'Sprache gesperrt'); END;"_s);
  _db->con.commit();
  EinstellungenDialog dialog(*_db);
  // Several fields are changed, so that a partial write would show in at least one of the values
  // read back below.
  dialog.warte_ms->setValue(3000);
  dialog.zeitplan_aktiv->setChecked(true);
  dialog.mail_server->setText(u"smtp.laden.test"_s);
  dialog.mail_benutzer->setText(u"konto@laden.test"_s);
  dialog.mail_passwort->setText(u"geheim"_s);
  _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Einstellungen nicht gespeichert"_s);
  dialog.speichern();
  QVERIFY(_antworter->alles_beantwortet());
  // The store's own error text has to reach the user, not just a general sentence.
  QVERIFY(_antworter->anfragen().last().text.contains(u"Sprache gesperrt"_s));
  QVERIFY(dialog.result() != QDialog::Accepted);
  QVERIFY(!_db->con.in_transaktion());
  QCOMPARE(_db->einstellung(u"warte_ms"_s), u"1000"_s);
  QCOMPARE(_db->einstellung(u"zeitplan_aktiv"_s), u"0"_s);
  QCOMPARE(_db->einstellung(u"mail_server"_s), u""_s);
  // A password was entered together with a server and a user, so a file would exist if it were
  // written before the settings had gone through.
  QVERIFY(!QFile::exists(QDir(db::data_dir()).filePath(QString::fromUtf8(benachrichtigungen::PASSWORTDATEI))));
}

// ---- checks before saving ----

void TestEinstellungen::mail_unvollstaendig_data() {
  // Only the fields a row sets are listed; the others stay as a fresh dialog has them.
  QTest::addColumn<Feldwerte>("felder");
  QTest::addColumn<QStringList>("fehlt");  // empty: saved
  // The user name makes the password compulsory but also stands in for the sender, which is why no
  // sender is missing here.
  QTest::newRow("ohne Server, mit Benutzer, ohne Kennwort")
      << Feldwerte{{u"mail_aktiv"_s, u"1"_s}, {u"mail_empfaenger"_s, u"a@firma.test"_s},
               {u"mail_benutzer"_s, u"konto@laden.test"_s}}
      << QStringList{u"SMTP-Server"_s, u"Kennwort"_s};
  // A recipient of blanks counts as empty. With no user name there is no login, so the list asks
  // for a sender but not for a password.
  QTest::newRow("alles leer") << Feldwerte{{u"mail_aktiv"_s, u"1"_s}, {u"mail_empfaenger"_s, u"  "_s}}
                              << QStringList{u"SMTP-Server"_s, u"Empfänger"_s, u"Absender oder Benutzername"_s};
  QTest::newRow("ohne Anmeldung vollständig")
      << Feldwerte{{u"mail_aktiv"_s, u"1"_s}, {u"mail_server"_s, u"smtp.laden.test"_s},
               {u"mail_empfaenger"_s, u"a@firma.test"_s}, {u"mail_absender"_s, u"preise@firma.test"_s}}
      << QStringList{};
  // The same gaps as above don't matter while the report is off: the settings are saved without a
  // question.
  QTest::newRow("Bericht aus, unvollständig") << Feldwerte{{u"mail_benutzer"_s, u"konto@laden.test"_s}} << QStringList{};
}

void TestEinstellungen::mail_unvollstaendig() {
  QFETCH(Feldwerte, felder);
  QFETCH(QStringList, fehlt);
  EinstellungenDialog dialog(*_db);
  // Maps the keys of the table to the line edits. at() throws for a key that isn't listed, so a
  // typing error in a row can't pass unnoticed.
  const std::map<QString, QLineEdit*> zeilen{{u"mail_empfaenger"_s, dialog.mail_empfaenger},
                                             {u"mail_server"_s, dialog.mail_server},
                                             {u"mail_benutzer"_s, dialog.mail_benutzer},
                                             {u"mail_absender"_s, dialog.mail_absender}};
  for (const auto& [schluessel, wert] : felder) {
    if (schluessel == u"mail_aktiv"_s)
      dialog.mail_aktiv->setChecked(wert == u"1"_s);
    else
      zeilen.at(schluessel)->setText(wert);
  }
  // A setting that has nothing to do with mail serves as the marker: 4000 afterwards means
  // everything was saved, 2500 means nothing was.
  dialog.warte_ms->setValue(4000);
  if (!fehlt.isEmpty()) _antworter->knopf(QMessageBox::Ok, Art::warnung, u"E-Mail-Bericht unvollständig"_s);
  dialog.speichern();
  QVERIFY(_antworter->alles_beantwortet());
  if (fehlt.isEmpty()) {
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(_db->einstellung(u"warte_ms"_s), u"4000"_s);
    return;
  }
  // With the line break at the start of each point this leaves an empty line between heading and
  // list. The points must come in the order of the row.
  QString erwartet = u"Bitte noch ausfüllen:\n"_s;
  for (const QString& punkt : fehlt) erwartet += u"\n  • "_s + punkt;
  QCOMPARE(_antworter->anfragen().last().text, erwartet);
  QVERIFY(dialog.result() != QDialog::Accepted);
  QCOMPARE(_db->einstellung(u"warte_ms"_s), u"2500"_s);
  QCOMPARE(_db->einstellung(u"mail_aktiv"_s), u"0"_s);
}

void TestEinstellungen::anmeldung_ohne_verschluesselung_abgelehnt() {
  EinstellungenDialog dialog(*_db);
  dialog.mail_server->setText(u"smtp.laden.test"_s);
  dialog.mail_benutzer->setText(u"konto@laden.test"_s);
  dialog.mail_passwort->setText(u"geheim"_s);
  // Selected by its stored value and not by the visible label.
  dialog.mail_sicherheit->setCurrentIndex(dialog.mail_sicherheit->findData(u"keine"_s));
  _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Unsichere Anmeldung"_s);
  dialog.speichern();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(dialog.result() != QDialog::Accepted);
  QCOMPARE(_db->einstellung(u"mail_sicherheit"_s), u"starttls"_s);
  // The refusal must come before the password is stored, not just before the settings.
  QCOMPARE(passwort(u"smtp.laden.test"_s, u"konto@laden.test"_s), QString());

  // Without a user name nothing logs in, so no encryption is fine.
  dialog.mail_benutzer->clear();
  dialog.mail_passwort->clear();
  // The same dialog saves a second time, so a refusal has to leave it usable.
  dialog.speichern();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(_db->einstellung(u"mail_sicherheit"_s), u"keine"_s);
}

void TestEinstellungen::kennwort_nur_geschuetzt_und_nie_gezeigt() {
  {
    // The braces end this dialog before the store is read and before another one is opened on it.
    EinstellungenDialog dialog(*_db);
    QCOMPARE(dialog.mail_passwort->placeholderText(), u"SMTP- oder App-Kennwort"_s);
    QCOMPARE(dialog.mail_passwort->echoMode(), QLineEdit::Password);
    dialog.mail_server->setText(u"smtp.laden.test"_s);
    // The blanks are dropped from the user name: the password is found further down under the name
    // without them. Those of the password stay, as they may belong to it.
    dialog.mail_benutzer->setText(u" konto@laden.test "_s);
    dialog.mail_passwort->setText(u" geheim "_s);  // the mail report stays off
    dialog.speichern();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
  QCOMPARE(passwort(u"smtp.laden.test"_s, u"konto@laden.test"_s), u" geheim "_s);
  const QString datei = QDir(db::data_dir()).filePath(QString::fromUtf8(benachrichtigungen::PASSWORTDATEI));
  QFile roh(datei);
  QVERIFY(roh.open(QIODevice::ReadOnly));
  // The file is searched as raw bytes, since loading it through the normal function would hand
  // back the plain password in any case.
  QVERIFY(!roh.readAll().contains("geheim"));
  // No setting may carry the password either, whatever its key.
  for (const Zeile& zeile : _db->con.abfragen(u"SELECT wert FROM einstellungen"_s))
    QVERIFY(!zeile.text(u"wert"_s).contains(u"geheim"_s));

  // Reopened: the field is empty, the placeholder says a password is kept, and with the
  // report on an empty field saves and keeps it.
  EinstellungenDialog wieder(*_db);
  // The dialog knows that a password exists without putting it into the field, so it can be kept
  // without being shown.
  QVERIFY(wieder._mail_passwort_vorhanden);
  QCOMPARE(wieder.mail_passwort->text(), QString());
  QCOMPARE(wieder.mail_passwort->placeholderText(), u"gespeichert – leer lassen zum Beibehalten"_s);
  wieder.mail_aktiv->setChecked(true);
  wieder.mail_empfaenger->setText(u"a@firma.test"_s);
  wieder.speichern();
  QCOMPARE(wieder.result(), int(QDialog::Accepted));
  QCOMPARE(passwort(u"smtp.laden.test"_s, u"konto@laden.test"_s), u" geheim "_s);

  // The stored password belongs to its server: another one asks for a password again.
  EinstellungenDialog anderer(*_db);
  // Only the server changes. The password is stored for the pair of server and user, so none is
  // found for the new pair and the empty field counts as missing.
  anderer.mail_server->setText(u"smtp.anderswo.test"_s);
  _antworter->knopf(QMessageBox::Ok, Art::warnung, u"E-Mail-Bericht unvollständig"_s);
  anderer.speichern();
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().last().text.endsWith(u"  • Kennwort"_s));
}

void TestEinstellungen::neustart_nur_bei_sprachwechsel_data() {
  QTest::addColumn<QString>("vorher");
  QTest::addColumn<QString>("gewaehlt");
  QTest::addColumn<bool>("box");
  QTest::newRow("unverändert") << u"auto"_s << u"auto"_s << false;
  QTest::newRow("auto zu en") << u"auto"_s << u"en"_s << true;
  // The stored value is what counts: a change from "de" to "auto" brings the notice even though
  // the tests themselves run in German.
  QTest::newRow("de zu auto") << u"de"_s << u"auto"_s << true;
}

void TestEinstellungen::neustart_nur_bei_sprachwechsel() {
  QFETCH(QString, vorher);
  QFETCH(QString, gewaehlt);
  QFETCH(bool, box);
  _db->einstellung_setzen(u"sprache"_s, vorher);
  EinstellungenDialog dialog(*_db);
  dialog.sprache->setCurrentIndex(dialog.sprache->findData(gewaehlt));
  // Scripted only where a box is due; in the unchanged row an unexpected box makes the check after
  // saving fail.
  if (box) _antworter->knopf(QMessageBox::Ok, Art::information, u"Neustart nötig"_s);
  dialog.speichern();
  QVERIFY(_antworter->alles_beantwortet());  // no box where none is expected
  if (box)
    QCOMPARE(_antworter->anfragen().last().text, u"Die Sprache wird beim nächsten Start des Programms umgestellt."_s);
  QCOMPARE(_db->einstellung(u"sprache"_s), gewaehlt);
}

void TestEinstellungen::browserkennung() {
  int eigene = -1;
  {
    EinstellungenDialog leer(*_db);
    QCOMPARE(leer.user_agent_wahl->currentIndex(), 0);
    // isHidden and not isVisible: the dialog is never shown, so every child would count as
    // invisible whatever was set for it.
    QVERIFY(leer.user_agent->isHidden());
    // A preset, then the own entry: the preset's text stays for editing.
    leer.user_agent_wahl->setCurrentIndex(1);
    // Entry 1 of the list, whose second part is the identity text; the index is the same as in the
    // combo box.
    const QString chrome = mainwindow::BROWSERKENNUNGEN()[1].second;
    QCOMPARE(leer.user_agent->text(), chrome);
    // The entry for an own text is the last one, whatever the number of presets. Its position is
    // kept for the second half of the test.
    leer.user_agent_wahl->setCurrentIndex(leer.user_agent_wahl->count() - 1);
    QVERIFY(!leer.user_agent->isHidden());
    QCOMPARE(leer.user_agent->text(), chrome);
    eigene = leer.user_agent_wahl->count() - 1;
  }
  _db->einstellung_setzen(u"user_agent"_s, u"Testbrowser/1.0"_s);
  EinstellungenDialog dialog(*_db);
  // A stored text that matches no preset opens on the own entry with its field visible.
  QCOMPARE(dialog.user_agent_wahl->currentIndex(), eigene);
  QVERIFY(!dialog.user_agent->isHidden());
  QCOMPARE(dialog.user_agent->text(), u"Testbrowser/1.0"_s);
  dialog.user_agent_wahl->setCurrentIndex(0);  // the engine's own identity
  dialog.speichern();
  // The first entry is saved as an empty text, even though the field held an own identity before.
  QCOMPARE(_db->einstellung(u"user_agent"_s), QString());
}

void TestEinstellungen::ordner_waehlen_data() {
  QTest::addColumn<bool>("sicherung");  // else the export folder
  QTest::addColumn<QString>("eingetragen");
  QTest::addColumn<bool>("gewaehlt");
  QTest::newRow("Export, leer, gewählt") << false << u""_s << true;
  // The blanks around the path show two things at once: the file dialog starts in the trimmed
  // folder, and after cancelling the field still holds the text exactly as typed.
  QTest::newRow("Export, abgebrochen") << false << u" /srv/alt "_s << false;
  QTest::newRow("Sicherung, leer, gewählt") << true << u""_s << true;
  QTest::newRow("Sicherung, abgebrochen") << true << u"/srv/alt"_s << false;
}

// A chosen folder is entered and switches its feature on; cancelling changes nothing.
void TestEinstellungen::ordner_waehlen() {
  QFETCH(bool, sicherung);
  QFETCH(QString, eingetragen);
  QFETCH(bool, gewaehlt);
  EinstellungenDialog dialog(*_db);
  // One test covers both folders: the flag picks the field, the switch and the button that belong
  // together.
  QLineEdit* feld = sicherung ? dialog.sicherung_ordner : dialog.auto_export_ordner;
  QCheckBox* schalter = sicherung ? dialog.sicherung_aktiv : dialog.auto_export;
  QPushButton* knopf = sicherung ? dialog.btn_sicherungsordner : dialog.btn_auto_ordner;
  feld->setText(eingetragen);
  const QString ziel = _ordner->wurzel() + u"/ziel"_s;
  const QString titel = sicherung ? u"Sicherungsordner wählen"_s : u"Ordner für den automatischen Export"_s;
  if (gewaehlt)
    _antworter->datei(ziel, Art::ordner, titel);
  else
    _antworter->abbrechen(Art::ordner, titel);
  // The folder dialog is answered by the script within the click, so everything it changes is in
  // place when click() returns.
  knopf->click();
  QVERIFY(_antworter->alles_beantwortet());
  // The order of preference for the starting folder: what is entered, then for backups the folder
  // the program would use anyway, and for the export the home folder.
  const QString start = !texte::trimmen(eingetragen).isEmpty() ? texte::trimmen(eingetragen)
                        : sicherung                          ? sicherungen::ordner(*_db)
                                                             : QDir::homePath();
  QCOMPARE(_antworter->anfragen().last().ordner, start);
  // The chosen path is entered in the platform's own notation, with backslashes on Windows.
  QCOMPARE(feld->text(), gewaehlt ? QDir::toNativeSeparators(ziel) : eingetragen);
  QCOMPARE(schalter->isChecked(), gewaehlt);
}

// ---- the main window ----

void TestEinstellungen::hauptfenster_oeffnet_den_dialog() {
  // The window opens a store of its own over the same folder, so the test's connection is given up
  // first.
  _db.reset();
  Hauptfenster fenster(true);
  QVERIFY(fenster.btn_einstellungen->isEnabled());
  int reiter = -1;
  bool eltern_richtig = false;
  // einstellungen() doesn't return before the dialog closes. The timer is therefore set beforehand
  // and fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<EinstellungenDialog*>(QApplication::activeModalWidget());
    // If another window or none is active, reiter stays at -1 and the comparison below fails.
    if (!dialog) return;
    reiter = dialog->reiter->currentIndex();
    eltern_richtig = dialog->parentWidget() == &fenster;
    dialog->warte_ms->setValue(1500);
    dialog->reject();  // "Abbrechen" writes nothing
  });
  fenster.einstellungen(u"AUTOMATIK"_s);
  QCOMPARE(reiter, 1);
  QVERIFY(eltern_richtig);
  // 1500 was entered before the rejection; the store must still answer with the default.
  QCOMPARE(fenster.db->einstellung(u"warte_ms"_s), u"2500"_s);

  // The same route again, this time through the save button, as the counterpart to the rejected
  // dialog.
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<EinstellungenDialog*>(QApplication::activeModalWidget())) {
      reiter = dialog->reiter->currentIndex();
      dialog->warte_ms->setValue(1500);
      dialog->btn_speichern->click();
    }
  });
  fenster.btn_einstellungen->click();
  // Opened by the button without a key, the dialog starts on the first tab; reiter was 1 from the
  // first run, so the 0 is a new reading.
  QCOMPARE(reiter, 0);
  QCOMPARE(fenster.db->einstellung(u"warte_ms"_s), u"1500"_s);
}

// After all evidence is deleted no figure still counts it: the evidence line, the storage
// overview and the main window's evidence button are measured again.
void TestEinstellungen::nachweise_geloescht_zaehlt_neu() {
  _db.reset();
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  Quellangaben angaben;
  angaben.eigene_nummer = u"100"_s;
  angaben.bezeichnung = u"Kaffee"_s;
  angaben.url = u"https://laden.test/kaffee"_s;
  const qint64 id = db.artikel_anlegen(angaben);
  Preisbeleg beleg;
  beleg.alter_preis = 1.0;
  beleg.neuer_preis = 2.0;
  beleg.aenderung_prozent = 100.0;
  // Four pictures of 5000 bytes are 20000 bytes, divided by 1024 about 19.5, which the overview
  // rounds to 20 KB.
  beleg.bild = QByteArray(5000, 'x');
  for (int i = 0; i < 4; ++i) db.preisbeleg_speichern(id, beleg);
  // The order matters: the table has to be filled before a row can be selected, and the details
  // follow the selection.
  fenster.tabelle_laden();
  fenster.tabelle->selectRow(0);
  fenster.detail_anzeigen();
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise (4)"_s);

  // The window is the parent here, so the dialog has a way to reach it after the deletion.
  EinstellungenDialog dlg(db, &fenster);
  QVERIFY2(dlg.speicher_stand->text().contains(u"Bildnachweise von Preisänderungen: 20 KB"_s),
           qPrintable(dlg.speicher_stand->text()));
  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Alle Preisnachweise löschen"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Preisnachweise gelöscht"_s);
  dlg.preisbelege_loeschen();
  QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
  QCOMPARE(dlg.preisbeleg_stand->text(), u"Derzeit: 0 Nachweise, 0 Bilder, 0.0 MB"_s);
  QVERIFY2(dlg.speicher_stand->text().contains(u"Bildnachweise von Preisänderungen: 0 B"_s),
           qPrintable(dlg.speicher_stand->text()));
  // The test doesn't refresh the window itself, so the new caption has to come from the deletion.
  // At zero the number in brackets is dropped.
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise"_s);
}

LU_WEBENGINE_TEST_MAIN(TestEinstellungen)
#include "test_einstellungen.moc"

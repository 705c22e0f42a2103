#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <map>
#include <memory>

#include "browser.h"
#include "db.h"
#include "detailspalte.h"
#include "laufzusammenfassung.h"
#include "logoauftrag.h"
#include "mainwindow.h"
#include "runner.h"
#include "listentabelle.h"
#include "matcher.h"
#include "mitteilungsleiste.h"
#include "programm.h"
#include "ressourcen.h"
#include "sprache.h"
#include "start.h"
#include "theme.h"
#include "verlaufsdiagramm.h"

using namespace Qt::StringLiterals;

namespace {

// A tray that records its balloon messages (a headless system has no tray to show them).
class SkriptAblage : public Ablage {
 public:
  using Ablage::Ablage;
  struct Meldung {
    QString titel, text;
    QSystemTrayIcon::MessageIcon symbol;
    int dauer_ms;
  };
  // Takes the place of the real balloon, so a test can read back title, text, symbol and duration
  // even where no tray exists.
  void meldung_zeigen(const QString& titel, const QString& text, QSystemTrayIcon::MessageIcon symbol,
                      int dauer_ms) override {
    meldungen.push_back({titel, text, symbol, dauer_ms});
  }
  std::vector<Meldung> meldungen;
};

// The single-shot and repeating timers of the window that are running, by name.
struct Wecker {
  // The interval together with the repeat flag: {1500, false} fires once after 1.5 seconds,
  // {60000, true} fires every minute.
  int ms;
  bool wiederholt;
  // Lets whole maps of timers be compared in one step.
  bool operator==(const Wecker&) const = default;
};
// Collects the window's direct timers that have a name and are active; stopped or unnamed ones are
// left out. Timers that share a name fall together into one entry, so doubles have to be found by
// counting.
std::map<QString, Wecker> laufende_wecker(const Hauptfenster& fenster) {
  std::map<QString, Wecker> ergebnis;
  for (const QTimer* wecker : fenster.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
    if (!wecker->objectName().isEmpty() && wecker->isActive())
      ergebnis[wecker->objectName()] = {wecker->interval(), !wecker->isSingleShot()};
  return ergebnis;
}

// Writes settings into the store file before the window opens it.
void einstellungen_vorab(const std::map<QString, QString>& werte) {
  // This store object lives only inside the function, so it has let go of the file before the
  // window under test opens it.
  Datenbank db;
  for (const auto& [schluessel, wert] : werte) db.einstellung_setzen(schluessel, wert);
}

// Creates an article source with one field "Preis". The number also ends the address, so different
// numbers give different pages.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Vollmilch 1 l"_s;
  angaben.url = u"https://www.laden.test/p/"_s + nummer;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  return db.artikel_anlegen(angaben);
}

// A single-coloured picture in a lossless format: any pixel of it, even after scaling, shows which
// picture was used.
QByteArray png(const QColor& farbe, int groesse = 32) {
  QImage bild(groesse, groesse, QImage::Format_ARGB32);
  bild.fill(farbe);
  QByteArray bytes;
  QBuffer puffer(&bytes);
  // The buffer writes straight into the byte array, which therefore holds the finished file after
  // the save.
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, "PNG");
  return bytes;
}

// Passed as the fallback when reading a setting, it tells "never written" from a value that was
// stored, even an empty one.
const QString UNGESETZT = u"(ungesetzt)"_s;

// One pixel from the middle is enough, because the test pictures have a single colour.
QColor icon_farbe(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); }

}  // namespace

// Qt Test runs the slots in the order of their declaration, with init and cleanup around each test
// and each data row; a slot ending in _data supplies the rows for its namesake.
class TestMainwindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void zeitgeber_still();
  void zeitgeber_interaktiv_data();
  void zeitgeber_interaktiv();
  void listen_zoom_data();
  void listen_zoom();
  void gespeicherter_reiter_data();
  void gespeicherter_reiter();
  void wiederhergestellte_werte_data();
  void wiederhergestellte_werte();
  void widgetbaum();
  void thema_wechsel();
  void nachbarn_beim_bau_data();
  void nachbarn_beim_bau();

  void schliessen_in_die_ablage();
  void schliessen_fragt_data();
  void schliessen_fragt();
  void schliessen_echte_frage();
  void schliessen_bricht_lauf_vor_dem_store_ab();
  void schliessen_aus_der_ablage_fragt_nicht();
  void geschlossener_store_scheitert_harmlos();

  void fenstergroesse_ohne_speicher();
  void fenstergroesse_gespeichert_data();
  void fenstergroesse_gespeichert();
  void ins_sichtbare_ruecken_data();
  void ins_sichtbare_ruecken();

  void logo_data();
  void logo();

  void bildschirmfoto_data();
  void bildschirmfoto();

  void passt_auf_den_schirm();
  void statuszeile();

 private:
  // Lives as long as the test object, while the script of answers is replaced for each test.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestMainwindow::initTestCase() {
  // One data folder for the whole run: the browser profiles the windows create live as long
  // as the application and keep the folder they were made in.
  _ordner = std::make_unique<TestDatenordner>();
  // The expected texts are German, so the language must not depend on the system.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindow::init() {
  // A fresh store and no cached logo for every test.
  const QDir daten(db::data_dir());
  // The star after the store's name also catches side files that SQLite may leave next to it. Only
  // files are listed, so the folders of browser profiles that are still in use stay.
  for (const QString& name : daten.entryList({u"lumeranthe.db*"_s, u"marke_logo.*"_s}, QDir::Files))
    QVERIFY(QFile::remove(daten.filePath(name)));
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);  // nothing listens; no request leaves the machine
}

void TestMainwindow::cleanup() {
  // The hooks set by tests refer to local variables of those tests, so they have to be gone before
  // the next window could call one.
  mainwindow::beendenfrage_setzen({});
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- timers of the start phase -----------------------------------------------------------

void TestMainwindow::zeitgeber_still() {
  Hauptfenster fenster(true);
  const std::map<QString, Wecker> erwartet{
      {u"_logo_vom_server_aktualisieren"_s, {1500, false}},
      {u"_automatische_sicherung_pruefen"_s, {1500, false}},
      {u"_automatische_speicherpflege_pruefen"_s, {11000, false}},
      {u"_detailbreite_sicherstellen"_s, {0, false}},
      {u"_zeitplanwecker"_s, {60000, true}},
  };
  // Nothing has run the event loop since the window was built, so even the timer with 0 ms is
  // still pending and can be seen.
  QCOMPARE(laufende_wecker(fenster), erwartet);
  // A silent start has neither the message timer nor a tray icon.
  QVERIFY(!fenster.mitteilungsleiste->_mitteilungswecker);
  QVERIFY(!fenster.ablage);
  // The gate is not run in a silent start; calling the after-gate step anyway adds nothing.
  fenster._nach_zustimmung_starten();
  // The map is unchanged, so the vendor checks and the tour stay out even when the step is called
  // in a silent window.
  QCOMPARE(laufende_wecker(fenster), erwartet);
  QVERIFY(!fenster.ablage);
}

void TestMainwindow::zeitgeber_interaktiv_data() {
  QTest::addColumn<QString>("tour_gemacht");
  QTest::addColumn<bool>("tour_erwartet");
  QTest::newRow("erster_start") << u"0"_s << true;
  QTest::newRow("tour_gemacht") << u"1"_s << false;
}

void TestMainwindow::zeitgeber_interaktiv() {
  QFETCH(QString, tour_gemacht);
  QFETCH(bool, tour_erwartet);
  // The flag has to be in the store before construction. With "0" the tour timer is expected after
  // the consent, with "1" it is not.
  einstellungen_vorab({{u"tour_gemacht"_s, tour_gemacht}});
  Hauptfenster fenster(false);

  // Before the terms consent: no vendor check, no tour and no schedule tick may be pending.
  const std::map<QString, Wecker> vor_der_zustimmung{
      {u"_logo_vom_server_aktualisieren"_s, {1500, false}},
      {u"_automatische_sicherung_pruefen"_s, {1500, false}},
      {u"_automatische_speicherpflege_pruefen"_s, {11000, false}},
      {u"_detailbreite_sicherstellen"_s, {0, false}},
  };
  QCOMPARE(laufende_wecker(fenster), vor_der_zustimmung);
  // The pointer is checked as well, since the map only shows timers that are running.
  QVERIFY(!fenster._zeitplanwecker);

  fenster._nach_zustimmung_starten();
  // The timers from before the consent must still be there unchanged, so the expectation extends
  // the first map instead of starting anew.
  std::map<QString, Wecker> erwartet = vor_der_zustimmung;
  erwartet[u"_versionspflicht_pruefen"_s] = {1200, false};
  erwartet[u"_mitteilungen_pruefen"_s] = {3000, false};
  erwartet[u"_shopregeln_pruefen"_s] = {4500, false};
  erwartet[u"_agb_pruefen"_s] = {7500, false};
  erwartet[u"_konfig_pruefen"_s] = {8500, false};
  erwartet[u"_mitteilungswecker"_s] = {1800000, true};
  erwartet[u"_zeitplanwecker"_s] = {60000, true};
  if (tour_erwartet) erwartet[u"_tour_beim_erststart"_s] = {1400, false};
  QCOMPARE(laufende_wecker(fenster), erwartet);
  QCOMPARE(fenster._zeitplanwecker->objectName(), u"_zeitplanwecker"_s);

  // A second call starts nothing twice.
  const qsizetype anzahl = fenster.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size();
  // The timers are counted here, because a second timer of the same name would not show in the
  // map.
  fenster._nach_zustimmung_starten();
  QCOMPARE(fenster.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size(), anzahl);
}

// ---- settings read at construction ---------------------------------------------------------

void TestMainwindow::listen_zoom_data() {
  QTest::addColumn<QString>("gespeichert");
  QTest::addColumn<int>("erwartet");
  // The stored number is rounded to whole tens, with a half going to the even ten: 12.5 becomes 12
  // and gives 120, while 13.5 becomes 14 and gives 140.
  QTest::newRow("halb_nach_unten_gerade") << u"125"_s << 120;
  QTest::newRow("halb_nach_oben_gerade") << u"135"_s << 140;
  // After rounding, the value is held between 70 and 160, so 300 ends at 160 and 64 at 70.
  QTest::newRow("zu_gross") << u"300"_s << 160;
  QTest::newRow("zu_klein") << u"64"_s << 70;
  QTest::newRow("keine_zahl") << u"abc"_s << 100;
  QTest::newRow("leer") << QString() << 100;
  // Only a whole number counts. "120.0" is treated like any unreadable text and falls back to 100
  // instead of becoming 120.
  QTest::newRow("kommazahl") << u"120.0"_s << 100;
  // A minus sign is still a readable number, so this ends at the lower limit and not at the
  // default.
  QTest::newRow("negativ") << u"-150"_s << 70;
  QTest::newRow("obere_grenze_halb") << u"155"_s << 160;
}

void TestMainwindow::listen_zoom() {
  QFETCH(QString, gespeichert);
  QFETCH(int, erwartet);
  einstellungen_vorab({{u"listen_zoom"_s, gespeichert}});
  Hauptfenster fenster(true);
  // Slider, table and caption must agree on the corrected value, not on the stored text.
  QCOMPARE(fenster.artikelliste->listenzoom->value(), erwartet);
  QCOMPARE(fenster.tabelle->zoom(), erwartet);
  QCOMPARE(fenster.artikelliste->listenzoom_text->text(), QString::number(erwartet) + u" %"_s);
  // Applied before the slider was connected: nothing is written back.
  QVERIFY(!fenster.findChild<QTimer*>(u"_zoom_speichertakt"_s)->isActive());
  // The store keeps the raw text: with "125" stored the window shows 120, but the entry still
  // reads "125".
  QCOMPARE(fenster.db->einstellung(u"listen_zoom"_s), gespeichert);
  // A later change by the user is saved (through the slider's debounce).
  fenster.artikelliste->listenzoom->setValue(erwartet == 160 ? 150 : erwartet + 10);
  QVERIFY(fenster.findChild<QTimer*>(u"_zoom_speichertakt"_s)->isActive());
}

void TestMainwindow::gespeicherter_reiter_data() {
  QTest::addColumn<QString>("gespeichert");
  QTest::addColumn<bool>("mit_artikel");
  QTest::addColumn<QString>("reiter");
  QTest::addColumn<int>("seite");
  // The last column is the page in the stack: 0 is the start page, 1 the article list, 2 the shop
  // table. Without any article the start page appears whichever tab is stored.
  QTest::newRow("haendler_mit_artikel") << u"shops"_s << true << u"shops"_s << 2;
  QTest::newRow("haendler_ohne_artikel") << u"shops"_s << false << u"shops"_s << 0;
  QTest::newRow("artikel_mit_artikel") << u"artikel"_s << true << u"artikel"_s << 1;
  QTest::newRow("hilfe") << u"hilfe"_s << true << u"hilfe"_s << 1;
  // An older key and an unknown one both lead to the article tab, so a stored text the window does
  // not know cannot leave it without a tab.
  QTest::newRow("alter_schluessel") << u"abfrage"_s << false << u"artikel"_s << 0;
  QTest::newRow("unbekannt") << u"irgendwas"_s << true << u"artikel"_s << 1;
  QTest::newRow("leer") << QString() << false << u"artikel"_s << 0;
}

void TestMainwindow::gespeicherter_reiter() {
  QFETCH(QString, gespeichert);
  QFETCH(bool, mit_artikel);
  QFETCH(QString, reiter);
  QFETCH(int, seite);
  {
    // The store is filled and released inside this block, before the window opens the same file.
    Datenbank db;
    db.einstellung_setzen(u"reiter"_s, gespeichert);
    if (mit_artikel) quelle_anlegen(db, u"4711"_s);
  }
  Hauptfenster fenster(false);
  QCOMPARE(fenster._reiter, reiter);
  // The corrected key is written back, so after "abfrage" the store holds "artikel".
  QCOMPARE(fenster.db->einstellung(u"reiter"_s), reiter);
  QCOMPARE(fenster.stapel->currentIndex(), seite);
  // Exactly the chosen tab is checked and exactly its band is shown.
  for (const auto& [schluessel, knopf] : fenster.reiter) QCOMPARE(knopf->isChecked(), schluessel == reiter);
  // The window is never shown in this test, so isVisible() would be false for every band.
  // isHidden() tells whether a band itself was hidden.
  for (const auto& [schluessel, band] : fenster.baender) QCOMPARE(!band->isHidden(), schluessel == reiter);
  // The filter bar belongs to the article list only.
  QCOMPARE(!fenster.artikelliste->filterleiste->isHidden(), seite == 1);
  // The details column follows the page and not the tab: on the start page it stays hidden
  // although the article tab is chosen.
  QCOMPARE(!fenster.detailspalte->isHidden(), seite == 1);
}

void TestMainwindow::wiederhergestellte_werte_data() {
  QTest::addColumn<bool>("preis_leeren");
  QTest::addColumn<bool>("feld_leeren");
  QTest::addColumn<QString>("erwartet");
  // All messages about restored values share this ending; the rows differ only in the counts
  // before it.
  const QString schluss = u" aus dem Preisverlauf wiederhergestellt; fehlgeschlagene Abrufe bleiben gekennzeichnet."_s;
  QTest::newRow("nichts") << false << false << u"Bereit."_s;
  QTest::newRow("preis") << true << false << u"1 letzte Preise"_s + schluss;
  QTest::newRow("feld") << false << true << u"1 weitere Feldwerte"_s + schluss;
  QTest::newRow("beides") << true << true << u"1 letzte Preise, 1 weitere Feldwerte"_s + schluss;
}

void TestMainwindow::wiederhergestellte_werte() {
  QFETCH(bool, preis_leeren);
  QFETCH(bool, feld_leeren);
  QFETCH(QString, erwartet);
  {
    Datenbank db;
    const qint64 id = quelle_anlegen(db, u"4711"_s);
    // Writes a complete result first, so that there is a price history from which the emptied
    // values can be restored.
    db.ergebnis_speichern(id, 4.99, u"EUR"_s, u"4,99 €"_s, u"ok"_s, {{u"Preis"_s, u"4,99 €"_s}});
    // Empties only the last price kept with the article; the recorded result remains as the source
    // for the repair.
    if (preis_leeren) db.con.ausfuehren(u"UPDATE artikel SET letzter_preis = NULL WHERE id = ?"_s, {id});
    // The field loses its value and is marked as failed. The expected message says that such marks
    // stay, so the repair brings back the value alone.
    if (feld_leeren)
      db.con.ausfuehren(u"UPDATE feld SET letzter_wert = NULL, letzter_status = 'fehler' WHERE name = 'Preis'"_s);
    // These statements bypass the store's own methods, so they are committed here before the block
    // ends.
    db.con.commit();
  }
  // The start sequence reads the language from the same file first; that must not take the
  // repair (and so the message) away from the main window.
  start::sprache_festlegen();
  // The step before may have chosen another language, and the expected messages are German.
  sprache::waehlen(u"de"_s);
  Hauptfenster fenster(false);
  // The status line reports prices and other field values separately and reads "Bereit." when
  // nothing had to be repaired.
  QCOMPARE(fenster.meldung->text(), erwartet);
}

void TestMainwindow::widgetbaum() {
  Hauptfenster fenster(false);
  QCOMPARE(fenster.windowTitle(), u"Lumeranthe"_s);
  QCOMPARE(fenster.stapel->count(), 3);
  // The page numbers used throughout these tests rest on this order in the stack.
  QCOMPARE(fenster.stapel->widget(1), static_cast<QWidget*>(fenster.tabelle));
  QCOMPARE(fenster.stapel->widget(2), static_cast<QWidget*>(fenster.shoptabelle));
  // The list opens in the grouped view.
  QCOMPARE(fenster.tabelle->columnCount(), static_cast<int>(liste::GRUPPEN_SPALTEN().size()));
  QVERIFY(qobject_cast<AuswahlKopf*>(fenster.tabelle->horizontalHeader()));
  QCOMPARE(fenster.tabelle->itemDelegateForColumn(liste::SPALTE_HAKEN),
           static_cast<QAbstractItemDelegate*>(fenster.artikelliste->_haken_delegate));
  QCOMPARE(fenster.shoptabelle->columnCount(), 8);
  QCOMPARE(fenster.meldung->text(), u"Bereit."_s);
  // Progress bar, run summary, message bar and plausibility panel have nothing to say yet and must
  // not take up room.
  QVERIFY(fenster.balken->isHidden());
  QVERIFY(fenster.laufzusammenfassung->isHidden());
  QVERIFY(fenster.mitteilungsleiste->isHidden());
  QVERIFY(fenster.detailbereich->pruef_rolle->isHidden());
  QCOMPARE(fenster.laufzusammenfassung->laufzusammenfassung_knopfe.size(), size_t(6));
  QCOMPARE(fenster.detailbereich->stammangaben.size(), size_t(5));
  QCOMPARE(fenster.detailbereich->detail_reiter->count(), 3);
  QCOMPARE(fenster.detailbereich->zeitraumwahl->currentData().toInt(), 56);
  // The ribbon placed every command button and keeps the stop button disabled while idle.
  for (const Bandreiter& tab : Hauptfenster::_bandinhalt())
    for (const Bandknopf& eintrag : tab.knoepfe) {
      // Finds the button by the attribute name in the ribbon's description. A description without
      // a matching button would give null here.
      QPushButton* knopf = fenster._bandknopf(eintrag.attribut);
      QVERIFY2(knopf, qPrintable(eintrag.attribut));
      // The edit button is recaptioned by the selection state: no group row is meant.
      QCOMPARE(knopf->text(), eintrag.attribut == u"btn_bearbeiten"_s ? u"Händlerquelle bearbeiten"_s
                                                                        : eintrag.beschriftung);
      // Having the button is not enough: it must sit in the band of the tab that lists it, or the
      // user would never see it.
      QVERIFY2(fenster.baender.at(tab.schluessel)->isAncestorOf(knopf), qPrintable(eintrag.attribut));
    }
  QVERIFY(!fenster.btn_stopp->isEnabled());
  // With no page visited before, there is nowhere to go back to.
  QVERIFY(!fenster.btn_zurueck->isEnabled());
  // Buttons that are never shown have no place in any band.
  for (QPushButton* knopf : {fenster.btn_hilfe, fenster.btn_suchen, fenster.btn_shops})
    for (const auto& [schluessel, band] : fenster.baender) QVERIFY(!band->isAncestorOf(knopf));
  // An empty store shows the start page with the focus waiting in its search field.
  QCOMPARE(fenster.stapel->currentIndex(), 0);
  QVERIFY(fenster.start_begriff);
}

void TestMainwindow::thema_wechsel() {
  Hauptfenster fenster(true);
  // An empty store opens in the light theme, the starting point for both clicks.
  QVERIFY(!fenster.dunkel);
  QCOMPARE(fenster.detailbereich->diagramm->farben.grund, theme::HELL().grund);
  // A click on the switch flips the theme once, although repainting sets the switch again.
  fenster.schalter_thema->click();
  // If setting the switch during the repaint counted as another click, the theme would flip
  // straight back and this would be false.
  QVERIFY(fenster.dunkel);
  QVERIFY(fenster.schalter_thema->isChecked());
  QVERIFY(theme::dunkel_aktiv());
  // The choice is stored at once, not only when the window closes.
  QCOMPARE(fenster.db->einstellung(u"thema"_s), u"dunkel"_s);
  QCOMPARE(fenster.farben.grund, theme::DUNKEL().grund);
  // The chart and the switch carry their own set of colours, so each has to be handed the new one.
  QCOMPARE(fenster.detailbereich->diagramm->farben.grund, theme::DUNKEL().grund);
  QCOMPARE(fenster.schalter_thema->farben.grund, theme::DUNKEL().grund);
  fenster.schalter_thema->click();
  QVERIFY(!fenster.dunkel);
  QCOMPARE(fenster.db->einstellung(u"thema"_s), u"hell"_s);
  QCOMPARE(fenster.detailbereich->diagramm->farben.grund, theme::HELL().grund);
}

void TestMainwindow::nachbarn_beim_bau_data() {
  QTest::addColumn<QString>("bilder_laden");
  QTest::addColumn<bool>("bilder_an");
  QTest::newRow("an") << u"1"_s << true;
  QTest::newRow("aus") << u"0"_s << false;
  // Only the exact text "1" turns pictures on; a "ja" counts as off.
  QTest::newRow("nur_1_zaehlt") << u"ja"_s << false;
}

void TestMainwindow::nachbarn_beim_bau() {
  QFETCH(QString, bilder_laden);
  QFETCH(bool, bilder_an);
  {
    Datenbank db;
    db.einstellung_setzen(u"bilder_laden"_s, bilder_laden);
    // One entry of the user's own for each dictionary, so the check below covers more than the
    // built-in words.
    QVERIFY(db.abkuerzung_setzen(u"mlch"_s, u"milch"_s).first);
    QVERIFY(db.abkuerzung_setzen(u"vollm"_s, u"vollmilch"_s, u"synonym"_s).first);
  }
  // The matcher's dictionaries are shared by the whole process. Emptying them first shows that
  // their later content comes from this window's construction.
  matcher::woerterbuch_setzen(matcher::Woerterbuch{}, matcher::Woerterbuch{});
  Hauptfenster fenster(true);
  QCOMPARE(browser::bilder_laden_aktiv(), bilder_an);
  // The matcher works with the store's dictionaries, own entries included.
  QCOMPARE(matcher::abkuerzungen_aktiv(), fenster.db->woerterbuch(u"abkuerzung"_s));
  QCOMPARE(matcher::synonyme_aktiv(), fenster.db->woerterbuch(u"synonym"_s));
  QCOMPARE(matcher::abkuerzungen_aktiv().at(u"mlch"_s), u"milch"_s);
  QCOMPARE(matcher::synonyme_aktiv().at(u"vollm"_s), u"vollmilch"_s);
  // A dictionary left out keeps what it holds.
  matcher::woerterbuch_setzen(std::nullopt, matcher::Woerterbuch{{u"a"_s, u"b"_s}});
  QCOMPARE(matcher::abkuerzungen_aktiv(), fenster.db->woerterbuch(u"abkuerzung"_s));
  // The given dictionary replaces the old one completely: only "a" is left and "vollm" is gone. An
  // absent value keeps the dictionary, whereas an empty one would clear it.
  QCOMPARE(matcher::synonyme_aktiv(), (matcher::Woerterbuch{{u"a"_s, u"b"_s}}));
}

// ---- close handling --------------------------------------------------------------------------

void TestMainwindow::schliessen_in_die_ablage() {
  // Both settings are needed for hiding: the wish to go to the tray and an active schedule that
  // gives a reason to keep running.
  einstellungen_vorab({{u"in_ablage_minimieren"_s, u"1"_s}, {u"zeitplan_aktiv"_s, u"1"_s}});
  int gefragt = 0;
  mainwindow::beendenfrage_setzen([&](QWidget*) {
    ++gefragt;
    return mainwindow::Beendenantwort{};
  });
  Hauptfenster fenster(false);
  // The tray belongs to the window as its child, so the test does not delete it.
  auto* ablage = new SkriptAblage(&fenster);
  fenster.ablage = ablage;
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));

  // close() returns false because the window refuses the close event and only hides.
  QVERIFY(!fenster.close());
  QVERIFY(fenster.isHidden());
  QCOMPARE(gefragt, 0);
  // A window in the tray must be able to go on working, so the store stays open and no forced quit
  // is noted.
  QVERIFY(fenster._datenbank_offen());
  QVERIFY(!fenster.beenden_erzwungen);
  QCOMPARE(ablage->meldungen.size(), size_t(1));
  QCOMPARE(ablage->meldungen[0].titel, u"Lumeranthe"_s);
  QCOMPARE(ablage->meldungen[0].text,
           u"Läuft im Hintergrund weiter, damit der Zeitplan greift.\nBeenden über das Symbol neben der Uhr."_s);
  QCOMPARE(ablage->meldungen[0].symbol, QSystemTrayIcon::Information);
  QCOMPARE(ablage->meldungen[0].dauer_ms, 6000);
  // The geometry is saved also when the window only hides.
  QVERIFY(!fenster.db->einstellung(u"fenster_geometrie"_s).isEmpty());
}

void TestMainwindow::schliessen_fragt_data() {
  QTest::addColumn<QString>("zeitplan");
  QTest::addColumn<bool>("mit_ablage");
  QTest::addColumn<bool>("beenden");
  QTest::addColumn<bool>("haken");
  QTest::addColumn<QString>("einstellung_danach");  // UNGESETZT: never written
  // A tick on "do not ask again" counts only together with quitting. After a cancel the setting
  // stays unwritten, or the next close would quit without a question.
  QTest::newRow("abbrechen_mit_haken_bleibt") << u"0"_s << true << false << true << UNGESETZT;
  QTest::newRow("abbrechen_ohne_haken") << u"0"_s << true << false << false << UNGESETZT;
  QTest::newRow("beenden_mit_haken_schreibt") << u"0"_s << true << true << true << u"0"_s;
  QTest::newRow("beenden_ohne_haken") << u"0"_s << true << true << false << UNGESETZT;
  // Without a tray icon the user could not get a hidden window back, so the question comes
  // although both settings ask for hiding.
  QTest::newRow("zeitplan_an_ohne_ablage_fragt") << u"1"_s << false << true << false << UNGESETZT;
}

void TestMainwindow::schliessen_fragt() {
  QFETCH(QString, zeitplan);
  QFETCH(bool, mit_ablage);
  QFETCH(bool, beenden);
  QFETCH(bool, haken);
  QFETCH(QString, einstellung_danach);
  // Hiding is wished for in every row; the rows fail one of the other conditions, the schedule or
  // the tray.
  einstellungen_vorab({{u"in_ablage_minimieren"_s, u"1"_s}, {u"zeitplan_aktiv"_s, zeitplan}});
  int gefragt = 0;
  mainwindow::beendenfrage_setzen([&](QWidget* eltern) {
    ++gefragt;
    return mainwindow::Beendenantwort{beenden, haken};
  });
  Hauptfenster fenster(false);
  SkriptAblage* ablage = mit_ablage ? new SkriptAblage(&fenster) : nullptr;
  if (ablage) {
    // The icon is set before showing, since Qt has nothing to display for a tray entry without
    // one.
    ablage->setIcon(fenster.windowIcon());
    ablage->show();
    fenster.ablage = ablage;
  }
  QWidget anderes;  // another top-level window, as the dashboard would be
  anderes.show();
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));

  // close() reports whether the window really closed, which must match the scripted answer.
  QCOMPARE(fenster.close(), beenden);
  QCOMPARE(gefragt, 1);
  if (ablage) QVERIFY(ablage->meldungen.empty());
  if (!beenden) {
    QVERIFY(fenster.isVisible());
    QVERIFY(anderes.isVisible());
    QVERIFY(fenster._datenbank_offen());
    QVERIFY(!fenster.beenden_erzwungen);
    // After a cancel the window's own store is still open and can be asked directly.
    QCOMPARE(fenster.db->einstellung(u"schliessen_bestaetigen"_s, UNGESETZT), einstellung_danach);
    return;
  }
  QVERIFY(fenster.beenden_erzwungen);
  QVERIFY(!fenster._datenbank_offen());
  QVERIFY(fenster.db);  // closed, not destroyed
  QVERIFY(!anderes.isVisible());
  if (ablage) QVERIFY(!ablage->isVisible());
  // Dropping the closed store first means that the next object reads the value from the file and
  // not from anything the window still holds.
  fenster.db.reset();
  Datenbank nachher;
  QCOMPARE(nachher.einstellung(u"schliessen_bestaetigen"_s, UNGESETZT), einstellung_danach);
}

void TestMainwindow::schliessen_echte_frage() {
  // The real box: its texts, its default button, and ticking the box with "Abbrechen".
  Hauptfenster fenster(false);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  QString titel, text, haken_text, vorgabe;
  bool gefunden = false;
  // The box runs its own event loop inside close(), so the answer must come from a timer. The
  // function queues itself again every 10 ms until the box is there; to name itself in its own
  // body it has to be a std::function.
  std::function<void()> antworten = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(10, &fenster, antworten);
      return;
    }
    gefunden = true;
    titel = box->windowTitle();
    text = box->text();
    haken_text = box->checkBox() ? box->checkBox()->text() : QString();
    vorgabe = box->defaultButton() ? box->defaultButton()->text() : QString();
    // The tick is set before "Abbrechen" is pressed, so the last check can show that it was not
    // stored.
    if (box->checkBox()) box->checkBox()->setChecked(true);
    // The button is found by its caption, which does not depend on the order the platform gives
    // the buttons.
    for (QAbstractButton* knopf : box->buttons())
      if (knopf->text() == u"Abbrechen"_s) knopf->click();
  };
  QTimer::singleShot(0, &fenster, antworten);
  // Safety net: a box that is never answered must not hang the test run.
  QTimer::singleShot(10000, &fenster, [] {
    if (QWidget* offen = QApplication::activeModalWidget()) offen->close();
  });
  QVERIFY(!fenster.close());
  QVERIFY(gefunden);
  QCOMPARE(titel, u"Lumeranthe beenden"_s);
  QCOMPARE(text, u"Möchten Sie Lumeranthe wirklich beenden?"_s);
  QCOMPARE(haken_text, u"Nicht mehr nachfragen"_s);
  // With "Abbrechen" as the default, pressing Enter by accident does not quit.
  QCOMPARE(vorgabe, u"Abbrechen"_s);
  QVERIFY(fenster._datenbank_offen());
  QCOMPARE(fenster.db->einstellung(u"schliessen_bestaetigen"_s, UNGESETZT), UNGESETZT);
}

void TestMainwindow::schliessen_bricht_lauf_vor_dem_store_ab() {
  // The question is switched off, so close() goes straight to ending the run.
  einstellungen_vorab({{u"schliessen_bestaetigen"_s, u"0"_s}});
  Hauptfenster fenster(false);
  auto* ablage = new SkriptAblage(&fenster);
  ablage->setIcon(fenster.windowIcon());
  ablage->show();
  fenster.ablage = ablage;
  // A run that was never started: its `abbrechen` ends it at once, as a running one does.
  auto* lauf = new Abfragelauf({}, 2500, 45, 800, 9000, &fenster);
  int abgebrochen = 0;
  // Both states are noted inside the signal. After close() has returned, store and tray are gone
  // and the order could no longer be seen.
  bool store_offen_beim_abbruch = false, ablage_sichtbar_beim_abbruch = false;
  QObject::connect(lauf, &Abfragelauf::fertig, &fenster, [&] {
    ++abgebrochen;
    store_offen_beim_abbruch = fenster.db && fenster.db->con.offen();
    ablage_sichtbar_beim_abbruch = fenster.ablage && fenster.ablage->isVisible();
    // The run's end writes through the store; that must still work here.
    fenster.db->einstellung_setzen(u"letzter_lauf"_s, u"abgebrochen"_s);
    fenster._lauf_beendet();
  });
  fenster.lauf = lauf;
  // Puts the buttons into the state of a running query, in which the stop button is enabled.
  fenster._knoepfe_sperren(true);
  QVERIFY(fenster.btn_stopp->isEnabled());

  QVERIFY(fenster.close());
  // The run must end exactly once; a second end would write its result and reset the window again.
  QCOMPARE(abgebrochen, 1);
  QVERIFY(store_offen_beim_abbruch);
  QVERIFY(ablage_sichtbar_beim_abbruch);  // the run is aborted before the tray goes
  QVERIFY(!fenster.lauf);                       // the run's end has run
  QVERIFY(!fenster.btn_stopp->isEnabled());
  QVERIFY(!ablage->isVisible());
  QVERIFY(!fenster._datenbank_offen());
  fenster.db.reset();
  Datenbank nachher;
  // Read from a newly opened store: what the run's end wrote during the close has reached the
  // file.
  QCOMPARE(nachher.einstellung(u"letzter_lauf"_s), u"abgebrochen"_s);
}

void TestMainwindow::schliessen_aus_der_ablage_fragt_nicht() {
  einstellungen_vorab({{u"in_ablage_minimieren"_s, u"1"_s}, {u"zeitplan_aktiv"_s, u"1"_s}});
  int gefragt = 0;
  mainwindow::beendenfrage_setzen([&](QWidget*) {
    ++gefragt;
    return mainwindow::Beendenantwort{};
  });
  Hauptfenster fenster(false);
  auto* ablage = new SkriptAblage(&fenster);
  fenster.ablage = ablage;
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  // With these settings a normal close would hide the window. This way quits at once, without a
  // question and without a tray message.
  fenster._wirklich_beenden();  // the tray menu's "Beenden"
  QCOMPARE(gefragt, 0);
  QVERIFY(ablage->meldungen.empty());
  QVERIFY(fenster.beenden_erzwungen);
  QVERIFY(!fenster._datenbank_offen());
}

void TestMainwindow::geschlossener_store_scheitert_harmlos() {
  einstellungen_vorab({{u"schliessen_bestaetigen"_s, u"0"_s}});
  Hauptfenster fenster(false);
  // Creates the vendor and schedule timers too, so that there are more of them to fire after the
  // close.
  fenster._nach_zustimmung_starten();
  QVERIFY(fenster.close());
  // Code that resumes after a nested event loop finds a closed store, not a destroyed one.
  QVERIFY(fenster.db);
  QVERIFY_THROWS_EXCEPTION(DbFehler, fenster.db->einstellung(u"thema"_s));
  // Timers that still fire touch nothing; commands on the closed window do nothing.
  for (QTimer* wecker : fenster.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) wecker->start(0);
  // Each timer was restarted with 0 ms, so all of them come due within this wait, whatever their
  // usual interval is.
  QTest::qWait(20);
  fenster.tabelle_laden();
  fenster._filterlisten_fuellen();
  fenster.abfragen();
  // The query command must notice the closed store and leave without creating a run.
  QVERIFY(!fenster.lauf);
  // A second close is accepted without asking or writing.
  QVERIFY(fenster.close());
}

// ---- geometry --------------------------------------------------------------------------------

void TestMainwindow::fenstergroesse_ohne_speicher() {
  Hauptfenster fenster(true);
  const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
  // The window wants 1380 × 840 but leaves 40 pixels of the width and 60 of the height free. If a
  // screen of 1366 × 768 is fully available, that gives 1326 × 708.
  const QSize erwartet(std::min(1380, flaeche.width() - 40), std::min(840, flaeche.height() - 60));
  QCOMPARE(fenster.size(), erwartet);
  // The outer frame is centred, title bar included, not just the inner area.
  QCOMPARE(fenster.frameGeometry().center(), flaeche.center());
}

void TestMainwindow::fenstergroesse_gespeichert_data() {
  QTest::addColumn<QString>("art");
  QTest::newRow("vollstaendig") << u"vollstaendig"_s;
  QTest::newRow("abgeschnitten") << u"abgeschnitten"_s;
  QTest::newRow("kein_hex") << u"kein_hex"_s;
}

void TestMainwindow::fenstergroesse_gespeichert() {
  QFETCH(QString, art);
  const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
  // Lies inside the available area and is well below the default size, so a restored geometry
  // cannot be mistaken for the default one.
  const QRect klein(flaeche.left() + 20, flaeche.top() + 30, 400, 300);
  QString gespeichert;
  {
    QWidget vorlage;
    vorlage.setGeometry(klein);
    const QString hex = QString::fromLatin1(vorlage.saveGeometry().toHex());
    // The second form keeps only the first half of the digits; the third keeps the length but
    // spoils the first two characters, so the text is no longer hex.
    gespeichert = art == u"vollstaendig"_s   ? hex
                  : art == u"abgeschnitten"_s ? hex.left(hex.size() / 2)
                                              : u"zz"_s + hex.mid(2);
  }
  einstellungen_vorab({{u"fenster_geometrie"_s, gespeichert}});
  Hauptfenster fenster(true);
  if (art == u"vollstaendig"_s) {
    QCOMPARE(fenster.geometry(), klein);  // on the screen and smaller: restored exactly, not moved
  } else {
    // A text that cannot be used counts like no text at all: the window gets the same size as on a
    // first start.
    QCOMPARE(fenster.size(), QSize(std::min(1380, flaeche.width() - 40), std::min(840, flaeche.height() - 60)));
  }
}

void TestMainwindow::ins_sichtbare_ruecken_data() {
  QTest::addColumn<QRect>("vorher");  // relative to the available area's top-left corner
  QTest::addColumn<QString>("erwartung");
  QTest::newRow("ganz_drauf") << QRect(10, 10, 300, 200) << u"unveraendert"_s;
  // The left value is only a mark; the test replaces it, because the position depends on the width
  // of the screen.
  QTest::newRow("rechts_halb_draussen") << QRect(-1, 50, 300, 200) << u"rechtsbuendig"_s;
  QTest::newRow("oben_links_draussen") << QRect(-150, -100, 300, 200) << u"ecke"_s;
  // With no overlap at all there is no nearest edge worth keeping, so the window goes to the
  // middle.
  QTest::newRow("ganz_daneben") << QRect(5000, 5000, 300, 200) << u"mitte"_s;
  QTest::newRow("zu_gross") << QRect(0, 0, 5000, 4000) << u"geschrumpft"_s;
}

void TestMainwindow::ins_sichtbare_ruecken() {
  QFETCH(QRect, vorher);
  QFETCH(QString, erwartung);
  Hauptfenster fenster(true);
  const QRect flaeche = fenster.screen()->availableGeometry();
  QRect start = vorher.translated(flaeche.topLeft());
  // Of 300 pixels, 151 stay on the screen, from 150 left of the last column up to it, and 149
  // stick out.
  if (erwartung == u"rechtsbuendig"_s) start.moveLeft(flaeche.right() - 150);  // half of it sticks out
  fenster.setGeometry(start);
  fenster._ins_sichtbare_ruecken();
  const QRect nachher = fenster.frameGeometry();
  // Holds for every row: whatever the start, the whole frame ends inside the available area. The
  // message prints the frame to show how far it missed.
  QVERIFY2(flaeche.contains(nachher), qPrintable(u"%1,%2 %3x%4"_s.arg(nachher.x()).arg(nachher.y()).arg(nachher.width()).arg(nachher.height())));
  if (erwartung == u"unveraendert"_s) QCOMPARE(fenster.geometry(), start);
  if (erwartung == u"rechtsbuendig"_s) {
    QCOMPARE(fenster.size(), start.size());
    // The window moves just far enough for its right edge to touch the border; size and height
    // above the ground stay as they were.
    QCOMPARE(nachher.right(), flaeche.right());
    QCOMPARE(fenster.geometry().top(), start.top());
  }
  if (erwartung == u"ecke"_s) {
    QCOMPARE(fenster.size(), start.size());
    QCOMPARE(nachher.topLeft(), flaeche.topLeft());
  }
  if (erwartung == u"mitte"_s) QCOMPARE(nachher.center(), flaeche.center());
  // A window larger than the screen is cut to the same margins of 40 and 60 pixels that apply on a
  // first start.
  if (erwartung == u"geschrumpft"_s)
    QCOMPARE(fenster.size(), QSize(flaeche.width() - 40, flaeche.height() - 60));
}

// ---- brand logo from the vendor server ------------------------------------------------------

void TestMainwindow::logo_data() {
  QTest::addColumn<QByteArray>("zwischengespeichert");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("antwort");
  QTest::addColumn<bool>("gespeichert");

  const QByteArray blau = png(Qt::blue);
  const QByteArray rot = png(Qt::red);
  // A picture padded with trailing bytes still decodes; only the size decides.
  const QByteArray grenze = rot + QByteArray(int(LogoAuftrag::HOECHSTGROESSE) - rot.size(), '\0');
  // The same picture again must not be stored a second time; the test sees that from the file's
  // time.
  QTest::newRow("gleiche_bytes") << blau << 200 << blau << false;
  QTest::newRow("neues_bild") << blau << 200 << rot << true;
  QTest::newRow("erstes_bild") << QByteArray() << 200 << rot << true;
  // The limit itself is still allowed and one byte more is not. Both rows carry the same red
  // picture, so only the length makes the difference.
  QTest::newRow("genau_an_der_grenze") << blau << 200 << grenze << true;
  QTest::newRow("ein_byte_zu_viel") << blau << 200 << (grenze + '\0') << false;
  // A reply with status 200 and an image type is not enough; the bytes have to decode as a
  // picture.
  QTest::newRow("kein_bild") << blau << 200 << QByteArray("<html>Wartung</html>") << false;
  QTest::newRow("fehlerstatus") << blau << 404 << rot << false;
}

void TestMainwindow::logo() {
  QFETCH(QByteArray, zwischengespeichert);
  QFETCH(int, status);
  QFETCH(QByteArray, antwort);
  QFETCH(bool, gespeichert);

  const QString cache = QDir(db::data_dir()).filePath(u"marke_logo.png"_s);
  // A file time three days back makes any new write visible, even when the bytes written are the
  // same.
  const QDateTime alt = QDateTime::currentDateTime().addDays(-3);
  if (!zwischengespeichert.isEmpty()) {
    QVERIFY(ressourcen::logo_speichern(zwischengespeichert, u"image/png"_s));
    QFile datei(cache);
    QVERIFY(datei.open(QIODevice::ReadWrite));
    QVERIFY(datei.setFileTime(alt, QFileDevice::FileModificationTime));
  }

  TestServer server;
  // The type is always given as PNG, so the rows differ only in status and content.
  server.route(u"/logo"_s, TestServer::Antwort(status, {{u"Content-Type"_s, u"image/png"_s}}, antwort));
  programm::anbieter_url_setzen(server.basis() + u"//"_s);  // trailing slashes do not matter

  Hauptfenster fenster(true);
  // Noted before the update, since the icon may come from the cache or from the program itself,
  // depending on the row.
  const QColor farbe_vorher = icon_farbe(fenster.windowIcon());
  // Called directly, so the test need not wait for the start timer of 1500 ms.
  fenster._logo_vom_server_aktualisieren();
  QVERIFY(fenster._logo_auftrag);
  QSignalSpy fertig(&fenster._logo_auftrag->signale, &LogoSignale::fertig);
  QVERIFY(fertig.wait(10000));
  QCoreApplication::processEvents();  // the window's handler runs queued on this thread

  QCOMPARE(server.anzahl(u"/logo"_s), 1);
  // Nothing but the User-Agent (and Host) goes out.
  QStringList namen;
  for (const auto& [name, wert] : server.letzte_kopfzeilen(u"/logo"_s))
    if (name.compare(u"Host"_s, Qt::CaseInsensitive) != 0) namen << name + u": "_s + wert;
  // The whole list is compared, so a single further header would make the test fail.
  QCOMPARE(namen, QStringList{u"User-Agent: Lumeranthe-Icon/1.0"_s});

  QFile datei(cache);
  if (gespeichert) {
    QVERIFY(datei.open(QIODevice::ReadOnly));
    // The reply is stored byte for byte, padding included, and not encoded anew.
    QCOMPARE(datei.readAll(), antwort);
    // The window and the application carry separate icons, and both have to change.
    QCOMPARE(icon_farbe(fenster.windowIcon()), QColor(Qt::red));
    QCOMPARE(icon_farbe(QApplication::windowIcon()), QColor(Qt::red));
  } else {
    QCOMPARE(icon_farbe(fenster.windowIcon()), farbe_vorher);
    if (zwischengespeichert.isEmpty()) {
      QVERIFY(!datei.exists());
    } else {
      QVERIFY(datei.open(QIODevice::ReadOnly));
      QCOMPARE(datei.readAll(), zwischengespeichert);
      // Compared in whole seconds, because file systems keep times with different precision.
      QCOMPARE(QFileInfo(cache).lastModified().toSecsSinceEpoch(), alt.toSecsSinceEpoch());  // not written again
    }
  }
}

// ---- a look at the window ---------------------------------------------------------------------

void TestMainwindow::bildschirmfoto_data() {
  QTest::addColumn<bool>("mit_artikel");
  QTest::addColumn<bool>("dunkel");
  QTest::newRow("startseite") << false << false;
  QTest::newRow("liste") << true << false;
  QTest::newRow("liste_dunkel") << true << true;
}

void TestMainwindow::bildschirmfoto() {
  // With LU_BILDER=<folder> the grabs are written there to be looked at.
  QFETCH(bool, mit_artikel);
  QFETCH(bool, dunkel);
  {
    Datenbank db;
    if (mit_artikel) quelle_anlegen(db, u"4711"_s);
    // The theme is stored beforehand, so the window is already built with it and no switch is
    // needed.
    db.einstellung_setzen(u"thema"_s, dunkel ? u"dunkel"_s : u"hell"_s);
  }
  Hauptfenster fenster(false);
  fenster._nach_zustimmung_starten();
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  // Gives layouts and repaints that are still queued a moment before the picture is taken.
  QTest::qWait(50);
  const QImage bild = fenster.grab().toImage();
  QVERIFY(!bild.isNull());
  QVERIFY(fenster.werkzeugleiste->isVisible());
  QCOMPARE(fenster.artikelliste->filterleiste->isVisible(), mit_artikel);
  QCOMPARE(fenster.detailspalte->isVisible(), mit_artikel);
  QCOMPARE(fenster.stapel->currentIndex(), mit_artikel ? 1 : 0);
  // Every command of the shown band fits in the window: none is cut off at the right edge.
  const std::vector<Bandreiter> inhalt = Hauptfenster::_bandinhalt();
  // The list was put into a variable first: looping over a member of a temporary would leave the
  // loop with destroyed data. Only the first band is measured, since it is the one on show.
  for (const Bandknopf& eintrag : inhalt.front().knoepfe) {
    QPushButton* knopf = fenster._bandknopf(eintrag.attribut);
    // The button's position is turned into window coordinates, so it can be compared with the
    // window's own rectangle.
    const QRect platz(knopf->mapTo(&fenster, QPoint(0, 0)), knopf->size());
    QVERIFY2(fenster.rect().contains(platz), qPrintable(eintrag.attribut));
  }
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  // The file is named after the data row, for example "liste_dunkel.png", so the three pictures do
  // not overwrite each other.
  if (!ziel.isEmpty()) QVERIFY(bild.save(QDir(ziel).filePath(QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
}


// ---- the window on a small screen -------------------------------------------------------------

void TestMainwindow::passt_auf_den_schirm() {
  // The state after a run: the summary with all its chips, a selected article with a source in
  // the details, the plausibility panel open and a long status line. Nothing of it may push the
  // window past the available area, neither at the start size nor at the narrowest width.
  TestServer server;
  // Two local pages take the place of shop pages, so the run brings real results without leaving
  // the machine.
  QVERIFY(server.datei(u"/sofort"_s, u"lauf/sofort.html"_s, u"text/html; charset=utf-8"_s));
  QVERIFY(server.datei(u"/staffel"_s, u"lauf/staffel.html"_s, u"text/html; charset=utf-8"_s));
  {
    Datenbank db;
    // All waits are set to 0 and the timeout to 5 seconds, so the run ends quickly.
    for (const auto& [schluessel, wert] : std::map<QString, QString>{
             {u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"0"_s}, {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"5"_s}})
      db.einstellung_setzen(schluessel, wert);
    for (int i = 0; i < 4; ++i) {
      Quellangaben a;
      a.eigene_nummer = u"A-%1"_s.arg(i);
      // A long name on purpose: it is the kind of text that could force a table or a label to
      // become wider.
      a.bezeichnung = u"Vollmilch frisch 3,5 % Fett 1 l im Karton mit Schraubverschluss %1"_s.arg(i);
      // Odd numbers get "/sofort" and even ones "/staffel", so both pages appear twice in the run.
      a.url = server.adresse(u"laden.test"_s, i % 2 ? u"/sofort"_s : u"/staffel"_s);
      a.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
      db.artikel_anlegen(a);
    }
  }
  Hauptfenster fenster(false);
  fenster._nach_zustimmung_starten();
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  const QRect flaeche = fenster.screen()->availableGeometry();
  // Noted before the run, to show afterwards that results and messages have not made the window
  // grow.
  const QSize start = fenster.size();

  fenster.abfragen();
  // The window clears its pointer when the run is over; up to 60 seconds are allowed for that.
  QTRY_VERIFY_WITH_TIMEOUT(!fenster.lauf, 60000);
  // Selecting an article fills the details; the third tab and the plausibility button then open
  // the parts that need the most room.
  fenster.tabelle->setCurrentCell(0, 2);
  fenster.detailbereich->detail_reiter->setCurrentIndex(2);
  fenster.detailbereich->btn_plausi->setChecked(true);
  fenster.meldung->setText(u"Abfrage fertig – 12 geprüft, 3 geändert, 1 mit Problemen, 1 erst nach Nachladen gelesen, "
                           "1 über Ausweichweg gelesen; Export geschrieben nach /home/benutzer/Dokumente/Lumeranthe/"
                           "Export_2026-03-01.xlsx"_s);
  QTest::qWait(100);  // the posted relayouts
  QVERIFY(fenster.laufzusammenfassung->isVisible());
  for (const auto& [schluessel, chip] : fenster.laufzusammenfassung->laufzusammenfassung_knopfe) QVERIFY2(chip->isVisible(), qPrintable(schluessel));
  QVERIFY(fenster.detailbereich->quellentabelle->rowCount() > 0);

  const auto pruefen = [&](const char* wann) {
    const QString ort = QString::fromLatin1(wann);
    const QRect rahmen = fenster.frameGeometry();
    QVERIFY2(flaeche.contains(rahmen), qPrintable(ort + u": %1x%2"_s.arg(rahmen.width()).arg(rahmen.height())));
    // The difference between frame and content is the title bar and border, which a minimum size
    // does not include.
    const QSize rand = rahmen.size() - fenster.size();
    // The real lower limit is the larger of the layout's minimum and the one set explicitly, plus
    // the frame. If it were larger than the screen, the user could not make the window fit.
    const QSize mindest = fenster.minimumSizeHint().expandedTo(fenster.minimumSize()) + rand;
    QVERIFY2(mindest.width() <= flaeche.width() && mindest.height() <= flaeche.height(),
             qPrintable(ort + u": %1x%2"_s.arg(mindest.width()).arg(mindest.height())));
    // The bottom row and the last run's bar lie inside the window, not below its edge.
    for (QWidget* teil : std::initializer_list<QWidget*>{fenster.meldung, fenster.detailbereich->btn_plausi, fenster.laufzusammenfassung->laufzusammenfassung_titel})
      QVERIFY2(fenster.rect().contains(QRect(teil->mapTo(&fenster, QPoint(0, 0)), teil->size())), qPrintable(ort));
  };
  pruefen("nach der Abfrage");
  QCOMPARE(fenster.size(), start);  // it never grows by itself
  // At the start size everything fits as it is: nothing between header and bottom row scrolls.
  const auto* mitte = fenster.findChild<QScrollArea*>(u"mittelteil"_s);
  QVERIFY(mitte);
  // A scroll bar here would mean that the middle part needs more height than the start size gives
  // it.
  QVERIFY(!mitte->verticalScrollBar()->isVisible());

  // The same checks at the smallest width allowed, where wrapped rows and cut texts would first
  // push parts out of the window.
  fenster.resize(fenster.minimumWidth(), fenster.height());
  QTest::qWait(100);
  pruefen("schmal");
}

void TestMainwindow::statuszeile() {
  Hauptfenster fenster(true);
  fenster.resize(900, 600);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  QLabel* zeile = fenster.meldung;
  // Text from the store is never read as markup.
  const QString lang = u"<b>Händler</b> <img src=\"file:///etc/passwd\"> "_s + QString(300, u'x');
  zeile->setText(lang);
  // As plain text the tags stay visible characters, and the picture named in the text is not
  // loaded.
  QCOMPARE(zeile->textFormat(), Qt::PlainText);
  QTest::qWait(20);
  // The label is narrower than its text, so a long message is cut and does not widen the window.
  QVERIFY(zeile->width() < zeile->fontMetrics().horizontalAdvance(lang));
  QHelpEvent frage(QEvent::ToolTip, QPoint(5, 5), zeile->mapToGlobal(QPoint(5, 5)));
  // The event is sent by hand, because no mouse rests on the label during a test.
  QCoreApplication::sendEvent(zeile, &frage);
  QTRY_VERIFY(QToolTip::isVisible());
  // The tooltip shows the full text and may be rendered as rich text, so the markup has to be
  // escaped in it.
  QVERIFY(QToolTip::text().contains(lang.toHtmlEscaped()));
  // Closed again, so that the tooltip does not outlive the label it belongs to.
  QToolTip::hideText();
}

// The window is measured on a small laptop's screen: the headless platform gets one screen of
// 1366 × 768 unless the caller chose a platform of its own.
LU_WEBENGINE_TEST_MAIN_BILDSCHIRM(TestMainwindow, 1366, 768)
#include "test_mainwindow.moc"

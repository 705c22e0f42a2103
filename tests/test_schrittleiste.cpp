// The set-up step bar: the stage read from the sources as a table, and the bar of the main
// window over real stores (shown, hidden, its path and its one button).

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "picker.h"
#include "runner.h"
#include "programm.h"
#include "schrittleiste.h"
#include "schrittleiste_rahmen.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using Lagen = std::vector<schrittleiste::Quellenlage>;
using Aufbau = std::function<void(Datenbank&)>;

// The test tables hand these types through QVariant, so addColumn and QFETCH compile only for
// types known to the meta-type system. The macro specialises a Qt template and therefore has to
// stand at global scope, before the anonymous namespace.
Q_DECLARE_METATYPE(Lagen)
Q_DECLARE_METATYPE(Aufbau)

namespace {

// A source whose price field has `selektor`; `status` written as the last run left it.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& selektor, const QString& status = u"neu"_s) {
  // Only the number, the selector and the status vary; name and field layout stay the same, so a
  // test's outcome depends on those three alone. The field is named "Preis", which a later test
  // relies on when it empties selectors by that name.
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Vollmilch 1 l"_s;
  angaben.url = u"https://www.laden.test/p/"_s + nummer;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, selektor, std::nullopt, true, std::nullopt}};
  const qint64 id = db.artikel_anlegen(angaben);
  // The status is set by SQL after the source was created, which allows any text, also one that a
  // real run would leave behind. The commit is needed because the window and a second connection
  // read the store through their own handles and would not see an open transaction.
  db.con.ausfuehren(u"UPDATE artikel SET letzter_status = ? WHERE id = ?"_s, {status, id});
  db.con.commit();
  return id;
}

}  // namespace

// The tests go from the inside out: first the stage computed from plain values, then from a store,
// then the rendered text, and last the widgets of a real main window. Window tests fill the store
// through a Datenbank of their own before the window is built.
class TestSchrittleiste : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void stufe_data();
  void stufe();
  void nur_produktbild_zaehlt_als_offen();
  void pfad_zeigt_erledigt_aktuell_kommend();

  void leiste_im_fenster_data();
  void leiste_im_fenster();
  void knopf_fuehrt_nur_die_letzte_aktion_aus();
  void ausblenden_bleibt_ueber_neustart();
  void kein_offener_artikel_mehr();
  void knopf_oeffnet_die_quelle_ohne_preisstelle();
  void leiste_folgt_dem_bestand();

 private:
  // Members are destroyed in reverse order, so the answerer goes before the data folder, the same
  // order that init() keeps between two tests.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestSchrittleiste::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  // The expected titles, button texts and messages below are German literals, so the language is
  // fixed before any of them is produced.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

// Qt Test calls this before each test function and also before each data row, so every row starts
// without the store of the row before. The old answerer is released before the store is removed
// and a new one is made afterwards. A failed removal ends init() early, and the test then does not
// run on leftover data.
void TestSchrittleiste::init() {
  _antworter.reset();
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

// Each row gives the sources as pairs of "has a price field" and last status. The stages rank: no
// source is 1, a missing price field 2, never queried 3, a problem 4, nothing left 5. Stages 1 and
// 5 have neither title nor button.
void TestSchrittleiste::stufe_data() {
  QTest::addColumn<Lagen>("quellen");
  QTest::addColumn<int>("nummer");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("knopf");
  const QString oeffnen = u"Ersten offenen Artikel öffnen"_s;
  const QString abfragen = u"Jetzt alle abfragen"_s;
  const QString probleme = u"Nur die Problemfälle zeigen"_s;
  QTest::newRow("keine_quellen") << Lagen{} << 1 << QString() << QString();
  // A count of one has its own wording with "Ein" and a singular verb; from two on the number
  // itself is in the title.
  QTest::newRow("eine_ohne_feld") << Lagen{{false, u"neu"_s}} << 2
                                  << u"Ein Artikel weiß noch nicht, wo der Preis steht"_s << oeffnen;
  // Stage 2 wins over never-queried and problem sources, and counts only the sources without a field.
  QTest::newRow("zwei_ohne_feld_vor_allem_anderen")
      << Lagen{{false, u"ok"_s}, {true, u"neu"_s}, {false, u"prüfen"_s}, {true, u"Zeitüberschreitung"_s}} << 2
      << u"2 Artikel wissen noch nicht, wo der Preis steht"_s << oeffnen;
  // An empty status and "neu" both mean never queried, so three of the four sources count. The
  // fourth, "prüfen", is a problem, but stage 3 comes before stage 4 and leaves it out of the
  // number.
  QTest::newRow("drei_nie_abgefragt_leer_und_neu")
      << Lagen{{true, QString()}, {true, u"neu"_s}, {true, u"neu"_s}, {true, u"prüfen"_s}} << 3
      << u"Bereit – 3 Artikel wurden noch nie abgefragt"_s << abfragen;
  QTest::newRow("einer_nie_abgefragt") << Lagen{{true, u"ok"_s}, {true, QString()}} << 3
                                       << u"Bereit – ein Artikel wurde noch nie abgefragt"_s << abfragen;
  // Besides "prüfen", a free error text counts as a problem too. Two of the three sources qualify
  // here; "ok" does not.
  QTest::newRow("pruefen_und_problemtext")
      << Lagen{{true, u"prüfen"_s}, {true, u"Seite nicht erreichbar"_s}, {true, u"ok"_s}} << 4
      << u"2 Artikel liefern keinen Wert"_s << probleme;
  QTest::newRow("ein_problem") << Lagen{{true, u"ok"_s}, {true, u"Lesefehler: x"_s}} << 4
                               << u"Ein Artikel liefert keinen Wert"_s << probleme;
  QTest::newRow("alles_ok") << Lagen{{true, u"ok"_s}, {true, u"ok"_s}} << 5 << QString() << QString();
}

void TestSchrittleiste::stufe() {
  QFETCH(Lagen, quellen);
  QFETCH(int, nummer);
  QFETCH(QString, titel);
  QFETCH(QString, knopf);
  const schrittleiste::Stand stand = schrittleiste::stand_aus(quellen);
  QCOMPARE(stand.nummer, nummer);
  QCOMPARE(stand.titel, titel);
  QCOMPARE(stand.knopf, knopf);
  // Visibility needs both a stage from 2 to 4 and the setting "1". The "0" below must hide the bar
  // in every row, also where there is something to do.
  QCOMPARE(schrittleiste::sichtbar(stand, u"1"_s), nummer >= 2 && nummer <= 4);
  QVERIFY(!schrittleiste::sichtbar(stand, u"0"_s));
}

void TestSchrittleiste::nur_produktbild_zaehlt_als_offen() {
  Datenbank db;
  // Set up with a price selector, queried fine: nothing to do.
  quelle(db, u"A1"_s, u".preis"_s, u"ok"_s);
  // Field present and status "ok" leave no open step, which is stage 5. This baseline shows that
  // the stage 2 further down comes from the second source alone.
  QCOMPARE(schrittleiste::stand_ermitteln(db).nummer, 5);
  // Only the product image read ("@image"), the price field blank: still stage 2.
  const qint64 nur_bild = quelle(db, u"B2"_s, u"  "_s, u"ok"_s);
  // Proves that the source really has a further field besides the blank price field; otherwise the
  // check below would not show that an image field fails to count as a price spot.
  QVERIFY(db.felder(nur_bild).size() >= 2);  // the image field is always added
  const schrittleiste::Stand stand = schrittleiste::stand_ermitteln(db);
  QCOMPARE(stand.nummer, 2);
  // The selector of two blanks counts as none, and the status "ok" does not make up for it. A1 has
  // its selector, so the count is 1, not 2.
  QCOMPARE(stand.anzahl, 1);
}

void TestSchrittleiste::pfad_zeigt_erledigt_aktuell_kommend() {
  const Farben& farben = theme::HELL();
  schrittleiste::Stand stand = schrittleiste::stand_aus({{false, u"neu"_s}});
  const QString text = schrittleiste::text(stand, farben);
  // At stage 2 step 1 is done: it has the check mark in place of its number and the theme's "gut"
  // colour. The current step is bold, and later steps keep their number in the quiet colour.
  QVERIFY2(text.contains(u"<span style=\"color:%1\">\u2713 Artikel anlegen</span>"_s.arg(farben.gut)), qPrintable(text));
  QVERIFY(text.contains(u"<b>2. Preis festlegen</b>"_s));
  QVERIFY(text.contains(u"<span style=\"color:%1\">3. Abfragen</span>"_s.arg(farben.schrift_leise)));
  QVERIFY(text.contains(u"<span style=\"color:%1\">4. Pflegen</span>"_s.arg(farben.schrift_leise)));
  QVERIFY(text.contains(u"&nbsp;&nbsp;\u203a&nbsp;&nbsp;"_s));
  QVERIFY(text.endsWith(u"<br><b>Ein Artikel weiß noch nicht, wo der Preis steht</b>"_s));
  // Stage 4: every stage before it has its check mark.
  stand = schrittleiste::stand_aus({{true, u"prüfen"_s}});
  const QString spaet = schrittleiste::text(stand, farben);
  // Steps 1 to 3 lie before stage 4, which gives three check marks.
  QCOMPARE(spaet.count(u"\u2713"_s), 3);
  QVERIFY(spaet.contains(u"<b>4. Pflegen</b>"_s));
  // A title with markup is shown as text.
  stand.titel = u"<img src=x>"_s;
  QVERIFY(schrittleiste::text(stand, farben).contains(u"&lt;img src=x&gt;"_s));
}

// Each row carries a function that fills the store, since the store may only be built after init()
// has cleared it, while the table itself is made earlier.
void TestSchrittleiste::leiste_im_fenster_data() {
  QTest::addColumn<Aufbau>("aufbau");
  QTest::addColumn<bool>("sichtbar");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("knopf");
  QTest::newRow("leerer_bestand") << Aufbau([](Datenbank&) {}) << false << QString() << QString();
  QTest::newRow("eine_quelle_ohne_selektor")
      << Aufbau([](Datenbank& db) { quelle(db, u"A1"_s, QString()); }) << true
      << u"Ein Artikel weiß noch nicht, wo der Preis steht"_s << u"Ersten offenen Artikel öffnen"_s;
  QTest::newRow("drei_nie_abgefragt") << Aufbau([](Datenbank& db) {
    for (const QString& nummer : {u"A1"_s, u"B2"_s, u"C3"_s}) quelle(db, nummer, u".preis"_s);
  }) << true << u"Bereit – 3 Artikel wurden noch nie abgefragt"_s
                                      << u"Jetzt alle abfragen"_s;
  // A selector starting with "@" counts as a price spot just like a CSS one, so both sources are
  // finished.
  QTest::newRow("alles_erledigt") << Aufbau([](Datenbank& db) {
    quelle(db, u"A1"_s, u".preis"_s, u"ok"_s);
    quelle(db, u"B2"_s, u"@price"_s, u"ok"_s);
  }) << false << QString() << QString();
  QTest::newRow("ausgeschaltet") << Aufbau([](Datenbank& db) {
    quelle(db, u"A1"_s, QString());
    db.einstellung_setzen(u"schrittleiste"_s, u"0"_s);
  }) << false << QString() << QString();
  // Only the exact value "1" switches the bar on; any other text, such as "ja", hides it although
  // a source is open.
  QTest::newRow("anderer_wert_als_eins") << Aufbau([](Datenbank& db) {
    quelle(db, u"A1"_s, QString());
    db.einstellung_setzen(u"schrittleiste"_s, u"ja"_s);
  }) << false << QString() << QString();
}

void TestSchrittleiste::leiste_im_fenster() {
  QFETCH(Aufbau, aufbau);
  QFETCH(bool, sichtbar);
  QFETCH(QString, titel);
  QFETCH(QString, knopf);
  {
    // The block closes this connection before the window opens the same store.
    Datenbank db;
    aufbau(db);
  }
  Hauptfenster fenster(true);
  // The constructor draws the bar; a redraw gives the same.
  for (int runde = 0; runde < 2; ++runde) {
    // The window is never shown, so isVisible() would be false in each row. isHidden() reports
    // whether the bar itself was hidden, which is what the rows differ in.
    QCOMPARE(!fenster.schrittleiste->isHidden(), sichtbar);
    if (sichtbar) {
      QVERIFY2(fenster.schrittleiste->schritt_text->text().endsWith(u"<b>"_s + titel + u"</b>"_s),
               qPrintable(fenster.schrittleiste->schritt_text->text()));
      QCOMPARE(fenster.schrittleiste->btn_schritt->text(), knopf);
      QVERIFY(!fenster.schrittleiste->toolTip().isEmpty());
      QCOMPARE(fenster.schrittleiste->schritt_text->toolTip(), fenster.schrittleiste->toolTip());
    }
    fenster.schritte_anzeigen();
  }
}

void TestSchrittleiste::knopf_fuehrt_nur_die_letzte_aktion_aus() {
  qint64 id = 0;
  {
    Datenbank db;
    id = quelle(db, u"A1"_s, u".preis"_s);  // stage 3: its action would start a run
  }
  Hauptfenster fenster(true);
  QCOMPARE(fenster.schrittleiste->btn_schritt->text(), u"Jetzt alle abfragen"_s);
  // Moves the only source from stage 3 to stage 4 while the window is open. Two redraws follow, so
  // that an action left over from an earlier draw would show up at the click.
  fenster.db->con.ausfuehren(u"UPDATE artikel SET letzter_status = 'prüfen' WHERE id = ?"_s, {id});
  fenster.db->con.commit();
  fenster.schritte_anzeigen();
  fenster.schritte_anzeigen();
  QCOMPARE(fenster.schrittleiste->btn_schritt->text(), u"Nur die Problemfälle zeigen"_s);
  // The filter must not stand on "fehler" beforehand, or the comparison after the click would
  // prove nothing.
  QVERIFY(fenster.artikelliste->filter_zustand->currentData().toString() != u"fehler"_s);
  fenster.schrittleiste->btn_schritt->click();
  QVERIFY(!fenster.lauf);  // the stale stage's run did not start
  QCOMPARE(fenster.artikelliste->filter_zustand->currentData().toString(), u"fehler"_s);
  QCOMPARE(fenster.artikelliste->filter_zustand->currentText(), u"Nur mit Problemen"_s);

  // However often the bar was redrawn, one click runs the action once.
  int laeufe = 0;
  // The action is replaced without a redraw, so the button must look up the stored function at the
  // moment of the click. The counter is captured by reference and outlives that click.
  fenster.schrittleiste->_schritt_aktion = [&laeufe] { ++laeufe; };
  fenster.schrittleiste->btn_schritt->click();
  QCOMPARE(laeufe, 1);
}

void TestSchrittleiste::ausblenden_bleibt_ueber_neustart() {
  {
    Datenbank db;
    quelle(db, u"A1"_s, QString());
  }
  {
    // This window is gone before the next one is built, so the second can know about the hiding
    // only from the store.
    Hauptfenster fenster(true);
    QVERIFY(!fenster.schrittleiste->isHidden());
    fenster.schrittleiste->btn_schritt_weg->click();
    QVERIFY(fenster.schrittleiste->isHidden());
    QCOMPARE(fenster.meldung->text(),
             u"Schrittleiste ausgeblendet – unter Einstellungen → Erweitert → Oberfläche wieder einschaltbar."_s);
    QCOMPARE(fenster.db->einstellung(u"schrittleiste"_s), u"0"_s);
    // The source is still at stage 2; the stored "0" alone keeps the bar hidden on a redraw.
    fenster.schritte_anzeigen();
    QVERIFY(fenster.schrittleiste->isHidden());
  }
  Hauptfenster wieder(true);
  QVERIFY(wieder.schrittleiste->isHidden());
  // Switched on again (as the settings dialog does), the next redraw shows it.
  wieder.db->einstellung_setzen(u"schrittleiste"_s, u"1"_s);
  wieder.schritte_anzeigen();
  QVERIFY(!wieder.schrittleiste->isHidden());
}

// The button of stage 2 opens the first source whose set-up is open; with none left it says so.
void TestSchrittleiste::kein_offener_artikel_mehr() {
  {
    Datenbank db;
    const qint64 id = quelle(db, u"A1"_s, u".preis"_s, u"ok"_s);
    // With selector, status "ok" and a remembered variant the source no longer counts as open,
    // which the first check in the window confirms.
    db.artikel_variante_merken(id, u"Standard"_s, true);
  }
  Hauptfenster fenster(true);
  QVERIFY(!fenster.db->artikel_einrichtung_offen(fenster.db->alle_artikel().front()));
  // Called directly, because this store is at stage 5 and the bar with its button is hidden.
  fenster._ersten_offenen_oeffnen();
  QCOMPARE(fenster.meldung->text(), u"Es gibt keinen offenen Artikel mehr."_s);
}

// Stage 2 says a source does not know where its price is: its button opens that source, not
// an earlier one that has its price spot and only an open template after a failed read.
void TestSchrittleiste::knopf_oeffnet_die_quelle_ohne_preisstelle() {
  {
    Datenbank db;
    quelle(db, u"A1"_s, u".preis"_s, u"Lesefehler: Zeitüberschreitung"_s);
    quelle(db, u"B2"_s, QString());
  }
  Hauptfenster fenster(true);
  // The precondition of the test: the first source also counts as open in the wider sense, so
  // picking simply the first open one would open A1 instead of B2.
  QVERIFY(fenster.db->artikel_einrichtung_offen(fenster.db->alle_artikel().front()));
  QCOMPARE(fenster.schrittleiste->btn_schritt->text(), u"Ersten offenen Artikel öffnen"_s);
  QStringList geoeffnet;
  // The hook receives the dialog and supplies its result, so no modal loop waits for input.
  // Rejected makes the caller go on as after a cancel. Only article dialogs are recorded, by their
  // number.
  fenster._dialog_tuer = [&geoeffnet](QDialog& dialog) {
    if (auto* editor = qobject_cast<ArtikelDialog*>(&dialog)) geoeffnet << editor->feld_nummer->text();
    return int(QDialog::Rejected);
  };
  fenster.schrittleiste->btn_schritt->click();
  // Comparing the whole list also catches a second dialog opened by the same click.
  QCOMPARE(geoeffnet, QStringList{u"B2"_s});
}

// The bar is worked out once per state of the store, and follows every change of it, also one
// made by another connection.
void TestSchrittleiste::leiste_folgt_dem_bestand() {
  {
    Datenbank db;
    for (const QString& nummer : {u"A1"_s, u"B2"_s}) quelle(db, nummer, u".preis"_s);
  }
  Hauptfenster fenster(true);
  QVERIFY(fenster.schrittleiste->schritt_text->text().endsWith(u"<b>Bereit – 2 Artikel wurden noch nie abgefragt</b>"_s));
  // Sets the search to "", "a" and "aa" in turn. The last text stays in place, yet the counts
  // below still cover all sources, so the bar goes by the store and not by the filtered list.
  for (int mal = 0; mal < 3; ++mal) fenster.artikelliste->suche->setText(u"a"_s.repeated(mal));
  {
    // A separate connection to the same file changes A1 to "ok", so only B2 is left as never
    // queried and the title turns to the singular.
    Verbindung andere(fenster.db->con.pfad());
    andere.ausfuehren(u"UPDATE artikel SET letzter_status = 'ok' WHERE eigene_nummer = 'A1'"_s);
    andere.commit();
  }
  fenster.schritte_anzeigen();
  QVERIFY(fenster.schrittleiste->schritt_text->text().endsWith(u"<b>Bereit – ein Artikel wurde noch nie abgefragt</b>"_s));
  // Empties the price selector of both sources. B2 is still never queried, but stage 2 goes first
  // and counts both. Reloading the table has to refresh the bar as well, without a direct call.
  fenster.db->con.ausfuehren(u"UPDATE feld SET selektor = '' WHERE name = 'Preis'"_s);
  fenster.db->con.commit();
  fenster.tabelle_laden();
  QVERIFY(fenster.schrittleiste->schritt_text->text().endsWith(u"<b>2 Artikel wissen noch nicht, wo der Preis steht</b>"_s));
  fenster.db->con.ausfuehren(u"UPDATE artikel SET letzter_status = 'ok'"_s);
  // Gives every field a selector again; with both statuses "ok" that is stage 5, and the bar
  // disappears.
  fenster.db->con.ausfuehren(u"UPDATE feld SET selektor = '.p'"_s);
  fenster.db->con.commit();
  fenster.schritte_anzeigen();
  QVERIFY(fenster.schrittleiste->isHidden());
}

// The test class is declared in this source file, so its moc output has to be included here as
// well; without it the meta-object would be missing at link time.
LU_WEBENGINE_TEST_MAIN(TestSchrittleiste)
#include "test_schrittleiste.moc"

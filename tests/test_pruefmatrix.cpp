/*
 * Checks the retailer check matrix from its stored JSON setting up to the main window that opens
 * it. Most tests seed the setting in a temporary data folder, drive a real PruefmatrixDialog and
 * compare what was saved, shown or exported afterwards. They share that folder, the German
 * language setting and an adjustable clock, so the store is removed before a test and the clock
 * released after it. The clock has to be set before an action that stamps a time or builds a dated
 * file name.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/tabellenleser.h"
#include "unterstuetzung/webengine.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

#include "anmeldepflicht.h"
#include "db.h"
#include "theme.h"
#include "mainwindow.h"
#include "programm.h"
#include "pruefmatrix.h"
#include "shopseite.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using pruefmatrix::Matrixzeile;
using pruefmatrix::Praxistest;


namespace {

const QString A = u"laden-a.test"_s;
const QString B = u"laden-b.test"_s;

// The six texts fill columns 1 to 6 behind the domain; status, time and note come from the stored
// record. exportieren repeats these texts in its expected rows, so a change here has to be made
// there too.
Matrixzeile zeile(const QString& domain) {
  return {domain, {u"ja (Nord)"_s, u"2 Felder"_s, u"eingerichtet"_s, u"3"_s, u"02.03.2026  08:30"_s, u"1 von 3"_s}};
}

// The records a reader gave, as texts.
QList<QStringList> saetze(const tabellenleser::Json& gelesen) {
  QList<QStringList> liste;
  for (const auto& satz : gelesen) {
    QStringList felder;
    for (const auto& feld : satz) felder << QString::fromStdString(feld.get<std::string>());
    liste << felder;
  }
  return liste;
}

}  // namespace

class TestPruefmatrix : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase rather than with the test object, and kept until that object is
  // destroyed, since the export tests write into it.
  std::unique_ptr<TestDatenordner> _ordner;

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  // Runs before each data row as well, so rows of speichern do not build on each other. If the
  // QVERIFY fails, Qt Test does not run the test body.
  void init() { QVERIFY(TestDatenordner::store_entfernen()); }
  // Released here because a failing QCOMPARE returns from the test at once and would skip a
  // release at its end.
  void cleanup() { zeit::uhr_freigeben(); }

  // What the setting holds is read leniently: anything unreadable is no record.
  void lesen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shops");
    QTest::addColumn<QString>("status_a");  // the record of A that wins, "" for none
    QTest::newRow("kein json") << u"[{"_s << QStringList{} << QString();
    QTest::newRow("keine liste") << u"{\"shop\":\"laden-a.test\"}"_s << QStringList{} << QString();
    // Of the five elements only the last is a record: a number, a string, an object without a shop
    // and one with an empty shop are dropped.
    QTest::newRow("fremde elemente")
        << u"[1,\"x\",{\"status\":\"bestanden\"},{\"shop\":\"\"},{\"shop\":\"laden-a.test\",\"status\":\"teilweise\"}]"_s
        << QStringList{A} << u"teilweise"_s;
    // Three records give two entries. A keeps its first place in the list, while the lookup by
    // shop returns the status of its last record. B counts as a record although it has no status.
    QTest::newRow("spätere gewinnt")
        << u"[{\"shop\":\"laden-a.test\",\"status\":\"bestanden\"},{\"shop\":\"laden-b.test\"},"
           u"{\"shop\":\"laden-a.test\",\"status\":\"fehlgeschlagen\"}]"_s
        << QStringList{A, B} << u"fehlgeschlagen"_s;
  }
  void lesen() {
    QFETCH(QString, text);
    QFETCH(QStringList, shops);
    QFETCH(QString, status_a);
    QStringList gelesen;
    for (const Praxistest& test : pruefmatrix::liste_lesen(text)) gelesen << test.shop;
    QCOMPARE(gelesen, shops);
    const auto je_shop = pruefmatrix::lesen(text);
    QCOMPARE(je_shop.count(A) ? je_shop.at(A).status : QString(), status_a);
  }

  // Saving: a status change stamps the minute, an unchanged status keeps its time, "Nicht
  // geprüft" has none, the note is trimmed; records of shops not shown stay.
  void speichern_data() {
    QTest::addColumn<QString>("gespeichert");  // the stored status of A, "" for no record
    QTest::addColumn<QString>("gewaehlt");
    QTest::addColumn<QString>("notiz");
    QTest::addColumn<QString>("zeit");
    QTest::addColumn<QString>("notiz_danach");
    QTest::newRow("neu bestanden") << QString() << u"bestanden"_s << u"  Preis stimmt  "_s << u"2026-03-05T10:15"_s
                                   << u"Preis stimmt"_s;
    // The note changes from "vorher" to "x", yet the old time stays: only a change of status
    // stamps.
    QTest::newRow("unverändert") << u"bestanden"_s << u"bestanden"_s << u"x"_s << u"2026-01-02T03:04"_s << u"x"_s;
    QTest::newRow("geändert") << u"bestanden"_s << u"teilweise"_s << u""_s << u"2026-03-05T10:15"_s << u""_s;
    QTest::newRow("zurück auf ungeprüft") << u"bestanden"_s << u"ungeprueft"_s << u"   "_s << u""_s << u""_s;
    // An unknown stored status is shown as "ungeprueft", so choosing "bestanden" is a change and
    // gets a new time.
    QTest::newRow("unbekannter status") << u"erfunden"_s << u"bestanden"_s << u"ü"_s << u"2026-03-05T10:15"_s
                                        << u"ü"_s;
  }
  void speichern() {
    QFETCH(QString, gespeichert);
    QFETCH(QString, gewaehlt);
    QFETCH(QString, notiz);
    QFETCH(QString, zeit);
    QFETCH(QString, notiz_danach);
    // The 42 seconds must vanish from the stored time, which is expected as 2026-03-05T10:15.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 5), QTime(10, 15, 42)));
    Datenbank db;
    // This shop gets no row in the dialog. It has to stay the first element, because the expected
    // list takes it from vorher.front().
    std::vector<Praxistest> vorher{{u"weg.test"_s, u"fehlgeschlagen"_s, u"2025-12-01T08:00"_s, u"alt"_s}};
    if (!gespeichert.isEmpty()) vorher.push_back({A, gespeichert, u"2026-01-02T03:04"_s, u"vorher"_s});
    db.einstellung_setzen(pruefmatrix::SCHLUESSEL.schluessel(), pruefmatrix::schreiben(vorher));

    PruefmatrixDialog dialog(&db, {zeile(A), zeile(B)});
    QCOMPARE(dialog.tabelle->rowCount(), 2);
    QComboBox* wahl = dialog.statuswahl(0);
    QCOMPARE(wahl->currentData().toString(), gespeichert == u"bestanden"_s ? gespeichert : u"ungeprueft"_s);
    QCOMPARE(dialog.tabelle->item(0, pruefmatrix::SPALTE_ZEIT)->text(),
             gespeichert.isEmpty() ? QString() : u"02.01.2026  03:04"_s);
    wahl->setCurrentIndex(wahl->findData(gewaehlt));
    // In the row "unverändert" the index does not move and no change signal is sent, so the
    // property must already be right when the dialog is built.
    QCOMPARE(wahl->property("zustand").toString(), gewaehlt);
    dialog.tabelle->item(0, pruefmatrix::SPALTE_NOTIZ)->setText(notiz);
    dialog.btn_speichern->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const std::vector<Praxistest> nachher = pruefmatrix::liste_lesen(db.einstellung(pruefmatrix::SCHLUESSEL.schluessel()));
    // Rows shown come first in table order, then the records of shops not shown. B had no record
    // and still gets one, unchecked and without a time.
    const std::vector<Praxistest> erwartet{{A, gewaehlt, zeit, notiz_danach},
                                           {B, u"ungeprueft"_s, u""_s, u""_s},
                                           vorher.front()};
    QCOMPARE(nachher, erwartet);
  }

  // The stored form: compact, keys in their order, non-ASCII kept.
  void gespeicherte_form() {
    // Compared as text because the key order matters: a QJsonObject would sort the keys and put
    // "notiz" first.
    QCOMPARE(pruefmatrix::schreiben({{A, u"bestanden"_s, u"2026-03-05T10:15"_s, u"Prüfung „ok“"_s}}),
             u"[{\"shop\":\"laden-a.test\",\"status\":\"bestanden\",\"zeit\":\"2026-03-05T10:15\","
             u"\"notiz\":\"Prüfung „ok“\"}]"_s);
    Datenbank db;
    PruefmatrixDialog leer(&db, {});
    QCOMPARE(leer.tabelle->rowCount(), 0);
    // Saving without rows or records still writes the setting, as an empty list.
    leer.speichern();
    QCOMPARE(db.einstellung(pruefmatrix::SCHLUESSEL.schluessel()), u"[]"_s);
  }

  // Under the program's stylesheet every status box fits its column and a long note wraps in
  // a taller row instead of being cut.
  void nichts_abgeschnitten() {
    theme::anwenden(qobject_cast<QApplication*>(QCoreApplication::instance()), false);
    // The stylesheet belongs to the whole application; the guard clears it even when a check below
    // returns early.
    const auto zuruecksetzen = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Datenbank db;
    // Five times 51 characters, 255 in all, too long for one line of the note column. Only A gets
    // it, so B's row is the height to compare with.
    const QString lang = QString(u"Preis erst nach Marktwahl sichtbar, Staffel fehlt. "_s).repeated(5);
    db.einstellung_setzen(pruefmatrix::SCHLUESSEL.schluessel(), pruefmatrix::schreiben({{A, u"fehlgeschlagen"_s, {}, lang}}));
    PruefmatrixDialog dialog(&db, {zeile(A), zeile(B)});
    dialog.resize(1180, 620);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int z = 0; z < 2; ++z) {
      QComboBox* wahl = dialog.statuswahl(z);
      // Retried for a while, since column widths may settle only after the window is exposed.
      QTRY_VERIFY2(wahl->width() >= wahl->sizeHint().width(),
                   qPrintable(u"%1 < %2"_s.arg(wahl->width()).arg(wahl->sizeHint().width())));
    }
    QTableWidget* tabelle = dialog.tabelle;
    QVERIFY(tabelle->rowHeight(0) > tabelle->rowHeight(1));
    QCOMPARE(tabelle->item(0, pruefmatrix::SPALTE_NOTIZ)->toolTip(), lang);
    // Pictures are written only when the variable names a folder; the result of saving does not
    // affect the test.
    if (const QString ziel = qEnvironmentVariable("LU_BILDER"); !ziel.isEmpty())
      dialog.grab().save(QDir(ziel).filePath(u"pruefmatrix_lang.png"_s));
  }

  // The export holds the table as shown, read back by an independent reader: a note with the
  // delimiter is quoted, an unsaved status goes out as chosen; the dialog stays open.
  void exportieren() {
    LESER_NOETIG();
    Datenbank db;
    db.einstellung_setzen(pruefmatrix::SCHLUESSEL.schluessel(),
                          pruefmatrix::schreiben({{A, u"teilweise"_s, u"2026-01-02T03:04"_s, u"Preis; \"Grundpreis\" fehlt"_s}}));
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 5), QTime(10, 15)));
    PruefmatrixDialog dialog(&db, {zeile(A), zeile(B)});
    // Chosen but not saved: the export shows "Bestanden" for B with an empty time, because only
    // saving stamps one.
    dialog.statuswahl(1)->setCurrentIndex(dialog.statuswahl(1)->findData(u"bestanden"_s));
    const QString pfad = QDir(_ordner->tmp()).filePath(u"matrix.csv"_s);
    SkriptAntworter antworter;
    // Queued before the first click, since the click runs through its dialogs before it returns.
    // Three clicks use the five answers: file and success message (requests 0 and 1), file and
    // warning (2 and 3), then the cancelled file dialog (4).
    antworter.datei(pfad, Art::datei_speichern, u"Händler-Prüfmatrix exportieren"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Export abgeschlossen"_s)
        .datei(QDir(_ordner->tmp()).filePath(u"fehlt/matrix.csv"_s), Art::datei_speichern)
        .knopf(QMessageBox::Ok, Art::warnung, u"Export fehlgeschlagen"_s)
        .abbrechen(Art::datei_speichern);
    dialog.btn_export->click();
    QCOMPARE(antworter.anfragen().first().vorgabe,
             QDir(QDir::homePath()).filePath(u"lumeranthe_haendler_pruefmatrix_2026-03-05.csv"_s));
    QCOMPARE(antworter.anfragen().first().filter, u"CSV-Datei (*.csv)"_s);
    QCOMPARE(antworter.anfragen().at(1).text, u"Die Prüfmatrix wurde gespeichert unter:\n\n"_s + pfad);
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::ReadOnly));
    const QByteArray roh = datei.readAll();
    QVERIFY(roh.startsWith("\xEF\xBB\xBF"));
    // Header, A and B: the last line is terminated too.
    QCOMPARE(roh.count("\r\n"), 3);
    QVERIFY(roh.contains(";\"Preis; \"\"Grundpreis\"\" fehlt\"\r\n"));
    const auto gelesen = tabellenleser::csv_lesen(pfad, u";"_s);
    QVERIFY(gelesen);
    // Status and time are expected as the table displays them, "Teilweise" and 02.01.2026  03:04,
    // not in their stored form.
    const QList<QStringList> erwartet{
        pruefmatrix::SPALTEN(),
        {A, u"ja (Nord)"_s, u"2 Felder"_s, u"eingerichtet"_s, u"3"_s, u"02.03.2026  08:30"_s, u"1 von 3"_s,
         u"Teilweise"_s, u"02.01.2026  03:04"_s, u"Preis; \"Grundpreis\" fehlt"_s},
        {B, u"ja (Nord)"_s, u"2 Felder"_s, u"eingerichtet"_s, u"3"_s, u"02.03.2026  08:30"_s, u"1 von 3"_s,
         u"Bestanden"_s, u""_s, u""_s}};
    QCOMPARE(saetze(*gelesen), erwartet);
    // A folder that does not exist: the warning, and the dialog is still open for another try.
    dialog.btn_export->click();
    QVERIFY(!antworter.anfragen().at(3).text.isEmpty());
    dialog.btn_export->click();  // cancelled: nothing
    QVERIFY(antworter.alles_beantwortet());
    QCOMPARE(dialog.result(), 0);
    // Saved records are untouched by the export.
    QCOMPARE(pruefmatrix::lesen(db.einstellung(pruefmatrix::SCHLUESSEL.schluessel())).at(A).status, u"teilweise"_s);

    PruefmatrixDialog leer(&db, {});
    // An empty return means success. The file from above is overwritten and holds just the header.
    QCOMPARE(leer.csv_schreiben(pfad), QString());
    QCOMPARE(saetze(*tabellenleser::csv_lesen(pfad, u";"_s)), QList<QStringList>{erwartet.first()});
  }

  // The ribbon button opens the matrix over the retailers page's shop rows, child rows left out.
  void aus_dem_hauptfenster() {
    {
      // The inner block ends this database object before the window opens its own on the same
      // store.
      Datenbank db;
      // B is created first, so the order A, B expected below cannot come from the order of
      // insertion.
      for (const QString& url : {u"https://www.laden-b.test/p/1"_s, u"https://www.laden-a.test/p/2"_s}) {
        Quellangaben angaben;
        angaben.eigene_nummer = url.right(1);
        angaben.bezeichnung = u"Milch"_s;
        angaben.url = url;
        db.artikel_anlegen(angaben);
      }
      // A login wall was seen at A only: B needs none.
      anmeldepflicht::setzen(db, u"laden-a.test"_s);
    }
    Hauptfenster fenster(true);
    // Set before the tab is opened. The source returns an empty shop list, so no login is known:
    // A, where a wall was seen, reads "fehlt", and B "nicht nötig".
    fenster._shopseite = std::make_unique<Shopseite>(fenster.db.get(), fenster.shoptabelle,
                                                     [](const QString&) { return browser::Shopliste{}; });
    fenster.reiter_waehlen(u"shops"_s);
    // Unfolds the first shop, so that the table really has child rows which the matrix must leave
    // out.
    fenster.shop_umklappen(0, 0);
    QVERIFY(fenster.shoptabelle->rowCount() > 2);
    QVERIFY(fenster.btn_pruefmatrix->isEnabled());
    QStringList shops;
    QStringList anmeldung;
    // Receives the dialog in place of a modal run and must be set before the click. Another kind
    // of dialog is rejected, which would leave both lists empty and fail the comparisons.
    fenster._dialog_tuer = [&](QDialog& dialog) {
      auto* matrix = qobject_cast<PruefmatrixDialog*>(&dialog);
      if (!matrix) return int(QDialog::Rejected);
      if (const QString ziel = qEnvironmentVariable("LU_BILDER"); !ziel.isEmpty()) {
        matrix->show();
        if (QTest::qWaitForWindowExposed(matrix)) matrix->grab().save(QDir(ziel).filePath(u"pruefmatrix.png"_s));
      }
      for (int z = 0; z < matrix->tabelle->rowCount(); ++z) {
        shops << matrix->tabelle->item(z, 0)->text();
        anmeldung << matrix->tabelle->item(z, 1)->text();
      }
      // Saving also accepts the dialog, and the window reports success on that result. Nothing was
      // chosen, yet both shops get a record.
      matrix->speichern();
      return matrix->result();
    };
    fenster.btn_pruefmatrix->click();
    QCOMPARE(shops, (QStringList{A, B}));
    QCOMPARE(anmeldung, (QStringList{u"fehlt"_s, u"nicht nötig"_s}));
    QCOMPARE(fenster.meldung->text(), u"Händler-Prüfstände gespeichert."_s);
    QCOMPARE(pruefmatrix::liste_lesen(fenster.db->einstellung(pruefmatrix::SCHLUESSEL.schluessel())).size(), size_t(2));
  }
};

LU_WEBENGINE_TEST_MAIN(TestPruefmatrix)
#include "test_pruefmatrix.moc"

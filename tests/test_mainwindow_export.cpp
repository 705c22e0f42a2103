// The main window's export commands: the export menu, the target choice, the list export as
// shown (column order, hidden columns, opened groups, marks stripped) and the report of a
// failed write. Each test builds a small store and a main window on it.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/tabellenleser.h"
#include "unterstuetzung/webengine.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using namespace mainwindow;
using namespace liste;
using tabellenleser::Json;

namespace {

// Passes through the row id from quelle_einfuegen; bestand_anlegen ignores it.
qint64 quelle(Datenbank& db, const std::map<QString, Wert>& spalten) { return quelle_einfuegen(db, spalten); }

// K-1 with two sources, the cheaper one a promotion that fell from 8 to 6; M-2 with a net own price.
void bestand_anlegen(Datenbank& db) {
  // Both K-1 sources start from this map, so they share the article number and appear as one group
  // in the grouped view.
  const std::map<QString, Wert> k1{{u"eigene_nummer"_s, u"K-1"_s}, {u"bezeichnung"_s, u"Kaffee"_s},
                                   {u"bereich"_s, u"Heißgetränke"_s}, {u"eigener_preis"_s, 9.99},
                                   {u"vk_preisbasis"_s, u"brutto"_s}, {u"letzter_status"_s, u"ok"_s},
                                   {u"letzte_waehrung"_s, u"EUR"_s}};
  // Copying k1 keeps the shared columns identical. The fall from 8.0 to 6.0 with geaendert set
  // supplies the "▼" cell that liste_einzeln looks for, and letzte_aktion supplies the "Aktion"
  // that liste_gruppiert expects in the last column.
  auto alpha = k1;
  alpha[u"url"_s] = u"https://www.alpha.de/k"_s;
  alpha[u"letzter_preis"_s] = 6.0;
  alpha[u"vorheriger_preis"_s] = 8.0;
  alpha[u"geaendert"_s] = 1;
  alpha[u"letzte_aktion"_s] = 1;
  quelle(db, alpha);
  auto beta = k1;
  beta[u"url"_s] = u"https://www.beta.de/k"_s;
  beta[u"letzter_preis"_s] = 7.5;
  quelle(db, beta);
  // The name starts with "=" on purpose, so that the CSV export has a formula-like text to defuse.
  // The net price basis makes the list show a suffix after 1,19 that the export has to drop.
  quelle(db, {{u"eigene_nummer"_s, u"M-2"_s}, {u"bezeichnung"_s, u"=Milch+1"_s}, {u"url"_s, u"https://www.gamma.de/m"_s},
              {u"letzter_preis"_s, 1.2}, {u"letzter_status"_s, u"ok"_s}, {u"eigener_preis"_s, 1.19},
              {u"vk_preisbasis"_s, u"netto"_s}});
}

// Anything but a JSON string, null and numbers included, becomes a null QString, which compares
// equal to an empty one.
QString text_von(const Json& wert) {
  return wert.is_string() ? QString::fromStdString(wert.get<std::string>()) : QString();
}

// Keeps one entry per cell, empty ones too, so a column index found in the header row is valid in
// the other rows.
std::vector<QStringList> als_listen(const Json& zeilen) {
  std::vector<QStringList> ergebnis;
  for (const Json& zeile : zeilen) {
    QStringList werte;
    for (const Json& w : zeile) werte << text_von(w);
    ergebnis.push_back(werte);
  }
  return ergebnis;
}

}  // namespace

// Qt Test runs the private slots as tests, with initTestCase once at the start and init and
// cleanup around each test and each data row. The helpers stay in the plain private section so
// that they are not run as tests.
class TestMainwindowExport : public QObject {
  Q_OBJECT

 private:
  // Lives for the whole run, while _antworter and _ziel are made anew by init for each test.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<QTemporaryDir> _ziel;

  // The inner block closes the database before the window is built, so the rows are already stored
  // when the window reads them. With mit_bestand false the database is still opened, but gets no
  // rows.
  std::unique_ptr<Hauptfenster> fenster(bool still = true, bool mit_bestand = true) {
    {
      Datenbank db;
      if (mit_bestand) bestand_anlegen(db);
    }
    return std::make_unique<Hauptfenster>(still);
  }
  // Selects by the entry's data, not its position or label. A failing QCOMPARE returns from this
  // helper alone, so the calling test runs on.
  static void ansicht(Hauptfenster& f, const QString& welche) {
    f.artikelliste->ansichtswahl->setCurrentIndex(f.artikelliste->ansichtswahl->findData(welche));
    QCOMPARE(f._ansicht(), welche);
  }
  // The list as CSV through the menu command, read back.
  std::vector<QStringList> liste_als_csv(Hauptfenster& f) {
    const QString pfad = _ziel->filePath(u"liste.csv"_s);
    // The answer has to be queued before the export is called, because the file question comes up
    // during that call.
    _antworter->datei(pfad, rueckfrage::Art::datei_speichern);
    f.export_liste_csv();
    // A failed export or an unreadable file gives an empty vector, so callers must check the size
    // before they index into the result.
    if (f.meldung->text() != u"Gespeichert unter "_s + pfad) {
      qWarning() << f.meldung->text();
      return {};
    }
    const auto gelesen = tabellenleser::csv_lesen(pfad, u";"_s);
    return gelesen ? als_listen(*gelesen) : std::vector<QStringList>{};
  }

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    // The tests compare German texts literally, so the language is fixed before the first window
    // is built.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  // Each test starts without a store, with an empty answer script and a fresh target folder. The
  // provider URL points at the local machine, so a test does not depend on a real server.
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    _antworter = std::make_unique<SkriptAntworter>();
    _ziel = std::make_unique<QTemporaryDir>();
    programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  }
  // The global URL and clock are reset before the check, because a failing QVERIFY leaves the
  // function at once and would otherwise carry them into the next test.
  void cleanup() {
    programm::anbieter_url_setzen({});
    zeit::uhr_freigeben();
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
  }

  void menue() {
    auto f = fenster();
    QVERIFY(f->btn_export->isEnabled());
    const std::unique_ptr<QMenu> menue = f->_export_menue_bauen();
    QStringList texte;
    // Separators become "—", so one list comparison covers the texts, their order and the
    // grouping.
    for (QAction* a : menue->actions()) texte << (a->isSeparator() ? u"—"_s : a->text());
    QCOMPARE(texte, (QStringList{u"Liste wie angezeigt – Excel (.xlsx)"_s, u"Liste wie angezeigt – CSV (.csv)"_s,
                                 u"—"_s, u"Alle Daten – Excel (.xlsx), fertig formatiert"_s,
                                 u"Alle Daten – CSV (.csv)"_s,
                                 u"Als maschinenlesbare CSV – für Warenwirtschaft und Skripte"_s, u"—"_s,
                                 u"Artikel weitergeben (Paket für Kollegen) …"_s,
                                 u"Vollständige Sicherung erstellen (mit Preisen) …"_s, u"—"_s,
                                 u"Alles an Kollegen übergeben – inkl. Anmeldungen …"_s}));
    // The indexes count separators too: 2, 6 and 9 are separators, 5 is the machine-readable CSV
    // and 10 the handover with logins.
    const QList<QAction*> a = menue->actions();
    QVERIFY(a[5]->toolTip().contains(u"\n"_s));
    QVERIFY(a[10]->toolTip().contains(u"\nAchtung: Damit werden auch Passwörter/Anmeldungen weitergegeben."_s));
    for (int i : {0, 1, 3, 4, 5, 7, 8, 10}) QVERIFY(a[i]->isEnabled());

    // The machine-readable entry asks for a target in the home folder and writes there.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    const QString pfad = _ziel->filePath(u"m.csv"_s);
    _antworter->datei(pfad, rueckfrage::Art::datei_speichern, u"Speichern"_s);
    a[5]->trigger();
    const rueckfrage::Anfrage& frage = _antworter->anfragen().back();
    // The clock stands at 14:05:09 on 1 March 2026, which gives 2026-03-01_1405 without the
    // seconds. This is only the proposal; the scripted answer sends the file to the temporary
    // folder.
    QCOMPARE(frage.vorgabe, QDir::home().filePath(u"lumeranthe_2026-03-01_1405.csv"_s));
    QCOMPARE(frage.filter, u"CSV-Datei (*.csv)"_s);
    QCOMPARE(f->meldung->text(), u"Maschinenlesbare Datei geschrieben: "_s + pfad);
    QVERIFY(QFile::exists(pfad));

    // Cancelled: nothing written, nothing said.
    f->meldung->setText(u"vorher"_s);
    _antworter->abbrechen(rueckfrage::Art::datei_speichern);
    f->export_xlsx();
    QCOMPARE(f->meldung->text(), u"vorher"_s);
  }

  // Ctrl+E from another tab shows the band of the export button and opens the menu under it.
  void tastenkuerzel() {
    // Key shortcuts need an active window, hence the window that is shown, activated and waited
    // for.
    auto f = fenster(false);
    f->show();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // Starts away from the import tab, so the later check proves that the shortcut switched tabs.
    f->reiter_waehlen(u"artikel"_s);
    QStringList texte;
    QPoint ort;
    // Queued before the key press, since the checks after it rely on the menu having been read by
    // then. The lambda notes entries and position while the popup is open, then closes it. Without
    // a popup, texte stays empty and the test fails.
    QTimer::singleShot(0, f.get(), [&] {
      auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menue) return;
      for (QAction* a : menue->actions()) texte << a->text();
      ort = menue->pos();
      menue->close();
    });
    QTest::keyClick(f.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(f->_reiter, u"import"_s);
    QVERIFY(f->btn_export->isVisible());
    QVERIFY(texte.contains(u"Alle Daten – CSV (.csv)"_s));
    QCOMPARE(ort.x(), f->btn_export->mapToGlobal(QPoint(0, 0)).x());
  }

  void liste_gruppiert() {
    LESER_NOETIG();
    auto f = fenster();
    ansicht(*f, u"gruppe"_s);
    // Row 0 carries its group key in the check column. Marking the key as open takes effect with
    // the reload that follows.
    f->artikelliste->_offene_gruppen.insert(f->tabelle->item(0, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString());
    f->tabelle_laden();
    // The K-1 group row, its two sources and the row for M-2.
    QCOMPARE(f->tabelle->rowCount(), 4);
    QHeaderView* kopf = f->tabelle->horizontalHeader();
    // moveSection expects visual positions, so the logical column is translated first. Position 0
    // is not exported, which makes position 1 the first column of the file.
    kopf->moveSection(kopf->visualIndex(GRUPPE_BEREICH), 1);

    const auto zeilen = liste_als_csv(*f);
    QCOMPARE(zeilen.size(), 5u);
    const QStringList& k = zeilen[0];
    QCOMPARE(k.first(), u"Bereich"_s);  // where the user moved it
    QCOMPARE(k.last(), u"Aktionsart"_s);
    QVERIFY(!k.contains(QString()));   // the check column is not exported
    QVERIFY(!k.contains(u"Notiz"_s));  // hidden by default
    // Trailing empty cells must be written as well, such as the empty Aktionsart of M-2.
    for (const QStringList& z : zeilen) QCOMPARE(z.size(), k.size());
    const qsizetype name = k.indexOf(u"Bezeichnung"_s), preis = k.indexOf(u"Bester Preis brutto"_s),
                    vk = k.indexOf(u"Eigener VK"_s);
    // indexOf gives -1 for a missing header, and index 0 is taken by Bereich, so each of these
    // must be above 0 before it is used as an index.
    QVERIFY(name > 0 && preis > 0 && vk > 0);
    QCOMPARE(zeilen[1][name], u"Kaffee"_s);  // group row, opened: "▾  " gone
    QCOMPARE(zeilen[2][name], u"Kaffee"_s);  // source rows: "└─  " gone
    // The group shows the lower of 6.0 and 7.5, written with a decimal comma.
    QCOMPARE(zeilen[1][preis], u"6,00"_s);
    QCOMPARE(zeilen[1].last(), u"Aktion"_s);
    QCOMPARE(zeilen[1][vk], u"9,99"_s);
    QCOMPARE(zeilen[4][vk], u"1,19"_s);  // " netto" cut off
    QCOMPARE(zeilen[4].last(), QString());
    QCOMPARE(zeilen[4][name], u"'=Milch+1"_s);  // inert in a spreadsheet

    // A hidden price column: nothing appended.
    f->_spalte_sichtbar_setzen(u"Bester Preis"_s, false);
    const auto ohne_preis = liste_als_csv(*f);
    QVERIFY(!ohne_preis.empty());
    QVERIFY(!ohne_preis[0].contains(u"Aktionsart"_s));
    QVERIFY(!ohne_preis[0].contains(u"Bester Preis brutto"_s));
  }

  void liste_einzeln() {
    LESER_NOETIG();
    auto f = fenster();
    ansicht(*f, u"einzeln"_s);
    int zeile = -1;
    for (int z = 0; z < f->tabelle->rowCount(); ++z)
      if (f->tabelle->item(z, SPALTE_AENDERUNG) && f->tabelle->item(z, SPALTE_AENDERUNG)->text().startsWith(u"▼"_s))
        zeile = z;
    // Without a match, zeile stays -1 and the index zeile + 1 below would hit the header row.
    QVERIFY(zeile >= 0);
    const QString angezeigt = f->tabelle->item(zeile, SPALTE_AENDERUNG)->text();
    const auto zeilen = liste_als_csv(*f);
    // The header and one row for each of the three sources; nothing is grouped here.
    QCOMPARE(zeilen.size(), 4u);
    // The + 1 skips the header, so table row 0 is file row 1. The column is looked up by its title
    // because the file lacks the check column and its positions differ from the table's.
    const QString exportiert = zeilen[std::size_t(zeile) + 1][zeilen[0].indexOf(f->tabelle->horizontalHeaderItem(SPALTE_AENDERUNG)->text())];
    // The export must be the tail of the shown text with the arrow gone. The check for emptiness
    // is needed because endsWith is true for an empty string.
    QVERIFY2(!exportiert.startsWith(u"▼"_s) && angezeigt.endsWith(exportiert) && !exportiert.isEmpty(),
             qPrintable(exportiert));
    QCOMPARE(zeilen[0].last(), u"Aktionsart"_s);
  }

  void liste_als_mappe() {
    LESER_NOETIG();
    auto f = fenster();
    ansicht(*f, u"gruppe"_s);
    const QString pfad = _ziel->filePath(u"liste.xlsx"_s);
    _antworter->datei(pfad, rueckfrage::Art::datei_speichern);
    f->export_liste_xlsx();
    QCOMPARE(f->meldung->text(), u"Gespeichert unter "_s + pfad);
    const auto mappe = tabellenleser::xlsx_lesen(pfad);
    QVERIFY(mappe);
    QCOMPARE((*mappe)["blaetter"].size(), 1u);
    const Json& blatt = (*mappe)["blaetter"][0];
    QCOMPARE(text_von(blatt["name"]), u"Lumeranthe"_s);
    QCOMPARE(text_von(blatt["fixiert"]), u"A2"_s);
    QVERIFY(blatt["filter"].is_null());
    QCOMPARE(text_von(blatt["zellen"]["A1"]["fuellung"]), u"2B78C4"_s);
    QCOMPARE(blatt["hoehen"]["1"].get<double>(), 24.0);
    // Every cell is the text shown: amounts stay German text, formula-like names stay text.
    for (const auto& [adresse, zelle] : blatt["zellen"].items())
      if (!zelle["wert"].is_null()) QCOMPARE(text_von(zelle["typ"]), u"s"_s);
  }

  void leere_liste() {
    auto f = fenster(true, false);
    // One answer is queued per export call, since each of the two formats must bring up its own
    // box.
    _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::information, u"Nichts zu exportieren"_s);
    f->export_liste_csv();
    QCOMPARE(_antworter->anfragen().back().text, u"Die Liste ist leer."_s);
    _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::information, u"Nichts zu exportieren"_s);
    f->export_liste_xlsx();
    QCOMPARE(_antworter->anfragen().size(), 2);  // no file dialog came
  }

  void schreibfehler_data() {
    QTest::addColumn<bool>("still");
    QTest::newRow("window") << false;
    QTest::newRow("silent run") << true;
  }
  // Each writer reports a failed write: a box in the window (none in a silent run) and the
  // status line with the path and the reason; nothing is left behind.
  void schreibfehler() {
    QFETCH(bool, still);
    auto f = fenster(still);
    // The writers are called directly with a path, bypassing the file dialog, so no file answer is
    // queued.
    const std::vector<std::pair<QString, std::function<bool(const QString&)>>> schreiber{
        {u"alle.csv"_s, [&](const QString& p) { return f->_csv_schreiben(p); }},
        {u"alle.xlsx"_s, [&](const QString& p) { return f->_xlsx_schreiben(p); }},
        {u"m.csv"_s, [&](const QString& p) { return f->_maschinen_csv_schreiben(p); }},
    };
    for (const auto& [name, schreiben] : schreiber) {
      // The subfolder "fehlt" is never created, so the file cannot be opened for writing.
      const QString pfad = _ziel->filePath(u"fehlt/"_s + name);
      // In a silent run no answer is queued, as no box may appear; in the window, cleanup fails if
      // the box did not come.
      if (!still) _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::kritisch, u"Speichern fehlgeschlagen"_s);
      QVERIFY(!schreiben(pfad));
      const QString anfang = u"Export fehlgeschlagen – "_s + pfad + u": "_s;
      // The text must be longer than the prefix, so a message that ends after the path without a
      // reason fails.
      QVERIFY2(f->meldung->text().startsWith(anfang) && f->meldung->text().size() > anfang.size(),
               qPrintable(f->meldung->text()));
      QVERIFY(!QFile::exists(pfad));
    }
  }
};

LU_WEBENGINE_TEST_MAIN(TestMainwindowExport)
#include "test_mainwindow_export.moc"

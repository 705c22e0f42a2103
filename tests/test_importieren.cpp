// The table import: heading recognition, statuses and counts of the preview, amounts from
// number and text cells, the writing of new and updated sources, the template read back, the
// refusals with their boxes, and the main window's command as one undo step.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db.h"
#include "export_daten.h"
#include "fehler.h"
#include "importieren.h"
#include "mainwindow.h"
#include "programm.h"
#include "rueckgaengig.h"
#include "sprache.h"
#include "theme.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/tabellenleser.h"
#include "unterstuetzung/webengine.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

// QTest::addColumn and QFETCH accept a type only once it is declared as a metatype; betraege_data
// has one column of each of these two types.
Q_DECLARE_METATYPE(importieren::Zelle)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The tests compare the whole status text, so this tail follows the three counts each time. It is
// there even when nothing was skipped, as vorlage_zurueckgelesen shows with three zeros.
const QString ZAEHLUNG_ENDE = u" Übersprungene Zeilen lassen sich mit der Option oben übernehmen."_s;

// Reads the cells from top to bottom, so the list also checks the order of the rows. A table
// without rows gives an empty list. item() returns null for a cell that was never filled, so the
// column asked for needs an item in each row.
QStringList spalte(const QTableWidget& tabelle, int nummer) {
  QStringList werte;
  for (int z = 0; z < tabelle.rowCount(); ++z) werte << tabelle.item(z, nummer)->text();
  return werte;
}

// The area, the net basis and the rate of 7.0 are set on purpose: aktualisieren later tells from
// them which values an update overwrote and which it left alone. Returns the new source's id.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& url) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Alt "_s + nummer;
  angaben.url = url;
  angaben.bereich = u"Altbereich"_s;
  angaben.vk_preisbasis = u"netto"_s;
  angaben.mwst_satz = 7.0;
  return db.artikel_anlegen(angaben);
}

// Everything an import may change, row by row, for comparing a store before and after.
QStringList bestand(Datenbank& db) {
  // Each row becomes one string of "column=value" pairs. Sorting by id gives two snapshots the
  // same row order, so comparing the lists finds an added, removed or changed row. The price
  // history is included, which means a price rewritten with the same value would show up if it
  // left a history entry.
  QStringList zeilen;
  for (const QString& tabelle : {u"artikel"_s, u"feld"_s, u"eigene_staffel"_s, u"vk_verlauf"_s})
    for (const Zeile& zeile : db.con.abfragen(u"SELECT * FROM "_s + tabelle + u" ORDER BY id"_s)) {
      QStringList werte;
      // NULL is spelled out so that a column changing from NULL to an empty text, or back, counts
      // as a difference.
      for (int i = 0; i < zeile.anzahl(); ++i)
        werte << zeile.spalten()[i] + u'=' + (zeile.wert(i).ist_null() ? u"NULL"_s : zeile.wert(i).text());
      zeilen << werte.join(u"; "_s);
    }
  return zeilen;
}

void textfeld(Datenbank& db, qint64 id, const QString& name, const QString& wert, bool preis = false) {
  db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name, ist_preis, letzter_wert, letzte_zahl, letzter_status) "
                    "VALUES (?, ?, ?, ?, ?, 'ok')"_s,
                    {id, name, preis ? 1 : 0, wert, preis ? Wert(wert.toDouble()) : Wert()});
  db.con.commit();
}

}  // namespace

// Each test works on a store of its own: init() removes the old one and opens a new one, cleanup()
// closes it again. Most tests write a small file, let an ImportDialog read it, compare the
// preview, import, and then look into the store. Tests of the main window first give up _db, as
// the window opens the store itself.
class TestImportieren : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Replaced in init() and not cleared in cleanup(), so a test's files stay until the next test
  // begins.
  std::unique_ptr<QTemporaryDir> _dateien;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<SkriptAntworter> _antworter;

  // Takes bytes rather than a QString so that a test can also write content that is not UTF-8. A
  // failure ends the run through qFatal, because the QTest macros return without a value and
  // cannot be used here. The QFile closes on return, so the content is on disk before the dialog
  // opens the path.
  QString datei(const QString& name, const QByteArray& inhalt) {
    const QString pfad = _dateien->filePath(name);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) qFatal("fixture not written");
    return pfad;
  }

 private slots:
  // QTest runs this once before the first init(), so the data folder is in place before a store is
  // opened. German is chosen explicitly because the expected statuses, counts and box titles are
  // German texts.
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  // The order matters: the old store is removed first and the database opened last, so each test
  // starts with no articles.
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    _dateien = std::make_unique<QTemporaryDir>();
    _antworter = std::make_unique<SkriptAntworter>();
    _db = std::make_unique<Datenbank>();
  }
  // QTest calls this after a failed test as well, so the database is closed before the next init()
  // removes the store.
  void cleanup() {
    _db.reset();
    _antworter.reset();
  }

  void spalten_zuordnen_data() {
    QTest::addColumn<QStringList>("kopf");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<int>("spalte");  // -1: not mapped
    // Case and surrounding blanks do not count: "  SAP " maps to eigene_nummer in column 0. In the
    // next row both "URL" (1) and "Link" (2) mean the address, and the lower index wins. "Artikel
    // Nr." resembles a known heading but is not mapped, which ablehnungen relies on too.
    QTest::newRow("gross und blanks") << QStringList{u"  SAP "_s, u"LINK"_s} << u"eigene_nummer"_s << 0;
    QTest::newRow("linke gewinnt") << QStringList{u"Nr"_s, u"URL"_s, u"Link"_s} << u"url"_s << 1;
    QTest::newRow("kein synonym") << QStringList{u"Artikel Nr."_s, u"URL"_s} << u"eigene_nummer"_s << -1;
    QTest::newRow("exportkopf mwst") << QStringList{u"Eigene Nummer"_s, u"MwSt. %"_s} << u"mwst_satz"_s << 1;
    QTest::newRow("staffel") << QStringList{u"x"_s, u"Eigene Staffelmenge 2"_s} << u"staffelmenge_2"_s << 1;
  }
  void spalten_zuordnen() {
    QFETCH(QStringList, kopf);
    QFETCH(QString, feld);
    QFETCH(int, spalte);
    importieren::Zellenzeile zeile;
    for (const QString& text : kopf) zeile.push_back(importieren::Zelle::als_text(text));
    const importieren::Spaltenkarte karte = importieren::_spalten_zuordnen(zeile);
    // Asks count() first so that an unmapped field becomes -1, the value the data rows use for it.
    QCOMPARE(karte.count(feld) ? karte.at(feld) : -1, spalte);
  }

  // A yes/no cell has three outcomes: an empty one is a plain no, while an unknown word gives
  // nullopt, so callers can tell "no" from "not understood". For the price basis, a text naming
  // both words gives netto even though the second argument here is brutto.
  void regeln() {
    QCOMPARE(importieren::_wahrheitswert(u" X "_s), std::optional<bool>(true));
    QCOMPARE(importieren::_wahrheitswert(u""_s), std::optional<bool>(false));
    QCOMPARE(importieren::_wahrheitswert(u"Nein"_s), std::optional<bool>(false));
    QCOMPARE(importieren::_wahrheitswert(u"vielleicht"_s), std::nullopt);
    QCOMPARE(importieren::_preisbasis(u"Netto/Brutto"_s, u"brutto"_s), u"netto"_s);
    QCOMPARE(importieren::_preisbasis(u"AUTO"_s, u"auto"_s), u"auto"_s);
    QCOMPARE(importieren::_preisbasis(u"BRUTTO"_s, u"auto"_s), u"brutto"_s);
  }

  // Number cells are amounts as they are; only text goes through the price reader.
  void betraege_data() {
    QTest::addColumn<importieren::Zelle>("zelle");
    QTest::addColumn<std::optional<double>>("betrag");
    QTest::newRow("zahlzelle 1.299") << importieren::Zelle::als_zahl(1.299) << std::optional(1.299);
    QTest::newRow("text 7 %") << importieren::Zelle::als_text(u"7 %"_s) << std::optional(7.0);
    QTest::newRow("text 12,50 €") << importieren::Zelle::als_text(u"12,50 €"_s) << std::optional(12.5);
    QTest::newRow("text ohne zahl") << importieren::Zelle::als_text(u"frei"_s) << std::optional<double>();
    // A minus makes the amount negative before the number, after a currency sign (here the
    // typographic minus, not the hyphen) and behind the number. The hyphen in "Aktion-Preis 3,50"
    // joins two words and leaves 3.5 positive. Text without a number and an empty cell both give
    // no amount.
    QTest::newRow("minus davor") << importieren::Zelle::als_text(u"-3,50"_s) << std::optional(-3.5);
    QTest::newRow("minus nach währung") << importieren::Zelle::als_text(u"€ − 3,50"_s) << std::optional(-3.5);
    QTest::newRow("minus dahinter") << importieren::Zelle::als_text(u"3,50-"_s) << std::optional(-3.5);
    QTest::newRow("bindestrich im text") << importieren::Zelle::als_text(u"Aktion-Preis 3,50"_s) << std::optional(3.5);
    QTest::newRow("leer") << importieren::Zelle{} << std::optional<double>();
  }
  void betraege() {
    QFETCH(importieren::Zelle, zelle);
    QFETCH(std::optional<double>, betrag);
    QCOMPARE(importieren::betrag(zelle), betrag);
  }

  // A small file with a new row, a second page of the same shop and a row without address.
  void beispieldatei() {
    ImportDialog dialog(_db.get());
    QVERIFY(dialog.datei_uebernehmen(datei(u"artikel.csv"_s,
                                           "SAP;Link;Bezeichnung;MwSt\n"
                                           "A-1;https://www.shop-a.test/p/1;Milch;7 %\n"
                                           "a-1;https://shop-a.test/p/2;Milch gross;\n"
                                           "B-2;;Brot;\n"
                                           ";;;\n")));
    QCOMPARE(spalte(*dialog.vorschau, 8),
             (QStringList{u"neu"_s, u"übersprungen – doppelt in der Datei"_s, u"übersprungen – keine Adresse"_s}));
    QCOMPARE(dialog.status->text(), u"1 neu, 0 zu aktualisieren, 2 übersprungen."_s + ZAEHLUNG_ENDE);
    QCOMPARE(spalte(*dialog.vorschau, 5).front(), u"7.0"_s);
    QCOMPARE(dialog.eintraege.front().mwst_satz, std::optional(7.0));
    QVERIFY(dialog.btn_import->isEnabled());

    // Clicks the button instead of calling importieren(), so the button's connection is tested
    // along with the import and the dialog's result.
    dialog.btn_import->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ergebnis_text, u"1 Artikel angelegt, 0 aktualisiert."_s);
    const std::vector<Quelle> quellen = _db->quellen_der_nummer(u"A-1"_s);
    QCOMPARE(quellen.size(), std::size_t(1));
    QCOMPARE(quellen[0].text(u"url"_s), u"https://www.shop-a.test/p/1"_s);
    QCOMPARE(quellen[0].zahl(u"mwst_satz"_s), std::optional(7.0));
  }

  // A workbook's number cell 1.299 is an amount of 1.299, not 1299.
  void zahlzelle_aus_xlsx() {
    LESER_NOETIG();
    const QString pfad = _dateien->filePath(u"zahlen.xlsx"_s);
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n"
                  u"ws.append(['Artikelnummer', 'URL', 'Eigener VK', 'Staffelmenge 1', 'Staffelpreis 1'])\n"
                  u"ws.append([4711, 'https://shop-b.test/x', 1.299, 2.5, 1.099])\nwb.save(sys.argv[1])\n"_s,
                  pfad});
    // waitForFinished() also returns false when the process could not be started, so the exit code
    // is looked at only after a real run.
    QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
    ImportDialog dialog(_db.get());
    QVERIFY(dialog.datei_uebernehmen(pfad));
    // The article number is a number cell too. It has to arrive as "4711" without decimals, since
    // this text is the key under which the price and the tiers are looked up below.
    QCOMPARE(spalte(*dialog.vorschau, 0), QStringList{u"4711"_s});
    QCOMPARE(spalte(*dialog.vorschau, 3), QStringList{u"1.299"_s});
    dialog.importieren();
    const auto gruppe = _db->gruppen_stammdaten(u"4711"_s);
    QVERIFY(gruppe);
    QCOMPARE(gruppe->eigener_preis, std::optional(1.299));
    const Eigenstaffel stufen = _db->eigene_staffel_holen(u"4711"_s);
    // A failed QCOMPARE leaves the test, so the size check protects the index access below. The
    // quantity 2.5 from the sheet is stored as the whole number 2, while the price keeps all its
    // decimals.
    QCOMPARE(stufen.size(), std::size_t(1));
    QCOMPARE(stufen[0].ab_menge, qint64(2));
    QCOMPARE(stufen[0].preis, 1.099);
  }

  // Update on: the source at the shop is updated, empty basis and rate cells stay.
  void aktualisieren() {
    // The stored address ends in /alt, the file's in /neu. The row still meets this source,
    // because number and shop decide, not the full address.
    const qint64 alt = quelle_anlegen(*_db, u"C-3"_s, u"https://shop-c.test/alt"_s);
    ImportDialog dialog(_db.get());
    QVERIFY(dialog.datei_uebernehmen(
        datei(u"update.csv"_s, "Nr;URL;VK-Basis;MwSt;Händlerpreisbasis\nC-3;https://shop-c.test/neu;;;\n")));
    QCOMPARE(spalte(*dialog.vorschau, 8), QStringList{u"übersprungen – Shop bereits hinterlegt"_s});
    QVERIFY(!dialog.btn_import->isEnabled());
    // Ticking the box reworks the preview of the file already read: the same row turns from
    // skipped to updated without another datei_uebernehmen().
    dialog.chk_aktualisieren->setChecked(true);
    QCOMPARE(spalte(*dialog.vorschau, 8), QStringList{u"wird aktualisiert"_s});
    // Columns 4 to 6 belong to the three cells left empty in the file. The preview announces that
    // the stored values stay, and the checks on netto and 7.0 below hold the import to it.
    for (int s : {4, 5, 6}) QCOMPARE(dialog.vorschau->item(0, s)->text(), u"— (bleibt)"_s);
    dialog.importieren();
    QCOMPARE(dialog.ergebnis_text, u"0 Artikel angelegt, 1 aktualisiert."_s);
    const auto quelle = _db->artikel(alt);
    QVERIFY(quelle);
    QCOMPARE(quelle->text(u"url"_s), u"https://shop-c.test/neu"_s);
    QCOMPARE(quelle->text(u"bereich"_s), QString());  // the area is always written, an empty one too
    QCOMPARE(quelle->text(u"vk_preisbasis"_s), u"netto"_s);
    QCOMPARE(quelle->zahl(u"mwst_satz"_s), std::optional(7.0));
  }

  // An address that is no absolute web address is shown as skipped and never stored.
  void nur_web_adressen() {
    ImportDialog dialog(_db.get());
    QVERIFY(dialog.datei_uebernehmen(datei(u"adressen.csv"_s,
                                           "SAP;Link\nX-1;javascript:alert(1)\nX-2;file:///etc/passwd\n"
                                           "X-3;shop.test/ohne-schema\n")));
    const QStringList status = spalte(*dialog.vorschau, 8);
    QCOMPARE(status.size(), 3);
    for (const QString& s : status) QCOMPARE(s, importieren::STATUS_UNGUELTIGE_ADRESSE);
    QVERIFY(!dialog.btn_import->isEnabled());
    // Calls the writing function directly, past the disabled button and with updating switched on.
    // The empty store afterwards shows that refusing such addresses does not depend on the
    // dialog's controls.
    importieren::einspielen(*_db, dialog.eintraege, true, u"Standard"_s);
    QCOMPARE(_db->anzahl_artikel(), qint64(0));
  }

  // A negative or unreadable own price is never stored as something else: the row waits with a
  // status of its own until the user takes such rows without the price.
  void ungueltiger_preis() {
    // This source already has a price of 5.0, so the last row of the file tests an update: the
    // invalid -1 must neither replace nor clear it.
    const qint64 alt = quelle_anlegen(*_db, u"U-9"_s, u"https://shop-u.test/alt"_s);
    _db->eigenen_preis_setzen({alt}, 5.0);
    ImportDialog dialog(_db.get());
    dialog.chk_aktualisieren->setChecked(true);
    QVERIFY(dialog.datei_uebernehmen(datei(u"preise.csv"_s,
                                           "SAP;Link;VK\n"
                                           "N-1;https://shop-n.test/1;-3,50\n"
                                           "N-2;https://shop-n.test/2;abc\n"
                                           "N-3;https://shop-n.test/3;3,50-\n"
                                           "N-4;https://shop-n.test/4;0\n"
                                           "U-9;https://shop-u.test/alt;-1\n")));
    const QString ungueltig = importieren::STATUS_PREIS_UNGUELTIG;
    QCOMPARE(spalte(*dialog.vorschau, 8),
             (QStringList{ungueltig, ungueltig, ungueltig, u"neu"_s, ungueltig}));
    // A refused price is shown as the file spells it, so the user can find it there; the accepted
    // 0 appears as the number 0.0. Zero is a valid price and not the same as having none.
    QCOMPARE(spalte(*dialog.vorschau, 3), (QStringList{u"-3,50"_s, u"abc"_s, u"3,50-"_s, u"0.0"_s, u"-1"_s}));
    // The row for U-9 would be an update but counts as skipped while its price is refused: 1 new +
    // 0 updates + 4 skipped make the five rows.
    QCOMPARE(dialog.status->text(), u"1 neu, 0 zu aktualisieren, 4 übersprungen."_s + ZAEHLUNG_ENDE);

    // With this option the rows are taken without their price. N-1 to N-3 are created with no
    // price at all, N-4 keeps its valid 0, and U-9 is updated while its old 5.0 stays.
    dialog.chk_ohne_preis->setChecked(true);
    QCOMPARE(spalte(*dialog.vorschau, 8), (QStringList{u"neu"_s, u"neu"_s, u"neu"_s, u"neu"_s, u"wird aktualisiert"_s}));
    QCOMPARE(spalte(*dialog.vorschau, 3).front(), u"— (ungültig)"_s);
    dialog.importieren();
    QCOMPARE(dialog.ergebnis_text, u"4 Artikel angelegt, 1 aktualisiert."_s);
    for (const QString& nummer : {u"N-1"_s, u"N-2"_s, u"N-3"_s})
      QCOMPARE(_db->gruppen_stammdaten(nummer)->eigener_preis, std::nullopt);
    QCOMPARE(_db->gruppen_stammdaten(u"N-4"_s)->eigener_preis, std::optional(0.0));
    QCOMPARE(_db->gruppen_stammdaten(u"U-9"_s)->eigener_preis, std::optional(5.0));
  }

  // A rate from the file is the article's fixed rate: coffee at 19 % stays at 19 % although its
  // area has the reduced rate; without a rate the area decides; a further source of a fixed
  // article is fixed too, whatever its row says.
  void mwst_aus_datei_ist_fest() {
    // The two rows of K-1 name different shops, so neither is a duplicate. The first one fixes the
    // article at 19 %; the 7 in the second row then has no effect. K-2 has no rate and takes the 7
    // % of its area.
    ImportDialog dialog(_db.get());
    QVERIFY(dialog.datei_uebernehmen(datei(u"mwst.csv"_s,
                                           "SAP;Link;Bereich;MwSt\n"
                                           "K-1;https://shop-k.test/1;Kaffee;19 %\n"
                                           "K-1;https://shop-l.test/1;Kaffee;7\n"
                                           "K-2;https://shop-k.test/2;Kaffee;\n")));
    QCOMPARE(spalte(*dialog.vorschau, 8), (QStringList{u"neu"_s, u"neu"_s, u"neu"_s}));
    dialog.importieren();
    const std::vector<Quelle> kaffee = _db->quellen_der_nummer(u"K-1"_s);
    QCOMPARE(kaffee.size(), std::size_t(2));
    for (const Quelle& quelle : kaffee) {
      // mwst_auto 0 marks a fixed rate, 1 a rate taken from the area. Both the flag and the rate
      // in effect are checked, because a right rate with a wrong flag would change along with the
      // area.
      QCOMPARE(quelle.ganz(u"mwst_auto"_s), std::optional<qint64>(0));
      QCOMPARE(_db->_mwst_effektiv(quelle), 19.0);
    }
    const Quelle ohne = _db->quellen_der_nummer(u"K-2"_s).front();
    QCOMPARE(ohne.ganz(u"mwst_auto"_s), std::optional<qint64>(1));
    QCOMPARE(_db->_mwst_effektiv(ohne), 7.0);
    // The export has to show the rate in effect as well. std::get<double> also demands that the
    // cell is a number and not formatted text.
    const export_daten::Exporttabelle tabelle = export_daten::exportdaten(*_db);
    const qsizetype mwst = tabelle.kopf.indexOf(u"MwSt. %"_s);
    QCOMPARE(std::get<double>(tabelle.zeilen.front()[std::size_t(mwst)]), 19.0);
  }

  // Reading the program's own full export back with "update" changes nothing: the retailer
  // basis and the rate the export shows are the ones in effect, an amount the CSV shows with two
  // decimals is the stored one, a formula-like name comes back without the export's apostrophe,
  // a second page of a shop keeps its address, a shop field named like master data stays a
  // field, and own tiers beyond the third come back. The exports before and after are read by
  // an independent reader and are the same.
  void eigener_export_unveraendert_data() {
    QTest::addColumn<QString>("endung");
    QTest::newRow("csv") << u"csv"_s;
    QTest::newRow("xlsx") << u"xlsx"_s;
  }
  void eigener_export_unveraendert() {
    QFETCH(QString, endung);
    LESER_NOETIG();
    // ids in reverse order of the export's rows: the export sorts a number's sources by address
    const qint64 hinten = quelle_einfuegen(
        *_db, {{u"eigene_nummer"_s, u"K-1"_s}, {u"bezeichnung"_s, u"+1 gratis Kaffee"_s}, {u"bereich"_s, u"Kaffee"_s},
               {u"url"_s, u"https://shop-a.test/z"_s}, {u"eigener_preis"_s, 4.499}, {u"vk_preisbasis"_s, u"netto"_s},
               {u"mwst_satz"_s, 19.0}, {u"mwst_auto"_s, 1}, {u"quell_preisbasis"_s, u"auto"_s}});
    quelle_einfuegen(*_db, {{u"eigene_nummer"_s, u"K-1"_s}, {u"bezeichnung"_s, u"+1 gratis Kaffee"_s},
                            {u"bereich"_s, u"Kaffee"_s}, {u"url"_s, u"https://shop-a.test/a"_s},
                            {u"eigener_preis"_s, 4.499}, {u"vk_preisbasis"_s, u"netto"_s}, {u"mwst_satz"_s, 19.0},
                            {u"mwst_auto"_s, 1}, {u"quell_preisbasis"_s, u"auto"_s}});
    // The counterpart to K-1: here the rate of 19 is fixed and the retailer basis set explicitly,
    // so both must come back as they are and not turn into automatic values. The price of 1234.5
    // adds an amount above one thousand.
    const qint64 milch = quelle_einfuegen(
        *_db, {{u"eigene_nummer"_s, u"M-2"_s}, {u"bezeichnung"_s, u"Milch"_s}, {u"bereich"_s, u"Milch"_s},
               {u"url"_s, u"https://shop-b.test/m"_s}, {u"eigener_preis"_s, 1234.5}, {u"mwst_satz"_s, 19.0},
               {u"mwst_auto"_s, 0}, {u"quell_preisbasis"_s, u"brutto"_s}});
    // "Marke", "Seite" and "Preis" are fields read from a shop whose names sound like master data.
    // Their columns in the export must not be taken for the article's own values on the way back.
    textfeld(*_db, hinten, u"Marke"_s, u"Fremdmarke"_s);
    textfeld(*_db, milch, u"Seite"_s, u"https://shop-b.test/andere"_s);
    textfeld(*_db, milch, u"Preis"_s, u"1.19"_s, true);
    _db->eigene_staffel_setzen(u"K-1"_s, {{Wert(10), Wert(3.999)}, {Wert(50), Wert(3.5)}, {Wert(100), Wert(3.25)},
                                          {Wert(200), Wert(3.0)}});
    // Taken after all fixtures are in place, so whatever differs later was caused by the import.
    const QStringList vorher = bestand(*_db);

    const QString erste = _dateien->filePath(u"erste."_s + endung), zweite = _dateien->filePath(u"zweite."_s + endung);
    const auto exportieren = [&](const QString& ziel) {
      return endung == u"csv"_s ? export_daten::csv_schreiben(*_db, ziel) : export_daten::xlsx_schreiben(*_db, ziel);
    };
    const auto lesen = [&](const QString& pfad) {
      return endung == u"csv"_s ? tabellenleser::csv_lesen(pfad, u";"_s) : tabellenleser::xlsx_lesen(pfad);
    };
    QCOMPARE(exportieren(erste), QString());
    const std::optional<tabellenleser::Json> gelesen = lesen(erste);
    QVERIFY(gelesen);
    // Stored are "auto", 19.0 with the automatic flag, and 4.499; the file shows "brutto", "7,00"
    // and "4,50". If the import took these cells literally it would fix the rate and round the
    // price, so it has to recognise them as unchanged. Row 0 holds the headings, row 1 the first
    // source.
    if (endung == u"csv"_s) {  // the file holds what is in effect, not what is stored
      const tabellenleser::Json& kopf = (*gelesen)[0];
      const auto spalte_von = [&](const char* titel) {
        return std::size_t(std::find(kopf.begin(), kopf.end(), titel) - kopf.begin());
      };
      QCOMPARE((*gelesen)[1][spalte_von("Händlerpreisbasis")], "brutto");
      QCOMPARE((*gelesen)[1][spalte_von("MwSt. %")], "7,00");
      QCOMPARE((*gelesen)[1][spalte_von("Eigener VK")], "4,50");
      QCOMPARE((*gelesen)[1][spalte_von("Bezeichnung")], "'+1 gratis Kaffee");
    }

    ImportDialog dialog(_db.get());
    dialog.chk_aktualisieren->setChecked(true);
    QVERIFY(dialog.datei_uebernehmen(erste));
    // The export lists K-1 at /a, K-1 at /z and then M-2. Both K-1 rows belong to one shop, so the
    // second is skipped and its source keeps its address. That is why two updates are expected for
    // three sources.
    QCOMPARE(spalte(*dialog.vorschau, 8),
             (QStringList{u"wird aktualisiert"_s, u"übersprungen – doppelt in der Datei"_s, u"wird aktualisiert"_s}));
    QCOMPARE(dialog.eintraege.front().eigene_staffel.size(), std::size_t(4));
    dialog.importieren();
    QCOMPARE(dialog.ergebnis_text, u"0 Artikel angelegt, 2 aktualisiert."_s);
    // The strictest check here: the price must still be 4.499 and not 4.50, the flags must be
    // unchanged, and no price history entry may have been added.
    QCOMPARE(bestand(*_db), vorher);

    QCOMPARE(exportieren(zweite), QString());
    QCOMPARE(lesen(zweite), gelesen);
  }

  // What the user did change in such a file is written, and only that.
  void eigener_export_mit_aenderungen() {
    const qint64 id = quelle_einfuegen(
        *_db, {{u"eigene_nummer"_s, u"K-1"_s}, {u"bezeichnung"_s, u"Kaffee"_s}, {u"bereich"_s, u"Kaffee"_s},
               {u"url"_s, u"https://shop-a.test/k"_s}, {u"eigener_preis"_s, 4.499}, {u"mwst_satz"_s, 19.0},
               {u"mwst_auto"_s, 1}, {u"quell_preisbasis"_s, u"auto"_s}});
    // A copy made before the import, needed for the comparison of the untouched column further
    // down.
    const Quelle vorher = *_db->artikel(id);
    const QString pfad = _dateien->filePath(u"export.csv"_s);
    QCOMPARE(export_daten::csv_schreiben(*_db, pfad), QString());
    // This local file object hides the helper method of the same name. It is closed between
    // reading and writing because an open QFile cannot be opened again in another mode.
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(datei.readAll());
    datei.close();
    // own price, rate and retailer basis changed; the basis of the own price left as exported
    text.replace(u";4,50;"_s, u";4,99;"_s).replace(u";7,00;brutto;"_s, u";19,00;netto;"_s);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write(text.toUtf8());
    datei.close();

    ImportDialog dialog(_db.get());
    dialog.chk_aktualisieren->setChecked(true);
    QVERIFY(dialog.datei_uebernehmen(pfad));
    dialog.importieren();
    const Quelle quelle = *_db->artikel(id);
    QCOMPARE(dialog.ergebnis_text, u"0 Artikel angelegt, 1 aktualisiert."_s);
    QCOMPARE(quelle.zahl(u"eigener_preis"_s), std::optional(4.99));
    // The exported 7,00 stood for the area's rate. Changing it to 19,00 turns it into a fixed
    // rate, so the automatic flag has to go, although the stored number was 19.0 all along.
    QCOMPARE(quelle.ganz(u"mwst_auto"_s), std::optional<qint64>(0));
    QCOMPARE(_db->_mwst_effektiv(quelle), 19.0);
    // Compares the raw values, not their texts, so a basis that was NULL must still be NULL and
    // not an empty text.
    QCOMPARE(quelle.wert(u"vk_preisbasis"_s), vorher.wert(u"vk_preisbasis"_s));
    QCOMPARE(quelle.text(u"quell_preisbasis"_s), u"netto"_s);
    // One changed price gives exactly one entry in the price history.
    QCOMPARE(_db->con.wert(u"SELECT count(*) FROM vk_verlauf"_s).ganz(), std::optional<qint64>(1));
  }

  void vorlage_zurueckgelesen() {
    const QString pfad = _dateien->filePath(u"vorlage.xlsx"_s);
    // Both the writing functions for exports and this one return an error text; an empty one means
    // success.
    QCOMPARE(importieren::importvorlage_schreiben(pfad), QString());
    ImportDialog dialog(_db.get());
    // Reading succeeds, so the template's own headings satisfy the check for required columns. It
    // yields no rows, which leaves the import button disabled.
    QVERIFY(dialog.datei_uebernehmen(pfad));
    QCOMPARE(dialog.vorschau->rowCount(), 0);
    QCOMPARE(dialog.status->text(), u"0 neu, 0 zu aktualisieren, 0 übersprungen."_s + ZAEHLUNG_ENDE);
    QVERIFY(!dialog.btn_import->isEnabled());
  }

  // Files the import refuses keep the dialog as it was and say why in a box.
  void ablehnungen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("text");
    // The byte E4 is not followed by a continuation byte, so the content is not valid UTF-8. The
    // last column holds just a part of the expected message, and the kind of box travels as an
    // int, which needs no metatype of its own.
    QTest::newRow("kein utf8") << u"alt.csv"_s << QByteArray("SAP;Link\n1;K\xE4se\n") << int(Art::kritisch)
                               << u"Datei konnte nicht gelesen werden"_s << u"UTF-8"_s;
    QTest::newRow("endung") << u"liste.ods"_s << QByteArray("x") << int(Art::kritisch)
                            << u"Datei konnte nicht gelesen werden"_s
                            << u"Nicht unterstütztes Dateiformat. Erwartet: .xlsx oder .csv"_s;
    QTest::newRow("kaputte mappe") << u"kaputt.xlsx"_s << QByteArray("kein zip") << int(Art::kritisch)
                                   << u"Datei konnte nicht gelesen werden"_s << u"Excel"_s;
    QTest::newRow("pflichtspalten") << u"ohne.csv"_s << QByteArray("Artikel Nr.;URL\n1;https://a.test/\n")
                                    << int(Art::warnung) << u"Spalten nicht erkannt"_s
                                    << u"Gefundene Überschriften: Artikel Nr., URL"_s;
  }
  void ablehnungen() {
    QFETCH(QString, name);
    QFETCH(QByteArray, inhalt);
    QFETCH(int, art);
    QFETCH(QString, titel);
    QFETCH(QString, text);
    ImportDialog dialog(_db.get());
    // A good file is read first so that there is a state to lose: its name and its single entry
    // must still be there after the refusal.
    QVERIFY(dialog.datei_uebernehmen(datei(u"gut.csv"_s, "SAP;Link\nA;https://a.test/1\n")));
    // The answer is queued before the call because the message box appears inside
    // datei_uebernehmen(), which returns only after the box is closed.
    _antworter->knopf(QMessageBox::Ok, Art(art), titel);
    QVERIFY(!dialog.datei_uebernehmen(datei(name, inhalt)));
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY2(_antworter->anfragen().back().text.contains(text), qPrintable(_antworter->anfragen().back().text));
    QCOMPARE(dialog.dateiname->text(), u"gut.csv"_s);
    QCOMPARE(dialog.eintraege.size(), std::size_t(1));
  }

  // The main window runs the dialog as one undo step; undo removes what the import created,
  // and a cancelled dialog leaves the undo history as it was.
  void hauptfenster_rueckgaengig() {
    quelle_anlegen(*_db, u"D-4"_s, u"https://shop-d.test/1"_s);
    // The article is stored first, then the database is closed, and the window opens the same
    // store. From here on the checks go through fenster.db.
    _db.reset();
    Hauptfenster fenster(true);
    const std::size_t vorher = fenster.schritte->stapel.size();
    // This hook takes the place of running the dialog and returns its result code, so nothing
    // waits for a user.
    fenster._dialog_tuer = [](QDialog&) { return int(QDialog::Rejected); };
    fenster.artikel_importieren();
    QCOMPARE(fenster.schritte->stapel.size(), vorher);

    // This file is separated by commas, the ones above by semicolons; both are recognised. D-4
    // exists already but at another shop, so its row creates a further source instead of an
    // update: 1 + 2 = 3 in the store.
    const QString pfad = datei(u"zwei.csv"_s, "SAP,Link\nD-4,https://shop-e.test/2\nE-5,https://shop-e.test/3\n");
    fenster._dialog_tuer = [&](QDialog& d) {
      auto& dialog = dynamic_cast<ImportDialog&>(d);
      if (!dialog.datei_uebernehmen(pfad)) return int(QDialog::Rejected);
      dialog.importieren();
      return dialog.result();
    };
    fenster.artikel_importieren();
    QCOMPARE(fenster.meldung->text(), u"2 Artikel angelegt, 0 aktualisiert."_s);
    QCOMPARE(fenster.db->anzahl_artikel(), qint64(3));
    QCOMPARE(fenster.schritte->stapel.size(), vorher + 1);
    QCOMPARE(fenster.schritte->naechste_beschreibung(), u"Import aus Datei"_s);
    // One step back removes both created sources together. D-4 keeps the source it had before the
    // import.
    fenster.schritte->zuruecknehmen();
    QCOMPARE(fenster.db->anzahl_artikel(), qint64(1));
    QCOMPARE(fenster.db->quellen_der_nummer(u"D-4"_s).size(), std::size_t(1));
  }

  // Before a file is read the preview's header shows every title whole, in the interface
  // language; a read file sizes the columns to their cells once.
  void vorschau_kopf() {
    theme::anwenden(qApp, false);  // the header's bold capitals come from the theme
    // The guards here and in the loop also run when a failed check leaves the function early.
    // Without them the theme or the English interface would carry over into later tests, which
    // expect German texts.
    const auto ohne_thema = qScopeGuard([] { qApp->setStyleSheet({}); });
    for (const QString& code : {u"de"_s, u"en"_s}) {
      sprache::waehlen(code);
      const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
      ImportDialog dialog(_db.get());
      dialog.show();
      // Waits until the window is really on screen, so that the header has its final layout before
      // its sections are measured.
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QHeaderView* kopf = dialog.vorschau->horizontalHeader();
      for (int s = 0; s < dialog.vorschau->columnCount(); ++s) {
        QVERIFY2(kopf->sectionSize(s) >= kopf->sectionSizeHint(s), qPrintable(code + QString::number(s)));
        QCOMPARE(dialog.vorschau->horizontalHeaderItem(s)->text(), sprache::t(importieren::VORSCHAU_SPALTEN().at(s)));
      }
      // The loop above compares with sprache::t(), which would also agree if a title had no
      // translation. This literal proves for one column that the English text really appears.
      if (code == u"en"_s) QCOMPARE(dialog.vorschau->horizontalHeaderItem(4)->text(), u"Own price basis"_s);
      QVERIFY(dialog.datei_uebernehmen(datei(u"kopf.csv"_s, "SAP,Link\nA-1,https://shop-a.test/1\n")));
      // Interactive means the columns are no longer sized automatically: after the one adjustment
      // to the file's cells, widths set by the user stay.
      QCOMPARE(kopf->sectionResizeMode(0), QHeaderView::Interactive);
    }
  }

  void importmenue() {
    _db.reset();
    Hauptfenster fenster(true);
    QVERIFY(fenster.btn_import->isEnabled());
    // The caller owns the menu, and the menu owns its actions, so the pointers in eintraege are
    // valid only while menue lives. The count of four includes the separator.
    const std::unique_ptr<QMenu> menue = fenster._import_menue_bauen();
    const QList<QAction*> eintraege = menue->actions();
    QCOMPARE(eintraege.size(), 4);
    QCOMPARE(eintraege[0]->text(), u"Artikelliste aus Excel oder CSV …"_s);
    QVERIFY(eintraege[0]->isEnabled());
    QVERIFY(eintraege[1]->isEnabled());
    QVERIFY(eintraege[2]->isSeparator());
    QCOMPARE(eintraege[3]->text(), u"Vollständiges Paket eines Kollegen einlesen (.obvoll) …"_s);
    QVERIFY(eintraege[3]->isEnabled());
    QVERIFY(eintraege[3]->toolTip().contains(u"\nDer bisherige Stand wird vorher automatisch gesichert."_s));
  }
};

// Stands in place of a main() written out here. The moc file follows because a Q_OBJECT class
// declared in a source file needs its generated code included after the class.
LU_WEBENGINE_TEST_MAIN(TestImportieren)
#include "test_importieren.moc"

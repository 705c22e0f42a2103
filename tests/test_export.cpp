// The full data export (table, workbook, German CSV) and the machine-readable CSV, built from
// a small store and read back by an independent reader.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db.h"
#include "export_daten.h"
#include "maschinen_csv.h"
#include "sprache.h"
#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/tabellenleser.h"

using namespace Qt::StringLiterals;
using export_daten::Exporttabelle;
using export_daten::Exportwert;
using tabellenleser::Json;

// Fills a small store with known figures, runs the export writers on it and compares the results
// with values worked out by hand. bestand_anlegen() supplies the sources for the tests that need
// data; the others work on an empty store. One group of tests looks at the Exporttabelle in
// memory, another reads the written files back through tabellenleser and finds cells by their
// column title. The fixture gives each test a new Datenbank and a new target directory, so tests
// share no rows or files. Wert is declared as a metatype because zahlregel_data() uses it as a
// column of test data.
Q_DECLARE_METATYPE(Wert)

namespace {

// One row for the table feld. The flag preis belongs to the single source, not to the name:
// "Preis" is a price field at alpha and a text field at beta. The tier lists leave zahl empty
// because their text holds several numbers.
struct Feldangabe {
  QString name;
  bool preis = false;
  QString text;
  std::optional<double> zahl;
};

// Inserts the source first, since its id links the rows in feld. The position in felder becomes
// sortierung, so the order of the list is stored with the fields. The commit comes last and covers
// the fields just written.
qint64 quelle(Datenbank& db, const std::map<QString, Wert>& spalten, const std::vector<Feldangabe>& felder = {}) {
  const qint64 id = quelle_einfuegen(db, spalten);
  int stelle = 0;
  for (const Feldangabe& f : felder)
    db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name, ist_preis, letzter_wert, letzte_zahl, sortierung, "
                      "letzter_status) VALUES (?, ?, ?, ?, ?, ?, 'ok')"_s,
                      {id, f.name, f.preis ? 1 : 0, f.text, Wert(f.zahl), stelle++});
  db.con.commit();
  return id;
}

// Four sources in the order alle_artikel gives them:
//   A-1 at alpha: changed 1.19 → 1.29, promotion, tiers, a formula-like brand, own price 1.19
//   A-1 at beta: 1.59 → 1.49 without the change mark, "Preis" a text field here
//   B-2: never queried, a formula-like name holding a comma, own price 3.50 net
//   C-3: changed with a previous price of 0, status "prüfen", a last query that is no time
void bestand_anlegen(Datenbank& db) {
  // The tier texts pair up by position: "1,10 | 0,99" with "10 | 20" means 1.10 from 10 and 0.99
  // from 20. The export has to split them into numbered column pairs. The comma in "Käse, mild"
  // forces quotes in a comma-separated file.
  quelle(db,
         {{u"eigene_nummer"_s, u"A-1"_s}, {u"bezeichnung"_s, u"Käse, mild"_s}, {u"bereich"_s, u"Molkerei"_s},
          {u"url"_s, u"https://www.alpha.de/k1"_s}, {u"letzter_preis"_s, 1.29}, {u"vorheriger_preis"_s, 1.19},
          {u"letzte_waehrung"_s, u"EUR"_s}, {u"geaendert"_s, 1}, {u"letzter_status"_s, u"ok"_s},
          {u"letzte_aktion"_s, 1}, {u"letzte_pruefung"_s, u"2026-03-01T14:05:09"_s}, {u"eigener_preis"_s, 1.19},
          {u"vk_preisbasis"_s, u"brutto"_s}, {u"mwst_auto"_s, 0}, {u"mwst_satz"_s, 7.0}, {u"faktor"_s, 1.0}},
         {{u"Preis"_s, true, u"1,29 €"_s, 1.29},
          {u"Marke"_s, false, u"=1+1"_s, {}},
          {u"Staffelpreis"_s, true, u"1,10 | 0,99"_s, {}},
          {u"Staffelmenge"_s, false, u"10 | 20"_s, {}}});
  // The store keeps the master data of one own number alike on all its sources.
  quelle(db,
         {{u"eigene_nummer"_s, u"a-1"_s}, {u"bezeichnung"_s, u"Käse, mild"_s}, {u"bereich"_s, u"Molkerei"_s},
          {u"eigener_preis"_s, 1.19}, {u"vk_preisbasis"_s, u"brutto"_s}, {u"mwst_auto"_s, 0}, {u"mwst_satz"_s, 7.0},
          {u"url"_s, u"https://www.beta.de/k1"_s}, {u"letzter_preis"_s, 1.49},
          {u"vorheriger_preis"_s, 1.59}, {u"letzte_waehrung"_s, u"EUR"_s}, {u"geaendert"_s, 0},
          {u"letzter_status"_s, u"ok"_s}, {u"letzte_pruefung"_s, u"2026-03-01T14:06:00"_s}, {u"faktor"_s, 2.5}},
         {{u"Preis"_s, false, u"ab 1,49"_s, {}}, {u"Produktbild"_s, false, u"https://www.beta.de/k1.jpg"_s, {}}});
  // The name begins with "=" and holds both a comma and quotes, so one value tests the formula
  // rule and the quoting together. No bereich is set here or on C-3, which puts both under "—" in
  // the evaluation.
  quelle(db, {{u"eigene_nummer"_s, u"B-2"_s}, {u"bezeichnung"_s, u"=HYPERLINK(\"http://x.test\",\"a,b\")"_s},
              {u"url"_s, u"https://www.gamma.de/b2"_s}, {u"letzter_status"_s, u"neu"_s}, {u"eigener_preis"_s, 3.5},
              {u"vk_preisbasis"_s, u"netto"_s}, {u"mwst_auto"_s, 0}, {u"mwst_satz"_s, 19.0}, {u"faktor"_s, 0.0}});
  // Has a price but no rows in feld, and a status other than "ok". The machine CSV leaves the gap
  // empty for it, while the German export still gives 2.20 - 2.00 = 0.20.
  quelle(db, {{u"eigene_nummer"_s, u"C-3"_s}, {u"bezeichnung"_s, u"Brot"_s}, {u"url"_s, u"https://www.alpha.de/c3"_s},
              {u"letzter_preis"_s, 2.0}, {u"vorheriger_preis"_s, 0.0}, {u"geaendert"_s, 1},
              {u"letzter_status"_s, u"prüfen"_s}, {u"letzte_pruefung"_s, u"gestern"_s}, {u"eigener_preis"_s, 2.2},
              {u"mwst_auto"_s, 0}, {u"mwst_satz"_s, 19.0}});
  // Set once under "A-1", yet tabelle() expects these tiers on the source spelled "a-1" too. Three
  // tiers here against one for B-2 make the table three pairs wide and leave blanks in B-2's row.
  db.eigene_staffel_setzen(u"A-1"_s, {{10, 1.09}, {20, 0.99}, {50, 0.89}});
  db.eigene_staffel_setzen(u"B-2"_s, {{5, 3.0}});
}

// The 19 columns that exist without any fields or tiers, in sheet order A to S. tabelle() cuts
// this list by position: the first eight entries end at "Eigener VK", and index 14 is "Shop". A
// column added or moved here shifts those cuts and the expected ranges in the workbook tests.
const QStringList LEERER_KOPF{u"Eigene Nummer"_s,     u"Bezeichnung"_s, u"Bereich"_s,
                              u"Aktionsart"_s,        u"Vergleichspreis brutto"_s,
                              u"Eigener VK brutto"_s, u"Abstand zum Günstigsten"_s,
                              u"Eigener VK"_s,        u"Vorheriger Preis"_s,
                              u"Differenz"_s,         u"Änderung %"_s,
                              u"VK-Preisbasis"_s,     u"MwSt. %"_s,
                              u"Händlerpreisbasis"_s, u"Shop"_s,
                              u"Markt / Profil"_s,    u"Status"_s,
                              u"Letzte Abfrage"_s,    u"Adresse"_s};

// Makes the type of the cell visible in the comparison: a whole number 50 becomes "#50", while the
// text "50" stays "50". A test therefore fails if a value keeps its digits but changes its type.
QString als_text(const Exportwert& wert) {
  if (const QString* t = std::get_if<QString>(&wert)) return *t;
  if (const qint64* g = std::get_if<qint64>(&wert)) return u"#"_s + QString::number(*g);
  return QString::number(std::get<double>(wert), 'f', 4);
}

// A number or null gives an empty string instead of the exception get<std::string>() would throw.
// A cell with the wrong type thus shows up as a failed comparison.
QString text_von(const Json& wert) {
  return wert.is_string() ? QString::fromStdString(wert.get<std::string>()) : QString();
}

// The pointer leads into mappe and is valid only as long as that object lives. A missing sheet
// gives nullptr, which the caller has to check before using it.
const Json* blatt_namens(const Json& mappe, const QString& name) {
  for (const Json& blatt : mappe["blaetter"])
    if (text_von(blatt["name"]) == name) return &blatt;
  return nullptr;
}

// The cell of column `titel` (looked up in row 1) in row `zeile` (1-based, as in the sheet).
const Json& zelle_unter(const Json& blatt, const QString& titel, int zeile) {
  // Static because the function returns a reference; a local object would be gone by then. An
  // unknown title and an absent cell both end here.
  static const Json leer = Json::object();
  for (const auto& [name, zelle] : blatt["zellen"].items()) {
    const QString adresse = QString::fromStdString(name);
    // Compares the whole run of digits, not just the first one: "AF1" splits into "AF" and "1" and
    // is a header cell, while "A10" gives "10" and is skipped.
    if (adresse.mid(adresse.indexOf(QRegularExpression(u"\\d"_s))) != u"1"_s) continue;
    if (text_von(zelle["wert"]) != titel) continue;
    const QString spalte = adresse.left(adresse.indexOf(QRegularExpression(u"\\d"_s)));
    const std::string ziel = (spalte + QString::number(zeile)).toStdString();
    return blatt["zellen"].contains(ziel) ? blatt["zellen"][ziel] : leer;
  }
  return leer;
}

// The label rows of the evaluation sheet: text in A → the cell in B.
std::map<QString, Json> auswertung(const Json& blatt) {
  std::map<QString, Json> zeilen;
  for (int z = 1; z <= blatt["zeilen"].get<int>(); ++z) {
    const std::string a = "A" + std::to_string(z), b = "B" + std::to_string(z);
    if (!blatt["zellen"].contains(a)) continue;
    // A label without a neighbour in B still gets an entry, so count() finds plain message lines
    // such as "Keine Änderungen im letzten Lauf.". If a label occurs twice, the lower row replaces
    // the upper one.
    zeilen[text_von(blatt["zellen"][a]["wert"])] = blatt["zellen"].contains(b) ? blatt["zellen"][b] : Json::object();
  }
  return zeilen;
}

// Opened without text mode, so "\r\n" and the byte order mark arrive as they stand in the file. A
// file that can't be opened gives empty bytes, which fail the comparisons that follow.
QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

}  // namespace

// QTest runs initTestCase() once, then init() and cleanup() around each test function, and around
// each row where a _data() slot supplies several. A test can therefore change the store or
// settings without affecting the next one.
class TestExport : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<QTemporaryDir> _ziel;

  Datenbank& db() { return *_db; }
  QString ziel(const QString& name) const { return _ziel->filePath(name); }

  // The value of column `titel` in row `zeile`, as text (numbers with four decimals, whole
  // numbers after "#").
  static QString wert(const Exporttabelle& tabelle, std::size_t zeile, const QString& titel) {
    const qsizetype spalte = tabelle.kopf.indexOf(titel);
    // Several tests expect an empty cell. Without this marker a misspelt or dropped column would
    // look the same as an empty one and those checks would pass.
    if (spalte < 0) return u"<keine Spalte>"_s;
    return als_text(tabelle.zeilen.at(zeile).at(std::size_t(spalte)));
  }

 private slots:
  // The data folder has to exist before init() opens the first Datenbank. The language is fixed
  // because the expected titles and status texts are German.
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    sprache::waehlen(u"de"_s);
  }
  // The old store goes before the new Datenbank is built, otherwise rows of the previous test
  // would still be there. Replacing _ziel also deletes the previous target directory with its
  // files.
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    _db = std::make_unique<Datenbank>();
    _ziel = std::make_unique<QTemporaryDir>();
  }
  // Destroys the Datenbank before the next init() removes the store beneath it.
  void cleanup() { _db.reset(); }

  // With no sources the export still has to give complete files: the fixed header, a data sheet
  // and an evaluation, but no "Änderungen" sheet.
  void leerer_bestand() {
    LESER_NOETIG();
    QCOMPARE(export_daten::exportdaten(db()).kopf, LEERER_KOPF);

    QCOMPARE(export_daten::xlsx_schreiben(db(), ziel(u"leer.xlsx"_s)), QString());
    const auto mappe = tabellenleser::xlsx_lesen(ziel(u"leer.xlsx"_s));
    QVERIFY(mappe);
    QStringList blaetter;
    for (const Json& b : (*mappe)["blaetter"]) blaetter << text_von(b["name"]);
    QCOMPARE(blaetter, (QStringList{u"Lumeranthe"_s, u"Auswertung"_s}));
    const Json& daten = (*mappe)["blaetter"][0];
    QStringList kopf;
    // One letter per column works here because 19 columns end at S. Beyond 26 columns the sum
    // would leave the alphabet, which is why the filled workbook is searched by title instead.
    for (int s = 0; s < LEERER_KOPF.size(); ++s)
      kopf << text_von(daten["zellen"][(QChar(u'A' + s) + u"1"_s).toStdString()]["wert"]);
    QCOMPARE(kopf, LEERER_KOPF);
    QCOMPARE(text_von(daten["filter"]), u"A1:S1"_s);
    // D2 is the first cell that scrolls: row 1 and the columns A to C, up to "Bereich", stay in
    // place.
    QCOMPARE(text_von(daten["fixiert"]), u"D2"_s);
    QCOMPARE(text_von(daten["zellen"]["A1"]["fuellung"]), u"1F6FEB"_s);
    QVERIFY(daten["zellen"]["A1"]["fett"].get<bool>());
    QCOMPARE(daten["hoehen"]["1"].get<double>(), 24.0);

    const auto a = auswertung((*mappe)["blaetter"][1]);
    QVERIFY(a.count(u"Auswertung – Lumeranthe"_s));
    QCOMPARE(a.at(u"Artikel gesamt"_s)["wert"].get<double>(), 0.0);
    // An average over no prices has to come out as 0.
    QCOMPARE(a.at(u"Ø bester Preis brutto"_s)["wert"].get<double>(), 0.0);
    QVERIFY(!a.count(u"wir sind günstigster (Pos. 1)"_s));  // nobody has an own price
    const auto keine = u"Keine Änderungen im letzten Lauf."_s;
    QVERIFY(a.count(keine));

    QCOMPARE(export_daten::csv_schreiben(db(), ziel(u"leer.csv"_s)), QString());
    // Compares the whole file, so a stray blank line or a second byte order mark would fail as
    // well. The semicolon is the separator when no csv_trenner has been set.
    QCOMPARE(lesen(ziel(u"leer.csv"_s)), "\xEF\xBB\xBF" + LEERER_KOPF.join(u';').toUtf8() + "\r\n");
  }

  // Checks the values before any file format touches them, so a failure here points to the
  // calculation and not to a writer. Row 0 is A-1 at alpha, and the rest follow in the order of
  // bestand_anlegen().
  void tabelle() {
    bestand_anlegen(db());
    const Exporttabelle t = export_daten::exportdaten(db());
    // The expected header grows from 19 to 32 columns: 8 fixed, 6 for own tiers, 4 around the
    // price, 4 for dealer tiers, 5 for price bases, tax and text fields, and 5 from "Shop" on.
    // "Preis" stands among the prices although one source has it as text.
    QStringList erwartet = LEERER_KOPF.mid(0, 8);
    for (int n = 1; n <= 3; ++n)
      erwartet << u"Eigene Staffelmenge %1"_s.arg(n) << u"Eigener Staffelpreis %1"_s.arg(n);
    erwartet << u"Vorheriger Preis"_s << u"Differenz"_s << u"Änderung %"_s << u"Preis"_s;
    for (int n = 1; n <= 2; ++n)
      erwartet << u"Händler-Staffelmenge %1"_s.arg(n) << u"Händler-Staffelpreis %1"_s.arg(n);
    erwartet << u"VK-Preisbasis"_s << u"MwSt. %"_s << u"Händlerpreisbasis"_s << u"Marke"_s << u"Produktbild"_s
             << LEERER_KOPF.mid(14);
    QCOMPARE(t.kopf, erwartet);
    QCOMPARE(t.zeilen.size(), 4u);
    // wert() uses the position in the header as the position in the row, so a shorter or longer
    // row would shift the values under the wrong titles.
    for (const auto& zeile : t.zeilen) QCOMPARE(qsizetype(zeile.size()), t.kopf.size());
    QCOMPARE(t.geaendert, (std::vector<bool>{true, false, false, true}));

    // The changed source: previous price, difference, change; cheapest tier as comparable price.
    QCOMPARE(wert(t, 0, u"Aktionsart"_s), u"Aktion"_s);
    QCOMPARE(wert(t, 0, u"Vergleichspreis brutto"_s), u"0.9900"_s);
    QCOMPARE(wert(t, 0, u"Vorheriger Preis"_s), u"1.1900"_s);
    QCOMPARE(wert(t, 0, u"Differenz"_s), u"0.1000"_s);
    // 0.10 / 1.19 is 8.4034 %, rounded here to one decimal. The machine CSV keeps 8.4034.
    QCOMPARE(wert(t, 0, u"Änderung %"_s), u"8.4000"_s);
    QCOMPARE(wert(t, 0, u"Preis"_s), u"1.2900"_s);
    // No "#": dealer quantities come from a field's text and stay text, while the own quantities
    // below are whole numbers.
    QCOMPARE(wert(t, 0, u"Händler-Staffelmenge 2"_s), u"20"_s);
    QCOMPARE(wert(t, 0, u"Händler-Staffelpreis 2"_s), u"0.9900"_s);
    QCOMPARE(wert(t, 0, u"MwSt. %"_s), u"7.0000"_s);
    QCOMPARE(wert(t, 0, u"Marke"_s), u"=1+1"_s);
    QCOMPARE(wert(t, 0, u"Status"_s), u"gelesen"_s);
    // The stored ISO time is turned into German form and loses its seconds. A text that can't be
    // read as a time, like "gestern" in row 3, is passed on unchanged.
    QCOMPARE(wert(t, 0, u"Letzte Abfrage"_s), u"01.03.2026 14:05"_s);
    QCOMPARE(wert(t, 0, u"Shop"_s), u"alpha.de"_s);
    QCOMPARE(wert(t, 0, u"Markt / Profil"_s), u"Standard"_s);
    // Both sources of one own number share the group's figures and its own tiers.
    for (std::size_t z : {0u, 1u}) {
      // Own price 1.19 minus the group's lowest comparable price 0.99 gives 0.20. Beta's
      // comparable price is 3.7250, so alpha's tier decides the figure for both rows.
      QCOMPARE(wert(t, z, u"Abstand zum Günstigsten"_s), u"0.2000"_s);
      QCOMPARE(wert(t, z, u"Eigener VK"_s), u"1.1900"_s);
      QCOMPARE(wert(t, z, u"Eigene Staffelmenge 3"_s), u"#50"_s);
    }
    // Previous price without the change mark: not exported; "Preis" is a text field here.
    QCOMPARE(wert(t, 1, u"Vorheriger Preis"_s), QString());
    QCOMPARE(wert(t, 1, u"Differenz"_s), QString());
    QCOMPARE(wert(t, 1, u"Preis"_s), u"ab 1,49"_s);
    QCOMPARE(wert(t, 1, u"Vergleichspreis brutto"_s), u"3.7250"_s);  // 1.49 × pack factor 2.5
    QCOMPARE(wert(t, 1, u"Produktbild"_s), u"https://www.beta.de/k1.jpg"_s);
    // Never queried; own net price made gross; fewer own tiers than the widest number.
    QCOMPARE(wert(t, 2, u"Eigener VK brutto"_s), u"4.1650"_s);
    QCOMPARE(wert(t, 2, u"VK-Preisbasis"_s), u"netto"_s);
    QCOMPARE(wert(t, 2, u"Eigene Staffelmenge 1"_s), u"#5"_s);
    QCOMPARE(wert(t, 2, u"Eigene Staffelmenge 2"_s), QString());
    QCOMPARE(wert(t, 2, u"Vergleichspreis brutto"_s), QString());
    QCOMPARE(wert(t, 2, u"Status"_s), u"noch nicht abgefragt"_s);
    QCOMPARE(wert(t, 2, u"Letzte Abfrage"_s), QString());
    // A previous price of 0: the difference, but no percentage; a stored time that is none.
    QCOMPARE(wert(t, 3, u"Differenz"_s), u"2.0000"_s);
    QCOMPARE(wert(t, 3, u"Änderung %"_s), QString());
    QCOMPARE(wert(t, 3, u"Status"_s), u"auffällig – bitte prüfen"_s);
    QCOMPARE(wert(t, 3, u"Letzte Abfrage"_s), u"gestern"_s);

    // "Preis" counts as a number column even though beta's row holds the text "ab 1,49" in it. The
    // quantities are left out although their cells are whole numbers.
    for (const QString& titel : {u"Preis"_s, u"Eigener Staffelpreis 1"_s, u"Händler-Staffelpreis 1"_s, u"MwSt. %"_s})
      QVERIFY2(t.zahlenspalten.count(titel), qPrintable(titel));
    QVERIFY(!t.zahlenspalten.count(u"Eigene Staffelmenge 1"_s));
    QVERIFY(!t.zahlenspalten.count(u"Marke"_s));
  }

  void mappe() {
    LESER_NOETIG();
    bestand_anlegen(db());
    QCOMPARE(export_daten::xlsx_schreiben(db(), ziel(u"alle.xlsx"_s)), QString());
    const auto mappe = tabellenleser::xlsx_lesen(ziel(u"alle.xlsx"_s));
    QVERIFY(mappe);
    const Json* daten = blatt_namens(*mappe, u"Lumeranthe"_s);
    const Json* aenderungen = blatt_namens(*mappe, u"Änderungen"_s);
    const Json* bewertung = blatt_namens(*mappe, u"Auswertung"_s);
    QVERIFY(daten && aenderungen && bewertung);
    // The sheet of changes sits between the data and the evaluation, so the evaluation moves from
    // index 1 to index 2 compared with the empty store.
    QCOMPARE(text_von((*mappe)["blaetter"][1]["name"]), u"Änderungen"_s);

    // Changed rows highlighted, number formats, borders; formula-like text stays a string.
    const Json& preis = zelle_unter(*daten, u"Preis"_s, 2);
    QCOMPARE(preis["wert"].get<double>(), 1.29);
    QCOMPARE(text_von(preis["format"]), u"#,##0.00"_s);
    QCOMPARE(text_von(preis["waagrecht"]), u"right"_s);
    QCOMPARE(text_von(preis["fuellung"]), u"FFF3D6"_s);
    QCOMPARE(text_von(preis["farbe"]), u"8A5A00"_s);
    QCOMPARE(text_von(preis["rahmen_unten"]), u"thin"_s);
    QCOMPARE(text_von(preis["rahmen_farbe"]), u"D5DAE2"_s);
    QVERIFY(zelle_unter(*daten, u"Preis"_s, 3)["fuellung"].is_null());
    // The three parts of the format apply to positive, negative and zero values. The percent sign
    // is quoted and therefore plain text, so 8.4 shows as +8.40 % and is not multiplied by 100.
    QCOMPARE(text_von(zelle_unter(*daten, u"Änderung %"_s, 2)["format"]), u"+0.00\" %\";-0.00\" %\";\"—\""_s);
    const Json& marke = zelle_unter(*daten, u"Marke"_s, 2);
    QCOMPARE(text_von(marke["typ"]), u"s"_s);
    QCOMPARE(text_von(marke["wert"]), u"=1+1"_s);
    QCOMPARE(text_von(zelle_unter(*daten, u"Bezeichnung"_s, 4)["typ"]), u"s"_s);
    // AF is the 32nd column, and row 5 is the header plus four sources.
    QCOMPARE(text_von(daten->at("filter")), u"A1:AF5"_s);
    QCOMPARE(text_von(daten->at("fixiert")), u"D2"_s);
    // Widths: the longest text + 3 within 11..48 (the reader adds the padding of the format).
    QCOMPARE(daten->at("breiten")["A"].get<double>(), 16.0 + 0.7109375);  // "Eigene Nummer" + 3
    // The longest text in this column is "Molkerei" with 8 characters, and 8 + 3 lands exactly on
    // the lower limit of 11.
    QCOMPARE(daten->at("breiten")["C"].get<double>(), 11.0 + 0.7109375);

    // The changed rows again, plain: no highlight, no border, amounts without alignment.
    QCOMPARE(aenderungen->at("zeilen").get<int>(), 3);
    // Rows close up on this sheet: C-3 is in row 5 of the data sheet but in row 3 here, since only
    // the two marked sources are repeated.
    QCOMPARE(text_von(zelle_unter(*aenderungen, u"Eigene Nummer"_s, 3)["wert"]), u"C-3"_s);
    const Json& nochmal = zelle_unter(*aenderungen, u"Preis"_s, 2);
    QVERIFY(nochmal["fuellung"].is_null());
    QVERIFY(nochmal["rahmen_unten"].is_null());
    QCOMPARE(text_von(nochmal["format"]), u"#,##0.00"_s);
    QCOMPARE(text_von(zelle_unter(*aenderungen, u"Änderung %"_s, 2)["format"]), u"#,##0.00"_s);
    QCOMPARE(text_von(aenderungen->at("filter")), u"A1:AF3"_s);

    const auto a = auswertung(*bewertung);
    // Counts own numbers, not sources: "A-1" and "a-1" are one article. B-2 has no price from a
    // query, which leaves two with a market price.
    QCOMPARE(a.at(u"Artikel gesamt"_s)["wert"].get<double>(), 3.0);
    QCOMPARE(a.at(u"davon mit Marktpreis"_s)["wert"].get<double>(), 2.0);
    // A-1 is undercut by 0.99 against 1.19 and C-3 by 2.00 against 2.20, while B-2 has no market
    // price to compare with.
    QCOMPARE(text_von(a.at(u"wir sind günstigster (Pos. 1)"_s)["wert"]), u"0 / 3"_s);
    QCOMPARE(a.at(u"geänderte Artikel"_s)["wert"].get<double>(), 1.0);  // C-3's previous price is 0
    QCOMPARE(a.at(u"größte Erhöhung"_s)["wert"].get<double>(), 8.4);
    QCOMPARE(text_von(a.at(u"größte Erhöhung"_s)["format"]), u"+0.0\" %\";-0.0\" %\";\"—\""_s);
    // Beta's price fell from 1.59 to 1.49, but without the change mark it doesn't count as a
    // decrease.
    QVERIFY(!a.count(u"größte Senkung"_s));
    QVERIFY(!a.count(u"Keine Änderungen im letzten Lauf."_s));
    QCOMPARE(a.at(u"Molkerei"_s)["wert"].get<double>(), 1.0);
    QCOMPARE(a.at(u"—"_s)["wert"].get<double>(), 2.0);
    QCOMPARE(a.at(u"alpha.de"_s)["wert"].get<double>(), 2.0);
    QCOMPARE(bewertung->at("breiten")["A"].get<double>(), 30.0 + 0.7109375);
  }

  void csv_deutsch_data() {
    QTest::addColumn<QString>("trenner");
    QTest::newRow("semicolon") << u";"_s;
    QTest::newRow("comma") << u","_s;
    QTest::newRow("tab") << u"\t"_s;
  }
  void csv_deutsch() {
    QFETCH(QString, trenner);
    LESER_NOETIG();
    bestand_anlegen(db());
    // The separator is a setting in the store and has to be written before the export runs.
    db().einstellung_setzen(u"csv_trenner"_s, trenner);
    QCOMPARE(export_daten::csv_schreiben(db(), ziel(u"alle.csv"_s)), QString());
    const QByteArray bytes = lesen(ziel(u"alle.csv"_s));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.count("\r\n"), 5);
    if (trenner == u","_s) QVERIFY(bytes.contains(",\"1,29\","));  // decimal commas in quotes

    const auto gelesen = tabellenleser::csv_lesen(ziel(u"alle.csv"_s), trenner);
    QVERIFY(gelesen);
    QCOMPARE(gelesen->size(), 5u);
    QStringList kopf;
    for (const Json& z : (*gelesen)[0]) kopf << text_von(z);
    // Row 0 is the header, so zeile 1 is the first source. The title must be in the header,
    // because indexOf() gives -1 for an unknown one and the cast turns that into a huge index.
    const auto feld = [&](int zeile, const QString& titel) {
      return text_von((*gelesen)[std::size_t(zeile)][std::size_t(kopf.indexOf(titel))]);
    };
    QCOMPARE(feld(1, u"Preis"_s), u"1,29"_s);
    QCOMPARE(feld(1, u"MwSt. %"_s), u"7,00"_s);
    QCOMPARE(feld(1, u"Eigene Staffelmenge 1"_s), u"10"_s);
    QCOMPARE(feld(1, u"Bezeichnung"_s), u"Käse, mild"_s);
    // Formula-like texts are inert; numbers, a negative one included, stay numbers.
    QCOMPARE(feld(1, u"Marke"_s), u"'=1+1"_s);
    QCOMPARE(feld(3, u"Bezeichnung"_s), u"'=HYPERLINK(\"http://x.test\",\"a,b\")"_s);
    QCOMPARE(feld(4, u"Abstand zum Günstigsten"_s), u"0,20"_s);
    QCOMPARE(feld(2, u"Vorheriger Preis"_s), QString());

    // The third argument limits the file to marked sources: the header, A-1 at alpha and C-3 make
    // three lines.
    QCOMPARE(export_daten::csv_schreiben(db(), ziel(u"geaendert.csv"_s), true), QString());
    const auto geaendert = tabellenleser::csv_lesen(ziel(u"geaendert.csv"_s), trenner);
    QVERIFY(geaendert);
    QCOMPARE(geaendert->size(), 3u);
    QCOMPARE(text_von((*geaendert)[2][0]), u"C-3"_s);
  }

  // ---- machine-readable CSV ------------------------------------------------------------------

  void zahlregel_data() {
    QTest::addColumn<Wert>("wert");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << Wert(1.5) << u"1.5"_s;
    QTest::newRow("whole") << Wert(2.0) << u"2"_s;
    QTest::newRow("integer") << Wert(qint64(7)) << u"7"_s;
    QTest::newRow("rounded to four") << Wert(12.34567) << u"12.3457"_s;
    QTest::newRow("negative") << Wert(-0.25) << u"-0.25"_s;
    QTest::newRow("zero") << Wert(0.0) << u"0"_s;
    // Rounding to four decimals leaves a negative zero, and its sign must not reach the file as
    // "-0".
    QTest::newRow("tiny negative") << Wert(-0.00001) << u"0"_s;
    // Qt's default number format has six significant digits and would turn this into 1.23457e+06.
    QTest::newRow("large") << Wert(1234567.0) << u"1234567"_s;
    QTest::newRow("null") << Wert() << QString();
    QTest::newRow("empty text") << Wert(u""_s) << QString();
    QTest::newRow("number text") << Wert(u"3.10"_s) << u"3.1"_s;
    QTest::newRow("no number") << Wert(u"abc"_s) << QString();
  }
  void zahlregel() {
    QFETCH(Wert, wert);
    QFETCH(QString, text);
    QCOMPARE(maschinen_csv::zahl(wert), text);
  }

  void maschinen_datei() {
    LESER_NOETIG();
    bestand_anlegen(db());
    // The change mark does not matter here.
    db().con.ausfuehren(u"UPDATE artikel SET geaendert = 0"_s);
    db().con.commit();
    QCOMPARE(maschinen_csv::schreiben(db(), ziel(u"m.csv"_s)), QString());
    const QByteArray bytes = lesen(ziel(u"m.csv"_s));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.startsWith("item_no,description,category,shop,market,url,price,currency,previous_price,"
                             "difference,change_percent,own_price,gap_to_cheapest,factor,status,checked_at,"
                             "action_type\r\n"));
    QCOMPARE(bytes.count("\r\n"), 5);
    // The same count as for "\r\n" shows that no line feed stands without its carriage return.
    QCOMPARE(bytes.count('\n'), 5);
    QVERIFY(bytes.contains(",\"Käse, mild\","));

    const auto gelesen = tabellenleser::csv_lesen(ziel(u"m.csv"_s), u","_s);
    QVERIFY(gelesen);
    QCOMPARE(gelesen->size(), 5u);
    // Joins a row with bars so that one comparison covers all 17 columns; two bars side by side
    // are an empty field.
    const auto zeile = [&](int z) {
      QStringList werte;
      for (const Json& w : (*gelesen)[std::size_t(z)]) werte << text_von(w);
      return werte.join(u'|');
    };
    // The gap is 1.19 - 1.29 = -0.1: this format compares with the plain price and leaves alpha's
    // 0.99 tier aside, where the German table gives 0.20. Status and time stay as stored.
    QCOMPARE(zeile(1), u"A-1|Käse, mild|Molkerei|alpha.de|Standard|https://www.alpha.de/k1|1.29|EUR|1.19|0.1|"
                       "8.4034|1.19|-0.1|1|ok|2026-03-01T14:05:09|promotion"_s);
    // Beta shares the gap of -0.1, since 1.29 is the lower of the two prices. The change is -0.10
    // / 1.59 = -6.2893 %.
    QCOMPARE(zeile(2), u"a-1|Käse, mild|Molkerei|beta.de|Standard|https://www.beta.de/k1|1.49|EUR|1.59|-0.1|"
                       "-6.2893|1.19|-0.1|2.5|ok|2026-03-01T14:06:00|"_s);
    // Never queried, exact formula-like text, a pack factor of 0 read as 1, no "ok" price for
    // the own number: no gap.
    QCOMPARE(zeile(3), u"B-2|=HYPERLINK(\"http://x.test\",\"a,b\")||gamma.de|Standard|https://www.gamma.de/b2||EUR|||"
                       "|3.5||1|neu||"_s);
    // The previous price of 0 is written, but both difference and percentage stay empty, while the
    // German table shows a difference of 2.00. The status "prüfen" keeps the price 2 out of the
    // gap.
    QCOMPARE(zeile(4), u"C-3|Brot||alpha.de|Standard|https://www.alpha.de/c3|2|EUR|0|||2.2||1|prüfen|gestern|"_s);
  }

  // The header line alone, without a byte order mark, compared as raw bytes and so independent of
  // the reader.
  void leerer_bestand_maschinell() {
    QCOMPARE(maschinen_csv::schreiben(db(), ziel(u"m.csv"_s)), QString());
    QCOMPARE(lesen(ziel(u"m.csv"_s)), maschinen_csv::SPALTEN().join(u',').toUtf8() + "\r\n");
  }

  void schreibfehler_data() {
    QTest::addColumn<int>("art");
    QTest::newRow("workbook") << 0;
    QTest::newRow("German CSV") << 1;
    QTest::newRow("machine CSV") << 2;
  }
  // The folder "fehlt" doesn't exist, so none of the three writers can create its file. Each has
  // to report this as a non-empty text, since an empty one means success in the other tests.
  void schreibfehler() {
    QFETCH(int, art);
    bestand_anlegen(db());
    const QString pfad = ziel(u"fehlt/datei"_s);
    const QString fehler = art == 0   ? export_daten::xlsx_schreiben(db(), pfad)
                           : art == 1 ? export_daten::csv_schreiben(db(), pfad)
                                      : maschinen_csv::schreiben(db(), pfad);
    QVERIFY(!fehler.isEmpty());
    QVERIFY(!QFile::exists(pfad));
  }
};

// Provides a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included below because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"

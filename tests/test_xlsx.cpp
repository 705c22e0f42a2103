/*
 * Writes workbooks through xlsx::Mappe and checks what comes out. The main case saves one to a
 * temporary folder, has tabellenleser read it back as JSON and compares names, cells, formats and
 * sheet settings; the other cases check the raw bytes and a path that cannot be written. Writer
 * calls count rows and columns from zero while the JSON uses cell names, so zahl(1, 0, ...) is
 * checked under A2.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "unterstuetzung/tabellenleser.h"
#include "xlsx.h"

using namespace Qt::StringLiterals;
using tabellenleser::Json;

namespace {

// Anything but a string, null included, gives an empty QString, so a wrong type fails the
// comparison instead of throwing from get().
QString text_von(const Json& wert) { return wert.is_string() ? QString::fromStdString(wert.get<std::string>()) : QString(); }

// The const index inserts nothing, so the name must exist in the sheet; A5 is checked with
// contains() first. The reference points into the document passed in.
const Json& zelle(const Json& blatt, const char* name) { return blatt["zellen"][name]; }

}  // namespace

class TestXlsx : public QObject {
  Q_OBJECT

 private slots:
  // One workbook with every feature the exports use, read back by an independent reader.
  void mappe_zurueckgelesen() {
    LESER_NOETIG();
    xlsx::Mappe mappe;
    xlsx::Blatt& blatt = mappe.blatt(u"Daten"_s);
    xlsx::Format kopf;
    kopf.fett = true;
    kopf.schriftgroesse = 11;
    kopf.schriftfarbe = 0xFFFFFF;
    kopf.fuellung = 0x1F6FEB;
    kopf.waagrecht = xlsx::Waagrecht::links;
    kopf.senkrecht = xlsx::Senkrecht::mitte;
    xlsx::Format euro;
    euro.zahlformat = u"#,##0.00 \"€\""_s;
    euro.waagrecht = xlsx::Waagrecht::rechts;
    euro.rahmen_unten = xlsx::Linie::duenn;
    euro.rahmenfarbe = 0xD5DAE2;
    xlsx::Format prozent;
    // Sections for positive, negative and zero values. The negative one writes its own minus, and
    // the quotes make the percent sign plain text, so -8.4 shows as -8.40 % and is not multiplied
    // by 100.
    prozent.zahlformat = u"+0.00\" %\";-0.00\" %\";\"—\""_s;
    xlsx::Format link;
    link.schriftfarbe = 0x0563C1;
    link.unterstrichen = true;
    xlsx::Format blass;
    blass.kursiv = true;
    // Black is the value zero; the check on C3 expects it to be written as a colour and not taken
    // as unset.
    blass.schriftfarbe = 0x000000;

    blatt.text(0, 0, u"Kopf"_s, &kopf);
    blatt.zahl(1, 0, 1234.5, &euro);
    blatt.zahl(1, 1, -8.4, &prozent);
    blatt.text(2, 0, u"=1+1"_s);
    blatt.text(2, 1, u"@SUMME(A1)"_s);
    // XML 1.0 allows the tab but not the control characters 1 and 11, so C3 must read back as abc,
    // tab, d. The literal is split because b and c are hex digits and would join the escapes.
    blatt.text(2, 2, u"a\x01" "b\x0b" "c\td"_s, &blass);
    blatt.link(3, 0, u"https://shop.test/p?a=1&b=2"_s, u"shop.test"_s, &link);
    // This scheme must leave no link behind: B4 keeps its text but is absent from the links.
    blatt.link(3, 1, u"javascript:alert(1)"_s, u"nicht klicken"_s, &link);
    blatt.zahl(4, 0, std::numeric_limits<double>::quiet_NaN(), &euro);
    blatt.spaltenbreite(0, 0, 30);
    blatt.spaltenbreite(1, 2, 14, &prozent);
    blatt.zeilenhoehe(0, 24);
    // One row and three columns stay fixed, so the first cell that scrolls is D2.
    blatt.fixieren(1, 3);
    // First row and column, then last row and column: 0, 0, 3, 2 is A1:C4.
    blatt.autofilter(0, 0, 3, 2);
    blatt.auswahlliste(5, 0, 9, 0, {u"ja"_s, u"nein"_s});
    blatt.ganzzahlbereich(5, 1, 9, 1, 1, 100);
    blatt.gitternetz_ausblenden();
    // Each of the four characters : [ / ] becomes an underscore.
    mappe.blatt(u"Zweites: [a/b]"_s);
    mappe.blatt(u"daten"_s);  // the workbook compares names case-insensitively

    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"t.xlsx"_s);
    // An empty string means success; otherwise it holds the error.
    QCOMPARE(mappe.speichern(pfad), QString());
    const auto gelesen = tabellenleser::xlsx_lesen(pfad);
    QVERIFY(gelesen);
    const Json& b = (*gelesen)["blaetter"][0];
    QCOMPARE(text_von(b["name"]), u"Daten"_s);
    QCOMPARE(text_von((*gelesen)["blaetter"][1]["name"]), u"Zweites_ _a_b_"_s);
    QCOMPARE(text_von((*gelesen)["blaetter"][2]["name"]), u"daten (2)"_s);

    const Json& k = zelle(b, "A1");
    QVERIFY(k["fett"].get<bool>());
    QCOMPARE(k["groesse"].get<double>(), 11.0);
    QCOMPARE(text_von(k["farbe"]), u"FFFFFF"_s);
    QCOMPARE(text_von(k["fuellung"]), u"1F6FEB"_s);
    QCOMPARE(text_von(k["waagrecht"]), u"left"_s);
    QCOMPARE(text_von(k["senkrecht"]), u"center"_s);

    QCOMPARE(text_von(zelle(b, "A2")["typ"]), u"n"_s);
    QCOMPARE(zelle(b, "A2")["wert"].get<double>(), 1234.5);
    QCOMPARE(text_von(zelle(b, "A2")["format"]), u"#,##0.00 \"€\""_s);
    QCOMPARE(text_von(zelle(b, "A2")["waagrecht"]), u"right"_s);
    QCOMPARE(text_von(zelle(b, "A2")["rahmen_unten"]), u"thin"_s);
    QCOMPARE(text_von(zelle(b, "A2")["rahmen_farbe"]), u"D5DAE2"_s);
    QCOMPARE(text_von(zelle(b, "B2")["format"]), u"+0.00\" %\";-0.00\" %\";\"—\""_s);

    // Formula-like text stays a string cell.
    QCOMPARE(text_von(zelle(b, "A3")["typ"]), u"s"_s);
    QCOMPARE(text_von(zelle(b, "A3")["wert"]), u"=1+1"_s);
    QCOMPARE(text_von(zelle(b, "B3")["typ"]), u"s"_s);
    QCOMPARE(text_von(zelle(b, "C3")["wert"]), u"abc\td"_s);
    QVERIFY(zelle(b, "C3")["kursiv"].get<bool>());
    QCOMPARE(text_von(zelle(b, "C3")["farbe"]), u"000000"_s);

    QCOMPARE(text_von(b["links"]["A4"]), u"https://shop.test/p?a=1&b=2"_s);
    QCOMPARE(text_von(zelle(b, "A4")["wert"]), u"shop.test"_s);
    QCOMPARE(text_von(zelle(b, "A4")["unterstrichen"]), u"single"_s);
    QVERIFY(!b["links"].contains("B4"));
    QCOMPARE(text_von(zelle(b, "B4")["wert"]), u"nicht klicken"_s);
    QVERIFY(b["zellen"].contains("A5"));  // not-a-number: an empty cell with its format
    QVERIFY(zelle(b, "A5")["wert"].is_null());

    QCOMPARE(b["breiten"]["A"].get<double>(), 30.0 + 0.7109375);  // Excel adds its padding
    QCOMPARE(text_von(b["spaltenformate"]["B"]), u"+0.00\" %\";-0.00\" %\";\"—\""_s);
    QCOMPARE(b["hoehen"]["1"].get<double>(), 24.0);
    QCOMPARE(text_von(b["fixiert"]), u"D2"_s);
    QCOMPARE(text_von(b["filter"]), u"A1:C4"_s);
    QVERIFY(!b["gitter"].get<bool>());
    QCOMPARE(b["pruefungen"].size(), 2u);
    QCOMPARE(text_von(b["pruefungen"][0]["art"]), u"list"_s);
    QCOMPARE(text_von(b["pruefungen"][0]["bereich"]), u"A6:A10"_s);
    QCOMPARE(text_von(b["pruefungen"][0]["werte"]), u"\"ja,nein\""_s);
    QCOMPARE(text_von(b["pruefungen"][1]["art"]), u"whole"_s);
    QCOMPARE(text_von(b["pruefungen"][1]["werte"]), u"1"_s);
    QCOMPARE(text_von(b["pruefungen"][1]["bis"]), u"100"_s);
  }

  void bytes_ohne_datei() {
    xlsx::Mappe mappe;
    mappe.blatt(u"A"_s).text(0, 0, u"x"_s);
    QString fehler;
    const auto bytes = mappe.bytes(&fehler);
    QVERIFY2(bytes, qPrintable(fehler));
    QVERIFY(bytes->startsWith("PK\x03\x04"));
    QCOMPARE(mappe.bytes(), bytes);  // closed once, same result
  }

  // The folder fehlt does not exist, so saving must return a message and leave no file.
  void schreibfehler_wird_gemeldet() {
    xlsx::Mappe mappe;
    mappe.blatt(u"A"_s);
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(u"fehlt/t.xlsx"_s);
    QVERIFY(!mappe.speichern(pfad).isEmpty());
    QVERIFY(!QFile::exists(pfad));
  }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "test_xlsx.moc"

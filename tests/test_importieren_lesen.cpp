// The import's reading of hostile files, each in a child process whose memory may grow by a
// small multiple of the file's size only: a workbook with one value per row in its last column,
// one with a single value in the sheet's last cell, a CSV of nothing but ";", a CSV with more
// rows than the preview takes, and a file larger than the memory left. Each is read within its
// budget or refused with a German message; none ends the process.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fehler.h"
#include "importieren.h"
#include "unterstuetzung/speichergrenze.h"
#include "ziparchiv.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MIB = 1024 * 1024;

// A workbook of one sheet with these rows (the inner XML of <sheetData>).
void mappe_schreiben(const QString& pfad, const QByteArray& zeilen) {
  ziparchiv::Schreiber zip(pfad);
  zip.daten(u"[Content_Types].xml"_s,
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  zip.daten(u"_rels/.rels"_s,
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.daten(u"xl/workbook.xml"_s,
            "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"Artikel\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.daten(u"xl/_rels/workbook.xml.rels"_s,
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  zip.daten(u"xl/worksheets/sheet1.xml"_s,
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData>" + zeilen + "</sheetData></worksheet>");
  zip.schliessen();
}

const QByteArray KOPF = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>SAP</t></is></c>"
                        "<c r=\"B1\" t=\"inlineStr\"><is><t>Link</t></is></c></row>";

}  // namespace

class TestImportierenLesen : public QObject {
  Q_OBJECT

  QTemporaryDir _ordner;

 private slots:
  void feindliche_dateien_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("budget");  // bytes above the file's size times four; 0: the file's size
    QTest::addColumn<QString>("erwartet");

    {
      QByteArray zeilen = KOPF;
      for (int r = 2; r <= 20001; ++r)
        zeilen += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>" +
                  QByteArray::number(r) + "</v></c></row>";
      mappe_schreiben(_ordner.filePath(u"letzte_spalte.xlsx"_s), zeilen);
      QTest::newRow("je zeile ein wert in der letzten spalte")
          << u"letzte_spalte.xlsx"_s << 32 * MIB << u"20000 Zeilen, zuletzt 20001 in Spalte 16384"_s;
    }
    mappe_schreiben(_ordner.filePath(u"letzte_zelle.xlsx"_s),
                    KOPF + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>");
    QTest::newRow("ein wert in der letzten zelle")
        << u"letzte_zelle.xlsx"_s << 16 * MIB << u"1 Zeilen, zuletzt 7 in Spalte 16384"_s;

    // Written in pieces: a large buffer freed here would be memory the child reuses unseen.
    {
      QFile datei(_ordner.filePath(u"semikolons.csv"_s));
      QVERIFY(datei.open(QIODevice::WriteOnly));
      const QByteArray stueck(64 * 1024, ';');
      for (int i = 0; i < 128; ++i) datei.write(stueck);
    }
    QTest::newRow("nur semikolons") << u"semikolons.csv"_s << 32 * MIB
                                    << u"Eine Zeile der Datei hat zu viele Spalten (höchstens 16.384)."_s;

    {
      QFile datei(_ordner.filePath(u"zeilen.csv"_s));
      QVERIFY(datei.open(QIODevice::WriteOnly));
      datei.write("SAP;Link\n");
      for (int r = 1; r <= 400000; ++r) {
        const QByteArray n = QByteArray::number(r).rightJustified(6, '0');
        datei.write("N-" + n + ";https://shop.test/p/" + n + "\n");
      }
    }
    QTest::newRow("mehr zeilen als die vorschau fasst")
        << u"zeilen.csv"_s << 32 * MIB << u"Die Datei hat zu viele Zeilen (höchstens 100.000)."_s;
    // The same file with less memory than its text needs: a message, not the end.
    QTest::newRow("zu wenig speicher") << u"zeilen.csv"_s << qint64(0)
                                       << u"Für diese Datei reicht der Arbeitsspeicher nicht."_s;
  }
  void feindliche_dateien() {
    QFETCH(QString, name);
    QFETCH(qint64, budget);
    QFETCH(QString, erwartet);
    const QString pfad = _ordner.filePath(name);
    const qint64 groesse = QFileInfo(pfad).size();
    const Kindlauf lauf = im_kind(pfad, budget ? 4 * groesse + budget : groesse);
    QVERIFY2(lauf.beendet, qPrintable(lauf.text));
    QCOMPARE(lauf.text, erwartet);
  }
};

namespace {

// The child's piece: reads the file as the import does and says what came of it.
QString lesen(const QString& pfad) {
  try {
    const importieren::Tabellendatei datei = importieren::datei_lesen(pfad);
    const importieren::Zellenzeile& letzte = datei.zeilen.back();
    return u"%1 Zeilen, zuletzt %2 in Spalte %3"_s.arg(datei.zeilen.size())
        .arg(importieren::zelltext(letzte[letzte.size() - 1]))
        .arg(letzte.size());
  } catch (const Meldungsfehler& f) {
    return f.meldung();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = als_kind_ausfuehren(argc, argv, lesen); code >= 0) return code;
  QCoreApplication anwendung(argc, argv);
  TestImportierenLesen test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_importieren_lesen.moc"

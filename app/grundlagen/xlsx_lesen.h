#pragma once
// The XLSX reader of imported workbooks (.xlsx, .xlsm): the active sheet's stored cell values,
// over libzip and QXmlStreamReader. A formula gives its last calculated value, a number cell
// stays a number and a number in a date format becomes a date.
//
// Workbooks come from outside: a part with a document type declaration is refused (so no
// entity is ever expanded), and the archive's entry count, every entry's uncompressed size,
// their sum and the number of cells have caps. The reader never follows a relationship out of
// the archive.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace xlsx {

struct Zellwert {
  enum class Art { leer, text, zahl, wahrheit, datum, fehler };
  Art art = Art::leer;
  QString text;       // text; the error's code ("#DIV/0!") for fehler
  double zahl = 0.0;  // zahl; 1 or 0 for wahrheit
  QDateTime datum;    // datum, local time without zone

  bool leer() const { return art == Art::leer; }
  static Zellwert als_text(const QString& text) { return {Art::text, text, 0.0, {}}; }
  static Zellwert als_zahl(double zahl) { return {Art::zahl, {}, zahl, {}}; }
};

// Cells of one row from column A on; an empty cell is Art::leer.
using Zellenzeile = std::vector<Zellwert>;

struct Lesegrenzen {
  qint64 datei = 100LL * 1024 * 1024;    // bytes of the workbook file
  int eintraege = 10000;                 // archive entries
  qint64 eintrag = 64LL * 1024 * 1024;   // uncompressed bytes of one part read
  qint64 gesamt = 256LL * 1024 * 1024;   // uncompressed bytes of all parts read
  qint64 zellen = 5'000'000;             // cells and shared strings
};

struct Blattinhalt {
  QString name;
  // Rows from row 1 on, placed by their references: a row missing in the file is empty here.
  std::vector<Zellenzeile> zeilen;
};

// The active sheet of a workbook in memory; nothing, with the German reason in `fehler`, for
// a file that is no workbook, is damaged or breaks a cap.
std::optional<Blattinhalt> aktives_blatt(const QByteArray& mappe, QString* fehler = nullptr,
                                         const Lesegrenzen& grenzen = {});
// The same for a file; a file that cannot be opened gives the system's reason.
std::optional<Blattinhalt> aktives_blatt_lesen(const QString& pfad, QString* fehler = nullptr,
                                               const Lesegrenzen& grenzen = {});

// A date from a stored serial number (days since 1900 with its leap-year quirk, or since 1904).
QDateTime datum_aus_seriell(double seriell, bool ab_1904 = false);
// Whether a number format shows a date or time (built-in id or format code).
bool datumsformat(int format_id, const QString& formatcode);

}  // namespace xlsx

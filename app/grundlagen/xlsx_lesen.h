#pragma once
// The XLSX reader of imported workbooks (.xlsx, .xlsm): the active sheet's stored cell values,
// over libzip and QXmlStreamReader. A formula gives its last calculated value, a number cell
// stays a number and a number in a date format becomes a date.
//
// Workbooks come from outside: a part with a document type declaration is refused (so no
// entity is ever expanded), and the archive's entry count, every entry's uncompressed size,
// their sum and the number of cells have caps. The reader never follows a relationship out of
// the archive. Only cells that hold a value take memory: a sheet with one value per row in its
// last column, or a single value at its last row, stays as small as its values.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <optional>
#include <utility>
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

// The cells of one row from column A on. Read like a vector of cells (an empty cell is
// Art::leer), held as the cells that have a value with their column only.
class Zellenzeile {
 public:
  using Belegt = std::pair<std::size_t, Zellwert>;

  // 1 + the last column set or appended; 0 for a row without cells.
  std::size_t size() const { return _breite; }
  bool empty() const { return _breite == 0; }
  // The cell of a column (from 0); an empty cell where the row holds none.
  const Zellwert& operator[](std::size_t spalte) const;
  // The next column; an empty cell takes its place without memory.
  void push_back(Zellwert wert) { setzen(_breite, std::move(wert)); }
  // A column right of every column set so far.
  void setzen(std::size_t spalte, Zellwert wert);
  // The cells with a value and their columns, left to right.
  const std::vector<Belegt>& belegt() const { return _zellen; }

 private:
  std::vector<Belegt> _zellen;
  std::size_t _breite = 0;
};

struct Lesegrenzen {
  qint64 datei = 100LL * 1024 * 1024;    // bytes of the workbook file
  int eintraege = 10000;                 // archive entries
  qint64 eintrag = 64LL * 1024 * 1024;   // uncompressed bytes of one part read
  qint64 gesamt = 256LL * 1024 * 1024;   // uncompressed bytes of all parts read
  qint64 zellen = 5'000'000;             // cells with a value, and shared strings
  qint64 zeilen = 1'048'576;             // rows with a value
};

struct Blattzeile {
  int nummer = 0;  // as in the sheet, from 1
  Zellenzeile zellen;
};

struct Blattinhalt {
  QString name;
  // The rows that hold a value, by their references in ascending order; a row without one is
  // missing here, so its number is the only witness of the gap.
  std::vector<Blattzeile> zeilen;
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

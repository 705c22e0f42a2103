#pragma once
// The CSV writer of every file export and the reader of imported files. The writer: delimiter
// ";", "," or TAB, a field quoted only when it holds the delimiter, a double quote, CR or LF
// (inner quotes doubled), records ended by CR LF, UTF-8 with or without a byte-order mark.
//
// A cell is either text or a number that the caller has already put into its text form (the
// German files and the machine file write numbers differently). The distinction matters for
// files a spreadsheet opens: with `formeln_entschaerfen` a text cell that begins with "=", "+",
// "-" or "@" gets a leading apostrophe, so a value scraped from a shop page is never taken as
// a formula, while numbers (a negative amount among them) stay numbers.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace csv {

struct Zelle {
  QString text;
  bool zahl = false;  // a number in its final text form: never neutralised

  static Zelle als_text(const QString& text) { return {text, false}; }
  static Zelle als_zahl(const QString& text) { return {text, true}; }
};

using Zeile = std::vector<Zelle>;

struct Optionen {
  QChar trenner = QLatin1Char(';');  // ';', ',' or '\t'
  bool bom = true;
  bool formeln_entschaerfen = false;
};

// The delimiter a stored setting names: ",", a tab character (or the word "TAB"/"Tabulator")
// and ";" as they are; empty and anything else give ";".
QChar trenner_aus_einstellung(const QString& wert);

// One field as written, quoted when needed.
QString feld(const Zelle& zelle, const Optionen& optionen);

// The whole file. A delimiter other than the three above is taken as ";".
QByteArray schreiben(const std::vector<Zeile>& zeilen, const Optionen& optionen);
// The same for rows of text cells only.
QByteArray schreiben(const std::vector<QStringList>& zeilen, const Optionen& optionen);

// Writes `inhalt` to `pfad` through the file writer: the old file stays on any failure.
// Returns the empty text on success, else the reason (dateischreiber::voll_text() for a full
// disk, else the system's error text).
QString datei_schreiben(const QString& pfad, const QByteArray& inhalt);

// ---- reading ----
//
// Files from outside: UTF-8 only (a leading byte-order mark is skipped, invalid UTF-8 is an
// error), the dialect guessed from the first PROBE characters, quoted fields may hold line
// breaks. Blank lines give no record. Time stays linear in the file's length; records, fields
// and the fields of one record are counted as they are read, and reading stops at a cap before
// anything past it is built, so memory stays within a small multiple of the file's size.

inline constexpr int PROBE = 4096;
inline constexpr qint64 LESEGRENZE_BYTES = 64 * 1024 * 1024;
inline constexpr qint64 LESEGRENZE_ZEILEN = 1'000'000;
inline constexpr qint64 LESEGRENZE_FELDER = 5'000'000;  // of all records together
inline constexpr qint64 LESEGRENZE_SPALTEN = 16'384;    // of one record, as many as a sheet has columns

struct Lesegrenzen {
  qint64 bytes = LESEGRENZE_BYTES;
  qint64 zeilen = LESEGRENZE_ZEILEN;
  qint64 felder = LESEGRENZE_FELDER;
  qint64 spalten = LESEGRENZE_SPALTEN;
};

struct Dialekt {
  QChar trenner = QLatin1Char(';');
  QChar quote = QLatin1Char('"');
  bool doppelt = true;     // a quote inside a quoted field is doubled; false: escaped by a backslash
  bool erkannt = false;    // false: nothing pointed to a delimiter, the standard was taken
};

// Guesses delimiter (";", "," or TAB), quote character and quote escaping from the start of a
// text; the defaults above when nothing points anywhere.
Dialekt dialekt_erkennen(QStringView probe);

// The records of a short text (a sample) in that dialect, up to the caps. An unterminated
// quoted field runs to the end.
std::vector<QStringList> zerlegen(QStringView text, const Dialekt& dialekt);

// Takes each record as soon as it is complete, so a caller keeps only what it needs of it.
using Satzziel = std::function<void(QStringList&& satz)>;

// Decodes and splits a file's bytes, handing every record to `ziel`; false, with the German
// reason in `fehler`, for text that is not UTF-8, past a cap or beyond the memory at hand.
// The records handed over before a failure are the file's first ones.
bool lesen(const QByteArray& inhalt, const Satzziel& ziel, QString* fehler = nullptr, const Lesegrenzen& grenzen = {});
// The same for a file; a file that cannot be opened gives the system's reason.
bool datei_lesen(const QString& pfad, const Satzziel& ziel, QString* fehler = nullptr,
                 const Lesegrenzen& grenzen = {});

// All records at once; nothing on a failure.
std::optional<std::vector<QStringList>> lesen(const QByteArray& inhalt, QString* fehler = nullptr);
std::optional<std::vector<QStringList>> datei_lesen(const QString& pfad, QString* fehler = nullptr);

}  // namespace csv

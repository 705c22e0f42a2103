#pragma once
// The CSV writer of every file export: delimiter ";", "," or TAB, a field quoted only when it
// holds the delimiter, a double quote, CR or LF (inner quotes doubled), records ended by CR LF,
// UTF-8 with or without a byte-order mark.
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

// Writes `inhalt` to `pfad` through a temporary file that replaces the target only when
// complete. Returns the empty text on success, else the system's error text.
QString datei_schreiben(const QString& pfad, const QByteArray& inhalt);

}  // namespace csv

#pragma once
// The machine-readable CSV for merchandise-management systems and scripts: one row per source
// under seventeen fixed English column names, numbers with a decimal point, the stored ISO
// times, UTF-8 without byte-order mark, delimiter ",", CR LF. Its form never changes, and
// its values are written exactly as they are: unlike the German files, a text that begins
// with "=" keeps that character, since a program reading the file needs the value itself.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class Datenbank;
class Wert;

namespace maschinen_csv {

// The column names, in their order; never translated.
const QStringList& SPALTEN();

// The number rule: no value or the empty text gives the empty field, anything else as a number
// with four decimals and a point, trailing zeros and then a trailing point removed (1.5, 2,
// 12.3457, -0.25); a value that is not a number gives the empty field.
QString zahl(const Wert& wert);

// The rows after the header, in the order of alle_artikel.
std::vector<QStringList> zeilen(Datenbank& db);

// The empty text on success, else the system's reason.
QString schreiben(Datenbank& db, const QString& ziel);

}  // namespace maschinen_csv

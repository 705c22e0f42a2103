#pragma once
// The full data export: every source of the store in one row with its article's master data,
// its group's comparison figures, own and retailer tiers, the last values of its fields, its
// status and its last query, written as a formatted workbook or as German CSV. The menu
// commands of the main window and the automatic export after a run call the same writers, so
// both give the same file for the same store.

#include <QString>
#include <QStringList>
#include <set>
#include <variant>
#include <vector>

class Datenbank;

namespace xlsx {
class Mappe;
struct Format;
}  // namespace xlsx

namespace export_daten {

// A value of the table: an amount or rate, a whole number (own tier quantities), or a text;
// the empty text where there is no value.
using Exportwert = std::variant<QString, double, qint64>;
using Exportzeile = std::vector<Exportwert>;

struct Exporttabelle {
  QStringList kopf;
  std::vector<Exportzeile> zeilen;  // in the order of alle_artikel, each as long as kopf
  std::set<QString> zahlenspalten;  // titles of the columns holding amounts or rates
  std::vector<bool> geaendert;      // per row: the source carries the change mark
};

Exporttabelle exportdaten(Datenbank& db);

// Writers: the empty text on success, else the system's reason.
QString xlsx_schreiben(Datenbank& db, const QString& ziel);
// With `nur_geaendert` only the rows of sources carrying the change mark. The delimiter comes
// from setting csv_trenner. Text cells that a spreadsheet would take for a formula get a
// leading apostrophe; numbers stay numbers.
QString csv_schreiben(Datenbank& db, const QString& ziel, bool nur_geaendert = false);

// The evaluation sheet, appended to `mappe` with the data sheet's header style.
void excel_auswertung(Datenbank& db, xlsx::Mappe& mappe, const xlsx::Format& kopf);

}  // namespace export_daten

#pragma once
// The list export: the article list exactly as the user sees it at that moment (visible
// columns in their on-screen order, the cell texts as shown, opened groups' source rows
// included) as CSV or as a workbook. It reads only the list widget, never the store.

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

class QTableWidget;

namespace listenexport {

struct Liste {
  QStringList kopf;
  std::vector<QStringList> zeilen;  // each as long as kopf
};

// Reads the list. `titel` are the current view's column titles; `haken` is the check-box
// column (never exported), `preisspalte` the column whose cells may carry an offer kind after
// "·" (that kind goes to an appended column "Aktionsart" when the price column is shown).
// Tree marks leading a cell are stripped, and the own-price cells lose " netto"/" brutto".
Liste wie_angezeigt(const QTableWidget& tabelle, const QStringList& titel, int haken, int preisspalte);

// Writers: the empty text on success, else the system's reason. The CSV carries a byte-order
// mark and neutralises formula-like text cells with a leading apostrophe.
QString csv_schreiben(const Liste& liste, const QString& ziel, QChar trenner);
QString xlsx_schreiben(const Liste& liste, const QString& ziel);

}  // namespace listenexport

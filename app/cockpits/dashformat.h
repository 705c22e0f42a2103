#pragma once
// The dashboard's shared formatting: amount and percentage texts, and the bare and compact
// tables its tiles and lists are built from.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include <vector>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QWidget;
struct Farben;

namespace dashformat {

// "—" for a missing value, else the German amount, a blank and "€" (1234.5 → "1.234,50 €").
QString geld(std::optional<double> wert);

// "—" for a missing value, else sign, one decimal with a point, a no-break space and "%"
// (5 → "+5.0 %", -12.34 → "-12.3 %"). Halves round to the even neighbour.
QString proz(std::optional<double> wert);

// Sign and one decimal with a point (halves to even): "+5.0", "-12.3"; a value that rounds to
// zero reads "+0.0", never "-0.0".
QString mit_vorzeichen(double wert);
// A fixed-point text that reads as zero loses its minus ("-0.0" → "0.0", "-0,0" → "0,0").
QString null_ohne_minus(QString text);

// A label showing the text as plain text (names from data never become markup), styled by its
// role; an empty role sets none.
QLabel* beschriftet(const QString& text, const QString& rolle, bool umbruch = false);

// The cockpits' filter bar: a frame of role "filterleiste" holding one captioned combo box per
// name, in order, then a stretch; the caller adds its buttons to `reihe`.
struct Filterleiste {
  QFrame* rahmen = nullptr;
  QHBoxLayout* reihe = nullptr;
  std::vector<QComboBox*> felder;
};
Filterleiste filterleiste(const QStringList& namen);

// A bare table with the given column titles and no rows: read-only, no selection, no focus,
// row numbers hidden, alternating row colours, header sections sized to their contents with
// the last one stretched, no grid, no horizontal scroll bar, no word wrap, elided at the right.
// Its colours come from the application stylesheet.
QTableWidget* tabelle(const QStringList& spalten, const Farben& farben, QWidget* eltern = nullptr);

// Sets the row count to the number of rows and puts every value into its cell as text; cells
// from column rechts_ab on are right-aligned and vertically centred.
void tab_fuellen(QTableWidget* tab, const QList<QStringList>& zeilen, int rechts_ab = 3);

// Sizes every row to its contents and fixes the table's height at header height + 6 + the sum
// of the row heights (expanding sideways, fixed vertically), so it never scrolls vertically.
// Returns that height.
int kompakt_machen(QTableWidget* tab);

// The compact table: without rows a hint label showing leer (or "Keine Daten im Zeitraum."),
// otherwise a filled table of fixed height. With a stretch column, that column takes the
// remaining width instead of the last one.
QWidget* tab_widget(const QStringList& spalten, const QList<QStringList>& zeilen, const Farben& farben,
                    int rechts_ab = 3, const QString& leer = {}, std::optional<int> stretch_spalte = std::nullopt,
                    QWidget* eltern = nullptr);

}  // namespace dashformat

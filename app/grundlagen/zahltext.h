#pragma once
// Number text and rounding. Halves round to the even neighbour; fixed-point texts come
// from snprintf (correctly rounded from the binary value), never from QString::number.

#include <QString>
#include <optional>

namespace zahltext {

// Rounds to `stellen` decimal places; an exact half goes to the even neighbour.
double runden(double wert, int stellen);

// Rounds to a whole number, halves to even (2.5 → 2, 3.5 → 4).
double runden_ganz(double wert);

// Fixed-point text with a point, as "%.{stellen}f" ("-3.50").
QString fest(double wert, int stellen);

// General format with `signifikant` significant digits, as "%.{n}g" ("1.23457e+06", "0.5").
QString allgemein(double wert, int signifikant = 6);

// A whole number with points between thousands, as German text writes it ("100.000").
QString tausender(qint64 zahl);

// Strict decimal reading with a point: optional sign, digits, fraction and exponent; the
// whole text must be the number. Infinity and not-a-number spellings are refused.
std::optional<double> lesen(const QString& text);

// A percentage in German notation with one decimal: "12,5 %", with sign "+10,2 %", "−5,0 %"
// (U+2212); nothing gives "—". Rounded from the binary value, halves to even.
QString prozent_de(std::optional<double> wert, bool mit_vorzeichen = false);

}  // namespace zahltext

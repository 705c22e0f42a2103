#pragma once
// Reading a product's content from its name or content text ("12 x 0,5 l", "6er Pack 1,5 l",
// "2,5 kg", "10 Stück") as an amount in a base unit, so that pack sizes can be told apart and
// packs of different make-up compared by their total. Pure functions; any thread.

#include <QMap>
#include <QString>
#include <optional>
#include <utility>

namespace einheiten {

// Base units.
extern const QString GEWICHT;  // "g"
extern const QString VOLUMEN;  // "ml"
extern const QString STUECK;   // "stk"
extern const QString LAENGE;   // "m"
extern const QString FLAECHE;  // "m2"

struct Einheit {
  QString basis;
  double faktor = 1.0;  // to the base unit
};

// Unit word (lower case) → base unit and factor.
extern const QMap<QString, Einheit>& EINHEITEN;
// Base unit → display unit ("g" → "kg") and the divisor to that display unit.
extern const QMap<QString, QString>& BASIS_NAME;
extern const QMap<QString, double>& BASIS_FAKTOR;

struct Inhalt {
  double menge = 0.0;  // amount per single pack
  QString einheit;     // unit word as written, lower-cased
  QString basis;       // base unit
  int gebinde = 1;     // number of single packs
  double gesamt = 0.0; // menge × factor × gebinde, in the base unit
  QString text;        // the part of the input that was read, trimmed
};

std::optional<Inhalt> inhalt_lesen(const QString& text);

// The amount grammar shared by every reader of quantities: the pattern of one amount (one
// capture group, thousands groups included) and the value of a text it matched.
QString menge_muster();
std::optional<double> menge_lesen(const QString& roh);

// Smaller total over larger, rounded to 4 places; 0.0 when not comparable.
double mengen_aehnlichkeit(const std::optional<Inhalt>& a, const std::optional<Inhalt>& b);

// Both present and with the same base unit.
bool vergleichbar(const std::optional<Inhalt>& a, const std::optional<Inhalt>& b);

// "12 × 0,5 l", "2,5 kg"; "" for none.
QString als_text(const std::optional<Inhalt>& inhalt);

// Price per display unit and its label ("€/kg"), unrounded; (null, "") when there is none.
std::pair<std::optional<double>, QString> grundpreis(std::optional<double> preis, const std::optional<Inhalt>& inhalt);

}  // namespace einheiten

#pragma once
// The quantities a product name states, beside its content: capacities, screen sizes,
// strengths, shares, lengths and the like ("128 GB", "12,9 Zoll", "18 V", "5000 mAh", "3,5 %",
// "7 mm"), read with the content reader's amount grammar and converted to one base unit per
// kind, so that two names can be compared by value however they write it ("1 TB" is
// "1000 GB", "2500 g" is "2,5 kg"). Pure functions; any thread.

#include <QString>
#include <vector>

namespace groessen {

// Kinds beside the content base units of einheiten ("g", "ml", "stk", "m", "m2").
inline const QString SPEICHER = QStringLiteral("speicher");  // GB
inline const QString ZOLL = QStringLiteral("zoll");
inline const QString LEISTUNG = QStringLiteral("leistung");  // W
inline const QString SPANNUNG = QStringLiteral("spannung");  // V
inline const QString LADUNG = QStringLiteral("ladung");      // mAh
inline const QString ENERGIE = QStringLiteral("energie");    // Wh
inline const QString FREQUENZ = QStringLiteral("frequenz");  // Hz
inline const QString ANTEIL = QStringLiteral("prozent");

struct Groesse {
  QString art;      // the kind: a content base unit or one of the kinds above
  double wert = 0;  // in the kind's base unit, a pack multiplied out ("6 x 1,5 l" is 9000 ml)
  QString einheit;  // the unit word, lower case
  QString text;     // as written, trimmed
};

struct Lesung {
  std::vector<Groesse> groessen;  // in text order
  // The text with every quantity, pack count ("6er") and price blanked out, in place, so
  // that what is left are the words and the model numbers.
  QString rest;
};

Lesung lesen(const QString& text);

// True when two quantities of one kind are the same: they agree to rounding, or, for storage
// written in two units, to the step between decimal and binary units ("1024 MB", "1 GB"); in
// one unit "500 GB" and "512 GB" stay two sizes.
bool gleich(const Groesse& a, const Groesse& b);

}  // namespace groessen

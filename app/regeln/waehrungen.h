#pragma once
// Currency tokens of price text and the code each one names. A bare "$" is the US dollar; a
// dollar sign with a country's letters attached or beside it ("CA$", "AU $", "$U", "NZD $"),
// or an ISO code, names that country's currency. Pure functions; any thread.

#include <QString>
#include <QStringView>

namespace waehrungen {

// Pattern text of one token, for a case-insensitive Unicode pattern (the parts whose case
// matters switch it off themselves). Every match is a token that deuten() reads.
QString muster();

// A currency sign standing alone (€, £, $ not closing a country's letters), for rewriting
// cents set after the sign ("35€ 99").
QString zeichen_muster();

struct Deutung {
  QString code;            // ISO code; empty for another country's currency that has no code here
  bool allgemein = false;  // the bare "$": a more specific token beside the amount wins
};

// What a token matched by muster() names.
Deutung deuten(QStringView token);

}  // namespace waehrungen

#pragma once
// The records a query run hands on per source: its work item and the outcome of each field.
// They have a header of their own because the run and the evidence builder both read them.

#include "db.h"

#include <QString>
#include <optional>
#include <vector>

// One work item of a run.
struct Posten {
  Quelle artikel;              // the source's row of table artikel, as before this run
  std::vector<Zeile> felder;   // its rows of table feld in stored order (quick mode: price fields)
  QString profil = QStringLiteral("Standard");
};

// The outcome of one field.
struct Feldergebnis {
  qint64 feld_id = 0;
  QString wert;                      // the text read, empty when nothing was read
  std::optional<double> zahl;        // the verified price (price fields with status "ok" only)
  std::optional<QString> waehrung;   // currency of the verified price
  QString status;
  QString ausweichweg;               // the way that worked when it was not the first one

  bool operator==(const Feldergebnis&) const = default;
};

// The extra entry "__aktion__": offer and tier texts of the page's product data, empty when
// absent. It stands for status "ok", empty value, no number, no currency, no fallback.
struct Zusatzeintrag {
  QString streichpreis, aktion_text, staffel, staffelpreis, staffelmenge;

  bool operator==(const Zusatzeintrag&) const = default;
};

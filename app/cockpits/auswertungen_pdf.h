#pragma once
// What the dashboard's slide report computes before it paints: the figures of the overview,
// the rows of the most conspicuous records and the file base name. Free of widgets, so the
// rules can be checked without drawing a page.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "benachrichtigungen.h"
#include "db.h"

namespace auswertungen_pdf {

// Report page: 338.667 × 190.5 mm (960 × 540 pt) at 120 dpi, painted in 1600 × 900 units.
inline constexpr int AUFLOESUNG = 120;
inline constexpr double SEITE_BREITE_MM = 338.667;
inline constexpr double SEITE_HOEHE_MM = 190.5;
inline constexpr int BREITE = 1600;
inline constexpr int HOEHE = 900;
inline constexpr int ZEILEN_JE_SEITE = 11;

struct Kennzahlen {
  qint64 quellen_gesamt = 0;
  qint64 quellen_aktiv = 0;
  double abdeckung = 0.0;  // percent of active sources with an attempt
  double quote = 0.0;      // success rate, 0 without attempts
  int markt_kritisch = 0;  // details at least 20 % off the median
  int bewegung_kritisch = 0;  // events of at least 20 %, counted one by one
  int auffaellig = 0;
};
Kennzahlen kennzahlen(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                      const Zuverlaessigkeitsergebnis& health, qint64 quellen_gesamt);

// One row of the conspicuous-records table: nine cells, the last the status word (translated).
using Auffaelligkeit = QStringList;
// Events first (list order), then market details without an event and at least 10 % off; the
// single "Keine Auffälligkeiten im Zeitraum" row when there is nothing.
std::vector<Auffaelligkeit> auffaelligkeiten(const Marktpositionsergebnis& mp,
                                             const std::vector<Preisereignis>& ereignisse);

// "—" for an empty text.
QString oder_strich(const QString& text);

// Palette key of a status word: "fehler", "warn", "gut" or "akzent".
QString statusfarbe(const QString& wort);

// "lumeranthe_<title>_<yyyy-MM-dd>": non-letters and non-digits become "_", trimmed of "_",
// lower-cased, "auswertung" when nothing is left.
QString dateibasis(const QString& titel, const QDate& heute);

}  // namespace auswertungen_pdf

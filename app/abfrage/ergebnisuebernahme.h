#pragma once
// The run's acceptance rule: what one source's field outcomes become in the store. A price
// that jumps further than the threshold from the last one is held as "prüfen" unless a
// reference confirms it; a fallback that delivered the final value becomes the main way; the
// price fields fold into the source's price and status; promotion and tier texts become the
// promotion finding. The plausibility findings over all sources are worked out here too. No
// widgets: the window only shows what these decide.

#include <QString>

#include <vector>

#include "db.h"
#include "verbindung.h"

namespace ergebnisuebernahme {

inline const QString PRUEFEN = QStringLiteral("prüfen");

// A problem text: the source's last read failed (any status but "ok", "neu", "prüfen" and empty).
bool lesefehler(const QString& status);

}  // namespace ergebnisuebernahme

// What the plausibility findings are made of, for one mark of the store: everything but the
// texts and the part that depends on the clock.
struct Pruefvorrat {
  const Datenbank* datenbank = nullptr;
  Verbindung::Stand stand;

  // 1. The largest unusual price change (the earliest in list order among equals).
  int preis_auffaellig = 0;
  QString preis_name, preis_zeitpunkt;
  double preis_aenderung = 0.0;
  // 2. The seconds of every readable last query, ascending, and the oldest's domain and stamp
  // (the earliest in list order among equals): how many lie more than a day before now follows
  // by binary search, and the oldest is always the first.
  std::vector<qint64> abfragen;
  QString aelteste_domain, aelteste_zeitpunkt;
  // 3. Sources without a price location.
  qint64 ohne_preisstelle = 0;
  // 4. Sources whose last read failed (a status other than "ok", "neu" and "prüfen"): their
  // number and the one whose last price reading lies furthest back (none at all counts as
  // furthest; the earliest in list order among equals), with its status and that reading's time.
  qint64 lesefehler = 0;
  QString fehler_domain, fehler_status, fehler_preis_vom, fehler_zeitpunkt;

  bool gilt_fuer(const Datenbank* db, const Verbindung::Stand& jetzt) const {
    return datenbank == db && stand == jetzt;
  }
  // Fills parts 1, 2 and 4 from `quellen` (all sources of the store) and the store's history.
  void bauen(Datenbank& db, const std::vector<Quelle>& quellen);
};

#pragma once
// The run's acceptance rule: what one source's field outcomes become in the store. A price
// that jumps further than the threshold from the last one is held as "prüfen" unless a
// reference confirms it; a fallback that delivered the final value becomes the main way; the
// price fields fold into the source's price and status; promotion and tier texts become the
// promotion finding. The plausibility findings over all sources are worked out here too. No
// widgets: the window only shows what these decide.

#include <QString>

#include <optional>
#include <vector>

#include "db.h"
#include "laufposten.h"
#include "price_parse.h"
#include "verbindung.h"

struct Laufbuch;

namespace ergebnisuebernahme {

inline const QString PRUEFEN = QStringLiteral("prüfen");

// A reference within 0.5 % confirms a jump.
inline constexpr double BESTAETIGT_BIS = 0.005;

// The stored threshold in percent, as the settings dialog shows it: a whole number up to its
// maximum (0 included), the default otherwise. The run and the plausibility findings read it
// alike.
int pruefschwelle_prozent(Datenbank& db);

// The run's threshold in percent; 0 when the check is switched off.
double pruefschwelle(Datenbank& db);

// The jump from `letzte` to `neu` in percent when it lies above `schwelle`; none within it,
// with the check off (0) or without a last price other than 0.
std::optional<double> sprung(double neu, std::optional<double> letzte, double schwelle);

// Whether `neu` lies within BESTAETIGT_BIS of one of the references (those above 0 only).
bool bestaetigt(double neu, const std::vector<double>& bezuege);

// The line the run's warning shows for a refused jump: "Preis: 10,00 → 13,50 (35 %)".
QString sprunghinweis(const QString& name, double letzte, double neu, double abweichung);

// One known field's outcome once the rule has judged it.
struct Feldausgang {
  Feldergebnis ergebnis;  // its status may have become PRUEFEN
  bool preisfeld = false;
};

// The source's price, currency, raw text and status from its judged fields in field order:
// the first price field with a final number gives them; a held jump makes the status PRUEFEN
// unless a price was taken; else the first price field's status; without any price field,
// the first status other than "ok" of any field, or "ok".
struct Preisstand {
  std::optional<double> preis;
  QString waehrung, rohtext, status;
  bool operator==(const Preisstand&) const = default;
};
Preisstand preisstand(const std::vector<Feldausgang>& ausgaenge);

// The promotion finding of a source's price and the page's offer and tier texts.
price_parse::Aktionsbefund aktion(std::optional<double> preis, const std::optional<Zusatzeintrag>& zusatz);

// A product image address worth storing: trimmed, absolute http(s) with a host and at most
// 2000 code points (a cut address is a broken one); none otherwise.
std::optional<QString> bildadresse(const QString& text);
// Takes over the image address a run read for a source: stores it (without committing, so it
// goes with the source's other writes) when it is worth storing and differs from the stored
// one, and gives it back then; none otherwise. An unusable read never clears a stored image.
std::optional<QString> bild_uebernehmen(Datenbank& db, qint64 artikel_id, const QString& gelesen);
// The same with the source as the caller has just read it.
std::optional<QString> bild_uebernehmen(Datenbank& db, qint64 artikel_id, const Quelle& quelle,
                                       const QString& gelesen);

// What became of one source's result.
struct Uebernahme {
  bool gespeichert = false;        // the result is in the store
  bool datentraeger_voll = false;  // the store's disk ran full: the run stops here
  QString neues_bild;              // an image address stored just now, whose preview is wanted
};

// Judges the field outcomes of one source, stores them with the source's result and history
// row (evidence and the image address alongside) and counts them in the run's tally. A store
// failure rolls the source's writes back and counts it as a problem, unless the disk is full.
Uebernahme uebernehmen(Datenbank& db, Laufbuch& buch, qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                       const std::optional<Zusatzeintrag>& zusatz, const std::optional<Preisbeleg>& beleg);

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

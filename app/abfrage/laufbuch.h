#pragma once
// The bookkeeping of one query run, kept by the main window from the run's start to its end:
// what the run was asked to do, what became of each source, and the estimate of the time
// left. It holds no widgets and no store, so the window only puts its answers on the screen.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "laufposten.h"
#include "rueckgaengig.h"

struct Schritt;

namespace laufbuch {

// Seconds on a monotonic clock.
double monoton_s();
// "ca. 50 Sek. verbleibend" / "ca. 3 Min. verbleibend" for an estimate in seconds.
QString restzeit_text(double rest_s);
// "1 Artikel mit geändertem Wert", "{n} Artikel mit geändertem Wert".
QString geaendert_text(qint64 anzahl);
// The undo step's description of a run over `quellen` sources of `artikel` own articles:
// "Abfrage von {n} Quellen ({m} Artikel)", quick mode "Schnelle Preisabfrage von …".
Schritttext schritt_text(bool schnell, qint64 quellen, qint64 artikel);

}  // namespace laufbuch

// The smoothed estimate of a run's time left, fed with the run's progress reports. Both the
// seconds per source and the time left are smoothed, so that one slow page does not make the
// figure jump.
class Restzeitschaetzung {
 public:
  Restzeitschaetzung() = default;
  // `start_s`: the run's start on the clock of every later report.
  explicit Restzeitschaetzung(double start_s);

  // Takes a report of `erledigt` of `gesamt` sources finished at `jetzt_s` and gives the
  // seconds left to show: none before the second finished source, in the run's first 3 s and
  // once every source is finished.
  std::optional<double> melden(int erledigt, int gesamt, double jetzt_s);

 private:
  double _start_s = 0.0;
  int _letzter_erledigt = 0;               // the finished count at the last update
  double _letzte_zeit_s = 0.0;             // and the time of that update
  std::optional<double> _sek_pro_artikel;  // smoothed; none before the first update
  std::optional<double> _rest_s;           // smoothed seconds left; none before the first update
};

// What the progress display shows for one report of the run.
struct Fortschrittsanzeige {
  QString tipp;  // the progress bar's tooltip
  QString text;  // the status line
};

// One run's tally, replaced as a whole by every run that starts; the result handlers fill it.
struct Laufbuch {
  bool automatisch = false;            // started by the schedule or the silent start
  bool schnell = false;                // quick mode: prices only
  int schnell_uebersprungen = 0;       // quick mode: sources without a price field, not queried
  int schnell_bilder_ausgelassen = 0;  // quick mode: empty product-image fields left out
  int schnell_fehler = 0;              // quick mode: sources without a new price
  std::set<qint64> bearbeitet_ids;     // a result arrived
  std::set<qint64> erfolgreich_ids;    // price status "ok"
  std::set<qint64> geaendert_ids;      // a field value changed
  std::set<qint64> auffaellig_ids;     // at least one implausible price
  std::set<qint64> problem_ids;        // any status but "ok" and "prüfen"; quick mode: no new price
  int ausweichwege = 0;                // fields read through a fallback
  std::vector<std::pair<qint64, QString>> pruefliste;  // (source id, text) in arrival order
  std::map<qint64, Preisbeleg> preisbelege_offen;      // evidence until its source's result arrives
  std::shared_ptr<Schritt> schritt;                    // the undo step recorded for the run
  bool datentraeger_voll = false;      // the store's disk ran full: the run stopped there
  int nachgefasst = 0;                 // the run's own counters, taken over at its end
  int beschleunigt = 0;
  Restzeitschaetzung restzeit;

  // The display for a progress report at `jetzt_s`; `posten` are the running run's work
  // items, null when no run is set (its texts are then shown as they are).
  Fortschrittsanzeige fortschritt(int erledigt, int gesamt, const QString& text, const std::vector<Posten>* posten,
                                  double jetzt_s);
  // The parts of the run-end message that come from the tally, in their order; `geaendert` is
  // the number of changed articles.
  QStringList meldungsteile(qint64 geaendert) const;
};

#pragma once
// The automatic query's schedule: when the next run is due, the stamp of the last run, the
// one-line description, and the two ways to start the program outside it — the system's
// scheduled task (started with "--auto") and the start with the user's session.
// Nothing here throws: failures come back as false or as (false, German message).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "plattform.h"

class Datenbank;

namespace zeitplan {

// The task's name: the program name followed by "_Abfrage".
QString AUFGABENNAME();

// Longest interval the settings offer, in hours.
inline constexpr int STUNDEN_MAX = 168;

// The next due run by the settings and the clock zeit::jetzt(); none when the schedule is off.
std::optional<QDateTime> naechster_lauf(Datenbank& db);
bool ist_faellig(Datenbank& db);
// Stamps now as the last automatic run.
void lauf_vermerken(Datenbank& db);
// "Automatische Abfrage: …" in German (not translated).
QString beschreibung(Datenbank& db);

// The program command of the task: the executable in double quotes, then " --auto".
QString programmpfad();
// The same command without " --auto", for the start with the session. Off Windows the
// characters that a desktop entry's quoting treats specially are escaped.
QString autostart_befehl();
// The quoting of both, for a given executable path.
QString befehl_fuer(const QString& programmdatei, bool mit_auto, bool windows = plattform::ist_windows());

// How an interval of hours becomes a task rhythm. The task scheduler counts hours only up
// to 23 and whole days from there on, so an interval of a day or more becomes the nearest
// whole number of days, a remainder of exactly half a day rounding down to the more
// frequent run (36 h → 1 day, 37 h → 2 days). The hours are first limited to
// 1..STUNDEN_MAX, 0 meaning the default 24.
struct Rhythmus {
  bool taeglich = false;  // whole days; else hours
  int anzahl = 24;        // hours (1..23) or days (1..7)
};
Rhythmus rhythmus(int stunden);

// The task scheduler's argument list for creating the task: "/Create", "/F", "/TN", the name,
// "/TR", `befehl`, then "/SC" "DAILY" "/ST" time for daily mode ("06:00" when empty),
// "/SC" "HOURLY" "/MO" h for intervals under a day and "/SC" "DAILY" "/MO" d otherwise.
QStringList aufgabe_argumente(const QString& modus, int stunden, const QString& uhrzeit,
                              const QString& befehl = programmpfad());

// The same choice for the platform layer (daily time, or the interval in minutes).
plattform::Zeitplan aufgabe_plan(const QString& modus, int stunden, const QString& uhrzeit);

bool aufgabe_vorhanden();
std::pair<bool, QString> aufgabe_einrichten(const QString& modus, int stunden, const QString& uhrzeit);
std::pair<bool, QString> aufgabe_entfernen();

bool autostart_gesetzt();
bool autostart_setzen(bool an);

}  // namespace zeitplan

#pragma once
// The work behind the main window's backup, restore and storage-care commands: the silent
// automatic backup, the monthly rule of the storage care and the care itself, and what a
// restore hands to the running program. The window keeps the boxes and the reloading.

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class Datenbank;

namespace sicherung_befehle {

inline constexpr int PFLEGE_TAGE = 30;

// Outcome of a step that reports failures as text instead of boxes.
struct Ergebnis {
  std::optional<QString> pfad;  // the written file, none on failure or when nothing was due
  QString fehler;               // the reason of a failure, else empty
};

// The German text of a failure as it reaches the user: a store refusal's finished message,
// else the engine's or the system's text.
QString fehlertext(const std::exception& fehler);

// An automatic backup when one is due; never throws.
Ergebnis automatisch_sichern(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt);

// True when the care is switched on and none completed within the last PFLEGE_TAGE days; an
// empty or unreadable last time lets it run.
bool pflege_faellig(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt);

// Image cache, browser caches, evidence leftovers, then the database; stamps the time only
// when every step went through. The empty text on success, else the reason.
QString pflegen(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt);

// Opens a folder in the file manager; tests put their own opener.
bool ordner_oeffnen(const QString& pfad);
void _oeffner_setzen(std::function<bool(const QString&)> oeffner);

}  // namespace sicherung_befehle

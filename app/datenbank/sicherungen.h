#pragma once
// Compact copies of the open store made with the engine's online backup: when an automatic
// copy is due, the rotation of automatic copies, the check of a copy and its restore into
// the open store after an emergency copy of the current state. A copy holds the database
// only: profile folders, evidence pictures, product images and the mail password stay out.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "db.h"

namespace sicherungen {

// One file of the backup folder.
struct Eintrag {
  QString pfad;   // full path
  qint64 bytes = 0;
  QDateTime zeit; // modification time, local
};

// The backup folder. `eingetragen` null reads the setting sicherung_ordner; a given text
// (also "") is used instead, trimmed; empty gives "sicherungen/automatisch" in the data folder.
QString ordner(Datenbank& db, const std::optional<QString>& eingetragen = std::nullopt);

// True when automatic copies are on and none was made within the interval.
bool faellig(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt);

// Makes one copy and returns its path. Automatic copies record their time and run the
// rotation; `zielordner` as `eingetragen` of ordner(); `maximum` overrides sicherung_max.
QString erstellen(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt, bool automatisch = true,
                  const std::optional<QString>& zielordner = std::nullopt,
                  const std::optional<Wert>& maximum = std::nullopt);

// Keeps the newest automatic copies of the folder within the limit (2..100, 14 when the
// limit does not read); manual and emergency copies are never deleted.
void begrenzen(Datenbank& db, const std::optional<QString>& zielordner = std::nullopt,
               const std::optional<Wert>& maximum = std::nullopt);

// The copies in the configured folder, newest first.
std::vector<Eintrag> liste(Datenbank& db);

// True, or fails: Meldungsfehler when tables are missing, the file holds what the store never
// makes (triggers, views, foreign table structure) or the integrity check fails, DbFehler with
// the engine's message when the file is no readable database.
bool pruefen(const QString& pfad);

// Copies cut short by a process that ended while writing them (the ".tmp" file and its
// journal) in the configured and the default backup folder: only names this module makes, and
// only when they have not been written to for an hour, so a copy in progress elsewhere stays.
// Returns how many files went.
int reste_entfernen(Datenbank& db, const std::optional<QDateTime>& jetzt = std::nullopt);

// Checks the file, writes an emergency copy of the open store into the configured folder,
// copies the file's content into the open store and brings it up to the current schema.
// Returns the emergency copy's path. A failure of the check changes nothing.
QString wiederherstellen(Datenbank& db, const QString& pfad, const std::optional<QDateTime>& jetzt = std::nullopt);

// The last automatic copy's time; nullopt when none is recorded or it does not read.
std::optional<QDateTime> _zeit(Datenbank& db);
// One online copy of the open store to `ziel`, written under `ziel` + ".tmp" and moved over
// it. On a failure no temporary file is left and the error is passed on. Returns `ziel`.
QString _sqlite_sichern(Datenbank& db, const QString& ziel);

}  // namespace sicherungen

#pragma once
// How much disk space the local data take, in parts that do not overlap, and byte counts
// as short text.

#include <QString>
#include <optional>

#include "db.h"

// Sizes in bytes; sonstiges is what gesamt holds beyond the named parts, never negative.
struct Speicherstand {
  qint64 gesamt = 0;             // data folder, plus the local data folder when it is another
  qint64 datenbank = 0;          // store file with its "-wal", "-shm" and "-journal" companions
  qint64 browser_dauerhaft = 0;  // profile folders without their caches
  qint64 browser_cache = 0;      // the "cache" folders inside the profile folders
  qint64 produktbilder = 0;      // folder "bilder"
  qint64 preisbelege = 0;        // folder "preisbelege"
  qint64 sicherungen = 0;        // folder "sicherungen" of the data folder
  qint64 sonstiges = 0;
  QString datenordner;           // absolute path of the data folder
};

namespace speicher {

// A file's size, or the sum of the files below a folder; symbolic links inside a folder are
// neither followed nor counted. 0 for an empty or missing path.
qint64 pfadgroesse(const QString& pfad);

// "0 B", "1023 B", "2 KB", "1024 KB", "1.0 MB", "1.5 GB", "5120.0 GB": B and KB without
// decimals, MB and GB with one, halves to even; a missing or negative count is 0.
QString lesbar(std::optional<qint64> anzahl);

Speicherstand stand(Datenbank& db);

}  // namespace speicher

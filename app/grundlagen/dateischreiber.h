#pragma once
// The one way the program writes a file into place: beside it under a temporary name, every
// write checked, put on the disk and checked again, then renamed over the old name. On any
// failure the old file stays byte-identical and the caller learns why; a full disk is a reason
// of its own. (QSaveFile alone is not enough: on Qt 6.4 its commit() reports success after a
// final flush that failed with a full disk, and an empty file replaces the good one.)

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

namespace dateischreiber {

struct Ergebnis {
  bool ok = false;
  bool voll = false;  // the disk (or the user's quota) ran full
  QString grund;      // when not ok: voll_text(), or the system's reason
  explicit operator bool() const { return ok; }
};

// "Der Datenträger ist voll." (German; callers pass it through the catalogue with their message).
QString voll_text();

// Replaces `pfad` by `inhalt`. `privat`: readable by the user only (secrets); otherwise the old
// file's permissions stay.
Ergebnis schreiben(const QString& pfad, QByteArrayView inhalt, bool privat = false);

// For producers that write to a device (an image, a stream): they write into memory first, so a
// producer that fails (returns false) leaves the old file too.
Ergebnis schreiben_mit(const QString& pfad, const std::function<bool(QIODevice&)>& erzeuger, bool privat = false);

// Puts a finished file (a library's output in a private folder) into place the same way.
Ergebnis kopieren(const QString& quelle, const QString& ziel, bool privat = false);

// Whether the disk that holds `pfad` (a file or a folder, existing or not) has next to no
// space left. For failures that do not name their cause (a library's "cannot write", the
// store's "disk I/O error"): the failed write may already have given its space back, so
// "nothing at all" would be too strict.
bool platz_erschoepft(const QString& pfad);

// Tests: once `bytes` more have been asked to be written, every write fails as on a full disk;
// nullopt lifts the limit. Counts across calls, like a disk that runs full.
void platzgrenze_fuer_tests(std::optional<qint64> bytes);

}  // namespace dateischreiber

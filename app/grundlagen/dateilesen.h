#pragma once
// Reading a whole file from outside into memory within a cap. The file is read in pieces into
// a buffer sized by what it holds, so memory follows the file, not the cap (QIODevice::read
// with a large maximum reserves the whole maximum for a file of a few bytes), and a file that
// grows while it is read stops at the cap.

#include <QByteArray>
#include <QString>

namespace dateilesen {

struct Inhalt {
  enum class Grund { keiner, system, zu_gross, speicher };
  QByteArray bytes;
  Grund grund = Grund::keiner;
  QString fehler;  // the system's reason for Grund::system
  explicit operator bool() const { return grund == Grund::keiner; }
};

// The file's bytes when it holds at most `grenze`; otherwise why not.
Inhalt lesen(const QString& pfad, qint64 grenze);

}  // namespace dateilesen

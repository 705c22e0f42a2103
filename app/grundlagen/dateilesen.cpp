#include "dateilesen.h"

#include <QFile>
#include <new>

namespace dateilesen {

Inhalt lesen(const QString& pfad, qint64 grenze) {
  Inhalt inhalt;
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) {
    inhalt.grund = Inhalt::Grund::system;
    inhalt.fehler = datei.errorString();
    return inhalt;
  }
  const qint64 groesse = datei.size();
  if (groesse > grenze) {
    inhalt.grund = Inhalt::Grund::zu_gross;
    return inhalt;
  }
  try {
    inhalt.bytes.reserve(qsizetype(groesse));
    char puffer[65536];
    for (;;) {
      const qint64 gelesen = datei.read(puffer, sizeof puffer);
      if (gelesen < 0) {
        inhalt.bytes = QByteArray();
        inhalt.grund = Inhalt::Grund::system;
        inhalt.fehler = datei.errorString();
        return inhalt;
      }
      if (gelesen == 0) break;
      // A file that grew since it was measured stops at the cap.
      if (inhalt.bytes.size() + gelesen > grenze) {
        inhalt.bytes = QByteArray();
        inhalt.grund = Inhalt::Grund::zu_gross;
        return inhalt;
      }
      inhalt.bytes.append(puffer, qsizetype(gelesen));
    }
  } catch (const std::bad_alloc&) {
    inhalt.bytes = QByteArray();
    inhalt.grund = Inhalt::Grund::speicher;
  }
  return inhalt;
}

}  // namespace dateilesen

#include "unterstuetzung/bestand.h"

#include <QStringList>

using namespace Qt::StringLiterals;

qint64 quelle_einfuegen(Datenbank& db, const std::map<QString, Wert>& spalten) {
  QStringList namen, platz;
  Verbindung::Parameter werte;
  for (const auto& [name, wert] : spalten) {
    namen << name;
    platz << u"?"_s;
    werte.push_back(wert);
  }
  db.con.ausfuehren(u"INSERT INTO artikel ("_s + namen.join(u", "_s) + u") VALUES ("_s + platz.join(u", "_s) + u')',
                    werte);
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

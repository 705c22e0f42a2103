/*
 * Keeps the set of shops that need a login in a single setting. Reading and writing both pass
 * names through db::domain_von, so an address and its bare domain meet in the same entry.
 */
#include "anmeldepflicht.h"

#include <QStringList>

#include "db.h"

namespace anmeldepflicht {

std::set<QString> alle(Datenbank& db) {
  std::set<QString> shops;
  // Empty parts and entries without a shop identity are dropped; the set removes duplicates.
  for (const QString& eintrag : db.einstellung(SCHLUESSEL).split(u',', Qt::SkipEmptyParts))
    if (const QString shop = db::domain_von(eintrag); !shop.isEmpty()) shops.insert(shop);
  return shops;
}

bool gilt(Datenbank& db, const QString& shop) {
  const QString domain = db::domain_von(shop);
  return !domain.isEmpty() && alle(db).count(domain) > 0;
}

void setzen(Datenbank& db, const QString& shop, bool noetig) {
  const QString domain = db::domain_von(shop);
  if (domain.isEmpty()) return;
  std::set<QString> shops = alle(db);
  const bool war = shops.count(domain) > 0;
  // An unchanged state writes nothing.
  if (war == noetig) return;
  if (noetig)
    shops.insert(domain);
  else
    shops.erase(domain);
  // The set iterates in sorted order, which keeps the stored list sorted.
  db.einstellung_setzen(SCHLUESSEL, QStringList(shops.begin(), shops.end()).join(u','));
}

}  // namespace anmeldepflicht

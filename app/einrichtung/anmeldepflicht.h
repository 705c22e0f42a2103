#pragma once
// Which shops need a login to show prices: those where a login wall was seen (the market
// comparison, the template check, the editor) and those the user marked. Only these are told
// to log in; a public shop, or one whose reads failed for another reason, is not. Kept as one
// settings key, a sorted comma list of shop identities (db::domain_von).

#include <QString>
#include <set>

#include "einstellungstabelle.h"

class Datenbank;

namespace anmeldepflicht {

// The setting.
inline constexpr const einstellungstabelle::Textwert& SCHLUESSEL = einstellungstabelle::haendler_anmeldepflicht;

std::set<QString> alle(Datenbank& db);
bool gilt(Datenbank& db, const QString& shop);
// `shop` may be a domain or an address; nothing is written for one without a shop identity.
void setzen(Datenbank& db, const QString& shop, bool noetig = true);

}  // namespace anmeldepflicht

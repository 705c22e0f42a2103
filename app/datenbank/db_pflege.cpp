// Looking after the store as a whole: the shop and profile pairs detached on the retailers
// page, compaction of the file, the wipe of all user data, and closing.

#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "matcher.h"

using namespace Qt::StringLiterals;

namespace {

// The tables the wipe empties, in this order. Own tier prices and earlier own prices go
// too: they are keyed by the own number alone, so if kept, an article made later under the
// same number would take over the wiped article's tiers and price history.
const QStringList& LOESCHTABELLEN() {
  static const QStringList tabellen{u"verlauf"_s,      u"feld"_s,           u"artikel"_s,
                                    u"vorlage_variante"_s, u"shop_vorlage"_s, u"match_entscheidung"_s,
                                    u"shop_suche"_s,   u"eigene_staffel"_s, u"vk_verlauf"_s};
  return tabellen;
}

// Settings the wipe keeps: the user's language and theme, and the folders of deleted
// profiles still to be removed (a duty, not a choice).
const QStringList& BLEIBENDE_EINSTELLUNGEN() {
  static const QStringList schluessel{einstellungstabelle::sprache.schluessel(), einstellungstabelle::thema.schluessel(),
                                      einstellungstabelle::profilordner_entfernen.schluessel()};
  return schluessel;
}

qint64 dateigroesse(const QString& pfad) {
  const QFileInfo info(pfad);
  return info.isFile() ? info.size() : 0;
}

}  // namespace

// ---- detached pairs ---------------------------------------------------------------------

std::set<std::pair<QString, QString>> Datenbank::geloeste_zuordnungen() {
  std::set<std::pair<QString, QString>> paare;
  const QString text = einstellung(einstellungstabelle::geloeste_shop_profile);
  if (texte::ist_leer(text)) return paare;
  const auto liste = jsontext::lesen(text);
  if (!liste || !liste->is_array()) return {};
  for (const auto& eintrag : *liste) {
    if (!eintrag.is_array() || eintrag.size() != 2 || !eintrag[0].is_string() || !eintrag[1].is_string()) return {};
    paare.emplace(texte::aus_utf8(eintrag[0].get<std::string>()), texte::aus_utf8(eintrag[1].get<std::string>()));
  }
  return paare;
}

void Datenbank::zuordnung_loesen(const QString& shop, const QString& profil, bool geloest) {
  std::set<std::pair<QString, QString>> paare = geloeste_zuordnungen();
  if (geloest)
    paare.emplace(shop, profil);
  else
    paare.erase({shop, profil});
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const auto& [s, p] : paare)  // the set keeps them sorted by shop, then profile
    liste.push_back(nlohmann::ordered_json::array({texte::nach_utf8(s), texte::nach_utf8(p)}));
  einstellung_setzen(einstellungstabelle::geloeste_shop_profile, jsontext::kompakt(liste));
}

// ---- compaction -------------------------------------------------------------------------

Platzbericht Datenbank::datenbank_optimieren() {
  auto groesse = [this] {
    return dateigroesse(pfad) + dateigroesse(pfad + u"-wal"_s) + dateigroesse(pfad + u"-shm"_s);
  };
  // VACUUM cannot run inside a transaction, and must not drop what is pending.
  con.commit();
  Platzbericht bericht;
  bericht.vorher = groesse();
  con.ausfuehren(u"PRAGMA optimize"_s);
  con.ausfuehren(u"VACUUM"_s);
  con.commit();
  // The compacted pages lie in the write-ahead log until they are written back.
  con.ausfuehren(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
  bericht.nachher = groesse();
  bericht.frei = std::max<qint64>(0, bericht.vorher - bericht.nachher);
  return bericht;
}

// ---- wipe -------------------------------------------------------------------------------

Loeschbericht Datenbank::alles_loeschen(bool auch_einstellungen) {
  Loeschbericht bericht;
  bericht[u"preisbeleg"_s] = preisbelege_loeschen(std::nullopt, false);

  for (const QString& tabelle : LOESCHTABELLEN()) {
    if (!con.tabelle_vorhanden(tabelle)) continue;
    bericht[tabelle] = con.wert(u"SELECT count(*) FROM "_s + tabelle).ganz().value_or(0);
    con.ausfuehren(u"DELETE FROM "_s + tabelle);
  }

  // An own entry may have taken the place of a shipped one (same short form and kind);
  // deleting it must not take the shipped entry with it.
  std::map<std::pair<QString, QString>, QString> eingebaut;
  const std::pair<QString, const std::vector<std::pair<QString, QString>>*> tafeln[] = {
      {u"abkuerzung"_s, &matcher::ABKUERZUNGEN()}, {u"synonym"_s, &matcher::SYNONYME()}};
  for (const auto& [art, tafel] : tafeln)
    for (const auto& [kurz, lang] : *tafel) eingebaut.insert_or_assign({kurz, art}, lang);
  const std::vector<Zeile> eigene = con.abfragen(u"SELECT kurz, art FROM abkuerzung WHERE eigen = 1"_s);
  bericht[u"abkuerzung"_s] = con.ausfuehren(u"DELETE FROM abkuerzung WHERE eigen = 1"_s);
  for (const Zeile& zeile : eigene) {
    const auto treffer = eingebaut.find({zeile.text(u"kurz"_s), zeile.text(u"art"_s)});
    if (treffer == eingebaut.end()) continue;
    con.ausfuehren(u"INSERT OR IGNORE INTO abkuerzung (kurz, art, lang, eigen) VALUES (?, ?, ?, 0)"_s,
                   {treffer->first.first, treffer->first.second, treffer->second});
  }

  QStringList ordner;
  for (const Zeile& zeile : con.abfragen(u"SELECT ordner FROM browserprofil WHERE name <> 'Standard'"_s))
    ordner << zeile.text(u"ordner"_s);
  bericht[u"browserprofil"_s] = con.ausfuehren(u"DELETE FROM browserprofil WHERE name <> 'Standard'"_s);

  if (auch_einstellungen) {
    const QStringList& bleiben = BLEIBENDE_EINSTELLUNGEN();
    con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel NOT IN (?, ?, ?)"_s,
                   {bleiben[0], bleiben[1], bleiben[2]});
    for (const auto& [schluessel, wert] : db::STANDARD_EINSTELLUNGEN())
      con.ausfuehren(u"INSERT OR IGNORE INTO einstellungen (schluessel, wert) VALUES (?, ?)"_s, {schluessel, wert});
  }

  // The caller empties the profile folders through the browser layer; what it cannot
  // remove while the browser holds it goes at the next start, and no new profile takes
  // such a folder over in the meantime.
  _profilordner_vormerken(ordner);
  con.commit();
  con.ausfuehren(u"VACUUM"_s);
  con.ausfuehren(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
  return bericht;
}

// ---- closing ----------------------------------------------------------------------------

void Datenbank::schliessen() {
  if (!con.offen()) return;
  try {
    con.ausfuehren(u"PRAGMA optimize"_s);
  } catch (const DbFehler&) {
    // Statistics are a nicety; closing must not fail over them.
  }
  con.schliessen();
}

qint64 Datenbank::seitengroesse_gesamt() {
  const qint64 seiten = con.wert(u"PRAGMA page_count"_s).ganz().value_or(0);
  const qint64 groesse = con.wert(u"PRAGMA page_size"_s).ganz().value_or(0);
  return seiten * groesse;
}

qint64 Datenbank::anzahl_felder() { return con.wert(u"SELECT COUNT(*) FROM feld"_s).ganz().value_or(0); }

qint64 Datenbank::anzahl_verlaufszeilen() { return con.wert(u"SELECT COUNT(*) FROM verlauf"_s).ganz().value_or(0); }

void Datenbank::verdichten(const QString& pfad) {
  Verbindung kopie(pfad);
  kopie.ausfuehren(u"VACUUM"_s);
  kopie.schliessen();
}

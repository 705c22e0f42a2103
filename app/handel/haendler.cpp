/*
 * Holds the shipped retailers and reconciles the stored ones with them. The four country tables
 * are flattened once into a single list, which lookups, suggestions and seeding then walk.
 * Completing the set-up records country, area and declined suggestions as settings; seeding reads
 * these to decide which missing retailers may be added, and it refreshes rows the user does not
 * own until a signed catalogue has been applied. Loading the retailers seeds first, then merges
 * each stored row with its catalogue entry. Lists are kept in settings as comma-joined text.
 */
#include "haendler.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <set>

#include "db.h"
#include "texte.h"

using namespace Qt::StringLiterals;

namespace {

// One catalogue row; the country comes from its table.
struct Reihe {
  // Plain pointers to string literals, which live as long as the program; als_dicts turns them
  // into QString.
  const char16_t* name;
  const char16_t* domain;
  // The "{suche}" marker may sit in the query or in the path, as in the OTTO row. An empty literal
  // means the catalogue ships no address.
  const char16_t* such_url;
  bool gross;
  // Shown text only: seeding does not write it to the store, so aus_datenbank takes it from here
  // again on each load.
  const char16_t* hinweis;
  // An empty value fits every area, so such a row is suggested for food and for nonfood alike.
  const char16_t* bereich;
};

constexpr const char16_t* ONLINEPREIS = u"Lebensmittel oft ohne Onlinepreis";
constexpr const char16_t* OHNE_PREIS = u"Meist ohne Onlinepreis";
constexpr const char16_t* SUCHFELD = u"Adresse wird beim ersten Lauf aus dem Suchfeld gelesen";
constexpr const char16_t* MARKTWAHL_US = u"Preise oft erst nach Marktwahl/Anmeldung";

// The domain is the key and must be unique across all four tables, because nach_domain stops at
// the first match. Names may repeat: MediaMarkt appears for DE, AT and CH under three domains.
const std::vector<Reihe> HAENDLER{
    {u"Metro", u"metro.de", u"https://www.metro.de/marktplatz/search?q={suche}", true,
     u"Preise erst nach Anmeldung; netto", u"food"},
    {u"Selgros", u"selgros.de", u"https://www.selgros.de/search?text={suche}", true,
     u"Sortiment erst nach Anmeldung sichtbar; netto", u"food"},
    {u"REWE", u"rewe.de", u"https://www.rewe.de/suche/uebersicht?searchTerm={suche}&searchtype=standardSearch", false,
     u"Sehr schwere Seite; notfalls über Google gefunden", u"food"},
    {u"Kaufland", u"kaufland.de", u"https://www.kaufland.de/s/?search_value={suche}", false, u"", u"food"},
    {u"EDEKA", u"edeka24.de", u"https://www.edeka24.de/index.php?cl=search&searchparam={suche}", false,
     u"edeka24 ist der Versandshop; Marktpreise können abweichen", u"food"},
    // The only search that does not run on the www host: the product catalogue has its own.
    {u"Globus", u"globus.de", u"https://produkte.globus.de/search?query={suche}", false, u"", u"food"},
    {u"HIT", u"hit.de", u"https://www.hit.de/suche?suche={suche}", false,
     u"Zeigt vor der Trefferliste einen Cookie-Hinweis - einmal bestaetigen", u"food"},
    {u"Marktkauf", u"marktkauf.de", u"https://www.marktkauf.de/suche?q={suche}", false, u"", u"food"},
    {u"famila", u"famila-nordost.de", u"https://www.famila-nordost.de/suche?q={suche}", false, u"Regional Nordost",
     u"food"},
    {u"tegut", u"tegut.com", u"https://www.tegut.com/suche.html?q={suche}", false, u"", u"food"},
    {u"Mytime", u"mytime.de", u"https://www.mytime.de/suche?q={suche}", false, u"Lebensmittel-Versand", u"food"},
    {u"Netto", u"netto-online.de",
     u"https://www.netto-online.de/INTERSHOP/web/WFS/Plus-NettoDE-Site/de_DE/-/EUR/"
     u"ViewMMPParametricSearch-SimpleOfferSearch?SearchTerm={suche}",
     false, u"", u"food"},
    {u"Penny", u"penny.de", u"https://www.penny.de/sortiment?q={suche}", false,
     u"Hat keine echte Produktsuche - laeuft ueber die Suchmaschine", u"food"},
    {u"Lidl", u"lidl.de", u"https://www.lidl.de/q/search?q={suche}", false, ONLINEPREIS, u"food"},
    {u"ALDI Süd", u"aldi-sued.de", u"https://www.aldi-sued.de/de/suchergebnis.html?query={suche}", false, ONLINEPREIS,
     u"food"},
    {u"ALDI Nord", u"aldi-nord.de", u"https://www.aldi-nord.de/suchergebnisse.html?query={suche}", false, ONLINEPREIS,
     u"food"},
    {u"NORMA", u"norma-online.de", u"https://www.norma-online.de/de/suche/?q={suche}", false, u"", u"food"},
    {u"MediaMarkt", u"mediamarkt.de", u"https://www.mediamarkt.de/de/search.html?query={suche}", false, u"",
     u"nonfood"},
    {u"Saturn", u"saturn.de", u"https://www.saturn.de/de/search.html?query={suche}", false, u"", u"nonfood"},
    {u"Amazon", u"amazon.de", u"https://www.amazon.de/s?k={suche}", false, u"", u"nonfood"},
    {u"OTTO", u"otto.de", u"https://www.otto.de/suche/{suche}/", false, u"", u"nonfood"},
    {u"Cyberport", u"cyberport.de", u"", false, SUCHFELD, u"nonfood"},
    {u"notebooksbilliger", u"notebooksbilliger.de", u"", false, SUCHFELD, u"nonfood"},
    {u"Alternate", u"alternate.de", u"https://www.alternate.de/html/search.html?query={suche}", false, u"",
     u"nonfood"},
    {u"Conrad", u"conrad.de", u"https://www.conrad.de/de/search.html?search={suche}", false, u"", u"nonfood"},
    {u"OBI", u"obi.de", u"https://www.obi.de/search/{suche}/", false, u"", u"nonfood"},
    {u"IKEA", u"ikea.com", u"https://www.ikea.com/de/de/search/?q={suche}", false, u"", u"nonfood"},
    {u"Zalando", u"zalando.de", u"https://www.zalando.de/catalog/?q={suche}", false, u"", u"nonfood"},
    {u"Douglas", u"douglas.de", u"https://www.douglas.de/de/search?q={suche}", false, u"", u"nonfood"},
};

// Rows without a search address are seeded like the others; they are stored with an empty address.
const std::vector<Reihe> HAENDLER_AT{
    {u"BILLA", u"billa.at", u"", false, u"Preise teils erst nach Marktwahl", u"food"},
    {u"SPAR", u"spar.at", u"", false, OHNE_PREIS, u"food"},
    {u"INTERSPAR", u"interspar.at", u"https://www.interspar.at/shop/lebensmittel/search/?q={suche}", false, u"",
     u"food"},
    {u"Hofer", u"hofer.at", u"", false, u"ALDI Österreich; meist ohne Onlinepreis", u"food"},
    {u"Lidl Österreich", u"lidl.at", u"https://www.lidl.at/q/search?q={suche}", false, ONLINEPREIS, u"food"},
    {u"PENNY", u"penny.at", u"", false, OHNE_PREIS, u"food"},
    {u"MPREIS", u"mpreis.at", u"", false, u"Regional; meist ohne Onlinepreis", u"food"},
    {u"MediaMarkt", u"mediamarkt.at", u"https://www.mediamarkt.at/de/search.html?query={suche}", false, u"",
     u"nonfood"},
    {u"Conrad", u"conrad.at", u"https://www.conrad.at/de/search.html?search={suche}", false, u"", u"nonfood"},
    {u"e-tec", u"e-tec.at", u"", false, u"", u"nonfood"},
    {u"Universal", u"universal.at", u"", false, u"", u"nonfood"},
    {u"XXXLutz", u"xxxlutz.at", u"", false, u"Möbel/Haushalt", u"nonfood"},
};

const std::vector<Reihe> HAENDLER_CH{
    {u"Migros", u"migros.ch", u"https://www.migros.ch/de/search?query={suche}", false, u"", u"food"},
    {u"Coop", u"coop.ch", u"https://www.coop.ch/de/search/?text={suche}", false, u"", u"food"},
    {u"Denner", u"denner.ch", u"", false, OHNE_PREIS, u"food"},
    {u"Lidl Schweiz", u"lidl.ch", u"", false, ONLINEPREIS, u"food"},
    {u"ALDI Suisse", u"aldi-suisse.ch", u"", false, ONLINEPREIS, u"food"},
    {u"Volg", u"volg.ch", u"", false, OHNE_PREIS, u"food"},
    {u"Digitec", u"digitec.ch", u"https://www.digitec.ch/de/search?q={suche}", false, u"", u"nonfood"},
    {u"Galaxus", u"galaxus.ch", u"https://www.galaxus.ch/de/search?q={suche}", false, u"", u"nonfood"},
    {u"Interdiscount", u"interdiscount.ch", u"https://www.interdiscount.ch/de/search?q={suche}", false, u"",
     u"nonfood"},
    {u"Brack", u"brack.ch", u"https://www.brack.ch/search?query={suche}", false, u"", u"nonfood"},
    {u"microspot", u"microspot.ch", u"", false, u"", u"nonfood"},
    {u"MediaMarkt", u"mediamarkt.ch", u"https://www.mediamarkt.ch/de/search.html?query={suche}", false, u"",
     u"nonfood"},
    {u"Manor", u"manor.ch", u"", false, u"", u""},
};

// US is not among AKTIVE_LAENDER, so grundstock_anlegen passes over these rows. nach_domain still
// finds them, so a stored walmart.com gets its name, hint and country from here.
const std::vector<Reihe> HAENDLER_US{
    {u"Walmart", u"walmart.com", u"https://www.walmart.com/search?q={suche}", false, u"", u""},
    {u"Target", u"target.com", u"https://www.target.com/s?searchTerm={suche}", false, u"", u""},
    {u"Costco", u"costco.com", u"https://www.costco.com/CatalogSearch?keyword={suche}", false,
     u"Sperrt automatischen Zugriff (Access Denied) und zeigt Preise nur mit Mitgliedschaft – i. d. R. keine Treffer",
     u""},
    {u"Amazon", u"amazon.com", u"https://www.amazon.com/s?k={suche}", false, u"", u""},
    {u"eBay", u"ebay.com", u"https://www.ebay.com/sch/i.html?_nkw={suche}", false,
     u"Marktplatz; überwiegend Fanartikel/Merch – nicht für Lebensmittel", u"nonfood"},
    {u"Kroger", u"kroger.com", u"", false, MARKTWAHL_US, u"food"},
    {u"Safeway", u"safeway.com", u"", false, MARKTWAHL_US, u"food"},
    {u"Whole Foods", u"wholefoodsmarket.com", u"", false, OHNE_PREIS, u"food"},
    {u"Publix", u"publix.com", u"", false, OHNE_PREIS, u"food"},
    {u"Albertsons", u"albertsons.com", u"", false, MARKTWAHL_US, u"food"},
    {u"Best Buy", u"bestbuy.com", u"https://www.bestbuy.com/site/searchpage.jsp?st={suche}", false, u"", u"nonfood"},
    {u"Newegg", u"newegg.com", u"https://www.newegg.com/p/pl?d={suche}", false, u"", u"nonfood"},
    {u"B&H Photo", u"bhphotovideo.com", u"https://www.bhphotovideo.com/c/search?q={suche}", false, u"", u"nonfood"},
    {u"The Home Depot", u"homedepot.com", u"https://www.homedepot.com/s/{suche}", false, u"", u"nonfood"},
    {u"Lowe's", u"lowes.com", u"https://www.lowes.com/search?searchTerm={suche}", false, u"", u"nonfood"},
    {u"Macy's", u"macys.com", u"", false, u"", u"nonfood"},
};

// Settings of the retailer set-up.
constexpr const einstellungstabelle::Textwert& LAND = einstellungstabelle::markt_land;
// One of "food", "nonfood" and "beides"; bereich_oder_food turns anything else into "food".
constexpr const einstellungstabelle::Textwert& BEREICH = einstellungstabelle::markt_bereich;
constexpr const einstellungstabelle::Schalter& ONBOARDING = einstellungstabelle::markt_onboarding;
// Comma-joined domains. A domain listed here is not added by seeding, though a row that already
// exists is still refreshed.
constexpr const einstellungstabelle::Textwert& ABGELEHNT = einstellungstabelle::markt_abgelehnt;
// Comma-joined country codes, for example "AT,DE". Seeding adds rows only for a country listed
// here that is also the active one.
constexpr const einstellungstabelle::Textwert& EINGERICHTET = einstellungstabelle::markt_laender_eingerichtet;
// A decimal number held as text. Any value above zero stops grundstock_anlegen from refreshing
// existing rows.
constexpr const einstellungstabelle::Textwert& KATALOG = einstellungstabelle::shopregeln_katalog;

// Skipping empty parts matters for an empty setting: a plain split would give one empty entry
// instead of an empty list. Entries are not trimmed.
QStringList liste_lesen(Datenbank& db, const einstellungstabelle::Textwert& eintrag) {
  return db.einstellung(eintrag).split(u',', Qt::SkipEmptyParts);
}

// Codes are upper-cased so that they compare equal to the catalogue's: "de,AT" gives AT and DE.
std::set<QString> laender_lesen(Datenbank& db) {
  std::set<QString> laender;
  for (const QString& code : liste_lesen(db, EINGERICHTET)) laender.insert(code.toUpper());
  return laender;
}

// The counterpart of liste_lesen. The set makes the text sorted and free of duplicates, and an
// empty set becomes an empty string, which reads back as an empty list.
QString verbunden(const std::set<QString>& werte) {
  return QStringList(werte.begin(), werte.end()).join(u',');
}

// Trims and upper-cases, so " at " becomes "AT" and blank input becomes "DE". Unknown codes pass
// through: "fr" yields "FR", which matches no catalogue row.
QString land_oder_de(const QString& land) {
  const QString code = texte::trimmen(land).toUpper();
  return code.isEmpty() ? u"DE"_s : code;
}

// The comparison is exact, so callers holding free text must lower-case and trim it first, as
// bereich_aktiv does.
QString bereich_oder_food(const QString& bereich) {
  static const QStringList gueltig{u"food"_s, u"nonfood"_s, u"beides"_s};
  return gueltig.contains(bereich) ? bereich : u"food"_s;
}

// Adding a catalogue retailer is the same pair of store calls wherever it happens.
void anlegen(Datenbank& db, const Haendler& h) {
  // This call creates the row with its address, so the next one passes nullopt for the address and
  // false for ownership: a seeded row is not the user's and stays open to later refreshes.
  db.suchvorlage_speichern(h.domain, {{u"such_url"_s, h.such_url}, {u"such_art"_s, u"url"_s}});
  db.haendler_setzen(h.domain, h.name, std::nullopt, h.gross, false);
}

// The default stands in for a null. A value that is present but yields no whole number counts as 0
// and so as false, even where the default is true.
bool flag(const Zeile& zeile, const QString& spalte, bool standard) {
  const Wert wert = Datenbank::_wert(zeile, spalte, standard);
  return wert.ist_null() ? standard : wert.ganz().value_or(0) != 0;
}

}  // namespace

namespace haendler {

// Seeding tests each row's country against this list, so a new country table has no effect on the
// store until its code is added here.
const QStringList& AKTIVE_LAENDER() {
  static const QStringList laender{u"DE"_s, u"AT"_s, u"CH"_s};
  return laender;
}

const QStringList& ABGEZOGEN() {
  static const QStringList domains{u"real.de"_s, u"kaisers.de"_s};
  return domains;
}

// The list is built on the first call and then shared, so the returned reference stays valid for
// the rest of the program.
const std::vector<Haendler>& als_dicts() {
  static const std::vector<Haendler> alle = [] {
    std::vector<Haendler> liste;
    // The tables are vectors filled during start-up, so the first call must not come from another
    // file's static initialiser. The order here is the order in which suggestions appear.
    const std::pair<const char16_t*, const std::vector<Reihe>*> tabellen[]{
        {u"DE", &HAENDLER}, {u"AT", &HAENDLER_AT}, {u"CH", &HAENDLER_CH}, {u"US", &HAENDLER_US}};
    for (const auto& [land, reihen] : tabellen)
      for (const Reihe& r : *reihen)
        liste.push_back({QString::fromUtf16(r.name), QString::fromUtf16(r.domain), QString::fromUtf16(r.such_url),
                         r.gross, QString::fromUtf16(r.hinweis), QString::fromUtf16(r.bereich),
                         QString::fromUtf16(land), std::nullopt, std::nullopt});
    // The two trailing nullopt values of each record are ownership and comparison state, which
    // only a stored row can supply.
    return liste;
  }();
  return alle;
}

// A linear scan that returns a copy, so the caller may change the record without touching the
// shared list.
std::optional<Haendler> nach_domain(const QString& domain) {
  for (const Haendler& h : als_dicts())
    if (h.domain == domain) return h;
  return std::nullopt;
}

QString anzeigename(const QString& domain) {
  const auto h = nach_domain(domain);
  return h ? h->name : domain;
}

// The code is normalised first, so "ch" gives "CHF" and blank input gives the euro sign. A country
// missing from the map also falls back to the euro sign.
QString waehrung(const QString& land) {
  static const std::map<QString, QString> zeichen{
      {u"DE"_s, u"€"_s}, {u"AT"_s, u"€"_s}, {u"CH"_s, u"CHF"_s}, {u"US"_s, u"$"_s}};
  const auto gefunden = zeichen.find(land_oder_de(land));
  return gefunden == zeichen.end() ? u"€"_s : gefunden->second;
}

// Not symmetric: "beides" as the active area accepts every row, and an empty row value fits every
// active area. Otherwise both must be equal, so "food" against "nonfood" is false.
bool bereich_passt(const QString& wert, const QString& aktiv) {
  return aktiv == u"beides"_s || wert.isEmpty() || wert == aktiv;
}

// Only the country is normalised; the area is compared as given. For "nonfood" and "ch" the result
// is the six Swiss nonfood rows plus Manor, whose area is empty, seven in all.
std::vector<Haendler> vorschlag(const QString& bereich, const QString& land) {
  const QString code = land_oder_de(land);
  std::vector<Haendler> liste;
  for (const Haendler& h : als_dicts())
    if (h.land == code && bereich_passt(h.bereich, bereich)) liste.push_back(h);
  return liste;
}

// Stored text is cleaned before the check, so " NonFood " reads as "nonfood" and not as the
// fallback.
QString bereich_aktiv(Datenbank& db) {
  return bereich_oder_food(texte::trimmen(db.einstellung(BEREICH)).toLower());
}

QString land_aktiv(Datenbank& db) { return land_oder_de(db.einstellung(LAND)); }

// More than a query: when retailers exist but the set-up flag is unset, it sets the flag and may
// write the country list. Callers that need that list must read it after this call.
bool onboarding_noetig(Datenbank& db) {
  if (db.einstellung(ONBOARDING)) return false;
  std::vector<Zeile> zeilen;
  try {
    zeilen = db.haendler_liste();
  } catch (const DbFehler&) {
    return true;  // an unreadable table counts as empty
  }
  // Nothing is written here, so the set-up stays due until it is completed or retailers turn up.
  if (zeilen.empty()) return true;

  // Retailers from before the wizard existed: the set-up counts as done, for their countries.
  db.einstellung_setzen(ONBOARDING, true);
  // A country list that already exists is kept. Otherwise it is derived from the stored domains:
  // metro.de and billa.at give "AT,DE".
  if (laender_lesen(db).empty()) {
    std::set<QString> laender;
    for (const Zeile& z : zeilen)
      if (const auto h = nach_domain(z.text(u"domain"_s))) laender.insert(h->land);
    // None of the stored domains is in the catalogue, so the list would be empty and seeding would
    // add nothing for any country.
    if (laender.empty()) laender.insert(u"DE"_s);
    db.einstellung_setzen(EINGERICHTET, verbunden(laender));
  }
  return false;
}

bool land_eingerichtet(Datenbank& db, const QString& land) { return laender_lesen(db).contains(land_oder_de(land)); }

// Reads, extends and rewrites the whole list. A country already listed changes nothing, since the
// set drops the duplicate.
void land_eintragen(Datenbank& db, const QString& land) {
  std::set<QString> laender = laender_lesen(db);
  laender.insert(land_oder_de(land));
  db.einstellung_setzen(EINGERICHTET, verbunden(laender));
}

// Stores the choices first and the retailers last. If creating rows is interrupted, the settings
// already count the set-up as done, and the next seeding can add the picked rows that suit the
// country and area, as they are not declined.
void onboarding_abschliessen(Datenbank& db, const QString& land, const QString& bereich,
                             const QStringList& gewaehlte_domains) {
  QString code = texte::trimmen(land);
  if (code.isEmpty()) code = u"DE"_s;
  const QString feld = bereich_oder_food(bereich);
  // Saved with the letter case given; land_aktiv, vorschlag and land_eintragen each normalise the
  // code themselves.
  db.einstellung_setzen(LAND, code);
  db.einstellung_setzen(BEREICH, feld);

  const QSet<QString> gewaehlt(gewaehlte_domains.begin(), gewaehlte_domains.end());
  std::set<QString> abgelehnt;
  // Earlier refusals are kept, so setting up a second country does not bring back what was
  // declined for the first.
  for (const QString& domain : liste_lesen(db, ABGELEHNT)) abgelehnt.insert(domain);
  // Every suggestion is first taken as declined, then the picks are removed. With CH, "nonfood"
  // and only digitec.ch picked, the other six suggestions stay declined.
  for (const Haendler& h : vorschlag(feld, code)) abgelehnt.insert(h.domain);
  // Must follow both inserts, so that a retailer declined in an earlier run and picked now is
  // cleared as well.
  for (const QString& domain : gewaehlt) abgelehnt.erase(domain);
  db.einstellung_setzen(ABGELEHNT, verbunden(abgelehnt));

  db.einstellung_setzen(ONBOARDING, true);
  land_eintragen(db, code);

  // Walks the whole catalogue, so a pick outside the suggestions is created too. Picks unknown to
  // the catalogue are passed over, and an existing row is left as it is.
  for (const Haendler& h : als_dicts())
    if (gewaehlt.contains(h.domain) && !db.suchvorlage_holen(h.domain)) anlegen(db, h);
}

// Runs on every load through aus_datenbank, so it must be repeatable: a second run with unchanged
// data and settings adds nothing and rewrites no row that already matches.
int grundstock_anlegen(Datenbank& db) {
  // A row marked as the user's own survives even when its domain is on the withdrawn list.
  for (const QString& domain : ABGEZOGEN()) {
    const auto zeile = db.suchvorlage_holen(domain);
    if (zeile && !flag(*zeile, u"eigen"_s, false)) db.haendler_loeschen(domain);
  }

  // Text that is not a number converts to 0 and so counts as no catalogue applied.
  const bool katalog_angewandt = db.einstellung(KATALOG).trimmed().toLongLong() > 0;
  const QString bereich = bereich_aktiv(db);
  const QString land = land_aktiv(db);
  // Must come before the country list is read, because this call may be what fills it for a store
  // that predates the set-up.
  const bool ausstehend = onboarding_noetig(db);
  const std::set<QString> eingerichtet = laender_lesen(db);
  const QStringList abgelehnt = liste_lesen(db, ABGELEHNT);

  int neu = 0;
  for (const Haendler& h : als_dicts()) {
    if (!AKTIVE_LAENDER().contains(h.land)) continue;
    const auto zeile = db.suchvorlage_holen(h.domain);
    if (!zeile) {
      // A missing row is added only when the set-up is done, its country is both set up and
      // active, the user has not declined it and its area fits. With DE and "food" active,
      // saturn.de is skipped.
      if (ausstehend || !eingerichtet.contains(h.land) || h.land != land || abgelehnt.contains(h.domain) ||
          !bereich_passt(h.bereich, bereich))
        continue;
      anlegen(db, h);
      ++neu;
      continue;
    }
    // Rows the user made or edited are theirs; once a signed catalogue was applied, its rules
    // alone keep the rows in line.
    if (flag(*zeile, u"eigen"_s, false) || katalog_angewandt) continue;
    const QString url = zeile->text(u"such_url"_s);
    const QString name = Datenbank::_wert(*zeile, u"anzeige_name"_s).text();
    // Comparing first avoids a store write for each unchanged row on every load.
    if (url == h.such_url && name == h.name && flag(*zeile, u"gross"_s, false) == h.gross) continue;
    db.haendler_setzen(h.domain, h.name, h.such_url, h.gross);
    // haendler_setzen never clears an address; a catalogue row without one must.
    if (h.such_url.isEmpty() && !url.isEmpty()) {
      try {
        db.such_url_leeren(h.domain);
        // The clearing is committed on its own. A store error undoes only this step and the loop
        // goes on with the next retailer.
        db.con.commit();
      } catch (const DbFehler&) {
        db.con.rollback();
      }
    }
  }
  // Counts new rows only; refreshed and removed ones are not included.
  return neu;
}

std::optional<std::uint64_t> katalog_nummer(Datenbank& db) {
  const QString text = texte::trimmen(db.einstellung(KATALOG));
  // Empty text has to be caught before parsing, since it would fail there and be reported as
  // unreadable instead of as 0.
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qulonglong nummer = text.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return nummer;
}

void katalog_nummer_setzen(Datenbank& db, std::uint64_t nummer) {
  db.einstellung_setzen(KATALOG, QString::number(static_cast<qulonglong>(nummer)));
}

bool katalogregel_anwenden(Datenbank& db, const Haendler& regel) {
  const auto zeile = db.suchvorlage_holen(regel.domain);
  // Ownership is checked before any write, so a refused rule leaves the row exactly as it was.
  if (zeile && flag(*zeile, u"eigen"_s, false)) return false;
  // Only a missing row gets a search kind here, which is why an existing row keeps its own.
  if (!zeile) db.suchvorlage_speichern(regel.domain, {{u"such_url"_s, regel.such_url}, {u"such_art"_s, u"url"_s}});
  db.haendler_setzen(regel.domain, regel.name, regel.such_url, regel.gross, false);
  return true;
}

std::vector<Haendler> aus_datenbank(Datenbank& db) {
  // Seeding comes first so that the list read below already holds new and refreshed rows and no
  // withdrawn ones.
  grundstock_anlegen(db);
  std::vector<Haendler> liste;
  for (const Zeile& z : db.haendler_liste()) {
    Haendler h;
    h.domain = z.text(u"domain"_s);
    const auto katalog = nach_domain(h.domain);
    const QString name = Datenbank::_wert(z, u"anzeige_name"_s).text();
    // The stored name wins, then the catalogue name, then the bare domain, so a record built from
    // a row with a domain has a name to show.
    h.name = !name.isEmpty() ? name : katalog ? katalog->name : h.domain;
    h.such_url = Datenbank::_wert(z, u"such_url"_s).text();
    // Either source is enough: a stored false does not switch off the flag of a wholesaler in the
    // catalogue.
    h.gross = flag(z, u"gross"_s, false) || (katalog && katalog->gross);
    h.eigen = flag(z, u"eigen"_s, false);
    // The default is true here, so a row with no recorded choice takes part in the comparison.
    h.im_vergleich = flag(z, u"im_vergleich"_s, true);
    // A retailer outside the catalogue keeps an empty area and country; the empty area makes it
    // fit every active area.
    if (katalog) {
      h.hinweis = katalog->hinweis;
      h.bereich = katalog->bereich;
      h.land = katalog->land;
    }
    liste.push_back(h);
  }
  return liste;
}

std::optional<QString> eigene_adresse(Datenbank& db, const QString& domain, const QString& adresse) {
  // A complete search address is accepted at once, whatever the store holds, so it can replace an
  // earlier one.
  if (adresse.contains(u"{suche}"_s)) return adresse;
  // A bare start page must not displace a working search address. If the row is missing or its
  // address lacks the marker, the start page is returned for storing.
  if (const auto zeile = db.suchvorlage_holen(domain))
    if (Datenbank::_wert(*zeile, u"such_url"_s).text().contains(u"{suche}"_s)) return std::nullopt;
  return adresse;
}

}  // namespace haendler

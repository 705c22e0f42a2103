#pragma once
// The shipped retailer catalogue, one table per country, and the seeding that keeps table
// shop_suche in line with it. Also the state of the retailer set-up, held in five settings:
// the active country and area, whether the set-up was done, the countries set up and the
// suggestions the user declined. GUI thread only; every store call commits before the next.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class Datenbank;

// One retailer. `eigen` and `im_vergleich` are set only in records built from the store.
struct Haendler {
  QString name;
  QString domain;    // the shop identity as db::domain_von gives it
  QString such_url;  // with "{suche}" in place of the term, or empty
  bool gross = false;
  QString hinweis;
  QString bereich;   // "food", "nonfood", or empty: fits every area
  QString land;      // "DE", "AT", "CH" or "US"
  std::optional<bool> eigen;
  std::optional<bool> im_vergleich;
};

namespace haendler {

// The countries whose rows are seeded and suggested; the other rows serve lookups only.
const QStringList& AKTIVE_LAENDER();
// Domains of withdrawn retailers: removed from the store on every seeding unless own.
const QStringList& ABGEZOGEN();

// Every catalogue row in catalogue order (DE, AT, CH, US).
const std::vector<Haendler>& als_dicts();
// Exact match on the domain: no case folding, no www removal.
std::optional<Haendler> nach_domain(const QString& domain);
// The catalogue name of the domain, else the domain unchanged.
QString anzeigename(const QString& domain);

QString waehrung(const QString& land);
bool bereich_passt(const QString& wert, const QString& aktiv);
std::vector<Haendler> vorschlag(const QString& bereich = QStringLiteral("food"),
                                const QString& land = QStringLiteral("DE"));

QString bereich_aktiv(Datenbank& db);
QString land_aktiv(Datenbank& db);

bool onboarding_noetig(Datenbank& db);
bool land_eingerichtet(Datenbank& db, const QString& land);
void land_eintragen(Datenbank& db, const QString& land);
void onboarding_abschliessen(Datenbank& db, const QString& land, const QString& bereich,
                             const QStringList& gewaehlte_domains);
// The number of rows added.
int grundstock_anlegen(Datenbank& db);
// The number of the last signed catalogue applied (setting shopregeln_katalog): 0 when none,
// nothing when the setting holds no whole number.
std::optional<std::uint64_t> katalog_nummer(Datenbank& db);
void katalog_nummer_setzen(Datenbank& db, std::uint64_t nummer);
// One retailer of a signed catalogue (name, domain, such_url, gross): a row the user owns is
// left alone (false); a missing row is created as a search by address; then the row takes the
// name, address and wholesale flag and is marked as not the user's. Its search kind and
// selectors stay.
bool katalogregel_anwenden(Datenbank& db, const Haendler& regel);
// All rows of shop_suche as records, after seeding.
std::vector<Haendler> aus_datenbank(Datenbank& db);
// The address to store for an own retailer the user gave by `adresse`: a search address with
// "{suche}", or the start page as given (scheme, host and port kept); nothing when it is a
// start page and the retailer already has a search address, which stays.
std::optional<QString> eigene_adresse(Datenbank& db, const QString& domain, const QString& adresse);

}  // namespace haendler

// What the handover package reads and writes beyond the store's everyday operations: the
// state of a source and its fields as the package carries it, history rows, evidence and
// selling prices taken over once each, and the selling-price history and settings it exports.

#include <QRegularExpression>

#include <stdexcept>

#include "db.h"

using namespace Qt::StringLiterals;

// Carries package data into the store and out again through single SQL statements on the shared
// connection. The import side comes in pairs: a caller asks a "vorhanden" function whether a row
// is there and calls the matching insert only if not, since the inserts check nothing themselves.
// The update functions overwrite the state of a source, a field or a piece of evidence by its id,
// and the two list functions feed the export. Nothing here commits, so that step is left to the
// caller.
void Datenbank::quellspalten_setzen(qint64 artikel_id, const Werte& werte) {
  if (werte.empty()) return;
  // Column names come from the caller's code; one that is not a plain name is a programming
  // error, never spliced.
  static const QRegularExpression name(u"^[a-z_]+$"_s);
  // Names and values grow in step: {browserprofil: "Standard"} gives "UPDATE artikel SET
  // browserprofil = ? WHERE id = ?". A bad name throws before any SQL runs, so no part of the set
  // is written.
  QStringList zuweisungen;
  Verbindung::Parameter parameter;
  for (const auto& [spalte, wert] : werte) {
    if (!name.match(spalte).hasMatch()) throw std::invalid_argument("quellspalten_setzen: " + spalte.toStdString());
    zuweisungen << spalte + u" = ?"_s;
    parameter.push_back(wert);
  }
  // The id goes last because its placeholder stands last, in the WHERE clause.
  parameter.push_back(artikel_id);
  con.ausfuehren(u"UPDATE artikel SET "_s + zuweisungen.join(u", "_s) + u" WHERE id = ?"_s, parameter);
}

// Writes the five columns together; a null argument clears its column instead of keeping the old
// value.
void Datenbank::feldstand_setzen(qint64 feld_id, const Wert& letzter_wert, const Wert& letzte_zahl,
                                 const Wert& vorheriger_wert, const Wert& vorherige_zahl, const Wert& letzter_status) {
  con.ausfuehren(u"UPDATE feld SET letzter_wert = ?, letzte_zahl = ?, vorheriger_wert = ?, vorherige_zahl = ?, "
                 u"letzter_status = ? WHERE id = ?"_s,
                 {letzter_wert, letzte_zahl, vorheriger_wert, vorherige_zahl, letzter_status, feld_id});
}

// IS also matches NULL with NULL. With "=" a row without a price would never be found, and a
// repeated import would add it again.
bool Datenbank::verlaufszeile_vorhanden(qint64 artikel_id, const QString& zeitpunkt, const Wert& preis,
                                        const Wert& status) {
  return con
      .eine(u"SELECT 1 FROM verlauf WHERE artikel_id = ? AND zeitpunkt = ? AND preis IS ? AND status IS ?"_s,
            {artikel_id, zeitpunkt, preis, status})
      .has_value();
}

void Datenbank::verlaufszeile_einfuegen(qint64 artikel_id, const QString& zeitpunkt, const Wert& preis,
                                        const Wert& waehrung, const Wert& rohtext, const Wert& status,
                                        const Wert& werte_json, bool aktion) {
  con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status, werte_json, "
                 u"aktion) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                 {artikel_id, zeitpunkt, preis, waehrung, rohtext, status, werte_json, aktion});
}

// The price is a plain double and never null, so "=" is enough here; it must match exactly.
bool Datenbank::preisbeleg_vorhanden(qint64 artikel_id, const QString& zeitpunkt, double neuer_preis) {
  return con
      .eine(u"SELECT 1 FROM preisbeleg WHERE artikel_id = ? AND zeitpunkt = ? AND neuer_preis = ?"_s,
            {artikel_id, zeitpunkt, neuer_preis})
      .has_value();
}

void Datenbank::preisbeleg_datieren(qint64 beleg_id, const QString& zeitpunkt) {
  con.ausfuehren(u"UPDATE preisbeleg SET zeitpunkt = ? WHERE id = ?"_s, {zeitpunkt, beleg_id});
}

// Compares the own number exactly as stored, unlike vk_verlauf, which ignores case and outer
// blanks in the column.
bool Datenbank::vk_zeile_vorhanden(const QString& eigene_nummer, const QString& zeitpunkt, const Wert& vk,
                                   const Wert& basis) {
  return con
      .eine(u"SELECT 1 FROM vk_verlauf WHERE eigene_nummer = ? AND zeitpunkt = ? AND vk IS ? AND basis IS ?"_s,
            {eigene_nummer, zeitpunkt, vk, basis})
      .has_value();
}

void Datenbank::vk_zeile_einfuegen(const QString& eigene_nummer, const QString& zeitpunkt, const Wert& vk,
                                   const Wert& basis) {
  con.ausfuehren(u"INSERT INTO vk_verlauf (eigene_nummer, zeitpunkt, vk, basis) VALUES (?, ?, ?, ?)"_s,
                 {eigene_nummer, zeitpunkt, vk, basis});
}

// Oldest rows come first, so the limit cuts off the newest; the id settles equal times.
std::vector<Zeile> Datenbank::vk_verlauf(const QString& eigene_nummer, qint64 hoechstens) {
  return con.abfragen(u"SELECT zeitpunkt, vk, basis FROM vk_verlauf WHERE lower(trim("
                      u"eigene_nummer)) = lower(?) ORDER BY zeitpunkt, id LIMIT ?"_s,
                      {eigene_nummer, hoechstens});
}

std::vector<Zeile> Datenbank::alle_einstellungen() {
  return con.abfragen(u"SELECT schluessel, wert FROM einstellungen ORDER BY schluessel"_s);
}

// The write side of a query run: field values with their previous value, the automatic
// tier fields, healing of selectors, and a source's result with its history row.

#include "db.h"

#include "jsontext.h"
#include "texte.h"
#include "zeit.h"

#include <algorithm>
#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// A difference of exactly the tolerance still counts as the same number, which keeps rounding
// noise from being reported as a change.
bool zahlen_verschieden(double a, double b) { return std::abs(a - b) > db::PREIS_TOLERANZ; }

// Inserts a tier field behind all fields of the source and returns its id.
qint64 staffelfeld_anlegen(Verbindung& con, qint64 artikel_id, const QString& name, const QString& selektor,
                           bool ist_preis) {
  // One more than the highest position in use: fields at 0, 1 and 4 lead to 5. A source without
  // fields yields NULL from MAX, which COALESCE turns into 0.
  const qint64 position = con.wert(QStringLiteral("SELECT COALESCE(MAX(sortierung) + 1, 0) FROM feld "
                                                  "WHERE artikel_id = ?"),
                                   {artikel_id})
                              .ganz()
                              .value_or(0);
  // The status 'neu' matters: feldwert_speichern() compares only with a value read as "ok", so the
  // first value written into the new field is not taken for a change.
  con.ausfuehren(QStringLiteral("INSERT INTO feld (artikel_id, name, selektor, selektor_alt, ist_preis, "
                                "sortierung, letzter_status) VALUES (?, ?, ?, '', ?, ?, 'neu')"),
                 {artikel_id, name, selektor, ist_preis ? 1 : 0, position});
  return con.letzte_id();
}

}  // namespace

bool Datenbank::feldwert_speichern(qint64 feld_id, const std::optional<QString>& wert, std::optional<double> zahl,
                                   const QString& status) {
  // The old state is read before any update, as both the comparison and the decision to keep a
  // previous value depend on it. This method does not commit; the caller closes the transaction.
  const std::optional<Zeile> alt = con.eine(
      QStringLiteral("SELECT letzter_wert, letzte_zahl, letzter_status FROM feld WHERE id = ?"), {feld_id});
  // An unknown field id is no error: nothing is written and no change is reported.
  if (!alt) return false;

  // Only an "ok" read replaces the stored value; any other status replaces the status alone.
  if (status != QLatin1String("ok")) {
    con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_status = ? WHERE id = ?"), {status, feld_id});
    return false;
  }

  bool geaendert = false;
  // A change needs two "ok" reads in a row. The first read, or one directly after a failure, is
  // stored without being reported and leaves the previous value alone.
  if (alt->text(QStringLiteral("letzter_status")) == QLatin1String("ok")) {
    const std::optional<double> alte_zahl = alt->zahl(QStringLiteral("letzte_zahl"));
    // With a number on both sides the numbers decide, so "10,00" becoming "10" is no change when
    // both were read as 10. If either is missing, the texts are compared.
    if (zahl && alte_zahl)
      geaendert = zahlen_verschieden(*zahl, *alte_zahl);
    else
      geaendert = wert.value_or(QString()) != alt->text(QStringLiteral("letzter_wert"));
  }

  // Must run before the next update, which overwrites the values copied here.
  if (geaendert)
    con.ausfuehren(QStringLiteral("UPDATE feld SET vorheriger_wert = letzter_wert, vorherige_zahl = letzte_zahl "
                                  "WHERE id = ?"),
                   {feld_id});
  con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = ?, letzte_zahl = ?, letzter_status = ? WHERE id = ?"),
                 {wert, zahl, status, feld_id});
  return geaendert;
}

// Returns true when a tier field was created or its value changed. It leaves the commit to the
// caller.
bool Datenbank::staffelwerte_automatisch_speichern(qint64 artikel_id, const QString& preise, const QString& mengen) {
  const QString preistext = texte::trimmen(preise);
  const QString mengentext = texte::trimmen(mengen);
  const price_parse::Staffeln staffeln = price_parse::staffeln_aus_text(preistext, mengentext);
  // A single price is no tier table, so neither field is touched; this also makes front() below
  // valid.
  if (staffeln.size() < 2) return false;
  // Checked before fields are created, so none is added for a source that does not exist.
  if (con.wert(QStringLiteral("SELECT 1 FROM artikel WHERE id = ?"), {artikel_id}).ist_null()) return false;

  // Exact names; of several fields with one name the last in field order counts.
  std::map<QString, qint64> feld_ids;
  for (const Zeile& zeile : felder(artikel_id))
    feld_ids[zeile.text(QStringLiteral("name"))] = zeile.ganz(QStringLiteral("id")).value_or(0);

  // The lowest tier price becomes the number of the price field: tiers of 5.00, 4.50 and 4.00
  // store 4.00. A change in a dearer tier alone therefore updates the text but is not reported as
  // a change.
  double niedrigster = staffeln.front().preis;
  for (const price_parse::Staffel& staffel : staffeln) niedrigster = std::min(niedrigster, staffel.preis);

  struct Ziel {
    QString name, selektor, text;
    bool ist_preis;
    std::optional<double> zahl;
  };
  // The quantity field has no number, so its changes are found by comparing the texts.
  const Ziel ziele[] = {
      {QStringLiteral("Staffelpreis"), QStringLiteral("@staffelpreis"), preistext, true, niedrigster},
      {QStringLiteral("Staffelmenge"), QStringLiteral("@staffelmenge"), mengentext, false, std::nullopt},
  };

  bool geaendert = false;
  for (const Ziel& ziel : ziele) {
    qint64 feld_id = 0;
    // A field that already has this name is reused and keeps its selector, even if that differs
    // from the one listed above.
    if (const auto it = feld_ids.find(ziel.name); it != feld_ids.end()) {
      feld_id = it->second;
    } else {
      feld_id = staffelfeld_anlegen(con, artikel_id, ziel.name, ziel.selektor, ziel.ist_preis);
      geaendert = true;
    }
    if (feldwert_speichern(feld_id, ziel.text, ziel.zahl, QStringLiteral("ok"))) geaendert = true;
  }
  return geaendert;
}

// Does not commit, so the address is saved with the caller's next commit.
void Datenbank::bildadresse_setzen(qint64 artikel_id, const QString& adresse) {
  con.ausfuehren(QStringLiteral("UPDATE artikel SET bild_url = ? WHERE id = ?"), {adresse, artikel_id});
}

// Makes the selector that worked the main one and keeps the former as a fallback. With main A and
// fallbacks B and C, a match on B leaves main B and fallbacks A and C.
void Datenbank::selektor_heilen(qint64 feld_id, const QString& neuer_hauptweg) {
  if (texte::ist_leer(neuer_hauptweg)) return;
  const std::optional<Zeile> feld =
      con.eine(QStringLiteral("SELECT selektor, selektor_alt FROM feld WHERE id = ?"), {feld_id});
  if (!feld) return;

  // Entries that are not texts are kept as they stand; only the two selectors move.
  Json liste = Json::array();
  // Text that cannot be parsed, or is not an array, is treated as an empty list of fallbacks.
  if (const std::optional<Json> gelesen = jsontext::lesen(feld->text(QStringLiteral("selektor_alt"))))
    if (gelesen->is_array()) liste = *gelesen;
  const Json neu = texte::nach_utf8(neuer_hauptweg);
  // The new main selector is left out of the fallbacks, however often it stood there, so it is not
  // listed twice.
  Json rest = Json::array();
  for (const Json& eintrag : liste)
    if (eintrag != neu) rest.push_back(eintrag);

  // The former main selector becomes the first fallback, unless it is the one that matched.
  const QString bisher = feld->text(QStringLiteral("selektor"));
  const Json bisher_json = texte::nach_utf8(bisher);
  // A blank former selector is not carried over, and one already among the fallbacks keeps its
  // place instead of being added again.
  if (!texte::ist_leer(bisher) && bisher != neuer_hauptweg &&
      std::find(rest.begin(), rest.end(), bisher_json) == rest.end())
    rest.insert(rest.begin(), bisher_json);

  con.ausfuehren(QStringLiteral("UPDATE feld SET selektor = ?, selektor_alt = ? WHERE id = ?"),
                 {neuer_hauptweg, jsontext::kompakt(rest), feld_id});
  con.commit();
}

// A name standing at several positions sorts by its lowest position.
QStringList Datenbank::alle_feldnamen() {
  QStringList namen;
  for (const Zeile& zeile :
       con.abfragen(QStringLiteral("SELECT name FROM feld GROUP BY name ORDER BY MIN(sortierung), name")))
    namen.append(zeile.text(QStringLiteral("name")));
  return namen;
}

void Datenbank::ergebnis_speichern(qint64 artikel_id, std::optional<double> preis, const QString& waehrung,
                                   const QString& rohtext, const QString& status,
                                   const std::vector<std::pair<QString, QString>>& werte, bool feld_geaendert,
                                   bool aktion, std::optional<double> streichpreis, const QString& aktion_text,
                                   bool staffel) {
  // Taken once, so the source and its history row carry the same time.
  const QString jetzt = zeit::jetzt_text();
  // Read before the updates below, which overwrite the price and status compared here.
  const std::optional<Zeile> alt =
      con.eine(QStringLiteral("SELECT letzter_preis, letzter_status FROM artikel WHERE id = ?"), {artikel_id});

  bool preis_geaendert = false;
  // As with the fields, a price change needs an "ok" result both before and now, and a price on
  // both sides.
  if (alt && preis && alt->text(QStringLiteral("letzter_status")) == QLatin1String("ok") &&
      status == QLatin1String("ok")) {
    if (const std::optional<double> alter_preis = alt->zahl(QStringLiteral("letzter_preis")))
      preis_geaendert = zahlen_verschieden(*preis, *alter_preis);
  }
  // Has to come before the main update, or the new price would be copied as the previous one.
  if (preis_geaendert)
    con.ausfuehren(QStringLiteral("UPDATE artikel SET vorheriger_preis = letzter_preis WHERE id = ?"), {artikel_id});

  // Without a price the last known price, currency and raw text stay as they are; only the time,
  // the status and possibly the mark move. In both branches geaendert can be set but not cleared,
  // so an unacknowledged change survives later runs until aenderungen_quittieren() resets it.
  if (!preis) {
    con.ausfuehren(QStringLiteral("UPDATE artikel SET letzte_pruefung = ?, letzter_status = ?, "
                                  "geaendert = CASE WHEN ? THEN 1 ELSE geaendert END WHERE id = ?"),
                   {jetzt, status, feld_geaendert, artikel_id});
  } else {
    con.ausfuehren(QStringLiteral("UPDATE artikel SET letzter_preis = ?, letzte_waehrung = ?, letzter_rohtext = ?, "
                                  "letzte_pruefung = ?, letzter_status = ?, letzte_aktion = ?, letzte_staffel = ?, "
                                  "letzter_streichpreis = ?, letzter_aktion_text = ?, "
                                  "geaendert = CASE WHEN ? THEN 1 ELSE geaendert END WHERE id = ?"),
                   {*preis, waehrung, rohtext, jetzt, status, aktion, staffel, streichpreis,
                    texte::anfang(aktion_text, 60), preis_geaendert || feld_geaendert, artikel_id});
  }

  // Without field values the untouched default goes into the column, not an empty JSON object.
  Wert werte_json;
  if (!werte.empty()) {
    Json objekt = Json::object();
    // Assigning by name means that a repeated name keeps the last text.
    for (const auto& [name, text] : werte) objekt[texte::nach_utf8(name)] = texte::nach_utf8(text);
    werte_json = jsontext::kompakt(objekt);
  }
  // A row is added for every result, failures and missing prices included, because the reliability
  // evaluation counts these rows.
  con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status, "
                                "werte_json, aktion) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {artikel_id, jetzt, preis, waehrung, rohtext, status, werte_json, aktion});
  // Ends the transaction for the source and its history row together, along with field values
  // written before on this connection and not yet committed.
  con.commit();
}

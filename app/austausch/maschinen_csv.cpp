/*
 * Turns the store's sources into rows of plain text and writes them as a CSV file. schreiben puts
 * the names from SPALTEN in front of the rows from zeilen, which brings its numeric columns into
 * one form through zahl. The column names and the values of a row are tied together by position
 * alone, so a change to one list needs the same change in the other.
 */
#include "maschinen_csv.h"

#include <cmath>
#include <map>
#include <optional>

#include "csv.h"
#include "db.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace maschinen_csv {

namespace {

Wert spalte(const Zeile& zeile, const QString& name) { return Datenbank::_wert(zeile, name); }

// Sends computed values through the same rule as stored ones, so differences and prices look
// alike; no value gives the empty field.
QString zahltext_von(std::optional<double> wert) { return wert ? zahl(Wert(*wert)) : QString(); }

}  // namespace

const QStringList& SPALTEN() {
  static const QStringList namen{u"item_no"_s,        u"description"_s,     u"category"_s,     u"shop"_s,
                                 u"market"_s,         u"url"_s,             u"price"_s,        u"currency"_s,
                                 u"previous_price"_s, u"difference"_s,      u"change_percent"_s,
                                 u"own_price"_s,      u"gap_to_cheapest"_s, u"factor"_s,       u"status"_s,
                                 u"checked_at"_s,     u"action_type"_s};
  return namen;
}

QString zahl(const Wert& wert) {
  if (wert.ist_null()) return {};
  if (wert.art() == Wert::Art::text && wert.text().trimmed().isEmpty()) return {};
  const std::optional<double> z = wert.zahl();
  if (!z || !std::isfinite(*z)) return {};
  // Zeros are cut only behind a point: 10 becomes "10.0000", then "10.", then "10". Without the
  // check for the point, a text such as "100" would shrink to "1".
  QString text = zahltext::fest(*z, 4);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  if (text == u"-0"_s) text = u"0"_s;  // a tiny negative value rounds to zero, without sign
  return text;
}

// Walks all sources once and fills one row for each, in the order of SPALTEN.
std::vector<QStringList> zeilen(Datenbank& db) {
  std::vector<QStringList> ergebnis;
  // The lowest "ok" price per own number, read once per number.
  std::map<QString, std::optional<double>> guenstigste;
  const auto guenstigster = [&](const QString& nummer) {
    auto gefunden = guenstigste.find(nummer);
    if (gefunden != guenstigste.end()) return gefunden->second;
    std::optional<double> tiefst;
    for (const Quelle& q : db.quellen_der_nummer(nummer)) {
      const std::optional<double> preis = spalte(q, u"letzter_preis"_s).zahl();
      if (!preis || spalte(q, u"letzter_status"_s).text() != u"ok"_s) continue;
      if (!tiefst || *preis < *tiefst) tiefst = preis;
    }
    // A number without a usable price is remembered as well, so it is not looked up again for its
    // next source.
    guenstigste.emplace(nummer, tiefst);
    return tiefst;
  };

  for (const Quelle& q : db.alle_artikel()) {
    const QString nummer = spalte(q, u"eigene_nummer"_s).text();
    const QString url = spalte(q, u"url"_s).text();
    const std::optional<double> jetzt = spalte(q, u"letzter_preis"_s).zahl();
    const std::optional<double> vorher = spalte(q, u"vorheriger_preis"_s).zahl();
    const std::optional<double> eigener = spalte(q, u"eigener_preis"_s).zahl();
    // A previous price of zero would be a division by zero in the percentage, so difference and
    // percentage both stay empty then. From 10 to 8 they are -2 and -20.
    const bool vergleichbar = jetzt && vorher && *vorher != 0.0;

    QString waehrung = spalte(q, u"letzte_waehrung"_s).text();
    if (waehrung.isEmpty()) waehrung = u"EUR"_s;
    std::optional<double> abstand;
    if (eigener) {
      // Own price minus lowest price: 20 against 18 gives 2, so a positive gap means the own price
      // is the higher one. Without an own price the lookup is not made.
      if (const std::optional<double> tiefst = guenstigster(nummer)) abstand = *eigener - *tiefst;
    }
    const Wert faktor = spalte(q, u"faktor"_s);
    const std::optional<double> faktor_zahl = faktor.zahl();
    QString aktion;
    // A promotion takes precedence: a source with both marks is written as "promotion". With
    // neither mark the field stays empty.
    if (spalte(q, u"letzte_aktion"_s).ganz().value_or(0))
      aktion = u"promotion"_s;
    else if (spalte(q, u"letzte_staffel"_s).ganz().value_or(0))
      aktion = u"bulk"_s;

    // A factor that is missing, blank or zero is written as "1", so a reader can calculate with it
    // directly.
    ergebnis.push_back({
        nummer,
        spalte(q, u"bezeichnung"_s).text(),
        spalte(q, u"bereich"_s).text(),
        db::domain_von(url),
        Datenbank::profil_von(q),
        url,
        zahl(spalte(q, u"letzter_preis"_s)),
        waehrung,
        zahl(spalte(q, u"vorheriger_preis"_s)),
        zahltext_von(vergleichbar ? std::optional(*jetzt - *vorher) : std::nullopt),
        zahltext_von(vergleichbar ? std::optional((*jetzt - *vorher) / *vorher * 100.0) : std::nullopt),
        zahl(spalte(q, u"eigener_preis"_s)),
        zahltext_von(abstand),
        faktor.ist_null() || faktor.text().trimmed().isEmpty() || (faktor_zahl && *faktor_zahl == 0.0) ? u"1"_s
                                                                                              : zahl(faktor),
        spalte(q, u"letzter_status"_s).text(),
        spalte(q, u"letzte_pruefung"_s).text(),
        aktion,
    });
  }
  return ergebnis;
}

QString schreiben(Datenbank& db, const QString& ziel) {
  // The header is simply the first row, so it passes through the same writer and the same options
  // as the data.
  std::vector<QStringList> alle{SPALTEN()};
  for (QStringList& zeile : zeilen(db)) alle.push_back(std::move(zeile));
  csv::Optionen optionen;
  optionen.trenner = QLatin1Char(',');
  optionen.bom = false;
  optionen.formeln_entschaerfen = false;  // exact values for the programs that read it
  return csv::datei_schreiben(ziel, csv::schreiben(alle, optionen));
}

}  // namespace maschinen_csv

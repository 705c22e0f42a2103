// Own tier prices per own number, comparable price series from the query history (for the
// chart and its span line), trimming of the history, and the first values a source takes
// over from the article editor.

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

// A tier price replaces the regular price only when it is lower by more than this.
constexpr double STAFFEL_VORSPRUNG = 0.001;
// Limits only the label added behind the shop's domain in verlauf_gruppe; the domain itself is not
// cut.
constexpr qsizetype NAMENSLAENGE = 28;

// How a source's stored prices become comparable gross prices.
struct Umrechnung {
  // Multiplied into a stored price before the conversion to gross. The defaults here hold whenever
  // the source has no usable value of its own.
  double faktor = 1.0;
  QString basis = u"auto"_s;
  QString url;
  double mwst = 19.0;
};

Umrechnung umrechnung_von(const Quelle& quelle, double mwst) {
  Umrechnung u;
  const std::optional<double> faktor = Datenbank::_wert(quelle, u"faktor"_s).zahl();
  // A factor of zero would turn every price into 0, and a non-finite one would spoil the whole
  // series, so both leave the default of 1.0.
  if (faktor && *faktor != 0.0 && std::isfinite(*faktor)) u.faktor = *faktor;
  const QString basis = Datenbank::_wert(quelle, u"quell_preisbasis"_s).text();
  if (!basis.isEmpty()) u.basis = basis;
  u.url = Datenbank::_wert(quelle, u"url"_s).text();
  u.mwst = mwst;
  return u;
}

// A value of the history's JSON map as text: texts as they stand, numbers in their JSON form;
// anything else (a list, a map, null) counts as empty.
QString json_text(const Json& objekt, const char* schluessel) {
  // The caller must pass a JSON object. A missing key gives the same empty text as a value of an
  // unsuitable type.
  const auto it = objekt.find(schluessel);
  if (it == objekt.end()) return {};
  if (it->is_string()) return texte::aus_utf8(it->get<std::string>());
  if (it->is_number()) return jsontext::kompakt(*it);
  return {};
}

// The readings of one source with a price, as points ascending by time.
Preisreihe punkte_lesen(Verbindung& con, qint64 artikel_id, const Umrechnung& u, std::optional<int> seit_tagen) {
  QString sql = u"SELECT id, zeitpunkt, preis, aktion, werte_json FROM verlauf "
                u"WHERE artikel_id = ? AND preis IS NOT NULL"_s;
  Verbindung::Parameter parameter{artikel_id};
  // No value, zero and negative numbers all mean the whole history.
  if (seit_tagen && *seit_tagen > 0) {
    sql += u" AND zeitpunkt >= ?"_s;
    parameter.push_back(zeit::stempel(zeit::jetzt().addDays(-qint64(*seit_tagen))));
  }
  sql += u" ORDER BY zeitpunkt, id"_s;

  Preisreihe reihe;
  for (const Zeile& zeile : con.abfragen(sql, parameter)) {
    const std::optional<QDateTime> zeit = zeit::lesen(zeile.text(u"zeitpunkt"_s));
    const std::optional<double> preis = zeile.zahl(u"preis"_s);
    // A reading whose time cannot be read or whose price is not finite is left out; the rest of
    // the series stands.
    if (!zeit || !preis || !std::isfinite(*preis)) continue;
    // Factor first, then gross. The tier price below takes the same route with the same values,
    // otherwise the two could not be compared.
    const std::optional<double> regulaer = db::preis_als_brutto(*preis * u.faktor, u.basis, Wert(u.mwst), u.url);
    if (!regulaer) continue;

    Preispunkt punkt;
    punkt.zeit = *zeit;
    punkt.preis = *regulaer;
    punkt.aktion = zeile.ganz(u"aktion"_s).value_or(0) != 0;
    const std::optional<double> staffel =
        Datenbank::_staffel_aus_json(zeile.wert(u"werte_json"_s), u.faktor, u.basis, u.mwst, u.url);
    // With a regular price of 10.00, a tier price of 9.50 becomes the point's price and is also
    // noted as its tier. At 9.9995 the gap is too small, so 10.00 stays and no tier is noted.
    if (staffel && *staffel < *regulaer - STAFFEL_VORSPRUNG) {
      punkt.preis = *staffel;
      punkt.staffel = staffel;
    }
    reihe.push_back(std::move(punkt));
  }
  // Stored times sort as text; a stamp written in another accepted form still lands by time.
  std::stable_sort(reihe.begin(), reihe.end(),
                   [](const Preispunkt& a, const Preispunkt& b) { return a.zeit < b.zeit; });
  return reihe;
}

double satz_der_nummer(Datenbank& db, const QString& eigene_nummer) {
  const std::optional<Stammdaten> stamm = db.gruppen_stammdaten(eigene_nummer);
  // Without master data for the number, a rate of 19 percent is assumed.
  return stamm ? db._mwst_effektiv(*stamm) : 19.0;
}

}  // namespace

// ---- own tiers --------------------------------------------------------------------------

Eigenstaffel Datenbank::eigene_staffel_holen(const QString& eigene_nummer) {
  const QString nummer = texte::trimmen(eigene_nummer);
  if (nummer.isEmpty()) return {};
  Eigenstaffel staffel;
  for (const Zeile& zeile : con.abfragen(u"SELECT ab_menge, preis FROM eigene_staffel WHERE eigene_nummer = ? "
                                         u"ORDER BY ab_menge, id"_s,
                                         {nummer}))
    staffel.push_back({zeile.ganz(u"ab_menge"_s).value_or(0), zeile.zahl(u"preis"_s).value_or(0.0)});
  return staffel;
}

// Keys are trimmed as in eigene_staffel_holen, so both give a number under the same text. The rows
// arrive ordered by quantity across all numbers, which leaves each number's list ascending as
// well.
std::map<QString, Eigenstaffel> Datenbank::alle_eigene_staffel() {
  std::map<QString, Eigenstaffel> alle;
  for (const Zeile& zeile :
       con.abfragen(u"SELECT eigene_nummer, ab_menge, preis FROM eigene_staffel ORDER BY ab_menge, id"_s))
    alle[texte::trimmen(zeile.text(u"eigene_nummer"_s))].push_back(
        {zeile.ganz(u"ab_menge"_s).value_or(0), zeile.zahl(u"preis"_s).value_or(0.0)});
  return alle;
}

// Replaces the whole list of a number. An empty list, or one without a valid step, therefore
// removes all its tiers, while a blank number changes nothing.
void Datenbank::eigene_staffel_setzen(const QString& eigene_nummer, const std::vector<Staffelstufe>& stufen) {
  const QString nummer = texte::trimmen(eigene_nummer);
  if (nummer.isEmpty()) return;

  // A later pair with the same quantity replaces an earlier one; the map orders by quantity.
  std::map<qint64, double> behalten;
  for (const Staffelstufe& stufe : stufen) {
    const std::optional<qint64> menge = stufe.ab_menge.ganz();
    const std::optional<double> preis = stufe.preis.zahl();
    if (!menge || !preis || !std::isfinite(*preis)) continue;
    // A tier starts at two pieces and needs a positive price. From (10, 2.50), (5, 2.80), (10,
    // 2.40) and (1, 3.00) there remain 5 at 2.80 and 10 at 2.40.
    if (*menge < 2 || *preis <= 0.0) continue;
    behalten[*menge] = *preis;
  }

  // Deletion and new rows share the one commit at the end, so the number is not stored in between
  // without its tiers.
  con.ausfuehren(u"DELETE FROM eigene_staffel WHERE eigene_nummer = ?"_s, {nummer});
  for (const auto& [menge, preis] : behalten)
    con.ausfuehren(u"INSERT INTO eigene_staffel (eigene_nummer, ab_menge, preis) VALUES (?, ?, ?)"_s,
                   {nummer, menge, preis});
  con.commit();
}

// ---- price series -----------------------------------------------------------------------

std::optional<double> Datenbank::_staffel_aus_json(const Wert& werte_json, double faktor, const QString& basis,
                                                   double mwst, const QString& url) {
  if (werte_json.ist_null()) return std::nullopt;
  const std::optional<Json> werte = jsontext::lesen(werte_json.text());
  if (!werte || !werte->is_object()) return std::nullopt;
  // The two keys are the names that feste_name in db_varianten.cpp gives to merged tier fields. A
  // tier price stored under any other name is not found here, so these texts must change together.
  const QString preistext = json_text(*werte, "Staffelpreis");
  if (texte::ist_leer(preistext)) return std::nullopt;

  std::optional<double> preis;
  const price_parse::Staffeln staffeln = price_parse::staffeln_aus_text(preistext, json_text(*werte, "Staffelmenge"));
  if (!staffeln.empty()) {
    // The cheapest step stands for the whole table, whatever quantity it requires; of equal prices
    // the first is taken.
    const auto guenstigste = std::min_element(
        staffeln.begin(), staffeln.end(),
        [](const price_parse::Staffel& a, const price_parse::Staffel& b) { return a.preis < b.preis; });
    preis = guenstigste->preis;
  } else {
    // If the text yields no tier table, it is read as one single price.
    preis = price_parse::find_price(preistext).betrag;
  }
  // The negated comparison also rejects NaN, which a plain "<= 0" would let through.
  if (!preis || !(*preis > 0.0) || !std::isfinite(*preis)) return std::nullopt;
  return db::preis_als_brutto(*preis * faktor, basis, Wert(mwst), url);
}

Preisreihen Datenbank::verlauf_einzeln(qint64 artikel_id, std::optional<int> seit_tagen) {
  const std::optional<Quelle> quelle = artikel(artikel_id);
  if (!quelle) return {};
  const double mwst = satz_der_nummer(*this, _wert(*quelle, u"eigene_nummer"_s).text());
  const Umrechnung u = umrechnung_von(*quelle, mwst);
  Preisreihe reihe = punkte_lesen(con, artikel_id, u, seit_tagen);
  // A source without usable readings gives an empty map, not a name with an empty series.
  if (reihe.empty()) return {};
  QString name = db::domain_von(u.url);
  if (name.isEmpty()) name = u"Quelle"_s;
  Preisreihen reihen;
  reihen.emplace(name, std::move(reihe));
  return reihen;
}

Preisreihen Datenbank::verlauf_gruppe(const QString& eigene_nummer, std::optional<int> seit_tagen) {
  const std::vector<Quelle> quellen = quellen_der_nummer(eigene_nummer);
  if (quellen.empty()) return {};
  // The rate belongs to the number, so all its sources are converted with the same one; factor,
  // price basis and address differ per source.
  const double mwst = satz_der_nummer(*this, eigene_nummer);

  struct Serie {
    QString domain;
    QString bezeichnung;
    Preisreihe reihe;
  };
  std::vector<Serie> serien;
  QHash<QString, int> je_domain;
  for (const Quelle& q : quellen) {
    const Umrechnung u = umrechnung_von(q, mwst);
    Preisreihe reihe = punkte_lesen(con, _wert(q, u"id"_s).ganz().value_or(0), u, seit_tagen);
    // Sources without points are dropped before counting, so they do not force a longer name on
    // the only visible line of a shop.
    if (reihe.empty()) continue;
    QString domain = db::domain_von(u.url);
    if (domain.isEmpty()) domain = u"unbekannt"_s;
    ++je_domain[domain];
    serien.push_back({domain, texte::trimmen(_wert(q, u"bezeichnung"_s).text()), std::move(reihe)});
  }

  // Series stay per source, so two sources of one shop with different pack sizes stay two lines.
  Preisreihen reihen;
  int n = 0;
  for (Serie& s : serien) {
    // Counts the series that have points, including those whose name needs no number. With shops
    // X, Y, X and no labels, the third series becomes "X · Quelle 3".
    ++n;
    QString name = s.domain;
    if (je_domain.value(s.domain) > 1) {
      const QString zusatz = s.bezeichnung.isEmpty() ? u"Quelle "_s + QString::number(n) : s.bezeichnung;
      name += u" · "_s + texte::anfang(zusatz, NAMENSLAENGE);
    }
    while (reihen.count(name)) name += u' ';
    // emplace ignores a key that already exists and would lose the series; the blanks appended
    // above make each name unique first.
    reihen.emplace(std::move(name), std::move(s.reihe));
  }
  return reihen;
}

std::map<QString, Spanne> Datenbank::spanne_auswerten(const QString& eigene_nummer, std::optional<int> seit_tagen) {
  std::map<QString, Spanne> spannen;
  for (const auto& [name, reihe] : verlauf_gruppe(eigene_nummer, seit_tagen)) {
    Spanne s;
    // front() and the division further down need at least one point; verlauf_gruppe ensures this
    // by leaving out empty series.
    s.min = s.max = reihe.front().preis;
    double summe = 0.0;
    for (const Preispunkt& p : reihe) {
      s.min = std::min(s.min, p.preis);
      s.max = std::max(s.max, p.preis);
      summe += p.preis;
    }
    s.anzahl = qint64(reihe.size());
    // A plain mean over the readings, not weighted by how long a price was valid. Readings of 10,
    // 8 and 9 give minimum 8, maximum 10, mean 9 and current 9.
    s.schnitt = summe / double(reihe.size());
    // The last point is the newest because the series is sorted by time.
    s.aktuell = reihe.back().preis;
    spannen.emplace(name, s);
  }
  return spannen;
}

// ---- first values from the editor -------------------------------------------------------

void Datenbank::erstwerte_uebernehmen(qint64 artikel_id, const Feldsatz& felder) {
  if (felder.empty()) return;
  const std::optional<Quelle> quelle = artikel(artikel_id);
  if (!quelle) return;
  // Taken before any field is written. It decides at the end whether the editor's price may become
  // the result of the source.
  const bool frisch = _wert(*quelle, u"letzter_status"_s).text() != u"ok"_s;

  // Stored fields by (name, selector); of two rows with one pair the later in field order counts.
  struct Gespeichert {
    qint64 id = 0;
    bool ok = false;
  };
  std::map<std::pair<QString, QString>, Gespeichert> gespeichert;
  for (const Zeile& zeile : this->felder(artikel_id))
    gespeichert[{zeile.text(u"name"_s), zeile.text(u"selektor"_s)}] = {
        zeile.ganz(u"id"_s).value_or(0), zeile.text(u"letzter_status"_s) == u"ok"_s};

  std::vector<std::pair<QString, QString>> werte;  // name to value, in first-seen order
  std::optional<double> preis;
  QString rohtext;
  std::optional<QString> waehrung;
  bool gesetzt = false;

  for (const Feld& feld : felder) {
    const QString wert = texte::trimmen(feld.wert.value_or(QString()));
    if (wert.isEmpty()) continue;
    const auto it = gespeichert.find({feld.name, feld.selektor});
    // Only a stored field that has not been read successfully is filled. A field unknown by this
    // exact name and selector is passed over, and no row is created for it.
    if (it == gespeichert.end() || it->second.ok) continue;

    std::optional<double> zahl;
    if (feld.ist_preis) {
      const price_parse::Preisfund fund = price_parse::find_price(wert);
      zahl = fund.betrag;
      // The first price field with a recognised currency sets it, even if its amount is not the
      // one used for the source.
      if (!waehrung && fund.waehrung) waehrung = fund.waehrung;
    } else {
      zahl = price_parse::zahl_aus_daten(wert);
    }
    // Only the number is dropped; the text is still stored and the field still counts as read.
    if (zahl && !std::isfinite(*zahl)) zahl.reset();

    con.ausfuehren(u"UPDATE feld SET letzter_wert = ?, letzte_zahl = ?, letzter_status = 'ok' WHERE id = ?"_s,
                   {wert, zahl, it->second.id});
    it->second.ok = true;  // a second editor entry for the same field finds it taken
    gesetzt = true;

    // Values are collected by name alone, while stored fields also differ by selector. If two
    // fields share a name, the later value takes the place of the earlier one.
    const auto frueher = std::find_if(werte.begin(), werte.end(),
                                      [&feld](const auto& paar) { return paar.first == feld.name; });
    if (frueher == werte.end())
      werte.emplace_back(feld.name, wert);
    else
      frueher->second = wert;
    if (feld.ist_preis && zahl && !preis) {
      // The first price field with a readable number supplies the price of the source, and the raw
      // text is taken from that same field.
      preis = zahl;
      rohtext = wert;
    }
  }

  if (!gesetzt) return;
  // A source already read successfully keeps its price and history.
  if (preis && frisch) {
    ergebnis_speichern(artikel_id, preis, waehrung.value_or(u"EUR"_s), rohtext, u"ok"_s, werte);
    return;
  }
  // Reached when fields were filled but no result is saved, because no price was found or the
  // source had already been read successfully.
  con.commit();
}

// ---- history rows -----------------------------------------------------------------------

void Datenbank::verlauf_kuerzen(qint64 artikel_id, std::optional<qint64> hoechstens) {
  // Keeps the newest rows; with equal times the higher id counts as newer. Of 120 rows and a limit
  // of 100, the 20 oldest go. No limit, or one below 1, deletes nothing, yet the commit below
  // still runs and also settles writes the caller left open.
  if (hoechstens && *hoechstens > 0)
    con.ausfuehren(u"DELETE FROM verlauf WHERE artikel_id = ? AND id NOT IN ("
                   u"SELECT id FROM verlauf WHERE artikel_id = ? ORDER BY zeitpunkt DESC, id DESC LIMIT ?)"_s,
                   {artikel_id, artikel_id, *hoechstens});
  con.commit();
}

std::vector<Zeile> Datenbank::verlauf(qint64 artikel_id, qint64 limit) {
  // SQLite takes a negative LIMIT as no limit at all, so it is raised to 0 and gives no rows.
  return con.abfragen(u"SELECT * FROM verlauf WHERE artikel_id = ? ORDER BY zeitpunkt DESC, id DESC LIMIT ?"_s,
                      {artikel_id, std::max<qint64>(limit, 0)});
}

std::map<qint64, QString> Datenbank::zuletzt_mit_preis(const std::vector<qint64>& artikel_ids) {
  std::map<qint64, QString> zeiten;
  if (artikel_ids.empty()) return zeiten;
  // The ids are bound as one JSON list that json_each unfolds, so the statement needs a single
  // parameter however many there are. Ids without a priced reading are missing from the result.
  Json liste = Json::array();
  for (qint64 id : artikel_ids) liste.push_back(id);
  for (const Zeile& zeile : con.abfragen(
           u"SELECT artikel_id, MAX(zeitpunkt) FROM verlauf WHERE preis IS NOT NULL AND artikel_id IN "
           u"(SELECT value FROM json_each(?)) GROUP BY artikel_id"_s,
           {jsontext::kompakt(liste)}))
    zeiten[zeile.wert(0).ganz().value_or(0)] = zeile.wert(1).text();
  return zeiten;
}

// Each source's readings together in time order (the row id breaks ties), marked when they lie
// in the period: the caller pairs a reading with the previous one before the period applies,
// so that one may lie before it; one walk in the order of the history's index.
std::vector<Zeile> Datenbank::preislesungen(const QString& seit, const QString& bis, bool seit_inklusive) {
  // The fourth column is the mark, not a filter. The end of the period always belongs to it, the
  // start only with seit_inklusive: a reading exactly at the start is otherwise returned with 0.
  // Readings of inactive sources are left out.
  return con.abfragen(uR"(
SELECT v.id, v.artikel_id, v.preis,
       (v.zeitpunkt > :seit OR (:seit_inklusive = 1 AND v.zeitpunkt = :seit)) AND v.zeitpunkt <= :bis
FROM verlauf v
WHERE v.status = 'ok' AND v.preis IS NOT NULL AND v.artikel_id IN (SELECT id FROM artikel WHERE aktiv = 1)
ORDER BY v.artikel_id, v.zeitpunkt, v.id
)"_s,
                      Verbindung::Benannt{{u":seit"_s, seit}, {u":bis"_s, bis}, {u":seit_inklusive"_s, seit_inklusive ? 1 : 0}});
}

std::vector<Zeile> Datenbank::lesungen_mit_quellen(const std::vector<qint64>& verlauf_ids) {
  // An empty list becomes "[]" and yields no rows, and a repeated id does not repeat its row. The
  // join leaves out readings whose source no longer exists.
  Json ids = Json::array();
  for (qint64 id : verlauf_ids) ids.push_back(id);
  // The ids travel as one bound JSON list.
  return con.abfragen(uR"(
SELECT v.id, v.artikel_id, v.zeitpunkt,
       a.eigene_nummer, a.bezeichnung, a.bereich, a.url, a.eigener_preis, a.wichtig, a.browserprofil
FROM verlauf v JOIN artikel a ON a.id = v.artikel_id
WHERE v.id IN (SELECT value FROM json_each(?))
ORDER BY v.zeitpunkt, COALESCE(a.eigene_nummer, ''), v.id
)"_s,
                      {jsontext::kompakt(ids)});
}

std::vector<Zeile> Datenbank::gueltige_lesungen_seit(const QString& beginn) {
  // Unlike preislesungen this filters by time, with the start included, demands a price above zero
  // and also returns readings of inactive sources. Rows of one source come together in time order.
  return con.abfragen(u"SELECT artikel_id, zeitpunkt, preis FROM verlauf "
                      "WHERE status = 'ok' AND preis IS NOT NULL AND preis > 0 AND zeitpunkt >= ? "
                      "ORDER BY artikel_id, zeitpunkt, id"_s,
                      {beginn});
}

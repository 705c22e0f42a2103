// The evaluations the cockpits show: how reliably each shop's pages could be read (from the
// query history, failures included) and where the own selling prices stand against the
// current market prices; and the "changed" mark of sources.

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Sources whose url yields no shop are counted together under this name. The domain filter runs
// before the name is put in, so it compares the empty shop and not this text.
const QString UNBEKANNT = u"unbekannt"_s;
// Display form of an empty area; filters compare the stored area, before this dash replaces it.
const QString OHNE_BEREICH = u"—"_s;

// Width of the band around the market middle that counts as "marktgleich", in percent.
constexpr double MARKTGLEICH_BAND = 2.0;
// A percentage computed from prices at exactly the band's edge can land a rounding error
// beyond it (1.02 against 1.00 gives 2.0000000000000018); such an edge still counts as inside.
constexpr double BAND_SPIEL = 1e-9;

// The three classes every history row falls into; the success rate is built from ok alone, so
// auffaellig lowers it just as fehler does.
enum class Ausgang { ok, auffaellig, fehler };

// Compares the folded text against a fixed list of spellings, with and without umlauts. Whatever
// is not listed counts as fehler, so a newly introduced status lowers the rates and turns up among
// the failure reasons until it is added here.
Ausgang einordnen(const QString& status) {
  const QString gefaltet = texte::falten(status);
  if (gefaltet == u"ok"_s) return Ausgang::ok;
  if (gefaltet == u"prüfen"_s || gefaltet == u"pruefen"_s || gefaltet == u"auffällig"_s ||
      gefaltet == u"auffaellig"_s)
    return Ausgang::auffaellig;
  return Ausgang::fehler;
}

// gesamt must not be 0. The callers keep to that: the overall total is checked first, and entries
// for shops and days come into being only together with their first counted row. 7 of 8 gives
// 87.5.
double quote_von(qint64 ok, qint64 gesamt) { return zahltext::runden(double(ok) * 100.0 / double(gesamt), 1); }

// Counting through zaehlen() keeps gesamt equal to ok + auffaellig + fehler, since each call
// raises gesamt and exactly one of the three.
struct Zaehler {
  qint64 gesamt = 0;
  qint64 ok = 0;
  qint64 auffaellig = 0;
  qint64 fehler = 0;

  void zaehlen(Ausgang a) {
    ++gesamt;
    switch (a) {
      case Ausgang::ok:
        ++ok;
        break;
      case Ausgang::auffaellig:
        ++auffaellig;
        break;
      case Ausgang::fehler:
        ++fehler;
        break;
    }
  }
};

// What the walk over the history gathers for one shop. quellen is a set, so a source with many
// rows counts once; gruende is an ordered map because the choice of the main reason depends on the
// text order.
struct Shopstand {
  Zaehler zaehler;
  QString letzte;
  QSet<qint64> quellen;
  std::map<QString, qint64> gruende;
};

// A value that does not read as a whole number counts as active; any number other than 1 switches
// the source off. The reliability evaluation applies the same rule to its own column, so both must
// change together.
bool aktiv(const Zeile& quelle) { return Datenbank::_wert(quelle, u"aktiv"_s, 1).ganz().value_or(1) == 1; }

QString bereich_anzeige(const QString& bereich) { return bereich.isEmpty() ? OHNE_BEREICH : bereich; }

// No values give no mean rather than 0, which would read as "exactly at the market", and the
// division never meets a zero size.
std::optional<double> mittel(const std::vector<double>& werte) {
  if (werte.empty()) return std::nullopt;
  return zahltext::runden(std::accumulate(werte.begin(), werte.end(), 0.0) / double(werte.size()), 1);
}

// Serves as a sort key only: a missing percentage ranks like a distance of 0 and so ends up at the
// bottom of a descending list.
double betrag_oder_null(const std::optional<double>& prozent) { return prozent ? std::fabs(*prozent) : 0.0; }

QString json_liste(const std::vector<qint64>& zahlen) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (qint64 z : zahlen) liste.push_back(z);
  return jsontext::kompakt(liste);
}

}  // namespace

// ---- reliability ------------------------------------------------------------------------

Zuverlaessigkeitsergebnis Datenbank::zuverlaessigkeit_auswerten(std::optional<int> seit_tagen, const QString& bereich,
                                                                const QString& domain, const QString& profil) {
  // Works in two passes: first the sources that match the filters are collected with their shop,
  // then the history is walked once and every row of such a source is added to the overall, day
  // and shop counters together. Lists and rates are derived from those counters afterwards.
  Zuverlaessigkeitsergebnis ergebnis;

  // The allowed sources with their shop; only the columns the filter reads.
  QHash<qint64, QString> erlaubt;
  // The loop below reads the columns by position, so the order in this SELECT and the indexes 0 to
  // 4 belong together.
  const std::vector<Zeile> quellen =
      con.abfragen(u"SELECT id, aktiv, bereich, browserprofil, url FROM artikel ORDER BY id"_s);
  erlaubt.reserve(static_cast<qsizetype>(quellen.size()));
  db::Shopkennungen shops_der_quellen;
  for (const Zeile& q : quellen) {
    // NULL counts as active, as does a value that is not a whole number.
    const Wert& aktiv_wert = q.wert(1);
    if (!aktiv_wert.ist_null() && aktiv_wert.ganz().value_or(1) != 1) continue;
    if (!bereich.isEmpty() && q.wert(2).text() != bereich) continue;
    if (!profil.isEmpty() && q.wert(3).text() != profil) continue;
    const QString shop = shops_der_quellen.von(q.wert(4).text());
    if (!domain.isEmpty() && shop != domain) continue;
    erlaubt.insert(q.wert(0).ganz().value_or(0), shop.isEmpty() ? UNBEKANNT : shop);
  }
  ergebnis.artikel = erlaubt.size();
  // Every source starts as unchecked, so both early returns already carry the right figure; it is
  // lowered once the history has been read.
  ergebnis.ohne_pruefung = erlaubt.size();
  if (erlaubt.isEmpty()) return ergebnis;

  // The cut-off is compared as text: stored times are ISO text, which sorts as time does.
  // Every figure below is a count, a set or a latest time, so the rows need no order.
  QString sql = u"SELECT artikel_id, zeitpunkt, status FROM verlauf"_s;
  Verbindung::Parameter parameter;
  // No value, 0 and negative numbers all mean the whole history.
  if (seit_tagen && *seit_tagen > 0) {
    sql += u" WHERE zeitpunkt >= ?"_s;
    parameter.push_back(zeit::stempel(zeit::jetzt().addDays(-qint64(*seit_tagen))));
  }

  Zaehler gesamt;
  // The pointers in shop_stand point into this map. A std::map leaves its entries in place when
  // others are inserted; a container that moves its entries would leave those pointers dangling.
  std::map<QString, Shopstand> shops;
  QHash<QString, Shopstand*> shop_stand;  // the entry of each shop, found without ordering
  // Filled once per history row, hence a hash; the order by day is made after the loop.
  QHash<QString, Zaehler> tage;
  std::map<QString, qint64> gruende;
  QSet<qint64> gemessen;
  // A status text is trimmed and classified once, however many rows carry it.
  struct Einordnung {
    QString status;
    Ausgang ausgang;
  };
  QHash<QString, Einordnung> eingeordnet;

  for (const Zeile& zeile : con.abfragen(sql, parameter)) {
    const qint64 id = zeile.wert(0).ganz().value_or(0);
    const auto quelle = erlaubt.constFind(id);
    // Rows of sources that were filtered out, or that no longer exist in artikel, are passed over
    // here.
    if (quelle == erlaubt.constEnd()) continue;
    const QString& shop = *quelle;

    const QString roh = zeile.wert(2).text();
    // The key is the untrimmed text, so a repeated status is found without trimming it again.
    auto art = eingeordnet.constFind(roh);
    if (art == eingeordnet.constEnd()) {
      QString status = texte::trimmen(roh);
      // An empty status becomes a text that einordnen() classes as a failure, so such rows count
      // as failures and have a readable reason.
      if (status.isEmpty()) status = u"Unbekannter Fehler"_s;
      const Ausgang ausgang = einordnen(status);
      art = eingeordnet.insert(roh, {status, ausgang});
    }
    const QString& status = art->status;
    const Ausgang ausgang = art->ausgang;
    const QString zeitpunkt = zeile.wert(1).text();

    gesamt.zaehlen(ausgang);
    // The first ten characters of an ISO time are its date: "2030-04-05T08:15:00" is counted under
    // "2030-04-05".
    tage[zeitpunkt.left(10)].zaehlen(ausgang);
    // The hash hands out a null pointer for a shop it meets for the first time. Being a reference,
    // it is filled in place, and the ordered map is searched only for that first row.
    Shopstand*& stand_zeiger = shop_stand[shop];
    if (!stand_zeiger) stand_zeiger = &shops[shop];
    Shopstand& stand = *stand_zeiger;
    stand.zaehler.zaehlen(ausgang);
    stand.quellen.insert(id);
    gemessen.insert(id);
    if (zeitpunkt > ergebnis.letzte) ergebnis.letzte = zeitpunkt;
    if (zeitpunkt > stand.letzte) stand.letzte = zeitpunkt;
    // Reasons are gathered from failures alone; rows classed as auffaellig do not appear among
    // them.
    if (ausgang == Ausgang::fehler) {
      ++gruende[status];
      ++stand.gruende[status];
    }
  }
  // Without a counted row there is no rate to compute, and the division in quote_von() would have
  // a zero divisor.
  if (gesamt.gesamt == 0) return ergebnis;

  ergebnis.gesamt = gesamt.gesamt;
  ergebnis.ok = gesamt.ok;
  ergebnis.auffaellig = gesamt.auffaellig;
  ergebnis.fehler = gesamt.fehler;
  ergebnis.quote = quote_von(gesamt.ok, gesamt.gesamt);
  // The subtraction holds because gemessen receives only ids found in erlaubt.
  ergebnis.ohne_pruefung = erlaubt.size() - gemessen.size();

  for (const auto& [shop, stand] : shops) {
    Shopzuverlaessigkeit s;
    s.shop = shop;
    s.gesamt = stand.zaehler.gesamt;
    s.ok = stand.zaehler.ok;
    s.auffaellig = stand.zaehler.auffaellig;
    s.fehler = stand.zaehler.fehler;
    s.quote = quote_von(s.ok, s.gesamt);
    s.letzte = stand.letzte;
    s.artikel = stand.quellen.size();
    // The reasons walk in ascending text order, so ">=" hands a tie to the text that sorts last.
    qint64 meiste = 0;
    // A shop without failures has no entries here and keeps the initial hauptgrund. With "A" and
    // "B" at 3 each, "A" is taken first and "B" then replaces it.
    for (const auto& [grund, anzahl] : stand.gruende)
      if (anzahl >= meiste) {
        meiste = anzahl;
        s.hauptgrund = grund;
      }
    ergebnis.shops.push_back(std::move(s));
  }
  // The least reliable shop comes first; at equal rates the one with more checks leads, as its
  // rate rests on more rows, then the name decides.
  std::stable_sort(ergebnis.shops.begin(), ergebnis.shops.end(),
                   [](const Shopzuverlaessigkeit& a, const Shopzuverlaessigkeit& b) {
                     if (a.quote != b.quote) return a.quote < b.quote;
                     if (a.gesamt != b.gesamt) return a.gesamt > b.gesamt;
                     return a.shop < b.shop;
                   });

  // ISO dates sort by calendar as text. A day without counted rows has no entry, so the trend can
  // have gaps.
  const std::map<QString, Zaehler> tage_geordnet(tage.keyValueBegin(), tage.keyValueEnd());
  for (const auto& [tag, z] : tage_geordnet)
    ergebnis.trend.push_back({tag, z.gesamt, z.ok, z.auffaellig, z.fehler, quote_von(z.ok, z.gesamt)});

  // The map delivers the reasons in text order and the stable sort keeps that order among equal
  // counts.
  for (const auto& [grund, anzahl] : gruende) ergebnis.fehlergruende.push_back({grund, anzahl});
  std::stable_sort(ergebnis.fehlergruende.begin(), ergebnis.fehlergruende.end(),
                   [](const Fehlergrund& a, const Fehlergrund& b) { return a.anzahl > b.anzahl; });
  return ergebnis;
}

// ---- market position --------------------------------------------------------------------

Marktpositionsergebnis Datenbank::marktposition_auswerten(const QString& bereich, const QString& domain,
                                                          const QString& profil) {
  // Inactive sources and other profiles are dropped before grouping, so their prices never reach a
  // group. Area and domain are applied to the finished groups: the area decides whether a group
  // counts at all, the domain only which of its market prices are compared.
  Marktpositionsergebnis ergebnis;

  std::vector<Quelle> quellen;
  for (Quelle& q : alle_artikel()) {
    if (!aktiv(q)) continue;
    if (!profil.isEmpty() && profil_von(q) != profil) continue;
    quellen.push_back(std::move(q));
  }

  // The percentages are kept beside the counters because the mean can be formed only after the
  // last group.
  struct Bereichsstand {
    Bereichsposition position;
    std::vector<double> prozente;
  };
  std::map<QString, Bereichsstand> bereiche;
  std::vector<double> prozente;

  for (const Gruppe& g : gruppen_uebersicht(quellen)) {
    if (!bereich.isEmpty() && g.bereich != bereich) continue;
    ++ergebnis.artikel;

    std::vector<double> markt;
    for (const Preiszeile& linie : g.preise)
      if (domain.isEmpty() || linie.shop == domain) markt.push_back(linie.brutto);

    const Gruppenhinweis hinweis{g.eigene_nummer, g.bezeichnung, bereich_anzeige(g.bereich)};
    // The two checks are independent: a group lacking both its own price and market prices is
    // listed under both, so ohne_vk, ohne_markt and vergleichbar can add up to more than artikel.
    if (!g.eigener_preis_brutto) {
      ++ergebnis.ohne_vk;
      ergebnis.ohne_vk_details.push_back(hinweis);
    }
    if (markt.empty()) {
      ++ergebnis.ohne_markt;
      ergebnis.ohne_markt_details.push_back(hinweis);
    }
    if (!g.eigener_preis_brutto || markt.empty()) continue;

    // Minimum, median and maximum are all read off this sorted order.
    std::sort(markt.begin(), markt.end());
    const std::size_t n = markt.size();
    // The prices 10, 12 and 20 give 12; with an even number the two middle ones are averaged, so
    // 10, 12, 14 and 20 give 13.
    const double median = n % 2 == 1 ? markt[n / 2] : (markt[n / 2 - 1] + markt[n / 2]) / 2.0;
    const double eigen = *g.eigener_preis_brutto;

    Marktpositionsdetail d;
    d.eigene_nummer = g.eigene_nummer;
    d.bezeichnung = g.bezeichnung;
    d.bereich = hinweis.bereich;
    d.eigener_preis = eigen;
    d.eigener_preis_eingabe = g.eigener_preis.value_or(0.0);
    d.vk_preisbasis = g.vk_preisbasis.isEmpty() ? u"brutto"_s : g.vk_preisbasis;
    d.mwst_satz = g.mwst_satz;
    d.markt_min = markt.front();
    d.markt_median = median;
    d.markt_max = markt.back();
    d.abstand = eigen - median;
    // A median of 0 allows no percentage. Such a group counts as marktgleich below but stays out
    // of the averages.
    if (median != 0.0) d.abstand_prozent = d.abstand / median * 100.0;
    // Against a median of 10.00, an own price of 10.20 is 2 percent above and still marktgleich,
    // while 9.70 is 3 percent below and gives darunter.
    if (!d.abstand_prozent || std::fabs(*d.abstand_prozent) <= MARKTGLEICH_BAND + BAND_SPIEL)
      d.lage = u"marktgleich"_s;
    else
      d.lage = *d.abstand_prozent < 0 ? u"darunter"_s : u"darueber"_s;
    // The rank counts the market prices that are strictly cheaper, so equal prices share the
    // better place. With 10, 12, 12 and 15 an own price of 12 is second; a price of 20 is fifth,
    // one beyond marktpreise.
    d.position = 1 + std::count_if(markt.begin(), markt.end(), [eigen](double p) { return p < eigen; });
    d.marktpreise = qint64(n);

    ++ergebnis.vergleichbar;
    // Keyed by the display text, so all groups without an area share the dash entry.
    Bereichsstand& stand = bereiche[d.bereich];
    stand.position.bereich = d.bereich;
    ++stand.position.vergleichbar;
    if (d.lage == u"darunter"_s) {
      ++ergebnis.darunter;
      ++stand.position.darunter;
    } else if (d.lage == u"darueber"_s) {
      ++ergebnis.darueber;
      ++stand.position.darueber;
    } else {
      ++ergebnis.marktgleich;
      ++stand.position.marktgleich;
    }
    if (d.abstand_prozent) {
      prozente.push_back(*d.abstand_prozent);
      stand.prozente.push_back(*d.abstand_prozent);
    }
    ergebnis.details.push_back(std::move(d));
  }

  // Averaged over all compared groups, not over the area means, so an area with many groups weighs
  // more.
  ergebnis.abstand_prozent = mittel(prozente);
  for (auto& [name, stand] : bereiche) {
    stand.position.abstand_prozent = mittel(stand.prozente);
    ergebnis.bereiche.push_back(std::move(stand.position));
  }

  // Sort keys are made once per entry; equal keys keep the group order.
  const auto sortieren = [](auto& liste, auto schluessel) {
    // Sorts a list of indexes instead of the entries: keys stays aligned with the original
    // positions while folge is rearranged, and each entry is then moved once into its place. The
    // number sorts descending, the text ascending.
    std::vector<std::pair<double, QString>> keys;
    keys.reserve(liste.size());
    for (const auto& e : liste) keys.push_back(schluessel(e));
    std::vector<std::size_t> folge(liste.size());
    std::iota(folge.begin(), folge.end(), std::size_t{0});
    std::stable_sort(folge.begin(), folge.end(), [&keys](std::size_t a, std::size_t b) {
      if (keys[a].first != keys[b].first) return keys[a].first > keys[b].first;
      return keys[a].second < keys[b].second;
    });
    std::remove_reference_t<decltype(liste)> sortiert;
    sortiert.reserve(liste.size());
    for (std::size_t i : folge) sortiert.push_back(std::move(liste[i]));
    liste = std::move(sortiert);
  };
  // The size of the distance counts, not its direction: 12 percent below stands before 5 percent
  // above.
  sortieren(ergebnis.details, [](const Marktpositionsdetail& d) {
    return std::pair{betrag_oder_null(d.abstand_prozent), texte::falten(d.eigene_nummer)};
  });
  sortieren(ergebnis.bereiche, [](const Bereichsposition& b) {
    return std::pair{betrag_oder_null(b.abstand_prozent), texte::falten(b.bereich)};
  });
  return ergebnis;
}

// ---- change marks -----------------------------------------------------------------------

qint64 Datenbank::anzahl_geaendert() {
  return con.wert(u"SELECT COUNT(*) FROM artikel WHERE geaendert = 1"_s).ganz().value_or(0);
}

// No list and an empty list both mean every source, so a caller with nothing selected must not
// call this expecting no effect. IS NOT 0 also reaches rows where the mark is NULL, which a plain
// inequality would pass over.
void Datenbank::aenderungen_quittieren(const std::optional<std::vector<qint64>>& artikel_ids) {
  if (!artikel_ids || artikel_ids->empty())
    con.ausfuehren(u"UPDATE artikel SET geaendert = 0 WHERE geaendert IS NOT 0"_s);
  else
    // The ids travel as one bound JSON list, so their number never shapes the SQL text.
    con.ausfuehren(u"UPDATE artikel SET geaendert = 0 WHERE id IN (SELECT value FROM json_each(?))"_s,
                   {json_liste(*artikel_ids)});
  con.commit();
}

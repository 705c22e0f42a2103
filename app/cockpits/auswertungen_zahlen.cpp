// The dashboard's figures: the three records of a build, the price index per sales channel,
// the changes per day, the relative time and the small counts the number tiles show.

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "auswertungen.h"
#include "dashformat.h"
#include "haendler.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace auswertungen {

// The event window and the reliability figures share the same n days back from jetzt; the market
// position is evaluated without any period, so changing the period leaves it as it is.
Daten daten(Datenbank& db, const Filter& filter, const QDateTime& jetzt) {
  Daten ergebnis;
  ergebnis.mp = db.marktposition_auswerten(filter.bereich, filter.shop, filter.profil);
  const int n = tage(filter.zeitraum);
  // Only period and threshold narrow the price events.
  ergebnis.ev = benachrichtigungen::preisereignisse(db, jetzt.addDays(-n), jetzt, filter.schwelle);
  ergebnis.health = db.zuverlaessigkeit_auswerten(n, filter.bereich, filter.shop, filter.profil);
  return ergebnis;
}

// A domain without an entry in the dealer list counts as retail, the same as a listed dealer
// without the gross mark.
QString kanal(const QString& domain) {
  const std::optional<Haendler> eintrag = haendler::nach_domain(domain);
  return eintrag && eintrag->gross ? t(u"Großhandel"_s) : t(u"Einzelhandel"_s);
}

QString statuswort(double quote) {
  if (quote >= 95.0) return t(u"OK"_s);
  if (quote >= 75.0) return t(u"Verzögert"_s);
  return t(u"Fehler"_s);
}

// Each unit is cut off, not rounded: 119 minutes read as 1 hour and 47 hours as 1 day. A text that
// cannot be read as a time gives a dash.
QString relativ(const QString& zeittext, const QDateTime& jetzt) {
  const std::optional<QDateTime> wann = zeit::lesen(zeittext);
  if (!wann) return u"—"_s;
  // A time after jetzt would give negative minutes; it is held at 0 and reads "vor 0 Min.".
  const qint64 minuten = std::max<qint64>(0, wann->secsTo(jetzt)) / 60;
  if (minuten < 60) return t(u"vor {n} Min."_s).replace(u"{n}"_s, QString::number(minuten));
  const qint64 stunden = minuten / 60;
  if (stunden < 24) return t(u"vor {n} Std."_s).replace(u"{n}"_s, QString::number(stunden));
  const qint64 tage = stunden / 24;
  return tage == 1 ? t(u"vor 1 Tag"_s) : t(u"vor {n} Tagen"_s).replace(u"{n}"_s, QString::number(tage));
}

// The first reading of a source within the period is its 100, and the later ones are expressed
// against it. Each channel then averages these indices per day over readings, not over sources.
// With a base of 50, a reading of 55 gives 110; together with another source standing at 90 that
// day the channel shows 100.
Preisindex preisindex(Datenbank& db, const Filter& filter, const QDateTime& jetzt) {
  const QString beginn = zeit::stempel(jetzt.addDays(-tage(filter.zeitraum)));

  // The filter and the channel depend on the source alone: each active source is judged once,
  // not once per reading.
  std::unordered_map<qint64, int> kanal_der_quelle;  // source → index into kanaele; absent: filtered out
  std::vector<QString> kanaele;
  {
    std::map<QString, int> kanal_von;  // domain → index into kanaele, asked once per domain
    db::Shopkennungen shops;
    for (const Zeile& q : db.aktive_quellen_kurz()) {
      if (!filter.bereich.isEmpty() && q.wert(2).text() != filter.bereich) continue;
      const QString domain = shops.von(q.wert(1).text());
      if (!filter.shop.isEmpty() && domain != filter.shop) continue;
      QString profil = q.wert(3).text();
      // A source without a profile belongs to "Standard", so filtering for that name finds it too.
      if (profil.isEmpty()) profil = u"Standard"_s;
      if (!filter.profil.isEmpty() && profil != filter.profil) continue;
      auto eintrag = kanal_von.find(domain);
      if (eintrag == kanal_von.end()) {
        const QString name = kanal(domain);
        const auto bekannt = std::find(kanaele.begin(), kanaele.end(), name);
        // Taken before push_back, which may invalidate the iterator. For a new name the distance
        // equals the current size, which is the place the name is about to get.
        int index = static_cast<int>(bekannt - kanaele.begin());
        if (bekannt == kanaele.end()) kanaele.push_back(name);
        eintrag = kanal_von.emplace(domain, index).first;
      }
      kanal_der_quelle.emplace(q.wert(0).ganz().value_or(0), eintrag->second);
    }
  }
  // With no matching source the readings need not be fetched at all.
  if (kanal_der_quelle.empty()) return {};

  // Readings of one source come together, earliest first; equal times in the order written.
  const std::vector<Zeile> zeilen = db.gueltige_lesungen_seit(beginn);

  std::vector<QHash<QString, std::pair<double, int>>> summen(kanaele.size());  // per channel: day → (sum, count)
  qint64 letzte_id = 0;
  bool hat_basis = false;
  double basis = 0.0;
  for (const Zeile& zeile : zeilen) {
    const qint64 id = zeile.wert(0).ganz().value_or(0);
    const auto quelle = kanal_der_quelle.find(id);
    if (quelle == kanal_der_quelle.end()) continue;
    const double preis = zeile.wert(2).zahl().value_or(0.0);
    // A change of id starts a new base, which works only because the readings of a source arrive
    // together. hat_basis covers the very first reading, whose id could equal the starting value
    // 0.
    if (!hat_basis || id != letzte_id) {
      letzte_id = id;
      hat_basis = true;
      basis = preis;
    }
    const double index = preis / basis * 100.0;
    // The first ten characters of the time text, the length of a yyyy-MM-dd date, are the day key.
    auto& [summe, anzahl] = summen[static_cast<std::size_t>(quelle->second)][zeile.wert(1).text().left(10)];
    summe += index;
    ++anzahl;
  }

  // Channels by name, days in text order within each.
  std::vector<std::size_t> folge(kanaele.size());
  for (std::size_t i = 0; i < folge.size(); ++i) folge[i] = i;
  // Only the positions are sorted. Reordering kanaele itself would break its pairing with summen,
  // which uses the same index.
  std::sort(folge.begin(), folge.end(), [&kanaele](std::size_t a, std::size_t b) { return kanaele[a] < kanaele[b]; });
  Preisindex reihen;
  for (const std::size_t k : folge) {
    // A channel whose sources had no reading in the period gets no series.
    if (summen[k].isEmpty()) continue;
    // QHash has no defined order, so the days pass through a std::map to come out sorted.
    const std::map<QString, std::pair<double, int>> tage_geordnet(summen[k].keyValueBegin(), summen[k].keyValueEnd());
    diagramme::Indexreihe reihe{kanaele[k], {}};
    for (const auto& [tag, wert] : tage_geordnet) reihe.punkte.emplace_back(tag, wert.first / wert.second);
    reihen.push_back(std::move(reihe));
  }
  return reihen;
}

// Gives one point per calendar day, days without events included, so the time axis has no gaps.
// Both ends count: a period of 30 days yields 31 points, and the cap of 120 yields at most 121.
std::vector<Tagesaenderung> veraenderungsreihe(const std::vector<Preisereignis>& ereignisse,
                                               const QString& zeitraum, const QDate& heute) {
  std::map<QDate, std::pair<double, int>> je_tag;
  for (const Preisereignis& ereignis : ereignisse) {
    const std::optional<QDateTime> wann = zeit::lesen(ereignis.zeitpunkt);
    if (!wann) continue;
    auto& [summe, anzahl] = je_tag[wann->date()];
    // Sizes are summed without their sign; otherwise a rise of 5 % and a drop of 5 % would average
    // to 0 instead of 5.
    summe += std::fabs(ereignis.prozent);
    ++anzahl;
  }
  const int n = std::min(tage(zeitraum), 120);
  std::vector<Tagesaenderung> reihe;
  // Counting down puts the oldest day first and heute last.
  for (int i = n; i >= 0; --i) {
    const QDate tag = heute.addDays(-i);
    Tagesaenderung punkt;
    punkt.label = tag.toString(u"dd.MM."_s);
    const auto treffer = je_tag.find(tag);
    if (treffer != je_tag.end()) {
      punkt.anzahl = treffer->second.second;
      // A day is in the map only after at least one event was counted, so the divisor is not zero.
      punkt.mittel = treffer->second.first / treffer->second.second;
    }
    reihe.push_back(punkt);
  }
  return reihe;
}

// Counts distinct articles, not rows, with 20 % in either direction as the inclusive threshold.
// Folded numbers make both sources comparable: {A, B} from the market and {B, C} from the prices
// give 2, 2 and 3, because B enters the union once.
Auffaellige auffaellige(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse) {
  std::set<QString> markt;
  for (const Marktpositionsdetail& detail : mp.details)
    if (std::fabs(detail.abstand_prozent.value_or(0.0)) >= 20.0) markt.insert(texte::falten(detail.eigene_nummer));
  std::set<QString> preis;
  for (const Preisereignis& ereignis : ereignisse)
    if (std::fabs(ereignis.prozent) >= 20.0)
      preis.insert(texte::falten(ereignis.eigene_nummer.isEmpty() ? QString::number(ereignis.artikel_id)
                                                                   : ereignis.eigene_nummer));
  // An empty number identifies no article; it has to go before the union is built, or it would
  // count there as well.
  markt.erase(QString());
  preis.erase(QString());
  std::set<QString> alle = markt;
  alle.insert(preis.begin(), preis.end());
  return {static_cast<int>(markt.size()), static_cast<int>(preis.size()), static_cast<int>(alle.size())};
}

// Share of articles that were checked: 200 articles with 30 unchecked give 85.0. Without articles
// the result is 0, which also avoids the division.
double abdeckung(const Zuverlaessigkeitsergebnis& health) {
  if (health.artikel <= 0) return 0.0;
  return std::max(0.0, static_cast<double>(health.artikel - health.ohne_pruefung) * 100.0 / health.artikel);
}

// Counts rows, so an article listed twice counts twice, unlike in auffaellige. A missing deviation
// is taken as 0 and is not critical.
int kritische(const Marktpositionsergebnis& mp) {
  int anzahl = 0;
  for (const Marktpositionsdetail& detail : mp.details)
    if (std::fabs(detail.abstand_prozent.value_or(0.0)) >= 20.0) ++anzahl;
  return anzahl;
}

// The minus check accepts the comma as well, so it can run after the swap: "-0.0" becomes "-0,0"
// and then "0,0".
QString prozent_de(double wert) {
  return dashformat::null_ohne_minus(zahltext::fest(wert, 1).replace(QLatin1Char('.'), QLatin1Char(','))) + u" %"_s;
}

}  // namespace auswertungen

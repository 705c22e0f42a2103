// The dashboard's figures: the three records of a build, the price index per sales channel,
// the changes per day, the relative time and the small counts the number tiles show.

#include <cmath>
#include <map>
#include <set>

#include "auswertungen.h"
#include "haendler.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace auswertungen {

Daten daten(Datenbank& db, const Filter& filter, const QDateTime& jetzt) {
  Daten ergebnis;
  ergebnis.mp = db.marktposition_auswerten(filter.bereich, filter.shop, filter.profil);
  const int n = tage(filter.zeitraum);
  // Only period and threshold narrow the price events.
  ergebnis.ev = benachrichtigungen::preisereignisse(db, jetzt.addDays(-n), jetzt, filter.schwelle);
  ergebnis.health = db.zuverlaessigkeit_auswerten(n, filter.bereich, filter.shop, filter.profil);
  return ergebnis;
}

QString kanal(const QString& domain) {
  const std::optional<Haendler> eintrag = haendler::nach_domain(domain);
  return eintrag && eintrag->gross ? t(u"Großhandel"_s) : t(u"Einzelhandel"_s);
}

QString statuswort(double quote) {
  if (quote >= 95.0) return t(u"OK"_s);
  if (quote >= 75.0) return t(u"Verzögert"_s);
  return t(u"Fehler"_s);
}

QString relativ(const QString& zeittext, const QDateTime& jetzt) {
  const std::optional<QDateTime> wann = zeit::lesen(zeittext);
  if (!wann) return u"—"_s;
  const qint64 minuten = std::max<qint64>(0, wann->secsTo(jetzt)) / 60;
  if (minuten < 60) return t(u"vor {n} Min."_s).replace(u"{n}"_s, QString::number(minuten));
  const qint64 stunden = minuten / 60;
  if (stunden < 24) return t(u"vor {n} Std."_s).replace(u"{n}"_s, QString::number(stunden));
  return t(u"vor {n} Tagen"_s).replace(u"{n}"_s, QString::number(stunden / 24));
}

Preisindex preisindex(Datenbank& db, const Filter& filter, const QDateTime& jetzt) {
  const QString beginn = zeit::stempel(jetzt.addDays(-tage(filter.zeitraum)));
  const std::vector<Zeile> zeilen = db.con.abfragen(
      u"SELECT v.artikel_id AS artikel_id, v.zeitpunkt AS zeitpunkt, v.preis AS preis, a.url AS url, "
      "a.bereich AS bereich, a.browserprofil AS browserprofil "
      "FROM verlauf v JOIN artikel a ON a.id = v.artikel_id "
      "WHERE a.aktiv = 1 AND v.status = 'ok' AND v.preis IS NOT NULL AND v.preis > 0 AND v.zeitpunkt >= ? "
      "ORDER BY v.artikel_id, v.zeitpunkt"_s,
      {beginn});

  std::map<qint64, double> basis;
  std::map<QString, QString> kanal_von;  // domain → channel, asked once per domain
  std::map<std::pair<QString, QString>, std::pair<double, int>> summen;  // (channel, day) → (sum, count)
  Spaltenplaetze plaetze({u"artikel_id"_s, u"zeitpunkt"_s, u"preis"_s, u"url"_s, u"bereich"_s, u"browserprofil"_s});
  for (const Zeile& zeile : zeilen) {
    plaetze.binden(zeile);
    const QString bereich = plaetze.von(zeile, 4).text();
    if (!filter.bereich.isEmpty() && bereich != filter.bereich) continue;
    const QString domain = db::domain_von(plaetze.von(zeile, 3).text());
    if (!filter.shop.isEmpty() && domain != filter.shop) continue;
    QString profil = plaetze.von(zeile, 5).text();
    if (profil.isEmpty()) profil = u"Standard"_s;
    if (!filter.profil.isEmpty() && profil != filter.profil) continue;

    const qint64 id = plaetze.von(zeile, 0).ganz().value_or(0);
    const double preis = plaetze.von(zeile, 2).zahl().value_or(0.0);
    const auto [stelle, neu] = basis.emplace(id, preis);
    const double index = preis / stelle->second * 100.0;

    auto kanal_eintrag = kanal_von.find(domain);
    if (kanal_eintrag == kanal_von.end()) kanal_eintrag = kanal_von.emplace(domain, kanal(domain)).first;
    auto& [summe, anzahl] = summen[{kanal_eintrag->second, plaetze.von(zeile, 1).text().left(10)}];
    summe += index;
    ++anzahl;
  }

  Preisindex reihen;
  for (const auto& [schluessel, wert] : summen) {
    if (reihen.empty() || reihen.back().name != schluessel.first) reihen.push_back({schluessel.first, {}});
    reihen.back().punkte.emplace_back(schluessel.second, wert.first / wert.second);
  }
  return reihen;
}

std::vector<Tagesaenderung> veraenderungsreihe(const std::vector<Preisereignis>& ereignisse,
                                               const QString& zeitraum, const QDate& heute) {
  std::map<QDate, std::pair<double, int>> je_tag;
  for (const Preisereignis& ereignis : ereignisse) {
    const std::optional<QDateTime> wann = zeit::lesen(ereignis.zeitpunkt);
    if (!wann) continue;
    auto& [summe, anzahl] = je_tag[wann->date()];
    summe += std::fabs(ereignis.prozent);
    ++anzahl;
  }
  const int n = std::min(tage(zeitraum), 120);
  std::vector<Tagesaenderung> reihe;
  for (int i = n; i >= 0; --i) {
    const QDate tag = heute.addDays(-i);
    Tagesaenderung punkt;
    punkt.label = tag.toString(u"dd.MM."_s);
    const auto treffer = je_tag.find(tag);
    if (treffer != je_tag.end()) {
      punkt.anzahl = treffer->second.second;
      punkt.mittel = treffer->second.first / treffer->second.second;
    }
    reihe.push_back(punkt);
  }
  return reihe;
}

Auffaellige auffaellige(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse) {
  std::set<QString> markt;
  for (const Marktpositionsdetail& detail : mp.details)
    if (std::fabs(detail.abstand_prozent.value_or(0.0)) >= 20.0) markt.insert(texte::falten(detail.eigene_nummer));
  std::set<QString> preis;
  for (const Preisereignis& ereignis : ereignisse)
    if (std::fabs(ereignis.prozent) >= 20.0)
      preis.insert(texte::falten(ereignis.eigene_nummer.isEmpty() ? QString::number(ereignis.artikel_id)
                                                                   : ereignis.eigene_nummer));
  markt.erase(QString());
  preis.erase(QString());
  std::set<QString> alle = markt;
  alle.insert(preis.begin(), preis.end());
  return {static_cast<int>(markt.size()), static_cast<int>(preis.size()), static_cast<int>(alle.size())};
}

double abdeckung(const Zuverlaessigkeitsergebnis& health) {
  if (health.artikel <= 0) return 0.0;
  return std::max(0.0, static_cast<double>(health.artikel - health.ohne_pruefung) * 100.0 / health.artikel);
}

int kritische(const Marktpositionsergebnis& mp) {
  int anzahl = 0;
  for (const Marktpositionsdetail& detail : mp.details)
    if (std::fabs(detail.abstand_prozent.value_or(0.0)) >= 20.0) ++anzahl;
  return anzahl;
}

QString prozent_de(double wert) {
  return zahltext::fest(wert, 1).replace(QLatin1Char('.'), QLatin1Char(',')) + u" %"_s;
}

}  // namespace auswertungen

// The plausibility findings' groundwork over all sources of the store: the unusual price
// changes, the data gaps and the failed reads with the last reading that had a price.

#include "ergebnisuebernahme.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// A price change of exactly the threshold counts; the tolerance keeps binary fractions
// (3.20 → 4.00 is 24.999999999999993 %) on the side they stand for.
constexpr double SCHWELLE_TOLERANZ = 1e-9;

QString text_von(const Zeile& zeile, const QString& spalte) { return Datenbank::_wert(zeile, spalte).text(); }

std::optional<double> zahl_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).zahl();
}

qint64 id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s).ganz().value_or(0); }

// Seconds since the epoch of stored stamps. Converting a local time asks the system's zone
// rules, which costs more than the whole rest of the panel for thousands of sources: the
// UTC offset is worked out once per hour of a day and used for every stamp in that hour when
// it is the same at the hour's first and last second; any other stamp, and every form other
// than "yyyy-MM-ddTHH:mm:ss", goes the full way through zeit::lesen.
class Stempeluhr {
 public:
  std::optional<qint64> sekunden(const QString& stempel) {
    if (stempel.size() == 19 && stempel.at(4) == u'-' && stempel.at(7) == u'-' &&
        (stempel.at(10) == u'T' || stempel.at(10) == u' ') && stempel.at(13) == u':' && stempel.at(16) == u':') {
      const int jahr = ziffern(stempel, 0, 4), monat = ziffern(stempel, 5, 2), tag = ziffern(stempel, 8, 2);
      const int stunde = ziffern(stempel, 11, 2), minute = ziffern(stempel, 14, 2), sekunde = ziffern(stempel, 17, 2);
      if (jahr < 0 || monat < 0 || tag < 0 || stunde < 0 || minute < 0 || sekunde < 0) return std::nullopt;
      if (!QDate::isValid(jahr, monat, tag) || stunde > 23 || minute > 59 || sekunde > 59) return std::nullopt;
      const QDate datum(jahr, monat, tag);
      const qint64 schluessel = datum.toJulianDay() * 24 + stunde;
      auto it = _versatz.constFind(schluessel);
      if (it == _versatz.constEnd()) it = _versatz.insert(schluessel, versatz(datum, stunde));
      if (*it)
        return (datum.toJulianDay() - UNIX_TAG) * 86400 + stunde * 3600 + minute * 60 + sekunde - **it;
    }
    const std::optional<QDateTime> gelesen = zeit::lesen(stempel);
    if (!gelesen) return std::nullopt;
    return gelesen->toSecsSinceEpoch();
  }

 private:
  static constexpr qint64 UNIX_TAG = 2440588;  // Julian day of 1970-01-01

  static int ziffern(const QString& text, qsizetype von, qsizetype anzahl) {
    int wert = 0;
    for (qsizetype i = von; i < von + anzahl; ++i) {
      const char16_t z = text.at(i).unicode();
      if (z < u'0' || z > u'9') return -1;
      wert = wert * 10 + (z - u'0');
    }
    return wert;
  }

  // The offset of a whole hour, or nothing when it changes within the hour or the hour is
  // (partly) skipped.
  static std::optional<qint64> versatz(const QDate& datum, int stunde) {
    const QDateTime anfang(datum, QTime(stunde, 0, 0), Qt::LocalTime);
    const QDateTime ende(datum, QTime(stunde, 59, 59), Qt::LocalTime);
    if (!anfang.isValid() || !ende.isValid() || anfang.time() != QTime(stunde, 0, 0) ||
        ende.time() != QTime(stunde, 59, 59) || anfang.offsetFromUtc() != ende.offsetFromUtc() ||
        anfang.secsTo(ende) != 3599)
      return std::nullopt;
    return anfang.offsetFromUtc();
  }

  QHash<qint64, std::optional<qint64>> _versatz;
};

}  // namespace

namespace ergebnisuebernahme {

bool lesefehler(const QString& status) {
  return !status.isEmpty() && status != u"ok"_s && status != u"neu"_s && status != PRUEFEN;
}

}  // namespace ergebnisuebernahme

void Pruefvorrat::bauen(Datenbank& db, const std::vector<Quelle>& quellen) {
  if (quellen.empty()) return;

  // 1. Unusual price change, at or above the threshold in either direction.
  const int schwelle = ergebnisuebernahme::pruefschwelle_prozent(db);
  const Quelle* groesste = nullptr;
  for (const Quelle& quelle : quellen) {
    const std::optional<double> vorher = zahl_von(quelle, u"vorheriger_preis"_s);
    const std::optional<double> jetzt = zahl_von(quelle, u"letzter_preis"_s);
    if (!vorher || !(*vorher > 0.0) || !jetzt || *jetzt == 0.0) continue;
    const double aenderung = (*jetzt - *vorher) / *vorher * 100.0;
    if (!(std::abs(aenderung) >= schwelle - SCHWELLE_TOLERANZ)) continue;
    ++preis_auffaellig;
    if (!groesste || std::abs(aenderung) > std::abs(preis_aenderung)) {
      groesste = &quelle;
      preis_aenderung = aenderung;
    }
  }
  if (groesste) {
    preis_name = text_von(*groesste, u"bezeichnung"_s);
    if (texte::ist_leer(preis_name)) preis_name = text_von(*groesste, u"eigene_nummer"_s);
    preis_zeitpunkt = text_von(*groesste, u"letzte_pruefung"_s);
  }

  // 2. Data gap: every readable last query; never queried does not count.
  Stempeluhr uhr;
  abfragen.reserve(quellen.size());
  const Quelle* aelteste = nullptr;
  qint64 aelteste_sekunden = 0;
  for (const Quelle& quelle : quellen) {
    const std::optional<qint64> zuletzt = uhr.sekunden(text_von(quelle, u"letzte_pruefung"_s));
    if (!zuletzt) continue;
    abfragen.push_back(*zuletzt);
    if (!aelteste || *zuletzt < aelteste_sekunden) {
      aelteste = &quelle;
      aelteste_sekunden = *zuletzt;
    }
  }
  std::sort(abfragen.begin(), abfragen.end());
  if (aelteste) {
    aelteste_domain = db::domain_von(text_von(*aelteste, u"url"_s));
    aelteste_zeitpunkt = text_von(*aelteste, u"letzte_pruefung"_s);
  }

  // 4. Failed reads. Such a source keeps the price of an earlier reading, which the list goes
  // on showing: the time of that reading is the last one with a price.
  std::vector<const Quelle*> gescheitert;
  for (const Quelle& quelle : quellen)
    if (ergebnisuebernahme::lesefehler(text_von(quelle, u"letzter_status"_s))) gescheitert.push_back(&quelle);
  lesefehler = static_cast<qint64>(gescheitert.size());
  if (gescheitert.empty()) return;
  std::vector<qint64> ids;
  ids.reserve(gescheitert.size());
  for (const Quelle* quelle : gescheitert) ids.push_back(id_von(*quelle));
  const std::map<qint64, QString> zuletzt_mit_preis = db.zuletzt_mit_preis(ids);
  const Quelle* aelteste_fehler = nullptr;
  QString aelteste_zeit;
  for (const Quelle* quelle : gescheitert) {
    const auto zeit = zuletzt_mit_preis.find(id_von(*quelle));
    const QString wann = zeit == zuletzt_mit_preis.end() ? QString() : zeit->second;
    // Stored times compare as text; no reading at all is the furthest back.
    if (!aelteste_fehler || (!aelteste_zeit.isEmpty() && wann < aelteste_zeit)) {
      aelteste_fehler = quelle;
      aelteste_zeit = wann;
    }
  }
  fehler_domain = db::domain_von(text_von(*aelteste_fehler, u"url"_s));
  fehler_status = text_von(*aelteste_fehler, u"letzter_status"_s);
  fehler_zeitpunkt = text_von(*aelteste_fehler, u"letzte_pruefung"_s);
  if (!aelteste_zeit.isEmpty()) {
    const std::optional<QDateTime> gelesen = zeit::lesen(aelteste_zeit);
    fehler_preis_vom = gelesen ? gelesen->toString(u"dd.MM.yyyy"_s) : aelteste_zeit;
  }
}

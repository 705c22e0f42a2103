// Price events, the due rule and period of the e-mail report, and its order.

#include "benachrichtigungen.h"

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;
using sprache::t;

namespace benachrichtigungen {

namespace {

// Drops the milliseconds and keeps the date: 12:00:05.700 becomes 12:00:05.
QDateTime sekundengenau(const QDateTime& zeitpunkt) {
  QDateTime ohne = zeitpunkt;
  ohne.setTime(QTime(zeitpunkt.time().hour(), zeitpunkt.time().minute(), zeitpunkt.time().second()));
  return ohne;
}

bool woechentlich(Datenbank& db) { return db.einstellung(einstellungstabelle::mail_intervall) == u"woechentlich"_s; }

std::optional<QDateTime> letzter_versand(Datenbank& db) {
  return zeit::lesen(texte::trimmen(db.einstellung(einstellungstabelle::mail_letzter_versand)));
}

// An empty setting means the default. Text that is no number throws, with the text quoted in the
// message, rather than silently reporting with another threshold.
double schwelle_lesen(Datenbank& db) {
  const einstellungstabelle::Kommazahl& eintrag = einstellungstabelle::mail_schwelle;
  const QString text = texte::trimmen(db.einstellung_text(eintrag));
  if (text.isEmpty()) return eintrag.standard;
  const std::optional<double> wert = einstellungstabelle::kommazahl_aus(text);
  if (!wert) throw Meldungsfehler(t(u"Die Mindeständerung „{wert}“ ist keine Zahl."_s).replace(u"{wert}"_s, text));
  return *wert;
}

}  // namespace

// Works in two passes: the first walks the readings and keeps the price pairs that pass the
// threshold, the second fetches article and source details for those ids. Pairing looks at
// neighbours in the list, so it needs each source's readings side by side and in time order.
std::vector<Preisereignis> preisereignisse(Datenbank& db, const QDateTime& seit, const QDateTime& bis, double schwelle,
                                           bool nur_wichtige, bool seit_ausschliesslich) {
  // The stored form has no fraction; a bound with one still compares right as text.
  const auto iso = [](const QDateTime& z) {
    return z.time().msec() ? z.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) : zeit::stempel(z);
  };
  struct Paar {
    double vorher;
    double jetzt;
    double prozent;
  };
  std::unordered_map<qint64, Paar> paare;  // by the later reading's id
  std::vector<qint64> ids;
  {
    const std::vector<Zeile> lesungen = db.preislesungen(iso(seit), iso(bis), !seit_ausschliesslich);
    const Zeile* davor = nullptr;
    for (const Zeile& z : lesungen) {
      const Zeile* vorige = davor;
      // Set before any of the skips below, so a reading that yields no event still serves as the
      // predecessor of the next one.
      davor = &z;
      // The first reading of a source has nothing to compare with; the row before it belongs to
      // another source.
      if (!vorige || vorige->wert(1).ganz() != z.wert(1).ganz()) continue;
      // Rows without this mark serve as predecessors but give no event themselves. This lets a
      // change at the start of the period be measured against an older price.
      if (z.wert(3).ganz().value_or(0) != 1) continue;
      const double vorher = vorige->wert(2).zahl().value_or(0.0);
      const double jetzt = z.wert(2).zahl().value_or(0.0);
      // An old price of zero, or a missing one read as zero, has no percentage and would divide by
      // zero below.
      if (std::abs(jetzt - vorher) <= db::PREIS_TOLERANZ || vorher == 0.0) continue;
      // Relative to the old price, with its sign: 80 to 100 is +25, 100 to 80 is -20. The
      // threshold compares the size alone, so at 22 just the first remains, and a change exactly
      // at the threshold is kept.
      const double prozent = (jetzt - vorher) / vorher * 100.0;
      if (std::abs(prozent) < schwelle) continue;
      const qint64 id = z.wert(0).ganz().value_or(0);
      paare.emplace(id, Paar{vorher, jetzt, prozent});
      ids.push_back(id);
    }
  }
  std::vector<Preisereignis> ereignisse;
  if (paare.empty()) return ereignisse;

  // Ids for which this query returns no row drop out of the result here.
  for (const Zeile& z : db.lesungen_mit_quellen(ids)) {
    const auto paar = paare.find(z.wert(0).ganz().value_or(0));
    if (paar == paare.end()) continue;
    const bool wichtig = z.wert(8).ganz().value_or(0) != 0;
    if (nur_wichtige && !wichtig) continue;
    Preisereignis e;
    e.artikel_id = z.wert(1).ganz().value_or(0);
    e.zeitpunkt = z.wert(2).text();
    e.eigene_nummer = z.wert(3).text();
    e.bezeichnung = z.wert(4).text();
    e.bereich = z.wert(5).text();
    e.url = z.wert(6).text();
    e.shop = db::domain_von(e.url);
    e.vorher = paar->second.vorher;
    e.jetzt = paar->second.jetzt;
    e.aenderung = e.jetzt - e.vorher;
    e.prozent = paar->second.prozent;
    e.eigener_preis = z.wert(7).zahl();
    e.wichtig = wichtig;
    e.profil = z.wert(9).text();
    if (texte::ist_leer(e.profil)) e.profil = u"Standard"_s;
    ereignisse.push_back(std::move(e));
  }
  // A fall of 30 % comes before a rise of 25 %. Own numbers compare as text, so "10" precedes "9",
  // and full ties keep the order of the query.
  std::stable_sort(ereignisse.begin(), ereignisse.end(), [](const Preisereignis& a, const Preisereignis& b) {
    const double pa = std::abs(a.prozent), pb = std::abs(b.prozent);
    if (pa != pb) return pa > pb;
    return a.eigene_nummer < b.eigene_nummer;
  });
  return ereignisse;
}

bool faellig(Datenbank& db, const QDateTime& jetzt) {
  if (!db.einstellung(einstellungstabelle::mail_aktiv)) return false;
  const std::optional<QDateTime> letzter = letzter_versand(db);
  if (!letzter) return true;
  // Calendar days count, not elapsed hours: after a daily report sent at 23:50 the next is due
  // from midnight. A stamp dated in the future gives a negative count and so is not due.
  return letzter->date().daysTo(jetzt.date()) >= (woechentlich(db) ? 7 : 1);
}

Berichtszeitraum berichtszeitraum(Datenbank& db, const QDateTime& jetzt) {
  Berichtszeitraum zeitraum;
  // The order's stamp is this end too, so the next period starts exactly where this one ended.
  zeitraum.bis = sekundengenau(jetzt);
  if (const std::optional<QDateTime> letzter = letzter_versand(db)) {
    zeitraum.seit = *letzter;
    zeitraum.seit_ausschliesslich = true;
  } else {
    // With no previous report to border on, the start stays inclusive, as the flag keeps its
    // default of false.
    zeitraum.seit = zeitraum.bis.addDays(woechentlich(db) ? -7 : -1);
  }
  return zeitraum;
}

// Cheap checks come first, so missing mail settings throw before the workbook is built. The stored
// stamp is left unchanged here; it must move after a successful sending, or a failed report's
// period would be skipped.
std::optional<Versandauftrag> versand_vorbereiten(Datenbank& db, const QString& datenordner, const QDateTime& jetzt) {
  if (!faellig(db, jetzt)) return std::nullopt;
  Versandauftrag auftrag;
  auftrag.config = konfiguration(db, datenordner);
  if (auftrag.config.server.isEmpty() || auftrag.config.empfaenger.isEmpty())
    throw Meldungsfehler(t(u"E-Mail-Server oder Empfänger fehlt."_s));
  // The fallback must precede the next check, which then fails only if the user name is empty as
  // well.
  if (auftrag.config.absender.isEmpty()) auftrag.config.absender = auftrag.config.benutzer;
  if (auftrag.config.absender.isEmpty()) throw Meldungsfehler(t(u"Absender fehlt."_s));

  const Berichtszeitraum zeitraum = berichtszeitraum(db, jetzt);
  auftrag.schwelle = schwelle_lesen(db);
  auftrag.nur_wichtige = db.einstellung(einstellungstabelle::mail_nur_wichtige);
  // Threshold and selection are read once into the order and passed on from there, so workbook and
  // mail text describe the same choice.
  auto [xlsx, ereignisse] = excel_erstellen(db, zeitraum.seit, zeitraum.bis, auftrag.schwelle, auftrag.nur_wichtige,
                                            zeitraum.seit_ausschliesslich);
  auftrag.xlsx = std::move(xlsx);
  auftrag.ereignisse = std::move(ereignisse);
  // Taken from the period's end and not from the time of sending, so readings that arrive while
  // the mail is on its way fall into the next report.
  auftrag.zeitpunkt = zeit::stempel(zeitraum.bis);
  const QString art = woechentlich(db) ? t(u"Wochenbericht"_s) : t(u"Tagesbericht"_s);
  auftrag.betreff = u"Lumeranthe "_s + art + u" – "_s + zeitraum.bis.toString(u"dd.MM.yyyy"_s);
  auftrag.dateiname = u"lumeranthe_aenderungen_"_s + zeitraum.bis.toString(u"yyyy-MM-dd"_s) + u".xlsx"_s;
  return auftrag;
}

// Uses nothing but the order, so it needs no access to the store. The count is that of the events
// left after threshold and selection.
QString berichtstext(const Versandauftrag& auftrag) {
  QString text = t(u"Der Lumeranthe-Bericht ist angehängt."_s) + u"\n\n"_s;
  text += t(u"Preisänderungen ab {schwelle} %: {anzahl}"_s)
              .replace(u"{schwelle}"_s, zahltext::fest(auftrag.schwelle, 1))
              .replace(u"{anzahl}"_s, QString::number(auftrag.ereignisse.size())) +
          u'\n';
  if (auftrag.nur_wichtige) text += t(u"Artikelauswahl: nur priorisierte Artikel."_s) + u'\n';
  text += t(u"Zusätzlich enthält die Datei den Zuverlässigkeitsstatus der Abfragen."_s) + u'\n';
  return text;
}

}  // namespace benachrichtigungen

// The report workbook: the period's price events and the reliability of the queries.

#include "benachrichtigungen.h"

#include "db.h"
#include "fehler.h"
#include "sprache.h"
#include "xlsx.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace benachrichtigungen {

namespace {

// Row indexes here count from zero. Indexes 0 to 3 hold title, period, threshold and article
// selection, and index 4 stays empty.
constexpr int KOPFZEILE = 5;  // row 6
// Must stay in step with the header list and the width array in ereignisblatt: eleven entries
// each, indexes 0 to 10. The width loop reads the array up to this index.
constexpr int LETZTE_SPALTE = 10;  // K

xlsx::Format kopfformat() {
  xlsx::Format f;
  f.fett = true;
  f.schriftfarbe = 0xFFFFFF;
  f.fuellung = 0x0B62D4;
  return f;
}

// Writes the head rows first, then the table under them, one row per event in the order received.
// Nothing is filtered here; schwelle and nur_wichtige are only printed, so they must be the values
// the events were selected with.
void ereignisblatt(xlsx::Blatt& blatt, const std::vector<Preisereignis>& ereignisse, const QDateTime& seit,
                   const QDateTime& bis, double schwelle, bool nur_wichtige) {
  const xlsx::Format kopf = kopfformat();
  xlsx::Format prozent;
  prozent.zahlformat = u"0.0%"_s;
  xlsx::Format euro;
  euro.zahlformat = u"#,##0.00 \"€\""_s;
  xlsx::Format verweis;
  verweis.schriftfarbe = 0x0563C1;
  verweis.unterstrichen = true;

  blatt.text(0, 0, t(u"Lumeranthe Preisänderungen"_s));
  blatt.text(1, 0, t(u"Zeitraum"_s));
  blatt.text(1, 1, seit.toString(u"dd.MM.yyyy HH:mm"_s));
  blatt.text(1, 2, t(u"bis"_s));
  blatt.text(1, 3, bis.toString(u"dd.MM.yyyy HH:mm"_s));
  blatt.text(2, 0, t(u"Mindeständerung"_s));
  // The threshold arrives in percent, while the number format multiplies by one hundred for
  // display: 5 is stored as 0.05 and shown as 5.0%.
  blatt.zahl(2, 1, schwelle / 100.0, &prozent);
  blatt.text(3, 0, t(u"Artikelauswahl"_s));
  blatt.text(3, 1, nur_wichtige ? t(u"Nur priorisierte Artikel"_s) : t(u"Alle Artikel"_s));

  const QStringList kopfzeile{t(u"Zeitpunkt"_s), t(u"Eigene Nr."_s), t(u"Bezeichnung"_s), t(u"Bereich"_s),
                              t(u"Shop"_s),      t(u"Vorher"_s),     t(u"Jetzt"_s),       t(u"Änderung"_s),
                              t(u"Änderung %"_s), t(u"Eigener VK"_s), t(u"Priorisiert"_s)};
  for (int spalte = 0; spalte < kopfzeile.size(); ++spalte) blatt.text(KOPFZEILE, spalte, kopfzeile[spalte], &kopf);

  // Starts on the header row and is raised before each event is written, so after the loop it
  // names the last row used. Without events it still names the header, and the filter below covers
  // just that row.
  int zeile = KOPFZEILE;
  for (const Preisereignis& e : ereignisse) {
    ++zeile;
    blatt.text(zeile, 0, e.zeitpunkt);
    blatt.text(zeile, 1, e.eigene_nummer);
    blatt.text(zeile, 2, e.bezeichnung);
    blatt.text(zeile, 3, e.bereich);
    if (e.url.isEmpty())
      blatt.text(zeile, 4, e.shop);
    else
      blatt.link(zeile, 4, e.url, e.shop, &verweis);
    blatt.zahl(zeile, 5, e.vorher, &euro);
    blatt.zahl(zeile, 6, e.jetzt, &euro);
    blatt.zahl(zeile, 7, e.aenderung, &euro);
    blatt.zahl(zeile, 8, e.prozent / 100.0, &prozent);
    // An event without an own price gets a blank cell that keeps the euro format, so a missing
    // price cannot be mistaken for 0.00.
    if (e.eigener_preis)
      blatt.zahl(zeile, 9, *e.eigener_preis, &euro);
    else
      blatt.leer(zeile, 9, euro);
    blatt.text(zeile, 10, e.wichtig ? t(u"Ja"_s) : t(u"Nein"_s));
  }
  blatt.fixieren(KOPFZEILE + 1, 0);
  blatt.autofilter(KOPFZEILE, 0, zeile, LETZTE_SPALTE);
  const double breiten[] = {19, 16, 32, 20, 25, 13, 13, 13, 14, 13, 13};
  for (int spalte = 0; spalte <= LETZTE_SPALTE; ++spalte) blatt.spaltenbreite(spalte, spalte, breiten[spalte]);
}

// Writes labels in the first column and values in the second, with one row counter running through
// the loop and the rows after it.
void zuverlaessigkeitsblatt(xlsx::Blatt& blatt, const Zuverlaessigkeitsergebnis& z) {
  const xlsx::Format kopf = kopfformat();
  blatt.text(0, 0, t(u"Kennzahl"_s), &kopf);
  blatt.text(0, 1, t(u"Wert"_s), &kopf);
  const std::pair<QString, qint64> zeilen[] = {{t(u"Abfrageversuche"_s), z.gesamt},
                                               {t(u"Erfolgreich"_s), z.ok},
                                               {t(u"Plausibilität prüfen"_s), z.auffaellig},
                                               {t(u"Fehler"_s), z.fehler}};
  int zeile = 1;
  for (const auto& [name, wert] : zeilen) {
    blatt.text(zeile, 0, name);
    blatt.zahl(zeile, 1, double(wert));
    ++zeile;
  }
  blatt.text(zeile, 0, t(u"Erfolgsquote"_s));
  // The quota is rounded to one decimal and left out when there were no attempts or no quota
  // exists. The label stays and the counter still moves on, so the next row keeps its place.
  if (z.gesamt > 0 && z.quote) blatt.zahl(zeile, 1, zahltext::runden(*z.quote, 1));
  ++zeile;
  blatt.text(zeile, 0, t(u"Artikel ohne Abfrage"_s));
  blatt.zahl(zeile, 1, double(z.ohne_pruefung));
  blatt.spaltenbreite(0, 0, 28);
  blatt.spaltenbreite(1, 1, 16);
}

}  // namespace

// Returns the finished workbook together with the events it lists, so the caller can go on with
// exactly the same selection. Throws Meldungsfehler when the workbook bytes cannot be produced.
std::pair<QByteArray, std::vector<Preisereignis>> excel_erstellen(Datenbank& db, const QDateTime& seit,
                                                                  const QDateTime& bis, double schwelle,
                                                                  bool nur_wichtige, bool seit_ausschliesslich) {
  std::vector<Preisereignis> ereignisse = preisereignisse(db, seit, bis, schwelle, nur_wichtige, seit_ausschliesslich);
  // The reliability window counts calendar days of the period, both ends included.
  const int tage = std::max<qint64>(1, seit.date().daysTo(bis.date()) + 1);
  // From the 3rd to the 5th of a month the day count is 2 + 1 = 3. A period within one day gives
  // 1, which is also the lower limit if the dates are reversed.
  const Zuverlaessigkeitsergebnis zuverlaessigkeit = db.zuverlaessigkeit_auswerten(tage);

  xlsx::Mappe mappe;
  ereignisblatt(mappe.blatt(t(u"Preisänderungen"_s)), ereignisse, seit, bis, schwelle, nur_wichtige);
  zuverlaessigkeitsblatt(mappe.blatt(t(u"Zuverlässigkeit"_s)), zuverlaessigkeit);
  QString fehler;
  const std::optional<QByteArray> bytes = mappe.bytes(&fehler);
  if (!bytes)
    throw Meldungsfehler(t(u"Die Excel-Datei des Berichts ließ sich nicht erstellen: {fehler}"_s).replace(u"{fehler}"_s, fehler));
  return {*bytes, std::move(ereignisse)};
}

}  // namespace benachrichtigungen

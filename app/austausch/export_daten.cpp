/*
 * Turns the stored price sources into one table and writes it as CSV or as an Excel workbook.
 * exportdaten builds that table for both writers, with a header, one row per source, a change flag
 * per row and the set of columns to be formatted as numbers. Header and rows are assembled
 * separately, so both must add their columns in the same order and number. The CSV writer can
 * restrict itself to changed rows, while the workbook writer puts all rows on one sheet and
 * repeats the changed ones on a second. The workbook ends with an evaluation sheet, which works
 * from the groups and sources in the database and not from the table.
 */
#include "export_daten.h"

#include <algorithm>
#include <map>
#include <optional>

#include "csv.h"
#include "db.h"
#include "price_parse.h"
#include "programm.h"
#include "sprache.h"
#include "statustexte.h"
#include "texte.h"
#include "xlsx.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace export_daten {

namespace {

// Serves both as the name of a source field and as the part of a column title by which exportdaten
// recognises tier price columns. Changing the text affects both.
const QString STAFFELPREIS = u"Staffelpreis"_s;
const QString STAFFELMENGE = u"Staffelmenge"_s;
const QString AENDERUNG_PROZENT = u"Änderung %"_s;

constexpr xlsx::Farbe KOPF_FUELLUNG = 0x1F6FEB;
constexpr xlsx::Farbe WEISS = 0xFFFFFF;
const QString BETRAG = u"#,##0.00"_s;
// The three parts apply to positive, negative and zero values. The percent sign is quoted text, so
// Excel does not multiply: 12.5 appears as +12.50 % and zero as a dash.
const QString PROZENT_2 = u"+0.00\" %\";-0.00\" %\";\"—\""_s;
const QString PROZENT_1 = u"+0.0\" %\";-0.0\" %\";\"—\""_s;

Wert spalte(const Zeile& zeile, const QString& name) { return Datenbank::_wert(zeile, name); }

QString text_von(const Zeile& zeile, const QString& name) { return spalte(zeile, name).text(); }

std::optional<double> zahl_von(const Zeile& zeile, const QString& name) { return spalte(zeile, name).zahl(); }

// A flag without a whole-number value counts as not set.
bool gesetzt(const Zeile& zeile, const QString& name) { return spalte(zeile, name).ganz().value_or(0) != 0; }

// Tiers and groups are stored and looked up under this key, so both sides must go through it.
// Otherwise the same number in another spelling would find neither.
QString schluessel(const QString& nummer) { return texte::falten(texte::trimmen(nummer)); }

// A missing amount becomes an empty text and not 0.0, so the writers can leave the cell blank
// while a real zero stays visible.
Exportwert betrag(const std::optional<double>& wert) {
  if (!wert) return QString();
  return *wert;
}

// A source's fields by name (the first of a name wins).
struct Feldwerte {
  std::map<QString, Zeile> nach_name;
  // The pointer leads into the map and stays valid as long as this object and its entry exist.
  // Null means that the source has no field of this name.
  const Zeile* feld(const QString& name) const {
    const auto gefunden = nach_name.find(name);
    return gefunden == nach_name.end() ? nullptr : &gefunden->second;
  }
  // A missing field and a field without a last value both come back as empty text, so callers need
  // no check of their own.
  QString letzter_text(const QString& name) const {
    const Zeile* f = feld(name);
    return f ? text_von(*f, u"letzter_wert"_s) : QString();
  }
};

// A status without an entry in the word list is passed through unchanged, so it still shows up in
// the export.
QString statustext(const QString& status) {
  if (status.isEmpty()) return {};
  const auto& woerter = statustexte::STATUS_TEXT();
  const auto gefunden = woerter.find(status);
  return gefunden == woerter.end() ? status : gefunden->second;
}

// If a source has both flags, the promotion wins and the tier is not mentioned.
QString aktionsart(const Zeile& quelle) {
  if (gesetzt(quelle, u"letzte_aktion"_s)) return u"Aktion"_s;
  if (gesetzt(quelle, u"letzte_staffel"_s)) return u"Staffel"_s;
  return {};
}

}  // namespace

// Runs over the sources twice. The first pass finds out which fields exist and how many tiers the
// longest list has, because that fixes the columns; the second pass fills the rows and pads
// whatever a source lacks with empty text. The column titles stay untranslated, as they are looked
// up by their exact text later.
Exporttabelle exportdaten(Datenbank& db) {
  const std::vector<Quelle> quellen = db.alle_artikel();

  // 1. Field names in order of first appearance, price flags, retailer tiers.
  QStringList feldnamen;
  // One source that marks a field as a price is enough to make it a price column for the whole
  // table.
  std::set<QString> preisfelder;
  // This vector and haendlerstaffeln run parallel to quellen: the same index means the same source
  // in all three.
  std::vector<Feldwerte> felder(quellen.size());
  std::vector<price_parse::Staffeln> haendlerstaffeln(quellen.size());
  std::size_t haendler_stufen = 0;
  for (std::size_t i = 0; i < quellen.size(); ++i) {
    const qint64 id = quellen[i].ganz(u"id"_s).value_or(0);
    for (const Zeile& feld : db.felder(id)) {
      const QString name = feld.text(u"name"_s);
      if (!feldnamen.contains(name)) feldnamen.push_back(name);
      if (gesetzt(feld, u"ist_preis"_s)) preisfelder.insert(name);
      felder[i].nach_name.emplace(name, feld);
    }
    haendlerstaffeln[i] =
        price_parse::staffeln_aus_text(felder[i].letzter_text(STAFFELPREIS), felder[i].letzter_text(STAFFELMENGE));
    // The longest tier list decides the number of column pairs. With lists of 0, 3 and 1 tiers,
    // every row gets three pairs.
    haendler_stufen = std::max(haendler_stufen, haendlerstaffeln[i].size());
  }

  // 2. Own tiers by folded number; every own number counts, also one without sources.
  std::map<QString, Eigenstaffel> eigene;
  std::size_t eigene_stufen = 0;
  // The length is read before the list is moved away. If two numbers fold to the same key, the
  // first one stays.
  for (auto& [nummer, staffel] : db.alle_eigene_staffel()) {
    eigene_stufen = std::max(eigene_stufen, staffel.size());
    eigene.emplace(schluessel(nummer), std::move(staffel));
  }

  // Splits the field names into price and text columns and holds back the tier fields, which get
  // numbered columns instead. With "Preis" and "Staffelpreis" marked as prices and "Staffelmenge"
  // and "Farbe" unmarked, only "Preis" becomes a price column and only "Farbe" a text column. A
  // "Staffelpreis" that no source marks as a price lands among the text columns.
  QStringList preisspalten, textspalten;
  for (const QString& name : feldnamen) {
    if (preisfelder.count(name)) {
      if (name != STAFFELPREIS) preisspalten.push_back(name);
    } else if (name != STAFFELMENGE) {
      textspalten.push_back(name);
    }
  }

  // 3. The header.
  Exporttabelle tabelle;
  // From here on, the order of titles is the order in which the row loop below must add its
  // values. A column added, moved or removed here needs the same change there, or all later values
  // slip under the wrong title.
  QStringList& kopf = tabelle.kopf;
  kopf << u"Eigene Nummer"_s << u"Bezeichnung"_s << u"Bereich"_s << u"Aktionsart"_s << u"Vergleichspreis brutto"_s
       << u"Eigener VK brutto"_s << u"Abstand zum Günstigsten"_s << u"Eigener VK"_s;
  // Each tier takes two columns, quantity and price, numbered from 1. Two tiers give four columns,
  // and none gives no column at all.
  for (std::size_t n = 1; n <= eigene_stufen; ++n)
    kopf << u"Eigene Staffelmenge "_s + QString::number(n) << u"Eigener Staffelpreis "_s + QString::number(n);
  kopf << u"Vorheriger Preis"_s << u"Differenz"_s << AENDERUNG_PROZENT;
  kopf << preisspalten;
  for (std::size_t n = 1; n <= haendler_stufen; ++n)
    kopf << u"Händler-Staffelmenge "_s + QString::number(n) << u"Händler-Staffelpreis "_s + QString::number(n);
  kopf << u"VK-Preisbasis"_s << u"MwSt. %"_s << u"Händlerpreisbasis"_s;
  kopf << textspalten;
  kopf << u"Shop"_s << u"Markt / Profil"_s << u"Status"_s << u"Letzte Abfrage"_s << u"Adresse"_s;

  // 4. The groups over the same sources.
  std::map<QString, Gruppe> gruppen;
  // The groups are moved into a map so that each row finds its group by the folded number.
  for (Gruppe& gruppe : db.gruppen_uebersicht(quellen)) {
    const QString k = schluessel(gruppe.eigene_nummer);
    gruppen.emplace(k, std::move(gruppe));
  }

  std::set<QString> preisspalten_mit_zahl;
  // 5. One row per source.
  for (std::size_t i = 0; i < quellen.size(); ++i) {
    const Zeile& q = quellen[i];
    const qint64 id = q.ganz(u"id"_s).value_or(0);
    const QString nummer = text_von(q, u"eigene_nummer"_s);
    const QString url = text_von(q, u"url"_s);
    const auto gruppe_it = gruppen.find(schluessel(nummer));
    // Null when no group exists for the number. The comparison price and the distance to the
    // cheapest then stay empty.
    const Gruppe* gruppe = gruppe_it == gruppen.end() ? nullptr : &gruppe_it->second;
    const bool geaendert = gesetzt(q, u"geaendert"_s);
    const std::optional<double> eigener = zahl_von(q, u"eigener_preis"_s);
    QString vk_basis = text_von(q, u"vk_preisbasis"_s);
    // An own price without a stated basis is treated as gross.
    if (vk_basis.isEmpty()) vk_basis = u"brutto"_s;
    const double mwst = db._mwst_effektiv(q);
    const std::optional<double> jetzt = zahl_von(q, u"letzter_preis"_s);
    const std::optional<double> vorher = zahl_von(q, u"vorheriger_preis"_s);

    Exportzeile zeile;
    zeile.reserve(static_cast<std::size_t>(kopf.size()));
    zeile.emplace_back(nummer);
    zeile.emplace_back(text_von(q, u"bezeichnung"_s));
    zeile.emplace_back(text_von(q, u"bereich"_s));
    zeile.emplace_back(aktionsart(q));
    // Taken from the group's value for this very source, so rows of the same article can show
    // different prices. It stays empty if the group holds no value for the source.
    std::optional<double> vergleich;
    if (gruppe) {
      const auto werte = gruppe->_quell_werte.find(id);
      if (werte != gruppe->_quell_werte.end()) vergleich = werte->second.brutto;
    }
    zeile.push_back(betrag(vergleich));
    zeile.push_back(betrag(db::preis_als_brutto(eigener, vk_basis, Wert(mwst))));
    zeile.push_back(betrag(gruppe ? gruppe->abstand : std::nullopt));
    zeile.push_back(betrag(eigener));

    const auto staffel_it = eigene.find(schluessel(nummer));
    // Always adds two values per tier column pair, empty ones where the article has fewer tiers or
    // none. Skipping them would shift the rest of the row.
    for (std::size_t n = 0; n < eigene_stufen; ++n) {
      if (staffel_it != eigene.end() && n < staffel_it->second.size()) {
        zeile.emplace_back(staffel_it->second[n].ab_menge);
        zeile.emplace_back(staffel_it->second[n].preis);
      } else {
        zeile.emplace_back(QString());
        zeile.emplace_back(QString());
      }
    }

    // The previous price is shown only for sources marked as changed. Difference and percentage
    // also need a current price: from 20.00 to 18.50 gives -1.5 and -7.5.
    const bool mit_vorher = geaendert && vorher;
    const bool beide = mit_vorher && jetzt;
    zeile.push_back(betrag(mit_vorher ? vorher : std::nullopt));
    zeile.push_back(betrag(beide ? std::optional(zahltext::runden(*jetzt - *vorher, 4)) : std::nullopt));
    // A previous price of zero leaves the percentage empty, as the division would have no usable
    // result. The absolute difference is still shown.
    zeile.push_back(betrag(beide && *vorher != 0.0
                               ? std::optional(zahltext::runden((*jetzt - *vorher) / *vorher * 100.0, 2))
                               : std::nullopt));

    // The column exists because some source marks the field as a price, but this one need not.
    // Without the mark or without a parsed number, the last text is exported as it is.
    for (const QString& name : preisspalten) {
      const Zeile* feld = felder[i].feld(name);
      if (!feld) {
        zeile.emplace_back(QString());
        continue;
      }
      const std::optional<double> zahl = zahl_von(*feld, u"letzte_zahl"_s);
      if (gesetzt(*feld, u"ist_preis"_s) && zahl) {
        zeile.emplace_back(*zahl);
        // Only columns that received at least one real number are formatted as numbers later;
        // those holding nothing but text keep the plain format.
        preisspalten_mit_zahl.insert(name);
      } else {
        zeile.emplace_back(text_von(*feld, u"letzter_wert"_s));
      }
    }

    // The same padding as for the own tiers, here from the source's own list.
    for (std::size_t n = 0; n < haendler_stufen; ++n) {
      if (n < haendlerstaffeln[i].size()) {
        zeile.emplace_back(haendlerstaffeln[i][n].menge);
        zeile.emplace_back(haendlerstaffeln[i][n].preis);
      } else {
        zeile.emplace_back(QString());
        zeile.emplace_back(QString());
      }
    }

    QString quell_basis = text_von(q, u"quell_preisbasis"_s);
    // Without a stated basis the source counts as "auto", and the basis exported is the one worked
    // out from this and the address.
    if (quell_basis.isEmpty()) quell_basis = u"auto"_s;
    zeile.emplace_back(vk_basis);
    zeile.emplace_back(mwst);
    zeile.emplace_back(db::effektive_preisbasis(quell_basis, url));

    for (const QString& name : textspalten) zeile.emplace_back(felder[i].letzter_text(name));

    zeile.emplace_back(db::domain_von(url));
    zeile.emplace_back(Datenbank::profil_von(q));
    zeile.emplace_back(statustext(text_von(q, u"letzter_status"_s)));
    zeile.emplace_back(zeit::anzeige_text(text_von(q, u"letzte_pruefung"_s)));
    zeile.emplace_back(url);

    // Rows and change flags are added together, so the same index belongs to the same source in
    // both. Both writers rely on this when they pick out changed rows.
    tabelle.zeilen.push_back(std::move(zeile));
    tabelle.geaendert.push_back(geaendert);
  }

  // 6. The number columns.
  tabelle.zahlenspalten = {u"Differenz"_s,        AENDERUNG_PROZENT,     u"Abstand zum Günstigsten"_s,
                           u"MwSt. %"_s,          u"Eigener VK"_s,       u"Vorheriger Preis"_s,
                           u"Eigener VK brutto"_s, u"Vergleichspreis brutto"_s};
  // Matches the numbered own and retailer tier prices by the shared part of their titles. The
  // quantity columns do not contain it and so get no amount format.
  for (const QString& titel : kopf)
    if (titel.contains(STAFFELPREIS)) tabelle.zahlenspalten.insert(titel);
  tabelle.zahlenspalten.insert(preisspalten_mit_zahl.begin(), preisspalten_mit_zahl.end());
  return tabelle;
}

// ---- German CSV ----------------------------------------------------------------------------

QString csv_schreiben(Datenbank& db, const QString& ziel, bool nur_geaendert) {
  // The table is always built in full, and nur_geaendert only drops rows when writing. The columns
  // are therefore the same in both cases, even if some are empty throughout.
  const Exporttabelle tabelle = exportdaten(db);
  csv::Optionen optionen;
  optionen.trenner = csv::trenner_aus_einstellung(db.einstellung(u"csv_trenner"_s, u";"_s));
  // The byte order mark lets Excel recognise the text as Unicode, so umlauts survive opening the
  // file directly.
  optionen.bom = true;
  optionen.formeln_entschaerfen = true;

  std::vector<csv::Zeile> zeilen;
  csv::Zeile kopf;
  for (const QString& titel : tabelle.kopf) kopf.push_back(csv::Zelle::als_text(titel));
  zeilen.push_back(std::move(kopf));
  for (std::size_t i = 0; i < tabelle.zeilen.size(); ++i) {
    // Skipped rows leave no gap. If nothing has changed, the file consists of the header alone.
    if (nur_geaendert && !tabelle.geaendert[i]) continue;
    csv::Zeile zeile;
    for (const Exportwert& wert : tabelle.zeilen[i]) {
      // Numbers are handed over as number cells and everything else as text cells, so the CSV
      // module can tell them apart. Decimals are written in German notation first.
      if (const double* zahl = std::get_if<double>(&wert))
        zeile.push_back(csv::Zelle::als_zahl(price_parse::format_de(*zahl)));
      else if (const qint64* ganz = std::get_if<qint64>(&wert))
        zeile.push_back(csv::Zelle::als_zahl(QString::number(*ganz)));
      else
        zeile.push_back(csv::Zelle::als_text(std::get<QString>(wert)));
    }
    zeilen.push_back(std::move(zeile));
  }
  return csv::datei_schreiben(ziel, csv::schreiben(zeilen, optionen));
}

// ---- workbook ------------------------------------------------------------------------------

namespace {

// Used for the header rows of both data sheets and passed on to the evaluation sheet, which
// derives its own table headers from it.
xlsx::Format kopfformat() {
  xlsx::Format f;
  f.fuellung = KOPF_FUELLUNG;
  f.fett = true;
  f.schriftfarbe = WEISS;
  f.schriftgroesse = 11;
  f.waagrecht = xlsx::Waagrecht::links;
  f.senkrecht = xlsx::Senkrecht::mitte;
  return f;
}

void kopfzeile(xlsx::Blatt& blatt, const QStringList& kopf, const xlsx::Format& format) {
  for (int s = 0; s < kopf.size(); ++s) blatt.text(0, s, kopf[s], &format);
  blatt.zeilenhoehe(0, 24);
}

// An empty text becomes a blank cell that still carries the format, so fill and border run through
// the whole row without gaps.
void zelle_schreiben(xlsx::Blatt& blatt, int zeile, int spalte, const Exportwert& wert, const xlsx::Format& format) {
  if (const double* zahl = std::get_if<double>(&wert))
    blatt.zahl(zeile, spalte, *zahl, &format);
  else if (const qint64* ganz = std::get_if<qint64>(&wert))
    blatt.zahl(zeile, spalte, static_cast<double>(*ganz), &format);
  else if (std::get<QString>(wert).isEmpty())
    blatt.leer(zeile, spalte, format);
  else
    blatt.text(zeile, spalte, std::get<QString>(wert), &format);
}

// Measures a decimal by its German text and not by the cell format, so the width is an estimate of
// what Excel displays.
qsizetype breite_von(const Exportwert& wert) {
  if (const double* zahl = std::get_if<double>(&wert)) return price_parse::format_de(*zahl).size();
  if (const qint64* ganz = std::get_if<qint64>(&wert)) return QString::number(*ganz).size();
  return texte::laenge(std::get<QString>(wert));
}

// Takes the longest of title and values, adds 3 and keeps the result between 11 and 48. A longest
// entry of 20 characters gives 23, one of 4 gives 11 instead of 7, and one of 60 gives 48 instead
// of 63.
std::vector<double> spaltenbreiten(const Exporttabelle& tabelle) {
  std::vector<double> breiten;
  for (int s = 0; s < tabelle.kopf.size(); ++s) {
    qsizetype laengste = texte::laenge(tabelle.kopf[s]);
    // Reads by column index without a check, so each row must have at least as many values as the
    // header has titles.
    for (const Exportzeile& zeile : tabelle.zeilen) laengste = std::max(laengste, breite_von(zeile[std::size_t(s)]));
    breiten.push_back(std::clamp<double>(double(laengste + 3), 11.0, 48.0));
  }
  return breiten;
}

}  // namespace

// The data sheet is written first, then the sheet of changes if there are any, and the evaluation
// last. The table and the column widths are computed once and serve both data sheets.
QString xlsx_schreiben(Datenbank& db, const QString& ziel) {
  const Exporttabelle tabelle = exportdaten(db);
  const QString programm = QString::fromUtf8(programm::PROGRAMM);
  xlsx::Mappe mappe;
  const xlsx::Format kopf = kopfformat();
  const int spalten = static_cast<int>(tabelle.kopf.size());
  const int zeilen = static_cast<int>(tabelle.zeilen.size());
  const std::vector<double> breiten = spaltenbreiten(tabelle);
  // Marks the one column whose values are percentages, so it gets a percent format instead of the
  // amount format.
  const int aenderung_spalte = static_cast<int>(tabelle.kopf.indexOf(AENDERUNG_PROZENT));

  xlsx::Blatt& daten = mappe.blatt(programm);
  kopfzeile(daten, tabelle.kopf, kopf);
  for (int z = 0; z < zeilen; ++z) {
    for (int s = 0; s < spalten; ++s) {
      // Starts from a blank format for each cell, so the highlighting of a changed row cannot
      // carry over to the next.
      xlsx::Format f;
      if (tabelle.geaendert[std::size_t(z)]) {
        f.fuellung = 0xFFF3D6;
        f.fett = true;
        f.schriftfarbe = 0x8A5A00;
      }
      if (tabelle.zahlenspalten.count(tabelle.kopf[s])) {
        f.zahlformat = s == aenderung_spalte ? PROZENT_2 : BETRAG;
        f.waagrecht = xlsx::Waagrecht::rechts;
      }
      f.rahmen_unten = xlsx::Linie::duenn;
      f.rahmenfarbe = 0xD5DAE2;
      // One row lower than in the table, because the header takes row 0. For the same reason the
      // filter below can use the row count itself as its last row.
      zelle_schreiben(daten, z + 1, s, tabelle.zeilen[std::size_t(z)][std::size_t(s)], f);
    }
  }
  for (int s = 0; s < spalten; ++s) daten.spaltenbreite(s, s, breiten[std::size_t(s)]);
  // Keeps the header and the first three columns, number, name and area, in view while scrolling.
  daten.fixieren(1, 3);
  daten.autofilter(0, 0, zeilen, spalten - 1);

  // The second sheet is created only if at least one row is marked as changed, so no empty sheet
  // appears.
  if (std::find(tabelle.geaendert.begin(), tabelle.geaendert.end(), true) != tabelle.geaendert.end()) {
    xlsx::Blatt& aenderungen = mappe.blatt(u"Änderungen"_s);
    kopfzeile(aenderungen, tabelle.kopf, kopf);
    xlsx::Format zahl;
    // Used here for all number columns, including the percentage, which on this sheet appears as a
    // plain number without a sign for percent.
    zahl.zahlformat = BETRAG;
    const xlsx::Format schlicht;
    int z = 1;
    for (std::size_t i = 0; i < tabelle.zeilen.size(); ++i) {
      if (!tabelle.geaendert[i]) continue;
      for (int s = 0; s < spalten; ++s) {
        const Exportwert& wert = tabelle.zeilen[i][std::size_t(s)];
        const bool ist_zahlenspalte = tabelle.zahlenspalten.count(tabelle.kopf[s]) > 0;
        // Empty cells are skipped altogether. Unlike the data sheet, this one has neither fill nor
        // border that a blank cell would have to carry on.
        if (const QString* text = std::get_if<QString>(&wert); text && text->isEmpty()) continue;
        zelle_schreiben(aenderungen, z, s, wert, ist_zahlenspalte ? zahl : schlicht);
      }
      // Advances only for rows actually written, so the changed ones follow each other without
      // gaps. After the loop it stands one past the last row, hence z - 1 in the filter.
      ++z;
    }
    for (int s = 0; s < spalten; ++s) aenderungen.spaltenbreite(s, s, breiten[std::size_t(s)]);
    aenderungen.fixieren(1, 3);
    aenderungen.autofilter(0, 0, z - 1, spalten - 1);
  }

  // The evaluation comes after the data sheets, so an error in it costs no exported data. Being an
  // extra, it must not prevent the save.
  try {
    excel_auswertung(db, mappe, kopf);
  } catch (const std::exception&) {
    // The workbook is saved with what was written up to here.
  }
  return mappe.speichern(ziel);
}

// ---- evaluation sheet ----------------------------------------------------------------------

namespace {

// A writing position on the sheet together with the formats used there. Each helper writes at the
// current row and then moves on, so the order of calls is the order on the sheet. It refers to the
// sheet without owning it and must not outlive it.
struct Auswertungsblatt {
  xlsx::Blatt& blatt;
  xlsx::Format kopf_links, kopf_rechts, titel, abschnitt, links, rechts, betrag, prozent, blass;
  int zeile = 0;

  void leerzeile() { ++zeile; }

  void abschnitt_kopf(const QString& text) {
    blatt.text(zeile, 0, text, &abschnitt);
    blatt.zeilenhoehe(zeile, 20);
    ++zeile;
  }

  void tabellenkopf(const QStringList& titel_liste) {
    // The first title sits on the left above the labels, the others on the right above their
    // numbers.
    for (int s = 0; s < titel_liste.size(); ++s) blatt.text(zeile, s, titel_liste[s], s == 0 ? &kopf_links : &kopf_rechts);
    ++zeile;
  }

  void gedaempft(const QString& text) {
    blatt.text(zeile, 0, text, &blass);
    ++zeile;
  }

  // A value row: the label in A, then each value right-aligned (an amount or percentage with
  // its format, a count plain, a text as it is, nothing as an empty cell).
  enum class Art { anzahl, betrag, prozent, text };
  // The value is optional for amounts and percentages: without one the cell is left blank. Text
  // cells use only the text and ignore the number.
  struct Zelle {
    Art art = Art::anzahl;
    std::optional<double> zahl;
    QString text;
  };
  static Zelle anzahl(double n) { return {Art::anzahl, n, {}}; }
  static Zelle geld(std::optional<double> n) { return {Art::betrag, n, {}}; }
  static Zelle prozentwert(std::optional<double> n) { return {Art::prozent, n, {}}; }
  static Zelle wort(const QString& text) { return {Art::text, std::nullopt, text}; }

  void wertzeile(const QString& beschriftung, const std::vector<Zelle>& werte) {
    blatt.text(zeile, 0, beschriftung, &links);
    for (std::size_t i = 0; i < werte.size(); ++i) {
      // Shifted by one because the label takes the first column: the value with index 0 goes to
      // column B.
      const int s = static_cast<int>(i) + 1;
      const Zelle& w = werte[i];
      const xlsx::Format* f = w.art == Art::betrag ? &betrag : w.art == Art::prozent ? &prozent : &rechts;
      if (w.art == Art::text)
        blatt.text(zeile, s, w.text, f);
      else if (w.zahl)
        blatt.zahl(zeile, s, *w.zahl, f);
      else
        blatt.leer(zeile, s, *f);
    }
    ++zeile;
  }
};

// An empty list gives 0.0 instead of dividing by zero. Callers that want a blank cell in that case
// have to test for it themselves.
double mittel(const std::vector<double>& werte) {
  double summe = 0.0;
  for (double w : werte) summe += w;
  return werte.empty() ? 0.0 : summe / double(werte.size());
}

// Entries counted in order of first appearance, then sorted by descending count (stable).
template <typename Eintrag>
struct Haeufung {
  std::vector<std::pair<QString, Eintrag>> eintraege;
  // Returns the entry for the key and creates an empty one if there is none. The reference is
  // valid only until the next call, since adding an entry may move the others in memory. The
  // search is linear, which keeps the order of first appearance without a second structure.
  Eintrag& zu(const QString& schluessel) {
    for (auto& [k, e] : eintraege)
      if (k == schluessel) return e;
    eintraege.emplace_back(schluessel, Eintrag{});
    return eintraege.back().second;
  }
  // The caller supplies what is counted, so the same sorting works for a counter and for a list
  // length. Counts A 2, B 5 and C 2 end up as B, A, C, because equal counts keep their order.
  template <typename Zahl>
  void ordnen(Zahl anzahl) {
    std::stable_sort(eintraege.begin(), eintraege.end(),
                     [&](const auto& a, const auto& b) { return anzahl(a.second) > anzahl(b.second); });
  }
};

}  // namespace

// Fills one sheet from top to bottom through the shared row position. The workbook writer catches
// exceptions from here, so whatever was written before an error remains on the sheet.
void excel_auswertung(Datenbank& db, xlsx::Mappe& mappe, const xlsx::Format& kopf) {
  xlsx::Blatt& blatt = mappe.blatt(t(u"Auswertung"_s));
  // The nine empty braces stand for the nine formats in the order of their declaration; a further
  // format member needs one more here. The row position keeps its default of 0.
  Auswertungsblatt a{blatt, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  a.kopf_links = kopf;
  a.kopf_links.senkrecht = xlsx::Senkrecht::mitte;
  a.kopf_links.waagrecht = xlsx::Waagrecht::links;
  // Copied only after the left header is complete, so the two differ in nothing but their
  // horizontal alignment.
  a.kopf_rechts = a.kopf_links;
  a.kopf_rechts.waagrecht = xlsx::Waagrecht::rechts;
  a.titel.fett = true;
  a.titel.schriftgroesse = 14;
  a.titel.schriftfarbe = 0x1F2933;
  a.abschnitt.fett = true;
  a.abschnitt.schriftgroesse = 12;
  a.abschnitt.schriftfarbe = WEISS;
  a.abschnitt.fuellung = 0x3B6EA5;
  a.abschnitt.senkrecht = xlsx::Senkrecht::mitte;
  a.links.waagrecht = xlsx::Waagrecht::links;
  a.rechts.waagrecht = xlsx::Waagrecht::rechts;
  // Amounts and percentages copy the right-aligned format, so its alignment must be set before
  // this.
  a.betrag = a.rechts;
  a.betrag.zahlformat = BETRAG;
  a.prozent = a.rechts;
  a.prozent.zahlformat = PROZENT_1;
  a.blass.kursiv = true;
  a.blass.schriftfarbe = 0x6B7280;
  using Z = Auswertungsblatt;

  const std::vector<Gruppe> gruppen = db.gruppen_uebersicht();

  // 1. Title; row 2 stays empty.
  blatt.text(0, 0, t(u"Auswertung"_s) + u" – "_s + QString::fromUtf8(programm::PROGRAMM), &a.titel);
  // The title is written directly and not through a helper, so the position is set by hand past
  // the title and the empty row.
  a.zeile = 2;

  // 2. Overview.
  int mit_preis = 0, in_aktion = 0, mit_staffel = 0, erster = 0, mit_vk = 0;
  std::vector<double> beste;
  // One pass collects all figures of the overview. The conditions are independent, so an article
  // can count in several of them.
  for (const Gruppe& g : gruppen) {
    if (g.bester_preis) {
      ++mit_preis;
      beste.push_back(*g.bester_preis);
    }
    if (g.bester_aktion) ++in_aktion;
    if (g.bester_staffel) ++mit_staffel;
    if (g.position && *g.position == 1) ++erster;
    if (g.eigener_preis) ++mit_vk;
  }
  a.abschnitt_kopf(t(u"Überblick"_s));
  a.wertzeile(t(u"Artikel gesamt"_s), {Z::anzahl(double(gruppen.size()))});
  a.wertzeile(t(u"davon mit Marktpreis"_s), {Z::anzahl(mit_preis)});
  a.wertzeile(t(u"in Aktion"_s), {Z::anzahl(in_aktion)});
  a.wertzeile(t(u"mit Staffelpreis"_s), {Z::anzahl(mit_staffel)});
  // Shown as first places out of the articles with an own price, such as "3 / 12". The row is left
  // out if no article has an own price, since there would be nothing to compare.
  if (mit_vk > 0)
    a.wertzeile(t(u"wir sind günstigster (Pos. 1)"_s),
                {Z::wort(QString::number(erster) + u" / "_s + QString::number(mit_vk))});
  // Without any market price the mean is 0.0, so this row shows zero and not a blank cell.
  a.wertzeile(t(u"Ø bester Preis brutto"_s), {Z::geld(zahltext::runden(mittel(beste), 2))});

  // 3. By area.
  struct Bereich {
    int anzahl = 0, aktion = 0, staffel = 0;
    std::vector<double> preise;
  };
  Haeufung<Bereich> bereiche;
  for (const Gruppe& g : gruppen) {
    // Articles without an area are gathered under a dash. The reference is used only within this
    // pass, before the next lookup can move the entries.
    Bereich& b = bereiche.zu(g.bereich.isEmpty() ? u"—"_s : g.bereich);
    ++b.anzahl;
    if (g.bester_preis) b.preise.push_back(*g.bester_preis);
    if (g.bester_aktion) ++b.aktion;
    if (g.bester_staffel) ++b.staffel;
  }
  bereiche.ordnen([](const Bereich& b) { return b.anzahl; });
  a.leerzeile();
  a.abschnitt_kopf(t(u"Nach Bereich"_s));
  a.tabellenkopf({t(u"Bereich"_s), t(u"Artikel"_s), t(u"Ø Preis brutto"_s), t(u"Günstigster"_s), t(u"Teuerster"_s), t(u"In Aktion"_s),
                  t(u"Mit Staffel"_s)});
  for (const auto& [name, b] : bereiche.eintraege) {
    // These stay empty for an area without prices and lead to blank cells. The test below is also
    // needed because the minimum and maximum of an empty list must not be dereferenced.
    std::optional<double> schnitt, tief, hoch;
    if (!b.preise.empty()) {
      schnitt = zahltext::runden(mittel(b.preise), 2);
      tief = zahltext::runden(*std::min_element(b.preise.begin(), b.preise.end()), 2);
      hoch = zahltext::runden(*std::max_element(b.preise.begin(), b.preise.end()), 2);
    }
    a.wertzeile(name, {Z::anzahl(b.anzahl), Z::geld(schnitt), Z::geld(tief), Z::geld(hoch), Z::anzahl(b.aktion),
                       Z::anzahl(b.staffel)});
  }

  // 4. Cheapest retailer.
  Haeufung<std::vector<double>> haendler;
  // Each article with a best price counts once, for the shop that offers it. The list per shop
  // provides both figures of the table: its length is how often the shop was cheapest, its mean
  // the average best price.
  for (const Gruppe& g : gruppen)
    if (g.bester_preis) haendler.zu(g.bester_shop.isEmpty() ? u"—"_s : g.bester_shop).push_back(*g.bester_preis);
  haendler.ordnen([](const std::vector<double>& preise) { return preise.size(); });
  a.leerzeile();
  a.abschnitt_kopf(t(u"Günstigster Händler"_s));
  a.tabellenkopf({t(u"Händler"_s), t(u"Wie oft günstigster"_s), t(u"Ø bester Preis brutto"_s)});
  for (const auto& [shop, preise] : haendler.eintraege)
    a.wertzeile(shop, {Z::anzahl(double(preise.size())), Z::geld(zahltext::runden(mittel(preise), 2))});

  // 5. Price changes of the last run.
  std::vector<double> aenderungen;
  // Goes through sources and not groups, so an article with price changes at three shops adds
  // three entries.
  for (const Quelle& q : db.alle_artikel()) {
    if (!gesetzt(q, u"geaendert"_s)) continue;
    const std::optional<double> vorher = zahl_von(q, u"vorheriger_preis"_s);
    const std::optional<double> jetzt = zahl_von(q, u"letzter_preis"_s);
    // Without both prices there is no percentage, and a previous price of zero would mean dividing
    // by zero. Such sources are missing from all counts in this section.
    if (!vorher || !jetzt || *vorher == 0.0) continue;
    aenderungen.push_back((*jetzt - *vorher) / *vorher * 100.0);
  }
  a.leerzeile();
  a.abschnitt_kopf(t(u"Preisänderungen (letzter Lauf)"_s));
  if (aenderungen.empty()) {
    a.gedaempft(t(u"Keine Änderungen im letzten Lauf."_s));
  } else {
    // A change of exactly zero counts neither as dearer nor as cheaper, so the two figures can add
    // up to less than the total.
    const auto teurer = std::count_if(aenderungen.begin(), aenderungen.end(), [](double w) { return w > 0.0; });
    const auto guenstiger = std::count_if(aenderungen.begin(), aenderungen.end(), [](double w) { return w < 0.0; });
    a.wertzeile(t(u"geänderte Artikel"_s), {Z::anzahl(double(aenderungen.size()))});
    a.wertzeile(t(u"davon teurer"_s), {Z::anzahl(double(teurer))});
    a.wertzeile(t(u"davon günstiger"_s), {Z::anzahl(double(guenstiger))});
    // The plain mean of the percentages, without weighting by price: +10 and -4 give +3.
    a.wertzeile(t(u"Ø Änderung"_s), {Z::prozentwert(zahltext::runden(mittel(aenderungen), 2))});
    const double hoechste = *std::max_element(aenderungen.begin(), aenderungen.end());
    const double tiefste = *std::min_element(aenderungen.begin(), aenderungen.end());
    // The largest value is an increase only if it is above zero. If all prices fell, this row is
    // left out, and likewise the next one if none fell.
    if (hoechste > 0.0) a.wertzeile(t(u"größte Erhöhung"_s), {Z::prozentwert(zahltext::runden(hoechste, 2))});
    if (tiefste < 0.0) a.wertzeile(t(u"größte Senkung"_s), {Z::prozentwert(zahltext::runden(tiefste, 2))});
  }

  // 6. Hint.
  a.leerzeile();
  a.gedaempft(t(u"Für eigene Auswertungen: Das Datenblatt hat oben einen Filter – Spalte anklicken, Pivot bauen."_s));

  // 7. Widths.
  const double breiten[] = {30, 16, 18, 14, 14, 12, 12};
  for (int s = 0; s < 7; ++s) blatt.spaltenbreite(s, s, breiten[s]);
}

}  // namespace export_daten

/*
 * Turns a workbook or CSV table into article sources of the store in separate steps, so that a
 * caller can show the outcome before anything is written. datei_lesen yields a heading row and
 * data rows, spalten_zuordnen maps field names to column positions, and eintraege_bauen joins the
 * two and asks the store what is already there. The result of that question is a status on each
 * entry, and einspielen follows it: new and further sources are created, update entries are
 * compared and changed, the rest is passed over. The map and the rows have to come from the same
 * file, because the positions in the map are the only link between them.
 */
#include "importieren.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <set>

#include "adressen.h"
#include "csv.h"
#include "db.h"
#include "fehler.h"
#include "price_parse.h"
#include "texte.h"
#include "xlsx.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace importieren {

namespace {

QString kurz(double zahl) { return Wert(zahl).text(); }

// A row's value of a field as trimmed text; empty for a missing column or a short row.
const Zelle* zelle_von(const Zellenzeile& zeile, const Spaltenkarte& karte, const QString& feld) {
  // The null pointer covers a field without a column as well as a row that ends before it.
  // Otherwise the pointer leads into the row and must not outlive it.
  const auto spalte = karte.find(feld);
  if (spalte == karte.end() || spalte->second < 0 || std::size_t(spalte->second) >= zeile.size()) return nullptr;
  return &zeile[std::size_t(spalte->second)];
}

// A missing column and an empty cell both give an empty text here. Code that has to tell them
// apart must ask the map itself, as eintraege_bauen does for "wichtig".
QString wert_von(const Zellenzeile& zeile, const Spaltenkarte& karte, const QString& feld) {
  const Zelle* zelle = zelle_von(zeile, karte, feld);
  return zelle ? texte::trimmen(zelltext(*zelle)) : QString();
}

std::optional<double> betrag_von(const Zellenzeile& zeile, const Spaltenkarte& karte, const QString& feld) {
  const Zelle* zelle = zelle_von(zeile, karte, feld);
  return zelle ? betrag(*zelle) : std::nullopt;
}

std::vector<Eigenstufe> staffeln_von(const Zellenzeile& zeile, const Spaltenkarte& karte) {
  std::vector<Eigenstufe> stufen;
  // Levels 1 to 3 are always tried, so a file with only levels 1 and 3 loses nothing. From level 4
  // on the loop ends at the first number without a quantity column.
  for (int stufe = 1; karte.count(u"staffelmenge_"_s + QString::number(stufe)) || stufe <= 3; ++stufe) {
    const auto menge = betrag_von(zeile, karte, u"staffelmenge_"_s + QString::number(stufe));
    const auto preis = betrag_von(zeile, karte, u"staffelpreis_"_s + QString::number(stufe));
    if (!menge || !preis || *menge == 0.0 || *preis == 0.0) continue;
    // Quantities are cut to whole pieces: 10.9 becomes 10, while 1.5 becomes 1 and is left out,
    // because a tier starts at 2 and the price from 1 is the own price itself. The upper bound
    // keeps the conversion to qint64 in range.
    const double ganz = std::trunc(*menge);
    if (!std::isfinite(ganz) || ganz < 2 || ganz > 1e15 || *preis <= 0.0) continue;
    stufen.push_back({qint64(ganz), *preis});
  }
  return stufen;
}

// The typographic minus U+2212 counts like the hyphen, since texts from spreadsheets and web pages
// may use either.
bool minuszeichen(QChar zeichen) { return zeichen == u'-' || zeichen == QChar(0x2212); }

// A minus before the first digit (blanks and currency signs between allowed), or at the end.
bool negativ(const QString& text) {
  const QString t = texte::trimmen(text);
  if (!t.isEmpty() && minuszeichen(t.back())) return true;
  // Goes to the first digit and then backwards. In "-€ 3,50" the blank and the currency sign are
  // passed and the minus is found; in "Nr. 5" the full stop ends the search, so a hyphen further
  // left in a word does not make the amount negative.
  qsizetype i = 0;
  while (i < t.size() && !t[i].isDigit()) ++i;
  while (--i >= 0) {
    if (minuszeichen(t[i])) return true;
    if (!t[i].isSpace() && t[i].category() != QChar::Symbol_Currency) return false;
  }
  return false;
}

// The fixed columns of the full data export, from the left and from the right.
const QStringList& EXPORT_ANFANG() {
  static const QStringList koepfe{u"Eigene Nummer"_s,
                                  u"Bezeichnung"_s,
                                  u"Bereich"_s,
                                  u"Aktionsart"_s,
                                  u"Vergleichspreis brutto"_s,
                                  u"Eigener VK brutto"_s,
                                  u"Abstand zum Günstigsten"_s,
                                  u"Eigener VK"_s};
  return koepfe;
}
const QStringList& EXPORT_ENDE() {
  static const QStringList koepfe{u"Shop"_s, u"Markt / Profil"_s, u"Status"_s, u"Letzte Abfrage"_s, u"Adresse"_s};
  return koepfe;
}

// Recognises the heading of a full export by its fixed titles at both ends, compared exactly and
// with their case. What lies between varies, and a title there could be mistaken for a known
// heading, so the columns are taken by position instead. Only the fields entered here are read
// back from such a file; for instance note, EAN and brand stay unmapped, and an update leaves them
// as stored.
std::optional<Spaltenkarte> exportkopf_zuordnen(const Zellenzeile& kopf) {
  QStringList titel;
  for (std::size_t i = 0; i < kopf.size(); ++i) titel << texte::trimmen(zelltext(kopf[i]));
  const qsizetype anfang = EXPORT_ANFANG().size(), ende = EXPORT_ENDE().size();
  // Eight titles on the left, five on the right and the three price settings between them make 16
  // columns the least. The length is tested first, so the two blocks cannot overlap.
  if (titel.size() < anfang + ende + 3 || titel.mid(0, anfang) != EXPORT_ANFANG() ||
      titel.mid(titel.size() - ende) != EXPORT_ENDE())
    return std::nullopt;
  // Position 7 is "Eigener VK", the price as entered, and not "Eigener VK brutto" at position 5.
  // The address is counted from the right, because the width of the middle part differs.
  Spaltenkarte karte{{u"eigene_nummer"_s, 0}, {u"bezeichnung"_s, 1}, {u"bereich"_s, 2},
                     {u"eigener_preis"_s, 7}, {u"url"_s, int(titel.size() - 1)}};
  int spalte = int(anfang);
  // Own tiers begin at column 8 in pairs of quantity and price, numbered without a gap. With two
  // levels they take columns 8 to 11, and `spalte` is left at 12, where the search for the price
  // settings starts.
  for (int stufe = 1; spalte + 1 < titel.size(); ++stufe, spalte += 2) {
    const QString n = QString::number(stufe);
    if (titel[spalte] != u"Eigene Staffelmenge "_s + n || titel[spalte + 1] != u"Eigener Staffelpreis "_s + n) break;
    karte[u"staffelmenge_"_s + n] = spalte;
    karte[u"staffelpreis_"_s + n] = spalte + 1;
  }
  // The three price settings stand together after the price fields and the retailer tiers.
  for (int i = spalte; i + 2 < titel.size() - ende; ++i)
    if (titel[i] == u"VK-Preisbasis"_s && titel[i + 1] == u"MwSt. %"_s && titel[i + 2] == u"Händlerpreisbasis"_s) {
      karte[u"vk_preisbasis"_s] = i;
      karte[u"mwst_satz"_s] = i + 1;
      karte[u"quell_preisbasis"_s] = i + 2;
      return karte;
    }
  // Without the three price settings the heading does not count as a full export, even if both
  // ends match, and the levels found so far are given up with the map.
  return std::nullopt;
}

// A CSV field as a cell. The CSV exports put an apostrophe before a text that a spreadsheet
// would take for a formula; reading such a file back gives the text as it was.
Zelle csv_zelle(QString&& feld) {
  // The apostrophe goes only where one of the four formula signs follows: "'=A1" becomes "=A1",
  // while "'s Werkzeug" and a lone apostrophe stay as they are.
  if (feld.size() > 1 && feld.front() == u'\'' &&
      (feld[1] == u'=' || feld[1] == u'+' || feld[1] == u'-' || feld[1] == u'@'))
    feld.remove(0, 1);
  return feld.isEmpty() ? Zelle{} : Zelle::als_text(std::move(feld));
}

// Every field keeps its position, so a position found in the heading also holds for the rows. The
// texts are moved out and `satz` is used up.
Zellenzeile als_zeile(QStringList&& satz) {
  Zellenzeile zeile;
  for (qsizetype i = 0; i < satz.size(); ++i) zeile.setzen(std::size_t(i), csv_zelle(std::move(satz[i])));
  return zeile;
}

}  // namespace

// The headings must be entered in lower case and without outer blanks, because _spalten_zuordnen
// brings the file's heading into that form and then compares for equality. The table is built on
// first use and stays for the life of the program, so references into it remain valid.
const std::vector<Spaltenerkennung>& SPALTEN_ERKENNUNG() {
  static const std::vector<Spaltenerkennung> tabelle = [] {
    std::vector<Spaltenerkennung> t{
        {u"eigene_nummer"_s,
         {u"sap"_s, u"sap-nr"_s, u"sap nr"_s, u"sapnummer"_s, u"artikelnummer"_s, u"artikel-nr"_s, u"artikelnr"_s,
          u"nummer"_s, u"eigene nummer"_s, u"eigene nr"_s, u"nr"_s}},
        {u"url"_s, {u"link"_s, u"url"_s, u"adresse"_s, u"webseite"_s, u"seite"_s, u"produktlink"_s}},
        {u"bereich"_s, {u"bereich"_s, u"kategorie"_s, u"warengruppe"_s, u"gruppe"_s, u"abteilung"_s}},
        {u"bezeichnung"_s, {u"bezeichnung"_s, u"artikel"_s, u"name"_s, u"beschreibung"_s, u"text"_s}},
        {u"eigener_preis"_s,
         {u"vk"_s, u"eigener preis"_s, u"eigener vk"_s, u"verkaufspreis"_s, u"unser preis"_s, u"preis eigen"_s,
          u"ek"_s, u"einkaufspreis"_s, u"zielpreis"_s}},
        {u"vk_preisbasis"_s,
         {u"vk-preisbasis"_s, u"vk preisbasis"_s, u"vk-basis"_s, u"eigener vk basis"_s, u"netto/brutto"_s}},
        {u"mwst_satz"_s, {u"mwst"_s, u"mwst."_s, u"mwst %"_s, u"mwst. %"_s, u"mehrwertsteuer"_s, u"steuersatz"_s}},
        {u"quell_preisbasis"_s,
         {u"händlerpreisbasis"_s, u"haendlerpreisbasis"_s, u"händler-preisbasis"_s, u"quell-preisbasis"_s,
          u"preisquelle basis"_s}},
        {u"notiz"_s, {u"notiz"_s, u"bemerkung"_s, u"kommentar"_s, u"hinweis"_s}},
        {u"ean"_s, {u"ean"_s, u"gtin"_s, u"ean13"_s, u"ean-13"_s, u"barcode"_s, u"strichcode"_s}},
        {u"marke"_s, {u"marke"_s, u"brand"_s, u"hersteller"_s, u"lieferant"_s}},
        {u"hersteller_nr"_s,
         {u"herstellernummer"_s, u"hersteller-nr"_s, u"han"_s, u"mpn"_s, u"herstellerartikelnummer"_s,
          u"lieferantennummer"_s}},
        {u"inhalt"_s,
         {u"inhalt"_s, u"menge"_s, u"gebinde"_s, u"größe"_s, u"groesse"_s, u"füllmenge"_s, u"fuellmenge"_s,
          u"verpackung"_s}},
        {u"wichtig"_s,
         {u"wichtig"_s, u"priorität"_s, u"prioritaet"_s, u"priorisiert"_s, u"mail-priorität"_s, u"mail priorität"_s}},
    };
    // Headings are known for three levels. Higher levels can come only from the heading of a full
    // export, where exportkopf_zuordnen counts them itself.
    for (int i = 1; i <= 3; ++i) {
      const QString n = QString::number(i);
      t.push_back({u"staffelmenge_"_s + n,
                   {u"staffelmenge "_s + n, u"staffel ab "_s + n, u"staffelmenge"_s + n, u"menge staffel "_s + n,
                    u"staffel menge "_s + n, u"eigene staffelmenge "_s + n}});
      t.push_back({u"staffelpreis_"_s + n,
                   {u"staffelpreis "_s + n, u"staffelpreis"_s + n, u"preis staffel "_s + n, u"staffel preis "_s + n,
                    u"eigener staffelpreis "_s + n, u"eigene staffelpreis "_s + n}});
    }
    return t;
  }();
  return tabelle;
}

const QStringList& VORSCHAU_SPALTEN() {
  static const QStringList spalten{u"Nummer"_s,  u"Bezeichnung"_s,  u"Bereich"_s,
                                   u"Eigener VK"_s, u"VK-Basis"_s, u"MwSt. %"_s,
                                   u"Händlerbasis"_s, u"Adresse"_s,  u"Status"_s};
  return spalten;
}

// Has three outcomes: an unknown word such as "vielleicht" gives no value, and the priority then
// stays as it is instead of being cleared. Number and checkbox cells fit too, since zelltext turns
// them into "1" or "true".
std::optional<bool> _wahrheitswert(const QString& text) {
  const QString wert = texte::trimmen(text).toLower();
  static const QStringList ja{u"1"_s, u"ja"_s, u"j"_s, u"true"_s, u"wahr"_s, u"x"_s, u"wichtig"_s, u"hoch"_s};
  static const QStringList nein{u"0"_s, u"nein"_s, u"n"_s, u"false"_s, u"falsch"_s, u""_s, u"normal"_s};
  if (ja.contains(wert)) return true;
  if (nein.contains(wert)) return false;
  return std::nullopt;
}

// Looks for the word anywhere in the text, so "Preis netto" is understood. "netto" is asked first
// and wins if both words occur. For the retailer basis the word "auto" matches neither and comes
// back through `standard`.
QString _preisbasis(const QString& text, const QString& standard) {
  const QString wert = texte::falten(texte::trimmen(text));
  if (wert.contains(u"netto"_s)) return u"netto"_s;
  if (wert.contains(u"brutto"_s)) return u"brutto"_s;
  return standard;
}

// Compares whole headings, not parts: "Verkaufspreis" is known, a bare "Preis" is not. The first
// heading met for a field keeps it; with "Artikelnummer" and later "SAP-Nr" the second one stays
// unassigned, because both belong to the same field.
Spaltenkarte _spalten_zuordnen(const Zellenzeile& kopf) {
  Spaltenkarte karte;
  for (const auto& [spalte, zelle] : kopf.belegt()) {
    const QString text = texte::trimmen(zelltext(zelle)).toLower();
    if (text.isEmpty()) continue;
    for (const Spaltenerkennung& feld : SPALTEN_ERKENNUNG()) {
      if (karte.count(feld.feld)) continue;
      if (feld.ueberschriften.contains(text)) {
        karte[feld.feld] = int(spalte);
        break;
      }
    }
  }
  return karte;
}

// The export form has to be tried first, since the general search would also find some of its
// headings and would return a map that looks usable.
Spaltenkarte spalten_zuordnen(const Zellenzeile& kopf) {
  if (std::optional<Spaltenkarte> karte = exportkopf_zuordnen(kopf)) return std::move(*karte);
  return _spalten_zuordnen(kopf);
}

// Chooses the reader by the file's suffix, ignoring case. A failed read leaves as Meldungsfehler
// carrying the reader's reason, so the result returned is a complete one and never the part read
// before the failure.
Tabellendatei datei_lesen(const QString& pfad) {
  const QString endung = QFileInfo(pfad).suffix().toLower();
  QString fehler;
  Tabellendatei datei;
  try {
    if (endung == u"xlsx"_s || endung == u"xlsm"_s) {
      xlsx::Lesegrenzen grenzen;
      grenzen.zeilen = HOECHSTENS_ZEILEN;
      std::optional<xlsx::Blattinhalt> blatt = xlsx::aktives_blatt_lesen(pfad, &fehler, grenzen);
      if (!blatt) throw Meldungsfehler(fehler);
      // The heading row is row 1: a sheet that starts lower has an empty one. Rows without a
      // value are not in the sheet's list and would give no entry anyway.
      datei.zeilen.reserve(blatt->zeilen.size());
      for (xlsx::Blattzeile& zeile : blatt->zeilen) {
        if (zeile.nummer == 1) datei.kopf = std::move(zeile.zellen);
        else datei.zeilen.push_back(std::move(zeile.zellen));
      }
    } else if (endung == u"csv"_s || endung == u"txt"_s) {
      // Each record becomes a row of its recognised cells at once, so the file's text is the
      // only large thing held while it is read.
      csv::Lesegrenzen grenzen;
      grenzen.zeilen = HOECHSTENS_ZEILEN;
      bool erster = true;
      // Positions of the recognised columns, filled from the heading record and used for all later
      // ones. It is a set, so a field of a record is moved out only once.
      std::set<qsizetype> spalten;
      const bool gelesen = csv::datei_lesen(
          pfad,
          [&](QStringList&& satz) {
            if (erster) {
              // The heading is kept whole, unlike the data rows, so that calling spalten_zuordnen
              // on it later gives the same map as here. Fields under headings it does not
              // recognise are no longer in the rows.
              datei.kopf = als_zeile(std::move(satz));
              for (const auto& [feld, spalte] : spalten_zuordnen(datei.kopf)) spalten.insert(spalte);
              erster = false;
              return;
            }
            // The cells keep their column numbers from the file: with columns 0 and 5 recognised,
            // the row holds cells at 0 and 5, not at 0 and 1.
            Zellenzeile zeile;
            for (const qsizetype spalte : spalten)
              if (spalte < satz.size())
                zeile.setzen(std::size_t(spalte), csv_zelle(std::move(satz[spalte])));
            if (!zeile.belegt().empty()) datei.zeilen.push_back(std::move(zeile));
          },
          &fehler, grenzen);
      if (!gelesen) throw Meldungsfehler(fehler);
    } else {
      throw Meldungsfehler(u"Nicht unterstütztes Dateiformat. Erwartet: .xlsx oder .csv"_s);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes the same kind of exception as any other reading failure, so a
    // caller has one type to handle.
    throw Meldungsfehler(u"Für diese Datei reicht der Arbeitsspeicher nicht."_s);
  }
  return datei;
}

// One text form for every kind of cell, so that the fields are read alike from a workbook and from
// CSV, where everything is text already.
QString zelltext(const Zelle& zelle) {
  switch (zelle.art) {
    case Zelle::Art::leer:
      return {};
    case Zelle::Art::text:
    case Zelle::Art::fehler:
      return zelle.text;
    case Zelle::Art::wahrheit:
      return zelle.zahl != 0.0 ? u"true"_s : u"false"_s;
    case Zelle::Art::datum:
      // A time of exactly midnight is taken for a pure date and left out of the text.
      return zelle.datum.time() == QTime(0, 0) ? zelle.datum.date().toString(Qt::ISODate)
                                               : zelle.datum.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case Zelle::Art::zahl:
      // Whole numbers are written as plain digits, so an article number or a 13-digit EAN stored
      // as a number keeps its form, without decimals or an exponent. The bound is checked before
      // the conversion because a larger value might not fit into qint64.
      if (std::isfinite(zelle.zahl) && std::trunc(zelle.zahl) == zelle.zahl && std::fabs(zelle.zahl) < 1e15)
        return QString::number(qint64(zelle.zahl));
      return kurz(zelle.zahl);
  }
  return {};
}

// A number cell is used as it is, with its sign. In a text find_price looks for the amount and the
// sign is decided separately: "3,50-" gives -3.5. Dates, truth values and error cells give no
// amount, even though zelltext has a text for them.
std::optional<double> betrag(const Zelle& zelle) {
  if (zelle.art == Zelle::Art::zahl) return std::isfinite(zelle.zahl) ? std::optional(zelle.zahl) : std::nullopt;
  if (zelle.art != Zelle::Art::text) return std::nullopt;
  const std::optional<double> wert = price_parse::find_price(zelle.text).betrag;
  return wert && negativ(zelle.text) ? std::optional(-*wert) : wert;
}

bool wie_gespeichert(double datei, double gespeichert) {
  if (!std::isfinite(datei) || !std::isfinite(gespeichert)) return false;
  // Allows for the inexact binary form of decimals. It grows with the amount, because the spacing
  // of doubles does too.
  const double genau = 1e-9 * std::max(1.0, std::fabs(datei));
  int stellen = 0;
  while (stellen < 10 && std::fabs(zahltext::runden(datei, stellen) - datei) > genau) ++stellen;
  // Within half a unit of the last decimal shown, whichever way the writer rounded.
  return std::fabs(gespeichert - datei) <= 0.5 * std::pow(10.0, -std::max(stellen, 2)) + genau;
}

// Gives an entry for each row that has a number or an address, and settles its status in a fixed
// order: missing number, missing address, unusable address, repetition within the file, and only
// then what the store holds. `aktualisieren` decides whether a known source is updated or passed
// over; `ohne_ungueltigen_preis` lets a row with an unusable price through without that price. The
// store is only asked here, not changed.
std::vector<Importeintrag> eintraege_bauen(Datenbank& db, const std::vector<Zellenzeile>& zeilen,
                                           const Spaltenkarte& karte, bool aktualisieren,
                                           bool ohne_ungueltigen_preis) {
  std::vector<Importeintrag> eintraege;
  std::set<std::pair<QString, QString>> gesehen;
  for (const Zellenzeile& zeile : zeilen) {
    const auto wert = [&](const QString& feld) { return wert_von(zeile, karte, feld); };
    Importeintrag e;
    e.eigene_nummer = wert(u"eigene_nummer"_s);
    e.url = wert(u"url"_s);
    if (e.eigene_nummer.isEmpty() && e.url.isEmpty()) continue;
    e.bereich = wert(u"bereich"_s);
    e.bezeichnung = wert(u"bezeichnung"_s);
    e.notiz = wert(u"notiz"_s);
    e.ean = wert(u"ean"_s);
    e.marke = wert(u"marke"_s);
    e.hersteller_nr = wert(u"hersteller_nr"_s);
    e.inhalt = wert(u"inhalt"_s);
    e.preis_text = wert(u"eigener_preis"_s);
    e.eigener_preis = betrag_von(zeile, karte, u"eigener_preis"_s);
    // An empty cell is no error and simply leaves the price unset. Zero is accepted as a price.
    if (!e.preis_text.isEmpty() && (!e.eigener_preis || *e.eigener_preis < 0.0)) {
      // Never stored as something else ("-3,50" as 3.5) nor dropped unseen ("abc").
      e.preis_ungueltig = true;
      e.eigener_preis.reset();
    }

    const QString vk_basis = wert(u"vk_preisbasis"_s);
    // The flag records whether the file says anything, because the value beside it is filled with
    // a default for new articles. An update must look at the flag first, or a file without this
    // column would set every article to "brutto".
    e.hat_vk_preisbasis = !vk_basis.isEmpty();
    e.vk_preisbasis = _preisbasis(vk_basis, u"brutto"_s);
    const QString mwst = wert(u"mwst_satz"_s);
    e.hat_mwst_satz = !mwst.isEmpty();
    // Without an entry the rate is 19; with an entry that holds no number there is no rate at all.
    // The flag stays set in the second case, which is why later code asks for both flag and value.
    e.mwst_satz = e.hat_mwst_satz ? betrag_von(zeile, karte, u"mwst_satz"_s) : std::optional<double>(19.0);
    if (e.mwst_satz && *e.mwst_satz < 0.0) e.mwst_satz.reset();  // no rate, like a text without number
    const QString quell_basis = wert(u"quell_preisbasis"_s);
    e.hat_quell_preisbasis = !quell_basis.isEmpty();
    e.quell_preisbasis = _preisbasis(quell_basis, u"auto"_s);
    // Without the column the value stays unset, which einspielen reads as leaving the priority
    // alone.
    if (karte.count(u"wichtig"_s)) e.wichtig = _wahrheitswert(wert(u"wichtig"_s));
    e.eigene_staffel = staffeln_von(zeile, karte);

    const QString shop = db::domain_von(e.url);
    // The number counts without regard to case and the address only by its shop: "A1" and "a1"
    // with two pages of one shop make the same pair.
    const std::pair<QString, QString> paar{e.eigene_nummer.toLower(), shop};
    if (e.eigene_nummer.isEmpty()) {
      e.status = STATUS_KEINE_NUMMER;
    } else if (e.url.isEmpty()) {
      e.status = STATUS_KEINE_ADRESSE;
    } else if (!suchmaschine::adressen::http(e.url)) {
      // An address from a file is never stored unless it is an absolute web address.
      e.status = STATUS_UNGUELTIGE_ADRESSE;
    } else if (gesehen.count(paar)) {
      e.status = STATUS_DOPPELT;
    } else {
      // Noted before the price and the store are looked at, so a later row of the same pair is a
      // repetition even if this one ends up invalid or already stored.
      gesehen.insert(paar);
      const std::vector<Quelle> quellen = db.quellen_der_nummer(e.eigene_nummer);
      // The source at this shop with this very address, else the first one there: a second page
      // of the shop keeps its own address.
      std::optional<qint64> gleich, gleiche_adresse;
      for (const Quelle& quelle : quellen) {
        const QString url = quelle.text(u"url"_s);
        if (db::domain_von(url) != shop) continue;
        const auto id = quelle.ganz(u"id"_s);
        // First means the smallest id, whatever order the store returns the sources in.
        if (id && (!gleich || *id < *gleich)) gleich = id;
        if (id && !gleiche_adresse && texte::trimmen(url) == e.url) gleiche_adresse = id;
      }
      if (gleiche_adresse) gleich = gleiche_adresse;
      // An unusable price outranks both update and creation, so such a row does not reach the
      // store unless the caller chose to go without the price.
      if (e.preis_ungueltig && !ohne_ungueltigen_preis) {
        e.status = STATUS_PREIS_UNGUELTIG;
      } else if (gleich && aktualisieren) {
        e.status = STATUS_AKTUALISIEREN;
        e.vorhanden_id = gleich;
      } else if (gleich) {
        e.status = STATUS_HINTERLEGT;
      } else {
        // Only the store counts here, not earlier rows of the file: a new number listed at two
        // shops gives two entries marked as new. einspielen therefore asks again whether the
        // number is known.
        e.status = quellen.empty() ? STATUS_NEU : STATUS_WEITERE_QUELLE;
      }
    }
    eintraege.push_back(std::move(e));
  }
  return eintraege;
}

Zaehlung zaehlen(const std::vector<Importeintrag>& eintraege) {
  Zaehlung z;
  for (const Importeintrag& e : eintraege) {
    // Compares beginnings, so the wording of the status constants is part of the logic: rewording
    // one can move its entries to another sum or to none.
    if (e.status.startsWith(u"neu"_s)) ++z.neu;
    else if (e.status == STATUS_AKTUALISIEREN) ++z.aktualisiert;
    else if (e.status.startsWith(u"übersprungen"_s) || e.status == STATUS_PREIS_UNGUELTIG) ++z.uebersprungen;
  }
  return z;
}

QString status_text(const Zaehlung& z) {
  return u"%1 neu, %2 zu aktualisieren, %3 übersprungen. Übersprungene Zeilen lassen sich mit der Option oben "
         u"übernehmen."_s.arg(z.neu)
      .arg(z.aktualisiert)
      .arg(z.uebersprungen);
}

namespace {

std::vector<Staffelstufe> stufen_von(const Importeintrag& e) {
  std::vector<Staffelstufe> stufen;
  for (const Eigenstufe& s : e.eigene_staffel) stufen.push_back({Wert(s.ab_menge), Wert(s.preis)});
  return stufen;
}

// Whether every source of the number already holds `gleich` in a column.
bool alle(const std::vector<Quelle>& quellen, const std::function<bool(const Quelle&)>& gleich) {
  // For an empty list the answer is true, so a number without sources causes no write.
  return std::all_of(quellen.begin(), quellen.end(), gleich);
}

bool alle_mit_text(const std::vector<Quelle>& quellen, const QString& spalte, const QString& wert) {
  return alle(quellen, [&](const Quelle& q) { return texte::trimmen(q.text(spalte)) == wert; });
}

// The file's tiers as the store keeps them (by quantity, a later level replacing an earlier
// one of the same quantity) against the stored ones.
bool wie_gespeicherte_staffel(const Eigenstaffel& gespeichert, const std::vector<Eigenstufe>& datei) {
  // The map sorts by quantity and keeps the last price: 50 at 4.00, 10 at 5.00, 10 at 4.80 becomes
  // 10 at 4.80, 50 at 4.00. The comparison goes position by position and so relies on the stored
  // tiers being in ascending order.
  std::map<qint64, double> stufen;
  for (const Eigenstufe& s : datei) stufen[s.ab_menge] = s.preis;
  if (stufen.size() != gespeichert.size()) return false;
  std::size_t i = 0;
  for (const auto& [menge, preis] : stufen) {
    if (gespeichert[i].ab_menge != menge || !wie_gespeichert(preis, gespeichert[i].preis)) return false;
    ++i;
  }
  return true;
}

// Writes only what differs from the store. Address and retailer basis belong to the one source
// found earlier; everything after that is set for the article number and so for all its sources.
// The caller must have checked that `vorhanden_id` is set.
void aktualisieren(Datenbank& db, const Importeintrag& e) {
  const std::optional<Quelle> quelle = db.artikel(*e.vorhanden_id);
  // The source may have been deleted since the entries were built.
  if (!quelle) return;
  Werte eigene;
  if (texte::trimmen(quelle->text(u"url"_s)) != e.url) eigene[u"url"_s] = e.url;
  if (e.hat_quell_preisbasis) {
    const QString alt = Datenbank::_wert(*quelle, u"quell_preisbasis"_s, u"auto"_s).text();
    // The full export writes the basis in effect, "auto" resolved: reading that back is no change.
    const bool in_kraft = e.quell_preisbasis != u"auto"_s && e.quell_preisbasis == db::effektive_preisbasis(alt, e.url);
    // With "auto" stored and "netto" in effect, "netto" from the file is no change. "auto" over a
    // fixed "netto" is one and is written, because the source then follows its address again.
    if (e.quell_preisbasis != alt && !in_kraft) eigene[u"quell_preisbasis"_s] = e.quell_preisbasis;
  }
  if (!eigene.empty()) db.artikel_aktualisieren(*e.vorhanden_id, std::nullopt, eigene);

  // Read after the source's own update. One source that differs is enough for a column to be
  // written for the whole number, which also brings sources that had drifted apart back together.
  const std::vector<Quelle> quellen = db.quellen_der_nummer(e.eigene_nummer);
  Werte stamm;
  // With `auch_leer` false an empty value from the file says nothing about the field, and the
  // stored text stays.
  const auto text = [&](const QString& spalte, const QString& wert, bool auch_leer) {
    if ((auch_leer || !wert.isEmpty()) && !alle_mit_text(quellen, spalte, wert)) stamm[spalte] = wert;
  };
  text(u"bereich"_s, e.bereich, true);
  text(u"bezeichnung"_s, e.bezeichnung, false);
  // A source without a stored price counts as different, so the file's price fills the gap.
  if (e.eigener_preis && !alle(quellen, [&](const Quelle& q) {
        const auto alt = q.zahl(u"eigener_preis"_s);
        return alt && wie_gespeichert(*e.eigener_preis, *alt);
      }))
    stamm[u"eigener_preis"_s] = *e.eigener_preis;
  if (e.hat_vk_preisbasis && !alle(quellen, [&](const Quelle& q) {
        return Datenbank::_wert(q, u"vk_preisbasis"_s, u"brutto"_s).text() == e.vk_preisbasis;
      }))
    stamm[u"vk_preisbasis"_s] = e.vk_preisbasis;
  // The export writes the rate in effect; only another rate becomes the article's fixed one.
  if (e.hat_mwst_satz && e.mwst_satz &&
      !alle(quellen, [&](const Quelle& q) { return wie_gespeichert(*e.mwst_satz, db._mwst_effektiv(q)); }))
    stamm[u"mwst_satz"_s] = *e.mwst_satz;
  text(u"notiz"_s, e.notiz, false);
  text(u"ean"_s, e.ean, false);
  text(u"marke"_s, e.marke, false);
  text(u"hersteller_nr"_s, e.hersteller_nr, false);
  text(u"inhalt"_s, e.inhalt, false);
  if (!stamm.empty()) db.gruppen_stammdaten_teilsetzen(e.eigene_nummer, stamm);
  // A file without usable tiers leaves the stored ones in place; it does not delete them.
  if (!e.eigene_staffel.empty() &&
      !wie_gespeicherte_staffel(db.eigene_staffel_holen(e.eigene_nummer), e.eigene_staffel))
    db.eigene_staffel_setzen(e.eigene_nummer, stufen_von(e));
  if (e.wichtig &&
      !alle(quellen, [&](const Quelle& q) { return (q.ganz(u"wichtig"_s).value_or(0) != 0) == *e.wichtig; }))
    db.gruppen_prioritaet_setzen(e.eigene_nummer, *e.wichtig);
}

}  // namespace

// Works through the entries in order and asks the store afresh for each, so an entry already sees
// what earlier ones created. Entries with any status other than update, new or further source are
// passed over without being counted.
Importergebnis einspielen(Datenbank& db, const std::vector<Importeintrag>& eintraege, bool vorlagen,
                          const QString& profil) {
  Importergebnis ergebnis;
  std::map<QString, std::optional<Feldsatz>> shopfelder;  // looked up once per shop and import
  for (const Importeintrag& e : eintraege) {
    if (e.status == STATUS_AKTUALISIEREN && e.vorhanden_id) {
      aktualisieren(db, e);
      ++ergebnis.aktualisiert;
      continue;
    }
    if (e.status != STATUS_NEU && e.status != STATUS_WEITERE_QUELLE) continue;
    // Checked again directly before writing, since the entries come from the caller and their
    // status is only a text.
    if (!suchmaschine::adressen::http(e.url)) continue;

    Quellangaben angaben;
    angaben.eigene_nummer = e.eigene_nummer;
    angaben.bezeichnung = e.bezeichnung;
    angaben.url = e.url;
    if (vorlagen) {
      const QString shop = db::domain_von(e.url);
      auto gefunden = shopfelder.find(shop);
      if (gefunden == shopfelder.end()) {
        std::optional<Feldsatz> felder = db.vorlage_holen(shop);
        // A template without fields counts as none, so the second lookup gets its turn. Whatever
        // comes out is kept, even nothing, and a shop without a template is not asked for again.
        if (!felder || felder->empty()) felder = db.vorlage_fuer_domain(shop);
        gefunden = shopfelder.emplace(shop, std::move(felder)).first;
      }
      if (gefunden->second && !gefunden->second->empty()) angaben.felder = gefunden->second;
    }
    angaben.bereich = e.bereich;
    angaben.browserprofil = texte::ist_leer(profil) ? u"Standard"_s : profil;
    angaben.eigener_preis = e.eigener_preis;
    angaben.vk_preisbasis = e.vk_preisbasis;
    angaben.mwst_satz = e.mwst_satz.value_or(19.0);
    angaben.quell_preisbasis = e.quell_preisbasis;
    angaben.notiz = e.notiz;
    angaben.ean = e.ean;
    angaben.marke = e.marke;
    angaben.hersteller_nr = e.hersteller_nr;
    angaben.inhalt = e.inhalt;
    angaben.wichtig = e.wichtig.value_or(false);
    // Has to be asked before artikel_anlegen, which makes the number known. Of two new rows with
    // the same number only the first sets the fixed rate.
    const bool neue_nummer = !db.gruppen_stammdaten(e.eigene_nummer);
    db.artikel_anlegen(angaben);
    // A rate from the file is the new article's fixed rate; a further source follows its article.
    if (neue_nummer && e.hat_mwst_satz && e.mwst_satz)
      db.gruppen_stammdaten_teilsetzen(e.eigene_nummer, {{u"mwst_satz"_s, *e.mwst_satz}});
    // Priority and tiers are set by article number, so a further source with such values changes
    // them for the whole article. They are touched only if the file states them.
    if (e.wichtig) db.gruppen_prioritaet_setzen(e.eigene_nummer, *e.wichtig);
    if (!e.eigene_staffel.empty()) db.eigene_staffel_setzen(e.eigene_nummer, stufen_von(e));
    ++ergebnis.angelegt;
  }
  return ergebnis;
}

QString ergebnis_text(const Importergebnis& ergebnis) {
  return u"%1 Artikel angelegt, %2 aktualisiert."_s.arg(ergebnis.angelegt).arg(ergebnis.aktualisiert);
}

// Writes an empty table for filling in and a sheet of hints, and returns the result of saving.
// Each heading, in lower case, must stand in SPALTEN_ERKENNUNG, or a filled-in template would lose
// that column on import.
QString importvorlage_schreiben(const QString& pfad) {
  xlsx::Mappe mappe;
  xlsx::Blatt& artikel = mappe.blatt(u"Artikel"_s);
  static const QStringList koepfe{
      u"Artikelnummer"_s, u"URL"_s,           u"Bezeichnung"_s,    u"Bereich"_s,        u"Eigener VK"_s,
      u"VK-Preisbasis"_s, u"MwSt. %"_s,       u"Händlerpreisbasis"_s, u"EAN"_s,         u"Marke"_s,
      u"Herstellernummer"_s, u"Inhalt"_s,     u"Wichtig"_s,        u"Notiz"_s,          u"Staffelmenge 1"_s,
      u"Staffelpreis 1"_s, u"Staffelmenge 2"_s, u"Staffelpreis 2"_s, u"Staffelmenge 3"_s, u"Staffelpreis 3"_s};
  // One width per heading, in the same order. The column numbers in the formats, the filter and
  // the input rules below are positions in `koepfe` too: inserting a heading before the end means
  // shifting all of them.
  static const double breiten[] = {18, 48, 32, 22, 14, 18, 12, 22, 18, 18, 22, 16, 12, 36, 15, 15, 15, 15, 15, 15};
  xlsx::Format kopf;
  kopf.fett = true;
  kopf.schriftfarbe = 0xFFFFFF;
  kopf.fuellung = 0x1F6FEB;
  kopf.senkrecht = xlsx::Senkrecht::mitte;
  xlsx::Format betrag_format, satz_format, menge_format;
  betrag_format.zahlformat = u"#,##0.00"_s;
  satz_format.zahlformat = u"0.0"_s;
  menge_format.zahlformat = u"0"_s;
  for (int spalte = 0; spalte < koepfe.size(); ++spalte) {
    const xlsx::Format* format = nullptr;
    if (spalte == 4 || spalte == 15 || spalte == 17 || spalte == 19) format = &betrag_format;
    else if (spalte == 6) format = &satz_format;
    else if (spalte == 14 || spalte == 16 || spalte == 18) format = &menge_format;
    artikel.spaltenbreite(spalte, spalte, breiten[spalte], format);
    artikel.text(0, spalte, koepfe[spalte], &kopf);
  }
  artikel.zeilenhoehe(0, 24);
  artikel.fixieren(1, 0);
  artikel.autofilter(0, 0, 1000, 19);
  // The input rules start at row 1, below the heading. The words offered are ones that _preisbasis
  // and _wahrheitswert understand, so a choice from the list is read back as meant.
  artikel.auswahlliste(1, 5, 1000, 5, {u"brutto"_s, u"netto"_s});
  artikel.dezimalbereich(1, 6, 1000, 6, 0, 100);
  artikel.auswahlliste(1, 7, 1000, 7, {u"auto"_s, u"brutto"_s, u"netto"_s});
  artikel.auswahlliste(1, 12, 1000, 12, {u"ja"_s, u"nein"_s});

  xlsx::Blatt& hinweise = mappe.blatt(u"Hinweise"_s);
  hinweise.spaltenbreite(0, 0, 105);
  hinweise.gitternetz_ausblenden();
  // The first value marks a heading line, which decides bold type and row height below.
  static const std::vector<std::pair<bool, const char16_t*>> zeilen{
      {true, u"Lumeranthe-Importvorlage"},
      {true, u"Pflichtfelder"},
      {false, u"Artikelnummer und URL müssen je ausgefüllter Zeile vorhanden sein."},
      {true, u"Mehrere Händlerquellen"},
      {false, u"Für denselben Oberartikel dieselbe Artikelnummer in mehreren Zeilen verwenden."},
      {true, u"Eigener VK"},
      {false, u"VK-Preisbasis: brutto oder netto. MwSt. %: z. B. 7 oder 19."},
      {true, u"Händlerpreisbasis"},
      {false, u"auto erkennt bekannte Großhändler als netto; andere Quellen als brutto. Bei Bedarf netto oder brutto "
              u"fest vorgeben."},
      {true, u"Eigene Staffelpreise"},
      {false, u"Bis zu 3 Mengenstufen: „Staffelmenge 1“ ist die Menge (ab wann), „Staffelpreis 1“ der Preis dafür – "
              u"z. B. ab 10 Stück 5,99. Der Grundpreis (ab 1) ist der „Eigener VK“. Mengen ab 2; leere Stufen werden "
              u"ignoriert. Basis (netto/brutto) = die des eigenen VK."},
      {true, u"Leere optionale Felder"},
      {false, u"Bei neuen Artikeln gelten sichere Standardwerte. Beim Aktualisieren werden vorhandene Werte durch "
              u"fehlende Spalten nicht überschrieben."},
  };
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    xlsx::Format format;
    format.fett = zeilen[i].first;
    format.schriftgroesse = i == 0 ? 14 : 11;
    format.umbruch = true;
    format.senkrecht = xlsx::Senkrecht::oben;
    hinweise.text(int(i), 0, QString::fromUtf16(zeilen[i].second), &format);
    // The height is set by hand to leave room for wrapped text; a longer hint may need more than
    // 38.
    hinweise.zeilenhoehe(int(i), zeilen[i].first ? 28 : 38);
  }
  return mappe.speichern(pfad);
}

}  // namespace importieren

// The article list's rows: the flat view (one row per source) and the grouped view (one row
// per own number, with opened groups' source rows); the rows and their cells are listenmodell's.

#include "artikelliste.h"

#include <QCursor>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "db.h"
#include "ergebnisuebernahme.h"
#include "layouthilfe.h"
#include "listenmodell.h"
#include "listentabelle.h"
#include "listenvokabular.h"
#include "price_parse.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using liste::ROLLE_ID;
using liste::ROLLE_IDS;
using liste::ROLLE_SCHLUESSEL;
using sprache::t;
using price_parse::format_de;
using namespace listenmodell;

namespace {

// How far into the name cell a click still hits the group's arrow.
constexpr int PFEIL_ZONE = 28;

}  // namespace

// Sorts the kept places, turns them into a Flachliste, puts that into the store's holder and then
// fills the table with cells that refer to the holder and a position in the list.
void Artikelliste::_einzeln_zeigen(const std::vector<std::size_t>& behalten_platz, Listenvorrat& gemerkt,
                                  Feldvorrat& vorrat) {
  // Each row takes along what it needs of its fields and shop (once per mark of the store);
  // the texts follow when the row is first shown or read.
  const std::vector<Quelle>& alle = *gemerkt.quellen;
  std::vector<const Zeile*> zeiger;
  zeiger.reserve(behalten_platz.size());
  for (const std::size_t platz : behalten_platz) zeiger.push_back(&alle[platz]);
  std::vector<std::size_t> folge(behalten_platz.size());
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  // The order holds positions in behalten_platz, not places in the source list, hence the two
  // steps in the loop below: with kept places 2, 5, 9 and the order 2, 0, 1 the rows show places
  // 9, 2, 5. Without column state the kept order stays.
  if (_listenspalten) folge = _listenspalten->_datenfolge(zeiger);
  // Counts the kept places that have no entry in gemerkt.flach yet; the size is tested first
  // because that vector can be shorter than the source list. Above EINZELN_BIS the excerpts are
  // loaded together before flachquelle is asked for each row.
  const std::size_t neu = static_cast<std::size_t>(std::count_if(
      behalten_platz.begin(), behalten_platz.end(),
      [&gemerkt](std::size_t platz) { return gemerkt.flach.size() <= platz || !gemerkt.flach[platz]; }));
  if (neu > EINZELN_BIS) vorrat.auszuege_laden();
  std::vector<Flachzeile> flach;
  flach.reserve(folge.size());
  std::optional<std::size_t> voriger_artikel;
  for (const std::size_t stelle : folge) {
    const std::size_t platz = behalten_platz[stelle];
    const std::size_t artikel = gemerkt.artikel_nr[platz];
    // The flag marks a row that directly follows another of the same article: article numbers 4,
    // 4, 7, 4 give false, true, false, false. A source without a key is not marked, whatever
    // stands above it.
    flach.push_back({gemerkt.flachquelle(platz), !gemerkt.schluessel[platz].isEmpty() && voriger_artikel == artikel});
    voriger_artikel = artikel;
  }
  const int zeilen = static_cast<int>(flach.size());
  const std::shared_ptr<const Zeilenquelle> liste =
      std::make_shared<const Flachliste>(std::move(flach), gemerkt.quellen, vorrat.stil);

  // The new list must be in the holder before the cells are made, since they are given the holder
  // and not the list. The previous list stays alive in vorige until the rebuild block has ended.
  std::shared_ptr<const Zeilenquelle> vorige = std::exchange(gemerkt.halter->liste, liste);
  const QStringList& spalten = liste::SPALTEN();
  {
    // The block limits the life of aufbau: it is destroyed before the old list is released and
    // before the columns are set up.
    const Neuaufbau aufbau(tabelle, spalten, zeilen, [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    for (int zeile = 0; zeile < zeilen; ++zeile) {
      listenzeile_setzen(tabelle, zeile, gemerkt.halter, zeile);
      hakenzelle_setzen(tabelle, zeile, gemerkt.halter, zeile);
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, liste::SPALTE_BEZEICHNUNG);
}

void Artikelliste::_zelle_betonen(QTableWidgetItem* eintrag, int spalte) {
  // The flat view's cells answer these roles themselves (Listenzelle); this sets the same
  // emphasis on a cell made elsewhere.
  const Zellstil stil(_farben, tabelle ? tabelle->font() : eintrag->font());
  const Betonung betonung = flach_betonung(spalte, stil);
  // Only the parts that flach_betonung names are set; for the others the cell keeps what it had.
  if (betonung.schrift) eintrag->setFont(*betonung.schrift);
  if (betonung.ausrichtung) eintrag->setTextAlignment(*betonung.ausrichtung);
  if (!betonung.farbe.isEmpty()) eintrag->setForeground(stil.farbe(betonung.farbe));
}

QString Artikelliste::_gruppenschluessel(const Gruppe& gruppe) { return schluessel_von(gruppe.eigene_nummer); }

// With a store the excerpt comes from there, without one the fields are read through _db on each
// call. The result is trimmed and can be empty, so callers need a fallback.
QString Artikelliste::_haendler_bezeichnung(const Zeile& quelle, Feldvorrat* vorrat) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(vorrat ? vorrat->auszug(id).haendlername : auszug_aus(_db->felder(id)).haendlername);
}

// Takes the same two routes as _haendler_bezeichnung; without a store, asking for both name and
// number reads the fields twice.
QString Artikelliste::_shop_artikelnummer(const Zeile& quelle, Feldvorrat* vorrat) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(vorrat ? vorrat->auszug(id).haendlernummer : auszug_aus(_db->felder(id)).haendlernummer);
}

std::pair<QString, QString> Artikelliste::_verfuegbarkeit(const Gruppe& gruppe) { return verfuegbarkeit(gruppe); }

// Sorts the groups, counts the table rows they need, collects what each group row shows beyond its
// group, then writes group rows with the source rows of opened groups beneath them.
void Artikelliste::_gruppen_zeigen(std::vector<Gruppeneintrag> eintraege, Listenvorrat& gemerkt, Feldvorrat& vorrat) {
  using namespace liste;
  if (_listenspalten) {
    std::vector<const Gruppe*> zeiger;
    zeiger.reserve(eintraege.size());
    for (const Gruppeneintrag& eintrag : eintraege) zeiger.push_back(eintrag.gruppe.get());
    std::vector<Gruppeneintrag> sortiert;
    sortiert.reserve(eintraege.size());
    // Each entry is moved out of its old place, so the order must name every place exactly once: a
    // repeated place would yield an emptied entry, a missing one would drop its group.
    for (const std::size_t platz : _listenspalten->_gruppenfolge(zeiger)) sortiert.push_back(std::move(eintraege[platz]));
    eintraege = std::move(sortiert);
  }
  std::vector<std::shared_ptr<const Gruppe>> gruppen;
  std::vector<QString> schluessel;
  gruppen.reserve(eintraege.size());
  schluessel.reserve(eintraege.size());
  // From here groups and keys are parallel vectors, and the same index must keep meaning the same
  // group in both and in angaben.
  for (Gruppeneintrag& eintrag : eintraege) {
    gruppen.push_back(std::move(eintrag.gruppe));
    schluessel.push_back(std::move(eintrag.schluessel));
  }

  // Fields are read for single-source groups (the retailer's name) and opened groups.
  std::size_t mit_feldern = 0;
  int zeilen = 0;
  for (std::size_t platz = 0; platz < gruppen.size(); ++platz) {
    const auto& gruppe = gruppen[platz];
    const bool offen = _offene_gruppen.count(schluessel[platz]) > 0;
    // Groups of 1, 4 and 2 sources with the second one open need 1 + 5 + 1 = 7 rows, and
    // mit_feldern becomes 1 + 4 = 5. The fill loop writes one row per element of quellen, so
    // anzahl_quellen has to agree with its size.
    zeilen += 1 + (offen ? gruppe->anzahl_quellen : 0);
    if (offen || gruppe->anzahl_quellen == 1) mit_feldern += gruppe->quellen.size();
  }
  if (mit_feldern > EINZELN_BIS) vorrat.auszuege_laden();
  std::vector<Gruppenzeile> angaben;
  angaben.reserve(gruppen.size());
  for (std::size_t platz = 0; platz < gruppen.size(); ++platz) {
    const Gruppe& gruppe = *gruppen[platz];
    Gruppenzeile angabe;
    angabe.offen = _offene_gruppen.count(schluessel[platz]) > 0;
    if (gruppe.anzahl_quellen == 1) angabe.haendlername = _haendler_bezeichnung(gruppe.quellen.front(), &vorrat);
    angabe.bester_lesefehler = bester_lesefehler(gruppe);
    angaben.push_back(std::move(angabe));
  }
  // The three vectors are moved away here; everything below reads groups and keys through the
  // list.
  const auto liste = std::make_shared<const Gruppenliste>(std::move(gruppen), std::move(schluessel), std::move(angaben),
                                                          vorrat.stil, _anbindung.heim_waehrung());

  std::shared_ptr<const Zeilenquelle> vorige = std::exchange(gemerkt.halter->liste, liste);
  const QStringList& spalten = GRUPPEN_SPALTEN();
  {
    const Neuaufbau aufbau(tabelle, spalten, zeilen, [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    if (QTableWidgetItem* kopf = tabelle->horizontalHeaderItem(GRUPPE_BESTER_PREIS))
      kopf->setText(t(u"Bester Preis brutto"_s));

    int zeile = 0;
    for (std::size_t platz = 0; platz < liste->gruppen.size(); ++platz) {
      const Gruppe& gruppe = *liste->gruppen[platz];
      // Table row and group position drift apart once a group is open: with 1, 4 and 2 sources and
      // the second open, the third group has position 2 but stands in row 6. The cells need the
      // position, the table the row.
      listenzeile_setzen(tabelle, zeile, gemerkt.halter, static_cast<int>(platz));
      hakenzelle_setzen(tabelle, zeile, gemerkt.halter, static_cast<int>(platz));
      ++zeile;
      // This must be the same test as in the count above, or the rows written would not match the
      // rows reserved.
      if (_offene_gruppen.count(liste->schluessel[platz]) == 0) continue;
      for (const Quelle& quelle : gruppe.quellen) _quellenzeile(zeile++, quelle, gruppe, &vorrat);
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, GRUPPE_BEZEICHNUNG);
}

// Writes one source row under its opened group. Unlike the group rows, its cells are ordinary
// items whose texts are worked out here at once.
void Artikelliste::_quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe, Feldvorrat* vorrat) {
  using namespace liste;
  const Zellstil eigener(_farben, tabelle->font());
  const Zellstil& stil = vorrat ? *vorrat->stil : eigener;
  const qint64 id = id_von(quelle);
  const QString url = text_von(quelle, u"url"_s);
  const std::optional<double> letzter = zahl_von(quelle, u"letzter_preis"_s);
  const double faktor = faktor_von(zahl_von(quelle, u"faktor"_s));
  const QString quell_basis = basis_text(Datenbank::_wert(quelle, u"quell_preisbasis"_s));

  std::optional<double> vergleich, netto;
  bool staffel = false, aktion = false;
  QString menge;
  price_parse::Staffeln staffeln;
  // The values already worked out for the group take precedence. Only a source without an entry
  // there is computed from its last price, multiplied by the factor before the conversion to gross
  // (12.50 with factor 2 goes in as 25.00); net price and tiers then stay empty.
  if (const auto werte = gruppe._quell_werte.find(id); werte != gruppe._quell_werte.end()) {
    vergleich = werte->second.brutto;
    netto = werte->second.netto;
    staffel = werte->second.staffel;
    aktion = werte->second.aktion;
    menge = werte->second.staffelmenge;
    staffeln = werte->second.staffeln;
  } else if (letzter) {
    vergleich = db::preis_als_brutto(*letzter * faktor, quell_basis, Wert(gruppe.mwst_satz), url);
  }
  // Prices are doubles, so equality means a difference below the tolerance; several sources at the
  // same price are all marked as best.
  const bool beste = vergleich && gruppe.bester_preis && std::fabs(*vergleich - *gruppe.bester_preis) < db::PREIS_TOLERANZ;

  QString name = _haendler_bezeichnung(quelle, vorrat);
  if (name.isEmpty()) name = text_von(quelle, u"bezeichnung"_s);
  if (name.isEmpty()) name = t(u"Quelle ohne Bezeichnung"_s);

  QString marke;
  // A promotion hides the tier mark when both apply. A tier with the quantity 10 reads "Staffel ab
  // 10", without a quantity just "Staffel".
  if (aktion)
    marke = u"  · "_s + t(u"Aktion"_s);
  else if (staffel)
    marke = u"  · "_s + t(u"Staffel"_s) + (menge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + menge);
  const QString status = text_von(quelle, u"letzter_status"_s);
  const bool ok = status == u"ok"_s;
  // A price counts as outdated only if there is one to show and the last reading failed.
  const bool veraltet = vergleich && ergebnisuebernahme::lesefehler(status);

  // Columns missing from this map get an empty text in the loop below.
  const std::map<int, QString> texte_je_spalte{
      {GRUPPE_BEZEICHNUNG, u"        └─  "_s + name},
      {GRUPPE_SHOPNUMMER, _shop_artikelnummer(quelle, vorrat)},
      {GRUPPE_SHOP, vorrat ? vorrat->shop(url) : db::domain_von(url)},
      {GRUPPE_BESTER_PREIS, vergleich ? format_de(vergleich) + marke : STRICH},
      {GRUPPE_BESTER_NETTO, netto ? format_de(netto) : QString()},
      {GRUPPE_VERFUEGBAR, ok ? t(u"● OK"_s) : t(u"● keine Daten"_s)},
  };
  QString preis_tipp = url;
  if (letzter) {
    const QString waehrung = _anbindung.heim_waehrung();
    const QString gelesen_waehrung = text_von(quelle, u"letzte_waehrung"_s);
    // Once a price was read, its derivation replaces the URL: price and basis as read, factor,
    // gross comparison. A missing currency is shown as the home currency.
    preis_tipp = t(u"Gelesen"_s) + u": "_s + format_de(letzter) + u' ' +
                 (gelesen_waehrung.isEmpty() ? waehrung : gelesen_waehrung) + u" ("_s +
                 db::effektive_preisbasis(quell_basis, url) + u")\n"_s + t(u"Gebindefaktor"_s) + u": "_s +
                 faktor_text(faktor) + u'\n' + t(u"Vergleich brutto"_s) + u": "_s + format_de(vergleich) + u' ' +
                 waehrung;
    if (!staffeln.empty()) preis_tipp += u"\n\n"_s + t(u"Preisstaffeln:"_s) + u'\n' + staffelzeilen(staffeln);
  }
  // This has to follow the block above, which assigns the whole tooltip and would wipe out the
  // warning.
  if (veraltet) preis_tipp = veraltet_tipp(status) + u"\n\n"_s + preis_tipp;
  // Column 0 is left out; _haken_setzen is called for the row afterwards. The quiet colour is set
  // first in each cell because the later calls override it for outdated prices and availability.
  for (int spalte = 1; spalte < static_cast<int>(GRUPPEN_SPALTEN().size()); ++spalte) {
    const auto text = texte_je_spalte.find(spalte);
    auto* eintrag = new QTableWidgetItem(text == texte_je_spalte.end() ? QString() : text->second);
    eintrag->setForeground(stil.farbe(u"schrift_leise"_s));
    if (spalte == GRUPPE_BESTER_PREIS || spalte == GRUPPE_VK || spalte == GRUPPE_SPANNE ||
        spalte == GRUPPE_HOECHSTER || spalte == GRUPPE_QUELLEN)
      eintrag->setTextAlignment(RECHTS);
    if (spalte == GRUPPE_BESTER_PREIS && beste) eintrag->setFont(stil.fett);
    if (spalte == GRUPPE_BESTER_PREIS && veraltet) eintrag->setForeground(stil.farbe(u"schrift_zart"_s));
    if (spalte == GRUPPE_VERFUEGBAR) eintrag->setForeground(stil.farbe(ok ? u"gut"_s : u"schrift_zart"_s));
    eintrag->setToolTip(layouthilfe::tipp(spalte == GRUPPE_BESTER_PREIS ? preis_tipp : url));
    // The table takes ownership of the item.
    tabelle->setItem(zeile, spalte, eintrag);
  }
  _haken_setzen(zeile);
  // ROLLE_SCHLUESSEL is deliberately not set: its absence is how gruppe_umklappen and zeile_finden
  // tell a source row from a group row. The id list has this one source as its only element.
  if (QTableWidgetItem* erste = tabelle->item(zeile, SPALTE_HAKEN)) {
    erste->setData(ROLLE_ID, id);
    erste->setData(ROLLE_IDS, QVariantList{QVariant::fromValue(id)});
  }
}

// Opens or closes a group on a click in its source count, or in its name cell if the arrow was
// hit; clicks in other columns do nothing.
void Artikelliste::gruppe_umklappen(int zeile, int spalte) {
  if (_ansicht() != u"gruppe"_s || !tabelle) return;
  const QTableWidgetItem* erste = tabelle->item(zeile, liste::SPALTE_HAKEN);
  if (!erste) return;
  const QVariant schluessel = erste->data(ROLLE_SCHLUESSEL);
  if (!schluessel.isValid()) return;  // a source row
  if (spalte == liste::GRUPPE_BEZEICHNUNG) {
    if (!_klick_traf_pfeil(zeile)) return;
  } else if (spalte != liste::GRUPPE_QUELLEN) {
    return;
  }
  const QString key = schluessel.toString();
  // erase returns 0 when the key was not in the set, so one line toggles it. The key was copied
  // before, as the reload replaces the cells and erste must not be used after it.
  if (!_offene_gruppen.erase(key)) _offene_gruppen.insert(key);
  tabelle_laden();
}

bool Artikelliste::_klick_traf_pfeil(int zeile) {
  // The click signal carries only row and column: the pointer tells where in the cell it was.
  const QRect feld = tabelle->visualRect(tabelle->model()->index(zeile, liste::GRUPPE_BEZEICHNUNG));
  // visualRect answers in viewport coordinates, so the global pointer position is mapped there
  // before comparing.
  const QPoint zeiger = tabelle->viewport()->mapFromGlobal(QCursor::pos());
  // Only the horizontal position counts, both ends included: a cell starting at x = 120 is hit
  // from 120 to 148.
  return zeiger.x() >= feld.left() && zeiger.x() <= feld.left() + PFEIL_ZONE;
}

// The article list's load and fast rebuild: the search terms and filters, the places of the
// sources that pass them, the counter, the filter lists, and keeping the user's place in the
// list across a rebuild. Every load rebuilds all rows from what the list keeps of the store.

#include "artikelliste.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "db.h"
#include "listenmodell.h"
#include "listentabelle.h"
#include "listenvokabular.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using liste::ROLLE_ID;
using liste::ROLLE_IDS;
using liste::ROLLE_SCHLUESSEL;
using sprache::t;
using namespace listenmodell;

namespace {

// Re-selects the entry whose item data is `wert`, else the first entry.
void auswahl_wiederherstellen(QComboBox* feld, const QString& wert) {
  const int index = wert.isEmpty() ? 0 : feld->findData(wert);
  feld->setCurrentIndex(index < 0 ? 0 : index);
}

QString filterwert(const QComboBox* feld) { return feld ? feld->currentData().toString() : QString(); }

bool ist_ascii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar z) { return z.unicode() < 0x80; });
}

// Any of the lower-cased terms in an already lower-cased text.
bool klein_passt(const QString& klein, const QStringList& begriffe) {
  return std::any_of(begriffe.begin(), begriffe.end(), [&klein](const QString& begriff) { return klein.contains(begriff); });
}

// Any of the lower-cased terms in the lower-cased text. Lower-casing a copy of every text of
// thousands of sources would dominate a keystroke: ASCII text is compared with an ASCII term
// case-blind in place, which is the same test.
bool text_passt(const QString& text, const QStringList& begriffe) {
  if (text.isEmpty()) return false;
  if (!ist_ascii(text)) return klein_passt(texte::klein(text), begriffe);
  return std::any_of(begriffe.begin(), begriffe.end(), [&text](const QString& begriff) {
    return ist_ascii(begriff) ? text.contains(begriff, Qt::CaseInsensitive) : texte::klein(text).contains(begriff);
  });
}

// "1 Artikel", "{zahl} Artikel"; filtered "{sichtbar} von {gesamt} Artikeln", of one
// "{sichtbar} von 1 Artikel". `teil_eins` and `teil` are the two filtered forms.
QString anzahl_text(qsizetype sichtbar, qsizetype gesamt, const QString& eins, const QString& viele,
                    const QString& teil_eins, const QString& teil) {
  if (sichtbar != gesamt)
    return gesamt == 1 ? t(teil_eins).replace(u"{sichtbar}"_s, QString::number(sichtbar))
                       : t(teil)
                             .replace(u"{sichtbar}"_s, QString::number(sichtbar))
                             .replace(u"{gesamt}"_s, QString::number(gesamt));
  return gesamt == 1 ? t(eins) : t(viele).replace(u"{zahl}"_s, QString::number(gesamt));
}

// Any search term in a field's name or last value (the names lower-cased through the store of
// the rebuild, when there is one).
bool felder_passen(const std::vector<Zeile>& felder, const QStringList& begriffe, Feldvorrat* vorrat) {
  for (const Zeile& feld : felder) {
    const QString name = text_von(feld, u"name"_s);
    if (!name.isEmpty() && klein_passt(vorrat ? vorrat->klein(name) : texte::klein(name), begriffe)) return true;
    if (text_passt(text_von(feld, u"letzter_wert"_s), begriffe)) return true;
  }
  return false;
}

// Where the user stood in the list before a rebuild: the current cell's row by what it means
// (a group by its key, any other row by its source id), its column and the scroll position.
struct Standort {
  bool auswahl = false;  // something was selected (the rebuild clears that quietly)
  std::optional<qint64> id;
  QString schluessel;    // of a group row, else empty
  int spalte = -1;
  int spaltenzahl = 0;
  int hoch = 0, quer = 0;
};

std::optional<Standort> standort_merken(const QTableWidget* tabelle) {
  Standort standort;
  standort.auswahl = tabelle->selectionModel() && tabelle->selectionModel()->hasSelection();
  if (!standort.auswahl) return standort;
  const QModelIndex aktuell = tabelle->currentIndex();
  if (aktuell.isValid() && tabelle->selectionModel()->isSelected(aktuell))
    if (const QTableWidgetItem* erste = tabelle->item(aktuell.row(), liste::SPALTE_HAKEN)) {
      const QVariant id = erste->data(ROLLE_ID);
      if (id.isValid()) standort.id = id.toLongLong();
      standort.schluessel = erste->data(ROLLE_SCHLUESSEL).toString();
      standort.spalte = aktuell.column();
      standort.spaltenzahl = tabelle->columnCount();
    }
  standort.hoch = tabelle->verticalScrollBar()->value();
  standort.quer = tabelle->horizontalScrollBar()->value();
  return standort;
}

// The row that now holds what the row before meant: the group of that key, else the row of
// that one source, else the group that holds it; -1 when it is gone.
int zeile_finden(const QTableWidget* tabelle, const Standort& standort, bool gruppenansicht) {
  const auto erste = [tabelle](int zeile) { return tabelle->item(zeile, liste::SPALTE_HAKEN); };
  if (gruppenansicht && !standort.schluessel.isEmpty())
    for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
      if (const QTableWidgetItem* e = erste(zeile); e && e->data(ROLLE_SCHLUESSEL).toString() == standort.schluessel)
        return zeile;
  if (!standort.id) return -1;
  int gruppe = -1;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    const QTableWidgetItem* e = erste(zeile);
    if (!e) continue;
    if (!e->data(ROLLE_SCHLUESSEL).isValid()) {
      if (e->data(ROLLE_ID).toLongLong() == *standort.id) return zeile;
    } else if (gruppe < 0 && e->data(ROLLE_IDS).toList().contains(QVariant::fromValue(*standort.id))) {
      gruppe = zeile;
    }
  }
  return gruppe;
}

// Selects again the row the user stood on, which reloads the details once; when it is gone,
// the cleared selection is announced once instead.
void standort_wiederherstellen(QTableWidget* tabelle, const Standort& standort, bool gruppenansicht) {
  if (!standort.auswahl) return;
  const int zeile = zeile_finden(tabelle, standort, gruppenansicht);
  if (zeile < 0) {
    emit tabelle->itemSelectionChanged();
    return;
  }
  int spalte = standort.spaltenzahl == tabelle->columnCount() ? standort.spalte : -1;
  if (spalte < 0 || spalte >= tabelle->columnCount() || tabelle->isColumnHidden(spalte))
    spalte = gruppenansicht ? liste::GRUPPE_BEZEICHNUNG : liste::SPALTE_BEZEICHNUNG;
  if (tabelle->isColumnHidden(spalte)) spalte = liste::SPALTE_HAKEN;
  tabelle->verticalScrollBar()->setValue(standort.hoch);
  tabelle->horizontalScrollBar()->setValue(standort.quer);
  tabelle->setCurrentCell(zeile, spalte, QItemSelectionModel::ClearAndSelect);
  tabelle->scrollTo(tabelle->model()->index(zeile, spalte), QAbstractItemView::EnsureVisible);
}

}  // namespace

void Artikelliste::tabelle_laden() {
  if (_filter_sperre || !_anbindung.datenbank_offen()) return;
  const std::optional<Standort> vorher = tabelle ? standort_merken(tabelle) : std::nullopt;
  _tabelle_baut = true;
  try {
    _tabelle_laden();
  } catch (...) {
    _tabelle_baut = false;
    if (vorher && vorher->auswahl) emit tabelle->itemSelectionChanged();
    throw;
  }
  _tabelle_baut = false;
  _haken_stand_veraltet();
  if (vorher) standort_wiederherstellen(tabelle, *vorher, _ansicht() == u"gruppe"_s);
  // Without a selection before, no selection signal follows: the details are refreshed here,
  // ribbon included, so that they show nothing meant from the first load on.
  if (vorher && !vorher->auswahl)
    _anbindung.detail_anzeigen();
  else
    _anbindung.band_zustand();
}

void Artikelliste::_tabelle_laden() {
  Listenvorrat& gemerkt = _listenvorrat_holen();
  // Held for the length of the rebuild: one started inside it cannot free them.
  const std::shared_ptr<const std::vector<Quelle>> alle = gemerkt.quellen;
  const std::shared_ptr<Feldvorrat> felder_gehalten = gemerkt.felder;

  const QStringList suchbegriffe = _aktuelle_suchbegriffe();
  if (btn_filter_weg) btn_filter_weg->setEnabled(_filter_aktiv(suchbegriffe));
  _filterchips_aktualisieren();

  Feldvorrat& vorrat = *felder_gehalten;
  vorrat.stil = gemerkt.stil(_farben, tabelle ? tabelle->font() : QFont());

  const std::vector<std::size_t> behalten_platz = _quellen_filtern(gemerkt, vorrat, suchbegriffe);
  const bool einzeln = _ansicht() == u"einzeln"_s;
  _zaehler_setzen(gemerkt, behalten_platz, einzeln);
  _anbindung.umgebung_auffrischen(gemerkt, *alle);
  if (!tabelle) return;

  if (einzeln) {
    _einzeln_zeigen(behalten_platz, gemerkt, vorrat);
  } else {
    // Held like the sources: a rebuild started inside this one cannot free it.
    const std::shared_ptr<Gruppenvorrat> gruppen = gemerkt.gruppen;
    _gruppen_zeigen(gruppen->gruppen(*_db, gemerkt, behalten_platz), gemerkt, vorrat);
  }
}

QStringList Artikelliste::_aktuelle_suchbegriffe() const {
  QStringList suchbegriffe = _suchbegriffe;
  if (suche) {
    const QString getippt = texte::klein(texte::trimmen(suche->text()));
    if (!getippt.isEmpty() && !suchbegriffe.contains(getippt)) suchbegriffe << getippt;
  }
  return suchbegriffe;
}

bool Artikelliste::_filter_aktiv(const QStringList& suchbegriffe) const {
  return !suchbegriffe.isEmpty() || !filterwert(filter_shop).isEmpty() || !filterwert(filter_bereich).isEmpty() ||
         !filterwert(filter_profil).isEmpty() || !filterwert(filter_zustand).isEmpty() ||
         _aktiver_lauffilter_ids.has_value();
}

std::vector<std::size_t> Artikelliste::_quellen_filtern(const Listenvorrat& gemerkt, Feldvorrat& vorrat,
                                                        const QStringList& suchbegriffe) {
  const std::vector<Quelle>& quellen = *gemerkt.quellen;
  const QString zustand = filterwert(filter_zustand);
  // Search and the set-up filter look at every source's fields; the other filters at none.
  // The set-up filter needs whole field rows, the search only names and values.
  const bool einrichtung = zustand == u"unmarkiert"_s;
  const bool suchen = !suchbegriffe.isEmpty();
  static const std::vector<Zeile> keine_felder;
  static const QStringList keine_begriffe;
  Quellspalten& sp = vorrat.spalten;

  // The search tests the source's own columns first: only the sources that miss there need
  // their fields read and tested (the result is the same OR over all texts).
  std::vector<char> eigene_treffer;
  std::size_t ohne_treffer = 0;
  // The searched texts lower-cased once per mark of the store, unless a term could reach
  // across two of them.
  const bool vorab = std::none_of(suchbegriffe.begin(), suchbegriffe.end(),
                                  [](const QString& begriff) { return begriff.contains(Feldvorrat::TEXTGRENZE); });
  if (suchen && !einrichtung) {
    eigene_treffer.reserve(quellen.size());
    const std::vector<QString>* eigene = vorab ? &vorrat.eigene_suchtexte(quellen) : nullptr;
    for (std::size_t platz = 0; platz < quellen.size(); ++platz) {
      const Quelle& quelle = quellen[platz];
      const bool treffer = eigene ? klein_passt((*eigene)[platz], suchbegriffe)
                                  : text_passt(sp.text(quelle, Quellspalten::eigene_nummer), suchbegriffe) ||
                                        text_passt(sp.text(quelle, Quellspalten::bezeichnung), suchbegriffe) ||
                                        text_passt(sp.text(quelle, Quellspalten::url), suchbegriffe) ||
                                        text_passt(sp.text(quelle, Quellspalten::bereich), suchbegriffe);
      eigene_treffer.push_back(treffer ? 1 : 0);
      if (!treffer) ++ohne_treffer;
    }
  }
  if (einrichtung && quellen.size() > EINZELN_BIS)
    vorrat.alle_laden();
  else if (ohne_treffer > EINZELN_BIS)
    vorrat.suchfelder_laden();

  // Only the search needs no other filter; the set-up filter goes through whole field rows.
  const bool andere_filter = !filterwert(filter_shop).isEmpty() || !filterwert(filter_bereich).isEmpty() ||
                             !filterwert(filter_profil).isEmpty() || !zustand.isEmpty();
  // The places of the kept sources: every source stays whole until the plausibility panel has
  // seen them all.
  std::vector<std::size_t> behalten_platz;
  const std::optional<std::set<qint64>>& lauffilter = _aktiver_lauffilter_ids;
  behalten_platz.reserve(quellen.size());
  for (std::size_t platz = 0; platz < quellen.size(); ++platz) {
    const Quelle& quelle = quellen[platz];
    const qint64 id = gemerkt.ids[platz];
    if (einrichtung) {
      if (!_passt_zum_filter(quelle, vorrat.von(id), suchbegriffe, &vorrat)) continue;
    } else {
      // A source that missed in its own columns can only match in its fields.
      const bool eigener_treffer = !eigene_treffer.empty() && eigene_treffer[platz];
      if (suchen && !eigener_treffer &&
          !(vorab ? klein_passt(vorrat.feld_suchtext(platz, id), suchbegriffe)
                  : felder_passen(vorrat.suchfelder(id), suchbegriffe, &vorrat)))
        continue;
      if (andere_filter && !_passt_zum_filter(quelle, keine_felder, keine_begriffe, &vorrat)) continue;
    }
    if (lauffilter && !lauffilter->count(id)) continue;
    behalten_platz.push_back(platz);
  }
  return behalten_platz;
}

void Artikelliste::_zaehler_setzen(const Listenvorrat& gemerkt, const std::vector<std::size_t>& behalten_platz,
                                   bool einzeln) {
  // Articles are group keys; the change count ignores the filters.
  std::vector<char> gesehen(static_cast<std::size_t>(gemerkt.artikel), 0);
  qsizetype sichtbare_artikel = 0;
  for (const std::size_t platz : behalten_platz)
    if (!std::exchange(gesehen[gemerkt.artikel_nr[platz]], 1)) ++sichtbare_artikel;
  const qsizetype gesamt = static_cast<qsizetype>(gemerkt.quellen->size());
  const QString teil_artikel =
      anzahl_text(sichtbare_artikel, gemerkt.artikel, u"1 Artikel"_s, u"{zahl} Artikel"_s,
                  u"{sichtbar} von 1 Artikel"_s, u"{sichtbar} von {gesamt} Artikeln"_s);
  const QString teil_quellen =
      anzahl_text(qsizetype(behalten_platz.size()), gesamt, u"1 Quelle"_s, u"{zahl} Quellen"_s,
                  u"{sichtbar} von 1 Quelle"_s, u"{sichtbar} von {gesamt} Quellen"_s);
  QStringList teile = einzeln ? QStringList{teil_quellen, teil_artikel} : QStringList{teil_artikel, teil_quellen};
  const qsizetype geaenderte_quellen = gemerkt.geaenderte_quellen;
  if (geaenderte_quellen > 0) {
    const qsizetype zahl = einzeln ? geaenderte_quellen : gemerkt.geaenderte_artikel;
    const QString eins = einzeln ? u"1 Quelle geändert"_s : u"1 Artikel geändert"_s;
    const QString viele = einzeln ? u"{zahl} Quellen geändert"_s : u"{zahl} Artikel geändert"_s;
    teile << (zahl == 1 ? t(eins) : t(viele).replace(u"{zahl}"_s, QString::number(zahl)));
  }
  if (zaehler) zaehler->setText(teile.join(TRENNER));
  _anbindung.aenderungen_offen(geaenderte_quellen > 0);
}

bool Artikelliste::_passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder,
                                     const QStringList& suchbegriffe, Feldvorrat* vorrat) {
  if (!suchbegriffe.isEmpty()) {
    // Several terms widen the result: any term in any of the lower-cased texts.
    const auto passt = [&suchbegriffe](const QString& text) { return text_passt(text, suchbegriffe); };
    bool gefunden = passt(text_von(eintrag, u"eigene_nummer"_s)) || passt(text_von(eintrag, u"bezeichnung"_s)) ||
                    passt(text_von(eintrag, u"url"_s)) || passt(text_von(eintrag, u"bereich"_s));
    if (!gefunden && !felder_passen(felder, suchbegriffe, vorrat)) return false;
  }
  const QString shop = filterwert(filter_shop);
  if (!shop.isEmpty()) {
    const QString url = text_von(eintrag, u"url"_s);
    if ((vorrat ? vorrat->shop(url) : db::domain_von(url)) != shop) return false;
  }
  const QString bereich = filterwert(filter_bereich);
  if (!bereich.isEmpty() && text_von(eintrag, u"bereich"_s) != bereich) return false;
  const QString profil = filterwert(filter_profil);
  if (!profil.isEmpty() && Datenbank::profil_von(eintrag) != profil) return false;

  const QString zustand = filterwert(filter_zustand);
  if (zustand.isEmpty()) return true;
  QString status = text_von(eintrag, u"letzter_status"_s);
  if (status.isEmpty()) status = u"neu"_s;
  if (zustand == u"geaendert"_s) return wahr_von(eintrag, u"geaendert"_s);
  if (zustand == u"pruefen"_s) return status == u"prüfen"_s;
  if (zustand == u"fehler"_s) return status != u"ok"_s && status != u"neu"_s && status != u"prüfen"_s;
  if (zustand == u"unmarkiert"_s) {
    Feldsatz satz;
    satz.reserve(felder.size());
    for (const Zeile& feld : felder) satz.push_back(Feld::aus_zeile(feld));
    return _db->artikel_einrichtung_offen(eintrag, satz);
  }
  return true;
}

void Artikelliste::_filterlisten_fuellen() {
  if (!_anbindung.datenbank_offen()) return;
  _filter_sperre = true;
  try {
    const QString shop = filter_shop->currentData().toString();
    filter_shop->clear();
    filter_shop->addItem(t(u"Alle Händler"_s), QString());
    for (const auto& [domain, anzahl] : _db->alle_domains())
      filter_shop->addItem(domain + u"  ("_s + QString::number(anzahl) + u')', domain);
    auswahl_wiederherstellen(filter_shop, shop);

    const QString profil = filter_profil->currentData().toString();
    filter_profil->clear();
    filter_profil->addItem(t(u"Alle Profile"_s), QString());
    for (const Zeile& zeile : _db->profile()) {
      const QString name = zeile.text(u"name"_s);
      filter_profil->addItem(name + u"  ("_s + QString::number(zeile.ganz(u"artikel"_s).value_or(0)) + u')', name);
    }
    auswahl_wiederherstellen(filter_profil, profil);

    const QString bereich = filter_bereich->currentData().toString();
    filter_bereich->clear();
    filter_bereich->addItem(t(u"Alle Bereiche"_s), QString());
    for (const QString& name : _db->alle_bereiche()) filter_bereich->addItem(name, name);
    auswahl_wiederherstellen(filter_bereich, bereich);
  } catch (...) {
    _filter_sperre = false;
    throw;
  }
  _filter_sperre = false;
}

void Artikelliste::_ansicht_gewechselt() { tabelle_laden(); }

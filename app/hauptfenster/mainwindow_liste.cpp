// The article list: loading with its filters and counter, the flat view (one row per source),
// the grouped view (one row per own number, with opened groups' source rows), the filter lists,
// the surface around the list (start page, list or retailers page), zoom and the details
// column. Every load rebuilds all rows from the store; the rows and their cells are
// listenmodell's.

#include "mainwindow.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "db.h"
#include "detailspalte.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"
#include "layouthilfe.h"
#include "listenmodell.h"
#include "listentabelle.h"
#include "price_parse.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using liste::prozent_de;
using liste::ROLLE_ID;
using liste::ROLLE_IDS;
using liste::ROLLE_NUMMER;
using liste::ROLLE_SCHLUESSEL;
using sprache::t;
using price_parse::format_de;
using namespace listenmodell;

namespace {

// How far into the name cell a click still hits the group's arrow.
constexpr int PFEIL_ZONE = 28;

// Tens, an exact half going to the even ten (75 and 85 both give 80), clamped to the zoom range.
int zoom_runden(qint64 prozent) {
  const double zehner = zahltext::runden_ganz(static_cast<double>(prozent) / 10.0);
  const double begrenzt = std::clamp(zehner * 10.0, double(ZoomTabelle::ZOOM_MIN), double(ZoomTabelle::ZOOM_MAX));
  return static_cast<int>(begrenzt);
}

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

namespace mainwindow {

int zoom_aus_einstellung(const QString& text) {
  bool ok = false;
  const qint64 wert = texte::trimmen(text).toLongLong(&ok);
  return zoom_runden(ok ? wert : 100);
}

}  // namespace mainwindow

// ---- loading ---------------------------------------------------------------------------------

void Hauptfenster::tabelle_laden() {
  if (artikelliste->_filter_sperre || !_datenbank_offen()) return;
  const std::optional<Standort> vorher = tabelle ? standort_merken(tabelle) : std::nullopt;
  artikelliste->_tabelle_baut = true;
  try {
    _tabelle_laden();
  } catch (...) {
    artikelliste->_tabelle_baut = false;
    if (vorher && vorher->auswahl) emit tabelle->itemSelectionChanged();
    throw;
  }
  artikelliste->_tabelle_baut = false;
  _haken_stand_veraltet();
  if (vorher) standort_wiederherstellen(tabelle, *vorher, _ansicht() == u"gruppe"_s);
  // Without a selection before, no selection signal follows: the details are refreshed here,
  // ribbon included, so that they show nothing meant from the first load on.
  if (vorher && !vorher->auswahl && feldtabelle)
    detail_anzeigen();
  else if (!baender.empty())
    band_zustand();
}

void Hauptfenster::_tabelle_laden() {
  Listenvorrat& gemerkt = artikelliste->_listenvorrat_holen();
  // Held for the length of the rebuild: one started inside it cannot free them.
  const std::shared_ptr<const std::vector<Quelle>> alle = gemerkt.quellen;
  const std::shared_ptr<Feldvorrat> felder_gehalten = gemerkt.felder;

  const QStringList suchbegriffe = _aktuelle_suchbegriffe();
  if (btn_filter_weg) btn_filter_weg->setEnabled(_filter_aktiv(suchbegriffe));
  _filterchips_aktualisieren();

  Feldvorrat& vorrat = *felder_gehalten;
  vorrat.stil = gemerkt.stil(farben, tabelle ? tabelle->font() : QFont());

  const std::vector<std::size_t> behalten_platz = _quellen_filtern(gemerkt, vorrat, suchbegriffe);
  const bool einzeln = _ansicht() == u"einzeln"_s;
  _zaehler_setzen(gemerkt, behalten_platz, einzeln);
  _umgebung_auffrischen(gemerkt, *alle);
  if (!tabelle) return;

  if (einzeln) {
    _einzeln_zeigen(behalten_platz, gemerkt, vorrat);
  } else {
    // Held like the sources: a rebuild started inside this one cannot free it.
    const std::shared_ptr<Gruppenvorrat> gruppen = gemerkt.gruppen;
    _gruppen_zeigen(gruppen->gruppen(*db, gemerkt, behalten_platz), gemerkt, vorrat);
  }
}

QStringList Hauptfenster::_aktuelle_suchbegriffe() const {
  QStringList suchbegriffe = artikelliste->_suchbegriffe;
  if (suche) {
    const QString getippt = texte::klein(texte::trimmen(suche->text()));
    if (!getippt.isEmpty() && !suchbegriffe.contains(getippt)) suchbegriffe << getippt;
  }
  return suchbegriffe;
}

bool Hauptfenster::_filter_aktiv(const QStringList& suchbegriffe) const {
  return !suchbegriffe.isEmpty() || !filterwert(filter_shop).isEmpty() || !filterwert(filter_bereich).isEmpty() ||
         !filterwert(filter_profil).isEmpty() || !filterwert(filter_zustand).isEmpty() ||
         artikelliste->_aktiver_lauffilter_ids.has_value();
}

std::vector<std::size_t> Hauptfenster::_quellen_filtern(const Listenvorrat& gemerkt, Feldvorrat& vorrat,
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
  const std::optional<std::set<qint64>>& lauffilter = artikelliste->_aktiver_lauffilter_ids;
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

void Hauptfenster::_zaehler_setzen(const Listenvorrat& gemerkt, const std::vector<std::size_t>& behalten_platz,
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
  if (btn_quittieren) btn_quittieren->setEnabled(geaenderte_quellen > 0);
}

void Hauptfenster::_umgebung_auffrischen(const Listenvorrat& gemerkt, const std::vector<Quelle>& quellen) {
  _oberflaeche_anpassen();
  // The sources go to the plausibility panel only while they are what the store holds: the
  // rebuild may have written a setting meanwhile, and the panel keeps what it makes of them
  // under the store's present mark.
  if (detailbereich && detailbereich->pruefliste)
    pruefungen_anzeigen(gemerkt.stand == db->con.stand() ? &quellen : nullptr);
}

void Hauptfenster::_einzeln_zeigen(const std::vector<std::size_t>& behalten_platz, Listenvorrat& gemerkt,
                                  Feldvorrat& vorrat) {
  // Each row takes along what it needs of its fields and shop (once per mark of the store);
  // the texts follow when the row is first shown or read.
  Quellspalten& sp = vorrat.spalten;
  const std::vector<Quelle>& alle = *gemerkt.quellen;
  std::vector<const Zeile*> zeiger;
  zeiger.reserve(behalten_platz.size());
  for (const std::size_t platz : behalten_platz) zeiger.push_back(&alle[platz]);
  std::vector<std::size_t> folge(behalten_platz.size());
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  if (artikelliste->_listenspalten) folge = artikelliste->_listenspalten->_datenfolge(zeiger);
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
    flach.push_back({gemerkt.flachquelle(platz), !gemerkt.schluessel[platz].isEmpty() && voriger_artikel == artikel});
    voriger_artikel = artikel;
  }
  const int zeilen = static_cast<int>(flach.size());
  const std::shared_ptr<const Zeilenquelle> liste =
      std::make_shared<const Flachliste>(std::move(flach), gemerkt.quellen, vorrat.stil);

  std::shared_ptr<const Zeilenquelle> vorige = std::exchange(gemerkt.halter->liste, liste);
  const QStringList& spalten = liste::SPALTEN();
  {
    const Neuaufbau aufbau(tabelle, spalten, zeilen, [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    for (int zeile = 0; zeile < zeilen; ++zeile) {
      listenzeile_setzen(tabelle, zeile, gemerkt.halter, zeile);
      hakenzelle_setzen(tabelle, zeile, gemerkt.halter, zeile);
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, liste::SPALTE_BEZEICHNUNG);
}

bool Hauptfenster::_passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder,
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
    return db->artikel_einrichtung_offen(eintrag, satz);
  }
  return true;
}

void Hauptfenster::_zelle_betonen(QTableWidgetItem* eintrag, int spalte) {
  // The flat view's cells answer these roles themselves (Listenzelle); this sets the same
  // emphasis on a cell made elsewhere.
  const Zellstil stil(farben, tabelle ? tabelle->font() : eintrag->font());
  const Betonung betonung = flach_betonung(spalte, stil);
  if (betonung.schrift) eintrag->setFont(*betonung.schrift);
  if (betonung.ausrichtung) eintrag->setTextAlignment(*betonung.ausrichtung);
  if (!betonung.farbe.isEmpty()) eintrag->setForeground(stil.farbe(betonung.farbe));
}

void Hauptfenster::_filterlisten_fuellen() {
  if (!_datenbank_offen()) return;
  artikelliste->_filter_sperre = true;
  try {
    const QString shop = filter_shop->currentData().toString();
    filter_shop->clear();
    filter_shop->addItem(t(u"Alle Händler"_s), QString());
    for (const auto& [domain, anzahl] : db->alle_domains())
      filter_shop->addItem(domain + u"  ("_s + QString::number(anzahl) + u')', domain);
    auswahl_wiederherstellen(filter_shop, shop);

    const QString profil = filter_profil->currentData().toString();
    filter_profil->clear();
    filter_profil->addItem(t(u"Alle Profile"_s), QString());
    for (const Zeile& zeile : db->profile()) {
      const QString name = zeile.text(u"name"_s);
      filter_profil->addItem(name + u"  ("_s + QString::number(zeile.ganz(u"artikel"_s).value_or(0)) + u')', name);
    }
    auswahl_wiederherstellen(filter_profil, profil);

    const QString bereich = filter_bereich->currentData().toString();
    filter_bereich->clear();
    filter_bereich->addItem(t(u"Alle Bereiche"_s), QString());
    for (const QString& name : db->alle_bereiche()) filter_bereich->addItem(name, name);
    auswahl_wiederherstellen(filter_bereich, bereich);
  } catch (...) {
    artikelliste->_filter_sperre = false;
    throw;
  }
  artikelliste->_filter_sperre = false;
}

// ---- grouped view ------------------------------------------------------------------------------

QString Hauptfenster::_gruppenschluessel(const Gruppe& gruppe) { return schluessel_von(gruppe.eigene_nummer); }

QString Hauptfenster::_haendler_bezeichnung(const Zeile& quelle, Feldvorrat* vorrat) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(vorrat ? vorrat->auszug(id).haendlername : auszug_aus(db->felder(id)).haendlername);
}

QString Hauptfenster::_shop_artikelnummer(const Zeile& quelle, Feldvorrat* vorrat) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(vorrat ? vorrat->auszug(id).haendlernummer : auszug_aus(db->felder(id)).haendlernummer);
}

std::pair<QString, QString> Hauptfenster::_verfuegbarkeit(const Gruppe& gruppe) { return verfuegbarkeit(gruppe); }

void Hauptfenster::_gruppen_zeigen(std::vector<Gruppeneintrag> eintraege, Listenvorrat& gemerkt, Feldvorrat& vorrat) {
  using namespace liste;
  if (artikelliste->_listenspalten) {
    std::vector<const Gruppe*> zeiger;
    zeiger.reserve(eintraege.size());
    for (const Gruppeneintrag& eintrag : eintraege) zeiger.push_back(eintrag.gruppe.get());
    std::vector<Gruppeneintrag> sortiert;
    sortiert.reserve(eintraege.size());
    for (const std::size_t platz : artikelliste->_listenspalten->_gruppenfolge(zeiger)) sortiert.push_back(std::move(eintraege[platz]));
    eintraege = std::move(sortiert);
  }
  std::vector<std::shared_ptr<const Gruppe>> gruppen;
  std::vector<QString> schluessel;
  gruppen.reserve(eintraege.size());
  schluessel.reserve(eintraege.size());
  for (Gruppeneintrag& eintrag : eintraege) {
    gruppen.push_back(std::move(eintrag.gruppe));
    schluessel.push_back(std::move(eintrag.schluessel));
  }

  // Fields are read for single-source groups (the retailer's name) and opened groups.
  std::size_t mit_feldern = 0;
  int zeilen = 0;
  for (std::size_t platz = 0; platz < gruppen.size(); ++platz) {
    const auto& gruppe = gruppen[platz];
    const bool offen = artikelliste->_offene_gruppen.count(schluessel[platz]) > 0;
    zeilen += 1 + (offen ? gruppe->anzahl_quellen : 0);
    if (offen || gruppe->anzahl_quellen == 1) mit_feldern += gruppe->quellen.size();
  }
  if (mit_feldern > EINZELN_BIS) vorrat.auszuege_laden();
  std::vector<Gruppenzeile> angaben;
  angaben.reserve(gruppen.size());
  for (std::size_t platz = 0; platz < gruppen.size(); ++platz) {
    const Gruppe& gruppe = *gruppen[platz];
    Gruppenzeile angabe;
    angabe.offen = artikelliste->_offene_gruppen.count(schluessel[platz]) > 0;
    if (gruppe.anzahl_quellen == 1) angabe.haendlername = _haendler_bezeichnung(gruppe.quellen.front(), &vorrat);
    angabe.bester_lesefehler = bester_lesefehler(gruppe);
    angaben.push_back(std::move(angabe));
  }
  const auto liste = std::make_shared<const Gruppenliste>(std::move(gruppen), std::move(schluessel), std::move(angaben),
                                                          vorrat.stil, _heim_waehrung());

  std::shared_ptr<const Zeilenquelle> vorige = std::exchange(gemerkt.halter->liste, liste);
  const QStringList& spalten = GRUPPEN_SPALTEN();
  {
    const Neuaufbau aufbau(tabelle, spalten, zeilen, [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    if (QTableWidgetItem* kopf = tabelle->horizontalHeaderItem(GRUPPE_BESTER_PREIS))
      kopf->setText(t(u"Bester Preis brutto"_s));

    int zeile = 0;
    for (std::size_t platz = 0; platz < liste->gruppen.size(); ++platz) {
      const Gruppe& gruppe = *liste->gruppen[platz];
      listenzeile_setzen(tabelle, zeile, gemerkt.halter, static_cast<int>(platz));
      hakenzelle_setzen(tabelle, zeile, gemerkt.halter, static_cast<int>(platz));
      ++zeile;
      if (artikelliste->_offene_gruppen.count(liste->schluessel[platz]) == 0) continue;
      for (const Quelle& quelle : gruppe.quellen) _quellenzeile(zeile++, quelle, gruppe, &vorrat);
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, GRUPPE_BEZEICHNUNG);
}

void Hauptfenster::_quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe, Feldvorrat* vorrat) {
  using namespace liste;
  const Zellstil eigener(farben, tabelle->font());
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
  const bool beste = vergleich && gruppe.bester_preis && std::fabs(*vergleich - *gruppe.bester_preis) < db::PREIS_TOLERANZ;

  QString name = _haendler_bezeichnung(quelle, vorrat);
  if (name.isEmpty()) name = text_von(quelle, u"bezeichnung"_s);
  if (name.isEmpty()) name = t(u"Quelle ohne Bezeichnung"_s);

  QString marke;
  if (aktion)
    marke = u"  · "_s + t(u"Aktion"_s);
  else if (staffel)
    marke = u"  · "_s + t(u"Staffel"_s) + (menge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + menge);
  const QString status = text_von(quelle, u"letzter_status"_s);
  const bool ok = status == u"ok"_s;
  const bool veraltet = vergleich && liste::lesefehler(status);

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
    const QString waehrung = _heim_waehrung();
    const QString gelesen_waehrung = text_von(quelle, u"letzte_waehrung"_s);
    preis_tipp = t(u"Gelesen"_s) + u": "_s + format_de(letzter) + u' ' +
                 (gelesen_waehrung.isEmpty() ? waehrung : gelesen_waehrung) + u" ("_s +
                 db::effektive_preisbasis(quell_basis, url) + u")\n"_s + t(u"Gebindefaktor"_s) + u": "_s +
                 faktor_text(faktor) + u'\n' + t(u"Vergleich brutto"_s) + u": "_s + format_de(vergleich) + u' ' +
                 waehrung;
    if (!staffeln.empty()) preis_tipp += u"\n\n"_s + t(u"Preisstaffeln:"_s) + u'\n' + staffelzeilen(staffeln);
  }
  if (veraltet) preis_tipp = veraltet_tipp(status) + u"\n\n"_s + preis_tipp;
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
    tabelle->setItem(zeile, spalte, eintrag);
  }
  _haken_setzen(zeile);
  if (QTableWidgetItem* erste = tabelle->item(zeile, SPALTE_HAKEN)) {
    erste->setData(ROLLE_ID, id);
    erste->setData(ROLLE_IDS, QVariantList{QVariant::fromValue(id)});
  }
}

void Hauptfenster::gruppe_umklappen(int zeile, int spalte) {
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
  if (!artikelliste->_offene_gruppen.erase(key)) artikelliste->_offene_gruppen.insert(key);
  tabelle_laden();
}

bool Hauptfenster::_klick_traf_pfeil(int zeile) {
  // The click signal carries only row and column: the pointer tells where in the cell it was.
  const QRect feld = tabelle->visualRect(tabelle->model()->index(zeile, liste::GRUPPE_BEZEICHNUNG));
  const QPoint zeiger = tabelle->viewport()->mapFromGlobal(QCursor::pos());
  return zeiger.x() >= feld.left() && zeiger.x() <= feld.left() + PFEIL_ZONE;
}

// ---- surface -----------------------------------------------------------------------------------

void Hauptfenster::_oberflaeche_anpassen() {
  if (!_datenbank_offen() || !stapel) return;
  // A list load holds the sources already; counting them again costs a scan of the table.
  const bool gelesen = artikelliste->_listenvorrat && artikelliste->_listenvorrat->gilt_fuer(db.get(), db->con.stand());
  const bool daten = gelesen ? !artikelliste->_listenvorrat->quellen->empty() : db->anzahl_artikel() > 0;
  const bool haendlerseite = _reiter == u"shops"_s && daten && shoptabelle;
  if (filterleiste) filterleiste->setVisible(daten && !haendlerseite);
  schritte_anzeigen();
  if (detailspalte) detailspalte->setVisible(daten && _details_gewuenscht && !haendlerseite);
  if (haendlerseite)
    stapel->setCurrentWidget(shoptabelle);
  else
    stapel->setCurrentIndex(daten ? 1 : 0);
  _details_knopf_aktualisieren();
  _detailbreite_sicherstellen();
  if (!daten && start_begriff) start_begriff->setFocus();
}

void Hauptfenster::_details_knopf_aktualisieren() {
  if (!btn_details) return;
  const QSignalBlocker ruhe(btn_details);
  btn_details->setChecked(_details_gewuenscht);
  btn_details->setText(_details_gewuenscht ? t(u"Details ausblenden"_s) : t(u"Details anzeigen"_s));
  btn_details->setToolTip(t(u"Schafft mehr Platz für die Liste; die Auswahl bleibt erhalten."_s));
}

void Hauptfenster::_details_umschalten(bool sichtbar) {
  _details_gewuenscht = sichtbar;
  if (_datenbank_offen()) db->einstellung_setzen(einstellungstabelle::details_sichtbar, sichtbar);
  _oberflaeche_anpassen();
  if (sichtbar) _detailbreite_sicherstellen(true);
}

void Hauptfenster::_detailbreite_sicherstellen(bool erzwingen) {
  if (!_details_gewuenscht || !detailspalte || !hauptteiler) return;
  if (detailspalte->isHidden() || hauptteiler->width() < 200) return;
  const QList<int> teile = hauptteiler->sizes();
  if (!erzwingen && !(teile.size() >= 2 && teile.last() < 80)) return;
  const int breite = hauptteiler->width();
  hauptteiler->setSizes({std::max(520, breite * 78 / 100), std::max(300, breite * 22 / 100)});
}

void Hauptfenster::_teiler_stand_sichern() {
  if (!_datenbank_offen() || !hauptteiler) return;
  db->einstellung_setzen(einstellungstabelle::teiler_stand, QString::fromLatin1(hauptteiler->saveState().toHex()));
}

void Hauptfenster::_listenzoom_setzen(int prozent) {
  const int wert = zoom_runden(prozent);
  if (listenzoom->value() != wert) {
    listenzoom->setValue(wert);  // comes back here with the rounded value
    return;
  }
  tabelle->zoom_setzen(wert);
  listenzoom_text->setText(QString::number(wert) + u" %"_s);
  artikelliste->_zoom_speichertakt->start();
}

QString Hauptfenster::_ansicht() const { return artikelliste->_ansicht(); }

void Hauptfenster::_ansicht_gewechselt() { tabelle_laden(); }

// ---- details pane ------------------------------------------------------------------------------

void Hauptfenster::detail_anzeigen() {
  if (detailbereich) detailbereich->detail_anzeigen();
}

void Hauptfenster::pruefungen_anzeigen(const std::vector<Quelle>* alle_quellen) {
  if (detailbereich) detailbereich->pruefungen_anzeigen(alle_quellen);
}

void Hauptfenster::preisbelege_zeigen() { detailbereich->preisbelege_zeigen(); }

// Check marks, selection and copy in the article list. Which sources a command means is
// decided here for the whole program: the checked rows when any row carries a check mark,
// otherwise the rows holding a selected cell; a group row stands for all its sources.

#include "artikelliste.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <set>

#include "listentabelle.h"
#include "listenvokabular.h"
#include "theme.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using liste::ROLLE_ID;
using liste::ROLLE_IDS;
using liste::ROLLE_NUMMER;
using liste::ROLLE_SCHLUESSEL;
using sprache::t;

namespace {

// The item must not be null. Without data under ROLLE_IDS the QVariant is invalid, its list is
// empty, and so is the result.
std::vector<qint64> ids_von(const QTableWidgetItem* eintrag) {
  std::vector<qint64> ids;
  for (const QVariant& id : eintrag->data(ROLLE_IDS).toList()) ids.push_back(id.toLongLong());
  return ids;
}

// Repaints the select-all box in header section 0.
void kopf_box_neu_malen(QTableWidget* tabelle) {
  QHeaderView* kopf = tabelle->horizontalHeader();
  const int start = kopf->sectionViewportPosition(liste::SPALTE_HAKEN);
  // A negative position alone is no reason to stop: it also occurs when the table is scrolled
  // sideways and the section lies partly beyond the left edge.
  if (start < 0 && kopf->isSectionHidden(liste::SPALTE_HAKEN)) return;
  kopf->viewport()->update(QRect(start, 0, kopf->sectionSize(liste::SPALTE_HAKEN), kopf->viewport()->height()));
}

// An empty table counts as unchecked. Of 5 rows, 0 marks give unchecked, 2 give partially checked,
// 5 give checked.
Qt::CheckState stand_aus(int gesamt, int gehakt) {
  if (gesamt == 0 || gehakt == 0) return Qt::Unchecked;
  return gehakt == gesamt ? Qt::Checked : Qt::PartiallyChecked;
}

// Blocks the table's signals and switches its painting off; both come back as they were.
class Stillhalten {
 public:
  // Both states are read before they are changed. A nested instance thus remembers "blocked" and
  // leaves the outer one in force when it ends.
  explicit Stillhalten(QTableWidget* tabelle)
      : _tabelle(tabelle), _blockiert(tabelle->signalsBlocked()), _malt(tabelle->updatesEnabled()) {
    _tabelle->blockSignals(true);
    _tabelle->setUpdatesEnabled(false);
  }
  ~Stillhalten() {
    _tabelle->setUpdatesEnabled(_malt);
    _tabelle->blockSignals(_blockiert);
  }
  Stillhalten(const Stillhalten&) = delete;
  Stillhalten& operator=(const Stillhalten&) = delete;
  bool malte() const { return _malt; }

 private:
  QTableWidget* _tabelle;
  bool _blockiert;
  bool _malt;
};

}  // namespace

// ---- which rows are meant -------------------------------------------------------------------

void Artikelliste::_haken_setzen(int zeile) {
  // Puts a fresh, unchecked item into the check column. setItem() deletes an item already there,
  // so a mark or role data on the old one is lost; role data has to be set after this call.
  auto* haken = new QTableWidgetItem;
  haken->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  haken->setCheckState(Qt::Unchecked);
  haken->setTextAlignment(Qt::AlignCenter);
  tabelle->setItem(zeile, liste::SPALTE_HAKEN, haken);
}

// Row numbers come in ascending order. Without a table the result is empty.
std::vector<int> Artikelliste::_gehakte_zeilen() {
  std::vector<int> zeilen;
  if (!tabelle) return zeilen;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
    if (const QTableWidgetItem* haken = tabelle->item(zeile, liste::SPALTE_HAKEN);
        haken && haken->checkState() == Qt::Checked)
      zeilen.push_back(zeile);
  return zeilen;
}

std::vector<int> Artikelliste::_ausgewaehlte_zeilen() {
  // One row can lie in several ranges: cells in columns 1 and 4 of row 3 form two ranges but give
  // row 3 once. The set also puts the rows in ascending order.
  std::set<int> zeilen;
  if (tabelle)
    for (const QTableWidgetSelectionRange& bereich : tabelle->selectedRanges())
      for (int zeile = bereich.topRow(); zeile <= bereich.bottomRow(); ++zeile) zeilen.insert(zeile);
  return {zeilen.begin(), zeilen.end()};
}

// Marks and selection are not mixed: with rows 2 and 5 checked and row 7 selected, the result is 2
// and 5.
std::vector<int> Artikelliste::_gemeinte_zeilen() {
  std::vector<int> zeilen = _gehakte_zeilen();
  return zeilen.empty() ? _ausgewaehlte_zeilen() : zeilen;
}

// Gives no value both for no row and for several, so callers can't tell the two apart.
std::optional<int> Artikelliste::_eine_auswahlzeile() {
  const std::vector<int> zeilen = _gemeinte_zeilen();
  if (zeilen.size() != 1) return std::nullopt;
  return zeilen.front();
}

// Returns the source ids in row order, without duplicates. In the single view a row without a
// valid ROLLE_ID is passed over.
std::vector<qint64> Artikelliste::_markierte_ids() {
  std::vector<qint64> ids;
  std::set<qint64> gesehen;
  const bool gruppe = _ansicht() == u"gruppe"_s;
  for (int zeile : _gemeinte_zeilen()) {
    const QTableWidgetItem* eintrag = tabelle->item(zeile, liste::SPALTE_HAKEN);
    if (!eintrag) continue;
    if (gruppe) {
      // A group row and an opened source row below it can name the same source: ids 11 and 12 from
      // the group, then 12 again from the source row, give 11, 12.
      for (qint64 id : ids_von(eintrag))
        if (gesehen.insert(id).second) ids.push_back(id);
    } else if (const QVariant id = eintrag->data(ROLLE_ID); id.isValid()) {
      if (gesehen.insert(id.toLongLong()).second) ids.push_back(id.toLongLong());
    }
  }
  return ids;
}

// Returns the group's key and its source ids, provided the group view is on and exactly one row is
// meant.
std::optional<std::pair<QString, std::vector<qint64>>> Artikelliste::_gewaehlte_gruppe() {
  if (_ansicht() != u"gruppe"_s) return std::nullopt;
  const std::optional<int> zeile = _eine_auswahlzeile();
  if (!zeile) return std::nullopt;
  const QTableWidgetItem* eintrag = tabelle->item(*zeile, liste::SPALTE_HAKEN);
  if (!eintrag) return std::nullopt;
  const QVariant schluessel = eintrag->data(ROLLE_SCHLUESSEL);
  if (!schluessel.isValid()) return std::nullopt;  // a source row under an opened group
  return std::pair{schluessel.toString(), ids_von(eintrag)};
}

// Returns the number of articles first, the number of sources second, for the rows that
// _gemeinte_zeilen() names.
std::pair<int, int> Artikelliste::_markierung_zaehlen() {
  const std::vector<int> zeilen = _gemeinte_zeilen();
  // Here a row stands for one source: three rows with the numbers A, A and B give 2 articles and 3
  // sources.
  if (_ansicht() != u"gruppe"_s) {
    std::set<QString> nummern;
    int quellen = 0;
    for (int zeile : zeilen)
      if (const QTableWidgetItem* eintrag = tabelle->item(zeile, liste::SPALTE_HAKEN)) {
        ++quellen;
        nummern.insert(eintrag->data(ROLLE_NUMMER).toString());
      }
    return {static_cast<int>(nummern.size()), quellen};
  }
  // A group row and one of its opened source rows are one article and its sources once: a
  // source row belongs to the nearest group row above it.
  std::set<QString> artikel;
  std::set<qint64> quellen;
  for (int zeile : zeilen) {
    const QTableWidgetItem* eintrag = tabelle->item(zeile, liste::SPALTE_HAKEN);
    if (!eintrag) continue;
    const std::vector<qint64> ids = ids_von(eintrag);
    if (ids.empty()) continue;
    quellen.insert(ids.begin(), ids.end());
    QString zugehoerig;
    // The search starts at the row itself, so a group row finds its own key at once. With group
    // row 4 (key K, ids 11 and 12) and source row 5 (id 12) both checked, both lead to "g:K", and
    // the result is 1 article and 2 sources.
    for (int oben = zeile; oben >= 0 && zugehoerig.isNull(); --oben)
      if (const QTableWidgetItem* kopf = tabelle->item(oben, liste::SPALTE_HAKEN))
        if (const QVariant schluessel = kopf->data(ROLLE_SCHLUESSEL); schluessel.isValid())
          zugehoerig = u"g:"_s + schluessel.toString();
    // The prefixes keep a group key "12" apart from a source with id 12. A row with no group above
    // it counts as an article of its own.
    artikel.insert(zugehoerig.isNull() ? u"q:"_s + QString::number(ids.front()) : zugehoerig);
  }
  return {static_cast<int>(artikel.size()), static_cast<int>(quellen.size())};
}

// ---- check marks ------------------------------------------------------------------------------

void Artikelliste::_haken_geaendert(QTableWidgetItem* eintrag) {
  // Changes made while the table is being built are ignored here; code that builds has to discard
  // the cached state through _haken_stand_veraltet().
  if (_tabelle_baut || !eintrag || eintrag->column() != liste::SPALTE_HAKEN) return;
  // The cached state is dropped before the others are told, so whoever asks for it next gets a
  // fresh count.
  _haken_stand_frisch = false;
  _anbindung.band_zustand();
  kopf_box_neu_malen(tabelle);
}

// Counting runs through the whole table, so the result is kept until _haken_stand_frisch is
// cleared.
Qt::CheckState Artikelliste::_haken_gesamtzustand() {
  if (!_haken_stand_frisch) {
    int gesamt = 0, gehakt = 0;
    if (tabelle)
      for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
        if (const QTableWidgetItem* haken = tabelle->item(zeile, liste::SPALTE_HAKEN)) {
          ++gesamt;
          if (haken->checkState() == Qt::Checked) ++gehakt;
        }
    _haken_stand = stand_aus(gesamt, gehakt);
    _haken_stand_frisch = true;
  }
  return _haken_stand;
}

// Needed where marks or rows change without _haken_geaendert() taking effect, as with blocked
// signals or during a build. Otherwise the header would go on showing the old state.
void Artikelliste::_haken_stand_veraltet() { _haken_stand_frisch = false; }

// true checks the rows, false unchecks them, no value inverts them. Signals are blocked meanwhile,
// so a thousand rows don't cause a thousand notifications; the cached state, the header and
// band_zustand() are brought up to date once at the end.
void Artikelliste::_haken_gebuendelt(std::optional<bool> gesetzt) {
  if (!tabelle) return;
  int gesamt = 0, gehakt = 0;
  bool malte = true;
  {
    // The inner scope ends before the repaints are requested, because Qt ignores update() while a
    // widget's updates are disabled.
    const Stillhalten still(tabelle);
    malte = still.malte();
    for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
      QTableWidgetItem* haken = tabelle->item(zeile, liste::SPALTE_HAKEN);
      if (!haken) continue;
      ++gesamt;
      const Qt::CheckState jetzt = haken->checkState();
      const bool an = gesetzt ? *gesetzt : jetzt != Qt::Checked;
      const Qt::CheckState ziel = an ? Qt::Checked : Qt::Unchecked;
      if (jetzt != ziel) haken->setCheckState(ziel);
      if (an) ++gehakt;
    }
  }
  _haken_stand = stand_aus(gesamt, gehakt);
  _haken_stand_frisch = true;
  kopf_box_neu_malen(tabelle);
  // Skipped when painting was already off before this call; repainting is then up to whoever
  // switched it off.
  if (malte) tabelle->viewport()->update();
  _anbindung.band_zustand();
}

void Artikelliste::_alle_haken(bool an) { _haken_gebuendelt(an); }

// A partial state leads to checking: with 2 of 5 rows checked, the first call checks all 5 and the
// next one clears them.
void Artikelliste::_alle_umschalten() { _alle_haken(_haken_gesamtzustand() != Qt::Checked); }

// Sets check marks and leaves the cell selection as it is. The focus moves to the table so that
// the next keys reach it.
void Artikelliste::tabelle_alles_markieren() {
  _alle_haken(true);
  if (tabelle) tabelle->setFocus();
}

// Both must go: without marks _gemeinte_zeilen() falls back to the selection, and commands would
// still find rows.
void Artikelliste::auswahl_aufheben() {
  _alle_haken(false);
  if (tabelle) tabelle->clearSelection();
}

void Artikelliste::markierung_umkehren() { _haken_gebuendelt(std::nullopt); }

// ---- column selection and copy ----------------------------------------------------------------

void Artikelliste::spalte_markieren(int spalte) {
  if (!tabelle) return;
  // Cleared first, so a later copy takes this column and nothing that was selected before.
  tabelle->clearSelection();
  tabelle->selectColumn(spalte);
  const QTableWidgetItem* kopf = tabelle->horizontalHeaderItem(spalte);
  const QString name = kopf ? kopf->text() : QString::number(spalte);
  _anbindung.melden(t(u"Spalte „{name}“ markiert – mit Strg+C kopieren."_s).replace(u"{name}"_s, name));
}

// Goes by the selected cells; check marks play no part. Cells are joined by tabs and rows by line
// breaks, so a block of 2 rows and 3 columns becomes 2 lines with 2 tabs each.
void Artikelliste::auswahl_kopieren() {
  if (!tabelle) return;
  const QList<QTableWidgetSelectionRange> bereiche = tabelle->selectedRanges();
  if (bereiche.isEmpty()) return;
  QStringList zeilen;
  for (const QTableWidgetSelectionRange& bereich : bereiche)
    for (int zeile = bereich.topRow(); zeile <= bereich.bottomRow(); ++zeile) {
      QStringList zellen;
      for (int spalte = bereich.leftColumn(); spalte <= bereich.rightColumn(); ++spalte) {
        const QTableWidgetItem* eintrag = tabelle->item(zeile, spalte);
        // Missing cells and the check column still add an empty text, which keeps the cells behind
        // them in their place.
        zellen << (spalte == liste::SPALTE_HAKEN || !eintrag ? QString() : eintrag->text());
      }
      zeilen << zellen.join(u'\t');
    }
  QGuiApplication::clipboard()->setText(zeilen.join(u'\n'));
  const qsizetype anzahl = zeilen.size();
  _anbindung.melden(QString::number(anzahl) +
                   (anzahl == 1 ? u" Zeile kopiert – in Excel einfügbar."_s : u" Zeilen kopiert – in Excel einfügbar."_s));
  _kopier_rahmen_zeigen(bereiche);
}

// Frames the copied cells for a short time. The frame, its timers and the connections are made on
// the first call and reused, since connecting again per copy would pile up slots. The table must
// exist.
void Artikelliste::_kopier_rahmen_zeigen(const QList<QTableWidgetSelectionRange>& bereiche) {
  if (!_kopier_rahmen) {
    // The frame belongs to the viewport because visualItemRect() returns viewport coordinates,
    // which can then go to setGeometry() directly.
    _kopier_rahmen = new KopierRahmen(tabelle->viewport(), _farben.akzent.isEmpty() ? u"#1e6fff"_s : _farben.akzent);
    _kopier_takt = new QTimer(this);
    _kopier_takt->setInterval(90);
    connect(_kopier_takt, &QTimer::timeout, _kopier_rahmen, &KopierRahmen::phase_weiter);
    _kopier_stopp = new QTimer(this);
    _kopier_stopp->setSingleShot(true);
    connect(_kopier_stopp, &QTimer::timeout, this, [this] { _kopier_rahmen_aus(); });
    // The rectangle is computed once per copy. After scrolling it would surround the wrong cells,
    // so the frame is hidden instead of moved.
    connect(tabelle->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _kopier_rahmen_aus(); });
    connect(tabelle->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { _kopier_rahmen_aus(); });
    connect(tabelle, &QTableWidget::itemSelectionChanged, this, [this] { _kopier_rahmen_aus(); });
  }
  QRect gesamt;
  for (const QTableWidgetSelectionRange& bereich : bereiche) {
    const QTableWidgetItem* links_oben = tabelle->item(bereich.topRow(), bereich.leftColumn());
    const QTableWidgetItem* rechts_unten = tabelle->item(bereich.bottomRow(), bereich.rightColumn());
    if (!links_oben || !rechts_unten) continue;
    // One rectangle spans the ranges, including cells that lie between them. A range without an
    // item in one of the two corners was skipped above.
    gesamt = gesamt.united(tabelle->visualItemRect(links_oben).united(tabelle->visualItemRect(rechts_unten)));
  }
  if (gesamt.isEmpty()) return;
  _kopier_rahmen->setGeometry(gesamt.adjusted(-1, -1, 1, 1));
  _kopier_rahmen->show();
  _kopier_rahmen->raise();
  _kopier_takt->start();
  // The frame goes after 4 seconds, about 44 steps of the 90 ms timer. Copying again starts the
  // time anew.
  _kopier_stopp->start(4000);
}

// Can be called before the frame exists. _kopier_stopp may keep running; when it fires, it finds
// the frame hidden and changes nothing.
void Artikelliste::_kopier_rahmen_aus() {
  if (_kopier_takt) _kopier_takt->stop();
  if (_kopier_rahmen) _kopier_rahmen->hide();
}

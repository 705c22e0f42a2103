// The details pane of the article list's selection and the plausibility panel under the list.
// Every call empties and refills from the store; only the image keeps a life of its own
// (pending load, shown file, enlarged popup).

#include "detailspalte.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "bilder.h"
#include "ereignishaken.h"
#include "db.h"
#include "ergebnisuebernahme.h"
#include "jsontext.h"
#include "rueckfrage.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"
#include "layouthilfe.h"
#include "listentabelle.h"
#include "listenvokabular.h"
#include "picker.h"
#include "preisbelege.h"
#include "price_parse.h"
#include "sprache.h"
#include "symbole.h"
#include "verlaufsdiagramm.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Built on the first call and kept for the life of the program, so callers may hold the returned
// reference.
const QString& strich() {
  static const QString zeichen = u8("—");
  return zeichen;
}

// Delay before a missing image is fetched, so the pane is on screen before the download.
constexpr int BILD_VERZUG_MS = 60;
// Lines of history shown under the chart.
constexpr qint64 VERLAUF_ZEILEN = 100;
// In seconds, because _befunde subtracts it from the current epoch seconds; 86400 is one day.
constexpr qint64 DATENLUECKE_S = 86400;

QString text_von(const Zeile& zeile, const QString& spalte) { return Datenbank::_wert(zeile, spalte).text(); }

// Empty when the cell holds no number, so callers can tell a source without a price from one with
// the price 0.
std::optional<double> zahl_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).zahl();
}

// A row without a whole number under "id" gives 0 instead of failing.
qint64 id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s).ganz().value_or(0); }

// The pack factor; empty or 0 counts as 1.
double faktor_von(const Zeile& zeile) {
  // NaN and infinity count as 1 too. A NaN here would spread into price × factor and break the
  // strict ordering that the price sorts of _bildquelle and _quellen_anzeigen depend on.
  const std::optional<double> faktor = zahl_von(zeile, u"faktor"_s);
  return !faktor || *faktor == 0.0 || !std::isfinite(*faktor) ? 1.0 : *faktor;
}

// Takes the first value that is not blank, in the order given: {"", "A-17"} gives "A-17", {"", ""}
// gives the dash. The callers therefore list the preferred origin first.
QString erster_wert(std::initializer_list<QString> werte) {
  for (const QString& wert : werte)
    if (!texte::ist_leer(wert)) return wert;
  return strich();
}

// A group row and one of its opened source rows may both be meant: each source once, in order.
std::vector<qint64> einmal(const std::vector<qint64>& ids) {
  // The vector keeps the order of first appearance while the set only answers whether an id was
  // seen: {7, 3, 7} becomes {7, 3}. The order matters, since detail_anzeigen takes the first id as
  // the leading source.
  std::vector<qint64> ergebnis;
  std::set<qint64> gesehen;
  for (qint64 id : ids)
    if (gesehen.insert(id).second) ergebnis.push_back(id);
  return ergebnis;
}

// The enlarged product image: a popup that any press closes. A press on the small image
// that opened it only closes it, so the second click does not open it again at once.
class Bildfenster : public QLabel {
 public:
  // close() also destroys the window because of WA_DeleteOnClose, so anyone who keeps a pointer to
  // it must expect it to vanish. The small image is held by a QPointer, as it may go first.
  Bildfenster(QWidget* eltern, QWidget* bild) : QLabel(eltern, Qt::Popup), _bild(bild) {
    setAttribute(Qt::WA_DeleteOnClose);
  }

 protected:
  void mousePressEvent(QMouseEvent* ereignis) override {
    const QPoint stelle = ereignis->globalPosition().toPoint();
    // Qt replays a press outside a popup to the widget beneath once the popup is closed. Over the
    // small image that replay would reach _bild_klick with the popup already gone and open it
    // again; presses elsewhere outside are still replayed.
    if (_bild && !rect().contains(ereignis->position().toPoint()) &&
        QRect(_bild->mapToGlobal(QPoint(0, 0)), _bild->size()).contains(stelle))
      setAttribute(Qt::WA_NoMouseReplay);
    ereignis->accept();
    close();
  }

 private:
  QPointer<QWidget> _bild;
};

}  // namespace

namespace {

// Appends the field rows of one source to the field table; with a heading line naming its
// shop when the table shows several sources.
void feldzeilen_anhaengen(QTableWidget* feldtabelle, Datenbank& db, const Farben& farben, qint64 artikel_id,
                          bool mit_ueberschrift) {
  const QColor fehlerfarbe(farben.fehler);
  // Starts behind the rows already there, so that calling this once per source stacks the sources
  // one below the other.
  int zeile = feldtabelle->rowCount();
  if (mit_ueberschrift) {
    // The shop of the source, across both columns.
    const std::optional<Quelle> quelle = db.artikel(artikel_id);
    // A source that no longer exists, or one without a domain, still gets its heading line, with a
    // dash as the name.
    const QString shop = quelle ? db::domain_von(text_von(*quelle, u"url"_s)) : QString();
    auto* kopf = new QTableWidgetItem(shop.isEmpty() ? strich() : shop);
    // Enabled but neither selectable nor editable: the line is drawn normally yet cannot be picked
    // like a field row.
    kopf->setFlags(Qt::ItemIsEnabled);
    QFont fett = kopf->font();
    fett.setBold(true);
    kopf->setFont(fett);
    kopf->setForeground(QColor(farben.schrift_leise));
    feldtabelle->setRowCount(zeile + 1);
    feldtabelle->setItem(zeile, 0, kopf);
    // The span belongs to the row position, not to the item, which is why detail_anzeigen clears
    // all spans before it refills the table.
    feldtabelle->setSpan(zeile, 0, 1, 2);
    ++zeile;
  }
  const std::vector<Zeile> felder = db.felder(artikel_id);
  // The rows must exist before setItem is called, because QTableWidget does not take an item for a
  // row outside its count.
  feldtabelle->setRowCount(zeile + static_cast<int>(felder.size()));
  for (const Zeile& feld : felder) {
    const QString letzter_wert = text_von(feld, u"letzter_wert"_s);
    const QString selektor = text_von(feld, u"selektor"_s);
    const QString status = text_von(feld, u"letzter_status"_s);
    const std::optional<double> zahl = zahl_von(feld, u"letzte_zahl"_s);
    const bool preisfeld = Datenbank::_wert(feld, u"ist_preis"_s, 0).ganz().value_or(0) != 0;
    // The order of the cases decides what is seen. A stored value wins over the status, so a field
    // whose last read failed keeps showing its old value, marked only by the error colour. Without
    // any value, a blank selector means the field was never set up; otherwise the status word
    // explains the gap, and a dash stands for no status at all.
    QString wert;
    if (preisfeld && zahl)
      wert = price_parse::format_de(zahl);
    else if (!letzter_wert.isEmpty())
      wert = liste::verfuegbarkeitswort(letzter_wert);
    else if (texte::ist_leer(selektor))
      wert = t(u"nicht eingerichtet"_s);
    else
      wert = status.isEmpty() ? strich() : liste::statuswort(status);
    // The stored name stays the key; the standard names have their words in the catalogue.
    auto* name_zelle = new QTableWidgetItem(t(text_von(feld, u"name"_s)));
    name_zelle->setToolTip(layouthilfe::tipp(name_zelle->text()));
    auto* wert_zelle = new QTableWidgetItem(wert);
    // The tooltip carries the text as it was read, before formatting or translation; where nothing
    // was read, it shows the selector that was meant to find it.
    wert_zelle->setToolTip(layouthilfe::tipp(!letzter_wert.isEmpty() ? letzter_wert : selektor));
    // An empty status, "ok" and "neu" are not failures; every other status turns the value to the
    // error colour.
    if (!status.isEmpty() && status != u"ok"_s && status != u"neu"_s) wert_zelle->setForeground(fehlerfarbe);
    feldtabelle->setItem(zeile, 0, name_zelle);
    feldtabelle->setItem(zeile, 1, wert_zelle);
    ++zeile;
  }
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------

Detailspalte::Detailspalte(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben_, QTableWidget* tabelle_,
                           QWidget* fenster, Anbindung anbindung)
    : QObject(fenster), db(datenbank), farben(farben_), tabelle(tabelle_), _fenster(fenster),
      _anbindung(std::move(anbindung)) {}

// The frame comes back without a parent and owns the inner layout. The caller has to put it into a
// layout or a scroll area, which then takes over its ownership. An empty title leaves out the
// heading label, for cards that build their own head row.
std::pair<QFrame*, QVBoxLayout*> Detailspalte::_karte(const QString& titel) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"karte"_s);
  auto* innen = new QVBoxLayout(rahmen);
  innen->setContentsMargins(14, 11, 14, 12);
  innen->setSpacing(8);
  if (!titel.isEmpty()) {
    auto* kopf = new QLabel(titel);
    kopf->setProperty("rolle", u"kartentitel"_s);
    innen->addWidget(kopf);
  }
  return {rahmen, innen};
}

// Returns the row and its value label together: the row goes into the card once, while the label
// is kept so that later selections only change its text.
std::pair<QHBoxLayout*, QLabel*> Detailspalte::_angabe(const QString& name, const QString& wert) {
  auto* zeile = new QHBoxLayout;
  zeile->setContentsMargins(0, 0, 0, 0);
  auto* beschriftung = new QLabel(name);
  beschriftung->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(beschriftung);
  zeile->addStretch();
  auto* wertfeld = new QLabel(wert);
  wertfeld->setProperty("rolle", u"angabe"_s);
  wertfeld->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Lets numbers such as the EAN be marked and copied from the card.
  wertfeld->setTextInteractionFlags(Qt::TextSelectableByMouse);
  zeile->addWidget(wertfeld);
  return {zeile, wertfeld};
}

// Creates every widget of the pane once; afterwards detail_anzeigen only changes their contents.
// The returned scroll area has no parent yet, so the caller places it. The search button is
// created outside and moved into the sources tab.
QScrollArea* Detailspalte::bauen(QPushButton* suchknopf) {
  detailspalte = new QScrollArea;
  detailspalte->setWidgetResizable(true);
  detailspalte->setFrameShape(QFrame::NoFrame);
  detailspalte->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detailspalte->setMinimumWidth(300);
  auto* inhalt = new QWidget;
  // The content's own width wish is ignored so that it follows the width of the pane. With the
  // horizontal scroll bar off, anything wider than the viewport would be out of reach.
  inhalt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* spalte = new QVBoxLayout(inhalt);
  spalte->setContentsMargins(12, 0, 0, 0);
  spalte->setSpacing(4);

  // Master card.
  auto [stammkarte, stamm] = _karte(t(u"Ausgewählter Artikel"_s));
  auto* kopfzeile = new QHBoxLayout;
  kopfzeile->setSpacing(12);
  artikelbild = new QLabel;
  artikelbild->setFixedSize(76, 76);
  artikelbild->setAlignment(Qt::AlignCenter);
  artikelbild->setProperty("rolle", u"bild"_s);
  artikelbild->setScaledContents(false);
  new Ereignishaken(artikelbild, QEvent::MouseButtonPress,
                    _sicher([this](QEvent* e) { _bild_klick(static_cast<QMouseEvent*>(e)); }), false);
  kopfzeile->addWidget(artikelbild, 0, Qt::AlignTop);
  auto* titelspalte = new QVBoxLayout;
  titelspalte->setSpacing(2);
  artikeltitel = new QLabel;
  artikeltitel->setProperty("rolle", u"kartenname"_s);
  artikeltitel->setWordWrap(true);
  titelspalte->addWidget(artikeltitel);
  artikelshop = layouthilfe::beschriftet(QString());
  titelspalte->addWidget(artikelshop);
  titelspalte->addStretch();
  kopfzeile->addLayout(titelspalte, 1);
  stamm->addLayout(kopfzeile);
  // These keys must match the ones _stammkarte_fuellen sets. A key unknown there is skipped
  // silently, so a key renamed only here would leave its line without a value.
  const std::pair<QString, QString> angaben[] = {
      {u"nummer"_s, t(u"Eigene Nr."_s)}, {u"bereich"_s, t(u"Bereich"_s)}, {u"ean"_s, t(u"EAN"_s)},
      {u"marke"_s, t(u"Marke"_s)},       {u"prioritaet"_s, t(u"Priorität"_s)},
  };
  for (const auto& [schluessel, name] : angaben) {
    const auto eintrag = _angabe(name);
    stamm->addLayout(eintrag.first);
    stammangaben[schluessel] = eintrag;
  }
  // Hidden until _aktion_anzeigen finds a reduced price; most of the other card lines stay in
  // place with a dash instead.
  aktionszeile = new QLabel;
  aktionszeile->setWordWrap(true);
  aktionszeile->hide();
  stamm->addWidget(aktionszeile);
  spalte->addWidget(stammkarte);

  // The three detail tabs.
  detail_reiter = new QTabWidget;
  detail_reiter->setProperty("rolle", u"detailreiter"_s);
  detail_reiter->setMinimumHeight(350);
  detail_reiter->setMinimumWidth(0);
  // Together with the minimum width of 0 this lets the tabs shrink with the pane; their contents
  // would otherwise dictate the width.
  detail_reiter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  detail_reiter->tabBar()->setExpanding(true);
  detail_reiter->tabBar()->setUsesScrollButtons(false);
  new Ereignishaken(detail_reiter->tabBar(), QEvent::Wheel, {}, true);  // the wheel never switches tabs
  // Appends a page and hands back its layout, so the order of the calls below is the order of the
  // tabs.
  auto reiterseite = [this](const QString& titel) {
    auto* seite = new QWidget;
    auto* layout = new QVBoxLayout(seite);
    layout->setContentsMargins(4, 10, 4, 4);
    layout->setSpacing(8);
    detail_reiter->addTab(seite, titel);
    return layout;
  };

  QVBoxLayout* details = reiterseite(t(u"Details"_s));
  auto [feldkarte, felder] = _karte(t(u"Erfasste Felder"_s));
  felder_leer = layouthilfe::beschriftet(
      t(u"Hier stehen die Werte des ausgewählten Artikels – Preis, Staffelpreis, was immer eingerichtet ist."_s));
  felder->addWidget(felder_leer);
  feldtabelle = new QTableWidget(0, 2);
  feldtabelle->setHorizontalHeaderLabels({t(u"Feld"_s), t(u"Wert"_s)});
  feldtabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  feldtabelle->verticalHeader()->hide();
  feldtabelle->setShowGrid(false);
  feldtabelle->setAlternatingRowColors(true);
  // The names' column is fitted by _feldspalten_einpassen, the values take the rest: the
  // table never scrolls sideways, a long value is elided and whole in its tooltip.
  feldtabelle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fixed means that only resizeSection changes the width: neither the user nor the view itself
  // moves it between two fittings.
  feldtabelle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  feldtabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  feldtabelle->setMinimumHeight(90);
  // Watches the viewport instead of the table, because the usable width also changes when the
  // vertical scroll bar comes or goes while the table keeps its size.
  new Ereignishaken(feldtabelle->viewport(), QEvent::Resize, [this](QEvent*) { _feldspalten_einpassen(); }, false);
  felder->addWidget(feldtabelle, 1);
  details->addWidget(feldkarte);
  details->addStretch();

  QVBoxLayout* quellen = reiterseite(t(u"Quellen"_s));
  quellen->addWidget(layouthilfe::beschriftet(t(u"Preise und Zustand der Händlerquellen dieses Oberartikels."_s)));
  // The three columns are a condition of _quellenspalten_einpassen, which does nothing for any
  // other count.
  quellentabelle = new QTableWidget(0, 3);
  quellentabelle->setHorizontalHeaderLabels({t(u"Händler"_s), t(u"Preis (brutto Vgl.)"_s), t(u"Zustand"_s)});
  quellentabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  quellentabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  quellentabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  quellentabelle->verticalHeader()->hide();
  quellentabelle->setShowGrid(false);
  quellentabelle->setAlternatingRowColors(true);
  // A title cut in a narrow column still reads from its start; the whole title is its tooltip.
  quellentabelle->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int spalte = 0; spalte < quellentabelle->columnCount(); ++spalte)
    if (QTableWidgetItem* titel = quellentabelle->horizontalHeaderItem(spalte)) titel->setToolTip(titel->text());
  // The first column stretches; the other two take their content width from
  // _quellenspalten_einpassen, which also makes them give way in a narrow column instead of
  // pushing the table sideways.
  quellentabelle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  quellentabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  quellentabelle->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  new Ereignishaken(quellentabelle->viewport(), QEvent::Resize, [this](QEvent*) { _quellenspalten_einpassen(); },
                    false);
  // Above the table, so that a narrow column that scrolls still shows it.
  suchknopf->show();
  // Adding the button to this layout makes the page its parent, so from here on it is destroyed
  // together with the pane.
  quellen->addWidget(suchknopf, 0, Qt::AlignLeft);
  quellen->addWidget(quellentabelle, 1);

  QVBoxLayout* verlauf = reiterseite(t(u"Verlauf"_s));
  auto [verlaufkarte, karte] = _karte(QString());
  // The head row wraps: in a narrow column the period and the evidence button move under the
  // title, flush right, instead of being squeezed below what their captions need.
  auto* kopf = new Flussbereich(nullptr, 0, 6);
  auto* verlauftitel = new QLabel(t(u"Preisverlauf"_s));
  verlauftitel->setProperty("rolle", u"kartentitel"_s);
  kopf->addWidget(verlauftitel);
  kopf->addStretch();
  zeitraumwahl = new QComboBox;
  // The data of each entry is the period in days, 4 weeks being 28. The entry "alles" carries a
  // null value instead, which _verlauf_zeichnen reads as no limit.
  zeitraumwahl->addItem(t(u"4 Wochen"_s), 28);
  zeitraumwahl->addItem(t(u"8 Wochen"_s), 56);
  zeitraumwahl->addItem(t(u"6 Monate"_s), 182);
  zeitraumwahl->addItem(t(u"alles"_s), QVariant());
  // Index 1 is the entry of 56 days. It is chosen before the signal is connected, so this line
  // does not start a refresh of a half-built pane.
  zeitraumwahl->setCurrentIndex(1);
  zeitraumwahl->setToolTip(t(u"Zeitraum für Diagramm und Auswertung.\nAcht Wochen entsprechen der üblichen Betrachtung."_s));
  theme::klappliste_einrichten(zeitraumwahl);
  kopf->addWidget(zeitraumwahl);
  btn_preisbelege = new QPushButton(t(u"Nachweise"_s));
  // Stays disabled until _preisbeleg_knopf_aktualisieren has counted stored evidence for a
  // selection.
  btn_preisbelege->setEnabled(false);
  btn_preisbelege->setToolTip(t(u"Gespeicherte Text- und Seitenbildnachweise von Preisänderungen anzeigen"_s));
  kopf->addWidget(btn_preisbelege);
  karte->addWidget(kopf);
  diagramm = new Verlaufsdiagramm(nullptr, farben);
  karte->addWidget(diagramm, 1);
  spannenanzeige = layouthilfe::beschriftet(QString());
  karte->addWidget(spannenanzeige);
  verlauf_leer = layouthilfe::beschriftet(t(u"Der Verlauf entsteht mit der Zeit: ab der zweiten Abfrage wird hier sichtbar, "
                                  "wohin sich ein Preis bewegt."_s));
  karte->addWidget(verlauf_leer);
  verlauf_liste = new QListWidget;
  verlauf_liste->setMaximumHeight(96);
  karte->addWidget(verlauf_liste);
  verlauf->addWidget(verlaufkarte, 1);

  spalte->addWidget(detail_reiter, 1);
  spalte->addSpacing(6);
  spalte->addStretch();
  detailspalte->setWidget(inhalt);

  // Connected only after everything is built: detail_anzeigen checks feldtabelle alone for null
  // and takes it that the tables, chart and labels created after it exist as well.
  connect(zeitraumwahl, &QComboBox::currentIndexChanged, this, _sicher([this] { detail_anzeigen(); }));
  connect(btn_preisbelege, &QPushButton::clicked, this, _sicher([this] { preisbelege_zeigen(); }));
  return detailspalte;
}

// Builds the panel without rows; pruefungen_anzeigen fills it and _plausi_umschalten shows or
// hides it. The scroll area limits the height, so many findings scroll instead of pushing the list
// away.
QWidget* Detailspalte::pruefbereich_bauen() {
  pruef_rolle = new QScrollArea;
  pruef_rolle->setWidgetResizable(true);
  pruef_rolle->setFrameShape(QFrame::NoFrame);
  pruef_rolle->setMaximumHeight(230);
  auto [karte, innen] = _karte(t(u"Plausibilitätsprüfung"_s));
  pruefkarte = karte;
  // A layout of its own below the title, so that _layout_leeren can clear the findings without
  // touching the card's heading.
  pruefliste = new QVBoxLayout;
  pruefliste->setSpacing(7);
  innen->addLayout(pruefliste);
  pruef_rolle->setWidget(pruefkarte);
  // Hidden at first, in step with the toggle button, which starts unchecked.
  pruef_rolle->hide();
  return pruef_rolle;
}

QPushButton* Detailspalte::plausiknopf_bauen() {
  btn_plausi = new QPushButton(t(u"▴ Plausibilität"_s));
  btn_plausi->setFlat(true);
  btn_plausi->setCheckable(true);
  btn_plausi->setCursor(Qt::PointingHandCursor);
  btn_plausi->setToolTip(t(u"Plausibilitätsprüfung ein-/ausklappen (Auffälligkeiten über alle Artikel)."_s));
  // Connected to toggled and not to clicked, so a change of the checked state by code folds the
  // panel as well; _plausi_umschalten blocks the signal where that would call it again.
  connect(btn_plausi, &QPushButton::toggled, this, _sicher([this](bool an) { _plausi_umschalten(an); }));
  return btn_plausi;
}

// ---- the pane as a whole ---------------------------------------------------------------------

void Detailspalte::detail_anzeigen() {
  // Nothing to fill before bauen has run or while the store is closed. This can be called at any
  // time after that, as each pass starts from empty widgets and keeps nothing of the previous
  // selection.
  if (!feldtabelle || !_anbindung.datenbank_offen()) return;
  _anbindung.band_zustand();

  // Everything is emptied before the selection is read, so the early returns below leave no values
  // of the previous article behind.
  feldtabelle->clearSpans();
  feldtabelle->setRowCount(0);
  quellentabelle->setRowCount(0);
  verlauf_liste->clear();
  // An empty set of series is also the mark by which _detail_leerzustand swaps the chart for its
  // explaining sentence.
  diagramm->setzen(Preisreihen{});
  spannenanzeige->clear();

  // Duplicates have to go first, because the size of this list decides below between one source
  // and several; one source meant twice would otherwise lose its fields and history lines.
  const std::vector<qint64> ids = einmal(_anbindung.markierte_ids());
  _preisbeleg_knopf_aktualisieren(ids);
  _anbindung.suchknopf_setzen(ids.size());
  // Puts the usual sentence back, since an earlier selection of several articles may have left its
  // own text here.
  felder_leer->setText(
      t(u"Hier stehen die Werte des ausgewählten Artikels – Preis, Staffelpreis, was immer eingerichtet ist."_s));
  // The first source stands for the whole selection: it supplies the card, the own number of the
  // chart and, without a group, the only row of the sources tab.
  const std::optional<Quelle> erste = ids.empty() ? std::nullopt : db->artikel(ids.front());
  if (!erste) {
    // Nothing meant, or a source that is gone meanwhile.
    _stammkarte_fuellen(nullptr, nullptr);
    _detail_leerzustand();
    return;
  }

  // Filled only when a group is chosen. Its presence then switches the card, the sources tab and
  // the fields from the single source to the group.
  std::optional<Stammdaten> stamm;
  if (const auto gruppe = _anbindung.gewaehlte_gruppe()) stamm = db->gruppen_stammdaten(gruppe->first);
  // The count is of articles, not of sources: one article with five sources still gets its full
  // card, while two articles get only the totals.
  if (const auto [artikel, quellen] = _anbindung.markierung_zaehlen(); artikel > 1)
    _stammkarte_mehrere(artikel, quellen);
  else
    _stammkarte_fuellen(&*erste, stamm ? &*stamm : nullptr);
  // A group lists all its sources here, even those not marked; without a group the table holds
  // just the leading source.
  _quellen_anzeigen(stamm ? stamm->ids : std::vector<qint64>{ids.front()});

  // A source row under an opened group (a column-0 item without a group key) wants its own
  // line alone; otherwise every source of the own number is drawn.
  bool nur_quelle = false;
  // Outside the group view the flag stays false, so the chart there covers every source of the own
  // number, even with a single row chosen. A row without an item in that column leaves it false
  // too.
  if (_anbindung.ansicht() == u"gruppe"_s && tabelle && tabelle->currentRow() >= 0)
    if (const QTableWidgetItem* eintrag = tabelle->item(tabelle->currentRow(), liste::SPALTE_HAKEN))
      nur_quelle = eintrag->data(liste::ROLLE_SCHLUESSEL).toString().isEmpty();
  _verlauf_zeichnen(*erste, nur_quelle);

  // The captured fields: of one source, or of each source of the one article meant, under a
  // line naming its shop. Several articles have no one set of fields.
  const std::vector<qint64> feldquellen = ids.size() == 1 || stamm ? ids : std::vector<qint64>{};
  if (feldquellen.empty())
    felder_leer->setText(t(u"Mehrere Artikel gewählt – ihre Felder zeigt die Auswahl eines einzelnen Artikels."_s));
  // Heading lines appear from two sources on; a single source needs none, as the card already
  // tells what is shown.
  for (const qint64 id : feldquellen) feldzeilen_anhaengen(feldtabelle, *db, farben, id, feldquellen.size() > 1);
  // Has to follow the filling, because the width is measured from the cells present.
  _feldspalten_einpassen();

  // The line-by-line history names no source, so it is filled for exactly one source. The chart
  // and the fields may hold data by now, hence the visibility still has to be settled before
  // leaving.
  if (ids.size() != 1) {
    _detail_leerzustand();
    return;
  }

  for (const Zeile& eintrag : db->verlauf(ids.front(), VERLAUF_ZEILEN)) {
    const QString zeitpunkt = text_von(eintrag, u"zeitpunkt"_s);
    // A timestamp that cannot be parsed is shown as stored, so the line is not lost.
    const std::optional<QDateTime> gelesen = zeit::lesen(zeitpunkt);
    QString zeile_text = gelesen ? gelesen->toString(u"dd.MM.yyyy  HH:mm"_s) : zeitpunkt;
    zeile_text += u"     "_s;
    // A record with a price shows the price; one without shows the status of that query, so failed
    // queries remain visible in the history.
    if (const std::optional<double> preis = zahl_von(eintrag, u"preis"_s)) {
      const QString waehrung = text_von(eintrag, u"waehrung"_s);
      zeile_text += price_parse::format_de(preis) + (waehrung.isEmpty() ? QString() : u' ' + waehrung);
    } else {
      zeile_text += liste::status_mit_symbol(text_von(eintrag, u"status"_s));
    }
    verlauf_liste->addItem(zeile_text);
  }
  _detail_leerzustand();
}

// Decides by what the widgets hold at this moment, so it must be the last step on every path
// through detail_anzeigen. Called earlier, it would hide tables that are filled afterwards.
void Detailspalte::_detail_leerzustand() {
  // A box never shows empty: either its contents or the sentence saying what will appear.
  const bool felder_da = feldtabelle->rowCount() > 0;
  feldtabelle->setVisible(felder_da);
  felder_leer->setVisible(!felder_da);
  const bool verlauf_da = !diagramm->daten().empty();
  diagramm->setVisible(verlauf_da);
  verlauf_leer->setVisible(!verlauf_da);
  spannenanzeige->setVisible(!spannenanzeige->text().isEmpty());
  verlauf_liste->setVisible(verlauf_liste->count() > 0);
}

// ---- master card -----------------------------------------------------------------------------

void Detailspalte::_stammkarte_fuellen(const Quelle* artikel, const Stammdaten* stamm) {
  // Titles and shop names come from stored data. With Qt's automatic text format, a title
  // containing something like markup would be rendered as such instead of being shown letter by
  // letter.
  for (QLabel* etikett : {artikeltitel, artikelshop, aktionszeile}) etikett->setTextFormat(Qt::PlainText);
  for (auto& [schluessel, eintrag] : stammangaben) eintrag.second->setTextFormat(Qt::PlainText);
  auto setzen = [this](const QString& schluessel, const QString& wert) {
    if (const auto eintrag = stammangaben.find(schluessel); eintrag != stammangaben.end())
      eintrag->second.second->setText(wert);
  };

  // No article is the resting state of the card. Each line is reset here, because the labels would
  // otherwise keep the values of the last article.
  if (!artikel) {
    // The card stays in place with dashes, so the column does not jump.
    artikeltitel->setText(t(u"Kein Artikel ausgewählt"_s));
    artikelshop->setText(t(u"Eine Zeile in der Liste anklicken."_s));
    for (const QString& schluessel : {u"nummer"_s, u"bereich"_s, u"ean"_s, u"marke"_s, u"prioritaet"_s})
      setzen(schluessel, strich());
    aktionszeile->clear();
    aktionszeile->hide();
    // An empty address also cancels a pending image load and closes the enlarged popup of the
    // article shown before.
    _bild_zeigen(QString(), QString());
    return;
  }

  const Quelle& quelle = *artikel;
  // The title falls back from the group's name to that of the source and then to a fixed text, so
  // the heading is not blank.
  QString titel = stamm ? stamm->bezeichnung : QString();
  if (texte::ist_leer(titel)) titel = text_von(quelle, u"bezeichnung"_s);
  if (texte::ist_leer(titel)) titel = t(u"ohne Bezeichnung"_s);
  artikeltitel->setText(titel);
  if (!stamm)
    artikelshop->setText(db::domain_von(text_von(quelle, u"url"_s)));
  else if (stamm->ids.size() == 1)
    artikelshop->setText(t(u"Oberartikel · 1 Händlerquelle"_s));
  else
    artikelshop->setText(
        t(u"Oberartikel · {anzahl} Händlerquellen"_s).replace(u"{anzahl}"_s, QString::number(stamm->ids.size())));

  // For these four lines the group's master data come first and the leading source fills the gaps.
  // A group without an EAN thus shows the EAN of the source, and the dash appears only if both are
  // blank.
  setzen(u"nummer"_s, erster_wert({stamm ? stamm->eigene_nummer : QString(), text_von(quelle, u"eigene_nummer"_s)}));
  setzen(u"bereich"_s, erster_wert({stamm ? stamm->bereich : QString(), text_von(quelle, u"bereich"_s)}));
  setzen(u"ean"_s, erster_wert({stamm ? stamm->ean : QString(), text_von(quelle, u"ean"_s)}));
  setzen(u"marke"_s, erster_wert({stamm ? stamm->marke : QString(), text_von(quelle, u"marke"_s)}));
  // The flag comes from the group alone when there is one: a yes/no value has no blank state that
  // could tell when to fall back to the source.
  const bool wichtig =
      stamm ? stamm->wichtig : Datenbank::_wert(quelle, u"wichtig"_s, 0).ganz().value_or(0) != 0;
  setzen(u"prioritaet"_s, wichtig ? t(u"Wichtig"_s) : t(u"Normal"_s));

  // Offer and image are worked out from the leading source even when a group is shown.
  _aktion_anzeigen(quelle);
  const auto [adresse, herkunft] = _bildquelle(quelle);
  _bild_zeigen(adresse, herkunft);
}

// Several articles have no common number, brand or image, so only the totals are shown and each
// line gets a dash. Offer and image are cleared as well, otherwise those of the last single
// article would stay.
void Detailspalte::_stammkarte_mehrere(int artikel, int quellen) {
  for (QLabel* etikett : {artikeltitel, artikelshop}) etikett->setTextFormat(Qt::PlainText);
  artikeltitel->setText(t(u"{zahl} Artikel ausgewählt"_s).replace(u"{zahl}"_s, QString::number(artikel)));
  artikelshop->setText(t(u"{zahl} Quellen"_s).replace(u"{zahl}"_s, QString::number(quellen)));
  for (auto& [schluessel, eintrag] : stammangaben) {
    eintrag.second->setTextFormat(Qt::PlainText);
    eintrag.second->setText(strich());
  }
  aktionszeile->clear();
  aktionszeile->hide();
  _bild_zeigen(QString(), QString());
}

// Compares the last price with the source's field "Originalpreis" and gives the discount in
// percent of the original: 20.00 against 17.30 is 2.70 / 20.00 × 100 = 13.5. Empty when either
// price is absent or there is no real reduction.
std::optional<Detailspalte::Aktionsinfo> Detailspalte::_aktionsinfo(const Quelle& artikel) {
  const std::optional<double> jetzt = zahl_von(artikel, u"letzter_preis"_s);
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // prices.
  if (!jetzt || !(*jetzt > 0.0)) return std::nullopt;
  std::optional<double> original;
  bool gefunden = false;
  for (const Zeile& feld : db->felder(id_von(artikel))) {
    // The comparison uses the stored name. The translated name that the field table shows would
    // fail to match in another language.
    if (text_von(feld, u"name"_s) != u"Originalpreis"_s) continue;
    gefunden = true;
    // The stored number is preferred; only if it is absent is the price parsed from the text that
    // was read.
    original = zahl_von(feld, u"letzte_zahl"_s);
    const QString wert = text_von(feld, u"letzter_wert"_s);
    if (!original && !wert.isEmpty()) original = price_parse::find_price(wert).betrag;
    // The first field of that name decides, even if it yields no price.
    break;
  }
  // The margin of 0.001 keeps rounding noise between two equal prices from counting as an offer.
  // As the original is above a positive price here, the division below cannot be by zero.
  if (!gefunden || !original || !(*original > *jetzt + 0.001)) return std::nullopt;
  return Aktionsinfo{*original, *jetzt, (*original - *jetzt) / *original * 100.0};
}

void Detailspalte::_aktion_anzeigen(const Quelle& artikel) {
  const std::optional<Aktionsinfo> aktion = _aktionsinfo(artikel);
  if (!aktion) {
    aktionszeile->clear();
    aktionszeile->hide();
    return;
  }
  // A source without a stored currency is shown in euros.
  QString waehrung = text_von(artikel, u"letzte_waehrung"_s);
  if (waehrung.isEmpty()) waehrung = u8("€");
  // Six places first, so a binary fraction just below a half (20.00 → 17.30 is 13.4999…) rounds
  // as the half it stands for.
  const QString prozent =
      QString::number(static_cast<qint64>(zahltext::runden_ganz(zahltext::runden(aktion->prozent, 6))));
  aktionszeile->setText(t(u"· Aktion: {jetzt} statt {orig}  (−{proz} %)"_s)
                            .replace(u"{jetzt}"_s, price_parse::format_de(aktion->jetzt) + u' ' + waehrung)
                            .replace(u"{orig}"_s, price_parse::format_de(aktion->original))
                            .replace(u"{proz}"_s, prozent));
  aktionszeile->setStyleSheet(u"color: %1; font-weight: 600; padding-top: 4px;"_s.arg(farben.gut));
  aktionszeile->show();
}

// ---- product image ---------------------------------------------------------------------------

std::pair<QString, QString> Detailspalte::_bildquelle(const Quelle& artikel) {
  // The second part of the result is filled only for a borrowed image; _bild_zeigen then names the
  // shop it came from in the tooltip. An image of the source itself needs no such note.
  const QString eigene = text_von(artikel, u"bild_url"_s);
  if (!texte::ist_leer(eigene)) return {eigene, QString()};
  // Images are borrowed from other sources only in the group view, where the row stands for all of
  // them.
  if (_anbindung.ansicht() != u"gruppe"_s) return {};
  std::vector<Quelle> quellen = db->quellen_der_nummer(text_von(artikel, u"eigene_nummer"_s));
  // With one source or none there is nobody to borrow from: that one source is the article itself,
  // whose image was just found blank.
  if (quellen.size() <= 1) return {};
  // Cheapest read price first (price × pack factor of sources read "ok"), the rest after, each
  // part in id order.
  auto preis = [](const Quelle& quelle) -> std::optional<double> {
    // Only a price whose last read went well takes part. The pack factor makes the sources
    // comparable: 4.00 with factor 3 ranks as 12.00, behind a source at 10.00 with factor 1.
    const std::optional<double> letzter = zahl_von(quelle, u"letzter_preis"_s);
    if (!letzter || text_von(quelle, u"letzter_status"_s) != u"ok"_s) return std::nullopt;
    return *letzter * faktor_von(quelle);
  };
  std::stable_sort(quellen.begin(), quellen.end(), [&](const Quelle& a, const Quelle& b) {
    const std::optional<double> pa = preis(a), pb = preis(b);
    // A source with a price goes before one without. If both have none, the next line returns
    // false in either direction, so they count as equal and the stable sort keeps their order.
    if (pa.has_value() != pb.has_value()) return pa.has_value();
    return pa && *pa < *pb;
  });
  // The ranking only sets the order of asking: the cheapest source that has an image wins, and
  // cheaper ones without an image are passed over.
  for (const Quelle& quelle : quellen) {
    const QString adresse = text_von(quelle, u"bild_url"_s);
    if (!texte::ist_leer(adresse)) return {adresse, db::domain_von(text_von(quelle, u"url"_s))};
  }
  return {};
}

// Resets the whole image state first and then takes one of three ways: no address, a file already
// held locally, or a delayed load through _bild_nachladen. Without the reset, the last article's
// picture, click target or popup would outlive the change of selection.
void Detailspalte::_bild_zeigen(const QString& adresse, const QString& herkunft) {
  artikelbild->clear();
  // An empty path also makes the small image unresponsive, since _bild_klick does nothing without
  // one.
  _bild_pfad.clear();
  // A pending load belongs to the article shown before; it must not land on this one.
  _bild_gewuenscht.clear();
  artikelbild->setCursor(Qt::ArrowCursor);
  // The open popup still shows the previous article, so it is closed along with the change.
  if (_bildfenster) {
    _bildfenster->close();
    _bildfenster = nullptr;
  }
  QString hinweis = adresse;
  if (!herkunft.isEmpty()) hinweis = t(u"Produktbild von {shop}"_s).replace(u"{shop}"_s, herkunft) + u'\n' + adresse;
  artikelbild->setToolTip(layouthilfe::tipp(hinweis));
  if (adresse.isEmpty()) {
    artikelbild->setText(t(u"kein\nBild"_s));
    return;
  }
  // A file already present is shown at once, without the delay and without the "lädt …" text.
  if (const std::optional<QString> pfad = bilder::vorhanden(adresse)) {
    _bild_setzen(*pfad);
    return;
  }
  artikelbild->setText(t(u"lädt …"_s));
  // The wanted address serves as the ticket of this load: _bild_nachladen acts only while it is
  // unchanged. It must be set before the timer can fire.
  _bild_gewuenscht = adresse;
  // With this object as the timer's context, Qt drops the call if the pane is destroyed within the
  // delay.
  QTimer::singleShot(BILD_VERZUG_MS, this, _sicher([this, adresse] { _bild_nachladen(adresse); }));
}

void Detailspalte::_bild_nachladen(const QString& adresse) {
  // Outdated timers end here. If article A and then B are chosen within 60 ms, A's timer finds B's
  // address wanted and fetches nothing, so running quickly through the list does not load every
  // image passed.
  if (adresse.isEmpty() || _bild_gewuenscht != adresse) return;
  const std::optional<QString> pfad = bilder::holen(adresse);
  if (_bild_gewuenscht != adresse) return;  // another article was chosen meanwhile
  if (pfad) {
    _bild_setzen(*pfad);
  } else {
    artikelbild->clear();
    artikelbild->setText(t(u"kein\nBild"_s));
  }
}

// Takes a local file, not an address. The path is remembered only after the file has proved
// readable, so a click has a real image behind it; an unreadable file looks the same as no image.
void Detailspalte::_bild_setzen(const QString& pfad) {
  const QPixmap bild(pfad);
  artikelbild->clear();
  if (bild.isNull()) {
    artikelbild->setText(t(u"kein\nBild"_s));
    _bild_pfad.clear();
    artikelbild->setCursor(Qt::ArrowCursor);
    return;
  }
  // The label is 76 px wide, which leaves 68 px for the picture and 4 px of air on each side. The
  // aspect ratio is kept, so 1200 × 600 becomes 68 × 34.
  const int kante = artikelbild->width() - 8;
  artikelbild->setPixmap(bild.scaled(kante, kante, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  _bild_pfad = pfad;
  artikelbild->setCursor(Qt::PointingHandCursor);
}

// Works as a switch: a visible popup is closed, otherwise a new one is opened. Without a loaded
// image the click has no effect.
void Detailspalte::_bild_klick(QMouseEvent*) {
  if (_bildfenster && _bildfenster->isVisible()) {
    _bildfenster->close();
    _bildfenster = nullptr;
    return;
  }
  if (_bild_pfad.isEmpty()) return;
  // Reads the file again, because the label holds only the version shrunk to 68 px, which would be
  // blurred when enlarged.
  const QPixmap bild(_bild_pfad);
  if (bild.isNull()) return;

  QScreen* schirm = artikelbild->screen() ? artikelbild->screen() : QGuiApplication::primaryScreen();
  // The fixed rectangle only stands in when no screen can be found, so that the calculations below
  // have something to work with.
  const QRect platz = schirm ? schirm->availableGeometry() : QRect(0, 0, 1600, 1000);
  // At most 560 px, less on a low screen so that frame and margins fit: 650 px of usable height
  // gives 510.
  const int kante = std::min(560, platz.height() - 140);

  auto* fenster = new Bildfenster(_fenster, artikelbild);
  fenster->setPixmap(bild.scaled(kante, kante, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  fenster->setAlignment(Qt::AlignCenter);
  fenster->setStyleSheet(u"background: %1; border: 1px solid %2; padding: 10px;"_s.arg(farben.flaeche, farben.rand));
  fenster->setToolTip(t(u"Zum Schließen klicken"_s));
  // Not adjustSize, which keeps a window within two thirds of the screen; the style sheet's
  // padding and border count for the size once polished.
  fenster->ensurePolished();
  fenster->resize(fenster->sizeHint());

  // Beside the small image, kept 8 px inside the screen; placed once shown, when the frame
  // the window system adds is known.
  _bildfenster = fenster;
  fenster->show();
  const QSize aussen = fenster->frameGeometry().size();
  // The starting point is 10 px to the right of the small image, level with its top; the next two
  // lines push it back if it would leave the screen.
  QPoint ort = artikelbild->mapToGlobal(QPoint(artikelbild->width(), 0)) + QPoint(10, 0);
  // QRect::right() is the last pixel inside, hence the + 1. On a screen of 1920 px starting at 0,
  // a popup 582 px wide gets at most x = 1919 + 1 − 8 − 582 = 1330.
  ort.setX(std::min(ort.x(), platz.right() + 1 - 8 - aussen.width()));
  // The upper limit is applied last and therefore wins: a popup taller than the screen begins at
  // the top margin and runs out at the bottom.
  ort.setY(std::max(platz.top() + 8, std::min(ort.y(), platz.bottom() + 1 - 8 - aussen.height())));
  fenster->move(ort);
}

// ---- sources, evidence -----------------------------------------------------------------------

void Detailspalte::_quellen_anzeigen(const std::vector<qint64>& artikel_ids) {
  // One row of the table before it is drawn. An empty vergleich means that the source has no
  // price; it is kept apart from 0 because the sorting depends on it.
  struct Eintrag {
    Quelle zeile;
    std::optional<double> vergleich;
    QString domain;
  };
  std::vector<Eintrag> eintraege;
  // Sources that are gone from the store meanwhile are dropped without a row.
  for (qint64 id : artikel_ids)
    if (std::optional<Quelle> zeile = db->artikel(id)) eintraege.push_back({std::move(*zeile), std::nullopt, {}});
  // One tax rate, that of the first source, is used for the whole table. The 19.0 is only there to
  // give the variable a value: without sources the loop below does not run.
  const double mwst = eintraege.empty() ? 19.0 : db->_mwst_effektiv(eintraege.front().zeile);
  for (Eintrag& eintrag : eintraege) {
    const QString url = text_von(eintrag.zeile, u"url"_s);
    eintrag.domain = db::domain_von(url);
    // The pack factor is applied before the conversion to gross: 4.00 with factor 3 goes in as
    // 12.00. A source without a price keeps its empty comparison value.
    if (const std::optional<double> preis = zahl_von(eintrag.zeile, u"letzter_preis"_s)) {
      const QString basis = Datenbank::_wert(eintrag.zeile, u"quell_preisbasis"_s, u"auto"_s).text();
      eintrag.vergleich = db::preis_als_brutto(*preis * faktor_von(eintrag.zeile), basis, mwst, url);
    }
  }
  // Priced sources come first, cheapest on top. Equal prices, and the sources without any price,
  // are ordered by domain, so the table looks the same after every refresh.
  std::stable_sort(eintraege.begin(), eintraege.end(), [](const Eintrag& a, const Eintrag& b) {
    if (a.vergleich.has_value() != b.vergleich.has_value()) return a.vergleich.has_value();
    if (a.vergleich && *a.vergleich != *b.vergleich) return *a.vergleich < *b.vergleich;
    return a.domain < b.domain;
  });

  const QString heim = _anbindung.heim_waehrung();
  const QColor fehlerfarbe(farben.fehler);
  quellentabelle->setRowCount(static_cast<int>(eintraege.size()));
  int zeile = 0;
  for (const Eintrag& eintrag : eintraege) {
    const Quelle& quelle = eintrag.zeile;
    QString waehrung = text_von(quelle, u"letzte_waehrung"_s);
    QString status = text_von(quelle, u"letzter_status"_s);
    // A source without a status is treated as new, which keeps it out of the error colour below.
    if (status.isEmpty()) status = u"neu"_s;
    const QString pruefung = text_von(quelle, u"letzte_pruefung"_s);

    QString hinweis = t(u"Markt / Profil: {profil}\nLetzte Abfrage: {zeit}"_s)
                          .replace(u"{profil}"_s, Datenbank::profil_von(quelle))
                          .replace(u"{zeit}"_s, pruefung.isEmpty() ? t(u"noch nicht abgefragt"_s) : pruefung);
    // The tooltip shows both figures because they may differ: the price as read, without pack
    // factor, and the gross value that the sorting used.
    if (const std::optional<double> gelesen = zahl_von(quelle, u"letzter_preis"_s); gelesen && eintrag.vergleich) {
      const QString basis = Datenbank::_wert(quelle, u"quell_preisbasis"_s, u"auto"_s).text();
      hinweis += u'\n' + t(u"Gelesen"_s) + u": "_s + price_parse::format_de(gelesen) + u' ' +
                 (waehrung.isEmpty() ? heim : waehrung) + u" ("_s +
                 t(db::effektive_preisbasis(basis, text_von(quelle, u"url"_s))) + u')';
      hinweis += u'\n' + t(u"Vergleich brutto"_s) + u": "_s + price_parse::format_de(eintrag.vergleich) + u' ' + heim;
    }
    hinweis = layouthilfe::tipp(hinweis);

    auto* haendler = new QTableWidgetItem(eintrag.domain.isEmpty() ? strich() : eintrag.domain);
    auto* preis = new QTableWidgetItem(
        eintrag.vergleich ? price_parse::format_de(eintrag.vergleich) + u' ' + (waehrung.isEmpty() ? u8("€") : waehrung)
                          : strich());
    preis->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* zustand = new QTableWidgetItem(liste::status_mit_symbol(status));
    if (status != u"ok"_s && status != u"neu"_s) zustand->setForeground(fehlerfarbe);
    for (QTableWidgetItem* zelle : {haendler, preis, zustand}) zelle->setToolTip(hinweis);
    quellentabelle->setItem(zeile, 0, haendler);
    quellentabelle->setItem(zeile, 1, preis);
    quellentabelle->setItem(zeile, 2, zustand);
    ++zeile;
  }
  // Fitted only now, because the measure is taken from the filled cells.
  _quellenspalten_einpassen();
}

// Called after each filling and on each resize of the viewport. Columns 1 and 2 are set here;
// column 0 stretches over the rest and its calculated width only serves to share out the shortage.
void Detailspalte::_quellenspalten_einpassen() {
  if (!quellentabelle) return;
  QHeaderView* kopf = quellentabelle->horizontalHeader();
  if (kopf->count() != 3) return;
  // QTableView hides the measure of a column's cells; the item view base shows it.
  const QAbstractItemView* sicht = quellentabelle;
  const int platz = quellentabelle->viewport()->width();
  const int zeichen = quellentabelle->fontMetrics().averageCharWidth();
  // Each column asks for the larger of its widest cell and its title.
  std::array<int, 3> gewuenscht{};
  for (int spalte = 0; spalte < 3; ++spalte)
    gewuenscht[spalte] = std::max(sicht->sizeHintForColumn(spalte), kopf->sectionSizeHint(spalte));
  // The floors: the start of a retailer's name, the price whole (its title may be elided), the
  // state's sign and the start of its word.
  const std::array<int, 3> boden{std::min(gewuenscht[0], 12 * zeichen + 16),
                                 std::min(gewuenscht[1], std::max(sicht->sizeHintForColumn(1), 6 * zeichen + 16)),
                                 std::min(gewuenscht[2], 7 * zeichen + 16)};
  std::array<int, 3> breite = gewuenscht;
  const int summe = gewuenscht[0] + gewuenscht[1] + gewuenscht[2];
  const int spielraum = summe - boden[0] - boden[1] - boden[2];
  // Example: wishes of 200, 120 and 100 make 420, with floors of 100, 90 and 65 the slack is 165.
  // In 340 px of space 80 are missing, a share of 80 / 165 = 0.485, so the columns give up 49, 15
  // and 17 and become 151, 105 and 83, together 339.
  if (summe > platz) {
    // Every column gives way in proportion to what it can give, down to its floor at most.
    const double anteil = spielraum > 0 ? std::min(1.0, double(summe - platz) / spielraum) : 1.0;
    // Rounding the reduction up keeps the sum within the space; rounding down could leave it a
    // pixel or two too wide.
    for (int spalte = 0; spalte < 3; ++spalte)
      breite[spalte] = gewuenscht[spalte] - static_cast<int>(std::ceil((gewuenscht[spalte] - boden[spalte]) * anteil));
  }
  // The retailer column stretches over what is left.
  kopf->resizeSection(1, breite[1]);
  kopf->resizeSection(2, breite[2]);
  quellentabelle->horizontalScrollBar()->setValue(0);
}

void Detailspalte::_feldspalten_einpassen() {
  if (!feldtabelle || feldtabelle->columnCount() != 2) return;
  // The names take what they need, but never more than two fifths of the width (a longer
  // name is elided, whole in its tooltip): the values are what the card is read for.
  const QAbstractItemView* sicht = feldtabelle;
  QHeaderView* kopf = feldtabelle->horizontalHeader();
  const int platz = feldtabelle->viewport()->width();
  const int gewuenscht = std::max(sicht->sizeHintForColumn(0), kopf->sectionSizeHint(0));
  // Floor of about eight letters plus 16 px; a name column that needs less than that gets just
  // what it needs.
  const int boden = std::min(gewuenscht, 8 * feldtabelle->fontMetrics().averageCharWidth() + 16);
  // With a wish of 150 px and a floor of 72, a table of 300 px gives the names 120, two fifths. At
  // 150 px two fifths would be 60, so the floor of 72 wins.
  kopf->resizeSection(0, std::max(boden, std::min(gewuenscht, platz * 2 / 5)));
  feldtabelle->horizontalScrollBar()->setValue(0);
}

void Detailspalte::_preisbeleg_knopf_aktualisieren(const std::vector<qint64>& artikel_ids) {
  // An empty selection is not sent to the store. Duplicates are removed here as well, so the count
  // does not depend on the caller having done it.
  const qint64 anzahl = artikel_ids.empty() ? 0 : db->preisbelege_anzahl(einmal(artikel_ids));
  btn_preisbelege->setEnabled(anzahl > 0);
  btn_preisbelege->setText(anzahl > 0 ? t(u"Nachweise ({anzahl})"_s).replace(u"{anzahl}"_s, QString::number(anzahl))
                                      : t(u"Nachweise"_s));
  QString hinweis = t(u"Gespeicherte Text- und Seitenbildnachweise von Preisänderungen anzeigen"_s);
  if (anzahl == 0 && !artikel_ids.empty()) {
    // A disabled button says why: nothing is stored yet, and whether anything will be.
    hinweis = t(u"Für die Auswahl liegen noch keine Nachweise vor."_s) + u'\n' +
              (db->einstellung(einstellungstabelle::preisbeleg_modus) == u"aus"_s
                   ? t(u"Nachweise werden erst gespeichert, wenn sie in den Einstellungen eingeschaltet sind."_s)
                   : t(u"Sie entstehen, sobald sich ein Preis bei einer Abfrage deutlich ändert."_s));
  }
  btn_preisbelege->setToolTip(hinweis);
}

// Reads the selection anew at the click instead of keeping the one from the last refresh, so the
// dialog shows what is marked now.
void Detailspalte::preisbelege_zeigen() {
  if (!_anbindung.datenbank_offen()) return;
  const std::vector<qint64> ids = einmal(_anbindung.markierte_ids());
  if (ids.empty()) return;
  // The dialog lives on the stack and ends with this method, so dialog_ausfuehren has to run it to
  // its close before returning.
  PreisbelegeDialog dialog(db.get(), ids, _fenster);
  _anbindung.dialog_ausfuehren(dialog);
}

// ---- price history ---------------------------------------------------------------------------

void Detailspalte::_verlauf_zeichnen(const Quelle& artikel, bool nur_quelle) {
  // No value, as with the entry "alles", becomes an empty optional: the history is then read
  // without a limit in days.
  const QVariant tage_wert = zeitraumwahl->currentData();
  const std::optional<int> tage = tage_wert.isValid() && !tage_wert.isNull() ? std::optional<int>(tage_wert.toInt())
                                                                             : std::nullopt;
  const qint64 id = id_von(artikel);
  const QString nummer = text_von(artikel, u"eigene_nummer"_s);
  // Either the line of this one source, or the series of all sources that carry the same own
  // number.
  const Preisreihen reihen = nur_quelle ? db->verlauf_einzeln(id, tage) : db->verlauf_gruppe(nummer, tage);

  // The own sales price is handed to the chart as a gross value, taken as gross already unless the
  // row says otherwise. Without an own price the optional stays empty.
  std::optional<double> eigener;
  if (const std::optional<double> vk = zahl_von(artikel, u"eigener_preis"_s)) {
    const QString basis = Datenbank::_wert(artikel, u"vk_preisbasis"_s, u"brutto"_s).text();
    eigener = db::preis_als_brutto(*vk, basis, db->_mwst_effektiv(artikel));
  }
  diagramm->setzen(reihen, eigener);

  spannenanzeige->setTextFormat(Qt::PlainText);  // series names carry source names
  if (nur_quelle) {
    // A single source has one series at most of interest here. If the period holds no data, an
    // empty series is passed on, so the caption is still formed for the shop.
    const Preisreihe reihe = reihen.empty() ? Preisreihe{} : reihen.begin()->second;
    spannenanzeige->setText(verlaufsdiagramm::spanne_einzeln(db::domain_von(text_von(artikel, u"url"_s)), reihe));
    return;
  }
  // The evaluation uses the same period as the chart, so the caption and the drawn lines speak of
  // the same days.
  spannenanzeige->setText(
      verlaufsdiagramm::spanne_gruppe(db->spanne_auswerten(nummer, tage), zeitraumwahl->currentText()));
}

// ---- plausibility panel ----------------------------------------------------------------------

void Detailspalte::pruefungen_anzeigen(const std::vector<Quelle>* alle_quellen) {
  // Nothing to do before pruefbereich_bauen has run or while the store is closed. The list of
  // sources may be null; _befunde then reads the sources itself when it needs them.
  if (!pruefliste || !_anbindung.datenbank_offen()) return;
  _layout_leeren(pruefliste);
  std::vector<Befund> befunde = _befunde(alle_quellen);
  // The panel shows one reassuring line instead of staying blank. Its level "gut" is left out of
  // the count below, so the button carries no number in that case.
  if (befunde.empty())
    befunde.push_back({u"gut"_s, t(u"Nichts zu beanstanden"_s), t(u"Alle Werte sind aktuell und unauffällig."_s), {}});
  for (const Befund& befund : befunde)
    pruefliste->addLayout(_befundzeile(befund.schwere, befund.titel, befund.text, befund.zeit));
  _plausi_warnungen = static_cast<int>(
      std::count_if(befunde.begin(), befunde.end(), [](const Befund& befund) { return befund.schwere != u"gut"_s; }));
  // Follows the counting, because the caption of the button is built from _plausi_warnungen.
  _plausi_knopf_setzen();
}

std::vector<Detailspalte::Befund> Detailspalte::_befunde(const std::vector<Quelle>* alle_quellen) {
  // Kept per mark of the store: every list load, each keystroke, hands over the same sources
  // again.
  const Verbindung::Stand stand = db->con.stand();
  // The stock is valid for one store object at one state of its data. Comparing the store as well
  // prevents the findings of one database from being shown for another whose state happens to be
  // equal.
  if (!_pruefvorrat || !_pruefvorrat->gilt_fuer(db.get(), stand)) {
    auto neu = std::make_shared<Pruefvorrat>();
    // Lives only inside this block, and alle_quellen may point to it. Everything that needs the
    // sources must therefore happen here; after the block the pointer must not be used.
    std::vector<Quelle> gelesen;
    if (!alle_quellen) {
      gelesen = db->alle_artikel();
      alle_quellen = &gelesen;
    }
    neu->bauen(*db, *alle_quellen);
    // No price location: the sources that the step bar's second stage counts.
    neu->ohne_preisstelle = _anbindung.ohne_preisstelle(alle_quellen);
    neu->datenbank = db.get();
    neu->stand = stand;
    // Swapped in only when complete, so an exception while building leaves the previous stock
    // whole.
    _pruefvorrat = std::move(neu);
  }
  const Pruefvorrat& vorrat = *_pruefvorrat;
  // The panel lists the findings in the order they are added here: the two errors first, then the
  // two warnings.
  std::vector<Befund> befunde;

  // One article is named and the others are only counted: with three striking changes the text
  // ends in "und 2 weitere".
  if (vorrat.preis_auffaellig > 0) {
    QString text = vorrat.preis_name + u": "_s + liste::prozent_de(vorrat.preis_aenderung, true);
    if (vorrat.preis_auffaellig > 1)
      text += t(u" und {zahl} weitere"_s).replace(u"{zahl}"_s, QString::number(vorrat.preis_auffaellig - 1));
    befunde.push_back(
        {u"fehler"_s, t(u"Ungewöhnliche Preisänderung"_s), text, _uhrzeit(vorrat.preis_zeitpunkt)});
  }

  if (vorrat.lesefehler > 0) {
    Befund befund{u"fehler"_s, {}, {}, _uhrzeit(vorrat.fehler_zeitpunkt)};
    const QString domain = vorrat.fehler_domain.isEmpty() ? strich() : vorrat.fehler_domain;
    // Several failures share one finding that names the oldest; a single failure is named in the
    // title and explained by its status. Both say whether an earlier price is still being shown.
    if (vorrat.lesefehler > 1) {
      befund.titel = t(u"Lesefehler bei {zahl} Quellen"_s).replace(u"{zahl}"_s, QString::number(vorrat.lesefehler));
      befund.text = t(u"Letzte Abfrage ohne Preis – gezeigt werden früher gelesene Preise."_s) + u' ' +
                    (vorrat.fehler_preis_vom.isEmpty()
                         ? t(u"Älteste: {domain}, noch ohne gelesenen Preis."_s).replace(u"{domain}"_s, domain)
                         : t(u"Älteste: {domain}, Preis vom {datum}."_s)
                               .replace(u"{domain}"_s, domain)
                               .replace(u"{datum}"_s, vorrat.fehler_preis_vom));
    } else {
      befund.titel = t(u"Lesefehler bei {domain}"_s).replace(u"{domain}"_s, domain);
      befund.text = t(u"Letzte Abfrage: {status}."_s).replace(u"{status}"_s, vorrat.fehler_status);
      if (!vorrat.fehler_preis_vom.isEmpty())
        befund.text += u' ' + t(u"Gezeigt wird der Preis vom {datum}."_s).replace(u"{datum}"_s, vorrat.fehler_preis_vom);
    }
    befunde.push_back(befund);
  }

  // More than 24 hours ago: strictly before now minus a day.
  const qint64 jetzt = zeit::jetzt().toSecsSinceEpoch();
  // The binary search needs the times in ascending order. It runs on every call although the rest
  // is kept, since a gap opens merely by time passing, without a change in the store. At 1,000,000
  // the limit is 913,600: a query at 913,599 counts, one at 913,600 does not.
  const auto grenze = std::lower_bound(vorrat.abfragen.begin(), vorrat.abfragen.end(), jetzt - DATENLUECKE_S);
  const auto luecken = std::distance(vorrat.abfragen.begin(), grenze);
  if (luecken > 0) {
    // The first entry is the oldest. Whole hours are counted and the rest is cut off: 100,000
    // seconds show as 27.
    const QString stunden = QString::number((jetzt - vorrat.abfragen.front()) / 3600);
    Befund befund{u"warnung"_s, {}, {}, _uhrzeit(vorrat.aelteste_zeitpunkt)};
    if (luecken > 1) {
      befund.titel = t(u"Datenlücke bei {zahl} Artikeln"_s).replace(u"{zahl}"_s, QString::number(luecken));
      befund.text = t(u"Seit über 24 Std. kein frischer Preis. Älteste: {domain}, vor {zahl} Std."_s)
                        .replace(u"{domain}"_s, vorrat.aelteste_domain)
                        .replace(u"{zahl}"_s, stunden);
    } else {
      befund.titel = t(u"Datenlücke bei "_s) + vorrat.aelteste_domain;
      befund.text = t(u"Letzter Preis vor {zahl} Std."_s).replace(u"{zahl}"_s, stunden);
    }
    befunde.push_back(befund);
  }

  if (vorrat.ohne_preisstelle > 0)
    befunde.push_back({u"warnung"_s, t(u"Ohne Preisstelle"_s),
                       vorrat.ohne_preisstelle == 1
                           ? t(u"Ein Artikel weiß nicht, wo der Preis steht."_s)
                           : t(u"{zahl} Artikel wissen nicht, wo der Preis steht."_s)
                                 .replace(u"{zahl}"_s, QString::number(vorrat.ohne_preisstelle)),
                       {}});
  return befunde;
}

// Gives only the time of day. An unreadable or empty timestamp becomes an empty text, for which
// _befundzeile leaves out the clock.
QString Detailspalte::_uhrzeit(const QString& zeitpunkt) {
  const std::optional<QDateTime> gelesen = zeit::lesen(zeitpunkt);
  return gelesen ? gelesen->toString(u"HH:mm"_s) : QString();
}

// Builds one row of icon, title over text, and optional time. The layout has no parent until
// pruefliste takes it in; its nested parts are the reason why _layout_leeren works recursively.
QHBoxLayout* Detailspalte::_befundzeile(const QString& schwere, const QString& titel, const QString& text,
                                         const QString& zeitpunkt) {
  // The level doubles as the name of its colour. A level without a colour of its own gets the
  // quiet text colour.
  QString farbe = farben.wert(schwere);
  if (farbe.isEmpty()) farbe = farben.schrift_leise;
  auto* zeile = new QHBoxLayout;
  zeile->setSpacing(9);

  auto* zeichen = new QLabel;
  zeichen->setFixedSize(17, 17);
  zeichen->setPixmap(symbole::symbol(u"pruefung"_s, farbe, 17).pixmap(17, 17));
  zeile->addWidget(zeichen, 0, Qt::AlignTop);

  auto* spalte = new QVBoxLayout;
  spalte->setSpacing(1);
  auto* kopf = new QLabel(titel);
  // Titles can contain shop domains and are shown letter by letter.
  kopf->setTextFormat(Qt::PlainText);
  kopf->setWordWrap(true);
  kopf->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  spalte->addWidget(kopf);
  spalte->addWidget(picker::beschriftung(text, u"hinweis"_s));
  zeile->addLayout(spalte, 1);

  if (!zeitpunkt.isEmpty()) {
    QLabel* uhr = picker::beschriftung(zeitpunkt, u"hinweis"_s);
    uhr->setWordWrap(false);
    uhr->setAlignment(Qt::AlignRight | Qt::AlignTop);
    zeile->addWidget(uhr, 0, Qt::AlignRight | Qt::AlignTop);
  }
  return zeile;
}

// Empties the layout but keeps it, so that new rows can be added at once. A null layout is
// ignored.
void Detailspalte::_layout_leeren(QLayout* layout) {
  if (!layout) return;
  // Recursively: labels of nested rows would otherwise stay and lie over the new rows.
  while (QLayoutItem* eintrag = layout->takeAt(0)) {
    if (QWidget* widget = eintrag->widget()) {
      // deleteLater takes effect only when control is back in the event loop. Hiding the widget
      // and detaching it from the card removes it from view now, before the new rows are drawn.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
      // takeAt hands the item over to the caller. Deleting it does not delete the widget, which is
      // taken care of separately above.
      delete eintrag;
    } else if (QLayout* innen = eintrag->layout()) {
      _layout_leeren(innen);
      innen->setParent(nullptr);
      innen->deleteLater();  // the item is the layout itself
    } else {
      // What is left are spacers, which belong to nobody once they are taken out.
      delete eintrag;
    }
  }
}

// The single place that sets caption and colour, from two inputs: whether the panel is open and
// how many findings there are. It has to run after a change of either.
void Detailspalte::_plausi_knopf_setzen() {
  if (!btn_plausi) return;
  // isHidden and not isVisible: the latter is also false while the window around the panel is not
  // shown, which would give an open panel the wrong arrow.
  const bool offen = pruef_rolle && !pruef_rolle->isHidden();
  QString text = (offen ? u8("▾ ") : u8("▴ ")) + t(u"Plausibilität"_s);
  if (_plausi_warnungen > 0) text += u"  ("_s + QString::number(_plausi_warnungen) + u')';
  btn_plausi->setText(text);
  // The warning colour is only used while the panel is closed, when the button is the only hint.
  // Three findings then read "▴ Plausibilität  (3)"; once open, the rows speak for themselves.
  btn_plausi->setStyleSheet(_plausi_warnungen > 0 && !offen ? u"color: %1; font-weight: 600;"_s.arg(farben.warnung)
                                                             : QString());
}

// Reached from the button as well as by a direct call. In the second case the button's checked
// state is brought into line here.
void Detailspalte::_plausi_umschalten(bool an) {
  if (pruef_rolle) pruef_rolle->setVisible(an);
  if (btn_plausi && btn_plausi->isChecked() != an) {
    // Without the blocker setChecked would emit toggled and call this method a second time.
    const QSignalBlocker ruhe(btn_plausi);
    btn_plausi->setChecked(an);
  }
  _plausi_knopf_setzen();
}

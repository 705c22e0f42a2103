// The article list's widgets: the filter bar, the table with its header, the zoom controls,
// and the connections between them and the list.

#include "artikelliste.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "db.h"
#include "einstellungstabelle.h"
#include "layouthilfe.h"
#include "listentabelle.h"
#include "listenvokabular.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Tens, an exact half going to the even ten (75 and 85 both give 80), clamped to the zoom range.
int zoom_runden(qint64 prozent) {
  // Dividing first turns a rounding to whole numbers into a rounding to tens: 84 becomes 8.4, then
  // 8, and the next line makes 80 of it.
  const double zehner = zahltext::runden_ganz(static_cast<double>(prozent) / 10.0);
  // The clamp works on double and comes before the cast, so a huge number from the stored setting
  // cannot overflow int: by then it has shrunk to ZOOM_MAX.
  const double begrenzt = std::clamp(zehner * 10.0, double(ZoomTabelle::ZOOM_MIN), double(ZoomTabelle::ZOOM_MAX));
  return static_cast<int>(begrenzt);
}

}  // namespace

// Builds the bar and fills the member pointers but connects nothing; verbinden() does that later.
// The returned widget has no parent yet, so the caller has to place it. zusatz may be null;
// otherwise it goes between the stretch and the counter.
QWidget* Artikelliste::filterleiste_bauen(QWidget* zusatz) {
  filterleiste = new QWidget;
  auto* spalte = new QVBoxLayout(filterleiste);
  spalte->setContentsMargins(0, 8, 0, 2);
  spalte->setSpacing(0);

  auto* zeile = new Flussbereich(nullptr, 0, 8);
  filterzeichen = new QLabel;
  filterzeichen->setFixedSize(20, 20);
  filterzeichen->setToolTip(t(u"Filter"_s));
  zeile->addWidget(filterzeichen);

  suche = new QLineEdit;
  suche->setPlaceholderText(t(u"Suchen und Enter für mehrere Begriffe (Nummer, Bezeichnung …) …"_s));
  suche->setClearButtonEnabled(true);
  suche->setMinimumWidth(220);
  zeile->addWidget(suche);

  filter_shop = new QComboBox;
  filter_shop->setMinimumWidth(140);
  filter_shop->setToolTip(t(u"Nur Artikel eines bestimmten Händlers anzeigen"_s));
  filter_bereich = new QComboBox;
  filter_bereich->setMinimumWidth(130);
  ansichtswahl = new QComboBox;
  // The visible text is translated, the second argument is the fixed key behind it.
  // filteransicht_anwenden() looks the entry up by this key, so a renamed key would make views
  // saved with the old one fall back to the first entry.
  ansichtswahl->addItem(t(u"Zusammengefasst"_s), u"gruppe"_s);
  ansichtswahl->addItem(t(u"Einzelne Quellen"_s), u"einzeln"_s);
  ansichtswahl->setMinimumWidth(160);
  ansichtswahl->setToolTip(t(u"Zusammengefasst: eine Zeile je eigener Artikelnummer, mit\n"
                                "günstigstem Händler, Preisspanne und Abstand zum eigenen VK."_s));
  filter_profil = new QComboBox;
  filter_profil->setMinimumWidth(140);
  filter_profil->setToolTip(t(u"Nur Artikel eines bestimmten Marktprofils"_s));
  filter_zustand = new QComboBox;
  filter_zustand->setMinimumWidth(165);
  // The neutral entry has an empty key and must stay first: resetting the filters picks index 0,
  // and _filterchips_aktualisieren() makes no chip for an empty key.
  filter_zustand->addItem(t(u"Alle Zustände"_s), QString());
  filter_zustand->addItem(t(u"Nur geänderte"_s), u"geaendert"_s);
  filter_zustand->addItem(t(u"Nur auffällige"_s), u"pruefen"_s);
  filter_zustand->addItem(t(u"Nur mit Problemen"_s), u"fehler"_s);
  filter_zustand->addItem(t(u"Offen / nicht geprüft"_s), u"unmarkiert"_s);
  filter_zustand->setToolTip(t(u"Zeigt fehlende oder nur teilweise zugeordnete Felder sowie Vorlagen, die auf der "
                                  "Artikelseite nicht bestätigt werden konnten."_s));
  for (QComboBox* feld : {filter_shop, filter_bereich, ansichtswahl, filter_profil, filter_zustand}) {
    feld->setMaximumWidth(180);
    zeile->addWidget(feld);
  }
  theme::klappliste_einrichten(filter_shop, filter_bereich, ansichtswahl, filter_profil, filter_zustand);

  btn_filter_weg = new QPushButton(t(u"Zurücksetzen"_s));
  btn_filter_weg->setToolTip(t(u"Alle Filter und die Suche leeren"_s));
  zeile->addWidget(btn_filter_weg);
  btn_filter_ansichten = new QPushButton(t(u"Ansichten  ▾"_s));
  btn_filter_ansichten->setToolTip(t(u"Aktuelle Filter speichern oder eine gespeicherte Ansicht öffnen"_s));
  zeile->addWidget(btn_filter_ansichten);
  zeile->addStretch();
  if (zusatz) zeile->addWidget(zusatz);
  zaehler = new QLabel;
  zaehler->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(zaehler);
  spalte->addWidget(zeile);

  filterchips = new Flussbereich(nullptr, 0, 6);
  // Stays hidden until _filterchips_aktualisieren() has a chip to show, so an unfiltered list has
  // no empty strip above it.
  filterchips->hide();
  spalte->addWidget(filterchips);
  return filterleiste;
}

// Has to run before zoom_bauen() and verbinden(), which both use tabelle without checking it for
// null.
ZoomTabelle* Artikelliste::tabelle_bauen() {
  const QStringList& spalten = liste::SPALTEN();
  tabelle = new ZoomTabelle(0, static_cast<int>(spalten.size()));
  // The view is handed over as a callback, not as a value, because the user can switch it after
  // the table has been built.
  _listenspalten = std::make_unique<Listenspalten>(*_db, *tabelle, [this] { return _ansicht(); });
  tabelle->setHorizontalHeaderLabels(spalten);
  // Cells are selected singly, not as whole rows, so that a column or a block can be copied.
  // Commands that need rows get them from _ausgewaehlte_zeilen(), which reduces the cells to their
  // rows.
  tabelle->setSelectionBehavior(QAbstractItemView::SelectItems);
  tabelle->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->setAlternatingRowColors(false);
  tabelle->setShowGrid(true);
  // The header knows nothing of the rows: one callback toggles the check marks, the other returns
  // their overall state.
  auto* kopf = new AuswahlKopf(
      Qt::Horizontal, tabelle, [this] { _alle_umschalten(); }, [this] { return _haken_gesamtzustand(); }, _farben);
  // The labels set above survive the exchange, since QTableWidget keeps them in its model and not
  // in the header view. The exchange must come before verbinden(), which connects to whatever
  // header the table has then.
  tabelle->setHorizontalHeader(kopf);
  _haken_delegate = new HakenDelegate(_farben, tabelle);
  tabelle->setItemDelegateForColumn(liste::SPALTE_HAKEN, _haken_delegate);
  tabelle->verticalHeader()->hide();
  tabelle->verticalHeader()->setDefaultSectionSize(34);
  kopf->setSectionsClickable(true);
  kopf->setSectionsMovable(true);  // the check column is put back by the column state when moved
  kopf->setToolTip(t(u"Auf eine Überschrift klicken wählt die ganze Spalte aus – mit Strg+C lässt sie sich kopieren."_s) +
                   u'\n' + t(u"Rechtsklick auf die Überschrift: Spalten ein- und ausblenden."_s) + u'\n' +
                   t(u"Rechtsklick auf eine Zeile: bearbeiten, Quelle, Markt, löschen."_s));
  // With this policy Qt emits customContextMenuRequested; verbinden() connects the header's signal
  // to spaltenmenue().
  kopf->setContextMenuPolicy(Qt::CustomContextMenu);
  tabelle->setContextMenuPolicy(Qt::CustomContextMenu);
  return tabelle;
}

// Appends the controls to the caller's row and applies the stored zoom at once, so the table must
// exist and _db must be readable.
void Artikelliste::zoom_bauen(QHBoxLayout* zeile) {
  zoom_minus = new QPushButton(u"−"_s);
  zoom_minus->setFixedSize(20, 20);
  zoom_minus->setProperty("rolle", u"zoomknopf"_s);
  zoom_minus->setToolTip(t(u"Artikelliste verkleinern"_s));
  zeile->addWidget(zoom_minus);
  listenzoom = new QSlider(Qt::Horizontal);
  listenzoom->setRange(ZoomTabelle::ZOOM_MIN, ZoomTabelle::ZOOM_MAX);
  // Steps of ten match what zoom_runden() lets through. Dragging can still stop in between, which
  // _listenzoom_setzen() evens out.
  listenzoom->setSingleStep(10);
  listenzoom->setPageStep(10);
  listenzoom->setFixedWidth(84);
  listenzoom->setToolTip(t(u"Größe der Artikelliste. Funktioniert auch mit Strg + Mausrad."_s));
  zeile->addWidget(listenzoom);
  zoom_plus = new QPushButton(u"+"_s);
  zoom_plus->setFixedSize(20, 20);
  zoom_plus->setProperty("rolle", u"zoomknopf"_s);
  zoom_plus->setToolTip(t(u"Artikelliste vergrößern"_s));
  zeile->addWidget(zoom_plus);
  listenzoom_text = new QLabel(u"100 %"_s);
  listenzoom_text->setMinimumWidth(34);
  listenzoom_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  listenzoom_text->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(listenzoom_text);

  // Before anything is connected, so nothing is saved.
  const int zoom = zoom_aus_einstellung(_db->einstellung_text(einstellungstabelle::listen_zoom));
  // The slider has no connection yet and passes nothing on, so the table and the label are set by
  // hand as well.
  listenzoom->setValue(zoom);
  tabelle->zoom_setzen(zoom);
  listenzoom_text->setText(QString::number(zoom) + u" %"_s);
}

// Text that is no whole number, empty text included, counts as 100. " 95 " is trimmed to 95,
// becomes 9.5 tens, rounds to the even 10 and gives 100.
int Artikelliste::zoom_aus_einstellung(const QString& text) {
  bool ok = false;
  const qint64 wert = texte::trimmen(text).toLongLong(&ok);
  return zoom_runden(ok ? wert : 100);
}

void Artikelliste::_listenzoom_setzen(int prozent) {
  const int wert = zoom_runden(prozent);
  // Dragging to 97 arrives here as 97 and rounds to 100. The slider is moved to 100, its
  // valueChanged calls this method again, and the second pass finds both equal and applies the
  // zoom. The first pass must return, or the work would be done twice.
  if (listenzoom->value() != wert) {
    listenzoom->setValue(wert);  // comes back here with the rounded value
    return;
  }
  tabelle->zoom_setzen(wert);
  listenzoom_text->setText(QString::number(wert) + u" %"_s);
  // start() on a running timer begins its interval anew, so the setting is not written for each
  // step of a drag.
  _zoom_speichertakt->start();
}

// To be called once, after the three building methods: a second call would double the connections
// and run the slots twice per signal.
void Artikelliste::verbinden() {
  const auto klick = [this](QPushButton* knopf_, std::function<void()> tun) {
    connect(knopf_, &QPushButton::clicked, this, _sicher(std::move(tun)));
  };
  klick(btn_filter_weg, [this] { filter_zuruecksetzen(); });
  klick(btn_filter_ansichten, [this] { filteransichten_menue(); });
  // currentIndexChanged also fires when code sets the index. Methods that change several boxes
  // therefore hold _filter_sperre and reload once afterwards.
  for (QComboBox* filter : {filter_shop, filter_bereich, filter_zustand, filter_profil})
    connect(filter, &QComboBox::currentIndexChanged, this, _sicher([this] { tabelle_laden(); }));
  connect(ansichtswahl, &QComboBox::currentIndexChanged, this, _sicher([this] { _ansicht_gewechselt(); }));
  connect(suche, &QLineEdit::textChanged, this, _sicher([this] { tabelle_laden(); }));
  connect(suche, &QLineEdit::returnPressed, this, _sicher([this] { _such_begriff_festschreiben(); }));

  // itemChanged fires for changes in other columns and for changes made by code too;
  // _haken_geaendert() sorts those out.
  connect(tabelle, &QTableWidget::itemChanged, this,
          _sicher([this](QTableWidgetItem* eintrag) { _haken_geaendert(eintrag); }));
  connect(tabelle, &QTableWidget::cellClicked, this,
          _sicher([this](int zeile, int spalte) { gruppe_umklappen(zeile, spalte); }));
  QHeaderView* kopf = tabelle->horizontalHeader();
  connect(kopf, &QHeaderView::sectionClicked, this, _sicher([this](int spalte) { spalte_markieren(spalte); }));
  // A drag on a column edge sends many resize signals; the timer gathers them into one save. While
  // _spalten_sperre is set, nothing is scheduled.
  connect(kopf, &QHeaderView::sectionResized, this, [this] {
    if (!_listenspalten->_spalten_sperre) _spaltentakt->start();
  });
  connect(_spaltentakt, &QTimer::timeout, this, _sicher([this] {
    // Checked when the timer fires, not when it starts, since the database may have been closed in
    // between.
    if (_anbindung.datenbank_offen()) _listenspalten->_breiten_sichern();
  }));
  connect(kopf, &QHeaderView::sectionMoved, this, _sicher([this] { _listenspalten->_reihenfolge_geaendert(); }));
  connect(kopf, &QHeaderView::customContextMenuRequested, this,
          _sicher([this](const QPoint& punkt) { spaltenmenue(punkt); }));
  // A zoom made in the table goes to the slider first and from there through _listenzoom_setzen(),
  // so both ways share the rounding and the saving. The circle ends because QSlider emits nothing
  // when its value stays the same.
  connect(tabelle, &ZoomTabelle::zoomGeaendert, listenzoom, &QSlider::setValue);
  connect(listenzoom, &QSlider::valueChanged, this, _sicher([this](int wert) { _listenzoom_setzen(wert); }));
  // No limit check is needed: QSlider pulls a value outside its range back to the nearest end.
  klick(zoom_minus, [this] { listenzoom->setValue(listenzoom->value() - 10); });
  klick(zoom_plus, [this] { listenzoom->setValue(listenzoom->value() + 10); });
  connect(_zoom_speichertakt, &QTimer::timeout, this, _sicher([this] {
    // Saves the slider's value at the time of firing, so the last of several quick changes is the
    // one stored.
    if (_anbindung.datenbank_offen()) _db->einstellung_setzen(einstellungstabelle::listen_zoom, listenzoom->value());
  }));
}

// The dashboard window: its frame, the filter bar with its persistence, the presets, the grid
// build with the alert band and the card frame, and the jump to an article.

#include "auswertungen.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "dashformat.h"
#include "fenster.h"
#include "handlungsfaelle.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "theme.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using dashformat::beschriftet;
using sprache::t;
using Json = nlohmann::ordered_json;

namespace {

// The dashboard turns the stored price data into a grid of cards, chosen by a preset and narrowed
// by a filter bar. A change of filter or preset is written to the settings first and then leads to
// _neu_aufbauen, as does a resize that changes the column count. That method loads the figures for
// the current _filter into _mp, _ev and _health, empties the grid, has it planned anew and creates
// each card through the builder method named in the catalogue. The members must therefore be
// loaded before the cards and the alert band are made. User actions run through _sicher, which
// ignores them once the store is closed.
constexpr int RESIZE_PRUEFUNG_MS = 140;

// The saved value of a text key: none when the key is missing, an empty optional inside when
// it holds something that is no text (which matches no item).
std::optional<std::optional<QString>> gespeicherter_text(const Json& gespeichert, const char* schluessel) {
  // In this JSON library find also returns end() on a value that is no object, so such a value
  // counts as a missing key.
  const auto stelle = gespeichert.find(schluessel);
  if (stelle == gespeichert.end()) return std::nullopt;
  if (!stelle->is_string()) return std::optional<QString>();
  return std::optional<QString>(QString::fromStdString(stelle->get<std::string>()));
}

}  // namespace

// The dialog gets no Qt parent and the main window is only kept as a pointer, so no parent deletes
// this window; whoever creates it has to. The store is held by reference and must outlive it.
AuswertungenFenster::AuswertungenFenster(Datenbank& db_, bool dunkel_, QWidget* hauptfenster, Oeffnen oeffnen,
                                         Einstellungen einstellungen)
    : QDialog(nullptr),
      db(db_),
      dunkel(dunkel_),
      farben(theme::palette(dunkel_)),
      _hauptfenster(hauptfenster),
      _oeffnen(std::move(oeffnen)),
      _einstellungen(std::move(einstellungen)) {
  setWindowTitle(t(u"Preis-Monitoring"_s));
  resize(1240, 800);
  setSizeGripEnabled(true);
  setModal(false);
  // The buttons are added to the flags already set. This belongs before the window is shown,
  // because setWindowFlags hides a visible window.
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

  _preset = auswertungen::preset_schluessel(db.einstellung(einstellungstabelle::dash_preset3));
  const Json gespeichert = auswertungen::filter_lesen(db.einstellung(einstellungstabelle::dash_filter3));
  // The bar is filled before its signals are connected further down. Otherwise restoring the saved
  // values would write the settings and rebuild the grid for each field that changes.
  _bauen();
  _filter_fuellen(gespeichert);
  // The first build follows what the bar shows, so bar and figures agree from the start.
  _filter = _filter_aus_leiste();
  for (QComboBox* feld : {f_zeit, f_bereich, f_shop, f_profil, f_schwelle})
    connect(feld, &QComboBox::currentIndexChanged, this, [this] { _sicher([this] { _filter_geaendert(); }); });
  // Called directly and not through _filter_anwenden, so opening the window loads the figures but
  // writes no filter back to the settings.
  _neu_aufbauen();
}

AuswertungenFenster::~AuswertungenFenster() = default;

bool AuswertungenFenster::_store_offen() const { return db.con.offen(); }

// Handlers use this as their entry: with a closed store the action is skipped silently, otherwise
// fenster::abfangen runs it with this window and the connection.
void AuswertungenFenster::_sicher(const std::function<void()>& tun) {
  if (!_store_offen()) return;
  fenster::abfangen(this, &db.con, tun);
}

// ---- catalogue and presets ------------------------------------------------------------------

std::vector<AuswertungenFenster::Kachel> AuswertungenFenster::_katalog() {
  using F = AuswertungenFenster;
  // Each entry holds id, title, category, weight, minimum height and builder. The id is also the
  // key of the saved selection, of the texts in _kachel_info and of the card's object name, so
  // renaming one cuts it off from what users have stored. Weight and category go to the grid plan,
  // while the height is only a lower limit that _karte may exceed. The titles are translated on
  // every call.
  return {
      {u"k_artikel"_s, t(u"Artikel überwacht"_s), u"kennzahl"_s, 1, 78, &F::_b_artikel},
      {u"k_quellen"_s, t(u"Aktive Händler / Quellen"_s), u"kennzahl"_s, 1, 78, &F::_b_quellen},
      {u"k_abdeckung"_s, t(u"Datenabdeckung"_s), u"kennzahl"_s, 1, 78, &F::_b_abdeckung},
      {u"k_letzter"_s, t(u"Letzter Scrape"_s), u"kennzahl"_s, 1, 78, &F::_b_letzter},
      {u"k_bewegungen"_s, t(u"Preisänderungen im Zeitraum"_s), u"kennzahl"_s, 1, 78, &F::_b_bewegungen_kpi},
      {u"k_auffaellig"_s, t(u"Auffälligkeiten"_s), u"kennzahl"_s, 1, 78, &F::_b_auffaellig},
      {u"datenqualitaet"_s, t(u"Datenqualität"_s), u"erfassung"_s, 2, 150, &F::_b_datenqualitaet},
      {u"quellenstatus"_s, t(u"Quellenstatus"_s), u"erfassung"_s, 2, 150, &F::_b_quellenstatus},
      {u"position"_s, t(u"Marktposition"_s), u"position"_s, 3, 120, &F::_b_position},
      {u"bereiche"_s, t(u"Eigener VK zur Marktmitte je Warengruppe"_s), u"diagramm"_s, 2, 96, &F::_b_bereiche},
      {u"top_abweichler"_s, t(u"Größte Artikelabweichungen"_s), u"diagramm"_s, 2, 96, &F::_b_top},
      {u"preisindex"_s, t(u"Preisentwicklung · Index 100"_s), u"diagramm"_s, 4, 190, &F::_b_preisindex},
      {u"verlauf"_s, t(u"Preisänderungen pro Tag"_s), u"diagramm"_s, 2, 170, &F::_b_verlauf},
      {u"todo"_s, t(u"Handlungsbedarf"_s), u"tabelle"_s, 4, 140, &F::_b_todo},
  };
}

std::vector<auswertungen::Preset> AuswertungenFenster::_presets() { return auswertungen::presets(); }

// The stored choice belongs to the current preset. It is read together with the ids the catalogue
// knows and the preset's standard tiles; if no preset has the current key, that standard list
// stays empty.
QStringList AuswertungenFenster::_auswahl_lesen() {
  QStringList ids;
  for (const Kachel& kachel : _katalog()) ids << kachel.id;
  QStringList standard;
  for (const auswertungen::Preset& preset : _presets())
    if (preset.schluessel == _preset) standard = preset.standard;
  return auswertungen::auswahl_lesen(db.einstellung(einstellungstabelle::dash_kacheln, _preset), ids, standard);
}

// Saves under the current preset only, so the other presets keep their own choice. The grid is not
// rebuilt here.
void AuswertungenFenster::_auswahl_speichern(const QStringList& liste) {
  db.einstellung_setzen(einstellungstabelle::dash_kacheln, _preset, auswertungen::auswahl_json(liste));
}

// ---- frame ------------------------------------------------------------------------------------

void AuswertungenFenster::_bauen() {
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(10);

  // Header: title block, then the commands flush right. The row wraps, so that the commands
  // never hold the window wider than its narrowest grid layout needs.
  auto* kopf = new Flussbereich(nullptr, 0, 8);
  kopf->setObjectName(u"kopf"_s);
  auto* titelfeld = new QWidget;
  titelfeld->setObjectName(u"titelblock"_s);
  // The rule names the widget by its object name so that the transparent background stays with the
  // block and is not passed on to the labels inside it.
  titelfeld->setStyleSheet(u"QWidget#titelblock { background: transparent; }"_s);
  auto* titelblock = new QVBoxLayout(titelfeld);
  titelblock->setContentsMargins(0, 0, 0, 0);
  titelblock->setSpacing(2);
  auto* titel = beschriftet(t(u"Preis-Monitoring"_s), u"gross"_s);
  titel->setStyleSheet(u"color: %1; font-size: 19px; font-weight: 800;"_s.arg(farben.schrift));
  titelblock->addWidget(titel);
  titelblock->addWidget(
      beschriftet(t(u"Preisentwicklung, Datenqualität und Marktauffälligkeiten im Überblick"_s), u"hinweis"_s));
  kopf->addWidget(titelfeld);
  kopf->addStretch(1);
  btn_kacheln = new QPushButton(t(u"Kacheln wählen …"_s));
  connect(btn_kacheln, &QPushButton::clicked, this, [this] { _sicher([this] { _kacheln_waehlen(); }); });
  btn_pdf = new QPushButton(t(u"Export (PDF)"_s));
  connect(btn_pdf, &QPushButton::clicked, this, [this] { _sicher([this] { _als_pdf(); }); });
  btn_mail = new QPushButton(t(u"Bericht per E-Mail"_s));
  connect(btn_mail, &QPushButton::clicked, this, [this] { _sicher([this] { _per_mail(); }); });
  btn_alarm = new QPushButton(t(u"Preisalarm konfigurieren"_s));
  // Without a settings callback the button stays disabled, and the handler tests the callback
  // again before calling it.
  btn_alarm->setEnabled(static_cast<bool>(_einstellungen));
  connect(btn_alarm, &QPushButton::clicked, this, [this] {
    if (_einstellungen) _sicher([this] { _einstellungen(std::nullopt); });
  });
  for (QPushButton* knopf : {btn_kacheln, btn_pdf, btn_mail, btn_alarm}) kopf->addWidget(knopf);
  aussen->addWidget(kopf);

  // Presets.
  auto* presetzeile = new QHBoxLayout;
  presetzeile->setSpacing(6);
  for (const auswertungen::Preset& preset : _presets()) {
    auto* knopf = new QPushButton(preset.titel);
    // A checkable button flips its own state on a click. _neu_aufbauen then sets all of them from
    // _preset, so a click on the active preset does not leave it unchecked.
    knopf->setCheckable(true);
    knopf->setProperty("rolle", u"reiter"_s);
    knopf->setCursor(Qt::PointingHandCursor);
    // The width is measured in bold type, so the title still fits when it is drawn bold.
    QFont fett = knopf->font();
    fett.setBold(true);
    const QFontMetrics mass(fett);
    knopf->setMinimumWidth(mass.horizontalAdvance(preset.titel) + 36);
    knopf->setMinimumHeight(mass.height() + 20);
    // The handler needs its own copy of the key, because preset refers into a temporary list that
    // is gone after the loop.
    const QString schluessel = preset.schluessel;
    connect(knopf, &QPushButton::clicked, this,
            [this, schluessel] { _sicher([this, schluessel] { _preset_setzen(schluessel); }); });
    presetzeile->addWidget(knopf);
    _preset_knoepfe[schluessel] = knopf;
  }
  presetzeile->addStretch(1);
  aussen->addLayout(presetzeile);

  // Filter bar: the fields wrap onto further rows when the window is narrow.
  auto* leiste = new QFrame;
  leiste->setProperty("rolle", u"filterleiste"_s);
  leiste->setStyleSheet(u"QWidget#filterfeld { background: transparent; }"_s);
  auto* leistenrahmen = new QVBoxLayout(leiste);
  leistenrahmen->setContentsMargins(12, 8, 12, 8);
  auto* felder = new Flussbereich(nullptr, 0, 10);
  felder->setObjectName(u"filterfelder"_s);
  leistenrahmen->addWidget(felder);
  f_zeit = _filterfeld(felder, t(u"Zeitraum"_s));
  f_bereich = _filterfeld(felder, t(u"Kategorie"_s));
  f_shop = _filterfeld(felder, t(u"Händler / Quelle"_s));
  f_profil = _filterfeld(felder, t(u"Markt / Region"_s));
  f_schwelle = _filterfeld(felder, t(u"Schwelle %"_s));
  felder->addStretch(1);
  btn_zuruecksetzen = new QPushButton(t(u"Filter zurücksetzen"_s));
  connect(btn_zuruecksetzen, &QPushButton::clicked, this, [this] { _sicher([this] { _filter_zuruecksetzen(); }); });
  // Under a blank line as high as a field's name, so the button stands level with the combo
  // boxes (rows of the flow centre their items).
  auto* knopffeld = new QWidget;
  knopffeld->setObjectName(u"filterfeld"_s);
  auto* knopfstapel = new QVBoxLayout(knopffeld);
  knopfstapel->setContentsMargins(0, 0, 0, 0);
  knopfstapel->setSpacing(3);
  knopfstapel->addWidget(beschriftet(u" "_s, u"feldname"_s));
  knopfstapel->addWidget(btn_zuruecksetzen);
  felder->addWidget(knopffeld);
  aussen->addWidget(leiste);

  // The grid in a scroll area that takes the remaining height.
  roll = new QScrollArea;
  roll->setWidgetResizable(true);
  roll->setFrameShape(QFrame::NoFrame);
  inhalt = new QWidget;
  raster = new QGridLayout(inhalt);
  raster->setContentsMargins(2, 2, 2, 2);
  raster->setHorizontalSpacing(12);
  raster->setVerticalSpacing(12);
  // The content widget already has its layout at this point, as QScrollArea expects. With the
  // resizable setting above, the content follows the width of the viewport.
  roll->setWidget(inhalt);
  aussen->addWidget(roll, 1);
}

// Returns the still empty combo box; _filter_fuellen adds the entries later. The label, the box
// and their container are owned by the flow area once the container has been added.
QComboBox* AuswertungenFenster::_filterfeld(Flussbereich* zeile, const QString& name) {
  auto* feld = new QWidget;
  feld->setObjectName(u"filterfeld"_s);
  auto* stapel = new QVBoxLayout(feld);
  stapel->setContentsMargins(0, 0, 0, 0);
  stapel->setSpacing(3);
  stapel->addWidget(beschriftet(name, u"feldname"_s));
  auto* combo = new QComboBox;
  combo->setMinimumWidth(140);
  stapel->addWidget(combo);
  zeile->addWidget(feld);
  return combo;
}

void AuswertungenFenster::_filter_fuellen(const Json& gespeichert) {
  // Each entry has a visible text and a separate data value. Saving and restoring use the data
  // alone, so a choice survives a change of the display language.
  f_zeit->addItem(t(u"Letzte 7 Tage"_s), u"7"_s);
  f_zeit->addItem(t(u"Letzte 30 Tage"_s), u"30"_s);
  f_zeit->addItem(t(u"Letzte 90 Tage"_s), u"90"_s);
  f_zeit->addItem(t(u"Letztes Jahr"_s), u"365"_s);
  f_bereich->addItem(t(u"Alle Bereiche"_s), QString());
  for (const QString& bereich : db.alle_bereiche()) f_bereich->addItem(bereich, bereich);
  f_shop->addItem(t(u"Alle Händler"_s), QString());
  for (const auto& [domain, anzahl] : db.alle_domains()) f_shop->addItem(domain, domain);
  f_profil->addItem(t(u"Alle Profile"_s), QString());
  for (const QString& profil : db.profilnamen()) f_profil->addItem(profil, profil);
  for (const char16_t* stufe : {u"0", u"3", u"5", u"10"})
    f_schwelle->addItem(QString::fromUtf16(stufe) + u" %"_s, QString::fromUtf16(stufe));

  // A key that is missing takes the default; a value that is not among the items (or no text)
  // the first item.
  const auto setzen = [this, &gespeichert](QComboBox* combo, const char* schluessel, const QString& standard) {
    const auto wert = gespeicherter_text(gespeichert, schluessel);
    if (!wert)
      _combo_setzen(combo, standard);
    else if (!*wert)
      combo->setCurrentIndex(0);
    else
      _combo_setzen(combo, **wert);
  };
  setzen(f_zeit, "zeitraum", u"30"_s);
  setzen(f_bereich, "bereich", QString());
  setzen(f_shop, "shop", QString());
  setzen(f_profil, "profil", QString());

  const auto schwelle = gespeichert.find("schwelle");
  if (schwelle == gespeichert.end()) {
    _combo_setzen(f_schwelle, u"5"_s);
  } else {
    int index = 0;
    // The threshold is stored as a number, while the entries hold text, so each entry is parsed
    // for the comparison. A stored 5 or 5.0 finds "5"; a stored 7 or a value that is no number
    // leaves index 0, which is "0 %".
    if (schwelle->is_number())
      for (int i = 0; i < f_schwelle->count(); ++i)
        if (zahltext::lesen(f_schwelle->itemData(i).toString()) == schwelle->get<double>()) index = i;
    f_schwelle->setCurrentIndex(index);
  }
  theme::klappliste_einrichten(f_zeit, f_bereich, f_shop, f_profil, f_schwelle);
}

// findData returns -1 for an unknown value, such as a retailer that has since been removed. The
// first entry is used then, which in the area, retailer and profile lists means no restriction.
void AuswertungenFenster::_combo_setzen(QComboBox* combo, const QString& wert) {
  const int index = combo->findData(wert);
  combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Reads the data values and not the visible texts. The "all" entries yield an empty string, and a
// threshold that cannot be read becomes 0.
auswertungen::Filter AuswertungenFenster::_filter_aus_leiste() const {
  auswertungen::Filter filter;
  filter.zeitraum = f_zeit->currentData().toString();
  filter.bereich = f_bereich->currentData().toString();
  filter.shop = f_shop->currentData().toString();
  filter.profil = f_profil->currentData().toString();
  filter.schwelle = zahltext::lesen(f_schwelle->currentData().toString()).value_or(0.0);
  return filter;
}

void AuswertungenFenster::_filter_geaendert() { _filter_anwenden(); }

// The order is bar, setting, grid: _neu_aufbauen reads _filter and not the combo boxes, so _filter
// has to be renewed first.
void AuswertungenFenster::_filter_anwenden() {
  _filter = _filter_aus_leiste();
  db.einstellung_setzen(einstellungstabelle::dash_filter3, auswertungen::filter_json(_filter));
  _neu_aufbauen();
}

void AuswertungenFenster::_filter_zuruecksetzen() {
  {
    // With the signals blocked, changing five fields leads to a single save and a single rebuild,
    // through the call after this block. Preset and tile choice are left alone.
    const QSignalBlocker a(f_zeit), b(f_bereich), c(f_shop), d(f_profil), e(f_schwelle);
    // 30 days and 5 percent are also the defaults that _filter_fuellen uses for missing keys; both
    // places have to agree.
    _combo_setzen(f_zeit, u"30"_s);
    f_bereich->setCurrentIndex(0);
    f_shop->setCurrentIndex(0);
    f_profil->setCurrentIndex(0);
    _combo_setzen(f_schwelle, u"5"_s);
  }
  _filter_geaendert();
}

void AuswertungenFenster::_preset_setzen(const QString& schluessel) {
  // The key passes through the same function as the stored value in the constructor, so only its
  // result is kept and saved. The filter is not touched by a change of preset.
  _preset = auswertungen::preset_schluessel(schluessel);
  db.einstellung_setzen(einstellungstabelle::dash_preset3, _preset);
  _neu_aufbauen();
}

// Joins the visible texts of the bar, for example "Zeitraum: Letzte 30 Tage  ·  Alle Bereiche  ·
// Alle Händler  ·  Alle Profile  ·  Schwelle 5 %". _kachel_info appends it to its explanations.
QString AuswertungenFenster::_filter_text() const {
  const QString trenner = u"  ·  "_s;
  return QStringList{t(u"Zeitraum"_s) + u": "_s + f_zeit->currentText(), f_bereich->currentText(),
                     f_shop->currentText(), f_profil->currentText(),
                     t(u"Schwelle"_s) + u" "_s + f_schwelle->currentText()}
      .join(trenner);
}

// Rebuilds with the filter and preset in force. Unlike the button handlers it does not go through
// _sicher, so the store has to be open when it is called.
void AuswertungenFenster::neu_laden() { _neu_aufbauen(); }

// ---- grid -------------------------------------------------------------------------------------

int AuswertungenFenster::_spaltenzahl() const {
  // Before the window is first shown the viewport has no laid-out width yet.
  int breite = roll && roll->isVisible() ? roll->viewport()->width() : 0;
  // The width of the whole window stands in for the viewport, and if that is not usable either,
  // the start width set in the constructor.
  if (breite <= 0) breite = width();
  if (breite <= 0) breite = 1240;
  return auswertungen::spaltenzahl(breite);
}

void AuswertungenFenster::_leeren() {
  // takeAt hands the layout item over to this loop, which must delete it; deleting the item does
  // not delete its widget. The widget is hidden and detached at once so that it no longer shows or
  // takes part in the layout, but destroyed only later, since the rebuild may have been started by
  // a signal from inside one of these cards.
  while (QLayoutItem* eintrag = raster->takeAt(0)) {
    if (QWidget* w = eintrag->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete eintrag;
  }
}

void AuswertungenFenster::_neu_aufbauen() {
  for (const auto& [schluessel, knopf] : _preset_knoepfe) knopf->setChecked(schluessel == _preset);

  // The figures are fetched before the old cards are removed. If the query throws, the previous
  // grid stays in place.
  auswertungen::Daten daten = auswertungen::daten(db, _filter, zeit::jetzt());
  _mp = std::move(daten.mp);
  _ev = std::move(daten.ev);
  _health = std::move(daten.health);

  _leeren();

  const std::vector<Kachel> katalog = _katalog();
  std::vector<auswertungen::Rastereintrag> eintraege;
  // The entries follow the order of the saved choice and not that of the catalogue. An id the
  // catalogue does not know matches nothing and is dropped.
  for (const QString& id : _auswahl_lesen())
    for (const Kachel& kachel : katalog)
      if (kachel.id == id) eintraege.push_back({kachel.id, kachel.kategorie, kachel.gewicht});
  const int spalten = _spaltenzahl();
  // Remembered for _evtl_spalten_neu, which rebuilds only when a later width gives another number.
  _letzte_spalten = spalten;

  // A grid layout keeps stretch factors and minimum heights even when it is empty, so the values
  // of the previous plan have to be cleared. With two columns in use, columns 0 and 1 share the
  // width and the rest get no stretch. RASTER_ZEILEN has to cover all rows a plan can use.
  for (int i = 0; i < auswertungen::RASTER_SPALTEN; ++i) raster->setColumnStretch(i, i < spalten ? 1 : 0);
  for (int i = 0; i < auswertungen::RASTER_ZEILEN; ++i) {
    raster->setRowStretch(i, 0);
    raster->setRowMinimumHeight(i, 0);
  }

  // May be null. The plan is told whether there is a band, so that it reserves a place for it only
  // when one exists.
  QWidget* band = _alertband();
  const auswertungen::Rasterplan plan = auswertungen::plan(eintraege, spalten, band != nullptr);
  bool band_platziert = false;
  std::map<int, int> zeilenhoehe;
  for (const auswertungen::Platz& platz : plan.plaetze) {
    switch (platz.art) {
      case auswertungen::Platz::Art::band:
        raster->addWidget(band, platz.zeile, 0, 1, platz.spanne);
        band_platziert = true;
        break;
      case auswertungen::Platz::Art::ueberschrift: {
        auto* kopf = beschriftet(auswertungen::ueberschrift(platz.gruppe), {});
        kopf->setStyleSheet(u"color: %1; font-size: 14px; font-weight: 750;"_s.arg(farben.schrift));
        raster->addWidget(kopf, platz.zeile, 0, 1, platz.spanne);
        break;
      }
      case auswertungen::Platz::Art::kachel: {
        // The result is used without a test for "not found". That holds as long as the plan
        // returns only ids it was given, since those were taken from this same catalogue.
        const auto kachel = std::find_if(katalog.begin(), katalog.end(),
                                         [&](const Kachel& k) { return k.id == platz.id; });
        auto [karte, hoehe] = _karte(kachel->titel, kachel->kategorie, kachel->min_hoehe, kachel->bauer, kachel->id);
        raster->addWidget(karte, platz.zeile, platz.spalte, 1, platz.spanne);
        // A row is as high as its tallest card: the map starts a new row at 0, and cards needing
        // 96 and 120 give 120.
        zeilenhoehe[platz.zeile] = std::max(zeilenhoehe[platz.zeile], hoehe);
        break;
      }
    }
  }
  // Until it is placed in the grid the band has no parent, so nothing else would delete it.
  if (band && !band_platziert) delete band;
  for (std::size_t i = 0; i < plan.kachelzeilen.size(); ++i) {
    const int zeile = plan.kachelzeilen[i];
    // The inner list holds indices into plan.plaetze, and its first entry supplies the group for
    // the row. A tile row without any tile must not occur, because front() needs an element. The
    // row then gets the larger of what its cards need and the group's base height.
    const int gruppe = plan.plaetze[static_cast<std::size_t>(plan.zeilen_der_kacheln[i].front())].gruppe;
    raster->setRowMinimumHeight(zeile, std::max(zeilenhoehe[zeile], auswertungen::grundhoehe(gruppe)));
    raster->setRowStretch(zeile, 0);
  }
  // This row takes up the spare height, so the tile rows, set to stretch 0, are not pulled apart
  // in a tall window.
  raster->setRowStretch(plan.stretch_zeile, 1);
  ++_aufbauten;
}

// Returns null when there are neither failed queries nor critical articles; otherwise the caller
// has to place or delete the widget. Critical articles decide colour and label: 3 critical and 2
// failed give "Kritisch" and both sentences, while 0 and 2 give "Prüfen" in the warning colour and
// only the second sentence.
QWidget* AuswertungenFenster::_alertband() {
  const qint64 fehler = _health.fehler;
  const int kritisch = auswertungen::kritische(_mp);
  if (fehler == 0 && kritisch == 0) return nullptr;
  const QString farbe = kritisch > 0 ? farben.fehler : farben.warnung;
  auto* band = new QFrame;
  band->setObjectName(u"alertband"_s);
  band->setProperty("rolle", u"karte"_s);
  band->setProperty("randfarbe", farbe);
  band->setStyleSheet(u"QFrame#alertband { border-left: 4px solid %1; }"_s.arg(farbe));
  auto* zeile = new QHBoxLayout(band);
  zeile->setContentsMargins(14, 9, 14, 9);
  auto* marke = beschriftet((kritisch > 0 ? t(u"Kritisch"_s) : t(u"Prüfen"_s)).toUpper(), {});
  marke->setObjectName(u"alertmarke"_s);
  marke->setStyleSheet(u"color: %1; font-weight: 800; font-size: 9pt;"_s.arg(farbe));
  zeile->addWidget(marke);
  QStringList saetze;
  if (kritisch > 0)
    saetze << t(u"{n} Produkte weichen mehr als 20 % von der Marktmitte ab."_s)
                  .replace(u"{n}"_s, QString::number(kritisch));
  if (fehler > 0)
    saetze << t(u"{n} Abfragen waren im Zeitraum nicht erfolgreich."_s).replace(u"{n}"_s, QString::number(fehler));
  auto* text = beschriftet(saetze.join(u"  "_s), {});
  text->setObjectName(u"alerttext"_s);
  text->setWordWrap(true);
  zeile->addWidget(text, 1);
  return band;
}

// Builds the frame, header and content of one card and returns it with the height it needs. The
// caller uses that height for the grid row, since cards side by side share it.
std::pair<QFrame*, int> AuswertungenFenster::_karte(const QString& titel, const QString& cat, int minh,
                                                    QWidget* (AuswertungenFenster::*bauer)(), const QString& kid) {
  auto* karte = new QFrame;
  karte->setObjectName(u"karte_"_s + kid);
  karte->setProperty("rolle", u"karte"_s);
  karte->setProperty("kachel", kid);
  karte->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* rahmen = new QVBoxLayout(karte);
  const QMargins raender = cat == u"kennzahl"_s ? QMargins(12, 8, 12, 9) : QMargins(14, 10, 14, 11);
  rahmen->setContentsMargins(raender);
  rahmen->setSpacing(6);

  auto* kopf = new QHBoxLayout;
  kopf->setContentsMargins(0, 0, 0, 0);
  kopf->setSpacing(8);
  auto* kopftitel = beschriftet(titel.toUpper(), {});
  kopftitel->setObjectName(u"kartentitel"_s);
  kopftitel->setWordWrap(true);
  QFont schrift = kopftitel->font();
  schrift.setLetterSpacing(QFont::PercentageSpacing, 104);
  kopftitel->setFont(schrift);
  kopftitel->setStyleSheet(u"color: %1; font-weight: 700; font-size: 8.5pt;"_s.arg(farben.schrift_leise));
  kopf->addWidget(kopftitel);
  kopf->addStretch(1);
  // Height of the tallest element to the right of the title, such as the badges or the info
  // button. It enters the height calculation below, so that a one-line title does not make the
  // header too low for them.
  int reserve = 0;
  if (kid == u"todo"_s) {
    QWidget* marken = handlungsfaelle::badges(_mp, _ev, farben);
    kopf->addWidget(marken, 0, Qt::AlignRight | Qt::AlignTop);
    reserve = marken->sizeHint().height();
  }
  // The text contains the filter as it stood when the card was built. A filter change rebuilds the
  // cards, which keeps it current. A tile without a text gets no button.
  const QString info = _kachel_info(kid);
  if (!info.isEmpty()) {
    auto* knopf = new QToolButton;
    knopf->setObjectName(u"kachelinfo"_s);
    knopf->setText(u"i"_s);
    knopf->setToolTip(t(u"Berechnung und Bedeutung anzeigen"_s));
    knopf->setAccessibleName(t(u"Information zu {titel}"_s).replace(u"{titel}"_s, titel));
    knopf->setCursor(Qt::PointingHandCursor);
    knopf->setFixedSize(20, 20);
    knopf->setStyleSheet(
        u"QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; font-size: 9pt; "
        "font-weight: 800; padding: 0px; } QToolButton:hover { color: %4; border-color: %4; }"_s.arg(
            farben.schrift_leise, farben.flaeche_alt, farben.rand, farben.akzent));
    connect(knopf, &QToolButton::clicked, this,
            [this, titel, info] { rueckfrage::information(this, titel, info); });
    kopf->addWidget(knopf, 0, Qt::AlignRight | Qt::AlignTop);
    reserve = std::max(reserve, 20);
  }
  rahmen->addLayout(kopf);

  QWidget* inhalt_ = nullptr;
  // An error in one builder becomes a hint inside its own card, and the remaining cards are still
  // built. A builder must return a widget and not null, because the result is used without a test.
  try {
    inhalt_ = (this->*bauer)();
  } catch (const std::exception& fehler) {
    inhalt_ = beschriftet(QString::fromUtf8(fehler.what()), u"hinweis"_s);
  } catch (...) {
    inhalt_ = beschriftet(t(u"Unbekannter Fehler"_s), u"hinweis"_s);
  }
  // Only plain hints, including the error texts above, are allowed to wrap; tables, charts and
  // other labels keep their own settings.
  if (auto* hinweis = qobject_cast<QLabel*>(inhalt_); hinweis && hinweis->property("rolle") == u"hinweis"_s)
    hinweis->setWordWrap(true);
  rahmen->addWidget(inhalt_, 1);

  // Depending on the widget, the height is set as a fixed minimum, follows from the size hint or
  // comes from the layout's minimum, so the largest of the three counts.
  const int inhaltshoehe =
      std::max({inhalt_->minimumHeight(), inhalt_->sizeHint().height(), inhalt_->minimumSizeHint().height()});
  // The 6 is the spacing set on the card's layout between header and content. A key figure with
  // margins of 8 and 9, a header of 16 and content of 50 needs 89, which exceeds its catalogue
  // minimum of 78.
  const int noetig =
      raender.top() + raender.bottom() + std::max(kopftitel->sizeHint().height(), reserve) + 6 + inhaltshoehe;
  return {karte, std::max(minh, noetig)};
}

QString AuswertungenFenster::_kachel_info(const QString& kid) {
  // Created once and kept untranslated; the translation happens on each call below. The keys are
  // the tile ids of _katalog, so a new tile needs an entry here if it is to get an info button.
  static const std::map<QString, const char16_t*> texte{
      {u"k_artikel"_s,
       u"Anzahl eindeutiger eigener Artikelnummern, die derzeit aktiv überwacht werden. Mehrere Händlerquellen "
       "desselben Artikels zählen nur einmal."},
      {u"k_quellen"_s,
       u"Aktiv im gewählten Zeitraum geprüfte Händlerquellen im Verhältnis zu allen eingerichteten Quellen. Eine "
       "Quelle ist eine konkrete Produktseite."},
      {u"k_abdeckung"_s,
       u"Anteil der aktiven Produktquellen, für die im gewählten Zeitraum mindestens ein Abfrageversuch vorliegt. "
       "Quellen ohne Versuch senken die Abdeckung."},
      {u"k_letzter"_s,
       u"Zeit seit der jüngsten Abfrage. Die Erfolgsquote darunter bezieht sich auf alle Abfrageversuche im "
       "gewählten Zeitraum und Filter."},
      {u"k_bewegungen"_s,
       u"Zahl erkannter Preisänderungen im gewählten Zeitraum. Die oben eingestellte Mindeständerung wird "
       "berücksichtigt."},
      {u"k_auffaellig"_s,
       u"Eindeutige Artikel mit mindestens 20 % Preisänderung oder mindestens 20 % Abstand des eigenen Brutto-VK "
       "zur Marktmitte."},
      {u"datenqualitaet"_s,
       u"Erfolgsquote aller Abfrageversuche. „Prüfen“ sind gelesene, aber durch die Plausibilitätskontrolle "
       "auffällige Werte; Fehler lieferten keinen verwendbaren Wert."},
      {u"quellenstatus"_s,
       u"Erfolgsquote je Händler im gewählten Zeitraum. Sie zeigt technische Zuverlässigkeit, nicht ob Ihr Preis "
       "günstig oder teuer ist."},
      {u"position"_s,
       u"Verglichen wird Ihr eigener Brutto-VK mit dem Median der aktuellen, auf Brutto umgerechneten "
       "Händlerpreise desselben Artikels. ±2 % gelten als Marktniveau."},
      {u"bereiche"_s,
       u"Durchschnittlicher prozentualer Abstand Ihres Brutto-VK zur Marktmitte je Warengruppe. Beispiel +11,4 %: "
       "Ihre vergleichbaren Artikel dieser Warengruppe liegen im Mittel 11,4 % über dem Median ihrer "
       "Händlerpreise. Negative Werte liegen darunter."},
      {u"top_abweichler"_s,
       u"Artikel mit dem größten Abstand zwischen eigenem Brutto-VK und Median der aktuellen Händlerpreise. "
       "Positiv bedeutet über, negativ unter der Marktmitte."},
      {u"preisindex"_s,
       u"Jede Preisquelle startet am ersten Messpunkt des Zeitraums bei Index 100. Danach werden die Indizes je "
       "Tag und Verkaufskanal gemittelt. 105 bedeutet rund 5 % höher als zu Beginn."},
      {u"verlauf"_s,
       u"Anzahl erkannter Preisänderungen pro Tag. Oben stehen Gesamtzahl, Tage mit Änderungen und die mittlere "
       "absolute prozentuale Änderungsstärke. Details erscheinen beim Darüberfahren."},
      {u"todo"_s,
       u"Priorisierte Arbeitsliste aus Preisänderungen, Abständen zur Marktmitte und fehlenden Marktpreisen. "
       "Gleiche Artikel werden zu einer Zeile zusammengeführt. Warnung gilt ab 10 %, kritisch ab 20 %. Ein Klick "
       "auf die Zeile führt direkt zum Artikel."},
  };
  const auto text = texte.find(kid);
  if (text == texte.end()) return {};
  return t(QString::fromUtf16(text->second)) + u"\n\n"_s +
         t(u"Aktueller Bezug: {filter}"_s).replace(u"{filter}"_s, _filter_text());
}

QWidget* AuswertungenFenster::_tab_widget(const QStringList& spalten, const QList<QStringList>& zeilen, int rechts_ab,
                                          const QString& leer, std::optional<int> stretch_spalte) {
  return dashformat::tab_widget(spalten, zeilen, farben, rechts_ab, leer, stretch_spalte);
}

// ---- jump and resize --------------------------------------------------------------------------

void AuswertungenFenster::_artikel_aufrufen(const QString& kennung) {
  if (!_oeffnen || kennung.isEmpty()) return;
  // Dialogs opened from this window are closed first. The list is copied into guarded pointers
  // because accept() on one dialog may lead to the deletion of another, whose pointer then reads
  // as null and is skipped.
  const QList<QDialog*> dialoge = findChildren<QDialog*>();
  for (const QPointer<QDialog>& dialog : QList<QPointer<QDialog>>(dialoge.begin(), dialoge.end()))
    if (dialog && dialog != this && dialog->isVisible()) dialog->accept();
  lower();
  // The jump waits for the next turn of the event loop, so the current click handler can finish
  // first. The callback and the store are tested again because either may have changed by then.
  // Using this window as the context cancels the call if the window is destroyed in the meantime.
  QTimer::singleShot(0, this, [this, kennung] {
    if (_oeffnen && _store_offen()) _oeffnen(kennung);
  });
}

void AuswertungenFenster::resizeEvent(QResizeEvent* ereignis) {
  QDialog::resizeEvent(ereignis);
  // Every resize event schedules its own check, which reads the width valid when it fires and not
  // the one of the event. After the first check has rebuilt the grid, later ones find the same
  // column count and do nothing.
  QTimer::singleShot(RESIZE_PRUEFUNG_MS, this, [this] { _evtl_spalten_neu(); });
}

void AuswertungenFenster::_evtl_spalten_neu() {
  if (!_store_offen()) return;
  // Within the same column count the layout stretches the existing cards by itself. Only a step to
  // another count, say from 4 to 2, is worth loading the data and building the grid again.
  if (_spaltenzahl() != _letzte_spalten) _sicher([this] { _neu_aufbauen(); });
}

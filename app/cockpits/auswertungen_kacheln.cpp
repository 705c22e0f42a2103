// The dashboard's tile builders, its two series and the tile chooser. Each builder reads the
// three records of the current build (and may ask the store itself) and returns a new widget.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "auswertungen.h"
#include "haendler.h"
#include "handlungsfaelle.h"
#include "sprache.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;
using diagramme::KpiInhalt;

namespace {

// Fills the dashboard's cards: each tile builder turns the records of the current build, held in
// _mp, _ev and _health, into a new widget. Those records must be loaded before a builder runs,
// because the builders only read them. Article count, source total and price index are fetched
// from the store at build time instead. The tile chooser at the end works the other way: it writes
// the choice for the current preset and then has the grid built again.
QString zahl(qint64 wert) { return QString::number(wert); }

}  // namespace

// ---- series -----------------------------------------------------------------------------------

auswertungen::Preisindex AuswertungenFenster::_preisindex_reihen() {
  return auswertungen::preisindex(db, _filter, zeit::jetzt());
}

// Works on the events already loaded in _ev, whereas the price index above queries the store
// again. The series includes both end days and goes back at most 120 days, so "30" gives 31 points
// and "365" gives 121.
std::vector<auswertungen::Tagesaenderung> AuswertungenFenster::_veraenderungsreihe() {
  return auswertungen::veraenderungsreihe(_ev, _filter.zeitraum, zeit::heute());
}

// ---- number tiles -----------------------------------------------------------------------------

QWidget* AuswertungenFenster::_b_artikel() {
  return new KpiInhalt(QVariant::fromValue(static_cast<qlonglong>(db.anzahl_gruppen())), t(u"Artikel überwacht"_s),
                       {}, {}, &farben);
}

// The left number counts the sources in the health record, the right one the store's domains, for
// which no filter is passed. With 12 of 15 sources and two of them below 100 %, the tile reads "12
// / 15" with two problem sources. The bar is stricter than in the status table, where a source
// still counts as OK from 95 %.
QWidget* AuswertungenFenster::_b_quellen() {
  const qint64 a = static_cast<qint64>(_health.shops.size());
  const qint64 b = static_cast<qint64>(db.alle_domains().size());
  const qint64 p = std::count_if(_health.shops.begin(), _health.shops.end(),
                                 [](const Shopzuverlaessigkeit& shop) { return shop.quote < 100.0; });
  const QString text = zahl(a) + u" / "_s + zahl(b);
  if (p > 0)
    return new KpiInhalt(text, t(u"{n} Quellen mit Problemen"_s).replace(u"{n}"_s, zahl(p)), {}, farben.warnung,
                         &farben);
  return new KpiInhalt(text, t(u"Alle geprüften Quellen erfolgreich"_s), {}, {}, &farben);
}

QWidget* AuswertungenFenster::_b_abdeckung() {
  const qint64 ohne = _health.ohne_pruefung;
  // The share goes in as a number together with its formatter, not as finished text. A single
  // source without a query is enough for the warning colour.
  return new KpiInhalt(auswertungen::abdeckung(_health),
                       t(u"{n} Quellen ohne Abfrage"_s).replace(u"{n}"_s, zahl(ohne)),
                       [](double wert) { return auswertungen::prozent_de(wert); }, ohne > 0 ? farben.warnung : QString(),
                       &farben);
}

QWidget* AuswertungenFenster::_b_letzter() {
  const QString wann = auswertungen::relativ(_health.letzte, zeit::jetzt());
  // Without a quote there is nothing to dereference, so this exit must stay ahead of the lines
  // below.
  if (!_health.quote) return new KpiInhalt(wann, t(u"Noch keine Abfrage im Zeitraum"_s), {}, {}, &farben);
  // Only the number is formatted here, since the translated text brings its own percent sign: 97.5
  // becomes "97,5". prozent_de would add a second sign.
  const QString quote = zahltext::fest(*_health.quote, 1).replace(QLatin1Char('.'), QLatin1Char(','));
  return new KpiInhalt(wann, t(u"{n} % erfolgreich"_s).replace(u"{n}"_s, quote), {},
                       *_health.quote < 95.0 ? farben.warnung : QString(), &farben);
}

QWidget* AuswertungenFenster::_b_bewegungen_kpi() {
  // _ev is narrowed by period and threshold only, so the area, shop and profile filters do not
  // change this count.
  return new KpiInhalt(QVariant::fromValue(static_cast<qlonglong>(_ev.size())), t(u"im Zeitraum"_s), {}, {}, &farben);
}

QWidget* AuswertungenFenster::_b_auffaellig() {
  // The large number is the size of the union, so the two parts below it may add up to more: 3
  // market positions and 2 price movements sharing one article give 4.
  const auswertungen::Auffaellige zahlen = auswertungen::auffaellige(_mp, _ev);
  return new KpiInhalt(QVariant::fromValue(static_cast<qlonglong>(zahlen.gesamt)),
                       t(u"{markt} Marktpositionen · {preis} Preisbewegungen"_s)
                           .replace(u"{markt}"_s, zahl(zahlen.markt))
                           .replace(u"{preis}"_s, zahl(zahlen.preis)),
                       {}, zahlen.gesamt > 0 ? farben.fehler : QString(), &farben);
}

// ---- data capture -----------------------------------------------------------------------------

QWidget* AuswertungenFenster::_b_datenqualitaet() {
  const double quote = _health.quote.value_or(0.0);
  auto* feld = new QWidget;
  // A bare widget paints the window's background under the application sheet; the card's
  // surface must show through, as it does under the painted tiles.
  feld->setObjectName(u"qualitaet"_s);
  // The id selector keeps the transparency to this widget; a bare rule would also reach the labels
  // and the bar inside it.
  feld->setStyleSheet(u"QWidget#qualitaet { background: transparent; }"_s);
  auto* stapel = new QVBoxLayout(feld);
  stapel->setContentsMargins(0, 0, 0, 0);
  stapel->setSpacing(8);
  auto* wert = new QLabel(auswertungen::prozent_de(quote));
  wert->setObjectName(u"quote"_s);
  wert->setStyleSheet(u"color: %1; font-size: 22px; font-weight: 800;"_s.arg(farben.schrift));
  stapel->addWidget(wert);
  auto* balken = new QProgressBar;
  // The bar counts in tenths of a percent, so 97.4 % becomes 974. The range has to be set first,
  // because QProgressBar ignores a value outside its current range, which is 0 to 100 by default.
  balken->setRange(0, 1000);
  balken->setValue(static_cast<int>(zahltext::runden_ganz(quote * 10.0)));
  balken->setTextVisible(false);
  stapel->addWidget(balken);
  auto* zaehler = new QLabel(t(u"Erfolgreich: {ok}  ·  Prüfen: {pruefen}  ·  Fehler: {fehler}  ·  Ohne Abfrage: {ohne}"_s)
                                 .replace(u"{ok}"_s, zahl(_health.ok))
                                 .replace(u"{pruefen}"_s, zahl(_health.auffaellig))
                                 .replace(u"{fehler}"_s, zahl(_health.fehler))
                                 .replace(u"{ohne}"_s, zahl(_health.ohne_pruefung)));
  zaehler->setObjectName(u"zaehler"_s);
  zaehler->setProperty("rolle", u"hinweis"_s);
  zaehler->setWordWrap(true);
  stapel->addWidget(zaehler);
  stapel->addStretch(1);
  return feld;
}

QWidget* AuswertungenFenster::_b_quellenstatus() {
  // One reference time for all rows, so their ages stay comparable.
  const QDateTime jetzt = zeit::jetzt();
  QList<QStringList> zeilen;
  // Shows at most the first eight sources, in the order the health record has them.
  for (std::size_t i = 0; i < std::min<std::size_t>(8, _health.shops.size()); ++i) {
    const Shopzuverlaessigkeit& shop = _health.shops[i];
    zeilen << QStringList{haendler::anzeigename(shop.shop), auswertungen::relativ(shop.letzte, jetzt),
                          auswertungen::prozent_de(shop.quote), zahl(shop.artikel), auswertungen::statuswort(shop.quote)};
  }
  return _tab_widget({t(u"Quelle"_s), t(u"Letzte Abfrage"_s), t(u"Erfolgsquote"_s), t(u"Produkte"_s), t(u"Status"_s)},
                     zeilen, 2, t(u"Noch keine Quellen im Zeitraum geprüft."_s), 0);
}

// ---- charts -----------------------------------------------------------------------------------

QWidget* AuswertungenFenster::_b_position() {
  auto* balken = new diagramme::SegmentBalken(farben);
  balken->setzen(_mp.darunter, _mp.marktgleich, _mp.darueber);
  return balken;
}

QWidget* AuswertungenFenster::_b_bereiche() {
  auto* balken = new diagramme::BereicheBalken(farben);
  balken->setzen(_mp.bereiche);
  return balken;
}

QWidget* AuswertungenFenster::_b_top() {
  // Sorted and cut as a copy, because other tiles read the full details of the same build.
  std::vector<Marktpositionsdetail> details = _mp.details;
  // The sign does not matter: −30 % comes before +20 %. A missing percentage counts as 0 and sinks
  // to the end, and equal distances keep their order.
  std::stable_sort(details.begin(), details.end(), [](const Marktpositionsdetail& a, const Marktpositionsdetail& b) {
    return std::fabs(a.abstand_prozent.value_or(0.0)) > std::fabs(b.abstand_prozent.value_or(0.0));
  });
  // The check matters: without it, resize would pad a shorter list with empty entries.
  if (details.size() > 10) details.resize(10);
  auto* balken = new diagramme::TopAbweichler(farben);
  balken->setzen(details);
  return balken;
}

QWidget* AuswertungenFenster::_b_preisindex() {
  auto* diagramm = new diagramme::PreisindexTrend(farben);
  diagramm->setzen(_preisindex_reihen());
  return diagramm;
}

QWidget* AuswertungenFenster::_b_verlauf() {
  std::vector<diagramme::Trendpunkt> punkte;
  // A day without events stays in the series with count 0 and an empty mean, which is passed on as
  // empty and not as 0.
  for (const auswertungen::Tagesaenderung& tag : _veraenderungsreihe())
    punkte.push_back({tag.label, static_cast<double>(tag.anzahl), tag.mittel});
  auto* diagramm = new diagramme::TrendFlaeche(farben);
  diagramm->setzen(punkte);
  return diagramm;
}

QWidget* AuswertungenFenster::_b_todo() {
  handlungsfaelle::Sprung sprung;
  // Without an _oeffnen callback the jump stays empty. The lambda holds the window's pointer, so
  // the tile must not outlive the window.
  if (_oeffnen) sprung = [this](const QString& kennung) { _artikel_aufrufen(kennung); };
  return handlungsfaelle::kachel(this, _mp, _ev, farben, sprung);
}

// ---- tile chooser -----------------------------------------------------------------------------

void AuswertungenFenster::_kacheln_waehlen() {
  const QStringList aktuell = _auswahl_lesen();
  QString titel;
  QStringList standard;
  for (const auswertungen::Preset& preset : _presets())
    if (preset.schluessel == _preset) {
      titel = preset.titel;
      standard = preset.standard;
    }

  QDialog dialog(this);
  dialog.setObjectName(u"kachelwahl"_s);
  dialog.setWindowTitle(t(u"Kacheln wählen"_s));
  auto* rahmen = new QVBoxLayout(&dialog);
  auto* frage = new QLabel(t(u"Welche Kacheln sollen in „{name}“ erscheinen?"_s).replace(u"{name}"_s, titel));
  // Stops QLabel from interpreting the inserted title as rich text.
  frage->setTextFormat(Qt::PlainText);
  frage->setWordWrap(true);
  rahmen->addWidget(frage);
  std::vector<std::pair<QString, QCheckBox*>> kaesten;
  for (const Kachel& kachel : _katalog()) {
    auto* kasten = new QCheckBox(kachel.titel);
    kasten->setObjectName(kachel.id);
    kasten->setChecked(aktuell.contains(kachel.id));
    rahmen->addWidget(kasten);
    kaesten.emplace_back(kachel.id, kasten);
  }
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* zurueck = knoepfe->addButton(t(u"Standard"_s), QDialogButtonBox::ResetRole);
  zurueck->setObjectName(u"standard"_s);
  // Only changes the ticks; nothing is stored until Ok. Capturing the list by reference works
  // because the dialog runs and ends within this function.
  connect(zurueck, &QPushButton::clicked, &dialog, [&kaesten, standard] {
    for (const auto& [id, kasten] : kaesten) kasten->setChecked(standard.contains(id));
  });
  connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  rahmen->addWidget(knoepfe);
  // exec runs its own event loop, so the store may have been closed in the meantime; it is checked
  // again before anything is written.
  if (dialog.exec() != QDialog::Accepted || !_store_offen()) return;

  QStringList gewaehlt;
  // The ids are collected in catalogue order, whatever order the earlier choice had.
  for (const auto& [id, kasten] : kaesten)
    if (kasten->isChecked()) gewaehlt << id;
  // Saving comes before the rebuild, which is handed no list. If no box is ticked, the reading
  // rule falls back to the preset's standard tiles, so a preset cannot be emptied this way.
  _auswahl_speichern(gewaehlt);
  _neu_aufbauen();
}

// The market-position cockpit: filters, key-figure cards, the area chart and the article table.

#include "marktposition.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "dashformat.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "price_parse.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using dashformat::beschriftet;
using sprache::t;

namespace marktposition {

namespace {

// A value counts only when it is present and finite, so NaN and infinity take the same path as a
// missing number in the texts, the scale and the bars.
bool hat_wert(std::optional<double> wert) { return wert && std::isfinite(*wert); }

}  // namespace

QString prozent(std::optional<double> wert) {
  return hat_wert(wert) ? dashformat::mit_vorzeichen(*wert) + u" %"_s : u"—"_s;
}

QString prozent_kurz(std::optional<double> wert) {
  return hat_wert(wert) ? dashformat::mit_vorzeichen(*wert) + u"%"_s : u"—"_s;
}

QString geld(std::optional<double> wert) {
  return hat_wert(wert) ? price_parse::format_de(wert) + u" €"_s : u"—"_s;
}

// A name of exactly 18 characters stays whole. One of 19 becomes 16 plus the ellipsis, 17 in all,
// so a shortened name is never longer than the longest whole one.
QString bereichsname(const QString& name) {
  return texte::laenge(name) > 18 ? texte::anfang(name, 16) + u"…"_s : name;
}

// The character limit applies first and the pixel limit second, so a name that is already
// shortened can be elided once more. The metrics must belong to the font the label is painted
// with; otherwise the measured width says nothing about the drawn one.
QString bereichsbeschriftung(const QString& name, const QFontMetricsF& masse) {
  const QString text = bereichsname(name);
  return masse.horizontalAdvance(text) <= LABELBOX ? text : masse.elidedText(text, Qt::ElideRight, LABELBOX);
}

QString vk_tooltip(const Marktpositionsdetail& d) {
  // Only the exact text "netto" is shown as net; any other price basis, an empty one included,
  // reads as gross.
  const QString basis = d.vk_preisbasis == u"netto"_s ? t(u"Netto"_s) : t(u"Brutto"_s);
  // A rate that is not finite is shown as 19, while every finite one, 0 included, is shown as
  // stored.
  const double satz = std::isfinite(d.mwst_satz) ? d.mwst_satz : 19.0;
  return QStringList{t(u"Eingabe"_s) + u": "_s + geld(d.eigener_preis_eingabe) + u" ("_s + basis + u")"_s,
                     t(u"MwSt."_s) + u": "_s + zahltext::allgemein(satz) + u" %"_s,
                     t(u"Vergleichswert brutto"_s) + u": "_s + geld(d.eigener_preis)}
      .join(u'\n');
}

// Being below the market takes the good colour and being above it the error colour. Any other
// text, an empty one included, falls through to the warning colour.
QString lagefarbe(const QString& lage) {
  if (lage == u"darunter"_s) return u"gut"_s;
  if (lage == u"darueber"_s) return u"fehler"_s;
  return u"warnung"_s;
}

// ---- chart geometry ----

int zeilenhoehe(int hoehe, int eintraege) {
  // The lower bound of 1 keeps an empty list from dividing by zero. With a height of 300, 12
  // entries give 280 / 12 = 23, while 5 entries give 56, which is held at 30.
  const int roh = (hoehe - 20) / std::max(1, eintraege);
  return std::clamp(roh, 20, 30);
}

// A width of 600 leaves 600 − 130 − 52 = 418 for the bars; at 222 and below the result stays at
// 40.
int balkenbreite(int breite) { return std::max(40, breite - LABELSPALTE - WERTSPALTE); }

double skala(const std::vector<Bereichsposition>& daten) {
  // Starting at 10 keeps small deviations looking small: if the largest is 3, its bar fills about
  // three tenths of its half instead of all of it. It also guarantees balken a divisor that is
  // never zero.
  double groesste = 10.0;
  for (const Bereichsposition& b : daten)
    if (hat_wert(b.abstand_prozent)) groesste = std::max(groesste, std::fabs(*b.abstand_prozent));
  return groesste;
}

// The zero line lies in the middle of the bar area, and the largest deviation ends 5 px before the
// area's edge. With width 600, scale 10 and v = −5, the zero line is at 130 + 209 = 339 and the
// length is 0.5 × 204 = 102, so the bar runs from 237 to 339. In row 0 with height 30 its top is
// 10 + 15 − 6 = 19. The scale must be above zero.
QRectF balken(double v, int n, double skala_, int breite, int zeilenhoehe_) {
  const double flaeche = balkenbreite(breite);
  const double null_x = LABELSPALTE + flaeche / 2.0;
  const double laenge = std::max(2.0, std::fabs(v) / skala_ * (flaeche / 2.0 - 5.0));
  const double oben = OBEN + n * zeilenhoehe_ + zeilenhoehe_ / 2.0 - 6.0;
  return v < 0 ? QRectF(null_x - laenge, oben, laenge, 12.0) : QRectF(null_x, oben, laenge, 12.0);
}

// Both limits are exclusive, so exactly −2 and +2 still count as market level, which agrees with
// the ±2 % in the dialog's footnote.
QString balkenfarbe(double v) {
  if (v < -2.0) return u"gut"_s;
  if (v > 2.0) return u"fehler"_s;
  return u"warnung"_s;
}

// ---- chart ----

Bereichsdiagramm::Bereichsdiagramm(const Farben& farben, QWidget* parent) : QWidget(parent), _farben(farben) {
  setMinimumHeight(170);
}

void Bereichsdiagramm::setzen(const std::vector<Bereichsposition>& daten) {
  // The minimum keeps the end of the copied range inside the input when it has fewer than 12
  // entries. The order is taken over as given, so the caller decides which areas are dropped.
  _daten.assign(daten.begin(), daten.begin() + std::min<std::size_t>(daten.size(), HOECHSTENS));
  update();
}

// The whole geometry is computed from the current width and height on each paint, so a resize
// needs no stored layout to be updated. Row height and scale depend on the kept entries only.
void Bereichsdiagramm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto farbe = [this](const QString& schluessel) { return QColor(_farben.wert(schluessel)); };

  // This also covers the time before the first call of setzen, when the chart has no data yet.
  if (_daten.empty()) {
    painter.setPen(farbe(u"schrift_zart"_s));
    painter.drawText(rect(), Qt::AlignCenter, t(u"Noch keine vergleichbaren Artikel vorhanden."_s));
    return;
  }

  const int zeile = zeilenhoehe(height(), static_cast<int>(_daten.size()));
  const int flaeche = balkenbreite(width());
  // This must stay the same formula as in balken, or the drawn zero line would no longer touch the
  // starting edge of the bars.
  const double null_x = LABELSPALTE + flaeche / 2.0;
  const double massstab = skala(_daten);

  // Without antialiasing, so the line is one crisp pixel column at the zero point.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(farbe(u"rand_stark"_s), 1));
  painter.drawLine(QPoint(int(null_x), 4), QPoint(int(null_x), height() - 4));
  painter.setRenderHint(QPainter::Antialiasing);

  for (int n = 0; n < static_cast<int>(_daten.size()); ++n) {
    const Bereichsposition& eintrag = _daten[n];
    const int y = OBEN + n * zeile;
    // An entry without a usable mean is drawn as 0: a bar of the minimum 2 px to the right of the
    // zero line, in the warning colour and with the value text for zero.
    const double v = hat_wert(eintrag.abstand_prozent) ? *eintrag.abstand_prozent : 0.0;

    painter.setPen(farbe(u"schrift_leise"_s));
    // The label box ends at 121 and the bar area begins at 130, which leaves a gap of 9 px. The
    // metrics come from the painter's own font, so the eliding fits what is drawn.
    painter.drawText(QRect(0, y, LABELBOX, zeile), Qt::AlignRight | Qt::AlignVCenter,
                     bereichsbeschriftung(eintrag.bereich, QFontMetricsF(painter.font())));

    // The bar is filled without an outline. Text is drawn with the pen, so a colour has to be set
    // again before the value is written.
    painter.setPen(Qt::NoPen);
    painter.setBrush(farbe(balkenfarbe(v)));
    painter.drawRoundedRect(balken(v, n, massstab, width(), zeile), 3, 3);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(farbe(u"schrift"_s));
    // The values stand in a fixed column instead of following the bar ends. The offset of 5 and
    // the width of 47 add up to WERTSPALTE, so the column ends at the widget's right edge as long
    // as the bar area is above its minimum.
    painter.drawText(QRect(LABELSPALTE + flaeche + 5, y, 47, zeile), Qt::AlignLeft | Qt::AlignVCenter,
                     prozent_kurz(v));
  }
}

}  // namespace marktposition

// ---- the window ----------------------------------------------------------------------------

namespace {

// A frame of role "karte" with a caption above its content, the content taking the spare height.
QFrame* gruppe(const QString& titel, QWidget* inhalt) {
  // The frame starts without a parent and gets one once the grid holding it belongs to the dialog.
  // The content becomes a child of the frame through the inner layout.
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"karte"_s);
  auto* innen = new QVBoxLayout(rahmen);
  innen->setContentsMargins(12, 10, 12, 10);
  innen->addWidget(beschriftet(titel, u"feldname"_s));
  innen->addWidget(inhalt, 1);
  return rahmen;
}

// A cell that shows "—" for an empty text.
QTableWidgetItem* zelle(const QString& text) {
  return new QTableWidgetItem(texte::ist_leer(text) ? u"—"_s : text);
}

// A count cell: "—" for zero.
QString anzahl(qint64 wert) { return wert == 0 ? u"—"_s : QString::number(wert); }

// An amount cell: "—" for zero or none.
QString betrag(double wert) { return wert == 0.0 ? u"—"_s : marktposition::geld(wert); }

}  // namespace

// The order matters: _bauen creates the widgets that all later steps use, the filters are filled
// next, and only then are the signals connected and the first result loaded. The database is held
// by reference and must outlive the dialog.
MarktpositionDialog::MarktpositionDialog(Datenbank& db_, bool dunkel, QWidget* parent)
    : QDialog(parent), db(db_), farben(theme::palette(dunkel)) {
  setWindowTitle(t(u"Marktposition"_s));
  resize(1180, 700);
  _bauen();
  // Filling comes before the connections below, so the index changes it causes start no query; the
  // explicit refresh at the end loads the first result.
  _sicher([this] { _filter_fuellen(); });
  // The period list is left out because it has a single entry and is disabled, so it cannot change
  // the result.
  for (QComboBox* feld : {bereich, shop, profil})
    connect(feld, &QComboBox::currentIndexChanged, this, [this] { _sicher([this] { _aktualisieren(); }); });
  connect(btn_aktualisieren, &QPushButton::clicked, this, [this] { _sicher([this] { _aktualisieren(); }); });
  connect(tabelle, &QTableWidget::cellDoubleClicked, this, [this](int zeile) { _zeile_oeffnen(zeile); });
  _sicher([this] { _aktualisieren(); });
  layouthilfe::auf_schirm_einpassen(this);  // taller than a laptop screen with its frame
}

// The dialog's database work, at start and from the signals, passes through here, which hands
// fenster::abfangen the window and the connection along with the action.
void MarktpositionDialog::_sicher(const std::function<void()>& tun) { fenster::abfangen(this, &db.con, tun); }

// Only widgets are created here and nothing is read from the database. The member pointers are
// null until this has run.
void MarktpositionDialog::_bauen() {
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(18, 16, 18, 18);

  aussen->addWidget(beschriftet(t(u"Marktposition"_s), u"gross"_s));
  auto* hinweis = beschriftet(t(u"Vergleicht Ihre eigenen Verkaufspreise mit der robusten Marktmitte. Netto- und "
                                u"Bruttopreise werden dafür mit der Artikel-MwSt. auf Bruttowerte normalisiert."_s),
                              u"hinweis"_s);
  hinweis->setWordWrap(true);
  aussen->addWidget(hinweis);

  // The order of the captions fixes the order of the fields, so the index assignments below must
  // change together with it.
  const dashformat::Filterleiste leiste =
      dashformat::filterleiste({t(u"Zeitraum"_s), t(u"Bereich"_s), t(u"Vergleichshändler"_s), t(u"Profil"_s)});
  zeitraum = leiste.felder[0];
  bereich = leiste.felder[1];
  shop = leiste.felder[2];
  profil = leiste.felder[3];
  btn_aktualisieren = new QPushButton(t(u"Aktualisieren"_s));
  leiste.reihe->addWidget(btn_aktualisieren, 0, Qt::AlignBottom);
  aussen->addWidget(leiste.rahmen);

  auto* raster = new QGridLayout;
  raster->setHorizontalSpacing(12);
  raster->setVerticalSpacing(12);
  // The first text of each pair is the key under which _kennzahlen_setzen finds the value label.
  // The map's index operator inserts a null pointer for an unknown key, so a key has to be renamed
  // in both places.
  const std::pair<const char16_t*, const char16_t*> karten[] = {
      {u"vergleichbar", u"Vergleichbare Artikel"},   {u"abstand", u"Ø Abstand zur Marktmitte"},
      {u"darunter", u"Unter Marktmitte"},            {u"marktgleich", u"Auf Marktniveau"},
      {u"darueber", u"Über Marktmitte"},             {u"luecken", u"Fehlende Vergleichsdaten"},
  };
  int spalte = 0;
  for (const auto& [schluessel, titel] : karten) {
    auto* karte = new QFrame;
    karte->setProperty("rolle", u"karte"_s);
    auto* innen = new QVBoxLayout(karte);
    innen->setContentsMargins(13, 10, 13, 10);
    auto* wert = beschriftet(u"—"_s, u"gross"_s);
    auto* unterschrift = beschriftet(t(QString::fromUtf16(titel)), u"hinweis"_s);
    unterschrift->setWordWrap(true);
    innen->addWidget(wert);
    innen->addWidget(unterschrift);
    kennzahlen.insert(QString::fromUtf16(schluessel), wert);
    raster->addWidget(karte, 0, spalte);
    raster->setColumnStretch(spalte, 1);
    ++spalte;
  }
  // This has to follow the loop, which puts the label into the map. The tooltip names the two
  // counts in the order in which _kennzahlen_setzen writes them.
  kennzahlen[u"luecken"_s]->setToolTip(t(u"Ohne eigenen VK / ohne erfolgreichen Marktpreis"_s));

  diagramm = new marktposition::Bereichsdiagramm(farben);
  // The column span of 6 equals the number of cards in row 0 and must follow it when a card is
  // added or removed.
  raster->addWidget(gruppe(t(u"Durchschnittlicher Abstand je Bereich"_s), diagramm), 1, 0, 1, 6);

  // The titles stand in the order of the enum Spalte, whose last entry SPALTEN gives the column
  // count.
  const QStringList titel{t(u"Artikelnummer"_s), t(u"Bezeichnung"_s),  t(u"Bereich"_s),
                          t(u"Eigener VK (brutto)"_s), t(u"Markt min."_s), t(u"Marktmitte"_s),
                          t(u"Markt max."_s), t(u"Abstand"_s), t(u"Position"_s), t(u"Marktpreise"_s)};
  tabelle = new QTableWidget(0, SPALTEN);
  tabelle->setHorizontalHeaderLabels(titel);
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setAlternatingRowColors(true);
  tabelle->verticalHeader()->setVisible(false);
  tabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tabelle->horizontalHeader()->setStretchLastSection(true);
  tabelle->setMinimumHeight(160);  // with the chart the window still fits a laptop screen
  raster->addWidget(gruppe(t(u"Artikel mit größter Abweichung"_s), tabelle), 2, 0, 1, 6);
  // Spare height goes to the table row, while the cards and the chart take no share of it.
  raster->setRowStretch(2, 1);
  aussen->addLayout(raster, 1);

  auto* fuss = beschriftet(t(u"Marktmitte = Median. Einzelne Ausreißer beeinflussen die Einordnung dadurch kaum; "
                             u"±2 % gelten als Marktniveau."_s),
                           u"hinweis"_s);
  fuss->setWordWrap(true);
  aussen->addWidget(fuss);
}

// Entries carry the value for the query as user data beside the shown text, so the translated
// wording of the "all" entries never reaches the database.
void MarktpositionDialog::_filter_fuellen() {
  zeitraum->addItem(t(u"Aktueller Stand"_s), u"aktuell"_s);
  zeitraum->setEnabled(false);
  zeitraum->setToolTip(t(u"Die Marktposition verwendet die zuletzt erfolgreich gelesenen Preise."_s));
  bereich->addItem(t(u"Alle Bereiche"_s), QString());
  for (const QString& name : db.alle_bereiche()) bereich->addItem(name, name);
  shop->addItem(t(u"Alle Händler"_s), QString());
  for (const auto& eintrag : db.alle_domains()) shop->addItem(eintrag.first, eintrag.first);
  profil->addItem(t(u"Alle Profile"_s), QString());
  for (const QString& name : db.profilnamen()) profil->addItem(name, name);
  for (QComboBox* feld : {zeitraum, bereich, shop, profil}) feld->setCurrentIndex(0);
  theme::klappliste_einrichten(zeitraum, bereich, shop, profil);
}

void MarktpositionDialog::_aktualisieren() {
  // The lists signal while they are filled; the refresh waits for all three.
  if (bereich->count() == 0 || shop->count() == 0 || profil->count() == 0) return;
  // One result feeds the cards, the chart and the table, so the three describe the same filters.
  // The query runs before any widget is touched; if it throws, the previous display stays.
  const Marktpositionsergebnis ergebnis = db.marktposition_auswerten(
      bereich->currentData().toString(), shop->currentData().toString(), profil->currentData().toString());
  _kennzahlen_setzen(ergebnis);
  diagramm->setzen(ergebnis.bereiche);
  _tabelle_fuellen(ergebnis.details);
}

// Counts are written as digits even at 0, unlike the table's count cells. A mean that is missing
// or not finite becomes a dash.
void MarktpositionDialog::_kennzahlen_setzen(const Marktpositionsergebnis& e) {
  kennzahlen[u"vergleichbar"_s]->setText(QString::number(e.vergleichbar));
  kennzahlen[u"abstand"_s]->setText(marktposition::prozent(e.abstand_prozent));
  kennzahlen[u"darunter"_s]->setText(QString::number(e.darunter));
  kennzahlen[u"marktgleich"_s]->setText(QString::number(e.marktgleich));
  kennzahlen[u"darueber"_s]->setText(QString::number(e.darueber));
  kennzahlen[u"luecken"_s]->setText(QString::number(e.ohne_vk) + u" / "_s + QString::number(e.ohne_markt));
}

void MarktpositionDialog::_tabelle_fuellen(const std::vector<Marktpositionsdetail>& details) {
  // Going to zero rows first discards the old items with their colours, tooltips and stored
  // numbers.
  tabelle->setRowCount(0);
  tabelle->setRowCount(static_cast<int>(details.size()));
  for (int r = 0; r < static_cast<int>(details.size()); ++r) {
    const Marktpositionsdetail& d = details[r];
    // The array must follow the enum Spalte position by position, because the loop below uses its
    // index as the column.
    const QString zellentexte[SPALTEN] = {d.eigene_nummer,
                                     d.bezeichnung,
                                     d.bereich,
                                     betrag(d.eigener_preis),
                                     betrag(d.markt_min),
                                     betrag(d.markt_median),
                                     betrag(d.markt_max),
                                     marktposition::prozent(d.abstand_prozent),
                                     anzahl(d.position),
                                     anzahl(d.marktpreise)};
    for (int c = 0; c < SPALTEN; ++c) {
      QTableWidgetItem* item = zelle(zellentexte[c]);
      // The number is stored separately because zelle may replace an empty one with a dash, which
      // must not be mistaken for an article number later.
      if (c == S_NUMMER) item->setData(NUMMER_ROLLE, d.eigene_nummer);
      // This relies on the enum order: the columns from S_VK onwards hold figures, and the text
      // columns come before it.
      if (c >= S_VK) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      tabelle->setItem(r, c, item);
    }
    // Tooltip and colour are set after the inner loop because the row's items exist only then.
    tabelle->item(r, S_VK)->setToolTip(marktposition::vk_tooltip(d));
    tabelle->item(r, S_ABSTAND)->setForeground(QColor(farben.wert(marktposition::lagefarbe(d.lage))));
  }
}

// The number is read from the item's data, not from its text. A row without one does nothing and
// leaves the dialog open.
void MarktpositionDialog::_zeile_oeffnen(int zeile) {
  const QTableWidgetItem* nummer = tabelle->item(zeile, S_NUMMER);
  if (!nummer) return;
  const QString kennung = nummer->data(NUMMER_ROLLE).toString();
  if (texte::ist_leer(kennung)) return;
  // The target is set before accept, so it is already there for anyone reacting to the dialog's
  // closing.
  _sprung = kennung;
  accept();
}

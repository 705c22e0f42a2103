// The reliability cockpit: its frame, the refresh from the store's evaluation, the repair
// suggestion with its card, and the two painted charts.

#include "zuverlaessigkeit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "dashformat.h"
#include "fenster.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using dashformat::beschriftet;
using sprache::t;

namespace zuverlaessigkeit {

namespace {

// Matched as parts of the case-folded main reason, search words first: a reason naming both
// a search word and a login word points at the search set-up.
constexpr std::array<const char16_t*, 6> SUCHWOERTER{u"suchadresse", u"suchfeld",      u"trefferliste",
                                                      u"suchseite",   u"keine treffer", u"suchbegriff"};
constexpr std::array<const char16_t*, 11> ANMELDEWOERTER{u"anmeld",    u"login",        u"cookie",  u"captcha",
                                                         u"cloudflare", u"zugriff",      u"forbidden",
                                                         u"unauthorized", u"403",        u"401",
                                                         u"seite blieb leer"};

template <std::size_t N>
bool enthaelt_eines(const QString& text, const std::array<const char16_t*, N>& woerter) {
  return std::any_of(woerter.begin(), woerter.end(),
                     [&text](const char16_t* wort) { return text.contains(QString::fromUtf16(wort)); });
}

QString leer_text() { return t(u"Noch keine Abfragen im gewählten Zeitraum."_s); }

}  // namespace

Vorschlag reparatur_fuer(const Shopzuverlaessigkeit& shop) {
  const QString grund = texte::falten(shop.hauptgrund);
  if (enthaelt_eines(grund, SUCHWOERTER)) return {QString::fromUtf16(SUCHE), t(u"Suche einrichten"_s)};
  if (enthaelt_eines(grund, ANMELDEWOERTER)) return {QString::fromUtf16(ANMELDUNG), t(u"Händler öffnen"_s)};
  if (shop.auffaellig != 0 || shop.fehler != 0) return {QString::fromUtf16(PREISSTELLE), t(u"Preisstelle prüfen"_s)};
  return {QString(), t(u"Keine Reparatur nötig"_s)};
}

QString zeit_text(const QString& wert) {
  if (wert.isEmpty()) return u"—"_s;
  return zeit::anzeige_text(wert);
}

QString quote_text(double quote) { return zahltext::fest(quote, 1) + u" %"_s; }

QString quote_farbe(double quote, const Farben& farben) {
  if (quote >= 95.0) return farben.gut;
  if (quote >= 80.0) return farben.warnung;
  return farben.fehler;
}

QString domain_kurz(const QString& domain) {
  if (texte::laenge(domain) <= 19) return domain;
  return texte::anfang(domain, 17) + u"…"_s;
}

// ---- bar chart ------------------------------------------------------------------------------

Balkendiagramm::Balkendiagramm(const Farben& farben_, QWidget* parent) : QWidget(parent), farben(farben_) {
  setMinimumHeight(180);
}

void Balkendiagramm::setzen(const std::vector<Shopzuverlaessigkeit>& neu) {
  daten.assign(neu.begin(), neu.begin() + std::min<std::ptrdiff_t>(MAX_BALKEN, std::ssize(neu)));
  update();
}

void Balkendiagramm::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  maler.setRenderHint(QPainter::Antialiasing);
  if (daten.empty()) {
    maler.setPen(QColor(farben.schrift_zart));
    maler.drawText(rect(), Qt::AlignCenter, leer_text());
    return;
  }
  constexpr int LABEL = 135;
  constexpr int WERT = 48;
  constexpr int OBEN = 10;
  const int zeile = std::clamp((height() - 20) / int(daten.size()), 20, 30);
  const int balken = std::max(30, width() - LABEL - WERT);
  for (int n = 0; n < int(daten.size()); ++n) {
    const Shopzuverlaessigkeit& eintrag = daten[n];
    const int y = OBEN + n * zeile;
    const double mitte = y + zeile / 2.0;
    maler.setPen(QColor(farben.schrift_leise));
    maler.drawText(QRect(0, y, 125, zeile), Qt::AlignRight | Qt::AlignVCenter, domain_kurz(eintrag.shop));

    maler.setPen(Qt::NoPen);
    maler.setBrush(QColor(farben.flaeche_alt));
    maler.drawRoundedRect(QRectF(LABEL, mitte - 6, balken, 12), 4, 4);
    const double versuche = double(std::max<qint64>(1, eintrag.gesamt));
    double x = LABEL;
    for (const auto& [anzahl, farbe] : {std::pair{eintrag.ok, farben.gut}, std::pair{eintrag.auffaellig, farben.warnung},
                                        std::pair{eintrag.fehler, farben.fehler}}) {
      const double laenge = balken * double(anzahl) / versuche;
      if (laenge <= 0) continue;
      maler.fillRect(QRectF(x, mitte - 6, laenge, 12), QColor(farbe));
      x += laenge;
    }
    maler.setPen(QColor(farben.schrift));
    maler.drawText(QRect(LABEL + balken + 6, y, 42, zeile), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(qint64(zahltext::runden_ganz(eintrag.quote))) + u"%"_s);
  }
}

// ---- trend chart ----------------------------------------------------------------------------

Trenddiagramm::Trenddiagramm(const Farben& farben_, QWidget* parent) : QWidget(parent), farben(farben_) {
  setMinimumHeight(180);
}

void Trenddiagramm::setzen(const std::vector<Zuverlaessigkeitstag>& neu) {
  daten = neu;
  update();
}

void Trenddiagramm::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  maler.setRenderHint(QPainter::Antialiasing);
  if (daten.empty()) {
    maler.setPen(QColor(farben.schrift_zart));
    maler.drawText(rect(), Qt::AlignCenter, leer_text());
    return;
  }
  constexpr int LINKS = 38;
  constexpr int OBEN = 14;
  const int breite = std::max(10, width() - 52);
  const int hoehe = std::max(10, height() - 42);

  for (int wert : {0, 50, 100}) {
    const int y = int(OBEN + hoehe * (100 - wert) / 100.0);
    maler.setPen(QPen(QColor(farben.rand), 1));
    maler.drawLine(LINKS, y, LINKS + breite, y);
    maler.setPen(QColor(farben.schrift_zart));
    maler.drawText(QRect(0, y - 9, 33, 18), Qt::AlignRight | Qt::AlignVCenter, QString::number(wert) + u"%"_s);
  }

  const int n_max = std::max(1, int(daten.size()) - 1);
  QPolygonF punkte;
  for (int n = 0; n < int(daten.size()); ++n)
    punkte << QPointF(LINKS + breite * double(n) / n_max, OBEN + hoehe * (100.0 - daten[n].quote) / 100.0);
  const QColor akzent(farben.akzent);
  maler.setPen(QPen(akzent, 2));
  maler.drawPolyline(punkte);
  maler.setPen(Qt::NoPen);
  maler.setBrush(akzent);
  for (const QPointF& punkt : punkte) maler.drawEllipse(punkt, 3, 3);

  const int unten = OBEN + hoehe + 5;
  maler.setPen(QColor(farben.schrift_zart));
  maler.drawText(QRect(LINKS, unten, breite / 2, 18), Qt::AlignLeft | Qt::AlignVCenter, daten.front().tag);
  maler.drawText(QRect(LINKS + breite / 2, unten, breite - breite / 2, 18), Qt::AlignRight | Qt::AlignVCenter,
                 daten.back().tag);
}

}  // namespace zuverlaessigkeit

// ---- the window ---------------------------------------------------------------------------------

namespace {


// A card with a caption above its content, the content taking the spare height.
QFrame* gruppe(const QString& titel, QWidget* inhalt) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"karte"_s);
  auto* schichten = new QVBoxLayout(rahmen);
  schichten->setContentsMargins(12, 10, 12, 10);
  schichten->addWidget(beschriftet(titel, u"feldname"_s));
  schichten->addWidget(inhalt, 1);
  return rahmen;
}

QTableWidget* tabelle(const QStringList& spalten) {
  auto* tab = new QTableWidget(0, int(spalten.size()));
  tab->setHorizontalHeaderLabels(spalten);
  tab->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tab->setSelectionBehavior(QAbstractItemView::SelectRows);
  tab->setAlternatingRowColors(true);
  tab->verticalHeader()->setVisible(false);
  tab->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tab->horizontalHeader()->setStretchLastSection(true);
  tab->setMinimumHeight(190);
  return tab;
}

QTableWidgetItem* zelle(const QString& text, bool rechts = false) {
  auto* eintrag = new QTableWidgetItem(text);
  if (rechts) eintrag->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return eintrag;
}

void stil_auffrischen(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace

ZuverlaessigkeitsDialog::ZuverlaessigkeitsDialog(Datenbank& db_, bool dunkel, QWidget* parent)
    : QDialog(parent), db(db_), farben(theme::palette(dunkel)) {
  setWindowTitle(t(u"Zuverlässigkeits-Cockpit"_s));
  resize(1180, 700);
  _bauen();
  _filter_fuellen();
  _sicher([this] { _aktualisieren(); });
}

void ZuverlaessigkeitsDialog::_sicher(const std::function<void()>& tun) { fenster::abfangen(this, &db.con, tun); }

void ZuverlaessigkeitsDialog::_bauen() {
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(18, 16, 18, 18);
  aussen->addWidget(beschriftet(t(u"Zuverlässigkeits-Cockpit"_s), u"gross"_s));
  aussen->addWidget(
      beschriftet(t(u"Erkennt auf einen Blick, welche Händler und Abfragen zuverlässig laufen."_s), u"hinweis"_s));

  // Filter bar.
  const dashformat::Filterleiste leiste =
      dashformat::filterleiste({t(u"Zeitraum"_s), t(u"Bereich"_s), t(u"Händler"_s), t(u"Profil"_s)});
  zeitraum = leiste.felder[0];
  bereich = leiste.felder[1];
  shop = leiste.felder[2];
  profil = leiste.felder[3];
  btn_aktualisieren = new QPushButton(t(u"Aktualisieren"_s));
  leiste.reihe->addWidget(btn_aktualisieren, 0, Qt::AlignBottom);
  aussen->addWidget(leiste.rahmen);
  for (QComboBox* feld : {zeitraum, bereich, shop, profil})
    connect(feld, &QComboBox::currentIndexChanged, this, [this] { _sicher([this] { _aktualisieren(); }); });
  connect(btn_aktualisieren, &QPushButton::clicked, this, [this] { _sicher([this] { _aktualisieren(); }); });

  // The grid in a scroll area taking the remaining height.
  auto* roll = new QScrollArea;
  roll->setFrameShape(QFrame::NoFrame);
  roll->setWidgetResizable(true);
  auto* inhalt = new QWidget;
  auto* raster = new QGridLayout(inhalt);
  raster->setContentsMargins(0, 8, 0, 0);
  raster->setHorizontalSpacing(12);
  raster->setVerticalSpacing(12);
  for (int spalte = 0; spalte < 5; ++spalte) raster->setColumnStretch(spalte, 1);

  const std::array<std::pair<const char16_t*, const char16_t*>, 5> karten{{
      {u"quote", u"Erfolgsquote"},
      {u"gesamt", u"Abfrageversuche"},
      {u"auffaellig", u"Plausibilität prüfen"},
      {u"fehler", u"Fehler"},
      {u"ohne", u"Ohne Abfrage im Zeitraum"},
  }};
  for (int i = 0; i < int(karten.size()); ++i) {
    auto* karte = new QFrame;
    karte->setProperty("rolle", u"karte"_s);
    auto* schichten = new QVBoxLayout(karte);
    schichten->setContentsMargins(14, 10, 14, 10);
    auto* wert = beschriftet(u"—"_s, u"gross"_s);
    schichten->addWidget(wert);
    schichten->addWidget(beschriftet(t(QString::fromUtf16(karten[i].second)), u"hinweis"_s, true));
    kennzahlen[QString::fromUtf16(karten[i].first)] = wert;
    raster->addWidget(karte, 0, i);
  }

  balken = new zuverlaessigkeit::Balkendiagramm(farben);
  trend = new zuverlaessigkeit::Trenddiagramm(farben);
  raster->addWidget(gruppe(t(u"Erfolgsquote je Händler"_s), balken), 1, 0, 1, 3);
  raster->addWidget(gruppe(t(u"Erfolgsquote im Zeitverlauf"_s), trend), 1, 3, 1, 2);

  shoptabelle = tabelle({t(u"Händler"_s), t(u"Artikel"_s), t(u"Abfragen"_s), t(u"OK"_s), t(u"Auffällig"_s),
                         t(u"Fehler"_s), t(u"Erfolgsquote"_s), t(u"Letzte Prüfung"_s), t(u"Empfehlung"_s)});
  shoptabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(shoptabelle, &QTableWidget::currentCellChanged, this, [this] { _sicher([this] { _reparatur_aktualisieren(); }); });
  fehlerliste = tabelle({t(u"Grund"_s), t(u"Anzahl"_s)});
  raster->addWidget(gruppe(t(u"Händlerdetails"_s), shoptabelle), 2, 0, 1, 4);
  raster->addWidget(gruppe(t(u"Häufigste Fehlergründe"_s), fehlerliste), 2, 4);

  // Repair card.
  auto* karte = new QFrame;
  karte->setProperty("rolle", u"karte"_s);
  auto* schichten = new QVBoxLayout(karte);
  schichten->setContentsMargins(12, 10, 12, 10);
  schichten->addWidget(beschriftet(t(u"Ausgewählten Händler reparieren"_s), u"feldname"_s));
  reparatur_hinweis = beschriftet(QString(), u"hinweis"_s, true);
  schichten->addWidget(reparatur_hinweis);
  auto* knopfzeile = new QHBoxLayout;
  const std::array<std::array<const char16_t*, 3>, 3> knoepfe{{
      {zuverlaessigkeit::ANMELDUNG, u"Händler öffnen", u"Anmeldung, Cookie-Hinweis oder Marktauswahl erneuern."},
      {zuverlaessigkeit::PREISSTELLE, u"Preisstelle prüfen",
       u"Gespeicherte Preisstellen ansehen und prüfend übertragen."},
      {zuverlaessigkeit::SUCHE, u"Suche einrichten", u"Die Produktsuche dieses Händlers erneut vorführen."},
  }};
  for (const auto& [schluessel, text, tipp] : knoepfe) {
    const QString aktion = QString::fromUtf16(schluessel);
    auto* knopf = new QPushButton(t(QString::fromUtf16(text)));
    knopf->setToolTip(t(QString::fromUtf16(tipp)));
    knopf->setAutoDefault(false);
    connect(knopf, &QPushButton::clicked, this, [this, aktion] { _sicher([this, aktion] { _reparatur_starten(aktion); }); });
    knopfzeile->addWidget(knopf);
    reparatur_knoepfe[aktion] = knopf;
  }
  knopfzeile->addStretch(1);
  schichten->addLayout(knopfzeile);
  raster->addWidget(karte, 3, 0, 1, 5);

  roll->setWidget(inhalt);
  aussen->addWidget(roll, 1);
  aussen->addWidget(beschriftet(
      t(u"Die Auswertung verwendet nur die vorhandene Abfragehistorie und belegt keinen zusätzlichen Speicher."_s),
      u"hinweis"_s));
}

void ZuverlaessigkeitsDialog::_filter_fuellen() {
  const std::array<std::pair<const char16_t*, int>, 5> zeitraeume{{
      {u"7 Tage", 7}, {u"30 Tage", 30}, {u"90 Tage", 90}, {u"12 Monate", 365}, {u"Gesamter Verlauf", 0}}};
  for (const auto& [text, tage] : zeitraeume) zeitraum->addItem(t(QString::fromUtf16(text)), tage);
  zeitraum->setCurrentIndex(1);
  bereich->addItem(t(u"Alle Bereiche"_s), QString());
  for (const QString& name : db.alle_bereiche()) bereich->addItem(name, name);
  shop->addItem(t(u"Alle Händler"_s), QString());
  for (const auto& [domain, anzahl] : db.alle_domains()) shop->addItem(domain, domain);
  profil->addItem(t(u"Alle Profile"_s), QString());
  for (const QString& name : db.profilnamen()) profil->addItem(name, name);
  theme::klappliste_einrichten(zeitraum, bereich, shop, profil);
}

void ZuverlaessigkeitsDialog::_aktualisieren() {
  // The lists fire while they are filled; the refresh waits for all four.
  for (const QComboBox* feld : {zeitraum, bereich, shop, profil})
    if (feld->count() == 0) return;
  const Zuverlaessigkeitsergebnis ergebnis = db.zuverlaessigkeit_auswerten(
      zeitraum->currentData().toInt(), bereich->currentData().toString(), shop->currentData().toString(),
      profil->currentData().toString());

  kennzahlen[u"quote"_s]->setText(ergebnis.quote ? zuverlaessigkeit::quote_text(*ergebnis.quote) : u"—"_s);
  kennzahlen[u"gesamt"_s]->setText(QString::number(ergebnis.gesamt));
  kennzahlen[u"auffaellig"_s]->setText(QString::number(ergebnis.auffaellig));
  kennzahlen[u"fehler"_s]->setText(QString::number(ergebnis.fehler));
  kennzahlen[u"ohne"_s]->setText(QString::number(ergebnis.ohne_pruefung));

  balken->setzen(ergebnis.shops);
  trend->setzen(ergebnis.trend);
  _shops_fuellen(ergebnis.shops);
  _gruende_fuellen(ergebnis.fehlergruende);
}

void ZuverlaessigkeitsDialog::_shops_fuellen(const std::vector<Shopzuverlaessigkeit>& shops) {
  {
    const QSignalBlocker still(shoptabelle);
    _shopdaten = shops;
    shoptabelle->setRowCount(0);
    shoptabelle->setRowCount(int(shops.size()));
    for (int zeile = 0; zeile < int(shops.size()); ++zeile) {
      const Shopzuverlaessigkeit& s = shops[zeile];
      shoptabelle->setItem(zeile, 0, zelle(s.shop));
      shoptabelle->setItem(zeile, 1, zelle(QString::number(s.artikel), true));
      shoptabelle->setItem(zeile, 2, zelle(QString::number(s.gesamt), true));
      shoptabelle->setItem(zeile, 3, zelle(QString::number(s.ok), true));
      shoptabelle->setItem(zeile, 4, zelle(QString::number(s.auffaellig), true));
      shoptabelle->setItem(zeile, 5, zelle(QString::number(s.fehler), true));
      auto* quote = zelle(zuverlaessigkeit::quote_text(s.quote), true);
      quote->setForeground(QColor(zuverlaessigkeit::quote_farbe(s.quote, farben)));
      shoptabelle->setItem(zeile, 6, quote);
      shoptabelle->setItem(zeile, 7, zelle(zuverlaessigkeit::zeit_text(s.letzte), true));
      shoptabelle->setItem(zeile, 8, zelle(zuverlaessigkeit::reparatur_fuer(s).label));
    }
  }
  // With the signals back the selection updates the card; the direct call covers the case
  // where the current row did not change (also none without retailers).
  if (!shops.empty()) shoptabelle->setCurrentCell(0, 0);
  _reparatur_aktualisieren();
}

void ZuverlaessigkeitsDialog::_gruende_fuellen(const std::vector<Fehlergrund>& gruende) {
  const int anzahl = std::min<int>(zuverlaessigkeit::MAX_GRUENDE, int(gruende.size()));
  fehlerliste->setRowCount(0);
  fehlerliste->setRowCount(anzahl);
  for (int zeile = 0; zeile < anzahl; ++zeile) {
    fehlerliste->setItem(zeile, 0, zelle(gruende[zeile].grund));
    fehlerliste->setItem(zeile, 1, zelle(QString::number(gruende[zeile].anzahl), true));
  }
}

const Shopzuverlaessigkeit* ZuverlaessigkeitsDialog::_gewaehlter_shop() const {
  const int zeile = shoptabelle->currentRow();
  if (zeile < 0 || zeile >= int(_shopdaten.size())) return nullptr;
  return &_shopdaten[zeile];
}

void ZuverlaessigkeitsDialog::_reparatur_aktualisieren() {
  const Shopzuverlaessigkeit* gewaehlt = _gewaehlter_shop();
  for (auto& [aktion, knopf] : reparatur_knoepfe) {
    knopf->setEnabled(gewaehlt != nullptr);
    knopf->setDefault(false);
    knopf->setProperty("rolle", QString());
    stil_auffrischen(knopf);
  }
  if (!gewaehlt) {
    reparatur_hinweis->setText(t(u"Bitte einen Händler in der Tabelle auswählen."_s));
    return;
  }
  const zuverlaessigkeit::Vorschlag vorschlag = zuverlaessigkeit::reparatur_fuer(*gewaehlt);
  const QString grund = gewaehlt->hauptgrund.isEmpty() ? t(u"kein Fehler im gewählten Zeitraum"_s) : gewaehlt->hauptgrund;
  // Filled after translation, in one pass, so a domain or reason holding a placeholder stays as it is.
  QString hinweis = t(u"{shop} · Empfehlung: {empfehlung} · Häufigster Fehler: {grund}"_s);
  const std::array<std::pair<QString, QString>, 3> felder{
      {{u"{shop}"_s, gewaehlt->shop}, {u"{empfehlung}"_s, vorschlag.label}, {u"{grund}"_s, grund}}};
  QString gefuellt;
  for (qsizetype i = 0; i < hinweis.size();) {
    bool ersetzt = false;
    for (const auto& [platz, wert] : felder)
      if (QStringView(hinweis).mid(i).startsWith(platz)) {
        gefuellt += wert;
        i += platz.size();
        ersetzt = true;
        break;
      }
    if (!ersetzt) gefuellt += hinweis[i++];
  }
  reparatur_hinweis->setText(gefuellt);
  if (vorschlag.aktion.isEmpty()) return;
  QPushButton* knopf = reparatur_knoepfe.at(vorschlag.aktion);
  knopf->setDefault(true);
  knopf->setProperty("rolle", u"haupt"_s);
  stil_auffrischen(knopf);
}

void ZuverlaessigkeitsDialog::_reparatur_starten(const QString& aktion) {
  const Shopzuverlaessigkeit* gewaehlt = _gewaehlter_shop();
  if (!gewaehlt) return;
  reparatur = std::pair{aktion, gewaehlt->shop};
  accept();
}

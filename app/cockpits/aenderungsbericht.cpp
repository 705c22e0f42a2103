// The price-change report: filters, key figures, the event table and the jump to a product page.

#include "aenderungsbericht.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "dashformat.h"
#include "db.h"
#include "desktop.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "netz.h"
#include "price_parse.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using dashformat::beschriftet;
using sprache::t;

namespace {

// The window reads the price events of the chosen period from the store, keeps those that pass the
// area, retailer and profile filters in _daten, and derives the key figures, the table and the
// jump to a product page from that one list. The constructor builds the widgets first, then fills
// the filters, connects the signals and refreshes once. A later filter change runs the same
// refresh, which rewrites _daten and the table together, because a table row number is used
// directly as an index into _daten. Work on the store goes through _sicher, which drops it when
// the connection is closed.
QString oder_strich(const QString& text) { return text.isEmpty() ? u"—"_s : text; }

}  // namespace

QString aenderungsbericht::zeitpunkt_text(const QString& gespeichert) {
  const std::optional<QDateTime> wann = zeit::lesen(gespeichert);
  if (!wann) return gespeichert;
  return wann->toString(u"dd.MM.yyyy"_s) + u"  "_s + wann->toString(u"HH:mm"_s);
}

QString aenderungsbericht::prozent_text(double prozent, bool mit_vorzeichen) {
  // The sign is decided on the rounded text and not on the number: whatever does not start with a
  // minus gets the plus, so 0.04 becomes "+0.0 %" when a sign is wanted.
  QString zahl = dashformat::null_ohne_minus(zahltext::fest(prozent, 1));
  if (mit_vorzeichen && !zahl.startsWith(u'-')) zahl.prepend(u'+');
  return zahl + u" %"_s;
}

// Both db and farben are held as references, so the store and the palette have to outlive the
// window. With a closed store the two guarded calls do nothing and the window appears with empty
// lists and dashes in the cards.
AenderungsberichtDialog::AenderungsberichtDialog(Datenbank& db_, bool dunkel, QWidget* parent, ShopOeffnen oeffnen)
    : QDialog(parent), db(db_), shop_oeffnen(std::move(oeffnen)), farben(theme::palette(dunkel)) {
  setWindowTitle(t(u"Preisänderungen"_s));
  resize(1180, 700);
  _bauen();
  _sicher([this] { _filter_fuellen(); });
  for (QComboBox* feld : {zeitraum, bereich, haendler, profil})
    connect(feld, &QComboBox::currentIndexChanged, this, [this] { _sicher([this] { _aktualisieren(); }); });
  connect(tabelle, &QTableWidget::itemSelectionChanged, this, [this] { _knopf_pruefen(); });
  connect(tabelle, &QTableWidget::cellDoubleClicked, this,
          [this](int zeile, int) { _sicher([this, zeile] { _haendler_oeffnen(zeile); }); });
  connect(btn_oeffnen, &QPushButton::clicked, this, [this] { _sicher([this] { _haendler_oeffnen(); }); });
  _sicher([this] { _aktualisieren(); });
}

// A closed connection drops the action without a message. Otherwise the action runs inside
// fenster::abfangen, which is given this window and the connection.
void AenderungsberichtDialog::_sicher(const std::function<void()>& tun) {
  if (!db.con.offen()) return;
  fenster::abfangen(this, &db.con, tun);
}

void AenderungsberichtDialog::_bauen() {
  auto* rahmen = new QVBoxLayout(this);
  rahmen->setContentsMargins(18, 16, 18, 18);

  rahmen->addWidget(beschriftet(t(u"Preisänderungen"_s), u"gross"_s));
  QLabel* hinweis = beschriftet(
      t(u"Zeigt belegbare Änderungen zwischen zwei erfolgreichen Abfragen. Filter und Ansicht verändern keine "
        "Artikeldaten. Eine Zeile doppelt anklicken, um den Preis direkt beim Händler zu prüfen."_s),
      u"hinweis"_s);
  hinweis->setWordWrap(true);
  rahmen->addWidget(hinweis);

  const dashformat::Filterleiste leiste =
      dashformat::filterleiste({t(u"Zeitraum"_s), t(u"Bereich"_s), t(u"Händler"_s), t(u"Profil"_s)});
  // The fields come back in the order of the titles passed above, so the titles and these four
  // indices have to change together.
  zeitraum = leiste.felder[0];
  bereich = leiste.felder[1];
  haendler = leiste.felder[2];
  profil = leiste.felder[3];
  theme::klappliste_einrichten(zeitraum, bereich, haendler, profil);
  rahmen->addWidget(leiste.rahmen);

  auto* kartenreihe = new QHBoxLayout;
  // _aktualisieren looks the value labels up by these keys. std::map::operator[] would create a
  // null pointer for a key that is not listed here, so a renamed key must be renamed there too.
  const std::pair<const char*, QString> kartenwahl[] = {
      {"gesamt", t(u"Preisänderungen"_s)},
      {"hoeher", t(u"Teurer geworden"_s)},
      {"niedriger", t(u"Günstiger geworden"_s)},
      {"groesste", t(u"Größte Änderung"_s)},
  };
  for (const auto& [schluessel, titel] : kartenwahl) {
    auto* karte = new QFrame;
    karte->setProperty("rolle", u"karte"_s);
    auto* innen = new QVBoxLayout(karte);
    innen->setContentsMargins(14, 10, 14, 10);
    QLabel* wert = beschriftet(u"—"_s, u"gross"_s);
    innen->addWidget(wert);
    innen->addWidget(beschriftet(titel, u"hinweis"_s));
    karten[QString::fromLatin1(schluessel)] = wert;
    kartenreihe->addWidget(karte);
  }
  rahmen->addLayout(kartenreihe);

  tabelle = new QTableWidget(0, aenderungsbericht::SPALTEN);
  // The labels follow the order of the enum Spalte, whose last entry SPALTEN serves as the column
  // count.
  tabelle->setHorizontalHeaderLabels({t(u"Zeitpunkt"_s), t(u"Eigene Nr."_s), t(u"Bezeichnung"_s), t(u"Bereich"_s),
                                      t(u"Händler"_s), t(u"Vorher"_s), t(u"Jetzt"_s), t(u"Änderung %"_s),
                                      t(u"Priorisiert"_s)});
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  tabelle->setAlternatingRowColors(true);
  tabelle->verticalHeader()->setVisible(false);
  QHeaderView* kopf = tabelle->horizontalHeader();
  // The call without a section sets all columns, so the exception for the description column has
  // to come after it. That column takes the width the others leave.
  kopf->setSectionResizeMode(QHeaderView::ResizeToContents);
  kopf->setSectionResizeMode(aenderungsbericht::BEZEICHNUNG, QHeaderView::Stretch);
  rahmen->addWidget(tabelle, 1);

  auto* knoepfe = new QHBoxLayout;
  btn_oeffnen = new QPushButton(t(u"Beim Händler öffnen"_s));
  btn_oeffnen->setEnabled(false);
  btn_oeffnen->setToolTip(t(u"Öffnet die konkrete Produktseite im zugehörigen Browserprofil."_s));
  auto* schliessen = new QPushButton(t(u"Schließen"_s));
  connect(schliessen, &QPushButton::clicked, this, &QDialog::reject);
  knoepfe->addWidget(btn_oeffnen);
  knoepfe->addStretch();
  knoepfe->addWidget(schliessen);
  rahmen->addLayout(knoepfe);
}

void AenderungsberichtDialog::_filter_fuellen() {
  // Filled without signals: the first refresh comes once every list is complete.
  const QSignalBlocker sperre_zeit(zeitraum), sperre_bereich(bereich), sperre_haendler(haendler),
      sperre_profil(profil);
  // The number stored with each entry is the period in days, and 0 stands for no lower limit.
  // Index 1 preselects the 30 days.
  const std::pair<QString, int> zeitraeume[] = {
      {t(u"7 Tage"_s), 7}, {t(u"30 Tage"_s), 30}, {t(u"90 Tage"_s), 90}, {t(u"12 Monate"_s), 365},
      {t(u"Gesamter Verlauf"_s), 0}};
  for (const auto& [text, tage] : zeitraeume) zeitraum->addItem(text, tage);
  zeitraum->setCurrentIndex(1);

  // The first entry of each of these lists carries an empty string as its data, which
  // _aktualisieren reads as "do not filter".
  bereich->addItem(t(u"Alle Bereiche"_s), QString());
  for (const QString& name : db.alle_bereiche()) bereich->addItem(name, name);
  haendler->addItem(t(u"Alle Händler"_s), QString());
  for (const auto& [domain, anzahl] : db.alle_domains()) haendler->addItem(domain, domain);
  profil->addItem(t(u"Alle Profile"_s), QString());
  for (const QString& name : db.profilnamen()) profil->addItem(name, name);
}

void AenderungsberichtDialog::_aktualisieren() {
  // An empty list means that filling did not get through. Going on would read the missing period
  // as 0 and load the whole history.
  for (const QComboBox* feld : {zeitraum, bereich, haendler, profil})
    if (feld->count() == 0) return;

  const QDateTime ende = zeit::jetzt();
  const int tage = zeitraum->currentData().toInt();
  // A period of 0 starts at 1 January 1970. The others count back in days from now, so "12 Monate"
  // means 365 days and not calendar months.
  const QDateTime anfang = tage == 0 ? QDateTime(QDate(1970, 1, 1), QTime(0, 0)) : ende.addDays(-tage);
  const QString f_bereich = bereich->currentData().toString();
  const QString f_shop = haendler->currentData().toString();
  const QString f_profil = profil->currentData().toString();

  _daten.clear();
  for (Preisereignis& ereignis : benachrichtigungen::preisereignisse(db, anfang, ende, 0.0, false)) {
    // The three filters are combined: an event stays only if it matches each filter that is set,
    // by exact text. An event can be moved out because the queried list is thrown away after the
    // loop.
    if (!f_bereich.isEmpty() && ereignis.bereich != f_bereich) continue;
    if (!f_shop.isEmpty() && ereignis.shop != f_shop) continue;
    if (!f_profil.isEmpty() && ereignis.profil != f_profil) continue;
    _daten.push_back(std::move(ereignis));
  }

  // An event with exactly 0 percent counts in the total but in neither direction: three rises, one
  // fall and one zero show as 5, 3 and 1.
  const auto hoeher = std::count_if(_daten.begin(), _daten.end(), [](const auto& e) { return e.prozent > 0; });
  const auto niedriger = std::count_if(_daten.begin(), _daten.end(), [](const auto& e) { return e.prozent < 0; });
  karten[u"gesamt"_s]->setText(QString::number(_daten.size()));
  karten[u"hoeher"_s]->setText(QString::number(hoeher));
  karten[u"hoeher"_s]->setStyleSheet(u"color: %1;"_s.arg(hoeher > 0 ? farben.fehler : farben.schrift));
  karten[u"niedriger"_s]->setText(QString::number(niedriger));
  karten[u"niedriger"_s]->setStyleSheet(u"color: %1;"_s.arg(niedriger > 0 ? farben.gut : farben.schrift));
  // The start value lies below any absolute value, so the first event replaces it. Changes of +4.0
  // and -12.5 give "12.5 %", without a sign because the direction is ignored. With no events the
  // dash is shown and -1 never appears.
  double groesste = -1.0;
  for (const Preisereignis& ereignis : _daten) groesste = std::max(groesste, std::abs(ereignis.prozent));
  karten[u"groesste"_s]->setText(_daten.empty() ? u"—"_s : aenderungsbericht::prozent_text(groesste, false));

  // Going through zero rows removes the old cells and the old selection, so no selection carries
  // over to a different event.
  tabelle->setRowCount(0);
  tabelle->setRowCount(int(_daten.size()));
  for (int zeile = 0; zeile < int(_daten.size()); ++zeile) {
    const Preisereignis& e = _daten[size_t(zeile)];
    // The texts stand in the order of the enum Spalte, as do the header labels. An entry left out
    // at the end would be an empty string and show as a dash.
    const QString texte[aenderungsbericht::SPALTEN] = {
        aenderungsbericht::zeitpunkt_text(e.zeitpunkt),
        e.eigene_nummer,
        e.bezeichnung,
        e.bereich,
        e.shop,
        price_parse::format_de(e.vorher),
        price_parse::format_de(e.jetzt),
        aenderungsbericht::prozent_text(e.prozent, true),
        e.wichtig ? t(u"Ja"_s) : t(u"Nein"_s),
    };
    for (int spalte = 0; spalte < aenderungsbericht::SPALTEN; ++spalte) {
      auto* zelle = new QTableWidgetItem(oder_strich(texte[spalte]));
      if (spalte == aenderungsbericht::VORHER || spalte == aenderungsbericht::JETZT ||
          spalte == aenderungsbericht::PROZENT)
        zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the cell, which is why nothing here deletes it.
      tabelle->setItem(zeile, spalte, zelle);
    }
    tabelle->item(zeile, aenderungsbericht::HAENDLER)
        ->setToolTip(layouthilfe::tipp(t(u"Doppelklick öffnet diese Produktseite:"_s) + u"\n"_s + e.url));
    tabelle->item(zeile, aenderungsbericht::PROZENT)->setForeground(QColor(e.prozent > 0 ? farben.fehler : farben.gut));
  }

  if (_daten.empty())
    btn_oeffnen->setEnabled(false);
  else
    tabelle->selectRow(0);
  // Selecting the first row can already trigger this check through the selection signal. The
  // direct call settles the button even when no signal came.
  _knopf_pruefen();
}

// A current row can exist without being selected, so both are tested. The range test keeps the
// access inside _daten while table and list are being exchanged. Only an empty address disables
// the button here; whether it is a web address is decided on opening.
void AenderungsberichtDialog::_knopf_pruefen() {
  const int zeile = tabelle->currentRow();
  const bool mit_adresse = zeile >= 0 && zeile < int(_daten.size()) && !tabelle->selectedItems().isEmpty() &&
                           !_daten[size_t(zeile)].url.isEmpty();
  btn_oeffnen->setEnabled(mit_adresse);
}

void AenderungsberichtDialog::_haendler_oeffnen(std::optional<int> zeile) {
  // Without a row given and without a current row this is -1, which the range test below turns
  // into no action.
  const int nummer = zeile.value_or(tabelle->currentRow());
  if (nummer < 0 || nummer >= int(_daten.size())) return;
  const Preisereignis& ereignis = _daten[size_t(nummer)];
  // Addresses come from pages and imports: only an absolute web address reaches a browser.
  const std::optional<QUrl> adresse = netz::web_adresse(ereignis.url);
  if (!adresse) return;
  const QString name = ereignis.profil.isEmpty() ? u"Standard"_s : ereignis.profil;
  // The callback receives the profile name and the trimmed stored text. Without a callback the
  // parsed address goes to the desktop, and the profile plays no part.
  if (shop_oeffnen)
    shop_oeffnen(name, texte::trimmen(ereignis.url));
  else
    desktop::oeffnen(*adresse);
}

// The retailers page and the entry points of the market comparison. The page's rows, its
// steps and the comparison come with their own work; the table and the start page's search
// are here already.

#include "mainwindow.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <exception>

#include "haendler.h"
#include "markt_onboarding.h"
#include "marktsuche.h"
#include "picker.h"
#include "texte.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

const QStringList& Hauptfenster::SHOP_SPALTEN() {
  // Built on first use, after the language is fixed at start.
  static const QStringList titel{t(u"Händler"_s),  t(u"Nächster Schritt"_s), t(u"Anmeldung"_s),
                                 t(u"Preisstelle"_s), t(u"Suche"_s),          t(u"Artikel"_s),
                                 t(u"Letzte Abfrage"_s), t(u"Zustand"_s)};
  return titel;
}

QTableWidget* Hauptfenster::_shopseite_bauen() {
  const QStringList& spalten = SHOP_SPALTEN();
  shoptabelle = new QTableWidget(0, static_cast<int>(spalten.size()));
  shoptabelle->setHorizontalHeaderLabels(spalten);
  shoptabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  shoptabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  shoptabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  shoptabelle->verticalHeader()->hide();
  shoptabelle->horizontalHeader()->setStretchLastSection(true);
  shoptabelle->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(shoptabelle, &QTableWidget::doubleClicked, this, _sicher([this] { shop_oeffnen(); }));
  connect(shoptabelle, &QTableWidget::itemSelectionChanged, this, _sicher([this] { band_zustand(); }));
  return shoptabelle;
}

void Hauptfenster::shopliste_laden() {}

QString Hauptfenster::gewaehlter_shop() const {
  if (!shoptabelle) return {};
  const QList<QTableWidgetItem*> gewaehlt = shoptabelle->selectedItems();
  if (gewaehlt.isEmpty()) return {};
  const QTableWidgetItem* erste = shoptabelle->item(gewaehlt.first()->row(), 0);
  return erste ? erste->data(Qt::UserRole).toString() : QString();
}

void Hauptfenster::_profilstand_verwerfen() {}

void Hauptfenster::_schrittknopf_beschriften() {
  if (!btn_shopschritt) return;
  btn_shopschritt->setEnabled(!gewaehlter_shop().isEmpty() && !_shop_oeffnet);
  _breite_sichern(btn_shopschritt);
}

void Hauptfenster::shopschritt_ausfuehren() {}

void Hauptfenster::haendler_hinzufuegen() {
  // The wizard is modal; a second click queued behind it finds it still open.
  if (findChild<MarktOnboarding*>()) return;
  {
    MarktOnboarding wizard(db.get(), this, dunkel, haendler::land_aktiv(*db));
    wizard.exec();
  }
  try {
    shopliste_laden();
  } catch (const std::exception&) {
  }
  meldung->setText(t(u"Empfohlene Händler aktualisiert. Im Marktvergleich („Suchen“) stehen sie sofort bereit; in "
                     u"dieser Liste erscheinen sie, sobald ein Artikel bei ihnen angelegt ist."_s));
}

void Hauptfenster::shopvorlage_bearbeiten() {
  vorlagen_verwalten(gewaehlter_shop());
  shopliste_laden();
}

void Hauptfenster::haendler_pruefmatrix() { meldung->setText(mainwindow::unverfuegbar(u"btn_pruefmatrix"_s)); }

void Hauptfenster::marktvergleich(const QString& begriff) {
  // The window is modal; a second call queued behind it finds it still open.
  if (findChild<MarktSucheDialog*>() || findChild<MarktOnboarding*>()) return;
  if (haendler::onboarding_noetig(*db)) {
    MarktOnboarding wizard(db.get(), this, dunkel);
    wizard.exec();
  } else if (const QString land = haendler::land_aktiv(*db); !haendler::land_eingerichtet(*db, land)) {
    MarktOnboarding wizard(db.get(), this, dunkel, land);
    wizard.exec();
  }

  const std::vector<qint64> ids = _markierte_ids();
  std::optional<Quelle> artikel;
  if (ids.size() == 1) artikel = db->artikel(ids.front());
  if (!ids.empty() && !artikel)
    meldung->setText(t(u"Für den Vergleich mit den eigenen Angaben bitte genau einen Artikel auswählen – ohne Auswahl "
                       u"wird frei gesucht."_s));

  // The window creates sources itself; one undo step takes all of them back.
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Marktvergleich: Treffer übernommen"_s);
  const auto schritt_verwerfen = [this, &schritt] {
    auto& stapel = schritte->stapel;
    if (!stapel.empty() && stapel.back() == schritt) stapel.pop_back();
  };
  int uebernommen = 0;
  try {
    std::unique_ptr<MarktSucheDialog> dialog;
    {
      const auto sanduhr = _sanduhr();
      dialog = std::make_unique<MarktSucheDialog>(db.get(), this, artikel, dunkel, picker::beschriftung, begriff);
    }
    dialog->exec();
    uebernommen = dialog->uebernommen;
  } catch (...) {
    schritt_verwerfen();
    throw;
  }
  if (uebernommen <= 0) {
    schritt_verwerfen();
    return;
  }
  _schritt_abschliessen(schritt);
  if (start_begriff) start_begriff->clear();
  _filterlisten_fuellen();
  tabelle_laden();
  detail_anzeigen();
  schritte_anzeigen();
  meldung->setText(QString::number(uebernommen) + u" Wettbewerbsquelle"_s + (uebernommen == 1 ? u""_s : u"n"_s) +
                   u" angelegt. Mit „Alle abfragen“ kommen die Preise herein."_s);
}

void Hauptfenster::_start_suche() {
  const QString begriff = texte::trimmen(start_begriff->text());
  if (begriff.isEmpty()) {
    start_begriff->setFocus();
    meldung->setText(t(u"Bitte zuerst eintippen, wonach gesucht werden soll – eine Bezeichnung genügt."_s));
    return;
  }
  marktvergleich(begriff);
}

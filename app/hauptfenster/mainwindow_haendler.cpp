// The retailers page and the entry points of the market comparison. The page itself lives in
// Shopseite (app/handel/shopseite.h) and the practice-test matrix in PruefmatrixDialog; the
// methods here create them, forward to them and refresh the window afterwards.

#include "mainwindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <exception>

#include "db.h"
#include "haendler.h"
#include "markt_onboarding.h"
#include "marktsuche.h"
#include "picker.h"
#include "pruefmatrix.h"
#include "texte.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

// The table widget is built here and lent to a Shopseite, which fills it and tells which shop or
// entry a row stands for. Clicks and menu actions go to that page, and a change it reports leads
// back to shopliste_laden, which redraws the list from the store. The market comparison wraps a
// modal search window in one undo step, keeps that step only if sources were taken over, and then
// refreshes lists, details and step bar. The page must be built before its context menu can be
// shown.
const QStringList& Hauptfenster::SHOP_SPALTEN() {
  // Built on first use, after the language is fixed at start.
  static const QStringList titel{t(u"Händler"_s),  t(u"Nächster Schritt"_s), t(u"Anmeldung"_s),
                                 t(u"Preisstelle"_s), t(u"Suche"_s),          t(u"Artikel"_s),
                                 t(u"Letzte Abfrage"_s), t(u"Zustand"_s)};
  return titel;
}

QTableWidget* Hauptfenster::_shopseite_bauen() {
  const QStringList& spalten = SHOP_SPALTEN();
  // The column count follows from the titles, so a new title widens the table without a second
  // number to maintain.
  shoptabelle = new QTableWidget(0, static_cast<int>(spalten.size()));
  shoptabelle->setHorizontalHeaderLabels(spalten);
  shoptabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  shoptabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  shoptabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  shoptabelle->setAlternatingRowColors(true);
  shoptabelle->setShowGrid(true);
  shoptabelle->setWordWrap(false);
  shoptabelle->verticalHeader()->hide();
  // The columns take the width their texts and titles need; a stretched last column would
  // hide that the table is wider than the window.
  shoptabelle->horizontalHeader()->setStretchLastSection(false);
  shoptabelle->setContextMenuPolicy(Qt::CustomContextMenu);
  // The page gets plain pointers: the window keeps ownership of the store, and the table has to
  // exist before this line.
  _shopseite = std::make_unique<Shopseite>(db.get(), shoptabelle);
  // The editor offers the shop window when a product page shows a login instead of prices.
  ArtikelDialog::shopfenster_oeffner() = [fenster = QPointer<Hauptfenster>(this)](const QString& profil,
                                                                                const QString& adresse) {
    // The opener is held outside this window and can outlive it. The QPointer turns null when the
    // window is destroyed, so a late call does nothing.
    if (fenster) fenster->_shop_fenster_zeigen(profil, adresse);
  };
  connect(shoptabelle, &QTableWidget::doubleClicked, this, _sicher([this] { shop_oeffnen(); }));
  connect(shoptabelle, &QTableWidget::cellClicked, this,
          _sicher([this](int zeile, int spalte) { shop_umklappen(zeile, spalte); }));
  connect(shoptabelle, &QWidget::customContextMenuRequested, this,
          _sicher([this](const QPoint& punkt) { shopmenue_zeigen(punkt); }));
  // The selection can change while the ribbon is still empty; its state is updated only once there
  // are ribbon parts to update.
  connect(shoptabelle, &QTableWidget::itemSelectionChanged, this, _sicher([this] {
            if (!baender.empty()) band_zustand();
          }));
  return shoptabelle;
}

// Does nothing without a page, with a closed store, or while a fill is already going on, since a
// nested call would rebuild the rows under the first one.
void Hauptfenster::shopliste_laden() {
  if (!_shopseite || _shopseite->fuellt() || !_datenbank_offen()) return;
  const auto sanduhr = _sanduhr();
  try {
    _shopseite->fuellen(farben);
  } catch (const std::exception& fehler) {
    // The rollback ends whatever transaction the failed fill left open, and the rows are dropped
    // so that no half-filled list is taken for a complete one.
    db->con.rollback();
    shoptabelle->setRowCount(0);
    meldung->setText(t(u"Die Shopliste konnte nicht gefüllt werden: "_s) + QString::fromUtf8(fehler.what()));
  }
}

// The profile state is dropped on whichever tab is open, and before the refill, so that neither
// this fill nor a later one works from the old state.
void Hauptfenster::_shopseite_auffrischen() {
  _profilstand_verwerfen();
  // Another tab refills the page on its way there.
  if (shoptabelle && _reiter == u"shops"_s) shopliste_laden();
}

QString Hauptfenster::gewaehlter_shop() const { return _shopseite ? _shopseite->gewaehlter_shop() : QString(); }

void Hauptfenster::_profilstand_verwerfen() {
  if (_shopseite) _shopseite->profilstand_verwerfen();
}

// The page returns true only when the click changed something that needs a redraw; other cells
// cost no reload.
void Hauptfenster::shop_umklappen(int zeile, int spalte) {
  if (_shopseite && _shopseite->umklappen(zeile, spalte)) shopliste_laden();
}

// Builds one of two menus: an entry row offers only its removal, a shop row offers unfolding and
// opening. A row without a first cell gives null, which the caller must check. The caller owns the
// menu.
std::unique_ptr<QMenu> Hauptfenster::_shopmenue_bauen(int zeile) {
  const QTableWidgetItem* erste = shoptabelle ? shoptabelle->item(zeile, 0) : nullptr;
  if (!erste) return nullptr;
  auto menue = std::make_unique<QMenu>(this);
  const QString domain = erste->data(shopseite::ROLLE_DOMAIN).toString();
  if (const std::optional<shopseite::Shopeintrag> eintrag = _shopseite->eintrag_in(zeile)) {
    QAction* weg = menue->addAction(t(u"„{name}“ entfernen …"_s).replace(u"{name}"_s, eintrag->name));
    // Domain and entry are captured by value because the local entry is gone by the time the
    // action fires.
    connect(weg, &QAction::triggered, this,
            _sicher([this, domain, e = *eintrag] { shopeintrag_entfernen(domain, e); }));
    return menue;
  }
  QAction* klappen = menue->addAction(_shopseite->offene_shops.count(domain) ? t(u"Einträge zuklappen"_s)
                                                                              : t(u"Einträge anzeigen"_s));
  // Column 0 makes the menu take the same path as a click on the row's first cell.
  connect(klappen, &QAction::triggered, this, _sicher([this, zeile] { shop_umklappen(zeile, 0); }));
  menue->addSeparator();
  QAction* oeffnen = menue->addAction(t(u"Öffnen und anmelden"_s));
  connect(oeffnen, &QAction::triggered, this, _sicher([this] { shop_oeffnen(); }));
  return menue;
}

void Hauptfenster::shopmenue_zeigen(const QPoint& punkt) {
  const int zeile = shoptabelle->rowAt(punkt.y());
  // A click below the last row gives -1 and opens no menu.
  if (zeile < 0) return;
  // The row is selected before the menu opens because "Öffnen und anmelden" passes no row to
  // shop_oeffnen. A right click alone must not leave the action to work on another shop.
  shoptabelle->selectRow(zeile);
  if (std::unique_ptr<QMenu> menue = _shopmenue_bauen(zeile))
    menue->exec(shoptabelle->viewport()->mapToGlobal(punkt));
}

void Hauptfenster::shopeintrag_entfernen(const QString& wirt, const shopseite::Shopeintrag& eintrag) {
  // An empty result means nothing was removed, so message and lists stay as they are. Otherwise
  // the result is the text to show.
  const std::optional<QString> erledigt = _shopseite->eintrag_entfernen(this, wirt, eintrag);
  if (!erledigt) return;
  meldung->setText(*erledigt);
  _filterlisten_fuellen();
  tabelle_laden();
  shopliste_laden();
}

void Hauptfenster::_schrittknopf_beschriften() {
  if (!btn_shopschritt) return;
  const QString shop = gewaehlter_shop();
  if (shop.isEmpty()) {
    // Nothing to run a step on: the button keeps its ribbon caption and stays off.
    btn_shopschritt->setText(t(u"Händler einrichten"_s));
    btn_shopschritt->setToolTip(QString());
  } else {
    const auto& worte = shopseite::schrittworte();
    const auto wort = worte.find(_shopseite->schritt(shop));
    // A step without an entry in the word table gets the wording of "anmelden". This matches
    // shopschritt_ausfuehren, where an unknown step also ends in shop_oeffnen; caption and action
    // must keep the same fallback.
    const auto& [text, tipp] = (wort == worte.end() ? worte.at(u"anmelden"_s) : wort->second);
    btn_shopschritt->setText(text);
    btn_shopschritt->setToolTip(tipp);
  }
  btn_shopschritt->setEnabled(!shop.isEmpty() && !_shop_oeffnet);
  _breite_sichern(btn_shopschritt);
}

void Hauptfenster::shopschritt_ausfuehren() {
  // Without a page the step is an empty string, which matches neither name below and so leads to
  // shop_oeffnen.
  const QString schritt = _shopseite ? _shopseite->schritt(gewaehlter_shop()) : QString();
  if (schritt == u"preisstelle"_s)
    shopvorlage_bearbeiten();
  else if (schritt == u"suche"_s)
    shopsuchvorlage_bearbeiten();
  else
    shop_oeffnen();
}

void Hauptfenster::haendler_hinzufuegen() {
  // The wizard is modal; a second click queued behind it finds it still open.
  if (findChild<MarktOnboarding*>()) return;
  {
    MarktOnboarding wizard(db.get(), this, dunkel, haendler::land_aktiv(*db));
    wizard.exec();
  }
  // A failing refill is swallowed so that the closing message still appears after the wizard's
  // work.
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

void Hauptfenster::haendler_pruefmatrix() {
  if (_pruefmatrix_offen || !_datenbank_offen()) return;
  _pruefmatrix_offen = true;
  // The destructor clears the flag on every way out, an exception from the dialog included;
  // otherwise the matrix could not be opened again in this session.
  struct Freigabe {
    bool& flagge;
    ~Freigabe() { flagge = false; }
  } const freigabe{_pruefmatrix_offen};
  // The dialog takes its rows from the table widget, not from the store, so the table has to be
  // refilled first.
  shopliste_laden();
  PruefmatrixDialog dialog(db.get(), pruefmatrix::zeilen_aus(shoptabelle), this);
  if (_dialog_ausfuehren(dialog) == QDialog::Accepted) meldung->setText(t(u"Händler-Prüfstände gespeichert."_s));
}

void Hauptfenster::marktvergleich(const QString& begriff) {
  // The window is modal; a second call queued behind it finds it still open.
  if (findChild<MarktSucheDialog*>() || findChild<MarktOnboarding*>()) return;
  // The wizard runs without a preset country when set-up is needed at all, and with the active
  // country when only that one is not set up yet.
  if (haendler::onboarding_noetig(*db)) {
    MarktOnboarding wizard(db.get(), this, dunkel);
    wizard.exec();
  } else if (const QString land = haendler::land_aktiv(*db); !haendler::land_eingerichtet(*db, land)) {
    MarktOnboarding wizard(db.get(), this, dunkel, land);
    wizard.exec();
  }

  const std::vector<qint64> ids = _markierte_ids();
  std::optional<Quelle> artikel;
  // Exactly one marked source is compared with its own data. With none marked the search is free
  // without a remark; with two, artikel stays empty, the hint appears and the search is free as
  // well.
  if (ids.size() == 1) artikel = db->artikel(ids.front());
  if (!ids.empty() && !artikel)
    meldung->setText(t(u"Für den Vergleich mit den eigenen Angaben bitte genau einen Artikel auswählen – ohne Auswahl "
                       u"wird frei gesucht."_s));

  // The window creates sources itself; one undo step takes all of them back.
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Marktvergleich: Treffer übernommen"_s);
  // Only a step still on top of the stack is removed. If another step has been pushed since, the
  // stack is left alone rather than losing the wrong one.
  const auto schritt_verwerfen = [this, &schritt] {
    auto& stapel = schritte->stapel;
    if (!stapel.empty() && stapel.back() == schritt) stapel.pop_back();
  };
  int uebernommen = 0;
  try {
    std::unique_ptr<MarktSucheDialog> dialog;
    {
      // The wait cursor covers only the building of the dialog; the inner block ends it before the
      // user works in the window.
      const auto sanduhr = _sanduhr();
      dialog = std::make_unique<MarktSucheDialog>(db.get(), this, artikel, dunkel, picker::beschriftung, begriff);
    }
    dialog->exec();
    uebernommen = dialog->uebernommen;
  } catch (...) {
    // The undo step is removed before the error travels on, so that no step remains for a
    // comparison that broke off.
    schritt_verwerfen();
    throw;
  }
  // The comparison's preview may have logged in, and its take-overs are new sources.
  _shopseite_auffrischen();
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
  // The number is filled in first, then the button name: with 3 sources {anzahl} becomes "3" and
  // {knopf} the translated caption.
  meldung->setText((uebernommen == 1 ? t(u"1 Wettbewerbsquelle angelegt. Mit „{knopf}“ kommen die Preise herein."_s)
                                     : t(u"{anzahl} Wettbewerbsquellen angelegt. Mit „{knopf}“ kommen die Preise herein."_s)
                                           .replace(u"{anzahl}"_s, QString::number(uebernommen)))
                       .replace(u"{knopf}"_s, t(u"Preise aktualisieren"_s)));
}

void Hauptfenster::_start_suche() {
  // Input of blanks alone trims to nothing and is treated as missing; the focus then returns to
  // the field.
  const QString begriff = texte::trimmen(start_begriff->text());
  if (begriff.isEmpty()) {
    start_begriff->setFocus();
    meldung->setText(t(u"Bitte zuerst eintippen, wonach gesucht werden soll – eine Bezeichnung genügt."_s));
    return;
  }
  marktvergleich(begriff);
}

// Command menus whose unavailable entries explain themselves, the undo protocol with its
// button, the commands that assign a profile and acknowledge changes, opening a product page,
// and the openers of the markets, shop, templates and settings windows.

#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include <exception>

#include "browser.h"
#include "db.h"
#include "desktop.h"
#include "einstellungen.h"
#include "haendler.h"
#include "netz.h"
#include "runner.h"
#include "rueckfrage.h"
#include "texte.h"
#include "layouthilfe.h"
#include "laufzusammenfassung.h"
#include "listentabelle.h"
#include "picker_beschriftung.h"
#include "vorlagen.h"
#include "maerkte.h"
#include "matcher.h"
#include "shopfenster.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Sets a flag for the life of a scope, whatever way the scope is left.
class Waechter {
 public:
  explicit Waechter(bool& flagge) : _flagge(flagge) { _flagge = true; }
  // Clears to false rather than to the former value, so a nested guard on the same flag would
  // release it too early. Both users in this file therefore return when the flag is already set,
  // before they build a guard.
  ~Waechter() { _flagge = false; }
  // A copy would clear the flag when it dies, while the original still counts as holding it.
  Waechter(const Waechter&) = delete;
  Waechter& operator=(const Waechter&) = delete;

 private:
  // Held by reference, so the flag has to outlive the guard; the flags used here are members of
  // the window.
  bool& _flagge;
};

}  // namespace

// ---- small services ---------------------------------------------------------------------------

Hauptfenster::Sanduhr::Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

// Qt keeps override cursors on a stack, so each construction needs exactly this one restore, and
// nested objects unwind in the right order.
Hauptfenster::Sanduhr::~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }

// The wait cursor lasts as long as the caller keeps the returned pointer. Discarding the result
// would restore the old cursor at once.
std::unique_ptr<Hauptfenster::Sanduhr> Hauptfenster::_sanduhr() { return std::make_unique<Sanduhr>(); }

// Takes the currency from the active country in the store. A closed store or a failing lookup
// yields the euro sign, so callers get a usable symbol in either case.
QString Hauptfenster::_heim_waehrung() {
  try {
    if (!_datenbank_offen()) return u"€"_s;
    return haendler::waehrung(haendler::land_aktiv(*db));
  } catch (const std::exception&) {
    return u"€"_s;
  }
}

// ---- reason menus ------------------------------------------------------------------------------

QMenu* Hauptfenster::_menue_bauen(const Menueeintraege& eintraege) {
  // The menu becomes a child of the window, yet the caller owns it and should delete it after use;
  // otherwise it stays alive until the window is destroyed.
  auto* menue = new QMenu(this);
  // QMenu does not show the tooltips of its actions by default, and the reasons set below would
  // stay hidden.
  menue->setToolTipsVisible(true);
  for (const std::optional<Menueeintrag>& eintrag : eintraege) {
    // An entry without a value stands for a separator line.
    if (!eintrag) {
      menue->addSeparator();
      continue;
    }
    QAction* aktion = menue->addAction(eintrag->text);
    // The state has three cases: true makes the entry run its command, a text makes it show that
    // text, and false makes it show the general sentence below. get_if returns null when the
    // variant holds the text, hence the double test.
    const bool* frei = std::get_if<bool>(&eintrag->zustand);
    if (frei && *frei) {
      // The command is copied into the closure because the entry list may be gone when the action
      // fires: artikelmenue_zeigen passes a temporary that dies before the menu is executed.
      connect(aktion, &QAction::triggered, this, _sicher([ziel = eintrag->aktion] {
        if (ziel) ziel();
      }));
      continue;
    }
    // Not greyed out: choosing it explains why it cannot act now.
    const QString* text = std::get_if<QString>(&eintrag->zustand);
    const QString grund = text ? *text : t(u"Das ist gerade nicht möglich."_s);
    aktion->setToolTip(grund);
    // Title and reason are captured by value for the same lifetime reason as the command above.
    connect(aktion, &QAction::triggered, this,
            _sicher([this, titel = eintrag->text, grund] { _warum_nicht(titel, grund); }));
  }
  return menue;
}

// Shows the reason in a dialog and leaves it in the message line, where it can still be read after
// the dialog is closed.
void Hauptfenster::_warum_nicht(const QString& titel, const QString& grund) {
  QString kopf = titel;
  // Strips the menu decoration from the caption, so "Löschen …" appears as "Löschen" in the dialog
  // title.
  kopf.remove(u" …"_s).remove(u"  ▾"_s);
  rueckfrage::information(this, kopf, grund);
  meldung->setText(grund);
}

// Expects the purpose as the untranslated German clause, because it is translated here; a caller
// that passes t(...) would translate it twice. The sentence is translated before the clause is
// inserted, so translations have to keep the {zweck} placeholder.
QString Hauptfenster::_grund_auswahl(const QString& zweck) {
  return t(u"Bitte zuerst in der Liste den Artikel auswählen, {zweck}."_s).replace(u"{zweck}"_s, t(zweck));
}

// Builds the article commands with their state at this moment. The closures capture only the
// window, so each command works out its selection again when it runs instead of using the one
// counted here.
Hauptfenster::Menueeintraege Hauptfenster::_eintraege_artikel() {
  const std::size_t n = _markierte_ids().size();
  const bool einzeln = _ansicht() == u"einzeln"_s;
  // The view is tested before the selection: in the grouped view the user is told to switch views,
  // even if nothing is selected, since selecting alone would not help there.
  std::variant<bool, QString> profil_frei = true;
  if (!einzeln)
    profil_frei = t(u"Das geht nur in der Ansicht „einzelne Quellen“ – oben in der Filterzeile umschalten."_s);
  else if (n == 0)
    profil_frei = _grund_auswahl(u"dem ein Markt zugewiesen werden soll"_s);
  // Turns "at least one article selected" into a state: true, or the reason completed with the
  // purpose given.
  const auto wenn_markiert = [&](const QString& zweck) -> std::variant<bool, QString> {
    if (n >= 1) return true;
    return _grund_auswahl(zweck);
  };
  std::variant<bool, QString> vergleich_frei = true;
  // An empty text means that the comparison is available; any other text is itself the reason
  // shown.
  if (const QString grund = mainwindow::unverfuegbar(u"btn_marktvergleich"_s); !grund.isEmpty()) vergleich_frei = grund;
  // Editing depends on there being one selected row, not on the number of ids as the neighbouring
  // entries do.
  std::variant<bool, QString> eine = true;
  if (!_eine_auswahlzeile()) eine = _grund_auswahl(u"der bearbeitet werden soll"_s);

  return {
      Menueeintrag{t(u"Marktvergleich – Preise bei Händlern finden …"_s), [this] { marktvergleich(); }, vergleich_frei},
      Menueeintrag{t(u"Bei Händler suchen …"_s), [this] { artikel_suchen(); }, _suche_bereit(n)},
      Menueeintrag{t(u"Weitere Quelle hinzufügen …"_s), [this] { quelle_hinzufuegen(); },
                   wenn_markiert(u"zu dem eine weitere Shop-Adresse gehören soll"_s)},
      std::nullopt,
      Menueeintrag{_gewaehlte_gruppe() ? t(u"Stammdaten bearbeiten …"_s) : t(u"Händlerquelle bearbeiten …"_s),
                   [this] { artikel_bearbeiten(); }, eine},
      Menueeintrag{t(u"Auswahl: Preisbasis / MwSt. ändern …"_s), [this] { preisangaben_sammelbearbeiten(); },
                   wenn_markiert(u"deren Preisbasis oder MwSt. geändert werden soll"_s)},
      Menueeintrag{t(u"Markt / Profil zuweisen …"_s), [this] { profil_zuweisen(); }, profil_frei},
      Menueeintrag{t(u"Löschen …"_s), [this] { artikel_loeschen(); }, wenn_markiert(u"der gelöscht werden soll"_s)},
  };
}

// Puts the refresh commands in front of the article commands and the selection commands behind
// them. The refresh block appears only with a selection, while the entries after it stay in the
// menu and explain themselves when they cannot act.
Hauptfenster::Menueeintraege Hauptfenster::_eintraege_zeilenmenue() {
  // Read once and copied into the refresh closures, so they query exactly the articles counted in
  // their captions, even if the selection changes while the menu is open.
  const std::vector<qint64> ids = _markierte_ids();
  const std::size_t n = ids.size();
  // Selecting all and inverting need at least two rows; with one row both entries give the reason
  // instead.
  const bool mehrere = tabelle && tabelle->rowCount() > 1;
  const QString laeuft = t(u"Es läuft bereits eine Abfrage. Bitte abwarten oder über „Abbrechen“ beenden."_s);
  const QString nur_eine = t(u"Es wird gerade nur eine Zeile angezeigt."_s);
  const auto frei = [](bool ja, const QString& grund) -> std::variant<bool, QString> {
    if (ja) return true;
    return grund;
  };

  Menueeintraege eintraege;
  if (n >= 1) {
    // With three selected articles this gives " (3)", which is appended to the translated caption.
    const QString anzahl = u" ("_s + QString::number(n) + u')';
    // Both refresh entries share this state: while a query is running they show the reason instead
    // of starting a second one.
    const std::variant<bool, QString> ohne_lauf = frei(!lauf, laeuft);
    eintraege.push_back(Menueeintrag{t(u"Auswahl aktualisieren"_s) + anzahl,
                                     [this, ids] { abfragen(false, false, ids, false); }, ohne_lauf});
    eintraege.push_back(Menueeintrag{t(u"Auswahl schnell aktualisieren – nur Preise"_s) + anzahl,
                                     [this, ids] { abfragen(false, false, ids, true); }, ohne_lauf});
    eintraege.push_back(Menueeintrag{t(u"Im Browser ansehen"_s), [this] { artikelseite_oeffnen(); },
                                     frei(!_erste_adresse().isEmpty(),
                                          t(u"Zu diesem Artikel ist keine Adresse hinterlegt."_s))});
    eintraege.push_back(std::nullopt);
  }
  // The returned list lives until the loop ends, so its entries, separators included, can be moved
  // out instead of copied.
  for (std::optional<Menueeintrag>& eintrag : _eintraege_artikel()) eintraege.push_back(std::move(eintrag));
  eintraege.push_back(std::nullopt);
  bool geaendert = false;
  // A failing count must not keep the menu from opening; the flag then stays false and the last
  // entry shows its reason.
  try {
    geaendert = _datenbank_offen() && db->anzahl_geaendert() > 0;
  } catch (const std::exception&) {
  }
  eintraege.push_back(
      Menueeintrag{t(u"Alle angezeigten auswählen"_s), [this] { tabelle_alles_markieren(); }, frei(mehrere, nur_eine)});
  eintraege.push_back(Menueeintrag{t(u"Auswahl aufheben"_s), [this] { auswahl_aufheben(); },
                                   frei(n >= 1, t(u"Es ist nichts ausgewählt."_s))});
  eintraege.push_back(
      Menueeintrag{t(u"Auswahl umkehren"_s), [this] { markierung_umkehren(); }, frei(mehrere, nur_eine)});
  eintraege.push_back(Menueeintrag{t(u"Änderungen gesehen"_s), [this] { aenderungen_quittieren(); },
                                   frei(geaendert, t(u"Seit der letzten Abfrage hat sich kein Wert geändert."_s))});
  return eintraege;
}

void Hauptfenster::artikelmenue_zeigen(const QPoint& punkt) {
  if (!tabelle) return;
  // An invalid index means the click hit no cell; the selection then stays as it is and the menu
  // refers to it.
  const QModelIndex index = tabelle->indexAt(punkt);
  if (index.isValid()) {
    const int zeile = index.row();
    // A click inside the selection keeps it, a click outside selects the row. With rows 2 to 4
    // selected, a click on row 3 leaves all three, while a click on row 7 selects row 7.
    bool gewaehlt = false;
    for (const QTableWidgetSelectionRange& bereich : tabelle->selectedRanges())
      if (zeile >= bereich.topRow() && zeile <= bereich.bottomRow()) gewaehlt = true;
    // The selection change refreshes the details pane.
    if (!gewaehlt) tabelle->selectRow(zeile);
  }
  // Built only after the selection has been settled, because the entries, their counts and their
  // reasons are derived from it. The smart pointer deletes the menu as soon as exec returns.
  std::unique_ptr<QMenu> menue(_menue_bauen(_eintraege_zeilenmenue()));
  // The point is relative to the viewport, as indexAt above requires, so it has to be mapped
  // through the viewport and not through the table.
  menue->exec(tabelle->viewport()->mapToGlobal(punkt));
}

// Unlike the reason menus, this one greys out what cannot run. It offers a full and a quick query,
// each for all articles and for the selection; the last argument of abfragen separates quick from
// full.
void Hauptfenster::preisabfrage_menue(const QPoint& punkt) {
  if (!btn_alle) return;
  const std::vector<qint64> ids = _markierte_ids();
  bool bestand = false;
  // If the count fails, the store is treated as empty: the two commands for all articles are
  // greyed out, but the menu still opens.
  try {
    bestand = _datenbank_offen() && db->anzahl_artikel() > 0;
  } catch (const std::exception&) {
  }
  const QString anzahl = u" ("_s + QString::number(ids.size()) + u')';

  QMenu menue(this);
  menue.setToolTipsVisible(true);
  QAction* voll =
      menue.addAction(t(u"Alle vollständig aktualisieren"_s), this, _sicher([this] { abfragen(true, false); }));
  voll->setToolTip(t(u"Alle eingerichteten Felder lesen, bei Bedarf nachladen und Preisnachweise erstellen."_s));
  QFont fett = voll->font();
  fett.setBold(true);
  voll->setFont(fett);
  // Marks the full query as the menu's default action, matching the bold font set above.
  menue.setDefaultAction(voll);
  QAction* schnell = menue.addAction(t(u"Alle schnell – nur Preise"_s), this,
                                     _sicher([this] { abfragen(true, false, std::nullopt, true); }));
  schnell->setToolTip(t(u"Nur vorhandene Preisfelder mit kurzer Wartezeit lesen; keine Zusatzfelder oder "
                        u"Preisnachweise. Dynamische Preise werden kurz nachgeladen; ohne sicheren Treffer bleibt "
                        u"der bisherige Stand erhalten."_s));
  menue.addSeparator();
  QAction* auswahl_voll = menue.addAction(t(u"Auswahl vollständig aktualisieren"_s) + anzahl, this,
                                          _sicher([this, ids] { abfragen(false, false, ids, false); }));
  QAction* auswahl_schnell = menue.addAction(t(u"Auswahl schnell – nur Preise"_s) + anzahl, this,
                                             _sicher([this, ids] { abfragen(false, false, ids, true); }));
  // A running query locks all four entries. Beyond that, the first two need at least one article
  // in the store and the other two a selection.
  voll->setEnabled(!lauf && bestand);
  schnell->setEnabled(!lauf && bestand);
  auswahl_voll->setEnabled(!lauf && !ids.empty());
  auswahl_schnell->setEnabled(!lauf && !ids.empty());
  menue.exec(btn_alle->mapToGlobal(punkt));
}

// ---- product page ------------------------------------------------------------------------------

QString Hauptfenster::_erste_adresse() {
  const std::vector<qint64> ids = _markierte_ids();
  if (ids.empty() || !_datenbank_offen()) return {};
  const std::optional<Quelle> quelle = db->artikel(ids.front());
  if (!quelle || !quelle->hat(u"url"_s) || quelle->ist_null(u"url"_s)) return {};
  return quelle->text(u"url"_s);
}

void Hauptfenster::artikelseite_oeffnen() { _adresse_oeffnen(_erste_adresse()); }

// Each outcome is reported in the message line, and only an address that web_adresse accepts
// reaches the desktop.
void Hauptfenster::_adresse_oeffnen(const QString& adresse) {
  // Tested first, so a blank address is reported as missing and not as one with the wrong scheme.
  if (texte::trimmen(adresse).isEmpty()) {
    meldung->setText(t(u"Zu diesem Artikel ist keine Adresse hinterlegt."_s));
    return;
  }
  const std::optional<QUrl> url = netz::web_adresse(adresse);
  if (!url) {
    meldung->setText(t(u"Nicht geöffnet – nur http- und https-Adressen werden im Browser geöffnet: "_s) + adresse);
    return;
  }
  const bool ok = desktop::oeffnen(*url);
  if (!ok) {
    meldung->setText(t(u"Der Standardbrowser ließ sich nicht öffnen: "_s) + adresse);
    return;
  }
  meldung->setText(t(u"Im Standardbrowser geöffnet: "_s) + adresse);
}

// ---- window openers ----------------------------------------------------------------------------

void Hauptfenster::maerkte_verwalten() {
  // exec runs its own event loop, so this command can be triggered again while the dialog is open;
  // the flag turns that second call away.
  if (_maerkte_offen || !_datenbank_offen()) return;
  const Waechter offen(_maerkte_offen);
  // Copied out of the dialog, which is destroyed at the end of the block, before the window
  // refreshes itself.
  bool geaendert = false;
  {
    // The dialog borrows the store and receives a callback, through which it opens the shop window
    // without knowing the main window's method.
    ProfileDialog dialog(db.get(), this, picker::beschriftung,
                         [this](const QString& profil, const QString& start) { _shop_fenster_zeigen(profil, start); });
    dialog.exec();
    geaendert = dialog.geaendert;
  }
  // Runs whether or not the dialog reports a change, so the browser module gets the current
  // mapping of profiles to folders in either case.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  // Logins made in the dialog show on the retailers page at once.
  _shopseite_auffrischen();
  // Only the filters and the article list depend on a reported change; the steps above have
  // already run.
  if (!geaendert) return;
  _filterlisten_fuellen();
  tabelle_laden();
  meldung->setText(t(u"Märkte und Anmeldungen aktualisiert."_s));
}

// Shared by the markets dialog and _shop_oeffnen. The inner block destroys the shop window before
// the profile state is discarded and the folder mapping is read again.
void Hauptfenster::_shop_fenster_zeigen(const QString& profilname, const QString& start_url) {
  if (!_datenbank_offen()) return;
  {
    ShopFenster fenster(this, start_url, db.get(), profilname, dunkel);
    fenster.exec();
  }
  // Logins may have changed in the window, whichever opener showed it.
  _profilstand_verwerfen();
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
}

// Chooses profile and start address in this order: the retailer chosen on the shops page, then a
// single selected article, else the profile "Standard" with an empty address. It reads the store
// without a test of its own, so the caller checks first that it is open.
std::pair<QString, QString> Hauptfenster::_shop_startpunkt() {
  QString profil = u"Standard"_s;
  QString start;
  const QString shop = _reiter == u"shops"_s ? gewaehlter_shop() : QString();
  if (!shop.isEmpty()) {
    // Fallback for a retailer without a stored source: its bare domain. The first source found on
    // that domain replaces it and also supplies the profile.
    start = u"https://"_s + shop;
    for (const Quelle& quelle : db->alle_artikel()) {
      if (db::domain_von(quelle.text(u"url"_s)) != shop) continue;
      start = quelle.text(u"url"_s);
      profil = Datenbank::profil_von(quelle);
      break;
    }
    return {profil, start};
  }
  const std::vector<qint64> ids = _markierte_ids();
  // Only a single article gives a clear start; with two or more selected, the defaults remain.
  if (ids.size() == 1)
    if (const std::optional<Quelle> quelle = db->artikel(ids.front())) {
      start = quelle->ist_null(u"url"_s) ? QString() : quelle->text(u"url"_s);
      profil = Datenbank::profil_von(*quelle);
    }
  return {profil, start};
}

void Hauptfenster::_shop_oeffnen() {
  if (!_datenbank_offen()) return;
  const auto [profil, start] = _shop_startpunkt();
  _shop_fenster_zeigen(profil, start);
  // The window may have created profiles, moved sources and stored logins.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  // Hands the stored abbreviations and synonyms to the matcher again before the lists are
  // reloaded.
  matcher::woerterbuch_setzen(db->woerterbuch(u"abkuerzung"_s), db->woerterbuch(u"synonym"_s));
  _filterlisten_fuellen();
  tabelle_laden();
  // The retailer list is reloaded only if its table exists.
  if (shoptabelle) shopliste_laden();
}

void Hauptfenster::shop_oeffnen() {
  // A second call during the open window ends here, before the ribbon helper exists, so it does
  // not touch the ribbon.
  if (_shop_oeffnet) return;
  // Declared first, so it runs last: the ribbon state is refreshed after the guard is released.
  struct Bandstand {
    Hauptfenster& fenster;
    ~Bandstand() { fenster.band_zustand(); }
  } const bandstand{*this};
  const Waechter offen(_shop_oeffnet);
  _shop_oeffnen();
}

void Hauptfenster::vorlagen_verwalten(const std::optional<QString>& domain) {
  // The dialog writes the store itself, so the step covers every source with the templates.
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Änderungen an Shop-Vorlagen"_s, std::nullopt, true, true);
  std::optional<qint64> oeffnen;
  bool geaendert = false;
  {
    VorlagenDialog dialog(db.get(), this, picker::beschriftung);
    // Preselects a shop only for a real domain; an empty text counts like no value.
    if (domain && !domain->isEmpty()) dialog.shop_waehlen(*domain);
    dialog.exec();
    oeffnen = dialog.artikel_oeffnen_id;
    geaendert = dialog.geaendert;
  }
  if (!geaendert) {
    // Without a change the step would offer an undo that does nothing, so it is taken off again.
    // The comparison makes sure that only this step is removed and not another one lying on top.
    auto& stapel = schritte->stapel;
    if (!stapel.empty() && stapel.back() == schritt) stapel.pop_back();
  } else {
    _schritt_abschliessen(schritt);
    _filterlisten_fuellen();
    tabelle_laden();
    detail_anzeigen();
    meldung->setText(t(u"Vorlagen aktualisiert."_s));
  }
  // Done last, in both cases: the dialog is gone and its undo step is closed or removed before the
  // source editor starts.
  if (oeffnen) haendlerquelle_bearbeiten(*oeffnen);
}

void Hauptfenster::einstellungen(const std::optional<QString>& start_reiter) {
  // Without a start tab the dialog receives an invalid QVariant. If it is not accepted, neither
  // the schedule nor the steps are shown anew.
  EinstellungenDialog dialog(*db, this, start_reiter ? QVariant(*start_reiter) : QVariant());
  if (dialog.exec() != QDialog::Accepted) return;
  zeitplan_anzeigen();
  schritte_anzeigen();
}

// ---- commands that change data -----------------------------------------------------------------

void Hauptfenster::profil_zuweisen() {
  const std::vector<qint64> ids = _markierte_ids();
  if (ids.empty()) {
    meldung->setText(t(u"Bitte zuerst Artikel auswählen – etwa über „Alle angezeigten“."_s));
    return;
  }
  const QStringList namen = db->profilnamen();
  // With fewer than two profiles there is nothing to choose from, so the user is told how to
  // create another one.
  if (namen.size() < 2) {
    rueckfrage::information(this, t(u"Nur ein Profil vorhanden"_s),
                            t(u"Es gibt bisher nur das Profil „Standard“."_s) + u"\n\n"_s +
                                t(u"Ein weiteres legen Sie über „{maerkte}“ an – dort auf „{neu}“ drücken, danach im "
                                  u"Shop anmelden und den gewünschten Markt auswählen."_s)
                                    .replace(u"{maerkte}"_s, t(u"Märkte / Profile"_s))
                                    .replace(u"{neu}"_s, t(u"Neuen Markt anlegen …"_s)));
    return;
  }
  const QString n = QString::number(ids.size());
  const std::optional<QString> wahl =
      rueckfrage::auswahl(this, t(u"Markt / Profil zuweisen"_s),
                          ids.size() == 1 ? t(u"Welches Profil soll der markierte Artikel verwenden?"_s)
                                          : t(u"Welches Profil sollen die {n} markierten Artikel verwenden?"_s)
                                                .replace(u"{n}"_s, n),
                          namen, 0, false);
  // Cancelling and an empty choice both end here, before an undo step is noted.
  if (!wahl || wahl->isEmpty()) return;
  const QString name = *wahl;

  // Noted before the write and closed after it. The description is kept as an untranslated
  // template with its values; _naechster_schritt_text translates and fills it when it is shown.
  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({ids.size() == 1 ? u"Profil „{name}“ für 1 Artikel gesetzt"_s : u"Profil „{name}“ für {n} Artikel gesetzt"_s,
                       {{u"{name}"_s, name}, {u"{n}"_s, n}}},
                      ids);
  // The message below uses the number the store returns, not the size of the selection.
  const qint64 anzahl = db->artikel_profil_setzen(ids, name);
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  // The name is inserted last, so a profile name that happens to contain "{n}" is shown unchanged.
  meldung->setText((anzahl == 1 ? t(u"1 Artikel läuft jetzt über das Profil „{name}“."_s)
                                : t(u"{n} Artikel laufen jetzt über das Profil „{name}“."_s)
                                      .replace(u"{n}"_s, QString::number(anzahl)))
                       .replace(u"{name}"_s, name));
}

void Hauptfenster::aenderungen_quittieren() {
  const std::vector<qint64> ids = _markierte_ids();
  const QString beschreibung = u"Änderungsmarkierungen zurückgesetzt"_s;
  std::shared_ptr<Schritt> schritt;
  QString ergebnis;
  // An empty selection means all articles here, whereas profil_zuweisen refuses it. The undo step
  // has to match: it covers everything in this branch and only the given ids in the other.
  if (ids.empty()) {
    schritt = _schritt_merken(beschreibung, std::nullopt, true);
    db->aenderungen_quittieren();
    ergebnis = t(u"Alle Änderungen als gesehen markiert."_s);
  } else {
    schritt = _schritt_merken(beschreibung, ids);
    db->aenderungen_quittieren(ids);
    ergebnis = ids.size() == 1 ? t(u"1 Artikel als gesehen markiert."_s)
                               : t(u"{n} Artikel als gesehen markiert."_s).replace(u"{n}"_s, QString::number(ids.size()));
  }
  _schritt_abschliessen(schritt);
  tabelle_laden();
  meldung->setText(ergebnis);
}

// ---- undo --------------------------------------------------------------------------------------

std::shared_ptr<Schritt> Hauptfenster::_schritt_merken(const Schritttext& beschreibung,
                                                       const std::optional<std::vector<qint64>>& artikel_ids,
                                                       bool alle, bool mit_vorlagen, bool nur_artikel) {
  // First half of the undo protocol: call it before the data changes, keep the returned step, and
  // pass it to _schritt_abschliessen once the change is written.
  return schritte->merken(beschreibung, artikel_ids, alle, mit_vorlagen, nur_artikel);
}

// Second half of the protocol. It also refreshes the undo button, so commands that close their
// step need not do so.
void Hauptfenster::_schritt_abschliessen(const std::shared_ptr<Schritt>& eintrag) {
  schritte->abschliessen(eintrag);
  _zurueck_anzeigen();
}

void Hauptfenster::_zurueck_anzeigen() {
  // Does nothing as long as the button or the history does not exist.
  if (!btn_zurueck || !schritte) return;
  const bool moeglich = schritte->moeglich();
  // A running query keeps the button locked.
  btn_zurueck->setEnabled(moeglich && !lauf);
  // The description carries names and numbers from the store.
  btn_zurueck->setToolTip(moeglich ? layouthilfe::tipp(t(u"Zurücknehmen: "_s) + _naechster_schritt_text() +
                                                       t(u" (Strg+Z)"_s))
                                   : t(u"Es gibt nichts zurückzunehmen."_s));
}

// Translates the template first and then fills in names and numbers, so stored values never pass
// through the translation. The result is empty when there is no step to undo.
QString Hauptfenster::_naechster_schritt_text() const {
  const Schritt* schritt = schritte ? schritte->naechster() : nullptr;
  return schritt ? schritt->text.ausgefuellt(t(schritt->text.vorlage)) : QString();
}

void Hauptfenster::schritt_zurueck() {
  if (!schritte || !schritte->moeglich()) return;
  // Fetched before the undo, because afterwards the same call would describe the next step; the
  // closing message uses this text again.
  const QString text = _naechster_schritt_text();
  const QString frage = t(u"Diesen Vorgang zurücknehmen?"_s) + u"\n\n  "_s + text;
  if (rueckfrage::frage(this, t(u"Rückgängig"_s), frage, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
      QMessageBox::Yes)
    return;
  // Compared before the undo changes the stack. The run step is held weakly: if it no longer
  // exists, lock gives null and an existing step does not match it.
  const bool lauf_zurueck = schritte->stapel.back() == _letzter_laufschritt.lock();
  try {
    schritte->zuruecknehmen();
  } catch (const std::exception& fehler) {
    // The history rolled back and kept the step; say so instead of ending the program.
    _zurueck_anzeigen();
    meldung->setText(t(u"Zurücknehmen fehlgeschlagen: "_s) + QString::fromUtf8(fehler.what()));
    return;
  }
  // Only the undo of the latest query run needs this extra step; it comes before the lists are
  // reloaded.
  if (lauf_zurueck) _lauf_zurueckgenommen();
  _filterlisten_fuellen();
  tabelle_laden();
  detail_anzeigen();
  _zurueck_anzeigen();
  meldung->setText(t(u"Zurückgenommen: "_s) + text);
}

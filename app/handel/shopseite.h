#pragma once
// The retailers page of the main window: one row per shop the sources name, with the one next
// step that shop still needs (log in, mark the price place, optionally set up the search), the
// login state taken from the profiles' cookies, the template's field count, the search set-up,
// the number of sources, the last query and the share read without problems. An opened shop
// shows its entries (markets, price place, search), each of which can be removed after a
// question. Nothing of the page is stored: shops come from the sources' addresses, logins from
// the cookies, the price place from the template table. GUI thread only.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "browser.h"
#include "theme.h"

class Datenbank;
class QTableWidget;
class QWidget;

namespace shopseite {

// Column 0 of every row keeps the shop's domain; a child row also keeps its entry there (a
// shop row keeps nothing under that role). The main window's shop opening, the repair jump
// and the practice-test matrix read these.
inline constexpr int ROLLE_DOMAIN = Qt::UserRole;
inline constexpr int ROLLE_EINTRAG = Qt::UserRole + 1;

inline constexpr int SPALTE_HAENDLER = 0;
inline constexpr int SPALTE_SCHRITT = 1;
inline constexpr int SPALTE_ANMELDUNG = 2;
inline constexpr int SPALTE_PREISSTELLE = 3;
inline constexpr int SPALTE_SUCHE = 4;
inline constexpr int SPALTE_ARTIKEL = 5;
inline constexpr int SPALTE_ABFRAGE = 6;
inline constexpr int SPALTE_ZUSTAND = 7;

// One entry under a shop. `art` is "markt", "preisstelle" or "suche"; `name` the profile name
// for a market, else the shop's domain; `wort` the label; `artikel` the sources concerned.
struct Shopeintrag {
  QString art;
  QString name;
  QString wort;
  QString hinweis;
  int artikel = 0;
};

// What the last fill found for one shop; the step button reads it.
struct Shopstand {
  bool anmeldung_noetig = false;
  bool angemeldet = false;
  int felder = 0;
  bool suche = false;
  QString schritt;
};

// A shop's next step: key ("anmelden", "preisstelle", "suche", "fertig"), the word shown and
// the palette key of its colour. Logging in is suggested only to a shop that needs it.
struct Schritt {
  QString schluessel;
  QString wort;
  QString farbe;
};
Schritt naechster_schritt(bool anmeldung_noetig, bool angemeldet, int felder, bool suche);

// A shop needs a login when a login wall was seen there, the user logged in there, or the
// catalogue says its prices come only after one.
bool anmeldung_noetig(Datenbank& db, const QString& shop, const std::set<QString>& vermerkt);

// Step key → (button text, tooltip) of the step button.
const std::map<QString, std::pair<QString, QString>>& schrittworte();

// A stored time stamp as "dd.MM.yyyy  HH:mm"; a text that is no stamp is shown as stored.
QString zeitpunkt_anzeige(const QString& stempel);

}  // namespace shopseite

Q_DECLARE_METATYPE(shopseite::Shopeintrag)

class Shopseite {
 public:
  // Reads which shops have cookies in a profile; the browser layer's by default.
  using Cookieleser = std::function<browser::Shopliste(const QString& profil)>;

  Shopseite(Datenbank* db, QTableWidget* tabelle, Cookieleser leser = {});

  // Refills the table; a call while a fill runs does nothing. Reading a profile's cookies
  // waits in a nested event loop, so everything is read before the table is touched. Store
  // errors are thrown to the caller.
  void fuellen(const Farben& farben);
  bool fuellt() const { return _fuellt; }

  // The memoised cookie hosts of one profile, read once until the memo is forgotten.
  const browser::Shopliste& profilstand(const QString& name);
  // Logins may have changed (shop window closed, market entry removed, query run ended).
  void profilstand_verwerfen();

  // The domain of the selected row (a child row gives its shop), empty without a selection.
  QString gewaehlter_shop() const;
  // The step key of the last fill for the shop, "anmelden" when it has none.
  QString schritt(const QString& domain) const;
  // A click in column 0 of a shop row opens or closes its entries; true when it did (the
  // caller refills).
  bool umklappen(int zeile, int spalte);
  // The entry kept on a child row; nothing for a shop row.
  std::optional<shopseite::Shopeintrag> eintrag_in(int zeile) const;

  // Asks, then removes the entry under the shop `wirt`; the status text on removal, nothing
  // when it was refused or declined.
  std::optional<QString> eintrag_entfernen(QWidget* eltern, const QString& wirt, const shopseite::Shopeintrag& eintrag);

  // Columns sized to their contents, never narrower than their header, plus a small margin.
  void spalten_einpassen();

  std::set<QString> offene_shops;
  std::map<QString, shopseite::Shopstand> shopstand;

 private:
  struct Shopdaten;
  // The profiles holding cookies at the shop, from the memo.
  std::set<QString> _angemeldet(const QString& shop, const std::map<QString, std::set<QString>>& hosts) const;
  std::vector<shopseite::Shopeintrag> _eintraege(const QString& shop, const Shopdaten& daten,
                                                 const std::set<QString>& angemeldet);
  void _shopzeile(int zeile, const QString& domain, const Shopdaten& daten, const std::set<QString>& angemeldet,
                  const Farben& farben);
  void _eintragszeile(int zeile, const QString& domain, const shopseite::Shopeintrag& eintrag, const Farben& farben);

  Datenbank* _db;
  QTableWidget* _tabelle;
  Cookieleser _leser;
  std::map<QString, browser::Shopliste> _memo;
  bool _fuellt = false;
};

#pragma once
// Looking for one own article at one retailer through the retailer's own search page: the
// stored search template loads the result list in an embedded view under the article's
// browser profile (so logins apply), the hit-list reader reads the cards, the matcher scores
// every hit, the best hits' product pages can be read for EAN, number and brand, the user's
// decisions are remembered per own number and shop, and a taken hit goes back to the caller,
// which makes it a new source.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "matcher.h"
#include "theme.h"
#include "verbindung.h"

class Datenbank;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWebEnginePage;
class QWebEngineView;

namespace suchen {

// Waits before reading: a search page at least 800 ms, a product page 600 to 3000 ms.
int lese_wartezeit(int warte_ms);
int detail_wartezeit(int warte_ms);

// The key a decision on a hit is stored and found under: its address, or for a hit without
// one its title, so rejecting one address-less hit never hides the others of that shop.
QString entscheidungsschluessel(const matcher::Treffer& treffer);

// A raw hit row as the dialog scores it: an address that is not absolute http(s) is dropped,
// the price and currency are read from the price text, and an EAN is looked for in the card
// text and the address when the row has none.
matcher::Treffer aufbereiten(const nlohmann::ordered_json& roh);

// The price cell: amount in German form with the currency, else the price text, else "—".
QString preistext(const matcher::Treffer& treffer);

// Why the search at one retailer cannot open now, translated, or empty when it can: it needs
// one retailer whose search address is set up.
QString nicht_bereit(Datenbank& db);

}  // namespace suchen

class SuchDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Art { neutral, gut, warnung, fehler };

  // Watchdogs; tests make them short.
  static inline int lade_wache_ms = 30000;
  static inline int lese_wache_ms = 10000;
  // Opens the dictionary dialog over the search dialog with the article's name as try-out
  // text; true when the dictionary changed. Tests replace it; without one, the dialog runs.
  static inline std::function<bool(QWidget* eltern, Datenbank* db, const QString& probetext)> woerterbuch_tuer;
  // Runs the template set-up modally; tests replace it. Without one, SuchvorlageDialog runs.
  std::function<int(QDialog&)> dialog_tuer;

  // Column titles of the hit table, translated once.
  static const QStringList& TREFFER_SPALTEN();
  enum Spalte { SP_PUNKTE, SP_BEWERTUNG, SP_TITEL, SP_PREIS, SP_INHALT, SP_BEGRUENDUNG };

  SuchDialog(Datenbank* datenbank, const Zeile& artikel, QWidget* parent = nullptr, bool dunkel = false);
  ~SuchDialog() override;

  Datenbank* db = nullptr;
  Zeile artikel;
  Farben farben;
  bool dunkel = false;
  std::vector<matcher::Treffer> treffer;   // scored, best first
  std::vector<matcher::Treffer> _sichtbar;  // shown, same order
  // The taken hit: url, titel, punkte, domain, preis (number or null).
  std::optional<nlohmann::ordered_json> uebernommen;
  QStringList _begriffe;
  int _begriff_nummer = 0;
  bool _warte_auf_treffer = false;
  bool _warte_auf_detail = false;
  QStringList _pruefliste;  // addresses of the hits to check
  int _pruef_nummer = 0;
  int _pruef_gefunden = 0;
  // Every search and every check step starts a new round; timers and answers of an older
  // one are dropped.
  int _runde = 0;
  Art meldeart = Art::neutral;

  QString domain() const;  // the chosen shop
  matcher::Artikel _artikel_fuer_wertung() const;

  void naechster_begriff();
  void suchen();
  void top_treffer_pruefen();
  void treffer_oeffnen();
  void treffer_ablehnen();
  void treffer_uebernehmen();
  void woerterbuch_pflegen();
  void suche_einrichten();

  // Handlers, public so that tests drive them directly.
  void _shops_fuellen();
  void _shop_gewechselt();
  void _geladen(bool ok);
  void _treffer_lesen();
  void _treffer_bewerten(const QString& antwort);
  void _treffer_neu_bewerten();
  void _tabelle_fuellen();
  void _auswahl_geaendert();
  void _naechsten_pruefen();
  void _detailseite_geladen(bool ok, int runde);
  void _detail_uebernehmen(const QString& antwort);
  void _pruefung_fertig();
  void _melden(const QString& text, Art art = Art::neutral);
  std::optional<matcher::Treffer> _gewaehlt() const;

  QComboBox* shopwahl = nullptr;
  QLineEdit* begriff = nullptr;
  QPushButton* btn_vorschlag = nullptr;
  QPushButton* btn_suchen = nullptr;
  QPushButton* btn_woerterbuch = nullptr;
  QPushButton* btn_einrichten = nullptr;
  QPushButton* btn_uebernehmen = nullptr;
  QPushButton* btn_ablehnen = nullptr;
  QPushButton* btn_pruefen = nullptr;
  QPushButton* btn_oeffnen = nullptr;
  QPushButton* btn_kein = nullptr;
  QCheckBox* abgelehnte_zeigen = nullptr;
  QFrame* status_rahmen = nullptr;
  QLabel* status = nullptr;
  QTableWidget* tabelle = nullptr;
  QSplitter* teiler = nullptr;
  QWebEngineView* ansicht = nullptr;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;

 private:
  void _seite_loesen();
  void _laden(const QString& adresse);
  QPointer<QWebEnginePage> _seite;
};

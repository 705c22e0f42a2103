#pragma once
// The market comparison: one term searched at many retailers at once in one embedded browser
// view, the hits listed with price, and a chosen hit taken over as a new competitor source of
// an own article. The window writes the store itself; the caller reads `uebernommen`.
//
// The class is split across files: marktsuche.cpp (window, tick list, status list, closing),
// marktsuche_ergebnis.cpp (result table, login prompts, take-over), marktsuche_lauf.cpp (the run
// over the retailers) and marktsuche_google.cpp (the search-engine pass).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "db.h"
#include "fuehrung.h"
#include "marktsuche_bahn.h"
#include "markttreffer.h"
#include "theme.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QWebEnginePage;
class QWebEngineView;
class Rundgang;

class MarktSucheDialog : public QDialog {
  Q_OBJECT

 public:
  // A row of the status list keeps its shop's domain; the retailer cell of a result row keeps
  // the row's place in the visible hits.
  static constexpr int ROLLE_DOMAIN = Qt::UserRole;
  static constexpr int ROLLE_TREFFER = Qt::UserRole;

  // Makes a word-wrapping label with a style role; callers may hand theirs, the window always
  // builds its own labels with _beschriftung.
  using Beschriftungsfabrik = std::function<QLabel*(const QString& text, const QString& rolle)>;

  // The most search-engine results clicked per retailer.
  static constexpr int GOOGLE_MAX_TREFFER = 6;

  MarktSucheDialog(Datenbank* datenbank, QWidget* parent = nullptr, const std::optional<Quelle>& artikel = std::nullopt,
                   bool dunkel = false, Beschriftungsfabrik beschriftung = {}, const QString& begriff = {});
  ~MarktSucheDialog() override;

  // ---- state ----
  Datenbank* db;
  std::optional<Quelle> artikel;
  Farben farben;
  bool dunkel = false;
  int uebernommen = 0;
  QString _profil;
  QString _seiten_profil;
  // The listed retailers in list order (domain → tick box); the run follows this order.
  std::vector<std::pair<QString, QCheckBox*>> kreuze;
  std::vector<Markttreffer> treffer;
  std::vector<Markttreffer> _sichtbar;
  bool _laeuft = false;
  bool _abbruch = false;
  // Retailers still to search, the number of the run and how many of them are done.
  QStringList _queue;
  int _gesamt = 0;
  int _erledigt = 0;
  QString _begriff;
  QString _begriff_norm;
  std::set<QString> _gefunden_shops;
  // Retailers whose pages never came in this run: the engine pass leaves them alone.
  std::set<QString> _antwortlos;
  // Domain → "Anmeldung" or "markt", in the order the flags were set.
  std::vector<std::pair<QString, QString>> _login_noetig;
  QStringList _google_queue;
  // The lanes of the run; the engine pass has one of its own in the visible view.
  std::vector<std::unique_ptr<Marktbahn>> _bahnen;
  std::unique_ptr<Marktbahn> _google;
  std::map<QString, QListWidgetItem*> _status_zeilen;
  // The names of the listed retailers as the store has them.
  std::map<QString, QString> _namen;
  QString _einricht_shop;
  QString _land_zuletzt;

  // ---- widgets ----
  QLineEdit* suchfeld = nullptr;
  QPushButton* btn_suchen = nullptr;
  QPushButton* btn_abbrechen = nullptr;
  QPushButton* btn_tour = nullptr;
  QSplitter* teiler = nullptr;
  QGroupBox* haendler_gruppe = nullptr;
  QComboBox* land_box = nullptr;
  QComboBox* bereich_box = nullptr;
  QPushButton* btn_alle = nullptr;
  QPushButton* btn_keine = nullptr;
  QPushButton* btn_hinzufuegen = nullptr;
  QListWidget* status_liste = nullptr;
  QScrollArea* kreuz_bereich = nullptr;
  QWidget* kreuz_flaeche = nullptr;
  QVBoxLayout* kreuz_spalte = nullptr;
  QCheckBox* opt_google = nullptr;
  QCheckBox* opt_zubehoer = nullptr;
  QTableWidget* tabelle = nullptr;
  QWebEngineView* ansicht = nullptr;
  QWebEnginePage* seite = nullptr;
  QFrame* ladeschirm = nullptr;
  QLabel* ladeschirm_titel = nullptr;
  QLabel* ladeschirm_unter = nullptr;
  QLabel* ladeschirm_punkte = nullptr;
  QTimer* _punkte_uhr = nullptr;
  int _punkte_phase = 0;
  QProgressBar* fortschritt = nullptr;
  QPushButton* btn_captcha = nullptr;
  QPushButton* btn_nachladen = nullptr;
  QPushButton* btn_browser = nullptr;
  QPushButton* btn_uebernehmen = nullptr;
  QLabel* status = nullptr;
  QString meldeart;
  QDialogButtonBox* knopfleiste = nullptr;
  QPointer<Rundgang> _tour;

  // ---- commands ----
  void suchen();
  void abbrechen();
  void im_browser();
  void uebernehmen();

  // ---- window (marktsuche.cpp) ----
  static QLabel* _beschriftung(const QString& text, const QString& rolle = QStringLiteral("feldname"));
  void _ampel(const QString& domain, const QString& zeichen, const QString& muster,
              const QString& art = QStringLiteral("neutral"));
  void _melden(const QString& text, const QString& art = QStringLiteral("neutral"));
  void _ladeschirm_bauen();
  void _ladeschirm_zeigen(const QString& titel, const QString& unter);
  void _ladeschirm_verbergen();
  void _ladeschirm_stand(const QString& text);
  void _haendler_fuellen();
  void _mv_auswahl_speichern();
  void _optionen_anwenden();
  void _bereich_gewechselt();
  void _land_gewechselt();
  QString _land_name(const QString& code) const;
  QString _land_gewaehlt() const;
  void _haendler_hinzufuegen();
  void _haendler_neu();
  void _alle_setzen(bool an);
  void _tour_starten();
  std::vector<Rundgangschritt> _tour_schritte();
  void _status_geklickt(QListWidgetItem* zeile);
  // Locks or frees what a run must not change.
  void _bedienung_sperren(bool laeuft);
  // The ticked retailers in list order.
  QStringList _angekreuzt() const;
  QString _farbe(const QString& art) const;

  // ---- result table, login prompts, take-over (marktsuche_ergebnis.cpp) ----
  void _tabelle_fuellen();
  std::optional<Markttreffer> _gewaehlt() const;
  void _auswahl();
  QString _preistext(const Markttreffer& hit) const;
  // The hit's retailer: its `shop`, else the domain of its address.
  static QString _shop_von(const Markttreffer& hit);
  // One filtered batch of the retailer's own search (not of the engine pass).
  void _login_merken(const QString& domain, const std::vector<Markttreffer>& passende);
  void _login_aufforderung();
  void _shop_einrichten_vorschau(const QString& shop, const QString& art);
  void _nachladen_geklickt();
  void _shop_nachladen(const QString& domain);
  // Loads an absolute http(s) address into the view in the named profile, outside the run.
  void _vorschau_laden(const QString& url, const QString& profil);

  // ==== the run (marktsuche_lauf.cpp); the lanes navigate (marktsuche_bahn.cpp) ====

  // The waits of the run and of the search-engine pass in ms; tests shorten them. Most are
  // caps: a page is read as soon as it shows its hits, and one that has loaded and shows no
  // hit list is given up once it stays unchanged for `ruhe`.
  struct Laufzeiten {
    int bahnen = 4;               // retailers searched at the same time
    int settle = 300;             // from the last finished load to handling the page
    int frist = 16000;            // deadline of a navigation, and after a solved captcha
    int frist_tippen = 13000;     // deadline after typing the term
    int frist_nachlesen = 12000;  // deadline of a re-read
    int frist_nachscan = 9000;    // deadline of the second scan of an engine product page
    int rueckfall = 4200;         // a page that never reports a finished load is handled anyway
    int vor_tippen = 150;         // consent clicker → typing
    int vor_lesen = 150;          // consent clicker → reading (or the engine step)
    int nach_tippen = 500;        // typing → reading, when the shop stays on its page
    int nachlesen = 400;          // a read without hits → the next read
    int ruhe = 1200;              // a page without hits unchanged this long shows no hit list
    int lesen_max = 8000;         // a page that keeps changing without hits is given up
    int nachscan = 800;           // an engine product page without hits → the second scan
    int captcha_weiter = 400;     // the captcha button → the engine click
    int http_profil = 15000;      // the chain's HTML in one profile
    int skript_wache = 10000;     // a page script that never answers counts as empty
  };
  static Laufzeiten& laufzeiten();
  // Scheme and host of the search engine the engine pass asks; tests point it at a loopback page.
  static QString& suchmaschine();

  // Gives free lanes the next retailers; with none left and every lane free, the engine pass.
  void _naechster_shop();
  void _fertig(bool abgebrochen = false);
  // Ends a run for good when the window closes: flags, lanes, the blocking HTTP path.
  void _lauf_beenden();
  // A lane is done with its retailer.
  void _bahn_fertig(Marktbahn* bahn, Marktbahn::Ausgang ausgang, std::vector<Markttreffer> hits);
  // The lane searching `domain` now, or none.
  Marktbahn* _bahn_von(const QString& domain) const;
  QString _such_url(const QString& domain);
  QString _basis_url(const QString& domain);
  QString _profil_fuer_domain(const QString& domain);
  // Puts a fresh page of the named profile (default: the window's) into the visible view.
  void _seite_aufsetzen(const QString& name = {});
  QStringList _rewe_profil_reihenfolge();
  // The term filter, and only hits whose address is the retailer's own.
  std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& domain);
  void _diagnose(const QString& zeile);
  void _fortschritt_melden();
  // Starts the given retailers in lanes; `sichtbar`: one lane in the visible view, no cover.
  void _lauf_starten(const QStringList& domains, bool sichtbar);
  // True when the address's shop identity (db::domain_von) equals the retailer's: a substring
  // is not enough, "b-shop.de" is not "shop.de".
  static bool _gehoert_zu(const QString& url, const QString& domain);
  // The supermarket chain whose shop page crashes the renderer; it is fetched over HTTP.
  static bool _ist_kette(const QString& domain);
  // An address a page may load: absolute http or https with a host.
  static bool _ladbar(const QUrl& url);
  // The retailer's name as the store has it (an own retailer's given name), else the
  // catalogue's, else the domain.
  QString _anzeigename(const QString& domain) const;

  // The search-engine pass (marktsuche_google.cpp).
  void _google_start();
  void _google_naechster();
  QString _google_url(const QString& domain) const;
  void _google_fertig(Marktbahn* bahn, Marktbahn::Ausgang ausgang);
  void _captcha_pause();
  void _captcha_weiter();

 protected:
  void closeEvent(QCloseEvent* ereignis) override;
  // The one way out: the close button, Escape and the title bar all end here.
  void done(int ergebnis) override;

 private:
  bool _geschlossen = false;
  bool _land_setzt = false;
};

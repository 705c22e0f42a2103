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
#include <optional>
#include <set>
#include <vector>

#include "db.h"
#include "fuehrung.h"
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
  QStringList _queue;
  int _gesamt = 0;
  QString _domain;
  QString _phase;
  int _schritt = 0;
  bool _verarbeitet = false;
  QString _begriff;
  QString _begriff_norm;
  int _nachschlag = 0;
  bool _getippt = false;
  std::set<QString> _gefunden_shops;
  // Domain → "Anmeldung" or "markt", in the order the flags were set.
  std::vector<std::pair<QString, QString>> _login_noetig;
  QStringList _google_queue;
  int _google_klick_index = 0;
  int _google_klick_gesamt = 0;
  int _google_shop_treffer = 0;
  std::set<QString> _google_gesehen;
  bool _google_nachgeschlagen = false;
  std::map<QString, QListWidgetItem*> _status_zeilen;
  QString _einricht_shop;
  QString _land_zuletzt;
  QTimer* _settle = nullptr;
  QTimer* _frist = nullptr;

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
  void _login_merken(const std::vector<Markttreffer>& passende);
  void _login_aufforderung();
  void _shop_einrichten_vorschau(const QString& shop, const QString& art);
  void _nachladen_geklickt();
  void _shop_nachladen(const QString& domain);
  // Loads an absolute http(s) address into the view in the named profile, outside the run.
  void _vorschau_laden(const QString& url, const QString& profil);

  // ==== the run and the search-engine pass (marktsuche_lauf.cpp, marktsuche_google.cpp) ====
  // Everything below belongs to the run; the window calls only suchen, abbrechen,
  // _naechster_shop (reload of one retailer), _fertig, _basis_url, _profil_fuer_domain,
  // _seite_aufsetzen and _lauf_beenden.

  // The waits of the run and of the search-engine pass in ms; tests shorten them.
  struct Laufzeiten {
    int settle = 1400;            // from the last finished load to handling the page
    int frist = 16000;            // deadline of a navigation, and after a solved captcha
    int frist_tippen = 13000;     // deadline after typing the term
    int frist_nachlesen = 12000;  // deadline of a re-read
    int frist_nachscan = 9000;    // deadline of the second scan of an engine product page
    int rueckfall = 4200;         // a page that never reports a finished load is handled anyway
    int vor_tippen = 700;         // consent clicker → typing
    int vor_lesen = 900;          // consent clicker → reading (or the engine step)
    int nach_tippen = 2800;       // typing → reading
    int nachlesen = 2200;         // a read without hits → the next read
    int nachscan = 2800;          // an engine product page without hits → the second scan
    int captcha_weiter = 400;     // the captcha button → the engine click
    int http_profil = 15000;      // the chain's HTML in one profile
    int skript_wache = 10000;     // a page script that never answers counts as empty
  };
  static Laufzeiten& laufzeiten();
  // Scheme and host of the search engine the engine pass asks; tests point it at a loopback page.
  static QString& suchmaschine();

  void _naechster_shop();
  void _fertig(bool abgebrochen = false);
  // Ends a run for good when the window closes: flags, timers, pending callbacks, the
  // blocking HTTP path. The window then stops the view and detaches its page.
  void _lauf_beenden();
  QString _such_url(const QString& domain);
  QString _basis_url(const QString& domain);
  QString _profil_fuer_domain(const QString& domain);
  void _seite_aufsetzen(const QString& name = {});
  // False when the address is no absolute http(s) address: nothing is loaded and the
  // retailer is skipped.
  bool _laden(const QString& url);
  void _warten_auf_seite();
  QStringList _rewe_profil_reihenfolge();
  void _geladen(bool ok);
  void _nach_settle();
  // A page is handled only once the view shows the document of the current navigation: a
  // new address that has not come yet leaves the old document in the view.
  void _dokument_verlassen();
  void _dokument_geprueft(const QString& antwort);
  void _tippen_und_absenden();
  void _auslesen();
  void _auslesen_fertig(const QString& ergebnis);
  void _shop_zeit_aus();
  void _render_tot();
  void _rewe_http_starten();
  void _rewe_http_fertig(const std::vector<Markttreffer>& hits, int schritt);
  // The term filter, and only hits whose address is the current retailer's own.
  std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh);
  void _diagnose(const QString& zeile);
  void _diagnose_lesung(const std::vector<Markttreffer>& roh, const std::vector<Markttreffer>& passende);

  // Every delayed step and every script answer is bound to the navigation step it was started
  // in: it does nothing once the run has moved on, ended or was aborted.
  bool _schritt_aktuell(int schritt) const;
  void _spaeter(int ms, void (MarktSucheDialog::*weiter)());
  void _skript(const QString& js, void (MarktSucheDialog::*antwort)(const QString&));
  void _consent_klicken();
  void _frist_starten(int ms);
  void _zeitgeber_stoppen();
  // True when the address's shop identity (db::domain_von) equals the retailer's: a substring
  // is not enough, "b-shop.de" is not "shop.de".
  static bool _gehoert_zu(const QString& url, const QString& domain);

  // The result list was loaded anew for the current click, after going back missed it.
  bool _google_neu_geladen = false;
  void _google_start();
  void _google_naechster();
  void _google_laden();
  QString _google_url(const QString& domain) const;
  void _google_auslesen();
  void _google_klick_da(const QString& ergebnis);
  void _google_seite_scan();
  void _google_seite_fertig(const QString& ergebnis);
  void _google_naechster_klick();
  void _google_shop_abschluss();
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

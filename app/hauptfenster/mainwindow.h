#pragma once
// The program's one main window, the switchboard between the subsystems: it builds the widget
// tree, holds what several topics share, and hands each command to the class of its subsystem
// (app/<subsystem>/), keeping the system's method names as thin forwarders. A topic state of
// its own lives in a class of its own: the run's tally and time estimate in Laufbuch
// (app/abfrage/laufbuch.h), the strip "Letzte Abfrage" in Laufzusammenfassung
// (app/abfrage/laufzusammenfassung.h), the list's column state and sorting in Listenspalten, the
// details pane in Detailspalte (app/liste/), the brand-logo fetch in LogoAuftrag
// (app/dienste/logoauftrag.h). The method bodies live in one file per topic, in this folder:
//
//   mainwindow_aufbau.cpp    constructor, widget tree, connections, shortcuts, start timers
//   mainwindow_leben.cpp     geometry, tray, silent run, theme, logo refresh, close handling
//   mainwindow_liste.cpp     article list: loading, both views' rows and zoom, forwarded to
//                            Artikelliste (app/liste/artikelliste.{h,cpp}), which holds the
//                            list's widgets and rebuilds it; the surface around the list and
//                            its split with the details column stay here
//   mainwindow_spaltenzustand.cpp  the list's column state and sorting, forwarded to
//                            Artikelliste and Listenspalten (app/liste/listenspalten.{h,cpp})
//   mainwindow_auswahl.cpp   check marks, selection and copy, forwarded to Artikelliste
//                            (app/liste/artikelliste.{h,cpp}), which holds that state
//   mainwindow_band.cpp      ribbon, and which commands this version offers
//   mainwindow_menues.cpp    command menus, undo and window openers
//   mainwindow_filter.cpp    search field, filter chips and saved views, forwarded to
//                            Artikelliste
//   mainwindow_lauf.cpp      query runs and the schedule, forwarded to Laufbuch for the tally
//   mainwindow_ergebnis.cpp  a source's run result, judged by the acceptance rule, and its preview
//   mainwindow_artikel.cpp   article commands
//   mainwindow_suchen.cpp    search at one retailer
//   mainwindow_haendler.cpp  retailers page and market comparison
//   mainwindow_daten.cpp     import, export, packages, backups and storage care
//   mainwindow_dienste.cpp   vendor checks: remote configuration, VAT rates, retailer catalogue
//   mainwindow_mitteilungen.cpp  vendor messages, forwarded to Mitteilungsleiste
//                            (app/dienste/mitteilungsleiste.{h,cpp}), which holds the bar and the fetch
//   mainwindow_update.cpp    update check, download and installer hand-over
//   mainwindow_agb.cpp       terms of use and the legal texts
//   mainwindow_hilfe.cpp     manual, guide, tours, step bar and support package; the step bar
//                            itself is Schrittleiste (app/dienste/schrittleiste_rahmen.{h,cpp})
//   start.{h,cpp}            the start sequence
//
// The store is used on the GUI thread only. It is closed by the close handling and destroyed
// with the window, which the start sequence deletes after the main event loop has returned, so
// code that resumes after a nested event loop finds a closed store (whose calls fail with
// DbFehler) rather than a destroyed one.

#include <QByteArray>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "artikelliste.h"
#include "browser.h"
#include "export_daten.h"
#include "fenster.h"
#include "fensteraktionen.h"
#include "hilfeaktionen.h"
#include "hintergrund.h"
#include "laufbuch.h"
#include "listenexport.h"
#include "listenspalten.h"
#include "listenvokabular.h"
#include "mitteilungen.h"
#include "rueckgaengig.h"
#include "schrittleiste.h"
#include "shopseite.h"
#include "signiert.h"
#include "theme.h"
#include "zahltext.h"

class Abfragelauf;
class ArtikelDialog;
class Bildabholung;
class Datenbank;
class Detailspalte;
struct Feldergebnis;
struct Zusatzeintrag;
struct Versandauftrag;
class Feldvorrat;
struct Listenvorrat;
namespace listenmodell {
struct Gruppeneintrag;
}
class Flussbereich;
struct Gruppe;
class KonfigAuftrag;
class Laufzusammenfassung;
class LogoAuftrag;
class MailAuftrag;
class Mitteilungsleiste;
class QAbstractButton;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTableWidgetSelectionRange;
class QTimer;
class QUrl;
class QVBoxLayout;
class Rundgang;
struct Rundgangschritt;
class Schrittleiste;
class ShopRegelnAuftrag;
class Updateablauf;
class Themenschalter;
class Zeile;
class ZoomTabelle;
namespace xlsx {
class Mappe;
struct Format;
}  // namespace xlsx

// ---- module level (the list's vocabulary is in listenvokabular.h) ----
namespace mainwindow {

// The browser-identity presets (they belong to the browser profiles).
inline const std::vector<std::pair<QString, QString>>& BROWSERKENNUNGEN() { return browser::KENNUNGEN(); }

// A line on standard output, for the silent run (flushed at once).
void ausgeben(const QString& text);

// ---- the quit question (mainwindow_leben.cpp) ----
struct Beendenantwort {
  bool beenden = false;            // "Beenden" was clicked
  bool nicht_mehr_fragen = false;  // with "Nicht mehr nachfragen" ticked
};
// The dialog door has no box with a check box, so this one box is made here. Tests put an
// answerer in its place; an empty function restores the real box.
using Beendenfrage = std::function<Beendenantwort(QWidget* eltern)>;
void beendenfrage_setzen(Beendenfrage frage);
// The real box: title, text, check box, "Beenden" (accept) and "Abbrechen" (reject, default).
Beendenantwort beendenfrage_zeigen(QWidget* eltern);

// The reason a command is not available in this version ("btn_…" names of its button), or
// empty when it is.
QString unverfuegbar(const QString& befehl);

}  // namespace mainwindow

// One ribbon button: the window attribute that holds it, caption, icon, main action flag.
struct Bandknopf {
  QString attribut;
  QString beschriftung;
  QString zeichen;
  bool haupt = false;
};

// One ribbon tab with its buttons in band order.
struct Bandreiter {
  QString schluessel;
  QString name;
  QString zeichen;
  std::vector<Bandknopf> knoepfe;
};

// The tray icon. Balloon messages go through meldung_zeigen, which a test may override to
// watch them (a headless system has no tray to show them on).
class Ablage : public QSystemTrayIcon {
  Q_OBJECT

 public:
  using QSystemTrayIcon::QSystemTrayIcon;
  virtual void meldung_zeigen(const QString& titel, const QString& text, QSystemTrayIcon::MessageIcon symbol,
                              int dauer_ms);
};

class Hauptfenster : public QMainWindow, public Fensteraktionen {
  Q_OBJECT

 public:
  explicit Hauptfenster(bool still = false, QWidget* eltern = nullptr);
  ~Hauptfenster() override;

  // ---- class tables, built on first use after the language is fixed ----
  static const QStringList& SHOP_SPALTEN();
  static const QStringList& MASCHINEN_SPALTEN();

  // ---- shared state ----
  std::unique_ptr<Datenbank> db;
  bool still = false;
  bool beenden_erzwungen = false;
  bool lauf_fertig_beenden = false;
  // The running query run, null when idle. Its `abbrechen` emits the run's end at once.
  QPointer<Abfragelauf> lauf;
  std::unique_ptr<Schrittverlauf> schritte;
  bool dunkel = false;
  Farben farben;
  QPointer<Ablage> ablage;

  QLabel* meldung = nullptr;
  QProgressBar* balken = nullptr;
  ZoomTabelle* tabelle = nullptr;  // the list's table (Artikelliste::tabelle)
  QStackedWidget* stapel = nullptr;  // 0 start page, 1 article list, 2 retailers page
  QString _reiter = QStringLiteral("artikel");
  QTableWidget* shoptabelle = nullptr;
  QSplitter* hauptteiler = nullptr;
  QScrollArea* detailspalte = nullptr;
  bool _details_gewuenscht = true;
  QLabel* zeitplananzeige = nullptr;
  Schrittleiste* schrittleiste = nullptr;  // the set-up step bar, with its widgets and state
  Mitteilungsleiste* mitteilungsleiste = nullptr;  // the vendor's message bar, with its fetch
  Laufzusammenfassung* laufzusammenfassung = nullptr;  // the strip "Letzte Abfrage", its chips its own
  QLineEdit* start_begriff = nullptr;

  // header and bottom row (the filter bar and the zoom are the list's)
  QFrame* werkzeugleiste = nullptr;
  QLabel* logo = nullptr;
  Themenschalter* schalter_thema = nullptr;
  QPushButton* btn_mitteilungen = nullptr;
  QPushButton* btn_einstellungen = nullptr;
  QPushButton* btn_details = nullptr;

  // command buttons, placed by the ribbon
  QPushButton* btn_zurueck = nullptr;
  QPushButton* btn_neu = nullptr;
  QPushButton* btn_marktvergleich = nullptr;
  QPushButton* btn_alle = nullptr;
  QPushButton* btn_stopp = nullptr;
  QPushButton* btn_bearbeiten = nullptr;
  QPushButton* btn_quelle = nullptr;
  QPushButton* btn_profil_zuweisen = nullptr;
  QPushButton* btn_loeschen = nullptr;
  QPushButton* btn_vorlagen = nullptr;
  QPushButton* btn_quittieren = nullptr;
  QPushButton* btn_import = nullptr;
  QPushButton* btn_export = nullptr;
  // made by the ribbon
  QPushButton* btn_shopschritt = nullptr;
  QPushButton* btn_haendler_hinzu = nullptr;
  QPushButton* btn_suchvorlage = nullptr;
  QPushButton* btn_maerkte = nullptr;
  QPushButton* btn_pruefmatrix = nullptr;
  QPushButton* btn_auswertungshub = nullptr;
  QPushButton* btn_zuverlaessigkeit = nullptr;
  QPushButton* btn_aenderungsbericht = nullptr;
  QPushButton* btn_marktposition = nullptr;
  QPushButton* btn_handbuch = nullptr;
  QPushButton* btn_rundgang = nullptr;
  QPushButton* btn_rechtliches = nullptr;
  QPushButton* btn_update = nullptr;
  // never shown: for the enabling logic and the menus only
  QPushButton* btn_hilfe = nullptr;
  QPushButton* btn_thema = nullptr;
  QPushButton* btn_suche = nullptr;
  QPushButton* btn_suchen = nullptr;  // "Bei Händler suchen", in the details pane's sources tab
  QPushButton* btn_shop = nullptr;
  QPushButton* btn_auswahl = nullptr;
  QPushButton* btn_artikel = nullptr;
  QPushButton* btn_abfrage = nullptr;
  QPushButton* btn_shops = nullptr;

  // ribbon state
  std::map<QString, QPushButton*> reiter;    // tab key → tab button
  std::map<QString, Flussbereich*> baender;  // tab key → band row
  QLabel* auswahllabel = nullptr;
  QPointer<QWidget> _auswertungsfenster;

  // timers
  QTimer* _zeitplanwecker = nullptr;     // every 60 s
  QTimer* _teilertakt = nullptr;

  // other subsystems' state kept on the window
  QString _letzter_sicherungsfehler;
  QString _letzter_speicherfehler;
  bool _shop_oeffnet = false;
  std::shared_ptr<LogoAuftrag> _logo_auftrag;
  // Vendor document jobs: held until their handler has run; one of each kind at a time.
  std::shared_ptr<KonfigAuftrag> _konfig_auftrag;
  std::shared_ptr<ShopRegelnAuftrag> _shopregeln_auftrag;

  // Timer delays of the start phase, in ms.
  static constexpr int LOGO_MS = 1500;
  static constexpr int SICHERUNG_MS = 1500;
  static constexpr int SPEICHERPFLEGE_MS = 11000;
  static constexpr int VERSIONSPFLICHT_MS = 1200;
  static constexpr int TOUR_MS = 1400;
  static constexpr int MITTEILUNGEN_MS = 3000;
  static constexpr int SHOPREGELN_MS = 4500;
  static constexpr int AGB_MS = 7500;
  static constexpr int KONFIG_MS = 8500;
  static constexpr int MITTEILUNGEN_TAKT_MS = 1800000;
  static constexpr int ZEITPLAN_TAKT_MS = 60000;
  static constexpr int STILL_START_MS = 500;

  // ==== construction and start phase (mainwindow_aufbau.cpp) ====
  // Starts what must wait for the terms consent of an interactive start: the vendor checks,
  // the messages timer, the first-start tour, the schedule tick and the tray icon. The start
  // sequence calls it once the gate has passed; a second call does nothing.
  void _nach_zustimmung_starten();
  // True while the store is open; every timer slot checks it, so nothing touches a closed store.
  bool _datenbank_offen() const;
  // The boundary every slot, menu action and timer of the window runs behind: an exception
  // that `tun` lets out stops here, the store's open transaction is rolled back and the
  // message goes to a box (to standard output in a silent run) and to the status line. True
  // when `tun` ran through.
  bool _abfangen(const std::function<void()>& tun);
  // `tun` as a slot behind that boundary, called with the signal's arguments it takes.
  template <typename F>
  auto _sicher(F tun) {
    return fenster::hinter([this](const std::function<void()>& arbeit) { return _abfangen(arbeit); },
                           std::move(tun));
  }
  void _fehler_melden(const QString& text);

  // ==== window life (mainwindow_leben.cpp) ====
  void _fenstergroesse_anwenden();
  void _ins_sichtbare_ruecken();
  void _ablage_einrichten();
  void _aus_ablage_holen();
  void _wirklich_beenden();
  void stiller_lauf();
  void thema_anwenden();
  void _fenstergroesse_merken();
  void _logo_vom_server_aktualisieren();
  void _logo_server_fertig(const QByteArray& daten, const QString& typ);

  // ==== article list (mainwindow_liste.cpp): forwarders to Artikelliste, which loads and
  // rebuilds the list; the window keeps the surface around it and its split with the details
  void tabelle_laden();
  void _tabelle_laden();
  // What a rebuild refreshes around the list: the surface and the plausibility panel.
  void _umgebung_auffrischen(const Listenvorrat& gemerkt, const std::vector<Quelle>& quellen);
  bool _passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder, const QStringList& suchbegriffe,
                         Feldvorrat* vorrat = nullptr);
  void _filterlisten_fuellen();
  void _zelle_betonen(QTableWidgetItem* zelle, int spalte);
  void _oberflaeche_anpassen();
  void _listenzoom_setzen(int prozent);
  void _details_knopf_aktualisieren();
  void _details_umschalten(bool sichtbar);
  void _detailbreite_sicherstellen(bool erzwingen = false);
  void _teiler_stand_sichern();
  QString _ansicht() const;
  void _ansicht_gewechselt();
  void _gruppen_zeigen(std::vector<listenmodell::Gruppeneintrag> eintraege, Listenvorrat& gemerkt, Feldvorrat& vorrat);
  static QString _gruppenschluessel(const Gruppe& gruppe);
  QString _haendler_bezeichnung(const Zeile& quelle, Feldvorrat* vorrat = nullptr);
  QString _shop_artikelnummer(const Zeile& quelle, Feldvorrat* vorrat = nullptr);
  void _quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe, Feldvorrat* vorrat = nullptr);
  void gruppe_umklappen(int zeile, int spalte);
  bool _klick_traf_pfeil(int zeile);
  std::pair<QString, QString> _verfuegbarkeit(const Gruppe& gruppe);
  // column state and sorting (mainwindow_spaltenzustand.cpp): forwarders to the list and its
  // Listenspalten, which hold that state
  using Spaltenzustand = Listenspalten::Spaltenzustand;
  using Sortierung = Listenspalten::Sortierung;
  using Sortschluessel = Listenspalten::Sortschluessel;
  using Sortregel = Listenspalten::Sortregel;
  void _spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar);
  std::vector<Zeile> _daten_sortieren(std::vector<Zeile> daten);
  std::vector<Gruppe> _liste_sortieren(std::vector<Gruppe> eintraege);
  void _breiten_sichern();
  void _reihenfolge_geaendert(int logisch, int alt, int neu);
  void spaltenmenue(const QPoint& punkt);
  const QStringList& _aktuelle_spalten() const;
  QString _spalten_schluessel() const;
  Spaltenzustand _spalten_zustand();
  void _spalten_zustand_sichern(const Spaltenzustand& daten);
  void _reihenfolge_anwenden(const QStringList& spalten);
  void _nachpassen(const QStringList& spalten, const std::set<QString>& versteckt);
  std::map<int, int> _untergrenzen(const QStringList& spalten);
  void _spalten_einpassen(const QStringList& spalten, const std::set<QString>& versteckt, bool nutzerbreiten = false);
  void _sortieren_setzen(const QString& name, bool ab);
  void _sortierung_aufheben();
  void _spalte_sichtbar_setzen(const QString& name, bool sichtbar);
  void _alle_spalten_zeigen();
  void _spaltenbreiten_zuruecksetzen();
  static std::optional<double> _sortzahl(const QString& wert);
  static std::optional<Sortregel> _sortschluessel(const QString& name);

  // ==== check marks, selection and copy (mainwindow_auswahl.cpp) ====
  // A fresh unchecked check item in column 0 of the row; the list builders call it per row.
  void _haken_setzen(int zeile);
  // Ascending row numbers: checked rows; rows holding a selected cell.
  std::vector<int> _gehakte_zeilen();
  std::vector<int> _ausgewaehlte_zeilen();
  // The meant rows: the checked ones, or without any check mark the selected ones.
  std::vector<int> _gemeinte_zeilen();
  std::optional<int> _eine_auswahlzeile();
  // The source ids of the meant rows, each once, in row order (a group row stands for all its
  // sources, so a group row and its opened source row give that source once).
  std::vector<qint64> _markierte_ids();
  std::optional<std::pair<QString, std::vector<qint64>>> _gewaehlte_gruppe();
  // (articles, sources) of the meant rows, each counted once.
  std::pair<int, int> _markierung_zaehlen();
  void _haken_geaendert(QTableWidgetItem* eintrag);
  Qt::CheckState _haken_gesamtzustand();
  void _haken_stand_veraltet();
  // true sets, false clears, nothing inverts every check mark, with one refresh at the end.
  void _haken_gebuendelt(std::optional<bool> gesetzt);
  void _alle_haken(bool an);
  void _alle_umschalten();
  void tabelle_alles_markieren();
  void auswahl_aufheben();
  void markierung_umkehren();
  void spalte_markieren(int spalte);
  void auswahl_kopieren();
  void _kopier_rahmen_zeigen(const QList<QTableWidgetSelectionRange>& bereiche);
  void _kopier_rahmen_aus();

  // ==== details pane and chart (Detailspalte, app/liste/detailspalte.h) ====
  // Made with the widget tree, a child of the window; the pane's widgets and state are its own.
  Detailspalte* detailbereich = nullptr;
  void detail_anzeigen() override;
  void pruefungen_anzeigen(const std::vector<Quelle>* alle_quellen = nullptr);
  void preisbelege_zeigen();

  // ==== ribbon (mainwindow_band.cpp) ====
  static std::vector<Bandreiter> _bandinhalt();
  // The window attribute a ribbon table entry names; null for an unknown name or a button not made.
  QPushButton* _bandknopf(const QString& attribut) const;
  void _band_bauen(QVBoxLayout* rahmen);
  void band_zustand();
  void reiter_waehlen(const QString& schluessel);
  void _zeichen_setzen();
  static void _breite_sichern(QAbstractButton* knopf);
  void _thema_geschaltet(bool neu_dunkel);
  void thema_wechseln();
  void auswertungen_zeigen();
  void marktposition_zeigen();
  void zuverlaessigkeit_zeigen();
  void bericht_zeigen();
  void _zuverlaessigkeit_reparieren(const QString& aktion, const QString& domain);
  void _cockpit_artikel_oeffnen(const QString& kennung);

  // ==== command menus, undo and openers (mainwindow_menues.cpp) ====
  // The wait cursor for the life of the returned object.
  class Sanduhr {
   public:
    Sanduhr();
    ~Sanduhr();
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
  };
  std::unique_ptr<Sanduhr> _sanduhr();
  QString _heim_waehrung();
  // One entry of a reason menu; an empty optional in a list stands for a separator. `zustand`:
  // true is available, a text is the reason why not, false gives the general reason.
  struct Menueeintrag {
    QString text;
    std::function<void()> aktion;
    std::variant<bool, QString> zustand = true;
  };
  using Menueeintraege = std::vector<std::optional<Menueeintrag>>;
  QMenu* _menue_bauen(const Menueeintraege& eintraege);
  void _warum_nicht(const QString& titel, const QString& grund);
  QString _grund_auswahl(const QString& zweck);
  Menueeintraege _eintraege_artikel();
  // Every entry of the row menu, groups A to C (artikelmenue_zeigen shows them).
  Menueeintraege _eintraege_zeilenmenue();
  void artikelmenue_zeigen(const QPoint& punkt);
  void preisabfrage_menue(const QPoint& punkt);
  QString _erste_adresse();
  void artikelseite_oeffnen();
  // Hands an address to the desktop's browser, only when it is an absolute http(s) address;
  // anything else is reported in the status line.
  void _adresse_oeffnen(const QString& adresse);
  bool _maerkte_offen = false;
  void _shop_oeffnen();
  // Where the shop window starts for what is selected: (profile name, start address).
  std::pair<QString, QString> _shop_startpunkt();
  void einstellungen(const std::optional<QString>& start_reiter = std::nullopt);
  void maerkte_verwalten();
  void shop_oeffnen();
  void _shop_fenster_zeigen(const QString& profilname = QStringLiteral("Standard"), const QString& start_url = {});
  void vorlagen_verwalten(const std::optional<QString>& domain = std::nullopt);
  void profil_zuweisen();
  void aenderungen_quittieren();
  std::shared_ptr<Schritt> _schritt_merken(const Schritttext& beschreibung,
                                           const std::optional<std::vector<qint64>>& artikel_ids = std::nullopt,
                                           bool alle = false, bool mit_vorlagen = false, bool nur_artikel = false);
  void _schritt_abschliessen(const std::shared_ptr<Schritt>& eintrag);
  void _zurueck_anzeigen();
  // The next undo step's description in the interface language.
  QString _naechster_schritt_text() const;
  void schritt_zurueck();

  // ==== search field, chips and saved views (mainwindow_filter.cpp) ====
  Artikelliste* artikelliste = nullptr;  // made first of the widget tree, a child of the window
  void _suche_ansteuern();
  void _such_begriff_festschreiben();
  void filter_zuruecksetzen();
  void filteransichten_menue();
  void _such_begriff_entfernen(const QString& begriff);
  void _lauf_filter_setzen(const QString& schluessel);
  void _lauf_filter_entfernen();
  void _filterchips_aktualisieren();
  // forwarders to the list, which holds the terms, the run filter and the saved views
  using Filteransicht = Artikelliste::Filteransicht;
  std::vector<Filteransicht> _filteransichten();
  void filteransicht_speichern();
  void filteransicht_anwenden(const Filteransicht& eintrag);
  void filteransicht_loeschen();
  static void _auswahl_setzen(QComboBox* feld, const QString& wert);

  // ==== query runs and schedule (mainwindow_lauf.cpp) ====
  void abfragen(bool alle = true, bool automatisch = false,
                const std::optional<std::vector<qint64>>& ids = std::nullopt, bool schnell = false);
  void abfrage_abbrechen();
  void _knoepfe_sperren(bool laeuft);
  void _lauf_beendet();
  void _laufzusammenfassung_anzeigen();
  void zeitplan_anzeigen();
  void _zeitplan_pruefen();
  // The run's progress: bar, status text and the estimate of the time left.
  void _fortschritt(int erledigt, int gesamt, const QString& text);
  // The same at a given reading of the monotonic clock in seconds (tests pass their own).
  void _fortschritt_um(int erledigt, int gesamt, const QString& text, double jetzt_s);
  // Called with every new run just before it starts; tests shorten its watchdogs here.
  std::function<void(Abfragelauf&)> _lauf_vorbereiten;
  // While a run goes on, the list is reloaded _lauf_liste_ms after a result came in (and no
  // more often), so that it shows the prices the store already holds.
  void _liste_im_lauf_auffrischen(Abfragelauf& neu);
  QTimer* _lauf_liste_takt = nullptr;
  int _lauf_liste_ms = 1500;
  // The undo step of the run the summary strip shows; undoing it takes the strip away.
  std::weak_ptr<Schritt> _letzter_laufschritt;
  // The run the summary strip shows was undone: the strip and the list's run groups go.
  void _lauf_zurueckgenommen();
  // A silent run's end: quits 1.5 s later, or, while product images are still on their way,
  // once they are in, but no later than _bilder_warten_ms after the end (a download's time-out
  // is 8 s).
  void _still_beenden();
  int _bilder_warten_ms = 10000;
  // How the silent run ends the program; tests put their own here. Empty: the application quits.
  std::function<void()> _programm_beenden;
  // The run's bookkeeping and time estimate, replaced by every abfragen that starts a run; the
  // result handlers fill it.
  Laufbuch _laufbuch;

  // ==== source results of a run (mainwindow_ergebnis.cpp) ====
  void _preisbeleg_merken(qint64 artikel_id, const Preisbeleg& beleg);
  void _ergebnis(qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                 const std::optional<Zusatzeintrag>& zusatz);
  void _bild_uebernehmen(qint64 artikel_id, const QString& adresse);
  // Fetches the preview of an image address the run has just stored, unless it is at hand.
  void _vorschau_anfordern(qint64 artikel_id, const QString& adresse);
  // A preview fetched off the GUI thread: kept only while a source that asked for it still
  // exists and still names this address.
  void _bild_angekommen(const QString& adresse, const QByteArray& vorschau, const QList<qint64>& artikel_ids);
  Bildabholung* _bildabholung = nullptr;  // made on first use, a child of the window

  // ==== article commands (mainwindow_artikel.cpp) ====
  void artikel_anlegen(bool mit_tour = false);
  void artikel_bearbeiten();
  void haendlerquelle_bearbeiten(qint64 artikel_id);
  void quelle_hinzufuegen();
  void preisangaben_sammelbearbeiten();
  void artikel_loeschen();
  void _quelle_aktualisieren(ArtikelDialog& editor);
  void zu_artikel_springen(qint64 artikel_id);
  void stammdaten_bearbeiten(const QString& nummer, const std::optional<std::vector<qint64>>& artikel_ids = std::nullopt);
  // The test door of the commands' modal dialogs (editor, master data, bulk price settings):
  // when set, it runs instead of exec() on the dialog built and prefilled as in real use, and
  // its result is taken as the dialog's result code. Empty in the program.
  std::function<int(class QDialog&)> _dialog_tuer;
  int _dialog_ausfuehren(class QDialog& dialog);
  // template distribution after a source was written (mainwindow_artikel.cpp)
  static std::vector<std::pair<QString, QString>> _feldaufbau(const std::vector<Feld>& felder);
  void _vorlage_verteilen(const QString& url, const std::vector<Feld>& felder, const QString& vorlagenname = {},
                          const std::optional<Quelle>& artikel = std::nullopt,
                          const std::optional<std::vector<Zeile>>& vorher_felder = std::nullopt);

  // ==== search at one retailer (mainwindow_suchen.cpp) ====
  void artikel_suchen();
  // True when the search can open with `markiert` marked sources, else the reason: it needs a
  // marked article and a retailer whose search is set up.
  std::variant<bool, QString> _suche_bereit(std::size_t markiert);
  // Enables the sources tab's "Bei Händler suchen" by _suche_bereit, the reason as its tooltip.
  void _suchknopf_setzen(std::size_t markiert);

  // ==== retailers page and market comparison (mainwindow_haendler.cpp) ====
  // The page's rows, memo and open shops live in Shopseite (app/handel/shopseite.h), the
  // practice-test matrix in PruefmatrixDialog; these are their forwarders.
  QTableWidget* _shopseite_bauen();
  void shopliste_laden();
  QString gewaehlter_shop() const;
  void _profilstand_verwerfen();
  // Logins or sources may have changed: the cookie memo is forgotten and the page refilled.
  void _shopseite_auffrischen();
  void shop_umklappen(int zeile, int spalte);
  void shopmenue_zeigen(const QPoint& punkt);
  // The row menu of a row, as shopmenue_zeigen shows it; null for no row.
  std::unique_ptr<QMenu> _shopmenue_bauen(int zeile);
  void shopeintrag_entfernen(const QString& wirt, const shopseite::Shopeintrag& eintrag);
  void _schrittknopf_beschriften();
  void shopschritt_ausfuehren();
  void haendler_hinzufuegen();
  void shopvorlage_bearbeiten();
  void shopsuchvorlage_bearbeiten();
  void haendler_pruefmatrix();
  std::unique_ptr<Shopseite> _shopseite;
  bool _pruefmatrix_offen = false;
  void marktvergleich(const QString& begriff = {});
  void _start_suche();

  // ==== import, export, packages, backups (mainwindow_daten.cpp) ====
  std::optional<QString> _automatische_sicherung_pruefen();
  // True after a completed care. During a query run it waits for the run's end.
  bool _automatische_speicherpflege_pruefen();
  bool _speicherpflege_wartet = false;
  // Backup commands; the boxes go to `dialog_eltern`, else this window. A folder of none
  // reads the setting, an empty text gives the default folder.
  std::optional<QString> sicherung_jetzt(QWidget* dialog_eltern = nullptr,
                                         const std::optional<QString>& zielordner = std::nullopt,
                                         const std::optional<Wert>& maximum = std::nullopt) override;
  void sicherungsordner_oeffnen(const std::optional<QString>& zielordner = std::nullopt) override;
  bool sicherung_wiederherstellen(QWidget* dialog_eltern = nullptr,
                                  const std::optional<QString>& zielordner = std::nullopt) override;
  // Runs the import dialog as one undo step (ImportDialog in app/austausch/importieren).
  void artikel_importieren();
  void import_menue();
  std::unique_ptr<QMenu> _import_menue_bauen();
  void paket_einlesen();
  void paket_erzeugen(bool sicherung = false);
  void sicherung_erstellen() override;
  // exports (the work itself is in app/austausch: export_daten, listenexport, maschinen_csv)
  // The save dialog of every file export: the chosen path unchanged, empty when cancelled.
  QString _ziel_waehlen(const QString& endung, const QString& filter_text);
  void export_xlsx();
  void export_csv();
  export_daten::Exporttabelle _exportdaten();
  // The writers report a failure through _schreibfehler and then give false.
  bool _xlsx_schreiben(const QString& ziel);
  void _excel_auswertung(xlsx::Mappe& mappe, const xlsx::Format& kopf);
  bool _csv_schreiben(const QString& ziel, bool nur_geaendert = false);
  bool _maschinen_csv_schreiben(const QString& ziel);
  // A failed write: a box (standard output in a silent run) and the status line.
  void _schreibfehler(const QString& ziel, const QString& fehler);
  void export_liste_xlsx();
  void export_liste_csv();
  // True, after telling the user, when the list has no rows.
  bool _ansicht_leer_pruefen();
  listenexport::Liste _tabelle_wie_angezeigt();
  void export_maschinell();
  void export_menue();
  // The export menu as export_menue shows it.
  std::unique_ptr<QMenu> _export_menue_bauen();
  void _export_schnell();
  // The changed sources of the store, largest change first, at most `hoechstens` lines and a
  // closing line for the rest.
  QStringList aenderungsbericht(int hoechstens = 8);
  void _bericht_melden();
  // The paths written, in writing order.
  QStringList automatischer_export();
  // What one automatic export did: the files written and those that failed, with the reason.
  struct Ablagebericht {
    QStringList geschrieben;
    std::vector<std::pair<QString, QString>> fehlgeschlagen;  // (path, reason)
    QString ordnerfehler;  // the folder could not be made: nothing was tried
  };
  Ablagebericht _automatisch_ablegen();
  // True when a report job was started; never while one is still sending.
  bool _mailbericht_starten();
  void _mailbericht_fertig(bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt);
  // The running report job, null when none is pending.
  std::shared_ptr<MailAuftrag> _mailauftrag;
  // The job's sender; empty sends through SMTP. Tests put their own.
  std::function<int(const Versandauftrag&)> _mail_sender;
  bool datenbank_wiederherstellen(const QString& pfad, QWidget* eltern = nullptr) override;
  // The full handover package (the work is in app/austausch/uebergabe): writing one, and
  // reading one, which stages it and ends the program so that the next start applies it.
  void vollpaket_erzeugen();
  void vollpaket_einlesen();
  // "512 Bytes", "1.5 KB", … up to GB, with a decimal point.
  static QString _groesse_lesbar(qint64 bytes_zahl);
  // The outcome of a handover applied at this start to the status line (letzte_uebernahme_holen);
  // only the first call finds one.
  void _uebernahme_melden();

  // ==== vendor checks (mainwindow_dienste.cpp) ====
  void _versionspflicht_pruefen();
  void _shopregeln_pruefen();
  void _konfig_pruefen();
  void _konfig_fertig(const std::optional<signiert::Dokument>& dokument);
  void _shopregeln_fertig(bool erfolg, const std::optional<signiert::Dokument>& dokument, const QString& fehler);
  void _steuersaetze_fertig(const signiert::Dokument& dokument);
  void _versionswarnung_zeigen();
  void _versionssperre_zeigen();

  // ==== vendor messages (mainwindow_mitteilungen.cpp) ====
  // Forwarders to Mitteilungsleiste (app/dienste/mitteilungsleiste.h), which holds the bar, the
  // running fetch, the open messages and the count of the last fetch.
  void _mitteilungen_pruefen(bool erzwingen = false);
  void mitteilungen_anzeigen();
  void _mitteilungen_fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege,
                            const QString& fehler);
  void _mitteilung_anzeigen();
  void _mitteilungsdialog_zeigen(const std::vector<mitteilungen::Mitteilung>& eintraege);
  void _mitteilung_link_oeffnen();
  void _mitteilung_gelesen();

  // ==== update check and download (mainwindow_update.cpp) ====
  // The path itself lives in Updateablauf; these forward to it.
  void nach_updates_suchen(QWidget* dialog_eltern = nullptr, QAbstractButton* ausloeser = nullptr) override;
  void _update_download_fertig(bool erfolg, const QString& pfad, const QString& fehler);
  // Made on first use, as a child of the window; closes the window once the installer runs.
  Updateablauf* _update_ablauf();
  Updateablauf* _updateablauf = nullptr;

  // ==== terms of use (mainwindow_agb.cpp) ====
  // The terms job while it runs; one at a time.
  std::shared_ptr<class AGBAuftrag> _agb_auftrag;
  void _agb_pruefen();
  void _agb_fertig(const std::optional<signiert::Dokument>& dokument);
  void rechtstexte_zeigen();
  void _rechtstext_leser(const QString& titel, const QString& text, const QString& schliessen_text);
  // How links of the legal texts reach the desktop: through _adresse_oeffnen.
  std::function<void(const QUrl&)> _rechtstext_oeffner();

  // ==== help: manual, guide, tours, step bar, support package (mainwindow_hilfe.cpp) ====
  // The jump-link actions, built fresh for every opening of the manual or the guide.
  Hilfeaktionen _hilfe_aktionen();
  void handbuch_zeigen();
  // The first-steps guide, the tutorials hub, the tours and the first-start offer.
  void einrichtungshilfe_zeigen();
  // The help menu below the header button "Hilfe"; its entries as hilfe_menue shows them.
  void hilfe_menue();
  Menueeintraege _hilfe_menue_eintraege();
  void tutorial_hub();
  void _tutorial_starten(const QString& teil);
  void programm_rundgang(const QString& name = QStringLiteral("ueberblick"));
  std::vector<Rundgangschritt> _rundgang_schritte(const QString& name);
  std::function<void()> _reiter_wechsel(const QString& name);
  QWidget* _rundgang_ziel(const QString& ziel);
  void _tour_beim_erststart();
  // A single-shot timer of the help, named so that tests find it; it goes once it has fired.
  void _hilfe_spaeter(const QString& name, int ms, std::function<void()> ziel);
  QPointer<Rundgang> _rundgang;
  static constexpr int TOUR_WIEDERHOLUNG_MS = 1500;
  // The step bar: forwarders to Schrittleiste (app/dienste/schrittleiste_rahmen.h), which
  // holds its widgets, its button's action and the counts kept per state of the store.
  schrittleiste::Stand _stand_ermitteln();
  void schritte_anzeigen();
  void schrittleiste_ausblenden();
  void _ersten_offenen_oeffnen();
  void _problemfilter();
  // The support package.
  void supportpaket_erstellen();
  // The help tab's openers of the guide and the support package.
  QPushButton* btn_schritte = nullptr;
  QPushButton* btn_supportpaket = nullptr;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;

 private:
  // The constructor's parts, in their order (mainwindow_aufbau.cpp).
  void _kopf_bauen(QVBoxLayout* zentral);
  void _mitteilungsleiste_bauen(QVBoxLayout* zentral);
  void _filterleiste_bauen(QVBoxLayout* zentral);  // the list's, with the window's details button
  void _schrittleiste_bauen(QVBoxLayout* zentral);
  QWidget* _startseite_bauen();
  void _detailbereich_machen();
  void _laufzusammenfassung_bauen(QVBoxLayout* zentral);
  void _fusszeile_bauen(QVBoxLayout* zentral);
  void _befehlsknoepfe_machen();
  void _verbinden();
  void _tastenkuerzel();
  void _statusmeldung_beim_start();
  // A single-shot (or repeating) timer owned by the window, named so that it can be found.
  QTimer* _wecker(const QString& name, int ms, std::function<void()> ziel, bool wiederholt = false);

  bool _zustimmung_gestartet = false;
};

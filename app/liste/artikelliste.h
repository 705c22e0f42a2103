#pragma once
// The article list as a class of its own: its widgets (the filter bar, the table, the zoom
// row), the load and fast rebuild of both views with the counter, the search field's terms,
// the filter chips, the filter to one result group of the last run, the saved filter views,
// the check marks, the selection and copy, and the column state's commands. The window places
// the widgets in its tree and wires what is its own; what only the window can do (switch the
// tab, write the status line, refresh the ribbon, the surface and the details, its boundary)
// comes as callbacks.

#include <QObject>
#include <QString>
#include <QList>
#include <QStringList>
#include <Qt>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "fenster.h"
#include "listenspalten.h"
#include "verbindung.h"

class Datenbank;
struct Farben;
class Feldvorrat;
class Flussbereich;
struct Gruppe;
class HakenDelegate;
struct Listenvorrat;
class KopierRahmen;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QSlider;
class QTableWidget;
class QTableWidgetItem;
class QTableWidgetSelectionRange;
class QTimer;
class QWidget;
class Zeile;
class ZoomTabelle;
namespace listenmodell {
struct Gruppeneintrag;
}

class Artikelliste : public QObject {
  Q_OBJECT

 public:
  // What only the window can do or knows.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    std::function<void(const QString& schluessel)> reiter_waehlen;
    std::function<void(const QString& text)> melden;
    // The caption of the run summary's chip of a result group, empty when there is none.
    std::function<QString(const QString& schluessel)> lauf_chip_text;
    // The check marks changed: the ribbon refreshes its commands.
    std::function<void()> band_zustand;
    // A load with nothing selected before sends no selection signal: the details (without
    // the pane, the ribbon) refresh to show that nothing is meant.
    std::function<void()> detail_anzeigen;
    // A rebuild has read the sources: the surface around the list and the plausibility panel.
    std::function<void(const Listenvorrat& gemerkt, const std::vector<Zeile>& quellen)> umgebung_auffrischen;
    // Whether any source has changed since it was last acknowledged.
    std::function<void(bool)> aenderungen_offen;
    // The currency of the prices the rows show.
    std::function<QString()> heim_waehrung;
  };

  // One saved filter view; the item data of the four choices, "" for their "all" entry.
  struct Filteransicht {
    QString name, suche, shop, bereich, profil, zustand, ansicht;
    bool operator==(const Filteransicht&) const = default;
  };

  // The store (as the window holds it: it may be replaced) outlives the list; `fenster` is its
  // parent and that of its menus and dialogs.
  Artikelliste(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben, QWidget* fenster,
               Anbindung anbindung);

  // ---- the list's widgets (artikelliste_aufbau.cpp) ----
  // The filter bar; `zusatz` (the window's details button) sits before the counter.
  QWidget* filterleiste_bauen(QWidget* zusatz);
  ZoomTabelle* tabelle_bauen();
  // The zoom controls at the end of `zeile`, at the stored zoom.
  void zoom_bauen(QHBoxLayout* zeile);
  // The list's own connections; once, after the widgets are made.
  void verbinden();
  // The list zoom a stored text stands for: tens, halves to even, clamped to the zoom range;
  // text that is no whole number gives 100.
  static int zoom_aus_einstellung(const QString& text);
  void _listenzoom_setzen(int prozent);

  QWidget* filterleiste = nullptr;
  QLabel* filterzeichen = nullptr;
  QLineEdit* suche = nullptr;
  QComboBox* filter_shop = nullptr;
  QComboBox* filter_bereich = nullptr;
  QComboBox* filter_profil = nullptr;
  QComboBox* filter_zustand = nullptr;
  QComboBox* ansichtswahl = nullptr;
  Flussbereich* filterchips = nullptr;
  QLabel* zaehler = nullptr;
  QPushButton* btn_filter_weg = nullptr;
  QPushButton* btn_filter_ansichten = nullptr;
  ZoomTabelle* tabelle = nullptr;
  QSlider* listenzoom = nullptr;
  QLabel* listenzoom_text = nullptr;
  QPushButton* zoom_minus = nullptr;
  QPushButton* zoom_plus = nullptr;

  // ---- loading (artikelliste_laden.cpp) ----
  // Rebuilds every row from the store and keeps the user's place (the row meant, the column,
  // the scroll position); nothing while the filters are locked or the store is closed.
  void tabelle_laden();
  // The rebuild itself. Its jobs, in their order: the search terms (the chips and the typed
  // text), whether any filter is set, the places of the sources that pass the filters, the
  // counter line, the surface, and the rows of the view shown. `vorrat` is what the rebuild
  // reads once.
  void _tabelle_laden();
  QStringList _aktuelle_suchbegriffe() const;
  bool _filter_aktiv(const QStringList& suchbegriffe) const;
  std::vector<std::size_t> _quellen_filtern(const Listenvorrat& gemerkt, Feldvorrat& vorrat,
                                            const QStringList& suchbegriffe);
  void _zaehler_setzen(const Listenvorrat& gemerkt, const std::vector<std::size_t>& behalten_platz, bool einzeln);
  // Search terms are lower-case; `felder` are the source's field rows; `vorrat`, when given,
  // is the running rebuild's.
  bool _passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder, const QStringList& suchbegriffe,
                         Feldvorrat* vorrat = nullptr);
  void _filterlisten_fuellen();
  // The view the choice shows: "gruppe" or "einzeln".
  QString _ansicht() const;
  void _ansicht_gewechselt();

  // ---- both views' rows (artikelliste_zeilen.cpp) ----
  void _einzeln_zeigen(const std::vector<std::size_t>& behalten_platz, Listenvorrat& gemerkt, Feldvorrat& vorrat);
  // grouped view: the groups of the kept sources, from the rebuild's stores; without the
  // rebuild's store (`vorrat`) the helpers read the fields they need themselves
  void _gruppen_zeigen(std::vector<listenmodell::Gruppeneintrag> eintraege, Listenvorrat& gemerkt, Feldvorrat& vorrat);
  static QString _gruppenschluessel(const Gruppe& gruppe);
  QString _haendler_bezeichnung(const Zeile& quelle, Feldvorrat* vorrat = nullptr);
  QString _shop_artikelnummer(const Zeile& quelle, Feldvorrat* vorrat = nullptr);
  void _quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe, Feldvorrat* vorrat = nullptr);
  void _zelle_betonen(QTableWidgetItem* zelle, int spalte);
  void gruppe_umklappen(int zeile, int spalte);
  bool _klick_traf_pfeil(int zeile);
  // The finding text and its palette key.
  std::pair<QString, QString> _verfuegbarkeit(const Gruppe& gruppe);

  // ---- column state commands (artikelliste_spalten.cpp); the state is Listenspalten's ----
  void _spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar);
  void _nachpassen(const QStringList& spalten, const std::set<QString>& versteckt);
  void spaltenmenue(const QPoint& punkt);
  // The header menu as spaltenmenue shows it, for the click position in header coordinates.
  std::unique_ptr<QMenu> _spaltenmenue_bauen(const QPoint& punkt);
  // Each changes the column state, rebuilds the list and reports in the status line.
  void _sortieren_setzen(const QString& name, bool ab);
  void _sortierung_aufheben();
  void _spalte_sichtbar_setzen(const QString& name, bool sichtbar);
  void _alle_spalten_zeigen();
  void _spaltenbreiten_zuruecksetzen();

  // ---- check marks, selection and copy (artikelliste_auswahl.cpp) ----
  // Which sources a command means is decided here for the whole program: the checked rows
  // when any row carries a check mark, otherwise the rows holding a selected cell; a group
  // row stands for all its sources.
  void _haken_setzen(int zeile);
  std::vector<int> _gehakte_zeilen();
  std::vector<int> _ausgewaehlte_zeilen();
  std::vector<int> _gemeinte_zeilen();
  std::optional<int> _eine_auswahlzeile();
  std::vector<qint64> _markierte_ids();
  std::optional<std::pair<QString, std::vector<qint64>>> _gewaehlte_gruppe();
  std::pair<int, int> _markierung_zaehlen();
  void _haken_geaendert(QTableWidgetItem* eintrag);
  Qt::CheckState _haken_gesamtzustand();
  void _haken_stand_veraltet();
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
  // ---- what the list keeps between rebuilds ----
  // Keys of the groups shown open; lives as long as the window, kept across rebuilds.
  std::set<QString> _offene_gruppen;
  // The sources as read, the field store and the rows shown, while the store stays as it is;
  // let go a minute after the last rebuild.
  std::shared_ptr<Listenvorrat> _listenvorrat;
  QTimer* _listenvorrat_uhr = nullptr;
  Listenvorrat& _listenvorrat_holen();
  // The sources the last load read, while they still hold for the store at mark `stand`;
  // else null (counting them again would cost a scan of the table).
  const std::vector<Zeile>* gelesene_quellen(const Verbindung::Stand& stand) const;
  // The column state and sorting; made with the table.
  std::unique_ptr<Listenspalten> _listenspalten;

  // The check-box painter of the table; the column widths and the zoom are written a moment
  // after the last change.
  HakenDelegate* _haken_delegate = nullptr;
  QTimer* _spaltentakt = nullptr;
  QTimer* _zoom_speichertakt = nullptr;

  // True while a rebuild fills the table: its item changes are no user's check marks.
  bool _tabelle_baut = false;
  Qt::CheckState _haken_stand = Qt::Unchecked;
  bool _haken_stand_frisch = false;
  KopierRahmen* _kopier_rahmen = nullptr;  // made on the first copy
  QTimer* _kopier_takt = nullptr;          // 90 ms, marches the ants
  QTimer* _kopier_stopp = nullptr;         // hides the frame after 4 s

  // ---- search field, chips and saved views (artikelliste_filter.cpp) ----
  void _suche_ansteuern();
  void _such_begriff_festschreiben();
  void filter_zuruecksetzen();
  void filteransichten_menue();
  void _such_begriff_entfernen(const QString& begriff);
  void _lauf_filter_setzen(const QString& schluessel);
  void _lauf_filter_entfernen();
  // The run the summary strip sums up was undone: its groups and a filter to one go.
  void _lauf_zurueckgenommen();
  void _filterchips_aktualisieren();
  std::vector<Filteransicht> _filteransichten();
  void filteransicht_speichern();
  void filteransicht_anwenden(const Filteransicht& eintrag);
  void filteransicht_loeschen();
  static void _auswahl_setzen(QComboBox* feld, const QString& wert);

  // The committed search terms, lower-case.
  QStringList _suchbegriffe;
  // Set while several filter widgets change at once: their signals do not reload the list.
  bool _filter_sperre = false;
  // The result groups of the last run (group key → source ids) and the filter to one of them.
  std::map<QString, std::set<qint64>> _letzte_lauf_kategorien;
  std::optional<std::set<qint64>> _aktiver_lauffilter_ids;
  QString _aktiver_lauffilter_name;

 private:
  // `tun` as a slot behind the window's boundary, called with the signal's arguments it takes.
  template <typename F>
  auto _sicher(F tun) {
    return fenster::hinter([this](const std::function<void()>& arbeit) { return _anbindung.abfangen(arbeit); },
                           std::move(tun));
  }

  const std::unique_ptr<Datenbank>& _db;
  const Farben& _farben;
  QWidget* _fenster;
  Anbindung _anbindung;
};

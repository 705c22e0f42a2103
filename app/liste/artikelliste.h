#pragma once
// The article list as a class of its own: the search field's terms, the filter chips, the
// filter to one result group of the last run, the saved filter views, the check marks, the
// selection and copy. The window builds the filter bar's widgets and the table, hands them
// over and wires them; what only the window can do (reload the list, switch the tab, write
// the status line, refresh the ribbon, its boundary) comes as callbacks.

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

#include "listenspalten.h"

class Datenbank;
struct Farben;
class Flussbereich;
class HakenDelegate;
struct Listenvorrat;
class KopierRahmen;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTableWidgetSelectionRange;
class QTimer;
class QWidget;

class Artikelliste : public QObject {
  Q_OBJECT

 public:
  // What only the window can do or knows.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    std::function<void()> tabelle_laden;
    std::function<void(const QString& schluessel)> reiter_waehlen;
    std::function<void(const QString& text)> melden;
    // The caption of the run summary's chip of a result group, empty when there is none.
    std::function<QString(const QString& schluessel)> lauf_chip_text;
    // The check marks changed: the ribbon refreshes its commands.
    std::function<void()> band_zustand;
  };

  // The filter bar's widgets, made by the window; any may be null.
  struct Filterleiste {
    QLineEdit* suche = nullptr;
    QComboBox* filter_shop = nullptr;
    QComboBox* filter_bereich = nullptr;
    QComboBox* filter_profil = nullptr;
    QComboBox* filter_zustand = nullptr;
    QComboBox* ansichtswahl = nullptr;
    Flussbereich* filterchips = nullptr;
    QPushButton* btn_filter_ansichten = nullptr;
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

  void filterleiste_setzen(const Filterleiste& leiste);
  void tabelle_setzen(QTableWidget* tabelle);
  // The view the choice shows: "gruppe" or "einzeln".
  QString _ansicht() const;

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
  std::function<void()> sicher(std::function<void()> tun);

  const std::unique_ptr<Datenbank>& _db;
  const Farben& _farben;
  QWidget* _fenster;
  QTableWidget* _tabelle = nullptr;
  Anbindung _anbindung;
  Filterleiste _leiste;
};

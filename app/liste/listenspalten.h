#pragma once
// The article list's column state and sorting. Each view keeps its hidden columns, their
// order and the user's widths as one record in a setting; this class reads and upgrades it,
// applies it to the list on every rebuild, fits the columns into the width, builds the
// header menu and orders the rows of both views. The sort order and the set-up lock are its
// own. Rebuilding the list and the status line stay with the window: the commands store what
// they change and hand the report back.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "verbindung.h"

class Datenbank;
struct Gruppe;
class QMenu;
class QPoint;
class QWidget;
class Zeile;
class ZoomTabelle;

class Listenspalten {
 public:
  // The stored layout of one view, by column title (the check column's title is empty).
  struct Spaltenzustand {
    double aufbau_version = 7;
    std::optional<QStringList> reihenfolge;  // visual order; nothing = default order
    QStringList versteckt;
    std::vector<std::pair<QString, int>> breiten;  // in stored order
    std::optional<int> breite(const QString& titel) const;
  };
  // Sorting. A key orders numbers before texts; texts are compared in lower case.
  struct Sortierung {
    QString name;     // a column title
    bool ab = false;  // descending
  };
  struct Sortschluessel {
    int rang = 0;  // 0 number, 1 text
    double zahl = 0.0;
    QString text;
    bool operator<(const Sortschluessel& andere) const;
  };
  // How a title's key is read: the own-number pair, a text field, or the first number field.
  struct Sortregel {
    enum class Art { nummer, text, zahl } art = Art::text;
    QStringList felder;
  };
  // What the header menu's entries do; the window runs them behind its boundary.
  struct Menuebefehle {
    std::function<void(const QString& name, bool ab)> sortieren;
    std::function<void()> sortierung_aufheben;
    std::function<void(const QString& name, bool sichtbar)> sichtbar_setzen;
    std::function<void()> alle_zeigen;
    std::function<void()> breiten_zuruecksetzen;
  };

  // `ansicht` tells the view shown ("gruppe" or "einzeln"). The store and the list outlive
  // this object.
  Listenspalten(Datenbank& db, ZoomTabelle& tabelle, std::function<QString()> ansicht);

  const QStringList& _aktuelle_spalten() const;
  QString _spalten_schluessel() const;
  // The current view's record, upgraded (an upgrade is stored at once).
  Spaltenzustand _spalten_zustand();
  void _spalten_zustand_sichern(const Spaltenzustand& daten);

  // Header signals.
  void _reihenfolge_geaendert();
  void _breiten_sichern();

  // Hides, sizes, orders and fits the columns; gives the hidden titles, for the second fit
  // (_nachpassen) that the caller runs once the event loop has laid the list out.
  std::set<QString> _spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar);
  void _nachpassen(const QStringList& spalten, const std::set<QString>& versteckt);
  void _reihenfolge_anwenden(const QStringList& spalten);
  std::map<int, int> _untergrenzen(const QStringList& spalten) const;
  void _spalten_einpassen(const QStringList& spalten, const std::set<QString>& versteckt, bool nutzerbreiten = false);

  // The header menu for the click position in header coordinates.
  std::unique_ptr<QMenu> _spaltenmenue_bauen(const QPoint& punkt, QWidget* eltern, const Menuebefehle& befehle) const;

  // The commands: each stores its change and gives the report; the caller rebuilds the list
  // and then shows the report.
  QString _spalte_sichtbar_setzen(const QString& name, bool sichtbar);
  QString _alle_spalten_zeigen();
  QString _spaltenbreiten_zuruecksetzen();
  QString _sortieren_setzen(const QString& name, bool ab);
  QString _sortierung_aufheben();

  // "12,5" → 12.5; "1.234,50", "" and words → nothing.
  static std::optional<double> _sortzahl(const QString& wert);
  static std::optional<Sortregel> _sortschluessel(const QString& name);
  std::vector<Gruppe> _liste_sortieren(std::vector<Gruppe> eintraege) const;
  // The same order as places into `eintraege`: a list that shares its records sorts them
  // without moving them.
  std::vector<std::size_t> _gruppenfolge(const std::vector<const Gruppe*>& eintraege) const;
  std::vector<Zeile> _daten_sortieren(std::vector<Zeile> daten) const;
  std::vector<std::size_t> _datenfolge(const std::vector<const Zeile*>& daten) const;

  // Lives as long as the window, for both views; never stored.
  std::optional<Sortierung> _sortierung;
  // True while the columns are being set up: the header's move and resize signals that the
  // set-up itself causes are not the user's.
  bool _spalten_sperre = false;

 private:
  bool _gruppenansicht() const;
  // A column's width from its contents plus 12, clamped to 70..420. Measuring walks up to a
  // thousand rows per column, so a width is kept while the store, the view, the zoom and the
  // font stay as they are and the list shows no more rows than it was measured on: typing a
  // search keeps the columns where they stand.
  int _inhaltsbreite(int spalte, const QString& titel);
  struct Inhaltsmarke {
    Verbindung::Stand stand;
    QString ansicht;
    int zoom = 0;
    QString schrift;
    bool operator==(const Inhaltsmarke&) const = default;
  };
  std::optional<Inhaltsmarke> _inhaltsmarke;
  std::map<QString, std::pair<int, int>> _inhaltsbreiten;  // title → width and rows measured

  Datenbank* _db;
  ZoomTabelle* _tabelle;
  std::function<QString()> _ansicht;
};

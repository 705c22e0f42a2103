#pragma once
// The strip "Letzte Abfrage" under the article list: one chip per result group of the last
// run, captioned with its count. A chip's click filters the list to its group, which only the
// window can do, so the strip is handed that as a callback, as well as where the groups go.

#include <QFrame>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class Datenbank;
class Flussbereich;
class QLabel;
class QPushButton;
struct Laufbuch;

namespace laufzusammenfassung {

// The result groups of a run in their order: key and chip label.
const std::vector<std::pair<QString, QString>>& ERGEBNISGRUPPEN();

}  // namespace laufzusammenfassung

class Laufzusammenfassung : public QFrame {
  Q_OBJECT

 public:
  // Group key → source ids of the run.
  using Gruppen = std::map<QString, std::set<qint64>>;

  // What only the window can do.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    // Takes the groups of the run just summed up (the list filters by them).
    std::function<void(const Gruppen&)> gruppen_setzen;
    // A chip's click: the list shows that group.
    std::function<void(const QString& schluessel)> lauf_filter_setzen;
  };

  // The store as the window holds it (it may be replaced); the strip starts hidden.
  Laufzusammenfassung(const std::unique_ptr<Datenbank>& datenbank, Anbindung anbindung, QWidget* eltern = nullptr);

  // Sums up `buch`: without processed sources the strip goes; otherwise the groups (with
  // "bild_fehlt" worked out from the store's field rows) go to the window and the chips show
  // their counts.
  void anzeigen(const Laufbuch& buch);
  // The caption of the chip of `schluessel`, empty for a key without a chip.
  QString chip_text(const QString& schluessel) const;

  QLabel* laufzusammenfassung_titel = nullptr;
  Flussbereich* laufzusammenfassung_chips = nullptr;
  std::map<QString, QPushButton*> laufzusammenfassung_knopfe;
  QPushButton* btn_laufzusammenfassung_weg = nullptr;

 private:
  const std::unique_ptr<Datenbank>& db;
  Anbindung _anbindung;
};

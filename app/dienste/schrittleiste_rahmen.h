#pragma once
// The set-up step bar above the article list as a widget: its label and buttons, what its
// button runs at the current stage, and the stage's counts kept per state of the store. The
// stages themselves are worked out in schrittleiste.h; what only the window can do (open a
// source, start a run, the status line, the sources a list load holds) it hands in.

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db.h"
#include "fenster.h"
#include "schrittleiste.h"
#include "verbindung.h"

struct Farben;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

class Schrittleiste : public QFrame {
  Q_OBJECT

 public:
  // What only the window can do or knows.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    // The sources of the store as the list's last load holds them, when that load still holds
    // for this store at mark `stand`; else null.
    std::function<const std::vector<Quelle>*(const Verbindung::Stand& stand)> listenquellen;
    std::function<void(qint64 artikel_id)> artikel_oeffnen;
    std::function<void()> alle_abfragen;
    // Writes to the status line.
    std::function<void(const QString& text)> melden;
  };

  // The store (as the window holds it: it may be replaced), the palette and the state filter
  // of the list outlive the bar. The bar starts hidden.
  Schrittleiste(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben, QComboBox* filter_zustand,
                Anbindung anbindung, QWidget* eltern = nullptr);

  schrittleiste::Stand _stand_ermitteln();
  // The counts for the store as it is now, worked out once per mark of the store (from the
  // sources a list load holds, when it holds them): every keystroke of the search redraws the bar.
  const schrittleiste::Lage& _schrittlage(const std::vector<Quelle>* alle_quellen = nullptr);
  void schritte_anzeigen();
  void schrittleiste_ausblenden();
  void _ersten_offenen_oeffnen();
  void _problemfilter();

  QLabel* schritt_text = nullptr;
  QPushButton* btn_schritt = nullptr;
  QPushButton* btn_schritt_weg = nullptr;

  struct Schrittvorrat {
    const Datenbank* datenbank = nullptr;
    Verbindung::Stand stand;
    schrittleiste::Lage lage;
  };
  std::optional<Schrittvorrat> _schrittvorrat;
  std::function<void()> _schritt_aktion;  // what the button runs now
  bool _schritt_verbunden = false;

 private:
  // `tun` as a slot behind the window's boundary.
  template <typename F>
  auto _sicher(F tun) {
    return fenster::hinter([this](const std::function<void()>& arbeit) { return _anbindung.abfangen(arbeit); },
                           std::move(tun));
  }

  const std::unique_ptr<Datenbank>& db;
  const Farben& farben;
  QComboBox* filter_zustand;
  Anbindung _anbindung;
};

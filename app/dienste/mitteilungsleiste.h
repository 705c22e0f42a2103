#pragma once
// The vendor's message bar above the filter bar as a widget: the message it shows, its link
// and read buttons, and the fetch behind it (the running job, whether the user asked for it,
// the open messages and the count of the last fetch). The header's bell belongs to the window;
// the bar is handed it, to disable it while a fetch it started runs.

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fenster.h"
#include "mitteilungen.h"

class Datenbank;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class Mitteilungsleiste : public QFrame {
  Q_OBJECT

 public:
  // What only the window can do or knows.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    // Redraws the header's icons; the bell's colour and tooltip follow _mitteilungen_anzahl.
    std::function<void()> zeichen_setzen;
    // Hands an address to the desktop's browser, when it is an absolute http(s) address.
    std::function<void(const QString& adresse)> adresse_oeffnen;
  };

  // The store (as the window holds it: it may be replaced) and the bell outlive the bar;
  // `fenster` is the parent of its boxes. The bar starts hidden.
  Mitteilungsleiste(const std::unique_ptr<Datenbank>& datenbank, QPushButton* glocke, QWidget* fenster,
                    Anbindung anbindung, QWidget* eltern = nullptr);

  void _mitteilungen_pruefen(bool erzwingen = false);
  void mitteilungen_anzeigen();
  void _mitteilungen_fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege,
                            const QString& fehler);
  void _mitteilung_anzeigen();
  void _mitteilungsdialog_zeigen(const std::vector<mitteilungen::Mitteilung>& eintraege);
  void _mitteilung_link_oeffnen();
  void _mitteilung_gelesen();

  QLabel* mitteilungs_text = nullptr;
  QPushButton* btn_mitteilung_link = nullptr;
  QPushButton* btn_mitteilung_schliessen = nullptr;

  // The running fetch, held until its handler has run; one at a time.
  std::shared_ptr<MitteilungsAuftrag> _mitteilungsauftrag;
  bool _mitteilungen_manuell = false;  // the running fetch was asked for with the bell
  Mitteilungsstand _mitteilungsstand;  // the open messages, the one in the bar, the boxes shown
  std::optional<int> _mitteilungen_anzahl;  // active messages of the last fetch; none before it
  QTimer* _mitteilungswecker = nullptr;     // every 30 minutes, interactive only; the window's timer

 private:
  // `tun` as a slot behind the window's boundary.
  template <typename F>
  auto _sicher(F tun) {
    return fenster::hinter([this](const std::function<void()>& arbeit) { return _anbindung.abfangen(arbeit); },
                           std::move(tun));
  }

  const std::unique_ptr<Datenbank>& db;
  QPushButton* const _glocke;
  QWidget* const _fenster;
  Anbindung _anbindung;
};

#pragma once
// First steps for a new user: the paged guide EinrichtungsHilfe, whose pages each lead straight
// to a place in the program, the tutorials hub from which the guided parts start one by one,
// and the step lists of the main window's tours (run on Rundgang). The guide and the hub know
// nothing of the main window: the guide runs the actions of a Hilfeaktionen map, the hub
// hands back the part chosen, and the tours name their targets by attribute name.

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "hilfeaktionen.h"

class Datenbank;
class QLabel;
class QPushButton;
class QStackedWidget;

// The guide's result that asks for the tutorials hub (besides Accepted and Rejected).
inline constexpr int ERGEBNIS_RUNDGANG = 100;

namespace hilfe_einrichtung {

// The guide's own action key for the tutorials hub; no key of the jump-link map.
inline constexpr auto TUTORIALS = "tutorials";
// The hub's parts start this long after the hub (or the guide) has closed, so that the tour
// or the editor opens over the main window.
inline constexpr int START_MS = 150;

struct Seite {
  QString titel;
  QString text;
  QString knopf;   // empty: no button
  QString aktion;  // a key of the jump-link map, or TUTORIALS
};
const std::vector<Seite>& SEITEN();

struct Teil {
  QString schluessel;  // "ueberblick", "artikel" (the guided new article) or "haendler"
  QString titel;
  QString erklaerung;
};
const std::vector<Teil>& TEILE();

// One tour step as data: `reiter` the ribbon tab switched to before the step (empty: none);
// `ziel` "reiter:<key>" for a tab button, an attribute name of the main window ("btn_neu",
// "tabelle", "shoptabelle"), or empty for a centred bubble.
struct Tourschritt {
  QString reiter;
  QString ziel;
  QString titel;
  QString text;
};
// The retailers tour for "haendler", the overview tour for any other name.
std::vector<Tourschritt> tour(const QString& name);

// Stores `tour_gemacht` "1" (without a store, or on a closed one, nothing).
void tour_gemacht_setzen(Datenbank* datenbank);

}  // namespace hilfe_einrichtung

class EinrichtungsHilfe : public QDialog {
  Q_OBJECT

 public:
  // `handbuch` opens the manual window over the guide's parent; without it the button is hidden.
  EinrichtungsHilfe(Datenbank* datenbank, QWidget* parent = nullptr, Hilfeaktionen aktionen = {},
                    std::function<void()> handbuch = {});

  void accept() override;
  void reject() override;

  int seite() const;  // counted from 0
  int seiten() const;

  QLabel* fortschritt = nullptr;
  QStackedWidget* stapel = nullptr;
  QPushButton* btn_handbuch = nullptr;
  QPushButton* btn_zurueck = nullptr;
  QPushButton* btn_weiter = nullptr;
  QPushButton* btn_spaeter = nullptr;
  std::vector<QPushButton*> seitenknoepfe;  // per page, null for a page without a button

 private:
  void _blaettern(int richtung);
  void _seite_zeigen(int index);
  void _knopf_gedrueckt(const QString& aktion);

  Datenbank* _datenbank;
  Hilfeaktionen _aktionen;
};

// The tutorials hub: one button per part; a button closes the hub as accepted with its part
// chosen, the close button rejects it with none.
class TutorialHub : public QDialog {
  Q_OBJECT

 public:
  explicit TutorialHub(QWidget* parent = nullptr);

  QString gewaehlt() const { return _gewaehlt; }
  std::vector<QPushButton*> knoepfe;  // in the order of TEILE()

 private:
  QString _gewaehlt;
};

#pragma once
// Guided tours: a dimming overlay over one window that leaves only the explained control
// bright, with a speech bubble (title, explanation, step counter, back/next/end) beside it.
// Callers write their own steps; the "?" button lets a dialog start a tour through itself.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "theme.h"

class Datenbank;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// One step of a tour; every member may be left empty. The target is asked for anew each
// time the step is measured, so a widget rebuilt between steps is still found.
struct Rundgangschritt {
  std::function<QWidget*()> ziel;  // the widget to highlight, or nullptr for none
  QString titel;
  QString text;
  std::function<void()> vor;       // runs just before the step shows (e.g. switch a tab)
};

class Rundgang : public QWidget {
  Q_OBJECT

 public:
  // Builds the overlay as a hidden child of `wirt` and watches the host's size and position.
  Rundgang(QWidget* wirt, std::vector<Rundgangschritt> schritte, const Farben& farben,
           std::function<void()> fertig = {});

  // Starts at the first step; does nothing without steps or once the tour has ended.
  void starten();
  // Ends the tour for good: hides, schedules deletion and runs `fertig` once.
  void beenden();
  // A tour whose steps ask the user to do something (type a number, press a button): the
  // bright hole passes clicks and keys to the highlighted control, which takes the keyboard
  // focus when its step shows. Off by default: an explaining tour keeps every click away.
  void mitmachen_erlauben(bool an) { _mitmachen = an; }

  QWidget* wirt() const { return _wirt; }
  const std::vector<Rundgangschritt>& schritte() const { return _schritte; }
  const Farben& farben() const { return _farben; }
  QFrame* blase() const { return _blase; }
  // The current step, counted from 0.
  int index() const { return _index; }
  // The highlighted area in overlay coordinates; empty when the step has no usable target.
  QRect ziel_rechteck() const { return _ziel_rechteck; }
  // Started and not yet ended.
  bool laeuft() const { return _gestartet && !_beendet; }

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
  void mousePressEvent(QMouseEvent* ereignis) override;
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  void _blaettern(int richtung);
  void _schritt_zeigen();
  void _neu_vermessen();
  void _blase_platzieren();
  void _loch_durchlaessig();

  QPointer<QWidget> _wirt;
  std::vector<Rundgangschritt> _schritte;
  Farben _farben;
  std::function<void()> _fertig;
  int _index = 0;
  std::function<QWidget*()> _ziel;
  QRect _ziel_rechteck;
  bool _gestartet = false;
  bool _beendet = false;
  bool _mitmachen = false;

  QFrame* _blase = nullptr;
  QLabel* _titel = nullptr;
  QLabel* _text = nullptr;
  QScrollArea* _textbereich = nullptr;
  QLabel* _zaehler = nullptr;
  QPushButton* _zurueck = nullptr;
  QPushButton* _weiter = nullptr;
  QPushButton* _ende = nullptr;
};

namespace fuehrung {

// The dynamic property of a dialog that holds its running "?" tour (a QObject*, or invalid).
inline constexpr const char* LAUFENDE_TOUR = "_gefuehrte_tour";

// The "?" button that starts a tour through `dialog`. `schritte_fn` is called at the click,
// when all of the dialog's widgets exist. With a store, setting "hilfe_knoepfe" other than
// "1" hides the button (read once, here) and setting "thema" "dunkel" picks the dark palette
// (read at the click). A click while the dialog's tour runs does nothing. The caller places
// the button; `tooltip` empty means the standard explanation.
QPushButton* tour_knopf(QWidget* dialog, Datenbank* db, std::function<std::vector<Rundgangschritt>()> schritte_fn,
                        const QString& tooltip = {});

}  // namespace fuehrung

#pragma once
// What every window of the program shares beyond its looks: the application-wide rule that
// gives every dialog its own taskbar entry on Windows (so a box opened over the main window
// can be found in the taskbar and comes to the front; on other systems the rule is installed
// but does nothing), and the boundary that every slot, lambda and timer callback of a window
// runs behind, so that a failing store, disk or network never ends the program.

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class Datenbank;
class QApplication;
class QObject;
class QWidget;
class Verbindung;

namespace fenster {

// Creates the rule object, parented to the application and installed as its event filter,
// and returns it; it lives as long as the application. A second call returns the first object.
QObject* taskleisten_dialoge_installieren(QApplication& anwendung);

// Gives one dialog window its own taskbar entry (Windows only; a null dialog is ignored).
void _windows_taskleistenfenster(QWidget* dialog);

// ---- the boundary of a slot ----

// The German text for the user of a caught exception: the finished message of a
// Meldungsfehler, the reason of a database error with the engine's own words, else the
// general sentence with the error's text.
QString fehlertext(std::exception_ptr fehler);

using Melder = std::function<void(const QString& text)>;

// Runs `tun`. Whatever it throws stays here: a transaction open on `verbindung` (may be null)
// is rolled back and the message goes to `melden`. True when `tun` ran through. Never throws.
bool abfangen(Verbindung* verbindung, const std::function<void()>& tun, const Melder& melden);
// The same with the message in a box over `eltern`.
bool abfangen(QWidget* eltern, Verbindung* verbindung, const std::function<void()>& tun);

// The store's connection; null without a store.
Verbindung* verbindung_von(Datenbank* db);

// `tun` as a slot for connect() or a timer, behind the boundary: called with the arguments of
// the signal that `tun` takes (a prefix of them, as Qt allows).
template <typename F>
auto grenze(QWidget* eltern, Verbindung* verbindung, F tun) {
  return [eltern, verbindung, tun = std::move(tun)](auto&&... werte)
             -> decltype(std::declval<const F&>()(std::forward<decltype(werte)>(werte)...), void()) {
    abfangen(eltern, verbindung, [&] { tun(std::forward<decltype(werte)>(werte)...); });
  };
}
template <typename F>
auto grenze(QWidget* eltern, Datenbank* db, F tun) {
  return grenze(eltern, verbindung_von(db), std::move(tun));
}

// `tun` as a slot behind a boundary of its own kind (a window's `abfangen`, which takes the
// work and says whether it ran through), called with the signal's arguments it takes.
template <typename Grenze, typename F>
auto hinter(Grenze grenze, F tun) {
  return [grenze = std::move(grenze), tun = std::move(tun)](auto&&... werte)
             -> decltype(std::declval<const F&>()(std::forward<decltype(werte)>(werte)...), void()) {
    grenze([&] { tun(std::forward<decltype(werte)>(werte)...); });
  };
}

}  // namespace fenster

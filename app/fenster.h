#pragma once
// The application-wide rule that gives every dialog its own taskbar entry on Windows, so a
// box opened over the main window can be found in the taskbar and comes to the front. On
// other systems the rule is installed but does nothing.

class QApplication;
class QObject;
class QWidget;

namespace fenster {

// Creates the rule object, parented to the application and installed as its event filter,
// and returns it; it lives as long as the application. A second call returns the first object.
QObject* taskleisten_dialoge_installieren(QApplication& anwendung);

// Gives one dialog window its own taskbar entry (Windows only; a null dialog is ignored).
void _windows_taskleistenfenster(QWidget* dialog);

}  // namespace fenster

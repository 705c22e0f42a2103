#pragma once
// The start-up sequence: prepares the process for the web engine, fixes the language before
// any window text is built, registers the program with the system, creates the application
// object and the main window, and then runs the silent scheduled query or, after the terms
// consent, the interactive window. main() only calls ausfuehren().

#include <QString>
#include <QStringList>
#include <exception>

#include "plattform.h"

class Hauptfenster;
class QApplication;

namespace start {

inline constexpr const char* CHROMIUM_VORGABE =
    "--disable-gpu --disable-gpu-compositing --disable-software-rasterizer --log-level=3";
inline constexpr const char* PROTOKOLL_VORGABE = "qt.webenginecontext.info=false";
inline constexpr const char* ORGANISATION = "Ulvo Tesselbrok";

// Exit codes of the process.
inline constexpr int ENDE_OK = 0;
inline constexpr int ENDE_DATENBANK = 1;  // the main window's store could not be opened
inline constexpr int ENDE_MARKE = 2;      // the single-instance mark could not be made
inline constexpr int ENDE_UEBERNAHME = 3;  // a handover take-over is half done and could not be finished

// The web engine's environment defaults, each only when the variable is not set at all.
void umgebung_vorbereiten();

// A silent run is wanted when any argument (after the program's own name) is exactly "--auto".
bool still_gewuenscht(const QStringList& argumente);

// The program starts itself again with this argument after a handover package was staged; the
// new process waits for the former one to end before it takes the package over.
inline constexpr const char* NEUSTART_ARGUMENT = "--neustart";
inline constexpr int NEUSTART_WARTEN_MS = 30000;
bool neustart_gewuenscht(const QStringList& argumente);
// Starts the program's own executable again (after the window is gone); says so when it fails.
void neu_starten();

// Reads setting "sprache" from the store file, read-only so that the main window's own opening
// still finds (and reports) what the store repairs, and fixes the language; any failure gives
// "auto". Returns the code chosen.
QString sprache_festlegen();

// The single-instance mark's name and the application id for the taskbar.
QString marke();
QString anwendungs_id();
// Windows: the application id of the process; elsewhere nothing.
void taskleiste_vorbereiten();
// Marks the running program for the process's life, waiting `warten_ms` for a former holder.
plattform::Einzelinstanz einzelinstanz_markieren(int warten_ms = 0);
// The German message for a mark that could not be made.
QString markenfehler_text(const QString& meldung);

// Applies a staged handover package, or one an earlier start left half done, when this process
// holds the mark; with another instance running it waits. Returns the message that stops the
// start when a take-over remains half done, else the empty text.
QString uebernahme_beim_start(const plattform::Einzelinstanz& instanz);
// Leftovers of backups and package checks that an ended process left; only when alone.
void reste_aufraeumen(Hauptfenster& fenster);

// Name, organisation, style, Qt's translation, icon, the taskbar rule and the browser flush
// on quitting.
void anwendung_einrichten(QApplication& anwendung);

// The terms-consent gate for the constructed main window: true when the start may go on.
bool _agb_zustimmung(Hauptfenster& fenster);

// The German message for an error that ended the main window's construction.
QString startfehler_text(const std::exception& fehler);

// The whole sequence; returns the process's exit code.
int ausfuehren(int argc, char** argv);

}  // namespace start

#pragma once
// What the program asks of the operating system. Windows gets the Win32 calls
// (plattform_windows.cpp); Linux keeps the same promises (plattform_posix.cpp).
//
// Deliberately free of Qt: the Windows file is checked with a plain cross compiler.
// Texts are UTF-8 std::string; native window handles travel as std::uintptr_t
// (QWidget::winId() converts to it).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plattform {

constexpr bool ist_windows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

// Result of a call that runs another program; meldung carries the technical
// output or error text, for the caller to put into its own words.
struct Ergebnis {
  bool ok = false;
  bool gestartet = false;  // the program could be started at all
  std::string meldung;
};

// Windows: the explicit application user model id of the process, which groups
// the windows under one taskbar icon. Elsewhere nothing. Failures are ignored.
void anwendungs_id_setzen(const std::string& id);

// Marks the running program under `name` for the rest of the process's life. Windows:
// a named mutex whose handle is never closed. Linux: a QLockFile `name`.lock in the
// folder <home>/.local/state/<programm>, the local folder's default place. It is fixed
// on purpose: XDG_RUNTIME_DIR, XDG_STATE_HOME and LOCALAPPDATA are not read, so that a
// run started by cron (HOME set, XDG_* usually not) finds the open window's mark. The
// home is HOME, else the account's home; tests point HOME at a private folder. A mark
// whose holder is gone (a dead process, or a file nobody holds that is not fresh) is
// taken over. Both names must consist of [A-Za-z0-9_.-]. With `warten_ms` a mark held by
// another process is waited for that long (a program that restarts itself waits for its former
// process to end) before it counts as held.
struct Einzelinstanz {
  enum class Stand { gesetzt, belegt, fehler };
  Stand stand = Stand::fehler;
  std::string meldung;  // with fehler: why the mark could not be made
};
Einzelinstanz einzelinstanz_markieren(const std::string& programm, const std::string& name, int warten_ms = 0);

// Windows: gives a top-level window its own taskbar entry (clears the native owner,
// swaps the tool-window style for the app-window style). Elsewhere nothing.
void eigener_taskleisteneintrag(std::uintptr_t fenster);

// Windows: dark or light title bar through the window manager. Elsewhere nothing.
void titelleiste_dunkel(std::uintptr_t fenster, bool dunkel);

// Protects a secret for the current user. Windows: the data-protection API, bound
// to the user account (lokaler_ordner is not used). Linux: AES-256-GCM with a random
// key in a file readable only by the user inside lokaler_ordner — pass the LOCAL
// (non-roaming) data folder so that roaming data and packages never carry the key.
// nullopt on any failure: no key, a key file with wider permissions or the wrong
// size, a tampered or foreign blob.
std::optional<std::vector<unsigned char>> geheimnis_schuetzen(const std::vector<unsigned char>& klar,
                                                              const std::string& lokaler_ordner);
std::optional<std::vector<unsigned char>> geheimnis_freigeben(const std::vector<unsigned char>& blob,
                                                              const std::string& lokaler_ordner);

// Start with the system for the current user. Windows: a string value `name` under
// the Run key of the current user holding `befehl`. Linux: the XDG autostart entry
// <config>/autostart/<name>.desktop with Exec=befehl. Switching off what is not set
// counts as success. `name` must consist of [A-Za-z0-9_.-].
bool autostart_gesetzt(const std::string& name);
bool autostart_setzen(const std::string& name, const std::string& befehl, bool an);

// A scheduled start of `programm` with `argumente`.
struct Zeitplan {
  bool taeglich = false;
  std::string uhrzeit = "06:00";  // daily form, "HH:MM"
  int minuten = 1440;             // interval form
};

// Windows: the task scheduler through "schtasks" (an argument list, no shell, no
// console window). Linux: one tagged line in the user's crontab, written through the
// `crontab` command; without that command ok is false. Task names must consist of
// [A-Za-z0-9_.-].
//
// Interval forms in the crontab: 1..59 minutes "*/N * * * *"; whole hours 1..23
// "0 */H * * *" (cron restarts the count at midnight, so hours that do not divide 24
// give one shorter gap a day); 24 hours "0 0 * * *". Anything else is refused rather
// than silently run at another rhythm.
Ergebnis aufgabe_einrichten(const std::string& name, const std::string& programm,
                            const std::vector<std::string>& argumente, const Zeitplan& plan);
Ergebnis aufgabe_entfernen(const std::string& name);
bool aufgabe_vorhanden(const std::string& name);

// Starts the installer at `pfad` (absolute) with `argumente` and returns at once.
// Only on Windows; elsewhere ok is false.
Ergebnis installer_starten(const std::string& pfad, const std::vector<std::string>& argumente);

// Starts the program at `pfad` (absolute: the program's own executable when it starts itself
// again) with `argumente` as a process of its own and returns at once. An argument list, no
// shell. Windows: CreateProcessW with the full path (no search path) and each argument quoted
// by the rules the C runtime reads it back with. Linux: started detached, each argument handed
// over as it is.
Ergebnis programm_starten(const std::string& pfad, const std::vector<std::string>& argumente);

// A folder that only the current user may enter, for files that are run afterwards (the
// downloaded installer). Made with its parents when missing. Linux: mode 0700; an existing
// folder must be a real folder (no link) owned by the user, and is narrowed to 0700. Windows:
// a real folder (no reparse point) under the user's profile, whose ACL already keeps others
// out. ok false with the reason otherwise.
Ergebnis privater_ordner(const std::string& pfad);

// A file created new for writing: the call fails when anything exists under the name, a
// link included, which is never followed (Linux O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600;
// Windows CREATE_NEW on the reparse point itself). Move-only; the destructor closes.
class NeueDatei {
 public:
  // nullopt when the file cannot be created; `meldung` then gets the system's reason.
  static std::optional<NeueDatei> anlegen(const std::string& pfad, std::string* meldung = nullptr);
  NeueDatei(NeueDatei&& andere) noexcept;
  NeueDatei& operator=(NeueDatei&& andere) noexcept;
  NeueDatei(const NeueDatei&) = delete;
  NeueDatei& operator=(const NeueDatei&) = delete;
  ~NeueDatei();

  // Writes all `laenge` bytes; false on any failure.
  bool schreiben(const char* daten, std::size_t laenge);
  // Puts the data on the disk and closes; false when that failed. Later writes fail.
  bool schliessen();

 private:
  explicit NeueDatei(std::intptr_t griff) : _griff(griff) {}
  std::intptr_t _griff = -1;  // a file descriptor, or a HANDLE on Windows
};

// Replaces the file `pfad` with `laenge` bytes of `daten`: written beside it under a fresh
// temporary name (never following a link), every write checked, put on the disk, then renamed
// over the old name in one step. On any failure the temporary file is gone and the old file is
// untouched. `privat`: the new file is readable by the user only; otherwise it keeps the old
// file's permissions (a new one gets the usual ones). A link standing under `pfad` is replaced
// itself, never written through.
struct Schreibstand {
  enum class Art { ok, voll, fehler };
  Art art = Art::fehler;
  std::string meldung;  // the system's reason when not ok
};
Schreibstand datei_ersetzen(const std::string& pfad, const char* daten, std::size_t laenge, bool privat);

}  // namespace plattform

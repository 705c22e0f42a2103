// Windows side of the platform layer: plain Win32, no Qt.
// Links against shell32, user32, dwmapi, crypt32 and advapi32.

#ifdef _WIN32

#include "plattform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dwmapi.h>
#include <shobjidl.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>
#include <thread>

namespace plattform {

namespace {

// Path relative to HKEY_CURRENT_USER, so autostart is set per user and needs no administrator
// rights. autostart_gesetzt and autostart_setzen must use the same key, or one would not see what
// the other wrote.
constexpr const wchar_t* RUN_SCHLUESSEL = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Readable label that CryptProtectData stores with the encrypted data. geheimnis_freigeben does
// not ask for it, so a changed label leaves older blobs readable.
constexpr const wchar_t* SCHUTZ_BESCHREIBUNG = L"Lumeranthe E-Mail";
constexpr DWORD ZEITLIMIT_MS = 120000;             // schtasks normally answers within a second
constexpr std::size_t MAX_AUSGABE = 1024 * 1024;   // per output stream
constexpr std::size_t MAX_GEHEIMNIS = 1024 * 1024;

// UTF-8 to UTF-16 in two calls: the first measures, the second fills. The length is passed
// explicitly, so the result carries no extra terminator and embedded zeros survive. Empty input
// returns early because the API treats a length of 0 as an error. Callers read an empty result as
// "no usable text".
std::wstring breit(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring ergebnis(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), ergebnis.data(), n);
  return ergebnis;
}

std::string schmal(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string ergebnis(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), ergebnis.data(), n, nullptr,
                      nullptr);
  return ergebnis;
}

// Console programs write redirected output in the OEM code page.
std::string oem_nach_utf8(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // Without a conversion the raw bytes are still more useful in a message than nothing.
  if (n <= 0) return text;
  std::wstring breit_text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), breit_text.data(), n);
  return schmal(breit_text);
}

std::string trimmen(const std::string& text) {
  const char* leer = " \t\r\n";
  const auto anfang = text.find_first_not_of(leer);
  if (anfang == std::string::npos) return {};
  const auto ende = text.find_last_not_of(leer);
  return text.substr(anfang, ende - anfang + 1);
}

// Windows allocates the message buffer itself, which is why the address of the pointer goes in and
// LocalFree follows. System messages end with a line break, hence trimmen. A code without a system
// text, or one that converts to nothing, yields the number instead, so the result is never empty.
std::string fehlertext(DWORD code) {
  wchar_t* puffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&puffer), 0, nullptr);
  std::string text;
  if (n > 0 && puffer) text = trimmen(schmal(std::wstring(puffer, n)));
  if (puffer) LocalFree(puffer);
  if (text.empty()) text = "Windows-Fehler " + std::to_string(code);
  return text;
}

// Gatekeeper for names that become registry values or scheduled task names. ASCII letters, digits,
// "_", "." and "-" pass; a backslash would address a task subfolder, and spaces or quotes would
// need escaping. Empty names and those above 200 characters are refused.
bool name_erlaubt(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (const char zeichen : name) {
    const bool erlaubt = (zeichen >= 'A' && zeichen <= 'Z') || (zeichen >= 'a' && zeichen <= 'z') ||
                         (zeichen >= '0' && zeichen <= '9') || zeichen == '_' || zeichen == '.' || zeichen == '-';
    if (!erlaubt) return false;
  }
  return true;
}

// One argument in the form that CommandLineToArgvW and the C runtime read back
// unchanged: quotes only when needed, backslashes doubled before a quote.
std::wstring argument_quoten(const std::wstring& argument) {
  // An empty argument must go on to the quoted form, since bare it would vanish from the command
  // line. Backslashes alone need no quotes: C:\a\b stays as it is.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring ergebnis = L"\"";
  // Backslashes are held back until the next character shows whether they stand before a quote;
  // only there do they need doubling.
  std::size_t backslashes = 0;
  for (const wchar_t zeichen : argument) {
    if (zeichen == L'\\') {
      ++backslashes;
      continue;
    }
    // Double the pending backslashes and add one more to escape the quote itself: a"b becomes
    // "a\"b", and one backslash before a quote turns into three.
    if (zeichen == L'"') {
      ergebnis.append(backslashes * 2 + 1, L'\\');
    } else {
      ergebnis.append(backslashes, L'\\');
    }
    backslashes = 0;
    ergebnis.push_back(zeichen);
  }
  ergebnis.append(backslashes * 2, L'\\');
  ergebnis.push_back(L'"');
  return ergebnis;
}

// The program comes first because the started process expects its own name as argument zero.
std::wstring befehlszeile(const std::wstring& programm, const std::vector<std::wstring>& argumente) {
  std::wstring zeile = argument_quoten(programm);
  for (const auto& argument : argumente) {
    zeile.push_back(L' ');
    zeile += argument_quoten(argument);
  }
  return zeile;
}

// Builds the full path in the system directory, so no search path can supply a different program
// of the same name. A return value of MAX_PATH or more means that the buffer was too small; that
// case and a failure both give an empty string.
std::wstring system_programm(const wchar_t* datei) {
  wchar_t ordner[MAX_PATH];
  const UINT n = GetSystemDirectoryW(ordner, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(ordner, n) + L"\\" + datei;
}

// Owns one Win32 handle and closes it at the end of the scope, which covers each early return in
// ausfuehren. Copying is forbidden, as two owners would close the same handle twice.
class Griff {
 public:
  Griff() = default;
  explicit Griff(HANDLE wert) : _wert(wert) {}
  ~Griff() { schliessen(); }
  Griff(const Griff&) = delete;
  Griff& operator=(const Griff&) = delete;
  HANDLE get() const { return _wert; }
  // For API calls that write a handle into their argument. Use it on an empty object: a handle
  // already held would be overwritten without being closed.
  HANDLE* adresse() { return &_wert; }
  void schliessen() {
    if (_wert && _wert != INVALID_HANDLE_VALUE) CloseHandle(_wert);
    // Resetting makes a second call harmless, so an explicit schliessen and the destructor can
    // both run.
    _wert = nullptr;
  }

 private:
  HANDLE _wert = nullptr;
};

// Reads until ReadFile fails, which for a pipe happens once the last write end is closed. Output
// above MAX_AUSGABE is read and dropped: with 1048000 bytes stored, a block of 4096 adds just 576.
void lesen_bis_ende(HANDLE rohr, std::string& ziel) {
  char puffer[4096];
  DWORD gelesen = 0;
  while (ReadFile(rohr, puffer, sizeof(puffer), &gelesen, nullptr) && gelesen > 0) {
    const std::size_t platz = MAX_AUSGABE > ziel.size() ? MAX_AUSGABE - ziel.size() : 0;
    ziel.append(puffer, std::min<std::size_t>(platz, gelesen));  // keep reading so the child never blocks
  }
}

// Result of one program run. While gestartet is false, startfehler holds the reason and the other
// fields keep their defaults. exitcode begins at 1 so that a run without a known exit code counts
// as failed.
struct Lauf {
  bool gestartet = false;
  std::string startfehler;
  DWORD exitcode = 1;
  std::string ausgabe;
  std::string fehlerausgabe;
};

// Runs a console program with an argument list, without a console window, and
// captures both output streams. Only the two pipe ends are inherited.
Lauf ausfuehren(const std::wstring& programm, const std::vector<std::wstring>& argumente) {
  Lauf lauf;
  // CreatePipe makes both ends inheritable with these attributes. The write ends need that; the
  // read ends lose it again below.
  SECURITY_ATTRIBUTES vererbbar{};
  vererbbar.nLength = sizeof(vererbbar);
  vererbbar.bInheritHandle = TRUE;

  Griff aus_lesen, aus_schreiben, fehl_lesen, fehl_schreiben;
  if (!CreatePipe(aus_lesen.adresse(), aus_schreiben.adresse(), &vererbbar, 0) ||
      !CreatePipe(fehl_lesen.adresse(), fehl_schreiben.adresse(), &vererbbar, 0)) {
    lauf.startfehler = fehlertext(GetLastError());
    return lauf;
  }
  // If the child inherited the read ends too, a pipe could stay open for reading after this side
  // is gone.
  SetHandleInformation(aus_lesen.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fehl_lesen.get(), HANDLE_FLAG_INHERIT, 0);

  // The attribute list keeps a pointer to this array rather than a copy, so it must live until
  // CreateProcessW has returned.
  HANDLE erben[2] = {aus_schreiben.get(), fehl_schreiben.get()};
  SIZE_T groesse = 0;
  // This call is expected to fail; it serves to report how many bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &groesse);
  std::vector<unsigned char> attributspeicher(groesse);
  auto* attribute = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributspeicher.data());
  if (!InitializeProcThreadAttributeList(attribute, 1, 0, &groesse)) {
    lauf.startfehler = fehlertext(GetLastError());
    return lauf;
  }
  if (!UpdateProcThreadAttribute(attribute, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, erben, sizeof(erben), nullptr,
                                 nullptr)) {
    lauf.startfehler = fehlertext(GetLastError());
    DeleteProcThreadAttributeList(attribute);
    return lauf;
  }

  STARTUPINFOEXW start{};
  // The size of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT below; with the size
  // of the plain STARTUPINFOW the attribute list would not be accepted.
  start.StartupInfo.cb = sizeof(start);
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  // No input handle is given, as nothing here could answer a prompt from the program.
  start.StartupInfo.hStdInput = nullptr;
  start.StartupInfo.hStdOutput = aus_schreiben.get();
  start.StartupInfo.hStdError = fehl_schreiben.get();
  start.lpAttributeList = attribute;

  // A named, writable string, because CreateProcessW may modify the command line buffer in place.
  std::wstring zeile = befehlszeile(programm, argumente);
  PROCESS_INFORMATION prozess{};
  const BOOL ok = CreateProcessW(programm.c_str(), zeile.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &start.StartupInfo, &prozess);
  // Saved at once, since the cleanup in the next line may overwrite the last error.
  const DWORD startcode = GetLastError();
  DeleteProcThreadAttributeList(attribute);
  if (!ok) {
    lauf.startfehler = fehlertext(startcode);
    return lauf;
  }
  lauf.gestartet = true;
  Griff prozessgriff(prozess.hProcess);
  Griff threadgriff(prozess.hThread);
  // Our copies of the write ends must go, or the reads never see the end.
  aus_schreiben.schliessen();
  fehl_schreiben.schliessen();

  // Each stream gets its own thread. Read one after the other, the second pipe could fill up and
  // block the child while this side still waits on the first.
  std::thread fehl_leser([&] { lesen_bis_ende(fehl_lesen.get(), lauf.fehlerausgabe); });
  std::string ausgabe_roh;
  std::thread aus_leser([&] { lesen_bis_ende(aus_lesen.get(), ausgabe_roh); });

  // Anything but a signalled process, including a failed wait, is handled like a timeout.
  const bool abgebrochen = WaitForSingleObject(prozessgriff.get(), ZEITLIMIT_MS) != WAIT_OBJECT_0;
  if (abgebrochen) {
    // Ending the process also closes its write ends, which lets the reader threads come to their
    // end.
    TerminateProcess(prozessgriff.get(), 1);
    WaitForSingleObject(prozessgriff.get(), 5000);
  }
  // Both strings belong to the reader threads until these joins; they must not be touched earlier.
  aus_leser.join();
  fehl_leser.join();
  DWORD code = 1;
  // After a timeout exitcode keeps its 1, so the caller sees a failure.
  if (!abgebrochen && GetExitCodeProcess(prozessgriff.get(), &code)) lauf.exitcode = code;
  // Converted as a whole rather than block by block, because a multi-byte character may be split
  // across two reads.
  lauf.ausgabe = oem_nach_utf8(ausgabe_roh);
  lauf.fehlerausgabe = oem_nach_utf8(lauf.fehlerausgabe);
  if (abgebrochen) lauf.fehlerausgabe += "\nZeitlimit überschritten.";
  return lauf;
}

// Runs schtasks.exe and translates the Lauf into an Ergebnis. gestartet says whether the tool ran
// at all, ok whether it returned 0; a refused task therefore gives gestartet true and ok false,
// with the tool's own text in meldung.
Ergebnis schtasks(const std::vector<std::wstring>& argumente) {
  Ergebnis ergebnis;
  const std::wstring programm = system_programm(L"schtasks.exe");
  if (programm.empty()) {
    ergebnis.meldung = fehlertext(GetLastError());
    return ergebnis;
  }
  const Lauf lauf = ausfuehren(programm, argumente);
  ergebnis.gestartet = lauf.gestartet;
  if (!lauf.gestartet) {
    ergebnis.meldung = lauf.startfehler;
    return ergebnis;
  }
  ergebnis.ok = lauf.exitcode == 0;
  // A failure speaks through its error output first, then through its normal output.
  const std::string fehler = trimmen(lauf.fehlerausgabe);
  ergebnis.meldung = (!ergebnis.ok && !fehler.empty()) ? fehler : trimmen(lauf.ausgabe);
  return ergebnis;
}

// For requests turned down before anything is started: only the message is set, all else stays at
// its default.
Ergebnis abgelehnt(const std::string& meldung) {
  Ergebnis ergebnis;
  ergebnis.meldung = meldung;
  return ergebnis;
}

}  // namespace

void anwendungs_id_setzen(const std::string& id) {
  const std::wstring kennung = breit(id);
  if (!kennung.empty()) SetCurrentProcessExplicitAppUserModelID(kennung.c_str());
}

// Creates a named mutex as the mark of a running program. If it exists already, the attempt is
// repeated about every 100 ms until warten_ms has passed, which gives an ending predecessor time
// to go. With 0 or a negative value there is exactly one attempt. The first parameter is not used
// on Windows.
Einzelinstanz einzelinstanz_markieren(const std::string&, const std::string& name, int warten_ms) {
  Einzelinstanz ergebnis;
  const std::wstring mutexname = breit(name);
  if (mutexname.empty()) {
    ergebnis.meldung = "Ungültiger Name der Programmmarke.";
    return ergebnis;
  }
  // The handle stays open on purpose: the mutex marks the program until the process ends. While
  // waiting, a handle on the other process's mutex is closed again, or it would keep it alive.
  const ULONGLONG bis = GetTickCount64() + ULONGLONG(warten_ms > 0 ? warten_ms : 0);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexname.c_str());
  // Needed even on success: CreateMutexW returns a valid handle for an existing mutex too, and
  // only the last error tells the two cases apart. No other call may come in between.
  DWORD fehler = GetLastError();
  while (mutex && fehler == ERROR_ALREADY_EXISTS && GetTickCount64() < bis) {
    CloseHandle(mutex);
    Sleep(100);
    mutex = CreateMutexW(nullptr, FALSE, mutexname.c_str());
    fehler = GetLastError();
  }
  if (!mutex) {
    if (fehler == ERROR_ACCESS_DENIED) {  // exists under another security context
      ergebnis.stand = Einzelinstanz::Stand::belegt;
    } else {
      ergebnis.meldung = "CreateMutexW ist gescheitert (Fehler " + std::to_string(fehler) + ").";
    }
    return ergebnis;
  }
  ergebnis.stand = fehler == ERROR_ALREADY_EXISTS ? Einzelinstanz::Stand::belegt : Einzelinstanz::Stand::gesetzt;
  return ergebnis;
}

// Gives the window its own taskbar button by removing its owner and adjusting the extended style.
// A window that already fits is left untouched, so repeated calls cause no redraw.
void eigener_taskleisteneintrag(std::uintptr_t fenster) {
  HWND hwnd = reinterpret_cast<HWND>(fenster);
  if (!hwnd) return;
  bool geaendert = false;
  // Only the native owner goes: an owned window never gets a taskbar button.
  if (GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT) != 0) {
    SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, 0);
    geaendert = true;
  }
  const LONG_PTR stil = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  // WS_EX_TOOLWINDOW hides a window from the taskbar and WS_EX_APPWINDOW forces a button; the
  // remaining style bits are kept.
  const LONG_PTR neu = (stil & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW)) | static_cast<LONG_PTR>(WS_EX_APPWINDOW);
  if (neu != stil) {
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, neu);
    geaendert = true;
  }
  if (geaendert)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Both attribute numbers are set without a version check. A number the system does not know just
// returns an error, which is ignored because the title bar colour is cosmetic.
void titelleiste_dunkel(std::uintptr_t fenster, bool dunkel) {
  HWND hwnd = reinterpret_cast<HWND>(fenster);
  if (!hwnd) return;
  const int wert = dunkel ? 1 : 0;
  // 20 is the immersive dark-mode attribute; earlier Windows 10 builds know it as 19.
  DwmSetWindowAttribute(hwnd, 20, &wert, sizeof(wert));
  DwmSetWindowAttribute(hwnd, 19, &wert, sizeof(wert));
}

// Encrypts with the Windows data protection API. Flags of 0 bind the result to the current user
// account, so no key has to be stored here. Input above MAX_GEHEIMNIS or an API failure gives
// nullopt.
std::optional<std::vector<unsigned char>> geheimnis_schuetzen(const std::vector<unsigned char>& klar,
                                                              const std::string& /*lokaler_ordner*/) {
  if (klar.size() > MAX_GEHEIMNIS) return std::nullopt;
  DATA_BLOB eingabe{static_cast<DWORD>(klar.size()), const_cast<BYTE*>(klar.data())};
  DATA_BLOB ausgabe{0, nullptr};
  if (!CryptProtectData(&eingabe, SCHUTZ_BESCHREIBUNG, nullptr, nullptr, nullptr, 0, &ausgabe))
    return std::nullopt;
  // The API allocated the output, so it is copied into a vector and then released with LocalFree.
  std::vector<unsigned char> blob(ausgabe.pbData, ausgabe.pbData + ausgabe.cbData);
  LocalFree(ausgabe.pbData);
  return blob;
}

// Reverse of geheimnis_schuetzen. It gives nullopt when the blob was altered or belongs to another
// account, so callers must expect a stored secret to become unreadable.
std::optional<std::vector<unsigned char>> geheimnis_freigeben(const std::vector<unsigned char>& blob,
                                                              const std::string& /*lokaler_ordner*/) {
  // A protected blob is larger than its plain text; the extra 4096 bytes leave room for that, so a
  // secret at the size limit can still be read back.
  if (blob.empty() || blob.size() > MAX_GEHEIMNIS + 4096) return std::nullopt;
  DATA_BLOB eingabe{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB ausgabe{0, nullptr};
  if (!CryptUnprotectData(&eingabe, nullptr, nullptr, nullptr, nullptr, 0, &ausgabe)) return std::nullopt;
  std::vector<unsigned char> klar(ausgabe.pbData, ausgabe.pbData + ausgabe.cbData);
  // Wipe the plain text before the memory returns to the heap; after LocalFree it could no longer
  // be touched. The returned copy is left to the caller.
  SecureZeroMemory(ausgabe.pbData, ausgabe.cbData);
  LocalFree(ausgabe.pbData);
  return klar;
}

// Tests for the presence of the value only. The stored command is not compared, so an entry
// pointing to an old path also counts as set.
bool autostart_gesetzt(const std::string& name) {
  if (!name_erlaubt(name)) return false;
  HKEY schluessel = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_SCHLUESSEL, 0, KEY_QUERY_VALUE, &schluessel) != ERROR_SUCCESS)
    return false;
  const std::wstring wertname = breit(name);
  const bool da = RegQueryValueExW(schluessel, wertname.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(schluessel);
  return da;
}

// Writes or removes the autostart value. Setting it again replaces the old command. befehl is
// stored as given, so quoting a path with spaces is up to the caller.
bool autostart_setzen(const std::string& name, const std::string& befehl, bool an) {
  if (!name_erlaubt(name)) return false;
  const std::wstring wertname = breit(name);
  HKEY schluessel = nullptr;
  if (an) {
    const std::wstring inhalt = breit(befehl);
    if (inhalt.empty()) return false;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_SCHLUESSEL, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &schluessel,
                        nullptr) != ERROR_SUCCESS)
      return false;
    // Size in bytes including the terminator, as REG_SZ data should have it: 5 characters give (5
    // + 1) * 2 = 12.
    const DWORD bytes = static_cast<DWORD>((inhalt.size() + 1) * sizeof(wchar_t));
    const bool ok = RegSetValueExW(schluessel, wertname.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(inhalt.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey(schluessel);
    return ok;
  }
  // Switching off aims at a state, not an action: a missing key or a missing value is already that
  // state and counts as success.
  const LONG offen = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_SCHLUESSEL, 0, KEY_SET_VALUE, &schluessel);
  if (offen == ERROR_FILE_NOT_FOUND) return true;
  if (offen != ERROR_SUCCESS) return false;
  const LONG geloescht = RegDeleteValueW(schluessel, wertname.c_str());
  RegCloseKey(schluessel);
  return geloescht == ERROR_SUCCESS || geloescht == ERROR_FILE_NOT_FOUND;
}

// Builds the schtasks call that creates the task. /F replaces a task of the same name without
// asking, so the same function also changes an existing one.
Ergebnis aufgabe_einrichten(const std::string& name, const std::string& programm,
                            const std::vector<std::string>& argumente, const Zeitplan& plan) {
  if (!name_erlaubt(name)) return abgelehnt("Ungültiger Aufgabenname.");
  // The path is put between quotes as it stands, so a quote inside it would break the command
  // apart.
  if (programm.empty() || programm.find('"') != std::string::npos) return abgelehnt("Ungültiger Programmpfad.");
  // The task's command: the program path always in double quotes, then its arguments.
  std::wstring befehl = L"\"" + breit(programm) + L"\"";
  for (const auto& argument : argumente) befehl += L" " + argument_quoten(breit(argument));

  // befehl is one single argument here, although it contains quotes of its own. befehlszeile
  // escapes it a second time, so "C:\p.exe" travels as "\"C:\p.exe\"" and schtasks reads the inner
  // form back.
  std::vector<std::wstring> liste = {L"/Create", L"/F", L"/TN", breit(name), L"/TR", befehl};
  if (plan.taeglich) {
    liste.insert(liste.end(), {L"/SC", L"DAILY", L"/ST", breit(plan.uhrzeit)});
  } else {
    // The task scheduler refuses MINUTE intervals above 1439: whole days run DAILY, whole
    // hours HOURLY, and only shorter intervals in minutes.
    if (plan.minuten < 1) return abgelehnt("Ungültiges Intervall.");
    // The larger unit is tested first, since every multiple of 1440 is also one of 60: 2880 gives
    // DAILY with 2, 120 gives HOURLY with 2, and 90 stays MINUTE with 90. 1441 fits none of them
    // and is refused.
    if (plan.minuten % 1440 == 0) {
      liste.insert(liste.end(), {L"/SC", L"DAILY", L"/MO", std::to_wstring(plan.minuten / 1440)});
    } else if (plan.minuten % 60 == 0) {
      liste.insert(liste.end(), {L"/SC", L"HOURLY", L"/MO", std::to_wstring(plan.minuten / 60)});
    } else if (plan.minuten < 1440) {
      liste.insert(liste.end(), {L"/SC", L"MINUTE", L"/MO", std::to_wstring(plan.minuten)});
    } else {
      return abgelehnt("Ungültiges Intervall.");
    }
  }
  return schtasks(liste);
}

// /F suppresses the confirmation prompt, which nobody could answer in a process without a window.
Ergebnis aufgabe_entfernen(const std::string& name) {
  if (!name_erlaubt(name)) return abgelehnt("Ungültiger Aufgabenname.");
  return schtasks({L"/Delete", L"/F", L"/TN", breit(name)});
}

// A query that could not be run gives false as well, so false does not prove that the task is
// absent.
bool aufgabe_vorhanden(const std::string& name) {
  if (!name_erlaubt(name)) return false;
  return schtasks({L"/Query", L"/TN", breit(name)}).ok;
}

// Differs from programm_starten only in the message for an empty path.
Ergebnis installer_starten(const std::string& pfad, const std::vector<std::string>& argumente) {
  if (breit(pfad).empty()) return abgelehnt("Kein Installer angegeben.");
  return programm_starten(pfad, argumente);
}

// Starts a program and returns without waiting. ok therefore means that the process was created,
// not that it did its work. Unlike ausfuehren, it passes no handles on and captures no output.
Ergebnis programm_starten(const std::string& pfad, const std::vector<std::string>& argumente) {
  Ergebnis ergebnis;
  const std::wstring programm = breit(pfad);
  if (programm.empty()) return abgelehnt("Kein Programm angegeben.");
  std::vector<std::wstring> liste;
  for (const auto& argument : argumente) liste.push_back(breit(argument));
  std::wstring zeile = befehlszeile(programm, liste);

  STARTUPINFOW start{};
  start.cb = sizeof(start);
  PROCESS_INFORMATION prozess{};
  // The application name is the full path, so no search path is consulted.
  if (!CreateProcessW(programm.c_str(), zeile.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                      nullptr, &start, &prozess)) {
    ergebnis.meldung = fehlertext(GetLastError());
    return ergebnis;
  }
  // Closing the handles does not end the process; it only gives up this side's references.
  CloseHandle(prozess.hThread);
  CloseHandle(prozess.hProcess);
  ergebnis.ok = true;
  ergebnis.gestartet = true;
  return ergebnis;
}

// Creates a folder together with its missing parents and accepts it only if it is a real
// directory. Slashes become backslashes first, because the splitting below looks for those alone.
Ergebnis privater_ordner(const std::string& pfad) {
  std::wstring ordner = breit(pfad);
  for (auto& zeichen : ordner)
    if (zeichen == L'/') zeichen = L'\\';
  while (ordner.size() > 3 && ordner.back() == L'\\') ordner.pop_back();
  if (ordner.empty()) return abgelehnt("Kein Ordner angegeben.");
  // Each missing part from the top down; parts that exist already are left as they are.
  for (std::size_t stelle = ordner.find(L'\\', 3); ; stelle = ordner.find(L'\\', stelle + 1)) {
    const std::wstring teil = stelle == std::wstring::npos ? ordner : ordner.substr(0, stelle);
    // The same error code also appears when a file has that name; the attribute check after the
    // loop catches this for the last part.
    if (!CreateDirectoryW(teil.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return abgelehnt(fehlertext(GetLastError()));
    if (stelle == std::wstring::npos) break;
  }
  // A reparse point such as a junction is refused, because files written there would land in
  // another place.
  const DWORD merkmale = GetFileAttributesW(ordner.c_str());
  if (merkmale == INVALID_FILE_ATTRIBUTES || !(merkmale & FILE_ATTRIBUTE_DIRECTORY) ||
      (merkmale & FILE_ATTRIBUTE_REPARSE_POINT))
    return abgelehnt("Der Ordner ist kein echter Ordner.");
  Ergebnis ergebnis;
  ergebnis.ok = true;
  ergebnis.gestartet = true;
  return ergebnis;
}

// Opens a file that must not exist yet. On success the returned object owns the handle; on failure
// the result is nullopt and meldung, if given, receives the reason. Sharing mode 0 keeps others
// from opening the file meanwhile.
std::optional<NeueDatei> NeueDatei::anlegen(const std::string& pfad, std::string* meldung) {
  const std::wstring name = breit(pfad);
  // CREATE_NEW fails on any existing name; with FILE_FLAG_OPEN_REPARSE_POINT a link is never followed.
  HANDLE griff = name.empty() ? INVALID_HANDLE_VALUE
                              : CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (griff == INVALID_HANDLE_VALUE) {
    if (meldung) *meldung = name.empty() ? std::string("Kein Dateiname.") : fehlertext(GetLastError());
    return std::nullopt;
  }
  return NeueDatei(reinterpret_cast<std::intptr_t>(griff));
}

// -1 marks an object without a file. The source is set to it, so that only one of the two closes
// the handle.
NeueDatei::NeueDatei(NeueDatei&& andere) noexcept : _griff(andere._griff) { andere._griff = -1; }

NeueDatei& NeueDatei::operator=(NeueDatei&& andere) noexcept {
  if (this != &andere) {
    // The file held so far is closed before the new handle takes its place; the self-assignment
    // test above keeps that from closing the very handle being moved.
    if (_griff != -1) CloseHandle(reinterpret_cast<HANDLE>(_griff));
    _griff = andere._griff;
    andere._griff = -1;
  }
  return *this;
}

NeueDatei::~NeueDatei() {
  if (_griff != -1) CloseHandle(reinterpret_cast<HANDLE>(_griff));
}

// Writes everything or returns false; after a failure part of the data may already be in the file.
// Once the file is closed or moved away, it returns false even for a length of 0.
bool NeueDatei::schreiben(const char* daten, std::size_t laenge) {
  if (_griff == -1) return false;
  HANDLE griff = reinterpret_cast<HANDLE>(_griff);
  while (laenge > 0) {
    // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // needs at least three calls.
    const DWORD stueck = static_cast<DWORD>(std::min<std::size_t>(laenge, 1u << 30));
    DWORD geschrieben = 0;
    if (!WriteFile(griff, daten, stueck, &geschrieben, nullptr) || geschrieben == 0) return false;
    daten += geschrieben;
    laenge -= geschrieben;
  }
  return true;
}

// Call this to learn whether the data reached the disk; the destructor closes silently and without
// a flush. A second call returns false.
bool NeueDatei::schliessen() {
  if (_griff == -1) return false;
  HANDLE griff = reinterpret_cast<HANDLE>(_griff);
  // Cleared before closing, so the destructor will not close the handle again even if a step below
  // fails.
  _griff = -1;
  const bool gesichert = FlushFileBuffers(griff) != 0;
  // CloseHandle stands first in the expression so that it runs even when the flush has failed.
  return CloseHandle(griff) != 0 && gesichert;
}

// Writes the new content to a temporary file and then moves it over the target. Until that move
// the old file stays complete, so a full disk or a failed write does not damage it. A full disk is
// reported as voll, other failures as fehler.
Schreibstand datei_ersetzen(const std::string& pfad, const char* daten, std::size_t laenge, bool privat) {
  const std::wstring ziel = breit(pfad);
  if (ziel.empty()) return {Schreibstand::Art::fehler, "Kein Dateiname."};
  auto stand_aus = [](DWORD code) {
    Schreibstand stand;
    stand.art = (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
                    ? Schreibstand::Art::voll
                    : Schreibstand::Art::fehler;
    stand.meldung = fehlertext(code);
    return stand;
  };
  std::wstring temp;
  HANDLE griff = INVALID_HANDLE_VALUE;
  for (unsigned versuch = 0; versuch < 16 && griff == INVALID_HANDLE_VALUE; ++versuch) {
    // The temporary file lies next to the target, so the final move is a rename on the same
    // volume. Process id, tick count and attempt number keep parallel writers apart, for example
    // a.txt.1234.56789.0.tmp.
    temp = ziel + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount64()) +
           L"." + std::to_wstring(versuch) + L".tmp";
    // The ACL of the user's data folder keeps others out; privat needs nothing further here.
    (void)privat;
    griff = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Only a name collision is worth another attempt; errors such as a missing folder would repeat
    // 16 times.
    if (griff == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return stand_aus(GetLastError());
  }
  if (griff == INVALID_HANDLE_VALUE) return stand_aus(ERROR_FILE_EXISTS);
  DWORD fehler = 0;
  while (fehler == 0 && laenge > 0) {
    const DWORD stueck = static_cast<DWORD>(std::min<std::size_t>(laenge, 1u << 30));
    DWORD geschrieben = 0;
    if (!WriteFile(griff, daten, stueck, &geschrieben, nullptr)) fehler = GetLastError();
    else if (geschrieben == 0) fehler = ERROR_WRITE_FAULT;
    else {
      daten += geschrieben;
      laenge -= geschrieben;
    }
  }
  // The content is flushed before the rename, or a power failure could leave the new name with
  // incomplete data.
  if (fehler == 0 && !FlushFileBuffers(griff)) fehler = GetLastError();
  // The handle must be closed before the move, as it was opened without sharing. It is closed
  // after an earlier failure too, but the first error is the one that gets reported.
  if (!CloseHandle(griff) && fehler == 0) fehler = GetLastError();
  if (fehler == 0 && !MoveFileExW(temp.c_str(), ziel.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fehler = GetLastError();
  if (fehler != 0) {
    // The error is already held in fehler, so the deletion cannot change what is reported.
    DeleteFileW(temp.c_str());
    return stand_aus(fehler);
  }
  return {Schreibstand::Art::ok, {}};
}

}  // namespace plattform

#endif  // _WIN32

// Linux side of the platform layer: the same promises as on Windows, kept with
// what a Linux desktop offers (lock file, XDG autostart, crontab, a key file).

#ifndef _WIN32

#include "plattform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "texte.h"

namespace plattform {

namespace {

// Backs the platform functions with Qt, OpenSSL and plain POSIX calls and reports failures through
// return values. Secrets pass through a key file, made on the first protect call and read afresh
// for each later one, and then through AES-256-GCM. Scheduled tasks read the whole crontab, change
// just the lines that end with the task's marker and write the whole table back, so a failed read
// has to stop the change. The instance mark outlives its call: its lock stays in a static map
// until the process exits. Files are created exclusively, and replacements, the autostart entry
// among them, are written under a temporary name and renamed into place.
constexpr unsigned char BLOB_VERSION = 1;
// AES-256 takes a 32-byte key. The key file holds exactly these raw bytes, so another length makes
// schluessel_lesen refuse it.
constexpr std::size_t SCHLUESSEL_BYTES = 32;
constexpr std::size_t NONCE_BYTES = 12;
constexpr std::size_t TAG_BYTES = 16;
// 1 MiB. Besides bounding memory, the cap keeps the lengths handed to OpenSSL within int; both
// public secret functions check it before they cast.
constexpr std::size_t MAX_GEHEIMNIS = 1024 * 1024;
constexpr const char* SCHLUESSEL_DATEI = "geheimnis.key";

// Applied separately to starting the command and to its run, so one crontab call can block for
// about a minute in the worst case.
constexpr int CRONTAB_ZEITLIMIT_MS = 30000;
// Seconds during which an unlocked mark file is still taken for one that another start is just
// about to lock.
constexpr long long MARKE_FRISCH_S = 5;
constexpr qint64 MAX_CRONTAB = 1024 * 1024;
// Begins with a blank and "#": cron hands the whole rest of the line to the shell, and the shell
// starts a comment only where "#" begins a word. Changing this text would orphan the entries
// already present in users' crontabs.
constexpr const char* CRON_MARKE = " #lumeranthe-aufgabe:";

// Names become parts of paths and of a crontab line, so slashes and blanks are refused. "." and
// ".." pass the pattern but would name folders, hence the extra test.
bool name_erlaubt(const std::string& name) {
  static const QRegularExpression muster(QStringLiteral("^[A-Za-z0-9_.-]{1,200}$"));
  return muster.match(texte::aus_utf8(name)).hasMatch() && name != "." && name != "..";
}

// Builds a refusal: ok and gestartet keep their false defaults. Callers that did start a program
// set gestartet afterwards.
Ergebnis abgelehnt(const QString& meldung) {
  Ergebnis ergebnis;
  ergebnis.meldung = texte::nach_utf8(meldung);
  return ergebnis;
}

// ---- secret key file ------------------------------------------------------------

struct Schluessel {
  // Wiped on destruction, on early returns too. OPENSSL_cleanse is used because a plain memset
  // before the end of an object's life may be optimised away.
  unsigned char bytes[SCHLUESSEL_BYTES] = {};
  ~Schluessel() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

// Only `fehlt` allows a new key to be made. `abgelehnt` must stay separate: replacing a refused
// key would make the blobs written with it unreadable.
enum class Laden { ok, fehlt, abgelehnt };

// Reads the key only when it is a regular file of this user, of exactly the key's
// size, and neither group nor others may touch it. Anything else is refused, never
// repaired: a key that others could read is no longer a secret.
Laden schluessel_lesen(const std::string& pfad, Schluessel& schluessel) {
  // O_NOFOLLOW makes a link under the key's name fail with ELOOP, which counts as refused and not
  // as missing.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Laden::fehlt : Laden::abgelehnt;
  struct stat info {};
  Laden ergebnis = Laden::abgelehnt;
  // The checks use the open descriptor, so the file judged is the file read, even if the name is
  // changed meanwhile. Mask 077 covers all group and other bits: mode 0640 leaves 040 and is
  // refused, 0600 and 0400 pass.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(SCHLUESSEL_BYTES)) {
    std::size_t gelesen = 0;
    while (gelesen < SCHLUESSEL_BYTES) {
      const ssize_t n = ::read(fd, schluessel.bytes + gelesen, SCHLUESSEL_BYTES - gelesen);
      if (n < 0 && errno == EINTR) continue;
      // An end of file before 32 bytes or a read error leaves `gelesen` short, and the result
      // stays `abgelehnt`.
      if (n <= 0) break;
      gelesen += static_cast<std::size_t>(n);
    }
    if (gelesen == SCHLUESSEL_BYTES) ergebnis = Laden::ok;
  }
  ::close(fd);
  return ergebnis;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. On false, part of the data may already be in the file.
bool alles_schreiben(int fd, const unsigned char* daten, std::size_t laenge) {
  std::size_t geschrieben = 0;
  while (geschrieben < laenge) {
    const ssize_t n = ::write(fd, daten + geschrieben, laenge - geschrieben);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    geschrieben += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the key under a temporary name and links it into place, so that two
// processes racing here end up using the same key, and no reader ever sees half a key.
bool schluessel_anlegen(const std::string& ordner, const std::string& pfad) {
  // This copy is only a candidate. If another process wins the race, its key is the valid one, so
  // the caller must read the key back from `pfad` and never encrypt with this one.
  Schluessel neu;
  if (RAND_bytes(neu.bytes, static_cast<int>(SCHLUESSEL_BYTES)) != 1) return false;
  unsigned char zufall[8];
  if (RAND_bytes(zufall, sizeof(zufall)) != 1) return false;
  // The temporary name lies in the same folder because link and rename work only within one file
  // system. Each random byte gives two hex digits, so 0xa3 adds "a3" and eight bytes add sixteen
  // characters.
  std::string temp = ordner + "/." + SCHLUESSEL_DATEI + ".";
  for (const unsigned char z : zufall) {
    static const char hex[] = "0123456789abcdef";
    temp += hex[z >> 4];
    temp += hex[z & 0xf];
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // fchmod sets the exact mode whatever the umask took away. The fsync comes before the link so
  // that the final name does not appear before its 32 bytes are on the disk.
  const bool geschrieben = ::fchmod(fd, 0600) == 0 && alles_schreiben(fd, neu.bytes, SCHLUESSEL_BYTES) &&
                           ::fsync(fd) == 0;
  ::close(fd);
  bool ok = false;
  if (geschrieben) {
    // link fails when the target exists, where rename would replace it; that is what lets the
    // first key win. The temporary name is a second link to the same file and is removed below in
    // either case.
    if (::link(temp.c_str(), pfad.c_str()) == 0 || errno == EEXIST) {
      ok = true;  // on EEXIST another process was faster; its key is read back below
    } else if (errno == EPERM || errno == EOPNOTSUPP) {
      // File systems without hard links: rename, but never over an existing key.
      if (::access(pfad.c_str(), F_OK) == 0)
        ok = true;
      else
        ok = ::rename(temp.c_str(), pfad.c_str()) == 0;
    }
  }
  ::unlink(temp.c_str());
  return ok;
}

// Gives the folder in the file system's encoding and creates it when missing. An empty or relative
// path is refused, since the key's place would otherwise depend on the working directory.
std::optional<std::string> schluessel_ordner(const std::string& lokaler_ordner) {
  if (lokaler_ordner.empty()) return std::nullopt;
  const QString ordner = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(lokaler_ordner)));
  if (!QDir::isAbsolutePath(ordner)) return std::nullopt;
  const QByteArray nativ = QFile::encodeName(ordner);
  if (!QFileInfo(ordner).isDir()) {
    // New folders are private from the start; an existing data folder keeps its mode,
    // the key file's own mode is what protects the key.
    if (!QDir().mkpath(ordner)) return std::nullopt;
    ::chmod(nativ.constData(), 0700);
  }
  return nativ.toStdString();
}

// ---- AES-256-GCM ------------------------------------------------------------------

struct Kontext {
  // May be null when OpenSSL has no memory; both users test it before the first call, and freeing
  // null does nothing. The struct owns the context through a raw pointer, so it must not be
  // copied.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~Kontext() { EVP_CIPHER_CTX_free(ctx); }
};

// Lays the blob out as version (1), nonce (12), ciphertext (as long as the plaintext) and tag
// (16): 5 plaintext bytes give a blob of 34. GCM does not pad.
std::optional<std::vector<unsigned char>> verschluesseln(const Schluessel& schluessel,
                                                         const std::vector<unsigned char>& klar) {
  std::vector<unsigned char> blob(1 + NONCE_BYTES + klar.size() + TAG_BYTES);
  blob[0] = BLOB_VERSION;
  unsigned char* nonce = blob.data() + 1;
  unsigned char* chiffre = nonce + NONCE_BYTES;
  // A fresh nonce for each call is essential: repeating one under the same key breaks GCM's
  // secrecy and its tamper check. It also makes equal secrets give different blobs.
  if (RAND_bytes(nonce, static_cast<int>(NONCE_BYTES)) != 1) return std::nullopt;
  Kontext k;
  int laenge = 0;
  // Order matters: the cipher is chosen first, then the nonce length, and only then are key and
  // nonce set. An update with a null output buffer feeds authenticated data that is not encrypted,
  // and it must come before the plaintext.
  if (!k.ctx || EVP_EncryptInit_ex(k.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) != 1 ||
      EVP_EncryptInit_ex(k.ctx, nullptr, nullptr, schluessel.bytes, nonce) != 1 ||
      // the version byte is authenticated too
      EVP_EncryptUpdate(k.ctx, nullptr, &laenge, blob.data(), 1) != 1)
    return std::nullopt;
  // Skipped for an empty secret, whose data() may be null; the blob is then 29 bytes and still
  // carries a tag.
  if (!klar.empty() &&
      EVP_EncryptUpdate(k.ctx, chiffre, &laenge, klar.data(), static_cast<int>(klar.size())) != 1)
    return std::nullopt;
  // Final writes no bytes in GCM but completes the tag, which can be fetched only after it. The
  // tag takes the 16 bytes behind the ciphertext.
  if (EVP_EncryptFinal_ex(k.ctx, chiffre + klar.size(), &laenge) != 1 ||
      EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_BYTES), chiffre + klar.size()) != 1)
    return std::nullopt;
  return blob;
}

// Requires a blob of at least 29 bytes, which geheimnis_freigeben checks; with a shorter one the
// unsigned subtraction below would wrap to a huge length.
std::optional<std::vector<unsigned char>> entschluesseln(const Schluessel& schluessel,
                                                         const std::vector<unsigned char>& blob) {
  const std::size_t klar_laenge = blob.size() - 1 - NONCE_BYTES - TAG_BYTES;
  const unsigned char* nonce = blob.data() + 1;
  const unsigned char* chiffre = nonce + NONCE_BYTES;
  // A copy, because the control call takes a non-const pointer and the blob is const.
  std::vector<unsigned char> tag(chiffre + klar_laenge, chiffre + klar_laenge + TAG_BYTES);
  std::vector<unsigned char> klar(klar_laenge);
  Kontext k;
  int laenge = 0;
  if (!k.ctx || EVP_DecryptInit_ex(k.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) != 1 ||
      EVP_DecryptInit_ex(k.ctx, nullptr, nullptr, schluessel.bytes, nonce) != 1 ||
      EVP_DecryptUpdate(k.ctx, nullptr, &laenge, blob.data(), 1) != 1)
    return std::nullopt;
  // The bytes in `klar` are unverified until Final has compared the tag, so they must not be used
  // or returned before that.
  if (klar_laenge > 0 &&
      EVP_DecryptUpdate(k.ctx, klar.data(), &laenge, chiffre, static_cast<int>(klar_laenge)) != 1)
    return std::nullopt;
  unsigned char rest[16];
  // Final fails when key, nonce, version byte, ciphertext or tag do not belong together; the cause
  // cannot be told apart. The plaintext decoded so far is wiped before returning.
  if (EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_BYTES), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(k.ctx, rest, &laenge) != 1) {
    OPENSSL_cleanse(klar.data(), klar.size());
    return std::nullopt;
  }
  return klar;
}

// ---- crontab ----------------------------------------------------------------------

struct Prozess {
  bool gestartet = false;
  // Stays -1 when the program did not start, crashed or ran into the time limit, so a test for 0
  // covers these cases too.
  int exitcode = -1;
  QByteArray ausgabe;
  QByteArray fehlerausgabe;
  QString startfehler;
};

// Runs a program without a shell and blocks until it ends or the time limit passes. A program that
// overruns is killed and reported with gestartet true and exitcode -1.
Prozess ausfuehren(const QString& programm, const QStringList& argumente, const QByteArray& eingabe) {
  Prozess ergebnis;
  QProcess prozess;
  prozess.start(programm, argumente);
  if (!prozess.waitForStarted(CRONTAB_ZEITLIMIT_MS)) {
    ergebnis.startfehler = prozess.errorString();
    return ergebnis;
  }
  ergebnis.gestartet = true;
  if (!eingabe.isEmpty()) prozess.write(eingabe);
  // Closing the channel signals the end of the input; "crontab -" reads until then and would
  // otherwise wait until the time limit.
  prozess.closeWriteChannel();
  if (!prozess.waitForFinished(CRONTAB_ZEITLIMIT_MS)) {
    prozess.kill();
    prozess.waitForFinished(1000);
    ergebnis.fehlerausgabe = "Zeitlimit überschritten.";
    return ergebnis;
  }
  ergebnis.ausgabe = prozess.readAllStandardOutput();
  ergebnis.fehlerausgabe = prozess.readAllStandardError();
  if (prozess.exitStatus() == QProcess::NormalExit) ergebnis.exitcode = prozess.exitCode();
  return ergebnis;
}

// Prefers the error output and falls back to the normal output when that is blank.
QString technisch(const Prozess& p) {
  const QString fehler = texte::trimmen(QString::fromLocal8Bit(p.fehlerausgabe));
  if (!fehler.isEmpty()) return fehler;
  return texte::trimmen(QString::fromLocal8Bit(p.ausgabe));
}

// `ok` with no lines means an empty table, while `ok` false means the content is unknown and must
// not be written back. `programm` is carried along so that reading and writing use the same
// executable.
struct Tabelle {
  bool ok = false;
  bool gestartet = false;
  QString programm;
  QStringList zeilen;
  QString meldung;
};

Tabelle crontab_lesen() {
  Tabelle tabelle;
  tabelle.programm = QStandardPaths::findExecutable(QStringLiteral("crontab"));
  if (tabelle.programm.isEmpty()) {
    tabelle.meldung = QStringLiteral("Der Befehl „crontab“ ist auf diesem System nicht vorhanden.");
    return tabelle;
  }
  const Prozess p = ausfuehren(tabelle.programm, {QStringLiteral("-l")}, {});
  tabelle.gestartet = p.gestartet;
  if (!p.gestartet) {
    tabelle.meldung = p.startfehler;
    return tabelle;
  }
  if (p.exitcode != 0) {
    // "no crontab for <user>" is the empty table; any other failure must stop us,
    // or writing back would wipe the user's entries.
    if (!p.fehlerausgabe.toLower().contains("no crontab")) {
      tabelle.meldung = technisch(p);
      return tabelle;
    }
  } else {
    // Refused as a whole: a table cut at the limit would lose the user's remaining entries when
    // written back.
    if (p.ausgabe.size() > MAX_CRONTAB) {
      tabelle.meldung = QStringLiteral("Die crontab ist zu groß.");
      return tabelle;
    }
    // The final line break yields an empty last element: "a\nb\n" splits into "a", "b" and "".
    // Empty lines at the end are dropped, since crontab_schreiben adds one line break itself;
    // empty lines in between stay.
    tabelle.zeilen = QString::fromLocal8Bit(p.ausgabe).split(QLatin1Char('\n'));
    while (!tabelle.zeilen.isEmpty() && tabelle.zeilen.last().isEmpty()) tabelle.zeilen.removeLast();
  }
  tabelle.ok = true;
  return tabelle;
}

// "crontab -" replaces the entire table, so `zeilen` must hold every line to be kept, and
// `tabelle` must come from a successful crontab_lesen. The last line gets a line break because
// cron implementations may ignore or reject one without it. No lines at all install an empty
// table.
Ergebnis crontab_schreiben(const Tabelle& tabelle, const QStringList& zeilen) {
  Ergebnis ergebnis;
  const QByteArray inhalt = zeilen.isEmpty() ? QByteArray() : (zeilen.join(QLatin1Char('\n')) + "\n").toLocal8Bit();
  const Prozess p = ausfuehren(tabelle.programm, {QStringLiteral("-")}, inhalt);
  ergebnis.gestartet = p.gestartet;
  ergebnis.ok = p.gestartet && p.exitcode == 0;
  ergebnis.meldung = texte::nach_utf8(p.gestartet ? technisch(p) : p.startfehler);
  return ergebnis;
}

QString cron_marke(const std::string& name) { return QLatin1String(CRON_MARKE) + texte::aus_utf8(name); }

// Compares with the full marker including its colon, so the task "b" does not match the line of a
// task "a-b".
bool ist_aufgabenzeile(const QString& zeile, const QString& marke) { return zeile.endsWith(marke); }

// Single quotes for the shell that cron starts. Backslash and "%" are refused by the
// caller: cron versions disagree on how they are escaped.
QString shell_quoten(const QString& wort) {
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'. An empty word becomes '' and remains an
  // argument of its own.
  QString ergebnis = wort;
  ergebnis.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + ergebnis + QLatin1Char('\'');
}

// Control characters are refused as well, since a line break would end the entry and begin another
// crontab line.
bool cron_tauglich(const QString& wort) {
  for (const QChar zeichen : wort) {
    if (zeichen.unicode() < 0x20 || zeichen.unicode() == 0x7f || zeichen == QLatin1Char('%') ||
        zeichen == QLatin1Char('\\'))
      return false;
  }
  return true;
}

std::optional<QString> cron_zeit(const Zeitplan& plan) {
  if (plan.taeglich) {
    static const QRegularExpression uhr(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const auto treffer = uhr.match(texte::aus_utf8(plan.uhrzeit));
    if (!treffer.hasMatch()) return std::nullopt;
    return QStringLiteral("%1 %2 * * *").arg(treffer.captured(2).toInt()).arg(treffer.captured(1).toInt());
  }
  if (plan.minuten >= 1 && plan.minuten < 60) return QStringLiteral("*/%1 * * * *").arg(plan.minuten);
  if (plan.minuten == 1440) return QStringLiteral("0 0 * * *");
  if (plan.minuten >= 60 && plan.minuten < 1440 && plan.minuten % 60 == 0) {
    const int stunden = plan.minuten / 60;
    return stunden == 1 ? QStringLiteral("0 * * * *") : QStringLiteral("0 */%1 * * *").arg(stunden);
  }
  return std::nullopt;
}

// ---- paths ------------------------------------------------------------------------

QString umgebung(const char* name) { return QFile::decodeName(qgetenv(name)); }

// The user's home: HOME as the session and cron set it, else the account's entry.
QString heimordner() {
  // A relative HOME is ignored like an unset one; otherwise the mark's folder would change with
  // the working directory.
  const QString heim = umgebung("HOME");
  if (!heim.isEmpty() && QDir::isAbsolutePath(heim)) return QDir::cleanPath(heim);
  // getpwuid_r stores the strings of the entry in this buffer, so pw_dir is valid only while the
  // buffer lives and is converted before returning.
  std::vector<char> puffer(16384);
  struct passwd eintrag {};
  struct passwd* gefunden = nullptr;
  if (::getpwuid_r(::geteuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden &&
      gefunden->pw_dir && gefunden->pw_dir[0] == '/')
    return QDir::cleanPath(QFile::decodeName(gefunden->pw_dir));
  return {};
}

// The folder of the single-instance mark, created private when missing. An existing folder
// must be this user's and closed to others: a mark that someone else can place would keep
// every start of ours out.
std::optional<QString> markenordner(const QString& programm, QString& fehler) {
  // On failure `fehler` receives the text that einzelinstanz_markieren passes on as its message.
  const QString heim = heimordner();
  if (heim.isEmpty()) {
    fehler = QStringLiteral("Der Heimordner des Benutzers ist nicht bekannt.");
    return std::nullopt;
  }
  const QString ordner = heim + QStringLiteral("/.local/state/") + programm;
  const QByteArray nativ = QFile::encodeName(ordner);
  if (!QFileInfo(ordner).isDir()) {
    if (!QDir().mkpath(ordner)) {
      fehler = QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(ordner);
      return std::nullopt;
    }
    ::chmod(nativ.constData(), 0700);
  }
  struct stat info {};
  // stat follows links, so a linked folder is judged by its target. The test also runs for a
  // folder just created, since another process may have made it first.
  if (::stat(nativ.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    fehler = QStringLiteral("Der Ordner %1 lässt sich nicht lesen.").arg(ordner);
    return std::nullopt;
  }
  if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH)) {
    fehler = QStringLiteral("Der Ordner %1 gehört einem anderen Benutzer oder ist für alle beschreibbar.").arg(ordner);
    return std::nullopt;
  }
  return ordner;
}

// A mark file nobody holds: QLockFile keeps a lock on the open file for its holder's whole
// life, so a file without one is left over, whatever it holds (after a power cut it may even be
// empty, which QLockFile itself never counts as stale). A fresh file may belong to a start
// that has created it and not yet locked it, and stays. Removed under the lock, as QLockFile
// removes its own stale files.
bool verlassene_marke_entfernen(const QString& datei) {
  // True only when the file was really removed, which is the caller's cue to try the lock once
  // more. lstat does not follow a link, so anything but a regular file stays untouched.
  const QByteArray pfad = QFile::encodeName(datei);
  struct stat info {};
  if (::lstat(pfad.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The absolute value also handles a time stamp in the future after a clock change: a file dated
  // 120 seconds ahead counts as 120 seconds away and not as fresh.
  if (std::abs(static_cast<long long>(::time(nullptr) - info.st_mtime)) < MARKE_FRISCH_S) return false;
  const int fd = ::open(pfad.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB fails at once while a live holder has the lock. The unlink runs only with the lock
  // held, and closing the descriptor releases it.
  const bool frei = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(pfad.constData()) == 0;
  ::close(fd);
  return frei;
}

// The common path for querying, setting and removing, so the three agree. XDG_CONFIG_HOME counts
// only when absolute; otherwise HOME is used, and without an absolute HOME there is no path.
// Unlike heimordner, it does not ask the account's entry.
std::optional<QString> autostart_datei(const std::string& name) {
  if (!name_erlaubt(name)) return std::nullopt;
  QString basis = umgebung("XDG_CONFIG_HOME");
  if (basis.isEmpty() || !QDir::isAbsolutePath(basis)) {
    const QString home = umgebung("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return std::nullopt;
    basis = home + QStringLiteral("/.config");
  }
  return QDir::cleanPath(basis) + QStringLiteral("/autostart/") + texte::aus_utf8(name) +
         QStringLiteral(".desktop");
}

// Escapes for a desktop entry: the string layer doubles backslashes, the Exec layer
// doubles "%" (field codes). Control characters cannot be written at all.
std::optional<QString> exec_wert(const QString& befehl) {
  // a\b 50% becomes a\\b 50%%. Blanks and quotes pass unchanged, so the caller must already have
  // quoted arguments that contain blanks.
  QString wert;
  for (const QChar zeichen : befehl) {
    if (zeichen.unicode() < 0x20 || zeichen.unicode() == 0x7f) return std::nullopt;
    if (zeichen == QLatin1Char('\\'))
      wert += QStringLiteral("\\\\");
    else if (zeichen == QLatin1Char('%'))
      wert += QStringLiteral("%%");
    else
      wert += zeichen;
  }
  return wert;
}

}  // namespace

void anwendungs_id_setzen(const std::string&) {}

Einzelinstanz einzelinstanz_markieren(const std::string& programm, const std::string& name, int warten_ms) {
  Einzelinstanz ergebnis;
  if (!name_erlaubt(programm) || !name_erlaubt(name)) {
    ergebnis.meldung = "Ungültiger Name der Programmmarke.";
    return ergebnis;
  }
  QString fehler;
  const auto ordner = markenordner(texte::aus_utf8(programm), fehler);
  if (!ordner) {
    ergebnis.meldung = texte::nach_utf8(fehler);
    return ergebnis;
  }
  const QString datei = *ordner + QLatin1Char('/') + texte::aus_utf8(name) + QStringLiteral(".lock");
  auto sperre = std::make_unique<QLockFile>(datei);
  sperre->setStaleLockTime(0);  // a holder keeps the mark for hours: only a dead holder makes it stale
  // A negative time would make QLockFile wait forever, so it is raised to 0, which means a single
  // attempt.
  bool gesetzt = sperre->tryLock(std::max(warten_ms, 0));
  if (!gesetzt && sperre->error() == QLockFile::LockFailedError && verlassene_marke_entfernen(datei))
    gesetzt = sperre->tryLock(0);
  if (gesetzt) {
    // Held until the process ends; the static map releases it at exit.
    static std::map<QString, std::unique_ptr<QLockFile>> gehalten;
    // The lock object must outlive this call: its destructor unlocks and removes the file, and the
    // next start would then find no mark.
    gehalten[datei] = std::move(sperre);
    ergebnis.stand = Einzelinstanz::Stand::gesetzt;
  } else if (sperre->error() == QLockFile::LockFailedError) {
    ergebnis.stand = Einzelinstanz::Stand::belegt;
  } else {
    ergebnis.meldung = texte::nach_utf8(
        (sperre->error() == QLockFile::PermissionError ? QStringLiteral("Keine Berechtigung für %1.")
                                                        : QStringLiteral("%1 lässt sich nicht anlegen."))
            .arg(datei));
  }
  return ergebnis;
}

void eigener_taskleisteneintrag(std::uintptr_t) {}

void titelleiste_dunkel(std::uintptr_t, bool) {}

std::optional<std::vector<unsigned char>> geheimnis_schuetzen(const std::vector<unsigned char>& klar,
                                                              const std::string& lokaler_ordner) {
  // The key is created only when it is missing, and is then read back through the same checks,
  // which also picks up the key of a process that was faster. A refused key file ends the call
  // without being changed.
  if (klar.size() > MAX_GEHEIMNIS) return std::nullopt;
  const auto ordner = schluessel_ordner(lokaler_ordner);
  if (!ordner) return std::nullopt;
  const std::string pfad = *ordner + "/" + SCHLUESSEL_DATEI;
  Schluessel schluessel;
  Laden stand = schluessel_lesen(pfad, schluessel);
  if (stand == Laden::fehlt) {
    if (!schluessel_anlegen(*ordner, pfad)) return std::nullopt;
    stand = schluessel_lesen(pfad, schluessel);
  }
  if (stand != Laden::ok) return std::nullopt;
  return verschluesseln(schluessel, klar);
}

std::optional<std::vector<unsigned char>> geheimnis_freigeben(const std::vector<unsigned char>& blob,
                                                              const std::string& lokaler_ordner) {
  // Checked before the disk is touched: 29 bytes is the blob of an empty secret, the upper bound
  // that of a full 1 MiB one. An unknown version byte is refused.
  if (blob.size() < 1 + NONCE_BYTES + TAG_BYTES || blob.size() > 1 + NONCE_BYTES + MAX_GEHEIMNIS + TAG_BYTES ||
      blob[0] != BLOB_VERSION || lokaler_ordner.empty())
    return std::nullopt;
  const QString ordner = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(lokaler_ordner)));
  if (!QDir::isAbsolutePath(ordner)) return std::nullopt;
  // Reading never creates a key: without the key there is nothing to unlock.
  Schluessel schluessel;
  if (schluessel_lesen(QFile::encodeName(ordner).toStdString() + "/" + SCHLUESSEL_DATEI, schluessel) != Laden::ok)
    return std::nullopt;
  return entschluesseln(schluessel, blob);
}

bool autostart_gesetzt(const std::string& name) {
  const auto datei = autostart_datei(name);
  return datei && QFileInfo(*datei).isFile();
}

bool autostart_setzen(const std::string& name, const std::string& befehl, bool an) {
  const auto datei = autostart_datei(name);
  if (!datei) return false;
  if (!an) {
    const QFileInfo info(*datei);
    // exists() follows links and is false for a dangling one, so the link itself is tested too;
    // otherwise it would be left behind and reported as removed.
    if (!info.exists() && !info.isSymLink()) return true;
    return QFile::remove(*datei);
  }
  const auto exec = exec_wert(texte::aus_utf8(befehl));
  if (!exec || texte::ist_leer(*exec)) return false;
  if (!QDir().mkpath(QFileInfo(*datei).absolutePath())) return false;
  // Both values go into one arg call. With chained calls, a "%2" inside the first value would be
  // taken for a placeholder.
  const QString inhalt = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(texte::aus_utf8(name), *exec);
  const QByteArray bytes = inhalt.toUtf8();
  return datei_ersetzen(QFile::encodeName(*datei).toStdString(), bytes.constData(), std::size_t(bytes.size()), false)
             .art == Schreibstand::Art::ok;
}

Ergebnis aufgabe_einrichten(const std::string& name, const std::string& programm,
                            const std::vector<std::string>& argumente, const Zeitplan& plan) {
  // All input is checked before the crontab is read, so a refused request starts no program and
  // leaves the table as it is.
  if (!name_erlaubt(name)) return abgelehnt(QStringLiteral("Ungültiger Aufgabenname."));
  const auto zeit = cron_zeit(plan);
  if (!zeit) return abgelehnt(QStringLiteral("Dieser Zeitplan lässt sich in der crontab nicht abbilden."));
  const QString programmpfad = texte::aus_utf8(programm);
  if (!QDir::isAbsolutePath(programmpfad)) return abgelehnt(QStringLiteral("Der Programmpfad ist nicht absolut."));
  QString befehl = shell_quoten(programmpfad);
  bool tauglich = cron_tauglich(programmpfad);
  for (const auto& argument : argumente) {
    const QString wort = texte::aus_utf8(argument);
    tauglich = tauglich && cron_tauglich(wort);
    befehl += QLatin1Char(' ') + shell_quoten(wort);
  }
  if (!tauglich)
    return abgelehnt(QStringLiteral("Programmpfad oder Argumente enthalten Zeichen, die in der crontab nicht "
                                    "sicher stehen können."));

  Tabelle tabelle = crontab_lesen();
  if (!tabelle.ok) {
    Ergebnis ergebnis = abgelehnt(tabelle.meldung);
    ergebnis.gestartet = tabelle.gestartet;
    return ergebnis;
  }
  const QString marke = cron_marke(name);
  const QString neu = *zeit + QLatin1Char(' ') + befehl + marke;
  // The entry keeps its place when it is replaced; other lines stay as they are.
  QStringList zeilen;
  bool eingesetzt = false;
  // The first line with the marker is replaced and further ones are dropped, so duplicates shrink
  // to a single entry. Without a match the new line goes to the end.
  for (const QString& zeile : tabelle.zeilen) {
    if (!ist_aufgabenzeile(zeile, marke)) {
      zeilen << zeile;
    } else if (!eingesetzt) {
      zeilen << neu;
      eingesetzt = true;
    }
  }
  if (!eingesetzt) zeilen << neu;
  return crontab_schreiben(tabelle, zeilen);
}

Ergebnis aufgabe_entfernen(const std::string& name) {
  if (!name_erlaubt(name)) return abgelehnt(QStringLiteral("Ungültiger Aufgabenname."));
  Tabelle tabelle = crontab_lesen();
  if (!tabelle.ok) {
    Ergebnis ergebnis = abgelehnt(tabelle.meldung);
    ergebnis.gestartet = tabelle.gestartet;
    return ergebnis;
  }
  const QString marke = cron_marke(name);
  QStringList zeilen;
  for (const QString& zeile : tabelle.zeilen)
    if (!ist_aufgabenzeile(zeile, marke)) zeilen << zeile;
  // Equal counts mean that no line carried the marker; the crontab is then not written at all.
  if (zeilen.size() == tabelle.zeilen.size()) {
    Ergebnis ergebnis;  // nothing to remove: the wanted state holds already
    ergebnis.ok = true;
    ergebnis.gestartet = true;
    return ergebnis;
  }
  return crontab_schreiben(tabelle, zeilen);
}

// A crontab that cannot be read also gives false, so false does not prove that the task is absent.
bool aufgabe_vorhanden(const std::string& name) {
  if (!name_erlaubt(name)) return false;
  const Tabelle tabelle = crontab_lesen();
  if (!tabelle.ok) return false;
  const QString marke = cron_marke(name);
  for (const QString& zeile : tabelle.zeilen)
    if (ist_aufgabenzeile(zeile, marke)) return true;
  return false;
}

Ergebnis installer_starten(const std::string&, const std::vector<std::string>&) {
  return abgelehnt(QStringLiteral("Der Installer lässt sich nur unter Windows starten."));
}

Ergebnis programm_starten(const std::string& pfad, const std::vector<std::string>& argumente) {
  const QString programm = texte::aus_utf8(pfad);
  // A bare name would be searched for in PATH and could start another program.
  if (!QDir::isAbsolutePath(programm)) return abgelehnt(QStringLiteral("Der Programmpfad ist nicht absolut."));
  QStringList liste;
  for (const auto& argument : argumente) liste << texte::aus_utf8(argument);
  QProcess prozess;
  prozess.setProgram(programm);
  prozess.setArguments(liste);
  // Its output is its own: nothing ties it to this process, which may end at once.
  prozess.setStandardOutputFile(QProcess::nullDevice());
  prozess.setStandardErrorFile(QProcess::nullDevice());
  Ergebnis ergebnis;
  // Success says only that the program was started; how it ends is not observed.
  if (!prozess.startDetached()) {
    ergebnis.meldung = texte::nach_utf8(prozess.errorString());
    return ergebnis;
  }
  ergebnis.ok = true;
  ergebnis.gestartet = true;
  return ergebnis;
}

Ergebnis privater_ordner(const std::string& pfad) {
  if (pfad.empty()) return abgelehnt(QStringLiteral("Kein Ordner angegeben."));
  // cleanPath also removes a trailing slash. With one, absolutePath would name the folder itself
  // instead of its parent, and the open below would follow a link despite O_NOFOLLOW.
  const QString ordner = QDir::cleanPath(texte::aus_utf8(pfad));
  const QFileInfo info(ordner);
  if (!QDir().mkpath(info.absolutePath())) return abgelehnt(QStringLiteral("Der übergeordnete Ordner fehlt."));
  const QByteArray name = QFile::encodeName(ordner);
  // An existing name is not an error yet; the checks on the opened descriptor decide whether it is
  // acceptable. Parents made above get the usual mode, only the last folder is private.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
    return abgelehnt(QString::fromLocal8Bit(std::strerror(errno)));
  // Open the folder itself, never through a link, and judge what was opened.
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return abgelehnt(QStringLiteral("Der Ordner ist kein echter Ordner."));
  struct stat stand {};
  Ergebnis ergebnis;
  // Ownership is tested before the mode is changed. The mask 07777 includes the setgid and sticky
  // bits, so 02700 is also reset to 0700.
  if (::fstat(fd, &stand) != 0 || !S_ISDIR(stand.st_mode)) {
    ergebnis = abgelehnt(QStringLiteral("Der Ordner ist kein echter Ordner."));
  } else if (stand.st_uid != ::geteuid()) {
    ergebnis = abgelehnt(QStringLiteral("Der Ordner gehört einem anderen Benutzer."));
  } else if ((stand.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    ergebnis = abgelehnt(QString::fromLocal8Bit(std::strerror(errno)));
  } else {
    ergebnis.ok = true;
    ergebnis.gestartet = true;
  }
  ::close(fd);
  return ergebnis;
}

// The object owns the descriptor but not the name: neither a failed write nor the destructor
// deletes the file, so cleaning up a partial one is left to the caller.
std::optional<NeueDatei> NeueDatei::anlegen(const std::string& pfad, std::string* meldung) {
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (meldung) *meldung = std::strerror(errno);
    return std::nullopt;
  }
  return NeueDatei(fd);
}

// The source is set to -1 so that its destructor does not close the descriptor now owned here.
NeueDatei::NeueDatei(NeueDatei&& andere) noexcept : _griff(andere._griff) { andere._griff = -1; }

NeueDatei& NeueDatei::operator=(NeueDatei&& andere) noexcept {
  if (this != &andere) {
    // The descriptor held so far is closed without fsync and without a result; call schliessen
    // first if its data matters.
    if (_griff >= 0) ::close(static_cast<int>(_griff));
    _griff = andere._griff;
    andere._griff = -1;
  }
  return *this;
}

NeueDatei::~NeueDatei() {
  if (_griff >= 0) ::close(static_cast<int>(_griff));
}

// A false result can leave part of the data in the file. After schliessen or a move the handle is
// -1 and every write fails, even one of zero bytes.
bool NeueDatei::schreiben(const char* daten, std::size_t laenge) {
  if (_griff < 0) return false;
  while (laenge > 0) {
    const ssize_t n = ::write(static_cast<int>(_griff), daten, laenge);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    daten += n;
    laenge -= static_cast<std::size_t>(n);
  }
  return true;
}

bool NeueDatei::schliessen() {
  if (_griff < 0) return false;
  const int fd = static_cast<int>(_griff);
  // Given up before closing, so neither the destructor nor a second call closes the number again,
  // which by then may belong to another file. close runs even when fsync failed, and both must
  // succeed.
  _griff = -1;
  const bool gesichert = ::fsync(fd) == 0;
  return ::close(fd) == 0 && gesichert;
}

namespace {

// An exhausted user quota counts as a full disk, since to the user both mean missing space.
bool platz_fehlt(int fehler) { return fehler == ENOSPC || fehler == EDQUOT; }

// Takes the error number as an argument because clean-up calls such as unlink may overwrite errno
// before the message is built.
Schreibstand schreibfehler(int fehler) {
  Schreibstand stand;
  stand.art = platz_fehlt(fehler) ? Schreibstand::Art::voll : Schreibstand::Art::fehler;
  stand.meldung = std::strerror(fehler);
  return stand;
}

}  // namespace

Schreibstand datei_ersetzen(const std::string& pfad, const char* daten, std::size_t laenge, bool privat) {
  // "x" gives the folder "." and the name "x"; "/a/x" gives "/a" and "x"; "/a/" has no name and is
  // refused. The folder is needed because the temporary file must share a file system with the
  // target for rename to work.
  const auto schnitt = pfad.find_last_of('/');
  const std::string ordner = schnitt == std::string::npos ? std::string(".") : pfad.substr(0, schnitt);
  const std::string name = schnitt == std::string::npos ? pfad : pfad.substr(schnitt + 1);
  if (name.empty()) return {Schreibstand::Art::fehler, "Kein Dateiname."};

  std::string temp;
  int fd = -1;
  // Only a name that is already taken leads to another attempt, at most 16 in all; any other error
  // ends the call at once. Mode 0666 is narrowed by the umask, which gives a new file the usual
  // permissions.
  for (int versuch = 0; versuch < 16 && fd < 0; ++versuch) {
    unsigned char zufall[6];
    if (RAND_bytes(zufall, sizeof(zufall)) != 1) return {Schreibstand::Art::fehler, "Kein Zufall verfügbar."};
    temp = ordner + "/." + name + ".";
    for (const unsigned char z : zufall) {
      static const char hex[] = "0123456789abcdef";
      temp += hex[z >> 4];
      temp += hex[z & 0xf];
    }
    temp += ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privat ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return schreibfehler(errno);
  }
  if (fd < 0) return schreibfehler(EEXIST);

  int fehler = 0;
  if (!privat) {
    // The old file's permissions stay (a file another program reads keeps being readable).
    struct stat alt {};
    if (::lstat(pfad.c_str(), &alt) == 0 && S_ISREG(alt.st_mode)) ::fchmod(fd, alt.st_mode & 07777);
  } else if (::fchmod(fd, 0600) != 0) {
    fehler = errno;
  }
  // The first error is kept in `fehler`, and the later steps run only while it is 0, except close,
  // which must happen in either case. A write that takes nothing is turned into EIO so that the
  // loop cannot spin.
  while (fehler == 0 && laenge > 0) {
    const ssize_t n = ::write(fd, daten, laenge);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fehler = errno;
    else if (n == 0) fehler = EIO;
    else {
      daten += n;
      laenge -= static_cast<std::size_t>(n);
    }
  }
  // A file system may only find out at this point that the blocks are not there.
  if (fehler == 0 && ::fsync(fd) != 0) fehler = errno;
  if (::close(fd) != 0 && fehler == 0) fehler = errno;
  // Reached only once the content is synced and closed, so until this step `pfad` still names the
  // complete old file. rename replaces a link itself and not its target.
  if (fehler == 0 && ::rename(temp.c_str(), pfad.c_str()) != 0) fehler = errno;
  if (fehler != 0) {
    ::unlink(temp.c_str());
    return schreibfehler(fehler);
  }
  // The new name itself reaches the disk with the folder.
  const int ordner_fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced does not change the result, since the new content
  // already stands under its name.
  if (ordner_fd >= 0) {
    ::fsync(ordner_fd);
    ::close(ordner_fd);
  }
  return {Schreibstand::Art::ok, {}};
}

}  // namespace plattform

#endif  // !_WIN32

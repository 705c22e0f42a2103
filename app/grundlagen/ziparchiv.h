#pragma once
// ZIP archives over libzip: a writer that deflates every entry at level 6 (ZIP64 when the
// sizes need it) in the order the entries were added, and a reader that tells a file that is
// no ZIP from a damaged one, checks every entry's CRC while reading it, caps what it unpacks,
// and hands out entry names only as checked relative paths. (The file is not called zip.h:
// that name would hide the library's own header from every file of this folder.)

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ziparchiv {

// Thrown by reader and writer; `art` tells the caller which of its messages to show.
class Fehler : public std::runtime_error {
 public:
  enum class Art {
    kein_zip,      // not a ZIP archive at all
    beschaedigt,   // a ZIP, but an entry cannot be read or its CRC does not match
    zu_gross,      // a cap was reached
    voll,          // the disk ran full while writing
    datei,         // the file system refused (open, write, rename)
  };
  Fehler(Art art, const QString& text) : std::runtime_error(text.toStdString()), _art(art), _text(text) {}
  Art art() const { return _art; }
  const QString& text() const { return _text; }

 private:
  Art _art;
  QString _text;
};

// An entry name as path components: "\" counts as a separator too; nothing when the name is
// absolute, carries a drive letter or any ':', an empty, "." or ".." component, or a control
// character. A directory entry ends with "/" and gives its components without the trailing
// empty one.
std::optional<QStringList> name_zerlegen(const QString& name);

struct Grenzen {
  qint64 eintraege = 500'000;
  qint64 gesamt = qint64(16) * 1024 * 1024 * 1024;  // all entries unpacked together
};

class Leser {
 public:
  struct Eintrag {
    qint64 index = 0;
    QString name;          // as stored
    bool ordner = false;   // a directory entry
    bool regulaer = true;  // a regular file or a directory; false for links and devices
    // As the central directory states them. Reading never yields more than `groesse`: an entry
    // that unpacks to more is damaged.
    qint64 groesse = 0;
    qint64 gepackt = 0;
  };

  // Throws Fehler: kein_zip for a file that is no ZIP, datei when it cannot be opened,
  // zu_gross for too many entries.
  explicit Leser(const QString& pfad, Grenzen grenzen = {});
  ~Leser();
  Leser(const Leser&) = delete;
  Leser& operator=(const Leser&) = delete;

  const std::vector<Eintrag>& eintraege() const { return _eintraege; }
  std::optional<qint64> finden(const QString& name) const;

  // The whole entry, at most `hoechstens` bytes (zu_gross beyond); the CRC is checked.
  QByteArray lesen(qint64 index, qint64 hoechstens);
  // Streams the entry into the file `ziel` (created or replaced); the CRC is checked. A write
  // that fails on a full disk throws Fehler::Art::voll.
  void nach_datei(qint64 index, const QString& ziel);
  // Reads the entry to its end without keeping it, for the CRC check alone.
  void pruefen(qint64 index);

 private:
  qint64 angegeben(qint64 index) const;

  struct Innen;
  std::unique_ptr<Innen> _innen;
  std::vector<Eintrag> _eintraege;
};

class Schreiber {
 public:
  // Creates or truncates the archive at `pfad`; libzip writes it at schliessen().
  explicit Schreiber(const QString& pfad);
  ~Schreiber();  // without schliessen(): nothing is written
  Schreiber(const Schreiber&) = delete;
  Schreiber& operator=(const Schreiber&) = delete;

  void daten(const QString& name, const QByteArray& inhalt);
  // The file is read when the archive is written; a caller that wants unreadable files left
  // out checks them before.
  void datei(const QString& name, const QString& quelle);
  void schliessen();

 private:
  struct Innen;
  std::unique_ptr<Innen> _innen;
};

}  // namespace ziparchiv

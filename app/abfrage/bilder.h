#pragma once
// The product image cache: small preview files in the folder "bilder" of the data folder,
// one per image address, fetched once, shrunk to preview size, the folder capped in size.
// Nothing here throws: a missing preview is a matter of looks, never of data.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace bilder {

inline constexpr qint64 HOECHSTENS_BYTES = 3145728;   // largest download accepted
inline constexpr int KANTENLAENGE = 320;              // longest edge of a preview, pixels
inline constexpr qint64 CACHE_MAX_BYTES = 67108864;   // size limit of the folder
inline constexpr qint64 GROSS_UEBER_BYTES = 122880;   // files above this size count as large
inline constexpr int JPEG_QUALITAET = 84;

// The extensions looked for in an address, in this order.
const QStringList& ERLAUBT();

// The cache folder, created when missing.
QString ordner();

// The file name of an address: 20 hex characters of its SHA-1 plus ".png" or ".jpg".
// Depends on the address alone, so the same address always gives the same file.
QString dateiname(const QString& adresse);

// The cached file of the address when it exists and is not empty.
std::optional<QString> vorhanden(const QString& adresse);

// Fetches the image once (blocking, up to `zeitgrenze` seconds) and returns the cached
// preview; none for anything but an absolute http(s) address, a network failure, an
// answer that is not an image or larger than HOECHSTENS_BYTES, or bytes that do not decode.
std::optional<QString> holen(const QString& adresse, int zeitgrenze = 8);

// The first half of holen: fetches the image (blocking) and returns the preview as the cache
// file of the address would hold it, shrunk and encoded; empty on any failure. It touches
// neither the folder nor the store, so it may run on any thread.
QByteArray vorschau_laden(const QString& adresse, int zeitgrenze = 8);

// The second half: puts a preview from vorschau_laden into the cache under the address's
// file name and trims the folder; the path, or none when it could not be written.
std::optional<QString> ablegen(const QString& adresse, const QByteArray& vorschau);

struct Bereinigung {
  qint64 vorher = 0;   // bytes before
  qint64 nachher = 0;  // bytes after
  qint64 frei = 0;     // max(0, vorher - nachher)
  int verwaist = 0;    // files removed because no address uses them (or left-over temporaries)
};

// Keeps only the files of the given addresses, shrinks oversized ones, drops unreadable
// ones and trims the folder to `max_bytes`, oldest files first.
Bereinigung bereinigen(const QStringList& adressen, qint64 max_bytes = CACHE_MAX_BYTES);

// Deletes every entry of the folder; returns how many went.
int platz_freigeben();

}  // namespace bilder

// The image job's signal object: brings the preview back to the GUI thread.
class Bildsignale : public QObject {
  Q_OBJECT

 signals:
  void fertig(const QString& adresse, const QByteArray& vorschau);
};

// Fetches previews on the global thread pool, so that no download holds up the GUI thread:
// at most GLEICHZEITIG at a time (the pool also serves other jobs), each address once while
// it is pending. A job gets the address only; what arrives is handed out on the GUI thread
// with the sources that asked for it, and the receiver decides whether it is still wanted.
class Bildabholung : public QObject {
  Q_OBJECT

 public:
  static constexpr int GLEICHZEITIG = 2;

  explicit Bildabholung(QObject* eltern = nullptr, int zeitgrenze_s = 8);
  ~Bildabholung() override;

  // Queues the address for the source; a pending address only notes the source.
  void anfordern(const QString& adresse, qint64 artikel_id);
  // Addresses queued or on their way.
  int offen() const { return int(_wartende.size()); }

 signals:
  // `vorschau` is empty when the fetch failed.
  void angekommen(const QString& adresse, const QByteArray& vorschau, const QList<qint64>& artikel_ids);
  // After the last pending address arrived.
  void alle_da();

 private:
  struct Auftrag;

  void _weiter();
  void _fertig(const QString& adresse, const QByteArray& vorschau);

  int _zeitgrenze_s;
  std::deque<QString> _schlange;                 // not started yet, in order of asking
  std::map<QString, QList<qint64>> _wartende;    // queued or running → sources that asked
  std::map<QString, std::shared_ptr<Auftrag>> _laufend;
};

#pragma once
// The product image cache: small preview files in the folder "bilder" of the data folder,
// one per image address, fetched once, shrunk to preview size, the folder capped in size.
// Nothing here throws: a missing preview is a matter of looks, never of data.

#include <QString>
#include <QStringList>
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

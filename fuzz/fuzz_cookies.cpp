// The cookie file of a browser profile as it lies on disk (an SQLite file that anything may
// have written): the input becomes the file of a private profile folder, which is then read.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "browser.h"
#include "gemeinsam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  fuzz::warnungen_als_befund();
  static QTemporaryDir ordner;
  if (!ordner.isValid()) fuzz::befund("kein privater Ordner");
  QFile datei(QDir(ordner.path()).filePath(QStringLiteral("Cookies")));
  if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::befund("Cookie-Datei nicht schreibbar");
  datei.write(reinterpret_cast<const char*>(daten), static_cast<qint64>(groesse));
  datei.close();
  for (const auto& [shop, anzahl] : browser::_shops_aus_datei(ordner.path())) {
    FUZZ_PRUEFEN(anzahl >= 0);
    (void)shop;
  }
  return 0;
}

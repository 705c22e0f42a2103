#include "dateischreiber.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <mutex>

#include "plattform.h"

namespace dateischreiber {

namespace {

std::mutex grenze_sperre;
std::optional<qint64> grenze;

// True when the test limit lets `laenge` bytes through (and uses them up).
bool grenze_erlaubt(qint64 laenge) {
  std::lock_guard<std::mutex> sperre(grenze_sperre);
  if (!grenze) return true;
  if (*grenze < 0 || laenge > *grenze) {
    *grenze = -1;  // full stays full, even for an empty write
    return false;
  }
  *grenze -= laenge;
  return true;
}

Ergebnis voll() { return {false, true, voll_text()}; }

Ergebnis fehler(const QString& grund) { return {false, false, grund}; }

}  // namespace

QString voll_text() { return QStringLiteral("Der Datenträger ist voll."); }

Ergebnis schreiben(const QString& pfad, QByteArrayView inhalt, bool privat) {
  if (pfad.isEmpty()) return fehler(QStringLiteral("Kein Dateiname."));
  if (!grenze_erlaubt(inhalt.size())) return voll();
  const QString nativ = QDir::toNativeSeparators(QFileInfo(pfad).absoluteFilePath());
#ifdef _WIN32
  const std::string name = nativ.toStdString();  // the Windows layer takes UTF-8
#else
  const std::string name = QFile::encodeName(nativ).toStdString();
#endif
  const plattform::Schreibstand stand =
      plattform::datei_ersetzen(name, inhalt.data(), static_cast<std::size_t>(inhalt.size()), privat);
  switch (stand.art) {
    case plattform::Schreibstand::Art::ok: return {true, false, {}};
    case plattform::Schreibstand::Art::voll: return voll();
    case plattform::Schreibstand::Art::fehler: break;
  }
  return fehler(QString::fromLocal8Bit(stand.meldung));
}

Ergebnis schreiben_mit(const QString& pfad, const std::function<bool(QIODevice&)>& erzeuger, bool privat) {
  QByteArray inhalt;
  {
    QBuffer puffer(&inhalt);
    puffer.open(QIODevice::WriteOnly);
    if (!erzeuger(puffer)) return fehler(QStringLiteral("Der Inhalt der Datei konnte nicht erzeugt werden."));
  }
  return schreiben(pfad, inhalt, privat);
}

Ergebnis kopieren(const QString& quelle, const QString& ziel, bool privat) {
  QFile datei(quelle);
  if (!datei.open(QIODevice::ReadOnly)) return fehler(datei.errorString());
  const QByteArray inhalt = datei.readAll();
  if (datei.error() != QFileDevice::NoError) return fehler(datei.errorString());
  return schreiben(ziel, inhalt, privat);
}

bool platz_erschoepft(const QString& pfad) {
  constexpr qint64 FAST_VOLL_BYTES = 4 * 1024 * 1024;
  if (pfad.isEmpty()) return false;
  // The nearest folder that exists stands for a path not yet made.
  QFileInfo stelle(pfad);
  while (!stelle.exists() && !stelle.isRoot() && stelle.absolutePath() != stelle.absoluteFilePath())
    stelle = QFileInfo(stelle.absolutePath());
  const QStorageInfo platte(stelle.absoluteFilePath());
  return platte.isValid() && platte.isReady() && platte.bytesAvailable() >= 0 &&
         platte.bytesAvailable() < FAST_VOLL_BYTES;
}

void platzgrenze_fuer_tests(std::optional<qint64> bytes) {
  std::lock_guard<std::mutex> sperre(grenze_sperre);
  grenze = bytes;
}

}  // namespace dateischreiber

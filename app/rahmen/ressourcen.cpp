#include "ressourcen.h"

#include "dateischreiber.h"
#include "db.h"
#include "texte.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <algorithm>

namespace ressourcen {

namespace {

// How far above the program's folder a source tree is looked for (build/, build/bin/ ...).
constexpr int QUELLBAUM_TIEFE = 4;
// An icon file holds a handful of sizes; more images than this are not read.
constexpr int ICON_BILDER_HOECHSTENS = 32;

QMutex& sperre() {
  static QMutex m;
  return m;
}

QString& festgelegt() {
  static QString pfad;
  return pfad;
}

bool ist_ordner(const QDir& ordner, const QString& name) { return QFileInfo(ordner.filePath(name)).isDir(); }

// The folder of the running program, also before an application object exists.
QString programmordner() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  const QString programm = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!programm.isEmpty()) return QFileInfo(programm).absolutePath();
  return QDir::currentPath();
}

QString logo_datei(const QDir& ordner, const QString& endung) {
  return ordner.filePath(QStringLiteral("marke_logo.") + endung);
}

// Reads the picture, every size of an icon file; an unreadable file gives a null icon
// (QIcon(pfad) would not be null).
QIcon icon_lesen(const QString& pfad) {
  QIcon icon;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return icon;
  QImageReader leser(pfad);
  const bool mehrere_groessen = leser.format() == "ico" || leser.format() == "cur";
  const int anzahl = mehrere_groessen ? std::clamp(leser.imageCount(), 1, ICON_BILDER_HOECHSTENS) : 1;
  for (int i = 0; i < anzahl; ++i) {
    if (i > 0 && !leser.jumpToNextImage()) break;
    QImage bild;
    if (!leser.read(&bild)) break;
    icon.addPixmap(QPixmap::fromImage(bild));
  }
  return icon;
}

}  // namespace

void basis_setzen(const QString& pfad) {
  QMutexLocker halt(&sperre());
  festgelegt() = pfad.isEmpty() ? QString() : QDir(pfad).absolutePath();
}

QString basis_fuer(const QString& programmordner) {
  const QDir start(programmordner);
  if (ist_ordner(start, QStringLiteral("assets")) || ist_ordner(start, QStringLiteral("app/sprachen")))
    return start.absolutePath();
  QDir oben = start;
  for (int i = 0; i < QUELLBAUM_TIEFE && oben.cdUp(); ++i)
    if (ist_ordner(oben, QStringLiteral("app/sprachen"))) return oben.absolutePath();
  return start.absolutePath();
}

QString basis() {
  {
    QMutexLocker halt(&sperre());
    if (!festgelegt().isEmpty()) return festgelegt();
  }
  return basis_fuer(programmordner());
}

QString pfad_aus(const QStringList& teile) {
  QString ergebnis = basis();
  for (const QString& teil : teile) ergebnis = QDir(ergebnis).filePath(teil);
  return ergebnis;
}

QString logo_endung(const QString& content_type) {
  const QString art = texte::klein(texte::trimmen(content_type.section(QLatin1Char(';'), 0, 0)));
  if (art == QLatin1String("image/png")) return QStringLiteral("png");
  if (art == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
  if (art == QLatin1String("image/webp")) return QStringLiteral("webp");
  if (art == QLatin1String("image/x-icon") || art == QLatin1String("image/vnd.microsoft.icon"))
    return QStringLiteral("ico");
  return {};
}

std::optional<QString> logo_cache_suchen() {
  const QString ordner = db::data_dir();
  if (ordner.isEmpty()) return std::nullopt;
  const QDir dir(ordner);
  for (const char* endung : LOGO_ENDUNGEN) {
    const QFileInfo datei(logo_datei(dir, QString::fromLatin1(endung)));
    if (datei.isFile() && datei.size() > 0) return datei.filePath();
  }
  return std::nullopt;
}

std::optional<QString> logo_speichern(const QByteArray& daten, const QString& content_type) {
  const QString endung = logo_endung(content_type);
  if (endung.isEmpty() || daten.isEmpty()) return std::nullopt;
  const QString ordner = db::data_dir();
  if (ordner.isEmpty()) return std::nullopt;
  const QDir dir(ordner);
  const QString ziel = logo_datei(dir, endung);

  // Complete under a temporary name first: an interrupted or failed write keeps the cached logo.
  if (!dateischreiber::schreiben(ziel, daten)) return std::nullopt;

  for (const char* andere : LOGO_ENDUNGEN) {
    const QString name = QString::fromLatin1(andere);
    if (name != endung) QFile::remove(logo_datei(dir, name));
  }
  return ziel;
}

QIcon programm_icon() {
  if (const auto logo = logo_cache_suchen()) {
    QIcon icon = icon_lesen(*logo);
    if (!icon.isNull()) return icon;
  }
  for (const char* name : {"lumeranthe.ico", "lumeranthe.png"}) {
    const QString datei = pfad("assets", name);
    if (QFileInfo::exists(datei)) return QIcon(datei);
  }
  return QIcon();
}

}  // namespace ressourcen

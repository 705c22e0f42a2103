// The storage overview: sizes of the data folders and their parts.

#include "speicher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace {

QString normal(const QString& pfad) { return QDir::cleanPath(QFileInfo(pfad).absoluteFilePath()); }

}  // namespace

namespace speicher {

qint64 pfadgroesse(const QString& pfad) {
  if (pfad.isEmpty()) return 0;
  const QFileInfo info(pfad);
  if (!info.exists()) return 0;
  if (!info.isDir()) return std::max<qint64>(info.size(), 0);
  qint64 summe = 0;
  // Without FollowSymlinks the walk never enters a linked folder; NoSymLinks leaves out
  // linked files and folders alike, so nothing outside the tree is counted.
  QDirIterator lauf(pfad, QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot |
                              QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
  while (lauf.hasNext()) {
    const QFileInfo datei = lauf.nextFileInfo();
    if (datei.isSymLink() || !datei.isFile()) continue;
    summe += std::max<qint64>(datei.size(), 0);
  }
  return summe;
}

QString lesbar(std::optional<qint64> anzahl) {
  double wert = static_cast<double>(std::max<qint64>(anzahl.value_or(0), 0));
  static const char* const einheiten[] = {"B", "KB", "MB", "GB"};
  for (int i = 0;; ++i) {
    if (wert < 1024.0 || i == 3)
      return zahltext::fest(wert, i < 2 ? 0 : 1) + u' ' + QString::fromLatin1(einheiten[i]);
    wert /= 1024.0;
  }
}

Speicherstand stand(Datenbank& db) {
  Speicherstand stand;
  const QString daten = db::data_dir();
  const QString lokal = db::lokal_dir();
  stand.datenordner = normal(daten);
  stand.gesamt = pfadgroesse(daten);
  if (normal(daten).compare(normal(lokal), Qt::CaseInsensitive) != 0) stand.gesamt += pfadgroesse(lokal);

  for (const QString& endung : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
    stand.datenbank += pfadgroesse(db.pfad + endung);

  const QDir ordner(daten);
  stand.preisbelege = pfadgroesse(ordner.filePath(u"preisbelege"_s));
  stand.produktbilder = pfadgroesse(ordner.filePath(u"bilder"_s));
  stand.sicherungen = pfadgroesse(ordner.filePath(u"sicherungen"_s));

  // profile() hands out plain folder names only, so joining them stays inside the data folder.
  QStringList profilordner;
  for (const Zeile& profil : db.profile()) {
    QString name = profil.text(u"ordner"_s);
    if (name.isEmpty()) name = u"browser"_s;
    if (!profilordner.contains(name)) profilordner << name;
  }
  if (!profilordner.contains(u"browser"_s)) profilordner << u"browser"_s;

  qint64 browser = 0;
  for (const QString& name : profilordner) {
    const QString pfad = ordner.filePath(name);
    browser += pfadgroesse(pfad);
    // A linked cache folder was left out of the walk above, so it is no part of it either.
    const QString cache = QDir(pfad).filePath(u"cache"_s);
    if (!QFileInfo(cache).isSymLink()) stand.browser_cache += pfadgroesse(cache);
  }
  stand.browser_dauerhaft = std::max<qint64>(browser - stand.browser_cache, 0);

  stand.sonstiges = std::max<qint64>(
      stand.gesamt - (stand.datenbank + stand.preisbelege + stand.produktbilder + stand.sicherungen + browser), 0);
  return stand;
}

}  // namespace speicher

#include "rewe_diag.h"

#include "db.h"

#include <QDir>
#include <QFile>

namespace marktsuche {

void _rewe_diag(const QString& text) {
  try {
    const QDir ordner(db::data_dir());
    // The user switches the log on by hand; the program never creates the switch.
    if (!QFile::exists(ordner.filePath(QStringLiteral("rewe_diag_an.txt")))) return;
    QFile datei(ordner.filePath(QStringLiteral("rewe_diag.txt")));
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    datei.write((text + QLatin1Char('\n')).toUtf8());
  } catch (...) {
    // Diagnostics never disturb a search.
  }
}

}  // namespace marktsuche

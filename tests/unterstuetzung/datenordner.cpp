#include "unterstuetzung/datenordner.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include "db.h"

TestDatenordner::TestDatenordner() {
  const std::pair<const char*, QString> belegung[] = {
      {"APPDATA", appdata()}, {"LOCALAPPDATA", localappdata()}, {"HOME", home()}, {"TMPDIR", tmp()}};
  for (const auto& [name, pfad] : belegung) {
    QDir().mkpath(pfad);
    _vorher[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, QFile::encodeName(pfad));
  }
}

TestDatenordner::~TestDatenordner() {
  for (const auto& [name, wert] : _vorher) {
    if (wert)
      qputenv(name.constData(), *wert);
    else
      qunsetenv(name.constData());
  }
}

bool TestDatenordner::store_entfernen() {
  const QDir daten(db::data_dir());
  bool alle = true;
  for (const QString& name : daten.entryList({QStringLiteral("lumeranthe.db*")}, QDir::Files))
    alle = QFile::remove(daten.filePath(name)) && alle;
  return alle;
}

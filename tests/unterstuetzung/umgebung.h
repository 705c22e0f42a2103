#pragma once
// Sets (or with nullopt removes) one environment variable for the object's life.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

class Umgebung {
 public:
  Umgebung(const char* name, const std::optional<QString>& wert) : _name(name) {
    if (qEnvironmentVariableIsSet(name)) _vorher = qgetenv(name);
    if (wert)
      qputenv(name, QFile::encodeName(*wert));
    else
      qunsetenv(name);
  }
  ~Umgebung() {
    if (_vorher)
      qputenv(_name.constData(), *_vorher);
    else
      qunsetenv(_name.constData());
  }
  Umgebung(const Umgebung&) = delete;
  Umgebung& operator=(const Umgebung&) = delete;

 private:
  QByteArray _name;
  std::optional<QByteArray> _vorher;
};

#pragma once
// A private data folder per test: APPDATA, LOCALAPPDATA, HOME and TMPDIR point into one
// temporary folder for the object's life and are restored afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>

class TestDatenordner {
 public:
  TestDatenordner();
  ~TestDatenordner();
  TestDatenordner(const TestDatenordner&) = delete;
  TestDatenordner& operator=(const TestDatenordner&) = delete;

  QString wurzel() const { return _ordner.path(); }
  QString appdata() const { return _ordner.path() + QStringLiteral("/appdata"); }
  QString localappdata() const { return _ordner.path() + QStringLiteral("/localappdata"); }
  QString home() const { return _ordner.path() + QStringLiteral("/home"); }
  QString tmp() const { return _ordner.path() + QStringLiteral("/tmp"); }
  // Removes the store file and its journal files from the data folder, so that the next
  // window starts on a fresh store; false when one could not be removed.
  static bool store_entfernen();

 private:
  QTemporaryDir _ordner;
  std::map<QByteArray, std::optional<QByteArray>> _vorher;
};

#pragma once
// A small file system that runs full for real: a tmpfs of `kib` KiB mounted on a private
// folder for the object's life. Mounting needs root; without it `bereit()` is false and a test
// falls back on the file writer's limit (dateischreiber::platzgrenze_fuer_tests).

#include <QString>
#include <QTemporaryDir>

class KleinerDatentraeger {
 public:
  explicit KleinerDatentraeger(int kib);
  ~KleinerDatentraeger();
  KleinerDatentraeger(const KleinerDatentraeger&) = delete;
  KleinerDatentraeger& operator=(const KleinerDatentraeger&) = delete;

  bool bereit() const { return _bereit; }
  QString pfad() const { return _ordner.path(); }
  // Fills what is left with a ballast file, so the next write of any size fails.
  bool auffuellen();

 private:
  QTemporaryDir _ordner;
  bool _bereit = false;
};

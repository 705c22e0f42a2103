#pragma once
// Runs the built program as a separate process on a test's private data folder, headless,
// with a private runtime folder for the single-instance mark.

#include <QString>
#include <QStringList>

class TestDatenordner;

struct Programmlauf {
  bool beendet = false;  // by itself, within the cap
  int code = -1;
  QString ausgabe;       // standard output
};

// Web-engine flags of this process are handed on, completed like the in-process harness does.
Programmlauf programm_starten(const TestDatenordner& ordner, const QString& laufzeit, const QStringList& argumente,
                              int cap_ms = 90000);

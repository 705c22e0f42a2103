#pragma once
// Runs the built program as a separate process on a test's private data folder, headless,
// with a private runtime folder.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

class TestDatenordner;

struct Programmlauf {
  bool beendet = false;  // by itself, within the cap
  int code = -1;
  QString ausgabe;       // standard output
};

// Changes on top of the environment the helpers set: a value sets the variable, nullopt
// removes it.
using Umgebungsaenderungen = std::map<QString, std::optional<QString>>;

// Web-engine flags of this process are handed on, completed like the in-process harness does.
Programmlauf programm_starten(const TestDatenordner& ordner, const QString& laufzeit, const QStringList& argumente,
                              int cap_ms = 90000, const Umgebungsaenderungen& aenderungen = {});

// The same environment, but returns as soon as the program runs (null when it did not
// start); the caller ends it.
std::unique_ptr<QProcess> programm_oeffnen(const TestDatenordner& ordner, const QString& laufzeit,
                                           const QStringList& argumente, const Umgebungsaenderungen& aenderungen = {});

#pragma once
// Shared by the fuzz targets: the input as texts, and a check that ends the run with a
// finding. A warning from Qt (a pattern that failed to match, say) is a finding too.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

[[noreturn]] inline void befund(const char* was) {
  std::fprintf(stderr, "Befund: %s\n", was);
  std::abort();
}

#define FUZZ_PRUEFEN(bedingung)                   \
  do {                                            \
    if (!(bedingung)) ::fuzz::befund(#bedingung); \
  } while (false)

inline void warnungen_als_befund() {
  static const bool einmal = [] {
    qInstallMessageHandler([](QtMsgType art, const QMessageLogContext&, const QString& text) {
      if (art == QtDebugMsg || art == QtInfoMsg) return;
      std::fprintf(stderr, "Qt: %s\n", qPrintable(text));
      befund("Qt-Warnung");
    });
    return true;
  }();
  (void)einmal;
}

// The input cut at NUL bytes into `anzahl` UTF-8 texts; missing parts are empty.
inline std::vector<QString> teile(const uint8_t* daten, size_t groesse, int anzahl) {
  std::vector<QString> aus;
  const char* anfang = reinterpret_cast<const char*>(daten);
  const char* ende = anfang + groesse;
  for (int i = 0; i < anzahl; ++i) {
    const char* grenze = anfang;
    while (grenze < ende && (*grenze != '\0' || i + 1 == anzahl)) ++grenze;
    aus.push_back(QString::fromUtf8(anfang, grenze - anfang));
    anfang = grenze < ende ? grenze + 1 : ende;
  }
  return aus;
}

}  // namespace fuzz

#pragma once
// Shared by the benchmarks of text readers: texts of a given length from a repeated piece, and
// the time per MB of a reader at 100 kB and at 1 MB. A linear reader shows about the same
// figure at both sizes; a quadratic one about ten times more at 1 MB.

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

#include "zahltext.h"

namespace textmessung {

inline constexpr qsizetype KLEIN = 100 * 1000;
inline constexpr qsizetype GROSS = 1000 * 1000;
inline constexpr double MESSZEIT_MS = 300.0;  // repeated until at least this long, for steady figures

inline QString wiederholt(const std::function<QString(int)>& stueck, qsizetype laenge) {
  QString text;
  text.reserve(laenge + 200);
  for (int i = 0; text.size() < laenge; ++i) text += stueck(i);
  text.truncate(laenge);
  return text;
}

// Runs `lesen` until MESSZEIT_MS has passed; the figure is per MB of `text`. What `lesen`
// returns is summed so that the work cannot be optimised away.
inline double ms_je_mb(const QString& text, const std::function<double(const QString&)>& lesen) {
  QElapsedTimer uhr;
  uhr.start();
  int laeufe = 0;
  double summe = 0.0;
  do {
    summe += lesen(text);
    ++laeufe;
  } while (static_cast<double>(uhr.nsecsElapsed()) / 1e6 < MESSZEIT_MS);
  if (summe < 0) std::printf("?");
  const double ms = static_cast<double>(uhr.nsecsElapsed()) / 1e6 / laeufe;
  return ms / (static_cast<double>(text.size()) / 1e6);
}

// One line: the shape's name, ms per MB at both sizes and their ratio.
inline void zeile(const char* name, const std::function<QString(int)>& stueck,
                  const std::function<double(const QString&)>& lesen) {
  const double klein = ms_je_mb(wiederholt(stueck, KLEIN), lesen);
  const double gross = ms_je_mb(wiederholt(stueck, GROSS), lesen);
  std::printf("%-28s %14s %14s %8s\n", name, qPrintable(zahltext::fest(klein, 1)), qPrintable(zahltext::fest(gross, 1)),
              qPrintable(zahltext::fest(gross / klein, 2)));
}

}  // namespace textmessung

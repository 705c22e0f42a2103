#include "grundlagen/zahltext.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zahltext {

QString fest(double wert, int stellen) {
  if (stellen < 0) stellen = 0;
  int n = std::snprintf(nullptr, 0, "%.*f", stellen, wert);
  std::vector<char> puffer(static_cast<size_t>(n) + 1);
  std::snprintf(puffer.data(), puffer.size(), "%.*f", stellen, wert);
  return QString::fromLatin1(puffer.data(), n);
}

QString allgemein(double wert, int signifikant) {
  if (signifikant < 1) signifikant = 1;
  char puffer[64];
  int n = std::snprintf(puffer, sizeof puffer, "%.*g", signifikant, wert);
  return QString::fromLatin1(puffer, n);
}

double runden(double wert, int stellen) {
  if (!std::isfinite(wert)) return wert;
  // The decimal text is the correctly rounded value (ties to even); reading it back gives
  // the nearest double, as a rounding to decimal places should.
  const QByteArray text = fest(wert, stellen).toLatin1();
  double ergebnis = std::strtod(text.constData(), nullptr);
  if (ergebnis == 0.0) ergebnis = std::copysign(0.0, wert);
  return ergebnis;
}

double runden_ganz(double wert) {
  if (!std::isfinite(wert)) return wert;
  return runden(wert, 0);
}

std::optional<double> lesen(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  char* ende = nullptr;
  double wert = std::strtod(latin.constData(), &ende);
  if (ende != latin.constData() + latin.size()) return std::nullopt;
  if (!std::isfinite(wert)) return std::nullopt;
  return wert;
}

}  // namespace zahltext

#include "zahltext.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

// std::to_chars/std::from_chars instead of snprintf/strtod: the same correctly rounded
// results, but never the decimal comma that the C library takes from the user's locale
// (the Qt application object adopts it on start).

namespace zahltext {

namespace {

QString formatiert(double wert, std::chars_format art, int genauigkeit) {
  // Fixed-point text of a large double needs up to ~310 digits plus the fraction.
  std::vector<char> puffer(static_cast<size_t>(genauigkeit) + 400);
  const std::to_chars_result ergebnis =
      std::to_chars(puffer.data(), puffer.data() + puffer.size(), wert, art, genauigkeit);
  if (ergebnis.ec != std::errc()) return QString();
  return QString::fromLatin1(puffer.data(), ergebnis.ptr - puffer.data());
}

// Decimal order of magnitude of a well-formed number text without sign, so that an
// out-of-range result can be told apart: > 0 overflow, otherwise underflow.
long long groessenordnung(const QByteArray& text) {
  const qsizetype e_pos = std::max(text.indexOf('e'), text.indexOf('E'));
  const QByteArray mantisse = e_pos >= 0 ? text.left(e_pos) : text;
  long long exponent = 0;
  if (e_pos >= 0) {
    const QByteArray teil = text.mid(e_pos + 1);
    // Exponent digits beyond any sensible size only need their sign to decide.
    bool ok = false;
    exponent = teil.toLongLong(&ok);
    if (!ok) exponent = teil.startsWith('-') ? -1'000'000'000LL : 1'000'000'000LL;
  }
  const qsizetype punkt = mantisse.indexOf('.');
  const QByteArray ganz = punkt >= 0 ? mantisse.left(punkt) : mantisse;
  const QByteArray bruch = punkt >= 0 ? mantisse.mid(punkt + 1) : QByteArray();
  qsizetype fuehrend = 0;
  while (fuehrend < ganz.size() && ganz[fuehrend] == '0') ++fuehrend;
  if (fuehrend < ganz.size()) return exponent + (ganz.size() - fuehrend);
  qsizetype nullen = 0;
  while (nullen < bruch.size() && bruch[nullen] == '0') ++nullen;
  return exponent - nullen;
}

}  // namespace

QString fest(double wert, int stellen) {
  if (stellen < 0) stellen = 0;
  return formatiert(wert, std::chars_format::fixed, stellen);
}

QString allgemein(double wert, int signifikant) {
  if (signifikant < 1) signifikant = 1;
  return formatiert(wert, std::chars_format::general, signifikant);
}

double runden(double wert, int stellen) {
  if (!std::isfinite(wert)) return wert;
  // The decimal text is the correctly rounded value (ties to even); reading it back gives
  // the nearest double, as a rounding to decimal places should.
  const QByteArray text = fest(wert, stellen).toLatin1();
  double ergebnis = 0.0;
  std::from_chars(text.constData(), text.constData() + text.size(), ergebnis);
  if (ergebnis == 0.0) ergebnis = std::copysign(0.0, wert);
  return ergebnis;
}

double runden_ganz(double wert) {
  if (!std::isfinite(wert)) return wert;
  return runden(wert, 0);
}

std::optional<double> lesen(const QString& text) {
  // [0-9] and an anchored pattern: only ASCII digits, and no line break before the end.
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
  if (!form.match(text).hasMatch()) return std::nullopt;
  QByteArray latin = text.toLatin1();
  const bool negativ = latin.startsWith('-');
  if (latin.startsWith('+') || negativ) latin.remove(0, 1);
  double wert = 0.0;
  const std::from_chars_result ergebnis =
      std::from_chars(latin.constData(), latin.constData() + latin.size(), wert, std::chars_format::general);
  if (ergebnis.ec == std::errc::result_out_of_range) {
    if (groessenordnung(latin) > 0) return std::nullopt;  // beyond the largest double
    wert = 0.0;                                           // below the smallest: zero, as strtod
  } else if (ergebnis.ec != std::errc() || ergebnis.ptr != latin.constData() + latin.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(wert)) return std::nullopt;
  return negativ ? -wert : wert;
}

QString tausender(qint64 zahl) {
  QString text = QString::number(zahl);
  const qsizetype anfang = zahl < 0 ? 1 : 0;
  for (qsizetype i = text.size() - 3; i > anfang; i -= 3) text.insert(i, u'.');
  return text;
}

QString prozent_de(std::optional<double> wert, bool mit_vorzeichen) {
  if (!wert || !std::isfinite(*wert)) return QStringLiteral("—");
  // Fixed-point text from the binary value (halves to even); a value that rounds to zero from
  // below keeps its minus, as the C library writes it.
  QString text = fest(*wert, 1);
  if (mit_vorzeichen && !text.startsWith(u'-')) text.prepend(u'+');
  text.replace(u'.', u',');
  text.replace(u'-', QChar(0x2212));
  return text + QStringLiteral(" %");
}

}  // namespace zahltext

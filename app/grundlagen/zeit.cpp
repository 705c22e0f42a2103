#include "zeit.h"

#include <QRegularExpression>
#include <atomic>
#include <limits>

namespace zeit {

namespace {

// Seconds since the epoch of the fixed clock; FREI when the system clock runs.
constexpr qint64 FREI = std::numeric_limits<qint64>::min();
std::atomic<qint64> gestellt{FREI};

QString zwei(int zahl) { return QString::number(zahl).rightJustified(2, QLatin1Char('0')); }

}  // namespace

QString stempel(const QDateTime& zeitpunkt) {
  if (!zeitpunkt.isValid()) return QString();
  const QDateTime ort = zeitpunkt.toLocalTime();
  const QDate d = ort.date();
  const QTime t = ort.time();
  return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
         zwei(d.month()) + QLatin1Char('-') + zwei(d.day()) + QLatin1Char('T') + zwei(t.hour()) +
         QLatin1Char(':') + zwei(t.minute()) + QLatin1Char(':') + zwei(t.second());
}

QDateTime jetzt() {
  const qint64 fest = gestellt.load(std::memory_order_acquire);
  // From whole seconds since the epoch: milliseconds gone, and correct across DST changes.
  const qint64 sekunden = fest != FREI ? fest : QDateTime::currentSecsSinceEpoch();
  return QDateTime::fromSecsSinceEpoch(sekunden, Qt::LocalTime);
}

QDate heute() { return jetzt().date(); }

QString jetzt_text() { return stempel(jetzt()); }

void uhr_stellen(const QDateTime& zeitpunkt) {
  if (!zeitpunkt.isValid()) {
    uhr_freigeben();
    return;
  }
  gestellt.store(zeitpunkt.toSecsSinceEpoch(), std::memory_order_release);
}

void uhr_weiter(qint64 sekunden) {
  qint64 alt = gestellt.load(std::memory_order_acquire);
  while (alt != FREI && !gestellt.compare_exchange_weak(alt, alt + sekunden, std::memory_order_acq_rel)) {
  }
}

void uhr_freigeben() { gestellt.store(FREI, std::memory_order_release); }

std::optional<QDateTime> lesen(const QString& text) {
  // [0-9] rather than \d: only ASCII digits belong to a stamp.
  static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
      "([0-9]{4})-([0-9]{2})-([0-9]{2})"
      "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]+)?)?)?")));
  const QRegularExpressionMatch treffer = form.match(text);
  if (!treffer.hasMatch()) return std::nullopt;
  const QDate datum(treffer.captured(1).toInt(), treffer.captured(2).toInt(), treffer.captured(3).toInt());
  if (!datum.isValid()) return std::nullopt;
  const int stunde = treffer.hasCaptured(4) ? treffer.captured(4).toInt() : 0;
  const int minute = treffer.hasCaptured(5) ? treffer.captured(5).toInt() : 0;
  const int sekunde = treffer.hasCaptured(6) ? treffer.captured(6).toInt() : 0;
  if (stunde > 23 || minute > 59 || sekunde > 59) return std::nullopt;
  const QDateTime ergebnis(datum, QTime(stunde, minute, sekunde), Qt::LocalTime);
  if (!ergebnis.isValid()) return std::nullopt;
  return ergebnis;
}

QString anzeige(const QDateTime& zeitpunkt) {
  if (!zeitpunkt.isValid()) return QString();
  const QDateTime ort = zeitpunkt.toLocalTime();
  const QDate d = ort.date();
  const QTime t = ort.time();
  return zwei(d.day()) + QLatin1Char('.') + zwei(d.month()) + QLatin1Char('.') +
         QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char(' ') +
         zwei(t.hour()) + QLatin1Char(':') + zwei(t.minute());
}

QString anzeige_text(const QString& text) {
  const std::optional<QDateTime> zeitpunkt = lesen(text);
  return zeitpunkt ? anzeige(*zeitpunkt) : text;
}

}  // namespace zeit

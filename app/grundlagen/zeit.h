#pragma once
// The stored time stamp (local time to the second, "2026-03-01T14:05:09"), its strict
// reading, the German display form, and the one clock of the program, which tests can set.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zeit {

// "yyyy-MM-ddTHH:mm:ss" in local time; empty for an invalid value.
QString stempel(const QDateTime& zeitpunkt);

// The clock: local time, whole seconds. Safe to call from any thread.
QDateTime jetzt();
QDate heute();
QString jetzt_text();  // stempel(jetzt())

// For tests: a fixed time that jetzt() returns until released (milliseconds dropped).
// An invalid value releases the clock.
void uhr_stellen(const QDateTime& zeitpunkt);
// Moves a fixed clock on by whole seconds; without a fixed clock it does nothing.
void uhr_weiter(qint64 sekunden);
void uhr_freigeben();

// Strict reading of the stored forms: "YYYY-MM-DDTHH:MM:SS" (also with a space for "T"),
// with an optional fraction of seconds (dropped), "YYYY-MM-DDTHH:MM" and "YYYY-MM-DD"
// (midnight). Anything else — other text around it, a zone, an impossible date or time,
// a local time skipped when summer time begins — gives no value.
std::optional<QDateTime> lesen(const QString& text);

// "dd.MM.yyyy HH:mm" in local time; empty for an invalid value.
QString anzeige(const QDateTime& zeitpunkt);
// A stored stamp in display form, or the text unchanged when it is no stamp.
QString anzeige_text(const QString& stempel);

}  // namespace zeit

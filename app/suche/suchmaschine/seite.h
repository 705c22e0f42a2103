#pragma once
// The engine's lowest layer: pages fetched as text over plain HTTP(S), with a desktop
// browser's headers and the consent cookies of common cookie banners, retried once on server
// errors, capped in size, and decoded by a fallback chain of charsets. A parallel fetch under
// an overall deadline never waits for late answers.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace suchmaschine {

// Name-value pairs in sending order (headers, cookies).
using Paare = std::vector<std::pair<QString, QString>>;

// Sets `name` to `wert`: in place when the name is there already, else at the end.
void paar_setzen(Paare& paare, const QString& name, const QString& wert);

}  // namespace suchmaschine

namespace suchmaschine::seite {

inline constexpr qint64 MAX_BYTES = 1'500'000;  // the body read, and the decoded text
inline constexpr double ZEITSPERRE = 8.0;       // seconds per connect and per read

const Paare& BASIS_KOPF();
const Paare& ALLGEMEINE_ZUSTIMMUNG();

// The page as text, or none when every attempt failed. A status below 500 ends at once,
// server errors and network failures try again (`versuche` attempts, at least one). Only
// absolute http and https addresses are fetched, redirects included.
std::optional<QString> holen(const QString& url, double timeout = ZEITSPERRE, const Paare& cookies = {},
                             const Paare& kopf_extra = {}, bool mit_zustimmung = true, int versuche = 2);

struct Auftrag {
  QString url;
  std::optional<Paare> cookies;
};

// Fetches all jobs on `worker` threads and returns the non-empty pages by address. Collecting
// ends at the deadline (`gesamt` seconds, else 2 × timeout + 5), or after the finished job on
// which `abbruch` says stop; late jobs are abandoned. `abbruch` may be called from any thread.
std::map<QString, QString> holen_viele(const std::vector<Auftrag>& auftraege, double timeout = ZEITSPERRE,
                                       int worker = 12, const std::function<bool()>& abbruch = {},
                                       std::optional<double> gesamt = std::nullopt);

// The body as text: the charset named in the Content-Type, else UTF-8, windows-1252 or
// Latin-1, whichever the decoder knows first; invalid bytes become U+FFFD.
QString dekodieren(const QByteArray& koerper, const QString& inhaltstyp);

}  // namespace suchmaschine::seite

#pragma once
// The supermarket chain's product search over plain HTTPS: its shop page cannot be read in
// the embedded browser, so the server-rendered product list is fetched with a desktop
// browser's request headers and its tiles are parsed. Prices come only with the chain's
// market cookies. Holds no state; blocking, callable from any thread.

#include "markttreffer.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace rewe_http {

inline constexpr qint64 MAX = 2000000;       // body bytes read, and produced by decompressing
inline constexpr int TIMEOUT_MS = 12000;     // the whole request
inline constexpr int GRENZE = 40;            // hits handed back by suche

// Cookie name → value, sent in this order.
using Cookies = std::vector<std::pair<QString, QString>>;

// The request headers in their sending order (without the cookie header).
const std::vector<std::pair<QString, QString>>& KOPF();

// The search address with the trimmed term form-encoded in place of "{suche}".
QString such_url(const QString& begriff);
// Replaces the search address template ("{suche}" for the term); "" restores the chain's own.
// For tests against a loopback server.
void such_url_setzen(const QString& vorlage);

// The first `grenze` hits for the term; empty for a blank term (no request) and on every
// failure, a blocked request (403) included. Never throws.
std::vector<Markttreffer> suche(const QString& begriff, int timeout_ms = TIMEOUT_MS, int grenze = GRENZE,
                                const std::optional<Cookies>& cookies = std::nullopt);

// Every product tile of the page, in page order.
std::vector<Markttreffer> treffer_lesen(const QString& html);

// The body decoded by its Content-Encoding value (gzip, deflate), at most MAX bytes; a body
// that does not decode, or has no known coding, as it came.
QByteArray _entpacken(const QByteArray& rohdaten, const QString& kodierung_kopf);

}  // namespace rewe_http

#pragma once
// The HTTP(S) client outside the browser: a blocking GET over libcurl with ordered headers,
// connect, read and overall time-outs, a cap on the body, redirects limited to http and
// https, and TLS verification that cannot be switched off.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace netz {

// An absolute http(s) address with a host, or nothing (blanks around it are ignored). Addresses
// from pages, files and the store reach the engine, the desktop or a request only through this:
// the desktop would also start file: and custom-scheme handlers.
std::optional<QUrl> web_adresse(const QString& text);
bool ist_webadresse(const QString& text);

struct Anfrage {
  QString url;
  // Sent in this order with exactly these values; nothing is added but Host (and
  // Accept-Encoding when `entpacken` is on and the caller did not pass one).
  std::vector<std::pair<QString, QString>> kopfzeilen;
  int verbindung_ms = 10000;  // connect (TCP and TLS) must be done within this
  int lesen_ms = 20000;       // no byte for this long → time-out
  int gesamt_ms = 60000;      // the whole call, redirects included
  qint64 hoechstgroesse = 20 * 1024 * 1024;  // body cap, on the wire and after decoding
  int weiterleitungen = 5;    // redirects followed at most; one more is an error
  bool entpacken = true;      // ask for gzip and deflate and hand back the decoded body
  // Past the cap: false fails the call with zu_gross; true stops reading there and hands back
  // the first `hoechstgroesse` bytes (Antwort::abgeschnitten tells).
  bool abschneiden = false;
  // Only https, for the first address and every redirect: no downgrade to plain http.
  bool nur_https = false;
  // Checked at every turn of the transfer loop; once true, the call ends with abgebrochen.
  const std::atomic<bool>* abbruch = nullptr;
  // When set, the body of a 2xx answer goes here block by block instead of into
  // Antwort::inhalt, so a large file is never held whole; the cap still holds and a block
  // past it is not handed over. Returning false ends the call with abgebrochen.
  std::function<bool(const char* daten, qsizetype laenge)> empfaenger;
};

enum class Fehler {
  keiner,
  adresse,              // not an absolute http or https address; nothing was sent
  anfrage,              // a header name or value that cannot be sent as it stands
  verbindung,           // name not resolved, connection refused or broken
  zeitueberschreitung,  // connect, read or overall time-out
  zu_gross,             // the body (or the header block) exceeds its cap
  tls,                  // handshake failed or the certificate was not trusted
  weiterleitung,        // too many redirects, or a redirect to anything but http or https
  status,               // the transfer worked but the status is not 2xx
  protokoll,            // the server's answer could not be read (bad framing, bad encoding)
  intern,               // libcurl could not be set up
  abgebrochen,          // Anfrage::abbruch was set while the call ran
};

// The short technical word for a failure ("zeitueberschreitung", "zu_gross", ...); "" for keiner.
QString fehler_text(Fehler fehler);

// The kind of a libcurl result code (a CURLcode) as this client sorts its own, for the other
// users of libcurl (the mail sender).
Fehler fehler_aus_curl(int curl_code);

struct Antwort {
  bool ok = false;  // transport success and a 2xx status
  int status = 0;   // the last response's status, kept for non-2xx answers; 0 when none came
  QByteArray inhalt;  // the (decoded) body; empty whenever the transfer itself failed
  Fehler art = Fehler::keiner;
  QString fehler;  // fehler_text(art)
  QString end_url;  // the address finally fetched, after redirects
  std::vector<std::pair<QString, QString>> kopfzeilen;  // of the last response, in order
  QString inhaltstyp;  // the last response's Content-Type, "" when absent
  bool abgeschnitten = false;  // with Anfrage::abschneiden: the body went on past the cap
};

// Blocking; callable from any thread (every call has its own handle); never throws.
Antwort holen(const Anfrage& anfrage);

// Decodes a body fetched with `entpacken` off by its Content-Encoding value: "gzip" (also
// inside a list), "deflate" as a zlib stream and else as a raw one. The output stops at
// `hoechstgroesse` bytes, and a stream cut short gives what it decoded so far. None when the
// body is not what the value claims; any other value gives the body unchanged.
std::optional<QByteArray> entpacken(const QByteArray& roh, const QString& kodierung, qint64 hoechstgroesse);

// The CA file that every later call trusts; "" means the system store. Process-wide.
void ca_datei_setzen(const QString& pfad);
QString ca_datei();

}  // namespace netz

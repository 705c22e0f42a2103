#pragma once
// What every signed vendor document shares: the strict reading of the bytes received, the
// canonical form the signature covers, base64url, the Ed25519 check against the keys built
// into the program, the fetch from the vendor server, and when a periodic check is due.
// Everything here is pure or network-only and may run on any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace signiert {

using Json = nlohmann::ordered_json;

// The vendor's signing keys: 32-byte Ed25519 public keys as 64 hexadecimal characters.
inline constexpr const char* UPDATE_PUBKEY_HEX = "938c9893fee51ef229477c24262adc32471be0afa8b38fc1f0cb862f21ca5792";
inline constexpr const char* MITTEILUNGS_PUBKEY_HEX = "6f1378b3b191171f29f0ada253e980bff243d1b0d6f3f944c3998bfd8677e528";

enum class Schluessel { update, mitteilungen };

// The key in force: the built-in one, unless a test set another ("" returns to it).
QString schluessel_hex(Schluessel schluessel);
void schluessel_setzen(Schluessel schluessel, const QString& hex);

// A checked document together with the text it arrived as: caches keep that text, never a
// re-serialised form.
struct Dokument {
  Json inhalt;
  QString text;
};

// Valid UTF-8 without a byte-order mark holding one JSON value; anything else gives none.
std::optional<Json> lesen(const QByteArray& bytes);
std::optional<Json> lesen(const QString& text);
// A document kept as received in a text, read and checked again by `pruefen` (which throws a
// Meldungsfehler to refuse it); none when the text is empty, unreadable or refused.
std::optional<Json> wieder_pruefen(const QString& text, const std::function<Json(const Json&)>& pruefen);

// The bytes the signature covers: the document without "signatur" in canonical JSON, UTF-8.
QByteArray kanonisch(const Json& dokument);

// Strict base64url: only A-Z, a-z, 0-9, "-" and "_", padding supplied here; none on any other
// character or an impossible length.
std::optional<QByteArray> b64url_lesen(const QString& text);

enum class Pruefung { gueltig, ungueltig, nicht_verfuegbar };

// Verifies "signatur" (which must already be a text) over the canonical form with the key.
Pruefung pruefen(const Json& dokument, Schluessel schluessel);

// Check helpers. Lengths count code points.
bool schluessel_genau(const Json& objekt, std::initializer_list<const char*> schluessel);
bool ist_ganzzahl(const Json& wert);  // an integer; a boolean or a fraction is none
// An integer of at least 1 (a version number), else none.
std::optional<std::uint64_t> positive_ganzzahl(const Json& wert);
bool ist_text(const Json& wert, qsizetype hoechstens = -1);
QString text(const Json& wert);  // the text of a string value, "" for anything else

// The full request address: the vendor base without trailing "/" followed by `pfad`.
QString adresse(const QString& pfad);

struct Abruf {
  QString pfad;
  int zeit_ms = 15000;  // connection attempt and each single read
  qint64 hoechstgroesse = 65536;
  bool pragma = false;  // also send "Pragma: no-cache"
  std::shared_ptr<const std::atomic<bool>> abbruch;  // set: the fetch ends at once
};

enum class Ausgang { ok, nicht_gefunden, status, unerreichbar, zu_gross };

struct Abrufergebnis {
  Ausgang ausgang = Ausgang::unerreichbar;
  int status = 0;
  QByteArray inhalt;
};

// A GET with the vendor headers, https only, no compression; blocking.
Abrufergebnis holen(const Abruf& abruf);

// The texts a kind gives for the fetch failures.
struct Abruftexte {
  QString status;        // followed by the status number and "."
  QString unerreichbar;
  QString zu_gross;
  QString kein_json;      // invalid JSON
  QString kein_utf8;      // bytes that are not UTF-8
};

// Fetch and read: none for HTTP 404, else the parsed value with its text; every failure
// throws Meldungsfehler with the kind's text.
std::optional<Dokument> laden(const Abruf& abruf, const Abruftexte& texte);

// `laden`, then the kind's content check, whose result becomes the document's content. When
// `ungueltig` is given, a failed check throws that text instead of the check's own.
std::optional<Dokument> laden_geprueft(const Abruf& abruf, const Abruftexte& texte,
                                       const std::function<Json(const Json&)>& pruefen, const QString& ungueltig = {});

// A stamp is due when it is empty, unreadable, at least `sekunden` old, or later than now
// (a clock that once ran ahead must not stop the checks until it catches up).
bool faellig(const QString& stempel, qint64 sekunden, const QDateTime& jetzt);

}  // namespace signiert

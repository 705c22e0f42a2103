/*
 * Fetches JSON documents from the vendor's server, reads them strictly and verifies their Ed25519
 * signatures. `laden` turns the outcome of `holen` into a document, nothing or an exception, and
 * `laden_geprueft` adds the check its caller hands in; `wieder_pruefen` puts a kept text through
 * such a check again. `pruefen` rebuilds the signed bytes with `kanonisch` and takes the key from
 * `schluessel_hex`. The key overrides are the only shared state, and a mutex guards them. The
 * small value helpers let a check test types before it reads.
 */
#include "signiert.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <openssl/evp.h>

#include <memory>

#include "fehler.h"
#include "jsontext.h"
#include "netz.h"
#include "programm.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace signiert {

namespace {

// A static inside the function is created on first use, and the language makes that creation
// thread-safe.
QMutex& schluessel_sperre() {
  static QMutex sperre;
  return sperre;
}

// Gives a reference to shared state, so the caller must hold `schluessel_sperre` for as long as it
// uses it.
QString& vorgabe(Schluessel schluessel) {
  static QString update;
  static QString mitteilungen;
  return schluessel == Schluessel::update ? update : mitteilungen;
}

// 64 hex digits make the 32 bytes of an Ed25519 public key. The digits are tested one by one
// because `fromHex` silently skips others and would return a shorter key.
std::optional<QByteArray> hex_lesen(const QString& hex) {
  if (hex.size() != 64) return std::nullopt;
  for (QChar z : hex)
    if (!((z >= u'0' && z <= u'9') || (z >= u'a' && z <= u'f') || (z >= u'A' && z <= u'F'))) return std::nullopt;
  return QByteArray::fromHex(hex.toLatin1());
}

// These deleters let `unique_ptr` free the OpenSSL objects on every return path.
struct PkeyLoeschen {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxLoeschen {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxLoeschen {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Asks OpenSSL for the algorithm itself, so that `pruefen` can tell a missing algorithm from a bad
// signature.
bool ed25519_vorhanden() {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxLoeschen> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  return static_cast<bool>(ctx);
}

}  // namespace

// An override wins over the built-in key. The result is a copy made under the lock, so it stays
// valid when another thread sets a new one.
QString schluessel_hex(Schluessel schluessel) {
  QMutexLocker halt(&schluessel_sperre());
  if (!vorgabe(schluessel).isEmpty()) return vorgabe(schluessel);
  return QString::fromLatin1(schluessel == Schluessel::update ? UPDATE_PUBKEY_HEX : MITTEILUNGS_PUBKEY_HEX);
}

// Takes effect from the next `schluessel_hex` call on. An empty text removes the override.
void schluessel_setzen(Schluessel schluessel, const QString& hex) {
  QMutexLocker halt(&schluessel_sperre());
  vorgabe(schluessel) = hex;
}

std::optional<Json> lesen(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
  // The decoding only serves to find bad UTF-8; the parser gets the original bytes. Stateless
  // makes a character cut off at the end an error instead of something to be continued.
  QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = dekoder.decode(bytes);
  if (dekoder.hasError()) return std::nullopt;
  (void)text;
  return jsontext::lesen(bytes);
}

std::optional<Json> lesen(const QString& text) {
  if (text.startsWith(QChar(0xFEFF))) return std::nullopt;
  return jsontext::lesen(text);
}

// For text that was kept from an earlier fetch: empty, unreadable and refused all give none, so
// the caller has one case to handle. Exceptions other than `Meldungsfehler` still pass through.
std::optional<Json> wieder_pruefen(const QString& text, const std::function<Json(const Json&)>& pruefen) {
  if (text.isEmpty()) return std::nullopt;
  const std::optional<Json> wert = lesen(text);
  if (!wert) return std::nullopt;
  try {
    return pruefen(*wert);
  } catch (const Meldungsfehler&) {
    return std::nullopt;
  }
}

// The signature cannot cover itself, so it is taken out of a copy before writing. Signer and
// verifier must arrive at the same bytes: a change in this form makes existing signatures fail.
QByteArray kanonisch(const Json& dokument) {
  Json ohne = dokument;
  if (ohne.is_object()) ohne.erase("signatur");
  const std::string utf8 = texte::nach_utf8(jsontext::kanonisch(ohne));
  return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<QByteArray> b64url_lesen(const QString& text) {
  for (QChar z : text) {
    const bool erlaubt = (z >= u'A' && z <= u'Z') || (z >= u'a' && z <= u'z') || (z >= u'0' && z <= u'9') ||
                         z == u'-' || z == u'_';
    if (!erlaubt) return std::nullopt;
  }
  // Four characters carry three bytes. A single one left over holds 6 bits, too few for a byte, so
  // no valid text has that length.
  if (text.size() % 4 == 1) return std::nullopt;
  // The padding left out in the text is put back. A 64-byte signature has 86 characters; 86 % 4 is
  // 2, so two "=" bring it to 88.
  QByteArray roh = text.toLatin1();
  while (roh.size() % 4 != 0) roh.append('=');
  const auto ergebnis = QByteArray::fromBase64Encoding(
      roh, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!ergebnis) return std::nullopt;
  return *ergebnis;
}

Pruefung pruefen(const Json& dokument, Schluessel schluessel) {
  // Asked first, so a missing algorithm is reported as such even when the document is faulty as
  // well.
  if (!ed25519_vorhanden()) return Pruefung::nicht_verfuegbar;
  if (!dokument.is_object()) return Pruefung::ungueltig;
  // `value` throws on anything but an object, hence the test before it. A missing signature
  // becomes null, then an empty text, and fails the length test.
  const auto sig = b64url_lesen(text(dokument.value("signatur", Json())));
  if (!sig || sig->size() != 64) return Pruefung::ungueltig;
  const auto roh = hex_lesen(schluessel_hex(schluessel));
  if (!roh) return Pruefung::ungueltig;
  std::unique_ptr<EVP_PKEY, PkeyLoeschen> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(roh->constData()),
      static_cast<size_t>(roh->size())));
  if (!key) return Pruefung::ungueltig;
  std::unique_ptr<EVP_MD_CTX, CtxLoeschen> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing; for the same reason the data goes in
  // with one call and not in pieces.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return Pruefung::ungueltig;
  const QByteArray daten = kanonisch(dokument);
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->constData()),
                                  static_cast<size_t>(sig->size()),
                                  reinterpret_cast<const unsigned char*>(daten.constData()),
                                  static_cast<size_t>(daten.size()));
  // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative number for other
  // errors, so only 1 may count as valid.
  return ok == 1 ? Pruefung::gueltig : Pruefung::ungueltig;
}

// Equal size plus every name present means no key is missing and none is extra, provided the list
// names no key twice. Against a, b, c an object with a, b, x has the right size but fails on c.
bool schluessel_genau(const Json& objekt, std::initializer_list<const char*> schluessel) {
  if (!objekt.is_object() || objekt.size() != schluessel.size()) return false;
  for (const char* name : schluessel)
    if (!objekt.contains(name)) return false;
  return true;
}

// True for signed and unsigned values; 1.0 and booleans are not integers here.
bool ist_ganzzahl(const Json& wert) { return wert.is_number_integer(); }

std::optional<std::uint64_t> positive_ganzzahl(const Json& wert) {
  // The parser reads every non-negative integer as unsigned; documents built in code hold signed ones.
  if (wert.is_number_unsigned()) {
    const auto zahl = wert.get<std::uint64_t>();
    return zahl >= 1 ? std::optional(zahl) : std::nullopt;
  }
  // Unsigned values also count as integers, so they had to be handled above: read as signed, one
  // beyond the signed range would turn negative.
  if (wert.is_number_integer()) {
    const auto zahl = wert.get<std::int64_t>();
    return zahl >= 1 ? std::optional(static_cast<std::uint64_t>(zahl)) : std::nullopt;
  }
  return std::nullopt;
}

// A negative `hoechstens` means no limit.
bool ist_text(const Json& wert, qsizetype hoechstens) {
  if (!wert.is_string()) return false;
  return hoechstens < 0 || texte::laenge(text(wert)) <= hoechstens;
}

// Gives an empty text for anything but a string, so callers can compare without a type error.
// Where the difference matters, they must test the type themselves.
QString text(const Json& wert) {
  return wert.is_string() ? texte::aus_utf8(wert.get_ref<const std::string&>()) : QString();
}

// Trailing slashes of the base are dropped, and `pfad` must bring its own leading one, so exactly
// one joins them.
QString adresse(const QString& pfad) {
  QString basis = programm::anbieter_url();
  while (basis.endsWith(u'/')) basis.chop(1);
  return basis + pfad;
}

Abrufergebnis holen(const Abruf& abruf) {
  netz::Anfrage anfrage;
  anfrage.url = adresse(abruf.pfad);
  anfrage.kopfzeilen = {
      {u"User-Agent"_s, QString::fromUtf8(programm::PROGRAMM) + u'/' + QString::fromUtf8(programm::VERSION)},
      {u"Accept"_s, u"application/json"_s},
      {u"Cache-Control"_s, u"no-cache"_s}};
  if (abruf.pragma) anfrage.kopfzeilen.emplace_back(u"Pragma"_s, u"no-cache"_s);
  // Nothing about this machine goes out: no compression offer, no language of the user.
  anfrage.kopfzeilen.emplace_back(u"Accept-Encoding"_s, u"identity"_s);
  anfrage.kopfzeilen.emplace_back(u"Accept-Language"_s, u"*"_s);
  anfrage.entpacken = false;
  anfrage.nur_https = true;
  // With a `zeit_ms` of 15000, connecting and each read may take 15 seconds and the whole transfer
  // 120.
  anfrage.verbindung_ms = abruf.zeit_ms;
  anfrage.lesen_ms = abruf.zeit_ms;
  // The time-out is per read; the whole transfer still has a bound.
  anfrage.gesamt_ms = abruf.zeit_ms * 8;
  anfrage.hoechstgroesse = abruf.hoechstgroesse;
  // Only a raw pointer is passed; `abruf` owns the flag and outlives the call.
  anfrage.abbruch = abruf.abbruch.get();

  const netz::Antwort antwort = netz::holen(anfrage);
  Abrufergebnis ergebnis;
  ergebnis.status = antwort.status;
  if (antwort.ok) {
    ergebnis.ausgang = Ausgang::ok;
    ergebnis.inhalt = antwort.inhalt;
  } else if (antwort.art == netz::Fehler::status) {
    // A 404 means there is no document at present, which `laden` reports as none and not as an
    // error.
    ergebnis.ausgang = antwort.status == 404 ? Ausgang::nicht_gefunden : Ausgang::status;
  } else if (antwort.art == netz::Fehler::zu_gross) {
    ergebnis.ausgang = Ausgang::zu_gross;
  } else {
    ergebnis.ausgang = Ausgang::unerreichbar;
  }
  return ergebnis;
}

std::optional<Dokument> laden(const Abruf& abruf, const Abruftexte& texte) {
  const Abrufergebnis ergebnis = holen(abruf);
  switch (ergebnis.ausgang) {
    case Ausgang::nicht_gefunden:
      return std::nullopt;
    case Ausgang::status:
      throw Meldungsfehler(texte.status + QString::number(ergebnis.status) + u'.');
    case Ausgang::unerreichbar:
      throw Meldungsfehler(texte.unerreichbar);
    case Ausgang::zu_gross:
      throw Meldungsfehler(texte.zu_gross);
    case Ausgang::ok:
      break;
  }
  // The same tests as in `lesen`, written out because bad UTF-8 and bad JSON have separate
  // messages here and the decoded text is needed for the result.
  QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = dekoder.decode(ergebnis.inhalt);
  if (dekoder.hasError() || ergebnis.inhalt.startsWith("\xEF\xBB\xBF")) throw Meldungsfehler(texte.kein_utf8);
  const auto wert = jsontext::lesen(ergebnis.inhalt);
  if (!wert) throw Meldungsfehler(texte.kein_json);
  // The text travels with the parsed value, so a caller can keep it and later give it to
  // `wieder_pruefen`.
  return Dokument{*wert, text};
}

std::optional<Dokument> laden_geprueft(const Abruf& abruf, const Abruftexte& texte,
                                       const std::function<Json(const Json&)>& pruefen, const QString& ungueltig) {
  auto dokument = laden(abruf, texte);
  if (!dokument) return std::nullopt;
  try {
    dokument->inhalt = pruefen(dokument->inhalt);
  } catch (const Meldungsfehler&) {
    // Without a text in `ungueltig` the check's own message goes on unchanged; otherwise the
    // caller's text replaces it.
    if (ungueltig.isEmpty()) throw;
    throw Meldungsfehler(ungueltig);
  }
  return dokument;
}

// Missing or unreadable stamps count as due. With 86400 seconds, a check 86399 seconds ago is not
// due and one 86400 seconds ago is.
bool faellig(const QString& stempel, qint64 sekunden, const QDateTime& jetzt) {
  const auto zuletzt = zeit::lesen(texte::trimmen(stempel));
  if (!zuletzt) return true;
  // A stamp in the future comes from a clock that was set back; without this line no check would
  // run until the clock had caught up.
  if (*zuletzt > jetzt) return true;
  return zuletzt->secsTo(jetzt) >= sekunden;
}

}  // namespace signiert

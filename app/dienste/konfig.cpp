/*
 * Fetches the signed configuration, stores its text in the settings and answers the version
 * questions from that copy. laden() only returns the fetched document; nothing changes until
 * cache_schreiben() has checked it and compared its age with the cached one. Each getter goes
 * through _cache(), which runs dokument_pruefen() again, so a stored text that fails the check
 * counts as absent. No parsed document is held in memory between calls.
 */
#include "konfig.h"

#include "db.h"
#include "fehler.h"
#include "programm.h"
#include "updater.h"

using namespace Qt::StringLiterals;

namespace konfig {

namespace {

using signiert::Json;

constexpr std::initializer_list<const char*> FELDER = {
    "schema",      "signierer", "produkt", "erstellt", "min_version", "empfohlene_version", "update_hinweis",
    "vollpaket_erlaubt", "signatur"};

// Empty without a valid cached document, which update_pflicht() treats the same as a field left
// empty: no demand.
QString feldtext(Datenbank& db, const char* schluessel) {
  const auto dokument = _cache(db);
  return dokument ? signiert::text((*dokument)[schluessel]) : QString();
}

std::optional<QDateTime> erstellt(const Json& dokument) {
  const QDateTime zeitpunkt = QDateTime::fromString(signiert::text(dokument.value("erstellt", Json())), Qt::ISODateWithMs);
  if (!zeitpunkt.isValid()) return std::nullopt;
  return zeitpunkt.toUTC();
}

}  // namespace

QString KONFIG_URL() { return signiert::adresse(u"/v1/konfig"_s); }

// The key check has to stay first: the lookups below use operator[] on a const Json, which is
// undefined for a missing key. The signature comes last, so a wrong field is reported with its own
// text.
Json dokument_pruefen(const Json& daten) {
  if (!signiert::schluessel_genau(daten, FELDER))
    throw Meldungsfehler(u"Konfigurationsdatei hat ein unbekanntes Format."_s);
  if (!signiert::ist_ganzzahl(daten["schema"]) || daten["schema"].get<long long>() != 2 ||
      signiert::text(daten["signierer"]) != u"konfigserver"_s || !daten["signierer"].is_string())
    throw Meldungsfehler(u"Konfigurationsdatei hat einen unbekannten Signierer."_s);
  if (!daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    throw Meldungsfehler(u"Konfigurationsdatei gehört nicht zu Lumeranthe."_s);
  for (const char* feld : {"min_version", "empfohlene_version", "update_hinweis", "erstellt"})
    if (!daten[feld].is_string())
      throw Meldungsfehler(u"Konfig-Feld "_s + QString::fromLatin1(feld) + u" ist ungültig."_s);
  if (!daten["vollpaket_erlaubt"].is_boolean())
    throw Meldungsfehler(u"Konfig-Feld vollpaket_erlaubt ist ungültig."_s);
  if (!signiert::ist_text(daten["signatur"], 200)) throw Meldungsfehler(u"Konfig-Signatur fehlt."_s);
  // Messages of schema 2 are checked with this same key; the signer name "konfigserver" required
  // above keeps the two kinds of document apart.
  if (signiert::pruefen(daten, signiert::Schluessel::mitteilungen) != signiert::Pruefung::gueltig)
    throw Meldungsfehler(u"Konfig-Signatur ist ungültig."_s);
  return daten;
}

std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/konfig"_s;
  abruf.zeit_ms = ZEIT_MS;
  abruf.hoechstgroesse = MAX_BYTES;
  abruf.pragma = true;
  abruf.abbruch = std::move(abbruch);
  const QString ungueltig = u"Konfigurationsdatei ist ungültig."_s;
  return signiert::laden_geprueft(abruf,
                                 {u"Konfig-Server antwortet mit Fehler "_s, u"Konfig-Server ist nicht erreichbar."_s,
                                  u"Konfigurationsdatei ist unerwartet groß."_s, ungueltig, ungueltig},
                                 dokument_pruefen, ungueltig);
}

bool cache_schreiben(Datenbank& db, const std::optional<signiert::Dokument>& dokument) {
  if (!dokument) return false;
  Json neu;
  try {
    neu = dokument_pruefen(dokument->inhalt);
  } catch (const Meldungsfehler&) {
    return false;
  }
  // A cached text that is no longer valid yields none here and so cannot block its replacement.
  if (const auto alt = _cache(db)) {
    const auto alt_zeit = erstellt(*alt);
    const auto neu_zeit = erstellt(neu);
    // Equal times pass: with a cached document of 10:00 UTC, one of 09:59 is refused and one of
    // 10:00 is written again.
    if (alt_zeit && neu_zeit && *neu_zeit < *alt_zeit) return false;
  }
  db.einstellung_setzen(CACHE_SCHLUESSEL, dokument->text);
  return true;
}

std::optional<Json> _cache(Datenbank& db) {
  return signiert::wieder_pruefen(db.einstellung(CACHE_SCHLUESSEL), dokument_pruefen);
}

QString min_version(Datenbank& db) { return feldtext(db, "min_version"); }
QString empfohlene_version(Datenbank& db) { return feldtext(db, "empfohlene_version"); }
QString update_hinweis(Datenbank& db) { return feldtext(db, "update_hinweis"); }

bool vollpaket_erlaubt(Datenbank& db) {
  const auto dokument = _cache(db);
  // Without a valid document the package stays allowed; get<bool>() cannot throw, since the check
  // has required a boolean.
  return dokument ? (*dokument)["vollpaket_erlaubt"].get<bool>() : true;
}

// The minimum is asked first, so "sperre" wins when both versions are newer than the program. With
// only the recommended one newer, the result is "warnung".
QString update_pflicht(Datenbank& db) {
  const QString mindest = min_version(db);
  if (!mindest.isEmpty() && updater::ist_neuer(mindest)) return u"sperre"_s;
  const QString empfohlen = empfohlene_version(db);
  if (!empfohlen.isEmpty() && updater::ist_neuer(empfohlen)) return u"warnung"_s;
  return {};
}

}  // namespace konfig

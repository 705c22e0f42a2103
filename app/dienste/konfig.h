#pragma once
// The remote configuration: the vendor's version policy (minimum and recommended version
// with a hint) and the switch for the full handover package. Fetched in the background,
// cached in the settings as the text received, and checked in full on every read.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "signiert.h"

#include "einstellungstabelle.h"

class Datenbank;

namespace konfig {

QString KONFIG_URL();
inline constexpr qint64 MAX_BYTES = 16384;
inline constexpr int ZEIT_MS = 10000;
inline constexpr const einstellungstabelle::Textwert& CACHE_SCHLUESSEL = einstellungstabelle::konfig_dokument;
inline constexpr const einstellungstabelle::Textwert& LETZTE_PRUEFUNG = einstellungstabelle::konfig_letzte_pruefung;
inline constexpr const einstellungstabelle::Textwert& WARNUNG_GESEHEN = einstellungstabelle::konfig_warnung_gesehen;
inline constexpr qint64 PRUEFABSTAND_S = 6 * 3600;

// A copy of the document after the full check; Meldungsfehler with the failed step's text.
signiert::Json dokument_pruefen(const signiert::Json& daten);

// Network only. None for HTTP 404; every other failure throws (a failed check as
// "Konfigurationsdatei ist ungültig.").
std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// Caches a fetched document. Refuses (false) one that fails its check or that was made
// before the cached one: an old signed document served again must not bring back a
// withdrawn minimum version or switch.
bool cache_schreiben(Datenbank& db, const std::optional<signiert::Dokument>& dokument);

// The cached document, checked anew; none when absent or no longer valid.
std::optional<signiert::Json> _cache(Datenbank& db);

QString min_version(Datenbank& db);
QString empfohlene_version(Datenbank& db);
QString update_hinweis(Datenbank& db);
bool vollpaket_erlaubt(Datenbank& db);

// "sperre", "warnung" or ""; throws Meldungsfehler for a malformed version text.
QString update_pflicht(Datenbank& db);

}  // namespace konfig

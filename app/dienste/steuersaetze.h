#pragma once
// The VAT document: standard rate, reduced rate and the product-area keywords of the reduced
// rate, signed by the vendor. A checked document is kept in the settings as the text
// received and applied at every start, so figures and exports do not fall back to the
// built-in rules on a start that does not fetch.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "signiert.h"

#include "einstellungstabelle.h"

class Datenbank;

namespace steuersaetze {

QString URL();
inline constexpr qint64 MAX_BYTES = 65536;
inline constexpr int ZEIT_MS = 15000;
inline constexpr const einstellungstabelle::Textwert& CACHE_SCHLUESSEL = einstellungstabelle::steuersaetze_dokument;

signiert::Json dokument_pruefen(const signiert::Json& daten);

// Network only; none for HTTP 404.
std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// Checks again and hands the rules to the active rule set; false for an empty or invalid
// document. GUI thread.
bool anwenden(const std::optional<signiert::Json>& dokument);

// Fetch and apply in one; every failure gives false.
bool aktualisieren();

// A fetched document: applied and kept, unless it fails its check or carries a lower
// "katalog" number than the kept one (an old document served again). GUI thread.
bool uebernehmen(Datenbank& db, const std::optional<signiert::Dokument>& dokument);

// The kept document, checked anew; none when absent or no longer valid.
std::optional<signiert::Json> gespeichert(Datenbank& db);

// At start: applies the kept document when there is a valid one.
bool gespeichert_anwenden(Datenbank& db);

}  // namespace steuersaetze

#pragma once
// The retailer catalogue document: default retailers with their search addresses, signed by
// the vendor. A catalogue with a higher number than the last applied one updates the store's
// retailer rows; rows the user set up are never touched.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "signiert.h"

#include "einstellungstabelle.h"

class Datenbank;

namespace shopregeln {

QString URL();
inline constexpr qint64 MAX_BYTES = 262144;
inline constexpr int ZEIT_MS = 15000;
inline constexpr const einstellungstabelle::Textwert& LETZTE_PRUEFUNG = einstellungstabelle::shopregeln_letzte_pruefung;
inline constexpr qint64 PRUEFABSTAND_S = 24 * 3600;

signiert::Json dokument_pruefen(const signiert::Json& daten);

// Network only; none for HTTP 404.
std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// Applies a catalogue whose number is above the last applied one; true when it was applied.
// Throws on a document that fails its check, an unreadable stored number or a store error
// (rows written so far stay, the number is not stored). GUI thread.
bool anwenden(Datenbank& db, const std::optional<signiert::Json>& dokument);

}  // namespace shopregeln

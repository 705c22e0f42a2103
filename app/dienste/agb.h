#pragma once
// The terms of use: the texts shipped beside the program (version 1), the signed terms
// document of the vendor server with its check, fetch and cache, and the consent record in
// the settings. Nothing here shows a window; the consent dialog and the gate are agb_dialog.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "signiert.h"

#include "einstellungstabelle.h"

class Datenbank;

// One version of the terms as the program uses it.
struct AGBFassung {
  qint64 version = 1;
  QString stand;
  QString aenderungshinweis;
  QString text;  // Markdown
  std::optional<QString> datenschutz;
  std::optional<QString> agb_en;
  std::optional<QString> datenschutz_en;
  // The shipped terms could not be read and `text` is the notice that says so. Such terms
  // cannot be consented to; the flag, not the notice's words, tells the gate, so a signed
  // text may say anything.
  bool ersatztext = false;
};

namespace agb {

// Byte cap of the download and character cap of each text field.
inline constexpr qint64 MAX_BYTES = 262144;
inline constexpr qsizetype MAX_STAND = 80;
inline constexpr qsizetype MAX_HINWEIS = 2000;
inline constexpr qsizetype MAX_SIGNATUR = 200;
inline constexpr int ZEIT_MS = 10000;
inline constexpr qint64 PRUEFABSTAND_S = 24 * 3600;

inline constexpr const einstellungstabelle::Textwert& CACHE_SCHLUESSEL = einstellungstabelle::agb_dokument;
inline constexpr const einstellungstabelle::Textwert& LETZTE_PRUEFUNG = einstellungstabelle::agb_letzte_pruefung;
inline constexpr const einstellungstabelle::Textwert& ZUGESTIMMT_VERSION = einstellungstabelle::agb_zugestimmt_version;
inline constexpr const einstellungstabelle::Textwert& ZUGESTIMMT_STAND = einstellungstabelle::agb_zugestimmt_stand;
inline constexpr const einstellungstabelle::Textwert& ZUGESTIMMT_AM = einstellungstabelle::agb_zugestimmt_am;

// The optional texts a server document may carry, in this order.
inline constexpr const char* INFO_FELDER[] = {"datenschutz", "agb_en", "datenschutz_en"};

// The shipped legal file of this name ("agb.md", …) in the folder rechtstexte.
QString rechtstext_pfad(const QString& name);

// The shipped terms, version 1; never fails.
AGBFassung _bundled();
// The date of the first bold "**Stand: …**" in the text, trimmed; "" without one.
QString _stand_aus_text(const QString& text);

// The governing terms: the verified cached document when there is one, else the shipped terms.
AGBFassung aktuelle(Datenbank& db);
// Setting agb_zugestimmt_version; empty or not a number gives 0.
qint64 zugestimmte_version(Datenbank& db);
bool braucht_zustimmung(Datenbank& db);
void zustimmung_speichern(Datenbank& db, const AGBFassung& dokument);

// The privacy policy and the English texts from the best source: the given terms, else the
// verified cache when a store is given, else the shipped file. Only the German privacy policy
// has a fallback text; the English ones give "" when no source has them.
QString datenschutz_text(Datenbank* db = nullptr, const AGBFassung* dokument = nullptr);
QString agb_text_en(Datenbank* db = nullptr, const AGBFassung* dokument = nullptr);
QString datenschutz_text_en(Datenbank* db = nullptr, const AGBFassung* dokument = nullptr);

// A copy of the document after the full check; Meldungsfehler with the failed step's text.
signiert::Json dokument_pruefen(const signiert::Json& daten);

// Network only. None for HTTP 404; every other failure throws Meldungsfehler (a failed check
// as "AGB-Datei ist ungültig.").
std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// Caches a fetched document unless it fails its check or the cache holds a higher version.
// True when it was stored.
bool cache_schreiben(Datenbank& db, const std::optional<signiert::Dokument>& dokument);

// The cached document, checked anew on every read; none when absent or no longer valid.
std::optional<signiert::Json> _cache_lesen(Datenbank& db);

}  // namespace agb

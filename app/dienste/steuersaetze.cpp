/*
 * Checks the vendor's signed VAT document and hands its rates to the active tax rules.
 * dokument_pruefen is the gate: a document passes it when fetched, when read back from the
 * settings and again just before it is applied. uebernehmen ties the steps together: check,
 * compare the catalogue number with the kept document, apply, then store the received text.
 * gespeichert_anwenden later repeats the check and the applying from that stored text without the
 * network.
 */
#include "steuersaetze.h"

#include <cmath>
#include <cstdint>

#include "db.h"
#include "fehler.h"
#include "programm.h"
#include "steuer.h"

using namespace Qt::StringLiterals;

namespace steuersaetze {

namespace {

using signiert::Json;

bool satz_gueltig(const Json& wert) {
  if (!wert.is_number()) return false;  // a boolean is no number to nlohmann
  const double zahl = wert.get<double>();
  // Both ends belong to the range: 0 and 100 pass, -1 and 100.5 do not.
  return std::isfinite(zahl) && zahl >= 0.0 && zahl <= 100.0;
}

// Only for checked documents, whose number is at least 1.
std::uint64_t katalog(const Json& dokument) { return signiert::positive_ganzzahl(dokument["katalog"]).value_or(0); }

}  // namespace

QString URL() { return signiert::adresse(u"/v1/steuersaetze"_s); }

Json dokument_pruefen(const Json& daten) {
  // The key set is settled before any lookup, because operator[] on a const JSON object requires
  // the key to exist. The same holds for "mwst" below, which gets its own key check first.
  if (!signiert::schluessel_genau(daten, {"schema", "produkt", "erstellt", "katalog", "mwst", "signatur"}))
    throw Meldungsfehler(u"MwSt-Dokument hat ein unbekanntes Format."_s);
  if (!signiert::ist_ganzzahl(daten["schema"]) || daten["schema"].get<long long>() != 1 ||
      !daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    throw Meldungsfehler(u"MwSt-Dokument gehört nicht zu Lumeranthe."_s);
  if (!signiert::ist_text(daten["erstellt"], 40))
    throw Meldungsfehler(u"Erstellungsdatum des MwSt-Dokuments ist ungültig."_s);
  if (!signiert::positive_ganzzahl(daten["katalog"]))
    throw Meldungsfehler(u"MwSt-Katalogversion ist ungültig."_s);
  const Json& mwst = daten["mwst"];
  if (!signiert::schluessel_genau(mwst, {"standard", "ermaessigt", "ermaessigte_bereiche"}))
    throw Meldungsfehler(u"MwSt-Angaben haben ein unbekanntes Format."_s);
  for (const char* satz : {"standard", "ermaessigt"})
    if (!satz_gueltig(mwst[satz]))
      throw Meldungsfehler(u"MwSt-Satz „"_s + QString::fromLatin1(satz) + u"“ ist ungültig."_s);
  const Json& bereiche = mwst["ermaessigte_bereiche"];
  if (!bereiche.is_array() || bereiche.size() > 300)
    throw Meldungsfehler(u"Liste der ermäßigten Bereiche ist ungültig."_s);
  for (const Json& eintrag : bereiche)
    if (!signiert::ist_text(eintrag, 60)) throw Meldungsfehler(u"Ein ermäßigter Bereich ist ungültig."_s);
  if (!signiert::ist_text(daten["signatur"], 200)) throw Meldungsfehler(u"MwSt-Signatur fehlt."_s);
  // The signature comes last, since this call needs "signatur" to be a text already. Nothing is
  // returned unless the result is `gueltig`.
  switch (signiert::pruefen(daten, signiert::Schluessel::update)) {
    case signiert::Pruefung::gueltig:
      break;
    case signiert::Pruefung::nicht_verfuegbar:
      throw Meldungsfehler(u"Sicherheitskomponente für MwSt fehlt."_s);
    case signiert::Pruefung::ungueltig:
      throw Meldungsfehler(u"MwSt-Signatur ist ungültig."_s);
  }
  return daten;
}

std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/steuersaetze"_s;
  abruf.zeit_ms = ZEIT_MS;
  abruf.hoechstgroesse = MAX_BYTES;
  abruf.abbruch = std::move(abbruch);
  return signiert::laden_geprueft(abruf,
                                 {u"MwSt-Server antwortet mit Fehler "_s, u"MwSt-Server ist nicht erreichbar."_s,
                                  u"MwSt-Dokument ist unerwartet groß."_s, u"MwSt-Dokument ist kein gültiges JSON."_s,
                                  QString()},
                                 dokument_pruefen);
}

bool anwenden(const std::optional<Json>& dokument) {
  if (!dokument || dokument->is_null()) return false;
  try {
    const Json geprueft = dokument_pruefen(*dokument);
    steuer::regeln_setzen(geprueft["mwst"]);
    return true;
  } catch (const Meldungsfehler&) {
    return false;
  }
}

// Works for the running program only: unlike uebernehmen it neither compares catalogue numbers nor
// writes to the settings. An HTTP 404 also gives false.
bool aktualisieren() {
  try {
    const auto dokument = laden();
    return dokument && anwenden(dokument->inhalt);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Json> gespeichert(Datenbank& db) {
  return signiert::wieder_pruefen(db.einstellung(CACHE_SCHLUESSEL), dokument_pruefen);
}

bool uebernehmen(Datenbank& db, const std::optional<signiert::Dokument>& dokument) {
  if (!dokument) return false;
  Json neu;
  try {
    neu = dokument_pruefen(dokument->inhalt);
  } catch (const Meldungsfehler&) {
    return false;
  }
  const auto alt = gespeichert(db);
  // An equal number is accepted: with 7 kept, a fetched 7 is applied and stored again, while 6 is
  // refused. Without a valid kept document there is nothing to compare and any checked one goes
  // on.
  if (alt && katalog(neu) < katalog(*alt)) return false;
  if (!anwenden(neu)) return false;
  // Stored only after applying has succeeded, so a refused document never replaces the kept one.
  db.einstellung_setzen(CACHE_SCHLUESSEL, dokument->text);
  return true;
}

bool gespeichert_anwenden(Datenbank& db) { return anwenden(gespeichert(db)); }

}  // namespace steuersaetze

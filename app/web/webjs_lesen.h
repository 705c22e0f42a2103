#pragma once
// Reading fields off a product page: the reading ways of a field, the one-pass multi-field
// reader with its raw results, the older single-way reader, and the two automatic finders
// that look for typical field spots without a click.
//
// A field record is a row of table feld or a map (JSON object) with the keys `id`
// (required), `selektor` (required, may be empty), and optionally `selektor_alt` (JSON text
// of a list of fallback ways), `name` and `ist_preis`. Missing optional keys count as empty
// or false; a null column counts as missing.

#include "verbindung.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace webjs {

// The value under `schluessel` of a field record, else `standard`. A record that is no JSON
// object cannot be asked and gives `standard` as well.
nlohmann::ordered_json _feldwert(const nlohmann::ordered_json& feld, const QString& schluessel,
                                 const nlohmann::ordered_json& standard = "");
nlohmann::ordered_json _feldwert(const Zeile& feld, const QString& schluessel,
                                 const nlohmann::ordered_json& standard = "");

// False only for a CSS way of a price field that looks like a title path (h1/h2, product
// title or name) and carries no price word: such a way would read the title's number.
bool sicherer_weg(const QString& weg, bool ist_preis);

// The ordered ways of a field: the safe main selector, the safe fallbacks not yet listed,
// then one automatic data way fitting the name ("@price", "@staffelpreis",
// "@staffelmenge", "@image") when not yet listed.
QStringList wege_von(const nlohmann::ordered_json& feld);
QStringList wege_von(const Zeile& feld);

// The reading order of one field, as handed to the page.
struct Leseauftrag {
  nlohmann::ordered_json id;  // number or text, echoed in the result
  QString sel;                // main selector, empty when none
  QStringList wege;
  QString name;
  bool ist_preis = false;

  nlohmann::ordered_json als_json() const;
  // nullopt for anything but an object with `id`.
  static std::optional<Leseauftrag> aus_json(const nlohmann::ordered_json& wert);
  bool operator==(const Leseauftrag&) const = default;
};

// What another way gave a price field whose marked spot holds no price: taken only when the
// caller stops waiting for the spot.
struct Ausweichfund {
  QString text;
  int weg = -1;
  QString selektor;
  QString quelle;
};

// The raw result of one field.
struct Rohtreffer {
  nlohmann::ordered_json id;
  bool ok = false;
  QString text;
  QString fehler;    // "", "kein_selektor", "nicht_gefunden", "kein_preis" or a script error's text
  int weg = -1;      // position of the successful way, -1 when none
  QString selektor;  // the successful way
  QString quelle;    // "daten", "seite", or "" when no way was tried
  // Whether the stored main selector, leading the ways, matched anything (a data way: gave a
  // value). A fallback that worked replaces the main selector only when it did not.
  bool haupt_gefunden = false;
  // "kein_preis" only: the main selector's element holds no price; what the other ways gave.
  std::optional<Ausweichfund> aufgeschoben;

  // nullopt for anything but an object with `id`; wrongly typed members count as absent.
  static std::optional<Rohtreffer> aus_json(const nlohmann::ordered_json& wert);
};

// The extra entry "__aktion__" that closes every result: promotion and tier data of the page.
struct Rohzusatz {
  QString streichpreis, aktion_text, staffel, staffelpreis, staffelmenge;
  static std::optional<Rohzusatz> aus_json(const nlohmann::ordered_json& wert);
};

// A whole result of the multi-field reader. Text that is not valid JSON of a list counts as
// empty; entries that are no field result are passed over.
struct Leseergebnis {
  std::vector<Rohtreffer> treffer;   // one per field, in request order
  std::optional<Rohzusatz> zusatz;   // the extra entry, when present
  static Leseergebnis aus_text(const QString& text);
};

inline const char* const ZUSATZ_ID = "__aktion__";

// The reading orders of the records, in input order. std::invalid_argument when a record
// lacks `id` or `selektor`.
std::vector<Leseauftrag> leseauftraege(const std::vector<nlohmann::ordered_json>& felder);
std::vector<Leseauftrag> leseauftraege(const std::vector<Zeile>& felder);
// A braced list of maps would be ambiguous between the two above (JSON converts to anything).
std::vector<Leseauftrag> leseauftraege(std::initializer_list<nlohmann::ordered_json> felder);

// The multi-field reader: the image-address and data-reader functions, then the reading
// script with the reading orders. Its value is the JSON text of one Rohtreffer per record
// followed by the extra entry. std::invalid_argument as for leseauftraege.
QString extract_many_js(const std::vector<nlohmann::ordered_json>& felder);
// The same in two parts: LESER_JS installs the reader and is one unchanging text, so the
// engine compiles it once; mehrfeld_aufruf_js, sent after it to the same document, reads.
const QString& LESER_JS();
QString mehrfeld_aufruf_js(const std::vector<Zeile>& felder);
QString extract_many_js(const std::vector<Zeile>& felder);
QString extract_many_js(std::initializer_list<nlohmann::ordered_json> felder);

// The single-way reader (first match, no choice, no label removal, no price test). Its
// value is the JSON text of {ok: true, text} or {ok: false, fehler}.
QString extract_js(const QString& selektor);

// Search group of a field name: "preis", "grundpreis", "staffel", "bezeichnung", "nummer",
// "einheit" or "verfuegbar".
QString _art_aus_name(const QString& name, bool ist_preis);

// The price finder: value is the JSON text of {selektor, text} or null. Needs the picker's
// __wkPfad in the document (PICKER_JS sent before), else it yields null.
QString AUTO_JS();

// One find of the many-fields finder, per wish in wish order.
struct Fund {
  int index = -1;  // position of the field in the caller's list
  bool gefunden = false;
  QString selektor;
  QString text;
  static std::optional<Fund> aus_json(const nlohmann::ordered_json& wert);
};

// The wishes of the many-fields finder: one per field (maps with `name` and `ist_preis`)
// except the product image field, each {index, art, ist_preis}.
nlohmann::ordered_json wuensche_von(const std::vector<nlohmann::ordered_json>& felder);

// The many-fields finder; value is the JSON text of the list of finds. Needs __wkPfad.
QString auto_viele_js(const std::vector<nlohmann::ordered_json>& felder);

// Finds from the finder's JSON text; invalid text counts as no finds.
std::vector<Fund> funde_aus_text(const QString& text);

}  // namespace webjs

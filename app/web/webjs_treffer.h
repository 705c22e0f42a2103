#pragma once
// Reading a retailer's search results: the hit-list reader driven by the shop's search
// template, the card detection that turns one clicked hit into the template's card selector,
// the product-detail reader for a hit's own page, and the generic hit reader that needs no
// template at all and names a reason when the list comes back empty.
//
// Each builder returns a script for webjs::welt(); the script's value is one JSON text. The
// readers below take that text back: anything that is not valid JSON of the expected shape
// counts as empty, texts are capped, and a hit address is kept only when it is an absolute
// http(s) address (else it reads as "").

#include "verbindung.h"

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace webjs {

// ---------------------------------------------------------------------------------------------
// Hit-list reader

// `vorlage` is a row of shop_suche or a map with its columns; the reader uses
// treffer_selektor, titel_selektor, preis_selektor, link_selektor, marke_selektor and
// nummer_selektor (missing or null counts as empty). A cap of 0 or below counts as 30.
QString treffer_lesen_js(const Zeile& vorlage, int hoechstens = 30);
QString treffer_lesen_js(const nlohmann::ordered_json& vorlage, int hoechstens = 30);

// The raw hit rows of the reader's value, at most `hoechstens` (0 or below: 30). Each row is
// an object with exactly the text keys titel (never empty), preis_text, url, marke,
// artikelnummer, ean, quelle_merkmale and rohtext; entries without a title are passed over.
std::vector<nlohmann::ordered_json> treffer_aus_json(const QString& text, int hoechstens = 30);

// ---------------------------------------------------------------------------------------------
// Card detection

// `selektor` is the clicked element's selector (the picker's). Value: JSON of a
// Kartenbefund or null.
QString karte_erkennen_js(const QString& selektor);

struct Kartenbefund {
  QString karte;         // selector matching every result card
  int anzahl = 0;        // how many elements it matches
  QString feld;          // path of the clicked element inside the card, "" in the fall-back
  bool rueckfall = false;  // the clicked element itself serves as the card
  QString text;          // the clicked element's text, at most 120 characters

  // nullopt for null, invalid JSON or a result without a card selector.
  static std::optional<Kartenbefund> aus_json(const QString& text);
  bool operator==(const Kartenbefund&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Product-detail reader

// Value: JSON of Detailmerkmale.
QString detail_merkmale_js();

struct Detailmerkmale {
  QString ean, sku, marke, titel;
  QString inhalt;  // always empty
  QString quelle;  // "strukturierte Daten", "Auszeichnung", "Datentabelle", "Fließtext" or ""

  // All fields empty for text that is not a JSON object; an EAN that is not 8 to 14 digits
  // is dropped together with its source.
  static Detailmerkmale aus_json(const QString& text);
  bool operator==(const Detailmerkmale&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Generic hit reader

// `begriff` is the identity of the product searched for (no properties); `eigenschaften`
// canonical property names that replace the ones the term names; with `nur_bestaetigt`
// hits whose wished properties are not all confirmed are dropped. A cap of 0 or below
// counts as 30. Value: JSON of a Listenbefund.
QString generische_treffer_js(int hoechstens = 30, const QString& begriff = {},
                              const QStringList& eigenschaften = {}, bool nur_bestaetigt = false);

// The German user text for each state of a Listenbefund; "ok" maps to "".
const std::map<QString, QString>& ZUSTAND_TEXT();

struct Listenbefund {
  QString zustand;  // "ok", "zustimmung", "begriff_fehlt", "keine_treffer", "nichts_passendes",
                    // "leer", "nicht_erkannt"; "" for text that is no result
  std::vector<nlohmann::ordered_json> treffer;  // hit entries, each with a non-empty titel
  int verworfen = 0;
  QString titel;
  QString adresse;

  // Unknown states read as ""; at most `hoechstens` (0 or below: 30) entries are kept.
  static Listenbefund aus_json(const QString& text, int hoechstens = 30);
};

}  // namespace webjs

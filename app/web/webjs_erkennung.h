#pragma once
// Field detection: one page script that finds the place of each wanted field kind on a loaded
// product page without a click, and in the same pass returns the page's structured product
// data, a lock (login, market choice, access check) and a page state (gone, not available).
// Plus the field set proposed from structured data alone.
//
// The script runs in webjs::welt() and needs the picker's __wkPfad/__wkVarianten there
// (PICKER_JS sent before, or put in front of the script); without them every kind comes back
// not found, while data, lock and page state are still reported.

#include "db.h"

#include <QString>
#include <QStringList>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace webjs {

// The kinds the detection looks for, in this order.
inline constexpr std::array<const char*, 7> ERKENNBARE_ARTEN = {
    "preis", "bezeichnung", "staffel", "grundpreis", "nummer", "einheit", "verfuegbar"};

// "preis", "grundpreis" and "staffel".
bool ist_preisart(const QString& art);

// The detection script. Without fields: one request per kind of ERKENNBARE_ARTEN (index 0 to
// 6, the price kinds read as prices). With fields: one request per field except the product
// image, `index` being the field's position in the given list (image counted), the kind from
// the field's name. The field maps carry `name` and `ist_preis`. `basis` is the source's
// effective price basis ("brutto" or "netto"): of a gross and a net amount side by side, the
// price is the one labelled with it.
QString erkennen_js(const QString& basis = QStringLiteral("brutto"));
QString erkennen_js(const Feldsatz& felder, const QString& basis = QStringLiteral("brutto"));
QString erkennen_js(const std::vector<nlohmann::ordered_json>& felder, const QString& basis = QStringLiteral("brutto"));

// The place found for one request.
struct Stellenfund {
  int index = -1;          // handed back from the request
  QString art;
  bool gefunden = false;
  QString selektor;        // main selector of the chosen element, "" when not found
  QStringList varianten;   // alternative selectors, most reliable first
  QString text;            // value text of the element, at most 140 characters

  bool operator==(const Stellenfund&) const = default;
};

// A lock or a page state: its word and the program's sentence for it.
struct Seitenbefund {
  QString art;
  QString text;

  bool operator==(const Seitenbefund&) const = default;
};

// The amounts the product's own area shows beside the price the detection found: what a
// declared price is checked against.
struct Preisbild {
  struct Betrag {
    QString text;  // the amount as written, without its currency
    QString art;   // "preis", "original" (struck, regular, reference or starting price),
                   // "gebot" (an auction's current bid), "andere_basis" (labelled with the other tax basis)
    bool operator==(const Betrag&) const = default;
  };
  std::vector<Betrag> betraege;
  std::vector<double> rabatte;  // discounts in percent written beside them
  bool gebot = false;           // the price found is labelled as the current bid

  bool operator==(const Preisbild&) const = default;
};

// What the detection script returns.
struct Erkennungsergebnis {
  nlohmann::ordered_json daten = nlohmann::ordered_json::object();  // Produktdaten, text values only
  std::vector<Stellenfund> seite;          // one per request, in request order
  std::optional<Seitenbefund> sperre;      // "anmeldung", "markt" or "zugriff"
  std::optional<Seitenbefund> zustand;     // "nicht_gefunden" or "nicht_verfuegbar"
  Preisbild preisbild;                     // of the first price request

  // Text that is not valid JSON of a record gives the empty result. Only known lock and
  // state words are taken, with the program's own sentences; malformed places are passed
  // over and a place without a selector counts as not found.
  static Erkennungsergebnis aus_json(const QString& text);
};

// Fields proposed from a Produktdaten record: the rows of DATEN_SCHLUESSEL that are proposed
// (all with `alle`) and have a non-empty value, each read through "@" + key; price fields
// first, table order kept within each group. A record that is no object counts as empty.
Feldsatz vorschlag_aus_daten(const nlohmann::ordered_json& daten, bool alle = false);

// True when the record holds a price the shop declared (JSON-LD, microdata or product meta)
// that reads as an amount above 0. Without one, a record holds at most what the reader found
// on the page by itself.
bool hat_datenpreis(const nlohmann::ordered_json& daten);

// Whether the declared price is the one to take, given the current price the detection found
// on the page and what the product's area shows beside it. Not when the record holds none
// (hat_datenpreis); not when it is plainly absurd (more than 1,000 times the shown price);
// and, when the page shows another current price, not when the declared one is what the page
// shows as the original, regular or starting price (also the struck price of the record), as
// the amount of the other tax basis, or what the shown discount takes off to the shown price,
// nor when the shown price is an auction's current bid.
bool datenpreis_gilt(const nlohmann::ordered_json& daten, std::optional<double> seitenpreis,
                     const Preisbild& bild = {});

// How quiet the page is: installs an observer of the document once and answers the JSON of
// {ruhig_ms: milliseconds since the last change, zaehler: changes so far, text: the text of
// the first match of `selektor`, null without one}. The page counts as settled once quiet.
QString seitenruhe_js(const QString& selektor = {});

struct Seitenruhe {
  qint64 ruhig_ms = 0;
  qint64 zaehler = 0;
  std::optional<QString> text;

  // Text that is not such a record gives a page that is quiet and unchanged.
  static Seitenruhe aus_json(const QString& text);
};

// The keys the reader finds by looking at the page rather than in declared data: the
// struck-through price, tier prices and quantities, the promotion hint.
bool ist_seitenbefund(const QString& schluessel);

}  // namespace webjs

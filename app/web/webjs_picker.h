#pragma once
// The element picker and the structured product data reader: the page scripts that turn a
// clicked element into selectors and read a shop's declared product data, plus the record
// the picker hands back. The scripts install shared functions on `window` of the program's
// script world (__wkPfad, __wkVarianten, __obDaten, __obBild); callers send them ahead of the
// scripts that use them.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The picker's record of a clicked element.
struct Elementauswahl {
  QString selektor;        // main selector
  // Alternatives: unique ones first, then those hitting 2 to 4 elements that read alike; never
  // a chain of bare tag names.
  QStringList varianten;
  QString text;            // label of the element, at most 90 characters

  // The JSON text returned by POLL_JS. No value for "null", empty or invalid text, a record
  // without a main selector, or anything that is not a record.
  static std::optional<Elementauswahl> aus_json(const QString& text);
};

namespace webjs {

// Installs the picker disarmed: the shared selector builders __wkPfad and __wkVarianten, the
// overlay (hidden) and the listeners, each once per document. Sending it again changes
// neither the armed state nor a pending selection, so scripts that only need the builders can
// send it at any time. No result.
QString PICKER_JS();

// Arms the picker for one marking and clears a pending selection. Send after PICKER_JS.
QString SCHARF_JS();

// An expression: the JSON text of the pending Elementauswahl, or "null".
QString POLL_JS();

// Defines __obDaten() → the page's Produktdaten record (cached per document once it holds
// anything).
QString DATEN_LESER_JS();

// Defines __obBild(element) → the element's image address, absolute, or "".
QString BILDADRESSE_JS();

// Defines __obText(element, inhalt) → the element's text with cents set apart kept apart
// ("1<sup>99</sup> €" reads "1,99 €"). Sent ahead of every script that reads a price from an
// element's text.
QString ELEMENTTEXT_JS();

// DATEN_LESER_JS followed by an expression whose value is the JSON text of __obDaten().
QString daten_lesen_js();

// A data way is a selector that begins with "@": it reads one key of the Produktdaten record.
bool ist_datenweg(const QString& weg);
// The key after the "@" of a data way; empty for any other way.
QString datenschluessel(const QString& weg);

// A readable key of the Produktdaten record as a field.
struct Datenschluessel {
  QString schluessel;
  QString feldname;
  bool preis;
  bool vorgeschlagen;
};

// The readable keys in their fixed order.
const std::vector<Datenschluessel>& DATEN_SCHLUESSEL();

}  // namespace webjs

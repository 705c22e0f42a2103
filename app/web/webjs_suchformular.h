#pragma once
// Acting on a shop's own forms: finding which query parameter its search form sends, typing
// a term into its search field and submitting it, and putting a postcode into a location or
// market field. Scripts for webjs::welt().

#include <QString>
#include <optional>
#include <vector>

namespace webjs {

// Value: JSON list of at most 4 Suchparameter, best first.
QString suchformular_js();

struct Suchparameter {
  QString parameter;  // the input's name
  QString ziel;       // the form's target, absolute
  QString methode;    // "get" or "post" (lower case)
  int punkte = 0;     // at least 1

  bool operator==(const Suchparameter&) const = default;
};

// The finder's value, best first; invalid text gives none. Entries without a name, with a
// target that is no absolute http(s) address or with a score below 1 are passed over.
std::vector<Suchparameter> suchparameter_aus_json(const QString& text);

// Types `begriff` into the first match of `suchfeld_selektor` and submits it. Value: JSON
// {ok: true, weg: "formular"|"eingabetaste"} or {ok: false, fehler: "suchfeld_fehlt"}.
QString suche_ausfuehren_js(const QString& suchfeld_selektor, const QString& begriff);

struct Suchausfuehrung {
  bool ok = false;
  QString weg;     // "formular" or "eingabetaste" when ok
  QString fehler;  // "suchfeld_fehlt", or "ungueltig" for a value that is no answer

  static Suchausfuehrung aus_json(const QString& text);
};

// The postcode is the first 5 digits of `plz`. Without a digit the script only answers
// "leer". Value: a plain word, see plz_antwort.
QString plz_eintragen_js(const QString& plz);

// The script's word when it is one of "leer", "kein_feld", "schon_gesetzt",
// "eingetragen_knopf", "eingetragen"; else nullopt.
std::optional<QString> plz_antwort(const QString& wert);

}  // namespace webjs

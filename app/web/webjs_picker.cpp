/*
 * Supplies the page scripts for picking an element and for reading declared product data, and
 * turns the picker's answer back into a checked record. A caller installs the picker with
 * PICKER_JS, arms it with SCHARF_JS, polls with POLL_JS and hands the answer to
 * Elementauswahl::aus_json. Between these calls the state lives in the page, in window.__wkActive
 * and window.__wkResult; nothing is remembered here. The data-way helpers work on the selector
 * text alone and need no page.
 */
#include "webjs_picker.h"

#include "jsontext.h"
#include "texte.h"
#include "sprache.h"
#include "webjs.h"

namespace {

// The picker builds at most six candidates; a record with more did not come from it.
constexpr int MAX_VARIANTEN = 6;
constexpr int MAX_LABEL = 90;

}  // namespace

std::optional<Elementauswahl> Elementauswahl::aus_json(const QString& text) {
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_object()) return std::nullopt;
  const auto sel = wert->find("selektor");
  if (sel == wert->end() || !sel->is_string()) return std::nullopt;
  Elementauswahl aus;
  aus.selektor = texte::aus_utf8(sel->get<std::string>());
  // Trimming serves this test only: a selector made of blanks rejects the record, any other is
  // stored untrimmed.
  if (texte::trimmen(aus.selektor).isEmpty()) return std::nullopt;
  if (const auto var = wert->find("varianten"); var != wert->end() && var->is_array()) {
    for (const auto& v : *var) {
      if (!v.is_string()) continue;
      const QString s = texte::aus_utf8(v.get<std::string>());
      // Skipped entries use up no place: ["a", "a", "", "b"] gives a and b, and the limit of six
      // counts only what was appended.
      if (s.isEmpty() || aus.varianten.contains(s)) continue;
      aus.varianten.append(s);
      if (aus.varianten.size() >= MAX_VARIANTEN) break;
    }
  }
  // A missing or wrongly typed label leaves `text` empty; unlike the selector, it does not reject
  // the record.
  if (const auto t = wert->find("text"); t != wert->end() && t->is_string())
    aus.text = texte::anfang(texte::aus_utf8(t->get<std::string>()), MAX_LABEL);
  return aus;
}

namespace webjs {

// The local `texte` does not get in the way of texte::nach_utf8 in its own initializer, because a
// name before `::` is never looked up as a variable.
QString PICKER_JS() {
  // The bar is the program's own text on the page, so it speaks the interface language.
  const nlohmann::ordered_json texte = {
      {"hinweis", texte::nach_utf8(sprache::t(QStringLiteral("Auf den Preis klicken")))},
      {"leer", texte::nach_utf8(sprache::t(QStringLiteral("(kein Text)")))},
      {"gewaehlt", texte::nach_utf8(sprache::t(QStringLiteral("Gewaehlt: ")))},
      {"bild", texte::nach_utf8(sprache::t(QStringLiteral("Bild: ")))},
  };
  return fuellen(skript(QStringLiteral("picker")), {{QStringLiteral("__TEXTE__"), texte}});
}

QString SCHARF_JS() {
  return QStringLiteral(
      "if (window.__wkScharf) { window.__wkScharf(); } "
      "else { window.__wkActive = true; window.__wkResult = null; }");
}

// Without `|| null` an undefined result would make JSON.stringify return undefined instead of the
// text "null".
QString POLL_JS() { return QStringLiteral("JSON.stringify(window.__wkResult || null)"); }

QString DATEN_LESER_JS() { return skript(QStringLiteral("daten_leser")); }

QString BILDADRESSE_JS() { return skript(QStringLiteral("bildadresse")); }

QString ELEMENTTEXT_JS() { return skript(QStringLiteral("elementtext")); }

QString daten_lesen_js() {
  // The leading semicolon keeps the parenthesised function from being parsed as a call on whatever
  // expression ends the reader script.
  return DATEN_LESER_JS() + QStringLiteral("\n;(function () { return JSON.stringify(window.__obDaten()); })()");
}

bool ist_datenweg(const QString& weg) { return weg.startsWith(QLatin1Char('@')); }

// "@price" gives "price" and "h1" gives an empty key; a bare "@" counts as a data way but also has
// an empty key.
QString datenschluessel(const QString& weg) { return ist_datenweg(weg) ? weg.mid(1) : QString(); }

const std::vector<Datenschluessel>& DATEN_SCHLUESSEL() {
  static const std::vector<Datenschluessel> liste = {
      {QStringLiteral("price"), QStringLiteral("Preis"), true, true},
      {QStringLiteral("currency"), QStringLiteral("Währung"), false, false},
      {QStringLiteral("name"), QStringLiteral("Bezeichnung beim Händler"), false, true},
      {QStringLiteral("brand"), QStringLiteral("Marke"), false, true},
      {QStringLiteral("gtin"), QStringLiteral("EAN"), false, true},
      {QStringLiteral("sku"), QStringLiteral("Artikelnummer des Händlers"), false, true},
      {QStringLiteral("mpn"), QStringLiteral("Herstellernummer"), false, false},
      {QStringLiteral("availability"), QStringLiteral("Verfügbarkeit"), false, true},
      {QStringLiteral("category"), QStringLiteral("Warengruppe"), false, false},
      {QStringLiteral("weight"), QStringLiteral("Inhalt / Gewicht"), false, false},
      {QStringLiteral("streichpreis"), QStringLiteral("Originalpreis"), true, true},
      {QStringLiteral("aktion_text"), QStringLiteral("Aktionshinweis"), false, true},
      {QStringLiteral("staffelpreis"), QStringLiteral("Staffelpreis"), true, true},
      {QStringLiteral("staffelmenge"), QStringLiteral("Staffelmenge"), false, true},
      {QStringLiteral("image"), QStringLiteral("Produktbild"), false, true},
  };
  return liste;
}

}  // namespace webjs

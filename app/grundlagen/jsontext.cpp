#include "jsontext.h"

#include "texte.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace jsontext {

namespace {

using Json = nlohmann::ordered_json;

struct Form {
  const char* trenner_element;
  const char* trenner_schluessel;
  bool einrueckung;
  bool sortiert;
};

constexpr Form KOMPAKT{",", ":", false, false};
constexpr Form MIT_ABSTAND{", ", ": ", false, false};
constexpr Form EINGERUECKT{",", ": ", true, false};
constexpr Form KANONISCH{",", ":", false, true};

}  // namespace

void zeichenkette_anhaengen(std::string& aus, const std::string& utf8) {
  static const char HEX[] = "0123456789abcdef";
  aus += '"';
  for (const char zeichen : utf8) {
    const auto byte = static_cast<unsigned char>(zeichen);
    switch (byte) {
      case '"': aus += "\\\""; break;
      case '\\': aus += "\\\\"; break;
      case '\n': aus += "\\n"; break;
      case '\r': aus += "\\r"; break;
      case '\t': aus += "\\t"; break;
      case '\b': aus += "\\b"; break;
      case '\f': aus += "\\f"; break;
      default:
        if (byte < 0x20) {
          aus += "\\u00";
          aus += HEX[byte >> 4];
          aus += HEX[byte & 0x0F];
        } else {
          aus += zeichen;
        }
    }
  }
  aus += '"';
}

namespace {

// Shortest digits that read back to the same double, laid out with a fraction between
// 1e-4 and 1e16 and with a signed two-digit (or longer) exponent outside that range.
void zahl_schreiben(std::string& aus, double wert) {
  if (!std::isfinite(wert)) {
    aus += "null";
    return;
  }
  char puffer[64];
  const std::to_chars_result ergebnis =
      std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::scientific);
  const std::string_view text(puffer, static_cast<size_t>(ergebnis.ptr - puffer));
  // text: [-]d[.ddd]e(+|-)dd
  const size_t e_pos = text.find('e');
  std::string_view mantisse = text.substr(0, e_pos);
  int exponent = 0;
  std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  if (!mantisse.empty() && mantisse.front() == '-') {
    aus += '-';
    mantisse.remove_prefix(1);
  }
  std::string ziffern;
  for (const char z : mantisse)
    if (z != '.') ziffern += z;

  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      aus += "0.";
      aus.append(static_cast<size_t>(-exponent - 1), '0');
      aus += ziffern;
    } else {
      const auto ganz = static_cast<size_t>(exponent) + 1;
      if (ziffern.size() <= ganz) {
        aus += ziffern;
        aus.append(ganz - ziffern.size(), '0');
        aus += ".0";
      } else {
        aus.append(ziffern, 0, ganz);
        aus += '.';
        aus.append(ziffern, ganz);
      }
    }
    return;
  }
  aus += ziffern.front();
  if (ziffern.size() > 1) {
    aus += '.';
    aus.append(ziffern, 1);
  }
  aus += 'e';
  aus += exponent < 0 ? '-' : '+';
  const int betrag = exponent < 0 ? -exponent : exponent;
  if (betrag < 10) aus += '0';
  aus += std::to_string(betrag);
}

template <typename Ganzzahl>
void ganzzahl_schreiben(std::string& aus, Ganzzahl wert) {
  char puffer[32];
  const std::to_chars_result ergebnis = std::to_chars(puffer, puffer + sizeof puffer, wert);
  aus.append(puffer, ergebnis.ptr);
}

// Scalars and empty containers; true when the value is a container with members, which
// the caller then walks.
bool einfach_schreiben(std::string& aus, const Json& wert) {
  switch (wert.type()) {
    case Json::value_t::null: aus += "null"; return false;
    case Json::value_t::boolean: aus += wert.get<bool>() ? "true" : "false"; return false;
    case Json::value_t::number_integer: ganzzahl_schreiben(aus, wert.get<std::int64_t>()); return false;
    case Json::value_t::number_unsigned: ganzzahl_schreiben(aus, wert.get<std::uint64_t>()); return false;
    case Json::value_t::number_float: zahl_schreiben(aus, wert.get<double>()); return false;
    case Json::value_t::string: zeichenkette_anhaengen(aus, wert.get_ref<const std::string&>()); return false;
    case Json::value_t::array:
      if (!wert.empty()) return true;
      aus += "[]";
      return false;
    case Json::value_t::object:
      if (!wert.empty()) return true;
      aus += "{}";
      return false;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      aus += "null";
      return false;
  }
  aus += "null";
  return false;
}

// One open container while writing: its members (objects: key and value) and the next index.
struct Rahmen {
  bool objekt = false;
  std::vector<const Json::object_t::value_type*> eintraege;
  const Json::array_t* liste = nullptr;
  size_t naechster = 0;
  size_t anzahl() const { return objekt ? eintraege.size() : liste->size(); }
};

Rahmen oeffnen(std::string& aus, const Json& wert, const Form& form) {
  Rahmen rahmen;
  if (wert.is_object()) {
    rahmen.objekt = true;
    const auto& objekt = wert.get_ref<const Json::object_t&>();
    rahmen.eintraege.reserve(objekt.size());
    for (const auto& eintrag : objekt) rahmen.eintraege.push_back(&eintrag);
    if (form.sortiert) {
      // UTF-8 byte order is code point order; std::string compares bytes as unsigned.
      std::sort(rahmen.eintraege.begin(), rahmen.eintraege.end(),
                [](const auto* a, const auto* b) { return a->first < b->first; });
    }
    aus += '{';
  } else {
    rahmen.liste = &wert.get_ref<const Json::array_t&>();
    aus += '[';
  }
  return rahmen;
}

void zeilenumbruch(std::string& aus, size_t tiefe) {
  aus += '\n';
  aus.append(tiefe * 2, ' ');
}

// Walks with its own stack instead of recursion, so depth is bounded by memory only.
std::string schreiben(const Json& wurzel, const Form& form) {
  std::string aus;
  if (!einfach_schreiben(aus, wurzel)) return aus;
  std::vector<Rahmen> stapel;
  stapel.push_back(oeffnen(aus, wurzel, form));
  while (!stapel.empty()) {
    Rahmen& oben = stapel.back();
    if (oben.naechster == oben.anzahl()) {
      const bool objekt = oben.objekt;
      stapel.pop_back();
      if (form.einrueckung) zeilenumbruch(aus, stapel.size());
      aus += objekt ? '}' : ']';
      continue;
    }
    if (oben.naechster > 0) aus += form.trenner_element;
    if (form.einrueckung) zeilenumbruch(aus, stapel.size());
    const Json* wert = nullptr;
    if (oben.objekt) {
      const auto* eintrag = oben.eintraege[oben.naechster];
      zeichenkette_anhaengen(aus, eintrag->first);
      aus += form.trenner_schluessel;
      wert = &eintrag->second;
    } else {
      wert = &(*oben.liste)[oben.naechster];
    }
    ++oben.naechster;
    // `oben` may dangle after the push below; it is not used again in this round.
    if (einfach_schreiben(aus, *wert)) stapel.push_back(oeffnen(aus, *wert, form));
  }
  return aus;
}

// What the parser itself does not refuse: nesting deeper than the cap (counted outside
// strings), and a NUL byte, which it takes for the end of input and so would ignore all
// text after it. A raw NUL is never valid JSON.
bool vorpruefung(const char* anfang, const char* ende) {
  int tiefe = 0;
  bool in_text = false;
  for (const char* p = anfang; p < ende; ++p) {
    const char z = *p;
    if (z == '\0') return false;
    if (in_text) {
      if (z == '\\') ++p;
      else if (z == '"') in_text = false;
    } else if (z == '"') {
      in_text = true;
    } else if (z == '[' || z == '{') {
      if (++tiefe > MAX_TIEFE) return false;
    } else if (z == ']' || z == '}') {
      --tiefe;
    }
  }
  return true;
}

std::optional<Json> lesen_utf8(const char* anfang, const char* ende) {
  if (!vorpruefung(anfang, ende)) return std::nullopt;
  try {
    Json wert = Json::parse(anfang, ende, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (wert.is_discarded()) return std::nullopt;
    return wert;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

QString kompakt(const nlohmann::ordered_json& wert) { return texte::aus_utf8(schreiben(wert, KOMPAKT)); }

QByteArray kompakt_utf8(const nlohmann::ordered_json& wert) { return QByteArray::fromStdString(schreiben(wert, KOMPAKT)); }

QString mit_abstand(const nlohmann::ordered_json& wert) { return texte::aus_utf8(schreiben(wert, MIT_ABSTAND)); }

QString eingerueckt(const nlohmann::ordered_json& wert) { return texte::aus_utf8(schreiben(wert, EINGERUECKT)); }

QString kanonisch(const nlohmann::ordered_json& wert) { return texte::aus_utf8(schreiben(wert, KANONISCH)); }

std::optional<nlohmann::ordered_json> lesen(const QString& text) {
  const std::string utf8 = texte::nach_utf8(text);
  return lesen_utf8(utf8.data(), utf8.data() + utf8.size());
}

std::optional<nlohmann::ordered_json> lesen(const QByteArray& utf8) {
  return lesen_utf8(utf8.constData(), utf8.constData() + utf8.size());
}

}  // namespace jsontext

#pragma once
// The exact text forms of JSON that the program writes and other peers rely on, and a
// reading that never throws. Strings keep non-ASCII as UTF-8 (only '"', '\' and control
// characters are escaped), integers stay integers, floats always keep a fraction or an
// exponent in their shortest round-tripping form ("19.0", "1e-05", "1e+16"); NaN and
// infinities, which JSON cannot hold, are written as null.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace jsontext {

// Deepest nesting of arrays and objects that lesen() accepts.
inline constexpr int MAX_TIEFE = 512;

// Separators "," and ":", keys in stored order.
QString kompakt(const nlohmann::ordered_json& wert);
// The same as UTF-8 bytes, for files: half the memory of the text form.
QByteArray kompakt_utf8(const nlohmann::ordered_json& wert);
// Separators ", " and ": ", all on one line.
QString mit_abstand(const nlohmann::ordered_json& wert);
// Two spaces per level, "," at line ends, ": " after keys; empty containers stay "{}" / "[]".
QString eingerueckt(const nlohmann::ordered_json& wert);
// Keys sorted by code point at every level, compact separators: the form that is signed
// and compared.
QString kanonisch(const nlohmann::ordered_json& wert);

// Appends `utf8` as a JSON string, escaped as every form above writes strings.
void zeichenkette_anhaengen(std::string& aus, const std::string& utf8);

// Reads one JSON document (whitespace around it allowed, nothing else). Invalid text or
// nesting deeper than MAX_TIEFE gives no value; a repeated key keeps its last value.
std::optional<nlohmann::ordered_json> lesen(const QString& text);
std::optional<nlohmann::ordered_json> lesen(const QByteArray& utf8);

}  // namespace jsontext

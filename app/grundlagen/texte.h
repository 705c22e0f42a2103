#pragma once
// Text helpers that every module shares: one set of blank characters, case folding,
// lengths and cuts in code points, Unicode-aware patterns, and the std::string boundary.

#include <QRegularExpression>
#include <QString>
#include <string>

namespace texte {

// The blank characters that trimming removes: Unicode white space plus the
// information separators U+001C..U+001F.
bool ist_leer_zeichen(char32_t zeichen);

QString trimmen(const QString& text);
bool ist_leer(const QString& text);  // empty after trimming

// Case folding for comparisons: full folding, so "ß" and "ẞ" become "ss".
QString falten(const QString& text);
QString klein(const QString& text);  // Unicode lower-casing, "Ä" → "ä"

// Lengths and cuts in code points, never splitting a surrogate pair.
qsizetype laenge(const QString& text);
QString anfang(const QString& text, qsizetype code_punkte);

// A pattern with Unicode classes (\d, \s, \w match beyond ASCII); optionally case-insensitive.
QRegularExpression muster(const QString& ausdruck, bool gross_klein_egal = false);

// The one conversion each way at library boundaries (UTF-8).
std::string nach_utf8(const QString& text);
QString aus_utf8(const std::string& text);

}  // namespace texte

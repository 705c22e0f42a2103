#pragma once
// HTML character references: named ones from the full HTML5 table (generated, see
// scripts/html_zeichen_erzeugen.py) and numeric ones, resolved in one linear pass.

#include <QString>

namespace html_zeichen {

// "&auml;", "&#228;", "&#xE4;" and the legacy forms without ";" ("&amp", "&auml") become their
// characters; anything that is not a known reference stays as written.
QString aufloesen(const QString& text);

}  // namespace html_zeichen

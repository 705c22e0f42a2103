#pragma once
// The user-interface language: chosen once at start, then every visible text goes through
// t(). The German text written in the program is the key; English comes from the catalogue
// app/sprachen/en.json under the base folder, and a text without a translation stays German.
// The state is set during start-up only and read from any thread afterwards.

#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QCoreApplication;

namespace sprache {

// The supported languages, code and display name, in offer order.
const std::vector<std::pair<QString, QString>>& SPRACHEN();

// Fixes the language from the value of setting "sprache" ("auto", "de", "en"; case and
// surrounding blanks do not matter, anything else follows the system) and loads the
// catalogue for it. Returns the chosen code.
QString waehlen(const QString& einstellung = QStringLiteral("auto"));

// "de" or "en" for the operating system's language; every language but German gives English.
QString system_sprache();
// The decision on a locale name such as "de_DE" or "de_AT.UTF-8".
QString sprache_aus_name(const QString& locale_name);

QString aktuell();
// Display name of the code (of the current code when none is given), or the code itself.
QString name(const std::optional<QString>& code = std::nullopt);

// The text to show. German: "Shops" as a whole word and "Shop" at a word start become
// "Händler" ("Händlers" after an article of the genitive singular, "dieses Shops"). Other
// languages: the catalogue's value, else the text unchanged.
QString t(const QString& text);

// A field name as shown. The names the program proposes ("Preis", "Produktbild") have catalogue
// entries; the stored name stays German, only the shown one follows the language. German shows
// every name as written: a name is no sentence for the "Shop" rewrite.
QString feldname(const QString& name);

// A date written out the German way ("1. März 2026"), as documents and the store carry it, in
// the interface language ("1 March 2026"); any other text comes back unchanged.
QString datum(const QString& text);

// The catalogue in use (empty for German).
const QHash<QString, QString>& katalog();

// Installs Qt's own translation (assets/qtbase_<code>.qm) for the current code in the
// application object; a missing or unreadable file leaves Qt's built-in texts.
void qt_uebersetzung_laden(QCoreApplication& anwendung);

}  // namespace sprache

#pragma once
// The page scripts the program runs inside shop pages. Each script is a .js file in
// app/web/webjs/, compiled in as a Qt resource; builders fill placeholder words with JSON text in
// one pass, so a value from the store or a page always arrives as a literal, never as code.
//
// Scripts run in an isolated script world (QWebEngineScript::ApplicationWorld): they see the
// page's document but not its globals, so a shop's own scripts cannot pre-set or replace the
// globals the program reads back. Globals the program's scripts share (the picker's
// __wkPfad, the data reader's __obDaten) live in that world and stay for the document.

#include <QString>
#include <nlohmann/json.hpp>
#include <functional>
#include <map>

class QObject;
class QWebEnginePage;

namespace webjs {

// The script world every program script runs in.
int welt();

// Runs `js` on `seite` in that world and calls `antwort` once: with the page's answer as text,
// or with an empty text when none came within `wache_ms` (a hung renderer answers never).
// Nothing is called once `kontext` is gone; a stale answer is the caller's to tell apart.
void mit_wache(QWebEnginePage* seite, const QString& js, int wache_ms, QObject* kontext,
               std::function<void(const QString&)> antwort);

// The text of app/web/webjs/<name>.js from the resources; empty (and a warning) when missing.
QString skript(const QString& name);

// A value as a JSON literal: compact, non-ASCII as it is. Also safe inside a <script> block
// ("</" is written as "<\/") and for the JavaScript line separators U+2028/U+2029.
QString literal(const nlohmann::ordered_json& wert);

// Replaces every placeholder word of `werte` in `vorlage` by its JSON literal, scanning the
// template once from left to right: text that was put in is never searched again, so a value
// that contains a placeholder word stays data.
QString fuellen(const QString& vorlage, const std::map<QString, nlohmann::ordered_json>& werte);

// A single selector for a double-quoted JavaScript string: backslashes doubled, double quotes
// escaped (line breaks and the line separators too, so the literal cannot end early).
QString js_zeichenkette(const QString& text);

}  // namespace webjs

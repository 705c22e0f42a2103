#pragma once
// The article and source editor and the small pieces it hands to other windows.

#include <QString>

class QLabel;

namespace picker {

// A new word-wrapping label showing the text as plain text; its dynamic property "rolle"
// carries the style role ("feldname", "hinweis", "titel", ...) by which the application
// stylesheet styles it. The caller owns the label (a layout adopts it). Other dialogs
// receive this as their label factory.
QLabel* beschriftung(const QString& text, const QString& rolle = QStringLiteral("feldname"));

}  // namespace picker

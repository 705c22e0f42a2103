#pragma once
// The editor's label factory, in a header of its own so that the dialogs it is handed to
// (field chooser, master data) need not include the editor.

#include <QString>

class QLabel;

namespace picker {

// A new word-wrapping label showing the text as plain text; its dynamic property "rolle"
// carries the style role ("feldname", "hinweis", "titel", ...) by which the application
// stylesheet styles it. The caller owns the label (a layout adopts it). Other dialogs
// receive this as their label factory.
QLabel* beschriftung(const QString& text, const QString& rolle = QStringLiteral("feldname"));

}  // namespace picker

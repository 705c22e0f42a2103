#pragma once
// The market comparison's diagnostics: a line goes to "rewe_diag.txt" in the data folder only
// while the user keeps a file "rewe_diag_an.txt" there. Never disturbs a search.

#include <QString>

namespace marktsuche {

void _rewe_diag(const QString& text);

}  // namespace marktsuche

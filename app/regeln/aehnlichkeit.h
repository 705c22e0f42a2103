#pragma once
// Sequence similarity of two texts over code points: the matching blocks are found longest
// first and then recursively left and right of each block; the ratio is 2·M / T, M the
// matched code points, T the code points of both texts. When the second text has 200 or more
// code points, those that occur more often than 1 % of its length + 1 are "popular" and never
// start a block (they may still lengthen one), which keeps long texts cheap. Ties go to the
// lowest position in the first text, then in the second. Pure; any thread.

#include <QString>

namespace aehnlichkeit {

// 0.0–1.0; two empty texts are alike (1.0). Not symmetric in general (popularity looks at b).
double verhaeltnis(const QString& a, const QString& b);

// M of the ratio: the number of code points in all matching blocks.
qsizetype passende_zeichen(const QString& a, const QString& b);

}  // namespace aehnlichkeit

#pragma once
// Version numbers of the program and of vendor documents. The update download comes later;
// here is only the comparison that the version policy needs.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace updater {

// Three or four groups of ASCII digits separated by single points, nothing else.
const QRegularExpression& VERSION_RE();

// The groups, leading zeros dropped ("1.02.3" gives 1, 2, 3); a text that is not a version
// throws Meldungsfehler. Groups stay digit texts, so no group is too large to compare.
QStringList _versionsteile(const QString& version);

// True when `version` is strictly newer than `aktuell` (the running VERSION by default);
// missing groups count as 0, so 0.9.1.0 equals 0.9.1.
bool ist_neuer(const QString& version, const QString& aktuell = {});

}  // namespace updater

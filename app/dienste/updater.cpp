#include "updater.h"

#include "fehler.h"
#include "programm.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace updater {

namespace {

// Digit texts without leading zeros compare by length first, then by their characters.
int vergleichen(const QString& a, const QString& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

const QRegularExpression& VERSION_RE() {
  // \A and \z: "$" would also match before a final line break.
  static const QRegularExpression muster(u"\\A[0-9]+(?:\\.[0-9]+){2,3}\\z"_s);
  return muster;
}

QStringList _versionsteile(const QString& version) {
  if (!VERSION_RE().match(version).hasMatch())
    throw Meldungsfehler(sprache::t(u"Ungültige Versionsnummer in der Update-Information."_s));
  QStringList teile = version.split(u'.');
  for (QString& teil : teile) {
    qsizetype null = 0;
    while (null + 1 < teil.size() && teil.at(null) == u'0') ++null;
    teil.remove(0, null);
  }
  return teile;
}

bool ist_neuer(const QString& version, const QString& aktuell) {
  QStringList neu = _versionsteile(version);
  QStringList alt = _versionsteile(aktuell.isEmpty() ? QString::fromUtf8(programm::VERSION) : aktuell);
  while (neu.size() < alt.size()) neu.append(u"0"_s);
  while (alt.size() < neu.size()) alt.append(u"0"_s);
  for (qsizetype i = 0; i < neu.size(); ++i)
    if (const int v = vergleichen(neu.at(i), alt.at(i)); v != 0) return v > 0;
  return false;
}

}  // namespace updater

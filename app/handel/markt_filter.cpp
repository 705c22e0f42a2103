#include "markt_filter.h"

namespace markt_filter {

const QStringList& ZUBEHOER() {
  static const QStringList woerter;
  return woerter;
}

std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain) {
  return {};
}

QString _titel_saeubern(const QString& titel, const QString& umfeld) { return titel; }

bool _ist_zubehoer(const QString& text, const QString& begriff) { return false; }

}  // namespace markt_filter

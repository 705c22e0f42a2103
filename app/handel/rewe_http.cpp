#include "rewe_http.h"

namespace rewe_http {

const std::vector<std::pair<QString, QString>>& KOPF() {
  static const std::vector<std::pair<QString, QString>> kopf;
  return kopf;
}

QString such_url(const QString& begriff) { return {}; }

void such_url_setzen(const QString& vorlage) {}

std::vector<Markttreffer> suche(const QString& begriff, int timeout_ms, int grenze,
                                const std::optional<Cookies>& cookies) {
  return {};
}

std::vector<Markttreffer> treffer_lesen(const QString& html) { return {}; }

QByteArray _entpacken(const QByteArray& rohdaten, const QString& kodierung_kopf) { return rohdaten; }

}  // namespace rewe_http

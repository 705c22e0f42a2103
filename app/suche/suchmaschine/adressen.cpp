/*
 * Filters and joins page addresses through QUrl. One shared check demands http or https and a
 * host, so mailto and javascript addresses fail it even after being joined with a base.
 */
#include "adressen.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace suchmaschine::adressen {

namespace {

bool http_url(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

}  // namespace

bool http(const QString& adresse) { return http_url(QUrl(adresse)); }

QString verbinden(const QString& basis, const QString& adresse) {
  const QUrl ziel = QUrl(basis).resolved(QUrl(adresse));
  return http_url(ziel) ? ziel.toString(QUrl::FullyEncoded) : QString();
}

QString host_ohne_www(const QString& adresse) {
  QString host = QUrl(adresse).host().toLower();
  return host.replace(u"www."_s, QString());
}

bool gleich_oder_darunter(const QString& host, const QString& basis) {
  return !basis.isEmpty() && (host == basis || host.endsWith(u'.' + basis));
}

}  // namespace suchmaschine::adressen

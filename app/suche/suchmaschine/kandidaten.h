#pragma once
// Addresses behind which a product may stand, found over HTTP through two channels: the
// retailer's own search (its result page's product links) and two public search engines,
// which also find retailers that are not set up at all.

#include "treiber.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace suchmaschine::kandidaten {

// Status words of a retailer's channel.
inline const QString OK = QStringLiteral("ok");
inline const QString LEER = QStringLiteral("leer");
inline const QString KEINE_SUCHE = QStringLiteral("keine_suche");
inline const QString NICHT_ERREICHBAR = QStringLiteral("nicht_erreichbar");
inline const QString BRAUCHT_BROWSER = QStringLiteral("braucht_browser");

// The engines by key ("ddg", "bing") with their result address, "{suche}" standing for the
// form-encoded query.
using Maschinen = std::vector<std::pair<QString, QString>>;
const Maschinen& MASCHINEN();
// Tests point the engines at a loopback server; not for use while a search runs.
void maschinen_setzen(const Maschinen& maschinen);
void maschinen_zuruecksetzen();

// The direct-search address: every "{suche}" replaced by the form-encoded term, else "q=" and
// the term appended; "" for an empty template.
QString such_adresse(const QString& vorlage, const QString& begriff);

// The links of a search engine's result page: its "uddg=" targets, else the absolute
// http(s) addresses of its href attributes.
QStringList links_aus_maschine(const QString& html);

struct Ergebnis {
  QStringList links;
  QString status;
};
Ergebnis fuer_treiber(const QString& begriff, const Treiber& treiber, double timeout = 8, int limit = 8);

QStringList per_suchmaschine(const QString& begriff, const QString& shop = {}, int limit = 12, int je_host = 2,
                             double timeout = 8, const QStringList& engines = {QStringLiteral("ddg"), QStringLiteral("bing")});

QStringList per_domains(const QString& begriff, const QStringList& domains, int limit = 30, int je_host = 4,
                        double timeout = 10);

}  // namespace suchmaschine::kandidaten

#pragma once
// What the engine knows about one retailer: its search address, extra consent cookies,
// whether it can be searched without the browser at all, and an optional own link reader.
// A shop without a row in the override table gets a generic driver from its search address.

#include "seite.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace suchmaschine {

struct Treiber {
  QString domain;    // without "www.", lower case
  QString such_url;  // with "{suche}"; empty: no direct search
  Paare cookies;     // sent in addition to the general consent cookies
  bool braucht_browser = false;  // gives nothing without a login or a market choice
  bool grosshandel = false;
  QString hinweis;
  // (result page, its address, limit) → product addresses; replaces the generic link reader.
  std::function<QStringList(const QString&, const QString&, int)> kandidaten;
};

}  // namespace suchmaschine

namespace suchmaschine::treiber {

// The override rows by the retailer's web domain.
struct Ueberschreibung {
  std::optional<bool> braucht_browser;
  std::optional<bool> grosshandel;
  std::optional<QString> hinweis;
  Paare cookies;
};
const std::map<QString, Ueberschreibung>& UEBERSCHREIBUNGEN();

Treiber fuer(const QString& domain, const QString& such_url = {}, bool grosshandel = false,
             const QString& hinweis = {});

// From a retailer record with the keys domain, such_url, gross and hinweis (missing: empty).
struct Haendlereintrag {
  QString domain;
  QString such_url;
  bool gross = false;
  QString hinweis;
};
Treiber aus_haendler(const Haendlereintrag& eintrag);

}  // namespace suchmaschine::treiber

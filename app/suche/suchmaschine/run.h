#pragma once
// The whole search: one product at many retailers at once, without a browser. Forms the
// term, asks every retailer's own search in parallel (those that need a login or a market
// choice are reported back as needing the browser), adds two search engines, fetches the
// candidate pages in parallel, reads each product, rates and filters. Blocking; meant for a
// worker thread. No phase waits for stragglers, and threads left behind never hold it up.

#include "auslesen.h"
#include "treiber.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace suchmaschine::run {

// A free text (`begriff`, with an empty `bezeichnung`) or an own article.
struct Anfrage {
  QString begriff;
  QString bezeichnung;
  QString marke;
  QString ean;
  QString hersteller_nr;
  QString inhalt;
};

struct Optionen {
  double timeout = 8;  // per request; at least 2, 0 counts as 8
  std::optional<double> haendler_timeout;  // per retailer and per host; never below timeout
  int mindest_punkte = 45;
  QStringList ausschluss;
  bool merch_zeigen = false;
  bool fremde_zeigen = true;  // also the unrestricted engine query
  int max_treffer = 25;
  int maschine_limit = 16;
};

struct Status {
  QString wort;  // a status word of the candidate layer
  int anzahl = 0;
  bool operator==(const Status&) const = default;
};

struct Ergebnis {
  std::vector<Fund> treffer;
  std::map<QString, Status> haendler_status;  // by domain
  QStringList browser_offen;                  // in list order
  QString begriff;
};

// (domain, status word, count), each time a retailer's status is set.
using Fortschritt = std::function<void(const QString&, const QString&, int)>;

// The term the search uses: a free text trimmed; for an article the brand and the first five
// comparison words of the name, else the name, the brand, the EAN.
QString begriff_bilden(const Anfrage& anfrage);

// `abbruch` is called on this thread and on pool threads, also shortly after the call
// returned is it no longer called.
Ergebnis suche(const Anfrage& anfrage, const std::vector<treiber::Haendlereintrag>& haendler_liste,
               const Optionen& optionen = {}, const Fortschritt& fortschritt = {},
               const std::function<bool()>& abbruch = {});

}  // namespace suchmaschine::run

#pragma once
// One hit of the market comparison, the same record for hits read by the page scripts and
// for hits parsed from the supermarket chain's HTML. The filter adds shop, merch,
// passgenauigkeit, punkte and stufe; the search-engine pass sets quelle.

#include <QString>
#include <optional>
#include <vector>

struct Markttreffer {
  QString titel;  // at most 160 characters from the scripts; the display name once filtered
  QString url;    // absolute product address; empty when the page named none
  std::optional<double> preis;  // selling price in the page's currency
  // Why there is no price: "" when one was found, "Anmeldung", "Standort/Anmeldung",
  // "ohne Onlinepreis" or "standort"; absent on hits from product data.
  std::optional<QString> preis_hinweis;
  QString umfeld;  // the tile's text, at most 200 characters
  QString marke;
  QString ean;
  QString bild;
  QString shop;   // domain of the retailer searched
  bool merch = false;  // accessory or fan article
  int passgenauigkeit = 0;  // 0 to 100: how well the hit covers the term
  // The matcher's judgement of the hit against the own article (or the term as its name):
  // points 0 to 100 and level; the table ranks by the points.
  int punkte = 0;
  QString stufe;
  QString quelle;  // "google" for hits of the search-engine pass

  bool operator==(const Markttreffer&) const = default;
};

namespace markttreffer {

// The hits of the extraction script's value ({"jsonldTreffer": n, "treffer": [...]}), in
// page order. Text that is not such an object gives none; entries that are not objects are
// passed over; texts are capped, a price that is not a positive finite number is absent.
std::vector<Markttreffer> aus_extraktion(const QString& text);

}  // namespace markttreffer

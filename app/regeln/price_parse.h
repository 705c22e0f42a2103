#pragma once
// Reading amounts out of text: the tolerant price reader, the strict gate for values read
// automatically from shop pages, numbers from structured product data, tier prices, the
// promotion decision and the German amount format. Pure functions; any thread.

#include <QString>
#include <optional>
#include <vector>

namespace price_parse {

// Result of the price reader. betrag is rounded to 4 places; waehrung is the ISO code of the
// currency beside the amount ("EUR", "USD", "CAD", …), else of the first currency in the
// text; none for another country's currency without a code; roh is the number text that was
// read ("" when the text held no number).
struct Preisfund {
  std::optional<double> betrag;
  std::optional<QString> waehrung;
  QString roh;
  bool operator==(const Preisfund&) const = default;
};

// One tier: quantity text ("10", "2–3" with an en dash, "4+") and its price (> 0).
struct Staffel {
  QString menge;
  double preis = 0.0;
  bool operator==(const Staffel&) const = default;
};
using Staffeln = std::vector<Staffel>;

struct Aktionsbefund {
  bool aktion = false;                   // the price is a promotion
  bool staffel = false;                  // a tier-price context without promotion
  std::optional<double> streichpreis;    // the crossed-out price, only with a promotion
  std::optional<int> rabatt;             // discount in whole percent
  QString hinweis;                       // badge text, at most 40 characters
};

// Tolerant reader for text known to hold a price: the first amount beside a currency (after
// "jetzt"/"now" rather than an old price, the lower bound of a range). Never fails.
Preisfund find_price(const QString& text);

// Strict gate for values read automatically from shop pages: a rejected candidate gives
// (null, null, raw text), so the stored price stays. `structured` or a selector starting
// with "@" reads the text as structured data (decimal point, no separator guessing).
Preisfund find_verified_price(const QString& text, const QString& selector = {}, bool structured = false);

// Strict number from structured product data; falls back to the tolerant reader.
std::optional<double> zahl_aus_daten(const QString& text);

// Tiers from the stored texts of a query run (parts joined by " | ") or from free text.
Staffeln staffeln_aus_text(const QString& preise_text = {}, const QString& mengen_text = {});

// Decides whether `preis` is a promotion; a tier context outranks badge and strike price.
Aktionsbefund aktion_erkennen(std::optional<double> preis, const QString& streichpreis_text = {},
                              const QString& aktion_text = {}, bool staffel = false,
                              double mindest_rabatt = 0.03);

// "1.234,50", "-3,50"; "" for null or a non-finite value; an amount that shows as zero has no sign.
QString format_de(std::optional<double> betrag);

}  // namespace price_parse

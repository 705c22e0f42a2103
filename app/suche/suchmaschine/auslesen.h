#pragma once
// Reads a product out of a product page's HTML from the data shops declare for machines:
// JSON-LD, then microdata, then Open Graph and product meta tags; and takes the product links
// off a shop's result page. Works on the raw text in linear passes; no document tree.

#include <QString>
#include <QStringList>
#include <optional>

namespace suchmaschine {

// The engine's product record, and what the relevance layer and the whole search add to it.
struct Fund {
  QString titel;
  std::optional<double> preis;
  QString waehrung = QStringLiteral("EUR");
  QString marke;
  QString ean;            // only a GTIN of 8 or 12 to 14 digits with a fitting check digit
  QString artikelnummer;  // the maker's number (JSON-LD "mpn")
  QString bild;           // absolute http(s) address or ""
  QString kategorie;
  QString url;   // the page, absolute http(s) or ""
  QString shop;  // the host of url without "www."
  QString quelle;  // "jsonld", "microdata" or "meta"
  bool ist_produkt = false;

  // Rating (relevanz) and origin (run).
  std::optional<int> punkte;
  std::optional<int> passgenauigkeit;
  QString stufe;
  QStringList gruende;
  QStringList merkmale;
  bool merch = false;
  bool preis_ausreisser = false;
  bool fremd = false;
  bool angelegt = true;
};

}  // namespace suchmaschine

namespace suchmaschine::auslesen {

// Pages are read up to this many characters; a fetched page never has more.
inline constexpr qsizetype MAX_ZEICHEN = 1'500'000;

// A price text as a number: "1.299,00" and "1,299.00" give 1299, "12,99 €" gives 12.99, and a
// single point is always a decimal point ("1.299" gives 1.299).
std::optional<double> zahl(const QString& text);

std::optional<Fund> aus_jsonld(const QString& html);
std::optional<Fund> aus_microdata(const QString& html);
std::optional<Fund> aus_meta(const QString& html);

// The product of a page, or none when it yields neither a title nor a non-zero price.
std::optional<Fund> produkt(const QString& html, const QString& url = {});

// Addresses of product pages in a result page, in page order, at most `limit`.
QStringList produktlinks(const QString& html, const QString& basis_url, int limit = 12);

}  // namespace suchmaschine::auslesen

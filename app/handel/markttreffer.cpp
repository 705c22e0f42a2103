#include "markttreffer.h"

#include "jsontext.h"
#include "texte.h"

#include <cmath>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace markttreffer {

namespace {

constexpr qsizetype TEXT_MAX = 8 * 1024 * 1024;
constexpr qsizetype TREFFER_MAX = 500;
constexpr qsizetype TITEL_MAX = 160;
constexpr qsizetype UMFELD_MAX = 200;
constexpr qsizetype FELD_MAX = 500;
constexpr qsizetype ADRESSE_MAX = 4000;

QString text(const json& o, const char* schluessel, qsizetype max) {
  const auto it = o.find(schluessel);
  if (it == o.end() || !it->is_string()) return {};
  return texte::anfang(texte::aus_utf8(it->get<std::string>()), max);
}

}  // namespace

std::vector<Markttreffer> aus_extraktion(const QString& text_) {
  std::vector<Markttreffer> aus;
  if (text_.isEmpty() || text_.size() > TEXT_MAX) return aus;
  const auto wert = jsontext::lesen(text_);
  if (!wert || !wert->is_object()) return aus;
  const auto liste = wert->find("treffer");
  if (liste == wert->end() || !liste->is_array()) return aus;
  for (const json& roh : *liste) {
    if (static_cast<qsizetype>(aus.size()) >= TREFFER_MAX) break;
    if (!roh.is_object()) continue;
    Markttreffer t;
    t.titel = text(roh, "titel", TITEL_MAX);
    t.url = text(roh, "url", ADRESSE_MAX);
    const auto preis = roh.find("preis");
    if (preis != roh.end() && preis->is_number()) {
      const double p = preis->get<double>();
      if (std::isfinite(p) && p > 0) t.preis = p;
    }
    const auto hinweis = roh.find("preis_hinweis");
    if (hinweis != roh.end() && hinweis->is_string()) t.preis_hinweis = text(roh, "preis_hinweis", FELD_MAX);
    t.umfeld = text(roh, "umfeld", UMFELD_MAX);
    t.marke = text(roh, "marke", FELD_MAX);
    t.ean = text(roh, "ean", FELD_MAX);
    t.bild = text(roh, "bild", ADRESSE_MAX);
    t.quelle = text(roh, "quelle", FELD_MAX);
    aus.push_back(std::move(t));
  }
  return aus;
}

}  // namespace markttreffer

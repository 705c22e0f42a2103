/*
 * Builds the detection script that searches a product page for field places, reads its answer into
 * checked structures, and judges whether the price in the page's data may be used. The erkennen_js
 * overloads turn fields into numbered requests and meet in mit_vorlage.
 * Erkennungsergebnis::aus_json caps, filters or drops each part of the answer on its own; its
 * daten and preisbild have the form datenpreis_gilt takes, and daten also suits
 * vorschlag_aus_daten. seitenruhe_js and Seitenruhe::aus_json form a second pair of script and
 * parser, for telling whether the page has settled.
 */
#include "webjs_erkennung.h"

#include "jsontext.h"
#include "price_parse.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_lesen.h"
#include "webjs_picker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace webjs {

namespace {

using json = nlohmann::ordered_json;

// Caps on what a page can hand back: the script's text, the number of places, the length
// of a selector and of a data value, the alternatives per place.
constexpr qsizetype TEXT_MAX = 4 * 1024 * 1024;
constexpr std::size_t FUNDE_MAX = 1000;
// Longer selectors are dropped whole, since a cut one could match other elements; texts are
// shortened to their caps instead. The same number also limits Seitenruhe::text.
constexpr qsizetype SELEKTOR_MAX = 4000;
constexpr int VARIANTEN_MAX = 50;
constexpr std::size_t DATEN_MAX = 200;
constexpr qsizetype DATENWERT_MAX = 20000;
constexpr qsizetype FUNDTEXT_MAX = 140;
constexpr std::size_t BETRAEGE_MAX = 40;
constexpr std::size_t RABATTE_MAX = 10;

// A word the page script may report and the sentence returned for it. befund compares art as
// Latin-1 and decodes text as UTF-8, so umlauts belong only in text.
struct Bekannt {
  const char* art;
  const char* text;
};

// befund drops a word that has no row here, so a new kind of lock needs a row before it can reach
// Erkennungsergebnis::sperre.
constexpr Bekannt SPERREN[] = {
    {"anmeldung", "Anmeldung erforderlich, um Preise zu sehen"},
    {"markt", "Markt oder Filiale muss ausgewählt werden"},
    {"zugriff", "Händlerseite verlangt eine Zugriffsprüfung"},
};

constexpr Bekannt ZUSTAENDE[] = {
    {"nicht_gefunden", "Produktseite nicht gefunden"},
    {"nicht_verfuegbar", "Artikel aktuell nicht verfügbar"},
};

// A value of another type reads as empty text, so callers need no type check of their own.
QString text_von(const json& wert) {
  return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString();
}

// N is deduced from the table, so one function serves both SPERREN and ZUSTAENDE. A sentence the
// page sent along is ignored.
template <std::size_t N>
std::optional<Seitenbefund> befund(const json& wert, const Bekannt (&bekannt)[N]) {
  // operator[] on a const object requires the key to exist, hence the contains test before the
  // read.
  if (!wert.is_object() || !wert.contains("art")) return std::nullopt;
  const QString art = text_von(wert["art"]);
  for (const Bekannt& b : bekannt)
    if (art == QLatin1String(b.art)) return Seitenbefund{art, QString::fromUtf8(b.text)};
  return std::nullopt;
}

// Malformed entries are skipped one by one and do not count towards the caps. An unusable record
// gives an empty Preisbild, which leaves datenpreis_gilt only the page price and the record's
// streichpreis to go by.
Preisbild preisbild_lesen(const json& wert) {
  Preisbild bild;
  if (!wert.is_object()) return bild;
  static const QStringList ARTEN{QStringLiteral("preis"), QStringLiteral("original"), QStringLiteral("gebot"),
                                 QStringLiteral("andere_basis")};
  if (const auto betraege = wert.find("betraege"); betraege != wert.end() && betraege->is_array()) {
    for (const json& eintrag : *betraege) {
      if (bild.betraege.size() >= BETRAEGE_MAX) break;
      if (!eintrag.is_object() || !eintrag.contains("text") || !eintrag.contains("art")) continue;
      const QString text = texte::anfang(text_von(eintrag["text"]), FUNDTEXT_MAX);
      const QString art = text_von(eintrag["art"]);
      if (text.isEmpty() || !ARTEN.contains(art)) continue;
      bild.betraege.push_back({text, art});
    }
  }
  if (const auto rabatte = wert.find("rabatte"); rabatte != wert.end() && rabatte->is_array()) {
    for (const json& r : *rabatte) {
      if (bild.rabatte.size() >= RABATTE_MAX) break;
      if (!r.is_number()) continue;
      const double prozent = r.get<double>();
      // Both ends are excluded: 0 percent would make the discounted price equal the declared one,
      // and 100 percent would make it zero.
      if (prozent > 0 && prozent < 100) bild.rabatte.push_back(prozent);
    }
  }
  if (const auto gebot = wert.find("gebot"); gebot != wert.end() && gebot->is_boolean()) bild.gebot = gebot->get<bool>();
  return bild;
}

std::optional<Stellenfund> stellenfund(const json& wert) {
  if (!wert.is_object()) return std::nullopt;
  const auto index = wert.find("index");
  if (index == wert.end() || !index->is_number_integer()) return std::nullopt;
  const auto zahl = index->get<long long>();
  // The range is checked in 64 bits, before the value is narrowed to int.
  if (zahl < 0 || zahl > 1000000) return std::nullopt;
  Stellenfund fund;
  fund.index = static_cast<int>(zahl);
  if (wert.contains("art")) fund.art = text_von(wert["art"]);
  const bool gefunden = wert.contains("gefunden") && wert["gefunden"].is_boolean() && wert["gefunden"].get<bool>();
  const QString selektor = wert.contains("selektor") ? text_von(wert["selektor"]) : QString();
  // A request without a usable selector still returns its index and art, with gefunden false. A
  // blank or overlong selector thus overrules a gefunden of true from the page.
  if (!gefunden || texte::ist_leer(selektor) || selektor.size() > SELEKTOR_MAX) return fund;
  fund.gefunden = true;
  fund.selektor = selektor;
  if (wert.contains("varianten") && wert["varianten"].is_array()) {
    for (const json& v : wert["varianten"]) {
      const QString weg = text_von(v);
      if (weg.isEmpty() || weg.size() > SELEKTOR_MAX) continue;
      fund.varianten << weg;
      if (fund.varianten.size() >= VARIANTEN_MAX) break;
    }
  }
  if (wert.contains("text")) fund.text = texte::anfang(text_von(wert["text"]), FUNDTEXT_MAX);
  return fund;
}

// Empty in the sense of the proposal: missing, null, empty text, zero, false, empty list.
bool leer(const json& wert) {
  if (wert.is_null()) return true;
  if (wert.is_string()) return wert.get<std::string>().empty();
  if (wert.is_boolean()) return !wert.get<bool>();
  if (wert.is_number_integer()) return wert.get<long long>() == 0;
  if (wert.is_number_unsigned()) return wert.get<unsigned long long>() == 0;
  if (wert.is_number_float()) return wert.get<double>() == 0.0;
  return wert.empty();
}

QString als_text(const json& wert) {
  if (wert.is_string()) return texte::aus_utf8(wert.get<std::string>());
  return jsontext::kompakt(wert);
}

// The helper scripts go in front unchanged. fuellen works on the detection script alone, so a
// placeholder word inside a helper would stay as it is.
QString mit_vorlage(const json& auftraege, const QString& basis) {
  // Any basis other than netto, an empty one included, counts as brutto.
  const char* wort = texte::falten(texte::trimmen(basis)) == QLatin1String("netto") ? "netto" : "brutto";
  return DATEN_LESER_JS() + QStringLiteral("\n;\n") + ELEMENTTEXT_JS() + QLatin1Char('\n') +
         fuellen(skript(QStringLiteral("erkennen")),
                 {{QStringLiteral("__AUFTRAEGE__"), auftraege}, {QStringLiteral("__BASIS__"), json(wort)}});
}

json auftrag(int index, const QString& art, bool ist_preis) {
  return json{{"index", index}, {"art", texte::nach_utf8(art)}, {"ist_preis", ist_preis}};
}

bool ist_bildfeld(const QString& name) {
  return texte::falten(texte::trimmen(name)) == QLatin1String("produktbild");
}

}  // namespace

bool ist_preisart(const QString& art) {
  return art == QLatin1String("preis") || art == QLatin1String("grundpreis") || art == QLatin1String("staffel");
}

QString erkennen_js(const QString& basis) {
  json auftraege = json::array();
  for (std::size_t i = 0; i < ERKENNBARE_ARTEN.size(); ++i) {
    const QString art = QString::fromLatin1(ERKENNBARE_ARTEN[i]);
    auftraege.push_back(auftrag(static_cast<int>(i), art, ist_preisart(art)));
  }
  return mit_vorlage(auftraege, basis);
}

QString erkennen_js(const Feldsatz& felder, const QString& basis) {
  if (felder.empty()) return erkennen_js(basis);
  json auftraege = json::array();
  for (std::size_t i = 0; i < felder.size(); ++i) {
    const Feld& feld = felder[i];
    // Skipping leaves a gap and does not renumber: for the fields Preis, Produktbild, Nummer the
    // requests carry index 0 and 2.
    if (ist_bildfeld(feld.name)) continue;
    auftraege.push_back(auftrag(static_cast<int>(i), _art_aus_name(feld.name, feld.ist_preis), feld.ist_preis));
  }
  return mit_vorlage(auftraege, basis);
}

QString erkennen_js(const std::vector<json>& felder, const QString& basis) {
  if (felder.empty()) return erkennen_js(basis);
  Feldsatz satz;
  satz.reserve(felder.size());
  for (const json& feld : felder) {
    Feld f;
    if (feld.is_object()) {
      if (feld.contains("name")) f.name = text_von(feld["name"]);
      // A stored flag may come as a boolean or as 0/1.
      if (feld.contains("ist_preis")) {
        const json& p = feld["ist_preis"];
        f.ist_preis = p.is_boolean() ? p.get<bool>() : (p.is_number() && p.get<double>() != 0.0);
      }
    }
    // An entry that is no object still adds a default field, because leaving it out would shift
    // the index of the fields after it.
    satz.push_back(f);
  }
  return erkennen_js(satz, basis);
}

// The parts are read independently, so a malformed one keeps its default while the others are
// still used. The size is checked first, which spares parsing an oversized answer.
Erkennungsergebnis Erkennungsergebnis::aus_json(const QString& text) {
  Erkennungsergebnis ergebnis;
  if (text.size() > TEXT_MAX) return ergebnis;
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_object()) return ergebnis;

  if (const auto daten = wert->find("daten"); daten != wert->end() && daten->is_object()) {
    for (const auto& [schluessel, inhalt] : daten->items()) {
      if (ergebnis.daten.size() >= DATEN_MAX) break;
      if (!inhalt.is_string()) continue;
      ergebnis.daten[schluessel] = texte::nach_utf8(texte::anfang(text_von(inhalt), DATENWERT_MAX));
    }
  }
  if (const auto seite = wert->find("seite"); seite != wert->end() && seite->is_array()) {
    for (const json& eintrag : *seite) {
      if (ergebnis.seite.size() >= FUNDE_MAX) break;
      // Entries without a valid index are dropped, so seite can be shorter than the request list.
      // Match a place to its request by index and not by position.
      if (auto fund = stellenfund(eintrag)) ergebnis.seite.push_back(std::move(*fund));
    }
  }
  if (wert->contains("sperre")) ergebnis.sperre = befund((*wert)["sperre"], SPERREN);
  if (wert->contains("zustand")) ergebnis.zustand = befund((*wert)["zustand"], ZUSTAENDE);
  if (const auto bild = wert->find("preisbild"); bild != wert->end()) ergebnis.preisbild = preisbild_lesen(*bild);
  return ergebnis;
}

Feldsatz vorschlag_aus_daten(const json& daten, bool alle) {
  Feldsatz preise;
  Feldsatz andere;
  if (!daten.is_object()) return preise;
  for (const Datenschluessel& zeile : DATEN_SCHLUESSEL()) {
    if (!zeile.vorgeschlagen && !alle) continue;
    const auto wert = daten.find(texte::nach_utf8(zeile.schluessel));
    // leer also covers 0 and false, so a price stored as the number 0 is not proposed.
    if (wert == daten.end() || leer(*wert)) continue;
    Feld feld;
    feld.name = zeile.feldname;
    feld.selektor = QLatin1Char('@') + zeile.schluessel;
    feld.selektor_alt = QStringList();
    feld.ist_preis = zeile.preis;
    feld.wert = als_text(*wert);
    (zeile.preis ? preise : andere).push_back(std::move(feld));
  }
  preise.insert(preise.end(), std::make_move_iterator(andere.begin()), std::make_move_iterator(andere.end()));
  return preise;
}

namespace {

// A missing key and a value that leer calls empty both give nullopt. The number 0 therefore comes
// back as no value and not as 0.
std::optional<double> datenzahl(const json& daten, const char* schluessel) {
  if (!daten.is_object()) return std::nullopt;
  const auto wert = daten.find(schluessel);
  if (wert == daten.end() || leer(*wert)) return std::nullopt;
  return price_parse::zahl_aus_daten(als_text(*wert));
}

}  // namespace

bool hat_datenpreis(const json& daten) {
  const auto preis = datenzahl(daten, "price");
  return preis && *preis > 0;
}

// The tests run from coarse to fine, and the first that applies decides. For the discount test,
// take a declared 100.00, a shown 79.99 and a discount of 20 percent: the discounted price is
// 80.00, which is 0.01 off and within the tolerance of 0.60, so the declared price is refused. The
// tolerance is 0.6 percent of the declared price, but at least 0.015.
bool datenpreis_gilt(const json& daten, std::optional<double> seitenpreis, const Preisbild& bild) {
  // This test also guarantees that the dereference in the next line has a value.
  if (!hat_datenpreis(daten)) return false;
  const double preis = *datenzahl(daten, "price");
  // Half a cent of tolerance lets amounts count as equal despite the rounding of double.
  const auto gleich = [](double a, double b) { return std::abs(a - b) < 0.005; };
  // Shown amounts of the product's area, read as the price reader reads them.
  std::vector<std::pair<double, QString>> gezeigt;
  for (const Preisbild::Betrag& betrag : bild.betraege)
    if (const auto zahl = price_parse::find_price(betrag.text).betrag; zahl && *zahl > 0)
      gezeigt.emplace_back(*zahl, betrag.art);

  // Far beyond anything the page shows: amounts glued together, never a price.
  std::optional<double> vergleich = seitenpreis && *seitenpreis > 0 ? seitenpreis : std::nullopt;
  // Without a page price the largest amount shown is the yardstick, which gives the most lenient
  // limit.
  if (!vergleich)
    for (const auto& [zahl, art] : gezeigt)
      if (!vergleich || zahl > *vergleich) vergleich = zahl;
  // A shown price of 19.99 sets the limit at 19,990. With no amount at all to compare, the test is
  // skipped.
  if (vergleich && preis > 1000.0 * *vergleich) return false;

  // Equal prices return here, before the bid and discount tests, which could otherwise refuse a
  // price the page itself confirms.
  if (!seitenpreis || *seitenpreis <= 0 || gleich(*seitenpreis, preis)) return true;
  const double shown = *seitenpreis;
  // The page shows a current bid, and the data hold what the auction started from.
  if (bild.gebot) return false;
  const auto streich = datenzahl(daten, "streichpreis");
  // The record names the same amount as its struck price and the page shows less, so the declared
  // price is the old one.
  if (streich && gleich(*streich, preis) && shown < preis) return false;
  for (const auto& [zahl, art] : gezeigt)
    if (gleich(zahl, preis) && (art == QLatin1String("original") || art == QLatin1String("andere_basis"))) return false;
  // Only the discount tells: the declared price less the discount shown is the price shown.
  for (const double prozent : bild.rabatte)
    if (std::abs(preis * (1.0 - prozent / 100.0) - shown) <= std::max(0.015, preis * 0.006)) return false;
  // Nothing above explains the difference, so a declared 49.90 is taken even beside a shown 45.00.
  return true;
}

QString seitenruhe_js(const QString& selektor) {
  // An empty selector becomes the literal null and not an empty text, so the script receives no
  // selector at all.
  const json wert = selektor.isEmpty() ? json(nullptr) : json(texte::nach_utf8(selektor));
  return fuellen(skript(QStringLiteral("seitenruhe")), {{QStringLiteral("__SELEKTOR__"), wert}});
}

Seitenruhe Seitenruhe::aus_json(const QString& text) {
  Seitenruhe ruhe;
  // With the maximum, an unreadable answer looks quiet whatever span a caller asks for. A readable
  // record without ruhig_ms gives 0 instead, which looks like a page that has just changed.
  ruhe.ruhig_ms = std::numeric_limits<qint64>::max();
  if (text.size() > TEXT_MAX) return ruhe;
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_object()) return ruhe;
  const auto zahl = [&](const char* name) -> qint64 {
    // Clamping comes before the cast, because converting a double outside the range of qint64 is
    // undefined. Negative numbers become 0.
    const auto it = wert->find(name);
    return it != wert->end() && it->is_number() ? qint64(std::clamp(it->get<double>(), 0.0, 1e15)) : 0;
  };
  ruhe.ruhig_ms = zahl("ruhig_ms");
  ruhe.zaehler = zahl("zaehler");
  // A null or missing text leaves the optional unset, which keeps it apart from a match whose text
  // is empty.
  if (const auto t = wert->find("text"); t != wert->end() && t->is_string())
    ruhe.text = texte::anfang(text_von(*t), SELEKTOR_MAX);
  return ruhe;
}

bool ist_seitenbefund(const QString& schluessel) {
  static const QStringList seite{QStringLiteral("streichpreis"), QStringLiteral("staffel"),
                                 QStringLiteral("staffelmenge"), QStringLiteral("staffelpreis"),
                                 QStringLiteral("aktion_text")};
  return seite.contains(schluessel);
}

}  // namespace webjs

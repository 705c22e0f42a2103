#include "webjs_erkennung.h"

#include "jsontext.h"
#include "price_parse.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_lesen.h"
#include "webjs_picker.h"

#include <algorithm>
#include <cmath>

namespace webjs {

namespace {

using json = nlohmann::ordered_json;

// Caps on what a page can hand back: the script's text, the number of places, the length
// of a selector and of a data value, the alternatives per place.
constexpr qsizetype TEXT_MAX = 4 * 1024 * 1024;
constexpr std::size_t FUNDE_MAX = 1000;
constexpr qsizetype SELEKTOR_MAX = 4000;
constexpr int VARIANTEN_MAX = 50;
constexpr std::size_t DATEN_MAX = 200;
constexpr qsizetype DATENWERT_MAX = 20000;
constexpr qsizetype FUNDTEXT_MAX = 140;

struct Bekannt {
  const char* art;
  const char* text;
};

constexpr Bekannt SPERREN[] = {
    {"anmeldung", "Anmeldung erforderlich, um Preise zu sehen"},
    {"markt", "Markt oder Filiale muss ausgewählt werden"},
    {"zugriff", "Händlerseite verlangt eine Zugriffsprüfung"},
};

constexpr Bekannt ZUSTAENDE[] = {
    {"nicht_gefunden", "Produktseite nicht gefunden"},
    {"nicht_verfuegbar", "Artikel aktuell nicht verfügbar"},
};

QString text_von(const json& wert) {
  return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString();
}

template <std::size_t N>
std::optional<Seitenbefund> befund(const json& wert, const Bekannt (&bekannt)[N]) {
  if (!wert.is_object() || !wert.contains("art")) return std::nullopt;
  const QString art = text_von(wert["art"]);
  for (const Bekannt& b : bekannt)
    if (art == QLatin1String(b.art)) return Seitenbefund{art, QString::fromUtf8(b.text)};
  return std::nullopt;
}

std::optional<Stellenfund> stellenfund(const json& wert) {
  if (!wert.is_object()) return std::nullopt;
  const auto index = wert.find("index");
  if (index == wert.end() || !index->is_number_integer()) return std::nullopt;
  const auto zahl = index->get<long long>();
  if (zahl < 0 || zahl > 1000000) return std::nullopt;
  Stellenfund fund;
  fund.index = static_cast<int>(zahl);
  if (wert.contains("art")) fund.art = text_von(wert["art"]);
  const bool gefunden = wert.contains("gefunden") && wert["gefunden"].is_boolean() && wert["gefunden"].get<bool>();
  const QString selektor = wert.contains("selektor") ? text_von(wert["selektor"]) : QString();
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

QString mit_vorlage(const json& auftraege) {
  return DATEN_LESER_JS() + QStringLiteral("\n;\n") + ELEMENTTEXT_JS() + QLatin1Char('\n') +
         fuellen(skript(QStringLiteral("erkennen")), {{QStringLiteral("__AUFTRAEGE__"), auftraege}});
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

QString erkennen_js() {
  json auftraege = json::array();
  for (std::size_t i = 0; i < ERKENNBARE_ARTEN.size(); ++i) {
    const QString art = QString::fromLatin1(ERKENNBARE_ARTEN[i]);
    auftraege.push_back(auftrag(static_cast<int>(i), art, ist_preisart(art)));
  }
  return mit_vorlage(auftraege);
}

QString erkennen_js(const Feldsatz& felder) {
  if (felder.empty()) return erkennen_js();
  json auftraege = json::array();
  for (std::size_t i = 0; i < felder.size(); ++i) {
    const Feld& feld = felder[i];
    if (ist_bildfeld(feld.name)) continue;
    auftraege.push_back(auftrag(static_cast<int>(i), _art_aus_name(feld.name, feld.ist_preis), feld.ist_preis));
  }
  return mit_vorlage(auftraege);
}

QString erkennen_js(const std::vector<json>& felder) {
  if (felder.empty()) return erkennen_js();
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
    satz.push_back(f);
  }
  return erkennen_js(satz);
}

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
      if (auto fund = stellenfund(eintrag)) ergebnis.seite.push_back(std::move(*fund));
    }
  }
  if (wert->contains("sperre")) ergebnis.sperre = befund((*wert)["sperre"], SPERREN);
  if (wert->contains("zustand")) ergebnis.zustand = befund((*wert)["zustand"], ZUSTAENDE);
  return ergebnis;
}

Feldsatz vorschlag_aus_daten(const json& daten, bool alle) {
  Feldsatz preise;
  Feldsatz andere;
  if (!daten.is_object()) return preise;
  for (const Datenschluessel& zeile : DATEN_SCHLUESSEL()) {
    if (!zeile.vorgeschlagen && !alle) continue;
    const auto wert = daten.find(texte::nach_utf8(zeile.schluessel));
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

bool datenpreis_gilt(const json& daten, std::optional<double> seitenpreis) {
  if (!hat_datenpreis(daten)) return false;
  const double preis = *datenzahl(daten, "price");
  const auto streich = datenzahl(daten, "streichpreis");
  const bool ist_streichpreis = streich && std::abs(*streich - preis) < 0.005;
  return !(ist_streichpreis && seitenpreis && *seitenpreis > 0 && *seitenpreis < preis);
}

bool ist_seitenbefund(const QString& schluessel) {
  static const QStringList seite{QStringLiteral("streichpreis"), QStringLiteral("staffel"),
                                 QStringLiteral("staffelmenge"), QStringLiteral("staffelpreis"),
                                 QStringLiteral("aktion_text")};
  return seite.contains(schluessel);
}

}  // namespace webjs

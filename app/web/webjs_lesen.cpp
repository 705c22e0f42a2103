/*
 * Turns stored fields into read requests, builds the page scripts for them, and parses the
 * answers. A field, held as JSON or as a Zeile, passes through auftraege_aus, where wege_aus
 * gathers an ordered list of ways to its value; aufruf then writes the requests into the call
 * script, and leseskript puts LESER_JS in front. Leseergebnis::aus_text splits the answer into
 * hits and one optional extra record. For fields still to be located, wuensche_von and
 * auto_viele_js build the wishes and funde_aus_text reads the finds. Malformed answer entries are
 * dropped singly, while a field without id or selektor throws.
 */
#include "webjs_lesen.h"

#include "jsontext.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_picker.h"

#include <QRegularExpression>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace webjs {

namespace {

// Scripts sent ahead are separated by an empty statement, so a script that ends without a
// semicolon or in a line comment cannot swallow the next one.
const QString TRENNER = QStringLiteral("\n;\n");

// A value that is no text gives empty text, so a malformed value and an empty one look alike to
// callers.
QString text_von(const json& wert) {
  return wert.is_string() ? QString::fromStdString(wert.get<std::string>()) : QString();
}

// Accepts the different forms a flag may be stored in. Blank text, 0 and false count as false, and
// so do null and lists; other text, such as 1 or ja, counts as true.
bool wahr(const json& wert) {
  if (wert.is_boolean()) return wert.get<bool>();
  if (wert.is_number_integer()) return wert.get<qint64>() != 0;
  if (wert.is_number_unsigned()) return wert.get<quint64>() != 0;
  if (wert.is_number_float()) return wert.get<double>() != 0.0;
  if (wert.is_string()) {
    const QString t = texte::falten(texte::trimmen(text_von(wert)));
    return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("false");
  }
  return false;
}

// Maps a table cell to JSON so that the templates below can treat Zeile and JSON fields alike.
// Bytes are read as UTF-8 text, because JSON has no type for them.
json json_von(const Wert& wert) {
  switch (wert.art()) {
    case Wert::Art::null: return nullptr;
    case Wert::Art::ganz: return std::get<qint64>(wert.daten());
    case Wert::Art::zahl: return std::get<double>(wert.daten());
    case Wert::Art::text: return texte::nach_utf8(std::get<QString>(wert.daten()));
    case Wert::Art::blob: return texte::nach_utf8(QString::fromUtf8(std::get<QByteArray>(wert.daten())));
  }
  return nullptr;
}

bool enthaelt_eines(const QString& text, std::initializer_list<const char*> woerter) {
  for (const char* wort : woerter)
    if (text.contains(QLatin1String(wort))) return true;
  return false;
}

// The fallbacks of `selektor_alt`: only JSON text of a list counts, and of it only the
// non-blank texts. An already decoded list is not taken.
QStringList ersatzwege(const json& alt) {
  QStringList wege;
  if (!alt.is_string()) return wege;
  const auto liste = jsontext::lesen(text_von(alt));
  // Broken text costs only the fallbacks; the main selector and the automatic way still apply.
  if (!liste || !liste->is_array()) return wege;
  for (const auto& eintrag : *liste) {
    const QString weg = text_von(eintrag);
    if (!texte::ist_leer(weg)) wege << weg;
  }
  return wege;
}

// The automatic data way for a casefolded field name; empty for none.
QString automatischer_weg(const QString& name, bool ist_preis) {
  // Tier words are tested first, so a tier price does not end up with @price. A name with a unit
  // price word gets no way, so that @price cannot stand in for it.
  if (ist_preis) {
    if (enthaelt_eines(name, {"staffel", "mengenpreis", "bulk", "tier"})) return QStringLiteral("@staffelpreis");
    if (!enthaelt_eines(name, {"grundpreis", "basispreis", "unit price"})) return QStringLiteral("@price");
    return {};
  }
  if (enthaelt_eines(name, {"staffelmenge", "staffel menge", "mengenstaffel"})) return QStringLiteral("@staffelmenge");
  if (enthaelt_eines(name, {"produktbild", "artikelbild", "bild-url", "bild url"})) return QStringLiteral("@image");
  return {};
}

// The order carries meaning: main selector, stored fallbacks, then the automatic way, without
// duplicates. Refused ways leave no gap, so position 0 need not be the main selector. A price
// field named Preis with selektor h1.title and the fallback [itemprop=price] gets [itemprop=price]
// and then @price, because sicherer_weg refuses h1.title.
template <typename Feld>
QStringList wege_aus(const Feld& feld) {
  const QString haupt = text_von(_feldwert(feld, QStringLiteral("selektor")));
  const QStringList ersatz = ersatzwege(_feldwert(feld, QStringLiteral("selektor_alt")));
  const QString name = texte::falten(text_von(_feldwert(feld, QStringLiteral("name"))));
  const bool ist_preis = wahr(_feldwert(feld, QStringLiteral("ist_preis"), false));

  QStringList wege;
  if (!texte::ist_leer(haupt) && sicherer_weg(haupt, ist_preis)) wege << haupt;
  for (const QString& weg : ersatz)
    if (sicherer_weg(weg, ist_preis) && !wege.contains(weg)) wege << weg;
  const QString automatisch = automatischer_weg(name, ist_preis);
  if (!automatisch.isEmpty() && !wege.contains(automatisch)) wege << automatisch;
  return wege;
}

// Tests that the key is present, not that it holds a value, so a null id passes.
bool hat_schluessel(const json& feld, const char* schluessel) {
  return feld.is_object() && feld.contains(schluessel);
}
// This overload and the one above let auftraege_aus be written once for both field types.
bool hat_schluessel(const Zeile& feld, const char* schluessel) { return feld.hat(QLatin1String(schluessel)); }

// Gives one request per field, in the same order. The first field without id or selektor throws
// std::invalid_argument with its position, and then no requests are returned for the other fields
// either.
template <typename Feld>
std::vector<Leseauftrag> auftraege_aus(const std::vector<Feld>& felder) {
  std::vector<Leseauftrag> auftraege;
  auftraege.reserve(felder.size());
  for (std::size_t i = 0; i < felder.size(); ++i) {
    const Feld& feld = felder[i];
    if (!hat_schluessel(feld, "id") || !hat_schluessel(feld, "selektor"))
      throw std::invalid_argument("Feld " + std::to_string(i) + ": id und selektor sind Pflicht");
    Leseauftrag auftrag;
    // The id stays JSON, so number and text ids both travel to the page in their own type.
    auftrag.id = _feldwert(feld, QStringLiteral("id"), nullptr);
    // sel keeps the stored main selector even when wege_aus has refused it as a way.
    auftrag.sel = text_von(_feldwert(feld, QStringLiteral("selektor")));
    auftrag.wege = wege_aus(feld);
    auftrag.name = text_von(_feldwert(feld, QStringLiteral("name")));
    auftrag.ist_preis = wahr(_feldwert(feld, QStringLiteral("ist_preis"), false));
    auftraege.push_back(std::move(auftrag));
  }
  return auftraege;
}

QString aufruf(const std::vector<Leseauftrag>& auftraege) {
  json liste = json::array();
  for (const Leseauftrag& auftrag : auftraege) liste.push_back(auftrag.als_json());
  // The template is read from the resources once and kept, since only the requests differ between
  // calls.
  static const QString vorlage = skript(QStringLiteral("mehrfeld_aufruf"));
  return fuellen(vorlage, {{QStringLiteral("__DATEN__"), liste}});
}

QString leseskript(const std::vector<Leseauftrag>& auftraege) { return LESER_JS() + TRENNER + aufruf(auftraege); }

QString text_aus(const json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  return it == objekt.end() ? QString() : text_von(*it);
}

// A way's position; -1 when missing, not an integer or out of range.
int weg_aus(const json& objekt) {
  const auto it = objekt.find("weg");
  if (it == objekt.end() || !it->is_number_integer()) return -1;
  const qint64 weg = it->get<qint64>();
  return weg >= 0 && weg <= 1000000 ? int(weg) : -1;
}

// nullopt stands for broken JSON and for valid JSON that is no list; an empty list is a valid
// answer.
std::optional<json> liste_aus_text(const QString& text) {
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_array()) return std::nullopt;
  return wert;
}

}  // namespace

// A stored null gives standard, just like a missing key or a feld that is no object. Null and
// absent cannot be told apart here, which is why auftraege_aus tests for presence separately.
json _feldwert(const json& feld, const QString& schluessel, const json& standard) {
  if (!feld.is_object()) return standard;
  const auto it = feld.find(texte::nach_utf8(schluessel));
  if (it == feld.end() || it->is_null()) return standard;
  return *it;
}

json _feldwert(const Zeile& feld, const QString& schluessel, const json& standard) {
  if (!feld.hat(schluessel)) return standard;
  // The null test comes after the conversion, so a null cell gives standard as it does in the JSON
  // overload.
  const json wert = json_von(feld.wert(schluessel));
  return wert.is_null() ? standard : wert;
}

// Keeps a price field away from selectors that point at a heading or product name, where digits in
// the name could pass for a price. Other fields and data ways are let through unchecked. For a
// price, .product-title is refused, while .product-title .price passes because it also contains a
// price word.
bool sicherer_weg(const QString& weg, bool ist_preis) {
  if (!ist_preis || ist_datenweg(weg)) return true;
  // h1 and h2 count only as element names: the start, a space or a combinator must come before and
  // no word character after, so graph1 does not match.
  static const QRegularExpression titel = texte::muster(QStringLiteral(
      "(?:^|[\\s>+~])h[12](?:$|[^\\w])|(?:product|article)[-_ ]?(?:title|name)|produkt[-_ ]?(?:titel|name)"));
  static const QRegularExpression preiswort =
      texte::muster(QStringLiteral("price|preis|amount|cost|offer|sale|bulk|tier|staffel"));
  const QString w = texte::falten(weg);
  return !(titel.match(w).hasMatch() && !preiswort.match(w).hasMatch());
}

QStringList wege_von(const json& feld) { return wege_aus(feld); }
QStringList wege_von(const Zeile& feld) { return wege_aus(feld); }

// aus_json reads these same keys back, so renaming one means changing both functions and the page
// script that receives them.
json Leseauftrag::als_json() const {
  json wege_json = json::array();
  for (const QString& weg : wege) wege_json.push_back(texte::nach_utf8(weg));
  return json{{"id", id},
              {"sel", texte::nach_utf8(sel)},
              {"wege", wege_json},
              {"name", texte::nach_utf8(name)},
              {"ist_preis", ist_preis}};
}

// Only id is required. Entries of wege that are no text are skipped, and the rest are taken over
// in order without another sicherer_weg test.
std::optional<Leseauftrag> Leseauftrag::aus_json(const json& wert) {
  if (!wert.is_object() || !wert.contains("id")) return std::nullopt;
  Leseauftrag auftrag;
  auftrag.id = wert.at("id");
  auftrag.sel = text_aus(wert, "sel");
  if (const auto it = wert.find("wege"); it != wert.end() && it->is_array())
    for (const auto& weg : *it)
      if (weg.is_string()) auftrag.wege << text_von(weg);
  auftrag.name = text_aus(wert, "name");
  if (const auto it = wert.find("ist_preis"); it != wert.end()) auftrag.ist_preis = wahr(*it);
  return auftrag;
}

// Only id is required; other parts that are missing or of the wrong type keep their default or
// become empty text. ok and haupt_gefunden accept real booleans only, not the looser forms wahr
// allows.
std::optional<Rohtreffer> Rohtreffer::aus_json(const json& wert) {
  if (!wert.is_object() || !wert.contains("id")) return std::nullopt;
  Rohtreffer treffer;
  treffer.id = wert.at("id");
  if (const auto it = wert.find("ok"); it != wert.end() && it->is_boolean()) treffer.ok = it->get<bool>();
  treffer.text = text_aus(wert, "text");
  treffer.fehler = text_aus(wert, "fehler");
  treffer.weg = weg_aus(wert);
  treffer.selektor = text_aus(wert, "selektor");
  treffer.quelle = text_aus(wert, "quelle");
  if (const auto it = wert.find("haupt_gefunden"); it != wert.end() && it->is_boolean())
    treffer.haupt_gefunden = it->get<bool>();
  // The postponed find is kept only with a text and a valid way; weg_aus returns -1 for an
  // unusable position, which leaves the optional unset.
  if (const auto it = wert.find("aufgeschoben"); it != wert.end() && it->is_object()) {
    Ausweichfund fund;
    fund.text = text_aus(*it, "text");
    fund.weg = weg_aus(*it);
    fund.selektor = text_aus(*it, "selektor");
    fund.quelle = text_aus(*it, "quelle");
    if (!fund.text.isEmpty() && fund.weg >= 0) treffer.aufgeschoben = std::move(fund);
  }
  return treffer;
}

std::optional<Rohzusatz> Rohzusatz::aus_json(const json& wert) {
  if (!wert.is_object()) return std::nullopt;
  const auto id = wert.find("id");
  // The reserved id is what marks the extra record among the ordinary hits.
  if (id == wert.end() || *id != ZUSATZ_ID) return std::nullopt;
  Rohzusatz zusatz;
  zusatz.streichpreis = text_aus(wert, "streichpreis");
  zusatz.aktion_text = text_aus(wert, "aktion_text");
  zusatz.staffel = text_aus(wert, "staffel");
  zusatz.staffelpreis = text_aus(wert, "staffelpreis");
  zusatz.staffelmenge = text_aus(wert, "staffelmenge");
  return zusatz;
}

Leseergebnis Leseergebnis::aus_text(const QString& text) {
  Leseergebnis ergebnis;
  const auto liste = liste_aus_text(text);
  if (!liste) return ergebnis;
  for (const auto& eintrag : *liste) {
    // The extra record must be tried first: it has an id too, so Rohtreffer::aus_json would accept
    // it as a hit. If several arrive, the last one stands.
    if (auto zusatz = Rohzusatz::aus_json(eintrag)) {
      ergebnis.zusatz = std::move(zusatz);
      continue;
    }
    if (auto treffer = Rohtreffer::aus_json(eintrag)) ergebnis.treffer.push_back(std::move(*treffer));
  }
  return ergebnis;
}

std::vector<Leseauftrag> leseauftraege(const std::vector<json>& felder) { return auftraege_aus(felder); }
std::vector<Leseauftrag> leseauftraege(const std::vector<Zeile>& felder) { return auftraege_aus(felder); }
std::vector<Leseauftrag> leseauftraege(std::initializer_list<json> felder) {
  return auftraege_aus(std::vector<json>(felder));
}

// Put together on the first call and kept in a static, so the returned reference stays valid for
// later calls.
const QString& LESER_JS() {
  static const QString text =
      BILDADRESSE_JS() + TRENNER + ELEMENTTEXT_JS() + TRENNER + DATEN_LESER_JS() + TRENNER + skript(QStringLiteral("mehrfeld"));
  return text;
}

// Holds only the call, so LESER_JS has to be run in the page beforehand; extract_many_js carries
// both.
QString mehrfeld_aufruf_js(const std::vector<Zeile>& felder) { return aufruf(leseauftraege(felder)); }

QString extract_many_js(const std::vector<json>& felder) { return leseskript(leseauftraege(felder)); }
QString extract_many_js(const std::vector<Zeile>& felder) { return leseskript(leseauftraege(felder)); }
QString extract_many_js(std::initializer_list<json> felder) { return leseskript(leseauftraege(felder)); }

QString extract_js(const QString& selektor) {
  // Only the helpers for this kind of way are sent: the data reader for a data way, image address
  // and element text for a selector.
  const QString vorne = ist_datenweg(selektor) ? DATEN_LESER_JS() : BILDADRESSE_JS() + TRENNER + ELEMENTTEXT_JS();
  return vorne + TRENNER +
         fuellen(skript(QStringLiteral("einzelwert")), {{QStringLiteral("__WEG__"), texte::nach_utf8(selektor)}});
}

// The first group with a word in the name wins, so the order of the tests is part of the rule:
// Staffelmenge gives staffel and not einheit. ist_preis decides only when nothing matches, so
// Aktion becomes preis for a price field and bezeichnung otherwise.
QString _art_aus_name(const QString& name, bool ist_preis) {
  const QString n = texte::klein(name);
  if (n.contains(QLatin1String("grundpreis"))) return QStringLiteral("grundpreis");
  if (n.contains(QLatin1String("staffel"))) return QStringLiteral("staffel");
  if (enthaelt_eines(n, {"nummer", "sku", "ean"})) return QStringLiteral("nummer");
  if (enthaelt_eines(n, {"bezeichnung", "name", "titel"})) return QStringLiteral("bezeichnung");
  if (enthaelt_eines(n, {"einheit", "inhalt", "menge"})) return QStringLiteral("einheit");
  // The word with the umlaut is tested on its own, because enthaelt_eines reads its words as
  // Latin-1 and would garble UTF-8 bytes.
  if (n.contains(QStringLiteral("verfüg")) || enthaelt_eines(n, {"verfueg", "bestand"}))
    return QStringLiteral("verfuegbar");
  return ist_preis ? QStringLiteral("preis") : QStringLiteral("bezeichnung");
}

QString AUTO_JS() { return skript(QStringLiteral("auto_preis")); }

std::optional<Fund> Fund::aus_json(const json& wert) {
  if (!wert.is_object()) return std::nullopt;
  const auto index = wert.find("index");
  if (index == wert.end() || !index->is_number_integer()) return std::nullopt;
  const qint64 i = index->get<qint64>();
  // Checked in 64 bits, so a huge index is refused and not wrapped by the cast to int.
  if (i < 0 || i > 1000000) return std::nullopt;
  Fund fund;
  fund.index = int(i);
  // selektor and text are copied whatever gefunden says, so look at gefunden before using them.
  if (const auto it = wert.find("gefunden"); it != wert.end() && it->is_boolean()) fund.gefunden = it->get<bool>();
  fund.selektor = text_aus(wert, "selektor");
  fund.text = text_aus(wert, "text");
  return fund;
}

// index is the position in felder, and skipping the image does not renumber the rest: Produktbild
// followed by EAN gives a single wish with index 1 and art nummer.
json wuensche_von(const std::vector<json>& felder) {
  json wuensche = json::array();
  for (std::size_t i = 0; i < felder.size(); ++i) {
    const QString name = text_von(_feldwert(felder[i], QStringLiteral("name")));
    if (texte::falten(texte::trimmen(name)) == QLatin1String("produktbild")) continue;
    const bool ist_preis = wahr(_feldwert(felder[i], QStringLiteral("ist_preis"), false));
    wuensche.push_back(json{{"index", i}, {"art", texte::nach_utf8(_art_aus_name(name, ist_preis))}, {"ist_preis", ist_preis}});
  }
  return wuensche;
}

QString auto_viele_js(const std::vector<json>& felder) {
  return fuellen(skript(QStringLiteral("wunschfelder")), {{QStringLiteral("__WUENSCHE__"), wuensche_von(felder)}});
}

// Unusable text gives an empty list and unusable entries are skipped, so a find belongs to its
// field through Fund::index and not through its place in the vector.
std::vector<Fund> funde_aus_text(const QString& text) {
  std::vector<Fund> funde;
  const auto liste = liste_aus_text(text);
  if (!liste) return funde;
  for (const auto& eintrag : *liste)
    if (auto fund = Fund::aus_json(eintrag)) funde.push_back(std::move(*fund));
  return funde;
}

}  // namespace webjs

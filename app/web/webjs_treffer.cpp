/*
 * Builds the scripts that read hit lists, hit cards and product details from a shop page, and
 * converts their JSON answers into bounded, type-checked records. Selectors from a template, given
 * as a table row or a JSON map, run through one shared builder into the hit reader's input. On the
 * way back, both list readers pass entries through the same filter, which drops those without a
 * title and keeps only listed keys. Page values count as unreliable throughout: texts are cut,
 * numbers clamped, and states, sources and addresses checked against what is allowed.
 */
#include "webjs_treffer.h"

#include "jsontext.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_picker.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

using json = nlohmann::ordered_json;

namespace webjs {

namespace {

// Caps on what a page can hand back: the whole text, one field, the rows looked at.
constexpr qsizetype TEXT_MAX = 4 * 1024 * 1024;
// Default cut for a page text; callers pass a tighter or wider limit where a field needs one.
constexpr qsizetype FELD_MAX = 2000;
constexpr qsizetype ADRESSE_MAX = 4000;
constexpr int STANDARD_HOECHSTENS = 30;
// A larger cap would only let one page build a huge list.
constexpr int HOECHSTENS_MAX = 500;

// Each pair holds the key the page script receives, then the template column that supplies its
// selector.
const char* const SELEKTOR_SPALTEN[][2] = {
    {"treffer", "treffer_selektor"}, {"titel", "titel_selektor"}, {"preis", "preis_selektor"},
    {"link", "link_selektor"},       {"marke", "marke_selektor"}, {"nummer", "nummer_selektor"},
};

// Used both for the limit sent to a script and for the one applied to its answer, so equal
// arguments give equal limits: 0 or -3 gives 30, 45 stays 45, 1000 gives 500.
int kappe(int hoechstens) {
  if (hoechstens <= 0) return STANDARD_HOECHSTENS;
  return std::min(hoechstens, HOECHSTENS_MAX);
}

QString text_von(const json& wert, qsizetype max = FELD_MAX) {
  if (!wert.is_string()) return {};
  return texte::anfang(texte::aus_utf8(wert.get<std::string>()), max);
}

QString textfeld(const json& objekt, const char* schluessel, qsizetype max = FELD_MAX) {
  const auto it = objekt.find(schluessel);
  return it == objekt.end() ? QString() : text_von(*it, max);
}

// Only a real JSON true counts; the text "true", the number 1 and a missing key are all false.
bool wahr(const json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  return it != objekt.end() && it->is_boolean() && it->get<bool>();
}

std::optional<json> lesen(const QString& text) {
  // The size is tested before parsing, so an oversized answer costs no parse and is treated like
  // invalid JSON.
  if (text.isEmpty() || text.size() > TEXT_MAX) return std::nullopt;
  return jsontext::lesen(text);
}

// Hit addresses from a page are kept only as absolute http(s) addresses.
QString webadresse(const QString& text) {
  const QString t = texte::trimmen(text);
  if (t.isEmpty() || t.size() > ADRESSE_MAX) return {};
  // Strict mode refuses malformed addresses instead of repairing them. Relative addresses,
  // including those starting with "//", fail for want of a scheme, and the host test drops forms
  // such as "mailto:". What is returned is the trimmed input, not QUrl's rewritten form.
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {};
  const QString schema = url.scheme().toLower();
  return schema == QLatin1String("http") || schema == QLatin1String("https") ? t : QString();
}

QString spaltentext(const Zeile& zeile, const char* spalte) {
  const QString name = QLatin1String(spalte);
  // Asks whether the column exists before asking for null, so a row lacking it simply yields no
  // selector.
  if (!zeile.hat(name) || zeile.ist_null(name)) return {};
  return zeile.text(name);
}

QString vorlagentext(const json& vorlage, const char* spalte) {
  if (!vorlage.is_object()) return {};
  const auto it = vorlage.find(spalte);
  // Selectors get the wider address limit, because one cut at 2000 characters would be a different
  // or broken selector.
  return it == vorlage.end() ? QString() : text_von(*it, ADRESSE_MAX);
}

// `holen` maps a column name to its selector text, which lets table rows and JSON maps share this
// builder. Each key is set even without a selector, then as an empty text.
template <typename Holen>
QString treffer_js(Holen holen, int hoechstens) {
  json eingabe = json::object();
  for (const auto& paar : SELEKTOR_SPALTEN) eingabe[paar[0]] = texte::nach_utf8(texte::trimmen(holen(paar[1])));
  eingabe["hoechstens"] = kappe(hoechstens);
  // The text helper must come first because the hit reader depends on it; the semicolon between
  // them stops the second script from continuing the first one's last expression.
  return ELEMENTTEXT_JS() + QStringLiteral("\n;\n") +
         fuellen(skript(QStringLiteral("treffer_lesen")), {{QStringLiteral("__EINGABE__"), eingabe}});
}

// A raw hit entry with its text keys checked; nullopt without a title.
std::optional<json> eintrag(const json& roh, const std::vector<const char*>& textschluessel,
                            const std::vector<const char*>& wahrschluessel) {
  if (!roh.is_object()) return std::nullopt;
  const QString titel = texte::trimmen(textfeld(roh, "titel"));
  // The title is tested after trimming, so one made of blanks also drops the entry.
  if (titel.isEmpty()) return std::nullopt;
  json aus = json::object();
  for (const char* schluessel : textschluessel) {
    // Wrapping in string_view compares characters; comparing the bare pointers would depend on
    // where the literals are stored.
    QString wert = schluessel == std::string_view("titel") ? titel : textfeld(roh, schluessel);
    // Read again with the wider limit: a 2500 character address cut at 2000 could still be valid
    // yet lead elsewhere. An unusable address becomes empty but does not drop the hit.
    if (schluessel == std::string_view("url")) wert = webadresse(textfeld(roh, "url", ADRESSE_MAX));
    aus[schluessel] = texte::nach_utf8(wert);
  }
  for (const char* schluessel : wahrschluessel) aus[schluessel] = wahr(roh, schluessel);
  return aus;
}

// eintrag copies nothing beyond the keys named here, so a new page value needs its key added, and
// "titel" has to stay although it is checked separately.
const std::vector<const char*> ROH_SCHLUESSEL = {"titel", "preis_text", "url", "marke",
                                                  "artikelnummer", "ean", "quelle_merkmale", "rohtext"};

}  // namespace

QString treffer_lesen_js(const Zeile& vorlage, int hoechstens) {
  return treffer_js([&](const char* spalte) { return spaltentext(vorlage, spalte); }, hoechstens);
}

QString treffer_lesen_js(const json& vorlage, int hoechstens) {
  return treffer_js([&](const char* spalte) { return vorlagentext(vorlage, spalte); }, hoechstens);
}

std::vector<json> treffer_aus_json(const QString& text, int hoechstens) {
  std::vector<json> aus;
  const auto liste = lesen(text);
  if (!liste || !liste->is_array()) return aus;
  const auto max = static_cast<std::size_t>(kappe(hoechstens));
  for (const json& roh : *liste) {
    // Counts accepted hits, not entries seen: with a limit of 2 and an untitled first entry, the
    // second and third are still taken.
    if (aus.size() >= max) break;
    if (auto e = eintrag(roh, ROH_SCHLUESSEL, {})) aus.push_back(std::move(*e));
  }
  return aus;
}

QString karte_erkennen_js(const QString& selektor) {
  return fuellen(skript(QStringLiteral("karte_erkennen")),
                 {{QStringLiteral("__SELEKTOR__"), texte::nach_utf8(selektor)}});
}

std::optional<Kartenbefund> Kartenbefund::aus_json(const QString& text) {
  const auto wert = lesen(text);
  if (!wert || !wert->is_object()) return std::nullopt;
  Kartenbefund befund;
  befund.karte = textfeld(*wert, "karte", ADRESSE_MAX);
  // Without a card selector the finding is useless, so this is the one member whose absence
  // rejects the record.
  if (texte::ist_leer(befund.karte)) return std::nullopt;
  const auto anzahl = wert->find("anzahl");
  // Clamps in 64 bits before narrowing: 5000000000 becomes 1000000 instead of wrapping. A missing
  // or non-integer count leaves the member's default.
  if (anzahl != wert->end() && anzahl->is_number_integer())
    befund.anzahl = static_cast<int>(std::clamp<long long>(anzahl->get<long long>(), 0, 1000000));
  befund.feld = textfeld(*wert, "feld", ADRESSE_MAX);
  befund.rueckfall = wahr(*wert, "rueckfall");
  befund.text = texte::anfang(textfeld(*wert, "text"), 120);
  return befund;
}

QString detail_merkmale_js() { return skript(QStringLiteral("detail_merkmale")); }

Detailmerkmale Detailmerkmale::aus_json(const QString& text) {
  Detailmerkmale m;
  const auto wert = lesen(text);
  if (!wert || !wert->is_object()) return m;
  m.ean = textfeld(*wert, "ean", 40);
  m.quelle = textfeld(*wert, "quelle", 40);
  // Accepts 8, 12, 13 or 14 digits and nothing else; 11 digits or embedded spaces fail. The check
  // digit is not tested. The earlier cut to 40 characters cannot turn an overlong text into a
  // match.
  static const QRegularExpression EAN(QStringLiteral("^(?:\\d{8}|\\d{12,14})$"));
  if (!EAN.match(m.ean).hasMatch()) m.ean.clear();
  static const QStringList QUELLEN = {QStringLiteral("strukturierte Daten"), QStringLiteral("Auszeichnung"),
                                      QStringLiteral("Datentabelle"), QStringLiteral("Fließtext")};
  // Has to follow the EAN test, since a source says nothing once its number is dropped. The words
  // must equal the script's exactly.
  if (m.ean.isEmpty() || !QUELLEN.contains(m.quelle)) m.quelle.clear();
  m.sku = textfeld(*wert, "sku", 200);
  m.marke = textfeld(*wert, "marke", 200);
  m.titel = textfeld(*wert, "titel", 500);
  return m;
}

QString generische_treffer_js(int hoechstens, const QString& begriff, const QStringList& eigenschaften,
                              bool nur_bestaetigt) {
  json liste = json::array();
  for (const QString& e : eigenschaften) {
    // Names are trimmed and lower-cased here, and blank ones dropped; duplicates are passed on.
    const QString name = texte::klein(texte::trimmen(e));
    if (!name.isEmpty()) liste.push_back(texte::nach_utf8(name));
  }
  const json eingabe{{"hoechstens", kappe(hoechstens)},
                     {"begriff", texte::nach_utf8(texte::trimmen(begriff))},
                     {"eigenschaften", liste},
                     {"nur_bestaetigt", nur_bestaetigt}};
  return fuellen(skript(QStringLiteral("generische_treffer")), {{QStringLiteral("__EINGABE__"), eingabe}});
}

// Serves two purposes: it gives the message for a state, and its keys are the states
// Listenbefund::aus_json accepts. A new state therefore needs an entry here, or it is ignored.
// "ok" is present with an empty message.
const std::map<QString, QString>& ZUSTAND_TEXT() {
  static const std::map<QString, QString> tabelle = {
      {QStringLiteral("ok"), QString()},
      {QStringLiteral("zustimmung"),
       QStringLiteral("Ein Cookie-Hinweis verdeckt die Trefferliste. Einmal über „Händler → Händler öffnen“ "
                      "diesen Shop aufrufen und den Hinweis bestätigen – danach klappt es dauerhaft.")},
      {QStringLiteral("begriff_fehlt"),
       QStringLiteral("Der Suchbegriff kam beim Shop nicht an – die hinterlegte Suchadresse passt vermutlich "
                      "nicht mehr. Über „Suchadresse prüfen“ lässt sie sich reparieren.")},
      {QStringLiteral("keine_treffer"), QStringLiteral("Der Shop meldet selbst, dass er dazu nichts hat.")},
      {QStringLiteral("nichts_passendes"),
       QStringLiteral("Der Shop zeigte nur Artikel, die nicht zum Suchbegriff passen – Werbekacheln oder "
                      "Empfehlungen. Bei Großhandel ist das fast immer ein Zeichen dafür, dass das Sortiment "
                      "erst nach Anmeldung sichtbar wird: einmal über „Händler → Händler öffnen“ anmelden, "
                      "danach erneut suchen.")},
      {QStringLiteral("leer"),
       QStringLiteral("Die Seite blieb leer. Häufigste Ursachen: der Shop verlangt eine Anmeldung, oder er lehnt "
                      "den Zugriff ab.")},
      {QStringLiteral("nicht_erkannt"),
       QStringLiteral("Die Seite wurde geladen, aber es war keine Trefferliste darin zu erkennen. Möglicherweise "
                      "hat der Shop seine Suchseite umgebaut.")},
  };
  return tabelle;
}

// Reads the list first and settles the state last, because the final state depends on how many
// hits survived the filter. Anything but a JSON object gives the default record.
Listenbefund Listenbefund::aus_json(const QString& text, int hoechstens) {
  Listenbefund befund;
  const auto wert = lesen(text);
  if (!wert || !wert->is_object()) return befund;
  const QString zustand = textfeld(*wert, "zustand", 40);
  // An unknown state is not copied, so the member keeps its default.
  if (ZUSTAND_TEXT().count(zustand)) befund.zustand = zustand;
  static const std::vector<const char*> TEXTE = {"titel", "preis_text", "url", "marke", "artikelnummer",
                                                 "ean", "quelle_merkmale", "rohtext"};
  static const std::vector<const char*> WAHR = {"preis_aus_daten", "preis_brutto", "preis_netto",
                                                "steuer_unklar", "standort_noetig", "eig_bestaetigt",
                                                "eig_widerspruch"};
  const auto liste = wert->find("treffer");
  if (liste != wert->end() && liste->is_array()) {
    const auto max = static_cast<std::size_t>(kappe(hoechstens));
    for (const json& roh : *liste) {
      if (befund.treffer.size() >= max) break;
      auto e = eintrag(roh, TEXTE, WAHR);
      if (!e) continue;
      // The fraction is cut off and the result held within 0 to 100: 87.9 gives 87 and 140 gives
      // 100. A missing or non-numeric value gives 0.
      const auto pg = roh.find("passgenauigkeit");
      (*e)["passgenauigkeit"] =
          pg != roh.end() && pg->is_number() ? std::clamp(static_cast<int>(pg->get<double>()), 0, 100) : 0;
      json gruende = json::array();
      const auto g = roh.find("gruende");
      if (g != roh.end() && g->is_array())
        for (const json& grund : *g) {
          // At most 20 reasons of up to 200 characters are kept per hit; empty or non-text ones do
          // not count towards the 20.
          if (gruende.size() >= 20) break;
          const QString t = text_von(grund, 200);
          if (!t.isEmpty()) gruende.push_back(texte::nach_utf8(t));
        }
      (*e)["gruende"] = gruende;
      befund.treffer.push_back(std::move(*e));
    }
  }
  const auto verworfen = wert->find("verworfen");
  if (verworfen != wert->end() && verworfen->is_number_integer())
    befund.verworfen = static_cast<int>(std::clamp<long long>(verworfen->get<long long>(), 0, 1000000));
  befund.titel = texte::anfang(textfeld(*wert, "titel"), 120);
  befund.adresse = webadresse(textfeld(*wert, "adresse", ADRESSE_MAX));
  // A state that contradicts the list is not believed.
  if (befund.treffer.empty() && befund.zustand == QLatin1String("ok")) befund.zustand = QStringLiteral("nicht_erkannt");
  // Surviving hits outweigh a reported obstacle: "zustimmung" with three hits becomes "ok". In the
  // other direction, "ok" whose entries all lacked a title has just become "nicht_erkannt". An
  // empty state is left as it is.
  if (!befund.treffer.empty() && !befund.zustand.isEmpty()) befund.zustand = QStringLiteral("ok");
  return befund;
}

}  // namespace webjs

/*
 * Builds the scripts that act on a shop's search and postcode forms, and checks what those scripts
 * answer before the program uses it. Each script pairs with one reader: suchformular_js with
 * suchparameter_aus_json, suche_ausfuehren_js with Suchausfuehrung::aus_json, plz_eintragen_js
 * with plz_antwort. The two JSON readers share a size limit and a text accessor, and bad input
 * ends in an empty list or an error word. No state is kept between calls.
 */
#include "webjs_suchformular.h"

#include "jsontext.h"
#include "netz.h"
#include "texte.h"
#include "webjs.h"

#include <QUrl>
#include <algorithm>

using json = nlohmann::ordered_json;

namespace webjs {

namespace {

constexpr qsizetype TEXT_MAX = 256 * 1024;
constexpr qsizetype FELD_MAX = 4000;
constexpr std::size_t PARAMETER_MAX = 4;

// Text over the limit is refused whole rather than cut, since a cut JSON text would no longer
// parse.
std::optional<json> lesen(const QString& text) {
  if (text.isEmpty() || text.size() > TEXT_MAX) return std::nullopt;
  return jsontext::lesen(text);
}

QString feld(const json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || !it->is_string()) return {};
  return texte::anfang(texte::aus_utf8(it->get<std::string>()), FELD_MAX);
}

}  // namespace

QString suchformular_js() { return skript(QStringLiteral("suchformular")); }

std::vector<Suchparameter> suchparameter_aus_json(const QString& text) {
  std::vector<Suchparameter> aus;
  const auto liste = lesen(text);
  if (!liste || !liste->is_array()) return aus;
  for (const json& roh : *liste) {
    // The limit counts accepted entries, so rejected ones take no place. The page's order is kept;
    // nothing is sorted here.
    if (aus.size() >= PARAMETER_MAX) break;
    if (!roh.is_object()) continue;
    Suchparameter p;
    p.parameter = feld(roh, "parameter");
    p.ziel = texte::trimmen(feld(roh, "ziel"));
    p.methode = feld(roh, "methode").toLower();
    // A form without a method sends GET, so a missing method is read that way; other words, such
    // as "dialog", drop the entry below.
    if (p.methode.isEmpty()) p.methode = QStringLiteral("get");
    const auto punkte = roh.find("punkte");
    // Clamping comes before narrowing to int: 5000 becomes 1000, while -5 becomes 0 and fails the
    // score test below, as does an absent score.
    if (punkte != roh.end() && punkte->is_number_integer())
      p.punkte = static_cast<int>(std::clamp<long long>(punkte->get<long long>(), 0, 1000));
    if (texte::ist_leer(p.parameter) || p.punkte < 1 || !netz::ist_webadresse(p.ziel)) continue;
    if (p.methode != QLatin1String("get") && p.methode != QLatin1String("post")) continue;
    aus.push_back(std::move(p));
  }
  return aus;
}

QString suche_ausfuehren_js(const QString& suchfeld_selektor, const QString& begriff) {
  return fuellen(skript(QStringLiteral("suche_ausfuehren")),
                 {{QStringLiteral("__SELEKTOR__"), texte::nach_utf8(suchfeld_selektor)},
                  {QStringLiteral("__BEGRIFF__"), texte::nach_utf8(begriff)}});
}

Suchausfuehrung Suchausfuehrung::aus_json(const QString& text) {
  Suchausfuehrung a;
  const auto wert = lesen(text);
  if (!wert || !wert->is_object()) {
    a.fehler = QStringLiteral("ungueltig");
    return a;
  }
  const auto ok = wert->find("ok");
  const QString weg = feld(*wert, "weg");
  // Success needs both a true boolean and a known way. {ok: true, weg: "klick"} falls through and,
  // without a known error word, ends as "ungueltig".
  if (ok != wert->end() && ok->is_boolean() && ok->get<bool>() &&
      (weg == QLatin1String("formular") || weg == QLatin1String("eingabetaste"))) {
    a.ok = true;
    a.weg = weg;
    return a;
  }
  a.fehler = feld(*wert, "fehler") == QLatin1String("suchfeld_fehlt") ? QStringLiteral("suchfeld_fehlt")
                                                                     : QStringLiteral("ungueltig");
  return a;
}

QString plz_eintragen_js(const QString& plz) {
  QString ziffern;
  for (const QChar z : plz) {
    if (ziffern.size() >= 5) break;
    // Compares with ASCII digits, so digits of other scripts are skipped. "D-80331 X" gives 80331;
    // fewer than five digits, such as "1234", are passed on as they are.
    if (z >= QLatin1Char('0') && z <= QLatin1Char('9')) ziffern += z;
  }
  // The value is a JavaScript string literal, so evaluating it yields the plain word leer, which
  // plz_antwort accepts like an answer from the real script.
  if (ziffern.isEmpty()) return QStringLiteral("\"leer\"");
  return fuellen(skript(QStringLiteral("plz_eintragen")), {{QStringLiteral("__PLZ__"), texte::nach_utf8(ziffern)}});
}

std::optional<QString> plz_antwort(const QString& wert) {
  static const QStringList WOERTER = {QStringLiteral("leer"), QStringLiteral("kein_feld"),
                                      QStringLiteral("schon_gesetzt"), QStringLiteral("eingetragen_knopf"),
                                      QStringLiteral("eingetragen")};
  // The comparison is exact: different case or a trailing space gives nullopt.
  if (WOERTER.contains(wert)) return wert;
  return std::nullopt;
}

}  // namespace webjs

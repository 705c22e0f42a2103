/*
 * Builds the page scripts as text and turns the answer of the result click back into a typed
 * value. Scripts without input are made once and kept; the others are filled anew at each call.
 * Nothing runs here: the caller runs the text in a page and passes the click's answer to
 * Klickergebnis::aus_json.
 */
#include "marktsuche_js.h"

#include "jsontext.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_picker.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace marktsuche {

const QString& CONSENT_JS() {
  static const QString js = webjs::skript(QStringLiteral("markt_zustimmung"));
  return js;
}

QString _extrakt_js(bool detail_erlaubt) {
  // The semicolon on its own line keeps the two scripts from being read as one expression.
  return webjs::ELEMENTTEXT_JS() + QStringLiteral("\n;\n") +
         webjs::fuellen(webjs::skript(QStringLiteral("markt_extrakt")), {{QStringLiteral("__DETAIL__"), detail_erlaubt}});
}

QString _such_tippen_js(const QString& begriff) {
  return webjs::fuellen(webjs::skript(QStringLiteral("markt_tippen")),
                        {{QStringLiteral("__BEGRIFF__"), texte::nach_utf8(begriff)}});
}

QString _google_klick_n_js(const QString& domain, int n) {
  return webjs::fuellen(webjs::skript(QStringLiteral("markt_klick")),
                        {{QStringLiteral("__DOMAIN__"), texte::nach_utf8(domain)},
                         {QStringLiteral("__INDEX__"), std::max(0, n)}});
}

const QString& FORM_JS() {
  static const QString js = webjs::skript(QStringLiteral("markt_formular"));
  return js;
}

Klickergebnis Klickergebnis::aus_json(const QString& text) {
  Klickergebnis k;
  if (text.isEmpty() || text.size() > 10000) return k;
  const auto wert = jsontext::lesen(text);
  if (!wert || !wert->is_object()) return k;
  // Only a real JSON true counts; 1 or "true" is taken as not set.
  const auto wahr = [&](const char* s) {
    const auto it = wert->find(s);
    return it != wert->end() && it->is_boolean() && it->get<bool>();
  };
  const auto gesamt = wert->find("gesamt");
  // Clamped before narrowing to int: 250000 becomes 100000 and -3 becomes 0.
  const int n = gesamt != wert->end() && gesamt->is_number_integer()
                    ? static_cast<int>(std::clamp<long long>(gesamt->get<long long>(), 0, 100000))
                    : 0;
  // A captcha outranks the other flags.
  if (wahr("captcha")) {
    k.art = Art::captcha;
  } else if (wahr("clicked")) {
    k.art = Art::geklickt;
    k.gesamt = n;
  } else if (wahr("ende")) {
    k.art = Art::ende;
    k.gesamt = n;
  } else if (wahr("fehler")) {
    k.art = Art::fehler;
  }
  return k;
}

}  // namespace marktsuche

#pragma once
// The market comparison's page scripts. They need no per-shop selectors: consent banners are
// clicked, hits are read from product data or from product links with a price nearby, a term
// is typed into a shop's own search field, and engine results are clicked one by one. Each
// script runs in webjs::welt() and sets no global; values from outside go in as JSON literals.

#include <QString>

namespace marktsuche {

// Clicks a cookie consent button; value true when something was clicked.
const QString& CONSENT_JS();

// Value: JSON text {"jsonldTreffer": n, "treffer": [...]} (markttreffer::aus_extraktion).
// With `detail_erlaubt` a page without any hit gives one hit from its own title and price;
// only for a product page opened from the search engine, never a retailer's result page.
QString _extrakt_js(bool detail_erlaubt = false);

// Types the term into the page's best search field; value "KEIN_FELD", "FORM" or "ENTER".
QString _such_tippen_js(const QString& begriff);

// Clicks the 0-based `n`-th organic engine result on `domain` (without "www."); value read
// by Klickergebnis::aus_json.
QString _google_klick_n_js(const QString& domain, int n);

// Value: the search address of the page's search form with "{suche}" for the term, or "".
const QString& FORM_JS();

struct Klickergebnis {
  enum class Art { leer, captcha, geklickt, ende, fehler };
  Art art = Art::leer;  // leer: no answer or text that is none of the four forms
  int gesamt = 0;       // organic results found on the page (geklickt and ende)

  static Klickergebnis aus_json(const QString& text);
  bool operator==(const Klickergebnis&) const = default;
};

}  // namespace marktsuche

// The price rules on arbitrary text: input = text NUL selector NUL third text (strike price,
// badge or tier quantities). Checks what the callers rely on, not only that nothing crashes.

#include <algorithm>
#include <cmath>

#include "gemeinsam.h"
#include "texte.h"
#include "price_parse.h"

using namespace price_parse;

namespace {

// A currency is named by its three-letter code, or not at all.
bool unsere_waehrung(const std::optional<QString>& w) {
  if (!w) return true;
  return w->size() == 3 && std::all_of(w->begin(), w->end(), [](QChar z) { return z >= u'A' && z <= u'Z'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  fuzz::warnungen_als_befund();
  const std::vector<QString> teil = fuzz::teile(daten, groesse, 3);
  const QString& text = teil[0];
  const QString& selektor = teil[1];
  const QString& drittes = teil[2];

  const Preisfund fund = find_price(text);
  FUZZ_PRUEFEN(!fund.betrag || (std::isfinite(*fund.betrag) && *fund.betrag >= 0));
  FUZZ_PRUEFEN(unsere_waehrung(fund.waehrung));
  (void)format_de(fund.betrag);

  for (const bool strukturiert : {false, true}) {
    const Preisfund geprueft = find_verified_price(text, selektor, strukturiert);
    FUZZ_PRUEFEN(!geprueft.betrag || (std::isfinite(*geprueft.betrag) && *geprueft.betrag > 0));
    FUZZ_PRUEFEN(unsere_waehrung(geprueft.waehrung));
    FUZZ_PRUEFEN(geprueft.betrag || !geprueft.waehrung);
  }

  const std::optional<double> zahl = zahl_aus_daten(text);
  FUZZ_PRUEFEN(!zahl || std::isfinite(*zahl));

  for (const Staffel& stufe : staffeln_aus_text(text, drittes)) {
    FUZZ_PRUEFEN(!stufe.menge.isEmpty());
    FUZZ_PRUEFEN(std::isfinite(stufe.preis) && stufe.preis > 0);
  }

  const Aktionsbefund aktion = aktion_erkennen(fund.betrag, selektor, drittes);
  FUZZ_PRUEFEN(texte::laenge(aktion.hinweis) <= 40);
  FUZZ_PRUEFEN(!aktion.streichpreis || aktion.aktion);
  FUZZ_PRUEFEN(!(aktion.aktion && aktion.staffel));
  return 0;
}

// The readers of what page scripts hand back: the multi-field reader's result, the finders'
// lists, the detection result with its product data proposal, and the picker's record.

#include "gemeinsam.h"
#include "texte.h"
#include "webjs_erkennung.h"
#include "webjs_lesen.h"
#include "webjs_picker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  fuzz::warnungen_als_befund();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(daten), static_cast<qsizetype>(groesse));

  (void)webjs::Leseergebnis::aus_text(text);
  (void)webjs::funde_aus_text(text);

  const webjs::Erkennungsergebnis erkannt = webjs::Erkennungsergebnis::aus_json(text);
  for (const webjs::Stellenfund& fund : erkannt.seite) {
    FUZZ_PRUEFEN(texte::laenge(fund.text) <= 140);
    FUZZ_PRUEFEN(fund.gefunden || fund.selektor.isEmpty());
  }
  (void)webjs::vorschlag_aus_daten(erkannt.daten);
  (void)webjs::vorschlag_aus_daten(erkannt.daten, true);

  if (const std::optional<Elementauswahl> auswahl = Elementauswahl::aus_json(text)) {
    FUZZ_PRUEFEN(!auswahl->selektor.isEmpty());
    FUZZ_PRUEFEN(texte::laenge(auswahl->text) <= 90);
  }
  return 0;
}

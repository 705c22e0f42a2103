// The content reader on arbitrary product names: input = name NUL second name.

#include <cmath>

#include "einheiten.h"
#include "gemeinsam.h"

using namespace einheiten;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  fuzz::warnungen_als_befund();
  const std::vector<QString> teil = fuzz::teile(daten, groesse, 2);
  const std::optional<Inhalt> a = inhalt_lesen(teil[0]);
  const std::optional<Inhalt> b = inhalt_lesen(teil[1]);
  for (const std::optional<Inhalt>& inhalt : {a, b}) {
    if (!inhalt) continue;
    FUZZ_PRUEFEN(BASIS_FAKTOR.contains(inhalt->basis));
    FUZZ_PRUEFEN(!inhalt->text.isEmpty());
    (void)als_text(inhalt);
    (void)grundpreis(1.99, inhalt);
  }
  const double aehnlichkeit = mengen_aehnlichkeit(a, b);
  FUZZ_PRUEFEN(aehnlichkeit >= 0.0 && aehnlichkeit <= 1.0);
  FUZZ_PRUEFEN(aehnlichkeit == mengen_aehnlichkeit(b, a));
  return 0;
}

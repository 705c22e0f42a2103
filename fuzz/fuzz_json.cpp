// The JSON reader on arbitrary bytes; what it accepts must come back unchanged through the
// text forms the program writes.

#include "gemeinsam.h"
#include "jsontext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  fuzz::warnungen_als_befund();
  const QByteArray utf8(reinterpret_cast<const char*>(daten), static_cast<qsizetype>(groesse));
  const std::optional<nlohmann::ordered_json> wert = jsontext::lesen(utf8);
  (void)jsontext::lesen(QString::fromUtf8(utf8));
  if (!wert) return 0;
  for (const QString& form : {jsontext::kompakt(*wert), jsontext::mit_abstand(*wert), jsontext::eingerueckt(*wert)}) {
    const std::optional<nlohmann::ordered_json> wieder = jsontext::lesen(form);
    FUZZ_PRUEFEN(wieder && *wieder == *wert);
  }
  FUZZ_PRUEFEN(jsontext::lesen(jsontext::kanonisch(*wert)).has_value());
  return 0;
}

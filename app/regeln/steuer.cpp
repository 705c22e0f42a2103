#include "steuer.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "texte.h"
#include "zahltext.h"

namespace steuer {

namespace {

// Plain arrays are constant-initialised, so the defaults exist before any dynamic
// initialisation in another file could ask for a rate.
constexpr const char16_t* DEFAULT_WOERTER[] = {
    u"lebensmittel", u"food",        u"mopro",        u"molkerei",  u"milch",
    u"milchprodukt", u"kaese",       u"käse",         u"joghurt",   u"butter",
    u"sahne",        u"quark",       u"obst",         u"gemuese",   u"gemüse",
    u"frische",      u"frischware",  u"backwaren",    u"brot",      u"broetchen",
    u"brötchen",     u"gebaeck",     u"gebäck",       u"fleisch",   u"wurst",
    u"gefluegel",    u"geflügel",    u"fisch",        u"tiefkuehl", u"tiefkühl",
    u"tkk",          u"tk-",         u"tk ",          u"grundnahrung", u"konserven",
    u"nudeln",       u"teigwaren",   u"reis",         u"mehl",      u"zucker",
    u"kaffee",       u"tee",         u"gewuerz",      u"gewürz",    u"suesswaren",
    u"süsswaren",    u"snack",       u"trockensortiment", u"kolonialwaren", u"eier"};

constexpr const char16_t* AUSSCHLUSS_WOERTER[] = {u"non-food", u"nonfood", u"non food"};

template <size_t N>
QStringList liste_aus(const char16_t* const (&woerter)[N]) {
  QStringList aus;
  aus.reserve(static_cast<qsizetype>(N));
  for (const char16_t* wort : woerter) aus.append(QString::fromUtf16(wort));
  return aus;
}

struct Regelsatz {
  double standard = DEFAULT_STANDARD;
  double ermaessigt = DEFAULT_ERMAESSIGT;
  QStringList ermaessigte_bereiche;
};

// The active set is immutable once published; a replacement swaps the pointer. Readers
// hold the lock only for the pointer copy.
struct Aktiv {
  Aktiv() {
    auto satz = std::make_shared<Regelsatz>();
    satz->ermaessigte_bereiche = liste_aus(DEFAULT_WOERTER);
    zeiger = std::move(satz);
  }
  std::mutex schreiben;  // serialises replacements that keep the current keyword list
  std::mutex zeiger_sperre;
  std::shared_ptr<const Regelsatz> zeiger;
};

Aktiv& aktiv() {
  static Aktiv a;
  return a;
}

std::shared_ptr<const Regelsatz> aktueller() {
  Aktiv& a = aktiv();
  std::lock_guard<std::mutex> sperre(a.zeiger_sperre);
  return a.zeiger;
}

const nlohmann::ordered_json& feld(const nlohmann::ordered_json& objekt, const char* schluessel) {
  static const nlohmann::ordered_json leer;
  const auto it = objekt.find(schluessel);
  return it == objekt.end() ? leer : *it;
}

// A rate: a number, or a text that reads as one, within 0 to 100; otherwise the default.
double satz_pruefen(const nlohmann::ordered_json& wert, double vorgabe) {
  std::optional<double> zahl;
  if (wert.is_number()) {
    zahl = wert.get<double>();
  } else if (wert.is_string()) {
    zahl = zahltext::lesen(texte::trimmen(texte::aus_utf8(wert.get<std::string>())));
  }
  if (!zahl || std::isnan(*zahl) || *zahl < 0.0 || *zahl > 100.0) return vorgabe;
  return *zahl;
}

// Keywords as text, trimmed and lower-cased; entries that are no text or number, or empty, drop out.
QStringList woerter_aus(const nlohmann::ordered_json& liste) {
  QStringList aus;
  for (const auto& eintrag : liste) {
    QString wort;
    if (eintrag.is_string()) {
      wort = texte::aus_utf8(eintrag.get<std::string>());
    } else if (eintrag.is_number()) {
      wort = texte::aus_utf8(eintrag.dump());
    } else {
      continue;
    }
    wort = texte::klein(texte::trimmen(wort));
    if (!wort.isEmpty()) aus.append(wort);
  }
  return aus;
}

bool nimmt_aktive(const nlohmann::ordered_json& regeln) { return !regeln.is_object() || regeln.empty(); }

// A rule set handed to a single question: what it lacks falls back to the defaults, and
// without a keyword list it names no reduced area.
Regelsatz aus_json(const nlohmann::ordered_json& regeln) {
  Regelsatz satz;
  satz.standard = satz_pruefen(feld(regeln, "standard"), DEFAULT_STANDARD);
  satz.ermaessigt = satz_pruefen(feld(regeln, "ermaessigt"), DEFAULT_ERMAESSIGT);
  const nlohmann::ordered_json& liste = feld(regeln, "ermaessigte_bereiche");
  if (liste.is_array()) satz.ermaessigte_bereiche = woerter_aus(liste);
  return satz;
}

bool ermaessigt_nach(const QString& bereich, const Regelsatz& satz) {
  const QString text = texte::klein(texte::trimmen(bereich));
  if (text.isEmpty()) return false;
  for (const char16_t* ausschluss : AUSSCHLUSS_WOERTER) {
    if (text.contains(QString::fromUtf16(ausschluss))) return false;
  }
  // Plain substring search: short keywords such as "reis" or "tk" also hit longer words.
  for (const QString& eintrag : satz.ermaessigte_bereiche) {
    const QString wort = texte::klein(texte::trimmen(eintrag));
    if (!wort.isEmpty() && text.contains(wort)) return true;
  }
  return false;
}

double satz_nach(const QString& bereich, const Regelsatz& satz) {
  return ermaessigt_nach(bereich, satz) ? satz.ermaessigt : satz.standard;
}

}  // namespace

const QStringList DEFAULT_ERMAESSIGTE_BEREICHE = liste_aus(DEFAULT_WOERTER);
const QStringList NICHT_ERMAESSIGT = liste_aus(AUSSCHLUSS_WOERTER);

bool ist_ermaessigt(const QString& bereich, const nlohmann::ordered_json& regeln) {
  if (nimmt_aktive(regeln)) return ermaessigt_nach(bereich, *aktueller());
  return ermaessigt_nach(bereich, aus_json(regeln));
}

double satz_fuer_bereich(const QString& bereich, const nlohmann::ordered_json& regeln) {
  if (nimmt_aktive(regeln)) return satz_nach(bereich, *aktueller());
  return satz_nach(bereich, aus_json(regeln));
}

void regeln_setzen(const nlohmann::ordered_json& regeln) {
  if (!regeln.is_object()) return;
  Aktiv& a = aktiv();
  std::lock_guard<std::mutex> schreib_sperre(a.schreiben);

  auto neu = std::make_shared<Regelsatz>();
  neu->standard = satz_pruefen(feld(regeln, "standard"), DEFAULT_STANDARD);
  neu->ermaessigt = satz_pruefen(feld(regeln, "ermaessigt"), DEFAULT_ERMAESSIGT);
  const nlohmann::ordered_json& liste = feld(regeln, "ermaessigte_bereiche");
  neu->ermaessigte_bereiche = liste.is_array() ? woerter_aus(liste) : aktueller()->ermaessigte_bereiche;

  std::shared_ptr<const Regelsatz> alt = std::move(neu);
  {
    std::lock_guard<std::mutex> sperre(a.zeiger_sperre);
    a.zeiger.swap(alt);
  }
  // The old set is released here, outside the readers' lock.
}

nlohmann::ordered_json regeln_holen() {
  const std::shared_ptr<const Regelsatz> satz = aktueller();
  nlohmann::ordered_json bereiche = nlohmann::ordered_json::array();
  for (const QString& wort : satz->ermaessigte_bereiche) bereiche.push_back(texte::nach_utf8(wort));
  return nlohmann::ordered_json{{"standard", satz->standard},
                                {"ermaessigt", satz->ermaessigt},
                                {"ermaessigte_bereiche", std::move(bereiche)}};
}

}  // namespace steuer

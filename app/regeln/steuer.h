#pragma once
// The VAT rate of an own article whose rate is chosen automatically: the standard rate, or
// the reduced rate when its product area names a reduced area. The active rules start as
// the defaults and are replaced as a whole from the vendor's VAT document; readers on any
// thread see either the old or the new set, never a mixture.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace steuer {

inline constexpr double DEFAULT_STANDARD = 19.0;
inline constexpr double DEFAULT_ERMAESSIGT = 7.0;
extern const QStringList DEFAULT_ERMAESSIGTE_BEREICHE;
// Checked before the keywords, so "Non-Food" is not reduced because of "food".
extern const QStringList NICHT_ERMAESSIGT;

// Rate in percent. `regeln` is a rule set to use instead of the active one; null, an empty
// object or anything that is not an object means the active rules.
double satz_fuer_bereich(const QString& bereich, const nlohmann::ordered_json& regeln = {});
bool ist_ermaessigt(const QString& bereich, const nlohmann::ordered_json& regeln = {});

// Replaces the active rules from {"standard", "ermaessigt", "ermaessigte_bereiche"}. A missing
// or invalid rate returns to its default; a missing or non-list keyword value keeps the
// current keywords. Anything that is not an object is ignored. Safe from any thread.
void regeln_setzen(const nlohmann::ordered_json& regeln);

// A copy of the active rule set.
nlohmann::ordered_json regeln_holen();

}  // namespace steuer

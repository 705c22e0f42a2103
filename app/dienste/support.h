#pragma once
// The support package ".lusupport": a ZIP archive with one member "support.json" that
// describes the installation in technical sums only (versions, counts, source states overall
// and per shop, a fixed list of run settings). It never carries article numbers or names,
// prices, addresses beyond registrable domains, logins, e-mail data or free texts from the
// store: states are counted under known names, everything else under one bucket.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

class Datenbank;

namespace support {

inline constexpr int SCHEMA = 1;
inline constexpr qint64 MAX_BYTES = 2097152;
inline constexpr auto ENDUNG = ".lusupport";
inline constexpr auto MITGLIED = "support.json";
// The state key of every source state the program does not name itself (a problem text may
// carry an address or a page's words).
inline constexpr auto ANDERER_STATUS = "sonstige";

// The 17 settings the package may carry, in their order.
const QStringList& ERLAUBTE_EINSTELLUNGEN();

// A failure with a German message for the user.
class Fehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value as text with each run of white space one space, trimmed, cut to `laenge` code points.
QString _kurz(const QString& wert, int laenge);
// The key a source's state is counted under.
QString status_schluessel(const QString& letzter_status);

nlohmann::ordered_json diagnose_sammeln(Datenbank& db);
// Writes the package to `ziel` (".lusupport" appended unless it ends so, in any case) and
// returns the final path and the gathered object. Throws Fehler; an encoded member longer than
// `hoechstens` bytes fails before any file is touched.
std::pair<QString, nlohmann::ordered_json> paket_erstellen(Datenbank& db, const QString& ziel,
                                                           qint64 hoechstens = MAX_BYTES);

}  // namespace support

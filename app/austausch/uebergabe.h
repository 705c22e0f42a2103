#pragma once
// The full handover package (.obvoll): one ZIP with the database, the browser profile folders
// and the stored price evidence of one installation. Reading a package only checks and stages
// it in the data folder; the next start applies it before anything opens the store, after
// securing the previous state in a safety folder under "sicherungen".
//
// A package is foreign input: only the manifest, the database, profile folders listed in the
// manifest ("browser" or "browser_…") and "preisbelege" take effect; an entry that is not a
// plain relative name, a link, or a profile folder the manifest does not list refuses the whole
// package. The protected mail password never travels and a take-over clears it, since every
// setting (mail server and user included) comes from the sender's database.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

class Datenbank;

namespace uebergabe {

using Json = nlohmann::ordered_json;

inline const QString DATEIENDUNG = QStringLiteral("obvoll");

struct Uebernahmeinfo {
  enum class Ausgang {
    eingespielt,        // the package is in place, the previous state in `sicherung`
    nicht_gesichert,    // the previous state could not be secured: nothing moved in
    zurueckgeholt,      // moving in failed; the previous state is back in place
    nicht_zurueck,      // moving in failed and the previous state is only partly back
  };
  Ausgang ausgang = Ausgang::eingespielt;
  QString sicherung;    // the safety folder
  QStringList profile;  // profile folders taken over
};

// Bytes of the database file, the packed profile folders and "preisbelege", caches left out.
qint64 groessen_schaetzung(Datenbank& db);

// Writes the package to `ziel` (replaced in one step) and returns `ziel`. `flush` runs first,
// its errors ignored. Throws Meldungsfehler; the target then stays as it was.
QString paket_bauen(Datenbank& db, const QString& ziel, const QString& absender = {},
                    const std::function<void()>& flush = {});

// The manifest of a usable package. Throws Meldungsfehler with the message for the user, for
// refusals and file-system errors alike.
Json paket_pruefen(const QString& pfad);

// Checks the package and stages it for the next start; errors as paket_pruefen. The running
// program's data stays untouched.
Json uebernahme_vormerken(const QString& pfad);

// At start, before the store is opened: applies a complete staging. (true, safety folder)
// when the package was moved in; otherwise false, with the safety folder when one was used.
std::pair<bool, QString> uebernahme_anwenden();

// The outcome of this start's take-over, once; later calls give nothing.
std::optional<Uebernahmeinfo> letzte_uebernahme_holen();

// The status-line text of an outcome.
QString meldung(const Uebernahmeinfo& info);

// Tests only: a failure point asked before each move; true makes that move fail. `beiseite`
// is true for securing the previous item (its move and its copy both fail), false for moving
// the package's item in.
void _stoerung_setzen(std::function<bool(bool beiseite, const QString& name)> stoerung);

}  // namespace uebergabe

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
    zurueckgeholt,      // the take-over was undone; the previous state is back in place
    nicht_zurueck,      // undoing failed: the previous state is only partly back
    wartet,             // another instance runs: the staging waits for a start alone
  };
  Ausgang ausgang = Ausgang::eingespielt;
  QString sicherung;          // the safety folder
  QStringList profile;        // profile folders taken over
  bool unterbrochen = false;  // an earlier start was interrupted; this one finished or undid it
  QString grund;              // why the package's store was refused at its first opening
};

// Bytes of the database file, the packed profile folders and "preisbelege", caches left out.
qint64 groessen_schaetzung(Datenbank& db);

// Writes the package to `ziel` (replaced in one step) and returns `ziel`. `flush` runs first,
// its errors ignored. Throws Meldungsfehler; the target then stays as it was.
QString paket_bauen(Datenbank& db, const QString& ziel, const QString& absender = {},
                    const std::function<void()>& flush = {});

// The manifest of a usable package. Throws Meldungsfehler with the message for the user, for
// refusals and file-system errors alike. Beyond names and checksums the check weighs what the
// archive unpacks to against the free space of the data folder, and holds the database against
// the store's schema (no triggers or views, no foreign structure) and opens a copy of it the
// way the next start would.
Json paket_pruefen(const QString& pfad);

// Checks the package and stages it for the next start; errors as paket_pruefen. The running
// program's data stays untouched.
Json uebernahme_vormerken(const QString& pfad);

// At start, before the store is opened, and only while no other instance runs: finishes or
// undoes a take-over that an earlier start left half done, else applies a complete staging.
// Every step is recorded before the next one, so a take-over ended at any point is finished or
// undone by the next start; the package's store must open, or the previous state comes back.
// (true, safety folder) when the package is in place; otherwise false, with the safety folder
// when one holds anything of the previous state.
std::pair<bool, QString> uebernahme_anwenden();

// At start while another instance runs: nothing moves, and a waiting staging is reported.
void uebernahme_zurueckstellen();

// True while a take-over's record remains: a take-over is running in another instance, or one
// could be neither finished nor undone. The store must not be opened then.
bool uebernahme_unfertig();

// After staging, the window asks for the program to start again once it has ended.
void neustart_anfordern();
bool neustart_angefordert();

// The outcome of this start's take-over, once; later calls give nothing.
std::optional<Uebernahmeinfo> letzte_uebernahme_holen();

// The status-line text of an outcome.
QString meldung(const Uebernahmeinfo& info);

// The check's database copies left by a process that ended during a check; only names the
// check makes, and only files older than an hour.
void reste_entfernen();

// Tests only: a failure point asked before each move; true makes that move fail. `beiseite`
// is true for securing the previous item (its move and its copy both fail), false for moving
// the package's item in.
void _stoerung_setzen(std::function<bool(bool beiseite, const QString& name)> stoerung);
// Tests only: called after each recorded step with its record ("gesichert:browser",
// "eingezogen:lumeranthe.db", …); throwing there ends the take-over as a killed process would.
void _schritt_beobachten(std::function<void(const QString& schritt)> beobachter);
// Tests only: the free bytes of the data folder, instead of asking the file system.
void _freier_platz_setzen(std::optional<qint64> bytes);

}  // namespace uebergabe

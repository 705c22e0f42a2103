#pragma once
// What the settings dialog's buttons do at once, apart from the dialog's widgets: the password
// advice per mail service, the coupling of port and encryption, the storage overview's lines,
// and the two deletions (all price evidence, all data). The dialog's handlers ask and report
// through the dialog door; these functions hold the rules and the work, so they can be tested
// on a store and a data folder alone.

#include <QString>
#include <QStringList>
#include <optional>

#include "db.h"
#include "speicher.h"

class QWidget;
struct SmtpKonfiguration;

namespace einstellungen_aktionen {

// ---- mail ----

// The advice under the password field and the help page behind "Kennwort-Anleitung öffnen"
// (empty: no page, the button is hidden).
struct Kennworthilfe {
  QString text;
  QString adresse;
};

// By the provider table's help key; `anbieter_name` is the provider's display name, used
// where the advice names the service. An unknown or empty key gives the general advice.
Kennworthilfe kennworthilfe(const QString& hilfe_schluessel, const QString& anbieter_name = {});
// The same for the provider of an account address (the general advice without a provider).
Kennworthilfe kennworthilfe_fuer(const QString& adresse);

// The account address: the first of sender and user name whose trimmed text holds exactly
// one at-sign; empty when neither does.
QString mail_adresse(const QString& absender, const QString& benutzer);

// The port that goes with a newly chosen security value ("ssl", "starttls", "keine"), or
// none when the port stays.
std::optional<int> port_zur_sicherheit(const QString& sicherheit, int port);
// The security value that goes with a newly typed port, or none when it stays.
std::optional<QString> sicherheit_zum_port(int port, const QString& sicherheit);

// Why these values cannot go out as a test mail (port rule, a login without TLS, addresses
// that cannot go into a session), in German; empty when they can. Nothing is connected.
QString testmail_einwand(const SmtpKonfiguration& config);

// ---- storage ----

// The seven lines of the storage overview, sizes through speicher::lesbar.
QStringList speicherzeilen(const Speicherstand& stand);
// "Freigegeben: {groesse}" for the totals before and after, never below 0 B.
QString freigegeben(qint64 vorher, qint64 nachher);
// "Derzeit: {eintraege} Nachweise, {bilder} Bilder, {groesse} MB" of a measured evidence store.
QString belegzeile(const Belegplatz& platz);

// ---- deleting all data ----

// The informative text of the first warning, with the counts of sources and shop templates.
QString loeschwarnung(qint64 artikel, qint64 vorlagen);
// The word to type: the translation of "LÖSCHEN".
QString loeschwort();
// The typed text counts when, trimmed and upper-cased, it equals the word upper-cased.
bool loeschwort_bestaetigt(const QString& eingabe);

struct Loeschergebnis {
  Loeschbericht bericht;         // rows per table from the store's wipe
  QStringList gesperrt;          // profile folders the running engine still holds
  int produktbilder = 0;         // image cache files removed
  bool kennwort_entfernt = true; // false when the password file is still there
};

// Wipes the store (settings but language and theme, profiles but "Standard"), removes the
// browser profile folders, the product image cache and the protected mail password file in
// `datenordner`: "every login" includes the mail login. Backups, the pre-update copy and
// exported files stay.
Loeschergebnis alles_loeschen(Datenbank& db, const QString& datenordner);
// The report: "Gelöscht:" with five counted lines, the note on locked browser files when
// some remained, and the request to restart.
QString loeschbericht(const Loeschergebnis& ergebnis);

// ---- deleting all price evidence ----

// Asks and deletes: the information box when there is nothing, the yes/no question, then the
// deletion with its report. Returns the number of deleted rows, or none when nothing was
// deleted.
std::optional<qint64> preisbelege_loeschen(QWidget* eltern, Datenbank& db);

}  // namespace einstellungen_aktionen

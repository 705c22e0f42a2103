#pragma once
// Price events from the stored history, the due rule and period of the automatic e-mail
// report, its workbook and order, and what every sender of mail shares: the SMTP settings,
// the recipients, the known providers, the port rules and the protected password.
// Everything but senden/pdf_bericht_senden runs on the GUI thread with the store.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "preisereignis.h"
#include "zeit.h"

class Datenbank;

struct SmtpKonfiguration {
  QString server;
  int port = 587;
  QString sicherheit;  // "ssl", "starttls", anything else: none
  QString benutzer;    // empty: no login
  QString absender;    // may be empty: the senders fall back to benutzer
  QStringList empfaenger;
  QString passwort;  // never shown, logged or written anywhere but the protected file
};

struct SmtpAnbieterdaten {
  QString name;
  QString server;
  int port = 587;
  QString sicherheit;
  QString hilfe;
};

// The report's period. Its start is exclusive when it is the last sending's end: what that
// report held is not reported again.
struct Berichtszeitraum {
  QDateTime seit;
  QDateTime bis;
  bool seit_ausschliesslich = false;
};

// What the mail job sends: complete before the job starts, without any reference to the store.
struct Versandauftrag {
  SmtpKonfiguration config;  // absender already filled from benutzer when it was empty
  QByteArray xlsx;
  std::vector<Preisereignis> ereignisse;
  QString zeitpunkt;  // the period's end, stored as mail_letzter_versand after success
  QString betreff;
  QString dateiname;
  double schwelle = 5.0;
  bool nur_wichtige = false;
};

namespace benachrichtigungen {

inline constexpr auto PASSWORTDATEI = "mail_credentials.bin";
inline constexpr auto XLSX_TYP = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The events whose time lies in the period (both ends inclusive unless seit_ausschliesslich),
// each paired with the previous successful reading over the source's whole history; active
// sources only. Sorted by absolute percentage descending, then own number.
std::vector<Preisereignis> preisereignisse(Datenbank& db, const QDateTime& seit, const QDateTime& bis, double schwelle,
                                           bool nur_wichtige = false, bool seit_ausschliesslich = false);

bool faellig(Datenbank& db, const QDateTime& jetzt = zeit::jetzt());
// From the last sending (exclusive) or, without a readable one, the last 1 or 7 days
// (inclusive), to `jetzt` cut to whole seconds.
Berichtszeitraum berichtszeitraum(Datenbank& db, const QDateTime& jetzt = zeit::jetzt());

// The report workbook as the bytes of the saved file, with the events it shows.
std::pair<QByteArray, std::vector<Preisereignis>> excel_erstellen(Datenbank& db, const QDateTime& seit,
                                                                  const QDateTime& bis, double schwelle,
                                                                  bool nur_wichtige = false,
                                                                  bool seit_ausschliesslich = false);

// The order of a due report; none when it is not due. Throws Meldungsfehler when server,
// recipients or sender are missing, the password cannot be unlocked or a number is no number.
std::optional<Versandauftrag> versand_vorbereiten(Datenbank& db, const QString& datenordner,
                                                  const QDateTime& jetzt = zeit::jetzt());

// The report's plain-text body.
QString berichtstext(const Versandauftrag& auftrag);

// ---- SMTP settings, providers, password ----

// `lokaler_ordner` holds the key of the protected password; empty means db::lokal_dir().
SmtpKonfiguration konfiguration(Datenbank& db, const QString& datenordner, const QString& lokaler_ordner = {});
// Semicolons and line breaks count as commas; pieces trimmed, empty ones dropped, order kept.
QStringList _empfaenger(const QString& text);
std::optional<SmtpAnbieterdaten> smtp_anbieter(const QString& adresse);
// Throws Meldungsfehler for 465 without "ssl" and 587 with "ssl".
void port_pruefen(int port, const QString& sicherheit);

// The server and user a stored password was saved for. Settings can come from elsewhere (a
// handover package brings the sender's), so a password is used only for the pair it was saved
// with; server and user compare trimmed and ignoring case.
struct Kennwortbindung {
  QString server;
  QString benutzer;
};

// The password file holds the protected blob only; saving an empty password stores an empty
// secret. The blob protects the password together with its binding. Loading gives the empty
// password for another server or user, and for a blob without a binding. Both throw
// Meldungsfehler when the secret cannot be protected or unlocked.
void passwort_speichern(const QString& datenordner, const QString& passwort, const Kennwortbindung& fuer,
                        const QString& lokaler_ordner = {});
QString passwort_laden(const QString& datenordner, const Kennwortbindung& fuer, const QString& lokaler_ordner = {});

// ---- sending; callable from any thread, blocking ----

// Sends the report to all recipients in one message; returns the number of events in it.
int senden(const Versandauftrag& auftrag);
// Sends one PDF; returns the number of recipients.
int pdf_bericht_senden(const SmtpKonfiguration& config, const QString& betreff, const QString& text,
                       const QByteArray& pdf_bytes, const QString& dateiname);

}  // namespace benachrichtigungen

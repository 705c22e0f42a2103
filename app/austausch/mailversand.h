#pragma once
// One e-mail with one attachment over SMTP through libcurl: implicit TLS, STARTTLS or none,
// certificates and host name verified against the system store (or the CA file of
// netz::ca_datei_setzen, the tests' seam), one time-out for connecting and for every later
// step, a login only when a user is set and only over TLS. Blocking; callable from any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mailversand {

struct Mail {
  QString server;
  int port = 587;
  QString sicherheit;  // "ssl", "starttls", anything else: none
  QString benutzer;    // empty: no login
  QString passwort;
  QString absender;
  QStringList empfaenger;
  QString betreff;
  QString text;  // plain text, sent as UTF-8
  QByteArray anhang;
  QString anhang_name;
  QString anhang_typ;  // "application/pdf"
  int zeit_s = 25;     // connecting, and every later wait for the server
};

// The message as it goes out: headers, a UTF-8 text part and the base64 attachment in a
// multipart/mixed body, lines ended by CR LF. `datum` fills the Date header.
QByteArray nachricht(const Mail& mail, const QDateTime& datum);

// Checks that the values can go into an SMTP session as they stand (host name, addresses
// without line breaks or angle brackets, at least one recipient) and that a login never
// crosses the network in the clear. Throws Meldungsfehler; nothing has been connected then.
void pruefen(const Mail& mail);

// pruefen, then connect, secure, log in, send and QUIT. Throws Meldungsfehler with
// fehlermeldung's text.
void senden(const Mail& mail);

// The message of a failed send: what went wrong by its kind (certificate not trusted, server
// not reachable, login refused, time-out, …) in the interface language, and the SMTP client's
// own words as the detail.
QString fehlermeldung(int curl_code, const QString& detail);

}  // namespace mailversand

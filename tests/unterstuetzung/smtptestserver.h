#pragma once
// The loopback SMTP server of the tests (smtpserver.py over python3-aiosmtpd) as an object:
// started in the constructor, ended in the destructor. A TLS server gets a certificate made
// per run for 127.0.0.1 and localhost; ca_pfad() is the file to trust.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class SmtpTestserver {
 public:
  enum class Modus { plain, starttls, ssl };

  // With a user, the server offers AUTH and accepts exactly this user and password.
  explicit SmtpTestserver(Modus modus = Modus::plain, const QString& benutzer = {}, const QString& passwort = {});
  ~SmtpTestserver();
  SmtpTestserver(const SmtpTestserver&) = delete;
  SmtpTestserver& operator=(const SmtpTestserver&) = delete;

  bool laeuft() const { return _port != 0; }
  QString fehler() const { return _fehler; }  // why it did not start
  int port() const { return _port; }
  QString ca_pfad() const;

  int verbindungen() const;        // TCP connections accepted so far
  QJsonArray anmeldungen() const;  // every AUTH attempt: {login, ok}
  // The n-th accepted message (from 1): envelope, decoded headers and text, attachments.
  std::optional<QJsonObject> nachricht(int n) const;
  int anzahl_nachrichten() const;
  // The bytes of an attachment named in a message's "anhaenge".
  QByteArray anhang(const QJsonObject& eintrag) const;
  // Waits (with the event loop running) until n messages are in; false after the cap.
  bool warten_auf(int n, int cap_ms = 15000) const;

  QString ordner() const { return _ordner.path(); }

 private:
  QTemporaryDir _ordner;
  std::unique_ptr<QProcess> _prozess;
  int _port = 0;
  QString _fehler;
};

// The Python interpreter of the system, whose packages scripts/setup installs; a Python of
// its own earlier in PATH would lack them.
QString system_python();

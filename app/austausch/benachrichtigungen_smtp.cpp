// The SMTP settings, recipients, known providers, port rules, the protected password and the
// two senders.

#include "benachrichtigungen.h"

#include "dateischreiber.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "mailversand.h"
#include "plattform.h"
#include "sprache.h"
#include "texte.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace Qt::StringLiterals;
using sprache::t;

namespace benachrichtigungen {

namespace {

// Sender domains of the public providers whose settings the settings dialog fills in.
const std::map<QString, SmtpAnbieterdaten>& SMTP_ANBIETER() {
  // Built once, on the first call, and shared afterwards. The keys must be lower case and without
  // a trailing dot, because smtp_anbieter normalises the domain that way before looking it up.
  static const std::map<QString, SmtpAnbieterdaten> tabelle = [] {
    const SmtpAnbieterdaten gmail{u"Gmail"_s, u"smtp.gmail.com"_s, 587, u"starttls"_s, u"gmail"_s};
    const SmtpAnbieterdaten gmx{u"GMX"_s, u"mail.gmx.net"_s, 587, u"starttls"_s, u"gmx"_s};
    const SmtpAnbieterdaten webde{u"WEB.DE"_s, u"smtp.web.de"_s, 587, u"starttls"_s, u"webde"_s};
    const SmtpAnbieterdaten icloud{u"iCloud Mail"_s, u"smtp.mail.me.com"_s, 587, u"starttls"_s, u"icloud"_s};
    return std::map<QString, SmtpAnbieterdaten>{
        {u"gmail.com"_s, gmail},  {u"googlemail.com"_s, gmail}, {u"gmx.de"_s, gmx},       {u"gmx.at"_s, gmx},
        {u"gmx.ch"_s, gmx},       {u"gmx.net"_s, gmx},          {u"web.de"_s, webde},     {u"icloud.com"_s, icloud},
        {u"me.com"_s, icloud},    {u"mac.com"_s, icloud},
    };
  }();
  return tabelle;
}

// Server and user as the binding keeps and compares them.
QString bindungstext(const QString& text) { return texte::klein(texte::trimmen(text)); }

// Saving and loading both resolve the folder through here, so an empty argument leads to the same
// default on both sides. If they differed, the password would be released with another folder than
// it was protected with.
QString schluesselordner(const QString& lokaler_ordner) {
  return lokaler_ordner.isEmpty() ? db::lokal_dir() : lokaler_ordner;
}

// An empty setting means 587. Text that is not a whole number raises a message quoting the trimmed
// value instead of quietly falling back to the default.
int port_lesen(const QString& text) {
  const QString wert = texte::trimmen(text);
  if (wert.isEmpty()) return 587;
  bool ok = false;
  const int port = wert.toInt(&ok);
  if (!ok) throw Meldungsfehler(t(u"Der SMTP-Port „{port}“ ist keine Zahl."_s).replace(u"{port}"_s, wert));
  return port;
}

// Copies what both senders have in common. Subject, text and attachment stay unset and must be
// filled in by the caller before sending.
mailversand::Mail mail_aus(const SmtpKonfiguration& config, const QString& absender) {
  mailversand::Mail mail;
  mail.server = config.server;
  mail.port = config.port;
  mail.sicherheit = config.sicherheit;
  mail.benutzer = config.benutzer;
  mail.passwort = config.passwort;
  mail.absender = absender;
  mail.empfaenger = config.empfaenger;
  return mail;
}

}  // namespace

// Reads the settings afresh on each call. It can throw for a port that is not a number, or for a
// stored password that cannot be read or released.
SmtpKonfiguration konfiguration(Datenbank& db, const QString& datenordner, const QString& lokaler_ordner) {
  SmtpKonfiguration config;
  config.server = texte::trimmen(db.einstellung(einstellungstabelle::mail_server));
  config.port = port_lesen(db.einstellung_text(einstellungstabelle::mail_port));
  config.sicherheit = db.einstellung(einstellungstabelle::mail_sicherheit);
  config.benutzer = texte::trimmen(db.einstellung(einstellungstabelle::mail_benutzer));
  config.absender = texte::trimmen(db.einstellung(einstellungstabelle::mail_absender));
  config.empfaenger = _empfaenger(db.einstellung(einstellungstabelle::mail_empfaenger));
  // Server and user must be read before this, because they form the binding the stored password is
  // checked against.
  config.passwort = passwort_laden(datenordner, {config.server, config.benutzer}, lokaler_ordner);
  return config;
}

// Accepts semicolons, commas and line breaks as separators by turning them all into commas. Order
// and duplicates are kept, and the addresses are not checked for validity. For example, "a; b", an
// empty line and "c" give the three entries a, b and c.
QStringList _empfaenger(const QString& text) {
  QString alles = text;
  alles.replace(u';', u',').replace(u"\r\n"_s, u","_s).replace(u'\n', u',').replace(u'\r', u',');
  QStringList liste;
  for (const QString& teil : alles.split(u','))
    if (const QString adresse = texte::trimmen(teil); !adresse.isEmpty()) liste << adresse;
  return liste;
}

// Finds the provider by the exact domain after the @, so subdomains do not match. Text with no @
// or more than one gives nullopt, as does an unlisted domain.
std::optional<SmtpAnbieterdaten> smtp_anbieter(const QString& adresse) {
  const QString klein = texte::trimmen(adresse).toLower();
  if (klein.count(u'@') != 1) return std::nullopt;
  // Trailing dots are cut because a fully qualified domain may end in one, and "gmx.de." would
  // otherwise miss its entry.
  QString domain = klein.section(u'@', 1);
  while (domain.endsWith(u'.')) domain.chop(1);
  const auto treffer = SMTP_ANBIETER().find(domain);
  if (treffer == SMTP_ANBIETER().end()) return std::nullopt;
  return treffer->second;
}

// Rejects only the combinations that contradict the two well-known ports: 465 with anything but
// "ssl", and 587 with "ssl". Other ports pass with every security setting.
void port_pruefen(int port, const QString& sicherheit) {
  if (port == 465 && sicherheit != u"ssl"_s)
    throw Meldungsfehler(
        t(u"Port 465 benötigt SSL/TLS. Wählen Sie SSL/TLS oder verwenden Sie Port 587 mit STARTTLS."_s));
  if (port == 587 && sicherheit == u"ssl"_s)
    throw Meldungsfehler(t(u"Port 587 benötigt normalerweise STARTTLS. Wählen Sie STARTTLS oder verwenden Sie Port "
                           u"465 mit SSL/TLS."_s));
}

// Protects the password first and touches the disk only afterwards, so a failed protection leaves
// an already stored password as it was. Each failure is reported as a Meldungsfehler.
void passwort_speichern(const QString& datenordner, const QString& passwort, const Kennwortbindung& fuer,
                        const QString& lokaler_ordner) {
  // Server and user are stored inside the protected data, trimmed and in lower case, so
  // passwort_laden can tell whom the password belongs to. The password itself is taken unchanged,
  // since spaces and case are part of it.
  const QByteArray klar = jsontext::kompakt(nlohmann::ordered_json{{"server", texte::nach_utf8(bindungstext(fuer.server))},
                                                                   {"benutzer", texte::nach_utf8(bindungstext(fuer.benutzer))},
                                                                   {"passwort", texte::nach_utf8(passwort)}})
                              .toUtf8();
  const std::optional<std::vector<unsigned char>> blob = plattform::geheimnis_schuetzen(
      std::vector<unsigned char>(klar.begin(), klar.end()), texte::nach_utf8(schluesselordner(lokaler_ordner)));
  if (!blob) throw Meldungsfehler(t(u"Das E-Mail-Kennwort ließ sich nicht geschützt speichern."_s));
  if (!QDir().mkpath(datenordner))
    throw Meldungsfehler(t(u"Der Ordner {pfad} lässt sich nicht anlegen."_s).replace(u"{pfad}"_s, datenordner));
  // Replaced whole or not at all: a half-written blob would lose the stored password.
  const dateischreiber::Ergebnis ergebnis =
      dateischreiber::schreiben(QDir(datenordner).filePath(QString::fromLatin1(PASSWORTDATEI)),
                                QByteArrayView(reinterpret_cast<const char*>(blob->data()), qsizetype(blob->size())),
                                true);
  if (!ergebnis)
    throw Meldungsfehler(
        t(u"Das E-Mail-Kennwort ließ sich nicht speichern: {fehler}"_s).replace(u"{fehler}"_s, t(ergebnis.grund)));
}

// Has two kinds of negative result. An empty string means there is no password for this setting:
// no file, content of another shape, or another server or user. A Meldungsfehler means that a file
// exists but cannot be read or released, which the user has to be told.
QString passwort_laden(const QString& datenordner, const Kennwortbindung& fuer, const QString& lokaler_ordner) {
  QFile datei(QDir(datenordner).filePath(QString::fromLatin1(PASSWORTDATEI)));
  if (!datei.exists()) return {};
  // The limit is checked before the content is read, so an oversized file in this place is refused
  // instead of being loaded into memory.
  constexpr qint64 HOECHSTGROESSE = 64 * 1024;
  if (!datei.open(QIODevice::ReadOnly) || datei.size() > HOECHSTGROESSE)
    throw Meldungsfehler(t(u"Das gespeicherte E-Mail-Kennwort lässt sich nicht lesen."_s));
  const QByteArray blob = datei.readAll();
  const std::optional<std::vector<unsigned char>> klar = plattform::geheimnis_freigeben(
      std::vector<unsigned char>(blob.begin(), blob.end()), texte::nach_utf8(schluesselordner(lokaler_ordner)));
  if (!klar)
    throw Meldungsfehler(t(u"Das gespeicherte E-Mail-Kennwort lässt sich für dieses Benutzerkonto nicht entschlüsseln. "
                           u"Bitte geben Sie es in den Einstellungen neu ein."_s));
  const std::optional<nlohmann::ordered_json> gespeichert =
      jsontext::lesen(QByteArray(reinterpret_cast<const char*>(klar->data()), qsizetype(klar->size())));
  // Yields nullopt when the JSON did not parse, is no object, lacks the key or holds something
  // other than a string there. The contains test has to come first, because looking up a missing
  // key in a constant JSON object is undefined.
  const auto text = [&](const char* schluessel) -> std::optional<QString> {
    if (!gespeichert || !gespeichert->is_object() || !gespeichert->contains(schluessel) ||
        !(*gespeichert)[schluessel].is_string())
      return std::nullopt;
    return texte::aus_utf8((*gespeichert)[schluessel].get<std::string>());
  };
  // All three values are required. The stored server and user are already normalised, so only the
  // requested ones go through bindungstext in the comparison; a change of case or outer spaces in
  // the settings therefore keeps the password usable.
  const std::optional<QString> server = text("server"), benutzer = text("benutzer"), passwort = text("passwort");
  // Without its binding, or for another server or user, the password is not this setting's.
  if (!server || !benutzer || !passwort || *server != bindungstext(fuer.server) ||
      *benutzer != bindungstext(fuer.benutzer))
    return {};
  return *passwort;
}

// Checks port and security before anything is built or sent. The result is the number of events
// reported, not the number of recipients.
int senden(const Versandauftrag& auftrag) {
  port_pruefen(auftrag.config.port, auftrag.config.sicherheit);
  // Without a sender of its own, the mail goes out under the login name.
  const QString absender = auftrag.config.absender.isEmpty() ? auftrag.config.benutzer : auftrag.config.absender;
  mailversand::Mail mail = mail_aus(auftrag.config, absender);
  mail.betreff = auftrag.betreff;
  mail.text = berichtstext(auftrag);
  mail.anhang = auftrag.xlsx;
  mail.anhang_name = auftrag.dateiname;
  mail.anhang_typ = QString::fromLatin1(XLSX_TYP);
  mailversand::senden(mail);
  return int(auftrag.ereignisse.size());
}

// Unlike senden, this returns the number of recipients. Server, recipients, sender and port are
// checked in this order before the mail is built, so the user gets a specific message instead of a
// failure during sending.
int pdf_bericht_senden(const SmtpKonfiguration& config, const QString& betreff, const QString& text,
                       const QByteArray& pdf_bytes, const QString& dateiname) {
  if (config.server.isEmpty() || config.empfaenger.isEmpty())
    throw Meldungsfehler(t(u"E-Mail-Server oder Empfänger fehlt."_s));
  const QString absender = config.absender.isEmpty() ? config.benutzer : config.absender;
  // Only reached empty when neither a sender nor a user is configured, because the user has
  // already been tried as a substitute.
  if (absender.isEmpty()) throw Meldungsfehler(t(u"Absender fehlt."_s));
  port_pruefen(config.port, config.sicherheit);
  mailversand::Mail mail = mail_aus(config, absender);
  mail.betreff = betreff;
  mail.text = text;
  mail.anhang = pdf_bytes;
  mail.anhang_name = dateiname;
  mail.anhang_typ = u"application/pdf"_s;
  mailversand::senden(mail);
  return int(config.empfaenger.size());
}

}  // namespace benachrichtigungen

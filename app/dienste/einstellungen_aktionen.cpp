// The settings dialog's actions: the rules and the work behind its buttons as free functions,
// then the dialog's handlers, which read the fields, ask, call these and report.

#include "einstellungen_aktionen.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>

#include "benachrichtigungen.h"
#include "bilder.h"
#include "browser.h"
#include "fehler.h"
#include "mailversand.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace einstellungen_aktionen {

// ---- mail -------------------------------------------------------------------------------

Kennworthilfe kennworthilfe(const QString& hilfe_schluessel, const QString& anbieter_name) {
  if (hilfe_schluessel == u"gmail"_s)
    return {t(u"Gmail benötigt ein 16-stelliges App-Passwort: Im Google-Konto zuerst die Bestätigung in zwei "
              u"Schritten aktivieren, danach ein App-Passwort für Lumeranthe erstellen. Hier dieses App-Passwort "
              u"eingeben – nicht das normale Gmail-Passwort."_s),
            u"https://support.google.com/accounts/answer/185833?hl=de"_s};
  if (hilfe_schluessel == u"icloud"_s)
    return {t(u"iCloud benötigt ein app-spezifisches Passwort. Erstellen Sie es in Ihrem Apple Account und geben "
              u"Sie es hier statt des normalen Apple-Kennworts ein."_s),
            u"https://support.apple.com/de-de/102654"_s};
  if (hilfe_schluessel == u"gmx"_s || hilfe_schluessel == u"webde"_s) {
    const bool gmx = hilfe_schluessel == u"gmx"_s;
    QString text = t(u"Bei GMX verwenden Sie das Kennwort Ihres Postfachs. Der Zugriff für E-Mail-Programme muss "
                      u"zuvor in den GMX-Einstellungen eingeschaltet sein."_s);
    if (!gmx) text.replace(u"GMX"_s, anbieter_name.isEmpty() ? u"WEB.DE"_s : anbieter_name);
    return {text, gmx ? u"https://hilfe.gmx.net/pop-imap/imap/imap-serverdaten.html"_s
                      : u"https://hilfe.web.de/pop-imap/imap/imap-serverdaten.html"_s};
  }
  return {t(u"Verwenden Sie das SMTP-Kennwort Ihres Anbieters. Manche Anbieter verlangen dafür ein eigenes "
            u"App-Passwort oder eine Freigabe für E-Mail-Programme."_s),
          {}};
}

Kennworthilfe kennworthilfe_fuer(const QString& adresse) {
  const std::optional<SmtpAnbieterdaten> anbieter = benachrichtigungen::smtp_anbieter(adresse);
  return anbieter ? kennworthilfe(anbieter->hilfe, anbieter->name) : kennworthilfe({});
}

QString mail_adresse(const QString& absender, const QString& benutzer) {
  for (const QString& feld : {absender, benutzer}) {
    const QString text = texte::trimmen(feld);
    if (text.count(u'@') == 1) return text;
  }
  return {};
}

std::optional<int> port_zur_sicherheit(const QString& sicherheit, int port) {
  if (sicherheit == u"ssl"_s && (port == 25 || port == 587)) return 465;
  if (sicherheit == u"starttls"_s && (port == 25 || port == 465)) return 587;
  if (sicherheit == u"keine"_s && (port == 465 || port == 587)) return 25;
  return std::nullopt;
}

std::optional<QString> sicherheit_zum_port(int port, const QString& sicherheit) {
  if (port == 465 && sicherheit != u"ssl"_s) return u"ssl"_s;
  if (port == 587 && sicherheit != u"starttls"_s) return u"starttls"_s;
  return std::nullopt;
}

QString testmail_einwand(const SmtpKonfiguration& config) {
  // The sender's own checks, run before any connection: a test mail must not log in in the
  // clear just because its fields were never saved.
  try {
    benachrichtigungen::port_pruefen(config.port, config.sicherheit);
    mailversand::Mail mail;
    mail.server = config.server;
    mail.port = config.port;
    mail.sicherheit = config.sicherheit;
    mail.benutzer = config.benutzer;
    mail.absender = config.absender.isEmpty() ? config.benutzer : config.absender;
    mail.empfaenger = config.empfaenger;
    mailversand::pruefen(mail);
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

// ---- storage ----------------------------------------------------------------------------

QStringList speicherzeilen(const Speicherstand& stand) {
  const auto zeile = [](const QString& text, qint64 bytes) {
    return t(text).replace(u"{groesse}"_s, speicher::lesbar(bytes));
  };
  return {zeile(u"Gesamt gespeichert: {groesse}"_s, stand.gesamt),
          zeile(u"Datenbank und Preisverlauf: {groesse}"_s, stand.datenbank),
          zeile(u"Browser-Anmeldungen und Marktauswahl: {groesse}"_s, stand.browser_dauerhaft),
          zeile(u"Erneut ladbarer Browser-Cache: {groesse}"_s, stand.browser_cache),
          zeile(u"Produktvorschaubilder: {groesse}"_s, stand.produktbilder),
          zeile(u"Bildnachweise von Preisänderungen: {groesse}"_s, stand.preisbelege),
          zeile(u"Update-Sicherung und Sonstiges: {groesse}"_s, stand.sicherungen + stand.sonstiges)};
}

QString freigegeben(qint64 vorher, qint64 nachher) {
  return t(u"Freigegeben: {groesse}"_s).replace(u"{groesse}"_s, speicher::lesbar(std::max<qint64>(0, vorher - nachher)));
}

// ---- deleting all data ------------------------------------------------------------------

namespace {

const QString PUNKT = u"   •  "_s;

qint64 anzahl(const Loeschbericht& bericht, const QString& tabelle) {
  const auto treffer = bericht.find(tabelle);
  return treffer == bericht.end() ? 0 : treffer->second;
}

}  // namespace

QString loeschwarnung(qint64 artikel, qint64 vorlagen) {
  QStringList zeilen{t(u"Gelöscht werden:"_s),
                     PUNKT + t(u"{artikel} Artikel samt Feldeinrichtung"_s).replace(u"{artikel}"_s, QString::number(artikel)),
                     PUNKT + t(u"{vorlagen} Shop-Vorlagen"_s).replace(u"{vorlagen}"_s, QString::number(vorlagen)),
                     PUNKT + t(u"der gesamte Preisverlauf"_s),
                     PUNKT + t(u"alle Text- und Bildnachweise von Preisänderungen"_s),
                     PUNKT + t(u"alle Anmeldungen und Cookies"_s),
                     PUNKT + t(u"eigene Abkürzungen, Märkte und Einstellungen"_s),
                     QString(),
                     t(u"Sprache und Darstellung bleiben erhalten."_s),
                     QString(),
                     t(u"Das lässt sich nicht rückgängig machen."_s)};
  return zeilen.join(u'\n');
}

QString loeschwort() { return t(u"LÖSCHEN"_s); }

bool loeschwort_bestaetigt(const QString& eingabe) {
  return texte::trimmen(eingabe).toUpper() == loeschwort().toUpper();
}

Loeschergebnis alles_loeschen(Datenbank& db, const QString& datenordner) {
  Loeschergebnis ergebnis;
  ergebnis.bericht = db.alles_loeschen();
  ergebnis.gesperrt = browser::alle_profile_leeren();
  ergebnis.produktbilder = bilder::platz_freigeben();
  // The mail login goes with the others; a missing file is already what we want.
  QFile kennwort(QDir(datenordner).filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI)));
  if (kennwort.exists()) kennwort.remove();
  ergebnis.kennwort_entfernt = !kennwort.exists();
  return ergebnis;
}

QString loeschbericht(const Loeschergebnis& ergebnis) {
  const auto zeile = [](const QString& text, qint64 zahl) {
    return PUNKT + t(text).replace(u"{zahl}"_s, QString::number(zahl));
  };
  // The warning counted shop templates, so the report does too (their variants are rows of
  // another table and would give another figure).
  QStringList zeilen{t(u"Gelöscht:"_s),
                     zeile(u"{zahl} Artikel"_s, anzahl(ergebnis.bericht, u"artikel"_s)),
                     zeile(u"{zahl} Vorlagen"_s, anzahl(ergebnis.bericht, u"shop_vorlage"_s)),
                     zeile(u"{zahl} Verlaufseinträge"_s, anzahl(ergebnis.bericht, u"verlauf"_s)),
                     zeile(u"{zahl} Preisnachweise"_s, anzahl(ergebnis.bericht, u"preisbeleg"_s)),
                     zeile(u"{zahl} Märkte"_s, anzahl(ergebnis.bericht, u"browserprofil"_s))};
  if (!ergebnis.gesperrt.isEmpty())
    zeilen << QString()
           << t(u"Einige Browserdateien sind noch gesperrt, weil das Programm läuft. Sie verschwinden beim "
                u"nächsten Start von selbst."_s);
  if (!ergebnis.kennwort_entfernt)
    zeilen << QString() << t(u"Das gespeicherte E-Mail-Kennwort ließ sich nicht entfernen."_s);
  zeilen << QString() << t(u"Bitte das Programm jetzt neu starten."_s);
  return zeilen.join(u'\n');
}

// ---- deleting all price evidence --------------------------------------------------------

std::optional<qint64> preisbelege_loeschen(QWidget* eltern, Datenbank& db) {
  if (db.preisbelege_platz().eintraege == 0) {
    rueckfrage::information(eltern, t(u"Preisnachweise"_s), t(u"Es sind keine Preisnachweise gespeichert."_s));
    return std::nullopt;
  }
  if (rueckfrage::frage(eltern, t(u"Alle Preisnachweise löschen"_s),
                        t(u"Alle gespeicherten Text- und Bildnachweise löschen?"_s) + u"\n\n"_s +
                            t(u"Preisverlauf und aktuelle Preise bleiben unverändert."_s)) != QMessageBox::Yes)
    return std::nullopt;
  const qint64 geloescht = db.preisbelege_loeschen();
  rueckfrage::information(eltern, t(u"Preisnachweise gelöscht"_s),
                          t(u"{anzahl} Preisnachweise wurden gelöscht."_s).replace(u"{anzahl}"_s, QString::number(geloescht)));
  return geloescht;
}

}  // namespace einstellungen_aktionen

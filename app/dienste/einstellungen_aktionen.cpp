// The settings dialog's actions: the rules and the work behind its buttons as free functions,
// then the dialog's handlers, which read the fields, ask, call these and report.

#include "einstellungen_aktionen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QCheckBox>
#include <algorithm>
#include <memory>

#include "abkuerzungen.h"
#include "benachrichtigungen.h"
#include "bilder.h"
#include "browser.h"
#include "desktop.h"
#include "einstellungen.h"
#include "fehler.h"
#include "fenster.h"
#include "mailauftrag.h"
#include "mailversand.h"
#include "mainwindow.h"
#include "netz.h"
#include "picker_beschriftung.h"
#include "price_parse.h"
#include "rueckfrage.h"
#include "sicherung_befehle.h"
#include "sprache.h"
#include "texte.h"
#include "updater.h"
#include "zahltext.h"
#include "zeit.h"
#include "zeitplan.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace einstellungen_aktionen {

// ---- mail -------------------------------------------------------------------------------

Kennworthilfe kennworthilfe(const QString& hilfe_schluessel, const QString& anbieter_name) {
  // The key is compared exactly, so a key in other letter case falls through to the general text
  // at the end. Each branch returns the text together with the help page; the dialog keeps the
  // page for its help button.
  if (hilfe_schluessel == u"gmail"_s)
    return {t(u"Gmail benötigt ein 16-stelliges App-Passwort: Im Google-Konto zuerst die Bestätigung in zwei "
              u"Schritten aktivieren, danach ein App-Passwort für Lumeranthe erstellen. Hier dieses App-Passwort "
              u"eingeben – nicht das normale Gmail-Passwort."_s),
            u"https://support.google.com/accounts/answer/185833?hl=de"_s};
  if (hilfe_schluessel == u"icloud"_s)
    return {t(u"iCloud benötigt ein app-spezifisches Passwort. Erstellen Sie es in Ihrem Apple Account und geben "
              u"Sie es hier statt des normalen Apple-Kennworts ein."_s),
            u"https://support.apple.com/de-de/102654"_s};
  // Two providers share one text because their steps are the same; only the name and the help page
  // differ.
  if (hilfe_schluessel == u"gmx"_s || hilfe_schluessel == u"webde"_s) {
    const bool gmx = hilfe_schluessel == u"gmx"_s;
    QString text = t(u"Bei GMX verwenden Sie das Kennwort Ihres Postfachs. Der Zugriff für E-Mail-Programme muss "
                      u"zuvor in den GMX-Einstellungen eingeschaltet sein."_s);
    // The name is swapped after translation, so one translated sentence serves both providers.
    // Each "GMX" in it is replaced, including the one in "GMX-Einstellungen"; a provider without a
    // name is shown as "WEB.DE".
    if (!gmx) text.replace(u"GMX"_s, anbieter_name.isEmpty() ? u"WEB.DE"_s : anbieter_name);
    return {text, gmx ? u"https://hilfe.gmx.net/pop-imap/imap/imap-serverdaten.html"_s
                      : u"https://hilfe.web.de/pop-imap/imap/imap-serverdaten.html"_s};
  }
  // General text for a key not handled above. The empty address is a signal:
  // _mail_hilfe_aktualisieren() hides the help button when it gets one.
  return {t(u"Verwenden Sie das SMTP-Kennwort Ihres Anbieters. Manche Anbieter verlangen dafür ein eigenes "
            u"App-Passwort oder eine Freigabe für E-Mail-Programme."_s),
          {}};
}

// Goes from mail address to provider to help text. An address whose provider is not known gets the
// general text without a link, so the caller has something to show in either case.
Kennworthilfe kennworthilfe_fuer(const QString& adresse) {
  const std::optional<SmtpAnbieterdaten> anbieter = benachrichtigungen::smtp_anbieter(adresse);
  return anbieter ? kennworthilfe(anbieter->hilfe, anbieter->name) : kennworthilfe({});
}

// The sender is tried before the user name, because the loop returns the first text holding
// exactly one "@". A sender "Preisbericht" is therefore passed over in favour of a user name that
// is an address. Nothing else about the address is checked; with no match the result is empty.
QString mail_adresse(const QString& absender, const QString& benutzer) {
  for (const QString& feld : {absender, benutzer}) {
    const QString text = texte::trimmen(feld);
    if (text.count(u'@') == 1) return text;
  }
  return {};
}

// Moves the port only when it is a standard port belonging to another security choice. Switching
// to "ssl" at 587 gives 465, switching to "starttls" at 465 gives 587, switching to "keine" at 465
// gives 25. A custom port such as 2525, or one that already fits, yields no value and stays as it
// is.
std::optional<int> port_zur_sicherheit(const QString& sicherheit, int port) {
  if (sicherheit == u"ssl"_s && (port == 25 || port == 587)) return 465;
  if (sicherheit == u"starttls"_s && (port == 25 || port == 465)) return 587;
  if (sicherheit == u"keine"_s && (port == 465 || port == 587)) return 25;
  return std::nullopt;
}

// The reverse direction, deliberately narrower: only 465 and 587 imply a security choice. Port 25
// yields nothing, so typing it does not switch encryption off. A choice that already fits also
// yields nothing, which spares the caller a pointless change.
std::optional<QString> sicherheit_zum_port(int port, const QString& sicherheit) {
  if (port == 465 && sicherheit != u"ssl"_s) return u"ssl"_s;
  if (port == 587 && sicherheit != u"starttls"_s) return u"starttls"_s;
  return std::nullopt;
}

// Returns the message of the first check that objects, or an empty string when none does. The
// password is not part of the checks, so the function can run before one is loaded. Only
// Meldungsfehler is turned into a message; other exceptions pass on to the caller.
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
    // The same fallback as in testmail_senden(), repeated so that a configuration with only a user
    // name is checked with the sender it will be sent with.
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
  // The size goes in after t(), since the text is translated with its placeholder still in it. A
  // text that already held the number would be a different one for each size.
  const auto zeile = [](const QString& text, qint64 bytes) {
    return t(text).replace(u"{groesse}"_s, speicher::lesbar(bytes));
  };
  // The first line is the total, the others are its parts. Backups and other files are added into
  // one line, so a new field in Speicherstand needs a line here or the parts no longer explain the
  // total.
  return {zeile(u"Gesamt gespeichert: {groesse}"_s, stand.gesamt),
          zeile(u"Datenbank und Preisverlauf: {groesse}"_s, stand.datenbank),
          zeile(u"Browser-Anmeldungen und Marktauswahl: {groesse}"_s, stand.browser_dauerhaft),
          zeile(u"Erneut ladbarer Browser-Cache: {groesse}"_s, stand.browser_cache),
          zeile(u"Produktvorschaubilder: {groesse}"_s, stand.produktbilder),
          zeile(u"Bildnachweise von Preisänderungen: {groesse}"_s, stand.preisbelege),
          zeile(u"Update-Sicherung und Sonstiges: {groesse}"_s, stand.sicherungen + stand.sonstiges)};
}

// Clamped at zero because the folder can grow between the two measurements. With 100 bytes before
// and 130 after, the difference of -30 is shown as 0 rather than as a negative gain.
QString freigegeben(qint64 vorher, qint64 nachher) {
  return t(u"Freigegeben: {groesse}"_s).replace(u"{groesse}"_s, speicher::lesbar(std::max<qint64>(0, vorher - nachher)));
}

// The bytes are divided by 1048576, so 5242880 bytes appear as 5 MB with one decimal place. The
// division is done in double; in whole numbers anything below one MB would show as 0.
QString belegzeile(const Belegplatz& platz) {
  return t(u"Derzeit: {eintraege} Nachweise, {bilder} Bilder, {groesse} MB"_s)
      .replace(u"{eintraege}"_s, QString::number(platz.eintraege))
      .replace(u"{bilder}"_s, QString::number(platz.bilder))
      .replace(u"{groesse}"_s, zahltext::fest(static_cast<double>(platz.bytes) / 1048576.0, 1));
}

// ---- deleting all data ------------------------------------------------------------------

namespace {

const QString PUNKT = u"   •  "_s;

// A table missing from the report counts as 0, so loeschbericht() can list a fixed set of lines
// whatever the store reported.
qint64 anzahl(const Loeschbericht& bericht, const QString& tabelle) {
  const auto treffer = bericht.find(tabelle);
  return treffer == bericht.end() ? 0 : treffer->second;
}

}  // namespace

// Builds the text shown before the first confirmation. Only articles and templates carry figures;
// the empty strings become blank lines between the paragraphs. Keep the list in step with
// alles_loeschen() below, as it is what the user agrees to.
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

// The word is translated too, so the prompt and the comparison must both take it from here. A
// fixed word in one of them would make the confirmation impossible in another language.
QString loeschwort() { return t(u"LÖSCHEN"_s); }

// Surrounding spaces and letter case are forgiven: " löschen " is trimmed and raised to "LÖSCHEN"
// and matches. Both sides are raised, so a translated word need not be written in capitals.
bool loeschwort_bestaetigt(const QString& eingabe) {
  return texte::trimmen(eingabe).toUpper() == loeschwort().toUpper();
}

// Does the work without asking; the questions belong to the dialog's handler of the same name. The
// store comes first, so if it throws, the browser profiles, pictures and password file have not
// been touched. Profiles that could not be emptied do not stop the run but are handed back in
// gesperrt for the report.
Loeschergebnis alles_loeschen(Datenbank& db, const QString& datenordner) {
  Loeschergebnis ergebnis;
  ergebnis.bericht = db.alles_loeschen();
  ergebnis.gesperrt = browser::alle_profile_leeren();
  ergebnis.produktbilder = bilder::platz_freigeben();
  // The mail login goes with the others; a missing file is already what we want.
  QFile kennwort(QDir(datenordner).filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI)));
  if (kennwort.exists()) kennwort.remove();
  // Asks the file system again instead of trusting the result of remove(). A file that was not
  // there to begin with thus counts as removed, and only one that still exists leads to the line
  // in the report.
  ergebnis.kennwort_entfernt = !kennwort.exists();
  return ergebnis;
}

// Turns the result into the closing message. The counts come first, then a paragraph for each
// thing left behind, if there is one, and last the request to restart.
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
  // With nothing stored there is nothing to confirm, so the user gets a notice instead of a
  // question. No value means "nothing was deleted" both here and after a refusal, which tells the
  // caller to leave its figures alone.
  if (db.preisbelege_platz().eintraege == 0) {
    rueckfrage::information(eltern, t(u"Preisnachweise"_s), t(u"Es sind keine Preisnachweise gespeichert."_s));
    return std::nullopt;
  }
  if (rueckfrage::frage(eltern, t(u"Alle Preisnachweise löschen"_s),
                        t(u"Alle gespeicherten Text- und Bildnachweise löschen?"_s) + u"\n\n"_s +
                            t(u"Preisverlauf und aktuelle Preise bleiben unverändert."_s)) != QMessageBox::Yes)
    return std::nullopt;
  // The count shown and returned is what the store reports as deleted, not the figure read before
  // the question.
  const qint64 geloescht = db.preisbelege_loeschen();
  rueckfrage::information(eltern, t(u"Preisnachweise gelöscht"_s),
                          t(u"{anzahl} Preisnachweise wurden gelöscht."_s).replace(u"{anzahl}"_s, QString::number(geloescht)));
  return geloescht;
}

}  // namespace einstellungen_aktionen

// ---- the dialog's handlers ----------------------------------------------------------------

namespace {

// A combo box's value: its item data, or its caption for a box without data.
QString wert_von(const QComboBox* box, int index) {
  // A missing box or the index -1 of a box without a selection gives an empty string. Callers can
  // tell that apart from a real choice.
  if (!box || index < 0) return {};
  const QVariant daten = box->itemData(index);
  return daten.isValid() && !daten.toString().isEmpty() ? daten.toString() : box->itemText(index);
}

// The security value of an entry of the security box; a box without data holds the captions.
QString sicherheit_an(const QComboBox* box, int index) {
  // Reduces an entry to "ssl", "starttls" or "keine", whether the box keeps values or only
  // captions. An empty value is passed on unchanged, so that "nothing selected" is not read as "no
  // encryption"; any other unknown entry counts as "keine".
  const QString wert = wert_von(box, index);
  if (wert == u"SSL/TLS"_s) return u"ssl"_s;
  if (wert == u"STARTTLS"_s) return u"starttls"_s;
  if (wert == u"ssl"_s || wert == u"starttls"_s || wert.isEmpty()) return wert;
  return u"keine"_s;
}

QString sicherheit_von(const QComboBox* box) { return box ? sicherheit_an(box, box->currentIndex()) : QString(); }

// Finds an entry by its reduced value, so a box with the caption "SSL/TLS" and one with the data
// "ssl" both answer to "ssl". The first match wins; -1 means no match, and callers must check it,
// since setCurrentIndex(-1) would clear the selection.
int sicherheit_index(const QComboBox* box, const QString& wert) {
  if (!box) return -1;
  for (int i = 0; i < box->count(); ++i)
    if (sicherheit_an(box, i) == wert) return i;
  return -1;
}

QString feldtext(const QLineEdit* feld) { return feld ? texte::trimmen(feld->text()) : QString(); }

// The wait cursor for a scope, restored however the scope ends.
struct Wartezeiger {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. The constructor
  // and destructor pair them, even when an exception leaves the scope.
  Wartezeiger() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Wartezeiger() { QApplication::restoreOverrideCursor(); }
  // A copy would restore a second time in its destructor and take away a cursor that belongs to
  // someone else.
  Wartezeiger(const Wartezeiger&) = delete;
  Wartezeiger& operator=(const Wartezeiger&) = delete;
};

// The button's text at rest. _testmail_fertig() puts it back after testmail_senden() has replaced
// it with the progress text.
QString testmail_knopftext() { return t(u"Testmail mit Excel-Anhang senden"_s); }

}  // namespace

QString EinstellungenDialog::_mail_adresse() const {
  return einstellungen_aktionen::mail_adresse(mail_absender ? mail_absender->text() : QString(),
                                              mail_benutzer ? mail_benutzer->text() : QString());
}

// An edit counts as a quiet detection: it fills in an empty server field and refreshes the help
// text but opens no message box.
void EinstellungenDialog::_mail_adresse_geaendert() { _mail_automatisch_erkennen(false); }

// `ausdruecklich` separates the button from a mere edit. The button overwrites server, port and
// security and reports the outcome; an edit fills them only while the server field is empty. The
// help text is refreshed on both paths, even for an unknown provider, so that no hint for an
// earlier address remains.
void EinstellungenDialog::_mail_automatisch_erkennen(bool ausdruecklich) {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const QString adresse = _mail_adresse();
    const std::optional<SmtpAnbieterdaten> anbieter = benachrichtigungen::smtp_anbieter(adresse);
    const QString titel = t(u"SMTP automatisch erkennen"_s);
    if (!anbieter) {
      _mail_hilfe_aktualisieren();
      if (ausdruecklich)
        rueckfrage::information(this, titel,
                                t(u"Für diese E-Mail-Domain sind keine sicheren Standardwerte hinterlegt. Bitte "
                                  u"verwenden Sie die Angaben Ihres E-Mail-Anbieters."_s));
      return;
    }
    // After an edit with a server already entered, nothing the user typed is overwritten.
    if (ausdruecklich || feldtext(mail_server).isEmpty()) {
      // While this is set, the port and security handlers return at once. Without it, setting the
      // port could make the coupling change the security box in the middle of filling in the
      // provider's values, and the other way round.
      _mail_kopplung_aktiv = true;
      if (mail_server) mail_server->setText(anbieter->server);
      if (mail_port) mail_port->setValue(anbieter->port);
      const int index = sicherheit_index(mail_sicherheit, anbieter->sicherheit);
      // A box without a matching entry keeps its selection.
      if (index >= 0) mail_sicherheit->setCurrentIndex(index);
      _mail_kopplung_aktiv = false;
      // A user name already entered is kept even on an explicit detection, as the login name need
      // not be the mail address.
      if (mail_benutzer && feldtext(mail_benutzer).isEmpty()) mail_benutzer->setText(adresse);
    }
    _mail_hilfe_aktualisieren();
    if (ausdruecklich)
      rueckfrage::information(this, titel,
                              t(u"Die SMTP-Einstellungen für {anbieter} wurden eingetragen."_s)
                                  .replace(u"{anbieter}"_s, anbieter->name));
  });
}

// Lets the port follow the security box. After a switch from STARTTLS to SSL/TLS, 587 becomes 465;
// a port of the user's own is left alone by port_zur_sicherheit().
void EinstellungenDialog::_mail_sicherheit_gewechselt() {
  if (_mail_kopplung_aktiv || !mail_port || !mail_sicherheit) return;
  const std::optional<int> port = einstellungen_aktionen::port_zur_sicherheit(sicherheit_von(mail_sicherheit),
                                                                              mail_port->value());
  if (!port) return;
  // Marks the change as the program's own, so _mail_port_gewechselt() does not answer it. The flag
  // has to be cleared right after, or the coupling would stay dead for the rest of the dialog.
  _mail_kopplung_aktiv = true;
  mail_port->setValue(*port);
  _mail_kopplung_aktiv = false;
}

// Lets the security box follow the port, the counterpart of _mail_sicherheit_gewechselt(). Values
// passed through while typing, such as 4 or 46, imply nothing; only 465 and 587 have an effect.
void EinstellungenDialog::_mail_port_gewechselt(int port) {
  if (_mail_kopplung_aktiv || !mail_sicherheit) return;
  const std::optional<QString> sicherheit =
      einstellungen_aktionen::sicherheit_zum_port(port, sicherheit_von(mail_sicherheit));
  if (!sicherheit) return;
  const int index = sicherheit_index(mail_sicherheit, *sicherheit);
  // Without a matching entry the selection stays as it is instead of being cleared.
  if (index < 0) return;
  _mail_kopplung_aktiv = true;
  mail_sicherheit->setCurrentIndex(index);
  _mail_kopplung_aktiv = false;
}

// Text, stored address and button visibility are set together, because _mail_hilfe_oeffnen() later
// opens whatever address is stored here. Setting one of them elsewhere could leave a button that
// leads to another provider's page.
void EinstellungenDialog::_mail_hilfe_aktualisieren() {
  const einstellungen_aktionen::Kennworthilfe hilfe = einstellungen_aktionen::kennworthilfe_fuer(_mail_adresse());
  _mail_hilfe_url = hilfe.adresse;
  if (mail_kennwort_hilfe) {
    // Plain text keeps Qt from reading anything in the message as markup, including the provider's
    // name put into it.
    mail_kennwort_hilfe->setTextFormat(Qt::PlainText);
    mail_kennwort_hilfe->setText(hilfe.text);
  }
  if (btn_mail_hilfe) btn_mail_hilfe->setVisible(!_mail_hilfe_url.isEmpty());
}

void EinstellungenDialog::_mail_hilfe_oeffnen() {
  // Only an absolute web address reaches the desktop.
  if (const std::optional<QUrl> adresse = netz::web_adresse(_mail_hilfe_url)) desktop::oeffnen(*adresse);
}

// Shows the events a report would hold, using the values in the fields as they stand, saved or
// not. Missing fields fall back to a daily period, a threshold of 5 percent and all events.
void EinstellungenDialog::mail_vorschau() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const QDateTime bis = zeit::jetzt();
    const bool woechentlich = mail_intervall && wert_von(mail_intervall, mail_intervall->currentIndex()) == u"woechentlich"_s;
    // The period ends now and reaches back seven days for "woechentlich" and one day for every
    // other value. At 14:00 on the 15th, a weekly preview starts at 14:00 on the 8th.
    const QDateTime seit = bis.addDays(woechentlich ? -7 : -1);
    const double schwelle = mail_schwelle ? mail_schwelle->value() : 5.0;
    const bool nur_wichtige = mail_nur_wichtige && mail_nur_wichtige->isChecked();
    const std::vector<Preisereignis> ereignisse =
        benachrichtigungen::preisereignisse(db, seit, bis, schwelle, nur_wichtige);

    // The dialog lives on the stack and blocks in exec() below. Its widgets are made its children
    // directly or through the layout, so they go with it when the function ends.
    QDialog vorschau(this);
    vorschau.setObjectName(u"mail_vorschau"_s);
    vorschau.setWindowTitle(t(u"Vorschau des E-Mail-Berichts"_s));
    vorschau.resize(940, 560);
    auto* layout = new QVBoxLayout(&vorschau);
    const QString format = u"dd.MM.yyyy HH:mm"_s;
    auto* kopf = new QLabel(t(u"Zeitraum: {von} bis {bis} · Mindeständerung: {schwelle} % · {anzahl} Treffer"_s)
                                .replace(u"{von}"_s, seit.toString(format))
                                .replace(u"{bis}"_s, bis.toString(format))
                                .replace(u"{schwelle}"_s, zahltext::fest(schwelle, 1))
                                .replace(u"{anzahl}"_s, QString::number(ereignisse.size())));
    kopf->setTextFormat(Qt::PlainText);
    kopf->setWordWrap(true);
    layout->addWidget(kopf);

    auto* tabelle = new QTableWidget(int(ereignisse.size()), 8, &vorschau);
    // Eight captions for the eight columns, in the same order as the cells put together for each
    // row below. A new column has to be added in both places, in the column count and in the
    // resize loop, and may shift the right-aligned range.
    tabelle->setHorizontalHeaderLabels({t(u"Eigene Nr."_s), t(u"Bezeichnung"_s), t(u"Bereich"_s), t(u"Händler"_s),
                                        t(u"Vorher"_s), t(u"Jetzt"_s), t(u"Änderung %"_s), t(u"Priorisiert"_s)});
    tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelle->verticalHeader()->setVisible(false);
    for (int zeile = 0; zeile < int(ereignisse.size()); ++zeile) {
      const Preisereignis& e = ereignisse[size_t(zeile)];
      const QStringList zellen{e.eigene_nummer, e.bezeichnung,    e.bereich,
                               e.shop,          price_parse::format_de(e.vorher), price_parse::format_de(e.jetzt),
                               liste::prozent_de(e.prozent, true), e.wichtig ? t(u"Ja"_s) : t(u"Nein"_s)};
      for (int spalte = 0; spalte < zellen.size(); ++spalte) {
        // setItem() hands the cell over to the table, which deletes it.
        auto* zelle = new QTableWidgetItem(zellen[spalte]);
        // Columns 4 to 6 hold the old price, the new price and the change; aligned right, their
        // digits can be compared down the column.
        if (spalte >= 4 && spalte <= 6) zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabelle->setItem(zeile, spalte, zelle);
      }
    }
    // Only the name column takes up the spare width; the others are as wide as their contents.
    for (int spalte = 0; spalte < 8; ++spalte)
      tabelle->horizontalHeader()->setSectionResizeMode(
          spalte, spalte == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // The stretch factor gives the table the extra height when the window is enlarged.
    layout->addWidget(tabelle, 1);

    QLabel* hinweis = picker::beschriftung(t(u"Die versendete Excel-Datei enthält zusätzlich das Blatt "
                                             u"„Zuverlässigkeit“. Diese Vorschau verändert keine Daten."_s),
                                           u"hinweis"_s);
    hinweis->setTextFormat(Qt::PlainText);
    hinweis->setWordWrap(true);
    layout->addWidget(hinweis);
    auto* knoepfe = new QDialogButtonBox(&vorschau);
    knoepfe->addButton(t(u"Schließen"_s), QDialogButtonBox::RejectRole);
    // The close button has the reject role, so the button box reports it as rejected(), and this
    // ends exec().
    connect(knoepfe, &QDialogButtonBox::rejected, &vorschau, &QDialog::reject);
    layout->addWidget(knoepfe);
    vorschau.exec();
  });
}

// Sends a report built from the fields, without saving them first. The order matters: required
// fields, then the sender's checks, then the password, and only then the workbook and the
// background job. Each refusal returns before the button is locked, so nothing has to be undone.
void EinstellungenDialog::testmail_senden() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    // One test mail at a time.
    if (_testmail_auftrag) return;
    SmtpKonfiguration config;
    config.server = feldtext(mail_server);
    config.empfaenger = benachrichtigungen::_empfaenger(mail_empfaenger ? mail_empfaenger->text() : QString());
    config.benutzer = feldtext(mail_benutzer);
    config.absender = feldtext(mail_absender);
    // Runs before the completeness check, so that check complains about the sender only when both
    // sender and user name are empty.
    if (config.absender.isEmpty()) config.absender = config.benutzer;
    config.port = mail_port ? mail_port->value() : 587;
    config.sicherheit = sicherheit_von(mail_sicherheit);
    const QString unvollstaendig = t(u"Testmail unvollständig"_s);
    if (config.server.isEmpty() || config.empfaenger.isEmpty() || config.absender.isEmpty()) {
      rueckfrage::warnung(this, unvollstaendig,
                          t(u"Für die Testmail werden SMTP-Server, Empfänger und Absender oder Benutzername "
                            u"benötigt."_s));
      return;
    }
    // Refused before any password is read or any connection opened: a login never goes out
    // in the clear, saved settings or not.
    const QString einwand = einstellungen_aktionen::testmail_einwand(config);
    if (!einwand.isEmpty()) {
      rueckfrage::warnung(this, t(u"Testmail fehlgeschlagen"_s),
                          t(u"Die Testmail konnte nicht versendet werden:"_s) + u"\n\n"_s + einwand);
      return;
    }
    // A typed password takes precedence over the stored one and is used untrimmed, since spaces
    // may belong to it.
    config.passwort = mail_passwort ? mail_passwort->text() : QString();
    // The stored password is looked up only when there is a user name, because it is bound to
    // server and user. Without a user name the mail goes out with no password and nothing is
    // asked.
    if (config.passwort.isEmpty() && !config.benutzer.isEmpty()) {
      try {
        config.passwort = benachrichtigungen::passwort_laden(db::data_dir(), {config.server, config.benutzer});
      } catch (const Meldungsfehler& fehler) {
        rueckfrage::warnung(this, t(u"Kennwort"_s), fehler.meldung());
        return;
      }
    }
    // Reached with an empty password when none was typed and loading gave none either. A login
    // without a password is refused here rather than at the server.
    if (!config.benutzer.isEmpty() && config.passwort.isEmpty()) {
      rueckfrage::warnung(this, unvollstaendig, t(u"Bitte das SMTP- oder App-Kennwort eingeben."_s));
      return;
    }

    const QDateTime bis = zeit::jetzt();
    const double schwelle = mail_schwelle ? mail_schwelle->value() : 5.0;
    const bool nur_wichtige = mail_nur_wichtige && mail_nur_wichtige->isChecked();
    // The test report covers the last day, whatever interval is chosen. It is built here, before
    // the job starts, so the job carries finished data and does not need the store for it.
    auto [xlsx, ereignisse] = benachrichtigungen::excel_erstellen(db, bis.addDays(-1), bis, schwelle, nur_wichtige);
    Versandauftrag auftrag;
    auftrag.config = config;
    auftrag.xlsx = std::move(xlsx);
    auftrag.ereignisse = std::move(ereignisse);
    // The same moment that ends the reporting period, so stamp and contents agree.
    auftrag.zeitpunkt = zeit::stempel(bis);
    auftrag.betreff = t(u"Lumeranthe Testbericht"_s);
    auftrag.dateiname = u"lumeranthe_testbericht.xlsx"_s;
    auftrag.schwelle = schwelle;
    auftrag.nur_wichtige = nur_wichtige;

    auto job = std::make_shared<MailAuftrag>(std::move(auftrag));
    // The shared pointer owns the job; a pool deleting it as well would free it twice.
    job->setAutoDelete(false);
    // The result is sent from the pool's thread, but its handler touches widgets. The queued
    // connection runs it in the dialog's thread, and Qt drops the connection if the dialog is
    // destroyed first.
    connect(&job->signale, &MailSignale::fertig, this, &EinstellungenDialog::_testmail_fertig, Qt::QueuedConnection);
    if (btn_mail_test) {
      btn_mail_test->setEnabled(false);
      btn_mail_test->setText(t(u"Testmail wird versendet …"_s));
    }
    // Set before the pool gets the job, so the flag already holds when the work begins.
    job->laeuft = true;
    // A plain pointer that owns nothing. It only marks that a test mail is running and blocks a
    // second one until _testmail_fertig() clears it.
    _testmail_auftrag = job.get();
    // The pool's copy keeps the job alive while it sends; afterwards it is handed back to the
    // GUI thread, behind the queued result, so the signal object dies where it was made.
    QThreadPool::globalInstance()->start([job]() mutable {
      job->run();
      QMetaObject::invokeMethod(QCoreApplication::instance(), [job = std::move(job)] {}, Qt::QueuedConnection);
    });
  });
}

void EinstellungenDialog::_testmail_fertig(bool erfolg, const QString& fehler, int, const QString&) {
  // Cleared and unlocked before the message box, so a failed mail can be retried whatever way the
  // box is closed.
  _testmail_auftrag = nullptr;
  if (btn_mail_test) {
    btn_mail_test->setEnabled(true);
    btn_mail_test->setText(testmail_knopftext());
  }
  // The count and time stay unused: a test mail stamps no report and saves nothing.
  if (erfolg)
    rueckfrage::information(this, t(u"Testmail"_s), t(u"Die Testmail wurde erfolgreich versendet."_s));
  else
    rueckfrage::warnung(this, t(u"Testmail fehlgeschlagen"_s),
                        t(u"Die Testmail konnte nicht versendet werden:"_s) + u"\n\n"_s + fehler);
}

// Passes the rhythm as the fields show it, without saving it first. Missing fields stand for every
// 24 hours, or 06:00. The time is written with two digits each, so five past six becomes "06:05".
void EinstellungenDialog::aufgabe_einrichten() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const QString modus = zeitplan_modus ? wert_von(zeitplan_modus, zeitplan_modus->currentIndex()) : u"intervall"_s;
    const int stunden = zeitplan_stunden ? zeitplan_stunden->value() : 24;
    const QString uhrzeit = zeitplan_uhrzeit ? zeitplan_uhrzeit->time().toString(u"HH:mm"_s) : u"06:00"_s;
    const auto [ok, meldung] = zeitplan::aufgabe_einrichten(modus, stunden, uhrzeit);
    if (ok)
      rueckfrage::information(this, t(u"Windows-Aufgabe"_s), meldung);
    else
      rueckfrage::warnung(this, t(u"Windows-Aufgabe"_s), meldung);
  });
}

void EinstellungenDialog::aufgabe_entfernen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    rueckfrage::information(this, t(u"Windows-Aufgabe"_s), zeitplan::aufgabe_entfernen().second);
  });
}

Hauptfenster* EinstellungenDialog::_hauptfenster() const { return qobject_cast<Hauptfenster*>(parentWidget()); }

// The argument list is positional and untyped, so each caller must match the order used in the
// branch below. Widgets travel as QObject pointers, because the variant is read back as exactly
// that type. An invalid result means no window, an unknown name or a backup without a path.
QVariant EinstellungenDialog::_hauptfenster_aufrufen(const char* methodenname, const QVariantList& argumente) {
  Hauptfenster* fenster = _hauptfenster();
  if (!fenster || !methodenname) return {};
  const QString name = QString::fromLatin1(methodenname);
  // A missing argument reads as an invalid variant, which becomes an empty text or a null widget
  // further on instead of an access past the end.
  const auto arg = [&](int i) { return i < argumente.size() ? argumente[i] : QVariant(); };
  const auto widget = [&](int i) { return qobject_cast<QWidget*>(arg(i).value<QObject*>()); };
  // Only these names reach the window: a fixed table, not a lookup of whatever was asked.
  if (name == u"sicherung_jetzt"_s) {
    // No value is different from 0 here: it tells the window that the caller named no maximum.
    const std::optional<Wert> maximum =
        arg(2).isValid() ? std::optional<Wert>(qint64(arg(2).toLongLong())) : std::nullopt;
    const std::optional<QString> pfad = fenster->sicherung_jetzt(widget(0), arg(1).toString(), maximum);
    return pfad ? QVariant(*pfad) : QVariant();
  }
  if (name == u"sicherung_wiederherstellen"_s) return fenster->sicherung_wiederherstellen(widget(0), arg(1).toString());
  if (name == u"sicherungsordner_oeffnen"_s) {
    fenster->sicherungsordner_oeffnen(arg(0).toString());
    // The window's method returns nothing, so true stands for "was called" and keeps the result
    // apart from the invalid variant.
    return true;
  }
  if (name == u"datenbank_wiederherstellen"_s) return fenster->datenbank_wiederherstellen(arg(0).toString(), widget(1));
  if (name == u"sicherung_erstellen"_s) {
    fenster->sicherung_erstellen();
    return true;
  }
  if (name == u"nach_updates_suchen"_s) {
    fenster->nach_updates_suchen(widget(0), qobject_cast<QAbstractButton*>(arg(1).value<QObject*>()));
    return true;
  }
  if (name == u"detail_anzeigen"_s) {
    fenster->detail_anzeigen();
    return true;
  }
  return {};
}

// The dialog goes along as the first argument and its own button as the second, in the order the
// table above expects.
void EinstellungenDialog::_nach_updates_suchen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    _hauptfenster_aufrufen("nach_updates_suchen", {QVariant::fromValue<QObject*>(this),
                                                   QVariant::fromValue<QObject*>(btn_update_einstellungen)});
  });
}

// Uses folder and maximum as typed, even when they are not yet saved. The "last backup" line
// changes only when a path comes back, so a backup that failed or was called off leaves the old
// time standing.
void EinstellungenDialog::sicherung_jetzt() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const QVariant pfad = _hauptfenster_aufrufen(
        "sicherung_jetzt", {QVariant::fromValue<QObject*>(this), feldtext(sicherung_ordner),
                            sicherung_max ? QVariant(sicherung_max->value()) : QVariant()});
    if (pfad.isValid() && !pfad.toString().isEmpty() && sicherung_stand)
      sicherung_stand->setText(t(u"Letzte Sicherung: {zeit}"_s)
                                   .replace(u"{zeit}"_s, zeit::jetzt().toString(u"dd.MM.yyyy  HH:mm"_s)));
  });
}

void EinstellungenDialog::sicherung_wiederherstellen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    _hauptfenster_aufrufen("sicherung_wiederherstellen", {QVariant::fromValue<QObject*>(this), feldtext(sicherung_ordner)});
  });
}

void EinstellungenDialog::sicherungsordner_oeffnen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    _hauptfenster_aufrufen("sicherungsordner_oeffnen", {feldtext(sicherung_ordner)});
  });
}

void EinstellungenDialog::update_sicherung_wiederherstellen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    // Here the path comes first and the widget second, the reverse of the other restore call.
    // Swapped, they would arrive as an empty path and a null widget without any error from the
    // compiler.
    _hauptfenster_aufrufen("datenbank_wiederherstellen",
                           {updater::datenbank_sicherung_pfad(), QVariant::fromValue<QObject*>(this)});
  });
}

void EinstellungenDialog::preisbelege_loeschen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    // Tests whether there is a value, not how large it is. A deletion that reports 0 still
    // refreshes the figures; only a refusal or an empty store skips them.
    if (!einstellungen_aktionen::preisbelege_loeschen(this, db)) return;
    // Every figure that counted the evidence is taken again from the store and the files.
    if (preisbeleg_stand) preisbeleg_stand->setText(einstellungen_aktionen::belegzeile(db.preisbelege_platz()));
    speicher_aktualisieren();
    _hauptfenster_aufrufen("detail_anzeigen");
  });
}

// Measures anew, updates the label if there is one and returns the figures. The result is declared
// outside the lambda so it can be returned afterwards; if measuring breaks off, it keeps its
// default values.
Speicherstand EinstellungenDialog::speicher_aktualisieren() {
  Speicherstand stand;
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    stand = speicher::stand(db);
    if (speicher_stand) {
      speicher_stand->setTextFormat(Qt::PlainText);
      speicher_stand->setText(einstellungen_aktionen::speicherzeilen(stand).join(u'\n'));
    }
  });
  return stand;
}

// Asks, measures, cleans up and measures again. The steps run inside a scope with its own catch,
// so the wait cursor is gone and the button usable again before any message appears.
void EinstellungenDialog::speicher_optimieren() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const QString titel = t(u"Speicher sicher optimieren"_s);
    const QString frage = t(u"Lumeranthe entfernt ausschließlich erneut ladbare Cachedateien, verwaiste "
                            u"Produktvorschaubilder und freien Platz innerhalb der Datenbank."_s) +
                          u"\n\n"_s +
                          t(u"Artikel, Preisverlauf, Preisnachweise, Cookies, Anmeldungen und Einstellungen "
                            u"bleiben erhalten."_s) +
                          u"\n\n"_s + t(u"Jetzt optimieren?"_s);
    if (rueckfrage::frage(this, titel, frage) != QMessageBox::Yes) return;
    // Measured on the files before any step, so the figure is what the data folder lost; the
    // write-ahead log the compaction folds back and truncates counts as freed as well.
    const Speicherstand vorher = speicher::stand(db);
    // Filled only after the last step. An empty value is therefore the sign that a step failed,
    // and the earlier steps then remain done.
    std::optional<Speicherstand> nachher;
    QString fehler;
    if (btn_speicher_opt) btn_speicher_opt->setEnabled(false);
    {
      const Wartezeiger zeiger;
      try {
        QStringList adressen;
        // Collects the picture address of every article. The list names what is still in use, so
        // an article left out here would have its picture treated as orphaned.
        for (const Quelle& quelle : db.alle_artikel()) adressen << Datenbank::_wert(quelle, u"bild_url"_s).text();
        bilder::bereinigen(adressen);
        browser::cache_leeren();
        db.preisbelege_platz();  // also removes leftover and unreferenced evidence files
        // Compaction comes after the evidence check, so space given up by that step can be
        // reclaimed as well, and before the second measurement, so its gain is counted.
        db.datenbank_optimieren();
        nachher = speicher::stand(db);
      } catch (const std::exception& f) {
        fehler = sicherung_befehle::fehlertext(f);
      }
    }
    if (btn_speicher_opt) btn_speicher_opt->setEnabled(true);
    if (!nachher) {
      rueckfrage::warnung(this, t(u"Optimierung nicht abgeschlossen"_s), fehler);
      return;
    }
    speicher_aktualisieren();
    rueckfrage::information(this, t(u"Speicher optimiert"_s),
                            einstellungen_aktionen::freigegeben(vorher.gesamt, nachher->gesamt) + u"\n\n"_s +
                                t(u"Alle dauerhaft gespeicherten Daten sind erhalten geblieben."_s));
  });
}

void EinstellungenDialog::ordner_oeffnen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] { sicherung_befehle::ordner_oeffnen(db::data_dir()); });
}

void EinstellungenDialog::woerterbuch_pflegen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    // The dictionary gets the function that makes its labels handed in, so they look like the
    // other labels here.
    AbkuerzungenDialog dialog(&db, this, [](const QString& text, const QString& rolle) {
      return picker::beschriftung(text, rolle);
    });
    dialog.exec();
  });
}

// Nothing is deleted until the typed word has been accepted. The dialog asks and reports, while
// the free function of the same name does the deleting.
void EinstellungenDialog::alles_loeschen() {
  fenster::abfangen(this, fenster::verbindung_von(&db), [&] {
    const qint64 artikel = db.anzahl_artikel();
    const qint64 vorlagen = qint64(db.alle_vorlagen().size());
    const QString titel = t(u"Alle Daten löschen"_s);
    // The result is the index of the chosen button. Only 0, "Weiter", goes on; any other answer
    // ends here.
    if (rueckfrage::wahl(this, rueckfrage::Art::warnung, titel, t(u"Wirklich alles löschen?"_s),
                         {t(u"Weiter"_s), t(u"Abbrechen"_s)}, 1, 1,
                         einstellungen_aktionen::loeschwarnung(artikel, vorlagen)) != 0)
      return;
    // The offer of a backup depends on articles alone; a store holding only templates goes
    // straight to the typed word.
    if (artikel > 0) {
      const int wahl = rueckfrage::wahl(
          this, rueckfrage::Art::frage, t(u"Vorher sichern?"_s), t(u"Vorher eine Sicherung anlegen?"_s),
          {t(u"Ja, Sicherung anlegen"_s), t(u"Nein, ohne Sicherung"_s), t(u"Abbrechen"_s)}, 0, 2,
          t(u"Eine vollständige Sicherung lässt sich später über „Importieren → Artikelpaket einlesen“ "
            u"zurückspielen. Das dauert einen Moment und ist der einzige Weg zurück."_s));
      if (wahl == 0)
        _hauptfenster_aufrufen("sicherung_erstellen");
      else if (wahl != 1)
        return;
    }
    const QString wort = einstellungen_aktionen::loeschwort();
    const std::optional<QString> eingabe = rueckfrage::text_eingeben(
        this, t(u"Letzte Sicherheitsfrage"_s),
        t(u"Zum Bestätigen bitte {wort} eintippen."_s).replace(u"{wort}"_s, wort) + u"\n\n"_s +
            t(u"Danach wird sofort gelöscht."_s));
    // A cancelled prompt and a wrong word are treated alike and leave the data untouched.
    if (!eingabe || !einstellungen_aktionen::loeschwort_bestaetigt(*eingabe)) {
      rueckfrage::information(this, t(u"Abgebrochen"_s), t(u"Es wurde nichts gelöscht."_s));
      return;
    }
    einstellungen_aktionen::Loeschergebnis ergebnis;
    {
      // The inner scope ends the wait cursor before the report opens, which would otherwise be
      // read under an hourglass.
      const Wartezeiger zeiger;
      ergebnis = einstellungen_aktionen::alles_loeschen(db, db::data_dir());
    }
    rueckfrage::information(this, t(u"Alles gelöscht"_s), einstellungen_aktionen::loeschbericht(ergebnis));
    // Closes the dialog without going through speichern(). Saving at this point would write the
    // old field values back into the store that has just been emptied.
    accept();
  });
}

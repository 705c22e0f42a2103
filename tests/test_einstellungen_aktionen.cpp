// The settings dialog's actions over a real store in a private data folder: the password
// advice, the port and encryption coupling, the refusal of a login in the clear, the storage
// lines, and the two deletions with their questions answered by script.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "benachrichtigungen.h"
#include "db.h"
#include "einstellungen.h"
#include "einstellungen_aktionen.h"
#include "netz.h"
#include "speicher.h"
#include "sprache.h"
#include "zeit.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/smtptestserver.h"

using namespace Qt::StringLiterals;
namespace ea = einstellungen_aktionen;
using Art = rueckfrage::Art;

namespace {

// Goes by the stored value of an entry and not by its label or position. Selecting can set off the
// port coupling, so tests that need a particular pair raise _mail_kopplung_aktiv first.
void sicherheit_waehlen(EinstellungenDialog& dlg, const QString& wert) {
  dlg.mail_sicherheit->setCurrentIndex(dlg.mail_sicherheit->findData(wert));
}

// The counterpart for reading: it returns the same short value that the coupling functions work
// with.
QString sicherheit(const EinstellungenDialog& dlg) { return dlg.mail_sicherheit->currentData().toString(); }

// Runs the optimisation with "yes" and hands back the text of the box that closes it.
QString optimiert(EinstellungenDialog& dlg) {
  // Lives only for this call, so the count of requests starts at zero and index 1 below is the
  // closing box.
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Yes, Art::frage, u"Speicher sicher optimieren"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Speicher optimiert"_s);
  dlg.speicher_optimieren();
  // When the script and the boxes don't match, the second request may not exist. The unexpected
  // requests are returned instead, and the caller's comparison prints them.
  if (!antworter.alles_beantwortet()) return antworter.unerwartet().join(u'\n');
  return antworter.anfragen()[1].text;
}

}  // namespace

// Unlike a folder and a store, which every row gets afresh, a script for the boxes is made only in
// the tests that need one, so its list of requests starts with the first box of that test.
class TestEinstellungenAktionen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void kennworthilfe_data();
  void kennworthilfe();
  void mail_adresse_data();
  void mail_adresse();
  void kopplung_sicherheit_data();
  void kopplung_sicherheit();
  void kopplung_port_data();
  void kopplung_port();
  void testmail_einwand_data();
  void testmail_einwand();

  void speicherzeilen_und_freigegeben();
  void loeschwort_data();
  void loeschwort();
  void alles_loeschen_behaelt_sprache_thema_standard_und_nimmt_kennwort();
  void preisbelege_loeschen_ohne_nachweise_fragt_nicht();

  void dialog_kopplung_data();
  void dialog_kopplung();
  void dialog_erkennung_data();
  void dialog_erkennung();
  void dialog_vorschau_data();
  void dialog_vorschau();
  void dialog_fehler_bleibt_an_der_grenze();
  void dialog_preisbelege_loeschen_nach_frage();
  void dialog_testmail_erreicht_den_server();
  void dialog_testmail_ohne_verschluesselung_mit_benutzer_verbindet_nicht();
  void dialog_alles_loeschen_ohne_artikel();
  void dialog_alles_loeschen_falsches_wort();
  void dialog_optimierung_frischer_speicher();
  void dialog_optimierung_misst_an_den_dateien();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
};

// Fixes the language once for all rows, as advice, reports and box titles are compared with German
// texts.
void TestEinstellungenAktionen::initTestCase() { sprache::waehlen(u"de"_s); }

// Folder first, then the store that opens in it; cleanup releases them the other way round.
void TestEinstellungenAktionen::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
}

void TestEinstellungenAktionen::cleanup() {
  _db.reset();
  _ordner.reset();
}

void TestEinstellungenAktionen::kennworthilfe_data() {
  QTest::addColumn<QString>("adresse");
  // Only the beginning of the advice is compared, so the rest of the wording can change without
  // touching the table.
  QTest::addColumn<QString>("beginn");
  QTest::addColumn<QString>("seite");  // host of the help page, empty: no page
  QTest::newRow("gmail") << u"ich@gmail.com"_s << u"Gmail benötigt ein 16-stelliges App-Passwort"_s
                         << u"support.google.com"_s;
  // The service is recognised by the domain: me.com leads to the iCloud advice although the name
  // doesn't appear in the address.
  QTest::newRow("icloud") << u"ich@me.com"_s << u"iCloud benötigt"_s << u"support.apple.com"_s;
  QTest::newRow("gmx") << u"ich@gmx.de"_s << u"Bei GMX verwenden Sie"_s << u"hilfe.gmx.net"_s;
  QTest::newRow("webde") << u"ich@web.de"_s << u"Bei WEB.DE verwenden Sie"_s << u"hilfe.web.de"_s;
  // An unknown domain and an empty address give the same general advice and no link.
  QTest::newRow("unbekannt") << u"ich@laden.test"_s << u"Verwenden Sie das SMTP-Kennwort"_s << QString();
  QTest::newRow("keine_adresse") << u""_s << u"Verwenden Sie das SMTP-Kennwort"_s << QString();
}

void TestEinstellungenAktionen::kennworthilfe() {
  QFETCH(QString, adresse);
  QFETCH(QString, beginn);
  QFETCH(QString, seite);
  const ea::Kennworthilfe hilfe = ea::kennworthilfe_fuer(adresse);
  QVERIFY2(hilfe.text.startsWith(beginn), qPrintable(hilfe.text));
  if (seite.isEmpty()) {
    QVERIFY(hilfe.adresse.isEmpty());
  } else {
    // Scheme and host are compared separately, so the page within the help site may move.
    const QUrl url(hilfe.adresse);
    QCOMPARE(url.scheme(), u"https"_s);
    QCOMPARE(url.host(), seite);
  }
  // The second service of the pair names itself in both places, never the first.
  if (adresse.endsWith(u"web.de"_s)) {
    QVERIFY(!hilfe.text.contains(u"GMX"_s));
    // The two services share their advice, so the name has to be filled in at both places in the
    // sentence.
    QCOMPARE(hilfe.text.count(u"WEB.DE"_s), 2);
  }
}

void TestEinstellungenAktionen::mail_adresse_data() {
  QTest::addColumn<QString>("absender");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("adresse");
  // The sender is preferred to the user name, with blanks removed from both ends.
  QTest::newRow("absender_zuerst") << u" a@gmx.de "_s << u"b@web.de"_s << u"a@gmx.de"_s;
  QTest::newRow("absender_leer") << u""_s << u"b@web.de"_s << u"b@web.de"_s;
  // Two @ signs don't make an address, so the sender is passed over as if it were empty.
  QTest::newRow("zwei_klammeraffen") << u"a@b@gmx.de"_s << u"b@web.de"_s << u"b@web.de"_s;
  // If neither field holds an address the result is empty, and no provider can be looked up from
  // it.
  QTest::newRow("keiner") << u"laden"_s << u"konto"_s << u""_s;
}

void TestEinstellungenAktionen::mail_adresse() {
  QFETCH(QString, absender);
  QFETCH(QString, benutzer);
  QFETCH(QString, adresse);
  QCOMPARE(ea::mail_adresse(absender, benutzer), adresse);
}

void TestEinstellungenAktionen::kopplung_sicherheit_data() {
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<int>("port");
  // 0 stands for "no change", since the function answers with an optional and a table needs a
  // plain number.
  QTest::addColumn<int>("neu");  // 0: the port stays
  // Only the usual ports are moved. With ssl, 587 and 25 become 465, while a port of the user's
  // own such as 2525 stays whatever is chosen.
  QTest::newRow("ssl_587") << u"ssl"_s << 587 << 465;
  QTest::newRow("ssl_25") << u"ssl"_s << 25 << 465;
  QTest::newRow("ssl_2525") << u"ssl"_s << 2525 << 0;
  QTest::newRow("starttls_465") << u"starttls"_s << 465 << 587;
  QTest::newRow("starttls_25") << u"starttls"_s << 25 << 587;
  // A port that already fits gives no value at all, not the same port again, so the dialog has
  // nothing to set.
  QTest::newRow("starttls_587") << u"starttls"_s << 587 << 0;
  // Without encryption both usual ports of the encrypted kinds lead to 25.
  QTest::newRow("keine_465") << u"keine"_s << 465 << 25;
  QTest::newRow("keine_587") << u"keine"_s << 587 << 25;
  QTest::newRow("keine_2525") << u"keine"_s << 2525 << 0;
}

void TestEinstellungenAktionen::kopplung_sicherheit() {
  QFETCH(QString, sicherheit);
  QFETCH(int, port);
  QFETCH(int, neu);
  // value_or turns the empty optional into the 0 of the table; no row uses 0 as a real port.
  QCOMPARE(ea::port_zur_sicherheit(sicherheit, port).value_or(0), neu);
}

void TestEinstellungenAktionen::kopplung_port_data() {
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<QString>("neu");  // empty: the security stays
  // The opposite direction: 465 asks for ssl and 587 for starttls.
  QTest::newRow("465_starttls") << 465 << u"starttls"_s << u"ssl"_s;
  QTest::newRow("465_ssl") << 465 << u"ssl"_s << u""_s;
  QTest::newRow("587_ssl") << 587 << u"ssl"_s << u"starttls"_s;
  QTest::newRow("587_keine") << 587 << u"keine"_s << u"starttls"_s;
  // Port 25 fits more than one kind of encryption and so decides nothing. The directions aren't
  // mirror images: choosing ssl at port 25 moves the port, but typing 25 under ssl leaves ssl in
  // place.
  QTest::newRow("25_ssl") << 25 << u"ssl"_s << u""_s;
  QTest::newRow("2525_starttls") << 2525 << u"starttls"_s << u""_s;
}

void TestEinstellungenAktionen::kopplung_port() {
  QFETCH(int, port);
  QFETCH(QString, sicherheit);
  QFETCH(QString, neu);
  // An empty text stands for "stays as it is", both for a pair that already fits and for a port
  // that says nothing about the encryption.
  QCOMPARE(ea::sicherheit_zum_port(port, sicherheit).value_or(QString()), neu);
}

void TestEinstellungenAktionen::testmail_einwand_data() {
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("einwand");  // part of the message, empty: none
  // The user name is what matters: the same server and port without one, in the next row, raises
  // no objection, as no login would be sent.
  QTest::newRow("keine_mit_benutzer") << u"keine"_s << 25 << u"konto@laden.test"_s << u"Ohne Verschlüsselung"_s;
  QTest::newRow("keine_ohne_benutzer") << u"keine"_s << 25 << u""_s << u""_s;
  QTest::newRow("starttls_mit_benutzer") << u"starttls"_s << 587 << u"konto@laden.test"_s << u""_s;
  // Here the pair itself is wrong, ssl on the port used for starttls, and the message has to name
  // the port.
  QTest::newRow("ssl_587") << u"ssl"_s << 587 << u"konto@laden.test"_s << u"Port 587"_s;
}

void TestEinstellungenAktionen::testmail_einwand() {
  QFETCH(QString, sicherheit);
  QFETCH(int, port);
  QFETCH(QString, benutzer);
  QFETCH(QString, einwand);
  // Server, sender and recipient are filled in for every row, so an objection can only come from
  // the three values that vary.
  SmtpKonfiguration config;
  config.server = u"127.0.0.1"_s;
  config.port = port;
  config.sicherheit = sicherheit;
  config.benutzer = benutzer;
  config.absender = u"laden@laden.test"_s;
  config.empfaenger = {u"chef@laden.test"_s};
  const QString text = ea::testmail_einwand(config);
  // The whole text is printed on failure, which shows at once which unexpected objection was
  // raised.
  if (einwand.isEmpty())
    QVERIFY2(text.isEmpty(), qPrintable(text));
  else
    QVERIFY2(text.contains(einwand), qPrintable(text));
}

void TestEinstellungenAktionen::speicherzeilen_und_freigegeben() {
  // The amounts needn't add up to the total: each line is formatted from its own figure, so they
  // are chosen for easy numbers. Figures not set here appear as 0 B.
  Speicherstand stand;
  stand.gesamt = 3 * 1024 * 1024;
  stand.datenbank = 2048;
  // 1000 and 24 bytes make 1024, so the exact 1 KB in the last line shows that both are added
  // together.
  stand.sicherungen = 1000;
  stand.sonstiges = 24;
  const QStringList zeilen = ea::speicherzeilen(stand);
  QCOMPARE(zeilen.size(), 7);
  QCOMPARE(zeilen[0], u"Gesamt gespeichert: 3.0 MB"_s);
  QCOMPARE(zeilen[1], u"Datenbank und Preisverlauf: 2 KB"_s);
  QCOMPARE(zeilen[3], u"Erneut ladbarer Browser-Cache: 0 B"_s);
  // Backups and the rest share the last line.
  QCOMPARE(zeilen[6], u"Update-Sicherung und Sonstiges: 1 KB"_s);

  // 4096 less 1024 is 3072 bytes, which are 3 KB.
  QCOMPARE(ea::freigegeben(4096, 1024), u"Freigegeben: 3 KB"_s);
  // A store that grew while it was tidied frees nothing rather than a negative amount.
  QCOMPARE(ea::freigegeben(1024, 4096), u"Freigegeben: 0 B"_s);
}

void TestEinstellungenAktionen::loeschwort_data() {
  QTest::addColumn<QString>("eingabe");
  QTest::addColumn<bool>("bestaetigt");
  QTest::newRow("genau") << u"LÖSCHEN"_s << true;
  // Blanks at the ends and lower case are accepted, including the small umlaut.
  QTest::newRow("klein_mit_leerzeichen") << u" löschen "_s << true;
  // The umlaut has to be typed as such: the spelling with OE is another word and confirms nothing.
  QTest::newRow("umschrieben") << u"LOESCHEN"_s << false;
  QTest::newRow("leer") << u""_s << false;
  // The whole input must be the word; containing it isn't enough.
  QTest::newRow("mehr") << u"löschen!"_s << false;
}

void TestEinstellungenAktionen::loeschwort() {
  QFETCH(QString, eingabe);
  QFETCH(bool, bestaetigt);
  QCOMPARE(ea::loeschwort_bestaetigt(eingabe), bestaetigt);
}

// Fills the store with one of each thing that has to go and with the settings that have to stay,
// deletes everything and then compares the store, the password file and the report.
void TestEinstellungenAktionen::alles_loeschen_behaelt_sprache_thema_standard_und_nimmt_kennwort() {
  Quellangaben angaben;
  angaben.eigene_nummer = u"100"_s;
  angaben.bezeichnung = u"Kaffee"_s;
  angaben.url = u"https://laden.test/kaffee"_s;
  _db->artikel_anlegen(angaben);
  const Feldsatz felder{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  _db->vorlage_speichern(u"laden.test"_s, felder);
  // Two variants of one shop template: the report must count the one template.
  QVERIFY(!_db->variante_speichern(u"laden.test"_s, u"Eins"_s, felder).isEmpty());
  QVERIFY(!_db->variante_speichern(u"laden.test"_s, u"Zwei"_s, felder).isEmpty());
  // A second market beside "Standard", which the store has from the start and keeps after the
  // deletion.
  QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
  _db->einstellung_setzen(u"sprache"_s, u"en"_s);
  _db->einstellung_setzen(u"thema"_s, u"dunkel"_s);
  _db->einstellung_setzen(u"mail_server"_s, u"smtp.laden.test"_s);
  // Ends the set-up as a finished transaction before the deletion begins.
  _db->con.commit();
  const QString datenordner = db::data_dir();
  benachrichtigungen::passwort_speichern(datenordner, u"geheim"_s, {u"smtp.laden.test"_s, u"konto"_s});
  const QString kennwortdatei = QDir(datenordner).filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI));
  // Shows that the file really exists; without this the check after the deletion would also pass
  // if it had never been written.
  QVERIFY(QFile::exists(kennwortdatei));

  const ea::Loeschergebnis ergebnis = ea::alles_loeschen(*_db, datenordner);

  QVERIFY(!QFile::exists(kennwortdatei));
  QVERIFY(ergebnis.kennwort_entfernt);
  QCOMPARE(_db->einstellung(u"sprache"_s), u"en"_s);
  QCOMPARE(_db->einstellung(u"thema"_s), u"dunkel"_s);
  // Compared with the old value only, since the test is about it being gone and not about what
  // takes its place.
  QVERIFY(_db->einstellung(u"mail_server"_s) != u"smtp.laden.test"_s);
  QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
  QCOMPARE(_db->anzahl_artikel(), 0);
  const QString bericht = ea::loeschbericht(ergebnis);
  // Two variants of the template were stored, yet the report counts one template.
  QVERIFY2(bericht.startsWith(u"Gelöscht:\n   •  1 Artikel\n   •  1 Vorlagen\n"_s), qPrintable(bericht));
  // One market and not two: "Standard" survives and so isn't counted.
  QVERIFY(bericht.contains(u"   •  1 Märkte"_s));
  QVERIFY(bericht.endsWith(u"\n\nBitte das Programm jetzt neu starten."_s));
}

void TestEinstellungenAktionen::preisbelege_loeschen_ohne_nachweise_fragt_nicht() {
  SkriptAntworter antworter;
  // Only this notice is scripted, so a question about deleting would show up as unexpected.
  antworter.knopf(QMessageBox::Ok, Art::information, u"Preisnachweise"_s);
  // False means that nothing was deleted; the caller then has no figures to measure again.
  QVERIFY(!ea::preisbelege_loeschen(nullptr, *_db));
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().size(), 1);
  QCOMPARE(antworter.anfragen()[0].text, u"Es sind keine Preisnachweise gespeichert."_s);
}

void TestEinstellungenAktionen::dialog_kopplung_data() {
  QTest::addColumn<QString>("sicherheit_vorher");
  QTest::addColumn<int>("port_vorher");
  // Each row uses one of two ways: a security to choose, with the port 0 unused, or an empty text
  // and a port to type.
  QTest::addColumn<QString>("neue_sicherheit");  // empty: the port is typed instead
  QTest::addColumn<int>("neuer_port");
  QTest::addColumn<QString>("sicherheit_nachher");
  QTest::addColumn<int>("port_nachher");
  // The user's own choice is kept and the other control follows: ssl chosen at 587 brings the port
  // to 465.
  QTest::newRow("ssl_bei_587") << u"starttls"_s << 587 << u"ssl"_s << 0 << u"ssl"_s << 465;
  QTest::newRow("starttls_bei_465") << u"ssl"_s << 465 << u"starttls"_s << 0 << u"starttls"_s << 587;
  QTest::newRow("keine_bei_465") << u"ssl"_s << 465 << u"keine"_s << 0 << u"keine"_s << 25;
  // Typing 25 leaves starttls alone, although choosing starttls at port 25 would move the port to
  // 587.
  QTest::newRow("port_25_getippt") << u"starttls"_s << 587 << u""_s << 25 << u"starttls"_s << 25;
  QTest::newRow("port_2525_getippt") << u"ssl"_s << 465 << u""_s << 2525 << u"ssl"_s << 2525;
  QTest::newRow("port_465_getippt") << u"starttls"_s << 587 << u""_s << 465 << u"ssl"_s << 465;
}

void TestEinstellungenAktionen::dialog_kopplung() {
  QFETCH(QString, sicherheit_vorher);
  QFETCH(int, port_vorher);
  QFETCH(QString, neue_sicherheit);
  QFETCH(int, neuer_port);
  QFETCH(QString, sicherheit_nachher);
  QFETCH(int, port_nachher);
  EinstellungenDialog dlg(*_db);
  // While this flag is set the handlers leave the other control alone. Without it the port could
  // be changed when the encryption is selected, and the row wouldn't start from the pair it names.
  dlg._mail_kopplung_aktiv = true;  // the starting values without coupling
  sicherheit_waehlen(dlg, sicherheit_vorher);
  dlg.mail_port->setValue(port_vorher);
  dlg._mail_kopplung_aktiv = false;

  // The spies are created after the start values are set, so they count only the change under test
  // and what follows from it.
  QSignalSpy sicherheit_wechsel(dlg.mail_sicherheit, &QComboBox::currentIndexChanged);
  QSignalSpy port_wechsel(dlg.mail_port, &QSpinBox::valueChanged);
  if (!neue_sicherheit.isEmpty()) {
    sicherheit_waehlen(dlg, neue_sicherheit);
    // The handler is called by name in addition to the selection. If a signal has already run it,
    // the pair fits by now, for example ssl and 465, and the second run must change nothing.
    dlg._mail_sicherheit_gewechselt();
  } else {
    dlg.mail_port->setValue(neuer_port);
    dlg._mail_port_gewechselt(neuer_port);
  }
  QCOMPARE(sicherheit(dlg), sicherheit_nachher);
  QCOMPARE(dlg.mail_port->value(), port_nachher);
  // Each control changed at most once: the coupled change did not bounce back.
  QVERIFY(sicherheit_wechsel.count() <= 1);
  QVERIFY(port_wechsel.count() <= 1);
  // The flag has to be released again after the coupled change, or the coupling would stay off for
  // the rest of the dialog's life.
  QVERIFY(!dlg._mail_kopplung_aktiv);
}

void TestEinstellungenAktionen::dialog_erkennung_data() {
  // True stands for the button, false for leaving a field; only the button may overwrite what is
  // already entered.
  QTest::addColumn<bool>("ausdruecklich");
  QTest::addColumn<QString>("server_vorher");
  QTest::addColumn<QString>("absender");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("server_nachher");
  QTest::addColumn<QString>("benutzer_nachher");
  QTest::addColumn<bool>("hilfeknopf");
  // Leaving the field with no server entered fills in the whole set of server, port and
  // encryption.
  QTest::newRow("verlassen_leerer_server") << false << u""_s << u""_s << u"ich@gmail.com"_s << u"smtp.gmail.com"_s
                                           << u"ich@gmail.com"_s << true;
  // A server that is already there stays, but the advice and the help button still follow the
  // address.
  QTest::newRow("verlassen_server_steht") << false << u"smtp.laden.test"_s << u""_s << u"ich@gmail.com"_s
                                          << u"smtp.laden.test"_s << u"ich@gmail.com"_s << true;
  // The user name was empty and is taken from the sender's address.
  QTest::newRow("knopf_ueberschreibt_und_fuellt_benutzer") << true << u"smtp.laden.test"_s << u"ich@gmx.de"_s << u""_s
                                                           << u"mail.gmx.net"_s << u"ich@gmx.de"_s << true;
  // The sender isn't a usable address, so the provider is found through the user name instead.
  QTest::newRow("absender_mit_zwei_klammeraffen") << false << u""_s << u"a@b@gmx.de"_s << u"ich@web.de"_s
                                                  << u"smtp.web.de"_s << u"ich@web.de"_s << true;
  QTest::newRow("unbekannter_dienst") << false << u""_s << u""_s << u"ich@laden.test"_s << u""_s
                                      << u"ich@laden.test"_s << false;
}

void TestEinstellungenAktionen::dialog_erkennung() {
  QFETCH(bool, ausdruecklich);
  QFETCH(QString, server_vorher);
  QFETCH(QString, absender);
  QFETCH(QString, benutzer);
  QFETCH(QString, server_nachher);
  QFETCH(QString, benutzer_nachher);
  QFETCH(bool, hilfeknopf);
  EinstellungenDialog dlg(*_db);
  dlg._mail_kopplung_aktiv = true;
  // Starts with ssl and 465, the opposite of what the detection fills in, so both must really
  // change.
  sicherheit_waehlen(dlg, u"ssl"_s);
  dlg.mail_port->setValue(465);
  dlg._mail_kopplung_aktiv = false;
  dlg.mail_server->setText(server_vorher);
  dlg.mail_absender->setText(absender);
  dlg.mail_benutzer->setText(benutzer);
  SkriptAntworter antworter;
  // Only the button answers with a box; leaving a field has to work silently.
  if (ausdruecklich) antworter.knopf(QMessageBox::Ok, Art::information, u"SMTP automatisch erkennen"_s);
  dlg._mail_automatisch_erkennen(ausdruecklich);
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(dlg.mail_server->text(), server_nachher);
  QCOMPARE(dlg.mail_benutzer->text(), benutzer_nachher);
  // Whether the server changed tells the two outcomes apart: either all three values are replaced,
  // or port and encryption stay as they were.
  if (server_nachher != server_vorher) {
    // Filled whole, with the coupling held off in between.
    QCOMPARE(dlg.mail_port->value(), 587);
    QCOMPARE(sicherheit(dlg), u"starttls"_s);
  } else {
    QCOMPARE(dlg.mail_port->value(), 465);
    QCOMPARE(sicherheit(dlg), u"ssl"_s);
  }
  QCOMPARE(!dlg._mail_hilfe_url.isEmpty(), hilfeknopf);
  // The dialog is never shown, so isVisible would be false for the button in every case; isHidden
  // tells whether it was hidden on purpose.
  QCOMPARE(!dlg.btn_mail_hilfe->isHidden(), hilfeknopf);
  // For an address without a known provider the expected advice is that for an empty address, the
  // general one.
  QCOMPARE(dlg.mail_kennwort_hilfe->text(), ea::kennworthilfe_fuer(benachrichtigungen::smtp_anbieter(benutzer_nachher)
                                                                       ? benutzer_nachher
                                                                       : QString()).text);
}

void TestEinstellungenAktionen::dialog_vorschau_data() {
  QTest::addColumn<QString>("intervall");
  QTest::addColumn<QString>("kopf");
  QTest::addColumn<int>("zeilen");
  // Seven days back from the tenth at 14:05 is the third at 14:05. The price change on the eighth
  // lies inside, so one row is listed.
  QTest::newRow("woechentlich") << u"woechentlich"_s
                                << u"Zeitraum: 03.03.2026 14:05 bis 10.03.2026 14:05 · Mindeständerung: 5.0 % · 1 Treffer"_s
                                << 1;
  // One day back reaches only to the ninth at 14:05, after the change on the eighth, so the table
  // stays empty.
  QTest::newRow("taeglich") << u"taeglich"_s
                            << u"Zeitraum: 09.03.2026 14:05 bis 10.03.2026 14:05 · Mindeständerung: 5.0 % · 0 Treffer"_s
                            << 0;
}

void TestEinstellungenAktionen::dialog_vorschau() {
  QFETCH(QString, intervall);
  QFETCH(QString, kopf);
  QFETCH(int, zeilen);
  Quellangaben angaben;
  angaben.eigene_nummer = u"100"_s;
  angaben.bezeichnung = u"Kaffee"_s;
  angaben.url = u"https://laden.test/kaffee"_s;
  const qint64 id = _db->artikel_anlegen(angaben);
  // The clock is set before each price is stored, which gives the two results fixed times a day
  // apart.
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
  _db->ergebnis_speichern(id, 100.0, u"EUR"_s, u"100,00 €"_s, u"ok"_s);
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 8), QTime(9, 0)));
  // From 100 to 110 is a rise of 10 percent, above the minimum change of 5.0 percent given in the
  // heading.
  _db->ergebnis_speichern(id, 110.0, u"EUR"_s, u"110,00 €"_s, u"ok"_s);
  _db->con.commit();
  // The moment at which the preview is opened; the end of the period is taken from it.
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 10), QTime(14, 5)));

  EinstellungenDialog dlg(*_db);
  dlg.mail_intervall->setCurrentIndex(dlg.mail_intervall->findData(intervall));
  QString gelesen_kopf;
  QStringList gelesen_zeile;
  int gelesen_zeilen = -1;
  // mail_vorschau() waits until its window is closed, so the window is read and closed by a timer
  // that runs inside its event loop.
  QTimer wache;
  connect(&wache, &QTimer::timeout, &dlg, [&] {
    auto* vorschau = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Nothing to read yet: the timer simply tries again 20 milliseconds later.
    if (!vorschau || vorschau == &dlg) return;
    // Stopped first, so that the function can't run a second time while the window is closing.
    wache.stop();
    gelesen_kopf = vorschau->findChildren<QLabel*>().value(0)->text();
    const auto* tabelle = vorschau->findChild<QTableWidget*>();
    gelesen_zeilen = tabelle->rowCount();
    for (int r = 0; r < tabelle->rowCount(); ++r)
      for (int s = 0; s < tabelle->columnCount(); ++s) gelesen_zeile << tabelle->item(r, s)->text();
    vorschau->reject();
  });
  wache.start(20);
  dlg.mail_vorschau();
  // Released before the comparisons: a failing QCOMPARE leaves the function at once, and the set
  // clock would then carry over into the following tests.
  zeit::uhr_freigeben();
  QCOMPARE(gelesen_kopf, kopf);
  QCOMPARE(gelesen_zeilen, zeilen);
  // The cells are read row by row, so one hit gives a flat list of its columns. Prices appear with
  // a decimal comma and the change with its sign.
  if (zeilen)
    QCOMPARE(gelesen_zeile, (QStringList{u"100"_s, u"Kaffee"_s, u""_s, u"laden.test"_s, u"100,00"_s, u"110,00"_s,
                                         u"+10,0 %"_s, u"Nein"_s}));
}

void TestEinstellungenAktionen::dialog_fehler_bleibt_an_der_grenze() {
  EinstellungenDialog dlg(*_db);
  // The store is closed after the dialog was built, so the failure happens in the handlers and not
  // in the constructor.
  _db->schliessen();
  SkriptAntworter antworter;
  // One message for each of the two calls; the second shows that the dialog still works after the
  // first failure.
  antworter.knopf(QMessageBox::Ok, Art::kritisch, u"Befehl nicht ausgeführt"_s)
      .knopf(QMessageBox::Ok, Art::kritisch, u"Befehl nicht ausgeführt"_s);
  // A store that fails under a handler gives a message, never an exception out of the slot.
  dlg.preisbelege_loeschen();
  dlg.alles_loeschen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u'\n')));
  QVERIFY(dlg.result() != int(QDialog::Accepted));
}

void TestEinstellungenAktionen::dialog_preisbelege_loeschen_nach_frage() {
  Quellangaben angaben;
  angaben.eigene_nummer = u"100"_s;
  angaben.bezeichnung = u"Kaffee"_s;
  angaben.url = u"https://laden.test/kaffee"_s;
  const qint64 id = _db->artikel_anlegen(angaben);
  Preisbeleg beleg;
  beleg.alter_preis = 1.0;
  beleg.neuer_preis = 2.0;
  beleg.aenderung_prozent = 100.0;
  // Text and no picture, which is why the status line counts two pieces of evidence but no images.
  beleg.text = u"Kaffee 2,00 €"_s;
  _db->preisbeleg_speichern(id, beleg);
  _db->preisbeleg_speichern(id, beleg);
  _db->con.commit();

  EinstellungenDialog dlg(*_db);
  QCOMPARE(dlg.preisbeleg_stand->text(), u"Derzeit: 2 Nachweise, 0 Bilder, 0.0 MB"_s);
  SkriptAntworter antworter;
  // The answers belong to two calls: "no" ends the first one, "yes" and the closing box belong to
  // the second.
  antworter.knopf(QMessageBox::No, Art::frage, u"Alle Preisnachweise löschen"_s)
      .knopf(QMessageBox::Yes, Art::frage, u"Alle Preisnachweise löschen"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Preisnachweise gelöscht"_s);
  dlg.preisbelege_loeschen();
  // After "no" both entries must still be there.
  QCOMPARE(_db->preisbelege_platz().eintraege, 2);
  dlg.preisbelege_loeschen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u'\n')));
  QCOMPARE(antworter.anfragen()[0].text,
           u"Alle gespeicherten Text- und Bildnachweise löschen?\n\nPreisverlauf und aktuelle Preise bleiben unverändert."_s);
  // Index 2 is the closing box; the two questions before it have the indexes 0 and 1.
  QCOMPARE(antworter.anfragen()[2].text, u"2 Preisnachweise wurden gelöscht."_s);
  QCOMPARE(_db->preisbelege_platz().eintraege, 0);
  QCOMPARE(dlg.preisbeleg_stand->text(), u"Derzeit: 0 Nachweise, 0 Bilder, 0.0 MB"_s);
}

void TestEinstellungenAktionen::dialog_testmail_erreicht_den_server() {
  // A real SMTP conversation with a server inside the test, so that what arrives can be checked
  // and not just what was meant to be sent.
  SmtpTestserver server(SmtpTestserver::Modus::plain);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  _db->einstellung_setzen(u"mail_letzter_versand"_s, u""_s);
  _db->con.commit();
  EinstellungenDialog dlg(*_db);
  dlg._mail_kopplung_aktiv = true;
  sicherheit_waehlen(dlg, u"keine"_s);
  // The server's own port isn't a usual one; the coupling is held off while the pair is set so
  // that encryption and port stay as entered.
  dlg.mail_port->setValue(server.port());
  dlg._mail_kopplung_aktiv = false;
  // The blanks have to be dropped before connecting. The recipients in the next line are separated
  // by a semicolon and arrive as two addresses.
  dlg.mail_server->setText(u" 127.0.0.1 "_s);
  dlg.mail_empfaenger->setText(u"chef@laden.test; lager@laden.test"_s);
  dlg.mail_absender->setText(u"bericht@laden.test"_s);

  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::information, u"Testmail"_s);
  dlg.testmail_senden();
  // Sending goes on after the call has returned: the job exists, and the button is locked and says
  // what is going on.
  QVERIFY(dlg._testmail_auftrag);
  QVERIFY(!dlg.btn_mail_test->isEnabled());
  QCOMPARE(dlg.btn_mail_test->text(), u"Testmail wird versendet …"_s);
  // A second click while it is in flight starts nothing.
  dlg.testmail_senden();
  // Keeps the event loop running until the job is gone, for up to 20 seconds. A plain wait would
  // block the events that the job needs to finish.
  QTRY_VERIFY_WITH_TIMEOUT(!dlg._testmail_auftrag, 20000);
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u'\n')));
  QCOMPARE(antworter.anfragen().last().text, u"Die Testmail wurde erfolgreich versendet."_s);
  QVERIFY(dlg.btn_mail_test->isEnabled());
  QCOMPARE(dlg.btn_mail_test->text(), u"Testmail mit Excel-Anhang senden"_s);

  // One message although testmail_senden() was called twice. It also has to hold before the
  // optional below is read.
  QCOMPARE(server.anzahl_nachrichten(), 1);
  // Messages are counted from 1 here, not from 0.
  const QJsonObject nachricht = *server.nachricht(1);
  QCOMPARE(nachricht[u"subject"_s].toString(), u"Lumeranthe Testbericht"_s);
  QCOMPARE(nachricht[u"von"_s].toString(), u"bericht@laden.test"_s);
  QCOMPARE(nachricht[u"an"_s].toArray(), (QJsonArray{u"chef@laden.test"_s, u"lager@laden.test"_s}));
  const QJsonArray anhaenge = nachricht[u"anhaenge"_s].toArray();
  QCOMPARE(anhaenge.size(), 1);
  QCOMPARE(anhaenge[0].toObject()[u"dateiname"_s].toString(), u"lumeranthe_testbericht.xlsx"_s);
  // An xlsx workbook is a zip archive, and those begin with the letters PK, so the attachment is a
  // real one and not an empty file with the right name.
  QVERIFY(server.anhang(anhaenge[0].toObject()).startsWith("PK"));
  // A test mail stamps no report time and saves no field.
  QCOMPARE(_db->einstellung(u"mail_letzter_versand"_s), u""_s);
  QVERIFY(_db->einstellung(u"mail_server"_s) != u"127.0.0.1"_s);
}

void TestEinstellungenAktionen::dialog_testmail_ohne_verschluesselung_mit_benutzer_verbindet_nicht() {
  // The server would accept exactly this user and password, so the missing connection can't be
  // explained by a wrong login.
  SmtpTestserver server(SmtpTestserver::Modus::plain, u"konto@laden.test"_s, u"geheim"_s);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  EinstellungenDialog dlg(*_db);
  dlg._mail_kopplung_aktiv = true;
  sicherheit_waehlen(dlg, u"keine"_s);
  dlg.mail_port->setValue(server.port());
  dlg._mail_kopplung_aktiv = false;
  dlg.mail_server->setText(u"127.0.0.1"_s);
  dlg.mail_empfaenger->setText(u"chef@laden.test"_s);
  dlg.mail_benutzer->setText(u"konto@laden.test"_s);
  dlg.mail_passwort->setText(u"geheim"_s);

  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::warnung, u"Testmail"_s);
  dlg.testmail_senden();
  // Checked without waiting: the refusal comes within the call, before a job is created.
  QVERIFY(antworter.alles_beantwortet());
  QVERIFY2(antworter.anfragen()[0].text.contains(u"Ohne Verschlüsselung wird keine Anmeldung gesendet"_s),
           qPrintable(antworter.anfragen()[0].text));
  QVERIFY(!dlg._testmail_auftrag);
  QVERIFY(dlg.btn_mail_test->isEnabled());
  // Gives a connection started in the background time to arrive; without the pause the 0 below
  // would prove little.
  QTest::qWait(200);
  QCOMPARE(server.verbindungen(), 0);
}

void TestEinstellungenAktionen::dialog_alles_loeschen_ohne_artikel() {
  _db->einstellung_setzen(u"sprache"_s, u"de"_s);
  _db->einstellung_setzen(u"thema"_s, u"dunkel"_s);
  _db->einstellung_setzen(u"mail_server"_s, u"smtp.laden.test"_s);
  _db->con.commit();
  benachrichtigungen::passwort_speichern(db::data_dir(), u"geheim"_s, {u"smtp.laden.test"_s, u"konto"_s});
  const QString kennwortdatei = QDir(db::data_dir()).filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI));

  EinstellungenDialog dlg(*_db);
  SkriptAntworter antworter;
  // The order of the boxes is part of the test: first the warning, where the first choice goes on,
  // then the typed word, then the closing notice.
  antworter.index(0, Art::warnung, u"Alle Daten löschen"_s)
      .text(u" löschen "_s, Art::text, u"Letzte Sicherheitsfrage"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Alles gelöscht"_s);
  dlg.alles_loeschen();
  // No sources: no backup question in between.
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u'\n')));
  // section() picks the third line of the additional text, counted from 0; a kind with nothing
  // stored is still listed with 0.
  QCOMPARE(antworter.anfragen()[0].zusatz.section(u'\n', 2, 2), u"   •  0 Händler-Vorlagen"_s);
  QCOMPARE(antworter.anfragen()[1].text, u"Zum Bestätigen bitte LÖSCHEN eintippen.\n\nDanach wird sofort gelöscht."_s);
  // The dialog closes as accepted, so its fields with the old values can't be saved over the
  // emptied store afterwards.
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(_db->einstellung(u"sprache"_s), u"de"_s);
  QCOMPARE(_db->einstellung(u"thema"_s), u"dunkel"_s);
  QVERIFY(_db->einstellung(u"mail_server"_s) != u"smtp.laden.test"_s);
  QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
  QVERIFY(!QFile::exists(kennwortdatei));
}

void TestEinstellungenAktionen::dialog_alles_loeschen_falsches_wort() {
  _db->einstellung_setzen(u"mail_server"_s, u"smtp.laden.test"_s);
  _db->con.commit();
  EinstellungenDialog dlg(*_db);
  SkriptAntworter antworter;
  // Three boxes for each of the two runs: the first ends with a wrong word, where O stands for the
  // umlaut, the second by cancelling the input. Both must lead to the same notice.
  antworter.index(0, Art::warnung, u"Alle Daten löschen"_s)
      .text(u"LOSCHEN"_s, Art::text, u"Letzte Sicherheitsfrage"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Abgebrochen"_s)
      .index(0, Art::warnung, u"Alle Daten löschen"_s)
      .abbrechen(Art::text, u"Letzte Sicherheitsfrage"_s)
      .knopf(QMessageBox::Ok, Art::information, u"Abgebrochen"_s);
  dlg.alles_loeschen();
  dlg.alles_loeschen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u'\n')));
  // Each run makes three requests, so the notices stand at 2 and 5.
  QCOMPARE(antworter.anfragen()[2].text, u"Es wurde nichts gelöscht."_s);
  QCOMPARE(antworter.anfragen()[5].text, u"Es wurde nichts gelöscht."_s);
  // The stored value shows that the store was left alone, and not just that the notice said so.
  QCOMPARE(_db->einstellung(u"mail_server"_s), u"smtp.laden.test"_s);
  QVERIFY(dlg.result() != int(QDialog::Accepted));
}

void TestEinstellungenAktionen::dialog_optimierung_frischer_speicher() {
  EinstellungenDialog dlg(*_db);
  // Measured after the dialog has been built and directly before the work, so that opening the
  // dialog doesn't count as part of the change.
  const qint64 vorher = speicher::stand(*_db).gesamt;
  const QString meldung = optimiert(dlg);
  // A fresh store frees only the write-ahead log of its creation.
  QCOMPARE(meldung, ea::freigegeben(vorher, speicher::stand(*_db).gesamt) +
                        u"\n\nAlle dauerhaft gespeicherten Daten sind erhalten geblieben."_s);
  // The button must be usable again once the work is over.
  QVERIFY(dlg.btn_speicher_opt->isEnabled());
  QVERIFY(dlg.speicher_stand->text().startsWith(u"Gesamt gespeichert: "_s));
  // Six line breaks separate the seven lines that speicherzeilen returns.
  QCOMPARE(dlg.speicher_stand->text().count(u'\n'), 6);
}

// "Freigegeben" is what the data folder lost, measured on the files before and after the work.
void TestEinstellungenAktionen::dialog_optimierung_misst_an_den_dateien() {
  // 400 values of 2000 characters are about 800000 bytes of ballast.
  for (int i = 0; i < 400; ++i) _db->einstellung_setzen(u"ballast_%1"_s.arg(i), QString(2000, u'x'));
  _db->con.commit();
  // Deleting rows in SQLite only marks their pages as free and doesn't shrink the file, which
  // leaves something for the optimisation to give back.
  _db->con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel LIKE 'ballast_%'"_s);
  _db->con.commit();
  EinstellungenDialog dlg(*_db);
  const qint64 vorher = speicher::stand(*_db).gesamt;
  const QString meldung = optimiert(dlg);
  const qint64 nachher = speicher::stand(*_db).gesamt;
  // At least 409600 bytes must go, roughly half of the ballast. The margin leaves room for what
  // the files need besides it and still rules out a run that frees next to nothing.
  QVERIFY2(vorher - nachher > 400 * 1024, qPrintable(u"%1 -> %2"_s.arg(vorher).arg(nachher)));
  // The expected amount is formed from the test's own two measurements, so the box has to report
  // the same difference as the files.
  QCOMPARE(meldung, ea::freigegeben(vorher, nachher) +
                        u"\n\nAlle dauerhaft gespeicherten Daten sind erhalten geblieben."_s);
  qint64 datenbank = 0;
  // The database consists of its main file and SQLite's log and shared memory files. A missing
  // file has size 0, so it doesn't matter whether the last two exist.
  for (const QString& endung : {QString(), u"-wal"_s, u"-shm"_s}) datenbank += QFileInfo(_db->pfad + endung).size();
  QVERIFY(dlg.speicher_stand->text().contains(u"Datenbank und Preisverlauf: "_s + speicher::lesbar(datenbank)));
}

// Supplies main() with the application object that widgets need. As the class with Q_OBJECT is
// defined in this source file, its moc output has to be included below.
QTEST_MAIN(TestEinstellungenAktionen)
#include "test_einstellungen_aktionen.moc"

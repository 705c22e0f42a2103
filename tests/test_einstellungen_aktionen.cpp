// The settings dialog's actions over a real store in a private data folder: the password
// advice, the port and encryption coupling, the refusal of a login in the clear, the storage
// lines, and the two deletions with their questions answered by script.

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "benachrichtigungen.h"
#include "db.h"
#include "einstellungen_aktionen.h"
#include "sprache.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;
namespace ea = einstellungen_aktionen;
using Art = rueckfrage::Art;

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

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
};

void TestEinstellungenAktionen::initTestCase() { sprache::waehlen(u"de"_s); }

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
  QTest::addColumn<QString>("beginn");
  QTest::addColumn<QString>("seite");  // host of the help page, empty: no page
  QTest::newRow("gmail") << u"ich@gmail.com"_s << u"Gmail benötigt ein 16-stelliges App-Passwort"_s
                         << u"support.google.com"_s;
  QTest::newRow("icloud") << u"ich@me.com"_s << u"iCloud benötigt"_s << u"support.apple.com"_s;
  QTest::newRow("gmx") << u"ich@gmx.de"_s << u"Bei GMX verwenden Sie"_s << u"hilfe.gmx.net"_s;
  QTest::newRow("webde") << u"ich@web.de"_s << u"Bei WEB.DE verwenden Sie"_s << u"hilfe.web.de"_s;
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
    const QUrl url(hilfe.adresse);
    QCOMPARE(url.scheme(), u"https"_s);
    QCOMPARE(url.host(), seite);
  }
  // The second service of the pair names itself in both places, never the first.
  if (adresse.endsWith(u"web.de"_s)) {
    QVERIFY(!hilfe.text.contains(u"GMX"_s));
    QCOMPARE(hilfe.text.count(u"WEB.DE"_s), 2);
  }
}

void TestEinstellungenAktionen::mail_adresse_data() {
  QTest::addColumn<QString>("absender");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("adresse");
  QTest::newRow("absender_zuerst") << u" a@gmx.de "_s << u"b@web.de"_s << u"a@gmx.de"_s;
  QTest::newRow("absender_leer") << u""_s << u"b@web.de"_s << u"b@web.de"_s;
  QTest::newRow("zwei_klammeraffen") << u"a@b@gmx.de"_s << u"b@web.de"_s << u"b@web.de"_s;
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
  QTest::addColumn<int>("neu");  // 0: the port stays
  QTest::newRow("ssl_587") << u"ssl"_s << 587 << 465;
  QTest::newRow("ssl_25") << u"ssl"_s << 25 << 465;
  QTest::newRow("ssl_2525") << u"ssl"_s << 2525 << 0;
  QTest::newRow("starttls_465") << u"starttls"_s << 465 << 587;
  QTest::newRow("starttls_25") << u"starttls"_s << 25 << 587;
  QTest::newRow("starttls_587") << u"starttls"_s << 587 << 0;
  QTest::newRow("keine_465") << u"keine"_s << 465 << 25;
  QTest::newRow("keine_587") << u"keine"_s << 587 << 25;
  QTest::newRow("keine_2525") << u"keine"_s << 2525 << 0;
}

void TestEinstellungenAktionen::kopplung_sicherheit() {
  QFETCH(QString, sicherheit);
  QFETCH(int, port);
  QFETCH(int, neu);
  QCOMPARE(ea::port_zur_sicherheit(sicherheit, port).value_or(0), neu);
}

void TestEinstellungenAktionen::kopplung_port_data() {
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<QString>("neu");  // empty: the security stays
  QTest::newRow("465_starttls") << 465 << u"starttls"_s << u"ssl"_s;
  QTest::newRow("465_ssl") << 465 << u"ssl"_s << u""_s;
  QTest::newRow("587_ssl") << 587 << u"ssl"_s << u"starttls"_s;
  QTest::newRow("587_keine") << 587 << u"keine"_s << u"starttls"_s;
  QTest::newRow("25_ssl") << 25 << u"ssl"_s << u""_s;
  QTest::newRow("2525_starttls") << 2525 << u"starttls"_s << u""_s;
}

void TestEinstellungenAktionen::kopplung_port() {
  QFETCH(int, port);
  QFETCH(QString, sicherheit);
  QFETCH(QString, neu);
  QCOMPARE(ea::sicherheit_zum_port(port, sicherheit).value_or(QString()), neu);
}

void TestEinstellungenAktionen::testmail_einwand_data() {
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("einwand");  // part of the message, empty: none
  QTest::newRow("keine_mit_benutzer") << u"keine"_s << 25 << u"konto@laden.test"_s << u"Ohne Verschlüsselung"_s;
  QTest::newRow("keine_ohne_benutzer") << u"keine"_s << 25 << u""_s << u""_s;
  QTest::newRow("starttls_mit_benutzer") << u"starttls"_s << 587 << u"konto@laden.test"_s << u""_s;
  QTest::newRow("ssl_587") << u"ssl"_s << 587 << u"konto@laden.test"_s << u"Port 587"_s;
}

void TestEinstellungenAktionen::testmail_einwand() {
  QFETCH(QString, sicherheit);
  QFETCH(int, port);
  QFETCH(QString, benutzer);
  QFETCH(QString, einwand);
  SmtpKonfiguration config;
  config.server = u"127.0.0.1"_s;
  config.port = port;
  config.sicherheit = sicherheit;
  config.benutzer = benutzer;
  config.absender = u"laden@laden.test"_s;
  config.empfaenger = {u"chef@laden.test"_s};
  const QString text = ea::testmail_einwand(config);
  if (einwand.isEmpty())
    QVERIFY2(text.isEmpty(), qPrintable(text));
  else
    QVERIFY2(text.contains(einwand), qPrintable(text));
}

void TestEinstellungenAktionen::speicherzeilen_und_freigegeben() {
  Speicherstand stand;
  stand.gesamt = 3 * 1024 * 1024;
  stand.datenbank = 2048;
  stand.sicherungen = 1000;
  stand.sonstiges = 24;
  const QStringList zeilen = ea::speicherzeilen(stand);
  QCOMPARE(zeilen.size(), 7);
  QCOMPARE(zeilen[0], u"Gesamt gespeichert: 3.0 MB"_s);
  QCOMPARE(zeilen[1], u"Datenbank und Preisverlauf: 2 KB"_s);
  QCOMPARE(zeilen[3], u"Erneut ladbarer Browser-Cache: 0 B"_s);
  // Backups and the rest share the last line.
  QCOMPARE(zeilen[6], u"Update-Sicherung und Sonstiges: 1 KB"_s);

  QCOMPARE(ea::freigegeben(4096, 1024), u"Freigegeben: 3 KB"_s);
  // A store that grew while it was tidied frees nothing rather than a negative amount.
  QCOMPARE(ea::freigegeben(1024, 4096), u"Freigegeben: 0 B"_s);
}

void TestEinstellungenAktionen::loeschwort_data() {
  QTest::addColumn<QString>("eingabe");
  QTest::addColumn<bool>("bestaetigt");
  QTest::newRow("genau") << u"LÖSCHEN"_s << true;
  QTest::newRow("klein_mit_leerzeichen") << u" löschen "_s << true;
  QTest::newRow("umschrieben") << u"LOESCHEN"_s << false;
  QTest::newRow("leer") << u""_s << false;
  QTest::newRow("mehr") << u"löschen!"_s << false;
}

void TestEinstellungenAktionen::loeschwort() {
  QFETCH(QString, eingabe);
  QFETCH(bool, bestaetigt);
  QCOMPARE(ea::loeschwort_bestaetigt(eingabe), bestaetigt);
}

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
  QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
  _db->einstellung_setzen(u"sprache"_s, u"en"_s);
  _db->einstellung_setzen(u"thema"_s, u"dunkel"_s);
  _db->einstellung_setzen(u"mail_server"_s, u"smtp.laden.test"_s);
  _db->con.commit();
  const QString datenordner = db::data_dir();
  benachrichtigungen::passwort_speichern(datenordner, u"geheim"_s, {u"smtp.laden.test"_s, u"konto"_s});
  const QString kennwortdatei = QDir(datenordner).filePath(QString::fromLatin1(benachrichtigungen::PASSWORTDATEI));
  QVERIFY(QFile::exists(kennwortdatei));

  const ea::Loeschergebnis ergebnis = ea::alles_loeschen(*_db, datenordner);

  QVERIFY(!QFile::exists(kennwortdatei));
  QVERIFY(ergebnis.kennwort_entfernt);
  QCOMPARE(_db->einstellung(u"sprache"_s), u"en"_s);
  QCOMPARE(_db->einstellung(u"thema"_s), u"dunkel"_s);
  QVERIFY(_db->einstellung(u"mail_server"_s) != u"smtp.laden.test"_s);
  QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
  QCOMPARE(_db->anzahl_artikel(), 0);
  const QString bericht = ea::loeschbericht(ergebnis);
  QVERIFY2(bericht.startsWith(u"Gelöscht:\n   •  1 Artikel\n   •  1 Vorlagen\n"_s), qPrintable(bericht));
  QVERIFY(bericht.contains(u"   •  1 Märkte"_s));
  QVERIFY(bericht.endsWith(u"\n\nBitte das Programm jetzt neu starten."_s));
}

void TestEinstellungenAktionen::preisbelege_loeschen_ohne_nachweise_fragt_nicht() {
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::information, u"Preisnachweise"_s);
  QVERIFY(!ea::preisbelege_loeschen(nullptr, *_db));
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().size(), 1);
  QCOMPARE(antworter.anfragen()[0].text, u"Es sind keine Preisnachweise gespeichert."_s);
}

QTEST_MAIN(TestEinstellungenAktionen)
#include "test_einstellungen_aktionen.moc"

// The run end's reporting in the main window: the change report and its tray balloon, the
// e-mail report job with its stamp, and the automatic export's files for each format.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/smtptestserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include "benachrichtigungen.h"
#include "db.h"
#include "fehler.h"
#include "mainwindow.h"
#include "programm.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Stands in for the tray icon and records each balloon as one string of title, text and duration
// joined by " | ". ballon_nur_aus_der_ablage splits at that mark again, so a title or text
// containing it would shift the parts.
class SkriptAblage : public Ablage {
 public:
  using Ablage::Ablage;
  void meldung_zeigen(const QString& titel, const QString& text, QSystemTrayIcon::MessageIcon, int dauer_ms) override {
    meldungen << titel + u" | "_s + text + u" | "_s + QString::number(dauer_ms);
  }
  QStringList meldungen;
};

// A source with a previous and a last price and the change mark as given.
qint64 quelle(Datenbank& db, const QString& nummer, std::optional<double> vorher, std::optional<double> jetzt,
              bool geaendert = true, const QString& bezeichnung = {}) {
  // The row is written past the store's own creation method, so the price pair and the change mark
  // can be combined freely, such as a mark without a previous price. Without a bezeichnung the
  // report falls back to eigene_nummer.
  db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, bezeichnung, url, vorheriger_preis, letzter_preis, geaendert) "
                    u"VALUES (?, ?, ?, ?, ?, ?)"_s,
                    {nummer, bezeichnung, u"https://www.laden.test/"_s + nummer, vorher, jetzt, geaendert ? 1 : 0});
  // Read directly after the insert, since a further insert on this connection would change the
  // last id.
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

void verlauf(Datenbank& db, qint64 id, const QString& wann, double preis) {
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, 'ok')"_s,
                    {id, wann, preis});
  db.con.commit();
}

// Points the mail settings at a server on this machine. The recipients are two addresses in one
// comma-separated value, and with mail_schwelle at 0 the rise from 10 to 12 in
// mailbericht_und_stempel is reported as a price change.
void mail_einstellen(Datenbank& db, int port) {
  db.einstellung_setzen(u"mail_aktiv"_s, u"1"_s);
  db.einstellung_setzen(u"mail_server"_s, u"127.0.0.1"_s);
  db.einstellung_setzen(u"mail_port"_s, QString::number(port));
  db.einstellung_setzen(u"mail_sicherheit"_s, u"keine"_s);
  db.einstellung_setzen(u"mail_absender"_s, u"bericht@laden.test"_s);
  db.einstellung_setzen(u"mail_empfaenger"_s, u"a@laden.test, b@laden.test"_s);
  db.einstellung_setzen(u"mail_schwelle"_s, u"0"_s);
}

// The condition is checked first, so one that already holds costs no wait. Between checks qWait
// runs the event loop, which lets queued results reach the window; a plain sleep would block them.
// The cap is tested once per round, so the wait can exceed it slightly.
bool warten_bis(const std::function<bool()>& bedingung, int cap_ms = 20000) {
  QElapsedTimer uhr;
  uhr.start();
  while (!bedingung()) {
    if (uhr.elapsed() > cap_ms) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace

class TestMainwindowBericht : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void aenderungsbericht();
  void ballon_nur_aus_der_ablage();
  void mailbericht_und_stempel();
  void mailbericht_fehler_data();
  void mailbericht_fehler();
  void stempel_nur_vorwaerts();
  void automatischer_export_data();
  void automatischer_export();
  void automatischer_export_auf_vollem_datentraeger();

 private:
  // Lives for the whole class; init() clears the store inside it, so the tests share the folder
  // but not its data.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestMainwindowBericht::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  // The expected texts are German literals, so the language is fixed before the first window
  // exists.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

// Removes what an earlier test may have left: the store, and the password file that the "kennwort"
// case fills with bytes that cannot be decrypted. Otherwise that file would still be there for the
// tests after it.
void TestMainwindowBericht::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  QFile::remove(db::data_dir() + u"/mail_credentials.bin"_s);
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

// The order matters. Pool jobs are awaited first, for at most 30 seconds, then processEvents
// delivers what they queued, and _antworter stays alive until that is done. DeferredDelete events
// are sent explicitly because processEvents alone leaves them pending.
void TestMainwindowBericht::cleanup() {
  zeit::uhr_freigeben();
  programm::anbieter_url_setzen({});
  QThreadPool::globalInstance()->waitForDone(30000);
  QCoreApplication::processEvents();
  _antworter.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMainwindowBericht::aenderungsbericht() {
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  quelle(db, u"N-0"_s, 0.0, 5.0);                          // no percentage: sorts as 0
  // Eight rises from 10 % to 80 %: source i goes from 10 to 10 + i, so i = 8 gives +80 %.
  for (int i = 1; i <= 8; ++i) quelle(db, u"N-%1"_s.arg(i), 10.0, 10.0 + i, true, u"Artikel %1"_s.arg(i));
  quelle(db, u"N-9"_s, 10.0, 9.2, true, u"Fällt"_s);       // −8 %
  quelle(db, u"N-X"_s, 10.0, 50.0, false);                 // no mark
  quelle(db, u"N-Y"_s, std::nullopt, 50.0);                // no previous price
  const QStringList zeilen = fenster.aenderungsbericht();
  // Ten of the twelve sources qualify. The default limit shows eight of them and adds one line for
  // the other two, which makes nine.
  QCOMPARE(zeilen.size(), 9);
  QCOMPARE(zeilen[0], u"↑ laden.test  Artikel 8: 10,00 → 18,00  (+80,0 %)"_s);
  QCOMPARE(zeilen[1], u"↑ laden.test  Artikel 7: 10,00 → 17,00  (+70,0 %)"_s);
  QCOMPARE(zeilen[7], u"↑ laden.test  Artikel 1: 10,00 → 11,00  (+10,0 %)"_s);
  QCOMPARE(zeilen[8], u"… und 2 weitere"_s);
  // A limit above ten leaves no remainder line. The order goes by the size of the change whatever
  // its sign, so −8 % stands behind +10 % and before N-0, whose previous price of 0 allows no
  // percentage.
  const QStringList alle = fenster.aenderungsbericht(20);
  QCOMPARE(alle.size(), 10);
  QCOMPARE(alle[8], u"↓ laden.test  Fällt: 10,00 → 9,20  (−8,0 %)"_s);
  QCOMPARE(alle[9], u"↑ laden.test  N-0: 0,00 → 5,00"_s);
}

// Reports the same data twice: silently while the window is visible, with one balloon once it is
// hidden. The seven changes are cut to five lines of text.
void TestMainwindowBericht::ballon_nur_aus_der_ablage() {
  Hauptfenster fenster(false);
  // Put in place before the first report, so a balloon ends up in meldungen and not on the
  // desktop.
  auto* ablage = new SkriptAblage(&fenster);
  fenster.ablage = ablage;
  for (int i = 1; i <= 7; ++i) quelle(*fenster.db, u"N-%1"_s.arg(i), 10.0, 10.0 + i);
  fenster.show();
  fenster._bericht_melden();
  QVERIFY(ablage->meldungen.isEmpty());
  fenster.hide();
  fenster._bericht_melden();
  QCOMPARE(ablage->meldungen.size(), 1);
  const QStringList teile = ablage->meldungen[0].split(u" | "_s);
  QCOMPARE(teile[0], u"Preise haben sich geändert"_s);
  QCOMPARE(teile[1].split(u'\n').size(), 5);
  QCOMPARE(teile[2], u"12000"_s);
}

// Follows one job through its states: started, still sending, finished, no longer due.
// _mailauftrag is set while the job runs and cleared at its end, which the wait below relies on.
void TestMainwindowBericht::mailbericht_und_stempel() {
  SmtpTestserver server;
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  mail_einstellen(db, server.port());
  // The clock is fixed because the stamp is compared to the second; 09:00 lies after both readings
  // entered below.
  zeit::uhr_stellen(QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)));
  const qint64 id = quelle(db, u"A"_s, 10.0, 12.0);
  verlauf(db, id, u"2026-12-15T20:00:00"_s, 10.0);
  verlauf(db, id, u"2026-12-16T08:00:00"_s, 12.0);

  QVERIFY(fenster._mailbericht_starten());
  // A second run end while the first job still sends starts nothing.
  QVERIFY(!fenster._mailbericht_starten());
  QCOMPARE(db.einstellung(u"mail_letzter_versand"_s), QString());  // only after success
  QVERIFY(warten_bis([&] { return !fenster._mailauftrag; }));
  QCOMPARE(fenster.meldung->text(), u"E-Mail-Bericht versendet – 1 Preisänderung."_s);
  QCOMPARE(db.einstellung(u"mail_letzter_versand"_s), u"2026-12-16T09:00:00"_s);
  // Two recipients still mean one message at the server.
  QCOMPARE(server.anzahl_nachrichten(), 1);
  // Sent today: not due again until tomorrow.
  QVERIFY(!fenster._mailbericht_starten());
}

// The first case gives just the fixed beginning, since the rest depends on the failed connection;
// the test then demands that something follows it. The other two give their whole text and are
// refused before a job starts.
void TestMainwindowBericht::mailbericht_fehler_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("meldung");
  QTest::newRow("versand_scheitert") << u"kein_server"_s << u"E-Mail-Bericht nicht versendet: "_s;
  QTest::newRow("port_keine_zahl") << u"port"_s
                                   << u"E-Mail-Bericht nicht versendet: Der SMTP-Port „x“ ist keine Zahl."_s;
  QTest::newRow("kennwortdatei_beschaedigt")
      << u"kennwort"_s
      << u"E-Mail-Bericht nicht versendet: Das gespeicherte E-Mail-Kennwort lässt sich für dieses Benutzerkonto "
         u"nicht entschlüsseln. Bitte geben Sie es in den Einstellungen neu ein."_s;
}

// Every failure ends in the status line; the report stays due with its stamp untouched.
void TestMainwindowBericht::mailbericht_fehler() {
  QFETCH(QString, fall);
  QFETCH(QString, meldung);
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  mail_einstellen(db, 9);  // nothing listens there
  db.einstellung_setzen(u"mail_letzter_versand"_s, u"2026-12-01T08:00:00"_s);
  if (fall == u"port"_s) db.einstellung_setzen(u"mail_port"_s, u"x"_s);
  if (fall == u"kennwort"_s) {
    // The file object ends with this block, which closes it and flushes the 40 bytes before
    // _mailbericht_starten looks at the file.
    QFile datei(db::data_dir() + u"/mail_credentials.bin"_s);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(QByteArray(40, 'x'));
  }
  const bool gestartet = fenster._mailbericht_starten();
  // The missing server shows only during sending. A bad port or password file is found beforehand,
  // so no job starts and the message is there at once.
  QCOMPARE(gestartet, fall == u"kein_server"_s);
  if (gestartet) QVERIFY(warten_bis([&] { return !fenster._mailauftrag; }));
  QVERIFY2(fenster.meldung->text().startsWith(meldung), qPrintable(fenster.meldung->text()));
  if (gestartet) QVERIFY(fenster.meldung->text().size() > meldung.size());
  QCOMPARE(db.einstellung(u"mail_letzter_versand"_s), u"2026-12-01T08:00:00"_s);
  QVERIFY(benachrichtigungen::faellig(db));
}

// Hands results straight to _mailbericht_fertig, so no server is needed. A stamp of the 15th must
// not replace that of the 16th, while the 17th does, and a failure changes the status text alone.
// The stamps have one fixed layout, so their text order is also their time order.
void TestMainwindowBericht::stempel_nur_vorwaerts() {
  Hauptfenster fenster(false);
  fenster.db->einstellung_setzen(u"mail_letzter_versand"_s, u"2026-12-16T09:00:00"_s);
  fenster._mailbericht_fertig(true, {}, 2, u"2026-12-15T09:00:00"_s);
  QCOMPARE(fenster.db->einstellung(u"mail_letzter_versand"_s), u"2026-12-16T09:00:00"_s);
  fenster._mailbericht_fertig(true, {}, 2, u"2026-12-17T09:00:00"_s);
  QCOMPARE(fenster.db->einstellung(u"mail_letzter_versand"_s), u"2026-12-17T09:00:00"_s);
  fenster._mailbericht_fertig(false, u"kaputt"_s, 0, {});
  QCOMPARE(fenster.meldung->text(), u"E-Mail-Bericht nicht versendet: kaputt"_s);
  QCOMPARE(fenster.db->einstellung(u"mail_letzter_versand"_s), u"2026-12-17T09:00:00"_s);
}

void TestMainwindowBericht::automatischer_export_data() {
  QTest::addColumn<QString>("an");
  QTest::addColumn<QString>("format");
  QTest::addColumn<bool>("geaendert");
  QTest::addColumn<QString>("hindernis");  // "ordner": the folder is a file; "xlsx": the workbook's name is taken
  // The order of the names counts, as the test compares the lists whole. The change file appears
  // only with a marked source, while the file without a time in its name belongs to each
  // successful export.
  QTest::addColumn<QStringList>("erwartet");
  QTest::addColumn<QString>("schluss");    // what the run end then says about the export
  // The test's clock stands at 09:05:30; the names carry hour and minute and drop the seconds.
  const QString xlsx = u"lumeranthe_2026-12-16_0905.xlsx"_s;
  const QString csv = u"lumeranthe_2026-12-16_0905.csv"_s;
  const QString aktuell = u"lumeranthe_aktuell.csv"_s;
  const QString aenderungen = u"aenderungen_2026-12-16_0905.csv"_s;
  QTest::newRow("aus") << u"0"_s << u"beides"_s << true << u""_s << QStringList() << u"keine Änderungen."_s;
  QTest::newRow("ohne_ordner") << u"1"_s << u"beides"_s << true << u"leer"_s << QStringList()
                               << u"keine Änderungen."_s;
  QTest::newRow("beides_ohne_aenderung") << u"1"_s << u"beides"_s << false << u""_s << QStringList{xlsx, csv, aktuell}
                                         << u"3 Dateien abgelegt"_s;
  QTest::newRow("beides_mit_aenderung") << u"1"_s << u"beides"_s << true << u""_s
                                        << QStringList{xlsx, csv, aktuell, aenderungen} << u"4 Dateien abgelegt"_s;
  QTest::newRow("xlsx") << u"1"_s << u"xlsx"_s << false << u""_s << QStringList{xlsx, aktuell}
                        << u"2 Dateien abgelegt"_s;
  QTest::newRow("csv") << u"1"_s << u"csv"_s << false << u""_s << QStringList{csv, aktuell} << u"2 Dateien abgelegt"_s;
  QTest::newRow("maschine") << u"1"_s << u"maschine"_s << true << u""_s << QStringList{aktuell, aenderungen}
                            << u"2 Dateien abgelegt"_s;
  QTest::newRow("unbekannt_wie_maschine") << u"1"_s << u"pdf"_s << false << u""_s << QStringList{aktuell}
                                          << u"1 Datei abgelegt"_s;
  QTest::newRow("ordner_unanlegbar") << u"1"_s << u"beides"_s << true << u"ordner"_s << QStringList()
                                     << u"keine Änderungen. Export fehlgeschlagen – Der Ordner "_s;
  QTest::newRow("xlsx_gesperrt") << u"1"_s << u"beides"_s << false << u"xlsx"_s << QStringList{csv, aktuell}
                                 << u"2 Dateien abgelegt. 1 Datei nicht gespeichert: "_s;
}

// Exports twice at the same fixed time: directly, to check the returned paths, and through
// _lauf_beendet, to check the closing text. The second export meets the files of the first under
// the same names.
void TestMainwindowBericht::automatischer_export() {
  QFETCH(QString, an);
  QFETCH(QString, format);
  QFETCH(bool, geaendert);
  QFETCH(QString, hindernis);
  QFETCH(QStringList, erwartet);
  QFETCH(QString, schluss);
  QTemporaryDir wurzel;
  // Neither level of this path exists yet, so the export has to create both.
  QString ordner = wurzel.filePath(u"export/neu"_s);
  if (hindernis == u"ordner"_s) {
    QFile datei(wurzel.filePath(u"datei"_s));
    QVERIFY(datei.open(QIODevice::WriteOnly));
    // Nothing can be created below a plain file, so making this folder fails.
    ordner = wurzel.filePath(u"datei/unter"_s);
  }
  // A folder that bears the workbook's name blocks that one file, while the others can still be
  // written beside it.
  if (hindernis == u"xlsx"_s) QVERIFY(QDir().mkpath(ordner + u"/lumeranthe_2026-12-16_0905.xlsx"_s));
  zeit::uhr_stellen(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 30)));
  Hauptfenster fenster(true);  // silent: a write error goes to standard output, no box
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(u"auto_export"_s, an);
  // The blanks around the path have to be trimmed away, and a value of blanks alone counts as no
  // folder.
  db.einstellung_setzen(u"auto_export_ordner"_s, hindernis == u"leer"_s ? u"  "_s : u" "_s + ordner + u" "_s);
  db.einstellung_setzen(u"auto_export_format"_s, format);
  quelle(db, u"A"_s, 10.0, 12.0, geaendert);
  QStringList namen;
  const QStringList pfade = fenster.automatischer_export();
  for (const QString& pfad : pfade) {
    QVERIFY2(QFileInfo(pfad).isFile() && QFileInfo(pfad).size() > 0, qPrintable(pfad));
    QCOMPARE(QFileInfo(pfad).absolutePath(), QFileInfo(ordner).absoluteFilePath());
    namen << QFileInfo(pfad).fileName();
  }
  QCOMPARE(namen, erwartet);

  fenster._lauf_beendet();
  QVERIFY2(fenster.meldung->text().contains(schluss), qPrintable(fenster.meldung->text()));
}

// The export folder's disk runs full between two run ends: nothing is counted as written, the
// files another system reads stay as they were, and the run end says why.
void TestMainwindowBericht::automatischer_export_auf_vollem_datentraeger() {
  KleinerDatentraeger platte(1024);
  if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
  zeit::uhr_stellen(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 30)));
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(u"auto_export"_s, u"1"_s);
  db.einstellung_setzen(u"auto_export_ordner"_s, platte.pfad());
  quelle(db, u"A"_s, 10.0, 12.0);
  // No format is set here; the default yields all four files because source A carries the change
  // mark.
  const QStringList erste = fenster.automatischer_export();
  QCOMPARE(erste.size(), 4);
  const QDir ordner(platte.pfad());
  std::map<QString, QByteArray> vorher;
  for (const QString& pfad : erste) {
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::ReadOnly));
    vorher[QFileInfo(pfad).fileName()] = datei.readAll();
    QVERIFY(!vorher[QFileInfo(pfad).fileName()].isEmpty());
  }

  QVERIFY(platte.auffuellen());
  quelle(db, u"B"_s, 20.0, 22.0);  // the next export would have more to say
  // The clock has not moved, so this export aims at the very files of the first one. If a target
  // were emptied before its new content was written, the old content would be lost on the full
  // disk.
  fenster._lauf_beendet();
  const QString schluss = fenster.meldung->text();
  QVERIFY2(schluss.contains(u"4 Dateien nicht gespeichert: Der Datenträger ist voll."_s), qPrintable(schluss));
  QVERIFY2(!schluss.contains(u"abgelegt"_s), qPrintable(schluss));
  for (const auto& [name, inhalt] : vorher) {
    QFile datei(ordner.filePath(name));
    QVERIFY(datei.open(QIODevice::ReadOnly));
    QVERIFY2(datei.readAll() == inhalt, qPrintable(name));
  }
  // Hidden files are listed too, so a leftover temporary file would be counted. The name .ballast
  // is set aside because it is no export file.
  QStringList namen = ordner.entryList(QDir::Files | QDir::Hidden);
  namen.removeAll(u".ballast"_s);
  QCOMPARE(namen.size(), int(vorher.size()));  // nothing left beside them
}

// With Qt Widgets in use this creates a QApplication, which the windows need. The .moc include has
// to follow because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMainwindowBericht)
#include "test_mainwindow_bericht.moc"

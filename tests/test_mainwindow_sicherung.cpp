/*
 * Drives the main window's backup work against a store in a test data folder: restoring a chosen
 * file, backing up on request or when due, opening the backup folder, and the monthly clearing of
 * the image cache. Each test builds its own main window on a store that init has removed
 * beforehand, then compares the source numbers, the files on disk and the boxes that came up.
 * Answers to file dialogs, questions and messages must be queued before the call that raises them,
 * and cleanup fails a test that leaves one unused. Settings outside the window, such as the clock
 * and the folder opener, are put back after each test.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

#include "bilder.h"
#include "browser.h"
#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "runner.h"
#include "sicherung_befehle.h"
#include "sicherungen.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// The dates in the rows for the monthly care are counted back from this moment: 30 days before it
// is 2026-05-16 09:00:00.
const QDateTime UHR(QDate(2026, 6, 15), QTime(9, 0, 0));

// Adds one source and commits at once, because another connection to the file sees only committed
// rows. It writes past the window, so the table shows the source only after a reload.
qint64 quelle(Datenbank& db, const QString& nummer) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = u"Artikel "_s + nummer;
  a.url = u"https://shop.test/p/"_s + nummer;
  const qint64 id = db.artikel_anlegen(a);
  db.con.commit();
  return id;
}

// Reads through the program's own connection, so after a restore it shows what the running window
// works with; nummern_in opens a file on disk instead.
QStringList nummern(Datenbank& db) {
  QStringList liste;
  for (const Quelle& q : db.alle_artikel()) liste << q.text(u"eigene_nummer"_s);
  return liste;
}

// A store file of the earliest form: fewer columns and no settings of today.
void alte_datei_anlegen(const QString& pfad) {
  // Has all four tables, verlauf included, since a file without that one is refused. The columns
  // bild_url, browserprofil and vorlage_name are left out, so finding them after the restore
  // proves the upgrade.
  Verbindung con(pfad);
  con.skript(
      u"CREATE TABLE artikel (id INTEGER PRIMARY KEY AUTOINCREMENT, eigene_nummer TEXT NOT NULL, "
      "bezeichnung TEXT DEFAULT '', url TEXT NOT NULL, selektor TEXT DEFAULT '', warte_ms INTEGER DEFAULT 0, "
      "letzter_preis REAL, letzte_waehrung TEXT, letzter_rohtext TEXT, letzte_pruefung TEXT, "
      "letzter_status TEXT DEFAULT 'neu', sortierung INTEGER DEFAULT 0);"
      "CREATE TABLE feld (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, name TEXT NOT NULL, "
      "selektor TEXT DEFAULT '', ist_preis INTEGER DEFAULT 0, sortierung INTEGER DEFAULT 0, letzter_wert TEXT, "
      "letzte_zahl REAL, letzter_status TEXT DEFAULT 'neu');"
      "CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
      "zeitpunkt TEXT NOT NULL, preis REAL, waehrung TEXT, rohtext TEXT, status TEXT);"
      "CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
      "INSERT INTO artikel (eigene_nummer, bezeichnung, url, selektor) "
      "VALUES ('ALT-1', 'Alter Artikel', 'https://shop.test/alt', '.preis');"
      "INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status) "
      "VALUES (1, '2024-05-01T10:00:00', 4.5, 'EUR', '4,50 €', 'ok');"_s);
  con.commit();
}

// Makes the parent folders first and replaces what the file held. A failed QVERIFY returns only
// from this helper: the test is marked as failed, but its next lines still run.
void datei_schreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
  datei.write(inhalt);
}

}  // namespace

class TestMainwindowSicherung : public QObject {
  Q_OBJECT

 private:
  // Made once and kept for all tests; init clears what is inside it between them.
  std::unique_ptr<TestDatenordner> _ordner;
  // Holds the queued answers and the record of boxes shown. It is new for each test, so anfragen()
  // never lists boxes of an earlier one.
  std::unique_ptr<SkriptAntworter> _antworter;
  // Scratch folder for chosen files and configured backup folders; it goes with its contents when
  // the next test replaces it.
  std::unique_ptr<QTemporaryDir> _ablage;

  QString daten() const { return db::data_dir(); }
  // Where a backup is expected when the folder is neither configured nor passed.
  QString standardordner() const { return daten() + u"/sicherungen/automatisch"_s; }
  // A folder that does not exist gives an empty list, so a check for no files also holds if the
  // folder was never made.
  QStringList dateien_in(const QString& ordner) const { return QDir(ordner).entryList(QDir::Files, QDir::Name); }
  // The text of the last box of that kind.
  QString letzter_text(Art art) const {
    // Later matches overwrite earlier ones; the text stays empty if no box of that kind came.
    QString text;
    for (const rueckfrage::Anfrage& a : _antworter->anfragen())
      if (a.art == art) text = a.text;
    return text;
  }
  // An orphaned file in the image cache: no source names its address.
  QString verwaistes_bild() {
    // The name comes from the same function that names cached images, so only the missing source
    // makes this file an orphan.
    const QString pfad = QDir(bilder::ordner()).filePath(bilder::dateiname(u"https://bild.test/weg.jpg"_s));
    datei_schreiben(pfad, "kein Bild mehr");
    return pfad;
  }

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    // The tests compare titles and messages word for word in German, so the language must be fixed
    // first.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    // Must come before the test builds its window, which works on this store. The backup folder
    // goes too, because tests check that it is empty.
    QVERIFY(TestDatenordner::store_entfernen());
    QDir(daten() + u"/sicherungen"_s).removeRecursively();
    _antworter = std::make_unique<SkriptAntworter>();
    _ablage = std::make_unique<QTemporaryDir>();
    // A loopback address keeps requests to this URL on the machine.
    programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  }
  void cleanup() {
    // The resets stand before the QVERIFY below: if that fails it leaves cleanup at once, and the
    // next test would inherit the stopped clock or the replaced opener.
    programm::anbieter_url_setzen({});
    zeit::uhr_freigeben();
    sicherung_befehle::_oeffner_setzen({});
    // Catches a box that was expected but never came.
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
    // Objects released with deleteLater would otherwise wait for an event loop; they are removed
    // here before the next test clears the store.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A restore that is not done leaves the store, the list and the undo history as they were.
  void wiederherstellen_abgelehnt_data() {
    QTest::addColumn<QString>("datei");  // what the chosen file is
    QTest::addColumn<bool>("gefragt");   // whether the question comes and is answered Yes
    QTest::addColumn<QString>("titel");  // title of the warning, empty for none
    QTest::addColumn<QString>("text");   // its text, empty: any
    QTest::newRow("ohne_verlauf") << u"ohne_verlauf"_s << true << u"Wiederherstellung fehlgeschlagen"_s
                                  << u"Die Datei ist keine vollständige Lumeranthe-Sicherung."_s;
    QTest::newRow("keine_datenbank") << u"text"_s << true << u"Wiederherstellung fehlgeschlagen"_s << QString();
    QTest::newRow("fehlt") << u"fehlt"_s << false << u"Sicherung nicht gefunden"_s
                           << u"Die ausgewählte Sicherungsdatei ist nicht mehr vorhanden."_s;
    // Same unusable file as in the first row, but no warning is expected: after a No its content
    // no longer matters.
    QTest::newRow("nein") << u"ohne_verlauf"_s << false << QString() << QString();
    // The file is a real backup here, so the run is the only reason to refuse.
    QTest::newRow("waehrend_lauf") << u"gut"_s << false << u"Wiederherstellung fehlgeschlagen"_s
                                   << u"Während einer Abfrage lässt sich kein Datenstand wiederherstellen. Bitte das "
                                      u"Ende der Abfrage abwarten oder sie abbrechen."_s;
  }
  void wiederherstellen_abgelehnt() {
    QFETCH(QString, datei);
    QFETCH(bool, gefragt);
    QFETCH(QString, titel);
    QFETCH(QString, text);
    Hauptfenster fenster(false);
    quelle(*fenster.db, u"JETZT-1"_s);
    fenster.tabelle_laden();
    fenster._schritt_merken(u"Vorher"_s);
    // Keeps the address as well as the size: the checks below show that the history was neither
    // replaced by a new object nor emptied.
    Schrittverlauf* verlauf = fenster.schritte.get();
    const size_t schritte = verlauf->stapel.size();

    const QString pfad = _ablage->filePath(u"wahl.db"_s);
    if (datei == u"ohne_verlauf"_s) {
      Verbindung con(pfad);
      con.skript(u"CREATE TABLE artikel (id INTEGER PRIMARY KEY, eigene_nummer TEXT, url TEXT);"
                 "CREATE TABLE feld (id INTEGER PRIMARY KEY, artikel_id INTEGER, name TEXT);"
                 "CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
                 "INSERT INTO artikel (eigene_nummer, url) VALUES ('FREMD-1', 'https://shop.test/f');"_s);
      con.commit();
    } else if (datei == u"gut"_s) {
      sicherungen::erstellen(*fenster.db, std::nullopt, false, _ablage->path());
      // The backup picks its own file name, so it is moved to the path the scripted file dialog
      // returns. Without a backup the rename fails and the test stops here.
      QVERIFY(QFile::rename(dateien_in(_ablage->path()).isEmpty() ? QString()
                                : _ablage->filePath(dateien_in(_ablage->path()).first()), pfad));
      fenster.lauf = new Abfragelauf({}, 0, 5, 0, 0, &fenster);  // never started: stands for a running one
    } else if (datei == u"text"_s) {
      datei_schreiben(pfad, QByteArray("eine Textdatei, keine Datenbank\n").repeated(50));
    }
    _antworter->datei(pfad, Art::datei_oeffnen, u"Sicherung wiederherstellen"_s);
    // A missing file or a running query must end the restore before the question. An answer queued
    // for it would be left over and fail cleanup.
    if (datei != u"fehlt"_s && datei != u"gut"_s)
      _antworter->knopf(gefragt ? QMessageBox::Yes : QMessageBox::No, Art::frage, u"Datenstand wiederherstellen"_s);
    if (!titel.isEmpty()) _antworter->knopf(QMessageBox::Ok, Art::warnung, titel);

    QVERIFY(!fenster.sicherung_wiederherstellen());
    if (!text.isEmpty()) QCOMPARE(letzter_text(Art::warnung), text);
    QCOMPARE(nummern(*fenster.db), QStringList{u"JETZT-1"_s});
    QCOMPARE(fenster.tabelle->rowCount(), 1);
    QCOMPARE(fenster.schritte.get(), verlauf);
    QCOMPARE(verlauf->stapel.size(), schritte);
    QVERIFY(dateien_in(standardordner()).isEmpty());  // no emergency copy either
    // The run goes while the window still stands, so the window is not torn down with a run it
    // takes for active.
    delete fenster.lauf.data();
  }

  // An older file comes in upgraded, the running program reads the restored state again and
  // the dialog that asked closes as accepted.
  void wiederherstellen_aelterer_datei() {
    Hauptfenster fenster(false);
    quelle(*fenster.db, u"JETZT-1"_s);
    fenster.tabelle_laden();
    fenster._schritt_merken(u"Vorher"_s);
    const QString alt = _ablage->filePath(u"alt.db"_s);
    alte_datei_anlegen(alt);
    QDialog dialog(&fenster);

    _antworter->datei(alt, Art::datei_oeffnen, u"Sicherung wiederherstellen"_s)
        .knopf(QMessageBox::Yes, Art::frage, u"Datenstand wiederherstellen"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Datenstand wiederhergestellt"_s);
    // The setting is in the store about to be replaced, and the old file has no such entry. The
    // copy found in this folder below therefore follows the state before the restore.
    fenster.db->einstellung_setzen(u"sicherung_ordner"_s, _ablage->filePath(u"eingestellt"_s));
    QVERIFY(fenster.sicherung_wiederherstellen(&dialog, QString()));
    // The file dialog starts in the folder passed (empty: the default), the emergency copy goes
    // to the configured one.
    const rueckfrage::Anfrage& wahl = _antworter->anfragen().first();
    QCOMPARE(QDir::cleanPath(wahl.ordner), QDir::cleanPath(standardordner()));
    QVERIFY(wahl.filter.startsWith(u"Lumeranthe-Datenbank (*.db)"_s));
    QCOMPARE(wahl.eltern, &dialog);

    QCOMPARE(nummern(*fenster.db), QStringList{u"ALT-1"_s});
    for (const QString& spalte : {u"bild_url"_s, u"browserprofil"_s, u"vorlage_name"_s})
      QVERIFY2(fenster.db->con.tabellen_spalten(u"artikel"_s).contains(spalte), qPrintable(spalte));
    // The running program writes to the new columns at once.
    const qint64 neu = quelle(*fenster.db, u"NEU-1"_s);
    QVERIFY(fenster.db->artikel(neu).has_value());
    // Still one row although the store now holds ALT-1 and NEU-1: the restore loaded the table,
    // and quelle added the second source without a reload.
    QCOMPARE(fenster.tabelle->rowCount(), 1);
    // Undo steps belong to the replaced data, so a completed restore empties the stack, while a
    // refused one keeps it.
    QVERIFY(fenster.schritte->stapel.empty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString eingestellt = _ablage->filePath(u"eingestellt"_s);
    const QStringList kopien = dateien_in(eingestellt);
    QCOMPARE(kopien.size(), 1);
    QVERIFY(kopien[0].startsWith(u"lumeranthe-vor-wiederherstellung-"_s));
    QVERIFY(letzter_text(Art::information).contains(QDir::toNativeSeparators(eingestellt + u'/' + kopien[0])));
    // The emergency copy holds the state before the restore, not the file that was brought in.
    QCOMPARE(nummern_in(eingestellt + u'/' + kopien[0]), QStringList{u"JETZT-1"_s});
  }

  // Browser settings and profile folders come from the restored store; a folder that is not one
  // plain profile name inside the data folder reads as the standard folder.
  void wiederherstellen_liest_browserstand() {
    Hauptfenster fenster(false);
    quelle(*fenster.db, u"S-1"_s);
    // Created before the backup so that its row is in the copy; the changes below then touch the
    // copy alone.
    QVERIFY(fenster.db->profil_anlegen(u"Fremd"_s).first);
    const QString kopie = sicherungen::erstellen(*fenster.db, std::nullopt, false, _ablage->path());
    {
      // The block ends this connection before the restore reads the same file.
      Verbindung con(kopie);
      // Taken relative to the data folder, this would point to a folder beside it; the profile is
      // expected to fall back to "browser".
      con.ausfuehren(u"UPDATE browserprofil SET ordner = ? WHERE name = 'Fremd'"_s, {u"../ausserhalb"_s});
      con.ausfuehren(u"INSERT OR REPLACE INTO einstellungen (schluessel, wert) VALUES ('user_agent', 'Testagent/1')"_s);
      con.ausfuehren(u"INSERT OR REPLACE INTO einstellungen (schluessel, wert) VALUES ('bilder_laden', '1')"_s);
      con.commit();
    }
    // Switched off first, so that finding it on afterwards can only come from the restored
    // settings.
    browser::bilder_laden_setzen(false);
    _antworter->knopf(QMessageBox::Yes, Art::frage).knopf(QMessageBox::Ok, Art::information);
    // The path is passed directly, so no file dialog is queued, only the question and the closing
    // message.
    QVERIFY(fenster.datenbank_wiederherstellen(kopie));

    QVERIFY(browser::bilder_laden_aktiv());
    QCOMPARE(browser::profil()->httpUserAgent(), u"Testagent/1"_s);
    QCOMPARE(fenster.db->profilordner_zuordnung().at(u"Fremd"_s), u"browser"_s);
    QCOMPARE(QDir::cleanPath(browser::speicherort(u"Fremd"_s)), QDir::cleanPath(daten() + u"/browser"_s));
    // The outside folder must not even have been created.
    QVERIFY(!QFileInfo::exists(QDir(daten()).filePath(u"../ausserhalb"_s)));
    // These two outlive the window, so they are put back for the tests that follow.
    browser::user_agent_setzen({});
    browser::bilder_laden_setzen(false);
  }

  void sicherung_auf_wunsch_data() {
    QTest::addColumn<QString>("ordner");  // "" default folder, "datei" a folder below a file
    QTest::newRow("standardordner") << QString();
    QTest::newRow("ordner_unter_datei") << u"datei"_s;
  }
  void sicherung_auf_wunsch() {
    QFETCH(QString, ordner);
    Hauptfenster fenster(false);
    quelle(*fenster.db, u"B-1"_s);
    QDialog dialog(&fenster);
    QString ziel;
    if (ordner == u"datei"_s) {
      // A plain file stands where a parent folder is needed, so making the folder fails without
      // any change to access rights.
      datei_schreiben(_ablage->filePath(u"belegt"_s), "x");
      ziel = _ablage->filePath(u"belegt/sicherungen"_s);
      _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Sicherung fehlgeschlagen"_s);
    } else {
      _antworter->knopf(QMessageBox::Ok, Art::information, u"Sicherung erstellt"_s);
    }
    const std::optional<QString> pfad = fenster.sicherung_jetzt(&dialog, ziel, Wert(u"5"_s));
    // The box must belong to the dialog that asked, not to the main window behind it.
    QCOMPARE(_antworter->anfragen().last().eltern, &dialog);
    if (ordner == u"datei"_s) {
      QVERIFY(!pfad);
      QVERIFY(!letzter_text(Art::warnung).isEmpty());
      // A failed backup must not count as the last one.
      QVERIFY(fenster.db->einstellung(u"sicherung_letzte"_s).isEmpty());
      return;
    }
    QVERIFY(pfad);
    QCOMPARE(QFileInfo(*pfad).absolutePath(), QFileInfo(standardordner()).absoluteFilePath());
    QVERIFY(QFileInfo(*pfad).fileName().startsWith(u"lumeranthe-auto-"_s));
    QVERIFY(sicherungen::pruefen(*pfad));
    QCOMPARE(nummern_in(*pfad), QStringList{u"B-1"_s});
    QCOMPARE(letzter_text(Art::information),
             u"Die kompakte Datenbanksicherung wurde gespeichert unter:\n\n"_s + QDir::toNativeSeparators(*pfad) +
                 u"\n\nBrowser-Anmeldungen und Kennwörter sind nicht enthalten."_s);
    QVERIFY(!fenster.db->einstellung(u"sicherung_letzte"_s).isEmpty());
  }

  // Automatic backups: only when due, never a box, a failure kept as text.
  void automatische_sicherung_data() {
    QTest::addColumn<QString>("aktiv");
    QTest::addColumn<bool>("ordner_kaputt");
    QTest::addColumn<bool>("erwartet");
    QTest::newRow("aus") << u"0"_s << false << false;
    // Due at once, because the fresh store has no record of an earlier backup.
    QTest::newRow("faellig") << u"1"_s << false << true;
    QTest::newRow("ordner_unter_datei") << u"1"_s << true << false;
  }
  void automatische_sicherung() {
    QFETCH(QString, aktiv);
    QFETCH(bool, ordner_kaputt);
    QFETCH(bool, erwartet);
    Hauptfenster fenster(false);
    fenster.db->einstellung_setzen(u"sicherung_aktiv"_s, aktiv);
    if (ordner_kaputt) {
      datei_schreiben(_ablage->filePath(u"belegt"_s), "x");
      fenster.db->einstellung_setzen(u"sicherung_ordner"_s, _ablage->filePath(u"belegt/unten"_s));
    }
    const std::optional<QString> pfad = fenster._automatische_sicherung_pruefen();
    QCOMPARE(pfad.has_value(), erwartet);
    if (pfad) QVERIFY(sicherungen::pruefen(*pfad));
    // No path can mean switched off or failed; only the failure leaves a text here.
    QCOMPARE(fenster._letzter_sicherungsfehler.isEmpty(), !ordner_kaputt);
    QVERIFY(_antworter->anfragen().isEmpty());
    if (erwartet) QVERIFY(!fenster._automatische_sicherung_pruefen());  // the next one is due tomorrow
  }

  void ordner_oeffnen() {
    Hauptfenster fenster(false);
    QStringList geoeffnet;
    // Stands in for the real opener and records each path, so no file manager starts during the
    // test.
    sicherung_befehle::_oeffner_setzen([&](const QString& pfad) {
      geoeffnet << pfad;
      return true;
    });
    const QString eigen = _ablage->filePath(u"eigen/tief"_s);
    fenster.db->einstellung_setzen(u"sicherung_ordner"_s, eigen);
    fenster.sicherungsordner_oeffnen();
    // An empty folder passed explicitly means the default one, even though another is configured;
    // leaving the argument out takes the configured one.
    fenster.sicherungsordner_oeffnen(QString());
    QCOMPARE(geoeffnet, (QStringList{eigen, standardordner()}));
    // Missing folders, nested ones too, are made before they are opened.
    QVERIFY(QFileInfo(eigen).isDir() && QFileInfo(standardordner()).isDir());

    // A folder that cannot be made is reported and nothing is opened.
    datei_schreiben(_ablage->filePath(u"belegt"_s), "x");
    _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Sicherungsordner"_s);
    fenster.sicherungsordner_oeffnen(_ablage->filePath(u"belegt/unten"_s));
    QCOMPARE(geoeffnet.size(), 2);
    QCOMPARE(_antworter->anfragen().last().eltern, &fenster);
  }

  // The monthly rule: switched on by default, due 30 days after the last care.
  void speicherpflege_monatlich_data() {
    QTest::addColumn<QString>("an");
    QTest::addColumn<QString>("zuletzt");
    QTest::addColumn<bool>("laeuft");
    QTest::newRow("nie") << QString() << QString() << true;
    // One second short of 30 days at the fixed clock, so not yet due; the next row is exactly 30
    // days and is due.
    QTest::newRow("vor_29_tagen") << u"1"_s << u"2026-05-17T09:00:01"_s << false;
    QTest::newRow("vor_30_tagen") << u"1"_s << u"2026-05-16T09:00:00"_s << true;
    // A time that cannot be read counts as no care yet.
    QTest::newRow("unlesbar") << u"1"_s << u"gestern"_s << true;
    QTest::newRow("abgeschaltet") << u"0"_s << QString() << false;
  }
  void speicherpflege_monatlich() {
    QFETCH(QString, an);
    QFETCH(QString, zuletzt);
    QFETCH(bool, laeuft);
    // Set before the window is built, so that all it does sees the same time.
    zeit::uhr_stellen(UHR);
    Hauptfenster fenster(false);
    // An empty value leaves the setting unwritten, which is how the first row tests the default.
    if (!an.isEmpty()) fenster.db->einstellung_setzen(u"speicher_auto"_s, an);
    fenster.db->einstellung_setzen(u"speicher_auto_zuletzt"_s, zuletzt);
    const QString bild = verwaistes_bild();
    QCOMPARE(fenster._automatische_speicherpflege_pruefen(), laeuft);
    // The orphan must be gone exactly when the care ran.
    QCOMPARE(QFile::exists(bild), !laeuft);
    // A care that ran stores the fixed time, even over unreadable text; one that did not run
    // leaves the entry untouched.
    QCOMPARE(fenster.db->einstellung(u"speicher_auto_zuletzt"_s), laeuft ? u"2026-06-15T09:00:00"_s : zuletzt);
    QVERIFY(fenster._letzter_speicherfehler.isEmpty());
  }

  // During a query run the care waits and runs once the run has ended.
  void speicherpflege_wartet_auf_lauf() {
    Hauptfenster fenster(false);
    const QString bild = verwaistes_bild();
    // Never started: the test plays its end by hand, so the moment is under control.
    auto* laufend = new Abfragelauf({}, 0, 5, 0, 0, &fenster);
    fenster.lauf = laufend;
    QVERIFY(!fenster._automatische_speicherpflege_pruefen());
    QVERIFY(!fenster._automatische_speicherpflege_pruefen());  // asked again: still one care
    // Lets the event loop turn, so that a care wrongly queued instead of waiting would show.
    QTest::qWait(20);
    QVERIFY(QFile::exists(bild));
    QVERIFY(fenster.db->einstellung(u"speicher_auto_zuletzt"_s).isEmpty());

    // Must be cleared before the signal, otherwise the waiting care would still find a run in
    // progress.
    fenster.lauf = nullptr;  // what the run end does first
    emit laufend->fertig();
    // Polls while events are handled, because the care need not have finished when the signal
    // returns.
    QTRY_VERIFY(!fenster.db->einstellung(u"speicher_auto_zuletzt"_s).isEmpty());
    QVERIFY(!QFile::exists(bild));
    // With the flag cleared, a later run can make the care wait again.
    QVERIFY(!fenster._speicherpflege_wartet);
    delete laufend;
  }

 private:
  // Opens the file read-only, so looking into a backup cannot alter it. Row order is fixed by id.
  static QStringList nummern_in(const QString& pfad) {
    Verbindung con;
    con.oeffnen_nur_lesen(pfad);
    QStringList liste;
    for (const Zeile& z : con.abfragen(u"SELECT eigene_nummer FROM artikel ORDER BY id"_s))
      liste << z.text(u"eigene_nummer"_s);
    return liste;
  }
};

// The .moc include below has to follow the class, because Q_OBJECT is used in a source file rather
// than a header.
LU_WEBENGINE_TEST_MAIN(TestMainwindowSicherung)
#include "test_mainwindow_sicherung.moc"

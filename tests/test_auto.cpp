// The silent start end to end: the built program with "--auto" on a prepared data folder
// whose sources point at loopback shops reads them, stores the prices and quits by itself.

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/programmlauf.h"
#include "unterstuetzung/smtptestserver.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "db.h"
#include "programm.h"
#include "runner.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Both tests work in the same way: one Datenbank fills the prepared folder inside its own block,
// the built program then runs on that folder as a separate process, and a second Datenbank reads
// back what the process stored. The folder object has to exist before the first Datenbank, since
// the database file is expected below its appdata(). The test servers are set up first, because
// their addresses and port go into the stored sources and settings. Exit code, printed output,
// stored rows and the servers' own counts are then checked against each other.
const QString HTML = u"text/html; charset=utf-8"_s;


}  // namespace

class TestAuto : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void liest_speichert_und_endet();
  void exportiert_und_sendet_den_bericht();
};

void TestAuto::initTestCase() { QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM)); }

void TestAuto::liest_speichert_und_endet() {
  // A program that was not built is reported here by name, not later as a failed start.
  QVERIFY2(QFileInfo(QString::fromUtf8(LU_PROGRAMM)).isExecutable(), "lumeranthe ist nicht gebaut");
  TestServer server;
  QVERIFY(server.datei(u"/sofort"_s, u"lauf/sofort.html"_s, HTML));
  QVERIFY(server.datei(u"/staffel"_s, u"lauf/staffel.html"_s, HTML));
  QVERIFY(server.datei(u"/schleife"_s, u"lauf/schleife.html"_s, HTML));

  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  // Owner-only access is set explicitly and checked before the folder is handed to the program.
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  std::map<QString, qint64> ids;
  {
    // This Datenbank lives only inside the block, so it is gone before the program starts on the
    // same file.
    Datenbank db;
    // Zero waits keep the run short. The timeout stays above zero because one of the sources is
    // meant to run into it.
    for (const auto& [schluessel, wert] : std::map<QString, QString>{
             {u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"0"_s}, {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"5"_s}})
      db.einstellung_setzen(schluessel, wert);
    // The three sources share one host and differ in their path, which also serves as the key into
    // ids.
    for (const QString& pfad : {u"sofort"_s, u"staffel"_s, u"schleife"_s}) {
      Quellangaben a;
      a.eigene_nummer = u"A-"_s + pfad;
      a.bezeichnung = pfad;
      a.url = server.adresse(u"laden.test"_s, u"/"_s + pfad);
      Feld preis;
      preis.name = u"Preis"_s;
      preis.selektor = u".preis"_s;
      preis.ist_preis = true;
      a.felder = Feldsatz{preis};
      // The loop starts in a timer after loading: the first read must come after it.
      if (pfad == u"schleife"_s) a.warte_ms = 250;
      ids[pfad] = db.artikel_anlegen(a);
    }
    // Confirms that the database landed in the test folder, where the program will look for it.
    QVERIFY(QFileInfo::exists(QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s)));
  }

  // The page whose own script never lets the reading script run ends by the run's watchdog.
  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {u"--auto"_s}, 120000);
  // A run that did not end within the 120000 ms and one that ended with an error code are told
  // apart by two checks.
  QVERIFY2(ablauf.beendet, qPrintable(ablauf.ausgabe));
  QCOMPARE(ablauf.code, 0);
  QVERIFY2(ablauf.ausgabe.contains(u"Abfrage fertig – "_s), qPrintable(ablauf.ausgabe));
  // One of the three sources times out, yet the exit code above is 0: a source with a problem does
  // not make the run fail.
  QVERIFY2(ablauf.ausgabe.contains(u"1 mit Problemen"_s), qPrintable(ablauf.ausgabe));
  QCOMPARE(server.anzahl(u"/sofort"_s), 1);

  Datenbank db;
  const std::optional<Quelle> sofort = db.artikel(ids[u"sofort"_s]);
  QCOMPARE(sofort->text(u"letzter_status"_s), u"ok"_s);
  QCOMPARE(sofort->zahl(u"letzter_preis"_s), std::optional<double>(12.99));
  const std::optional<Quelle> staffel = db.artikel(ids[u"staffel"_s]);
  QCOMPARE(staffel->zahl(u"letzter_preis"_s), std::optional<double>(3.2));
  // Compared with the runner's own constant, so the wording of the status can change without
  // touching the test.
  QCOMPARE(db.artikel(ids[u"schleife"_s])->text(u"letzter_status"_s), runner::ZEITUEBERSCHREITUNG);
  // The source that timed out has its one history row too, so a failed reading is also recorded.
  for (const auto& [pfad, id] : ids)
    QCOMPARE(db.con.eine(u"SELECT COUNT(*) AS n FROM verlauf WHERE artikel_id = ?"_s, {id})->ganz(u"n"_s),
             std::optional<qint64>(1));
  // An automatic run stamps its time for the schedule.
  QVERIFY(!db.einstellung(u"letzter_lauf"_s).isEmpty());
}

// With the automatic export on and the report due, the silent run files the table's files,
// sends the report and quits once the mail has gone out.
void TestAuto::exportiert_und_sendet_den_bericht() {
  TestServer server;
  QVERIFY(server.datei(u"/sofort"_s, u"lauf/sofort.html"_s, HTML));
  SmtpTestserver smtp;
  QVERIFY2(smtp.laeuft(), qPrintable(smtp.fehler()));
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The test creates neither level of this path; the program has to do so when it files the
  // export.
  const QString ablage = ordner.wurzel() + u"/ablage/neu"_s;
  {
    Datenbank db;
    // mail_letzter_versand is left unset, which makes the report due at once. The port is the one
    // the running test server was given.
    for (const auto& [schluessel, wert] : std::map<QString, QString>{
             {u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"0"_s}, {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"5"_s},
             {u"auto_export"_s, u"1"_s}, {u"auto_export_ordner"_s, ablage}, {u"auto_export_format"_s, u"beides"_s},
             {u"mail_aktiv"_s, u"1"_s}, {u"mail_server"_s, u"127.0.0.1"_s},
             {u"mail_port"_s, QString::number(smtp.port())}, {u"mail_sicherheit"_s, u"keine"_s},
             {u"mail_absender"_s, u"bericht@laden.test"_s}, {u"mail_empfaenger"_s, u"einkauf@laden.test"_s}})
      db.einstellung_setzen(schluessel, wert);
    Quellangaben a;
    a.eigene_nummer = u"A-1"_s;
    a.url = server.adresse(u"laden.test"_s, u"/sofort"_s);
    Feld preis;
    preis.name = u"Preis"_s;
    preis.selektor = u".preis"_s;
    preis.ist_preis = true;
    a.felder = Feldsatz{preis};
    const qint64 id = db.artikel_anlegen(a);
    // An earlier reading, so that this run's 12.99 is a change and a price event.
    db.ergebnis_speichern(id, 10.0, u"EUR"_s, u"10,00 €"_s, u"ok"_s);
    // Moves the earlier reading back by an hour, so the two readings have a clear order and both
    // lie within the last day.
    db.con.ausfuehren(u"UPDATE verlauf SET zeitpunkt = ? WHERE artikel_id = ?"_s,
                      {zeit::stempel(zeit::jetzt().addSecs(-3600)), id});
    // The time was changed by direct SQL, so it is committed by hand before the program opens the
    // file.
    db.con.commit();
  }

  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {u"--auto"_s}, 120000);
  QVERIFY2(ablauf.beendet, qPrintable(ablauf.ausgabe));
  QCOMPARE(ablauf.code, 0);
  QVERIFY2(ablauf.ausgabe.contains(u"E-Mail-Bericht wird versendet"_s), qPrintable(ablauf.ausgabe));
  QVERIFY2(ablauf.ausgabe.contains(u"E-Mail-Bericht versendet – 1 Preisänderung."_s), qPrintable(ablauf.ausgabe));
  // (12.99 − 10.00) / 10.00 = 0.299, printed as +29,9 %.
  QVERIFY2(ablauf.ausgabe.contains(u"Preisänderungen:\n    ↑ laden.test  A-1: 10,00 → 12,99  (+29,9 %)"_s),
           qPrintable(ablauf.ausgabe));
  QCOMPARE(smtp.anzahl_nachrichten(), 1);

  QStringList dateien = QDir(ablage).entryList(QDir::Files, QDir::Name);
  // "beides" gives a dated csv and a dated xlsx; the list of changes and the undated current table
  // make four.
  QCOMPARE(dateien.size(), 4);
  // The pattern demands a date and a time, so lumeranthe_aktuell.csv does not count here and is
  // checked by itself.
  QCOMPARE(dateien.filter(QRegularExpression(u"^lumeranthe_\\d{4}-\\d{2}-\\d{2}_\\d{4}\\.(csv|xlsx)$"_s)).size(), 2);
  QCOMPARE(dateien.filter(QRegularExpression(u"^aenderungen_\\d{4}-\\d{2}-\\d{2}_\\d{4}\\.csv$"_s)).size(), 1);
  QVERIFY(dateien.contains(u"lumeranthe_aktuell.csv"_s));
  QVERIFY2(ablauf.ausgabe.contains(u"4 Dateien abgelegt"_s), qPrintable(ablauf.ausgabe));

  Datenbank db;
  // The stamp was empty before the run, so a value here was written by the program.
  QVERIFY(!db.einstellung(u"mail_letzter_versand"_s).isEmpty());
}

QTEST_GUILESS_MAIN(TestAuto)
#include "test_auto.moc"

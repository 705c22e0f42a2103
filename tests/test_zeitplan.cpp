// The schedule: the due rule and description on a set clock, the task's argument list and
// rhythm, and on Linux the crontab entry (through a stand-in `crontab` first on PATH) and
// the autostart entry in a private home folder.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>
#include <optional>

#include "unterstuetzung/umgebung.h"
#include "db.h"
#include "texte.h"
#include "zeit.h"
#include "sprache.h"
#include "unterstuetzung/datenordner.h"
#include "zeitplan.h"

using namespace Qt::StringLiterals;

namespace {


// The optional is dereferenced without a check, so the text must be one that zeit::lesen accepts.
// Use it for literals in the tests and not for values under test.
QDateTime zp(const QString& text) { return *zeit::lesen(text); }

// A missing or unreadable file gives the same empty array as an empty one, so callers that care
// about the difference must check for existence themselves.
QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// A stand-in for `crontab` in `ordner`: "-l" prints the stored table (or fails like the
// real command when there is none), "-" stores its input unless `schreibfehler` is set,
// in which case it refuses with a message on its error output.
QString falsches_crontab(const QString& ordner, bool schreibfehler = false) {
  // Creates the folder with its parents, because the script is the first thing written there.
  QDir().mkpath(ordner);
  // The script finds its store through its own path, so each folder has a separate table and no
  // environment variable is needed to point to it.
  QByteArray skript =
      "#!/bin/sh\n"
      "speicher=\"$(dirname \"$0\")/gespeichert\"\n"
      "case \"$1\" in\n"
      "  -l) if [ -f \"$speicher\" ]; then cat \"$speicher\"; else echo 'no crontab for tester' >&2; exit 1; fi ;;\n";
  // The refusing variant needs both the message on the error output and exit status 1:
  // aufgabe_abgelehnt looks for that message in the result of aufgabe_einrichten.
  if (schreibfehler)
    skript += "  -) cat > /dev/null; echo 'crontab: installing new crontab failed' >&2; exit 1 ;;\n";
  else
    skript += "  -) cat > \"$speicher\" ;;\n";
  // An unexpected option ends with status 2, so a call outside the two supported forms does not
  // pass for a success.
  skript += "  *) exit 2 ;;\nesac\n";
  QFile datei(ordner + u"/crontab"_s);
  if (datei.open(QIODevice::WriteOnly)) datei.write(skript);
  datei.close();
  // Without the execute bit the script could not be started from PATH. The file is closed first,
  // so its content is complete on disk before anything runs it.
  datei.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The result is the path of the stored table, not of the script. Nothing exists there until a
  // caller writes it or the script gets a "-" call.
  return ordner + u"/gespeichert"_s;
}

// Picks the task's own lines by the task name, which therefore has to appear somewhere in each
// crontab line the program writes. The count shows whether an entry was replaced or added a second
// time.
QStringList aufgabenzeilen(const QString& gespeichert) {
  QStringList zeilen;
  for (const QString& zeile : QString::fromUtf8(lesen(gespeichert)).split(u'\n', Qt::SkipEmptyParts))
    if (zeile.contains(zeitplan::AUFGABENNAME())) zeilen << zeile;
  return zeilen;
}

}  // namespace

// Each test gets a fresh data folder and database from init, writes its schedule through plan and
// sets the clock, then compares what zeitplan works out from the two. The crontab and autostart
// tests go further and let the program change files, but only below that folder, by redirecting
// PATH or XDG_CONFIG_HOME.
class TestZeitplan : public QObject {
  Q_OBJECT

 private:
  // Declared before _db so that it is also destroyed after it; the database must be gone before
  // its folder.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  // Writes all five settings as raw text, the way they are stored, so that rows can also hold
  // values the program has to cope with, such as "1.5" or "25:00". An empty letzter stands for a
  // schedule that has not run yet.
  void plan(const QString& aktiv, const QString& modus, const QString& stunden, const QString& uhrzeit,
            const QString& letzter) {
    _db->einstellung_setzen(u"zeitplan_aktiv"_s, aktiv);
    _db->einstellung_setzen(u"zeitplan_modus"_s, modus);
    _db->einstellung_setzen(u"zeitplan_stunden"_s, stunden);
    _db->einstellung_setzen(u"zeitplan_uhrzeit"_s, uhrzeit);
    _db->einstellung_setzen(u"letzter_lauf"_s, letzter);
  }

 private slots:
  // The tests compare whole German sentences, so the language is fixed and not left to the
  // system's setting.
  void initTestCase() { sprache::waehlen(u"de"_s); }
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  // Releases the clock even after a failure, then closes the database before the folder goes, the
  // reverse of init.
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // Leaves out plan on purpose: the result must come from the defaults of a new database.
  void grundeinstellung_ist_aus() {
    zeit::uhr_stellen(zp(u"2026-03-01T12:00:00"_s));
    QCOMPARE(zeitplan::naechster_lauf(*_db), std::nullopt);
    QVERIFY(!zeitplan::ist_faellig(*_db));
    QCOMPARE(zeitplan::beschreibung(*_db), u"Automatische Abfrage: aus"_s);
  }

  // The rows follow two rules. An interval counts from the last run, while a daily plan looks for
  // the first matching time of day after the last run. With no last run, an interval is due at
  // once and a daily plan waits for its next time.
  void naechster_lauf_data() {
    QTest::addColumn<QString>("aktiv");
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("stunden");
    QTest::addColumn<QString>("uhrzeit");
    QTest::addColumn<QString>("letzter");
    QTest::addColumn<QString>("jetzt");
    QTest::addColumn<QString>("naechster");  // "" for none
    QTest::addColumn<bool>("faellig");

    const QString j = u"2026-03-10T10:00:00"_s;
    QTest::newRow("aus") << u"0"_s << u"intervall"_s << u"6"_s << u"06:00"_s << u""_s << j << u""_s << false;
    // Only the exact text "1" switches the schedule on; other words for yes leave it off.
    QTest::newRow("nur 1 schaltet ein") << u"ja"_s << u"intervall"_s << u"6"_s << u"06:00"_s << u""_s << j << u""_s
                                        << false;
    QTest::newRow("Intervall, nie gelaufen") << u"1"_s << u"intervall"_s << u"24"_s << u"06:00"_s << u""_s << j << j
                                             << true;
    QTest::newRow("Intervall 6 h ab 08:00") << u"1"_s << u"intervall"_s << u"6"_s << u"06:00"_s
                                            << u"2026-03-10T08:00:00"_s << j << u"2026-03-10T14:00:00"_s << false;
    // 03:59:59 plus 6 h is 09:59:59. The missed time is reported as it is and not moved up to now,
    // and being in the past makes it due.
    QTest::newRow("Intervall überfällig") << u"1"_s << u"intervall"_s << u"6"_s << u"06:00"_s
                                          << u"2026-03-10T03:59:59"_s << j << u"2026-03-10T09:59:59"_s << true;
    // 08:00 plus 2 h is exactly now, and equality already counts as due.
    QTest::newRow("Intervall genau erreicht") << u"1"_s << u"intervall"_s << u"2"_s << u"06:00"_s
                                              << u"2026-03-10T08:00:00"_s << j << j << true;
    // Zero is raised to one hour, 09:30 to 10:30; without a lower limit the schedule would be due
    // all the time.
    QTest::newRow("0 Stunden zählen als 1") << u"1"_s << u"intervall"_s << u"0"_s << u"06:00"_s
                                            << u"2026-03-10T09:30:00"_s << j << u"2026-03-10T10:30:00"_s << false;
    QTest::newRow("negative Stunden zählen als 1") << u"1"_s << u"intervall"_s << u"-5"_s << u"06:00"_s
                                                   << u"2026-03-10T09:30:00"_s << j << u"2026-03-10T10:30:00"_s
                                                   << false;
    // Text that is not a whole number falls back to 24 h, not to the minimum of 1, so the next run
    // is 09:30 on the following day.
    QTest::newRow("keine ganze Zahl: 24 h") << u"1"_s << u"intervall"_s << u"1.5"_s << u"06:00"_s
                                            << u"2026-03-10T09:30:00"_s << j << u"2026-03-11T09:30:00"_s << false;
    // The mode is compared with its exact spelling. The capital T makes this an interval, so 09:00
    // plus 3 h gives 12:00.
    QTest::newRow("anderer Modus heißt Intervall") << u"1"_s << u"Taeglich"_s << u"3"_s << u"06:00"_s
                                                   << u"2026-03-10T09:00:00"_s << j << u"2026-03-10T12:00:00"_s
                                                   << false;
    // An unreadable last run counts as none, so the interval is due now.
    QTest::newRow("Intervall, letzter Lauf unlesbar") << u"1"_s << u"intervall"_s << u"6"_s << u"06:00"_s
                                                      << u"gestern"_s << j << j << true;
    QTest::newRow("Intervall über Monatsende") << u"1"_s << u"intervall"_s << u"168"_s << u"06:00"_s
                                               << u"2026-06-28T20:00:00"_s << u"2026-07-01T12:00:00"_s
                                               << u"2026-07-05T20:00:00"_s << false;

    // 06:00 has passed and there is no earlier run to catch up on, so the first run waits until
    // tomorrow.
    QTest::newRow("täglich, nie, Start 07:00") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                                               << u"2026-03-10T07:00:00"_s << u"2026-03-11T06:00:00"_s << false;
    QTest::newRow("täglich, nie, Start 05:00") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                                               << u"2026-03-10T05:00:00"_s << u"2026-03-10T06:00:00"_s << false;
    // The current minute still counts when the clock stands exactly on the time; one step further
    // and it would be tomorrow's run.
    QTest::newRow("täglich, nie, Start genau 06:00") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                                                     << u"2026-03-10T06:00:00"_s << u"2026-03-10T06:00:00"_s << true;
    // The first 06:00 after yesterday's run is today's. It has passed by 10:00, so the missed run
    // is still due.
    QTest::newRow("täglich, gestern gelaufen") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s
                                               << u"2026-03-09T06:00:10"_s << j << u"2026-03-10T06:00:00"_s << true;
    QTest::newRow("täglich, heute schon gelaufen") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s
                                                   << u"2026-03-10T06:00:10"_s << j << u"2026-03-11T06:00:00"_s
                                                   << false;
    // A run exactly at 18:45 uses up that day's time: the next one must lie strictly after the
    // last run.
    QTest::newRow("täglich, Lauf genau zur Zeit") << u"1"_s << u"taeglich"_s << u"24"_s << u"18:45"_s
                                                  << u"2026-03-10T18:45:00"_s << u"2026-03-10T19:00:00"_s
                                                  << u"2026-03-11T18:45:00"_s << false;
    // A run at 09:00 comes before today's time and does not replace it, so 18:45 still stands.
    QTest::newRow("täglich, heute vor der Zeit gelaufen") << u"1"_s << u"taeglich"_s << u"24"_s << u"18:45"_s
                                                          << u"2026-03-10T09:00:00"_s << j
                                                          << u"2026-03-10T18:45:00"_s << false;
    // Differs from an empty last run: at 10:00 the result is today's 06:00 and due, where the
    // empty value would lead to tomorrow.
    QTest::newRow("täglich, letzter Lauf unlesbar") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s
                                                    << u"10.03.2026"_s << j << u"2026-03-10T06:00:00"_s << true;
    QTest::newRow("täglich, Uhrzeit ohne führende Null") << u"1"_s << u"taeglich"_s << u"24"_s << u"7:30"_s
                                                         << u""_s << j << u"2026-03-11T07:30:00"_s << false;
    // An impossible time falls back to 06:00, as does the empty one in the next row.
    QTest::newRow("täglich, Uhrzeit unmöglich") << u"1"_s << u"taeglich"_s << u"24"_s << u"25:00"_s << u""_s
                                                << u"2026-03-10T05:00:00"_s << u"2026-03-10T06:00:00"_s << false;
    QTest::newRow("täglich, Uhrzeit leer") << u"1"_s << u"taeglich"_s << u"24"_s << u""_s << u""_s
                                           << u"2026-03-10T05:00:00"_s << u"2026-03-10T06:00:00"_s << false;
    QTest::newRow("täglich, über den Jahreswechsel") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                                                     << u"2026-12-31T07:00:00"_s << u"2027-01-01T06:00:00"_s
                                                     << false;
  }
  void naechster_lauf() {
    QFETCH(QString, aktiv);
    QFETCH(QString, modus);
    QFETCH(QString, stunden);
    QFETCH(QString, uhrzeit);
    QFETCH(QString, letzter);
    QFETCH(QString, jetzt);
    QFETCH(QString, naechster);
    QFETCH(bool, faellig);
    plan(aktiv, modus, stunden, uhrzeit, letzter);
    zeit::uhr_stellen(zp(jetzt));
    const std::optional<QDateTime> ergebnis = zeitplan::naechster_lauf(*_db);
    // No next run is turned into an empty string, so one text column can hold both outcomes.
    QCOMPARE(ergebnis ? zeit::stempel(*ergebnis) : QString(), naechster);
    QCOMPARE(zeitplan::ist_faellig(*_db), faellig);
  }

  // Follows one schedule through several states with the same database, so the steps depend on
  // their order.
  void lauf_vermerken_verschiebt_den_naechsten() {
    plan(u"1"_s, u"intervall"_s, u"6"_s, u"06:00"_s, u""_s);
    zeit::uhr_stellen(zp(u"2026-03-10T10:00:00"_s));
    QVERIFY(zeitplan::ist_faellig(*_db));
    zeitplan::lauf_vermerken(*_db);
    QCOMPARE(_db->einstellung(u"letzter_lauf"_s), u"2026-03-10T10:00:00"_s);
    QVERIFY(!zeitplan::ist_faellig(*_db));
    // One second short of six hours: the run must not come due early, and the next second must
    // bring it.
    zeit::uhr_weiter(6 * 3600 - 1);
    QVERIFY(!zeitplan::ist_faellig(*_db));
    zeit::uhr_weiter(1);
    QVERIFY(zeitplan::ist_faellig(*_db));

    // Daily: a run after today's time moves the next one to tomorrow.
    plan(u"1"_s, u"taeglich"_s, u"24"_s, u"06:00"_s, u"2026-03-09T06:00:00"_s);
    // The clock now stands at 16:00 on 10 March, and the last run was on the 9th, so today's 06:00
    // is overdue.
    QVERIFY(zeitplan::ist_faellig(*_db));
    // Stores 16:00 as the last run, which lies after 06:00 and moves the next one to the 11th.
    zeitplan::lauf_vermerken(*_db);
    QCOMPARE(zeit::stempel(*zeitplan::naechster_lauf(*_db)), u"2026-03-11T06:00:00"_s);
  }

  void beschreibung_data() {
    QTest::addColumn<QString>("aktiv");
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("stunden");
    QTest::addColumn<QString>("uhrzeit");
    QTest::addColumn<QString>("letzter");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("aus") << u"0"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                         << u"Automatische Abfrage: aus"_s;
    QTest::newRow("täglich") << u"1"_s << u"taeglich"_s << u"24"_s << u"06:00"_s << u""_s
                             << u"Automatische Abfrage: täglich um 06:00 (nächster Lauf 15.12. 06:00)"_s;
    // The stored time is shown as typed, 7:05, while the next run is formatted from the computed
    // date and reads 07:05.
    QTest::newRow("täglich, Uhrzeit wie gespeichert") << u"1"_s << u"taeglich"_s << u"24"_s << u"7:05"_s << u""_s
                                                      << u"Automatische Abfrage: täglich um 7:05 (nächster Lauf 15.12. 07:05)"_s;
    // 22:30 plus 6 h is 04:30 on the next day, so the date shown must change too.
    QTest::newRow("Intervall") << u"1"_s << u"intervall"_s << u"6"_s << u"06:00"_s << u"2026-12-14T22:30:00"_s
                               << u"Automatische Abfrage: alle 6 Std. (nächster Lauf 15.12. 04:30)"_s;
    // The text repeats the stored 0 while the calculation uses 1 h: 01:00 becomes 02:00.
    QTest::newRow("Intervall, Stunden wie gespeichert") << u"1"_s << u"intervall"_s << u"0"_s << u"06:00"_s
                                                        << u"2026-12-15T01:00:00"_s
                                                        << u"Automatische Abfrage: alle 0 Std. (nächster Lauf 15.12. 02:00)"_s;
  }
  void beschreibung() {
    QFETCH(QString, aktiv);
    QFETCH(QString, modus);
    QFETCH(QString, stunden);
    QFETCH(QString, uhrzeit);
    QFETCH(QString, letzter);
    QFETCH(QString, erwartet);
    plan(aktiv, modus, stunden, uhrzeit, letzter);
    zeit::uhr_stellen(zp(u"2026-12-15T03:00:00"_s));
    QCOMPARE(zeitplan::beschreibung(*_db), erwartet);
  }

  // Each row gives the same rhythm twice: as schedule arguments in takt and as the fields of
  // plattform::Zeitplan. The two forms are checked side by side so that they cannot drift apart.
  void aufgabe_argumente_data() {
    QTest::addColumn<QString>("modus");
    QTest::addColumn<int>("stunden");
    QTest::addColumn<QString>("uhrzeit");
    QTest::addColumn<QStringList>("takt");
    QTest::addColumn<bool>("plan_taeglich");
    QTest::addColumn<int>("plan_minuten");
    QTest::addColumn<QString>("plan_uhrzeit");
    QTest::newRow("1 Stunde") << u"intervall"_s << 1 << u""_s << QStringList{u"/SC"_s, u"HOURLY"_s, u"/MO"_s, u"1"_s}
                              << false << 60 << u""_s;
    // 23 is the largest hourly step; from 24 on the rhythm is given in days. In minutes, 23 times
    // 60 is 1380.
    QTest::newRow("23 Stunden") << u"intervall"_s << 23 << u""_s
                                << QStringList{u"/SC"_s, u"HOURLY"_s, u"/MO"_s, u"23"_s} << false << 1380 << u""_s;
    QTest::newRow("24 Stunden") << u"intervall"_s << 24 << u""_s << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"1"_s}
                                << false << 1440 << u""_s;
    // Zero means 24 here, unlike in naechster_lauf, where a stored "0" counts as one hour.
    // Negative values are raised to 1 in both.
    QTest::newRow("0 heißt 24") << u"intervall"_s << 0 << u""_s << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"1"_s}
                                << false << 1440 << u""_s;
    QTest::newRow("negativ heißt 1") << u"intervall"_s << -3 << u""_s
                                     << QStringList{u"/SC"_s, u"HOURLY"_s, u"/MO"_s, u"1"_s} << false << 60 << u""_s;
    // 36 h is 1.5 days and the half goes down to 1. The next row, 37 h, is about 1.54 days and
    // goes up to 2.
    QTest::newRow("36 Stunden: halber Tag abwärts") << u"intervall"_s << 36 << u""_s
                                                    << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"1"_s} << false
                                                    << 1440 << u""_s;
    QTest::newRow("37 Stunden: 2 Tage") << u"intervall"_s << 37 << u""_s
                                        << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"2"_s} << false << 2880 << u""_s;
    QTest::newRow("48 Stunden") << u"intervall"_s << 48 << u""_s << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"2"_s}
                                << false << 2880 << u""_s;
    QTest::newRow("168 Stunden") << u"intervall"_s << 168 << u""_s
                                 << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"7"_s} << false << 10080 << u""_s;
    // 500 is cut to 168 h first, which gives 7 days or 10080 minutes.
    QTest::newRow("über 168 begrenzt") << u"intervall"_s << 500 << u""_s
                                       << QStringList{u"/SC"_s, u"DAILY"_s, u"/MO"_s, u"7"_s} << false << 10080
                                       << u""_s;
    // The 5 hours have no effect in daily mode. The 0 in the minutes column only fills the row,
    // since the test does not compare it.
    QTest::newRow("täglich") << u"taeglich"_s << 5 << u"07:15"_s
                             << QStringList{u"/SC"_s, u"DAILY"_s, u"/ST"_s, u"07:15"_s} << true << 0 << u"07:15"_s;
    // A time made up of blanks is treated as missing and becomes 06:00.
    QTest::newRow("täglich ohne Uhrzeit") << u"taeglich"_s << 5 << u" "_s
                                          << QStringList{u"/SC"_s, u"DAILY"_s, u"/ST"_s, u"06:00"_s} << true << 0
                                          << u"06:00"_s;
  }
  void aufgabe_argumente() {
    QFETCH(QString, modus);
    QFETCH(int, stunden);
    QFETCH(QString, uhrzeit);
    QFETCH(QStringList, takt);
    QFETCH(bool, plan_taeglich);
    QFETCH(int, plan_minuten);
    QFETCH(QString, plan_uhrzeit);
    const QString befehl = u"\"C:\\Programme\\Lumeranthe\\Lumeranthe.exe\" --auto"_s;
    // The fixed part comes first and takt is appended, because the comparison covers the order of
    // the arguments too. /F lets schtasks overwrite a task of the same name, so setting up again
    // needs no prior removal.
    const QStringList erwartet =
        QStringList{u"/Create"_s, u"/F"_s, u"/TN"_s, u"Lumeranthe_Abfrage"_s, u"/TR"_s, befehl} + takt;
    QCOMPARE(zeitplan::aufgabe_argumente(modus, stunden, uhrzeit, befehl), erwartet);

    const plattform::Zeitplan p = zeitplan::aufgabe_plan(modus, stunden, uhrzeit);
    QCOMPARE(p.taeglich, plan_taeglich);
    // Compares only the field that belongs to the chosen rhythm; the other one is not part of what
    // the test demands.
    if (plan_taeglich)
      QCOMPARE(texte::aus_utf8(p.uhrzeit), plan_uhrzeit);
    else
      QCOMPARE(p.minuten, plan_minuten);
  }

  // The system is a parameter of befehl_fuer, so both ways of quoting can be tested on one
  // machine.
  void befehl_data() {
    QTest::addColumn<QString>("datei");
    QTest::addColumn<bool>("mit_auto");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("Windows, Aufgabe") << u"C:\\Program Files\\Lumeranthe\\Lumeranthe.exe"_s << true << true
                                      << u"\"C:\\Program Files\\Lumeranthe\\Lumeranthe.exe\" --auto"_s;
    QTest::newRow("Windows, Autostart") << u"C:\\Program Files\\Lumeranthe\\Lumeranthe.exe"_s << false << true
                                        << u"\"C:\\Program Files\\Lumeranthe\\Lumeranthe.exe\""_s;
    QTest::newRow("Linux mit Leerzeichen") << u"/opt/Meine Programme/lumeranthe"_s << false << false
                                           << u"\"/opt/Meine Programme/lumeranthe\""_s;
    // Inside double quotes a shell still acts on dollar sign, backtick, quote and backslash, so
    // each gets a backslash. The Windows rows leave their backslashes alone.
    QTest::newRow("Linux, besondere Zeichen") << u"/opt/a$b`c\"d\\e/lu"_s << true << false
                                              << u"\"/opt/a\\$b\\`c\\\"d\\\\e/lu\" --auto"_s;
  }
  void befehl() {
    QFETCH(QString, datei);
    QFETCH(bool, mit_auto);
    QFETCH(bool, windows);
    QFETCH(QString, erwartet);
    QCOMPARE(zeitplan::befehl_fuer(datei, mit_auto, windows), erwartet);
  }

  // The two commands differ only in --auto: the scheduled task carries it, the autostart entry
  // does not.
  void programmpfad() {
    const QString datei = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    QCOMPARE(zeitplan::programmpfad(), u"\""_s + datei + u"\" --auto"_s);
    QCOMPARE(zeitplan::autostart_befehl(), u"\""_s + datei + u"\""_s);
    QCOMPARE(zeitplan::AUFGABENNAME(), u"Lumeranthe_Abfrage"_s);
  }

  void aufgabe_in_der_crontab() {
    if (plattform::ist_windows()) QSKIP("crontab only off Windows");
    const QString bin = _ordner->wurzel() + u"/bin"_s;
    const QString gespeichert = falsches_crontab(bin);
    QFile fremd(gespeichert);
    QVERIFY(fremd.open(QIODevice::WriteOnly));
    // Lines that belong to the user, put there before the program touches the table. They must
    // survive setting up, replacing and removing.
    fremd.write("MAILTO=\"\"\n15 3 * * * /usr/bin/fremd\n");
    fremd.close();
    Umgebung pfad("PATH", bin + u":"_s + qEnvironmentVariable("PATH"));

    QVERIFY(!zeitplan::aufgabe_vorhanden());
    // Not const, because std::tie assigns later results to the same two names.
    auto [ok, meldung] = zeitplan::aufgabe_einrichten(u"intervall"_s, 24, u"06:00"_s);
    QVERIFY2(ok, qPrintable(meldung));
    QCOMPARE(meldung, u"Die Aufgabe wurde eingerichtet. Der Zeitplan des Systems (crontab) startet die Abfrage "
                      "künftig auch dann, wenn das Programm geschlossen ist."_s);
    QVERIFY(zeitplan::aufgabe_vorhanden());
    QStringList zeilen = aufgabenzeilen(gespeichert);
    QCOMPARE(zeilen.size(), 1);
    // Program and option are quoted separately, so a blank in the path does not split it. An
    // interval of 24 h becomes a run at midnight, minute 0 and hour 0.
    QVERIFY2(zeilen[0].startsWith(u"0 0 * * * '"_s + QCoreApplication::applicationFilePath() + u"' '--auto'"_s),
             qPrintable(zeilen[0]));

    // Set up again: replaced, not added; the user's own lines stay.
    std::tie(ok, meldung) = zeitplan::aufgabe_einrichten(u"taeglich"_s, 24, u"07:30"_s);
    QVERIFY2(ok, qPrintable(meldung));
    zeilen = aufgabenzeilen(gespeichert);
    QCOMPARE(zeilen.size(), 1);
    // Cron puts the minute before the hour, and 07:30 appears as "30 7" without the leading zero.
    QVERIFY2(zeilen[0].startsWith(u"30 7 * * * "_s), qPrintable(zeilen[0]));
    QVERIFY(lesen(gespeichert).contains("15 3 * * * /usr/bin/fremd"));

    std::tie(ok, meldung) = zeitplan::aufgabe_einrichten(u"intervall"_s, 6, QString());
    QVERIFY2(ok, qPrintable(meldung));
    // value(0) gives an empty string if the list is empty, so a missing line fails the check with
    // a message instead of an out-of-range access.
    QVERIFY2(aufgabenzeilen(gespeichert).value(0).startsWith(u"0 */6 * * * "_s), qPrintable(lesen(gespeichert)));

    std::tie(ok, meldung) = zeitplan::aufgabe_entfernen();
    QVERIFY(ok);
    QCOMPARE(meldung, u"Die Aufgabe wurde entfernt."_s);
    QVERIFY(!zeitplan::aufgabe_vorhanden());
    QCOMPARE(aufgabenzeilen(gespeichert), QStringList());
    QVERIFY(lesen(gespeichert).contains("15 3 * * * /usr/bin/fremd"));
  }

  // Three ways to fail: no command, a rhythm crontab cannot express, and a command that refuses.
  // The start of the message and the reason inside it are separate columns, because wording may
  // stand between or after them.
  void aufgabe_abgelehnt_data() {
    QTest::addColumn<bool>("mit_crontab");
    QTest::addColumn<bool>("schreibfehler");
    QTest::addColumn<int>("stunden");
    QTest::addColumn<QString>("anfang");   // of the set-up message
    QTest::addColumn<QString>("grund");    // the platform's reason within it
    QTest::newRow("ohne crontab") << false << false << 24 << u"Die Aufgabe ließ sich nicht anlegen: "_s
                                  << u"„crontab“ ist auf diesem System nicht vorhanden"_s;
    // The command works here; 48 h has to be turned down before anything is stored.
    QTest::newRow("mehrtägig nicht abbildbar") << true << false << 48 << u"Die Aufgabe ließ sich nicht anlegen: "_s
                                               << u"crontab nicht abbilden"_s;
    QTest::newRow("crontab verweigert") << true << true << 24 << u"Die crontab meldet: "_s
                                        << u"installing new crontab failed"_s;
  }
  void aufgabe_abgelehnt() {
    if (plattform::ist_windows()) QSKIP("crontab only off Windows");
    QFETCH(bool, mit_crontab);
    QFETCH(bool, schreibfehler);
    QFETCH(int, stunden);
    QFETCH(QString, anfang);
    QFETCH(QString, grund);
    const QString bin = _ordner->wurzel() + u"/bin"_s;
    QDir().mkpath(bin);
    if (mit_crontab) falsches_crontab(bin, schreibfehler);
    Umgebung pfad("PATH", bin);

    const auto [ok, meldung] = zeitplan::aufgabe_einrichten(u"intervall"_s, stunden, u"06:00"_s);
    QVERIFY(!ok);
    QVERIFY2(meldung.startsWith(anfang), qPrintable(meldung));
    QVERIFY2(meldung.contains(grund), qPrintable(meldung));
    // A refused set-up must leave no task behind.
    QVERIFY(!zeitplan::aufgabe_vorhanden());
    // Without the command, removal has to fail as well and give the same reason, not report that
    // there was nothing to remove.
    if (!mit_crontab) {
      const auto [weg, text] = zeitplan::aufgabe_entfernen();
      QVERIFY(!weg);
      QVERIFY2(text.startsWith(u"Die Aufgabe ließ sich nicht entfernen: "_s) && text.contains(grund), qPrintable(text));
    }
  }

  void autostart() {
    if (plattform::ist_windows()) QSKIP("desktop entry only off Windows");
    // Sends the entry to the private folder, so the autostart of the person running the tests is
    // not touched.
    Umgebung konfig("XDG_CONFIG_HOME", _ordner->wurzel() + u"/konfig"_s);
    const QString eintrag = _ordner->wurzel() + u"/konfig/autostart/Lumeranthe.desktop"_s;
    QVERIFY(!zeitplan::autostart_gesetzt());
    QVERIFY(zeitplan::autostart_setzen(false));  // nothing to clear counts as success
    QVERIFY(zeitplan::autostart_setzen(true));
    QVERIFY(zeitplan::autostart_gesetzt());
    const QString inhalt = QString::fromUtf8(lesen(eintrag));
    // The line breaks on both sides make this a match for the whole Exec line, so an extra
    // argument would fail it.
    QVERIFY2(inhalt.contains(u"\nExec=\""_s + QCoreApplication::applicationFilePath() + u"\"\n"_s), qPrintable(inhalt));
    QVERIFY(!inhalt.contains(u"--auto"_s));
    QVERIFY(zeitplan::autostart_setzen(false));
    QVERIFY(!zeitplan::autostart_gesetzt());
    // Switching off deletes the file; an entry that stays but is marked as disabled would not
    // pass.
    QVERIFY(!QFileInfo::exists(eintrag));
  }
};

// Supplies main with an application object, which the tests need for applicationFilePath.
QTEST_MAIN(TestZeitplan)
#include "test_zeitplan.moc"

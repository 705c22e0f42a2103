/*
 * Checks the time functions in namespace zeit: writing stamps, strict parsing, display text and a
 * clock that can be set by hand. Expected local times only hold because initTestCase fixes the
 * process's time zone before the first test, and cleanupTestCase puts the old setting back. The
 * set clock is shared state across the whole process, so cleanup releases it after each test.
 * Table tests take their rows from the slot of the same name ending in _data.
 */
#include "zeit.h"

#include <QtTest>
#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Builds the expected values in whatever zone TZ names at that moment, so it must not run before
// initTestCase, for example in a static initialiser.
QDateTime ortszeit(int jahr, int monat, int tag, int stunde = 0, int minute = 0, int sekunde = 0, int ms = 0) {
  return QDateTime(QDate(jahr, monat, tag), QTime(stunde, minute, sekunde, ms), Qt::LocalTime);
}

}  // namespace

class TestZeit : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();

  void stempel_form();
  void stempel_in_ortszeit();
  void lesen_gueltig_data();
  void lesen_gueltig();
  void lesen_ungueltig_data();
  void lesen_ungueltig();
  void lesen_luecke_der_sommerzeit();
  void anzeige_data();
  void anzeige();
  void gestellte_uhr();
  void freie_uhr();
  void uhr_aus_mehreren_threads();

 private:
  // Kept together with _tz_gesetzt because qgetenv gives an empty array both for an unset TZ and
  // for an empty one.
  QByteArray _tz_vorher;
  bool _tz_gesetzt = false;
};

void TestZeit::initTestCase() {
  // A zone with daylight saving, given as a rule so that no zone database is needed.
  _tz_gesetzt = qEnvironmentVariableIsSet("TZ");
  _tz_vorher = qgetenv("TZ");
  // POSIX counts offsets westwards, so CET-1 lies one hour ahead of UTC. M3.5.0 is the last Sunday
  // in March, switching at the default 02:00; M10.5.0/3 is the last Sunday in October at 03:00.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  // The C library keeps its own copy of the zone data, and tzset makes it read the changed
  // variable.
  tzset();
}

void TestZeit::cleanupTestCase() {
  if (_tz_gesetzt)
    qputenv("TZ", _tz_vorher);
  else
    qunsetenv("TZ");
  tzset();
}

// Runs after a failed test too, so a clock left set cannot leak into the next one.
void TestZeit::cleanup() { zeit::uhr_freigeben(); }

void TestZeit::stempel_form() {
  // The 789 ms are cut off, not rounded up to second 10.
  QCOMPARE(zeit::stempel(ortszeit(2026, 3, 1, 14, 5, 9, 789)), QStringLiteral("2026-03-01T14:05:09"));
  // Years below 1000 are padded to four digits, which keeps the stamp at a fixed width.
  QCOMPARE(zeit::stempel(ortszeit(987, 12, 31, 23, 59, 59)), QStringLiteral("0987-12-31T23:59:59"));
  QCOMPARE(zeit::stempel(QDateTime()), QString());
}

void TestZeit::stempel_in_ortszeit() {
  // Winter +1 h, summer +2 h.
  QCOMPARE(zeit::stempel(QDateTime(QDate(2026, 3, 1), QTime(13, 5, 9), Qt::UTC)), QStringLiteral("2026-03-01T14:05:09"));
  // 23:30 UTC plus two summer hours is 01:30, so the date has to move on as well.
  QCOMPARE(zeit::stempel(QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::UTC)), QStringLiteral("2026-07-02T01:30:00"));
  QCOMPARE(zeit::anzeige(QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::UTC)), QStringLiteral("02.07.2026 01:30"));
}

void TestZeit::lesen_gueltig_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QDateTime>("erwartet");
  QTest::addColumn<QString>("als_stempel");
  QTest::newRow("voll") << "2026-03-01T14:05:09" << ortszeit(2026, 3, 1, 14, 5, 9) << "2026-03-01T14:05:09";
  QTest::newRow("leerzeichen") << "2026-03-01 14:05:09" << ortszeit(2026, 3, 1, 14, 5, 9) << "2026-03-01T14:05:09";
  QTest::newRow("ohne sekunden") << "2026-03-01T14:05" << ortszeit(2026, 3, 1, 14, 5) << "2026-03-01T14:05:00";
  QTest::newRow("nur datum") << "2026-03-01" << ortszeit(2026, 3, 1) << "2026-03-01T00:00:00";
  // Rounding would give 14:05:10; the fraction has to be dropped.
  QTest::newRow("bruchteil verworfen") << "2026-03-01T14:05:09.999999" << ortszeit(2026, 3, 1, 14, 5, 9)
                                       << "2026-03-01T14:05:09";
  QTest::newRow("schaltjahr") << "2024-02-29T23:59:59" << ortszeit(2024, 2, 29, 23, 59, 59) << "2024-02-29T23:59:59";
  QTest::newRow("sommerzeit") << "2026-07-15T12:00:00" << ortszeit(2026, 7, 15, 12) << "2026-07-15T12:00:00";
}

void TestZeit::lesen_gueltig() {
  QFETCH(QString, text);
  QFETCH(QDateTime, erwartet);
  QFETCH(QString, als_stempel);
  const std::optional<QDateTime> gelesen = zeit::lesen(text);
  // QVERIFY leaves the function on failure, so the dereferences below only run on a filled
  // optional.
  QVERIFY(gelesen);
  QCOMPARE(*gelesen, erwartet);
  QCOMPARE(gelesen->time().msec(), 0);
  QCOMPARE(zeit::stempel(*gelesen), als_stempel);
}

void TestZeit::lesen_ungueltig_data() {
  QTest::addColumn<QString>("text");
  const char* faelle[] = {
      "",
      "2026-3-1",
      "20260301",
      "2026/03/01",
      "01.03.2026 14:05",
      "2026-03-01T",
      "2026-03-01T14",
      "2026-03-01t14:05:09",
      "2026-03-01T14:05:09Z",
      "2026-03-01T14:05:09+01:00",
      "2026-03-01T14:05+01:00",
      "2026-03-01T14:05:09 ",
      " 2026-03-01",
      "2026-03-01\n",
      "2026-03-01T14:05:09 Uhr",
      "2026-03-01T14:05.5",
      "2026-03-01T14:05:09.",
      "2026-03-01T14:05:09,5",
      "2026-02-30",
      "2025-02-29",
      "2026-13-01",
      "2026-00-10",
      "2026-03-00",
      "0000-01-01",
      "2026-03-01T24:00:00",
      "2026-03-01T12:60",
      "2026-03-01T12:00:60",
      "-2026-03-01",
      "12026-03-01",
  };
  for (const char* fall : faelle) QTest::newRow(fall) << QString::fromLatin1(fall);
  // Fullwidth digits count as digits in Unicode, so a parser that asks only for that property
  // would let them through.
  QTest::newRow("breite ziffern") << QStringLiteral("２０２６-03-01");
  QTest::newRow("arabisch-indische ziffern") << QStringLiteral("\u0662\u0660\u0662\u0666-03-01");
}

void TestZeit::lesen_ungueltig() {
  QFETCH(QString, text);
  QVERIFY(!zeit::lesen(text));
  // Text that cannot be parsed is shown unchanged, stray blanks and line breaks included.
  QCOMPARE(zeit::anzeige_text(text), text);
}

void TestZeit::lesen_luecke_der_sommerzeit() {
  // 02:30 on the spring-forward night does not exist; no neighbour is guessed.
  QVERIFY(!zeit::lesen(QStringLiteral("2026-03-29T02:30:00")));
  // 03:00 is the first local time after the gap, so the refusal must end exactly there.
  QVERIFY(zeit::lesen(QStringLiteral("2026-03-29T03:00:00")));
}

void TestZeit::anzeige_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("anzeige");
  QTest::newRow("stempel") << "2026-03-01T14:05:09" << "01.03.2026 14:05";
  QTest::newRow("nur datum") << "2026-12-24" << "24.12.2026 00:00";
  QTest::newRow("kein stempel") << "gestern" << "gestern";
  QTest::newRow("leer") << "" << "";
}

void TestZeit::anzeige() {
  QFETCH(QString, text);
  QFETCH(QString, anzeige);
  QCOMPARE(zeit::anzeige_text(text), anzeige);
}

void TestZeit::gestellte_uhr() {
  const QDateTime fest = ortszeit(2026, 3, 1, 23, 59, 30, 750);
  zeit::uhr_stellen(fest);
  QCOMPARE(zeit::jetzt(), ortszeit(2026, 3, 1, 23, 59, 30));
  QCOMPARE(zeit::jetzt_text(), QStringLiteral("2026-03-01T23:59:30"));
  QCOMPARE(zeit::heute(), QDate(2026, 3, 1));

  // 23:59:30 plus 45 s is 00:00:15, so heute() must follow the set clock into the next day.
  zeit::uhr_weiter(45);
  QCOMPARE(zeit::jetzt_text(), QStringLiteral("2026-03-02T00:00:15"));
  QCOMPARE(zeit::heute(), QDate(2026, 3, 2));

  // Across the change to summer time the clock runs on in real seconds.
  zeit::uhr_stellen(ortszeit(2026, 3, 29, 1, 59, 59));
  zeit::uhr_weiter(1);
  QCOMPARE(zeit::jetzt_text(), QStringLiteral("2026-03-29T03:00:00"));

  // A time given in UTC comes back as local time.
  zeit::uhr_stellen(QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC));
  QCOMPARE(zeit::jetzt_text(), QStringLiteral("2026-07-01T12:00:00"));
  QCOMPARE(zeit::jetzt().timeSpec(), Qt::LocalTime);
}

void TestZeit::freie_uhr() {
  const QDateTime fest = ortszeit(2001, 1, 1, 12);
  zeit::uhr_stellen(fest);
  zeit::uhr_freigeben();
  QVERIFY(zeit::jetzt() != fest);
  // Moving on a free clock does nothing; an invalid time releases a set one.
  zeit::uhr_weiter(10LL * 365 * 24 * 3600);
  zeit::uhr_stellen(fest);
  zeit::uhr_stellen(QDateTime());
  const QDateTime jetzt = zeit::jetzt();
  QCOMPARE(jetzt.time().msec(), 0);
  QCOMPARE(jetzt.timeSpec(), Qt::LocalTime);
  // A ten-year move kept from the free clock would show up here; the wide margin leaves room for a
  // slow run.
  QVERIFY(qAbs(jetzt.secsTo(QDateTime::currentDateTime())) < 3600);
}

void TestZeit::uhr_aus_mehreren_threads() {
  const QDateTime a = ortszeit(2026, 1, 1, 8);
  const QDateTime b = ortszeit(2026, 8, 1, 20);
  zeit::uhr_stellen(a);
  std::atomic<bool> halt{false};
  // Counts wrong readings instead of checking inside the threads, because a failing QCOMPARE would
  // only return from the lambda.
  std::atomic<int> fremd{0};
  std::vector<std::thread> leser;
  for (int i = 0; i < 4; ++i) {
    leser.emplace_back([&] {
      while (!halt.load()) {
        const QString text = zeit::jetzt_text();
        // Just the two set times are legal; another text would mean a reader saw a half-written
        // clock.
        if (text != QLatin1String("2026-01-01T08:00:00") && text != QLatin1String("2026-08-01T20:00:00")) ++fremd;
      }
    });
  }
  for (int i = 0; i < 20000; ++i) zeit::uhr_stellen(i % 2 ? a : b);
  // Must come before the joins, since the readers loop until they see it.
  halt = true;
  // Joining before the comparison matters: a failing QCOMPARE returns, and destroying a joinable
  // std::thread ends the program.
  for (std::thread& t : leser) t.join();
  QCOMPARE(fremd.load(), 0);
}

QTEST_GUILESS_MAIN(TestZeit)
#include "test_zeit.moc"

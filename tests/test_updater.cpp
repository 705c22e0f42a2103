// Version numbers: the accepted form and the comparison by numeric groups.

#include <QtTest>

#include "fehler.h"
#include "updater.h"

using namespace Qt::StringLiterals;

class TestUpdater : public QObject {
  Q_OBJECT

 private slots:
  void ist_neuer_data();
  void ist_neuer();
  void ungueltig_data();
  void ungueltig();
};

void TestUpdater::ist_neuer_data() {
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("aktuell");
  QTest::addColumn<bool>("neuer");
  QTest::newRow("Zahlen, nicht Text") << u"0.10.0"_s << u"0.9.1"_s << true;
  QTest::newRow("vierte Gruppe 0 gleich") << u"0.9.1.0"_s << u"0.9.1"_s << false;
  QTest::newRow("vierte Gruppe 1 neuer") << u"0.9.1.1"_s << u"0.9.1"_s << true;
  QTest::newRow("führende Nullen") << u"1.02.3"_s << u"1.2.3"_s << false;
  QTest::newRow("älter") << u"0.9.0"_s << u"0.9.1"_s << false;
  QTest::newRow("Gruppe über 64 Bit") << u"1.99999999999999999999999.0"_s << u"1.99999999999999999999998.0"_s << true;
  QTest::newRow("laufende Version als Vorgabe") << u"0.9.2"_s << QString() << true;
}

void TestUpdater::ist_neuer() {
  QFETCH(QString, version);
  QFETCH(QString, aktuell);
  QFETCH(bool, neuer);
  QCOMPARE(updater::ist_neuer(version, aktuell), neuer);
}

void TestUpdater::ungueltig_data() {
  QTest::addColumn<QString>("version");
  for (const QString& v : {u"1.0"_s, u"1.2.3-beta"_s, u" 0.9.1"_s, u"1.2.3\n"_s, u"v1.2.3"_s, u"1..2.3"_s,
                           u"1.2.3.4.5"_s, u"1.٢.3"_s, QString()})
    QTest::newRow(qPrintable(v.isEmpty() ? u"leer"_s : v.toHtmlEscaped())) << v;
}

void TestUpdater::ungueltig() {
  QFETCH(QString, version);
  try {
    updater::ist_neuer(version, u"0.9.1"_s);
    QFAIL("accepted");
  } catch (const Meldungsfehler& fehler) {
    QCOMPARE(fehler.meldung(), u"Ungültige Versionsnummer in der Update-Information."_s);
  }
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, updater::ist_neuer(u"0.9.1"_s, version.isEmpty() ? u"x"_s : version));
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"

#include "laufbuch.h"

#include <QtTest>

#include <cmath>
#include <optional>
#include <vector>

#include "sprache.h"

using namespace Qt::StringLiterals;

namespace {

// Reports "erledigt@sekunden;…" after a run start at 0 s.
struct Bericht {
  int erledigt;
  double zeit;
};
std::vector<Bericht> berichte(const QString& text) {
  std::vector<Bericht> liste;
  for (const QString& teil : text.split(u';')) {
    const QStringList paar = teil.split(u'@');
    liste.push_back({paar[0].toInt(), paar[1].toDouble()});
  }
  return liste;
}

Posten posten(const QString& url, const QString& nummer, const QString& bezeichnung) {
  Posten p;
  p.artikel = Zeile({u"url"_s, u"eigene_nummer"_s, u"bezeichnung"_s}, {url, nummer, bezeichnung});
  return p;
}

}  // namespace

class TestLaufbuch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sprache::waehlen(u"de"_s); }

  // The seconds left that the last report gives; -1 for none.
  void restzeit_data() {
    QTest::addColumn<int>("gesamt");
    QTest::addColumn<QString>("verlauf");
    QTest::addColumn<double>("erwartet");
    QTest::newRow("vor_dem_ersten_erledigten") << 12 << u"0@5"_s << -1.0;
    QTest::newRow("erster_bericht_zu_frueh") << 12 << u"1@4"_s << -1.0;
    QTest::newRow("erste_schaetzung") << 12 << u"2@10"_s << 50.0;
    // 5 s per source, then 2 s: 0.82 × 5 + 0.18 × 2 = 4.46 s; 0.72 × (50 − 2) + 0.28 × 4.46 × 9.
    QTest::newRow("geglaettet") << 12 << u"2@10;3@12"_s << 45.7992;
    // One slow source (30 s) lifts the seconds per source to 9.5, the time left only to 38.34.
    QTest::newRow("langsamer_werdend") << 12 << u"2@10;3@40"_s << 38.34;
    QTest::newRow("langsamer_werdend_weiter") << 12 << u"2@10;3@12;4@32"_s << 34.831552;
    // A stall longer than the old estimate uses it up; what is left of it counts as 0, not less.
    QTest::newRow("alte_schaetzung_aufgebraucht") << 12 << u"2@10;3@70"_s << 37.548;
    // Three finished at once share the time since the last report.
    QTest::newRow("mehrere_auf_einmal") << 12 << u"1@2;4@8"_s << 16.0;
    // No time between two reports counts as 0.05 s, not as none.
    QTest::newRow("kuerzeste_probe") << 12 << u"2@3;4@3"_s << 13.57536;
    QTest::newRow("laeuft_ab_ohne_fortschritt") << 12 << u"2@10;2@20"_s << 40.0;
    QTest::newRow("nie_unter_null") << 12 << u"2@10;2@100"_s << 0.0;
    QTest::newRow("erst_nach_3_sekunden") << 12 << u"2@2.5"_s << -1.0;
    QTest::newRow("fertiger_lauf") << 12 << u"2@10;12@30"_s << -1.0;
  }
  void restzeit() {
    QFETCH(int, gesamt);
    QFETCH(QString, verlauf);
    QFETCH(double, erwartet);
    Restzeitschaetzung schaetzung(0.0);
    std::optional<double> rest;
    for (const Bericht& b : berichte(verlauf)) rest = schaetzung.melden(b.erledigt, gesamt, b.zeit);
    if (erwartet < 0) {
      QVERIFY2(!rest, qPrintable(QString::number(rest.value_or(0), 'g', 17)));
    } else {
      QVERIFY(rest);
      QVERIFY2(std::abs(*rest - erwartet) < 1e-9, qPrintable(QString::number(*rest, 'g', 17)));
    }
  }

  // The start counts on the clock of the reports: a run that began at 100 s is 3 s old at 103 s.
  void restzeit_ab_dem_start() {
    Restzeitschaetzung schaetzung(100.0);
    QVERIFY(!schaetzung.melden(2, 12, 102.0));
    const std::optional<double> rest = schaetzung.melden(2, 12, 103.0);
    QVERIFY(rest);
    QCOMPARE(*rest, 9.0);  // 1 s per source, 10 left, 1 s since
  }

  // What stands on the status line while a source is being read.
  void fortschrittstext_data() {
    QTest::addColumn<bool>("mit_lauf");
    QTest::addColumn<int>("erledigt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("nummer") << true << 0 << u"x wird abgefragt …"_s << u"Artikel 1 von 4 · laden.test · N-1"_s;
    QTest::newRow("ohne_nummer_der_name") << true << 1 << u"x …"_s << u"Artikel 2 von 4 · laden.test · Bohnen"_s;
    QTest::newRow("ohne_beides_strich") << true << 2 << u"x …"_s << u"Artikel 3 von 4 · laden.test · —"_s;
    QTest::newRow("ohne_domain_haendler") << true << 3 << u"x …"_s << u"Artikel 4 von 4 · Händler · N-4"_s;
    QTest::newRow("erledigt_bleibt") << true << 1 << u"1 von 4 Erledigt"_s << u"1 von 4 Erledigt"_s;
    QTest::newRow("ohne_lauf_bleibt") << false << 1 << u"x …"_s << u"x …"_s;
  }
  void fortschrittstext() {
    QFETCH(bool, mit_lauf);
    QFETCH(int, erledigt);
    QFETCH(QString, text);
    QFETCH(QString, erwartet);
    const std::vector<Posten> liste{posten(u"https://www.laden.test/a"_s, u" N-1 "_s, u"Bohnen"_s),
                                    posten(u"https://laden.test/b"_s, u"  "_s, u" Bohnen "_s),
                                    posten(u"https://laden.test/c"_s, QString(), QString()),
                                    posten(QString(), u"N-4"_s, QString())};
    Laufbuch buch;
    const Fortschrittsanzeige anzeige = buch.fortschritt(erledigt, 4, text, mit_lauf ? &liste : nullptr, 0.0);
    QCOMPARE(anzeige.text, erwartet);
    QCOMPARE(anzeige.tipp, u"%1 von 4 Artikeln"_s.arg(erledigt));
    buch.schnell = true;
    QCOMPARE(buch.fortschritt(erledigt, 4, text, nullptr, 0.0).tipp,
             u"Schnellmodus · %1 von 4 Artikeln"_s.arg(erledigt));
  }
};

QTEST_GUILESS_MAIN(TestLaufbuch)
#include "test_laufbuch.moc"

// The dashboard's painted charts: their geometry as tables, each chart rendered offscreen at
// its working size (colours at known places, the grow-in clip), the hover, and the number tile.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include "diagramme.h"
#include "theme.h"

using namespace diagramme;

// Qt's test tables keep their cells as QVariant, so the vector types used as columns below have to
// be known to the meta-type system.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// Paints the widget into an image without showing it. The resize comes first so that the geometry
// is computed for the wanted size, and one image pixel then matches one widget pixel, which lets
// the tests below probe computed coordinates directly.
QImage malen(QWidget& w, QSize groesse) {
  w.resize(groesse);
  QImage bild(groesse, QImage::Format_ARGB32);
  // A new QImage has undefined content, so without the fill leftover memory could look like a
  // painted colour.
  bild.fill(Qt::transparent);
  w.render(&bild);
  return bild;
}

// QColor built from a QRgb ignores alpha and counts as opaque, so the result compares equal to a
// theme colour on red, green and blue alone.
QColor farbe_bei(const QImage& bild, int x, int y) { return QColor(bild.pixel(x, y)); }

// Whether any pixel of the box has exactly the colour.
bool hat_farbe(const QImage& bild, const QRect& kasten, const QString& farbe) {
  // rgb() carries full alpha and the comparison covers all four channels, so blended pixels at
  // antialiased edges do not count as a hit.
  const QRgb gesucht = QColor(farbe).rgb();
  // QRect::bottom() and right() are the last pixels inside the box, hence <=. The box has to lie
  // within the image, because pixel() has no valid colour to return outside it.
  for (int y = kasten.top(); y <= kasten.bottom(); ++y)
    for (int x = kasten.left(); x <= kasten.right(); ++x)
      if (bild.pixel(x, y) == gesucht) return true;
  return false;
}

// Counterpart of hat_farbe: a single deviating pixel makes it false. The tests negate it to show
// that a number is drawn on a coloured segment. An empty box would count as uniform.
bool nur_farbe(const QImage& bild, const QRect& kasten, const QString& farbe) {
  const QRgb gesucht = QColor(farbe).rgb();
  for (int y = kasten.top(); y <= kasten.bottom(); ++y)
    for (int x = kasten.left(); x <= kasten.right(); ++x)
      if (bild.pixel(x, y) != gesucht) return false;
  return true;
}

// Runs the grow-in to its end without waiting for it.
void auslaufen(QVariantAnimation* anim) {
  // QVERIFY leaves the function with a plain return, so this helper has to be void, and a null
  // animation is not dereferenced further down.
  QVERIFY(anim);
  // Keeps the event loop turning until the animation has started, since it need not be running
  // when the caller gets here.
  QTRY_VERIFY(anim->state() == QAbstractAnimation::Running);
  // Jumping to the full duration sets the animation's end value at once, so the test does not
  // depend on real time.
  anim->setCurrentTime(anim->duration());
}

}  // namespace

// QTest runs each private slot as a test and calls a slot named x_data first to fill the table for
// x. Several slots bear the name of the function they check and hide it inside the class, which is
// why those calls are written with diagramme:: despite the using directive.
class TestDiagramme : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives three counts and the growth p, then the expected widths out of 400 px and which
  // parts carry a number. A count of zero yields no part at all. With 1, 1, 2 and p 0.5 the shares
  // 100, 100 and 200 px shrink to 50, 50 and 100.
  void segmente_data() {
    QTest::addColumn<qint64>("u");
    QTest::addColumn<qint64>("g");
    QTest::addColumn<qint64>("o");
    QTest::addColumn<double>("p");
    QTest::addColumn<std::vector<double>>("breiten");
    QTest::addColumn<QList<bool>>("beschriftet");
    QTest::newRow("nichts") << qint64(0) << qint64(0) << qint64(0) << 1.0 << std::vector<double>{} << QList<bool>{};
    QTest::newRow("halbe") << qint64(1) << qint64(1) << qint64(0) << 1.0 << std::vector<double>{200, 200}
                           << QList<bool>{true, true};
    QTest::newRow("achtel") << qint64(1) << qint64(7) << qint64(0) << 1.0 << std::vector<double>{50, 350}
                            << QList<bool>{true, true};
    QTest::newRow("halb gewachsen") << qint64(1) << qint64(1) << qint64(2) << 0.5
                                    << std::vector<double>{50, 50, 100} << QList<bool>{true, true, true};
    // Pins the limit for the number: 11 of 200 on 400 px is exactly 22 px and stays bare, while 23
    // of 400 in the next row is 23 px and gets one.
    QTest::newRow("genau 22 px ohne Zahl") << qint64(11) << qint64(189) << qint64(0) << 1.0
                                           << std::vector<double>{22, 378} << QList<bool>{false, true};
    QTest::newRow("23 px mit Zahl") << qint64(23) << qint64(0) << qint64(377) << 1.0
                                    << std::vector<double>{23, 377} << QList<bool>{true, true};
    QTest::newRow("Beginn") << qint64(0) << qint64(3) << qint64(1) << 0.0 << std::vector<double>{} << QList<bool>{};
  }
  void segmente() {
    QFETCH(qint64, u);
    QFETCH(qint64, g);
    QFETCH(qint64, o);
    QFETCH(double, p);
    QFETCH(std::vector<double>, breiten);
    QFETCH(QList<bool>, beschriftet);
    const auto teile = diagramme::segmente(u, g, o, 400, p);
    // Has to come before the loop: QCOMPARE ends the test on a mismatch, so the index below stays
    // valid for the expected lists too.
    QCOMPARE(teile.size(), breiten.size());
    double x = 0;
    for (size_t i = 0; i < teile.size(); ++i) {
      // x is the sum of the widths so far, so this also checks that the parts follow each other
      // without gaps, even where a zero count in the middle was left out.
      QCOMPARE(teile[i].rechteck, QRectF(x, 4, breiten[i], 26));
      QCOMPARE(teile[i].beschriftet, beschriftet[int(i)]);
      x += breiten[i];
    }
  }

  void legende_data() {
    QTest::addColumn<int>("art");
    QTest::addColumn<qint64>("anzahl");
    QTest::addColumn<qint64>("gesamt");
    QTest::addColumn<QString>("text");
    QTest::newRow("40 %") << 0 << qint64(12) << qint64(30) << QStringLiteral("  Unter Markt · 12 (40%)");
    // A total of zero has to give 0% and not a division by zero.
    QTest::newRow("nichts") << 1 << qint64(0) << qint64(0) << QStringLiteral("  Auf Marktniveau · 0 (0%)");
    // 1 of 8 is 12.5 % and goes down to 12, while 7 of 8 is 87.5 % and goes up to 88: halves go to
    // the even neighbour, so plain rounding up would fail here.
    QTest::newRow("12.5 zur geraden 12") << 0 << qint64(1) << qint64(8) << QStringLiteral("  Unter Markt · 1 (12%)");
    QTest::newRow("87.5 zur geraden 88") << 2 << qint64(7) << qint64(8) << QStringLiteral("  Über Markt · 7 (88%)");
    QTest::newRow("Hälfte") << 1 << qint64(1) << qint64(2) << QStringLiteral("  Auf Marktniveau · 1 (50%)");
  }
  void legende() {
    QFETCH(int, art);
    QFETCH(qint64, anzahl);
    QFETCH(qint64, gesamt);
    QFETCH(QString, text);
    QCOMPARE(legendentext(art, anzahl, gesamt), text);
  }

  // Up to 5 the expected grid has a line for each whole number. From 6 on it has the top, two
  // thirds, one third and zero, rounded: 7 gives 4.67 and 2.33, hence 5 and 2.
  void rasterstufen_data() {
    QTest::addColumn<qint64>("oben");
    QTest::addColumn<std::vector<qint64>>("stufen");
    QTest::newRow("1") << qint64(1) << std::vector<qint64>{1, 0};
    QTest::newRow("5") << qint64(5) << std::vector<qint64>{5, 4, 3, 2, 1, 0};
    QTest::newRow("6") << qint64(6) << std::vector<qint64>{6, 4, 2, 0};
    QTest::newRow("7") << qint64(7) << std::vector<qint64>{7, 5, 2, 0};
    QTest::newRow("100") << qint64(100) << std::vector<qint64>{100, 67, 33, 0};
  }
  void rasterstufen() {
    QFETCH(qint64, oben);
    QFETCH(std::vector<qint64>, stufen);
    QCOMPARE(diagramme::rasterstufen(oben), stufen);
  }

  void trendsumme_data() {
    QTest::addColumn<QList<double>>("anzahlen");
    QTest::addColumn<QList<double>>("prozente");  // NaN: the point has no percent
    QTest::addColumn<qint64>("gesamt");
    QTest::addColumn<qint64>("tage");
    QTest::addColumn<double>("mittel");  // NaN: none
    QTest::addColumn<qint64>("oben");
    const double keins = std::nan("");
    // Without any change the top of the scale is still 1, so a scale divided by it never divides
    // by zero.
    QTest::newRow("alles null") << QList<double>{0, 0} << QList<double>{keins, keins} << qint64(0) << qint64(0)
                                << keins << qint64(1);
    // The mean is weighted by count: (3 · 2 + 1 · 6) / 4 = 3. The 9 % stands on a day with count 0
    // and therefore has no influence.
    QTest::newRow("gewichtet") << QList<double>{3, 0, 1} << QList<double>{2.0, 9.0, 6.0} << qint64(4) << qint64(2)
                               << 3.0 << qint64(3);
    // 2.9 and 1.2 become 2 and 1 before the sum, giving 3 in total and 2 as the top; summing first
    // would give 4.1.
    QTest::newRow("Bruchteil fällt weg") << QList<double>{2.9, 1.2} << QList<double>{keins, keins} << qint64(3)
                                         << qint64(2) << keins << qint64(2);
    // A percent exists, but only on a day with count 0. The expected mean is then 0.0 and not
    // "none", unlike the rows where no point has a percent.
    QTest::newRow("Prozent nur an Null") << QList<double>{0, 2} << QList<double>{5.0, keins} << qint64(2)
                                         << qint64(1) << 0.0 << qint64(2);
  }
  void trendsumme() {
    QFETCH(QList<double>, anzahlen);
    QFETCH(QList<double>, prozente);
    QFETCH(qint64, gesamt);
    QFETCH(qint64, tage);
    QFETCH(double, mittel);
    QFETCH(qint64, oben);
    TrendFlaeche chart(theme::HELL());
    std::vector<Trendpunkt> punkte;
    for (int i = 0; i < anzahlen.size(); ++i)
      punkte.push_back({QString::number(i), anzahlen[i],
                        std::isnan(prozente[i]) ? std::nullopt : std::optional<double>(prozente[i])});
    chart.setzen(punkte);  // drops fractions as the chart keeps its points
    const Trendsumme s = diagramme::trendsumme(chart.punkte);
    QCOMPARE(s.gesamt, gesamt);
    QCOMPARE(s.tage, tage);
    // Presence is compared before the value, so the next line compares numbers only when both
    // sides have one and never runs into the NaN marker.
    QCOMPARE(s.mittel.has_value(), !std::isnan(mittel));
    if (s.mittel) QCOMPARE(*s.mittel, mittel);
    QCOMPARE(trend_oben(chart.punkte), oben);
  }

  // Three points on a 200 px plot stand at x 38, 138 and 238. x 88 is half a step and goes to 0, x
  // 188 is one and a half steps and goes to 2, so halves go to the even index. The plot's edges
  // still count as inside; 0.1 px beyond them does not.
  void schwebepunkt_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("punkt");  // -1: none
    // Plot (38, 35, 200, 100).
    QTest::newRow("ein Viertel") << 3 << 88.0 << 60.0 << 0;
    QTest::newRow("drei Viertel") << 3 << 188.0 << 60.0 << 2;
    QTest::newRow("Mitte") << 3 << 138.0 << 60.0 << 1;
    QTest::newRow("linke Kante") << 3 << 38.0 << 35.0 << 0;
    QTest::newRow("rechte Kante") << 3 << 238.0 << 135.0 << 2;
    QTest::newRow("links daneben") << 3 << 37.9 << 60.0 << -1;
    QTest::newRow("darunter") << 3 << 100.0 << 135.1 << -1;
    QTest::newRow("ein Punkt") << 1 << 200.0 << 60.0 << 0;
  }
  void schwebepunkt() {
    QFETCH(int, n);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, punkt);
    // The size is chosen to give a round plot: 246 − 38 − 8 = 200 wide and 169 − 35 − 34 = 100
    // high.
    const QRectF flaeche = trend_flaeche(QSize(246, 169));
    QCOMPARE(flaeche, QRectF(38, 35, 200, 100));
    const auto gefunden = diagramme::schwebepunkt(x, y, flaeche, n);
    QCOMPARE(gefunden.value_or(-1), punkt);
  }

  void flaechen() {
    // A widget smaller than its margins still gets a plot of 10 by 10, so width and height never
    // become zero or negative.
    QCOMPARE(trend_flaeche(QSize(20, 20)), QRectF(38, 35, 10, 10));
    QCOMPARE(index_flaeche(QSize(500, 190)), QRectF(42, 28, 446, 132));
    QCOMPARE(index_flaeche(QSize(30, 30)), QRectF(42, 28, 10, 10));
    // A single point has no step to divide by and stands in the middle: 38 + 200 / 2. With five
    // points, index 2 lies at 42 + 2/4 · 400 = 242.
    QCOMPARE(punkt_x(0, 1, 38, 200), 138.0);
    QCOMPARE(punkt_x(2, 5, 42, 400), 242.0);
    QCOMPARE(legendenbreite(600, 2), 300.0);
    // Half of 200 would be 100, but a legend entry is at least 145 px wide.
    QCOMPARE(legendenbreite(200, 2), 145.0);
  }

  // The range takes in 100 and adds 15 % of the span on both sides: 90 to 110 spans 20, so 3 is
  // added each way. For 105 and 110 the span runs from 100, so 1.5 is added. Without any span the
  // margin is 1.
  void indexbereich_data() {
    QTest::addColumn<QList<double>>("werte");
    QTest::addColumn<double>("unten");
    QTest::addColumn<double>("oben");
    QTest::newRow("alles 100") << QList<double>{100, 100} << 99.0 << 101.0;
    QTest::newRow("beidseits") << QList<double>{90, 110} << 87.0 << 113.0;
    QTest::newRow("100 zählt mit") << QList<double>{105, 110} << 98.5 << 111.5;
  }
  void indexbereich() {
    QFETCH(QList<double>, werte);
    QFETCH(double, unten);
    QFETCH(double, oben);
    Indexreihe r{QStringLiteral("Standard"), {}};
    for (double w : werte) r.punkte.push_back({QStringLiteral("2026-03-01"), w});
    const Wertebereich b = diagramme::indexbereich({r});
    QCOMPARE(b.unten, unten);
    QCOMPARE(b.oben, oben);
  }

  // The days of all series are merged, sorted and kept once each: 2026-03-03 occurs in both series
  // but appears a single time.
  void tage() {
    const std::vector<Indexreihe> reihen{
        {QStringLiteral("A"), {{QStringLiteral("2026-03-03"), 100}, {QStringLiteral("2026-03-01"), 101}}},
        {QStringLiteral("B"), {{QStringLiteral("2026-03-02"), 99}, {QStringLiteral("2026-03-03"), 98}}}};
    QCOMPARE(indextage(reihen),
             QStringList({QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), QStringLiteral("2026-03-03")}));
    QCOMPARE(tag_kurz(QStringLiteral("2026-03-01")), QStringLiteral("01.03."));
    QCOMPARE(tag_kurz(QStringLiteral("KW 9")), QStringLiteral("KW 9"));
    // 30 February has the right form but is no real day, so it comes back unchanged, just like
    // text that is no date.
    QCOMPARE(tag_kurz(QStringLiteral("2026-02-30")), QStringLiteral("2026-02-30"));
  }

  // Bars start at the centre and run right for positive, left for negative values: −5 of 10 is 50
  // px, from 150 to 200. Each is 12 px high and centred in the 30 px row, hence y 9. Zero still
  // gets 2 px so that the row shows a mark, and exactly ±2 still belongs to "warnung".
  void balken_data() {
    QTest::addColumn<double>("wert");
    QTest::addColumn<double>("skala");
    QTest::addColumn<QRectF>("rechteck");
    QTest::addColumn<QString>("farbe");
    // Centre 200, bar area 210: a full-scale bar is 100 px long.
    QTest::newRow("null: 2 px an der Mitte") << 0.0 << 10.0 << QRectF(200, 9, 2, 12) << QStringLiteral("warnung");
    QTest::newRow("vier Fünftel") << 4.0 << 5.0 << QRectF(200, 9, 80, 12) << QStringLiteral("fehler");
    QTest::newRow("links") << -5.0 << 10.0 << QRectF(150, 9, 50, 12) << QStringLiteral("gut");
    QTest::newRow("genau 2") << 2.0 << 10.0 << QRectF(200, 9, 20, 12) << QStringLiteral("warnung");
    QTest::newRow("genau -2") << -2.0 << 10.0 << QRectF(180, 9, 20, 12) << QStringLiteral("warnung");
  }
  void balken() {
    QFETCH(double, wert);
    QFETCH(double, skala);
    QFETCH(QRectF, rechteck);
    QFETCH(QString, farbe);
    QCOMPARE(diagramme::balken(wert, skala, 200, 210, 0, 30, 1.0), rechteck);
    QCOMPARE(balkenfarbe(wert), farbe);
  }

  void balkenwerte() {
    QCOMPARE(balkenfarbe(-2.01), QStringLiteral("gut"));
    QCOMPARE(balkenfarbe(2.01), QStringLiteral("fehler"));
    // The scale is the largest absolute value, but not less than the chart's minimum: 4 is raised
    // to 5, while −12 outweighs 3 and gives 12.
    QCOMPARE(balkenskala({4.0}, ABWEICHLER.mindestskala), 5.0);
    QCOMPARE(balkenskala({-12.0, 3.0}, BEREICHE.mindestskala), 12.0);
    QCOMPARE(balkentext(11.4), QStringLiteral("+11.4%"));
    QCOMPARE(balkentext(-3.0), QStringLiteral("-3.0%"));
    QCOMPARE(balkentext(0.0), QStringLiteral("+0.0%"));
    QCOMPARE(balkentext(0.25), QStringLiteral("+0.2%"));  // a half goes to the even neighbour
    // 19 characters are cut to 16 plus the ellipsis, while the 18 of the next line stay whole. The
    // umlauts in the third case show that characters are counted, not bytes.
    QCOMPARE(bereich_kurz(QStringLiteral("Garten und Balkon!!")), QStringLiteral("Garten und Balko…"));
    QCOMPARE(bereich_kurz(QStringLiteral("Ölfilter & Zubehör")), QStringLiteral("Ölfilter & Zubehör"));
    QCOMPARE(bereich_kurz(QStringLiteral("Größenänderung-Öle!")), QStringLiteral("Größenänderung-Ö…"));
  }

  // The height less the reserve is shared among the rows in whole pixels and held between 20 and
  // 30: (200 − 20) / 8 = 22.5 gives 22, and (96 − 20) / 1 = 76 gives 30. A negative remainder also
  // ends at 20.
  void zeilenhoehe_data() {
    QTest::addColumn<int>("hoehe");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("zeile");
    QTest::newRow("höchstens 30") << 96 << 20 << 1 << 30;
    QTest::newRow("ganzzahlig") << 200 << 20 << 8 << 22;
    QTest::newRow("mindestens 20") << 100 << 20 << 6 << 20;
    QTest::newRow("kleiner als Reserve") << 10 << 20 << 3 << 20;
  }
  void zeilenhoehe() {
    QFETCH(int, hoehe);
    QFETCH(int, reserve);
    QFETCH(int, anzahl);
    QFETCH(int, zeile);
    QCOMPARE(diagramme::zeilenhoehe(hoehe, reserve, anzahl), zeile);
  }

  void kpi_zahl_data() {
    QTest::addColumn<double>("wert");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << QStringLiteral("0");
    QTest::newRow("999") << 999.0 << QStringLiteral("999");
    QTest::newRow("1234") << 1234.0 << QStringLiteral("1.234");
    QTest::newRow("12345") << 12345.0 << QStringLiteral("12.345");
    QTest::newRow("Millionen") << 1234567.0 << QStringLiteral("1.234.567");
    QTest::newRow("negativ") << -1234.0 << QStringLiteral("-1.234");
    // 2.5 gives 2 and 3.5 gives 4, so halves go to the even neighbour here as well.
    QTest::newRow("halb gerade") << 2.5 << QStringLiteral("2");
    QTest::newRow("halb aufwärts") << 3.5 << QStringLiteral("4");
  }
  void kpi_zahl() {
    QFETCH(double, wert);
    QFETCH(QString, text);
    QCOMPARE(diagramme::kpi_zahl(wert), text);
  }

  // ---- rendering ----

  void segmentbalken_malen() {
    const Farben& f = theme::HELL();
    SegmentBalken chart(f);
    QCOMPARE(chart.minimumHeight(), 84);
    chart.setzen(1, 1, 0);
    QCOMPARE(chart._p, 0.0);
    QImage bild = malen(chart, QSize(400, 84));
    QVERIFY(!hat_farbe(bild, QRect(0, 4, 400, 26), f.gut));  // nothing grown yet
    chart.vollstaendig();
    bild = malen(chart, QSize(400, 84));
    // Two equal counts split the 400 px at x 200. Both probes keep away from the numbers, which
    // stand around x 100 and 300.
    QCOMPARE(farbe_bei(bild, 60, 17), QColor(f.gut));
    QCOMPARE(farbe_bei(bild, 340, 17), QColor(f.warnung));
    QVERIFY(!hat_farbe(bild, QRect(0, 4, 400, 26), f.fehler));
    QVERIFY(!nur_farbe(bild, QRect(90, 8, 20, 18), f.gut));  // the count stands in the segment
    // The legend's three dots, every entry shown even at count 0.
    QCOMPARE(farbe_bei(bild, 4, 46), QColor(f.gut));
    QVERIFY(hat_farbe(bild, QRect(0, 38, 400, 16), f.fehler));

    chart.setzen(11, 189, 0);  // a first segment of exactly 22 px carries no number
    chart.vollstaendig();
    bild = malen(chart, QSize(400, 84));
    QVERIFY(nur_farbe(bild, QRect(5, 10, 12, 14), f.gut));
    // The second segment runs from 22 to 400 px, so its number is centred near x 211, inside this
    // box.
    QVERIFY(!nur_farbe(bild, QRect(200, 8, 30, 18), f.warnung));
  }

  void trendflaeche_malen() {
    const Farben& f = theme::DUNKEL();
    TrendFlaeche chart(f);
    QCOMPARE(chart.minimumHeight(), 150);
    QVERIFY(chart.hasMouseTracking());
    chart.setzen({{QStringLiteral("01.03."), 2, 4.0}, {QStringLiteral("02.03."), 0, std::nullopt},
                  {QStringLiteral("03.03."), 4, 1.0}});
    // The numbers follow from the points: 2 + 0 + 4 = 6 changes, two days above zero, and a
    // weighted mean of (2 · 4 + 4 · 1) / 6 = 2.
    QCOMPARE(chart.toolTip(), QStringLiteral("Die Linie zeigt die Anzahl geänderter Preise pro Tag. "
                                             "6 Änderungen · 2 aktive Tage · Ø 2,00 % je Änderung"));
    // Starts a little right of the plot's left edge at x 38, so that whatever is visible there at
    // the start of the growth does not count.
    const QRect rechts(60, 30, 340, 140);
    QImage bild = malen(chart, QSize(400, 170));
    QVERIFY(!hat_farbe(bild, rechts, f.akzent));  // clipped at the left edge while growing
    QVERIFY(chart._anim_ref);
    QCOMPARE(chart._anim_ref->duration(), 680);
    QCOMPARE(chart._anim_ref->easingCurve().type(), QEasingCurve::OutCubic);
    auslaufen(chart._anim_ref);
    QCOMPARE(chart._p, 1.0);
    bild = malen(chart, QSize(400, 170));
    QVERIFY(hat_farbe(bild, rechts, f.akzent));
    // The last point (count 4 = top) stands at the plot's top right: (38 + 354, 35).
    QCOMPARE(farbe_bei(bild, 392, 35), QColor(f.akzent));

    TrendFlaeche leer(f);
    leer.setzen({});
    leer.vollstaendig();
    QVERIFY(hat_farbe(malen(leer, QSize(400, 170)), QRect(0, 0, 400, 170), f.schrift_zart));
    QVERIFY(!hat_farbe(malen(leer, QSize(400, 170)), QRect(0, 0, 400, 170), f.rand));  // no grid
  }

  void trendflaeche_ein_punkt() {
    const Farben& f = theme::HELL();
    TrendFlaeche chart(f);
    chart.setzen({{QStringLiteral("01.03."), 3, std::nullopt}});
    chart.vollstaendig();
    const QImage bild = malen(chart, QSize(400, 170));
    // The dot stands in the middle of the plot width: x = 38 + 354 / 2.
    QCOMPARE(farbe_bei(bild, 215, 35), QColor(f.akzent));
    // Nothing in the pure accent colour lies left of the dot: a single point has no line leading
    // to it.
    QVERIFY(!hat_farbe(bild, QRect(38, 36, 150, 90), f.akzent));
  }

  void schweben() {
    TrendFlaeche chart(theme::HELL());
    chart.setzen({{QStringLiteral("01.03."), 4, 2.5}, {QStringLiteral("02.03."), 0, 7.0},
                  {QStringLiteral("<b>03.03.</b>"), 1, std::nullopt}});
    chart.vollstaendig();
    // This size gives the plot (38, 35, 200, 100) again, so the three points stand at x 38, 138
    // and 238.
    chart.resize(246, 169);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // Paints at once, so that the plot area the next line asks for has been set before the first
    // mouse move.
    chart.repaint();
    QVERIFY(chart._flaeche);
    // The event goes straight to the chart and is handled before sendEvent returns, so the tooltip
    // can be read on the next line and the real cursor plays no part.
    const auto bewegen = [&](QPointF stelle) {
      QMouseEvent e(QEvent::MouseMove, stelle, chart.mapToGlobal(stelle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&chart, &e);
    };
    bewegen(QPointF(88, 60));
    QCOMPARE(QToolTip::text(), QStringLiteral("01.03.: 4 Preisänderungen · Ø 2,50 %"));
    bewegen(QPointF(138, 60));  // a percent on a day without change is not shown
    QCOMPARE(QToolTip::text(), QStringLiteral("02.03.: 0 Preisänderungen"));
    bewegen(QPointF(188, 60));  // a label from data never turns into markup
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;03.03.&lt;/b&gt;: 1 Preisänderungen")));
    bewegen(QPointF(10, 60));
    // QToolTip hides with a short delay, so this has to wait and not check once.
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  void preisindex_malen() {
    const Farben& f = theme::HELL();
    PreisindexTrend chart(f);
    QCOMPARE(chart.minimumHeight(), 190);
    chart.setzen({{QStringLiteral("Standard"), {{QStringLiteral("2026-03-01"), 100}, {QStringLiteral("2026-03-05"), 110}}},
                  {QStringLiteral("leer"), {}},
                  {QStringLiteral("Region <b>Süd</b>"), {{QStringLiteral("2026-03-03"), 95}}}});
    // The series without points is dropped, leaving two of the three.
    QCOMPARE(chart.reihen.size(), size_t(2));
    const QString tipp = chart.toolTip();
    QVERIFY(tipp.contains(QStringLiteral("Index 100 entspricht dem Preis zu Beginn des Zeitraums. ")));
    QVERIFY(tipp.contains(QStringLiteral("Standard: 110,00 (+10.0\u00a0%)")));
    QVERIFY(tipp.contains(QStringLiteral("Region &lt;b&gt;Süd&lt;/b&gt;: 95,00 (-5.0\u00a0%)")));
    // Range 95 − 2.25 … 110 + 2.25 over h 132; days 01., 03., 05. over b 446.
    const auto y_von = [](double v) { return 28 + 132 - (v - 92.75) / 19.5 * 132; };
    QImage bild = malen(chart, QSize(500, 190));
    // End dots stand from the start; the lines grow from the left.
    QCOMPARE(farbe_bei(bild, 488, int(y_von(110))), QColor(f.akzent));
    QCOMPARE(farbe_bei(bild, 265, int(y_von(95))), QColor(f.warnung));
    // The box ends well before the end dot at x 488, so accent colour inside it can only come from
    // the line.
    QVERIFY(!hat_farbe(bild, QRect(100, 40, 300, 110), f.akzent));
    chart.vollstaendig();
    bild = malen(chart, QSize(500, 190));
    QVERIFY(hat_farbe(bild, QRect(100, 40, 300, 110), f.akzent));

    PreisindexTrend leer(f);
    // A chart holding only empty series has to behave like one without data: no series kept, no
    // tooltip, no grid.
    leer.setzen({{QStringLiteral("Standard"), {}}});
    QVERIFY(leer.reihen.empty());
    QVERIFY(leer.toolTip().isEmpty());
    leer.vollstaendig();
    QVERIFY(!hat_farbe(malen(leer, QSize(500, 190)), QRect(0, 0, 500, 190), f.rand));
  }

  void preisindex_ein_tag() {
    const Farben& f = theme::HELL();
    PreisindexTrend chart(f);
    chart.setzen({{QStringLiteral("Standard"), {{QStringLiteral("2026-03-01"), 100}}}});
    chart.vollstaendig();
    const QImage bild = malen(chart, QSize(500, 190));
    // A single day stands in the middle of the width, 42 + 446 / 2, and the value 100 in the
    // middle of the range 99 to 101, hence 28 + 132 / 2.
    QCOMPARE(farbe_bei(bild, 42 + 223, 28 + 66), QColor(f.akzent));
  }

  void divergenz_malen() {
    const Farben& f = theme::HELL();
    BereicheBalken chart(f);
    QCOMPARE(chart.minimumHeight(), 58);
    QCOMPARE(chart.sizeHint(), QSize(420, 44));
    std::vector<Bereichsposition> daten(14);
    const double werte[] = {-5.0, 0.0, 8.0};
    for (int i = 0; i < 14; ++i) {
      daten[i].bereich = QStringLiteral("B%1").arg(i);
      // Only the first three entries get a percent; the others still count as rows in the size
      // hint checked below.
      daten[i].abstand_prozent = i < 3 ? std::optional<double>(werte[i]) : std::nullopt;
    }
    chart.setzen(daten);
    QCOMPARE(chart.sizeHint(), QSize(420, 12 + 12 * 26 + 6));  // twelve kept
    chart.setzen({daten.begin(), daten.begin() + 3});
    QCOMPARE(chart.sizeHint(), QSize(420, 96));
    chart.vollstaendig();
    // Width 420: bar area 238, centre 249; rows of 30 px from y 10; scale 10 → 114 px at full.
    const QImage bild = malen(chart, QSize(420, 110));
    // −5 on a scale of 10 is 57 px to the left of the centre, so 30 px lies safely inside the bar.
    // The rows are (110 − 20) / 3 = 30 px high, which puts their middles at y 25, 55 and 85.
    QCOMPARE(farbe_bei(bild, 249 - 30, 25), QColor(f.gut));
    QCOMPARE(farbe_bei(bild, 250, 55), QColor(f.warnung));
    QCOMPARE(farbe_bei(bild, 249 + 60, 85), QColor(f.fehler));
    QVERIFY(!hat_farbe(bild, QRect(249 + 95, 80, 20, 10), f.fehler));  // 8 of 10 ends at 91 px

    TopAbweichler top(f);
    std::vector<Marktpositionsdetail> details(12);
    top.setzen(details);
    // Of the twelve entries ten are kept, and the hint has room for exactly those.
    QCOMPARE(top.sizeHint(), QSize(460, 8 + 10 * 26 + 6));
    details.resize(1);
    details[0].abstand_prozent = 4.0;
    top.setzen(details);
    top.vollstaendig();
    // Width 460: bar area 234, centre 289; largest 4 % on a scale of 5 fills four fifths: 89.6 px.
    const QImage oben = malen(top, QSize(460, 58));
    QCOMPARE(farbe_bei(oben, 289 + 85, 21), QColor(f.fehler));
    // The box begins 92 px from the centre, just past the bar's end at 89.6 px, so a bar drawn at
    // full scale would be caught.
    QVERIFY(!hat_farbe(oben, QRect(289 + 92, 16, 15, 10), f.fehler));

    TopAbweichler leer(f);
    leer.setzen({});
    leer.vollstaendig();
    const QImage leer_bild = malen(leer, QSize(460, 58));
    QVERIFY(hat_farbe(leer_bild, QRect(0, 0, 460, 58), f.schrift_zart));
    QVERIFY(!hat_farbe(leer_bild, QRect(0, 0, 460, 58), f.rand_stark));  // no centre line
  }

  void kpi() {
    const Farben& f = theme::HELL();
    // With neither a formatter nor a colour given, the tile takes the text colour of the theme
    // passed in and counts up from 0 to the grouped number.
    KpiInhalt zahl(1234, QStringLiteral("Artikel"), {}, {}, &f);
    QCOMPARE(zahl.zahl->text(), QStringLiteral("0"));
    QCOMPARE(zahl.beschriftung->text(), QStringLiteral("Artikel"));
    QVERIFY(zahl.zahl->styleSheet().contains(f.schrift));
    auslaufen(zahl._anim_ref);
    QCOMPARE(zahl.zahl->text(), QStringLiteral("1.234"));

    // A formatter of its own replaces the grouping and is applied to the running value, ending at
    // 0.5 · 100 = 50. The explicit colour works without a theme.
    KpiInhalt bruch(0.5, {}, [](double v) { return QString::number(v * 100) + u'%'; }, QStringLiteral("#123456"));
    QVERIFY(bruch.zahl->styleSheet().contains(QStringLiteral("#123456")));
    auslaufen(bruch._anim_ref);
    QCOMPARE(bruch.zahl->text(), QStringLiteral("50%"));

    KpiInhalt text(QStringLiteral("7 / 9"), QStringLiteral("Händler"));
    QCOMPARE(text.zahl->text(), QStringLiteral("7 / 9"));
    // Ready-made text has nothing to count up, so no animation is created and the text is there at
    // once.
    QVERIFY(!text._anim_ref);
    QVERIFY(text.zahl->styleSheet().contains(QStringLiteral("#000000")));
    // Plain text format keeps markup in a value from being interpreted.
    QCOMPARE(text.zahl->textFormat(), Qt::PlainText);
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDiagramme)
#include "test_diagramme.moc"

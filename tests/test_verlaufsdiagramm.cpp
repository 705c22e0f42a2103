// The price-history chart: value range, dots and rings as painted pixels, colours and the
// legend of every series, the tooltip of the hovered point, mouse handling, theme switch, and
// the range line below the chart.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <set>

#include "db.h"
#include "theme.h"
#include "verlaufsdiagramm.h"

// Registers both types with Qt's metatype system so that they can be columns of the data tables,
// filled by newRow and read back by QFETCH. The macro has to stand at global scope, so it comes
// before the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::vector<double>)

using namespace Qt::StringLiterals;

namespace {

// Used for expected texts with characters such as ▲, ø or ü: the bytes of the narrow literal are
// decoded as UTF-8.
QString u8(const char* text) { return QString::fromUtf8(text); }

// Expected tooltip texts spell this moment out as 01.03.2026 14:05, and the second point of a
// series as 02.03.2026, so changing it means changing those strings as well.
const QDateTime BEGINN(QDate(2026, 3, 1), QTime(14, 5, 0));

// A series with one point per day from BEGINN on.
Preisreihe reihe(const std::vector<double>& preise) {
  // The last two fields of a point are the promotion mark and the tier price. Both start unset,
  // and tests that need them set them afterwards by index.
  Preisreihe punkte;
  for (std::size_t i = 0; i < preise.size(); ++i) punkte.push_back({BEGINN.addDays(qint64(i)), preise[i], false, {}});
  return punkte;
}

// Renders the widget without showing it, into an image of its own size, so widget coordinates and
// image pixels match one to one. Painting is also what fills schwebepunkte(), so a test has to
// call this after setzen() and before it reads hover points, even when it ignores the returned
// image.
QImage malen(Verlaufsdiagramm& diagramm) {
  QImage bild(diagramm.size(), QImage::Format_ARGB32);
  bild.fill(Qt::transparent);
  diagramm.render(&bild);
  return bild;
}

// The pixel whose area lies `dy` px below (negative: above) a painted point.
QColor pixel(const QImage& bild, const QPointF& stelle, double dy) {
  // Rounding down picks the pixel that contains the position: for a point at y = 140 and dy = -7.2
  // the sum is 132.8, so row 132 is read, which covers the distance from 7 to 8 px above the
  // point.
  return bild.pixelColor(int(std::floor(stelle.x())), int(std::floor(stelle.y() + dy)));
}

// Compares channel by channel and ignores alpha. The wide default tolerance leaves room for pixels
// whose colour is blended with the background at the edge of a stroke.
bool nah(const QColor& a, const QColor& b, int toleranz = 40) {
  return std::abs(a.red() - b.red()) <= toleranz && std::abs(a.green() - b.green()) <= toleranz &&
         std::abs(a.blue() - b.blue()) <= toleranz;
}

// Stops at the first match, so one pixel is enough. The default tolerance is tighter than that of
// nah() because a whole image is searched and similar colours elsewhere would otherwise count.
bool farbe_im_bild(const QImage& bild, const QColor& farbe, int toleranz = 12) {
  for (int y = 0; y < bild.height(); ++y)
    for (int x = 0; x < bild.width(); ++x)
      if (nah(bild.pixelColor(x, y), farbe, toleranz)) return true;
  return false;
}

// Reads the table directly and does not wrap around, so callers reduce the index themselves, as in
// n % 8.
QColor linienfarbe(int n) { return QColor(QString::fromLatin1(verlaufsdiagramm::LINIENFARBEN[n])); }

// Collects the names that own at least one hover point. The set removes the repeats from series
// with several points and makes the result independent of drawing order.
std::set<QString> gezeichnete_reihen(const Verlaufsdiagramm& diagramm) {
  std::set<QString> namen;
  for (const Schwebepunkt& punkt : diagramm.schwebepunkte()) namen.insert(punkt.reihe);
  return namen;
}

}  // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name without being a test itself. Tests that need a chart build their
// own, so no state passes from one to the next. The usual order inside a test is resize, setzen,
// malen, then checks on pixels, hover points or tooltip text.
class TestVerlaufsdiagramm : public QObject {
  Q_OBJECT

 private slots:
  void ausgangszustand_und_leere_daten();
  void wertebereich_data();
  void wertebereich();
  void flache_reihe_liegt_in_der_mitte();
  void eigener_preis_weit_unten_bleibt_im_plot();
  void punkte_nur_bis_60_data();
  void punkte_nur_bis_60();
  void ringe_fuer_staffel_und_aktion();
  void neunte_reihe_beginnt_die_farben_neu();
  void jede_reihe_mit_legende_data();
  void jede_reihe_mit_legende();
  void einzelner_punkt();
  void gleiche_stelle_zeigt_spaetere_reihe();
  void hinweis_data();
  void hinweis();
  void mausbewegung_und_verlassen();
  void setzen_vergisst_die_punkte();
  void farbwechsel();
  void spanne_einzeln_data();
  void spanne_einzeln();
  void spanne_gruppe();
};

void TestVerlaufsdiagramm::ausgangszustand_und_leere_daten() {
  Verlaufsdiagramm diagramm;
  QCOMPARE(diagramm.minimumHeight(), 160);
  QVERIFY(diagramm.hasMouseTracking());
  QVERIFY(diagramm.toolTip().isEmpty());

  // Series without points are dropped; no map at all counts as empty.
  diagramm.setzen(Preisreihen{{u"leer.de"_s, {}}, {u"voll.de"_s, reihe({1.0})}}, 2.0);
  QCOMPARE(diagramm.daten().size(), std::size_t(1));
  QVERIFY(diagramm.daten().count(u"voll.de"_s));
  QCOMPARE(diagramm.eigener_preis(), std::optional<double>(2.0));

  // Leaving out the second argument also clears the own price: the 2.0 set before must not survive
  // the new call.
  diagramm.setzen(std::nullopt);
  QVERIFY(diagramm.daten().empty());
  QVERIFY(!diagramm.eigener_preis());

  // An empty chart must still paint. The tooltip is then queried at (200, 100), the middle of the
  // widget, where it has to stay empty.
  diagramm.resize(400, 200);
  const QImage bild = malen(diagramm);
  QVERIFY(diagramm.schwebepunkte().empty());
  // Default background without a palette, and the hint text in the quiet colour.
  QCOMPARE(bild.pixelColor(2, 2), QColor(u"#FFFFFF"_s));
  QVERIFY(farbe_im_bild(bild, QColor(u"#5B6B8C"_s), 30));
  QVERIFY(diagramm.hinweis_bei(QPointF(200, 100)).isEmpty());
}

// The rows pin down two rules. The range gets a margin of 12 % of its span at both ends: 3.00 to
// 4.00 becomes 2.88 to 4.12. A nearly flat series is first widened by 0.50 each way: 4.99 becomes
// 4.49 to 5.49, and the margin of 0.12 then gives 4.37 to 5.61. A difference of 0.005 still counts
// as flat, which gives 4.49 to 5.495 and a margin of 0.1206.
void TestVerlaufsdiagramm::wertebereich_data() {
  QTest::addColumn<std::vector<double>>("preise");
  QTest::addColumn<std::optional<double>>("eigen");
  QTest::addColumn<double>("tief");
  QTest::addColumn<double>("hoch");
  QTest::newRow("flach 4,99") << std::vector<double>{4.99, 4.99, 4.99} << std::optional<double>() << 4.37 << 5.61;
  QTest::newRow("fast flach") << std::vector<double>{4.99, 4.995} << std::optional<double>() << 4.3694 << 5.6156;
  QTest::newRow("steigend") << std::vector<double>{3.0, 4.0} << std::optional<double>() << 2.88 << 4.12;
  // The own price takes part in the range like a series value: 2.00 to 12.00 spans 10, so the
  // margin is 1.20 and the range runs from 0.80 to 13.20.
  QTest::newRow("eigener VK weit unten") << std::vector<double>{10.0, 12.0} << std::optional<double>(2.0) << 0.8
                                        << 13.2;
  QTest::newRow("eigener VK gleich der flachen Reihe")
      << std::vector<double>{5.0} << std::optional<double>(5.0) << 4.38 << 5.62;
}

void TestVerlaufsdiagramm::wertebereich() {
  QFETCH(std::vector<double>, preise);
  QFETCH(std::optional<double>, eigen);
  QFETCH(double, tief);
  QFETCH(double, hoch);
  const auto bereich = verlaufsdiagramm::wertebereich({{u"a"_s, reihe(preise)}}, eigen);
  QVERIFY(bereich);
  // The bounds come out of floating-point sums, so they are compared with a small tolerance. On
  // failure the value is printed with 17 digits, enough to see the exact double.
  QVERIFY2(std::abs(bereich->first - tief) < 1e-9, qPrintable(QString::number(bereich->first, 'g', 17)));
  QVERIFY2(std::abs(bereich->second - hoch) < 1e-9, qPrintable(QString::number(bereich->second, 'g', 17)));
}

void TestVerlaufsdiagramm::flache_reihe_liegt_in_der_mitte() {
  // Without a series there is no range, even though an own price is given.
  QVERIFY(!verlaufsdiagramm::wertebereich({}, 3.0));

  Verlaufsdiagramm diagramm;
  diagramm.resize(600, 300);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({4.99, 4.99, 4.99})}});
  malen(diagramm);
  const QRectF plot = diagramm.plotflaeche();
  // The margins around the plot are 62 px left, 20 top, 14 right and 40 bottom. At 600 x 300 that
  // leaves 524 x 240, with the vertical centre at y = 140, where the flat series has to lie.
  QCOMPARE(plot, QRectF(62, 20, 600 - 62 - 14, 300 - 20 - 40));
  QCOMPARE(diagramm.schwebepunkte().size(), std::size_t(3));
  for (const Schwebepunkt& punkt : diagramm.schwebepunkte()) QVERIFY(std::abs(punkt.stelle.y() - plot.center().y()) < 1e-6);
  // Earliest time at the left edge, latest at the right.
  QCOMPARE(diagramm.schwebepunkte().front().stelle.x(), plot.left());
  QCOMPARE(diagramm.schwebepunkte().back().stelle.x(), plot.right());
}

void TestVerlaufsdiagramm::eigener_preis_weit_unten_bleibt_im_plot() {
  Verlaufsdiagramm diagramm;
  diagramm.resize(600, 300);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({10.0, 12.0})}}, 2.0);
  const QImage bild = malen(diagramm);
  const QRectF plot = diagramm.plotflaeche();
  // 2.00 in the range 0.80 … 13.20: the dashed line lies inside the plot, near its bottom.
  const double y = plot.bottom() - (2.0 - 0.8) / 12.4 * plot.height();
  QVERIFY(y > plot.top() && y < plot.bottom());
  const QColor leise(u"#5B6B8C"_s);
  int treffer = 0;
  // Counts matching pixels along the single row 236, starting 140 px right of the plot's left
  // edge. The line is dashed, so its gaps do not match, and the test asks for more than 50 hits in
  // 384 columns instead of a full row.
  for (int x = int(plot.left()) + 140; x < int(plot.right()); ++x)
    if (nah(bild.pixelColor(x, int(std::floor(y))), leise, 50)) ++treffer;
  QVERIFY2(treffer > 50, qPrintable(QString::number(treffer)));
}

// The two rows sit on either side of the limit: 60 points are still drawn with dots, 61 as a bare
// line.
void TestVerlaufsdiagramm::punkte_nur_bis_60_data() {
  QTest::addColumn<int>("anzahl");
  QTest::addColumn<bool>("punkte");
  QTest::newRow("60 mit Punkten") << 60 << true;
  QTest::newRow("61 nur Linie") << 61 << false;
}

void TestVerlaufsdiagramm::punkte_nur_bis_60() {
  QFETCH(int, anzahl);
  QFETCH(bool, punkte);
  // Equal prices give a horizontal line, so the pixels straight above a point belong to its dot,
  // its rings or the background, and not to a rising or falling line.
  Preisreihe punkte_reihe = reihe(std::vector<double>(std::size_t(anzahl), 5.0));
  // Tier and promotion marks on a point: their rings follow the dot rule too.
  punkte_reihe[20].staffel = 5.0;
  punkte_reihe[20].aktion = true;
  Verlaufsdiagramm diagramm(nullptr, theme::HELL());
  diagramm.resize(900, 300);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, punkte_reihe}});
  const QImage bild = malen(diagramm);
  // Every point still counts for hovering.
  QCOMPARE(diagramm.schwebepunkte().size(), std::size_t(anzahl));

  const QColor grund(theme::HELL().flaeche);
  const QColor farbe = linienfarbe(0);
  // 2 px above a point of the flat line: inside the dot, outside the 2.2 px line.
  const QPointF mitte = diagramm.schwebepunkte()[30].stelle;
  QVERIFY(nah(pixel(bild, mitte, 0), farbe));
  QVERIFY(nah(pixel(bild, mitte, -2), punkte ? farbe : grund));
  const QPointF markiert = diagramm.schwebepunkte()[20].stelle;
  // The tier ring is looked for 5 px above the point and the promotion ring about 7 px above it.
  // With 61 points both places have to show the background.
  QVERIFY(nah(pixel(bild, markiert, -5), punkte ? QColor(u"#1976d2"_s) : grund));
  QVERIFY(nah(pixel(bild, markiert, -7.2), punkte ? QColor(u"#e08600"_s) : grund));
}

void TestVerlaufsdiagramm::ringe_fuer_staffel_und_aktion() {
  // The four points cover the four combinations of marks: both, tier only, promotion only and
  // none. The prices are equal so that the line stays clear of the pixels sampled above and below.
  Preisreihe punkte = reihe({6.49, 6.49, 6.49, 6.49});
  punkte[0].staffel = 6.49;
  punkte[0].aktion = true;
  punkte[1].staffel = 6.49;
  punkte[2].aktion = true;
  Verlaufsdiagramm diagramm(nullptr, theme::HELL());
  diagramm.resize(700, 300);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, punkte}});
  const QImage bild = malen(diagramm);
  const QColor blau(u"#1976d2"_s), orange(u"#e08600"_s), grund(theme::HELL().flaeche);
  const auto& p = diagramm.schwebepunkte();
  QCOMPARE(p.size(), std::size_t(4));

  // The expected colours 5 px and 7.2 px above the point with index punkt.
  struct Fall {
    int punkt;
    QColor bei_5, bei_7;
  };
  const Fall faelle[] = {
      {0, blau, orange},   // both: tier ring inside the promotion ring
      {1, blau, grund},    // tier only
      {2, orange, grund},  // promotion only, at the inner radius
      {3, grund, grund},   // plain dot
  };
  for (const Fall& fall : faelle) {
    const QPointF stelle = p[std::size_t(fall.punkt)].stelle;
    QVERIFY2(nah(pixel(bild, stelle, -5), fall.bei_5), qPrintable(QString::number(fall.punkt)));
    QVERIFY2(nah(pixel(bild, stelle, -7.2), fall.bei_7), qPrintable(QString::number(fall.punkt)));
    // Below the point as well: rings, not arcs.
    QVERIFY2(nah(pixel(bild, stelle, 5), fall.bei_5), qPrintable(QString::number(fall.punkt)));
  }
}

void TestVerlaufsdiagramm::neunte_reihe_beginnt_die_farben_neu() {
  Preisreihen daten;
  // The map sorts by name, and with single digits r1 to r9 sort in numerical order. The number in
  // the name minus one is therefore the index of the series, which the colour check below relies
  // on.
  for (int i = 1; i <= 9; ++i) daten[u"r"_s + QString::number(i)] = reihe({double(i), double(i) + 0.5});
  Verlaufsdiagramm diagramm;
  diagramm.resize(1600, 300);
  diagramm.setzen(daten);
  malen(diagramm);
  QCOMPARE(gezeichnete_reihen(diagramm).size(), std::size_t(9));
  for (const Schwebepunkt& punkt : diagramm.schwebepunkte()) {
    // Cuts off the letter and turns the number into an index: r9 gives 8, and 8 % 8 = 0, so the
    // ninth series has the colour of the first.
    const int n = punkt.reihe.mid(1).toInt() - 1;
    QCOMPARE(punkt.farbe, linienfarbe(n % 8));
  }
  // Colours repeat from index 8 on, so the line style has to tell the ninth series from the first:
  // same colour, but dotted instead of solid.
  const QPen neunter = verlaufsdiagramm::linienstift(8);
  QCOMPARE(neunter.color(), linienfarbe(0));
  QCOMPARE(neunter.style(), Qt::DotLine);
  QCOMPARE(neunter.widthF(), 2.2);
  QCOMPARE(verlaufsdiagramm::linienstift(0).style(), Qt::SolidLine);
  QCOMPARE(verlaufsdiagramm::linienstift(5).style(), Qt::SolidLine);
  QCOMPARE(verlaufsdiagramm::linienstift(5).color(), linienfarbe(5));
}

void TestVerlaufsdiagramm::jede_reihe_mit_legende_data() {
  // Eighty wide letters cannot fit into a widget 600 px wide in one line, which forces the legend
  // to elide the name.
  const QString lang = u"W"_s.repeated(80);
  QTest::addColumn<QStringList>("namen");
  QTest::addColumn<QSize>("groesse");
  QTest::newRow("kurze Namen") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QSize(600, 300);
  QTest::newRow("erster Name lang") << QStringList{u"a"_s + lang, u"b"_s, u"c"_s} << QSize(600, 300);
  QTest::newRow("zweiter Name lang") << QStringList{u"a"_s, u"b"_s + lang, u"c"_s} << QSize(600, 300);
  // Four shops in the details pane's width: the legend needs more than one row.
  QTest::newRow("vier Händler, schmal") << QStringList{u"www.drogerie-nord.de"_s, u"www.grossmarkt-lumen.de"_s,
                                                         u"shop.beispielhandel.de"_s, u"www.preiswert24.de"_s}
                                         << QSize(320, 220);
  // More names than rows fit: columns of equal width, names elided.
  QStringList viele;
  // The number is padded to two digits, 00 to 11, so that sorting by text keeps the numerical
  // order.
  for (int i = 0; i < 12; ++i) viele << u"haendler-mit-sehr-langem-namen-%1.de"_s.arg(i, 2, 10, QLatin1Char('0'));
  QTest::newRow("zwölf lange Namen, niedrig") << viele << QSize(400, 190);
}

// Every series is drawn, can be hovered and has its legend entry, which stays inside the
// widget and clear of the others and of the plot; a name that does not fit is elided.
void TestVerlaufsdiagramm::jede_reihe_mit_legende() {
  QFETCH(QStringList, namen);
  QFETCH(QSize, groesse);
  Preisreihen daten;
  // Each series starts 0.30 higher and ends 0.10 lower than the one before, so the lines do not
  // cover each other completely and each colour stays visible in the plot.
  for (qsizetype i = 0; i < namen.size(); ++i) daten[namen[i]] = reihe({9.0 + 0.3 * double(i), 8.49 - 0.1 * double(i)});
  daten[namen.back()] = reihe({8.49, 7.99});
  Verlaufsdiagramm diagramm;
  diagramm.resize(groesse);
  diagramm.setzen(daten);
  const QImage bild = malen(diagramm);

  QCOMPARE(gezeichnete_reihen(diagramm), std::set<QString>(namen.begin(), namen.end()));
  // Each colour in the plot itself, not only in the legend's pen sample.
  const QImage plot = bild.copy(diagramm.plotflaeche().toAlignedRect());
  // Only eight colours exist, so with twelve series the check ends at index 7; later series reuse
  // colours already found.
  for (int n = 0; n < std::min<int>(8, int(namen.size())); ++n)
    QVERIFY2(farbe_im_bild(plot, linienfarbe(n)), qPrintable(u"Reihe %1 fehlt im Bild"_s.arg(n)));

  const std::vector<Legendenfeld>& legende = diagramm.legende();
  QCOMPARE(legende.size(), std::size_t(namen.size()));
  // The legend follows the map's order, sorted by name, while the row with four shops lists them
  // unsorted. Sorting a copy lets entry i be compared with name i.
  QStringList sortiert = namen;
  sortiert.sort();
  const QRectF flaeche(QPointF(0, 0), QSizeF(groesse));
  for (std::size_t i = 0; i < legende.size(); ++i) {
    const Legendenfeld& feld = legende[i];
    const QString& voll = sortiert[qsizetype(i)];
    // Accepts either the full name or a shortened one: without its closing ellipsis, the rest must
    // be the beginning of the full name.
    QVERIFY2(feld.name == voll || (feld.name.endsWith(u"…"_s) && voll.startsWith(feld.name.chopped(1))),
             qPrintable(feld.name));
    QVERIFY2(flaeche.contains(feld.rect), qPrintable(feld.name));
    QVERIFY(feld.rect.top() > diagramm.plotflaeche().bottom());
    // Comparing each entry only with later ones covers every pair once. Entries that merely touch
    // at an edge do not count as intersecting.
    for (std::size_t j = i + 1; j < legende.size(); ++j) QVERIFY(!feld.rect.intersects(legende[j].rect));
  }
}

void TestVerlaufsdiagramm::einzelner_punkt() {
  Verlaufsdiagramm diagramm;
  diagramm.resize(500, 240);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({3.5})}});
  malen(diagramm);
  QCOMPARE(diagramm.schwebepunkte().size(), std::size_t(1));
  const Schwebepunkt& punkt = diagramm.schwebepunkte().front();
  // With one point there is no time span to scale by; the point is placed at the left edge, and it
  // has no previous price.
  QCOMPARE(punkt.stelle.x(), diagramm.plotflaeche().left());
  QVERIFY(!punkt.vorher);
  // The offset (3, 4) is 5 px away and within reach. As there is no previous price, the text ends
  // after the price, without a line about the change.
  QCOMPARE(diagramm.hinweis_bei(punkt.stelle + QPointF(3, 4)), u"<b>shop.de</b><br>01.03.2026  14:05<br><b>3,50</b>"_s);
  // 11 px is the reach; just beyond it nothing is hovered.
  QVERIFY(!diagramm.hinweis_bei(punkt.stelle + QPointF(11, 0)).isEmpty());
  // The distance is measured in a straight line, not per axis: (8, 8) is about 11.3 px away and so
  // out of reach, although each offset alone is below 11.
  QVERIFY(diagramm.hinweis_bei(punkt.stelle + QPointF(8, 8)).isEmpty());
}

void TestVerlaufsdiagramm::gleiche_stelle_zeigt_spaetere_reihe() {
  Verlaufsdiagramm diagramm;
  diagramm.resize(500, 240);
  // The map puts a.de before b.de whatever the order here, so p[0] and p[1] belong to a.de, p[2]
  // and p[3] to b.de. Equal values make p[0] and p[2] coincide, and the series drawn later has to
  // win the tie.
  diagramm.setzen(Preisreihen{{u"b.de"_s, reihe({4.0, 5.0})}, {u"a.de"_s, reihe({4.0, 5.0})}});
  malen(diagramm);
  const auto& p = diagramm.schwebepunkte();
  QCOMPARE(p.size(), std::size_t(4));
  QCOMPARE(p[0].stelle, p[2].stelle);
  QVERIFY(diagramm.hinweis_bei(p[0].stelle).startsWith(u"<b>b.de</b><br>"_s));
  // A point that is strictly closer still wins over a later series.
  QVERIFY(diagramm.hinweis_bei(p[3].stelle).startsWith(u"<b>b.de</b><br>02.03.2026"_s));
}

// Each row gives a previous and a current price and the lines expected below the name and time.
// Prices use a decimal comma and a point for thousands, while the percentage keeps a decimal
// point: from 5.00 to 5.27 is 0.27 / 5.00, shown as +5.4 %.
void TestVerlaufsdiagramm::hinweis_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<double>("vorher");
  QTest::addColumn<double>("preis");
  QTest::addColumn<bool>("aktion");
  QTest::addColumn<bool>("staffel");
  QTest::addColumn<std::optional<double>>("eigen");
  QTest::addColumn<QString>("zeilen");  // after the name and time lines

  const std::optional<double> ohne;
  QTest::newRow("Anstieg, teurer") << u"s"_s << 5.0 << 5.27 << false << false << std::optional<double>(5.0)
                                   << u8("<b>5,27</b><br>▲ 0,27 (+5.4 %) gegenüber 5,00<br>0,27 teurer als eigener VK");
  QTest::newRow("Rückgang, günstiger") << u"s"_s << 10.0 << 9.47 << false << false << std::optional<double>(12.0)
                                       << u8("<b>9,47</b><br>▼ 0,53 (-5.3 %) gegenüber 10,00<br>2,53 günstiger als eigener VK");
  QTest::newRow("unverändert, gleich VK") << u"s"_s << 4.99 << 4.99 << false << false << std::optional<double>(4.99)
                                          << u8("<b>4,99</b><br>unverändert<br>entspricht dem eigenen VK");
  QTest::newRow("Tausender") << u"s"_s << 1234.5 << 1300.0 << false << false << ohne
                             << u8("<b>1.300,00</b><br>▲ 65,50 (+5.3 %) gegenüber 1.234,50");
  // A share of a previous price of 0 would mean dividing by zero, so only the absolute change is
  // shown.
  QTest::newRow("Vorpreis 0 ohne Anteil") << u"s"_s << 0.0 << 2.5 << false << false << ohne
                                          << u8("<b>2,50</b><br>▲ 2,50 gegenüber 0,00");
  QTest::newRow("Staffel und Aktion") << u"s"_s << 6.99 << 6.49 << true << true << ohne
                                      << u8("<b>6,49</b>  · Staffelpreis · Aktion<br>▼ 0,50 (-7.2 %) gegenüber 6,99");
  QTest::newRow("nur Aktion") << u"s"_s << 6.49 << 6.49 << true << false << ohne
                              << u8("<b>6,49</b>  · Aktion<br>unverändert");
  QTest::newRow("Name maskiert") << u8("<i>Müller & Co</i>") << 1.0 << 1.0 << false << false << ohne
                                 << u8("<b>1,00</b><br>unverändert");
}

void TestVerlaufsdiagramm::hinweis() {
  QFETCH(QString, name);
  QFETCH(double, vorher);
  QFETCH(double, preis);
  QFETCH(bool, aktion);
  QFETCH(bool, staffel);
  QFETCH(std::optional<double>, eigen);
  QFETCH(QString, zeilen);
  Preisreihe punkte = reihe({vorher});
  // The second point lies at 09:30:59 while the expected text says 09:30: seconds are cut off, not
  // rounded up.
  punkte.push_back({QDateTime(QDate(2026, 3, 2), QTime(9, 30, 59)), preis, aktion,
                    staffel ? std::optional<double>(preis) : std::nullopt});
  Verlaufsdiagramm diagramm;
  diagramm.resize(600, 260);
  diagramm.setzen(Preisreihen{{name, punkte}}, eigen);
  malen(diagramm);
  const QPointF stelle = diagramm.schwebepunkte().back().stelle;
  // The name goes into rich text, so it has to appear escaped; otherwise the <i> in the last row
  // would act as markup. The offset of about 2.8 px shows that the point need not be hit exactly.
  QCOMPARE(diagramm.hinweis_bei(stelle + QPointF(-2, 2)),
           u"<b>"_s + name.toHtmlEscaped() + u"</b><br>02.03.2026  09:30<br>"_s + zeilen);
}

void TestVerlaufsdiagramm::mausbewegung_und_verlassen() {
  Verlaufsdiagramm diagramm;
  diagramm.resize(500, 240);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({3.0, 4.0})}});
  malen(diagramm);
  const QPointF stelle = diagramm.schwebepunkte().back().stelle;

  // Delivers a mouse move straight to the widget. sendEvent returns only after the event is
  // handled, so cursor and tooltip can be checked right after the call.
  auto bewegen = [&](const QPointF& wohin) {
    QMouseEvent ereignis(QEvent::MouseMove, wohin, diagramm.mapToGlobal(wohin), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(&diagramm, &ereignis);
  };
  bewegen(stelle);
  QCOMPARE(diagramm.cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(diagramm.angezeigter_hinweis(), diagramm.hinweis_bei(stelle));
  QVERIFY(diagramm.angezeigter_hinweis().contains(u8("▲ 1,00 (+33.3 %) gegenüber 3,00")));

  // (5, 5) lies in the margin left of and above the plot, more than 11 px from either point, so
  // cursor and tooltip have to be reset.
  bewegen(QPointF(5, 5));
  QCOMPARE(diagramm.cursor().shape(), Qt::ArrowCursor);
  QVERIFY(diagramm.angezeigter_hinweis().isEmpty());

  bewegen(stelle);
  QVERIFY(!diagramm.angezeigter_hinweis().isEmpty());
  // The pointer can leave the widget directly from a point, without a further move event, so
  // leaving has to clear the tooltip and the cursor by itself.
  QEvent verlassen(QEvent::Leave);
  QApplication::sendEvent(&diagramm, &verlassen);
  QCOMPARE(diagramm.cursor().shape(), Qt::ArrowCursor);
  QVERIFY(diagramm.angezeigter_hinweis().isEmpty());
}

void TestVerlaufsdiagramm::setzen_vergisst_die_punkte() {
  Verlaufsdiagramm diagramm;
  diagramm.resize(500, 240);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({3.0, 4.0})}});
  malen(diagramm);
  const QPointF stelle = diagramm.schwebepunkte().front().stelle;
  QVERIFY(!diagramm.hinweis_bei(stelle).isEmpty());
  // The tooltip must never describe what is no longer on screen.
  diagramm.setzen(Preisreihen{{u"neu.de"_s, reihe({7.0, 8.0})}});
  QVERIFY(diagramm.schwebepunkte().empty());
  QVERIFY(diagramm.hinweis_bei(stelle).isEmpty());
  malen(diagramm);
  QVERIFY(diagramm.hinweis_bei(stelle).startsWith(u"<b>neu.de</b>"_s));
}

void TestVerlaufsdiagramm::farbwechsel() {
  Verlaufsdiagramm diagramm(nullptr, theme::HELL());
  diagramm.resize(500, 240);
  diagramm.setzen(Preisreihen{{u"shop.de"_s, reihe({3.0, 4.0})}});
  // This corner lies outside the plot, so its pixel shows the plain background.
  const QPoint ecke(2, 2);
  QCOMPARE(malen(diagramm).pixelColor(ecke), QColor(theme::HELL().flaeche));
  QVERIFY(farbe_im_bild(malen(diagramm), QColor(theme::HELL().schrift), 20));

  diagramm.farben_setzen(theme::DUNKEL());
  QImage dunkel = malen(diagramm);
  QCOMPARE(dunkel.pixelColor(ecke), QColor(theme::DUNKEL().flaeche));
  QVERIFY(farbe_im_bild(dunkel, QColor(theme::DUNKEL().schrift), 20));
  // With a tolerance of 0 only the exact light background colour counts, so no spot may be left
  // over from the previous theme.
  QVERIFY(!farbe_im_bild(dunkel, QColor(theme::HELL().flaeche), 0));

  // A missing colour falls back to its default.
  Farben teilweise = theme::DUNKEL();
  teilweise.flaeche.clear();
  // Assigns the palette directly instead of through farben_setzen(); the next rendering has to
  // pick it up. Only the cleared entry falls back, here to white.
  diagramm.farben = teilweise;
  QCOMPARE(malen(diagramm).pixelColor(ecke), QColor(u"#FFFFFF"_s));
}

void TestVerlaufsdiagramm::spanne_einzeln_data() {
  QTest::addColumn<std::vector<double>>("preise");
  QTest::addColumn<QString>("zeile");
  QTest::newRow("durchgehend") << std::vector<double>{4.99, 4.99, 4.99} << u"shop.de: durchgehend 4,99"_s;
  // A difference of 0.004 is treated as no change, so the text does not show a range whose two
  // ends would both read 4,99.
  QTest::newRow("fast gleich") << std::vector<double>{4.99, 4.994} << u"shop.de: durchgehend 4,99"_s;
  // The figure after ø is the mean of the prices: (4.99 + 5.49 + 5.24) / 3 = 5.24.
  QTest::newRow("Spanne") << std::vector<double>{4.99, 5.49, 5.24} << u8("shop.de: 4,99 bis 5,49 (ø 5,24)");
  QTest::newRow("Tausender") << std::vector<double>{999.0, 1001.0} << u8("shop.de: 999,00 bis 1.001,00 (ø 1.000,00)");
  QTest::newRow("ohne Punkte") << std::vector<double>{}
                               << u8("Für den gewählten Zeitraum liegen noch keine Werte vor.");
}

void TestVerlaufsdiagramm::spanne_einzeln() {
  QFETCH(std::vector<double>, preise);
  QFETCH(QString, zeile);
  QCOMPARE(verlaufsdiagramm::spanne_einzeln(u"shop.de"_s, reihe(preise)), zeile);
}

void TestVerlaufsdiagramm::spanne_gruppe() {
  // The first three values are the lowest, highest and mean price, and they are what the text
  // shows. The map sorts by name, so a.de comes first in the line although it is entered second.
  const std::map<QString, Spanne> spannen{
      {u"b.de"_s, Spanne{3.0, 4.0, 3.5, 3, 4.0}},
      {u"a.de · Einzelflasche"_s, Spanne{4.99, 4.99, 4.99, 2, 4.99}},
  };
  QCOMPARE(verlaufsdiagramm::spanne_gruppe(spannen, u"8 Wochen"_s),
           u8("Spanne über 8 Wochen – a.de · Einzelflasche: durchgehend 4,99   ·   b.de: 3,00 bis 4,00 (ø 3,50)"));
  QCOMPARE(verlaufsdiagramm::spanne_gruppe({{u"c.de"_s, Spanne{1.0, 2.0, 1.25, 4, 2.0}}}, u"alles"_s),
           u8("Spanne über alles – c.de: 1,00 bis 2,00 (ø 1,25)"));
  // Without any series the sentence is the same as for a single series without points, and the
  // name of the period is dropped.
  QCOMPARE(verlaufsdiagramm::spanne_gruppe({}, u"alles"_s),
           u8("Für den gewählten Zeitraum liegen noch keine Werte vor."));
}

// Supplies main(), which creates the QApplication that widgets need and runs the test class.
// Because the Q_OBJECT class is defined in a .cpp file, its generated moc code has to be included
// after it.
QTEST_MAIN(TestVerlaufsdiagramm)
#include "test_verlaufsdiagramm.moc"

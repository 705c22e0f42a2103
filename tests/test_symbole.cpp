// The painted icons: every name paints in the asked colour and size, strokes have the widths
// the pen rule gives, only dots, the one arrowhead and the cog are filled, arcs open the right
// way, and an unknown name gives a transparent icon. Pen widths are read from a recording paint
// device, pixels from the painted bitmaps.

#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTest>

#include <cmath>
#include <set>
#include <vector>

#include "symbole.h"

namespace {

// One draw call as the paint engine saw it.
struct Strich {
  bool mit_stift;
  double breite;
  Qt::PenCapStyle kappe;
  Qt::PenJoinStyle fuge;
  bool gefuellt;
};

class Aufzeichner : public QPaintEngine {
 public:
  Aufzeichner() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& zustand) override {
    if (zustand.state() & DirtyPen) _stift = zustand.pen();
    if (zustand.state() & DirtyBrush) _pinsel = zustand.brush();
  }
  void drawPath(const QPainterPath&) override { merken(); }
  void drawPolygon(const QPointF*, int, PolygonDrawMode modus) override { merken(modus == PolylineMode); }
  void drawLines(const QLineF*, int) override { merken(true); }
  void drawEllipse(const QRectF&) override { merken(); }
  void drawRects(const QRectF*, int) override { merken(); }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  Type type() const override { return QPaintEngine::User; }

  std::vector<Strich> striche;

 private:
  void merken(bool ohne_fuellung = false) {
    striche.push_back({_stift.style() != Qt::NoPen, _stift.widthF(), _stift.capStyle(), _stift.joinStyle(),
                       !ohne_fuellung && _pinsel.style() != Qt::NoBrush});
  }
  QPen _stift;
  QBrush _pinsel;
};

class Aufzeichnung : public QPaintDevice {
 public:
  explicit Aufzeichnung(int g) : _g(g) {}
  QPaintEngine* paintEngine() const override { return &_motor; }
  std::vector<Strich>& striche() { return _motor.striche; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return _g;
      case PdmWidthMM:
      case PdmHeightMM: return _g * 254 / 960;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  int _g;
  mutable Aufzeichner _motor;
};

std::vector<Strich> aufzeichnen(const QString& name, int g) {
  Aufzeichnung geraet(g);
  {
    QPainter maler(&geraet);
    symbole::ZEICHNER().at(name)(maler, g, QColor(QStringLiteral("#123456")));
  }
  return geraet.striche();
}

std::vector<Strich> logo_aufzeichnen(int g) {
  Aufzeichnung geraet(g);
  {
    QPainter maler(&geraet);
    symbole::logo_zeichnen(maler, g, QColor(QStringLiteral("#123456")));
  }
  return geraet.striche();
}

std::set<double> breiten(const std::vector<Strich>& striche) {
  std::set<double> aus;
  for (const Strich& s : striche)
    if (s.mit_stift) aus.insert(std::round(s.breite * 100) / 100);
  return aus;
}

QImage bild(const QIcon& icon, int g) {
  return icon.pixmap(QSize(g, g)).toImage().convertToFormat(QImage::Format_ARGB32);
}

int alpha_bei(const QImage& b, double x, double y) {
  return qAlpha(b.pixel(int(x * b.width()), int(y * b.height())));
}

const QStringList ALLE_NAMEN{
    "vollbild", "pfeil_links", "pfeil_rechts", "artikel",    "abfragen",   "shops",        "export",
    "suchen",   "filter",      "hilfe",        "mitteilungen", "einstellungen", "rueckgaengig", "pruefung",
    "plus",     "bearbeiten",  "loeschen",     "quelle",     "markt",      "vorlage",      "importieren",
    "bericht",  "stopp",       "haken",        "vergleich",  "zurueck",    "daten"};

}  // namespace

class TestSymbole : public QObject {
  Q_OBJECT

 private slots:
  void tabelle_hat_genau_die_namen() {
    QStringList namen;
    for (const auto& [name, zeichner] : symbole::ZEICHNER()) namen << name;
    QStringList erwartet = ALLE_NAMEN;
    erwartet.sort();
    QCOMPARE(namen, erwartet);
  }

  void jeder_name_malt_in_farbe_und_groesse_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("groesse");
    for (const QString& name : ALLE_NAMEN)
      for (const int g : {12, 17, 32}) QTest::addRow("%s_%d", qPrintable(name), g) << name << g;
  }
  void jeder_name_malt_in_farbe_und_groesse() {
    QFETCH(QString, name);
    QFETCH(int, groesse);
    const QColor farbe(QStringLiteral("#c8326e"));
    const QIcon icon = symbole::symbol(name, farbe.name(), groesse);
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(groesse, groesse)});
    const QImage b = bild(icon, groesse);
    QCOMPARE(b.size(), QSize(groesse, groesse));

    int gemalt = 0;
    for (int y = 0; y < groesse; ++y)
      for (int x = 0; x < groesse; ++x) {
        const QRgb p = b.pixel(x, y);
        if (qAlpha(p) == 0) continue;
        ++gemalt;
        // At a size where the pen is thin against the canvas, the outermost pixels stay clear.
        if (groesse >= 32)
          QVERIFY2(x > 0 && y > 0 && x < groesse - 1 && y < groesse - 1, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        if (qAlpha(p) >= 128) {
          QVERIFY(std::abs(qRed(p) - farbe.red()) <= 3);
          QVERIFY(std::abs(qGreen(p) - farbe.green()) <= 3);
          QVERIFY(std::abs(qBlue(p) - farbe.blue()) <= 3);
        }
      }
    QVERIFY2(gemalt >= 2 * groesse, qPrintable(QString::number(gemalt)));
  }

  void namen_malen_verschiedenes() {
    std::vector<QImage> bilder;
    for (const QString& name : ALLE_NAMEN) bilder.push_back(bild(symbole::symbol(name), 24));
    for (size_t i = 0; i < bilder.size(); ++i)
      for (size_t j = i + 1; j < bilder.size(); ++j)
        QVERIFY2(bilder[i] != bilder[j], qPrintable(ALLE_NAMEN[int(i)] + " = " + ALLE_NAMEN[int(j)]));
  }

  void unbekannter_name_ist_durchsichtig() {
    const QIcon icon = symbole::symbol(QStringLiteral("gibt_es_nicht"), QStringLiteral("#ff0000"), 20);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(20, 20)});
    const QImage b = bild(icon, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) QCOMPARE(qAlpha(b.pixel(x, y)), 0);
  }

  void standardwerte() {
    const QIcon icon = symbole::symbol(QStringLiteral("plus"));
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(18, 18)});
    const QImage b = bild(icon, 18);
    const QRgb mitte = b.pixel(8, 8);  // where the two bars cross
    QVERIFY(qAlpha(mitte) > 240);
    QVERIFY(std::abs(qRed(mitte) - 0x0f) <= 3 && std::abs(qGreen(mitte) - 0x13) <= 3 && std::abs(qBlue(mitte) - 0x19) <= 3);
  }

  void jeder_aufruf_malt_neu() {
    const QIcon a = symbole::symbol(QStringLiteral("markt"), QStringLiteral("#336699"), 16);
    const QIcon b = symbole::symbol(QStringLiteral("markt"), QStringLiteral("#336699"), 16);
    QVERIFY(a.cacheKey() != b.cacheKey());
    QCOMPARE(bild(a, 16), bild(b, 16));
    QVERIFY(bild(symbole::symbol(QStringLiteral("markt"), QStringLiteral("#996633"), 16), 16) != bild(a, 16));
  }

  void stiftbreite_data() {
    QTest::addColumn<int>("groesse");
    QTest::addColumn<double>("staerke");
    QTest::addColumn<double>("breite");
    QTest::newRow("12 px: floor") << 12 << 1.6 << 1.2;
    QTest::newRow("13 px: floor") << 13 << 1.6 << 1.2;
    QTest::newRow("16 px") << 16 << 1.6 << 16 * 1.6 / 18;
    QTest::newRow("17 px") << 17 << 1.6 << 17 * 1.6 / 18;
    QTest::newRow("18 px") << 18 << 1.6 << 1.6;
    QTest::newRow("16 px factor 1.9") << 16 << 1.9 << 16 * 1.9 / 18;
    QTest::newRow("16 px factor 1.8") << 16 << 1.8 << 1.6;
    QTest::newRow("22 px factor 0.95") << 22 << 0.95 << 1.2;
    QTest::newRow("36 px factor 0.95") << 36 << 0.95 << 1.9;
  }
  void stiftbreite() {
    QFETCH(int, groesse);
    QFETCH(double, staerke);
    QFETCH(double, breite);
    QImage b(4, 4, QImage::Format_ARGB32);
    QPainter maler(&b);
    maler.setBrush(Qt::red);
    symbole::_stift(maler, QColor(QStringLiteral("#abcdef")), groesse, staerke);
    QCOMPARE(maler.pen().widthF(), breite);
    QCOMPARE(maler.pen().color(), QColor(QStringLiteral("#abcdef")));
    QCOMPARE(maler.pen().capStyle(), Qt::RoundCap);
    QCOMPARE(maler.pen().joinStyle(), Qt::RoundJoin);
    QCOMPARE(maler.brush().style(), Qt::NoBrush);
  }

  // Widths rounded to 1/100 px, per drawing, as the painter hands them to the device.
  void breiten_der_zeichnungen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("groesse");
    QTest::addColumn<QList<double>>("erwartet");
    QTest::newRow("vollbild 16") << "vollbild" << 16 << QList<double>{1.6};
    QTest::newRow("pfeil_links 16") << "pfeil_links" << 16 << QList<double>{1.69};
    QTest::newRow("haken 16") << "haken" << 16 << QList<double>{1.69};
    QTest::newRow("plus 16") << "plus" << 16 << QList<double>{1.69};
    QTest::newRow("zurueck 16") << "zurueck" << 16 << QList<double>{1.69};
    QTest::newRow("suchen 16") << "suchen" << 16 << QList<double>{1.42};
    QTest::newRow("suchen 12") << "suchen" << 12 << QList<double>{1.2};
    QTest::newRow("mitteilungen 17") << "mitteilungen" << 17 << QList<double>{1.51};
    QTest::newRow("einstellungen 17: no stroke") << "einstellungen" << 17 << QList<double>{};
    // The euro sign stays on the 1.2 px floor up to 22 px.
    QTest::newRow("vergleich 16") << "vergleich" << 16 << QList<double>{1.2, 1.42};
    QTest::newRow("vergleich 22") << "vergleich" << 22 << QList<double>{1.2, 1.96};
    QTest::newRow("vergleich 24") << "vergleich" << 24 << QList<double>{1.27, 2.13};
  }
  void breiten_der_zeichnungen() {
    QFETCH(QString, name);
    QFETCH(int, groesse);
    QFETCH(QList<double>, erwartet);
    const auto striche = aufzeichnen(name, groesse);
    QVERIFY(!striche.empty());
    QCOMPARE(breiten(striche), std::set<double>(erwartet.begin(), erwartet.end()));
    for (const Strich& s : striche)
      if (s.mit_stift) {
        QCOMPARE(s.kappe, Qt::RoundCap);
        QCOMPARE(s.fuge, Qt::RoundJoin);
      }
  }

  void nur_punkte_pfeilspitze_und_zahnrad_gefuellt() {
    const std::set<QString> mit_fuellung{"artikel", "abfragen", "hilfe", "einstellungen", "pruefung", "markt"};
    for (const QString& name : ALLE_NAMEN) {
      bool gefuellt = false;
      for (const Strich& s : aufzeichnen(name, 18)) gefuellt = gefuellt || s.gefuellt;
      QVERIFY2(gefuellt == (mit_fuellung.count(name) > 0), qPrintable(name));
    }
  }

  // Spot checks at 96 px where a flipped arc or a misplaced part would show.
  void formen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("gemalt");
    QTest::newRow("abfragen open on the right") << "abfragen" << 0.84 << 0.5 << false;
    QTest::newRow("abfragen left") << "abfragen" << 0.16 << 0.5 << true;
    QTest::newRow("abfragen bottom") << "abfragen" << 0.5 << 0.84 << true;
    QTest::newRow("abfragen arrowhead") << "abfragen" << 0.76 << 0.3 << true;
    QTest::newRow("mitteilungen clapper below the rim") << "mitteilungen" << 0.5 << 0.77 << true;
    QTest::newRow("hilfe hook over the top") << "hilfe" << 0.5 << 0.26 << true;
    QTest::newRow("hilfe hook open lower right") << "hilfe" << 0.57 << 0.5 << false;
    QTest::newRow("hilfe dot") << "hilfe" << 0.5 << 0.72 << true;
    QTest::newRow("einstellungen hole") << "einstellungen" << 0.5 << 0.5 << false;
    QTest::newRow("einstellungen body") << "einstellungen" << 0.5 << 0.68 << true;
    QTest::newRow("einstellungen tooth at 0°") << "einstellungen" << 0.84 << 0.5 << true;
    QTest::newRow("einstellungen gap at 22.5°") << "einstellungen" << 0.5 + 0.33 * 0.9239 << 0.5 + 0.33 * 0.3827 << false;
    QTest::newRow("stopp diagonal") << "stopp" << 0.4 << 0.4 << true;
    QTest::newRow("stopp other diagonal free") << "stopp" << 0.6 << 0.4 << false;
    QTest::newRow("vergleich euro left") << "vergleich" << 0.31 << 0.41 << true;
    QTest::newRow("vergleich euro open right") << "vergleich" << 0.56 << 0.41 << false;
    QTest::newRow("markt dot") << "markt" << 0.5 << 0.37 << true;
  }
  void formen() {
    QFETCH(QString, name);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, gemalt);
    const QImage b = bild(symbole::symbol(name, QStringLiteral("#000000"), 96), 96);
    const int a = alpha_bei(b, x, y);
    if (gemalt)
      QVERIFY2(a > 200, qPrintable(QString::number(a)));
    else
      QCOMPARE(a, 0);
  }

  void pfeile_sind_spiegelbilder() {
    const QImage links = bild(symbole::symbol(QStringLiteral("pfeil_links"), QStringLiteral("#000000"), 40), 40);
    const QImage rechts = bild(symbole::symbol(QStringLiteral("pfeil_rechts"), QStringLiteral("#000000"), 40), 40);
    const QImage gespiegelt = links.mirrored(true, false);
    int abweichung = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) abweichung = std::max(abweichung, std::abs(qAlpha(gespiegelt.pixel(x, y)) - qAlpha(rechts.pixel(x, y))));
    QVERIFY2(abweichung <= 40, qPrintable(QString::number(abweichung)));
  }

  void logo_ringe_und_sektor() {
    const QPixmap p = symbole::logo();
    QCOMPARE(p.size(), QSize(32, 32));
    QCOMPARE(p.devicePixelRatio(), 1.0);
    const QImage b = p.toImage().convertToFormat(QImage::Format_ARGB32);
    // Between the outer and the middle ring: shaded at 67.5° (inside the sector), clear at -45°.
    const double r = 0.366 * 32, m = 16;
    const QRgb innen = b.pixel(int(m + r * 0.3827), int(m - r * 0.9239));
    QVERIFY2(qAlpha(innen) > 40 && qAlpha(innen) < 100, qPrintable(QString::number(qAlpha(innen))));
    QVERIFY(std::abs(qBlue(innen) - 0xd4) <= 12);
    QCOMPARE(qAlpha(b.pixel(int(m + r * 0.7071), int(m + r * 0.7071))), 0);
    // The centre dot is solid.
    QCOMPARE(QColor(b.pixel(16, 16)).name(), QStringLiteral("#0b62d4"));
    QCOMPARE(qAlpha(b.pixel(16, 16)), 255);
    // The second colour changes nothing.
    QCOMPARE(symbole::logo(32, QStringLiteral("#0b62d4"), QStringLiteral("#ff0000")).toImage(), p.toImage());
    const QIcon icon = symbole::logo_symbol(26, QStringLiteral("#208040"));
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(26, 26)});
    QCOMPARE(icon.pixmap(QSize(26, 26)).toImage(), symbole::logo(26, QStringLiteral("#208040")).toImage());
  }

  void logo_ringbreite_data() {
    QTest::addColumn<int>("groesse");
    QTest::addColumn<double>("breite");
    QTest::newRow("26 px") << 26 << 1.3;
    QTest::newRow("30 px") << 30 << 1.3;
    QTest::newRow("32 px") << 32 << 1.34;
    QTest::newRow("64 px") << 64 << 2.69;
  }
  void logo_ringbreite() {
    QFETCH(int, groesse);
    QFETCH(double, breite);
    const auto striche = logo_aufzeichnen(groesse);
    QCOMPARE(breiten(striche), std::set<double>{breite});
    int ringe_und_strahl = 0, scheiben = 0;
    for (const Strich& s : striche) {
      if (s.mit_stift) {
        ++ringe_und_strahl;
        QVERIFY(!s.gefuellt);
      } else {
        QVERIFY(s.gefuellt);
        ++scheiben;
      }
    }
    QCOMPARE(ringe_und_strahl, 4);
    QCOMPARE(scheiben, 3);  // sector and two dots
  }
};

QTEST_MAIN(TestSymbole)
#include "test_symbole.moc"

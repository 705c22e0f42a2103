/*
 * Paints small icons and a logo into bitmaps from drawing commands. symbol looks a name up in the
 * table from ZEICHNER, opens a Leinwand of the wanted size, lets the found function draw on its
 * painter and wraps the result in a QIcon; logo does the same with logo_zeichnen. The icon
 * functions give their points as fractions that Mass scales to the canvas, and each sets pen and
 * brush itself before drawing, so none depends on what was drawn before.
 */
#include "symbole.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace symbole {

namespace {

// Coordinates of the drawings are fractions of the canvas size.
struct Mass {
  // Canvas edge in pixels. Results stay fractional: x = 0.25 lands on 4.5 at 18 pixels.
  double g;
  QPointF p(double x, double y) const { return {x * g, y * g}; }
  double l(double laenge) const { return laenge * g; }
  QRectF r(double x, double y, double b, double h) const { return {x * g, y * g, b * g, h * g}; }
  QRectF kreis(double x, double y, double radius) const {
    return {(x - radius) * g, (y - radius) * g, 2 * radius * g, 2 * radius * g};
  }
};

void linie(QPainter& m, const Mass& s, double x1, double y1, double x2, double y2) {
  m.drawLine(s.p(x1, y1), s.p(x2, y2));
}

// Just the closed form is filled, as drawPolyline ignores the brush. _stift clears the brush, so a
// closed outline stays hollow unless the caller sets one, as abfragen does.
void zug(QPainter& m, const Mass& s, std::initializer_list<std::pair<double, double>> punkte, bool geschlossen = false) {
  QPolygonF poly;
  for (const auto& [x, y] : punkte) poly << s.p(x, y);
  if (geschlossen)
    m.drawPolygon(poly);
  else
    m.drawPolyline(poly);
}

void kreis(QPainter& m, const Mass& s, double x, double y, double radius) { m.drawEllipse(s.kreis(x, y, radius)); }

// A disc in the colour without outline; the pen and brush stay as they were.
void punkt(QPainter& m, const Mass& s, const QColor& farbe, double x, double y, double radius) {
  m.save();
  m.setPen(Qt::NoPen);
  m.setBrush(farbe);
  kreis(m, s, x, y, radius);
  m.restore();
}

// Arcs take degrees, counter-clockwise positive on screen.
void bogen(QPainter& m, const QRectF& kasten, double start, double spanne) {
  // QPainter counts arcs in sixteenths of a degree, so 40° becomes 640 and 280° becomes 4480.
  m.drawArc(kasten, int(std::lround(start * 16)), int(std::lround(spanne * 16)));
}

void vollbild(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.8);
  const Mass s{double(g)};
  const double k = 0.16;
  for (const double x : {0.22, 0.78})
    for (const double y : {0.22, 0.78}) {
      // Strokes run inwards from each corner: from 0.22 to 0.38, but from 0.78 back to 0.62.
      const double dx = x < 0.5 ? k : -k;
      const double dy = y < 0.5 ? k : -k;
      linie(m, s, x, y, x + dx, y);
      linie(m, s, x, y, x, y + dy);
    }
}

void pfeil_links(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.9);
  zug(m, {double(g)}, {{0.58, 0.26}, {0.36, 0.5}, {0.58, 0.74}});
}

void pfeil_rechts(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.9);
  zug(m, {double(g)}, {{0.42, 0.26}, {0.64, 0.5}, {0.42, 0.74}});
}

void artikel(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  for (const double y : {0.3, 0.5, 0.7}) {
    m.setBrush(c);
    kreis(m, s, 0.25, y, 0.05);
    m.setBrush(Qt::NoBrush);
    linie(m, s, 0.4, y, 0.8, y);
  }
}

void abfragen(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  // Runs from 40° to 320° and leaves 80° open on the right; the arrowhead sits at the arc's start,
  // near (0.76, 0.28).
  bogen(m, s.kreis(0.5, 0.5, 0.34), 40, 280);
  m.save();
  m.setPen(Qt::NoPen);
  m.setBrush(c);
  zug(m, s, {{0.8, 0.16}, {0.8, 0.38}, {0.58, 0.34}}, true);
  m.restore();
}

void shops(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  linie(m, s, 0.16, 0.38, 0.84, 0.38);
  linie(m, s, 0.22, 0.38, 0.22, 0.82);
  linie(m, s, 0.78, 0.38, 0.78, 0.82);
  linie(m, s, 0.22, 0.82, 0.78, 0.82);
  linie(m, s, 0.2, 0.38, 0.28, 0.2);
  linie(m, s, 0.8, 0.38, 0.72, 0.2);
  linie(m, s, 0.28, 0.2, 0.72, 0.2);
}

// The tray shared by export_ and importieren; it uses the pen already set, so _stift must run
// first.
void ablage(QPainter& m, const Mass& s) { zug(m, s, {{0.2, 0.72}, {0.2, 0.82}, {0.8, 0.82}, {0.8, 0.72}}); }

// export is a C++ keyword, hence the underscore; the table still lists the name without it.
void export_(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  linie(m, s, 0.5, 0.16, 0.5, 0.58);
  linie(m, s, 0.34, 0.44, 0.5, 0.6);
  linie(m, s, 0.66, 0.44, 0.5, 0.6);
  ablage(m, s);
}

void suchen(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  kreis(m, s, 0.44, 0.44, 0.24);
  linie(m, s, 0.61, 0.61, 0.82, 0.82);
}

void filter(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  zug(m, {double(g)}, {{0.16, 0.22}, {0.84, 0.22}, {0.57, 0.52}, {0.57, 0.82}, {0.43, 0.72}, {0.43, 0.52}}, true);
}

void hilfe(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  kreis(m, s, 0.5, 0.5, 0.34);
  // Starts at 200° on the left and turns clockwise over the top to -30° on the right, leaving the
  // bottom open.
  bogen(m, s.r(0.36, 0.26, 0.28, 0.26), 200, -230);
  linie(m, s, 0.5, 0.54, 0.5, 0.62);
  punkt(m, s, c, 0.5, 0.72, 0.045);
}

void mitteilungen(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  QPainterPath koerper(s.p(0.29, 0.64));
  koerper.cubicTo(s.p(0.29, 0.34), s.p(0.37, 0.24), s.p(0.5, 0.24));
  koerper.cubicTo(s.p(0.63, 0.24), s.p(0.71, 0.34), s.p(0.71, 0.64));
  m.drawPath(koerper);
  linie(m, s, 0.22, 0.64, 0.78, 0.64);
  bogen(m, s.r(0.43, 0.63, 0.14, 0.14), 0, -180);
  linie(m, s, 0.5, 0.24, 0.5, 0.17);
}

// Fills a path instead of stroking it, so it needs no _stift: 32 corners form the outline, four
// for each of eight teeth, and a round hole is cut out.
void einstellungen(QPainter& m, int g, const QColor& c) {
  const Mass s{double(g)};
  constexpr double pi = 3.14159265358979323846;
  const double aussen = 0.36, innen = 0.24;
  // h is half the 45° step between teeth, 22.5°; w, 11.7°, is half the width of a tooth at its
  // tip.
  const double h = 180.0 / 8, w = 0.52 * h;
  // Angles here turn clockwise on screen: y grows downwards.
  auto ecke = [&](double winkel, double radius) {
    const double b = winkel * pi / 180.0;
    return s.p(0.5 + radius * std::cos(b), 0.5 + radius * std::sin(b));
  };
  QPolygonF umriss;
  for (int n = 0; n < 8; ++n) {
    const double a = n * 45.0;
    // For n = 0 the outer corners lie at -11.7° and 11.7°, the inner ones at about 16.1° and
    // 28.9°, and the next tooth starts at 33.3°. The angles must keep rising, or the outline would
    // cross itself.
    umriss << ecke(a - w, aussen) << ecke(a + w, aussen) << ecke(a + h - 0.55 * w, innen)
           << ecke(a + h + 0.55 * w, innen);
  }
  QPainterPath rad;
  rad.addPolygon(umriss);
  rad.closeSubpath();
  QPainterPath loch;
  loch.addEllipse(s.kreis(0.5, 0.5, 0.125));
  m.setPen(Qt::NoPen);
  m.setBrush(Qt::NoBrush);
  // Cutting the hole out keeps it transparent, whatever background the icon lies on.
  m.fillPath(rad.subtracted(loch), c);
}

void rueckgaengig(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  QPainterPath pfad(s.p(0.74, 0.74));
  pfad.cubicTo(s.p(0.86, 0.42), s.p(0.58, 0.26), s.p(0.31, 0.34));
  m.drawPath(pfad);
  zug(m, s, {{0.44, 0.24}, {0.29, 0.33}, {0.45, 0.44}});
}

void pruefung(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  zug(m, s, {{0.5, 0.16}, {0.88, 0.8}, {0.12, 0.8}}, true);
  linie(m, s, 0.5, 0.4, 0.5, 0.58);
  punkt(m, s, c, 0.5, 0.68, 0.045);
}

void plus(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.9);
  const Mass s{double(g)};
  linie(m, s, 0.5, 0.2, 0.5, 0.8);
  linie(m, s, 0.2, 0.5, 0.8, 0.5);
}

void bearbeiten(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  zug(m, {double(g)}, {{0.24, 0.76}, {0.68, 0.32}, {0.8, 0.44}, {0.36, 0.88}, {0.18, 0.9}}, true);
}

void loeschen(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  linie(m, s, 0.18, 0.3, 0.82, 0.3);
  zug(m, s, {{0.38, 0.3}, {0.4, 0.18}, {0.6, 0.18}, {0.62, 0.3}});
  zug(m, s, {{0.26, 0.3}, {0.32, 0.86}, {0.68, 0.86}, {0.74, 0.3}});
}

void quelle(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  kreis(m, s, 0.28, 0.3, 0.13);
  kreis(m, s, 0.72, 0.7, 0.13);
  linie(m, s, 0.38, 0.4, 0.62, 0.6);
}

void markt(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  // Four curves lead from the tip at the bottom up the right side, over the top and down the left;
  // the halves mirror each other around x = 0.5.
  QPainterPath pin(s.p(0.5, 0.88));
  pin.cubicTo(s.p(0.5, 0.6), s.p(0.78, 0.56), s.p(0.78, 0.38));
  pin.cubicTo(s.p(0.78, 0.2), s.p(0.64, 0.12), s.p(0.5, 0.12));
  pin.cubicTo(s.p(0.36, 0.12), s.p(0.22, 0.2), s.p(0.22, 0.38));
  pin.cubicTo(s.p(0.22, 0.56), s.p(0.5, 0.6), s.p(0.5, 0.88));
  pin.closeSubpath();
  m.drawPath(pin);
  punkt(m, s, c, 0.5, 0.37, 0.085);
}

void vorlage(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  zug(m, s, {{0.24, 0.14}, {0.6, 0.14}, {0.78, 0.32}, {0.78, 0.86}, {0.24, 0.86}}, true);
  // The folded corner reuses both ends of the outline's slanted edge, (0.6, 0.14) and (0.78,
  // 0.32), so the two shapes must change together.
  zug(m, s, {{0.6, 0.14}, {0.6, 0.32}, {0.78, 0.32}});
}

void importieren(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  linie(m, s, 0.5, 0.58, 0.5, 0.16);
  linie(m, s, 0.34, 0.32, 0.5, 0.16);
  linie(m, s, 0.66, 0.32, 0.5, 0.16);
  ablage(m, s);
}

void bericht(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  m.drawRoundedRect(s.r(0.22, 0.14, 0.56, 0.72), s.l(0.07), s.l(0.07));
  linie(m, s, 0.36, 0.72, 0.36, 0.6);
  linie(m, s, 0.5, 0.72, 0.5, 0.44);
  linie(m, s, 0.64, 0.72, 0.64, 0.52);
}

void stopp(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  kreis(m, s, 0.5, 0.5, 0.33);
  linie(m, s, 0.32, 0.32, 0.68, 0.68);
}

void haken(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.9);
  zug(m, {double(g)}, {{0.2, 0.52}, {0.42, 0.74}, {0.82, 0.26}});
}

void vergleich(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  kreis(m, s, 0.43, 0.41, 0.3);
  linie(m, s, 0.645, 0.625, 0.86, 0.84);
  // A thinner pen for the sign inside the lens: at 36 pixels 1.9 instead of 3.2. At 18 pixels the
  // floor in _stift lifts 0.95 to 1.2.
  _stift(m, c, g, 0.95);
  bogen(m, s.r(0.31, 0.235, 0.25, 0.35), 48, 258);
  linie(m, s, 0.265, 0.375, 0.515, 0.375);
  linie(m, s, 0.265, 0.465, 0.515, 0.465);
}

void zurueck(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g, 1.9);
  zug(m, {double(g)}, {{0.62, 0.24}, {0.36, 0.5}, {0.62, 0.76}});
}

void daten(QPainter& m, int g, const QColor& c) {
  _stift(m, c, g);
  const Mass s{double(g)};
  linie(m, s, 0.32, 0.78, 0.32, 0.22);
  linie(m, s, 0.19, 0.35, 0.32, 0.22);
  linie(m, s, 0.45, 0.35, 0.32, 0.22);
  linie(m, s, 0.68, 0.22, 0.68, 0.78);
  linie(m, s, 0.55, 0.65, 0.68, 0.78);
  linie(m, s, 0.81, 0.65, 0.68, 0.78);
}

}  // namespace

// Built once on the first call and shared afterwards. symbol finds drawings through these keys
// alone, so a new one has to be entered here.
const std::map<QString, Zeichner>& ZEICHNER() {
  static const std::map<QString, Zeichner> tabelle{
      {QStringLiteral("vollbild"), vollbild},         {QStringLiteral("pfeil_links"), pfeil_links},
      {QStringLiteral("pfeil_rechts"), pfeil_rechts}, {QStringLiteral("artikel"), artikel},
      {QStringLiteral("abfragen"), abfragen},         {QStringLiteral("shops"), shops},
      {QStringLiteral("export"), export_},            {QStringLiteral("suchen"), suchen},
      {QStringLiteral("filter"), filter},             {QStringLiteral("hilfe"), hilfe},
      {QStringLiteral("mitteilungen"), mitteilungen}, {QStringLiteral("einstellungen"), einstellungen},
      {QStringLiteral("rueckgaengig"), rueckgaengig}, {QStringLiteral("pruefung"), pruefung},
      {QStringLiteral("plus"), plus},                 {QStringLiteral("bearbeiten"), bearbeiten},
      {QStringLiteral("loeschen"), loeschen},         {QStringLiteral("quelle"), quelle},
      {QStringLiteral("markt"), markt},               {QStringLiteral("vorlage"), vorlage},
      {QStringLiteral("importieren"), importieren},   {QStringLiteral("bericht"), bericht},
      {QStringLiteral("stopp"), stopp},               {QStringLiteral("haken"), haken},
      {QStringLiteral("vergleich"), vergleich},       {QStringLiteral("zurueck"), zurueck},
      {QStringLiteral("daten"), daten},
  };
  return tabelle;
}

// A pixmap with side 0 is null and cannot be painted on, hence the minimum of 1. The fill comes
// before begin, because a new pixmap holds undefined pixels and must not be filled while a painter
// is active on it.
Leinwand::Leinwand(int groesse) : _bild(std::max(groesse, 1), std::max(groesse, 1)) {
  _bild.setDevicePixelRatio(1.0);
  _bild.fill(Qt::transparent);
  _maler.begin(&_bild);
  _maler.setRenderHint(QPainter::Antialiasing, true);
}

QPixmap Leinwand::fertig() {
  // The painter has to let go of the pixmap before it is handed out. The check allows a second
  // call, but drawing through maler() is over after the first.
  if (_maler.isActive()) _maler.end();
  return _bild;
}

// Works although Leinwand cannot be copied, because the result is built directly in the caller's
// object; the painter's pointer to _bild therefore stays valid.
Leinwand _leinwand(int groesse) { return Leinwand(groesse); }

void _stift(QPainter& maler, const QColor& farbe, int groesse, double staerke) {
  QPen stift(farbe);
  // A staerke of 1.6 gives 1.6 at 18 pixels and 3.2 at 36; at 12 pixels the computed 1.07 is
  // raised to 1.2.
  stift.setWidthF(std::max(1.2, groesse * staerke / 18.0));
  stift.setCapStyle(Qt::RoundCap);
  stift.setJoinStyle(Qt::RoundJoin);
  maler.setPen(stift);
  maler.setBrush(Qt::NoBrush);
}

QIcon symbol(const QString& name, const QString& farbe, int groesse) {
  if (groesse < 1) return {};
  Leinwand leinwand(groesse);
  const auto& tabelle = ZEICHNER();
  if (const auto it = tabelle.find(name); it != tabelle.end()) it->second(leinwand.maler(), groesse, QColor(farbe));
  return QIcon(leinwand.fertig());
}

// Draws the faint wedge first, then three rings, the ray and two dots, each over the earlier
// parts. Opacity is restored after the wedge, but the painter is left without a pen and with its
// brush set to farbe.
void logo_zeichnen(QPainter& maler, int g, const QColor& farbe) {
  const QPointF mitte(g / 2.0, g / 2.0);
  const double aussen = 0.435 * g;
  // Sine and cosine of 45°, to four places: the x and y share of a diagonal length.
  const double diagonale = 0.7071;
  auto kreis_um = [&](const QPointF& m, double r) { return QRectF(m.x() - r, m.y() - r, 2 * r, 2 * r); };

  maler.save();
  maler.setPen(Qt::NoPen);
  maler.setBrush(farbe);
  maler.setOpacity(0.26);
  // The wedge spans 45° to 90°, so one of its edges lies exactly under the ray drawn later.
  maler.drawPie(kreis_um(mitte, aussen), 45 * 16, 45 * 16);
  maler.restore();

  QPen stift(farbe);
  stift.setWidthF(std::max(1.3, 0.042 * g));
  stift.setCapStyle(Qt::RoundCap);
  maler.setPen(stift);
  maler.setBrush(Qt::NoBrush);
  for (const double r : {aussen, 0.297 * g, 0.163 * g}) maler.drawEllipse(kreis_um(mitte, r));

  const double strahl = 1.04 * aussen;
  // y grows downwards, so the minus sends the ray to the upper right. At 100 pixels it ends near
  // (82, 18), just past the outer ring.
  maler.drawLine(mitte, mitte + QPointF(strahl * diagonale, -strahl * diagonale));

  maler.setPen(Qt::NoPen);
  maler.setBrush(farbe);
  const double abstand = 0.8 * aussen;
  maler.drawEllipse(kreis_um(mitte + QPointF(abstand * diagonale, -abstand * diagonale), 0.135 * aussen));
  maler.drawEllipse(kreis_um(mitte, 0.15 * aussen));
}

QPixmap logo(int groesse, const QString& farbe, const QString& zweitfarbe) {
  Q_UNUSED(zweitfarbe);
  if (groesse < 1) return {};
  Leinwand leinwand(groesse);
  logo_zeichnen(leinwand.maler(), groesse, QColor(farbe));
  return leinwand.fertig();
}

QIcon logo_symbol(int groesse, const QString& farbe) {
  if (groesse < 1) return {};
  return QIcon(logo(groesse, farbe));
}

}  // namespace symbole

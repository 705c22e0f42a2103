/*
 * Draws the dashboard's charts and the counting number tile. Free functions work out geometry,
 * scales and texts from plain values, and the paintEvent methods only put their results on screen.
 * Each chart's setzen stores the data and ends in _wachsen, which restarts an animation that moves
 * _p from 0 to 1 and repaints at each step. Painting uses _p either as a factor on lengths or as
 * the width of a clip, so the final picture appears at 1. The number tile uses the same animation
 * helper but keeps its own target value and writes it into a label.
 */
#include "diagramme.h"

#include <QBoxLayout>
#include <QDate>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <set>

#include "dashformat.h"
#include "layouthilfe.h"
#include "price_parse.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"

using sprache::t;

namespace diagramme {
namespace {

// A missing, NaN or infinite value becomes 0, so one bad row cannot spoil the scale shared by all
// bars.
double endlich(std::optional<double> wert) { return wert && std::isfinite(*wert) ? *wert : 0.0; }

// Indexed by Segment::art: 0 below, 1 at and 2 above the market. segmente, legendentext and the
// legend loop rely on the same order.
const char* const SEGMENTFARBEN[] = {"gut", "warnung", "fehler"};

}  // namespace

// Creates the 0 to 1 animation as a child of the widget, so it ends with the widget at the latest.
// The widget is also the context of the connection, which keeps the callback from running after
// its destruction.
QVariantAnimation* animation(QWidget* widget, std::function<void(double)> rueckruf, int dauer) {
  auto* anim = new QVariantAnimation(widget);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setDuration(dauer);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(anim, &QVariantAnimation::valueChanged, widget,
                   [rueckruf = std::move(rueckruf)](const QVariant& wert) { rueckruf(wert.toDouble()); });
  // After the widget has been laid out; the context drops the start when the animation is gone.
  QTimer::singleShot(0, anim, [anim] { anim->start(); });
  return anim;
}

// Measures with the painter's current font, so the font has to be set before the call.
double textbreite(const QPainter& painter, const QString& text) {
  return QFontMetricsF(painter.font()).horizontalAdvance(text);
}

// ---- Segment bar ----

std::vector<Segment> segmente(qint64 u, qint64 g, qint64 o, double breite, double p) {
  // The lower bound of 1 avoids dividing by zero; with three zero counts every width is 0 and the
  // list stays empty.
  const double gesamt = static_cast<double>(std::max<qint64>(1, u + g + o));
  const qint64 anzahlen[] = {u, g, o};
  std::vector<Segment> ergebnis;
  double x = 0.0;
  for (int art = 0; art < 3; ++art) {
    // Widths are shares of the whole bar times the progress. Counts 2, 1 and 1 in 400 pixels give
    // 200, 100 and 100, and half of each at p = 0.5, still touching because x adds up the scaled
    // widths.
    const double w = breite * static_cast<double>(anzahlen[art]) / gesamt * p;
    if (w <= 0.0) continue;
    // Only a segment wider than 22 pixels carries its number. As the width includes p, the number
    // may appear only in the course of the animation.
    ergebnis.push_back({art, anzahlen[art], QRectF(x, 4, w, 26), w > 22.0});
    x += w;
  }
  return ergebnis;
}

// Each share is rounded on its own, so the three need not add up to 100: 1 of 3 gives 33 each
// time.
qint64 anteil(qint64 anzahl, qint64 gesamt) {
  return static_cast<qint64>(
      zahltext::runden_ganz(static_cast<double>(anzahl) / static_cast<double>(std::max<qint64>(1, gesamt)) * 100.0));
}

QString legendentext(int art, qint64 anzahl, qint64 gesamt) {
  const QString name = art == 0   ? t(QStringLiteral("Unter Markt"))
                       : art == 1 ? t(QStringLiteral("Auf Marktniveau"))
                                  : t(QStringLiteral("Über Markt"));
  return QStringLiteral("  %1 · %2 (%3%)").arg(name).arg(anzahl).arg(anteil(anzahl, gesamt));
}

// ---- Line chart ----

Trendsumme trendsumme(const std::vector<Trendpunkt>& punkte) {
  // The mean is weighted by the number of changes: 4 changes at 5 % and 1 at 10 % give 30 / 5 = 6,
  // not 7.5. It stays empty when there are no changes or no percentages.
  Trendsumme s;
  double gewichtet = 0.0;
  bool mit_prozent = false;
  for (const Trendpunkt& p : punkte) {
    // The count must be finite before this conversion; TrendFlaeche::setzen sees to that.
    const auto n = static_cast<qint64>(p.anzahl);
    s.gesamt += n;
    if (n != 0) ++s.tage;
    if (p.prozent) {
      mit_prozent = true;
      if (n != 0) gewichtet += *p.prozent * static_cast<double>(n);
    }
  }
  if (s.gesamt != 0 && mit_prozent) s.mittel = gewichtet / static_cast<double>(s.gesamt);
  return s;
}

qint64 trend_oben(const std::vector<Trendpunkt>& punkte) {
  qint64 oben = 0;
  for (const Trendpunkt& p : punkte) oben = std::max(oben, static_cast<qint64>(p.anzahl));
  // A series of zeros gets 1 as its top, because the chart divides by this value.
  return oben == 0 ? 1 : oben;
}

// Up to 5 each whole number gets a line. Above that there are four: the top, two thirds, one third
// and 0, rounded to whole numbers, so 10 gives 10, 7, 3 and 0.
std::vector<qint64> rasterstufen(qint64 oben) {
  std::vector<qint64> stufen;
  if (oben <= 5) {
    for (qint64 s = oben; s >= 0; --s) stufen.push_back(s);
    return stufen;
  }
  const qint64 kandidaten[] = {oben, static_cast<qint64>(zahltext::runden_ganz(static_cast<double>(oben) * 2.0 / 3.0)),
                               static_cast<qint64>(zahltext::runden_ganz(static_cast<double>(oben) / 3.0)), 0};
  for (qint64 k : kandidaten)
    if (std::find(stufen.begin(), stufen.end(), k) == stufen.end()) stufen.push_back(k);
  return stufen;
}

// n points span n - 1 gaps: with five points from 38 over 400 pixels, index 2 lies at 238. A
// single point sits in the middle, which also avoids dividing by zero.
double punkt_x(int i, int n, double links, double b) {
  if (n <= 1) return links + b / 2.0;
  return links + b * i / (n - 1);
}

// Leaves 38 pixels on the left for the scale, 8 on the right, 35 above for the heading and 34
// below for the day labels; 300 x 150 leaves 254 x 81. The paintEvent repeats 38 and 35 as
// literals, so both places must change together.
QRectF trend_flaeche(QSize groesse) {
  return QRectF(38, 35, std::max(10, groesse.width() - 46), std::max(10, groesse.height() - 69));
}

// The reverse of punkt_x: the pointer's share of the width is rounded to the nearest point. With
// five points a share of 0.6 gives 2.4 and so index 2. Outside the area there is no point.
std::optional<int> schwebepunkt(double x, double y, const QRectF& flaeche, int n) {
  if (n <= 0) return std::nullopt;
  if (x < flaeche.left() || x > flaeche.right() || y < flaeche.top() || y > flaeche.bottom()) return std::nullopt;
  const double anteil = (x - flaeche.left()) / std::max(1.0, flaeche.width());
  const int punkt = static_cast<int>(zahltext::runden_ganz(anteil * (n - 1)));
  return std::clamp(punkt, 0, n - 1);
}

// ---- Price index chart ----

Wertebereich indexbereich(const std::vector<Indexreihe>& reihen) {
  // Starting both ends at 100 keeps the base value inside the range even when all series lie on
  // one side of it.
  double unten = 100.0, oben = 100.0;
  for (const Indexreihe& r : reihen)
    for (const auto& [tag, wert] : r.punkte) {
      unten = std::min(unten, wert);
      oben = std::max(oben, wert);
    }
  // The margin is 15 % of the span but at least 1. Values from 90 to 110 give 87 to 113, and a
  // flat series at 100 gives 99 to 101 instead of an empty range.
  const double rand = std::max(1.0, (oben - unten) * 0.15);
  return {unten - rand, oben + rand};
}

// The set merges the days of all series without duplicates and in text order. This gives the
// channels one common axis, even when some have no value on a day.
QStringList indextage(const std::vector<Indexreihe>& reihen) {
  std::set<QString> tage;
  for (const Indexreihe& r : reihen)
    for (const auto& punkt : r.punkte) tage.insert(punkt.first);
  return QStringList(tage.begin(), tage.end());
}

// A valid yyyy-MM-dd date is shortened, "2024-03-05" to "05.03."; other texts come back unchanged,
// including impossible dates such as "2024-02-30" that match the pattern.
QString tag_kurz(const QString& tag) {
  static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (!iso.match(tag).hasMatch()) return tag;
  const QDate datum = QDate::fromString(tag, Qt::ISODate);
  return datum.isValid() ? datum.toString(QStringLiteral("dd.MM.")) : tag;
}

// Keeps 42 pixels on the left, 12 on the right, 28 above for the legend and 30 below for the days.
// The paintEvent uses 42 and 28 directly and has to agree with them.
QRectF index_flaeche(QSize groesse) {
  return QRectF(42, 28, std::max(10, groesse.width() - 54), std::max(10, groesse.height() - 58));
}

// The width is divided evenly, but an entry gets at least 145 pixels: with 600 pixels, three
// series get 200 each and five get 145.
double legendenbreite(double b, int n) { return std::max(145.0, b / std::max(1, n)); }

// ---- Diverging bars ----

QSize balken_groesse(const Balkenart& art, int zeilen) {
  // An empty chart still reserves one row, which leaves room for its hint text.
  return {art.breite, art.kopf + std::max(1, zeilen) * 26 + 6};
}

// Shares the free height among the rows within 20 to 30 pixels: a height of 200 with a reserve of
// 20 and 8 rows gives 22.
int zeilenhoehe(int hoehe, int reserve, int anzahl) {
  if (anzahl <= 0) return 20;
  const int frei = hoehe - reserve;
  // Floor division, so a widget shorter than its reserve still gets the minimum row.
  const int je = frei >= 0 ? frei / anzahl : -((-frei + anzahl - 1) / anzahl);
  return std::max(20, std::min(30, je));
}

// The scale is the largest absolute value but at least mindestskala, so that small deviations do
// not fill the whole half.
double balkenskala(const std::vector<double>& werte, double mindestskala) {
  double skala = mindestskala;
  for (double w : werte) skala = std::max(skala, std::abs(w));
  return skala;
}

// The bounds themselves are neutral: -2.0 and 2.0 give "warnung". Lying below the market is the
// good side.
QString balkenfarbe(double wert) {
  if (wert < -2.0) return QStringLiteral("gut");
  if (wert > 2.0) return QStringLiteral("fehler");
  return QStringLiteral("warnung");
}

// Bars start at the centre line, negative ones to the left, and the longest stops 5 pixels short
// of the edge. For -10 at scale 20 and a width of 200 the length is 0.5 * 95 = 47.5. The scale
// must be greater than zero.
QRectF balken(double wert, double skala, double mitte, double flaechenbreite, double y, double zeilenhoehe,
              double p) {
  const double laenge = std::abs(wert) / skala * (flaechenbreite / 2.0 - 5.0) * p;
  const double start = wert < 0 ? mitte - laenge : mitte;
  // At least 2 pixels wide, so that a value of 0 and the start of the animation still leave a
  // mark.
  return QRectF(start, y + zeilenhoehe / 2.0 - 6.0, std::max(2.0, laenge), 12.0);
}

QString balkentext(double wert) { return dashformat::mit_vorzeichen(wert) + u'%'; }

// Up to 18 characters stay as they are; longer names are cut with a limit of 16, and the ellipsis
// is added to that.
QString bereich_kurz(const QString& bereich) {
  if (texte::laenge(bereich) <= 18) return bereich;
  return texte::anfang(bereich, 16) + QStringLiteral("…");
}

// ---- Number tile ----

QString kpi_zahl(double wert) {
  if (!std::isfinite(wert)) return QStringLiteral("—");
  const double ganz = zahltext::runden_ganz(wert);
  // The sign is left out while grouping; otherwise "-123" would be counted as four characters and
  // get a point right after the minus.
  QString ziffern = zahltext::fest(std::abs(ganz), 0);
  // Going from right to left keeps the remaining positions valid after an insertion: "1234567"
  // becomes "1234.567" and then "1.234.567".
  for (qsizetype i = ziffern.size() - 3; i > 0; i -= 3) ziffern.insert(i, u'.');
  // Compares the rounded value, so -0.4 reads "0" without a minus.
  return ganz < 0 ? u'-' + ziffern : ziffern;
}

// ---- Widgets ----

Diagramm::Diagramm(const Farben& f, QWidget* parent) : QWidget(parent), farben(f) {}

void Diagramm::_setp(double v) {
  _p = v;
  update();
}

// Jumps to the finished picture. The animation has to go first, or its next step would set the
// progress back.
void Diagramm::vollstaendig() {
  delete _anim_ref.data();
  _setp(1.0);
}

// Starts the growth from zero. Changing the data several times in a row leaves only the latest
// animation running.
void Diagramm::_wachsen() {
  _p = 0.0;
  // Deleted at once, not later: a pending start of the old one must not run.
  delete _anim_ref.data();
  _anim_ref = animation(this, [this](double v) { _setp(v); });
  update();
}

QColor Diagramm::_farbe(const QString& schluessel) const { return QColor(farben.wert(schluessel)); }

void Diagramm::_leer_malen(QPainter& painter, const QString& text) {
  painter.setPen(_farbe(QStringLiteral("schrift_zart")));
  painter.drawText(rect(), Qt::AlignCenter, text);
}

SegmentBalken::SegmentBalken(const Farben& f, QWidget* parent) : Diagramm(f, parent) { setMinimumHeight(84); }

// The counts are expected in the order below, at and above the market, which decides both colour
// and legend name.
void SegmentBalken::setzen(qint64 a, qint64 b, qint64 c) {
  u = a;
  g = b;
  o = c;
  _wachsen();
}

void SegmentBalken::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Computed anew for each paint from the current width and progress, so resizing needs no extra
  // handling.
  for (const Segment& s : segmente(u, g, o, width(), _p)) {
    // The label of the previous segment left a white pen behind, which would outline this one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(_farbe(QString::fromLatin1(SEGMENTFARBEN[s.art])));
    painter.drawRoundedRect(s.rechteck, 4, 4);
    if (s.beschriftet) {
      painter.setPen(QColor(QStringLiteral("#ffffff")));
      painter.drawText(s.rechteck, Qt::AlignCenter, QString::number(s.anzahl));
    }
  }
  const qint64 gesamt = u + g + o;
  const qint64 anzahlen[] = {u, g, o};
  double x = 0.0;
  // The legend shows all three kinds, even those with a count of 0, and does not grow with the
  // animation.
  for (int art = 0; art < 3; ++art) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_farbe(QString::fromLatin1(SEGMENTFARBEN[art])));
    painter.drawEllipse(QRectF(x, 42, 9, 9));
    const QString text = legendentext(art, anzahlen[art], gesamt);
    painter.setPen(_farbe(QStringLiteral("schrift")));
    painter.drawText(QRectF(x + 9, 38, width() - x - 9, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The next entry starts after the measured text, so longer translations push it along instead
    // of overlapping it.
    x += 12 + textbreite(painter, text) + 14;
  }
}

TrendFlaeche::TrendFlaeche(const Farben& f, QWidget* parent) : Diagramm(f, parent) {
  setMinimumHeight(150);
  // Without tracking, Qt reports mouse moves only while a button is held, and the day tooltip
  // would not appear on plain hovering.
  setMouseTracking(true);
}

namespace {

QString trendkopf(const Trendsumme& s) {
  QString text = t(QStringLiteral("{gesamt} Änderungen · {tage} aktive Tage"))
                     .replace(QLatin1String("{gesamt}"), QString::number(s.gesamt))
                     .replace(QLatin1String("{tage}"), QString::number(s.tage));
  return text;
}

}  // namespace

// Counts are normalised here once: non-finite ones become 0 and fractions are cut off, 3.9 to 3.
// The later conversions to whole numbers in the sums, the scale and the tooltip depend on it.
void TrendFlaeche::setzen(const std::vector<Trendpunkt>& neu) {
  punkte.clear();
  for (const Trendpunkt& p : neu)
    punkte.push_back({p.label, std::isfinite(p.anzahl) ? std::trunc(p.anzahl) : 0.0, p.prozent});
  const Trendsumme s = trendsumme(punkte);
  QString tipp = t(QStringLiteral("Die Linie zeigt die Anzahl geänderter Preise pro Tag. ")) + trendkopf(s);
  if (s.mittel)
    tipp += t(QStringLiteral(" · Ø {prozent} % je Änderung"))
                .replace(QLatin1String("{prozent}"), price_parse::format_de(s.mittel));
  setToolTip(tipp);
  _wachsen();
}

void TrendFlaeche::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (punkte.empty()) {
    // Forgets the old area, so the mouse handler does not work with a chart that is no longer
    // shown.
    _flaeche.reset();
    _leer_malen(painter, t(QStringLiteral("Keine Daten im Zeitraum.")));
    return;
  }
  const QRectF flaeche = trend_flaeche(size());
  // Kept for mouseMoveEvent, which thereby tests against the area last painted.
  _flaeche = flaeche;
  const double b = flaeche.width(), h = flaeche.height();
  const int n = static_cast<int>(punkte.size());
  const auto oben = static_cast<double>(trend_oben(punkte));
  // Screen y grows downwards, so 0 lies at the bottom and the top value at 35. With h = 81 and a
  // top of 10, a count of 5 lies at 75.5.
  const auto y_von = [&](double c) { return 35.0 + h - h * c / oben; };

  const Trendsumme s = trendsumme(punkte);
  QString kopf = trendkopf(s);
  if (s.mittel) kopf += t(QStringLiteral(" · Ø {prozent} %")).replace(QLatin1String("{prozent}"), price_parse::format_de(s.mittel));
  painter.setPen(_farbe(QStringLiteral("schrift_leise")));
  painter.drawText(QRectF(38, 3, b, 20), Qt::AlignLeft | Qt::AlignVCenter, kopf);

  for (qint64 stufe : rasterstufen(static_cast<qint64>(oben))) {
    // Cut to a whole pixel so that grid line and number share the same position.
    const double y = std::trunc(y_von(static_cast<double>(stufe)));
    painter.setPen(QPen(_farbe(QStringLiteral("rand")), 1));
    painter.drawLine(QPointF(38, y), QPointF(38 + b, y));
    painter.setPen(_farbe(QStringLiteral("schrift_zart")));
    painter.drawText(QRectF(0, y - 8, 31, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(stufe));
  }

  painter.save();
  // The clip widens with _p and uncovers curve and dots from left to right. Grid, heading and
  // labels are drawn outside save and restore and are complete from the first frame.
  painter.setClipRect(QRectF(38, 34, b * _p + 1, h + 2));
  QPainterPath linie;
  for (int i = 0; i < n; ++i) {
    const QPointF punkt(punkt_x(i, n, 38, b), y_von(punkte[i].anzahl));
    if (i == 0) linie.moveTo(punkt);
    else linie.lineTo(punkt);
  }
  QPen stift(_farbe(QStringLiteral("akzent")), 2.2);
  stift.setJoinStyle(Qt::RoundJoin);
  painter.setPen(stift);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(linie);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_farbe(QStringLiteral("akzent")));
  // Only days with changes get a dot; on the others the line simply runs along the zero level.
  for (int i = 0; i < n; ++i)
    if (punkte[i].anzahl != 0)
      painter.drawEllipse(QPointF(punkt_x(i, n, 38, b), y_von(punkte[i].anzahl)), 3.2, 3.2);
  painter.restore();

  painter.setPen(_farbe(QStringLiteral("schrift_zart")));
  const double y = 35 + h + 4;
  painter.drawText(QRectF(38, y, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, punkte.front().label);
  // With two points n / 2 would be the last index, and its label would be drawn a second time.
  if (n > 2) {
    const int mitte = n / 2;
    painter.drawText(QRectF(punkt_x(mitte, n, 38, b) - 60, y, 120, 16), Qt::AlignCenter, punkte[mitte].label);
  }
  painter.drawText(QRectF(width() - 8 - 120, y, 120, 16), Qt::AlignRight | Qt::AlignVCenter, punkte.back().label);
}

// Shows the figures of the day nearest to the pointer horizontally. When there is none, the
// tooltip is hidden and the event goes on to QWidget.
void TrendFlaeche::mouseMoveEvent(QMouseEvent* ereignis) {
  const QPointF stelle = ereignis->position();
  const std::optional<int> i =
      _flaeche && !punkte.empty() ? schwebepunkt(stelle.x(), stelle.y(), *_flaeche, static_cast<int>(punkte.size()))
                                  : std::nullopt;
  if (!i) {
    QToolTip::hideText();
    QWidget::mouseMoveEvent(ereignis);
    return;
  }
  const Trendpunkt& p = punkte[*i];
  QString text = t(QStringLiteral("{datum}: {anzahl} Preisänderungen"))
                     .replace(QLatin1String("{datum}"), p.label)
                     .replace(QLatin1String("{anzahl}"), QString::number(static_cast<qint64>(p.anzahl)));
  // The average appears only for a day that has changes as well as a percentage.
  if (p.prozent && p.anzahl != 0)
    text += t(QStringLiteral(" · Ø {prozent} %")).replace(QLatin1String("{prozent}"), price_parse::format_de(p.prozent));
  QToolTip::showText(ereignis->globalPosition().toPoint(), layouthilfe::tipp(text), this);
}

PreisindexTrend::PreisindexTrend(const Farben& f, QWidget* parent) : Diagramm(f, parent) { setMinimumHeight(190); }

namespace {

// Needs a series with at least one point, since back() on an empty one is undefined. The bracket
// shows the distance from the base: a last value of 104.5 gives +4.5.
QString reihentext(const Indexreihe& r, const QString& trenner) {
  const double letzter = r.punkte.back().second;
  return r.name + trenner + price_parse::format_de(letzter) + QStringLiteral(" (") + dashformat::proz(letzter - 100.0) +
         u')';
}

}  // namespace

// Drops series without points; reihentext, the end dots and the first and last day in paintEvent
// all rely on that.
void PreisindexTrend::setzen(const std::vector<Indexreihe>& neu) {
  reihen.clear();
  for (const Indexreihe& r : neu)
    if (!r.punkte.empty()) reihen.push_back(r);
  if (reihen.empty()) {
    setToolTip({});
  } else {
    QStringList teile;
    for (const Indexreihe& r : reihen) teile.append(reihentext(r, QStringLiteral(": ")));
    setToolTip(layouthilfe::tipp(t(QStringLiteral("Index 100 entspricht dem Preis zu Beginn des Zeitraums. ")) +
                                 teile.join(QStringLiteral(" · "))));
  }
  _wachsen();
}

void PreisindexTrend::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (reihen.empty()) {
    _leer_malen(painter, t(QStringLiteral("Keine Preisdaten im Zeitraum.")));
    return;
  }
  const QRectF flaeche = index_flaeche(size());
  const double b = flaeche.width(), h = flaeche.height();
  const Wertebereich bereich = indexbereich(reihen);
  const auto y_von = [&](double v) {
    // Maps the upper end of the range to y = 28 and the lower end to the bottom edge of the area.
    return 28.0 + h - (v - bereich.unten) / std::max(0.001, bereich.oben - bereich.unten) * h;
  };
  const QStringList tage = indextage(reihen);
  const int d = static_cast<int>(tage.size());
  // The position in the shared day list decides, not the calendar distance: a day on which no
  // channel has a value takes up no space.
  const auto x_von = [&](const QString& tag) { return punkt_x(static_cast<int>(tage.indexOf(tag)), d, 42, b); };

  // Top, middle and bottom of the range, so 87 to 113 is labelled 113, 100 and 87.
  const std::pair<double, double> linien[] = {{28.0, bereich.oben},
                                              {28.0 + h / 2.0, (bereich.oben + bereich.unten) / 2.0},
                                              {28.0 + h, bereich.unten}};
  for (const auto& [y, wert] : linien) {
    painter.setPen(QPen(_farbe(QStringLiteral("rand")), 1));
    painter.drawLine(QPointF(42, y), QPointF(42 + b, y));
    painter.setPen(_farbe(QStringLiteral("schrift_zart")));
    painter.drawText(QRectF(0, y - 8, 36, 16), Qt::AlignRight | Qt::AlignTop,
                     QString::number(static_cast<qint64>(zahltext::runden_ganz(wert))));
  }

  const int anzahl = static_cast<int>(reihen.size());
  const double slot = legendenbreite(b, anzahl);
  for (int i = 0; i < anzahl; ++i) {
    const Indexreihe& r = reihen[i];
    // Two colours alternate, so a third series has the colour of the first and is told apart by
    // its legend entry.
    const QColor farbe = _farbe(i % 2 == 0 ? QStringLiteral("akzent") : QStringLiteral("warnung"));
    QPen stift(farbe, 2.2);
    stift.setJoinStyle(Qt::RoundJoin);

    QPainterPath linie;
    for (size_t k = 0; k < r.punkte.size(); ++k) {
      const QPointF punkt(x_von(r.punkte[k].first), y_von(r.punkte[k].second));
      if (k == 0) linie.moveTo(punkt);
      else linie.lineTo(punkt);
    }
    painter.save();
    // Clips the line alone. The dot at its end and the legend entry are drawn after restore and
    // stand from the first frame.
    painter.setClipRect(QRectF(0, 0, 42 + b * _p + 1, height()));
    painter.setPen(stift);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(linie);
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(farbe);
    painter.drawEllipse(QPointF(x_von(r.punkte.back().first), y_von(r.punkte.back().second)), 3.5, 3.5);

    const double start = 42 + i * slot;
    painter.setPen(stift);
    painter.drawLine(QPointF(start, 12), QPointF(start + 22, 12));
    const QRectF kasten(start + 28, 3, std::max(70.0, slot - 34), 18);
    painter.setPen(_farbe(QStringLiteral("schrift_leise")));
    // Shortened to the width of its slot so that it does not run into the next legend entry.
    const QString text = QFontMetricsF(painter.font()).elidedText(reihentext(r, QStringLiteral(" · ")), Qt::ElideRight,
                                                                  kasten.width());
    painter.drawText(kasten, Qt::AlignLeft | Qt::AlignTop, text);
  }

  painter.setPen(_farbe(QStringLiteral("schrift_zart")));
  painter.drawText(QRectF(42, 28 + h + 5, 100, 16), Qt::AlignLeft | Qt::AlignVCenter, tag_kurz(tage.front()));
  painter.drawText(QRectF(42 + b - 100, 28 + h + 5, 100, 16), Qt::AlignRight | Qt::AlignVCenter, tag_kurz(tage.back()));
}

// Common base of both bar charts: art supplies margins, row limit and minimum scale, while the
// subclasses supply the rows and decide in _name how a name is shortened.
Divergenzbalken::Divergenzbalken(const Balkenart& art, const QString& leer, const Farben& f, QWidget* parent)
    : Diagramm(f, parent), _art(art), _leer(leer) {
  setMinimumHeight(58);
}

QSize Divergenzbalken::sizeHint() const { return balken_groesse(_art, static_cast<int>(_zeilen.size())); }

void Divergenzbalken::_zeilen_setzen(std::vector<Zeile> zeilen) {
  // Keeps the first rows as delivered and does not sort, so the caller's order decides which ones
  // are shown.
  if (zeilen.size() > static_cast<size_t>(_art.behalten)) zeilen.resize(_art.behalten);
  _zeilen = std::move(zeilen);
  // The preferred height depends on the number of rows, so the layout has to ask for sizeHint
  // again.
  updateGeometry();
  _wachsen();
}

void Divergenzbalken::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_zeilen.empty()) {
    _leer_malen(painter, _leer);
    return;
  }
  const double flaechenbreite = std::max(40, width() - _art.L - _art.R);
  const double mitte = _art.L + flaechenbreite / 2.0;
  const int n = static_cast<int>(_zeilen.size());
  // Uses the height the widget really has, which may differ from sizeHint.
  const int zh = zeilenhoehe(height(), _art.reserve, n);
  std::vector<double> werte;
  // Cleaned once, so that scale, colour, bar and text of a row all use the same number.
  for (const Zeile& z : _zeilen) werte.push_back(endlich(z.wert));
  const double skala = balkenskala(werte, _art.mindestskala);

  painter.setPen(QPen(_farbe(QStringLiteral("rand_stark")), 1));
  const double mx = std::trunc(mitte);
  painter.drawLine(QPointF(mx, 4), QPointF(mx, height() - 4));

  for (int i = 0; i < n; ++i) {
    const double y = _art.T + i * zh;
    const double wert = werte[i];
    painter.setPen(_farbe(QStringLiteral("schrift_leise")));
    painter.drawText(QRectF(0, y, _art.L - 9, zh), Qt::AlignRight | Qt::AlignVCenter, _name(painter, _zeilen[i]));
    painter.setPen(Qt::NoPen);
    painter.setBrush(_farbe(balkenfarbe(wert)));
    // Only the bar length follows the progress; name and figure show their final state at once.
    painter.drawRoundedRect(balken(wert, skala, mitte, flaechenbreite, y, zh, _p), 3, 3);
    painter.setPen(_farbe(QStringLiteral("schrift")));
    painter.drawText(QRectF(_art.L + flaechenbreite + 5, y, _art.R - 5, zh), Qt::AlignLeft | Qt::AlignVCenter,
                     balkentext(wert));
  }
}

BereicheBalken::BereicheBalken(const Farben& f, QWidget* parent)
    : Divergenzbalken(BEREICHE, t(QStringLiteral("Noch keine vergleichbaren Artikel vorhanden.")), f, parent) {}

void BereicheBalken::setzen(const std::vector<Bereichsposition>& daten) {
  std::vector<Zeile> zeilen;
  for (const Bereichsposition& b : daten) zeilen.push_back({b.bereich, b.abstand_prozent});
  _zeilen_setzen(std::move(zeilen));
}

// Shortens by characters and ignores the painter, whereas TopAbweichler measures in pixels.
QString BereicheBalken::_name(const QPainter&, const Zeile& zeile) const { return bereich_kurz(zeile.name); }

TopAbweichler::TopAbweichler(const Farben& f, QWidget* parent)
    : Divergenzbalken(ABWEICHLER, t(QStringLiteral("Keine vergleichbaren Artikel im Filter.")), f, parent) {}

void TopAbweichler::setzen(const std::vector<Marktpositionsdetail>& daten) {
  std::vector<Zeile> zeilen;
  for (const Marktpositionsdetail& d : daten) zeilen.push_back({d.bezeichnung, d.abstand_prozent});
  _zeilen_setzen(std::move(zeilen));
}

// An article without a name shows a dash. The limit is one pixel below the L - 9 the base class
// gives the text, so the shortened name fits.
QString TopAbweichler::_name(const QPainter& painter, const Zeile& zeile) const {
  const QString name = zeile.name.isEmpty() ? QStringLiteral("—") : zeile.name;
  return QFontMetricsF(painter.font()).elidedText(name, Qt::ElideRight, _art.L - 10);
}

// A numeric target counts up from 0 through fmt; any other value is shown as text at once, without
// animation.
KpiInhalt::KpiInhalt(const QVariant& ziel, const QString& text, std::function<QString(double)> fmt,
                     const QString& farbe, const Farben* farben, QWidget* parent)
    : QWidget(parent), zahl(new QLabel(this)), beschriftung(new QLabel(text, this)), _fmt(std::move(fmt)) {
  // Calling an empty std::function would throw, so the whole-number format steps in.
  if (!_fmt) _fmt = kpi_zahl;
  auto* stapel = new QVBoxLayout(this);
  stapel->setContentsMargins(0, 0, 0, 0);
  stapel->setSpacing(1);
  // An explicit colour wins, then the theme's text colour, and black remains when no theme was
  // passed.
  const QString farbwert = !farbe.isEmpty() ? farbe : farben ? farben->schrift : QStringLiteral("#000000");
  zahl->setTextFormat(Qt::PlainText);
  zahl->setProperty("rolle", QStringLiteral("gross"));
  zahl->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 800;").arg(farbwert));
  beschriftung->setTextFormat(Qt::PlainText);
  beschriftung->setProperty("rolle", QStringLiteral("hinweis"));
  beschriftung->setWordWrap(true);
  stapel->addWidget(zahl);
  stapel->addWidget(beschriftung);
  stapel->addStretch();

  // Decides by the stored type, not by convertibility: the text "42" could be turned into a number
  // but stays text.
  switch (ziel.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
      _ziel = ziel.toDouble();
      break;
    default:
      break;
  }
  if (!_ziel) {
    zahl->setText(ziel.toString());
    return;
  }
  // Puts the formatted zero in place at once, so the label is not blank until the animation's
  // first step.
  _zeigen(0.0);
  _anim_ref = animation(this, [this](double v) { _zeigen(v); });
}

// Requires _ziel to be set, which the constructor ensures by returning early for texts. With a
// target of 1234, a progress of 0.5 formats 617.
void KpiInhalt::_zeigen(double anteil) {
  // At the end the figure itself, not a product that might differ in the last bit.
  zahl->setText(_fmt(anteil >= 1.0 ? *_ziel : *_ziel * anteil));
}

}  // namespace diagramme

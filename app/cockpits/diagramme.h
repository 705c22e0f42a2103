#pragma once
// The dashboard's painted charts and its number tile. Each chart paints only from its data,
// its grow-in progress and its size, so a chart stopped at progress 1 and rendered into an
// image is complete. The geometry lives in pure functions below so it can be checked apart
// from painting.

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "db.h"
#include "theme.h"

class QPainter;

namespace diagramme {

inline constexpr int DAUER = 680;  // ms of the grow-in

// Starts the grow-in of widget (0 → 1, OutCubic, owned by the widget) on the next turn of the
// event loop; every value change calls rueckruf. The caller keeps the returned animation.
QVariantAnimation* animation(QWidget* widget, std::function<void(double)> rueckruf, int dauer = DAUER);

// Horizontal advance of text in the painter's current font.
double textbreite(const QPainter& painter, const QString& text);

// ---- Segment bar ----

struct Segment {
  int art = 0;  // 0 below, 1 at, 2 above the market
  qint64 anzahl = 0;
  QRectF rechteck;
  bool beschriftet = false;  // wider than 22 px: the count stands in it
};

// The drawn segments (width above 0) for a bar of the given width at progress p.
std::vector<Segment> segmente(qint64 u, qint64 g, qint64 o, double breite, double p);
// count / max(1, total) × 100, whole, halves to even.
qint64 anteil(qint64 anzahl, qint64 gesamt);
// "  {name} · {n} ({anteil}%)", the name translated.
QString legendentext(int art, qint64 anzahl, qint64 gesamt);

// ---- Line chart of changes per day ----

struct Trendpunkt {
  QString label;
  double anzahl = 0.0;  // the fraction is dropped
  std::optional<double> prozent;
};

struct Trendsumme {
  qint64 gesamt = 0;
  qint64 tage = 0;
  std::optional<double> mittel;
};

Trendsumme trendsumme(const std::vector<Trendpunkt>& punkte);
// The largest count, 1 when that is 0.
qint64 trend_oben(const std::vector<Trendpunkt>& punkte);
// Grid levels from high to low.
std::vector<qint64> rasterstufen(qint64 oben);
// x of point i of n on a plot starting at links with width b.
double punkt_x(int i, int n, double links, double b);
// Plot area (38, 35, max(10, w − 46), max(10, h − 69)).
QRectF trend_flaeche(QSize groesse);
// Index of the point under x for n points (halves to even); none outside [links, links + b].
std::optional<int> schwebepunkt(double x, double y, const QRectF& flaeche, int n);

// ---- Price index chart ----

struct Indexreihe {
  QString name;
  std::vector<std::pair<QString, double>> punkte;  // (day, index value)
};

struct Wertebereich {
  double unten = 0.0;
  double oben = 0.0;
};

Wertebereich indexbereich(const std::vector<Indexreihe>& reihen);
// Sorted set of all days.
QStringList indextage(const std::vector<Indexreihe>& reihen);
// "dd.mm." for an ISO day, anything else unchanged.
QString tag_kurz(const QString& tag);
// Plot area (42, 28, max(10, w − 54), max(10, h − 58)).
QRectF index_flaeche(QSize groesse);
// Legend slot width for a plot width b and n series.
double legendenbreite(double b, int n);

// ---- Diverging bars ----

// Name column L, value column R, first row at T, height reserve, minimum scale, records kept,
// and the size hint: breite × (kopf + rows × 26 + 6).
struct Balkenart {
  int L, R, T, reserve;
  double mindestskala;
  int behalten;
  int breite, kopf;
};
inline constexpr Balkenart BEREICHE{130, 52, 10, 20, 10.0, 12, 420, 12};
inline constexpr Balkenart ABWEICHLER{172, 54, 6, 12, 5.0, 10, 460, 8};

QSize balken_groesse(const Balkenart& art, int zeilen);

int zeilenhoehe(int hoehe, int reserve, int anzahl);
double balkenskala(const std::vector<double>& werte, double mindestskala);
// Palette key: "gut" below −2, "fehler" above 2, else "warnung".
QString balkenfarbe(double wert);
// The bar of one row: from centre mitte, half of flaechenbreite − 5 at full scale, at least 2 px.
QRectF balken(double wert, double skala, double mitte, double flaechenbreite, double y, double zeilenhoehe,
              double p);
// "+11.4%", "-3.0%".
QString balkentext(double wert);
// Longer than 18 characters: the first 16 and "…".
QString bereich_kurz(const QString& bereich);

// ---- Number tile ----

// Whole number, halves to even, "." between thousands (12345 → "12.345").
QString kpi_zahl(double wert);

// ---- Widgets ----

// What every chart shares: palette, progress and its animation.
class Diagramm : public QWidget {
  Q_OBJECT

 public:
  explicit Diagramm(const Farben& farben, QWidget* parent = nullptr);

  void _setp(double v);
  // Stops the grow-in and shows the chart complete (for rendering into an image).
  void vollstaendig();

  Farben farben;
  double _p = 1.0;
  QPointer<QVariantAnimation> _anim_ref;

 protected:
  void _wachsen();
  QColor _farbe(const QString& schluessel) const;
  void _leer_malen(QPainter& painter, const QString& text);
};

class SegmentBalken : public Diagramm {
  Q_OBJECT

 public:
  explicit SegmentBalken(const Farben& farben, QWidget* parent = nullptr);
  void setzen(qint64 u, qint64 g, qint64 o);

  qint64 u = 0, g = 0, o = 0;

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
};

class TrendFlaeche : public Diagramm {
  Q_OBJECT

 public:
  explicit TrendFlaeche(const Farben& farben, QWidget* parent = nullptr);
  void setzen(const std::vector<Trendpunkt>& punkte);

  std::vector<Trendpunkt> punkte;
  std::optional<QRectF> _flaeche;  // plot area of the last paint, for the hover

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
  void mouseMoveEvent(QMouseEvent* ereignis) override;
};

class PreisindexTrend : public Diagramm {
  Q_OBJECT

 public:
  explicit PreisindexTrend(const Farben& farben, QWidget* parent = nullptr);
  void setzen(const std::vector<Indexreihe>& reihen);

  std::vector<Indexreihe> reihen;

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
};

// The shared drawing of the two diverging bar charts.
class Divergenzbalken : public Diagramm {
  Q_OBJECT

 public:
  QSize sizeHint() const override;

 protected:
  struct Zeile {
    QString name;
    std::optional<double> wert;
  };
  Divergenzbalken(const Balkenart& art, const QString& leer, const Farben& farben, QWidget* parent);
  void _zeilen_setzen(std::vector<Zeile> zeilen);
  virtual QString _name(const QPainter& painter, const Zeile& zeile) const = 0;
  void paintEvent(QPaintEvent* ereignis) override;

  Balkenart _art;
  QString _leer;
  std::vector<Zeile> _zeilen;
};

class BereicheBalken : public Divergenzbalken {
  Q_OBJECT

 public:
  explicit BereicheBalken(const Farben& farben, QWidget* parent = nullptr);
  void setzen(const std::vector<Bereichsposition>& daten);

 protected:
  QString _name(const QPainter& painter, const Zeile& zeile) const override;
};

class TopAbweichler : public Divergenzbalken {
  Q_OBJECT

 public:
  explicit TopAbweichler(const Farben& farben, QWidget* parent = nullptr);
  void setzen(const std::vector<Marktpositionsdetail>& daten);

 protected:
  QString _name(const QPainter& painter, const Zeile& zeile) const override;
};

// The number tile: the figure (counting up when it is a number) above its caption.
class KpiInhalt : public QWidget {
  Q_OBJECT

 public:
  KpiInhalt(const QVariant& ziel, const QString& text, std::function<QString(double)> fmt = {},
            const QString& farbe = {}, const Farben* farben = nullptr, QWidget* parent = nullptr);

  QLabel* zahl;
  QLabel* beschriftung;
  QPointer<QVariantAnimation> _anim_ref;

 private:
  void _zeigen(double anteil);

  std::optional<double> _ziel;
  std::function<QString(double)> _fmt;
};

}  // namespace diagramme

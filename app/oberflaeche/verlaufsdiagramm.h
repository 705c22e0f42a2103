#pragma once
// The price-history chart of the details pane: one line per competitor source, the own
// selling price as a dashed reference line, promotion and tier-price rings on the points and
// a tooltip for the point under the mouse. Painted by hand; it draws whatever series it is
// given and knows nothing of the store. Also the range line the details pane shows below it.

#include <QColor>
#include <QDateTime>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "db.h"
#include "theme.h"

namespace verlaufsdiagramm {

inline constexpr std::array<const char*, 8> LINIENFARBEN = {"#5b67e0", "#d99a3c", "#2ba06f", "#d1584f",
                                                            "#9b6fd0", "#2f9fb8", "#c4763a", "#7c8798"};
inline constexpr std::array<Qt::PenStyle, 5> LINIENMUSTER = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine,
                                                             Qt::DotLine, Qt::DashDotDotLine};
inline constexpr auto AKTIONSFARBE = "#e08600";  // ring of promotion points
inline constexpr auto STAFFELFARBE = "#1976d2";  // ring of tier-price points

// Pointer distance (px) within which a point counts as hovered.
inline constexpr double FANGRADIUS = 11.0;
// Series with more points are drawn as lines only.
inline constexpr int PUNKTE_HOECHSTENS = 60;

// Pen of the n-th series in name order (counted from 0): colour n mod 8, style n mod 5.
QPen linienstift(int n);

// The price axis of the chart: lowest to highest price of all points (and the own price),
// at least one unit wide around a flat series, widened by 12 % at both ends. None without
// points.
std::optional<std::pair<double, double>> wertebereich(const Preisreihen& daten,
                                                      std::optional<double> eigener_preis);

// Range line for one source (translated): "{shop}: durchgehend {preis}" for a flat series,
// otherwise "{shop}: {min} bis {max} (ø {schnitt})"; without points the hint that the period
// holds no values.
QString spanne_einzeln(const QString& shop, const Preisreihe& reihe);

// Range line for all sources of an own article: "Spanne über {zeitraum} – " and one entry per
// series in name order, joined by "   ·   "; without series the same hint as above.
QString spanne_gruppe(const std::map<QString, Spanne>& spannen, const QString& zeitraum);

}  // namespace verlaufsdiagramm

// One point as the last paint put it on screen, for hovering.
struct Schwebepunkt {
  QPointF stelle;
  QString reihe;
  QDateTime zeit;
  double preis = 0.0;
  std::optional<double> vorher;  // price of the series' previous point; none for the first
  QColor farbe;
  bool aktion = false;
  std::optional<double> staffel;
};

// A legend entry as the last paint put it: the name as shown (elided when it did not fit) and
// the box of its text.
struct Legendenfeld {
  QString name;
  QRectF rect;
};

class Verlaufsdiagramm : public QWidget {
  Q_OBJECT

 public:
  // Without a palette every colour takes its built-in default.
  explicit Verlaufsdiagramm(QWidget* parent = nullptr, const std::optional<Farben>& farben = std::nullopt);

  // Replaces the series (empty ones are dropped; none counts as an empty map) and the own
  // gross price, forgets the hover points and repaints.
  void setzen(const std::optional<Preisreihen>& daten, std::optional<double> eigener_preis = std::nullopt);

  // The palette; the owner replaces it on a theme switch and repaints (or calls farben_setzen).
  Farben farben;
  void farben_setzen(const Farben& neu);

  const Preisreihen& daten() const { return _daten; }
  std::optional<double> eigener_preis() const { return _eigener_preis; }
  // The points of the last paint, in drawing order.
  const std::vector<Schwebepunkt>& schwebepunkte() const { return _schwebepunkte; }
  // The plot area of the last paint (widget coordinates).
  QRectF plotflaeche() const { return _plot; }
  // The legend of the last paint, one entry per series in drawing order.
  const std::vector<Legendenfeld>& legende() const { return _legende; }

  // The rich-text tooltip for the point near `stelle` (widget coordinates); empty when no
  // point of the last paint is that close.
  QString hinweis_bei(const QPointF& stelle) const;
  // The tooltip the last mouse movement showed; empty when it hid the tooltip.
  const QString& angezeigter_hinweis() const { return _angezeigt; }

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
  void mouseMoveEvent(QMouseEvent* ereignis) override;
  void leaveEvent(QEvent* ereignis) override;

 private:
  const Schwebepunkt* _punkt_bei(const QPointF& stelle, double umkreis) const;

  Preisreihen _daten;
  std::optional<double> _eigener_preis;
  std::vector<Schwebepunkt> _schwebepunkte;
  std::vector<Legendenfeld> _legende;
  QRectF _plot;
  QString _angezeigt;
};

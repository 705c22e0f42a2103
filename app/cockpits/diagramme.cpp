#include "diagramme.h"

#include <QPainter>

namespace diagramme {

QVariantAnimation* animation(QWidget* widget, std::function<void(double)> rueckruf, int dauer) {
  auto* anim = new QVariantAnimation(widget);
  anim->setDuration(dauer);
  Q_UNUSED(rueckruf);
  return anim;
}
double textbreite(const QPainter& painter, const QString& text) {
  return QFontMetricsF(painter.font()).horizontalAdvance(text);
}
std::vector<Segment> segmente(qint64, qint64, qint64, double, double) { return {}; }
qint64 anteil(qint64, qint64) { return 0; }
QString legendentext(int, qint64, qint64) { return {}; }
Trendsumme trendsumme(const std::vector<Trendpunkt>&) { return {}; }
qint64 trend_oben(const std::vector<Trendpunkt>&) { return 1; }
std::vector<qint64> rasterstufen(qint64) { return {}; }
double punkt_x(int, int, double links, double) { return links; }
QRectF trend_flaeche(QSize) { return {}; }
std::optional<int> schwebepunkt(double, double, const QRectF&, int) { return std::nullopt; }
Wertebereich indexbereich(const std::vector<Indexreihe>&) { return {}; }
QStringList indextage(const std::vector<Indexreihe>&) { return {}; }
QString tag_kurz(const QString& tag) { return tag; }
QRectF index_flaeche(QSize) { return {}; }
double legendenbreite(double, int) { return 145; }
int zeilenhoehe(int, int, int) { return 20; }
double balkenskala(const std::vector<double>&, double mindestskala) { return mindestskala; }
QString balkenfarbe(double) { return QStringLiteral("warnung"); }
QRectF balken(double, double, double, double, double, double, double) { return {}; }
QString balkentext(double) { return {}; }
QString bereich_kurz(const QString& bereich) { return bereich; }
QString kpi_zahl(double) { return {}; }

Diagramm::Diagramm(const Farben& f, QWidget* parent) : QWidget(parent), farben(f) {}
void Diagramm::_setp(double v) {
  _p = v;
  update();
}
void Diagramm::vollstaendig() { _setp(1.0); }
void Diagramm::_wachsen() {}
QColor Diagramm::_farbe(const QString& schluessel) const { return QColor(farben.wert(schluessel)); }
void Diagramm::_leer_malen(QPainter&, const QString&) {}

SegmentBalken::SegmentBalken(const Farben& f, QWidget* parent) : Diagramm(f, parent) {}
void SegmentBalken::setzen(qint64 a, qint64 b, qint64 c) {
  u = a;
  g = b;
  o = c;
}
void SegmentBalken::paintEvent(QPaintEvent*) {}

TrendFlaeche::TrendFlaeche(const Farben& f, QWidget* parent) : Diagramm(f, parent) {}
void TrendFlaeche::setzen(const std::vector<Trendpunkt>& p) { punkte = p; }
void TrendFlaeche::paintEvent(QPaintEvent*) {}
void TrendFlaeche::mouseMoveEvent(QMouseEvent* e) { QWidget::mouseMoveEvent(e); }

PreisindexTrend::PreisindexTrend(const Farben& f, QWidget* parent) : Diagramm(f, parent) {}
void PreisindexTrend::setzen(const std::vector<Indexreihe>& r) { reihen = r; }
void PreisindexTrend::paintEvent(QPaintEvent*) {}

Divergenzbalken::Divergenzbalken(const Balkenart& art, const QString& leer, const Farben& f, QWidget* parent)
    : Diagramm(f, parent), _art(art), _leer(leer) {}
QSize Divergenzbalken::sizeHint() const { return {420, 44}; }
void Divergenzbalken::_zeilen_setzen(std::vector<Zeile> zeilen) { _zeilen = std::move(zeilen); }
void Divergenzbalken::paintEvent(QPaintEvent*) {}

BereicheBalken::BereicheBalken(const Farben& f, QWidget* parent) : Divergenzbalken(BEREICHE, {}, f, parent) {}
void BereicheBalken::setzen(const std::vector<Bereichsposition>&) {}
QString BereicheBalken::_name(const QPainter&, const Zeile& zeile) const { return zeile.name; }

TopAbweichler::TopAbweichler(const Farben& f, QWidget* parent) : Divergenzbalken(ABWEICHLER, {}, f, parent) {}
void TopAbweichler::setzen(const std::vector<Marktpositionsdetail>&) {}
QString TopAbweichler::_name(const QPainter&, const Zeile& zeile) const { return zeile.name; }

KpiInhalt::KpiInhalt(const QVariant& ziel, const QString& text, std::function<QString(double)> fmt,
                     const QString& farbe, const Farben* farben, QWidget* parent)
    : QWidget(parent), zahl(new QLabel(ziel.toString(), this)), beschriftung(new QLabel(text, this)), _fmt(std::move(fmt)) {
  Q_UNUSED(farbe);
  Q_UNUSED(farben);
}
void KpiInhalt::_zeigen(double) {}

}  // namespace diagramme

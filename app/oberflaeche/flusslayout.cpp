// The wrapping row layout and its container, the light/dark switch and the widget rule.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSlider>
#include <QSpacerItem>
#include <QWidgetItem>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "theme.h"

namespace {

// An item's extent: its hint, raised to its minimum, capped by its maximum. A hidden widget
// measures 0 × 0 but still takes its gap.
QSize masse(const QLayoutItem* item) {
  const QSize hint = item->sizeHint();
  const QSize min = item->minimumSize();
  const QSize max = item->maximumSize();
  return {std::min(std::max(hint.width(), min.width()), max.width()),
          std::min(std::max(hint.height(), min.height()), max.height())};
}

struct Platz {
  QLayoutItem* item;
  int x;
  QSize groesse;
};

struct Reihe {
  int y = 0;
  int hoehe = 0;
  QList<Platz> plaetze;
};

}  // namespace

// ---- Flusszeile -------------------------------------------------------------------------

Flusszeile::Flusszeile(QWidget* parent, int rand, int abstand) : QLayout(parent), _abstand(abstand) {
  setContentsMargins(rand, rand, rand, rand);
}

Flusszeile::~Flusszeile() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void Flusszeile::addItem(QLayoutItem* item) {
  _eintraege.append(item);
  invalidate();
}

int Flusszeile::count() const { return static_cast<int>(_eintraege.size()); }

QLayoutItem* Flusszeile::itemAt(int index) const {
  return index >= 0 && index < _eintraege.size() ? _eintraege.at(index) : nullptr;
}

QLayoutItem* Flusszeile::takeAt(int index) {
  if (index < 0 || index >= _eintraege.size()) return nullptr;
  QLayoutItem* item = _eintraege.takeAt(index);
  invalidate();
  return item;
}

Qt::Orientations Flusszeile::expandingDirections() const { return {}; }

bool Flusszeile::hasHeightForWidth() const { return true; }

int Flusszeile::heightForWidth(int breite) const { return _verteilen(QRect(0, 0, breite, 0), true); }

void Flusszeile::setGeometry(const QRect& rechteck) {
  QLayout::setGeometry(rechteck);
  _verteilen(rechteck, false);
}

QSize Flusszeile::sizeHint() const {
  int breite = 0;
  int hoehe = 0;
  for (const QLayoutItem* item : _eintraege) {
    const QSize hint = item->sizeHint();
    const QSize max = item->maximumSize();
    breite += std::min(hint.width(), max.width()) + _abstand;
    hoehe = std::max(hoehe, std::min(hint.height(), max.height()));
  }
  const QMargins r = contentsMargins();
  breite = std::max(breite - _abstand, 0);
  return {breite + r.left() + r.right(), hoehe + r.top() + r.bottom()};
}

QSize Flusszeile::minimumSize() const {
  // An empty row asks for nothing but its margins (not −1: a window holding an empty row
  // would be handed a negative minimum).
  QSize groesse(0, 0);
  for (const QLayoutItem* item : _eintraege) groesse = groesse.expandedTo(item->minimumSize());
  const QMargins r = contentsMargins();
  return {groesse.width() + r.left() + r.right(), groesse.height() + r.top() + r.bottom()};
}

void Flusszeile::addWidget(QWidget* widget, int, Qt::Alignment) { QLayout::addWidget(widget); }

void Flusszeile::addSpacing(int breite) {
  addItem(new QSpacerItem(breite, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void Flusszeile::addStretch(int) {
  if (!_rechts_ab) _rechts_ab = count();
}

int Flusszeile::_verteilen(const QRect& rechteck, bool nur_rechnen) const {
  const QRect innen = rechteck.marginsRemoved(contentsMargins());
  const int links = innen.x();
  const int rechts = innen.x() + innen.width();
  int x = links;
  int y = innen.y();
  int h = 0;
  Reihe aktuell;
  QList<Reihe> reihen;

  const auto schliessen = [&] {
    if (!aktuell.plaetze.isEmpty()) {
      aktuell.y = y;
      aktuell.hoehe = h;
      reihen.append(aktuell);
    }
    aktuell = Reihe{};
  };
  const auto setzen = [&](QLayoutItem* item, const QSize& groesse) {
    aktuell.plaetze.append({item, x, groesse});
    x += groesse.width() + _abstand;
    h = std::max(h, groesse.height());
  };
  const auto fliessen = [&](QLayoutItem* item, const QSize& groesse) {
    if (x > links && x + groesse.width() > rechts) {
      schliessen();
      x = links;
      y += h + _abstand;
      h = 0;
    }
    setzen(item, groesse);
  };

  const int n = count();
  const int vorn = _rechts_ab ? std::clamp(*_rechts_ab, 0, n) : n;
  for (int i = 0; i < vorn; ++i) fliessen(_eintraege.at(i), masse(_eintraege.at(i)));

  if (vorn < n) {
    QList<QSize> hinten;
    int gesamt = 0;
    for (int i = vorn; i < n; ++i) {
      hinten.append(masse(_eintraege.at(i)));
      gesamt += hinten.last().width();
    }
    gesamt += _abstand * (static_cast<int>(hinten.size()) - 1);
    if (gesamt <= innen.width()) {
      // The block stands flush right: beside the front part when both fit with a gap
      // between them, else on a row of its own.
      if (x > links && x + gesamt > rechts) {
        schliessen();
        y += h + _abstand;
        h = 0;
      }
      x = rechts - gesamt;
      for (int i = vorn; i < n; ++i) setzen(_eintraege.at(i), hinten.at(i - vorn));
    } else {
      for (int i = vorn; i < n; ++i) fliessen(_eintraege.at(i), hinten.at(i - vorn));
    }
  }
  schliessen();

  if (!nur_rechnen) {
    for (const Reihe& reihe : reihen)
      for (const Platz& platz : reihe.plaetze)
        platz.item->setGeometry(QRect(QPoint(platz.x, reihe.y + (reihe.hoehe - platz.groesse.height()) / 2),
                                      platz.groesse));
  }
  return y + h - rechteck.y() + contentsMargins().bottom();
}

// ---- Flussbereich -----------------------------------------------------------------------

Flussbereich::Flussbereich(QWidget* parent, int rand, int abstand)
    : QWidget(parent), zeile(new Flusszeile(this, rand, abstand)) {
  QSizePolicy politik = sizePolicy();
  politik.setHeightForWidth(true);
  setSizePolicy(politik);
}

void Flussbereich::addWidget(QWidget* widget, int dehnung, Qt::Alignment ausrichtung) {
  zeile->addWidget(widget, dehnung, ausrichtung);
}

void Flussbereich::addSpacing(int breite) { zeile->addSpacing(breite); }

void Flussbereich::addStretch(int faktor) { zeile->addStretch(faktor); }

bool Flussbereich::hasHeightForWidth() const { return true; }

int Flussbereich::heightForWidth(int breite) const { return zeile->heightForWidth(breite); }

QSize Flussbereich::sizeHint() const { return zeile->sizeHint(); }

QSize Flussbereich::minimumSizeHint() const { return zeile->minimumSize(); }

void Flussbereich::resizeEvent(QResizeEvent* ereignis) {
  QWidget::resizeEvent(ereignis);
  // The parent layout grants the wrapped rows their full height only through the minimum.
  const int noetig = zeile->heightForWidth(width());
  if (noetig > 0 && noetig != minimumHeight()) {
    setMinimumHeight(noetig);
    updateGeometry();
  }
}

namespace theme {

Flussbereich* knopfzeile(const QList<QWidget*>& bedienelemente, int abstand) {
  auto* bereich = new Flussbereich(nullptr, 0, abstand);
  for (QWidget* element : bedienelemente)
    if (element) bereich->addWidget(element);
  return bereich;
}

void regeln_anwenden(QCoreApplication* anwendung) {
  if (!anwendung) return;
  if (anwendung->findChild<Massregel*>(QString(), Qt::FindDirectChildrenOnly)) return;
  auto* regel = new Massregel(anwendung);
  regel->setObjectName(QStringLiteral("_massregel"));
  anwendung->installEventFilter(regel);
}

}  // namespace theme

// ---- Themenschalter ---------------------------------------------------------------------

Themenschalter::Themenschalter(const Farben& farben_, QWidget* parent) : QAbstractButton(parent), farben(farben_) {
  setFixedSize(BREITE, HOEHE);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void Themenschalter::farben_setzen(const Farben& neu) {
  farben = neu;
  update();
}

QSize Themenschalter::sizeHint() const { return {BREITE, HOEHE}; }

void Themenschalter::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  maler.setRenderHint(QPainter::Antialiasing);
  const bool dunkel = isChecked();
  const double r = HOEHE / 2.0;
  const double k = r - 3;

  maler.setPen(Qt::NoPen);
  maler.setBrush(QColor(dunkel ? farben.akzent : farben.rand_stark));
  maler.drawRoundedRect(QRectF(0, 0, BREITE, HOEHE), r, r);

  const QPointF mitte(dunkel ? BREITE - r : r, r);
  maler.setBrush(QColor(QStringLiteral("#ffffff")));
  maler.drawEllipse(mitte, k, k);

  const QColor tinte(dunkel ? farben.akzent : farben.schrift_leise);
  if (dunkel) {
    QPainterPath mond;
    mond.addEllipse(mitte + QPointF(0.6, 0), 0.62 * k, 0.62 * k);
    QPainterPath schatten;
    schatten.addEllipse(mitte + QPointF(2.9, -1.1), 0.58 * k, 0.58 * k);
    maler.setBrush(tinte);
    maler.drawPath(mond.subtracted(schatten));
  } else {
    maler.setBrush(tinte);
    maler.drawEllipse(mitte, 0.34 * k, 0.34 * k);
    QPen strahl(tinte);
    strahl.setWidthF(1.25);
    strahl.setCapStyle(Qt::RoundCap);
    maler.setPen(strahl);
    for (int i = 0; i < 8; ++i) {
      const double winkel = qDegreesToRadians(45.0 * i);
      const QPointF richtung(std::cos(winkel), std::sin(winkel));
      maler.drawLine(mitte + richtung * 0.55 * k, mitte + richtung * 0.82 * k);
    }
  }
}

// ---- Massregel --------------------------------------------------------------------------

Massregel::Massregel(QObject* parent) : QObject(parent) {}

bool Massregel::ist_wertfeld(const QObject* gegenstand) {
  // QSlider, not QAbstractSlider: scroll areas hand the wheel to their scroll bars, which
  // must keep it.
  return qobject_cast<const QAbstractSpinBox*>(gegenstand) || qobject_cast<const QComboBox*>(gegenstand) ||
         qobject_cast<const QSlider*>(gegenstand);
}

bool Massregel::eventFilter(QObject* gegenstand, QEvent* ereignis) {
  // Sees every event of the application: decide on the type first.
  switch (ereignis->type()) {
    case QEvent::Wheel:
      if (ist_wertfeld(gegenstand)) {
        // Ignored and handled: the field never sees it, and Qt hands the wheel on to the
        // parents, so the surrounding page scrolls instead.
        ereignis->ignore();
        return true;
      }
      break;
    case QEvent::Show:
      if (auto* widget = qobject_cast<QWidget*>(gegenstand); widget && widget->isWindow())
        theme::titelleiste_faerben(widget, theme::dunkel_aktiv());
      [[fallthrough]];
    case QEvent::Polish:
    case QEvent::StyleChange:
      if (auto* knopf = qobject_cast<QAbstractButton*>(gegenstand); knopf && !knopf->text().isEmpty())
        platz_sichern(knopf);
      break;
    default:
      break;
  }
  return false;
}

void Massregel::platz_sichern(QAbstractButton* knopf) {
  if (!knopf) return;
  const QSize hint = knopf->sizeHint();
  if (knopf->maximumWidth() < hint.width()) knopf->setMaximumWidth(hint.width());
  if (knopf->maximumHeight() < hint.height()) knopf->setMaximumHeight(hint.height());
  if (knopf->minimumWidth() < hint.width()) knopf->setMinimumWidth(hint.width());
  if (knopf->minimumHeight() < hint.height()) knopf->setMinimumHeight(hint.height());
}

#include "listentabelle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double BOX = 16.0;

// The one check box of header and rows, on the given 16 px square.
void box_malen(QPainter* maler, const QRectF& q, int stand, const Farben& farben) {
  maler->save();
  maler->setRenderHint(QPainter::Antialiasing, true);
  const QColor rand(stand == 0 ? farben.rand_stark : farben.akzent);
  const QColor fuellung(stand == 0 ? farben.flaeche : farben.akzent);
  maler->setPen(QPen(rand, 1.5));
  maler->setBrush(fuellung);
  maler->drawRoundedRect(q, 4, 4);
  if (stand != 0) {
    maler->setPen(QPen(QColor(QStringLiteral("#ffffff")), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    maler->setBrush(Qt::NoBrush);
    if (stand == 1) {
      const double y = q.center().y();
      maler->drawLine(QPointF(q.left() + 4, y), QPointF(q.right() - 4, y));
    } else {
      const QPolygonF haken{QPointF(q.left() + 3.5, q.center().y() + 0.5), QPointF(q.center().x() - 1, q.bottom() - 4),
                            QPointF(q.right() - 3, q.top() + 4)};
      maler->drawPolyline(haken);
    }
  }
  maler->restore();
}

int begrenzt(int prozent) { return std::clamp(prozent, ZoomTabelle::ZOOM_MIN, ZoomTabelle::ZOOM_MAX); }

}  // namespace

// ---- KopierRahmen ----------------------------------------------------------------------------

KopierRahmen::KopierRahmen(QWidget* viewport, const QString& farbe) : QWidget(viewport), _farbe(farbe) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  hide();
}

void KopierRahmen::phase_weiter() {
  _phase = (_phase + 2) % 8;
  update();
}

void KopierRahmen::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  const QRectF rahmen(1, 1, width() - 2, height() - 2);
  maler.setBrush(Qt::NoBrush);
  // White underneath shows through the gaps, so the frame stands out on any cell colour.
  maler.setPen(QPen(QColor(QStringLiteral("#ffffff")), 2));
  maler.drawRect(rahmen);
  QPen ameisen(_farbe, 2);
  ameisen.setDashPattern({4, 4});
  ameisen.setDashOffset(_phase);
  maler.setPen(ameisen);
  maler.drawRect(rahmen);
}

// ---- AuswahlKopf -----------------------------------------------------------------------------

AuswahlKopf::AuswahlKopf(Qt::Orientation orientierung, QWidget* tabelle, Umschalten umschalten, Zustand zustand,
                         const Farben& farben)
    : QHeaderView(orientierung, tabelle), _umschalten(std::move(umschalten)), _zustand(std::move(zustand)),
      _farben(farben) {
  setSectionsClickable(true);
  // The header resizes a section under the mouse only for the user (dragging its edge,
  // double-clicking it); every other resize follows the layout.
  connect(this, &QHeaderView::sectionResized, this, [this] {
    if (_maus) _von_hand = true;
  });
}

void AuswahlKopf::farben_setzen(const Farben& farben) {
  _farben = farben;
  viewport()->update();
}

void AuswahlKopf::paintSection(QPainter* maler, const QRect& rechteck, int nummer) const {
  // The base class leaves the painter clipped to nothing; the box needs it as it was.
  maler->save();
  QHeaderView::paintSection(maler, rechteck, nummer);
  maler->restore();
  if (nummer != 0) return;
  const int stand = _zustand ? HakenDelegate::_stand_int(int(_zustand())) : 0;
  // Whole pixels here; the rows use fractional ones and the same sizes.
  const QPoint mitte = rechteck.center();
  box_malen(maler, QRectF(mitte.x() - 8, mitte.y() - 8, BOX, BOX), stand, _farben);
}

void AuswahlKopf::mousePressEvent(QMouseEvent* ereignis) {
  if (logicalIndexAt(ereignis->position().toPoint()) == 0) {
    // Consumed: the base class must neither select the column nor start a drag or a resize.
    if (_umschalten) _umschalten();
    updateSection(0);
    ereignis->accept();
    return;
  }
  _maus = true;
  QHeaderView::mousePressEvent(ereignis);
}

void AuswahlKopf::mouseReleaseEvent(QMouseEvent* ereignis) {
  QHeaderView::mouseReleaseEvent(ereignis);
  _maus = false;
}

void AuswahlKopf::mouseDoubleClickEvent(QMouseEvent* ereignis) {
  // A double click on a section's edge sizes it to its contents.
  _maus = true;
  QHeaderView::mouseDoubleClickEvent(ereignis);
  _maus = false;
}

// ---- HakenDelegate ---------------------------------------------------------------------------

HakenDelegate::HakenDelegate(const Farben& farben, QObject* parent) : QStyledItemDelegate(parent), _farben(farben) {}

void HakenDelegate::farben_setzen(const Farben& farben) { _farben = farben; }

int HakenDelegate::_stand_int(const QVariant& stand) {
  if (!stand.isValid()) return 0;
  int zahl = 0;
  if (stand.metaType() == QMetaType::fromType<Qt::CheckState>()) {
    zahl = int(stand.value<Qt::CheckState>());
  } else {
    bool ok = false;
    zahl = stand.toInt(&ok);
    if (!ok) return 0;
  }
  return zahl == 1 || zahl == 2 ? zahl : 0;
}

void HakenDelegate::paint(QPainter* maler, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* stil = widget ? widget->style() : QApplication::style();
  // Background, selection and focus as for any cell.
  stil->drawControl(QStyle::CE_ItemViewItem, &opt, maler, widget);
  if (index.flags() & Qt::ItemIsUserCheckable)
    _box_zeichnen(maler, QRectF(option.rect), _stand_int(index.data(Qt::CheckStateRole)));
}

void HakenDelegate::_box_zeichnen(QPainter* maler, const QRectF& rechteck, int stand) const {
  const QPointF mitte = rechteck.center();
  box_malen(maler, QRectF(mitte.x() - 8.0, mitte.y() - 8.0, BOX, BOX), stand, _farben);
}

bool HakenDelegate::editorEvent(QEvent* ereignis, QAbstractItemModel* modell, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  const Qt::ItemFlags flags = index.flags();
  if (!modell || !(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
  switch (ereignis->type()) {
    case QEvent::MouseButtonRelease: {
      const auto* maus = static_cast<QMouseEvent*>(ereignis);
      if (maus->button() != Qt::LeftButton || !option.rect.contains(maus->position().toPoint())) return false;
      // Anywhere in the cell, not only on the box; a partial mark becomes a full one.
      const Qt::CheckState neu = _stand_int(index.data(Qt::CheckStateRole)) == 2 ? Qt::Unchecked : Qt::Checked;
      modell->setData(index, int(neu), Qt::CheckStateRole);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // The releases of a double click already toggled; the click itself changes nothing.
      return true;
    default:
      // The press selects the cell like any other.
      return false;
  }
}

// ---- ZoomZellDelegate ------------------------------------------------------------------------

ZoomZellDelegate::ZoomZellDelegate(QAbstractItemView* tabelle) : QStyledItemDelegate(tabelle) {
  if (tabelle) tabelle->installEventFilter(this);
}

void ZoomZellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const auto* tabelle = qobject_cast<const QWidget*>(parent());
  if (!tabelle) return;
  const double punkte = tabelle->font().pointSizeF();
  // A cell without a font of its own already has the table's; new metrics per cell would cost
  // more than the rest of the option together.
  if (punkte <= 0 || option->font.pointSizeF() == punkte) return;
  // The item's own font (weight, style, family) at the table's current size.
  QFont schrift = option->font;
  schrift.setPointSizeF(punkte);
  option->font = schrift;
  option->fontMetrics = QFontMetrics(schrift);
}

QSize ZoomZellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant vorgabe = index.data(Qt::SizeHintRole);
  if (vorgabe.isValid()) return qvariant_cast<QSize>(vorgabe);
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  const QStyle* stil = widget ? widget->style() : QApplication::style();
  auto messen = [&] { return stil->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget); };
  // A box or an icon brings sizes of its own, and wrapped text depends on the cell's width.
  constexpr auto eigen = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                         QStyleOptionViewItem::WrapText;
  if (opt.features & eigen) return messen();

  auto fach = std::find_if(_faecher.begin(), _faecher.end(),
                           [&](const Fach& f) { return f.stil == stil && f.schrift == opt.font; });
  Schluessel schluessel{opt.text,
                        int(opt.state),
                        int(opt.features),
                        int(opt.displayAlignment),
                        int(opt.direction),
                        int(opt.viewItemPosition)};
  if (fach != _faecher.end())
    if (const auto treffer = fach->groessen.constFind(schluessel); treffer != fach->groessen.constEnd())
      return *treffer;
  const QSize groesse = messen();
  if (_gemerkt >= GROESSEN_MAX) {
    // Afresh, which also drops the fonts of earlier zoom levels.
    _faecher.clear();
    _gemerkt = 0;
    fach = _faecher.end();
  }
  if (fach == _faecher.end()) {
    _faecher.push_back(Fach{opt.font, stil, {}});
    fach = std::prev(_faecher.end());
  }
  fach->groessen.insert(std::move(schluessel), groesse);
  ++_gemerkt;
  return groesse;
}

void ZoomZellDelegate::groessen_vergessen() {
  _faecher.clear();
  _gemerkt = 0;
}

bool ZoomZellDelegate::eventFilter(QObject* objekt, QEvent* ereignis) {
  // The table itself is watched, not an editor: the base class would take its Tab, Return
  // and focus-out for an editor's and commit or close. A new style sheet may change the
  // padding under the same style object.
  if (objekt == parent()) {
    if (ereignis->type() == QEvent::StyleChange) groessen_vergessen();
    return false;
  }
  return QStyledItemDelegate::eventFilter(objekt, ereignis);
}

// ---- ZoomTabelle -----------------------------------------------------------------------------

ZoomTabelle::ZoomTabelle(QWidget* parent) : QTableWidget(parent) { _einrichten(); }

ZoomTabelle::ZoomTabelle(int zeilen, int spalten, QWidget* parent) : QTableWidget(zeilen, spalten, parent) {
  _einrichten();
}

ZoomTabelle::~ZoomTabelle() {
  for (QTableWidgetItem* zelle : _abgelegt) delete zelle;
}

void ZoomTabelle::zelle_ablegen(QTableWidgetItem* zelle) {
  if (zelle) _abgelegt.push_back(zelle);
}

QTableWidgetItem* ZoomTabelle::abgelegte_zelle() {
  if (_abgelegt.empty()) return nullptr;
  QTableWidgetItem* zelle = _abgelegt.back();
  _abgelegt.pop_back();
  return zelle;
}

void ZoomTabelle::_einrichten() {
  _basis_schrift = font();
  _basis_kopfschrift = horizontalHeader()->font();
  verticalHeader()->setDefaultSectionSize(_basis_zeilenhoehe);
  // One line per row: a wrapped text would show its first words and then nothing; a long
  // text is cut at its end instead.
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setItemDelegate(new ZoomZellDelegate(this));
}

void ZoomTabelle::zoom_setzen(int prozent) {
  _zoom = begrenzt(prozent);
  const double faktor = _zoom / 100.0;
  // Point sizes scale with a floor of 7 pt; a font given in pixels keeps its size.
  auto skaliert = [faktor](QFont schrift) {
    if (schrift.pointSizeF() > 0) schrift.setPointSizeF(std::max(7.0, schrift.pointSizeF() * faktor));
    return schrift;
  };
  setFont(skaliert(_basis_schrift));
  horizontalHeader()->setFont(skaliert(_basis_kopfschrift));
  verticalHeader()->setDefaultSectionSize(
      std::max(ZEILENHOEHE_MIN, int(std::lround(_basis_zeilenhoehe * faktor))));
  viewport()->update();
}

void ZoomTabelle::dehnspalte_setzen(int spalte, int untergrenze) {
  _dehnspalte = spalte;
  _dehn_untergrenze = untergrenze;
  if (spalte >= 0 && spalte < columnCount()) horizontalHeader()->setSectionResizeMode(spalte, QHeaderView::Stretch);
}

void ZoomTabelle::dehnung_pruefen() {
  if (_dehnspalte < 0 || _dehnspalte >= columnCount() || isColumnHidden(_dehnspalte)) return;
  // Before the list is laid out its width says nothing.
  if (viewport()->width() < 200) return;
  QHeaderView* kopf = horizontalHeader();
  int andere = 0;
  for (int spalte = 0; spalte < kopf->count(); ++spalte)
    if (spalte != _dehnspalte && !kopf->isSectionHidden(spalte)) andere += kopf->sectionSize(spalte);
  const bool dehnt = kopf->sectionResizeMode(_dehnspalte) == QHeaderView::Stretch;
  if (viewport()->width() - andere >= _dehn_untergrenze) {
    if (!dehnt) kopf->setSectionResizeMode(_dehnspalte, QHeaderView::Stretch);
    return;
  }
  if (dehnt) kopf->setSectionResizeMode(_dehnspalte, QHeaderView::Interactive);
  // What it had while stretching is more than there is room for.
  if (columnWidth(_dehnspalte) != _dehn_untergrenze) setColumnWidth(_dehnspalte, _dehn_untergrenze);
}

void ZoomTabelle::resizeEvent(QResizeEvent* ereignis) {
  QTableWidget::resizeEvent(ereignis);
  dehnung_pruefen();
}

void ZoomTabelle::wheelEvent(QWheelEvent* ereignis) {
  if (ereignis->modifiers() & Qt::ControlModifier) {
    // A zero or purely sideways turn counts as zooming out. The owner applies the value.
    const int richtung = ereignis->angleDelta().y() > 0 ? 10 : -10;
    emit zoomGeaendert(begrenzt(_zoom + richtung));
    ereignis->accept();
    return;
  }
  QTableWidget::wheelEvent(ereignis);
}

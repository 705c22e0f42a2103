// The article table widgets: zoom clamping, fonts and row heights; Ctrl+wheel asking for a
// zoom without scrolling; the check column toggled by clicks anywhere in the cell; the boxes
// of rows and header as painted; the header's select-all press that never reaches the base
// class; the cell sizes remembered for sizing columns; and the copy frame's marching dashes.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "listentabelle.h"

// The tests drive real widgets with synthetic mouse, wheel and key events and judge the outcome by
// signals, item data and the pixels of grabbed images. Hakentabelle is the common fixture for
// clicks and painting, and it is shown before positions are read from it. A painted box is sampled
// by box_lesen(), and box_pruefen() then compares the samples with a palette. For cell sizes,
// Messdelegate measures afresh and is the yardstick for the remembered sizes. Widgets live inside
// the test that uses them, so no test depends on the state another one left.
Q_DECLARE_METATYPE(Qt::CheckState)

using namespace Qt::StringLiterals;

namespace {

// A palette whose box colours are easy to tell apart from each other and from white.
Farben testfarben() {
  // The other colours stay those of the light palette. The pixel checks rely on the fill and the
  // accent being far apart: an empty box shows flaeche, a partial or checked one akzent.
  Farben f = theme::HELL();
  f.flaeche = QStringLiteral("#f0e040");
  f.rand_stark = QStringLiteral("#804020");
  f.akzent = QStringLiteral("#2050c0");
  return f;
}

// Compares channel by channel, limits included, and ignores alpha. All three channels must match:
// #f0e040 against white differs by 15 in red, which passes, but by 191 in blue, so it does not
// count as white.
bool nah(QRgb p, const QColor& c, int toleranz = 24) {
  return std::abs(qRed(p) - c.red()) <= toleranz && std::abs(qGreen(p) - c.green()) <= toleranz &&
         std::abs(qBlue(p) - c.blue()) <= toleranz;
}

QString farbtext(QRgb p) { return QColor(p).name(); }

// The callers use widget coordinates directly as image coordinates, which holds as long as one
// logical pixel is one image pixel.
QImage bild(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Delivers the event synchronously, so its effect can be checked on the next line. `knopf` is the
// button that changed, `knoepfe` the buttons held afterwards: a move has no changed button but a
// held one, a release the reverse.
void senden(QWidget* ziel, QEvent::Type typ, QPoint pos, Qt::MouseButton knopf, Qt::MouseButtons knoepfe) {
  QMouseEvent e(typ, pos, ziel->mapToGlobal(pos), knopf, knoepfe, Qt::NoModifier);
  QCoreApplication::sendEvent(ziel, &e);
}

// Moves in two stages, first to the midpoint, so that the target sees motion on the way as well as
// at the end. Both points are in the coordinates of `ziel`, which for a header must be its
// viewport.
void drag(QWidget* ziel, QPoint von, QPoint nach) {
  senden(ziel, QEvent::MouseButtonPress, von, Qt::LeftButton, Qt::LeftButton);
  senden(ziel, QEvent::MouseMove, (von + nach) / 2, Qt::NoButton, Qt::LeftButton);
  senden(ziel, QEvent::MouseMove, nach, Qt::NoButton, Qt::LeftButton);
  senden(ziel, QEvent::MouseButtonRelease, nach, Qt::LeftButton, Qt::NoButton);
}

// `winkel` is the angle delta, where 120 stands for one notch of a common wheel. The pixel delta
// stays empty, so the receiver has to work from the angle.
void rad(QWidget* ziel, QPoint winkel, Qt::KeyboardModifiers tasten) {
  const QPointF pos(ziel->width() / 2.0, ziel->height() / 2.0);
  QWheelEvent e(pos, ziel->mapToGlobal(pos), QPoint(), winkel, Qt::NoButton, tasten, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(ziel, &e);
}

// The delegate's initStyleOption is protected.
class OffenerZellDelegate : public ZoomZellDelegate {
 public:
  using ZoomZellDelegate::ZoomZellDelegate;
  using ZoomZellDelegate::initStyleOption;
};

// The base class's size with this delegate's options, measured every time: what the cached
// answer must match.
class Messdelegate : public ZoomZellDelegate {
 public:
  using ZoomZellDelegate::ZoomZellDelegate;
  // Steps over the direct base class to the measuring code of Qt. That code still calls the
  // virtual initStyleOption(), so the fonts are prepared as in ZoomZellDelegate and just the
  // remembering is left out.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index);
  }
};

// The view's own options for a cell, as it passes them when sizing a column.
class OffeneTabelle : public ZoomTabelle {
 public:
  using ZoomTabelle::ZoomTabelle;
  // Makes the protected initViewItemOption() reachable. The option is built anew on each call, so
  // it carries the font of the current zoom; one kept across a zoom would ask for outdated sizes.
  QStyleOptionViewItem option() const {
    QStyleOptionViewItem o;
    initViewItemOption(&o);
    return o;
  }
};

// Padding as the program's theme gives it, and another for the selected state.
const QString ZELLSTIL = QStringLiteral(
    "QTableWidget::item { padding: 8px; border: none; } QTableWidget::item:selected { padding: 2px 20px; }");

// Cell kinds that size differently: text, own fonts, several lines, a check box, nothing.
enum class Zellart { text, fett, fest, eigene_groesse, mehrzeilig, haken, leer, ohne_text };

// The item belongs to the caller until setItem() hands it to a table. Fonts start from a copy of
// `basis`, so each kind departs from it in its own trait alone. The kind `leer` has no branch of
// its own: it is empty only when the caller passes an empty text.
QTableWidgetItem* zelle_bauen(Zellart art, const QString& text, const QFont& basis) {
  // An item built without text has no display value at all, whereas one built from an empty string
  // has an empty value. Both kinds exist because a delegate can treat them differently.
  auto* zelle = art == Zellart::ohne_text ? new QTableWidgetItem : new QTableWidgetItem(text);
  QFont schrift = basis;
  switch (art) {
    case Zellart::fett:
      schrift.setBold(true);
      zelle->setFont(schrift);
      break;
    case Zellart::fest:
      schrift.setFamily(QStringLiteral("monospace"));
      schrift.setStyleHint(QFont::Monospace);
      zelle->setFont(schrift);
      break;
    case Zellart::eigene_groesse:
      schrift.setPointSizeF(21);
      zelle->setFont(schrift);
      break;
    // The text stays, so the measured size has to cover the check indicator and the text together.
    case Zellart::haken:
      zelle->setCheckState(Qt::Checked);
      break;
    default:
      break;
  }
  return zelle;
}

// A table whose first column is the check column.
struct Hakentabelle {
  // Owns the table, which is created as its child and goes down with it. The two pointers below
  // are therefore valid just as long as the fixture.
  QWidget fenster;
  ZoomTabelle* tabelle;
  HakenDelegate* delegate;

  // `zeilen` decides whether the table can scroll: 3 rows give a height of 34 × 3 + 60 = 162 px
  // and fit, 40 rows are cut to 260 px and leave the scroll bar a range. The window itself stays
  // hidden until zeigen() is called.
  explicit Hakentabelle(int zeilen) {
    tabelle = new ZoomTabelle(zeilen, 2, &fenster);
    tabelle->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabelle->setSelectionBehavior(QAbstractItemView::SelectItems);
    tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelle->verticalHeader()->hide();
    tabelle->setColumnWidth(0, 80);
    tabelle->setColumnWidth(1, 120);
    delegate = new HakenDelegate(testfarben(), tabelle);
    tabelle->setItemDelegateForColumn(0, delegate);
    for (int z = 0; z < zeilen; ++z) {
      // The item is checkable but gets no check state, so its check role stays invalid until a
      // test or a click stores one. Several tests use exactly this to prove that a cell was left
      // alone.
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      tabelle->setItem(z, 0, item);
      tabelle->setItem(z, 1, new QTableWidgetItem(QStringLiteral("Zeile %1").arg(z)));
    }
    // At most about six rows fit, so that longer tables scroll.
    tabelle->resize(260, std::min(34 * zeilen + 60, 260));
    fenster.resize(280, 300);
  }
  // Shows the window and lets the layout settle (after a header has been replaced, say).
  bool zeigen() {
    // Returns false on a window that never appears and leaves the verdict to the caller's QVERIFY,
    // because that macro returns without a value and cannot stand in a function returning bool.
    fenster.show();
    if (!QTest::qWaitForWindowExposed(&fenster)) return false;
    QCoreApplication::processEvents();
    return true;
  }
  QTableWidgetItem* item(int z) { return tabelle->item(z, 0); }
  // The rectangle is in viewport coordinates, so clicks and grabbed images have to use the
  // viewport and not the table.
  QRect zelle(int z) { return tabelle->visualItemRect(item(z)); }
};

// Colours inside a 16 px box at (links, oben): fill, the dash of a partial mark, the tick.
struct Boxbild {
  // The first three are single sampled pixels. `weisse` counts near-white pixels over the inner
  // area and reveals a mark that misses the sample points.
  QRgb fuellung, strich, haken;
  int weisse;
};

// The sample points are chosen so that each mark covers one of them and not the other: (5, 7) lies
// on the dash but off the tick, (7, 11) on the tick but off the dash, and (3, 4) on neither. If
// the drawing of the marks changes, these offsets have to follow.
Boxbild box_lesen(const QImage& b, int links, int oben) {
  Boxbild aus{b.pixel(links + 3, oben + 4), b.pixel(links + 5, oben + 7), b.pixel(links + 7, oben + 11), 0};
  // Leaves out a rim of two pixels, so the border and its smoothing do not count. That leaves 12 ×
  // 12 = 144 pixels.
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      if (nah(b.pixel(links + x, oben + y), Qt::white, 12)) ++aus.weisse;
  return aus;
}

// `stand` is 0 for empty, 1 for partial and 2 for checked, the integer values of Qt::CheckState. A
// failing check here returns from this helper alone, so a caller that goes on afterwards must ask
// QTest::currentTestFailed() first.
void box_pruefen(const Boxbild& box, int stand, const Farben& farben) {
  const QColor fuellung(stand == 0 ? farben.flaeche : farben.akzent);
  const QColor akzent(farben.akzent);
  QVERIFY2(nah(box.fuellung, fuellung), qPrintable(farbtext(box.fuellung)));
  switch (stand) {
    case 0:
      // The palette of the caller must not have a fill close to white, or the empty box itself
      // would be counted.
      QCOMPARE(box.weisse, 0);
      QVERIFY2(nah(box.strich, fuellung), qPrintable(farbtext(box.strich)));
      QVERIFY2(nah(box.haken, fuellung), qPrintable(farbtext(box.haken)));
      break;
    // A partial box has to show white at the dash and plain accent at the tick; the checked box
    // below demands the reverse. Checking both points keeps the two marks from being mistaken for
    // each other.
    case 1:
      QVERIFY2(nah(box.strich, Qt::white), qPrintable(farbtext(box.strich)));
      QVERIFY2(nah(box.haken, akzent), qPrintable(farbtext(box.haken)));
      break;
    default:
      QVERIFY2(nah(box.strich, akzent), qPrintable(farbtext(box.strich)));
      QVERIFY2(nah(box.haken, Qt::white), qPrintable(farbtext(box.haken)));
  }
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestMainwindowTabelle : public QObject {
  Q_OBJECT

 private slots:
  // ---- zoom ----

  void zoom_setzen_data() {
    QTest::addColumn<int>("prozent");
    QTest::addColumn<int>("zoom");
    // The expected height is 34 px times the zoom, rounded, but at least 28. At 90 % that is 30.6
    // and so 31, at 120 % 40.8 and so 41, while 80 % would give 27.2 and stops at 28.
    QTest::addColumn<int>("zeilenhoehe");
    QTest::addColumn<double>("punkte");  // from a 10 pt table font
    QTest::newRow("50 → 70") << 50 << 70 << 28 << 7.0;
    QTest::newRow("70") << 70 << 70 << 28 << 7.0;
    QTest::newRow("75 kept") << 75 << 75 << 28 << 7.5;
    QTest::newRow("80") << 80 << 80 << 28 << 8.0;
    QTest::newRow("90") << 90 << 90 << 31 << 9.0;
    QTest::newRow("100") << 100 << 100 << 34 << 10.0;
    QTest::newRow("110") << 110 << 110 << 37 << 11.0;
    QTest::newRow("120") << 120 << 120 << 41 << 12.0;
    QTest::newRow("130") << 130 << 130 << 44 << 13.0;
    QTest::newRow("140") << 140 << 140 << 48 << 14.0;
    QTest::newRow("150") << 150 << 150 << 51 << 15.0;
    QTest::newRow("160") << 160 << 160 << 54 << 16.0;
    QTest::newRow("200 → 160") << 200 << 160 << 54 << 16.0;
    QTest::newRow("negative → 70") << -30 << 70 << 28 << 7.0;
  }
  void zoom_setzen() {
    // The font is set on the parent before the table exists, so the table inherits a known 10 pt
    // and the expected point sizes do not depend on the platform's default font.
    QFETCH(int, prozent);
    QFETCH(int, zoom);
    QFETCH(int, zeilenhoehe);
    QFETCH(double, punkte);
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPointSizeF(10);
    eltern.setFont(schrift);
    ZoomTabelle t(3, 2, &eltern);
    QCOMPARE(t.zoom(), 100);
    QCOMPARE(t.verticalHeader()->defaultSectionSize(), 34);

    t.zoom_setzen(prozent);
    QCOMPARE(t.zoom(), zoom);
    QCOMPARE(t.verticalHeader()->defaultSectionSize(), zeilenhoehe);
    for (int z = 0; z < 3; ++z) QCOMPARE(t.rowHeight(z), zeilenhoehe);  // existing rows follow
    QCOMPARE(t.font().pointSizeF(), punkte);
    QCOMPARE(t.horizontalHeader()->font().pointSizeF(), punkte);
  }

  void zoom_schrift_data() {
    QTest::addColumn<double>("basis");  // point size; negative: a font of 13 pixels
    QTest::addColumn<int>("prozent");
    QTest::addColumn<double>("punkte");
    QTest::newRow("8 pt at 70: floor 7, not 5.6") << 8.0 << 70 << 7.0;
    QTest::newRow("8 pt at 90") << 8.0 << 90 << 7.2;
    QTest::newRow("8 pt at 160") << 8.0 << 160 << 12.8;
    QTest::newRow("12 pt at 70") << 12.0 << 70 << 8.4;
    // pointSizeF() returns -1 for a font whose size was given in pixels. The expected -1 thus says
    // that zooming did not turn it into a point font, and the pixel size of 13 is checked
    // separately.
    QTest::newRow("pixel font keeps its size") << -1.0 << 150 << -1.0;
  }
  void zoom_schrift() {
    QFETCH(double, basis);
    QFETCH(int, prozent);
    QFETCH(double, punkte);
    QWidget eltern;
    QFont schrift = eltern.font();
    if (basis > 0)
      schrift.setPointSizeF(basis);
    else
      schrift.setPixelSize(13);
    eltern.setFont(schrift);
    ZoomTabelle t(1, 1, &eltern);
    t.zoom_setzen(prozent);
    // With 8 pt at 160 %, both calls must give 12.8; scaling the already scaled font would give
    // 20.48.
    t.zoom_setzen(prozent);  // applied twice: still scaled from the base font, not compounded
    QCOMPARE(t.font().pointSizeF(), punkte);
    if (basis < 0) QCOMPARE(t.font().pixelSize(), 13);
    QCOMPARE(t.horizontalHeader()->font().pointSizeF(), punkte);
  }

  // Replaces the header after the table was built. The zoom has to look up the header at the
  // moment of the call, since one remembered from construction would no longer be the one on
  // display.
  void zoom_trifft_den_aktuellen_kopf() {
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPointSizeF(10);
    eltern.setFont(schrift);
    ZoomTabelle t(1, 3, &eltern);
    auto* kopf = new AuswahlKopf(Qt::Horizontal, &t, {}, {}, testfarben());
    t.setHorizontalHeader(kopf);
    t.zoom_setzen(120);
    QCOMPARE(t.horizontalHeader(), kopf);
    QCOMPARE(kopf->font().pointSizeF(), 12.0);
  }

  void strg_rad_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QPoint>("winkel");
    QTest::addColumn<int>("erwartet");
    QTest::newRow("up") << 100 << QPoint(0, 120) << 110;
    QTest::newRow("down") << 100 << QPoint(0, -120) << 90;
    QTest::newRow("small step up counts as 10") << 100 << QPoint(0, 15) << 110;
    // At a limit the request is still sent, once, with the unchanged value. The test expects one
    // signal in each row, so the receiver must cope with a zoom that is already set.
    QTest::newRow("up at 160 stays") << 160 << QPoint(0, 120) << 160;
    QTest::newRow("down at 70 stays") << 70 << QPoint(0, -120) << 70;
    // The step is added to the current zoom, so 75 becomes 85 and not 80 or 90.
    QTest::newRow("not rounded to tens") << 75 << QPoint(0, 120) << 85;
    // Only a positive vertical delta counts as up. Whatever else arrives with Ctrl held, a purely
    // horizontal turn included, lowers the zoom by 10.
    QTest::newRow("zero delta counts as down") << 100 << QPoint(0, 0) << 90;
    QTest::newRow("sideways counts as down") << 100 << QPoint(120, 0) << 90;
  }
  void strg_rad() {
    QFETCH(int, start);
    QFETCH(QPoint, winkel);
    QFETCH(int, erwartet);
    Hakentabelle h(40);
    QVERIFY(h.zeigen());
    h.tabelle->zoom_setzen(start);
    // Created after zoom_setzen(), so that the count covers the wheel alone.
    QSignalSpy spion(h.tabelle, &ZoomTabelle::zoomGeaendert);
    QScrollBar* leiste = h.tabelle->verticalScrollBar();
    QVERIFY(leiste->maximum() > 0);
    // Starts away from the top, because an unwanted scroll upwards could not be seen at position
    // 0.
    leiste->setValue(5);

    rad(h.tabelle->viewport(), winkel, Qt::ControlModifier);
    QCOMPARE(spion.count(), 1);
    QCOMPARE(spion.at(0).at(0).toInt(), erwartet);
    QCOMPARE(h.tabelle->zoom(), start);  // the owner applies it, not the table
    QCOMPARE(leiste->value(), 5);        // and nothing scrolled
  }

  // The counterpart with the same kind of event but no Ctrl: the table must hand it on to normal
  // scrolling, and no zoom may be requested.
  void rad_ohne_strg_rollt() {
    Hakentabelle h(40);
    QVERIFY(h.zeigen());
    QSignalSpy spion(h.tabelle, &ZoomTabelle::zoomGeaendert);
    QScrollBar* leiste = h.tabelle->verticalScrollBar();
    QCOMPARE(leiste->value(), 0);
    rad(h.tabelle->viewport(), QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(spion.count(), 0);
    QVERIFY(leiste->value() > 0);
  }

  void zellschrift_folgt_der_tabelle_data() {
    QTest::addColumn<int>("prozent");
    QTest::addColumn<double>("punkte");
    QTest::newRow("70") << 70 << 7.0;
    QTest::newRow("100") << 100 << 10.0;
    QTest::newRow("150") << 150 << 15.0;
  }
  void zellschrift_folgt_der_tabelle() {
    QFETCH(int, prozent);
    QFETCH(double, punkte);
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPointSizeF(10);
    eltern.setFont(schrift);
    ZoomTabelle t(2, 1, &eltern);
    QVERIFY(qobject_cast<ZoomZellDelegate*>(t.itemDelegate()));

    auto* fett = new QTableWidgetItem(QStringLiteral("fett"));
    QFont eigen = schrift;
    eigen.setBold(true);
    eigen.setItalic(true);
    eigen.setPointSizeF(9);  // an item's own size would freeze it against the zoom
    fett->setFont(eigen);
    t.setItem(0, 0, fett);
    t.setItem(1, 0, new QTableWidgetItem(QStringLiteral("schlicht")));
    t.zoom_setzen(prozent);

    OffenerZellDelegate delegate(&t);
    QStyleOptionViewItem option;
    // The option needs the table's font before the call, as a view would supply it, because that
    // is where the cell's size comes from. At 150 % the option comes in with 15 pt and the item
    // asks for 9 pt; the result is 15 pt with the item's bold, italic and family.
    option.font = t.font();
    delegate.initStyleOption(&option, t.model()->index(0, 0));
    QCOMPARE(option.font.pointSizeF(), punkte);
    QVERIFY(option.font.bold());
    QVERIFY(option.font.italic());
    QCOMPARE(option.font.family(), eigen.family());

    QStyleOptionViewItem schlicht;
    schlicht.font = t.font();
    delegate.initStyleOption(&schlicht, t.model()->index(1, 0));
    QCOMPARE(schlicht.font.pointSizeF(), punkte);
    QVERIFY(!schlicht.font.bold());
  }

  // A table font given in pixels has no point size to pass on to the cell. The item's own 9 pt
  // therefore stays as it is, even at 150 %.
  void zellschrift_bei_pixelschrift_unveraendert() {
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPixelSize(13);
    eltern.setFont(schrift);
    ZoomTabelle t(1, 1, &eltern);
    auto* item = new QTableWidgetItem(QStringLiteral("x"));
    QFont eigen = schrift;
    eigen.setPointSizeF(9);
    item->setFont(eigen);
    t.setItem(0, 0, item);
    t.zoom_setzen(150);
    OffenerZellDelegate delegate(&t);
    QStyleOptionViewItem option;
    option.font = t.font();
    delegate.initStyleOption(&option, t.model()->index(0, 0));
    QCOMPARE(option.font.pointSizeF(), 9.0);
  }

  // ---- cached cell sizes ----

  void zellgroesse_wie_gemessen_data() {
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << int(Zellart::text) << u"Kaffeebohnen 1 kg"_s;
    QTest::newRow("fett") << int(Zellart::fett) << u"Kaffeebohnen 1 kg"_s;
    QTest::newRow("monospace") << int(Zellart::fest) << u"4006381333931"_s;
    QTest::newRow("eigene Punktgröße") << int(Zellart::eigene_groesse) << u"Kaffeebohnen 1 kg"_s;
    QTest::newRow("mehrzeilig") << int(Zellart::mehrzeilig) << u"erste Zeile\nzweite, längere Zeile"_s;
    QTest::newRow("Haken") << int(Zellart::haken) << u"Kaffeebohnen 1 kg"_s;
    // This row and the next share the empty text but not the kind of item: one holds an empty
    // string, the other no display value.
    QTest::newRow("leerer Text") << int(Zellart::leer) << QString();
    QTest::newRow("ohne Text") << int(Zellart::ohne_text) << QString();
  }
  // Asked twice (measured, then remembered) in both states, after a zoom, under a style sheet
  // and under another one: always what the base class measures.
  void zellgroesse_wie_gemessen() {
    QFETCH(int, art);
    QFETCH(QString, text);
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPointSizeF(10);
    eltern.setFont(schrift);
    OffeneTabelle t(1, 1, &eltern);
    t.setItem(0, 0, zelle_bauen(Zellart(art), text, schrift));
    auto* zell = qobject_cast<ZoomZellDelegate*>(t.itemDelegate());
    QVERIFY(zell);
    const Messdelegate mess(&t);
    const QModelIndex index = t.model()->index(0, 0);
    // Deviations are collected instead of compared on the spot. The lambda returns a size, which
    // rules out the returning test macros, and one run then reports every state that went wrong.
    QStringList fehler;
    auto pruefen = [&](const QString& wann) {
      for (const bool gewaehlt : {false, true}) {
        QStyleOptionViewItem option = t.option();
        // ZELLSTIL pads selected cells differently, so a size remembered for one state must not be
        // given out for the other.
        if (gewaehlt) option.state |= QStyle::State_Selected;
        const QSize soll = mess.sizeHint(option, index);
        for (const QString& mal : {u"erste Frage"_s, u"zweite Frage"_s})
          if (const QSize ist = zell->sizeHint(option, index); ist != soll)
            fehler << u"%1%2, %3: %4x%5 statt %6x%7"_s.arg(wann, gewaehlt ? u", gewählt"_s : QString(), mal)
                          .arg(ist.width())
                          .arg(ist.height())
                          .arg(soll.width())
                          .arg(soll.height());
      }
      // Hands back the size of the unselected cell, which the comparisons at the end use to show
      // that each change really altered the size.
      return zell->sizeHint(t.option(), index);
    };
    const QSize bei_100 = pruefen(u"100 %"_s);
    t.zoom_setzen(150);
    const QSize bei_150 = pruefen(u"150 %"_s);
    t.setStyleSheet(ZELLSTIL);
    const QSize mit_stil = pruefen(u"Stil"_s);
    // Changes neither text nor font nor zoom, only the padding. Sizes remembered under the
    // previous style sheet have to be dropped for the answer to be right.
    t.setStyleSheet(u"QTableWidget::item { padding: 1px; border: none; }"_s);
    const QSize neuer_stil = pruefen(u"neuer Stil"_s);
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u"; "_s)));
    if (!text.isEmpty()) {
      // Otherwise the checks above could not tell a stale answer from a fresh one.
      QVERIFY(bei_150.width() > bei_100.width());
      QVERIFY(mit_stil.width() > bei_150.width());
      QVERIFY(neuer_stil.width() < mit_stil.width());
    }
  }

  // Sizing columns to their contents gives the widths of a table that measures every cell.
  void spaltenbreiten_wie_gemessen() {
    QWidget eltern;
    QFont schrift = eltern.font();
    schrift.setPointSizeF(10);
    eltern.setFont(schrift);
    OffeneTabelle gemerkt(0, 3, &eltern);
    OffeneTabelle gemessen(0, 3, &eltern);
    gemessen.setItemDelegate(new Messdelegate(&gemessen));
    // The kind follows from (row + column) % 7, so it must stay at seven entries unless that
    // divisor changes too. Check boxes are left out here.
    const Zellart arten[] = {Zellart::text, Zellart::fett,  Zellart::fest,      Zellart::eigene_groesse,
                             Zellart::mehrzeilig, Zellart::leer, Zellart::ohne_text};
    // Both tables get the same style, texts and kinds, so their delegates are the only difference.
    // The long texts sit in rows 17, 34 and 51, one per column. In the other rows, text and kind
    // both depend on the row modulo 7, so a column repeats seven cells over and over.
    for (OffeneTabelle* t : {&gemerkt, &gemessen}) {
      t->setStyleSheet(ZELLSTIL);
      t->setRowCount(60);
      for (int zeile = 0; zeile < 60; ++zeile)
        for (int spalte = 0; spalte < 3; ++spalte) {
          // Repeating texts, so that remembered sizes are used; one long one per column.
          const QString text = zeile == 17 * (spalte + 1) ? u"eine deutlich längere Bezeichnung %1"_s.arg(spalte)
                                                          : u"Wert %1"_s.arg((zeile * (spalte + 2)) % 7);
          t->setItem(zeile, spalte, zelle_bauen(arten[(zeile + spalte) % 7], text, schrift));
        }
    }
    // Goes down and then up, so that a size kept from the zoom before would show as a column too
    // wide at 70 % or too narrow at 160 %.
    for (const int prozent : {100, 70, 160}) {
      for (OffeneTabelle* t : {&gemerkt, &gemessen}) {
        t->zoom_setzen(prozent);
        for (int spalte = 0; spalte < 3; ++spalte) t->resizeColumnToContents(spalte);
      }
      for (int spalte = 0; spalte < 3; ++spalte)
        QCOMPARE(gemerkt.columnWidth(spalte), gemessen.columnWidth(spalte));
    }
    // Without this, equal widths could also mean that nothing was remembered and both tables
    // simply measured.
    QVERIFY(qobject_cast<ZoomZellDelegate*>(gemerkt.itemDelegate())->gemerkte_groessen() > 0);
  }

  // Past the bound the cache starts afresh and still answers right.
  void zellgroessen_begrenzt() {
    OffeneTabelle t(1, 1);
    auto* zelle = new QTableWidgetItem;
    t.setItem(0, 0, zelle);
    auto* zell = qobject_cast<ZoomZellDelegate*>(t.itemDelegate());
    const Messdelegate mess(&t);
    const QModelIndex index = t.model()->index(0, 0);
    const QStyleOptionViewItem option = t.option();
    // Each number is a new text and so a new entry. The first GROESSEN_MAX fill the cache, the
    // next one empties it and starts again, and after five more than the bound exactly 5 remain.
    // The item is the same throughout, so the entry must depend on the content and not on the
    // cell.
    for (int n = 0; n < ZoomZellDelegate::GROESSEN_MAX + 5; ++n) {
      zelle->setText(QString::number(n));
      zell->sizeHint(option, index);
    }
    QCOMPARE(zell->gemerkte_groessen(), 5);
    zelle->setText(u"Kaffeebohnen"_s);
    QCOMPARE(zell->sizeHint(option, index), mess.sizeHint(option, index));
  }

  // The delegate watches the table for style changes; its keys still go to the table, not to
  // an editor's handling (Tab would close an editor instead of moving on).
  void tabulator_bleibt_bei_der_tabelle() {
    ZoomTabelle t(1, 2);
    t.setItem(0, 0, new QTableWidgetItem(u"a"_s));
    t.setItem(0, 1, new QTableWidgetItem(u"b"_s));
    t.setCurrentCell(0, 0);
    // Qt's item delegates answer Tab in an editor by emitting closeEditor. A signal here would
    // mean that the delegate took the table's own key for an editor's.
    QSignalSpy geschlossen(t.itemDelegate(), &QAbstractItemDelegate::closeEditor);
    QTest::keyClick(&t, Qt::Key_Tab);
    QCOMPARE(geschlossen.count(), 0);
    QCOMPARE(t.currentColumn(), 1);
  }

  // ---- check column ----

  void stand_int_data() {
    QTest::addColumn<QVariant>("stand");
    QTest::addColumn<int>("erwartet");
    QTest::newRow("nothing") << QVariant() << 0;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("2") << QVariant(2) << 2;
    QTest::newRow("Qt::Unchecked") << QVariant::fromValue(Qt::Unchecked) << 0;
    QTest::newRow("Qt::PartiallyChecked") << QVariant::fromValue(Qt::PartiallyChecked) << 1;
    QTest::newRow("Qt::Checked") << QVariant::fromValue(Qt::Checked) << 2;
    // Values outside 0 to 2 are not moved to the nearest state but read as unchecked, so 5 gives 0
    // and not 2.
    QTest::newRow("out of range") << QVariant(5) << 0;
    QTest::newRow("negative") << QVariant(-1) << 0;
    QTest::newRow("text") << QVariant(QStringLiteral("ja")) << 0;
  }
  void stand_int() {
    QFETCH(QVariant, stand);
    QFETCH(int, erwartet);
    QCOMPARE(HakenDelegate::_stand_int(stand), erwartet);
  }

  void klick_schaltet_data() {
    QTest::addColumn<QVariant>("vorher");
    QTest::addColumn<QString>("wo");
    QTest::addColumn<int>("knopf");
    QTest::addColumn<int>("nachher");
    // A click turns checked into unchecked and everything else into checked. Partial can therefore
    // be left by a click but not reached by one.
    QTest::newRow("partial → checked") << QVariant(1) << "mitte" << int(Qt::LeftButton) << 2;
    QTest::newRow("checked → unchecked") << QVariant(2) << "mitte" << int(Qt::LeftButton) << 0;
    QTest::newRow("unchecked → checked") << QVariant(0) << "mitte" << int(Qt::LeftButton) << 2;
    QTest::newRow("nothing → checked") << QVariant() << "mitte" << int(Qt::LeftButton) << 2;
    QTest::newRow("enum checked → unchecked") << QVariant::fromValue(Qt::Checked) << "mitte" << int(Qt::LeftButton) << 0;
    QTest::newRow("outside the box, checked") << QVariant(2) << "ecke" << int(Qt::LeftButton) << 0;
    QTest::newRow("outside the box, unchecked") << QVariant(0) << "ecke" << int(Qt::LeftButton) << 2;
    QTest::newRow("right button: nothing") << QVariant(2) << "mitte" << int(Qt::RightButton) << 2;
  }
  void klick_schaltet() {
    QFETCH(QVariant, vorher);
    QFETCH(QString, wo);
    QFETCH(int, knopf);
    QFETCH(int, nachher);
    Hakentabelle h(3);
    QVERIFY(h.zeigen());
    // Stored before the spy exists, since writing the state emits itemChanged itself.
    h.item(1)->setData(Qt::CheckStateRole, vorher);
    QSignalSpy geaendert(h.tabelle, &QTableWidget::itemChanged);

    const QRect zelle = h.zelle(1);
    // The corner point lies 3 px inside the cell, well away from the 16 px box in the middle of
    // the 80 px column, and must act just like a click on the box.
    const QPoint pos = wo == QStringLiteral("mitte") ? zelle.center() : zelle.topLeft() + QPoint(3, 3);
    QTest::mouseClick(h.tabelle->viewport(), Qt::MouseButton(knopf), {}, pos);

    QCOMPARE(HakenDelegate::_stand_int(h.item(1)->data(Qt::CheckStateRole)), nachher);
    // Compares the states as numbers, because a missing state and a stored 0 both count as
    // unchecked. A real change has to emit exactly one signal; the right button leaves 2 at 2 and
    // must emit none.
    if (nachher != HakenDelegate::_stand_int(vorher)) {
      QCOMPARE(geaendert.count(), 1);
      QCOMPARE(geaendert.at(0).at(0).value<QTableWidgetItem*>(), h.item(1));
      QCOMPARE(h.item(1)->checkState(), Qt::CheckState(nachher));
    } else {
      QCOMPARE(geaendert.count(), 0);
    }
    // Neighbouring rows are untouched.
    QVERIFY(!h.item(0)->data(Qt::CheckStateRole).isValid());
    QVERIFY(!h.item(2)->data(Qt::CheckStateRole).isValid());
  }

  // The press selects and the release toggles. Were both to toggle, a full click would cancel
  // itself out.
  void druck_waehlt_nur_und_doppelklick_aendert_nichts() {
    Hakentabelle h(3);
    QVERIFY(h.zeigen());
    h.item(0)->setCheckState(Qt::Checked);
    const QPoint pos = h.zelle(0).center();

    QTest::mousePress(h.tabelle->viewport(), Qt::LeftButton, {}, pos);
    QCOMPARE(h.item(0)->checkState(), Qt::Checked);
    QVERIFY(h.item(0)->isSelected());
    QTest::mouseRelease(h.tabelle->viewport(), Qt::LeftButton, {}, pos);
    QCOMPARE(h.item(0)->checkState(), Qt::Unchecked);

    // Sends the double-click event by itself, with no release after it, so the unchanged state
    // belongs to this event alone.
    senden(h.tabelle->viewport(), QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(h.item(0)->checkState(), Qt::Unchecked);
  }

  void nicht_abhakbar_bleibt_unberuehrt() {
    Hakentabelle h(2);
    QVERIFY(h.zeigen());
    // Done before the spy is set up, because changing an item's flags also emits itemChanged.
    h.item(0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QSignalSpy geaendert(h.tabelle, &QTableWidget::itemChanged);
    QTest::mouseClick(h.tabelle->viewport(), Qt::LeftButton, {}, h.zelle(0).center());
    QVERIFY(!h.item(0)->data(Qt::CheckStateRole).isValid());
    QCOMPARE(geaendert.count(), 0);
    QVERIFY(h.item(0)->isSelected());  // the view went on as usual

    // No box is painted for it: the centre shows the cell, not the box fill.
    h.tabelle->clearSelection();
    // Without a selected or current item, no highlight colours the cell whose pixel is read next.
    h.tabelle->setCurrentItem(nullptr);
    const QImage b = bild(h.tabelle->viewport());
    const QPointF mitte = QRectF(h.zelle(0)).center();
    QVERIFY(!nah(b.pixel(int(mitte.x()) - 5, int(mitte.y()) - 4), QColor(testfarben().flaeche)));
  }

  void zeilenbox_gemalt_data() {
    QTest::addColumn<QVariant>("stand");
    QTest::addColumn<int>("erwartet");
    QTest::newRow("nothing: empty box") << QVariant() << 0;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("2") << QVariant(2) << 2;
    QTest::newRow("enum partial") << QVariant::fromValue(Qt::PartiallyChecked) << 1;
    QTest::newRow("enum checked") << QVariant::fromValue(Qt::Checked) << 2;
  }
  void zeilenbox_gemalt() {
    QFETCH(QVariant, stand);
    QFETCH(int, erwartet);
    Hakentabelle h(1);
    QVERIFY(h.zeigen());
    // A cell of 80 × 34 px inside the grid line, so that the box lands on whole pixels.
    h.tabelle->setColumnWidth(0, 81);
    h.tabelle->setRowHeight(0, 35);
    QCOMPARE(h.zelle(0).size(), QSize(80, 34));
    h.item(0)->setData(Qt::CheckStateRole, stand);
    h.tabelle->setCurrentItem(nullptr);
    const QImage b = bild(h.tabelle->viewport());
    // Uses the real-valued centre. For a cell of 80 × 34 at the origin it is (40, 17), which puts
    // the box at (32, 9); QRect::center() would round to (39, 16) and shift every sample by a
    // pixel.
    const QPointF mitte = QRectF(h.zelle(0)).center();
    box_pruefen(box_lesen(b, int(mitte.x() - 8.0), int(mitte.y() - 8.0)), erwartet, testfarben());
    if (QTest::currentTestFailed()) return;

    // A theme switch: the delegate paints in the new palette once the owner repaints.
    Farben neu = testfarben();
    neu.flaeche = QStringLiteral("#40c0c0");
    neu.akzent = QStringLiteral("#c02080");
    h.delegate->farben_setzen(neu);
    // The delegate stores just the colours; getting the view painted again is left to whoever
    // changes them.
    h.tabelle->viewport()->update();
    box_pruefen(box_lesen(bild(h.tabelle->viewport()), int(mitte.x() - 8.0), int(mitte.y() - 8.0)), erwartet, neu);
  }

  // ---- header ----

  void kopfbox_gemalt_data() {
    QTest::addColumn<int>("zustand");
    QTest::newRow("unchecked") << int(Qt::Unchecked);
    QTest::newRow("partial") << int(Qt::PartiallyChecked);
    QTest::newRow("checked") << int(Qt::Checked);
  }
  void kopfbox_gemalt() {
    QFETCH(int, zustand);
    Hakentabelle h(2);
    int gefragt = 0;
    // The first, empty callable would handle presses and is not needed for painting. The second
    // reports the state and counts how often it is asked.
    auto* kopf = new AuswahlKopf(
        Qt::Horizontal, h.tabelle, {},
        [&] {
          ++gefragt;
          return Qt::CheckState(zustand);
        },
        testfarben());
    h.tabelle->setHorizontalHeader(kopf);
    // Set again because the replacement header has section sizes of its own and does not take over
    // the 80 px from the fixture.
    h.tabelle->setColumnWidth(0, 80);
    QVERIFY(h.zeigen());

    const QImage b = bild(kopf->viewport());
    const QRect abschnitt(kopf->sectionViewportPosition(0), 0, kopf->sectionSize(0), kopf->height());
    // Here the integer centre is right, unlike for the row boxes: a section 80 px wide from 0
    // gives x = 39, so the box starts at 31.
    const QPoint mitte = abschnitt.center();
    box_pruefen(box_lesen(b, mitte.x() - 8, mitte.y() - 8), zustand, testfarben());
    QVERIFY(gefragt > 0);  // asked at paint time; the header keeps no state
    if (QTest::currentTestFailed()) return;

    Farben neu = testfarben();
    neu.flaeche = QStringLiteral("#40c0c0");
    neu.akzent = QStringLiteral("#c02080");
    kopf->farben_setzen(neu);
    box_pruefen(box_lesen(bild(kopf->viewport()), mitte.x() - 8, mitte.y() - 8), zustand, neu);
  }

  // Both callables are empty. The header must then paint an unchecked box and must not call the
  // missing toggle on a press.
  void kopf_ohne_zustand_zeigt_leere_box() {
    Hakentabelle h(1);
    auto* kopf = new AuswahlKopf(Qt::Horizontal, h.tabelle, {}, {}, testfarben());
    h.tabelle->setHorizontalHeader(kopf);
    h.tabelle->setColumnWidth(0, 80);
    QVERIFY(h.zeigen());
    const QRect abschnitt(kopf->sectionViewportPosition(0), 0, kopf->sectionSize(0), kopf->height());
    const QPoint mitte = abschnitt.center();
    box_pruefen(box_lesen(bild(kopf->viewport()), mitte.x() - 8, mitte.y() - 8), 0, testfarben());
    // A press without a toggle callable is still consumed and harmless.
    QTest::mousePress(kopf->viewport(), Qt::LeftButton, {}, mitte);
    QVERIFY(!h.tabelle->selectionModel()->isColumnSelected(0, {}));
  }

  void kopfdruck_schaltet_und_wird_verschluckt_data() {
    QTest::addColumn<int>("knopf");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
  }
  void kopfdruck_schaltet_und_wird_verschluckt() {
    QFETCH(int, knopf);
    Hakentabelle h(3);
    int umgeschaltet = 0;
    auto* kopf = new AuswahlKopf(Qt::Horizontal, h.tabelle, [&] { ++umgeschaltet; },
                                 [] { return Qt::Unchecked; }, testfarben());
    h.tabelle->setHorizontalHeader(kopf);
    QVERIFY(h.zeigen());
    // Makes the zero counts below meaningful: with clickable sections the base class would report
    // the press and the click if it received them.
    QVERIFY(kopf->sectionsClickable());
    QSignalSpy gedrueckt(kopf, &QHeaderView::sectionPressed);
    QSignalSpy geklickt(kopf, &QHeaderView::sectionClicked);

    const QPoint pos(kopf->sectionViewportPosition(0) + kopf->sectionSize(0) / 2, kopf->height() / 2);
    QTest::mouseClick(kopf->viewport(), Qt::MouseButton(knopf), {}, pos);
    // A full click toggles once, whichever of the three buttons is used, so press and release must
    // not both count.
    QCOMPARE(umgeschaltet, 1);
    QCOMPARE(gedrueckt.count(), 0);
    QCOMPARE(geklickt.count(), 0);
    QVERIFY(!h.tabelle->selectionModel()->isColumnSelected(0, {}));
    QVERIFY(h.tabelle->selectedItems().isEmpty());

    // Another section goes to the base class: it selects its column and toggles nothing.
    const QPoint pos1(kopf->sectionViewportPosition(1) + kopf->sectionSize(1) / 2, kopf->height() / 2);
    QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {}, pos1);
    QCOMPARE(umgeschaltet, 1);
    QCOMPARE(gedrueckt.count(), 1);
    QCOMPARE(gedrueckt.at(0).at(0).toInt(), 1);
  }

  void kopf_erster_abschnitt_weder_ziehen_noch_breite() {
    Hakentabelle h(2);
    h.tabelle->setColumnCount(3);
    int umgeschaltet = 0;
    auto* kopf = new AuswahlKopf(Qt::Horizontal, h.tabelle, [&] { ++umgeschaltet; }, {}, testfarben());
    h.tabelle->setHorizontalHeader(kopf);
    // Lets the base class move sections at all. Otherwise the unchanged position of section 0
    // would prove nothing.
    kopf->setSectionsMovable(true);
    for (int s = 0; s < 3; ++s) h.tabelle->setColumnWidth(s, 70);
    h.tabelle->resize(300, 160);
    QVERIFY(h.zeigen());
    const int mitte_y = kopf->height() / 2;

    // Resize from the right edge of section 0, and drag section 0 onto section 2.
    drag(kopf->viewport(), QPoint(kopf->sectionViewportPosition(0) + 68, mitte_y),
         QPoint(kopf->sectionViewportPosition(0) + 108, mitte_y));
    drag(kopf->viewport(), QPoint(kopf->sectionViewportPosition(0) + 30, mitte_y),
         QPoint(kopf->sectionViewportPosition(2) + 50, mitte_y));
    QCOMPARE(kopf->sectionSize(0), 70);
    QCOMPARE(kopf->visualIndex(0), 0);
    // Each of the two drags began with a press on section 0, and each press toggled once; the
    // movement after it had no effect.
    QCOMPARE(umgeschaltet, 2);

    // The same gesture on section 1 does resize: the drag itself works.
    drag(kopf->viewport(), QPoint(kopf->sectionViewportPosition(1) + 68, mitte_y),
         QPoint(kopf->sectionViewportPosition(1) + 108, mitte_y));
    QVERIFY2(kopf->sectionSize(1) > 70, qPrintable(QString::number(kopf->sectionSize(1))));
    QCOMPARE(umgeschaltet, 2);
  }

  // ---- copy frame ----

  void kopierrahmen_grundzustand() {
    Hakentabelle h(3);
    QVERIFY(h.zeigen());
    auto* rahmen = new KopierRahmen(h.tabelle->viewport(), QStringLiteral("#1e6fff"));
    QCOMPARE(rahmen->parentWidget(), h.tabelle->viewport());
    QVERIFY(rahmen->isHidden());
    QCOMPARE(rahmen->phase(), 0);
    QCOMPARE(rahmen->farbe(), QColor(QStringLiteral("#1e6fff")));

    // Shown over a check cell, it lets the click reach the cell below.
    rahmen->setGeometry(h.zelle(0).united(h.zelle(1)));
    rahmen->show();
    const QPoint pos = h.zelle(0).center();
    // childAt() passes over widgets that are transparent for the mouse. With the frame lying over
    // the cell, a null result means that a click at this point arrives at the viewport.
    QCOMPARE(h.tabelle->viewport()->childAt(pos), nullptr);
  }

  void kopierrahmen_ameisen_data() {
    QTest::addColumn<int>("schritte");
    QTest::addColumn<int>("phase");
    // The pattern repeats every 16 px: 8 px in the frame colour, then 8 px white. One unit of
    // phase shifts it by 2 px, so a step of 2 units shifts it by 4. At phase 0 the points lie 2, 6
    // and 10 px along the path and read FFW; after one step they act as 6, 10 and 14 and read FWW.
    // Phase 8 would be a full 16 px and is therefore 0 again.
    QTest::addColumn<QString>("muster");  // top edge at x = 3, 7, 11: F frame colour, W white
    QTest::newRow("0 steps") << 0 << 0 << "FFW";
    QTest::newRow("1 step") << 1 << 2 << "FWW";
    QTest::newRow("2 steps") << 2 << 4 << "WWF";
    QTest::newRow("3 steps") << 3 << 6 << "WFF";
    QTest::newRow("4 steps: full cycle") << 4 << 0 << "FFW";
    QTest::newRow("5 steps") << 5 << 2 << "FWW";
  }
  void kopierrahmen_ameisen() {
    QFETCH(int, schritte);
    QFETCH(int, phase);
    QFETCH(QString, muster);
    QWidget traeger;
    const QColor farbe(QStringLiteral("#c03020"));
    KopierRahmen rahmen(&traeger, farbe.name());
    // Perimeter of the path 2 × (40 + 24) = 128 px, a whole number of 16 px cycles.
    rahmen.setGeometry(0, 0, 42, 26);
    for (int i = 0; i < schritte; ++i) rahmen.phase_weiter();
    QCOMPARE(rahmen.phase(), phase);

    QImage b(42, 26, QImage::Format_ARGB32);
    // Black is neither the frame colour nor white, so pixels the frame did not touch can be
    // recognised.
    b.fill(Qt::black);
    // The flags leave out the window background, which would otherwise cover the black inside the
    // frame.
    rahmen.render(&b, QPoint(), QRegion(), QWidget::DrawChildren);
    const int xs[] = {3, 7, 11};
    for (int i = 0; i < 3; ++i) {
      const QRgb p = b.pixel(xs[i], 1);
      const QColor soll = muster[i] == QLatin1Char('F') ? farbe : QColor(Qt::white);
      QVERIFY2(nah(p, soll, 8), qPrintable(QStringLiteral("x=%1: %2").arg(xs[i]).arg(farbtext(p))));
    }
    // Inside the frame nothing is painted.
    QCOMPARE(b.pixel(21, 13), QColor(Qt::black).rgb());
  }
};

// Creates the QApplication that widgets need and runs the tests of the class.
QTEST_MAIN(TestMainwindowTabelle)
#include "test_mainwindow_tabelle.moc"

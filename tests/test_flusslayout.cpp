// The wrapping row and its container, the light/dark switch and the application-wide
// widget rule (wheel on value fields, room for captions).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "theme.h"

namespace {

// A block of a fixed preferred size that, like a button, wants no less than that.
class Klotz : public QWidget {
 public:
  Klotz(int breite, int hoehe, QWidget* parent = nullptr) : QWidget(parent), _groesse(breite, hoehe) {}
  QSize sizeHint() const override { return _groesse; }
  QSize minimumSizeHint() const override { return _groesse; }

 private:
  QSize _groesse;
};

// A host with a row of blocks; the row is laid out into a rectangle of the given width.
struct Reihe {
  QWidget huelle;
  Flusszeile* zeile;
  QList<Klotz*> kloetze;

  explicit Reihe(const QList<QSize>& groessen, std::optional<int> rechts_ab = std::nullopt, int rand = 0)
      : zeile(new Flusszeile(&huelle, rand, 8)) {
    for (int i = 0; i < groessen.size(); ++i) {
      if (rechts_ab && *rechts_ab == i) zeile->addStretch();
      kloetze << new Klotz(groessen[i].width(), groessen[i].height(), &huelle);
      zeile->addWidget(kloetze.last());
    }
  }
  void verteilen(int breite) { zeile->setGeometry(QRect(0, 0, breite, 1000)); }
  QList<QPoint> orte() const {
    QList<QPoint> o;
    for (const Klotz* k : kloetze) o << k->pos();
    return o;
  }
};

QList<QSize> gleich(int n, int breite, int hoehe = 30) { return QList<QSize>(n, QSize(breite, hoehe)); }

QColor pixel(QWidget& widget, QPoint punkt) { return widget.grab().toImage().pixelColor(punkt); }

// Sends one wheel notch "up" to the widget at its centre.
bool rad_drehen(QWidget* ziel) {
  const QPointF mitte = QRectF(ziel->rect()).center();
  QWheelEvent rad(mitte, ziel->mapToGlobal(mitte), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(ziel, &rad);
  return rad.isAccepted();
}

Massregel* regel_der_anwendung() {
  return QCoreApplication::instance()->findChild<Massregel*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

using Feldbauer = std::function<QWidget*()>;
using Feldwert = std::function<double(QWidget*)>;
Q_DECLARE_METATYPE(Feldbauer)
Q_DECLARE_METATYPE(Feldwert)

class TestFlusslayout : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void umbruch_data();
  void umbruch();
  void rechter_block_data();
  void rechter_block();
  void stretch_und_takeAt();
  void zeilen_mittig();
  void versteckt_und_abstand();
  void masse_der_zeile();
  void leere_zeile();
  void flussbereich_waechst_mit();
  void knopfzeile_ueberspringt_null();
  void schalter();
  void rad_data();
  void rad();
  void rad_scrollt_umgebung();
  void knoepfe_bekommen_platz();
  void regel_nur_einmal();
};

void TestFlusslayout::initTestCase() {
  theme::regeln_anwenden(QCoreApplication::instance());
  QVERIFY(regel_der_anwendung());
}

void TestFlusslayout::umbruch_data() {
  QTest::addColumn<QList<QSize>>("groessen");
  QTest::addColumn<int>("breite");
  QTest::addColumn<QList<QPoint>>("orte");
  QTest::addColumn<int>("hoehe");
  const auto drei = gleich(3, 100);
  QTest::newRow("316: eine Reihe") << drei << 316 << QList<QPoint>{{0, 0}, {108, 0}, {216, 0}} << 30;
  QTest::newRow("315: drittes bricht um") << drei << 315 << QList<QPoint>{{0, 0}, {108, 0}, {0, 38}} << 68;
  QTest::newRow("100: eines je Reihe") << drei << 100 << QList<QPoint>{{0, 0}, {0, 38}, {0, 76}} << 106;
  QTest::newRow("breiter als die Reihe") << QList<QSize>{{60, 30}, {150, 20}, {40, 30}} << 100
                                         << QList<QPoint>{{0, 0}, {0, 38}, {0, 66}} << 96;
  QTest::newRow("Reihenhöhe je Reihe") << QList<QSize>{{100, 20}, {100, 40}, {100, 10}} << 210
                                       << QList<QPoint>{{0, 10}, {108, 0}, {0, 48}} << 58;
}

void TestFlusslayout::umbruch() {
  QFETCH(QList<QSize>, groessen);
  QFETCH(int, breite);
  QFETCH(QList<QPoint>, orte);
  QFETCH(int, hoehe);
  Reihe reihe(groessen);
  QCOMPARE(reihe.zeile->heightForWidth(breite), hoehe);
  reihe.verteilen(breite);
  QCOMPARE(reihe.orte(), orte);
  // Items keep their own size: never stretched, an oversized one at its full width.
  for (int i = 0; i < groessen.size(); ++i) QCOMPARE(reihe.kloetze[i]->size(), groessen[i]);
}

void TestFlusslayout::rechter_block_data() {
  QTest::addColumn<int>("breite");
  QTest::addColumn<QList<QPoint>>("orte");
  QTest::newRow("400: rechts in der ersten Reihe") << 400 << QList<QPoint>{{0, 0}, {108, 0}, {272, 0}, {340, 0}};
  QTest::newRow("344: gerade noch daneben") << 344 << QList<QPoint>{{0, 0}, {108, 0}, {216, 0}, {284, 0}};
  QTest::newRow("300: rechts in eigener Reihe") << 300 << QList<QPoint>{{0, 0}, {108, 0}, {172, 38}, {240, 38}};
  QTest::newRow("128: Block füllt die Reihe") << 128 << QList<QPoint>{{0, 0}, {0, 38}, {0, 76}, {68, 76}};
  QTest::newRow("100: fließt links wie der Rest")
      << 100 << QList<QPoint>{{0, 0}, {0, 38}, {0, 76}, {0, 114}};
}

void TestFlusslayout::rechter_block() {
  QFETCH(int, breite);
  QFETCH(QList<QPoint>, orte);
  Reihe reihe({{100, 30}, {100, 30}, {60, 30}, {60, 30}}, 2);
  QCOMPARE(reihe.zeile->_rechts_ab, std::optional<int>(2));
  reihe.verteilen(breite);
  QCOMPARE(reihe.orte(), orte);
  QCOMPARE(reihe.zeile->heightForWidth(breite), orte.last().y() + 30);
}

void TestFlusslayout::stretch_und_takeAt() {
  // A second stretch changes nothing.
  {
    Reihe reihe({{100, 30}, {100, 30}, {60, 30}}, 1);
    reihe.zeile->addStretch(5);
    QCOMPARE(reihe.zeile->_rechts_ab, std::optional<int>(1));
    reihe.verteilen(400);
    QCOMPARE(reihe.orte(), (QList<QPoint>{{0, 0}, {232, 0}, {340, 0}}));
  }
  // A stretch on an empty row: everything after it stands flush right.
  {
    Reihe reihe(gleich(2, 60), 0);
    reihe.verteilen(400);
    QCOMPARE(reihe.orte(), (QList<QPoint>{{272, 0}, {340, 0}}));
  }
  // Emptying the row keeps the split until the owner clears it.
  {
    Reihe reihe(gleich(3, 60), 2);
    QCOMPARE(reihe.zeile->count(), 3);
    QCOMPARE(reihe.zeile->itemAt(3), nullptr);
    QCOMPARE(reihe.zeile->itemAt(-1), nullptr);
    QCOMPARE(reihe.zeile->takeAt(3), nullptr);
    QCOMPARE(reihe.zeile->itemAt(1)->widget(), reihe.kloetze[1]);
    while (QLayoutItem* item = reihe.zeile->takeAt(0)) delete item;  // taken items pass to the caller
    QCOMPARE(reihe.zeile->count(), 0);
    QCOMPARE(reihe.zeile->_rechts_ab, std::optional<int>(2));
    auto* neu = new Klotz(60, 30, &reihe.huelle);
    reihe.zeile->addWidget(neu);
    reihe.verteilen(400);
    QCOMPARE(neu->pos(), QPoint(0, 0));  // index 0 is before the split
    reihe.zeile->_rechts_ab.reset();
    reihe.zeile->addStretch();
    QCOMPARE(reihe.zeile->_rechts_ab, std::optional<int>(1));
  }
}

void TestFlusslayout::zeilen_mittig() {
  Reihe reihe({{40, 34}, {40, 20}});
  reihe.verteilen(200);
  QCOMPARE(reihe.orte(), (QList<QPoint>{{0, 0}, {48, 7}}));
  // Odd difference: rounded down.
  Reihe ungerade({{40, 35}, {40, 20}});
  ungerade.verteilen(200);
  QCOMPARE(ungerade.kloetze[1]->pos(), QPoint(48, 7));
}

void TestFlusslayout::versteckt_und_abstand() {
  Reihe reihe(gleich(3, 100));
  reihe.kloetze[1]->hide();
  reihe.verteilen(400);
  QCOMPARE(reihe.kloetze[2]->pos(), QPoint(116, 0));  // the hidden block still takes a gap

  // A fixed gap: 100 + 8 + 20 + 8.
  QWidget huelle;
  auto* zeile = new Flusszeile(&huelle);
  auto* a = new Klotz(100, 30, &huelle);
  auto* b = new Klotz(100, 30, &huelle);
  zeile->addWidget(a, 1, Qt::AlignRight);
  zeile->addSpacing(20);
  zeile->addWidget(b);
  zeile->setGeometry(QRect(0, 0, 400, 100));
  QCOMPARE(b->pos(), QPoint(136, 0));
  QCOMPARE(a->size(), QSize(100, 30));  // stretch and alignment are ignored
  QCOMPARE(zeile->itemAt(1)->sizeHint(), QSize(20, 1));
  QCOMPARE(zeile->itemAt(1)->expandingDirections(), Qt::Orientations());

  // A block whose maximum width is 0 takes no width, whatever its hint.
  Reihe null_breit(gleich(3, 100));
  null_breit.kloetze[0]->setMaximumWidth(0);
  null_breit.verteilen(400);
  QCOMPARE(null_breit.kloetze[1]->pos(), QPoint(8, 0));
}

void TestFlusslayout::masse_der_zeile() {
  // Margin 5 on all sides; the rectangle starts away from the origin.
  Reihe reihe({{100, 30}, {60, 44}, {80, 20}}, std::nullopt, 5);
  QCOMPARE(reihe.zeile->contentsMargins(), QMargins(5, 5, 5, 5));
  QCOMPARE(reihe.zeile->sizeHint(), QSize(100 + 60 + 80 + 16 + 10, 44 + 10));
  QCOMPARE(reihe.zeile->expandingDirections(), Qt::Orientations());
  QVERIFY(reihe.zeile->hasHeightForWidth());

  reihe.kloetze[0]->setMinimumSize(40, 10);
  reihe.kloetze[1]->setMinimumSize(120, 12);  // larger than its hint: measured at 120
  reihe.kloetze[2]->setMinimumSize(80, 25);
  QCOMPARE(reihe.zeile->minimumSize(), QSize(120 + 10, 25 + 10));
  reihe.zeile->setGeometry(QRect(20, 30, 400, 100));
  QCOMPARE(reihe.orte(), (QList<QPoint>{{25, 42}, {133, 35}, {261, 44}}));
  QCOMPARE(reihe.kloetze[1]->width(), 120);
  QCOMPARE(reihe.zeile->heightForWidth(400), 44 + 10);

  // A maximum below the hint caps both hint and placement.
  reihe.kloetze[0]->setMaximumSize(50, 30);
  QCOMPARE(reihe.zeile->sizeHint().width(), 50 + 120 + 80 + 16 + 10);
}

void TestFlusslayout::leere_zeile() {
  QWidget huelle;
  auto* zeile = new Flusszeile(&huelle);
  QCOMPARE(zeile->heightForWidth(300), 0);
  QCOMPARE(zeile->sizeHint(), QSize(0, 0));
  QCOMPARE(zeile->minimumSize(), QSize(0, 0));
  QWidget andere;
  auto* mit_rand = new Flusszeile(&andere, 4);
  QCOMPARE(mit_rand->heightForWidth(300), 8);
  QCOMPARE(mit_rand->minimumSize(), QSize(8, 8));

  // The container keeps its minimum height when the row needs none.
  Flussbereich bereich;
  bereich.setMinimumHeight(5);
  bereich.resize(200, 40);
  bereich.show();
  QCoreApplication::processEvents();
  QCOMPARE(bereich.minimumHeight(), 5);
}

void TestFlusslayout::flussbereich_waechst_mit() {
  QWidget fenster;
  auto* spalte = new QVBoxLayout(&fenster);
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  auto* bereich = new Flussbereich(nullptr, 0, 8);
  for (int i = 0; i < 3; ++i) bereich->addWidget(new Klotz(100, 30));
  spalte->addWidget(bereich);
  auto* darunter = new QLabel(QStringLiteral("darunter"));
  spalte->addWidget(darunter);
  spalte->addStretch();

  QCOMPARE(bereich->metaObject()->className(), "Flussbereich");
  QVERIFY(bereich->sizePolicy().hasHeightForWidth());
  QCOMPARE(bereich->sizeHint(), QSize(316, 30));
  QCOMPARE(bereich->minimumSizeHint(), QSize(100, 30));
  QCOMPARE(bereich->heightForWidth(315), 68);
  QVERIFY(bereich->zeile == bereich->layout());

  fenster.resize(315, 300);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  QCoreApplication::processEvents();
  QTRY_COMPARE(bereich->minimumHeight(), 68);
  QTRY_VERIFY(bereich->height() >= 68);
  QVERIFY(darunter->y() >= 68);  // the wrapped row is not covered by what follows

  // Wider again: the minimum goes back down.
  fenster.resize(500, 300);
  QTRY_COMPARE(bereich->minimumHeight(), 30);
  // The window can be made as narrow as the widest block.
  QVERIFY(fenster.minimumSizeHint().width() <= 100);
}

void TestFlusslayout::knopfzeile_ueberspringt_null() {
  QPushButton a(QStringLiteral("A"));
  QPushButton b(QStringLiteral("B"));
  QLabel c(QStringLiteral("C"));
  std::unique_ptr<Flussbereich> zeile(theme::knopfzeile(&a, nullptr, &b, &c));
  QCOMPARE(zeile->parent(), nullptr);
  QCOMPARE(zeile->zeile->count(), 3);
  QCOMPARE(zeile->zeile->itemAt(0)->widget(), &a);
  QCOMPARE(zeile->zeile->itemAt(1)->widget(), &b);
  QCOMPARE(zeile->zeile->itemAt(2)->widget(), &c);
  QCOMPARE(zeile->zeile->abstand(), 8);
  QCOMPARE(zeile->zeile->contentsMargins(), QMargins());
  // The controls are reparented into the row; release them before the stack objects go.
  for (QWidget* w : {static_cast<QWidget*>(&a), static_cast<QWidget*>(&b), static_cast<QWidget*>(&c)})
    w->setParent(nullptr);

  std::unique_ptr<Flussbereich> eng(theme::knopfzeile(QList<QWidget*>{nullptr, nullptr}, 2));
  QCOMPARE(eng->zeile->count(), 0);
  QCOMPARE(eng->zeile->abstand(), 2);
}

void TestFlusslayout::schalter() {
  Themenschalter schalter(theme::HELL());
  QCOMPARE(schalter.size(), QSize(46, 24));
  QCOMPARE(schalter.sizeHint(), QSize(46, 24));
  QVERIFY(schalter.isCheckable());
  QVERIFY(!schalter.isChecked());
  QCOMPARE(schalter.focusPolicy(), Qt::TabFocus);
  QCOMPARE(schalter.cursor().shape(), Qt::PointingHandCursor);
  schalter.show();
  QVERIFY(QTest::qWaitForWindowExposed(&schalter));

  // Light: the knob on the left, the track in rand_stark, a sun in schrift_leise.
  QCOMPARE(pixel(schalter, {17, 14}).name(), QStringLiteral("#ffffff"));
  QCOMPARE(pixel(schalter, {12, 12}).name(), theme::HELL().schrift_leise);
  QCOMPARE(pixel(schalter, {34, 12}).name(), theme::HELL().rand_stark);

  QSignalSpy umgeschaltet(&schalter, &QAbstractButton::toggled);
  QTest::mouseClick(&schalter, Qt::LeftButton);
  QCOMPARE(umgeschaltet.count(), 1);
  QCOMPARE(umgeschaltet.at(0).at(0).toBool(), true);
  QVERIFY(schalter.isChecked());
  // Dark: the knob on the right, the track in akzent, a moon in akzent on the knob.
  QCOMPARE(pixel(schalter, {12, 12}).name(), theme::HELL().akzent);
  QCOMPARE(pixel(schalter, {28, 12}).name(), QStringLiteral("#ffffff"));
  QCOMPARE(pixel(schalter, {30, 13}).name(), theme::HELL().akzent);
  QCOMPARE(pixel(schalter, {38, 10}).name(), QStringLiteral("#ffffff"));  // the moon's cut-out

  schalter.farben_setzen(theme::DUNKEL());
  QCOMPARE(pixel(schalter, {12, 12}).name(), theme::DUNKEL().akzent);

  QTest::mouseClick(&schalter, Qt::LeftButton);
  QCOMPARE(umgeschaltet.count(), 2);
  QCOMPARE(umgeschaltet.at(1).at(0).toBool(), false);
  QCOMPARE(pixel(schalter, {34, 12}).name(), theme::DUNKEL().rand_stark);
}

void TestFlusslayout::rad_data() {
  QTest::addColumn<Feldbauer>("bauer");
  QTest::addColumn<Feldwert>("wert");
  QTest::newRow("spin box") << Feldbauer([] {
    auto* f = new QSpinBox;
    f->setValue(5);
    return f;
  }) << Feldwert([](QWidget* w) { return double(static_cast<QSpinBox*>(w)->value()); });
  QTest::newRow("decimal spin box") << Feldbauer([] {
    auto* f = new QDoubleSpinBox;
    f->setValue(5.0);
    return f;
  }) << Feldwert([](QWidget* w) { return static_cast<QDoubleSpinBox*>(w)->value(); });
  QTest::newRow("time edit") << Feldbauer([] {
    auto* f = new QTimeEdit(QTime(12, 0));
    return f;
  }) << Feldwert([](QWidget* w) { return double(static_cast<QTimeEdit*>(w)->time().msecsSinceStartOfDay()); });
  QTest::newRow("combo box") << Feldbauer([] {
    auto* f = new QComboBox;
    f->addItems({"a", "b", "c"});
    f->setCurrentIndex(1);
    return f;
  }) << Feldwert([](QWidget* w) { return double(static_cast<QComboBox*>(w)->currentIndex()); });
  QTest::newRow("slider") << Feldbauer([] {
    auto* f = new QSlider(Qt::Horizontal);
    f->setRange(0, 100);
    f->setValue(50);
    return f;
  }) << Feldwert([](QWidget* w) { return double(static_cast<QSlider*>(w)->value()); });
}

void TestFlusslayout::rad() {
  QFETCH(Feldbauer, bauer);
  QFETCH(Feldwert, wert);
  Massregel* regel = regel_der_anwendung();
  QVERIFY(regel);
  std::unique_ptr<QWidget> feld(bauer());
  feld->resize(160, 34);
  feld->show();
  QVERIFY(QTest::qWaitForWindowExposed(feld.get()));
  feld->setFocus();
  QVERIFY(Massregel::ist_wertfeld(feld.get()));

  const double vorher = wert(feld.get());
  QVERIFY(!rad_drehen(feld.get()));  // ignored, so Qt hands it on to the parents
  QCOMPARE(wert(feld.get()), vorher);

  // Without the rule the same turn changes the value: the check above can fail.
  QCoreApplication::instance()->removeEventFilter(regel);
  rad_drehen(feld.get());
  const double ohne = wert(feld.get());
  QCoreApplication::instance()->installEventFilter(regel);
  QVERIFY(ohne != vorher);
}

void TestFlusslayout::rad_scrollt_umgebung() {
  // Scroll areas pass the wheel to their scroll bar; that must still scroll.
  QScrollArea flaeche;
  auto* inhalt = new QWidget;
  auto* spalte = new QVBoxLayout(inhalt);
  auto* zahl = new QSpinBox;
  zahl->setValue(3);
  spalte->addWidget(zahl);
  spalte->addWidget(new Klotz(100, 2000));
  flaeche.setWidget(inhalt);
  flaeche.resize(200, 200);
  flaeche.show();
  QVERIFY(QTest::qWaitForWindowExposed(&flaeche));

  rad_drehen(zahl);
  QCOMPARE(zahl->value(), 3);
  QCOMPARE(flaeche.verticalScrollBar()->value(), 0);
  rad_drehen(flaeche.viewport());
  QVERIFY(flaeche.verticalScrollBar()->value() > 0);

  QListWidget liste;
  for (int i = 0; i < 200; ++i) liste.addItem(QString::number(i));
  liste.resize(120, 120);
  liste.show();
  QVERIFY(QTest::qWaitForWindowExposed(&liste));
  rad_drehen(liste.viewport());
  QVERIFY(liste.verticalScrollBar()->value() > 0);
  QVERIFY(!Massregel::ist_wertfeld(liste.verticalScrollBar()));
}

void TestFlusslayout::knoepfe_bekommen_platz() {
  QWidget fenster;
  auto* spalte = new QVBoxLayout(&fenster);
  auto* niedrig = new QPushButton(QStringLiteral("Alle Felder testen"));
  niedrig->setMaximumHeight(5);
  auto* schmal = new QPushButton(QStringLiteral("Felder automatisch erkennen"));
  schmal->setMaximumWidth(10);
  auto* kasten = new QCheckBox(QStringLiteral("Abgelehnte mitzeigen"));
  kasten->setMaximumWidth(10);
  auto* symbol = new QPushButton;
  symbol->setFixedSize(34, 34);
  for (QWidget* w : {static_cast<QWidget*>(niedrig), static_cast<QWidget*>(schmal), static_cast<QWidget*>(kasten),
                     static_cast<QWidget*>(symbol)})
    spalte->addWidget(w);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));

  for (QAbstractButton* k : {static_cast<QAbstractButton*>(niedrig), static_cast<QAbstractButton*>(schmal),
                             static_cast<QAbstractButton*>(kasten)}) {
    QVERIFY2(k->minimumWidth() >= k->sizeHint().width(), qPrintable(k->text()));
    QVERIFY2(k->minimumHeight() >= k->sizeHint().height(), qPrintable(k->text()));
    QVERIFY2(k->maximumWidth() >= k->sizeHint().width(), qPrintable(k->text()));
    QVERIFY2(k->maximumHeight() >= k->sizeHint().height(), qPrintable(k->text()));
    QVERIFY2(k->width() >= k->sizeHint().width(), qPrintable(k->text()));
  }
  QVERIFY(niedrig->maximumHeight() > 5);
  QCOMPARE(symbol->size(), QSize(34, 34));
  QCOMPARE(symbol->minimumSize(), QSize(34, 34));
  QCOMPARE(symbol->maximumSize(), QSize(34, 34));

  // A larger font through the sheet: the button is measured again and grows with it.
  const int vorher = schmal->minimumWidth();
  fenster.setStyleSheet(QStringLiteral("QPushButton { font-size: 24pt; }"));
  QCoreApplication::processEvents();
  QVERIFY(schmal->minimumWidth() > vorher);
  QVERIFY(schmal->minimumWidth() >= schmal->sizeHint().width());

  // Sizes only ever grow.
  QPushButton breit(QStringLiteral("OK"));
  breit.setMinimumSize(500, 60);
  Massregel::platz_sichern(&breit);
  QCOMPARE(breit.minimumSize(), QSize(500, 60));
  Massregel::platz_sichern(nullptr);
}

void TestFlusslayout::regel_nur_einmal() {
  theme::regeln_anwenden(nullptr);
  theme::regeln_anwenden(QCoreApplication::instance());
  theme::regeln_anwenden(QCoreApplication::instance());
  QCOMPARE(QCoreApplication::instance()->findChildren<Massregel*>().size(), 1);
}

QTEST_MAIN(TestFlusslayout)
#include "test_flusslayout.moc"

/*
 * Checks a guided tour: an overlay that dims a host window, leaves a hole around one target widget
 * per step and shows a bubble with title, text and buttons beside it. Each test builds its targets
 * in a fresh host, hands a list of steps to the overlay, starts it, then drives it with keys,
 * clicks or resizes and reads back index, hole, bubble position or grabbed pixels. A counter
 * raised by the end callback tells a finished tour from a running one. The last group tests the
 * "?" button, which builds such a tour on click and records the running one in a property of the
 * host.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "db.h"
#include "fuehrung.h"
#include "theme.h"
#include "unterstuetzung/datenordner.h"

namespace {

// The literals 424 and 220 in blase_platzieren_data are worked out from this width: 800 - 360 - 16
// and (800 - 360) / 2, with 360 the bubble's width. Change them together.
constexpr int BREITE = 800;
constexpr int HOEHE = 600;

// findChild gives null when no button carries that object name. The callers use the result
// unchecked, so a renamed button ends in a crash and not in a failed comparison.
QPushButton* knopf_in(QFrame* blase, const char* name) { return blase->findChild<QPushButton*>(QString::fromLatin1(name)); }
QString zaehler(Rundgang* tour) { return tour->blase()->findChild<QLabel*>(QStringLiteral("rundgangZaehler"))->text(); }

// A target at a fixed spot of a host without layout, so every rectangle is known exactly.
QPushButton* ziel_bei(QWidget* wirt, const QRect& geometrie) {
  // The host owns the button through the parent argument. The explicit show() matters because a
  // child added to a host that is already visible stays hidden until it is shown.
  auto* k = new QPushButton(QStringLiteral("Ziel"), wirt);
  k->setGeometry(geometrie);
  k->show();
  return k;
}

// The lambda keeps the bare pointer, so the target has to live as long as the tour may measure it.
// The last member, the hook that runs before a step, stays empty here.
Rundgangschritt schritt_auf(QWidget* ziel, const QString& titel = QStringLiteral("Titel")) {
  return Rundgangschritt{[ziel] { return ziel; }, titel, QStringLiteral("Erklärung"), {}};
}

// Colour distance per channel, for antialiased pixels.
bool aehnlich(QRgb a, QRgb b, int toleranz = 12) {
  // Channels are compared one by one and alpha is ignored. With the default tolerance 100 matches
  // 112 but not 113.
  return std::abs(qRed(a) - qRed(b)) <= toleranz && std::abs(qGreen(a) - qGreen(b)) <= toleranz &&
         std::abs(qBlue(a) - qBlue(b)) <= toleranz;
}

// Counts the mouse presses that reach a widget.
struct Druckzaehler : QObject {
  int anzahl = 0;
  // Returning false passes the event on, so counting does not change who receives the click.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++anzahl;
    return false;
  }
};

}  // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the _data slots. A slot
// named x_data supplies the rows for x, and init and cleanup wrap each row, so rows share no host
// and no counter.
class TestFuehrung : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> _wirt;
  // Number of times the end callback has run. Tests compare it with exactly 1, so a callback that
  // fires twice shows up as well.
  int _fertig = 0;

  QWidget* wirt() { return _wirt.get(); }

  // QVERIFY returns only from this helper. After a timeout the failure is recorded, yet the
  // calling test goes on with its next line.
  void wirt_zeigen(QWidget* w) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }

  // The callback captures the test object, not the host, so _fertig can still be read after the
  // tour is gone.
  Rundgang* tour_mit(std::vector<Rundgangschritt> schritte, const Farben& farben = theme::HELL()) {
    return new Rundgang(wirt(), std::move(schritte), farben, [this] { ++_fertig; });
  }

 private slots:
  void init() {
    _fertig = 0;
    _wirt = std::make_unique<QWidget>();
    _wirt->resize(BREITE, HOEHE);
  }
  // Destroys the host with all its child widgets after the test body has returned. Locals captured
  // by reference in lambdas are already dead by then, so nothing may call those lambdas during
  // teardown.
  void cleanup() { _wirt.reset(); }

  // Follows one tour through its whole life: made hidden, started, ended by the button, deleted.
  // With a single step the first is also the last, so back is disabled and the forward button
  // already reads "Fertig".
  void ein_schritt_zeigt_fertig_und_endet() {
    wirt_zeigen(wirt());
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 80, 30});
    // QPointer turns null when the object is deleted, which lets the end of the test observe the
    // deletion without touching freed memory.
    QPointer<Rundgang> tour = tour_mit({Rundgangschritt{[ziel] { return ziel; }, QStringLiteral("Suche"),
                                                        QStringLiteral("Hier wird gesucht."), {}}});
    QVERIFY(tour->isHidden());  // made, not yet shown

    tour->starten();
    QVERIFY(tour->isVisible());
    QCOMPARE(tour->geometry(), wirt()->rect());
    QCOMPARE(zaehler(tour), QStringLiteral("1 von 1"));
    QCOMPARE(tour->blase()->findChild<QLabel*>(QStringLiteral("rundgangTitel"))->text(), QStringLiteral("Suche"));
    QCOMPARE(tour->blase()->findChild<QLabel*>(QStringLiteral("rundgangText"))->text(), QStringLiteral("Hier wird gesucht."));
    QVERIFY(!knopf_in(tour->blase(), "rundgangZurueck")->isEnabled());
    QPushButton* weiter = knopf_in(tour->blase(), "rundgangWeiter");
    QCOMPARE(weiter->text(), QStringLiteral("Fertig"));

    weiter->click();
    // Checked straight after click() with no event loop between, so the callback has to run inside
    // the click itself.
    QCOMPARE(_fertig, 1);
    // The overlay is hidden at once but still exists, since the click came from a button inside
    // its own bubble and that call has to return first.
    QVERIFY(!tour.isNull() && tour->isHidden());
    QVERIFY(!tour->laeuft());
    // Deferred deletes are not handled while the test function runs without an event loop, so they
    // are delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tour.isNull());
  }

  // Without steps starten() neither shows the overlay nor calls the end callback. Code that waits
  // for the callback gets no signal from an empty list.
  void leerer_rundgang_zeigt_nichts() {
    wirt_zeigen(wirt());
    Rundgang* tour = tour_mit({});
    tour->starten();
    QVERIFY(tour->isHidden());
    QVERIFY(!tour->laeuft());
    QCOMPARE(_fertig, 0);
  }

  // Actions: R/L/Ret/Ent/Esc/A are keys sent to the overlay, weiter/zurueck/beenden clicks.
  // Expected index -1 means the tour has ended.
  void blaettern_data() {
    QTest::addColumn<QStringList>("aktionen");
    QTest::addColumn<int>("index");

    // Each row plays its actions on a tour of three steps, so valid indices are 0 to 2. The row
    // "rechts ueber das ende" goes 0, 1, 2 and the third key ends the tour, just like "Fertig" on
    // the last step.
    QTest::newRow("start") << QStringList{} << 0;
    QTest::newRow("links am anfang tut nichts") << QStringList{"L", "L"} << 0;
    QTest::newRow("zurueck am anfang tut nichts") << QStringList{"zurueck"} << 0;
    QTest::newRow("rechts") << QStringList{"R"} << 1;
    QTest::newRow("rechts links") << QStringList{"R", "L"} << 0;
    QTest::newRow("return und enter") << QStringList{"Ret", "Ent"} << 2;
    QTest::newRow("knoepfe vor und zurueck") << QStringList{"weiter", "weiter", "zurueck"} << 1;
    QTest::newRow("andere taste") << QStringList{"A"} << 0;
    QTest::newRow("rechts ueber das ende") << QStringList{"R", "R", "R"} << -1;
    QTest::newRow("fertig am ende") << QStringList{"weiter", "weiter", "weiter"} << -1;
    QTest::newRow("esc in der mitte") << QStringList{"R", "Esc"} << -1;
    QTest::newRow("beenden am anfang") << QStringList{"beenden"} << -1;
    // Input after the end must not end the tour a second time: the end callback still has to have
    // run exactly once.
    QTest::newRow("nach dem ende nichts mehr") << QStringList{"Esc", "R", "weiter", "Esc"} << -1;
  }

  void blaettern() {
    QFETCH(QStringList, aktionen);
    QFETCH(int, index);
    wirt_zeigen(wirt());
    std::vector<Rundgangschritt> schritte;
    // Three targets 150 px apart give each step a hole of its own. For index 2 the target stands
    // at x = 400 and the hole at 394, so a hole left at an old step is noticed.
    for (int i = 0; i < 3; ++i)
      schritte.push_back(schritt_auf(ziel_bei(wirt(), {100 + 150 * i, 100, 80, 30}), QStringLiteral("T%1").arg(i)));
    QPointer<Rundgang> tour = tour_mit(std::move(schritte));
    tour->starten();
    // Fetched once before the first action. The loop tests tour ahead of each use, because the
    // bubble must not be touched after the tour is gone.
    QFrame* blase = tour->blase();

    const std::map<QString, Qt::Key> tasten{{"R", Qt::Key_Right}, {"L", Qt::Key_Left},   {"Ret", Qt::Key_Return},
                                            {"Ent", Qt::Key_Enter}, {"Esc", Qt::Key_Escape}, {"A", Qt::Key_A}};
    const std::map<QString, const char*> knoepfe{
        {"weiter", "rundgangWeiter"}, {"zurueck", "rundgangZurueck"}, {"beenden", "rundgangBeenden"}};
    for (const QString& a : aktionen) {
      if (!tour) break;
      // Names found in the key table go to the overlay as key presses, the others are looked up as
      // buttons. An action missing from both tables makes at() throw.
      if (tasten.count(a))
        QTest::keyClick(tour, tasten.at(a));
      else
        knopf_in(blase, knoepfe.at(a))->click();
    }

    // An ended tour may be hidden or already deleted, and both count as right. The early return
    // keeps the checks below from dereferencing a null pointer.
    if (index < 0) {
      QCOMPARE(_fertig, 1);
      QVERIFY(!tour || (tour->isHidden() && !tour->laeuft()));
      return;
    }
    QCOMPARE(_fertig, 0);
    QVERIFY(tour->laeuft());
    QCOMPARE(tour->index(), index);
    QCOMPARE(zaehler(tour), QStringLiteral("%1 von 3").arg(index + 1));
    QCOMPARE(blase->findChild<QLabel*>(QStringLiteral("rundgangTitel"))->text(), QStringLiteral("T%1").arg(index));
    QCOMPARE(knopf_in(blase, "rundgangZurueck")->isEnabled(), index > 0);
    QCOMPARE(knopf_in(blase, "rundgangWeiter")->text(), index == 2 ? QStringLiteral("Fertig") : QStringLiteral("Weiter ▸"));
    // The hole moves with the step: step i's target stands at x = 100 + 150 i.
    QCOMPARE(tour->ziel_rechteck(), QRect(94 + 150 * index, 94, 92, 42));
  }

  // Clicking a bubble button must leave the keyboard with the tour, or the arrows would
  // only move between the buttons.
  void tasten_nach_klick_beim_rundgang() {
    wirt_zeigen(wirt());
    // QApplication::focusWidget() is null while no window of the program is active, so the
    // activation has to be complete before focus can be tested.
    wirt()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(wirt()));
    std::vector<Rundgangschritt> schritte{schritt_auf(ziel_bei(wirt(), {100, 100, 80, 30})),
                                          schritt_auf(ziel_bei(wirt(), {300, 100, 80, 30})),
                                          schritt_auf(ziel_bei(wirt(), {500, 100, 80, 30}))};
    Rundgang* tour = tour_mit(std::move(schritte));
    tour->starten();
    QPushButton* weiter = knopf_in(tour->blase(), "rundgangWeiter");
    // The click goes to the native window, so Qt's own hit testing picks the receiver and moves
    // the focus as for a real mouse. weiter->click() would skip the focus change under test.
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {},
                      weiter->mapTo(wirt(), weiter->rect().center()));
    QCOMPARE(tour->index(), 1);
    QWidget* fokus = QApplication::focusWidget();
    QVERIFY(fokus);
    // Sent to whatever holds the focus, not to the overlay directly. If the button kept the arrow
    // key for itself, the index would stay at 1.
    QTest::keyClick(fokus, Qt::Key_Right);
    QCOMPARE(tour->index(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(_fertig, 1);
    QVERIFY(wirt()->isVisible());  // Esc ends the tour, not the window
  }

  void text_beginnt_oben() {
    wirt_zeigen(wirt());
    QString lang;
    // Eighty lines are far more than the text area's 220 px can show, so a scroll range is
    // certain. Both steps use the same text: a shorter second one could bring the bar back to 0 by
    // itself and hide a missing reset.
    for (int i = 0; i < 80; ++i) lang += QStringLiteral("Zeile %1 einer langen Erklärung.\n").arg(i);
    Rundgang* tour = tour_mit({Rundgangschritt{{}, QStringLiteral("A"), lang, {}},
                               Rundgangschritt{{}, QStringLiteral("B"), lang, {}}});
    tour->starten();
    auto* bereich = tour->blase()->findChild<QScrollArea*>(QStringLiteral("rundgangTextbereich"));
    QVERIFY(bereich->height() <= 220);
    QScrollBar* leiste = bereich->verticalScrollBar();
    QVERIFY(leiste->maximum() > 0);
    // Scrolled to the end before the step changes, because a bar still at 0 would pass the last
    // check without any reset.
    leiste->setValue(leiste->maximum());
    QTest::keyClick(tour, Qt::Key_Right);
    QCOMPARE(leiste->value(), 0);
  }

  // Where the bubble goes for a target: below when there is room, else above, else at the
  // bottom; always 16 px from the edges. Expected y: "unter", "ueber" or "unten" relative to
  // the bubble's height, or an exact number.
  void blase_platzieren_data() {
    QTest::addColumn<QSize>("fenster");
    QTest::addColumn<QRect>("ziel");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("y");

    const QSize gross(BREITE, HOEHE);
    // The hole is the target widened by 6 px: 94, 94, 92 x 42. The bubble takes its left edge, so
    // x is 94.
    QTest::newRow("darunter") << gross << QRect(100, 100, 80, 30) << 94 << "unter";
    // The hole starts at 754, where a bubble of 360 px would leave the window. It moves left until
    // 16 px remain: 800 - 360 - 16 = 424.
    QTest::newRow("rechter rand schiebt nach links") << gross << QRect(760, 100, 30, 30) << 424 << "unter";
    // Here the hole starts at -6, outside the window, and the margin lifts x to 16.
    QTest::newRow("linker rand haelt 16") << gross << QRect(0, 100, 30, 30) << 16 << "unter";
    // The hole ends at 575, so a bubble below would start at 591 with only 9 px left in the
    // window. It goes above instead.
    QTest::newRow("unten mit platz darueber") << gross << QRect(100, 540, 80, 30) << 94 << "ueber";
    QTest::newRow("rechts unten") << gross << QRect(740, 550, 50, 30) << 424 << "ueber";
    // Neither side has room. The bubble then gives up the target's left edge as well and is
    // centred: (800 - 360) / 2 = 220.
    QTest::newRow("ziel fuellt das fenster") << gross << QRect(0, 0, BREITE, HOEHE) << 220 << "unten";
    // The bubble is wider than the window, so the right margin would ask for 200 - 360 - 16 =
    // -176. The left and top margins win, which keeps the start of the bubble in view.
    QTest::newRow("kleines fenster verdeckt ziel") << QSize(200, 100) << QRect(10, 10, 50, 20) << 16 << "16";
  }

  void blase_platzieren() {
    QFETCH(QSize, fenster);
    QFETCH(QRect, ziel);
    QFETCH(int, x);
    QFETCH(QString, y);
    // Resized before it is shown, so the overlay is made and measured at the row's window size.
    wirt()->resize(fenster);
    wirt_zeigen(wirt());
    Rundgang* tour = tour_mit({schritt_auf(ziel_bei(wirt(), ziel))});
    tour->starten();

    const QRect loch = ziel.adjusted(-6, -6, 6, 6);
    QCOMPARE(tour->ziel_rechteck(), loch);
    const QFrame* blase = tour->blase();
    QCOMPARE(blase->width(), 360);
    // The height depends on font and text, so it is read from the bubble and the expected y is
    // derived from it instead of being fixed in the table.
    const int h = blase->height();
    int soll_y = 0;
    // QRect::bottom() is top + height - 1. For the first row that is 94 + 42 - 1 = 135, which puts
    // the bubble at y = 151.
    if (y == "unter")
      soll_y = loch.bottom() + 16;
    else if (y == "ueber")
      soll_y = loch.top() - 16 - h;
    else if (y == "unten")
      soll_y = fenster.height() - h - 16;
    else
      soll_y = y.toInt();
    QCOMPARE(blase->pos(), QPoint(x, soll_y));
    // The chosen side really keeps clear of the target.
    if (y == "unter" || y == "ueber") QVERIFY(!blase->geometry().intersects(loch));
  }

  // A step without a usable target centres the bubble and dims the whole window.
  void ohne_ziel_data() {
    QTest::addColumn<QString>("fall");
    QTest::newRow("kein ziel") << "kein";
    QTest::newRow("ziel gibt nichts") << "null";
    QTest::newRow("ziel versteckt") << "versteckt";
    QTest::newRow("ziel ohne groesse") << "leer";
    QTest::newRow("ziel wirft") << "wirft";
    QTest::newRow("vor wirft, ziel versteckt") << "vor_wirft";
  }

  // All rows must end alike: the tour runs, the hole is empty and the bubble is centred.
  // Exceptions from a step's functions have to be caught inside the tour, or starten() would throw
  // into the test.
  void ohne_ziel() {
    QFETCH(QString, fall);
    wirt_zeigen(wirt());
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 80, 30});
    Rundgangschritt s = schritt_auf(ziel, QStringLiteral("Ohne Ziel"));
    if (fall == "kein") s.ziel = {};
    if (fall == "null") s.ziel = [] { return static_cast<QWidget*>(nullptr); };
    // The row "vor_wirft" hides the target too, so its outcome is the same as for a hidden target
    // and the row shows that the step goes on after the exception.
    if (fall == "versteckt" || fall == "vor_wirft") ziel->hide();
    // One side of zero is enough to make the target unusable, even though the widget itself is not
    // hidden.
    if (fall == "leer") ziel->resize(0, 30);
    // The return type must be written out: a lambda that only throws would be deduced as void and
    // would not fit a function returning a widget.
    if (fall == "wirft") s.ziel = []() -> QWidget* { throw std::runtime_error("weg"); };
    if (fall == "vor_wirft") s.vor = [] { throw std::runtime_error("Reiter fehlt"); };
    // Grabbed after the target was hidden or shrunk, so the later comparison sees the dimming
    // alone and not the vanished button.
    QImage vorher = wirt()->grab().toImage();

    Rundgang* tour = tour_mit({s});
    tour->starten();
    QVERIFY(tour->laeuft());
    QVERIFY(tour->ziel_rechteck().isEmpty());
    QCOMPARE(tour->blase()->findChild<QLabel*>(QStringLiteral("rundgangTitel"))->text(), QStringLiteral("Ohne Ziel"));
    const QFrame* blase = tour->blase();
    // Centred, the bubble begins at x = 220. Both pixels sampled below lie left of it, so they
    // show the dimmed window and not the bubble.
    QCOMPARE(blase->pos(), QPoint((BREITE - 360) / 2, (HOEHE - blase->height()) / 2));
    // Where the target would be is dimmed like the rest.
    const QImage bild = wirt()->grab().toImage();
    QVERIFY(qRed(bild.pixel(140, 115)) < qRed(vorher.pixel(140, 115)) - 60);
    QVERIFY(qRed(bild.pixel(50, 50)) < qRed(vorher.pixel(50, 50)) - 60);
  }

  // The target sits on a tab page that is not open, so it counts as hidden until the step's hook
  // switches the page. Measuring before the hook would give an empty hole.
  void vor_laeuft_vor_dem_messen() {
    auto* reiter = new QTabWidget(wirt());
    reiter->setGeometry(0, 0, BREITE, HOEHE);
    reiter->addTab(new QWidget, QStringLiteral("Eins"));
    auto* seite = new QWidget;
    auto* ziel = new QPushButton(QStringLiteral("Auf Seite zwei"), seite);
    ziel->setGeometry(50, 50, 120, 30);
    reiter->addTab(seite, QStringLiteral("Zwei"));
    wirt_zeigen(wirt());
    QVERIFY(!ziel->isVisible());

    int vor_aufrufe = 0;
    Rundgang* tour = tour_mit({Rundgangschritt{[ziel] { return ziel; }, {}, {}, [&] {
                                                 ++vor_aufrufe;
                                                 reiter->setCurrentIndex(1);
                                               }}});
    tour->starten();
    QCOMPARE(vor_aufrufe, 1);
    QVERIFY(ziel->isVisible());
    // The page's offset depends on the height of the tab bar, which varies with the style, so the
    // expected place is mapped at run time.
    const QPoint oben_links = ziel->mapTo(wirt(), QPoint(0, 0));
    QCOMPARE(tour->ziel_rechteck(), QRect(oben_links, ziel->size()).adjusted(-6, -6, 6, 6));
  }

  void ziel_im_rollbereich_wird_gezeigt() {
    auto* bereich = new QScrollArea(wirt());
    bereich->setGeometry(0, 0, BREITE, HOEHE);
    auto* inhalt = new QWidget;
    // 40 px narrower than the scroll area, which leaves room for the vertical bar. The target at y
    // = 2800 is far below the 600 px that are visible.
    inhalt->resize(BREITE - 40, 3000);
    auto* ziel = new QPushButton(QStringLiteral("Tief unten"), inhalt);
    ziel->setGeometry(20, 2800, 100, 30);
    bereich->setWidget(inhalt);
    wirt_zeigen(wirt());
    QCOMPARE(bereich->verticalScrollBar()->value(), 0);

    Rundgang* tour = tour_mit({schritt_auf(ziel)});
    tour->starten();
    QVERIFY(bereich->verticalScrollBar()->value() > 0);
    const QRect loch = tour->ziel_rechteck();
    QVERIFY(!loch.isEmpty());
    // The 6 px rim is taken off first: the target itself has to be inside the window, while the
    // hole around it may reach past the edge.
    QVERIFY2(tour->rect().contains(loch.adjusted(6, 6, -6, -6)), "target not scrolled into the window");
    QCOMPARE(loch, QRect(ziel->mapTo(wirt(), QPoint(0, 0)), ziel->size()).adjusted(-6, -6, 6, 6));
  }

  // Compares grabs from before and after the start. The plain white background makes the dimmed
  // value easy to compute.
  void schleier_und_rahmen_werden_gemalt() {
    wirt()->setStyleSheet(QStringLiteral("background: #ffffff;"));
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 200, 60});
    ziel->setFlat(true);
    wirt_zeigen(wirt());
    const QImage vorher = wirt()->grab().toImage();

    Rundgang* tour = tour_mit({schritt_auf(ziel)}, theme::DUNKEL());
    tour->starten();
    const QImage bild = wirt()->grab().toImage();
    const QRect loch = tour->ziel_rechteck();
    QCOMPARE(loch, QRect(94, 94, 212, 72));

    // Inside the hole the window stays as it was; outside it is dimmed by alpha 150.
    QCOMPARE(bild.pixel(loch.center()), vorher.pixel(loch.center()));
    // This point lies in the rim between the hole's edge at 94 and the button at 100, away from
    // the frame. It shows that the rim is left undimmed too.
    QCOMPARE(bild.pixel(97, 97), vorher.pixel(97, 97));
    // Black at alpha 150 keeps 105 of 255 parts: a red of 255 becomes 105. The tolerance of 3
    // absorbs rounding. The point (700, 50) is clear of hole and bubble.
    const int erwartet = qRed(vorher.pixel(700, 50)) * (255 - 150) / 255;
    QVERIFY(std::abs(qRed(bild.pixel(700, 50)) - erwartet) <= 3);
    // The frame runs along the hole's edge in the palette's accent.
    QVERIFY2(aehnlich(bild.pixel(loch.left(), loch.center().y()), QColor(theme::DUNKEL().akzent).rgb()),
             qPrintable(QColor(bild.pixel(loch.left(), loch.center().y())).name()));
    QVERIFY(aehnlich(bild.pixel(loch.center().x(), loch.top()), QColor(theme::DUNKEL().akzent).rgb()));
  }

  void klick_durch_das_loch_tut_nichts() {
    wirt_zeigen(wirt());
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 80, 30});
    int klicks = 0;
    connect(ziel, &QPushButton::clicked, this, [&] { ++klicks; });
    // Lives on the stack and dies before the host. Qt drops a destroyed filter object from the
    // widgets it was installed on.
    Druckzaehler am_wirt;
    wirt()->installEventFilter(&am_wirt);
    const QPoint mitte = ziel->geometry().center();
    const QPoint frei(700, 50);
    // Without a tour the clicks do arrive: on the button, and on the host's free area.
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, mitte);
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, frei);
    QCOMPARE(klicks, 1);
    QCOMPARE(am_wirt.anzahl, 1);

    Rundgang* tour = tour_mit({schritt_auf(ziel)});
    tour->starten();
    // Makes sure the next click really lands in the hole, which lets pixels through but, by
    // default, no mouse presses.
    QVERIFY(tour->ziel_rechteck().contains(mitte));
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, mitte);
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, frei);
    QCOMPARE(klicks, 1);
    QCOMPARE(am_wirt.anzahl, 1);
    QVERIFY(tour->laeuft());
  }

  // A hands-on tour: the highlighted field takes clicks and typing; the dimmed rest still
  // keeps them away, and the tour goes on.
  void mitmachen_laesst_tippen() {
    wirt_zeigen(wirt());
    auto* feld = new QLineEdit(wirt());
    feld->setGeometry(100, 100, 200, 30);
    feld->show();
    QPushButton* daneben = ziel_bei(wirt(), {400, 100, 80, 30});
    int klicks = 0;
    connect(daneben, &QPushButton::clicked, this, [&] { ++klicks; });

    Rundgang* tour = tour_mit({schritt_auf(feld), schritt_auf(daneben)});
    // Set before starten(), so it already holds when the first step is shown.
    tour->mitmachen_erlauben(true);
    tour->starten();
    // Focus may arrive only after starten() has returned, so the check is repeated while events
    // are processed.
    QTRY_VERIFY(feld->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A-100"));
    QCOMPARE(feld->text(), QStringLiteral("A-100"));
    // The field gives up the focus first, so only the click can bring it back.
    feld->clearFocus();
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, feld->geometry().center());
    QVERIFY(feld->hasFocus());
    // Outside the hole the overlay still takes the click.
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, daneben->geometry().center());
    // The button at y = 100 to 129 lies above the bubble, which starts at 151. The click therefore
    // met the dimmed overlay and not the bubble.
    QCOMPARE(klicks, 0);
    QVERIFY(tour->laeuft());

    // The next step's target takes the clicks instead; the field is dimmed again.
    knopf_in(tour->blase(), "rundgangWeiter")->click();
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, daneben->geometry().center());
    QCOMPARE(klicks, 1);
    // Cleared again, so that a focus left over from the first step cannot be mistaken for a click
    // that got through.
    feld->clearFocus();
    QTest::mouseClick(wirt()->windowHandle(), Qt::LeftButton, {}, feld->geometry().center());
    QVERIFY(!feld->hasFocus());
  }

  // The layout keeps the target in the bottom right corner, so it moves with each resize: at 800 x
  // 600 it stands at (700, 570) and the hole at (694, 564), reaching 6 px past both edges.
  void folgt_dem_wirt() {
    auto* zeile = new QHBoxLayout(wirt());
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->addStretch(1);
    auto* ziel = new QPushButton(QStringLiteral("Rechts"));
    ziel->setFixedSize(100, 30);
    zeile->addWidget(ziel, 0, Qt::AlignBottom);
    wirt_zeigen(wirt());

    Rundgang* tour = tour_mit({schritt_auf(ziel)});
    tour->starten();
    QCOMPARE(tour->ziel_rechteck(), QRect(BREITE - 106, HOEHE - 36, 112, 42));
    const QPoint blase_vorher = tour->blase()->pos();

    // No events are processed between this call and the checks, so overlay, hole and bubble have
    // to follow within the resize itself.
    wirt()->resize(700, 500);
    QCOMPARE(tour->geometry(), QRect(0, 0, 700, 500));
    QCOMPARE(tour->ziel_rechteck(), QRect(700 - 106, 500 - 36, 112, 42));
    QVERIFY(tour->blase()->pos() != blase_vorher);
    QCOMPARE(tour->blase()->pos().x(), 700 - 360 - 16);

    // Closing the host does not end the tour; shown again, the hole is back.
    wirt()->hide();
    QVERIFY(tour->laeuft());
    // Resized while hidden, when the overlay cannot rely on a resize event at once. Its geometry
    // only has to be right after the host is shown again.
    wirt()->resize(640, 480);
    wirt_zeigen(wirt());
    QCOMPARE(tour->geometry(), QRect(0, 0, 640, 480));
    QCOMPARE(tour->ziel_rechteck(), QRect(640 - 106, 480 - 36, 112, 42));
    QCOMPARE(_fertig, 0);
  }

  void nachmessen_faengt_spaetes_layout() {
    // A target that only gets its place after the step is shown (a late layout) is found by
    // the measurements that follow the first.
    wirt_zeigen(wirt());
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 80, 30});
    ziel->hide();
    // The hook returns at once and leaves a timer behind. The target is the timer's context
    // object, so the timer is dropped if the target is destroyed first.
    Rundgang* tour = tour_mit({Rundgangschritt{[ziel] { return ziel; }, {}, {}, [ziel] {
                                                 QTimer::singleShot(20, ziel, [ziel] { ziel->show(); });
                                               }}});
    tour->starten();
    // The timer cannot fire before events are processed, so the first measurement finds the target
    // hidden regardless of how fast the machine is.
    QVERIFY(tour->ziel_rechteck().isEmpty());
    QTRY_COMPARE(tour->ziel_rechteck(), QRect(94, 94, 92, 42));
  }

  // ---- the "?" button ----

  void knopf_aussehen() {
    QPushButton* k = fuehrung::tour_knopf(wirt(), nullptr, [] { return std::vector<Rundgangschritt>{}; });
    QCOMPARE(k->text(), QStringLiteral("?"));
    // Equal minimum and maximum fix the width at 30 px. That is why the padding check further down
    // matters: the button cannot grow to fit its text.
    QCOMPARE(k->minimumWidth(), 30);
    QCOMPARE(k->maximumWidth(), 30);
    QCOMPARE(k->toolTip(), QStringLiteral("Geführte Tour durch dieses Fenster – hebt die Bedienelemente Schritt für "
                                          "Schritt hervor."));
    QPushButton* eigen = fuehrung::tour_knopf(wirt(), nullptr, {}, QStringLiteral("Tour durch den Import"));
    QCOMPARE(eigen->toolTip(), QStringLiteral("Tour durch den Import"));

    // Under the program's stylesheet the "?" still finds room inside the button's padding.
    const QString vorher = qApp->styleSheet();
    qApp->setStyleSheet(theme::stylesheet(false));
    QPushButton* gestylt = fuehrung::tour_knopf(wirt(), nullptr, {});
    gestylt->show();
    QStyleOptionButton option;
    option.initFrom(gestylt);
    option.text = gestylt->text();
    const QRect innen = gestylt->style()->subElementRect(QStyle::SE_PushButtonContents, &option, gestylt);
    const int noetig = gestylt->fontMetrics().horizontalAdvance(gestylt->text());
    // Restored before the check, because a failing QVERIFY2 leaves the function at once and the
    // following tests would run with this style sheet.
    qApp->setStyleSheet(vorher);
    QVERIFY2(innen.width() >= noetig, qPrintable(QString::number(innen.width()) + QStringLiteral(" < ") + QString::number(noetig)));
  }

  void knopf_sichtbarkeit_data() {
    QTest::addColumn<bool>("mit_db");
    QTest::addColumn<QString>("wert");  // "" = setting left at its default
    QTest::addColumn<bool>("versteckt");
    // Without a store, or with the setting left alone, the button shows. Once a value is set only
    // "1" keeps it visible: "nein" hides it just as "0" does.
    QTest::newRow("ohne store") << false << "" << false;
    QTest::newRow("standard") << true << "" << false;
    QTest::newRow("eins") << true << "1" << false;
    QTest::newRow("null") << true << "0" << true;
    QTest::newRow("anderer wert") << true << "nein" << true;
  }

  void knopf_sichtbarkeit() {
    QFETCH(bool, mit_db);
    QFETCH(QString, wert);
    QFETCH(bool, versteckt);
    // Declared before the database and so destroyed after it.
    TestDatenordner ordner;
    Datenbank db;
    if (!wert.isEmpty()) db.einstellung_setzen(QStringLiteral("hilfe_knoepfe"), wert);
    auto* zeile = new QHBoxLayout(wirt());
    QPushButton* k = fuehrung::tour_knopf(wirt(), mit_db ? &db : nullptr, {});
    zeile->addWidget(k);
    wirt_zeigen(wirt());
    QCOMPARE(k->isVisible(), !versteckt);
    // Read once: a later change does not bring the button back.
    if (versteckt) {
      db.einstellung_setzen(QStringLiteral("hilfe_knoepfe"), QStringLiteral("1"));
      // Showing a host again also shows its children, except those hidden explicitly. The button
      // has to stay away even through this.
      wirt()->hide();
      wirt_zeigen(wirt());
      QVERIFY(!k->isVisible());
    }
  }

  // The host's property is the lock: it holds the running tour and is empty otherwise. Each
  // accepted click asks the callback for new steps, so aufrufe counts the tours that were really
  // started.
  void knopf_startet_einen_rundgang_zur_zeit() {
    wirt_zeigen(wirt());
    QPushButton* ziel = ziel_bei(wirt(), {100, 100, 80, 30});
    int aufrufe = 0;
    QPushButton* k = fuehrung::tour_knopf(wirt(), nullptr, [&] {
      ++aufrufe;
      return std::vector<Rundgangschritt>{schritt_auf(ziel), schritt_auf(ziel)};
    });
    // A property that was never set yields an invalid variant, and value<QObject*>() turns that
    // into null.
    QVERIFY(!wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());

    k->click();
    QCOMPARE(aufrufe, 1);
    auto* erste = qobject_cast<Rundgang*>(wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());
    QVERIFY(erste);
    QVERIFY(erste->laeuft());
    QCOMPARE(erste->parentWidget(), wirt());
    // Moves on to index 1, so that a tour restarted by the next click would be exposed by falling
    // back to 0.
    QTest::keyClick(erste, Qt::Key_Right);

    k->click();  // while it runs: nothing
    QCOMPARE(aufrufe, 1);
    QCOMPARE(wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>(), erste);
    QCOMPARE(erste->index(), 1);

    QTest::keyClick(erste, Qt::Key_Escape);
    // The property must be empty as soon as the tour ends, or the next click would be ignored.
    QVERIFY(!wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());
    k->click();
    QCOMPARE(aufrufe, 2);
    auto* zweite = qobject_cast<Rundgang*>(wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());
    QVERIFY(zweite && zweite != erste);
    QCOMPARE(zweite->index(), 0);
    QCOMPARE(zaehler(zweite), QStringLiteral("1 von 2"));
  }

  // An empty list must not leave the lock set. The second click reaching the callback proves that
  // the button still works.
  void knopf_ohne_schritte_blockiert_nicht() {
    wirt_zeigen(wirt());
    int aufrufe = 0;
    QPushButton* k = fuehrung::tour_knopf(wirt(), nullptr, [&] {
      ++aufrufe;
      return std::vector<Rundgangschritt>{};
    });
    k->click();
    k->click();
    QCOMPARE(aufrufe, 2);
    QVERIFY(!wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());
  }

  void knopf_palette_data() {
    QTest::addColumn<bool>("mit_db");
    QTest::addColumn<QString>("thema");
    QTest::addColumn<bool>("dunkel");
    QTest::newRow("ohne store hell") << false << "" << false;
    QTest::newRow("hell") << true << "hell" << false;
    QTest::newRow("dunkel") << true << "dunkel" << true;
  }

  void knopf_palette() {
    QFETCH(bool, mit_db);
    QFETCH(QString, thema);
    QFETCH(bool, dunkel);
    TestDatenordner ordner;
    Datenbank db;
    wirt_zeigen(wirt());
    // One step with nothing filled in is still a step, so a tour starts, without a target. An
    // empty list would start none, and there would be no palette to read.
    QPushButton* k = fuehrung::tour_knopf(wirt(), mit_db ? &db : nullptr,
                                          [] { return std::vector<Rundgangschritt>{Rundgangschritt{}}; });
    // The theme is read at the click, not when the button is made.
    if (!thema.isEmpty()) db.einstellung_setzen(QStringLiteral("thema"), thema);
    k->click();
    auto* tour = qobject_cast<Rundgang*>(wirt()->property(fuehrung::LAUFENDE_TOUR).value<QObject*>());
    QVERIFY(tour);
    QCOMPARE(tour->farben().akzent, dunkel ? theme::DUNKEL().akzent : theme::HELL().akzent);
    QCOMPARE(tour->farben().flaeche, dunkel ? theme::DUNKEL().flaeche : theme::HELL().flaeche);
    // The palette must also reach the bubble's style sheet, where the colour appears as text.
    // Comparing farben() alone would miss a bubble painted in other colours.
    QVERIFY(tour->blase()->styleSheet().contains(tour->farben().flaeche));
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestFuehrung)
#include "test_fuehrung.moc"

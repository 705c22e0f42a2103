// Splitter and window-geometry memory against a real store: defaults, restore, the debounced
// save after the user's drags only, strict hex, no store, and dialogs saving however they end.

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <memory>

#include "db.h"
#include "layouthilfe.h"
#include "unterstuetzung/datenordner.h"

namespace {

// The helpers take the entries; the tests read and write the stored texts by key.
const einstellungstabelle::Textwert& TEILER_EINTRAG = einstellungstabelle::picker_teiler;
const einstellungstabelle::Textwert& FENSTER_EINTRAG = einstellungstabelle::websuche_fenster_groesse;
const QString TEILER = TEILER_EINTRAG.schluessel();
const QString FENSTER = FENSTER_EINTRAG.schluessel();
// The two sizes add up to 1280, the pane width that zeigen leaves, so a splitter set to them can
// be compared pixel by pixel without being rescaled first.
const QList<int> STANDARD{580, 700};

// A horizontal splitter of two panes, exactly wide enough for the standard sizes.
std::unique_ptr<QSplitter> neuer_teiler() {
  auto t = std::make_unique<QSplitter>(Qt::Horizontal);
  t->setChildrenCollapsible(false);
  // The splitter takes ownership of both panes, so destroying the returned pointer frees them as
  // well.
  t->addWidget(new QWidget);
  t->addWidget(new QWidget);
  return t;
}

void zeigen(QSplitter& t) {
  // The handle needs its own width on top of the panes: 580 + 700 + handleWidth() leaves exactly
  // 1280 pixels for them. At another width Qt would spread the difference over the panes and the
  // expected sizes would no longer hold.
  t.resize(580 + 700 + t.handleWidth(), 300);
  t.show();
  QVERIFY(QTest::qWaitForWindowExposed(&t));
}

// A drag of the handle by dx pixels, as the user's mouse would do it.
void ziehen(QSplitter& t, int dx) {
  // Qt keeps handle 0, before the first pane, hidden; handle 1 lies between the two panes and is
  // the one a user can grab.
  QSplitterHandle* griff = t.handle(1);
  const QPoint start = griff->rect().center();
  // Positions are local to the handle, and the global point is worked out anew for each event
  // because the handle itself moves during the drag.
  auto senden = [griff](QEvent::Type typ, QPoint pos, Qt::MouseButton knopf, Qt::MouseButtons knoepfe) {
    QMouseEvent e(typ, pos, griff->mapToGlobal(pos), knopf, knoepfe, Qt::NoModifier);
    QCoreApplication::sendEvent(griff, &e);
  };
  senden(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // In a move event no button has changed, but the held one is still in the button set. The
  // distance counts from the press point, so a dx of 40 widens the left pane by 40.
  senden(QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  senden(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

QTimer* takt_von(QSplitter& t) {
  // Looks for the timer by object name and only directly below the splitter. Null means that no
  // saving was set up, which ohne_speicher relies on.
  return t.findChild<QTimer*>(QString::fromLatin1(layouthilfe::MERK_TAKT_NAME), Qt::FindDirectChildrenOnly);
}

// Lets the save timer expire now instead of after its 400 ms.
void takt_ablaufen(QTimer* takt) {
  // Changing the interval of a running QTimer restarts it, so the pending save fires after 1 ms.
  // An inactive timer stays inactive, so this cannot trigger a save that no drag had asked for.
  takt->setInterval(1);
  QTRY_VERIFY(!takt->isActive());
}

// Gives two lower-case digits per byte, the form in which the tests expect splitter states and
// window geometries in the store.
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

}  // namespace

// Each test, and each data row, gets its own folder and store from init, so a value found in the
// store was written by that very run.
class TestLayouthilfe : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder and therefore destroyed before it, the same order that cleanup
  // follows.
  std::unique_ptr<Datenbank> _db;

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>(_ordner->wurzel() + QStringLiteral("/lumeranthe.db"));
  }
  void cleanup() {
    // The store's file lies inside the folder, so the store has to let go of it first.
    _db.reset();
    _ordner.reset();
  }

  void teiler_standard_ziehen_speichern_und_wiederherstellen() {
    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), _db.get(), TEILER_EINTRAG, STANDARD);
    zeigen(*t);
    QCOMPARE(t->sizes(), STANDARD);

    QTimer* takt = takt_von(*t);
    QVERIFY(takt);
    QVERIFY(takt->isSingleShot());
    QCOMPARE(takt->interval(), layouthilfe::MERK_TAKT_MS);
    QCOMPARE(layouthilfe::MERK_TAKT_MS, 400);
    QVERIFY(!takt->isActive());

    // Several drags in a row: nothing is written until the timer after the last one expires,
    // and then the state after the last drag is written.
    ziehen(*t, 40);
    QVERIFY(takt->isActive());
    const QList<int> nach_erstem = t->sizes();
    // The drag moves 40 pixels from the right pane to the left: 580 + 40 = 620 and 700 - 40 = 660.
    // The next drag adds 30 more, giving 650 and 630.
    QCOMPARE(nach_erstem, (QList<int>{620, 660}));
    ziehen(*t, 30);
    QVERIFY(takt->isActive());
    QCOMPARE(t->sizes(), (QList<int>{650, 630}));
    // The fallback text tells a key that was never written from one that holds an empty text.
    QCOMPARE(_db->einstellung(TEILER, QStringLiteral("nichts")), QStringLiteral("nichts"));
    takt_ablaufen(takt);
    QCOMPARE(_db->einstellung(TEILER), hex(t->saveState()));

    auto wieder = neuer_teiler();
    // The defaults are passed again, so 650 / 630 below shows that a stored state wins over them.
    layouthilfe::teiler_merken(wieder.get(), _db.get(), TEILER_EINTRAG, STANDARD);
    zeigen(*wieder);
    QCOMPARE(wieder->sizes(), (QList<int>{650, 630}));
  }

  void teiler_ohne_standard_nimmt_gespeichertes() {
    auto vorlage = neuer_teiler();
    zeigen(*vorlage);
    // The sum is again 1280, but the split differs from STANDARD. The template itself is not
    // watched by the helper; its state reaches the store only through the next line.
    vorlage->setSizes({900, 380});
    _db->einstellung_setzen(TEILER, hex(vorlage->saveState()));

    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), _db.get(), TEILER_EINTRAG);
    zeigen(*t);
    QCOMPARE(t->sizes(), (QList<int>{900, 380}));
  }

  void programm_groessen_werden_nicht_gespeichert() {
    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), _db.get(), TEILER_EINTRAG, STANDARD);
    zeigen(*t);
    t->setSizes({300, 980});
    QCOMPARE(t->sizes(), (QList<int>{300, 980}));
    // QSplitter does not report setSizes as a user's move, so the timer must not have been
    // started. The short wait after this only rules out an immediate write; a delayed one is ruled
    // out here.
    QVERIFY(!takt_von(*t)->isActive());
    QTest::qWait(20);
    QCOMPARE(_db->einstellung(TEILER, QStringLiteral("nichts")), QStringLiteral("nichts"));
  }

  void gespeicherter_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wiederhergestellt");
    // The tag "GUELTIG" stands for the hex state of a splitter at 900 / 380.
    QTest::newRow("valid") << "GUELTIG" << true;
    QTest::newRow("valid upper case") << "GUELTIG_GROSS" << true;
    QTest::newRow("valid, blanks around") << "  GUELTIG \n" << true;
    QTest::newRow("not hex") << "zz" << false;
    QTest::newRow("odd number of digits") << "abc" << false;
    // Qt's own hex decoder skips characters that are not digits, so a lenient reader would still
    // restore 900 / 380 from this text. The row demands that the whole text is refused.
    QTest::newRow("valid with a stray character") << "GUELTIG_MIT_X" << false;
    QTest::newRow("hex but not a splitter state") << "00ff00ff" << false;
  }
  void gespeicherter_text() {
    QFETCH(QString, text);
    QFETCH(bool, wiederhergestellt);
    auto vorlage = neuer_teiler();
    zeigen(*vorlage);
    vorlage->setSizes({900, 380});
    const QString gueltig = hex(vorlage->saveState());
    // The two longer tags must be handled before the general replacement, which would also match
    // the start of them and leave "_GROSS" or "_MIT_X" behind the digits.
    if (text == QStringLiteral("GUELTIG_GROSS"))
      text = gueltig.toUpper();
    else if (text == QStringLiteral("GUELTIG_MIT_X"))
      text = gueltig.left(10) + QLatin1Char('x') + gueltig.mid(10);
    else
      text.replace(QStringLiteral("GUELTIG"), gueltig);
    _db->einstellung_setzen(TEILER, text);

    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), _db.get(), TEILER_EINTRAG, STANDARD);
    zeigen(*t);
    QCOMPARE(t->sizes(), wiederhergestellt ? (QList<int>{900, 380}) : STANDARD);
  }

  void ohne_speicher() {
    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), nullptr, TEILER_EINTRAG, STANDARD);
    zeigen(*t);
    QCOMPARE(t->sizes(), STANDARD);
    // Without a store there is no timer either, yet the defaults apply and the handle can still be
    // dragged.
    QVERIFY(!takt_von(*t));
    ziehen(*t, 40);
    QCOMPARE(t->sizes(), (QList<int>{620, 660}));

    QDialog d;
    d.resize(310, 210);
    layouthilfe::fenster_groesse_merken(&d, nullptr, FENSTER_EINTRAG);
    QCOMPARE(d.size(), QSize(310, 210));
    QVERIFY(!d.findChild<QObject*>(QString::fromLatin1(layouthilfe::GROESSE_SPEICHERN_NAME)));
    d.show();
    d.reject();
    layouthilfe::_groesse_speichern(&d);  // nothing set up: nothing happens
  }

  void dialog_speichert_bei_jedem_ende_data() {
    QTest::addColumn<QString>("ende");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("reject") << "reject";
  }
  void dialog_speichert_bei_jedem_ende() {
    QFETCH(QString, ende);
    {
      QDialog d;
      d.resize(300, 200);
      layouthilfe::fenster_groesse_merken(&d, _db.get(), FENSTER_EINTRAG);
      QCOMPARE(d.size(), QSize(300, 200));  // nothing stored yet
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      d.resize(520, 380);
      // Resizing alone writes nothing; the value appears only once the dialog ends.
      QCOMPARE(_db->einstellung(FENSTER), QString());
      // All three ways lead through QDialog's finished signal: it turns Escape into a reject, and
      // both accept and reject emit it.
      if (ende == QStringLiteral("ok"))
        d.accept();
      else if (ende == QStringLiteral("escape"))
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        d.reject();
      QVERIFY(!d.isVisible());
      QCOMPARE(_db->einstellung(FENSTER), hex(d.saveGeometry()));
    }
    QDialog wieder;
    // The starting size differs from the stored one, so 520 × 380 can only come from the store.
    wieder.resize(300, 200);
    layouthilfe::fenster_groesse_merken(&wieder, _db.get(), FENSTER_EINTRAG);
    QCOMPARE(wieder.size(), QSize(520, 380));
  }

  void unlesbare_geometrie_bleibt_bei_anfangsgroesse_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("not hex") << "zz";
    QTest::newRow("hex, not a geometry") << "01d9d0cb0003";
  }
  void unlesbare_geometrie_bleibt_bei_anfangsgroesse() {
    QFETCH(QString, text);
    _db->einstellung_setzen(FENSTER, text);
    QDialog d;
    d.resize(300, 200);
    layouthilfe::fenster_groesse_merken(&d, _db.get(), FENSTER_EINTRAG);
    QCOMPARE(d.size(), QSize(300, 200));
    // It is still saved when the dialog ends.
    d.show();
    d.accept();
    QCOMPARE(_db->einstellung(FENSTER), hex(d.saveGeometry()));
  }

  void fenster_ohne_finished_speichert_nur_auf_aufruf() {
    QWidget w;
    w.resize(300, 200);
    layouthilfe::fenster_groesse_merken(&w, _db.get(), FENSTER_EINTRAG);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(450, 330);
    // A plain QWidget has no finished signal, so closing it saves nothing. What was set up on it
    // stays usable, and the explicit call below writes the current geometry.
    w.close();
    QCOMPARE(_db->einstellung(FENSTER), QString());
    layouthilfe::_groesse_speichern(&w);
    QCOMPARE(_db->einstellung(FENSTER), hex(w.saveGeometry()));
  }

  void schreibfehler_werden_geschluckt() {
    auto t = neuer_teiler();
    layouthilfe::teiler_merken(t.get(), _db.get(), TEILER_EINTRAG, STANDARD);
    zeigen(*t);
    QDialog d;
    layouthilfe::fenster_groesse_merken(&d, _db.get(), FENSTER_EINTRAG);
    d.show();

    _db->schliessen();
    // Proves that the closed store really throws. Otherwise the quiet ends further down would not
    // show that an exception was caught.
    QVERIFY_THROWS_EXCEPTION(std::exception, _db->einstellung_setzen(FENSTER, QStringLiteral("x")));
    const QRegularExpression warnung(QStringLiteral("Einstellung nicht gespeichert"));
    // Each call covers one warning, and Qt Test fails the test when an expected one does not come.
    // Two calls therefore demand one from the timer and one from the dialog.
    QTest::ignoreMessage(QtWarningMsg, warnung);
    QTest::ignoreMessage(QtWarningMsg, warnung);
    ziehen(*t, 40);
    takt_ablaufen(takt_von(*t));  // the timer's write fails quietly
    d.accept();                   // and so does the dialog's
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
  }

  // A tooltip reads exactly as written, markup, entities, blanks and line breaks included; a
  // text Qt would show as plain text stays untouched, so it keeps Qt's own line wrapping.
  void tipp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unveraendert");
    QTest::newRow("klartext") << QStringLiteral("Gelesen: 1,99 € (brutto)\nVergleich brutto: 2,37 €") << true;
    QTest::newRow("bild_in_adresse") << QStringLiteral("ftp://x.test/<img src=\"file:///tmp/b.png\">") << false;
    QTest::newRow("blanks_und_zeilen") << QStringLiteral("<b>Markt</b>  zwei  Blanks\nneue Zeile") << false;
    QTest::newRow("entitaet") << QStringLiteral("<i>a</i> &amp; &lt;b&gt;") << false;
  }
  void tipp() {
    QFETCH(QString, text);
    QFETCH(bool, unveraendert);
    const QString tipp = layouthilfe::tipp(text);
    // The result equals the input exactly for plain text; a text with markup has to come back
    // changed.
    QCOMPARE(tipp == text, unveraendert);
    QString gezeigt = tipp;
    // Qt's tooltips use this same guess to choose between plain and rich text. Rendering the rich
    // case and reading it back must give the original characters, so "&amp;" has to show as
    // "&amp;" and not as "&".
    if (Qt::mightBeRichText(tipp)) {
      QTextDocument dokument;
      dokument.setHtml(tipp);
      gezeigt = dokument.toPlainText();
    }
    QCOMPARE(gezeigt, text);
  }
};

QTEST_MAIN(TestLayouthilfe)
#include "test_layouthilfe.moc"

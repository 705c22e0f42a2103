// The dashboard's action cases: ranking and merging as a table, the reasons' texts, the
// strongest event per source, the tile with its button and full list, the badges, the compact
// table's height and the row jump. Also the shared amount and percentage texts.

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "dashformat.h"
#include "handlungsfaelle.h"
#include "theme.h"

Q_DECLARE_METATYPE(Marktpositionsergebnis)
Q_DECLARE_METATYPE(std::vector<Preisereignis>)

namespace {

// Builds one market detail. The gap is taken as given and not computed from preis and median, so a
// caller that checks both must make them fit. Only lage is derived: above 2 is darueber, below -2
// darunter, and 2, -2 or a missing gap count as marktgleich.
Marktpositionsdetail detail(const QString& nummer, std::optional<double> abstand, const QString& name = {},
                            double preis = 100.0, double median = 100.0) {
  Marktpositionsdetail d;
  d.eigene_nummer = nummer;
  d.bezeichnung = name.isEmpty() ? QStringLiteral("Artikel ") + nummer : name;
  d.eigener_preis = preis;
  d.markt_median = median;
  d.abstand_prozent = abstand;
  const double a = abstand.value_or(0.0);
  d.lage = a > 2 ? QStringLiteral("darueber") : a < -2 ? QStringLiteral("darunter") : QStringLiteral("marktgleich");
  return d;
}

Gruppenhinweis ohne_markt(const QString& nummer) { return {nummer, QStringLiteral("Ohne ") + nummer, {}}; }

// The new price follows from the fixed old price of 10: 12 % gives 10 × 1.12 = 11.20. An id of 0
// with an empty number makes an event that cannot be tied to an article.
Preisereignis ereignis(qint64 id, const QString& nummer, double prozent, const QString& shop = QStringLiteral("a.test"),
                       const QString& name = {}) {
  Preisereignis e;
  e.artikel_id = id;
  e.eigene_nummer = nummer;
  e.bezeichnung = name.isEmpty() ? QStringLiteral("Ereignis ") + nummer : name;
  e.shop = shop;
  e.vorher = 10.0;
  e.jetzt = 10.0 * (1 + prozent / 100.0);
  e.prozent = prozent;
  return e;
}

// One case as "kennung|status|rang|tasks joined by +|number of reasons".
QString kurz(const Handlungsfall& f) {
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(f.kennung)
      .arg(f.status)
      .arg(f.rang)
      .arg(f.probleme.join(u'+'))
      .arg(f.gruende.size());
}

// Builds n cases that do not merge, because each article without a market price has its own number
// N0, N1 and so on. All share one status and rank.
std::vector<Handlungsfall> n_faelle(int n) {
  Marktpositionsergebnis mp;
  for (int i = 0; i < n; ++i) mp.ohne_markt_details.push_back(ohne_markt(QStringLiteral("N%1").arg(i)));
  return handlungsfaelle::faelle(mp, {}, theme::HELL());
}

}  // namespace

class TestHandlungsfaelle : public QObject {
  Q_OBJECT

 private slots:
  void formate_data() {
    QTest::addColumn<double>("wert");  // NaN: missing
    QTest::addColumn<QString>("geld");
    QTest::addColumn<QString>("proz");
    const QString nb(QChar(0x00A0));
    QTest::newRow("fehlt") << std::nan("") << QStringLiteral("—") << QStringLiteral("—");
    // The amount uses German separators; the percentage has a decimal point, no grouping, a sign
    // and a non-breaking space before the %.
    QTest::newRow("Tausender") << 1234.5 << QStringLiteral("1.234,50 €") << QStringLiteral("+1234.5") + nb + u'%';
    QTest::newRow("fünf") << 5.0 << QStringLiteral("5,00 €") << QStringLiteral("+5.0") + nb + u'%';
    QTest::newRow("negativ") << -12.34 << QStringLiteral("-12,34 €") << QStringLiteral("-12.3") + nb + u'%';
    QTest::newRow("null") << 0.0 << QStringLiteral("0,00 €") << QStringLiteral("+0.0") + nb + u'%';
    // -0.04 rounds to zero at one decimal, where the sign must turn to plus instead of giving
    // -0.0; the amount with two decimals keeps its minus.
    QTest::newRow("auf null gerundet") << -0.04 << QStringLiteral("-0,04 €") << QStringLiteral("+0.0") + nb + u'%';
    // 0.25 is exact in binary and lies halfway between 0.2 and 0.3; the tie goes to the even
    // digit, 0.2.
    QTest::newRow("halb zur geraden") << 0.25 << QStringLiteral("0,25 €") << QStringLiteral("+0.2") + nb + u'%';
  }
  void formate() {
    QFETCH(double, wert);
    QFETCH(QString, geld);
    QFETCH(QString, proz);
    const std::optional<double> w = std::isnan(wert) ? std::nullopt : std::optional<double>(wert);
    QCOMPARE(dashformat::geld(w), geld);
    QCOMPARE(dashformat::proz(w), proz);
  }

  void rangfolge_data() {
    QTest::addColumn<Marktpositionsergebnis>("mp");
    QTest::addColumn<std::vector<Preisereignis>>("ereignisse");
    QTest::addColumn<QStringList>("erwartet");

    Marktpositionsergebnis beides;
    // For percentages the rank is status × 1000 plus the largest absolute value. Here 25 gives
    // status 2 and 2025; the event's 12 adds a task and a reason to the same case but does not
    // raise the rank.
    beides.details = {detail(QStringLiteral("A1"), 25.0)};
    QTest::newRow("über Markt und gestiegen")
        << beides << std::vector<Preisereignis>{ereignis(7, QStringLiteral("A1"), 12.0)}
        << QStringList{QStringLiteral("A1|2|2025|VK prüfen+Preisänderung prüfen|2")};

    Marktpositionsergebnis fuenfzehn;
    fuenfzehn.details = {detail(QStringLiteral("B1"), 15.0)};
    // A missing market price ranks as 1000 + 500 = 1500: ahead of the 15 % case at 1015, yet
    // behind a status 2 case such as the 2025 above.
    fuenfzehn.ohne_markt_details = {ohne_markt(QStringLiteral("C1"))};
    QTest::newRow("fehlender Marktpreis vor 15 %")
        << fuenfzehn << std::vector<Preisereignis>{}
        << QStringList{QStringLiteral("C1|1|1500|Marktpreis fehlt|1"), QStringLiteral("B1|1|1015|VK prüfen|1")};

    Marktpositionsergebnis fuenf;
    // D2 lies 30 % below the market and D3 within 2 % of it; neither is darueber, so only D1
    // becomes a case.
    fuenf.details = {detail(QStringLiteral("D1"), 5.0), detail(QStringLiteral("D2"), -30.0),
                     detail(QStringLiteral("D3"), 1.5)};
    QTest::newRow("5 % beobachten, darunter nichts")
        << fuenf << std::vector<Preisereignis>{} << QStringList{QStringLiteral("D1|0|5|VK prüfen|1")};

    // The two sources share one article number and so form one case. Both reasons stay, the task
    // is named once, and the rank takes the larger size regardless of sign: 1000 + 15.
    QTest::newRow("zwei Händler, ein Fall")
        << Marktpositionsergebnis{}
        << std::vector<Preisereignis>{ereignis(1, QStringLiteral("E1"), 11.0, QStringLiteral("a.test")),
                                      ereignis(2, QStringLiteral("E1"), -15.0, QStringLiteral("b.test"))}
        << QStringList{QStringLiteral("E1|1|1015|Preisänderung prüfen|2")};

    Marktpositionsergebnis gross;
    // AB-1 and ab-1 are matched without regard to case. The market detail gives the shown
    // spelling, the larger 30 of the event the rank 2030.
    gross.details = {detail(QStringLiteral("AB-1"), 22.0)};
    QTest::newRow("Schreibweise egal")
        << gross << std::vector<Preisereignis>{ereignis(3, QStringLiteral("ab-1"), 30.0)}
        << QStringList{QStringLiteral("AB-1|2|2030|VK prüfen+Preisänderung prüfen|2")};

    // Without an article number the source's id becomes the identifier, here 42.
    QTest::newRow("ohne eigene Nummer")
        << Marktpositionsergebnis{} << std::vector<Preisereignis>{ereignis(42, {}, -21.0)}
        << QStringList{QStringLiteral("42|2|2021|Preisänderung prüfen|1")};

    Marktpositionsergebnis gleich;
    // Equal ranks are ordered by identifier ignoring case; a plain comparison would put B2 before
    // a1, as capitals come first in Unicode.
    gleich.ohne_markt_details = {ohne_markt(QStringLiteral("B2")), ohne_markt(QStringLiteral("a1")),
                                 ohne_markt(QStringLiteral("C3"))};
    QTest::newRow("gleicher Rang nach Kennung")
        << gleich << std::vector<Preisereignis>{}
        << QStringList{QStringLiteral("a1|1|1500|Marktpreis fehlt|1"), QStringLiteral("B2|1|1500|Marktpreis fehlt|1"),
                       QStringLiteral("C3|1|1500|Marktpreis fehlt|1")};

    Marktpositionsergebnis leer;
    // Large values do not help a record without an identifier: 40 % and 25 % yield no case. F1 has
    // a number but a change of 0, and so yields none either.
    leer.details = {detail({}, 40.0)};
    leer.ohne_markt_details = {ohne_markt({})};
    QTest::newRow("ohne Kennung und ohne Änderung nichts")
        << leer << std::vector<Preisereignis>{ereignis(5, QStringLiteral("F1"), 0.0), ereignis(0, {}, 25.0)}
        << QStringList{};

    Marktpositionsergebnis fehlt;
    fehlt.details = {detail(QStringLiteral("G1"), std::nullopt)};
    // detail() calls a missing gap marktgleich, which would give no case, so lage is overwritten
    // to reach the point where the gap counts as 0.
    fehlt.details[0].lage = QStringLiteral("darueber");
    QTest::newRow("Abstand fehlt zählt als 0") << fehlt << std::vector<Preisereignis>{}
                                               << QStringList{QStringLiteral("G1|0|0|VK prüfen|1")};
  }
  void rangfolge() {
    QFETCH(Marktpositionsergebnis, mp);
    QFETCH(std::vector<Preisereignis>, ereignisse);
    QFETCH(QStringList, erwartet);
    QStringList ist;
    for (const Handlungsfall& f : handlungsfaelle::faelle(mp, ereignisse, theme::HELL())) ist.append(kurz(f));
    QCOMPARE(ist, erwartet);
  }

  void fall_texte() {
    const Farben& f = theme::DUNKEL();
    Marktpositionsergebnis mp;
    // 149.00 / 119.20 = 1.25, so the prices agree with the stated gap of 25 %. The other two gaps,
    // 12 and 3, give one case each for warning and watching.
    mp.details = {detail(QStringLiteral("AB-1"), 25.0, QStringLiteral("Bohrer"), 149.0, 119.2),
                  detail(QStringLiteral("K"), 12.0), detail(QStringLiteral("L"), 3.0)};
    // The lower-case number merges with AB-1, and the name of the market detail wins over “Bohrer
    // alt”. The empty shop appears as a dash in the reason.
    const std::vector<Preisereignis> ev{ereignis(3, QStringLiteral("ab-1"), 12.0, {}, QStringLiteral("Bohrer alt"))};
    const auto faelle = handlungsfaelle::faelle(mp, ev, f);
    QCOMPARE(faelle.size(), size_t(3));
    const Handlungsfall& erster = faelle[0];
    QCOMPARE(erster.kennung, QStringLiteral("AB-1"));
    QCOMPARE(erster.bezeichnung, QStringLiteral("Bohrer"));
    const QString nb(QChar(0x00A0));
    QCOMPARE(erster.gruende, QStringList({QStringLiteral("Eigener VK 149,00 € · Marktmitte 119,20 € · +25.0") + nb + u'%',
                                          QStringLiteral("—: 10,00 € → 11,20 € · +12.0") + nb + u'%'}));
    const QStringList texte{faelle[0].status_text, faelle[1].status_text, faelle[2].status_text};
    QCOMPARE(texte, QStringList({QStringLiteral("Kritisch"), QStringLiteral("Warnung"), QStringLiteral("Beobachten")}));
    const QStringList farben{faelle[0].farbe, faelle[1].farbe, faelle[2].farbe};
    QCOMPARE(farben, QStringList({f.fehler, f.warnung, f.akzent}));
  }

  void staerkstes_ereignis() {
    Marktpositionsergebnis mp;
    mp.details = {detail(QStringLiteral("x1"), 30.0)};
    // Source 1 has 5 and -8: the size decides, so strength 8 goes with the signed -8. Source 2 has
    // 9 twice, and the first event stays, so spaet.test does not appear.
    const std::vector<Preisereignis> ev{
        ereignis(1, QStringLiteral("A"), 5.0),  ereignis(1, QStringLiteral("A"), -8.0),
        ereignis(2, QStringLiteral("B"), 9.0),  ereignis(2, QStringLiteral("B"), 9.0, QStringLiteral("spaet.test")),
        ereignis(3, QStringLiteral("X1"), 2.0), ereignis(0, {}, 4.0),
        ereignis(0, {}, 4.0, QStringLiteral("b.test")),
    };
    const auto daten = handlungsfaelle::auffaelligkeits_daten(mp, ev);
    QStringList ist;
    for (const Auffaelligkeit& a : daten)
      ist.append(QStringLiteral("%1:%2:%3:%4").arg(a.ereignis.artikel_id).arg(a.ereignis.prozent).arg(a.staerke).arg(a.ereignis.shop));
    // Source 3 is strongest through its market detail (case-folded match); equal strengths keep
    // first appearance; two events without id or number stay apart.
    QCOMPARE(ist, QStringList({QStringLiteral("3:2:30:a.test"), QStringLiteral("2:9:9:a.test"),
                               QStringLiteral("1:-8:8:a.test"), QStringLiteral("0:4:4:a.test"),
                               QStringLiteral("0:4:4:b.test")}));
    QVERIFY(daten[0].detail);
    QCOMPARE(daten[0].detail->eigene_nummer, QStringLiteral("x1"));
    QVERIFY(!daten[1].detail);
  }

  void kachel_knopf_data() {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<QString>("knopf");
    // The tile shows at most five rows, so five cases need no button and the sixth brings it in.
    QTest::newRow("fünf") << 5 << 5 << QString();
    QTest::newRow("sechs") << 6 << 5 << QStringLiteral("Alle 6 Handlungspunkte anzeigen …");
  }
  void kachel_knopf() {
    QFETCH(int, anzahl);
    QFETCH(int, zeilen);
    QFETCH(QString, knopf);
    QWidget fenster;
    const auto faelle = n_faelle(anzahl);
    // Declared after its parent window, the tile is destroyed first and detaches itself, so parent
    // and unique_ptr do not both delete it.
    std::unique_ptr<QWidget> kachel(handlungsfaelle::kachel(&fenster, faelle, theme::HELL(), {}));
    const auto tabellen = kachel->findChildren<QTableWidget*>();
    QCOMPARE(tabellen.size(), 1);
    QCOMPARE(tabellen[0]->rowCount(), zeilen);
    const auto knoepfe = kachel->findChildren<QPushButton*>();
    QCOMPARE(knoepfe.size(), knopf.isEmpty() ? 0 : 1);
    if (knopf.isEmpty()) return;
    QCOMPARE(knoepfe[0]->text(), knopf);

    int gelistet = -1;
    QString titel;
    // Has to be scheduled before the click: click() blocks in the modal dialog, whose event loop
    // then runs this. If no dialog is visible, gelistet stays -1 and the check at the end fails.
    QTimer::singleShot(0, &fenster, [&] {
      QDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
      if (!dialog) return;
      titel = dialog->windowTitle();
      gelistet = dialog->findChild<QTableWidget*>()->rowCount();
      QCOMPARE(dialog->parentWidget(), &fenster);
      dialog->reject();
    });
    knoepfe[0]->click();
    QCOMPARE(titel, QStringLiteral("Gesamter Handlungsbedarf"));
    QCOMPARE(gelistet, anzahl);
  }

  void kachel_ohne_faelle() {
    std::unique_ptr<QWidget> kachel(handlungsfaelle::kachel(nullptr, Marktpositionsergebnis{}, {}, theme::HELL(), {}));
    auto* label = qobject_cast<QLabel*>(kachel.get());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Alles im grünen Bereich – keine offenen Punkte."));
    QVERIFY(label->styleSheet().contains(theme::HELL().gut));
  }

  void abzeichen() {
    Marktpositionsergebnis mp;
    mp.details = {detail(QStringLiteral("k1"), 21.0), detail(QStringLiteral("k2"), 30.0), detail(QStringLiteral("k3"), 40.0),
                  detail(QStringLiteral("w1"), 11.0), detail(QStringLiteral("b1"), 3.0)};
    for (int i = 0; i < 5; ++i) mp.ohne_markt_details.push_back(ohne_markt(QStringLiteral("o%1").arg(i)));
    const auto texte = [](QWidget* w) {
      QStringList t;
      for (QLabel* l : w->findChildren<QLabel*>()) t.append(l->text());
      return t;
    };
    std::unique_ptr<QWidget> alle(handlungsfaelle::badges(mp, {}, theme::HELL()));
    // Critical are 21, 30 and 40. The six warnings are 11 plus the five articles without a market
    // price; the 3 % case is only watched and has no badge.
    QCOMPARE(texte(alle.get()), QStringList({QStringLiteral("●  3 Kritisch"), QStringLiteral("●  6 Warnung")}));
    std::unique_ptr<QWidget> keine(handlungsfaelle::badges(std::vector<Handlungsfall>{}, theme::HELL()));
    QCOMPARE(texte(keine.get()), QStringList({QStringLiteral("●  0 Kritisch"), QStringLiteral("●  0 Warnung")}));
  }

  void tabelle_hoehe() {
    const auto faelle = n_faelle(4);
    std::unique_ptr<QTableWidget> kompakt(handlungsfaelle::tabelle(faelle, true, theme::HELL(), {}));
    int summe = 0;
    for (int r = 0; r < kompakt->rowCount(); ++r) summe += kompakt->rowHeight(r);
    QVERIFY(summe > 0);
    // The compact table is as high as its header, its rows and 6 pixels more. Minimum and maximum
    // are equal, which fixes the height, and the scroll bar is switched off.
    const int hoehe = kompakt->horizontalHeader()->sizeHint().height() + 6 + summe;
    QCOMPARE(kompakt->minimumHeight(), hoehe);
    QCOMPARE(kompakt->maximumHeight(), hoehe);
    QCOMPARE(kompakt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(kompakt->horizontalHeader()->sectionSize(2), 250);
    QCOMPARE(kompakt->item(0, 2)->text(), QStringLiteral("N0 · Ohne N0"));
    QCOMPARE(kompakt->item(0, 0)->foreground().color(), QColor(theme::HELL().warnung));

    std::unique_ptr<QTableWidget> voll(handlungsfaelle::tabelle(faelle, false, theme::HELL(), {}));
    QCOMPARE(voll->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(voll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  }

  void tabelle_zeilensprung() {
    Marktpositionsergebnis mp;
    mp.details = {detail(QStringLiteral("A1"), 25.0, QStringLiteral("<img src=\"file:///x\">"))};
    // A1 ranks 2025 and source 42 ranks 1011, which puts them in rows 0 and 1. The clicks below
    // rely on that order.
    const auto faelle = handlungsfaelle::faelle(mp, {ereignis(42, {}, 11.0)}, theme::HELL());
    QStringList spruenge;
    std::unique_ptr<QTableWidget> tab(handlungsfaelle::tabelle(
        faelle, true, theme::HELL(), [&](const QString& kennung) { spruenge.append(kennung); }));
    tab->resize(900, tab->height());
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QCOMPARE(tab->toolTip(), QStringLiteral("Klick auf eine Zeile öffnet den Artikel."));
    QCOMPARE(tab->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(tab->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(tab->item(0, 2)->toolTip().contains(QStringLiteral("&lt;img")));  // names are no markup
    // Clicks in two different columns, lower row first, show that a jump does not depend on the
    // column and carries the identifier of the row clicked.
    QTest::mouseClick(tab->viewport(), Qt::LeftButton, {}, tab->visualItemRect(tab->item(1, 3)).center());
    QTest::mouseClick(tab->viewport(), Qt::LeftButton, {}, tab->visualItemRect(tab->item(0, 0)).center());
    QCOMPARE(spruenge, QStringList({QStringLiteral("42"), QStringLiteral("A1")}));

    // Without a callback a row leads nowhere, so selection and the tooltip that promises a jump
    // are both gone.
    std::unique_ptr<QTableWidget> ohne(handlungsfaelle::tabelle(faelle, true, theme::HELL(), {}));
    QCOMPARE(ohne->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(ohne->toolTip().isEmpty());
  }
};

QTEST_MAIN(TestHandlungsfaelle)
#include "test_handlungsfaelle.moc"

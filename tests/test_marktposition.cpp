#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "layouthilfe.h"
#include "marktposition.h"
#include "theme.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A source row written straight into the table, so every column is what the case needs.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const Werte& spalten = {}) {
  QStringList namen{u"eigene_nummer"_s, u"url"_s};
  Verbindung::Parameter werte{nummer, url};
  for (const auto& [name, wert] : spalten) {
    namen << name;
    werte.push_back(wert);
  }
  const QString platzhalter = QStringList(namen.size(), u"?"_s).join(u',');
  db.con.ausfuehren(u"INSERT INTO artikel (%1) VALUES (%2)"_s.arg(namen.join(u','), platzhalter), werte);
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

// A source with a current gross market price and the group's own price (none: no own price).
void marktquelle(Datenbank& db, const QString& nummer, const QString& url, double preis,
                 std::optional<double> eigen, Werte spalten = {}) {
  spalten[u"letzter_preis"_s] = preis;
  spalten[u"letzter_status"_s] = "ok";
  spalten[u"quell_preisbasis"_s] = "brutto";
  spalten[u"eigener_preis"_s] = eigen;
  quelle(db, nummer, url, spalten);
}

// The store the table and card cases read:
//   A-1  Getränke  own 10.00 against 8 and 9 (median 8.50)  → +17.6 %, above
//   B-2  Getränke  own 10.10 against 10                       → +1.0 %, at market
//   C-3  —         own 10.00 against 12                       → −16.7 %, below
//   N-4  Sekt      own 10.00 net at 19 % (11.90) against 11.90 → 0.0 %, at market
//   Z-5  Sekt      own 1.00 against a market price of 0      → no percentage, at market
//   L-6  Sekt      a source without own or market price       → missing data twice
void bestand_fuellen(Datenbank& db) {
  marktquelle(db, "A-1", "https://a.test/1", 8.0, 10.0, {{"bereich", "Getränke"}, {"bezeichnung", "Apfelsaft"}});
  marktquelle(db, "A-1", "https://b.test/1", 9.0, 10.0, {{"bereich", "Getränke"}, {"bezeichnung", "Apfelsaft"}});
  marktquelle(db, "B-2", "https://a.test/2", 10.0, 10.1, {{"bereich", "Getränke"}, {"bezeichnung", "Birnensaft"}});
  marktquelle(db, "C-3", "https://b.test/3", 12.0, 10.0, {{"bezeichnung", "<b>Cidre</b>"}});
  marktquelle(db, "N-4", "https://a.test/4", 11.9, 10.0,
              {{"bereich", "Sekt"}, {"vk_preisbasis", "netto"}, {"mwst_auto", 0}, {"mwst_satz", 19.0}});
  marktquelle(db, "Z-5", "https://a.test/5", 0.0, 1.0, {{"bereich", "Sekt"}});
  quelle(db, "L-6", "https://a.test/6", {{"bereich", "Sekt"}});
}

QStringList zeilentext(const QTableWidget& tabelle, int zeile) {
  QStringList zellen;
  for (int spalte = 0; spalte < tabelle.columnCount(); ++spalte)
    zellen << (tabelle.item(zeile, spalte) ? tabelle.item(zeile, spalte)->text() : u"∅"_s);
  return zellen;
}

QImage malen(QWidget& w, QSize groesse) {
  w.resize(groesse);
  QImage bild(groesse, QImage::Format_ARGB32);
  bild.fill(Qt::transparent);
  w.render(&bild);
  return bild;
}

bool hat_farbe(const QImage& bild, const QRect& kasten, const QString& farbe) {
  const QRgb gesucht = QColor(farbe).rgb();
  for (int y = std::max(0, kasten.top()); y <= std::min(bild.height() - 1, kasten.bottom()); ++y)
    for (int x = std::max(0, kasten.left()); x <= std::min(bild.width() - 1, kasten.right()); ++x)
      if (bild.pixel(x, y) == gesucht) return true;
  return false;
}

Bereichsposition bereich_mit(const QString& name, std::optional<double> prozent) {
  Bereichsposition b;
  b.bereich = name;
  b.abstand_prozent = prozent;
  return b;
}

}  // namespace

class TestMarktposition : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  Datenbank& db() { return *_db; }

 private slots:
  void initTestCase() {
    // A German locale must not turn the points of the percentages into commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    _db.reset();
    _ordner.reset();
  }

  // ---- texts ----

  void prozent_data() {
    QTest::addColumn<std::optional<double>>("wert");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("kurz");
    using P = std::optional<double>;
    QTest::newRow("positiv") << P(3.44) << "+3.4 %" << "+3.4%";
    QTest::newRow("negativ") << P(-12.36) << "-12.4 %" << "-12.4%";
    QTest::newRow("Null mit Plus") << P(0.0) << "+0.0 %" << "+0.0%";
    QTest::newRow("gerundet auf Null") << P(-0.04) << "+0.0 %" << "+0.0%";
    QTest::newRow("Hälfte zum Geraden") << P(2.25) << "+2.2 %" << "+2.2%";
    QTest::newRow("keiner") << P() << "—" << "—";
  }
  void prozent() {
    QFETCH(std::optional<double>, wert);
    QTEST(marktposition::prozent(wert), "lang");
    QTEST(marktposition::prozent_kurz(wert), "kurz");
  }

  void bereichsname_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gezeigt");
    QTest::newRow("20 Zeichen") << "Obst und Gemüse frisch" << "Obst und Gemüse …";
    QTest::newRow("18 Zeichen ganz") << "Tiefkühlprodukte X" << "Tiefkühlprodukte X";
    QTest::newRow("19 Zeichen") << "Tiefkühlprodukte XY" << "Tiefkühlprodukte…";
    QTest::newRow("leer") << "" << "";
  }
  void bereichsname() {
    QFETCH(QString, name);
    QTEST(marktposition::bereichsname(name), "gezeigt");
  }

  // A cut name of wide letters still fits the label box; one that fits stays as cut.
  void bereichsbeschriftung() {
    marktposition::Bereichsdiagramm chart(theme::HELL());
    const QFontMetricsF masse(chart.font());
    const QString breit = QString(20, u'W');
    const QString gezeigt = marktposition::bereichsbeschriftung(breit, masse);
    QVERIFY2(masse.horizontalAdvance(gezeigt) <= marktposition::LABELBOX, qPrintable(gezeigt));
    QVERIFY(gezeigt.endsWith(u'…'));
    QCOMPARE(marktposition::bereichsbeschriftung(u"Obst und Gemüse frisch"_s, masse).left(4), u"Obst"_s);
    QCOMPARE(marktposition::bereichsbeschriftung(u"Tiefkühl"_s, masse), u"Tiefkühl"_s);
  }

  // ---- chart geometry ----

  void zeilenhoehe_data() {
    QTest::addColumn<int>("hoehe");
    QTest::addColumn<int>("eintraege");
    QTest::addColumn<int>("zeile");
    QTest::newRow("eine Zeile höchstens 30") << 170 << 1 << 30;
    QTest::newRow("abgerundet") << 170 << 6 << 25;
    QTest::newRow("mindestens 20") << 170 << 12 << 20;
    QTest::newRow("zu niedrig") << 10 << 1 << 20;
  }
  void zeilenhoehe() {
    QFETCH(int, hoehe);
    QFETCH(int, eintraege);
    QTEST(marktposition::zeilenhoehe(hoehe, eintraege), "zeile");
  }

  void balkenfarbe_data() {
    QTest::addColumn<double>("wert");
    QTest::addColumn<QString>("farbe");
    QTest::newRow("+2.0 Warnung") << 2.0 << "warnung";
    QTest::newRow("-2.0 Warnung") << -2.0 << "warnung";
    QTest::newRow("+2.1 Fehler") << 2.1 << "fehler";
    QTest::newRow("-2.1 gut") << -2.1 << "gut";
    QTest::newRow("0 Warnung") << 0.0 << "warnung";
  }
  void balkenfarbe() {
    QFETCH(double, wert);
    QTEST(marktposition::balkenfarbe(wert), "farbe");
  }

  // Within ±5 % the scale stays 10 and no bar reaches the edge; at −25 % the scale is 25 and
  // that bar runs from the zero line to 5 px short of the bar area's left edge.
  void skala_und_balken() {
    const int breite = 1000;  // bar area 818, zero line at 539
    const std::vector<Bereichsposition> klein{bereich_mit("a", 5.0), bereich_mit("b", -4.0), bereich_mit("c", {})};
    QCOMPARE(marktposition::skala(klein), 10.0);
    const QRectF fuenf = marktposition::balken(5.0, 0, 10.0, breite, 30);
    QCOMPARE(fuenf.left(), 539.0);
    QCOMPARE(fuenf.width(), 202.0);  // half of (409 − 5)
    QCOMPARE(fuenf.top(), 10.0 + 15.0 - 6.0);
    QCOMPARE(fuenf.height(), 12.0);

    const std::vector<Bereichsposition> gross{bereich_mit("a", 5.0), bereich_mit("b", -25.0)};
    QCOMPARE(marktposition::skala(gross), 25.0);
    const QRectF minus = marktposition::balken(-25.0, 1, 25.0, breite, 20);
    QCOMPARE(minus.right(), 539.0);
    QCOMPARE(minus.left(), 130.0 + 5.0);
    QCOMPARE(minus.top(), 10.0 + 20.0 + 10.0 - 6.0);

    // A zero value still shows a stub to the right; a narrow widget keeps 40 px of bar area.
    const QRectF null = marktposition::balken(0.0, 0, 10.0, breite, 30);
    QCOMPARE(null.left(), 539.0);
    QCOMPARE(null.width(), 2.0);
    QCOMPARE(marktposition::balkenbreite(100), 40);
  }

  // ---- chart painting ----

  void diagramm_malen() {
    const Farben& f = theme::HELL();
    marktposition::Bereichsdiagramm chart(f);
    chart.setzen({bereich_mit("Plus", 2.0), bereich_mit("Minus", -25.0), bereich_mit("Über", 2.1),
                  bereich_mit("Unter", -2.1)});
    const QImage bild = malen(chart, QSize(1000, 170));
    // Rows of 30 px from y 10; each bar's middle sits at 10 + n × 30 + 15.
    const auto mitte = [](int n) { return 10 + n * 30 + 15; };
    QVERIFY(hat_farbe(bild, QRect(540, mitte(0) - 2, 60, 4), f.warnung));
    QVERIFY(!hat_farbe(bild, QRect(540, mitte(0) - 2, 60, 4), f.fehler));
    QVERIFY(hat_farbe(bild, QRect(136, mitte(1) - 2, 20, 4), f.gut));
    QVERIFY(!hat_farbe(bild, QRect(120, mitte(1) - 2, 12, 4), f.gut));  // stops short of the area
    QVERIFY(hat_farbe(bild, QRect(540, mitte(2) - 2, 60, 4), f.fehler));
    QVERIFY(hat_farbe(bild, QRect(500, mitte(3) - 2, 38, 4), f.gut));
    QVERIFY(hat_farbe(bild, QRect(539, 4, 1, 4), f.rand_stark));
    QVERIFY(!hat_farbe(bild, QRect(0, 0, 1000, 170), f.schrift_zart));
  }

  void diagramm_leer() {
    const Farben& f = theme::DUNKEL();
    marktposition::Bereichsdiagramm chart(f);
    chart.setzen({});
    const QImage bild = malen(chart, QSize(600, 170));
    QVERIFY(hat_farbe(bild, QRect(0, 60, 600, 50), f.schrift_zart));
    QVERIFY(!hat_farbe(bild, QRect(0, 0, 600, 170), f.rand_stark));
  }

  // Only the first 12 areas in the evaluation's order are kept.
  void diagramm_zwoelf() {
    marktposition::Bereichsdiagramm chart(theme::HELL());
    std::vector<Bereichsposition> liste;
    for (int i = 0; i < 14; ++i) liste.push_back(bereich_mit(u"B%1"_s.arg(i), 14.0 - i));
    chart.setzen(liste);
    QCOMPARE(chart.daten().size(), std::size_t(12));
    QCOMPARE(chart.daten().front().bereich, u"B0"_s);
    QCOMPARE(chart.daten().back().bereich, u"B11"_s);
  }

  // ---- the window ----

  // Cards, chart data and table rows on the fixture store, largest deviation first; colours by
  // position; "—" for a missing percentage and zero amounts.
  void fenster_bestand() {
    bestand_fuellen(db());
    MarktpositionDialog dialog(db());
    QCOMPARE(dialog.windowTitle(), u"Marktposition"_s);

    const auto karte = [&](const char* schluessel) { return dialog.kennzahlen.value(QString::fromLatin1(schluessel))->text(); };
    QCOMPARE(karte("vergleichbar"), u"5"_s);
    QCOMPARE(karte("abstand"), u"+0.5 %"_s);  // (17.65 + 1.0 − 16.67 + 0) / 4
    QCOMPARE(karte("darunter"), u"1"_s);
    QCOMPARE(karte("marktgleich"), u"3"_s);
    QCOMPARE(karte("darueber"), u"1"_s);
    QCOMPARE(karte("luecken"), u"1 / 1"_s);
    QCOMPARE(dialog.kennzahlen.value(u"luecken"_s)->toolTip(), u"Ohne eigenen VK / ohne erfolgreichen Marktpreis"_s);

    QStringList bereiche;
    for (const Bereichsposition& b : dialog.diagramm->daten()) bereiche << b.bereich;
    QCOMPARE(bereiche, (QStringList{u"—"_s, u"Getränke"_s, u"Sekt"_s}));

    const QTableWidget& tab = *dialog.tabelle;
    QCOMPARE(tab.columnCount(), 10);
    QCOMPARE(tab.rowCount(), 5);
    QCOMPARE(zeilentext(tab, 0), (QStringList{"A-1", "Apfelsaft", "Getränke", "10,00 €", "8,00 €", "8,50 €",
                                              "9,00 €", "+17.6 %", "3", "2"}));
    QCOMPARE(zeilentext(tab, 1), (QStringList{"C-3", "<b>Cidre</b>", "—", "10,00 €", "12,00 €", "12,00 €",
                                              "12,00 €", "-16.7 %", "1", "1"}));
    QCOMPARE(zeilentext(tab, 2), (QStringList{"B-2", "Birnensaft", "Getränke", "10,10 €", "10,00 €", "10,00 €",
                                              "10,00 €", "+1.0 %", "2", "1"}));
    QCOMPARE(zeilentext(tab, 3), (QStringList{"N-4", "—", "Sekt", "11,90 €", "11,90 €", "11,90 €", "11,90 €",
                                              "+0.0 %", "1", "1"}));
    // Median 0: the amounts of the market are "—", and so is the deviation, in the warning colour.
    QCOMPARE(zeilentext(tab, 4), (QStringList{"Z-5", "—", "Sekt", "1,00 €", "—", "—", "—", "—", "2", "1"}));

    const Farben& f = dialog.farben;
    const QString farben_der_zeilen[] = {f.fehler, f.gut, f.warnung, f.warnung, f.warnung};
    for (int zeile = 0; zeile < 5; ++zeile)
      QCOMPARE(tab.item(zeile, MarktpositionDialog::S_ABSTAND)->foreground().color(), QColor(farben_der_zeilen[zeile]));

    QCOMPARE(tab.item(0, MarktpositionDialog::S_NUMMER)->textAlignment() & Qt::AlignRight, 0);
    for (int spalte = MarktpositionDialog::S_VK; spalte < MarktpositionDialog::SPALTEN; ++spalte)
      QCOMPARE(tab.item(0, spalte)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
  }

  // The own price entered net shows the gross comparison value, and the tooltip says how it came.
  void fenster_vk_tooltip() {
    bestand_fuellen(db());
    MarktpositionDialog dialog(db());
    const QTableWidget& tab = *dialog.tabelle;
    QCOMPARE(tab.item(3, MarktpositionDialog::S_NUMMER)->text(), u"N-4"_s);
    QCOMPARE(tab.item(3, MarktpositionDialog::S_VK)->toolTip(),
             u"Eingabe: 10,00 € (Netto)\nMwSt.: 19 %\nVergleichswert brutto: 11,90 €"_s);
    QCOMPARE(tab.item(0, MarktpositionDialog::S_VK)->toolTip(),
             u"Eingabe: 10,00 € (Brutto)\nMwSt.: 19 %\nVergleichswert brutto: 10,00 €"_s);

    Marktpositionsdetail d;
    d.eigener_preis_eingabe = 10.0;
    d.eigener_preis = 10.7;
    d.mwst_satz = 10.7;
    QCOMPARE(marktposition::vk_tooltip(d), u"Eingabe: 10,00 € (Brutto)\nMwSt.: 10.7 %\nVergleichswert brutto: 10,70 €"_s);
  }

  // A store without comparable articles: zeros, "—", the missing counts and no rows.
  void fenster_ohne_vergleich() {
    quelle(db(), "L-1", "https://a.test/1");
    marktquelle(db(), "M-2", "https://a.test/2", 5.0, std::nullopt);
    MarktpositionDialog dialog(db(), true);
    for (const char* schluessel : {"vergleichbar", "darunter", "marktgleich", "darueber"})
      QCOMPARE(dialog.kennzahlen.value(QString::fromLatin1(schluessel))->text(), u"0"_s);
    QCOMPARE(dialog.kennzahlen.value(u"abstand"_s)->text(), u"—"_s);
    QCOMPARE(dialog.kennzahlen.value(u"luecken"_s)->text(), u"2 / 1"_s);
    QVERIFY(dialog.diagramm->daten().empty());
    QCOMPARE(dialog.tabelle->rowCount(), 0);
    QCOMPARE(dialog.farben.schrift, theme::DUNKEL().schrift);
  }

  // The filter items in their order; a change of area or retailer refreshes at once.
  void fenster_filter() {
    bestand_fuellen(db());
    MarktpositionDialog dialog(db());
    QCOMPARE(dialog.zeitraum->count(), 1);
    QCOMPARE(dialog.zeitraum->currentText(), u"Aktueller Stand"_s);
    QCOMPARE(dialog.zeitraum->currentData().toString(), u"aktuell"_s);
    QVERIFY(!dialog.zeitraum->isEnabled());
    QCOMPARE(dialog.zeitraum->toolTip(), u"Die Marktposition verwendet die zuletzt erfolgreich gelesenen Preise."_s);
    QStringList bereiche;
    for (int i = 0; i < dialog.bereich->count(); ++i) bereiche << dialog.bereich->itemText(i);
    QCOMPARE(bereiche, (QStringList{u"Alle Bereiche"_s, u"Getränke"_s, u"Sekt"_s}));
    QCOMPARE(dialog.shop->itemText(0), u"Alle Händler"_s);
    QVERIFY(dialog.shop->findData(u"b.test"_s) > 0);
    QCOMPARE(dialog.profil->itemText(0), u"Alle Profile"_s);

    dialog.bereich->setCurrentIndex(dialog.bereich->findData(u"Getränke"_s));
    QCOMPARE(dialog.tabelle->rowCount(), 2);
    QCOMPARE(dialog.kennzahlen.value(u"vergleichbar"_s)->text(), u"2"_s);

    // Only b.test's prices: A-1 against 9 alone.
    dialog.shop->setCurrentIndex(dialog.shop->findData(u"b.test"_s));
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    QCOMPARE(zeilentext(*dialog.tabelle, 0).mid(4, 4), (QStringList{"9,00 €", "9,00 €", "9,00 €", "+11.1 %"}));

    // "Aktualisieren" reads the store anew.
    marktquelle(db(), "B-2", "https://b.test/2", 20.0, 10.1, {{"bereich", "Getränke"}});
    dialog.btn_aktualisieren->click();
    QCOMPARE(dialog.tabelle->rowCount(), 2);
  }

  // A store fault during a refresh becomes a message box; the window keeps what it showed.
  void fehler_beim_aktualisieren() {
    bestand_fuellen(db());
    MarktpositionDialog dialog(db());
    QCOMPARE(dialog.tabelle->rowCount(), 5);
    db().con.ausfuehren(u"ALTER TABLE artikel RENAME TO artikel_weg"_s);
    db().con.commit();
    SkriptAntworter antworter;
    antworter.knopf(QMessageBox::Ok);
    dialog.btn_aktualisieren->click();
    QVERIFY(antworter.alles_beantwortet());
    QCOMPARE(antworter.anfragen().size(), 1);
    QCOMPARE(dialog.tabelle->rowCount(), 5);
    QCOMPARE(dialog.kennzahlen.value(u"vergleichbar"_s)->text(), u"5"_s);
  }

  // A double click on a row asks for that article and closes the window.
  void sprung_aus_tabelle() {
    bestand_fuellen(db());
    MarktpositionDialog dialog(db());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.sprung().isEmpty());
    const QRect zelle = dialog.tabelle->visualItemRect(dialog.tabelle->item(1, MarktpositionDialog::S_BEZEICHNUNG));
    QTest::mouseClick(dialog.tabelle->viewport(), Qt::LeftButton, {}, zelle.center());
    QVERIFY(dialog.sprung().isEmpty());  // a single click only selects
    QTest::mouseDClick(dialog.tabelle->viewport(), Qt::LeftButton, {}, zelle.center());
    QCOMPARE(dialog.sprung(), u"C-3"_s);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
  }

  // On a laptop's free screen area the window, with room for its frame, fits as it opens: there
  // is nothing left for the screen fitting to cut.
  void passt_auf_den_schirm() {
    bestand_fuellen(db());
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    MarktpositionDialog dialog(db(), false);
    QVERIFY2(dialog.minimumSizeHint().height() <= dialog.height(),
             qPrintable(QString::number(dialog.minimumSizeHint().height())));
    QCOMPARE(layouthilfe::auf_flaeche(dialog.geometry(), flaeche).size(), dialog.size());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(layouthilfe::auf_flaeche(dialog.geometry(), flaeche).size(), dialog.size());
  }

  // The main window opens the cockpit modally and, after a jump, shows that article in its list.
  void sprung_im_hauptfenster() {
    bestand_fuellen(db());
    _db.reset();
    Hauptfenster haupt(true);
    // Whatever the checks find, the modal window is closed, so the test cannot hang on it.
    QString gesehen;
    QTimer::singleShot(0, &haupt, [&] {
      auto* dialog = qobject_cast<MarktpositionDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      gesehen = dialog->parentWidget() == &haupt ? dialog->tabelle->item(2, 0)->text() : u"fremd"_s;
      if (gesehen == u"B-2"_s)
        emit dialog->tabelle->cellDoubleClicked(2, 0);
      else
        dialog->reject();
    });
    haupt.marktposition_zeigen();
    QCOMPARE(gesehen, u"B-2"_s);
    QCOMPARE(haupt.artikelliste->suche->text(), u"B-2"_s);
    const auto gewaehlt = haupt.tabelle->selectionModel()->selectedRows();
    QVERIFY(!gewaehlt.isEmpty());
    bool traf = false;
    for (int spalte = 0; spalte < haupt.tabelle->columnCount(); ++spalte) {
      const QTableWidgetItem* z = haupt.tabelle->item(gewaehlt.first().row(), spalte);
      traf = traf || (z && z->text().trimmed() == u"B-2"_s);
    }
    QVERIFY(traf);
  }
};

// Measured on a laptop: one headless screen of 1366 × 768 less a 40 px taskbar, unless the
// caller chose a platform of its own.
LU_WEBENGINE_TEST_MAIN_BILDSCHIRM(TestMarktposition, 1366, 728)
#include "test_marktposition.moc"

/*
 * Checks the dashboard window AuswertungenFenster and the auswertungen functions behind it against
 * a fresh store and a clock fixed at UHR. The helpers write sources and readings straight into the
 * tables, and a window built afterwards reads them in its constructor, so data must be in place
 * before the window is made. Results are then read back from the window's own widgets and members:
 * tile texts, grid positions, build counter and stored settings. The first cases need no window
 * and pin down pure rules such as column counts, spans, stored records and the price index. Later
 * cases cover building, filtering, presets, dialogs, resizing, both themes and the lifetime under
 * the main window.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <stdexcept>

#include "auswertungen.h"
#include "db.h"
#include "diagramme.h"
#include "mainwindow.h"
#include "programm.h"
#include "sprache.h"
#include "theme.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

// QTest keeps the values of a data row as QVariant, so the vector type has to be declared before
// addColumn and QFETCH can use it. It stands outside the unnamed namespace because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Noon keeps whole-day offsets in the middle of a calendar day: five days back is 2026-03-05 at
// 12:00, so a reading can't slip into a neighbouring day.
const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// A source row written straight into the table, so every column is what the case needs.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const Werte& spalten = {}) {
  // Names and values grow in step, so the n-th column belongs to the n-th value. With one extra
  // column bereich the statement reads INSERT INTO artikel (eigene_nummer,url,bereich) VALUES
  // (?,?,?).
  QStringList namen{u"eigene_nummer"_s, u"url"_s};
  Verbindung::Parameter werte{nummer, url};
  for (const auto& [name, wert] : spalten) {
    namen << name;
    werte.push_back(wert);
  }
  const QString platzhalter = QStringList(namen.size(), u"?"_s).join(QLatin1Char(','));
  // Only the values are bound; the column names go into the SQL text itself and must therefore be
  // real column names. The two-argument arg fills both places in one pass.
  db.con.ausfuehren(u"INSERT INTO artikel (%1) VALUES (%2)"_s.arg(namen.join(QLatin1Char(',')), platzhalter), werte);
  // Read directly after the insert, before another insert on this connection can change it.
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

// A source with a current market price, prices taken as gross.
qint64 marktquelle(Datenbank& db, const QString& nummer, const QString& url, double preis,
                   std::optional<double> eigener_preis, Werte spalten = {}) {
  // The map is taken by value and extended here. These four keys overwrite whatever the caller
  // passed under the same names.
  spalten[u"letzter_preis"_s] = preis;
  spalten[u"letzter_status"_s] = "ok";
  spalten[u"quell_preisbasis"_s] = "brutto";
  spalten[u"eigener_preis"_s] = eigener_preis;
  return quelle(db, nummer, url, spalten);
}

// One reading `tage` days before the clock; a price of none is a failed attempt.
void lesung(Datenbank& db, qint64 id, double tage, std::optional<double> preis, const QString& status = u"ok"_s) {
  // The product is formed in double and cut to whole seconds afterwards, so fractions of a day
  // work: 1.5 days become -129600 seconds.
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, ?)"_s,
                    {id, zeit::stempel(UHR.addSecs(qint64(-tage * 86400))), preis, status});
  db.con.commit();
}

// Lets the grow-in timers start, then runs every number tile's count-up to its end.
void ausgewachsen(QWidget* wurzel) {
  // A tile whose animation has not been created yet has a null _anim_ref and would be skipped
  // below, so the pending timers have to run first.
  QCoreApplication::processEvents();
  for (auto* kpi : wurzel->findChildren<diagramme::KpiInhalt*>())
    if (kpi->_anim_ref) kpi->_anim_ref->setCurrentTime(kpi->_anim_ref->duration());
}

// Gives null when the tile is not in the grid, which callers use to tell a missing tile from a
// wrong figure.
QFrame* karte(AuswertungenFenster& fenster, const QString& id) {
  return fenster.inhalt->findChild<QFrame*>(u"karte_"_s + id);
}

// The figure and the caption of a number tile, after its count-up.
QStringList kennzahl(AuswertungenFenster& fenster, const QString& id) {
  // A missing card or figure gives a one-entry list with a note, so the comparison in the test
  // fails with readable text instead of a null access.
  QFrame* k = karte(fenster, id);
  if (!k) return {u"(keine Karte)"_s};
  ausgewachsen(k);
  auto* kpi = k->findChild<diagramme::KpiInhalt*>();
  if (!kpi) return {u"(keine Kennzahl)"_s};
  return {kpi->zahl->text(), kpi->beschriftung->text()};
}

// The grid's content, row by row: band, headings and tile ids with their spans.
QStringList rasterzeilen(AuswertungenFenster& fenster) {
  // The map sorts by row number. Within a row the names keep the order in which the items were
  // added to the layout, and rows without items do not appear.
  std::map<int, QStringList> zeilen;
  for (int i = 0; i < fenster.raster->count(); ++i) {
    int zeile = 0, spalte = 0, hoehe = 0, breite = 0;
    fenster.raster->getItemPosition(i, &zeile, &spalte, &hoehe, &breite);
    QWidget* w = fenster.raster->itemAt(i)->widget();
    QString name;
    if (w->objectName() == u"alertband"_s)
      name = u"band"_s;
    else if (const QVariant kid = w->property("kachel"); kid.isValid())
      name = kid.toString() + u":"_s + QString::number(breite);
    else if (auto* label = qobject_cast<QLabel*>(w))
      name = label->text();
    zeilen[zeile] << name;
  }
  QStringList aus;
  for (const auto& [zeile, teile] : zeilen) aus << QString::number(zeile) + u" "_s + teile.join(u","_s);
  return aus;
}

// A builder that fails, as a subclass provides it.
class Probefenster : public AuswertungenFenster {
 public:
  using AuswertungenFenster::AuswertungenFenster;
  // It has the signature of a tile builder, so its pointer can be handed to _karte, which has to
  // catch the exception and show its text.
  QWidget* wirft() { throw std::runtime_error("Die Auswertung ist gescheitert."); }
};

}  // namespace

// QTest runs init and cleanup around each test function and around each data row, so no row sees
// the sources, settings or clock of another. The slots reach into the window's underscored members
// directly, which ties them to its internal names.
class TestAuswertungen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Made after the folder and released before it, so the folder outlives the open store.
  std::unique_ptr<Datenbank> _db;
  // Answers message boxes from a script. Only karten_rahmen queues an answer.
  std::unique_ptr<SkriptAntworter> _antworter;
  // Valid only between init and cleanup, and no longer once a test has reset _db itself, as
  // hauptfenster_oeffnet_einmal does.
  Datenbank& db() { return *_db; }

 private slots:
  // The expected texts are German, so the language has to be set before the first window is built.
  void initTestCase() {
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    _antworter = std::make_unique<SkriptAntworter>();
    zeit::uhr_stellen(UHR);
  }
  // QTest calls this after a failed test too, so a stopped clock does not leak into the next one.
  // The members go in the reverse order of init.
  void cleanup() {
    zeit::uhr_freigeben();
    _antworter.reset();
    _db.reset();
    _ordner.reset();
  }

  // ---- grid arithmetic ----

  void spaltenzahl_data() {
    QTest::addColumn<int>("breite");
    QTest::addColumn<int>("spalten");
    // Each limit belongs to the wider layout: 1080 gives 12 columns and 1079 gives 6, 650 gives 6
    // and 649 gives 2.
    QTest::newRow("1080") << 1080 << 12;
    QTest::newRow("1079") << 1079 << 6;
    QTest::newRow("650") << 650 << 6;
    QTest::newRow("649") << 649 << 2;
    QTest::newRow("0") << 0 << 2;
  }
  void spaltenzahl() {
    QFETCH(int, breite);
    QTEST(auswertungen::spaltenzahl(breite), "spalten");
  }

  // The spans of a row add up to the column count. Going left to right, a tile gets the remaining
  // columns times its weight over the remaining weight, rounded half to even, and the last one
  // takes what is left.
  void spannen_data() {
    QTest::addColumn<std::vector<int>>("gewichte");
    QTest::addColumn<int>("spalten");
    QTest::addColumn<std::vector<int>>("erwartet");
    QTest::newRow("sechs Kennzahlen") << std::vector<int>{1, 1, 1, 1, 1, 1} << 12 << std::vector<int>{2, 2, 2, 2, 2, 2};
    // 12 × 1/5 = 2.4 → 2; 10 × 1/4 = 2.5 → 2 (even); 8 × 1/3 = 2.67 → 3; 5 × 1/2 = 2.5 → 2.
    QTest::newRow("fünf Kennzahlen") << std::vector<int>{1, 1, 1, 1, 1} << 12 << std::vector<int>{2, 2, 3, 2, 3};
    QTest::newRow("Erfassung") << std::vector<int>{2, 2} << 12 << std::vector<int>{6, 6};
    // 12 × 4/9 = 5.33 → 5, then 7 × 3/5 = 4.2 → 4, and the last tile gets the remaining 3.
    QTest::newRow("Index, Position, Top") << std::vector<int>{4, 3, 2} << 12 << std::vector<int>{5, 4, 3};
    // The same weights in another order: 12 × 3/9 = 4, then 8 × 2/6 = 2.67 → 3, and 5 remain.
    QTest::newRow("Katalogfolge") << std::vector<int>{3, 2, 4} << 12 << std::vector<int>{4, 3, 5};
    QTest::newRow("eine Kachel") << std::vector<int>{4} << 12 << std::vector<int>{12};
    QTest::newRow("drei bei sechs") << std::vector<int>{1, 1, 1} << 6 << std::vector<int>{2, 2, 2};
    // 6 × 4/7 = 3.43 → 3, so the heavier tile gets no more than the other.
    QTest::newRow("Index und Position bei sechs") << std::vector<int>{4, 3} << 6 << std::vector<int>{3, 3};
    QTest::newRow("zwei bei zwei") << std::vector<int>{1, 1} << 2 << std::vector<int>{1, 1};
    // Without the lower limit of 1 the weights would sum to 0 and there would be nothing to divide
    // by.
    QTest::newRow("Gewicht 0 zählt 1") << std::vector<int>{0, 0} << 12 << std::vector<int>{6, 6};
  }
  void spannen() {
    QFETCH(std::vector<int>, gewichte);
    QFETCH(int, spalten);
    QTEST(auswertungen::spannen(gewichte, spalten), "erwartet");
  }

  void je_zeile_data() {
    QTest::addColumn<int>("gruppe");
    QTest::addColumn<QList<int>>("anzahl");  // at 12, 6, 2 columns
    // The group numbers follow the order of the sections in the grid, as raster_des_ueberblicks
    // shows: number tiles, capture, analysis, cases. Six number tiles at 12 columns come out two
    // columns wide each.
    QTest::newRow("Kennzahlen") << 0 << QList<int>{6, 3, 2};
    QTest::newRow("Erfassung") << 1 << QList<int>{2, 2, 1};
    QTest::newRow("Analyse") << 2 << QList<int>{3, 2, 1};
    QTest::newRow("Fälle") << 3 << QList<int>{1, 1, 1};
  }
  void je_zeile() {
    QFETCH(int, gruppe);
    QFETCH(QList<int>, anzahl);
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments. One row covers all three layouts, and a mismatch is reported with its index.
    QCOMPARE((QList<int>{auswertungen::je_zeile(gruppe, 12), auswertungen::je_zeile(gruppe, 6),
                         auswertungen::je_zeile(gruppe, 2)}),
             anzahl);
  }

  // ---- saved choice and filter ----

  void auswahl_lesen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("erwartet");
    const QStringList standard{u"k_artikel"_s, u"todo"_s};
    // Four stored ids leave three tiles, all with ids the current catalogue knows.
    QTest::newRow("ausgemusterte Kacheln") << uR"(["heatmap", "bereiche", "wochen", "ueber"])"_s
                                           << QStringList{u"bereiche"_s, u"verlauf"_s, u"todo"_s};
    // Five stored ids shrink to two tiles. position appears once, although it is stored itself
    // next to position_ring.
    QTest::newRow("Ring und Tabellen")
        << uR"(["position_ring", "unter", "preisalarme", "verlauf_tab", "position"])"_s
        << QStringList{u"position"_s, u"todo"_s};
    QTest::newRow("gespeicherte Folge bleibt") << uR"(["todo", "k_quellen"])"_s << QStringList{u"todo"_s, u"k_quellen"_s};
    // An empty list counts as no choice and gives the standard, the same rule that kacheln_waehlen
    // meets through the dialog.
    QTest::newRow("leere Liste") << u"[]"_s << standard;
    // Entries that are not strings are passed over like unknown ids, and since nothing remains the
    // standard applies.
    QTest::newRow("nur unbekannte") << uR"(["kasse", 3, null])"_s << standard;
    QTest::newRow("unlesbar") << u"[\"todo\""_s << standard;
    QTest::newRow("kein Feld") << uR"({"todo": 1})"_s << standard;
    QTest::newRow("nichts gespeichert") << QString() << standard;
  }
  void auswahl_lesen() {
    QFETCH(QString, text);
    // The ids come from the real catalogue, while the standard passed in is a short list of two,
    // so a fallback is easy to tell from a result that was read.
    QStringList ids;
    for (const auto& kachel : AuswertungenFenster::_katalog()) ids << kachel.id;
    QTEST(auswertungen::auswahl_lesen(text, ids, {u"k_artikel"_s, u"todo"_s}), "erwartet");
  }

  void filter_json_data() {
    // The text is compared character by character: key order, the blanks after comma and colon,
    // and a decimal place even for whole numbers all belong to the stored format.
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<double>("schwelle");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("Standard") << QString() << 5.0
                              << uR"({"zeitraum": "90", "bereich": "", "shop": "laden.de", "profil": "Filiale", "schwelle": 5.0})"_s;
    QTest::newRow("Umlaut als Escape")
        << u"Getränke"_s << 0.0
        << uR"({"zeitraum": "90", "bereich": "Getr\u00e4nke", "shop": "laden.de", "profil": "Filiale", "schwelle": 0.0})"_s;
    // A character above U+FFFF is written as its two UTF-16 halves: U+1F34E becomes d83c and df4e.
    QTest::newRow("außerhalb der Grundebene")
        << u"Obst 🍎"_s << 10.0
        << uR"({"zeitraum": "90", "bereich": "Obst \ud83c\udf4e", "shop": "laden.de", "profil": "Filiale", "schwelle": 10.0})"_s;
  }
  void filter_json() {
    QFETCH(QString, bereich);
    QFETCH(double, schwelle);
    // Filled by position: period, area, retailer, profile, threshold. The first four are all
    // strings, so a changed member order would compile and only show up in the expected text.
    const auswertungen::Filter filter{u"90"_s, bereich, u"laden.de"_s, u"Filiale"_s, schwelle};
    const QString text = auswertungen::filter_json(filter);
    QTEST(text, "erwartet");
    // It reads back to the same values.
    const nlohmann::ordered_json gelesen = auswertungen::filter_lesen(text);
    QCOMPARE(QString::fromStdString(gelesen.at("bereich").get<std::string>()), bereich);
    QCOMPARE(gelesen.at("schwelle").get<double>(), schwelle);
  }

  // ---- figures ----

  void relativ_data() {
    QTest::addColumn<QString>("zeit");
    QTest::addColumn<QString>("erwartet");
    // A time ahead of the clock is held at 0 minutes and does not turn negative.
    QTest::newRow("Zukunft") << zeit::stempel(UHR.addSecs(30)) << u"vor 0 Min."_s;
    // Units are cut, not rounded: 3599 seconds are 59.98 minutes and show as 59, and 86399 seconds
    // stay at 23 hours.
    QTest::newRow("59 Minuten") << zeit::stempel(UHR.addSecs(-3599)) << u"vor 59 Min."_s;
    QTest::newRow("60 Minuten") << zeit::stempel(UHR.addSecs(-3600)) << u"vor 1 Std."_s;
    QTest::newRow("23 Stunden 59") << zeit::stempel(UHR.addSecs(-86399)) << u"vor 23 Std."_s;
    QTest::newRow("25 Stunden") << zeit::stempel(UHR.addSecs(-25 * 3600)) << u"vor 1 Tag"_s;
    QTest::newRow("47 Stunden") << zeit::stempel(UHR.addSecs(-47 * 3600)) << u"vor 1 Tag"_s;
    // The second day is full only at 48 hours, and from there the plural is used.
    QTest::newRow("48 Stunden") << zeit::stempel(UHR.addSecs(-48 * 3600)) << u"vor 2 Tagen"_s;
    // Empty and unreadable times both give a dash and raise no error.
    QTest::newRow("leer") << QString() << u"—"_s;
    QTest::newRow("unlesbar") << u"gestern"_s << u"—"_s;
  }
  void relativ() {
    QFETCH(QString, zeit);
    QTEST(auswertungen::relativ(zeit, UHR), "erwartet");
  }

  void statuswort_data() {
    QTest::addColumn<double>("quote");
    QTest::addColumn<QString>("wort");
    // Both limits are inclusive: 95 is still OK and 75 still delayed, while 74.9 falls to the
    // lowest word.
    QTest::newRow("95") << 95.0 << u"OK"_s;
    QTest::newRow("75") << 75.0 << u"Verzögert"_s;
    QTest::newRow("74.9") << 74.9 << u"Fehler"_s;
  }
  void statuswort() {
    QFETCH(double, quote);
    QTEST(auswertungen::statuswort(quote), "wort");
  }

  void veraenderungsreihe_data() {
    QTest::addColumn<QString>("zeitraum");
    QTest::addColumn<int>("punkte");
    QTest::addColumn<QString>("erster");
    // Both ends count, so a period of 7 days has 8 points, from 3 to 10 March.
    QTest::newRow("7") << u"7"_s << 8 << u"03.03."_s;
    QTest::newRow("30") << u"30"_s << 31 << u"08.02."_s;
    QTest::newRow("90") << u"90"_s << 91 << u"10.12."_s;
    // The series is capped at 120 days back, which makes 121 points starting on 10 November.
    QTest::newRow("365 nur 120 Tage") << u"365"_s << 121 << u"10.11."_s;
    QTest::newRow("unbekannt wie 30") << u"14"_s << 31 << u"08.02."_s;
  }
  void veraenderungsreihe() {
    QFETCH(QString, zeitraum);
    // Two events fall on 9 March, one has no readable time and one on 10 March changes nothing.
    // All the others days of the series stay empty.
    std::vector<Preisereignis> ereignisse(4);
    ereignisse[0].zeitpunkt = u"2026-03-09T08:00:00"_s;
    ereignisse[0].prozent = -10.0;
    ereignisse[1].zeitpunkt = u"2026-03-09T17:30:00"_s;
    ereignisse[1].prozent = 4.0;
    ereignisse[2].zeitpunkt = u"kaputt"_s;  // left out
    ereignisse[2].prozent = 50.0;
    ereignisse[3].zeitpunkt = u"2026-03-10T11:00:00"_s;
    ereignisse[3].prozent = 0.0;
    const auto reihe = auswertungen::veraenderungsreihe(ereignisse, zeitraum, UHR.date());
    QTEST(int(reihe.size()), "punkte");
    QTEST(reihe.front().label, "erster");
    QCOMPARE(reihe.back().label, u"10.03."_s);
    // The series ascends and ends with the given day, so the last but one is 9 March.
    const auto& gestern = reihe[reihe.size() - 2];
    QCOMPARE(gestern.anzahl, 2);
    // The mean uses the size of the change without its sign: (10 + 4) / 2 = 7. With signs it would
    // be -3.
    QCOMPARE(gestern.mittel, std::optional<double>(7.0));
    QCOMPARE(reihe.back().anzahl, 1);
    QCOMPARE(reihe.back().mittel, std::optional<double>(0.0));
    // A day without events has no mean, unlike the last day, whose single event of 0 % gives a
    // mean of 0.
    QVERIFY(!reihe.front().mittel);
  }

  // A source whose only price in the period is one point has index 100 that day; older
  // prices do not count; a retailer filter without ok prices gives no series.
  void preisindex() {
    const qint64 a = quelle(db(), u"A"_s, u"https://www.laden.de/a"_s);
    // If this reading counted, A's base would be 50 and its later price of 10 would stand at 20
    // instead of 100.
    lesung(db(), a, 40, 50.0);  // before the period
    lesung(db(), a, 5, 10.0);
    lesung(db(), a, 2, 11.0);
    // A price that is not ok gives no point, so 9 March is missing from the series checked below.
    lesung(db(), a, 1, 99.0, u"prüfen"_s);  // not ok
    const qint64 b = quelle(db(), u"B"_s, u"https://www.laden.de/b"_s);
    lesung(db(), b, 2, 20.0);
    const qint64 c = quelle(db(), u"C"_s, u"https://www.kaputt.de/c"_s);
    lesung(db(), c, 2, std::nullopt, u"Timeout"_s);
    // An inactive source stays out. Counted, it would add a point on 7 March and pull the value of
    // 8 March up with its 200.
    const qint64 inaktiv = quelle(db(), u"D"_s, u"https://www.laden.de/d"_s, {{u"aktiv"_s, 0}});
    lesung(db(), inaktiv, 3, 5.0);
    lesung(db(), inaktiv, 2, 10.0);

    auswertungen::Filter filter;
    const auswertungen::Preisindex reihen = auswertungen::preisindex(db(), filter, UHR);
    QCOMPARE(reihen.size(), std::size_t(1));
    // No channel is set on these sources, and they share this one series. C, which has only a
    // failed reading, adds nothing to it.
    QCOMPARE(reihen[0].name, u"Einzelhandel"_s);
    QCOMPARE(reihen[0].punkte.size(), std::size_t(2));
    QCOMPARE(reihen[0].punkte[0], (std::pair<QString, double>(u"2026-03-05"_s, 100.0)));
    // A at 110, B at its only point 100: their mean.
    QCOMPARE(reihen[0].punkte[1], (std::pair<QString, double>(u"2026-03-08"_s, 105.0)));

    filter.shop = u"kaputt.de"_s;
    QVERIFY(auswertungen::preisindex(db(), filter, UHR).empty());
  }

  // Of two first readings in the same second the one written first is the base; the filters
  // judge each source, and sources of one channel share its points.
  void preisindex_basis_und_filter() {
    const qint64 a = quelle(db(), u"A"_s, u"https://www.laden.de/a"_s, {{u"bereich"_s, u"Obst"_s}});
    // With base 10 the two readings of this day stand at 100 and 200, mean 150, and the later 30
    // at 300. With 20 as base the day would come to 75 and the later price to 150.
    lesung(db(), a, 5, 10.0);
    lesung(db(), a, 5, 20.0);
    lesung(db(), a, 2, 30.0);
    // B has its own base of 4, so it stands at 100 on 8 March and at 125 a day later.
    const qint64 b = quelle(db(), u"B"_s, u"https://www.markt.de/b"_s, {{u"browserprofil"_s, u"Filiale"_s}});
    lesung(db(), b, 2, 4.0);
    lesung(db(), b, 1, 5.0);

    // Flattens the series to one line per point. QString::number drops empty decimals, so 150.0
    // reads as 150.
    const auto punkte = [this](const auswertungen::Filter& filter) {
      QStringList aus;
      for (const diagramme::Indexreihe& reihe : auswertungen::preisindex(db(), filter, UHR))
        for (const auto& [tag, wert] : reihe.punkte) aus << reihe.name + u" "_s + tag + u" "_s + QString::number(wert);
      return aus;
    };
    auswertungen::Filter filter;
    // On 8 March both sources have a price: (300 + 100) / 2 = 200. The other days come from one
    // source each.
    QCOMPARE(punkte(filter), (QStringList{u"Einzelhandel 2026-03-05 150"_s, u"Einzelhandel 2026-03-08 200"_s,
                                          u"Einzelhandel 2026-03-09 125"_s}));
    filter.bereich = u"Obst"_s;
    QCOMPARE(punkte(filter), (QStringList{u"Einzelhandel 2026-03-05 150"_s, u"Einzelhandel 2026-03-08 300"_s}));
    // Cleared first, so that only the profile narrows and the area of the previous check no longer
    // applies.
    filter = {};
    filter.profil = u"Filiale"_s;
    QCOMPARE(punkte(filter), (QStringList{u"Einzelhandel 2026-03-08 100"_s, u"Einzelhandel 2026-03-09 125"_s}));
    // "Standard" selects the sources without a browser profile of their own, which is A here.
    filter.profil = u"Standard"_s;
    QCOMPARE(punkte(filter), (QStringList{u"Einzelhandel 2026-03-05 150"_s, u"Einzelhandel 2026-03-08 300"_s}));
  }

  // ---- window ----

  // First opening without settings: the overview preset with its twelve tiles, the bar at its
  // defaults, and the first build uses what the bar shows (threshold 5, not 0).
  void erste_oeffnung() {
    const qint64 a = quelle(db(), u"A"_s, u"https://www.laden.de/a"_s);
    // Each price is compared with the one before it: 10.0 to 10.3 is +3 %, 10.3 to 11.33 is +10 %.
    lesung(db(), a, 3, 10.0);
    lesung(db(), a, 2, 10.3);  // +3 %: below the bar's threshold of 5 %
    lesung(db(), a, 1, 11.33);  // +10 %
    AuswertungenFenster fenster(db());
    QCOMPARE(fenster.windowTitle(), u"Preis-Monitoring"_s);
    // The window stands on its own: without a parent and not modal, it does not block the window
    // it was opened from.
    QVERIFY(!fenster.parent());
    QVERIFY(!fenster.isModal());
    QCOMPARE(fenster._preset, u"ueberblick"_s);
    QVERIFY(fenster._preset_knoepfe.at(u"ueberblick"_s)->isChecked());
    QCOMPARE(fenster._auswahl_lesen().size(), 12);
    QCOMPARE((QStringList{fenster.f_zeit->currentText(), fenster.f_bereich->currentText(), fenster.f_shop->currentText(),
                          fenster.f_profil->currentText(), fenster.f_schwelle->currentText()}),
             (QStringList{u"Letzte 30 Tage"_s, u"Alle Bereiche"_s, u"Alle Händler"_s, u"Alle Profile"_s, u"5 %"_s}));
    QCOMPARE(fenster._filter.schwelle, 5.0);
    // With a threshold of 0 the 3 % step would count as well and there would be two events.
    QCOMPARE(fenster._ev.size(), std::size_t(1));
    QCOMPARE(kennzahl(fenster, u"k_bewegungen"_s), (QStringList{u"1"_s, u"im Zeitraum"_s}));
    QCOMPARE(fenster._filter_text(),
             u"Zeitraum: Letzte 30 Tage  ·  Alle Bereiche  ·  Alle Händler  ·  Alle Profile  ·  Schwelle 5 %"_s);
    // Reading writes nothing.
    QCOMPARE(db().einstellung(u"dash_filter3"_s, u"(fehlt)"_s), u"(fehlt)"_s);
  }

  void gespeicherter_filter_data() {
    QTest::addColumn<QString>("gespeichert");
    // Two cases must be kept apart. A key missing from the record takes the default of the bar, 30
    // days and 5 %; a key that is present with an unusable value takes the first item, 7 days and
    // 0 %.
    QTest::addColumn<QStringList>("leiste");  // period, area, threshold
    QTest::addColumn<QString>("bereich");     // what the first build narrows by
    QTest::newRow("Schwelle 10") << uR"({"zeitraum": "7", "schwelle": 10.0})"_s
                                 << QStringList{u"Letzte 7 Tage"_s, u"Alle Bereiche"_s, u"10 %"_s} << QString();
    // A stored 0 is a real choice and must not be taken for a missing threshold.
    QTest::newRow("Schwelle 0") << uR"({"schwelle": 0.0})"_s
                                << QStringList{u"Letzte 30 Tage"_s, u"Alle Bereiche"_s, u"0 %"_s} << QString();
    QTest::newRow("Bereich vorhanden") << uR"({"bereich": "Obst"})"_s
                                       << QStringList{u"Letzte 30 Tage"_s, u"Obst"_s, u"5 %"_s} << u"Obst"_s;
    // A value no longer among the items shows the first item, and the figures follow the bar.
    QTest::newRow("Bereich verschwunden") << uR"({"bereich": "Gemüse", "zeitraum": "12", "schwelle": 7.0})"_s
                                          << QStringList{u"Letzte 7 Tage"_s, u"Alle Bereiche"_s, u"0 %"_s} << QString();
    // Wrong JSON types raise no error: they match no item and so end at the first one.
    QTest::newRow("keine Texte") << uR"({"bereich": 3, "zeitraum": 30, "schwelle": "5"})"_s
                                 << QStringList{u"Letzte 7 Tage"_s, u"Alle Bereiche"_s, u"0 %"_s} << QString();
    // A record that can't be parsed counts as none at all, so the defaults apply and not the first
    // items.
    QTest::newRow("unlesbar") << u"{kaputt"_s << QStringList{u"Letzte 30 Tage"_s, u"Alle Bereiche"_s, u"5 %"_s}
                              << QString();
  }
  void gespeicherter_filter() {
    QFETCH(QString, gespeichert);
    QFETCH(QString, bereich);
    // The area list is filled from the sources, so "Obst" can only be selected because this source
    // carries it.
    quelle(db(), u"A"_s, u"https://www.laden.de/a"_s, {{u"bereich"_s, u"Obst"_s}});
    db().einstellung_setzen(u"dash_filter3"_s, gespeichert);
    AuswertungenFenster fenster(db());
    QTEST((QStringList{fenster.f_zeit->currentText(), fenster.f_bereich->currentText(),
                       fenster.f_schwelle->currentText()}),
          "leiste");
    QCOMPARE(fenster._filter.bereich, bereich);
    // What the first build used must equal what the bar shows, otherwise figures and filter text
    // would disagree.
    QCOMPARE(fenster._filter, fenster._filter_aus_leiste());
  }

  // A filter change writes the exact record and builds once; a reset writes and builds once.
  void filter_aendern_und_zuruecksetzen() {
    quelle(db(), u"A"_s, u"https://www.laden.de/a"_s, {{u"bereich"_s, u"Getränke"_s}});
    AuswertungenFenster fenster(db());
    // The counter also includes the build of the constructor, so only the difference from here on
    // is compared.
    const int vorher = fenster._aufbauten;
    // findData needs an item with this value, which exists thanks to the source above.
    fenster.f_bereich->setCurrentIndex(fenster.f_bereich->findData(u"Getränke"_s));
    QCOMPARE(fenster._aufbauten, vorher + 1);
    QCOMPARE(db().einstellung(u"dash_filter3"_s),
             uR"({"zeitraum": "30", "bereich": "Getr\u00e4nke", "shop": "", "profil": "", "schwelle": 5.0})"_s);
    fenster.f_schwelle->setCurrentIndex(fenster.f_schwelle->findData(u"10"_s));
    fenster.f_zeit->setCurrentIndex(0);
    // One build for each of the three changes so far: area, threshold and period.
    QCOMPARE(fenster._aufbauten, vorher + 3);
    fenster._filter_zuruecksetzen();
    // At this point period, area and threshold all differ from their defaults. Setting three boxes
    // back must still lead to a single build.
    QCOMPARE(fenster._aufbauten, vorher + 4);
    QCOMPARE(db().einstellung(u"dash_filter3"_s),
             uR"({"zeitraum": "30", "bereich": "", "shop": "", "profil": "", "schwelle": 5.0})"_s);
    // Read again by a new window.
    fenster.f_schwelle->setCurrentIndex(fenster.f_schwelle->findData(u"10"_s));
    AuswertungenFenster wieder(db());
    QCOMPARE(wieder.f_schwelle->currentText(), u"10 %"_s);
  }

  // Price events follow period and threshold only: an area narrows market and reliability.
  void ereignisse_ohne_bereichsfilter() {
    const qint64 obst = marktquelle(db(), u"A"_s, u"https://www.laden.de/a"_s, 10.0, 13.0, {{u"bereich"_s, u"Obst"_s}});
    const qint64 brot = marktquelle(db(), u"B"_s, u"https://www.laden.de/b"_s, 10.0, 10.0, {{u"bereich"_s, u"Brot"_s}});
    // Each source moves from 8 to 10, a change of 25 %, and so gives one event above the threshold
    // of 5 %.
    for (const qint64 id : {obst, brot}) {
      lesung(db(), id, 3, 8.0);
      lesung(db(), id, 2, 10.0);
    }
    AuswertungenFenster fenster(db());
    QCOMPARE(fenster._ev.size(), std::size_t(2));
    QCOMPARE(fenster._mp.details.size(), std::size_t(2));
    // Two sources with two readings each make four attempts; with the area filter the two of one
    // source remain.
    QCOMPARE(fenster._health.gesamt, 4);
    fenster.f_bereich->setCurrentIndex(fenster.f_bereich->findData(u"Obst"_s));
    QCOMPARE(fenster._ev.size(), std::size_t(2));
    QCOMPARE(fenster._mp.details.size(), std::size_t(1));
    QCOMPARE(fenster._health.gesamt, 2);
  }

  // The overview at 12 columns with a failed attempt: number row, band, headings, spans.
  void raster_des_ueberblicks() {
    const qint64 a = quelle(db(), u"A"_s, u"https://www.laden.de/a"_s);
    lesung(db(), a, 1, std::nullopt, u"Timeout"_s);
    AuswertungenFenster fenster(db());
    QCOMPARE(fenster._letzte_spalten, 12);  // not shown yet: the window's 1240 px
    // The spans follow the rule tested in spannen: six equal number tiles get 2 each, and the
    // weights 4, 3, 2 of the analysis row give 5, 4, 3.
    QCOMPARE(rasterzeilen(fenster),
             (QStringList{u"0 k_artikel:2,k_quellen:2,k_abdeckung:2,k_letzter:2,k_bewegungen:2,k_auffaellig:2"_s,
                          u"1 band"_s, u"2 Datenerfassung"_s, u"3 datenqualitaet:6,quellenstatus:6"_s,
                          u"4 Markt- und Preisanalyse"_s, u"5 preisindex:5,position:4,top_abweichler:3"_s,
                          u"6 Konkrete Fälle"_s, u"7 todo:12"_s}));
    // The empty row below the last tile takes the spare height, so the tiles are not pulled apart
    // in a tall window.
    QCOMPARE(fenster.raster->rowStretch(8), 1);
    QCOMPARE(fenster.raster->rowStretch(7), 0);
    QVERIFY(fenster.raster->rowMinimumHeight(0) >= 96);
    QVERIFY(fenster.raster->rowMinimumHeight(5) >= 210);

    // Number tiles only: neither band nor heading, whatever the figures.
    fenster._auswahl_speichern({u"k_artikel"_s, u"k_quellen"_s, u"k_abdeckung"_s, u"k_letzter"_s, u"k_auffaellig"_s});
    fenster.neu_laden();
    // Five tiles on 12 columns give 2, 2, 3, 2, 3. The failed attempt is still in the store, yet
    // no band appears.
    QCOMPARE(rasterzeilen(fenster),
             (QStringList{u"0 k_artikel:2,k_quellen:2,k_abdeckung:3,k_letzter:2,k_auffaellig:3"_s}));
    // The stretch has to move up with the shorter grid, to the row after the only one left.
    QCOMPARE(fenster.raster->rowStretch(1), 1);
  }

  void alertband_data() {
    QTest::addColumn<QList<double>>("abstaende");  // own price for a market median of 100
    QTest::addColumn<int>("fehlschlaege");
    QTest::addColumn<QString>("marke");
    QTest::addColumn<QString>("farbe");
    QTest::addColumn<QString>("text");
    // Deviations count in both directions and from 20 % on: 120, 150 and 70 are in, 119.9 is out,
    // which makes 3.
    QTest::newRow("kritisch") << QList<double>{120.0, 150.0, 70.0, 119.9} << 0 << u"KRITISCH"_s << u"fehler"_s
                              << u"3 Produkte weichen mehr als 20 % von der Marktmitte ab."_s;
    // A deviation of 10 % is not enough for the band, so only the failed attempts speak and the
    // milder colour is used.
    QTest::newRow("prüfen") << QList<double>{110.0} << 4 << u"PRÜFEN"_s << u"warnung"_s
                            << u"4 Abfragen waren im Zeitraum nicht erfolgreich."_s;
    // With both causes the stronger mark wins, and the two sentences are joined by two blanks.
    QTest::newRow("beides") << QList<double>{125.0} << 2 << u"KRITISCH"_s << u"fehler"_s
                            << u"1 Produkte weichen mehr als 20 % von der Marktmitte ab.  2 Abfragen waren im "
                               "Zeitraum nicht erfolgreich."_s;
    QTest::newRow("nichts") << QList<double>{101.0} << 0 << QString() << QString() << QString();
  }
  void alertband() {
    QFETCH(QList<double>, abstaende);
    QFETCH(int, fehlschlaege);
    QFETCH(QString, marke);
    QFETCH(QString, farbe);
    int i = 0;
    for (const double eigen : abstaende) {
      // A separate number for each price makes separate articles, so each market median is the 100
      // of its one source.
      const QString nummer = u"N%1"_s.arg(++i);
      marktquelle(db(), nummer, u"https://www.laden.de/"_s + nummer, 100.0, eigen);
    }
    // This source exists in each row, even without failures, so the last row also shows that a
    // source not yet queried brings up no band.
    const qint64 kaputt = quelle(db(), u"X"_s, u"https://www.kaputt.de/x"_s);
    for (int f = 0; f < fehlschlaege; ++f) lesung(db(), kaputt, 1 + f, std::nullopt, u"Timeout"_s);
    AuswertungenFenster fenster(db());
    auto* band = fenster.inhalt->findChild<QFrame*>(u"alertband"_s);
    if (marke.isEmpty()) {
      QVERIFY(!band);
      return;
    }
    QVERIFY(band);
    QCOMPARE(band->findChild<QLabel*>(u"alertmarke"_s)->text(), marke);
    QTEST(band->findChild<QLabel*>(u"alerttext"_s)->text(), "text");
    // The column holds the name of a palette entry, not a colour. The window is made without the
    // dark flag, so the light palette applies.
    QCOMPARE(band->property("randfarbe").toString(), theme::HELL().wert(farbe));
  }

  // Cards: upper-case title (ß as SS), the info button with its text, a failing builder shows
  // its message in its tile.
  void karten_rahmen() {
    Probefenster fenster(db());
    QFrame* top = ::karte(fenster, u"top_abweichler"_s);
    QVERIFY(top);
    QCOMPARE(top->findChild<QLabel*>(u"kartentitel"_s)->text(), u"GRÖSSTE ARTIKELABWEICHUNGEN"_s);
    auto* info = top->findChild<QToolButton*>(u"kachelinfo"_s);
    QVERIFY(info);
    QCOMPARE(info->accessibleName(), u"Information zu Größte Artikelabweichungen"_s);
    // Queued before the click, because the box is raised and answered during it; the next check
    // already expects the script to be used up.
    _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::information, u"Größte Artikelabweichungen"_s);
    info->click();
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY(_antworter->anfragen().last().text.endsWith(
        u"\n\nAktueller Bezug: Zeitraum: Letzte 30 Tage  ·  Alle Bereiche  ·  Alle Händler  ·  Alle Profile  ·  "
        "Schwelle 5 %"_s));
    // An id that is not in the catalogue gives an empty text.
    QCOMPARE(fenster._kachel_info(u"kasse"_s), QString());

    // A pointer to a member of the subclass may be cast to one of the base class, but it may only
    // be called on an object that really is of the subclass. That is why the window here is a
    // Probefenster.
    auto [frame, hoehe] = fenster._karte(u"Probe"_s, u"kennzahl"_s, 78,
                                         static_cast<QWidget* (AuswertungenFenster::*)()>(&Probefenster::wirft),
                                         u"k_artikel"_s);
    // The frame is not put into the grid, so the test owns it. Declared after the window, it is
    // deleted before it.
    std::unique_ptr<QFrame> halter(frame);
    QVERIFY(hoehe >= 78);
    QStringList texte;
    for (auto* label : frame->findChildren<QLabel*>()) texte << label->text();
    QVERIFY2(texte.contains(u"Die Auswertung ist gescheitert."_s), qPrintable(texte.join(u"|"_s)));
  }

  // The number tiles on a store without attempts in the period.
  void kennzahlen_ohne_versuche() {
    // "A" and "a " differ only in case and a trailing blank and count as one article, while their
    // two addresses remain two sources.
    quelle(db(), u"A"_s, u"https://www.laden.de/a"_s);
    quelle(db(), u"a "_s, u"https://www.markt.de/a"_s);
    AuswertungenFenster fenster(db());
    QCOMPARE(kennzahl(fenster, u"k_artikel"_s), (QStringList{u"1"_s, u"Artikel überwacht"_s}));
    QCOMPARE(kennzahl(fenster, u"k_letzter"_s), (QStringList{u"—"_s, u"Noch keine Abfrage im Zeitraum"_s}));
    // No source was checked, so none has failed and the caption stays positive beside the 0.
    QCOMPARE(kennzahl(fenster, u"k_quellen"_s), (QStringList{u"0 / 2"_s, u"Alle geprüften Quellen erfolgreich"_s}));
    QCOMPARE(kennzahl(fenster, u"k_abdeckung"_s), (QStringList{u"0,0 %"_s, u"2 Quellen ohne Abfrage"_s}));
    QFrame* qualitaet = ::karte(fenster, u"datenqualitaet"_s);
    // With no attempts at all the rate is shown as 0, without a division by zero.
    QCOMPARE(qualitaet->findChild<QLabel*>(u"quote"_s)->text(), u"0,0 %"_s);
    QCOMPARE(qualitaet->findChild<QProgressBar*>()->value(), 0);
    QCOMPARE(qualitaet->findChild<QLabel*>(u"zaehler"_s)->text(),
             u"Erfolgreich: 0  ·  Prüfen: 0  ·  Fehler: 0  ·  Ohne Abfrage: 2"_s);
    QStringList hinweise;
    for (auto* label : ::karte(fenster, u"quellenstatus"_s)->findChildren<QLabel*>()) hinweise << label->text();
    QVERIFY(hinweise.contains(u"Noch keine Quellen im Zeitraum geprüft."_s));
  }

  // Without an active source in the filter the coverage is 0 without warning colour.
  void abdeckung_ohne_quellen() {
    // The only source is inactive, so the coverage has nothing to divide by and nothing to warn
    // about.
    quelle(db(), u"A"_s, u"https://www.laden.de/a"_s, {{u"aktiv"_s, 0}});
    AuswertungenFenster fenster(db());
    QCOMPARE(kennzahl(fenster, u"k_abdeckung"_s), (QStringList{u"0,0 %"_s, u"0 Quellen ohne Abfrage"_s}));
    auto* kpi = ::karte(fenster, u"k_abdeckung"_s)->findChild<diagramme::KpiInhalt*>();
    QVERIFY(!kpi->zahl->styleSheet().contains(theme::HELL().warnung));
  }

  // Rates per retailer: 99.9 counts as a problem; the status words of the source table.
  void quellen_und_status() {
    const qint64 gut = quelle(db(), u"A"_s, u"https://www.laden.de/a"_s);
    // Twenty successes from 1 to 10.5 days back, all inside the period of 30 days.
    for (int i = 0; i < 20; ++i) lesung(db(), gut, 1 + i * 0.5, 10.0);
    const qint64 mittel = quelle(db(), u"B"_s, u"https://www.markt.de/b"_s);
    // The newest of the four attempts fails, which leaves 3 of 4, or 75 %.
    for (int i = 0; i < 4; ++i) lesung(db(), mittel, 1 + i, i == 0 ? std::nullopt : std::optional<double>(5.0),
                                       i == 0 ? u"Timeout"_s : u"ok"_s);
    AuswertungenFenster fenster(db());
    QCOMPARE(kennzahl(fenster, u"k_quellen"_s), (QStringList{u"2 / 2"_s, u"1 Quellen mit Problemen"_s}));
    // The caption covers both retailers: 23 of 24 attempts, or 95.8 %. The newest attempt counts
    // for the time, whether it succeeded or not.
    QCOMPARE(kennzahl(fenster, u"k_letzter"_s), (QStringList{u"vor 1 Tag"_s, u"95,8 % erfolgreich"_s}));
    auto* tabelle = ::karte(fenster, u"quellenstatus"_s)->findChild<QTableWidget*>();
    QVERIFY(tabelle);
    QCOMPARE(tabelle->rowCount(), 2);
    QCOMPARE(tabelle->item(0, 0)->text(), u"markt.de"_s);
    QCOMPARE(tabelle->item(0, 2)->text(), u"75,0 %"_s);
    // 75 % lies on the limit tested in statuswort and still counts as delayed.
    QCOMPARE(tabelle->item(0, 4)->text(), u"Verzögert"_s);
    QCOMPARE(tabelle->item(1, 4)->text(), u"OK"_s);
  }

  // One article, two sources that moved by 25 %, 30 % above the market: counted once.
  void auffaellig_einmal() {
    const qint64 a = marktquelle(db(), u"A-1"_s, u"https://www.laden.de/a"_s, 100.0, 130.0);
    const qint64 b = marktquelle(db(), u"a-1"_s, u"https://www.markt.de/a"_s, 100.0, 130.0);
    for (const qint64 id : {a, b}) {
      lesung(db(), id, 3, 80.0);
      lesung(db(), id, 2, 100.0);
    }
    AuswertungenFenster fenster(db());
    // Own price 130 against 100 is 30 % off the market, and 80 to 100 is a move of 25 %. Both
    // reasons are listed, but the article enters the total once.
    QCOMPARE(kennzahl(fenster, u"k_auffaellig"_s), (QStringList{u"1"_s, u"1 Marktpositionen · 1 Preisbewegungen"_s}));
    // This tile counts events per source, so the same article appears here twice.
    QCOMPARE(kennzahl(fenster, u"k_bewegungen"_s), (QStringList{u"2"_s, u"im Zeitraum"_s}));
  }

  // Clicking the active preset keeps it checked and builds once more; the other preset shows
  // its own tiles.
  void preset_wechsel() {
    AuswertungenFenster fenster(db());
    const int vorher = fenster._aufbauten;
    // Clicking an already checked button must not uncheck it, or no preset would be marked as
    // active.
    fenster._preset_knoepfe.at(u"ueberblick"_s)->click();
    QVERIFY(fenster._preset_knoepfe.at(u"ueberblick"_s)->isChecked());
    QCOMPARE(fenster._aufbauten, vorher + 1);
    fenster._preset_knoepfe.at(u"preisaenderungen"_s)->click();
    QVERIFY(!fenster._preset_knoepfe.at(u"ueberblick"_s)->isChecked());
    QCOMPARE(db().einstellung(u"dash_preset3"_s), u"preisaenderungen"_s);
    // The store is empty, so there are no failed attempts and no band row. The two number tiles
    // share the 12 columns evenly.
    QCOMPARE(rasterzeilen(fenster), (QStringList{u"0 k_bewegungen:6,k_auffaellig:6"_s, u"1 Markt- und Preisanalyse"_s,
                                                 u"2 verlauf:12"_s, u"3 Konkrete Fälle"_s, u"4 todo:12"_s}));
    // The choice is read from the settings, so a new window opens with the preset used last.
    AuswertungenFenster wieder(db());
    QCOMPARE(wieder._preset, u"preisaenderungen"_s);
  }

  // The chooser: "Standard" ticks the standard tiles; OK with none ticked stores an empty list
  // and the grid falls back to the standard tiles.
  void kacheln_waehlen() {
    AuswertungenFenster fenster(db());
    fenster._auswahl_speichern({u"todo"_s});
    fenster.neu_laden();
    QStringList angehakt;
    // The call that opens the dialog returns only after it has closed, so the steps inside it are
    // queued beforehand and run in the dialog's own event loop.
    QTimer::singleShot(0, &fenster, [&] {
      auto* dialog = fenster.findChild<QDialog*>(u"kachelwahl"_s);
      QVERIFY(dialog);
      dialog->findChild<QPushButton*>(u"standard"_s)->click();
      for (auto* kasten : dialog->findChildren<QCheckBox*>())
        if (kasten->isChecked()) angehakt << kasten->objectName();
      dialog->reject();
    });
    fenster._kacheln_waehlen();
    // In catalogue order.
    QCOMPARE(angehakt, (QStringList{u"k_artikel"_s, u"k_quellen"_s, u"k_abdeckung"_s, u"k_letzter"_s, u"k_bewegungen"_s,
                                    u"k_auffaellig"_s, u"datenqualitaet"_s, u"quellenstatus"_s, u"position"_s,
                                    u"top_abweichler"_s, u"preisindex"_s, u"todo"_s}));
    QCOMPARE(db().einstellung(u"dash_kacheln_v4_ueberblick"_s), uR"(["todo"])"_s);

    QTimer::singleShot(0, &fenster, [&] {
      auto* dialog = fenster.findChild<QDialog*>(u"kachelwahl"_s);
      QVERIFY(dialog);
      for (auto* kasten : dialog->findChildren<QCheckBox*>()) kasten->setChecked(false);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    fenster._kacheln_waehlen();
    QCOMPARE(db().einstellung(u"dash_kacheln_v4_ueberblick"_s), u"[]"_s);
    // The empty list stays stored as it is; the fallback to the twelve standard tiles happens on
    // reading.
    QCOMPARE(fenster._auswahl_lesen().size(), 12);
    QVERIFY(::karte(fenster, u"k_artikel"_s));
  }

  // A jump closes the window's open dialogs and calls back on the next turn; without a
  // callback nothing happens.
  void artikel_aufrufen() {
    QStringList gesprungen;
    AuswertungenFenster fenster(db(), false, nullptr, [&](const QString& k) { gesprungen << k; });
    // Being a child of the window is what makes the dialog one of its own, and the window also
    // deletes it.
    auto* liste = new QDialog(&fenster);
    liste->show();
    // An empty article number is ignored: the dialog stays open and nothing is called.
    fenster._artikel_aufrufen(QString());
    QVERIFY(liste->isVisible());
    fenster._artikel_aufrufen(u"A-1"_s);
    QVERIFY(!liste->isVisible());
    QCOMPARE(liste->result(), int(QDialog::Accepted));
    // The callback has not run yet. It waits for the event loop, so code that opened a dialog can
    // return before the jump; the next line turns that loop.
    QVERIFY(gesprungen.isEmpty());
    QTRY_COMPARE(gesprungen, QStringList{u"A-1"_s});

    AuswertungenFenster ohne(db());
    auto* offen = new QDialog(&ohne);
    offen->show();
    ohne._artikel_aufrufen(u"A-1"_s);
    QVERIFY(offen->isVisible());
  }

  // A resize that keeps the column count builds nothing; crossing 1080 px builds once, 140 ms
  // later, with 6 columns.
  void groesse_aendern() {
    AuswertungenFenster fenster(db());
    fenster.resize(1400, 800);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    QTRY_COMPARE(fenster._letzte_spalten, 12);
    // Longer than the delay of 140 ms, so a build still pending from showing the window is done
    // before the count is taken.
    QTest::qWait(200);
    const int vorher = fenster._aufbauten;
    // The columns depend on the visible width of the scroll area, so the difference from the
    // window width is added to reach a wanted value.
    const int rand = fenster.width() - fenster.roll->viewport()->width();
    // Leaves 1090 px for the content, still above the limit of 1080, so 12 columns remain.
    fenster.resize(1080 + rand + 10, 800);
    QTest::qWait(200);
    QCOMPARE(fenster._aufbauten, vorher);
    // Leaves 1039 px, which falls into the range of 6 columns.
    fenster.resize(1079 + rand - 40, 800);
    // Delivers the resize event but does not wait for the delay, so the counter must still be
    // unchanged.
    QCoreApplication::processEvents();
    QCOMPARE(fenster._aufbauten, vorher);
    QTRY_COMPARE(fenster._aufbauten, vorher + 1);
    QCOMPARE(fenster._letzte_spalten, 6);
    // A second wait shows that the resize did not queue another build.
    QTest::qWait(200);
    QCOMPARE(fenster._aufbauten, vorher + 1);
  }

  // Under the application's sheet, in both themes: at 600 px the header and the filter bar wrap
  // inside the window and the grid has 2 columns; wide, the commands stand in one row flush
  // right and the reset button level with the combo boxes.
  void schmal_und_breit_data() {
    QTest::addColumn<bool>("dunkel");
    QTest::newRow("hell") << false;
    QTest::newRow("dunkel") << true;
  }
  void schmal_und_breit() {
    QFETCH(bool, dunkel);
    // Long retailer and area names make the combo boxes want much room, so the narrow case really
    // has to wrap.
    for (int i = 0; i < 6; ++i)
      quelle(db(), u"N%1"_s.arg(i), u"https://www.sehr-langer-haendlername-%1.de/p"_s.arg(i),
             {{u"bereich"_s, u"Getränke und Spirituosen %1"_s.arg(i)}});
    theme::anwenden(qApp, dunkel);
    // A failed check returns early, so the sheet is removed by a guard. It is declared before the
    // window and therefore runs after the window is gone.
    const auto zuruecksetzen = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    AuswertungenFenster fenster(db(), dunkel);
    fenster.resize(600, 800);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    QTRY_COMPARE(fenster._letzte_spalten, 2);
    // The content must not force the window wider than asked for.
    QCOMPARE(fenster.width(), 600);
    // A widget lies fully inside when cutting its rectangle with the window's leaves it unchanged.
    const auto drinnen = [&fenster](QWidget* w) {
      return QRect(w->mapTo(&fenster, QPoint(0, 0)), w->size()).intersected(fenster.rect()) ==
             QRect(w->mapTo(&fenster, QPoint(0, 0)), w->size());
    };
    for (QWidget* w : std::initializer_list<QWidget*>{fenster.f_zeit, fenster.f_bereich, fenster.f_shop, fenster.f_profil,
                                                      fenster.f_schwelle, fenster.btn_zuruecksetzen, fenster.btn_kacheln,
                                                      fenster.btn_alarm})
      QVERIFY2(drinnen(w), qPrintable(w->objectName() + w->metaObject()->className()));

    fenster.resize(1400, 800);
    QTRY_COMPARE(fenster._letzte_spalten, 12);
    const int oben = fenster.btn_kacheln->mapTo(&fenster, QPoint(0, 0)).y();
    for (QPushButton* knopf : {fenster.btn_pdf, fenster.btn_mail, fenster.btn_alarm})
      QCOMPARE(knopf->mapTo(&fenster, QPoint(0, 0)).y(), oben);
    const int rechts = fenster.btn_alarm->mapTo(&fenster, QPoint(fenster.btn_alarm->width(), 0)).x();
    // The last button ends at the right margin of 14 px.
    QCOMPARE(rechts, fenster.width() - 14);
    // Button and combo box may differ in height, so their middles are compared, with 3 px of
    // tolerance.
    const auto mitte = [&fenster](QWidget* w) { return w->mapTo(&fenster, QPoint(0, w->height() / 2)).y(); };
    QVERIFY(std::abs(mitte(fenster.btn_zuruecksetzen) - mitte(fenster.f_schwelle)) <= 3);
    // The button starts above the lower edge of the combo box, so it has not wrapped into a line
    // below.
    QCOMPARE(fenster.btn_zuruecksetzen->mapTo(&fenster, QPoint(0, 0)).y() <
                 fenster.f_schwelle->mapTo(&fenster, QPoint(0, 0)).y() + fenster.f_schwelle->height(),
             true);
  }

  // The success-rate tile shows the card's surface, not the window's background.
  void datenqualitaet_auf_der_karte_data() { schmal_und_breit_data(); }
  void datenqualitaet_auf_der_karte() {
    QFETCH(bool, dunkel);
    theme::anwenden(qApp, dunkel);
    const auto zuruecksetzen = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    AuswertungenFenster fenster(db(), dunkel);
    fenster.resize(1400, 900);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    // The local variable hides the helper of the same name, so the call needs the leading colons.
    QFrame* karte = ::karte(fenster, u"datenqualitaet"_s);
    QVERIFY(karte);
    QWidget* inhalt = karte->findChild<QLabel*>(u"zaehler"_s)->parentWidget();
    // The layout may need a few turns of the event loop. With a height of 0 the point picked below
    // would lie outside the content.
    QTRY_VERIFY(inhalt->height() > 0);
    const QImage bild = karte->grab().toImage();
    // Below the counts the content is empty: its stretch.
    const QPoint frei = inhalt->mapTo(karte, QPoint(inhalt->width() / 2, inhalt->height() - 3));
    const Farben& farben = theme::palette(dunkel);
    QCOMPARE(bild.pixelColor(frei).name(), QColor(farben.flaeche).name());
    // If both colours were equal, the check above could not tell card from window background.
    QVERIFY(QColor(farben.flaeche).name() != QColor(farben.grund).name());
  }

  // The main window makes the dashboard once and keeps it, reopening builds it anew, and it
  // is deleted before the store closes.
  void hauptfenster_oeffnet_einmal() {
    // The main window opens a store of its own, so the one from init is released first. db() must
    // not be used from here on.
    _db.reset();
    Hauptfenster haupt(true);
    QVERIFY(haupt.btn_auswertungshub->isEnabled());
    haupt.auswertungen_zeigen();
    auto* fenster = qobject_cast<AuswertungenFenster*>(haupt._auswertungsfenster.data());
    QVERIFY(fenster);
    QVERIFY(!fenster->parent());
    QVERIFY(fenster->isVisible());
    // Its standard size is taller than a laptop screen: it opens fitted to the screen.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(fenster->geometry()));
    // The dashboard works on the main window's store itself, which is why it must not outlive it.
    QCOMPARE(&fenster->db, haupt.db.get());
    const int aufbauten = fenster->_aufbauten;
    // Closing only hides the window: the same object is shown again below, with one more build.
    fenster->close();
    QVERIFY(!fenster->isVisible());
    haupt.auswertungen_zeigen();
    QCOMPARE(haupt._auswertungsfenster.data(), static_cast<QWidget*>(fenster));
    QCOMPARE(fenster->_aufbauten, aufbauten + 1);
    QVERIFY(fenster->isVisible());

    // The store closes on the main window's close; the dashboard is gone by then.
    bool offen_beim_loeschen = false;
    // Notes during the deletion whether the store is still open. The flag starts as false, so the
    // check also fails if the window is never deleted.
    connect(fenster, &QObject::destroyed, &haupt, [&] { offen_beim_loeschen = haupt.db->con.offen(); });
    haupt.beenden_erzwungen = true;
    haupt.close();
    // The main window's pointer clears itself when the dashboard is deleted, so it can be tested
    // safely here.
    QVERIFY(!haupt._auswertungsfenster);
    QVERIFY(offen_beim_loeschen);
    QVERIFY(!haupt.db->con.offen());
  }
};

// Supplies the main function. The include after it brings in the generated meta-object code, which
// a Q_OBJECT class defined in a source file needs.
LU_WEBENGINE_TEST_MAIN(TestAuswertungen)
#include "test_auswertungen.moc"

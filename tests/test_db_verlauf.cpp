/*
 * Checks the price history side of Datenbank with Qt Test: own quantity tiers, comparable prices,
 * series per source and per own article number, first values from the editor, and trimming. A test
 * function gets a fresh data folder and database from init(), with the clock pinned to UHR, so
 * ages in days give fixed timestamps. Sources and history rows mostly go straight into the tables
 * through quelle() and eintrag(); the Datenbank method under test then reads or changes them.
 * Results are turned into short strings by the text helpers and compared with expected strings,
 * often supplied by a _data slot.
 */
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

// QFETCH and addColumn carry test data through QVariant, so the column types used below that Qt
// does not know itself have to be declared as metatypes.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::vector<Staffelstufe>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(Wert)
Q_DECLARE_METATYPE(Werte)

namespace {

// Fixed "now" for the tests; eintrag() counts back from it and init() sets the program clock to
// it, so both sides agree on what is 7 or 56 days old.
const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// A source row written straight into the table, so every column is what the case needs.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const Werte& spalten = {}) {
  // Column names cannot be bound as SQL parameters, so they are joined into the statement text,
  // while the values are bound.
  QStringList namen{QStringLiteral("eigene_nummer"), QStringLiteral("url")};
  Verbindung::Parameter werte{nummer, url};
  // Names and values are appended in the same pass, which keeps each value at the position of its
  // column.
  for (const auto& [name, wert] : spalten) {
    namen << name;
    werte.push_back(wert);
  }
  // One question mark per column: one extra column besides number and url gives "?,?,?".
  const QString platzhalter = QStringList(namen.size(), QStringLiteral("?")).join(QLatin1Char(','));
  db.con.ausfuehren(
      QStringLiteral("INSERT INTO artikel (%1) VALUES (%2)").arg(namen.join(QLatin1Char(',')), platzhalter), werte);
  // Read directly after the insert, before another insert can change it.
  const qint64 id = db.con.letzte_id();
  // Ends the write here, so a later in_transaktion() check speaks about the method under test and
  // not about this helper.
  db.con.commit();
  return id;
}

// One history row `tage` days before the clock.
void eintrag(Datenbank& db, qint64 id, double tage, const Wert& preis, const Wert& werte_json = {}, bool aktion = false,
             const QString& status = QStringLiteral("ok")) {
  // Fractions of a day work, cut to whole seconds: 0.5 is 43200 seconds back, 7.0001 is 604808,
  // just 8 seconds beyond seven days. A null price together with another status stands for a
  // failed read.
  db.con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status, werte_json, aktion) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, zeit::stempel(UHR.addSecs(qint64(-tage * 86400))), preis, status, werte_json, aktion});
  db.con.commit();
}

// A series as "price[/tier][*]" per point, "*" marking a promotion.
QString reihe_text(const Preisreihe& reihe) {
  QStringList teile;
  for (const Preispunkt& p : reihe) {
    // Four fixed decimals hide floating point noise, so 10 * 0.5 * 1.19 compares as "5.9500".
    QString t = QString::number(p.preis, 'f', 4);
    if (p.staffel) t += QLatin1Char('/') + QString::number(*p.staffel, 'f', 4);
    if (p.aktion) t += QLatin1Char('*');
    teile << t;
  }
  return teile.join(QLatin1Char(' '));
}

// Keeps the iteration order of the container, which the expected name lists depend on.
QStringList namen(const Preisreihen& reihen) {
  QStringList n;
  for (const auto& [name, reihe] : reihen) n << name;
  return n;
}

// Tiers as "quantity:price" joined by "|", in the order returned, so sorting is tested too. Whole
// prices print without decimals: 4.0 becomes "4".
QString staffel_text(const Eigenstaffel& staffel) {
  QStringList teile;
  for (const Eigenstufe& s : staffel) teile << QStringLiteral("%1:%2").arg(s.ab_menge).arg(s.preis);
  return teile.join(QLatin1Char('|'));
}

// An empty `wert` describes a field that is merely defined, as when it is saved; a set one carries
// the text the editor delivered for it.
Feld editorfeld(const QString& name, const QString& selektor, bool ist_preis, const std::optional<QString>& wert) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  f.wert = wert;
  return f;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() are called around each row. The helpers above the
// slots are not run as tests.
class TestDbVerlauf : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder, so it is also destroyed before it if cleanup() has not already done
  // so.
  std::unique_ptr<Datenbank> _db;
  // Valid only between init() and cleanup(), since the pointer is empty outside of them.
  Datenbank& db() { return *_db; }

  // Dereferences the result without a check, so the field must exist for this source.
  Zeile feldzeile(qint64 artikel_id, const QString& name) {
    return *db().con.eine(QStringLiteral("SELECT * FROM feld WHERE artikel_id = ? AND name = ?"), {artikel_id, name});
  }
  // Shows the stored state of a field in one string: last text, last number, status, previous
  // text, previous number. NULL appears as "∅", which keeps it distinct from an empty text.
  QString feld_bild(qint64 artikel_id, const QString& name) {
    const Zeile z = feldzeile(artikel_id, name);
    QStringList teile;
    for (const char* s : {"letzter_wert", "letzte_zahl", "letzter_status", "vorheriger_wert", "vorherige_zahl"})
      teile << (z.ist_null(QString::fromLatin1(s)) ? QStringLiteral("∅") : z.text(QString::fromLatin1(s)));
    return teile.join(QLatin1Char('|'));
  }
  qint64 zeilen(qint64 artikel_id) {
    return *db().con.wert(QStringLiteral("SELECT COUNT(*) FROM verlauf WHERE artikel_id = ?"), {artikel_id}).ganz();
  }

 private slots:
  // Runs before each test row, so no row sees data of another. The folder is created before the
  // database and the clock is set before the test writes or reads any times.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    zeit::uhr_stellen(UHR);
  }
  // Qt Test calls this after a failed test as well. The clock is released so the pinned time does
  // not leak out of the test, and the database goes before its folder.
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // ---- own tiers ----

  void staffel_setzen_data() {
    QTest::addColumn<std::vector<Staffelstufe>>("stufen");
    QTest::addColumn<QString>("erwartet");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double unendlich = std::numeric_limits<double>::infinity();
    // The second tier for 10 replaces the first, quantity 1 is no tier, price 0 and the unreadable
    // quantity "x" are dropped, and the rest comes back sorted by quantity.
    QTest::newRow("Beispiel") << std::vector<Staffelstufe>{{10, 5.99}, {5, 6.49}, {10, 5.49}, {1, 7.0}, {20, 0},
                                                          {"x", 3}}
                              << "5:6.49|10:5.49";
    // Quantities are truncated, not rounded: 2.9 becomes 2 and stays, 1.99 becomes 1 and drops
    // out, as does the negative one.
    QTest::newRow("Bruchmenge abgeschnitten") << std::vector<Staffelstufe>{{2.9, 4.0}, {1.99, 3.0}, {-2.5, 1.0}}
                                              << "2:4";
    // Texts may have blanks around them and need a decimal point: " 3 " reads as 3, but "6,49"
    // with a comma is rejected, and so is an empty quantity.
    QTest::newRow("Texte") << std::vector<Staffelstufe>{{" 3 ", "2.5"}, {"4", "6,49"}, {"", 1.0}} << "3:2.5";
    // A null, negative, NaN or infinite price removes the tier, even though the quantities are
    // valid.
    QTest::newRow("kein Preis") << std::vector<Staffelstufe>{{2, Wert()}, {3, -1.0}, {4, nan}, {5, unendlich}}
                                << "";
    // The last valid price for a quantity counts: 1.5 replaces 2.0, and the zero between them does
    // not stand in its way.
    QTest::newRow("später gewinnt, auch ungültig nicht") << std::vector<Staffelstufe>{{6, 2.0}, {6, 0}, {6, 1.5}}
                                                        << "6:1.5";
    QTest::newRow("leer") << std::vector<Staffelstufe>{} << "";
  }
  void staffel_setzen() {
    QFETCH(std::vector<Staffelstufe>, stufen);
    // This old tier must be gone afterwards, because setting replaces the whole list of a number
    // instead of merging into it.
    db().eigene_staffel_setzen("A-1", {{7, 9.0}});
    // A neighbouring number that must survive the replacement unchanged.
    db().eigene_staffel_setzen("B-2", {{3, 1.0}});
    db().eigene_staffel_setzen(" A-1 ", stufen);
    QVERIFY(!db().con.in_transaktion());
    QTEST(staffel_text(db().eigene_staffel_holen("A-1")), "erwartet");
    QCOMPARE(staffel_text(db().eigene_staffel_holen("B-2")), QStringLiteral("3:1"));
    // Stored under the trimmed number only.
    QCOMPARE(db().con.wert("SELECT COUNT(*) FROM eigene_staffel WHERE eigene_nummer <> 'A-1' "
                           "AND eigene_nummer <> 'B-2'")
                 .ganz(),
             0);
  }

  void staffel_nummer() {
    db().eigene_staffel_setzen("A-1", {{5, 6.49}, {10, 5.49}});
    QCOMPARE(staffel_text(db().eigene_staffel_holen(" A-1 ")), QStringLiteral("5:6.49|10:5.49"));
    // The number is trimmed but matched by case, unlike in the history group view, where "w-1"
    // finds "W-1".
    QVERIFY(db().eigene_staffel_holen("a-1").empty());
    QVERIFY(db().eigene_staffel_holen("   ").empty());
    // An empty number changes nothing.
    db().eigene_staffel_setzen("  ", {{5, 1.0}});
    // Both tiers of A-1 are still there, so the blank number neither wrote nor deleted anything.
    QCOMPARE(db().con.wert("SELECT COUNT(*) FROM eigene_staffel").ganz(), 2);
    // An empty list deletes the tiers of that number.
    db().eigene_staffel_setzen(" A-1 ", {});
    QVERIFY(db().eigene_staffel_holen("A-1").empty());
  }

  void staffel_alle() {
    db().eigene_staffel_setzen("A-1", {{10, 5.49}, {5, 6.49}});
    db().eigene_staffel_setzen("B", {{2, 1.0}});
    // A row of an older writer with blanks around the number joins its trimmed number.
    db().con.ausfuehren("INSERT INTO eigene_staffel (eigene_nummer, ab_menge, preis) VALUES (' A-1', 7, 6.0)");
    db().con.commit();
    const std::map<QString, Eigenstaffel> alle = db().alle_eigene_staffel();
    QCOMPARE(alle.size(), std::size_t(2));
    // The tier for 7 was written last but lands between 5 and 10. The order is numeric; as text,
    // "10" would come first.
    QCOMPARE(staffel_text(alle.at("A-1")), QStringLiteral("5:6.49|7:6|10:5.49"));
    QCOMPARE(staffel_text(alle.at("B")), QStringLiteral("2:1"));
  }

  // ---- comparable price of one history row ----

  void punktpreis_data() {
    QTest::addColumn<Werte>("spalten");
    QTest::addColumn<QString>("url");
    QTest::addColumn<double>("preis");
    QTest::addColumn<Wert>("werte_json");
    QTest::addColumn<QString>("erwartet");

    // Gross prices are taken as they are, net prices get the tax added; punktpreis() fixes the
    // rate at 19 percent for these rows.
    const Werte brutto{{"quell_preisbasis", "brutto"}};
    const Werte netto{{"quell_preisbasis", "netto"}, {"faktor", 0.5}};
    const QString shop = QStringLiteral("https://www.shop.de/p");
    // 10.00 * 0.5 * 1.19 = 5.95: the factor and the tax both apply.
    QTest::newRow("netto mit Faktor") << netto << shop << 10.0 << Wert() << "5.9500";
    QTest::newRow("Faktor 0 zählt 1") << Werte{{"faktor", 0.0}} << shop << 10.0 << Wert() << "10.0000";
    QTest::newRow("Faktor null zählt 1") << Werte{{"faktor", Wert()}} << shop << 10.0 << Wert() << "10.0000";
    QTest::newRow("auto beim Großhändler") << Werte{{"quell_preisbasis", "auto"}}
                                          << "https://www.grossmarkt-lumen.de/p" << 10.0 << Wert() << "11.9000";
    QTest::newRow("leere Basis ist auto") << Werte{{"quell_preisbasis", ""}} << "https://grossmarkt-lumen.de/p"
                                         << 10.0 << Wert() << "11.9000";
    // The lowest price in the tier text wins over the row's own price, 6.49 against 6.99, and the
    // point also records it as its tier, hence the part after the slash.
    QTest::newRow("Staffel günstiger")
        << brutto << shop << 6.99 << Wert(R"({"Preis":"6,99 €","Staffelpreis":"6,99 € | 6,49 €","Staffelmenge":"1 | 5+"})")
        << "6.4900/6.4900";
    // A tier must be cheaper by more than a tiny margin: 6.9905 - 6.99 = 0.0005 is ignored, while
    // the 0.0015 of the next row counts.
    QTest::newRow("Staffel kaum günstiger") << brutto << shop << 6.9905 << Wert(R"({"Staffelpreis":"6,99"})")
                                            << "6.9905";
    QTest::newRow("Staffel knapp günstiger") << brutto << shop << 6.9915 << Wert(R"({"Staffelpreis":"6,99"})")
                                             << "6.9900/6.9900";
    QTest::newRow("Staffelpreis ohne Staffeln") << brutto << shop << 5.49 << Wert(R"({"Staffelpreis":"4,99"})")
                                                << "4.9900/4.9900";
    // A dearer tier never raises the point, and no tier is recorded for it.
    QTest::newRow("Staffel teurer") << brutto << shop << 4.0 << Wert(R"({"Staffelpreis":"4,99"})") << "4.0000";
    // The tier text passes through the same conversion as the price: 8.00 * 0.5 * 1.19 = 4.76,
    // below the 5.95 of the row.
    QTest::newRow("Staffel umgerechnet") << netto << shop << 10.0 << Wert(R"({"Staffelpreis":"8,00"})")
                                         << "4.7600/4.7600";
    // JSON that is not an object, or does not parse for lack of its closing brace, counts as
    // having no tier; the point itself stays.
    QTest::newRow("Liste statt Objekt") << brutto << shop << 5.0 << Wert(R"([{"Staffelpreis":"1,00"}])") << "5.0000";
    QTest::newRow("kaputtes JSON") << brutto << shop << 5.0 << Wert(R"({"Staffelpreis":"1,00")") << "5.0000";
    QTest::newRow("leerer Staffelpreis") << brutto << shop << 5.0 << Wert(R"({"Staffelpreis":"  ","Staffelmenge":"5"})")
                                         << "5.0000";
    // A tier of zero must not win as the cheapest price, and neither does a text without a number.
    QTest::newRow("Staffelpreis 0") << brutto << shop << 5.0 << Wert(R"({"Staffelpreis":"0,00 €"})") << "5.0000";
    QTest::newRow("Staffelpreis ohne Zahl") << brutto << shop << 5.0 << Wert(R"({"Staffelpreis":"auf Anfrage"})")
                                            << "5.0000";
  }
  void punktpreis() {
    QFETCH(Werte, spalten);
    QFETCH(QString, url);
    QFETCH(double, preis);
    QFETCH(Wert, werte_json);
    // Switches off the automatic rate and sets a fixed one, which the expected values in the data
    // rows were calculated with.
    spalten["mwst_auto"] = 0;
    spalten["mwst_satz"] = 19.0;
    const qint64 id = quelle(db(), "A-1", url, spalten);
    eintrag(db(), id, 1, preis, werte_json);
    const Preisreihen einzeln = db().verlauf_einzeln(id);
    QCOMPARE(einzeln.size(), std::size_t(1));
    QTEST(reihe_text(einzeln.begin()->second), "erwartet");
    // The group view computes the same points.
    QTEST(reihe_text(db().verlauf_gruppe("A-1").begin()->second), "erwartet");
  }

  void punktsatz_aus_stammdaten() {
    // The rate comes from the group's master data (the first source), not from the row's source.
    quelle(db(), "R-1", "https://a.de/1", {{"mwst_auto", 0}, {"mwst_satz", 7.0}});
    // "r-1" belongs to the group of "R-1" despite its case, so the rate of 7 percent from there
    // applies.
    const qint64 id = quelle(db(), "r-1", "https://b.de/1", {{"quell_preisbasis", "netto"}, {"mwst_auto", 0},
                                                              {"mwst_satz", 19.0}});
    eintrag(db(), id, 1, 10.0);
    // 10.00 * 1.07 = 10.70; with the rate of its own source it would be 11.90.
    QCOMPARE(reihe_text(db().verlauf_einzeln(id).begin()->second), QStringLiteral("10.7000"));
  }

  // ---- series of one source ----

  void einzeln_zeitraum_data() {
    QTest::addColumn<std::optional<int>>("tage");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("alles") << std::optional<int>() << "1.0000 2.0000* 3.0000 4.0000";
    // Zero days lifts the limit just like a missing value; it does not mean "today".
    QTest::newRow("0 ist alles") << std::optional<int>(0) << "1.0000 2.0000* 3.0000 4.0000";
    // The limit is inclusive: the point exactly 7 days old stays, the one 8 seconds older is out.
    QTest::newRow("7 Tage mit Grenze") << std::optional<int>(7) << "3.0000 4.0000";
  }
  void einzeln_zeitraum() {
    QFETCH(std::optional<int>, tage);
    const qint64 id = quelle(db(), "A-1", "https://www.shop.de/p");
    // Written out of order; failed reads carry no price and are never points.
    eintrag(db(), id, 1, 4.0);
    eintrag(db(), id, 7, 3.0);
    eintrag(db(), id, 7.0001, 2.0, {}, true);
    eintrag(db(), id, 30, 1.0);
    eintrag(db(), id, 0.5, Wert(), {}, false, "Timeout");
    eintrag(db(), id, 20, Wert(), {}, false, "Captcha");
    const Preisreihen r = db().verlauf_einzeln(id, tage);
    QCOMPARE(namen(r), QStringList{"shop.de"});
    QTEST(reihe_text(r.at("shop.de")), "erwartet");
  }

  void einzeln_sonderfaelle() {
    QVERIFY(db().verlauf_einzeln(4711).empty());
    const qint64 ohne_domain = quelle(db(), "A-1", "");
    const qint64 nur_fehler = quelle(db(), "B-1", "https://shop.de/b");
    eintrag(db(), nur_fehler, 1, Wert(), {}, false, "Timeout");
    // A source with nothing but failed reads yields no series at all, rather than an empty one
    // under its name.
    QVERIFY(db().verlauf_einzeln(nur_fehler).empty());

    eintrag(db(), ohne_domain, 2, 5.0);
    // A time or price that does not read is skipped.
    db().con.ausfuehren("INSERT INTO verlauf (artikel_id, zeitpunkt, preis) VALUES (?, 'gestern', 3.0)", {ohne_domain});
    db().con.ausfuehren("INSERT INTO verlauf (artikel_id, zeitpunkt, preis) VALUES (?, '2026-03-09T10:00:00', 'viel')",
                        {ohne_domain});
    db().con.commit();
    const Preisreihen r = db().verlauf_einzeln(ohne_domain);
    // Without a domain the fallback name differs by view: "Quelle" for the single source,
    // "unbekannt" in the group.
    QCOMPARE(namen(r), QStringList{"Quelle"});
    QCOMPARE(reihe_text(r.at("Quelle")), QStringLiteral("5.0000"));
    QCOMPARE(r.at("Quelle").front().zeit, UHR.addDays(-2));
    QCOMPARE(namen(db().verlauf_gruppe("A-1")), QStringList{"unbekannt"});
  }

  // ---- series of an own article ----

  void gruppe_namen() {
    const qint64 leer = quelle(db(), "W-1", "https://www.shop.de/0", {{"bezeichnung", "Ohne Punkte"}});
    const qint64 einzel = quelle(db(), "W-1", "https://www.shop.de/1", {{"bezeichnung", " Einzelflasche "}});
    // Found in spite of blanks, lower case and being inactive: the group view compares trimmed
    // numbers without case and keeps the history of inactive sources.
    const qint64 namenlos = quelle(db(), " w-1 ", "https://shop.de/2", {{"bezeichnung", ""}, {"aktiv", 0}});
    const qint64 allein = quelle(db(), "W-1", "https://other.de/1", {{"bezeichnung", "Karton"}});
    const qint64 lang = quelle(db(), "W-1", "https://shop.de/3",
                               {{"bezeichnung", "Großpackung Weißwein trocken 12 Flaschen"}});
    const qint64 doppelt1 = quelle(db(), "W-1", "https://shop.de/4", {{"bezeichnung", "Gleich"}});
    // Same domain and same label as the source before; the names are keys, so the later one gets a
    // trailing blank to stay distinct.
    const qint64 doppelt2 = quelle(db(), "W-1", "https://shop.de/5", {{"bezeichnung", "Gleich"}});
    quelle(db(), "W-2", "https://shop.de/9", {{"bezeichnung", "Andere Nummer"}});
    eintrag(db(), leer, 1, Wert(), {}, false, "Timeout");
    // The id serves as the price, so a series can be traced back to its source below.
    for (qint64 id : {einzel, namenlos, allein, lang, doppelt1, doppelt2}) eintrag(db(), id, 1, double(id));

    // A domain that occurs once among the sources with points names the series alone; otherwise
    // the trimmed label follows, cut so that "Großpackung Weißwein trocken" keeps 28 characters. A
    // source without a label is numbered: `namenlos` is the second one with points, because `leer`
    // is not counted.
    const Preisreihen r = db().verlauf_gruppe("W-1");
    QCOMPARE(namen(r), (QStringList{
                           "other.de",
                           "shop.de · Einzelflasche",
                           "shop.de · Gleich",
                           "shop.de · Gleich ",
                           "shop.de · Großpackung Weißwein trocken",
                           "shop.de · Quelle 2",
                       }));
    // Every series keeps its own source's points.
    QCOMPARE(reihe_text(r.at("shop.de · Quelle 2")), QString::number(double(namenlos), 'f', 4));
    QCOMPARE(reihe_text(r.at("shop.de · Gleich ")), QString::number(double(doppelt2), 'f', 4));
    QVERIFY(db().verlauf_gruppe("W-9").empty());
    QVERIFY(db().verlauf_gruppe("  ").empty());
  }

  void gruppe_zeitraum_und_folge() {
    const qint64 a = quelle(db(), "A-1", "https://a.de/1");
    eintrag(db(), a, 10, 3.0);
    eintrag(db(), a, 2, 1.0);
    eintrag(db(), a, 5, 2.0);
    // Points come by time, oldest first, although the 2 day old one was written before the 5 day
    // old one.
    QCOMPARE(reihe_text(db().verlauf_gruppe("A-1").at("a.de")), QStringLiteral("3.0000 2.0000 1.0000"));
    QCOMPARE(reihe_text(db().verlauf_gruppe("A-1", 7).at("a.de")), QStringLiteral("2.0000 1.0000"));
    QCOMPARE(reihe_text(db().verlauf_gruppe("A-1", 0).at("a.de")), QStringLiteral("3.0000 2.0000 1.0000"));
  }

  void spanne() {
    const qint64 a = quelle(db(), "A-1", "https://a.de/1");
    const qint64 b = quelle(db(), "A-1", "https://b.de/1");
    eintrag(db(), a, 3, 5.0);
    eintrag(db(), a, 2, 6.0);
    eintrag(db(), a, 1, 4.0);
    eintrag(db(), b, 57, 1.0);  // outside the default eight weeks
    // 55 days lies within the 56 days of the default period, so this is the one point of b.de that
    // counts.
    eintrag(db(), b, 55, 9.0);

    const std::map<QString, Spanne> s = db().spanne_auswerten("A-1");
    QCOMPARE(s.size(), std::size_t(2));
    const Spanne& x = s.at("a.de");
    // Minimum 4, maximum 6, average (5 + 6 + 4) / 3 = 5, three points, and the current price 4
    // from the newest one.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5").arg(x.min).arg(x.max).arg(x.schnitt).arg(x.anzahl).arg(x.aktuell),
             QStringLiteral("4 6 5 3 4"));
    QCOMPARE(s.at("b.de").anzahl, 1);
    QCOMPARE(s.at("b.de").min, 9.0);
    // Zero opens the period completely, which brings in the 57 day old price of 1.0.
    QCOMPARE(db().spanne_auswerten("A-1", 0).at("b.de").min, 1.0);
    QVERIFY(db().spanne_auswerten("X-9").empty());
  }

  // ---- first values from the editor ----

  void erstwerte_frische_quelle() {
    Quellangaben angaben;
    angaben.eigene_nummer = "A-1";
    angaben.bezeichnung = "Wein";
    angaben.url = "https://shop.de/a";
    // Saved without values, so the fields start out as "neu", the state in which they can accept a
    // first value.
    angaben.felder = Feldsatz{editorfeld("Preis", ".p", true, {}), editorfeld("Name", "h1", false, {}),
                              editorfeld("Inhalt", "", false, {}), editorfeld("Leer", ".l", false, {})};
    const qint64 id = db().artikel_anlegen(angaben);
    // Plants previous values to show that taking over first values leaves them alone.
    db().con.ausfuehren("UPDATE feld SET vorheriger_wert = 'alt', vorherige_zahl = 1.5 WHERE artikel_id = ? "
                        "AND name = 'Preis'",
                        {id});
    db().con.commit();

    // A value is accepted only if both name and selector match a stored field. "Fremd" fails on
    // the name, the second "Name" on the selector, and "Leer" has nothing but blanks.
    db().erstwerte_uebernehmen(id, {editorfeld("Preis", ".p", true, " 12,99 € "),
                                    editorfeld("Name", "h1", false, "Rotwein"),
                                    editorfeld("Inhalt", "", false, "0.75"),
                                    editorfeld("Leer", ".l", false, "   "),
                                    editorfeld("Fremd", ".x", false, "nicht gespeichert"),
                                    editorfeld("Name", "h2", false, "anderer Selektor")});
    QVERIFY(!db().con.in_transaktion());
    QCOMPARE(feld_bild(id, "Preis"), QStringLiteral("12,99 €|12.99|ok|alt|1.5"));
    QCOMPARE(feld_bild(id, "Name"), QStringLiteral("Rotwein|∅|ok|∅|∅"));
    // Not a price field, yet it stores the number 0.75 next to the text, while "Rotwein" above
    // leaves the number null.
    QCOMPARE(feld_bild(id, "Inhalt"), QStringLiteral("0.75|0.75|ok|∅|∅"));
    QCOMPARE(feld_bild(id, "Leer"), QStringLiteral("∅|∅|neu|∅|∅"));

    // The price field also fills the source itself: status, price, currency and trimmed raw text.
    const Quelle q = *db().artikel(id);
    QCOMPARE(q.text("letzter_status"), QStringLiteral("ok"));
    QCOMPARE(q.zahl("letzter_preis"), 12.99);
    QCOMPARE(q.text("letzte_waehrung"), QStringLiteral("EUR"));
    QCOMPARE(q.text("letzter_rohtext"), QStringLiteral("12,99 €"));
    const std::vector<Zeile> v = db().verlauf(id);
    QCOMPARE(v.size(), std::size_t(1));
    // One history row for the whole call, holding the accepted fields in their order; "Leer" is
    // missing from it instead of appearing empty.
    QCOMPARE(v[0].text("werte_json"), QStringLiteral(R"({"Preis":"12,99 €","Name":"Rotwein","Inhalt":"0.75"})"));
  }

  void erstwerte_waehrung_data() {
    QTest::addColumn<QStringList>("preise");  // values of the price fields "P1", "P2"
    QTest::addColumn<QString>("erwartet");    // price|currency|raw text, or "-" for no result
    // A price without a currency sign is taken as EUR.
    QTest::newRow("ohne Währung") << QStringList{"12.99", ""} << "12.99|EUR|12.99";
    QTest::newRow("Franken") << QStringList{"CHF 5.00", ""} << "5|CHF|CHF 5.00";
    // The first price field that yields a number supplies price, currency and raw text together;
    // P1 is passed over here because it has none.
    QTest::newRow("erster mit Zahl") << QStringList{"auf Anfrage", "9,99 €"} << "9.99|EUR|9,99 €";
    QTest::newRow("Währung aus dem ersten Preisfeld") << QStringList{"ab 3,00 £", "4,00 €"} << "3|GBP|ab 3,00 £";
    QTest::newRow("keine Zahl") << QStringList{"auf Anfrage", ""} << "-";
  }
  void erstwerte_waehrung() {
    QFETCH(QStringList, preise);
    const qint64 id = quelle(db(), "A-1", "https://shop.de/a");
    db().felder_ersetzen(id, {editorfeld("P1", ".a", true, {}), editorfeld("P2", ".b", true, {})});
    db().erstwerte_uebernehmen(id, {editorfeld("P1", ".a", true, preise[0]), editorfeld("P2", ".b", true, preise[1])});
    const Quelle q = *db().artikel(id);
    // "-" stands for no history row, which is how a price text without any number shows up.
    QString ergebnis = zeilen(id) == 0 ? QStringLiteral("-")
                                             : QStringLiteral("%1|%2|%3").arg(q.text("letzter_preis"),
                                                                               q.text("letzte_waehrung"),
                                                                               q.text("letzter_rohtext"));
    // The stored price reads as "5.0", so the ".0" before the separator is dropped to match
    // "5|CHF|CHF 5.00"; "12.99|" is not affected.
    QTEST(ergebnis.replace(QStringLiteral(".0|"), QStringLiteral("|")), "erwartet");
    // The field takes its text and becomes "ok" even where no number could be read from it.
    QCOMPARE(feldzeile(id, "P1").text("letzter_status"), QStringLiteral("ok"));
  }

  void erstwerte_bereits_gelesen() {
    const qint64 id = quelle(db(), "A-1", "https://shop.de/a", {{"letzter_status", "ok"}, {"letzter_preis", 8.0}});
    db().felder_ersetzen(id, {editorfeld("Preis", ".p", true, {}), editorfeld("Name", "h1", false, {})});
    db().con.ausfuehren("UPDATE feld SET letzter_wert = '8,00 €', letzte_zahl = 8.0, letzter_status = 'ok' "
                        "WHERE artikel_id = ? AND name = 'Preis'",
                        {id});
    db().con.commit();

    // "Preis" was read before and keeps its 8.00, while "Name" is still new and takes its value.
    db().erstwerte_uebernehmen(id, {editorfeld("Preis", ".p", true, "12,99 €"), editorfeld("Name", "h1", false, "X")});
    QVERIFY(!db().con.in_transaktion());
    QCOMPARE(feld_bild(id, "Preis"), QStringLiteral("8,00 €|8.0|ok|∅|∅"));
    QCOMPARE(feld_bild(id, "Name"), QStringLiteral("X|∅|ok|∅|∅"));
    QCOMPARE(db().artikel(id)->zahl("letzter_preis"), 8.0);
    // Because the source already had a reading, filling the remaining field neither changes its
    // price nor adds to its history.
    QCOMPARE(zeilen(id), 0);
  }

  void erstwerte_nichts_zu_tun() {
    const qint64 id = quelle(db(), "A-1", "https://shop.de/a");
    db().felder_ersetzen(id, {editorfeld("Preis", ".p", true, {})});
    db().erstwerte_uebernehmen(id, {});
    // One blank value and one with a foreign selector: neither matches the rule for acceptance, so
    // the field stays "neu".
    db().erstwerte_uebernehmen(id, {editorfeld("Preis", ".p", true, "  "), editorfeld("Preis", ".q", true, "5 €")});
    // An unknown source is passed over silently, without leaving a history row behind.
    db().erstwerte_uebernehmen(4711, {editorfeld("Preis", ".p", true, "5 €")});
    QCOMPARE(feld_bild(id, "Preis"), QStringLiteral("∅|∅|neu|∅|∅"));
    QCOMPARE(db().con.wert("SELECT COUNT(*) FROM verlauf").ganz(), 0);
    QCOMPARE(db().artikel(id)->text("letzter_status"), QStringLiteral("neu"));
  }

  // ---- trimming and listing ----

  void kuerzen_data() {
    QTest::addColumn<std::optional<qint64>>("hoechstens");
    QTest::addColumn<qint64>("bleiben");
    QTest::newRow("200 von 250") << std::optional<qint64>(200) << qint64(200);
    // Only a positive limit trims; zero, a missing value and negative numbers keep everything.
    QTest::newRow("0 behält alle") << std::optional<qint64>(0) << qint64(250);
    QTest::newRow("nichts behält alle") << std::optional<qint64>() << qint64(250);
    QTest::newRow("negativ behält alle") << std::optional<qint64>(-5) << qint64(250);
    QTest::newRow("mehr als vorhanden") << std::optional<qint64>(1000) << qint64(250);
    QTest::newRow("eine") << std::optional<qint64>(1) << qint64(1);
  }
  void kuerzen() {
    QFETCH(std::optional<qint64>, hoechstens);
    QFETCH(qint64, bleiben);
    const qint64 id = quelle(db(), "A-1", "https://a.de/1");
    const qint64 andere = quelle(db(), "B-1", "https://b.de/1");
    // Rows written newest first, so ids and times run against each other; two rows share the
    // newest time, and the higher id of them is the newer.
    eintrag(db(), id, 0, 999.0);
    eintrag(db(), id, 0, 1000.0);
    // 248 rows besides the two above, 250 in all, with the age in days as the price.
    for (int i = 1; i < 250 - 1; ++i) eintrag(db(), id, i, double(i));
    // Older than all rows of the first source, so a trim that ignored the source would take these
    // first.
    for (int i = 0; i < 5; ++i) eintrag(db(), andere, 300 + i, 1.0);

    db().verlauf_kuerzen(id, hoechstens);
    QVERIFY(!db().con.in_transaktion());
    QCOMPARE(zeilen(id), bleiben);
    QCOMPARE(zeilen(andere), 5);
    const std::vector<Zeile> neueste = db().verlauf(id, 1);
    // The row with the higher id wins the tie at the newest time, also when it is the single one
    // left.
    QCOMPARE(neueste.front().zahl("preis"), 1000.0);
    if (bleiben < 250) {
      // The oldest row left is the one at position `bleiben` by time.
      const std::vector<Zeile> alle = db().verlauf(id, 5000);
      // Two rows share position 1 and 2, after that position n is n - 2 days old: with 200 rows
      // left the oldest one costs 198.
      QCOMPARE(alle.back().zahl("preis"), bleiben == 1 ? 1000.0 : double(bleiben - 2));
    }
  }

  void verlauf_liste() {
    const qint64 id = quelle(db(), "A-1", "https://a.de/1");
    eintrag(db(), id, 2, 2.0, R"({"Preis":"2"})", true, "ok");
    eintrag(db(), id, 3, 3.0);
    eintrag(db(), id, 1, Wert(), {}, false, "Timeout");
    // The plain list runs newest first and includes failed reads, unlike the price series, which
    // run oldest first and leave them out.
    const std::vector<Zeile> alle = db().verlauf(id);
    QCOMPARE(alle.size(), std::size_t(3));
    QCOMPARE(alle[0].text("status"), QStringLiteral("Timeout"));
    QCOMPARE(alle[1].text("werte_json"), QStringLiteral(R"({"Preis":"2"})"));
    QCOMPARE(alle[1].ganz("aktion"), 1);
    QCOMPARE(alle[2].zahl("preis"), 3.0);
    // These columns are part of the result even though eintrag() never sets two of them.
    QVERIFY(alle[0].hat("waehrung") && alle[0].hat("rohtext") && alle[0].hat("id"));
    QCOMPARE(db().verlauf(id, 2).size(), std::size_t(2));
    // Here zero means no rows, in contrast to verlauf_kuerzen() and the day limits, where it lifts
    // the limit.
    QCOMPARE(db().verlauf(id, 0).size(), std::size_t(0));
    QVERIFY(db().verlauf(4711).empty());
  }
};

// Runs the tests without a GUI, so no display is needed. The include after it brings in the
// meta-object code, which has to be compiled here because the Q_OBJECT class is declared in a
// .cpp.
QTEST_GUILESS_MAIN(TestDbVerlauf)
#include "test_db_verlauf.moc"

/*
 * Checks three evaluations of Datenbank: how reliably sources could be queried, how own prices
 * stand against the market, and the acknowledging of change marks. Helpers write rows straight
 * into artikel and verlauf, the evaluation runs, and its lists are flattened into short strings,
 * so that one comparison covers both values and order. init() gives each test a fresh database and
 * stops the clock at UHR; the helpers date attempts back from the same moment, which makes period
 * limits exact to the second.
 */
#include <QTest>
#include <cmath>
#include <memory>

#include "db.h"
#include "zahltext.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

// Qt Test passes column values through QVariant, so these optional types have to be known to the
// meta-type system.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<std::vector<qint64>>)

namespace {

// Noon lets fractions of a day pick the date: 0.5 days back is midnight of the same day, 1.5 days
// back midnight of the day before.
const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// A source row written straight into the table, so every column is what the case needs.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const Werte& spalten = {}) {
  // Names and values grow in step, so the number of placeholders fits: one extra column gives
  // three names and "?,?,?". The names become part of the SQL text, only the values are bound.
  QStringList namen{QStringLiteral("eigene_nummer"), QStringLiteral("url")};
  Verbindung::Parameter werte{nummer, url};
  for (const auto& [name, wert] : spalten) {
    namen << name;
    werte.push_back(wert);
  }
  const QString platzhalter = QStringList(namen.size(), QStringLiteral("?")).join(QLatin1Char(','));
  db.con.ausfuehren(
      QStringLiteral("INSERT INTO artikel (%1) VALUES (%2)").arg(namen.join(QLatin1Char(',')), platzhalter), werte);
  // The id belongs to the latest insert on this connection, so it is fetched before another
  // statement can run there.
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

// One query attempt `tage` days before the clock.
void versuch(Datenbank& db, qint64 id, const Wert& status, double tage = 1.0) {
  // The cast drops fractions of a second: 7.0001 days are 604808.64 s and become 604808, eight
  // seconds beyond seven days.
  const QDateTime wann = UHR.addSecs(qint64(-tage * 86400));
  db.con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, status) VALUES (?, ?, ?)"),
                    {id, zeit::stempel(wann), status});
  db.con.commit();
}

// A source with a current market price (status "ok" unless told otherwise), prices taken as gross.
qint64 marktquelle(Datenbank& db, const QString& nummer, const QString& url, double preis,
                   std::optional<double> eigener_preis, Werte spalten = {}) {
  // The map is taken by value because it is filled up here. A letzter_status from the caller is
  // kept, whereas both prices and quell_preisbasis overwrite what the caller put under those
  // names.
  spalten[QStringLiteral("letzter_preis")] = preis;
  if (!spalten.count(QStringLiteral("letzter_status"))) spalten[QStringLiteral("letzter_status")] = "ok";
  spalten[QStringLiteral("quell_preisbasis")] = "brutto";
  spalten[QStringLiteral("eigener_preis")] = eigener_preis;
  return quelle(db, nummer, url, spalten);
}

// The tolerance is absolute, which is enough for the small prices and percentages used here.
bool nahe(double a, double b) { return std::fabs(a - b) < 1e-6; }
bool nahe(const std::optional<double>& a, const std::optional<double>& b) {
  // Two empty values count as equal, an empty one and a number do not.
  if (!a || !b) return a.has_value() == b.has_value();
  return nahe(*a, *b);
}

// Keeps the order of the list, so comparing the text also checks the sorting.
QString gruende_text(const std::vector<Fehlergrund>& gruende) {
  QStringList teile;
  for (const Fehlergrund& g : gruende) teile << g.grund + QLatin1Char('=') + QString::number(g.anzahl);
  return teile.join(QLatin1Char('|'));
}

QString hinweise_text(const std::vector<Gruppenhinweis>& liste) {
  QStringList teile;
  for (const Gruppenhinweis& h : liste) teile << h.eigene_nummer + QLatin1Char('/') + h.bereich;
  return teile.join(QLatin1Char('|'));
}

}  // namespace

class TestDbAuswertungen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder and therefore destroyed before it, the same order that cleanup()
  // follows.
  std::unique_ptr<Datenbank> _db;
  // Valid only between init() and cleanup(); outside of them the pointer is empty.
  Datenbank& db() { return *_db; }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    // Datenbank is given no path, so the test folder has to be in place before it is opened.
    _db = std::make_unique<Datenbank>();
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    // The clock is shared by the whole program and is released here, so it does not stay stopped
    // after a failed test.
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // ---- reliability ----

  // The statuses of one source's attempts; "∅" stands for a null status.
  void zuverlaessigkeit_einordnung_data() {
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QString>("zahlen");  // gesamt|ok|auffaellig|fehler
    QTest::addColumn<double>("quote");
    QTest::addColumn<QString>("gruende");

    QTest::newRow("gemischt") << QStringList{"ok", "ok", "prüfen", "auf der Seite nicht gefunden"} << "4|2|1|1"
                              << 50.0 << "auf der Seite nicht gefunden=1";
    // Case, outer spaces and the spelling with ue or ae make no difference: two of the six count
    // as ok, which gives 33.3 %, and four as conspicuous.
    QTest::newRow("Schreibweisen") << QStringList{"OK", " ok ", "Auffällig", "pruefen", "auffaellig", "PRÜFEN"}
                                   << "6|2|4|0" << 33.3 << "";
    // The empty, the null and the blank status fall together under "Unbekannter Fehler", hence 3.
    // With attempts present the quote is 0.0 and not empty.
    QTest::newRow("neu und leer sind Fehler")
        << QStringList{"neu", "", "∅", "   ", "neu", "Timeout"} << "6|0|0|6" << 0.0
        << "Unbekannter Fehler=3|neu=2|Timeout=1";
    QTest::newRow("Grund getrimmt") << QStringList{" Timeout ", "Timeout"} << "2|0|0|2" << 0.0 << "Timeout=2";
    // Both reasons occur once, so the text decides and a comes before b, although b was stored
    // first.
    QTest::newRow("Gleichstand nach Text") << QStringList{"b", "a", "ok"} << "3|1|0|2" << 33.3 << "a=1|b=1";
    // 1 × 100 / 16 = 6.25 exactly: the half goes to the even neighbour.
    QStringList sechzehn{"ok"};
    for (int i = 0; i < 15; ++i) sechzehn << "prüfen";
    // Rounding the half away from zero would give 6.3 here.
    QTest::newRow("halbe Stelle") << sechzehn << "16|1|15|0" << 6.2 << "";
    QTest::newRow("zwei Drittel") << QStringList{"ok", "ok", "x"} << "3|2|0|1" << 66.7 << "x=1";
  }
  void zuverlaessigkeit_einordnung() {
    QFETCH(QStringList, status);
    const qint64 id = quelle(db(), "A-1", "https://www.shop.de/a");
    // The marker becomes a null value; the empty string stays a text, so both cases reach the
    // table.
    for (const QString& s : status) versuch(db(), id, s == QStringLiteral("∅") ? Wert() : Wert(s));

    const Zuverlaessigkeitsergebnis e = db().zuverlaessigkeit_auswerten();
    QTEST(QStringLiteral("%1|%2|%3|%4").arg(e.gesamt).arg(e.ok).arg(e.auffaellig).arg(e.fehler), "zahlen");
    QVERIFY(e.quote.has_value());
    QTEST(*e.quote, "quote");
    QTEST(gruende_text(e.fehlergruende), "gruende");
    QCOMPARE(e.shops.size(), std::size_t(1));
    QCOMPARE(e.shops[0].shop, QStringLiteral("shop.de"));
    // With a single shop its quote has to equal the overall one.
    QTEST(e.shops[0].quote, "quote");
    QCOMPARE(e.artikel, 1);
    QCOMPARE(e.ohne_pruefung, 0);
  }

  void zuverlaessigkeit_shops() {
    // c.de 0 of 1; b.de 6 of 10 over two sources with two error texts twice each; a.de 4 of 5.
    const qint64 a = quelle(db(), "A", "https://a.de/1");
    const qint64 b1 = quelle(db(), "B", "https://www.b.de/1");
    const qint64 b2 = quelle(db(), "B", "https://shop.b.de/2");
    const qint64 c = quelle(db(), "C", "https://c.de/1");
    // Without a URL there is no domain to group by; the attempt appears under "unbekannt".
    const qint64 ohne = quelle(db(), "D", "");
    for (int i = 0; i < 4; ++i) versuch(db(), a, "ok", 3);
    versuch(db(), a, "Captcha", 2);
    for (int i = 0; i < 3; ++i) versuch(db(), b1, "ok", 5);
    for (int i = 0; i < 3; ++i) versuch(db(), b2, "ok", 4);
    versuch(db(), b1, "Captcha", 4);
    versuch(db(), b2, "Timeout", 1.5);
    versuch(db(), b1, "Captcha", 1.2);
    // At b.de Captcha and Timeout occur twice each. This latest error, 1.1 days back, makes
    // Timeout the main reason, although Captcha comes first in the alphabet.
    versuch(db(), b2, "Timeout", 1.1);
    versuch(db(), c, "Seite leer", 0.5);
    versuch(db(), ohne, "ok", 0.25);

    const Zuverlaessigkeitsergebnis e = db().zuverlaessigkeit_auswerten();
    QStringList reihe;
    for (const Shopzuverlaessigkeit& s : e.shops)
      reihe << QStringLiteral("%1 %2/%3 q%4 n%5 %6 %7")
                   .arg(s.shop)
                   .arg(s.ok)
                   .arg(s.gesamt)
                   .arg(s.quote)
                   .arg(s.artikel)
                   .arg(s.hauptgrund, s.letzte);
    // The lowest quote comes first: 0, 60, 80, 100. The last field is the shop's latest attempt,
    // whether it failed or not. The double space in the last row is the empty main reason of a
    // shop without errors.
    QCOMPARE(reihe, (QStringList{
                        "c.de 0/1 q0 n1 Seite leer 2026-03-10T00:00:00",
                        "b.de 6/10 q60 n2 Timeout 2026-03-09T09:36:00",
                        "a.de 4/5 q80 n1 Captcha 2026-03-08T12:00:00",
                        "unbekannt 1/1 q100 n1  2026-03-10T06:00:00",
                    }));
    QCOMPARE(e.letzte, QStringLiteral("2026-03-10T06:00:00"));
    // Counted across shops: Captcha once at a.de and twice at b.de makes 3.
    QCOMPARE(gruende_text(e.fehlergruende), QStringLiteral("Captcha=3|Timeout=2|Seite leer=1"));
  }

  void zuverlaessigkeit_gleiche_quote() {
    // Equal quotes: more attempts first, then the domain.
    const qint64 a = quelle(db(), "A", "https://a.de/1");
    const qint64 b = quelle(db(), "B", "https://b.de/1");
    const qint64 z = quelle(db(), "Z", "https://z.de/1");
    for (int i = 0; i < 4; ++i) versuch(db(), a, "ok");
    versuch(db(), a, "x");
    for (int i = 0; i < 8; ++i) versuch(db(), z, "ok");
    versuch(db(), z, "x");
    versuch(db(), z, "x");
    for (int i = 0; i < 4; ++i) versuch(db(), b, "ok");
    versuch(db(), b, "x");

    QStringList reihe;
    for (const Shopzuverlaessigkeit& s : db().zuverlaessigkeit_auswerten().shops)
      reihe << s.shop + QLatin1Char(' ') + QString::number(s.quote);
    // All three reach 80 %. z.de has 8 of 10 and leads on its ten attempts; a.de and b.de have 4
    // of 5 each, so the name decides.
    QCOMPARE(reihe, (QStringList{"z.de 80", "a.de 80", "b.de 80"}));
  }

  // Which sources are allowed: active, and matching area, stored profile and domain.
  void zuverlaessigkeit_filter_data() {
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("profil");
    QTest::addColumn<QString>("erwartet");  // artikel|ohne_pruefung|gesamt

    // Sources A to D are active, C has no attempt, and 2 + 2 + 1 attempts belong to A, B and D.
    QTest::newRow("ohne Filter") << "" << "" << "" << "4|1|5";
    QTest::newRow("Bereich") << "Wein" << "" << "" << "2|1|2";
    QTest::newRow("Bereich genau") << "wein" << "" << "" << "0|0|0";
    QTest::newRow("Domain") << "" << "b.de" << "" << "2|1|2";
    // The stored value has to match, so source C with its empty profile is left out. The market
    // position treats an empty profile as Standard.
    QTest::newRow("Profil gespeichert") << "" << "" << "Standard" << "2|0|4";
    QTest::newRow("Profil leer zählt nicht als Standard") << "" << "" << "Kunde" << "1|0|1";
    // Only source C fits both filters. It counts as a source without attempts, so the total is 0.
    QTest::newRow("alle drei") << "Wein" << "b.de" << "" << "1|1|0";
    QTest::newRow("nichts erlaubt") << "Bier" << "" << "" << "0|0|0";
  }
  void zuverlaessigkeit_filter() {
    QFETCH(QString, bereich);
    QFETCH(QString, domain);
    QFETCH(QString, profil);
    const qint64 a = quelle(db(), "A", "https://a.de/1", {{"bereich", "Wein"}, {"browserprofil", "Standard"}});
    const qint64 b = quelle(db(), "B", "https://b.de/1", {{"bereich", "Sekt"}, {"browserprofil", "Standard"}});
    quelle(db(), "C", "https://b.de/2", {{"bereich", "Wein"}, {"browserprofil", ""}});  // never queried
    const qint64 d = quelle(db(), "D", "https://d.de/1", {{"browserprofil", "Kunde"}});
    const qint64 inaktiv = quelle(db(), "E", "https://a.de/2", {{"bereich", "Wein"}, {"aktiv", 0}});
    versuch(db(), a, "ok");
    versuch(db(), b, "ok");
    versuch(db(), b, "Timeout");
    versuch(db(), a, "ok");
    versuch(db(), d, "ok");
    versuch(db(), inaktiv, "Timeout");
    versuch(db(), inaktiv, "Timeout");

    const Zuverlaessigkeitsergebnis e = db().zuverlaessigkeit_auswerten(30, bereich, domain, profil);
    QTEST(QStringLiteral("%1|%2|%3").arg(e.artikel).arg(e.ohne_pruefung).arg(e.gesamt), "erwartet");
    // The quote is there exactly when at least one attempt was counted.
    QCOMPARE(e.quote.has_value(), e.gesamt > 0);
    if (e.gesamt == 0) {
      QVERIFY(e.shops.empty() && e.trend.empty() && e.fehlergruende.empty());
      QCOMPARE(e.letzte, QString());
    }
    // The inactive source's errors never show.
    for (const Fehlergrund& g : e.fehlergruende) QCOMPARE(g.anzahl, 1);
  }

  void zuverlaessigkeit_zeitraum_data() {
    QTest::addColumn<std::optional<int>>("tage");
    QTest::addColumn<qint64>("gesamt");
    QTest::addColumn<QStringList>("trend");

    const QStringList alle{"2026-01-29 1/1", "2026-02-01 1/1", "2026-03-01 0/1", "2026-03-03 1/2", "2026-03-09 1/1"};
    // No period and 0 both mean the whole history, including the attempts 37 and 40 days back.
    QTest::newRow("ohne Zeitraum") << std::optional<int>() << qint64(6) << alle;
    QTest::newRow("0 ist alles") << std::optional<int>(0) << qint64(6) << alle;
    // The period starts at the exact time, not at the start of a day. Of the two attempts on 3
    // March only the one at 12:00:00 counts, so that day shows 1/1 instead of 1/2.
    QTest::newRow("7 Tage mit Grenze") << std::optional<int>(7) << qint64(2)
                                       << QStringList{"2026-03-03 1/1", "2026-03-09 1/1"};
    QTest::newRow("30 Tage") << std::optional<int>(30) << qint64(4) << alle.mid(2);
  }
  void zuverlaessigkeit_zeitraum() {
    QFETCH(std::optional<int>, tage);
    const qint64 id = quelle(db(), "A", "https://a.de/1");
    const qint64 stumm = quelle(db(), "B", "https://a.de/2");
    versuch(db(), id, "ok", 37);
    versuch(db(), id, "x", 9);
    versuch(db(), id, "x", 7.0001);          // just before the cut-off of seven days
    versuch(db(), id, "ok", 7);              // exactly at the cut-off: counts
    versuch(db(), id, "ok", 1);
    versuch(db(), stumm, "ok", 40);          // only outside seven and thirty days

    const Zuverlaessigkeitsergebnis e = db().zuverlaessigkeit_auswerten(tage);
    QTEST(e.gesamt, "gesamt");
    QStringList trend;
    for (const Zuverlaessigkeitstag& t : e.trend) {
      trend << QStringLiteral("%1 %2/%3").arg(t.tag).arg(t.ok).arg(t.gesamt);
      // std::round takes halves away from zero, the evaluation takes them to the even neighbour.
      // The daily quotes here are 0, 50 and 100, so both give the same.
      QCOMPARE(t.quote, std::round(double(t.ok) * 1000.0 / double(t.gesamt)) / 10.0);
      // Every attempt falls into exactly one of the three classes.
      QCOMPARE(t.ok + t.auffaellig + t.fehler, t.gesamt);
    }
    QTEST(trend, "trend");
    // The second source is measured only when its old attempt lies inside the period.
    QCOMPARE(e.ohne_pruefung, (tage && *tage > 0) ? 1 : 0);
  }

  void zuverlaessigkeit_ohne_versuche() {
    quelle(db(), "A", "https://a.de/1");
    quelle(db(), "B", "https://b.de/1");
    const Zuverlaessigkeitsergebnis e = db().zuverlaessigkeit_auswerten();
    QCOMPARE(e.artikel, 2);
    QCOMPARE(e.ohne_pruefung, 2);
    QCOMPARE(e.gesamt, 0);
    // Without attempts the quote is empty; 0.0 would claim that all of them had failed.
    QVERIFY(!e.quote);
    QVERIFY(e.shops.empty() && e.trend.empty() && e.fehlergruende.empty());
  }

  // ---- market position ----

  void marktposition_lage_data() {
    QTest::addColumn<double>("eigen");
    QTest::addColumn<QList<double>>("markt");
    QTest::addColumn<double>("median");
    QTest::addColumn<std::optional<double>>("prozent");
    QTest::addColumn<QString>("lage");
    QTest::addColumn<qint64>("position");

    using P = std::optional<double>;
    // Sorted, the middle price is 10.10. The distance of about -0.99 % lies within the 2 % band,
    // and position 2 follows from the one lower price, 9.0.
    QTest::newRow("knapp unter der Mitte") << 10.0 << QList<double>{12.0, 9.0, 10.10} << 10.10
                                           << P(-0.1 / 10.1 * 100) << "marktgleich" << qint64(2);
    // With an even number of prices the median is the mean of the two in the middle: (8 + 9) / 2 =
    // 8.5.
    QTest::newRow("gerade Anzahl") << 10.0 << QList<double>{9.0, 8.0} << 8.5 << P(1.5 / 8.5 * 100) << "darueber"
                                   << qint64(3);
    QTest::newRow("nur teurer") << 10.0 << QList<double>{12.0} << 12.0 << P(-2.0 / 12.0 * 100) << "darunter"
                                << qint64(1);
    // The mean would be 16.33 and put the own price far below the market; the median of 10 does
    // not follow the outlier.
    QTest::newRow("Mittel ist nicht Median") << 10.0 << QList<double>{9.0, 10.0, 30.0} << 10.0 << P(0.0)
                                             << "marktgleich" << qint64(2);
    QTest::newRow("plus 2 % genau") << 10.2 << QList<double>{10.0} << 10.0 << P(2.0) << "marktgleich" << qint64(2);
    QTest::newRow("minus 2 % genau") << 9.8 << QList<double>{10.0} << 10.0 << P(-2.0) << "marktgleich" << qint64(1);
    // In binary floating point 1.02 - 1.0 comes out slightly above 0.02, so the limit needs a
    // small tolerance.
    QTest::newRow("2 % mit Rundungsfehler") << 1.02 << QList<double>{1.0} << 1.0 << P(2.0) << "marktgleich"
                                            << qint64(2);
    QTest::newRow("über 2 %") << 10.21 << QList<double>{10.0} << 10.0 << P(2.1) << "darueber" << qint64(2);
    QTest::newRow("unter 2 %") << 9.79 << QList<double>{10.0} << 10.0 << P(-2.1) << "darunter" << qint64(1);
    // The position is one more than the number of strictly lower prices. Two equal prices leave it
    // at 1.
    QTest::newRow("Gleichstand zählt nicht darunter") << 10.0 << QList<double>{10.0, 10.0, 11.0} << 10.0 << P(0.0)
                                                      << "marktgleich" << qint64(1);
    // A median of 0 allows no division: the percentage is empty and the article counts as level
    // with the market, while the position is still worked out.
    QTest::newRow("Median 0") << 1.0 << QList<double>{0.0} << 0.0 << P() << "marktgleich" << qint64(2);
  }
  void marktposition_lage() {
    QFETCH(double, eigen);
    QFETCH(QList<double>, markt);
    QFETCH(double, median);
    QFETCH(std::optional<double>, prozent);
    // The rows share one own number and so form a single group, with a shop of its own for each
    // price.
    for (int i = 0; i < markt.size(); ++i)
      marktquelle(db(), "A-1", QStringLiteral("https://shop%1.de/a").arg(i), markt[i], eigen);

    const Marktpositionsergebnis e = db().marktposition_auswerten();
    QCOMPARE(e.details.size(), std::size_t(1));
    const Marktpositionsdetail& d = e.details[0];
    QVERIFY2(nahe(d.markt_median, median), qPrintable(QString::number(d.markt_median)));
    QVERIFY(nahe(d.abstand, eigen - median));
    // The percentage of a single article is not rounded, hence the narrow tolerance. The -999 only
    // serves the failure message.
    QVERIFY2(nahe(d.abstand_prozent, prozent), qPrintable(QString::number(d.abstand_prozent.value_or(-999), 'g', 17)));
    QTEST(d.lage, "lage");
    QTEST(d.position, "position");
    QCOMPARE(d.marktpreise, qint64(markt.size()));
    QCOMPARE(d.markt_min, *std::min_element(markt.begin(), markt.end()));
    QCOMPARE(d.markt_max, *std::max_element(markt.begin(), markt.end()));
    QCOMPARE(e.darunter + e.marktgleich + e.darueber, 1);
    QCOMPARE(e.vergleichbar, 1);
    // With one article the overall percentage has nothing else to average, so it is empty whenever
    // that of the article is.
    QCOMPARE(e.abstand_prozent.has_value(), prozent.has_value());
  }

  void marktposition_zusammenfassung() {
    marktquelle(db(), "A-1", "https://a.de/1", 8.0, 10.0, {{"bereich", "Getränke"}});
    marktquelle(db(), "A-1", "https://b.de/1", 9.0, 10.0, {{"bereich", "Getränke"}});          // +17.65 %
    marktquelle(db(), "G-2", "https://a.de/2", 10.0, 10.1, {{"bereich", "Getränke"}});         // +1 %
    marktquelle(db(), "B", "https://a.de/3", 12.0, 10.0);                                       // −16.67 %
    marktquelle(db(), "a", "https://a.de/4", 12.0, 10.0);                                       // −16.67 %
    quelle(db(), "D-4", "https://a.de/5", {{"bezeichnung", "Leer"}});                           // neither
    // The price is there, but the status "prüfen" does not make it a current market price, so E-5
    // ends up without a market.
    marktquelle(db(), "E-5", "https://a.de/6", 7.0, 10.0, {{"letzter_status", "prüfen"}, {"bereich", "Sekt"}});
    marktquelle(db(), "F-6", "https://a.de/7", 7.0, std::nullopt, {{"bereich", "Sekt"}});
    // A source with a lower price but an old status is no current market price.
    marktquelle(db(), "A-1", "https://c.de/1", 1.0, 10.0, {{"letzter_status", "Timeout"}, {"bereich", "Getränke"}});

    const Marktpositionsergebnis e = db().marktposition_auswerten();
    QCOMPARE(e.artikel, 7);
    // The counts do not add up to the 7 articles: D-4 lacks both prices and is listed under both
    // heads, so 4 + 2 + 2 makes 8.
    QCOMPARE(e.vergleichbar, 4);
    QCOMPARE(e.ohne_vk, 2);
    QCOMPARE(e.ohne_markt, 2);
    QCOMPARE(hinweise_text(e.ohne_vk_details), QStringLiteral("D-4/—|F-6/Sekt"));
    QCOMPARE(hinweise_text(e.ohne_markt_details), QStringLiteral("D-4/—|E-5/Sekt"));
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(e.darunter).arg(e.marktgleich).arg(e.darueber), QStringLiteral("2|1|1"));
    // Averages the four comparable articles, each with the same weight however many sources it
    // has: (17.65 + 1 - 33.33) / 4 gives -3.7. If the outdated price of 1.0 counted, the median of
    // A-1 would be 8 and its share 25 %.
    QVERIFY(nahe(e.abstand_prozent, zahltext::runden((100.0 * 1.5 / 8.5 + 1.0 - 2 * 100.0 / 6.0) / 4.0, 1)));

    // By |percentage|, then the own number case-folded ("a" before "B").
    QStringList details;
    for (const Marktpositionsdetail& d : e.details) details << d.eigene_nummer + QLatin1Char(' ') + d.lage;
    QCOMPARE(details, (QStringList{"A-1 darueber", "a darunter", "B darunter", "G-2 marktgleich"}));

    QStringList bereiche;
    for (const Bereichsposition& b : e.bereiche)
      bereiche << QStringLiteral("%1 %2:%3/%4/%5 %6")
                      .arg(b.bereich)
                      .arg(b.vergleichbar)
                      .arg(b.darunter)
                      .arg(b.marktgleich)
                      .arg(b.darueber)
                      .arg(b.abstand_prozent.value_or(-999));
    // B and a have no area and share the dash. Getränke averages 17.65 and 1 to 9.3. Sekt is
    // absent because neither of its articles is comparable.
    QCOMPARE(bereiche, (QStringList{"— 2:2/0/0 -16.7", "Getränke 2:0/1/1 9.3"}));
  }

  void marktposition_eigener_preis_netto() {
    // The own price is net and the market price gross, so it is raised by the stored rate before
    // comparing: 10.0 * 1.07 = 10.7.
    marktquelle(db(), "N-1", "https://a.de/1", 12.0, 10.0,
                {{"vk_preisbasis", "netto"}, {"mwst_auto", 0}, {"mwst_satz", 7.0}});
    const Marktpositionsergebnis e = db().marktposition_auswerten();
    QCOMPARE(e.details.size(), std::size_t(1));
    const Marktpositionsdetail& d = e.details[0];
    QVERIFY(nahe(d.eigener_preis, 10.7));
    // The price as entered is handed on next to the converted one.
    QCOMPARE(d.eigener_preis_eingabe, 10.0);
    QCOMPARE(d.vk_preisbasis, QStringLiteral("netto"));
    QCOMPARE(d.mwst_satz, 7.0);
    QCOMPARE(d.bereich, QStringLiteral("—"));
  }

  void marktposition_filter_data() {
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("profil");
    QTest::addColumn<QString>("erwartet");  // artikel|vergleichbar|ohne_markt|median of W-1 or "-"

    // The two active sources of W-1 give (9 + 12) / 2 = 10.5. With the inactive one at 1.0 the
    // median would be 9.
    QTest::newRow("ohne Filter") << "" << "" << "" << "2|2|0|10.5";
    QTest::newRow("Bereich") << "Wein" << "" << "" << "1|1|0|10.5";
    QTest::newRow("Bereich genau") << "wein" << "" << "" << "0|0|0|-";
    // The domain narrows the market prices, not the articles: S-1 has no source at b.de, but is
    // still counted, now without a market.
    QTest::newRow("Domain") << "" << "b.de" << "" << "2|1|1|12";
    QTest::newRow("Domain ohne Preise") << "" << "x.de" << "" << "2|0|2|-";
    QTest::newRow("Profil Standard schließt leeres ein") << "" << "" << "Standard" << "2|2|0|9";
    // The profile does narrow the articles. S-1 has no source with this profile and disappears
    // altogether, unlike under the domain filter.
    QTest::newRow("Profil Kunde") << "" << "" << "Kunde" << "1|1|0|12";
  }
  void marktposition_filter() {
    QFETCH(QString, bereich);
    QFETCH(QString, domain);
    QFETCH(QString, profil);
    marktquelle(db(), "W-1", "https://a.de/1", 9.0, 10.0, {{"bereich", "Wein"}, {"browserprofil", ""}});
    marktquelle(db(), "W-1", "https://www.b.de/1", 12.0, 10.0, {{"bereich", "Wein"}, {"browserprofil", "Kunde"}});
    marktquelle(db(), "W-1", "https://c.de/1", 1.0, 10.0, {{"bereich", "Wein"}, {"aktiv", 0}});
    marktquelle(db(), "S-1", "https://a.de/2", 5.0, 5.0, {{"bereich", "Sekt"}, {"browserprofil", "Standard"}});

    const Marktpositionsergebnis e = db().marktposition_auswerten(bereich, domain, profil);
    // The dash remains when W-1 is not among the comparable articles.
    QString median = QStringLiteral("-");
    for (const Marktpositionsdetail& d : e.details)
      if (d.eigene_nummer == QStringLiteral("W-1")) median = QString::number(d.markt_median);
    QTEST(QStringLiteral("%1|%2|%3|%4").arg(e.artikel).arg(e.vergleichbar).arg(e.ohne_markt).arg(median),
          "erwartet");
  }

  void marktposition_leer() {
    const Marktpositionsergebnis e = db().marktposition_auswerten();
    QCOMPARE(e.artikel, 0);
    // Without comparable articles the average is empty, not 0, which would mean level with the
    // market.
    QVERIFY(!e.abstand_prozent);
    QVERIFY(e.details.empty() && e.bereiche.empty());
  }

  // ---- change marks ----

  void aenderungen_data() {
    QTest::addColumn<std::optional<std::vector<qint64>>>("ids");  // positions 0..3, -1 unknown id
    QTest::addColumn<qint64>("bleiben");

    using L = std::optional<std::vector<qint64>>;
    QTest::newRow("ohne ids alle") << L() << qint64(0);
    // An empty list does not mean "none": it clears every mark, just like a missing one.
    QTest::newRow("leere Liste alle") << L(std::vector<qint64>{}) << qint64(0);
    QTest::newRow("eine") << L(std::vector<qint64>{0}) << qint64(2);
    // Two of the three marks are cleared; the unknown id is passed over without stopping the
    // others.
    QTest::newRow("zwei und eine unbekannte") << L(std::vector<qint64>{0, 2, -1}) << qint64(1);
    QTest::newRow("eine ohne Marke") << L(std::vector<qint64>{3}) << qint64(3);
  }
  void aenderungen() {
    QFETCH(std::optional<std::vector<qint64>>, ids);
    std::vector<qint64> quellen;
    // The number of sources so far goes into the URL, which gives each row its own address.
    for (const Wert& mark : {Wert(1), Wert(1), Wert(1), Wert(0)})
      quellen.push_back(quelle(db(), "A", "https://a.de/" + QString::number(quellen.size()), {{"geaendert", mark}}));
    // A null mark counts as unchanged, so the number below stays at 3.
    quelle(db(), "B", "https://a.de/null", {{"geaendert", Wert()}});
    QCOMPARE(db().anzahl_geaendert(), 3);

    std::optional<std::vector<qint64>> echte;
    if (ids) {
      echte.emplace();
      // Only five rows exist in the fresh database, so 9999 matches none of them.
      for (qint64 i : *ids) echte->push_back(i < 0 ? 9999 : quellen[std::size_t(i)]);
    }
    db().aenderungen_quittieren(echte);
    // The change has to be committed by the call itself; an open transaction would be left to
    // whatever runs next.
    QVERIFY(!db().con.in_transaktion());
    QTEST(db().anzahl_geaendert(), "bleiben");
    // In SQL a null is neither in nor outside the list, so row B does not count here. The check is
    // for values other than 0 and 1.
    QCOMPARE(db().con.wert("SELECT COUNT(*) FROM artikel WHERE geaendert NOT IN (0, 1)").ganz(), 0);
  }
};

// Starts a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestDbAuswertungen)
#include "test_db_auswertungen.moc"

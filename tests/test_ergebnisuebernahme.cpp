// The run's acceptance rule without a window, over a real store in a temporary folder: what
// one source's field outcomes become (jump check, confirmations, healing, price status, quick
// mode, tally), a refused result, and the groundwork of the plausibility findings.

#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>
#include <set>

#include "db.h"
#include "ergebnisuebernahme.h"
#include "laufbuch.h"
#include "runner.h"

// Drives the rule that turns one source's field results into stored values, history rows and tally
// entries, then checks what the database and the run's book hold afterwards. Each test and each
// data row starts with the store removed and a new database opened, so no case sees another's
// rows. Small helpers build a source with an earlier reading and turn short strings into field
// results; the tests hand these to uebernehmen or preisstand and compare the outcome. The later
// tests write sources and history rows directly and let Pruefvorrat::bauen derive its figures from
// the whole list. The metatype declarations let the data tables carry the program's own types as
// columns.
Q_DECLARE_METATYPE(Wert)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::vector<ergebnisuebernahme::Feldausgang>)
Q_DECLARE_METATYPE(ergebnisuebernahme::Preisstand)

using namespace Qt::StringLiterals;
using ergebnisuebernahme::PRUEFEN;

namespace {

// A source with a price field "Preis", a second price field "Aktion" and a plain field "Marke";
// every field was read by an earlier run: "Preis" with 10.00 "ok", and the source likewise.
struct Quelle3 {
  qint64 id = 0;
  // Field ids by field name. Lookups use at(), so a misspelt name in a case throws instead of
  // quietly creating an id of 0.
  std::map<QString, qint64> felder;
};

// Creates the source through the normal way and then writes the earlier reading straight into the
// rows, so no run is needed to get a price to compare with. Only "Preis" and the source row get
// one: "Aktion" and "Marke" stay without an earlier number, which the case "zweites preisfeld
// traegt" relies on.
Quelle3 quelle_mit_feldern(Datenbank& db, const QString& nummer = u"A-1"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Kaffee 500 g"_s;
  angaben.url = u"https://laden.test/p/"_s + nummer;
  // The list with ".alt" is the fallback of "Preis"; the healing cases expect it to move into the
  // column selektor. The true or false after it marks a price field.
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, QStringList{u".alt"_s}, true, std::nullopt},
                            Feld{u"Aktion"_s, u".aktion"_s, std::nullopt, true, std::nullopt},
                            Feld{u"Marke"_s, u".marke"_s, std::nullopt, false, std::nullopt}};
  Quelle3 q;
  q.id = db.artikel_anlegen(angaben);
  // The store assigns the ids, so they are read back by name rather than assumed.
  for (const Zeile& feld : db.felder(q.id)) q.felder[feld.text(u"name"_s)] = feld.ganz(u"id"_s).value_or(0);
  // Field and source both hold 10.00 because both are consulted: the field's number is what a new
  // one is compared with, the source's price is what must survive a refused reading.
  db.con.ausfuehren(u"UPDATE feld SET letzter_wert = '10,00 €', letzte_zahl = 10.0, letzter_status = 'ok' WHERE id = ?"_s,
                    {q.felder.at(u"Preis"_s)});
  db.con.ausfuehren(u"UPDATE artikel SET letzter_preis = 10.0, letzte_waehrung = 'EUR', letzter_status = 'ok' "
                    u"WHERE id = ?"_s,
                    {q.id});
  // Committed before the rule runs, so that a rollback inside the rule takes back only its own
  // writes and not this set-up.
  db.con.commit();
  return q;
}

// "Name=Text|Zahl|Status|Ausweichweg" (number, status and fallback may be left off; no number
// is "-"); the status defaults to "ok".
Feldergebnis eintrag(const Quelle3& q, const QString& angabe) {
  // Splits at the first "=" and then at "|". For example "Preis=10,50 €|10.5|ok|.alt" gives the
  // text "10,50 €", the number 10.5, the status "ok" and the fallback ".alt", while
  // "Marke=Röstwerk" gives only a text and keeps the number unset.
  const qsizetype gleich = angabe.indexOf(u'=');
  const QStringList teile = angabe.mid(gleich + 1).split(u'|');
  Feldergebnis e;
  e.feld_id = q.felder.at(angabe.left(gleich));
  e.wert = teile.value(0);
  // The number stays unset for "-" as well as for a missing part, and the currency is set only
  // together with a number. A failed reading therefore carries neither.
  if (teile.size() > 1 && teile[1] != u"-"_s) {
    e.zahl = teile[1].toDouble();
    e.waehrung = u"EUR"_s;
  }
  e.status = teile.size() > 2 ? teile[2] : runner::OK;
  // value() returns an empty string past the end of the list, which here means that the main way
  // was used.
  e.ausweichweg = teile.value(3);
  return e;
}

// The tally's groups a source stands in, in a fixed order.
QString gruppen_von(const Laufbuch& buch, qint64 id) {
  // The sets are not exclusive: a source can be successful and conspicuous at once, as in
  // "erfolgreich,auffaellig". Joining them all in one string lets a case also prove the groups a
  // source must not be in.
  QStringList namen;
  if (buch.erfolgreich_ids.count(id)) namen << u"erfolgreich"_s;
  if (buch.geaendert_ids.count(id)) namen << u"geaendert"_s;
  if (buch.auffaellig_ids.count(id)) namen << u"auffaellig"_s;
  if (buch.problem_ids.count(id)) namen << u"probleme"_s;
  return namen.join(u',');
}

// Reads the row anew from the store, so a check sees what was written and not a copy held from
// before. The id must exist, since the result is dereferenced without a test.
Zeile feldzeile(Datenbank& db, qint64 feld_id) {
  return *db.con.eine(u"SELECT * FROM feld WHERE id = ?"_s, {feld_id});
}

// Builds an outcome directly, without a store or a field id, because preisstand works on the list
// alone. The currency comes only with a number, as in eintrag.
ergebnisuebernahme::Feldausgang ausgang(bool preisfeld, const QString& status, std::optional<double> zahl,
                                        const QString& wert = {}) {
  ergebnisuebernahme::Feldausgang a;
  a.preisfeld = preisfeld;
  a.ergebnis.status = status;
  a.ergebnis.zahl = zahl;
  a.ergebnis.wert = wert;
  if (zahl) a.ergebnis.waehrung = u"EUR"_s;
  return a;
}

// A source for the findings with exactly the columns a case names.
qint64 fundquelle(Datenbank& db, const QString& nummer, std::map<QString, Wert> spalten) {
  spalten.emplace(u"eigene_nummer"_s, nummer);
  spalten.emplace(u"url"_s, u"https://"_s + nummer.toLower() + u".test/p"_s);
  return quelle_einfuegen(db, spalten);
}

// The status is "ok" even when the price is null. Whether a row counts as a reading with a price
// can thus only be told from the price column.
void verlaufszeile(Datenbank& db, qint64 id, const QString& zeitpunkt, const Wert& preis) {
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, 'ok')"_s,
                    {id, zeitpunkt, preis});
  db.con.commit();
}

}  // namespace

// The folder lives for the whole test run, the database only for one test or data row. The
// database member is declared after the folder, so it is also destroyed before it.
class TestErgebnisuebernahme : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { _ordner = std::make_unique<TestDatenordner>(); }
  void init() {
    // A failed QVERIFY returns from init at once, so no database is opened on a store that could
    // not be removed. This runs for each data row too, not just once per test function.
    QVERIFY(TestDatenordner::store_entfernen());
    _db = std::make_unique<Datenbank>();
  }
  // Closes the database before the next init removes its files.
  void cleanup() { _db.reset(); }

  // Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row, so
  // both names must be changed together.
  void urteil_data();
  void urteil();
  void preisstand_data();
  void preisstand();
  void verweigertes_ergebnis_zaehlt_als_problem();
  void voller_datentraeger_haelt_den_lauf_an();
  void preisaenderung_data();
  void preisaenderung();
  void lesefehler_data();
  void lesefehler();
  void datenluecke();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
};

// ---- one source's result -------------------------------------------------------------------

void TestErgebnisuebernahme::urteil_data() {
  QTest::addColumn<QString>("einstellungen");  // "schluessel=wert;…"
  QTest::addColumn<QString>("vorher");         // extra columns of the earlier read: "tabelle.spalte=zahl;…"
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<QStringList>("ergebnisse");
  QTest::addColumn<QString>("zusatz_staffel");  // tier prices of the page, with "1 | 10" as quantities
  QTest::addColumn<QString>("preisstatus");     // the field "Preis" afterwards
  QTest::addColumn<QString>("quellstatus");
  QTest::addColumn<std::optional<double>>("quellpreis");
  QTest::addColumn<QString>("hinweis");
  QTest::addColumn<QString>("gruppen");
  QTest::addColumn<int>("ausweichwege");

  using P = std::optional<double>;
  // An empty string for every column a case leaves alone: no setting, no extra column, no tier
  // prices or no hint.
  const QString n;
  // 10.00 to 11.00 is a step of 10 percent, below the default threshold, so the new price is
  // stored and counted as a change.
  QTest::newRow("kleiner schritt") << n << n << false << QStringList{u"Preis=11,00 €|11"_s} << n << u"ok"_s << u"ok"_s
                                   << P(11.0) << n << u"erfolgreich,geaendert"_s << 0;
  // The step is 30.1 percent and is held, although the hint rounds it to "30 %". The source keeps
  // 10.00, and the held price counts neither as a success nor as a change.
  QTest::newRow("sprung gehalten") << n << n << false << QStringList{u"Preis=13,01 €|13.01"_s} << n << PRUEFEN
                                   << PRUEFEN << P(10.0) << u"Preis: 10,00 → 13,01 (30 %)"_s << u"auffaellig"_s << 0;
  // 0.70 to 0.91 is exactly 30 percent in decimals, but neither number is exact as a double. The
  // run holds only what lies above the threshold, so rounding noise must not push this step over
  // it.
  QTest::newRow("sprung an der schwelle krumm")
      << n << u"feld.letzte_zahl=0.7;artikel.letzter_preis=0.7"_s << false << QStringList{u"Preis=0,91 €|0.91"_s} << n
      << u"ok"_s << u"ok"_s << P(0.91) << n << u"erfolgreich,geaendert"_s << 0;
  // 10.00 to 14.00 would be a jump of 40 percent. The field's number before that, 14.07, is only
  // about half a percent away and confirms it, so the match need not be exact.
  QTest::newRow("vorherige zahl bestaetigt") << n << u"feld.vorherige_zahl=14.07"_s << false
                                             << QStringList{u"Preis=14,00 €|14"_s} << n << u"ok"_s << u"ok"_s << P(14.0)
                                             << n << u"erfolgreich,geaendert"_s << 0;
  // The same jump, this time confirmed by the source's earlier price: 13.95 lies about 0.4 percent
  // from 14.00.
  QTest::newRow("frueherer quellpreis bestaetigt") << n << u"artikel.vorheriger_preis=13.95"_s << false
                                                   << QStringList{u"Preis=14,00 €|14"_s} << n << u"ok"_s << u"ok"_s
                                                   << P(14.0) << n << u"erfolgreich,geaendert"_s << 0;
  // A fall of 60 percent is accepted because 4.00 is one of the page's own tier prices.
  QTest::newRow("staffelpreis bestaetigt") << n << n << false << QStringList{u"Preis=4,00 €|4"_s}
                                           << u"10,00 € | 4,00 €"_s << u"ok"_s << u"ok"_s << P(4.0) << n
                                           << u"erfolgreich,geaendert"_s << 0;
  QTest::newRow("pruefung aus") << u"pruefung_aktiv=0"_s << n << false << QStringList{u"Preis=25,00 €|25"_s} << n
                                << u"ok"_s << u"ok"_s << P(25.0) << n << u"erfolgreich,geaendert"_s << 0;
  // A threshold that is no number does not switch the check off: the step of 35 percent is still
  // held.
  QTest::newRow("schwelle keine zahl") << u"pruefschwelle=viel"_s << n << false
                                       << QStringList{u"Preis=13,50 €|13.5"_s} << n << PRUEFEN << PRUEFEN << P(10.0)
                                       << u"Preis: 10,00 → 13,50 (35 %)"_s << u"auffaellig"_s << 0;
  // The second price field carries the source; it stays listed for the refused first one. A
  // field's first value is no change.
  QTest::newRow("zweites preisfeld traegt")
      << n << n << false << QStringList{u"Preis=20,00 €|20"_s, u"Aktion=9,50 €|9.5"_s} << n << PRUEFEN << u"ok"_s
      << P(9.5) << u"Preis: 10,00 → 20,00 (100 %)"_s << u"erfolgreich,auffaellig"_s << 0;
  // A fallback becomes the main way only for a value that was taken over.
  QTest::newRow("ausweichweg geheilt") << n << n << false << QStringList{u"Preis=10,50 €|10.5|ok|.alt"_s} << n
                                       << u"ok"_s << u"ok"_s << P(10.5) << n << u"erfolgreich,geaendert"_s << 1;
  // The fallback did deliver a value, but 30.00 is held as a jump. The selector must stay ".preis"
  // and the tally of fallbacks 0, or a wrong element could become the main way.
  QTest::newRow("ausweichweg bei gehaltenem sprung")
      << n << n << false << QStringList{u"Preis=30,00 €|30|ok|.alt"_s} << n << PRUEFEN << PRUEFEN << P(10.0)
      << u"Preis: 10,00 → 30,00 (200 %)"_s << u"auffaellig"_s << 0;
  // The failed price decides the source's status although "Marke" was read. The old price of 10.00
  // stays, so a timeout does not wipe it.
  QTest::newRow("preis nicht gelesen") << n << n << false
                                       << QStringList{u"Preis=|-|"_s + runner::ZEITUEBERSCHREITUNG, u"Marke=Röstwerk"_s}
                                       << n << runner::ZEITUEBERSCHREITUNG << runner::ZEITUEBERSCHREITUNG << P(10.0)
                                       << n << u"probleme"_s << 0;
  // Without a price field among the results the first failure gives the source's status, while the
  // field "Preis", which was not queried, keeps its "ok".
  QTest::newRow("nur die marke, leer") << n << n << false << QStringList{u"Marke=|-|"_s + runner::LEER} << n
                                       << u"ok"_s << runner::LEER << P(10.0) << n << u"probleme"_s << 0;
  // Quick mode without a new price stores nothing at all.
  QTest::newRow("schnell ohne preis") << n << n << true << QStringList{u"Preis=|-|"_s + runner::LEER} << n << u"ok"_s
                                      << u"ok"_s << P(10.0) << n << u"probleme"_s << 0;
  QTest::newRow("schnell mit preis") << n << n << true << QStringList{u"Preis=10,20 €|10.2"_s} << n << u"ok"_s
                                     << u"ok"_s << P(10.2) << n << u"erfolgreich,geaendert"_s << 0;
}

void TestErgebnisuebernahme::urteil() {
  QFETCH(QString, einstellungen);
  QFETCH(QString, vorher);
  QFETCH(bool, schnell);
  QFETCH(QStringList, ergebnisse);
  QFETCH(QString, zusatz_staffel);
  QFETCH(QString, preisstatus);
  QFETCH(QString, quellstatus);
  QFETCH(std::optional<double>, quellpreis);
  QFETCH(QString, hinweis);
  QFETCH(QString, gruppen);
  QFETCH(int, ausweichwege);

  Datenbank& db = *_db;
  const Quelle3 q = quelle_mit_feldern(db);
  for (const QString& paar : einstellungen.split(u';', Qt::SkipEmptyParts))
    db.einstellung_setzen(paar.section(u'=', 0, 0), paar.section(u'=', 1));
  for (const QString& paar : vorher.split(u';', Qt::SkipEmptyParts)) {
    // Splits "tabelle.spalte=zahl": "feld.vorherige_zahl=14.07" sets that column of the field
    // "Preis" to 14.07, while any other table name means the source's own row. Taking everything
    // after the first dot keeps the decimal point of the number intact.
    const QString tabelle = paar.section(u'.', 0, 0), spalte = paar.section(u'.', 1).section(u'=', 0, 0);
    const qint64 id = tabelle == u"feld"_s ? q.felder.at(u"Preis"_s) : q.id;
    // Table and column are joined into the statement because placeholders can stand only for
    // values; number and id are bound.
    db.con.ausfuehren(u"UPDATE "_s + tabelle + u" SET "_s + spalte + u" = ? WHERE id = ?"_s,
                      {paar.section(u'=', 1).toDouble(), id});
  }
  db.con.commit();
  std::vector<Feldergebnis> eintraege;
  for (const QString& angabe : ergebnisse) eintraege.push_back(eintrag(q, angabe));
  std::optional<Zusatzeintrag> zusatz;
  if (!zusatz_staffel.isEmpty()) zusatz = Zusatzeintrag{{}, {}, {}, zusatz_staffel, u"1 | 10"_s};

  Laufbuch buch;
  buch.schnell = schnell;
  // Counted after the set-up and before the rule, so the later check measures only the rows which
  // the rule added.
  const qsizetype verlauf_vorher = qsizetype(db.verlauf(q.id).size());
  const ergebnisuebernahme::Uebernahme uebernahme =
      ergebnisuebernahme::uebernehmen(db, buch, q.id, eintraege, zusatz, std::nullopt);

  QVERIFY(!uebernahme.datentraeger_voll);
  // Holds on every path, also where quick mode stores nothing, so the next source can begin its
  // own transaction.
  QVERIFY(!db.con.in_transaktion());
  const Zeile preisfeld = feldzeile(db, q.felder.at(u"Preis"_s));
  const Quelle quelle = *db.artikel(q.id);
  QCOMPARE(preisfeld.text(u"letzter_status"_s), preisstatus);
  QCOMPARE(quelle.text(u"letzter_status"_s), quellstatus);
  QCOMPARE(quelle.zahl(u"letzter_preis"_s), quellpreis);
  QCOMPARE(gruppen_von(buch, q.id), gruppen);
  QCOMPARE(buch.ausweichwege, ausweichwege);
  // Ties the tally to the row: a counted fallback must have become the selector, and an uncounted
  // one must have left it as it was.
  QCOMPARE(preisfeld.text(u"selektor"_s), ausweichwege ? u".alt"_s : u".preis"_s);
  // Only quick mode combined with a problem stores nothing. A problem in a normal run is still
  // saved and gets its history row, which is why both conditions are needed.
  const bool nichts = schnell && gruppen == u"probleme"_s;
  QCOMPARE(uebernahme.gespeichert, !nichts);
  QCOMPARE(buch.schnell_fehler, nichts ? 1 : 0);
  QCOMPARE(qsizetype(db.verlauf(q.id).size()), verlauf_vorher + (nichts ? 0 : 1));
  if (hinweis.isEmpty()) {
    QVERIFY(buch.pruefliste.empty());
  } else {
    // Exactly one entry, with the source's id: a held field must not be listed twice, even when
    // another price field carries the source.
    QCOMPARE(buch.pruefliste.size(), size_t(1));
    QCOMPARE(buch.pruefliste.front(), std::make_pair(q.id, hinweis));
    // A held price keeps the field's number, so the next run compares with the same price.
    QCOMPARE(preisfeld.zahl(u"letzte_zahl"_s), std::optional<double>(10.0));
  }
}

void TestErgebnisuebernahme::preisstand_data() {
  using ergebnisuebernahme::Preisstand;
  using A = std::vector<ergebnisuebernahme::Feldausgang>;
  // The expected values are given in the order price, currency, raw text, status. A price that was
  // read comes first, then a held one, then the first failure.
  QTest::addColumn<A>("ausgaenge");
  QTest::addColumn<Preisstand>("erwartet");

  const QString zeit = runner::ZEITUEBERSCHREITUNG;
  QTest::newRow("erstes preisfeld gibt den preis")
      << A{ausgang(true, u"ok"_s, 9.0, u"9 €"_s), ausgang(true, u"ok"_s, 8.0, u"8 €"_s)}
      << Preisstand{9.0, u"EUR"_s, u"9 €"_s, u"ok"_s};
  // The held 20.00 stands first but does not win, because position matters only among outcomes of
  // the same rank.
  QTest::newRow("gelesen schlaegt gehalten") << A{ausgang(true, PRUEFEN, 20.0), ausgang(true, u"ok"_s, 9.5, u"9,50"_s)}
                                             << Preisstand{9.5, u"EUR"_s, u"9,50"_s, u"ok"_s};
  // A held price gives its status but not its number, so 20.00 must not appear as the source's
  // price. This row and the next swap the order to show that it plays no part here.
  QTest::newRow("gehalten schlaegt fehler davor") << A{ausgang(true, zeit, std::nullopt), ausgang(true, PRUEFEN, 20.0)}
                                                  << Preisstand{std::nullopt, {}, {}, PRUEFEN};
  QTest::newRow("gehalten schlaegt fehler danach") << A{ausgang(true, PRUEFEN, 20.0), ausgang(true, zeit, std::nullopt)}
                                                   << Preisstand{std::nullopt, {}, {}, PRUEFEN};
  // A status of "ok" without a number is no price: the field's status is the source's.
  QTest::newRow("ok ohne zahl") << A{ausgang(true, u"ok"_s, std::nullopt, u"Bohne"_s)}
                                << Preisstand{std::nullopt, {}, {}, u"ok"_s};
  QTest::newRow("erster fehler zaehlt") << A{ausgang(true, zeit, std::nullopt), ausgang(true, runner::LEER, std::nullopt)}
                                        << Preisstand{std::nullopt, {}, {}, zeit};
  // The failure of a plain field is ignored as soon as a price field is present, even if it comes
  // first in the list.
  QTest::newRow("andere felder zaehlen nicht neben einem preisfeld")
      << A{ausgang(false, runner::LEER, std::nullopt), ausgang(true, u"ok"_s, 3.0)}
      << Preisstand{3.0, u"EUR"_s, {}, u"ok"_s};
  // With no price field, an "ok" is passed over and the first failure counts, not the last.
  QTest::newRow("ohne preisfeld der erste fehler")
      << A{ausgang(false, u"ok"_s, std::nullopt), ausgang(false, runner::LEER, std::nullopt),
           ausgang(false, zeit, std::nullopt)}
      << Preisstand{std::nullopt, {}, {}, runner::LEER};
  // An empty list is no failure: there is no price and the status is "ok".
  QTest::newRow("nichts") << A{} << Preisstand{std::nullopt, {}, {}, u"ok"_s};
}

void TestErgebnisuebernahme::preisstand() {
  using ergebnisuebernahme::Preisstand;
  QFETCH(std::vector<ergebnisuebernahme::Feldausgang>, ausgaenge);
  QFETCH(Preisstand, erwartet);
  const Preisstand stand = ergebnisuebernahme::preisstand(ausgaenge);
  // Compared part by part, so a failing row shows which one differs.
  QCOMPARE(stand.status, erwartet.status);
  QCOMPARE(stand.preis, erwartet.preis);
  QCOMPARE(stand.waehrung, erwartet.waehrung);
  QCOMPARE(stand.rohtext, erwartet.rohtext);
}

// A result the store refuses is taken back whole, the image address with it, and counts as a
// problem only; the connection is left without an open transaction for the next source.
void TestErgebnisuebernahme::verweigertes_ergebnis_zaehlt_als_problem() {
  Datenbank& db = *_db;
  Quellangaben angaben;
  angaben.eigene_nummer = u"B-1"_s;
  angaben.url = u"https://laden.test/b"_s;
  angaben.bild_url = u"https://laden.test/alt.jpg"_s;
  // Two fields, a price and the image, so that the refused result touches both the source's price
  // and its image address.
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt},
                            Feld{QString::fromUtf8(db::PRODUKTBILD_NAME), u"@image"_s, std::nullopt, false, std::nullopt}};
  const qint64 id = db.artikel_anlegen(angaben);
  std::vector<Feldergebnis> eintraege;
  for (const Zeile& feld : db.felder(id)) {
    Feldergebnis e;
    e.feld_id = feld.ganz(u"id"_s).value_or(0);
    e.status = runner::OK;
    if (feld.ganz(u"ist_preis"_s).value_or(0)) {
      e.wert = u"11,00 €"_s;
      e.zahl = 11.0;
    } else {
      e.wert = u"https://laden.test/neu.jpg"_s;
    }
    eintraege.push_back(e);
  }
  // The trigger makes the history insert fail. In SQLite, RAISE(ABORT) undoes only the failing
  // statement and leaves the transaction open, so earlier writes vanish only if the rule itself
  // rolls back.
  db.con.skript(u"CREATE TRIGGER gesperrt BEFORE INSERT ON verlauf BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"_s);

  Laufbuch buch;
  const ergebnisuebernahme::Uebernahme uebernahme =
      ergebnisuebernahme::uebernehmen(db, buch, id, eintraege, std::nullopt, std::nullopt);

  QVERIFY(!uebernahme.gespeichert);
  QVERIFY(!uebernahme.datentraeger_voll);
  // The new address must not be reported either, since the caller would otherwise work with an
  // image the store does not know.
  QVERIFY(uebernahme.neues_bild.isEmpty());
  QVERIFY(!db.con.in_transaktion());
  QCOMPARE(db.artikel(id)->text(u"bild_url"_s), angaben.bild_url);
  // This source was never read before, so its price must still be null and not the refused 11.00.
  QVERIFY(db.artikel(id)->ist_null(u"letzter_preis"_s));
  QCOMPARE(gruppen_von(buch, id), u"probleme"_s);
  // Refused by a constraint, not by lack of space: only a full disk may set this flag.
  QVERIFY(!buch.datentraeger_voll);
}

// A full disk refuses every further source the same way: the rule says so, rolls back and
// does not count the source as a problem of its own.
void TestErgebnisuebernahme::voller_datentraeger_haelt_den_lauf_an() {
  KleinerDatentraeger platte(1024);
  // Skipped rather than failed where the small disk cannot be mounted, so the test says nothing
  // about the rule on such machines.
  if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
  _db.reset();
  // A separate database on the small disk. It is declared after the disk object and so is closed
  // before that object is destroyed.
  Datenbank db(platte.pfad() + u"/lumeranthe.db"_s);
  const Quelle3 q = quelle_mit_feldern(db);
  // The disk is filled only after the source is stored and committed; the set-up needs space of
  // its own.
  QVERIFY(platte.auffuellen());

  Laufbuch buch;
  // The long text of 3000 characters makes the result big, so it is unlikely to fit into room
  // still free inside the store's existing file.
  std::vector<Feldergebnis> eintraege{eintrag(q, u"Preis=10,40 €|10.4"_s), eintrag(q, u"Marke=Röstwerk "_s + QString(3000, u'x'))};
  const ergebnisuebernahme::Uebernahme uebernahme =
      ergebnisuebernahme::uebernehmen(db, buch, q.id, eintraege, std::nullopt, std::nullopt);

  QVERIFY(uebernahme.datentraeger_voll);
  QVERIFY(buch.datentraeger_voll);
  QVERIFY(!db.con.in_transaktion());
  QCOMPARE(gruppen_von(buch, q.id), QString());
  // The price of 10.40 was acceptable in itself, a step of 4 percent. Reading 10.00 here proves
  // that the rollback took it back.
  QCOMPARE(db.artikel(q.id)->zahl(u"letzter_preis"_s), std::optional<double>(10.0));
}

// ---- the plausibility findings' groundwork -------------------------------------------------

void TestErgebnisuebernahme::preisaenderung_data() {
  QTest::addColumn<QString>("schwelle");
  QTest::addColumn<QString>("preise");  // "vorher>jetzt;…" per source, in list order
  QTest::addColumn<int>("anzahl");
  QTest::addColumn<QString>("name");  // the largest change's source
  QTest::addColumn<double>("aenderung");

  // The findings count a change that reaches the threshold, whereas the run's check holds only
  // what exceeds it. 3.2 to 4.0 is 25 percent in decimals, but doubles can land just below, and it
  // must still count.
  QTest::newRow("genau die schwelle, krumm") << u"25"_s << u"3.2>4.0"_s << 1 << u"Q0"_s << 25.0;
  // The change is about 24.7 percent and must not be rounded up to 25.
  QTest::newRow("knapp darunter") << u"25"_s << u"3.2>3.99"_s << 0 << QString() << 0.0;
  QTest::newRow("abwaerts zaehlt") << u"30"_s << u"10>6"_s << 1 << u"Q0"_s << -40.0;
  // The changes are +40, -50 and +50 percent; the last source has a price of 0 and is not counted.
  // Sizes are compared without their sign, so Q1 and Q2 tie and the first one is named.
  QTest::newRow("groesste gewinnt, gleiche die erste") << u"30"_s << u"10>14;10>5;10>15;10>0"_s << 3 << u"Q1"_s
                                                      << -50.0;
  QTest::newRow("kein vorheriger preis") << u"30"_s << u"0>20;-1>20"_s << 0 << QString() << 0.0;
  // A whole number in the dialog's range, as the dialog shows it; anything else is 30.
  QTest::newRow("bruch heisst 30") << u"25.9"_s << u"3.2>4.0;10>13"_s << 1 << u"Q1"_s << 30.0;
  QTest::newRow("negativ heisst 30") << u"-5"_s << u"10>12.5;10>13"_s << 1 << u"Q1"_s << 30.0;
  QTest::newRow("keine zahl gilt nicht") << u"viel"_s << u"10>12.5;10>13"_s << 1 << u"Q1"_s << 30.0;
  QTest::newRow("leerzeichen") << u" 20 "_s << u"10>12"_s << 1 << u"Q0"_s << 20.0;
}

void TestErgebnisuebernahme::preisaenderung() {
  QFETCH(QString, schwelle);
  QFETCH(QString, preise);
  QFETCH(int, anzahl);
  QFETCH(QString, name);
  QFETCH(double, aenderung);

  Datenbank& db = *_db;
  db.einstellung_setzen(u"pruefschwelle"_s, schwelle);
  // The threshold of the findings does not ask whether the run's check is on.
  db.einstellung_setzen(u"pruefung_aktiv"_s, u"0"_s);
  const QStringList paare = preise.split(u';');
  // The index goes into both name and time stamp: Q1 gets the day 2026-03-02. The remainder by 9
  // keeps the day a single digit, so the fixed "0" before it always gives a valid date.
  for (qsizetype i = 0; i < paare.size(); ++i)
    fundquelle(db, u"Q"_s + QString::number(i),
               {{u"bezeichnung"_s, u"Q"_s + QString::number(i)},
                {u"vorheriger_preis"_s, paare[i].section(u'>', 0, 0).toDouble()},
                {u"letzter_preis"_s, paare[i].section(u'>', 1).toDouble()},
                {u"letzte_pruefung"_s, u"2026-03-0"_s + QString::number(i % 9 + 1) + u"T10:00:00"_s}});

  Pruefvorrat vorrat;
  vorrat.bauen(db, db.alle_artikel());
  QCOMPARE(vorrat.preis_auffaellig, anzahl);
  QCOMPARE(vorrat.preis_name, name);
  // The change is a computed double, so it is compared with a small tolerance; the message shows
  // the actual value.
  QVERIFY2(qAbs(vorrat.preis_aenderung - aenderung) < 1e-6, qPrintable(QString::number(vorrat.preis_aenderung)));
  if (!name.isEmpty())
    QCOMPARE(vorrat.preis_zeitpunkt, u"2026-03-0"_s + QString::number(name.mid(1).toInt() % 9 + 1) + u"T10:00:00"_s);
}

void TestErgebnisuebernahme::lesefehler_data() {
  QTest::addColumn<QStringList>("quellen");  // "status|zeit mit preis,zeit ohne preis…" in list order
  QTest::addColumn<int>("anzahl");
  QTest::addColumn<QString>("domain");  // of the one whose last price lies furthest back
  QTest::addColumn<QString>("preis_vom");

  const QString fehler = runner::ZEITUEBERSCHREITUNG;
  // "ok", "neu", "prüfen" and an empty status are not reading errors, so none of these sources
  // counts.
  QTest::newRow("keine fehler") << QStringList{u"ok|"_s, u"neu|"_s, u"prüfen|"_s, u"|"_s} << 0 << QString() << QString();
  // For each failing source its latest price matters: q0 has 10 February and q2 has 20 February,
  // despite an older row. The earlier of these is q0. The second source is older still but reads
  // "ok" and is left out.
  QTest::newRow("der aelteste preis") << QStringList{fehler + u"|2026-02-10T08:00:00"_s,
                                                     u"ok|2026-01-01T08:00:00"_s,
                                                     fehler + u"|2026-02-01T08:00:00,2026-02-20T08:00:00"_s}
                                      << 2 << u"q0.test"_s << u"10.02.2026"_s;
  // Only rows with a price count: a later failed row does not make the reading newer.
  QTest::newRow("zeilen ohne preis zaehlen nicht")
      << QStringList{fehler + u"|2026-02-10T08:00:00,-2026-03-01T08:00:00"_s, fehler + u"|2026-02-15T08:00:00"_s}
      << 2 << u"q0.test"_s << u"10.02.2026"_s;
  // q1 has only a row without a price and q2 has no row at all. Both count as older than any date,
  // the first in the list is named, and the date stays empty.
  QTest::newRow("nie mit preis ist am aeltesten")
      << QStringList{fehler + u"|2026-01-01T08:00:00"_s, u"Seite nicht erreichbar|-2026-01-05T08:00:00"_s,
                     fehler + u"|"_s}
      << 3 << u"q1.test"_s << QString();
}

void TestErgebnisuebernahme::lesefehler() {
  QFETCH(QStringList, quellen);
  QFETCH(int, anzahl);
  QFETCH(QString, domain);
  QFETCH(QString, preis_vom);

  Datenbank& db = *_db;
  for (qsizetype i = 0; i < quellen.size(); ++i) {
    const QString status = quellen[i].section(u'|', 0, 0);
    const qint64 id = fundquelle(db, u"Q"_s + QString::number(i),
                                 {{u"letzter_status"_s, status},
                                  {u"letzte_pruefung"_s, u"2026-03-01T09:00:00"_s}});
    // A leading "-" marks a row without a price: it is cut off the time stamp and a null is
    // stored. "ok|" leaves an empty part, which is skipped, so such a source gets no history.
    for (const QString& zeit : quellen[i].section(u'|', 1).split(u',', Qt::SkipEmptyParts))
      verlaufszeile(db, id, zeit.startsWith(u'-') ? zeit.mid(1) : zeit, zeit.startsWith(u'-') ? Wert() : Wert(9.99));
  }

  Pruefvorrat vorrat;
  vorrat.bauen(db, db.alle_artikel());
  QCOMPARE(vorrat.lesefehler, qint64(anzahl));
  QCOMPARE(vorrat.fehler_domain, domain);
  QCOMPARE(vorrat.fehler_preis_vom, preis_vom);
  // All sources share one query time, so this shows only that it is filled in, not which source it
  // came from.
  if (anzahl > 0) QCOMPARE(vorrat.fehler_zeitpunkt, u"2026-03-01T09:00:00"_s);
}

// Every readable last query counts, ascending, the oldest with its domain; never queried and
// unreadable stamps do not.
void TestErgebnisuebernahme::datenluecke() {
  Datenbank& db = *_db;
  fundquelle(db, u"A"_s, {{u"letzte_pruefung"_s, u"2026-03-02T10:00:00"_s}});
  // B uses a space instead of the "T" and is still readable. E has the same moment, so the two tie
  // for the oldest.
  fundquelle(db, u"B"_s, {{u"letzte_pruefung"_s, u"2026-03-01 10:00:00"_s}});
  // 30 February does not exist, so this stamp cannot be read and must not appear among the
  // queries.
  fundquelle(db, u"C"_s, {{u"letzte_pruefung"_s, u"2026-02-30T10:00:00"_s}});
  fundquelle(db, u"D"_s, {});
  fundquelle(db, u"E"_s, {{u"letzte_pruefung"_s, u"2026-03-01T10:00:00"_s}});

  Pruefvorrat vorrat;
  vorrat.bauen(db, db.alle_artikel());
  // The stamps carry no zone and are read as local time. Computing the expected seconds the same
  // way keeps the test independent of the machine's time zone.
  const auto sekunden = [](const char* stempel) {
    return QDateTime::fromString(QString::fromLatin1(stempel), Qt::ISODate).toSecsSinceEpoch();
  };
  // The equal times of B and E both stay in the list; duplicates are not merged.
  QCOMPARE(vorrat.abfragen, (std::vector<qint64>{sekunden("2026-03-01T10:00:00"), sekunden("2026-03-01T10:00:00"),
                                                 sekunden("2026-03-02T10:00:00")}));
  // Of the two equal oldest, B comes first in the list and is named. Its time stamp is handed on
  // as stored, with the space.
  QCOMPARE(vorrat.aelteste_domain, u"b.test"_s);
  QCOMPARE(vorrat.aelteste_zeitpunkt, u"2026-03-01 10:00:00"_s);

  // An empty list must work too and leave the figures empty, although the store itself still holds
  // sources.
  Pruefvorrat leer;
  leer.bauen(db, {});
  QVERIFY(leer.abfragen.empty());
  QCOMPARE(leer.lesefehler, qint64(0));
}

// Starts the tests with a core application only, so no display is needed. The moc file is included
// afterwards because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestErgebnisuebernahme)
#include "test_ergebnisuebernahme.moc"

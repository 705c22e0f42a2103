/*
 * Tests how Datenbank stores the results of reading a source: single field values, price tiers,
 * repaired selectors and the overall result with its history row. Field values are written first
 * and stay uncommitted; ergebnis_speichern then writes the source and its history and commits both
 * together. The last status decides whether a new value counts as a change, so many tests set up a
 * stored state and apply one read to it. A failed read keeps the last good value and updates the
 * status. The clock is fixed, so stored times can be compared as text.
 */
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

namespace {

// Fills just the three parts the tests vary; the other members of Feld keep their defaults.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  return f;
}

// Keeps null and empty text apart in the joined strings below: "|∅" is an empty text followed by a
// null.
QString oder_null(const Wert& w) { return w.ist_null() ? QStringLiteral("∅") : w.text(); }

// Minute 5 and second 9 have one digit, so the stored text 2026-03-01T14:05:09 also proves the
// padding with zeros.
const QDateTime UHR(QDate(2026, 3, 1), QTime(14, 5, 9));

}  // namespace

// Both _data rows and plain slots get a fresh database from init, so numbers such as W-1 can be
// used again for every row.
class TestDbErgebnisse : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  Datenbank& db() { return *_db; }

  // The number also goes into the url, so sources with different numbers differ in both. Besides
  // the given fields the new source gets a Produktbild field, which is why two fields here lead to
  // three in the counts below.
  qint64 quelle(const QString& nummer, Feldsatz felder = {feld("Preis", ".p", true), feld("Name", "h1")}) {
    Quellangaben a;
    a.eigene_nummer = nummer;
    a.bezeichnung = nummer;
    a.url = QStringLiteral("https://shop.de/") + nummer;
    a.felder = std::move(felder);
    return db().artikel_anlegen(a);
  }
  // The field must exist, as the result is dereferenced. Use it for names that occur once in the
  // source.
  qint64 feld_id(qint64 artikel_id, const QString& name) {
    return *db().con.wert(QStringLiteral("SELECT id FROM feld WHERE artikel_id = ? AND name = ?"), {artikel_id, name})
                .ganz();
  }
  // Reads the row anew on each call; a Zeile taken earlier does not follow later saves.
  Zeile feldzeile(qint64 id) { return *db().con.eine(QStringLiteral("SELECT * FROM feld WHERE id = ?"), {id}); }
  // Sets the state left by an earlier run without a history row, and commits it so that the save
  // under test starts outside a transaction.
  void artikel_setzen(qint64 id, const QString& status, std::optional<double> preis) {
    db().con.ausfuehren(QStringLiteral("UPDATE artikel SET letzter_status = ?, letzter_preis = ? WHERE id = ?"),
                        {status, preis, id});
    db().con.commit();
  }
  // Sorted by id rather than time, because several saves in one test can share the same fixed
  // second.
  Zeile letzter_verlauf(qint64 id) {
    return *db().con.eine(QStringLiteral("SELECT * FROM verlauf WHERE artikel_id = ? ORDER BY id DESC LIMIT 1"), {id});
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    // The clock is process-wide, so cleanup has to release it again for the next test.
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // One read on top of a stored state.
  void feldwert_data() {
    QTest::addColumn<QString>("alt_status");
    QTest::addColumn<QVariant>("alt_wert");  // invalid = null
    QTest::addColumn<QVariant>("alt_zahl");
    QTest::addColumn<QVariant>("neu_wert");
    QTest::addColumn<QVariant>("neu_zahl");
    QTest::addColumn<QString>("neu_status");
    QTest::addColumn<bool>("geaendert");
    QTest::addColumn<QString>("erwartet");  // letzter_wert|letzte_zahl|vorheriger_wert|vorherige_zahl|status

    // A default-constructed QVariant is invalid, which the test turns into null; QVariant("") in
    // contrast becomes an empty text.
    const QVariant n;
    // The first value ever read has nothing to compare with: it is stored, but it is no change and
    // fills no previous value.
    QTest::newRow("erstes ok nach neu") << "neu" << n << n << QVariant("10,00 €") << QVariant(10.0) << "ok"
                                        << false << "10,00 €|10.0|∅|∅|ok";
    // 8 to 10 is not reported, because the last status was a problem. A comparison needs an ok on
    // both sides.
    QTest::newRow("erstes ok nach Problem") << "Selektor fehlt" << QVariant("8,00 €") << QVariant(8.0)
                                            << QVariant("10,00 €") << QVariant(10.0) << "ok" << false
                                            << "10,00 €|10.0|∅|∅|ok";
    // A difference of 0.00005 is no change, yet the new value is stored. The next read is
    // therefore compared with 10.00005, not with 10.0.
    QTest::newRow("innerhalb der Toleranz") << "ok" << QVariant("10,00 €") << QVariant(10.0) << QVariant("10,00005 €")
                                            << QVariant(10.00005) << "ok" << false << "10,00005 €|10.00005|∅|∅|ok";
    // The difference is 0.00995, beyond the tolerance. Text and number of the old value move to
    // the previous columns together.
    QTest::newRow("über der Toleranz") << "ok" << QVariant("10,00005 €") << QVariant(10.00005) << QVariant("10,01 €")
                                       << QVariant(10.01) << "ok" << true
                                       << "10,01 €|10.01|10,00005 €|10.00005|ok";
    // With a number on both sides the numbers decide, so a new way of writing the same price is
    // stored without being reported.
    QTest::newRow("gleiche Zahl, anderer Text") << "ok" << QVariant("10 €") << QVariant(10.0) << QVariant("10,00 EUR")
                                                << QVariant(10.0) << "ok" << false << "10,00 EUR|10.0|∅|∅|ok";
    // Without numbers the texts are compared exactly, including upper and lower case.
    QTest::newRow("Text nur in Großschreibung anders") << "ok" << QVariant("Auf Lager") << n << QVariant("auf Lager")
                                                       << n << "ok" << true << "auf Lager|∅|Auf Lager|∅|ok";
    // One number is missing, so the comparison falls back to the text, which is equal. The stored
    // number is still replaced by null.
    QTest::newRow("Zahl nur auf einer Seite, Text gleich") << "ok" << QVariant("10") << QVariant(10.0)
                                                           << QVariant("10") << n << "ok" << false << "10|∅|∅|∅|ok";
    // Null and empty count as equal in the comparison, but the column then holds the empty text.
    QTest::newRow("null und leer gleich") << "ok" << n << n << QVariant("") << n << "ok" << false << "|∅|∅|∅|ok";
    // Any status but ok leaves value and number alone and replaces the status, so the last good
    // value survives a failed read.
    QTest::newRow("Fehler behält Wert") << "ok" << QVariant("Auf Lager") << n << QVariant("") << n << "Zeitüberschreitung"
                                        << false << "Auf Lager|∅|∅|∅|Zeitüberschreitung";
    // Here the read did bring a value, 99.0, but the status "prüfen" keeps it from replacing 10.0.
    QTest::newRow("prüfen behält Wert") << "ok" << QVariant("10,00 €") << QVariant(10.0) << QVariant("99,00 €")
                                        << QVariant(99.0) << "prüfen" << false << "10,00 €|10.0|∅|∅|prüfen";
  }
  void feldwert() {
    QFETCH(QString, alt_status);
    QFETCH(QVariant, alt_wert);
    QFETCH(QVariant, alt_zahl);
    QFETCH(QVariant, neu_wert);
    QFETCH(QVariant, neu_zahl);
    QFETCH(QString, neu_status);
    // Null must arrive as a null Wert, not as an empty text, or the rows starting from null would
    // test the wrong case.
    auto wert_aus = [](const QVariant& v) { return v.isValid() ? Wert(v.toString()) : Wert(); };
    auto zahl_aus = [](const QVariant& v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };

    const qint64 fid = feld_id(quelle(QStringLiteral("W-1")), QStringLiteral("Preis"));
    // The state is written directly, since combinations such as a problem status with a stored
    // value would otherwise take several saves.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_status = ?, letzter_wert = ?, letzte_zahl = ? WHERE id = ?"),
                        {alt_status, wert_aus(alt_wert), zahl_aus(alt_zahl), fid});
    db().con.commit();

    const std::optional<QString> neu_text =
        neu_wert.isValid() ? std::optional<QString>(neu_wert.toString()) : std::nullopt;
    // QTEST compares with the column of that name in the current data row.
    QTEST(db().feldwert_speichern(fid, neu_text, zahl_aus(neu_zahl), neu_status), "geaendert");
    const Zeile z = feldzeile(fid);
    QStringList bild;
    // The order must match the one given for the column "erwartet".
    for (const char* s : {"letzter_wert", "letzte_zahl", "vorheriger_wert", "vorherige_zahl", "letzter_status"})
      bild << oder_null(z.wert(QString::fromLatin1(s)));
    QTEST(bild.join(QLatin1Char('|')), "erwartet");
  }

  void feldwert_folge_und_transaktion() {
    const qint64 fid = feld_id(quelle(QStringLiteral("W-2")), QStringLiteral("Name"));
    QVERIFY(!db().feldwert_speichern(fid, QStringLiteral("Hammer"), std::nullopt, QStringLiteral("ok")));
    QVERIFY(db().feldwert_speichern(fid, QStringLiteral("Hammer XL"), std::nullopt, QStringLiteral("ok")));
    // The failed read changes the status but keeps "Hammer XL". The ok after it finds a problem
    // status and so reports nothing.
    QVERIFY(!db().feldwert_speichern(fid, std::nullopt, std::nullopt, QStringLiteral("nicht gefunden")));
    QVERIFY(!db().feldwert_speichern(fid, QStringLiteral("Hammer XL"), std::nullopt, QStringLiteral("ok")));
    // Neither of the last two saves touched the previous value, so the step from "Hammer" to
    // "Hammer XL" can still be seen.
    QCOMPARE(feldzeile(fid).text("vorheriger_wert"), QStringLiteral("Hammer"));
    QCOMPARE(feldzeile(fid).text("letzter_wert"), QStringLiteral("Hammer XL"));

    // Nothing was committed: the caller's rollback takes it all back.
    QVERIFY(db().con.in_transaktion());
    db().con.rollback();
    // All four saves are undone, back to the state in which the source was created and committed.
    QVERIFY(feldzeile(fid).ist_null("letzter_wert"));
    QCOMPARE(feldzeile(fid).text("letzter_status"), QStringLiteral("neu"));

    // An unknown field gives false and opens no transaction, so there is nothing for the caller to
    // close.
    QVERIFY(!db().feldwert_speichern(fid + 1000, QStringLiteral("x"), std::nullopt, QStringLiteral("ok")));
    QVERIFY(!db().con.in_transaktion());
  }

  void staffel_ein_preis_schreibt_nichts() {
    const qint64 id = quelle(QStringLiteral("S-1"));
    // A single price is no tier list, and neither is an empty price text, even when two quantities
    // are given.
    QVERIFY(!db().staffelwerte_automatisch_speichern(id, QStringLiteral("12,00 €"), QStringLiteral("1")));
    QVERIFY(!db().staffelwerte_automatisch_speichern(id, QStringLiteral(""), QStringLiteral("1 | 10")));
    // Preis, Name and Produktbild: no tier fields were added.
    QCOMPARE(db().felder(id).size(), size_t(3));
    QVERIFY(!db().con.in_transaktion());
    QVERIFY(!db().staffelwerte_automatisch_speichern(id + 1000, QStringLiteral("12,00 € | 10,50 €"),
                                                     QStringLiteral("1 | 10")));
  }

  void staffel_felder_werden_angehaengt() {
    const qint64 id = quelle(QStringLiteral("S-2"));
    // Blanks around the whole text are removed before storing; the " | " between the tiers stays.
    QVERIFY(db().staffelwerte_automatisch_speichern(id, QStringLiteral("  12,00 € | 10,50 € "), QStringLiteral(" 1 | 10 ")));
    QStringList bild;
    for (const Zeile& z : db().felder(id))
      bild << QStringList{z.text("name"), z.text("selektor"), z.text("selektor_alt"), z.text("ist_preis"),
                          z.text("sortierung"), z.text("letzter_wert"), oder_null(z.wert("letzte_zahl")),
                          z.text("letzter_status")}
                  .join(QLatin1Char('|'));
    // The tier fields continue the sort order at 3 and 4. The number of Staffelpreis is the lowest
    // tier, 10.5, while Staffelmenge has no number and is compared as text.
    QCOMPARE(bild, (QStringList{
                       QStringLiteral("Preis|.p||1|0||∅|neu"),
                       QStringLiteral("Name|h1||0|1||∅|neu"),
                       QStringLiteral("Produktbild|@image|[]|0|2||∅|neu"),
                       QStringLiteral("Staffelpreis|@staffelpreis||1|3|12,00 € | 10,50 €|10.5|ok"),
                       QStringLiteral("Staffelmenge|@staffelmenge||0|4|1 | 10|∅|ok"),
                   }));

    // Same tiers: no change. Another price that is not the lowest: judged on the lowest alone.
    QVERIFY(!db().staffelwerte_automatisch_speichern(id, QStringLiteral("12,00 € | 10,50 €"), QStringLiteral("1 | 10")));
    // The text differs, but the lowest price is 10.5 both times, so this is no change.
    QVERIFY(!db().staffelwerte_automatisch_speichern(id, QStringLiteral("13,00 € | 10,50 €"), QStringLiteral("1 | 10")));
    // The prices are the same; the quantity text going from "1 | 10" to "1 | 20" is enough for
    // true.
    QVERIFY(db().staffelwerte_automatisch_speichern(id, QStringLiteral("13,00 € | 10,50 €"), QStringLiteral("1 | 20")));
    // The lowest price falls from 10.5 to 9.5, which the two checks below find as previous and
    // last number.
    QVERIFY(db().staffelwerte_automatisch_speichern(id, QStringLiteral("13,00 € | 9,50 €"), QStringLiteral("1 | 20")));
    const Zeile preis = feldzeile(feld_id(id, QStringLiteral("Staffelpreis")));
    QCOMPARE(*preis.zahl("letzte_zahl"), 9.5);
    QCOMPARE(*preis.zahl("vorherige_zahl"), 10.5);
    // Five fields after five saves: later calls find the tier fields by name instead of adding new
    // ones.
    QCOMPARE(db().felder(id).size(), size_t(5));
  }

  void staffel_vorhandene_felder_behalten_selektor() {
    // "staffelmenge" in small letters is another name; "Staffelpreis" twice: the last one counts.
    const qint64 id = quelle(QStringLiteral("S-3"), {feld("Staffelpreis", ".erst", true), feld("staffelmenge", ".m"),
                                                     feld("Staffelpreis", ".tier", true)});
    db().staffelwerte_automatisch_speichern(id, QStringLiteral("5,00 € | 4,00 €"), QStringLiteral("1 | 5"));
    QStringList bild;
    for (const Zeile& z : db().felder(id)) bild << z.text("name") + "|" + z.text("selektor") + "|" + z.text("letzter_wert");
    // The field at .tier takes the prices and keeps its selector, the one at .erst stays empty.
    // Since "staffelmenge" does not match, a new Staffelmenge is added at the end, after
    // Produktbild.
    QCOMPARE(bild, (QStringList{QStringLiteral("Staffelpreis|.erst|"), QStringLiteral("staffelmenge|.m|"),
                                QStringLiteral("Staffelpreis|.tier|5,00 € | 4,00 €"),
                                QStringLiteral("Produktbild|@image|"),
                                QStringLiteral("Staffelmenge|@staffelmenge|1 | 5")}));
  }

  // Each row gives the main selector, the list of alternatives and the selector that just matched,
  // then both columns as they must look afterwards. The match becomes the main one, and the old
  // main one moves to the front of the list.
  void selektor_heilen_data() {
    QTest::addColumn<QString>("haupt");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("treffer");
    QTest::addColumn<QString>("haupt_danach");
    QTest::addColumn<QString>("alt_danach");
    // A gives way to C and goes before B, while C leaves the list because it is now the main
    // selector.
    QTest::newRow("C passt") << "A" << "[\"B\",\"C\"]" << "C" << "C" << "[\"A\",\"B\"]";
    // All copies of the match are taken out, not just the first.
    QTest::newRow("Treffer doppelt") << "A" << "[\"C\",\"B\",\"C\"]" << "C" << "C" << "[\"A\",\"B\"]";
    // An empty main selector is not carried over into the list as an entry.
    QTest::newRow("leerer Hauptweg") << "" << "[\"B\",\"C\"]" << "C" << "C" << "[\"B\"]";
    // A is already in the list and must not appear twice after moving to its front.
    QTest::newRow("Hauptweg schon in der Liste") << "A" << "[\"B\",\"A\"]" << "B" << "B" << "[\"A\"]";
    QTest::newRow("keine Liste") << "A" << "" << "B" << "B" << "[\"A\"]";
    // Text that is no JSON array counts as an empty list, so broken data is replaced rather than
    // blocking the repair.
    QTest::newRow("unlesbare Liste") << "A" << "[\"B\"" << "B" << "B" << "[\"A\"]";
    QTest::newRow("Objekt statt Liste") << "A" << "{\"B\":1}" << "B" << "B" << "[\"A\"]";
    QTest::newRow("Umlaute roh") << "ä" << "[\"ü\"]" << "ü" << "ü" << "[\"ä\"]";
    // The main selector matched itself: it stays and is not added to its own alternatives.
    QTest::newRow("Hauptweg selbst") << "A" << "[\"B\"]" << "A" << "A" << "[\"B\"]";
    // The blank after the comma survives, which shows that the list was not even rewritten; the
    // other rows end in compact form.
    QTest::newRow("leerer Treffer ändert nichts") << "A" << "[\"B\", \"C\"]" << " " << "A" << "[\"B\", \"C\"]";
  }
  void selektor_heilen() {
    QFETCH(QString, haupt);
    QFETCH(QString, alt);
    QFETCH(QString, treffer);
    const qint64 fid = feld_id(quelle(QStringLiteral("H-1")), QStringLiteral("Preis"));
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET selektor = ?, selektor_alt = ? WHERE id = ?"), {haupt, alt, fid});
    db().con.commit();
    db().selektor_heilen(fid, treffer);
    // Unlike feldwert_speichern, this call leaves no open transaction for the caller.
    QVERIFY(!db().con.in_transaktion());
    QTEST(feldzeile(fid).text("selektor"), "haupt_danach");
    QTEST(feldzeile(fid).text("selektor_alt"), "alt_danach");
  }

  void selektor_heilen_unbekanntes_feld() {
    quelle(QStringLiteral("H-2"));
    // total_changes() counts the rows changed on this connection since it was opened, so an equal
    // number proves that nothing was written, not even the same values.
    const qint64 vorher = *db().con.wert(QStringLiteral("SELECT total_changes()")).ganz();
    db().selektor_heilen(999999, QStringLiteral(".x"));
    QCOMPARE(*db().con.wert(QStringLiteral("SELECT total_changes()")).ganz(), vorher);
  }

  void alle_feldnamen_nach_kleinster_position() {
    quelle(QStringLiteral("N-1"), {feld("Preis", ".p", true), feld("Grundpreis", ".g", true)});  // Produktbild at 2
    quelle(QStringLiteral("N-2"), {feld("Verfügbarkeit", ".v"), feld("Preis", ".p", true)});      // Produktbild at 2
    quelle(QStringLiteral("N-3"), {feld("Zusatz", ".z"), feld("Produktbild", ".b")});
    // The smallest position of a name over all sources counts: Preis, Verfügbarkeit and Zusatz
    // reach 0, Grundpreis reaches 1. Produktbild stands at 2 in the first two sources but at 1 in
    // the third, so it ranks with Grundpreis.
    QCOMPARE(db().alle_feldnamen(), (QStringList{"Preis", "Verfügbarkeit", "Zusatz", "Grundpreis", "Produktbild"}));
  }

  void ergebnis_erster_preis_nach_neu_data() {
    QTest::addColumn<bool>("feld_geaendert");
    QTest::newRow("ohne Feldänderung") << false;
    QTest::newRow("mit Feldänderung") << true;
  }
  void ergebnis_erster_preis_nach_neu() {
    QFETCH(bool, feld_geaendert);
    const qint64 id = quelle(QStringLiteral("E-1"));
    // The last argument says whether a field of this source has changed. With a first price it
    // alone decides the mark geaendert.
    db().ergebnis_speichern(id, 12.99, QStringLiteral("EUR"), QStringLiteral("12,99 €"), QStringLiteral("ok"), {},
                            feld_geaendert);
    QVERIFY(!db().con.in_transaktion());
    const Quelle q = *db().artikel(id);
    QCOMPARE(*q.zahl("letzter_preis"), 12.99);
    QCOMPARE(q.text("letzte_waehrung"), QStringLiteral("EUR"));
    QCOMPARE(q.text("letzter_rohtext"), QStringLiteral("12,99 €"));
    QCOMPARE(q.text("letzte_pruefung"), QStringLiteral("2026-03-01T14:05:09"));
    QCOMPARE(q.text("letzter_status"), QStringLiteral("ok"));
    // After "neu" there is no earlier price, so the column stays null instead of repeating the
    // first one.
    QVERIFY(q.ist_null("vorheriger_preis"));
    QCOMPARE(*q.ganz("geaendert"), feld_geaendert ? 1 : 0);
  }

  void ergebnis_preisaenderung_data() {
    QTest::addColumn<QString>("alt_status");
    QTest::addColumn<QString>("neu_status");
    QTest::addColumn<double>("neu_preis");
    QTest::addColumn<bool>("geaendert");
    // The same rule as for fields: a difference of 0.00005 is within the tolerance, 0.01 is not.
    QTest::newRow("ok nach ok, Toleranz") << "ok" << "ok" << 10.00005 << false;
    QTest::newRow("ok nach ok, geändert") << "ok" << "ok" << 10.01 << true;
    QTest::newRow("nach Problem") << "Seite nicht erreichbar" << "ok" << 12.0 << false;
    // The price is stored, but a status other than ok makes no comparison, so 10 to 12 is not
    // marked.
    QTest::newRow("anderer Status mit Preis") << "ok" << "importiert" << 12.0 << false;
    QTest::newRow("nach prüfen") << "prüfen" << "ok" << 12.0 << false;
  }
  void ergebnis_preisaenderung() {
    QFETCH(QString, alt_status);
    QFETCH(QString, neu_status);
    QFETCH(double, neu_preis);
    QFETCH(bool, geaendert);
    const qint64 id = quelle(QStringLiteral("E-2"));
    // All rows start from a stored price of 10.0; just the status before it varies.
    artikel_setzen(id, alt_status, 10.0);
    db().ergebnis_speichern(id, neu_preis, QStringLiteral("EUR"), QString(), neu_status);
    const Quelle q = *db().artikel(id);
    QCOMPARE(*q.zahl("letzter_preis"), neu_preis);
    QCOMPARE(q.text("letzter_status"), neu_status);
    QCOMPARE(*q.ganz("geaendert"), geaendert ? 1 : 0);
    // The previous price is filled exactly when a change is marked; otherwise it stays null as in
    // a new source.
    QCOMPARE(q.ist_null("vorheriger_preis"), !geaendert);
    if (geaendert) QCOMPARE(*q.zahl("vorheriger_preis"), 10.0);
  }

  void ergebnis_ohne_preis_behaelt_letzten() {
    const qint64 id = quelle(QStringLiteral("E-3"));
    // After the field flag come the promotion mark, the strike price, the promotion text and the
    // tier mark. All are set, so the next save has something it could wrongly clear.
    db().ergebnis_speichern(id, 20.0, QStringLiteral("EUR"), QStringLiteral("20 €"), QStringLiteral("ok"),
                            {{QStringLiteral("Preis"), QStringLiteral("20 €")}}, false, true, 25.0,
                            QStringLiteral("Sale"), true);
    // One minute later, so the new time of the check can be told from the first one.
    zeit::uhr_weiter(60);
    // Without a price the save updates status and time of the check; price, currency, raw text and
    // the promotion data keep their last known state.
    db().ergebnis_speichern(id, std::nullopt, QString(), QString(), QStringLiteral("prüfen"));
    const Quelle q = *db().artikel(id);
    QCOMPARE(*q.zahl("letzter_preis"), 20.0);
    QCOMPARE(q.text("letzte_waehrung"), QStringLiteral("EUR"));
    QCOMPARE(q.text("letzter_rohtext"), QStringLiteral("20 €"));
    QCOMPARE(q.text("letzter_status"), QStringLiteral("prüfen"));
    QCOMPARE(q.text("letzte_pruefung"), QStringLiteral("2026-03-01T14:06:09"));
    QCOMPARE(*q.ganz("letzte_aktion"), 1);
    QCOMPARE(*q.ganz("letzte_staffel"), 1);
    QCOMPARE(*q.zahl("letzter_streichpreis"), 25.0);
    QCOMPARE(q.text("letzter_aktion_text"), QStringLiteral("Sale"));
    QCOMPARE(*q.ganz("geaendert"), 0);

    const Zeile v = letzter_verlauf(id);
    // The history shows what this read itself brought: no price and no promotion, although the
    // source still shows both.
    QVERIFY(v.ist_null("preis"));
    QCOMPARE(v.text("status"), QStringLiteral("prüfen"));
    QCOMPARE(v.text("zeitpunkt"), QStringLiteral("2026-03-01T14:06:09"));
    // An empty set of values is stored as null, not as an empty JSON object.
    QVERIFY(v.ist_null("werte_json"));
    QCOMPARE(*v.ganz("aktion"), 0);

    // A field change without a price still marks the source; it is never cleared here.
    db().ergebnis_speichern(id, std::nullopt, QString(), QString(), QStringLiteral("Fehler"), {}, true);
    QCOMPARE(*db().artikel(id)->ganz("geaendert"), 1);
    // The status before was "Fehler", so this ok marks nothing new; the 1 comes from the save
    // above and stays.
    db().ergebnis_speichern(id, 20.0, QStringLiteral("EUR"), QString(), QStringLiteral("ok"));
    QCOMPARE(*db().artikel(id)->ganz("geaendert"), 1);
    // Four saves, four history rows: reads without a price are recorded too.
    QCOMPARE(*db().con.wert(QStringLiteral("SELECT COUNT(*) FROM verlauf WHERE artikel_id = ?"), {id}).ganz(), 4);
  }

  void ergebnis_mit_preis_setzt_marken() {
    const qint64 id = quelle(QStringLiteral("E-4"));
    // 75 code points outside the BMP: the cut counts code points, not UTF-16 units.
    QString badge;
    for (int i = 0; i < 75; ++i) badge += QString::fromUtf8("😀");
    db().ergebnis_speichern(id, 9.0, QStringLiteral("EUR"), QStringLiteral("9 €"), QStringLiteral("ok"), {}, false,
                            true, 12.0, badge, true);
    Quelle q = *db().artikel(id);
    QString sechzig;
    for (int i = 0; i < 60; ++i) sechzig += QString::fromUtf8("😀");
    // 60 emoji are 120 UTF-16 units. A cut at 60 units would keep just 30 of them.
    QCOMPARE(q.text("letzter_aktion_text"), sechzig);
    QCOMPARE(*q.ganz("letzte_aktion"), 1);
    QCOMPARE(*q.ganz("letzte_staffel"), 1);
    QCOMPARE(*q.zahl("letzter_streichpreis"), 12.0);
    QCOMPARE(*letzter_verlauf(id).ganz("aktion"), 1);

    // A later price without promotion clears the marks and the strike price.
    db().ergebnis_speichern(id, 9.0, QStringLiteral("EUR"), QStringLiteral("9 €"), QStringLiteral("ok"));
    q = *db().artikel(id);
    QCOMPARE(*q.ganz("letzte_aktion"), 0);
    QCOMPARE(*q.ganz("letzte_staffel"), 0);
    QVERIFY(q.ist_null("letzter_streichpreis"));
    QCOMPARE(q.text("letzter_aktion_text"), QString());
    QCOMPARE(*letzter_verlauf(id).ganz("aktion"), 0);
  }

  void ergebnis_werte_json_in_reihenfolge() {
    const qint64 id = quelle(QStringLiteral("E-5"));
    // The values are passed as pairs in a deliberate order that is not alphabetical; a QJsonObject
    // would sort the keys and fail the comparison below.
    db().ergebnis_speichern(id, 12.99, QStringLiteral("EUR"), QStringLiteral("12,99 €"), QStringLiteral("ok"),
                            {{QStringLiteral("Verfügbarkeit"), QStringLiteral("Auf Lager")},
                             {QStringLiteral("Preis"), QStringLiteral("12,99 €")},
                             {QStringLiteral("Bezeichnung beim Händler"), QStringLiteral("Größe \"XL\"")},
                             {QStringLiteral("Artikelnummer des Händlers"), QString()}});
    const Zeile v = letzter_verlauf(id);
    // Quotation marks are escaped, umlauts and the euro sign stay readable, and an empty value
    // keeps its key.
    QCOMPARE(v.text("werte_json"),
             QStringLiteral("{\"Verfügbarkeit\":\"Auf Lager\",\"Preis\":\"12,99 €\",\"Bezeichnung beim Händler\":"
                            "\"Größe \\\"XL\\\"\",\"Artikelnummer des Händlers\":\"\"}"));
    QCOMPARE(*v.zahl("preis"), 12.99);
    QCOMPARE(v.text("waehrung"), QStringLiteral("EUR"));
    QCOMPARE(v.text("rohtext"), QStringLiteral("12,99 €"));
    QCOMPARE(v.text("status"), QStringLiteral("ok"));
  }

  void ergebnis_schliesst_offene_feldwerte() {
    const qint64 id = quelle(QStringLiteral("E-6"));
    const qint64 fid = feld_id(id, QStringLiteral("Preis"));
    // Leaves a transaction open, which the following save of the result has to take over and
    // commit.
    db().feldwert_speichern(fid, QStringLiteral("5 €"), 5.0, QStringLiteral("ok"));
    db().ergebnis_speichern(id, 5.0, QStringLiteral("EUR"), QStringLiteral("5 €"), QStringLiteral("ok"));
    QVERIFY(!db().con.in_transaktion());
    // Nothing is open any more, so this rollback must not take back the field value.
    db().con.rollback();
    QCOMPARE(feldzeile(fid).text("letzter_wert"), QStringLiteral("5 €"));
  }

  // A run commits once per source: the store writes through a write-ahead log with NORMAL
  // sync (never OFF), and a commit is at once visible to another connection.
  void ergebnis_im_protokoll() {
    QCOMPARE(db().con.wert(QStringLiteral("PRAGMA journal_mode")).text(), QStringLiteral("wal"));
    QCOMPARE(db().con.wert(QStringLiteral("PRAGMA synchronous")).ganz(), std::optional<qint64>(1));
    const qint64 id = quelle("A-1");
    db().ergebnis_speichern(id, 9.99, "EUR", "9,99 €", "ok", {{"Preis", "9,99 €"}});
    QVERIFY(!db().con.in_transaktion());
    // A second connection sees committed data alone, so reading 9.99 there proves the commit more
    // strictly than a query on the first one.
    Verbindung anders;
    anders.oeffnen_nur_lesen(db().pfad);
    QCOMPARE(anders.wert(QStringLiteral("SELECT letzter_preis FROM artikel WHERE id = ?"), {id}).zahl(),
             std::optional<double>(9.99));
  }

  void ergebnis_unbekannte_quelle_meldet_fehler() {
    QVERIFY_THROWS_EXCEPTION(DbFehler, db().ergebnis_speichern(424242, 1.0, QStringLiteral("EUR"), QString(),
                                                               QStringLiteral("ok")));
    // Counted on the same connection, where even an uncommitted row would be visible: the failed
    // save left no history behind.
    QCOMPARE(*db().con.wert(QStringLiteral("SELECT COUNT(*) FROM verlauf")).ganz(), 0);
  }
};

// No display is needed, as this starts a QCoreApplication. The .moc include below supplies the
// code for the Q_OBJECT class in this source file.
QTEST_GUILESS_MAIN(TestDbErgebnisse)
#include "test_db_ergebnisse.moc"

/*
 * Tests how Datenbank creates, changes, resets, lists and deletes sources and their fields, on a
 * store opened anew for each test and each data row. A typical test builds a Quellangaben value
 * with the helpers, passes it to artikel_anlegen, works with the returned id and compares the
 * stored fields as lines of text. Readings from a web page are imitated by UPDATE statements,
 * since nothing here loads a page. Two ideas recur: sources with the same number form a group that
 * shares master data, and a field is recognised by its name and selector together when a field
 * list is replaced.
 */
#include <QTest>
#include <cmath>
#include <memory>

#include "db.h"
#include "unterstuetzung/datenordner.h"

namespace {

// Leaving out the last argument gives a field without a fallback list, which is different from one
// with an empty list. Both cases are told apart when fields are replaced.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false,
          std::optional<QStringList> alt = std::nullopt) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  f.selektor_alt = std::move(alt);
  return f;
}

// The label is built from the number as given, so "U-2" yields "Artikel U-2". Without a field set,
// artikel_anlegen supplies its standard fields.
Quellangaben angaben(const QString& nummer, const QString& url, std::optional<Feldsatz> felder = std::nullopt) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = QStringLiteral("Artikel ") + nummer;
  a.url = url;
  a.felder = std::move(felder);
  return a;
}

// "name|selektor|selektor_alt|ist_preis|sortierung|letzter_wert|letzte_zahl|letzter_status" per field,
// nulls written as "∅" so that null and empty stay apart.
QStringList feldbild(Datenbank& db, qint64 id) {
  // One line per field, in the order in which felder returns them, so a comparison also checks the
  // sorting.
  QStringList aus;
  for (const Zeile& z : db.felder(id)) {
    QStringList teile;
    // The previous value is left out of the picture; tests that care about it count rows by SQL.
    for (const char* spalte : {"name", "selektor", "selektor_alt", "ist_preis", "sortierung", "letzter_wert",
                               "letzte_zahl", "letzter_status"}) {
      const Wert& w = z.wert(QString::fromLatin1(spalte));
      teile << (w.ist_null() ? QStringLiteral("∅") : w.text());
    }
    aus << teile.join(QLatin1Char('|'));
  }
  return aus;
}

// Imitates a finished reading of one field. The previous value gets the text 'alt', so that a
// later replacement can be seen to clear it. Without a number, letzte_zahl becomes null.
void wert_setzen(Datenbank& db, qint64 id, const QString& name, const QString& wert, std::optional<double> zahl) {
  db.con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = ?, letzte_zahl = ?, vorheriger_wert = 'alt', "
                                   "letzter_status = 'ok' WHERE artikel_id = ? AND name = ?"),
                    {wert, zahl, id, name});
  db.con.commit();
}

// Gives -1 if the query yields no integer, so a missing result is never taken for a count of 0.
qint64 zaehlen(Datenbank& db, const QString& sql, const Verbindung::Parameter& p = {}) {
  return db.con.wert(sql, p).ganz().value_or(-1);
}

// Keeps the order of the rows, which the callers compare. The id is read without a check, so each
// row must contain one.
std::vector<qint64> ids_von(const std::vector<Quelle>& zeilen) {
  std::vector<qint64> ids;
  for (const Quelle& z : zeilen) ids.push_back(*z.ganz(QStringLiteral("id")));
  return ids;
}

}  // namespace

// The store and its folder are members that init replaces before each run; ids from one test
// therefore mean nothing in another.
class TestDbQuellen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder, so that it is destroyed before it.
  std::unique_ptr<Datenbank> _db;
  // Requires that init has run; between cleanup and the next init there is no store behind it.
  Datenbank& db() { return *_db; }

 private slots:
  // The folder has to exist before the store opens in it. The clock is not set, as no test in this
  // class compares a time taken from it.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    // The store is closed first, because its files lie in the folder that goes next.
    _db.reset();
    _ordner.reset();
  }

  void anlegen_ohne_felder_gibt_preis_und_produktbild() {
    // Most texts carry blanks at the edges, to show which of them are trimmed on creation.
    Quellangaben a = angaben(QStringLiteral("  A-1 "), QStringLiteral(" https://www.shop.de/p/1 "));
    a.bezeichnung = QStringLiteral("  Schraube ");
    a.bereich = QStringLiteral(" Werkzeug ");
    a.notiz = QStringLiteral("  bleibt wie gegeben ");
    a.ean = QStringLiteral(" 400 ");
    a.felder = Feldsatz{};  // an empty set counts as none
    const qint64 id = db().artikel_anlegen(a);

    // The price field has no selector yet and an empty fallback text; the image field starts with
    // "@image" and an empty JSON list. Both have the status "neu" and nothing read.
    QCOMPARE(feldbild(db(), id), (QStringList{QStringLiteral("Preis|||1|0|∅|∅|neu"),
                                              QStringLiteral("Produktbild|@image|[]|0|1|∅|∅|neu")}));
    const Quelle q = *db().artikel(id);
    QCOMPARE(q.text("eigene_nummer"), QStringLiteral("A-1"));
    QCOMPARE(q.text("bezeichnung"), QStringLiteral("Schraube"));
    QCOMPARE(q.text("url"), QStringLiteral("https://www.shop.de/p/1"));
    QCOMPARE(q.text("bereich"), QStringLiteral("Werkzeug"));
    QCOMPARE(q.text("ean"), QStringLiteral("400"));
    // The note is the one text kept with its blanks.
    QCOMPARE(q.text("notiz"), QStringLiteral("  bleibt wie gegeben "));
    QCOMPARE(q.text("letzter_status"), QStringLiteral("neu"));
    QCOMPARE(*q.ganz("aktiv"), 1);
    // This value and the next were not given: a new source sorts at 0, and its rate follows the
    // automatic rule.
    QCOMPARE(*q.ganz("sortierung"), 0);
    QCOMPARE(*q.ganz("mwst_auto"), 1);
    // A price that was not given stays null and does not turn into 0.
    QVERIFY(q.ist_null("eigener_preis"));
    QVERIFY(!db().con.in_transaktion());
  }

  void anlegen_normalisiert_data() {
    // A QVariant column lets a row say "not given": an invalid one becomes nullopt in the test,
    // while 0.0 stays a real value.
    QTest::addColumn<QVariant>("faktor");
    QTest::addColumn<QString>("vk_basis");
    QTest::addColumn<QString>("quell_basis");
    QTest::addColumn<QVariant>("mwst");
    QTest::addColumn<QString>("profil");
    QTest::addColumn<double>("faktor_erwartet");
    QTest::addColumn<QString>("vk_erwartet");
    QTest::addColumn<QString>("quell_erwartet");
    QTest::addColumn<double>("mwst_erwartet");
    QTest::addColumn<QString>("profil_erwartet");

    // A factor of 0 is replaced by 1. The bases, the rate and the profile are acceptable and must
    // pass unchanged.
    QTest::newRow("faktor 0, Basen gültig") << QVariant(0.0) << "netto" << "netto" << QVariant(7.0) << "Kunde"
                                            << 1.0 << "netto" << "netto" << 7.0 << "Kunde";
    // Missing values get their defaults: factor 1, rate 19 and, for an empty name, the profile
    // "Standard".
    QTest::newRow("faktor null, Satz null") << QVariant() << "brutto" << "brutto" << QVariant() << ""
                                            << 1.0 << "brutto" << "brutto" << 19.0 << "Standard";
    // A rate of 0 is kept and not replaced by 19, unlike a factor of 0. "Netto" with a capital is
    // not recognised, so the bases fall back to "brutto" and "auto".
    QTest::newRow("halber faktor, Großschreibung") << QVariant(0.5) << "Netto" << "Netto" << QVariant(0.0) << "  "
                                                   << 0.5 << "brutto" << "auto" << 0.0 << "Standard";
    // The basis words are not trimmed either: " netto" with a leading blank counts as unknown.
    QTest::newRow("fremde Wörter") << QVariant(2.0) << "" << " netto" << QVariant(19.0) << "Standard"
                                   << 2.0 << "brutto" << "auto" << 19.0 << "Standard";
  }
  void anlegen_normalisiert() {
    QFETCH(QVariant, faktor);
    QFETCH(QString, vk_basis);
    QFETCH(QString, quell_basis);
    QFETCH(QVariant, mwst);
    QFETCH(QString, profil);
    Quellangaben a = angaben(QStringLiteral("N-1"), QStringLiteral("https://shop.de/n"));
    a.faktor = faktor.isValid() ? std::optional<double>(faktor.toDouble()) : std::nullopt;
    a.mwst_satz = mwst.isValid() ? std::optional<double>(mwst.toDouble()) : std::nullopt;
    a.vk_preisbasis = vk_basis;
    a.quell_preisbasis = quell_basis;
    a.browserprofil = profil;
    const Quelle q = *db().artikel(db().artikel_anlegen(a));
    // QTEST compares with the data column named in its second argument. The value is dereferenced,
    // so the column must not be null.
    QTEST(*q.zahl("faktor"), "faktor_erwartet");
    QTEST(q.text("vk_preisbasis"), "vk_erwartet");
    QTEST(q.text("quell_preisbasis"), "quell_erwartet");
    QTEST(*q.zahl("mwst_satz"), "mwst_erwartet");
    QTEST(q.text("browserprofil"), "profil_erwartet");
  }

  void zweite_quelle_uebernimmt_gruppenwerte() {
    // The first source sets the shared data of the group. Nearly all of its values differ from
    // those given for the second one, so it is visible whose value wins.
    Quellangaben erste = angaben(QStringLiteral("G-7"), QStringLiteral("https://a.de/1"));
    erste.bezeichnung = QStringLiteral("Gruppenname");
    erste.eigener_preis = 12.5;
    erste.notiz = QStringLiteral("Gruppennotiz");
    erste.ean = QStringLiteral("111");
    erste.wichtig = true;
    erste.vk_preisbasis = QStringLiteral("netto");
    erste.mwst_satz = 7.0;
    const qint64 id1 = db().artikel_anlegen(erste);

    // Blanks and case don't matter for belonging to a group, so this number joins "G-7".
    Quellangaben zweite = angaben(QStringLiteral(" g-7 "), QStringLiteral("https://b.de/2"));
    zweite.bezeichnung = QStringLiteral("Anderer Name");
    zweite.eigener_preis = 99.0;
    zweite.notiz = QStringLiteral("andere Notiz");
    zweite.ean = QStringLiteral("222");
    zweite.wichtig = false;
    zweite.mwst_satz = 19.0;
    zweite.browserprofil = QStringLiteral("Zweitprofil");
    zweite.faktor = 0.25;
    zweite.quell_preisbasis = QStringLiteral("netto");
    zweite.bild_url = QStringLiteral("https://b.de/bild.jpg");
    const Quelle q = *db().artikel(db().artikel_anlegen(zweite));

    // From here to the rate, the values of the group replace those given for the new source.
    QCOMPARE(q.text("bezeichnung"), QStringLiteral("Gruppenname"));
    QCOMPARE(*q.zahl("eigener_preis"), 12.5);
    QCOMPARE(q.text("notiz"), QStringLiteral("Gruppennotiz"));
    QCOMPARE(q.text("ean"), QStringLiteral("111"));
    QCOMPARE(*q.ganz("wichtig"), 1);
    QCOMPARE(q.text("vk_preisbasis"), QStringLiteral("netto"));
    QCOMPARE(*q.zahl("mwst_satz"), 7.0);
    // Own to the source: address, profile, factor, source basis; the image only while the group has none.
    QCOMPARE(q.text("eigene_nummer"), QStringLiteral("g-7"));
    QCOMPARE(q.text("url"), QStringLiteral("https://b.de/2"));
    QCOMPARE(q.text("browserprofil"), QStringLiteral("Zweitprofil"));
    QCOMPARE(*q.zahl("faktor"), 0.25);
    QCOMPARE(q.text("quell_preisbasis"), QStringLiteral("netto"));
    QCOMPARE(q.text("bild_url"), QStringLiteral("https://b.de/bild.jpg"));

    // By now the group has an image from the second source, so the third takes that one and its
    // own address is dropped.
    Quellangaben dritte = angaben(QStringLiteral("G-7"), QStringLiteral("https://c.de/3"));
    dritte.bild_url = QStringLiteral("https://c.de/eigenes.jpg");
    const Quelle q3 = *db().artikel(db().artikel_anlegen(dritte));
    QCOMPARE(q3.text("bild_url"), QStringLiteral("https://b.de/bild.jpg"));
    // Adding sources must not have written back to the first one.
    QCOMPARE(db().artikel(id1)->text("bezeichnung"), QStringLiteral("Gruppenname"));
  }

  // Whether the group's rate is fixed travels with the rate: a further source of an article
  // with a fixed rate must not fall back to the area's rate.
  void weitere_quelle_behaelt_satzregel_data() {
    // The column "regel" is the expected mwst_auto: 0 for a fixed rate, 1 for one that follows the
    // area.
    QTest::addColumn<bool>("fest");
    QTest::addColumn<qint64>("regel");
    QTest::addColumn<double>("wirksam");
    QTest::newRow("fester satz") << true << qint64(0) << 10.0;
    QTest::newRow("satz nach bereich") << false << qint64(1) << 19.0;
  }
  void weitere_quelle_behaelt_satzregel() {
    QFETCH(bool, fest);
    QFETCH(qint64, regel);
    QFETCH(double, wirksam);
    Quellangaben erste = angaben(QStringLiteral("M-1"), QStringLiteral("https://a.de/1"));
    erste.bereich = QStringLiteral("Werkzeug");
    db().artikel_anlegen(erste);
    // Setting the rate for the whole number fixes it, which switches mwst_auto from 1 to 0.
    if (fest) db().gruppen_stammdaten_teilsetzen(QStringLiteral("M-1"), {{QStringLiteral("mwst_satz"), 10.0}});

    Quellangaben zweite = angaben(QStringLiteral("m-1 "), QStringLiteral("https://b.de/2"));
    // The new source brings 19, which differs from the fixed 10. If the group's rate or its rule
    // were lost on the way, the effective rate would come out wrong.
    zweite.mwst_satz = 19.0;
    const Quelle q = *db().artikel(db().artikel_anlegen(zweite));
    QCOMPARE(q.ganz("mwst_auto").value_or(-1), regel);
    QCOMPARE(db()._mwst_effektiv(q), wirksam);
    // The group as a whole must still report the rule, not just the newly added source.
    QCOMPARE(db().gruppen_stammdaten(QStringLiteral("M-1"))->mwst_auto, int(regel));
  }

  void feld_aus_zeile_data() {
    // Which stored fallback texts count as a list. Anything that is not a JSON array of texts
    // gives no list at all.
    QTest::addColumn<QVariant>("gespeichert");  // invalid = SQL null
    QTest::addColumn<bool>("hat_liste");
    QTest::addColumn<QStringList>("liste");
    QTest::newRow("leer") << QVariant(QString()) << false << QStringList();
    QTest::newRow("null") << QVariant() << false << QStringList();
    // An empty array is a list without entries, not a missing one; has_value must be true for it.
    QTest::newRow("leere Liste") << QVariant(QStringLiteral("[]")) << true << QStringList();
    QTest::newRow("Liste") << QVariant(QStringLiteral("[\"a\", \"ä b\"]")) << true << QStringList{"a", "ä b"};
    // A single entry that is no text discards the whole list, including the valid "a" beside it.
    QTest::newRow("Zahl in Liste") << QVariant(QStringLiteral("[\"a\",1]")) << false << QStringList();
    QTest::newRow("Objekt") << QVariant(QStringLiteral("{\"a\":\"b\"}")) << false << QStringList();
    QTest::newRow("kein JSON") << QVariant(QStringLiteral("div.preis")) << false << QStringList();
  }
  void feld_aus_zeile() {
    QFETCH(QVariant, gespeichert);
    QFETCH(bool, hat_liste);
    QFETCH(QStringList, liste);
    const Wert alt = gespeichert.isValid() ? Wert(gespeichert.toString()) : Wert();
    // Sets up a row by hand with the columns that matter here, so no store is involved in the
    // conversion.
    const Zeile zeile({"id", "name", "selektor", "selektor_alt", "ist_preis", "letzter_wert"},
                      {Wert(5), Wert("Preis"), Wert(".p"), alt, Wert(1), Wert("9,99")});
    const Feld f = Feld::aus_zeile(zeile);
    QCOMPARE(f.name, QStringLiteral("Preis"));
    QCOMPARE(f.selektor, QStringLiteral(".p"));
    QVERIFY(f.ist_preis);
    // The last value read, "9,99", is not taken over: the field describes what to read, not what
    // was found.
    QVERIFY(!f.wert);
    QCOMPARE(f.selektor_alt.has_value(), hat_liste);
    if (hat_liste) QCOMPARE(*f.selektor_alt, liste);
  }

  void felder_ersetzen_behaelt_und_vergisst_werte() {
    // Three fields are given and the image field is added as the fourth, so feldbild returns four
    // lines.
    const qint64 id = db().artikel_anlegen(angaben(
        QStringLiteral("F-1"), QStringLiteral("https://shop.de/f"),
        Feldsatz{feld("Preis", ".preis", true), feld("Verfügbarkeit", ".lager"), feld("Grundpreis", ".gp", true)}));
    wert_setzen(db(), id, QStringLiteral("Preis"), QStringLiteral("9,99 €"), 9.99);
    // A field that is no price has text but no number, which leaves letzte_zahl null.
    wert_setzen(db(), id, QStringLiteral("Verfügbarkeit"), QStringLiteral("Auf Lager"), std::nullopt);
    wert_setzen(db(), id, QStringLiteral("Grundpreis"), QStringLiteral("1,99 €/kg"), 1.99);
    const QStringList vorher = feldbild(db(), id);
    QCOMPARE(vorher.at(0), QStringLiteral("Preis|.preis||1|0|9,99 €|9.99|ok"));

    // The same list again: nothing is lost, the previous value starts empty.
    Feldsatz gleich;
    // Reads the stored rows back into fields, as an editor that saves without changes would do.
    for (const Zeile& z : db().felder(id)) gleich.push_back(Feld::aus_zeile(z));
    db().felder_ersetzen(id, gleich);
    QCOMPARE(feldbild(db(), id), vorher);
    // wert_setzen had filled the previous value of three fields with 'alt', so this shows that the
    // replacement really wrote new rows.
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM feld WHERE artikel_id = ? AND vorheriger_wert IS NOT NULL", {id}), 0);

    // Swapped order keeps both values; a changed selector and a changed name start anew.
    db().felder_ersetzen(id, Feldsatz{feld("Verfügbarkeit", ".lager"), feld("Preis", ".neu", true),
                                      feld("Grundpreis", ".gp", true), feld("Grundpreis (kg)", ".gp", true)});
    // Readings survive where name and selector both match a former row: "Preis" has a new selector
    // and "Grundpreis (kg)" a new name, so these two start empty. Positions follow the new list,
    // and the missing image field is appended at the end.
    QCOMPARE(feldbild(db(), id), (QStringList{
                                     QStringLiteral("Verfügbarkeit|.lager||0|0|Auf Lager|∅|ok"),
                                     QStringLiteral("Preis|.neu||1|1|∅|∅|neu"),
                                     QStringLiteral("Grundpreis|.gp||1|2|1,99 €/kg|1.99|ok"),
                                     QStringLiteral("Grundpreis (kg)|.gp||1|3|∅|∅|neu"),
                                     QStringLiteral("Produktbild|@image|[]|0|4|∅|∅|neu"),
                                 }));

    // An empty list leaves the image field only, with what was read for it.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = 'https://shop.de/b.jpg', letzter_status = 'ok' "
                                       "WHERE artikel_id = ? AND name = 'Produktbild'"),
                        {id});
    // The update above was not committed on its own; the replacement has to see it within the same
    // connection.
    db().felder_ersetzen(id, Feldsatz{});
    QCOMPARE(feldbild(db(), id), QStringList{QStringLiteral("Produktbild|@image|[]|0|0|https://shop.de/b.jpg|∅|ok")});
  }

  void felder_ersetzen_gleiches_paar_spaeteres_zaehlt() {
    // The same name and selector twice, so one new field could inherit from either of two old
    // rows.
    const qint64 id = db().artikel_anlegen(angaben(QStringLiteral("F-2"), QStringLiteral("https://shop.de/f2"),
                                                   Feldsatz{feld("Preis", ".p", true), feld("Preis", ".p", true)}));
    // Gives each row a value made from its position: "Wert 0" and "Wert 1" for the prices. The
    // later one must win.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = 'Wert ' || sortierung, letzter_status = 'ok' "
                                       "WHERE artikel_id = ?"),
                        {id});
    db().con.commit();
    db().felder_ersetzen(id, Feldsatz{feld("Preis", ".p", true)});
    QCOMPARE(feldbild(db(), id).at(0), QStringLiteral("Preis|.p||1|0|Wert 1|∅|ok"));
  }

  void felder_ersetzen_ersatzselektoren_data() {
    // What ends up in selektor_alt depends on the list given, on the old text, and on whether the
    // old row matches at all.
    QTest::addColumn<QString>("gespeichert");  // fallback text of the former row
    QTest::addColumn<bool>("gleicher_selektor");
    QTest::addColumn<QVariant>("liste");       // invalid = none given
    QTest::addColumn<QString>("erwartet");
    // Written as compact JSON, with the umlaut as a character and not as an escape sequence.
    QTest::newRow("Liste mit Umlaut") << "" << true << QVariant(QStringList{"a", "ü"}) << "[\"a\",\"ü\"]";
    // An empty list is an instruction to clear the old one, whereas no list keeps it.
    QTest::newRow("leere Liste") << "[\"x\"]" << true << QVariant(QStringList{}) << "[]";
    QTest::newRow("keine, alter Text bleibt") << "[\"x\", \"y\"]" << true << QVariant() << "[\"x\", \"y\"]";
    // Old text that can't be parsed is carried over unchanged as well; it is copied as text and
    // not decoded and written anew.
    QTest::newRow("keine, unlesbarer alter Text bleibt") << "kaputt" << true << QVariant() << "kaputt";
    // With another selector there is no former row to inherit from, so the old list does not
    // follow.
    QTest::newRow("keine, ohne alte Zeile") << "[\"x\"]" << false << QVariant() << "";
    // The lists are compared by content. If they are equal, the stored text stays, including the
    // blank after the comma.
    QTest::newRow("gleiche Liste behält Schreibweise") << "[\"x\", \"y\"]" << true << QVariant(QStringList{"x", "y"})
                                                      << "[\"x\", \"y\"]";
    // The same entries in another order count as a change, since the order is part of the list,
    // and the new text is compact.
    QTest::newRow("geänderte Liste kompakt") << "[\"x\", \"y\"]" << true << QVariant(QStringList{"y", "x"})
                                             << "[\"y\",\"x\"]";
  }
  void felder_ersetzen_ersatzselektoren() {
    QFETCH(QString, gespeichert);
    QFETCH(bool, gleicher_selektor);
    QFETCH(QVariant, liste);
    const qint64 id = db().artikel_anlegen(
        angaben(QStringLiteral("S-1"), QStringLiteral("https://shop.de/s"), Feldsatz{feld("Preis", ".p", true)}));
    // Written by SQL, so that texts can be stored which a field list would never produce.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET selektor_alt = ? WHERE artikel_id = ? AND name = 'Preis'"),
                        {gespeichert, id});
    db().con.commit();
    // Changing the selector alone is enough to break the match with the old row.
    Feld neu = feld("Preis", gleicher_selektor ? ".p" : ".q", true);
    if (liste.isValid()) neu.selektor_alt = liste.toStringList();
    db().felder_ersetzen(id, Feldsatz{neu});
    QTEST(db().felder(id).at(0).text("selektor_alt"), "erwartet");
  }

  void felder_ersetzen_eigene_zeilen_aendern_nichts() {
    // The set contains its own image field, so none is appended and its selector ".bild" stays.
    const qint64 id = db().artikel_anlegen(angaben(QStringLiteral("S-2"), QStringLiteral("https://shop.de/s2"),
                                                   Feldsatz{feld("Preis", ".p", true, QStringList{".alt", ".ä"}),
                                                            feld("Name", "h1"), feld("Produktbild", ".bild")}));
    // This text reads back as "no list". Saving must nevertheless keep it, as no list means that
    // the old text stays.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET selektor_alt = 'nicht json' WHERE artikel_id = ? AND name = 'Name'"),
                        {id});
    db().con.commit();
    const QStringList vorher = feldbild(db(), id);
    QCOMPARE(vorher.at(0), QStringLiteral("Preis|.p|[\".alt\",\".ä\"]|1|0|∅|∅|neu"));
    // The image field was given without a fallback list and is stored with an empty one, unlike
    // the ordinary field above it in the set.
    QCOMPARE(vorher.at(2), QStringLiteral("Produktbild|.bild|[]|0|2|∅|∅|neu"));
    Feldsatz eigene;
    for (const Zeile& z : db().felder(id)) eigene.push_back(Feld::aus_zeile(z));
    db().felder_ersetzen(id, eigene);
    QCOMPARE(feldbild(db(), id), vorher);
  }

  void felder_ersetzen_ohne_sichern_bleibt_offen() {
    // With false as the last argument the replacement does not commit, so a caller can combine it
    // with other changes.
    const qint64 id = db().artikel_anlegen(
        angaben(QStringLiteral("T-1"), QStringLiteral("https://shop.de/t"), Feldsatz{feld("Preis", ".p", true)}));
    const QStringList vorher = feldbild(db(), id);
    db().felder_ersetzen(id, Feldsatz{feld("Name", "h1")}, false);
    // The transaction has to be open here; otherwise the rollback below would have nothing to take
    // back.
    QVERIFY(db().con.in_transaktion());
    db().con.rollback();
    QCOMPARE(feldbild(db(), id), vorher);
  }

  void alle_artikel_ordnung() {
    // Sources are created out of order and with mixed case in numbers and addresses, so neither
    // insertion nor plain character order gives the expected sequence.
    auto neu = [&](const char* nummer, const char* url) {
      return db().artikel_anlegen(angaben(QString::fromUtf8(nummer), QString::fromUtf8(url)));
    };
    const qint64 b2 = neu("b-1", "https://Z.de/2");
    const qint64 a1 = neu("A-2", "https://y.de/1");
    const qint64 b1 = neu("B-1", "https://a.de/1");
    const qint64 a2 = neu("a-2", "https://X.de/1");
    const qint64 c_gleich1 = neu("c", "https://same.de");
    // Same number and same address as the one before, apart from case. Only the id is left to
    // decide, so the older source comes first.
    const qint64 c_gleich2 = neu("C", "https://SAME.de");
    const qint64 vorn = neu("z-9", "https://z.de");
    // New sources have 0 here, so -1 moves this one to the front although its number sorts last.
    db().artikel_aktualisieren(vorn, std::nullopt, {{QStringLiteral("sortierung"), -1}});
    const std::vector<qint64> erwartet{vorn, a2, a1, b1, b2, c_gleich1, c_gleich2};
    QCOMPARE(ids_von(db().alle_artikel()), erwartet);
  }

  void nummernsuche_data() {
    // The rows serve both searches: the one for a single source and the one for all sources of a
    // number.
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<bool>("ausser_gefundener");
    QTest::addColumn<int>("treffer");  // index of the expected source, -1 = none
    QTest::newRow("genau") << "AB-1" << false << 0;
    QTest::newRow("Groß-/Kleinschreibung und Blanks") << "  ab-1 " << false << 0;
    // Excluding the first source makes the second one the answer, for example when looking for
    // others with the number of a given source.
    QTest::newRow("ohne den ersten") << "ab-1" << true << 1;
    // An empty search text finds nothing, as does one that trimming makes empty.
    QTest::newRow("leer") << "" << false << -1;
    QTest::newRow("nur Blanks") << "   " << false << -1;
    // The whole number has to match; "AB" is a beginning of all three stored numbers and still
    // finds none.
    QTest::newRow("Teil") << "AB" << false << -1;
  }
  void nummernsuche() {
    QFETCH(QString, nummer);
    QFETCH(bool, ausser_gefundener);
    QFETCH(int, treffer);
    const qint64 erste = db().artikel_anlegen(angaben(QStringLiteral("AB-1"), QStringLiteral("https://a.de/1")));
    // Stored as "ab-1", so it has the number of the first source in another spelling.
    const qint64 zweite = db().artikel_anlegen(angaben(QStringLiteral("ab-1 "), QStringLiteral("https://b.de/1")));
    // Must never turn up: its number begins with "AB-1" but is longer.
    db().artikel_anlegen(angaben(QStringLiteral("AB-10"), QStringLiteral("https://c.de/1")));
    const std::vector<qint64> ids{erste, zweite};
    const std::optional<qint64> ausser = ausser_gefundener ? std::optional<qint64>(erste) : std::nullopt;

    const std::optional<Quelle> gefunden = db().artikel_nach_nummer(nummer, ausser);
    QCOMPARE(gefunden.has_value(), treffer >= 0);
    if (gefunden) QCOMPARE(*gefunden->ganz("id"), ids.at(treffer));

    std::vector<qint64> alle;
    // Builds the expected list: both sources, or just the second when the first is excluded, or
    // none.
    if (treffer >= 0) alle.assign(ids.begin() + (ausser ? 1 : 0), ids.end());
    QCOMPARE(ids_von(db().quellen_der_nummer(nummer, ausser)), alle);
  }

  void vorlage_fuer_domain_nimmt_letzte_eingerichtete() {
    // An empty domain gives no template rather than one from any source.
    QVERIFY(!db().vorlage_fuer_domain(QString()));
    db().artikel_anlegen(angaben(QStringLiteral("V-1"), QStringLiteral("https://www.shop.de/1"),
                                 Feldsatz{feld("Preis", ".alt", true, QStringList{".x"})}));
    const qint64 spaeter = db().artikel_anlegen(angaben(QStringLiteral("V-2"), QStringLiteral("https://shop.de/2"),
                                                        Feldsatz{feld("Preis", ".neu", true, QStringList{".y"}),
                                                                 feld("Name", "h1")}));
    // Last in list order, but not set up: only the image field and a blank selector.
    db().artikel_anlegen(angaben(QStringLiteral("V-3"), QStringLiteral("https://m.shop.de/3"),
                                 Feldsatz{feld("Preis", "  ", true), feld("Produktbild", ".bild")}));
    // Comes last of all in the list, but lies on another domain and must not be chosen.
    db().artikel_anlegen(angaben(QStringLiteral("V-4"), QStringLiteral("https://anderer.de/4"),
                                 Feldsatz{feld("Preis", ".fremd", true)}));

    const std::optional<Feldsatz> vorlage = db().vorlage_fuer_domain(QStringLiteral("shop.de"));
    QVERIFY(vorlage);
    // Taken from V-2, the last source with a usable selector. The expected fields are built
    // without fallback lists, although V-2 was created with ".y".
    const Feldsatz erwartet{feld("Preis", ".neu", true), feld("Name", "h1"), feld("Produktbild", "@image")};
    QVERIFY(*vorlage == erwartet);

    // Moving the set-up source to the front makes the other one the last.
    db().artikel_aktualisieren(spaeter, std::nullopt, {{QStringLiteral("sortierung"), -5}});
    // At -5, V-2 stands first in the list, so V-1 is now the last one that is set up. The choice
    // follows the list order, not the ids.
    QCOMPARE(db().vorlage_fuer_domain(QStringLiteral("shop.de"))->at(0).selektor, QStringLiteral(".alt"));
    QVERIFY(!db().vorlage_fuer_domain(QStringLiteral("leer.de")));
  }

  void vorlage_fuer_domain_nur_produktbild_gibt_null() {
    // An image selector alone does not count as set up. The second source has the standard price
    // field with an empty selector, which does not count either.
    db().artikel_anlegen(angaben(QStringLiteral("P-1"), QStringLiteral("https://bild.de/1"),
                                 Feldsatz{feld("Produktbild", ".eigenes-bild")}));
    db().artikel_anlegen(angaben(QStringLiteral("P-2"), QStringLiteral("https://bild.de/2")));
    QVERIFY(!db().vorlage_fuer_domain(QStringLiteral("bild.de")));
  }

  void aktualisieren_nur_erlaubte_spalten() {
    const qint64 id = db().artikel_anlegen(
        angaben(QStringLiteral("U-1"), QStringLiteral("https://shop.de/u"), Feldsatz{feld("Preis", ".p", true)}));
    const qint64 andere = db().artikel_anlegen(angaben(QStringLiteral("U-2"), QStringLiteral("https://shop.de/v")));
    // Column names can't be bound as parameters, so they become part of the statement text;
    // unlisted names have to be dropped first. Of the names here bezeichnung, eigener_preis, aktiv
    // and faktor are accepted.
    db().artikel_aktualisieren(id, std::nullopt,
                               {{QStringLiteral("bezeichnung"), QStringLiteral("  neu  ")},
                                {QStringLiteral("eigener_preis"), Wert()},
                                {QStringLiteral("aktiv"), 0},
                                {QStringLiteral("faktor"), 0.5},
                                {QStringLiteral("letzter_preis"), 1.0},
                                {QStringLiteral("Bezeichnung"), QStringLiteral("falsch geschrieben")},
                                {QStringLiteral("id = 0, url"), QStringLiteral("x")},
                                {QStringLiteral("url = 'x'; DROP TABLE feld; --"), QStringLiteral("x")}});
    QVERIFY(!db().con.in_transaktion());
    const Quelle q = *db().artikel(id);
    QCOMPARE(q.text("bezeichnung"), QStringLiteral("  neu  "));  // as given, unchecked
    QCOMPARE(*q.ganz("aktiv"), 0);
    QCOMPARE(*q.zahl("faktor"), 0.5);
    // letzter_preis is a real column, but it belongs to the readings and can't be set this way.
    QVERIFY(q.ist_null("letzter_preis"));
    // The two keys that contain SQL text had no effect on the address.
    QCOMPARE(q.text("url"), QStringLiteral("https://shop.de/u"));
    // The update must be limited to the given id; another source stays as it was.
    QCOMPARE(db().artikel(andere)->text("bezeichnung"), QStringLiteral("Artikel U-2"));
    // The price and the image field are still there: nullopt for the field set means "leave the
    // fields alone", unlike an empty set.
    QCOMPARE(db().felder(id).size(), size_t(2));

    // Only unknown names and no fields: nothing to write, nothing fails.
    db().artikel_aktualisieren(id, std::nullopt, {{QStringLiteral("unbekannt"), 1}});
    // An empty field set replaces the fields as well.
    db().artikel_aktualisieren(id, Feldsatz{}, {});
    QCOMPARE(feldbild(db(), id), QStringList{QStringLiteral("Produktbild|@image|[]|0|0|∅|∅|neu")});
    QVERIFY(!db().con.in_transaktion());
  }

  void zuruecksetzen_vergisst_gelesenes() {
    const qint64 id = db().artikel_anlegen(
        angaben(QStringLiteral("R-1"), QStringLiteral("https://shop.de/r"), Feldsatz{feld("Preis", ".p", true)}));
    // Gets the same data as the first source and is never reset, so it shows whether the reset
    // stays within its id.
    const qint64 andere = db().artikel_anlegen(
        angaben(QStringLiteral("R-2"), QStringLiteral("https://shop.de/r2"), Feldsatz{feld("Preis", ".p", true)}));
    // Fills every kind of data the reset has to decide about: columns of the source, values of its
    // fields, price history and price record.
    for (const qint64 q : {id, andere}) {
      db().con.ausfuehren(QStringLiteral(
                              "UPDATE artikel SET letzter_preis = 5, letzte_waehrung = 'EUR', letzter_rohtext = '5 €', "
                              "letzte_pruefung = '2026-01-01T10:00:00', vorheriger_preis = 4, letzter_status = 'ok', "
                              "geaendert = 1, letzte_aktion = 1, letzte_staffel = 1, letzter_streichpreis = 6, "
                              "letzter_aktion_text = 'Sale', bild_url = 'https://shop.de/b.jpg' WHERE id = ?"),
                          {q});
      db().con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = '5 €', letzte_zahl = 5, vorheriger_wert = '4 €', "
                                         "vorherige_zahl = 4, letzter_status = 'ok' WHERE artikel_id = ?"),
                          {q});
      db().con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis) VALUES (?, 'x', 5)"), {q});
      db().con.commit();
      Preisbeleg beleg;
      beleg.alter_preis = 4.0;
      beleg.neuer_preis = 5.0;
      // From 4 to 5 is a rise of 1, which is 25 percent of 4.
      beleg.aenderung_prozent = 25.0;
      db().preisbeleg_speichern(q, beleg);
    }

    db().artikel_daten_zuruecksetzen(id);
    QVERIFY(!db().con.in_transaktion());
    const Quelle q = *db().artikel(id);
    // These columns become null again, as before the first reading. The status and the change mark
    // below have start values of their own instead.
    for (const char* spalte : {"letzter_preis", "letzte_waehrung", "letzter_rohtext", "letzte_pruefung",
                               "vorheriger_preis"})
      QVERIFY2(q.ist_null(QString::fromLatin1(spalte)), spalte);
    QCOMPARE(q.text("letzter_status"), QStringLiteral("neu"));
    QCOMPARE(*q.ganz("geaendert"), 0);
    // From here to the image address, the values survive the reset: offer, graduated price,
    // struck-out price and image are not part of what it clears.
    QCOMPARE(*q.ganz("letzte_aktion"), 1);
    QCOMPARE(*q.ganz("letzte_staffel"), 1);
    QCOMPARE(*q.zahl("letzter_streichpreis"), 6.0);
    QCOMPARE(q.text("letzter_aktion_text"), QStringLiteral("Sale"));
    QCOMPARE(q.text("bild_url"), QStringLiteral("https://shop.de/b.jpg"));
    // The fields keep their selectors and flags and lose just what was read, so the next check can
    // start at once.
    QCOMPARE(feldbild(db(), id), (QStringList{QStringLiteral("Preis|.p||1|0|∅|∅|neu"),
                                              QStringLiteral("Produktbild|@image|[]|0|1|∅|∅|neu")}));
    // feldbild does not show the previous values, so they are checked separately.
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM feld WHERE artikel_id = ? AND (vorheriger_wert IS NOT NULL "
                           "OR vorherige_zahl IS NOT NULL)", {id}), 0);
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM verlauf WHERE artikel_id = ?", {id}), 0);
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM preisbeleg WHERE artikel_id = ?", {id}), 0);

    // The other source keeps everything.
    QCOMPARE(db().artikel(andere)->text("letzter_status"), QStringLiteral("ok"));
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM verlauf WHERE artikel_id = ?", {andere}), 1);
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM preisbeleg WHERE artikel_id = ?", {andere}), 1);
    // The 5 was written as an integer and comes back as "5.0", since the column holds
    // floating-point numbers.
    QCOMPARE(feldbild(db(), andere).at(0), QStringLiteral("Preis|.p||1|0|5 €|5.0|ok"));
  }

  void loeschen_entfernt_anhang_und_laesst_nummerndaten() {
    // Both sources have the number L-1, so after the first is deleted the number is still in use.
    const qint64 id = db().artikel_anlegen(angaben(QStringLiteral("L-1"), QStringLiteral("https://shop.de/l")));
    const qint64 andere = db().artikel_anlegen(angaben(QStringLiteral("L-1"), QStringLiteral("https://shop.de/l2")));
    for (const qint64 q : {id, andere}) {
      db().con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis) VALUES (?, 'x', 5)"), {q});
      db().con.commit();
      Preisbeleg beleg;
      beleg.alter_preis = 4.0;
      beleg.neuer_preis = 5.0;
      beleg.aenderung_prozent = 25.0;
      db().preisbeleg_speichern(q, beleg);
    }
    // These three tables refer to the number and not to a source id. Their rows have to outlive
    // the deletion of one source.
    db().con.ausfuehren(QStringLiteral("INSERT INTO eigene_staffel (eigene_nummer, ab_menge, preis) VALUES ('L-1', 5, 1.5)"));
    db().con.ausfuehren(QStringLiteral("INSERT INTO vk_verlauf (eigene_nummer, zeitpunkt, vk) VALUES ('L-1', 'x', 2)"));
    // The decision even names the address of the source that is deleted, and must stay
    // nevertheless.
    db().con.ausfuehren(QStringLiteral("INSERT INTO match_entscheidung (eigene_nummer, domain, url, entscheidung) "
                                       "VALUES ('L-1', 'shop.de', 'https://shop.de/l', 'bestaetigt')"));
    db().con.commit();

    db().artikel_loeschen(id);
    QVERIFY(!db().con.in_transaktion());
    QVERIFY(!db().artikel(id));
    QCOMPARE(db().anzahl_artikel(), 1);
    for (const char* tabelle : {"feld", "verlauf", "preisbeleg"}) {
      // A table name can't be a bound parameter, so it is put into the text; the names come from
      // the fixed list above.
      QCOMPARE(zaehlen(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE artikel_id = ?").arg(tabelle), {id}), 0);
      // The rows of the other source must remain, otherwise an unrestricted delete would pass the
      // check before it.
      QVERIFY2(zaehlen(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE artikel_id = ?").arg(tabelle), {andere}) > 0,
               tabelle);
    }
    // One row was inserted into each, and exactly one has to be left.
    for (const char* tabelle : {"eigene_staffel", "vk_verlauf", "match_entscheidung"})
      QVERIFY2(zaehlen(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabelle)) == 1, tabelle);
  }

  void felder_kurz() {
    // Two field names that differ in case alone, to show that names are matched exactly.
    const qint64 a = db().artikel_anlegen(angaben(QStringLiteral("K-1"), QStringLiteral("https://shop.de/k"),
                                                  Feldsatz{feld("Verfügbarkeit", ".v"), feld("Staffelpreis", ".s", true),
                                                           feld("staffelpreis", ".t", true)}));
    const qint64 b = db().artikel_anlegen(angaben(QStringLiteral("K-2"), QStringLiteral("https://shop.de/k2"),
                                                  Feldsatz{feld("Verfügbarkeit", ".v"), feld("Staffelpreis", ".s", true)}));
    wert_setzen(db(), a, QStringLiteral("Verfügbarkeit"), QStringLiteral("Auf Lager"), std::nullopt);
    wert_setzen(db(), a, QStringLiteral("Staffelpreis"), QStringLiteral("9 €"), 9.0);
    wert_setzen(db(), a, QStringLiteral("staffelpreis"), QStringLiteral("falsche Schreibweise"), 1.0);
    // An empty reading counts as no value. The other field of this source was never read, so the
    // whole source must be missing from the result.
    wert_setzen(db(), b, QStringLiteral("Verfügbarkeit"), QString(), std::nullopt);  // read empty

    // Without names there is nothing to ask for, and the result is empty rather than holding all
    // fields.
    QVERIFY(db()._felder_kurz({}).empty());
    const auto kurz = db()._felder_kurz({QStringLiteral("Verfügbarkeit"), QStringLiteral("Staffelpreis")});
    // Source id to field name to text. The lower-case "staffelpreis" is absent, and so is the
    // second source.
    const std::map<qint64, std::map<QString, QString>> erwartet{
        {a, {{QStringLiteral("Verfügbarkeit"), QStringLiteral("Auf Lager")}, {QStringLiteral("Staffelpreis"), QStringLiteral("9 €")}}}};
    QVERIFY(kurz == erwartet);
  }

  void wert_mit_standard() {
    // The default steps in for a null and for a missing column alike; a value that is present
    // wins. Without a given default the result is null.
    const Zeile zeile({"a", "b"}, {Wert(3), Wert()});
    QCOMPARE(Datenbank::_wert(zeile, "a", Wert(7)), Wert(3));
    QCOMPARE(Datenbank::_wert(zeile, "b", Wert(7)), Wert(7));
    QCOMPARE(Datenbank::_wert(zeile, "fehlt", Wert("x")), Wert("x"));
    QVERIFY(Datenbank::_wert(zeile, "fehlt").ist_null());
  }

  void unbekannte_ids_aendern_nichts() {
    const qint64 id = db().artikel_anlegen(angaben(QStringLiteral("X-1"), QStringLiteral("https://shop.de/x")));
    const QStringList vorher = feldbild(db(), id);
    // There is a single source in the store, so this id belongs to none.
    const qint64 fremd = id + 100;
    QVERIFY(!db().artikel(fremd));
    QVERIFY(db().felder(fremd).empty());
    // Must not create field rows for a source that does not exist, even though a complete field is
    // given.
    db().felder_ersetzen(fremd, Feldsatz{feld("Preis", ".p", true)});
    db().artikel_aktualisieren(fremd, Feldsatz{}, {{QStringLiteral("bezeichnung"), QStringLiteral("x")}});
    db().artikel_daten_zuruecksetzen(fremd);
    db().artikel_loeschen(fremd);
    // Calls that change nothing must not leave a transaction open either.
    QVERIFY(!db().con.in_transaktion());
    // The price and the image field of the one real source; any more would be rows without an
    // owner.
    QCOMPARE(zaehlen(db(), "SELECT COUNT(*) FROM feld"), 2);
    QCOMPARE(feldbild(db(), id), vorher);
    QCOMPARE(db().anzahl_artikel(), 1);
  }
};

// The main function uses a QCoreApplication and needs no display. The moc output follows it, as
// the class with Q_OBJECT has no header of its own.
QTEST_GUILESS_MAIN(TestDbQuellen)
#include "test_db_quellen.moc"

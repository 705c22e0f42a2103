/*
 * Tests how the store is opened, upgraded, repaired and closed, working on real SQLite files in a
 * folder set up anew for each test. Most scenarios first write a file, either with plain SQL
 * through datei_bauen or through a Datenbank in an inner scope, then open it once more and look at
 * the result with queries on db.con. A Datenbank made without a path finds its file in the data
 * folder, one made with a path opens exactly that file. Rows written through db.con need a
 * commit() before the scope ends, because closing drops what is still uncommitted. The expected
 * counts, such as 46 settings and 143 dictionary rows, are tied to the built-in lists, so a change
 * to those lists has to be followed here.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "matcher.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

// Lets a Wert travel inside a QVariant, which addColumn<Wert> and QFETCH need in
// einstellung_setzen_textform. The macro specialises a Qt template and therefore has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Wert)

namespace {

// The number behind art() is used as an index into the names, so their order must match the order
// of the enumerators, and a new kind needs a name here too.
QString art_von(const Wert& w) {
  static const char* namen[] = {"null", "ganz", "zahl", "text", "blob"};
  return QString::fromLatin1(namen[int(w.art())]);
}

// The whole file as text: schema, then every row of every table with each value's kind,
// so that any change between two openings shows up.
QStringList abzug(Verbindung& con) {
  QStringList zeilen;
  // Table names are gathered while the schema is listed, and the rows are read in a second pass,
  // so the dump starts with the complete schema.
  QStringList tabellen;
  // The planner statistics that closing refreshes are no data of the program.
  for (const Zeile& z :
       con.abfragen(u"SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%' ORDER BY name"_s)) {
    zeilen << z.text(u"type"_s) + u' ' + z.text(u"name"_s) + u' ' + z.text(u"sql"_s);
    // Indexes contribute just their schema line. SQLite's own sqlite_sequence is not filtered out,
    // so an id counter that moved between two openings shows up as a difference as well.
    if (z.text(u"type"_s) == u"table"_s) tabellen << z.text(u"name"_s);
  }
  // Sorting by rowid gives the rows a fixed order, without which two dumps of equal data could
  // differ. A table declared WITHOUT ROWID would make this query fail.
  for (const QString& tabelle : tabellen)
    for (const Zeile& z : con.abfragen(u"SELECT * FROM "_s + tabelle + u" ORDER BY rowid"_s)) {
      QStringList teile{tabelle};
      // The kind in front keeps apart values that read alike: the integer 1 becomes "ganz:1", the
      // text '1' becomes "text:1".
      for (const Wert& w : z.werte()) teile << art_von(w) + u':' + w.text();
      zeilen << teile.join(u'|');
    }
  return zeilen;
}

// Returns the names in order of creation, since sqlite_master is sorted by rowid; the lists
// compared with it therefore fix that order too. The LIKE pattern drops SQLite's internal objects,
// such as sqlite_sequence and the automatic indexes behind UNIQUE and PRIMARY KEY.
QStringList namen(Verbindung& con, const QString& art) {
  QStringList ergebnis;
  for (const Zeile& z : con.abfragen(
           u"SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s, {art}))
    ergebnis << z.text(u"name"_s);
  return ergebnis;
}

// Falls back to -1 when the result holds no integer. A count cannot be negative, so such a result
// fails a comparison instead of passing as 0.
qint64 zahl(Verbindung& con, const QString& sql, const Verbindung::Parameter& parameter = {}) {
  return con.wert(sql, parameter).ganz().value_or(-1);
}

// Builds a file from SQL, as an earlier version would have left it.
void datei_bauen(const QString& pfad, const QString& sql) {
  // A bare Verbindung adds nothing of its own, so the file holds just what the SQL creates,
  // without the tables, seeds and repairs that opening a Datenbank brings along.
  Verbindung con(pfad);
  con.skript(sql);
  con.commit();
}

// The fields of a source as "name|selektor|ist_preis|sortierung|letzter_wert|letzter_status".
QStringList felder_von(Verbindung& con, qint64 artikel_id) {
  // Fields with equal sortierung are ordered by id, which keeps the list stable for comparison.
  QStringList ergebnis;
  for (const Zeile& z :
       con.abfragen(u"SELECT name, selektor, ist_preis, sortierung, letzter_wert, letzter_status FROM feld "
                    "WHERE artikel_id = ? ORDER BY sortierung, id"_s,
                    {artikel_id})) {
    QStringList teile;
    // NULL is spelled out because an empty string would otherwise look the same; a field without a
    // last value reads "Preis|.preis|1|0|NULL|neu".
    for (const Wert& w : z.werte()) teile << (w.ist_null() ? u"NULL"_s : w.text());
    ergebnis << teile.join(u'|');
  }
  return ergebnis;
}

// Has 12 of the 36 columns that artikel ends up with, so opening a file built from it must add 24.
// The text ends with a semicolon, which lets the callers append further statements directly.
const QString ALTES_ARTIKEL =
    u"CREATE TABLE artikel (id INTEGER PRIMARY KEY AUTOINCREMENT, eigene_nummer TEXT NOT NULL, "
    "bezeichnung TEXT DEFAULT '', url TEXT NOT NULL, selektor TEXT DEFAULT '', warte_ms INTEGER DEFAULT 0, "
    "letzter_preis REAL, letzte_waehrung TEXT, letzter_rohtext TEXT, letzte_pruefung TEXT, "
    "letzter_status TEXT DEFAULT 'neu', sortierung INTEGER DEFAULT 0);"_s;

}  // namespace

// Qt Test calls each private slot as a test of its own. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row, with init() before and cleanup() after
// every run.
class TestDbOeffnen : public QObject {
  Q_OBJECT

 private:
  // Replaced for each run, so no test sees the files of another. The Datenbank objects are locals
  // of the test functions and are already destroyed when cleanup() lets go of the folder.
  std::unique_ptr<TestDatenordner> _ordner;

  // Where a Datenbank without a path keeps its file. Tests that want an existing file to be found
  // there must build it in this folder; the others place theirs under wurzel() and pass the path.
  QString datenordner() const { return _ordner->appdata() + u"/Lumeranthe"_s; }

 private slots:
  void init() { _ordner = std::make_unique<TestDatenordner>(); }
  void cleanup() {
    // A failed QCOMPARE leaves the test function early, but cleanup() still runs. Releasing the
    // clock here rather than at the end of the test keeps a set time from leaking into the next
    // one.
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // --- a new file ---------------------------------------------------------------------------

  void leerer_ordner_legt_datei_an() {
    Datenbank db;
    QCOMPARE(db.pfad, datenordner() + u"/lumeranthe.db"_s);
    QVERIFY(QFile::exists(db.pfad));
    // The order counts: namen() lists tables as they were created, so a table inserted in the
    // middle of the schema belongs at the same place in this list.
    QCOMPARE(namen(db.con, u"table"_s),
             (QStringList{u"artikel"_s, u"feld"_s, u"browserprofil"_s, u"abkuerzung"_s, u"shop_suche"_s,
                          u"match_entscheidung"_s, u"shop_vorlage"_s, u"vorlage_variante"_s, u"verlauf"_s,
                          u"vk_verlauf"_s, u"eigene_staffel"_s, u"preisbeleg"_s, u"einstellungen"_s}));
    QCOMPARE(namen(db.con, u"index"_s),
             (QStringList{u"idx_feld_artikel"_s, u"idx_feld_name"_s, u"idx_variante_domain"_s, u"idx_verlauf_artikel"_s,
                          u"idx_verlauf_artikel_zeit"_s, u"idx_vk_verlauf_nummer"_s, u"idx_eigene_staffel_nummer"_s,
                          u"idx_preisbeleg_artikel"_s}));
    // The direction of an index column appears in neither its name nor the list above, so the
    // stored statement itself is searched for it.
    QVERIFY(db.con.wert(u"SELECT sql FROM sqlite_master WHERE name = 'idx_preisbeleg_artikel'"_s)
                .text()
                .contains(u"zeitpunkt DESC"_s));

    const auto profil = db.con.eine(u"SELECT * FROM browserprofil"_s);
    QVERIFY(profil);
    // Counting rules out a second profile beside the one read above.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM browserprofil"_s), 1);
    QCOMPARE(profil->text(u"name"_s), u"Standard"_s);
    QCOMPARE(profil->text(u"ordner"_s), u"browser"_s);
    QCOMPARE(profil->text(u"beschreibung"_s), u"Ursprüngliche Anmeldungen und Marktauswahl"_s);
    QVERIFY(zeit::lesen(profil->text(u"angelegt_am"_s)));

    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung WHERE art = 'abkuerzung' AND eigen = 0"_s), 125);
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung WHERE art = 'synonym' AND eigen = 0"_s), 18);
    // 125 abbreviations and 18 synonyms make 143, so the total proves that there is no row of
    // another art and none marked as the user's own.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung"_s), 143);
    QCOMPARE(db.wiederhergestellte_preise, 0);
    QCOMPARE(db.wiederhergestellte_feldwerte, 0);
    // A transaction left open by the seeding would keep the file locked against other writers and
    // lose the seeds on closing.
    QVERIFY(!db.con.in_transaktion());
  }

  // Compares the seeded rows with the built-in list position by position. Reading by rowid yields
  // the order of insertion, so a list seeded in another order fails even when all values are
  // right.
  void einstellungen_in_reihenfolge_geseedet() {
    Datenbank db;
    const auto zeilen = db.con.abfragen(u"SELECT schluessel, wert FROM einstellungen ORDER BY rowid"_s);
    QCOMPARE(int(zeilen.size()), 46);
    const auto& standard = db::STANDARD_EINSTELLUNGEN();
    // Both sizes are pinned before the loop, which uses one index for both lists.
    QCOMPARE(int(standard.size()), 46);
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
      QCOMPARE(zeilen[i].text(u"schluessel"_s), standard[i].first);
      QCOMPARE(zeilen[i].text(u"wert"_s), standard[i].second);
    }
    // A few values whose exact text other modules rely on.
    const std::pair<QString, QString> stichproben[] = {{u"warte_ms"_s, u"2500"_s},
                                                       {u"csv_trenner"_s, u";"_s},
                                                       {u"zeitplan_uhrzeit"_s, u"06:00"_s},
                                                       {u"mail_schwelle"_s, u"5.0"_s},
                                                       {u"mail_port"_s, u"587"_s},
                                                       {u"haendler_praxistests"_s, u"[]"_s},
                                                       {u"user_agent"_s, u""_s},
                                                       {u"preisbeleg_speicher_mb"_s, u"250"_s}};
    // The fallback "?" differs from each expected value, including the empty user_agent, so a
    // missing row cannot pass for a stored one.
    for (const auto& [schluessel, wert] : stichproben) QCOMPARE(db.einstellung(schluessel, u"?"_s), wert);
    QCOMPARE(standard.front().first, u"warte_ms"_s);
    QCOMPARE(standard.back().first, u"preisbeleg_speicher_mb"_s);
  }

  void schema_standardwerte_und_schluessel() {
    Datenbank db;
    db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, url) VALUES ('A1', 'https://shop.test/a')"_s);
    const auto a = db.con.eine(u"SELECT * FROM artikel"_s);
    QVERIFY(a);
    // Wert() stands for NULL and u"" for an empty text: letzter_preis starts out unknown, whereas
    // selektor starts out empty.
    const std::pair<QString, Wert> erwartet[] = {{u"bezeichnung"_s, u""_s},
                                                 {u"browserprofil"_s, u"Standard"_s},
                                                 {u"selektor"_s, u""_s},
                                                 {u"warte_ms"_s, 0},
                                                 {u"letzter_preis"_s, Wert()},
                                                 {u"letzter_status"_s, u"neu"_s},
                                                 {u"geaendert"_s, 0},
                                                 {u"vk_preisbasis"_s, u"brutto"_s},
                                                 {u"mwst_satz"_s, 19.0},
                                                 {u"mwst_auto"_s, 1},
                                                 {u"faktor"_s, 1.0},
                                                 {u"quell_preisbasis"_s, u"auto"_s},
                                                 {u"letzter_aktion_text"_s, u""_s},
                                                 {u"aktiv"_s, 1},
                                                 {u"sortierung"_s, 0}};
    for (const auto& [spalte, wert] : erwartet) {
      // QVERIFY2 builds the message from column, kind and value, because inside the loop a plain
      // failure would not tell which default is wrong.
      QVERIFY2(a->wert(spalte) == wert,
               qPrintable(spalte + u": "_s + art_von(a->wert(spalte)) + u' ' + a->text(spalte)));
    }
    QCOMPARE(db.con.tabellen_spalten(u"artikel"_s).size(), 36);
    QCOMPARE(db.con.tabellen_spalten(u"shop_suche"_s).size(), 15);

    // Ids of deleted rows are never handed out again.
    const qint64 erste = db.con.letzte_id();
    // Emptying the table is what makes this a test of AUTOINCREMENT. Without that keyword SQLite
    // picks the highest existing id plus one, so A2 would get id 1 again; with it, A2 gets 2.
    db.con.ausfuehren(u"DELETE FROM artikel"_s);
    db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, url) VALUES ('A2', 'https://shop.test/b')"_s);
    QVERIFY(db.con.letzte_id() > erste);

    // Fields, history and evidence go with their source.
    const qint64 id = db.con.letzte_id();
    db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name) VALUES (?, 'Preis')"_s, {id});
    db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt) VALUES (?, '2026-01-01T00:00:00')"_s, {id});
    db.con.ausfuehren(
        u"INSERT INTO preisbeleg (artikel_id, zeitpunkt, alter_preis, neuer_preis, aenderung_prozent) "
        "VALUES (?, '2026-01-01T00:00:00', 1, 2, 100)"_s,
        {id});
    // SQLite ignores foreign keys unless they are switched on for the connection. This delete and
    // the refused insert below thus check the setting of db.con as well as the schema.
    db.con.ausfuehren(u"DELETE FROM artikel WHERE id = ?"_s, {id});
    // Counts are not negative, so the sum is 0 just when all three tables are empty.
    QCOMPARE(zahl(db.con,
                  u"SELECT (SELECT count(*) FROM feld) + (SELECT count(*) FROM verlauf) + "
                  "(SELECT count(*) FROM preisbeleg)"_s),
             0);
    // A field of a source that does not exist is refused.
    QVERIFY_THROWS_EXCEPTION(DbFehler, db.con.ausfuehren(u"INSERT INTO feld (artikel_id, name) VALUES (999, 'x')"_s));
    // Nothing in this test has been committed, so the rollback discards all of its rows, not just
    // the refused insert.
    db.con.rollback();
  }

  // --- opening again ------------------------------------------------------------------------

  void erneutes_oeffnen_aendert_nichts() {
    // A fixed clock makes the creation time of the profile predictable, and moving it on before
    // each later opening exposes any timestamp that opening writes anew.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    QString pfad;
    {
      Datenbank db;
      pfad = db.pfad;
      // Three sources without any field rows: one with blanks around its image address, one with
      // nothing but blanks, one with a selector and no image. They are added after the opening, so
      // the repair first meets them at the next one.
      db.con.skript(
          u"INSERT INTO artikel (eigene_nummer, url, bild_url) VALUES ('A1', 'https://a.test/1', ' "
          u"https://a.test/b.jpg ');"
          "INSERT INTO artikel (eigene_nummer, url, bild_url) VALUES ('A2', 'https://a.test/2', '   ');"
          "INSERT INTO artikel (eigene_nummer, url, selektor) VALUES ('A3', 'https://a.test/3', '.preis');"
          "INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES ('xx', 'abkuerzung', 'extra', 1);"_s);
      db.con.commit();
      db.einstellung_setzen(u"zeitplan_aktiv"_s, u"1"_s);
    }
    QStringList erster;
    zeit::uhr_weiter(3600);
    {
      Datenbank db;
      // The dump is taken after the second opening, because that one still has work to do: it
      // creates the missing fields. From then on nothing may change.
      erster = abzug(db.con);
      // Every source has exactly one image field after the first repair.
      QCOMPARE(zahl(db.con, u"SELECT count(*) FROM feld WHERE name = 'Produktbild'"_s), 3);
      // The address is taken over without its surrounding blanks and the field counts as "ok". For
      // source 2, whose address is all blanks, the value stays NULL and the status "neu".
      QCOMPARE(felder_von(db.con, 1), QStringList{u"Produktbild|@image|0|0|https://a.test/b.jpg|ok"_s});
      QCOMPARE(felder_von(db.con, 2), QStringList{u"Produktbild|@image|0|0|NULL|neu"_s});
      // The source's own selector becomes a price field at position 0, and the image field follows
      // at position 1.
      QCOMPARE(felder_von(db.con, 3),
               (QStringList{u"Preis|.preis|1|0|NULL|neu"_s, u"Produktbild|@image|0|1|NULL|neu"_s}));
    }
    zeit::uhr_weiter(3600);
    Datenbank db(pfad);
    QCOMPARE(abzug(db.con), erster);
    QCOMPARE(db.einstellung(u"zeitplan_aktiv"_s), u"1"_s);
    // Still the time of the very first opening, although the clock moved on twice, so the profile
    // was not seeded again.
    QCOMPARE(db.con.wert(u"SELECT angelegt_am FROM browserprofil"_s).text(), u"2026-03-01T14:05:09"_s);
  }

  // --- older files --------------------------------------------------------------------------

  void fruehste_form_bekommt_preis_und_bildfeld() {
    // SQLite creates a missing file but not a missing folder, so the folder must exist before
    // datei_bauen runs.
    QDir().mkpath(datenordner());
    const QString pfad = datenordner() + u"/lumeranthe.db"_s;
    // The file has neither a feld nor a browserprofil table. The fields expected below must
    // therefore be derived from the selektor column of artikel alone.
    datei_bauen(pfad,
                ALTES_ARTIKEL +
                    u"CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
                    "zeitpunkt TEXT NOT NULL, preis REAL, waehrung TEXT, rohtext TEXT, status TEXT);"
                    "CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
                    "INSERT INTO einstellungen VALUES ('pruefung_aktiv', '0');"
                    "INSERT INTO artikel (eigene_nummer, url, selektor) VALUES ('A1', 'https://a.test/1', '.preis');"
                    "INSERT INTO artikel (eigene_nummer, url) VALUES ('A2', 'https://a.test/2');"_s);
    Datenbank db;
    QCOMPARE(db.pfad, pfad);
    QCOMPARE(felder_von(db.con, 1),
             (QStringList{u"Preis|.preis|1|0|NULL|neu"_s, u"Produktbild|@image|0|1|NULL|neu"_s}));
    QCOMPARE(felder_von(db.con, 2), QStringList{u"Produktbild|@image|0|0|NULL|neu"_s});
    // The file now has every column of the schema, with the schema's defaults in old rows.
    QCOMPARE(db.con.tabellen_spalten(u"artikel"_s).size(), 36);
    // The old table had 7 columns, so two were added.
    QCOMPARE(db.con.tabellen_spalten(u"verlauf"_s).size(), 9);
    const auto a = db.con.eine(u"SELECT * FROM artikel WHERE id = 1"_s);
    QCOMPARE(a->text(u"browserprofil"_s), u"Standard"_s);
    QCOMPARE(a->wert(u"mwst_satz"_s), Wert(19.0));
    QCOMPARE(a->wert(u"aktiv"_s), Wert(1));
    QCOMPARE(db.einstellung(u"pruefung_aktiv"_s), u"0"_s);
    // The stored pruefung_aktiv is one of the 46, so seeding added the 45 missing keys and left
    // the existing row alone.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM einstellungen"_s), 46);
  }

  // Each table of an older form gains every column it lacks, with type and default as a new
  // file has them.
  void aeltere_tabelle_wird_ergaenzt_data() {
    // The statements in the sql column carry no closing semicolon, since the test adds it. An
    // empty zeile means that no old row is written and the check of defaults is skipped.
    QTest::addColumn<QString>("tabelle");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("zeile");  // a row written into the old table beforehand
    QTest::newRow("shop_suche ohne Marke, Nummer, Zeit")
        << u"shop_suche"_s
        << u"CREATE TABLE shop_suche (domain TEXT PRIMARY KEY, such_url TEXT NOT NULL, "
           "treffer_selektor TEXT DEFAULT '', titel_selektor TEXT DEFAULT '', preis_selektor TEXT DEFAULT '', "
           "link_selektor TEXT DEFAULT '')"_s
        << u"INSERT INTO shop_suche (domain, such_url) VALUES ('a.test', 'https://a.test/?q={suche}')"_s;
    QTest::newRow("shop_suche der ersten Form")
        << u"shop_suche"_s << u"CREATE TABLE shop_suche (domain TEXT PRIMARY KEY, such_url TEXT NOT NULL)"_s
        << QString();
    QTest::newRow("feld ohne Ausweichwege")
        << u"feld"_s
        << u"CREATE TABLE feld (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
           "name TEXT NOT NULL, selektor TEXT DEFAULT '', ist_preis INTEGER DEFAULT 0, letzter_wert TEXT)"_s
        << QString();
    QTest::newRow("verlauf ohne Werte")
        << u"verlauf"_s
        << u"CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
           "zeitpunkt TEXT NOT NULL, preis REAL)"_s
        << QString();
    // The old table has a UNIQUE constraint and a row in it, so the columns must be added without
    // losing that row.
    QTest::newRow("vorlage_variante ohne Herkunft")
        << u"vorlage_variante"_s
        << u"CREATE TABLE vorlage_variante (id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL, "
           "name TEXT NOT NULL, felder_json TEXT NOT NULL, UNIQUE (domain, name))"_s
        << u"INSERT INTO vorlage_variante (domain, name, felder_json) VALUES ('a.test', 'v', '[]')"_s;
    QTest::newRow("preisbeleg ohne Bild")
        << u"preisbeleg"_s
        << u"CREATE TABLE preisbeleg (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
           "zeitpunkt TEXT NOT NULL, alter_preis REAL NOT NULL, neuer_preis REAL NOT NULL, "
           "aenderung_prozent REAL NOT NULL)"_s
        << QString();
    QTest::newRow("match_entscheidung ohne Titel")
        << u"match_entscheidung"_s
        << u"CREATE TABLE match_entscheidung (eigene_nummer TEXT NOT NULL, domain TEXT NOT NULL, "
           "url TEXT NOT NULL, entscheidung TEXT NOT NULL, PRIMARY KEY (eigene_nummer, domain, url))"_s
        << QString();
  }
  void aeltere_tabelle_wird_ergaenzt() {
    QFETCH(QString, tabelle);
    QFETCH(QString, sql);
    QFETCH(QString, zeile);

    // Columns as a new file has them: name, type, default.
    auto spalten = [&](Verbindung& con) {
      QStringList ergebnis;
      for (const Zeile& z : con.abfragen(u"SELECT name, type, dflt_value FROM pragma_table_info(?)"_s, {tabelle}))
        ergebnis << z.text(u"name"_s) + u' ' + z.text(u"type"_s) + u' ' + z.text(u"dflt_value"_s);
      // Columns added to an existing table go to its end, while a new file has them at their place
      // in the schema. Sorting removes this permitted difference.
      ergebnis.sort();
      return ergebnis;
    };
    QStringList neu;
    {
      // A fresh file serves as the reference, so the test needs no column lists of its own and
      // follows the schema when it grows.
      Datenbank frisch(_ordner->wurzel() + u"/frisch.db"_s);
      neu = spalten(frisch.con);
    }

    const QString pfad = _ordner->wurzel() + u"/alt.db"_s;
    // ALTES_ARTIKEL already ends with a semicolon, sql does not, hence the one in between. The old
    // artikel table is part of each case, so two tables are upgraded at once.
    datei_bauen(pfad, ALTES_ARTIKEL + sql + u';' + zeile);
    Datenbank db(pfad);
    QCOMPARE(spalten(db.con), neu);

    if (tabelle == u"shop_suche"_s) {
      // Saving a search template writes these columns; in an older file that failed before.
      db.con.ausfuehren(
          u"INSERT OR REPLACE INTO shop_suche (domain, such_url, marke_selektor, nummer_selektor, geaendert_am) "
          "VALUES ('b.test', '', '.marke', '.nr', '2026-01-01T00:00:00')"_s);
      db.con.commit();
      QCOMPARE(db.con.wert(u"SELECT nummer_selektor FROM shop_suche WHERE domain = 'b.test'"_s).text(), u".nr"_s);
    }
    if (!zeile.isEmpty()) {
      // The row written before the upgrade reads the defaults in the added columns.
      const auto alt = db.con.eine(u"SELECT * FROM "_s + tabelle + u" ORDER BY rowid LIMIT 1"_s);
      QVERIFY(alt);
      // Only two tables come with an old row, so the else branch stands for vorlage_variante. A
      // data row that supplies a zeile for another table needs a branch with its own columns.
      if (tabelle == u"shop_suche"_s) {
        QCOMPARE(alt->wert(u"marke_selektor"_s), Wert(u""_s));
        QCOMPARE(alt->wert(u"im_vergleich"_s), Wert(1));
        QCOMPARE(alt->wert(u"such_art"_s), Wert(u"url"_s));
        // This column has no default, so an old row shows NULL: the time of its last change is not
        // known.
        QVERIFY(alt->ist_null(u"geaendert_am"_s));
      } else {
        QCOMPARE(alt->wert(u"art"_s), Wert(u"unbekannt"_s));
        QCOMPARE(alt->wert(u"herkunft_nr"_s), Wert(u""_s));
      }
    }
  }

  // A history from before the index by source and time gets it at the next opening, with its
  // rows kept.
  void verlauf_bekommt_zeitindex() {
    const QString pfad = _ordner->wurzel() + u"/alt.db"_s;
    datei_bauen(pfad, ALTES_ARTIKEL +
                          u"CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
                          "zeitpunkt TEXT NOT NULL, preis REAL, status TEXT);"
                          "CREATE INDEX idx_verlauf_artikel ON verlauf(artikel_id);"
                          "INSERT INTO artikel (eigene_nummer, url) VALUES ('A1', 'https://a.test/');"
                          "INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) "
                          "VALUES (1, '2026-01-01T00:00:00', 2.5, 'ok');"_s);
    Datenbank db(pfad);
    // The statement is compared character by character as SQLite stores it, so even a different
    // spacing in the schema would need a change here.
    QCOMPARE(db.con.wert(u"SELECT sql FROM sqlite_master WHERE name = 'idx_verlauf_artikel_zeit'"_s).text(),
             u"CREATE INDEX idx_verlauf_artikel_zeit ON verlauf(artikel_id, zeitpunkt)"_s);
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM verlauf WHERE preis = 2.5"_s), 1);
  }

  void browserprofil_nachgeruestet_wird_standard() {
    const QString pfad = _ordner->wurzel() + u"/alt.db"_s;
    // The file has no table but artikel, so opening must create all the others and also fill the
    // new browserprofil column for the row already there.
    datei_bauen(pfad, ALTES_ARTIKEL + u"INSERT INTO artikel (eigene_nummer, url) VALUES ('A1', 'https://a.test/');"_s);
    Datenbank db(pfad);
    QCOMPARE(db.con.wert(u"SELECT browserprofil FROM artikel"_s).text(), u"Standard"_s);
  }

  // A search template the user set up (it has a card selector) becomes the user's own row on
  // opening, so the catalogue's seeding leaves its address alone; a catalogue row does not.
  void eingerichtete_suche_wird_eigen() {
    const QString pfad = _ordner->wurzel() + u"/suche.db"_s;
    {
      Datenbank db(pfad);
      // One row with a card selector, one with an empty selector, and one whose selector is just
      // blanks and whose eigen is NULL. Blanks must not count as a selector.
      db.con.ausfuehren(
          u"INSERT INTO shop_suche (domain, such_url, treffer_selektor, eigen) VALUES "
          "('eingerichtet.test', 'https://eingerichtet.test/s?q={suche}', 'div.karte', 0), "
          "('katalog.test', 'https://katalog.test/s?q={suche}', '', 0), "
          "('leer.test', '', '  ', NULL)"_s);
      // Without this commit the rows would be gone when the inner scope closes the store, and the
      // second opening would have nothing to convert.
      db.con.commit();
    }
    Datenbank db(pfad);
    QCOMPARE(zahl(db.con, u"SELECT eigen FROM shop_suche WHERE domain = 'eingerichtet.test'"_s), 1);
    QCOMPARE(zahl(db.con, u"SELECT eigen FROM shop_suche WHERE domain = 'katalog.test'"_s), 0);
    // Counts rows with eigen = 1 instead of reading the value, which leaves open whether the NULL
    // stays or turns into 0.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM shop_suche WHERE domain = 'leer.test' AND eigen = 1"_s), 0);
  }

  void vorhandenes_bildfeld_wird_repariert() {
    const QString pfad = _ordner->wurzel() + u"/alt.db"_s;
    {
      Datenbank db(pfad);
      // Clearing feld first makes sure that the two image fields below are the only ones. Their
      // names differ in case and in surrounding blanks, which must not stop the repair from
      // recognising them.
      db.con.skript(
          u"INSERT INTO artikel (id, eigene_nummer, url, bild_url) VALUES (1, 'A1', 'https://a.test/1', "
          u"'https://a.test/b.jpg');"
          "INSERT INTO artikel (id, eigene_nummer, url, bild_url) VALUES (2, 'A2', 'https://a.test/2', "
          "'https://a.test/c.jpg');"
          "DELETE FROM feld;"
          "INSERT INTO feld (artikel_id, name, selektor, ist_preis, sortierung, letzter_wert, letzter_status) "
          "VALUES (1, ' produktbild ', '  ', 1, 4, '', 'fehlt');"
          "INSERT INTO feld (artikel_id, name, selektor, ist_preis, sortierung, letzter_wert, letzter_status) "
          "VALUES (2, 'PRODUKTBILD', 'img.gross', 0, 0, 'https://a.test/alt.jpg', 'ok');"_s);
      db.con.commit();
    }
    // Each source must still have exactly one field after this opening, with its name as it was
    // written; a second one would mean that the existing field was not recognised.
    Datenbank db(pfad);
    // Blank selector gets "@image" and stops being a price field; the empty value takes bild_url.
    QCOMPARE(felder_von(db.con, 1), QStringList{u" produktbild |@image|0|4|https://a.test/b.jpg|ok"_s});
    // A selector and a value of the user's stay; no second image field is added.
    QCOMPARE(felder_von(db.con, 2), QStringList{u"PRODUKTBILD|img.gross|0|0|https://a.test/alt.jpg|ok"_s});
  }

  // --- former file names --------------------------------------------------------------------

  void fruehere_dateinamen_data() {
    QTest::addColumn<QStringList>("vorhanden");
    QTest::addColumn<QString>("herkunft");     // whose content the store opens
    QTest::addColumn<QStringList>("bleiben");  // former files still there afterwards
    QTest::newRow("orbintaler") << QStringList{u"orbintaler"_s} << u"orbintaler"_s << QStringList{};
    QTest::newRow("welkosandt") << QStringList{u"welkosandt"_s} << u"welkosandt"_s << QStringList{};
    // With both former files present, orbintaler is taken over and disappears under its old name,
    // while welkosandt stays where it is.
    QTest::newRow("beide: der neuere gewinnt")
        << QStringList{u"orbintaler"_s, u"welkosandt"_s} << u"orbintaler"_s << QStringList{u"welkosandt"_s};
    // A file under the present name takes precedence, and then no former file is touched.
    QTest::newRow("neuer Name schon da") << QStringList{u"lumeranthe"_s, u"orbintaler"_s} << u"lumeranthe"_s
                                         << QStringList{u"orbintaler"_s};
    QTest::newRow("keiner") << QStringList{} << QString() << QStringList{};
  }
  void fruehere_dateinamen() {
    QFETCH(QStringList, vorhanden);
    QFETCH(QString, herkunft);
    QFETCH(QStringList, bleiben);
    QDir().mkpath(datenordner());
    // Each file stores its own name under the key 'herkunft', so after opening the setting tells
    // which file the content came from.
    for (const QString& name : vorhanden)
      datei_bauen(datenordner() + u'/' + name + u".db"_s,
                  u"CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
                  "INSERT INTO einstellungen VALUES ('herkunft', '"_s +
                      name + u"');"_s);

    Datenbank db;
    QCOMPARE(db.pfad, datenordner() + u"/lumeranthe.db"_s);
    QCOMPARE(db.einstellung(u"herkunft"_s), herkunft);
    for (const QString& frueher : {u"orbintaler"_s, u"welkosandt"_s}) {
      const QString datei = datenordner() + u'/' + frueher + u".db"_s;
      // Checks both directions: a file taken over must be gone, one not taken over must still
      // exist.
      QCOMPARE(QFile::exists(datei), bleiben.contains(frueher));
      if (bleiben.contains(frueher)) {
        // Opened read-only through a plain Verbindung, because a Datenbank would upgrade the file
        // and create the very artikel table whose absence is checked here.
        Verbindung alt;
        alt.oeffnen_nur_lesen(datei);
        QCOMPARE(alt.wert(u"SELECT wert FROM einstellungen"_s).text(), frueher);
        QVERIFY(!alt.tabelle_vorhanden(u"artikel"_s));  // untouched
      }
    }
  }

  void frueherer_ordner_mit_frueherer_datei() {
    // Here both the folder and the file carry a former name, and the present folder has not been
    // created by the test.
    const QString alt = _ordner->appdata() + u"/Welkosandt"_s;
    QDir().mkpath(alt);
    datei_bauen(alt + u"/welkosandt.db"_s,
                u"CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
                "INSERT INTO einstellungen VALUES ('sprache', 'en');"_s);
    Datenbank db;
    QCOMPARE(db.pfad, datenordner() + u"/lumeranthe.db"_s);
    QCOMPARE(db.einstellung(u"sprache"_s), u"en"_s);
    // The old folder itself must be gone, not merely emptied.
    QVERIFY(!QDir(alt).exists());
  }

  // --- settings -----------------------------------------------------------------------------

  void einstellung_lesen_data() {
    QTest::addColumn<QString>("schluessel");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("geseedet") << u"thema"_s << u"dunkel"_s << u"hell"_s;
    // A stored empty string is a value in its own right: the fallback applies when the row is
    // missing, not when it is empty.
    QTest::newRow("geseedet leer schlaegt Standard") << u"mail_server"_s << u"smtp.test"_s << u""_s;
    QTest::newRow("unbekannt") << u"fenster_geometrie"_s << u"abc"_s << u"abc"_s;
    // Without a stored row and without a given default the result compares equal to the empty
    // string.
    QTest::newRow("unbekannt ohne Standard") << u"fenster_geometrie"_s << QString() << u""_s;
    QTest::newRow("Gross- und Kleinschreibung zaehlt") << u"THEMA"_s << u"x"_s << u"x"_s;
  }
  void einstellung_lesen() {
    QFETCH(QString, schluessel);
    QFETCH(QString, standard);
    QFETCH(QString, erwartet);
    Datenbank db;
    QCOMPARE(db.einstellung(schluessel, standard), erwartet);
  }

  void einstellung_setzen_textform_data() {
    QTest::addColumn<Wert>("wert");
    QTest::addColumn<QString>("text");
    QTest::newRow("ganz") << Wert(2500) << u"2500"_s;
    // A real number keeps its decimal part in the text: 5.0 is stored as "5.0", not as "5". The
    // seeded mail_schwelle has the same form.
    QTest::newRow("zahl mit Bruch") << Wert(5.0) << u"5.0"_s;
    QTest::newRow("zahl") << Wert(0.25) << u"0.25"_s;
    // Truth values are stored as "1" and "0", the form the seeded switches use.
    QTest::newRow("wahr") << Wert(true) << u"1"_s;
    QTest::newRow("falsch") << Wert(false) << u"0"_s;
    QTest::newRow("text") << Wert(u"dunkel"_s) << u"dunkel"_s;
    QTest::newRow("leer") << Wert(u""_s) << u""_s;
    QTest::newRow("json") << Wert(u"[{\"a\":1}]"_s) << u"[{\"a\":1}]"_s;
  }
  void einstellung_setzen_textform() {
    QFETCH(Wert, wert);
    QFETCH(QString, text);
    Datenbank db;
    db.einstellung_setzen(u"thema"_s, wert);               // replaces a seeded row
    db.einstellung_setzen(u"eigener_schluessel"_s, wert);  // inserts a new row
    // einstellung_setzen commits by itself, so its callers need no commit() of their own.
    QVERIFY(!db.con.in_transaktion());
    Verbindung anderer;
    // A second connection sees committed data only, so reading through it proves that the values
    // have reached the file.
    anderer.oeffnen_nur_lesen(db.pfad);
    for (const QString& schluessel : {u"thema"_s, u"eigener_schluessel"_s}) {
      const Wert gelesen = anderer.wert(u"SELECT wert FROM einstellungen WHERE schluessel = ?"_s, {schluessel});
      QCOMPARE(gelesen, Wert(text));  // stored as text, and committed
      QCOMPARE(db.einstellung(schluessel, u"?"_s), text);
    }
    // 46 seeded rows plus the new key make 47; had thema been added instead of replaced, there
    // would be 48.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM einstellungen"_s), 47);
  }

  void einstellungen_ueberleben_das_oeffnen() {
    QString pfad;
    {
      Datenbank db;
      pfad = db.pfad;
      db.einstellung_setzen(u"bilder_laden"_s, u"1"_s);
      db.einstellung_setzen(u"pruefung_aktiv"_s, u"0"_s);
      db.einstellung_setzen(u"mail_server"_s, u""_s);
      // Removes a seeded key to show that the next opening restores it with its default, 200,
      // while the changed values around it are kept.
      db.con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel = 'verlauf_max'"_s);
      db.con.commit();
      QCOMPARE(db.einstellung(u"verlauf_max"_s, u"weg"_s), u"weg"_s);  // read fresh, nothing cached
    }
    Datenbank db(pfad);
    QCOMPARE(db.einstellung(u"bilder_laden"_s), u"1"_s);
    QCOMPARE(db.einstellung(u"pruefung_aktiv"_s), u"0"_s);
    QCOMPARE(db.einstellung(u"verlauf_max"_s), u"200"_s);
    // One row was deleted and one seeded again, so the count is back at 46.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM einstellungen"_s), 46);
  }

  // --- dictionary ---------------------------------------------------------------------------

  void eingebaute_woerterbuecher() {
    const auto& abk = matcher::ABKUERZUNGEN();
    const auto& syn = matcher::SYNONYME();
    QCOMPARE(int(abk.size()), 125);
    QCOMPARE(int(syn.size()), 18);
    QCOMPARE(abk.front(), std::make_pair(u"pom"_s, u"pommes"_s));
    QCOMPARE(abk[3], std::make_pair(u"tk"_s, u"tiefgekühlt"_s));
    QCOMPARE(abk.back(), std::make_pair(u"gan"_s, u"ganz"_s));
    QCOMPARE(syn.front(), std::make_pair(u"tiefgefroren"_s, u"tiefgekühlt"_s));
    QCOMPARE(syn.back(), std::make_pair(u"oekologisch"_s, u"bio"_s));
    QSet<QString> kurz;
    int selbst = 0;
    for (const auto& [k, l] : abk) {
      kurz.insert(k);
      // The comparison adds 1 for each pair whose short and long form are the same word.
      selbst += k == l;
      // Pins the short forms to lower case, so an entry added with a capital letter fails here.
      QCOMPARE(k, k.toLower());
    }
    QCOMPARE(kurz.size(), 125);  // no short form twice, so every pair becomes a row
    QCOMPARE(selbst, 18);
  }

  void woerterbuch_zuruecksetzen_data() {
    QTest::addColumn<bool>("nur_fehlende");
    QTest::newRow("nur fehlende") << true;
    QTest::newRow("alles") << false;
  }
  void woerterbuch_zuruecksetzen() {
    QFETCH(bool, nur_fehlende);
    Datenbank db;
    // Covers each state a built-in entry can be in: deleted, changed but still eigen = 0, and
    // replaced by an own entry. The short form tk exists under both arts, so it also shows that an
    // entry is identified by kurz and art together.
    db.con.skript(
        u"DELETE FROM abkuerzung WHERE kurz IN ('pom', 'kaffe');"
        "UPDATE abkuerzung SET lang = 'tomaten' WHERE kurz = 'tom';"
        "UPDATE abkuerzung SET lang = 'tk eigen', eigen = 1 WHERE kurz = 'tk' AND art = 'abkuerzung';"
        "INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES ('hm', 'abkuerzung', 'hausmarke', 1);"
        "UPDATE abkuerzung SET lang = 'tk synonym', eigen = 1 WHERE kurz = 'tk' AND art = 'synonym';"_s);
    db.con.commit();

    // The result is 143 in both modes, although just the deleted entries were missing in the first
    // one. It is therefore the size of the built-in stock and not the number of rows inserted.
    QCOMPARE(db.woerterbuch_zuruecksetzen(nur_fehlende), 143);
    QVERIFY(!db.con.in_transaktion());
    // Gives "lang/eigen", such as "pommes/0", or "fehlt" when there is no such row, so one
    // comparison covers text, origin and presence.
    auto eintrag = [&](const QString& kurz, const QString& art) {
      const auto z = db.con.eine(u"SELECT lang, eigen FROM abkuerzung WHERE kurz = ? AND art = ?"_s, {kurz, art});
      return z ? z->text(u"lang"_s) + u'/' + z->text(u"eigen"_s) : u"fehlt"_s;
    };
    // Deleted built-in entries come back in both modes; own entries of other short forms stay.
    QCOMPARE(eintrag(u"pom"_s, u"abkuerzung"_s), u"pommes/0"_s);
    QCOMPARE(eintrag(u"kaffe"_s, u"synonym"_s), u"kaffee/0"_s);
    QCOMPARE(eintrag(u"hm"_s, u"abkuerzung"_s), u"hausmarke/1"_s);
    // 143 built-in entries plus hm. The own tk rows add nothing, since they occupy the places of
    // built-in entries.
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung"_s), 144);
    if (nur_fehlende) {
      // In this mode an existing row is left as it is, even a changed one that is not marked as
      // own.
      QCOMPARE(eintrag(u"tom"_s, u"abkuerzung"_s), u"tomaten/0"_s);
      QCOMPARE(eintrag(u"tk"_s, u"abkuerzung"_s), u"tk eigen/1"_s);
      QCOMPARE(eintrag(u"tk"_s, u"synonym"_s), u"tk synonym/1"_s);
    } else {
      // The full reset overwrites each entry that has a built-in counterpart, own ones included,
      // and sets eigen back to 0. Just hm survives, having no counterpart.
      QCOMPARE(eintrag(u"tom"_s, u"abkuerzung"_s), u"tomate/0"_s);
      QCOMPARE(eintrag(u"tk"_s, u"abkuerzung"_s), u"tiefgekühlt/0"_s);
      QCOMPARE(eintrag(u"tk"_s, u"synonym"_s), u"tiefgekühlt/0"_s);
    }
  }

  void woerterbuch_nur_ganz_leer_neu() {
    QString pfad;
    {
      Datenbank db;
      pfad = db.pfad;
      // With rows present the call inserts nothing and returns 0.
      QCOMPARE(db.woerterbuch_grundstock(), 0);  // seeded already
      db.con.skript(
          u"DELETE FROM abkuerzung;"
          "INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES ('hm', 'abkuerzung', 'hausmarke', 1);"_s);
      db.con.commit();
    }
    {
      Datenbank db(pfad);  // one own entry left: deleted built-ins stay deleted
      QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung"_s), 1);
      // Now the table is completely empty, the one condition under which the next opening fills it
      // again.
      db.con.ausfuehren(u"DELETE FROM abkuerzung"_s);
      db.con.commit();
    }
    Datenbank db(pfad);
    QCOMPARE(zahl(db.con, u"SELECT count(*) FROM abkuerzung"_s), 143);
  }

  // --- repair of emptied last values --------------------------------------------------------

  void letzter_preis_aus_verlauf() {
    Datenbank db;
    // The rows are added after the opening, so the repair has not seen them and can be called
    // directly below.
    db.con.skript(
        u"INSERT INTO artikel (id, eigene_nummer, url, letzter_status, letzte_pruefung) VALUES "
        "(1, 'A', 'https://a.test/1', 'fehlt', '2026-02-01T00:00:00'),"
        "(2, 'B', 'https://a.test/2', 'ok', NULL),"
        "(3, 'C', 'https://a.test/3', 'ok', NULL);"
        "UPDATE artikel SET letzter_preis = 7.5, letzte_waehrung = 'EUR' WHERE id = 3;"
        // source 1: two rows at the newest time; the higher id wins over the lower one and the older row
        "INSERT INTO verlauf (id, artikel_id, zeitpunkt, preis, waehrung, rohtext) VALUES "
        "(10, 1, '2026-01-02T00:00:00', 3.0, 'EUR', '3,00 €'),"
        "(12, 1, '2026-01-03T00:00:00', 4.0, 'EUR', '4,00 €'),"
        "(11, 1, '2026-01-03T00:00:00', 5.0, 'CHF', 'CHF 5.00'),"
        "(13, 1, '2026-01-04T00:00:00', NULL, NULL, NULL),"
        // source 2: history without any price
        "(20, 2, '2026-01-01T00:00:00', NULL, NULL, 'kein Preis'),"
        // source 3: has a last price; history must not replace it
        "(30, 3, '2026-01-05T00:00:00', 9.0, 'EUR', '9,00 €');"_s);
    db.con.commit();

    // One price is restored, for source 1. Row 13 is the newest but has no price and is passed
    // over; rows 11 and 12 share the next time, and the higher id 12 supplies 4.0 EUR. Source 2
    // has no price to offer, and source 3 keeps its 7.5.
    QCOMPARE(db.letzte_werte_wiederherstellen(), 1);
    auto zustand = [&](int id) {
      const auto z = db.con.eine(u"SELECT * FROM artikel WHERE id = ?"_s, {id});
      // Just the price is spelled out as NULL. The other columns appear empty when they are NULL,
      // so source 2 reads "NULL|||ok|".
      return QStringList{z->wert(u"letzter_preis"_s).ist_null() ? u"NULL"_s : z->text(u"letzter_preis"_s),
                         z->text(u"letzte_waehrung"_s), z->text(u"letzter_rohtext"_s), z->text(u"letzter_status"_s),
                         z->text(u"letzte_pruefung"_s)}
          .join(u'|');
    };
    // Price, currency and raw text come from the same history row, while status and time of the
    // last check keep their values.
    QCOMPARE(zustand(1), u"4.0|EUR|4,00 €|fehlt|2026-02-01T00:00:00"_s);
    QCOMPARE(zustand(2), u"NULL|||ok|"_s);
    QCOMPARE(zustand(3), u"7.5|EUR||ok|"_s);
    QVERIFY(!db.con.in_transaktion());
    QCOMPARE(db.letzte_werte_wiederherstellen(), 0);  // nothing left to do
  }

  void feldwerte_aus_verlauf() {
    Datenbank db;
    db.con.skript(
        u"INSERT INTO artikel (id, eigene_nummer, url) VALUES (1, 'A', 'https://a.test/1'), "
        "(2, 'B', 'https://a.test/2'), (3, 'C', 'https://a.test/3');"
        "DELETE FROM feld;"
        "INSERT INTO feld (id, artikel_id, name, ist_preis, letzter_wert, letzter_status) VALUES "
        "(1, 1, 'Preis', 1, NULL, 'fehlt'),"             // newest row carries it
        "(2, 1, 'Marke', 0, '  ', 'nicht gefunden'),"    // only an older row carries it
        "(3, 1, 'Preis', 1, '', 'Zeitüberschreitung'),"  // same name: filled too
        "(4, 1, 'Inhalt', 0, NULL, 'ok'),"               // ok with empty value: left alone
        "(5, 1, 'Notiz', 0, NULL, NULL),"                // no status: not collected
        "(6, 1, 'Gebinde', 0, NULL, 'neu'),"             // neu: not collected
        "(7, 1, 'Lager', 0, NULL, 'fehlt'),"             // in no row: stays open
        "(8, 2, 'Preis', 1, NULL, 'fehlt'),"             // source 2: found below bad rows
        "(9, 3, 'Preis', 1, 'alt', 'fehlt');"            // has a value: left alone
        "INSERT INTO verlauf (id, artikel_id, zeitpunkt, werte_json) VALUES "
        "(1, 1, '2026-01-01T00:00:00', '{\"Marke\":\" Hausmarke \",\"Preis\":\"1,00 €\",\"Inhalt\":\"1 kg\"}'),"
        "(2, 1, '2026-01-02T00:00:00', '{\"Preis\":\"12,99 €\",\"Marke\":\"\",\"Notiz\":\"x\",\"Gebinde\":\"y\"}'),"
        "(3, 1, '2026-01-03T00:00:00', '{\"Marke\":null,\"Lager\":\"  \"}'),"
        "(4, 2, '2026-01-01T00:00:00', '{\"Preis\":\"2,50 €\"}'),"
        "(5, 2, '2026-01-02T00:00:00', 'kein json'),"
        "(6, 2, '2026-01-03T00:00:00', '[\"Preis\"]'),"
        "(7, 2, '2026-01-04T00:00:00', ''),"
        "(8, 3, '2026-01-05T00:00:00', '{\"Preis\":\"9,00 €\"}');"_s);
    db.con.commit();

    // The return value counts restored prices, and no history row here has one. Restored fields
    // are counted separately in wiederhergestellte_feldwerte: fields 1, 2, 3 and 8 make 4.
    QCOMPARE(db.letzte_werte_wiederherstellen(), 0);
    QCOMPARE(db.wiederhergestellte_feldwerte, 4);
    QVERIFY(!db.con.in_transaktion());
    // For source 1 the search runs from the newest row back: row 3 has just a null and blanks, row
    // 2 supplies "12,99 €" for both price fields, and row 1 supplies Marke with its blanks
    // trimmed. For source 2, rows 7, 6 and 5 hold no JSON object and are skipped until row 4 gives
    // "2,50 €".
    QStringList ist;
    for (const Zeile& z :
         db.con.abfragen(u"SELECT id, letzter_wert, letzte_zahl, letzter_status FROM feld ORDER BY id"_s)) {
      QStringList teile;
      for (const Wert& w : z.werte()) teile << (w.ist_null() ? u"NULL"_s : w.text());
      ist << teile.join(u'|');
    }
    // A restored price field also gets letzte_zahl, read from the text: "12,99 €" becomes 12.99.
    // The status stays as it was, since an old value does not make the last check a success.
    QCOMPARE(ist, (QStringList{u"1|12,99 €|12.99|fehlt"_s, u"2|Hausmarke|NULL|nicht gefunden"_s,
                               u"3|12,99 €|12.99|Zeitüberschreitung"_s, u"4|NULL|NULL|ok"_s, u"5|NULL|NULL|NULL"_s,
                               u"6|NULL|NULL|neu"_s, u"7|NULL|NULL|fehlt"_s, u"8|2,50 €|2.5|fehlt"_s,
                               u"9|alt|NULL|fehlt"_s}));
  }

  void reparatur_beim_oeffnen_gezaehlt() {
    QString pfad;
    {
      Datenbank db;
      pfad = db.pfad;
      // Written after the first opening, so the second one is the first to find the gaps. That
      // shows the constructor runs the repair itself and sets both counters.
      db.con.skript(
          u"INSERT INTO artikel (id, eigene_nummer, url) VALUES (1, 'A', 'https://a.test/1');"
          "INSERT INTO feld (artikel_id, name, ist_preis, letzter_status) VALUES (1, 'Preis', 1, 'fehlt');"
          "INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, werte_json) "
          "VALUES (1, '2026-01-01T00:00:00', 3.5, 'EUR', '{\"Preis\":\"3,50\"}');"_s);
      db.con.commit();
    }
    Datenbank db(pfad);
    QCOMPARE(db.wiederhergestellte_preise, 1);
    QCOMPARE(db.wiederhergestellte_feldwerte, 1);
    QCOMPARE(db.con.wert(u"SELECT letzter_preis FROM artikel"_s), Wert(3.5));
  }

  // --- closing ------------------------------------------------------------------------------

  void schliessen_ohne_commit() {
    QString pfad;
    {
      Datenbank db;
      pfad = db.pfad;
      db.con.ausfuehren(u"INSERT INTO einstellungen VALUES ('offen', '1')"_s);
      // An explicit close drops the pending insert, and the connection must report itself closed
      // afterwards.
      db.schliessen();
      QVERIFY(!db.con.offen());
      db.schliessen();  // a second close does nothing
    }
    {
      Datenbank db(pfad);
      QCOMPARE(db.einstellung(u"offen"_s, u"weg"_s), u"weg"_s);
      // The same key can be inserted again because the first row was not kept; schluessel is the
      // primary key and would refuse a duplicate.
      db.con.ausfuehren(u"INSERT INTO einstellungen VALUES ('offen', '1')"_s);
    }  // the destructor closes without committing as well
    Datenbank db(pfad);
    QCOMPARE(db.einstellung(u"offen"_s, u"weg"_s), u"weg"_s);
  }
};

// Starts the tests without a GUI application, so no display is needed. The moc file included after
// it is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbOeffnen)
#include "test_db_oeffnen.moc"

/*
 * Runs Verbindung against real SQLite files and in-memory databases and compares results, error
 * codes and on-disk state with what callers rely on. A typical test lets anlegen() commit a
 * three-row table through a connection of its own, opens a second connection to act on it, and
 * then often opens a third to see what really reached the file. Failing calls go through
 * fehler_von(), which turns a thrown DbFehler into a value to inspect, while inhalt() and anzahl()
 * reduce query results to comparable ones. Slots ending in _data supply the rows for the slot of
 * the same name, and each run gets its own temporary directory, so tests share no files.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <thread>

#include "unterstuetzung/kleinerdatentraeger.h"
#include "verbindung.h"

// QTest::addColumn and QFETCH carry column values as metatypes; werte_rundreise and
// wert_umwandlungen use Wert as a column type.
Q_DECLARE_METATYPE(Wert)

char* toString(const Wert& wert) {
  // Indexed by the numeric value of Wert::Art, so the order here has to follow the enumerators. A
  // kind added to Wert::Art needs an entry, or the lookup below reads past the array.
  static const char* namen[] = {"null", "ganz", "zahl", "text", "blob"};
  // Blobs are shown as hex because their bytes need not be printable. Wert(42) gives "ganz:42",
  // the two bytes 00 ff give "blob:00ff", and a null gives "null:" with nothing after the colon.
  const QByteArray text = QByteArray(namen[int(wert.art())]) + ":" +
                          (wert.art() == Wert::Art::blob ? wert.bytes().toHex() : wert.text().toUtf8());
  // Qt Test frees the result of toString() with delete[], which matches the new[] inside
  // qstrdup(). A pointer into `text` would dangle after the return.
  return qstrdup(text.constData());
}

namespace {

// One line per row, every value with its kind, so a comparison shows type changes too.
QStringList inhalt(Verbindung& con, const QString& sql) {
  // A row of text Öl, real 2.5 and NULL becomes "text:Öl|zahl:2.5|null:". Row order is whatever
  // the query delivers, so callers comparing several rows put an ORDER BY into their SQL.
  QStringList zeilen;
  for (const Zeile& zeile : con.abfragen(sql)) {
    QStringList teile;
    // toString() hands over a new[] array. The scoped pointer deletes it at the end of this
    // statement, after fromUtf8() has copied the characters.
    for (const Wert& w : zeile.werte()) teile << QString::fromUtf8(QScopedArrayPointer<char>(toString(w)).data());
    zeilen << teile.join(QLatin1Char('|'));
  }
  return zeilen;
}

// `tabelle` is pasted into the SQL as it stands, which lets callers pass a condition too, as in "t
// WHERE preis = 9". Dereferencing the optional relies on count(*) delivering exactly one integer
// row; a failing query throws before that.
qint64 anzahl(Verbindung& con, const QString& tabelle) {
  return *con.wert(QStringLiteral("SELECT count(*) FROM ") + tabelle).ganz();
}

// Runs `aufruf` and returns the DbFehler it throws; fails the test when it throws none.
std::optional<DbFehler> fehler_von(const std::function<void()>& aufruf) {
  // Only DbFehler is caught. Any other exception passes through to the test, so an unexpected
  // error type is not mistaken for the expected one.
  try {
    aufruf();
  } catch (const DbFehler& f) {
    return f;
  }
  // Empty means that the call went through. It is the QVERIFY on the result in the calling test
  // that turns this into a failure, so a caller must not drop the return value when it expects an
  // error.
  return std::nullopt;
}

}  // namespace

// Qt Test runs every private slot as a test, apart from init(), cleanup() and the _data slots, and
// calls init() and cleanup() around each run, including each data row. Helpers that are not tests
// therefore have to stay outside the slots section.
class TestVerbindung : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that init() can replace it for each run; destroying the QTemporaryDir
  // removes the directory with the database files in it.
  std::unique_ptr<QTemporaryDir> _ordner;

  // Only builds a path. The file comes into being when a connection or a QFile creates it, which
  // lets tests check that a refused call left no file behind.
  QString datei(const QString& name) const { return _ordner->filePath(name); }

  // A committed table t(id, name, preis) with three rows.
  void anlegen(const QString& pfad) {
    // Local, so the connection is closed before the caller opens its own and holds no lock on the
    // file.
    Verbindung con(pfad);
    // The ids are assigned as 1, 2 and 3, and many tests count on that. The NULL price of Birnen
    // drops out of comparisons: "preis > 1" matches 1.5 and 3.0, hence two rows.
    con.skript(QStringLiteral(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, preis REAL);"
        "INSERT INTO t (name, preis) VALUES ('Äpfel', 1.5), ('Birnen', NULL), ('Kirschen', 3.0);"));
    // Without this commit the table would vanish when `con` goes out of scope, as
    // schliessen_ohne_commit_verliert_schreibungen shows.
    con.commit();
  }

 private slots:
  void init() {
    _ordner = std::make_unique<QTemporaryDir>();
    // Checked here because every later path is built from this directory.
    QVERIFY(_ordner->isValid());
  }
  // The locals of a test are gone by now, so its connections are closed before their files are
  // deleted.
  void cleanup() { _ordner.reset(); }

  // --- transactions -----------------------------------------------------------------------

  void schliessen_ohne_commit_verliert_schreibungen_data() {
    // `weg` picks how the connection with uncommitted writes ends: 0 closes it explicitly, 1
    // leaves it to the destructor at the end of the block, 2 overwrites it by move assignment.
    QTest::addColumn<int>("weg");
    QTest::newRow("schliessen") << 0;
    QTest::newRow("destruktor") << 1;
    QTest::newRow("verschieben") << 2;
  }
  void schliessen_ohne_commit_verliert_schreibungen() {
    QFETCH(int, weg);
    const QString pfad = datei("a.db");
    anlegen(pfad);
    {
      Verbindung con(pfad);
      QCOMPARE(con.ausfuehren("INSERT INTO t (name) VALUES (?)", {"neu"}), 1);
      // Four rows, not three: the connection sees its own uncommitted insert.
      QCOMPARE(con.ausfuehren("UPDATE t SET preis = 9"), 4);
      QVERIFY(con.in_transaktion());
      if (weg == 0) {
        con.schliessen();
        con.schliessen();  // idempotent
        QVERIFY(!con.offen());
      } else if (weg == 2) {
        // Move assignment has to dispose of the connection held so far, open transaction included,
        // before taking over the new one.
        con = Verbindung(QStringLiteral(":memory:"));
      }
    }
    // Opened only after the block, so it sees the file and nothing of the old connection's state.
    // Three rows and none priced 9 mean that both the insert and the update are gone.
    Verbindung neu(pfad);
    QCOMPARE(anzahl(neu, "t"), 3);
    QCOMPARE(anzahl(neu, "t WHERE preis = 9"), 0);
  }

  // What may change the content changes the mark; reading and asking do not.
  void stand_folgt_jeder_moeglichen_aenderung_data() {
    // `schritt` selects the case in the switch, `anders` says whether the mark must differ
    // afterwards.
    QTest::addColumn<int>("schritt");
    QTest::addColumn<bool>("anders");
    QTest::newRow("lesen") << 0 << false;
    QTest::newRow("einfuegen") << 1 << true;
    // The mark errs towards change: a failed write, or one that is rolled back, leaves the content
    // alone and still has to give a new mark. The reverse, changed content under an old mark,
    // would let a holder of the mark keep stale results.
    QTest::newRow("fehlgeschlagene schreibung") << 2 << true;
    QTest::newRow("schreiben und zuruecknehmen") << 3 << true;
    QTest::newRow("skript") << 4 << true;
    QTest::newRow("andere verbindung schreibt") << 5 << true;
    QTest::newRow("einspielen") << 6 << true;
    QTest::newRow("neu geoeffnet") << 7 << true;
    QTest::newRow("pragma") << 8 << true;
    QTest::newRow("lesendes pragma") << 9 << false;
    QTest::newRow("zuruecknehmen bis sicherungspunkt") << 10 << true;
  }
  void stand_folgt_jeder_moeglichen_aenderung() {
    QFETCH(int, schritt);
    QFETCH(bool, anders);
    const QString pfad = datei("a.db");
    anlegen(pfad);
    const QString kopie = datei("b.db");
    anlegen(kopie);
    Verbindung con(pfad);
    QCOMPARE(anzahl(con, "t"), 3);
    const Verbindung::Stand vorher = con.stand();
    // Two marks in a row have to be equal; otherwise asking alone would count as a change and the
    // rows expecting false could not hold.
    QCOMPARE(con.stand(), vorher);
    switch (schritt) {
      case 0:
        QCOMPARE(anzahl(con, "t WHERE preis > 1"), 2);
        break;
      case 1:
        con.ausfuehren("INSERT INTO t (name) VALUES ('neu')");
        break;
      case 2:
        // Id 1 is already taken by the first row of anlegen(), so the primary key rejects the
        // insert.
        QVERIFY(fehler_von([&] { con.ausfuehren("INSERT INTO t (id, name) VALUES (1, 'doppelt')"); }));
        break;
      case 3:
        con.ausfuehren("DELETE FROM t");
        con.rollback();
        break;
      case 4:
        con.skript("UPDATE t SET preis = 1;");
        break;
      case 5: {
        // This change comes from outside `con`, so counting its own writes would not be enough to
        // notice it. `con` has no transaction open here and thus does not block the commit.
        Verbindung andere(pfad);
        andere.ausfuehren("UPDATE t SET preis = 2");
        andere.commit();
        break;
      }
      case 6:
        // b.db holds the same rows as a.db, yet a restore has to change the mark even when the
        // content happens to be equal.
        con.einspielen_von(kopie);
        break;
      case 7:
        // Same path and same content, but a mark from the earlier opening must not match one from
        // the new opening.
        con.schliessen();
        con.oeffnen(pfad);
        break;
      case 8:
        con.ausfuehren("PRAGMA user_version = 3");
        break;
      case 9:
        QCOMPARE(con.wert("PRAGMA encoding").text(), QStringLiteral("UTF-8"));
        break;
      case 10: {
        // Outside a transaction a SAVEPOINT opens one. Rolling back to it brings the deleted rows
        // back without ending the transaction, so anything computed while the table was empty is
        // stale and the mark must move on from `geloescht`. RELEASE of the outermost savepoint
        // then ends the transaction.
        con.ausfuehren("SAVEPOINT vorher");
        con.ausfuehren("DELETE FROM t");
        const Verbindung::Stand geloescht = con.stand();
        con.ausfuehren("ROLLBACK TO vorher");
        QVERIFY(con.stand() != geloescht);
        con.ausfuehren("RELEASE vorher");
        break;
      }
    }
    QCOMPARE(con.stand() != vorher, anders);
  }

  void commit_behaelt_rollback_verwirft() {
    const QString pfad = datei("a.db");
    anlegen(pfad);
    {
      Verbindung con(pfad);
      con.ausfuehren("DELETE FROM t WHERE name = ?", {"Birnen"});
      con.commit();
      QVERIFY(!con.in_transaktion());
      // Birnen is already committed as deleted, so two rows remain. This second delete shows 0
      // inside the transaction, and the rollback brings back 2, not 3.
      con.ausfuehren("DELETE FROM t");
      QCOMPARE(anzahl(con, "t"), 0);
      con.rollback();
      QVERIFY(!con.in_transaktion());
      QCOMPARE(anzahl(con, "t"), 2);
      con.commit();  // nothing open: no-op
      con.rollback();
    }
    Verbindung neu(pfad);
    QCOMPARE(inhalt(neu, "SELECT name FROM t ORDER BY id"), QStringList({"text:Äpfel", "text:Kirschen"}));
  }

  void beginn_der_transaktion_data() {
    // `offen` is whether a transaction is still open after this one statement has run on a fresh
    // connection.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("offen");
    QTest::newRow("select") << "SELECT count(*) FROM t" << false;
    QTest::newRow("with select") << "WITH x AS (SELECT 1) SELECT * FROM x" << false;
    QTest::newRow("insert") << "INSERT INTO t (name) VALUES ('a')" << true;
    // Leading comments, line breaks and lower case must not hide the write from whatever decides
    // about opening a transaction.
    QTest::newRow("kommentar vor update") << "  /* n */ -- z\n update t SET name = 'b'" << true;
    QTest::newRow("delete") << "DELETE FROM t" << true;
    QTest::newRow("replace") << "REPLACE INTO t (id, name) VALUES (1, 'c')" << true;
    // WITH can introduce a read or a write, so the first keyword alone does not settle the matter;
    // compare the row "with select".
    QTest::newRow("with insert") << "WITH x(n) AS (SELECT 'd') INSERT INTO t (name) SELECT n FROM x" << true;
    QTest::newRow("create table") << "CREATE TABLE u (x)" << true;
    QTest::newRow("create index") << "create index i ON t (name)" << true;
    QTest::newRow("alter") << "ALTER TABLE t ADD COLUMN neu TEXT" << true;
    QTest::newRow("drop") << "DROP TABLE t" << true;
    // This one writes to the file and still has to run outside a transaction. For foreign_keys
    // that matters most: SQLite ignores the setting while a transaction is open.
    QTest::newRow("pragma schreibend") << "PRAGMA user_version = 7" << false;
    QTest::newRow("pragma foreign_keys") << "pragma foreign_keys = ON" << false;
    QTest::newRow("attach") << "ATTACH ':memory:' AS nebenbei" << false;
    // SQLite refuses VACUUM inside a transaction, so opening one for it would make it fail every
    // time.
    QTest::newRow("vacuum") << "VACUUM" << false;
    // The statement opens the transaction itself. An implicit BEGIN put before it would make it
    // fail, because SQLite does not nest BEGIN.
    QTest::newRow("begin") << "BEGIN IMMEDIATE" << true;
    QTest::newRow("savepoint") << "SAVEPOINT s" << true;
  }
  void beginn_der_transaktion() {
    QFETCH(QString, sql);
    QFETCH(bool, offen);
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    con.ausfuehren(sql);
    QCOMPARE(con.in_transaktion(), offen);
  }

  void lesende_aufrufe_beginnen_keine_transaktion() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    con.abfragen("SELECT * FROM t");
    con.eine("SELECT * FROM t");
    con.wert("SELECT max(id) FROM t");
    con.tabellen_spalten("t");
    con.integritaet();
    QVERIFY(!con.in_transaktion());
    // A write through abfragen() counts as a write.
    const auto ids = con.abfragen("INSERT INTO t (name) VALUES ('x') RETURNING id");
    QCOMPARE(ids.size(), std::size_t(1));
    // The id comes back twice, once as a RETURNING row and once from letzte_id(); both name the
    // row just inserted.
    QCOMPARE(ids[0].ganz("id"), con.letzte_id());
    QVERIFY(con.in_transaktion());
  }

  void pragma_ausserhalb_der_transaktion_ist_sofort_fest() {
    const QString pfad = datei("a.db");
    {
      Verbindung con(pfad);
      con.ausfuehren("PRAGMA user_version = 42");
    }
    Verbindung neu(pfad);
    QCOMPARE(neu.wert("PRAGMA user_version").ganz(), 42);
  }

  void vacuum_in_offener_transaktion_scheitert() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    con.ausfuehren("INSERT INTO t (name) VALUES ('x')");
    // The refusal must not cost the pending insert: the transaction stays open and the table still
    // shows 3 + 1 = 4 rows. After the commit the same statement runs.
    const auto f = fehler_von([&] { con.ausfuehren("VACUUM"); });
    QVERIFY(f);
    QCOMPARE(f->grundcode(), SQLITE_ERROR);
    QVERIFY(con.in_transaktion());
    QCOMPARE(anzahl(con, "t"), 4);
    con.commit();
    con.ausfuehren("VACUUM");
    QVERIFY(!con.in_transaktion());
  }

  void fehlschlag_der_ersten_schreibung_schliesst_ihre_transaktion() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    const QString doppelt = "INSERT INTO t (id, name) VALUES (?, ?)";
    // The failing insert is the first write, so the transaction was opened just for it. Left open,
    // it would be empty and still make the connection look as if it held unsaved writes.
    auto f = fehler_von([&] { con.ausfuehren(doppelt, {1, "schon da"}); });
    QVERIFY(f);
    // code() has to carry SQLite's extended result code. The primary code, SQLITE_CONSTRAINT,
    // would only say that some constraint failed; grundcode() is what other tests compare with
    // primary codes.
    QCOMPARE(f->code(), SQLITE_CONSTRAINT_PRIMARYKEY);
    QVERIFY(!con.in_transaktion());

    // Inside a transaction that holds writes, a failure leaves those writes in place.
    QCOMPARE(con.ausfuehren(doppelt, {10, "neu"}), 1);  // the cached statement works again
    f = fehler_von([&] { con.ausfuehren(doppelt, {10, "noch einmal"}); });
    QVERIFY(f);
    QVERIFY(con.in_transaktion());
    con.commit();
    Verbindung neu(datei("a.db"));
    QCOMPARE(neu.wert("SELECT name FROM t WHERE id = 10").text(), QStringLiteral("neu"));
  }

  void skript_folgt_der_transaktionsregel() {
    const QString pfad = datei("a.db");
    // Mixes comments, several statements on one line and a SELECT whose rows nobody reads, all of
    // which a script has to step through.
    const QString schema = QStringLiteral(
        "-- Schema\n"
        "CREATE TABLE a (x INTEGER);\n"
        "/* zweite */ CREATE TABLE b (y TEXT);\n"
        "INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);\n"
        "SELECT * FROM a;\n");
    Verbindung con(pfad);
    con.skript(schema);
    QVERIFY(con.in_transaktion());
    QCOMPARE(anzahl(con, "a"), 2);
    // SQLite rolls back schema changes as well, so both tables disappear. That is also why the
    // same script can run again below without meeting an existing table a.
    con.rollback();
    QVERIFY(!con.tabelle_vorhanden("a"));
    con.skript(schema);
    con.commit();
    // A script without any statement is accepted and does nothing.
    con.skript("  -- nur ein Kommentar\n");
    con.schliessen();
    Verbindung neu(pfad);
    QVERIFY(neu.tabelle_vorhanden("a") && neu.tabelle_vorhanden("b"));

    // skript() takes no values, so a placeholder could never be filled. SQLite itself would insert
    // NULL for it without complaint.
    auto f = fehler_von([&] { neu.skript("INSERT INTO a VALUES (?)"); });
    QVERIFY(f);
    QCOMPARE(f->code(), SQLITE_MISUSE);
    f = fehler_von([&] { neu.skript("INSERT INTO a VALUES (3); INSERT INTO fehlt VALUES (4);"); });
    QVERIFY(f);
    QCOMPARE(f->grundcode(), SQLITE_ERROR);
  }

  // --- statements and parameters ----------------------------------------------------------

  void nur_eine_anweisung_je_aufruf() {
    Verbindung con(":memory:");
    // SQLite's prepare call compiles the first statement and merely points at the rest, so the
    // second one would be dropped silently unless the wrapper refuses it.
    const auto f = fehler_von([&] { con.wert("SELECT 1; SELECT 2"); });
    QVERIFY(f);
    QCOMPARE(f->code(), SQLITE_MISUSE);
    // Comments and stray semicolons after the statement do not count as a second one.
    QCOMPARE(con.wert("SELECT 1; -- Ende\n ; /* Schluss */").ganz(), 1);
    // Text that holds no statement gives a null value, whereas a syntax error in the next line
    // throws.
    QVERIFY(con.wert("  -- nichts\n").ist_null());
    QVERIFY(fehler_von([&] { con.wert("SELEKT 1"); }));
  }

  void positionsparameter() {
    Verbindung con(":memory:");
    con.ausfuehren("CREATE TABLE p (name TEXT, preis REAL, notiz TEXT)");
    const QString name = QStringLiteral("Öl");
    const std::optional<double> preis = 2.5;
    // One list mixes a plain value, a filled optional, which binds as its content, and nullopt,
    // which binds as NULL.
    QCOMPARE(con.ausfuehren("INSERT INTO p VALUES (?, ?, ?)", {name, preis, std::nullopt}), 1);
    QCOMPARE(inhalt(con, "SELECT * FROM p"), QStringList({"text:Öl|zahl:2.5|null:"}));
    // One value too few and one too many. SQLite leaves an unbound parameter as NULL, so a short
    // list would otherwise insert an incomplete row unnoticed; the count after the loop shows that
    // nothing was inserted.
    for (const Verbindung::Parameter& falsch : {Verbindung::Parameter{1, 2}, Verbindung::Parameter{1, 2, 3, 4}}) {
      const auto f = fehler_von([&] { con.ausfuehren("INSERT INTO p VALUES (?, ?, ?)", falsch); });
      QVERIFY(f);
      QCOMPARE(f->code(), SQLITE_MISUSE);
    }
    QCOMPARE(anzahl(con, "p"), 1);
    // Values go by parameter number, not by order of appearance: ?1 is "b" and ?2 is "a", so ?2 ||
    // ?1 gives "ab".
    QCOMPARE(con.wert("SELECT ?2 || ?1", {"b", "a"}).text(), QStringLiteral("ab"));
  }

  void benannte_parameter() {
    Verbindung con(":memory:");
    con.ausfuehren("CREATE TABLE p (name TEXT, preis REAL)");
    // A name matches with or without its prefix character, here ":name" and plain "preis".
    con.ausfuehren("INSERT INTO p VALUES (:name, :preis)", Verbindung::Benannt{{":name", "a"}, {"preis", 1.25}});
    QCOMPARE(inhalt(con, "SELECT * FROM p"), QStringList({"text:a|zahl:1.25"}));
    // :x appears twice and is given once: 3 * 3 + 1 = 10. The @ prefix works like the colon.
    QCOMPARE(con.wert("SELECT :x * :x + @y", Verbindung::Benannt{{"x", 3}, {"@y", 1}}).ganz(), 10);

    const QString sql = "SELECT :a + :b";
    // In turn: b is missing, c is not in the statement, and a is given twice because "a" and ":a"
    // mean the same parameter.
    for (const Verbindung::Benannt& falsch :
         {Verbindung::Benannt{{"a", 1}}, Verbindung::Benannt{{"a", 1}, {"b", 2}, {"c", 3}},
          Verbindung::Benannt{{"a", 1}, {":a", 1}, {"b", 2}}}) {
      const auto f = fehler_von([&] { con.wert(sql, falsch); });
      QVERIFY(f);
      QCOMPARE(f->code(), SQLITE_MISUSE);
    }
    // A bare ? has no name, so a set of named values can never fill it.
    QVERIFY(fehler_von([&] { con.wert("SELECT ? + :b", Verbindung::Benannt{{"b", 2}}); }));
    QCOMPARE(con.wert(sql, Verbindung::Benannt{{"a", 1}, {"b", 2}}).ganz(), 3);  // reuse after failures
  }

  void geaenderte_zeilen_und_letzte_id() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    QCOMPARE(con.ausfuehren("UPDATE t SET preis = 1"), 3);
    // Not the count of the UPDATE before.
    QCOMPARE(con.ausfuehren("CREATE TABLE u (x)"), 0);
    // SQLite's change counter keeps the number from the last INSERT, UPDATE or DELETE, so
    // statements of other kinds have to report 0 on their own account.
    QCOMPARE(con.ausfuehren("SELECT * FROM t"), 0);
    QCOMPARE(con.ausfuehren("UPDATE t SET preis = 2 WHERE id > ?", {99}), 0);
    QCOMPARE(con.ausfuehren("INSERT INTO t (name) VALUES ('x')"), 1);
    // The table held ids 1 to 3, so the new row gets 4.
    QCOMPARE(con.letzte_id(), 4);
    // Ids 1 and 2 match. A write behind WITH is counted like any other.
    QCOMPARE(con.ausfuehren("WITH z AS (SELECT 1) DELETE FROM t WHERE id <= 2"), 2);
  }

  void eine_und_wert() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    const QString sql = "SELECT name FROM t ORDER BY id";
    // An early stop must not leave the statement half-read for its next use.
    QCOMPARE(con.eine(sql)->text("name"), QStringLiteral("Äpfel"));
    QCOMPARE(con.eine(sql)->text("name"), QStringLiteral("Äpfel"));
    QCOMPARE(con.wert(sql).text(), QStringLiteral("Äpfel"));
    // eine() answers "no row" with an empty optional. wert() answers it with a null value, which
    // callers cannot tell apart from a stored NULL.
    QVERIFY(!con.eine("SELECT * FROM t WHERE id = ?", {99}));
    QVERIFY(con.wert("SELECT id FROM t WHERE id = ?", {99}).ist_null());
    // A write that returns no rows also gives null, but it has opened a transaction, which the
    // commit below ends.
    QVERIFY(con.wert("UPDATE t SET preis = 0").ist_null());
    con.commit();  // the read lock of the early stop is gone as well
    QVERIFY(!con.in_transaktion());
  }

  void anweisungsspeicher() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    const QString alle = "SELECT * FROM t WHERE id = 1";
    QCOMPARE(con.eine(alle)->spalten(), QStringList({"id", "name", "preis"}));
    con.ausfuehren("ALTER TABLE t ADD COLUMN neu TEXT DEFAULT 'n'");
    // The SQL text is the same as before the ALTER, but SELECT * now yields four columns. Column
    // names kept from the first run would be one short of the values.
    QCOMPARE(con.eine(alle)->spalten(), QStringList({"id", "name", "preis", "neu"}));
    QCOMPARE(con.eine(alle)->text("neu"), QStringLiteral("n"));
    // More distinct statements than the cache holds; the evicted ones are prepared again.
    for (int runde = 0; runde < 2; ++runde)
      for (int k = 0; k < Verbindung::cache_groesse + 10; ++k)
        QCOMPARE(con.wert(QStringLiteral("SELECT ?1 + %1").arg(k), {runde}).ganz(), k + runde);
  }

  // --- values and rows --------------------------------------------------------------------

  void werte_rundreise_data() {
    // `gegeben` is bound on insert, `erwartet` is what must be read back, and `typ` is the storage
    // class that SQLite's typeof() must report.
    QTest::addColumn<Wert>("gegeben");
    QTest::addColumn<Wert>("erwartet");
    QTest::addColumn<QString>("typ");
    // For values that must come back exactly as they went in; conversions with a different result
    // get their own rows below.
    const auto gleich = [](const char* name, const Wert& w, const char* typ) {
      QTest::newRow(name) << w << w << QString::fromLatin1(typ);
    };
    gleich("null", std::nullopt, "null");
    gleich("null aus nullptr", nullptr, "null");
    gleich("null aus Wert()", Wert(), "null");
    gleich("null aus leerem optional", std::optional<QString>(), "null");
    gleich("0", 0, "integer");
    gleich("int64 max", std::numeric_limits<qint64>::max(), "integer");
    gleich("int64 min", std::numeric_limits<qint64>::min(), "integer");
    // The smallest positive integer a double cannot hold. A detour through double would return
    // 9007199254740992.
    gleich("2^53 + 1", qint64(9007199254740993), "integer");
    gleich("0.1", 0.1, "real");
    gleich("-1e300", -1e300, "real");
    gleich("-0.0", -0.0, "real");
    gleich("optional double", std::optional<double>(2.5), "real");
    gleich("leerer text", QString(""), "text");
    gleich("unicode", QStringLiteral("Grüße ẞ € 😀 日本"), "text");
    // The length of 3 is passed explicitly, since a C string would end at the NUL and leave only
    // "a".
    gleich("text mit nul", QString::fromUtf8("a\0b", 3), "text");
    gleich("text mit byte order mark am anfang", QString(QChar(0xFEFF)) + QStringLiteral("a"), "text");
    // An empty blob has to stay distinct from NULL; SQLite binds NULL when it is given a null data
    // pointer, whatever the length.
    gleich("leerer blob", QByteArray(""), "blob");
    gleich("blob", QByteArray("\x00\xff\x01\x80", 4), "blob");
    QTest::newRow("wahr") << Wert(true) << Wert(1) << "integer";
    QTest::newRow("falsch") << Wert(false) << Wert(0) << "integer";
    QTest::newRow("size_t") << Wert(std::size_t(42)) << Wert(42) << "integer";
    QTest::newRow("const char*") << Wert("Grüße") << Wert(QStringLiteral("Grüße")) << "text";
    // Qt tells a null QString from an empty one, SQL has only empty text here. Callers who want
    // NULL pass nullopt or an empty optional instead.
    QTest::newRow("null-QString ist leerer text") << Wert(QString()) << Wert(QString("")) << "text";
  }
  void werte_rundreise() {
    QFETCH(Wert, gegeben);
    QFETCH(Wert, erwartet);
    QFETCH(QString, typ);
    Verbindung con(datei("w.db"));
    con.ausfuehren("CREATE TABLE w (v)");  // no affinity: values keep their kind
    con.ausfuehren("INSERT INTO w VALUES (?)", {gegeben});
    con.commit();
    // Closing and reopening makes the value come from the file rather than from the state of the
    // connection that wrote it.
    con.schliessen();
    con.oeffnen(datei("w.db"));
    // The cast makes length() count bytes. On text it counts characters and stops at the first
    // NUL: "a\0b" would give 1, while as a blob it gives 3.
    const Zeile zeile = *con.eine("SELECT v, typeof(v) AS typ, length(CAST(v AS BLOB)) AS bytes FROM w");
    QCOMPARE(zeile.wert("v"), erwartet);
    QCOMPARE(zeile.text("typ"), typ);
    if (erwartet.art() == Wert::Art::text || erwartet.art() == Wert::Art::blob)  // nothing cut off
      QCOMPARE(zeile.wert("bytes").ganz(), erwartet.bytes().size());
  }

  void wert_umwandlungen_data() {
    QTest::addColumn<Wert>("wert");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("ganz");  // invalid = nullopt
    QTest::addColumn<QVariant>("zahl");
    const QVariant keins;
    QTest::newRow("null") << Wert() << "" << keins << keins;
    QTest::newRow("ganz") << Wert(42) << "42" << QVariant(42LL) << QVariant(42.0);
    QTest::newRow("ganz min") << Wert(std::numeric_limits<qint64>::min()) << "-9223372036854775808"
                              << QVariant(std::numeric_limits<qint64>::min()) << QVariant(-9223372036854775808.0);
    // The text of a real keeps its decimal point, so 5.0 reads "5.0" and not "5".
    QTest::newRow("zahl ganz") << Wert(5.0) << "5.0" << QVariant(5LL) << QVariant(5.0);
    // Reals are cut towards zero, not rounded or floored: 0.1 becomes 0, -2.9 becomes -2 and 19.99
    // becomes 19.
    QTest::newRow("zahl 0.1") << Wert(0.1) << "0.1" << QVariant(0LL) << QVariant(0.1);
    QTest::newRow("zahl negativ") << Wert(-2.9) << "-2.9" << QVariant(-2LL) << QVariant(-2.9);
    QTest::newRow("zahl kurz") << Wert(19.99) << "19.99" << QVariant(19LL) << QVariant(19.99);
    // 1e20 lies above the 64-bit maximum of about 9.22e18, so there is no integer to give and the
    // result is empty rather than clamped.
    QTest::newRow("zahl zu gross") << Wert(1e20) << "1e+20" << keins << QVariant(1e20);
    // Blanks around a number do not prevent the conversion, but text() still returns them
    // unchanged.
    QTest::newRow("text ganz") << Wert(" 17 ") << " 17 " << QVariant(17LL) << QVariant(17.0);
    QTest::newRow("text zahl") << Wert("2.5") << "2.5" << QVariant(2LL) << QVariant(2.5);
    // The digits have to be read as an integer first. As a double this value rounds to
    // 9223372036854775808, one beyond the range.
    QTest::newRow("text groß") << Wert("9223372036854775807") << "9223372036854775807"
                               << QVariant(std::numeric_limits<qint64>::max()) << QVariant(9223372036854775807.0);
    // The whole text has to be a number. This is stricter than SQLite's CAST, which would take the
    // leading 12.
    QTest::newRow("text keine zahl") << Wert("12 Stück") << "12 Stück" << keins << keins;
    QTest::newRow("leerer text") << Wert("") << "" << keins << keins;
    // A blob is never read as a number, even when its bytes are digits; text() still shows them.
    QTest::newRow("blob") << Wert(QByteArray("12")) << "12" << keins << keins;
  }
  void wert_umwandlungen() {
    QFETCH(Wert, wert);
    QFETCH(QString, text);
    QFETCH(QVariant, ganz);
    QFETCH(QVariant, zahl);
    QCOMPARE(wert.text(), text);
    // An invalid QVariant in the data row stands for nullopt, so presence is compared first and
    // the value is dereferenced only where one is expected.
    QCOMPARE(wert.ganz().has_value(), ganz.isValid());
    if (ganz.isValid()) QCOMPARE(*wert.ganz(), ganz.toLongLong());
    QCOMPARE(wert.zahl().has_value(), zahl.isValid());
    if (zahl.isValid()) QCOMPARE(*wert.zahl(), zahl.toDouble());
  }

  void zeile_zugriff() {
    Verbindung con(":memory:");
    // Holds the awkward cases in one row: a NULL, a mixed-case name and the name id used twice.
    const Zeile z = *con.eine("SELECT 1 AS id, NULL AS leer, 'x' AS Name, 2 AS id, 2.5 AS preis");
    QCOMPARE(z.anzahl(), 5);
    QCOMPARE(z.spalten(), QStringList({"id", "leer", "Name", "id", "preis"}));
    QVERIFY(z.hat("Name") && z.hat("name") && z.hat("ID"));
    QVERIFY(!z.hat("fehlt") && !z.hat("Näme"));
    QCOMPARE(z.ganz("id"), 1);  // the first of two equal names
    // The second id can be reached only by position.
    QCOMPARE(z.wert(3).ganz(), 2);
    QVERIFY(z.ist_null("leer"));
    // NULL reads as empty text but as an empty optional for ganz() and zahl(), so ist_null() is
    // the way to tell NULL from "".
    QCOMPARE(z.text("leer"), QString(""));
    QVERIFY(!z.ganz("leer") && !z.zahl("leer"));
    QCOMPARE(z.text("preis"), QStringLiteral("2.5"));
    QCOMPARE(z.zahl("PREIS"), 2.5);
    // An unknown column throws instead of reading as null, so a misspelt name cannot pass for
    // missing data. By position, 0 to 4 are valid here, and both 5 and -1 throw.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, z.wert("fehlt"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, z.text("fehlt"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, z.wert(5));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, z.wert(-1));

    const Zeile gebaut({"a", "b"}, {1, "zwei"});
    QCOMPARE(gebaut.text("b"), QStringLiteral("zwei"));
    // Names and values must be equal in number; otherwise a name could point at no value.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Zeile({"a"}, {1, 2}));
    QVERIFY(!Zeile().hat("a"));
  }

  // --- backup -----------------------------------------------------------------------------

  void sicherung_rundreise() {
    // The blank and the umlauts check that the path reaches SQLite intact.
    const QString quelle_pfad = datei("Prüfung ä.db");
    anlegen(quelle_pfad);
    {
      Verbindung con(quelle_pfad);
      con.ausfuehren("CREATE TABLE b (d BLOB, g INTEGER)");
      // The blob begins with a NUL and the integer is the smallest possible, two values that a
      // copy through text would easily damage.
      con.ausfuehren("INSERT INTO b VALUES (?, ?)", {QByteArray("\x00\x01\xfe", 3), std::numeric_limits<qint64>::min()});
      con.commit();
    }
    const QString abfrage_t = "SELECT id, name, preis FROM t ORDER BY id";
    const QString abfrage_b = "SELECT d, g FROM b";
    Verbindung quelle(quelle_pfad);
    // Read before the backup, so it serves as the expected content for the restored copy.
    const QStringList t_vorher = inhalt(quelle, abfrage_t);
    const QStringList b_vorher = inhalt(quelle, abfrage_b);
    QCOMPARE(t_vorher.size(), 3);

    const QString sicherung = datei("sicherung.db");
    quelle.sichern_nach(sicherung);
    QVERIFY(!quelle.in_transaktion());

    const QString frisch = datei("frisch.db");
    // Opening a path that does not exist yet creates an empty database, the target of the restore.
    Verbindung ziel(frisch);
    ziel.einspielen_von(sicherung);
    QCOMPARE(inhalt(ziel, abfrage_t), t_vorher);
    QCOMPARE(inhalt(ziel, abfrage_b), b_vorher);
    QVERIFY(!ziel.in_transaktion());
    ziel.schliessen();
    Verbindung wieder(frisch);  // the restore is on disk
    QCOMPARE(inhalt(wieder, abfrage_t), t_vorher);
    QCOMPARE(wieder.integritaet(), QStringLiteral("ok"));
  }

  void sicherung_ersetzt_vorhandenen_inhalt() {
    const QString quelle_pfad = datei("quelle.db");
    anlegen(quelle_pfad);
    // Writes a file with one table the source lacks and a table t of the same layout but another
    // row. Leftovers of either would show whether a copy merged instead of replacing.
    const auto andere_daten = [](const QString& pfad) {
      Verbindung con(pfad);
      con.skript("CREATE TABLE andere (x); INSERT INTO andere VALUES (1);"
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, preis REAL);"
                 "INSERT INTO t VALUES (7, 'fremd', 0);");
      con.commit();
    };
    Verbindung quelle(quelle_pfad);
    const QStringList erwartet = inhalt(quelle, "SELECT * FROM t ORDER BY id");

    // Restore over a store with other data.
    andere_daten(datei("ziel.db"));
    Verbindung ziel(datei("ziel.db"));
    QCOMPARE(anzahl(ziel, "andere"), 1);  // the statement is cached before the restore
    ziel.einspielen_von(quelle_pfad);
    QVERIFY(!ziel.tabelle_vorhanden("andere"));
    // The cached count must not answer from the old content; with the table gone the same text has
    // to fail.
    QVERIFY(fehler_von([&] { anzahl(ziel, "andere"); }));
    QCOMPARE(inhalt(ziel, "SELECT * FROM t ORDER BY id"), erwartet);

    // Backup over an existing file with other data.
    andere_daten(datei("alt.db"));
    quelle.sichern_nach(datei("alt.db"));
    Verbindung alt(datei("alt.db"));
    QVERIFY(!alt.tabelle_vorhanden("andere"));
    QCOMPARE(inhalt(alt, "SELECT * FROM t ORDER BY id"), erwartet);
  }

  // A store in write-ahead mode gives a backup that is one file: read-only it opens without
  // files beside it, and its journal mode is the plain one.
  void sicherung_eines_speichers_mit_protokoll() {
    const QString pfad = datei("wal.db");
    anlegen(pfad);
    Verbindung quelle(pfad);
    QCOMPARE(quelle.wert("PRAGMA journal_mode = WAL").text(), QStringLiteral("wal"));
    quelle.ausfuehren("INSERT INTO t (name) VALUES ('im Protokoll')");
    // Freshly committed rows may still sit in the -wal file alone. A copy of the main file would
    // then miss this one, which is why the count in the backup has to be 3 + 1 = 4.
    quelle.commit();

    const QString ziel = datei("sicherung.db");
    quelle.sichern_nach(ziel);
    for (const char* endung : {"-wal", "-shm", "-journal"}) QVERIFY2(!QFile::exists(ziel + endung), endung);
    {
      // The block closes this reader before the second file check. A file in write-ahead mode
      // would have needed -wal and -shm beside it for reading.
      Verbindung lesen;
      lesen.oeffnen_nur_lesen(ziel);
      QCOMPARE(lesen.wert("PRAGMA journal_mode").text(), QStringLiteral("delete"));
      QCOMPARE(anzahl(lesen, "t"), 4);
    }
    for (const char* endung : {"-wal", "-shm"}) QVERIFY2(!QFile::exists(ziel + endung), endung);
    QCOMPARE(quelle.wert("PRAGMA journal_mode").text(), QStringLiteral("wal"));  // the source keeps its mode
  }

  void sicherung_zwischen_verbindungen() {
    const QString pfad = datei("a.db");
    anlegen(pfad);
    Verbindung datei_con(pfad);
    Verbindung speicher(":memory:");
    // The same operation with an open connection as its target instead of a path. The data go from
    // file to memory, lose row 1 there and come back, so ids 2 and 3 are left in the file.
    datei_con.sichern_nach(speicher);
    QCOMPARE(anzahl(speicher, "t"), 3);
    speicher.ausfuehren("DELETE FROM t WHERE id = 1");
    speicher.commit();
    datei_con.einspielen_von(speicher);
    datei_con.schliessen();
    Verbindung neu(pfad);
    QCOMPARE(inhalt(neu, "SELECT id FROM t ORDER BY id"), QStringList({"ganz:2", "ganz:3"}));
    // A database cannot be its own backup target, neither through the same connection nor through
    // its own path.
    QVERIFY(fehler_von([&] { neu.sichern_nach(neu); }));
    QVERIFY(fehler_von([&] { neu.sichern_nach(pfad); }));
  }

  void sicherung_nur_festgeschriebener_daten() {
    const QString pfad = datei("a.db");
    anlegen(pfad);
    Verbindung con(pfad);
    con.ausfuehren("INSERT INTO t (name) VALUES ('offen')");
    const QString ziel = datei("s.db");
    auto f = fehler_von([&] { con.sichern_nach(ziel); });
    QVERIFY(f);
    QCOMPARE(f->code(), SQLITE_MISUSE);
    // The check for open writes has to come before the target is opened, since opening alone would
    // create the file.
    QVERIFY(!QFile::exists(ziel));
    Verbindung speicher(":memory:");
    QVERIFY(fehler_von([&] { con.sichern_nach(speicher); }));
    QVERIFY(con.in_transaktion());  // the refusal leaves the transaction as it was

    con.commit();
    // An explicit BEGIN followed by a read makes an open transaction without writes. The refusal
    // above concerns unsaved writes, so this one has to go through.
    con.ausfuehren("BEGIN");
    QCOMPARE(anzahl(con, "t"), 4);  // an open read transaction does not hinder
    con.sichern_nach(ziel);
    con.rollback();
    Verbindung kopie(ziel);
    QCOMPARE(anzahl(kopie, "t WHERE name = 'offen'"), 1);

    // The receiving side must have no open transaction; its data stay as they were.
    kopie.ausfuehren("DELETE FROM t");
    f = fehler_von([&] { kopie.einspielen_von(pfad); });
    QVERIFY(f);
    // Both directions are tried with `kopie` as the receiver. Its uncommitted delete has to
    // survive both refusals, and the rollback then brings back all 4 rows.
    QVERIFY(fehler_von([&] { con.sichern_nach(kopie); }));
    QVERIFY(kopie.in_transaktion());
    kopie.rollback();
    QCOMPARE(anzahl(kopie, "t"), 4);
  }

  void einspielen_einer_fehlenden_datei() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    // A source opened in SQLite's usual create mode would come into being as an empty database,
    // and restoring from it would wipe the target. Hence the checks that no file appeared and the
    // three rows are still there.
    const QString fehlt = datei("fehlt.db");
    const auto f = fehler_von([&] { con.einspielen_von(fehlt); });
    QVERIFY(f);
    QCOMPARE(f->grundcode(), SQLITE_CANTOPEN);
    QVERIFY(!QFile::exists(fehlt));
    QCOMPARE(anzahl(con, "t"), 3);
  }

  // --- read-only, damaged, locked ---------------------------------------------------------

  void nur_lesen() {
    const QString pfad = datei("a.db");
    anlegen(pfad);
    Verbindung con;
    con.oeffnen_nur_lesen(pfad);
    QVERIFY(con.nur_lesen());
    QCOMPARE(anzahl(con, "t"), 3);
    // Each of these would open a transaction on a writable store. Here the statement fails and
    // none may stay behind.
    for (const char* sql : {"INSERT INTO t (name) VALUES ('x')", "UPDATE t SET preis = 0", "CREATE TABLE u (x)"}) {
      const auto f = fehler_von([&] { con.ausfuehren(QString::fromLatin1(sql)); });
      QVERIFY2(f, sql);
      QCOMPARE(f->grundcode(), SQLITE_READONLY);
      QVERIFY(!con.in_transaktion());
    }
    // An empty source makes an ignored read-only state visible: the restore would remove table t.
    Verbindung leer(":memory:");
    const auto beim_einspielen = fehler_von([&] { con.einspielen_von(leer); });
    QVERIFY(beim_einspielen);
    QCOMPARE(beim_einspielen->grundcode(), SQLITE_READONLY);
    QCOMPARE(anzahl(con, "t"), 3);
    // A read-only store can be checked and copied.
    QCOMPARE(con.integritaet(), QStringLiteral("ok"));
    con.sichern_nach(datei("kopie.db"));
    Verbindung kopie(datei("kopie.db"));
    QCOMPARE(anzahl(kopie, "t"), 3);

    const QString fehlt = datei("fehlt.db");
    // The connection lives inside the lambda, so it is destroyed while the error from opening
    // travels out.
    const auto f = fehler_von([&] {
      Verbindung v;
      v.oeffnen_nur_lesen(fehlt);
    });
    QVERIFY(f);
    QCOMPARE(f->grundcode(), SQLITE_CANTOPEN);
    QVERIFY(!QFile::exists(fehlt));
  }

  void beschaedigte_datei() {
    const QString pfad = datei("kaputt.db");
    QByteArray zufall(8192, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator erzeuger(7);
    for (char& b : zufall) b = char(erzeuger.bounded(256));
    {
      QFile f(pfad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(zufall);
    }
    // Three ways to meet the file: normal opening, read-only opening, and as the source of a
    // restore. Each has to report damage by itself, without a query being sent first.
    const std::function<void()> versuche[] = {
        [&] { Verbindung v(pfad); },
        [&] {
          Verbindung v;
          v.oeffnen_nur_lesen(pfad);
        },
        [&] {
          Verbindung v(":memory:");
          v.einspielen_von(pfad);
        },
    };
    for (const auto& versuch : versuche) {
      const auto f = fehler_von(versuch);
      QVERIFY(f);
      QVERIFY2(f->beschaedigt(), f->what());
    }
  }

  void beschaedigte_seiten() {
    const QString pfad = datei("a.db");
    {
      Verbindung con(pfad);
      con.ausfuehren("CREATE TABLE g (x TEXT)");
      // 400 rows of 100 characters make at least 40,000 bytes, about ten pages of 4096, so the
      // table extends well beyond the pages overwritten below.
      for (int i = 0; i < 400; ++i) con.ausfuehren("INSERT INTO g VALUES (?)", {QString(100, QChar('a' + i % 26))});
      con.commit();
    }
    {
      // Page 1 (the schema) stays intact; the table's pages get garbage.
      QFile f(pfad);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // The offsets assume pages of 4096 bytes. The size check ensures that the overwritten range
      // lies inside the file instead of extending it.
      QVERIFY(f.size() > 4 * 4096);
      // Pages count from 1, so offset 8192 is the start of page 3; the two blocks written cover
      // pages 3 and 4.
      f.seek(2 * 4096);
      f.write(QByteArray(2 * 4096, '\x5a'));
    }
    Verbindung con(pfad);  // opening reads only the schema
    // Damage found by the check comes back as a report, not as an exception. The count that
    // follows has to walk the table's pages and therefore throws.
    const QString bericht = con.integritaet();
    QVERIFY2(!bericht.isEmpty() && bericht != QStringLiteral("ok"), qPrintable(bericht));
    const auto f = fehler_von([&] { anzahl(con, "g"); });
    QVERIFY(f);
    QVERIFY2(f->beschaedigt(), f->what());
  }

  void gesperrte_datei() {
    const QString pfad = datei("a.db");
    anlegen(pfad);
    Verbindung wartend(pfad);
    // A short wait keeps the test quick, because every attempt below runs until its wait is over.
    wartend.wartezeit_setzen(20);
    QCOMPARE(wartend.wartezeit(), 20);
    Verbindung sperrend(pfad);
    // EXCLUSIVE shuts out readers as well, since this file is not in write-ahead mode. A plain
    // write transaction would still let the count through.
    sperrend.ausfuehren("BEGIN EXCLUSIVE");

    const std::function<void()> versuche[] = {
        [&] { wartend.wert("SELECT count(*) FROM t"); },
        [&] { wartend.ausfuehren("INSERT INTO t (name) VALUES ('x')"); },
        [&] {
          Verbindung spaet;
          spaet.wartezeit_setzen(20);  // set before opening: opening already reads
          spaet.oeffnen(pfad);
        },
    };
    for (const auto& versuch : versuche) {
      const auto f = fehler_von(versuch);
      QVERIFY(f);
      QVERIFY2(f->belegt(), f->what());
      // An attempt that never got the lock must not leave a transaction open, or the insert at the
      // end would join it.
      QVERIFY(!wartend.in_transaktion());
    }
    // Ends the lock; the same connection that was turned away can write at once, without being
    // reopened.
    sperrend.commit();
    QCOMPARE(wartend.ausfuehren("INSERT INTO t (name) VALUES ('x')"), 1);
  }

  // A disk that runs full says so, whether the engine calls it "full" (a write) or "disk I/O
  // error" (an opening that finds no room for its shared memory); committed rows stay.
  void voller_datentraeger() {
    KleinerDatentraeger platte(512);
    if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
    const QString pfad = platte.pfad() + QStringLiteral("/a.db");
    {
      Verbindung con(pfad);
      con.ausfuehren("PRAGMA journal_mode = WAL");
      // The journal mode is stored in the file, so the connection opened in anlegen() uses
      // write-ahead mode too.
      anlegen(pfad);
    }
    QVERIFY(platte.auffuellen());
    const auto oeffnen = fehler_von([&] {
      Verbindung spaet(pfad);
      anzahl(spaet, "t");
    });
    QVERIFY(oeffnen);
    QVERIFY2(oeffnen->voll(), oeffnen->what());
    // The same kind of failure with room to spare is no full disk.
    QVERIFY(!DbFehler(oeffnen->code(), oeffnen->meldung()).voll());

    // Makes room again, because the next connection has to open before the disk is filled a second
    // time.
    QVERIFY(QFile::remove(platte.pfad() + QStringLiteral("/.ballast")));
    Verbindung offen(pfad);
    QCOMPARE(anzahl(offen, "t"), qint64(3));
    QVERIFY(platte.auffuellen());
    const auto schreiben = fehler_von([&] {
      // Up to 50 rows of 2000 characters, each committed separately. Which insert or commit runs
      // out of room is left open; only that one of them does matters.
      for (int i = 0; i < 50; ++i) {
        offen.ausfuehren("INSERT INTO t (name) VALUES (?)", {QString(2000, QChar('x'))});
        offen.commit();
      }
    });
    QVERIFY(schreiben);
    QVERIFY2(schreiben->voll(), schreiben->what());
    // The failure may have left a transaction open, so it is dropped before counting. Some inserts
    // may have been committed before the disk was full, hence at least 3 rows and not exactly 3.
    offen.rollback();
    QVERIFY(anzahl(offen, "t") >= 3);
  }

  // --- threads, closed connections, helpers -----------------------------------------------

  void fremder_thread() {
    Verbindung con(":memory:");
    // Deliberately not committed: the open transaction shows afterwards that neither commit() nor
    // schliessen() took effect from the other thread.
    con.ausfuehren("CREATE TABLE t (x)");
    // Covers reading, writing, ending the transaction, asking for state, closing and backing up,
    // since even a mere question is refused on the wrong thread.
    const std::vector<std::function<void()>> aufrufe = {
        [&] { con.wert("SELECT 1"); },
        [&] { con.ausfuehren("INSERT INTO t VALUES (1)"); },
        [&] { con.commit(); },
        [&] { con.in_transaktion(); },
        [&] { con.schliessen(); },
        [&] { con.sichern_nach(QStringLiteral("/nie/angelegt.db")); },
    };
    // Filled by the other thread and compared only after join(). A failing QCOMPARE inside the
    // thread would merely leave the lambda, and the test would go on.
    std::vector<int> codes;
    std::thread fremd([&] {
      for (const auto& aufruf : aufrufe) {
        const auto f = fehler_von(aufruf);
        // 0 stands for a call that went through, which the comparison with SQLITE_MISUSE then
        // reveals.
        codes.push_back(f ? f->code() : 0);
      }
    });
    fremd.join();
    QCOMPARE(codes, std::vector<int>(aufrufe.size(), SQLITE_MISUSE));
    QVERIFY(con.offen());
    QVERIFY(con.in_transaktion());  // the CREATE of this thread is still open, nothing else ran
    QCOMPARE(anzahl(con, "t"), 0);

    // A handover moves the connection to the receiving thread.
    qint64 dort = -1;
    std::thread empfaenger([&] {
      // Called by the thread that takes over, not by the one giving up. The creating thread waits
      // in join() meanwhile, so the two never use the connection at once.
      con.auf_diesen_thread_uebertragen();
      con.ausfuehren("INSERT INTO t VALUES (5)");
      dort = *con.wert("SELECT x FROM t").ganz();
    });
    empfaenger.join();
    QCOMPARE(dort, 5);
    // After the handover the original thread is the foreign one until it takes the connection
    // back.
    QVERIFY(fehler_von([&] { con.wert("SELECT 1"); }));
    con.auf_diesen_thread_uebertragen();
    // The row written on the other thread is there although nobody committed: the open transaction
    // moved along with the connection.
    QCOMPARE(anzahl(con, "t"), 1);
  }

  void geschlossene_verbindung() {
    Verbindung con;
    QVERIFY(!con.offen());
    QVERIFY(!con.in_transaktion());
    // Closing a connection that was never opened is a no-op, and asking for a transaction gives
    // false; only real work on it is an error.
    con.schliessen();
    auto f = fehler_von([&] { con.wert("SELECT 1"); });
    QVERIFY(f);
    QCOMPARE(f->code(), SQLITE_MISUSE);

    con.oeffnen(":memory:");
    QCOMPARE(con.pfad(), QStringLiteral(":memory:"));
    QVERIFY(fehler_von([&] { con.oeffnen(datei("b.db")); }));  // already open
    // The refusal comes before the second path is touched, so no stray file appears.
    QVERIFY(!QFile::exists(datei("b.db")));
    Verbindung neu = std::move(con);
    QVERIFY(!con.offen());  // the moved-from state is a closed connection
    QVERIFY(fehler_von([&] { con.wert("SELECT 1"); }));
    QCOMPARE(neu.wert("SELECT 1").ganz(), 1);
    con.oeffnen(":memory:");  // a moved-from connection can be opened again
    QCOMPARE(con.wert("SELECT 2").ganz(), 2);
    // Braces are needed here: with round ones the line would declare a function and construct
    // nothing.
    QVERIFY(fehler_von([&] { Verbindung ohne_pfad{QString()}; }));
  }

  void pfad_der_wie_eine_adresse_aussieht() {
    // This SQLite build reads "file:" names as URIs; a relative path must stay a file name.
    const QString vorher = QDir::currentPath();
    // The name only looks like a URI while it is relative, so the test has to work from inside the
    // temporary directory.
    QVERIFY(QDir::setCurrent(_ordner->path()));
    const QString name = QStringLiteral("file:x.db?mode=memory");
    {
      // Read as a URI, mode=memory would give an in-memory database and no file; a file of exactly
      // this name is the proof that it was taken literally.
      Verbindung con(name);
      con.ausfuehren("CREATE TABLE t (x)");
      con.commit();
    }
    // Stored first and verified only after the directory is restored. A failing QVERIFY leaves the
    // function at once, and later tests would then run from a directory that has been removed.
    const bool angelegt = QFile::exists(_ordner->filePath(name));
    QDir::setCurrent(vorher);
    QVERIFY(angelegt);
  }

  void tabellen_helfer() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    QCOMPARE(con.tabellen_spalten("t"), QStringList({"id", "name", "preis"}));
    // A well-formed name of a table that does not exist gives an empty list, not an error. It also
    // shows that underscores and digits are allowed after the start.
    QCOMPARE(con.tabellen_spalten("_fehlt_1"), QStringList());
    QVERIFY(con.tabelle_vorhanden("t") && con.tabelle_vorhanden("T"));
    QVERIFY(!con.tabelle_vorhanden("fehlt"));
    QCOMPARE(con.integritaet(), QStringLiteral("ok"));
    // Rejected are an empty name, a leading digit, punctuation, blanks, non-ASCII letters and
    // quotes. The check at the end confirms that the DROP in the third name did not run.
    for (const char* name : {"", "1t", "t; DROP TABLE t", "t-x", "t x", "tä", "\"t\""}) {
      const auto f = fehler_von([&] { con.tabellen_spalten(QString::fromUtf8(name)); });
      QVERIFY2(f, name);
      QCOMPARE(f->code(), SQLITE_MISUSE);
    }
    QVERIFY(con.tabelle_vorhanden("t"));
  }

  void arbeitsgrenze() {
    anlegen(datei("a.db"));
    Verbindung con(datei("a.db"));
    // The recursion has no end condition and count(*) delivers nothing until it ends, so only the
    // work limit can stop this query.
    const QString endlos = QStringLiteral(
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r");
    con.arbeitsgrenze_setzen(200000);
    // A small query fits within the limit, so the cap does not get in the way of ordinary work.
    QCOMPARE(anzahl(con, "t"), 3);
    const auto f = fehler_von([&] { con.wert(endlos); });
    QVERIFY(f);
    QCOMPARE(f->grundcode(), SQLITE_INTERRUPT);
    // The budget is spent for this opening; lifting the cap lets the connection work again.
    QVERIFY(fehler_von([&] { con.abfragen("SELECT * FROM t, t AS b, t AS c, t AS d, t AS e, t AS f, t AS g"); }));
    con.arbeitsgrenze_setzen(std::nullopt);
    // Seven copies of a three-row table joined without a condition give 3^7 = 2187 rows. The same
    // query was refused just before, so lifting the cap is what lets it finish.
    QCOMPARE(con.abfragen("SELECT * FROM t, t AS b, t AS c, t AS d, t AS e, t AS f, t AS g").size(), std::size_t(2187));
    // A new opening starts without a cap.
    con.arbeitsgrenze_setzen(0);
    con.schliessen();
    con.oeffnen(datei("a.db"));
    QCOMPARE(con.abfragen("SELECT * FROM t, t AS b, t AS c, t AS d, t AS e, t AS f, t AS g").size(), std::size_t(2187));
  }
};

// Needs no display, since only a core application is created. The include after it brings in moc's
// output, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestVerbindung)
#include "test_verbindung.moc"

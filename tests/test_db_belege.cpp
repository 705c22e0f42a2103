/*
 * Tests how Datenbank keeps price records: a row in preisbeleg plus, when a picture is given, a
 * file in the preisbelege folder named after the row id. Saving is the driving step, since it also
 * trims old rows per source, enforces the picture budget over all sources and drops names whose
 * file has gone. The tests therefore check row and folder together after a save. Where a state
 * cannot arise through saving, they write rows and files directly and then let a save, a space
 * count or a delete react to it. Clock, data folder and database are set up afresh around each
 * test.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "db.h"
#include "fehler.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

// Typed qint64 so that products such as 9 * MIB stay in the type used for file sizes and byte
// counts.
constexpr qint64 MIB = 1048576;

// Builds a record with all required numbers, so a test changes just the part it is about. An empty
// bild means no picture file is written. The percentage is fixed at 100, which fits the default
// step from 1.0 to 2.0; with another neu it no longer follows from the prices.
Preisbeleg beleg(const QByteArray& bild = {}, double neu = 2.0) {
  Preisbeleg b;
  b.alter_preis = 1.0;
  b.neuer_preis = neu;
  b.aenderung_prozent = 100.0;
  b.waehrung = u"EUR"_s;
  b.titel = u"Seite"_s;
  b.url = u"https://a.test/p"_s;
  b.text = u"Preis jetzt 2,00 €"_s;
  b.bild = bild;
  return b;
}

// Creates missing parent folders and sets the length with resize, so large files need no buffer in
// memory. QVERIFY leaves just this helper on failure; the calling test runs on, already marked as
// failed.
void datei_schreiben(const QString& pfad, qint64 groesse) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  QVERIFY(datei.resize(groesse));
}

}  // namespace

// Qt Test runs init and cleanup around each data row, not just around each function, so rows
// cannot influence one another. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestDbBelege : public QObject {
  Q_OBJECT

 private:
  // Declared before _db, so that implicit destruction also closes the database before its folder
  // goes.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  QString ordner() const { return _ordner->appdata() + u"/Lumeranthe/preisbelege"_s; }
  QString datei(const QString& name) const { return ordner() + u'/' + name; }

  // Keeps the order preisbelege returns, which the tests compare as newest first. The limit of 100
  // is far above the 12 rows a test creates at most, so it never hides a row.
  QStringList ids_von(qint64 artikel_id) {
    QStringList ids;
    for (const Zeile& z : _db->preisbelege(artikel_id, 100)) ids << z.text(u"id"_s);
    return ids;
  }
  // Reads the column itself, whether or not the file exists. preisbeleg_bildpfad, in contrast,
  // gives an empty path when the file is missing.
  QString bild_von(qint64 id) {
    return _db->con.wert(u"SELECT bild_datei FROM preisbeleg WHERE id = ?"_s, {id}).text();
  }
  // A row as an older run left it, with a picture name as stored.
  qint64 zeile_anlegen(qint64 artikel_id, const QString& zeitpunkt, const QString& bild_datei) {
    // Goes around preisbeleg_speichern, so time and picture name are free to choose and no
    // trimming runs. The fixed values 1, 2, 100 and 'Text' are what bildbudget later expects to
    // find unchanged.
    _db->con.ausfuehren(
        u"INSERT INTO preisbeleg (artikel_id, zeitpunkt, alter_preis, neuer_preis, aenderung_prozent, textnachweis, "
        "bild_datei) VALUES (?, ?, 1, 2, 100, 'Text', ?)"_s,
        {artikel_id, zeitpunkt, bild_datei});
    // Without this commit the next save would start inside an open transaction.
    _db->con.commit();
    return _db->con.letzte_id();
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    // The clock stands still, so records saved in one test share the same second unless uhr_weiter
    // moves it.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    _db = std::make_unique<Datenbank>();
    // Fixed ids let the tests name the sources 3, 4 and 5 directly; 99 and 1000 upwards stay free
    // as unknown ones.
    _db->con.skript(
        u"INSERT INTO artikel (id, eigene_nummer, url) VALUES (3, 'A', 'https://a.test/3'), "
        "(4, 'B', 'https://a.test/4'), (5, 'C', 'https://a.test/5');"_s);
    _db->con.commit();
  }
  // Runs against the order of init: the database must be closed before its folder is given up.
  void cleanup() {
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // --- storing ------------------------------------------------------------------------------

  void speichern_zeile_und_bild() {
    // Four escaped bytes and five characters give the length 9. The blank after the last escape
    // also ends it, as a hex escape takes in all hex digits that follow.
    const QByteArray bild("\xff\xd8\xff\xe0 jpeg", 9);
    Preisbeleg b = beleg(bild);
    b.titel = QString(600, u'T');
    b.waehrung = u"€€€€€€€€€€€€€€€"_s;       // 15 characters
    b.text = QString(5999, u'x') + u"😀😀"_s;  // cut in code points, not halves of a pair
    b.url = QString(2100, u'u');
    const qint64 id = _db->preisbeleg_speichern(3, b);
    // The save has committed by itself; the caller has nothing left to close.
    QVERIFY(!_db->con.in_transaktion());

    const auto zeile = _db->con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {id});
    // Must come before the row is dereferenced below.
    QVERIFY(zeile);
    QCOMPARE(zeile->text(u"zeitpunkt"_s), u"2026-03-01T12:00:00"_s);
    QCOMPARE(zeile->wert(u"alter_preis"_s), Wert(1.0));
    QCOMPARE(zeile->wert(u"neuer_preis"_s), Wert(2.0));
    QCOMPARE(zeile->wert(u"aenderung_prozent"_s), Wert(100.0));
    QCOMPARE(zeile->text(u"titel"_s), QString(500, u'T'));
    QCOMPARE(zeile->text(u"waehrung"_s), QString(12, u'€'));
    // 5999 letters and two emoji are 6001 code points, and the limit is 6000, so one whole emoji
    // stays. A cut at 6000 UTF-16 units would leave half of it.
    QCOMPARE(zeile->text(u"textnachweis"_s), QString(5999, u'x') + u"😀"_s);
    QCOMPARE(zeile->text(u"url"_s).size(), 2000);
    QCOMPARE(zeile->text(u"bild_datei"_s), u"preisbeleg-%1.jpg"_s.arg(id));

    const QString pfad = _db->preisbeleg_bildpfad(zeile);
    QCOMPARE(pfad, datei(u"preisbeleg-%1.jpg"_s.arg(id)));
    QFile gelesen(pfad);
    QVERIFY(gelesen.open(QIODevice::ReadOnly));
    QCOMPARE(gelesen.readAll(), bild);
    QCOMPARE(QDir(ordner()).entryList(QDir::Files), QStringList{u"preisbeleg-%1.jpg"_s.arg(id)});  // no .tmp left
  }

  void bildgroesse_grenze_data() {
    QTest::addColumn<qint64>("groesse");
    QTest::addColumn<bool>("gespeichert");
    // The limit is inclusive: 3145728 bytes are kept, 3145729 are not. An empty picture counts as
    // none.
    QTest::newRow("genau 3 MiB") << Datenbank::BELEG_BILD_MAX << true;
    QTest::newRow("ein Byte mehr") << Datenbank::BELEG_BILD_MAX + 1 << false;
    QTest::newRow("leer") << qint64(0) << false;
  }
  void bildgroesse_grenze() {
    QFETCH(qint64, groesse);
    QFETCH(bool, gespeichert);
    // Pins the limit in bytes (3 * 1048576), since the rows above are derived from the constant
    // and would follow any change to it.
    QCOMPARE(Datenbank::BELEG_BILD_MAX, 3145728);
    const qint64 id = _db->preisbeleg_speichern(3, beleg(QByteArray(groesse, 'j')));
    QCOMPARE(bild_von(id).isEmpty(), !gespeichert);
    // QFileInfo reports size 0 for a missing file, so one comparison covers both the stored and
    // the refused picture.
    QCOMPARE(QFileInfo(datei(u"preisbeleg-%1.jpg"_s.arg(id))).size(), gespeichert ? groesse : 0);
    QCOMPARE(_db->preisbelege_anzahl({3}), 1);  // the row is kept either way
  }

  void fehlende_zahlen_schreiben_nichts_data() {
    QTest::addColumn<int>("welche");
    QTest::newRow("alter Preis") << 0;
    QTest::newRow("neuer Preis") << 1;
    QTest::newRow("Änderung") << 2;
    // The value is present but NaN, so a check for an empty optional alone would let it through.
    QTest::newRow("keine Zahl") << 3;
  }
  void fehlende_zahlen_schreiben_nichts() {
    QFETCH(int, welche);
    // The record carries a picture, so a file written before the numbers are checked would show up
    // in the folder below.
    Preisbeleg b = beleg(QByteArray(10, 'j'));
    if (welche == 0) b.alter_preis.reset();
    if (welche == 1) b.neuer_preis.reset();
    if (welche == 2) b.aenderung_prozent.reset();
    if (welche == 3) b.aenderung_prozent = std::nan("");
    QVERIFY_THROWS_EXCEPTION(Meldungsfehler, _db->preisbeleg_speichern(3, b));
    // The exception must not leave a transaction open, or the next save would join it.
    QVERIFY(!_db->con.in_transaktion());
    QCOMPARE(_db->con.wert(u"SELECT count(*) FROM preisbeleg"_s), Wert(0));
    QCOMPARE(QDir(ordner()).entryList(QDir::Files).size(), 0);
  }

  // --- per-source limit ---------------------------------------------------------------------

  void hoechstens_data() {
    QTest::addColumn<int>("hoechstens");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("bleiben");
    QTest::newRow("1") << 1 << 3 << 1;
    // Of 12 saves the 10 newest stay. Zero thus stands for the default, while a negative limit is
    // raised to 1.
    QTest::newRow("0 zaehlt als 10") << 0 << 12 << 10;
    QTest::newRow("negativ zaehlt als 1") << -4 << 3 << 1;
    QTest::newRow("3 von 3") << 3 << 3 << 3;
  }
  void hoechstens() {
    QFETCH(int, hoechstens);
    QFETCH(int, anzahl);
    QFETCH(int, bleiben);
    // Saved first, so each later save for source 3 has the chance to remove it by mistake.
    const qint64 fremd = _db->preisbeleg_speichern(4, beleg(QByteArray(10, 'f')), 1);
    QStringList ids;
    for (int i = 0; i < anzahl; ++i)  // all at the same second: the id decides
      ids << QString::number(_db->preisbeleg_speichern(3, beleg(QByteArray(10, 'j')), hoechstens));
    // Now ids[0] is the newest, which matches the order of ids_von and makes i < bleiben mean
    // "still there" in the file check below.
    std::reverse(ids.begin(), ids.end());
    QCOMPARE(ids_von(3), ids.mid(0, bleiben));
    for (int i = 0; i < anzahl; ++i) QCOMPARE(QFile::exists(datei(u"preisbeleg-"_s + ids[i] + u".jpg"_s)), i < bleiben);
    QCOMPARE(ids_von(4), QStringList{QString::number(fremd)});  // other sources are not trimmed
    QVERIFY(QFile::exists(datei(u"preisbeleg-%1.jpg"_s.arg(fremd))));
  }

  void hoechstens_nach_zeit_vor_id() {
    // A row with a later time counts as newer than a row with a higher id.
    const qint64 spaet = zeile_anlegen(3, u"2026-03-02T00:00:00"_s, {});
    // With a limit of 1 the record just saved, dated 1 March, loses to the one dated 2 March. The
    // returned id then belongs to a row that is already gone.
    const qint64 neu = _db->preisbeleg_speichern(3, beleg(), 1);
    QVERIFY(neu > spaet);
    QCOMPARE(ids_von(3), QStringList{QString::number(spaet)});
  }

  // --- picture budget -----------------------------------------------------------------------

  void bildbudget_data() {
    QTest::addColumn<int>("speicher_mb");
    QTest::addColumn<int>("entfernt");  // pictures removed, oldest first
    // Three pictures make 12 MiB. Over a budget of 10 the oldest goes, and the remaining 8 MiB
    // fit, so removal stops after one. Budgets from 1 to 9 are raised to 10, and a total equal to
    // the budget is still allowed.
    QTest::newRow("10") << 10 << 1;
    QTest::newRow("5 zaehlt als 10") << 5 << 1;
    QTest::newRow("9 zaehlt als 10") << 9 << 1;
    QTest::newRow("11") << 11 << 1;
    QTest::newRow("12: genau voll") << 12 << 0;
    QTest::newRow("0 zaehlt als 250") << 0 << 0;
  }
  void bildbudget() {
    QFETCH(int, speicher_mb);
    QFETCH(int, entfernt);
    // Three 4 MiB pictures from earlier runs, oldest first (the store never writes such
    // large ones now, but older data may hold them).
    std::vector<qint64> ids;
    const QString zeiten[] = {u"2026-01-01T00:00:00"_s, u"2026-01-02T00:00:00"_s, u"2026-01-03T00:00:00"_s};
    for (int i = 0; i < 3; ++i) {
      // The middle picture belongs to source 4, as the budget counts across sources. The names run
      // from 100 to 102 independently of the row ids, so removal has to go by the stored name.
      const qint64 id = zeile_anlegen(i == 1 ? 4 : 3, zeiten[i], u"preisbeleg-%1.jpg"_s.arg(100 + i));
      datei_schreiben(datei(u"preisbeleg-%1.jpg"_s.arg(100 + i)), 4 * MIB);
      ids.push_back(id);
    }
    // The save triggers the budget. Source 5 and a row limit of 10 make sure that no row is
    // trimmed, so a missing picture can be due to the budget alone.
    _db->preisbeleg_speichern(5, beleg(), 10, speicher_mb);  // no picture of its own
    for (int i = 0; i < 3; ++i) {
      const bool weg = i < entfernt;
      // Name and file must go together; a name left behind would point at nothing.
      QCOMPARE(bild_von(ids[i]).isEmpty(), weg);
      QCOMPARE(QFile::exists(datei(u"preisbeleg-%1.jpg"_s.arg(100 + i))), !weg);
    }
    // The row of a removed picture keeps its prices and text.
    const auto alt = _db->con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {ids[0]});
    QCOMPARE(alt->wert(u"neuer_preis"_s), Wert(2.0));
    QCOMPARE(alt->text(u"textnachweis"_s), u"Text"_s);
  }

  void bildbudget_mit_neuem_bild() {
    for (int i = 0; i < 3; ++i) {
      zeile_anlegen(3, u"2026-01-0%1T00:00:00"_s.arg(i + 1), u"preisbeleg-%1.jpg"_s.arg(100 + i));
      datei_schreiben(datei(u"preisbeleg-%1.jpg"_s.arg(100 + i)), 3 * MIB);
    }
    // 9 MiB + the new 3 MiB exceed 10 MiB: the oldest goes, the new one stays.
    const qint64 neu = _db->preisbeleg_speichern(3, beleg(QByteArray(3 * MIB, 'j')), 10, 10);
    QVERIFY(!QFile::exists(datei(u"preisbeleg-100.jpg"_s)));
    QVERIFY(QFile::exists(datei(u"preisbeleg-101.jpg"_s)));
    QVERIFY(QFile::exists(datei(u"preisbeleg-%1.jpg"_s.arg(neu))));
    // 12 MiB less the oldest 3 MiB leaves 9 MiB, counted from the files in use.
    QCOMPARE(_db->preisbelege_platz().bytes, 9 * MIB);
  }

  void fehlende_datei_verliert_bild() {
    const qint64 id = _db->preisbeleg_speichern(3, beleg(QByteArray(10, 'j')));
    QVERIFY(QFile::remove(datei(u"preisbeleg-%1.jpg"_s.arg(id))));
    const auto zeile = _db->con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {id});
    // Asking for the path finds the file missing and returns an empty path, but leaves the row as
    // it is.
    QCOMPARE(_db->preisbeleg_bildpfad(zeile), QString());
    QVERIFY(!bild_von(id).isEmpty());  // not yet noticed
    // The save is for another source, so the search for lost files covers the whole store, not
    // just the source being saved.
    _db->preisbeleg_speichern(4, beleg());
    QCOMPARE(bild_von(id), QString());
  }

  // --- names from the store -----------------------------------------------------------------

  void fremde_bildnamen_data() {
    QTest::addColumn<QString>("name");
    // None of these names has the plain form preisbeleg-<number>.jpg. Two of them end in it, so
    // looking at the last part of the path is not enough.
    QTest::newRow("Elternordner") << u"../x.jpg"_s;
    QTest::newRow("Unterordner") << u"sub/preisbeleg-1.jpg"_s;
    QTest::newRow("absolut") << u"/tmp/preisbeleg-1.jpg"_s;
    QTest::newRow("anderes Muster") << u"notiz.txt"_s;
    QTest::newRow("Punkte") << u".."_s;
  }
  void fremde_bildnamen() {
    QFETCH(QString, name);
    // The file the name would point at exists (for the absolute name: a file of the test's own).
    const QString ziel = name.startsWith(u'/')
                             ? (name == u"/tmp/preisbeleg-1.jpg"_s ? _ordner->tmp() + u"/preisbeleg-1.jpg"_s : name)
                             : QDir::cleanPath(ordner() + u'/' + name);
    // The absolute case is moved into the test's own temporary folder. It stays absolute and keeps
    // its file name, but nothing is written to the real /tmp.
    const QString gespeichert = name.startsWith(u'/') ? ziel : name;
    // The name ".." leads to a folder, so there is no file to create; the folder checks at the end
    // cover this case.
    if (gespeichert != u".."_s) datei_schreiben(ziel, 100);
    const qint64 id = zeile_anlegen(3, u"2026-01-01T00:00:00"_s, gespeichert);

    const auto zeile = _db->con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {id});
    QCOMPARE(_db->preisbeleg_bildpfad(zeile), QString());
    _db->preisbeleg_speichern(3, beleg(), 1, 10);  // trims the row away: nothing is deleted
    _db->preisbelege_platz();
    _db->preisbelege_loeschen();
    if (gespeichert != u".."_s) QVERIFY2(QFile::exists(ziel), qPrintable(ziel));
    QVERIFY(QDir(ordner()).exists());
    QVERIFY(QDir(_ordner->appdata() + u"/Lumeranthe"_s).exists());
  }

  void bildpfad_ohne_zeile() {
    // No row and a row without the bild_datei column are both answered with an empty path instead
    // of an error.
    QCOMPARE(_db->preisbeleg_bildpfad(std::nullopt), QString());
    QCOMPARE(_db->preisbeleg_bildpfad(Zeile({u"id"_s}, {Wert(1)})), QString());
  }

  // --- listing, counting, space, deleting ---------------------------------------------------

  void liste_neueste_zuerst() {
    const qint64 a = _db->preisbeleg_speichern(3, beleg());
    zeit::uhr_weiter(60);
    const qint64 b = _db->preisbeleg_speichern(3, beleg());
    const qint64 c = _db->preisbeleg_speichern(3, beleg());  // same second as b
    _db->preisbeleg_speichern(4, beleg());
    // b and c share 12:01:00, so the higher id puts c first; a is from 12:00:00 and comes last.
    QCOMPARE(ids_von(3), (QStringList{QString::number(c), QString::number(b), QString::number(a)}));
    const auto zwei = _db->preisbelege(3, 2);
    QCOMPARE(int(zwei.size()), 2);
    QCOMPARE(zwei.front().spalten().size(), 11);
    QVERIFY(_db->preisbelege(99).empty());
  }

  void anzahl_data() {
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<qint64>("erwartet");
    // Source 3 has two rows and source 4 has one. Counting the repeated 3 twice would give 5
    // instead of 3.
    QTest::newRow("doppelt gezaehlt nur einmal") << QList<qint64>{3, 3, 4} << qint64(3);
    QTest::newRow("leer") << QList<qint64>{} << qint64(0);
    QTest::newRow("unbekannt") << QList<qint64>{99} << qint64(0);
    QTest::newRow("eine") << QList<qint64>{4} << qint64(1);
  }
  void anzahl() {
    QFETCH(QList<qint64>, ids);
    QFETCH(qint64, erwartet);
    _db->preisbeleg_speichern(3, beleg());
    _db->preisbeleg_speichern(3, beleg());
    _db->preisbeleg_speichern(4, beleg());
    _db->preisbeleg_speichern(5, beleg());
    QCOMPARE(_db->preisbelege_anzahl(std::vector<qint64>(ids.begin(), ids.end())), erwartet);
  }

  void anzahl_vieler_ids() {
    _db->preisbeleg_speichern(3, beleg());
    std::vector<qint64> ids;
    for (qint64 i = 1000; i < 2500; ++i) ids.push_back(i);
    // The one matching id comes last of 1501, so a count that drops the end of a long list would
    // return 0.
    ids.push_back(3);
    QCOMPARE(_db->preisbelege_anzahl(ids), 1);
  }

  void platz_raeumt_auf() {
    const qint64 id = _db->preisbeleg_speichern(3, beleg(QByteArray(1234, 'j')));
    _db->preisbeleg_speichern(4, beleg());
    // No row refers to number 99, so this picture is an orphan and is removed, as are the two .tmp
    // files. The note has a foreign name and ordner.tmp is a folder; both must stay.
    datei_schreiben(datei(u"preisbeleg-99.jpg"_s), 50);
    datei_schreiben(datei(u"x.tmp"_s), 50);
    datei_schreiben(datei(u"preisbeleg-%1.jpg.tmp"_s.arg(id)), 50);
    datei_schreiben(datei(u"notiz.txt"_s), 50);
    QDir().mkpath(datei(u"ordner.tmp"_s));

    const Belegplatz platz = _db->preisbelege_platz();
    // Two rows, one of them with a picture. Neither the removed files nor the note add to the 1234
    // bytes.
    QCOMPARE(platz.eintraege, 2);
    QCOMPARE(platz.bilder, 1);
    QCOMPARE(platz.bytes, 1234);
    QCOMPARE(QDir(ordner()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{u"notiz.txt"_s, u"ordner.tmp"_s, u"preisbeleg-%1.jpg"_s.arg(id)}));
  }

  void loeschen_data() {
    QTest::addColumn<bool>("alle");
    QTest::newRow("eine Quelle") << false;
    QTest::newRow("alle") << true;
  }
  void loeschen() {
    QFETCH(bool, alle);
    const qint64 a = _db->preisbeleg_speichern(3, beleg(QByteArray(10, 'a')));
    const qint64 b = _db->preisbeleg_speichern(3, beleg());
    const qint64 c = _db->preisbeleg_speichern(4, beleg(QByteArray(10, 'c')));
    Q_UNUSED(b);
    const qint64 geloescht = alle ? _db->preisbelege_loeschen() : _db->preisbelege_loeschen(3);
    // The result counts rows, not pictures: source 3 has two rows but one picture.
    QCOMPARE(geloescht, alle ? 3 : 2);
    QVERIFY(!_db->con.in_transaktion());
    QVERIFY(!QFile::exists(datei(u"preisbeleg-%1.jpg"_s.arg(a))));
    QCOMPARE(QFile::exists(datei(u"preisbeleg-%1.jpg"_s.arg(c))), !alle);
    QCOMPARE(_db->preisbelege_anzahl({3, 4}), alle ? 0 : 1);
  }

  void loeschen_ohne_sichern() {
    _db->preisbeleg_speichern(3, beleg());
    // With false as second argument the delete stays in an open transaction. The record has no
    // picture, so rolling back the row restores everything.
    QCOMPARE(_db->preisbelege_loeschen(3, false), 1);
    QVERIFY(_db->con.in_transaktion());  // the caller commits
    _db->con.rollback();
    QCOMPARE(_db->preisbelege_anzahl({3}), 1);
  }
};

// Starts with a QCoreApplication, so no display is needed. The .moc include must follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDbBelege)
#include "test_db_belege.moc"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "db.h"
#include "fehler.h"
#include "zeit.h"
#include "sicherungen.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime UHR(QDate(2026, 3, 1), QTime(6, 30, 0));

QDateTime zeitpunkt(const QString& text) { return *zeit::lesen(text); }

void datei_schreiben(const QString& pfad, const QByteArray& inhalt, const QDateTime& geaendert = {}) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(datei.write(inhalt), inhalt.size());
  QVERIFY(datei.flush());  // a write after setting the time would set it again
  if (geaendert.isValid()) QVERIFY(datei.setFileTime(geaendert, QFileDevice::FileModificationTime));
}

// A file of the store's earliest form: fewer columns, a source with only the legacy price
// selector, an emptied last price and no settings.
void alte_datei_anlegen(const QString& pfad) {
  Verbindung con(pfad);
  con.skript(
      u"CREATE TABLE artikel (id INTEGER PRIMARY KEY AUTOINCREMENT, eigene_nummer TEXT NOT NULL, "
      "bezeichnung TEXT DEFAULT '', url TEXT NOT NULL, selektor TEXT DEFAULT '', warte_ms INTEGER DEFAULT 0, "
      "letzter_preis REAL, letzte_waehrung TEXT, letzter_rohtext TEXT, letzte_pruefung TEXT, "
      "letzter_status TEXT DEFAULT 'neu', sortierung INTEGER DEFAULT 0);"
      "CREATE TABLE feld (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL REFERENCES "
      "artikel(id) ON DELETE CASCADE, name TEXT NOT NULL, selektor TEXT DEFAULT '', ist_preis INTEGER DEFAULT 0, "
      "sortierung INTEGER DEFAULT 0, letzter_wert TEXT, letzte_zahl REAL, letzter_status TEXT DEFAULT 'neu');"
      "CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL REFERENCES "
      "artikel(id) ON DELETE CASCADE, zeitpunkt TEXT NOT NULL, preis REAL, waehrung TEXT, rohtext TEXT, "
      "status TEXT);"
      "CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
      "INSERT INTO artikel (eigene_nummer, bezeichnung, url, selektor) "
      "VALUES ('ALT-1', 'Alter Artikel', 'https://shop.test/alt', '.preis');"
      "INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status) "
      "VALUES (1, '2024-05-01T10:00:00', 4.5, 'EUR', '4,50 €', 'ok');"
      "INSERT INTO einstellungen (schluessel, wert) VALUES ('thema', 'dunkel');"_s);
  con.commit();
}

}  // namespace

class TestSicherungen : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  Datenbank& db() { return *_db; }
  QString daten() const { return _ordner->appdata() + u"/Lumeranthe"_s; }
  QString standardordner() const { return daten() + u"/sicherungen/automatisch"_s; }
  QString ordner_unter(const QString& name) const { return _ordner->wurzel() + u'/' + name; }

  qint64 quelle(const QString& nummer) {
    Quellangaben angaben;
    angaben.eigene_nummer = nummer;
    angaben.bezeichnung = u"Artikel "_s + nummer;
    angaben.url = u"https://shop.test/p/"_s + nummer;
    return db().artikel_anlegen(angaben);
  }

  static QStringList nummern_in(const QString& pfad) {
    Verbindung con;
    con.oeffnen_nur_lesen(pfad);
    QStringList nummern;
    for (const Zeile& z : con.abfragen(u"SELECT eigene_nummer FROM artikel ORDER BY id"_s))
      nummern << z.text(u"eigene_nummer"_s);
    return nummern;
  }

  QStringList nummern() {
    QStringList liste;
    for (const Quelle& q : db().alle_artikel()) liste << q.text(u"eigene_nummer"_s);
    return liste;
  }

  static QStringList namen_in(const QString& ordner) {
    return QDir(ordner).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    zeit::uhr_stellen(UHR);
    _db = std::make_unique<Datenbank>();
  }

  void cleanup() {
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  void ordner_waehlen() {
    QCOMPARE(sicherungen::ordner(db()), standardordner());
    db().einstellung_setzen(u"sicherung_ordner"_s, u"  /mnt/sicher  "_s);
    QCOMPARE(sicherungen::ordner(db()), u"/mnt/sicher"_s);
    QCOMPARE(sicherungen::ordner(db(), u""_s), standardordner());
    QCOMPARE(sicherungen::ordner(db(), u"   "_s), standardordner());
    QCOMPARE(sicherungen::ordner(db(), u" /anders "_s), u"/anders"_s);
  }

  void faellig_data() {
    QTest::addColumn<QString>("aktiv");
    QTest::addColumn<QString>("intervall");
    QTest::addColumn<QString>("letzte");
    QTest::addColumn<QString>("jetzt");
    QTest::addColumn<bool>("erwartet");
    const QString gestern = u"2026-02-28T06:00:00"_s;
    QTest::newRow("aus") << u"0"_s << u"taeglich"_s << u""_s << u"2026-03-01T06:00:00"_s << false;
    QTest::newRow("noch nie") << u"1"_s << u"taeglich"_s << u""_s << u"2026-03-01T06:00:00"_s << true;
    QTest::newRow("täglich, kurz davor") << u"1"_s << u"taeglich"_s << gestern << u"2026-03-01T05:59:59"_s << false;
    QTest::newRow("täglich, genau") << u"1"_s << u"taeglich"_s << gestern << u"2026-03-01T06:00:00"_s << true;
    QTest::newRow("wöchentlich, ein Tag") << u"1"_s << u"woechentlich"_s << gestern << u"2026-03-01T06:00:00"_s
                                          << false;
    QTest::newRow("wöchentlich, kurz davor") << u"1"_s << u"woechentlich"_s << gestern << u"2026-03-07T05:59:59"_s
                                             << false;
    QTest::newRow("wöchentlich, genau") << u"1"_s << u"woechentlich"_s << gestern << u"2026-03-07T06:00:00"_s << true;
    QTest::newRow("anderes Intervall ist täglich") << u"1"_s << u"monatlich"_s << gestern << u"2026-03-01T06:00:00"_s
                                                   << true;
    QTest::newRow("unlesbare letzte Zeit") << u"1"_s << u"woechentlich"_s << u"gestern"_s << u"2026-03-01T06:00:00"_s
                                           << true;
  }
  void faellig() {
    QFETCH(QString, aktiv);
    QFETCH(QString, intervall);
    QFETCH(QString, letzte);
    QFETCH(QString, jetzt);
    db().einstellung_setzen(u"sicherung_aktiv"_s, aktiv);
    db().einstellung_setzen(u"sicherung_intervall"_s, intervall);
    db().einstellung_setzen(u"sicherung_letzte"_s, letzte);
    QTEST(sicherungen::faellig(db(), zeitpunkt(jetzt)), "erwartet");
    // Without a time given, the program's clock decides.
    zeit::uhr_stellen(zeitpunkt(jetzt));
    QTEST(sicherungen::faellig(db()), "erwartet");
  }

  // Automatic and manual copies: names, the recorded time, the temporary name gone, and a
  // copy that is a complete store.
  void kopien_erstellen() {
    quelle(u"A-1"_s);
    const QString auto_pfad = sicherungen::erstellen(db(), UHR);
    QCOMPARE(auto_pfad, standardordner() + u"/lumeranthe-auto-2026-03-01_06-30-00.db"_s);
    QCOMPARE(db().einstellung(u"sicherung_letzte"_s), u"2026-03-01T06:30:00"_s);
    QVERIFY(sicherungen::pruefen(auto_pfad));
    QCOMPARE(nummern_in(auto_pfad), QStringList{u"A-1"_s});

    const QString anderer = ordner_unter(u"eigene/tief"_s);
    const QString manuell = sicherungen::erstellen(db(), UHR.addSecs(65), false, anderer);
    QCOMPARE(manuell, anderer + u"/lumeranthe-manuell-2026-03-01_06-31-05.db"_s);
    QCOMPARE(db().einstellung(u"sicherung_letzte"_s), u"2026-03-01T06:30:00"_s);  // manual copies leave it
    QCOMPARE(namen_in(anderer), QStringList{u"lumeranthe-manuell-2026-03-01_06-31-05.db"_s});
    QCOMPARE(namen_in(standardordner()), QStringList{u"lumeranthe-auto-2026-03-01_06-30-00.db"_s});
  }

  // A leftover temporary file of an interrupted copy is replaced, not written into; a copy
  // of the same name is replaced.
  void reste_und_gleiche_namen() {
    quelle(u"A-1"_s);
    const QString ziel = standardordner() + u"/lumeranthe-auto-2026-03-01_06-30-00.db"_s;
    datei_schreiben(ziel + u".tmp"_s, "kein SQLite, Rest eines Absturzes");
    datei_schreiben(ziel, "alte Kopie gleichen Namens");
    QCOMPARE(sicherungen::erstellen(db(), UHR), ziel);
    QVERIFY(sicherungen::pruefen(ziel));
    QCOMPARE(namen_in(standardordner()), QStringList{QFileInfo(ziel).fileName()});
  }

  // A failed copy reaches the caller; no temporary file stays, the last time stays and no
  // rotation runs.
  void fehlgeschlagene_kopie_data() {
    QTest::addColumn<bool>("ordner_ist_datei");
    QTest::newRow("Ordner nicht anlegbar") << true;
    QTest::newRow("Ziel nicht ersetzbar") << false;
  }
  void fehlgeschlagene_kopie() {
    QFETCH(bool, ordner_ist_datei);
    const QString ordner = ordner_unter(u"ziel"_s);
    db().einstellung_setzen(u"sicherung_max"_s, u"2"_s);
    const QDateTime alt = UHR.addDays(-30);
    for (int i = 0; i < 3; ++i)
      datei_schreiben(ordner + u"/lumeranthe-auto-alt-%1.db"_s.arg(i), "x", alt.addSecs(i));
    QString zielordner = ordner;
    if (ordner_ist_datei) {
      datei_schreiben(ordner + u"/blockiert"_s, "eine Datei");
      zielordner = ordner + u"/blockiert/unter"_s;
    } else {
      // A folder under the copy's name: the finished copy cannot be moved over it.
      QVERIFY(QDir().mkpath(ordner + u"/lumeranthe-auto-2026-03-01_06-30-00.db"_s));
    }
    const QStringList vorher = namen_in(ordner);
    bool geworfen = false;
    try {
      sicherungen::erstellen(db(), UHR, true, zielordner);
    } catch (const std::exception&) {
      geworfen = true;
    }
    QVERIFY(geworfen);
    QCOMPARE(namen_in(ordner), vorher);
    QCOMPARE(db().einstellung(u"sicherung_letzte"_s), QString());
  }

  // Only automatic copies rotate, newest kept; the limit is clamped to 2..100 and anything
  // that is not a whole number means 14.
  void rotation_data() {
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<bool>("als_einstellung");
    QTest::addColumn<int>("bleiben");
    QTest::newRow("1 hält 2") << u"1"_s << true << 2;
    QTest::newRow("500 hält 100") << u"500"_s << true << 100;
    QTest::newRow("viele hält 14") << u"viele"_s << true << 14;
    QTest::newRow("leer hält 14") << u""_s << true << 14;
    QTest::newRow("2.5 hält 14") << u"2.5"_s << true << 14;
    QTest::newRow(" 5 mit Leerzeichen") << u" 5 "_s << true << 5;
    QTest::newRow("übergeben statt Einstellung") << u"3"_s << false << 3;
  }
  void rotation() {
    QFETCH(QString, maximum);
    QFETCH(bool, als_einstellung);
    QFETCH(int, bleiben);
    const QString ordner = standardordner();
    const QDateTime beginn = UHR.addDays(-200);
    // Emergency and manual copies older than every automatic one, then 105 automatic ones.
    datei_schreiben(ordner + u"/lumeranthe-vor-wiederherstellung-2025-01-01_00-00-00.db"_s, "n", beginn.addDays(-2));
    datei_schreiben(ordner + u"/lumeranthe-manuell-2025-01-01_00-00-00.db"_s, "m", beginn.addDays(-1));
    datei_schreiben(ordner + u"/lumeranthe-auto-fremd.txt"_s, "f", beginn.addDays(-1));
    // Names run against the times, so only the times can decide what stays.
    const auto name = [](int i) { return u"lumeranthe-auto-%1.db"_s.arg(104 - i, 3, 10, QLatin1Char('0')); };
    for (int i = 0; i < 105; ++i) datei_schreiben(ordner + u'/' + name(i), "a", beginn.addDays(i));
    if (als_einstellung) {
      db().einstellung_setzen(u"sicherung_max"_s, maximum);
      sicherungen::begrenzen(db());
    } else {
      db().einstellung_setzen(u"sicherung_max"_s, u"50"_s);
      sicherungen::begrenzen(db(), std::nullopt, Wert(maximum));
    }
    QStringList erwartet{u"lumeranthe-auto-fremd.txt"_s, u"lumeranthe-manuell-2025-01-01_00-00-00.db"_s,
                         u"lumeranthe-vor-wiederherstellung-2025-01-01_00-00-00.db"_s};
    for (int i = 105 - bleiben; i < 105; ++i) erwartet << name(i);
    erwartet.sort();
    QCOMPARE(namen_in(ordner), erwartet);
  }

  // An automatic copy runs the rotation in its own folder with the given maximum.
  void erstellen_rotiert() {
    const QString ordner = ordner_unter(u"rot"_s);
    for (int i = 0; i < 3; ++i) sicherungen::erstellen(db(), UHR.addSecs(i), true, ordner, Wert(2));
    QCOMPARE(namen_in(ordner), (QStringList{u"lumeranthe-auto-2026-03-01_06-30-01.db"_s,
                                            u"lumeranthe-auto-2026-03-01_06-30-02.db"_s}));
  }

  void liste_der_kopien() {
    QVERIFY(sicherungen::liste(db()).empty());  // the folder does not exist yet
    const QString ordner = standardordner();
    datei_schreiben(ordner + u"/lumeranthe-auto-a.db"_s, "12345", UHR.addDays(-3));
    datei_schreiben(ordner + u"/lumeranthe-manuell-b.db"_s, "123", UHR.addDays(-1));
    datei_schreiben(ordner + u"/lumeranthe-vor-wiederherstellung-c.db"_s, "1", UHR.addDays(-2));
    datei_schreiben(ordner + u"/lumeranthe-auto-d.db.tmp"_s, "x", UHR);
    datei_schreiben(ordner + u"/fremd.db"_s, "x", UHR);
    QVERIFY(QDir().mkpath(ordner + u"/lumeranthe-ordner.db"_s));

    const std::vector<sicherungen::Eintrag> liste = sicherungen::liste(db());
    QCOMPARE(liste.size(), std::size_t(3));
    QCOMPARE(liste[0].pfad, ordner + u"/lumeranthe-manuell-b.db"_s);
    QCOMPARE(liste[0].bytes, 3);
    QCOMPARE(liste[0].zeit, UHR.addDays(-1));
    QCOMPARE(QFileInfo(liste[1].pfad).fileName(), u"lumeranthe-vor-wiederherstellung-c.db"_s);
    QCOMPARE(QFileInfo(liste[2].pfad).fileName(), u"lumeranthe-auto-a.db"_s);
    QCOMPARE(liste[2].bytes, 5);
  }

  // What a process killed during a copy leaves (the copy under ".tmp" and the engine's
  // journal beside it) goes at the next start, in the configured and the default folder; a
  // copy written to within the hour and names the store does not make stay.
  void reste_entfernen() {
    const QString eigener = ordner_unter(u"eigen"_s);
    db().einstellung_setzen(u"sicherung_ordner"_s, eigener);
    const QDateTime alt = UHR.addSecs(-2 * 3600);
    const QStringList weg{eigener + u"/lumeranthe-auto-2026-02-28_06-00-00.db.tmp"_s,
                          eigener + u"/lumeranthe-auto-2026-02-28_06-00-00.db.tmp-journal"_s,
                          standardordner() + u"/lumeranthe-vor-wiederherstellung-2026-02-27_10-00-00-2.db.tmp"_s,
                          standardordner() + u"/lumeranthe-manuell-2026-02-27_10-00-00.db.tmp-journal"_s};
    const QStringList bleiben{eigener + u"/lumeranthe-auto-2026-03-01_06-00-00.db.tmp"_s,  // being written
                              eigener + u"/lumeranthe-auto-2026-02-28_06-00-00.db"_s,
                              eigener + u"/lumeranthe-auto-x.db.tmp"_s, eigener + u"/fremd.db.tmp"_s};
    for (const QString& pfad : weg + bleiben) datei_schreiben(pfad, "x", pfad == bleiben.first() ? UHR.addSecs(-60) : alt);
    QCOMPARE(sicherungen::reste_entfernen(db(), UHR), int(weg.size()));
    for (const QString& pfad : weg) QVERIFY2(!QFileInfo::exists(pfad), qPrintable(pfad));
    for (const QString& pfad : bleiben) QVERIFY2(QFileInfo::exists(pfad), qPrintable(pfad));
  }

  // Files that are no complete backup: the two own messages, or the engine's error.
  void pruefen_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("meldung");  // empty: the engine's error
    const QString unvollstaendig = u"Die Datei ist keine vollständige Lumeranthe-Sicherung."_s;
    QTest::newRow("ohne verlauf") << u"ohne_verlauf"_s << unvollstaendig;
    QTest::newRow("leere Datei") << u"leer"_s << unvollstaendig;
    QTest::newRow("beschädigt") << u"beschaedigt"_s << u"Die Sicherungsdatei ist beschädigt."_s;
    // Restored, the file is the store: its trigger would run on the store's own writes.
    const QString fremd = u"Die Datei enthält Bestandteile, die Lumeranthe nicht anlegt (Trigger, Sichten oder "
                          u"fremde Tabellenregeln), und wird nicht eingespielt."_s;
    QTest::newRow("mit Trigger") << u"trigger"_s << fremd;
    QTest::newRow("mit Sicht") << u"sicht"_s << fremd;
    QTest::newRow("Textdatei") << u"text"_s << QString();
    QTest::newRow("fehlt") << u"fehlt"_s << QString();
  }
  void pruefen() {
    QFETCH(QString, art);
    QFETCH(QString, meldung);
    const QString pfad = ordner_unter(u"pruefling.db"_s);
    if (art == u"ohne_verlauf"_s) {
      Verbindung con(pfad);
      con.skript(u"CREATE TABLE feld (id INTEGER); CREATE TABLE artikel (id INTEGER); "
                 "CREATE TABLE einstellungen (schluessel TEXT); CREATE VIEW verlauf AS SELECT 1 AS id;"_s);
      con.commit();
    } else if (art == u"trigger"_s || art == u"sicht"_s) {
      sicherungen::_sqlite_sichern(db(), pfad);
      Verbindung con(pfad);
      con.skript(art == u"trigger"_s
                     ? u"CREATE TRIGGER leise AFTER UPDATE ON artikel BEGIN DELETE FROM verlauf; END;"_s
                     : u"CREATE VIEW uebersicht AS SELECT eigene_nummer FROM artikel;"_s);
      con.commit();
    } else if (art == u"leer"_s) {
      datei_schreiben(pfad, {});
    } else if (art == u"text"_s) {
      datei_schreiben(pfad, QByteArray("Das ist keine Datenbank, nur Text.\n").repeated(200));
    } else if (art == u"beschaedigt"_s) {
      for (int i = 0; i < 300; ++i) quelle(u"B-%1"_s.arg(i));
      sicherungen::_sqlite_sichern(db(), pfad);
      QVERIFY(sicherungen::pruefen(pfad));
      // Garbage over the last pages, which hold the newest rows; the file header stays.
      QFile datei(pfad);
      QVERIFY(datei.open(QIODevice::ReadWrite));
      const qint64 seite = 4096;
      QVERIFY(datei.size() > 10 * seite);
      QVERIFY(datei.seek(datei.size() - 3 * seite));
      datei.write(QByteArray(3 * seite, '\x5a'));
    }

    if (meldung.isEmpty()) {
      QVERIFY_THROWS_EXCEPTION(DbFehler, sicherungen::pruefen(pfad));
      return;
    }
    try {
      sicherungen::pruefen(pfad);
      QFAIL("pruefen hat die Datei angenommen");
    } catch (const Meldungsfehler& fehler) {
      QCOMPARE(fehler.meldung(), meldung);
    }
  }

  // The restore: the emergency copy lies in the configured folder (not where the chosen
  // file came from) and holds the state before; the open store holds the backup's content
  // and keeps working. A second restore in the same second keeps the first emergency copy.
  void wiederherstellen() {
    quelle(u"A-1"_s);
    const QString kopie = sicherungen::erstellen(db(), UHR, false, ordner_unter(u"ausgewaehlt"_s));
    const qint64 a = db().alle_artikel().front().ganz(u"id"_s).value();
    db().artikel_loeschen(a);
    quelle(u"B-1"_s);
    const QString konfiguriert = ordner_unter(u"konfiguriert"_s);
    db().einstellung_setzen(u"sicherung_ordner"_s, konfiguriert);

    const QDateTime jetzt = UHR.addSecs(3600);
    const QString notkopie = sicherungen::wiederherstellen(db(), kopie, jetzt);
    QCOMPARE(notkopie, konfiguriert + u"/lumeranthe-vor-wiederherstellung-2026-03-01_07-30-00.db"_s);
    QCOMPARE(nummern_in(notkopie), QStringList{u"B-1"_s});
    QCOMPARE(nummern(), QStringList{u"A-1"_s});
    QCOMPARE(db().artikel(a)->text(u"eigene_nummer"_s), u"A-1"_s);
    // The restored content carries the settings of its time.
    QCOMPARE(db().einstellung(u"sicherung_ordner"_s), QString());
    quelle(u"C-1"_s);
    QCOMPARE(nummern(), (QStringList{u"A-1"_s, u"C-1"_s}));

    db().einstellung_setzen(u"sicherung_ordner"_s, konfiguriert);
    const QString zweite = sicherungen::wiederherstellen(db(), kopie, jetzt);
    QCOMPARE(zweite, konfiguriert + u"/lumeranthe-vor-wiederherstellung-2026-03-01_07-30-00-2.db"_s);
    QCOMPARE(nummern_in(notkopie), QStringList{u"B-1"_s});
    QCOMPARE(nummern_in(zweite), (QStringList{u"A-1"_s, u"C-1"_s}));
    QCOMPARE(sicherungen::liste(db()).size(), std::size_t(0));  // the restored setting points elsewhere again
  }

  // A file that fails the check leaves everything as it was: no emergency copy, the store
  // untouched.
  void wiederherstellen_abgelehnt() {
    quelle(u"A-1"_s);
    const QString pfad = ordner_unter(u"fremd.db"_s);
    {
      Verbindung con(pfad);
      con.skript(u"CREATE TABLE artikel (id INTEGER);"_s);
      con.commit();
    }
    QVERIFY_THROWS_EXCEPTION(Meldungsfehler, sicherungen::wiederherstellen(db(), pfad, UHR));
    QVERIFY(!QFileInfo::exists(standardordner()));
    QCOMPARE(nummern(), QStringList{u"A-1"_s});
  }

  // A file that passes the check but cannot be brought up to the schema (its fields lack the
  // source column, which no upgrade can add): the state before comes back from the
  // emergency copy and the failure reaches the caller.
  void wiederherstellen_unbrauchbarer_datei() {
    quelle(u"A-1"_s);
    const QString pfad = ordner_unter(u"seltsam.db"_s);
    {
      Verbindung con(pfad);
      con.skript(u"CREATE TABLE artikel (id INTEGER PRIMARY KEY AUTOINCREMENT, eigene_nummer TEXT NOT NULL, "
                 "url TEXT NOT NULL, selektor TEXT DEFAULT '', sortierung INTEGER DEFAULT 0);"
                 "CREATE TABLE feld (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);"
                 "CREATE TABLE verlauf (id INTEGER PRIMARY KEY AUTOINCREMENT, artikel_id INTEGER NOT NULL, "
                 "zeitpunkt TEXT NOT NULL, preis REAL);"
                 "CREATE TABLE einstellungen (schluessel TEXT PRIMARY KEY, wert TEXT);"
                 "INSERT INTO artikel (eigene_nummer, url) VALUES ('X-1', 'https://shop.test/x');"_s);
      con.commit();
    }
    QVERIFY(sicherungen::pruefen(pfad));
    QVERIFY_THROWS_EXCEPTION(DbFehler, sicherungen::wiederherstellen(db(), pfad, UHR));
    QCOMPARE(nummern(), QStringList{u"A-1"_s});
    QVERIFY(db().con.tabellen_spalten(u"feld"_s).contains(u"artikel_id"_s));
    QCOMPARE(sicherungen::liste(db()).size(), std::size_t(1));  // the emergency copy stays
    quelle(u"B-1"_s);
    QCOMPARE(nummern(), (QStringList{u"A-1"_s, u"B-1"_s}));
  }

  // A backup of an older form is brought up to the current schema at once, so the running
  // program can write to every column, and its lost last price is repaired.
  void wiederherstellen_aelterer_datei() {
    const QString alt = ordner_unter(u"alt.db"_s);
    alte_datei_anlegen(alt);
    QVERIFY(sicherungen::pruefen(alt));
    sicherungen::wiederherstellen(db(), alt, UHR);

    for (const QString& spalte : {u"vorlage_name"_s, u"bild_url"_s, u"browserprofil"_s})
      QVERIFY2(db().con.tabellen_spalten(u"artikel"_s).contains(spalte), qPrintable(spalte));
    QVERIFY(db().con.tabellen_spalten(u"verlauf"_s).contains(u"werte_json"_s));
    QVERIFY(db().con.tabelle_vorhanden(u"preisbeleg"_s));
    QCOMPARE(db().einstellung(u"thema"_s), u"dunkel"_s);
    QCOMPARE(db().einstellung(u"sicherung_max"_s), u"14"_s);
    QCOMPARE(db().profilnamen(), QStringList{u"Standard"_s});
    QCOMPARE(db().wiederhergestellte_preise, 1);
    QCOMPARE(db().artikel(1)->zahl(u"letzter_preis"_s), std::optional<double>(4.5));
    QStringList felder;
    for (const Zeile& feld : db().felder(1)) felder << feld.text(u"name"_s);
    QCOMPARE(felder, (QStringList{u"Preis"_s, u"Produktbild"_s}));

    db().ergebnis_speichern(1, 4.99, u"EUR"_s, u"4,99 €"_s, u"ok"_s, {{u"Preis"_s, u"4,99 €"_s}}, false, true);
    QCOMPARE(db().con.wert(u"SELECT werte_json FROM verlauf ORDER BY id DESC LIMIT 1"_s).text(),
             u"{\"Preis\":\"4,99 €\"}"_s);
  }
};

QTEST_GUILESS_MAIN(TestSicherungen)
#include "test_sicherungen.moc"

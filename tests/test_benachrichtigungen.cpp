// Price events from stored histories, the report's due rule and period, its workbook read back
// by openpyxl, and the report reaching a real SMTP server on loopback in each security mode.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "benachrichtigungen.h"
#include "db.h"
#include "fehler.h"
#include "mailversand.h"
#include "netz.h"
#include "sprache.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/smtptestserver.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Sources and history rows are written straight into a new Datenbank, the functions under test are
// called with a given time in place of the system clock, and their results are compared as short
// texts or single values. This fixed moment serves as "now" and as the end of most report periods.
// For the mail tests the path runs from settings and history through versand_vorbereiten(), which
// builds the order, to senden(), and ends with what the loopback server recorded. The last test
// skips the database and hands a mail to mailversand directly. The trusted CA file is shared state
// outside the test object, so cleanup() resets it.
const QDateTime JETZT(QDate(2026, 12, 16), QTime(9, 30, 0));

// Inserts a source by direct SQL and returns its id for verlauf(). The label is built from the
// number and the area is fixed; a missing eigener_preis is stored as no value, which the workbook
// test relies on for its empty cell.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, bool aktiv = true, bool wichtig = false,
              std::optional<double> eigener_preis = std::nullopt) {
  db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, aktiv, wichtig, eigener_preis) "
                    u"VALUES (?, ?, 'Getränke', ?, ?, ?, ?)"_s,
                    {nummer, u"Artikel "_s + nummer, url, aktiv ? 1 : 0, wichtig ? 1 : 0, eigener_preis});
  // Taken right after the insert, before another insert on this connection could replace it.
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

// A history written as "zeitpunkt=status:preis;…"; "-" for no price.
void verlauf(Datenbank& db, qint64 id, const QString& text) {
  // The rows are inserted in the order of the text, not of their times. Some cases depend on that:
  // they write readings out of order or twice in the same second.
  for (const QString& eintrag : text.split(u';', Qt::SkipEmptyParts)) {
    const QString wann = eintrag.section(u'=', 0, 0);
    // The time contains colons itself, so the status is cut from the part after "=".
    // "2026-12-15T09:00:00=ok:12" gives the status "ok"; the price is whatever follows the last
    // colon, here "12".
    const QString status = eintrag.section(u'=', 1).section(u':', 0, 0);
    const QString preis = eintrag.section(u':', -1);
    db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, ?)"_s,
                      {id, wann, preis == u"-"_s ? Wert() : Wert(preis.toDouble()), status});
  }
  db.con.commit();
}

// "vorher>jetzt@zeitpunkt" per event, in list order.
QString kurz(const std::vector<Preisereignis>& ereignisse) {
  // The source's number leads each entry, as in "A:10>12@11:00:00". mid(11) drops the date and its
  // "T", so events on different days at the same time look alike here.
  QStringList teile;
  for (const Preisereignis& e : ereignisse)
    teile << u"%1:%2>%3@%4"_s.arg(e.eigene_nummer).arg(e.vorher).arg(e.jetzt).arg(e.zeitpunkt.mid(11));
  return teile.join(u' ');
}

// The result is dereferenced unchecked, so the text must be one that zeit::lesen() can read.
QDateTime um(const QString& text) { return *zeit::lesen(text); }

// Fills in the mail settings a report needs. Interval, threshold and the priority filter are left
// alone, so a test that needs other values sets them itself. The recipients are separated by a
// semicolon and by a line break to cover both.
void berichtseinstellungen(Datenbank& db, int port, const QString& sicherheit, const QString& benutzer = {}) {
  const std::pair<const char*, QString> werte[] = {
      {"mail_aktiv", u"1"_s},           {"mail_server", u"127.0.0.1"_s},
      {"mail_port", QString::number(port)}, {"mail_sicherheit", sicherheit},
      {"mail_benutzer", benutzer},      {"mail_absender", u"bericht@laden.test"_s},
      {"mail_empfaenger", u"a@laden.test; b@laden.test\nc@laden.test"_s}};
  for (const auto& [schluessel, wert] : werte) db.einstellung_setzen(QString::fromLatin1(schluessel), wert);
}

// The workbook read back by openpyxl, as JSON.
QJsonObject mappe_lesen(const QByteArray& bytes, QString& fehler) {
  QTemporaryDir ordner;
  QFile datei(ordner.filePath(u"mappe.xlsx"_s));
  // A failed write returns an empty object and leaves fehler as it was; callers recognise failure
  // by the empty object.
  if (!datei.open(QIODevice::WriteOnly) || datei.write(bytes) != bytes.size()) return {};
  // Closing writes out buffered bytes before the other process opens the file.
  datei.close();
  // Cells are keyed by their coordinate. An empty cell is skipped only if its number format is
  // "General", so an empty cell with a format of its own still appears, with a null value. Colours
  // come out as eight hex digits with the alpha part first.
  const QString skript = uR"(
import json, sys, openpyxl
m = openpyxl.load_workbook(sys.argv[1])
aus = {"blaetter": m.sheetnames}
for b in m.worksheets:
    zellen = {}
    for reihe in b.iter_rows():
        for z in reihe:
            if z.value is None and z.number_format == "General":
                continue
            zellen[z.coordinate] = {"wert": z.value, "typ": z.data_type, "format": z.number_format,
                                    "fett": bool(z.font.b), "farbe": (z.font.color.rgb if z.font.color else None),
                                    "fuellung": z.fill.fgColor.rgb if z.fill.fill_type == "solid" else None,
                                    "link": z.hyperlink.target if z.hyperlink else None}
    aus[b.title] = {"zellen": zellen, "filter": b.auto_filter.ref, "fixiert": b.freeze_panes,
                    "breiten": {k: round(v.width, 2) for k, v in b.column_dimensions.items()}, "zeilen": b.max_row}
print(json.dumps(aus, default=str))
)"_s;
  QProcess python;
  python.start(system_python(), {u"-c"_s, skript, datei.fileName()});
  // Covers a start that failed, a run longer than 30 seconds and an error in the script; what
  // Python printed as its error becomes the failure text.
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    fehler = QString::fromUtf8(python.readAllStandardError());
    return {};
  }
  // Output that is not valid JSON also ends as an empty object.
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace

// QtTest runs init() and cleanup() around each data row, not just around each test function, so
// rows cannot see one another's sources, history or settings.
class TestBenachrichtigungen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void ereignisse_data();
  void ereignisse();
  void reihenfolge_und_felder();
  void faellig_data();
  void faellig();
  void grenzsekunde_einmal();
  void auftrag_und_fehlende_angaben();
  void mappe();
  void empfaenger_data();
  void empfaenger();
  void anbieter_data();
  void anbieter();
  void passwort();
  void passwort_auf_vollem_datentraeger();
  void versand_data();
  void versand();
  void abgelehnt_ohne_verbindung_data();
  void abgelehnt_ohne_verbindung();
  void starttls_fehlt_keine_anmeldung();
  void zertifikat_wird_geprueft();
  void fehler_nach_art_data();
  void fehler_nach_art();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder, so that it is destroyed before it even without cleanup().
  std::unique_ptr<Datenbank> _db;
};

// Error texts, subjects and sheet titles are compared word for word in German.
void TestBenachrichtigungen::initTestCase() { sprache::waehlen(u"de"_s); }

void TestBenachrichtigungen::init() {
  // The folder comes first, because the Datenbank created next places its file below it.
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
}

void TestBenachrichtigungen::cleanup() {
  // Without this reset, a CA trusted by one test would still be trusted in the certificate test,
  // which expects a refusal.
  netz::ca_datei_setzen({});
  // The database goes before the folder that holds its file.
  _db.reset();
  _ordner.reset();
}

// ---- events --------------------------------------------------------------------------------

void TestBenachrichtigungen::ereignisse_data() {
  QTest::addColumn<QString>("historie");
  QTest::addColumn<QString>("seit");
  QTest::addColumn<double>("schwelle");
  QTest::addColumn<bool>("aktiv");
  // Expected events in the form of kurz(); an empty text means that no event may be reported.
  QTest::addColumn<QString>("erwartet");
  const QString tag = u"2026-12-15T00:00:00"_s;
  // Only the two "ok" readings pair up, 10 to 12. If the "prüfen" reading counted, the result
  // would be 10 to 14 and 14 to 12.
  QTest::newRow("ueber_fehler_und_pruefen_hinweg")
      << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=Zeitüberschreitung:-;2026-12-15T10:00:00=prüfen:14;"
         u"2026-12-15T11:00:00=ok:12"_s
      << tag << 5.0 << true << u"A:10>12@11:00:00"_s;
  // A first reading has nothing to be compared with, even at threshold 0.
  QTest::newRow("erste_lesung_im_zeitraum_kein_ereignis") << u"2026-12-15T08:00:00=ok:10"_s << tag << 0.0 << true << u""_s;
  // The later reading decides whether the pair belongs to the period; the earlier one may be weeks
  // older. The fall of 20 % passes the threshold of 5 by its size, not its sign.
  QTest::newRow("vorherige_lesung_vor_dem_zeitraum")
      << u"2026-12-01T08:00:00=ok:10;2026-12-15T08:00:00=ok:8"_s << tag << 5.0 << true << u"A:10>8@08:00:00"_s;
  QTest::newRow("ausserhalb_des_zeitraums") << u"2026-12-01T08:00:00=ok:10;2026-12-02T08:00:00=ok:8"_s << tag << 0.0
                                            << true << u""_s;
  // A difference of 0.0001 is no change even at threshold 0, while 0.01 further down is one.
  QTest::newRow("unter_toleranz") << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=ok:10.0001"_s << tag << 0.0
                                  << true << u""_s;
  // A change from 0 has no percentage, so the pair gives no event.
  QTest::newRow("vorher_null") << u"2026-12-15T08:00:00=ok:0;2026-12-15T09:00:00=ok:5"_s << tag << 0.0 << true << u""_s;
  // 20 to 21 is exactly 5 %, and the threshold itself still counts.
  QTest::newRow("genau_an_der_schwelle") << u"2026-12-15T08:00:00=ok:20;2026-12-15T09:00:00=ok:21"_s << tag << 5.0
                                         << true << u"A:20>21@09:00:00"_s;
  // 100 to 104.99 is 4.99 %, just too little.
  QTest::newRow("knapp_unter_der_schwelle") << u"2026-12-15T08:00:00=ok:100;2026-12-15T09:00:00=ok:104.99"_s << tag
                                            << 5.0 << true << u""_s;
  // The repeated 10.01 adds no second event.
  QTest::newRow("schwelle_null_jede_aenderung")
      << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=ok:10.01;2026-12-15T10:00:00=ok:10.01"_s << tag << 0.0 << true
      << u"A:10>10.01@09:00:00"_s;
  QTest::newRow("inaktive_quelle") << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=ok:20"_s << tag << 0.0 << false
                                   << u""_s;
  // A later change does not replace an earlier one. The rise of 100 % stands before the fall of 50
  // %.
  QTest::newRow("mehrere_aenderungen_einer_quelle")
      << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=ok:20;2026-12-15T10:00:00=ok:10"_s << tag << 0.0 << true
      << u"A:10>20@09:00:00 A:20>10@10:00:00"_s;
  // Readings of the same second pair in the order they were written.
  QTest::newRow("gleiche_zeit_in_schreibfolge")
      << u"2026-12-15T08:00:00=ok:10;2026-12-15T09:00:00=ok:12;2026-12-15T09:00:00=ok:9"_s << tag << 0.0 << true
      << u"A:12>9@09:00:00 A:10>12@09:00:00"_s;
  // Both ends of the period belong to it; a reading after its end is left out but a reading
  // before its start still pairs.
  QTest::newRow("grenzen_des_zeitraums")
      << u"2026-12-14T23:59:59=ok:10;2026-12-15T00:00:00=ok:12;2026-12-16T09:30:00=ok:15;2026-12-16T09:30:01=ok:30"_s
      << tag << 0.0 << true << u"A:12>15@09:30:00 A:10>12@00:00:00"_s;
}

void TestBenachrichtigungen::ereignisse() {
  QFETCH(QString, historie);
  QFETCH(QString, seit);
  QFETCH(double, schwelle);
  QFETCH(bool, aktiv);
  QFETCH(QString, erwartet);
  verlauf(*_db, quelle(*_db, u"A"_s, u"https://www.laden.test/a"_s, aktiv), historie);
  // All rows share the same end of the period; only the start comes from the data.
  QCOMPARE(kurz(benachrichtigungen::preisereignisse(*_db, um(seit), JETZT, schwelle)), erwartet);
}

void TestBenachrichtigungen::reihenfolge_und_felder() {
  // Created in the order B, A, C, so a list merely in order of ids would not match the expected
  // one. B alone is a priority source and has its own price.
  const qint64 b = quelle(*_db, u"B"_s, u"https://www.laden.test/b"_s, true, true, 9.5);
  const qint64 a = quelle(*_db, u"A"_s, u""_s);
  const qint64 c = quelle(*_db, u"C"_s, u"https://shop.test/c"_s);
  verlauf(*_db, b, u"2026-12-15T08:00:00=ok:8;2026-12-15T09:00:00=ok:10"_s);           // +25 %
  // Written with 11:00 before 10:00. Paired by time this gives 8 to 10 and 10 to 7.5; paired in
  // writing order it would give 8 to 7.5 and 7.5 to 10.
  verlauf(*_db, a, u"2026-12-15T08:00:00=ok:8;2026-12-15T11:00:00=ok:7.5;"
                   u"2026-12-15T10:00:00=ok:10"_s);                                     // +25 %, −25 %
  verlauf(*_db, c, u"2026-12-15T08:00:00=ok:10;2026-12-15T07:00:00=ok:20"_s);          // paired by time: 20 → 10
  const auto liste = benachrichtigungen::preisereignisse(*_db, um(u"2026-12-15T00:00:00"_s), JETZT, 0.0);
  // C's 50 % leads. The other three changes are all 25 % in size: the source decides first, then
  // the time, so B comes last although its 09:00 is the earliest.
  QCOMPARE(kurz(liste), u"C:20>10@08:00:00 A:8>10@10:00:00 A:10>7.5@11:00:00 B:8>10@09:00:00"_s);
  // B's event is the last in the list, and B has the fields filled that are checked next.
  const Preisereignis& e = liste.back();
  QCOMPARE(e.shop, u"laden.test"_s);
  QCOMPARE(e.eigener_preis, std::optional<double>(9.5));
  QVERIFY(e.wichtig);
  QCOMPARE(e.profil, u"Standard"_s);
  // (10 − 8) / 8 = 25 %, while the plain difference is 2.
  QCOMPARE(e.prozent, 25.0);
  QCOMPARE(e.aenderung, 2.0);
  // The last argument limits the events to priority sources, which leaves B.
  QCOMPARE(kurz(benachrichtigungen::preisereignisse(*_db, um(u"2026-12-15T00:00:00"_s), JETZT, 0.0, true)),
           u"B:8>10@09:00:00"_s);
}

// ---- due rule and period -------------------------------------------------------------------

void TestBenachrichtigungen::faellig_data() {
  QTest::addColumn<QString>("aktiv");
  QTest::addColumn<QString>("intervall");
  // The stored time of the last report: empty if none was sent, and in one row a text that is no
  // time.
  QTest::addColumn<QString>("letzter");
  QTest::addColumn<QString>("jetzt");
  QTest::addColumn<bool>("erwartet");
  // Switched off wins over everything else, even if no report was ever sent.
  QTest::newRow("aus") << u"0"_s << u"taeglich"_s << u""_s << u"2026-12-16T00:05:00"_s << false;
  QTest::newRow("nie_gesendet") << u"1"_s << u"taeglich"_s << u""_s << u"2026-12-16T00:05:00"_s << true;
  // A stamp that cannot be read counts as never sent, so a damaged value cannot block the report.
  QTest::newRow("unlesbar") << u"1"_s << u"woechentlich"_s << u"gestern"_s << u"2026-12-16T00:05:00"_s << true;
  // Only 15 minutes apart, but the calendar day has changed, and that is what counts.
  QTest::newRow("taeglich_nach_mitternacht") << u"1"_s << u"taeglich"_s << u"2026-12-15T23:50:00"_s
                                             << u"2026-12-16T00:05:00"_s << true;
  // Almost 24 hours apart and still the same day, so not due.
  QTest::newRow("taeglich_selber_tag") << u"1"_s << u"taeglich"_s << u"2026-12-16T00:01:00"_s
                                       << u"2026-12-16T23:59:00"_s << false;
  QTest::newRow("woechentlich_6_tage") << u"1"_s << u"woechentlich"_s << u"2026-12-10T08:00:00"_s
                                       << u"2026-12-16T23:00:00"_s << false;
  // Six days and one hour by the clock, but seven dates from the 10th to the 17th, so the weekly
  // report is due.
  QTest::newRow("woechentlich_7_tage") << u"1"_s << u"woechentlich"_s << u"2026-12-10T23:00:00"_s
                                       << u"2026-12-17T00:00:00"_s << true;
}

void TestBenachrichtigungen::faellig() {
  QFETCH(QString, aktiv);
  QFETCH(QString, intervall);
  QFETCH(QString, letzter);
  QFETCH(QString, jetzt);
  QFETCH(bool, erwartet);
  _db->einstellung_setzen(u"mail_aktiv"_s, aktiv);
  _db->einstellung_setzen(u"mail_intervall"_s, intervall);
  _db->einstellung_setzen(u"mail_letzter_versand"_s, letzter);
  QCOMPARE(benachrichtigungen::faellig(*_db, um(jetzt)), erwartet);
  const Berichtszeitraum z = benachrichtigungen::berichtszeitraum(*_db, um(jetzt));
  const bool lesbar = zeit::lesen(letzter).has_value();
  // The period continues from the last report if its stamp can be read; otherwise it reaches back
  // seven days or one. um(letzter) is evaluated only when the text is readable.
  QCOMPARE(z.seit, lesbar ? um(letzter) : um(jetzt).addDays(intervall == u"woechentlich"_s ? -7 : -1));
  // A start taken from the last report is excluded, because that second was already reported. A
  // start that was merely counted back is included.
  QCOMPARE(z.seit_ausschliesslich, lesbar);
}

// An event in the very second a report ends goes out with that report and never with the next.
void TestBenachrichtigungen::grenzsekunde_einmal() {
  // Nothing is sent in this test, so no server has to listen on the port.
  berichtseinstellungen(*_db, 2525, u"keine"_s);
  _db->einstellung_setzen(u"mail_schwelle"_s, u"0"_s);
  verlauf(*_db, quelle(*_db, u"A"_s, u"https://laden.test/a"_s),
          u"2026-12-14T08:00:00=ok:10;2026-12-15T09:30:00=ok:11;2026-12-16T09:30:00=ok:12"_s);
  // The clock's fraction of a second is cut: the query and the stamp end in the same second.
  const QDateTime erst = um(u"2026-12-15T09:30:00"_s).addMSecs(700);
  // With no earlier report the period starts one day back, on the 14th at 09:30. The reading of
  // 08:00 that day lies before it and serves only as the price to compare with.
  const auto erster = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), erst);
  QVERIFY(erster);
  QCOMPARE(erster->zeitpunkt, u"2026-12-15T09:30:00"_s);
  QCOMPARE(kurz(erster->ereignisse), u"A:10>11@09:30:00"_s);
  // Stands in for a successful sending, after which the order's own time becomes the start of the
  // next period.
  _db->einstellung_setzen(u"mail_letzter_versand"_s, erster->zeitpunkt);
  const auto zweiter = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
  QVERIFY(zweiter);
  // The change to 11 lies exactly on the excluded start and does not return, yet 11 is still the
  // price that 12 is compared with.
  QCOMPARE(kurz(zweiter->ereignisse), u"A:11>12@09:30:00"_s);
}

void TestBenachrichtigungen::auftrag_und_fehlende_angaben() {
  // A report that is switched off gives an empty result, not an error.
  QVERIFY(!benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT));  // not switched on
  berichtseinstellungen(*_db, 2525, u"keine"_s);
  _db->einstellung_setzen(u"mail_intervall"_s, u"woechentlich"_s);
  _db->einstellung_setzen(u"mail_nur_wichtige"_s, u"1"_s);
  auto auftrag = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
  // There is no history at all, and the order is built all the same: a report with 0 changes is
  // still a report.
  QVERIFY(auftrag);
  QCOMPARE(auftrag->betreff, u"Lumeranthe Wochenbericht – 16.12.2026"_s);
  QCOMPARE(auftrag->dateiname, u"lumeranthe_aenderungen_2026-12-16.xlsx"_s);
  QCOMPARE(auftrag->config.empfaenger, (QStringList{u"a@laden.test"_s, u"b@laden.test"_s, u"c@laden.test"_s}));
  QCOMPARE(benachrichtigungen::berichtstext(*auftrag),
           u"Der Lumeranthe-Bericht ist angehängt.\n\nPreisänderungen ab 5.0 %: 0\n"
           u"Artikelauswahl: nur priorisierte Artikel.\nZusätzlich enthält die Datei den Zuverlässigkeitsstatus der "
           u"Abfragen.\n"_s);

  // Returns the message of the error, or "kein Fehler" if none was thrown, so that a missing error
  // shows up in the comparison as readable text.
  const auto meldung = [&] {
    try {
      benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
    } catch (const Meldungsfehler& f) {
      return f.meldung();
    }
    return u"kein Fehler"_s;
  };
  _db->einstellung_setzen(u"mail_port"_s, u"zwei"_s);
  QCOMPARE(meldung(), u"Der SMTP-Port „zwei“ ist keine Zahl."_s);
  // An empty port raises no complaint, unlike "zwei"; the next thing found missing is the sender.
  _db->einstellung_setzen(u"mail_port"_s, u""_s);
  _db->einstellung_setzen(u"mail_absender"_s, u""_s);
  QCOMPARE(meldung(), u"Absender fehlt."_s);
  // With no sender set, the user name takes its place.
  _db->einstellung_setzen(u"mail_benutzer"_s, u"konto@laden.test"_s);
  QCOMPARE(benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT)->config.absender,
           u"konto@laden.test"_s);
  // Separators and blanks alone give no recipient.
  _db->einstellung_setzen(u"mail_empfaenger"_s, u" ; "_s);
  QCOMPARE(meldung(), u"E-Mail-Server oder Empfänger fehlt."_s);
}

// ---- the workbook --------------------------------------------------------------------------

void TestBenachrichtigungen::mappe() {
  const qint64 a = quelle(*_db, u"A-1"_s, u"https://www.laden.test/a"_s, true, true, 12.5);
  // A number that starts with "=" would turn into a formula if the cell were not written as text.
  const qint64 b = quelle(*_db, u"=B"_s, u""_s);
  verlauf(*_db, a, u"2026-12-15T08:00:00=ok:10;2026-12-15T23:30:00=ok:12"_s);
  verlauf(*_db, b, u"2026-12-15T08:00:00=ok:10;2026-12-16T00:30:00=ok:9"_s);
  // Both sources have their first reading before 23:00 and their second inside the two hours, so
  // each gives one event: +20 % and −10 %.
  const auto [bytes, liste] = benachrichtigungen::excel_erstellen(*_db, um(u"2026-12-15T23:00:00"_s),
                                                                  um(u"2026-12-16T01:00:00"_s), 5.0);
  QCOMPARE(liste.size(), size_t(2));
  QString fehler;
  const QJsonObject m = mappe_lesen(bytes, fehler);
  QVERIFY2(!m.isEmpty(), qPrintable(fehler));
  QCOMPARE(m[u"blaetter"_s].toArray(), (QJsonArray{u"Preisänderungen"_s, u"Zuverlässigkeit"_s}));
  const QJsonObject blatt = m[u"Preisänderungen"_s].toObject();
  const QJsonObject z = blatt[u"zellen"_s].toObject();
  // A cell that is not in the result gives an undefined value, which turns into an empty text or 0
  // in the comparisons.
  const auto wert = [&](const char* zelle) -> QJsonValue {
    return z[QString::fromLatin1(zelle)].toObject().value(u"wert"_s);
  };
  const auto eigenschaft = [&](const char* zelle, const char* was) -> QJsonValue {
    return z[QString::fromLatin1(zelle)].toObject().value(QString::fromLatin1(was));
  };
  QCOMPARE(wert("A1").toString(), u"Lumeranthe Preisänderungen"_s);
  QCOMPARE(wert("B2").toString(), u"15.12.2026 23:00"_s);
  QCOMPARE(wert("D2").toString(), u"16.12.2026 01:00"_s);
  // The threshold of 5.0 is stored as the fraction 0.05, and the percent format makes it read
  // 5.0%.
  QCOMPARE(wert("B3").toDouble(), 0.05);
  QCOMPARE(eigenschaft("B3", "format").toString(), u"0.0%"_s);
  QCOMPARE(wert("B4").toString(), u"Alle Artikel"_s);
  const QStringList kopf{u"Zeitpunkt"_s, u"Eigene Nr."_s, u"Bezeichnung"_s, u"Bereich"_s, u"Händler"_s, u"Vorher"_s,
                         u"Jetzt"_s, u"Änderung"_s, u"Änderung %"_s, u"Eigener VK"_s, u"Priorisiert"_s};
  for (int i = 0; i < kopf.size(); ++i) {
    // The name is kept in a variable because the checks below use a pointer into it. For i = 2 it
    // is "C6".
    const QByteArray zelle = QByteArray(1, char('A' + i)) + "6";
    QCOMPARE(wert(zelle.constData()).toString(), kopf[i]);
    QVERIFY(eigenschaft(zelle.constData(), "fett").toBool());
    QCOMPARE(eigenschaft(zelle.constData(), "fuellung").toString(), u"FF0B62D4"_s);
    QCOMPARE(eigenschaft(zelle.constData(), "farbe").toString(), u"FFFFFFFF"_s);
  }
  // Freezing at A7 keeps rows 1 to 6 in view, the column heads included.
  QCOMPARE(blatt[u"fixiert"_s].toString(), u"A7"_s);
  // Row 6 is the header and rows 7 and 8 are the two events, so the range grows with the list.
  QCOMPARE(blatt[u"filter"_s].toString(), u"A6:K8"_s);
  // +20 % first, then −10 %; the time is the stored text, the own number a text even with "=".
  QCOMPARE(wert("A7").toString(), u"2026-12-15T23:30:00"_s);
  // "s" marks a text cell; a date cell would have another type.
  QCOMPARE(eigenschaft("A7", "typ").toString(), u"s"_s);
  QCOMPARE(wert("E7").toString(), u"laden.test"_s);
  QCOMPARE(eigenschaft("E7", "link").toString(), u"https://www.laden.test/a"_s);
  QCOMPARE(eigenschaft("E7", "farbe").toString(), u"FF0563C1"_s);
  QCOMPARE(wert("F7").toDouble(), 10.0);
  QCOMPARE(eigenschaft("F7", "format").toString(), u"#,##0.00 \"€\""_s);
  // (12 − 10) / 10, again a fraction shown as a percentage.
  QCOMPARE(wert("I7").toDouble(), 0.2);
  QCOMPARE(eigenschaft("I7", "format").toString(), u"0.0%"_s);
  QCOMPARE(wert("J7").toDouble(), 12.5);
  QCOMPARE(wert("K7").toString(), u"Ja"_s);
  QCOMPARE(wert("B8").toString(), u"=B"_s);
  QCOMPARE(eigenschaft("B8", "typ").toString(), u"s"_s);
  // This source has no address, so its shop cell carries no link.
  QVERIFY(eigenschaft("E8", "link").toString().isEmpty());
  // isNull() is true for a JSON null but not for a missing cell. J8 must therefore be present as
  // an empty cell with its own number format.
  QVERIFY(wert("J8").isNull());
  QCOMPARE(wert("K8").toString(), u"Nein"_s);
  const QJsonObject breiten = blatt[u"breiten"_s].toObject();
  // The file holds the width with the padding Excel adds to the characters.
  QCOMPARE(breiten[u"C"_s].toDouble(), 32.71);
  QCOMPARE(breiten[u"I"_s].toDouble(), 14.71);

  const QJsonObject zweit = m[u"Zuverlässigkeit"_s].toObject()[u"zellen"_s].toObject();
  QCOMPARE(zweit[u"A1"_s].toObject()[u"wert"_s].toString(), u"Kennzahl"_s);
  QCOMPARE(zweit[u"A7"_s].toObject()[u"wert"_s].toString(), u"Artikel ohne Abfrage"_s);
  QVERIFY(zweit[u"B1"_s].toObject()[u"fett"_s].toBool());

  // No event: the header ends the sheet and the filter covers it alone.
  const auto [leer, keine] = benachrichtigungen::excel_erstellen(*_db, JETZT.addDays(-1), JETZT, 50.0);
  QVERIFY(keine.empty());
  const QJsonObject leerblatt = mappe_lesen(leer, fehler)[u"Preisänderungen"_s].toObject();
  QCOMPARE(leerblatt[u"filter"_s].toString(), u"A6:K6"_s);
  QCOMPARE(leerblatt[u"zeilen"_s].toInt(), 6);
}

// ---- recipients, providers, password -------------------------------------------------------

void TestBenachrichtigungen::empfaenger_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("erwartet");
  // An empty text gives an empty list, not a list with one empty address.
  QTest::newRow("leer") << u""_s << QStringList();
  // Semicolon, comma and line break all separate, blanks are trimmed and empty parts dropped. The
  // order is kept, and so is the address that occurs twice.
  QTest::newRow("gemischt") << u" a@x.de ;\n b@y.de,,\r\nc@z.de ; a@x.de "_s
                            << QStringList{u"a@x.de"_s, u"b@y.de"_s, u"c@z.de"_s, u"a@x.de"_s};
}

void TestBenachrichtigungen::empfaenger() {
  QFETCH(QString, text);
  QFETCH(QStringList, erwartet);
  QCOMPARE(benachrichtigungen::_empfaenger(text), erwartet);
}

void TestBenachrichtigungen::anbieter_data() {
  QTest::addColumn<QString>("adresse");
  QTest::addColumn<QString>("hilfe");
  // Surrounding blanks and capital letters do not matter.
  QTest::newRow("gross_geschrieben") << u"  Max@GMAIL.com "_s << u"gmail"_s;
  // A dot at the end of the domain is ignored.
  QTest::newRow("punkt_am_ende") << u"max@gmx.de."_s << u"gmx"_s;
  QTest::newRow("apple") << u"max@me.com"_s << u"icloud"_s;
  // Two at signs make the address unusable, even though its last part is a known domain. A domain
  // without any at sign, in the next row, is no address either.
  QTest::newRow("zwei_klammeraffen") << u"a@b@gmx.de"_s << u""_s;
  QTest::newRow("keiner") << u"gmx.de"_s << u""_s;
  QTest::newRow("unbekannt") << u"max@laden.test"_s << u""_s;
}

void TestBenachrichtigungen::anbieter() {
  QFETCH(QString, adresse);
  QFETCH(QString, hilfe);
  const auto daten = benachrichtigungen::smtp_anbieter(adresse);
  // An address without a known provider is expected to give nothing, written as an empty text in
  // the data.
  QCOMPARE(daten ? daten->hilfe : QString(), hilfe);
  if (daten) QVERIFY(daten->port == 587 && daten->sicherheit == u"starttls"_s && !daten->server.isEmpty());
}

void TestBenachrichtigungen::passwort() {
  const QString daten = _ordner->appdata() + u"/Lumeranthe"_s;
  // No password saved yet is a normal state and gives an empty text without an error.
  QCOMPARE(benachrichtigungen::passwort_laden(daten, {}), QString());
  // Umlauts, the euro sign and a character beyond 16 bits show whether the text survives being
  // stored and read.
  const QString geheim = u"Grüße €-Kennwort 🔑"_s;
  benachrichtigungen::passwort_speichern(daten, geheim, {});
  QFile datei(daten + u"/mail_credentials.bin"_s);
  QVERIFY(datei.open(QIODevice::ReadOnly));
  const QByteArray blob = datei.readAll();
  // Neither the whole text nor its plain ASCII part may be found in the file. The second check
  // works whatever encoding is used for the other characters, as long as ASCII stays one byte.
  QVERIFY(!blob.contains(geheim.toUtf8()) && !blob.contains("Kennwort"));
  QCOMPARE(benachrichtigungen::passwort_laden(daten, {}), geheim);
  // The mail configuration has to pick up the same stored password by itself.
  QCOMPARE(benachrichtigungen::konfiguration(*_db, daten).passwort, geheim);
  // Another account's key (another local folder) cannot open it: an error, not an empty password.
  QTemporaryDir fremd;
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, benachrichtigungen::passwort_laden(daten, {}, fremd.path()));
}

// A save that finds the disk full says so and leaves the stored password as it was.
void TestBenachrichtigungen::passwort_auf_vollem_datentraeger() {
  KleinerDatentraeger platte(256);
  // Where the small volume cannot be mounted the test is skipped, not failed.
  if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
  const QString daten = platte.pfad();
  benachrichtigungen::passwort_speichern(daten, u"altes Kennwort"_s, {});
  // A file that cannot be opened reads as empty, which is why the first result is checked for
  // content before it serves as the comparison.
  const auto inhalt = [&] {
    QFile datei(daten + u"/mail_credentials.bin"_s);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
  };
  const QByteArray vorher = inhalt();
  QVERIFY(!vorher.isEmpty());
  // Filled only after the first save, which needs the space for the old password.
  QVERIFY(platte.auffuellen());
  try {
    benachrichtigungen::passwort_speichern(daten, u"neues Kennwort"_s, {});
    // Ends the test at once if the save reports no error.
    QFAIL("saved on a full disk");
  } catch (const Meldungsfehler& fehler) {
    QVERIFY2(fehler.meldung().contains(u"Der Datenträger ist voll."_s), qPrintable(fehler.meldung()));
  }
  // The file must match byte for byte. A half-written or emptied file would fail here, before the
  // password is even read.
  QCOMPARE(inhalt(), vorher);
  QCOMPARE(benachrichtigungen::passwort_laden(daten, {}), u"altes Kennwort"_s);
}

// ---- sending -------------------------------------------------------------------------------

void TestBenachrichtigungen::versand_data() {
  // The server's mode is carried as a plain number and turned back into the enum in versand().
  QTest::addColumn<int>("modus");
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<QString>("benutzer");
  QTest::newRow("ohne_verschluesselung_ohne_anmeldung") << int(SmtpTestserver::Modus::plain) << u"keine"_s << u""_s;
  QTest::newRow("starttls_mit_anmeldung") << int(SmtpTestserver::Modus::starttls) << u"starttls"_s
                                          << u"konto@laden.test"_s;
  QTest::newRow("ssl_mit_anmeldung") << int(SmtpTestserver::Modus::ssl) << u"ssl"_s << u"konto@laden.test"_s;
}

void TestBenachrichtigungen::versand() {
  QFETCH(int, modus);
  QFETCH(QString, sicherheit);
  QFETCH(QString, benutzer);
  // The "ä" makes the login prove that a password beyond ASCII reaches the server intact.
  const QString kennwort = u"Geheim-ä1"_s;
  SmtpTestserver server(SmtpTestserver::Modus(modus), u"konto@laden.test"_s, kennwort);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  // Makes the client trust the test server's certificate. Without it the two encrypted rows would
  // end like zertifikat_wird_geprueft().
  netz::ca_datei_setzen(server.ca_pfad());
  const QString daten = _ordner->appdata() + u"/Lumeranthe"_s;
  // A stored password is never offered when no user is set.
  benachrichtigungen::passwort_speichern(daten, kennwort, {u"127.0.0.1"_s, benutzer});
  berichtseinstellungen(*_db, server.port(), sicherheit, benutzer);
  verlauf(*_db, quelle(*_db, u"A"_s, u"https://laden.test/a"_s),
          u"2026-12-15T10:00:00=ok:10;2026-12-16T08:00:00=ok:12"_s);
  const auto auftrag = benachrichtigungen::versand_vorbereiten(*_db, daten, JETZT);
  QVERIFY(auftrag);
  // Returns the number of price changes, here the one from 10 to 12, and not the three recipients.
  QCOMPARE(benachrichtigungen::senden(*auftrag), 1);
  // Waits until the server has recorded the message, so that the checks below do not run ahead of
  // it.
  QVERIFY(server.warten_auf(1));
  QCOMPARE(server.anzahl_nachrichten(), 1);
  const QJsonObject n = *server.nachricht(1);
  // One message carries all three recipients, so the count above stays at 1.
  QCOMPARE(n[u"an"_s].toArray(), (QJsonArray{u"a@laden.test"_s, u"b@laden.test"_s, u"c@laden.test"_s}));
  QCOMPARE(n[u"to"_s].toString(), u"a@laden.test, b@laden.test, c@laden.test"_s);
  QCOMPARE(n[u"von"_s].toString(), u"bericht@laden.test"_s);
  QCOMPARE(n[u"subject"_s].toString(), u"Lumeranthe Tagesbericht – 16.12.2026"_s);
  // The dash in the subject is not ASCII, so the raw header has to carry it in encoded form; the
  // decoded subject is checked above.
  QVERIFY2(n[u"subject_roh"_s].toString().contains(u"Subject: =?UTF-8?B?"_s), qPrintable(n[u"subject_roh"_s].toString()));
  QCOMPARE(n[u"typ"_s].toString(), u"multipart/mixed"_s);
  QVERIFY(n[u"text"_s].toString().contains(u"Preisänderungen ab 5.0 %: 1\n"_s));
  QCOMPARE(n[u"tls"_s].toBool(), sicherheit != u"keine"_s);
  QCOMPARE(n[u"angemeldet"_s].toBool(), !benutzer.isEmpty());
  // One login for the rows with a user and none for the row without, although a password is stored
  // there too.
  QCOMPARE(server.anmeldungen().size(), benutzer.isEmpty() ? 0 : 1);
  const QJsonArray anhaenge = n[u"anhaenge"_s].toArray();
  QCOMPARE(anhaenge.size(), 1);
  const QJsonObject anhang = anhaenge[0].toObject();
  QCOMPARE(anhang[u"dateiname"_s].toString(), u"lumeranthe_aenderungen_2026-12-16.xlsx"_s);
  QCOMPARE(anhang[u"typ"_s].toString(), QString::fromLatin1(benachrichtigungen::XLSX_TYP));
  // The attachment must come back unchanged, byte for byte, after its transfer encoding is undone.
  QCOMPARE(server.anhang(anhang), auftrag->xlsx);

  // The PDF path: a non-ASCII file name survives (RFC 2231), and it counts recipients.
  SmtpKonfiguration config = auftrag->config;
  QCOMPARE(benachrichtigungen::pdf_bericht_senden(config, u"Übersicht"_s, u"Text"_s, "%PDF-1.4 x", u"Übersicht März.pdf"_s),
           3);
  // The server keeps its record across both sendings, so this message is number 2.
  QVERIFY(server.warten_auf(2));
  const QJsonObject pdf = (*server.nachricht(2))[u"anhaenge"_s].toArray()[0].toObject();
  QCOMPARE(pdf[u"dateiname"_s].toString(), u"Übersicht März.pdf"_s);
  QCOMPARE(pdf[u"typ"_s].toString(), u"application/pdf"_s);
  QCOMPARE(server.anhang(pdf), QByteArray("%PDF-1.4 x"));
}

void TestBenachrichtigungen::abgelehnt_ohne_verbindung_data() {
  QTest::addColumn<int>("port");  // 0: the server's port
  QTest::addColumn<QString>("sicherheit");
  QTest::addColumn<QString>("benutzer");
  QTest::addColumn<QString>("meldung");
  QTest::newRow("anmeldung_ohne_verschluesselung")
      << 0 << u"keine"_s << u"konto@laden.test"_s
      << u"Ohne Verschlüsselung wird keine Anmeldung gesendet. Wählen Sie STARTTLS oder SSL/TLS, oder lassen Sie den "
         u"Benutzernamen leer."_s;
  QTest::newRow("465_ohne_ssl") << 465 << u"starttls"_s << u""_s
                                << u"Port 465 benötigt SSL/TLS. Wählen Sie SSL/TLS oder verwenden Sie Port 587 mit "
                                   u"STARTTLS."_s;
  QTest::newRow("587_mit_ssl") << 587 << u"ssl"_s << u""_s
                               << u"Port 587 benötigt normalerweise STARTTLS. Wählen Sie STARTTLS oder verwenden Sie "
                                  u"Port 465 mit SSL/TLS."_s;
}

// A refused combination is refused before anything is connected: the server sees nothing.
void TestBenachrichtigungen::abgelehnt_ohne_verbindung() {
  QFETCH(int, port);
  QFETCH(QString, sicherheit);
  QFETCH(QString, benutzer);
  QFETCH(QString, meldung);
  SmtpTestserver server(SmtpTestserver::Modus::plain, u"konto@laden.test"_s, u"x"_s);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  // For the rows with 465 and 587 the test server is not even on that port; the refusal has to
  // come from the combination alone.
  berichtseinstellungen(*_db, port ? port : server.port(), sicherheit, benutzer);
  const auto auftrag = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
  // Building the order accepts the combination; it is senden() that refuses it.
  QVERIFY(auftrag);
  // Stays empty if nothing is thrown, and then the comparison below fails.
  QString text;
  try {
    benachrichtigungen::senden(*auftrag);
  } catch (const Meldungsfehler& f) {
    text = f.meldung();
  }
  QCOMPARE(text, meldung);
  // Gives a connection that was opened after all the time to be counted.
  QTest::qWait(100);
  QCOMPARE(server.verbindungen(), 0);
}

// A server that offers no STARTTLS never receives the login or the message.
void TestBenachrichtigungen::starttls_fehlt_keine_anmeldung() {
  SmtpTestserver server(SmtpTestserver::Modus::plain, u"konto@laden.test"_s, u"x"_s);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  berichtseinstellungen(*_db, server.port(), u"starttls"_s, u"konto@laden.test"_s);
  const auto auftrag = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, benachrichtigungen::senden(*auftrag));
  // One connection is expected: the client has to ask the server before it can know that STARTTLS
  // is not offered.
  QCOMPARE(server.verbindungen(), 1);
  QVERIFY(server.anmeldungen().isEmpty());
  QCOMPARE(server.anzahl_nachrichten(), 0);
}

void TestBenachrichtigungen::zertifikat_wird_geprueft() {
  // Its CA is deliberately not handed to netz, so the client has no reason to trust the
  // certificate.
  SmtpTestserver server(SmtpTestserver::Modus::ssl, u"konto@laden.test"_s, u"x"_s);
  QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
  berichtseinstellungen(*_db, server.port(), u"ssl"_s, u"konto@laden.test"_s);
  const auto auftrag = benachrichtigungen::versand_vorbereiten(*_db, _ordner->appdata(), JETZT);
  QVERIFY_THROWS_EXCEPTION(Meldungsfehler, benachrichtigungen::senden(*auftrag));  // not trusted
  // The refusal has to come before the login, so that the password is not given to an unverified
  // server.
  QVERIFY(server.anmeldungen().isEmpty());
  QCOMPARE(server.anzahl_nachrichten(), 0);
}

void TestBenachrichtigungen::fehler_nach_art_data() {
  QTest::addColumn<QString>("fall");
  QTest::addColumn<QString>("meldung");  // the German lead the message starts with
  QTest::addColumn<QString>("detail");   // a part of the client's own words that follows it
  QTest::newRow("zertifikat") << u"zertifikat"_s << u"Dem Zertifikat des E-Mail-Servers wird nicht vertraut."_s
                              << u"certificate"_s;
  QTest::newRow("geschlossener_port") << u"geschlossen"_s
                                      << u"Der E-Mail-Server ist nicht erreichbar. Bitte Servername und Port prüfen."_s
                                      << u"connect"_s;
  QTest::newRow("anmeldung") << u"anmeldung"_s
                             << u"Der E-Mail-Server hat die Anmeldung abgelehnt. Bitte Benutzername und Kennwort prüfen."_s
                             << u"Login denied"_s;
  // The first letter is left out so that "Timeout" and "timeout" both match.
  QTest::newRow("schweigt") << u"schweigt"_s
                            << u"Der E-Mail-Server hat nicht rechtzeitig geantwortet (Zeitüberschreitung)."_s
                            << u"imeout"_s;
  // An empty detail switches that check off for this row.
  QTest::newRow("kein_starttls") << u"kein_starttls"_s
                                 << u"Die verschlüsselte Verbindung zum E-Mail-Server ist nicht zustande gekommen."_s
                                 << QString();
}

// A failed send says in German what went wrong by its kind, with the client's own (English)
// words only as the detail; the real loopback server, a closed port and a silent one.
void TestBenachrichtigungen::fehler_nach_art() {
  QFETCH(QString, fall);
  QFETCH(QString, meldung);
  QFETCH(QString, detail);
  mailversand::Mail mail;
  mail.server = u"127.0.0.1"_s;
  mail.absender = u"bericht@laden.test"_s;
  mail.empfaenger = {u"a@laden.test"_s};
  mail.betreff = u"Probe"_s;
  mail.anhang = "x";
  mail.anhang_name = u"x.txt"_s;
  mail.anhang_typ = u"text/plain"_s;
  // Short only where the silence is the point.
  mail.zeit_s = fall == u"schweigt"_s ? 1 : 15;
  // Stays null for the closed port and the silent server; these two use the plain TCP listener
  // below.
  std::unique_ptr<SmtpTestserver> server;
  QTcpServer still;
  if (fall == u"zertifikat"_s) {
    server = std::make_unique<SmtpTestserver>(SmtpTestserver::Modus::ssl, u"konto@laden.test"_s, u"x"_s);
    mail.sicherheit = u"ssl"_s;
  } else if (fall == u"anmeldung"_s) {
    // The server expects "richtig" and the mail brings "falsch", so the login itself is what
    // fails.
    server = std::make_unique<SmtpTestserver>(SmtpTestserver::Modus::starttls, u"konto@laden.test"_s, u"richtig"_s);
    mail.sicherheit = u"starttls"_s;
    mail.benutzer = u"konto@laden.test"_s;
    mail.passwort = u"falsch"_s;
  } else if (fall == u"kein_starttls"_s) {
    server = std::make_unique<SmtpTestserver>(SmtpTestserver::Modus::plain);
    mail.sicherheit = u"starttls"_s;
  }
  if (server) {
    QVERIFY2(server->laeuft(), qPrintable(server->fehler()));
    mail.port = server->port();
    // Trust is withheld only where the certificate is the point. Elsewhere it is given, so that
    // the failure is the one the row names.
    if (fall != u"zertifikat"_s) netz::ca_datei_setzen(server->ca_pfad());
  } else {
    // Accepted by the system and never answered; closed again for the closed port.
    QVERIFY(still.listen(QHostAddress::LocalHost));
    // Read before closing, since a closed listener no longer has a port.
    mail.port = still.serverPort();
    if (fall == u"geschlossen"_s) still.close();
  }
  QString text;
  try {
    mailversand::senden(mail);
  } catch (const Meldungsfehler& f) {
    text = f.meldung();
  }
  // If nothing was thrown the text is empty and this check fails.
  QVERIFY2(text.startsWith(meldung), qPrintable(text));
  // The search starts behind the German lead, so words inside the lead do not count as the detail.
  // A missing detail gives −1 and fails.
  QVERIFY2(detail.isEmpty() || text.indexOf(detail, meldung.size()) > 0, qPrintable(text));
  // Only the case with the wrong password may have reached a login attempt.
  if (server) QVERIFY(server->anmeldungen().isEmpty() || fall == u"anmeldung"_s);
  // Whatever the kind of failure, no message may have been delivered.
  if (server) QCOMPARE(server->anzahl_nachrichten(), 0);
}

// The tests need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestBenachrichtigungen)
#include "test_benachrichtigungen.moc"

/*
 * Checks the PDF report of the evaluation window from end to end: a test fills a fresh database,
 * lets a window write, save or mail the report, and reads the result back with the poppler tools
 * as text, page data or rendered pixels. The fixed clock makes the report's date stamp and file
 * name predictable. Dialogs are answered by a script that has to be queued before the button is
 * clicked, and its record of the requests is examined afterwards. A few tests skip the window and
 * call the functions behind the figures, the table rows, the status colours and the file name
 * directly.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/smtptestserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "auswertungen.h"
#include "auswertungen_pdf.h"
#include "benachrichtigungen.h"
#include "db.h"
#include "netz.h"
#include "programm.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// Every date in the expectations follows from this moment: the file name, the "Stand 15.12.2026 ·
// 12:00" line on the slides and the times of the readings. Changing it means changing those
// literals as well.
const QDateTime UHR(QDate(2026, 12, 15), QTime(12, 0, 0));
// The name the window proposes for saving and gives to the mail attachment. It is what
// dateibasis() makes of "Preis-Monitoring" on UHR's date, with the suffix added.
const QString DATEI = u"lumeranthe_preis_monitoring_2026-12-15.pdf"_s;

// Stores one source and returns its row id. Two calls with the same number and different addresses
// make two sources of one article. The market price goes in as the last price with status 'ok'; no
// history is written, so a test that needs movement or coverage adds readings with lesung().
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, double marktpreis, double eigener_preis) {
  db.con.ausfuehren(
      u"INSERT INTO artikel (eigene_nummer, bezeichnung, url, letzter_preis, letzter_status, quell_preisbasis, "
      "eigener_preis) VALUES (?, ?, ?, ?, 'ok', 'brutto', ?)"_s,
      {nummer, u"Artikel "_s + nummer, url, marktpreis, eigener_preis});
  // The id belongs to the connection's latest insert, so it has to be fetched before another
  // insert runs.
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

void lesung(Datenbank& db, qint64 id, int tage, double preis) {
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, 'ok')"_s,
                    {id, zeit::stempel(UHR.addDays(-tage)), preis});
  db.con.commit();
}

// Runs a poppler tool; a missing tool skips the test, or fails it on the CI.
bool werkzeug(const QString& name, const QStringList& argumente, QByteArray& aus) {
  // A missing tool leaves `aus` untouched, whereas a failed run fills it with the tool's error
  // output. POPPLER therefore looks for the tool itself first, to tell the two apart.
  if (QStandardPaths::findExecutable(name).isEmpty()) return false;
  QProcess prozess;
  prozess.start(name, argumente);
  // The wait also returns false when the process could not start or needs more than 60 seconds;
  // the exit code is looked at only after a finished run.
  if (!prozess.waitForFinished(60000) || prozess.exitCode() != 0) {
    aus = prozess.readAllStandardError();
    return false;
  }
  aus = prozess.readAllStandardOutput();
  return true;
}

// A macro rather than a function, because QFAIL, QSKIP and QVERIFY2 return from the function they
// stand in and have to end the test itself. The argument list arrives as __VA_ARGS__ since the
// preprocessor splits a braced list at its commas. It fits only functions that return void.
#define POPPLER(aus, name, ...)                                                          \
  do {                                                                                         \
    if (QStandardPaths::findExecutable(name).isEmpty()) {                                      \
      if (qEnvironmentVariable("CI") == u"true"_s) QFAIL("poppler-utils are missing");         \
      QSKIP("poppler-utils are missing");                                                      \
    }                                                                                          \
    QVERIFY2(werkzeug(name, QStringList __VA_ARGS__, aus), aus.constData());                                 \
  } while (0)

// Settings for an unencrypted connection to a server on this machine. The two recipients are
// separated by a semicolon, which the tests later expect as two addresses. Tests for broken
// settings call this first and then overwrite a single value.
void mail_einstellungen(Datenbank& db, int port) {
  db.einstellung_setzen(u"mail_server"_s, u"127.0.0.1"_s);
  db.einstellung_setzen(u"mail_port"_s, QString::number(port));
  db.einstellung_setzen(u"mail_sicherheit"_s, u"keine"_s);
  db.einstellung_setzen(u"mail_absender"_s, u"bericht@laden.test"_s);
  db.einstellung_setzen(u"mail_empfaenger"_s, u"a@laden.test; b@laden.test"_s);
}

// The colours of a page rendered at 120 dpi, which is 1600 × 900 pixels, one per slide unit.
bool nah(const QColor& a, const QColor& b, int toleranz) {
  // Each channel has to stay within the tolerance on its own; the differences are not added up.
  // With a tolerance of 3, a colour that is off by 3 in all three channels still counts as close.
  return std::abs(a.red() - b.red()) <= toleranz && std::abs(a.green() - b.green()) <= toleranz &&
         std::abs(a.blue() - b.blue()) <= toleranz;
}

// The columns of a band whose pixels are close to `farbe`, from `links` on: their first and
// last, or nothing.
std::optional<std::pair<int, int>> spalten_mit(const QImage& seite, const QColor& farbe, int links, int oben, int unten,
                                               int toleranz) {
  std::optional<std::pair<int, int>> bereich;
  // The band includes row `oben` and excludes row `unten`, and the search runs to the right edge
  // of the page. Anything else in the same colour further right would widen the result, so the
  // caller has to choose the band accordingly.
  for (int x = links; x < seite.width(); ++x)
    for (int y = oben; y < unten; ++y)
      if (nah(seite.pixelColor(x, y), farbe, toleranz)) {
        // The first hit sets both ends, later ones move only the last: hits in columns 1300, 1301
        // and 1305 give 1300 to 1305. Gaps between letters therefore do not split a label.
        bereich = bereich ? std::pair{bereich->first, x} : std::pair{x, x};
        break;
      }
  return bereich;
}

// No pixel of any of `farben` in the band's columns from `links` to `rechts`. Close, not near:
// the grey edges of smoothed text lie near the pale tracks.
bool frei_von(const QImage& seite, const std::vector<QColor>& farben, int links, int rechts, int oben, int unten) {
  // Unlike the rows, the columns include their last one, `rechts`, which has to lie inside the
  // image. The lower bound is held at 0 because callers subtract a margin from the left column. An
  // empty range counts as free.
  for (int x = std::max(0, links); x <= rechts; ++x)
    for (int y = oben; y < unten; ++y)
      for (const QColor& farbe : farben)
        if (nah(seite.pixelColor(x, y), farbe, 3)) return false;
  return true;
}

// An event starting from a price of 10.00, with the new price worked out from the percentage: 25
// gives 12.50 and -25 gives 7.50.
Preisereignis ereignis(const QString& nummer, const QString& shop, double prozent) {
  Preisereignis e;
  e.eigene_nummer = nummer;
  e.bezeichnung = u"Artikel "_s + nummer;
  e.shop = shop;
  e.vorher = 10.0;
  e.jetzt = 10.0 * (1 + prozent / 100.0);
  e.prozent = prozent;
  return e;
}

// The prices stay at 12.00 and 10.00 whatever percentage is passed, so the two need not agree. An
// expected row with 12,00 €, 10,00 € and +15.0 % shows that the table takes the given deviation
// and does not work it out again. Without a percentage the article has no comparison.
Marktpositionsdetail detail(const QString& nummer, std::optional<double> prozent) {
  Marktpositionsdetail d;
  d.eigene_nummer = nummer;
  d.bezeichnung = u"Artikel "_s + nummer;
  d.eigener_preis = 12.0;
  d.markt_median = 10.0;
  d.abstand_prozent = prozent;
  return d;
}

}  // namespace

// init() builds the folder, the database and the dialog script anew for each test and each data
// row, so nothing carries over from one case to the next. cleanup() takes them down in reverse
// order.
class TestAuswertungenPdf : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<SkriptAntworter> _antworter;
  // Valid only between init() and cleanup(); outside them the pointer is null.
  Datenbank& db() { return *_db; }
  // Creates the folder but not the file, so a test can hand the path to the program as a target
  // that does not exist yet.
  QString ausgabe(const QString& name) {
    QDir().mkpath(_ordner->wurzel() + u"/aus"_s);
    return _ordner->wurzel() + u"/aus/"_s + name;
  }
  // The entries left in the temporary folder the program sees, but for the test server's own.
  QStringList temporaeres(const QString& ausser = {}) const {
    // Looks at the top level only, which is enough to notice a file or folder left behind. Without
    // an argument the name to remove is empty, matches no entry, and the full list comes back.
    QStringList namen = QDir(_ordner->tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    namen.removeAll(QFileInfo(ausser).fileName());
    return namen;
  }

  // Writes the report of a fresh window and returns its path; empty on failure.
  QString bericht(const QString& name = u"bericht.pdf"_s) {
    // The store has to be filled before this call, since the window is built, used and destroyed
    // within it.
    AuswertungenFenster fenster(db());
    const QString pfad = ausgabe(name);
    if (!fenster._pdf_schreiben(pfad)) return {};
    // A folder in LU_PDF_ABLAGE keeps a copy for looking at the pages.
    if (const QString ablage = qEnvironmentVariable("LU_PDF_ABLAGE"); !ablage.isEmpty())
      QFile::copy(pfad, ablage + u"/"_s + QTest::currentTestFunction() + u"_"_s +
                            QString::fromLatin1(QTest::currentDataTag()) + u".pdf"_s);
    return pfad;
  }

 private slots:
  void initTestCase() {
    // The tests compare German labels and messages word for word, so the language is fixed before
    // any window is built.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    QDir().mkpath(_ordner->tmp());
    _db = std::make_unique<Datenbank>();
    _antworter = std::make_unique<SkriptAntworter>();
    // Stops the program's clock at UHR. It has to happen before a window writes its report, or the
    // stamp and the file name would carry the real date.
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    // Runs after failed tests too, so a stopped clock does not reach into the next one.
    zeit::uhr_freigeben();
    netz::ca_datei_setzen({});
    _antworter.reset();
    _db.reset();
    _ordner.reset();
  }

  // An empty store still gives the four slides, in the exact page size, painted at 1600 × 900.
  void leerer_bestand() {
    const QString pfad = bericht();
    QVERIFY(!pfad.isEmpty());
    QByteArray info;
    POPPLER(info, u"pdfinfo"_s, {pfad});
    const QString text = QString::fromUtf8(info);
    // The line break in the pattern ends the number; without it a report of 40 pages would pass as
    // well.
    QVERIFY2(text.contains(QRegularExpression(u"Pages:\\s+4\\n"_s)), qPrintable(text));
    // A point is 1/72 inch, so 960 points at 120 dpi are 960 / 72 × 120 = 1600 pixels and 540
    // points are 900. The pixel checks below depend on this size.
    QVERIFY2(text.contains(QRegularExpression(u"Page size:\\s+960 x 540 pts"_s)), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(u"Title:\\s+Lumeranthe Preis-Monitoring\\n"_s)), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(u"Creator:\\s+Lumeranthe\\n"_s)), qPrintable(text));

    const QStringList titel{u"Preis-Monitoring"_s, u"Datenerfassung"_s, u"Markt- und Preisanalyse"_s,
                            u"Top Auffälligkeiten"_s};
    for (int seite = 1; seite <= 4; ++seite) {
      QByteArray roh;
      // First and last page are the same number, so the text belongs to a single slide and a title
      // on another slide cannot satisfy the check. The final "-" sends the text to standard
      // output.
      POPPLER(roh, u"pdftotext"_s, {u"-f"_s, QString::number(seite), u"-l"_s, QString::number(seite), pfad, u"-"_s});
      const QString inhalt = QString::fromUtf8(roh);
      QVERIFY2(inhalt.contains(titel[seite - 1]), qPrintable(inhalt));
      QVERIFY2(inhalt.contains(u"Stand 15.12.2026 · 12:00"_s), qPrintable(inhalt));
      if (seite == 1) {
        QVERIFY2(inhalt.contains(u"Keine dringenden Aufgaben"_s), qPrintable(inhalt));
        QVERIFY2(!inhalt.contains(u"vom Markt ab"_s), qPrintable(inhalt));  // no alert strip
      }
      if (seite == 2) QVERIFY2(inhalt.contains(u"Noch keine Quellen im Zeitraum geprüft."_s), qPrintable(inhalt));
      if (seite == 4) {
        QVERIFY2(inhalt.contains(u"Keine Auffälligkeiten im Zeitraum"_s), qPrintable(inhalt));
        QVERIFY2(inhalt.contains(u"Normal"_s), qPrintable(inhalt));
        QVERIFY2(inhalt.contains(u"Fälle auf dieser Seite"_s), qPrintable(inhalt));
        // The running number appears in the title only when the list of anomalies spreads over
        // several pages; an empty list takes one.
        QVERIFY2(!inhalt.contains(u" · 1/"_s), qPrintable(inhalt));
      }
    }

    // Rendered at 120 dpi a page is 1600 × 900 pixels: the top bar, the background and the
    // card surface lie where the slide frame puts them.
    QByteArray leer;
    // Given without a suffix: pdftoppm appends ".png" itself, and -singlefile keeps it from adding
    // a page number.
    const QString bild = ausgabe(u"seite1"_s);
    POPPLER(leer, u"pdftoppm"_s, {u"-r"_s, u"120"_s, u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pfad, bild});
    const QImage seite(bild + u".png"_s);
    QCOMPARE(seite.size(), QSize(1600, 900));
    // Compared exactly, without a tolerance, because the sampled points lie inside flat areas,
    // away from text and smoothed edges.
    QCOMPARE(seite.pixelColor(800, 3).name(), u"#2f6fdb"_s);
    QCOMPARE(seite.pixelColor(20, 120).name(), u"#f4f7fb"_s);
    QCOMPARE(seite.pixelColor(200, 225).name(), u"#ffffff"_s);  // inside the first box
    // Without the alert strip the chart row starts at 276.
    QCOMPARE(seite.pixelColor(800, 270).name(), u"#f4f7fb"_s);
    // The two samples lie six pixels above and below the edge at 276: 270 still shows the
    // background, 282 already the card.
    QCOMPARE(seite.pixelColor(800, 282).name(), u"#ffffff"_s);
  }

  void seiten_der_auffaelligkeiten_data() {
    QTest::addColumn<int>("artikel");
    QTest::addColumn<int>("seiten");
    QTest::addColumn<QStringList>("titel");
    // The line break after the title makes sure that no running number follows it when one page is
    // enough.
    QTest::newRow("elf_zeilen_eine_seite") << 11 << 4 << QStringList{u"Top Auffälligkeiten\n"_s};
    QTest::newRow("zwoelf_zeilen_zwei_seiten")
        << 12 << 5 << QStringList{u"Top Auffälligkeiten · 1/2"_s, u"Top Auffälligkeiten · 2/2"_s};
  }
  // Every article 30 % above its market: one critical row each, eleven to a page; only a page
  // of at most seven rows carries the per-page boxes.
  void seiten_der_auffaelligkeiten() {
    QFETCH(int, artikel);
    QFETCH(int, seiten);
    QFETCH(QStringList, titel);
    for (int i = 0; i < artikel; ++i) {
      // Two digits with a leading zero, N00 to N11, so every number has the same length.
      const QString nummer = u"N%1"_s.arg(i, 2, 10, QLatin1Char('0'));
      // An own price of 130 against 100 is 30 % above the market, past the 20 % named in the alert
      // strip. No readings are added, so there are no price events and each row comes from the
      // market comparison.
      quelle(db(), nummer, u"https://www.laden.de/"_s + nummer, 100.0, 130.0);
    }
    const QString pfad = bericht();
    QVERIFY(!pfad.isEmpty());
    QByteArray info;
    POPPLER(info, u"pdfinfo"_s, {pfad});
    QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(seiten))), info.constData());
    for (int i = 0; i < titel.size(); ++i) {
      // The list begins on page 4, after the three fixed slides, and each further title stands for
      // one more page.
      const QString seite = QString::number(4 + i);
      QByteArray roh;
      POPPLER(roh, u"pdftotext"_s, {u"-f"_s, seite, u"-l"_s, seite, pfad, u"-"_s});
      const QString inhalt = QString::fromUtf8(roh);
      QVERIFY2(inhalt.contains(titel[i]), qPrintable(inhalt));
      // With twelve articles the first page holds min(11, 12) = 11 rows and the second min(11, 12
      // - 11) = 1. Each row carries "Marktvergleich" once, which makes the word a row counter. The
      // boxes are thus missing on the first page and present on the second.
      const int zeilen = std::min(11, artikel - 11 * i);
      QCOMPARE(inhalt.count(u"Marktvergleich"_s), zeilen);
      QCOMPARE(inhalt.contains(u"Fälle auf dieser Seite"_s), zeilen <= 7);
    }
    QByteArray eins;
    POPPLER(eins, u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pfad, u"-"_s});
    QVERIFY2(QString::fromUtf8(eins).contains(u"%1 Produkte weichen mehr als 20 % vom Markt ab"_s.arg(artikel)),
             eins.constData());
  }

  // Two moved sources of one article count twice in the overview; the article's market row
  // does not come again after its events.
  void kennzahlen_und_zeilen() {
    Marktpositionsergebnis mp;
    // Four market cases: A is critical at 30 %, B is conspicuous but not critical at 15 %, C stays
    // below notice at 9.9 % and D has no comparison.
    mp.details = {detail(u"A"_s, 30.0), detail(u"B"_s, 15.0), detail(u"C"_s, 9.9), detail(u"D"_s, std::nullopt)};
    // The first event writes the article number as "a", the second as "A". Both have to find the
    // market entry of A, so the match ignores case. E has no market entry at all.
    const std::vector<Preisereignis> ev{ereignis(u"a"_s, u"www.laden.de"_s, 25.0),
                                        ereignis(u"A"_s, u"www.markt.de"_s, -25.0),
                                        ereignis(u"E"_s, u""_s, 5.0)};
    Zuverlaessigkeitsergebnis health;
    health.artikel = 8;
    health.ohne_pruefung = 2;
    // Movements count by size whatever their direction, so +25 and -25 are both critical while 5
    // is not. The total is 1 market case plus 2 movements = 3. Coverage is the share of articles
    // that were checked: (8 - 2) / 8 = 75 %.
    const auswertungen_pdf::Kennzahlen k = auswertungen_pdf::kennzahlen(mp, ev, health, 5);
    QCOMPARE(k.markt_kritisch, 1);
    QCOMPARE(k.bewegung_kritisch, 2);
    QCOMPARE(k.auffaellig, 3);
    QCOMPARE(k.abdeckung, 75.0);
    QCOMPARE(k.quote, 0.0);
    QCOMPARE(auswertungen::auffaellige(mp, ev).gesamt, 1 + 0);  // the tile counts the article once

    QStringList aus;
    // Joining the cells makes a row one string, so a mismatch shows up as readable text.
    for (const QStringList& z : auswertungen_pdf::auffaelligkeiten(mp, ev)) aus << z.join(u'|');
    // Events come first, followed by the market rows of articles without an event. Event rows fill
    // in the market price and deviation where the article has them, hence 10,00 € and +30.0 % for
    // both sources of A and dashes for E. B appears as a market row; C and D get none.
    const QStringList erwartet{
        u"Artikel a|www.laden.de|Einzelhandel|12,50 €|10,00 €|10,00 €|+25.0\u00a0%|+30.0\u00a0%|Kritisch"_s,
        u"Artikel A|www.markt.de|Einzelhandel|7,50 €|10,00 €|10,00 €|-25.0\u00a0%|+30.0\u00a0%|Kritisch"_s,
        u"Artikel E|—|Einzelhandel|10,50 €|10,00 €|—|+5.0\u00a0%|—|Beobachten"_s,
        u"Artikel B|Marktvergleich|—|12,00 €|—|10,00 €|—|+15.0\u00a0%|Warnung"_s,
    };
    QCOMPARE(aus, erwartet);

    // Without input there is still one row, a placeholder with all nine cells, so the table on the
    // slide is never without content.
    const std::vector<QStringList> leer = auswertungen_pdf::auffaelligkeiten({}, {});
    QCOMPARE(leer.size(), std::size_t(1));
    QCOMPARE(leer[0].join(u'|'), u"Keine Auffälligkeiten im Zeitraum|—|—|—|—|—|—|—|Normal"_s);
  }

  // The words are matched without regard to case, umlauts included, as "fehler" and "VERZÖGERT"
  // show. "Beobachten" takes the accent colour, not one of the three for error, warning and good.
  void statusfarbe_data() {
    QTest::addColumn<QString>("wort");
    QTest::addColumn<QString>("farbe");
    QTest::newRow("kritisch") << u"Kritisch"_s << u"fehler"_s;
    QTest::newRow("fehler_klein") << u"fehler"_s << u"fehler"_s;
    QTest::newRow("warnung") << u"Warnung"_s << u"warn"_s;
    QTest::newRow("verzoegert_gross") << u"VERZÖGERT"_s << u"warn"_s;
    QTest::newRow("ok") << u"OK"_s << u"gut"_s;
    QTest::newRow("normal") << u"Normal"_s << u"gut"_s;
    QTest::newRow("beobachten") << u"Beobachten"_s << u"akzent"_s;
    QTest::newRow("leer") << u""_s << u"akzent"_s;
  }
  void statusfarbe() {
    QFETCH(QString, wort);
    QFETCH(QString, farbe);
    QCOMPARE(auswertungen_pdf::statusfarbe(wort), farbe);
  }

  // The title is put into lower case, and each character that is neither letter nor digit becomes
  // an underscore; those at the ends are dropped. "  A & B 2 " turns into "a___b_2": blank,
  // ampersand and blank give three underscores, which are not merged. Letters of other scripts
  // stay. If nothing is left, "auswertung" takes the title's place.
  void dateibasis_data() {
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("basis");
    QTest::newRow("bindestrich") << u"Preis-Monitoring"_s << u"lumeranthe_preis_monitoring_2026-12-15"_s;
    QTest::newRow("umlaut_bleibt") << u"Preisänderungen"_s << u"lumeranthe_preisänderungen_2026-12-15"_s;
    QTest::newRow("raender_und_folgen") << u"  A & B 2 "_s << u"lumeranthe_a___b_2_2026-12-15"_s;
    QTest::newRow("andere_schrift") << u"Ценa/Ω"_s << u"lumeranthe_ценa_ω_2026-12-15"_s;
    QTest::newRow("nichts_bleibt") << u"— / —"_s << u"lumeranthe_auswertung_2026-12-15"_s;
    // Dots and slash become underscores at the start and fall away, so a title cannot lead the
    // file into another folder.
    QTest::newRow("pfadzeichen") << u"../x"_s << u"lumeranthe_x_2026-12-15"_s;
  }
  void dateibasis() {
    QFETCH(QString, titel);
    QFETCH(QString, basis);
    QCOMPARE(auswertungen_pdf::dateibasis(titel, QDate(2026, 12, 15)), basis);
  }

  // An article with two sources that both moved by 25 % and stand 30 % above the market.
  void bewegte_quellen_im_bericht() {
    // Both sources carry the number A, so they are one article with two shops.
    for (const QString& url : {u"https://www.laden.de/a"_s, u"https://www.markt.de/a"_s}) {
      const qint64 id = quelle(db(), u"A"_s, url, 100.0, 130.0);
      // From 80 to 100 is a rise of 20 / 80 = 25 %, and the own price of 130 stands 30 % above the
      // market price of 100. Each source thus yields a critical movement, but the article only one
      // market deviation.
      lesung(db(), id, 2, 80.0);
      lesung(db(), id, 1, 100.0);
    }
    // Names from the store are painted as they stand, never read as markup.
    db().con.ausfuehren(u"UPDATE artikel SET bezeichnung = ?"_s, {u"<b>Brot</b> & Co"_s});
    db().con.commit();
    const QString pfad = bericht();
    QVERIFY(!pfad.isEmpty());
    QByteArray eins, vier;
    POPPLER(eins, u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pfad, u"-"_s});
    const QString ueberblick = QString::fromUtf8(eins);
    // Movements are counted by source, deviations from the market by article: two here, one in the
    // next check.
    QVERIFY2(ueberblick.contains(u"2 kritische Bewegungen"_s), qPrintable(ueberblick));
    QVERIFY2(ueberblick.contains(u"1 Produkte weichen mehr als 20 % vom Markt ab"_s), qPrintable(ueberblick));
    QVERIFY2(ueberblick.contains(u"1 Artikel über der Marktmitte"_s), qPrintable(ueberblick));
    POPPLER(vier, u"pdftotext"_s, {u"-f"_s, u"4"_s, u"-l"_s, u"4"_s, pfad, u"-"_s});
    const QString top = QString::fromUtf8(vier);
    // The no-break space before "%" reads back as a blank.
    QCOMPARE(top.count(QRegularExpression(u"\\+25\\.0\\s%"_s)), 2);
    // Both event rows repeat the article's market deviation. A separate market row would bring the
    // count to three and print "Marktvergleich".
    QCOMPARE(top.count(QRegularExpression(u"\\+30\\.0\\s%"_s)), 2);
    QVERIFY2(!top.contains(u"Marktvergleich"_s), qPrintable(top));
    // Once in each row, tags included; had the name been read as markup, the tags would be missing
    // from the text.
    QCOMPARE(top.count(u"<b>Brot</b> & Co"_s), 2);
  }

  // Value labels show whole and stand clear of their bars, however wide the platform's
  // substitute for the slide font draws them: rendered, each label's ink is as wide as its text
  // (a box too narrow cut "+219.6 %" to "!19.6 %"), and no pixel of a bar or its track lies
  // under it.
  void beschriftungen_neben_den_balken() {
    // Against the market price of 100 these own prices give +219.6 %, +59.8 %, 0 % and -20 %. The
    // slide sorts by size regardless of sign, so D comes before C in the labels expected below.
    const std::pair<const char*, double> artikel[] = {{"A", 319.6}, {"B", 159.8}, {"C", 100.0}, {"D", 80.0}};
    for (const auto& [nummer, eigener_preis] : artikel) {
      const qint64 id = quelle(db(), QString::fromLatin1(nummer), u"https://www.laden.de/"_s + QLatin1String(nummer),
                               100.0, eigener_preis);
      // One recent reading for each source makes the coverage 100 %, the figure measured on the
      // second slide. A single reading shows no price change.
      lesung(db(), id, 1, 100.0);
    }
    const QString pfad = bericht();
    QVERIFY(!pfad.isEmpty());
    QByteArray aus;
    const QString bild = ausgabe(u"seite"_s);
    POPPLER(aus, u"pdftoppm"_s, {u"-r"_s, u"120"_s, u"-png"_s, u"-f"_s, u"2"_s, u"-l"_s, u"3"_s, pfad, bild});
    // Two pages are rendered here, so pdftoppm adds the page number to the name: "-2.png" and
    // "-3.png".
    const QImage erfassung(bild + u"-2.png"_s), analyse(bild + u"-3.png"_s);
    QCOMPARE(analyse.size(), QSize(1600, 900));
    const QColor schrift(u"#1c2430"_s);
    // The text's width at the slide's 120 dpi in the font the report asks for (or its substitute).
    QImage messflaeche(1, 1, QImage::Format_ARGB32);
    // 120 dpi in dots per metre: 120 / 0.0254 ≈ 4724. The font metrics turn point sizes into
    // pixels with this value, so measured widths compare directly with the rendered page; 12
    // points come to 20 pixels.
    messflaeche.setDotsPerMeterX(4724);
    messflaeche.setDotsPerMeterY(4724);
    // Measures with whatever font the platform puts in place of the named one, so the expected
    // width grows and shrinks along with the drawn label.
    const auto breite = [&messflaeche](const QString& text, double punkte) {
      QFont f(u"Segoe UI"_s);
      f.setPointSizeF(punkte);
      f.setWeight(QFont::DemiBold);
      f.setStyleStrategy(QFont::PreferNoShaping);
      return QFontMetricsF(f, &messflaeche).horizontalAdvance(text);
    };

    // Coverage 100.0 %: the figure whole, right of its bar.
    const auto zahl = spalten_mit(erfassung, schrift, 1200, 276, 308, 60);
    QVERIFY(zahl);
    // Both columns belong to the label, hence the + 1. The advance width includes the blank space
    // beside the outer characters, which leaves no ink; six pixels allow for that, while a cut-off
    // character would cost more.
    QVERIFY2(zahl->second - zahl->first + 1 >= breite(u"100,0 %"_s, 12) - 6,
             qPrintable(u"Abdeckung %1 bis %2"_s.arg(zahl->first).arg(zahl->second)));
    QVERIFY2(frei_von(erfassung, {QColor(u"#2f6fdb"_s), QColor(u"#e4eaf2"_s)}, zahl->first - 2, zahl->second, 276, 308),
             qPrintable(u"Abdeckung ab x = %1"_s.arg(zahl->first)));

    // Largest deviations: +219.6 %, +59.8 %, -20.0 % and +0.0 %, each whole, right of its bar.
    const QString nb(QChar(0x00A0));
    // In the order of the rows on the slide, largest deviation first. The blank before the percent
    // sign is the no-break one, so that the measured text is the drawn text.
    const QStringList beschriftungen{u"+219.6"_s + nb + u'%', u"+59.8"_s + nb + u'%', u"-20.0"_s + nb + u'%',
                                     u"+0.0"_s + nb + u'%'};
    const std::vector<QColor> balken{QColor(u"#c0392b"_s), QColor(u"#1a7f4b"_s), QColor(u"#b7791f"_s),
                                     QColor(u"#e6ebf2"_s)};
    for (int i = 0; i < 4; ++i) {
      // Rows are 56 pixels apart and the band is 20 high: the first covers 190 to 209, the fourth
      // 358 to 377.
      const int oben = 190 + i * 56, unten = oben + 20;
      const auto text = spalten_mit(analyse, schrift, 1262, oben, unten, 60);
      QVERIFY2(text, qPrintable(u"Zeile %1 ohne Beschriftung"_s.arg(i)));
      // The label also has to end before the right side of the card, since a wide substitute font
      // could push it out.
      QVERIFY2(text->second <= 1530, qPrintable(u"Zeile %1 endet bei x = %2"_s.arg(i).arg(text->second)));
      QVERIFY2(text->second - text->first + 1 >= breite(beschriftungen[i], 9) - 6,
               qPrintable(u"Zeile %1: %2 bis %3"_s.arg(i).arg(text->first).arg(text->second)));
      QVERIFY2(frei_von(analyse, balken, text->first - 2, text->second, oben, unten),
               qPrintable(u"Zeile %1: Balken unter der Beschriftung ab x = %2"_s.arg(i).arg(text->first)));
      // The bar itself is still there, left of its label.
      QVERIFY(!frei_von(analyse, balken, 1270, text->first - 4, oben, unten));
    }
  }

  // The button asks for a file with the proposed name and reports the result; a failed save
  // names its reason and leaves a file that was there as it was.
  void als_pdf_data() {
    QTest::addColumn<QString>("ziel");  // "ordner", "fehlt" (no folder), "voll" (a full disk)
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("gespeichert") << u"ordner"_s << u"Gespeichert"_s << u"Die PDF-Datei wurde gespeichert."_s;
    QTest::newRow("ordner_fehlt") << u"fehlt"_s << u"Fehler"_s << u"Die PDF-Datei konnte nicht gespeichert werden."_s;
    QTest::newRow("datentraeger_voll") << u"voll"_s << u"Fehler"_s
                                       << u"Die PDF-Datei konnte nicht gespeichert werden."_s;
  }
  void als_pdf() {
    QFETCH(QString, ziel);
    QFETCH(QString, titel);
    QFETCH(QString, meldung);
    // Filled for the full disk only, and kept until the end of the test because the window writes
    // to it and the old file is read back from it.
    std::optional<KleinerDatentraeger> platte;
    if (ziel == u"voll"_s) {
      platte.emplace(256);
      if (!platte->bereit()) QSKIP("needs root to mount a small tmpfs");
    }
    // ausgabe() creates its folder, whereas "fehlt" is never created, so saving there has to fail.
    QString pfad = ziel == u"ordner"_s ? ausgabe(DATEI) : _ordner->wurzel() + u"/fehlt/"_s + DATEI;
    const QByteArray alt = "%PDF-1.4 der vorige Bericht";
    if (ziel == u"voll"_s) {
      pfad = platte->pfad() + u"/"_s + DATEI;
      QFile datei(pfad);
      // The earlier report has to be written and closed before the disk is filled up; afterwards
      // there would be no room for it.
      QVERIFY(datei.open(QIODevice::WriteOnly) && datei.write(alt) == alt.size());
      datei.close();
      QVERIFY(platte->auffuellen());
    }
    AuswertungenFenster fenster(db());
    const bool gespeichert = ziel == u"ordner"_s;
    // Both answers are queued before the click, because the dialogs open and wait inside it: first
    // the file choice, then the message with the result. The kind of message depends on the
    // outcome, information or warning.
    _antworter->datei(pfad, Art::datei_speichern, u"Als PDF speichern"_s)
        .knopf(QMessageBox::Ok, gespeichert ? Art::information : Art::warnung, titel);
    QVERIFY(fenster.btn_pdf->isEnabled());
    fenster.btn_pdf->click();
    // Checked before the requests are read by index, so a different sequence of dialogs is
    // reported by name.
    QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
    QCOMPARE(_antworter->anfragen()[0].vorgabe, DATEI);
    QCOMPARE(_antworter->anfragen()[0].filter, u"PDF-Datei (*.pdf)"_s);
    const QString text = _antworter->anfragen()[1].text;
    // The message has its headline before the first blank line and the reason after it.
    QCOMPARE(text.section(u"\n\n"_s, 0, 0), meldung);
    if (ziel == u"voll"_s) {
      QCOMPARE(text.section(u"\n\n"_s, 1), u"Der Datenträger ist voll."_s);
      QFile datei(pfad);
      QVERIFY(datei.open(QIODevice::ReadOnly));
      QCOMPARE(datei.readAll(), alt);
    } else {
      // A file that does not exist has size 0, so one comparison covers both cases: content after
      // a save, nothing after a failure.
      QCOMPARE(QFileInfo(pfad).size() > 0, gespeichert);
    }
  }

  // The report reaches the loopback server as a PDF attachment under its own name, and the
  // private temporary folder is gone afterwards.
  void per_mail() {
    SmtpTestserver server;
    QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
    mail_einstellungen(db(), server.port());
    // A file planted under the attachment's name in the shared folder is neither read nor
    // overwritten nor removed.
    const QString fremd = _ordner->tmp() + u"/"_s + DATEI;
    {
      QFile datei(fremd);
      QVERIFY(datei.open(QIODevice::WriteOnly));
      datei.write("fremd");
    }
    AuswertungenFenster fenster(db());
    // Index 0 picks the first button, "Jetzt per E-Mail senden"; the order of the buttons is
    // checked below.
    _antworter->index(0, Art::frage, u"PDF-Bericht per E-Mail senden?"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Gesendet"_s);
    QVERIFY(fenster.btn_mail->isEnabled());
    fenster.btn_mail->click();
    QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
    // The setting separates the addresses with a semicolon, the question shows them with a comma.
    QCOMPARE(_antworter->anfragen()[0].zusatz, u"Empfänger: a@laden.test, b@laden.test"_s);
    QCOMPARE(_antworter->anfragen()[0].knoepfe, (QStringList{u"Jetzt per E-Mail senden"_s, u"Abbrechen"_s}));
    QCOMPARE(_antworter->anfragen()[1].text, u"Die Auswertung wurde an 2 Empfänger gesendet."_s);
    // The wait has to come first, since the next line dereferences the message without asking
    // whether it exists.
    QVERIFY(server.warten_auf(1));
    const QJsonObject n = *server.nachricht(1);
    QCOMPARE(n[u"subject"_s].toString(), u"Lumeranthe – Preis-Monitoring"_s);
    QVERIFY2(n[u"text"_s].toString().contains(u"Die Lumeranthe-Auswertung Preis-Monitoring ist angehängt."_s),
             qPrintable(n[u"text"_s].toString()));
    const QJsonArray anhaenge = n[u"anhaenge"_s].toArray();
    QCOMPARE(anhaenge.size(), 1);
    const QJsonObject anhang = anhaenge[0].toObject();
    QCOMPARE(anhang[u"dateiname"_s].toString(), DATEI);
    QCOMPARE(anhang[u"typ"_s].toString(), u"application/pdf"_s);
    const QByteArray pdf = server.anhang(anhang);
    QVERIFY(pdf.startsWith("%PDF"));
    // The test server's own folder lies in the same place and is left out of the list. What
    // remains has to be the planted file alone.
    QCOMPARE(temporaeres(server.ordner()), QStringList{DATEI});
    QFile geplant(fremd);
    QVERIFY(geplant.open(QIODevice::ReadOnly));
    QCOMPARE(geplant.readAll(), QByteArray("fremd"));

    const QString kopie = ausgabe(u"anhang.pdf"_s);
    QFile datei(kopie);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(pdf);
    // Closing writes out the buffered bytes; pdfinfo opens the copy by its path and would
    // otherwise see an incomplete file.
    datei.close();
    QByteArray info;
    POPPLER(info, u"pdfinfo"_s, {kopie});
    QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression(u"Pages:\\s+4\\n"_s)), info.constData());
  }

  void per_mail_fehlgeschlagen_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung_enthaelt");
    QTest::newRow("port_keine_zahl") << u"port"_s << u""_s;
    QTest::newRow("kennwort_nicht_lesbar") << u"kennwort"_s << u""_s;
    QTest::newRow("server_antwortet_nicht") << u"server"_s << u""_s;
    QTest::newRow("port_passt_nicht") << u"465"_s << u"Port 465 benötigt SSL/TLS."_s;
  }
  // Whether reading the settings or sending fails, the user sees "Versand fehlgeschlagen"
  // once, and no file stays behind.
  void per_mail_fehlgeschlagen() {
    QFETCH(QString, fall);
    QFETCH(QString, meldung_enthaelt);
    // A port nobody listens on: a free one, taken and given back.
    int frei = 0;
    {
      SmtpTestserver kurz;
      QVERIFY2(kurz.laeuft(), qPrintable(kurz.fehler()));
      // The server ends with this block and releases the port; only the number is kept.
      frei = kurz.port();
    }
    mail_einstellungen(db(), frei);
    // Each case spoils one setting after the working ones were stored; in the other order
    // mail_einstellungen() would overwrite it.
    if (fall == u"port"_s) db().einstellung_setzen(u"mail_port"_s, u"zwei"_s);
    // The port goes with encryption from the start, while the settings still say "keine"; that
    // contradiction is what the expected message names.
    if (fall == u"465"_s) db().einstellung_setzen(u"mail_port"_s, u"465"_s);
    if (fall == u"kennwort"_s) {
      const QString daten = _ordner->appdata() + u"/Lumeranthe"_s;
      QDir().mkpath(daten);
      QFile datei(daten + u"/"_s + QString::fromLatin1(benachrichtigungen::PASSWORTDATEI));
      QVERIFY(datei.open(QIODevice::WriteOnly));
      // Plain text where the program expects a protected password, so reading the settings fails
      // before anything is sent.
      datei.write("kein geschuetztes Kennwort");
    }
    AuswertungenFenster fenster(db());
    // With a bad port number or password the settings cannot be read and the question does not
    // appear. In the other two cases they can be read, so the user is asked first and the sending
    // fails afterwards.
    const bool liest = fall == u"server"_s || fall == u"465"_s;
    if (liest) _antworter->index(0, Art::frage, u"PDF-Bericht per E-Mail senden?"_s);
    _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Versand fehlgeschlagen"_s);
    fenster.btn_mail->click();
    QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
    // The failure message is the first or the second request depending on the case, but the last
    // one in both.
    const QString text = _antworter->anfragen().last().text;
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.contains(meldung_enthaelt), qPrintable(text));
    QCOMPARE(temporaeres(), QStringList());
  }

  // Without recipients the command offers the settings and writes nothing.
  void per_mail_nicht_eingerichtet_data() {
    // The button's position in the dialog: 0 opens the settings, 1 cancels. The second column
    // lists the tabs the window then asks for.
    QTest::addColumn<int>("knopf");
    QTest::addColumn<QStringList>("aufrufe");
    QTest::newRow("einrichten") << 0 << QStringList{u"automatik"_s};
    QTest::newRow("abbrechen") << 1 << QStringList();
  }
  void per_mail_nicht_eingerichtet() {
    QFETCH(int, knopf);
    QFETCH(QStringList, aufrufe);
    mail_einstellungen(db(), 2525);
    // Only a separator and blanks: the setting is not empty, yet it yields no recipient.
    db().einstellung_setzen(u"mail_empfaenger"_s, u" ; "_s);
    // Declared before the window, whose callback holds a reference to it, so it outlives the
    // window. A call without a tab would appear as "-" and fail the comparison.
    QStringList gerufen;
    AuswertungenFenster fenster(db(), false, nullptr, {},
                                [&gerufen](const std::optional<QString>& reiter) { gerufen << reiter.value_or(u"-"_s); });
    _antworter->index(knopf, Art::information, u"E-Mail nicht eingerichtet"_s);
    fenster.btn_mail->click();
    QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u'\n')));
    QCOMPARE(_antworter->anfragen()[0].knoepfe, (QStringList{u"E-Mail einrichten …"_s, u"Abbrechen"_s}));
    QCOMPARE(gerufen, aufrufe);
    QCOMPARE(temporaeres(), QStringList());
  }
};

// Starts a QApplication, which the windows need. The include after it brings in the generated
// meta-object code, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAuswertungenPdf)
#include "test_auswertungen_pdf.moc"

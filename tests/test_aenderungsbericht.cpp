/*
 * Drives the price change report dialog against a real store filled with hand-dated readings, and
 * compares what its table, figures, filters and open button show. A test writes sources and
 * readings first and builds the dialog afterwards, because the dialog fills its table on
 * construction; later refreshes come from changing a filter. Dates count back from one fixed
 * clock, so periods and printed times come out the same on any day. Folder, store, scripted
 * message box answers and clock are set up anew before each test row and taken down after it.
 */
#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <memory>

#include "aenderungsbericht.h"
#include "db.h"
#include "mainwindow.h"
#include "programm.h"
#include "sprache.h"
#include "theme.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// The dialog's periods are measured against this moment too, since init sets the program's clock
// to it. A reading one day back is therefore printed as 09.03.2026 12:00.
const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// Tests fill this by position, as in {number, url, area, profile}, so a new field belongs at the
// end. An empty area or profile stands for a source that has none, and a missing last value means
// not important.
struct Quellwerte {
  QString nummer;
  QString url;
  QString bereich;
  QString profil;
  bool wichtig = false;
};

// Stores one active source and returns its row id, which the readings need as their foreign key.
// The title is built from the number: A-1 becomes "Artikel A-1".
qint64 quelle(Datenbank& db, const Quellwerte& w) {
  db.con.ausfuehren(
      u"INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, browserprofil, wichtig, aktiv) "
      "VALUES (?, ?, ?, ?, ?, ?, 1)"_s,
      {w.nummer, u"Artikel "_s + w.nummer, w.bereich, w.url, w.profil, w.wichtig ? 1 : 0});
  // Read directly after the insert, before another insert on this connection could replace it.
  const qint64 id = db.con.letzte_id();
  // Closes the write, so that a later check for an open transaction sees what the dialog did and
  // not this setup.
  db.con.commit();
  return id;
}

// One successful reading `tage` days before the clock.
void lesung(Datenbank& db, qint64 id, double tage, double preis) {
  // The offset is worked out in seconds, so fractions of a day are possible: 2 days give -172800
  // seconds, half a day gives -43200.
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, 'ok')"_s,
                    {id, zeit::stempel(UHR.addSecs(qint64(-tage * 86400))), preis});
  db.con.commit();
}

// A source whose price moved from `vorher` (two days ago) to `jetzt` (one day ago).
qint64 aenderung(Datenbank& db, const Quellwerte& w, double vorher, double jetzt) {
  // Two readings are needed because a change exists only against an earlier price. It is dated by
  // the second one, and both lie inside the dialog's default period of 30 days.
  const qint64 id = quelle(db, w);
  lesung(db, id, 2, vorher);
  lesung(db, id, 1, jetzt);
  return id;
}

// Reads one column from top to bottom. A cell without an item yields "(leer)", so a gap shows up
// as a difference in the comparison instead of a null access.
QStringList spalte(const QTableWidget* tabelle, int nummer) {
  QStringList texte;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
    texte << (tabelle->item(zeile, nummer) ? tabelle->item(zeile, nummer)->text() : u"(leer)"_s);
  return texte;
}

// Reads one row from left to right. Each cell must hold an item here, so callers check the row
// count first.
QStringList zeile(const QTableWidget* tabelle, int nummer) {
  QStringList texte;
  for (int s = 0; s < tabelle->columnCount(); ++s) texte << tabelle->item(nummer, s)->text();
  return texte;
}

QStringList kennzahlen(const AenderungsberichtDialog& dialog) {
  QStringList texte;
  // The order is part of the result, as tests compare against a list of total, risen, fallen and
  // largest change.
  for (const char* schluessel : {"gesamt", "hoeher", "niedriger", "groesste"})
    texte << dialog.karten.at(QString::fromLatin1(schluessel))->text();
  return texte;
}

// Selects by the item's stored value and not by its label. The dialog refreshes inside
// setCurrentIndex, so the table can be checked on the next line. Choosing the entry that is
// already current emits no change and causes no refresh.
void waehlen(QComboBox* feld, const QVariant& wert) {
  const int stelle = feld->findData(wert);
  // A missing value gives -1, which would clear the selection. The macro leaves this helper only:
  // the test is marked as failed, but the caller runs on.
  QVERIFY2(stelle >= 0, qPrintable(wert.toString()));
  feld->setCurrentIndex(stelle);
}

struct Aufruf {
  QString profil;
  QString adresse;
};

}  // namespace

// Qt Test calls the private slots, pairing each function with the one of the same name ending in
// _data. With init and cleanup around each row, no row sees another's sources.
class TestAenderungsbericht : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder, so on destruction the store is closed before the folder holding its
  // file goes away.
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<SkriptAntworter> _antworter;
  // Valid only while _db is set; vom_hauptfenster gives the store up for a time.
  Datenbank& db() { return *_db; }

 private slots:
  void initTestCase() {
    // The expected labels and messages are German. This runs before the first init, so language
    // and application name are settled before a store is opened.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    // The folder comes first because the store is opened without a path and has to find the test's
    // location.
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    _antworter = std::make_unique<SkriptAntworter>();
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    // Takes away the opener that oeffnen_im_browser installs; it refers to a local list that no
    // longer exists at this point.
    desktop::_oeffner_setzen({});
    zeit::uhr_freigeben();
    // A scripted answer that was not used means an expected message box did not appear, which
    // fails the test.
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
    _db.reset();
    _ordner.reset();
  }

  // A stamp with "T" or a blank between date and time is rewritten with two blanks and without
  // seconds. Anything that is no valid moment comes back unchanged, so odd stored values stay
  // visible.
  void formate_data() {
    QTest::addColumn<QString>("gespeichert");
    QTest::addColumn<QString>("zeitpunkt");
    QTest::newRow("ISO") << u"2026-03-01T14:05:09"_s << u"01.03.2026  14:05"_s;
    QTest::newRow("mit Leerzeichen") << u"2026-12-31 09:07:00"_s << u"31.12.2026  09:07"_s;
    QTest::newRow("kein Zeitpunkt") << u"gestern abend"_s << u"gestern abend"_s;
    // The pattern fits but 30 February does not exist, so the text must pass through and not roll
    // over to March.
    QTest::newRow("unmögliches Datum") << u"2026-02-30T10:00:00"_s << u"2026-02-30T10:00:00"_s;
    QTest::newRow("leer") << QString() << QString();
  }
  void formate() {
    QFETCH(QString, gespeichert);
    QTEST(aenderungsbericht::zeitpunkt_text(gespeichert), "zeitpunkt");
  }

  // Percentages carry one decimal and a point even in German, unlike the prices in the table,
  // which use a comma.
  void prozente_data() {
    QTest::addColumn<double>("wert");
    QTest::addColumn<bool>("vorzeichen");
    QTest::addColumn<QString>("text");
    QTest::newRow("steigt") << 12.5 << true << u"+12.5 %"_s;
    QTest::newRow("fällt") << -3.0 << true << u"-3.0 %"_s;
    // 0.25 is exact in binary and thus a true tie between 0.2 and 0.3. It goes to the even digit,
    // 0.2, where rounding half up would give 0.3.
    QTest::newRow("Hälfte zur geraden Ziffer") << 0.25 << true << u"+0.2 %"_s;
    QTest::newRow("ohne Vorzeichen") << 12.5 << false << u"12.5 %"_s;
    // The sign follows the rounded value: -0.04 becomes 0.0, which is shown with a plus and not as
    // "-0.0".
    QTest::newRow("auf null gerundet") << -0.04 << true << u"+0.0 %"_s;
    QTest::newRow("auf null gerundet, ohne Vorzeichen") << -0.04 << false << u"0.0 %"_s;
    QTest::newRow("groß, ohne Tausender") << 1234.56 << false << u"1234.6 %"_s;
  }
  void prozente() {
    QFETCH(double, wert);
    QFETCH(bool, vorzeichen);
    QTEST(aenderungsbericht::prozent_text(wert, vorzeichen), "text");
  }

  // The dialog's frame: filters with their items and start values, an empty figure row.
  void aufbau() {
    // Sources without readings are enough here, since area and shop filters take their entries
    // from the sources and not from price changes.
    quelle(db(), {u"A-1"_s, u"https://a.test/p"_s, u"Getränke"_s, {}});
    quelle(db(), {u"B-2"_s, u"https://www.b.test/q"_s, u"Backwaren"_s, u"Filiale"_s});
    QVERIFY(db().profil_anlegen(u"Filiale"_s).first);
    AenderungsberichtDialog dialog(db());
    QCOMPARE(dialog.windowTitle(), u"Preisänderungen"_s);
    QCOMPARE(dialog.size(), QSize(1180, 700));
    QStringList zeitraeume;
    QList<int> tage;
    for (int i = 0; i < dialog.zeitraum->count(); ++i) {
      zeitraeume << dialog.zeitraum->itemText(i);
      tage << dialog.zeitraum->itemData(i).toInt();
    }
    QCOMPARE(zeitraeume, (QStringList{u"7 Tage"_s, u"30 Tage"_s, u"90 Tage"_s, u"12 Monate"_s, u"Gesamter Verlauf"_s}));
    // The stored value is the length in days, and 0 stands for no limit.
    QCOMPARE(tage, (QList<int>{7, 30, 90, 365, 0}));
    QCOMPARE(dialog.zeitraum->currentText(), u"30 Tage"_s);
    QCOMPARE(dialog.bereich->currentText(), u"Alle Bereiche"_s);
    // Index 0 is the entry for all areas, then the areas follow in alphabetical order: Backwaren
    // at 1, Getränke at 2, although Getränke was stored first.
    QCOMPARE(dialog.bereich->itemData(2).toString(), u"Getränke"_s);
    QCOMPARE(dialog.haendler->currentText(), u"Alle Händler"_s);
    QVERIFY(dialog.haendler->findData(u"b.test"_s) > 0);
    QCOMPARE(dialog.profil->currentText(), u"Alle Profile"_s);
    QVERIFY(dialog.profil->findData(u"Standard"_s) > 0);
    QVERIFY(dialog.profil->findData(u"Filiale"_s) > 0);
    QCOMPARE(dialog.tabelle->columnCount(), 9);
    QCOMPARE(dialog.tabelle->horizontalHeaderItem(aenderungsbericht::PROZENT)->text(), u"Änderung %"_s);
  }

  // No change in the period: empty table, 0, 0, 0 and "—", nothing to open; the whole
  // history lists every change since each source's first reading.
  void ohne_aenderung_und_gesamter_verlauf() {
    // These readings hold two changes: 10 to 12 at 400 days (+20.0 %) and 12 to 11 at 35 days
    // (-8.3 %). Both lie outside the default 30 days, so the dialog starts empty.
    const qint64 id = quelle(db(), {u"A-1"_s, u"https://a.test/p"_s, u"Getränke"_s, {}});
    lesung(db(), id, 500, 10.0);
    lesung(db(), id, 400, 12.0);
    lesung(db(), id, 40, 12.0);  // equal price: no change
    lesung(db(), id, 35, 11.0);
    AenderungsberichtDialog dialog(db());
    QCOMPARE(dialog.tabelle->rowCount(), 0);
    QCOMPARE(kennzahlen(dialog), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"—"_s}));
    QVERIFY(!dialog.btn_oeffnen->isEnabled());
    QVERIFY(dialog._daten.empty());

    waehlen(dialog.zeitraum, 90);
    QCOMPARE(spalte(dialog.tabelle, aenderungsbericht::PROZENT), (QStringList{u"-8.3 %"_s}));
    // The older change is 400 days back and still outside 365, so the count stays at one.
    waehlen(dialog.zeitraum, 365);
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    waehlen(dialog.zeitraum, 0);
    // Sorted by size without regard to sign, largest first, so 20.0 comes before 8.3. The figure
    // for the largest change is printed without a sign.
    QCOMPARE(spalte(dialog.tabelle, aenderungsbericht::PROZENT), (QStringList{u"+20.0 %"_s, u"-8.3 %"_s}));
    QCOMPARE(kennzahlen(dialog), (QStringList{u"2"_s, u"1"_s, u"1"_s, u"20.0 %"_s}));
    QVERIFY(dialog.btn_oeffnen->isEnabled());
    // Filling the table selects the first row, which gives the open button something to act on at
    // once.
    QCOMPARE(dialog.tabelle->currentRow(), 0);
  }

  void plus_minus_data() {
    QTest::addColumn<bool>("dunkel");
    QTest::newRow("hell") << false;
    QTest::newRow("dunkel") << true;
  }
  // −3 % and +3 % tie on size and go by own number; each count in its colour; every cell.
  void plus_minus() {
    QFETCH(bool, dunkel);
    const Farben& farben = theme::palette(dunkel);
    // B-2 is stored first, so its place in row 1 shows that the tie is settled by number and not
    // by insertion. 1200 to 1236 is +3 %, 100 to 97 is -3 %.
    aenderung(db(), {u"B-2"_s, u"https://b.test/teuer"_s, {}, {}, true}, 1200.0, 1236.0);
    aenderung(db(), {u"A-1"_s, u"https://a.test/billig"_s, u"Getränke"_s, {}}, 100.0, 97.0);
    AenderungsberichtDialog dialog(db(), dunkel);
    // Compares addresses, not colours: the palette function has to hand out the same object on
    // each call for a theme.
    QCOMPARE(&dialog.farben, &farben);
    QCOMPARE(dialog.tabelle->rowCount(), 2);
    QCOMPARE(zeile(dialog.tabelle, 0),
             (QStringList{u"09.03.2026  12:00"_s, u"A-1"_s, u"Artikel A-1"_s, u"Getränke"_s, u"a.test"_s, u"100,00"_s,
                          u"97,00"_s, u"-3.0 %"_s, u"Nein"_s}));
    QCOMPARE(zeile(dialog.tabelle, 1),
             (QStringList{u"09.03.2026  12:00"_s, u"B-2"_s, u"Artikel B-2"_s, u"—"_s, u"b.test"_s, u"1.200,00"_s,
                          u"1.236,00"_s, u"+3.0 %"_s, u"Ja"_s}));
    // The data list must stay in step with the rows, because a row index is also used to find the
    // source to open.
    QCOMPARE(dialog._daten[1].eigene_nummer, u"B-2"_s);
    QCOMPARE(kennzahlen(dialog), (QStringList{u"2"_s, u"1"_s, u"1"_s, u"3.0 %"_s}));
    // A rise takes the error colour and a fall the good one, in the figures and in the percentage
    // column alike.
    QVERIFY(dialog.karten.at(u"hoeher"_s)->styleSheet().contains(farben.fehler));
    QVERIFY(dialog.karten.at(u"niedriger"_s)->styleSheet().contains(farben.gut));
    QCOMPARE(dialog.tabelle->item(0, aenderungsbericht::PROZENT)->foreground().color(), QColor(farben.gut));
    QCOMPARE(dialog.tabelle->item(1, aenderungsbericht::PROZENT)->foreground().color(), QColor(farben.fehler));
    for (int s : {aenderungsbericht::VORHER, aenderungsbericht::JETZT, aenderungsbericht::PROZENT})
      QCOMPARE(dialog.tabelle->item(0, s)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(dialog.tabelle->item(1, aenderungsbericht::HAENDLER)->toolTip(),
             u"Doppelklick öffnet diese Produktseite:\nhttps://b.test/teuer"_s);

    // Only falling prices: the rising count is 0 in the normal text colour.
    waehlen(dialog.bereich, u"Getränke"_s);
    QCOMPARE(kennzahlen(dialog), (QStringList{u"1"_s, u"0"_s, u"1"_s, u"3.0 %"_s}));
    QVERIFY(dialog.karten.at(u"hoeher"_s)->styleSheet().contains(farben.schrift));
    QVERIFY(!dialog.karten.at(u"hoeher"_s)->styleSheet().contains(farben.fehler));
  }

  // An address with markup is shown as written: the tooltip is plain text or escaped, so nothing loads.
  void tooltip_mit_markup() {
    aenderung(db(), {u"A-1"_s, u"https://a.test/p?<img src=file:///x.png>"_s, {}, {}}, 10.0, 11.0);
    AenderungsberichtDialog dialog(db());
    const QString tipp = dialog.tabelle->item(0, aenderungsbericht::HAENDLER)->toolTip();
    // Qt decides from the text itself whether a tooltip is drawn as rich text, so either result is
    // accepted: plain text must match exactly, rich text must not contain the raw tag.
    if (Qt::mightBeRichText(tipp))
      QVERIFY2(!tipp.contains(u"<img"_s), qPrintable(tipp));
    else
      QCOMPARE(tipp, u"Doppelklick öffnet diese Produktseite:\nhttps://a.test/p?<img src=file:///x.png>"_s);
  }

  // An empty value leaves that filter on its entry for all. The expected numbers are in table
  // order, which follows the size of the change.
  void filter_data() {
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QString>("haendler");
    QTest::addColumn<QString>("profil");
    QTest::addColumn<QStringList>("nummern");
    QTest::newRow("alle") << QString() << QString() << QString() << QStringList{u"A-1"_s, u"B-2"_s, u"C-3"_s};
    QTest::newRow("Bereich") << u"Getränke"_s << QString() << QString() << QStringList{u"A-1"_s, u"C-3"_s};
    QTest::newRow("Händler") << QString() << u"b.test"_s << QString() << QStringList{u"B-2"_s, u"C-3"_s};
    // A-1 is stored without a profile and is found under Standard.
    QTest::newRow("Profil ohne Angabe ist Standard")
        << QString() << QString() << u"Standard"_s << QStringList{u"A-1"_s};
    QTest::newRow("Profil") << QString() << QString() << u"Filiale"_s << QStringList{u"B-2"_s, u"C-3"_s};
    QTest::newRow("zusammen") << u"Getränke"_s << u"b.test"_s << u"Filiale"_s << QStringList{u"C-3"_s};
    // Both values occur in the sources, but not in the same one. They have to exist as entries, or
    // waehlen would fail before the filter is tested.
    QTest::newRow("nichts passt") << u"Backwaren"_s << u"a.test"_s << QString() << QStringList{};
  }
  void filter() {
    QFETCH(QString, bereich);
    QFETCH(QString, haendler);
    QFETCH(QString, profil);
    QVERIFY(db().profil_anlegen(u"Filiale"_s).first);
    // The changes of 30, 20 and 10 percent fix the order A-1, B-2, C-3.
    aenderung(db(), {u"A-1"_s, u"https://www.a.test/1"_s, u"Getränke"_s, {}}, 10.0, 13.0);
    aenderung(db(), {u"B-2"_s, u"https://b.test/2"_s, u"Backwaren"_s, u"Filiale"_s}, 10.0, 12.0);
    aenderung(db(), {u"C-3"_s, u"https://b.test/3"_s, u"Getränke"_s, u"Filiale"_s}, 10.0, 11.0);
    AenderungsberichtDialog dialog(db());
    // The filters are set one after another and narrow each other; a source must pass all that are
    // set.
    if (!bereich.isEmpty()) waehlen(dialog.bereich, bereich);
    if (!haendler.isEmpty()) waehlen(dialog.haendler, haendler);
    if (!profil.isEmpty()) waehlen(dialog.profil, profil);
    QTEST(spalte(dialog.tabelle, aenderungsbericht::NUMMER), "nummern");
    QCOMPARE(int(dialog._daten.size()), dialog.tabelle->rowCount());
    QCOMPARE(dialog.karten.at(u"gesamt"_s)->text(), QString::number(dialog.tabelle->rowCount()));
    QCOMPARE(dialog.btn_oeffnen->isEnabled(), dialog.tabelle->rowCount() > 0);
  }

  // The button is enabled by a non-empty address alone. Whether the address is a web address with
  // a host is decided on opening, so file: and javascript: rows have an active button that opens
  // nothing.
  void oeffnen_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("profil");
    QTest::addColumn<bool>("knopf");
    QTest::addColumn<QString>("erwartet");  // "profil|adresse"; empty: nothing opens
    QTest::newRow("Standard") << u"https://a.test/p"_s << QString() << true << u"Standard|https://a.test/p"_s;
    QTest::newRow("eigenes Profil") << u"http://a.test/p"_s << u"Filiale"_s << true << u"Filiale|http://a.test/p"_s;
    // Outer blanks are removed, but the scheme keeps its spelling in what is handed on.
    QTest::newRow("Großschreibung, Leerraum")
        << u"  HTTPS://a.test/p  "_s << QString() << true << u"Standard|HTTPS://a.test/p"_s;
    QTest::newRow("Datei") << u"file:///etc/passwd"_s << QString() << true << QString();
    QTest::newRow("Skript") << u"javascript:alert(1)"_s << QString() << true << QString();
    QTest::newRow("ohne Host") << u"https://"_s << QString() << true << QString();
    QTest::newRow("leer") << QString() << QString() << false << QString();
  }
  // The double-click and the button reach shop_oeffnen, only with a web address.
  void oeffnen() {
    QFETCH(QString, url);
    QFETCH(QString, profil);
    QFETCH(QString, erwartet);
    aenderung(db(), {u"A-1"_s, url, {}, profil}, 10.0, 12.0);
    QList<QString> aufrufe;
    AenderungsberichtDialog dialog(db(), false, nullptr, [&](const QString& p, const QString& a) {
      aufrufe << p + u"|"_s + a;
    });
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    QTEST(dialog.btn_oeffnen->isEnabled(), "knopf");
    // The signal is emitted directly, so the connected slot has finished when the next line runs.
    emit dialog.tabelle->cellDoubleClicked(0, aenderungsbericht::BEZEICHNUNG);
    dialog._haendler_oeffnen();  // the button's path, also while it is disabled
    // Double-click and button each deliver once, hence the same entry twice.
    const QStringList soll = erwartet.isEmpty() ? QStringList{} : QStringList{erwartet, erwartet};
    QCOMPARE(aufrufe, soll);
    // The table has one row, so index 1 must be ignored and leave the list as it was.
    dialog._haendler_oeffnen(1);  // outside the rows
    QCOMPARE(aufrufe, soll);
  }

  // Without shop_oeffnen the desktop's browser gets the address, only a web one.
  void oeffnen_im_browser() {
    // -10 % and +20 % put B-2 with its mail address in row 0, which is the row selected at the
    // start.
    aenderung(db(), {u"A-1"_s, u"https://a.test/p"_s, {}, {}}, 10.0, 9.0);
    aenderung(db(), {u"B-2"_s, u"mailto:x@a.test"_s, {}, {}}, 10.0, 12.0);
    QList<QUrl> geoeffnet;
    desktop::_oeffner_setzen([&](const QUrl& adresse) {
      geoeffnet << adresse;
      return true;
    });
    AenderungsberichtDialog dialog(db());
    QCOMPARE(spalte(dialog.tabelle, aenderungsbericht::NUMMER), (QStringList{u"B-2"_s, u"A-1"_s}));
    QVERIFY(dialog.btn_oeffnen->isEnabled());
    // The first click acts on the mail address and opens nothing; after row 1 is selected, the
    // same button opens A-1.
    dialog.btn_oeffnen->click();
    QVERIFY(geoeffnet.isEmpty());
    dialog.tabelle->selectRow(1);
    QVERIFY(dialog.btn_oeffnen->isEnabled());
    dialog.btn_oeffnen->click();
    QCOMPARE(geoeffnet, (QList<QUrl>{QUrl(u"https://a.test/p"_s)}));
  }

  // The window only reads: a refresh leaves no write pending and the sources unchanged.
  void liest_nur() {
    const qint64 id = aenderung(db(), {u"A-1"_s, u"https://a.test/p"_s, u"Getränke"_s, {}}, 10.0, 12.0);
    const auto vorher = db().con.abfragen(u"SELECT * FROM artikel WHERE id = ?"_s, {id});
    AenderungsberichtDialog dialog(db());
    // Runs through all periods so that each query is made at least once before the store is
    // compared with the earlier copy.
    for (int i = 0; i < dialog.zeitraum->count(); ++i) dialog.zeitraum->setCurrentIndex(i);
    waehlen(dialog.bereich, u"Getränke"_s);
    QVERIFY(!db().con.in_transaktion());
    QVERIFY(db().con.abfragen(u"SELECT * FROM artikel WHERE id = ?"_s, {id}).front().werte() ==
            vorher.front().werte());
  }

  // A store that fails while the filter changes gives a box; the exception never leaves the slot.
  void fehler_im_store() {
    aenderung(db(), {u"A-1"_s, u"https://a.test/p"_s, {}, {}}, 10.0, 12.0);
    AenderungsberichtDialog dialog(db());
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    // The dialog shares this connection, so its next query finds no table and fails. The commit
    // after it makes sure that the later transaction check does not see the rename.
    db().con.ausfuehren(u"ALTER TABLE verlauf RENAME TO verlauf_weg"_s);
    db().con.commit();
    // The answer must be in place beforehand, because the box opens while the filter is being
    // changed.
    _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::kritisch, u"Befehl nicht ausgeführt"_s);
    // The dialog starts at 30 days, so 0 is a real change and triggers the query.
    waehlen(dialog.zeitraum, 0);
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY(!db().con.in_transaktion());
  }

  // The main window shows the report modally over itself, in its theme, with its shop opener.
  void vom_hauptfenster() {
    aenderung(db(), {u"A-1"_s, u"https://a.test/p"_s, {}, {}}, 10.0, 12.0);
    // The main window opens the store itself, so the test lets go of its own first. The change has
    // been committed and is found there.
    _db.reset();
    Hauptfenster haupt(true);
    bool gesehen = false;
    // Queued before the call below, it fires inside the event loop of the modal dialog, while
    // bericht_zeigen is still waiting.
    QTimer::singleShot(0, &haupt, [&] {
      auto* dialog = qobject_cast<AenderungsberichtDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      gesehen = true;
      QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(&haupt));
      QCOMPARE(&dialog->db, haupt.db.get());
      QCOMPARE(&dialog->farben, &theme::palette(haupt.dunkel));
      QVERIFY(bool(dialog->shop_oeffnen));
      QCOMPARE(dialog->tabelle->rowCount(), 1);
      // Ends the modal loop; without it bericht_zeigen would not return.
      dialog->reject();
    });
    haupt.bericht_zeigen();
    // Fails if the dialog was not found, since the checks above would then have been left early or
    // not run.
    QVERIFY(gesehen);
    _db = std::make_unique<Datenbank>();
  }
};

LU_WEBENGINE_TEST_MAIN(TestAenderungsbericht)
#include "test_aenderungsbericht.moc"

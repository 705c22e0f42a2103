/*
 * Checks what the main window's detail pane shows for a selection: master card, image, sources,
 * captured fields, history, evidence and plausibility findings. Each test opens a Hauptfenster on
 * an emptied store, writes sources and readings through the helpers, then either calls one of the
 * pane's methods directly or chooses a row in the list, which fills the whole pane. The clock
 * starts at JETZT, because ages, periods and printed times are computed from it. Sources must be
 * stored before tabelle_laden() or a change of view can list them, and waehlen() needs a listed
 * row.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <memory>

#include "bilder.h"
#include "db.h"
#include "zeit.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "preisbelege.h"
#include "price_parse.h"
#include "programm.h"
#include "sprache.h"
#include "verlaufsdiagramm.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a narrow literal into a QString by reading it as UTF-8, for expected texts with dashes,
// arrows and other signs beyond ASCII.
QString u8(const char* text) { return QString::fromUtf8(text); }

// The clock of every test: a Tuesday noon.
const QDateTime JETZT(QDate(2026, 3, 10), QTime(12, 0, 0));

// The smallest field set with a place for the price. Sources built with it stay out of the "Ohne
// Preisstelle" finding, so a test sees just the findings it provokes.
Feldsatz preisfeld() { return {Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}}; }

// Creates the source through the store, so its field rows exist and feld() can update them.
// Sources given the same number form one group; the comparison ignores case and outer blanks, as
// stammkarte() shows with "M-1" and "m-1 ".
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const QString& name = u"Vollmilch 1 l"_s,
              const Feldsatz& felder = preisfeld()) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = name;
  angaben.url = url;
  angaben.felder = felder;
  return db.artikel_anlegen(angaben);
}

// Columns of one source written directly, as a query run or an older version left them.
// The column names come from this file only.
void spalten(Datenbank& db, qint64 id, const std::map<QString, Wert>& werte) {
  // A placeholder can stand for a value but not for a column name, so the name is joined into the
  // statement and the value is bound. Each column gets its own UPDATE, and one commit closes them
  // together.
  for (const auto& [name, wert] : werte)
    db.con.ausfuehren(u"UPDATE artikel SET "_s + name + u" = ? WHERE id = ?"_s, {wert, id});
  db.con.commit();
}

void feld(Datenbank& db, qint64 id, const QString& name, const std::map<QString, Wert>& werte) {
  // Changes existing field rows only: a name the source was not created with matches no row, and
  // the call then has no effect and reports nothing.
  for (const auto& [spalte, wert] : werte)
    db.con.ausfuehren(u"UPDATE feld SET "_s + spalte + u" = ? WHERE artikel_id = ? AND name = ?"_s, {wert, id, name});
  db.con.commit();
}

// Adds one reading to the history without touching the source's last price. An empty Wert together
// with a status other than "ok" stands for a failed reading.
void verlauf(Datenbank& db, qint64 id, const QDateTime& zeitpunkt, const Wert& preis, const QString& status = u"ok"_s,
             const QString& waehrung = u"EUR"_s) {
  db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, status) VALUES (?, ?, ?, ?, ?)"_s,
                    {id, zeit::stempel(zeitpunkt), preis, waehrung, status});
  db.con.commit();
}

// An invalid QVariant in a data row means "no value" and becomes an empty Wert. That keeps a
// missing price apart from a price of 0, which the tests treat as cases of their own.
Wert wert_aus(const QVariant& wert) { return wert.isValid() ? Wert(wert.toDouble()) : Wert(); }

// Encodes a single-coloured picture in memory; the size is chosen by the caller because the
// scaling tests depend on it.
QByteArray png(const QColor& farbe, int breite, int hoehe) {
  QImage bild(breite, hoehe, QImage::Format_ARGB32);
  bild.fill(farbe);
  QByteArray bytes;
  QBuffer puffer(&bytes);
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, "PNG");
  return bytes;
}

// Puts an image into the image cache as a download would, so no test touches the network.
QString im_cache(const QString& adresse, const QColor& farbe, int breite = 120, int hoehe = 60) {
  // Folder and file name come from the same functions the image cache uses, so the pane finds the
  // file under its address. An empty return means the file could not be opened.
  const QString pfad = QDir(bilder::ordner()).filePath(bilder::dateiname(adresse));
  QFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) return {};
  datei.write(png(farbe, breite, hoehe));
  return pfad;
}

// Each entry of stammangaben is a pair whose second part is the value label. An unknown key makes
// at() throw, so a mistyped key cannot pass as an empty value.
QString wert_von(Hauptfenster& fenster, const QString& schluessel) {
  return fenster.detailbereich->stammangaben.at(schluessel).second->text();
}

// The texts of the plausibility card's rows (title and text labels), in order.
QStringList befundtexte(Hauptfenster& fenster) {
  QStringList texte;
  // Asks for the findings directly and not through the card's labels, so no test has to fill the
  // card first to compare them.
  for (const Detailspalte::Befund& befund : fenster.detailbereich->_befunde()) texte << befund.titel + u" | "_s + befund.text;
  return texte;
}

// The row whose column-0 item holds `wert` under `rolle`; -1 when none does.
int zeile_mit(Hauptfenster& fenster, int rolle, const QVariant& wert) {
  // Group rows are found by ROLLE_SCHLUESSEL and source rows by ROLLE_ID. The first match wins,
  // and rows without an item in the tick column are passed over.
  for (int zeile = 0; zeile < fenster.tabelle->rowCount(); ++zeile)
    if (const QTableWidgetItem* eintrag = fenster.tabelle->item(zeile, liste::SPALTE_HAKEN))
      if (eintrag->data(rolle) == wert) return zeile;
  return -1;
}

// Clicks a row as the user does: the cell becomes current and the only selection.
void waehlen(Hauptfenster& fenster, int zeile) {
  // Emptying the selection first leaves the new row as the only one chosen. Column 2 keeps clear
  // of the tick box in column 0. The pane is filled before the call returns, as the tests read it
  // right afterwards; the row must exist, which is why many callers check for −1 first.
  fenster.tabelle->clearSelection();
  fenster.tabelle->setCurrentCell(zeile, 2);
}

// Switches by the stored key and not by the visible text, so the labels of the choice may change.
// The switch also loads the list again: tests look up their row straight after it.
void ansicht(Hauptfenster& fenster, const QString& schluessel) {
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(schluessel));
}

// A missing item yields an empty text, so the position in the result stays equal to the row
// number.
QStringList spalte(const QTableWidget& tabelle, int nummer) {
  QStringList texte;
  for (int zeile = 0; zeile < tabelle.rowCount(); ++zeile)
    texte << (tabelle.item(zeile, nummer) ? tabelle.item(zeile, nummer)->text() : QString());
  return texte;
}

// An article with three sources and a year of weekly readings, with promotions, a tier
// price, fields, evidence and a product image; beside it a few other articles.
const QString BILD_GROSS = u"https://bilder.grossmarkt.test/vollmilch.png"_s;

// The ids of the three sources of article M-100, named after their shops. They are 0 until
// schaufenster_bauen() fills them.
struct Schaufenster {
  qint64 frisch = 0, gross = 0, hof = 0;
};

// Builds the data most selection tests share: article M-100 with three shops, a year of readings,
// field values, two evidence records, and six single-source articles. Last prices and history are
// written separately and do not have to agree, so a test must know which of the two a display
// reads.
Schaufenster schaufenster_bauen(Datenbank& db) {
  Schaufenster s;
  Feldsatz felder{
      Feld{u"Preis"_s, u".price .amount"_s, std::nullopt, true, std::nullopt},
      Feld{u"Originalpreis"_s, u".price .old"_s, std::nullopt, true, std::nullopt},
      Feld{u"Grundpreis"_s, u".base-price"_s, std::nullopt, false, std::nullopt},
      Feld{u"Verfügbarkeit"_s, u".stock"_s, std::nullopt, false, std::nullopt},
      Feld{u"Händler-Art.-Nr."_s, QString(), std::nullopt, false, std::nullopt},
  };
  // One set of details is reused for the three shops; address and price basis change in between,
  // the rest stays. The shared number makes them one group, and the wholesale shop is the one read
  // net.
  Quellangaben angaben;
  angaben.eigene_nummer = u"M-100"_s;
  angaben.bezeichnung = u"Vollmilch 3,5 % Fett, 1 l, länger haltbar"_s;
  angaben.bereich = u"Molkerei"_s;
  angaben.ean = u"4012345678901"_s;
  angaben.marke = u"Hofgut Sonnenwiese"_s;
  angaben.eigener_preis = 1.29;
  angaben.wichtig = true;
  angaben.url = u"https://www.frischmarkt.test/milch/vollmilch-1l"_s;
  angaben.felder = felder;
  s.frisch = db.artikel_anlegen(angaben);
  angaben.url = u"https://shop.grossmarkt.test/p/100200"_s;
  angaben.quell_preisbasis = u"netto"_s;
  s.gross = db.artikel_anlegen(angaben);
  angaben.url = u"https://hofladen-online.test/vollmilch"_s;
  angaben.quell_preisbasis = u"auto"_s;
  s.hof = db.artikel_anlegen(angaben);

  // One transaction holds the whole year of readings, which spares a separate commit for each row;
  // the commit after the loop ends it.
  db.con.ausfuehren(u"BEGIN"_s);
  const QDateTime beginn = JETZT.addDays(-364);
  // Both ends are included, which makes 53 weekly readings: week 0 lies 364 days back and week 52
  // falls on the day of JETZT. Tests count on the number 53.
  for (int woche = 0; woche <= 52; ++woche) {
    // Each reading comes one minute later in the day than the week before. For week 52 that is
    // noon plus 6 hours and 52 minutes, so 18:52 on 10 March 2026.
    const QDateTime wann = beginn.addDays(7 * woche).addSecs(6 * 3600 + woche * 60);
    const double welle = std::sin(woche / 6.0);
    // True in the weeks 5, 18, 31 and 44, which gives four promotions in the year.
    const bool aktion = woche % 13 == 5;
    // Rounded to whole cents. In week 52 the wave is about 0.6876, so 1.19 + 0.055 = 1.2450 and
    // the price becomes 1.25, the value quelle_in_der_flachen_ansicht expects at the top of the
    // history.
    const double frisch = std::round((1.19 + 0.08 * welle - (aktion ? 0.20 : 0.0)) * 100) / 100;
    const double gross = std::round((0.99 + 0.03 * std::cos(woche / 9.0)) * 100) / 100;
    // The division is one of whole numbers, so the price climbs by a cent every ten weeks: 1.45 at
    // first, 1.50 from week 50 on.
    const double hof = std::round((1.45 + 0.01 * (woche / 10)) * 100) / 100;
    // Writes one reading for one shop. The status follows from the price: without one the reading
    // counts as a page that could not be reached, so the two can never contradict each other.
    const auto eintragen = [&](qint64 id, const Wert& preis, bool mit_aktion, const QString& werte) {
      db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, status, werte_json, aktion) "
                        "VALUES (?, ?, ?, 'EUR', ?, ?, ?)"_s,
                        {id, zeit::stempel(wann), preis, preis.ist_null() ? u"Seite nicht erreichbar"_s : u"ok"_s,
                         werte.isEmpty() ? Wert() : Wert(werte), mit_aktion ? 1 : 0});
    };
    eintragen(s.frisch, frisch, aktion, {});
    // The wholesale shop fails in the weeks 16, 33 and 50. From week 41 on its readings also carry
    // tier prices in werte_json.
    eintragen(s.gross, woche % 17 == 16 ? Wert() : Wert(gross), false,
              woche > 40 ? u"{\"Staffelpreis\":\"0,95 € | 0,89 €\",\"Staffelmenge\":\"1 | 12+\"}"_s : QString());
    // The farm shop is read in even weeks and from week 47 on weekly, 30 readings in all, so its
    // line has wider gaps than the others.
    if (woche % 2 == 0 || woche > 46) eintragen(s.hof, hof, false, {});
  }
  db.con.commit();

  // Images at the wholesale shop (the cheapest read "ok") and at the market; none at the farm
  // shop, which comes first in the store's order.
  spalten(db, s.gross, {{u"bild_url"_s, BILD_GROSS}});
  spalten(db, s.frisch, {{u"bild_url"_s, u"https://bilder.frischmarkt.test/milch.png"_s}});
  // A promotion as the card shows it: last price 0.99 against an original price of 1.19, which is
  // stored with the field further down. The change mark is set and the reading is three hours old,
  // so it counts as fresh.
  spalten(db, s.frisch, {{u"letzter_preis"_s, 0.99}, {u"vorheriger_preis"_s, 1.19}, {u"letzte_waehrung"_s, u"EUR"_s},
                         {u"letzter_status"_s, u"ok"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3 * 3600))},
                         {u"geaendert"_s, 1}});
  // The lowest price read "ok" among the shops that have an image, so the group shows this shop's
  // picture. The browser profile is set here because the tooltip test looks for it.
  spalten(db, s.gross, {{u"letzter_preis"_s, 0.89}, {u"vorheriger_preis"_s, 0.95}, {u"letzte_waehrung"_s, u"EUR"_s},
                        {u"letzter_status"_s, u"ok"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3 * 3600))},
                        {u"browserprofil"_s, u"Großhandel Nord"_s}});
  // Marked "prüfen" and two days old: a conspicuous price and at the same time one past the 24
  // hours after which a data gap is reported.
  spalten(db, s.hof, {{u"letzter_preis"_s, 1.49}, {u"vorheriger_preis"_s, 1.49}, {u"letzte_waehrung"_s, u"EUR"_s},
                      {u"letzter_status"_s, u"prüfen"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addDays(-2))}});
  feld(db, s.frisch, u"Preis"_s, {{u"letzter_wert"_s, u"0,99 €"_s}, {u"letzte_zahl"_s, 0.99}, {u"letzter_status"_s, u"ok"_s}});
  feld(db, s.frisch, u"Originalpreis"_s,
       {{u"letzter_wert"_s, u"statt 1,19 €"_s}, {u"letzte_zahl"_s, 1.19}, {u"letzter_status"_s, u"ok"_s}});
  feld(db, s.frisch, u"Grundpreis"_s, {{u"letzter_wert"_s, u"0,99 € / 1 l"_s}, {u"letzter_status"_s, u"ok"_s}});
  // A field that is set up but was not found on the page. "Händler-Art.-Nr." gets no update at all
  // and has no selector, so the set covers found, failed and not set up.
  feld(db, s.frisch, u"Verfügbarkeit"_s, {{u"letzter_status"_s, u"Selektor nicht gefunden"_s}});
  Preisbeleg beleg;
  beleg.alter_preis = 1.19;
  beleg.neuer_preis = 0.99;
  // (0.99 − 1.19) / 1.19 is −16.8 %. The record is stored twice below, which gives the count of 2
  // on the evidence button.
  beleg.aenderung_prozent = -16.8;
  beleg.waehrung = u"EUR"_s;
  db.preisbeleg_speichern(s.frisch, beleg);
  db.preisbeleg_speichern(s.frisch, beleg);

  // Six articles of one source each, with prices from 2.00 to 7.00, so the list holds more than
  // the group under test.
  for (int n = 1; n <= 6; ++n) {
    const qint64 id = quelle(db, u"A-"_s + QString::number(n), u"https://www.frischmarkt.test/p/"_s + QString::number(n),
                             u"Beispielartikel "_s + QString::number(n));
    spalten(db, id, {{u"letzter_preis"_s, 1.0 + n}, {u"letzter_status"_s, u"ok"_s},
                     {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3600))}});
  }
  return s;
}

// A small drawn product picture.
QByteArray produktbild() {
  QImage bild(240, 240, QImage::Format_ARGB32);
  bild.fill(QColor(u"#eef3fb"_s));
  QPainter maler(&bild);
  maler.setRenderHint(QPainter::Antialiasing);
  maler.setPen(Qt::NoPen);
  maler.setBrush(QColor(u"#2f6fd6"_s));
  maler.drawRoundedRect(QRectF(70, 40, 100, 170), 10, 10);
  maler.setBrush(Qt::white);
  maler.drawEllipse(QPointF(120, 130), 34, 34);
  // The painter has to let go of the image before it is saved; until then its drawing may be
  // incomplete.
  maler.end();
  QByteArray bytes;
  QBuffer puffer(&bytes);
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, "PNG");
  return bytes;
}

}  // namespace

// The slots run in the order they are declared, with init() and cleanup() around each one. Tests
// near the top call the pane's fill methods directly, the middle ones go through a chosen row, and
// the last ones deal with the findings.
class TestMainwindowDetails : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void nichts_gewaehlt();
  void stammkarte_data();
  void stammkarte();
  void markup_bleibt_text();
  void aktion_data();
  void aktion();
  void bildquelle();
  void bild_aus_dem_cache_und_vergroessern();
  void bild_wird_nachgeladen();
  void alte_bildanfrage_verfaellt();
  void quellentabelle();
  void verlauf_durchgehend();
  void verlauf_gruppe_und_zeitraum();
  void verlauf_ohne_werte();
  void nachweisknopf();

  void gruppe_gewaehlt();
  void quelle_in_der_flachen_ansicht();
  void feldwerte();
  void quelle_unter_offener_gruppe();
  void zeitraum_wechsel_zeichnet_neu();
  void verschwundene_quelle();
  void nachweise_zeigen();
  void bildschirmfoto_data();
  void bildschirmfoto();
  void nichts_abgeschnitten_data();
  void nichts_abgeschnitten();
  void feldwerte_lesbar();

  void preisschwelle_data();
  void preisschwelle();
  void groesste_preisaenderung();
  void datenluecke_data();
  void datenluecke();
  void ohne_preisstelle();
  void lesefehler_data();
  void lesefehler();
  void plausibilitaet_knopf_und_zeilen();
  void plausibilitaet_ohne_befund();
  void befunde_folgen_store_und_uhr_data();
  void befunde_folgen_store_und_uhr();

 private:
  // Kept for the whole class, while the store inside it is removed before each test.
  std::unique_ptr<TestDatenordner> _ordner;
  // Made afresh for each test, so anfragen() lists the questions of that test alone.
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestMainwindowDetails::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  // Expected texts, decimal commas included, are German, so the language must stand before a
  // window is built.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowDetails::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  bilder::platz_freigeben();
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);  // nothing listens; no request leaves the machine
  // Must come before the window is built and before readings are written, since both take the
  // current time from this clock.
  zeit::uhr_stellen(JETZT);
}

// Gives the clock back and drops the answerer; the store itself is cleared by the next init(), so
// it can still be looked at after a failure in the last test.
void TestMainwindowDetails::cleanup() {
  zeit::uhr_freigeben();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- master card, image, sources, history ---------------------------------------------------

void TestMainwindowDetails::nichts_gewaehlt() {
  Hauptfenster fenster(true);
  // The first load fills the pane, although no selection ever changed.
  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"Kein Artikel ausgewählt"_s);
  QVERIFY(fenster.detailbereich->feldtabelle->isHidden());
  // Now there is an article to choose but no row is chosen. That is a different state from the
  // empty store above and has to look the same.
  quelle(*fenster.db, u"4711"_s, u"https://laden.test/p/1"_s);
  fenster.tabelle_laden();
  fenster.tabelle->clearSelection();
  // Called by hand, because clearing a selection that was already empty need not signal a change.
  fenster.detail_anzeigen();

  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"Kein Artikel ausgewählt"_s);
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"Eine Zeile in der Liste anklicken."_s);
  for (const QString& schluessel : {u"nummer"_s, u"bereich"_s, u"ean"_s, u"marke"_s, u"prioritaet"_s})
    QCOMPARE(wert_von(fenster, schluessel), u8("—"));
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  // The path of the shown image is empty whenever no picture is shown; the click handler depends
  // on that to open nothing.
  QVERIFY(fenster.detailbereich->_bild_pfad.isEmpty());
  QVERIFY(fenster.detailbereich->aktionszeile->isHidden());
  QVERIFY(!fenster.detailbereich->felder_leer->isHidden());
  QVERIFY(fenster.detailbereich->feldtabelle->isHidden());
  QVERIFY(!fenster.detailbereich->verlauf_leer->isHidden());
  QVERIFY(fenster.detailbereich->diagramm->isHidden());
  QVERIFY(fenster.detailbereich->verlauf_liste->isHidden());
  QCOMPARE(fenster.detailbereich->quellentabelle->rowCount(), 0);
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise"_s);
  QVERIFY(!fenster.detailbereich->btn_preisbelege->isEnabled());
  // With nothing meant the evidence command does nothing at all.
  fenster.preisbelege_zeigen();
  QVERIFY(_antworter->anfragen().isEmpty());
}

// Both rows use the same three sources; just the presence of the group's master data differs, so
// the differing columns show what comes from the group and what from the source.
void TestMainwindowDetails::stammkarte_data() {
  QTest::addColumn<bool>("mit_stamm");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("zweite_zeile");
  QTest::addColumn<QString>("ean");
  QTest::addColumn<QString>("marke");
  QTest::addColumn<QString>("prioritaet");
  // The group's master data fill what the first source leaves empty; its flag counts.
  QTest::newRow("oberartikel") << true << u"Vollmilch 3,5 %"_s << u"Oberartikel · 3 Händlerquellen"_s
                               << u"4001234567890"_s << u"Hofgut"_s << u"Wichtig"_s;
  // Without master data the source alone speaks; what it lacks shows as a dash.
  QTest::newRow("eine_quelle") << false << u"Vollmilch 3,5 %"_s << u"a-laden.test"_s << u8("—") << u"Hofgut"_s
                               << u"Normal"_s;
}

void TestMainwindowDetails::stammkarte() {
  QFETCH(bool, mit_stamm);
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  // The three numbers differ in case and a trailing blank, yet all fall under the key "m-1". Were
  // they kept apart, the second line would not count three shops.
  const qint64 a = quelle(db, u"M-1"_s, u"https://a-laden.test/p/1"_s, u"Vollmilch 3,5 %"_s);
  const qint64 b = quelle(db, u"m-1 "_s, u"https://b-laden.test/p/1"_s, u"Vollmilch 3,5 %"_s);
  quelle(db, u"M-1"_s, u"https://c-laden.test/p/1"_s, u"Vollmilch 3,5 %"_s);
  // The first source has a brand and an area but an empty EAN; the second brings the EAN and the
  // priority flag. With the group's data the card therefore shows 4001234567890 and "Wichtig",
  // without them a dash and "Normal".
  spalten(db, a, {{u"marke"_s, u"Hofgut"_s}, {u"ean"_s, u""_s}, {u"bereich"_s, u"Molkerei"_s}});
  spalten(db, b, {{u"ean"_s, u"4001234567890"_s}, {u"wichtig"_s, 1}});

  // A copy held in a local variable, as the pane takes pointers. Both it and the optional below
  // have to outlive the call.
  const Quelle erste = *db.artikel(a);
  const std::optional<Stammdaten> stamm = db.gruppen_stammdaten(u"m-1"_s);
  QVERIFY(stamm);
  fenster.detailbereich->_stammkarte_fuellen(&erste, mit_stamm ? &*stamm : nullptr);

  QTEST(fenster.detailbereich->artikeltitel->text(), "titel");
  QTEST(fenster.detailbereich->artikelshop->text(), "zweite_zeile");
  QCOMPARE(wert_von(fenster, u"nummer"_s), u"M-1"_s);
  QCOMPARE(wert_von(fenster, u"bereich"_s), u"Molkerei"_s);
  QTEST(wert_von(fenster, u"ean"_s), "ean");
  QTEST(wert_von(fenster, u"marke"_s), "marke");
  QTEST(wert_von(fenster, u"prioritaet"_s), "prioritaet");
  QVERIFY(fenster.detailbereich->aktionszeile->isHidden());

  // A source without any name.
  spalten(db, a, {{u"bezeichnung"_s, u"  "_s}});
  // Read again because the earlier copy does not follow changes in the store. A name made of
  // blanks is treated like a missing one.
  const Quelle namenlos = *db.artikel(a);
  fenster.detailbereich->_stammkarte_fuellen(&namenlos, nullptr);
  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"ohne Bezeichnung"_s);
}

void TestMainwindowDetails::markup_bleibt_text() {
  // Names, profiles and page values come from shops and imports: never read as markup.
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 id = quelle(db, u"<b>1</b>"_s, u"https://laden.test/p/1"_s, u"<img src=x>Milch"_s);
  spalten(db, id, {{u"browserprofil"_s, u"<i>Markt</i>"_s}, {u"letzter_preis"_s, 1.5}, {u"letzter_status"_s, u"ok"_s}});
  const Quelle zeile = *db.artikel(id);
  fenster.detailbereich->_stammkarte_fuellen(&zeile, nullptr);
  // A QLabel left to itself guesses whether its text is rich text; with PlainText fixed, the tags
  // stay visible as characters.
  QCOMPARE(fenster.detailbereich->artikeltitel->textFormat(), Qt::PlainText);
  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"<img src=x>Milch"_s);
  QCOMPARE(fenster.detailbereich->stammangaben.at(u"nummer"_s).second->textFormat(), Qt::PlainText);

  fenster.detailbereich->_quellen_anzeigen({id});
  // A tooltip has no such switch: Qt shows it as rich text as soon as it looks like markup. The
  // profile name therefore has to arrive escaped, which the two checks below prove from both
  // sides.
  const QString hinweis = fenster.detailbereich->quellentabelle->item(0, 0)->toolTip();
  QVERIFY2(!hinweis.contains(u"<i>"_s), qPrintable(hinweis));
  QVERIFY2(hinweis.contains(u"&lt;i&gt;Markt&lt;/i&gt;"_s), qPrintable(hinweis));

  // The false asks for the whole group and not just this source; the shop names in the range line
  // must be plain text as well.
  fenster.detailbereich->_verlauf_zeichnen(zeile, false);
  QCOMPARE(fenster.detailbereich->spannenanzeige->textFormat(), Qt::PlainText);
}

// Each row gives the last price, the original price as number or as page text, and the expected
// line. An empty line means that no promotion is shown and the label is hidden.
void TestMainwindowDetails::aktion_data() {
  QTest::addColumn<QVariant>("preis");
  QTest::addColumn<QVariant>("original_zahl");
  QTest::addColumn<QString>("original_text");
  QTest::addColumn<QString>("zeile");
  // (9.99 − 8.99) / 9.99 is 10.01 %, printed as 10. No currency is stored, so the euro sign stands
  // in for it.
  QTest::newRow("zehn_prozent") << QVariant(8.99) << QVariant(9.99) << QString()
                                << u8("· Aktion: 8,99 € statt 9,99  (−10 %)");
  // The original is higher by just 0.0005, less than a cent, so both prices would be printed alike
  // and no promotion is claimed.
  QTest::newRow("kaum_hoeher") << QVariant(8.99) << QVariant(8.9905) << QString() << QString();
  QTest::newRow("gleich") << QVariant(8.99) << QVariant(8.99) << QString() << QString();
  // Without a stored number the amount is taken from the text, here 9.99 out of "statt 9,99 €".
  QTest::newRow("aus_dem_text") << QVariant(8.99) << QVariant() << u8("statt 9,99 €") << u8("· Aktion: 8,99 € statt 9,99  (−10 %)");
  // 7 from 8 is 12.5 % exactly. The half goes to the even neighbour, 12 and not 13; the next row
  // shows the same rule leading upwards.
  QTest::newRow("halb_zu_gerade_ab") << QVariant(7.0) << QVariant(8.0) << QString()
                                     << u8("· Aktion: 7,00 € statt 8,00  (−12 %)");
  // 20.00 → 17.30 is 13.5 % on paper and 13.4999… in binary; the half goes to the even 14.
  QTest::newRow("halb_zu_gerade_auf") << QVariant(17.3) << QVariant(20.0) << QString()
                                      << u8("· Aktion: 17,30 € statt 20,00  (−14 %)");
  QTest::newRow("ohne_preis") << QVariant() << QVariant(9.99) << QString() << QString();
  // A last price of 0 counts as no price. Otherwise the line would announce a reduction of 100 %.
  QTest::newRow("preis_null") << QVariant(0.0) << QVariant(9.99) << QString() << QString();
}

void TestMainwindowDetails::aktion() {
  QFETCH(QVariant, preis);
  QFETCH(QVariant, original_zahl);
  QFETCH(QString, original_text);
  QFETCH(QString, zeile);
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  Feldsatz felder = preisfeld();
  // The default field set has no original price, so the field is added before the source is
  // created; feld() below could not update it otherwise.
  felder.push_back(Feld{u"Originalpreis"_s, u".alt"_s, std::nullopt, true, std::nullopt});
  const qint64 id = quelle(db, u"4711"_s, u"https://laden.test/p/1"_s, u"Milch"_s, felder);
  spalten(db, id, {{u"letzter_preis"_s, wert_aus(preis)}});
  feld(db, id, u"Originalpreis"_s,
       {{u"letzte_zahl"_s, wert_aus(original_zahl)},
        {u"letzter_wert"_s, original_text.isEmpty() ? Wert() : Wert(original_text)}});

  const Quelle artikel = *db.artikel(id);
  fenster.detailbereich->_aktion_anzeigen(artikel);
  QCOMPARE(fenster.detailbereich->aktionszeile->text(), zeile);
  // Text and visibility have to agree: an empty line must also be hidden, so that it takes no room
  // in the card.
  QCOMPARE(fenster.detailbereich->aktionszeile->isHidden(), zeile.isEmpty());
  if (!zeile.isEmpty()) QVERIFY(fenster.detailbereich->aktionszeile->styleSheet().contains(fenster.farben.gut));
}

void TestMainwindowDetails::bildquelle() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 eigen = quelle(db, u"A"_s, u"https://eins.test/a"_s);
  spalten(db, eigen, {{u"bild_url"_s, u"https://bild.test/eigen.png"_s}});
  // Group B: the cheapest source (price × factor) read "ok" with an image wins; one that is
  // cheaper but not "ok" comes after all priced ones.
  const qint64 ohne_bild = quelle(db, u"B"_s, u"https://zwei.test/b"_s);
  const qint64 teuer = quelle(db, u"B"_s, u"https://drei.test/b"_s);
  const qint64 guenstig = quelle(db, u"B"_s, u"https://vier.test/b"_s);
  const qint64 fehler = quelle(db, u"B"_s, u"https://fuenf.test/b"_s);
  // Cheapest of the group with 1.00, but without an image, so it cannot supply one and the search
  // has to go on.
  spalten(db, ohne_bild, {{u"letzter_preis"_s, 1.0}, {u"letzter_status"_s, u"ok"_s}});
  spalten(db, teuer, {{u"letzter_preis"_s, 2.0}, {u"letzter_status"_s, u"ok"_s}, {u"bild_url"_s, u"https://bild.test/teuer.png"_s}});
  // 3.00 × 0.5 is 1.50 and beats the 2.00 of drei.test. Compared without the factor the other shop
  // would win.
  spalten(db, guenstig, {{u"letzter_preis"_s, 3.0}, {u"faktor"_s, 0.5}, {u"letzter_status"_s, u"ok"_s},
                         {u"bild_url"_s, u"https://bild.test/guenstig.png"_s}});
  // 0.50 would be the lowest price, but the last reading failed, so it must not decide.
  spalten(db, fehler, {{u"letzter_preis"_s, 0.5}, {u"letzter_status"_s, u"Seite nicht erreichbar"_s},
                       {u"bild_url"_s, u"https://bild.test/fehler.png"_s}});
  const qint64 allein = quelle(db, u"C"_s, u"https://sechs.test/c"_s);

  QCOMPARE(fenster._ansicht(), u"gruppe"_s);
  using Paar = std::pair<QString, QString>;
  // The second part of the pair names the shop an image was borrowed from. It stays empty for the
  // source's own image.
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(eigen)), Paar(u"https://bild.test/eigen.png"_s, QString()));
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(ohne_bild)), Paar(u"https://bild.test/guenstig.png"_s, u"vier.test"_s));
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(allein)), Paar());
  // With "prüfen" the cheapest shop loses its place, which shows that "ok" is required and not
  // merely a price. The image then comes from drei.test.
  spalten(db, guenstig, {{u"letzter_status"_s, u"prüfen"_s}});
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(ohne_bild)), Paar(u"https://bild.test/teuer.png"_s, u"drei.test"_s));

  // Outside the grouped view only the source's own image counts.
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(ohne_bild)), Paar());
  // The own image is found in both views; just the borrowing ends with the grouped view.
  QCOMPARE(fenster.detailbereich->_bildquelle(*db.artikel(eigen)), Paar(u"https://bild.test/eigen.png"_s, QString()));
}

void TestMainwindowDetails::bild_aus_dem_cache_und_vergroessern() {
  Hauptfenster fenster(true);
  // The window has to be on screen, since popup positions and real mouse clicks mean nothing for a
  // hidden one.
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  const QString adresse = u"https://bild.test/milch.png"_s;
  // Twice as wide as high, so a scaling that ignored the aspect ratio would show: 120 × 60 must
  // become 68 × 34 and not 68 × 68.
  const QString pfad = im_cache(adresse, Qt::red, 120, 60);
  QVERIFY(!pfad.isEmpty());

  fenster.detailbereich->_bild_zeigen(adresse, u"laden.test"_s);
  QCOMPARE(fenster.detailbereich->_bild_pfad, pfad);
  QCOMPARE(fenster.detailbereich->artikelbild->toolTip(), u"Produktbild von laden.test\n"_s + adresse);
  QCOMPARE(fenster.detailbereich->artikelbild->cursor().shape(), Qt::PointingHandCursor);
  // Scaled into 68 × 68 with its aspect ratio kept.
  QCOMPARE(fenster.detailbereich->artikelbild->pixmap().size(), QSize(68, 34));

  // First click opens the enlarged popup within the screen, the second closes it.
  fenster.detailbereich->_bild_klick(nullptr);
  // The QPointer turns null when the popup is deleted. The checks accept both a hidden and a
  // deleted popup, so they do not fix how it is closed.
  QPointer<QWidget> gross = fenster.detailbereich->_bildfenster;
  QVERIFY(gross && gross->isVisible());
  const QRect schirm = fenster.detailbereich->artikelbild->screen()->availableGeometry();
  // The popup has to keep 8 pixels from each edge of the usable screen area, which leaves out
  // panels and task bars.
  QVERIFY2(schirm.adjusted(8, 8, -8, -8).contains(gross->geometry()), qPrintable(u"%1,%2 %3×%4"_s.arg(
      gross->x()).arg(gross->y()).arg(gross->width()).arg(gross->height())));
  fenster.detailbereich->_bild_klick(nullptr);
  QVERIFY(!gross || !gross->isVisible());
  QVERIFY(!fenster.detailbereich->_bildfenster);

  // The same with real clicks: a press on the small image while the popup is open closes it
  // and leaves it closed; a click on the popup itself closes it too.
  QTest::mouseClick(fenster.detailbereich->artikelbild, Qt::LeftButton);
  // Waits with a running event loop until the popup is there, since a real click is handled
  // through events and a window may take a moment to appear.
  QTRY_VERIFY(fenster.detailbereich->_bildfenster && fenster.detailbereich->_bildfenster->isVisible());
  // The press alone already closes a popup because it falls outside it. If the click then counted
  // as a new request, the popup would open again at once.
  QTest::mouseClick(fenster.detailbereich->artikelbild, Qt::LeftButton);
  QCoreApplication::processEvents();
  QVERIFY(!fenster.detailbereich->_bildfenster || !fenster.detailbereich->_bildfenster->isVisible());
  QTest::mouseClick(fenster.detailbereich->artikelbild, Qt::LeftButton);
  QTRY_VERIFY(fenster.detailbereich->_bildfenster && fenster.detailbereich->_bildfenster->isVisible());
  QTest::mouseClick(fenster.detailbereich->_bildfenster, Qt::LeftButton);
  QCoreApplication::processEvents();
  QVERIFY(!fenster.detailbereich->_bildfenster || !fenster.detailbereich->_bildfenster->isVisible());

  // Showing another image closes an open popup; without an address the label says so.
  fenster.detailbereich->_bild_klick(nullptr);
  QVERIFY(fenster.detailbereich->_bildfenster && fenster.detailbereich->_bildfenster->isVisible());
  gross = fenster.detailbereich->_bildfenster;
  // The popup belongs to the image that opened it. Left open here, it would show a picture of an
  // article that is no longer chosen.
  fenster.detailbereich->_bild_zeigen(QString(), QString());
  QVERIFY(!gross || !gross->isVisible());
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  QVERIFY(fenster.detailbereich->_bild_pfad.isEmpty());
  QCOMPARE(fenster.detailbereich->artikelbild->cursor().shape(), Qt::ArrowCursor);
  fenster.detailbereich->_bild_klick(nullptr);  // no image: nothing opens
  QVERIFY(!fenster.detailbereich->_bildfenster);

  // A cached file that is no image shows no picture.
  QFile kaputt(QDir(bilder::ordner()).filePath(bilder::dateiname(u"https://bild.test/kaputt.png"_s)));
  QVERIFY(kaputt.open(QIODevice::WriteOnly));
  kaputt.write("kein Bild");
  // Closed explicitly so that the bytes are on disk before the pane reads the file.
  kaputt.close();
  // The file exists under the right name, so finding it is not enough: it also has to decode as an
  // image before a path is remembered.
  fenster.detailbereich->_bild_zeigen(u"https://bild.test/kaputt.png"_s, QString());
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  QVERIFY(fenster.detailbereich->_bild_pfad.isEmpty());
}

void TestMainwindowDetails::bild_wird_nachgeladen() {
  TestServer server;
  // The small square is enlarged as well as shrunk pictures are: 40 × 40 ends up as 68 × 68.
  server.route(u"/milch.png"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"image/png"_s}}, png(Qt::blue, 40, 40)));
  server.route(u"/kaputt.png"_s, TestServer::Antwort(404, {{u"Content-Type"_s, u"image/png"_s}}, QByteArray()));
  Hauptfenster fenster(true);

  const QString adresse = server.basis() + u"/milch.png"_s;
  fenster.detailbereich->_bild_zeigen(adresse, QString());
  // Directly after the call the label says that it is loading. Nothing has been requested at this
  // point, because the event loop has not run yet.
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"lädt …"_s);
  QCOMPARE(server.anzahl(u"/milch.png"_s), 0);  // the pane comes first, the download later
  // Runs the event loop until the delayed download has finished; a remembered path is the sign
  // that the picture is shown.
  QTRY_VERIFY(!fenster.detailbereich->_bild_pfad.isEmpty());
  QCOMPARE(server.anzahl(u"/milch.png"_s), 1);
  QCOMPARE(fenster.detailbereich->artikelbild->pixmap().size(), QSize(68, 68));

  fenster.detailbereich->_bild_zeigen(server.basis() + u"/kaputt.png"_s, QString());
  // The request must really have been made before the label is judged. The text "kein\nBild"
  // afterwards is then the answer to the 404, not a leftover.
  QTRY_COMPARE(server.anzahl(u"/kaputt.png"_s), 1);
  QTRY_COMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  QVERIFY(fenster.detailbereich->_bild_pfad.isEmpty());
}

void TestMainwindowDetails::alte_bildanfrage_verfaellt() {
  // An article chosen within the 60 ms cancels the load of the one before, also when the new
  // one has no image or a cached one: the old image must never land on the new article.
  TestServer server;
  // The old address would answer with a valid picture, so a load that was not cancelled would
  // become visible and would also be counted.
  server.route(u"/alt.png"_s, TestServer::Antwort(200, {{u"Content-Type"_s, u"image/png"_s}}, png(Qt::blue, 40, 40)));
  Hauptfenster fenster(true);
  const QString neu = u"https://bild.test/neu.png"_s;
  const QString neu_pfad = im_cache(neu, Qt::green);

  fenster.detailbereich->_bild_zeigen(server.basis() + u"/alt.png"_s, QString());
  fenster.detailbereich->_bild_zeigen(neu, QString());
  // The cached picture is there at once, without waiting, although a load for the other address
  // was still pending.
  QCOMPARE(fenster.detailbereich->_bild_pfad, neu_pfad);
  fenster.detailbereich->_bild_zeigen(server.basis() + u"/alt.png"_s, QString());
  fenster.detailbereich->_bild_zeigen(QString(), QString());
  // Well beyond the 60 ms delay, with the event loop running, so a timer that was still armed
  // would have fired. The count of 0 below proves that both requests were dropped.
  QTest::qWait(250);
  QCOMPARE(server.anzahl(u"/alt.png"_s), 0);
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
}

void TestMainwindowDetails::quellentabelle() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 b = quelle(db, u"Q"_s, u"https://b-laden.test/p"_s);
  const qint64 ohne = quelle(db, u"Q"_s, u"https://0-laden.test/p"_s);
  const qint64 a = quelle(db, u"Q"_s, u"https://a-laden.test/p"_s);
  const qint64 netto = quelle(db, u"Q"_s, u"https://n-laden.test/p"_s);
  spalten(db, b, {{u"letzter_preis"_s, 6.0}, {u"letzter_status"_s, u"ok"_s}, {u"letzte_waehrung"_s, u"EUR"_s},
                  {u"letzte_pruefung"_s, u"2026-03-10T08:15:00"_s}});
  spalten(db, a, {{u"letzter_preis"_s, 6.0}, {u"letzter_status"_s, u"prüfen"_s}});
  // Read net, half a pack: 10.00 × 0.5 = 5.00 net, 5.95 gross at 19 %.
  spalten(db, netto, {{u"letzter_preis"_s, 10.0}, {u"faktor"_s, 0.5}, {u"quell_preisbasis"_s, u"netto"_s},
                      {u"letzter_status"_s, u"ok"_s}, {u"letzte_waehrung"_s, u"EUR"_s}});

  // The ids are handed over in an order that matches neither price nor name, so the sorted result
  // cannot come from the input.
  fenster.detailbereich->_quellen_anzeigen({b, ohne, a, netto, 999999});
  QTableWidget& tabelle = *fenster.detailbereich->quellentabelle;
  QCOMPARE(tabelle.rowCount(), 4);  // the unknown id is skipped
  QStringList spalte0, spalte1, spalte2;
  for (int zeile = 0; zeile < tabelle.rowCount(); ++zeile) {
    spalte0 << tabelle.item(zeile, 0)->text();
    spalte1 << tabelle.item(zeile, 1)->text();
    spalte2 << tabelle.item(zeile, 2)->text();
  }
  // Sorted by the gross price for comparison: 5.95, then twice 6.00, where the shop name decides.
  // 0-laden.test would lead by name but has no price and goes to the end.
  QCOMPARE(spalte0, (QStringList{u"n-laden.test"_s, u"a-laden.test"_s, u"b-laden.test"_s, u"0-laden.test"_s}));
  // The stored currency is printed where there is one; a-laden.test has none and gets the euro
  // sign. A missing price is a dash.
  QCOMPARE(spalte1, (QStringList{u"5,95 EUR"_s, u8("6,00 €"), u"6,00 EUR"_s, u8("—")}));
  QCOMPARE(spalte2, (QStringList{u8("✓  gelesen"), u8("⚠  auffällig – bitte prüfen"), u8("✓  gelesen"),
                                 u8("○  noch nicht abgefragt")}));
  QCOMPARE(tabelle.item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
  // The warning colour marks a conspicuous reading. Not having been queried yet is no error, so
  // the last row must keep the normal colour.
  const QColor fehler(fenster.farben.fehler);
  QCOMPARE(tabelle.item(1, 2)->foreground().color(), fehler);
  QVERIFY(tabelle.item(0, 2)->foreground().color() != fehler);
  QVERIFY(tabelle.item(3, 2)->foreground().color() != fehler);

  // The tooltip gives the price as it was read, 10.00 net, beside the value used for comparing,
  // 5.95 after factor and tax. A reader can thus see why the table shows another number than the
  // shop.
  QCOMPARE(tabelle.item(0, 0)->toolTip(),
           u8("Markt / Profil: Standard\nLetzte Abfrage: noch nicht abgefragt\nGelesen: 10,00 EUR (netto)\n"
              "Vergleich brutto: 5,95 €"));
  QCOMPARE(tabelle.item(2, 2)->toolTip(),
           u8("Markt / Profil: Standard\nLetzte Abfrage: 2026-03-10T08:15:00\nGelesen: 6,00 EUR (brutto)\n"
              "Vergleich brutto: 6,00 €"));
  // Without a price the two lines about reading and comparison are left out altogether.
  QCOMPARE(tabelle.item(3, 1)->toolTip(), u"Markt / Profil: Standard\nLetzte Abfrage: noch nicht abgefragt"_s);
}

void TestMainwindowDetails::verlauf_durchgehend() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 id = quelle(db, u"K"_s, u"https://laden.test/k"_s);
  // Five equal readings, 20, 15, 10, 5 and 0 days back. Equal values are the special case: they
  // have no range to print and none to scale the axis by.
  for (int tag = 20; tag >= 0; tag -= 5) verlauf(db, id, JETZT.addDays(-tag), 4.99);
  verlauf(db, id, JETZT.addDays(-1), Wert(), u"Seite nicht erreichbar"_s);  // a failure leaves no point

  fenster.detailbereich->_verlauf_zeichnen(*db.artikel(id), true);
  // When lowest and highest price agree, a single value is printed, and for one source alone the
  // line carries no heading about the period.
  QCOMPARE(fenster.detailbereich->spannenanzeige->text(), u"laden.test: durchgehend 4,99"_s);
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(1));
  QCOMPARE(fenster.detailbereich->diagramm->daten().begin()->second.size(), size_t(5));
  QVERIFY(!fenster.detailbereich->diagramm->eigener_preis());
  const auto bereich = verlaufsdiagramm::wertebereich(fenster.detailbereich->diagramm->daten(), fenster.detailbereich->diagramm->eigener_preis());
  QVERIFY(bereich);
  // The axis runs 0.62 to either side of 4.99. Without that margin the range would have no height
  // and the flat line nowhere to lie.
  QVERIFY2(std::abs(bereich->first - 4.37) < 1e-9 && std::abs(bereich->second - 5.61) < 1e-9,
           qPrintable(u"%1 bis %2"_s.arg(bereich->first).arg(bereich->second)));
  // Drawing fills the chart, and this separate step decides whether chart or hint is visible. It
  // therefore has to come after the drawing.
  fenster.detailbereich->_detail_leerzustand();
  QVERIFY(!fenster.detailbereich->diagramm->isHidden());
  QVERIFY(fenster.detailbereich->verlauf_leer->isHidden());
}

void TestMainwindowDetails::verlauf_gruppe_und_zeitraum() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 a = quelle(db, u"G"_s, u"https://a-laden.test/g"_s);
  const qint64 b = quelle(db, u"G"_s, u"https://b-laden.test/g"_s);
  // Own price 10.00 net at 19 %: the chart's reference line is 11.90 gross.
  spalten(db, a, {{u"eigener_preis"_s, 10.0}, {u"vk_preisbasis"_s, u"netto"_s}, {u"mwst_satz"_s, 19.0}});
  // The only reading beyond the 56 days of the default period; it must appear once "alles" is
  // chosen and not before.
  verlauf(db, a, JETZT.addDays(-100), 3.00);  // outside eight weeks
  verlauf(db, a, JETZT.addDays(-10), 5.00);
  verlauf(db, a, JETZT.addDays(-2), 6.00);
  verlauf(db, b, JETZT.addDays(-3), 4.50);

  QCOMPARE(fenster.detailbereich->zeitraumwahl->currentText(), u"8 Wochen"_s);
  fenster.detailbereich->_verlauf_zeichnen(*db.artikel(a), false);
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(2));
  QVERIFY(fenster.detailbereich->diagramm->eigener_preis());
  // 10.00 × 1.19 = 11.90. The chart shows gross prices, so a net own price is raised by the tax
  // rate before it serves as reference line.
  QCOMPARE(*fenster.detailbereich->diagramm->eigener_preis(), 11.9);
  // Just the readings 5.00 and 6.00 count, mean 5.50. The second shop has a single value and is
  // reported as unchanged.
  QCOMPARE(fenster.detailbereich->spannenanzeige->text(),
           u8("Spanne über 8 Wochen – a-laden.test: 5,00 bis 6,00 (ø 5,50)   ·   b-laden.test: durchgehend 4,50"));

  // "alles" hands the whole history to the chart and to the range line.
  fenster.detailbereich->zeitraumwahl->setCurrentIndex(fenster.detailbereich->zeitraumwahl->findText(u"alles"_s));
  // Drawn by hand, as no row is chosen in this test. With the old reading the mean becomes (3 + 5
  // + 6) / 3 = 4.67.
  fenster.detailbereich->_verlauf_zeichnen(*db.artikel(a), false);
  QCOMPARE(fenster.detailbereich->diagramm->daten().at(u"a-laden.test"_s).size(), size_t(3));
  QCOMPARE(fenster.detailbereich->spannenanzeige->text(),
           u8("Spanne über alles – a-laden.test: 3,00 bis 6,00 (ø 4,67)   ·   b-laden.test: durchgehend 4,50"));

  // Only the source itself.
  fenster.detailbereich->_verlauf_zeichnen(*db.artikel(b), true);
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(1));
  // The own price was stored with source a; source b drawn alone has none, so there is no
  // reference line.
  QVERIFY(!fenster.detailbereich->diagramm->eigener_preis());
  QCOMPARE(fenster.detailbereich->spannenanzeige->text(), u"b-laden.test: durchgehend 4,50"_s);
}

void TestMainwindowDetails::verlauf_ohne_werte() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const qint64 id = quelle(db, u"L"_s, u"https://laden.test/l"_s);
  verlauf(db, id, JETZT.addDays(-90), 2.0);  // only outside the period
  const QString leer = u"Für den gewählten Zeitraum liegen noch keine Werte vor."_s;
  // Both kinds of drawing, one source and whole group, have to end in the same hint and an empty
  // chart.
  for (bool nur_quelle : {true, false}) {
    fenster.detailbereich->_verlauf_zeichnen(*db.artikel(id), nur_quelle);
    QCOMPARE(fenster.detailbereich->spannenanzeige->text(), leer);
    // The reading of 90 days ago must not reach the chart. An empty set of lines is what makes the
    // next step show the hint.
    QVERIFY(fenster.detailbereich->diagramm->daten().empty());
    fenster.detailbereich->_detail_leerzustand();
    QVERIFY(fenster.detailbereich->diagramm->isHidden());
    QVERIFY(!fenster.detailbereich->verlauf_leer->isHidden());
  }
}

void TestMainwindowDetails::nachweisknopf() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  // Both records belong to source a, so b serves as the source without evidence within the same
  // article.
  const qint64 a = quelle(db, u"N"_s, u"https://laden.test/a"_s);
  const qint64 b = quelle(db, u"N"_s, u"https://laden.test/b"_s);
  Preisbeleg beleg;
  beleg.alter_preis = 1.0;
  beleg.neuer_preis = 2.0;
  beleg.aenderung_prozent = 100.0;
  db.preisbeleg_speichern(a, beleg);
  db.preisbeleg_speichern(a, beleg);

  fenster.detailbereich->_preisbeleg_knopf_aktualisieren({b});
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise"_s);
  QVERIFY(!fenster.detailbereich->btn_preisbelege->isEnabled());
  // Disabled, it says why: none yet, and whether any will come.
  QCOMPARE(fenster.detailbereich->btn_preisbelege->toolTip(),
           u"Für die Auswahl liegen noch keine Nachweise vor.\nNachweise werden erst gespeichert, wenn sie in den "
           u"Einstellungen eingeschaltet sind."_s);
  // The setting changes the reason given for the disabled button: before, that evidence is not
  // being stored at all; now, that it will come with the next marked change. The button has to be
  // updated again to pick it up.
  db.einstellung_setzen(u"preisbeleg_modus"_s, u"beides"_s);
  fenster.detailbereich->_preisbeleg_knopf_aktualisieren({b});
  QCOMPARE(fenster.detailbereich->btn_preisbelege->toolTip(),
           u"Für die Auswahl liegen noch keine Nachweise vor.\nSie entstehen, sobald sich ein Preis bei einer Abfrage "
           u"deutlich ändert."_s);
  // A source meant twice (group row and opened child) counts once.
  fenster.detailbereich->_preisbeleg_knopf_aktualisieren({a, b, a});
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise (2)"_s);
  QVERIFY(fenster.detailbereich->btn_preisbelege->isEnabled());
  // With evidence there the button only says what it shows.
  QCOMPARE(fenster.detailbereich->btn_preisbelege->toolTip(),
           u"Gespeicherte Text- und Seitenbildnachweise von Preisänderungen anzeigen"_s);
}

// ---- the pane for a selection in the list -----------------------------------------------------

void TestMainwindowDetails::gruppe_gewaehlt() {
  Hauptfenster fenster(true);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  // The picture lies in the cache before the row is chosen, so it is shown at once and no download
  // starts.
  const QString pfad = im_cache(BILD_GROSS, Qt::white);
  fenster.tabelle_laden();
  QCOMPARE(fenster._ansicht(), u"gruppe"_s);
  // Group keys are in lower case, so the article "M-100" is found under "m-100".
  const int zeile = zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s);
  QVERIFY(zeile >= 0);
  waehlen(fenster, zeile);

  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"Vollmilch 3,5 % Fett, 1 l, länger haltbar"_s);
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"Oberartikel · 3 Händlerquellen"_s);
  QCOMPARE(wert_von(fenster, u"prioritaet"_s), u"Wichtig"_s);
  QCOMPARE(fenster.detailbereich->quellentabelle->rowCount(), 3);
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(3));
  // The captured fields of each source, under a line naming its shop.
  QVERIFY(!fenster.detailbereich->feldtabelle->isHidden());
  QVERIFY(fenster.detailbereich->felder_leer->isHidden());
  // Each shop takes one heading line, five fields and the product image, 7 rows; three shops give
  // 21. The headings therefore stand in the rows 0, 7 and 14.
  QCOMPARE(fenster.detailbereich->feldtabelle->rowCount(), 3 * 7);  // five fields and the product image each
  // In the order of the opened group's rows.
  const QStringList feldspalte = spalte(*fenster.detailbereich->feldtabelle, 0);
  QCOMPARE(QStringList({feldspalte[0], feldspalte[7], feldspalte[14]}),
           QStringList({u"hofladen-online.test"_s, u"grossmarkt.test"_s, u"frischmarkt.test"_s}));
  // A heading spans both columns. The span is also how feldwerte_lesbar tells headings from field
  // rows.
  for (const int kopf : {0, 7, 14}) QCOMPARE(fenster.detailbereich->feldtabelle->columnSpan(kopf, 0), 2);
  QCOMPARE(fenster.detailbereich->feldtabelle->columnSpan(15, 0), 1);
  QCOMPARE(feldspalte[15], u"Preis"_s);
  // Row 15 is the first field of the third shop. The stored number 0.99 is printed, without the
  // sign that the page text carries.
  QCOMPARE(fenster.detailbereich->feldtabelle->item(15, 1)->text(), u"0,99"_s);
  // A list of single readings belongs to one source; the group shows its history through the chart
  // alone.
  QVERIFY(fenster.detailbereich->verlauf_liste->isHidden());
  QVERIFY(!fenster.detailbereich->diagramm->isHidden());
  QVERIFY(fenster.detailbereich->spannenanzeige->text().startsWith(u"Spanne über 8 Wochen – "_s));
  QCOMPARE(fenster.detailbereich->btn_preisbelege->text(), u"Nachweise (2)"_s);
  // The group's image comes from its cheapest source with an image.
  QCOMPARE(fenster.detailbereich->artikelbild->toolTip(), u"Produktbild von grossmarkt.test\n"_s + BILD_GROSS);
  QCOMPARE(fenster.detailbereich->_bild_pfad, pfad);
  // The own price, 1.29 gross, is the chart's reference line.
  QVERIFY(fenster.detailbereich->diagramm->eigener_preis());
  QCOMPARE(*fenster.detailbereich->diagramm->eigener_preis(), 1.29);

  // An article of one source: its fields alone, no heading line.
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"a-1"_s));
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"Oberartikel · 1 Händlerquelle"_s);
  QCOMPARE(fenster.detailbereich->feldtabelle->rowCount(), 2);  // the price and the product image
  QCOMPARE(fenster.detailbereich->feldtabelle->item(0, 0)->text(), u"Preis"_s);
  QCOMPARE(fenster.detailbereich->feldtabelle->columnSpan(0, 0), 1);

  // Two articles meant: no one set of fields, and the hint says why.
  fenster.tabelle->item(zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"a-1"_s), 0)->setCheckState(Qt::Checked);
  // Two ticks now stand against one chosen row, and the ticks have to win: the card speaks of two
  // articles, although a single row is still selected.
  fenster.tabelle->item(zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"a-2"_s), 0)->setCheckState(Qt::Checked);
  // Called explicitly, so the pane is compared after both ticks have been set.
  fenster.detail_anzeigen();
  QVERIFY(fenster.detailbereich->feldtabelle->isHidden());
  QVERIFY(!fenster.detailbereich->felder_leer->isHidden());
  QVERIFY(fenster.detailbereich->felder_leer->text().startsWith(u"Mehrere Artikel gewählt"_s));
  // The card names both, not the first of them.
  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"2 Artikel ausgewählt"_s);
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"2 Quellen"_s);
  QCOMPARE(fenster.detailbereich->stammangaben.at(u"nummer"_s).second->text(), u"—"_s);
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  // Takes back the ticks. Nothing is meant any more, and the hint returns to its general text.
  fenster.auswahl_aufheben();
  fenster.detail_anzeigen();
  QVERIFY(fenster.detailbereich->felder_leer->text().startsWith(u"Hier stehen die Werte"_s));
  Q_UNUSED(s);
}

void TestMainwindowDetails::quelle_in_der_flachen_ansicht() {
  Hauptfenster fenster(true);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  im_cache(u"https://bilder.frischmarkt.test/milch.png"_s, Qt::yellow);
  // Changing the view lists one row per source, and it loads the sources just written, so no
  // separate load is needed.
  ansicht(fenster, u"einzeln"_s);
  const int zeile = zeile_mit(fenster, liste::ROLLE_ID, s.frisch);
  QVERIFY(zeile >= 0);
  waehlen(fenster, zeile);

  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"frischmarkt.test"_s);
  QCOMPARE(fenster.detailbereich->quellentabelle->rowCount(), 1);
  // The chart still shows every source of the own number.
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(3));
  // (1.19 − 0.99) / 1.19 is 16.8 %, rounded to 17. The stored currency "EUR" is printed in place
  // of the euro sign.
  QCOMPARE(fenster.detailbereich->aktionszeile->text(), u8("· Aktion: 0,99 EUR statt 1,19  (−17 %)"));
  QVERIFY(!fenster.detailbereich->aktionszeile->isHidden());
  QVERIFY(!fenster.detailbereich->feldtabelle->isHidden());
  // One source needs no heading line, so the count is the fields plus the image.
  QCOMPARE(fenster.detailbereich->feldtabelle->rowCount(), 6);  // five fields and the product image
  // History: newest first, time, five blanks, price and currency.
  QVERIFY(!fenster.detailbereich->verlauf_liste->isHidden());
  // All 53 readings are listed although the period stands at eight weeks: the choice applies to
  // the chart and not to this list.
  QCOMPARE(fenster.detailbereich->verlauf_liste->count(), 53);
  // The same sum as in schaufenster_bauen() for week 52, so the first line reads 10.03.2026 18:52
  // with 1.25. The last price stored with the source, 0.99, must not appear here.
  const QDateTime neueste = JETZT.addDays(-364 + 7 * 52).addSecs(6 * 3600 + 52 * 60);
  QCOMPARE(fenster.detailbereich->verlauf_liste->item(0)->text(), neueste.toString(u"dd.MM.yyyy  HH:mm"_s) + u"     1,25 EUR"_s);
  // Outside the grouped view a source without an image of its own shows none.
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_ID, s.hof));
  QCOMPARE(fenster.detailbereich->artikelbild->text(), u"kein\nBild"_s);
  im_cache(BILD_GROSS, Qt::white);
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_ID, s.gross));
  QVERIFY(!fenster.detailbereich->_bild_pfad.isEmpty());
  // The wholesale shop has no value for its original price, so the promotion line of the source
  // chosen before has to disappear.
  QVERIFY(fenster.detailbereich->aktionszeile->isHidden());
  // A failed reading shows its status with the symbol.
  bool fehlzeile = false;
  // The failures lie in the weeks 16, 33 and 50. The test looks for one of them anywhere in the
  // list, so it does not depend on the position.
  for (int n = 0; n < fenster.detailbereich->verlauf_liste->count(); ++n)
    fehlzeile = fehlzeile || fenster.detailbereich->verlauf_liste->item(n)->text().endsWith(u"     !  Seite nicht erreichbar"_s);
  QVERIFY(fehlzeile);
}

void TestMainwindowDetails::feldwerte() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  // Five fields for five situations: number read, text read, no selector, selector that finds
  // nothing, and set up but without any result yet.
  const Feldsatz felder{
      Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt},
      Feld{u"Grundpreis"_s, u".grund"_s, std::nullopt, false, std::nullopt},
      Feld{u"Marke"_s, QString(), std::nullopt, false, std::nullopt},
      Feld{u"Verfügbarkeit"_s, u".lager"_s, std::nullopt, false, std::nullopt},
      Feld{u"Staffelpreis"_s, u".staffel"_s, std::nullopt, true, std::nullopt},
  };
  const qint64 id = quelle(db, u"F-1"_s, u"https://laden.test/f"_s, u"Milch"_s, felder);
  feld(db, id, u"Preis"_s, {{u"letzter_wert"_s, u"4,99 €"_s}, {u"letzte_zahl"_s, 4.99}, {u"letzter_status"_s, u"ok"_s}});
  // Page text with tags in it. The cell shows the characters as they are, while the tooltip needs
  // them escaped.
  feld(db, id, u"Grundpreis"_s, {{u"letzter_wert"_s, u"<b>9,98 €</b> / 1 kg"_s}, {u"letzter_status"_s, u"ok"_s}});
  feld(db, id, u"Verfügbarkeit"_s, {{u"letzter_status"_s, u"Selektor nicht gefunden"_s}});
  feld(db, id, u"Staffelpreis"_s, {{u"letzter_status"_s, Wert()}});
  ansicht(fenster, u"einzeln"_s);
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_ID, id));

  const QTableWidget& tabelle = *fenster.detailbereich->feldtabelle;
  // "Produktbild" was not among the fields created; the table adds that row at the end by itself.
  QCOMPARE(spalte(tabelle, 0),
           (QStringList{u"Preis"_s, u"Grundpreis"_s, u"Marke"_s, u"Verfügbarkeit"_s, u"Staffelpreis"_s, u"Produktbild"_s}));
  // What a cell shows depends on the state: the number if there is one, else the text, else the
  // failure. A field without a selector says that it is not set up, and one without any status
  // gets a dash.
  QCOMPARE(spalte(tabelle, 1), (QStringList{u"4,99"_s, u"<b>9,98 €</b> / 1 kg"_s, u"nicht eingerichtet"_s,
                                            u"Selektor nicht gefunden"_s, u8("—"), u"neu"_s}));
  QCOMPARE(tabelle.item(0, 1)->toolTip(), u"4,99 €"_s);
  // The paragraph with pre-wrap keeps line breaks and blanks of the page text, which rich text
  // would otherwise run together.
  QCOMPARE(tabelle.item(1, 1)->toolTip(), u"<p style='white-space:pre-wrap'>&lt;b&gt;9,98 €&lt;/b&gt; / 1 kg</p>"_s);
  QCOMPARE(tabelle.item(2, 1)->toolTip(), QString());
  // For a failed field the tooltip names the selector, which is what has to be corrected.
  QCOMPARE(tabelle.item(3, 1)->toolTip(), u".lager"_s);
  const QColor fehler(fenster.farben.fehler);
  QCOMPARE(tabelle.item(3, 1)->foreground().color(), fehler);
  for (int zeile : {0, 1, 2, 4, 5}) QVERIFY2(tabelle.item(zeile, 1)->foreground().color() != fehler, qPrintable(QString::number(zeile)));
}

void TestMainwindowDetails::quelle_unter_offener_gruppe() {
  Hauptfenster fenster(true);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  // The group must be marked as open before the list is loaded, because the load decides whether
  // its source rows are created.
  fenster.artikelliste->_offene_gruppen.insert(u"m-100"_s);
  fenster.tabelle_laden();
  const int gruppe = zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s);
  QVERIFY(gruppe >= 0);
  // The source rows follow the group row; pick the one of the wholesale shop.
  int kind = -1;
  // The three rows below the group are its sources. They are told apart by their id, so the test
  // does not depend on their sorting.
  for (int zeile = gruppe + 1; zeile <= gruppe + 3; ++zeile)
    if (fenster.tabelle->item(zeile, 0)->data(liste::ROLLE_ID).toLongLong() == s.gross) kind = zeile;
  QVERIFY(kind > gruppe);
  // Choosing a source under its group means that source alone, unlike the flat view, where the
  // chart still shows the whole group.
  waehlen(fenster, kind);

  // Only that source's line; its range in the single form; no master data of the group.
  QCOMPARE(fenster.detailbereich->diagramm->daten().size(), size_t(1));
  QVERIFY(fenster.detailbereich->spannenanzeige->text().startsWith(u"grossmarkt.test: "_s));
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"grossmarkt.test"_s);
  QCOMPARE(fenster.detailbereich->quellentabelle->rowCount(), 1);
  // The first line of the tooltip holds the profile; the remaining lines are not of interest here.
  QCOMPARE(fenster.detailbereich->quellentabelle->item(0, 1)->toolTip().section(u'\n', 0, 0), u"Markt / Profil: Großhandel Nord"_s);
}

void TestMainwindowDetails::zeitraum_wechsel_zeichnet_neu() {
  Hauptfenster fenster(true);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  fenster.tabelle_laden();
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s));
  const size_t acht_wochen = fenster.detailbereich->diagramm->daten().at(u"frischmarkt.test"_s).size();
  // No redraw is requested: the change of the period has to lead to it on its own. The market
  // never failed, so the whole year gives 53 points.
  fenster.detailbereich->zeitraumwahl->setCurrentIndex(fenster.detailbereich->zeitraumwahl->findText(u"alles"_s));
  QCOMPARE(fenster.detailbereich->diagramm->daten().at(u"frischmarkt.test"_s).size(), size_t(53));
  QVERIFY(acht_wochen < 53);
  QVERIFY(fenster.detailbereich->spannenanzeige->text().startsWith(u"Spanne über alles – "_s));
  Q_UNUSED(s);
}

void TestMainwindowDetails::verschwundene_quelle() {
  // A source deleted behind the list's back counts as nothing meant.
  Hauptfenster fenster(true);
  const qint64 id = quelle(*fenster.db, u"V-1"_s, u"https://laden.test/v"_s);
  quelle(*fenster.db, u"V-2"_s, u"https://laden.test/w"_s);
  ansicht(fenster, u"einzeln"_s);
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_ID, id));
  QCOMPARE(fenster.detailbereich->artikelshop->text(), u"laden.test"_s);
  // Deleted directly in the store without a new load, so the list still holds the chosen row with
  // an id that leads nowhere.
  fenster.db->artikel_loeschen(id);
  // The pane has to look the id up again and treat the miss like an empty selection, instead of
  // keeping what it showed before.
  fenster.detail_anzeigen();
  QCOMPARE(fenster.detailbereich->artikeltitel->text(), u"Kein Artikel ausgewählt"_s);
  QCOMPARE(fenster.detailbereich->quellentabelle->rowCount(), 0);
  QVERIFY(fenster.detailbereich->diagramm->isHidden());
}

void TestMainwindowDetails::nachweise_zeigen() {
  Hauptfenster fenster(false);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  fenster.tabelle_laden();
  waehlen(fenster, zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s));
  QVERIFY(fenster.detailbereich->btn_preisbelege->isEnabled());
  // The click opens the viewer modally on the meant sources' evidence, without a box.
  QList<qint64> gezeigt;
  bool modal = false;
  // The window hands each dialog to this function in place of running it, so the test is not held
  // up by a modal loop. The contents are read here, and the result tells the window that the
  // dialog was dismissed.
  fenster._dialog_tuer = [&](QDialog& dialog) {
    auto* belege = qobject_cast<PreisbelegeDialog*>(&dialog);
    if (belege) {
      modal = true;
      for (const Preisbelegeintrag& e : belege->eintraege) gezeigt.push_back(e.artikel_id);
    }
    return int(QDialog::Rejected);
  };
  fenster.detailbereich->btn_preisbelege->click();
  QVERIFY(modal);
  // The market's id appears twice because it has two records; the other two shops of the group
  // contribute nothing.
  QCOMPARE(gezeigt, (QList<qint64>{s.frisch, s.frisch}));
  QVERIFY(_antworter->anfragen().isEmpty());
}

void TestMainwindowDetails::bildschirmfoto_data() {
  QTest::addColumn<QString>("ansicht");
  QTest::addColumn<int>("reiter");
  QTest::addColumn<bool>("dunkel");
  // The wide rows force 520 pixels on the detail column, so the layout is tried both as it opens
  // and as a user might drag it.
  QTest::addColumn<int>("breite");  // of the detail column; 0 keeps the window's own layout
  QTest::newRow("gruppe_verlauf") << u"gruppe"_s << 2 << false << 0;
  QTest::newRow("gruppe_quellen") << u"gruppe"_s << 1 << false << 0;
  QTest::newRow("quelle_details") << u"einzeln"_s << 0 << false << 0;
  QTest::newRow("gruppe_verlauf_dunkel") << u"gruppe"_s << 2 << true << 0;
  QTest::newRow("gruppe_verlauf_breit") << u"gruppe"_s << 2 << false << 520;
  QTest::newRow("gruppe_quellen_breit") << u"gruppe"_s << 1 << false << 520;
  QTest::newRow("quelle_details_breit") << u"einzeln"_s << 0 << false << 520;
}

void TestMainwindowDetails::bildschirmfoto() {
  // With LU_BILDER=<folder> the grabs are written there to be looked at.
  QFETCH(QString, ansicht);
  QFETCH(int, reiter);
  QFETCH(bool, dunkel);
  QFETCH(int, breite);
  {
    // The block closes this connection before the window opens its own. The theme has to be stored
    // by then, since the window is built with it.
    Datenbank db;
    db.einstellung_setzen(u"thema"_s, dunkel ? u"dunkel"_s : u"hell"_s);
  }
  Hauptfenster fenster(false);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  for (const QString& adresse : {BILD_GROSS, u"https://bilder.frischmarkt.test/milch.png"_s}) {
    QFile datei(QDir(bilder::ordner()).filePath(bilder::dateiname(adresse)));
    QVERIFY(datei.open(QIODevice::WriteOnly));
    // Put in place for both addresses, because the grouped view shows the wholesale shop's picture
    // and the flat view the market's own.
    datei.write(produktbild());
  }
  fenster.resize(1600, 1000);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  ::ansicht(fenster, ansicht);
  fenster.tabelle_laden();
  fenster.detailbereich->zeitraumwahl->setCurrentIndex(fenster.detailbereich->zeitraumwahl->findText(u"alles"_s));
  // The grouped view is searched by article key and the flat one by source id, as each view fills
  // a different role.
  const int zeile = ansicht == u"gruppe"_s ? zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s)
                                          : zeile_mit(fenster, liste::ROLLE_ID, s.frisch);
  QVERIFY(zeile >= 0);
  waehlen(fenster, zeile);
  fenster.detailbereich->detail_reiter->setCurrentIndex(reiter);
  fenster.detailbereich->btn_plausi->setChecked(true);
  // Gives the layout time to settle, as widths and scroll bars are measured below.
  QTest::qWait(50);
  if (breite > 0) {
    // The splitter treats these as wishes and may shift them because of its handle and the minimum
    // widths, hence the tolerance of 20 pixels below.
    fenster.hauptteiler->setSizes({fenster.hauptteiler->width() - breite, breite});
    QTest::qWait(50);
    QVERIFY(std::abs(fenster.detailspalte->width() - breite) < 20);
  }

  QVERIFY(!fenster.detailspalte->horizontalScrollBar()->isVisible());
  QCOMPARE(fenster.detailbereich->artikelbild->pixmap().isNull(), false);
  // The chart is checked on its own tab alone; on the others it is not visible and has no
  // meaningful size.
  if (reiter == 2) {
    QVERIFY(fenster.detailbereich->diagramm->isVisible());
    QVERIFY(fenster.detailbereich->diagramm->width() > 200);
    // Without hover points the chart would be drawn but could not answer the mouse.
    QCOMPARE(fenster.detailbereich->diagramm->schwebepunkte().empty(), false);
    QVERIFY(fenster.detailbereich->diagramm->plotflaeche().width() > 100);
  }
  // The detail column's content follows its width: nothing sticks out to the right.
  QWidget* inhalt = fenster.detailspalte->widget();
  QVERIFY(inhalt->width() <= fenster.detailspalte->viewport()->width());
  const QImage bild = fenster.grab().toImage();
  QVERIFY(!bild.isNull());
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  if (!ziel.isEmpty()) {
    // The name of the data row becomes part of the file name, so the rows do not overwrite each
    // other's pictures.
    QVERIFY(bild.save(QDir(ziel).filePath(u"details_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
    const QImage spalte = fenster.detailspalte->grab().toImage();
    QVERIFY(spalte.save(QDir(ziel).filePath(u"details_spalte_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
  }
}

void TestMainwindowDetails::nichts_abgeschnitten_data() {
  QTest::addColumn<QSize>("groesse");
  QTest::addColumn<int>("breite");  // of the detail column; 0 keeps the window's own layout
  // The widths below 1600 matter most: the less room the window has, the sooner a column is cut
  // off.
  QTest::newRow("1600x1000") << QSize(1600, 1000) << 0;
  QTest::newRow("1380x900") << QSize(1380, 900) << 0;
  QTest::newRow("1380x900_breit") << QSize(1380, 900) << 560;
}

void TestMainwindowDetails::nichts_abgeschnitten() {
  // The sources table opens at its left edge with every column in view, and the history's head
  // row shows its title, period and evidence button whole, at the default column width too.
  QFETCH(QSize, groesse);
  QFETCH(int, breite);
  Hauptfenster fenster(false);
  schaufenster_bauen(*fenster.db);
  fenster.resize(groesse);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  ::ansicht(fenster, u"gruppe"_s);
  fenster.tabelle_laden();
  if (breite > 0) {
    fenster.hauptteiler->setSizes({fenster.hauptteiler->width() - breite, breite});
    QTest::qWait(20);
  }
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  // A QVERIFY inside this function returns from the function only. A picture that cannot be saved
  // marks the test as failed, but the checks after it still run.
  const auto foto = [&](const QString& name) {
    if (!ziel.isEmpty())
      QVERIFY(fenster.grab().save(QDir(ziel).filePath(u"details_"_s + QString::fromLatin1(QTest::currentDataTag()) +
                                                      u"_"_s + name + u".png"_s)));
  };
  const int gruppe = zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s);
  QVERIFY(gruppe >= 0);
  waehlen(fenster, gruppe);
  fenster.detailbereich->detail_reiter->setCurrentIndex(1);
  QTest::qWait(20);
  foto(u"quellen"_s);

  QTableWidget& quellen = *fenster.detailbereich->quellentabelle;
  QCOMPARE(quellen.rowCount(), 3);
  const QAbstractItemView& sicht = quellen;  // the measure of a column's cells is public here
  // A maximum of 0 means that there is nothing to scroll to; together with the value of 0 the
  // table stands at its left edge.
  QCOMPARE(quellen.horizontalScrollBar()->maximum(), 0);
  QCOMPARE(quellen.horizontalScrollBar()->value(), 0);
  int summe = 0;
  for (int spalte = 0; spalte < 3; ++spalte) {
    summe += quellen.columnWidth(spalte);
    // In a wide column every text is whole; in a narrow one at least the prices are.
    const int noetig = std::max(sicht.sizeHintForColumn(spalte), quellen.horizontalHeader()->sectionSizeHint(spalte));
    if (breite > 0 || spalte == 1)
      QVERIFY2(quellen.columnWidth(spalte) >= (breite > 0 ? noetig : sicht.sizeHintForColumn(spalte)),
               qPrintable(QString::number(spalte)));
  }
  // Checked against the visible area and not the table's own width, which also includes frame and
  // scroll bar.
  QVERIFY(summe <= quellen.viewport()->width());

  fenster.detailbereich->detail_reiter->setCurrentIndex(2);
  QTest::qWait(20);
  foto(u"verlauf"_s);
  QLabel* titel = nullptr;
  // The heading has no member of its own in the pane, so it is found by its text on the history
  // tab.
  for (QLabel* label : fenster.detailbereich->detail_reiter->widget(2)->findChildren<QLabel*>())
    if (label->text() == u"Preisverlauf"_s) titel = label;
  QVERIFY(titel);
  QWidget* flaeche = fenster.detailspalte->viewport();
  for (QWidget* w : QList<QWidget*>{titel, fenster.detailbereich->zeitraumwahl, fenster.detailbereich->btn_preisbelege}) {
    QVERIFY2(w->isVisible(), w->metaObject()->className());
    // At least the preferred width means that the text is not shortened.
    QVERIFY2(w->width() >= w->sizeHint().width(), w->metaObject()->className());
    // The right edge is converted into the coordinates of the visible column. A widget can have
    // its full width and still stick out, which the check before would miss.
    QVERIFY2(w->mapTo(flaeche, QPoint(w->width(), 0)).x() <= flaeche->width(), w->metaObject()->className());
  }
  // In a column wide enough all three stand on one row.
  if (breite > 0) {
    // Label, choice and button differ in height, so their middles are compared and not their upper
    // edges. A difference of 2 pixels is allowed for rounding.
    const auto mitte = [flaeche](QWidget* w) { return w->mapTo(flaeche, QPoint(0, w->height() / 2)).y(); };
    QVERIFY(std::abs(mitte(titel) - mitte(fenster.detailbereich->btn_preisbelege)) <= 2);
    QVERIFY(std::abs(mitte(fenster.detailbereich->zeitraumwahl) - mitte(fenster.detailbereich->btn_preisbelege)) <= 2);
  }
}

void TestMainwindowDetails::feldwerte_lesbar() {
  // On a small screen the captured fields show their values beside the names, inside the
  // column: no sideways scrolling, the names no wider than they need (a long one is cut).
  Hauptfenster fenster(false);
  const Schaufenster s = schaufenster_bauen(*fenster.db);
  // Gives the field with the longest name a value, so the width of the name column and that of the
  // values compete.
  feld(*fenster.db, s.frisch, u"Händler-Art.-Nr."_s,
       {{u"letzter_wert"_s, u"100200-A"_s}, {u"letzter_status"_s, u"ok"_s}});
  fenster.resize(1366, 768);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  // The grouped view adds heading rows that span both columns, and these must not widen the name
  // column either.
  for (const QString& art : {u"gruppe"_s, u"einzeln"_s}) {
    ::ansicht(fenster, art);
    fenster.tabelle_laden();
    const int zeile = art == u"gruppe"_s ? zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s)
                                         : zeile_mit(fenster, liste::ROLLE_ID, s.frisch);
    QVERIFY(zeile >= 0);
    waehlen(fenster, zeile);
    fenster.detailbereich->detail_reiter->setCurrentIndex(0);
    QTest::qWait(20);
    QTableWidget& felder = *fenster.detailbereich->feldtabelle;
    QVERIFY(felder.isVisible());
    QVERIFY(felder.rowCount() >= 5);
    // The visible width of the table, without frame and scroll bar, is what both columns have to
    // share.
    const int platz = felder.viewport()->width();
    QVERIFY2(felder.horizontalScrollBar()->maximum() == 0, qPrintable(art));
    QVERIFY2(felder.columnWidth(0) + felder.columnWidth(1) <= platz, qPrintable(art));
    // The values get the larger part, and a short one shows whole.
    QVERIFY2(felder.columnWidth(1) >= platz / 2, qPrintable(art));
    const QAbstractItemView& sicht = felder;
    // Heading rows are left out because their text spans two columns. The measure is taken for one
    // known short value, "0,99 € / 1 l", since longer ones may be cut.
    for (int z = 0; z < felder.rowCount(); ++z)
      if (felder.columnSpan(z, 0) == 1 && felder.item(z, 1) && felder.item(z, 1)->text() == u"0,99 € / 1 l"_s)
        QVERIFY(felder.columnWidth(1) >= sicht.sizeHintForIndex(felder.model()->index(z, 1)).width());
    // A name that fits stays whole.
    QVERIFY(felder.columnWidth(0) >= felder.fontMetrics().horizontalAdvance(u"Preis"_s));
  }
}

// ---- plausibility panel ----------------------------------------------------------------------

void TestMainwindowDetails::preisschwelle_data() {
  QTest::addColumn<QString>("schwelle");
  QTest::addColumn<QVariant>("vorher");
  QTest::addColumn<QVariant>("jetzt");
  QTest::addColumn<QString>("text");  // empty: the source does not count
  // (5 − 4) / 4 is 25 %, equal to the threshold: reaching it is enough. At 4.99 in the next row it
  // is 24.75 % and no longer counts.
  QTest::newRow("genau_die_schwelle") << u"25"_s << QVariant(4.0) << QVariant(5.0) << u"Milch: +25,0 %"_s;
  QTest::newRow("knapp_darunter") << u"25"_s << QVariant(4.0) << QVariant(4.99) << QString();
  QTest::newRow("abwaerts") << u"25"_s << QVariant(4.0) << QVariant(3.0) << u8("Milch: −25,0 %");
  // 3.20 → 4.00 is 25 % exactly, 24.999999999999993 in binary.
  QTest::newRow("binaerbruch") << u"25"_s << QVariant(3.2) << QVariant(4.0) << u"Milch: +25,0 %"_s;
  // 4.00 to 5.20 is exactly the 30 % that apply when no threshold is stored.
  QTest::newRow("leer_heisst_30") << QString() << QVariant(4.0) << QVariant(5.2) << u"Milch: +30,0 %"_s;
  // 5.19 makes 29.75 %, just below 30, so a text that is no number must lead to the default and
  // not to 0.
  QTest::newRow("unlesbar_heisst_30") << u"viel"_s << QVariant(4.0) << QVariant(5.19) << QString();
  // A whole number, as the settings dialog shows it: a fraction is no threshold of its own.
  QTest::newRow("bruch_heisst_30") << u"12.5"_s << QVariant(4.0) << QVariant(5.19) << QString();
  QTest::newRow("ohne_vorpreis") << u"25"_s << QVariant() << QVariant(5.0) << QString();
  // A change from 0 has no percentage, so the source is left out and nothing is divided by zero.
  QTest::newRow("vorpreis_null") << u"25"_s << QVariant(0.0) << QVariant(5.0) << QString();
  QTest::newRow("preis_null") << u"25"_s << QVariant(4.0) << QVariant(0.0) << QString();
  QTest::newRow("ohne_preis") << u"25"_s << QVariant(4.0) << QVariant() << QString();
}

void TestMainwindowDetails::preisschwelle() {
  QFETCH(QString, schwelle);
  QFETCH(QVariant, vorher);
  QFETCH(QVariant, jetzt);
  QFETCH(QString, text);
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(u"pruefschwelle"_s, schwelle);
  // The switch for the check is turned off on purpose; the finding in the pane has to appear all
  // the same.
  db.einstellung_setzen(u"pruefung_aktiv"_s, u"0"_s);  // does not switch the finding off
  const qint64 id = quelle(db, u"4711"_s, u"https://laden.test/p"_s, u"Milch"_s);
  spalten(db, id, {{u"vorheriger_preis"_s, wert_aus(vorher)}, {u"letzter_preis"_s, wert_aus(jetzt)},
                   {u"letzte_pruefung"_s, u"2026-03-10T09:41:00"_s}});

  const std::vector<Detailspalte::Befund> befunde = fenster.detailbereich->_befunde();
  if (text.isEmpty()) {
    // Other findings are allowed here, but the price change would have to stand in front, so
    // looking at the first entry is enough.
    QVERIFY(befunde.empty() || befunde.front().titel != u"Ungewöhnliche Preisänderung"_s);
    return;
  }
  QVERIFY(!befunde.empty());
  // The time is that of the source's last query, 09:41, not the moment at which the finding is
  // computed.
  QCOMPARE(befunde.front(), (Detailspalte::Befund{u"fehler"_s, u"Ungewöhnliche Preisänderung"_s, text, u"09:41"_s}));
}

void TestMainwindowDetails::groesste_preisaenderung() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  const std::vector<std::tuple<QString, double, double>> quellen{
      {u"Butter"_s, 4.0, 5.4},  // +35 %
      {QString(), 4.0, 2.3},    // −42.5 %, no name: its own number
      {u"Quark"_s, 4.0, 2.3},   // as large, but later in the list
      {u"Sahne"_s, 4.0, 4.4},   // +10 %, below the threshold
  };
  int n = 0;
  for (const auto& [name, vorher, jetzt] : quellen) {
    ++n;
    const qint64 id = quelle(db, u"N-"_s + QString::number(n), u"https://laden.test/"_s + QString::number(n), name);
    // The hour of the last query equals the source's number, so the time in the finding reveals
    // which source was taken.
    spalten(db, id, {{u"vorheriger_preis"_s, vorher}, {u"letzter_preis"_s, jetzt},
                     {u"letzte_pruefung"_s, u"2026-03-10T0%1:00:00"_s.arg(n)}});
  }
  const std::vector<Detailspalte::Befund> befunde = fenster.detailbereich->_befunde();
  QVERIFY(!befunde.empty());
  // Three changes exceed the default of 30 %. The largest counts by size whatever its sign, and of
  // two equal ones the first in the list is named: N-2, with N-1 and N-3 as the two others.
  QCOMPARE(befunde.front().text, u8("N-2: −42,5 % und 2 weitere"));
  QCOMPARE(befunde.front().zeit, u"02:00"_s);
}

void TestMainwindowDetails::datenluecke_data() {
  QTest::addColumn<QStringList>("abfragen");  // last query per source; "" never queried
  QTest::addColumn<QString>("befund");        // "title | text", empty: no data gap
  QTest::addColumn<QString>("zeit");
  // Gives the stamp of a moment so many seconds before JETZT, so the rows can state ages instead
  // of dates.
  const auto vor = [](qint64 sekunden) { return zeit::stempel(JETZT.addSecs(-sekunden)); };
  // The sources are 25, 49 and 1 hours old; the first two are over the limit. 49 hours before noon
  // is 11:00 two days earlier, hence the time of day.
  QTest::newRow("zwei_luecken") << QStringList{vor(25 * 3600), vor(49 * 3600), vor(3600)}
                                << u8("Datenlücke bei 2 Artikeln | Seit über 24 Std. kein frischer Preis. Älteste: "
                                      "laden2.test, vor 49 Std.")
                                << u"11:00"_s;
  // The limit has to be exceeded, so exactly 24 hours is still fresh. One second more, in the next
  // row, makes a gap, and that age is cut down to whole hours and not rounded up.
  QTest::newRow("genau_24_stunden") << QStringList{vor(24 * 3600)} << QString() << QString();
  // A source that was never queried has no old price and is not counted as a gap.
  QTest::newRow("eine_luecke") << QStringList{vor(24 * 3600 + 1), QString()}
                               << u8("Datenlücke bei laden1.test | Letzter Preis vor 24 Std.") << u"11:59"_s;
  // With equal ages the first source is named, so the text does not change from one computation to
  // the next.
  QTest::newRow("gleich_alt") << QStringList{vor(30 * 3600), vor(30 * 3600)}
                              << u8("Datenlücke bei 2 Artikeln | Seit über 24 Std. kein frischer Preis. Älteste: "
                                    "laden1.test, vor 30 Std.")
                              << u"06:00"_s;
  // A stamp that cannot be read has no age and must not be taken for a very old one.
  QTest::newRow("unlesbar") << QStringList{u"gestern"_s, QString()} << QString() << QString();
}

void TestMainwindowDetails::datenluecke() {
  QFETCH(QStringList, abfragen);
  QFETCH(QString, befund);
  QFETCH(QString, zeit);
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  int n = 0;
  for (const QString& zuletzt : abfragen) {
    ++n;
    const qint64 id = quelle(db, u"D-"_s + QString::number(n), u"https://laden%1.test/p"_s.arg(n));
    spalten(db, id, {{u"letzte_pruefung"_s, zuletzt.isEmpty() ? Wert() : Wert(zuletzt)}});
  }
  std::optional<Detailspalte::Befund> gefunden;
  // Other findings may stand in the list as well, so the one about the gap is picked out by the
  // beginning of its title.
  for (const Detailspalte::Befund& eintrag : fenster.detailbereich->_befunde())
    if (eintrag.titel.startsWith(u"Datenlücke"_s)) gefunden = eintrag;
  if (befund.isEmpty()) {
    QVERIFY(!gefunden);
    return;
  }
  QVERIFY(gefunden);
  QCOMPARE(gefunden->titel + u" | "_s + gefunden->text, befund);
  QCOMPARE(gefunden->schwere, u"warnung"_s);
  QCOMPARE(gefunden->zeit, zeit);
}

void TestMainwindowDetails::ohne_preisstelle() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  quelle(db, u"P-1"_s, u"https://laden.test/1"_s);  // set up
  const Feldsatz nur_bild{Feld{u"Produktbild"_s, u".bild img"_s, std::nullopt, false, std::nullopt}};
  // Has a field, but not one for the price, which is a different case from having no fields.
  quelle(db, u"P-2"_s, u"https://laden.test/2"_s, u"Milch"_s, nur_bild);
  QCOMPARE(befundtexte(fenster),
           QStringList{u8("Ohne Preisstelle | Ein Artikel weiß nicht, wo der Preis steht.")});

  // A selector made of blanks points nowhere and has to count as missing.
  const Feldsatz leer{Feld{u"Preis"_s, u"   "_s, std::nullopt, true, std::nullopt}};
  quelle(db, u"P-3"_s, u"https://laden.test/3"_s, u"Sahne"_s, leer);
  const qint64 ohne_felder = quelle(db, u"P-4"_s, u"https://laden.test/4"_s);
  // Removes the field rows that creating the source has made, which leaves a source without any
  // field. Together with P-2 and P-3 that gives three, and the text changes to the plural.
  db.con.ausfuehren(u"DELETE FROM feld WHERE artikel_id = ?"_s, {ohne_felder});
  db.con.commit();
  QCOMPARE(befundtexte(fenster),
           QStringList{u8("Ohne Preisstelle | 3 Artikel wissen nicht, wo der Preis steht.")});
}

void TestMainwindowDetails::lesefehler_data() {
  // Per source: the price of an earlier run (empty: none) and its status in the last run;
  // the expected finding ("title | text"; empty: none) and its time of day.
  QTest::addColumn<QStringList>("frueher");
  QTest::addColumn<QStringList>("zuletzt");
  QTest::addColumn<QString>("befund");
  QTest::addColumn<QString>("zeit");
  // Three of four fail: the oldest kept price is the one read first, two weeks ago.
  QTest::newRow("drei_von_vier") << QStringList{u"2,49"_s, u"2,59"_s, u"2,39"_s, u"2,45"_s}
                                 << QStringList{u"HTTP 404"_s, u"ok"_s, u"Zeitüberschreitung"_s, u"HTTP 404"_s}
                                 << u8("Lesefehler bei 3 Quellen | Letzte Abfrage ohne Preis – gezeigt werden früher "
                                       "gelesene Preise. Älteste: laden1.test, Preis vom 24.02.2026.")
                                 << u"12:00"_s;
  QTest::newRow("eine") << QStringList{u"2,49"_s, u"2,59"_s} << QStringList{u"ok"_s, u"Seite nicht erreichbar"_s}
                        << u8("Lesefehler bei laden2.test | Letzte Abfrage: Seite nicht erreichbar. Gezeigt wird der "
                              "Preis vom 03.03.2026.")
                        << u"12:00"_s;
  // Never read a price: that one counts as the oldest.
  QTest::newRow("nie_gelesen") << QStringList{u"2,49"_s, QString()}
                               << QStringList{u"HTTP 500"_s, u"HTTP 404"_s}
                               << u8("Lesefehler bei 2 Quellen | Letzte Abfrage ohne Preis – gezeigt werden früher "
                                     "gelesene Preise. Älteste: laden2.test, noch ohne gelesenen Preis.")
                               << u"12:00"_s;
  // A conspicuous price and a fresh source are no failed reads.
  QTest::newRow("keine") << QStringList{u"2,49"_s, QString()} << QStringList{u"prüfen"_s, u"neu"_s} << QString()
                         << QString();
}

void TestMainwindowDetails::lesefehler() {
  QFETCH(QStringList, frueher);
  QFETCH(QStringList, zuletzt);
  QFETCH(QString, befund);
  QFETCH(QString, zeit);
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  std::vector<qint64> ids;
  for (int n = 0; n < frueher.size(); ++n) {
    const qint64 id = quelle(db, u"L-"_s + QString::number(n + 1), u"https://laden%1.test/p"_s.arg(n + 1));
    ids.push_back(id);
    // The earlier runs read the price, the first source's a week before the others.
    if (!frueher[n].isEmpty()) {
      // A result is stored under the current time, so the clock is set back to give the earlier
      // readings their age.
      zeit::uhr_stellen(JETZT.addDays(n == 0 ? -14 : -7));
      // The text goes through the same price parser as page values, so "2,49" becomes 2.49.
      db.ergebnis_speichern(id, price_parse::find_price(frueher[n]).betrag, u"EUR"_s, frueher[n], u"ok"_s);
    }
  }
  // The last run, an hour ago for every source: no data gap, only what failed.
  zeit::uhr_stellen(JETZT);
  for (int n = 0; n < zuletzt.size(); ++n) {
    const bool ok = zuletzt[n] == u"ok"_s;
    // "neu" stands for a source that was not part of the last run; it keeps the state in which it
    // was created.
    if (zuletzt[n] == u"neu"_s) continue;
    // "prüfen" carries a price as "ok" does, while the failures store none. 2.50 lies close to the
    // earlier prices, so no finding about a price change gets in the way.
    db.ergebnis_speichern(ids[size_t(n)], ok || zuletzt[n] == u"prüfen"_s ? std::optional<double>(2.5) : std::nullopt,
                          u"EUR"_s, {}, zuletzt[n]);
  }
  std::optional<Detailspalte::Befund> gefunden;
  for (const Detailspalte::Befund& eintrag : fenster.detailbereich->_befunde())
    if (eintrag.titel.startsWith(u"Lesefehler"_s)) gefunden = eintrag;
  if (befund.isEmpty()) {
    QVERIFY(!gefunden);
    return;
  }
  QVERIFY(gefunden);
  QCOMPARE(gefunden->titel + u" | "_s + gefunden->text, befund);
  QCOMPARE(gefunden->schwere, u"fehler"_s);
  // The last run is stored while the clock stands at JETZT, so the expected time of day is 12:00.
  QCOMPARE(gefunden->zeit, zeit);
  // The panel never says all is current while reads fail.
  fenster.pruefungen_anzeigen();
  QVERIFY(fenster.detailbereich->_plausi_warnungen >= 1);
  QVERIFY(!befundtexte(fenster).join(u'\n').contains(u"Nichts zu beanstanden"_s));
}

void TestMainwindowDetails::plausibilitaet_knopf_und_zeilen() {
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  // One source that fails on three counts: its price doubles, its last query is three days old and
  // its price field has no selector. Each leads to a finding of its own.
  const qint64 id = quelle(db, u"X"_s, u"https://laden.test/x"_s, u"Milch"_s,
                           Feldsatz{Feld{u"Preis"_s, QString(), std::nullopt, true, std::nullopt}});
  spalten(db, id, {{u"vorheriger_preis"_s, 2.0}, {u"letzter_preis"_s, 4.0},
                   {u"letzte_pruefung"_s, zeit::stempel(JETZT.addDays(-3))}});

  fenster.pruefungen_anzeigen();
  fenster.pruefungen_anzeigen();  // a second fill replaces the rows, nested labels included
  // Replaced rows are only marked for deletion. Unless that is carried out here, findChildren
  // below would find the labels of the first fill as well.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCOMPARE(fenster.detailbereich->pruefliste->count(), 3);
  QCOMPARE(fenster.detailbereich->_plausi_warnungen, 3);
  QStringList titel;
  for (QLabel* etikett : fenster.detailbereich->pruefkarte->findChildren<QLabel*>())
    if (etikett->styleSheet().contains(u"font-weight: 600"_s)) titel << etikett->text();
  QCOMPARE(titel, (QStringList{u"Ungewöhnliche Preisänderung"_s, u"Datenlücke bei laden.test"_s,
                               u"Ohne Preisstelle"_s}));

  // Closed: the count in the warning colour; open: the other arrow and no colour of its own.
  QCOMPARE(fenster.detailbereich->btn_plausi->text(), u8("▴ Plausibilität  (3)"));
  // While the panel is closed the colour is the only hint besides the number; once open, the rows
  // speak for themselves and the style is dropped.
  QVERIFY(fenster.detailbereich->btn_plausi->styleSheet().contains(fenster.farben.warnung));
  fenster.detailbereich->btn_plausi->click();
  QVERIFY(!fenster.detailbereich->pruef_rolle->isHidden());
  QCOMPARE(fenster.detailbereich->btn_plausi->text(), u8("▾ Plausibilität  (3)"));
  QVERIFY(fenster.detailbereich->btn_plausi->styleSheet().isEmpty());
  fenster.detailbereich->btn_plausi->click();
  QVERIFY(fenster.detailbereich->pruef_rolle->isHidden());
  QCOMPARE(fenster.detailbereich->btn_plausi->text(), u8("▴ Plausibilität  (3)"));
}

void TestMainwindowDetails::plausibilitaet_ohne_befund() {
  Hauptfenster fenster(true);
  QVERIFY(fenster.detailbereich->_befunde().empty());  // an empty store
  const qint64 id = quelle(*fenster.db, u"Y"_s, u"https://laden.test/y"_s);
  // Queried a minute ago, with a price place and no change of price, so none of the checks has
  // anything to report.
  spalten(*fenster.db, id, {{u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-60))}});
  fenster.pruefungen_anzeigen();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The one row is the message that nothing was found. It must not count as a warning, so
  // _plausi_warnungen stays 0 although the list is not empty.
  QCOMPARE(fenster.detailbereich->pruefliste->count(), 1);
  QStringList texte;
  for (QLabel* etikett : fenster.detailbereich->pruefkarte->findChildren<QLabel*>())
    if (!etikett->text().isEmpty()) texte << etikett->text();
  QCOMPARE(texte, (QStringList{u"Plausibilitätsprüfung"_s, u"Nichts zu beanstanden"_s,
                               u"Alle Werte sind aktuell und unauffällig."_s}));
  QCOMPARE(fenster.detailbereich->_plausi_warnungen, 0);
  QCOMPARE(fenster.detailbereich->btn_plausi->text(), u8("▴ Plausibilität"));
  QVERIFY(fenster.detailbereich->btn_plausi->styleSheet().isEmpty());
}

void TestMainwindowDetails::befunde_folgen_store_und_uhr_data() {
  QTest::addColumn<QString>("aenderung");
  QTest::addColumn<QStringList>("danach");
  // At a threshold of 20 both changes count: Milch with +25 %, the larger, is named, and Butter
  // with +22 % is the one other.
  const QStringList zwei_ueber_20{u8("Ungewöhnliche Preisänderung | Milch: +25,0 % und 1 weitere")};
  // Storing 7.50 makes the last price of 5.00 the previous one, so the change is 2.50 / 5.00 = 50
  // %.
  QTest::newRow("preis_geschrieben") << u"preis"_s << QStringList{u8("Ungewöhnliche Preisänderung | Milch: +50,0 %")};
  QTest::newRow("schwelle") << u"schwelle"_s << zwei_ueber_20;
  QTest::newRow("schwelle_andere_verbindung") << u"fremd"_s << zwei_ueber_20;
  QTest::newRow("eingespielt") << u"einspielen"_s << zwei_ueber_20;
  QTest::newRow("neu_geoeffnet") << u"oeffnen"_s << zwei_ueber_20;
  // No store write: only the clock moves, a source of 23 hours becomes one of 25.
  QTest::newRow("zeit_vergeht") << u"uhr"_s << QStringList{u8("Datenlücke bei laden1.test | Letzter Preis vor 25 Std.")};
}

// The findings are kept between list loads; every change of the store and the passing of time
// still shows at once.
void TestMainwindowDetails::befunde_folgen_store_und_uhr() {
  QFETCH(QString, aenderung);
  QFETCH(QStringList, danach);
  Hauptfenster fenster(true);
  const qint64 milch = quelle(*fenster.db, u"M"_s, u"https://laden1.test/p"_s, u"Milch"_s);
  const qint64 butter = quelle(*fenster.db, u"B"_s, u"https://laden2.test/p"_s, u"Butter"_s);
  spalten(*fenster.db, milch, {{u"vorheriger_preis"_s, 4.0}, {u"letzter_preis"_s, 5.0}, {u"letzter_status"_s, u"ok"_s},
                               {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-23 * 3600))}});
  spalten(*fenster.db, butter, {{u"vorheriger_preis"_s, 5.0}, {u"letzter_preis"_s, 6.1},  // +22 %
                                {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3600))}});
  // Copied because one of the cases closes the window's store, after which the path could no
  // longer be asked for.
  const QString pfad = fenster.db->pfad;
  QTemporaryDir ordner;
  QVERIFY(ordner.isValid());
  const QString sicherung = ordner.filePath(u"sicherung.db"_s);
  if (aenderung == u"einspielen"_s) {  // a copy with the lower threshold, taken beforehand
    // The copy is made while the threshold is 20, then the live store goes back to 30. Restoring
    // the copy later brings the 20 back without a setting being written through the store's own
    // method.
    fenster.db->einstellung_setzen(u"pruefschwelle"_s, u"20"_s);
    fenster.db->con.sichern_nach(sicherung);
    fenster.db->einstellung_setzen(u"pruefschwelle"_s, u"30"_s);
  }

  // Asked twice without a change in between: the first call computes, the second may use what was
  // kept. Both have to give the same, and the change below then meets findings already kept.
  QCOMPARE(befundtexte(fenster), QStringList());  // Milch +25 % and Butter +22 %: below 30
  QCOMPARE(befundtexte(fenster), QStringList());

  if (aenderung == u"preis"_s) {
    // Goes through the store's own method, which also moves the old price to the previous one.
    fenster.db->ergebnis_speichern(milch, 7.5, u"EUR"_s, u"7,50"_s, u"ok"_s);
  } else if (aenderung == u"schwelle"_s) {
    fenster.db->einstellung_setzen(u"pruefschwelle"_s, u"20"_s);
  } else if (aenderung == u"fremd"_s) {
    // A second connection to the same file. The window's own connection has written nothing, so it
    // has to notice the change from outside.
    Datenbank andere(pfad);
    andere.einstellung_setzen(u"pruefschwelle"_s, u"20"_s);
  } else if (aenderung == u"einspielen"_s) {
    // Replaces the content under the open connection; findings kept from before would belong to
    // data that is no longer there.
    fenster.db->con.einspielen_von(sicherung);
  } else if (aenderung == u"oeffnen"_s) {
    // The store is closed first, then changed by a short-lived connection that ends with its
    // statement, and opened again as a new object. Kept findings must not survive that exchange.
    fenster.db.reset();
    Datenbank(pfad).einstellung_setzen(u"pruefschwelle"_s, u"20"_s);
    fenster.db = std::make_unique<Datenbank>(pfad);
  } else {
    // Two hours take Milch from 23 to 25 hours, past the limit of 24, while Butter is 3 hours old
    // and stays fresh. As nothing is written, a check that watched only the store would miss this.
    zeit::uhr_weiter(2 * 3600);
  }
  QCOMPARE(befundtexte(fenster), danach);
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowDetails)
#include "test_mainwindow_details.moc"

// The evidence viewer on a real store: which records it lists and in what order, how a record
// reads in the table, the screenshot fitted into its box, and what the open buttons hand to
// the desktop.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <memory>

#include "db.h"
#include "desktop.h"
#include "preisbelege.h"
#include "sprache.h"
#include "theme.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

const QString KEIN_BILD = u8("Kein Seitenbild für diesen Nachweis gespeichert.");

QByteArray jpeg(QSize groesse) {
  QImage bild(groesse, QImage::Format_RGB32);
  bild.fill(QColor(u"#5a8fd0"_s));
  QByteArray daten;
  QBuffer puffer(&daten);
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, "JPEG");
  return daten;
}

// A number of a table row, or null for an invalid value.
Wert wert(const QVariant& zahl) { return zahl.isValid() ? Wert(zahl.toDouble()) : Wert(); }

}  // namespace

class TestPreisbelege : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  QList<QUrl> _geoeffnet;

  qint64 quelle(qint64 id, const QString& url) {
    _db->con.ausfuehren(u"INSERT INTO artikel (id, eigene_nummer, url) VALUES (?, ?, ?)"_s,
                        {id, u"N-%1"_s.arg(id), url});
    _db->con.commit();
    return id;
  }
  // A record as a run or an import left it; the values not given are those of a plain change.
  qint64 beleg(qint64 artikel_id, const QString& zeitpunkt, const QString& text = u"Preis 2,49 €"_s,
               const QString& url = u"https://a-laden.test/p/1"_s, const Wert& prozent = Wert(25.0),
               const Wert& alt = Wert(1.99), const Wert& neu = Wert(2.49), const QString& waehrung = u"EUR"_s,
               const QString& bild_datei = {}) {
    _db->con.ausfuehren(
        u"INSERT INTO preisbeleg (artikel_id, zeitpunkt, alter_preis, neuer_preis, aenderung_prozent, waehrung, "
        "titel, url, textnachweis, bild_datei) VALUES (?, ?, ?, ?, ?, ?, 'Seite', ?, ?, ?)"_s,
        {artikel_id, zeitpunkt, alt, neu, prozent, waehrung, url, text, bild_datei});
    _db->con.commit();
    return _db->con.letzte_id();
  }
  // A record with a screenshot, written the way a run stores it.
  qint64 beleg_mit_bild(qint64 artikel_id, QSize groesse, const QString& text = {}) {
    Preisbeleg b;
    b.alter_preis = 2.0;
    b.neuer_preis = 1.5;
    b.aenderung_prozent = -25.0;
    b.waehrung = u"EUR"_s;
    b.url = u"https://a-laden.test/p/1"_s;
    b.text = text;
    b.bild = jpeg(groesse);
    return _db->preisbeleg_speichern(artikel_id, b);
  }
  static QString zelle(const PreisbelegeDialog& d, int zeile, int spalte) {
    return d.tabelle->item(zeile, spalte)->text();
  }
  static QList<qint64> ids_von(const PreisbelegeDialog& d) {
    QList<qint64> ids;
    for (const Preisbelegeintrag& e : d.eintraege) ids << e.id;
    return ids;
  }

 private slots:
  void initTestCase() { sprache::waehlen(u"de"_s); }
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    _db = std::make_unique<Datenbank>();
    _geoeffnet.clear();
    desktop::_oeffner_setzen([this](const QUrl& ziel) {
      _geoeffnet << ziel;
      return true;
    });
  }
  void cleanup() {
    desktop::_oeffner_setzen({});
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // ---- which records, in which order ----

  void neueste_fuenfzig_je_quelle() {
    const qint64 a = quelle(1, u"https://www.a-laden.test/p/1"_s);
    const qint64 b = quelle(2, u"https://b-laden.test/p/2"_s);
    QList<qint64> von_a;
    for (int i = 0; i < 60; ++i)
      von_a << beleg(a, QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(3600 * i).toString(u"yyyy-MM-ddTHH:mm:ss"_s));
    // b's records fall between a's; two of them share a's newest time.
    const qint64 b_alt = beleg(b, u"2026-01-02T10:30:00"_s);
    const qint64 b_gleich = beleg(b, u"2026-01-03T19:00:00"_s);
    const qint64 b_neu = beleg(b, u"2026-02-01T00:00:00"_s);

    // An unknown id is skipped without a word; an id given twice lists once.
    PreisbelegeDialog dialog(_db.get(), {a, 999, b, a}, nullptr);
    QCOMPARE(dialog.tabelle->rowCount(), 53);
    QCOMPARE(static_cast<int>(dialog.eintraege.size()), 53);

    QList<qint64> erwartet{b_neu, b_gleich};
    for (qsizetype i = 59; i >= 10; --i) {
      erwartet << von_a[i];
      if (i == 27) erwartet << b_alt;  // a's record 27 is at 2026-01-02T11:00, b's just after 10:30
    }
    // Equal times: the higher id first (b_gleich was written after a's newest).
    QCOMPARE(zelle(dialog, 0, 1), u"b-laden.test"_s);
    QCOMPARE(ids_von(dialog), erwartet);
    QCOMPARE(zelle(dialog, 2, 1), u"a-laden.test"_s);  // the shop of the source, without "www."
    // The first row is selected and shown.
    QCOMPARE(dialog.tabelle->currentRow(), 0);
    QCOMPARE(dialog.aktueller()->id, b_neu);
  }

  void keine_belege() {
    const qint64 a = quelle(1, u"https://a-laden.test/p/1"_s);
    PreisbelegeDialog dialog(_db.get(), {a, 77}, nullptr);
    QCOMPARE(dialog.tabelle->rowCount(), 0);
    QVERIFY(!dialog.btn_quelle->isEnabled());
    QVERIFY(!dialog.btn_bild->isEnabled());
    QCOMPARE(dialog.bild->text(), KEIN_BILD);
    QVERIFY(dialog.text->toPlainText().isEmpty());
    QCOMPARE(dialog.text->placeholderText(), u"Kein Textnachweis gespeichert."_s);
    dialog.produktseite_oeffnen();
    dialog.bilddatei_oeffnen();
    QVERIFY(_geoeffnet.isEmpty());
  }

  // ---- how a record reads ----

  void zeile_data() {
    QTest::addColumn<QString>("zeitpunkt");
    QTest::addColumn<QVariant>("prozent");
    QTest::addColumn<QVariant>("alt");
    QTest::addColumn<QVariant>("neu");
    QTest::addColumn<QString>("waehrung");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("zeit_zelle");
    QTest::addColumn<QString>("aenderung_zelle");
    QTest::addColumn<QString>("farbe");
    QTest::addColumn<QString>("preis_zelle");
    QTest::addColumn<QString>("nachweis_zelle");
    const QString rot = u"#c0392e"_s, gruen = u"#16794c"_s;
    QTest::newRow("steigt") << u"2026-03-01T14:05:09"_s << QVariant(12.5) << QVariant(1.99) << QVariant(2.24) << u"EUR"_s
                            << u"Preis"_s << u"01.03.2026  14:05"_s << u"+12,5 %"_s << rot
                            << u8("1,99 → 2,24 EUR") << u"Text"_s;
    QTest::newRow("faellt") << u"2026-12-24 08:00:00"_s << QVariant(-3.0) << QVariant(1234.5) << QVariant(1197.47)
                            << u"CHF"_s << u""_s << u"24.12.2026  08:00"_s << u"-3,0 %"_s << gruen
                            << u8("1.234,50 → 1.197,47 CHF") << u8("—");
    // No change counts as falling; no currency leaves no trailing blank.
    QTest::newRow("null") << u"2026-03-01T09:00:00"_s << QVariant(0.0) << QVariant(2.0) << QVariant(2.0) << u""_s
                          << u"x"_s << u"01.03.2026  09:00"_s << u"0,0 %"_s << gruen << u8("2,00 → 2,00")
                          << u"Text"_s;
    // A fall that rounds to nothing reads as no change, never "-0,0 %".
    QTest::newRow("kleiner_fall") << u"2026-03-01T09:00:00"_s << QVariant(-0.04) << QVariant(2.0) << QVariant(1.9992)
                                  << u""_s << u"x"_s << u"01.03.2026  09:00"_s << u"0,0 %"_s << gruen
                                  << u8("2,00 → 2,00") << u"Text"_s;
    // A time that is no stamp stays as stored; a small rise still has its sign and colour.
    QTest::newRow("kein_stempel") << u"gestern"_s << QVariant(0.04) << QVariant(2.0) << QVariant(2.0008) << u"EUR"_s
                                  << u"x"_s << u"gestern"_s << u"+0,0 %"_s << rot << u8("2,00 → 2,00 EUR")
                                  << u"Text"_s;
  }
  void zeile() {
    QFETCH(QString, zeitpunkt);
    QFETCH(QVariant, prozent);
    QFETCH(QVariant, alt);
    QFETCH(QVariant, neu);
    QFETCH(QString, waehrung);
    QFETCH(QString, text);
    const qint64 a = quelle(1, u"https://a-laden.test/p/1"_s);
    beleg(a, zeitpunkt, text, u"https://a-laden.test/p/1"_s, wert(prozent), wert(alt), wert(neu), waehrung);
    PreisbelegeDialog dialog(_db.get(), {a}, nullptr);
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    QTEST(zelle(dialog, 0, 0), "zeit_zelle");
    QTEST(zelle(dialog, 0, 2), "aenderung_zelle");
    QTEST(dialog.tabelle->item(0, 2)->foreground().color().name(), "farbe");
    QTEST(zelle(dialog, 0, 3), "preis_zelle");
    QTEST(zelle(dialog, 0, 4), "nachweis_zelle");
    QCOMPARE(dialog.text->toPlainText(), text);
    QVERIFY(!(dialog.tabelle->item(0, 1)->flags() & Qt::ItemIsEditable));
  }

  void ohne_shop() {
    // A source without a readable address has no shop: a dash stands there.
    const qint64 a = quelle(1, u""_s);
    beleg(a, u"2026-03-01T09:00:00"_s);
    PreisbelegeDialog dialog(_db.get(), {a}, nullptr);
    QCOMPARE(zelle(dialog, 0, 1), u8("—"));
  }

  // ---- the screenshot ----

  void bild_eingepasst_data() {
    QTest::addColumn<QSize>("groesse");
    QTest::addColumn<QSize>("gezeigt");
    QTest::newRow("breit") << QSize(1200, 400) << QSize(600, 200);
    QTest::newRow("hoch") << QSize(400, 1000) << QSize(156, 390);
    QTest::newRow("genau") << QSize(600, 390) << QSize(600, 390);
    QTest::newRow("seitenlang") << QSize(1366, 4000) << QSize(133, 390);
  }
  void bild_eingepasst() {
    QFETCH(QSize, groesse);
    const qint64 a = quelle(1, u"https://a-laden.test/p/1"_s);
    beleg_mit_bild(a, groesse, u"Preis 1,50 €"_s);
    PreisbelegeDialog dialog(_db.get(), {a}, nullptr);
    QCOMPARE(zelle(dialog, 0, 4), u"Text + Bild"_s);
    QTEST(dialog.bild->pixmap().size(), "gezeigt");
    QVERIFY(dialog.bild->text().isEmpty());
    QVERIFY(dialog.btn_bild->isEnabled());
  }

  void nur_text_und_verschwundenes_bild() {
    const qint64 a = quelle(1, u"https://a-laden.test/p/1"_s);
    const qint64 mit_bild = beleg_mit_bild(a, QSize(800, 600), u"mit Bild"_s);
    const qint64 weg = beleg_mit_bild(a, QSize(800, 600));
    // The newest has page text only; the file of another was deleted behind the store's back.
    const qint64 nur_text = beleg(a, u"2026-03-02T08:00:00"_s, u"nur Text"_s);
    const QString geloescht = _db->preisbeleg_bildpfad(
        _db->con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {weg}));
    QVERIFY(QFile::remove(geloescht));

    PreisbelegeDialog dialog(_db.get(), {a}, nullptr);
    QCOMPARE(ids_von(dialog), (QList<qint64>{nur_text, weg, mit_bild}));
    QCOMPARE(zelle(dialog, 0, 4), u"Text"_s);
    QCOMPARE(zelle(dialog, 1, 4), u8("—"));
    QCOMPARE(zelle(dialog, 2, 4), u"Text + Bild"_s);

    QCOMPARE(dialog.bild->text(), KEIN_BILD);
    QVERIFY(!dialog.btn_bild->isEnabled());
    QVERIFY(dialog.btn_quelle->isEnabled());
    // Picking the one with a picture shows it; going back removes it again.
    dialog.tabelle->selectRow(2);
    QVERIFY(!dialog.bild->pixmap().isNull());
    QCOMPARE(dialog.text->toPlainText(), u"mit Bild"_s);
    dialog.bilddatei_oeffnen();
    QCOMPARE(_geoeffnet, (QList<QUrl>{QUrl::fromLocalFile(dialog.eintraege[2].bildpfad)}));
    dialog.tabelle->selectRow(1);
    QVERIFY(dialog.bild->pixmap().isNull());
    QCOMPARE(dialog.bild->text(), KEIN_BILD);
    QVERIFY(dialog.text->toPlainText().isEmpty());
    QVERIFY(!dialog.btn_bild->isEnabled());
    dialog.bilddatei_oeffnen();
    QCOMPARE(_geoeffnet.size(), 1);
  }

  // ---- what reaches the desktop ----

  void produktseite_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("geoeffnet");
    QTest::newRow("https") << u"https://a-laden.test/p/1?x=1"_s << true;
    QTest::newRow("http") << u"http://a-laden.test/p/1"_s << true;
    QTest::newRow("datei") << u"file:///etc/passwd"_s << false;
    QTest::newRow("skript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("relativ") << u"/p/1"_s << false;
    QTest::newRow("ohne_host") << u"https:///p/1"_s << false;
    QTest::newRow("leer") << u""_s << false;
  }
  void produktseite() {
    QFETCH(QString, url);
    QFETCH(bool, geoeffnet);
    const qint64 a = quelle(1, u"https://a-laden.test/p/1"_s);
    beleg(a, u"2026-03-01T09:00:00"_s, u"x"_s, url);
    PreisbelegeDialog dialog(_db.get(), {a}, nullptr);
    QCOMPARE(dialog.btn_quelle->isEnabled(), geoeffnet);
    // Called directly as well: the open itself refuses, whatever the button's state.
    dialog.produktseite_oeffnen();
    dialog.btn_quelle->click();
    const QList<QUrl> erwartet = geoeffnet ? QList<QUrl>{QUrl(url), QUrl(url)} : QList<QUrl>{};
    QCOMPARE(_geoeffnet, erwartet);
  }

  // ---- to be looked at ----

  void bildschirmfoto_data() {
    QTest::addColumn<bool>("dunkel");
    QTest::newRow("hell") << false;
    QTest::newRow("dunkel") << true;
  }
  void bildschirmfoto() {
    // With LU_BILDER=<folder> the grabs are written there to be looked at.
    QFETCH(bool, dunkel);
    theme::anwenden(qApp, dunkel);
    const qint64 a = quelle(1, u"https://www.frischmarkt.test/milch"_s);
    const qint64 b = quelle(2, u"https://b-laden.test/p/2"_s);
    beleg(b, u"2026-02-20T07:30:00"_s, u"Vollmilch 3,5 % <b>1 l</b>\nJetzt 1,19 €"_s,
          u"https://b-laden.test/p/2"_s, Wert(-8.2), Wert(1.29), Wert(1.19));
    beleg(a, u"2026-02-27T18:45:00"_s, {}, u"https://www.frischmarkt.test/milch"_s, Wert(0.0), Wert(1.09),
          Wert(1.09));
    beleg_mit_bild(a, QSize(1366, 900), u"Vollmilch 3,5 %\nPreis 1,50 €\nInkl. MwSt."_s);
    PreisbelegeDialog dialog(_db.get(), {a, b}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(980, 720));
    QVERIFY(!dialog.bild->pixmap().isNull());
    const QString ziel = qEnvironmentVariable("LU_BILDER");
    if (!ziel.isEmpty())
      QVERIFY(dialog.grab().save(
          QDir(ziel).filePath(u"preisbelege_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
    theme::anwenden(qApp, false);
  }
};

QTEST_MAIN(TestPreisbelege)
#include "test_preisbelege.moc"

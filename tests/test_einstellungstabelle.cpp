// The settings table: how a stored text reads for each kind of entry, the stored form a value
// is written in, and the store's typed doors (missing rows, one transaction for a set).

#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

#include "db.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;
namespace tabelle = einstellungstabelle;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const std::optional<QString> FEHLT;

std::optional<QString> gespeichert(const QString& text) { return text; }

}  // namespace

class TestEinstellungstabelle : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    _db.reset();
    _ordner.reset();
  }

  // A switch is on only for "1"; a missing row gives the entry's own default, which differs
  // between entries.
  void schalter_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("pruefung");  // pruefung_aktiv, default on
    QTest::addColumn<bool>("mail");      // mail_aktiv, default off
    QTest::newRow("an") << gespeichert(u"1"_s) << true << true;
    QTest::newRow("aus") << gespeichert(u"0"_s) << false << false;
    QTest::newRow("anderer_text") << gespeichert(u"ja"_s) << false << false;
    QTest::newRow("leer") << gespeichert(QString()) << false << false;
    QTest::newRow("fehlt") << FEHLT << true << false;
  }
  void schalter() {
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, pruefung);
    QFETCH(bool, mail);
    QCOMPARE(tabelle::wert_aus(tabelle::pruefung_aktiv, text), pruefung);
    QCOMPARE(tabelle::wert_aus(tabelle::mail_aktiv, text), mail);
  }

  // Numbers read trimmed; a text that is no such number gives the default, a well-formed one
  // outside the dialog's range is taken as it stands.
  void zahlen_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<int>("timeout");      // timeout_s, default 45
    QTest::addColumn<double>("schwelle");  // mail_schwelle, default 5.0
    QTest::newRow("ganz") << gespeichert(u" 60 "_s) << 60 << 60.0;
    QTest::newRow("bruch_mit_punkt") << gespeichert(u"7.25"_s) << 45 << 7.25;
    QTest::newRow("bruch_mit_komma") << gespeichert(u"7,5"_s) << 45 << 7.5;
    QTest::newRow("ausserhalb") << gespeichert(u"2"_s) << 2 << 2.0;
    QTest::newRow("negativ") << gespeichert(u"-3"_s) << -3 << -3.0;
    QTest::newRow("wort") << gespeichert(u"viel"_s) << 45 << 5.0;
    QTest::newRow("unendlich") << gespeichert(u"inf"_s) << 45 << 5.0;
    QTest::newRow("leer") << gespeichert(QString()) << 45 << 5.0;
    QTest::newRow("fehlt") << FEHLT << 45 << 5.0;
  }
  void zahlen() {
    QFETCH(std::optional<QString>, text);
    QFETCH(int, timeout);
    QFETCH(double, schwelle);
    QCOMPARE(tabelle::wert_aus(tabelle::timeout_s, text), timeout);
    QCOMPARE(tabelle::wert_aus(tabelle::mail_schwelle, text), schwelle);
  }

  // A word is one of the entry's words exactly; anything else is the first word.
  void auswahl_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("modus");
    QTest::newRow("bekannt") << gespeichert(u"bild"_s) << u"bild"_s;
    QTest::newRow("letztes") << gespeichert(u"beides"_s) << u"beides"_s;
    QTest::newRow("gross") << gespeichert(u"BILD"_s) << u"aus"_s;
    QTest::newRow("mit_leerzeichen") << gespeichert(u"bild "_s) << u"aus"_s;
    QTest::newRow("leer") << gespeichert(QString()) << u"aus"_s;
    QTest::newRow("fehlt") << FEHLT << u"aus"_s;
  }
  void auswahl() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, modus);
    QCOMPARE(tabelle::wert_aus(tabelle::preisbeleg_modus, text), modus);
  }

  void uhrzeit_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QTime>("zeit");
    QTest::newRow("gewoehnlich") << gespeichert(u"07:30"_s) << QTime(7, 30);
    QTest::newRow("einstellig") << gespeichert(u"7:5"_s) << QTime(7, 5);
    QTest::newRow("mit_leerzeichen") << gespeichert(u" 23 : 59 "_s) << QTime(23, 59);
    QTest::newRow("mitternacht") << gespeichert(u"00:00"_s) << QTime(0, 0);
    QTest::newRow("stunde_24") << gespeichert(u"24:00"_s) << QTime(6, 0);
    QTest::newRow("minute_60") << gespeichert(u"12:60"_s) << QTime(6, 0);
    QTest::newRow("mit_sekunden") << gespeichert(u"07:30:00"_s) << QTime(6, 0);
    QTest::newRow("nur_stunde") << gespeichert(u"7"_s) << QTime(6, 0);
    QTest::newRow("fehlt") << FEHLT << QTime(6, 0);
  }
  void uhrzeit() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QTime, zeit);
    QCOMPARE(tabelle::wert_aus(tabelle::zeitplan_uhrzeit, text), zeit);
  }

  // The stored forms older files and packages hold; a word the entry does not know is a
  // programming error, never stored.
  void gespeicherte_form() {
    QCOMPARE(tabelle::text(tabelle::mail_schwelle, 5.0), u"5.0"_s);
    QCOMPARE(tabelle::text(tabelle::mail_schwelle, 0.25), u"0.2"_s);  // halves to even
    QCOMPARE(tabelle::text(tabelle::zeitplan_uhrzeit, QTime(6, 0)), u"06:00"_s);
    QCOMPARE(tabelle::text(tabelle::bilder_laden, true), u"1"_s);
    QCOMPARE(tabelle::text(tabelle::listen_zoom, -10), u"-10"_s);
    QCOMPARE(tabelle::text(tabelle::thema, u"dunkel"_s), u"dunkel"_s);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tabelle::text(tabelle::thema, u"Dunkel"_s));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, _db->einstellung_setzen(tabelle::thema, u"grau"_s));
    QCOMPARE(_db->einstellung(tabelle::thema.schluessel()), u"hell"_s);
  }

  // Through the store: a typed write stores the stored form, a deleted row reads as the
  // default, and the stored text as it stands stays reachable for readers that report it.
  void durch_den_speicher() {
    _db->einstellung_setzen(tabelle::preisbeleg_schwelle, 12.0);
    QCOMPARE(_db->einstellung(tabelle::preisbeleg_schwelle.schluessel()), u"12.0"_s);
    QCOMPARE(_db->einstellung(tabelle::preisbeleg_schwelle), 12.0);

    _db->einstellung_setzen(tabelle::mail_port.schluessel(), u"zwei"_s);
    QCOMPARE(_db->einstellung(tabelle::mail_port), 587);
    QCOMPARE(_db->einstellung_text(tabelle::mail_port), u"zwei"_s);

    _db->con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel IN ('mail_port', 'sprache')"_s);
    _db->con.commit();
    QCOMPARE(_db->einstellung_text(tabelle::mail_port), u"587"_s);
    QCOMPARE(_db->einstellung(tabelle::sprache), u"auto"_s);

    // The keys of a family hold nothing until their owner writes one.
    QCOMPARE(_db->einstellung(tabelle::dash_kacheln, u"ueberblick"_s), QString());
    _db->einstellung_setzen(tabelle::dash_kacheln, u"ueberblick"_s, u"[\"a\"]"_s);
    QCOMPARE(_db->einstellung(u"dash_kacheln_v4_ueberblick"_s), u"[\"a\"]"_s);
    QCOMPARE(_db->einstellung(tabelle::dash_kacheln, u"andere"_s), QString());
  }

  // A set of values is written whole or not at all, and nothing of an earlier open step
  // rides along in its transaction.
  void satz_ganz_oder_gar_nicht() {
    _db->con.skript(
        u"CREATE TRIGGER sperre BEFORE INSERT ON einstellungen WHEN NEW.schluessel = 'gesperrt' "
        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"_s);
    _db->con.commit();

    _db->con.ausfuehren(u"UPDATE einstellungen SET wert = 'offen' WHERE schluessel = 'letzter_lauf'"_s);
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             _db->einstellungen_setzen({tabelle::paar(tabelle::thema, u"dunkel"_s),
                                                        {u"gesperrt"_s, u"x"_s},
                                                        tabelle::paar(tabelle::warte_ms, 100)}));
    QVERIFY(!_db->con.in_transaktion());
    QCOMPARE(_db->einstellung(tabelle::thema), u"hell"_s);
    QCOMPARE(_db->einstellung(tabelle::warte_ms), 2500);
    // The step that was open before was committed on its own.
    QCOMPARE(_db->einstellung(tabelle::letzter_lauf), u"offen"_s);

    _db->einstellungen_setzen({tabelle::paar(tabelle::thema, u"dunkel"_s), tabelle::paar(tabelle::warte_ms, 100)});
    QCOMPARE(_db->einstellung(tabelle::thema), u"dunkel"_s);
    QCOMPARE(_db->einstellung(tabelle::warte_ms), 100);
  }
};

QTEST_GUILESS_MAIN(TestEinstellungstabelle)
#include "test_einstellungstabelle.moc"

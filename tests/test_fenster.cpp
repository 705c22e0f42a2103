// The boundary of a slot: what it tells the user for each kind of failure, what it rolls back
// and that nothing gets past it, not even a failing message.

#include "unterstuetzung/antworter.h"

#include <QTest>
#include <QWidget>

#include <stdexcept>

#include "fenster.h"
#include "fehler.h"
#include "verbindung.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace {

std::exception_ptr als_ausnahme(const std::function<void()>& werfen) {
  try {
    werfen();
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

qint64 zeilen(Verbindung& con) { return con.wert(u"SELECT COUNT(*) FROM t"_s).ganz().value_or(-1); }

}  // namespace

Q_DECLARE_METATYPE(std::exception_ptr)

class TestFenster : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sprache::waehlen(u"de"_s); }

  void fehlertext_data() {
    QTest::addColumn<std::exception_ptr>("fehler");
    QTest::addColumn<QString>("erwartet");
    const QString allgemein = u"Der Befehl ließ sich nicht ausführen: "_s;
    const QString db = u"\n\nMeldung der Datenbank: "_s;
    const QString vergeben = u"Diese Artikelnummer wird bereits verwendet."_s;
    QTest::newRow("fertige_meldung") << als_ausnahme([&] { throw Meldungsfehler(vergeben); }) << vergeben;
    QTest::newRow("belegt") << als_ausnahme([] { throw DbFehler(5, u"database is locked"_s); })
                            << allgemein +
                                   u"Die Datenbank wird gerade von einem anderen Programm benutzt. Bitte gleich noch "
                                   u"einmal versuchen."_s +
                                   db + u"database is locked"_s;
    QTest::newRow("schreibgeschuetzt")
        << als_ausnahme([] { throw DbFehler(8, u"attempt to write a readonly database"_s); })
        << allgemein + u"Die Datenbank lässt sich nicht beschreiben: Die Datei oder ihr Ordner ist schreibgeschützt."_s +
               db + u"attempt to write a readonly database"_s;
    QTest::newRow("voll") << als_ausnahme([] { throw DbFehler(13, u"database or disk is full"_s); })
                          << allgemein + u"Der Datenträger ist voll."_s + db + u"database or disk is full"_s;
    // The engine says "disk I/O error" when a full disk leaves no room for its shared memory.
    QTest::newRow("io_auf_voller_platte")
        << als_ausnahme([] { throw DbFehler(4874, u"disk I/O error"_s, {}, true); })
        << allgemein + u"Der Datenträger ist voll."_s + db + u"disk I/O error"_s;
    QTest::newRow("io_mit_platz") << als_ausnahme([] { throw DbFehler(4874, u"disk I/O error"_s); })
                                  << allgemein + u"Beim Lesen oder Schreiben der Datei ist ein Fehler aufgetreten."_s +
                                         db + u"disk I/O error"_s;
    QTest::newRow("anderer_datenbankfehler") << als_ausnahme([] { throw DbFehler(1, u"no such table: x"_s); })
                                             << allgemein + u"no such table: x"_s;
    QTest::newRow("anderer_fehler") << als_ausnahme([] { throw std::runtime_error("kaputt"); })
                                    << allgemein + u"kaputt"_s;
    QTest::newRow("kein_std_fehler") << als_ausnahme([] { throw 7; }) << allgemein + u"unbekannter Fehler"_s;
  }
  void fehlertext() {
    QFETCH(std::exception_ptr, fehler);
    QFETCH(QString, erwartet);
    QCOMPARE(fenster::fehlertext(fehler), erwartet);
  }

  // A failure rolls back what the command left open; a command that runs through keeps it.
  void abfangen_nimmt_offenes_zurueck() {
    Verbindung con(u":memory:"_s);
    con.ausfuehren(u"CREATE TABLE t (x INTEGER)"_s);
    con.commit();
    QStringList gesagt;
    const fenster::Melder melden = [&gesagt](const QString& text) { gesagt << text; };

    QVERIFY(!fenster::abfangen(&con, [&] {
      con.ausfuehren(u"INSERT INTO t VALUES (1)"_s);
      throw std::runtime_error("mitten im Befehl");
    }, melden));
    QVERIFY(!con.in_transaktion());
    QCOMPARE(zeilen(con), qint64(0));
    QCOMPARE(gesagt, QStringList{u"Der Befehl ließ sich nicht ausführen: mitten im Befehl"_s});

    QVERIFY(fenster::abfangen(&con, [&] { con.ausfuehren(u"INSERT INTO t VALUES (2)"_s); }, melden));
    QVERIFY(con.in_transaktion());
    QCOMPARE(gesagt.size(), 1);
  }

  // Without a connection, with a message that fails itself, and in the box of a window that
  // the command deleted: nothing leaves the boundary.
  void nichts_kommt_durch() {
    QTest::ignoreMessage(QtWarningMsg, "fenster: Meldung nicht zeigbar: Melder kaputt");
    QTest::ignoreMessage(QtWarningMsg, "fenster: Der Befehl ließ sich nicht ausführen: weg");
    QVERIFY(!fenster::abfangen(nullptr, [] { throw std::runtime_error("weg"); },
                               [](const QString&) { throw std::runtime_error("Melder kaputt"); }));

    SkriptAntworter antworter;
    antworter.knopf(QMessageBox::Ok, rueckfrage::Art::kritisch, u"Befehl nicht ausgeführt"_s);
    auto* fenster_ = new QWidget;
    QVERIFY(!fenster::abfangen(fenster_, static_cast<Verbindung*>(nullptr), [&] {
      delete fenster_;
      throw Meldungsfehler(u"Die Sicherungsdatei ist beschädigt."_s);
    }));
    QVERIFY(antworter.alles_beantwortet());
    QVERIFY(!antworter.anfragen().back().eltern);
    QCOMPARE(antworter.anfragen().back().text, u"Die Sicherungsdatei ist beschädigt."_s);
  }
};

QTEST_MAIN(TestFenster)

#include "test_fenster.moc"

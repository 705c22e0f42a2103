// What the handover package writes through the store beyond its everyday operations: column
// names come from code only, and a name that is not a plain one never reaches the statement.

#include <QTest>

#include <memory>
#include <stdexcept>

#include "db.h"
#include "unterstuetzung/datenordner.h"

Q_DECLARE_METATYPE(Werte)

using namespace Qt::StringLiterals;

class TestDbPaket : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  qint64 quelle() {
    Quellangaben a;
    a.eigene_nummer = u"P-1"_s;
    a.bezeichnung = u"Tee"_s;
    a.url = u"https://laden.test/tee"_s;
    const qint64 id = _db->artikel_anlegen(a);
    _db->con.commit();
    return id;
  }

 private slots:
  void initTestCase() { _ordner = std::make_unique<TestDatenordner>(); }
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() { _db.reset(); }

  void quellspalten_data() {
    QTest::addColumn<Werte>("werte");
    QTest::addColumn<bool>("angenommen");
    QTest::newRow("mehrere spalten") << Werte{{u"letzter_preis"_s, 4.2}, {u"letzter_status"_s, u"ok"_s}} << true;
    QTest::newRow("keine") << Werte{} << true;
    // One bad name refuses the whole set: nothing of it is written.
    QTest::newRow("angehaengte anweisung")
        << Werte{{u"letzter_preis"_s, 4.2}, {u"letzter_status = 'x', bezeichnung"_s, u"ok"_s}} << false;
    QTest::newRow("kommentar") << Werte{{u"letzter_preis--"_s, 4.2}} << false;
    QTest::newRow("grossbuchstaben und ziffern") << Werte{{u"Letzter_Preis2"_s, 4.2}} << false;
  }

  void quellspalten() {
    QFETCH(Werte, werte);
    QFETCH(bool, angenommen);
    const qint64 id = quelle();
    bool geworfen = false;
    try {
      _db->quellspalten_setzen(id, werte);
      _db->con.commit();
    } catch (const std::invalid_argument&) {
      geworfen = true;
      _db->con.rollback();
    }
    QCOMPARE(geworfen, !angenommen);
    const Quelle q = *_db->artikel(id);
    QCOMPARE(q.text(u"bezeichnung"_s), u"Tee"_s);
    if (angenommen && !werte.empty()) {
      QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(4.2));
      QCOMPARE(q.text(u"letzter_status"_s), u"ok"_s);
    } else {
      QVERIFY(q.ist_null(u"letzter_preis"_s));
    }
  }
};

QTEST_GUILESS_MAIN(TestDbPaket)
#include "test_db_paket.moc"

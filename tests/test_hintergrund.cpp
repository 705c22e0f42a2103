// Background jobs: the outcome or the failure reaches the owner's thread, an exception never
// leaves the pool thread, and the job's last reference is let go on the application's thread.

#include "hintergrund.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

#include "fehler.h"

using namespace Qt::StringLiterals;

namespace {

class Meldung : public QObject {
  Q_OBJECT

 signals:
  void fertig(bool erfolg, const QString& text);
};

// Runs `tun` on the pool; its result text, or the failure's, comes back through `meldung`.
class Probeauftrag : public Hintergrundauftrag {
 public:
  explicit Probeauftrag(std::function<QString()> tun) : _tun(std::move(tun)) {}
  ~Probeauftrag() override { *freigegeben_auf = QThread::currentThread(); }

  void arbeiten() override { emit meldung.fertig(true, _tun()); }
  void scheitern(const QString& fehler) override { emit meldung.fertig(false, fehler); }

  Meldung meldung;
  std::shared_ptr<QThread*> freigegeben_auf = std::make_shared<QThread*>(nullptr);

 private:
  std::function<QString()> _tun;
};

}  // namespace

class TestHintergrund : public QObject {
  Q_OBJECT

 private slots:
  void ausgang_data() {
    QTest::addColumn<int>("art");
    QTest::addColumn<bool>("erfolg");
    QTest::addColumn<QString>("text");
    QTest::newRow("ergebnis") << 0 << true << u"gelesen"_s;
    // The owner shows a finished German message unchanged.
    QTest::newRow("meldungsfehler") << 1 << false << u"Server nicht erreichbar – bitte später erneut versuchen."_s;
    QTest::newRow("anderer fehler") << 2 << false << u"kaputt"_s;
    QTest::newRow("kein std::exception") << 3 << false << u"?"_s;
  }

  void ausgang() {
    QFETCH(int, art);
    QFETCH(bool, erfolg);
    QFETCH(QString, text);
    auto tor = std::make_shared<QSemaphore>();
    auto auftrag = std::make_shared<Probeauftrag>([art, text, tor]() -> QString {
      tor->acquire();
      if (art == 1) throw Meldungsfehler(text);
      if (art == 2) throw std::runtime_error("kaputt");
      if (art == 3) throw 42;
      return text;
    });
    QThread* empfangen_auf = nullptr;
    int meldungen = 0;
    bool erfolg_gemeldet = !erfolg;
    QString gemeldet;
    connect(&auftrag->meldung, &Meldung::fertig, this,
            [&](bool ok, const QString& t) {
              ++meldungen;
              erfolg_gemeldet = ok;
              gemeldet = t;
              empfangen_auf = QThread::currentThread();
            },
            Qt::QueuedConnection);
    const std::shared_ptr<QThread*> freigegeben = auftrag->freigegeben_auf;

    hintergrund::starten(auftrag);
    // The owner lets go while the job runs: the pool's copy is the last one.
    auftrag.reset();
    tor->release();
    QTRY_COMPARE(meldungen, 1);
    QCOMPARE(erfolg_gemeldet, erfolg);
    QCOMPARE(gemeldet, text);
    QCOMPARE(empfangen_auf, QThread::currentThread());
    QTRY_VERIFY(*freigegeben != nullptr);
    QCOMPARE(*freigegeben, QThread::currentThread());
    QCOMPARE(meldungen, 1);
  }

  // While the work goes on the job says so; an owner may keep one job of a kind at a time by it.
  void laeuft_bis_zum_ende() {
    auto tor = std::make_shared<QSemaphore>();
    auto auftrag = std::make_shared<Probeauftrag>([tor] {
      tor->acquire();
      return QString();
    });
    QVERIFY(!auftrag->laeuft());
    hintergrund::starten(auftrag);
    QVERIFY(auftrag->laeuft());
    QTest::qWait(20);
    QVERIFY(auftrag->laeuft());
    tor->release();
    QTRY_VERIFY(!auftrag->laeuft());
  }
};

QTEST_GUILESS_MAIN(TestHintergrund)
#include "test_hintergrund.moc"

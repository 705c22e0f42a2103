#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool nahe(QRgb ist, QColor soll) {
  return qAbs(qRed(ist) - soll.red()) <= 3 && qAbs(qGreen(ist) - soll.green()) <= 3 &&
         qAbs(qBlue(ist) - soll.blue()) <= 3;
}

QByteArray farbe(QRgb p) {
  return QByteArray::number(qRed(p)) + ',' + QByteArray::number(qGreen(p)) + ',' + QByteArray::number(qBlue(p));
}

}  // namespace

class TestWebengine : public QObject {
  Q_OBJECT

 private slots:
  void flaggen_data();
  void flaggen();
  void rauchprobe();
  void laden_scheitert_data();
  void laden_scheitert();
};

void TestWebengine::flaggen_data() {
  QTest::addColumn<QByteArray>("vorhanden");
  QTest::addColumn<QByteArray>("erwartet");

  const QByteArray regel = R"(--host-resolver-rules="MAP *.test 127.0.0.1")";
  QTest::newRow("leer") << QByteArray() << "--disable-gpu " + regel;
  QTest::newRow("andere_bleiben") << QByteArray("--log-level=3") << "--log-level=3 --disable-gpu " + regel;
  QTest::newRow("compositing_ist_nicht_gpu")
      << QByteArray("--disable-gpu-compositing") << "--disable-gpu-compositing --disable-gpu " + regel;
  const QByteArray vollstaendig = "--disable-gpu --disable-gpu-compositing --log-level=3 " + regel;
  QTest::newRow("vollstaendig_unveraendert") << vollstaendig << vollstaendig;
  const QByteArray eigene = R"(--host-resolver-rules="MAP *.beispiel 127.0.0.1" --disable-gpu)";
  QTest::newRow("eigene_regel_bleibt") << eigene << eigene;
}

void TestWebengine::flaggen() {
  QFETCH(QByteArray, vorhanden);
  QFETCH(QByteArray, erwartet);
  QCOMPARE(chromium_flaggen(vorhanden), erwartet);
}

void TestWebengine::rauchprobe() {
  TestServer server;
  // Served for this host only: the page loads only when *.test reaches loopback.
  QVERIFY(server.datei("/laden/smoke.html", "smoke.html", "text/html; charset=utf-8", "laden.test"));
  QWebEngineProfile profil;  // off the record
  auto seite = std::make_unique<QWebEnginePage>(&profil);
  auto ansicht = std::make_unique<QWebEngineView>();
  ansicht->setPage(seite.get());
  ansicht->resize(400, 300);

  QVERIFY(seite_laden(*seite, QUrl(server.adresse("laden.test", "/laden/smoke.html"))));
  QCOMPARE(server.letzte_anfrage("/laden/smoke.html")->host, QStringLiteral("laden.test"));
  QCOMPARE(skript(*seite, "document.querySelector('#preis').textContent").toString(), QStringLiteral("12,99 €"));
  QCOMPARE(skript(*seite, "window.lu_summe").toDouble(), 6.5);
  QCOMPARE(skript(*seite, "location.host").toString(), QStringLiteral("laden.test:%1").arg(server.port()));

  const QImage bild = bildschirmfoto(*ansicht);
  QVERIFY(!bild.isNull());
  const qreal dpr = bild.devicePixelRatio();
  auto punkt = [&](int x, int y) { return bild.pixel(qRound(x * dpr), qRound(y * dpr)); };
  // The block spans 20..140 × 30..110 in CSS pixels.
  for (const QPoint p : {QPoint(25, 35), QPoint(80, 70), QPoint(135, 105)})
    QVERIFY2(nahe(punkt(p.x(), p.y()), QColor(18, 154, 75)), farbe(punkt(p.x(), p.y())).constData());
  for (const QPoint p : {QPoint(10, 10), QPoint(145, 70), QPoint(300, 250)})
    QVERIFY2(nahe(punkt(p.x(), p.y()), QColor(255, 255, 255)), farbe(punkt(p.x(), p.y())).constData());

  ansicht.reset();
  seite.reset();  // pages and views go before their profile
}

void TestWebengine::laden_scheitert_data() {
  QTest::addColumn<bool>("haengen");
  QTest::newRow("haengt_wache_greift") << true;
  QTest::newRow("verbindung_abgelehnt") << false;
}

void TestWebengine::laden_scheitert() {
  QFETCH(bool, haengen);
  TestServer server;
  TestServer::Antwort still;
  still.haengen = true;
  server.route("/haengt", still, "laden.test");
  QVERIFY(server.datei("/smoke.html", "smoke.html", "text/html; charset=utf-8"));

  // A bound socket that does not listen refuses the connection.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof adr;
  QVERIFY(fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr) == 0 &&
          getsockname(fd, reinterpret_cast<sockaddr*>(&adr), &laenge) == 0);

  QWebEngineProfile profil;
  auto seite = std::make_unique<QWebEnginePage>(&profil);
  const QUrl url = haengen ? QUrl(server.adresse("laden.test", "/haengt"))
                           : QUrl(QStringLiteral("http://laden.test:%1/").arg(ntohs(adr.sin_port)));
  if (haengen) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("seite_laden: .*/haengt nach 800 ms nicht geladen"));
  QVERIFY(!seite_laden(*seite, url, haengen ? 800 : 15000));
  close(fd);
  if (haengen) QCOMPARE(server.anzahl("/haengt"), 1);

  // The page stays usable: the next load is not mistaken for the one that failed.
  QVERIFY(seite_laden(*seite, QUrl(server.adresse("laden.test", "/smoke.html"))));
  QCOMPARE(skript(*seite, "document.title").toString(), QStringLiteral("Rauchprobe"));
  seite.reset();
}

LU_WEBENGINE_TEST_MAIN(TestWebengine)
#include "test_webengine.moc"

// Query-run benchmark: 200 sources over 200 loopback product pages, read with every wait at
// its minimum, against a bare loader that loads the same pages one after the other in one
// page of the same profile and reads one selector each. The run is timed twice: the run on
// its own, and the whole query of the main window, which also stores every source (field
// values, result, history row) as a user's run does. Prints the times, their ratios to the
// bare loader and the peak memory. The pages come from a small loopback server on its own
// thread (*.test mapped to 127.0.0.1), so no side waits on the network.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "browser.h"
#include "db.h"
#include "mainwindow.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "webjs.h"
#include "zahltext.h"

namespace {

constexpr int SEITEN = 200;
constexpr int DURCHGAENGE = 5;

QByteArray seite(int nummer) {
  QByteArray html =
      "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Artikel " + QByteArray::number(nummer) +
      "</title><script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"Product\","
      "\"name\":\"Artikel " +
      QByteArray::number(nummer) + "\",\"sku\":\"B-" + QByteArray::number(nummer) +
      "\"}</script></head><body><header><nav>";
  for (int i = 0; i < 30; ++i) html += "<a href=\"/k/" + QByteArray::number(i) + "\">Kategorie " + QByteArray::number(i) + "</a> ";
  html += "</nav></header><main><h1>Artikel " + QByteArray::number(nummer) + " Bohnen 1 kg</h1>";
  html += "<div class=\"kasse\"><span class=\"preis\">" + QByteArray::number(10 + nummer / 100.0, 'f', 2).replace('.', ',') +
          " €</span></div><ul class=\"merkmale\">";
  for (int i = 0; i < 60; ++i) html += "<li><span>Merkmal " + QByteArray::number(i) + "</span><b>Wert</b></li>";
  html += "</ul><section class=\"empfehlungen\">";
  for (int i = 0; i < 12; ++i)
    html += "<div class=\"karte\"><p>Empfehlung " + QByteArray::number(i) + "</p><span class=\"p\">" +
            QByteArray::number(i + 3) + ",49 €</span></div>";
  html += "</section></main><footer>Impressum</footer></body></html>";
  return html;
}

// One connection per request, answered from memory; runs on its own thread.
class Ladenserver : public QTcpServer {
 public:
  explicit Ladenserver(QHash<QByteArray, QByteArray> seiten) : _seiten(std::move(seiten)) {}

 protected:
  void incomingConnection(qintptr kennung) override {
    auto* verbindung = new QTcpSocket(this);
    verbindung->setSocketDescriptor(kennung);
    auto puffer = std::make_shared<QByteArray>();
    connect(verbindung, &QTcpSocket::readyRead, verbindung, [this, verbindung, puffer] {
      *puffer += verbindung->readAll();
      const qsizetype ende = puffer->indexOf("\r\n\r\n");
      if (ende < 0) return;
      const QList<QByteArray> zeile = puffer->left(puffer->indexOf("\r\n")).split(' ');
      const QByteArray pfad = zeile.size() >= 2 ? zeile[1] : QByteArray();
      const auto it = _seiten.constFind(pfad);
      const QByteArray inhalt = it == _seiten.cend() ? QByteArray("nicht da") : *it;
      QByteArray antwort = (it == _seiten.cend() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n");
      antwort += "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                 "Content-Length: " +
                 QByteArray::number(inhalt.size()) + "\r\n\r\n" + inhalt;
      verbindung->write(antwort);
      verbindung->disconnectFromHost();
    });
    connect(verbindung, &QTcpSocket::disconnected, verbindung, &QObject::deleteLater);
  }

 private:
  QHash<QByteArray, QByteArray> _seiten;
};

double ms_seit(const QElapsedTimer& uhr) { return double(uhr.nsecsElapsed()) / 1e6; }

// Peak resident size (VmHWM) of the running engine processes below this one, summed.
long kinder_spitze_kib() {
  std::map<long, long> eltern;  // pid → parent pid
  const QStringList eintraege = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : eintraege) {
    bool zahl = false;
    const long pid = name.toLong(&zahl);
    if (!zahl) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const qsizetype klammer = text.lastIndexOf(')');
    const QList<QByteArray> felder = text.mid(klammer + 2).split(' ');
    if (felder.size() > 1) eltern[pid] = felder[1].toLong();
  }
  long summe = 0;
  for (const auto& [pid, _] : eltern) {
    long p = pid;
    while (p > 1 && p != getpid()) p = eltern.count(p) ? eltern[p] : 0;
    if (p != getpid() || pid == getpid()) continue;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& zeile : status.readAll().split('\n'))
      if (zeile.startsWith("VmHWM:")) summe += zeile.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return summe;
}

void speicher(const char* wann) {
  rusage selbst{};
  getrusage(RUSAGE_SELF, &selbst);
  std::printf("%-46s %10ld KiB\n", wann, selbst.ru_maxrss);
  std::printf("%-46s %10ld KiB\n", "Spitzen der Engine-Prozesse (Summe)", kinder_spitze_kib());
}

// Loads every address in one page and reads one selector after each load. It asks for a
// fresh copy as the run does, so both sides make the same requests.
double bloss_laden(QWebEnginePage& seite, const std::vector<QUrl>& adressen, int& gelesen) {
  QElapsedTimer uhr;
  uhr.start();
  gelesen = 0;
  for (const QUrl& adresse : adressen) {
    QEventLoop schleife;
    bool geladen = false;
    const auto verbindung = QObject::connect(&seite, &QWebEnginePage::loadFinished, &schleife, [&](bool ok) {
      geladen = ok;
      schleife.quit();
    });
    QTimer::singleShot(10000, &schleife, &QEventLoop::quit);
    QWebEngineHttpRequest anfrage(adresse);
    anfrage.setHeader("Cache-Control", "no-cache");
    anfrage.setHeader("Pragma", "no-cache");
    seite.load(anfrage);
    schleife.exec();
    QObject::disconnect(verbindung);
    if (!geladen) continue;
    QEventLoop warten;
    seite.runJavaScript(QStringLiteral("(function(){var e=document.querySelector('.kasse .preis');"
                                       "return e?e.textContent:'';})()"),
                        quint32(webjs::welt()), [&](const QVariant& wert) {
                          if (!wert.toString().isEmpty()) ++gelesen;
                          warten.quit();
                        });
    QTimer::singleShot(10000, &warten, &QEventLoop::quit);
    warten.exec();
  }
  return ms_seit(uhr);
}

// Timed until the last source's result, as the main window's query below.
double lauf_messen(const std::vector<Posten>& posten, int& ok) {
  Abfragelauf lauf(posten, 0, 5, 0, 0);
  ok = 0;
  QElapsedTimer uhr;
  double bis_zuletzt = 0;
  QObject::connect(&lauf, &Abfragelauf::ergebnis, &lauf,
                   [&](qint64, const std::vector<Feldergebnis>& liste, const std::optional<Zusatzeintrag>&) {
                     if (!liste.empty() && liste.front().status == runner::OK) ++ok;
                     bis_zuletzt = ms_seit(uhr);
                   });
  QEventLoop schleife;
  QObject::connect(&lauf, &Abfragelauf::fertig, &schleife, &QEventLoop::quit, Qt::QueuedConnection);
  uhr.start();
  lauf.starten();
  schleife.exec();
  return bis_zuletzt;
}

// The main window's query over all sources, with the store's timings at their minimum; timed
// until the last source is stored (the run end's refresh and summary are not per source).
double hauptfenster_messen(Hauptfenster& fenster, int& ok) {
  ok = 0;
  QElapsedTimer uhr;
  uhr.start();
  double bis_zuletzt = 0;
  fenster.abfragen(true);
  if (!fenster.lauf) return 0;
  QEventLoop schleife;
  QObject::connect(fenster.lauf, &Abfragelauf::ergebnis, &schleife,
                   [&](qint64, const std::vector<Feldergebnis>& liste, const std::optional<Zusatzeintrag>&) {
                     if (!liste.empty() && liste.front().status == runner::OK) ++ok;
                     bis_zuletzt = ms_seit(uhr);
                   });
  QObject::connect(fenster.lauf, &Abfragelauf::fertig, &schleife, &QEventLoop::quit, Qt::QueuedConnection);
  schleife.exec();
  return bis_zuletzt;
}

void zeile(const char* was, double ms) { std::printf("%-46s %10s ms\n", was, qPrintable(zahltext::fest(ms, 1))); }
void verhaeltnis(const char* was, double wert) { std::printf("%-46s %10s\n", was, qPrintable(zahltext::fest(wert, 2))); }

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir ordner;
  if (!ordner.isValid()) return 1;
  for (const char* name : {"APPDATA", "LOCALAPPDATA", "HOME"}) qputenv(name, (ordner.path() + "/" + name).toUtf8());
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QByteArray flaggen = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flaggen.contains("--disable-gpu")) flaggen += " --disable-gpu";
  if (!flaggen.contains("--host-resolver-rules")) flaggen += R"( --host-resolver-rules="MAP *.test 127.0.0.1")";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flaggen.trimmed());
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  QHash<QByteArray, QByteArray> seiten;
  for (int i = 0; i < SEITEN; ++i) seiten.insert("/p/" + QByteArray::number(i), seite(i));
  // The server is made and listens on its own thread, where its sockets live.
  QThread faden;
  QSemaphore bereit;
  quint16 port = 0;
  QObject::connect(&faden, &QThread::started, [&] {
    auto* server = new Ladenserver(seiten);
    if (server->listen(QHostAddress::LocalHost)) port = server->serverPort();
    QObject::connect(&faden, &QThread::finished, server, &QObject::deleteLater);
    bereit.release();
  });
  faden.start();
  bereit.acquire();
  if (port == 0) return 1;

  // The main window's store in the private data folder; the vendor server is switched off.
  sprache::waehlen(QStringLiteral("de"));
  programm::anbieter_url_setzen({});
  Hauptfenster fenster(true);
  Datenbank& db = *fenster.db;
  db.einstellung_setzen(QStringLiteral("tour_gemacht"), QStringLiteral("1"));
  for (const auto& [schluessel, wert] : {std::pair{"warte_ms", "0"}, std::pair{"timeout_s", "5"},
                                         std::pair{"pause_ms", "0"}, std::pair{"nachfassen_ms", "0"}})
    db.einstellung_setzen(QString::fromLatin1(schluessel), QString::fromLatin1(wert));

  std::vector<QUrl> adressen;
  std::vector<Posten> posten;
  for (int i = 0; i < SEITEN; ++i) {
    Quellangaben a;
    a.eigene_nummer = QStringLiteral("B-%1").arg(i);
    a.bezeichnung = a.eigene_nummer;
    a.url = QStringLiteral("http://laden.test:%1/p/%2").arg(port).arg(i);
    Feld preis;
    preis.name = QStringLiteral("Preis");
    preis.selektor = QStringLiteral(".kasse .preis");
    preis.ist_preis = true;
    a.felder = Feldsatz{preis};
    const qint64 id = db.artikel_anlegen(a);
    // A known image: no page of the run needs images.
    for (const Zeile& f : db.felder(id))
      if (f.text(QStringLiteral("name")) == db::PRODUKTBILD_NAME)
        db.feldwert_speichern(*f.ganz(QStringLiteral("id")), QStringLiteral("https://bilder.test/b.jpg"), std::nullopt,
                              QStringLiteral("ok"));
    db.con.commit();
    posten.push_back(Posten{*db.artikel(id), db.felder(id), QStringLiteral("Standard")});
    adressen.emplace_back(a.url);
  }

  std::printf("%d Quellen auf %d Seiten, alle Wartezeiten am Minimum\n", SEITEN, SEITEN);
  double bestes_lauf = 1e300, bestes_fenster = 1e300, bestes_bloss = 1e300;
  {
    std::unique_ptr<QWebEnginePage> bloss(browser::neue_seite(nullptr, browser::STANDARD));
    int gelesen = 0;
    const std::vector<QUrl> aufwaermen(adressen.begin(), adressen.begin() + 20);
    bloss_laden(*bloss, aufwaermen, gelesen);
    // The three take turns, so that the machine's other work disturbs them alike.
    for (int d = 0; d < DURCHGAENGE; ++d) {
      int ok = 0;
      const double t_lauf = lauf_messen(posten, ok);
      zeile("Abfragelauf", t_lauf);
      std::printf("  Preise ok: %d von %d\n", ok, SEITEN);
      const double t_fenster = hauptfenster_messen(fenster, ok);
      zeile("Abfrage des Hauptfensters (mit Speichern)", t_fenster);
      std::printf("  Preise ok: %d von %d\n", ok, SEITEN);
      const double t_bloss = bloss_laden(*bloss, adressen, gelesen);
      zeile("Bloßer Lader (eine Seite, ein Selektor)", t_bloss);
      std::printf("  gelesen: %d von %d\n", gelesen, SEITEN);
      bestes_lauf = std::min(bestes_lauf, t_lauf);
      bestes_fenster = std::min(bestes_fenster, t_fenster);
      bestes_bloss = std::min(bestes_bloss, t_bloss);
    }
  }
  std::printf("\nBestwerte aus %d Durchgängen\n", DURCHGAENGE);
  zeile("Abfragelauf", bestes_lauf);
  zeile("Abfrage des Hauptfensters", bestes_fenster);
  zeile("Bloßer Lader", bestes_bloss);
  zeile("Abfragelauf je Quelle", bestes_lauf / SEITEN);
  zeile("Abfrage des Hauptfensters je Quelle", bestes_fenster / SEITEN);
  zeile("Bloßer Lader je Seite", bestes_bloss / SEITEN);
  verhaeltnis("Verhältnis Lauf / bloßer Lader", bestes_lauf / bestes_bloss);
  verhaeltnis("Verhältnis Hauptfenster / bloßer Lader", bestes_fenster / bestes_bloss);
  speicher("Spitzenspeicher (Hauptprozess)");

  faden.quit();
  faden.wait();
  return 0;
}

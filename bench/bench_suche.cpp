// Whole-search benchmark: one free-text search over 20 loopback retailers whose result pages
// list 40 products each, with a loopback engine that adds foreign shops. Prints the time per
// search, the pages fetched and read, and the kept hits per second, over five passes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <cstdio>
#include <vector>

#include "kandidaten.h"
#include "run.h"
#include "unterstuetzung/testserver.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int HAENDLER = 20;
constexpr int TREFFER_JE_HAENDLER = 40;
constexpr int FREMDE = 16;
constexpr int DURCHGAENGE = 5;

TestServer::Antwort html(const QByteArray& inhalt) {
  return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, inhalt);
}

// A product page of realistic weight: navigation and text around one JSON-LD block.
QByteArray produktseite(const QString& pfad) {
  const int nummer = pfad.section(u'-', -1).toInt();
  QByteArray seite = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Kaffee</title>";
  seite += "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":["
           "{\"@type\":\"WebPage\",\"name\":\"Kaffee\"},{\"@type\":\"BreadcrumbList\",\"itemListElement\":[]},"
           "{\"@type\":\"Product\",\"name\":\"Röstkaffee Crema Bohnen Sorte " +
           QByteArray::number(nummer) + "\",\"brand\":{\"name\":\"Bohnenglück\"},\"offers\":[{\"price\":\"" +
           QByteArray::number(5 + nummer % 7) + ".99\",\"priceCurrency\":\"EUR\"},{\"price\":\"" +
           QByteArray::number(6 + nummer % 5) + ".49\"}]}]}</script></head><body>";
  for (int i = 0; i < 200; ++i) seite += "<li><a href=\"/kategorie/" + QByteArray::number(i) + "\">Kategorie</a></li>";
  seite += QByteArray("<p>Beschreibung des Kaffees mit vielen Worten &amp; Zeichen.</p>").repeated(100);
  return seite + "</body></html>";
}

QByteArray trefferliste(int haendler) {
  QByteArray seite = "<html><body><ul>";
  for (int i = 0; i < TREFFER_JE_HAENDLER; ++i)
    seite += "<li><a href=\"/p/kaffee-" + QByteArray::number(haendler * 100 + i) + "\">Kaffee</a></li>";
  return seite + "</ul></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TestServer server;
  std::vector<suchmaschine::treiber::Haendlereintrag> haendler;
  for (int h = 0; h < HAENDLER; ++h) {
    const QString host = u"haendler-%1.localhost"_s.arg(h);
    server.route(u"/suche"_s, html(trefferliste(h)), host);
    haendler.push_back({host, server.adresse(host, u"/suche?q={suche}"_s), false, {}});
  }
  QByteArray maschine = "<html>";
  for (int i = 0; i < FREMDE; ++i)
    maschine += "<a href=\"/l/?uddg=" +
                QUrl::toPercentEncoding(server.adresse(u"fremd-%1.localhost"_s.arg(i), u"/p/kaffee-%1"_s.arg(9000 + i))) +
                "\">x</a>";
  server.route(u"/ddg"_s, html(maschine + "</html>"), u"suche.localhost"_s);
  server.route(u"/bing"_s, html("<html></html>"), u"suche.localhost"_s);
  suchmaschine::kandidaten::maschinen_setzen({{u"ddg"_s, server.adresse(u"suche.localhost"_s, u"/ddg?q={suche}"_s)},
                                              {u"bing"_s, server.adresse(u"suche.localhost"_s, u"/bing?q={suche}"_s)}});
  // Every product path gets its page, on whichever host it is asked.
  for (int h = 0; h < HAENDLER; ++h)
    for (int i = 0; i < TREFFER_JE_HAENDLER; ++i) {
      const QString pfad = u"/p/kaffee-%1"_s.arg(h * 100 + i);
      server.route(pfad, html(produktseite(pfad)));
    }
  for (int i = 0; i < FREMDE; ++i) {
    const QString pfad = u"/p/kaffee-%1"_s.arg(9000 + i);
    server.route(pfad, html(produktseite(pfad)));
  }

  suchmaschine::run::Anfrage anfrage;
  anfrage.begriff = u"Röstkaffee Crema"_s;
  suchmaschine::run::Optionen optionen;
  optionen.max_treffer = 100000;

  std::printf("%d Händler mit je %d Treffern, %d fremde Läden über die Suchmaschine\n", HAENDLER,
              TREFFER_JE_HAENDLER, FREMDE);
  for (int d = 1; d <= DURCHGAENGE; ++d) {
    const int vorher = server.anzahl_gesamt();
    QElapsedTimer uhr;
    uhr.start();
    const auto ergebnis = suchmaschine::run::suche(anfrage, haendler, optionen);
    const double ms = static_cast<double>(uhr.nsecsElapsed()) / 1e6;
    const int anfragen = server.anzahl_gesamt() - vorher;
    const double je_sekunde = static_cast<double>(ergebnis.treffer.size()) * 1000.0 / std::max(ms, 0.001);
    std::printf("Durchgang %d: %10s ms, %4d Anfragen, %4zu Treffer, %10s Treffer/s\n", d,
                qPrintable(zahltext::fest(ms, 1)), anfragen, ergebnis.treffer.size(),
                qPrintable(zahltext::fest(je_sekunde, 1)));
  }
  return 0;
}

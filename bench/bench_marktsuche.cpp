// Market-comparison benchmark: one term over 21 loopback retailers with the run's real waits.
// Ten retailers list hits, five say "keine Treffer", five show a page without a hit list and a
// search field that leads to the same, and one accepts the connection and never answers; the
// loopback search engine lists nothing. Prints the run's time against its goal (21 retailers
// in at most 60 s, every retailer with hits found, the silent one reported as not answering)
// and whether it was met; the exit code is 0 only when it was.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QListWidgetItem>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "db.h"
#include "marktsuche.h"
#include "sprache.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace {

// With the one silent retailer that main adds, these three counts make up the 21 of the goal, so
// changing one changes what the time limit is measured against.
constexpr int MIT_TREFFERN = 10;
constexpr int KEINE_TREFFER = 5;
constexpr int OHNE_LISTE = 5;
constexpr double ZIEL_S = 60.0;

TestServer::Antwort html(const QByteArray& inhalt) {
  return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}}, inhalt);
}

// A result page of realistic weight: navigation, three product tiles with a price, a footer.
QByteArray trefferseite(int nummer) {
  QByteArray seite = "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Suche</title></head><body><nav>";
  for (int i = 0; i < 120; ++i) seite += "<a href=\"/kategorie/" + QByteArray::number(i) + "\">Kategorie</a> ";
  seite += "</nav><main><ul>";
  // The product number is nummer * 10 + i with i from 1 to 3, so no two retailers share a link:
  // retailer 0 gets vollmilch-1 to vollmilch-3, retailer 9 gets vollmilch-91 to vollmilch-93. The
  // same i is the size and the euros of the price, such as "2 l" at "2,19 €".
  for (int i = 1; i <= 3; ++i)
    seite += "<li class=\"kachel\"><a href=\"/p/vollmilch-" + QByteArray::number(nummer * 10 + i) + "\">Frische Vollmilch " +
             QByteArray::number(i) + " l</a><span>" + QByteArray::number(i) + ",19 €</span></li>";
  return seite + "</ul></main><footer>Impressum</footer></body></html>";
}

const QByteArray KEINE =
    "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Suche</title></head>"
    "<body><p>Leider keine Treffer für Ihre Suche.</p></body></html>";
// Neither a hit nor a sentence that there are none: this is what sets these retailers apart from
// those served KEINE.
const QByteArray OHNE =
    "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Sortiment</title></head>"
    "<body><h1>Unser Sortiment</h1><p>Angebote der Woche.</p></body></html>";
// Submitting this form requests /finden with the term in q, a path that main has to route as well.
const QByteArray START =
    "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Start</title></head><body>"
    "<form action=\"/finden\"><input type=\"search\" name=\"q\" placeholder=\"Suche\"></form></body></html>";
const QByteArray SUCHMASCHINE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Suche</title></head><body><p>Keine Ergebnisse.</p>"
    "</body></html>";

}  // namespace

int main(int argc, char** argv) {
  webengine_vorbereiten();
  QApplication app(argc, argv);
  sprache::waehlen(u"de"_s);
  // Locals are destroyed in reverse order, so the dialog goes before the database it points to,
  // and the database before the server and the data folder.
  TestDatenordner ordner;
  TestServer server;
  auto db = std::make_unique<Datenbank>();

  QStringList domains;
  // Stores a retailer with its search address on the loopback server and notes the domain; the
  // noted domains later decide which boxes are ticked.
  const auto anlegen = [&](const QString& domain, const QString& pfad) {
    db->haendler_setzen(domain, {}, server.adresse(domain, pfad), false, true, true);
    domains << domain;
  };
  for (int i = 0; i < MIT_TREFFERN; ++i) {
    const QString domain = u"treffer-%1.test"_s.arg(i);
    server.route(u"/suche"_s, html(trefferseite(i)), domain);
    anlegen(domain, u"/suche?q={suche}"_s);
  }
  for (int i = 0; i < KEINE_TREFFER; ++i) {
    const QString domain = u"keine-%1.test"_s.arg(i);
    server.route(u"/suche"_s, html(KEINE), domain);
    anlegen(domain, u"/suche?q={suche}"_s);
  }
  // The search address gives no list, the start page offers the form, and the form's target gives
  // the same page again, so the detour costs time and still ends without a hit.
  for (int i = 0; i < OHNE_LISTE; ++i) {
    const QString domain = u"ohne-%1.test"_s.arg(i);
    server.route(u"/suche"_s, html(OHNE), domain);
    server.route(u"/"_s, html(START), domain);
    server.route(u"/finden"_s, html(OHNE), domain);
    anlegen(domain, u"/suche?q={suche}"_s);
  }
  const QString stumm = u"stumm.test"_s;
  server.route(u"/suche"_s, TestServer::Antwort(200, {}, {}, 0, true), stumm);
  anlegen(stumm, u"/suche?q={suche}"_s);
  server.route(u"/search"_s, html(SUCHMASCHINE), u"suchmaschine.test"_s);
  // This has to be set before the search starts. An empty path is passed, and chopped(1) drops the
  // last character of the resulting address.
  MarktSucheDialog::suchmaschine() = server.adresse(u"suchmaschine.test"_s, {}).chopped(1);

  MarktSucheDialog dialog(db.get());
  // Each box is set on or off, so a retailer the dialog offers beyond those registered above stays
  // out of the run.
  for (auto& [domain, kreuz] : dialog.kreuze) kreuz->setChecked(domains.contains(domain));
  dialog.opt_google->setChecked(true);
  dialog.suchfeld->setText(u"Vollmilch"_s);

  // The clock starts before suchen(), so work done inside that call counts too.
  QElapsedTimer uhr;
  uhr.start();
  dialog.suchen();
  QTimer wache;
  wache.setInterval(20);
  // Polling ends the event loop once the search is no longer running, which adds roughly one 20 ms
  // interval at most to the time. After 300 s it quits regardless, so a hanging run still prints
  // its figures.
  QObject::connect(&wache, &QTimer::timeout, &app, [&] {
    if (!dialog._laeuft || uhr.elapsed() > 300'000) app.quit();
  });
  wache.start();
  app.exec();
  const double sekunden = double(uhr.elapsed()) / 1000.0;

  int gefunden = 0;
  // A retailer counts once however many of its products were found, so the highest result is 10.
  for (int i = 0; i < MIT_TREFFERN; ++i)
    gefunden += dialog._gefunden_shops.count(u"treffer-%1.test"_s.arg(i)) ? 1 : 0;
  const auto zeile = dialog._status_zeilen.find(stumm);
  // A missing row or label yields an empty text, which fails the check below. That check compares
  // German wording and so depends on the language chosen at the start.
  const QString stumm_text = zeile != dialog._status_zeilen.end() && zeile->second ? zeile->second->text() : QString();
  const bool stumm_gemeldet = stumm_text.endsWith(u"antwortet nicht"_s);
  // A run cut off by the time cap still has _laeuft set and misses the goal. The unrounded time is
  // compared: 60.04 s fails, although the output shows only one decimal.
  const bool erreicht = !dialog._laeuft && sekunden <= ZIEL_S && gefunden == MIT_TREFFERN && stumm_gemeldet;

  std::printf("Marktvergleich über %d Händler (%d mit Treffern, %d \"keine Treffer\", %d ohne Trefferliste, 1 stumm), "
              "%d zugleich\n",
              int(domains.size()), MIT_TREFFERN, KEINE_TREFFER, OHNE_LISTE, MarktSucheDialog::laufzeiten().bahnen);
  std::printf("  Dauer: %s s   (Ziel: höchstens %s s)\n", qUtf8Printable(zahltext::fest(sekunden, 1)),
              qUtf8Printable(zahltext::fest(ZIEL_S, 0)));
  std::printf("  Händler mit Treffern gefunden: %d von %d\n", gefunden, MIT_TREFFERN);
  std::printf("  Stummer Händler: %s\n", qUtf8Printable(stumm_text));
  std::printf("  Ziel %s\n", erreicht ? "erreicht" : "VERFEHLT");
  dialog.reject();
  return erreicht ? 0 : 1;
}

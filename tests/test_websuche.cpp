/*
 * Checks a web search for product pages on two levels: the plain functions that build search
 * addresses, filter hosts and parse the reader script's JSON, and the dialog that joins them to a
 * web view. Requests that must succeed go to a local server with made-up hosts, so counts and
 * request targets can be compared exactly. One server, profile and page serve the whole run, while
 * the engine table is replaced before each test and put back after it. In the dialog tests a term
 * becomes an address, the view loads it, the script's answer is filtered into list entries, and
 * meldeart with the status line reports the outcome. Waiting runs an event loop, because loads and
 * script answers arrive as events on this thread.
 */
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "db.h"
#include "jsontext.h"
#include "theme.h"
#include "webjs.h"
#include "layouthilfe.h"
#include "websuche.h"
#include "websuche_fenster.h"

using namespace Qt::StringLiterals;
using Art = WebsucheDialog::Art;

// Lets Art travel inside a QVariant, which the Art column and QFETCH in meldungsfarben need. It
// has to stand at global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(WebsucheDialog::Art)

namespace {

// The two hosts keep search pages and shop pages apart. SUCHE is also the host in the engine table
// set by fake_maschinen, so links to it are dropped as the engine's own, while LADEN counts as a
// usable shop.
const QString SUCHE = u"suche.test"_s;
const QString LADEN = u"laden.test"_s;

// An unreadable file gives an empty string and no error of its own, so the caller has to test for
// it, as initTestCase does. LU_FIXTURES must expand to a string literal, since it is joined to the
// next literal at compile time.
QString fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/websuche/") + name);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(datei.readAll());
}

// Hits as "titel | url | shop" lines, so a failed comparison shows the rows.
QStringList zeilen_von(const std::vector<Webtreffer>& treffer) {
  QStringList aus;
  for (const Webtreffer& t : treffer) aus << t.titel + u" | "_s + t.url + u" | "_s + t.shop;
  return aus;
}

// Waits in a running event loop: the engine's tasks run on this thread, and a wait that sleeps
// between rounds slows every load down.
bool warten_bis(const std::function<bool()>& bedingung, int ms = 15000) {
  // A condition that already holds costs no event loop round. A condition that is constantly false
  // turns the function into a plain pause of ms during which events are still handled.
  if (bedingung()) return true;
  QEventLoop schleife;
  QTimer takt;
  QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
    if (bedingung()) schleife.quit();
  });
  // The loop is the receiver, so a timeout left over after an early success is dropped together
  // with the loop.
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  takt.start(5);
  schleife.exec();
  // Asks once more instead of remembering which timer ended the loop, so a condition that came
  // true just at the deadline still counts.
  return bedingung();
}

QString viele_links(int anzahl) {
  QString html = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Viele</title></head><body><ol>"_s;
  // arg() replaces only the lowest numbered place marker, here both %1. The escapes %2F and %3A
  // also look like markers 2 and 3 and survive because there is a single arg() call; a second one
  // would eat %2F.
  for (int i = 1; i <= anzahl; ++i)
    html += u"<li><a href=\"/l/?uddg=https%3A%2F%2Fladen-%1.test%2Fprodukt\">Produktseite Nummer %1</a></li>"_s.arg(i);
  return html + u"</ol></body></html>"_s;
}

}  // namespace

// Qt Test calls the private slots by name: initTestCase and cleanupTestCase once, init and cleanup
// around each test and each data row, and a slot ending in _data to supply the rows for the slot
// without that ending. A renamed _data slot therefore loses its test.
class TestWebsuche : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void adresse_bauen_data();
  void adresse_bauen();
  void brauchbar_data();
  void brauchbar();
  void treffer_auswerten_data();
  void treffer_auswerten();

  void leser_auf_der_ergebnisseite();
  void leser_hoechstens_40();

  void suche_mit_und_ohne_shop_data();
  void suche_mit_und_ohne_shop();
  void sechzig_links_25_in_der_liste();
  void leerer_begriff();
  void schliessen_waehrend_des_lesens();
  void return_sucht_genau_einmal();
  void verweigerte_liste_zeigt_den_handweg();
  void ladefehler_data();
  void ladefehler();
  void neue_suche_waehrend_eine_seite_laedt();
  void treffer_zeigen_liest_nicht_nach();
  void seite_uebernehmen_data();
  void seite_uebernehmen();
  void trefferseite_wird_nicht_uebernommen();
  void doppelklick_uebernimmt();
  void maschinenwechsel();
  void startet_mit_vorgabe_von_selbst();
  void meldungsfarben_data();
  void meldungsfarben();
  void seite_gross_umschalten();
  void adressen_im_tooltip_escaped();
  void schliessen_loest_die_seite();
  void fenster_groesse_bleibt();

 private:
  // A non-empty vorgabe makes the dialog search by itself once it is shown; tests that count
  // requests or start the search themselves leave it empty.
  std::unique_ptr<WebsucheDialog> dialog(const QString& vorgabe = {}, const QString& shop = {},
                                         Datenbank* db = nullptr, const Farben* farben = nullptr);
  // Searches and waits until the status line reports the outcome.
  bool suchen_und_warten(WebsucheDialog& dlg);
  QString adresse(const QString& host, const QString& pfad) const { return _server->adresse(host, pfad); }
  // ddg_basis replaces scheme, host and port of the DuckDuckGo entry only, which lets ladefehler
  // point it at a closed port. Empty means the local server.
  void fake_maschinen(const QString& ddg_basis = {});

  // Members are destroyed in reverse order, so the page goes before its profile and the data
  // folder outlives them all. Keep the order when adding members.
  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<QWebEngineProfile> _profil;
  std::unique_ptr<QWebEnginePage> _seite;
};

// The data folder has to exist before the first dialog, and the server before the routes and the
// result page that carry its port. A failed check here makes Qt Test skip all test functions, so
// setup errors show up once and not as a row of odd failures.
void TestWebsuche::initTestCase() {
  qRegisterMetaType<WebsucheDialog::Art>();
  _daten = std::make_unique<TestDatenordner>();  // the dialog's persistent profile lives here
  _server = std::make_unique<TestServer>();
  // The port is known only once the server is up, so the result page carries __PORT__ where its
  // shop links need it. Without the replacement the address of the first hit would not match.
  const QString port = QString::number(_server->port());
  const QString ergebnisse = fixture(u"ergebnisse.html"_s).replace(u"__PORT__"_s, port);
  QVERIFY(!ergebnisse.isEmpty());
  const std::vector<std::pair<QString, QString>> html{{u"Content-Type"_s, u"text/html; charset=utf-8"_s}};
  _server->route(u"/html/"_s, TestServer::Antwort(200, html, ergebnisse.toUtf8()), SUCHE);
  // Google, Bing and Ecosia share this path in the fake table, so a test that needs to know which
  // of them was asked has to look at the query as well.
  QVERIFY(_server->datei(u"/search"_s, u"websuche/sperre.html"_s, u"text/html; charset=utf-8"_s, SUCHE));
  _server->route(u"/sp/search"_s, TestServer::Antwort(200, html, viele_links(60).toUtf8()), SUCHE);
  // The answer behind the "page never finishes" row of ladefehler; only the dialog's own time
  // limit ends that load.
  _server->route(u"/haengt/"_s, TestServer::Antwort(200, html, {}, 0, true), SUCHE);
  QVERIFY(_server->datei(u"/produkt/milch"_s, u"websuche/produkt.html"_s, u"text/html; charset=utf-8"_s, LADEN));
  QVERIFY(_server->datei(u"/ohne_titel"_s, u"websuche/ohne_titel.html"_s, u"text/html; charset=utf-8"_s, LADEN));
  _server->route(u"/langsam"_s, TestServer::Antwort(200, html, QByteArray("<p>langsam</p>"), 3000), LADEN);

  _profil = std::make_unique<QWebEngineProfile>();  // off the record
  _seite = std::make_unique<QWebEnginePage>(_profil.get());
  // Stops the run early if the reader script is empty, since an empty script would otherwise look
  // like a page without hits.
  QVERIFY(!websuche::treffer_lesen_js().isEmpty());
  // Set for the whole run and not touched by cleanup, unlike lade_wache_ms. Tests that show that
  // nothing more happens wait for this delay plus a reserve.
  WebsucheDialog::lese_verzoegerung_ms = 50;
}

// Runs before every data row, so a test may replace the table, as ladefehler does, without
// affecting the next one.
void TestWebsuche::init() { fake_maschinen(); }

// Restoring happens here and not at the end of the tests because a failed QVERIFY or QCOMPARE
// returns from the test at once. Otherwise the 500 ms limit from ladefehler would stay in force
// for later tests.
void TestWebsuche::cleanup() {
  websuche::maschinen_zuruecksetzen();
  WebsucheDialog::lade_wache_ms = 30000;
}

void TestWebsuche::cleanupTestCase() {
  _seite.reset();  // before the profile
  _profil.reset();
  _server.reset();
}

// Every engine answers from the loopback fake: DuckDuckGo with a readable result page,
// Google, Bing and Ecosia with a consent page, Startpage with 60 hits.
void TestWebsuche::fake_maschinen(const QString& ddg_basis) {
  const QString basis = u"http://suche.test:%1"_s.arg(_server->port());
  // {suche} marks where adresse_bauen puts the encoded term. DuckDuckGo stands first:
  // maschinenwechsel goes back to index 0 and needs an engine there whose page yields hits. The
  // hosts entered here also feed the host filter, as the suche.test rows of brauchbar show.
  websuche::maschinen_setzen({
      {u"DuckDuckGo"_s, (ddg_basis.isEmpty() ? basis : ddg_basis) + u"/html/?q={suche}&kl=de-de"_s},
      {u"Google"_s, basis + u"/search?q={suche}&hl=de"_s},
      {u"Bing"_s, basis + u"/search?q={suche}&setlang=de"_s},
      {u"Ecosia"_s, basis + u"/search?q={suche}"_s},
      {u"Startpage"_s, basis + u"/sp/search?query={suche}"_s},
  });
}

// Returns a dialog that is shown and, if the platform allows it, active, so that key presses and
// focus checks work. Failing to become active only warns, since most tests do not depend on it;
// leerer_begriff checks it again for itself.
std::unique_ptr<WebsucheDialog> TestWebsuche::dialog(const QString& vorgabe, const QString& shop, Datenbank* db,
                                                     const Farben* farben) {
  auto dlg = std::make_unique<WebsucheDialog>(nullptr, vorgabe, shop, u"Standard"_s, farben, db);
  dlg->show();
  if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("dialog not exposed");
  dlg->activateWindow();
  if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("dialog not active");
  return dlg;
}

// True means that some outcome was reported, be it gut, warnung or fehler, so callers check
// meldeart next. False means that no search began or that the wait ran out. It needs suchen() to
// set meldeart back to neutral: after the failed search in ladefehler the old Art::fehler would
// otherwise end the second wait at once.
bool TestWebsuche::suchen_und_warten(WebsucheDialog& dlg) {
  dlg.suchen();
  if (!dlg._wartet) return false;
  return warten_bis([&dlg] { return dlg.meldeart != Art::neutral; });
}

// ---- address, usable addresses, answer parsing ----

void TestWebsuche::adresse_bauen_data() {
  QTest::addColumn<QString>("maschine");
  QTest::addColumn<QString>("begriff");
  QTest::addColumn<QString>("shop");
  QTest::addColumn<QString>("erwartet");
  // Rows are built at run time, after initTestCase, so the server's port is available here.
  const QString fake = u"http://suche.test:%1"_s.arg(_server->port());

  // Both inputs are trimmed before they are joined: "  Milch " and " laden.test " become "Milch
  // site:laden.test", which is then encoded as Milch+site%3Aladen.test.
  QTest::newRow("fake, shop: plus for the blank, %3A for the colon")
      << u"DuckDuckGo"_s << u"  Milch "_s << u" laden.test "_s << fake + u"/html/?q=Milch+site%3Aladen.test&kl=de-de"_s;
  QTest::newRow("fake, blank shop: no restriction")
      << u"DuckDuckGo"_s << u"Milch"_s << u"   "_s << fake + u"/html/?q=Milch&kl=de-de"_s;
  // The ä is two bytes in UTF-8 and so becomes %C3%A4. A plus typed by the user has to become %2B,
  // because a bare plus already stands for a blank; only _ . - ~ pass unchanged among the signs
  // tested.
  QTest::newRow("UTF-8 escapes, reserved characters, kept ones")
      << u"Startpage"_s << u"Käse 2,5 kg a&b=c/d?e#f+g _.-~"_s << QString()
      << fake + u"/sp/search?query=K%C3%A4se+2%2C5+kg+a%26b%3Dc%2Fd%3Fe%23f%2Bg+_.-~"_s;
  // The braces are encoded to %7B and %7D, so the user's text cannot be taken for the template's
  // own marker and replaced again.
  QTest::newRow("a placeholder word in the term stays text")
      << u"Google"_s << u"{suche}"_s << QString() << fake + u"/search?q=%7Bsuche%7D&hl=de"_s;
  QTest::newRow("unknown engine") << u"Altavista"_s << u"Milch"_s << QString() << QString();
  QTest::newRow("engine names are exact") << u"duckduckgo"_s << u"Milch"_s << QString() << QString();
}

void TestWebsuche::adresse_bauen() {
  QFETCH(QString, maschine);
  QFETCH(QString, begriff);
  QFETCH(QString, shop);
  QFETCH(QString, erwartet);
  // An unknown engine gives an empty address. QString compares null and empty as equal, so the
  // rows with QString() accept either.
  QCOMPARE(websuche::adresse_bauen(maschine, begriff, shop), erwartet);
}

void TestWebsuche::brauchbar_data() {
  QTest::addColumn<QString>("adresse");
  QTest::addColumn<bool>("erwartet");

  QTest::newRow("shop page") << u"https://www.obstladen.de/p/1"_s << true;
  QTest::newRow("plain http") << u"http://obstladen.de"_s << true;
  // This row and the next ones are near misses that must stay usable: "climbing" contains "bing"
  // but is a different host label, so the filter has to compare whole labels and not search for
  // text.
  QTest::newRow("bing label inside a shop's name") << u"https://www.climbing.de/riegel"_s << true;
  QTest::newRow("google label inside a shop's name") << u"https://googleshop-fan.de/"_s << true;
  QTest::newRow("longer label") << u"https://bingo.de/"_s << true;
  QTest::newRow("store, not its ad system") << u"https://www.amazon.de/dp/1"_s << true;
  // nichtsuche.test ends with the letters of suche.test without being below it. A suffix
  // comparison that left out the dot would throw this shop away.
  QTest::newRow("engine host fragment inside another host") << u"https://nichtsuche.test/p"_s << true;
  QTest::newRow("bing") << u"https://www.bing.com/search?q=x"_s << false;
  QTest::newRow("bing subdomain") << u"https://cn.bing.com/"_s << false;
  QTest::newRow("google country host") << u"https://www.google.de/url?q=x"_s << false;
  QTest::newRow("google service") << u"https://maps.google.com/"_s << false;
  QTest::newRow("duckduckgo html host") << u"https://html.duckduckgo.com/html/"_s << false;
  QTest::newRow("ecosia") << u"https://www.ecosia.org/search"_s << false;
  QTest::newRow("startpage") << u"https://www.startpage.com/"_s << false;
  QTest::newRow("yahoo") << u"https://de.search.yahoo.com/"_s << false;
  QTest::newRow("video") << u"https://m.youtube.com/watch?v=1"_s << false;
  QTest::newRow("social") << u"https://de-de.facebook.com/hof"_s << false;
  QTest::newRow("photos") << u"https://www.instagram.com/hof"_s << false;
  QTest::newRow("images") << u"https://www.pinterest.de/pin/1"_s << false;
  QTest::newRow("encyclopedia") << u"https://de.wikipedia.org/wiki/Milch"_s << false;
  QTest::newRow("ad system") << u"https://s.amazon-adsystem.com/x"_s << false;
  QTest::newRow("ad service") << u"https://ad.doubleclick.net/x"_s << false;
  QTest::newRow("ad redirect") << u"https://www.googleadservices.com/pagead/aclk"_s << false;
  QTest::newRow("host upper case") << u"https://WWW.YOUTUBE.COM/"_s << false;
  // Port 1 is not the server's port, so the row shows that the host alone decides. It relies on
  // init having put suche.test into the engine table.
  QTest::newRow("the engine table's own host") << u"http://suche.test:1/html/"_s << false;
  QTest::newRow("below the engine table's host") << u"http://hilfe.suche.test/faq"_s << false;
  // The scheme is taken as written, so HTTPS in capitals is refused, whereas capitals in the host,
  // as in the YouTube row above, do not hide a blocked host.
  QTest::newRow("scheme not lower case") << u"HTTPS://www.obstladen.de/"_s << false;
  QTest::newRow("ftp") << u"ftp://obstladen.de/"_s << false;
  QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
  QTest::newRow("relative") << u"/produkt/1"_s << false;
  QTest::newRow("empty") << QString() << false;
  // The remaining rows lack a usable host or hold a line break; each must give false and not a
  // guess at what was meant.
  QTest::newRow("no host") << u"https:///produkt"_s << false;
  QTest::newRow("broken host") << u"https://[::1/x"_s << false;
  QTest::newRow("control character") << u"https://obstladen.de/a\nb"_s << false;
}

void TestWebsuche::brauchbar() {
  QFETCH(QString, adresse);
  QFETCH(bool, erwartet);
  QCOMPARE(websuche::brauchbar(adresse), erwartet);
}

void TestWebsuche::treffer_auswerten_data() {
  QTest::addColumn<QString>("rohdaten");
  QTest::addColumn<int>("hoechstens");
  QTest::addColumn<QStringList>("erwartet");

  QTest::newRow("empty") << QString() << 25 << QStringList();
  // Broken JSON and JSON of the wrong shape both give an empty list, so the caller needs no
  // separate error path.
  QTest::newRow("not JSON") << u"[{\"url\": "_s << 25 << QStringList();
  QTest::newRow("a record, not a list") << u"{\"url\": \"https://a.de/\"}"_s << 25 << QStringList();
  // Each bad row is skipped by itself. Of eight entries only the last has a usable address, and
  // the bad ones before it must not stop the parsing.
  QTest::newRow("rows that are not records, unusable and missing urls")
      << u"[1, \"https://a.de/\", null, [], {\"titel\": \"Ohne Adresse\"}, "
         "{\"titel\": \"Video ansehen\", \"url\": \"https://www.youtube.com/x\", \"shop\": \"youtube.com\"}, "
         "{\"titel\": \"Relativ\", \"url\": \"/p\"}, "
         "{\"titel\": \"Milch frisch\", \"url\": \"https://www.obstladen.de/milch\", \"shop\": \"obstladen.de\"}]"_s
      << 25 << QStringList{u"Milch frisch | https://www.obstladen.de/milch | obstladen.de"_s};
  // Only the address is required. The number 5 as titel becomes an empty text, not "5", and null
  // as shop is treated like a field that is not there.
  QTest::newRow("missing and non-text titel and shop are empty")
      << u"[{\"url\": \"https://a.de/1\"}, {\"titel\": 5, \"url\": \"https://b.de/2\", \"shop\": null}]"_s << 25
      << QStringList{u" | https://a.de/1 | "_s, u" | https://b.de/2 | "_s};
  // Only accepted rows count towards the limit of 2: a.de is the first, bing.com is dropped
  // without counting, b.de is the second, and c.de is no longer taken.
  QTest::newRow("stops after hoechstens")
      << u"[{\"url\": \"https://a.de/1\"}, {\"url\": \"https://www.bing.com/\"}, {\"url\": \"https://b.de/2\"}, "
         "{\"url\": \"https://c.de/3\"}]"_s
      << 2 << QStringList{u" | https://a.de/1 | "_s, u" | https://b.de/2 | "_s};
}

void TestWebsuche::treffer_auswerten() {
  QFETCH(QString, rohdaten);
  QFETCH(int, hoechstens);
  QFETCH(QStringList, erwartet);
  QCOMPARE(zeilen_von(websuche::treffer_auswerten(rohdaten, hoechstens)), erwartet);
}

// ---- the reader in the engine ----

void TestWebsuche::leser_auf_der_ergebnisseite() {
  QVERIFY(seite_laden(*_seite, QUrl(adresse(SUCHE, u"/html/?q=Milch"_s))));
  const QString roh = skript(*_seite, websuche::treffer_lesen_js(), 5000, webjs::welt()).toString();
  // The raw answer is parsed here without treffer_auswerten, so that the script's own selection
  // can be checked before the host filter removes anything.
  const auto wert = jsontext::lesen(roh);
  QVERIFY2(wert && wert->is_array(), qPrintable(roh));
  std::vector<Webtreffer> alle;
  for (const auto& z : *wert)
    alle.push_back({QString::fromStdString(z.value("titel", "")), QString::fromStdString(z.value("url", "")),
                    QString::fromStdString(z.value("shop", ""))});
  const QString laden = adresse(LADEN, u"/produkt/milch"_s);
  // Redirects unwrapped, the engine's own hosts and its subdomains left out, the second link
  // to the same target and the short "Mehr" without heading left out, the heading of the list
  // item as the title of "Ansehen"; services stay in the script's answer.
  QCOMPARE(zeilen_von(alle), (QStringList{
                                 u"Frische Vollmilch 3,5 % 1 l | "_s + laden + u" | laden.test"_s,
                                 u"Nichtsuche Produktseite Milch | https://nichtsuche.test/produkt | nichtsuche.test"_s,
                                 u"Milch im Test – Video ansehen | https://www.youtube.com/watch?v=1 | youtube.com"_s,
                                 u"Milchhof auf Facebook besuchen | https://de-de.facebook.com/milchhof | de-de.facebook.com"_s,
                                 u"Anzeige: Milch im Angebot | https://www.googleadservices.com/pagead/aclk?sa=L&adurl= | googleadservices.com"_s,
                                 u"Kletterriegel mit Milchschokolade | https://www.climbing.de/milch-kletterriegel | climbing.de"_s,
                                 u"Bio-Weidemilch aus dem Allgäu | https://www.bio-hof.test/weidemilch | bio-hof.test"_s,
                                 u"Molkerei Test: H-Milch im Karton | https://www.molkerei-test.de/milch | molkerei-test.de"_s,
                             }));
  // Through the parsing, services and ad redirects are gone.
  QCOMPARE(zeilen_von(websuche::treffer_auswerten(roh)),
           (QStringList{
               u"Frische Vollmilch 3,5 % 1 l | "_s + laden + u" | laden.test"_s,
               u"Nichtsuche Produktseite Milch | https://nichtsuche.test/produkt | nichtsuche.test"_s,
               u"Kletterriegel mit Milchschokolade | https://www.climbing.de/milch-kletterriegel | climbing.de"_s,
               u"Bio-Weidemilch aus dem Allgäu | https://www.bio-hof.test/weidemilch | bio-hof.test"_s,
               u"Molkerei Test: H-Milch im Karton | https://www.molkerei-test.de/milch | molkerei-test.de"_s,
           }));
}

// Two limits follow each other: the page offers 60 links, the script hands over the first 40, and
// treffer_auswerten keeps 25 by default. Index 0 and index 39 show that the 40 are the first ones
// in page order.
void TestWebsuche::leser_hoechstens_40() {
  QVERIFY(seite_laden(*_seite, QUrl(adresse(SUCHE, u"/sp/search?query=Milch"_s))));
  const QString roh = skript(*_seite, websuche::treffer_lesen_js(), 5000, webjs::welt()).toString();
  const auto wert = jsontext::lesen(roh);
  QVERIFY2(wert && wert->is_array(), qPrintable(roh));
  QCOMPARE(wert->size(), size_t(40));
  QCOMPARE(QString::fromStdString((*wert)[0]["url"].get<std::string>()), u"https://laden-1.test/produkt"_s);
  QCOMPARE(QString::fromStdString((*wert)[39]["titel"].get<std::string>()), u"Produktseite Nummer 40"_s);
  QCOMPARE(websuche::treffer_auswerten(roh).size(), size_t(25));
}

// ---- the dialog ----

void TestWebsuche::suche_mit_und_ohne_shop_data() {
  QTest::addColumn<QString>("shop");
  QTest::addColumn<bool>("beschraenkt");
  QTest::addColumn<QString>("ziel");
  QTest::addColumn<QStringList>("shops");
  // The five shops left from the fixture's result page once the video, social and ad addresses are
  // filtered out, in page order.
  const QStringList alle{u"laden.test"_s, u"nichtsuche.test"_s, u"climbing.de"_s, u"bio-hof.test"_s,
                         u"molkerei-test.de"_s};

  // The shop goes into the query as typed, with its capital L, yet the list filter has to match
  // the hit's laden.test regardless of case.
  QTest::newRow("restricted: site query, list filtered")
      << u"Laden.test"_s << true << u"/html/?q=Milch+site%3ALaden.test&kl=de-de"_s << QStringList{u"laden.test"_s};
  QTest::newRow("box not ticked: no site, no filter")
      << u"laden.test"_s << false << u"/html/?q=Milch&kl=de-de"_s << alle;
  // A filter that would empty the list is not applied, so the user sees all five hits and not a
  // blank list.
  QTest::newRow("restricted, no row matches: all stay")
      << u"gibtsnicht.de"_s << true << u"/html/?q=Milch+site%3Agibtsnicht.de&kl=de-de"_s << alle;
}

// The page runs its pending script callbacks while the closing dialog's children are torn
// down; the reading's answer must find nothing current instead of filling a deleted list.
void TestWebsuche::schliessen_waehrend_des_lesens() {
  // Whether an answer falls into the teardown depends on timing, so one round proves little;
  // several raise the chance of meeting it.
  for (int i = 0; i < 5; ++i) {
    auto dlg = dialog({}, {});
    dlg->begriff->setText(u"Milch"_s);
    QVERIFY(suchen_und_warten(*dlg));
    // Passing the present _lauf makes both readings count as current. No event loop runs between
    // these calls and the reset, so their answers cannot be handled while the dialog is still
    // whole.
    dlg->_lesen_starten(dlg->_lauf);
    dlg->_lesen_starten(dlg->_lauf);
    dlg.reset();  // a crash here ends the test binary
  }
}

void TestWebsuche::suche_mit_und_ohne_shop() {
  QFETCH(QString, shop);
  QFETCH(bool, beschraenkt);
  QFETCH(QString, ziel);
  QFETCH(QStringList, shops);

  auto dlg = dialog({}, shop);
  QVERIFY(dlg->beschraenken->isChecked());  // a shop given by the caller ticks the box
  // Must come after the check above: unticking the box while the shop field stays filled is what
  // the second row tests.
  dlg->beschraenken->setChecked(beschraenkt);
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));

  const auto anfrage = _server->letzte_anfrage(u"/html/"_s);
  QVERIFY(anfrage);
  // Compares the target as it was sent, so the encoding and the engine's extra parameters are
  // covered too.
  QCOMPARE(anfrage->ziel, ziel);
  QStringList gelistet;
  for (int i = 0; i < dlg->liste->count(); ++i)
    gelistet << dlg->liste->item(i)->data(WebsucheDialog::ROLLE_TREFFER).value<Webtreffer>().shop;
  QCOMPARE(gelistet, shops);
  QCOMPARE(dlg->meldeart, Art::gut);
  // One hit needs the singular "1 Seite", which only the restricted row reaches; the other rows
  // report "5 Seiten".
  QCOMPARE(dlg->status->text(),
           (shops.size() == 1 ? u"1 Seite"_s : QString::number(shops.size()) + u" Seiten"_s) +
               u" gefunden. Anklicken zeigt sie rechts, Doppelklick übernimmt die Adresse."_s);
  // Two-line entry, the redirect's real target as data and tooltip.
  QListWidgetItem* erster = dlg->liste->item(0);
  const QString laden = adresse(LADEN, u"/produkt/milch"_s);
  QCOMPARE(erster->text(), u"Frische Vollmilch 3,5 % 1 l\nladen.test"_s);
  QCOMPARE(erster->toolTip(), laden);
  QCOMPARE(erster->data(WebsucheDialog::ROLLE_TREFFER).value<Webtreffer>().url, laden);
}

void TestWebsuche::sechzig_links_25_in_der_liste() {
  auto dlg = dialog();
  // Chosen by the engine's name, not by its position. The list is still empty, so the change does
  // not start a search of its own.
  dlg->maschine->setCurrentIndex(dlg->maschine->findData(u"Startpage"_s));
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  QCOMPARE(dlg->liste->count(), 25);
  // Row 24 is the 25th entry, so laden-25 shows that the list takes the first hits without gaps.
  QCOMPARE(dlg->liste->item(24)->data(WebsucheDialog::ROLLE_TREFFER).value<Webtreffer>().url, u"https://laden-25.test/produkt"_s);
  QCOMPARE(dlg->status->text(),
           u"25 Seiten gefunden. Anklicken zeigt sie rechts, Doppelklick übernimmt die Adresse."_s);
}

void TestWebsuche::leerer_begriff() {
  auto dlg = dialog();
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  // Moves the focus away from the term field first, so that the check further down proves that
  // suchen() brought it back.
  dlg->shop->setFocus();
  dlg->begriff->setText(u"   "_s);
  // Counts requests on every path, so a search sent to some other address by mistake would be
  // noticed as well.
  const int vorher = _server->anzahl_gesamt();
  dlg->suchen();
  QVERIFY(!dlg->_wartet);
  QCOMPARE(dlg->meldeart, Art::warnung);
  QCOMPARE(dlg->status->text(), u"Bitte einen Suchbegriff eintragen."_s);
  QTRY_VERIFY(dlg->begriff->hasFocus());
  QCOMPARE(_server->anzahl_gesamt(), vorher);
}

void TestWebsuche::return_sucht_genau_einmal() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  const int vorher = _server->anzahl(u"/html/"_s);
  // The key press is delivered directly, so _wartet can be checked on the next line without an
  // event loop.
  QTest::keyClick(dlg->begriff, Qt::Key_Return);
  QVERIFY(dlg->_wartet);
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  // If Return also pressed a default button of the dialog, the search would run twice and the
  // count would rise by two.
  QCOMPARE(_server->anzahl(u"/html/"_s), vorher + 1);
  // Return reached no button: the dialog is still open and undecided.
  QVERIFY(dlg->isVisible());
  // 0 is also the value of QDialog::Rejected, so only together with isVisible() does it show that
  // nothing has been decided.
  QCOMPARE(dlg->result(), 0);
}

// A page that loads but yields no hits is a warning and not a load error, and the list stays
// empty.
void TestWebsuche::verweigerte_liste_zeigt_den_handweg() {
  auto dlg = dialog();
  dlg->maschine->setCurrentIndex(dlg->maschine->findData(u"Google"_s));
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  QCOMPARE(dlg->liste->count(), 0);
  QCOMPARE(dlg->meldeart, Art::warnung);
  QVERIFY(dlg->status->text().startsWith(u"Diese Suchmaschine gibt ihre Trefferliste nicht heraus"_s));
  // The consent page stays in view for the manual way.
  QCOMPARE(dlg->ansicht->title(), u"Bevor Sie fortfahren"_s);
}

void TestWebsuche::ladefehler_data() {
  QTest::addColumn<bool>("haengt");
  QTest::newRow("connection refused") << false;
  QTest::newRow("page never finishes") << true;
}

void TestWebsuche::ladefehler() {
  QFETCH(bool, haengt);
  if (haengt) {
    // Shortens the time limit so that the hanging row ends after half a second. It also holds for
    // the second search in this test, which therefore has to load within 500 ms; cleanup sets it
    // back.
    WebsucheDialog::lade_wache_ms = 500;
    websuche::maschinen_setzen({{u"DuckDuckGo"_s, adresse(SUCHE, u"/haengt/?q={suche}"_s)}});
  } else {
    // Listening briefly and closing again yields a port that was free a moment ago, so connecting
    // to it is refused at once.
    QTcpServer frei;
    QVERIFY(frei.listen(QHostAddress::LocalHost));
    const quint16 port = frei.serverPort();
    frei.close();
    fake_maschinen(u"http://suche.test:%1"_s.arg(port));
  }
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  QCOMPARE(dlg->meldeart, Art::fehler);
  QCOMPARE(dlg->status->text(), u"Die Suchseite ließ sich nicht laden."_s);
  QVERIFY(!dlg->_wartet);
  // The user can search again.
  fake_maschinen();
  // Uses the same dialog with the table just replaced, so the dialog has to look up the engine's
  // address at each search and has to have left the waiting state after the error.
  QVERIFY(suchen_und_warten(*dlg));
  QCOMPARE(dlg->meldeart, Art::gut);
}

void TestWebsuche::neue_suche_waehrend_eine_seite_laedt() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  dlg->ansicht->load(QUrl(adresse(LADEN, u"/langsam"_s)));  // the user clicked a slow link
  // Waits until the slow request has reached the server, so the search really interrupts a running
  // load. Comparing with exactly 1 works only while no other test asks for this path.
  QVERIFY(warten_bis([&] { return _server->anzahl(u"/langsam"_s) == 1; }));
  QVERIFY(suchen_und_warten(*dlg));
  // The end of the interrupted load must not be taken for the end of the search, or this would be
  // an error or an empty list.
  QCOMPARE(dlg->meldeart, Art::gut);
  QCOMPARE(dlg->liste->count(), 5);
}

void TestWebsuche::treffer_zeigen_liest_nicht_nach() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  const int vorher = dlg->liste->count();
  QVERIFY(vorher > 1);

  const int geladen_vorher = _server->anzahl(u"/produkt/milch"_s);
  // The spy is set up before the row is selected, so the load's end cannot slip past it.
  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  dlg->liste->setCurrentRow(0);
  // Showing a hit is not a search: _wartet stays false, and this is what keeps the finished page
  // from being read as a result list.
  QVERIFY(!dlg->_wartet);
  QCOMPARE(dlg->status->text(), u"laden.test – mit Doppelklick übernehmen."_s);
  QCOMPARE(dlg->meldeart, Art::neutral);
  QVERIFY(fertig.wait(10000));
  QCOMPARE(_server->anzahl(u"/produkt/milch"_s), geladen_vorher + 1);
  QCOMPARE(dlg->ansicht->title(), u"Frische Vollmilch – Laden"_s);
  // The product page is not read as a result list: list and status stay.
  warten_bis([] { return false; }, WebsucheDialog::lese_verzoegerung_ms + 200);
  // By now 50 ms of reading delay and 200 ms of reserve have passed, so a reading started by
  // mistake would have changed the list or the status.
  QCOMPARE(dlg->liste->count(), vorher);
  QCOMPARE(dlg->status->text(), u"laden.test – mit Doppelklick übernehmen."_s);
}

void TestWebsuche::seite_uebernehmen_data() {
  QTest::addColumn<QString>("pfad");
  QTest::addColumn<QString>("titel");
  QTest::newRow("with title") << u"/produkt/milch"_s << u"Frische Vollmilch – Laden"_s;
  // A page without a title must give an empty titel and not, say, its address in that place.
  QTest::newRow("without title") << u"/ohne_titel"_s << QString();
}

void TestWebsuche::seite_uebernehmen() {
  QFETCH(QString, pfad);
  QFETCH(QString, titel);
  auto dlg = dialog();
  QSignalSpy fertig(dlg->ansicht, &QWebEngineView::loadFinished);
  dlg->ansicht->load(QUrl(adresse(LADEN, pfad)));  // the user clicked the hit on the result page
  // The page has to be fully loaded first, since the button takes address and title from what the
  // view shows at that moment.
  QVERIFY(fertig.wait(10000));
  dlg->btn_uebernehmen->click();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QCOMPARE(dlg->adresse, adresse(LADEN, pfad));
  QCOMPARE(dlg->titel, titel);
}

void TestWebsuche::trefferseite_wird_nicht_uebernommen() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  // Makes sure the view still shows the engine's host; otherwise the refusal below would prove
  // nothing.
  QVERIFY(dlg->ansicht->url().host() == SUCHE);
  dlg->btn_uebernehmen->click();
  QCOMPARE(dlg->meldeart, Art::warnung);
  QCOMPARE(dlg->status->text(),
           u"Rechts steht noch die Trefferliste der Suchmaschine. Bitte zuerst den gewünschten Treffer anklicken."_s);
  // Refusing must leave the result fields untouched, because the caller reads them after the
  // dialog ends.
  QVERIFY(dlg->adresse.isEmpty());
  QVERIFY(dlg->titel.isEmpty());
  QVERIFY(dlg->isVisible());
  QCOMPARE(dlg->result(), 0);
}

void TestWebsuche::doppelklick_uebernimmt() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  QVERIFY(suchen_und_warten(*dlg));
  QListWidgetItem* zweiter = dlg->liste->item(1);
  const QPoint mitte = dlg->liste->visualItemRect(zweiter).center();
  // A real double click begins with a single one, which selects the row and starts loading its
  // page. The double click has to work while that load is still under way.
  QTest::mouseClick(dlg->liste->viewport(), Qt::LeftButton, {}, mitte);
  QTest::mouseDClick(dlg->liste->viewport(), Qt::LeftButton, {}, mitte);
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  // nichtsuche.test is not served here, so address and title must come from the list entry and not
  // from the page in the view.
  QCOMPARE(dlg->adresse, u"https://nichtsuche.test/produkt"_s);
  QCOMPARE(dlg->titel, u"Nichtsuche Produktseite Milch"_s);
}

void TestWebsuche::maschinenwechsel() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  // Kept to show that switching engines over an empty list leaves even the message alone.
  const QString hinweis = dlg->status->text();
  // An empty list: switching does not search.
  dlg->maschine->setCurrentIndex(dlg->maschine->findData(u"Bing"_s));
  QVERIFY(!dlg->_wartet);
  QCOMPARE(dlg->status->text(), hinweis);

  dlg->maschine->setCurrentIndex(0);
  QVERIFY(suchen_und_warten(*dlg));
  QVERIFY(dlg->liste->count() > 0);
  // Read after the DuckDuckGo search, so the later difference of 1 belongs to the switch alone.
  const int vorher = _server->anzahl(u"/search"_s);
  // A listed result: the new engine searches at once.
  dlg->maschine->setCurrentIndex(dlg->maschine->findData(u"Google"_s));
  // Checked without waiting: the switch itself has to start the search, empty the old list and set
  // the status before control returns.
  QVERIFY(dlg->_wartet);
  QCOMPARE(dlg->liste->count(), 0);
  QCOMPARE(dlg->status->text(), u"Suche läuft: Milch"_s);
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::warnung; }));
  QCOMPARE(_server->anzahl(u"/search"_s), vorher + 1);
  // Bing and Ecosia answer on the same path, so hl=de is what shows that Google's template was
  // used.
  QCOMPARE(_server->letzte_anfrage(u"/search"_s)->ziel, u"/search?q=Milch&hl=de"_s);
}

void TestWebsuche::startet_mit_vorgabe_von_selbst() {
  // A second dialog without a term stays open for comparison; the count rising by exactly one
  // shows that it sent nothing.
  auto ohne = dialog();
  QCOMPARE(ohne->status->text(), u"Suchbegriff eintragen und „Suchen“ drücken."_s);
  const int vorher = _server->anzahl(u"/html/"_s);
  auto dlg = dialog(u"Vollmilch"_s);
  QCOMPARE(dlg->begriff->text(), u"Vollmilch"_s);
  QVERIFY(warten_bis([&] { return dlg->meldeart == Art::gut; }));
  QCOMPARE(_server->anzahl(u"/html/"_s), vorher + 1);
  QCOMPARE(_server->letzte_anfrage(u"/html/"_s)->ziel, u"/html/?q=Vollmilch&kl=de-de"_s);
  QVERIFY(!ohne->_wartet);
  QCOMPARE(ohne->liste->count(), 0);
}

void TestWebsuche::meldungsfarben_data() {
  QTest::addColumn<Art>("art");
  QTest::addColumn<QString>("farbe");
  // Neutral messages use the accent colour of the theme; the other three kinds have a colour of
  // their own.
  const Farben& d = theme::DUNKEL();
  QTest::newRow("neutral") << Art::neutral << d.akzent;
  QTest::newRow("gut") << Art::gut << d.gut;
  QTest::newRow("warnung") << Art::warnung << d.warnung;
  QTest::newRow("fehler") << Art::fehler << d.fehler;
}

void TestWebsuche::meldungsfarben() {
  QFETCH(Art, art);
  QFETCH(QString, farbe);
  auto dlg = dialog({}, {}, nullptr, &theme::DUNKEL());
  // Calls the message method directly, with markup in the text, so that colour and text format are
  // tested without a search.
  dlg->_melden(u"<b>Milch</b>"_s, art);
  QCOMPARE(dlg->status->text(), u"<b>Milch</b>"_s);
  // Plain text makes the label show the tags literally. text() would return the same string in
  // either format, so the format needs its own check.
  QCOMPARE(dlg->status->textFormat(), Qt::PlainText);
  QVERIFY2(dlg->status->styleSheet().contains(u"color: "_s + farbe), qPrintable(dlg->status->styleSheet()));
  QVERIFY(dlg->status->styleSheet().contains(u"font-weight: 600"_s));
  QVERIFY2(dlg->status_rahmen->styleSheet().contains(u"border-left: 4px solid "_s + farbe),
           qPrintable(dlg->status_rahmen->styleSheet()));
}

void TestWebsuche::seite_gross_umschalten() {
  auto dlg = dialog();
  // The button's text names what the next click does, so it has to change with each switch and
  // return to its first wording.
  QVERIFY(dlg->linke_seite->isVisible());
  dlg->btn_gross->click();
  QVERIFY(!dlg->linke_seite->isVisible());
  QCOMPARE(dlg->btn_gross->text(), u"Liste zeigen"_s);
  dlg->btn_gross->click();
  QVERIFY(dlg->linke_seite->isVisible());
  QCOMPARE(dlg->btn_gross->text(), u"Seite groß"_s);
}

void TestWebsuche::adressen_im_tooltip_escaped() {
  auto dlg = dialog();
  // Hands over an answer as the script would give it, so no page load is needed for markup in
  // title and address.
  dlg->_treffer_anzeigen(
      u"[{\"titel\": \"Milch <b>fett</b>\", \"url\": \"https://laden.test/a?x=<b>1</b>\", \"shop\": \"laden.test\"}]"_s);
  QCOMPARE(dlg->liste->count(), 1);
  QListWidgetItem* eintrag = dlg->liste->item(0);
  QCOMPARE(eintrag->text(), u"Milch <b>fett</b>\nladen.test"_s);
  // Qt shows tooltips as rich text when they look like markup, so the address has to be escaped
  // there. The entry's own text is drawn as plain text and keeps its tags unescaped.
  QVERIFY2(eintrag->toolTip().contains(u"x=&lt;b&gt;1&lt;/b&gt;"_s), qPrintable(eintrag->toolTip()));
  QVERIFY(!eintrag->toolTip().contains(u"<b>"_s));
}

void TestWebsuche::schliessen_loest_die_seite() {
  auto dlg = dialog();
  dlg->begriff->setText(u"Milch"_s);
  dlg->suchen();
  QVERIFY(dlg->_wartet);
  // Closes while the search is still running; the waiting state must end right away and not only
  // when the page answers.
  dlg->close();
  QVERIFY(!dlg->_wartet);
  QCOMPARE(dlg->result(), int(QDialog::Rejected));
  // Whatever the page still does, nothing reaches the closed dialog.
  warten_bis([] { return false; }, WebsucheDialog::lese_verzoegerung_ms + 600);
  // After 650 ms of handled events the list is still empty and the status still has the text from
  // the start of the search, so no late answer was taken in.
  QCOMPARE(dlg->liste->count(), 0);
  QCOMPARE(dlg->status->text(), u"Suche läuft: Milch"_s);
  QVERIFY(dlg->adresse.isEmpty());
}

void TestWebsuche::fenster_groesse_bleibt() {
  Datenbank db;
  {
    // The inner block destroys the first dialog before the second is built, so the size can only
    // come back through db.
    auto dlg = dialog({}, {}, &db);
    // The initial size, fitted onto the (small) test screen.
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    // Computed with the same helper as the dialog because 1180 by 820 may not fit the screen; a
    // fixed size would fail on small displays.
    QCOMPARE(dlg->size(), layouthilfe::auf_flaeche(QRect(QPoint(), QSize(1180, 820)), flaeche).size());
    // Differs from the preferred start size, so a second dialog that ignored the stored value
    // would be noticed.
    dlg->resize(700, 600);
    QTRY_COMPARE(dlg->size(), QSize(700, 600));
    dlg->reject();
  }
  QVERIFY(!db.einstellung(u"websuche_fenster_groesse"_s).isEmpty());
  auto wieder = dialog({}, {}, &db);
  QCOMPARE(wieder->size(), QSize(700, 600));
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp; without it the
// class's meta-object code would not be linked.
LU_WEBENGINE_TEST_MAIN(TestWebsuche)

#include "test_websuche.moc"

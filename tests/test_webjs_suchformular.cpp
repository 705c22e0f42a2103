/*
 * Runs the search-field and postcode scripts from webjs in a real web engine page and checks what
 * comes back. Most tests load a page, run a script through laufen() and pass its text to a reader
 * such as Suchausfuehrung::aus_json(). A TestServer delivers the page where a request has to
 * arrive somewhere; otherwise html_setzen() loads a string. All tests share one view and one
 * profile, so each test that touches the page loads its own content first.
 */
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include "webjs.h"
#include "webjs_suchformular.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

// Qt Test runs the private slots in the order declared, with initTestCase() first and
// cleanupTestCase() last. plz_data() is no test of its own: it fills the table from which plz()
// runs once per row.
class TestWebjsSuchformular : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void suchparameter();
  void suchparameter_lesen();
  void suche_im_formular();
  void suche_ohne_formular();
  void plz_data();
  void plz();

 private:
  // Hands back whether the load succeeded, so callers wrap it in QVERIFY and stop before running
  // scripts on an old page.
  bool html_setzen(const QString& koerper);
  // Runs in the script world of webjs::welt(). Tests that look at the page from outside call
  // skript() directly and leave the world argument out.
  QString laufen(const QString& js) { return skript(*_ansicht->page(), js, 10000, webjs::welt()).toString(); }

  QWebEngineProfile* _profil = nullptr;
  std::unique_ptr<QWebEngineView> _ansicht;
};

void TestWebjsSuchformular::initTestCase() {
  _profil = new QWebEngineProfile(this);  // off the record
  _ansicht = std::make_unique<QWebEngineView>();
  // The view is the page's parent, so resetting _ansicht also destroys the page.
  _ansicht->setPage(new QWebEnginePage(_profil, _ansicht.get()));
  _ansicht->resize(1000, 800);
  _ansicht->show();  // the postcode entry only fills fields it can see
}

void TestWebjsSuchformular::cleanupTestCase() {
  // The page has to go before its profile, because a web engine profile must outlive the pages
  // using it. Deleting the profile by hand also takes it off this object's children, so it is not
  // deleted twice.
  _ansicht.reset();
  delete _profil;
  _profil = nullptr;
}

bool TestWebjsSuchformular::html_setzen(const QString& koerper) {
  // The address is the base against which relative links and form targets resolve. The title
  // "Laden" is what plz() expects to find when no button was clicked.
  return html_laden(*_ansicht->page(),
                    QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Laden</title></head><body>") +
                        koerper + QStringLiteral("</body></html>"),
                    QUrl(QStringLiteral("https://laden.test/start/seite")));
}

void TestWebjsSuchformular::suchparameter() {
  TestServer server;
  QVERIFY(server.datei(QStringLiteral("/"), QStringLiteral("treffer/formular.html"), QStringLiteral("text/html; charset=utf-8")));
  QVERIFY(seite_laden(*_ansicht->page(), QUrl(server.adresse(QStringLiteral("laden.test"), QStringLiteral("/")))));
  const auto liste = webjs::suchparameter_aus_json(laufen(webjs::suchformular_js()));
  QStringList ist;
  for (const auto& p : liste) ist << QStringLiteral("%1 %2 %3 %4").arg(p.parameter, p.ziel, p.methode).arg(p.punkte);
  const QString basis = server.adresse(QStringLiteral("laden.test"), QStringLiteral("/suche"));
  // Six inputs score; the best four are listed, equal scores in page order. The e-mail and
  // hidden inputs and the one outside any form never are.
  QCOMPARE(ist, QStringList({QStringLiteral("suche %1 get 23").arg(basis),
                             QStringLiteral("query https://laden.test/finden post 18"),
                             QStringLiteral("a1 https://laden.test/finden post 10"),
                             QStringLiteral("a2 https://laden.test/finden post 10")}));
}

// Feeds the reader text directly, without a page. Three of the four entries break one rule each: a
// target that is no web address, an empty parameter name, a score of 0. The last one stays, with
// its upper-case scheme untouched and the absent method read as "get".
void TestWebjsSuchformular::suchparameter_lesen() {
  const auto liste = webjs::suchparameter_aus_json(QStringLiteral(
      "[{\"parameter\":\"q\",\"ziel\":\"javascript:alert(1)\",\"methode\":\"get\",\"punkte\":8},"
      "{\"parameter\":\"\",\"ziel\":\"https://a.test/s\",\"punkte\":8},"
      "{\"parameter\":\"q\",\"ziel\":\"https://a.test/s\",\"punkte\":0},"
      "{\"parameter\":\"k\",\"ziel\":\"HTTPS://a.test/s\",\"punkte\":5}]"));
  QCOMPARE(liste.size(), std::size_t(1));
  QCOMPARE(liste[0], (webjs::Suchparameter{QStringLiteral("k"), QStringLiteral("HTTPS://a.test/s"), QStringLiteral("get"), 5}));
  // An object in place of the list gives an empty result, not an error.
  QVERIFY(webjs::suchparameter_aus_json(QStringLiteral("{}")).empty());
}

void TestWebjsSuchformular::suche_im_formular() {
  TestServer server;
  QVERIFY(server.datei(QStringLiteral("/"), QStringLiteral("treffer/formular.html"), QStringLiteral("text/html; charset=utf-8")));
  // The answer must be in place before the script runs, since submitting the form requests /suche
  // at once.
  server.route(QStringLiteral("/suche"), TestServer::Antwort(200, {{QStringLiteral("Content-Type"), QStringLiteral("text/html")}},
                                                             "<!doctype html><title>Ergebnisse</title>"));
  auto* seite = _ansicht->page();
  QVERIFY(seite_laden(*seite, QUrl(server.adresse(QStringLiteral("laden.test"), QStringLiteral("/")))));
  QEventLoop schleife;
  const auto v = QObject::connect(seite, &QWebEnginePage::loadFinished, &schleife, &QEventLoop::quit);
  QTimer::singleShot(10000, &schleife, &QEventLoop::quit);
  // Quotes, an ampersand, a closing script tag and an umlaut each break a term that is pasted
  // unescaped into script text or a query.
  const QString begriff = QStringLiteral("Käse \"alt\" & </script>");
  const auto antwort = webjs::Suchausfuehrung::aus_json(laufen(webjs::suche_ausfuehren_js(QStringLiteral("#feld"), begriff)));
  QVERIFY(antwort.ok);
  QCOMPARE(antwort.weg, QStringLiteral("formular"));
  // The request may already have arrived while laufen() was waiting. Entering the loop then could
  // miss its signal, as a quit() sent before exec() has no effect, and the test would sit until
  // the timer fires. Otherwise the loop ends with the load or after ten seconds.
  if (server.anzahl(QStringLiteral("/suche")) == 0) schleife.exec();
  QObject::disconnect(v);
  const auto anfrage = server.letzte_anfrage(QStringLiteral("/suche"));
  QVERIFY(anfrage);
  const QUrlQuery abfrage(QUrl(anfrage->ziel).query());
  // Forms send blanks as "+", which QUrlQuery leaves alone, so they are turned back here. The term
  // holds no plus sign of its own, so nothing else is changed. Its ampersand travels as %26 and
  // does not split the query.
  QCOMPARE(abfrage.queryItemValue(QStringLiteral("suche"), QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' ')), begriff);
}

void TestWebjsSuchformular::suche_ohne_formular() {
  QVERIFY(html_setzen(QStringLiteral("<input id=\"frei\"><p id=\"log\"></p>")));
  // The listener notes the field's value at the moment of the key press, which proves that the
  // term was entered before Enter was sent. It appends, so a second key press would show in the
  // comparison. The closing "true" gives toBool() a value, since addEventListener returns none.
  QVERIFY(skript(*_ansicht->page(),
                 QStringLiteral("document.getElementById('frei').addEventListener('keydown', function (e) {"
                                " document.getElementById('log').textContent += e.key + ':' + e.target.value + ';'; }); true"))
              .toBool());
  auto antwort = webjs::Suchausfuehrung::aus_json(laufen(webjs::suche_ausfuehren_js(QStringLiteral("#frei"), QStringLiteral("Öl"))));
  QVERIFY(antwort.ok);
  QCOMPARE(antwort.weg, QStringLiteral("eingabetaste"));
  // The page's own listener saw Enter with the term in the field.
  QCOMPARE(skript(*_ansicht->page(), QStringLiteral("document.getElementById('log').textContent")).toString(),
           QStringLiteral("Enter:Öl;"));
  // A selector without a match, one that is no valid CSS and an empty one all end in the same
  // error code.
  for (const char* selektor : {"#fehlt", "input[", ""}) {
    antwort = webjs::Suchausfuehrung::aus_json(laufen(webjs::suche_ausfuehren_js(QLatin1String(selektor), QStringLiteral("x"))));
    QVERIFY(!antwort.ok);
    QCOMPARE(antwort.fehler, QStringLiteral("suchfeld_fehlt"));
  }
  // A reported success does not count when the way it names is unknown.
  QCOMPARE(webjs::Suchausfuehrung::aus_json(QStringLiteral("{\"ok\":true,\"weg\":\"<x>\"}")).fehler, QStringLiteral("ungueltig"));
}

void TestWebjsSuchformular::plz_data() {
  QTest::addColumn<QString>("koerper");
  QTest::addColumn<QString>("plz");
  QTest::addColumn<QString>("antwort");
  QTest::addColumn<QString>("feldwert");  // value of #ziel afterwards
  QTest::addColumn<QString>("geklickt");

  // A click shows in the document title, which plz() reads afterwards.
  const QString knopf = QStringLiteral("<button onclick=\"document.title='geklickt'\">Markt übernehmen</button>");
  QTest::newRow("mit Knopf") << QStringLiteral("<input id=\"ziel\" name=\"plz\">") + knopf << "D-12345 Berlin"
                             << "eingetragen_knopf" << "12345" << "geklickt";
  // The placeholder alone marks the field here, and 123456 is cut to its first five digits. The
  // form's handler returns false so that a submit cannot replace the page before its value is
  // read.
  QTest::newRow("sechs Ziffern") << QStringLiteral("<form onsubmit=\"return false\"><input id=\"ziel\" placeholder=\"Postleitzahl\"></form>")
                                 << "123456" << "eingetragen" << "12345" << "Laden";
  // Without digits in the input neither the old value nor the button is touched.
  QTest::newRow("ohne Ziffern") << QStringLiteral("<input id=\"ziel\" name=\"plz\" value=\"99999\">") + knopf << "Berlin"
                                << "leer" << "99999" << "Laden";
  // An equal value is reported as such and the button is left alone.
  QTest::newRow("schon gesetzt") << QStringLiteral("<input id=\"ziel\" name=\"zip\" value=\"12345\">") + knopf << "12345"
                                 << "schon_gesetzt" << "12345" << "Laden";
  // None of the three inputs qualifies: one is not displayed, one measures a single pixel, one is
  // an e-mail field.
  QTest::newRow("versteckt und winzig")
      << QStringLiteral("<input id=\"ziel\" name=\"plz\" style=\"display:none\">"
                        "<input name=\"plz2\" style=\"width:1px;height:1px;padding:0;border:0\">"
                        "<input type=\"email\" name=\"plz-mail\">") + knopf
      << "12345" << "kein_feld" << "" << "Laden";
}

void TestWebjsSuchformular::plz() {
  QFETCH(QString, koerper);
  QFETCH(QString, plz);
  QFETCH(QString, antwort);
  QFETCH(QString, feldwert);
  QFETCH(QString, geklickt);
  QVERIFY(html_setzen(koerper));
  // Comparing against a filled optional makes an answer the reader rejects fail, instead of
  // passing for an empty one.
  QCOMPARE(webjs::plz_antwort(laufen(webjs::plz_eintragen_js(plz))), std::optional<QString>(antwort));
  QCOMPARE(skript(*_ansicht->page(), QStringLiteral("document.getElementById('ziel').value")).toString(), feldwert);
  QCOMPARE(skript(*_ansicht->page(), QStringLiteral("document.title")).toString(), geklickt);
}

LU_WEBENGINE_TEST_MAIN(TestWebjsSuchformular)
#include "test_webjs_suchformular.moc"

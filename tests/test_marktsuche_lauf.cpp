#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/marktsuche_zeiten.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <signal.h>

#include <algorithm>
#include <memory>

#include "anmeldepflicht.h"
#include "db.h"
#include "markt_onboarding.h"
#include "marktsuche.h"
#include "rewe_http.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

const QString HTML = u"text/html; charset=utf-8"_s;

QByteArray fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/marktsuche_lauf/") + name);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

using marktsuche_zeiten::kurz;

struct Gefunden {
  QString shop;
  QString titel;
  std::optional<double> preis;
  QString hinweis;
};

}  // namespace

class TestMarktsucheLauf : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<Datenbank> _db;

  QString adresse(const QString& host, const QString& pfad) const { return _server->adresse(host, pfad); }

  // A fixture page with PORT replaced by the server's port.
  void seite(const QString& host, const QString& pfad, const QString& name) {
    const QByteArray inhalt = fixture(name).replace("PORT", QByteArray::number(_server->port()));
    _server->route(pfad, TestServer::Antwort(200, {{u"Content-Type"_s, HTML}}, inhalt), host);
  }

  // An own retailer with a search address on the loopback server (empty: none).
  void haendler(const QString& domain, const QString& name, const QString& such_pfad) {
    const QString such = such_pfad.isEmpty() ? QString() : adresse(domain, such_pfad);
    QVERIFY(_db->haendler_setzen(domain, name, such, false, true, true));
  }

  // A window whose run covers exactly the given retailers.
  std::unique_ptr<MarktSucheDialog> fenster(const QStringList& domains, bool google) {
    auto dlg = std::make_unique<MarktSucheDialog>(_db.get());
    for (auto& [domain, kreuz] : dlg->kreuze) kreuz->setChecked(domains.contains(domain));
    dlg->opt_google->setChecked(google);
    dlg->suchfeld->setText(u"Vollmilch"_s);
    return dlg;
  }

  // The lane searching the retailer now, or none.
  static Marktbahn* bahn(const MarktSucheDialog& dlg, const QString& domain) { return dlg._bahn_von(domain); }

  static QString zeile(const MarktSucheDialog& dlg, const QString& domain) {
    const auto it = dlg._status_zeilen.find(domain);
    return it == dlg._status_zeilen.end() || !it->second ? QString() : it->second->text();
  }

 private slots:
  void initTestCase() {
    _daten = std::make_unique<TestDatenordner>();
    _server = std::make_unique<TestServer>();
    _db = std::make_unique<Datenbank>();
    MarktSucheDialog::laufzeiten() = kurz();
    MarktSucheDialog::suchmaschine() = _server->adresse(u"suchmaschine.test"_s, {}).chopped(1);

    seite(u"grundpreis.test"_s, u"/suche"_s, u"grundpreis.html"_s);
    seite(u"chf.test"_s, u"/suche"_s, u"chf.html"_s);
    seite(u"anmeldung.test"_s, u"/suche"_s, u"anmeldung.html"_s);
    // Accepts the connection and never answers, its start page neither.
    for (const QString& pfad : {u"/suche"_s, u"/"_s})
      _server->route(pfad, TestServer::Antwort(200, {}, {}, 0, true), u"haengt.test"_s);
    // A retailer whose own search and start page give nothing.
    seite(u"shop.test"_s, u"/suche"_s, u"ohne_liste.html"_s);
    seite(u"shop.test"_s, u"/"_s, u"leer.html"_s);
    seite(u"shop.test"_s, u"/p/vollmilch-echt-8"_s, u"produkt_echt.html"_s);
    seite(u"b-shop.test"_s, u"/p/vollmilch-fremd-9"_s, u"produkt_fremd.html"_s);
    _server->weiterleitung(u"/p/weiter-9"_s, adresse(u"b-shop.test"_s, u"/p/vollmilch-fremd-9"_s), 302, u"shop.test"_s);
    // Product data that appear 1.2 s after the page loaded; a slow retailer with nothing.
    seite(u"spaet.test"_s, u"/suche"_s, u"spaet.html"_s);
    _server->route(u"/suche"_s, TestServer::Antwort(200, {{u"Content-Type"_s, HTML}}, fixture(u"leer.html"_s), 3000),
                   u"langsam.test"_s);
    seite(u"langsam.test"_s, u"/"_s, u"leer.html"_s);

    haendler(u"grundpreis.test"_s, u"Alpha Frischmarkt"_s, u"/suche?q={suche}"_s);
    haendler(u"chf.test"_s, u"Berg Käserei"_s, u"/suche?q={suche}"_s);
    haendler(u"anmeldung.test"_s, u"Cash Großhandel"_s, u"/suche?q={suche}"_s);
    haendler(u"haengt.test"_s, u"Dauerlader"_s, u"/suche?q={suche}"_s);
    haendler(u"shop.test"_s, u"Eck-Shop"_s, u"/suche?q={suche}"_s);
    // Listed first of all, so the other retailers of a run come after it.
    haendler(u"spaet.test"_s, u"Aaron Fernmarkt"_s, u"/suche?q={suche}&ms=1200"_s);
    haendler(u"langsam.test"_s, u"Gemach-Laden"_s, u"/suche?q={suche}"_s);
  }
  void cleanupTestCase() {
    rewe_http::such_url_setzen({});
    _db.reset();
    _server.reset();
    _daten.reset();
  }

  // The start page and the search address of a retailer: the whole authority is kept, and
  // only absolute web addresses are ever used.
  void adressen_data() {
    QTest::addColumn<QString>("such_url");
    QTest::addColumn<QString>("suche");
    QTest::addColumn<QString>("basis");
    QTest::newRow("shop on a port") << u"http://a.test:8080/s?q={suche}"_s << u"http://a.test:8080/s?q=Milch+%26+Honig"_s
                                    << u"http://a.test:8080/"_s;
    QTest::newRow("catalogue on a subdomain") << u"https://shop.a.test/such?x={suche}&y=1"_s
                                              << u"https://shop.a.test/such?x=Milch+%26+Honig&y=1"_s
                                              << u"https://shop.a.test/"_s;
    QTest::newRow("user part left out") << u"https://kunde:geheim@a.test/s?q={suche}"_s
                                        << u"https://kunde:geheim@a.test/s?q=Milch+%26+Honig"_s << u"https://a.test/"_s;
    // A start page without the placeholder is typed into where the user gave it.
    QTest::newRow("start page with a path") << u"https://a.test/suche"_s << QString() << u"https://a.test/suche"_s;
    QTest::newRow("start page on a port") << u"http://stille.test:18201/"_s << QString() << u"http://stille.test:18201/"_s;
    QTest::newRow("none stored") << QString() << QString() << u"https://www.adressen.test/"_s;
    QTest::newRow("script address") << u"javascript:alert(1)//{suche}"_s << QString() << u"https://www.adressen.test/"_s;
    QTest::newRow("file address") << u"file:///etc/{suche}"_s << QString() << u"https://www.adressen.test/"_s;
  }
  void adressen() {
    QFETCH(QString, such_url);
    QFETCH(QString, suche);
    QFETCH(QString, basis);
    const QString domain = u"adressen.test"_s;
    _db->suchvorlage_loeschen(domain);
    QVERIFY(_db->haendler_setzen(domain, u"Adressen"_s, such_url, false, true, false));
    auto dlg = fenster({}, false);
    dlg->_begriff = u"Milch & Honig"_s;
    QCOMPARE(dlg->_such_url(domain), suche);
    QCOMPARE(dlg->_basis_url(domain), basis);
    _db->suchvorlage_loeschen(domain);
  }

  // A retailer's pages load in the profile most of its sources use; the first met wins a tie,
  // and a shop whose name merely ends like the retailer's does not count.
  void profil_data() {
    QTest::addColumn<QStringList>("quellen");  // "address|profile" in store order
    QTest::addColumn<QString>("profil");
    QTest::newRow("no sources: the window's") << QStringList{} << u"Standard"_s;
    QTest::newRow("most sources") << QStringList{u"https://www.profil.test/a|Nord"_s, u"https://profil.test/b|Süd"_s,
                                                 u"https://profil.test/c|Süd"_s}
                                  << u"Süd"_s;
    QTest::newRow("tie: first met") << QStringList{u"https://profil.test/a|Nord"_s, u"https://profil.test/b|Süd"_s}
                                    << u"Nord"_s;
    QTest::newRow("lookalike shop") << QStringList{u"https://b-profil.test/a|Nord"_s, u"https://b-profil.test/b|Nord"_s,
                                                   u"https://profil.test/c|Süd"_s}
                                    << u"Süd"_s;
  }
  void profil() {
    QFETCH(QStringList, quellen);
    QFETCH(QString, profil);
    std::vector<qint64> ids;
    int nummer = 0;
    for (const QString& quelle : quellen) {
      Quellangaben angaben;
      angaben.eigene_nummer = u"P-%1"_s.arg(++nummer);
      angaben.bezeichnung = u"Vollmilch"_s;
      angaben.url = quelle.section(u'|', 0, 0);
      angaben.browserprofil = quelle.section(u'|', 1, 1);
      ids.push_back(_db->artikel_anlegen(angaben));
    }
    auto dlg = fenster({}, false);
    QCOMPARE(dlg->_profil_fuer_domain(u"profil.test"_s), profil);
    for (qint64 id : ids) _db->artikel_loeschen(id);
  }

  // Without a term or a ticked retailer nothing starts and nothing is stored.
  void kein_start_data() {
    QTest::addColumn<QString>("begriff");
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("blank term") << u"   "_s << QStringList{u"grundpreis.test"_s} << u"Bitte einen Suchbegriff eintragen."_s;
    QTest::newRow("no retailer") << u"Vollmilch"_s << QStringList{} << u"Kein Händler angekreuzt."_s;
  }
  void kein_start() {
    QFETCH(QString, begriff);
    QFETCH(QStringList, domains);
    QFETCH(QString, meldung);
    _db->einstellung_setzen(u"mv_opt_google"_s, u"0"_s);
    auto dlg = fenster(domains, true);
    dlg->suchfeld->setText(begriff);
    const int anfragen = _server->anzahl_gesamt();
    dlg->suchen();
    QVERIFY(!dlg->_laeuft);
    QCOMPARE(dlg->status->text(), meldung);
    QCOMPARE(_db->einstellung(u"mv_opt_google"_s), u"0"_s);
    QTest::qWait(kurz().rueckfall);
    QCOMPARE(_server->anzahl_gesamt(), anfragen);
  }

  // Four retailers searched side by side: base prices, deposits and struck-out prices; a
  // Swiss shop; a shop that wants a login; a shop that never answers. The run ends on its own
  // and asks for the login. Offers of a neighbouring shop on a result page (its name ends like
  // the retailer's) are not the retailer's.
  void lauf_ueber_vier_haendler() {
    SkriptAntworter antworter;
    antworter.knopf(QMessageBox::No, Art::frage, u"Anmeldung nötig"_s);
    const QStringList domains{u"grundpreis.test"_s, u"chf.test"_s, u"anmeldung.test"_s, u"haengt.test"_s};
    auto dlg = fenster(domains, false);
    dlg->suchen();
    QVERIFY(dlg->_laeuft);
    QVERIFY(!dlg->btn_suchen->isEnabled());
    // All four at once, each in a page of its own.
    for (const QString& domain : domains) QVERIFY2(bahn(*dlg, domain), qPrintable(domain));
    QVERIFY(bahn(*dlg, domains[0])->seite() != bahn(*dlg, domains[1])->seite());
    QCOMPARE(dlg->fortschritt->maximum(), 4);
    // The status line follows the run instead of keeping its opening text.
    QVERIFY2(dlg->status->text().startsWith(u"Suche läuft – 0 von 4 Händlern durchsucht"_s), qPrintable(dlg->status->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 60000);

    QList<Gefunden> erwartet{
        {u"anmeldung.test"_s, u"Vollmilch 10 l Kanister"_s, std::nullopt, u"Anmeldung"_s},
        {u"anmeldung.test"_s, u"Vollmilch laktosefrei 6 × 1 l"_s, std::nullopt, u"Anmeldung"_s},
        {u"chf.test"_s, u"Vollmilch-Aufschäumer Deluxe"_s, 1234.5, {}},
        {u"grundpreis.test"_s, u"Frische Vollmilch 3,5 % 1 l"_s, 1.99, {}},
        {u"grundpreis.test"_s, u"Vollmilch in der Glasflasche 0,5 l"_s, 2.49, {}},
        {u"grundpreis.test"_s, u"Bio-Vollmilch 1 l"_s, 2.99, {}},
    };
    // The lanes finish in any order; within a retailer the page's order holds.
    std::vector<Markttreffer> gefunden = dlg->treffer;
    std::stable_sort(gefunden.begin(), gefunden.end(),
                     [](const Markttreffer& a, const Markttreffer& b) { return a.shop < b.shop; });
    QCOMPARE(gefunden.size(), static_cast<size_t>(erwartet.size()));
    for (qsizetype i = 0; i < erwartet.size(); ++i) {
      const Markttreffer& hit = gefunden[static_cast<size_t>(i)];
      QCOMPARE(hit.shop, erwartet[i].shop);
      QVERIFY2(hit.titel.startsWith(erwartet[i].titel), qPrintable(hit.titel));
      QCOMPARE(hit.preis, erwartet[i].preis);
      QCOMPARE(hit.preis_hinweis.value_or(QString()), erwartet[i].hinweis);
      QCOMPARE(db::domain_von(hit.url), erwartet[i].shop);
    }
    // Table order: the matcher's points first, then the fit to the term, then the lower
    // price; every hit is shown.
    QCOMPARE(dlg->_sichtbar.size(), dlg->treffer.size());
    for (size_t i = 1; i < dlg->_sichtbar.size(); ++i) {
      const Markttreffer& a = dlg->_sichtbar[i - 1];
      const Markttreffer& b = dlg->_sichtbar[i];
      QVERIFY(a.punkte >= b.punkte);
      if (a.punkte != b.punkte) continue;
      QVERIFY(a.passgenauigkeit >= b.passgenauigkeit);
      if (a.passgenauigkeit == b.passgenauigkeit) QVERIFY(a.preis.value_or(1e9) <= b.preis.value_or(1e9));
    }

    QVERIFY(zeile(*dlg, u"grundpreis.test"_s).startsWith(u"✓"_s));
    QVERIFY(zeile(*dlg, u"chf.test"_s).startsWith(u"✓"_s));
    QVERIFY(zeile(*dlg, u"anmeldung.test"_s).startsWith(u"✓"_s));
    // The hanging shop runs into its deadline and is reported as not answering.
    QCOMPARE(zeile(*dlg, u"haengt.test"_s), u"!  Dauerlader: antwortet nicht"_s);
    QCOMPARE(dlg->fortschritt->value(), 4);

    QVERIFY(antworter.alles_beantwortet());
    QCOMPARE(antworter.anfragen().size(), 1);
    QVERIFY(antworter.anfragen().first().text.contains(u"Cash Großhandel"_s));
    // The login wall is noted for the retailers page; the public shops are not.
    QVERIFY(anmeldepflicht::gilt(*_db, u"anmeldung.test"_s));
    QVERIFY(!anmeldepflicht::gilt(*_db, u"grundpreis.test"_s));
    QVERIFY(dlg->btn_suchen->isEnabled());
    QVERIFY(dlg->status->text().startsWith(u"Fertig – 6 Artikel gefunden."_s));
  }

  // A result page that has loaded is done as soon as it says so or shows no hit list: "keine
  // Treffer" ends the retailer at once, a page without a list goes once to the shop's own search
  // field, and a page that says it is still loading is read again until its hits come.
  void seitenstand_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("pfad");  // the search address's path and query
    QTest::addColumn<bool>("getippt");
    QTest::addColumn<QString>("status");
    QTest::newRow("keine Treffer") << u"stand-leer.test"_s << u"/suche?q={suche}"_s << false
                                   << u"–  stand-leer.test: nichts Passendes gefunden"_s;
    QTest::newRow("ohne Liste") << u"stand-ohne.test"_s << u"/suche?q={suche}"_s << true
                                << u"–  stand-ohne.test: nichts Passendes gefunden"_s;
    QTest::newRow("lädt noch") << u"spaet.test"_s << u"/suche?q={suche}&ms=300"_s << false
                               << u"✓  spaet.test: 1 Artikel"_s;
  }
  void seitenstand() {
    QFETCH(QString, domain);
    QFETCH(QString, pfad);
    QFETCH(bool, getippt);
    QFETCH(QString, status);
    seite(u"stand-leer.test"_s, u"/suche"_s, u"leer.html"_s);
    seite(u"stand-ohne.test"_s, u"/suche"_s, u"ohne_liste.html"_s);
    for (const QString& host : {u"stand-leer.test"_s, u"stand-ohne.test"_s}) seite(host, u"/"_s, u"leer.html"_s);
    haendler(domain, domain, pfad);
    const int startseiten = _server->anzahl(u"/"_s);
    auto dlg = fenster({domain}, false);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 20000);
    QCOMPARE(zeile(*dlg, domain), status);
    QCOMPARE(_server->anzahl(u"/"_s) > startseiten, getippt);
    haendler(u"spaet.test"_s, u"Aaron Fernmarkt"_s, u"/suche?q={suche}&ms=1200"_s);
  }

  // A shop whose pages cannot be reached at all does not answer: it is given up without its
  // deadline and left out of the search-engine pass.
  void verbindung_abgelehnt() {
    QVERIFY(_db->haendler_setzen(u"weg.test"_s, {}, u"http://weg.test:1/suche?q={suche}"_s, false, true, true));
    seite(u"suchmaschine.test"_s, u"/search"_s, u"suchmaschine_treffer.html"_s);
    const int anfragen = _server->anzahl(u"/search"_s);
    auto dlg = fenster({u"weg.test"_s}, true);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 20000);
    QCOMPARE(zeile(*dlg, u"weg.test"_s), u"!  weg.test: antwortet nicht"_s);
    QCOMPARE(_server->anzahl(u"/search"_s), anfragen);
    _db->suchvorlage_loeschen(u"weg.test"_s);
  }

  // An own retailer given by its start page in the wizard is searched there, on the scheme,
  // host and port the user gave: the term goes into the page's own search form.
  void startseite_wie_angegeben() {
    seite(u"stille.test"_s, u"/"_s, u"startseite_formular.html"_s);
    seite(u"stille.test"_s, u"/finden"_s, u"grundpreis.html"_s);
    {
      MarktOnboarding wizard(_db.get(), nullptr, false, u"DE"_s);
      SkriptAntworter antworter;
      antworter.text(adresse(u"stille.test"_s, u"/"_s)).text(u"Stiller Laden"_s);
      wizard.eigener_haendler();
      QVERIFY(antworter.alles_beantwortet());
    }
    auto dlg = fenster({u"stille.test"_s}, false);
    const int vorher = _server->anzahl(u"/finden"_s);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 20000);
    QCOMPARE(_server->anzahl(u"/finden"_s), vorher + 1);
    QCOMPARE(_server->letzte_anfrage(u"/finden"_s)->host, u"stille.test"_s);
    QVERIFY2(zeile(*dlg, u"stille.test"_s).startsWith(u"✓  Stiller Laden: 3 Artikel"_s), qPrintable(zeile(*dlg, u"stille.test"_s)));
  }

  // A read that was pending when the lane moved on finds the next retailer current in that
  // lane; it must add nothing there.
  void spaete_antwort_data() {
    QTest::addColumn<bool>("abbrechen");
    QTest::newRow("after the deadline") << false;
    QTest::newRow("after abort and a new run") << true;
  }
  void spaete_antwort() {
    QFETCH(bool, abbrechen);
    // One lane; the first read finds nothing yet, and the re-read is still pending when the
    // deadline or the abort moves on, and comes while the slow retailer's page is on its way.
    auto zeiten = kurz();
    zeiten.bahnen = 1;
    zeiten.nachlesen = 2000;
    zeiten.frist = 4000;
    zeiten.lesen_max = 10000;
    if (!abbrechen) zeiten.frist_nachlesen = 250;
    MarktSucheDialog::laufzeiten() = zeiten;
    auto dlg = fenster(abbrechen ? QStringList{u"spaet.test"_s} : QStringList{u"spaet.test"_s, u"langsam.test"_s},
                       false);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(bahn(*dlg, u"spaet.test"_s) && bahn(*dlg, u"spaet.test"_s)->nachschlag == 1, 10000);
    if (abbrechen) {
      dlg->abbrechen();
      QVERIFY(!dlg->_laeuft);
      QVERIFY(dlg->status->text().startsWith(u"Abgebrochen. 0 Artikel gefunden."_s));
      for (auto& [domain, kreuz] : dlg->kreuze) kreuz->setChecked(domain == u"langsam.test"_s);
      dlg->suchen();
      QVERIFY(dlg->_laeuft);
    }
    QTRY_VERIFY_WITH_TIMEOUT(bahn(*dlg, u"langsam.test"_s), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 30000);
    MarktSucheDialog::laufzeiten() = kurz();
    QVERIFY(dlg->treffer.empty());
    QVERIFY(!zeile(*dlg, u"langsam.test"_s).startsWith(u"✓"_s));
  }

  // The engine pass over a captcha: it waits for the user with the button shown and the
  // cover away; the button goes on at the same result.
  void suchmaschine_captcha() {
    _server->route(u"/search"_s,
                   TestServer::Antwort(200, {{u"Content-Type"_s, HTML}}, fixture(u"suchmaschine_captcha.html"_s)),
                   u"suchmaschine.test"_s);
    auto dlg = fenster({u"shop.test"_s}, true);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(dlg->btn_captcha->isVisibleTo(dlg.get()), 30000);
    QVERIFY(dlg->_laeuft);
    QVERIFY(dlg->_google);
    QCOMPARE(dlg->_google->phase, u"google"_s);
    QVERIFY(!dlg->ladeschirm->isVisibleTo(dlg.get()));
    QVERIFY(dlg->status->text().startsWith(u"Die Suchmaschine fragt eine Sicherheitsabfrage ab."_s));
    // The retailer's start page was asked for on the server's port.
    QVERIFY(_server->anzahl(u"/"_s) >= 1);

    const int anfragen = _server->anzahl(u"/search"_s);
    dlg->_captcha_weiter();
    QVERIFY(!dlg->btn_captcha->isVisibleTo(dlg.get()));
    QVERIFY(dlg->ladeschirm->isVisibleTo(dlg.get()));
    QCOMPARE(dlg->_google->google_klick_index, 0);
    // Still a captcha: the pass pauses again without loading the list anew.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->btn_captcha->isVisibleTo(dlg.get()), 10000);
    QCOMPARE(_server->anzahl(u"/search"_s), anfragen);
    dlg->abbrechen();
    QVERIFY(!dlg->_laeuft);
    QVERIFY(!dlg->btn_captcha->isVisibleTo(dlg.get()));
  }

  // The engine pass over a result list: the first result sends the view on to another shop
  // whose name merely ends like the retailer's and gives nothing; the second opens the
  // retailer's product page, whose hit is taken with quelle "google".
  void suchmaschine_treffer() {
    seite(u"suchmaschine.test"_s, u"/search"_s, u"suchmaschine_treffer.html"_s);
    auto dlg = fenster({u"shop.test"_s}, true);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 30000);

    const auto anfrage = _server->letzte_anfrage(u"/search"_s);
    QVERIFY(anfrage);
    const QUrlQuery abfrage(QUrl(anfrage->ziel).query());
    QCOMPARE(abfrage.queryItemValue(u"q"_s, QUrl::FullyDecoded).replace(u'+', u' '), u"Vollmilch site:shop.test"_s);
    QCOMPARE(abfrage.queryItemValue(u"udm"_s), u"14"_s);
    QCOMPARE(abfrage.queryItemValue(u"hl"_s), u"de"_s);

    QCOMPARE(_server->anzahl(u"/p/vollmilch-fremd-9"_s), 1);
    QCOMPARE(_server->anzahl(u"/p/vollmilch-echt-8"_s), 1);
    QCOMPARE(dlg->treffer.size(), size_t(1));
    const Markttreffer& hit = dlg->treffer.front();
    QCOMPARE(hit.quelle, u"google"_s);
    QCOMPARE(hit.shop, u"shop.test"_s);
    QCOMPARE(hit.url, adresse(u"shop.test"_s, u"/p/vollmilch-echt-8"_s));
    QCOMPARE(hit.preis, 1.29);
    QVERIFY(zeile(*dlg, u"shop.test"_s).startsWith(u"✓"_s));
    QVERIFY(zeile(*dlg, u"shop.test"_s).contains(u"1 über Suchmaschine"_s));
  }

  // The supermarket chain goes first whatever its place in the list, and is read from its
  // server-rendered list without the view; an abort during its blocking fetch ends the run at
  // once, and nothing of the chain comes afterwards, not even the plain request.
  void kette_data() {
    QTest::addColumn<bool>("abbrechen");
    QTest::newRow("read") << false;
    QTest::newRow("aborted while fetching") << true;
  }
  void kette() {
    QFETCH(bool, abbrechen);
    const QString pfad = u"/shop/productList"_s;
    _server->route(pfad,
                   TestServer::Antwort(200, {{u"Content-Type"_s, HTML}}, fixture(u"kette.html"_s), abbrechen ? 1500 : 0));
    rewe_http::such_url_setzen(_server->basis() + pfad + u"?search={suche}"_s);
    const int vorher = _server->anzahl(pfad);
    auto dlg = fenster(abbrechen ? QStringList{u"rewe.de"_s} : QStringList{u"grundpreis.test"_s, u"rewe.de"_s}, false);
    if (abbrechen) QTimer::singleShot(300, dlg.get(), [&dlg] { dlg->abbrechen(); });
    dlg->suchen();
    // The first lane takes the chain.
    QCOMPARE(bahn(*dlg, u"rewe.de"_s), dlg->_bahnen.front().get());
    if (abbrechen) {
      QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 5000);
      QTest::qWait(kurz().settle + kurz().vor_lesen + 200);
      QVERIFY(dlg->treffer.empty());
      QCOMPARE(_server->anzahl(pfad) - vorher, 1);
      QVERIFY(dlg->status->text().startsWith(u"Abgebrochen. 0 Artikel gefunden."_s));
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 30000);
    std::vector<Markttreffer> kette;
    for (const Markttreffer& hit : dlg->treffer)
      if (hit.shop == u"rewe.de"_s) kette.push_back(hit);
    QVERIFY(kette.size() >= 2);
    QCOMPARE(kette[0].titel, u"Bio Vollmilch 3,5 % 1 l"_s);
    QCOMPARE(kette[0].preis, 1.19);
    QCOMPARE(kette[1].preis, 0.99);
    QVERIFY(zeile(*dlg, u"grundpreis.test"_s).startsWith(u"✓"_s));
    QVERIFY(zeile(*dlg, u"rewe.de"_s).startsWith(u"✓"_s));
    // Prices in the first profile: no plain request.
    QCOMPARE(_server->anzahl(pfad) - vorher, 1);
  }

  // A renderer that dies skips its retailer; the next one reads in a fresh page.
  void renderer_stirbt() {
    auto zeiten = kurz();
    zeiten.bahnen = 1;
    MarktSucheDialog::laufzeiten() = zeiten;
    auto dlg = fenster({u"spaet.test"_s, u"grundpreis.test"_s}, false);
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(bahn(*dlg, u"spaet.test"_s) && bahn(*dlg, u"spaet.test"_s)->nachschlag >= 1, 10000);
    Marktbahn* spur = bahn(*dlg, u"spaet.test"_s);
    QWebEnginePage* alt = spur->seite();
    const qint64 pid = alt ? alt->renderProcessPid() : 0;
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->_laeuft, 30000);
    MarktSucheDialog::laufzeiten() = kurz();
    QCOMPARE(zeile(*dlg, u"spaet.test"_s), u"!  Aaron Fernmarkt: Seite abgestürzt – übersprungen"_s);
    QVERIFY(spur->seite() != alt);
    QVERIFY(zeile(*dlg, u"grundpreis.test"_s).startsWith(u"✓"_s));
    for (const Markttreffer& hit : dlg->treffer) QCOMPARE(hit.shop, u"grundpreis.test"_s);
  }

  // Closing the window ends the run: nothing of it acts afterwards.
  void schliessen_beendet_lauf() {
    auto dlg = fenster({u"spaet.test"_s}, false);
    dlg->show();
    dlg->suchen();
    QTRY_VERIFY_WITH_TIMEOUT(bahn(*dlg, u"spaet.test"_s) && bahn(*dlg, u"spaet.test"_s)->nachschlag >= 1, 10000);
    Marktbahn* spur = bahn(*dlg, u"spaet.test"_s);
    const int gelesen = spur->nachschlag;
    dlg->reject();
    QVERIFY(!dlg->_laeuft);
    QTest::qWait(kurz().nachlesen * 3);
    QVERIFY(dlg->treffer.empty());
    QCOMPARE(spur->nachschlag, gelesen);
  }
};

LU_WEBENGINE_TEST_MAIN(TestMarktsucheLauf)
#include "test_marktsuche_lauf.moc"

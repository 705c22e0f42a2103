/*
 * Checks how a shop login is judged, in three layers: the rule functions on hand-made data, the
 * probe script in a real engine page, and the whole window against a loopback server. Data folder
 * and server are created once and shared by the tests, so rows that one window test leaves in the
 * store are still there for the next. The window tests follow one path: queue the dialog answers,
 * open a page, wait for the status line, start the check, then wait for its callback. The
 * judgement combines what the page shows with the cookies stored in the profile.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

#include "anmeldepflicht.h"
#include "browser.h"
#include "db.h"
#include "shopfenster.h"
#include "webjs.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using browser::Shopliste;

// QTest carries the column values of the data rows in QVariants; this makes the list type known to
// them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Shopliste)

namespace {

const QString LADEN = u"laden.test"_s;

// Stores one article and returns its id. The profile defaults to "Standard", which lets a test set
// up sources that a login in another profile could take over.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const QString& profil = u"Standard"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Vollmilch"_s;
  angaben.url = url;
  angaben.browserprofil = profil;
  return db.artikel_anlegen(angaben);
}

}  // namespace

class TestShopfenster : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;

  QString adresse(const QString& pfad) const { return _server->adresse(LADEN, pfad); }

 private slots:
  void initTestCase() {
    _daten = std::make_unique<TestDatenordner>();
    _server = std::make_unique<TestServer>();
    const QString html = u"text/html; charset=utf-8"_s;
    for (const char* name : {"anmelden", "versteckt", "hinweis", "fehler", "konto"})
      QVERIFY(_server->datei(u"/"_s + QLatin1String(name), u"shopfenster/"_s + QLatin1String(name) + u".html"_s,
                             html, LADEN));
    // A visit that leaves four cookies of the shop, as a finished login does.
    const QByteArray konto = "<!doctype html><meta charset=\"utf-8\"><title>Konto</title><p>Willkommen</p>";
    // Four cookies are one more than the three that the cookie rule asks for. Max-Age makes them
    // persistent cookies, not ones that end with the session.
    _server->route(u"/eingeloggt"_s,
                   TestServer::Antwort(200,
                                       {{u"Content-Type"_s, html},
                                        {u"Set-Cookie"_s, u"sitzung=1; Max-Age=86400; Path=/"_s},
                                        {u"Set-Cookie"_s, u"markt=nord; Max-Age=86400; Path=/"_s},
                                        {u"Set-Cookie"_s, u"zustimmung=ja; Max-Age=86400; Path=/"_s},
                                        {u"Set-Cookie"_s, u"kunde=7; Max-Age=86400; Path=/"_s}},
                                       konto),
                   LADEN);
    // A static value, so it holds for the windows that the later tests open.
    ShopFenster::STUFE_MS = 50;
  }
  // The server goes first, while the data folder still exists.
  void cleanupTestCase() {
    _server.reset();
    _daten.reset();
  }

  // Own cookies only, and a host belongs to the shop only at a label boundary.
  void cookieregel_data() {
    QTest::addColumn<Shopliste>("shops");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<int>("eigene");
    QTest::addColumn<bool>("bestaetigt");
    // Three cookies of the shop confirm a login; the next row, with two, marks the other side of
    // that limit.
    QTest::newRow("drei eigene") << Shopliste{{u"laden.test"_s, 3}} << LADEN << 3 << true;
    QTest::newRow("zwei eigene") << Shopliste{{u"laden.test"_s, 2}} << LADEN << 2 << false;
    // "pladen.test" ends in "laden.test" but has no dot before it, so its nine cookies count as 0.
    QTest::newRow("gleiche endung") << Shopliste{{u"pladen.test"_s, 9}} << LADEN << 0 << false;
    // The profile holds 4 + 3 + 2 = 9 cookies, but just the shop's own 2 count, and 2 is too few.
    QTest::newRow("fremde zählen nicht")
        << Shopliste{{u"andere.test"_s, 4}, {u"dritte.test"_s, 3}, {LADEN, 2}} << LADEN << 2 << false;
    // Cookies of a subdomain and of the shop itself are added: 2 + 1 = 3 reaches the limit.
    QTest::newRow("unterdomain summiert") << Shopliste{{u"shop.laden.test"_s, 2}, {LADEN, 1}} << LADEN << 3 << true;
    QTest::newRow("gross und punkt") << Shopliste{{u".LADEN.test"_s, 3}} << LADEN << 3 << true;
    // The match also works the other way round: cookies of the parent domain count for a shop
    // given as its subdomain.
    QTest::newRow("shop ist unterdomain") << Shopliste{{LADEN, 3}} << u"www.laden.test"_s << 3 << true;
    // An empty shop must match nothing, although each host name ends in an empty string.
    QTest::newRow("leerer shop") << Shopliste{{LADEN, 5}} << QString() << 0 << false;
  }
  void cookieregel() {
    QFETCH(Shopliste, shops);
    QFETCH(QString, shop);
    QFETCH(int, eigene);
    QFETCH(bool, bestaetigt);
    QCOMPARE(shopfenster::eigene_cookies(shops, shop), eigene);
    QCOMPARE(shopfenster::bestaetigt(shops, shop), bestaetigt);
    // The same row goes through the full judgement with an empty page finding, so the cookie count
    // alone decides between step 4 and step 3.
    Profilstand stand;
    stand.eingerichtet = true;
    stand.shops = shops;
    const auto ergebnis = shopfenster::auswerten({}, stand, shop, u"Nord"_s);
    QCOMPARE(ergebnis.ausgang == shopfenster::Pruefergebnis::Ausgang::bestaetigt, bestaetigt);
    QCOMPARE(ergebnis.stufe, bestaetigt ? 4 : 3);
  }

  // A visible form wins over any number of cookies; the failure sentence comes only with it.
  void auswerten() {
    Profilstand stand;
    stand.eingerichtet = true;
    // The shop has 12 cookies, far above the limit of three, so an unfinished result below can
    // come only from the page finding.
    stand.shops = {{u"andere.test"_s, 2}, {LADEN, 12}};
    Anmeldebefund befund;
    befund.passwortfeld = true;
    auto ergebnis = shopfenster::auswerten(befund, stand, LADEN, u"Nord"_s);
    QCOMPARE(ergebnis.ausgang, shopfenster::Pruefergebnis::Ausgang::unvollstaendig);
    QVERIFY(ergebnis.text.startsWith(u"Die Anmeldung bei laden.test ist noch nicht abgeschlossen.\n\n"_s));
    QVERIFY(!ergebnis.text.contains(u"fehlgeschlagen"_s));
    befund.passwortfeld = false;
    // The password field is switched off again: a login hint alone also makes the login
    // unfinished. The error flag adds the second sentence before the blank line.
    befund.loginhinweis = befund.fehler = true;
    ergebnis = shopfenster::auswerten(befund, stand, LADEN, u"Nord"_s);
    QVERIFY(ergebnis.text.startsWith(u"Die Anmeldung bei laden.test ist noch nicht abgeschlossen. Die Seite meldet "
                                     u"außerdem, dass die Anmeldung fehlgeschlagen ist.\n\n"_s));

    // With an empty finding the same cookies now give the good result, and the details mark which
    // of the listed shops is the one being checked.
    ergebnis = shopfenster::auswerten({}, stand, LADEN, u"Nord"_s);
    QCOMPARE(ergebnis.art, u"gut"_s);
    QVERIFY(ergebnis.details.contains(u"   •  laden.test   (12 Cookies)  ← dieser Händler\n"_s));
    QVERIFY(ergebnis.details.contains(u"   •  andere.test   (2 Cookies)\n"_s));

    // A stored state without any login says so under its heading.
    stand.shops.clear();
    ergebnis = shopfenster::auswerten({}, stand, LADEN, u"Filiale Nord"_s);
    QVERIFY2(ergebnis.details.startsWith(u"Gespeichert unter „Filiale Nord“:\n\n   Gespeicherter Zustand vorhanden, "
                                         u"aber keine Anmeldung bei einem Händler erkennbar.\n"_s),
             qPrintable(ergebnis.details));

    // Without a stored state the outcome is a separate one, not merely an unfinished login.
    stand.eingerichtet = false;
    QCOMPARE(shopfenster::auswerten({}, stand, LADEN, u"Nord"_s).ausgang,
             shopfenster::Pruefergebnis::Ausgang::nichts_gespeichert);
    // A result that is not an object is an empty finding.
    QVERIFY(!shopfenster::befund_lesen(QVariant(u"[true]"_s)).passwortfeld);
    // A plain number is no JSON text at all; it too must leave the flags at false instead of
    // failing.
    QVERIFY(!shopfenster::befund_lesen(QVariant(42)).passwortfeld);
  }

  // The probe in the real engine over loopback shop pages.
  void probe_data() {
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<bool>("passwortfeld");
    QTest::addColumn<bool>("loginhinweis");
    QTest::addColumn<bool>("fehler");
    QTest::newRow("sichtbares feld") << u"/anmelden"_s << true << false << false;
    QTest::newRow("versteckte felder") << u"/versteckt"_s << false << false << false;
    QTest::newRow("höflicher hinweis") << u"/hinweis"_s << false << true << false;
    // A wrong password leaves the form visible, so the field and the error are reported together.
    QTest::newRow("falsches passwort") << u"/fehler"_s << true << false << true;
    QTest::newRow("angemeldet") << u"/konto"_s << false << false << false;
  }
  void probe() {
    QFETCH(QString, pfad);
    QFETCH(bool, passwortfeld);
    QFETCH(bool, loginhinweis);
    QFETCH(bool, fehler);
    // A default-constructed profile keeps its data in memory, so no row sees cookies of another.
    // It is declared before the page because it must outlive it.
    QWebEngineProfile profil;
    QWebEnginePage seite(&profil);
    QVERIFY(seite_laden(seite, QUrl(adresse(pfad))));
    // The script runs in the world named by webjs::welt(), and its raw result goes through the
    // same reader that the rule tests feed by hand.
    const Anmeldebefund befund =
        shopfenster::befund_lesen(skript(seite, shopfenster::probe_js(), 5000, static_cast<quint32>(webjs::welt())));
    QCOMPARE(befund.passwortfeld, passwortfeld);
    QCOMPARE(befund.loginhinweis, loginhinweis);
    QCOMPARE(befund.fehler, fehler);
    QCOMPARE(befund.url, adresse(pfad));
  }

  // The window over a loopback login form: the check reports the unfinished login.
  void fenster_formular_sichtbar() {
    Datenbank db;
    SkriptAntworter antworter;
    // The answer is queued before the check starts, since the message box appears while the event
    // loop is being pumped further down.
    antworter.knopf(QMessageBox::Ok, Art::warnung, u"Anmeldung noch nicht abgeschlossen"_s);
    ShopFenster fenster(nullptr, adresse(u"/anmelden"_s), &db);
    QTRY_VERIFY_WITH_TIMEOUT(fenster.status->text().startsWith(u"laden.test ist im Profil „Standard“ geöffnet."_s),
                             10000);
    QCOMPARE(fenster.haendlerwahl->currentIndex(), 0);  // not listed: the shop comes from the view
    // The window fits the screen it opens on (its first size is taller than a laptop's).
    QVERIFY(fenster.height() <= QGuiApplication::primaryScreen()->availableGeometry().height());
    // The check finishes later through this callback. The optional tells "not finished yet" from
    // any result, and the waiting macro keeps the event loop running until it is filled.
    std::optional<shopfenster::Pruefergebnis> ergebnis;
    fenster.nach_pruefung = [&](const shopfenster::Pruefergebnis& e) { ergebnis = e; };
    fenster.anmeldung_pruefen();
    QTRY_VERIFY_WITH_TIMEOUT(ergebnis.has_value(), 10000);
    QVERIFY(fenster.status->text().startsWith(u"Die Anmeldung bei laden.test ist noch nicht abgeschlossen."_s));
    QCOMPARE(fenster.meldeart, u"fehler"_s);
    QCOMPARE(fenster.stufe, 3);
    // The button has to be usable again after a failed check, so that the user can log in and
    // repeat it.
    QVERIFY(fenster.btn_pruefen->isEnabled());
    QVERIFY(antworter.alles_beantwortet());
    // The login wall is noted: the retailers page suggests the login for this shop.
    QVERIFY(anmeldepflicht::gilt(db, LADEN));
  }

  // A profile without a single cookie of the shop has no login to hand the shop's articles
  // over to: the check says what it found and asks nothing.
  void fenster_ohne_anmeldung_kein_zuweisen() {
    Datenbank db;
    QVERIFY(db.profil_anlegen(u"Filiale Nord"_s).first);
    // Hands the profile folders to the browser layer. It comes after the profile was created, so
    // that the mapping read here includes it.
    browser::ordnerzuordnung_setzen(db.profilordner_zuordnung());
    // Both sources belong to the shop and sit in "Standard", while the window uses "Filiale Nord".
    // They could be moved, so the missing question is due to the missing login alone.
    const qint64 a = quelle(db, u"1"_s, adresse(u"/konto"_s));
    const qint64 b = quelle(db, u"2"_s, adresse(u"/konto?2"_s));
    SkriptAntworter antworter;
    antworter.knopf(QMessageBox::Ok, Art::warnung, u"Anmeldung geprüft"_s);
    ShopFenster fenster(nullptr, adresse(u"/konto"_s), &db, u"Filiale Nord"_s);
    QTRY_VERIFY_WITH_TIMEOUT(fenster.status->text().startsWith(u"laden.test ist im Profil „Filiale Nord“"_s), 10000);
    std::optional<shopfenster::Pruefergebnis> ergebnis;
    fenster.nach_pruefung = [&](const shopfenster::Pruefergebnis& e) { ergebnis = e; };
    fenster.anmeldung_pruefen();
    QTRY_VERIFY_WITH_TIMEOUT(ergebnis.has_value(), 15000);
    QVERIFY(antworter.alles_beantwortet());
    // Exactly one message, and its text must not contain the offer to reassign.
    QCOMPARE(antworter.anfragen().size(), 1);
    QVERIFY(!antworter.anfragen().first().text.contains(u"Sollen sie künftig"_s));
    QCOMPARE(Datenbank::profil_von(*db.artikel(a)), u"Standard"_s);
    QCOMPARE(Datenbank::profil_von(*db.artikel(b)), u"Standard"_s);
    // The store outlives this test. Left in place, these two rows would raise the count of 1 that
    // the next test expects in its question.
    db.artikel_loeschen(a);
    db.artikel_loeschen(b);
  }

  // A finished login in a second profile: confirmed from the shop's own cookies, and the shop's
  // sources of other profiles move over in one go when the user agrees.
  void fenster_bestaetigt_und_zuweisen() {
    Datenbank db;
    QVERIFY(db.profil_anlegen(u"Markt Nord"_s).first);
    browser::ordnerzuordnung_setzen(db.profilordner_zuordnung());
    // One source to move, one already in the target profile and one of another shop: the question
    // must therefore speak of 1 article.
    const qint64 a = quelle(db, u"1"_s, adresse(u"/konto"_s));
    const qint64 b = quelle(db, u"2"_s, adresse(u"/konto?2"_s), u"Markt Nord"_s);
    const qint64 c = quelle(db, u"3"_s, u"https://anderer.test/p"_s);
    SkriptAntworter antworter;
    // Two dialogs are answered in this order: the first choice accepts the reassignment, then the
    // report of it is confirmed.
    antworter.index(0, Art::information, u"Anmeldung geprüft"_s).knopf(QMessageBox::Ok, Art::information, u"Zugewiesen"_s);
    ShopFenster fenster(nullptr, adresse(u"/eingeloggt"_s), &db, u"Markt Nord"_s);
    // Here the shop is found in the list because sources of it are stored, unlike in the test with
    // the bare login form.
    QCOMPARE(fenster.haendlerwahl->currentData().toString(), LADEN);
    QTRY_VERIFY_WITH_TIMEOUT(fenster.status->text().startsWith(u"laden.test ist im Profil „Markt Nord“"_s), 10000);
    std::optional<shopfenster::Pruefergebnis> ergebnis;
    fenster.nach_pruefung = [&](const shopfenster::Pruefergebnis& e) { ergebnis = e; };
    fenster.anmeldung_pruefen();
    QTRY_VERIFY_WITH_TIMEOUT(ergebnis.has_value(), 15000);
    QCOMPARE(ergebnis->ausgang, shopfenster::Pruefergebnis::Ausgang::bestaetigt);
    QCOMPARE(fenster.stufe, 4);
    QVERIFY(antworter.alles_beantwortet());
    QVERIFY(antworter.anfragen().first().text.contains(u"Es gibt 1 Artikel bei laden.test"_s));
    QCOMPARE(Datenbank::profil_von(*db.artikel(a)), u"Markt Nord"_s);
    QCOMPARE(Datenbank::profil_von(*db.artikel(b)), u"Markt Nord"_s);
    QCOMPARE(Datenbank::profil_von(*db.artikel(c)), u"Standard"_s);
    QVERIFY(fenster.status->text().endsWith(u"Zusätzlich wurden 1 Artikel diesem Profil zugewiesen."_s));
    // The one question the retailers page asks.
    QVERIFY(shopfenster::angemeldet(LADEN, u"Markt Nord"_s));
    // The cookies were set in "Markt Nord" only, so the same shop is not logged in under
    // "Standard". "den.test" fails because it is no whole-label ending of "laden.test".
    QVERIFY(!shopfenster::angemeldet(LADEN, u"Standard"_s));
    QVERIFY(!shopfenster::angemeldet(u"den.test"_s, u"Markt Nord"_s));
  }

  // Without a chosen retailer nothing opens; a typed address gets https in front.
  void adresse_ohne_schema() {
    // Neither an address nor a database is given; the window has to cope with both missing.
    ShopFenster fenster(nullptr, {}, nullptr);
    // A bare scheme without a host counts as no address.
    fenster.adresse->setText(u"https://"_s);
    fenster.adresse_oeffnen();
    QCOMPARE(fenster.status->text(), u"Bitte zuerst einen Händler auswählen."_s);
    QCOMPARE(fenster.meldeart, u"warnung"_s);
    fenster.anmeldung_pruefen();
    QCOMPARE(fenster.status->text(), u"Zuerst oben einen Händler auswählen und öffnen."_s);
    // The port makes this case tricky: read as a strict URL, "laden.test:" would be taken for the
    // scheme, so https has to be put in front of the text.
    fenster.adresse->setText(LADEN + u":"_s + QString::number(_server->port()) + u"/konto"_s);
    fenster.adresse_oeffnen();
    // The requested address is compared, not the loaded one, so the page need not load over https.
    QCOMPARE(fenster.seite->requestedUrl().toString(),
             u"https://"_s + LADEN + u":"_s + QString::number(_server->port()) + u"/konto"_s);
  }
};

LU_WEBENGINE_TEST_MAIN(TestShopfenster)
#include "test_shopfenster.moc"

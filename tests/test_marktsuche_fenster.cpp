/*
 * Drives the market search dialog, and the main window that opens it, through Qt Test. Hits are
 * mostly put into the dialog by hand and its methods called directly, so the checks need no shop
 * pages. Every data row starts with an empty store, a scripted answerer for message boxes and a
 * recorder in place of the browser opener; cleanup takes them down and fails if a scripted answer
 * was left over. Tests on the dialog alone share the fixture's database with it, while tests on
 * the main window fill that database, release it and then read through the window's own handle.
 * Modal dialogs block their caller, so a polling timer started beforehand works them from inside
 * their event loop.
 */
#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "db.h"
#include "haendler.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "marktsuche.h"
#include "price_parse.h"
#include "programm.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// Returns the new source's id, which callers hand to artikel() or compare with the marked ids. The
// name is stored as given, so a test can pass one with blanks around it.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& name, const QString& url,
                      const QString& profil = u"Standard"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = name;
  angaben.url = url;
  angaben.browserprofil = profil;
  return db.artikel_anlegen(angaben);
}

// The default note is a present but empty string, not nullopt; a test that wants no note at all
// passes nullopt itself. Without an address one is built from the shop and a hash of the title, so
// equal titles at one shop share an address and different titles normally don't.
Markttreffer hit(const QString& shop, const QString& titel, std::optional<double> preis, int passgenau = 50,
                 bool merch = false, std::optional<QString> hinweis = QString(), const QString& url = {}) {
  Markttreffer h;
  h.shop = shop;
  h.titel = titel;
  h.preis = preis;
  h.passgenauigkeit = passgenau;
  h.merch = merch;
  h.preis_hinweis = hinweis;
  h.url = url.isEmpty() ? u"https://www."_s + shop + u"/p/"_s + QString::number(qHash(titel)) : url;
  return h;
}

// Gives shop, price text and title of one row. The cells are dereferenced unchecked, so the row
// must exist: compare rowCount first.
QStringList zeile(const QTableWidget& tabelle, int z) {
  return {tabelle.item(z, 0)->text(), tabelle.item(z, 1)->text(), tabelle.item(z, 2)->text()};
}

// Keeps the order of the tick list, so callers that don't care about order sort the result.
QStringList gelistet(const MarktSucheDialog& d) {
  QStringList domains;
  for (const auto& [domain, kreuz] : d.kreuze) domains << domain;
  return domains;
}

// False means unticked or not listed at all; where the difference matters, check gelistet as well.
bool angekreuzt(const MarktSucheDialog& d, const QString& domain) {
  for (const auto& [dom, kreuz] : d.kreuze)
    if (dom == domain) return kreuz->isChecked();
  return false;
}

// Runs `tun` on the modal dialog of type T as soon as it shows.
template <typename T>
void wenn_offen(QObject* kontext, std::function<void(T*)> tun) {
  // Owned by the context object, so a timer whose dialog never shows goes away with it.
  auto* uhr = new QTimer(kontext);
  uhr->setInterval(20);
  // The cast gives null while no modal window is open or one of another type is, and the timer
  // then simply tries again at the next tick.
  QObject::connect(uhr, &QTimer::timeout, kontext, [uhr, tun] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before `tun` runs: a message box opened in there spins its own event loop, and
      // another tick would start `tun` a second time.
      uhr->stop();
      // The timer is still emitting its signal here, so it must not be deleted directly.
      uhr->deleteLater();
      // `tun` has to close the dialog, otherwise the blocking call that opened it doesn't return.
      tun(dialog);
    }
  });
  // Call this before the code that opens the dialog; that code blocks until the dialog closes.
  uhr->start();
}

}  // namespace

// Qt Test calls the private slots: a slot named x_data supplies the rows for x, and init and
// cleanup run around every row, not just around every test function.
class TestMarktsucheFenster : public QObject {
  Q_OBJECT

 private:
  // Declared first and therefore destroyed last, after the database and the answerer.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  // Tests that open a Hauptfenster reset this early; from then on it is null and only the window's
  // handle may be used.
  std::unique_ptr<Datenbank> _db;
  // Addresses handed to the opener during the current row, in order.
  std::vector<QUrl> _geoeffnet;

  // Own retailers without a country show in every country.
  void zwei_laeden() {
    // Laden A gets a search address with the {suche} placeholder, Laden B gets none, so both kinds
    // of retailer are on the list.
    _db->haendler_setzen(u"laden-a.test"_s, u"Laden A"_s, u"https://www.laden-a.test/suche?q={suche}"_s, false, true,
                         true);
    _db->haendler_setzen(u"laden-b.test"_s, u"Laden B"_s, QString(), false, true, true);
  }
  // Every test that builds a Hauptfenster calls this first, while the fixture's database is still
  // open.
  void eingerichtet() { haendler::onboarding_abschliessen(*_db, u"DE"_s, u"food"_s, {}); }

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    // The expected texts are German literals, so the language is fixed before any window is built.
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    // Must come before the database is opened, or the row would start with the retailers, articles
    // and settings of the row before.
    QVERIFY(TestDatenordner::store_entfernen());
    _antworter = std::make_unique<SkriptAntworter>();
    _db = std::make_unique<Datenbank>();
    // Points the provider at the local machine, so that no row reaches out to a real service.
    programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
    _geoeffnet.clear();
    // Records the address instead of starting a browser and reports success to the caller.
    const auto aufzeichnen = [this](const QUrl& url) {
      _geoeffnet.push_back(url);
      return true;
    };
    desktop::_oeffner_setzen(aufzeichnen);
  }
  void cleanup() {
    // The recorder captures this fixture, so it is taken out again after every row.
    desktop::_oeffner_setzen({});
    // Closed here so that the next init can remove the store.
    _db.reset();
    programm::anbieter_url_setzen({});
    // A leftover answer means that an expected question was never asked. QVERIFY returns on
    // failure, which is why the opener, database and provider address are reset above it.
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
  }

  // ---- construction ----

  void aufbau_data() {
    QTest::addColumn<QString>("begriff");
    QTest::addColumn<bool>("mit_artikel");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<bool>("laden_a_angekreuzt");
    QTest::newRow("frei") << QString() << false << QString() << true;
    QTest::newRow("begriff") << u"Energydrink 250ml"_s << false << u"Energydrink 250ml"_s << true;
    // The article's own shop is not searched for its own article.
    QTest::newRow("artikel") << QString() << true << u"Vollmilch 1 l"_s << false;
    // With both given, the typed term wins for the search field, but the article still decides
    // that its own shop starts unticked.
    QTest::newRow("begriff schlaegt artikel") << u"Milch"_s << true << u"Milch"_s << false;
  }
  void aufbau() {
    QFETCH(QString, begriff);
    QFETCH(bool, mit_artikel);
    QFETCH(QString, feld);
    QFETCH(bool, laden_a_angekreuzt);
    zwei_laeden();
    std::optional<Quelle> artikel;
    // The stored name has blanks on both sides while the field is expected to show "Vollmilch 1
    // l", so the dialog must trim it. The profile "Markt Nord" differs from the default to prove
    // that it comes from the article.
    if (mit_artikel)
      artikel = _db->artikel(quelle_anlegen(*_db, u"100"_s, u"  Vollmilch 1 l "_s, u"https://www.laden-a.test/p/1"_s,
                                            u"Markt Nord"_s));
    MarktSucheDialog d(_db.get(), nullptr, artikel, false, {}, begriff);
    QCOMPARE(d.windowTitle(), u"Marktvergleich – Artikel bei Händlern finden"_s);
    // The window fits the screen (the offscreen one is smaller than its initial size).
    const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(d.height() < schirm.height() && d.width() < schirm.width(),
             qPrintable(u"%1 x %2"_s.arg(d.width()).arg(d.height())));
    QCOMPARE(d.suchfeld->text(), feld);
    QVERIFY(gelistet(d).contains(u"laden-a.test"_s) && gelistet(d).contains(u"laden-b.test"_s));
    QCOMPARE(angekreuzt(d, u"laden-a.test"_s), laden_a_angekreuzt);
    QVERIFY(angekreuzt(d, u"laden-b.test"_s));
    QCOMPARE(d._profil, mit_artikel ? u"Markt Nord"_s : u"Standard"_s);
    QVERIFY(!d.btn_abbrechen->isEnabled());
    QVERIFY(!d.btn_uebernehmen->isEnabled());
    // isHidden is used because the dialog is not shown in this test; isVisible would be false for
    // every child.
    QVERIFY(d.ladeschirm->isHidden());
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in the search
    // field would then press one of them.
    for (QPushButton* knopf : d.findChildren<QPushButton*>()) QVERIFY(!knopf->autoDefault() && !knopf->isDefault());
    QCOMPARE(d.status->text(), u"Begriff eintragen, Händler ankreuzen und „Suchen“ drücken."_s);
  }

  // The tick list shows the retailers of the active country and area, and own ones everywhere.
  void tickliste_data() {
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QStringList>("erwartet");
    QTest::newRow("DE food") << u"DE"_s << u"food"_s << QStringList{u"metro.de"_s, u"laden-a.test"_s};
    QTest::newRow("DE nonfood") << u"DE"_s << u"nonfood"_s << QStringList{u"saturn.de"_s, u"laden-a.test"_s};
    // "beides" has to give the union of the two rows above it.
    QTest::newRow("DE beides") << u"DE"_s << u"beides"_s
                               << QStringList{u"metro.de"_s, u"saturn.de"_s, u"laden-a.test"_s};
    QTest::newRow("AT food") << u"AT"_s << u"food"_s << QStringList{u"billa.at"_s, u"laden-a.test"_s};
    QTest::newRow("US ohne Katalog") << u"US"_s << u"food"_s << QStringList{u"laden-a.test"_s};
  }
  void tickliste() {
    QFETCH(QString, land);
    QFETCH(QString, bereich);
    QFETCH(QStringList, erwartet);
    for (const QString& domain : {u"metro.de"_s, u"saturn.de"_s, u"billa.at"_s})
      _db->haendler_setzen(domain, {}, {}, {}, {}, true);
    _db->haendler_setzen(u"laden-a.test"_s, u"Laden A"_s, {}, {}, true, true);
    // The dialog reads country and area while it is built, so both are stored beforehand.
    _db->einstellung_setzen(u"markt_land"_s, land);
    _db->einstellung_setzen(u"markt_bereich"_s, bereich);
    MarktSucheDialog d(_db.get());
    // The seeded catalogue rows come along; these four tell country and area apart.
    QStringList domains;
    for (const QString& domain : gelistet(d))
      if (QStringList{u"metro.de"_s, u"saturn.de"_s, u"billa.at"_s, u"laden-a.test"_s}.contains(domain)) domains << domain;
    // Both sides are sorted, which makes this a check of which retailers are listed, not of their
    // order.
    std::sort(domains.begin(), domains.end());
    std::sort(erwartet.begin(), erwartet.end());
    QCOMPARE(domains, erwartet);
    QCOMPARE(d.land_box->currentData().toString(), land);
    QCOMPARE(d.bereich_box->currentData().toString(), bereich);
    // Only bites in the rows that list this domain; in the others the loop compares nothing.
    for (const auto& [domain, kreuz] : d.kreuze)
      if (domain == u"metro.de"_s) QCOMPARE(kreuz->text(), u"Metro   (Großhandel)"_s);
    // A country outside the box stays set and the list says why it holds no catalogue rows.
    bool hinweis = false;
    for (QLabel* label : d.kreuz_flaeche->findChildren<QLabel*>())
      hinweis = hinweis || label->text().startsWith(u"Für dieses Land gibt es keine vorbereiteten Händler."_s);
    // Holds both ways: the note must be there for the US and must be absent for countries with
    // catalogue rows.
    QCOMPARE(hinweis, land == u"US"_s);
    if (land == u"US"_s) QCOMPARE(d.land_box->currentText(), u"USA"_s);
    // Building the dialog must not overwrite the stored country, not even one that the catalogue
    // doesn't cover.
    QCOMPARE(_db->einstellung(u"markt_land"_s), land);
  }

  // Ticks and options are stored on closing, by every way of closing, and come back.
  void auswahl_gespeichert_data() {
    QTest::addColumn<int>("weg");
    QTest::newRow("Schließen") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("Titelleiste") << 2;
  }
  void auswahl_gespeichert() {
    QFETCH(int, weg);
    zwei_laeden();
    {
      MarktSucheDialog d(_db.get());
      QVERIFY(d.opt_google->isChecked());
      QVERIFY(!d.opt_zubehoer->isChecked());
      // Relies on Laden A being the first entry; the second dialog below looks it up by domain.
      d.kreuze.at(0).second->setChecked(false);
      d.opt_google->setChecked(false);
      d.opt_zubehoer->setChecked(true);
      // A run under way ends with the window.
      d._laeuft = true;
      // Shown for real, so that the key press and close() go through the normal window events.
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      if (weg == 0)
        d.knopfleiste->button(QDialogButtonBox::Close)->click();
      else if (weg == 1)
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        d.close();
      QVERIFY(d.isHidden());
      // Only the Close button accepts. Escape and the title bar both end in reject, so saving
      // can't hang on the accepted path alone.
      QCOMPARE(d.result(), int(weg == 0 ? QDialog::Accepted : QDialog::Rejected));
      QVERIFY(!d._laeuft);
      QVERIFY(d._abbruch);
      for (const auto& bahn : d._bahnen) QVERIFY(bahn->frei());
      // After closing, the view must have let go of the dialog's page.
      QCOMPARE(d.ansicht->page() == d.seite, false);
    }
    // Read after the scope has ended, so the first dialog is destroyed before the stored values
    // are checked and a second one is built from them.
    QCOMPARE(_db->einstellung(u"mv_opt_google"_s), u"0"_s);
    QCOMPARE(_db->einstellung(u"mv_opt_zubehoer"_s), u"1"_s);
    MarktSucheDialog wieder(_db.get());
    QVERIFY(!angekreuzt(wieder, u"laden-a.test"_s));
    QVERIFY(angekreuzt(wieder, u"laden-b.test"_s));
    QVERIFY(!wieder.opt_google->isChecked());
    QVERIFY(wieder.opt_zubehoer->isChecked());
  }

  // The country question: No puts the box back and stores nothing; Yes switches.
  void land_wechseln_data() {
    QTest::addColumn<bool>("ja");
    QTest::newRow("nein") << false;
    QTest::newRow("ja") << true;
  }
  void land_wechseln() {
    QFETCH(bool, ja);
    eingerichtet();
    haendler::land_eintragen(*_db, u"AT"_s);  // set up: no wizard
    MarktSucheDialog d(_db.get());
    QCOMPARE(d.land_box->currentData().toString(), u"DE"_s);
    // The answer is queued first because changing the index asks the question at once, inside
    // setCurrentIndex.
    _antworter->knopf(ja ? QMessageBox::Yes : QMessageBox::No, Art::frage, u"Land wechseln?"_s);
    d.land_box->setCurrentIndex(d.land_box->findData(u"AT"_s));
    QCOMPARE(_antworter->anfragen().size(), 1);
    QCOMPARE(_antworter->anfragen().front().text,
             u"Zu Österreich wechseln?\n\nDie Händler und Daten von Deutschland bleiben gespeichert – wechseln Sie "
             u"zurück, sind sie wieder da. Es wird nichts gelöscht."_s);
    // Box and stored setting are checked separately: after No both must still say DE, after Yes
    // both must say AT.
    QCOMPARE(d.land_box->currentData().toString(), ja ? u"AT"_s : u"DE"_s);
    QCOMPARE(_db->einstellung(u"markt_land"_s), ja ? u"AT"_s : u"DE"_s);
    QCOMPARE(_antworter->anfragen().size(), 1);  // putting the box back asks nothing
  }

  // ---- result table ----

  void tabelle_data() {
    QTest::addColumn<QString>("land");
    QTest::addColumn<bool>("zubehoer");
    QTest::addColumn<QList<QStringList>>("zeilen");
    // Only the German figure goes through the formatter; the Swiss and US rows spell out their
    // separators, as in CHF 1'234.50 and $1,234.50.
    const QString de = price_parse::format_de(1234.5) + u" €"_s;
    // Fit first, then price, priceless last; accessories at the end or hidden. Own retailers
    // show the names they were given.
    QTest::newRow("DE") << u"DE"_s << false
                        << QList<QStringList>{{u"Laden B"_s, u"0,99 €"_s, u"Cola 1 l günstig"_s},
                                              {u"Laden A"_s, de, u"Cola 1 l"_s},
                                              {u"Laden A"_s, u"kein Onlinepreis"_s, u"Cola 1 l Glas"_s},
                                              {u"Laden B"_s, u"Anmeldung nötig"_s, u"Cola 1 l Kiste"_s},
                                              {u"Laden B"_s, u"Standort/Login"_s, u"Cola 1 l Dose"_s},
                                              {u"Laden A"_s, u"2,00 €"_s, u"Cola schwach"_s}};
    // Accessories stay behind all other hits even with a better fit: the cup has fit 100 and still
    // follows "Cola schwach" with 40. Among themselves they are again ordered by fit, 100 before
    // 90.
    QTest::newRow("CH mit Zubehör") << u"CH"_s << true
                                    << QList<QStringList>{{u"Laden B"_s, u"CHF 0.99"_s, u"Cola 1 l günstig"_s},
                                                          {u"Laden A"_s, u"CHF 1'234.50"_s, u"Cola 1 l"_s},
                                                          {u"Laden A"_s, u"kein Onlinepreis"_s, u"Cola 1 l Glas"_s},
                                                          {u"Laden B"_s, u"Anmeldung nötig"_s, u"Cola 1 l Kiste"_s},
                                                          {u"Laden B"_s, u"Standort/Login"_s, u"Cola 1 l Dose"_s},
                                                          {u"Laden A"_s, u"CHF 2.00"_s, u"Cola schwach"_s},
                                                          {u"Laden A"_s, u"CHF 3.50"_s, u"Cola Tasse"_s},
                                                          {u"Laden B"_s, u"—"_s, u"Cola Kappe"_s}};
    QTest::newRow("US") << u"US"_s << false
                        << QList<QStringList>{{u"Laden B"_s, u"$0.99"_s, u"Cola 1 l günstig"_s},
                                              {u"Laden A"_s, u"$1,234.50"_s, u"Cola 1 l"_s},
                                              {u"Laden A"_s, u"kein Onlinepreis"_s, u"Cola 1 l Glas"_s},
                                              {u"Laden B"_s, u"Anmeldung nötig"_s, u"Cola 1 l Kiste"_s},
                                              {u"Laden B"_s, u"Standort/Login"_s, u"Cola 1 l Dose"_s},
                                              {u"Laden A"_s, u"$2.00"_s, u"Cola schwach"_s}};
  }
  void tabelle() {
    QFETCH(QString, land);
    QFETCH(bool, zubehoer);
    QFETCH(QList<QStringList>, zeilen);
    zwei_laeden();
    _db->einstellung_setzen(u"markt_land"_s, land);
    MarktSucheDialog d(_db.get());
    d.opt_zubehoer->setChecked(zubehoer);
    const QString a = u"laden-a.test"_s, b = u"laden-b.test"_s;
    // Entered out of order on purpose. Of the five hits with fit 80, the 0.99 one comes first,
    // then 1234.5, then the three without a price in the order they have here: Glas, Kiste, Dose.
    // "Cola schwach" costs less than 1234.5 but has fit 40 and follows them all.
    d.treffer = {hit(b, u"Cola Kappe"_s, std::nullopt, 90, true, std::nullopt),
                 hit(a, u"Cola schwach"_s, 2.0, 40),
                 hit(a, u"Cola 1 l Glas"_s, std::nullopt, 80, false, u"ohne Onlinepreis"_s),
                 hit(a, u"Cola 1 l"_s, 1234.5, 80),
                 hit(a, u"Cola Tasse"_s, 3.5, 100, true),
                 hit(b, u"Cola 1 l Kiste"_s, std::nullopt, 80, false, u"Anmeldung"_s),
                 hit(b, u"Cola 1 l Dose"_s, std::nullopt, 80, false, u"Standort/Anmeldung"_s),
                 hit(b, u"Cola 1 l günstig"_s, 0.99, 80)};
    d._tabelle_fuellen();
    // Compared before the cells are read, since zeile() needs every row to exist.
    QCOMPARE(d.tabelle->rowCount(), zeilen.size());
    for (int z = 0; z < zeilen.size(); ++z) QCOMPARE(zeile(*d.tabelle, z), zeilen.at(z));
    QCOMPARE(d.tabelle->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Six ordinary hits fill rows 0 to 5, so row 6 is the first accessory.
    if (zubehoer) QVERIFY(d.tabelle->item(6, 2)->toolTip().startsWith(u"Zubehör/Fanartikel"_s));
    // _sichtbar must match the table row for row, because the selected row is turned back into a
    // hit through it.
    QCOMPARE(d._sichtbar.size(), std::size_t(zeilen.size()));
    QCOMPARE(d.treffer.size(), std::size_t(8));  // hidden accessories stay in the result
    // The selected row is the hit shown there.
    d.tabelle->selectRow(1);
    // Row 1 is the 1234.5 hit, which was fourth in the input; an index into the unsorted hits
    // would give another title.
    QCOMPARE(d._gewaehlt()->titel, u"Cola 1 l"_s);
  }

  // A catalogue retailer's prices are shown in its own country's currency, whatever country
  // is active; an own retailer's in the active country's.
  void waehrung_des_haendlers() {
    zwei_laeden();
    // Takes whichever Swiss food retailer the catalogue suggests first, so the test isn't tied to
    // one domain; the suggestion must not be empty.
    const QString schweiz = haendler::vorschlag(u"food"_s, u"CH"_s).front().domain;
    MarktSucheDialog d(_db.get());
    // No country is set in this test, so the francs can only come from the retailer itself; the
    // own shop below falls back to euros.
    QCOMPARE(d._preistext(hit(schweiz, u"Cola"_s, 1234.5)), u"CHF 1'234.50"_s);
    QCOMPARE(d._preistext(hit(u"laden-a.test"_s, u"Cola"_s, 1.5)), price_parse::format_de(1.5) + u" €"_s);
  }

  // A tile's note that its price comes after a login is no part of the hit's name.
  void name_ohne_anmeldehinweis_data() {
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("name");
    QTest::newRow("Preis(e)") << u"Vollmilch 10 l Kanister Preis(e) nach Anmeldung"_s << u"Vollmilch 10 l Kanister"_s;
    // The dash in front of the note has to go too, not just the words.
    QTest::newRow("Preise erst nach der") << u"Vollmilch 1 l – Preise erst nach der Anmeldung sichtbar"_s
                                         << u"Vollmilch 1 l"_s;
    // Guards against cutting too much: "Anmeldungsbonus" merely begins with the word and must stay
    // in the name.
    QTest::newRow("ohne Hinweis") << u"Vollmilch Anmeldungsbonus 1 l"_s << u"Vollmilch Anmeldungsbonus 1 l"_s;
  }
  void name_ohne_anmeldehinweis() {
    QFETCH(QString, titel);
    QFETCH(QString, name);
    MarktSucheDialog d(_db.get());
    // The filter works with the term of the current search, which is set by hand here. Every title
    // contains it, so the one hit has to come through.
    d._begriff = u"Vollmilch"_s;
    Markttreffer roh;
    roh.titel = titel;
    roh.url = u"https://www.laden-a.test/p/vollmilch-1"_s;
    roh.preis_hinweis = u"Anmeldung"_s;
    const std::vector<Markttreffer> passende = d._filtern({roh}, u"laden-a.test"_s);
    QCOMPARE(passende.size(), std::size_t(1));
    QCOMPARE(passende.front().titel, name);
  }

  // A message of two lines moves nothing below it: the buttons stay under the pointer.
  void statuszeile_zweizeilig() {
    MarktSucheDialog d(_db.get());
    // A fixed size keeps the two measurements comparable.
    d.resize(1180, 780);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Positions are mapped to the dialog, so a shift in any nested layout shows up too.
    const auto hoehen = [&d] {
      return std::pair{d.btn_uebernehmen->mapTo(&d, QPoint()).y(),
                       d.knopfleiste->button(QDialogButtonBox::Close)->mapTo(&d, QPoint()).y()};
    };
    d._melden(u"Kurz."_s);
    // Lets the layout settle before measuring; without it the old positions would be read.
    QApplication::processEvents();
    const auto vorher = hoehen();
    // Eight repeats make about 270 characters, enough to need a second line.
    d._melden(QString(u"Eine lange Meldung, die umbricht. "_s).repeated(8));
    QApplication::processEvents();
    QCOMPARE(hoehen(), vorher);
  }

  // The status list holds one row per retailer; a later call replaces its text.
  void ampel() {
    zwei_laeden();
    MarktSucheDialog d(_db.get());
    d._ampel(u"laden-a.test"_s, u"…"_s, u"{shop}: wird durchsucht …"_s);
    d._ampel(u"laden-b.test"_s, u"…"_s, u"{shop}: wird durchsucht …"_s);
    // The third call names Laden A again and must rewrite row 0, leaving two rows. {shop} becomes
    // the display name, and the mark is put in front with two spaces.
    d._ampel(u"laden-a.test"_s, u"✓"_s, u"{shop}: 3 Artikel"_s, u"gut"_s);
    QCOMPARE(d.status_liste->count(), 2);
    QCOMPARE(d.status_liste->item(0)->text(), u"✓  Laden A: 3 Artikel"_s);
    QCOMPARE(d.status_liste->item(0)->foreground().color(), QColor(d.farben.gut));
    QCOMPARE(d.status_liste->item(1)->text(), u"…  Laden B: wird durchsucht …"_s);
  }

  // ---- login flags and the question at the end ----

  void login_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QStringList>("hinweise");  // "preis" for a priced hit
    QTest::addColumn<QString>("flag");
    // A hit that has no online price at all is no reason to ask for a login.
    QTest::newRow("nur ohne Onlinepreis") << u"laden-a.test"_s << QStringList{u"ohne Onlinepreis"_s} << QString();
    // One visible price is enough to drop the question, even if another hit asks for a login.
    QTest::newRow("ein Preis") << u"laden-a.test"_s << QStringList{u"Anmeldung"_s, u"preis"_s} << QString();
    QTest::newRow("Anmeldung") << u"laden-a.test"_s << QStringList{u"ohne Onlinepreis"_s, u"Anmeldung"_s}
                               << u"Anmeldung"_s;
    // A missing location gives the flag "markt", which leads to a different question than
    // "Anmeldung".
    QTest::newRow("Standort") << u"laden-a.test"_s << QStringList{u"Standort/Anmeldung"_s} << u"markt"_s;
    // The same note at the wholesaler counts as a login instead of a choice of location.
    QTest::newRow("Großhandel mit Standort") << u"www.metro.de"_s << QStringList{u"Standort/Anmeldung"_s}
                                             << u"Anmeldung"_s;
  }
  void login() {
    QFETCH(QString, domain);
    QFETCH(QStringList, hinweise);
    QFETCH(QString, flag);
    MarktSucheDialog d(_db.get());
    std::vector<Markttreffer> batch;
    for (const QString& hinweis : hinweise)
      batch.push_back(hinweis == u"preis"_s ? hit(domain, u"x"_s, 1.0) : hit(domain, u"x"_s, std::nullopt, 50, false, hinweis));
    d._login_merken(domain, batch);
    // A later batch without hits must neither clear the flag nor add a second one.
    d._login_merken(domain, {});
    QCOMPARE(d._login_noetig.empty(), flag.isEmpty());
    if (flag.isEmpty()) {
      // No answer is scripted in this branch, so the call has to return without a question.
      d._login_aufforderung();  // asks nothing
      return;
    }
    QCOMPARE(d._login_noetig.front(), (std::pair{domain, flag}));
    _antworter->knopf(QMessageBox::No, Art::frage, u"Anmeldung nötig"_s);
    d._login_aufforderung();
    const QString name = haendler::anzeigename(domain);
    QCOMPARE(_antworter->anfragen().front().text,
             flag == u"Anmeldung"_s
                 ? u"Bei "_s + name +
                       u" ist eine Anmeldung nötig, um Preise zu sehen.\n\nJetzt im Vorschaufenster anmelden? Die "
                       u"Anmeldung bleibt danach gespeichert und die Preise erscheinen beim nächsten Suchlauf."_s
                 : u"Bei "_s + name + u" fehlt der gewählte Markt für Preise.\n\nJetzt im Vorschaufenster den Markt wählen?"_s);
    // After No there is nothing to reload, so the button stays hidden.
    QVERIFY(d.btn_nachladen->isHidden());
  }

  // Yes opens the retailer's page in the view and offers the reload of that retailer.
  void login_vorschau() {
    zwei_laeden();
    MarktSucheDialog d(_db.get());
    d._login_merken(u"laden-b.test"_s, {hit(u"laden-b.test"_s, u"x"_s, std::nullopt, 50, false, u"Standort/Anmeldung"_s)});
    _antworter->knopf(QMessageBox::Yes, Art::frage, u"Anmeldung nötig"_s);
    d._login_aufforderung();
    QVERIFY(!d.btn_nachladen->isHidden());
    QCOMPARE(d.btn_nachladen->text(), u"Laden B-Preise jetzt holen"_s);
    QCOMPARE(d._einricht_shop, u"laden-b.test"_s);
    // Compares the address asked for, which doesn't depend on the page having loaded. Laden B has
    // no search address, so its base address is used.
    QCOMPARE(d.seite->requestedUrl(), QUrl(d._basis_url(u"laden-b.test"_s)));
    QCOMPARE(d.meldeart, u"warnung"_s);
    QVERIFY(d.status->text().startsWith(u"Bei Laden B unten im Vorschaufenster den Markt wählen"_s));
  }

  // ---- addresses from pages ----

  void adressen_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << u"https://www.laden-a.test/p/1"_s << true;
    QTest::newRow("http") << u"http://laden-a.test:8080/p/1"_s << true;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    // Without a scheme and host the address can't be opened or stored, so it is treated like the
    // foreign schemes.
    QTest::newRow("relativ") << u"/p/1"_s << false;
    QTest::newRow("ftp") << u"ftp://laden-a.test/p/1"_s << false;
  }
  void adressen() {
    QFETCH(QString, url);
    QFETCH(bool, web);
    zwei_laeden();
    MarktSucheDialog d(_db.get());
    d.treffer = {hit(u"laden-a.test"_s, u"Cola 1 l"_s, 1.0, 50, false, QString(), url)};
    d._tabelle_fuellen();
    d.tabelle->selectRow(0);
    // The browser button is enabled for any selected hit; the address itself is checked in
    // im_browser, which then opens nothing.
    QVERIFY(d.btn_browser->isEnabled());
    QCOMPARE(d.btn_uebernehmen->isEnabled(), web);
    d.im_browser();
    QCOMPARE(_geoeffnet.size(), std::size_t(web ? 1 : 0));
    if (web) {
      QCOMPARE(_geoeffnet.front(), QUrl(url));
      // The take-over asks for an article number. The answer is queued only for web addresses,
      // because an unused one would fail cleanup.
      _antworter->text(u"A-1"_s, Art::text, u"Als Artikel übernehmen"_s);
    }
    // Counted before and after, so the check doesn't depend on what the store already holds.
    const qint64 vorher = _db->anzahl_artikel();
    d.uebernehmen();
    QCOMPARE(_db->anzahl_artikel(), vorher + (web ? 1 : 0));
    QCOMPARE(d.uebernommen, web ? 1 : 0);
  }

  // ---- take-over through the main window ----

  // Two hits of one retailer for one own article: two sources with the shop's price field, a
  // decision per address, one undo step that takes both back.
  void uebernehmen_ein_schritt() {
    eingerichtet();
    zwei_laeden();
    // The price field saved for Laden A; every source created at that shop must come out with this
    // selector.
    Feldsatz vorlage{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
    _db->vorlage_speichern(u"laden-a.test"_s, vorlage);
    // The own article sits at Laden B while the hits are at Laden A, so each take-over adds a
    // competitor's source next to it.
    const qint64 eigen = quelle_anlegen(*_db, u"A-100"_s, u"Cola 1 l"_s, u"https://www.laden-b.test/p/9"_s);
    // The window opens the store through its own handle, so this one is released first. Everything
    // above had to be written before that.
    _db.reset();

    Hauptfenster fenster(true);
    const auto& fest = fenster.db;
    // The view is chosen by its data value, which doesn't depend on the order of the entries.
    fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
    fenster.tabelle->selectRow(0);
    QCOMPARE(fenster._markierte_ids(), std::vector<qint64>{eigen});

    // Filled inside the dialog and compared after it has closed. A failed QCOMPARE in the lambda
    // would only return from the lambda, before reject, and leave the dialog open.
    qint64 verglichen = 0;
    int gezaehlt = 0;
    QString text;
    wenn_offen<MarktSucheDialog>(&fenster, [&](MarktSucheDialog* d) {
      verglichen = d->artikel ? d->artikel->ganz(u"id"_s).value_or(0) : 0;
      d->treffer = {hit(u"laden-a.test"_s, u"Cola 1 l Flasche"_s, 1.29, 90),
                    hit(u"laden-a.test"_s, u"Cola 1,0 l PET"_s, 1.19, 80)};
      d->_tabelle_fuellen();
      for (int z = 0; z < 2; ++z) {
        d->tabelle->selectRow(z);
        d->btn_uebernehmen->click();
      }
      d->tabelle->selectRow(0);
      d->btn_uebernehmen->click();  // the same hit again: a third source, the decision updated
      gezaehlt = d->uebernommen;
      text = d->status->text();
      d->reject();
    });
    // Returns once the lambda has rejected the dialog.
    fenster.marktvergleich();
    QCOMPARE(verglichen, eigen);
    QCOMPARE(gezaehlt, 3);
    QCOMPARE(text, u"Als Wettbewerbsquelle bei Laden A angelegt – der Preis kommt bei der nächsten Abfrage."_s);

    const std::vector<Quelle> quellen = fest->quellen_der_nummer(u"A-100"_s);
    // The own source plus three take-overs; the repeated hit adds a source of its own rather than
    // being merged.
    QCOMPARE(quellen.size(), std::size_t(4));
    for (const Quelle& q : quellen) {
      if (q.ganz(u"id"_s) == eigen) continue;
      // New sources carry the own article's name, not the title of the hit.
      QCOMPARE(q.text(u"bezeichnung"_s), u"Cola 1 l"_s);
      QCOMPARE(Datenbank::profil_von(q), u"Standard"_s);
      std::vector<Zeile> felder = fest->felder(q.ganz(u"id"_s).value_or(0));
      const bool mit_preisstelle = std::any_of(felder.begin(), felder.end(), [](const Zeile& f) {
        return f.text(u"name"_s) == u"Preis"_s && f.text(u"selektor"_s) == u".preis"_s;
      });
      QVERIFY(mit_preisstelle);
    }
    const auto entscheidungen = fest->match_entscheidungen(u"A-100"_s, u"laden-a.test"_s);
    // Three take-overs but two addresses: decisions are kept per address, so the repeat overwrote
    // its first one.
    QCOMPARE(entscheidungen.size(), std::size_t(2));
    for (const auto& [url, entscheidung] : entscheidungen) QCOMPARE(entscheidung, u"bestaetigt"_s);
    // The button's label is read at run time, without its menu arrow, so the message must name the
    // button as it is shown.
    QCOMPARE(fenster.meldung->text(), u"3 Wettbewerbsquellen angelegt. Mit „"_s +
                                          fenster.btn_alle->text().remove(u'▾').trimmed() +
                                          u"“ kommen die Preise herein."_s);

    _antworter->knopf(QMessageBox::Yes, Art::frage, u"Rückgängig"_s);
    fenster.schritt_zurueck();
    // From four sources back to one with a single undo, which shows that the three take-overs form
    // one step.
    QCOMPARE(fest->quellen_der_nummer(u"A-100"_s).size(), std::size_t(1));
    QVERIFY(fest->artikel(eigen));
  }

  // Nothing taken over leaves no undo step behind.
  void nichts_uebernommen_kein_schritt() {
    eingerichtet();
    _db.reset();
    Hauptfenster fenster(true);
    // Compared with the depth before the call, as building the window might itself have put steps
    // on the stack.
    const std::size_t vorher = fenster.schritte->stapel.size();
    wenn_offen<MarktSucheDialog>(&fenster, [](MarktSucheDialog* d) { d->reject(); });
    fenster.marktvergleich(u"Milch"_s);
    QCOMPARE(fenster.schritte->stapel.size(), vorher);
  }

  // ---- openers ----

  void startseite_data() {
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("begriff");  // empty: the window does not open
    QTest::newRow("Begriff") << u"  Energydrink 250ml "_s << u"Energydrink 250ml"_s;
    QTest::newRow("nur Leerzeichen") << u"   "_s << QString();
  }
  void startseite() {
    QFETCH(QString, eingabe);
    QFETCH(QString, begriff);
    eingerichtet();
    _db.reset();
    Hauptfenster fenster(true);
    // Found by object name; the null check guards the click further down.
    auto* knopf = fenster.findChild<QPushButton*>(u"start_suchen"_s);
    QVERIFY(knopf && knopf->isEnabled());
    QString gesehen;
    bool offen = false;
    wenn_offen<MarktSucheDialog>(&fenster, [&](MarktSucheDialog* d) {
      // True only if the dialog opened and was given no article, so one flag covers both.
      offen = !d->artikel;
      gesehen = d->suchfeld->text();
      d->reject();
    });
    fenster.start_begriff->setText(eingabe);
    // For a usable term this blocks until the lambda has closed the dialog, so the results are
    // ready on the next line.
    knopf->click();
    if (begriff.isEmpty()) {
      // Five ticks of the 20 ms timer, enough to notice a dialog that opens late.
      QTest::qWait(100);
      QVERIFY(!offen);
      QCOMPARE(fenster.meldung->text(),
               u"Bitte zuerst eintippen, wonach gesucht werden soll – eine Bezeichnung genügt."_s);
      return;
    }
    QVERIFY(offen);
    QCOMPARE(gesehen, begriff);
    // The closed dialog must not stay behind as a child of the window.
    QVERIFY(!fenster.findChild<MarktSucheDialog*>());
  }

  // Two marked sources: a free search, and the status line says so.
  void zwei_markiert() {
    eingerichtet();
    quelle_anlegen(*_db, u"1"_s, u"Cola"_s, u"https://www.laden-a.test/p/1"_s);
    quelle_anlegen(*_db, u"2"_s, u"Fanta"_s, u"https://www.laden-a.test/p/2"_s);
    _db.reset();
    Hauptfenster fenster(true);
    fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
    // Marks by check box, since selecting a row would hold just one at a time here.
    for (int z = 0; z < 2; ++z) fenster.tabelle->item(z, 0)->setCheckState(Qt::Checked);
    QCOMPARE(fenster._markierte_ids().size(), std::size_t(2));
    bool frei = false;
    wenn_offen<MarktSucheDialog>(&fenster, [&](MarktSucheDialog* d) {
      // An empty search field proves that neither of the two names was taken over as the term.
      frei = !d->artikel && d->suchfeld->text().isEmpty();
      d->reject();
    });
    QVERIFY(fenster.btn_marktvergleich->isEnabled());
    fenster.btn_marktvergleich->click();
    QVERIFY(frei);
    QCOMPARE(fenster.meldung->text(), u"Für den Vergleich mit den eigenen Angaben bitte genau einen Artikel auswählen – "
                                      u"ohne Auswahl wird frei gesucht."_s);
  }
};

// Supplies the program's entry point. The class has Q_OBJECT in a source file, so its moc output
// has to be included after it.
LU_WEBENGINE_TEST_MAIN(TestMarktsucheFenster)
#include "test_marktsuche_fenster.moc"

/*
 * Exercises the competitor search from its helper functions through the dialog to the main window,
 * with a local server playing the shop. The folder, the server and its pages are set up once,
 * while each test gets an empty store and a new database. A test that searches first stores the
 * shop's search template, then opens the dialog on a new article and starts the search, which goes
 * on in the event loop. It must therefore wait until the dialog's message kind or a button changes
 * before it reads the results. The last test closes its own database and lets the main window open
 * the store.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QScreen>
#include <QGuiApplication>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "abkuerzungen.h"
#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "rueckgaengig.h"
#include "sprache.h"
#include "suchen.h"

using namespace Qt::StringLiterals;
using Art = SuchDialog::Art;

namespace {

// The server's pages are registered under this host name, and the same text is the shop's key for
// templates, decisions and the shop list.
const QString LADEN = u"laden.test"_s;

// Waits without blocking, because page loads and timers need a running event loop. A condition
// that already holds returns at once, so callers must make sure an old state can't satisfy it.
bool warten_bis(const std::function<bool()>& bedingung, int ms = 20000) {
  if (bedingung()) return true;
  QEventLoop schleife;
  QTimer takt;
  QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
    if (bedingung()) schleife.quit();
  });
  // The loop is the context object, so the timeout is dropped with it when the condition comes
  // true earlier and can't reach a loop that is gone.
  QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
  takt.start(5);
  schleife.exec();
  // Asks once more instead of remembering which timer ended the loop; on a timeout this gives the
  // true last state.
  return bedingung();
}

// A cell may have no item; it then reads as empty text instead of dereferencing null.
QString zelle(const QTableWidget* tabelle, int zeile, int spalte) {
  const QTableWidgetItem* e = tabelle->item(zeile, spalte);
  return e ? e->text() : QString();
}

// Keeps the row order, so an index found in this list is also the table row. The tests use it to
// select rows and to look into _sichtbar.
QStringList titel_der_tabelle(const QTableWidget* tabelle) {
  QStringList titel;
  for (int z = 0; z < tabelle->rowCount(); ++z) titel << zelle(tabelle, z, SuchDialog::SP_TITEL);
  return titel;
}

}  // namespace

class TestSuchen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void wartezeiten_data();
  void wartezeiten();
  void aufbereiten_data();
  void aufbereiten();

  void begriffe_kreisen();
  void woerterbuch_aus_der_suche();
  void shop_ohne_vorlage();
  void suche_bewerten_ablehnen_uebernehmen();
  void produktseiten_pruefen();
  void unsicherer_treffer_data();
  void unsicherer_treffer();
  void hauptfenster_legt_quelle_an();

 private:
  qint64 artikel(Datenbank& db, const QString& ean = u"4001234567890"_s,
                 const QString& name = u"Pommes Frites Julienne 7mm 2,5kg"_s);
  std::unique_ptr<SuchDialog> dialog(qint64 id);
  void vorlage();

  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<Datenbank> _db;
};

void TestSuchen::initTestCase() {
  _daten = std::make_unique<TestDatenordner>();
  // The expected texts in these tests are German, so the language is fixed instead of following
  // the machine.
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  _server = std::make_unique<TestServer>();
  const QString html = u"text/html; charset=utf-8"_s;
  QVERIFY(_server->datei(u"/suche"_s, u"suchen/ergebnisse.html"_s, html, LADEN));
  // Three product addresses share one page. Which of them was opened can thus be told only by the
  // address, not by the content.
  QVERIFY(_server->datei(u"/p/pommes-1"_s, u"suchen/produkt.html"_s, html, LADEN));
  QVERIFY(_server->datei(u"/p/pommes-25"_s, u"suchen/produkt.html"_s, html, LADEN));
  QVERIFY(_server->datei(u"/p/puffer"_s, u"suchen/produkt.html"_s, html, LADEN));
  // Points the provider address at this machine, so no test reaches a real service.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestSuchen::init() {
  // The store is removed before the database opens, and this runs before each data row too, so
  // decisions, templates and articles don't carry over.
  QVERIFY(TestDatenordner::store_entfernen());
  _db = std::make_unique<Datenbank>();
  // A short wait keeps the tests quick. The helpers turn 200 into 800 ms for a hit list and 600 ms
  // for a product page.
  _db->einstellung_setzen(u"warte_ms"_s, u"200"_s);
}

// Closes the database so that the next init() can remove the store from under nothing open.
void TestSuchen::cleanup() { _db.reset(); }

void TestSuchen::cleanupTestCase() {
  programm::anbieter_url_setzen({});
  _server.reset();
}

// Each article gets the number P100, the shop eigen.test and a wait of 1500 ms. Later checks rely
// on all three: decisions are looked up by the number, the shop appears in the list, and the wait
// is inherited by a new source.
qint64 TestSuchen::artikel(Datenbank& db, const QString& ean, const QString& name) {
  Quellangaben angaben;
  angaben.eigene_nummer = u"P100"_s;
  angaben.bezeichnung = name;
  angaben.url = u"https://eigen.test/p/1"_s;
  angaben.ean = ean;
  angaben.warte_ms = 1500;
  return db.artikel_anlegen(angaben);
}

// Makes LADEN searchable: the address has {suche} where the term goes, and the selectors fit the
// cards of the result page. Without this call the shop has no search set up.
void TestSuchen::vorlage() {
  QVERIFY(_db->suchvorlage_speichern(LADEN, {{u"such_url"_s, _server->adresse(LADEN, u"/suche?q={suche}"_s)},
                                             {u"treffer_selektor"_s, u"div.produkt-kachel"_s},
                                             {u"titel_selektor"_s, u"h3.name"_s},
                                             {u"preis_selektor"_s, u"span.preis"_s},
                                             {u"link_selektor"_s, u"a"_s}}));
}

// The id must exist, as the article is dereferenced unchecked. The dialog keeps a plain pointer to
// the database; it is a local of the test and so is gone before cleanup() closes it.
std::unique_ptr<SuchDialog> TestSuchen::dialog(qint64 id) {
  auto dlg = std::make_unique<SuchDialog>(_db.get(), *_db->artikel(id));
  dlg->show();
  // Only a warning, because QVERIFY returns without a value and so doesn't fit a function that
  // returns the dialog.
  if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("dialog not exposed");
  return dlg;
}

// ---- pure helpers ----

void TestSuchen::wartezeiten_data() {
  QTest::addColumn<int>("warte_ms");
  QTest::addColumn<int>("liste");
  QTest::addColumn<int>("detail");
  // A short wait is raised to a minimum that differs by page kind: 200 gives 800 for the list and
  // 600 for a product page.
  QTest::newRow("short") << 200 << 800 << 600;
  QTest::newRow("middle") << 2500 << 2500 << 2500;
  // Only the product page has a ceiling here: 10000 stays for the list but is cut to 3000 for the
  // detail page.
  QTest::newRow("long") << 10000 << 10000 << 3000;
}

void TestSuchen::wartezeiten() {
  QFETCH(int, warte_ms);
  QFETCH(int, liste);
  QFETCH(int, detail);
  QCOMPARE(suchen::lese_wartezeit(warte_ms), liste);
  QCOMPARE(suchen::detail_wartezeit(warte_ms), detail);
}

void TestSuchen::aufbereiten_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("rohtext");
  QTest::addColumn<QString>("url_danach");
  QTest::addColumn<QString>("ean");
  QTest::addColumn<QString>("schluessel");
  QTest::newRow("https") << u"https://laden.test/p/1"_s << u"x"_s << u"https://laden.test/p/1"_s << u""_s
                         << u"https://laden.test/p/1"_s;
  // An address that isn't a web address is emptied, and the decision key then falls back to the
  // title, here "titel:Milch".
  QTest::newRow("script address") << u"javascript:alert(1)"_s << u""_s << u""_s << u""_s << u"titel:Milch"_s;
  QTest::newRow("file address") << u"file:///etc/passwd"_s << u""_s << u""_s << u""_s << u"titel:Milch"_s;
  QTest::newRow("relative") << u"/p/1"_s << u""_s << u""_s << u""_s << u"titel:Milch"_s;
  // The hit's own EAN field is empty, so the number is taken from the card's full text.
  QTest::newRow("ean from the card text") << u""_s << u"Milch EAN 4001234567890 1 l"_s << u""_s
                                          << u"4001234567890"_s << u"titel:Milch"_s;
}

void TestSuchen::aufbereiten() {
  QFETCH(QString, url);
  QFETCH(QString, rohtext);
  QFETCH(QString, url_danach);
  QFETCH(QString, ean);
  QFETCH(QString, schluessel);
  // The title has blanks around it on purpose: the expected key "titel:Milch" shows that they are
  // trimmed. The price arrives as text and must become the number 1.29.
  nlohmann::ordered_json roh{{"titel", " Milch "}, {"preis_text", "1,29 €"}, {"url", url.toStdString()},
                             {"ean", ""}, {"rohtext", rohtext.toStdString()}};
  const matcher::Treffer t = suchen::aufbereiten(roh);
  QCOMPARE(QString::fromStdString(t["url"].get<std::string>()), url_danach);
  QCOMPARE(QString::fromStdString(t["ean"].get<std::string>()), ean);
  QCOMPARE(t["preis"].get<double>(), 1.29);
  QCOMPARE(suchen::preistext(t), u"1,29 EUR"_s);
  QCOMPARE(suchen::entscheidungsschluessel(t), schluessel);
}

// ---- the dialog ----

void TestSuchen::begriffe_kreisen() {
  const qint64 id = artikel(*_db, u"1234567890123"_s, u"Bio Vollmilch frisch Weidemilch Glasflasche Hof"_s);
  // artikel() doesn't set the brand or the maker's number, so they are written directly. This must
  // come before dialog(), which reads the article from the database.
  _db->con.ausfuehren(u"UPDATE artikel SET marke = 'Hofgut', hersteller_nr = 'HV-100' WHERE id = ?"_s, {id});
  _db->con.commit();
  auto dlg = dialog(id);
  // Its first size is taller than a laptop's screen; it opens fitted.
  QVERIFY(dlg->frameGeometry().height() <= QGuiApplication::primaryScreen()->availableGeometry().height());
  QCOMPARE(dlg->_begriffe.size(), 5);
  const QString erster = dlg->begriff->text();
  QCOMPARE(erster, u"1234567890123"_s);
  // Five steps over five terms must lead back to the first one, so the step past the end wraps
  // round.
  for (int i = 0; i < 5; ++i) dlg->naechster_begriff();
  QCOMPARE(dlg->begriff->text(), erster);
  QCOMPARE(dlg->status->text(), u"Vorschlag 1 von 5"_s);
}

// "Abkürzungen …" opens the dictionary over the search with the article's name to try out;
// closed unchanged, the search terms stay as they were.
void TestSuchen::woerterbuch_aus_der_suche() {
  const qint64 id = artikel(*_db, QString(), u"TKK Erbsen fein"_s);
  auto dlg = dialog(id);
  const QStringList vorher = dlg->_begriffe;
  QString probe;
  QTimer schliesser;
  schliesser.setInterval(5);
  // The click below opens a modal dialog and doesn't return until that closes. The timer keeps
  // firing inside the modal loop, so it can read the trial text and close the dictionary from
  // there.
  QObject::connect(&schliesser, &QTimer::timeout, [&] {
    if (auto* woerterbuch = qobject_cast<AbkuerzungenDialog*>(QApplication::activeModalWidget())) {
      probe = woerterbuch->probe->text();
      woerterbuch->reject();
    }
  });
  schliesser.start();
  dlg->btn_woerterbuch->click();
  schliesser.stop();
  // If the dictionary had never opened, the trial text would still be empty and this would fail.
  QCOMPARE(probe, u"TKK Erbsen fein"_s);
  QCOMPARE(dlg->_begriffe, vorher);
}

// A shop known only from sources is listed with its suffix and cannot be searched.
void TestSuchen::shop_ohne_vorlage() {
  vorlage();
  auto dlg = dialog(artikel(*_db));
  // One shop comes from the article's source, eigen.test, and one from the stored template,
  // laden.test.
  QCOMPARE(dlg->shopwahl->count(), 2);
  QCOMPARE(dlg->domain(), u"eigen.test"_s);  // the article's own shop comes first
  QCOMPARE(dlg->shopwahl->currentText(), u"eigen.test  (Suche nicht eingerichtet)"_s);
  QVERIFY(!dlg->btn_suchen->isEnabled());
  QCOMPARE(dlg->meldeart, Art::warnung);
  // Looks up by the stored domain, not by the shown text, which can carry the suffix.
  dlg->shopwahl->setCurrentIndex(dlg->shopwahl->findData(LADEN));
  QCOMPARE(dlg->shopwahl->currentText(), LADEN);
  QVERIFY(dlg->btn_suchen->isEnabled());
}

// Over a loopback retailer: hits scored and listed; a rejection of an address-less hit hides
// only that one and lasts into the next search; a taken hit carries its address and price.
void TestSuchen::suche_bewerten_ablehnen_uebernehmen() {
  vorlage();
  auto dlg = dialog(artikel(*_db));
  dlg->shopwahl->setCurrentIndex(dlg->shopwahl->findData(LADEN));
  dlg->suchen();
  QVERIFY(dlg->_warte_auf_treffer);
  // The kind is neutral while the search runs and leaves that value when it ends, well or badly.
  // The next line then tells which.
  QVERIFY(warten_bis([&] { return dlg->meldeart != Art::neutral; }));
  QCOMPARE(dlg->meldeart, Art::gut);
  QCOMPARE(dlg->treffer.size(), std::size_t(6));
  QCOMPARE(dlg->tabelle->rowCount(), 6);
  QCOMPARE(zelle(dlg->tabelle, 0, SuchDialog::SP_TITEL), u"Pommes Frites Julienne 7 mm 2,5 kg"_s);
  QVERIFY(zelle(dlg->tabelle, 0, SuchDialog::SP_PUNKTE).toInt() >= 90);
  QCOMPARE(zelle(dlg->tabelle, 0, SuchDialog::SP_BEWERTUNG), u"sehr sicher"_s);
  QCOMPARE(zelle(dlg->tabelle, 0, SuchDialog::SP_PREIS), u"12,49 EUR"_s);
  QCOMPARE(zelle(dlg->tabelle, 0, SuchDialog::SP_INHALT), u"2,5 kg"_s);
  QVERIFY(dlg->status->text().startsWith(u"6 Treffer – der beste passt sehr gut ("_s));
  QVERIFY(dlg->btn_pruefen->isEnabled());
  // Shop texts stay plain text: the escaped markup of a title shows as written, and its
  // script address is no address.
  const QStringList titel = titel_der_tabelle(dlg->tabelle);
  const int fett = static_cast<int>(titel.indexOf(u"Pommes Frites <b>fett</b>"_s));
  QVERIFY(fett >= 0);
  // Rows of the table and entries of _sichtbar share their index as long as the table isn't filled
  // again.
  QCOMPARE(QString::fromStdString(dlg->_sichtbar[fett]["url"].get<std::string>()), QString());

  // Reject the address-less "Restposten": "Sonderposten", also without address, stays.
  const int rest = static_cast<int>(titel.indexOf(u"Pommes Frites Restposten"_s));
  QVERIFY(rest >= 0);
  dlg->tabelle->selectRow(rest);
  // Taking over and opening both need an address; rejecting doesn't.
  QVERIFY(!dlg->btn_uebernehmen->isEnabled());
  QVERIFY(!dlg->btn_oeffnen->isEnabled());
  QVERIFY(dlg->btn_ablehnen->isEnabled());
  // The decision is stored under "titel:Pommes Frites Restposten". An empty address as key would
  // be shared by all hits without one and would hide them together.
  dlg->treffer_ablehnen();
  QCOMPARE(dlg->tabelle->rowCount(), 5);
  QVERIFY(!titel_der_tabelle(dlg->tabelle).contains(u"Pommes Frites Restposten"_s));
  QVERIFY(titel_der_tabelle(dlg->tabelle).contains(u"Pommes Frites Sonderposten"_s));
  QVERIFY(titel_der_tabelle(dlg->tabelle).contains(u"Pommes Frites <b>fett</b>"_s));

  // The next search hides it again; ticked, it shows in the quiet colour.
  dlg->suchen();
  // This relies on suchen() setting the kind back to neutral before it returns; otherwise the wait
  // would end at once on the result of the first search.
  QVERIFY(warten_bis([&] { return dlg->meldeart != Art::neutral; }));
  QCOMPARE(dlg->tabelle->rowCount(), 5);
  // Ticking the box fills the table again from the hits already held, without another search.
  dlg->abgelehnte_zeigen->setChecked(true);
  QCOMPARE(dlg->tabelle->rowCount(), 6);
  const int wieder = static_cast<int>(titel_der_tabelle(dlg->tabelle).indexOf(u"Pommes Frites Restposten"_s));
  QCOMPARE(dlg->tabelle->item(wieder, SuchDialog::SP_PUNKTE)->foreground().color(), QColor(dlg->farben.schrift_leise));

  dlg->tabelle->selectRow(0);
  QVERIFY(dlg->btn_uebernehmen->isEnabled());
  // Accepts the dialog, leaves the hit in uebernommen and stores the confirmation under the hit's
  // address.
  dlg->treffer_uebernehmen();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QVERIFY(dlg->uebernommen);
  QCOMPARE(QString::fromStdString((*dlg->uebernommen)["url"].get<std::string>()),
           _server->adresse(LADEN, u"/p/pommes-25"_s));
  QCOMPARE((*dlg->uebernommen)["preis"].get<double>(), 12.49);
  QCOMPARE(QString::fromStdString((*dlg->uebernommen)["domain"].get<std::string>()), LADEN);
  const auto entscheidungen = _db->match_entscheidungen(u"P100"_s, LADEN);
  // at() throws when the key is missing, so a decision that was never stored fails the test too.
  QCOMPARE(entscheidungen.at(_server->adresse(LADEN, u"/p/pommes-25"_s)), u"bestaetigt"_s);
  QCOMPARE(entscheidungen.at(u"titel:Pommes Frites Restposten"_s), u"abgelehnt"_s);
  // Guards the fallback to the title: no decision may be kept under an empty key.
  QVERIFY(!entscheidungen.count(QString()));
}

// The product pages of the top hits are read for their EAN and the hits scored again.
void TestSuchen::produktseiten_pruefen() {
  vorlage();
  // Asks for the 1 kg pack under another EAN, so that the hit at /p/pommes-1 comes out best and
  // not the 2.5 kg one.
  auto dlg = dialog(artikel(*_db, u"4001234567883"_s, u"Pommes Frites Julienne 7mm 1kg"_s));
  dlg->shopwahl->setCurrentIndex(dlg->shopwahl->findData(LADEN));
  dlg->suchen();
  QVERIFY(warten_bis([&] { return dlg->meldeart != Art::neutral; }));
  dlg->top_treffer_pruefen();
  // Searching is locked while the pages are read, which also shows that the check has started.
  QVERIFY(!dlg->btn_suchen->isEnabled());
  // The button is enabled again only at the end, so it marks completion. The limit is longer
  // because each page has its own load and wait.
  QVERIFY(warten_bis([&] { return dlg->btn_pruefen->isEnabled(); }, 40000));
  QCOMPARE(dlg->meldeart, Art::gut);
  // Of the first four shown hits only the best has an address; the others are never opened.
  QVERIFY2(dlg->status->text().startsWith(u"1 EAN von den Produktseiten gelesen"_s), qPrintable(dlg->status->text()));
  // The mark must be on the opened hit and on no other; a hit without the mark counts as not
  // checked.
  for (const matcher::Treffer& t : dlg->treffer)
    QCOMPARE(t.value("geprueft", false), t["url"].get<std::string>().ends_with("/p/pommes-1"));
  // Counts the server's requests, so it would notice a page that was opened without leaving a mark
  // on its hit.
  QCOMPARE(_server->anzahl(u"/p/puffer"_s), 0);
  // Nothing left to check.
  dlg->top_treffer_pruefen();
  QCOMPARE(dlg->status->text(), u"Es gibt keine Treffer, die geprüft werden könnten."_s);
}

void TestSuchen::unsicherer_treffer_data() {
  QTest::addColumn<int>("punkte");
  QTest::addColumn<bool>("frage");
  // The limit lies between these rows: 44 points bring a question, 45 are taken without one.
  QTest::newRow("44 asks") << 44 << true;
  QTest::newRow("45 does not") << 45 << false;
}

void TestSuchen::unsicherer_treffer() {
  QFETCH(int, punkte);
  QFETCH(bool, frage);
  SkriptAntworter antworter;
  auto dlg = dialog(artikel(*_db));
  // Scores as the matcher gives them; only the points matter here.
  dlg->treffer = {matcher::Treffer{{"titel", "Etwas anderes"}, {"url", "https://laden.test/p/x"}, {"punkte", punkte},
                                   {"stufe", "prüfen"}, {"entscheidung", ""}}};
  // The hit was put in by hand, so the table has to be filled before it can be taken over.
  dlg->_tabelle_fuellen();
  // The answer is queued beforehand because the question appears inside treffer_uebernehmen(). For
  // 45 points nothing is queued.
  if (frage) antworter.knopf(QMessageBox::No, rueckfrage::Art::frage, u"Unsicherer Treffer"_s);
  dlg->treffer_uebernehmen();
  QVERIFY(antworter.alles_beantwortet());
  // At 44 the answer is No, so nothing may be taken; at 45 the hit is there without any question.
  QCOMPARE(dlg->uebernommen.has_value(), !frage);
  if (frage)
    QCOMPARE(antworter.anfragen().at(0).text,
             u"Dieser Treffer erreicht nur 44 Punkte (prüfen).\n\nEtwas anderes\n\nTrotzdem als Wettbewerbsquelle übernehmen?"_s);
}

// The main window makes the taken hit a new source of the same own number in one undo step.
void TestSuchen::hauptfenster_legt_quelle_an() {
  const qint64 id = artikel(*_db);
  // This is the shop's field template, not the search template of vorlage(). The new source gets
  // its price field from it.
  _db->vorlage_speichern(LADEN, {Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}});
  // The test's own connection is closed before the main window opens the same store.
  _db.reset();
  auto f = std::make_unique<Hauptfenster>(true);
  // The single view gives a source its own row, so the loop below can find the article by its id.
  f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"einzeln"_s));
  f->artikel_suchen();
  QCOMPARE(f->meldung->text(), u"Bitte einen Artikel markieren, der beim Wettbewerber gesucht werden soll."_s);
  // Finds the row by its stored id, since its position depends on the sorting; cells without an
  // item are skipped.
  for (int z = 0; z < f->tabelle->rowCount(); ++z)
    if (const QTableWidgetItem* e = f->tabelle->item(z, 0); e && e->data(liste::ROLLE_ID).toLongLong() == id)
      f->tabelle->item(z, 0)->setCheckState(Qt::Checked);
  bool gesehen = false;
  // The window passes its dialogs to this function and takes the returned code as the result. It
  // plays the user: the search dialog gets a hit and is accepted, anything else is rejected.
  f->_dialog_tuer = [&](QDialog& d) {
    auto* suche = qobject_cast<SuchDialog*>(&d);
    if (!suche) return int(QDialog::Rejected);
    gesehen = true;
    // Has the fields the window needs from a real hit, including the domain that names the shop.
    suche->uebernommen = nlohmann::ordered_json{{"url", "https://laden.test/p/pommes-25"},
                                                {"titel", "Pommes Frites Julienne 7 mm 2,5 kg"},
                                                {"punkte", 96}, {"domain", "laden.test"}, {"preis", 12.49}};
    return int(QDialog::Accepted);
  };
  f->artikel_suchen();
  QVERIFY(gesehen);
  const std::vector<Quelle> quellen = f->db->quellen_der_nummer(u"P100"_s);
  QCOMPARE(quellen.size(), std::size_t(2));
  const Quelle& neu = quellen.back();
  QCOMPARE(neu.text(u"url"_s), u"https://laden.test/p/pommes-25"_s);
  // The hit above has no EAN and no wait. Both values come from the source the search started
  // from.
  QCOMPARE(neu.text(u"ean"_s), u"4001234567890"_s);
  QCOMPARE(neu.ganz(u"warte_ms"_s), std::optional<qint64>(1500));
  QCOMPARE(f->db->felder(neu.ganz(u"id"_s).value()).front().text(u"selektor"_s), u".preis"_s);
  QCOMPARE(f->meldung->text(),
           u"Quelle bei laden.test angelegt – Felder aus der Händler-Vorlage übernommen. Mit „Auswahl abfragen“ prüfen."_s);
  // Creating the source and its fields must be one step, so that a single undo removes everything
  // again.
  QCOMPARE(f->schritte->stapel.size(), std::size_t(1));
  QCOMPARE(f->schritte->zuruecknehmen(), u"Treffer für P100 übernommen"_s);
  QCOMPARE(f->db->quellen_der_nummer(u"P100"_s).size(), std::size_t(1));
}

LU_WEBENGINE_TEST_MAIN(TestSuchen)

#include "test_suchen.moc"

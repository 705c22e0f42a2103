/*
 * Runs the market profile dialog, its HTML summary and its hints against a real store, with
 * message boxes and text prompts answered from a script. Profiles and sources are put into the
 * store first; the dialog then reads them, and the tests check its table, buttons, status line and
 * retailer choice. Where browser profiles take part, the folder mapping must be handed from the
 * store to the browser layer before a profile is requested, and again after profiles change. The
 * deletion test adds a local web server to see whether a login cookie survives.
 */
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QNetworkCookie>
#include <QTableWidget>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <atomic>
#include <memory>

#include "browser.h"
#include "db.h"
#include "maerkte.h"
#include "shopfenster.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

class TestMaerkte : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _daten;
  // Declared after the folder, so it is destroyed first; cleanup keeps the same order.
  std::unique_ptr<Datenbank> _db;

  // Stores a source under the given profile and returns its id. Only the address and the profile
  // matter to the tests.
  qint64 quelle(const QString& url, const QString& profil) {
    Quellangaben angaben;
    // Counting up before use gives N1, N2 and so on. Qt Test uses one object for all tests, so the
    // count runs on from test to test and no number comes twice.
    angaben.eigene_nummer = u"N"_s + QString::number(++_nummer);
    angaben.url = url;
    angaben.browserprofil = profil;
    return _db->artikel_anlegen(angaben);
  }
  int _nummer = 0;
  // Searches the first column for the profile name, because the tests do not rely on the order of
  // the rows. The result is -1 when no row has that name.
  static int zeile_von(const ProfileDialog& dialog, const QString& name) {
    for (int i = 0; i < dialog.tabelle->rowCount(); ++i)
      if (dialog.tabelle->item(i, 0)->text() == name) return i;
    return -1;
  }

 private slots:
  void init() {
    _daten = std::make_unique<TestDatenordner>();
    // The store is opened without a path here, so the test folder has to be in place before it.
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    _db.reset();
    _daten.reset();
  }

  // The table's cells, the buttons per profile and the retailer preselection.
  void tabelle_und_auswahl() {
    QVERIFY(_db->profil_anlegen(u"Kaufhaus Nord"_s).first);
    QVERIFY(_db->profil_anlegen(u"Leer"_s).first);
    QVERIFY(_db->profil_anlegen(u"Eins"_s).first);
    _db->haendler_setzen(u"kaufhaus.test"_s, u"Kaufhaus"_s);
    // Six sources at six different shops under one profile: the article cell then reads 6, and the
    // shop cell names four of them and sums up the rest as "(+2)".
    for (const char* shop : {"a", "b", "c", "d", "e", "f"})
      quelle(u"https://www."_s + QLatin1String(shop) + u".test/p"_s, u"Kaufhaus Nord"_s);
    quelle(u"https://www.einzig.test/p"_s, u"Eins"_s);
    ProfileDialog dialog(_db.get());
    QCOMPARE(dialog.tabelle->item(0, 0)->text(), u"Standard"_s);
    const int nord = zeile_von(dialog, u"Kaufhaus Nord"_s);
    QCOMPARE(dialog.tabelle->item(nord, maerkte::SPALTE_ARTIKEL)->text(), u"6"_s);
    QCOMPARE(dialog.tabelle->item(nord, maerkte::SPALTE_SHOPS)->text(), u"a.test, b.test, c.test, d.test … (+2)"_s);
    // A profile without sources shows dashes instead of a zero or an empty cell.
    const int leer = zeile_von(dialog, u"Leer"_s);
    QCOMPARE(dialog.tabelle->item(leer, maerkte::SPALTE_ARTIKEL)->text(), u"—"_s);
    QCOMPARE(dialog.tabelle->item(leer, maerkte::SPALTE_SHOPS)->text(), u"—"_s);
    QCOMPARE(dialog.tabelle->item(leer, maerkte::SPALTE_ANMELDUNG)->text(), u"noch nicht"_s);

    // "Standard" opens and takes a note, but keeps its name.
    QCOMPARE(dialog.gewaehltes_profil(), u"Standard"_s);
    QVERIFY(dialog.btn_oeffnen->isEnabled() && dialog.btn_notiz->isEnabled());
    QVERIFY(!dialog.btn_umbenennen->isEnabled() && !dialog.btn_loeschen->isEnabled());
    // Sources at many shops do not decide, the name does; one shop decides; a bare name leaves the placeholder.
    QVERIFY(dialog.profil_waehlen(u"Kaufhaus Nord"_s));
    QVERIFY(dialog.btn_umbenennen->isEnabled() && dialog.btn_loeschen->isEnabled());
    // None of the six shops stands out, so the name decides: "Kaufhaus Nord" leads to the retailer
    // stored as "Kaufhaus".
    QCOMPARE(dialog.haendlerwahl->currentData().toString(), u"kaufhaus.test"_s);
    QVERIFY(!dialog.inhalt->text().contains(u"Artikel bei"_s) || dialog.inhalt->text().contains(u"6 Artikel bei"_s));
    QVERIFY(dialog.profil_waehlen(u"Eins"_s));
    QCOMPARE(dialog.haendlerwahl->currentData().toString(), u"einzig.test"_s);
    QVERIFY(dialog.profil_waehlen(u"Leer"_s));
    // Entry 0 is the placeholder. Neither a source nor the name "Leer" points to a retailer, so
    // nothing may be preselected.
    QCOMPARE(dialog.haendlerwahl->currentIndex(), 0);
    QVERIFY(!dialog.inhalt->text().contains(u"Artikel bei"_s));
    // The choice offers the catalogue's retailers without any source there, and the shops of the sources.
    QVERIFY(dialog.haendlerwahl->findText(u"REWE  ·  rewe.de"_s) > 0);
    // findText returns -1 for a missing entry, and 0 is the placeholder, so only a value above 0
    // means a real retailer.
    QVERIFY(dialog.haendlerwahl->findText(u"a.test  ·  a.test"_s) > 0);
    QVERIFY(dialog.status->text().startsWith(u"Für „Leer“ ist noch keine Anmeldung hinterlegt."_s));
  }

  // Hints about a market without a login send the user to buttons by their real captions and
  // to the retailer choice where it is: beside the open button, not above it.
  void hinweise_nennen_knoepfe() {
    QVERIFY(_db->profil_anlegen(u"Leer"_s).first);
    browser::ordnerzuordnung_setzen(_db->profilordner_zuordnung());
    ProfileDialog dialog(_db.get());
    QVERIFY(dialog.profil_waehlen(u"Leer"_s));
    // The caption is read from the button itself, so the hint has to follow when the button is
    // renamed.
    const QString oeffnen = u"„"_s + dialog.btn_oeffnen->text() + u"“"_s;
    QVERIFY2(dialog.status->text().contains(oeffnen) && !dialog.status->text().contains(u"oben"_s),
             qPrintable(dialog.status->text()));
    // This label holds HTML, so the caption has to be looked for in its escaped form.
    QVERIFY2(dialog.inhalt->text().contains(oeffnen.toHtmlEscaped()), qPrintable(dialog.inhalt->text()));

    ShopFenster fenster(nullptr, QString(), _db.get(), u"Leer"_s);
    const QString pruefen = u"„"_s + fenster.btn_pruefen->text() + u"“"_s;
    QVERIFY2(fenster.profilinfo->text().contains(pruefen), qPrintable(fenster.profilinfo->text()));
  }

  // Data in the content is escaped, long host lists are cut.
  void inhalt() {
    Profilstand stand;
    stand.eingerichtet = true;
    stand.groesse = u"4 KB"_s;
    // Ten shops are too many for the summary: s0 to s7 are listed, and s8 and s9 become "… und 2
    // weitere". The tag in each name shows whether shop names are escaped.
    for (int i = 0; i < 10; ++i) stand.shops.push_back({u"<b>s"_s + QString::number(i) + u".test"_s, 3});
    const QString html = maerkte::inhalt_html(stand, 0, {});
    QVERIFY(html.contains(u"&lt;b&gt;s7.test"_s));
    QVERIFY(!html.contains(u"s8.test"_s));
    QVERIFY(html.contains(u"… und 2 weitere"_s));
    QVERIFY(html.endsWith(u"belegt 4 KB"_s));
  }

  // Create, refuse a taken name, rename with the sources, annotate.
  void anlegen_umbenennen_notiz() {
    const qint64 a = quelle(u"https://www.laden.test/p"_s, u"Standard"_s);
    ProfileDialog dialog(_db.get());
    // The answers are used up in the order in which they are queued, each with the kind of
    // question and mostly also the title it is meant for. A dialog step that asks something else
    // or in another order does not fit the script.
    SkriptAntworter antworter;
    antworter.text(u"  Markt Süd "_s, Art::text, u"Neuen Markt anlegen"_s)
        .text(u"Markt Süd"_s, Art::text, u"Neuen Markt anlegen"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Nicht angelegt"_s);
    dialog.neues_profil();
    QVERIFY(dialog.geaendert);
    QCOMPARE(dialog.gewaehltes_profil(), u"Markt Süd"_s);
    QVERIFY2(dialog.status->text().startsWith(u"Profil „Markt Süd“ angelegt. Jetzt „"_s + dialog.btn_oeffnen->text() +
                                              u"“ drücken"_s),
             qPrintable(dialog.status->text()));
    // The second attempt enters the name that the first one stored without its outer blanks, so it
    // collides and only the notice follows. The table keeps its two rows, "Standard" and "Markt
    // Süd".
    dialog.neues_profil();
    QCOMPARE(antworter.anfragen().last().text, u"Ein Profil namens „Markt Süd“ gibt es bereits."_s);
    QCOMPARE(dialog.tabelle->rowCount(), 2);

    QVERIFY(_db->artikel_profil_setzen({a}, u"Markt Süd"_s) == 1);
    // Two rename attempts are queued: "Standard" is refused with a notice, "Markt West" goes
    // through. The note is entered with outer blanks and must appear without them.
    antworter.text(u"Standard"_s, Art::text, u"Umbenennen"_s)
        .knopf(QMessageBox::Ok, Art::information, u"Name nicht möglich"_s)
        .text(u"Markt West"_s, Art::text, u"Umbenennen"_s)
        .text(u" Kundennr. 42 "_s, Art::text, u"Notiz"_s);
    dialog.umbenennen();
    QCOMPARE(antworter.anfragen().last().text, u"Der Name ist leer oder schon vergeben."_s);
    dialog.umbenennen();
    QCOMPARE(dialog.status->text(), u"Heißt jetzt „Markt West“. Die Anmeldung bleibt erhalten."_s);
    // The source was moved to "Markt Süd" above; it has to follow the profile to its new name.
    QCOMPARE(Datenbank::profil_von(*_db->artikel(a)), u"Markt West"_s);
    dialog.notiz_aendern();
    QCOMPARE(dialog.tabelle->item(zeile_von(dialog, u"Markt West"_s), maerkte::SPALTE_NOTIZ)->text(), u"Kundennr. 42"_s);
    QVERIFY(antworter.alles_beantwortet());
  }

  // Deleting asks with the number of sources, moves them to "Standard" and removes the folder,
  // so a new profile of the same name starts without the old login.
  void loeschen() {
    QVERIFY(_db->profil_anlegen(u"Nord"_s).first);
    // The folder name is noted now, because the profile's entry is gone after the deletion and the
    // new "Nord" is compared with it later.
    const QString ordner = _db->profil_ordner(u"Nord"_s);
    const QString pfad = QDir(db::data_dir()).filePath(ordner);
    QVERIFY(QDir().mkpath(pfad));
    QFile cookies(pfad + u"/Cookies"_s);
    QVERIFY(cookies.open(QIODevice::WriteOnly));
    cookies.close();
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(quelle(u"https://www.laden.test/p"_s + QString::number(i), u"Nord"_s));
    // The browser layer takes the folder from this mapping, so it must be set before the profile
    // is opened.
    browser::ordnerzuordnung_setzen(_db->profilordner_zuordnung());
    QWebEngineProfile* offen = browser::profil(u"Nord"_s);
    TestServer server;
    // Counts requests that bring the session cookie along. It is atomic so that the handler may
    // run on another thread than the test.
    std::atomic<int> mit_cookie = 0;
    server.route(u"/"_s, [&](const TestServer::Anfrage& anfrage) {
      for (const auto& [name, wert] : anfrage.kopfzeilen)
        if (name.compare(u"Cookie"_s, Qt::CaseInsensitive) == 0 && wert.contains(u"sitzung=geheim"_s)) ++mit_cookie;
      // Every reply sets the cookie, but a visit can only send it back if the profile already held
      // it. The first visit therefore leaves the count at 0.
      return TestServer::Antwort(200, {{u"Content-Type"_s, u"text/plain"_s}, {u"Set-Cookie"_s, u"sitzung=geheim; Path=/"_s}},
                                 "ok");
    });
    QVERIFY(browser::html_via_profil(server.adresse(u"laden.test"_s, u"/"_s), u"Nord"_s).contains(u"ok"_s));
    // The cookie reaches the profile's cookie store asynchronously. Without this wait, the empty
    // list checked after the deletion could simply mean that it had never arrived.
    QTRY_VERIFY(!browser::cookies_fuer(u"laden.test"_s, u"Nord"_s).empty());
    ProfileDialog dialog(_db.get());
    QVERIFY(dialog.profil_waehlen(u"Nord"_s));
    SkriptAntworter antworter;
    // The first question is declined and the second accepted, so the same command is seen once
    // without and once with effect.
    antworter.knopf(QMessageBox::No, Art::frage, u"Eintrag löschen"_s).knopf(QMessageBox::Yes, Art::frage);
    dialog.loeschen();
    QVERIFY(!dialog.geaendert);
    QCOMPARE(dialog.tabelle->rowCount(), 2);
    QCOMPARE(antworter.anfragen().first().text,
             u"„Nord“ löschen?\n\n3 Artikel laufen danach über „Standard“ und werden im dortigen Zustand "
             u"abgefragt.\n\nDie hinterlegte Anmeldung geht dabei verloren."_s);
    dialog.loeschen();
    QVERIFY(dialog.geaendert);
    QCOMPARE(dialog.tabelle->rowCount(), 1);
    QCOMPARE(dialog.status->text(), u"Profil gelöscht. 3 Artikel laufen jetzt über „Standard“."_s);
    for (qint64 id : ids) QCOMPARE(Datenbank::profil_von(*_db->artikel(id)), u"Standard"_s);
    // The engine holds the open profile's files, so the folder may wait for the next start.
    QVERIFY(!QFileInfo::exists(pfad) || _db->einstellung(u"profilordner_entfernen"_s).contains(ordner));
    QVERIFY(_db->profil_anlegen(u"Nord"_s).first);
    // A reused folder name would hand the old files to the new market, above all while their
    // removal is still pending.
    QVERIFY(_db->profil_ordner(u"Nord"_s) != ordner);
    // The engine still holds the old profile open in this session; the new market gets its own.
    browser::ordnerzuordnung_setzen(_db->profilordner_zuordnung());
    QWebEngineProfile* neu = browser::profil(u"Nord"_s);
    // Both pointers are compared while the old profile is still open, so a cached profile under
    // the same name would show up here.
    QVERIFY(neu && neu != offen);
    QVERIFY(neu->storageName() != offen->storageName());
    QCOMPARE(neu->persistentStoragePath(), QDir(db::data_dir()).filePath(_db->profil_ordner(u"Nord"_s)));
    QVERIFY(browser::cookies_fuer(u"laden.test"_s, u"Nord"_s).empty());
    // The same address is visited again through the new profile. Had the old cookie come along,
    // the server would have counted it.
    QVERIFY(browser::html_via_profil(server.adresse(u"laden.test"_s, u"/"_s), u"Nord"_s).contains(u"ok"_s));
    QCOMPARE(mit_cookie.load(), 0);  // the old login never travels
    QVERIFY(antworter.alles_beantwortet());
  }

  // The open button hands profile and start address to the shop opener.
  void haendler_oeffnen() {
    QVERIFY(_db->profil_anlegen(u"Nord"_s).first);
    quelle(u"https://www.laden.test/p/7"_s, u"Nord"_s);
    QStringList aufrufe;
    // The callback stands in for the shop opener and notes "profile|start address", so no window
    // opens.
    ProfileDialog dialog(_db.get(), nullptr, {},
                         [&](const QString& profil, const QString& start) { aufrufe << profil + u'|' + start; });
    QVERIFY(dialog.profil_waehlen(u"Nord"_s));
    dialog.haendler_oeffnen();
    QVERIFY(dialog.profil_waehlen(u"Standard"_s));
    // The placeholder gives no address, so the dialog answers with a hint and must not call the
    // opener; the final list therefore has two entries, not three.
    dialog.haendlerwahl->setCurrentIndex(0);
    dialog.haendler_oeffnen();
    QCOMPARE(dialog.status->text(), u"Bitte zuerst neben dem Knopf einen Händler auswählen."_s);
    _db->haendler_setzen(u"ohne.test"_s, u"Ohne"_s);
    // The retailer was stored after the dialog had filled its choice, so the choice is emptied and
    // filled again.
    dialog.haendlerwahl->clear();
    shopfenster::haendlerwahl_fuellen(dialog.haendlerwahl, shopfenster::haendlerwahl(_db.get()));
    dialog.haendlerwahl->setCurrentIndex(shopfenster::index_von(dialog.haendlerwahl, u"ohne.test"_s));
    dialog.haendler_oeffnen();
    QCOMPARE(aufrufe, (QStringList{u"Nord|https://www.laden.test/p/7"_s, u"Standard|https://www.ohne.test/"_s}));
  }
};

LU_WEBENGINE_TEST_MAIN(TestMaerkte)
#include "test_maerkte.moc"

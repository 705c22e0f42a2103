// The retail side in English: the market comparison, the wizard, the markets dialog, the
// template manager and the take-over's status line show English texts, built ones included;
// retailer names stay as they are. Windows are offscreen; LU_BILDER names a folder for
// screenshots at 1366 × 768.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

#include "db.h"
#include "haendler.h"
#include "maerkte.h"
#include "mainwindow.h"
#include "markt_onboarding.h"
#include "marktsuche.h"
#include "programm.h"
#include "sprache.h"
#include "vorlagen.h"
#include "vorlagenlauf.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// Does nothing unless LU_BILDER is set, so normal runs neither resize nor show the window here. A
// window that is not exposed in time gives no picture but does not fail the test.
void bild(QWidget& fenster, const QString& name) {
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  if (ziel.isEmpty()) return;
  fenster.resize(1366, 768);
  fenster.show();
  if (QTest::qWaitForWindowExposed(&fenster)) fenster.grab().save(QDir(ziel).filePath(name + u".png"_s));
}

qint64 quelle(Datenbank& db, const QString& nummer, const QString& url) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Whole milk 1 l"_s;
  angaben.url = url;
  return db.artikel_anlegen(angaben);
}

}  // namespace

class TestHandelEnglisch : public QObject {
  Q_OBJECT

 private:
  // One data folder serves all tests of the class; init() removes the store before each of them,
  // so no test sees another's rows.
  std::unique_ptr<TestDatenordner> _ordner;

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
    sprache::waehlen(u"en"_s);
    // Without a loaded catalogue the windows could not show English texts; failing here stops the
    // whole run early with a clear cause.
    QVERIFY(sprache::katalog().size() > 100);
  }
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  }
  void cleanup() { programm::anbieter_url_setzen({}); }

  // The wizard and the comparison name the countries alike, and the wholesale mark and the
  // other country are English.
  void laender_und_grosshandel() {
    Datenbank db;
    MarktOnboarding wizard(&db);
    QStringList im_wizard;
    for (int i = 0; i < wizard.land_wahl()->count(); ++i) im_wizard << wizard.land_wahl()->itemText(i);
    QCOMPARE(im_wizard, (QStringList{u"Germany"_s, u"Austria"_s, u"Switzerland"_s, u"Other country"_s}));
    QString metro;
    for (const auto& [domain, kasten] : wizard.vorschlaege())
      if (domain == u"metro.de"_s) metro = kasten->text();
    QCOMPARE(metro, u"Metro   (wholesale)"_s);
    // Accepting the wizard completes the set-up before the comparison is built on the same
    // database. If metro.de were not listed there, gelistet would stay null and the check would
    // fail.
    wizard.annehmen_knopf()->click();

    MarktSucheDialog vergleich(&db);
    QCOMPARE(vergleich.land_box->itemText(0), im_wizard.front());
    QCOMPARE(vergleich._land_name(u"DE"_s), u"Germany"_s);
    QString gelistet;
    for (const auto& [domain, kreuz] : vergleich.kreuze)
      if (domain == u"metro.de"_s) gelistet = kreuz->text();
    QCOMPARE(gelistet, u"Metro   (wholesale)"_s);
    bild(vergleich, u"marktvergleich_en"_s);
    vergleich.reject();
  }

  // Country names are those of the language of the moment, not of the first window that
  // showed them.
  void laendernamen_folgen_der_sprache() {
    // A failed check returns early from the test; the guard switches back to English even then, so
    // that later tests do not run in German.
    const auto zurueck = qScopeGuard([] { sprache::waehlen(u"en"_s); });
    Datenbank db;
    haendler::onboarding_abschliessen(db, u"DE"_s, u"food"_s, {});
    // Both passes use one database and fresh windows, and only the language changes. Names kept
    // from the first pass would show “Deutschland” again in the second.
    for (const auto& [code, deutschland] : {std::pair{u"de"_s, u"Deutschland"_s}, std::pair{u"en"_s, u"Germany"_s}}) {
      sprache::waehlen(code);
      MarktOnboarding wizard(&db);
      QCOMPARE(wizard.land_wahl()->itemText(0), deutschland);
      MarktSucheDialog vergleich(&db);
      QCOMPARE(vergleich.land_box->itemText(0), deutschland);
      vergleich.reject();
    }
  }

  // The markets dialog's note of "Standard" is the program's own text: English.
  void maerkte_notiz() {
    Datenbank db;
    ProfileDialog dialog(&db);
    QCOMPARE(dialog.tabelle->item(0, maerkte::SPALTE_NOTIZ)->text(), u"Original logins and market choice"_s);
    bild(dialog, u"maerkte_en"_s);
  }

  // The template manager's status, its start question's buttons and the run summary.
  void vorlagen_texte() {
    {
      // The inner block closes this database again before the dialog works on a new one, so the
      // dialog sees only what was stored.
      Datenbank db;
      quelle(db, u"1"_s, u"https://www.laden.test/p/1"_s);
      quelle(db, u"2"_s, u"https://www.laden.test/p/2"_s);
      db.variante_speichern(u"laden.test"_s, u"Single price"_s,
                            {Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}});
    }
    Datenbank db;
    VorlagenDialog dialog(&db);
    QVERIFY(dialog.shop_waehlen(u"laden.test"_s));
    QCOMPARE(dialog.status->text(),
             u"laden.test: 2 articles, 2 of them not yet checked successfully. 1 template stored."_s);
    SkriptAntworter antworter;
    // The answer has to be queued before the call below, which asks its question while running;
    // alles_beantwortet() then confirms that it was used.
    antworter.index(2, Art::frage);
    dialog.pruefend_uebertragen();
    QVERIFY(antworter.alles_beantwortet());
    const rueckfrage::Anfrage& frage = antworter.anfragen().first();
    QCOMPARE(frage.knoepfe.mid(0, 2), (QStringList{u"Only the 2 not yet checked successfully"_s, u"All 2 articles"_s}));
    QVERIFY2(frage.text.startsWith(u"Open the article pages of laden.test and find the matching template."_s),
             qPrintable(frage.text));

    // A consistent run: 2 checked = 1 assigned + 1 without a template. The abort flag adds the
    // closing “(aborted)”.
    Laufbilanz bilanz;
    bilanz.geprueft = 2;
    bilanz.zugeordnet = 1;
    bilanz.je_variante = {{u"Single price"_s, 1}};
    bilanz.ohne_treffer = 1;
    bilanz.abgebrochen = true;
    QCOMPARE(vorlagen::bilanztext(bilanz),
             u"Price location template recognised for 1 of 2 articles: 1× „Single price“ · 1 without a matching "
             u"template (aborted)"_s);
    bild(dialog, u"vorlagen_en"_s);
  }

  // The take-over's status line after the comparison closes, and its undo step as the button
  // names it.
  void uebernahme_statuszeile() {
    {
      Datenbank db;
      haendler::onboarding_abschliessen(db, u"DE"_s, u"food"_s, {});
    }
    Hauptfenster fenster(true);
    QTimer wache;
    // marktvergleich() below does not return while its dialog is open, so the timer works the
    // dialog from inside that modal loop. It polls until the active modal window is the comparison
    // and stops itself first, since the steps after it could let it fire again.
    QObject::connect(&wache, &QTimer::timeout, [&] {
      auto* offen = qobject_cast<MarktSucheDialog*>(QApplication::activeModalWidget());
      if (!offen) return;
      wache.stop();
      Markttreffer hit;
      hit.shop = u"laden.test"_s;
      hit.titel = u"Whole milk 1 l"_s;
      hit.url = u"https://www.laden.test/p/9"_s;
      hit.preis = 1.09;
      offen->treffer = {hit};
      // The hit is put in directly, without a search, so the table has to be refilled before its
      // row can be selected.
      offen->_tabelle_fuellen();
      offen->tabelle->selectRow(0);
      SkriptAntworter antworter;
      antworter.text(u"A-1"_s, Art::text);
      offen->uebernehmen();
      // Ends the modal loop; otherwise marktvergleich() would not return and the checks after it
      // would not run.
      offen->reject();
    });
    wache.start(10);
    fenster.marktvergleich(u"Whole milk"_s);
    QCOMPARE(fenster.meldung->text(), u"1 competitor source created. “Update prices” brings in the prices."_s);
    QCOMPARE(fenster.btn_zurueck->toolTip(), u"Undo: Market comparison: hits taken over (Ctrl+Z)"_s);
    // The step itself keeps the German description while the tooltip above shows it translated, so
    // the stored text does not depend on the language.
    QCOMPARE(fenster.schritte->naechste_beschreibung(), u"Marktvergleich: Treffer übernommen"_s);
  }
};

LU_WEBENGINE_TEST_MAIN(TestHandelEnglisch)
#include "test_handel_englisch.moc"

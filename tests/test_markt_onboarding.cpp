/*
 * Drives the retailer setup dialog through its own widgets and checks what it leaves in the
 * database: search templates, declined suggestions, country, area and the mark that setup is done.
 * A test builds a MarktOnboarding on _db, changes ticks or choices and ends it by accepting,
 * skipping or closing, which store different things. Where the dialog asks for an own retailer, a
 * SkriptAntworter must hold the answers before eigener_haendler is called. Tests and data rows
 * start from a fresh folder and database.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "db.h"
#include "haendler.h"
#include "markt_onboarding.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

class TestMarktOnboarding : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  QStringList gespeichert() {
    QStringList domains;
    for (const Zeile& z : _db->suchvorlagen()) domains << z.text(u"domain"_s);
    return domains;
  }
  // Looks just at the suggestion map. zeilentexte instead finds the checkboxes in the widget tree,
  // so it also sees the rows of own retailers.
  static QStringList angehakt(const MarktOnboarding& d) {
    QStringList domains;
    for (const auto& [domain, kasten] : d.vorschlaege())
      if (kasten->isChecked()) domains << domain;
    return domains;
  }
  static QStringList zeilentexte(const MarktOnboarding& d) {
    QStringList texte;
    for (QCheckBox* kasten : d.findChildren<QCheckBox*>()) texte << kasten->text();
    return texte;
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  // The database goes before the folder, the reverse of init, so that it is released while the
  // folder still exists. Qt Test calls this after a failed test too.
  void cleanup() {
    _db.reset();
    _ordner.reset();
  }

  void de_food_nur_metro() {
    MarktOnboarding dialog(_db.get());
    QCOMPARE(dialog.gewaehltes_land(), u"DE"_s);
    QCOMPARE(dialog.gewaehlter_bereich(), u"food"_s);
    QVERIFY(dialog.land_wahl()->isEnabled());
    QCOMPARE(dialog.vorschlaege().size(), std::size_t(17));
    QVERIFY(zeilentexte(dialog).contains(u"Metro   (Großhandel)"_s));
    QVERIFY(dialog.vorschlaege().at(u"hit.de"_s)->toolTip().contains(u"Cookie-Hinweis"_s));
    // The dialog is not shown in this test, so isVisible would be false for any of its children.
    // isHidden tells whether the label itself was hidden.
    QVERIFY(dialog.hinweis()->isHidden());

    dialog.alle_setzen(false);
    dialog.vorschlaege().at(u"metro.de"_s)->setChecked(true);
    dialog.annehmen_knopf()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QCOMPARE(gespeichert(), QStringList{u"metro.de"_s});
    const QStringList abgelehnt = _db->einstellung(u"markt_abgelehnt"_s).split(u',');
    // 17 suggestions less the accepted metro.de leave 16 declined, stored as one comma-separated
    // setting.
    QCOMPARE(abgelehnt.size(), 16);
    for (const Haendler& h : haendler::vorschlag(u"food"_s, u"DE"_s))
      QCOMPARE(abgelehnt.contains(h.domain), h.domain != u"metro.de"_s);
    QVERIFY(!haendler::onboarding_noetig(*_db));
    QVERIFY(haendler::land_eingerichtet(*_db, u"DE"_s));
  }

  void umschalten_hakt_wieder_an() {
    // Has to be stored before the dialog is built, which takes its starting area from this
    // setting. The country passed in below is turned to capitals and locks the country choice.
    _db->einstellung_setzen(u"markt_bereich"_s, u"nonfood"_s);
    MarktOnboarding dialog(_db.get(), nullptr, false, u"ch"_s);
    QCOMPARE(dialog.gewaehltes_land(), u"CH"_s);
    QVERIFY(!dialog.land_wahl()->isEnabled());
    QCOMPARE(dialog.gewaehlter_bereich(), u"nonfood"_s);
    QCOMPARE(dialog.vorschlaege().size(), std::size_t(7));  // Manor fits every area
    dialog.alle_setzen(false);
    QVERIFY(angehakt(dialog).isEmpty());
    // A change of area builds the suggestions anew with their ticks set: the 7 of nonfood were
    // unticked, yet the 13 of beides come up ticked.
    dialog.bereich_wahl()->setCurrentIndex(dialog.bereich_wahl()->findData(u"beides"_s));
    QCOMPARE(angehakt(dialog).size(), 13);

    // Skipping declines every suggestion of the country and area and stores nothing else.
    dialog.ueberspringen_knopf()->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(gespeichert().isEmpty());
    // The 13 count as declined although they were ticked at that moment.
    QCOMPARE(_db->einstellung(u"markt_abgelehnt"_s).split(u',').size(), 13);
    QCOMPARE(_db->einstellung(u"markt_land"_s), u"CH"_s);
    QCOMPARE(_db->einstellung(u"markt_bereich"_s), u"beides"_s);
    QCOMPARE(_db->einstellung(u"markt_onboarding"_s), u"1"_s);
  }

  // A country the choice lacks stays the user's country, with no other country's retailers.
  void fremdes_land_bleibt() {
    MarktOnboarding dialog(_db.get(), nullptr, false, u"US"_s);
    QCOMPARE(dialog.gewaehltes_land(), u"US"_s);
    QCOMPARE(dialog.land_wahl()->currentText(), u"US"_s);
    QVERIFY(!dialog.land_wahl()->isEnabled());
    QVERIFY(dialog.vorschlaege().empty());
    QVERIFY(!dialog.hinweis()->isHidden());
    QVERIFY(dialog.hinweis()->text().contains(u"keine Händler vorbereitet"_s));
    // With no retailer there is nothing to accept, but skipping still works and records the
    // country as set up.
    QVERIFY(!dialog.annehmen_knopf()->isEnabled());
    dialog.ueberspringen_knopf()->click();
    QCOMPARE(_db->einstellung(u"markt_land"_s), u"US"_s);
    QVERIFY(haendler::land_eingerichtet(*_db, u"US"_s));
    QVERIFY(gespeichert().isEmpty());
  }

  void anderes_land_mit_eigenem_haendler() {
    MarktOnboarding dialog(_db.get());
    dialog.land_wahl()->setCurrentIndex(dialog.land_wahl()->findData(u"XX"_s));
    QVERIFY(dialog.vorschlaege().empty());
    QVERIFY(!dialog.hinweis()->isHidden());
    QVERIFY(!dialog.annehmen_knopf()->isEnabled());

    // The questions come while eigener_haendler runs, so the answers are queued beforehand and in
    // the order asked: address first, then name.
    SkriptAntworter antworter;
    antworter.text(u"  https://laden.test/suche?q={suche} "_s, rueckfrage::Art::text, u"Eigener Händler"_s)
        .text(u""_s, rueckfrage::Art::text, u"Name"_s);
    dialog.eigener_haendler();
    QVERIFY(antworter.alles_beantwortet());
    QCOMPARE(antworter.anfragen().at(0).vorgabe, u"https://"_s);
    QCOMPARE(antworter.anfragen().at(1).vorgabe, u"laden.test"_s);
    QVERIFY(dialog.annehmen_knopf()->isEnabled());
    QCOMPARE(zeilentexte(dialog), QStringList{u"laden.test   (eigener Händler)"_s});

    // The own retailer is in the store before the dialog is accepted, with the spaces around the
    // address gone and {suche} kept as it is.
    const auto zeile = _db->suchvorlage_holen(u"laden.test"_s);
    QVERIFY(zeile);
    QCOMPARE(zeile->text(u"such_url"_s), u"https://laden.test/suche?q={suche}"_s);
    QCOMPARE(zeile->ganz(u"eigen"_s), 1);
    QCOMPARE(zeile->ganz(u"im_vergleich"_s), 1);
    dialog.annehmen_knopf()->click();
    QCOMPARE(_db->einstellung(u"markt_land"_s), u"XX"_s);
    QCOMPARE(gespeichert(), QStringList{u"laden.test"_s});
  }

  void eigene_adresse_data() {
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("domain");    // empty: refused
    QTest::addColumn<QString>("such_url");
    QTest::addColumn<QString>("hinweis");
    // A start page is kept as given, so the comparison types into it where the user said.
    QTest::newRow("startseite ohne {suche}") << u"https://www.shop.test/"_s << u"shop.test"_s
                                             << u"https://www.shop.test/"_s << u""_s;
    // The port stays in such_url, where it is needed to reach the shop, but is not part of the
    // domain the row is found by.
    QTest::newRow("startseite mit port") << u"http://stille.test:18201/"_s << u"stille.test"_s
                                         << u"http://stille.test:18201/"_s << u""_s;
    QTest::newRow("ohne schema wird https") << u"shop.test/s?q={suche}"_s << u"shop.test"_s
                                            << u"https://shop.test/s?q={suche}"_s << u""_s;
    QTest::newRow("ftp") << u"ftp://shop.test/s?q={suche}"_s << u""_s << u""_s << u"http://"_s;
    QTest::newRow("file") << u"file://shop.test/etc/passwd"_s << u""_s << u""_s << u"http://"_s;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << u""_s << u""_s << u""_s;
    QTest::newRow("unlesbar") << u"https://"_s << u""_s << u""_s << u"nicht lesen"_s;
  }
  void eigene_adresse() {
    QFETCH(QString, eingabe);
    QFETCH(QString, domain);
    QFETCH(QString, such_url);
    QFETCH(QString, hinweis);
    MarktOnboarding dialog(_db.get());
    SkriptAntworter antworter;
    antworter.text(eingabe);
    // A refused address ends the exchange before the name question, so a second answer would be
    // left over.
    if (!domain.isEmpty()) antworter.text(u"Mein Laden"_s);
    dialog.eigener_haendler();
    QVERIFY(antworter.alles_beantwortet());
    if (domain.isEmpty()) {
      QVERIFY(gespeichert().isEmpty());
      QVERIFY(!dialog.hinweis()->isHidden());
      QVERIFY2(dialog.hinweis()->text().contains(hinweis), qPrintable(dialog.hinweis()->text()));
      return;
    }
    QCOMPARE(gespeichert(), QStringList{domain});
    QCOMPARE(_db->suchvorlage_holen(domain)->text(u"such_url"_s), such_url);
    QCOMPARE(_db->suchvorlage_holen(domain)->text(u"anzeige_name"_s), u"Mein Laden"_s);
  }

  // The ticks the user gave stay when an own retailer is added, and a wizard opened again
  // shows the earlier choice: declined suggestions unticked. A start page given for a retailer
  // that has a search address leaves that address alone.
  void haken_bleiben() {
    {
      MarktOnboarding dialog(_db.get(), nullptr, false, u"DE"_s);
      dialog.alle_setzen(false);
      dialog.vorschlaege().at(u"metro.de"_s)->setChecked(true);
      SkriptAntworter antworter;
      antworter.text(u"https://laden.test/suche?q={suche}"_s).text(u"Mein Laden"_s);
      dialog.eigener_haendler();
      QCOMPARE(angehakt(dialog), QStringList{u"metro.de"_s});
      dialog.annehmen_knopf()->click();
    }
    MarktOnboarding wieder(_db.get(), nullptr, false, u"DE"_s);
    // The first dialog stored 16 domains as declined, and this one unticks them on opening. The
    // block above has ended, so the ticks come from the database and not from a dialog still
    // alive.
    QCOMPARE(angehakt(wieder), QStringList{u"metro.de"_s});
    SkriptAntworter antworter;
    antworter.text(u"https://laden.test/"_s).text(u"Mein Laden"_s);
    wieder.eigener_haendler();
    QCOMPARE(_db->suchvorlage_holen(u"laden.test"_s)->text(u"such_url"_s), u"https://laden.test/suche?q={suche}"_s);
  }

  void name_abgebrochen_speichert_nichts() {
    MarktOnboarding dialog(_db.get());
    SkriptAntworter antworter;
    // The address alone would be accepted; writing waits for the name, so cancelling there leaves
    // no half-filled row.
    antworter.text(u"https://laden.test/"_s).abbrechen();
    dialog.eigener_haendler();
    QVERIFY(antworter.alles_beantwortet());
    QVERIFY(gespeichert().isEmpty());
  }

  void schliessen_laesst_einrichtung_offen() {
    MarktOnboarding dialog(_db.get());
    SkriptAntworter antworter;
    antworter.text(u"https://www.rewe.de/"_s).text(u""_s);
    dialog.eigener_haendler();
    // A catalogue retailer entered by hand becomes the user's own; its catalogue name is offered,
    // and an empty answer names it by its domain.
    QCOMPARE(antworter.anfragen().at(1).vorgabe, u"REWE"_s);
    const auto rewe = _db->suchvorlage_holen(u"rewe.de"_s);
    QCOMPARE(rewe->text(u"anzeige_name"_s), u"rewe.de"_s);
    QCOMPARE(rewe->text(u"such_url"_s), u"https://www.rewe.de/"_s);
    QCOMPARE(rewe->ganz(u"eigen"_s), 1);
    // exec blocks until the dialog closes, so the key press is queued first and arrives once the
    // event loop of exec runs.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(gespeichert(), QStringList{u"rewe.de"_s});
    // Closing gives Rejected just as skipping does, but leaves the setup mark unwritten, so the
    // lookup returns the default 0 passed in. The own retailer stays, as it was stored when
    // entered.
    QCOMPARE(_db->einstellung(u"markt_onboarding"_s, u"0"_s), u"0"_s);
    QCOMPARE(_db->einstellung(u"markt_abgelehnt"_s), QString());
  }
};

QTEST_MAIN(TestMarktOnboarding)
#include "test_markt_onboarding.moc"

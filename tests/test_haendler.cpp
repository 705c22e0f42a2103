/*
 * Checks the retailer catalogue, the set-up of a country and the seeding of the store's shop_suche
 * rows from that catalogue. Each test starts on a new data folder and database.
 * onboarding_abschliessen() stores the chosen retailers and lists the other suggested ones as
 * declined, after which grundstock_anlegen() adds what is still lacking for the active country.
 * The tests steer this through settings such as markt_land, markt_bereich and markt_abgelehnt, so
 * a setting must be written before the seeding that should see it. Results are read back as rows
 * or, through aus_datenbank(), as Haendler records.
 */
#include <QTest>
#include <QUrl>
#include <memory>
#include <set>

#include "db.h"
#include "haendler.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

QStringList domains_von(const std::vector<Haendler>& liste) {
  QStringList domains;
  for (const Haendler& h : liste) domains << h.domain;
  return domains;
}

}  // namespace

class TestHaendler : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder object and reset before it in cleanup(), so the database never
  // outlives the folder object.
  std::unique_ptr<Datenbank> _db;

  QStringList gespeichert() {
    QStringList domains;
    for (const Zeile& z : _db->suchvorlagen()) domains << z.text(u"domain"_s);
    return domains;
  }
  // A whole snapshot of shop_suche, to tell that a second seeding changed nothing.
  QStringList tabelle() {
    QStringList zeilen;
    for (const Zeile& z : _db->con.abfragen(u"SELECT * FROM shop_suche ORDER BY domain"_s)) {
      QStringList werte;
      // NULL and empty text get different marks, so a seeding that turned one into the other would
      // change the snapshot.
      for (const Wert& w : z.werte()) werte << (w.ist_null() ? u"<null>"_s : w.text());
      zeilen << werte.join(u'|');
    }
    return zeilen;
  }
  void einrichten(const QString& land, const QString& bereich, const QStringList& gewaehlt) {
    haendler::onboarding_abschliessen(*_db, land, bereich, gewaehlt);
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    _db.reset();
    _ordner.reset();
  }

  // --- the catalogue ------------------------------------------------------------------------

  void katalog_zeilen_und_domains() {
    const auto& alle = haendler::als_dicts();
    // 70 is the sum of the country counts checked below: 29 + 12 + 13 + 16. A changed catalogue
    // needs both places updated, and the counts in vorschlag_zaehlt_data() as well.
    QCOMPARE(alle.size(), std::size_t(70));
    std::map<QString, int> je_land;
    std::set<QString> domains;
    QStringList reihenfolge;
    for (const Haendler& h : alle) {
      ++je_land[h.land];
      QVERIFY2(domains.insert(h.domain).second, qPrintable(h.domain));
      // The domain is the shop identity as the store reads it from any address.
      QCOMPARE(db::domain_von(h.domain), h.domain);
      QVERIFY(!h.eigen && !h.im_vergleich);
      // An entry may have no search address; one that has it must carry the {suche} placeholder
      // and lead back to the entry's own domain.
      if (!h.such_url.isEmpty()) {
        QVERIFY2(h.such_url.contains(u"{suche}"_s), qPrintable(h.such_url));
        QVERIFY2(h.such_url.startsWith(u"https://"_s), qPrintable(h.such_url));
        QCOMPARE(db::domain_von(h.such_url), h.domain);
        const QString host = QUrl(h.such_url).host();
        if (h.name != u"Globus"_s) QCOMPARE(host, u"www."_s + h.domain);
      }
      // Compared as an equality, so it fails both for another retailer marked wholesale and for
      // Metro or Selgros without the mark.
      QVERIFY(h.gross == (h.name == u"Metro"_s || h.name == u"Selgros"_s));
      // A country is noted whenever it differs from the previous one. The expected four entries
      // therefore show that each country is one unbroken block: a DE entry after CH would add a
      // fifth.
      if (reihenfolge.isEmpty() || reihenfolge.last() != h.land) reihenfolge << h.land;
    }
    QCOMPARE(je_land, (std::map<QString, int>{{u"DE"_s, 29}, {u"AT"_s, 12}, {u"CH"_s, 13}, {u"US"_s, 16}}));
    QCOMPARE(reihenfolge, (QStringList{u"DE"_s, u"AT"_s, u"CH"_s, u"US"_s}));
    QCOMPARE(haendler::nach_domain(u"globus.de"_s)->such_url, u"https://produkte.globus.de/search?query={suche}"_s);
    for (const QString& domain : haendler::ABGEZOGEN()) QVERIFY(!haendler::nach_domain(domain));
  }

  void vorschlag_zaehlt_data() {
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QString>("land");
    QTest::addColumn<int>("anzahl");
    QTest::newRow("DE food") << u"food"_s << u"DE"_s << 17;
    QTest::newRow("DE nonfood") << u"nonfood"_s << u"DE"_s << 12;
    QTest::newRow("DE beides") << u"beides"_s << u"DE"_s << 29;
    QTest::newRow("AT food") << u"food"_s << u"AT"_s << 7;
    QTest::newRow("AT beides") << u"beides"_s << u"AT"_s << 12;
    // CH has 13 retailers, yet food and nonfood give 7 each: 7 + 7 - 1 = 13, since Manor counts in
    // both. In DE 17 + 12 = 29 leaves no such overlap.
    QTest::newRow("CH food mit Manor") << u"food"_s << u"CH"_s << 7;
    QTest::newRow("CH nonfood mit Manor") << u"nonfood"_s << u"CH"_s << 7;
    QTest::newRow("klein geschrieben") << u"food"_s << u"ch"_s << 7;
    // An empty country falls back to DE, but an unknown code does not: XX below gives an empty
    // list.
    QTest::newRow("leer ist DE") << u"food"_s << u""_s << 17;
    QTest::newRow("US für Nachschlagen") << u"beides"_s << u"US"_s << 16;
    QTest::newRow("ohne Katalog") << u"food"_s << u"XX"_s << 0;
  }
  void vorschlag_zaehlt() {
    QFETCH(QString, bereich);
    QFETCH(QString, land);
    QFETCH(int, anzahl);
    const auto liste = haendler::vorschlag(bereich, land);
    QCOMPARE(int(liste.size()), anzahl);
    // Catalogue order is kept.
    QStringList alle = domains_von(haendler::als_dicts());
    for (std::size_t i = 1; i < liste.size(); ++i)
      QVERIFY(alle.indexOf(liste[i - 1].domain) < alle.indexOf(liste[i].domain));
  }

  void waehrung_je_land_data() {
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("zeichen");
    QTest::newRow("DE") << u"DE"_s << u"€"_s;
    QTest::newRow("AT") << u"AT"_s << u"€"_s;
    QTest::newRow("ch klein") << u"ch"_s << u"CHF"_s;
    QTest::newRow("US") << u"US"_s << u"$"_s;
    QTest::newRow("leer") << u""_s << u"€"_s;
    QTest::newRow("unbekannt") << u"FR"_s << u"€"_s;
  }
  void waehrung_je_land() {
    QFETCH(QString, land);
    QFETCH(QString, zeichen);
    QCOMPARE(haendler::waehrung(land), zeichen);
  }

  void nachschlagen() {
    QCOMPARE(haendler::anzeigename(u"walmart.com"_s), u"Walmart"_s);
    QCOMPARE(haendler::anzeigename(u"eigener-laden.test"_s), u"eigener-laden.test"_s);
    QVERIFY(!haendler::nach_domain(u"www.metro.de"_s));
    QVERIFY(!haendler::nach_domain(u"METRO.DE"_s));
  }

  void aktive_werte_data() {
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<QString>("land_aktiv");
    QTest::addColumn<QString>("bereich_aktiv");
    // A null QString stands for a setting that is not written at all, an empty one for a setting
    // stored empty; both lead to DE and food.
    QTest::newRow("ungesetzt") << QString() << QString() << u"DE"_s << u"food"_s;
    QTest::newRow("leer") << u""_s << u""_s << u"DE"_s << u"food"_s;
    QTest::newRow("Ränder, Groß/klein") << u" at "_s << u" NonFood "_s << u"AT"_s << u"nonfood"_s;
    QTest::newRow("unbekannt bleibt") << u"xx"_s << u"alles"_s << u"XX"_s << u"food"_s;
    QTest::newRow("beides") << u"CH"_s << u"beides"_s << u"CH"_s << u"beides"_s;
  }
  void aktive_werte() {
    QFETCH(QString, land);
    QFETCH(QString, bereich);
    if (!land.isNull()) _db->einstellung_setzen(u"markt_land"_s, land);
    if (!bereich.isNull()) _db->einstellung_setzen(u"markt_bereich"_s, bereich);
    QTEST(haendler::land_aktiv(*_db), "land_aktiv");
    QTEST(haendler::bereich_aktiv(*_db), "bereich_aktiv");
  }

  // --- set-up state and seeding ------------------------------------------------------------

  void frische_installation() {
    QVERIFY(haendler::onboarding_noetig(*_db));
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    QVERIFY(haendler::aus_datenbank(*_db).empty());
    // Asked again, because neither the seeding nor the first question may mark a fresh store as
    // set up.
    QVERIFY(haendler::onboarding_noetig(*_db));
  }

  void aeltere_installation_data() {
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QString>("laender");
    QTest::newRow("Katalogländer") << QStringList{u"migros.ch"_s, u"rewe.de"_s, u"walmart.com"_s} << u"CH,DE,US"_s;
    QTest::newRow("ohne Katalog: DE") << QStringList{u"laden.test"_s} << u"DE"_s;
  }
  void aeltere_installation() {
    QFETCH(QStringList, domains);
    for (const QString& d : domains) _db->suchvorlage_speichern(d);
    // For a store that already has retailers, onboarding_noetig() also writes the two settings
    // read below, so it has to run before them. The countries come from the catalogue entries of
    // the stored domains, with DE when none is found there.
    QVERIFY(!haendler::onboarding_noetig(*_db));
    QCOMPARE(_db->einstellung(u"markt_onboarding"_s), u"1"_s);
    QTEST(_db->einstellung(u"markt_laender_eingerichtet"_s), "laender");
  }

  void wizard_ein_haendler_lehnt_die_anderen_ab() {
    einrichten(u"DE"_s, u"food"_s, {u"metro.de"_s});
    QCOMPARE(gespeichert(), QStringList{u"metro.de"_s});
    const auto metro = _db->suchvorlage_holen(u"metro.de"_s);
    QCOMPARE(metro->text(u"anzeige_name"_s), u"Metro"_s);
    QCOMPARE(metro->ganz(u"gross"_s), 1);
    QCOMPARE(metro->ganz(u"eigen"_s), 0);
    QCOMPARE(metro->text(u"such_art"_s), u"url"_s);

    QStringList erwartet;
    for (const Haendler& h : haendler::vorschlag(u"food"_s, u"DE"_s))
      if (h.domain != u"metro.de"_s) erwartet << h.domain;
    // The declined list is stored sorted and joined by commas. Of the 17 suggestions one was
    // chosen, which leaves 16.
    erwartet.sort();
    QCOMPARE(erwartet.size(), 16);
    QCOMPARE(_db->einstellung(u"markt_abgelehnt"_s), erwartet.join(u','));
    QCOMPARE(_db->einstellung(u"markt_land"_s), u"DE"_s);
    QCOMPARE(_db->einstellung(u"markt_onboarding"_s), u"1"_s);
    QVERIFY(haendler::land_eingerichtet(*_db, u"de"_s));
    QVERIFY(!haendler::onboarding_noetig(*_db));

    // Declined food retailers stay out; nonfood was never suggested, so it comes in.
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    _db->einstellung_setzen(u"markt_bereich"_s, u"beides"_s);
    // Of the 29 DE retailers 16 are declined and one is stored, so 29 - 16 - 1 = 12 come in and 13
    // rows result.
    QCOMPARE(haendler::grundstock_anlegen(*_db), 12);
    QCOMPARE(gespeichert().size(), 13);
    QVERIFY(!gespeichert().contains(u"rewe.de"_s));

    // A later run that ticks a declined retailer takes it off the list.
    einrichten(u"DE"_s, u"food"_s, {u"rewe.de"_s});
    QVERIFY(!_db->einstellung(u"markt_abgelehnt"_s).split(u',').contains(u"rewe.de"_s));
    QVERIFY(_db->einstellung(u"markt_abgelehnt"_s).split(u',').contains(u"kaufland.de"_s));
    QVERIFY(gespeichert().contains(u"rewe.de"_s));
  }

  void seeding_nur_fuer_eingerichtetes_aktives_land() {
    einrichten(u"AT"_s, u"beides"_s, {});
    // Choosing nothing declined all 12 AT suggestions; clearing the list makes them available to
    // the seeding again.
    _db->einstellung_setzen(u"markt_abgelehnt"_s, QString());
    QCOMPARE(haendler::grundstock_anlegen(*_db), 12);
    // CH is not set up: switching to it adds nothing until its choice was made.
    _db->einstellung_setzen(u"markt_land"_s, u"CH"_s);
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    _db->einstellung_setzen(u"markt_land"_s, u"XX"_s);
    // Being set up is not enough: XX has no catalogue entries, so its seeding still adds nothing.
    // The code is stored in capitals behind AT.
    haendler::land_eintragen(*_db, u"xx"_s);
    QCOMPARE(_db->einstellung(u"markt_laender_eingerichtet"_s), u"AT,XX"_s);
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    // US rows serve lookups only.
    _db->einstellung_setzen(u"markt_land"_s, u"US"_s);
    haendler::land_eintragen(*_db, u"US"_s);
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    QCOMPARE(gespeichert().size(), 12);
  }

  void seeding_zweimal_aendert_nichts_und_laesst_eigenes() {
    einrichten(u"DE"_s, u"beides"_s, {u"rewe.de"_s, u"otto.de"_s, u"cyberport.de"_s});
    // The user set up REWE's search in the template dialog and made an own retailer.
    _db->suchvorlage_speichern(u"rewe.de"_s, {{u"such_url"_s, u"https://www.rewe.de/meine?q={suche}"_s},
                                             {u"treffer_selektor"_s, u".kachel"_s}},
                               true);
    // The last three flags are gross, eigen and im_vergleich. The eigen flag keeps this row and
    // real.de in the store; kaisers.de, stored without it, is removed.
    _db->haendler_setzen(u"laden.test"_s, u"Mein Laden"_s, u"https://laden.test/s?q={suche}"_s, false, true, true);
    // A withdrawn retailer the user keeps as own, and one from the catalogue's past.
    _db->haendler_setzen(u"real.de"_s, u"real"_s, u"https://www.real.de/s?q={suche}"_s, false, true);
    _db->haendler_setzen(u"kaisers.de"_s, u"Kaiser's"_s, u"https://www.kaisers.de/s?q={suche}"_s, false, false);
    // Stale catalogue rows: a changed name and flag, and an address the catalogue no longer has.
    _db->haendler_setzen(u"otto.de"_s, u"Otto alt"_s, u"https://www.otto.de/alt?q={suche}"_s, true);
    _db->haendler_setzen(u"cyberport.de"_s, {}, u"https://www.cyberport.de/?q={suche}"_s);

    // The result counts added rows only: this run removes kaisers.de and refreshes otto.de and
    // cyberport.de, yet returns 0.
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    const QStringList nach_erstem = tabelle();
    QCOMPARE(haendler::grundstock_anlegen(*_db), 0);
    QCOMPARE(tabelle(), nach_erstem);

    QVERIFY(!_db->suchvorlage_holen(u"kaisers.de"_s));
    QVERIFY(_db->suchvorlage_holen(u"real.de"_s));
    const auto rewe = _db->suchvorlage_holen(u"rewe.de"_s);
    // Unlike the stale OTTO row, this one was written through suchvorlage_speichern() and keeps
    // its own address and selector.
    QCOMPARE(rewe->text(u"such_url"_s), u"https://www.rewe.de/meine?q={suche}"_s);
    QCOMPARE(rewe->text(u"treffer_selektor"_s), u".kachel"_s);
    QCOMPARE(_db->suchvorlage_holen(u"laden.test"_s)->text(u"anzeige_name"_s), u"Mein Laden"_s);
    const auto otto = _db->suchvorlage_holen(u"otto.de"_s);
    QCOMPARE(otto->text(u"anzeige_name"_s), u"OTTO"_s);
    QCOMPARE(otto->text(u"such_url"_s), u"https://www.otto.de/suche/{suche}/"_s);
    QCOMPARE(otto->ganz(u"gross"_s), 0);
    QCOMPARE(_db->suchvorlage_holen(u"cyberport.de"_s)->text(u"such_url"_s), QString());
  }

  void signierter_katalog_haelt_zeilen() {
    einrichten(u"DE"_s, u"food"_s, {u"kaufland.de"_s});
    _db->haendler_setzen(u"kaufland.de"_s, u"Kaufland Regeln"_s, u"https://www.kaufland.de/regel?q={suche}"_s);
    // With this setting present, the seeding leaves a catalogue row as it is; without it the name
    // would return to the catalogue's, as for otto.de above. It must be stored before the seeding
    // runs.
    _db->einstellung_setzen(u"shopregeln_katalog"_s, u"3"_s);
    haendler::grundstock_anlegen(*_db);
    QCOMPARE(_db->suchvorlage_holen(u"kaufland.de"_s)->text(u"anzeige_name"_s), u"Kaufland Regeln"_s);
  }

  void aus_datenbank_baut_saetze() {
    einrichten(u"DE"_s, u"food"_s, {u"selgros.de"_s, u"hit.de"_s});
    _db->haendler_setzen(u"laden.test"_s, u"Mein Laden"_s, {}, false, true, false);
    _db->con.ausfuehren(u"UPDATE shop_suche SET gross = 0 WHERE domain = 'selgros.de'"_s);
    _db->con.commit();
    _db->einstellung_setzen(u"shopregeln_katalog"_s, u"1"_s);  // keeps the row as written

    const auto liste = haendler::aus_datenbank(*_db);
    QCOMPARE(domains_von(liste), (QStringList{u"laden.test"_s, u"hit.de"_s, u"selgros.de"_s}));
    QCOMPARE(liste[0].name, u"Mein Laden"_s);
    QCOMPARE(liste[0].eigen, true);
    QCOMPARE(liste[0].im_vergleich, false);
    // An own retailer has no catalogue entry to supply country and range, so both stay empty.
    QVERIFY(liste[0].land.isEmpty() && liste[0].bereich.isEmpty());
    QCOMPARE(liste[1].hinweis, haendler::nach_domain(u"hit.de"_s)->hinweis);
    QCOMPARE(liste[1].land, u"DE"_s);
    QCOMPARE(liste[1].im_vergleich, true);
    // A catalogue wholesaler counts as wholesale whatever its row says.
    QVERIFY(liste[2].gross);
  }
};

QTEST_GUILESS_MAIN(TestHaendler)
#include "test_haendler.moc"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "matcher.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

using Paare = std::set<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(Paare)

class TestDbPflege : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;

  qint64 zahl(const QString& sql, const Verbindung::Parameter& parameter = {}) {
    return _db->con.wert(sql, parameter).ganz().value_or(-1);
  }
  qint64 eingebaute_eintraege() const {
    return qint64(matcher::ABKUERZUNGEN().size() + matcher::SYNONYME().size());
  }

  // Something in every table the wipe empties, and in the tables it keeps.
  void alles_fuellen() {
    _db->con.skript(
        u"INSERT INTO artikel (id, eigene_nummer, url, browserprofil) VALUES "
        "(1, 'A-1', 'https://a.test/1', 'Zweit'), (2, 'A-1', 'https://b.test/1', 'Standard');"
        "INSERT INTO feld (artikel_id, name, selektor, ist_preis) VALUES (1, 'Preis', '.p', 1);"
        "INSERT INTO verlauf (artikel_id, zeitpunkt, preis) VALUES (1, '2026-01-01T00:00:00', 1.5), "
        "(1, '2026-01-02T00:00:00', 1.6), (2, '2026-01-02T00:00:00', 2.0);"
        "INSERT INTO shop_vorlage (domain, felder_json) VALUES ('a.test', '[]');"
        "INSERT INTO vorlage_variante (domain, name, felder_json) VALUES ('a.test', 'Einzel', '[]'), "
        "('a.test', 'Staffel', '[]');"
        "INSERT INTO eigene_staffel (eigene_nummer, ab_menge, preis) VALUES ('A-1', 10, 1.2), ('A-1', 50, 1.1), "
        "('A-1', 100, 1.0);"
        "INSERT INTO vk_verlauf (eigene_nummer, zeitpunkt, vk, basis) VALUES ('A-1', '2026-01-01T00:00:00', 3.0, "
        "'brutto');"_s);
    _db->con.commit();
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    QVERIFY(_db->profil_anlegen(u"Dritt"_s).first);
    QVERIFY(_db->suchvorlage_speichern(u"a.test"_s));
    _db->match_merken(u"A-1"_s, u"a.test"_s, u"https://a.test/9"_s, u"abgelehnt"_s);
    QVERIFY(_db->abkuerzung_setzen(u"zz1"_s, u"eins"_s).first);
    QVERIFY(_db->abkuerzung_setzen(u"zz2"_s, u"zwei"_s, u"synonym"_s).first);
    Preisbeleg beleg;
    beleg.alter_preis = 1.5;
    beleg.neuer_preis = 1.6;
    beleg.aenderung_prozent = 6.7;
    beleg.bild = QByteArray("\xff\xd8\xff\xe0 jpeg", 9);
    QVERIFY(_db->preisbeleg_speichern(1, beleg) > 0);
    _db->einstellung_setzen(u"sprache"_s, u"en"_s);
    _db->einstellung_setzen(u"thema"_s, u"dunkel"_s);
    _db->einstellung_setzen(u"warte_ms"_s, u"100"_s);
    _db->einstellung_setzen(u"fenster_geometrie"_s, u"abc"_s);
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    _db = std::make_unique<Datenbank>();
  }
  void cleanup() {
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // --- detached pairs ---------------------------------------------------------------------

  void geloeste_lesen_data() {
    QTest::addColumn<QString>("gespeichert");
    QTest::addColumn<Paare>("paare");
    QTest::newRow("leer") << u""_s << Paare{};
    QTest::newRow("kein json") << u"[[\"a\", \"b\""_s << Paare{};
    QTest::newRow("kein array") << uR"({"a": "b"})"_s << Paare{};
    QTest::newRow("zwei paare") << uR"([["b.test", "Zweit"], ["a.test", "Süd"]])"_s
                                << Paare{{u"a.test"_s, u"Süd"_s}, {u"b.test"_s, u"Zweit"_s}};
    QTest::newRow("ein element kein paar") << uR"([["a.test", "X"], ["b.test"]])"_s << Paare{};
    QTest::newRow("drei teile") << uR"([["a.test", "X", "Y"]])"_s << Paare{};
    QTest::newRow("zahlen") << uR"([["a.test", "X"], [1, 2]])"_s << Paare{};
  }
  void geloeste_lesen() {
    QFETCH(QString, gespeichert);
    QFETCH(Paare, paare);
    _db->einstellung_setzen(u"geloeste_shop_profile"_s, gespeichert);
    QCOMPARE(_db->geloeste_zuordnungen(), paare);
  }

  void loesen_schreibt_sortiert_und_einmal() {
    QVERIFY(_db->geloeste_zuordnungen().empty());  // the key is not seeded
    _db->zuordnung_loesen(u"b.test"_s, u"Zweit"_s);
    _db->zuordnung_loesen(u"a.test"_s, u"Süd"_s);
    _db->zuordnung_loesen(u"a.test"_s, u"Nord"_s, true);
    _db->zuordnung_loesen(u"b.test"_s, u"Zweit"_s);
    QCOMPARE(_db->einstellung(u"geloeste_shop_profile"_s),
             uR"([["a.test","Nord"],["a.test","Süd"],["b.test","Zweit"]])"_s);
    _db->zuordnung_loesen(u"a.test"_s, u"Nord"_s, false);
    _db->zuordnung_loesen(u"c.test"_s, u"Nie"_s, false);  // never detached: nothing changes
    QCOMPARE(_db->geloeste_zuordnungen(), (Paare{{u"a.test"_s, u"Süd"_s}, {u"b.test"_s, u"Zweit"_s}}));
    QVERIFY(!_db->con.in_transaktion());
  }

  // An unreadable setting counts as no pair, and the next write replaces it with a valid list.
  void loesen_ueberschreibt_kaputte_einstellung() {
    _db->einstellung_setzen(u"geloeste_shop_profile"_s, u"kaputt"_s);
    _db->zuordnung_loesen(u"a.test"_s, u"X"_s, false);
    QCOMPARE(_db->einstellung(u"geloeste_shop_profile"_s), u"[]"_s);
    _db->zuordnung_loesen(u"a.test"_s, u"X"_s);
    QCOMPARE(_db->einstellung(u"geloeste_shop_profile"_s), uR"([["a.test","X"]])"_s);
  }

  // --- compaction -------------------------------------------------------------------------

  void optimieren_sichert_und_verdichtet() {
    _db->con.ausfuehren(u"INSERT INTO artikel (id, eigene_nummer, url) VALUES (1, 'A', 'https://a.test/1')"_s);
    for (int i = 0; i < 400; ++i)
      _db->con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, rohtext) VALUES (1, ?, ?)"_s,
                          {u"2026-01-01T00:00:00"_s, QString(2000, QChar(u'a' + i % 26))});
    _db->con.commit();
    // Pending when optimising: compaction runs outside a transaction and must keep it.
    _db->con.ausfuehren(u"DELETE FROM verlauf WHERE id > 10"_s);
    QVERIFY(_db->con.in_transaktion());

    const Platzbericht bericht = _db->datenbank_optimieren();
    QVERIFY(!_db->con.in_transaktion());
    QCOMPARE(bericht.vorher - bericht.nachher, bericht.frei);
    QVERIFY2(bericht.frei > 400 * 1000, qPrintable(QString::number(bericht.frei)));
    QCOMPARE(bericht.nachher, QFileInfo(_db->pfad).size() + QFileInfo(_db->pfad + u"-wal"_s).size() +
                                  QFileInfo(_db->pfad + u"-shm"_s).size());
    QCOMPARE(QFileInfo(_db->pfad + u"-wal"_s).size(), 0);  // the log is written back

    Verbindung anders;
    anders.oeffnen_nur_lesen(_db->pfad);
    QCOMPARE(anders.wert(u"SELECT count(*) FROM verlauf"_s), Wert(10));
  }

  // --- wipe -------------------------------------------------------------------------------

  void loeschen_mit_einstellungen() {
    alles_fuellen();
    const QString bild = _db->preisbeleg_bildpfad(_db->preisbelege(1).front());
    QVERIFY(QFileInfo::exists(bild));

    const Loeschbericht bericht = _db->alles_loeschen();
    const Loeschbericht erwartet{
        {u"preisbeleg"_s, 1},       {u"verlauf"_s, 3},      {u"feld"_s, 1},
        {u"artikel"_s, 2},          {u"vorlage_variante"_s, 2}, {u"shop_vorlage"_s, 1},
        {u"match_entscheidung"_s, 1}, {u"shop_suche"_s, 1}, {u"eigene_staffel"_s, 3},
        {u"vk_verlauf"_s, 1},       {u"abkuerzung"_s, 2},   {u"browserprofil"_s, 2}};
    QCOMPARE(bericht, erwartet);
    QVERIFY(!QFileInfo::exists(bild));
    QVERIFY(!_db->con.in_transaktion());

    for (const QString& tabelle : {u"preisbeleg"_s, u"verlauf"_s, u"feld"_s, u"artikel"_s, u"vorlage_variante"_s,
                                   u"shop_vorlage"_s, u"match_entscheidung"_s, u"shop_suche"_s,
                                   u"eigene_staffel"_s, u"vk_verlauf"_s})
      QCOMPARE(zahl(u"SELECT count(*) FROM "_s + tabelle), 0);
    QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
    QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(eingebaute_eintraege(), qint64(0)));

    QCOMPARE(_db->einstellung(u"sprache"_s), u"en"_s);
    QCOMPARE(_db->einstellung(u"thema"_s), u"dunkel"_s);
    QCOMPARE(_db->einstellung(u"warte_ms"_s), u"2500"_s);
    QCOMPARE(_db->einstellung(u"fenster_geometrie"_s, u"weg"_s), u"weg"_s);
    QCOMPARE(zahl(u"SELECT count(*) FROM einstellungen WHERE schluessel <> 'profilordner_entfernen'"_s),
             qint64(db::STANDARD_EINSTELLUNGEN().size()));

    // Usable at once: a new source, a new profile.
    Quellangaben neu;
    neu.eigene_nummer = u"B-1"_s;
    neu.bezeichnung = u"Neu"_s;
    neu.url = u"https://c.test/1"_s;
    QVERIFY(_db->artikel_anlegen(neu) > 0);
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    // Ids are never handed out again, also after a wipe.
    QVERIFY(zahl(u"SELECT max(id) FROM artikel"_s) > 2);
  }

  void loeschen_ohne_einstellungen() {
    alles_fuellen();
    _db->zuordnung_loesen(u"a.test"_s, u"Zweit"_s);
    QStringList vorher;
    for (const Zeile& z : _db->con.abfragen(u"SELECT schluessel, wert FROM einstellungen ORDER BY schluessel"_s))
      vorher << z.text(u"schluessel"_s) + u'=' + z.text(u"wert"_s);
    _db->alles_loeschen(false);
    QStringList nachher;
    for (const Zeile& z : _db->con.abfragen(
             u"SELECT schluessel, wert FROM einstellungen WHERE schluessel <> 'profilordner_entfernen' "
             "ORDER BY schluessel"_s))
      nachher << z.text(u"schluessel"_s) + u'=' + z.text(u"wert"_s);
    QCOMPARE(nachher, vorher);
  }

  // An own entry that replaced a shipped one gives the shipped one back.
  void loeschen_gibt_ueberschriebene_eintraege_zurueck() {
    const auto& [kurz, lang] = matcher::ABKUERZUNGEN().front();
    QVERIFY(_db->abkuerzung_setzen(kurz, u"etwas anderes"_s).first);
    QCOMPARE(_db->alles_loeschen()[u"abkuerzung"_s], 1);
    const auto zeile = _db->con.eine(u"SELECT lang, eigen FROM abkuerzung WHERE kurz = ? AND art = 'abkuerzung'"_s,
                                     {kurz});
    QVERIFY(zeile);
    QCOMPARE(zeile->text(u"lang"_s), lang);
    QCOMPARE(zeile->wert(u"eigen"_s), Wert(0));
    QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(eingebaute_eintraege(), qint64(0)));
  }

  void loeschen_ueberspringt_fehlende_tabellen() {
    _db->con.skript(u"DROP TABLE vk_verlauf; DROP TABLE match_entscheidung;"_s);
    _db->con.commit();
    const Loeschbericht bericht = _db->alles_loeschen();
    QCOMPARE(bericht.count(u"vk_verlauf"_s), size_t(0));
    QCOMPARE(bericht.count(u"match_entscheidung"_s), size_t(0));
    QCOMPARE(bericht.at(u"shop_suche"_s), 0);
    QCOMPARE(bericht.size(), size_t(10));
  }

  // The browser layer empties profile folders after the wipe; what it leaves is removed at
  // the next start, and no new profile takes such a folder over meanwhile.
  void loeschen_merkt_profilordner_vor() {
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    const QString ordner = QDir(db::data_dir()).filePath(u"browser_markt"_s);
    QVERIFY(QDir().mkpath(ordner + u"/Local Storage"_s));
    _db->alles_loeschen();
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    QCOMPARE(_db->profil_ordner(u"Markt"_s), u"browser_markt_2"_s);
    QCOMPARE(_db->profilordner_aufraeumen(), 1);
    QVERIFY(!QFileInfo::exists(ordner));
  }

  void verdichten_nach_loeschen_nie_negativ() {
    alles_fuellen();
    _db->alles_loeschen();
    const Platzbericht bericht = _db->datenbank_optimieren();
    QVERIFY(bericht.frei >= 0);
    QVERIFY(bericht.nachher > 0);
    QCOMPARE(bericht.frei, std::max<qint64>(0, bericht.vorher - bericht.nachher));
  }
};

QTEST_GUILESS_MAIN(TestDbPflege)
#include "test_db_pflege.moc"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "rueckgaengig.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

Feldsatz preisfelder() {
  Feld preis;
  preis.name = u"Preis"_s;
  preis.selektor = u".preis"_s;
  preis.ist_preis = true;
  Feld name;
  name.name = u"Bezeichnung"_s;
  name.selektor = u"h1"_s;
  return {preis, name};
}

Preisbeleg beleg(double alt, double neu) {
  Preisbeleg b;
  b.alter_preis = alt;
  b.neuer_preis = neu;
  b.aenderung_prozent = (neu - alt) / alt * 100.0;
  b.waehrung = u"EUR"_s;
  b.titel = u"Seite"_s;
  b.url = u"https://shop.test/p"_s;
  b.text = u"Preis jetzt"_s;
  b.bild = QByteArray("\xff\xd8\xff\xe0 kein echtes Bild", 20);
  return b;
}

}  // namespace

class TestRueckgaengig : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<Schrittverlauf> _schritte;

  Datenbank& db() { return *_db; }
  Schrittverlauf& schritte() { return *_schritte; }

  // One read of a source: the price field's value, a stored result and one history row.
  void lesen(qint64 id, double preis) {
    zeit::uhr_weiter(60);
    const QString text = QString::number(preis, 'f', 2).replace(u'.', u',') + u" €"_s;
    for (const Zeile& feld : db().felder(id))
      if (feld.text(u"name"_s) == u"Preis"_s) db().feldwert_speichern(*feld.ganz(u"id"_s), text, preis, u"ok"_s);
    db().ergebnis_speichern(id, preis, u"EUR"_s, text, u"ok"_s, {{u"Preis"_s, text}});
  }

  // A source with fields, two reads in its history and one piece of evidence with a picture.
  qint64 quelle(const QString& nummer, double preis = 10.0) {
    Quellangaben angaben;
    angaben.eigene_nummer = nummer;
    angaben.bezeichnung = u"Artikel "_s + nummer;
    angaben.url = u"https://shop.test/p/"_s + nummer;
    angaben.felder = preisfelder();
    angaben.notiz = u"Notiz "_s + nummer;
    const qint64 id = db().artikel_anlegen(angaben);
    lesen(id, preis);
    lesen(id, preis + 1.0);
    db().preisbeleg_speichern(id, beleg(preis, preis + 1.0));
    return id;
  }

  // Every row of a source in every table the snapshot covers, all columns, as one text.
  QString zustand(qint64 id) {
    QStringList teile;
    const std::pair<QString, QString> abfragen[] = {
        {u"artikel"_s, u"SELECT * FROM artikel WHERE id = ?"_s},
        {u"feld"_s, u"SELECT * FROM feld WHERE artikel_id = ? ORDER BY id"_s},
        {u"verlauf"_s, u"SELECT * FROM verlauf WHERE artikel_id = ? ORDER BY id"_s},
        {u"preisbeleg"_s, u"SELECT * FROM preisbeleg WHERE artikel_id = ? ORDER BY id"_s}};
    for (const auto& [tabelle, sql] : abfragen)
      for (const Zeile& zeile : db().con.abfragen(sql, {id})) {
        QStringList werte;
        for (int i = 0; i < zeile.anzahl(); ++i)
          werte << zeile.spalten()[i] + u'=' + (zeile.wert(i).ist_null() ? u"NULL"_s : zeile.wert(i).text());
        teile << tabelle + u": "_s + werte.join(u" | "_s);
      }
    return teile.join(u'\n');
  }

  qint64 anzahl(const QString& tabelle, qint64 id) {
    const QString spalte = tabelle == u"artikel"_s ? u"id"_s : u"artikel_id"_s;
    return db().con.wert(u"SELECT count(*) FROM "_s + tabelle + u" WHERE "_s + spalte + u" = ?"_s, {id}).ganz().value_or(-1);
  }

  QString bildpfad(qint64 beleg_id) {
    return db().preisbeleg_bildpfad(db().con.eine(u"SELECT * FROM preisbeleg WHERE id = ?"_s, {beleg_id}));
  }

  QList<qint64> beleg_ids(qint64 id) {
    QList<qint64> ids;
    for (const Zeile& z : db().con.abfragen(u"SELECT id FROM preisbeleg WHERE artikel_id = ? ORDER BY id"_s, {id}))
      ids << *z.ganz(u"id"_s);
    return ids;
  }

  QList<qint64> verlauf_ids(qint64 id) {
    QList<qint64> ids;
    for (const Zeile& z : db().con.abfragen(u"SELECT id FROM verlauf WHERE artikel_id = ? ORDER BY id"_s, {id}))
      ids << *z.ganz(u"id"_s);
    return ids;
  }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0)));
    _db = std::make_unique<Datenbank>();
    _schritte = std::make_unique<Schrittverlauf>(*_db);
  }

  void cleanup() {
    _schritte.reset();
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // Sixteen deletions, each its own step: the stack keeps the newest fifteen, and undoing
  // them all re-creates those sources with their ids, fields, history and evidence rows.
  void loeschungen_fuenfzehn_tief() {
    std::vector<qint64> ids;
    std::map<qint64, QString> vorher;
    for (int i = 1; i <= 16; ++i) {
      const qint64 id = quelle(u"A-%1"_s.arg(i), 10.0 + i);
      ids.push_back(id);
      vorher[id] = zustand(id);
    }
    for (int i = 0; i < 16; ++i) {
      const auto schritt = schritte().merken(u"Löschen %1"_s.arg(i + 1), std::vector<qint64>{ids[i]});
      db().artikel_loeschen(ids[i]);
      schritte().abschliessen(schritt);
      QVERIFY(schritt->nachher_neu && schritt->nachher_neu->empty());
    }
    QCOMPARE(db().anzahl_artikel(), 0);
    QCOMPARE(schritte().stapel.size(), std::size_t(rueckgaengig::TIEFE));
    QCOMPARE(schritte().naechste_beschreibung(), u"Löschen 16"_s);

    for (int i = 16; i >= 2; --i) {
      QVERIFY(schritte().moeglich());
      QCOMPARE(schritte().zuruecknehmen(), u"Löschen %1"_s.arg(i));
    }
    QVERIFY(!schritte().moeglich());
    QCOMPARE(schritte().naechste_beschreibung(), QString());
    QCOMPARE(schritte().zuruecknehmen(), QString());

    // The first deletion was pushed off the stack and stays done.
    QCOMPARE(anzahl(u"artikel"_s, ids[0]), 0);
    for (int i = 1; i < 16; ++i) {
      const qint64 id = ids[i];
      QCOMPARE(zustand(id), vorher[id]);
      QCOMPARE(anzahl(u"feld"_s, id), 3);  // two fields and the image field
      QCOMPARE(anzahl(u"verlauf"_s, id), 2);
      // The evidence row is back, its picture file is not.
      const QList<qint64> belege = beleg_ids(id);
      QCOMPARE(belege.size(), 1);
      QCOMPARE(bildpfad(belege.first()), QString());
    }
  }

  // An import: snapshot of everything, completed afterwards. Undo deletes what it created
  // (with fields, history, evidence and picture) and restores what it changed.
  void import_zuruecknehmen() {
    const qint64 a = quelle(u"A-1"_s);
    const qint64 b = quelle(u"B-1"_s, 20.0);
    const QString a_vorher = zustand(a), b_vorher = zustand(b);

    const auto schritt = schritte().merken(u"Import"_s, std::nullopt, true);
    QCOMPARE(schritt->artikel.size(), std::size_t(2));
    db().artikel_aktualisieren(a, std::nullopt, {{u"bezeichnung"_s, u"Neuer Name"_s}});
    lesen(a, 9.5);
    const qint64 c = quelle(u"C-1"_s, 5.0);
    const qint64 c_beleg = beleg_ids(c).first();
    QVERIFY(!bildpfad(c_beleg).isEmpty());
    const QString c_bild = bildpfad(c_beleg);
    schritte().abschliessen(schritt);
    QCOMPARE(*schritt->nachher_neu, std::set<qint64>{c});

    QCOMPARE(schritte().zuruecknehmen(), u"Import"_s);
    for (const QString& tabelle : {u"artikel"_s, u"feld"_s, u"verlauf"_s, u"preisbeleg"_s})
      QCOMPARE(anzahl(tabelle, c), 0);
    QVERIFY(!QFileInfo::exists(c_bild));
    QCOMPARE(zustand(a), a_vorher);
    QCOMPARE(zustand(b), b_vorher);
  }

  // A query run: its history rows, evidence and picture go, last prices and field values
  // come back; evidence that was there before keeps its picture.
  void abfragelauf_zuruecknehmen() {
    const qint64 a = quelle(u"A-1"_s);
    const QString vorher = zustand(a);
    const qint64 alter_beleg = beleg_ids(a).first();

    const auto schritt = schritte().merken(u"Abfrage"_s, std::vector<qint64>{a});
    lesen(a, 7.77);
    const qint64 neuer_beleg = db().preisbeleg_speichern(a, beleg(11.0, 7.77));
    const QString neues_bild = bildpfad(neuer_beleg);
    QVERIFY(!neues_bild.isEmpty());
    schritte().abschliessen(schritt);

    QCOMPARE(schritte().zuruecknehmen(), u"Abfrage"_s);
    QCOMPARE(zustand(a), vorher);
    QCOMPARE(db().artikel(a)->zahl(u"letzter_preis"_s), std::optional<double>(11.0));
    QVERIFY(!QFileInfo::exists(neues_bild));
    QVERIFY(!bildpfad(alter_beleg).isEmpty());
  }

  // Source columns only: fields, history and evidence stay as the operation left them, but a
  // source the operation created still goes.
  void nur_artikel_zuruecknehmen() {
    const qint64 a = quelle(u"A-1"_s);
    const auto schritt = schritte().merken(u"Preise"_s, std::vector<qint64>{a}, false, false, true);
    QVERIFY(schritt->felder.empty() && schritt->verlauf.empty() && schritt->preisbelege.empty());
    db().eigenen_preis_setzen({a}, 12.5);
    lesen(a, 8.0);
    const qint64 n = quelle(u"N-1"_s);
    schritte().abschliessen(schritt);

    schritte().zuruecknehmen();
    QVERIFY(db().artikel(a)->ist_null(u"eigener_preis"_s));
    QCOMPARE(db().artikel(a)->zahl(u"letzter_preis"_s), std::optional<double>(11.0));
    QCOMPARE(anzahl(u"verlauf"_s, a), 3);  // the run's row stays
    QCOMPARE(anzahl(u"artikel"_s, n), 0);
  }

  // An id without row is skipped; an open step can be undone and creates nothing as new;
  // a null step is ignored on completion.
  void unbekannte_ids_und_offene_schritte() {
    const qint64 a = quelle(u"A-1"_s);
    const auto schritt = schritte().merken(u"Bearbeiten"_s, std::vector<qint64>{a, 999999, a});
    QCOMPARE(schritt->artikel.size(), std::size_t(1));
    QVERIFY(schritt->artikel.contains(a));
    QCOMPARE(schritt->bestand_vorher, std::set<qint64>{a});
    schritte().abschliessen(nullptr);

    const qint64 n = quelle(u"N-1"_s);  // the step is open: nothing counts as new
    db().artikel_aktualisieren(a, std::nullopt, {{u"notiz"_s, u"geändert"_s}});
    QCOMPARE(schritte().zuruecknehmen(), u"Bearbeiten"_s);
    QCOMPARE(db().artikel(a)->text(u"notiz"_s), u"Notiz A-1"_s);
    QCOMPARE(anzahl(u"artikel"_s, n), 1);
  }

  // The own tiers of the numbers a step names come back as they were, ids included, also in
  // a step over source rows only; a number without tiers then has none again; the tiers of
  // numbers it does not name stay as they are now.
  void eigene_staffeln_zuruecknehmen() {
    const qint64 a = quelle(u"100"_s);
    db().eigene_staffel_setzen(u"100"_s, {{6, 1.5}, {12, 1.2}});
    db().eigene_staffel_setzen(u"200"_s, {{2, 9.0}});
    const auto staffelzeilen = [this](const QString& nummer) {
      QStringList zeilen;
      for (const Zeile& z : db().con.abfragen(u"SELECT * FROM eigene_staffel WHERE eigene_nummer = ? ORDER BY id"_s,
                                              {nummer}))
        zeilen << z.text(u"id"_s) + u'|' + z.text(u"ab_menge"_s) + u'|' + z.text(u"preis"_s);
      return zeilen;
    };
    const QStringList vorher = staffelzeilen(u"100"_s);

    const auto schritt = schritte().merken(u"Stammdaten 100 geändert"_s, std::vector<qint64>{a}, false, false, true);
    schritte().eigene_staffeln_merken(*schritt, {u" 100 "_s, u"101"_s, u"  "_s});
    QCOMPARE(schritt->eigene_staffeln.size(), std::size_t(2));
    db().eigene_staffel_setzen(u"100"_s, {});
    db().eigene_staffel_setzen(u"101"_s, {{3, 2.0}});
    db().eigene_staffel_setzen(u"200"_s, {{4, 8.0}});
    schritte().abschliessen(schritt);

    QCOMPARE(schritte().zuruecknehmen(), u"Stammdaten 100 geändert"_s);
    QCOMPARE(staffelzeilen(u"100"_s), vorher);
    QVERIFY(db().eigene_staffel_holen(u"101"_s).empty());
    QCOMPARE(db().eigene_staffel_holen(u"200"_s), (Eigenstaffel{{4, 8.0}}));
  }

  // A template the step changed comes back; one it created stays.
  void vorlagen_zuruecknehmen() {
    Feldsatz alt = preisfelder();
    db().vorlage_speichern(u"shop.test"_s, alt);
    const std::optional<Feldsatz> gespeichert = db().vorlage_holen(u"shop.test"_s);
    const auto schritt = schritte().merken(u"Vorlage"_s, std::vector<qint64>{}, false, true);
    QVERIFY(schritt->vorlagen.contains(u"shop.test"_s));

    Feldsatz neu = preisfelder();
    neu[0].selektor = u".neuer-preis"_s;
    db().vorlage_speichern(u"shop.test"_s, neu);
    db().vorlage_speichern(u"anderer.test"_s, neu);
    schritte().abschliessen(schritt);

    schritte().zuruecknehmen();
    QCOMPARE(db().vorlage_holen(u"shop.test"_s)->at(0).selektor, u".preis"_s);
    QCOMPARE(db().vorlage_holen(u"shop.test"_s), gespeichert);
    QCOMPARE(db().vorlage_holen(u"anderer.test"_s)->at(0).selektor, u".neuer-preis"_s);
  }

  // The snapshot holds only the newest rows of a long history; undoing must not cut the
  // history down to them. A short history is replaced as a whole.
  void verlauf_laenger_als_kopie_data() {
    QTest::addColumn<int>("zeilen");
    QTest::newRow("kurz") << 3;
    QTest::newRow("länger als die Kopie") << rueckgaengig::VERLAUF_GRENZE + 100;
  }
  void verlauf_laenger_als_kopie() {
    QFETCH(int, zeilen);
    db().einstellung_setzen(u"verlauf_max"_s, u"0"_s);
    Quellangaben angaben;
    angaben.eigene_nummer = u"L-1"_s;
    angaben.bezeichnung = u"Lang"_s;
    angaben.url = u"https://shop.test/lang"_s;
    const qint64 a = db().artikel_anlegen(angaben);
    const QDateTime beginn(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < zeilen; ++i)
      db().con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, 'ok')"_s,
                          {a, zeit::stempel(beginn.addSecs(qint64(i) * 3600)), 1.0 + i % 7});
    db().con.commit();
    const QList<qint64> vorher = verlauf_ids(a);

    const auto schritt = schritte().merken(u"Abfrage"_s, std::vector<qint64>{a});
    QCOMPARE(schritt->verlauf.at(a).size(), std::size_t(std::min(zeilen, rueckgaengig::VERLAUF_GRENZE)));
    lesen(a, 3.0);
    db().con.ausfuehren(u"UPDATE verlauf SET preis = 99 WHERE artikel_id = ? AND id = ?"_s, {a, vorher.last()});
    db().con.commit();
    schritte().abschliessen(schritt);

    schritte().zuruecknehmen();
    QCOMPARE(verlauf_ids(a), vorher);
    QCOMPARE(db().con.wert(u"SELECT preis FROM verlauf WHERE id = ?"_s, {vorher.last()}).zahl(),
             std::optional<double>(1.0 + (zeilen - 1) % 7));
  }

  // Rows are written back through the table's own columns: a key of the copy that the table
  // does not have (here one made to look like SQL) is never written, on insert or update.
  void nur_spalten_der_tabelle_data() {
    QTest::addColumn<bool>("geloescht");
    QTest::newRow("Zeile besteht") << false;
    QTest::newRow("Zeile neu anlegen") << true;
  }
  void nur_spalten_der_tabelle() {
    QFETCH(bool, geloescht);
    const qint64 a = quelle(u"A-1"_s);
    const Zeile original = *db().artikel(a);
    QStringList spalten = original.spalten();
    std::vector<Wert> werte = original.werte();
    spalten << u"gibt_es_nicht"_s << u"notiz = 'x'; DROP TABLE feld; --"_s;
    werte.emplace_back(u"wert"_s);
    werte.emplace_back(u"wert"_s);
    const qsizetype notiz = spalten.indexOf(u"notiz"_s);
    werte[notiz] = Wert(u"aus der Kopie"_s);

    auto schritt = std::make_shared<Schritt>();
    schritt->beschreibung = u"Handgemacht"_s;
    schritt->nur_artikel = true;
    schritt->artikel.emplace(a, Zeile(spalten, werte));
    schritte().stapel.push_back(schritt);
    if (geloescht) db().artikel_loeschen(a);

    QCOMPARE(schritte().zuruecknehmen(), u"Handgemacht"_s);
    QCOMPARE(db().artikel(a)->text(u"notiz"_s), u"aus der Kopie"_s);
    QCOMPARE(db().artikel(a)->text(u"url"_s), original.text(u"url"_s));
    QVERIFY(db().con.tabelle_vorhanden(u"feld"_s));
    QVERIFY(!db().con.tabellen_spalten(u"artikel"_s).contains(u"gibt_es_nicht"_s));
  }

  // A restore that fails half-way changes nothing: the rows stay, the picture of evidence
  // the step would remove stays, and the step can be tried again.
  void fehlschlag_aendert_nichts() {
    const qint64 a = quelle(u"A-1"_s);
    const QString vorher = zustand(a);
    const qint64 beleg_id = beleg_ids(a).first();
    const QString bild = bildpfad(beleg_id);

    auto schritt = std::make_shared<Schritt>();
    schritt->beschreibung = u"Kaputt"_s;
    Zeile kopie = *db().artikel(a);
    std::vector<Wert> werte = kopie.werte();
    werte[kopie.spalten().indexOf(u"bezeichnung"_s)] = Wert(u"anders"_s);
    schritt->artikel.emplace(a, Zeile(kopie.spalten(), werte));
    // A field row without its required name: the insert fails after the source's fields,
    // history and evidence rows were already deleted in the transaction.
    schritt->felder[a] = {Zeile({u"id"_s, u"artikel_id"_s, u"name"_s}, {Wert(qint64(900000)), Wert(a), Wert()})};
    schritte().stapel.push_back(schritt);

    QVERIFY_THROWS_EXCEPTION(DbFehler, schritte().zuruecknehmen());
    QCOMPARE(zustand(a), vorher);
    QVERIFY(QFileInfo::exists(bild));
    QCOMPARE(schritte().stapel.size(), std::size_t(1));
    QCOMPARE(schritte().naechste_beschreibung(), u"Kaputt"_s);
    QVERIFY(!db().con.in_transaktion());
  }

  // A step's text: the German template filled in is stored, and any translation of the template
  // gets the same values, each placeholder replaced once and a value never read as a placeholder.
  void schritttext_data() {
    QTest::addColumn<QString>("muster");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("german") << u"Profil „{name}“ für {n} Artikel gesetzt"_s << u"Profil „Markt {n}“ für 3 Artikel gesetzt"_s;
    QTest::newRow("translated, other order") << u"{n} articles: profile “{name}”"_s << u"3 articles: profile “Markt {n}”"_s;
    QTest::newRow("placeholder twice") << u"{n}/{n}"_s << u"3/3"_s;
    QTest::newRow("unknown brace stays") << u"{x} {n} {"_s << u"{x} 3 {"_s;
  }
  void schritttext() {
    QFETCH(QString, muster);
    QFETCH(QString, erwartet);
    const Schritttext text(u"Profil „{name}“ für {n} Artikel gesetzt"_s, {{u"{name}"_s, u"Markt {n}"_s}, {u"{n}"_s, u"3"_s}});
    QCOMPARE(text.ausgefuellt(muster), erwartet);

    const qint64 a = quelle(u"A-1"_s);
    schritte().merken(text, std::vector<qint64>{a});
    QCOMPARE(schritte().naechste_beschreibung(), u"Profil „Markt {n}“ für 3 Artikel gesetzt"_s);
    QVERIFY(schritte().naechster());
    QCOMPARE(schritte().naechster()->text.vorlage, text.vorlage);
    QCOMPARE(schritte().zuruecknehmen(), u"Profil „Markt {n}“ für 3 Artikel gesetzt"_s);
    QVERIFY(!schritte().naechster());
  }
};

QTEST_GUILESS_MAIN(TestRueckgaengig)
#include "test_rueckgaengig.moc"

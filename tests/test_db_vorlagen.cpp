/*
 * Checks how Datenbank keeps field templates: one per shop domain, named variants beside it, and
 * the marks on a source that name its variant and when it was confirmed. A field set goes in
 * through the save methods, is stored as JSON text, and is compared either as that text or after
 * being read back. Unreadable data is planted with direct SQL, since the save methods build their
 * JSON themselves. Each test gets its own database and a clock set to a fixed time, so the tests
 * do not depend on each other's order, and expected time stamps can be written out as text.
 */
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

// QTest columns carry their values through QVariant, which needs the type registered. The macro
// has to stand outside any namespace and before the first addColumn or QFETCH that uses Feldsatz.
Q_DECLARE_METATYPE(Feldsatz)

namespace {

// UHR and STEMPEL are the same moment, once as a time and once as the text found in the database,
// so they must be changed together. Stamps written out further down, such as 14:06:09 after 60
// seconds, are reckoned from this start as well.
const QDateTime UHR(QDate(2026, 3, 1), QTime(14, 5, 9));
const QString STEMPEL = u"2026-03-01T14:05:09"_s;

// Fallbacks and value stay unset unless given. An unset fallback list is not the same as an empty
// one in the Feld, though both end up as [] in the stored JSON.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false,
          std::optional<QStringList> alt = std::nullopt, std::optional<QString> wert = std::nullopt) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  f.selektor_alt = std::move(alt);
  f.wert = std::move(wert);
  return f;
}

// "name|selektor|fallback,fallback|1 or 0" per field.
QStringList bild(const Feldsatz& felder) {
  // The value (wert) is left out and an unset fallback list looks like an empty one, so two field
  // sets that differ only there compare as equal.
  QStringList aus;
  for (const Feld& f : felder)
    aus << f.name + u'|' + f.selektor + u'|' + f.selektor_alt.value_or(QStringList{}).join(u',') + u'|' +
               (f.ist_preis ? u'1' : u'0');
  return aus;
}

// Takes the stored rows in the order felder() returns them, so comparisons check the field order
// too. A missing value shows as nothing between two bars: "Preis|.neu||neu".
QStringList feldbild(Datenbank& db, qint64 id) {
  QStringList aus;
  for (const Zeile& z : db.felder(id))
    aus << z.text("name") + u'|' + z.text("selektor") + u'|' + z.text("letzter_wert") + u'|' +
               z.text("letzter_status");
  return aus;
}

// Neither set holds an image field. Saving adds one, so PREISFELDER comes back from the database
// with two fields, not one.
const Feldsatz PREISFELDER{feld(u"Preis"_s, u".preis"_s, true)};
const Feldsatz STAFFELFELDER{feld(u"Preis"_s, u".preis"_s, true), feld(u"Staffelpreis"_s, u".staffel"_s, true)};

}  // namespace

// Holds the fixture for one test at a time; init builds it and cleanup takes it down. The helpers
// reach the database through db(), so they work only between those two calls.
class TestDbVorlagen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder so that the default destruction order also closes the database
  // before the folder goes away.
  std::unique_ptr<Datenbank> _db;
  Datenbank& db() { return *_db; }

  // Without fields the choice is left to artikel_anlegen, which then stores a price field with no
  // selector plus the image field. Several sources may share the default number "N"; tests that
  // check the origin pass their own.
  qint64 quelle(const QString& url, std::optional<Feldsatz> felder = std::nullopt, const QString& nummer = u"N"_s) {
    Quellangaben a;
    a.eigene_nummer = nummer;
    a.bezeichnung = u"Artikel"_s;
    a.url = url;
    a.felder = std::move(felder);
    return db().artikel_anlegen(a);
  }
  QString spalte(const QString& sql, const Verbindung::Parameter& p) { return db().con.wert(sql, p).text(); }
  // A null or non-numeric result becomes -1, so it cannot pass for a count of 0.
  qint64 zahl(const QString& sql, const Verbindung::Parameter& p = {}) {
    return db().con.wert(sql, p).ganz().value_or(-1);
  }
  QString shop_json(const QString& domain) {
    return spalte(u"SELECT felder_json FROM shop_vorlage WHERE domain = ?"_s, {domain});
  }
  // Gives variant name and confirmation time as "name|time"; a bare "|" means neither is set. The
  // source must exist, because the result of artikel() is dereferenced unchecked.
  QString marke(qint64 id) {
    const Quelle q = *db().artikel(id);
    return q.text("vorlage_name") + u'|' + q.text("vorlage_geprueft");
  }

 private slots:
  void init() {
    // The folder has to exist before the database is opened, and the clock is set before a test
    // writes its first row.
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    // The clock is set through free functions and does not belong to the database, so it needs its
    // own release; otherwise the fixed time would outlast the test.
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  void vorlagen_json_data() {
    QTest::addColumn<Feldsatz>("felder");
    QTest::addColumn<QString>("json");
    // Shows what the JSON drops and adds: the value "9,99 €" is gone, the fallbacks keep their
    // order, a field without fallbacks gets [], and the image field is appended at the end.
    QTest::newRow("Bild angehängt, Werte weg, Umlaute roh")
        << Feldsatz{feld(u"Preis"_s, u"span.preis"_s, true, QStringList{u".alt"_s, u"#p2"_s}, u"9,99 €"_s),
                    feld(u"Verfügbarkeit"_s, u"#lager"_s)}
        << u"[{\"name\": \"Preis\", \"selektor\": \"span.preis\", \"selektor_alt\": [\".alt\", \"#p2\"], \"ist_preis\": true}, "
           u"{\"name\": \"Verfügbarkeit\", \"selektor\": \"#lager\", \"selektor_alt\": [], \"ist_preis\": false}, "
           u"{\"name\": \"Produktbild\", \"selektor\": \"@image\", \"selektor_alt\": [], \"ist_preis\": false}]"_s;
    // The image field is recognised despite case and surrounding spaces. Its name is normalised,
    // the empty selector becomes @image and the price flag is cleared, but it keeps first place
    // and no second one is added.
    QTest::newRow("Bildfeld klein mit Leerzeichen bleibt an seinem Platz")
        << Feldsatz{feld(u"  produktbild "_s, u""_s, true), feld(u"Preis"_s, u"a[title=\"x\"]"_s, true)}
        << u"[{\"name\": \"Produktbild\", \"selektor\": \"@image\", \"selektor_alt\": [], \"ist_preis\": false}, "
           u"{\"name\": \"Preis\", \"selektor\": \"a[title=\\\"x\\\"]\", \"selektor_alt\": [], \"ist_preis\": true}]"_s;
    // @image only fills an empty selector; a selector given for the image field is kept along with
    // its fallbacks.
    QTest::newRow("eigener Bildselektor bleibt")
        << Feldsatz{feld(u"Produktbild"_s, u"img.gross"_s, false, QStringList{u"img"_s})}
        << u"[{\"name\": \"Produktbild\", \"selektor\": \"img.gross\", \"selektor_alt\": [\"img\"], \"ist_preis\": false}]"_s;
  }
  void vorlagen_json() {
    QFETCH(Feldsatz, felder);
    QFETCH(QString, json);
    db().vorlage_speichern(u"shop.de"_s, felder);
    QCOMPARE(shop_json(u"shop.de"_s), json);
    QCOMPARE(spalte(u"SELECT geaendert_am FROM shop_vorlage WHERE domain = ?"_s, {u"shop.de"_s}), STEMPEL);
    // Reading gives the same slim set back; the read image field carries an empty value.
    const Feldsatz gelesen = *db().vorlage_holen(u"shop.de"_s);
    QCOMPARE(Datenbank::vorlage_json(gelesen), json);
    for (const Feld& f : gelesen) QCOMPARE(f.wert.has_value(), db::ist_produktbild_feld(f));
  }

  void felder_aus_zeilen_data() {
    QTest::addColumn<QVariant>("selektor_alt");  // invalid = SQL null
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("JSON-Liste als Text") << QVariant(u"[\".a\", \".b\"]"_s) << u"[\".a\", \".b\"]"_s;
    // Text that is not a JSON list yields no fallbacks instead of an error. The same goes for a
    // bare selector such as ".a", which is not wrapped into a list.
    QTest::newRow("unlesbar") << QVariant(u"[.a"_s) << u"[]"_s;
    QTest::newRow("einzelner Selektor") << QVariant(u".a"_s) << u"[]"_s;
    QTest::newRow("null") << QVariant() << u"[]"_s;
  }
  void felder_aus_zeilen() {
    QFETCH(QVariant, selektor_alt);
    QFETCH(QString, erwartet);
    // Names and values are matched by position. The null selector must come out as an empty
    // string, 7 must count as true for the price flag, and "12,00" must not appear in the JSON.
    const Zeile zeile({u"name"_s, u"selektor"_s, u"selektor_alt"_s, u"ist_preis"_s, u"letzter_wert"_s},
                      {Wert(u"Preis"_s), Wert(), selektor_alt.isValid() ? Wert(selektor_alt.toString()) : Wert(),
                       Wert(7), Wert(u"12,00"_s)});
    QCOMPARE(Datenbank::vorlage_json({Feld::aus_zeile(zeile)}),
             u"[{\"name\": \"Preis\", \"selektor\": \"\", \"selektor_alt\": "_s + erwartet +
                 u", \"ist_preis\": true}, {\"name\": \"Produktbild\", \"selektor\": \"@image\", \"selektor_alt\": [], \"ist_preis\": false}]"_s);
  }

  void unlesbare_vorlagen() {
    const QString gut = Datenbank::vorlage_json(PREISFELDER);
    // Only a.de gets a readable template. The others fail in different ways: an object in place of
    // a list, a list of numbers in place of fields, and JSON that is cut off.
    db().con.ausfuehren(u"INSERT INTO shop_vorlage (domain, felder_json) VALUES ('a.de', ?), ('b.de', '{\"name\": 1}'), "
                        "('c.de', '[1, 2]'), ('d.de', '[')"_s,
                        {gut});
    db().con.commit();
    QVERIFY(db().vorlage_holen(u"a.de"_s));
    for (const QString& d : {u"b.de"_s, u"c.de"_s, u"d.de"_s, u"fehlt.de"_s}) QVERIFY2(!db().vorlage_holen(d), qPrintable(d));
    // Listing and fetching differ here: vorlage_holen gives nothing for an unreadable template,
    // while alle_vorlagen keeps its row with an empty field set, so all four domains appear.
    const std::vector<Vorlage> alle = db().alle_vorlagen();
    QCOMPARE(alle.size(), 4u);
    QCOMPARE(alle[0].domain, u"a.de"_s);
    // Two fields, because the image field was added to the single price field when the JSON was
    // built.
    QCOMPARE(alle[0].felder.size(), 2u);
    for (std::size_t i = 1; i < alle.size(); ++i) QVERIFY(alle[i].felder.empty());
  }

  void vorlage_speichern_grenzen() {
    // An empty domain or an empty field set is ignored without an error, and no row is written.
    db().vorlage_speichern(u""_s, PREISFELDER);
    db().vorlage_speichern(u"shop.de"_s, {});
    QCOMPARE(zahl(u"SELECT COUNT(*) FROM shop_vorlage"_s), 0);

    db().vorlage_speichern(u"shop.de"_s, PREISFELDER);
    zeit::uhr_weiter(60);
    // A second save for the same domain overwrites the row and renews its time: 14:05:09 plus 60
    // seconds gives 14:06:09.
    db().vorlage_speichern(u"shop.de"_s, STAFFELFELDER);
    QCOMPARE(zahl(u"SELECT COUNT(*) FROM shop_vorlage"_s), 1);
    QCOMPARE(shop_json(u"shop.de"_s), Datenbank::vorlage_json(STAFFELFELDER));
    QCOMPARE(spalte(u"SELECT geaendert_am FROM shop_vorlage"_s, {}), u"2026-03-01T14:06:09"_s);
    QVERIFY(!db().con.in_transaktion());

    quelle(u"https://www.shop.de/1"_s);
    quelle(u"https://shop.de/2"_s);
    QCOMPARE(db().alle_vorlagen().front().artikel, 2);
    db().variante_speichern(u"shop.de"_s, u"V"_s, PREISFELDER);
    db().vorlage_loeschen(u"shop.de"_s);
    QVERIFY(!db().vorlage_holen(u"shop.de"_s));
    QCOMPARE(db().varianten(u"shop.de"_s).size(), 1u);  // the variants stay
  }

  void art_erkennen_data() {
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<QString>("art");
    QTest::newRow("Preis und Bild") << QStringList{u"Preis"_s, u"Produktbild"_s} << u"einzel"_s;
    QTest::newRow("Staffelpreis") << QStringList{u"Preis"_s, u"Staffelpreis"_s} << u"staffel"_s;
    // Keywords match inside words: "Frontier" contains "tier" and so counts as graduated pricing.
    // This row pins that down, so a switch to whole-word matching would fail here.
    QTest::newRow("tier in einem Wort") << QStringList{u"Frontier"_s} << u"staffel"_s;
    QTest::newRow("Mengenpreis groß") << QStringList{u"MENGENPREIS"_s} << u"staffel"_s;
    // Neither name is a keyword by itself. The match arises only when the names are joined with a
    // space and compared without regard to case, as "ab menge".
    QTest::newRow("ab menge über zwei Namen") << QStringList{u"ab"_s, u"Menge"_s} << u"staffel"_s;
    QTest::newRow("bulk") << QStringList{u"Bulk offer"_s} << u"staffel"_s;
    QTest::newRow("keine Felder") << QStringList{} << u"unbekannt"_s;
    // One nameless field gives the same result as no fields at all, so it is the text of the names
    // that decides and not the number of fields.
    QTest::newRow("ein Feld ohne Namen") << QStringList{u""_s} << u"unbekannt"_s;
  }
  void art_erkennen() {
    QFETCH(QStringList, namen);
    Feldsatz felder;
    for (const QString& n : namen) felder.push_back(feld(n, u".x"_s));
    // QTEST compares with the data column of that name, so "art" needs no QFETCH.
    QTEST(Datenbank::art_erkennen(felder), "art");
  }

  void variante_speichern_und_erneut() {
    const qint64 id = quelle(u"https://shop.de/herkunft"_s, std::nullopt, u"H-1"_s);
    // A blank name falls back to "Standard". With no kind given it is derived from the field
    // names, here "einzel", and the source row supplies the origin's id, number and address.
    QCOMPARE(db().variante_speichern(u"shop.de"_s, u"   "_s, PREISFELDER, std::nullopt, db().artikel(id)),
             u"Standard"_s);
    Zeile v = *db().con.eine(u"SELECT * FROM vorlage_variante"_s);
    QCOMPARE(v.text("art"), u"einzel"_s);
    QCOMPARE(*v.ganz("herkunft_id"), id);
    QCOMPARE(v.text("herkunft_nr"), u"H-1"_s);
    QCOMPARE(v.text("herkunft_url"), u"https://shop.de/herkunft"_s);
    QCOMPARE(v.text("angelegt_am"), STEMPEL);

    // Again without an origin: kind and fields replaced, origin and creation time kept.
    zeit::uhr_weiter(3600);
    // A row with an empty number and no id counts as no origin, so it must not overwrite the one
    // already stored.
    Zeile ohne({u"eigene_nummer"_s}, {Wert(u""_s)});
    // The name is trimmed before the lookup, so " Standard " meets the existing variant and
    // updates it instead of adding a second.
    QCOMPARE(db().variante_speichern(u"shop.de"_s, u" Standard "_s, STAFFELFELDER, std::nullopt, ohne),
             u"Standard"_s);
    v = *db().con.eine(u"SELECT * FROM vorlage_variante"_s);
    QCOMPARE(zahl(u"SELECT COUNT(*) FROM vorlage_variante"_s), 1);
    QCOMPARE(v.text("art"), u"staffel"_s);
    QCOMPARE(v.text("felder_json"), Datenbank::vorlage_json(STAFFELFELDER));
    QCOMPARE(*v.ganz("herkunft_id"), id);
    QCOMPARE(v.text("herkunft_nr"), u"H-1"_s);
    QCOMPARE(v.text("herkunft_url"), u"https://shop.de/herkunft"_s);
    QCOMPARE(v.text("angelegt_am"), STEMPEL);
    QCOMPARE(v.text("geaendert_am"), u"2026-03-01T15:05:09"_s);
    // The shop template mirrors the variant saved last.
    QCOMPARE(shop_json(u"shop.de"_s), v.text("felder_json"));

    // A new origin replaces the old one; a given kind wins over the names.
    const qint64 id2 = quelle(u"https://shop.de/neu"_s, std::nullopt, u"H-2"_s);
    db().variante_speichern(u"shop.de"_s, u"Standard"_s, STAFFELFELDER, u"einzel"_s, db().artikel(id2));
    v = *db().con.eine(u"SELECT * FROM vorlage_variante"_s);
    QCOMPARE(v.text("art"), u"einzel"_s);
    QCOMPARE(*v.ganz("herkunft_id"), id2);
    QCOMPARE(v.text("herkunft_nr"), u"H-2"_s);

    // A missing domain or an empty field set is answered with an empty name, and the count below
    // shows that nothing was written.
    QCOMPARE(db().variante_speichern(u""_s, u"X"_s, PREISFELDER), QString());
    QCOMPARE(db().variante_speichern(u"shop.de"_s, u"X"_s, {}), QString());
    QCOMPARE(zahl(u"SELECT COUNT(*) FROM vorlage_variante"_s), 1);
    QVERIFY(!db().con.in_transaktion());
  }

  void varianten_liste_und_zaehlung() {
    db().variante_speichern(u"shop.de"_s, u"Zweit"_s, STAFFELFELDER);
    db().variante_speichern(u"shop.de"_s, u"Erst"_s, PREISFELDER);
    db().variante_speichern(u"anders.de"_s, u"Erst"_s, PREISFELDER);
    // Makes one variant unreadable behind the database's back, to show below how listing and
    // fetching treat it.
    db().con.ausfuehren(u"UPDATE vorlage_variante SET felder_json = 'kaputt' WHERE name = 'Zweit'"_s);
    db().con.commit();
    const qint64 a = quelle(u"https://shop.de/a"_s), b = quelle(u"https://m.shop.de/b"_s);
    const qint64 c = quelle(u"https://anders.de/c"_s);
    db().artikel_variante_merken(a, u"Erst"_s);
    // Marked without confirmation: the name is stored but no time. Such a source still counts as
    // using the variant.
    db().artikel_variante_merken(b, u"Erst"_s, false);
    db().artikel_variante_merken(c, u"Erst"_s);

    const std::vector<Variante> liste = db().varianten(u"shop.de"_s);
    QCOMPARE(liste.size(), 2u);
    QCOMPARE(liste[0].name, u"Erst"_s);
    // Sources a and b count, the latter through m.shop.de. Source c carries the same variant name
    // but belongs to anders.de, so it is left out.
    QCOMPARE(liste[0].artikel, 2);
    QCOMPARE(bild(liste[0].felder), bild(db::produktbild_ergaenzen(PREISFELDER)));
    // Saved first but listed second, as the list is ordered by name. The unreadable variant stays
    // in it with empty fields, whereas variante_holen returns nothing for it.
    QCOMPARE(liste[1].name, u"Zweit"_s);
    QCOMPARE(liste[1].artikel, 0);
    QVERIFY(liste[1].felder.empty());
    QVERIFY(!db().variante_holen(u"shop.de"_s, u"Zweit"_s));
    QVERIFY(!db().variante_holen(u"shop.de"_s, u"Fehlt"_s));
    QCOMPARE(bild(*db().variante_holen(u"shop.de"_s, u"Erst"_s)), bild(liste[0].felder));
    QVERIFY(db().varianten(u""_s).empty());
  }

  // Without its own commit a variant mark stays in the caller's transaction: a rollback takes
  // it back, so a write over many sources is whole or not at all.
  void variante_merken_ohne_commit_data() {
    QTest::addColumn<bool>("sofort");
    QTest::newRow("sofort") << true;
    QTest::newRow("aufgeschoben") << false;
  }
  void variante_merken_ohne_commit() {
    QFETCH(bool, sofort);
    const qint64 a = quelle(u"https://shop.de/a"_s);
    db().artikel_variante_merken(a, u"Erst"_s, true, sofort);
    // Undoes only what is still uncommitted. With sofort the mark is already committed and remains
    // as "Erst|2026-03-01T14:05:09"; otherwise "|" is left. The source itself survives both ways,
    // since artikel_anlegen has committed it.
    db().con.rollback();
    QCOMPARE(marke(a), sofort ? u"Erst|"_s + STEMPEL : u"|"_s);
  }

  void variante_loeschen() {
    const qint64 a = quelle(u"https://shop.de/a"_s), b = quelle(u"https://shop.de/b"_s);
    db().variante_speichern(u"shop.de"_s, u"Einzel"_s, PREISFELDER);
    // The steps give the variants different change times, 14:05:09, 14:05:19 and 14:05:29. Without
    // them it would be open which one was changed last when the shop template has to fall back.
    zeit::uhr_weiter(10);
    db().variante_speichern(u"shop.de"_s, u"Staffel"_s, STAFFELFELDER);
    zeit::uhr_weiter(10);
    db().variante_speichern(u"shop.de"_s, u"Dritte"_s, {feld(u"Preis"_s, u".drei"_s, true)});
    db().artikel_variante_merken(a, u"Dritte"_s);
    db().artikel_variante_merken(b, u"Einzel"_s);

    // One of several: the shop template becomes the most recently changed one left.
    db().variante_loeschen(u"shop.de"_s, u"Dritte"_s);
    // Deleting a variant clears both name and confirmation at the sources that used it; sources
    // marked with another variant keep theirs.
    QCOMPARE(marke(a), u"|"_s);
    QCOMPARE(marke(b), u"Einzel|"_s + zeit::jetzt_text());
    QCOMPARE(shop_json(u"shop.de"_s), Datenbank::vorlage_json(STAFFELFELDER));

    // A name that is not stored changes nothing.
    db().variante_loeschen(u"shop.de"_s, u"Fehlt"_s);
    QCOMPARE(shop_json(u"shop.de"_s), Datenbank::vorlage_json(STAFFELFELDER));
    QVERIFY(!db().con.in_transaktion());

    db().variante_loeschen(u"shop.de"_s, u"Staffel"_s);
    QCOMPARE(shop_json(u"shop.de"_s), Datenbank::vorlage_json(PREISFELDER));
    // The last one takes the shop template along.
    db().variante_loeschen(u"shop.de"_s, u"Einzel"_s);
    QCOMPARE(marke(b), u"|"_s);
    QCOMPARE(zahl(u"SELECT COUNT(*) FROM shop_vorlage"_s), 0);
    // Variants and shop template are both gone now, so there is nothing left to build a variant
    // from.
    QVERIFY(!db().varianten_nachziehen(u"shop.de"_s));
  }

  void geloescht_ohne_variante_behaelt_alte_vorlage() {
    db().vorlage_speichern(u"alt.de"_s, PREISFELDER);
    // Nothing is deleted here, so the rule that the last variant takes the shop template along
    // must not apply. A template saved without variants has to survive this call.
    db().variante_loeschen(u"alt.de"_s, u"Standard"_s);
    QVERIFY(db().vorlage_holen(u"alt.de"_s));
  }

  void variante_umbenennen_data() {
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("neu");
    QTest::addColumn<bool>("erwartet");
    QTest::newRow("getrimmt") << u"A"_s << u"  Neu "_s << true;
    // After trimming, the new name equals the old one. That is reported as false, like a name
    // already taken, and changes nothing.
    QTest::newRow("eigener Name") << u"A"_s << u" A "_s << false;
    QTest::newRow("vergeben") << u"A"_s << u"B"_s << false;
    QTest::newRow("leer") << u"A"_s << u"   "_s << false;
    QTest::newRow("alter Name fehlt") << u"Fehlt"_s << u"Neu"_s << false;
  }
  void variante_umbenennen() {
    QFETCH(QString, alt);
    QFETCH(QString, neu);
    QFETCH(bool, erwartet);
    db().variante_speichern(u"shop.de"_s, u"A"_s, PREISFELDER);
    db().variante_speichern(u"shop.de"_s, u"B"_s, STAFFELFELDER);
    const qint64 a1 = quelle(u"https://shop.de/1"_s), a2 = quelle(u"https://www.shop.de/2"_s);
    const qint64 fremd = quelle(u"https://anders.de/3"_s), b = quelle(u"https://shop.de/4"_s);
    for (qint64 id : {a1, a2, fremd}) db().artikel_variante_merken(id, u"A"_s);
    db().artikel_variante_merken(b, u"B"_s);
    // In the "Fehlt" row a2 gets a mark for a variant that is not stored, so the last check can
    // show that a failed rename leaves it alone. In the other rows this only repeats the mark of
    // a1.
    db().artikel_variante_merken(u"Fehlt"_s == alt ? a2 : a1, alt);
    const QString geaendert = spalte(u"SELECT geaendert_am FROM vorlage_variante WHERE name = 'A'"_s, {});
    // Moves the clock so that a rename which renewed the change time would be noticed; the time
    // read before must still be there afterwards.
    zeit::uhr_weiter(5);

    QCOMPARE(db().variante_umbenennen(u"shop.de"_s, alt, neu), erwartet);
    QVERIFY(!db().con.in_transaktion());
    const QString ziel = erwartet ? u"Neu"_s : u"A"_s;
    // The list is ordered by name: after A becomes "Neu", B comes first; without a rename A stays
    // in front.
    QCOMPARE(db().varianten(u"shop.de"_s).front().name, erwartet ? u"B"_s : u"A"_s);
    QCOMPARE(db().artikel(a1)->text("vorlage_name"), ziel);
    // A source of another domain with the same variant name must not be renamed along.
    QCOMPARE(db().artikel(fremd)->text("vorlage_name"), u"A"_s);
    QCOMPARE(db().artikel(b)->text("vorlage_name"), u"B"_s);
    if (erwartet) {
      QCOMPARE(db().artikel(a2)->text("vorlage_name"), u"Neu"_s);
      QCOMPARE(spalte(u"SELECT geaendert_am FROM vorlage_variante WHERE name = 'Neu'"_s, {}), geaendert);
    }
    if (alt == u"Fehlt"_s) QCOMPARE(db().artikel(a2)->text("vorlage_name"), u"Fehlt"_s);
  }

  void marken_und_offene_einrichtung_data() {
    QTest::addColumn<Feldsatz>("felder");
    QTest::addColumn<QString>("name");  // "∅": not marked
    QTest::addColumn<bool>("geprueft");
    QTest::addColumn<bool>("offen");
    const Feldsatz eingerichtet{feld(u"Preis"_s, u".p"_s, true), feld(u"Titel"_s, u"h1"_s)};
    QTest::newRow("eingerichtet und bestätigt") << eingerichtet << u"V"_s << true << false;
    QTest::newRow("nicht bestätigt") << eingerichtet << u"V"_s << false << true;
    QTest::newRow("ohne Variante") << eingerichtet << u"∅"_s << true << true;
    // A set-up image field alone is not enough; some other field with a selector is needed before
    // a source counts as set up.
    QTest::newRow("nur Bildfeld") << Feldsatz{feld(u"Produktbild"_s, u"@image"_s)} << u"V"_s << true << true;
    // A selector of spaces counts as empty, and one such field keeps the whole source open even
    // though the price field is set up.
    QTest::newRow("leerer Selektor") << Feldsatz{feld(u"Preis"_s, u".p"_s, true), feld(u"Titel"_s, u"  "_s)}
                                     << u"V"_s << true << true;
  }
  void marken_und_offene_einrichtung() {
    QFETCH(Feldsatz, felder);
    QFETCH(QString, name);
    QFETCH(bool, geprueft);
    QFETCH(bool, offen);
    const qint64 id = quelle(u"https://shop.de/1"_s, felder);
    if (name != u"∅"_s) db().artikel_variante_merken(id, name, geprueft);
    QCOMPARE(marke(id), name == u"∅"_s ? u"|"_s : name + u'|' + (geprueft ? STEMPEL : QString()));
    QCOMPARE(db().artikel_einrichtung_offen(db().artikel(id)), offen);
    QCOMPARE(db().domain_uebersicht(u"shop.de"_s).offen, offen ? 1 : 0);
    // Given fields stand in for the stored ones.
    QVERIFY(db().artikel_einrichtung_offen(db().artikel(id), Feldsatz{}));
  }

  void offen_markieren_und_fehlende_zeile() {
    const Feldsatz felder{feld(u"Preis"_s, u".p"_s, true)};
    const qint64 id = quelle(u"https://shop.de/1"_s, felder);
    db().artikel_variante_merken(id, u"V"_s);
    QVERIFY(!db().artikel_einrichtung_offen(db().artikel(id)));
    db().artikel_variante_offen_markieren(id);
    // Marking as open removes only the confirmation time; the variant name stays and can be
    // confirmed again later.
    QCOMPARE(marke(id), u"V|"_s);
    QVERIFY(db().artikel_einrichtung_offen(db().artikel(id)));
    // Name and confirmation are written independently: clearing the name still sets the time,
    // which gives "|2026-03-01T14:05:09". The source would still be open, as it has no variant.
    db().artikel_variante_merken(id, std::nullopt);
    QCOMPARE(marke(id), u"|"_s + STEMPEL);
    QVERIFY(db().artikel_einrichtung_offen(std::nullopt));
    // A row of an older store without the mark columns counts as not marked.
    const Zeile alt({u"id"_s}, {Wert(id)});
    QVERIFY(db().artikel_einrichtung_offen(alt));
    QVERIFY(!db().con.in_transaktion());
  }

  void variantenuebersicht() {
    const Feldsatz felder{feld(u"Preis"_s, u".p"_s, true)};
    const qint64 offen1 = quelle(u"https://shop.de/1"_s);  // price field without selector
    const qint64 offen2 = quelle(u"https://shop.de/2"_s, felder);
    const qint64 ungeprueft = quelle(u"https://shop.de/3"_s, felder);
    const qint64 fertig = quelle(u"https://www.shop.de/4"_s, felder);
    quelle(u"https://zweit.de/5"_s, felder);
    db().artikel_variante_merken(offen1, u"V"_s);
    db().artikel_variante_merken(ungeprueft, u"V"_s, false);
    db().artikel_variante_merken(fertig, u"V"_s);
    Q_UNUSED(offen2);
    db().variante_speichern(u"shop.de"_s, u"V"_s, felder);
    db().variante_speichern(u"ohne-quellen.de"_s, u"W"_s, felder);
    // A domain known only from a shop template, with neither sources nor variants, must show up in
    // the overview too.
    db().vorlage_speichern(u"nur-vorlage.de"_s, felder);

    const std::vector<Shopeintrag> liste = db().variantenuebersicht();
    QStringList zeilen;
    for (const Shopeintrag& e : liste) {
      QStringList namen;
      for (const Variante& v : e.varianten) namen << v.name + u':' + QString::number(v.artikel);
      zeilen << u"%1 %2 %3 %4 [%5]"_s.arg(e.domain).arg(e.artikel).arg(e.offen).arg(e.ungeprueft).arg(namen.join(u','));
    }
    // Per domain: sources, open, unconfirmed, then variants with their number of sources. For
    // shop.de the two open ones are the source without a selector and the one without a variant;
    // the unconfirmed source is counted apart, and V has three marks.
    QCOMPARE(zeilen, (QStringList{u"nur-vorlage.de 0 0 0 []"_s, u"ohne-quellen.de 0 0 0 [W:0]"_s,
                                  u"shop.de 4 2 1 [V:3]"_s, u"zweit.de 1 1 0 []"_s}));
    // The store's own counting calls a source open that lacks a confirmation.
    const Domainzahlen z = db().domain_uebersicht(u"shop.de"_s);
    QCOMPARE(z.gesamt, 4);
    QCOMPARE(z.eingerichtet, 1);
    // Here the unconfirmed source counts as open as well, so 4 sources less 1 finished leave 3,
    // against 2 in the overview above.
    QCOMPARE(z.offen, 3);
  }

  void varianten_nachziehen() {
    // Only with a readable shop template and no variants.
    QVERIFY(!db().varianten_nachziehen(u"leer.de"_s));
    db().con.ausfuehren(u"INSERT INTO shop_vorlage (domain, felder_json) VALUES ('kaputt.de', 'x')"_s);
    db().con.commit();
    QVERIFY(!db().varianten_nachziehen(u"kaputt.de"_s));

    db().vorlage_speichern(u"staffel.de"_s, STAFFELFELDER);
    // Builds the first variant from the shop template. Its name follows from the kind,
    // "Staffelpreis" or "Einzelpreis", and it has no origin because no source is involved.
    QVERIFY(db().varianten_nachziehen(u"staffel.de"_s));
    std::vector<Variante> v = db().varianten(u"staffel.de"_s);
    QCOMPARE(v.size(), 1u);
    QCOMPARE(v[0].name, u"Staffelpreis"_s);
    QCOMPARE(v[0].art, u"staffel"_s);
    QVERIFY(!v[0].herkunft_id);
    QCOMPARE(v[0].felder_json, Datenbank::vorlage_json(STAFFELFELDER));
    // Repeating the call is harmless: a variant exists by now, so it reports false and adds no
    // second one.
    QVERIFY(!db().varianten_nachziehen(u"staffel.de"_s));
    QCOMPARE(db().varianten(u"staffel.de"_s).size(), 1u);

    db().vorlage_speichern(u"einzel.de"_s, PREISFELDER);
    QVERIFY(db().varianten_nachziehen(u"einzel.de"_s));
    v = db().varianten(u"einzel.de"_s);
    QCOMPARE(v.front().name, u"Einzelpreis"_s);
    QCOMPARE(v.front().art, u"einzel"_s);
  }

  void vorlage_anwenden() {
    QCOMPARE(db().vorlage_anwenden(u"shop.de"_s), 0);
    const qint64 leer = quelle(u"https://shop.de/1"_s);
    const qint64 eingerichtet = quelle(u"https://shop.de/2"_s, Feldsatz{feld(u"Preis"_s, u".alt"_s, true)});
    const qint64 mit_wert = quelle(u"https://shop.de/3"_s, Feldsatz{feld(u"Preis"_s, u".neu"_s, true)});
    const qint64 fremd = quelle(u"https://anders.de/4"_s);
    // Gives only the price field a value and a status, so the comparison at the end can tell kept
    // fields from newly written ones.
    db().con.ausfuehren(u"UPDATE feld SET letzter_wert = '5,00', letzter_status = 'ok' WHERE artikel_id = ? AND name = 'Preis'"_s,
                        {mit_wert});
    db().con.commit();
    db().vorlage_speichern(u"shop.de"_s, {feld(u"Preis"_s, u".neu"_s, true), feld(u"Titel"_s, u"h1"_s)});

    // By default only sources not yet set up are filled. Of the three at shop.de that is just the
    // first; the other two already have a price selector and are not counted.
    QCOMPARE(db().vorlage_anwenden(u"shop.de"_s), 1);
    QCOMPARE(feldbild(db(), leer), (QStringList{u"Preis|.neu||neu"_s, u"Titel|h1||neu"_s, u"Produktbild|@image||neu"_s}));
    QCOMPARE(feldbild(db(), eingerichtet), (QStringList{u"Preis|.alt||neu"_s, u"Produktbild|@image||neu"_s}));
    QCOMPARE(feldbild(db(), fremd), (QStringList{u"Preis|||neu"_s, u"Produktbild|@image||neu"_s}));

    // With false the template replaces the fields of sources already set up as well. All three
    // count, even the one whose price selector was the same before.
    QCOMPARE(db().vorlage_anwenden(u"shop.de"_s, false), 3);
    QCOMPARE(feldbild(db(), eingerichtet), (QStringList{u"Preis|.neu||neu"_s, u"Titel|h1||neu"_s, u"Produktbild|@image||neu"_s}));
    // A value stays where name and main selector are unchanged.
    QCOMPARE(feldbild(db(), mit_wert),
             (QStringList{u"Preis|.neu|5,00|ok"_s, u"Titel|h1||neu"_s, u"Produktbild|@image||neu"_s}));
    QVERIFY(!db().con.in_transaktion());
  }

  void vorlage_anwenden_faellt_ganz_zurueck() {
    const qint64 erste = quelle(u"https://shop.de/1"_s);
    const qint64 zweite = quelle(u"https://shop.de/2"_s);
    db().vorlage_speichern(u"shop.de"_s, {feld(u"Preis"_s, u".neu"_s, true)});
    // Fails only for the second source and only for the new selector, so the first source can show
    // whether the whole run is undone. The id is put into the text because SQLite allows no bound
    // parameters in a trigger.
    db().con.ausfuehren(u"CREATE TRIGGER sperre BEFORE INSERT ON feld WHEN new.artikel_id = %1 AND "
                        "new.selektor = '.neu' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s.arg(zweite));
    // A write of the caller that is not committed yet survives the failure.
    db().con.ausfuehren(u"UPDATE artikel SET notiz = 'vorher' WHERE id = ?"_s, {erste});
    QVERIFY_THROWS_EXCEPTION(DbFehler, db().vorlage_anwenden(u"shop.de"_s));
    // No transaction is open any more, yet the note is found below: the caller's pending write was
    // committed, and only the template's own changes were taken back.
    QVERIFY(!db().con.in_transaktion());
    QCOMPARE(feldbild(db(), erste), (QStringList{u"Preis|||neu"_s, u"Produktbild|@image||neu"_s}));
    QCOMPARE(db().artikel(erste)->text("notiz"), u"vorher"_s);
  }

  void alle_domains() {
    quelle(u"https://www.shop.de/1"_s);
    quelle(u"https://m.shop.de/2"_s);
    quelle(u"http://shop.de/3"_s);
    quelle(u"https://laden.co.uk/4"_s);
    quelle(u""_s);
    quelle(u"https://"_s);
    const std::vector<std::pair<QString, qint64>> erwartet{{u"laden.co.uk"_s, 1}, {u"shop.de"_s, 3}};
    QCOMPARE(db().alle_domains(), erwartet);
    QCOMPARE(db().artikel_mit_domain(u"shop.de"_s).size(), 3u);
    // An empty domain finds nothing, although two stored sources have no domain of their own.
    QVERIFY(db().artikel_mit_domain(u""_s).empty());
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class because a Q_OBJECT class defined in a source file has no header for moc to
// process.
QTEST_GUILESS_MAIN(TestDbVorlagen)
#include "test_db_vorlagen.moc"

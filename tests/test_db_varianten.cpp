/*
 * Exercises how Datenbank recognises stored variants of one shop that read the same parts of a
 * page, and how it merges them. The tests follow the path of the data: a selector is reduced to a
 * signature, signatures and the price flag give each field a role, roles decide the kind of a
 * variant and whether two are alike, and alike variants form groups of a plan that is then applied
 * to the database. The early tests call static functions on values built by the small helpers
 * below; the later ones store variants and sources first and compare rows afterwards. Each test
 * and each data row gets its own database and a clock set to the same moment.
 */
#include <QTest>
#include <memory>

#include "db.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

// Makes the type known to Qt's meta-type system, through which addColumn, newRow and QFETCH check
// and carry the values of a column.
Q_DECLARE_METATYPE(Feldsatz)

namespace {

// The merge test moves on from here in steps of 60 seconds and compares literal times, so 14:05:09
// and 14:06:09 there depend on this value.
const QDateTime UHR(QDate(2026, 3, 1), QTime(14, 5, 9));

// An absent fallback list stays distinct from an empty one in the field, although bild() prints
// both the same way.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false,
          std::optional<QStringList> alt = std::nullopt) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  f.selektor_alt = std::move(alt);
  return f;
}

Feld preis(const QString& selektor, std::optional<QStringList> alt = std::nullopt) {
  return feld(u"Preis"_s, selektor, true, std::move(alt));
}
Feld titel(const QString& selektor) { return feld(u"Titel"_s, selektor); }
Feld nummer(const QString& selektor) { return feld(u"Nummer"_s, selektor); }
// The name given here has no say in the role of the field; tests get a tier role through the
// selector, for example `.tier-price`.
Feld staffel(const QString& selektor) { return feld(u"Staffelpreis"_s, selektor, true); }

// The source count is part of the value; for stored variants the tests create real sources with
// quelle() instead.
Variante variante(const QString& name, Feldsatz felder, qint64 artikel = 0) {
  Variante v;
  v.name = name;
  v.felder = std::move(felder);
  v.artikel = artikel;
  return v;
}

// "name|selektor|fallback,fallback|1 or 0" per field.
QStringList bild(const Feldsatz& felder) {
  QStringList aus;
  // A missing fallback list prints as nothing between the bars, so `Preis|.p||1` stands for no
  // list as well as for an empty one. The order of fields and of fallbacks is kept, which makes
  // both part of every comparison.
  for (const Feld& f : felder)
    aus << f.name + u'|' + f.selektor + u'|' + f.selektor_alt.value_or(QStringList{}).join(u',') + u'|' +
               (f.ist_preis ? u'1' : u'0');
  return aus;
}

}  // namespace

// QtTest runs the private slots as tests and takes the rows for a slot from the slot of the same
// name with `_data` appended. The helpers above the slots stay outside that section, otherwise
// they would be taken for tests.
class TestDbVarianten : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after the folder, so it is also destroyed before it when cleanup() has not already
  // released both.
  std::unique_ptr<Datenbank> _db;
  Datenbank& db() { return *_db; }

  // A source of the shop that uses the variant `name` (confirmed at the clock's time).
  qint64 quelle(const QString& name, bool geprueft = true) {
    Quellangaben a;
    a.eigene_nummer = u"N"_s;
    a.bezeichnung = u"Artikel"_s;
    a.url = u"https://www.shop.de/p"_s;
    const qint64 id = db().artikel_anlegen(a);
    // With `geprueft` false the source points to the variant but its confirmation time stays
    // empty, which the merge test relies on.
    db().artikel_variante_merken(id, name, geprueft);
    return id;
  }
  QStringList variantennamen() {
    QStringList namen;
    for (const Variante& v : db().varianten(u"shop.de"_s)) namen << v.name;
    return namen;
  }
  // Everything a merge may touch, to compare before and after.
  QStringList zustand() {
    QStringList aus;
    // Sorting fixes the row order, so two snapshots differ only when the content does. Change
    // times are left out.
    for (const Zeile& z : db().con.abfragen(u"SELECT name, art, felder_json FROM vorlage_variante ORDER BY name"_s))
      aus << z.text("name") + u'|' + z.text("art") + u'|' + z.text("felder_json");
    // The column `notiz` is not part of the snapshot; the rollback test writes to it on purpose
    // and still expects equal snapshots.
    for (const Zeile& z : db().con.abfragen(u"SELECT id, vorlage_name, vorlage_geprueft FROM artikel ORDER BY id"_s))
      aus << z.text("id") + u'|' + z.text("vorlage_name") + u'|' + z.text("vorlage_geprueft");
    // The shop's own template row belongs to the state because a merge writes the joined fields
    // there too.
    aus << db().con.wert(u"SELECT felder_json FROM shop_vorlage WHERE domain = 'shop.de'"_s).text();
    return aus;
  }

 private slots:
  // Runs before each test and each data row. The database is given no path, so the folder has to
  // be in place before it is opened.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    zeit::uhr_stellen(UHR);
  }
  // Runs after a failed test as well, so a moved clock cannot leak into the next one. The database
  // is closed before its folder goes away.
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // A signature keeps what identifies an element: ids, classes, attributes, data keys and the tags
  // h1, h2, img and meta. Tags lead, and the rest follows in order of appearance. Positions,
  // pseudo-classes, state classes and other element names drop out, so a path of plain elements
  // ends up empty.
  void signatur_data() {
    QTest::addColumn<QString>("weg");
    QTest::addColumn<QString>("signatur");
    QTest::newRow("Position und Verschachtelung") << u"div.product > span.price:nth-of-type(2)"_s << u".product|.price"_s;
    // The id comes before the heading in the path, but the tag still moves to the front: `#x h1.y`
    // becomes `tag:h1|#x|.y`.
    QTest::newRow("Überschrift vor Id und Klasse") << u"#x h1.y"_s << u"tag:h1|#x|.y"_s;
    QTest::newRow("Zustandsklasse") << u"span.price.active"_s << u".price"_s;
    QTest::newRow("nur Elemente") << u"div > span"_s << u""_s;
    QTest::newRow("Datenschlüssel gefaltet") << u"  @Price "_s << u"@price"_s;
    QTest::newRow("leer") << u"   "_s << u""_s;
    QTest::newRow("nth-child mit Formel, first-child")
        << u"ul li:nth-child(2n+1) .preis:first-child"_s << u".preis"_s;
    QTest::newRow("last-of-type, first-of-type") << u"div.a:last-of-type > span.b:first-of-type"_s << u".a|.b"_s;
    QTest::newRow("Großschreibung gefaltet") << u"DIV.Main H1.Title"_s << u"tag:h1|.main|.title"_s;
    QTest::newRow("Kombinatoren ohne Blank") << u"section>h2+img.bild~meta"_s << u"tag:h2|tag:img|tag:meta|.bild"_s;
    // The bracket is read as one piece; otherwise `.de` inside the quoted value would appear as a
    // class.
    QTest::newRow("Punkt im Attribut ist keine Klasse")
        << u"a[href*='shop.de'].link"_s << u"[href*='shop.de']|.link"_s;
    QTest::newRow("Attribut mit meta") << u"meta[itemprop=price]"_s << u"tag:meta|[itemprop=price]"_s;
    // Tags count only as whole words, so neither `imgbox` nor `h1x` yields a tag and `.x` is all
    // that remains.
    QTest::newRow("Elementname endet nicht an Wortgrenze") << u"imgbox.x h1x"_s << u".x"_s;
    // Here `h1` follows a dot and is therefore a class, not a heading.
    QTest::newRow("Klasse namens h1") << u"span.h1"_s << u".h1"_s;
    // Repeats are dropped at their second appearance, leaving `.price` before `#a` as in the path.
    QTest::newRow("Wiederholung") << u".price .price #a #a"_s << u".price|#a"_s;
    QTest::newRow("alle Zustandsklassen")
        << u"div.open.focus.hover.visible.selected.promotion.preis"_s << u".preis"_s;
    // `open` is a state class, but `open-box` merely begins with it and has to stay.
    QTest::newRow("Zustandswort nur ganz") << u"#p-1 .open-box"_s << u"#p-1|.open-box"_s;
    QTest::newRow("andere Pseudoklasse zählt nicht") << u"span.price:hover"_s << u".price"_s;
  }
  void signatur() {
    QFETCH(QString, weg);
    // Fetches the expected column itself and compares it with the result.
    QTEST(Datenbank::_selektor_signatur(weg), "signatur");
  }

  void gleiche_signatur() {
    // Positions and state classes come and go; wrapping the target changes nothing.
    QCOMPARE(Datenbank::_selektor_signatur(u"li.x:nth-of-type(3) .p"_s),
             Datenbank::_selektor_signatur(u"li.x:nth-of-type(4) .p"_s));
    // Both sides reduce to `.buy|.price`: the state class goes on the left, the added elements go
    // on the right.
    QCOMPARE(Datenbank::_selektor_signatur(u"div.buy span.price.active"_s),
             Datenbank::_selektor_signatur(u"main div.buy > div > span.price"_s));
    // A class on an ancestor counts, so `.price` and `.buy|.price` are different targets.
    QVERIFY(Datenbank::_selektor_signatur(u"span.price"_s) != Datenbank::_selektor_signatur(u"div.buy span.price"_s));
  }

  // The paths of a field are its selector followed by its fallbacks, with blank entries and
  // repeats removed. From `.a` and the list empty, `.b`, `.a`, blank, `.b` only `.a` and `.b`
  // remain.
  void wege() {
    QCOMPARE(Datenbank::_feld_wege(feld(u"P"_s, u".a"_s, true, QStringList{u""_s, u".b"_s, u".a"_s, u"  "_s, u".b"_s})),
             (QStringList{u".a"_s, u".b"_s}));
    // With an empty selector the first usable fallback moves up to the front.
    QCOMPARE(Datenbank::_feld_wege(feld(u"P"_s, u""_s, true, QStringList{u".b"_s})), QStringList{u".b"_s});
    // Unreadable fallback text of a stored row counts as no fallbacks.
    const Zeile zeile({u"name"_s, u"selektor"_s, u"selektor_alt"_s, u"ist_preis"_s},
                      {Wert(u"P"_s), Wert(u".a"_s), Wert(u"[kaputt"_s), Wert(1)});
    QCOMPARE(Datenbank::_feld_wege(Feld::aus_zeile(zeile)), QStringList{u".a"_s});
  }

  // The rows pin down which role wins when several fit. Tier quantity comes first and ignores the
  // price flag; tier price and base price need the flag; any other flagged field is a plain price.
  // Without the flag the paths are searched for image, promotion, availability, number, title and
  // content, and whatever is left gets `sonst:` plus its first signature.
  void feldrolle_data() {
    QTest::addColumn<QStringList>("wege");
    QTest::addColumn<bool>("ist_preis");
    QTest::addColumn<QString>("rolle");
    QTest::newRow("Staffelmenge auch mit Preisflag") << QStringList{u"[data-tier-quantity]"_s} << true << u"staffelmenge"_s;
    QTest::newRow("Staffelmenge ohne Preisflag") << QStringList{u"@staffelmenge"_s} << false << u"staffelmenge"_s;
    QTest::newRow("Staffelpreis") << QStringList{u".bulk_tier .p"_s} << true << u"staffelpreis"_s;
    // The same words without the price flag do not make a price role, so the field falls through
    // to the rest.
    QTest::newRow("Staffelpfad ohne Preisflag") << QStringList{u"@staffelpreis"_s} << false << u"sonst:@staffelpreis"_s;
    QTest::newRow("Grundpreis") << QStringList{u".Base-Price"_s} << true << u"grundpreis"_s;
    QTest::newRow("Grundpfad ohne Preisflag") << QStringList{u".base-price"_s} << false << u"sonst:.base-price"_s;
    QTest::newRow("Preis") << QStringList{u"span.price"_s} << true << u"preis"_s;
    // The flag is looked at before the image words, so a flagged `@image` is a price.
    QTest::newRow("Preisflag vor Bild") << QStringList{u"@image"_s} << true << u"preis"_s;
    QTest::newRow("Bild") << QStringList{u"#mainImage img"_s} << false << u"bild"_s;
    QTest::newRow("Aktion") << QStringList{u".promotion-label"_s} << false << u"aktion"_s;
    QTest::newRow("Verfügbarkeit") << QStringList{u".stock-status"_s} << false << u"verfuegbar"_s;
    QTest::newRow("Nummer") << QStringList{u"[itemprop=sku]"_s} << false << u"nummer"_s;
    // Both words occur in this path; number is tested before title.
    QTest::newRow("Nummer vor Bezeichnung") << QStringList{u".product-title .sku"_s} << false << u"nummer"_s;
    QTest::newRow("Überschrift") << QStringList{u"div.main h1.title"_s} << false << u"bezeichnung"_s;
    QTest::newRow("Überschrift allein") << QStringList{u"h2"_s} << false << u"bezeichnung"_s;
    QTest::newRow("Überschrift im Ausweichweg") << QStringList{u".x"_s, u"div>h2"_s} << false << u"bezeichnung"_s;
    // Headings are searched in the path as written and with case, while the signature folds case.
    // That is why the heading is missed here and yet shows up as `tag:h1` in the fallback role.
    QTest::newRow("Überschrift groß ist keine") << QStringList{u"DIV H1.title"_s} << false << u"sonst:tag:h1|.title"_s;
    QTest::newRow("h2 mitten im Wort") << QStringList{u"h2x"_s} << false << u"sonst:h2x"_s;
    QTest::newRow("Inhalt") << QStringList{u".net-weight"_s} << false << u"inhalt"_s;
    // No signature exists, so the first path itself stands in to keep such fields apart.
    QTest::newRow("nur Elemente") << QStringList{u"div > span"_s} << false << u"sonst:div > span"_s;
    // The first path has an empty signature and is passed over in favour of the second, which
    // gives `.x`.
    QTest::newRow("erste Signatur der Wege") << QStringList{u"div > span"_s, u"DIV .X"_s} << false << u"sonst:.x"_s;
    QTest::newRow("ohne Wege") << QStringList{} << false << u"sonst:"_s;
  }
  void feldrolle() {
    QFETCH(QStringList, wege);
    QFETCH(bool, ist_preis);
    // The name is the same in every row, which shows that the role rests on paths and flag. For a
    // row without paths, value(0) yields an empty string and mid(1) an empty list.
    Feld f = feld(u"Preis"_s, wege.value(0), ist_preis, wege.mid(1));
    QTEST(Datenbank::_technische_feldrolle(f), "rolle");
  }

  // A single field in a tier role makes the variant `staffel`; failing that, a plain price makes
  // it `einzel`; with neither it is `unbekannt`.
  void variantenart_data() {
    QTest::addColumn<Feldsatz>("felder");
    QTest::addColumn<QString>("art");
    QTest::newRow("Preis") << Feldsatz{preis(u".p"_s), feld(u"Produktbild"_s, u"@image"_s)} << u"einzel"_s;
    QTest::newRow("Staffelmenge genügt") << Feldsatz{feld(u"Menge"_s, u".tier-quantity"_s)} << u"staffel"_s;
    QTest::newRow("Staffelpreis und Preis") << Feldsatz{preis(u".p"_s), staffel(u".tier-price"_s)} << u"staffel"_s;
    // The name says tier price, but `.x` carries no tier word, so the role is a plain price and
    // the kind `einzel`.
    QTest::newRow("Name zählt nicht") << Feldsatz{feld(u"Staffelpreis"_s, u".x"_s, true)} << u"einzel"_s;
    QTest::newRow("ohne Preis") << Feldsatz{titel(u"h1"_s)} << u"unbekannt"_s;
  }
  void variantenart() {
    QFETCH(Feldsatz, felder);
    QTEST(Datenbank::_technische_variantenart(variante(u"V"_s, felder)), "art");
  }

  // Two variants are alike when they are of the same kind, share a signature in a price or tier
  // role and share another in a role that identifies the article, such as title or number. The
  // roles found in common are returned even when they do not suffice.
  void aehnlich_data() {
    QTest::addColumn<Feldsatz>("a");
    QTest::addColumn<Feldsatz>("b");
    QTest::addColumn<bool>("bewiesen");
    QTest::addColumn<QStringList>("rollen");
    QTest::newRow("Preis und Überschrift")
        << Feldsatz{preis(u"div > span.price"_s), titel(u"div.main h1.title"_s)}
        << Feldsatz{preis(u"section span.price:nth-of-type(2)"_s), titel(u"div.main h1.title"_s)} << true
        << QStringList{u"preis"_s, u"bezeichnung"_s};
    // `.price` is contained in `.buy|.price` but not equal to it, so the price gives no proof and
    // the title alone is too little.
    QTest::newRow("Signaturen ganz verglichen")
        << Feldsatz{preis(u"span.price"_s), titel(u"div.main h1.title"_s)}
        << Feldsatz{preis(u"div.buy span.price"_s), titel(u"div.main h1.title"_s)} << false
        << QStringList{u"bezeichnung"_s};
    QTest::newRow("Preis allein genügt nicht")
        << Feldsatz{preis(u".price"_s), titel(u"h1.a"_s), nummer(u".sku-a"_s)}
        << Feldsatz{preis(u".price"_s), titel(u"h1.b"_s), nummer(u".sku-b"_s)} << false << QStringList{u"preis"_s};
    // The main selectors differ, but the fallback `div .sku-a` reduces to `.sku-a`, the signature
    // of the other side. Any shared path of a role is enough.
    QTest::newRow("Preis und Nummer über Ausweichweg")
        << Feldsatz{preis(u".price"_s), nummer(u".sku-a"_s)}
        << Feldsatz{preis(u".price"_s), feld(u"Nummer"_s, u".sku-b"_s, false, QStringList{u"div .sku-a"_s})} << true
        << QStringList{u"preis"_s, u"nummer"_s};
    // Price and title agree, yet differing kinds end the comparison early and the list of roles
    // stays empty.
    QTest::newRow("Einzel und Staffel nie")
        << Feldsatz{preis(u".price"_s), titel(u"h1.t"_s)}
        << Feldsatz{preis(u".price"_s), titel(u"h1.t"_s), staffel(u".tier-price"_s)} << false << QStringList{};
    // For tier variants the tier path takes the place of the plain price, so `.price-a` against
    // `.price-b` does no harm.
    QTest::newRow("Staffel über Staffelpfad trotz anderem Preis")
        << Feldsatz{preis(u".price-a"_s), staffel(u".tier-price"_s), titel(u"h1.t"_s)}
        << Feldsatz{preis(u".price-b"_s), staffel(u"table .tier-price"_s), titel(u"h1.t"_s)} << true
        << QStringList{u"staffelpreis"_s, u"bezeichnung"_s};
    QTest::newRow("Staffel über Menge und Nummer")
        << Feldsatz{preis(u".p"_s), feld(u"Menge"_s, u".tier-quantity"_s), nummer(u"[itemprop=sku]"_s)}
        << Feldsatz{preis(u".q"_s), feld(u"Menge"_s, u"td.tier-quantity"_s), nummer(u"span[itemprop=sku]"_s)}
        << true << QStringList{u"staffelmenge"_s, u"nummer"_s};
    QTest::newRow("beide ohne Preis") << Feldsatz{titel(u"h1.t"_s)} << Feldsatz{titel(u"h1.t"_s)} << false
                                      << QStringList{};
  }
  void aehnlich() {
    QFETCH(Feldsatz, a);
    QFETCH(Feldsatz, b);
    QFETCH(bool, bewiesen);
    QFETCH(QStringList, rollen);
    // The comparison is run in both directions because grouping must not depend on which variant
    // comes first; the roles have to appear in the same order too.
    const auto [hin_ok, hin] = Datenbank::_varianten_technisch_aehnlich(variante(u"A"_s, a), variante(u"B"_s, b));
    const auto [her_ok, her] = Datenbank::_varianten_technisch_aehnlich(variante(u"B"_s, b), variante(u"A"_s, a));
    QCOMPARE(hin_ok, bewiesen);
    QCOMPARE(hin, rollen);
    QCOMPARE(her_ok, bewiesen);
    QCOMPARE(her, rollen);
  }

  // Each role maps to the set of signatures of all its paths, fallbacks included.
  void rollen_signaturen() {
    const auto s = Datenbank::_rollen_signaturen(variante(
        u"V"_s, {preis(u"div > span.price"_s, QStringList{u"div.buy .price"_s}), feld(u"Info"_s, u"div > span"_s)}));
    QCOMPARE(s.size(), 2u);
    QCOMPARE(s.at(u"preis"_s), (std::set<QString>{u".price"_s, u".buy|.price"_s}));
    // The role is listed although its path has no signature. An empty set shares nothing with
    // another, so plain element paths never serve as proof.
    QVERIFY(s.at(u"sonst:div > span"_s).empty());
  }

  // Fields of the same role are joined across the variants and come out in a fixed order, whatever
  // order they had. Known roles receive standard names, so `Titel` becomes `Bezeichnung beim
  // Händler`. Paths are compared as text here, not by signature: `div > span.price` survives
  // beside `section span.price:nth-of-type(2)` although both mean `.price`.
  void felder_vereinen() {
    const Variante automatisch = variante(
        u"Automatisch erkannt 1"_s,
        {preis(u"div > span.price"_s), titel(u"h1.title"_s), staffel(u"td.staffelpreis"_s),
         feld(u"Produktbild"_s, u"@image"_s)});
    const Variante ziel = variante(
        u"Einzelpreis"_s,
        {titel(u"div h1.title"_s), preis(u"section span.price:nth-of-type(2)"_s, QStringList{u".p-alt"_s}),
         nummer(u".sku"_s), staffel(u".tier-price"_s), feld(u"Sonstwas"_s, u"div > span"_s)});
    const std::optional<Feldsatz> felder = Datenbank::_variantenfelder_vereinen({automatisch, ziel}, u"Einzelpreis"_s);
    QVERIFY(felder);
    // The target's selectors lead; every path survives; the tier field reads its data key.
    QCOMPARE(bild(*felder), (QStringList{
                                u"Preis|section span.price:nth-of-type(2)|.p-alt,div > span.price|1"_s,
                                u"Bezeichnung beim Händler|div h1.title|h1.title|0"_s,
                                u"Artikelnummer des Händlers|.sku||0"_s,
                                u"Staffelpreis|@staffelpreis|.tier-price,td.staffelpreis|1"_s,
                                u"Produktbild|@image||0"_s,
                                u"Sonstwas|div > span||0"_s,
                            }));
    // Without a member of the target's name the first one is preferred.
    const std::optional<Feldsatz> andere = Datenbank::_variantenfelder_vereinen({automatisch, ziel}, u"Fehlt"_s);
    // Now the automatic variant leads, so its price selector becomes the main one and the other
    // variant's selector and fallback follow in their order.
    QCOMPARE(bild(*andere).front(), u"Preis|div > span.price|section span.price:nth-of-type(2),.p-alt|1"_s);
  }

  // When a role occurs more than once in a variant, the name decides which fields belong together.
  void felder_einer_rolle_bleiben_getrennt() {
    // A price and a struck-out price, a price and a base price without a telling selector:
    // one role each time, yet two fields that must go on reading different things.
    const Variante a = variante(u"A"_s, {preis(u".price"_s), feld(u"Streichpreis"_s, u".old"_s, true),
                                         feld(u"Grundpreis"_s, u".unit .value"_s, true), titel(u"h1.t"_s),
                                         feld(u"Staffel"_s, u".tier-price"_s, true),
                                         feld(u"Staffel alt"_s, u".bulk-tier s"_s, true)});
    // The name differs in case and has a leading blank, yet it joins `Streichpreis`: names are
    // compared trimmed and folded.
    const Variante b = variante(u"B"_s, {preis(u"div .price"_s), feld(u" streichpreis"_s, u"del.old"_s, true),
                                         titel(u"h1.t"_s)});
    const std::optional<Feldsatz> felder = Datenbank::_variantenfelder_vereinen({a, b}, u"A"_s);
    QVERIFY(felder);
    // Both tier fields keep their own selectors here; turning both to `@staffelpreis` would make
    // them read the same value. The image field is added although neither variant had one.
    QCOMPARE(bild(*felder), (QStringList{
                                u"Preis|.price|div .price|1"_s,
                                u"Streichpreis|.old|del.old|1"_s,
                                u"Grundpreis|.unit .value||1"_s,
                                u"Bezeichnung beim Händler|h1.t||0"_s,
                                u"Staffel|.tier-price||1"_s,
                                u"Staffel alt|.bulk-tier s||1"_s,
                                u"Produktbild|@image||0"_s,
                            }));
    // Two fields of one role and one name would fold into one: no merge.
    const Variante doppelt = variante(u"C"_s, {preis(u".price"_s), preis(u".old"_s), titel(u"h1.t"_s)});
    QVERIFY(!Datenbank::_variantenfelder_vereinen({a, doppelt}, u"A"_s));
  }

  // The first two variants share `.price` and the heading, while the third has `.buy|.price` and
  // another heading and stays out. Two sources against one make `Layout B` the target.
  void plan_gruppe_mit_nachweis() {
    db().variante_speichern(u"shop.de"_s, u"Automatisch erkannt 2"_s,
                            {preis(u"div > span.price"_s), titel(u"div.main h1.title"_s)});
    db().variante_speichern(u"shop.de"_s, u"Layout B"_s,
                            {preis(u"section span.price:nth-of-type(2)"_s), titel(u"div.main h1.title"_s)});
    db().variante_speichern(u"shop.de"_s, u"Fremd"_s, {preis(u"div.buy span.price"_s), titel(u"h1.anders"_s)});
    quelle(u"Automatisch erkannt 2"_s);
    quelle(u"Layout B"_s);
    quelle(u"Layout B"_s);
    const Zusammenfuehrungsplan plan = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    QCOMPARE(plan.size(), 1u);
    const Zusammenfuehrungsgruppe& g = plan.front();
    QCOMPARE(g.art, u"einzel"_s);
    QCOMPARE(g.ziel, u"Layout B"_s);
    QCOMPARE(g.namen, (QStringList{u"Automatisch erkannt 2"_s, u"Layout B"_s}));
    QCOMPARE(g.entfernen, QStringList{u"Automatisch erkannt 2"_s});
    // Sources of all members count, one plus two, including those of the target.
    QCOMPARE(g.artikel, 3);
    QCOMPARE(g.nachweis, (QStringList{u"preis"_s, u"bezeichnung"_s}));
    // The title selector is the same text in both variants and therefore appears once, without a
    // fallback.
    QCOMPARE(bild(g.felder), (QStringList{u"Preis|section span.price:nth-of-type(2)|div > span.price|1"_s,
                                          u"Bezeichnung beim Händler|div.main h1.title||0"_s,
                                          u"Produktbild|@image||0"_s}));
  }

  // A and B have only the price in common. A takes in C through the heading, and C then brings in
  // B through the number, so members must be compared against the whole group until nothing is
  // added.
  void plan_kette() {
    // A alike C, C alike B, A not alike B: one group, B joins in a second pass.
    db().variante_speichern(u"shop.de"_s, u"A"_s, {preis(u".price"_s), titel(u"h1.a"_s)});
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u".price"_s), nummer(u".sku-b"_s)});
    db().variante_speichern(u"shop.de"_s, u"C"_s, {preis(u".price"_s), titel(u"h1.a"_s), nummer(u".sku-b"_s)});
    QVERIFY(!Datenbank::_varianten_technisch_aehnlich(db().varianten(u"shop.de"_s)[0], db().varianten(u"shop.de"_s)[1]).first);
    const Zusammenfuehrungsplan plan = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    QCOMPARE(plan.size(), 1u);
    QCOMPARE(plan[0].namen, (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    QCOMPARE(plan[0].ziel, u"A"_s);
    // The proof gathers the roles from all links of the chain, not just those every member shares.
    QCOMPARE(plan[0].nachweis, (QStringList{u"preis"_s, u"bezeichnung"_s, u"nummer"_s}));
  }

  // The rows go down the order of precedence for the target: a standard name, then more sources,
  // then a given name over an automatic one, then the shorter name, then the earlier member.
  void plan_ziel_data() {
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<QList<int>>("quellen");
    QTest::addColumn<QString>("ziel");
    QTest::newRow("Standardname vor Anzahl") << QStringList{u"Einzelpreis"_s, u"Haupt"_s} << QList<int>{0, 5}
                                             << u"Einzelpreis"_s;
    QTest::newRow("Anzahl zuerst") << QStringList{u"Automatisch erkannt 1"_s, u"X"_s} << QList<int>{3, 1}
                                   << u"Automatisch erkannt 1"_s;
    // With two sources each, the given name wins although it has 28 characters against 21; length
    // is looked at later.
    QTest::newRow("eigener Name vor automatischem") << QStringList{u"Automatisch erkannt 1"_s, u"Zweitlayout mit langem Namen"_s}
                                                    << QList<int>{2, 2} << u"Zweitlayout mit langem Namen"_s;
    QTest::newRow("kürzerer Name") << QStringList{u"Lang-Name"_s, u"Kurz"_s} << QList<int>{1, 1} << u"Kurz"_s;
    QTest::newRow("früheres Mitglied") << QStringList{u"Ab"_s, u"Cd"_s} << QList<int>{0, 0} << u"Ab"_s;
  }
  void plan_ziel() {
    QFETCH(QStringList, namen);
    QFETCH(QList<int>, quellen);
    for (int i = 0; i < namen.size(); ++i) {
      // Both variants get identical fields, so they form one group and the choice of the target is
      // all that varies.
      db().variante_speichern(u"shop.de"_s, namen[i], {preis(u".price"_s), titel(u"h1.t"_s)});
      for (int n = 0; n < quellen[i]; ++n) quelle(namen[i]);
    }
    const Zusammenfuehrungsplan plan = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    QCOMPARE(plan.size(), 1u);
    QTEST(plan[0].ziel, "ziel");
  }

  void plan_arten_getrennt() {
    db().variante_speichern(u"shop.de"_s, u"E1"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"E2"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    // Tier variants: alike by tier path and heading although their plain prices differ.
    db().variante_speichern(u"shop.de"_s, u"A-Staffel"_s,
                            {preis(u".price-a"_s), staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"B-Staffel"_s,
                            {preis(u".price-b"_s), staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    // Tier variants without a plain price field are never merged.
    db().variante_speichern(u"shop.de"_s, u"C-Staffel"_s, {staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"D-Staffel"_s, {staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    // The heading `h1.t` is shared by all six variants, so only the kind and the price rules keep
    // the groups apart.
    const Zusammenfuehrungsplan plan = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    QCOMPARE(plan.size(), 2u);
    QCOMPARE(plan[0].art, u"einzel"_s);
    QCOMPARE(plan[0].namen, (QStringList{u"E1"_s, u"E2"_s}));
    QCOMPARE(plan[1].art, u"staffel"_s);
    QCOMPARE(plan[1].namen, (QStringList{u"A-Staffel"_s, u"B-Staffel"_s}));
    QCOMPARE(plan[1].nachweis, (QStringList{u"staffelpreis"_s, u"bezeichnung"_s}));
    // Neither tier variant has sources and both names are equally long, so the earlier one leads
    // and the other price path becomes its fallback.
    QCOMPARE(bild(plan[1].felder).front(), u"Preis|.price-a|.price-b|1"_s);
  }

  // Being alike is not sufficient: B has two fields named `Preis` that would fold into one, so the
  // plan leaves the group out and the merge changes nothing.
  void plan_ohne_feldverlust() {
    db().variante_speichern(u"shop.de"_s, u"A"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u".price"_s), preis(u".old"_s), titel(u"h1.t"_s)});
    QVERIFY(Datenbank::_varianten_technisch_aehnlich(db().varianten(u"shop.de"_s)[0], db().varianten(u"shop.de"_s)[1]).first);
    QVERIFY(db().varianten_zusammenfuehrungsplan(u"shop.de"_s).empty());
    QCOMPARE(db().varianten_zusammenfuehren(u"shop.de"_s).entfernt, 0);
    QCOMPARE(variantennamen(), (QStringList{u"A"_s, u"B"_s}));
  }

  void zusammenfuehren() {
    db().variante_speichern(u"shop.de"_s, u"Einzelpreis"_s, {preis(u"div > span.price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"Zweit"_s, {preis(u"p span.price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"Dritt"_s, {preis(u".price"_s), titel(u"main h1.t"_s)});
    const qint64 zweit_ok = quelle(u"Zweit"_s);
    // Gives the sources different confirmation times, so a merge that stamped the moved ones anew
    // would be noticed.
    zeit::uhr_weiter(60);
    const qint64 dritt_offen = quelle(u"Dritt"_s, false);
    const qint64 ziel = quelle(u"Einzelpreis"_s);
    // Read before the merge to show that the target row is updated in place instead of being
    // created again.
    const QString angelegt = db().con.wert(u"SELECT angelegt_am FROM vorlage_variante WHERE name = 'Einzelpreis'"_s).text();
    zeit::uhr_weiter(60);

    // Without a plan the merge makes its own. It runs at 14:07:09, later than every time stored so
    // far.
    const Zusammenfuehrungsergebnis e = db().varianten_zusammenfuehren(u"shop.de"_s);
    QCOMPARE(e.gruppen, 1);
    QCOMPARE(e.entfernt, 2);
    // Counts the sources that were moved, hence two; the one already at the target is not
    // included, unlike in the count of a plan group.
    QCOMPARE(e.artikel, 2);
    QVERIFY(!db().con.in_transaktion());
    QCOMPARE(variantennamen(), QStringList{u"Einzelpreis"_s});
    const Zeile v = *db().con.eine(u"SELECT * FROM vorlage_variante"_s);
    QCOMPARE(v.text("art"), u"einzel"_s);
    QCOMPARE(v.text("angelegt_am"), angelegt);
    QCOMPARE(v.text("geaendert_am"), zeit::jetzt_text());
    // `.price` from `Dritt` stands before `p span.price` from `Zweit` although `Zweit` was stored
    // first, so fallbacks do not follow the order of storing.
    QCOMPARE(bild(*Datenbank::vorlage_lesen(v.text("felder_json"))),
             (QStringList{u"Preis|div > span.price|.price,p span.price|1"_s,
                          u"Bezeichnung beim Händler|h1.t|main h1.t|0"_s, u"Produktbild|@image||0"_s}));
    QCOMPARE(db().con.wert(u"SELECT felder_json FROM shop_vorlage WHERE domain = 'shop.de'"_s).text(),
             v.text("felder_json"));
    // Moved sources keep their confirmation time, an open one stays open.
    QCOMPARE(db().artikel(zweit_ok)->text("vorlage_name"), u"Einzelpreis"_s);
    QCOMPARE(db().artikel(zweit_ok)->text("vorlage_geprueft"), u"2026-03-01T14:05:09"_s);
    QCOMPARE(db().artikel(dritt_offen)->text("vorlage_name"), u"Einzelpreis"_s);
    QCOMPARE(db().artikel(dritt_offen)->text("vorlage_geprueft"), QString());
    QCOMPARE(db().artikel(ziel)->text("vorlage_geprueft"), u"2026-03-01T14:06:09"_s);
  }

  // A plan is a snapshot and may be applied later, so each group is checked against the stored
  // rows before anything is written.
  void plan_veraltet() {
    db().variante_speichern(u"shop.de"_s, u"A"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u"div .price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"C"_s, {preis(u"div .price"_s), titel(u"h1.t"_s)});
    quelle(u"C"_s);
    const Zusammenfuehrungsplan plan = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    QCOMPARE(plan.size(), 1u);

    // A member gone: the group is skipped, yet counted as handed in.
    db().variante_loeschen(u"shop.de"_s, u"B"_s);
    const QStringList vorher = zustand();
    Zusammenfuehrungsergebnis e = db().varianten_zusammenfuehren(u"shop.de"_s, plan);
    QCOMPARE(e.gruppen, 1);
    QCOMPARE(e.entfernt, 0);
    QCOMPARE(e.artikel, 0);
    QCOMPARE(zustand(), vorher);

    // A member that gained a path since the plan was made: the plan would drop it.
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u"div .price"_s), titel(u"h1.t"_s)});
    Zusammenfuehrungsplan neu = db().varianten_zusammenfuehrungsplan(u"shop.de"_s);
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u"div .price"_s, QStringList{u".neu"_s}), titel(u"h1.t"_s)});
    // Taken anew because B is back with a further path, and the earlier snapshot no longer
    // describes the table.
    const QStringList davor = zustand();
    e = db().varianten_zusammenfuehren(u"shop.de"_s, neu);
    QCOMPARE(e.entfernt, 0);
    QCOMPARE(zustand(), davor);
  }

  void unpassende_gruppen_data() {
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QStringList>("namen");
    // QTEST fetches the column by the type of the compared value, so the rows have to supply
    // qint64 and not plain int.
    QTest::addColumn<qint64>("entfernt");
    QTest::newRow("Ziel leer") << u""_s << QStringList{u"A"_s, u"B"_s} << qint64(0);
    QTest::newRow("Ziel nicht unter den Namen") << u"C"_s << QStringList{u"A"_s, u"B"_s} << qint64(0);
    QTest::newRow("nach Wiederholungen nur ein Name") << u"A"_s << QStringList{u"A"_s, u"A"_s} << qint64(0);
    QTest::newRow("Wiederholungen fallen weg") << u"A"_s << QStringList{u"A"_s, u"B"_s, u"B"_s} << qint64(1);
  }
  void unpassende_gruppen() {
    QFETCH(QString, ziel);
    QFETCH(QStringList, namen);
    db().variante_speichern(u"shop.de"_s, u"A"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"B"_s, {preis(u"div .price"_s), titel(u"h1.t"_s)});
    // Starts from a valid group and changes target and names, so the fields and everything else in
    // it stay plausible.
    Zusammenfuehrungsgruppe g = db().varianten_zusammenfuehrungsplan(u"shop.de"_s).at(0);
    g.ziel = ziel;
    g.namen = namen;
    const Zusammenfuehrungsergebnis e = db().varianten_zusammenfuehren(u"shop.de"_s, Zusammenfuehrungsplan{g});
    // The number of groups is what was handed in, even when the group is turned down.
    QCOMPARE(e.gruppen, 1);
    QTEST(e.entfernt, "entfernt");
    // Two variants were stored, so the remaining rows must match the reported count.
    QCOMPARE(qint64(variantennamen().size()), 2 - e.entfernt);
  }

  // All groups of a merge share one fate. E2 and S2 have the sources and become targets, so E1 and
  // S1 are the ones to be deleted.
  void zusammenfuehren_faellt_ganz_zurueck() {
    db().variante_speichern(u"shop.de"_s, u"E1"_s, {preis(u".price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"E2"_s, {preis(u"div .price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"S1"_s, {preis(u".p"_s), staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    db().variante_speichern(u"shop.de"_s, u"S2"_s, {preis(u".q"_s), staffel(u".tier-price"_s), titel(u"h1.t"_s)});
    quelle(u"E2"_s);
    quelle(u"S2"_s);
    QCOMPARE(db().varianten_zusammenfuehrungsplan(u"shop.de"_s).size(), 2u);
    // The second group fails when it deletes its member, after the first group is done.
    db().con.ausfuehren(u"CREATE TRIGGER sperre BEFORE DELETE ON vorlage_variante WHEN old.name = 'S1' "
                        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s);
    // Fixes trigger, variants and sources in the database, so the rollback of the merge cannot
    // take them away as well.
    db().con.commit();
    const QStringList vorher = zustand();
    // A write of the caller that is not committed yet is not undone with the merge.
    db().con.ausfuehren(u"UPDATE artikel SET notiz = 'offen'"_s);

    QVERIFY_THROWS_EXCEPTION(DbFehler, db().varianten_zusammenfuehren(u"shop.de"_s));
    QVERIFY(!db().con.in_transaktion());
    // The first group had been merged by then, so equality shows that E1 and its fields came back.
    QCOMPARE(zustand(), vorher);
    // No transaction is open any more, so the value seen in both sources is committed and not
    // merely pending.
    QCOMPARE(db().con.wert(u"SELECT COUNT(*) FROM artikel WHERE notiz = 'offen'"_s).ganz().value_or(-1), 2);

    // With the trigger gone the same call succeeds, which shows that the failed run left nothing
    // behind that hinders another.
    db().con.ausfuehren(u"DROP TRIGGER sperre"_s);
    db().con.commit();
    const Zusammenfuehrungsergebnis e = db().varianten_zusammenfuehren(u"shop.de"_s);
    QCOMPARE(e.entfernt, 2);
    QCOMPARE(variantennamen(), (QStringList{u"E2"_s, u"S2"_s}));
  }
};

// Starts the tests with a core application and no window system. The include after it is needed
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbVarianten)
#include "test_db_varianten.moc"

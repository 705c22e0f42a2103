// Article packages: the written form, the checks when reading, the merge and what a foreign
// package may not set, and the main window's two commands.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "mainwindow.h"
#include "paket.h"
#include "programm.h"
#include "rueckgaengig.h"
#include "sprache.h"
#include "texte.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using paket::Json;

namespace {

// JSON text written with single quotes, so that the expectations stay readable.
QByteArray dq(QByteArray text) { return text.replace('\'', '"'); }

// The smallest package the tests hand to the merge. The list of key and value pairs becomes a JSON
// object; templates and settings default to empty objects, not to missing keys.
Json paket_mit(Json artikel, Json vorlagen = Json::object(), Json einstellungen = Json::object()) {
  return Json{{"art", "lumeranthe-artikelpaket"}, {"fassung", 1},          {"artikel", std::move(artikel)},
              {"shop_vorlagen", std::move(vorlagen)}, {"einstellungen", std::move(einstellungen)}};
}

// One source with two fields that both have a selector. Only number and address vary, because the
// merge and the preview go by these two. Prices, values and history are absent; a test that needs
// them adds the keys to the returned object.
Json eintrag(const char* nummer, const char* url) {
  return Json{{"eigene_nummer", nummer},
              {"bezeichnung", "Kaffee"},
              {"url", url},
              {"browserprofil", "Standard"},
              {"felder", Json::array({{{"name", "Preis"}, {"selektor", ".preis"}, {"ist_preis", true}},
                                      {{"name", "Marke"}, {"selektor", "h1 .marke"}, {"ist_preis", false}}})}};
}

// Every row of a table as text, in a stable order and without the columns that only number
// rows (ids, the source's id, the picture's file name, which carries the evidence id); the
// source stands in as its number and address.
QStringList zeilen(Datenbank& db, const QString& sql) {
  // A new store numbers its rows itself, so these columns may differ after a restore although
  // nothing was lost.
  static const QStringList ohne{u"id"_s, u"artikel_id"_s, u"bild_datei"_s};
  QStringList ergebnis;
  for (const Zeile& zeile : db.con.abfragen(sql)) {
    QStringList teile;
    // NULL is written as ∅, which keeps it apart from an empty text: a null column that came back
    // as "" would otherwise compare equal.
    for (const QString& spalte : zeile.spalten())
      if (!ohne.contains(spalte))
        teile << spalte + u'=' + (zeile.ist_null(spalte) ? u"∅"_s : zeile.text(spalte));
    ergebnis << teile.join(u" | "_s);
  }
  return ergebnis;
}

// The whole content of a store that a complete backup promises, table by table.
std::map<QString, QStringList> bestand(Datenbank& db) {
  // Turns artikel_id into number and address. The subquery refers to the outer table as t, so each
  // query that uses it must give its table that alias. A history row attached to the wrong source
  // then shows up as a difference.
  const QString quelle = u"(SELECT eigene_nummer || ' ' || url FROM artikel a WHERE a.id = t.artikel_id) AS quelle"_s;
  // The rows are sorted by content, not by insertion. In verlauf the id only settles rows of one
  // source with the same time; zeilen drops it from the text.
  std::map<QString, QStringList> tabellen{
      {u"artikel"_s, zeilen(db, u"SELECT * FROM artikel ORDER BY eigene_nummer, url"_s)},
      {u"feld"_s, zeilen(db, u"SELECT "_s + quelle + u", t.* FROM feld t ORDER BY quelle, sortierung"_s)},
      {u"verlauf"_s, zeilen(db, u"SELECT "_s + quelle + u", t.* FROM verlauf t ORDER BY quelle, zeitpunkt, id"_s)},
      {u"preisbeleg"_s, zeilen(db, u"SELECT "_s + quelle + u", t.* FROM preisbeleg t ORDER BY quelle, zeitpunkt"_s)},
      {u"eigene_staffel"_s, zeilen(db, u"SELECT * FROM eigene_staffel ORDER BY eigene_nummer, ab_menge"_s)},
      {u"vk_verlauf"_s, zeilen(db, u"SELECT * FROM vk_verlauf ORDER BY eigene_nummer, zeitpunkt"_s)}};
  // File names are left out by zeilen, so the pictures are compared by their bytes, as hex text.
  QStringList bilder;
  for (const Zeile& beleg : db.con.abfragen(u"SELECT * FROM preisbeleg ORDER BY zeitpunkt"_s)) {
    // A picture file that cannot be opened counts as ∅ instead of being passed over, so a restored
    // evidence row without its file makes the lists differ.
    QFile datei(db.preisbeleg_bildpfad(beleg));
    bilder << (datei.open(QIODevice::ReadOnly) ? QString::fromLatin1(datei.readAll().toHex()) : u"∅"_s);
  }
  tabellen[u"bilder"_s] = bilder;
  return tabellen;
}

}  // namespace

// Runs each test on a store of its own inside one data folder that lasts for the whole run. init
// removes the old store before it opens a new one, and cleanup closes it, so no connection of the
// fixture is left when the next removal comes. A test that opens the store anew, through the main
// window or for a restore, resets _db first.
class TestPaket : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<QTemporaryDir> _dateien;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<SkriptAntworter> _antworter;

  // Writes the bytes unchanged, so a test can also hand in a byte-order mark or broken UTF-8. The
  // file is closed on return, before the caller opens the path.
  QString datei(const QString& name, const QByteArray& inhalt) {
    const QString pfad = _dateien->filePath(name);
    QFile f(pfad);
    // QVERIFY returns without a value and so cannot stand in a function with a result; a short
    // write ends the run here instead of surfacing later as a wrong message of the reader.
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) qFatal("fixture not written");
    return pfad;
  }

  QStringList feldnamen(qint64 id) {
    QStringList namen;
    for (const Zeile& feld : _db->felder(id)) namen << feld.text(u"name"_s) + u'=' + feld.text(u"selektor"_s);
    return namen;
  }

 private slots:
  // The data folder is set up before any test opens a store. The language is fixed because
  // messages are compared word for word in German.
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  // Runs before each test and each data row. If the old store cannot be removed, QVERIFY ends init
  // and the test is not run on leftover rows.
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    _dateien = std::make_unique<QTemporaryDir>();
    _antworter = std::make_unique<SkriptAntworter>();
    _db = std::make_unique<Datenbank>();
  }
  // Called after a failed test too, so the clock is released here and not in the tests that set
  // it; otherwise their time would stay in force for the following ones.
  void cleanup() {
    _db.reset();
    _antworter.reset();
    zeit::uhr_freigeben();
  }

  // The written file: compact, UTF-8 as itself, no byte-order mark, keys in their order.
  void geschriebene_form() {
    // The package carries its time of creation, so the clock is pinned: 14:03:09 on 5 January has
    // to appear as 2026-01-05T14:03:09.
    zeit::uhr_stellen(QDateTime(QDate(2026, 1, 5), QTime(14, 3, 9)));
    Quellangaben angaben;
    angaben.eigene_nummer = u"A-1"_s;
    angaben.bezeichnung = u"Kaffee „Röstung“"_s;
    angaben.url = u"https://shop-a.test/kaffee"_s;
    angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
    _db->artikel_anlegen(angaben);
    const QString pfad = _dateien->filePath(u"a.obpaket"_s);
    // No content flags are passed, so this also fixes the defaults, which the closing enthaelt
    // block reports: templates yes; prices, history and settings no.
    paket::paket_schreiben(pfad, paket::paket_bauen(*_db, _db->alle_artikel(), u"Jana"_s));
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Compared as one text, since the order of the keys and the form of numbers (19.0, not 19)
    // count. Values not set above show the defaults, such as 'brutto'. The field closes right
    // after ist_preis, so its absent options must not appear as null. The version comes from the
    // constant, so a new release does not break the test.
    const QByteArray anfang = dq(QByteArray("{'art':'lumeranthe-artikelpaket','fassung':1,'programm':'Lumeranthe','programmfassung':'" +
                              QByteArray(programm::VERSION) +
                              "','erstellt':'2026-01-05T14:03:09','absender':'Jana','artikel':[{'eigene_nummer':'A-1',"
                              "'bezeichnung':'Kaffee „Röstung“','bereich':'','url':'https://shop-a.test/kaffee',"
                              "'warte_ms':0,'browserprofil':'Standard','eigener_preis':null,'vk_preisbasis':'brutto',"
                              "'mwst_satz':19.0,'quell_preisbasis':'auto','faktor':1.0,'wichtig':false,'notiz':'',"
                              "'felder':[{'name':'Preis','selektor':'.preis','ist_preis':true}"));
    QVERIFY2(text.startsWith(anfang), text.constData());
    QVERIFY(text.endsWith(
        dq("'einstellungen':{},'enthaelt':{'preise':false,'verlauf':false,'vorlagen':true,'einstellungen':false}}")));
    QVERIFY(!text.contains('\n'));
    // And it reads back.
    QCOMPARE(paket::paket_lesen(pfad)["artikel"].size(), std::size_t(1));
  }

  // Each row is a file's content and the beginning of the expected message. Only the beginning is
  // compared, so a row can stop before a part it does not fix, such as what follows "Zeile 2, ".
  void lesen_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QString>("meldung");  // empty: accepted
    QTest::newRow("neuere Fassung") << dq(QByteArray("{'art':'lumeranthe-artikelpaket','fassung':2,'artikel':[]}"))
                                    << u"Das Paket stammt aus einer neueren Fassung des Programms. Bitte zuerst "
                                       u"aktualisieren."_s;
    // A version given as text is refused like a newer one instead of being passed over.
    QTest::newRow("Fassung als Text") << dq(QByteArray("{'art':'lumeranthe-artikelpaket','fassung':'2','artikel':[]}"))
                                      << u"Das Paket stammt aus einer neueren Fassung"_s;
    QTest::newRow("fremde Art") << dq(QByteArray("{'art':'etwas','artikel':[]}"))
                                << u"Das ist keine Lumeranthe-Paketdatei. Erwartet wird eine Datei, die über „Artikel "
                                   u"weitergeben“ aus Lumeranthe erzeugt wurde."_s;
    // Valid JSON, but an object where a list is needed. The version is missing here and is not
    // what gets refused.
    QTest::newRow("keine Artikel") << dq(QByteArray("{'art':'lumeranthe-artikelpaket','artikel':{}}"))
                                   << u"Das Paket enthält keine Artikel."_s;
    // The stray 1 stands after the line break, so the message has to count lines and name the
    // second.
    QTest::newRow("kaputt") << QByteArray("{\"art\":\n\"x\" 1}")
                            << u"Die Datei ließ sich nicht lesen – sie ist beschädigt oder gar keine Paketdatei.\n\n"
                               u"Technische Angabe: Zeile 2, "_s;
    QTest::newRow("kein UTF-8") << QByteArray("{\"art\":\"\xff\"}") << u"Die Datei ist kein gültiger UTF-8-Text."_s;
    // Counted before a node is built: the tree of such a file would take many times its size.
    const QByteArray kopf = "{\"art\":\"lumeranthe-artikelpaket\",\"artikel\":[";
    // ARTIKEL_MAX short texts and one more make exactly one entry too many. They are plain
    // strings, so the limit has to count list elements of whatever kind.
    QTest::newRow("zu viele Artikel") << kopf + QByteArray("\"Eintrag\",").repeated(paket::ARTIKEL_MAX) + "\"x\"]}"
                                      << u"Das Paket enthält mehr als 200000 Artikel und wird nicht eingelesen."_s;
    // A single article with 200001 empty objects in its field list: the article limit is not
    // touched, so only the count of all nodes can refuse it.
    QTest::newRow("zu viele Knoten") << kopf + "{\"felder\":[" + QByteArray("{},").repeated(200000) + "{}]}]}"
                                     << u"Das Paket enthält zu viele Einträge und wird nicht eingelesen."_s;
    // The one row that must be accepted: the three bytes in front are skipped, the other type mark
    // is taken and the missing version is no obstacle.
    QTest::newRow("frühere Art, BOM, ohne Fassung")
        << QByteArray("\xEF\xBB\xBF{\"art\":\"orbintaler-artikelpaket\",\"artikel\":[]}") << QString();
  }
  void lesen() {
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, meldung);
    const QString pfad = datei(u"p.obpaket"_s, inhalt);
    // A row with a message must throw and one without must not. Only Meldungsfehler is caught; an
    // exception of another type fails the test.
    try {
      paket::paket_lesen(pfad);
      QVERIFY2(meldung.isEmpty(), "accepted");
    } catch (const Meldungsfehler& fehler) {
      // Every text starts with an empty one, so without the first condition the refusal of a file
      // that should be accepted would pass.
      QVERIFY2(!meldung.isEmpty() && fehler.meldung().startsWith(meldung), qPrintable(fehler.meldung()));
    }
  }

  // Into an empty store the sources come with their fields and the shop template; a second
  // merge without overwriting skips them and changes nothing.
  void einspielen_zweimal() {
    Json erster = eintrag("A-1", "https://shop-a.test/1");
    erster["letzter_preis"] = 4.99;
    erster["feldwerte"] = {{"Preis", {{"wert", "4,99 €"}, {"zahl", 4.99}}}};
    erster["verlauf"] = Json::array({{{"zeitpunkt", "2025-12-01T10:00:00"}, {"preis", 5.49}},
                                     {{"preis", 1.0}}});  // no time: left out
    // Blanks around number and address and no field list: the entry must come in trimmed and still
    // end up with a price field whose selector is empty.
    Json ohne_felder = Json{{"eigene_nummer", " B-2 "}, {"url", " https://shop-b.test/2 "}};
    const Json vorlagen = {{"shop-a.test", Json::array({{{"name", "Preis"}, {"selektor", ".preis"},
                                                          {"selektor_alt", Json::array({".alt"})}, {"ist_preis", true}}})}};
    // The third entry has no address and is the one skipped: three entries, two new.
    const Json daten = paket_mit(Json::array({erster, ohne_felder, Json{{"eigene_nummer", "C-3"}}}), vorlagen);

    const paket::Paketbericht bericht = paket::paket_einspielen(*_db, daten);
    QCOMPARE(bericht.neu, 2);
    QCOMPARE(bericht.uebersprungen, 1);
    QCOMPARE(bericht.vorlagen, 1);
    QCOMPARE(bericht.preise, 1);
    QCOMPARE(paket::ergebnis_text(bericht), u"2 neu angelegt, 0 aktualisiert, 1 Shop-Vorlagen übernommen, 1 Artikel mit "
                                            u"Preisen."_s);
    const std::vector<Quelle> a = _db->quellen_der_nummer(u"A-1"_s);
    QCOMPARE(a.size(), std::size_t(1));
    const qint64 id = *a.front().ganz(u"id"_s);
    QVERIFY(feldnamen(id).contains(u"Preis=.preis"_s));
    QVERIFY(feldnamen(id).contains(u"Marke=h1 .marke"_s));
    QCOMPARE(_db->artikel(id)->zahl(u"letzter_preis"_s), std::optional<double>(4.99));
    QCOMPARE(_db->verlauf(id).size(), std::size_t(1));  // the package's row; the import is no read
    const std::vector<Quelle> b = _db->quellen_der_nummer(u"B-2"_s);
    QCOMPARE(b.size(), std::size_t(1));
    QCOMPARE(b.front().text(u"url"_s), u"https://shop-b.test/2"_s);
    QVERIFY(feldnamen(*b.front().ganz(u"id"_s)).contains(u"Preis="_s));
    const std::optional<Feldsatz> vorlage = _db->vorlage_holen(u"shop-a.test"_s);
    QVERIFY(vorlage && !vorlage->empty());
    QCOMPARE(vorlage->front().selektor_alt, std::optional<QStringList>(QStringList{u".alt"_s}));

    const paket::Paketbericht zweiter = paket::paket_einspielen(*_db, daten, false, false);
    QCOMPARE(zweiter.neu, 0);
    // The two sources now present join C-3, which is still incomplete: 2 + 1 = 3.
    QCOMPARE(zweiter.uebersprungen, 3);
    QCOMPARE(_db->anzahl_artikel(), qint64(2));
    QCOMPARE(_db->verlauf(id).size(), std::size_t(1));
  }

  // A complete backup restored into an empty data folder gives back every column of every
  // source and field, the own tiers, the selling-price history, the price history and the
  // evidence with its picture: no history row of its own, the last reads at their own times.
  void sicherung_vollstaendig() {
    // Two pinned times for the reads and a third for the restore let the comparison notice any row
    // stamped with the time of the import.
    zeit::uhr_stellen(QDateTime(QDate(2026, 2, 1), QTime(8, 0, 0)));
    Quellangaben angaben;
    angaben.eigene_nummer = u"K-7"_s;
    angaben.bezeichnung = u"Kaffee „Röstung“"_s;
    angaben.url = u"https://shop-a.test/kaffee"_s;
    angaben.bereich = u"Lebensmittel"_s;
    angaben.notiz = u"Hausmarke"_s;
    angaben.ean = u"4006381333931"_s;
    angaben.marke = u"Bohne"_s;
    angaben.hersteller_nr = u"BO-1"_s;
    angaben.inhalt = u"500 g"_s;
    angaben.bild_url = u"https://shop-a.test/kaffee.jpg"_s;
    angaben.faktor = 2.0;
    angaben.warte_ms = 1500;
    angaben.eigener_preis = 6.99;
    angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, QStringList{u".alt"_s, u"#p"_s}, true, std::nullopt},
                              Feld{u"Grundpreis"_s, u".gp"_s, std::nullopt, false, std::nullopt}};
    const qint64 a = _db->artikel_anlegen(angaben);
    // A second shop for the same number. Tiers and selling-price history are kept per number, so
    // they must come back once and not once for each source.
    angaben.url = u"https://shop-b.test/k7"_s;
    angaben.felder = std::nullopt;
    const qint64 b = _db->artikel_anlegen(angaben);
    _db->artikel_aktualisieren(b, std::nullopt, {{u"aktiv"_s, 0}, {u"sortierung"_s, 3}});
    _db->gruppen_stammdaten_teilsetzen(u"K-7"_s, {{u"mwst_satz"_s, 7.0}, {u"eigener_preis"_s, 7.49}});
    _db->gruppen_prioritaet_setzen(u"K-7"_s, true);
    _db->eigene_staffel_setzen(u"K-7"_s, {{10, 6.5}, {50, 5.99}});
    _db->artikel_variante_merken(a, u"Einzelpreis"_s);

    const qint64 preisfeld = *_db->felder(a).front().ganz(u"id"_s);
    _db->feldwert_speichern(preisfeld, u"4,99 €"_s, 4.99, u"ok"_s);
    _db->ergebnis_speichern(a, 4.99, u"EUR"_s, u"4,99 €"_s, u"ok"_s, {{u"Preis"_s, u"4,99 €"_s}});
    zeit::uhr_stellen(QDateTime(QDate(2026, 2, 8), QTime(8, 0, 0)));
    _db->feldwert_speichern(preisfeld, u"5,49 €"_s, 5.49, u"ok"_s);
    _db->ergebnis_speichern(a, 5.49, u"EUR"_s, u"5,49 €"_s, u"ok"_s, {{u"Preis"_s, u"5,49 €"_s}}, false, true, 6.49,
                            u"Aktion"_s, true);
    // A failed read has no price but still writes a history row, hence the three rows expected
    // below: two for a, one for b.
    _db->ergebnis_speichern(b, std::nullopt, {}, {}, u"Seite nicht gefunden"_s);
    Preisbeleg beleg;
    beleg.alter_preis = 4.99;
    beleg.neuer_preis = 5.49;
    beleg.aenderung_prozent = 10.02;
    beleg.waehrung = u"EUR"_s;
    beleg.titel = u"Kaffee"_s;
    beleg.url = u"https://shop-a.test/kaffee"_s;
    beleg.text = u"jetzt 5,49 €"_s;
    // Four bytes outside ASCII, 17 characters and the literal's closing zero byte make 22. Such
    // bytes cannot stand in a JSON text as they are, so this picture tests how the package carries
    // binary data.
    beleg.bild = QByteArray("\xFF\xD8\xFF\xE0 ein kleines Bild", 22);
    _db->preisbeleg_speichern(a, beleg);

    const std::map<QString, QStringList> vorher = bestand(*_db);
    // Guards the comparison at the end, in which two empty lists would be equal as well.
    QCOMPARE(vorher.at(u"verlauf"_s).size(), 3);
    QCOMPARE(vorher.at(u"vk_verlauf"_s).size(), 1);
    const QString pfad = _dateien->filePath(u"sicherung.obpaket"_s);
    paket::paket_schreiben(pfad, paket::paket_bauen(*_db, _db->alle_artikel(), {}, true, true, true, true));

    // A fresh data folder, some weeks later.
    _db.reset();
    QVERIFY(TestDatenordner::store_entfernen());
    // The pictures are files beside the store. If they stayed, a restored row could find the old
    // file, and a package without pictures might pass.
    QVERIFY(QDir(QDir(db::data_dir()).filePath(u"preisbelege"_s)).removeRecursively());
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 5), QTime(9, 0, 0)));
    _db = std::make_unique<Datenbank>();
    const paket::Paketbericht bericht =
        paket::paket_einspielen(*_db, paket::paket_lesen(pfad), false, true, std::nullopt, true, true, true);
    QCOMPARE(bericht.neu, 2);
    const std::map<QString, QStringList> nachher = bestand(*_db);
    for (const auto& [tabelle, inhalt] : vorher) QCOMPARE(nachher.at(tabelle), inhalt);
  }

  // A foreign package sets only the harmless settings, and only http(s) addresses come in;
  // building a package leaves the other settings out as well.
  void fremdes_setzt_nichts_data() {
    QTest::addColumn<QString>("schluessel");
    QTest::addColumn<bool>("erlaubt");
    QTest::newRow("Mailserver") << u"mail_server"_s << false;
    QTest::newRow("Mailempfänger") << u"mail_empfaenger"_s << false;
    QTest::newRow("Sicherungsordner") << u"sicherung_ordner"_s << false;
    QTest::newRow("Exportordner") << u"auto_export_ordner"_s << false;
    QTest::newRow("Zustimmung") << u"agb_zugestimmt"_s << false;
    QTest::newRow("Thema") << u"thema"_s << true;
    QTest::newRow("Wartezeit") << u"warte_ms"_s << true;
  }
  void fremdes_setzt_nichts() {
    QFETCH(QString, schluessel);
    QFETCH(bool, erlaubt);
    // The setting starts with the user's own value, so a refusal shows as "eigen" still standing
    // and not just as a missing entry.
    _db->einstellung_setzen(schluessel, u"eigen"_s);
    const Json daten =
        paket_mit(Json::array({eintrag("X-1", "javascript:alert(1)"), eintrag("X-2", "file:///etc/passwd"),
                               eintrag("X-3", "//shop.test/ohne-schema")}),
                  Json::object(), {{texte::nach_utf8(schluessel), "fremd"}});
    const paket::Paketbericht bericht = paket::paket_einspielen(*_db, daten, true, true, std::nullopt, true, true);
    QCOMPARE(bericht.neu, 0);
    QCOMPARE(bericht.uebersprungen, 3);
    QCOMPARE(_db->anzahl_artikel(), qint64(0));
    QCOMPARE(_db->einstellung(schluessel), erlaubt ? u"fremd"_s : u"eigen"_s);
    QCOMPARE(bericht.einstellungen, erlaubt ? 1 : 0);

    // No sources are passed, as only the settings matter here. The key has a value in the store in
    // every row, so its absence comes from the choice of permitted settings and not from an unset
    // value.
    const Json gebaut = paket::paket_bauen(*_db, {}, {}, false, false, true, true);
    QCOMPARE(gebaut["einstellungen"].contains(texte::nach_utf8(schluessel)), erlaubt);
  }

  // Export through the dialog writes the file; import through the dialog is one undo step
  // that undo takes back.
  void hauptfenster() {
    Quellangaben angaben;
    angaben.eigene_nummer = u"H-1"_s;
    angaben.bezeichnung = u"Tee"_s;
    angaben.url = u"https://shop-h.test/tee"_s;
    _db->artikel_anlegen(angaben);
    // The window opens the store itself, so the fixture gives up its own connection first.
    _db.reset();
    Hauptfenster fenster(true);

    const QString ziel = _dateien->filePath(u"raus.obpaket"_s);
    _antworter->datei(ziel, Art::datei_speichern, u"Datei speichern"_s);
    // Stands in for running the dialog: what it returns is taken as the dialog's result. The cast
    // to a reference throws if another dialog arrives. Accepting only with templates ticked and
    // prices unticked makes the dialog's starting state part of the test.
    fenster._dialog_tuer = [](QDialog& d) {
      auto& dialog = dynamic_cast<PaketExportDialog&>(d);
      return dialog.chk_vorlagen->isChecked() && !dialog.chk_preise->isChecked() ? int(QDialog::Accepted)
                                                                                    : int(QDialog::Rejected);
    };
    fenster.paket_erzeugen();
    QVERIFY(_antworter->alles_beantwortet());
    QCOMPARE(fenster.meldung->text(), u"1 Artikel gespeichert unter "_s + ziel);
    QCOMPARE(paket::paket_lesen(ziel)["artikel"][0]["eigene_nummer"], "H-1");

    // N-1 is new. H-1 names another page of a shop that already has a source for this number, so
    // it is passed over and the total rises only from one to two.
    const QString ein = datei(u"ein.obpaket"_s,
                              jsontext::kompakt(paket_mit(Json::array({eintrag("N-1", "https://shop-n.test/1"),
                                                                       eintrag("H-1", "https://shop-h.test/x")})))
                                  .toUtf8());
    const std::size_t vorher = fenster.schritte->stapel.size();
    _antworter->datei(ein, Art::datei_oeffnen, u"Artikelpaket auswählen"_s);
    // uebernehmen does the merge and closes the dialog. Its own result is handed back rather than
    // a fixed Accepted, so a dialog left open does not count as accepted.
    fenster._dialog_tuer = [](QDialog& d) {
      auto& dialog = dynamic_cast<PaketImportDialog&>(d);
      if (!dialog.btn_ok->isEnabled()) return int(QDialog::Rejected);
      dialog.uebernehmen();
      return dialog.result();
    };
    fenster.paket_einlesen();
    QVERIFY(_antworter->alles_beantwortet());
    QCOMPARE(fenster.meldung->text(), u"1 neu angelegt, 0 aktualisiert."_s);
    QCOMPARE(fenster.db->anzahl_artikel(), qint64(2));
    QCOMPARE(fenster.schritte->stapel.size(), vorher + 1);
    QCOMPARE(fenster.schritte->naechste_beschreibung(), u"Artikelpaket eingelesen"_s);
    fenster.schritte->zuruecknehmen();
    QCOMPARE(fenster.db->anzahl_artikel(), qint64(1));
    QVERIFY(fenster.db->quellen_der_nummer(u"N-1"_s).empty());

    // A cancelled dialog leaves the undo history as it was.
    const std::size_t danach = fenster.schritte->stapel.size();
    _antworter->datei(ein, Art::datei_oeffnen);
    fenster._dialog_tuer = [](QDialog&) { return int(QDialog::Rejected); };
    fenster.paket_einlesen();
    QCOMPARE(fenster.schritte->stapel.size(), danach);
    QCOMPARE(fenster.db->anzahl_artikel(), qint64(1));
  }

  // The preview: statuses per entry and when "Übernehmen" has anything to do.
  void vorschau() {
    Quellangaben angaben;
    angaben.eigene_nummer = u"V-1"_s;
    angaben.bezeichnung = u"Da"_s;
    angaben.url = u"https://shop-v.test/1"_s;
    _db->artikel_anlegen(angaben);
    // Entries are matched by number and shop. "v-1" is the existing V-1 in spite of its case and
    // the other page, while "V-1" at shop-w.test is a new source. The third has no number and the
    // fourth no web address; the status line counts neither.
    PaketImportDialog dialog(_db.get(),
                             paket_mit(Json::array({eintrag("v-1", "https://shop-v.test/anders"),
                                                    eintrag("V-1", "https://shop-w.test/1"), eintrag("", "https://a.test"),
                                                    eintrag("V-9", "ftp://shop.test/x")})),
                             u"/x.obpaket"_s);
    QStringList status;
    for (int z = 0; z < dialog.vorschau->rowCount(); ++z) status << dialog.vorschau->item(z, 5)->text();
    QCOMPARE(status, (QStringList{u"übersprungen – Nummer vorhanden"_s, u"neu"_s, u"übersprungen – unvollständig"_s,
                                  u"übersprungen – keine http(s)-Adresse"_s}));
    QCOMPARE(dialog.status->text(), u"1 neue Artikel, 1 bereits vorhanden. Vorhandene bleiben unverändert."_s);
    QCOMPARE(dialog.vorschau->item(0, 4)->text(), u"2 von 2"_s);
    QVERIFY(dialog.btn_ok->isEnabled());
    QVERIFY(!dialog.chk_vorlagen->isEnabled());
    // Ticking the box must redo the statuses at once: the first row turns from skipped to
    // overwritten in the same dialog.
    dialog.chk_ueberschreiben->setChecked(true);
    QCOMPARE(dialog.vorschau->item(0, 5)->text(), u"wird überschrieben"_s);

    PaketImportDialog leer(_db.get(), paket_mit(Json::array()), u"/leer.obpaket"_s);
    QCOMPARE(leer.status->text(), u"0 neue Artikel, 0 bereits vorhanden. Vorhandene bleiben unverändert."_s);
    QVERIFY(!leer.btn_ok->isEnabled());
  }
};

// Supplies the program's entry point. The include after it is needed because a class with Q_OBJECT
// declared in a .cpp file has its generated code compiled into that same file.
LU_WEBENGINE_TEST_MAIN(TestPaket)
#include "test_paket.moc"

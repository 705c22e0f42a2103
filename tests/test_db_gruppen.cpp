/*
 * Checks how Datenbank groups sources by their number and how it reads and writes the data of a
 * group. A case writes raw rows with the helpers in the unnamed namespace, calls the method under
 * test, and compares the resulting Gruppe, Stammdaten or stored columns with fixed values. Qt Test
 * calls init and cleanup around each test function and each data row, so rows, ids and the clock
 * never carry over from one case to the next. A slot ending in _data fills the table that the slot
 * without that ending reads through QFETCH and QTEST. Many expected values depend on the order of
 * the sources, which follows from their addresses or their ids.
 */
#include <QTest>
#include <cmath>
#include <memory>

#include "db.h"
#include "fehler.h"
#include "texte.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

// QTest keeps data columns by metatype, so these declarations let Wert and the two optionals
// appear in addColumn and QFETCH. The macro has to stand outside any namespace and before the
// slots that use the types.
Q_DECLARE_METATYPE(Wert)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A source row written straight into the table, so status, last price and the stored
// master data are exactly what the case needs; `felder` become field rows with last values.
qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const Werte& spalten = {},
              const std::map<QString, QString>& felder = {}) {
  // Names and values grow in step: the entry at position i in one list belongs to position i in
  // the other. Number and address come first, and the columns from `spalten` follow in the key
  // order of the map.
  QStringList namen{QStringLiteral("eigene_nummer"), QStringLiteral("url")};
  Verbindung::Parameter werte{nummer, url};
  for (const auto& [name, wert] : spalten) {
    namen << name;
    werte.push_back(wert);
  }
  // Column names cannot be bound as parameters, so they go into the statement text, while the
  // values stay bound. One extra column gives "?,?,?" beside three names.
  const QString platzhalter = QStringList(namen.size(), QStringLiteral("?")).join(QLatin1Char(','));
  db.con.ausfuehren(QStringLiteral("INSERT INTO artikel (%1) VALUES (%2)").arg(namen.join(QLatin1Char(',')), platzhalter),
                    werte);
  // Taken directly after the article row is written and before the field rows follow, because this
  // id links them to their source and is what the caller gets back.
  const qint64 id = db.con.letzte_id();
  int position = 0;
  // The map iterates by key, so `sortierung` follows the field names and not the order in the
  // caller's braces: "Staffelmenge" gets 0 and "Staffelpreis" 1.
  for (const auto& [name, wert] : felder)
    db.con.ausfuehren(QStringLiteral("INSERT INTO feld (artikel_id, name, letzter_wert, sortierung, letzter_status) "
                                     "VALUES (?, ?, ?, ?, 'ok')"),
                      {id, name, wert, position++});
  // Ends the setup as a finished transaction. A later rollback in a test then undoes just that
  // test's own change, and a second connection can see the row.
  db.con.commit();
  return id;
}

// A source with a last price and status "ok" unless told otherwise.
qint64 preisquelle(Datenbank& db, const QString& nummer, const QString& url, double preis,
                   const QString& status = QStringLiteral("ok"), Werte spalten = {}) {
  // `spalten` is a copy, so the caller's map stays untouched. The two assignments replace entries
  // of the same key, which means price and status come from the parameters even if the map names
  // them too.
  spalten[QStringLiteral("letzter_preis")] = preis;
  spalten[QStringLiteral("letzter_status")] = status;
  return quelle(db, nummer, url, spalten);
}

// Compares the group's own spelling exactly, case and blanks included. The caller must pass the
// number as the first source in the store's order has it, such as " Ab-1" rather than "ab-1".
Gruppe gruppe_von(Datenbank& db, const QString& nummer) {
  for (Gruppe& g : db.gruppen_uebersicht())
    if (g.eigene_nummer == nummer) return g;
  // qFatal ends the process, so no return value is needed after it. A missing group therefore
  // stops the whole run and not just the current test function.
  qFatal("keine Gruppe %s", qPrintable(nummer));
}

// The named columns of one source, nulls as "∅", so null and empty stay apart.
QString spalten_bild(Datenbank& db, qint64 id, const QStringList& spalten) {
  // The id must belong to an existing row, because the result is dereferenced without a check.
  const auto z = db.con.eine(QStringLiteral("SELECT * FROM artikel WHERE id = ?"), {id});
  QStringList teile;
  for (const QString& s : spalten) teile << (z->ist_null(s) ? QStringLiteral("∅") : z->text(s));
  return teile.join(QLatin1Char('|'));
}

// The order here fixes the order of the parts in spalten_bild, and the expected strings further
// down are written to match it. `quell_preisbasis` stands last so that a test can append it for
// each source, as the group writes leave that column alone.
const QStringList STAMMSPALTEN{QStringLiteral("eigene_nummer"), QStringLiteral("bezeichnung"),
                               QStringLiteral("bereich"),       QStringLiteral("eigener_preis"),
                               QStringLiteral("vk_preisbasis"), QStringLiteral("mwst_satz"),
                               QStringLiteral("mwst_auto"),     QStringLiteral("notiz"),
                               QStringLiteral("ean"),           QStringLiteral("marke"),
                               QStringLiteral("hersteller_nr"), QStringLiteral("inhalt"),
                               QStringLiteral("wichtig"),       QStringLiteral("quell_preisbasis")};

// No value, or one that is not a whole number, gives -1. No count can equal that, so a failed
// query cannot pass for an expected 0.
qint64 zahl_von(Datenbank& db, const QString& sql, const Verbindung::Parameter& p = {}) {
  return db.con.wert(sql, p).ganz().value_or(-1);
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, apart from init,
// cleanup and the _data slots. A new test needs no registration beyond being declared here.
class TestDbGruppen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after _ordner, so it is also destroyed first and the database is gone before its
  // folder.
  std::unique_ptr<Datenbank> _db;
  // Valid between init and cleanup only; outside that span the pointer is empty.
  Datenbank& db() { return *_db; }

 private slots:
  // The folder has to exist first, since Datenbank is constructed without being given a path.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    // Tests on `vk_verlauf` expect this moment literally as "2026-03-01T14:05:09". The one-digit
    // month, day, minute and second also show that the stored text is padded with zeros.
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
  }
  // Runs after a failed check as well, so a set clock does not leak into the next case. The
  // database is released before the folder, in reverse order of init.
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // --- grouping ----------------------------------------------------------------------------

  void gruppen_nach_nummer_zusammengefasst() {
    // Numbers that differ in case and blanks form one group; the first source in the given
    // order names it and supplies the first non-empty texts.
    const qint64 a = quelle(db(), QStringLiteral(" Ab-1"), QStringLiteral("https://a.de/1"),
                            {{QStringLiteral("bezeichnung"), QStringLiteral("")},
                             {QStringLiteral("notiz"), QStringLiteral(" ")},
                             {QStringLiteral("geaendert"), 1}},
                            {{QStringLiteral("Verfügbarkeit"), QStringLiteral("lieferbar")}});
    // Trimmed and lower-cased, both numbers are "ab-1". The two sources carry different notes and
    // different values for Verfügbarkeit, so the result shows which of them was read first.
    const qint64 b = quelle(db(), QStringLiteral("ab-1 "), QStringLiteral("https://b.de/1"),
                            {{QStringLiteral("bezeichnung"), QStringLiteral("Milch 1 l")},
                             {QStringLiteral("bereich"), QStringLiteral("Molkerei")},
                             {QStringLiteral("notiz"), QStringLiteral("zweite")},
                             {QStringLiteral("inhalt"), QStringLiteral("1 l")},
                             {QStringLiteral("wichtig"), 1}},
                            {{QStringLiteral("Artikelnummer des Händlers"), QStringLiteral("H-77")},
                             {QStringLiteral("Verfügbarkeit"), QStringLiteral("ausverkauft")}});
    // Inserted last, yet expected first in the overview, because "0" sorts before "a".
    const qint64 c = quelle(db(), QStringLiteral("0-zuerst"), QStringLiteral("https://c.de/1"));

    // Given order: b before a; the overview is sorted by the lower-cased number.
    const auto zeilen = [&](std::vector<qint64> ids) {
      // Loads the rows in exactly the order of the ids given. Each id must exist, as the result is
      // dereferenced.
      std::vector<Quelle> liste;
      for (qint64 id : ids) liste.push_back(*db().artikel(id));
      return liste;
    };
    // The foreign source c stands between b and a, so members of a group need not be neighbours in
    // the list.
    const std::vector<Gruppe> gruppen = db().gruppen_uebersicht(zeilen({b, c, a}));
    QCOMPARE(gruppen.size(), std::size_t(2));
    QCOMPARE(gruppen[0].eigene_nummer, QStringLiteral("0-zuerst"));
    const Gruppe& g = gruppen[1];
    QCOMPARE(g.eigene_nummer, QStringLiteral("ab-1 "));
    QCOMPARE(g.ids, (std::vector<qint64>{b, a}));
    QCOMPARE(g.anzahl_quellen, 2);
    QCOMPARE(g.quellen.size(), std::size_t(2));
    // `quellen` runs parallel to `ids`: index 1 is source a in both.
    QCOMPARE(*g.quellen[1].ganz(QStringLiteral("id")), a);
    QCOMPARE(g.bezeichnung, QStringLiteral("Milch 1 l"));
    QCOMPARE(g.bereich, QStringLiteral("Molkerei"));
    QCOMPARE(g.notiz, QStringLiteral("zweite"));
    QCOMPARE(g.gebinde, QStringLiteral("1 l"));
    // `gebinde` above comes from the column `inhalt`, whereas this value and the availability come
    // from field rows. Source b alone has a field for the dealer's article number.
    QCOMPARE(g.shopnummer, QStringLiteral("H-77"));
    QCOMPARE(g.verfuegbarkeit, QStringLiteral("ausverkauft"));
    // One source is enough to set a flag for the group: `geaendert` is stored on a, `wichtig` on
    // b.
    QVERIFY(g.geaendert);
    QVERIFY(g.wichtig);
    // Neither source has a price. The best price is then empty, and the group does not count as
    // outdated either, since that mark needs last prices to fall back on.
    QVERIFY(!g.bester_preis);
    QVERIFY(!g.preis_veraltet);

    // In the store's own order the other source comes first and fixes number and blank note.
    const Gruppe alle = gruppe_von(db(), QStringLiteral(" Ab-1"));
    QCOMPARE(alle.ids, (std::vector<qint64>{a, b}));
    // A note made of one blank counts as filled, so a's " " wins over "zweite" from b, which now
    // comes second.
    QCOMPARE(alle.notiz, QStringLiteral(" "));
    QCOMPARE(alle.verfuegbarkeit, QStringLiteral("lieferbar"));

    // A given list without rows is not the same as a call without an argument: it yields no
    // groups, although the store still holds two.
    QVERIFY(db().gruppen_uebersicht(std::vector<Quelle>{}).empty());
    QCOMPARE(db().anzahl_gruppen(), qint64(2));
  }

  void zeilen_verschiedener_form_in_einer_liste() {
    // A caller's list may mix full rows with narrower ones; each is read by its own columns.
    const qint64 a = preisquelle(db(), QStringLiteral("F1"), QStringLiteral("https://a.de/x"), 8.0, QStringLiteral("ok"),
                                 {{QStringLiteral("bezeichnung"), QStringLiteral("voll")}});
    // The stored factor 0.5 and the flag `wichtig` are there to be missed: the query below does
    // not select either column.
    const qint64 b = preisquelle(db(), QStringLiteral("F1"), QStringLiteral("https://b.de/x"), 6.0, QStringLiteral("ok"),
                                 {{QStringLiteral("faktor"), 0.5}, {QStringLiteral("wichtig"), 1}});
    // Five columns in an order other than that of the full row. Reading them by positions learnt
    // from the first row would mix up number, address and price.
    const auto schmal = db().con.eine(
        QStringLiteral("SELECT letzter_status, url, letzter_preis, id, eigene_nummer FROM artikel WHERE id = ?"), {b});
    const std::vector<Gruppe> gruppen = db().gruppen_uebersicht(std::vector<Quelle>{*db().artikel(a), *schmal});
    QCOMPARE(gruppen.size(), std::size_t(1));
    const Gruppe& g = gruppen.front();
    QCOMPARE(g.ids, (std::vector<qint64>{a, b}));
    QCOMPARE(g.bezeichnung, QStringLiteral("voll"));
    QCOMPARE(*g.bester_preis, 6.0);  // the narrow row has no factor column: factor 1
    QCOMPARE(g.bester_shop, QStringLiteral("b.de"));
    // Source b is stored as important, but its narrow row has no such column, and a missing column
    // counts as not set.
    QVERIFY(!g.wichtig);
    QCOMPARE(g.mit_preis, 2);
  }

  // The group has 12.00 and 11.50 with status "ok", 9.00 with "prüfen" and one source without a
  // price. That makes four sources, two current prices and three last prices. The 9.00 stays out
  // of the figures although it is lowest, so the best price is 11.50 and the spread 12.00 - 11.50
  // = 0.50.
  void nur_ok_quellen_bestimmen_die_zahlen() {
    const qint64 a = preisquelle(db(), QStringLiteral("N1"), QStringLiteral("https://a.zeta.de/x"), 12.0);
    preisquelle(db(), QStringLiteral("N1"), QStringLiteral("https://shop.beta.de/x"), 11.5);
    const qint64 c =
        preisquelle(db(), QStringLiteral("N1"), QStringLiteral("https://billig.de/x"), 9.0, QStringLiteral("prüfen"));
    quelle(db(), QStringLiteral("N1"), QStringLiteral("https://ohne.de/x"));

    const Gruppe g = gruppe_von(db(), QStringLiteral("N1"));
    QCOMPARE(g.anzahl_quellen, 4);
    QCOMPARE(g.mit_preis, 2);
    QCOMPARE(g.mit_letztem_preis, 3);
    QVERIFY(!g.preis_veraltet);
    QCOMPARE(*g.bester_preis, 11.5);
    // The shop is named by its domain without the subdomain, so "shop.beta.de" appears as
    // "beta.de".
    QCOMPARE(g.bester_shop, QStringLiteral("beta.de"));
    QCOMPARE(*g.hoechster_preis, 12.0);
    QCOMPARE(*g.spanne, 0.5);
    // Stored lines keep the source order (the store's: by address here); only the figures
    // use sorted copies.
    QCOMPARE(g.preise.front().shop, QStringLiteral("zeta.de"));
    // The whole address decides the order: "a.zeta.de", "billig.de", "ohne.de", "shop.beta.de".
    // The source without a price leaves no line, which puts beta.de at index 2.
    QCOMPARE(g.preise_letzte[1].shop, QStringLiteral("billig.de"));
    QCOMPARE(g.preise_letzte[2].shop, QStringLiteral("beta.de"));
    // Without an area the rate is 19 %, so net is gross divided by 1.19, here 11.50 / 1.19, about
    // 9.66.
    QCOMPARE(*g.bester_netto, 11.5 / 1.19);
    QCOMPARE(*g.hoechster_netto, 12.0 / 1.19);
    // Keyed by source id, with an entry for each source that has a last price. Source c is in it
    // despite its status, while the one without a price is not.
    QCOMPARE(g._quell_werte.size(), std::size_t(3));
    QVERIFY(g._quell_werte.count(c));
    QCOMPARE(g._quell_werte.at(a).netto, 12.0 / 1.19);
  }

  // With no "ok" source the figures fall back to the last prices whatever their status, and
  // `preis_veraltet` says so. Here 7.00 is the best price and 8.00 - 7.00 = 1.00 the spread, while
  // `mit_preis` stays 0.
  void ohne_ok_quelle_zaehlen_die_letzten_preise() {
    preisquelle(db(), QStringLiteral("N2"), QStringLiteral("https://a.de/x"), 8.0, QStringLiteral("Seite fehlt"));
    preisquelle(db(), QStringLiteral("N2"), QStringLiteral("https://b.de/x"), 7.0, QStringLiteral("prüfen"));
    const Gruppe g = gruppe_von(db(), QStringLiteral("N2"));
    QVERIFY(g.preis_veraltet);
    QCOMPARE(g.mit_preis, 0);
    QCOMPARE(g.mit_letztem_preis, 2);
    QCOMPARE(*g.bester_preis, 7.0);
    QCOMPARE(g.bester_shop, QStringLiteral("b.de"));
    QCOMPARE(*g.spanne, 1.0);
  }

  void shop_kennung_der_preiszeile() {
    // The overview reads each host once; every address form must still give domain_von's identity.
    const QStringList adressen{QStringLiteral("https://WWW.Beispiel.CO.UK:8080/a?b=1"),
                               QStringLiteral("https://www.beispiel.co.uk/anderer/pfad"),
                               QStringLiteral("beispiel.de/ohne-schema"),
                               QStringLiteral("http://nutzer@shop.example.com#anker"),
                               QStringLiteral("https://a.de?q=1"),
                               QStringLiteral("https://192.168.10.20/x")};
    for (const QString& url : adressen) preisquelle(db(), QStringLiteral("D1"), url, 1.0);
    const Gruppe g = gruppe_von(db(), QStringLiteral("D1"));
    QCOMPARE(g.preise.size(), std::size_t(adressen.size()));
    // Lines and sources can be compared by index because each source here has an "ok" price and so
    // gives exactly one line.
    for (std::size_t i = 0; i < g.preise.size(); ++i)
      QCOMPARE(g.preise[i].shop, db::domain_von(g.quellen[i].text(QStringLiteral("url"))));
    QVERIFY(std::any_of(g.preise.begin(), g.preise.end(),
                        [](const Preiszeile& z) { return z.shop == QStringLiteral("beispiel.co.uk"); }));
  }

  void gleicher_preis_kleinerer_shop_gewinnt() {
    // The factor makes 20 × 0.5 the same comparable price as 10; the shop name decides.
    preisquelle(db(), QStringLiteral("N3"), QStringLiteral("https://zeta.de/x"), 10.0, QStringLiteral("ok"),
                {{QStringLiteral("letzte_aktion"), 1}});
    preisquelle(db(), QStringLiteral("N3"), QStringLiteral("https://alpha.de/x"), 20.0, QStringLiteral("ok"),
                {{QStringLiteral("faktor"), 0.5}});
    const Gruppe g = gruppe_von(db(), QStringLiteral("N3"));
    QCOMPARE(*g.bester_preis, 10.0);
    QCOMPARE(g.bester_shop, QStringLiteral("alpha.de"));
    // The promotion belongs to zeta.de, which lost the tie. The best line therefore shows none,
    // while `aktion_irgendwo` still reports that some source in the group has one.
    QVERIFY(!g.bester_aktion);
    QVERIFY(g.aktion_irgendwo);
    QVERIFY(g.umgerechnet);
    // Two equal comparable prices give a spread of 0.0, not an empty one.
    QCOMPARE(*g.spanne, 0.0);
  }

  // Multiplying by a stored factor of 0 would turn 10.00 into 0.00 and make this source the
  // cheapest. It is read as 1 instead, and the group is not marked as converted.
  void faktor_null_zaehlt_als_eins() {
    preisquelle(db(), QStringLiteral("N4"), QStringLiteral("https://a.de/x"), 10.0, QStringLiteral("ok"),
                {{QStringLiteral("faktor"), 0}});
    const Gruppe g = gruppe_von(db(), QStringLiteral("N4"));
    QCOMPARE(*g.bester_preis, 10.0);
    QCOMPARE(g.preise.front().faktor, 1.0);
    QVERIFY(!g.umgerechnet);
  }

  void staffelpreise_data() {
    QTest::addColumn<std::optional<double>>("letzter_preis");
    QTest::addColumn<QString>("staffelpreis");
    QTest::addColumn<QString>("staffelmenge");
    // `roh` is the price a line uses before its factor, and `staffel` tells whether a tier
    // supplied it. `hat_staffel` is wider: it is also true when a tier was read but not used.
    QTest::addColumn<double>("roh");
    QTest::addColumn<bool>("staffel");
    QTest::addColumn<QString>("menge");
    QTest::addColumn<bool>("aktion");
    QTest::addColumn<bool>("hat_staffel");

    // The tier at 9.00 is below the last price of 10.00, so it supplies both price and quantity,
    // and the stored promotion is hidden.
    QTest::newRow("staffel_guenstiger") << std::optional<double>(10.0) << "9,00 €" << "3" << 9.0 << true << "3"
                                        << false << true;
    // Three prices meet three quantities, so they pair up by position: 1 at 7.49, 2-3 at 6.99 and
    // 4+ at 6.99. On the tie the earlier tier gives the quantity, and its hyphen comes back as a
    // dash.
    QTest::newRow("liste_guenstigste") << std::optional<double>(7.49) << "7,49 € | 6,99 € | 6,99 €"
                                       << "1 | 2-3 | 4+" << 6.99 << true << "2–3" << false << true;
    // The last price of 5.00 is below the tier at 9.00 and stays. The tier still counts as
    // present, but no quantity is reported and the promotion shows.
    QTest::newRow("staffel_teurer") << std::optional<double>(5.0) << "9,00 €" << "3" << 5.0 << false << ""
                                    << true << true;
    // A readable tier price is enough for a price line even when the source has no last price.
    QTest::newRow("ohne_letzten_preis") << std::optional<double>() << "9,00 €" << "" << 9.0 << true << ""
                                        << false << true;
    // One price part against two quantity parts: no tier list, so the price text is read alone.
    QTest::newRow("einzeltext_mit_menge") << std::optional<double>(10.0) << "ab 8,50 €" << " 5 | 10 " << 8.5
                                          << true << "5 | 10" << false << true;
    // No number can be read from this text, so there is no tier at all and the last price of 10.00
    // applies.
    QTest::newRow("text_ohne_zahl") << std::optional<double>(10.0) << "auf Anfrage" << "" << 10.0 << false << ""
                                    << true << false;
  }

  void staffelpreise() {
    QFETCH(std::optional<double>, letzter_preis);
    QFETCH(QString, staffelpreis);
    QFETCH(QString, staffelmenge);
    std::map<QString, QString> felder{{QStringLiteral("Staffelpreis"), staffelpreis}};
    // An empty quantity in the data means that the field row is missing, not that it holds an
    // empty text.
    if (!staffelmenge.isEmpty()) felder[QStringLiteral("Staffelmenge")] = staffelmenge;
    // The last read found a promotion: it shows only when no tier price is used.
    const qint64 id = quelle(db(), QStringLiteral("S1"), QStringLiteral("https://a.de/x"),
                             {{QStringLiteral("letzter_preis"), Wert(letzter_preis)},
                              {QStringLiteral("letzter_status"), QStringLiteral("ok")},
                              {QStringLiteral("letzte_aktion"), 1}},
                             felder);
    const Gruppe g = gruppe_von(db(), QStringLiteral("S1"));
    QCOMPARE(g.preise.size(), std::size_t(1));
    // The group's only line is also its best one, so line, group and source values can be checked
    // against the same data columns.
    const Preiszeile& z = g.preise.front();
    QTEST(z.roh, "roh");
    QTEST(z.staffel, "staffel");
    QTEST(z.staffelmenge, "menge");
    QTEST(z.aktion, "aktion");
    QTEST(g.bester_staffel, "staffel");
    QTEST(g.beste_staffelmenge, "menge");
    QTEST(g.bester_aktion, "aktion");
    const Quellwerte& w = g._quell_werte.at(id);
    QTEST(w.hat_staffel, "hat_staffel");
    QTEST(w.staffel, "staffel");
    QCOMPARE(w.staffeln, z.staffeln);
    // The tier list reaches the group's best values only when a tier price was used; a more
    // expensive tier stays in the line alone.
    QCOMPARE(g.beste_staffeln.empty(), !z.staffel);
    if (z.staffel) {
      QCOMPARE(g.beste_staffeln, z.staffeln);
      // The price used must be exactly one of the listed tiers. Comparing with == works because
      // the value is taken over unchanged.
      QVERIFY(std::any_of(z.staffeln.begin(), z.staffeln.end(),
                          [&](const price_parse::Staffel& s) { return s.preis == z.roh; }));
    }
  }

  // The overview keeps the short fields it read while the store stays as it is: a change
  // through this connection or another one shows at the next call.
  void kurzfelder_folgen_dem_bestand() {
    // The tier price stays below the last price of 10.00 in each step, so `roh` shows the current
    // field text directly.
    const qint64 id = quelle(db(), QStringLiteral("S3"), QStringLiteral("https://a.de/x"),
                             {{QStringLiteral("letzter_preis"), 10.0}, {QStringLiteral("letzter_status"), QStringLiteral("ok")}},
                             {{QStringLiteral("Staffelpreis"), QStringLiteral("9,00 €")}});
    QCOMPARE(gruppe_von(db(), QStringLiteral("S3")).preise.front().roh, 9.0);
    // Not committed: the change must be visible through the same connection even while its
    // transaction is still open.
    db().con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = '8,00 €' WHERE artikel_id = ?"), {id});
    QCOMPARE(gruppe_von(db(), QStringLiteral("S3")).preise.front().roh, 8.0);
    // Goes back to the committed 9.00. Values kept from the previous call must be dropped here
    // too, or 8.00 would remain.
    db().con.rollback();
    QCOMPARE(gruppe_von(db(), QStringLiteral("S3")).preise.front().roh, 9.0);
    {
      // A separate connection to the same database. Its commit makes the change visible to the
      // first one, and the block closes it before the next overview is read.
      Verbindung andere(db().con.pfad());
      andere.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = '7,00 €' WHERE artikel_id = ?"), {id});
      andere.commit();
    }
    QCOMPARE(gruppe_von(db(), QStringLiteral("S3")).preise.front().roh, 7.0);
  }

  void letzte_staffel_markiert_ohne_staffelfelder() {
    const qint64 id = preisquelle(db(), QStringLiteral("S2"), QStringLiteral("https://a.de/x"), 4.0,
                                  QStringLiteral("ok"), {{QStringLiteral("letzte_staffel"), 1}});
    // The mark in `letzte_staffel` alone sets `hat_staffel`. Without tier fields there is no tier
    // price to use, so the last price stands and `staffel` stays false.
    const Gruppe g = gruppe_von(db(), QStringLiteral("S2"));
    QVERIFY(g._quell_werte.at(id).hat_staffel);
    QVERIFY(!g._quell_werte.at(id).staffel);
    QVERIFY(!g.bester_staffel);
  }

  void preisbasis_der_quelle_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<Wert>("quell_preisbasis");
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<double>("brutto");
    QTest::addColumn<bool>("steuer_umgerechnet");

    const QString netto_host = QStringLiteral("www.") + db::NETTO_DOMAINS().first();
    // "auto" on a listed net shop reads the price as net: 10.00 × 1.19 = 11.90. A null basis
    // behaves the same way.
    QTest::newRow("nettoshop_auto") << netto_host << Wert(QStringLiteral("auto")) << "" << 11.9 << true;
    QTest::newRow("nettoshop_null") << netto_host << Wert() << "" << 11.9 << true;
    // An explicit basis outranks the list of net shops, so the 10.00 is kept as gross.
    QTest::newRow("nettoshop_brutto") << netto_host << Wert(QStringLiteral("brutto")) << "" << 10.0 << false;
    // The area decides the rate for the conversion: "Lebensmittel" has 7 %, so 10.00 becomes
    // 10.70.
    QTest::newRow("nettoshop_ermaessigt") << netto_host << Wert(QStringLiteral("auto")) << "Lebensmittel" << 10.7
                                          << true;
    QTest::newRow("normal_auto") << "shop.de" << Wert(QStringLiteral("auto")) << "" << 10.0 << false;
    // The explicit setting works in the other direction as well, making a shop outside the list a
    // net shop.
    QTest::newRow("normal_netto") << "shop.de" << Wert(QStringLiteral("netto")) << "" << 11.9 << true;
  }

  void preisbasis_der_quelle() {
    QFETCH(QString, host);
    QFETCH(Wert, quell_preisbasis);
    QFETCH(QString, bereich);
    QFETCH(double, brutto);
    const qint64 id =
        preisquelle(db(), QStringLiteral("B1"), QStringLiteral("https://") + host + QStringLiteral("/p"), 10.0,
                    QStringLiteral("ok"),
                    {{QStringLiteral("quell_preisbasis"), quell_preisbasis}, {QStringLiteral("bereich"), bereich}});
    const Gruppe g = gruppe_von(db(), QStringLiteral("B1"));
    QCOMPARE(*g.bester_preis, brutto);
    QTEST(g.steuer_umgerechnet, "steuer_umgerechnet");
    // `quell_basis` repeats the stored setting, with null shown as "auto", while `basis` below
    // holds what the setting resolved to for this shop.
    QCOMPARE(g.preise.front().quell_basis,
             quell_preisbasis.ist_null() ? QStringLiteral("auto") : quell_preisbasis.text());
    QCOMPARE(g.preise.front().basis, g.steuer_umgerechnet ? QStringLiteral("netto") : QStringLiteral("brutto"));
    // Net is derived from the gross value with the group's rate. A net shop thus returns to 11.90
    // / 1.19 = 10.00, and a gross one gives 10.00 / 1.19, about 8.40.
    QCOMPARE(g._quell_werte.at(id).netto, brutto / (1.0 + g.mwst_satz / 100.0));
  }

  void position_des_eigenen_preises_data() {
    QTest::addColumn<double>("eigener_preis");
    QTest::addColumn<QString>("vk_preisbasis");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("abstand");

    // The position is one more than the number of noticeably cheaper prices. Against 12.00, the
    // price 11.99 is 0.01 lower and counts; 11.997 is just 0.003 lower and does not, so the own
    // price is second.
    QTest::newRow("halber_cent_zaehlt_nicht") << 12.0 << "brutto" << 2 << 12.0 - 11.99;
    // No price is below 11.00, hence position 1, and the distance to the best price turns
    // negative: -0.99.
    QTest::newRow("unter_allen") << 11.0 << "brutto" << 1 << 11.0 - 11.99;
    // 10.10 net is 12.019 gross. 11.99, 11.997 and 12.00 all lie below it by more than half a
    // cent, which gives position 4.
    QTest::newRow("netto_umgerechnet") << 10.1 << "netto" << 4 << 10.1 * 1.19 - 11.99;
  }

  void position_des_eigenen_preises() {
    QFETCH(double, eigener_preis);
    QFETCH(QString, vk_preisbasis);
    // Each source gets the same own price and basis, so it does not matter which one the group
    // takes them from.
    const Werte eigen{{QStringLiteral("eigener_preis"), eigener_preis},
                      {QStringLiteral("vk_preisbasis"), vk_preisbasis}};
    int n = 0;
    // Inserted from the highest to the lowest price under hosts s0 to s3, so the source order is
    // the reverse of the price order and the ranking cannot lean on it.
    for (double p : {13.0, 12.0, 11.997, 11.99})
      preisquelle(db(), QStringLiteral("P1"), QStringLiteral("https://s%1.de/x").arg(n++), p, QStringLiteral("ok"),
                  eigen);
    const Gruppe g = gruppe_von(db(), QStringLiteral("P1"));
    QTEST(*g.position, "position");
    QFETCH(double, abstand);
    // Distance and percentage come from subtractions of close values, so a small absolute
    // tolerance is used. The percentage relates to the best price: 0.01 / 11.99 × 100 is about
    // 0.083.
    QVERIFY(std::fabs(*g.abstand - abstand) < 1e-9);
    QVERIFY(std::fabs(*g.abstand_prozent - abstand / 11.99 * 100.0) < 1e-9);
    QCOMPARE(*g.eigener_preis_brutto, vk_preisbasis == QStringLiteral("netto") ? eigener_preis * 1.19 : eigener_preis);
  }

  // A percentage of a best price of 0.00 would divide by zero, so it stays empty. The absolute
  // distance of 5.00 and position 2 are still given.
  void abstand_prozent_fehlt_bei_preis_null() {
    preisquelle(db(), QStringLiteral("P2"), QStringLiteral("https://a.de/x"), 0.0, QStringLiteral("ok"),
                {{QStringLiteral("eigener_preis"), 5.0}});
    const Gruppe g = gruppe_von(db(), QStringLiteral("P2"));
    QCOMPARE(*g.abstand, 5.0);
    QVERIFY(!g.abstand_prozent);
    QCOMPARE(*g.position, 2);
  }

  void eigener_preis_der_gruppe() {
    // Sources before the first own price set basis and rate; that source then fixes all three.
    preisquelle(db(), QStringLiteral("E1"), QStringLiteral("https://a.de/x"), 10.0, QStringLiteral("ok"),
                {{QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
                 {QStringLiteral("mwst_auto"), 0},
                 {QStringLiteral("mwst_satz"), 10.0}});
    preisquelle(db(), QStringLiteral("E1"), QStringLiteral("https://b.de/x"), 10.0, QStringLiteral("ok"),
                {{QStringLiteral("eigener_preis"), 20.0},
                 {QStringLiteral("vk_preisbasis"), Wert()},
                 {QStringLiteral("bereich"), QStringLiteral("Käse")}});
    preisquelle(db(), QStringLiteral("E1"), QStringLiteral("https://c.de/x"), 10.0, QStringLiteral("ok"),
                {{QStringLiteral("eigener_preis"), 30.0},
                 {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
                 {QStringLiteral("mwst_auto"), 0},
                 {QStringLiteral("mwst_satz"), 0.0}});
    // Source a leaves net and 10 %. Source b has the first own price, so its null basis becomes
    // "brutto" and its area "Käse" gives 7 %. Source c comes later and changes nothing, despite
    // its own price of 30.00.
    const Gruppe g = gruppe_von(db(), QStringLiteral("E1"));
    QCOMPARE(*g.eigener_preis, 20.0);
    QCOMPARE(g.vk_preisbasis, QStringLiteral("brutto"));
    QCOMPARE(g.mwst_satz, 7.0);
    QCOMPARE(*g.eigener_preis_brutto, 20.0);
    // The group's rate applies to the prices of all its sources: 10.00 / 1.07, although a has a
    // fixed 10 % stored.
    QCOMPARE(*g.bester_netto, 10.0 / 1.07);

    // Without any own price the last source leaves its basis and rate.
    quelle(db(), QStringLiteral("E2"), QStringLiteral("https://a.de/y"),
           {{QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
            {QStringLiteral("letzter_preis"), 5.0},
            {QStringLiteral("letzter_status"), QStringLiteral("ok")}});
    // This source has no price of any kind and still sets basis and rate for the group, because it
    // comes last.
    quelle(db(), QStringLiteral("E2"), QStringLiteral("https://b.de/y"),
           {{QStringLiteral("vk_preisbasis"), QStringLiteral("brutto")},
            {QStringLiteral("mwst_auto"), 0},
            {QStringLiteral("mwst_satz"), 10.0}});
    const Gruppe ohne = gruppe_von(db(), QStringLiteral("E2"));
    QVERIFY(!ohne.eigener_preis);
    QVERIFY(!ohne.eigener_preis_brutto);
    QCOMPARE(ohne.vk_preisbasis, QStringLiteral("brutto"));
    QCOMPARE(ohne.mwst_satz, 10.0);
    QVERIFY(!ohne.abstand);
    QVERIFY(!ohne.abstand_prozent);
    QVERIFY(!ohne.position);
    // `vk_preisbasis` describes the own price only. The source price of 5.00 is taken as gross
    // even though the same row says "netto".
    QCOMPARE(*ohne.bester_preis, 5.0);
  }

  void preiszeilen_ordnung_data() {
    // The index counts from 0, the row names from 1: "element_1" is case 0 in the switch below.
    QTest::addColumn<int>("feld");
    // Two lines equal up to one element; that element alone decides, the earlier ones outrank it.
    for (int i = 0; i < 10; ++i) QTest::addRow("element_%d", i + 1) << i;
  }

  void preiszeilen_ordnung() {
    QFETCH(int, feld);
    Preiszeile klein;
    klein.brutto = 5, klein.shop = QStringLiteral("m.de"), klein.roh = 5, klein.faktor = 1,
    klein.basis = QStringLiteral("brutto"), klein.quell_basis = QStringLiteral("auto"),
    klein.staffelmenge = QStringLiteral("2"), klein.staffeln = {{QStringLiteral("2"), 5.0}};
    // Starts as a full copy, so after the switch the two lines differ in exactly one element.
    Preiszeile gross = klein;
    // The cases follow the order in which the comparison looks at the elements, and each one makes
    // `gross` the larger. For the flags, false sorts before true.
    switch (feld) {
      case 0: gross.brutto = 6; break;
      case 1: gross.shop = QStringLiteral("n.de"); break;
      case 2: gross.roh = 6; break;
      case 3: gross.faktor = 2; break;
      case 4: gross.basis = QStringLiteral("netto"); break;
      case 5: gross.quell_basis = QStringLiteral("brutto"); break;
      case 6: gross.aktion = true; break;
      case 7: gross.staffel = true; break;
      case 8: gross.staffelmenge = QStringLiteral("3"); break;
      // The lists share their first tier, and the longer one is larger even though the added tier
      // has a lower price.
      case 9: gross.staffeln.push_back({QStringLiteral("5"), 1.0}); break;
    }
    QVERIFY(klein < gross);
    QVERIFY(!(gross < klein));
    // A line must not be smaller than itself; std::sort relies on that.
    QVERIFY(!(klein < klein));
    // An earlier element outranks every later one.
    if (feld > 0) {
      // With 4 against 5 the gross price now speaks for `frueher`, while the element changed above
      // speaks against it. Case 0 is left out because there the gross price is itself the changed
      // element.
      Preiszeile frueher = gross;
      frueher.brutto = 4;
      QVERIFY(frueher < klein);
    }
  }

  // --- VAT rate ----------------------------------------------------------------------------

  void mwst_effektiv_data() {
    QTest::addColumn<Wert>("mwst_auto");
    QTest::addColumn<Wert>("mwst_satz");
    QTest::addColumn<QString>("bereich");
    QTest::addColumn<double>("satz");

    // A whole 0 in `mwst_auto` selects the fixed rate, so 7 % holds although the area "Getränke"
    // has 19 %. The next row has the same rate and area with the automatic rate on.
    QTest::newRow("fest_7_standardbereich") << Wert(0) << Wert(7.0) << "Getränke" << 7.0;
    QTest::newRow("auto_ignoriert_festen") << Wert(1) << Wert(7.0) << "Getränke" << 19.0;
    QTest::newRow("auto_ermaessigt") << Wert(1) << Wert(19.0) << "Molkerei" << 7.0;
    QTest::newRow("auto_null_ist_auto") << Wert() << Wert(19.0) << "Käse" << 7.0;
    // Text that is not a whole number does not switch the automatic rate off, so the fixed 10 % is
    // ignored.
    QTest::newRow("auto_kein_ganzes") << Wert(QStringLiteral("nein")) << Wert(10.0) << "" << 19.0;
    // 0.5 must not be cut down to 0, which would select the fixed 10 %.
    QTest::newRow("auto_bruch") << Wert(0.5) << Wert(10.0) << "" << 19.0;
    // Numbers stored as text are read as numbers in both columns.
    QTest::newRow("fest_als_text") << Wert(QStringLiteral("0")) << Wert(QStringLiteral("16")) << "" << 16.0;
    // With the automatic rate off, a null rate means 19 % and not the 7 % of the area. The empty
    // text in the next row gives 0 % instead, so null and empty differ here.
    QTest::newRow("fest_null_19") << Wert(0) << Wert() << "Käse" << 19.0;
    QTest::newRow("fest_leer_0") << Wert(0) << Wert(QStringLiteral("")) << "Käse" << 0.0;
  }

  void mwst_effektiv() {
    QFETCH(Wert, mwst_auto);
    QFETCH(Wert, mwst_satz);
    QFETCH(QString, bereich);
    // The row is built by hand, without a stored source. Values must stand in the same order as
    // the column names, which differs from the order of the data columns.
    const Zeile zeile({QStringLiteral("bereich"), QStringLiteral("mwst_satz"), QStringLiteral("mwst_auto")},
                      {bereich, mwst_satz, mwst_auto});
    QTEST(db()._mwst_effektiv(zeile), "satz");
  }

  void mwst_effektiv_ohne_spalten_und_stammdaten() {
    // A row of an older form without the rate columns takes the area's rate.
    QCOMPARE(db()._mwst_effektiv(Zeile({QStringLiteral("bereich")}, {Wert(QStringLiteral("Obst"))})), 7.0);
    // Stammdaten starts with the automatic rate on, so the fixed 16 % has no effect until
    // `mwst_auto` is set to 0.
    Stammdaten s;
    s.bereich = QStringLiteral("Obst");
    s.mwst_satz = 16.0;
    QCOMPARE(db()._mwst_effektiv(s), 7.0);
    s.mwst_auto = 0;
    QCOMPARE(db()._mwst_effektiv(s), 16.0);
  }

  // --- master data -------------------------------------------------------------------------

  void stammdaten_lesen() {
    QVERIFY(!db().gruppen_stammdaten(QStringLiteral("gibt-es-nicht")));
    // A number made of blanks is empty after trimming and matches no group.
    QVERIFY(!db().gruppen_stammdaten(QStringLiteral("  ")));
    const qint64 a = quelle(db(), QStringLiteral("M-1"), QStringLiteral("https://a.de/x"),
                            {{QStringLiteral("bezeichnung"), QStringLiteral(" ")},
                             {QStringLiteral("ean"), Wert()},
                             {QStringLiteral("vk_preisbasis"), Wert()},
                             {QStringLiteral("mwst_satz"), Wert()},
                             {QStringLiteral("mwst_auto"), 0}});
    const qint64 b = quelle(db(), QStringLiteral("m-1"), QStringLiteral("https://b.de/x"),
                            {{QStringLiteral("bezeichnung"), QStringLiteral("Später")},
                             {QStringLiteral("ean"), QStringLiteral("4000000000001")},
                             {QStringLiteral("eigener_preis"), 3.5},
                             {QStringLiteral("bild_url"), QStringLiteral("https://b.de/bild.jpg")},
                             {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
                             {QStringLiteral("wichtig"), 1}});
    // The number is matched without regard to case or outer blanks. Texts and the own price come
    // from the first source, by id, that has them filled: a supplies the designation, b the EAN
    // and the price.
    const auto s = db().gruppen_stammdaten(QStringLiteral(" M-1 "));
    QVERIFY(s);
    QCOMPARE(s->eigene_nummer, QStringLiteral("M-1"));
    QCOMPARE(s->bezeichnung, QStringLiteral(" "));  // blanks count as filled
    QCOMPARE(s->ean, QStringLiteral("4000000000001"));
    QCOMPARE(s->bild_url, QStringLiteral("https://b.de/bild.jpg"));
    QCOMPARE(s->marke, QString());
    QCOMPARE(*s->eigener_preis, 3.5);
    // Basis and rate are read from source a, null becoming "brutto" and 19 %, even though the own
    // price of 3.50 comes from b, whose basis is "netto".
    QCOMPARE(s->vk_preisbasis, QStringLiteral("brutto"));  // of the lowest id
    QCOMPARE(s->mwst_satz, 19.0);
    QCOMPARE(s->mwst_auto, 0);
    // Set by b alone: one important source is enough.
    QVERIFY(s->wichtig);
    QCOMPARE(s->ids, (std::vector<qint64>{a, b}));
  }

  void stammdaten_setzen_schreibt_alle_spalten() {
    const qint64 a = quelle(db(), QStringLiteral("ALT"), QStringLiteral("https://a.de/x"),
                            {{QStringLiteral("marke"), QStringLiteral("Vorher")},
                             {QStringLiteral("quell_preisbasis"), QStringLiteral("netto")},
                             {QStringLiteral("eigener_preis"), 4.0}});
    const qint64 b = quelle(db(), QStringLiteral("alt "), QStringLiteral("https://b.de/x"));
    const qint64 fremd = quelle(db(), QStringLiteral("ANDERS"), QStringLiteral("https://c.de/x"),
                                {{QStringLiteral("marke"), QStringLiteral("Bleibt")}});
    // Taken before the write, so the comparison afterwards proves that the other group kept all of
    // these columns.
    const QString fremd_vorher = spalten_bild(db(), fremd, STAMMSPALTEN);

    const Werte werte{{QStringLiteral("eigene_nummer"), QStringLiteral("  NEU-1 ")},
                      {QStringLiteral("bezeichnung"), QStringLiteral("Käse 200 g")},
                      {QStringLiteral("bereich"), QStringLiteral("Molkerei")},
                      {QStringLiteral("eigener_preis"), 2.49},
                      {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
                      {QStringLiteral("mwst_satz"), 7.0},
                      {QStringLiteral("ean"), QStringLiteral("123")},
                      {QStringLiteral("wichtig"), 1},
                      {QStringLiteral("notiz"), QStringLiteral("n")}};
    QCOMPARE(db().gruppen_stammdaten_setzen(QStringLiteral("Alt"), werte), qint64(2));
    // Keys not given are written as null; the source basis is no master datum.
    const QString erwartet = QStringLiteral("NEU-1|Käse 200 g|Molkerei|2.49|netto|7.0|0|n|123|∅|∅|∅|1|");
    // The expected text follows STAMMSPALTEN. The given rate 7.0 brings `mwst_auto` 0 with it, and
    // the three ∅ are `marke`, `hersteller_nr` and `inhalt`, which were not passed; "Vorher" is
    // thus lost. Each source keeps its own `quell_preisbasis`, so it is appended separately.
    QCOMPARE(spalten_bild(db(), a, STAMMSPALTEN), erwartet + QStringLiteral("netto"));
    QCOMPARE(spalten_bild(db(), b, STAMMSPALTEN), erwartet + QStringLiteral("auto"));
    QCOMPARE(spalten_bild(db(), fremd, STAMMSPALTEN), fremd_vorher);
    // Source a goes from 4.00 to 2.49 without an entry: this full write keeps no earlier price,
    // whereas the partial write does.
    QCOMPARE(zahl_von(db(), QStringLiteral("SELECT count(*) FROM vk_verlauf")), qint64(0));
    // The method finishes its own transaction, so the caller has nothing to commit.
    QVERIFY(!db().con.in_transaktion());
  }

  void stammdaten_setzen_nummernpruefung_data() {
    QTest::addColumn<QString>("alte");
    QTest::addColumn<Wert>("neue");
    QTest::addColumn<QString>("meldung");  // empty = succeeds

    QTest::newRow("leer") << "X-1" << Wert(QStringLiteral("   ")) << "Die eigene Artikelnummer darf nicht leer sein.";
    QTest::newRow("fehlt") << "X-1" << Wert() << "Die eigene Artikelnummer darf nicht leer sein.";
    // Whether a number is taken is decided like grouping itself: "y-2" clashes with the stored
    // "Y-2".
    QTest::newRow("vergeben") << "X-1" << Wert(QStringLiteral("y-2")) << "Diese Artikelnummer wird bereits verwendet.";
    QTest::newRow("vergeben_mit_blanks") << "X-1" << Wert(QStringLiteral(" Y-2 "))
                                         << "Diese Artikelnummer wird bereits verwendet.";
    // A new spelling of the group's own number is no clash, since its own sources do not count as
    // another user.
    QTest::newRow("nur_schreibweise") << "X-1" << Wert(QStringLiteral("x-1")) << "";
    QTest::newRow("unveraendert") << "X-1" << Wert(QStringLiteral("X-1")) << "";
    QTest::newRow("frei") << "X-1" << Wert(QStringLiteral("Z-3")) << "";
  }

  void stammdaten_setzen_nummernpruefung() {
    QFETCH(QString, alte);
    QFETCH(Wert, neue);
    QFETCH(QString, meldung);
    const qint64 x = quelle(db(), QStringLiteral("X-1"), QStringLiteral("https://a.de/x"),
                            {{QStringLiteral("bezeichnung"), QStringLiteral("vorher")}});
    quelle(db(), QStringLiteral("Y-2"), QStringLiteral("https://b.de/x"));
    Werte werte{{QStringLiteral("bezeichnung"), QStringLiteral("nachher")}};
    // A null in the table means leaving the key out altogether, so the row "fehlt" covers a
    // missing number and not a null one.
    if (!neue.ist_null()) werte[QStringLiteral("eigene_nummer")] = neue;

    QString gemeldet;
    // The message is collected instead of checked inside the handler. An expected error that does
    // not occur then leaves `gemeldet` empty and fails the comparison below.
    try {
      QCOMPARE(db().gruppen_stammdaten_setzen(alte, werte), qint64(1));
    } catch (const Meldungsfehler& f) {
      gemeldet = f.meldung();
    }
    QCOMPARE(gemeldet, meldung);
    const auto zeile = db().artikel(x);
    if (meldung.isEmpty()) {
      QCOMPARE(zeile->text(QStringLiteral("eigene_nummer")), texte::trimmen(neue.text()));
      QCOMPARE(zeile->text(QStringLiteral("bezeichnung")), QStringLiteral("nachher"));
    } else {
      // A refused number stops the whole write: the new designation that was passed along must not
      // be stored either.
      QCOMPARE(zeile->text(QStringLiteral("eigene_nummer")), QStringLiteral("X-1"));
      QCOMPARE(zeile->text(QStringLiteral("bezeichnung")), QStringLiteral("vorher"));
    }
    // Neither outcome merges or loses a group.
    QCOMPARE(db().anzahl_gruppen(), qint64(2));
  }

  void teilsetzen_nur_gegebene_spalten() {
    const Werte start{{QStringLiteral("bezeichnung"), QStringLiteral("Name")},
                      {QStringLiteral("bereich"), QStringLiteral("Getränke")},
                      {QStringLiteral("eigener_preis"), 5.0},
                      {QStringLiteral("mwst_satz"), 19.0},
                      {QStringLiteral("marke"), QStringLiteral("M")},
                      {QStringLiteral("notiz"), QStringLiteral("N")}};
    const qint64 a = quelle(db(), QStringLiteral("T-1"), QStringLiteral("https://a.de/x"), start);
    const qint64 b = quelle(db(), QStringLiteral("t-1"), QStringLiteral("https://b.de/x"), start);
    // Each source needs its own picture, because the spellings "T-1" and "t-1" differ and must
    // both survive the write.
    QString erwartet = spalten_bild(db(), a, STAMMSPALTEN);
    QString erwartet_b = spalten_bild(db(), b, STAMMSPALTEN);
    // Makes sure that the pattern replaced below exists: note N, an empty EAN, brand M. Without a
    // match the replacement would change nothing.
    QVERIFY(erwartet.contains(QStringLiteral("|N||M|")));

    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral("T-1"), {{QStringLiteral("ean"), QStringLiteral("999")}}),
             qint64(2));
    erwartet.replace(QStringLiteral("|N||M|"), QStringLiteral("|N|999|M|"));
    erwartet_b.replace(QStringLiteral("|N||M|"), QStringLiteral("|N|999|M|"));
    QCOMPARE(spalten_bild(db(), a, STAMMSPALTEN), erwartet);
    QCOMPARE(spalten_bild(db(), b, STAMMSPALTEN), erwartet_b);

    // Nothing writable: no statement, no count. Renumbering is not possible here.
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(
                 QStringLiteral("T-1"), {{QStringLiteral("eigene_nummer"), QStringLiteral("NEU")},
                                         {QStringLiteral("url"), QStringLiteral("https://x.de")},
                                         {QStringLiteral("mwst_satz"), QStringLiteral("viel")}}),
             qint64(0));
    // The number and the address cannot be written this way, and "viel" is not a number. Such a
    // rate is dropped and does not clear the stored 19.0.
    QCOMPARE(spalten_bild(db(), a, STAMMSPALTEN), erwartet);

    // A key given with null is written as null.
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral("T-1"), {{QStringLiteral("notiz"), Wert()}}), qint64(2));
    QVERIFY(db().artikel(b)->ist_null(QStringLiteral("notiz")));
  }

  void teilsetzen_pruefwerte_data() {
    QTest::addColumn<QString>("spalte");
    QTest::addColumn<Wert>("gegeben");
    QTest::addColumn<QString>("gespeichert");

    // Rates are limited to 0 to 100, so 150 is stored as 100.0 and -5 as 0.0.
    QTest::newRow("satz_150") << "mwst_satz" << Wert(150.0) << "100.0";
    QTest::newRow("satz_negativ") << "mwst_satz" << Wert(-5) << "0.0";
    QTest::newRow("satz_text") << "mwst_satz" << Wert(QStringLiteral("16")) << "16.0";
    QTest::newRow("basis_netto") << "vk_preisbasis" << Wert(QStringLiteral("netto")) << "netto";
    // Just the exact spelling "netto" is kept; other text and null become "brutto".
    QTest::newRow("basis_gross") << "vk_preisbasis" << Wert(QStringLiteral("Netto")) << "brutto";
    QTest::newRow("basis_null") << "vk_preisbasis" << Wert() << "brutto";
  }

  void teilsetzen_pruefwerte() {
    QFETCH(QString, spalte);
    QFETCH(Wert, gegeben);
    // Starts with "netto", so that an expected "brutto" can come only from the write.
    const qint64 id = quelle(db(), QStringLiteral("T-2"), QStringLiteral("https://a.de/x"),
                             {{QStringLiteral("vk_preisbasis"), QStringLiteral("netto")}});
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral("T-2"), {{spalte, gegeben}}), qint64(1));
    QTEST(db().artikel(id)->text(spalte), "gespeichert");
  }

  void teilsetzen_merkt_frueheren_preis_data() {
    QTest::addColumn<Wert>("neu");
    QTest::addColumn<int>("eintraege");

    QTest::newRow("anders") << Wert(6.0) << 1;
    // Differs from the stored 5.00 by 0.00005, which is too little to count as a price change.
    QTest::newRow("in_toleranz") << Wert(5.00005) << 0;
    QTest::newRow("null") << Wert() << 0;
  }

  void teilsetzen_merkt_frueheren_preis() {
    QFETCH(Wert, neu);
    QFETCH(int, eintraege);
    quelle(db(), QStringLiteral("V-1"), QStringLiteral("https://a.de/x"));
    // One of the two sources has an earlier price, so a real change leaves one entry, not one per
    // source.
    const qint64 mit = quelle(db(), QStringLiteral("v-1"), QStringLiteral("https://b.de/x"),
                              {{QStringLiteral("eigener_preis"), 5.0}, {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")}});
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral(" V-1"), {{QStringLiteral("eigener_preis"), neu}}),
             qint64(2));
    const auto zeilen = db().con.abfragen(QStringLiteral("SELECT eigene_nummer, zeitpunkt, vk, basis FROM vk_verlauf"));
    QCOMPARE(int(zeilen.size()), eintraege);
    if (eintraege) {
      // The entry holds the number as the caller passed it, with the leading blank; the sources
      // themselves have "V-1" and "v-1".
      QCOMPARE(zeilen[0].text(QStringLiteral("eigene_nummer")), QStringLiteral(" V-1"));
      QCOMPARE(zeilen[0].text(QStringLiteral("zeitpunkt")), QStringLiteral("2026-03-01T14:05:09"));
      QCOMPARE(*zeilen[0].zahl(QStringLiteral("vk")), 5.0);
      QCOMPARE(zeilen[0].text(QStringLiteral("basis")), QStringLiteral("netto"));
    }
    // The new value is stored in each case, including the one within the tolerance that left no
    // entry.
    QCOMPARE(db().artikel(mit)->wert(QStringLiteral("eigener_preis")), neu);
  }

  // A rate written for a group is its fixed rate (the automatic one is off); an empty rate
  // hands the group back to its area. Area "Getränke" has the standard rate 19 %.
  void geschriebener_satz_wirkt_data() {
    QTest::addColumn<int>("weg");  // 0 setzen, 1 teilsetzen, 2 preisangaben
    QTest::addColumn<Wert>("satz");
    QTest::addColumn<int>("start_auto");  // a fixed start has the rate 0 %, so every rate shows
    QTest::addColumn<int>("mwst_auto");
    QTest::addColumn<double>("wirksam");

    QTest::newRow("setzen_7") << 0 << Wert(7.0) << 1 << 0 << 7.0;
    QTest::newRow("setzen_leer") << 0 << Wert() << 0 << 1 << 19.0;
    // A rate of blanks counts as empty and returns the group to the rate of its area.
    QTest::newRow("setzen_blank") << 0 << Wert(QStringLiteral(" ")) << 0 << 1 << 19.0;
    QTest::newRow("teilsetzen_7") << 1 << Wert(7.0) << 1 << 0 << 7.0;
    QTest::newRow("teilsetzen_leer") << 1 << Wert() << 0 << 1 << 19.0;
    QTest::newRow("preisangaben_7") << 2 << Wert(7.0) << 1 << 0 << 7.0;
    // Here an empty rate means that the rate is not to be changed. The fixed 0 % stays, unlike in
    // the other two ways, where an empty rate switches the automatic one on.
    QTest::newRow("preisangaben_ohne_satz") << 2 << Wert() << 0 << 0 << 0.0;
  }

  void geschriebener_satz_wirkt() {
    QFETCH(int, weg);
    QFETCH(Wert, satz);
    QFETCH(int, start_auto);
    QFETCH(int, mwst_auto);
    QFETCH(double, wirksam);
    const Werte start{{QStringLiteral("bereich"), QStringLiteral("Getränke")},
                      {QStringLiteral("mwst_auto"), start_auto},
                      {QStringLiteral("mwst_satz"), start_auto ? 19.0 : 0.0},
                      {QStringLiteral("eigener_preis"), 10.0},
                      {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")}};
    const qint64 a = quelle(db(), QStringLiteral("W-1"), QStringLiteral("https://a.de/x"), start);
    const qint64 b = quelle(db(), QStringLiteral("w-1"), QStringLiteral("https://b.de/x"), start);
    const qint64 fremd = quelle(db(), QStringLiteral("W-2"), QStringLiteral("https://c.de/x"), start);

    qint64 geaendert = 0;
    if (weg == 0) {
      // This write sets columns to null when their keys are missing, so area, own price and basis
      // are passed again to keep them comparable with the other two ways.
      geaendert = db().gruppen_stammdaten_setzen(
          QStringLiteral("W-1"), {{QStringLiteral("eigene_nummer"), QStringLiteral("W-1")},
                                  {QStringLiteral("bereich"), QStringLiteral("Getränke")},
                                  {QStringLiteral("eigener_preis"), 10.0},
                                  {QStringLiteral("vk_preisbasis"), QStringLiteral("netto")},
                                  {QStringLiteral("mwst_satz"), satz}});
    } else if (weg == 1) {
      geaendert = db().gruppen_stammdaten_teilsetzen(QStringLiteral("W-1"), {{QStringLiteral("mwst_satz"), satz}});
    } else {
      // zahl() turns a null Wert into an empty optional, which this method reads as "leave the
      // rate alone".
      geaendert = db().preisangaben_gruppen_setzen({QStringLiteral("W-1")}, QStringLiteral("netto"), satz.zahl(),
                                                   std::nullopt);
    }
    QCOMPARE(geaendert, qint64(2));
    for (qint64 id : {a, b}) {
      const auto zeile = db().artikel(id);
      QCOMPARE(*zeile->ganz(QStringLiteral("mwst_auto")), qint64(mwst_auto));
      QCOMPARE(db()._mwst_effektiv(*zeile), wirksam);
    }
    QCOMPARE(db().gruppen_stammdaten(QStringLiteral("W-1"))->mwst_auto, mwst_auto);
    const Gruppe g = gruppe_von(db(), QStringLiteral("W-1"));
    QCOMPARE(g.mwst_satz, wirksam);
    // The own price is 10.00 net, so the gross value shows the effective rate directly: 10.70 at 7
    // %, 11.90 at 19 % and 10.00 at 0 %.
    QCOMPARE(*g.eigener_preis_brutto, 10.0 * (1.0 + wirksam / 100.0));
    QCOMPARE(*db().artikel(fremd)->ganz(QStringLiteral("mwst_auto")), qint64(start_auto));
  }

  void teilsetzen_ohne_satz_laesst_automatik() {
    const qint64 id = quelle(db(), QStringLiteral("W-3"), QStringLiteral("https://a.de/x"),
                             {{QStringLiteral("mwst_auto"), 0}, {QStringLiteral("mwst_satz"), 7.0}});
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral("W-3"), {{QStringLiteral("ean"), QStringLiteral("1")}}),
             qint64(1));
    // The unreadable rate is dropped on its own; the EAN in the same call is still written, so the
    // source counts as changed.
    QCOMPARE(db().gruppen_stammdaten_teilsetzen(QStringLiteral("W-3"),
                                                {{QStringLiteral("mwst_satz"), QStringLiteral("keine Zahl")},
                                                 {QStringLiteral("ean"), QStringLiteral("2")}}),
             qint64(1));
    QCOMPARE(db().preisangaben_gruppen_setzen({QStringLiteral("W-3")}, QStringLiteral("brutto"), std::nullopt,
                                              std::nullopt),
             qint64(1));
    // After three writes without a usable rate the fixed 7 % and the switched-off automatic rate
    // are still there, and the EAN is that of the second call.
    QCOMPARE(spalten_bild(db(), id, {QStringLiteral("mwst_auto"), QStringLiteral("mwst_satz"), QStringLiteral("ean")}),
             QStringLiteral("0|7.0|2"));
  }

  // --- bulk price settings -----------------------------------------------------------------

  void preisangaben_auswahl_gemeinsame_werte() {
    const qint64 a1 = quelle(db(), QStringLiteral("G-1"), QStringLiteral("https://a.de/1"),
                             {{QStringLiteral("mwst_satz"), 19.0}, {QStringLiteral("quell_preisbasis"), QStringLiteral("netto")}});
    const qint64 b1 = quelle(db(), QStringLiteral("G-2"), QStringLiteral("https://a.de/2"),
                             {{QStringLiteral("mwst_satz"), 7.0}, {QStringLiteral("quell_preisbasis"), QStringLiteral("netto")}});
    // Not chosen, but in a chosen group; null basis counts as "brutto".
    const qint64 a2 = quelle(db(), QStringLiteral("g-1 "), QStringLiteral("https://b.de/1"),
                             {{QStringLiteral("mwst_satz"), 19.0},
                              {QStringLiteral("vk_preisbasis"), Wert()},
                              {QStringLiteral("quell_preisbasis"), QStringLiteral("netto")}});
    quelle(db(), QStringLiteral("G-3"), QStringLiteral("https://c.de/1"), {{QStringLiteral("mwst_satz"), 7.0}});

    // The order of the ids given does not matter, and the unknown 12345 is ignored. The result is
    // ordered by number and covers whole groups, so a2 joins through a1.
    const Preisangabenauswahl auswahl = db().preisangaben_auswahl({b1, a1, 12345});
    QCOMPARE(auswahl.nummern, (QStringList{QStringLiteral("G-1"), QStringLiteral("G-2")}));
    QCOMPARE(auswahl.ids, (std::vector<qint64>{a1, a2, b1}));
    QCOMPARE(auswahl.vk_preisbasis, std::optional<QString>(QStringLiteral("brutto")));
    // A value is reported only if all sources of the chosen groups agree. The rates are 19, 19 and
    // 7, so there is no common one.
    QVERIFY(!auswahl.mwst_satz);
    QCOMPARE(auswahl.quell_preisbasis, std::optional<QString>(QStringLiteral("netto")));

    // Choosing a2 alone brings in a1, the other source of the same group.
    const Preisangabenauswahl eine = db().preisangaben_auswahl({a2});
    QCOMPARE(eine.ids, (std::vector<qint64>{a1, a2}));
    QCOMPARE(eine.mwst_satz, std::optional<double>(19.0));
  }

  void preisangaben_auswahl_ohne_brauchbare_wahl() {
    const qint64 leer = quelle(db(), QStringLiteral("  "), QStringLiteral("https://a.de/1"));
    // Nothing chosen, a source whose number is blank, and an id without a row: each must end in an
    // empty selection and not in an error.
    for (const std::vector<qint64>& ids : {std::vector<qint64>{}, std::vector<qint64>{leer}, std::vector<qint64>{999}}) {
      const Preisangabenauswahl a = db().preisangaben_auswahl(ids);
      QVERIFY(a.nummern.isEmpty());
      QVERIFY(a.ids.empty());
      QVERIFY(!a.vk_preisbasis && !a.mwst_satz && !a.quell_preisbasis);
    }
  }

  void preisangaben_setzen_data() {
    QTest::addColumn<std::optional<QString>>("basis");
    QTest::addColumn<std::optional<double>>("satz");
    QTest::addColumn<std::optional<QString>>("quelle");
    QTest::addColumn<qint64>("anzahl");
    QTest::addColumn<QString>("ergebnis");  // vk_preisbasis|mwst_satz|mwst_auto|quell_preisbasis

    using T = std::optional<QString>;
    using Z = std::optional<double>;
    // The chosen numbers cover three sources: two of group H-1 and one of H-2. A given rate also
    // sets `mwst_auto` to 0.
    QTest::newRow("alles") << T(QStringLiteral("netto")) << Z(7.0) << T(QStringLiteral("brutto")) << qint64(3)
                           << "netto|7.0|0|brutto";
    QTest::newRow("satz_geklemmt") << T() << Z(150.0) << T() << qint64(3) << "brutto|100.0|0|auto";
    // Without a rate the automatic one stays on, so the third part remains 1.
    QTest::newRow("nur_quelle") << T() << Z() << T(QStringLiteral("netto")) << qint64(3) << "brutto|19.0|1|netto";
    // "Netto" and "roh" are not accepted values. With nothing valid left, no row is written and
    // the count is 0.
    QTest::newRow("ungueltig_nichts") << T(QStringLiteral("Netto")) << Z() << T(QStringLiteral("roh")) << qint64(0)
                                      << "brutto|19.0|1|auto";
    // The invalid basis is skipped while the rate is still written: 0.0 is a real rate and not the
    // same as none.
    QTest::newRow("ungueltiges_ignoriert") << T(QStringLiteral("irgendwas")) << Z(0.0) << T() << qint64(3)
                                           << "brutto|0.0|0|auto";
  }

  void preisangaben_setzen() {
    QFETCH(std::optional<QString>, basis);
    QFETCH(std::optional<double>, satz);
    // This local variable hides the helper of the same name, which is why the calls below are
    // written as ::quelle.
    QFETCH(std::optional<QString>, quelle);
    const qint64 a = ::quelle(db(), QStringLiteral("H-1"), QStringLiteral("https://a.de/1"));
    ::quelle(db(), QStringLiteral("h-1 "), QStringLiteral("https://b.de/1"));
    ::quelle(db(), QStringLiteral("H-2"), QStringLiteral("https://c.de/1"));
    const qint64 fremd = ::quelle(db(), QStringLiteral("H-3"), QStringLiteral("https://d.de/1"));
    const QStringList spalten{QStringLiteral("vk_preisbasis"), QStringLiteral("mwst_satz"), QStringLiteral("mwst_auto"),
                              QStringLiteral("quell_preisbasis")};

    // "h-2" finds "H-2" regardless of case, and the blank number is skipped without matching
    // anything.
    QTEST(db().preisangaben_gruppen_setzen({QStringLiteral("H-1"), QStringLiteral("h-2"), QStringLiteral("  ")}, basis,
                                           satz, quelle),
          "anzahl");
    QTEST(spalten_bild(db(), a, spalten), "ergebnis");
    QCOMPARE(spalten_bild(db(), fremd, spalten), QStringLiteral("brutto|19.0|1|auto"));
  }

  void preisangaben_setzen_grenzen() {
    quelle(db(), QStringLiteral("K-1"), QStringLiteral("https://a.de/1"));
    QCOMPARE(db().preisangaben_gruppen_setzen({}, QStringLiteral("netto"), 7.0, std::nullopt), qint64(0));
    // NaN is refused with an exception, since it compares false with both limits and so cannot be
    // clamped into 0 to 100.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             db().preisangaben_gruppen_setzen({QStringLiteral("K-1")}, std::nullopt, std::nan(""),
                                                              std::nullopt));
    // Neither the call without numbers nor the refused one may have left a basis or a fixed rate
    // behind.
    QCOMPARE(zahl_von(db(), QStringLiteral("SELECT count(*) FROM artikel WHERE vk_preisbasis = 'netto' OR mwst_auto = 0")),
             qint64(0));
  }

  void eigenen_preis_setzen_merkt_fruehere() {
    const qint64 a = quelle(db(), QStringLiteral("L-1"), QStringLiteral("https://a.de/1"),
                            {{QStringLiteral("eigener_preis"), 5.0}, {QStringLiteral("vk_preisbasis"), Wert()}});
    const qint64 b = quelle(db(), QStringLiteral("L-1"), QStringLiteral("https://b.de/1"),
                            {{QStringLiteral("eigener_preis"), 5.0}, {QStringLiteral("vk_preisbasis"), Wert()}});
    const qint64 c = quelle(db(), QStringLiteral("L-2"), QStringLiteral("https://c.de/1"),
                            {{QStringLiteral("eigener_preis"), 6.00001}});
    const qint64 d = quelle(db(), QStringLiteral("L-3"), QStringLiteral("https://d.de/1"));
    // Shares the number L-1 but is not among the ids passed. The method works on single sources,
    // so this one keeps its 5.00.
    const qint64 nicht = quelle(db(), QStringLiteral("L-1"), QStringLiteral("https://e.de/1"),
                                {{QStringLiteral("eigener_preis"), 5.0}});

    // The result counts the ids passed, including 999, which has no row.
    QCOMPARE(db().eigenen_preis_setzen({a, b, c, d, 999}, 6.0), qint64(5));
    // a and b share one combination; c is within the tolerance; d had no price.
    const auto verlauf = db().con.abfragen(QStringLiteral("SELECT eigene_nummer, zeitpunkt, vk, basis FROM vk_verlauf"));
    QCOMPARE(verlauf.size(), std::size_t(1));
    QCOMPARE(verlauf[0].text(QStringLiteral("eigene_nummer")), QStringLiteral("L-1"));
    QCOMPARE(*verlauf[0].zahl(QStringLiteral("vk")), 5.0);
    // The null basis of a and b is recorded as "brutto".
    QCOMPARE(verlauf[0].text(QStringLiteral("basis")), QStringLiteral("brutto"));
    for (qint64 id : {a, b, c, d}) QCOMPARE(*db().artikel(id)->zahl(QStringLiteral("eigener_preis")), 6.0);
    QCOMPARE(*db().artikel(nicht)->zahl(QStringLiteral("eigener_preis")), 5.0);

    // Clearing the price records nothing.
    QCOMPARE(db().eigenen_preis_setzen({a}, std::nullopt), qint64(1));
    QVERIFY(db().artikel(a)->ist_null(QStringLiteral("eigener_preis")));
    QCOMPARE(zahl_von(db(), QStringLiteral("SELECT count(*) FROM vk_verlauf")), qint64(1));
    // Without ids there is nothing to write, and the count is 0.
    QCOMPARE(db().eigenen_preis_setzen({}, 1.0), qint64(0));
  }

  // --- small operations --------------------------------------------------------------------

  void prioritaet_bereiche_und_gruppen() {
    const qint64 a = quelle(db(), QStringLiteral("R-1"), QStringLiteral("https://a.de/1"),
                            {{QStringLiteral("bereich"), QStringLiteral("obst")}});
    quelle(db(), QStringLiteral(" r-1"), QStringLiteral("https://b.de/1"), {{QStringLiteral("bereich"), QStringLiteral("Obst")}});
    quelle(db(), QStringLiteral("R-2"), QStringLiteral("https://c.de/1"), {{QStringLiteral("bereich"), QStringLiteral("")}});
    quelle(db(), QStringLiteral("R-3"), QStringLiteral("https://d.de/1"), {{QStringLiteral("bereich"), Wert()}});
    quelle(db(), QStringLiteral("R-4"), QStringLiteral("https://e.de/1"),
           {{QStringLiteral("bereich"), QStringLiteral("Getränke")}, {QStringLiteral("wichtig"), 1}});

    // Matches "R-1" and " r-1" alike, so both sources of the group are marked.
    QCOMPARE(db().gruppen_prioritaet_setzen(QStringLiteral("r-1 "), true), qint64(2));
    QCOMPARE(*db().artikel(a)->ganz(QStringLiteral("wichtig")), qint64(1));
    QCOMPARE(db().gruppen_prioritaet_setzen(QStringLiteral("R-4"), false), qint64(1));
    // The two sources of the first group are set and R-4 has been cleared, which leaves a sum of
    // 2.
    QCOMPARE(zahl_von(db(), QStringLiteral("SELECT sum(wichtig) FROM artikel")), qint64(2));
    QCOMPARE(db().gruppen_prioritaet_setzen(QStringLiteral("fehlt"), true), qint64(0));

    // Areas are told apart by exact spelling, so "Obst" and "obst" both appear, while empty and
    // null areas are left out.
    QCOMPARE(db().alle_bereiche(), (QStringList{QStringLiteral("Getränke"), QStringLiteral("Obst"), QStringLiteral("obst")}));
    // Five sources, but "R-1" and " r-1" count as one group.
    QCOMPARE(db().anzahl_gruppen(), qint64(4));
  }
};

// Creates a main function without a GUI application, so the test needs no display. The class with
// Q_OBJECT is defined in a source file, which is why its generated moc code has to be included
// after it.
QTEST_GUILESS_MAIN(TestDbGruppen)
#include "test_db_gruppen.moc"

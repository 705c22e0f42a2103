#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "suchvorlage.h"
#include "theme.h"
#include "zeit.h"
#include "zuverlaessigkeit.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// An active source of a shop, written straight into the table.
qint64 quelle(Datenbank& db, const QString& url) {
  db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, url) VALUES (?, ?)"_s, {u"4711"_s, url});
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

// `anzahl` attempts with that status, `tage` days before the clock; committed by the caller.
void versuche(Datenbank& db, qint64 id, const QString& status, int anzahl, double tage = 1.0) {
  const QString wann = zeit::stempel(UHR.addSecs(qint64(-tage * 86400)));
  for (int i = 0; i < anzahl; ++i)
    db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, status) VALUES (?, ?, ?)"_s, {id, wann, status});
}

// A shop with `ok` successful, `pruefen` conspicuous and `fehler` failed attempts.
void shop(Datenbank& db, const QString& domain, int ok, int pruefen = 0, int fehler = 0,
          const QString& grund = u"Preis nicht gefunden"_s) {
  const qint64 id = quelle(db, u"https://"_s + domain + u"/p/1"_s);
  versuche(db, id, u"ok"_s, ok);
  versuche(db, id, u"prüfen"_s, pruefen);
  versuche(db, id, grund, fehler);
  db.con.commit();
}

QStringList spalte(const QTableWidget* tabelle, int spalte) {
  QStringList texte;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) texte << tabelle->item(zeile, spalte)->text();
  return texte;
}

int zeile_von(const ZuverlaessigkeitsDialog& dialog, const QString& domain) {
  for (int zeile = 0; zeile < dialog.shoptabelle->rowCount(); ++zeile)
    if (dialog.shoptabelle->item(zeile, 0)->text() == domain) return zeile;
  return -1;
}

// The emphasised repair button's key, "" when none is.
QString betont(const ZuverlaessigkeitsDialog& dialog) {
  QString schluessel;
  for (const auto& [aktion, knopf] : dialog.reparatur_knoepfe)
    if (knopf->isDefault() || knopf->property("rolle").toString() == u"haupt"_s) {
      if (!schluessel.isEmpty()) return u"(mehrere)"_s;
      schluessel = aktion;
    }
  return schluessel;
}

QImage gemalt(QWidget& widget, int breite, int hoehe) {
  widget.resize(breite, hoehe);
  return widget.grab().toImage();
}

}  // namespace

class TestZuverlaessigkeit : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  Datenbank& db() { return *_db; }

 private slots:
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    zeit::uhr_stellen(UHR);
  }
  void cleanup() {
    zeit::uhr_freigeben();
    _db.reset();
    _ordner.reset();
  }

  // ---- the repair suggestion ----

  void reparatur_fuer_data() {
    QTest::addColumn<QString>("grund");
    QTest::addColumn<int>("auffaellig");
    QTest::addColumn<int>("fehler");
    QTest::addColumn<QString>("aktion");
    QTest::addColumn<QString>("label");
    const QString suche = u"Suche einrichten"_s, anmeldung = u"Händler öffnen"_s,
                  preisstelle = u"Preisstelle prüfen"_s;
    QTest::newRow("keine treffer, any case") << u"KEINE Treffer für den Begriff"_s << 0 << 3 << u"suche"_s << suche;
    QTest::newRow("suchadresse") << u"Suchadresse fehlt"_s << 0 << 1 << u"suche"_s << suche;
    QTest::newRow("trefferliste") << u"Trefferliste leer"_s << 0 << 1 << u"suche"_s << suche;
    QTest::newRow("suchbegriff") << u"Suchbegriff abgelehnt"_s << 0 << 1 << u"suche"_s << suche;
    QTest::newRow("suchfeld before login") << u"Suchfeld fehlt nach Login"_s << 0 << 1 << u"suche"_s << suche;
    QTest::newRow("login") << u"Login erforderlich"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("403") << u"HTTP 403"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("anmeld") << u"Anmeldung abgelaufen"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("cloudflare") << u"Cloudflare-Prüfung"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("forbidden") << u"Forbidden"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("seite blieb leer") << u"Seite blieb leer"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
    QTest::newRow("other error") << u"Preis nicht gefunden"_s << 0 << 2 << u"preisstelle"_s << preisstelle;
    QTest::newRow("only conspicuous") << QString() << 1 << 0 << u"preisstelle"_s << preisstelle;
    QTest::newRow("only successful") << QString() << 0 << 0 << QString() << u"Keine Reparatur nötig"_s;
    // A word only as part of a longer one still counts: the words are matched as parts.
    QTest::newRow("4031 holds 403") << u"Fehlercode 4031"_s << 0 << 1 << u"anmeldung"_s << anmeldung;
  }
  void reparatur_fuer() {
    QFETCH(QString, grund);
    QFETCH(int, auffaellig);
    QFETCH(int, fehler);
    Shopzuverlaessigkeit s;
    s.shop = u"laden-a.test"_s;
    s.hauptgrund = grund;
    s.auffaellig = auffaellig;
    s.fehler = fehler;
    s.gesamt = 5;
    s.ok = 5 - auffaellig - fehler;
    const zuverlaessigkeit::Vorschlag vorschlag = zuverlaessigkeit::reparatur_fuer(s);
    QTEST(vorschlag.aktion, "aktion");
    QTEST(vorschlag.label, "label");
  }

  // ---- the display rules ----

  void quote_farbe_data() {
    QTest::addColumn<double>("quote");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("farbe");
    QTest::newRow("100") << 100.0 << u"100.0 %"_s << u"gut"_s;
    QTest::newRow("95.0") << 95.0 << u"95.0 %"_s << u"gut"_s;
    QTest::newRow("94.9") << 94.9 << u"94.9 %"_s << u"warnung"_s;
    QTest::newRow("80.0") << 80.0 << u"80.0 %"_s << u"warnung"_s;
    QTest::newRow("79.9") << 79.9 << u"79.9 %"_s << u"fehler"_s;
    QTest::newRow("0") << 0.0 << u"0.0 %"_s << u"fehler"_s;
  }
  void quote_farbe() {
    QFETCH(double, quote);
    QFETCH(QString, farbe);
    QTEST(zuverlaessigkeit::quote_text(quote), "text");
    const Farben& hell = theme::HELL();
    QCOMPARE(zuverlaessigkeit::quote_farbe(quote, hell), hell.wert(farbe));
  }

  void texte_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("time empty") << u"zeit"_s << QString() << u"—"_s;
    QTest::newRow("time iso") << u"zeit"_s << u"2026-03-09T08:05:30"_s << u"09.03.2026 08:05"_s;
    QTest::newRow("time other") << u"zeit"_s << u"gestern"_s << u"gestern"_s;
    QTest::newRow("domain 19") << u"domain"_s << u"abcdefghij.laden.de"_s << u"abcdefghij.laden.de"_s;
    QTest::newRow("domain 20") << u"domain"_s << u"abcdefghijk.laden.de"_s << u"abcdefghijk.laden…"_s;
    QTest::newRow("domain umlauts 20") << u"domain"_s << u"äöüäöüäöüäö.laden.de"_s << u"äöüäöüäöüäö.laden…"_s;
  }
  void texte() {
    QFETCH(QString, art);
    QFETCH(QString, eingabe);
    QTEST(art == u"zeit"_s ? zuverlaessigkeit::zeit_text(eingabe) : zuverlaessigkeit::domain_kurz(eingabe),
          "erwartet");
  }

  // ---- the cockpit on a store ----

  // Sources but no attempt in the period: empty figures, charts and tables, no repair.
  void ohne_versuche() {
    shop(db(), u"laden-a.test"_s, 0);
    const qint64 alt = quelle(db(), u"https://laden-b.test/p/2"_s);
    versuche(db(), alt, u"ok"_s, 2, 40.0);  // outside the 30 days the cockpit starts with
    db().con.commit();
    ZuverlaessigkeitsDialog dialog(db());
    QCOMPARE(dialog.zeitraum->currentText(), u"30 Tage"_s);
    QCOMPARE(dialog.kennzahlen.at(u"quote"_s)->text(), u"—"_s);
    QCOMPARE(dialog.kennzahlen.at(u"gesamt"_s)->text(), u"0"_s);
    QCOMPARE(dialog.kennzahlen.at(u"auffaellig"_s)->text(), u"0"_s);
    QCOMPARE(dialog.kennzahlen.at(u"fehler"_s)->text(), u"0"_s);
    QCOMPARE(dialog.kennzahlen.at(u"ohne"_s)->text(), u"2"_s);
    QVERIFY(dialog.balken->daten.empty());
    QVERIFY(dialog.trend->daten.empty());
    QCOMPARE(dialog.shoptabelle->rowCount(), 0);
    QCOMPARE(dialog.fehlerliste->rowCount(), 0);
    QCOMPARE(dialog.reparatur_knoepfe.size(), size_t(3));
    for (const auto& [aktion, knopf] : dialog.reparatur_knoepfe) QVERIFY2(!knopf->isEnabled(), qPrintable(aktion));
    QCOMPARE(dialog.reparatur_hinweis->text(), u"Bitte einen Händler in der Tabelle auswählen."_s);
    // A press without a selection hands nothing back.
    dialog._reparatur_starten(u"suche"_s);
    QVERIFY(!dialog.reparatur);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // The whole history reaches the older attempts.
    dialog.zeitraum->setCurrentIndex(dialog.zeitraum->findText(u"Gesamter Verlauf"_s));
    QCOMPARE(dialog.kennzahlen.at(u"quote"_s)->text(), u"100.0 %"_s);
    QCOMPARE(dialog.kennzahlen.at(u"ohne"_s)->text(), u"1"_s);
    QCOMPARE(spalte(dialog.shoptabelle, 0), QStringList{u"laden-b.test"_s});
  }

  // Rates at the colour bounds, in the evaluation's order, with their cells and the first row chosen.
  void tabelle_und_farben() {
    shop(db(), u"gut.test"_s, 19, 0, 1);          // 95.0
    shop(db(), u"warnung.test"_s, 4, 1, 0);       // 80.0
    shop(db(), u"knapp.test"_s, 37, 0, 2);        // 94.9
    shop(db(), u"schlecht.test"_s, 123, 0, 31,    // 79.9
         u"Login erforderlich"_s);
    ZuverlaessigkeitsDialog dialog(db(), true);
    const Farben& dunkel = theme::DUNKEL();
    QCOMPARE(&dialog.farben, &dunkel);
    QCOMPARE(spalte(dialog.shoptabelle, 0),
             (QStringList{u"schlecht.test"_s, u"warnung.test"_s, u"knapp.test"_s, u"gut.test"_s}));
    QCOMPARE(spalte(dialog.shoptabelle, 6), (QStringList{u"79.9 %"_s, u"80.0 %"_s, u"94.9 %"_s, u"95.0 %"_s}));
    const QStringList farben{dunkel.fehler, dunkel.warnung, dunkel.warnung, dunkel.gut};
    for (int zeile = 0; zeile < 4; ++zeile)
      QCOMPARE(dialog.shoptabelle->item(zeile, 6)->foreground().color().name(), farben[zeile]);
    QCOMPARE(spalte(dialog.shoptabelle, 8), (QStringList{u"Händler öffnen"_s, u"Preisstelle prüfen"_s,
                                                          u"Preisstelle prüfen"_s, u"Preisstelle prüfen"_s}));
    // Händler, Artikel … Letzte Prüfung, Empfehlung
    QCOMPARE(dialog.shoptabelle->item(0, 0)->textAlignment() & Qt::AlignRight, 0);
    for (int spalte = 1; spalte <= 7; ++spalte)
      QCOMPARE(dialog.shoptabelle->item(0, spalte)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(dialog.shoptabelle->item(0, 2)->text(), u"154"_s);
    QCOMPARE(dialog.shoptabelle->item(0, 7)->text(), u"09.03.2026 12:00"_s);

    QCOMPARE(dialog.kennzahlen.at(u"gesamt"_s)->text(), u"218"_s);
    QCOMPARE(dialog.kennzahlen.at(u"auffaellig"_s)->text(), u"1"_s);
    QCOMPARE(dialog.kennzahlen.at(u"fehler"_s)->text(), u"34"_s);
    QCOMPARE(dialog.kennzahlen.at(u"quote"_s)->text(), u"83.9 %"_s);  // 183 of 218
    QCOMPARE(dialog.kennzahlen.at(u"ohne"_s)->text(), u"0"_s);

    // The least reliable retailer is chosen, its suggestion marked and every path open.
    QCOMPARE(dialog.shoptabelle->currentRow(), 0);
    QCOMPARE(dialog.reparatur_hinweis->text(),
             u"schlecht.test · Empfehlung: Händler öffnen · Häufigster Fehler: Login erforderlich"_s);
    QCOMPARE(betont(dialog), u"anmeldung"_s);
    for (const auto& [aktion, knopf] : dialog.reparatur_knoepfe) QVERIFY2(knopf->isEnabled(), qPrintable(aktion));
    QCOMPARE(spalte(dialog.fehlerliste, 0), (QStringList{u"Login erforderlich"_s, u"Preis nicht gefunden"_s}));
    QCOMPARE(spalte(dialog.fehlerliste, 1), (QStringList{u"31"_s, u"3"_s}));

    // Another retailer moves the mark; one without trouble leaves every button plain.
    dialog.shoptabelle->setCurrentCell(zeile_von(dialog, u"warnung.test"_s), 0);
    QCOMPARE(dialog.reparatur_hinweis->text(),
             u"warnung.test · Empfehlung: Preisstelle prüfen · Häufigster Fehler: kein Fehler im gewählten Zeitraum"_s);
    QCOMPARE(betont(dialog), u"preisstelle"_s);
  }

  void ohne_reparatur() {
    shop(db(), u"ruhig.test"_s, 3);
    ZuverlaessigkeitsDialog dialog(db());
    QCOMPARE(dialog.shoptabelle->currentRow(), 0);
    QCOMPARE(dialog.reparatur_hinweis->text(),
             u"ruhig.test · Empfehlung: Keine Reparatur nötig · Häufigster Fehler: kein Fehler im gewählten Zeitraum"_s);
    QCOMPARE(betont(dialog), QString());
    for (const auto& [aktion, knopf] : dialog.reparatur_knoepfe) QVERIFY2(knopf->isEnabled(), qPrintable(aktion));
  }

  // Any button hands its own path back, whatever the suggestion.
  void reparatur_starten_data() {
    QTest::addColumn<QString>("aktion");
    QTest::newRow("anmeldung") << u"anmeldung"_s;
    QTest::newRow("preisstelle") << u"preisstelle"_s;
    QTest::newRow("suche") << u"suche"_s;
  }
  void reparatur_starten() {
    QFETCH(QString, aktion);
    shop(db(), u"erst.test"_s, 1, 0, 3, u"Keine Treffer"_s);
    shop(db(), u"zweit.test"_s, 5, 0, 1, u"HTTP 401"_s);
    ZuverlaessigkeitsDialog dialog(db());
    dialog.shoptabelle->setCurrentCell(zeile_von(dialog, u"zweit.test"_s), 3);
    QCOMPARE(betont(dialog), u"anmeldung"_s);
    dialog.reparatur_knoepfe.at(aktion)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.reparatur);
    QCOMPARE(dialog.reparatur->first, aktion);
    QCOMPARE(dialog.reparatur->second, u"zweit.test"_s);
  }

  // Bars for the ten least reliable, the table for all; the twelve most frequent reasons.
  void grenzen() {
    for (int i = 0; i < 11; ++i) shop(db(), u"laden-%1.test"_s.arg(i, 2, 10, QLatin1Char('0')), 10 + i, 0, 1,
                                      u"Grund %1"_s.arg(i));
    const qint64 id = quelle(db(), u"https://laden-x.test/p/1"_s);
    versuche(db(), id, u"ok"_s, 100);
    versuche(db(), id, u"Grund a"_s, 2);
    versuche(db(), id, u"Grund b"_s, 3);
    db().con.commit();
    ZuverlaessigkeitsDialog dialog(db());
    QCOMPARE(dialog.shoptabelle->rowCount(), 12);
    QCOMPARE(int(dialog.balken->daten.size()), 10);
    for (int n = 0; n < 10; ++n) QCOMPARE(dialog.balken->daten[n].shop, dialog.shoptabelle->item(n, 0)->text());
    QCOMPARE(dialog.fehlerliste->rowCount(), 12);
    QCOMPARE(dialog.fehlerliste->item(0, 0)->text(), u"Grund b"_s);
    QCOMPARE(dialog.fehlerliste->item(1, 0)->text(), u"Grund a"_s);
    QCOMPARE(dialog.fehlerliste->item(0, 1)->text(), u"3"_s);
  }

  // The filters narrow the evaluation.
  void filter() {
    shop(db(), u"erst.test"_s, 1, 0, 1);
    shop(db(), u"zweit.test"_s, 4);
    ZuverlaessigkeitsDialog dialog(db());
    QCOMPARE(dialog.shop->count(), 3);
    QCOMPARE(dialog.bereich->itemText(0), u"Alle Bereiche"_s);
    QCOMPARE(dialog.profil->itemText(0), u"Alle Profile"_s);
    dialog.shop->setCurrentIndex(dialog.shop->findData(u"zweit.test"_s));
    QCOMPARE(spalte(dialog.shoptabelle, 0), QStringList{u"zweit.test"_s});
    QCOMPARE(dialog.kennzahlen.at(u"quote"_s)->text(), u"100.0 %"_s);
    // "Aktualisieren" reads the store anew.
    versuche(db(), dialog.db.con.abfragen(u"SELECT id FROM artikel WHERE url LIKE '%zweit%'"_s)
                       .front().ganz(u"id"_s).value_or(0),
             u"Timeout"_s, 1);
    db().con.commit();
    dialog.btn_aktualisieren->click();
    QCOMPARE(dialog.kennzahlen.at(u"quote"_s)->text(), u"80.0 %"_s);
  }

  // ---- painting ----

  void balken_malen() {
    Shopzuverlaessigkeit s;
    s.shop = u"laden.test"_s;
    s.gesamt = 4;
    s.ok = 1;
    s.auffaellig = 1;
    s.fehler = 2;
    s.quote = 25.0;
    const Farben& hell = theme::HELL();
    zuverlaessigkeit::Balkendiagramm balken(hell);
    balken.setzen({s});
    // 583 px wide: a 400 px bar from x 135; one row of 30 px from y 10, middle at 25.
    const QImage bild = gemalt(balken, 583, 180);
    QCOMPARE(bild.pixelColor(185, 25).name(), hell.gut);
    QCOMPARE(bild.pixelColor(285, 25).name(), hell.warnung);
    QCOMPARE(bild.pixelColor(435, 25).name(), hell.fehler);
    QCOMPARE(bild.pixelColor(435, 17).name() == hell.fehler, false);  // 12 px high only
  }

  void trend_malen_data() {
    QTest::addColumn<int>("tage");
    QTest::newRow("one day at the left edge") << 1;
    QTest::newRow("two days at both edges") << 2;
  }
  void trend_malen() {
    QFETCH(int, tage);
    const Farben& hell = theme::HELL();
    zuverlaessigkeit::Trenddiagramm trend(hell);
    std::vector<Zuverlaessigkeitstag> daten;
    for (int i = 0; i < tage; ++i) {
      Zuverlaessigkeitstag tag;
      tag.tag = u"2026-03-0%1"_s.arg(i + 1);
      tag.quote = 50.0;
      daten.push_back(tag);
    }
    trend.setzen(daten);
    // 400 × 180: plot 348 × 138 from (38, 14); 50 % lies at y 83.
    const QImage bild = gemalt(trend, 400, 180);
    QCOMPARE(bild.pixelColor(38, 83).name(), hell.akzent);
    QCOMPARE(bild.pixelColor(38 + 348, 83).name() == hell.akzent, tage == 2);
    QCOMPARE(bild.pixelColor(200, 83).name() == hell.akzent, tage == 2);  // the joining line
  }

  // ---- the main window ----

  // The ribbon button opens the cockpit; a repair hands over to the retailers page.
  void hauptfenster_oeffnet() {
    shop(db(), u"laden-a.test"_s, 1, 0, 3, u"Suchfeld fehlt"_s);
    _db.reset();
    Hauptfenster haupt(true);
    QVERIFY(haupt.btn_zuverlaessigkeit->isEnabled());
    bool gezeigt = false;
    QString eingerichtet;
    haupt._dialog_tuer = [&](QDialog& dialog) {
      if (auto* cockpit = qobject_cast<ZuverlaessigkeitsDialog*>(&dialog)) {
        gezeigt = true;
        [&] {
          QCOMPARE(cockpit->parentWidget(), static_cast<QWidget*>(&haupt));
          QCOMPARE(&cockpit->db, haupt.db.get());
          QCOMPARE(cockpit->shoptabelle->rowCount(), 1);
        }();
        cockpit->reparatur_knoepfe.at(u"suche"_s)->click();
        return cockpit->result();
      }
      if (const auto* vorlage = qobject_cast<SuchvorlageDialog*>(&dialog)) eingerichtet = vorlage->domain;
      return int(QDialog::Rejected);
    };
    haupt.btn_zuverlaessigkeit->click();
    QVERIFY(gezeigt);
    QCOMPARE(haupt._reiter, u"shops"_s);
    QCOMPARE(eingerichtet, u"laden-a.test"_s);
  }
};

LU_WEBENGINE_TEST_MAIN(TestZuverlaessigkeit)
#include "test_zuverlaessigkeit.moc"

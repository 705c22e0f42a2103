#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QNetworkCookie>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <map>
#include <memory>

#include "anmeldepflicht.h"
#include "browser.h"
#include "db.h"
#include "haendler.h"
#include "mainwindow.h"
#include "marktsuche.h"
#include "programm.h"
#include "shopfenster.h"
#include "shopseite.h"
#include "sprache.h"
#include "suchvorlage.h"
#include "theme.h"
#include "vorlagen.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using browser::Shopliste;
using Eintrag = shopseite::Shopeintrag;

namespace {

const QString A = u"laden-a.test"_s;  // logged in, fields, search: ready
const QString B = u"laden-b.test"_s;  // logged in, fields, no search
const QString C = u"otto.test"_s;     // a neighbour's cookies only ("lotto.test")

qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, const QString& profil = u"Standard"_s,
              const QString& status = u"neu"_s, const QString& pruefung = {}) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Vollmilch 1 l"_s;
  angaben.url = url;
  angaben.browserprofil = profil;
  const qint64 id = db.artikel_anlegen(angaben);
  db.con.ausfuehren(u"UPDATE artikel SET letzter_status = ?, letzte_pruefung = ? WHERE id = ?"_s,
                    {status, pruefung.isEmpty() ? Wert() : Wert(pruefung), id});
  db.con.commit();
  return id;
}

// Three shops: A with three sources (one read fine, two of them in "Nord"), B with two fine
// ones, C with one never queried; A and C have templates and search rows, B a template only.
void bestand_anlegen() {
  Datenbank db;
  QVERIFY(db.profil_anlegen(u"Nord"_s).first);
  quelle(db, u"1"_s, u"https://www.laden-a.test/p/1"_s, u"Nord"_s, u"ok"_s, u"2026-03-01T14:05:09"_s);
  quelle(db, u"2"_s, u"https://www.laden-a.test/p/2"_s, u"Nord"_s, u"Seite nicht erreichbar"_s,
         u"2026-03-02T08:30:00"_s);
  quelle(db, u"3"_s, u"https://laden-a.test/p/3"_s, u"Standard"_s, u"neu"_s);
  quelle(db, u"4"_s, u"https://www.laden-b.test/p/4"_s, u"Standard"_s, u"ok"_s, u"2026-02-27T09:00:00"_s);
  quelle(db, u"5"_s, u"https://www.laden-b.test/p/5"_s, u"Standard"_s, u"ok"_s, u"kaputt"_s);
  quelle(db, u"6"_s, u"https://www.otto.test/p/6"_s);
  const Feldsatz felder{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt},
                        Feld{u"Grundpreis"_s, u".gp"_s, std::nullopt, true, std::nullopt}};
  db.vorlage_speichern(A, felder);
  db.vorlage_speichern(B, {felder.front()});
  db.vorlage_speichern(C, felder);
  db.suchvorlage_speichern(A, {{u"such_url"_s, u"https://www.laden-a.test/s?q={suche}"_s}});
  db.suchvorlage_speichern(C, {{u"such_url"_s, u"https://www.otto.test/s?q={suche}"_s}});
  // A login wall was seen at C.
  anmeldepflicht::setzen(db, C);
}

// Cookies as the browser layer would report them, and how often it was asked.
struct Kekse {
  std::map<QString, Shopliste> je_profil{
      {u"Nord"_s, {{u"www.laden-a.test"_s, 4}, {u"lotto.test"_s, 7}}},
      {u"Standard"_s, {{u".laden-b.test"_s, 2}}},
  };
  std::map<QString, int> gelesen;
  Shopseite::Cookieleser leser() {
    return [this](const QString& profil) {
      ++gelesen[profil];
      const auto it = je_profil.find(profil);
      return it == je_profil.end() ? Shopliste{} : it->second;
    };
  }
};

int zeile_von(const QTableWidget* tabelle, const QString& domain, const QString& art = {}, const QString& name = {}) {
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    const QTableWidgetItem* erste = tabelle->item(zeile, 0);
    if (!erste || erste->data(shopseite::ROLLE_DOMAIN).toString() != domain) continue;
    const QVariant eintrag = erste->data(shopseite::ROLLE_EINTRAG);
    if (art.isEmpty() && !eintrag.isValid()) return zeile;
    if (!art.isEmpty() && eintrag.isValid() && eintrag.value<Eintrag>().art == art &&
        eintrag.value<Eintrag>().name == name)
      return zeile;
  }
  return -1;
}

QStringList texte_der_zeile(const QTableWidget* tabelle, int zeile) {
  QStringList texte;
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte)
    texte << (tabelle->item(zeile, spalte) ? tabelle->item(zeile, spalte)->text() : QString());
  return texte;
}

}  // namespace

class TestShopseite : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  Kekse _kekse;

  // The window on the prepared store, its page reading the cookies above.
  std::unique_ptr<Hauptfenster> fenster_bauen() {
    auto fenster = std::make_unique<Hauptfenster>(true);
    fenster->_shopseite = std::make_unique<Shopseite>(fenster->db.get(), fenster->shoptabelle, _kekse.leser());
    fenster->shopliste_laden();
    return fenster;
  }

  QColor farbe(const Hauptfenster& fenster, const QString& schluessel) const {
    return QColor(fenster.farben.wert(schluessel));
  }

 private slots:
  void initTestCase() {
    _ordner = std::make_unique<TestDatenordner>();
    sprache::waehlen(u"de"_s);
    QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  }
  void init() {
    QVERIFY(TestDatenordner::store_entfernen());
    programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
    _antworter = std::make_unique<SkriptAntworter>();
    _kekse = Kekse{};
    bestand_anlegen();
  }
  void cleanup() {
    QVERIFY(_antworter->alles_beantwortet());
    _antworter.reset();
    programm::anbieter_url_setzen({});
  }

  // One row per shop, sorted; each shows its next step, login, fields, search, count, last
  // query and state in the step's and state's colours.
  void shopzeilen_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QStringList>("texte");  // columns 1 to 7
    QTest::addColumn<QString>("schrittfarbe");
    QTest::addColumn<QString>("zustandsfarbe");
    QTest::newRow("bereit") << A
                            << QStringList{u"einsatzbereit"_s, u"ja (Nord)"_s, u"2 Felder"_s, u"eingerichtet"_s,
                                           u"3"_s, u"02.03.2026  08:30"_s, u"1 von 3"_s}
                            << u"gut"_s << u"warnung"_s;
    QTest::newRow("suche freiwillig") << B
                                      << QStringList{u"Suche einrichten (freiwillig)"_s, u"ja (Standard)"_s,
                                                     u"1 Feld"_s, u"nicht nötig"_s, u"2"_s, u"kaputt"_s, u"2 von 2"_s}
                                      << u"schrift_leise"_s << u"gut"_s;
    // "lotto.test" cookies are another shop's: no login, although template and search exist.
    QTest::newRow("nachbar zählt nicht") << C
                                         << QStringList{u"Anmelden"_s, u"fehlt"_s, u"2 Felder"_s, u"eingerichtet"_s,
                                                        u"1"_s, u"—"_s, u"0 von 1"_s}
                                         << u"warnung"_s << u"fehler"_s;
  }
  void shopzeilen() {
    QFETCH(QString, domain);
    QFETCH(QStringList, texte);
    QFETCH(QString, schrittfarbe);
    QFETCH(QString, zustandsfarbe);
    const auto fenster = fenster_bauen();
    const QTableWidget* tabelle = fenster->shoptabelle;
    QCOMPARE(tabelle->rowCount(), 3);
    QCOMPARE(zeile_von(tabelle, A), 0);
    QCOMPARE(zeile_von(tabelle, C), 2);
    const int zeile = zeile_von(tabelle, domain);
    QCOMPARE(texte_der_zeile(tabelle, zeile).mid(1), texte);
    QCOMPARE(tabelle->item(zeile, 0)->text(), u"▸  "_s + domain);
    QCOMPARE(tabelle->item(zeile, shopseite::SPALTE_SCHRITT)->foreground().color(), farbe(*fenster, schrittfarbe));
    QCOMPARE(tabelle->item(zeile, shopseite::SPALTE_ZUSTAND)->foreground().color(), farbe(*fenster, zustandsfarbe));
    const bool angemeldet = domain != C;
    QCOMPARE(tabelle->item(zeile, shopseite::SPALTE_ANMELDUNG)->foreground().color(),
             farbe(*fenster, angemeldet ? u"gut"_s : u"warnung"_s));
    // The first row is selected, and the step button follows the selection.
    QCOMPARE(fenster->gewaehlter_shop(), A);
    fenster->shoptabelle->selectRow(zeile);
    const auto& [text, tipp] = shopseite::schrittworte().at(fenster->_shopseite->schritt(domain));
    QCOMPARE(fenster->btn_shopschritt->text(), text);
    QCOMPARE(fenster->btn_shopschritt->toolTip(), tipp);
    QVERIFY(fenster->btn_shopschritt->isEnabled());
  }

  // Logging in is suggested only where a login is needed: a login wall was seen, the user
  // logged in there, or the catalogue's wholesaler; a public shop goes on with its next step,
  // also when its reads failed.
  void anmeldung_nur_wo_noetig_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("vermerkt");
    QTest::addColumn<QStringList>("texte");  // columns 1 to 4
    QTest::newRow("öffentlich, Lesefehler") << u"https://www.offen.test/p/1"_s << false
                                           << QStringList{u"Preisstelle festlegen"_s, u"nicht nötig"_s, u"fehlt"_s,
                                                          u"nicht nötig"_s};
    QTest::newRow("Anmeldewand gesehen") << u"https://www.wand.test/p/1"_s << true
                                         << QStringList{u"Anmelden"_s, u"fehlt"_s, u"fehlt"_s, u"nicht nötig"_s};
    QTest::newRow("Großhändler des Katalogs") << u"https://www.metro.de/p/1"_s << false
                                              << QStringList{u"Anmelden"_s, u"fehlt"_s, u"fehlt"_s, u"nicht nötig"_s};
  }
  void anmeldung_nur_wo_noetig() {
    QFETCH(QString, url);
    QFETCH(bool, vermerkt);
    QFETCH(QStringList, texte);
    {
      Datenbank db;
      quelle(db, u"9"_s, url, u"Standard"_s, u"Seite nicht erreichbar"_s, u"2026-03-01T10:00:00"_s);
      if (vermerkt) anmeldepflicht::setzen(db, url);
    }
    const auto fenster = fenster_bauen();
    const int zeile = zeile_von(fenster->shoptabelle, db::domain_von(url));
    QVERIFY(zeile >= 0);
    QCOMPARE(texte_der_zeile(fenster->shoptabelle, zeile).mid(1, 4), texte);
  }

  // Every header keeps the width its title needs, whatever the cells hold.
  void spalten_quetschen_keine_titel() {
    const auto fenster = fenster_bauen();
    const QHeaderView* kopf = fenster->shoptabelle->horizontalHeader();
    QVERIFY(!kopf->stretchLastSection());
    for (int spalte = 0; spalte < fenster->shoptabelle->columnCount(); ++spalte)
      QVERIFY2(fenster->shoptabelle->columnWidth(spalte) >= kopf->sectionSizeHint(spalte) + 8,
               qPrintable(Hauptfenster::SHOP_SPALTEN().at(spalte)));
  }

  // On screen in both themes and at two window sizes: the cells take the theme's colours, also
  // after a switch, and no header is cut. LU_BILDER names a folder for the pictures.
  void auf_dem_schirm_data() {
    QTest::addColumn<QSize>("groesse");
    QTest::addColumn<bool>("dunkel");
    QTest::newRow("1366x768_hell") << QSize(1366, 768) << false;
    QTest::newRow("1366x768_dunkel") << QSize(1366, 768) << true;
    QTest::newRow("1920x1080_hell") << QSize(1920, 1080) << false;
    QTest::newRow("1920x1080_dunkel") << QSize(1920, 1080) << true;
  }
  void auf_dem_schirm() {
    QFETCH(QSize, groesse);
    QFETCH(bool, dunkel);
    Hauptfenster fenster(false);
    fenster._shopseite = std::make_unique<Shopseite>(fenster.db.get(), fenster.shoptabelle, _kekse.leser());
    fenster.resize(groesse);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    fenster.reiter_waehlen(u"shops"_s);
    fenster.shop_umklappen(0, 0);
    if (dunkel) fenster.thema_wechseln();
    QTest::qWait(50);
    const QTableWidget* tabelle = fenster.shoptabelle;
    QVERIFY(tabelle->isVisible());
    QCOMPARE(tabelle->item(0, shopseite::SPALTE_SCHRITT)->foreground().color(), QColor(theme::palette(dunkel).gut));
    QCOMPARE(tabelle->item(1, shopseite::SPALTE_ANMELDUNG)->foreground().color(),
             QColor(theme::palette(dunkel).schrift_leise));
    const QHeaderView* kopf = tabelle->horizontalHeader();
    for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte) {
      const QString titel = Hauptfenster::SHOP_SPALTEN().at(spalte);
      QVERIFY2(kopf->sectionSize(spalte) >= QFontMetrics(kopf->font()).horizontalAdvance(titel) + 16, qPrintable(titel));
    }
    if (const QString ziel = qEnvironmentVariable("LU_BILDER"); !ziel.isEmpty())
      QVERIFY(fenster.grab().save(
          QDir(ziel).filePath(u"haendlerseite_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));
  }

  // An opened shop lists its markets, price place and search; a child row toggles nothing and
  // its menu offers only the removal.
  void eintraege_und_menue() {
    const auto fenster = fenster_bauen();
    QTableWidget* tabelle = fenster->shoptabelle;
    fenster->shop_umklappen(zeile_von(tabelle, A), 1);  // not column 0: nothing
    QCOMPARE(tabelle->rowCount(), 3);
    fenster->shop_umklappen(zeile_von(tabelle, A), 0);
    QCOMPARE(tabelle->rowCount(), 7);
    QCOMPARE(tabelle->item(0, 0)->text(), u"▾  "_s + A);
    const QList<QStringList> erwartet{
        {u"        └─  Markt / Anmeldung"_s, u"Nord"_s, u"4 Cookies  ·  2 Artikel"_s},
        {u"        └─  Markt / Anmeldung"_s, u"Standard"_s, u"1 Artikel"_s},
        {u"        └─  Preisstelle"_s, A, u"Preis, Grundpreis"_s},
        {u"        └─  Suche"_s, A, u"eingerichtet"_s},
    };
    for (int i = 0; i < erwartet.size(); ++i) {
      QCOMPARE(texte_der_zeile(tabelle, 1 + i).mid(0, 3), erwartet[i]);
      QCOMPARE(tabelle->item(1 + i, 5)->text(), QString());
      QCOMPARE(tabelle->item(1 + i, 0)->toolTip(), u"Rechtsklick entfernt diesen Eintrag."_s);
      QCOMPARE(tabelle->item(1 + i, 2)->foreground().color(), farbe(*fenster, u"schrift_leise"_s));
    }
    // The child row gives its shop, and a click on it toggles nothing.
    tabelle->selectRow(1);
    QCOMPARE(fenster->gewaehlter_shop(), A);
    fenster->shop_umklappen(1, 0);
    QCOMPARE(tabelle->rowCount(), 7);

    const auto texte = [](const QMenu& menue) {
      QStringList liste;
      for (const QAction* aktion : menue.actions()) liste << (aktion->isSeparator() ? u"—"_s : aktion->text());
      return liste;
    };
    QCOMPARE(texte(*fenster->_shopmenue_bauen(1)), QStringList{u"„Nord“ entfernen …"_s});
    const auto shopmenue = fenster->_shopmenue_bauen(0);
    QCOMPARE(texte(*shopmenue), (QStringList{u"Einträge zuklappen"_s, u"—"_s, u"Öffnen und anmelden"_s}));
    shopmenue->actions().first()->trigger();
    QCOMPARE(tabelle->rowCount(), 3);
    QCOMPARE(texte(*fenster->_shopmenue_bauen(0)).first(), u"Einträge anzeigen"_s);
    // A shop with a login but no sources in that profile shows it with its cookies only.
    fenster->shop_umklappen(zeile_von(tabelle, B), 0);
    const int standard = zeile_von(tabelle, B, u"markt"_s, u"Standard"_s);
    QVERIFY(standard > 0);
    QCOMPARE(tabelle->item(standard, 2)->text(), u"2 Cookies  ·  2 Artikel"_s);
  }

  // Removing an entry asks first; "Standard" is refused; a removed market moves the shop's
  // sources to "Standard" and stays hidden until a source uses it again.
  void entfernen_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ja");
    QTest::addColumn<QString>("frage");   // the start of the question, empty: no question
    QTest::addColumn<QString>("meldung");  // the status line afterwards
    QTest::newRow("markt") << u"markt"_s << u"Nord"_s << true
                           << u"Zuweisung „Nord“ für laden-a.test entfernen?\n\n2 Artikel dieses Händlers laufen "
                              u"darüber und fallen auf „Standard“ zurück.\nDie Anmeldung „Nord“ selbst bleibt"_s
                           << u"Zuordnung von laden-a.test zu „Nord“ entfernt – die Anmeldung „Nord“ selbst bleibt "
                              u"erhalten."_s;
    QTest::newRow("markt nein") << u"markt"_s << u"Nord"_s << false << u"Zuweisung „Nord“"_s << QString();
    QTest::newRow("standard") << u"markt"_s << u"Standard"_s << false << QString() << QString();
    QTest::newRow("preisstelle") << u"preisstelle"_s << A << true
                                 << u"Preisstelle für „laden-a.test“ entfernen?\n\n3 Artikel dieses Händlers nutzen "
                                    u"sie.\nBereits eingerichtete Artikel behalten ihre Felder."_s
                                 << u"Preisstelle für laden-a.test entfernt."_s;
    QTest::newRow("suche") << u"suche"_s << A << true
                           << u"Sucheinrichtung für „laden-a.test“ entfernen?\n\nDas Programm kann diesen Händler "
                              u"danach nicht mehr von sich aus durchsuchen."_s
                           << u"Sucheinrichtung für laden-a.test entfernt."_s;
  }
  void entfernen() {
    QFETCH(QString, art);
    QFETCH(QString, name);
    QFETCH(bool, ja);
    QFETCH(QString, frage);
    QFETCH(QString, meldung);
    const auto fenster = fenster_bauen();
    QTableWidget* tabelle = fenster->shoptabelle;
    fenster->shop_umklappen(0, 0);
    const int zeile = zeile_von(tabelle, A, art, name);
    QVERIFY(zeile > 0);
    const QString vorher = fenster->meldung->text();
    if (frage.isEmpty())
      _antworter->knopf(QMessageBox::Ok, Art::information, u"Markt / Anmeldung"_s);
    else
      _antworter->knopf(ja ? QMessageBox::Yes : QMessageBox::No, Art::frage, u"Entfernen"_s);
    fenster->_shopmenue_bauen(zeile)->actions().first()->trigger();
    QVERIFY(_antworter->alles_beantwortet());
    const rueckfrage::Anfrage& anfrage = _antworter->anfragen().last();
    if (frage.isEmpty()) {
      QCOMPARE(anfrage.text, u"„Standard“ lässt sich nicht entfernen – es ist der Zustand, auf den alles zurückfällt."_s);
    } else {
      QVERIFY2(anfrage.text.startsWith(frage), qPrintable(anfrage.text));
      QCOMPARE(anfrage.standard_vorgabe, QMessageBox::No);
    }
    QCOMPARE(fenster->meldung->text(), meldung.isEmpty() ? vorher : meldung);

    Datenbank& db = *fenster->db;
    int in_nord = 0;
    for (const Quelle& q : db.artikel_mit_domain(A)) in_nord += Datenbank::profil_von(q) == u"Nord"_s;
    const bool markt_weg = art == u"markt"_s && ja;
    QCOMPARE(in_nord, markt_weg ? 0 : 2);
    QCOMPARE(db.geloeste_zuordnungen().count({A, u"Nord"_s}) == 1, markt_weg);
    QCOMPARE(db.vorlage_holen(A).has_value(), !(art == u"preisstelle"_s && ja));
    // Removing the search takes only the search set-up: the retailer's row stays.
    QVERIFY(db.suchvorlage_holen(A).has_value());
    QCOMPARE(Datenbank::_wert(*db.suchvorlage_holen(A), u"such_url"_s).text().isEmpty(), art == u"suche"_s && ja);
    // The page was refilled with the shop still open.
    QCOMPARE(zeile_von(tabelle, A, art, name) > 0, !ja);
    if (!markt_weg) return;
    // The login column still names the profile while its cookies exist; a source of the shop
    // in that profile binds it again at the next fill.
    QCOMPARE(tabelle->item(0, shopseite::SPALTE_ANMELDUNG)->text(), u"ja (Nord)"_s);
    QVERIFY(zeile_von(tabelle, A, u"markt"_s, u"Nord"_s) < 0);
    quelle(db, u"7"_s, u"https://www.laden-a.test/p/7"_s, u"Nord"_s);
    fenster->shopliste_laden();
    const int wieder = zeile_von(tabelle, A, u"markt"_s, u"Nord"_s);
    QVERIFY(wieder > 0);
    QCOMPARE(tabelle->item(wieder, 2)->text(), u"4 Cookies  ·  1 Artikel"_s);
    QVERIFY(db.geloeste_zuordnungen().empty());
  }

  // Removing the search of an own retailer removes its search and nothing more: it stays in
  // the comparison with its name.
  void suche_entfernen_behaelt_haendler() {
    const QString D = u"stille.test"_s;
    {
      Datenbank db;
      db.haendler_setzen(D, u"Stiller Laden"_s, u"http://stille.test:18201/suche?q={suche}"_s, false, true, true);
      quelle(db, u"8"_s, u"http://stille.test:18201/p/8"_s);
    }
    const auto fenster = fenster_bauen();
    QTableWidget* tabelle = fenster->shoptabelle;
    fenster->shop_umklappen(zeile_von(tabelle, D), 0);
    const int zeile = zeile_von(tabelle, D, u"suche"_s, D);
    QVERIFY(zeile > 0);
    _antworter->knopf(QMessageBox::Yes, Art::frage, u"Entfernen"_s);
    fenster->_shopmenue_bauen(zeile)->actions().first()->trigger();
    QCOMPARE(fenster->meldung->text(), u"Sucheinrichtung für stille.test entfernt."_s);
    QCOMPARE(tabelle->item(zeile_von(tabelle, D), shopseite::SPALTE_SUCHE)->text(), u"nicht nötig"_s);
    QVERIFY(zeile_von(tabelle, D, u"suche"_s, D) < 0);
    bool gefunden = false;
    for (const Haendler& h : haendler::aus_datenbank(*fenster->db)) {
      if (h.domain != D) continue;
      gefunden = true;
      QCOMPARE(h.name, u"Stiller Laden"_s);
      QCOMPARE(h.eigen, std::optional<bool>(true));
      QCOMPARE(h.im_vergleich, std::optional<bool>(true));
      QVERIFY(h.such_url.isEmpty());
    }
    QVERIFY(gefunden);
  }

  // Cookies are read once per profile and read again after the shop window closed or a
  // market entry was removed.
  void cookies_gemerkt() {
    const auto fenster = fenster_bauen();
    QCOMPARE(_kekse.gelesen, (std::map<QString, int>{{u"Nord"_s, 1}, {u"Standard"_s, 1}}));
    fenster->shop_umklappen(0, 0);
    fenster->shopliste_laden();
    QCOMPARE(_kekse.gelesen[u"Nord"_s], 1);
    // The shop window is closed unchanged as soon as it shows.
    QTimer schliesser;
    QObject::connect(&schliesser, &QTimer::timeout, [] {
      if (auto* offen = qobject_cast<ShopFenster*>(QApplication::activeModalWidget())) offen->reject();
    });
    schliesser.start(5);
    _kekse.je_profil[u"Standard"_s] = {{u"otto.test"_s, 3}};
    fenster->reiter_waehlen(u"shops"_s);
    fenster->shop_oeffnen();
    schliesser.stop();
    QCOMPARE(_kekse.gelesen[u"Standard"_s], 2);
    QCOMPARE(fenster->shoptabelle->item(zeile_von(fenster->shoptabelle, C), shopseite::SPALTE_ANMELDUNG)->text(),
             u"ja (Standard)"_s);
    const int vorher = _kekse.gelesen[u"Nord"_s];
    _antworter->knopf(QMessageBox::Yes, Art::frage, u"Entfernen"_s);
    fenster->shopeintrag_entfernen(A, {u"markt"_s, u"Nord"_s, {}, {}, 2});
    QCOMPARE(_kekse.gelesen[u"Nord"_s], vorher + 1);
  }

  // A login made in the market comparison and the sources it took over show on the page as
  // soon as the comparison closes, without switching tabs.
  void nach_marktvergleich() {
    const auto fenster = fenster_bauen();
    fenster->reiter_waehlen(u"shops"_s);
    haendler::onboarding_abschliessen(*fenster->db, u"DE"_s, u"food"_s, {});
    QCOMPARE(fenster->shoptabelle->item(zeile_von(fenster->shoptabelle, C), shopseite::SPALTE_ANMELDUNG)->text(),
             u"fehlt"_s);
    QTimer wache;
    bool gesehen = false;
    QObject::connect(&wache, &QTimer::timeout, [&] {
      auto* offen = qobject_cast<MarktSucheDialog*>(QApplication::activeModalWidget());
      if (!offen || gesehen) return;
      gesehen = true;
      // The user logged in at C through the comparison's preview and takes over a hit of D.
      _kekse.je_profil[u"Standard"_s] = {{u"www.otto.test"_s, 5}};
      Markttreffer hit;
      hit.shop = u"laden-d.test"_s;
      hit.titel = u"Vollmilch 1 l"_s;
      hit.url = u"https://www.laden-d.test/p/1"_s;
      hit.preis = 1.09;
      offen->treffer = {hit};
      offen->_tabelle_fuellen();
      offen->tabelle->selectRow(0);
      _antworter->text(u"D-1"_s, Art::text, u"Als Artikel übernehmen"_s);
      offen->uebernehmen();
      offen->reject();
    });
    wache.start(10);
    fenster->marktvergleich(u"Vollmilch"_s);
    wache.stop();
    QVERIFY(gesehen);
    const QTableWidget* tabelle = fenster->shoptabelle;
    QCOMPARE(tabelle->rowCount(), 4);
    QVERIFY(zeile_von(tabelle, u"laden-d.test"_s) >= 0);
    QCOMPARE(tabelle->item(zeile_von(tabelle, C), shopseite::SPALTE_ANMELDUNG)->text(), u"ja (Standard)"_s);
  }

  // The step button runs the selected shop's step.
  void schritt_ausfuehren_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("geoeffnet");
    QTest::newRow("suche") << B << u"suchvorlage"_s;
    QTest::newRow("anmelden") << C << u"shopfenster"_s;
    QTest::newRow("fertig") << A << u"shopfenster"_s;
  }
  void schritt_ausfuehren() {
    QFETCH(QString, domain);
    QFETCH(QString, geoeffnet);
    const auto fenster = fenster_bauen();
    fenster->reiter_waehlen(u"shops"_s);
    fenster->shoptabelle->selectRow(zeile_von(fenster->shoptabelle, domain));
    QString offen;
    QString fuer;
    fenster->_dialog_tuer = [&](QDialog& dialog) {
      if (const auto* vorlage = qobject_cast<SuchvorlageDialog*>(&dialog)) {
        offen = u"suchvorlage"_s;
        fuer = vorlage->domain;
      }
      return int(QDialog::Rejected);
    };
    QTimer schliesser;
    QObject::connect(&schliesser, &QTimer::timeout, [&] {
      if (auto* shop = qobject_cast<ShopFenster*>(QApplication::activeModalWidget())) {
        offen = u"shopfenster"_s;
        fuer = shop->shop_domain();
        shop->reject();
      }
    });
    schliesser.start(5);
    fenster->btn_shopschritt->click();
    schliesser.stop();
    QCOMPARE(offen, geoeffnet);
    QCOMPARE(fuer, domain);
    QCOMPARE(fenster->gewaehlter_shop(), domain);  // the refill keeps the selection
  }
};

LU_WEBENGINE_TEST_MAIN(TestShopseite)
#include "test_shopseite.moc"

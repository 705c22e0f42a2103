#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <set>

#include "db.h"
#include "mainwindow.h"
#include "shopfenster.h"
#include "runner.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"
#include "suchvorlage.h"
#include "theme.h"
#include "vorlagen.h"
#include "haendler.h"
#include "markt_onboarding.h"

using namespace Qt::StringLiterals;

namespace {

const QString GRUND = u"Dafür zuerst eine Zeile in der Liste auswählen."_s;

qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& url) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Vollmilch 1 l"_s;
  angaben.url = url;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  return db.artikel_anlegen(angaben);
}

// The colour of an icon's most opaque pixel.
QColor icon_farbe(const QIcon& icon) {
  const QImage bild = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  QColor beste(Qt::transparent);
  for (int y = 0; y < bild.height(); ++y)
    for (int x = 0; x < bild.width(); ++x)
      if (bild.pixelColor(x, y).alpha() > beste.alpha()) beste = bild.pixelColor(x, y);
  beste.setAlpha(255);
  return beste;
}

bool farbe_nah(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// One row of the article list as the list views store its identity on column 0.
struct Listenzeile {
  std::vector<qint64> ids;  // grouped view: the ids of user role + 1
  QString gruppe;           // grouped view: the group key of a group row ("" for an opened source row)
  QString nummer;           // flat view: the own number
};

// Sources as the list views would show them; the store holds them too, so that the panes
// which follow the selection find real sources.
struct Bestand {
  std::vector<qint64> ids;
};

Bestand bestand_anlegen(Datenbank& db) {
  Bestand b;
  b.ids.push_back(quelle_anlegen(db, u"4711"_s, u"https://www.laden-a.test/p/1"_s));
  b.ids.push_back(quelle_anlegen(db, u"4711"_s, u"https://www.laden-b.test/p/1"_s));
  b.ids.push_back(quelle_anlegen(db, u"4711"_s, u"https://www.laden-c.test/p/1"_s));
  b.ids.push_back(quelle_anlegen(db, u"815"_s, u"https://www.laden-a.test/p/2"_s));
  return b;
}

}  // namespace

class TestMainwindowBand : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void band_aufbau();
  void reiter_wahl_data();
  void reiter_wahl();
  void zeichen_folgen_dem_reiter();

  void auswahl_zustand_data();
  void auswahl_zustand();
  void eigener_tooltip_bleibt();
  void breite_sichern();
  void band_steht_still_data();
  void band_steht_still();

  void laufsperre();
  void laufsperre_haelt_data();
  void laufsperre_haelt();
  void laufsperre_schrittknopf();

  void startseite_nicht_verfuegbar();
  void haendler_hinzufuegen_fuer_aktives_land();

  void reparieren_data();
  void reparieren();
  void cockpit_sprung_data();
  void cockpit_sprung();

  void thema_schalter_ohne_wechsel();

 private:
  // The article list filled by hand in the given view, with the given rows checked and the
  // given rows' first cells selected.
  void liste_fuellen(Hauptfenster& fenster, const QString& ansicht, const std::vector<Listenzeile>& zeilen,
                     const std::set<int>& gehakt, const std::set<int>& gewaehlt);
  // One retailer row per domain; a non-empty marker makes it a child row.
  void haendler_fuellen(Hauptfenster& fenster, const std::vector<std::pair<QString, QString>>& zeilen);

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestMainwindowBand::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowBand::init() {
  const QDir daten(db::data_dir());
  for (const QString& name : daten.entryList({u"lumeranthe.db*"_s, u"marke_logo.*"_s}, QDir::Files))
    QVERIFY(QFile::remove(daten.filePath(name)));
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowBand::cleanup() {
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

void TestMainwindowBand::liste_fuellen(Hauptfenster& fenster, const QString& ansicht,
                                       const std::vector<Listenzeile>& zeilen, const std::set<int>& gehakt,
                                       const std::set<int>& gewaehlt) {
  const int wahl = fenster.artikelliste->ansichtswahl->findData(ansicht);
  QVERIFY(wahl >= 0);
  fenster.artikelliste->ansichtswahl->setCurrentIndex(wahl);
  QCOMPARE(fenster._ansicht(), ansicht);
  ZoomTabelle* tabelle = fenster.tabelle;
  fenster.artikelliste->_tabelle_baut = true;
  tabelle->clearSelection();
  tabelle->setRowCount(0);
  tabelle->setRowCount(static_cast<int>(zeilen.size()));
  for (int z = 0; z < static_cast<int>(zeilen.size()); ++z) {
    const Listenzeile& zeile = zeilen[z];
    auto* haken = new QTableWidgetItem;
    haken->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    haken->setCheckState(gehakt.count(z) ? Qt::Checked : Qt::Unchecked);
    haken->setData(liste::ROLLE_ID, zeile.ids.front());
    if (ansicht == u"gruppe"_s) {
      QVariantList liste;
      for (qint64 id : zeile.ids) liste << id;
      haken->setData(liste::ROLLE_IDS, liste);
      if (!zeile.gruppe.isEmpty()) haken->setData(liste::ROLLE_SCHLUESSEL, zeile.gruppe);
    } else {
      haken->setData(liste::ROLLE_NUMMER, zeile.nummer);
    }
    tabelle->setItem(z, 0, haken);
    tabelle->setItem(z, 1, new QTableWidgetItem(zeile.nummer.isEmpty() ? zeile.gruppe : zeile.nummer));
  }
  fenster.artikelliste->_tabelle_baut = false;
  fenster._haken_stand_veraltet();
  for (int z : gewaehlt)
    tabelle->selectionModel()->select(tabelle->model()->index(z, 1), QItemSelectionModel::Select);
  fenster.band_zustand();
}

void TestMainwindowBand::haendler_fuellen(Hauptfenster& fenster,
                                          const std::vector<std::pair<QString, QString>>& zeilen) {
  QTableWidget* tabelle = fenster.shoptabelle;
  tabelle->clearSelection();
  tabelle->setRowCount(static_cast<int>(zeilen.size()));
  for (int z = 0; z < static_cast<int>(zeilen.size()); ++z) {
    auto* erste = new QTableWidgetItem(zeilen[z].first);
    erste->setData(shopseite::ROLLE_DOMAIN, zeilen[z].first);
    if (!zeilen[z].second.isEmpty()) erste->setData(shopseite::ROLLE_EINTRAG, zeilen[z].second);
    tabelle->setItem(z, 0, erste);
  }
}

// ---- building and tabs ------------------------------------------------------------------------

void TestMainwindowBand::band_aufbau() {
  Hauptfenster fenster(true);
  const std::vector<Bandreiter> inhalt = Hauptfenster::_bandinhalt();
  QStringList schluessel;
  for (const Bandreiter& tab : inhalt) schluessel << tab.schluessel;
  QCOMPARE(schluessel, (QStringList{u"artikel"_s, u"shops"_s, u"auswertung"_s, u"import"_s, u"hilfe"_s}));

  for (const Bandreiter& tab : inhalt) {
    QPushButton* reiterknopf = fenster.reiter.at(tab.schluessel);
    QCOMPARE(reiterknopf->text(), tab.name);
    QVERIFY(reiterknopf->isCheckable());
    // The band row: the undo button or a placeholder of its size first, then the table's
    // buttons in order (with the selection label in front of the edit button), then a stretch.
    // The label and the buttons from the edit button on wrap together as one group.
    Flusszeile* zeile = fenster.baender.at(tab.schluessel)->zeile;
    QWidget* erstes = zeile->itemAt(0)->widget();
    if (tab.schluessel == u"artikel"_s) {
      QCOMPARE(erstes, static_cast<QWidget*>(fenster.btn_zurueck));
    } else {
      QCOMPARE(erstes->objectName(), u"bandplatz"_s);
      QCOMPARE(erstes->size(), QSize(38, 34));
    }
    QList<QWidget*> knoepfe;
    for (int i = 1; i < zeile->count(); ++i) {
      QWidget* w = zeile->itemAt(i)->widget();
      if (auto* gruppe = qobject_cast<Flussbereich*>(w)) {
        QCOMPARE(gruppe->objectName(), u"auswahlgruppe"_s);
        QCOMPARE(gruppe->zeile->itemAt(0)->widget(), static_cast<QWidget*>(fenster.auswahllabel));
        for (int j = 0; j < gruppe->zeile->count(); ++j) knoepfe << gruppe->zeile->itemAt(j)->widget();
      } else if (w) {
        knoepfe << w;
      }
    }
    QList<QWidget*> erwartet;
    for (const Bandknopf& eintrag : tab.knoepfe) {
      if (eintrag.attribut == u"btn_bearbeiten"_s) erwartet << fenster.auswahllabel;
      erwartet << fenster._bandknopf(eintrag.attribut);
      QCOMPARE(fenster._bandknopf(eintrag.attribut)->property("rolle").toString() == u"haupt"_s, eintrag.haupt);
    }
    QCOMPARE(knoepfe, erwartet);
  }
  QCOMPARE(fenster.auswahllabel->property("rolle").toString(), u"bandgruppe"_s);
  // The buttons the ribbon made carry their tooltips and run their actions.
  QVERIFY(fenster.btn_auswertungshub->toolTip().startsWith(u"Öffnet das Auswertungs-Cockpit"_s));
  // The stop button is placed and visible, disabled while idle.
  QVERIFY(!fenster.btn_stopp->isHidden());
  QVERIFY(!fenster.btn_stopp->isEnabled());
}

void TestMainwindowBand::reiter_wahl_data() {
  QTest::addColumn<QString>("wahl");
  QTest::addColumn<QString>("reiter");
  QTest::addColumn<int>("seite");
  QTest::newRow("haendler") << u"shops"_s << u"shops"_s << 2;
  QTest::newRow("hilfe") << u"hilfe"_s << u"hilfe"_s << 1;
  QTest::newRow("alter_schluessel") << u"abfrage"_s << u"artikel"_s << 1;
  QTest::newRow("unbekannt") << u"kasse"_s << u"artikel"_s << 1;
  QTest::newRow("leer") << QString() << u"artikel"_s << 1;
}

void TestMainwindowBand::reiter_wahl() {
  QFETCH(QString, wahl);
  QFETCH(QString, reiter);
  QFETCH(int, seite);
  {
    Datenbank db;
    db.einstellung_setzen(u"reiter"_s, u"import"_s);
    bestand_anlegen(db);
  }
  Hauptfenster fenster(true);
  QCOMPARE(fenster._reiter, u"import"_s);
  fenster.reiter_waehlen(wahl);
  QCOMPARE(fenster._reiter, reiter);
  QCOMPARE(fenster.db->einstellung(u"reiter"_s), reiter);
  QCOMPARE(fenster.stapel->currentIndex(), seite);
  for (const auto& [schluessel, knopf] : fenster.reiter) QCOMPARE(knopf->isChecked(), schluessel == reiter);
  for (const auto& [schluessel, band] : fenster.baender) QCOMPARE(!band->isHidden(), schluessel == reiter);
  // Another tab brings the article list back.
  fenster.reiter_waehlen(u"auswertung"_s);
  QCOMPARE(fenster.stapel->currentIndex(), 1);
}

void TestMainwindowBand::zeichen_folgen_dem_reiter() {
  Hauptfenster fenster(true);
  const Farben& farben = fenster.farben;
  for (const QString& gewaehlt : {u"hilfe"_s, u"artikel"_s}) {
    fenster.reiter_waehlen(gewaehlt);
    for (const auto& [schluessel, knopf] : fenster.reiter) {
      const QColor soll(schluessel == gewaehlt ? farben.schrift : farben.schrift_leise);
      QVERIFY2(farbe_nah(icon_farbe(knopf->icon()), soll), qPrintable(gewaehlt + u" / "_s + schluessel));
    }
  }
  // Main actions are painted in the accent's text colour, the others in the soft colour.
  QVERIFY(farbe_nah(icon_farbe(fenster.btn_neu->icon()), QColor(farben.akzent_schrift)));
  QVERIFY(farbe_nah(icon_farbe(fenster.btn_loeschen->icon()), QColor(farben.schrift_leise)));
}

// ---- selection-dependent state ------------------------------------------------------------------

void TestMainwindowBand::auswahl_zustand_data() {
  // Rows refer to the sources of bestand_anlegen by index: 0..2 share "4711", 3 is "815".
  QTest::addColumn<QString>("ansicht");
  QTest::addColumn<QList<QList<int>>>("zeilen");  // per row the source indices; grouped: first row of a group
  QTest::addColumn<QList<int>>("gruppenzeilen");    // grouped view: rows that are group rows
  QTest::addColumn<QList<int>>("gehakt");
  QTest::addColumn<QList<int>>("gewaehlt");
  QTest::addColumn<QString>("beschriftung");
  QTest::addColumn<QString>("bearbeiten");
  QTest::addColumn<bool>("bearbeiten_frei");
  QTest::addColumn<bool>("andere_frei");

  const QList<QList<int>> flach{{0}, {1}, {2}, {3}};
  const QList<QList<int>> gruppiert{{0, 1, 2}, {1}, {3}};  // group 4711 opened: its source 1 below it
  const QList<int> gruppen{0, 2};
  const QString quelle = u"Händlerquelle bearbeiten"_s;
  const QString stamm = u"Stammdaten bearbeiten"_s;

  QTest::newRow("nichts") << u"einzeln"_s << flach << QList<int>{} << QList<int>{} << QList<int>{}
                          << u"Auswahl:"_s << quelle << false << false;
  QTest::newRow("flach_ein_haken") << u"einzeln"_s << flach << QList<int>{} << QList<int>{3} << QList<int>{}
                                   << u"Markiert: 1 Artikel · 1 Quelle"_s << quelle << true << true;
  QTest::newRow("flach_zwei_gleiche_nummer") << u"einzeln"_s << flach << QList<int>{} << QList<int>{0, 1}
                                             << QList<int>{} << u"Markiert: 1 Artikel · 2 Quellen"_s << quelle
                                             << false << true;
  // A check mark anywhere wins over the cell selection.
  QTest::newRow("haken_schlaegt_auswahl") << u"einzeln"_s << flach << QList<int>{} << QList<int>{2}
                                          << QList<int>{0, 3} << u"Markiert: 1 Artikel · 1 Quelle"_s << quelle
                                          << true << true;
  QTest::newRow("flach_gewaehlt") << u"einzeln"_s << flach << QList<int>{} << QList<int>{} << QList<int>{1}
                                  << u"Markiert: 1 Artikel · 1 Quelle"_s << quelle << true << true;
  QTest::newRow("gruppe_gewaehlt") << u"gruppe"_s << gruppiert << gruppen << QList<int>{} << QList<int>{0}
                                   << u"Markiert: 1 Artikel · 3 Quellen"_s << stamm << true << true;
  QTest::newRow("geoeffnete_quelle_gewaehlt") << u"gruppe"_s << gruppiert << gruppen << QList<int>{}
                                              << QList<int>{1} << u"Markiert: 1 Artikel · 1 Quelle"_s << quelle
                                              << true << true;
  QTest::newRow("zwei_gruppen_gewaehlt") << u"gruppe"_s << gruppiert << gruppen << QList<int>{} << QList<int>{0, 2}
                                         << u"Markiert: 2 Artikel · 4 Quellen"_s << quelle << false << true;
  // A group row and one of its opened sources: that source counts once.
  QTest::newRow("gruppe_und_kind_gehakt") << u"gruppe"_s << gruppiert << gruppen << QList<int>{0, 1}
                                          << QList<int>{} << u"Markiert: 1 Artikel · 3 Quellen"_s << quelle
                                          << false << true;
}

void TestMainwindowBand::auswahl_zustand() {
  QFETCH(QString, ansicht);
  QFETCH(QList<QList<int>>, zeilen);
  QFETCH(QList<int>, gruppenzeilen);
  QFETCH(QList<int>, gehakt);
  QFETCH(QList<int>, gewaehlt);
  QFETCH(QString, beschriftung);
  QFETCH(QString, bearbeiten);
  QFETCH(bool, bearbeiten_frei);
  QFETCH(bool, andere_frei);
  Bestand bestand;
  {
    Datenbank db;
    bestand = bestand_anlegen(db);
  }
  Hauptfenster fenster(true);
  std::vector<Listenzeile> liste;
  for (int z = 0; z < zeilen.size(); ++z) {
    Listenzeile zeile;
    for (int index : zeilen[z]) zeile.ids.push_back(bestand.ids[static_cast<size_t>(index)]);
    const QString nummer = zeilen[z].front() == 3 ? u"815"_s : u"4711"_s;
    if (ansicht == u"gruppe"_s) {
      if (gruppenzeilen.contains(z)) zeile.gruppe = nummer;
    } else {
      zeile.nummer = nummer;
    }
    liste.push_back(zeile);
  }
  liste_fuellen(fenster, ansicht, liste, {gehakt.begin(), gehakt.end()}, {gewaehlt.begin(), gewaehlt.end()});

  QCOMPARE(fenster.auswahllabel->text(), beschriftung);
  QCOMPARE(fenster.btn_bearbeiten->text(), bearbeiten);
  QCOMPARE(fenster.btn_bearbeiten->isEnabled(), bearbeiten_frei);
  QCOMPARE(fenster.btn_bearbeiten->toolTip(), bearbeiten_frei ? QString() : GRUND);
  for (QPushButton* knopf : {fenster.btn_quelle, fenster.btn_profil_zuweisen, fenster.btn_loeschen}) {
    QCOMPARE(knopf->isEnabled(), andere_frei);
    QCOMPARE(knopf->toolTip(), andere_frei ? QString() : GRUND);
  }
  // Buttons that do not depend on the selection are left alone.
  QVERIFY(fenster.btn_neu->isEnabled());
  QVERIFY(fenster.btn_alle->isEnabled());

  // Clearing the choice again disables the four with their reason.
  for (int z = 0; z < fenster.tabelle->rowCount(); ++z) fenster.tabelle->item(z, 0)->setCheckState(Qt::Unchecked);
  fenster.tabelle->clearSelection();
  fenster.band_zustand();
  QCOMPARE(fenster.auswahllabel->text(), u"Auswahl:"_s);
  for (QPushButton* knopf : {fenster.btn_bearbeiten, fenster.btn_quelle, fenster.btn_profil_zuweisen,
                             fenster.btn_loeschen}) {
    QVERIFY(!knopf->isEnabled());
    QCOMPARE(knopf->toolTip(), GRUND);
  }
}

void TestMainwindowBand::eigener_tooltip_bleibt() {
  Bestand bestand;
  {
    Datenbank db;
    bestand = bestand_anlegen(db);
  }
  Hauptfenster fenster(true);
  liste_fuellen(fenster, u"einzeln"_s, {{{bestand.ids[0]}, {}, u"4711"_s}}, {0}, {});
  QVERIFY(fenster.btn_loeschen->isEnabled());
  fenster.btn_loeschen->setToolTip(u"Eigener Hinweis"_s);
  fenster.band_zustand();
  QCOMPARE(fenster.btn_loeschen->toolTip(), u"Eigener Hinweis"_s);
}

void TestMainwindowBand::breite_sichern() {
  QPushButton knopf(u"Kurz"_s);
  Hauptfenster::_breite_sichern(&knopf);
  const int kurz = knopf.minimumWidth();
  QCOMPARE(kurz, knopf.sizeHint().width());
  knopf.setText(u"Eine deutlich längere Beschriftung"_s);
  Hauptfenster::_breite_sichern(&knopf);
  const int lang = knopf.minimumWidth();
  QVERIFY(lang > kurz);
  QCOMPARE(lang, knopf.sizeHint().width());
  // Back to the short caption: the width never shrinks.
  knopf.setText(u"Kurz"_s);
  Hauptfenster::_breite_sichern(&knopf);
  QCOMPARE(knopf.minimumWidth(), lang);
  // A button without a caption is left alone.
  QPushButton leer;
  leer.setMinimumWidth(3);
  Hauptfenster::_breite_sichern(&leer);
  QCOMPARE(leer.minimumWidth(), 3);
  Hauptfenster::_breite_sichern(nullptr);
}

// ---- run lock ---------------------------------------------------------------------------------------

void TestMainwindowBand::laufsperre() {
  Bestand bestand;
  {
    Datenbank db;
    bestand = bestand_anlegen(db);
  }
  Hauptfenster fenster(true);
  liste_fuellen(fenster, u"einzeln"_s, {{{bestand.ids[0]}, {}, u"4711"_s}, {{bestand.ids[3]}, {}, u"815"_s}}, {1},
                {});
  fenster._schritt_abschliessen(fenster._schritt_merken(u"Test"_s, std::vector<qint64>{bestand.ids[0]}));
  QVERIFY(fenster.btn_zurueck->isEnabled());
  QVERIFY(fenster.btn_quelle->isEnabled());

  // What a run's start does: lock, then the run exists.
  fenster._knoepfe_sperren(true);
  fenster.lauf = new Abfragelauf({}, 2500, 45, 800, 9000, &fenster);  // never started
  auto pruefen = [&fenster](const char* wann) {
    for (const Bandreiter& tab : Hauptfenster::_bandinhalt())
      for (const Bandknopf& eintrag : tab.knoepfe) {
        QPushButton* knopf = fenster._bandknopf(eintrag.attribut);
        // The help tab stays usable during a run, but for commands not in this version.
        const bool frei = (tab.schluessel == u"hilfe"_s && mainwindow::unverfuegbar(eintrag.attribut).isEmpty()) ||
                          eintrag.attribut == u"btn_stopp"_s;
        QVERIFY2(knopf->isEnabled() == frei, qPrintable(QString::fromLatin1(wann) + u": "_s + eintrag.attribut));
      }
    QVERIFY(!fenster.btn_stopp->isHidden());
    QVERIFY(!fenster.btn_einstellungen->isEnabled());
    QVERIFY(!fenster.btn_zurueck->isEnabled());
    for (const auto& [schluessel, knopf] : fenster.reiter) QVERIFY(knopf->isEnabled());
  };
  pruefen("gesperrt");
  fenster.band_zustand();
  pruefen("nach band_zustand");

  // The run ends: the selection decides again, the undo step is available again.
  fenster.lauf = nullptr;
  fenster._knoepfe_sperren(false);
  QVERIFY(!fenster.btn_stopp->isEnabled());
  QVERIFY(!fenster.btn_stopp->isHidden());
  QCOMPARE(fenster.btn_einstellungen->isEnabled(), mainwindow::unverfuegbar(u"btn_einstellungen"_s).isEmpty());
  QVERIFY(fenster.btn_zurueck->isEnabled());
  QVERIFY(fenster.btn_quelle->isEnabled());
  QVERIFY(fenster.btn_bearbeiten->isEnabled());
  QCOMPARE(fenster.auswahllabel->text(), u"Markiert: 1 Artikel · 1 Quelle"_s);

  // Without a mark the released buttons fall back to their reason; without an undo step the
  // undo button stays disabled.
  fenster.schritte->leeren();
  fenster._knoepfe_sperren(true);
  fenster.tabelle->item(1, 0)->setCheckState(Qt::Unchecked);
  fenster._knoepfe_sperren(false);
  QVERIFY(!fenster.btn_zurueck->isEnabled());
  for (QPushButton* knopf : {fenster.btn_bearbeiten, fenster.btn_quelle, fenster.btn_loeschen}) {
    QVERIFY(!knopf->isEnabled());
    QCOMPARE(knopf->toolTip(), GRUND);
  }
  QVERIFY(fenster.btn_neu->isEnabled());
}

void TestMainwindowBand::laufsperre_haelt_data() {
  QTest::addColumn<QString>("anlass");
  QTest::newRow("haendler_gewaehlt") << u"haendler_gewaehlt"_s;
  QTest::newRow("reiter_haendler") << u"reiter_haendler"_s;
  QTest::newRow("liste_neu_geladen") << u"liste_neu_geladen"_s;
  QTest::newRow("haken_gesetzt") << u"haken_gesetzt"_s;
}

void TestMainwindowBand::laufsperre_haelt() {
  // What happens while a run is active must not lift its lock on any ribbon button.
  QFETCH(QString, anlass);
  Bestand bestand;
  {
    Datenbank db;
    bestand = bestand_anlegen(db);
    // A change mark, so that a list load would enable the acknowledge button.
    db.con.ausfuehren(u"UPDATE artikel SET geaendert = 1"_s);
    db.con.commit();
  }
  Hauptfenster fenster(true);
  haendler_fuellen(fenster, {{u"laden-a.test"_s, {}}, {u"laden-b.test"_s, {}}});
  liste_fuellen(fenster, u"einzeln"_s, {{{bestand.ids[0]}, {}, u"4711"_s}}, {}, {});
  fenster._knoepfe_sperren(true);
  fenster.lauf = new Abfragelauf({}, 2500, 45, 800, 9000, &fenster);  // never started

  if (anlass == u"haendler_gewaehlt"_s) {
    fenster.shoptabelle->selectRow(1);
    QCOMPARE(fenster.gewaehlter_shop(), u"laden-b.test"_s);
  } else if (anlass == u"reiter_haendler"_s) {
    fenster.shoptabelle->selectRow(0);
    fenster.reiter_waehlen(u"shops"_s);
  } else if (anlass == u"liste_neu_geladen"_s) {
    fenster.tabelle_laden();
  } else {
    fenster.tabelle->item(0, 0)->setCheckState(Qt::Checked);
    fenster.band_zustand();
  }
  for (const Bandreiter& tab : Hauptfenster::_bandinhalt()) {
    if (tab.schluessel == u"hilfe"_s) continue;
    for (const Bandknopf& eintrag : tab.knoepfe)
      if (eintrag.attribut != u"btn_stopp"_s)
        QVERIFY2(!fenster._bandknopf(eintrag.attribut)->isEnabled(), qPrintable(eintrag.attribut));
  }
  QVERIFY(fenster.btn_stopp->isEnabled());
  QVERIFY(!fenster.btn_einstellungen->isEnabled());
}

void TestMainwindowBand::laufsperre_schrittknopf() {
  // The retailer-step button follows its own rule again once the run is over.
  Hauptfenster fenster(true);
  haendler_fuellen(fenster, {{u"laden-a.test"_s, {}}});
  fenster.shoptabelle->selectRow(0);
  QVERIFY(fenster.btn_shopschritt->isEnabled());
  fenster._knoepfe_sperren(true);
  fenster.lauf = new Abfragelauf({}, 2500, 45, 800, 9000, &fenster);  // never started
  fenster.shoptabelle->clearSelection();
  fenster.shoptabelle->selectRow(0);
  QVERIFY(!fenster.btn_shopschritt->isEnabled());
  fenster.lauf = nullptr;
  fenster._knoepfe_sperren(false);
  QVERIFY(fenster.btn_shopschritt->isEnabled());
}

// "Händler hinzufügen" runs the wizard fixed to the active country from the ribbon.
void TestMainwindowBand::haendler_hinzufuegen_fuer_aktives_land() {
  Hauptfenster fenster(true);
  fenster.db->einstellung_setzen(u"markt_land"_s, u"at"_s);
  QVERIFY(fenster.btn_haendler_hinzu->isEnabled());
  QString land;
  bool fest = true;
  QTimer::singleShot(0, &fenster, [&] {
    auto* wizard = qobject_cast<MarktOnboarding*>(QApplication::activeModalWidget());
    QVERIFY(wizard);
    land = wizard->gewaehltes_land();
    fest = !wizard->land_wahl()->isEnabled();
    wizard->alle_setzen(false);
    wizard->vorschlaege().at(u"billa.at"_s)->setChecked(true);
    wizard->annehmen_knopf()->click();
  });
  fenster.btn_haendler_hinzu->click();
  QCOMPARE(land, u"AT"_s);
  QVERIFY(fest);
  QVERIFY(fenster.db->suchvorlage_holen(u"billa.at"_s));
  QVERIFY(haendler::land_eingerichtet(*fenster.db, u"AT"_s));
  QVERIFY(fenster.meldung->text().startsWith(u"Empfohlene Händler aktualisiert."_s));
  QVERIFY(!fenster.findChild<MarktOnboarding*>());
}

// The start page's search and import both open their windows.
void TestMainwindowBand::startseite_nicht_verfuegbar() {
  Hauptfenster fenster(true);
  for (const QString& name : {u"start_suchen"_s, u"start_aus_excel"_s}) {
    auto* knopf = fenster.findChild<QPushButton*>(name);
    QVERIFY2(knopf, qPrintable(name));
    QVERIFY(knopf->isEnabled());
    QCOMPARE(knopf->toolTip(), QString());
  }
}

// ---- repair and the jump to an article ------------------------------------------------------------

void TestMainwindowBand::reparieren_data() {
  QTest::addColumn<QString>("aktion");
  QTest::addColumn<QString>("domain");
  QTest::addColumn<QString>("reiter");
  QTest::addColumn<int>("zeile");  // the selected retailer row afterwards, -1 none
  QTest::addColumn<bool>("nicht_gelistet");  // the status line says the retailer is not listed
  // Row 1 is a child row of laden-a.test: the top-level row 0 is meant.
  QTest::newRow("anmeldung") << u"anmeldung"_s << u"laden-a.test"_s << u"shops"_s << 0 << false;
  QTest::newRow("suche") << u"suche"_s << u"laden-b.test"_s << u"shops"_s << 2 << false;
  QTest::newRow("preisstelle") << u"preisstelle"_s << u"laden-a.test"_s << u"shops"_s << 0 << false;
  // An unlisted retailer leaves no other one selected for the action to act on; the templates
  // dialog is told its retailer and needs no selected row.
  QTest::newRow("unbekannt") << u"anmeldung"_s << u"laden-x.test"_s << u"shops"_s << -1 << true;
  QTest::newRow("unbekannt_suche") << u"suche"_s << u"laden-x.test"_s << u"shops"_s << -1 << true;
  QTest::newRow("unbekannt_preisstelle") << u"preisstelle"_s << u"laden-x.test"_s << u"shops"_s << -1 << false;
  QTest::newRow("ohne_domain") << u"suche"_s << QString() << u"hilfe"_s << 3 << false;
}

void TestMainwindowBand::reparieren() {
  QFETCH(QString, aktion);
  QFETCH(QString, domain);
  QFETCH(QString, reiter);
  QFETCH(int, zeile);
  QFETCH(bool, nicht_gelistet);
  {
    Datenbank db;
    bestand_anlegen(db);
  }
  Hauptfenster fenster(true);
  fenster.reiter_waehlen(u"hilfe"_s);
  // laden-a.test opened: its one entry ("Standard") is row 1.
  fenster._shopseite->offene_shops.insert(u"laden-a.test"_s);
  fenster.shopliste_laden();
  QCOMPARE(fenster.shoptabelle->rowCount(), 4);
  fenster.shoptabelle->selectRow(3);
  // The price-spot action opens the template manager modally, the login action the shop window
  // on a listed retailer; each is closed unchanged.
  bool verwaltet = false;
  bool shop_geoeffnet = false;
  QTimer schliesser;
  schliesser.setInterval(5);
  QObject::connect(&schliesser, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<VorlagenDialog*>(QApplication::activeModalWidget())) {
      verwaltet = true;
      dialog->reject();
    }
    if (auto* dialog = qobject_cast<ShopFenster*>(QApplication::activeModalWidget())) {
      shop_geoeffnet = true;
      dialog->reject();
    }
  });
  schliesser.start();
  // The search set-up opens for the selected retailer; no dialog may wait for a user.
  QString eingerichtet;
  fenster._dialog_tuer = [&eingerichtet](QDialog& dialog) {
    if (const auto* vorlage = qobject_cast<SuchvorlageDialog*>(&dialog)) eingerichtet = vorlage->domain;
    return int(QDialog::Rejected);
  };
  fenster._zuverlaessigkeit_reparieren(aktion, domain);
  schliesser.stop();
  QCOMPARE(verwaltet, aktion == u"preisstelle"_s);
  QCOMPARE(shop_geoeffnet, aktion == u"anmeldung"_s && !nicht_gelistet);
  QCOMPARE(fenster._reiter, reiter);
  QCOMPARE(eingerichtet, aktion == u"suche"_s && zeile >= 0 && !domain.isEmpty() ? domain : QString());
  const QList<QTableWidgetItem*> gewaehlt = fenster.shoptabelle->selectedItems();
  if (zeile < 0) {
    QVERIFY(gewaehlt.isEmpty());
    QVERIFY(fenster.gewaehlter_shop().isEmpty());
  } else {
    QCOMPARE(gewaehlt.size(), fenster.shoptabelle->columnCount());  // one whole row
    QVERIFY(std::all_of(gewaehlt.begin(), gewaehlt.end(), [zeile](const QTableWidgetItem* z) { return z->row() == zeile; }));
  }
  const QString unbekannt = u"Der Händler „laden-x.test“ steht nicht in der Händlerliste."_s;
  QCOMPARE(fenster.meldung->text() == unbekannt, nicht_gelistet);
  if (domain.isEmpty()) QCOMPARE(fenster.meldung->text(), u"Bereit."_s);
}

void TestMainwindowBand::cockpit_sprung_data() {
  QTest::addColumn<QString>("kennung");
  QTest::addColumn<bool>("springt");
  QTest::addColumn<QString>("zellentext");  // a cell text of the selected row, folded; "" for row 0
  QTest::newRow("genau_ohne_gross_klein") << u"  a7 "_s << true << u"a7"_s;
  QTest::newRow("keine_genaue_zelle") << u"A"_s << true << QString();
  QTest::newRow("leer") << QString() << false << QString();
  QTest::newRow("nur_leerzeichen") << u"   "_s << false << QString();
}

void TestMainwindowBand::cockpit_sprung() {
  QFETCH(QString, kennung);
  QFETCH(bool, springt);
  QFETCH(QString, zellentext);
  {
    Datenbank db;
    quelle_anlegen(db, u"1A7"_s, u"https://www.laden-a.test/p/17"_s);
    quelle_anlegen(db, u"A7"_s, u"https://www.laden-a.test/p/7"_s);
    quelle_anlegen(db, u"9"_s, u"https://www.laden-b.test/p/9"_s);
  }
  Hauptfenster fenster(true);
  fenster.reiter_waehlen(u"hilfe"_s);
  fenster._cockpit_artikel_oeffnen(kennung);
  if (!springt) {
    QCOMPARE(fenster._reiter, u"hilfe"_s);
    QVERIFY(fenster.artikelliste->suche->text().isEmpty());
    QVERIFY(!fenster.isVisible());
    return;
  }
  QCOMPARE(fenster._reiter, u"artikel"_s);
  QCOMPARE(fenster.artikelliste->suche->text(), kennung);
  QVERIFY(fenster.tabelle->rowCount() > 0);
  std::set<int> zeilen;
  for (const QTableWidgetItem* zelle : fenster.tabelle->selectedItems()) zeilen.insert(zelle->row());
  QCOMPARE(zeilen.size(), size_t(1));
  const int gewaehlt = *zeilen.begin();
  if (zellentext.isEmpty()) {
    QCOMPARE(gewaehlt, 0);
  } else {
    auto zeigt = [&fenster, &zellentext](int zeile) {
      for (int spalte = 0; spalte < fenster.tabelle->columnCount(); ++spalte)
        if (const QTableWidgetItem* zelle = fenster.tabelle->item(zeile, spalte))
          if (zelle->text().trimmed().toLower() == zellentext) return true;
      return false;
    };
    // "1A7" is listed before "A7", so only the exact comparison finds the right row.
    QVERIFY(fenster.tabelle->rowCount() >= 2);
    QVERIFY(!zeigt(0));
    QVERIFY(zeigt(gewaehlt));
  }
  QVERIFY(fenster.isVisible());
}

// ---- layout of the band -------------------------------------------------------------------------

void TestMainwindowBand::band_steht_still_data() {
  QTest::addColumn<QSize>("groesse");
  QTest::addColumn<bool>("eine_reihe");       // the whole band on one row
  QTest::addColumn<bool>("gruppe_zusammen");  // the selection group on one row of its own
  QTest::newRow("1600x1000") << QSize(1600, 1000) << true << true;
  QTest::newRow("1380x900") << QSize(1380, 900) << false << true;  // the start width
  QTest::newRow("900x700") << QSize(900, 700) << false << true;
  QTest::newRow("686x702") << QSize(686, 702) << false << false;  // the window's minimum width
}

void TestMainwindowBand::band_steht_still() {
  // No button of the article band moves when the selection label or the edit button's caption
  // changes with the selection: a click aimed at one button must not land on its neighbour.
  // Where the band does not fit on one row, the selection group moves onto the next row as a
  // whole, and no caption is cut.
  QFETCH(QSize, groesse);
  QFETCH(bool, eine_reihe);
  QFETCH(bool, gruppe_zusammen);
  {
    Datenbank db;
    bestand_anlegen(db);
    for (int n = 0; n < 12; ++n)
      quelle_anlegen(db, u"N-"_s + QString::number(n), u"https://www.laden-d.test/p/"_s + QString::number(n));
  }
  Hauptfenster fenster(false);
  fenster.resize(groesse);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  fenster.reiter_waehlen(u"artikel"_s);
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  const auto foto = [&](const QString& name) {
    if (!ziel.isEmpty())
      QVERIFY(fenster.grab().save(QDir(ziel).filePath(u"band_"_s + QString::fromLatin1(QTest::currentDataTag()) +
                                                      u"_"_s + name + u".png"_s)));
  };
  const auto ansicht = [&](const QString& schluessel) {
    fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(schluessel));
    QCOMPARE(fenster._ansicht(), schluessel);
  };
  const auto waehlen = [&](int zeile) {
    fenster.tabelle->clearSelection();
    fenster.tabelle->setCurrentCell(zeile, 2);
    QTest::qWait(20);  // the posted relayout
  };

  const QList<QPushButton*> vorn{fenster.btn_zurueck, fenster.btn_neu, fenster.btn_marktvergleich, fenster.btn_alle,
                                 fenster.btn_stopp};
  const QList<QPushButton*> gruppe{fenster.btn_bearbeiten, fenster.btn_quelle, fenster.btn_profil_zuweisen,
                                   fenster.btn_loeschen};
  const auto lage = [&] {
    QList<QRect> lagen;
    for (QPushButton* knopf : vorn + gruppe) lagen << QRect(knopf->mapTo(&fenster, QPoint(0, 0)), knopf->size());
    return lagen;
  };
  const auto pruefen = [&] {
    QLabel* label = fenster.auswahllabel;
    // The label shows a long text on two lines, the counts after "Markiert: " on the second.
    const QString text = label->text();
    const QString zweite = text.mid(text.indexOf(u": "_s) + 2);
    QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(zweite) <= label->contentsRect().width(), qPrintable(text));
    QVERIFY(label->mapTo(&fenster, QPoint(0, 0)).y() == fenster.btn_bearbeiten->mapTo(&fenster, QPoint(0, 0)).y());
    for (QPushButton* knopf : vorn + gruppe) {
      QVERIFY2(knopf->isVisible(), qPrintable(knopf->text()));
      if (!knopf->text().isEmpty())  // the undo button has its fixed size
        QVERIFY2(knopf->width() >= knopf->sizeHint().width(), qPrintable(knopf->text()));
      QVERIFY2(knopf->mapTo(&fenster, QPoint(knopf->width(), 0)).x() <= fenster.width(), qPrintable(knopf->text()));
    }
    const int oben = fenster.btn_zurueck->mapTo(&fenster, QPoint(0, 0)).y();
    for (QPushButton* knopf : vorn) QCOMPARE(knopf->mapTo(&fenster, QPoint(0, 0)).y(), oben);
    const int gruppe_oben = fenster.btn_bearbeiten->mapTo(&fenster, QPoint(0, 0)).y();
    QVERIFY(gruppe_oben >= oben);
    QCOMPARE(gruppe_oben == oben, eine_reihe);
    int zusammen = 0;
    for (QPushButton* knopf : gruppe) zusammen += knopf->mapTo(&fenster, QPoint(0, 0)).y() == gruppe_oben;
    QCOMPARE(zusammen == gruppe.size(), gruppe_zusammen);
  };

  ansicht(u"gruppe"_s);
  fenster.tabelle->clearSelection();
  fenster.band_zustand();
  QTest::qWait(20);
  QCOMPARE(fenster.auswahllabel->text(), u"Auswahl:"_s);
  foto(u"leer"_s);
  pruefen();
  if (QTest::currentTestFailed()) return;
  const QList<QRect> vorher = lage();

  // A group row: the longest label so far and the other caption of the edit button.
  int gruppenzeile = -1;
  for (int z = 0; z < fenster.tabelle->rowCount() && gruppenzeile < 0; ++z)
    if (fenster.tabelle->item(z, 0)->data(liste::ROLLE_SCHLUESSEL).toString() == u"4711"_s) gruppenzeile = z;
  QVERIFY(gruppenzeile >= 0);
  waehlen(gruppenzeile);
  QCOMPARE(fenster.auswahllabel->text(), u"Markiert: 1 Artikel · 3 Quellen"_s);
  QCOMPARE(fenster.btn_bearbeiten->text(), u"Stammdaten bearbeiten"_s);
  foto(u"gruppe"_s);
  pruefen();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(lage(), vorher);

  // Every source of the flat view marked.
  ansicht(u"einzeln"_s);
  waehlen(0);
  QCOMPARE(fenster.btn_bearbeiten->text(), u"Händlerquelle bearbeiten"_s);
  QCOMPARE(lage(), vorher);
  for (int z = 0; z < fenster.tabelle->rowCount(); ++z) fenster.tabelle->item(z, 0)->setCheckState(Qt::Checked);
  fenster.band_zustand();
  QTest::qWait(20);
  QCOMPARE(fenster.auswahllabel->text(), u"Markiert: 14 Artikel · 16 Quellen"_s);
  foto(u"alle"_s);
  pruefen();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(lage(), vorher);
}

// ---- theme switch -------------------------------------------------------------------------------------

void TestMainwindowBand::thema_schalter_ohne_wechsel() {
  Hauptfenster fenster(true);
  QVERIFY(!fenster.dunkel);
  fenster.db->einstellung_setzen(u"thema"_s, u"(ungesetzt)"_s);
  fenster._thema_geschaltet(false);  // the state the window already has
  QVERIFY(!fenster.dunkel);
  QCOMPARE(fenster.db->einstellung(u"thema"_s), u"(ungesetzt)"_s);
  fenster._thema_geschaltet(true);
  QVERIFY(fenster.dunkel);
  QCOMPARE(fenster.db->einstellung(u"thema"_s), u"dunkel"_s);
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowBand)
#include "test_mainwindow_band.moc"

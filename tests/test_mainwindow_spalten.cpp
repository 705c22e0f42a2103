// The article list's column state: the stored record per view and its upgrade to the current
// layout, widths that survive rebuilds, fitting into the viewport, the stored order, the header
// menu and sorting in both views. Every test builds a small store in a private data folder and
// a silent main window on it.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/bestand.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include <memory>
#include <numeric>

#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using namespace mainwindow;
using namespace liste;

namespace {

qint64 quelle(Datenbank& db, const std::map<QString, Wert>& spalten) { return quelle_einfuegen(db, spalten); }

qint64 quelle(Datenbank& db, const QString& nummer, const QString& url, std::optional<double> preis = {},
              const QString& bezeichnung = {}) {
  std::map<QString, Wert> spalten{{u"eigene_nummer"_s, nummer}, {u"url"_s, url}};
  if (preis) {
    spalten[u"letzter_preis"_s] = *preis;
    spalten[u"letzter_status"_s] = u"ok"_s;
  }
  if (!bezeichnung.isEmpty()) spalten[u"bezeichnung"_s] = bezeichnung;
  return quelle(db, spalten);
}

}  // namespace

class TestMainwindowSpalten : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void neuer_bestand();
  void aufwertung_data();
  void aufwertung();
  void falsche_typen_ohne_aufwertung();
  void breiten_bleiben();
  void name_folgt_dem_fenster();
  void einpassen();
  void reihenfolge();
  void menue_und_spaltenbefehle();
  void eingeblendete_spalte_nach_inhalt();
  void sortzahl_data();
  void sortzahl();
  void sortieren_data();
  void sortieren();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;

  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  std::unique_ptr<Hauptfenster> fenster() {
    _db.reset();
    return std::make_unique<Hauptfenster>(true);
  }
  static void ansicht(Hauptfenster& f, const QString& welche) {
    f.artikelliste->ansichtswahl->setCurrentIndex(f.artikelliste->ansichtswahl->findData(welche));
    QCOMPARE(f._ansicht(), welche);
  }
  static QStringList versteckte(Hauptfenster& f) {
    QStringList titel;
    for (int spalte = 0; spalte < f.tabelle->columnCount(); ++spalte)
      if (f.tabelle->isColumnHidden(spalte)) titel << f._aktuelle_spalten().at(spalte);
    return titel;
  }
  // Drags the right edge of a column's header section by `dx` pixels, as the user does.
  static void ziehen(Hauptfenster& f, int spalte, int dx) {
    QHeaderView* kopf = f.tabelle->horizontalHeader();
    const QPoint kante(kopf->sectionViewportPosition(spalte) + kopf->sectionSize(spalte) - 1, kopf->height() / 2);
    QTest::mousePress(kopf->viewport(), Qt::LeftButton, {}, kante);
    QTest::mouseMove(kopf->viewport(), kante + QPoint(dx / 2, 0));
    QTest::mouseMove(kopf->viewport(), kante + QPoint(dx, 0));
    QTest::mouseRelease(kopf->viewport(), Qt::LeftButton, {}, kante + QPoint(dx, 0));
  }
  static QAction* eintrag(QMenu& menue, const QString& text) {
    for (QAction* aktion : menue.actions())
      if (!aktion->isSeparator() && aktion->text() == text) return aktion;
    return nullptr;
  }
};

void TestMainwindowSpalten::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowSpalten::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowSpalten::cleanup() {
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// A store that never stored a layout: both views hide their quiet columns, the record is written
// at once in compact form, and the name column stretches.
void TestMainwindowSpalten::neuer_bestand() {
  quelle(bestand(), u"1"_s, u"https://www.alpha.de/1"_s, 2.5, u"Milch"_s);
  auto f = fenster();
  QCOMPARE(f->_ansicht(), u"gruppe"_s);
  QCOMPARE(versteckte(*f), (QStringList{u"Inhalt"_s, u"Händler-Art.-Nr."_s, u"Höchster Preis"_s, u"Position"_s,
                                        u"Notiz"_s, u"Bester Preis netto"_s, u"Höchster Preis netto"_s}));
  QCOMPARE(f->db->einstellung(u"spalten_gruppe"_s),
           u"{\"aufbau_version\":7,\"versteckt\":[\"Händler-Art.-Nr.\",\"Inhalt\",\"Höchster Preis\",\"Position\","
           u"\"Notiz\",\"Bester Preis netto\",\"Höchster Preis netto\"]}"_s);
  QHeaderView* kopf = f->tabelle->horizontalHeader();
  QCOMPARE(kopf->sectionResizeMode(GRUPPE_BEZEICHNUNG), QHeaderView::Stretch);
  QCOMPARE(kopf->sectionResizeMode(SPALTE_HAKEN), QHeaderView::Fixed);
  QCOMPARE(f->tabelle->columnWidth(SPALTE_HAKEN), 34);
  QVERIFY(!kopf->stretchLastSection());
  QCOMPARE(f->tabelle->horizontalHeaderItem(GRUPPE_SPANNE)->toolTip(), SPALTEN_ERKLAERT().at(u"Spanne"_s));

  QVERIFY(f->db->einstellung(u"spalten_einzeln"_s).isEmpty());
  ansicht(*f, u"einzeln"_s);
  QCOMPARE(versteckte(*f), (QStringList{u"Währung"_s, u"Felder"_s, u"Letzte Abfrage"_s, u"Adresse"_s, u"Netto"_s,
                                        u"Brutto"_s, u"Menge"_s}));
  QVERIFY(f->db->einstellung(u"spalten_einzeln"_s).startsWith(u"{\"aufbau_version\":7,\"versteckt\":[\"Währung\""_s));
  QCOMPARE(kopf->sectionResizeMode(SPALTE_BEZEICHNUNG), QHeaderView::Stretch);
  // The grouped record was not touched by the switch.
  QVERIFY(f->db->einstellung(u"spalten_gruppe"_s).startsWith(u"{\"aufbau_version\":7"_s));
}

void TestMainwindowSpalten::aufwertung_data() {
  QTest::addColumn<QString>("ansicht");
  QTest::addColumn<QString>("gespeichert");
  QTest::addColumn<QString>("danach");

  const QString alte_ordnung =
      u"[\"\",\"Eigene Nr.\",\"Shop-Art.-Nr.\",\"Bezeichnung\",\"Bereich\",\"Inhalt\",\"Quellen\",\"Günstigster Shop\","
      u"\"Bester Preis\",\"Höchster Preis\",\"Spanne\",\"Eigener VK\",\"Position\",\"Verfügbar\",\"Notiz\"]"_s;
  QTest::newRow("gruppe_v1_alte_ordnung")
      << u"gruppe"_s
      << u"{\"aufbau_version\": 1, \"reihenfolge\": "_s + alte_ordnung +
             u", \"versteckt\": [\"Notiz\", \"Position\", \"Höchster Preis\"]}"_s
      << u"{\"aufbau_version\":7,\"versteckt\":[\"Händler-Art.-Nr.\",\"Inhalt\",\"Höchster Preis\",\"Position\","
         u"\"Notiz\",\"Bester Preis netto\",\"Höchster Preis netto\",\"Netto\",\"Brutto\",\"Menge\"],\"breiten\":{}}"_s;
  // Another order is the user's own and stays, with the new titles.
  QTest::newRow("gruppe_v1_eigene_ordnung")
      << u"gruppe"_s
      << u"{\"aufbau_version\":1,\"reihenfolge\":[\"\",\"Shop-Art.-Nr.\",\"Eigene Nr.\"],\"versteckt\":[\"Notiz\"]}"_s
      << u"{\"aufbau_version\":7,\"reihenfolge\":[\"\",\"Händler-Art.-Nr.\",\"Eigene Nr.\"],\"versteckt\":[\"Notiz\","
         u"\"Netto\",\"Brutto\",\"Menge\",\"Bester Preis netto\",\"Höchster Preis netto\"],\"breiten\":{}}"_s;
  // The flat view below version 2 skips the grouped step and renames its widths.
  QTest::newRow("einzeln_v1_shop_breite")
      << u"einzeln"_s << u"{\"aufbau_version\":1,\"versteckt\":[\"Shop\"],\"breiten\":{\"Shop\":120,\"Preis\":90}}"_s
      << u"{\"aufbau_version\":7,\"versteckt\":[\"Händler\",\"Netto\",\"Brutto\",\"Menge\",\"Bester Preis netto\","
         u"\"Höchster Preis netto\"],\"breiten\":{\"Händler\":120,\"Preis\":90}}"_s;
  QTest::newRow("gruppe_v2_shop_breite")
      << u"gruppe"_s
      << u"{\"aufbau_version\":2,\"versteckt\":[],\"breiten\":{\"Günstigster Shop\":140,\"Shop\":80}}"_s
      << u"{\"aufbau_version\":7,\"versteckt\":[\"Netto\",\"Brutto\",\"Menge\",\"Bester Preis netto\","
         u"\"Höchster Preis netto\"],\"breiten\":{\"Günstigster Händler\":140,\"Händler\":80}}"_s;
  // A column placed in the order is not hidden by step 4.
  QTest::newRow("v3_geordnet_bleibt_sichtbar")
      << u"einzeln"_s << u"{\"aufbau_version\":3,\"reihenfolge\":[\"\",\"Netto\"],\"versteckt\":[\"Brutto\"]}"_s
      << u"{\"aufbau_version\":7,\"reihenfolge\":[\"\",\"Netto\"],\"versteckt\":[\"Brutto\",\"Menge\","
         u"\"Bester Preis netto\",\"Höchster Preis netto\"],\"breiten\":{}}"_s;
  QTest::newRow("v6_staffel_weg")
      << u"einzeln"_s
      << u"{\"aufbau_version\":6,\"reihenfolge\":[\"\",\"Staffelmenge\",\"Preis\"],\"versteckt\":[\"Staffel-VK\"],"
         u"\"breiten\":{\"Staffelmenge\":50,\"Preis\":95}}"_s
      << u"{\"aufbau_version\":7,\"reihenfolge\":[\"\",\"Preis\"],\"versteckt\":[],\"breiten\":{\"Preis\":95}}"_s;
  // Unreadable text and a non-object count as an empty record of version 0.
  const QString leer_aufgewertet =
      u"{\"aufbau_version\":7,\"versteckt\":[\"Netto\",\"Brutto\",\"Menge\",\"Bester Preis netto\","
      u"\"Höchster Preis netto\"],\"breiten\":{}}"_s;
  QTest::newRow("kein_json") << u"einzeln"_s << u"{kaputt"_s << leer_aufgewertet;
  QTest::newRow("kein_objekt") << u"gruppe"_s << u"[1, 2]"_s << leer_aufgewertet;
  QTest::newRow("version_kein_wert") << u"einzeln"_s << u"{\"aufbau_version\":\"7\"}"_s << leer_aufgewertet;
}

void TestMainwindowSpalten::aufwertung() {
  QFETCH(QString, ansicht);
  QFETCH(QString, gespeichert);
  QFETCH(QString, danach);
  const QString schluessel = ansicht == u"gruppe"_s ? u"spalten_gruppe"_s : u"spalten_einzeln"_s;
  bestand().einstellung_setzen(schluessel, gespeichert);
  auto f = fenster();
  this->ansicht(*f, ansicht);
  QCOMPARE(f->db->einstellung(schluessel), danach);
  // The upgrade writes once; reading again leaves the stored text alone.
  const Hauptfenster::Spaltenzustand zustand = f->_spalten_zustand();
  QCOMPARE(zustand.aufbau_version, 7.0);
  QCOMPARE(f->db->einstellung(schluessel), danach);
  for (const QString& titel : zustand.versteckt) {
    const int spalte = static_cast<int>(f->_aktuelle_spalten().indexOf(titel));
    if (spalte >= 0) QVERIFY2(f->tabelle->isColumnHidden(spalte), qPrintable(titel));
  }
}

// A current record with wrong types is read with an empty hidden list and no widths, and is not
// rewritten: it was not upgraded.
void TestMainwindowSpalten::falsche_typen_ohne_aufwertung() {
  const QString text = u"{\"aufbau_version\":7,\"versteckt\":\"Notiz\",\"breiten\":[1]}"_s;
  bestand().einstellung_setzen(u"spalten_gruppe"_s, text);
  auto f = fenster();
  const Hauptfenster::Spaltenzustand zustand = f->_spalten_zustand();
  QVERIFY(zustand.versteckt.isEmpty());
  QVERIFY(zustand.breiten.empty());
  QVERIFY(versteckte(*f).isEmpty());
  QCOMPARE(f->db->einstellung(u"spalten_gruppe"_s), text);
}

// After one drag all visible columns carry stored widths, and no rebuild narrows them again.
void TestMainwindowSpalten::breiten_bleiben() {
  for (int i = 0; i < 4; ++i)
    quelle(bestand(), QString::number(i + 1), u"https://www.alpha.de/"_s + QString::number(i), 1.0 + i,
           u"Ein ziemlich langer Artikelname Nummer "_s + QString::number(i));
  auto f = fenster();
  f->resize(1400, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QCoreApplication::processEvents();
  f->artikelliste->_spaltentakt->stop();

  // A drag restarts the width timer; its expiry stores every visible column.
  const int breiter = f->tabelle->columnWidth(GRUPPE_SPANNE) + 60;
  ziehen(*f, GRUPPE_SPANNE, 60);
  QCOMPARE(f->tabelle->columnWidth(GRUPPE_SPANNE), breiter);
  QVERIFY(f->artikelliste->_spaltentakt->isActive());
  f->artikelliste->_spaltentakt->stop();
  f->_breiten_sichern();
  const Hauptfenster::Spaltenzustand zustand = f->_spalten_zustand();
  QCOMPARE(zustand.breite(u"Spanne"_s), std::optional<int>(breiter));
  for (int spalte = 0; spalte < f->tabelle->columnCount(); ++spalte) {
    const QString& titel = GRUPPEN_SPALTEN().at(spalte);
    QCOMPARE(zustand.breite(titel).has_value(), !f->tabelle->isColumnHidden(spalte));
  }
  // Saves after a drag use blanks after "," and ":".
  QVERIFY(f->db->einstellung(u"spalten_gruppe"_s).contains(u"\"Spanne\": "_s + QString::number(breiter)));

  // Rebuilds lay the columns out under the lock (no timer) and keep the stored widths.
  // (Reading the widths lets the stretching name column follow the drag, which restarts the timer.)
  f->artikelliste->_spaltentakt->stop();
  f->tabelle_laden();
  QCoreApplication::processEvents();
  QVERIFY(!f->artikelliste->_spaltentakt->isActive());
  QCOMPARE(f->tabelle->horizontalHeader()->sectionResizeMode(GRUPPE_BEZEICHNUNG), QHeaderView::Interactive);
  const std::map<int, int> grenzen = f->_untergrenzen(GRUPPEN_SPALTEN());
  for (const auto& [titel, breite] : zustand.breiten) {
    const int spalte = _g(titel);
    QCOMPARE(f->tabelle->columnWidth(spalte), spalte == SPALTE_HAKEN ? 34 : std::max(breite, grenzen.at(spalte)));
  }

  // Forgetting the widths sizes from the content again and lets the name stretch.
  f->_spaltenbreiten_zuruecksetzen();
  QCOMPARE(f->meldung->text(), u"Spaltenbreiten wieder aus dem Inhalt berechnet."_s);
  QVERIFY(f->_spalten_zustand().breiten.empty());
  QCOMPARE(f->tabelle->horizontalHeader()->sectionResizeMode(GRUPPE_BEZEICHNUNG), QHeaderView::Stretch);
}

// Without a drag, the name column takes what a wider window leaves, also after it had to give
// way to a narrow one; following the window stores no width.
void TestMainwindowSpalten::name_folgt_dem_fenster() {
  for (int i = 0; i < 4; ++i)
    quelle(bestand(), QString::number(i + 1), u"https://www.alpha.de/"_s + QString::number(i), 1.0 + i,
           u"Kaffeebohnen Espresso Crema 1 kg, Sorte "_s + QString::number(i));
  auto f = fenster();
  f->_details_umschalten(false);
  f->resize(700, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QCoreApplication::processEvents();
  QHeaderView* kopf = f->tabelle->horizontalHeader();
  const int grenze = f->_untergrenzen(GRUPPEN_SPALTEN()).at(GRUPPE_BEZEICHNUNG);
  QTRY_COMPARE(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG), grenze);  // squeezed: the list scrolls

  const auto belegt = [&] {
    int summe = 0;
    for (int spalte = 0; spalte < kopf->count(); ++spalte)
      if (!kopf->isSectionHidden(spalte)) summe += kopf->sectionSize(spalte);
    return summe;
  };
  f->resize(1900, 800);
  QTRY_COMPARE(kopf->sectionResizeMode(GRUPPE_BEZEICHNUNG), QHeaderView::Stretch);
  QTRY_COMPARE(belegt(), f->tabelle->viewport()->width());
  QVERIFY(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG) > grenze + 300);
  f->resize(700, 800);
  QTRY_COMPARE(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG), grenze);
  f->resize(1900, 800);
  QTRY_VERIFY(f->tabelle->columnWidth(GRUPPE_BEZEICHNUNG) > grenze + 300);

  // None of this was a drag: the timer may run, but nothing is stored.
  QTest::qWait(f->artikelliste->_spaltentakt->interval() + 100);
  QVERIFY(f->_spalten_zustand().breiten.empty());
  f->tabelle_laden();
  QCoreApplication::processEvents();
  QCOMPARE(kopf->sectionResizeMode(GRUPPE_BEZEICHNUNG), QHeaderView::Stretch);
}

// Too wide: the widest column gives up at most a sixth (at least 8 px) per round until the
// columns fit; user widths are never narrowed; minimum widths always hold.
void TestMainwindowSpalten::einpassen() {
  quelle(bestand(), u"1"_s, u"https://www.alpha.de/1"_s, 2.0, u"Milch"_s);
  auto f = fenster();
  f->resize(1400, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QCoreApplication::processEvents();
  QTableWidget* tabelle = f->tabelle;
  QHeaderView* kopf = tabelle->horizontalHeader();
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte) kopf->setSectionResizeMode(spalte, QHeaderView::Interactive);
  // Shown: the check column, "Bezeichnung" and "Spanne".
  std::set<QString> versteckt(GRUPPEN_SPALTEN().begin(), GRUPPEN_SPALTEN().end());
  versteckt.erase(QString());
  versteckt.erase(u"Bezeichnung"_s);
  versteckt.erase(u"Spanne"_s);
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte)
    tabelle->setColumnHidden(spalte, versteckt.count(GRUPPEN_SPALTEN().at(spalte)) > 0);
  const int weite = tabelle->viewport()->width();
  QVERIFY(weite >= 400);
  const std::map<int, int> grenzen = f->_untergrenzen(GRUPPEN_SPALTEN());
  QCOMPARE(grenzen.at(SPALTE_HAKEN), 34);
  QVERIFY(grenzen.at(GRUPPE_BEZEICHNUNG) >= 150);
  QVERIFY(grenzen.at(GRUPPE_SPANNE) >= 92);
  QVERIFY(grenzen.at(GRUPPE_NOTIZ) >= 64);

  // 300 px too wide, the two columns nearly as wide: both give up some width.
  const int rest = weite + 300 - 34;
  tabelle->setColumnWidth(SPALTE_HAKEN, 50);
  tabelle->setColumnWidth(GRUPPE_BEZEICHNUNG, rest / 2 + 10);
  tabelle->setColumnWidth(GRUPPE_SPANNE, rest - rest / 2 - 10);
  const int bezeichnung_vorher = tabelle->columnWidth(GRUPPE_BEZEICHNUNG);
  const int spanne_vorher = tabelle->columnWidth(GRUPPE_SPANNE);
  f->_spalten_einpassen(GRUPPEN_SPALTEN(), versteckt, false);
  const int summe = 34 + tabelle->columnWidth(GRUPPE_BEZEICHNUNG) + tabelle->columnWidth(GRUPPE_SPANNE);
  QCOMPARE(tabelle->columnWidth(SPALTE_HAKEN), 34);
  QVERIFY2(summe <= weite && summe > weite - 8, qPrintable(QString::number(summe) + u" / "_s + QString::number(weite)));
  QVERIFY(tabelle->columnWidth(GRUPPE_BEZEICHNUNG) < bezeichnung_vorher);
  QVERIFY(tabelle->columnWidth(GRUPPE_SPANNE) < spanne_vorher);
  QVERIFY(bezeichnung_vorher - tabelle->columnWidth(GRUPPE_BEZEICHNUNG) < 300);

  // All columns shown and far too wide: their minimums do not fit, so every column ends at its
  // minimum and the list scrolls.
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte) {
    tabelle->setColumnHidden(spalte, false);
    tabelle->setColumnWidth(spalte, weite);
  }
  const std::map<int, int> alle_grenzen = f->_untergrenzen(GRUPPEN_SPALTEN());
  int mindestens = 0;
  for (const auto& [spalte, grenze] : alle_grenzen) mindestens += grenze;
  QVERIFY(mindestens > weite);
  f->_spalten_einpassen(GRUPPEN_SPALTEN(), {}, false);
  for (const auto& [spalte, grenze] : alle_grenzen) QCOMPARE(tabelle->columnWidth(spalte), grenze);
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte)
    tabelle->setColumnHidden(spalte, versteckt.count(GRUPPEN_SPALTEN().at(spalte)) > 0);

  // User widths: nothing is narrowed, a too narrow column is widened to its minimum.
  tabelle->setColumnWidth(GRUPPE_BEZEICHNUNG, weite * 2);
  tabelle->setColumnWidth(GRUPPE_SPANNE, 20);
  f->_spalten_einpassen(GRUPPEN_SPALTEN(), versteckt, true);
  QCOMPARE(tabelle->columnWidth(GRUPPE_BEZEICHNUNG), weite * 2);
  QCOMPARE(tabelle->columnWidth(GRUPPE_SPANNE), grenzen.at(GRUPPE_SPANNE));
}

void TestMainwindowSpalten::reihenfolge() {
  quelle(bestand(), u"1"_s, u"https://www.alpha.de/1"_s, 2.0);
  bestand().einstellung_setzen(u"spalten_gruppe"_s,
                               u"{\"aufbau_version\":7,\"reihenfolge\":[\"Spanne\",\"Weg\",\"Bezeichnung\",\"\"],"
                               u"\"versteckt\":[]}"_s);
  auto f = fenster();
  QHeaderView* kopf = f->tabelle->horizontalHeader();
  // Stored titles first (unknown ones ignored), the check column in front, the rest ascending.
  std::vector<int> erwartet{SPALTE_HAKEN, GRUPPE_SPANNE, GRUPPE_BEZEICHNUNG};
  for (int spalte = 1; spalte < kopf->count(); ++spalte)
    if (spalte != GRUPPE_SPANNE && spalte != GRUPPE_BEZEICHNUNG) erwartet.push_back(spalte);
  for (int platz = 0; platz < kopf->count(); ++platz) QCOMPARE(kopf->logicalIndex(platz), erwartet[platz]);

  // A user move is stored in visual order; a move of the check column is put back first.
  kopf->moveSection(kopf->visualIndex(GRUPPE_NOTIZ), 1);
  QStringList gespeichert = *f->_spalten_zustand().reihenfolge;
  QCOMPARE(gespeichert.mid(0, 4), (QStringList{QString(), u"Notiz"_s, u"Spanne"_s, u"Bezeichnung"_s}));
  QCOMPARE(gespeichert.size(), GRUPPEN_SPALTEN().size());
  kopf->moveSection(0, 5);
  QCOMPARE(kopf->visualIndex(SPALTE_HAKEN), 0);
  gespeichert = *f->_spalten_zustand().reihenfolge;
  QCOMPARE(gespeichert.mid(0, 2), (QStringList{QString(), u"Notiz"_s}));
  // A rebuild keeps the order.
  f->tabelle_laden();
  QCOMPARE(kopf->logicalIndex(1), GRUPPE_NOTIZ);
  QCOMPARE(kopf->logicalIndex(2), GRUPPE_SPANNE);
}

void TestMainwindowSpalten::eingeblendete_spalte_nach_inhalt() {
  // A quiet column shown from the header menu, without a stored width, gets its content width
  // like every other column (it was hidden while the columns were sized before).
  const QString notiz = u"Eine recht lange Notiz zu genau diesem Artikel"_s;
  quelle(bestand(), {{u"eigene_nummer"_s, u"1"_s}, {u"url"_s, u"https://www.alpha.de/1"_s}, {u"notiz"_s, notiz}});
  auto f = fenster();
  f->_details_umschalten(false);
  f->resize(2600, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QVERIFY(f->tabelle->isColumnHidden(GRUPPE_NOTIZ));
  f->_spalte_sichtbar_setzen(u"Notiz"_s, true);
  QCoreApplication::processEvents();
  QVERIFY(!f->tabelle->isColumnHidden(GRUPPE_NOTIZ));
  const int inhalt = f->tabelle->fontMetrics().horizontalAdvance(notiz);
  QVERIFY2(f->tabelle->columnWidth(GRUPPE_NOTIZ) >= inhalt,
           qPrintable(u"%1 < %2"_s.arg(f->tabelle->columnWidth(GRUPPE_NOTIZ)).arg(inhalt)));
}

void TestMainwindowSpalten::menue_und_spaltenbefehle() {
  quelle(bestand(), u"1"_s, u"https://www.alpha.de/1"_s, 2.0);
  auto f = fenster();
  f->resize(1400, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  QHeaderView* kopf = f->tabelle->horizontalHeader();
  const QPoint ueber_spanne(kopf->sectionViewportPosition(GRUPPE_SPANNE) + 5, 5);
  {
    const std::unique_ptr<QMenu> menue = f->artikelliste->_spaltenmenue_bauen(ueber_spanne);
    QStringList texte;
    for (QAction* aktion : menue->actions()) texte << (aktion->isSeparator() ? u"-"_s : aktion->text());
    QStringList erwartet{u"Sortieren nach „Spanne“"_s, u"Aufsteigend  ▲"_s, u"Absteigend  ▼"_s, u"-"_s,
                         u"Angezeigte Spalten"_s, u"-"_s};
    erwartet += GRUPPEN_SPALTEN();
    erwartet << u"-"_s << u"Alle Spalten einblenden"_s << u"Breiten auf Inhalt zurücksetzen"_s;
    QCOMPARE(texte, erwartet);
    QVERIFY(!menue->actions().at(0)->isEnabled());
    QVERIFY(eintrag(*menue, u"Spanne"_s)->isChecked());
    QVERIFY(!eintrag(*menue, u"Notiz"_s)->isChecked());
    eintrag(*menue, u"Absteigend  ▼"_s)->trigger();
  }
  QCOMPARE(f->meldung->text(), u"Sortiert nach „Spanne“ (absteigend)."_s);
  {
    // While sorted, the removal entry is offered; over the check column no sort entries.
    const std::unique_ptr<QMenu> menue = f->artikelliste->_spaltenmenue_bauen(ueber_spanne);
    QVERIFY(eintrag(*menue, u"Sortierung aufheben"_s));
    const std::unique_ptr<QMenu> haken = f->artikelliste->_spaltenmenue_bauen(QPoint(kopf->sectionViewportPosition(0) + 3, 5));
    QCOMPARE(haken->actions().at(0)->text(), u"Angezeigte Spalten"_s);
    eintrag(*menue, u"Sortierung aufheben"_s)->trigger();
  }
  QCOMPARE(f->meldung->text(), u"Sortierung aufgehoben."_s);
  QVERIFY(!f->artikelliste->_listenspalten->_sortierung);

  // Hiding one column at a time down to the check column and "Bezeichnung".
  QStringList alle_ausser = GRUPPEN_SPALTEN();
  alle_ausser.removeAll(QString());
  alle_ausser.removeAll(u"Bezeichnung"_s);
  Hauptfenster::Spaltenzustand zustand = f->_spalten_zustand();
  zustand.versteckt = alle_ausser + QStringList{u"Spanne"_s};
  f->_spalten_zustand_sichern(zustand);
  f->tabelle_laden();
  {
    const std::unique_ptr<QMenu> menue = f->artikelliste->_spaltenmenue_bauen(QPoint(kopf->sectionViewportPosition(0) + 3, 5));
    QAction* name = eintrag(*menue, u"Bezeichnung"_s);
    QVERIFY(name->isEnabled() && name->isChecked());
    QVERIFY(eintrag(*menue, QString())->isEnabled());
    name->trigger();
  }
  QCOMPARE(f->meldung->text(), u"Spalte „Bezeichnung“ ausgeblendet – Rechtsklick auf den Tabellenkopf holt sie zurück."_s);
  QCOMPARE(f->_spalten_zustand().versteckt.count(u"Bezeichnung"_s), 1);
  {
    const std::unique_ptr<QMenu> menue = f->artikelliste->_spaltenmenue_bauen(QPoint(kopf->sectionViewportPosition(0) + 3, 5));
    QAction* haken = eintrag(*menue, QString());
    QVERIFY(haken->isChecked());
    QVERIFY(!haken->isEnabled());
    eintrag(*menue, u"Spanne"_s)->trigger();
  }
  QCOMPARE(f->meldung->text(), u"Spalte „Spanne“ eingeblendet."_s);
  // "Spanne" stood twice in the hidden list; showing removes every occurrence.
  QVERIFY(!f->_spalten_zustand().versteckt.contains(u"Spanne"_s));
  QVERIFY(!f->tabelle->isColumnHidden(GRUPPE_SPANNE));
  f->_alle_spalten_zeigen();
  QCOMPARE(f->meldung->text(), u"Alle Spalten eingeblendet."_s);
  QVERIFY(versteckte(*f).isEmpty());
}

void TestMainwindowSpalten::sortzahl_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<std::optional<double>>("zahl");
  QTest::newRow("komma") << u"12,5"_s << std::optional<double>(12.5);
  QTest::newRow("punkt") << u"12.5"_s << std::optional<double>(12.5);
  QTest::newRow("blanks_vorzeichen") << u"  -3 "_s << std::optional<double>(-3.0);
  QTest::newRow("exponent") << u"1e3"_s << std::optional<double>(1000.0);
  QTest::newRow("tausender") << u"1.234,50"_s << std::optional<double>();
  QTest::newRow("leer") << QString() << std::optional<double>();
  QTest::newRow("wort") << u"a3"_s << std::optional<double>();
  QTest::newRow("unendlich") << u"inf"_s << std::optional<double>();
  QTest::newRow("zwei_zahlen") << u"1 2"_s << std::optional<double>();
}

void TestMainwindowSpalten::sortzahl() {
  QFETCH(QString, text);
  QFETCH(std::optional<double>, zahl);
  QCOMPARE(Hauptfenster::_sortzahl(text), zahl);
}

void TestMainwindowSpalten::sortieren_data() {
  QTest::addColumn<QString>("ansicht");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<bool>("ab");
  QTest::addColumn<QStringList>("erwartet");  // own numbers, one per shown row
  // Fixture: "10" (5,00), "A7" (no price), "9" (3,00 and 8,00), "a3" (4,00), " 2,5" (6,00)
  QTest::newRow("nummer_auf") << u"gruppe"_s << u"Eigene Nr."_s << false
                              << QStringList{u"2,5"_s, u"9"_s, u"10"_s, u"a3"_s, u"A7"_s};
  QTest::newRow("nummer_ab") << u"gruppe"_s << u"Eigene Nr."_s << true
                             << QStringList{u"A7"_s, u"a3"_s, u"10"_s, u"9"_s, u"2,5"_s};
  QTest::newRow("bester_preis_auf") << u"gruppe"_s << u"Bester Preis"_s << false
                                    << QStringList{u"9"_s, u"a3"_s, u"10"_s, u"2,5"_s, u"A7"_s};
  QTest::newRow("bester_preis_ab") << u"gruppe"_s << u"Bester Preis"_s << true
                                   << QStringList{u"2,5"_s, u"10"_s, u"a3"_s, u"9"_s, u"A7"_s};
  QTest::newRow("bezeichnung_gross_klein") << u"gruppe"_s << u"Bezeichnung"_s << false
                                           << QStringList{u"a3"_s, u"9"_s, u"10"_s, u"A7"_s, u"2,5"_s};
  // Flat view: the sources of one number stay together, ordered by their cheapest price.
  QTest::newRow("einzeln_preis_auf") << u"einzeln"_s << u"Preis"_s << false
                                     << QStringList{u"9"_s, u"9"_s, u"a3"_s, u"10"_s, u"2,5"_s, u"A7"_s};
  QTest::newRow("einzeln_preis_ab") << u"einzeln"_s << u"Preis"_s << true
                                    << QStringList{u"2,5"_s, u"10"_s, u"a3"_s, u"9"_s, u"9"_s, u"A7"_s};
  // A title the row does not have keeps the order.
  QTest::newRow("einzeln_spanne") << u"einzeln"_s << u"Spanne"_s << false << QStringList{};
}

void TestMainwindowSpalten::sortieren() {
  QFETCH(QString, ansicht);
  QFETCH(QString, titel);
  QFETCH(bool, ab);
  QFETCH(QStringList, erwartet);
  Datenbank& db = bestand();
  quelle(db, u"10"_s, u"https://www.alpha.de/10"_s, 5.0, u"Brot"_s);
  quelle(db, u"A7"_s, u"https://www.alpha.de/a7"_s, std::nullopt, u"Käse"_s);
  quelle(db, u"9"_s, u"https://www.alpha.de/9"_s, 8.0, u"apfel"_s);
  quelle(db, u"9"_s, u"https://www.beta.de/9"_s, 3.0, u"Apfel"_s);
  quelle(db, u"a3"_s, u"https://www.alpha.de/a3"_s, 4.0, u"Aal"_s);
  quelle(db, u" 2,5"_s, u"https://www.alpha.de/25"_s, 6.0, u"Zwiebel"_s);
  auto f = fenster();
  this->ansicht(*f, ansicht);
  const int nummer = ansicht == u"gruppe"_s ? GRUPPE_NUMMER : SPALTE_NUMMER;
  const auto zeilen = [&] {
    QStringList nummern;
    for (int zeile = 0; zeile < f->tabelle->rowCount(); ++zeile) {
      const QTableWidgetItem* erste = f->tabelle->item(zeile, SPALTE_HAKEN);
      nummern << (ansicht == u"gruppe"_s ? f->tabelle->item(zeile, nummer)->text()
                                          : erste->data(ROLLE_NUMMER).toString());
    }
    for (QString& text : nummern) text = text.trimmed();
    return nummern;
  };
  const QStringList vorher = zeilen();
  if (erwartet.isEmpty()) erwartet = vorher;
  f->_sortieren_setzen(titel, ab);
  QCOMPARE(zeilen(), erwartet);
  QCOMPARE(f->meldung->text(),
           u"Sortiert nach „"_s + titel + u"“ ("_s + (ab ? u"absteigend"_s : u"aufsteigend"_s) + u")."_s);
  // "Sortierung aufheben" brings the built order back.
  f->_sortierung_aufheben();
  QCOMPARE(zeilen(), vorher);

  // A title without a key keeps the built order and still reports.
  f->_sortieren_setzen(u"Status"_s, false);
  QCOMPARE(zeilen(), vorher);
  QCOMPARE(f->meldung->text(), u"Sortiert nach „Status“ (aufsteigend)."_s);
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowSpalten)
#include "test_mainwindow_spalten.moc"

// Check marks, selection and copy in the article list: which rows and sources are meant, the
// counts for the ribbon with a group row and its opened source row, the overall check state and
// the bulk operations, the column selection and the copy as tab text with its frame.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using namespace mainwindow;
using namespace liste;

namespace {

qint64 quelle(Datenbank& db, const QString& nummer, const QString& url) {
  db.con.ausfuehren(u"INSERT INTO artikel (eigene_nummer, url, bezeichnung) VALUES (?, ?, ?)"_s,
                    {nummer, url, u"Artikel "_s + nummer});
  const qint64 id = db.con.letzte_id();
  db.con.commit();
  return id;
}

}  // namespace

class TestMainwindowAuswahl : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void haken_vor_auswahl();
  void auswahl_zeilen_einmal();
  void gruppe_und_geoeffnete_quelle();
  void gewaehlte_gruppe();
  void einzeln_zaehlen();
  void gesamtzustand_und_umschalten();
  void umkehren_und_aufheben();
  void leere_liste();
  void kopieren_data();
  void kopieren();
  void kopieren_ohne_auswahl();
  void spalte_kopieren_und_rahmen();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<Datenbank> _db;
  // Fixture sources: own number "1" with three, "2" with one, "3" with two.
  std::vector<qint64> _eins, _zwei, _drei;

  Datenbank& bestand() {
    if (!_db) _db = std::make_unique<Datenbank>();
    return *_db;
  }
  std::unique_ptr<Hauptfenster> fenster() {
    Datenbank& db = bestand();
    _eins = {quelle(db, u"1"_s, u"https://www.alpha.de/1"_s), quelle(db, u"1"_s, u"https://www.beta.de/1"_s),
             quelle(db, u"1"_s, u"https://www.gamma.de/1"_s)};
    _zwei = {quelle(db, u"2"_s, u"https://www.alpha.de/2"_s)};
    _drei = {quelle(db, u"3"_s, u"https://www.alpha.de/3"_s), quelle(db, u"3"_s, u"https://www.beta.de/3"_s)};
    _db.reset();
    return std::make_unique<Hauptfenster>(true);
  }
  static void ansicht(Hauptfenster& f, const QString& welche) {
    f.artikelliste->ansichtswahl->setCurrentIndex(f.artikelliste->ansichtswahl->findData(welche));
    QCOMPARE(f._ansicht(), welche);
  }
  static int gruppenzeile(Hauptfenster& f, const QString& schluessel) {
    for (int z = 0; z < f.tabelle->rowCount(); ++z)
      if (f.tabelle->item(z, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString() == schluessel) return z;
    return -1;
  }
  static void haken(Hauptfenster& f, int zeile, bool an = true) {
    f.tabelle->item(zeile, SPALTE_HAKEN)->setCheckState(an ? Qt::Checked : Qt::Unchecked);
  }
  static void zelle_waehlen(Hauptfenster& f, int zeile, int spalte) {
    f.tabelle->selectionModel()->select(f.tabelle->model()->index(zeile, spalte), QItemSelectionModel::Select);
  }
  // Group "1" opened: row 0 is its group row, rows 1..3 its sources, then "2" and "3".
  void gruppe_eins_offen(Hauptfenster& f) {
    f.artikelliste->_offene_gruppen.insert(f.tabelle->item(0, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString());
    f.tabelle_laden();
    QCOMPARE(f.tabelle->rowCount(), 6);
    QVERIFY(!f.tabelle->item(1, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).isValid());
  }
};

void TestMainwindowAuswahl::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowAuswahl::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
}

void TestMainwindowAuswahl::cleanup() {
  _db.reset();
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// One check mark anywhere: only checked rows count, the clicked row is ignored.
void TestMainwindowAuswahl::haken_vor_auswahl() {
  auto f = fenster();
  QCOMPARE(f->tabelle->rowCount(), 3);
  const int zwei = gruppenzeile(*f, u"2"_s), drei = gruppenzeile(*f, u"3"_s);
  zelle_waehlen(*f, drei, GRUPPE_BEZEICHNUNG);
  QCOMPARE(f->_markierte_ids(), _drei);
  haken(*f, zwei);
  QCOMPARE(f->_markierte_ids(), _zwei);
  QCOMPARE(f->_eine_auswahlzeile(), std::optional<int>(zwei));
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(1, 1));
  haken(*f, zwei, false);
  QCOMPARE(f->_markierte_ids(), _drei);
}

// Without check marks, three cells in two rows mean both rows, each once, in row order.
void TestMainwindowAuswahl::auswahl_zeilen_einmal() {
  auto f = fenster();
  const int eins = gruppenzeile(*f, u"1"_s), drei = gruppenzeile(*f, u"3"_s);
  zelle_waehlen(*f, drei, GRUPPE_BEZEICHNUNG);
  zelle_waehlen(*f, drei, GRUPPE_NUMMER);
  zelle_waehlen(*f, eins, GRUPPE_BEREICH);
  QCOMPARE(f->_ausgewaehlte_zeilen(), (std::vector<int>{eins, drei}));
  std::vector<qint64> erwartet = _eins;
  erwartet.insert(erwartet.end(), _drei.begin(), _drei.end());
  QCOMPARE(f->_markierte_ids(), erwartet);
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(2, 5));
  QCOMPARE(f->_eine_auswahlzeile(), std::nullopt);
}

// A group row and one of its opened source rows checked together are one article and its
// sources once: no source is read twice and the counts are not too high.
void TestMainwindowAuswahl::gruppe_und_geoeffnete_quelle() {
  auto f = fenster();
  gruppe_eins_offen(*f);
  haken(*f, 0);
  haken(*f, 2);
  QCOMPARE(f->_gehakte_zeilen(), (std::vector<int>{0, 2}));
  QCOMPARE(f->_markierte_ids(), _eins);
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(1, 3));
  QCOMPARE(f->_eine_auswahlzeile(), std::nullopt);
  QCOMPARE(f->_gewaehlte_gruppe(), std::nullopt);
  QCOMPARE(f->auswahllabel->text(), u"Markiert: 1 Artikel · 3 Quellen"_s);

  // Two source rows of the same group: one article, two sources; with a second group: two.
  haken(*f, 0, false);
  haken(*f, 3);
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(1, 2));
  haken(*f, gruppenzeile(*f, u"3"_s));
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(2, 4));
  std::vector<qint64> erwartet{_eins[1], _eins[2], _drei[0], _drei[1]};
  QCOMPARE(f->_markierte_ids(), erwartet);
}

void TestMainwindowAuswahl::gewaehlte_gruppe() {
  auto f = fenster();
  gruppe_eins_offen(*f);
  // Only an opened source row meant: no group.
  zelle_waehlen(*f, 2, GRUPPE_BEZEICHNUNG);
  QCOMPARE(f->_eine_auswahlzeile(), std::optional<int>(2));
  QCOMPARE(f->_gewaehlte_gruppe(), std::nullopt);
  QCOMPARE(f->_markierte_ids(), (std::vector<qint64>{_eins[1]}));
  // The group row alone: its key and all its ids.
  f->tabelle->clearSelection();
  zelle_waehlen(*f, 0, GRUPPE_SPANNE);
  const auto gruppe = f->_gewaehlte_gruppe();
  QVERIFY(gruppe);
  QCOMPARE(gruppe->first, f->tabelle->item(0, SPALTE_HAKEN)->data(ROLLE_SCHLUESSEL).toString());
  QCOMPARE(gruppe->second, _eins);
}

// Flat view: articles are distinct own numbers; never a chosen group.
void TestMainwindowAuswahl::einzeln_zaehlen() {
  auto f = fenster();
  ansicht(*f, u"einzeln"_s);
  QCOMPARE(f->tabelle->rowCount(), 6);
  std::vector<int> eins;
  for (int z = 0; z < 6; ++z)
    if (f->tabelle->item(z, SPALTE_HAKEN)->data(ROLLE_NUMMER).toString() == u"1"_s) eins.push_back(z);
  QCOMPARE(eins.size(), size_t(3));
  haken(*f, eins[0]);
  QCOMPARE(f->_gewaehlte_gruppe(), std::nullopt);
  haken(*f, eins[2]);
  QCOMPARE(f->_markierung_zaehlen(), std::make_pair(1, 2));
  QCOMPARE(f->_markierte_ids().size(), size_t(2));
  QCOMPARE(f->auswahllabel->text(), u"Markiert: 1 Artikel · 2 Quellen"_s);
}

void TestMainwindowAuswahl::gesamtzustand_und_umschalten() {
  auto f = fenster();
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Unchecked);
  haken(*f, 1);
  QCOMPARE(f->_haken_gesamtzustand(), Qt::PartiallyChecked);
  // The header box: partially checked → all checked → none, without one signal per row.
  QSignalSpy geaendert(f->tabelle, &QTableWidget::itemChanged);
  f->_alle_umschalten();
  QCOMPARE(f->_gehakte_zeilen(), (std::vector<int>{0, 1, 2}));
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Checked);
  f->_alle_umschalten();
  QVERIFY(f->_gehakte_zeilen().empty());
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Unchecked);
  QCOMPARE(geaendert.count(), 0);
  QVERIFY(!f->tabelle->signalsBlocked());
  QVERIFY(f->tabelle->updatesEnabled());
  QCOMPARE(f->auswahllabel->text(), u"Auswahl:"_s);

  // The overall state is cached; a change the list announces makes it stale.
  f->tabelle->blockSignals(true);
  haken(*f, 0);
  f->tabelle->blockSignals(false);
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Unchecked);
  haken(*f, 2);
  QCOMPARE(f->_haken_gesamtzustand(), Qt::PartiallyChecked);
  // A partially checked row counts as unchecked for the overall state and the meant rows.
  f->tabelle->item(0, SPALTE_HAKEN)->setCheckState(Qt::PartiallyChecked);
  QCOMPARE(f->_gehakte_zeilen(), (std::vector<int>{2}));
  // A rebuild gives fresh unchecked rows.
  f->tabelle_laden();
  QVERIFY(f->_gehakte_zeilen().empty());
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Unchecked);
  const QTableWidgetItem* neu = f->tabelle->item(0, SPALTE_HAKEN);
  QCOMPARE(neu->flags(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  QVERIFY(neu->text().isEmpty());
}

void TestMainwindowAuswahl::umkehren_und_aufheben() {
  auto f = fenster();
  ansicht(*f, u"einzeln"_s);
  QCOMPARE(f->tabelle->rowCount(), 6);
  haken(*f, 1);
  haken(*f, 4);
  f->tabelle->item(3, SPALTE_HAKEN)->setCheckState(Qt::PartiallyChecked);
  f->markierung_umkehren();
  QCOMPARE(f->_gehakte_zeilen(), (std::vector<int>{0, 2, 3, 5}));
  QCOMPARE(f->_haken_gesamtzustand(), Qt::PartiallyChecked);
  f->tabelle_alles_markieren();
  QCOMPARE(f->_gehakte_zeilen().size(), size_t(6));
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Checked);
  zelle_waehlen(*f, 2, SPALTE_BEZEICHNUNG);
  f->auswahl_aufheben();
  QVERIFY(f->_gehakte_zeilen().empty());
  QVERIFY(f->tabelle->selectedRanges().isEmpty());
  QVERIFY(f->_markierte_ids().empty());
  QCOMPARE(f->_haken_gesamtzustand(), Qt::Unchecked);
}

void TestMainwindowAuswahl::leere_liste() {
  _db = std::make_unique<Datenbank>();
  _db.reset();
  Hauptfenster f(true);
  QCOMPARE(f.tabelle->rowCount(), 0);
  QCOMPARE(f._haken_gesamtzustand(), Qt::Unchecked);
  f._alle_umschalten();
  QCOMPARE(f._haken_gesamtzustand(), Qt::Unchecked);
  QVERIFY(f._markierte_ids().empty());
  QCOMPARE(f._markierung_zaehlen(), std::make_pair(0, 0));
  QCOMPARE(f._eine_auswahlzeile(), std::nullopt);
}

void TestMainwindowAuswahl::kopieren_data() {
  QTest::addColumn<QList<QTableWidgetSelectionRange>>("bereiche");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("meldung");
  using B = QTableWidgetSelectionRange;
  QTest::newRow("block_2x3") << QList<B>{B(0, 1, 1, 3)} << u"a1\tb1\tc1\na2\tb2\tc2"_s
                             << u"2 Zeilen kopiert – in Excel einfügbar."_s;
  QTest::newRow("eine_zeile") << QList<B>{B(2, 2, 2, 2)} << u"b3"_s << u"1 Zeile kopiert – in Excel einfügbar."_s;
  // The check column gives an empty text; a position without an item too.
  QTest::newRow("haken_und_luecke") << QList<B>{B(0, 0, 0, 4)} << u"\ta1\tb1\tc1\t"_s
                                    << u"1 Zeile kopiert – in Excel einfügbar."_s;
  // A row covered by two ranges is copied twice, ranges in the table's order.
  QTest::newRow("zwei_bereiche") << QList<B>{B(0, 1, 1, 1), B(1, 3, 1, 3)} << u"a1\na2\nc2"_s
                                 << u"3 Zeilen kopiert – in Excel einfügbar."_s;
}

void TestMainwindowAuswahl::kopieren() {
  QFETCH(QList<QTableWidgetSelectionRange>, bereiche);
  QFETCH(QString, text);
  QFETCH(QString, meldung);
  auto f = fenster();
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  // Three rows of texts "a1".."c3" in columns 1..3; column 2 hidden, which copying ignores.
  QTableWidget* tabelle = f->tabelle;
  tabelle->setRowCount(3);
  for (int zeile = 0; zeile < 3; ++zeile) {
    f->_haken_setzen(zeile);
    for (int spalte = 1; spalte <= 4; ++spalte)
      tabelle->setItem(zeile, spalte,
                       spalte == 4 ? nullptr : new QTableWidgetItem(QChar(u'a' + spalte - 1) + QString::number(zeile + 1)));
  }
  tabelle->setColumnHidden(2, true);
  for (const QTableWidgetSelectionRange& bereich : bereiche) tabelle->setRangeSelected(bereich, true);
  QCOMPARE(tabelle->selectedRanges().size(), bereiche.size());
  f->auswahl_kopieren();
  QCOMPARE(QGuiApplication::clipboard()->text(), text);
  QCOMPARE(f->meldung->text(), meldung);
}

void TestMainwindowAuswahl::kopieren_ohne_auswahl() {
  auto f = fenster();
  QGuiApplication::clipboard()->setText(u"vorher"_s);
  f->meldung->setText(u"Bereit."_s);
  f->tabelle->clearSelection();
  f->auswahl_kopieren();
  QCOMPARE(QGuiApplication::clipboard()->text(), u"vorher"_s);
  QCOMPARE(f->meldung->text(), u"Bereit."_s);
  QVERIFY(!f->artikelliste->_kopier_rahmen);
}

// A whole column through its header: one field per row; the frame marches until the list scrolls.
void TestMainwindowAuswahl::spalte_kopieren_und_rahmen() {
  Datenbank& db = bestand();
  for (int i = 0; i < 114; ++i) quelle(db, u"n"_s + QString::number(i), u"https://www.delta.de/"_s + QString::number(i));
  auto f = fenster();
  f->resize(1400, 800);
  f->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.get()));
  ansicht(*f, u"einzeln"_s);
  QCOMPARE(f->tabelle->rowCount(), 120);
  f->spalte_markieren(SPALTE_NUMMER);
  QCOMPARE(f->meldung->text(), u"Spalte „Eigene Nr.“ markiert – mit Strg+C kopieren."_s);
  QCOMPARE(f->_ausgewaehlte_zeilen().size(), size_t(120));
  f->auswahl_kopieren();
  const QStringList zeilen = QGuiApplication::clipboard()->text().split(u'\n');
  QCOMPARE(zeilen.size(), 120);
  QVERIFY(!QGuiApplication::clipboard()->text().contains(u'\t'));
  QCOMPARE(zeilen.front(), f->tabelle->item(0, SPALTE_NUMMER)->text());
  QCOMPARE(f->meldung->text(), u"120 Zeilen kopiert – in Excel einfügbar."_s);

  // The frame lies 1 px around the copied cells that are on screen and goes on the first scroll.
  QVERIFY(f->artikelliste->_kopier_rahmen && f->artikelliste->_kopier_rahmen->isVisible());
  QCOMPARE(f->artikelliste->_kopier_rahmen->farbe(), QColor(f->farben.akzent));
  QVERIFY(f->artikelliste->_kopier_takt->isActive());
  QCOMPARE(f->artikelliste->_kopier_takt->interval(), 90);
  QVERIFY(f->artikelliste->_kopier_stopp->isActive());
  const QRect erste = f->tabelle->visualItemRect(f->tabelle->item(0, SPALTE_NUMMER));
  QCOMPARE(f->artikelliste->_kopier_rahmen->geometry().topLeft(), erste.topLeft() - QPoint(1, 1));
  QCOMPARE(f->artikelliste->_kopier_rahmen->geometry().width(), erste.width() + 2);
  f->tabelle->verticalScrollBar()->setValue(f->tabelle->verticalScrollBar()->value() + 3);
  QVERIFY(!f->artikelliste->_kopier_rahmen->isVisible());
  QVERIFY(!f->artikelliste->_kopier_takt->isActive());

  // Shown again by the next copy, hidden by a selection change.
  f->auswahl_kopieren();
  QVERIFY(f->artikelliste->_kopier_rahmen->isVisible());
  f->tabelle->clearSelection();
  QVERIFY(!f->artikelliste->_kopier_rahmen->isVisible());
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowAuswahl)
#include "test_mainwindow_auswahl.moc"

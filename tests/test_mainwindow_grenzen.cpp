// The main window's two boundaries. A command whose store fails (another connection holds a
// lock, the file is read-only) ends in a message and a running program, with nothing left
// half written; the same holds for menu actions, timers and the run's end. And data shown in
// the status line and in tooltips reads as written, never as markup.

#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "db.h"
#include "verbindung.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

const QString BELEGT = u"Die Datenbank wird gerade von einem anderen Programm benutzt."_s;
const QString SCHREIBGESCHUETZT = u"Die Datenbank lässt sich nicht beschreiben"_s;

qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& url, const QString& profil = u"Standard"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Artikel "_s + nummer;
  angaben.url = url;
  angaben.browserprofil = profil;
  angaben.felder = Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt}};
  return db.artikel_anlegen(angaben);
}

int zeile_von(Hauptfenster& f, qint64 id) {
  for (int z = 0; z < f.tabelle->rowCount(); ++z)
    if (const QTableWidgetItem* e = f.tabelle->item(z, 0); e && e->data(liste::ROLLE_ID).toLongLong() == id) return z;
  return -1;
}

void haken(Hauptfenster& f, qint64 id) {
  const int z = zeile_von(f, id);
  QVERIFY2(z >= 0, "Zeile der Quelle fehlt");
  f.tabelle->item(z, 0)->setCheckState(Qt::Checked);
}

// What a tooltip shows: Qt reads it as rich text when it guesses markup.
QString sichtbar(const QString& tipp) {
  if (!Qt::mightBeRichText(tipp)) return tipp;
  QTextDocument dokument;
  dokument.setHtml(tipp);
  return dokument.toPlainText();
}

// How a store fails under a command: another connection holds the write lock, another
// connection reads (so the commit cannot take the file), or the file opens read-only.
enum class Sperre { schreiben, nur_lesen };

}  // namespace

Q_DECLARE_METATYPE(Sperre)

namespace {

// Makes the main window's store fail as `art` says until it goes out of scope.
class Stoerung {
 public:
  Stoerung(Datenbank& db, Sperre art) : _db(db), _art(art) {
    _db.con.wartezeit_setzen(30);
    if (art == Sperre::nur_lesen) {
      _db.con.schliessen();
      _db.con.oeffnen_nur_lesen(_db.pfad);
      return;
    }
    _zweite.oeffnen(_db.pfad);
    // Holds the write lock until rolled back (in write-ahead mode a reader blocks nobody).
    _zweite.ausfuehren(u"UPDATE artikel SET notiz = notiz"_s);
  }
  ~Stoerung() { aufheben(); }

  void aufheben() {
    if (_aufgehoben) return;
    _aufgehoben = true;
    if (_art == Sperre::nur_lesen) {
      _db.con.schliessen();
      _db.con.oeffnen(_db.pfad);
    } else {
      _zweite.rollback();
      _zweite.schliessen();
    }
  }

 private:
  Datenbank& _db;
  Sperre _art;
  Verbindung _zweite;
  bool _aufgehoben = false;
};

}  // namespace

class TestMainwindowGrenzen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void befehl_scheitert_am_speicher_data();
  void befehl_scheitert_am_speicher();
  void menue_und_zeitgeber_scheitern_am_speicher();
  void laufende_scheitert_am_speicher();
  void adresse_als_text();
  void zeitplan_als_text();
  void zuruecknehmen_tipp_als_text_data();
  void zuruecknehmen_tipp_als_text();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::vector<QUrl> _geoeffnet;

  // Two sources in a fresh store; the fixture store is closed before the window opens.
  std::pair<qint64, qint64> zwei_quellen() {
    Datenbank db;
    return {quelle_anlegen(db, u"100"_s, u"https://www.laden.test/p/1"_s),
            quelle_anlegen(db, u"200"_s, u"https://www.laden.test/p/2"_s)};
  }
  static std::unique_ptr<Hauptfenster> fenster(bool still = false) {
    auto f = std::make_unique<Hauptfenster>(still);
    f->artikelliste->ansichtswahl->setCurrentIndex(f->artikelliste->ansichtswahl->findData(u"einzeln"_s));
    return f;
  }
  // Markup for a picture far taller than a line: loaded, it would stretch a label.
  QString bild_markup() const {
    const QString bild = _ordner->tmp() + u"/hoch.png"_s;
    if (!QFile::exists(bild)) {
      QImage hoch(8, 300, QImage::Format_RGB32);
      hoch.fill(Qt::red);
      hoch.save(bild);
    }
    return u"<img src=\""_s + QUrl::fromLocalFile(bild).toString() + u"\">"_s;
  }
  static bool einzeilig(const QLabel& etikett) {
    return etikett.sizeHint().height() < 3 * etikett.fontMetrics().height();
  }
  QString letzte_meldung() const {
    return _antworter->anfragen().isEmpty() ? QString() : _antworter->anfragen().back().text;
  }
};

void TestMainwindowGrenzen::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowGrenzen::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  _geoeffnet.clear();
  desktop::_oeffner_setzen([this](const QUrl& url) {
    _geoeffnet.push_back(url);
    return true;
  });
}

void TestMainwindowGrenzen::cleanup() {
  desktop::_oeffner_setzen({});
  programm::anbieter_url_setzen({});
  _antworter.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- a failing store under a command --------------------------------------------------------

void TestMainwindowGrenzen::befehl_scheitert_am_speicher_data() {
  QTest::addColumn<Sperre>("art");
  QTest::addColumn<QString>("grund");
  QTest::newRow("andere_verbindung_schreibt") << Sperre::schreiben << BELEGT;
  QTest::newRow("schreibgeschuetzt") << Sperre::nur_lesen << SCHREIBGESCHUETZT;
}

void TestMainwindowGrenzen::befehl_scheitert_am_speicher() {
  QFETCH(Sperre, art);
  QFETCH(QString, grund);
  const auto [erste, zweite] = zwei_quellen();
  auto f = fenster();
  haken(*f, erste);

  {
    Stoerung stoerung(*f->db, art);
    _antworter->knopf(QMessageBox::Yes, Art::frage, u"Löschen"_s).knopf(QMessageBox::Ok, Art::kritisch);
    f->btn_loeschen->click();
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY2(letzte_meldung().startsWith(u"Der Befehl ließ sich nicht ausführen: "_s + grund),
             qPrintable(letzte_meldung()));
    QVERIFY(letzte_meldung().contains(u"Meldung der Datenbank: "_s));
    QVERIFY(f->meldung->text().startsWith(u"Der Befehl ließ sich nicht ausführen"_s));
    QVERIFY(!f->db->con.in_transaktion());
  }

  // Nothing was deleted, and the store works as before.
  QCOMPARE(f->db->anzahl_artikel(), qint64(2));
  f->db->einstellung_setzen(u"listen_zoom"_s, u"110"_s);  // a later commit carries nothing along
  QCOMPARE(Datenbank().anzahl_artikel(), qint64(2));
  f->tabelle_laden();
  haken(*f, erste);
  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Löschen"_s);
  f->btn_loeschen->click();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(f->meldung->text(), u"1 Artikel gelöscht."_s);
  QVERIFY(!f->db->artikel(erste));
  QVERIFY(f->db->artikel(zweite));
}

void TestMainwindowGrenzen::menue_und_zeitgeber_scheitern_am_speicher() {
  const auto [erste, zweite] = zwei_quellen();
  Q_UNUSED(zweite);
  // Silent: the messages go to standard output, never into a box.
  auto f = fenster(true);
  haken(*f, erste);
  Stoerung stoerung(*f->db, Sperre::schreiben);

  // The row menu's "Löschen …" asks first, then fails in the store.
  _antworter->knopf(QMessageBox::Yes, Art::frage, u"Löschen"_s);
  std::unique_ptr<QMenu> menue(f->_menue_bauen(f->_eintraege_artikel()));
  QAction* loeschen = nullptr;
  for (QAction* aktion : menue->actions())
    if (aktion->text() == u"Löschen …"_s) loeschen = aktion;
  QVERIFY(loeschen);
  loeschen->trigger();
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_antworter->anfragen().size(), 1);
  QVERIFY2(f->meldung->text().contains(BELEGT), qPrintable(f->meldung->text()));

  // The zoom is saved by a timer once the slider rests; the timer's write fails the same way.
  f->meldung->setText(u"Bereit."_s);
  f->artikelliste->listenzoom->setValue(130);
  QTRY_VERIFY(f->meldung->text().contains(BELEGT));
  QCOMPARE(_antworter->anfragen().size(), 1);

  stoerung.aufheben();
  QCOMPARE(f->db->anzahl_artikel(), qint64(2));
  QCOMPARE(f->db->einstellung(u"listen_zoom"_s, u"100"_s), u"100"_s);
}

void TestMainwindowGrenzen::laufende_scheitert_am_speicher() {
  TestServer server;
  server.route(u"/haengt"_s, TestServer::Antwort(200, {}, {}, 0, true));
  {
    Datenbank db;
    quelle_anlegen(db, u"HG-1"_s, server.adresse(u"laden.test"_s, u"/haengt"_s));
  }
  auto f = fenster();
  // An automatic run stamps its end in the store: with the store locked that write fails.
  f->abfragen(true, true);
  QVERIFY(f->lauf);
  {
    Stoerung stoerung(*f->db, Sperre::schreiben);
    _antworter->knopf(QMessageBox::Ok, Art::kritisch);
    f->abfrage_abbrechen();
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY2(letzte_meldung().contains(BELEGT), qPrintable(letzte_meldung()));
  }
  QVERIFY(!f->lauf);
  QVERIFY(f->btn_alle->isEnabled());
  QVERIFY(!f->db->con.in_transaktion());
}

// ---- data shown as text -----------------------------------------------------------------------

void TestMainwindowGrenzen::adresse_als_text() {
  const QString adresse = u"ftp://x.test/"_s + bild_markup();
  qint64 id = 0;
  {
    Datenbank db;
    id = quelle_anlegen(db, u"100"_s, adresse);
  }
  auto f = fenster();
  const int zeile = zeile_von(*f, id);
  QVERIFY(zeile >= 0);

  const QString tipp =
      f->tabelle->model()->index(zeile, liste::SPALTE_ADRESSE).data(Qt::ToolTipRole).toString();
  QCOMPARE(sichtbar(tipp), adresse);

  haken(*f, id);
  f->artikelseite_oeffnen();
  QVERIFY(_geoeffnet.empty());
  QVERIFY(f->meldung->text().endsWith(adresse));
  QVERIFY2(einzeilig(*f->meldung), qPrintable(QString::number(f->meldung->sizeHint().height())));
}

void TestMainwindowGrenzen::zeitplan_als_text() {
  const QString zeit = bild_markup();
  {
    Datenbank db;
    db.einstellung_setzen(u"zeitplan_aktiv"_s, u"1"_s);
    db.einstellung_setzen(u"zeitplan_modus"_s, u"taeglich"_s);
    db.einstellung_setzen(u"zeitplan_uhrzeit"_s, zeit);
  }
  auto f = fenster();
  QVERIFY(f->zeitplananzeige->text().contains(zeit));
  QVERIFY2(einzeilig(*f->zeitplananzeige), qPrintable(QString::number(f->zeitplananzeige->sizeHint().height())));
}

void TestMainwindowGrenzen::zuruecknehmen_tipp_als_text_data() {
  QTest::addColumn<QString>("befehl");
  QTest::addColumn<QString>("beschreibung");
  const QString markup = u"<img src=\"file:///x/bild.png\">"_s;
  // The own number goes into the step of a source edited in the editor.
  QTest::newRow("nummer") << u"bearbeiten"_s << u"Quelle "_s + markup + u" geändert"_s;
  QTest::newRow("profil") << u"profil"_s << u"Profil „"_s + markup + u"“ für 1 Artikel gesetzt"_s;
}

void TestMainwindowGrenzen::zuruecknehmen_tipp_als_text() {
  QFETCH(QString, befehl);
  QFETCH(QString, beschreibung);
  const QString markup = u"<img src=\"file:///x/bild.png\">"_s;
  qint64 id = 0;
  {
    Datenbank db;
    id = quelle_anlegen(db, befehl == u"bearbeiten"_s ? markup : u"100"_s, u"https://www.laden.test/p/1"_s);
    QVERIFY(db.profil_anlegen(markup).first);
  }
  auto f = fenster();
  haken(*f, id);
  if (befehl == u"bearbeiten"_s) {
    f->_dialog_tuer = [](QDialog&) { return int(QDialog::Accepted); };
    f->artikel_bearbeiten();
  } else {
    _antworter->text(markup, Art::auswahl);
    f->profil_zuweisen();
    QVERIFY(_antworter->alles_beantwortet());
    QVERIFY(f->meldung->text().contains(markup));
  }
  QCOMPARE(sichtbar(f->btn_zurueck->toolTip()), u"Zurücknehmen: "_s + beschreibung + u" (Strg+Z)"_s);
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowGrenzen)

#include "test_mainwindow_grenzen.moc"

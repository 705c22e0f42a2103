// The main window's handling of one source's run result: the plausibility check against the
// last price and its references, the confirmation of a refused jump by the next run, healing
// of fallbacks, the source's price and status, automatic tiers, quick mode, evidence, the
// product image address and the run's bookkeeping.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "bilder.h"
#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "mainwindow.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"

Q_DECLARE_METATYPE(Wert)

using namespace Qt::StringLiterals;

namespace {

const QString PRUEFEN = u"prüfen"_s;
const QString ALTES_BILD = u"https://127.0.0.1:9/alt.jpg"_s;

Feld feld(const QString& name, const QString& selektor, bool ist_preis, const QStringList& alt = {}) {
  return Feld{name, selektor, alt.isEmpty() ? std::nullopt : std::optional<QStringList>(alt), ist_preis, std::nullopt};
}

qint64 quelle(Datenbank& db, const Feldsatz& felder, const QString& nummer = u"A-1"_s) {
  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = u"Kaffee 500 g"_s;
  angaben.url = u"https://laden.test/p/"_s + nummer;
  angaben.felder = felder;
  angaben.bild_url = ALTES_BILD;
  return db.artikel_anlegen(angaben);
}

qint64 feld_id(Datenbank& db, qint64 artikel_id, const QString& name) {
  for (const Zeile& zeile : db.felder(artikel_id))
    if (zeile.text(u"name"_s) == name) return zeile.ganz(u"id"_s).value_or(0);
  return 0;
}

Zeile feldzeile(Datenbank& db, qint64 artikel_id, const QString& name) {
  for (const Zeile& zeile : db.felder(artikel_id))
    if (zeile.text(u"name"_s) == name) return zeile;
  return Zeile();
}

// Columns written directly, as an earlier run left them; names come from this file only.
void spalten(Datenbank& db, const QString& tabelle, qint64 id, const std::map<QString, Wert>& werte) {
  for (const auto& [name, wert] : werte)
    db.con.ausfuehren(u"UPDATE "_s + tabelle + u" SET "_s + name + u" = ? WHERE id = ?"_s, {wert, id});
  db.con.commit();
}

// A field read "ok" with the price 10.00 by an earlier run, its source likewise.
void zuletzt_zehn(Datenbank& db, qint64 artikel_id, qint64 preisfeld) {
  spalten(db, u"feld"_s, preisfeld,
          {{u"letzter_wert"_s, u"10,00 €"_s}, {u"letzte_zahl"_s, 10.0}, {u"letzter_status"_s, u"ok"_s}});
  spalten(db, u"artikel"_s, artikel_id,
          {{u"letzter_preis"_s, 10.0}, {u"letzte_waehrung"_s, u"EUR"_s}, {u"letzter_status"_s, u"ok"_s}});
}

Feldergebnis eintrag(qint64 feld, const QString& wert, std::optional<double> zahl, const QString& status = u"ok"_s,
                     const QString& ausweichweg = {}) {
  Feldergebnis e;
  e.feld_id = feld;
  e.wert = wert;
  e.zahl = zahl;
  if (zahl) e.waehrung = u"EUR"_s;
  e.status = status;
  e.ausweichweg = ausweichweg;
  return e;
}

std::optional<Zeile> neuester_verlauf(Datenbank& db, qint64 artikel_id) {
  const std::vector<Zeile> zeilen = db.verlauf(artikel_id, 1);
  if (zeilen.empty()) return std::nullopt;
  return zeilen.front();
}

// The history row's values map as "name=text" lines.
QStringList verlaufswerte(const Zeile& zeile) {
  QStringList aus;
  const auto json = jsontext::lesen(zeile.text(u"werte_json"_s));
  if (json && json->is_object())
    for (const auto& [name, wert] : json->items())
      aus << texte::aus_utf8(name) + u"="_s + texte::aus_utf8(wert.get<std::string>());
  return aus;
}

QByteArray bildbytes(const char* format) {
  QImage bild(40, 30, QImage::Format_RGB32);
  bild.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer puffer(&bytes);
  puffer.open(QIODevice::WriteOnly);
  bild.save(&puffer, format);
  return bytes;
}

// An answer held back until the test lets it go; at the latest after 15 s, so that the
// server's threads can always be joined.
struct Schranke {
  std::mutex sperre;
  std::condition_variable signal;
  bool offen = false;
  void oeffnen() {
    {
      const std::lock_guard<std::mutex> halt(sperre);
      offen = true;
    }
    signal.notify_all();
  }
  void warten() {
    std::unique_lock<std::mutex> halt(sperre);
    signal.wait_for(halt, std::chrono::seconds(15), [this] { return offen; });
  }
};

// Opens the gate when the test ends, before the server it belongs to is torn down.
struct Oeffner {
  std::shared_ptr<Schranke> schranke;
  ~Oeffner() { schranke->oeffnen(); }
};

// A PNG image at /bild.png that is sent only once the gate opens.
std::shared_ptr<Schranke> langsames_bild(TestServer& server) {
  auto schranke = std::make_shared<Schranke>();
  const QByteArray png = bildbytes("PNG");
  server.route(u"/bild.png"_s, [schranke, png](const TestServer::Anfrage&) {
    schranke->warten();
    return TestServer::Antwort(200, {{u"Content-Type"_s, u"image/png"_s}}, png);
  });
  return schranke;
}

QString lange_adresse(int laenge) {
  const QString anfang = u"https://127.0.0.1:9/"_s;
  return anfang + QString(laenge - anfang.size() - 4, u'x') + u".jpg"_s;
}

}  // namespace

class TestMainwindowErgebnis : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void plausibilitaet_data();
  void plausibilitaet();
  void zwei_preisfelder();
  void heilen_data();
  void heilen();
  void lauf_haelt_sich_an_die_markierte_stelle_data();
  void lauf_haelt_sich_an_die_markierte_stelle();
  void naechster_lauf_bestaetigt_data();
  void naechster_lauf_bestaetigt();
  void quellstatus_data();
  void quellstatus();
  void staffeln_data();
  void staffeln();
  void schnellmodus();
  void preisbeleg();
  void preisbeleg_fehler_ohne_folgen();
  void bildadressen_data();
  void bildadressen();
  void bild_laden();
  void bild_nur_wenn_noch_gewollt_data();
  void bild_nur_wenn_noch_gewollt();
  void lauf_wartet_nicht_auf_bilder();
  void nur_dieser_lauf();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::unique_ptr<TestServer> _server;
};

void TestMainwindowErgebnis::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  _server = std::make_unique<TestServer>();
  QVERIFY(_server->datei(u"/nachgeladen"_s, u"lauf/nachgeladen.html"_s, u"text/html; charset=utf-8"_s));
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestMainwindowErgebnis::init() {
  QVERIFY(TestDatenordner::store_entfernen());
  bilder::platz_freigeben();
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);  // nothing listens; no request leaves the machine
}

void TestMainwindowErgebnis::cleanup() {
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- plausibility --------------------------------------------------------------------------

void TestMainwindowErgebnis::plausibilitaet_data() {
  QTest::addColumn<Wert>("letzte");          // the field's last number
  QTest::addColumn<Wert>("vorherige");       // the field's previous number
  QTest::addColumn<Wert>("frueherer");       // the source's earlier price
  QTest::addColumn<QString>("staffelpreis");
  QTest::addColumn<QString>("aktiv");
  QTest::addColumn<QString>("schwelle");
  QTest::addColumn<double>("neu");
  QTest::addColumn<QString>("hinweis");      // empty: taken over

  const Wert n;
  QTest::newRow("genau an der schwelle") << Wert(10.0) << n << n << QString() << u"1"_s << u"30"_s << 13.0 << QString();
  QTest::newRow("genau an der schwelle, krumm") << Wert(0.7) << n << n << QString() << u"1"_s << u"30"_s << 0.91
                                               << QString();
  QTest::newRow("knapp darueber") << Wert(10.0) << n << n << QString() << u"1"_s << u"30"_s << 13.01
                                  << u"Preis: 10,00 → 13,01 (30 %)"_s;
  QTest::newRow("abwaerts") << Wert(10.0) << n << n << QString() << u"1"_s << u"30"_s << 6.5
                            << u"Preis: 10,00 → 6,50 (35 %)"_s;
  QTest::newRow("vorherige zahl bestaetigt") << Wert(10.0) << Wert(14.02) << n << QString() << u"1"_s << u"30"_s
                                             << 14.0 << QString();
  QTest::newRow("vorherige zahl genau halbes prozent") << Wert(10.0) << Wert(14.0) << n << QString() << u"1"_s
                                                      << u"30"_s << 14.07 << QString();
  QTest::newRow("vorherige zahl zu weit") << Wert(10.0) << Wert(14.08) << n << QString() << u"1"_s << u"30"_s << 14.0
                                          << u"Preis: 10,00 → 14,00 (40 %)"_s;
  QTest::newRow("frueherer preis bestaetigt") << Wert(10.0) << n << Wert(13.95) << QString() << u"1"_s << u"30"_s
                                              << 14.0 << QString();
  QTest::newRow("staffel bestaetigt") << Wert(10.0) << n << n << u"10,00 € | 4,00 €"_s << u"1"_s << u"30"_s << 4.0
                                      << QString();
  QTest::newRow("pruefung aus") << Wert(10.0) << n << n << QString() << u"0"_s << u"30"_s << 25.0 << QString();
  QTest::newRow("schwelle null") << Wert(10.0) << n << n << QString() << u"1"_s << u"0"_s << 25.0 << QString();
  QTest::newRow("schwelle keine zahl") << Wert(10.0) << n << n << QString() << u"1"_s << u"viel"_s << 13.01
                                       << u"Preis: 10,00 → 13,01 (30 %)"_s;
  QTest::newRow("schwelle fuenfzig") << Wert(10.0) << n << n << QString() << u"1"_s << u"50"_s << 14.9 << QString();
  QTest::newRow("letzte zahl leer") << n << n << n << QString() << u"1"_s << u"30"_s << 99.0 << QString();
  QTest::newRow("letzte zahl null") << Wert(0.0) << n << n << QString() << u"1"_s << u"30"_s << 99.0 << QString();
}

// A taken-over price replaces value, number and the source's price; a refused one keeps
// them, marks field and source "prüfen" and writes a history row without price.
void TestMainwindowErgebnis::plausibilitaet() {
  QFETCH(Wert, letzte);
  QFETCH(Wert, vorherige);
  QFETCH(Wert, frueherer);
  QFETCH(QString, staffelpreis);
  QFETCH(QString, aktiv);
  QFETCH(QString, schwelle);
  QFETCH(double, neu);
  QFETCH(QString, hinweis);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  zuletzt_zehn(db, id, preis);
  spalten(db, u"feld"_s, preis, {{u"letzte_zahl"_s, letzte}, {u"vorherige_zahl"_s, vorherige}});
  spalten(db, u"artikel"_s, id, {{u"vorheriger_preis"_s, frueherer}});
  db.einstellung_setzen(u"pruefung_aktiv"_s, aktiv);
  db.einstellung_setzen(u"pruefschwelle"_s, schwelle);

  std::optional<Zusatzeintrag> zusatz;
  if (!staffelpreis.isEmpty()) zusatz = Zusatzeintrag{{}, {}, {}, staffelpreis, u"1 | 10"_s};
  const QString text = price_parse::format_de(neu) + u" €"_s;
  f._ergebnis(id, {eintrag(preis, text, neu)}, zusatz);

  const Zeile fz = feldzeile(db, id, u"Preis"_s);
  const Quelle q = *db.artikel(id);
  const Zeile v = *neuester_verlauf(db, id);
  QCOMPARE(f._lauf_bearbeitet_ids, std::set<qint64>{id});
  QVERIFY(f._lauf_problem_ids.empty());
  if (hinweis.isEmpty()) {
    QCOMPARE(fz.text(u"letzter_status"_s), u"ok"_s);
    QCOMPARE(fz.zahl(u"letzte_zahl"_s), std::optional<double>(neu));
    QCOMPARE(fz.text(u"letzter_wert"_s), text);
    QCOMPARE(q.text(u"letzter_status"_s), u"ok"_s);
    QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(neu));
    QCOMPARE(v.zahl(u"preis"_s), std::optional<double>(neu));
    QCOMPARE(f._lauf_erfolgreich_ids, std::set<qint64>{id});
    QCOMPARE(f._lauf_geaendert_ids, std::set<qint64>{id});
    QVERIFY(f._lauf_auffaellig_ids.empty());
    QVERIFY(f._pruefliste.empty());
  } else {
    QCOMPARE(fz.text(u"letzter_status"_s), PRUEFEN);
    QCOMPARE(fz.wert(u"letzte_zahl"_s), letzte);
    QCOMPARE(fz.text(u"letzter_wert"_s), u"10,00 €"_s);
    QCOMPARE(q.text(u"letzter_status"_s), PRUEFEN);
    QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(10.0));
    QVERIFY(v.ist_null(u"preis"_s));
    QCOMPARE(v.text(u"status"_s), PRUEFEN);
    // The text read stays in the history values, so the next run can confirm it.
    QVERIFY(verlaufswerte(v).contains(u"Preis="_s + text));
    QVERIFY(f._lauf_erfolgreich_ids.empty());
    QVERIFY(f._lauf_geaendert_ids.empty());
    QCOMPARE(f._lauf_auffaellig_ids, std::set<qint64>{id});
    QCOMPARE(f._pruefliste.size(), size_t(1));
    QCOMPARE(f._pruefliste.front().first, id);
    QCOMPARE(f._pruefliste.front().second, hinweis);
  }
}

// The first price field refused, the second taken: the source takes the second one's price
// with status "ok" and is still listed as conspicuous.
void TestMainwindowErgebnis::zwei_preisfelder() {
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true), feld(u"Aktionspreis"_s, u".aktion"_s, true)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  const qint64 aktion = feld_id(db, id, u"Aktionspreis"_s);
  zuletzt_zehn(db, id, preis);
  spalten(db, u"feld"_s, aktion, {{u"letzte_zahl"_s, 9.0}, {u"letzter_status"_s, u"ok"_s}});

  f._ergebnis(id, {eintrag(preis, u"20,00 €"_s, 20.0), eintrag(aktion, u"9,50 €"_s, 9.5)}, std::nullopt);

  const Quelle q = *db.artikel(id);
  QCOMPARE(q.text(u"letzter_status"_s), u"ok"_s);
  QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(9.5));
  QCOMPARE(q.text(u"letzter_rohtext"_s), u"9,50 €"_s);
  QCOMPARE(feldzeile(db, id, u"Preis"_s).text(u"letzter_status"_s), PRUEFEN);
  QCOMPARE(f._lauf_erfolgreich_ids, std::set<qint64>{id});
  QCOMPARE(f._lauf_auffaellig_ids, std::set<qint64>{id});
  QCOMPARE(f._pruefliste.size(), size_t(1));
  QCOMPARE(f._pruefliste.front().second, u"Preis: 10,00 → 20,00 (100 %)"_s);
}

// ---- healing -------------------------------------------------------------------------------

void TestMainwindowErgebnis::heilen_data() {
  QTest::addColumn<double>("neu");
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("geheilt");

  QTest::newRow("angenommen") << 10.2 << u"ok"_s << true;
  QTest::newRow("sprung verworfen") << 5.49 << u"ok"_s << false;
  QTest::newRow("sprung bestaetigt durch staffel") << 4.0 << u"ok"_s << true;
  QTest::newRow("nicht bestaetigt") << 10.2 << runner::NICHT_BESTAETIGT << false;
}

// A fallback becomes the main way only when its value was finally taken over; each healing
// counts once, for a price field and a plain field alike.
void TestMainwindowErgebnis::heilen() {
  QFETCH(double, neu);
  QFETCH(QString, status);
  QFETCH(bool, geheilt);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true, {u".grund"_s, u".neu"_s}),
                                feld(u"Marke"_s, u".marke"_s, false, {u".hersteller"_s})});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  const qint64 marke = feld_id(db, id, u"Marke"_s);
  zuletzt_zehn(db, id, preis);

  const std::optional<double> zahl = status == u"ok"_s ? std::optional<double>(neu) : std::nullopt;
  const Zusatzeintrag zusatz{{}, {}, {}, u"10,00 € | 4,00 €"_s, u"1 | 10"_s};
  f._ergebnis(id, {eintrag(preis, price_parse::format_de(neu) + u" €"_s, zahl, status, u".neu"_s),
                   eintrag(marke, u"Röstwerk"_s, std::nullopt, u"ok"_s, u".hersteller"_s)},
              zusatz);

  const Zeile p = feldzeile(db, id, u"Preis"_s);
  if (geheilt) {
    QCOMPARE(p.text(u"selektor"_s), u".neu"_s);
    QCOMPARE(p.text(u"selektor_alt"_s), u"[\".preis\",\".grund\"]"_s);
  } else {
    QCOMPARE(p.text(u"selektor"_s), u".preis"_s);
    QCOMPARE(p.text(u"selektor_alt"_s), u"[\".grund\",\".neu\"]"_s);
  }
  QCOMPARE(feldzeile(db, id, u"Marke"_s).text(u"selektor"_s), u".hersteller"_s);
  QCOMPARE(f._ausweichwege, geheilt ? 2 : 1);
}

// The shop's page first shows "Preis wird geladen …" at the marked #preis and puts 8,49 € there
// a little later; "Statt 9,49 €" stands crossed out nearby, and the picker of an earlier version
// stored the bare fallback "p > span", which hits both.
void TestMainwindowErgebnis::lauf_haelt_sich_an_die_markierte_stelle_data() {
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<QString>("pfad");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QStringList>("ersatz");
  QTest::addColumn<QString>("quellstatus");
  QTest::addColumn<QString>("feldstatus");
  QTest::addColumn<double>("preis");
  QTest::addColumn<QString>("e_selektor");  // afterwards
  QTest::addColumn<QString>("e_ersatz");

  const QStringList breit{u"p > span"_s};
  const QString breit_json = u"[\"p > span\"]"_s;
  for (const bool schnell : {false, true}) {
    const char* art = schnell ? " schnell" : "";
    QTest::newRow(qPrintable(u"preis kommt spaeter"_s + QString::fromLatin1(art)))
        << schnell << u"/nachgeladen?fuellen=300"_s << u"#preis"_s << breit << u"ok"_s << u"ok"_s << 8.49 << u"#preis"_s
        << breit_json;
    // Quick mode writes nothing for a source without a new price.
    QTest::newRow(qPrintable(u"preis kommt nie"_s + QString::fromLatin1(art)))
        << schnell << u"/nachgeladen"_s << u"#preis"_s << breit << (schnell ? u"ok"_s : runner::KEIN_PREIS)
        << (schnell ? u"ok"_s : runner::KEIN_PREIS) << 8.29 << u"#preis"_s << breit_json;
    QTest::newRow(qPrintable(u"markierte stelle weg"_s + QString::fromLatin1(art)))
        << schnell << u"/nachgeladen?fuellen=0"_s << u"#altpreis"_s << QStringList{u"#preis"_s} << u"ok"_s << u"ok"_s
        << 8.49 << u"#preis"_s << u"[\"#altpreis\"]"_s;
  }
}

// A full or quick run through the main window: the crossed-out price is never taken, and the
// marked spot is replaced only when it is gone from the page.
void TestMainwindowErgebnis::lauf_haelt_sich_an_die_markierte_stelle() {
  QFETCH(bool, schnell);
  QFETCH(QString, pfad);
  QFETCH(QString, selektor);
  QFETCH(QStringList, ersatz);
  QFETCH(QString, quellstatus);
  QFETCH(QString, feldstatus);
  QFETCH(double, preis);
  QFETCH(QString, e_selektor);
  QFETCH(QString, e_ersatz);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  for (const auto& [schluessel, wert] : {std::pair{u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"1500"_s},
                                         {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"5"_s}})
    db.einstellung_setzen(schluessel, wert);
  Quellangaben angaben;
  angaben.eigene_nummer = u"KC-500"_s;
  angaben.bezeichnung = u"Kaffee Crema 500 g"_s;
  angaben.url = _server->adresse(u"laden.test"_s, pfad);
  angaben.felder = {feld(u"Preis"_s, selektor, true, ersatz)};
  const qint64 id = db.artikel_anlegen(angaben);
  const qint64 preisfeld = feld_id(db, id, u"Preis"_s);
  spalten(db, u"feld"_s, preisfeld,
          {{u"letzter_wert"_s, u"8,29 €"_s}, {u"letzte_zahl"_s, 8.29}, {u"letzter_status"_s, u"ok"_s}});
  spalten(db, u"artikel"_s, id, {{u"letzter_preis"_s, 8.29}, {u"letzter_status"_s, u"ok"_s}});
  // The image is a known gap, so the price alone decides how long the run waits.
  db.feldwert_speichern(feld_id(db, id, db::PRODUKTBILD_NAME), std::nullopt, std::nullopt, runner::NICHT_GEFUNDEN);
  db.con.commit();

  f.abfragen(false, false, std::vector<qint64>{id}, schnell);
  QVERIFY(f.lauf);
  QTRY_VERIFY_WITH_TIMEOUT(!f.lauf, 20000);

  const Quelle q = *db.artikel(id);
  const Zeile fz = feldzeile(db, id, u"Preis"_s);
  QCOMPARE(q.text(u"letzter_status"_s), quellstatus);
  QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(preis));
  QCOMPARE(fz.text(u"letzter_status"_s), feldstatus);
  QCOMPARE(fz.zahl(u"letzte_zahl"_s), std::optional<double>(preis));
  QCOMPARE(fz.text(u"selektor"_s), e_selektor);
  QCOMPARE(fz.text(u"selektor_alt"_s), e_ersatz);
  QCOMPARE(f._ausweichwege, e_selektor == selektor ? 0 : 1);
  QCOMPARE(f._lauf_problem_ids.count(id) == 1, preis == 8.29);
}

// ---- a refused jump confirmed by the next run ------------------------------------------------

void TestMainwindowErgebnis::naechster_lauf_bestaetigt_data() {
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("text1");
  QTest::addColumn<double>("zahl1");
  QTest::addColumn<QString>("text2");
  QTest::addColumn<double>("zahl2");
  QTest::addColumn<bool>("status_zurueckgesetzt");  // the field's status is no longer "prüfen"
  QTest::addColumn<bool>("angenommen");

  QTest::newRow("gleich") << u".preis"_s << u"14,00 €"_s << 14.0 << u"14,00 €"_s << 14.0 << false << true;
  QTest::newRow("innerhalb halbes prozent") << u".preis"_s << u"14,00 €"_s << 14.0 << u"14,07 €"_s << 14.07 << false
                                            << true;
  QTest::newRow("ausserhalb") << u".preis"_s << u"14,00 €"_s << 14.0 << u"14,08 €"_s << 14.08 << false << false;
  QTest::newRow("daten mit punkt") << u"@price"_s << u"1.299"_s << 1.299 << u"1.30"_s << 1.30 << false << true;
  QTest::newRow("status nicht mehr pruefen") << u".preis"_s << u"14,00 €"_s << 14.0 << u"14,00 €"_s << 14.0 << true
                                             << false;
}

// A real price change above the threshold is refused once and taken over when the following
// run reads it again.
void TestMainwindowErgebnis::naechster_lauf_bestaetigt() {
  QFETCH(QString, selektor);
  QFETCH(QString, text1);
  QFETCH(double, zahl1);
  QFETCH(QString, text2);
  QFETCH(double, zahl2);
  QFETCH(bool, status_zurueckgesetzt);
  QFETCH(bool, angenommen);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, selektor, true)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  zuletzt_zehn(db, id, preis);

  f._ergebnis(id, {eintrag(preis, text1, zahl1)}, std::nullopt);
  QCOMPARE(feldzeile(db, id, u"Preis"_s).text(u"letzter_status"_s), PRUEFEN);
  if (status_zurueckgesetzt) spalten(db, u"feld"_s, preis, {{u"letzter_status"_s, u"ok"_s}});

  f._pruefliste.clear();
  f._lauf_auffaellig_ids.clear();
  f._ergebnis(id, {eintrag(preis, text2, zahl2)}, std::nullopt);

  const Zeile fz = feldzeile(db, id, u"Preis"_s);
  const Quelle q = *db.artikel(id);
  if (angenommen) {
    QCOMPARE(fz.text(u"letzter_status"_s), u"ok"_s);
    QCOMPARE(fz.zahl(u"letzte_zahl"_s), std::optional<double>(zahl2));
    QCOMPARE(q.text(u"letzter_status"_s), u"ok"_s);
    QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(zahl2));
    QVERIFY(f._pruefliste.empty());
  } else {
    QCOMPARE(fz.text(u"letzter_status"_s), PRUEFEN);
    QCOMPARE(fz.zahl(u"letzte_zahl"_s), std::optional<double>(10.0));
    QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(10.0));
    QCOMPARE(f._lauf_auffaellig_ids, std::set<qint64>{id});
  }
}

// ---- the source's status -------------------------------------------------------------------

void TestMainwindowErgebnis::quellstatus_data() {
  QTest::addColumn<bool>("mit_preisfeld");
  QTest::addColumn<QString>("preisstatus");
  QTest::addColumn<QString>("markenstatus");
  QTest::addColumn<QString>("erwartet");
  QTest::addColumn<bool>("problem");

  QTest::newRow("preis zeitueberschreitung") << true << runner::ZEITUEBERSCHREITUNG << runner::ZEITUEBERSCHREITUNG
                                             << runner::ZEITUEBERSCHREITUNG << true;
  QTest::newRow("preis nicht gefunden, marke ok") << true << runner::NICHT_GEFUNDEN << u"ok"_s << runner::NICHT_GEFUNDEN
                                                  << true;
  QTest::newRow("ohne preisfeld, marke leer") << false << u"ok"_s << runner::LEER << runner::LEER << true;
  QTest::newRow("ohne preisfeld, alles ok") << false << u"ok"_s << u"ok"_s << u"ok"_s << false;
}

void TestMainwindowErgebnis::quellstatus() {
  QFETCH(bool, mit_preisfeld);
  QFETCH(QString, preisstatus);
  QFETCH(QString, markenstatus);
  QFETCH(QString, erwartet);
  QFETCH(bool, problem);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, mit_preisfeld), feld(u"Marke"_s, u".marke"_s, false)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  zuletzt_zehn(db, id, preis);

  const bool gelesen = preisstatus == u"ok"_s;
  f._ergebnis(id,
              {eintrag(preis, gelesen ? u"Bohne"_s : QString(), std::nullopt, preisstatus),
               eintrag(feld_id(db, id, u"Marke"_s), markenstatus == u"ok"_s ? u"Röstwerk"_s : QString(),
                       std::nullopt, markenstatus)},
              std::nullopt);

  const Quelle q = *db.artikel(id);
  QCOMPARE(q.text(u"letzter_status"_s), erwartet);
  QCOMPARE(q.zahl(u"letzter_preis"_s), std::optional<double>(10.0));  // a failed read keeps the price
  QCOMPARE(f._lauf_problem_ids.count(id) == 1, problem);
  QCOMPARE(f._lauf_erfolgreich_ids.count(id) == 1, !problem);
  if (mit_preisfeld) QCOMPARE(feldzeile(db, id, u"Preis"_s).zahl(u"letzte_zahl"_s), std::optional<double>(10.0));
}

// ---- automatic tiers -----------------------------------------------------------------------

void TestMainwindowErgebnis::staffeln_data() {
  QTest::addColumn<QString>("preise");
  QTest::addColumn<QString>("mengen");
  QTest::addColumn<bool>("felder");

  QTest::newRow("zwei stufen") << u"12,00 € | 10,50 €"_s << u"1 | 10"_s << true;
  QTest::newRow("eine stufe") << u"12,00 €"_s << u"1"_s << false;
}

void TestMainwindowErgebnis::staffeln() {
  QFETCH(QString, preise);
  QFETCH(QString, mengen);
  QFETCH(bool, felder);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);

  f._ergebnis(id, {eintrag(preis, u"12,00 €"_s, 12.0)}, Zusatzeintrag{{}, {}, u"Staffel"_s, preise, mengen});

  const Zeile sp = feldzeile(db, id, u"Staffelpreis"_s);
  const Zeile sm = feldzeile(db, id, u"Staffelmenge"_s);
  QCOMPARE(sp.hat(u"id"_s), felder);
  QCOMPARE(sm.hat(u"id"_s), felder);
  if (felder) {
    QCOMPARE(sp.text(u"letzter_wert"_s), preise);
    QCOMPARE(sp.zahl(u"letzte_zahl"_s), std::optional<double>(10.5));
    QCOMPARE(sp.text(u"selektor"_s), u"@staffelpreis"_s);
    QCOMPARE(sm.text(u"letzter_wert"_s), mengen);
    QCOMPARE(f._lauf_geaendert_ids, std::set<qint64>{id});
  }
  const QStringList werte = verlaufswerte(*neuester_verlauf(db, id));
  QVERIFY(werte.contains(u"Staffelpreis="_s + preise));
  QVERIFY(werte.contains(u"Staffelmenge="_s + mengen));
  QCOMPARE(db.artikel(id)->ganz(u"letzte_staffel"_s), std::optional<qint64>(1));
}

// ---- quick mode ----------------------------------------------------------------------------

// Without a verified price nothing is written and the source counts as a problem; with one
// the source is stored as usual.
void TestMainwindowErgebnis::schnellmodus() {
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  f._lauf_schnell = true;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true), feld(u"Marke"_s, u".marke"_s, false)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  const qint64 marke = feld_id(db, id, u"Marke"_s);
  zuletzt_zehn(db, id, preis);
  Preisbeleg beleg{10.0, 12.0, 20.0, u"EUR"_s, {}, {}, u"Beleg"_s, {}};
  f._preisbeleg_merken(id, beleg);

  // A plain field read "ok" with a number does not count as a price.
  f._ergebnis(id,
              {eintrag(preis, u"ab 12"_s, std::nullopt, runner::NICHT_BESTAETIGT),
               eintrag(marke, u"Röstwerk"_s, 3.0, u"ok"_s)},
              std::nullopt);
  QCOMPARE(f._lauf_schnell_fehler, 1);
  QCOMPARE(f._lauf_problem_ids, std::set<qint64>{id});
  QCOMPARE(f._lauf_bearbeitet_ids, std::set<qint64>{id});
  QVERIFY(f._preisbelege_offen.empty());
  QVERIFY(db.verlauf(id).empty());
  QVERIFY(db.preisbelege(id).empty());
  QCOMPARE(feldzeile(db, id, u"Preis"_s).text(u"letzter_status"_s), u"ok"_s);
  QCOMPARE(feldzeile(db, id, u"Marke"_s).text(u"letzter_status"_s), u"neu"_s);
  QCOMPARE(db.artikel(id)->text(u"letzte_pruefung"_s), QString());

  f._ergebnis(id, {eintrag(preis, u"11,00 €"_s, 11.0)}, std::nullopt);
  QCOMPARE(f._lauf_schnell_fehler, 1);
  QCOMPARE(db.verlauf(id).size(), size_t(1));
  QCOMPARE(db.artikel(id)->zahl(u"letzter_preis"_s), std::optional<double>(11.0));
}

// ---- evidence ------------------------------------------------------------------------------

// The last evidence sent for a source is stored with its image when its result arrives, also
// for a refused price; evidence of another source waits for that one's result.
void TestMainwindowErgebnis::preisbeleg() {
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 andere = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)}, u"B-2"_s);
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  zuletzt_zehn(db, id, preis);

  f._preisbeleg_merken(id, Preisbeleg{10.0, 11.0, 10.0, u"EUR"_s, {}, {}, u"erster"_s, {}});
  f._preisbeleg_merken(id, Preisbeleg{10.0, 20.0, 100.0, u"EUR"_s, u"Kaffee"_s, u"https://laden.test/p/A-1"_s,
                                      u"zweiter"_s, bildbytes("JPG")});
  f._preisbeleg_merken(andere, Preisbeleg{5.0, 6.0, 20.0, u"EUR"_s, {}, {}, u"anderer"_s, {}});

  f._ergebnis(id, {eintrag(preis, u"20,00 €"_s, 20.0)}, std::nullopt);
  QCOMPARE(db.artikel(id)->text(u"letzter_status"_s), PRUEFEN);

  const std::vector<Zeile> belege = db.preisbelege(id);
  QCOMPARE(belege.size(), size_t(1));
  QCOMPARE(belege.front().zahl(u"neuer_preis"_s), std::optional<double>(20.0));
  QCOMPARE(belege.front().text(u"textnachweis"_s), u"zweiter"_s);
  const QString pfad = db.preisbeleg_bildpfad(belege.front());
  QVERIFY(!pfad.isEmpty());
  QVERIFY(QFileInfo(pfad).size() > 0);
  QCOMPARE(f._preisbelege_offen.size(), size_t(1));
  QVERIFY(f._preisbelege_offen.count(andere));
  QVERIFY(db.preisbelege(andere).empty());
}

// Evidence the store refuses (no numbers) is dropped; the result itself stands.
void TestMainwindowErgebnis::preisbeleg_fehler_ohne_folgen() {
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 preis = feld_id(db, id, u"Preis"_s);
  f._preisbeleg_merken(id, Preisbeleg{std::nullopt, 11.0, std::nullopt, {}, {}, {}, u"kaputt"_s, {}});

  f._ergebnis(id, {eintrag(preis, u"11,00 €"_s, 11.0)}, std::nullopt);
  QVERIFY(db.preisbelege(id).empty());
  QVERIFY(f._preisbelege_offen.empty());
  QCOMPARE(db.artikel(id)->zahl(u"letzter_preis"_s), std::optional<double>(11.0));
  QCOMPARE(db.verlauf(id).size(), size_t(1));
  QVERIFY(f._lauf_problem_ids.empty());
  QVERIFY(!db.con.in_transaktion());
}

// ---- product image ---------------------------------------------------------------------------

void TestMainwindowErgebnis::bildadressen_data() {
  QTest::addColumn<QString>("gelesen");
  QTest::addColumn<QString>("erwartet");

  // Port 9 refuses every connection: the fetch fails at once and must change nothing.
  QTest::newRow("schema in grossbuchstaben") << u"HTTPS://127.0.0.1:9/p.jpg"_s << u"HTTPS://127.0.0.1:9/p.jpg"_s;
  QTest::newRow("http") << u"http://127.0.0.1:9/p.jpg"_s << u"http://127.0.0.1:9/p.jpg"_s;
  QTest::newRow("getrimmt") << u"  https://127.0.0.1:9/p.jpg \n"_s << u"https://127.0.0.1:9/p.jpg"_s;
  QTest::newRow("zwei schraegstriche") << u"//127.0.0.1:9/p.jpg"_s << ALTES_BILD;
  QTest::newRow("ohne schema") << u"127.0.0.1:9/p.jpg"_s << ALTES_BILD;
  QTest::newRow("ohne host") << u"https://"_s << ALTES_BILD;
  QTest::newRow("anderes schema") << u"javascript:alert(1)"_s << ALTES_BILD;
  QTest::newRow("leer") << QString() << ALTES_BILD;
  QTest::newRow("1500 zeichen ganz") << lange_adresse(1500) << lange_adresse(1500);
  QTest::newRow("2000 zeichen") << lange_adresse(2000) << lange_adresse(2000);
  QTest::newRow("2001 zeichen") << lange_adresse(2001) << ALTES_BILD;
  QTest::newRow("2500 zeichen") << lange_adresse(2500) << ALTES_BILD;
  QTest::newRow("anfuehrungszeichen") << u"https://127.0.0.1:9/a'b\".jpg"_s << u"https://127.0.0.1:9/a'b\".jpg"_s;
}

void TestMainwindowErgebnis::bildadressen() {
  QFETCH(QString, gelesen);
  QFETCH(QString, erwartet);

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 bild = feld_id(db, id, u"Produktbild"_s);
  QVERIFY(bild != 0);

  f._ergebnis(id,
              {eintrag(feld_id(db, id, u"Preis"_s), u"5,00 €"_s, 5.0),
               eintrag(bild, gelesen, std::nullopt, gelesen.isEmpty() ? runner::NICHT_GEFUNDEN : u"ok"_s)},
              std::nullopt);
  QCOMPARE(db.artikel(id)->text(u"bild_url"_s), erwartet);
  QCOMPARE(db.artikel(id)->text(u"letzter_status"_s), u"ok"_s);  // a failed fetch changes nothing else
  QVERIFY(!bilder::vorhanden(erwartet));
}

// A new address is fetched off the GUI thread: the handler returns before the image arrives,
// which then lands in the cache. An address on its way or already stored is not fetched again.
void TestMainwindowErgebnis::bild_laden() {
  TestServer server;
  const Oeffner oeffner{langsames_bild(server)};
  const QString adresse = u"HTTP://127.0.0.1:"_s + QString::number(server.port()) + u"/bild.png"_s;

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 zweite = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)}, u"B-2"_s);
  f._bild_uebernehmen(id, adresse);
  QCOMPARE(db.artikel(id)->text(u"bild_url"_s), adresse);
  QTRY_COMPARE(server.anzahl(u"/bild.png"_s), 1);
  QVERIFY(!bilder::vorhanden(adresse));
  f._bild_uebernehmen(zweite, adresse);  // the same picture for another source, while on its way
  QCOMPARE(db.artikel(zweite)->text(u"bild_url"_s), adresse);

  oeffner.schranke->oeffnen();
  QTRY_VERIFY(bilder::vorhanden(adresse));
  QCOMPARE(f._bildabholung->offen(), 0);
  QCOMPARE(server.anzahl(u"/bild.png"_s), 1);

  QVERIFY(QFile::remove(*bilder::vorhanden(adresse)));
  f._bild_uebernehmen(id, adresse);  // the stored address: nothing to do
  f._bild_uebernehmen(id + 100, adresse);  // a source that is gone
  QCOMPARE(f._bildabholung->offen(), 0);
  QTest::qWait(50);
  QCOMPARE(server.anzahl(u"/bild.png"_s), 1);
}

void TestMainwindowErgebnis::bild_nur_wenn_noch_gewollt_data() {
  QTest::addColumn<QString>("inzwischen");
  QTest::addColumn<bool>("zweite_quelle");  // another source asked for the same address
  QTest::addColumn<bool>("abgelegt");

  QTest::newRow("nichts") << QString() << false << true;
  QTest::newRow("quelle geloescht") << u"loeschen"_s << false << false;
  QTest::newRow("adresse geaendert") << u"andere adresse"_s << false << false;
  QTest::newRow("eine von zweien geloescht") << u"loeschen"_s << true << true;
}

// What arrives is kept only while a source that asked for it still names that address.
void TestMainwindowErgebnis::bild_nur_wenn_noch_gewollt() {
  QFETCH(QString, inzwischen);
  QFETCH(bool, zweite_quelle);
  QFETCH(bool, abgelegt);

  TestServer server;
  const Oeffner oeffner{langsames_bild(server)};
  const QString adresse = server.basis() + u"/bild.png"_s;
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  f._bild_uebernehmen(id, adresse);
  if (zweite_quelle) f._bild_uebernehmen(quelle(db, {feld(u"Preis"_s, u".preis"_s, true)}, u"B-2"_s), adresse);
  QTRY_COMPARE(server.anzahl(u"/bild.png"_s), 1);

  if (inzwischen == u"loeschen"_s) db.artikel_loeschen(id);
  if (inzwischen == u"andere adresse"_s)
    spalten(db, u"artikel"_s, id, {{u"bild_url"_s, u"https://127.0.0.1:9/neu.jpg"_s}});
  oeffner.schranke->oeffnen();
  QTRY_COMPARE(f._bildabholung->offen(), 0);
  QCOMPARE(bool(bilder::vorhanden(adresse)), abgelegt);
  QCOMPARE(QDir(bilder::ordner()).entryList(QDir::Files).size(), abgelegt ? 1 : 0);
}

// A run reads its next source while the image of the one before is still on its way, and
// the image is taken over when it arrives.
void TestMainwindowErgebnis::lauf_wartet_nicht_auf_bilder() {
  TestServer server;
  const Oeffner oeffner{langsames_bild(server)};
  const QString adresse = server.basis() + u"/bild.png"_s;
  const QByteArray seite =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kaffee</title>"
      "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"Product\","
      "\"name\":\"Kaffee\",\"image\":\"" + adresse.toUtf8() + "\"}</script></head>"
      "<body><h1>Kaffee</h1><span class=\"preis\">4,99 €</span></body></html>";
  const std::vector<std::pair<QString, QString>> html = {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}};
  server.route(u"/mit-bild"_s, TestServer::Antwort(200, html, seite));
  server.route(u"/ohne-bild"_s, TestServer::Antwort(200, html,
                                                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                                   "<body><span class=\"preis\">2,49 €</span></body></html>"));

  Hauptfenster f(true);
  Datenbank& db = *f.db;
  for (const auto& [schluessel, wert] : {std::pair{u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"1500"_s},
                                         {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"5"_s}})
    db.einstellung_setzen(schluessel, wert);
  auto anlegen = [&](const QString& nummer, const QString& url) {
    Quellangaben angaben;
    angaben.eigene_nummer = nummer;
    angaben.url = url;
    angaben.felder = {feld(u"Preis"_s, u".preis"_s, true)};
    return db.artikel_anlegen(angaben);
  };
  const qint64 mit_bild = anlegen(u"M-1"_s, server.adresse(u"laden.test"_s, u"/mit-bild"_s));
  const qint64 danach = anlegen(u"D-2"_s, server.adresse(u"laden.test"_s, u"/ohne-bild"_s));
  // The second source's image is a known gap, so its price alone decides its wait.
  db.feldwert_speichern(feld_id(db, danach, db::PRODUKTBILD_NAME), std::nullopt, std::nullopt, runner::NICHT_GEFUNDEN);
  db.con.commit();

  f.abfragen(false, false, std::vector<qint64>{mit_bild, danach});
  QVERIFY(f.lauf);
  QTRY_VERIFY_WITH_TIMEOUT(!f.lauf, 20000);
  QCOMPARE(server.anzahl(u"/bild.png"_s), 1);
  QCOMPARE(db.artikel(mit_bild)->text(u"bild_url"_s), adresse);
  QCOMPARE(db.artikel(danach)->text(u"letzter_status"_s), u"ok"_s);
  QVERIFY(!bilder::vorhanden(adresse));  // the whole run went by while the image was held back

  oeffner.schranke->oeffnen();
  QTRY_VERIFY(bilder::vorhanden(adresse));
}

// ---- bookkeeping ---------------------------------------------------------------------------

// The run's sets hold only the sources whose results arrived; an entry naming another
// source's field is ignored, and a source deleted meanwhile gets nothing written.
void TestMainwindowErgebnis::nur_dieser_lauf() {
  Hauptfenster f(true);
  Datenbank& db = *f.db;
  const qint64 id = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)});
  const qint64 fremd = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)}, u"B-2"_s);
  const qint64 geloescht = quelle(db, {feld(u"Preis"_s, u".preis"_s, true)}, u"C-3"_s);
  spalten(db, u"artikel"_s, fremd, {{u"letzter_status"_s, runner::NICHT_ERREICHBAR}, {u"geaendert"_s, 1}});
  const qint64 fremdes_feld = feld_id(db, fremd, u"Preis"_s);
  const qint64 geloeschtes_feld = feld_id(db, geloescht, u"Preis"_s);
  db.artikel_loeschen(geloescht);

  f._ergebnis(id, {eintrag(feld_id(db, id, u"Preis"_s), u"7,00 €"_s, 7.0), eintrag(fremdes_feld, u"1,00 €"_s, 1.0)},
              std::nullopt);
  f._ergebnis(geloescht, {eintrag(geloeschtes_feld, u"2,00 €"_s, 2.0)}, std::nullopt);

  QCOMPARE(f._lauf_bearbeitet_ids, (std::set<qint64>{id, geloescht}));
  QCOMPARE(f._lauf_erfolgreich_ids, std::set<qint64>{id});
  QVERIFY(f._lauf_problem_ids.empty());
  QVERIFY(f._lauf_auffaellig_ids.empty());
  QCOMPARE(feldzeile(db, fremd, u"Preis"_s).text(u"letzter_status"_s), u"neu"_s);
  QVERIFY(db.verlauf(fremd).empty());
  QVERIFY(db.verlauf(geloescht).empty());
  QCOMPARE(db.verlauf(id).size(), size_t(1));
}

LU_WEBENGINE_TEST_MAIN(TestMainwindowErgebnis)
#include "test_mainwindow_ergebnis.moc"

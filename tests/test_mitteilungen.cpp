// Vendor messages: the document check with its caps and its strict dates, the filter and the
// order, the read marks with their cap, the fetch over a loopback HTTPS server, and the main
// window's bell, message bar and boxes.

#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QScopeGuard>
#include <tuple>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <QScopeGuard>

#include <functional>
#include <memory>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "mainwindow.h"
#include "mitteilungen.h"
#include "mitteilungsleiste.h"
#include "netz.h"
#include "programm.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Art = rueckfrage::Art;
using Aenderung = std::function<void(Json&)>;
// Test data columns keep their values through Qt's meta type system, so the function type is
// declared to it; that lets a row carry its change to the document as a callable.
Q_DECLARE_METATYPE(Aenderung)

namespace {

// init() sets the clock to noon of this day. It lies inside the default period that mitteilung()
// writes, 2026-03-01 to 2026-03-31, so a message counts as active unless a test passes other
// dates.
const QDate HEUTE(2026, 3, 10);

// Builds one message with exactly the nine keys the document check accepts; a tenth is refused.
// Title and text derive from the id, so "m00" gives "Titel m00" and "Text von m00", which the
// window tests compare literally. Empty version limits mean no limit.
Json mitteilung(const QString& id, const QString& wichtigkeit = u"info"_s, const QString& von = u"2026-03-01"_s,
                const QString& bis = u"2026-03-31"_s, const QString& link = {}) {
  return Json{{"id", id.toStdString()},
              {"titel", ("Titel " + id).toStdString()},
              {"text", ("Text von " + id).toStdString()},
              {"wichtigkeit", wichtigkeit.toStdString()},
              {"von", von.toStdString()},
              {"bis", bis.toStdString()},
              {"min_version", ""},
              {"max_version", ""},
              {"link", link.toStdString()}};
}

// Returns the document unsigned. Signing has to be the last step after all changes to the content,
// because a later change would no longer match the signature.
Json dokument(Json liste) {
  return Json{{"schema", 2},
              {"produkt", "Lumeranthe"},
              {"erstellt", "2026-03-01T10:00:00Z"},
              {"signierer", "mitteilungsserver"},
              {"mitteilungen", std::move(liste)}};
}

// Pads the number to two digits, giving m00, m01 and so on: the ids differ from each other, and up
// to 100 messages their text order equals their numeric order.
Json viele(int anzahl) {
  Json liste = Json::array();
  for (int i = 0; i < anzahl; ++i) liste.push_back(mitteilung(u"m%1"_s.arg(i, 2, 10, QChar(u'0'))));
  return liste;
}

// Turns the check's outcome into a comparable string: empty means accepted, otherwise the text of
// the Meldungsfehler. Other exceptions are not caught here and so cannot pass for a refusal.
QString meldung_von(const Json& d) {
  try {
    mitteilungen::dokument_pruefen(d);
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

QByteArray als_text(const Json& wert) { return jsontext::kompakt(wert).toUtf8(); }

QStringList ids(const std::vector<mitteilungen::Mitteilung>& liste) {
  QStringList ergebnis;
  for (const auto& m : liste) ergebnis << m.id;
  return ergebnis;
}

}  // namespace

// The members are built anew in init() and taken down in cleanup(), so each test function and each
// data row starts with its own server, keys, box answers and empty link list. Only the data folder
// lasts for the whole run.
class TestMitteilungen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void pruefung_data();
  void pruefung();
  void datum_data();
  void datum();
  void aktive_data();
  void aktive();
  void reihenfolge();
  void gelesen_marken();
  void abruf_data();
  void abruf();
  void abruf_englisch();

  void glocke_zeigt_leiste_kritische_box_und_liste();
  void kritische_box_oeffnet_den_link();
  void fehlschlag_data();
  void fehlschlag();
  void ein_abruf_zur_zeit_und_stempel();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  // Holds the answers to the boxes in the order they are expected. A test must queue them before
  // the action that opens the box, and alles_beantwortet() then shows that none was left over.
  std::unique_ptr<SkriptAntworter> _antworter;
  // Signs for the update key, which the check expects for documents of schema 1; _signierer below
  // covers schema 2.
  std::unique_ptr<TestSignierer> _update;
  std::unique_ptr<TestSignierer> _signierer;
  std::unique_ptr<TestServer> _server;
  // Filled by the replacement opener from init() instead of a browser, so tests can compare which
  // links were opened and how often.
  QList<QUrl> _geoeffnet;
};

// Runs once, before the first init(), which already asks for the data folder. German is chosen
// because nearly all expected texts are German.
void TestMitteilungen::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

// Qt Test calls this before each test function and again before each data row; if a QVERIFY in
// here fails, that test is not run.
void TestMitteilungen::init() {
  const QDir daten(db::data_dir());
  // The pattern also catches files whose names go on after "db". Without the removal, read marks
  // and the stamp of the last fetch would carry over, and an automatic fetch might not be due.
  for (const QString& name : daten.entryList({u"lumeranthe.db*"_s}, QDir::Files))
    QVERIFY(QFile::remove(daten.filePath(name)));
  _antworter = std::make_unique<SkriptAntworter>();
  _update = std::make_unique<TestSignierer>(signiert::Schluessel::update);
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::mitteilungen);
  _server = std::make_unique<TestServer>(TestServer::Tls);
  // The server comes first because both settings are taken from it: its CA file lets the client
  // accept the loopback certificate, and its base address sends the fetch to it.
  netz::ca_datei_setzen(_server->ca_pfad());
  programm::anbieter_url_setzen(_server->basis());
  // A fixed clock makes the stamp predictable: a successful fetch must store 2026-03-10T12:00:00.
  zeit::uhr_stellen(QDateTime(HEUTE, QTime(12, 0, 0)));
  _geoeffnet.clear();
  // The callback captures this and reports success without opening anything. cleanup() has to
  // remove it, since the setting is global and would outlast the object.
  desktop::_oeffner_setzen([this](const QUrl& url) {
    _geoeffnet << url;
    return true;
  });
}

// Undoes the global settings before the server they point to is destroyed, so nothing later uses
// its address or its CA file.
void TestMitteilungen::cleanup() {
  desktop::_oeffner_setzen({});
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  _server.reset();
  _antworter.reset();
  _update.reset();
  _signierer.reset();
  zeit::uhr_freigeben();
}

// ---- the document check ----------------------------------------------------------------------

void TestMitteilungen::pruefung_data() {
  QTest::addColumn<Aenderung>("aenderung");  // applied before signing
  QTest::addColumn<QString>("schluessel");  // signed with: "" the messages key, "update", "fremd" an untrusted one
  // Empty when the document must be accepted; otherwise the exact refusal, which also shows that
  // the intended check and not another one stopped it.
  QTest::addColumn<QString>("meldung");
  // Sets one field of the first message. The value stays a Json, so 1 remains a number and is not
  // turned into text, and a key that does not exist yet is added. Both are captured by value
  // because the callable runs long after this call.
  const auto feld = [](const char* name, Json wert) {
    return Aenderung([name, wert](Json& d) { d["mitteilungen"][0][name] = wert; });
  };
  QTest::newRow("20 Mitteilungen") << Aenderung([](Json& d) { d["mitteilungen"] = viele(20); }) << QString() << QString();
  QTest::newRow("21 Mitteilungen") << Aenderung([](Json& d) { d["mitteilungen"] = viele(21); }) << QString()
                                   << u"Zu viele oder ungültige Mitteilungen."_s;
  QTest::newRow("id mit 80 Zeichen") << feld("id", std::string(80, 'x')) << QString() << QString();
  QTest::newRow("id mit 81 Zeichen") << feld("id", std::string(81, 'x')) << QString()
                                     << u"Mitteilungskennung ist ungültig."_s;
  // The base document holds m00 and m01; giving the second one the first one's id makes the pair
  // collide.
  QTest::newRow("id doppelt") << Aenderung([](Json& d) { d["mitteilungen"][1]["id"] = "m00"; }) << QString()
                              << u"Mitteilungskennung ist ungültig."_s;
  // A space and a tab are not an empty string, yet they count as no title.
  QTest::newRow("Titel leer") << feld("titel", " \t") << QString() << u"Mitteilungstitel ist ungültig."_s;
  QTest::newRow("Wichtigkeit unbekannt") << feld("wichtigkeit", "hoch") << QString()
                                         << u"Wichtigkeit einer Mitteilung ist ungültig."_s;
  // A real calendar date, but one day before the default start 2026-03-01, so the period is
  // refused and not the date.
  QTest::newRow("bis vor von") << feld("bis", "2026-02-28") << QString()
                               << u"Gültigkeitszeitraum einer Mitteilung ist ungültig."_s;
  // Two groups are too few for a version here. The next row fails earlier, on the type: a number
  // in place of a string has its own message.
  QTest::newRow("Versionsgrenze 1.0") << feld("min_version", "1.0") << QString()
                                      << u"Ungültige Versionsnummer in einer Mitteilung."_s;
  QTest::newRow("Versionsgrenze als Zahl") << feld("max_version", 1) << QString()
                                           << u"Versionsgrenze einer Mitteilung ist ungültig."_s;
  QTest::newRow("Link http") << feld("link", "http://dienste.test/info") << QString()
                             << u"Mitteilungslink muss eine HTTPS-Adresse sein."_s;
  QTest::newRow("Link javascript") << feld("link", "javascript:alert(1)") << QString()
                                   << u"Mitteilungslink muss eine HTTPS-Adresse sein."_s;
  QTest::newRow("Link https") << feld("link", "https://dienste.test/info") << QString() << QString();
  // feld() adds a key that mitteilung() does not write, which shows that unknown keys are refused
  // rather than ignored.
  QTest::newRow("Schlüssel zu viel in einer Mitteilung") << feld("farbe", "rot") << QString()
                                                        << u"Eine Mitteilung hat ein unbekanntes Format."_s;
  // The signature itself is good here, as it is made after the change; the name of the signer is
  // checked in its own right.
  QTest::newRow("Schema 2 mit anderem Signierer")
      << Aenderung([](Json& d) { d["signierer"] = "konfigserver"; }) << QString()
      << u"Mitteilungsdatei hat einen unbekannten Signierer."_s;
  // Schema 1 has no "signierer" key and goes with the update key. The layout is therefore correct
  // in this row, and only the key is the wrong one.
  QTest::newRow("Schema 1 mit dem Mitteilungsschlüssel")
      << Aenderung([](Json& d) {
           d["schema"] = 1;
           d.erase("signierer");
         })
      << QString() << u"Mitteilungssignatur ist ungültig."_s;
  QTest::newRow("Schema 1 mit dem Update-Schlüssel")
      << Aenderung([](Json& d) {
           d["schema"] = 1;
           d.erase("signierer");
         })
      << u"update"_s << QString();
  // The key fits schema 1, so the refusal comes from the "signierer" key left in the document.
  QTest::newRow("Schema 1 mit Signierer") << Aenderung([](Json& d) { d["schema"] = 1; }) << u"update"_s
                                          << u"Mitteilungsdatei hat ein unbekanntes Format."_s;
  QTest::newRow("fremder Schlüssel") << Aenderung([](Json&) {}) << u"fremd"_s << u"Mitteilungssignatur ist ungültig."_s;
  // "lang" names no key: pruefung() signs as usual and then replaces the signature. An overlong
  // signature is reported like a missing one.
  QTest::newRow("Signatur mit 201 Zeichen") << Aenderung([](Json&) {}) << u"lang"_s << u"Mitteilungssignatur fehlt."_s;
  QTest::newRow("anderes Produkt") << Aenderung([](Json& d) { d["produkt"] = "Anderes"; }) << QString()
                                   << u"Mitteilungsdatei gehört nicht zu Lumeranthe."_s;
}

// Each row goes through the same steps: change the document, sign it, and only then damage the
// signature if asked. Signing before the change would make every changed row fail on the signature
// and hide the check it is meant for.
void TestMitteilungen::pruefung() {
  QFETCH(Aenderung, aenderung);
  QFETCH(QString, schluessel);
  QFETCH(QString, meldung);
  Json d = dokument(viele(2));
  aenderung(d);
  // The second argument false gives a signer whose key the check does not accept, though it is
  // made for the same purpose as the messages key.
  if (schluessel == u"fremd"_s) d = TestSignierer(signiert::Schluessel::mitteilungen, false).signiert(d);
  else d = (schluessel == u"update"_s ? *_update : *_signierer).signiert(d);
  // Has to follow the signing, which would otherwise write a proper signature over it.
  if (schluessel == u"lang"_s) d["signatur"] = std::string(201, 'A');
  QCOMPARE(meldung_von(d), meldung);
}

// Only YYYY-MM-DD with a real calendar date counts; everything else refuses the document.
void TestMitteilungen::datum_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("gueltig");
  QTest::newRow("Tag") << u"2026-03-01"_s << true;
  // 2028 is divisible by 4 and so has this day; 2027 further down does not.
  QTest::newRow("Schalttag") << u"2028-02-29"_s << true;
  // This row and the next three are ISO 8601 spellings of 1 March 2026, the day accepted in the
  // first row: Sunday of week 9, and day 31 + 28 + 1 = 60 of the year. They are refused for their
  // form alone.
  QTest::newRow("ohne Bindestriche") << u"20260301"_s << false;
  QTest::newRow("Wochendatum") << u"2026-W09-7"_s << false;
  QTest::newRow("Wochendatum kurz") << u"2026W097"_s << false;
  QTest::newRow("Tag des Jahres") << u"2026-060"_s << false;
  QTest::newRow("30. Februar") << u"2026-02-30"_s << false;
  QTest::newRow("29. Februar ohne Schaltjahr") << u"2027-02-29"_s << false;
  QTest::newRow("Monat 13") << u"2026-13-01"_s << false;
  QTest::newRow("einstelliger Monat") << u"2026-3-01"_s << false;
  QTest::newRow("mit Uhrzeit") << u"2026-03-01T00:00:00"_s << false;
  // Surrounding white space is not trimmed away, neither here nor in the next row.
  QTest::newRow("Leerzeichen davor") << u" 2026-03-01"_s << false;
  QTest::newRow("Zeilenende danach") << u"2026-03-01\n"_s << false;
  // Unicode counts these as decimal digits, so a test for "is a digit" would let them through;
  // only 0 to 9 are accepted.
  QTest::newRow("arabisch-indische Ziffern") << u"٢٠٢٦-03-01"_s << false;
  QTest::newRow("leer") << QString() << false;
}

// Tests the date reader directly and then the same text inside a signed document, once per date
// field, so that neither field can skip the strict reading.
void TestMitteilungen::datum() {
  QFETCH(QString, text);
  QFETCH(bool, gueltig);
  QCOMPARE(mitteilungen::datum_lesen(text).has_value(), gueltig);
  for (const char* feld : {"von", "bis"}) {
    Json d = dokument(viele(1));
    d["mitteilungen"][0][feld] = text.toStdString();
    // Moves the other end far away so that only the date format decides. With the default end
    // 2026-03-31, a start of 2028-02-29 would be refused for its period instead.
    if (std::string(feld) == "von") d["mitteilungen"][0]["bis"] = "2030-01-01";
    else d["mitteilungen"][0]["von"] = "2020-01-01";
    QCOMPARE(meldung_von(_signierer->signiert(d)),
             gueltig ? QString() : u"Gültigkeitsdatum einer Mitteilung ist ungültig."_s);
  }
}

// ---- filter and order ------------------------------------------------------------------------

void TestMitteilungen::aktive_data() {
  QTest::addColumn<QString>("von");
  QTest::addColumn<QString>("bis");
  QTest::addColumn<QString>("min");
  QTest::addColumn<QString>("max");
  QTest::addColumn<bool>("gezeigt");
  // Both ends of the period belong to it; the next two rows miss it by one day on either side.
  QTest::newRow("von = bis = heute") << u"2026-03-10"_s << u"2026-03-10"_s << QString() << QString() << true;
  QTest::newRow("bis gestern") << u"2026-03-01"_s << u"2026-03-09"_s << QString() << QString() << false;
  QTest::newRow("von morgen") << u"2026-03-11"_s << u"2026-03-31"_s << QString() << QString() << false;
  // The version limits are inclusive too. aktive() passes 0.9.1 as the running version, so the
  // rows do not depend on the program's real one.
  QTest::newRow("min = laufende Version") << u"2026-03-01"_s << u"2026-03-31"_s << u"0.9.1"_s << QString() << true;
  QTest::newRow("max = laufende Version") << u"2026-03-01"_s << u"2026-03-31"_s << QString() << u"0.9.1.0"_s << true;
  QTest::newRow("min darüber") << u"2026-03-01"_s << u"2026-03-31"_s << u"0.9.2"_s << QString() << false;
  // Groups are numbers: 0.10.0 is above 0.9.1 although "0.1" sorts before "0.9" as text.
  QTest::newRow("min 0.10.0") << u"2026-03-01"_s << u"2026-03-31"_s << u"0.10.0"_s << QString() << false;
  // As text "0.9.01" sorts before "0.9.1" and would hide the message; as numbers the last groups
  // are both 1.
  QTest::newRow("max 0.9.01 mit führender Null") << u"2026-03-01"_s << u"2026-03-31"_s << QString() << u"0.9.01"_s
                                                 << true;
  // The third group decides, 0 against 1, before the larger fourth group can matter.
  QTest::newRow("max darunter") << u"2026-03-01"_s << u"2026-03-31"_s << QString() << u"0.9.0.9"_s << false;
}

void TestMitteilungen::aktive() {
  QFETCH(QString, von);
  QFETCH(QString, bis);
  QFETCH(QString, min);
  QFETCH(QString, max);
  QFETCH(bool, gezeigt);
  // The filter works on finished structures, so no document and no signature are needed. The
  // values stand in field order: id, title, text, importance, from, to, lowest and highest
  // version, link.
  mitteilungen::Mitteilung m{u"a"_s, u"T"_s, u"X"_s, u"info"_s, von, bis, min, max, {}};
  QCOMPARE(mitteilungen::aktive({m}, HEUTE, u"0.9.1"_s).size(), gezeigt ? 1u : 0u);
}

// Importance comes first (critical, warning, info), then the earlier end date, then the id. k0
// ends before k1; w2 and w1 end on the same day and stand reversed in the input, so the id puts w1
// first; w0 ends last and follows them despite its smaller id.
void TestMitteilungen::reihenfolge() {
  const auto m = [](const char* id, const char* wichtigkeit, const char* bis) {
    return mitteilungen::Mitteilung{QString::fromLatin1(id), u"T"_s,  u"X"_s, QString::fromLatin1(wichtigkeit),
                                    u"2026-03-01"_s,         QString::fromLatin1(bis), {}, {}, {}};
  };
  const std::vector<mitteilungen::Mitteilung> liste = {
      m("i1", "info", "2026-05-01"),     m("k1", "kritisch", "2026-06-01"), m("w2", "warnung", "2026-04-01"),
      m("w1", "warnung", "2026-04-01"), m("w0", "warnung", "2026-12-31"), m("k0", "kritisch", "2026-05-01")};
  QCOMPARE(ids(mitteilungen::aktive(liste, HEUTE, u"0.9.1"_s)),
           (QStringList{u"k0"_s, u"k1"_s, u"w1"_s, u"w2"_s, u"w0"_s, u"i1"_s}));
}

// ---- read marks ------------------------------------------------------------------------------

void TestMitteilungen::gelesen_marken() {
  Datenbank db;
  // Broken JSON in the setting reads as no marks instead of raising an error, and the next mark
  // simply starts a new list.
  db.einstellung_setzen(u"mitteilungen_gelesen"_s, u"{kaputt"_s);
  QVERIFY(mitteilungen::gelesen_lesen(db).isEmpty());
  // Fills the list exactly to its cap, so id1 must still be there; the 501st mark then pushes out
  // the oldest one and the size stays at 500.
  for (int i = 1; i <= 500; ++i) mitteilungen::gelesen_merken(db, u"id%1"_s.arg(i));
  QCOMPARE(mitteilungen::gelesen_lesen(db).size(), 500);
  QCOMPARE(mitteilungen::gelesen_lesen(db).first(), u"id1"_s);
  mitteilungen::gelesen_merken(db, u"id501"_s);
  QStringList marken = mitteilungen::gelesen_lesen(db);
  QCOMPARE(marken.size(), 500);
  QCOMPARE(marken.first(), u"id2"_s);
  QCOMPARE(marken.last(), u"id501"_s);
  // Marking again moves the id to the end instead of adding it twice.
  mitteilungen::gelesen_merken(db, u"id2"_s);
  marken = mitteilungen::gelesen_lesen(db);
  QCOMPARE(marken.size(), 500);
  QCOMPARE(marken.first(), u"id3"_s);
  QCOMPARE(marken.last(), u"id2"_s);
  QCOMPARE(marken.count(u"id2"_s), 1);
  // Looks at the stored text itself: a compact JSON array, oldest mark first. It starts with id3
  // because id1 fell out and id2 moved to the end.
  QVERIFY(db.einstellung(u"mitteilungen_gelesen"_s).startsWith(u"[\"id3\",\"id4\""_s));
}

// ---- the fetch -------------------------------------------------------------------------------

void TestMitteilungen::abruf_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("koerper");  // "n:<count>", "fremd", "gross:<bytes>", or as it is
  QTest::addColumn<QString>("laenge");      // a Content-Length header of its own, "" for the real one
  QTest::addColumn<QString>("ergebnis");    // the number of active messages, or the error
  QTest::newRow("20 Mitteilungen") << 200 << QByteArray("n:20") << QString() << u"20"_s;
  // The document check would name the number of messages; the fetch replaces such details with one
  // general message.
  QTest::newRow("21 Mitteilungen") << 200 << QByteArray("n:21") << QString() << u"Mitteilungsdatei ist ungültig."_s;
  QTest::newRow("fremder Schlüssel") << 200 << QByteArray("fremd") << QString()
                                     << u"Mitteilungsdatei ist ungültig."_s;
  // The limit itself is still allowed and one byte more is not. The result 2 shows that the padded
  // body is read as a normal document.
  QTest::newRow("genau 262144 Bytes") << 200 << QByteArray("gross:262144") << QString() << u"2"_s;
  QTest::newRow("262145 Bytes") << 200 << QByteArray("gross:262145") << QString()
                                << u"Mitteilungsdatei ist unerwartet groß."_s;
  // The body is short: read, it would end as a broken transfer, not as too large.
  QTest::newRow("Content-Length über der Grenze") << 200 << QByteArray("n:1") << u"262145"_s
                                                  << u"Mitteilungsdatei ist unerwartet groß."_s;
  // A missing resource means there are no messages, so the result is an empty list and no error,
  // unlike the 503 below.
  QTest::newRow("404: keine Mitteilungen") << 404 << QByteArray() << QString() << u"0"_s;
  QTest::newRow("503") << 503 << QByteArray() << QString() << u"Mitteilungsserver antwortet mit Fehler 503."_s;
  QTest::newRow("kein JSON") << 200 << QByteArray("{\"schema\":") << QString() << u"Mitteilungsdatei ist ungültig."_s;
}

void TestMitteilungen::abruf() {
  QFETCH(int, status);
  QFETCH(QByteArray, koerper);
  QFETCH(QString, laenge);
  QFETCH(QString, ergebnis);
  // Replaces the short form from the data row with the real body. This cannot happen in
  // abruf_data(), because the signers are only built in init().
  if (koerper.startsWith("n:")) {
    koerper = als_text(_signierer->signiert(dokument(viele(koerper.mid(2).toInt()))));
  } else if (koerper == "fremd") {
    koerper = als_text(TestSignierer(signiert::Schluessel::mitteilungen, false).signiert(dokument(viele(2))));
  } else if (koerper.startsWith("gross:")) {
    const int groesse = koerper.mid(6).toInt();
    koerper = als_text(_signierer->signiert(dokument(viele(2))));
    // Pads with spaces behind the closing brace. JSON allows white space there and the signed
    // content stays the same, so only the size changes; the target must be larger than the signed
    // document.
    koerper.append(QByteArray(groesse - koerper.size(), ' '));
  }
  std::vector<std::pair<QString, QString>> kopf;
  // States a length that differs from the body's real one, so the refusal can be tested on the
  // header alone.
  if (!laenge.isEmpty()) kopf.emplace_back(u"Content-Length"_s, laenge);
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(status, kopf, koerper));
  // Count and error text share one string, so a single column describes both outcomes, and a count
  // where an error was expected shows up directly in the comparison.
  QString erhalten;
  try {
    erhalten = QString::number(mitteilungen::laden().size());
  } catch (const Meldungsfehler& fehler) {
    erhalten = fehler.meldung();
  }
  QCOMPARE(erhalten, ergebnis);
  const auto anfrage = _server->letzte_anfrage(u"/v1/mitteilungen"_s);
  // Leaves the test if no request arrived, before the next line reads from it.
  QVERIFY(anfrage);
  QCOMPARE(anfrage->ziel, u"/v1/mitteilungen"_s);  // nothing about the user goes out
}

// The bell shows the fetch's failure as it is, so it comes in the interface language.
void TestMitteilungen::abruf_englisch() {
  sprache::waehlen(u"en"_s);
  // QCOMPARE returns from the function on failure; the guard still brings back German, which the
  // later tests expect.
  const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
  for (const auto& [status, koerper, erwartet] :
       {std::tuple{503, QByteArray(), u"The message server answers with error 503."_s},
        std::tuple{200, QByteArray("{\"schema\":"), u"The message file is invalid."_s}}) {
    _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(status, {}, koerper));
    // Fresh for each pass, so a fetch that wrongly succeeds leaves it empty and fails the
    // comparison.
    QString erhalten;
    try {
      mitteilungen::laden();
    } catch (const Meldungsfehler& fehler) {
      erhalten = fehler.meldung();
    }
    QCOMPARE(erhalten, erwartet);
  }
}

// ---- the main window -------------------------------------------------------------------------

// The bell fetches at once: the bar shows the critical message first with its box, then the
// list box holds every active message, the read one included; "Gelesen" walks through the rest.
void TestMitteilungen::glocke_zeigt_leiste_kritische_box_und_liste() {
  // One message per case: an unread info, a warning that is marked as read below, a critical one
  // with a link, and a critical one that ended the day before HEUTE. The last must appear nowhere,
  // which is why the count is 3.
  Json liste = Json::array({mitteilung(u"info"_s, u"info"_s, u"2026-03-01"_s, u"2026-05-01"_s),
                            mitteilung(u"alt"_s, u"warnung"_s),
                            mitteilung(u"krit"_s, u"kritisch"_s, u"2026-03-01"_s, u"2026-06-01"_s,
                                       u"https://dienste.test/krit"_s),
                            mitteilung(u"vorbei"_s, u"kritisch"_s, u"2026-03-01"_s, u"2026-03-09"_s)});
  // Markup in the title shows whether box and bar print it literally. It has to be set before the
  // document is signed.
  liste[2]["titel"] = "<b>Achtung</b>";
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(200, {}, als_text(_signierer->signiert(dokument(liste)))));
  Hauptfenster fenster(false);
  fenster.db->einstellung_setzen(u"mitteilungen_gelesen"_s, u"[\"alt\"]"_s);
  // Queued before the fetch, since the boxes open while it finishes. Index 1 is the second button
  // of the critical box, "OK"; the list box follows with its own Ok.
  _antworter->index(1, Art::warnung, u"Wichtige Mitteilung"_s).knopf(QMessageBox::Ok, Art::information, u"Mitteilungen"_s);

  // Only starts the job and returns, so the disabled button and its tooltip can be checked before
  // the event loop delivers the answer.
  fenster.mitteilungen_anzeigen();
  QVERIFY(!fenster.btn_mitteilungen->isEnabled());
  QCOMPARE(fenster.btn_mitteilungen->toolTip(), u"Mitteilungen werden aktualisiert …"_s);
  // Keeps the event loop running until the job is gone; the answer is processed and both boxes are
  // opened and answered within this wait.
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);

  QVERIFY(_antworter->alles_beantwortet());
  const auto& anfragen = _antworter->anfragen();
  QCOMPARE(anfragen.size(), 2);
  QCOMPARE(anfragen[0].text, u"<b>Achtung</b>"_s);
  QCOMPARE(anfragen[0].zusatz, u"Text von krit"_s);
  QCOMPARE(anfragen[0].knoepfe, (QStringList{u"Weitere Informationen"_s, u"OK"_s}));
  // The list box separates its entries with twelve em dashes between blank lines.
  const QString strich = u"\n\n"_s + QString(12, QChar(0x2014)) + u"\n\n"_s;
  // The entries follow the order of the filter, the read "alt" among them. A link line appears
  // only where the message has a link.
  QCOMPARE(anfragen[1].text, u"<b>Achtung</b>\nText von krit\n2026-03-01 – 2026-06-01\nhttps://dienste.test/krit"_s +
                                 strich + u"Titel alt\nText von alt\n2026-03-01 – 2026-03-31"_s + strich +
                                 u"Titel info\nText von info\n2026-03-01 – 2026-05-01"_s);
  // "OK" in the critical box must not open the link.
  QVERIFY(_geoeffnet.isEmpty());

  QVERIFY(fenster.btn_mitteilungen->isEnabled());
  QCOMPARE(fenster.btn_mitteilungen->toolTip(), u"Mitteilungen (3)"_s);
  QCOMPARE(fenster.mitteilungsleiste->_mitteilungen_anzahl, std::optional<int>(3));
  QCOMPARE(fenster.db->einstellung(u"mitteilungen_letzte_pruefung"_s), u"2026-03-10T12:00:00"_s);

  // isHidden() reports the bar's own state, so the result does not depend on the main window being
  // on the screen.
  QVERIFY(!fenster.mitteilungsleiste->isHidden());
  QCOMPARE(fenster.mitteilungsleiste->mitteilungs_text->textFormat(), Qt::PlainText);
  QCOMPARE(fenster.mitteilungsleiste->mitteilungs_text->text(), u"●  <b>Achtung</b>\nText von krit"_s);
  QVERIFY(!fenster.mitteilungsleiste->btn_mitteilung_link->isHidden());
  QVERIFY(fenster.mitteilungsleiste->styleSheet().contains(u"#fde2e2"_s));
  QVERIFY(fenster.mitteilungsleiste->styleSheet().contains(u"1px solid #c53030"_s));
  // The colours reach the painted bar, its label included, not only the style sheet's text.
  {
    const QImage bild = fenster.mitteilungsleiste->grab().toImage();
    const QRect text = fenster.mitteilungsleiste->mitteilungs_text->geometry();
    // Row 0 is the one-pixel border and row 3 lies below it in the background. The third probe
    // sits at the label's left edge and would reveal a label painting a background of its own.
    QCOMPARE(bild.pixelColor(bild.width() / 2, 0), QColor(u"#c53030"_s));
    QCOMPARE(bild.pixelColor(bild.width() / 2, 3), QColor(u"#fde2e2"_s));
    QCOMPARE(bild.pixelColor(text.left(), text.center().y()), QColor(u"#fde2e2"_s));
  }

  // Opens the link of the message the bar shows at this moment, the critical one.
  fenster._mitteilung_link_oeffnen();
  QCOMPARE(_geoeffnet, (QList<QUrl>{QUrl(u"https://dienste.test/krit"_s)}));

  fenster._mitteilung_gelesen();  // the read warning "alt" stays away; the info follows
  QCOMPARE(fenster.mitteilungsleiste->mitteilungs_text->text(), u"ℹ  Titel info\nText von info"_s);
  QVERIFY(fenster.mitteilungsleiste->btn_mitteilung_link->isHidden());
  QVERIFY(fenster.mitteilungsleiste->styleSheet().contains(u"#dbeafe"_s));
  fenster._mitteilung_gelesen();
  QVERIFY(fenster.mitteilungsleiste->isHidden());
  fenster._mitteilung_gelesen();  // nothing current: nothing happens
  QCOMPARE(fenster.db->einstellung(u"mitteilungen_gelesen"_s), u"[\"alt\",\"krit\",\"info\"]"_s);
  QCOMPARE(fenster.mitteilungsleiste->_mitteilungen_anzahl, std::optional<int>(3));  // read ones still count
  // Still the two boxes from the fetch: marking as read and opening the link ask nothing.
  QCOMPARE(_antworter->anfragen().size(), 2);
}

void TestMitteilungen::kritische_box_oeffnet_den_link() {
  // Valid on a single day, today, and with a query in the link, which must reach the opener
  // unchanged.
  Json liste = Json::array({mitteilung(u"k"_s, u"kritisch"_s, u"2026-03-10"_s, u"2026-03-10"_s,
                                       u"https://dienste.test/mehr?x=1"_s)});
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(200, {}, als_text(_signierer->signiert(dokument(liste)))));
  Hauptfenster fenster(false);
  // Index 0 is "Weitere Informationen", the button that opens the link.
  _antworter->index(0, Art::warnung, u"Wichtige Mitteilung"_s);
  // Not forced, but due at once because the new database holds no stamp. Only the critical box is
  // queued: unlike the bell, this call shows no list.
  fenster._mitteilungen_pruefen();
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  QVERIFY(_antworter->alles_beantwortet());
  QCOMPARE(_geoeffnet, (QList<QUrl>{QUrl(u"https://dienste.test/mehr?x=1"_s)}));
  // The next successful fetch shows the box again while the message stays unread.
  _antworter->index(1, Art::warnung, u"Wichtige Mitteilung"_s);
  // The clock has not moved since the stamp was written, so without true this fetch would not be
  // due yet.
  fenster._mitteilungen_pruefen(true);
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  QVERIFY(_antworter->alles_beantwortet());
  // The second box was closed with "OK", so no link was added to the first.
  QCOMPARE(_geoeffnet.size(), 1);
}

void TestMitteilungen::fehlschlag_data() {
  QTest::addColumn<bool>("manuell");
  QTest::newRow("Glocke: Box mit dem Grund") << true;
  QTest::newRow("automatisch: still") << false;
}

// A failed fetch leaves the bar, the count and the stamp as they were.
void TestMitteilungen::fehlschlag() {
  QFETCH(bool, manuell);
  // A good fetch first gives the test something to preserve. The messages are all of importance
  // "info", so no critical box opens and no answer has to be queued.
  const QByteArray gut = als_text(_signierer->signiert(dokument(viele(2))));
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(200, {}, gut));
  Hauptfenster fenster(false);
  fenster._mitteilungen_pruefen();
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  const QString stempel = fenster.db->einstellung(u"mitteilungen_letzte_pruefung"_s);
  QVERIFY(!stempel.isEmpty());
  const QString leiste = fenster.mitteilungsleiste->mitteilungs_text->text();
  // Importance and end date are equal for both messages, so the id decides and m00 is shown.
  QCOMPARE(leiste, u"ℹ  Titel m00\nText von m00"_s);

  // One hour exceeds the 30 minutes between automatic fetches, so the second one is due even
  // without force. A stamp wrongly written now would also differ from the saved one.
  zeit::uhr_weiter(3600);
  // Well formed but signed with a key that is not accepted. It holds one message instead of two,
  // so a list taken over by mistake would show in the count.
  const QByteArray fremd =
      als_text(TestSignierer(signiert::Schluessel::mitteilungen, false).signiert(dokument(viele(1))));
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(200, {}, fremd));
  if (manuell) {
    _antworter->knopf(QMessageBox::Ok, Art::warnung, u"Mitteilungen nicht abrufbar"_s);
    fenster.mitteilungen_anzeigen();
  } else {
    fenster._mitteilungen_pruefen();
  }
  // Proves that a fetch really started; otherwise the wait below would end at once and the
  // unchanged state would prove nothing.
  QVERIFY(fenster.mitteilungsleiste->_mitteilungsauftrag);
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  QVERIFY(_antworter->alles_beantwortet());
  // Only the bell reports the reason; the automatic fetch fails without opening a box.
  if (manuell) QCOMPARE(_antworter->anfragen().last().text, u"Mitteilungsdatei ist ungültig."_s);
  else QVERIFY(_antworter->anfragen().isEmpty());
  QCOMPARE(fenster.db->einstellung(u"mitteilungen_letzte_pruefung"_s), stempel);
  QCOMPARE(fenster.mitteilungsleiste->_mitteilungen_anzahl, std::optional<int>(2));
  QCOMPARE(fenster.mitteilungsleiste->mitteilungs_text->text(), leiste);
  QVERIFY(!fenster.mitteilungsleiste->isHidden());
  QVERIFY(fenster.btn_mitteilungen->isEnabled());
  // The tooltip loses its number after a failure, although the count behind it is still 2.
  QCOMPARE(fenster.btn_mitteilungen->toolTip(), u"Mitteilungen"_s);
}

void TestMitteilungen::ein_abruf_zur_zeit_und_stempel() {
  _server->route(u"/v1/mitteilungen"_s, TestServer::Antwort(404, {}, {}, 400));
  Hauptfenster fenster(false);
  fenster.db->einstellung_setzen(u"mitteilungen_letzte_pruefung"_s, u"2026-03-10T11:31:00"_s);
  fenster._mitteilungen_pruefen();  // 29 minutes: not yet due
  QVERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  // Exactly 30 minutes before the set clock: the interval is reached and the fetch is due, while
  // 29 minutes above were too few.
  fenster.db->einstellung_setzen(u"mitteilungen_letzte_pruefung"_s, u"2026-03-10T11:30:00"_s);
  fenster._mitteilungen_pruefen();
  // The calls that follow rely on this job still being in progress.
  QVERIFY(fenster.mitteilungsleiste->_mitteilungsauftrag);
  fenster._mitteilungen_pruefen(true);  // one job at a time, forced or not
  _antworter->knopf(QMessageBox::Ok, Art::information, u"Mitteilungen"_s);
  // With a job under way the bell only says so in a box and starts nothing.
  fenster.mitteilungen_anzeigen();
  QCOMPARE(_antworter->anfragen().size(), 1);
  QCOMPARE(_antworter->anfragen().first().text, u"Mitteilungen werden bereits abgerufen."_s);
  // The running job was not started by the bell, so the button was never disabled.
  QVERIFY(fenster.btn_mitteilungen->isEnabled());
  QTRY_VERIFY(!fenster.mitteilungsleiste->_mitteilungsauftrag);
  // Four calls led to a single request: the first was not due, the second fetched, and the last
  // two met the running job.
  QCOMPARE(_server->anzahl(u"/v1/mitteilungen"_s), 1);
  // 404 is no failure: stamped, no messages, the bar stays hidden.
  QCOMPARE(fenster.db->einstellung(u"mitteilungen_letzte_pruefung"_s), u"2026-03-10T12:00:00"_s);
  // Zero and not an empty optional, because the fetch succeeded and found nothing.
  QCOMPARE(fenster.mitteilungsleiste->_mitteilungen_anzahl, std::optional<int>(0));
  QVERIFY(fenster.mitteilungsleiste->isHidden());
  QVERIFY(_antworter->alles_beantwortet());
}

// Written out instead of using Qt's ready-made test main, because the web engine is prepared
// before the QApplication is constructed. The test object is created after the application and
// therefore destroyed before it.
int main(int argc, char** argv) {
  webengine_vorbereiten();
  QApplication app(argc, argv);
  TestMitteilungen pruefung;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&pruefung, argc, argv);
}
#include "test_mitteilungen.moc"

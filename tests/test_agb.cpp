// The terms of use: the check of the signed document, the shipped texts, the cache that only
// moves forward, the consent record, the fetch over a loopback HTTPS server, the consent
// dialog's read-to-the-end rule and its links, the gate at start, the main window's daily
// fetch and legal-texts viewer, and the built program declining at the gate.

#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/programmlauf.h"
#include "unterstuetzung/signierer.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "agb.h"
#include "agb_dialog.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "mainwindow.h"
#include "netz.h"
#include "programm.h"
#include "ressourcen.h"
#include "sprache.h"
#include "verbindung.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Art = rueckfrage::Art;

// Lets a function be a column of the test data, which stores its values in QVariant. The macro has
// to stand outside of namespaces and names the same type as the alias below.
Q_DECLARE_METATYPE(std::function<void(Json&)>)

namespace {

using Aenderung = std::function<void(Json&)>;

// A complete document without a signature that passes the checks once signed. The default version
// 2 is one above the shipped terms. The change note is present even when empty, because the key is
// required.
Json grundform(int version = 2, const QString& text = u"# AGB\n\nNeue Fassung."_s, const QString& hinweis = {}) {
  return Json{{"schema", 2},
              {"signierer", "agbserver"},
              {"produkt", "Lumeranthe"},
              {"version", version},
              {"erstellt", "2026-03-01T10:00:00Z"},
              {"stand", "1. April 2026"},
              {"aenderungshinweis", hinweis.toStdString()},
              {"text", text.toStdString()}};
}

// Turns the outcome into a text that can be compared: empty means accepted, otherwise it is the
// message shown to the user. Other exception types are let through and fail the test.
QString meldung_von(const Json& dokument) {
  try {
    agb::dokument_pruefen(dokument);
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  }
  return {};
}

// Builds the text from the same JSON, so both halves of the document agree, as they would after a
// fetch.
signiert::Dokument als_dokument(const Json& inhalt) { return {inhalt, jsontext::kompakt(inhalt)}; }

// Makes a text longer than the dialog, so that there is something to scroll.
QString viel_text(int absaetze) {
  QStringList teile;
  for (int i = 1; i <= absaetze; ++i)
    teile << u"## Abschnitt %1\n\nDer Nutzer liest diesen Abschnitt aufmerksam bis zum Ende."_s.arg(i);
  return teile.join(u"\n\n"_s);
}

// Runs `tun` on the modal window the code under test opens next, while that code waits in it.
void beim_naechsten_dialog(std::function<void(QWidget*)> tun) {
  // The code under test blocks in its own event loop, so the action has to come from a timer set
  // up beforehand. The timer polls until a visible modal window exists. Arm it only when one is
  // sure to come: otherwise it keeps running and may catch the dialog of a later test.
  auto* takt = new QTimer;
  takt->setInterval(20);
  QObject::connect(takt, &QTimer::timeout, [takt, tun = std::move(tun)] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before the action runs, because the action may process events and would otherwise be
    // started a second time.
    takt->stop();
    // Deletion is put off because this code is called by the timer. An immediate delete would also
    // destroy the connected function and the action stored in it before it ran.
    takt->deleteLater();
    tun(dialog);
  });
  takt->start();
}

// Sends the key straight to the dialog, which takes Escape as a rejection; no keyboard focus is
// needed.
void esc_druecken(QWidget* ziel) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(ziel, &esc);
}

// Scrolls to the end, ticks and consents, as a reader would.
void zustimmen(AGBDialog* dialog) {
  // The order matters: reaching the end frees the tick box, the tick frees the button, and click()
  // does nothing on a disabled button.
  QScrollBar* leiste = dialog->textfeld->verticalScrollBar();
  leiste->setValue(leiste->maximum());
  dialog->haken->setChecked(true);
  dialog->zustimmen->click();
}

}  // namespace

// The data folder lasts for the whole run, while store, signer and scripted answers are made anew
// for each row. Most tests put a signed document in the cache or a consent in the settings, then
// ask the terms functions, the dialog or the main window what follows from it.
class TestAgb : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void pruefreihenfolge_data();
  void pruefreihenfolge();
  void stand_aus_text_data();
  void stand_aus_text();
  void mitgelieferte_texte();
  void cache_geht_nur_vorwaerts();
  void kaputter_cache_zaehlt_nicht();
  void zustimmung_data();
  void zustimmung();
  void abruf_data();
  void abruf();

  void kopfzeile_mit_stand_data();
  void kopfzeile_mit_stand();
  void kopfzeile_englisch();
  void haken_erst_am_ende();
  void kurzer_text_gibt_nach_dem_zeigen_frei();
  void links_data();
  void links();
  void leser_data();
  void leser();
  void englische_links_nur_mit_text();

  void tor_esc_lehnt_ab_und_speichert_nichts();
  void tor_neuere_fassung_zeigt_hinweis_data();
  void tor_neuere_fassung_zeigt_hinweis();
  void tor_signierter_text_mit_den_worten_des_ersatztexts();
  void tor_ohne_mitgelieferte_agb_data();
  void tor_ohne_mitgelieferte_agb();
  void tor_mit_geschlossenem_speicher();

  void hauptfenster_taegliche_pruefung_data();
  void hauptfenster_taegliche_pruefung();
  void rechtstexte_fenster_data();
  void rechtstexte_fenster();

  void programm_beendet_sich_nach_ablehnung();

 private:
  Datenbank& db() { return *_db; }
  // Writes past cache_schreiben and so past its signature and version checks. Tests can thereby
  // plant a document that the regular path would refuse.
  void cache_setzen(const Json& dokument) {
    _db->einstellung_setzen(agb::CACHE_SCHLUESSEL.schluessel(), jsontext::kompakt(dokument));
  }
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<TestSignierer> _signierer;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestAgb::initTestCase() {
  // Must exist before init removes or opens a store, so that both act on the test's folder.
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestAgb::init() {
  // The folder is shared, so the file of the previous row is removed before a new store is opened.
  // Consents and cached terms thus do not carry over.
  QVERIFY(TestDatenordner::store_entfernen());
  _db = std::make_unique<Datenbank>();
  // Documents signed by this one pass the program's check until cleanup releases it.
  _signierer = std::make_unique<TestSignierer>(signiert::Schluessel::mitteilungen);
  _antworter = std::make_unique<SkriptAntworter>();
}

void TestAgb::cleanup() {
  // The result is taken while the answerer still exists but checked at the very end. A failing
  // QVERIFY returns at once and would skip the rest of the teardown.
  const bool beantwortet = _antworter->alles_beantwortet();
  _antworter.reset();
  _db.reset();
  _signierer.reset();
  // Undoes the empty resource folder that some tests set, so the next one finds the shipped texts
  // again.
  ressourcen::basis_setzen({});
  zeit::uhr_freigeben();
  QVERIFY(beantwortet);
}

// ---- the signed document ------------------------------------------------------------------

void TestAgb::pruefreihenfolge_data() {
  QTest::addColumn<Aenderung>("aendern");
  // True changes the document and then signs it, so a content rule must reject it despite a valid
  // signature. False changes it after signing, for rows about the signature itself or about a
  // document that cannot be signed.
  QTest::addColumn<bool>("signieren");
  QTest::addColumn<QString>("meldung");
  const QString format = u"AGB-Datei hat ein unbekanntes Format."_s;
  const QString signierer = u"AGB-Datei hat einen unbekannten Signierer."_s;
  const QString text = u"AGB-Text ist leer oder zu groß."_s;
  const QString kopf = u"AGB-Kopfangaben sind zu lang."_s;
  // Converts each lambda to the declared function type. Streamed directly, each would have its own
  // type and not match the column.
  const auto zeile = [](const char* name, Aenderung a, bool signieren, const QString& meldung) {
    QTest::newRow(name) << a << signieren << meldung;
  };
  zeile("gültig", [](Json&) {}, true, {});
  zeile("mit allen Infotexten", [](Json& d) { d["datenschutz"] = "D"; d["agb_en"] = "E"; d["datenschutz_en"] = "DE"; },
        true, {});
  // An array has no place for a signature, so it is put in after signing and must be caught as a
  // format error.
  zeile("kein Objekt", [](Json& d) { d = Json::array({1}); }, false, format);
  // The set of keys is closed: an unknown one is refused even when the signature covers it.
  zeile("fremder Schlüssel", [](Json& d) { d["extra"] = 1; }, true, format);
  zeile("aenderungshinweis fehlt", [](Json& d) { d.erase("aenderungshinweis"); }, true, format);
  zeile("signatur fehlt", [](Json& d) { d.erase("signatur"); }, false, format);
  // A wrong schema and a wrong signer share one message.
  zeile("schema 1", [](Json& d) { d["schema"] = 1; }, true, signierer);
  zeile("anderer Signierer", [](Json& d) { d["signierer"] = "konfigserver"; }, true, signierer);
  zeile("anderes Produkt", [](Json& d) { d["produkt"] = "Anderes"; }, true, u"AGB-Datei gehört nicht zu Lumeranthe."_s);
  zeile("version 0", [](Json& d) { d["version"] = 0; }, true, u"AGB-Version ist ungültig."_s);
  zeile("version als Text", [](Json& d) { d["version"] = "2"; }, true, u"AGB-Version ist ungültig."_s);
  zeile("stand keine Zeichenkette", [](Json& d) { d["stand"] = 5; }, true, u"AGB-Feld stand ist ungültig."_s);
  zeile("erstellt keine Zeichenkette", [](Json& d) { d["erstellt"] = nullptr; }, true,
        u"AGB-Feld erstellt ist ungültig."_s);
  // Blank text counts as empty and gives the same message as text that is too long.
  zeile("text nur Leerraum", [](Json& d) { d["text"] = " \n\t "; }, true, text);
  // The limit itself is allowed: 262144 characters pass, 262145 do not.
  zeile("text genau an der Grenze", [](Json& d) { d["text"] = std::string(262144, 'a'); }, true, {});
  zeile("text ein Zeichen zu lang", [](Json& d) { d["text"] = std::string(262145, 'a'); }, true, text);
  // Characters, not bytes: 262,144 umlauts are twice as many bytes.
  zeile("Umlaute zählen als Zeichen", [](Json& d) {
    // Each "ä" takes two bytes in UTF-8, so this text has 524288 bytes but 262144 characters, and
    // it passes.
    std::string s;
    for (int i = 0; i < 262144; ++i) s += "ä";
    d["text"] = s;
  }, true, {});
  zeile("stand 80 Zeichen", [](Json& d) { d["stand"] = std::string(80, 's'); }, true, {});
  // 80 characters pass and 81 fail. A change note that is too long gives the same message.
  zeile("stand 81 Zeichen", [](Json& d) { d["stand"] = std::string(81, 's'); }, true, kopf);
  zeile("hinweis 2001 Zeichen", [](Json& d) { d["aenderungshinweis"] = std::string(2001, 'h'); }, true, kopf);
  zeile("datenschutz keine Zeichenkette", [](Json& d) { d["datenschutz"] = Json::array(); }, true,
        u"AGB-Feld datenschutz ist ungültig."_s);
  // The optional texts are checked one by one, and the message names the field.
  zeile("agb_en zu groß", [](Json& d) { d["agb_en"] = std::string(262145, 'e'); }, true,
        u"AGB-Feld agb_en ist zu groß."_s);
  // A signature of excessive length is reported as missing, not as invalid.
  zeile("signatur 201 Zeichen", [](Json& d) { d["signatur"] = std::string(201, 'A'); }, false,
        u"AGB-Signatur fehlt."_s);
  // All fields are well formed here, so the failure can come from the signature check alone.
  zeile("nach dem Signieren geändert", [](Json& d) { d["text"] = "Andere AGB"; }, false,
        u"AGB-Signatur ist ungültig."_s);
}

void TestAgb::pruefreihenfolge() {
  QFETCH(Aenderung, aendern);
  QFETCH(bool, signieren);
  QFETCH(QString, meldung);
  Json dokument = grundform();
  // The branches differ only in the order of signing and changing.
  if (signieren) {
    aendern(dokument);
    // Signing adds a key and therefore needs an object.
    if (dokument.is_object()) dokument = _signierer->signiert(dokument);
  } else {
    dokument = _signierer->signiert(dokument);
    aendern(dokument);
  }
  QCOMPARE(meldung_von(dokument), meldung);
}

// ---- the shipped texts and the governing terms --------------------------------------------

void TestAgb::stand_aus_text_data() {
  // The date counts only when label and date stand together in one bold passage; otherwise the
  // result is empty and the header leaves the date out.
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("stand");
  QTest::newRow("fett mit Datum") << u"# AGB\n\n**Stand: 1. März 2026**\n"_s << u"1. März 2026"_s;
  QTest::newRow("Leerraum innen") << u"**Stand:   Mai 2026  **"_s << u"Mai 2026"_s;
  // The match ends at the nearest closing asterisks, so the second date is not drawn in.
  QTest::newRow("die erste Stelle zählt") << u"**Stand: A** und **Stand: B**"_s << u"A"_s;
  // The bold passage ends right after the colon, so it contains no date.
  QTest::newRow("nur das Wort fett") << u"**Stand:** 1. März 2026"_s << QString();
  QTest::newRow("nicht fett") << u"Stand: 1. März 2026"_s << QString();
  QTest::newRow("ohne Zeile") << u"# AGB"_s << QString();
}

void TestAgb::stand_aus_text() {
  QFETCH(QString, text);
  QFETCH(QString, stand);
  QCOMPARE(agb::_stand_aus_text(text), stand);
}

void TestAgb::mitgelieferte_texte() {
  // The shipped files are found beside the program and carry a date.
  const AGBFassung mitgeliefert = agb::_bundled();
  // The shipped file has no version of its own in this test; it counts as version 1, which is also
  // the least a user must have agreed to.
  QCOMPARE(mitgeliefert.version, 1);
  QVERIFY(!mitgeliefert.ersatztext);
  QVERIFY(!mitgeliefert.stand.isEmpty());
  QVERIFY(mitgeliefert.aenderungshinweis.isEmpty());
  QVERIFY(!agb::agb_text_en().isEmpty());
  QVERIFY(!agb::datenschutz_text_en().isEmpty());

  // Without them: the fallback, marked as such, and no English texts.
  QTemporaryDir leer;
  // An empty folder stands in for an installation without its text files.
  ressourcen::basis_setzen(leer.path());
  const AGBFassung ersatz = agb::_bundled();
  QCOMPARE(ersatz.version, 1);
  // This flag, not the wording, marks the fallback. The gate relies on it to refuse a first start.
  QVERIFY(ersatz.ersatztext);
  QVERIFY(ersatz.stand.isEmpty());
  QVERIFY(ersatz.text.contains(u"konnten nicht geladen"_s));
  QCOMPARE(agb::datenschutz_text(),
           u"# Datenschutzerklärung\n\nBitte sehen Sie die aktuelle Fassung auf der Website des Anbieters ein.\n"_s);
  QCOMPARE(agb::agb_text_en(), QString());
  // A verified cache governs, and its privacy text is preferred to the missing file.
  Json d = grundform(1);
  // Added before signing so that the signature covers it. Version 1 equals the shipped version,
  // and the cached document still takes precedence.
  d["datenschutz"] = "Aus dem Dokument";
  cache_setzen(_signierer->signiert(d));
  const AGBFassung aktuell = agb::aktuelle(db());
  QVERIFY(!aktuell.ersatztext);
  QCOMPARE(aktuell.text, u"# AGB\n\nNeue Fassung."_s);
  QCOMPARE(agb::datenschutz_text(&db()), u"Aus dem Dokument"_s);
  // The same text must come out whether the terms are read from the store or handed in already
  // loaded.
  QCOMPARE(agb::datenschutz_text(&db(), &aktuell), u"Aus dem Dokument"_s);
}

void TestAgb::cache_geht_nur_vorwaerts() {
  // Reads back through the normal lookup, so each check covers both what was stored and what then
  // governs.
  const auto version_im_cache = [this] { return agb::aktuelle(db()).version; };
  QVERIFY(agb::cache_schreiben(db(), als_dokument(_signierer->signiert(grundform(3, u"Drei"_s)))));
  QCOMPARE(version_im_cache(), 3);
  // An older version arriving later keeps the newer one.
  QVERIFY(!agb::cache_schreiben(db(), als_dokument(_signierer->signiert(grundform(2, u"Zwei"_s)))));
  QCOMPARE(version_im_cache(), 3);
  QCOMPARE(agb::aktuelle(db()).text, u"Drei"_s);
  // The same version replaces it; so does a higher one.
  QVERIFY(agb::cache_schreiben(db(), als_dokument(_signierer->signiert(grundform(3, u"Drei neu"_s)))));
  QCOMPARE(agb::aktuelle(db()).text, u"Drei neu"_s);
  QVERIFY(agb::cache_schreiben(db(), als_dokument(_signierer->signiert(grundform(4)))));
  QCOMPARE(version_im_cache(), 4);
  // Nothing and an unsigned document change nothing.
  QVERIFY(!agb::cache_schreiben(db(), std::nullopt));
  // Version 9 would win by number, but without a signature it is not stored.
  QVERIFY(!agb::cache_schreiben(db(), als_dokument(grundform(9))));
  QCOMPARE(version_im_cache(), 4);
}

void TestAgb::kaputter_cache_zaehlt_nicht() {
  const QString text = jsontext::kompakt(_signierer->signiert(grundform(5)));
  // Swapping one word leaves valid JSON with a signature that no longer fits. The lookup then goes
  // back to the shipped version 1 without an error.
  db().einstellung_setzen(agb::CACHE_SCHLUESSEL.schluessel(), QString(text).replace(u"Neue"_s, u"Alte"_s));
  QCOMPARE(agb::aktuelle(db()).version, 1);
  QVERIFY(!agb::aktuelle(db()).ersatztext);
  db().einstellung_setzen(agb::CACHE_SCHLUESSEL.schluessel(), u"{kein json"_s);
  QCOMPARE(agb::aktuelle(db()).version, 1);
  // A cached document that verifies governs again; one signed by another key does not.
  db().einstellung_setzen(agb::CACHE_SCHLUESSEL.schluessel(), text);
  QCOMPARE(agb::aktuelle(db()).version, 5);
  // This signer makes a well-formed signature, but the program is not told to trust its key.
  TestSignierer fremd(signiert::Schluessel::mitteilungen, /*vertrauen=*/false);
  cache_setzen(fremd.signiert(grundform(6)));
  QCOMPARE(agb::aktuelle(db()).version, 1);
}

// A missing, empty or unreadable record counts as version 0, meaning no consent, so damage leads
// to the question being asked again.
void TestAgb::zustimmung_data() {
  QTest::addColumn<QString>("gespeichert");  // "-": no setting
  QTest::addColumn<qint64>("version");
  QTest::newRow("keine") << u"-"_s << qint64(0);
  QTest::newRow("leer") << QString() << qint64(0);
  QTest::newRow("kein Zahltext") << u"zwei"_s << qint64(0);
  QTest::newRow("eins") << u"1"_s << qint64(1);
  QTest::newRow("sieben") << u"7"_s << qint64(7);
}

void TestAgb::zustimmung() {
  QFETCH(QString, gespeichert);
  QFETCH(qint64, version);
  if (gespeichert != u"-"_s) db().einstellung_setzen(agb::ZUGESTIMMT_VERSION.schluessel(), gespeichert);
  QCOMPARE(agb::zugestimmte_version(db()), version);
  // The cache is empty, so version 1 governs and each stored version from 1 upwards is enough,
  // including 7.
  QCOMPARE(agb::braucht_zustimmung(db()), version < 1);

  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5)));
  AGBFassung fassung;
  fassung.version = 8;
  fassung.stand = u"Juni 2026"_s;
  agb::zustimmung_speichern(db(), fassung);
  // The keys are written out on purpose: existing stores hold consents under these names, and a
  // renamed key would make users agree again.
  QCOMPARE(db().einstellung(u"agb_zugestimmt_version"_s), u"8"_s);
  QCOMPARE(db().einstellung(u"agb_zugestimmt_stand"_s), u"Juni 2026"_s);
  QCOMPARE(db().einstellung(u"agb_zugestimmt_am"_s), u"2026-03-02T09:30:05"_s);
}

// Each row is one server reply. The outcome is folded into one word or the error message, so that
// success, absence and failure share a column.
void TestAgb::abruf_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("auffuellen");  // body padded to this many bytes, 0: as it is
  QTest::addColumn<QString>("ergebnis");  // "dokument", "nichts" or the error
  QTest::newRow("262144 Bytes") << 200 << 262144 << u"dokument"_s;
  // This limit counts the bytes of the reply, unlike the limit for the text field, which counts
  // characters.
  QTest::newRow("262145 Bytes") << 200 << 262145 << u"AGB-Datei ist unerwartet groß."_s;
  // A missing document is a normal outcome and no error; other failures such as 500 raise a
  // message.
  QTest::newRow("404") << 404 << 0 << u"nichts"_s;
  QTest::newRow("500") << 500 << 0 << u"AGB-Server antwortet mit Fehler 500."_s;
  // A value below 0 does not pad but alters the signed content.
  QTest::newRow("Prüfung scheitert") << 200 << -1 << u"AGB-Datei ist ungültig."_s;
}

void TestAgb::abruf() {
  QFETCH(int, status);
  QFETCH(int, auffuellen);
  QFETCH(QString, ergebnis);
  TestServer server(TestServer::Tls);
  // The test server has its own certificate authority, which the client must know before it
  // accepts the connection.
  netz::ca_datei_setzen(server.ca_pfad());
  // The address ends in a slash here, and the request must still arrive at /v1/agb.
  programm::anbieter_url_setzen(server.basis() + u"/"_s);
  QByteArray koerper = jsontext::kompakt(_signierer->signiert(grundform())).toUtf8();
  // Blanks after the closing brace are allowed in JSON, so the reply grows to the exact size
  // without touching the signed content.
  if (auffuellen > 0) koerper.append(QByteArray(auffuellen - koerper.size(), ' '));
  // Replaces the signer by a word of equal length. The fetch reports this as one general message
  // and does not pass on the detailed reason.
  if (auffuellen < 0) koerper.replace("agbserver", "agbfremde");
  server.route(u"/v1/agb"_s, TestServer::Antwort(status, {}, koerper));
  QString erhalten;
  try {
    const auto dokument = agb::laden();
    erhalten = dokument ? u"dokument"_s : u"nichts"_s;
    // The text must be the reply byte for byte, padding included.
    if (dokument) QCOMPARE(dokument->text.toUtf8(), koerper);
  } catch (const Meldungsfehler& fehler) {
    erhalten = fehler.meldung();
  }
  const auto kopf = server.letzte_kopfzeilen(u"/v1/agb"_s);
  // The global settings are put back before the comparisons, because a failing one leaves the
  // function.
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  QCOMPARE(erhalten, ergebnis);
  // Header names are compared without regard to case, as HTTP requires. A missing header gives an
  // empty text and fails the comparison.
  const auto wert = [&kopf](const QString& name) {
    for (const auto& [n, w] : kopf)
      if (n.compare(name, Qt::CaseInsensitive) == 0) return w;
    return QString();
  };
  QCOMPARE(wert(u"Accept"_s), u"application/json"_s);
  QCOMPARE(wert(u"Cache-Control"_s), u"no-cache"_s);
  QCOMPARE(wert(u"Pragma"_s), u"no-cache"_s);
}

// ---- the consent dialog -------------------------------------------------------------------

void TestAgb::kopfzeile_mit_stand_data() {
  QTest::addColumn<QString>("stand");
  QTest::addColumn<QString>("kopf");
  // With a date, three blanks and the bracket are appended; without one the sentence stands alone
  // and no empty bracket appears.
  const QString satz = u"Bitte lesen Sie die AGB und stimmen Sie zu, um Lumeranthe zu nutzen."_s;
  QTest::newRow("mit Stand") << u"1. März 2026"_s << satz + u"   (Stand: 1. März 2026)"_s;
  QTest::newRow("ohne Stand") << QString() << satz;
}

void TestAgb::kopfzeile_mit_stand() {
  QFETCH(QString, stand);
  QFETCH(QString, kopf);
  AGBFassung fassung;
  fassung.stand = stand;
  fassung.text = u"Kurz."_s;
  AGBDialog dialog(fassung);
  QCOMPARE(dialog.kopfzeile->text(), kopf);
  QCOMPARE(dialog.windowTitle(), u"Allgemeine Geschäftsbedingungen"_s);
  // The shipped terms bring their date to the header.
  AGBDialog mitgeliefert(agb::_bundled());
  QVERIFY(mitgeliefert.kopfzeile->text().endsWith(u"   (Stand: "_s + agb::_bundled().stand + u")"_s));
  // The shipped terms carry no change note, so the box for it is not created.
  QVERIFY(!mitgeliefert.hinweisbox);
}

// In English the date the terms carry is written the English way.
void TestAgb::kopfzeile_englisch() {
  sprache::waehlen(u"en"_s);
  // Runs on each way out, including a failed check, so later tests get German texts again.
  const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
  AGBFassung fassung;
  fassung.stand = u"1. März 2026"_s;
  fassung.text = u"Kurz."_s;
  AGBDialog dialog(fassung);
  QVERIFY2(dialog.kopfzeile->text().endsWith(u"   (As of: 1 March 2026)"_s), qPrintable(dialog.kopfzeile->text()));
}

void TestAgb::haken_erst_am_ende() {
  AGBFassung fassung;
  // Sixty sections overflow the field by far, which the check on the scroll range confirms.
  fassung.text = viel_text(60);
  AGBDialog dialog(fassung);
  dialog.show();
  // The scroll range is known only after the window has been laid out, so the test waits and then
  // handles the remaining events.
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCoreApplication::processEvents();
  QScrollBar* leiste = dialog.textfeld->verticalScrollBar();
  QVERIFY(leiste->maximum() > 100);
  QVERIFY(!dialog.haken->isEnabled());
  QVERIFY(!dialog.zustimmen->isEnabled());
  const QString vorher = dialog.endhinweis->text();

  // The end is reached with a tolerance of 4: at the maximum minus 5 the box stays locked, at
  // minus 4 it opens.
  leiste->setValue(leiste->maximum() - 5);
  QVERIFY(!dialog.haken->isEnabled());
  QCOMPARE(dialog.endhinweis->text(), vorher);
  leiste->setValue(leiste->maximum() - 4);
  QVERIFY(dialog.haken->isEnabled());
  QCOMPARE(dialog.endhinweis->text(),
           u"Sie sind am Ende angelangt. Bitte bestätigen Sie unten, dass Sie die AGB gelesen haben."_s);
  QVERIFY(!dialog.zustimmen->isEnabled());  // the tick comes first

  leiste->setValue(0);  // scrolling back up does not lock again
  QVERIFY(dialog.haken->isEnabled());
  dialog.haken->setChecked(true);
  QVERIFY(dialog.zustimmen->isEnabled());
  // The button follows the tick in both directions, while the tick box itself stays free once the
  // end was seen.
  dialog.haken->setChecked(false);
  QVERIFY(!dialog.zustimmen->isEnabled());
}

void TestAgb::kurzer_text_gibt_nach_dem_zeigen_frei() {
  AGBFassung fassung;
  fassung.text = u"Kurz und bündig."_s;
  AGBDialog dialog(fassung);
  // Before it is shown, the text has no size yet: nothing is unlocked.
  QCoreApplication::processEvents();
  // A text without a layout has nothing to scroll and would look like one read to its end, so
  // unlocking has to wait for the window.
  QVERIFY(!dialog.haken->isEnabled());
  dialog.show();
  // The release comes from the event loop after showing, so the check is repeated until it holds.
  QTRY_VERIFY(dialog.haken->isEnabled());
  QVERIFY(!dialog.zustimmen->isEnabled());
}

// Only http and https with a host leave the dialog. Relative links fail too, as they have no base
// address.
void TestAgb::links_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<bool>("geoeffnet");
  QTest::newRow("https") << u"https://anbieter.example/agb?x=1"_s << true;
  QTest::newRow("http") << u"http://anbieter.example/"_s << true;
  QTest::newRow("file") << u"file:///etc/passwd"_s << false;
  QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
  QTest::newRow("relativ") << u"datenschutz.html"_s << false;
  QTest::newRow("ohne Rechner") << u"https:///pfad"_s << false;
  QTest::newRow("mailto") << u"mailto:info@anbieter.example"_s << false;
}

void TestAgb::links() {
  QFETCH(QString, link);
  QFETCH(bool, geoeffnet);
  QList<QUrl> offen;
  AGBFassung fassung;
  fassung.text = u"[Verweis]("_s + link + u")"_s;
  // The opener is replaced by a list, so no browser starts and each passed address can be counted.
  AGBDialog dialog(fassung, false, nullptr, [&offen](const QUrl& url) { offen << url; });
  // Emitted by hand, so the dialog's handler alone decides, whatever the text field would make of
  // a real click.
  emit dialog.textfeld->anchorClicked(QUrl(link));
  QCOMPARE(offen.size(), geoeffnet ? 1 : 0);
  if (geoeffnet) QCOMPARE(offen.first(), QUrl(link));
  // A click never navigates the text field itself.
  QVERIFY(dialog.textfeld->source().isEmpty());
  QVERIFY(dialog.textfeld->toPlainText().contains(u"Verweis"_s));
}

// The first column is the object name of the link label. English readers keep an English title and
// button although the program runs in German.
void TestAgb::leser_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<QString>("titel");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("knopf");
  QTest::newRow("englische AGB") << u"link_en"_s << u"Terms and Conditions (English)"_s << u"Terms in English"_s
                                 << u"Close"_s;
  QTest::newRow("Datenschutz") << u"link_datenschutz"_s << u"Datenschutzerklärung"_s << u"Datenschutz laut Dokument"_s
                               << u"Schließen"_s;
  QTest::newRow("englischer Datenschutz") << u"link_datenschutz_en"_s << u"Privacy Policy (English)"_s
                                          << u"Privacy in English"_s << u"Close"_s;
}

void TestAgb::leser() {
  // Each link of the consent dialog opens its reader with the text the shown terms carry.
  QFETCH(QString, link);
  QFETCH(QString, titel);
  QFETCH(QString, text);
  QFETCH(QString, knopf);
  AGBFassung fassung;
  fassung.text = u"Kurz."_s;
  fassung.agb_en = u"Terms in English"_s;
  fassung.datenschutz = u"Datenschutz laut Dokument"_s;
  fassung.datenschutz_en = u"Privacy in English"_s;
  AGBDialog dialog(fassung);
  // Found by object name, so renaming a label in the dialog breaks this lookup and not the build.
  auto* label = dialog.findChild<QLabel*>(link);
  QVERIFY(label);
  QString gesehen_titel, gesehen_text, gesehen_knopf;
  // Must be set up before the link is activated, because the handler waits in the reader until it
  // is closed.
  beim_naechsten_dialog([&](QWidget* leser) {
    gesehen_titel = leser->windowTitle();
    // Missing parts leave the texts empty, so the comparisons below report them after the reader
    // is gone.
    if (auto* feld = leser->findChild<QTextBrowser*>(u"textfeld"_s)) gesehen_text = feld->toPlainText();
    if (auto* schliessen = leser->findChild<QPushButton*>()) {
      gesehen_knopf = schliessen->text();
      // Closes the reader through its own button, which also shows that this button ends the
      // dialog.
      schliessen->click();
    }
  });
  emit label->linkActivated(u"#"_s);
  QCOMPARE(gesehen_titel, titel);
  QCOMPARE(gesehen_text, text);
  QCOMPARE(gesehen_knopf, knopf);
}

void TestAgb::englische_links_nur_mit_text() {
  AGBFassung fassung;
  // No English policy is set at all and the English terms are blank, so both would have to come
  // from the shipped files.
  fassung.text = u"Kurz."_s;
  fassung.agb_en = u"  \n"_s;  // blank counts as none
  QTemporaryDir leer;
  ressourcen::basis_setzen(leer.path());
  AGBDialog ohne(fassung);
  QVERIFY(!ohne.findChild<QLabel*>(u"link_en"_s));
  QVERIFY(!ohne.findChild<QLabel*>(u"link_datenschutz_en"_s));
  QVERIFY(ohne.findChild<QLabel*>(u"link_datenschutz"_s));  // the German policy has its fallback
  // The links are decided when a dialog is built, so a second one is made after the files are
  // available again.
  ressourcen::basis_setzen({});
  AGBDialog mit_dateien(fassung);  // the shipped English files fill in
  QVERIFY(mit_dateien.findChild<QLabel*>(u"link_en"_s));
  QVERIFY(mit_dateien.findChild<QLabel*>(u"link_datenschutz_en"_s));
}

// ---- the gate -----------------------------------------------------------------------------

void TestAgb::tor_esc_lehnt_ab_und_speichert_nichts() {
  bool war_agb_dialog = false;
  // Remembers the type of the window and then rejects it, so a message box in its place would be
  // noticed.
  beim_naechsten_dialog([&](QWidget* dialog) {
    war_agb_dialog = qobject_cast<AGBDialog*>(dialog) != nullptr;
    esc_druecken(dialog);
  });
  QVERIFY(!agb_dialog::zustimmung_einholen(db(), nullptr));
  QVERIFY(war_agb_dialog);
  // The default "-" tells a setting that was not written from one written as an empty text. None
  // of the three may appear after a refusal.
  for (const einstellungstabelle::Textwert* eintrag : {&agb::ZUGESTIMMT_VERSION, &agb::ZUGESTIMMT_STAND, &agb::ZUGESTIMMT_AM})
    QCOMPARE(db().einstellung(eintrag->schluessel(), u"-"_s), u"-"_s);
}

// The version number alone decides whether to ask. The change note is shown to users who agreed to
// an earlier version; on a first consent there is nothing to compare with.
void TestAgb::tor_neuere_fassung_zeigt_hinweis_data() {
  QTest::addColumn<QString>("zugestimmt");
  QTest::addColumn<int>("cache_version");
  QTest::addColumn<QString>("hinweis");
  QTest::addColumn<bool>("dialog");
  QTest::addColumn<bool>("box");
  QTest::newRow("Version 2 mit Hinweis nach Zustimmung zu 1") << u"1"_s << 2 << u"Neu: Abschnitt 5."_s << true << true;
  QTest::newRow("Version 2 ohne Hinweis") << u"1"_s << 2 << QString() << true << false;
  QTest::newRow("erste Zustimmung: kein Hinweis") << QString() << 2 << u"Neu: Abschnitt 5."_s << true << false;
  // The text differs but version 1 is already agreed to, so the gate opens without a dialog.
  QTest::newRow("Version 1 zugestimmt, anderer Text") << u"1"_s << 1 << u"Neu"_s << false << false;
}

void TestAgb::tor_neuere_fassung_zeigt_hinweis() {
  QFETCH(QString, zugestimmt);
  QFETCH(int, cache_version);
  QFETCH(QString, hinweis);
  QFETCH(bool, dialog);
  QFETCH(bool, box);
  if (!zugestimmt.isEmpty()) db().einstellung_setzen(agb::ZUGESTIMMT_VERSION.schluessel(), zugestimmt);
  cache_setzen(_signierer->signiert(grundform(cache_version, u"Anderer Text"_s, hinweis)));
  bool gesehen = false, box_sichtbar = false;
  QString hinweistext;
  // Armed only for rows that expect a dialog, since the timer would otherwise wait on into the
  // next test.
  if (dialog) {
    beim_naechsten_dialog([&](QWidget* offen) {
      auto* agb = qobject_cast<AGBDialog*>(offen);
      gesehen = agb != nullptr;
      // The box does not exist when there is no note to show, so the pointer is checked before
      // use.
      if (agb && agb->hinweisbox) {
        // Visibility is read while the dialog is open; once closed, its children count as hidden.
        box_sichtbar = agb->hinweisbox->isVisible();
        hinweistext = agb->hinweisbox->findChild<QLabel*>(u"hinweistext"_s)->text();
      }
      esc_druecken(offen);
    });
  }
  // With no question needed the gate returns true; where the dialog appears it is left with Escape
  // and the result is false.
  QCOMPARE(agb_dialog::zustimmung_einholen(db(), nullptr), !dialog);
  QCOMPARE(gesehen, dialog);
  QCOMPARE(box_sichtbar, box);
  if (box) QCOMPARE(hinweistext, hinweis);
  // The refusal keeps the earlier consent as it was. For the first-time row both sides are empty.
  QCOMPARE(db().einstellung(agb::ZUGESTIMMT_VERSION.schluessel()), zugestimmt);
}

void TestAgb::tor_signierter_text_mit_den_worten_des_ersatztexts() {
  // Only the missing shipped file blocks the start, whatever a signed text says.
  db().einstellung_setzen(agb::ZUGESTIMMT_VERSION.schluessel(), u"1"_s);
  // The text repeats the fallback's words in capitals. A check on wording would take it for the
  // fallback and block the start.
  cache_setzen(_signierer->signiert(grundform(2, u"Falls Preise KONNTEN NICHT GELADEN werden, gilt Abschnitt 3."_s)));
  zeit::uhr_stellen(QDateTime(QDate(2026, 4, 2), QTime(8, 0, 0)));
  bool gesehen = false;
  beim_naechsten_dialog([&](QWidget* offen) {
    auto* agb = qobject_cast<AGBDialog*>(offen);
    gesehen = agb != nullptr;
    if (agb) zustimmen(agb);
  });
  QVERIFY(agb_dialog::zustimmung_einholen(db(), nullptr));
  QVERIFY(gesehen);
  QCOMPARE(db().einstellung(u"agb_zugestimmt_version"_s), u"2"_s);
  // Version and date come from the accepted document, the time from the fixed clock.
  QCOMPARE(db().einstellung(u"agb_zugestimmt_stand"_s), u"1. April 2026"_s);
  QCOMPARE(db().einstellung(u"agb_zugestimmt_am"_s), u"2026-04-02T08:00:00"_s);
  QVERIFY(!agb::braucht_zustimmung(db()));
}

// The fallback also counts as version 1. A user who agreed to that version starts as usual, while
// a new user cannot be asked to accept a text that is not there.
void TestAgb::tor_ohne_mitgelieferte_agb_data() {
  QTest::addColumn<QString>("zugestimmt");
  QTest::addColumn<bool>("startet");
  QTest::newRow("nie zugestimmt: Box, kein Start") << QString() << false;
  QTest::newRow("Version 1 zugestimmt: Start ohne Dialog") << u"1"_s << true;
}

void TestAgb::tor_ohne_mitgelieferte_agb() {
  QFETCH(QString, zugestimmt);
  QFETCH(bool, startet);
  QTemporaryDir leer;
  ressourcen::basis_setzen(leer.path());
  if (!zugestimmt.isEmpty()) db().einstellung_setzen(agb::ZUGESTIMMT_VERSION.schluessel(), zugestimmt);
  // Scripted only where the box is due; an unused answer would fail in cleanup.
  if (!startet) _antworter->knopf(QMessageBox::Ok, Art::kritisch, u"AGB konnten nicht geöffnet werden"_s);
  QCOMPARE(agb_dialog::zustimmung_einholen(db(), nullptr), startet);
  if (!startet) {
    QCOMPARE(_antworter->anfragen().size(), 1);
    QCOMPARE(_antworter->anfragen().first().text,
             u"Die erforderlichen AGB konnten nicht sicher angezeigt werden. Lumeranthe wird deshalb nicht gestartet."
             "\n\nDie mitgelieferte AGB-Datei ist nicht lesbar."_s);
  }
  // Neither path writes a consent: the stored value is what it was before.
  QCOMPARE(db().einstellung(agb::ZUGESTIMMT_VERSION.schluessel()), zugestimmt);
}

void TestAgb::tor_mit_geschlossenem_speicher() {
  // A store that fails does not block consent: the shipped terms are asked for; a consent that
  // cannot be recorded ends in the box with the store's reason and no start.
  db().schliessen();
  QString text;
  // Starts as true so that the check also fails if the dialog did not appear.
  bool erneut_gezeigt = true;
  beim_naechsten_dialog([&](QWidget* offen) {
    auto* agb = qobject_cast<AGBDialog*>(offen);
    if (!agb) return;
    text = agb->textfeld->toPlainText();
    erneut_gezeigt = agb->hinweisbox != nullptr;
    // The consent is given in full, so the refusal that follows comes from saving it and not from
    // the user.
    zustimmen(agb);
  });
  _antworter->knopf(QMessageBox::Ok, Art::kritisch, u"AGB konnten nicht geöffnet werden"_s);
  QVERIFY(!agb_dialog::zustimmung_einholen(db(), nullptr));
  QVERIFY(text.startsWith(u"Allgemeine Geschäftsbedingungen für die Nutzung von Lumeranthe"_s));
  QVERIFY(!erneut_gezeigt);
  QCOMPARE(_antworter->anfragen().size(), 1);
  // Only the beginning is compared, as the rest is the store's own error text.
  QVERIFY(_antworter->anfragen().first().text.startsWith(
      u"Die erforderlichen AGB konnten nicht sicher angezeigt werden. Lumeranthe wird deshalb nicht gestartet.\n\n"_s));
}

// ---- the main window ----------------------------------------------------------------------

void TestAgb::hauptfenster_taegliche_pruefung_data() {
  // The check is due when a day has passed since the stamp. The clock stands at 2 March 12:00, so
  // 1 March 13:00 is 23 hours ago and not due, 11:00 is 25 hours ago and due. An unreadable stamp
  // counts as due.
  QTest::addColumn<QString>("stempel");
  QTest::addColumn<int>("cache_vorher");  // 0: none
  QTest::addColumn<bool>("abgerufen");
  // The version that governs afterwards: 1 stands for the shipped terms when nothing was stored.
  QTest::addColumn<int>("cache_nachher");
  QTest::addColumn<int>("status");
  QTest::newRow("fällig, kein Cache") << QString() << 0 << true << 2 << 200;
  QTest::newRow("unlesbarer Stempel") << u"gestern"_s << 0 << true << 2 << 200;
  QTest::newRow("vor 23 Stunden") << u"2026-03-01T13:00:00"_s << 0 << false << 1 << 200;
  QTest::newRow("vor 25 Stunden") << u"2026-03-01T11:00:00"_s << 0 << true << 2 << 200;
  QTest::newRow("neuere Fassung im Cache bleibt") << QString() << 3 << true << 3 << 200;
  // A failed attempt is stamped as well, so a server in trouble is not asked again until the next
  // day.
  QTest::newRow("Serverfehler: gestempelt, Cache bleibt") << QString() << 1 << true << 1 << 500;
}

void TestAgb::hauptfenster_taegliche_pruefung() {
  QFETCH(QString, stempel);
  QFETCH(int, cache_vorher);
  QFETCH(bool, abgerufen);
  QFETCH(int, cache_nachher);
  QFETCH(int, status);
  zeit::uhr_stellen(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  TestServer server(TestServer::Tls);
  netz::ca_datei_setzen(server.ca_pfad());
  programm::anbieter_url_setzen(server.basis());
  // The server offers version 2 in each row, so a cached version 3 has to survive the fetch.
  server.route(u"/v1/agb"_s,
               TestServer::Antwort(status, {}, jsontext::kompakt(_signierer->signiert(grundform(2))).toUtf8()));
  if (cache_vorher) cache_setzen(_signierer->signiert(grundform(cache_vorher)));
  if (!stempel.isEmpty()) db().einstellung_setzen(agb::LETZTE_PRUEFUNG.schluessel(), stempel);
  // Released after the preparation because the window opens the same store itself.
  _db.reset();
  {
    // The inner block ends the window and its store before the fixture opens its own again.
    Hauptfenster fenster(false);
    fenster._agb_pruefen();
    if (abgerufen) {
      QVERIFY(fenster._agb_auftrag);
      // A second call while the first is running must not start another request; the count of
      // requests below confirms it.
      fenster._agb_pruefen();  // one job at a time
      // Handles events until the job has finished and been cleared, since the fetch runs beside
      // the window.
      QTRY_VERIFY(!fenster._agb_auftrag);
      QCOMPARE(fenster.db->einstellung(u"agb_letzte_pruefung"_s), u"2026-03-02T12:00:00"_s);
    } else {
      QVERIFY(!fenster._agb_auftrag);
    }
    QCOMPARE(server.anzahl(u"/v1/agb"_s), abgerufen ? 1 : 0);
    QCOMPARE(agb::aktuelle(*fenster.db).version, cache_nachher);
  }
  programm::anbieter_url_setzen({});
  netz::ca_datei_setzen({});
  _db = std::make_unique<Datenbank>();
}

void TestAgb::rechtstexte_fenster_data() {
  QTest::addColumn<QString>("zugestimmt_am");  // "-": no consent
  QTest::addColumn<QString>("kopf");
  QTest::newRow("ohne Zustimmung") << u"-"_s << u"Stand: 1. April 2026"_s;
  // The header shows the date part of the stored stamp and leaves out the time.
  QTest::newRow("mit Zustimmung") << u"2026-03-05T10:11:12"_s << u"Stand: 1. April 2026   Zugestimmt am 2026-03-05"_s;
}

void TestAgb::rechtstexte_fenster() {
  QFETCH(QString, zugestimmt_am);
  QFETCH(QString, kopf);
  Json d = grundform(2, u"Siehe [Website](https://anbieter.example/agb) und [Datei](file:///etc/hosts)."_s);
  // The English terms come from the document, while the English policy is left out to make the
  // viewer fall back to the shipped file.
  d["agb_en"] = "English terms";
  cache_setzen(_signierer->signiert(d));
  if (zugestimmt_am != u"-"_s) {
    db().einstellung_setzen(u"agb_zugestimmt_version"_s, u"2"_s);
    db().einstellung_setzen(u"agb_zugestimmt_am"_s, zugestimmt_am);
  }
  _db.reset();
  QList<QUrl> geoeffnet;
  // Returning true reports a successful opening, after which the window shows its message.
  desktop::_oeffner_setzen([&geoeffnet](const QUrl& url) {
    geoeffnet << url;
    return true;
  });
  {
    Hauptfenster fenster(false);
    QString titel, gezeigt;
    bool englisch = false, englischer_datenschutz = false;
    beim_naechsten_dialog([&](QWidget* offen) {
      titel = offen->windowTitle();
      if (auto* label = offen->findChild<QLabel*>(u"kopfzeile"_s)) gezeigt = label->text();
      englisch = offen->findChild<QLabel*>(u"link_en"_s) != nullptr;
      englischer_datenschutz = offen->findChild<QLabel*>(u"link_datenschutz_en"_s) != nullptr;
      auto* feld = offen->findChild<QTextBrowser*>(u"textfeld"_s);
      // The file link is clicked first. The list below holds one address, so it was dropped
      // without stopping the next click.
      emit feld->anchorClicked(QUrl(u"file:///etc/hosts"_s));
      emit feld->anchorClicked(QUrl(u"https://anbieter.example/agb"_s));
      esc_druecken(offen);
    });
    // Waits in the viewer until the action above has sent Escape, so the captured texts are filled
    // when it returns.
    fenster.rechtstexte_zeigen();
    QCOMPARE(titel, u"AGB & Datenschutz"_s);
    QCOMPARE(gezeigt, kopf);
    QVERIFY(englisch);                // from the document
    QVERIFY(englischer_datenschutz);  // from the shipped file
    QCOMPARE(geoeffnet, QList<QUrl>{QUrl(u"https://anbieter.example/agb"_s)});
    QCOMPARE(fenster.meldung->text(), u"Im Standardbrowser geöffnet: https://anbieter.example/agb"_s);
    // Information only: nothing was recorded.
    QCOMPARE(fenster.db->einstellung(u"agb_zugestimmt_version"_s, u"-"_s), zugestimmt_am == u"-"_s ? u"-"_s : u"2"_s);
  }
  // The opener refers to the local list and has to be removed before that list goes out of scope.
  desktop::_oeffner_setzen({});
  _db = std::make_unique<Datenbank>();
}

// ---- the built program --------------------------------------------------------------------

void TestAgb::programm_beendet_sich_nach_ablehnung() {
  // The test needs the finished program; without it the run fails with a clear reason.
  QVERIFY2(QFileInfo::exists(QString::fromUtf8(LU_PROGRAMM)), "lumeranthe ist nicht gebaut");
  // A separate folder, so the started program finds neither a consent nor a cache from this
  // process.
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The variable makes the program decline at the gate by itself, as no one can click in a
  // separate process.
  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {}, 90000,
                                               {{QString::fromLatin1(agb_dialog::ABLEHNEN_VARIABLE), u"1"_s}});
  QVERIFY(ablauf.beendet);
  // Declining is a regular end and not an error, hence code 0.
  QCOMPARE(ablauf.code, 0);
  // The window's store was opened before the gate; the decline left no consent in it.
  const QString pfad = QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s);
  QVERIFY(QFileInfo::exists(pfad));
  Verbindung verbindung;
  // Opened for reading, so the look into the store cannot add or alter anything in it.
  verbindung.oeffnen_nur_lesen(pfad);
  // The pattern covers version, date and time of consent in one query; no row at all may match.
  QVERIFY(!verbindung.eine(u"SELECT wert FROM einstellungen WHERE schluessel LIKE 'agb_zugestimmt%'"_s));
}

int main(int argc, char** argv) {
  // Must come before the application object, because Qt WebEngine depends on settings that Qt
  // reads while creating it.
  webengine_vorbereiten();
  QApplication app(argc, argv);
  TestAgb pruefung;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&pruefung, argc, argv);
}
#include "test_agb.moc"

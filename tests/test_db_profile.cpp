/*
 * Tests the profile, dictionary, search template, retailer and hit-decision parts of Datenbank
 * against a real store on disk. Before a test function, and again before each of its data rows,
 * init builds a data folder, stops the clock at a known time and opens a new store, so no state
 * passes from one case to the next. A test calls Datenbank methods and then checks the result
 * through other getters, through raw SQL on the public connection, or by looking at files in the
 * data folder. Helpers write rows directly where a test needs data that the regular methods would
 * refuse or would shape differently. Slots ending in _data supply the rows for the slot of the
 * same name without that ending.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "db.h"
#include "texte.h"
#include "zeit.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

// Wert is used as a column type in profil_von_data and match_punkte_data, where Qt Test carries it
// inside a QVariant.
Q_DECLARE_METATYPE(Wert)

namespace {

// Creates the parent folders first, because QFile::open does not create missing directories. A
// failing QVERIFY leaves just this helper: the test is marked as failed, but the caller carries on
// with its next line.
void datei_anlegen(const QString& pfad) {
  QDir().mkpath(QFileInfo(pfad).path());
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  datei.write("x");
}

}  // namespace

// One object serves all tests, so anything a test needs fresh has to be rebuilt in init. The
// private helpers above the slots are not run as tests, since Qt Test calls private slots and
// these are plain methods.
class TestDbProfile : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  // Declared after _ordner, so that it would also be destroyed before it; the store has its files
  // inside that folder.
  std::unique_ptr<Datenbank> _db;

  // Builds a path and creates nothing. The data folder is asked for on each call, so the result
  // follows the folder of the current test.
  QString im_datenordner(const QString& name) const { return QDir(db::data_dir()).filePath(name); }
  // Gives -1 when the query yields no integer. A count can't be negative, so a missing value is
  // never mistaken for a count of 0.
  qint64 zahl(const QString& sql, const Verbindung::Parameter& parameter = {}) {
    return _db->con.wert(sql, parameter).ganz().value_or(-1);
  }
  // Writes the source row directly, with a chosen id and the same number 'N' for all. The profile
  // name is not checked, which lets tests use names that have no profile row.
  void quelle(qint64 id, const QString& profil, const QString& url = u"https://a.test/p"_s) {
    _db->con.ausfuehren(u"INSERT INTO artikel (id, eigene_nummer, url, browserprofil) VALUES (?, 'N', ?, ?)"_s,
                        {id, url, profil});
    // Committed at once, so that a later in_transaktion check speaks about the tested method and
    // not about this preparation.
    _db->con.commit();
  }
  // Reads the stored column itself, without the fallback to "Standard" that profil_von applies.
  QString profil_der_quelle(qint64 id) {
    return _db->con.wert(u"SELECT browserprofil FROM artikel WHERE id = ?"_s, {id}).text();
  }
  // A profile row as a package or a restored backup may bring it.
  void profilzeile(const QString& name, const QString& ordner) {
    // Goes around profil_anlegen, which would derive the folder name from the profile name; here
    // the folder can be any text.
    _db->con.ausfuehren(u"INSERT INTO browserprofil (name, ordner) VALUES (?, ?)"_s, {name, ordner});
    _db->con.commit();
  }
  // Replaces the whole dictionary with the given lines of the form "kurz|art|lang|eigen". All four
  // parts must be there, as they are read by index without a check, and no part may contain "|".
  void leeres_woerterbuch(const QStringList& zeilen) {
    // Clearing first makes counts and listings independent of entries that a new store may already
    // hold. With an empty list the table stays empty.
    _db->con.ausfuehren(u"DELETE FROM abkuerzung"_s);
    for (const QString& zeile : zeilen) {
      const QStringList teile = zeile.split(u'|');
      _db->con.ausfuehren(u"INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES (?, ?, ?, ?)"_s,
                          {teile[0], teile[1], teile[2], teile[3].toInt()});
    }
    _db->con.commit();
  }

 private slots:
  // The order matters: the folder must stand before the store is opened, and the clock is set
  // before anything can be stamped with it. Timestamps can then be compared as exact text, here
  // 2026-03-01T14:05:09.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    zeit::uhr_stellen(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    _db = std::make_unique<Datenbank>();
  }
  // Undoes init in reverse, so the store is closed before its folder object goes and the clock is
  // released for whatever runs next.
  void cleanup() {
    _db.reset();
    zeit::uhr_freigeben();
    _ordner.reset();
  }

  // --- profile folders ----------------------------------------------------------------------

  void ordner_aus_namen_data() {
    // The name is lower-cased, umlauts become two letters, ß becomes ss, and each other foreign
    // character turns into one "_". Underscores at the edges are then stripped and the rest is cut
    // to 40 characters behind "browser_".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ordner");
    QTest::newRow("umlaut") << u"Markt Süd"_s << u"browser_markt_sued"_s;
    QTest::newRow("alle umlaute, ß") << u"ÄÖÜ äöü ß"_s << u"browser_aeoeue_aeoeue_ss"_s;
    QTest::newRow("großes ß") << u"STRAẞE"_s << u"browser_strasse"_s;
    // Inner underscores are not merged: é gives one and the two typed ones stay, which makes three
    // between "caf" and "nord". Those from the dashes, blanks and exclamation marks at the edges
    // are stripped.
    QTest::newRow("ränder ohne _") << u"  --Café__Nord!! "_s << u"browser_caf___nord"_s;
    // The emoji takes two UTF-16 units in a QString. A replacement working unit by unit would give
    // "a__b".
    QTest::newRow("ein _ je zeichen außerhalb BMP") << u"a😀b"_s << u"browser_a_b"_s;
    // After stripping, nothing is left of this name, so the fixed word "neu" takes its place.
    QTest::newRow("nur fremde zeichen") << u"日本 – ©"_s << u"browser_neu"_s;
    // Of 50 letters 40 remain; the prefix is not part of that limit.
    QTest::newRow("50 zeichen") << QString(50, u'a') << u"browser_"_s + QString(40, u'a');
    // Cut after stripping: the cut may end on "_".
    QTest::newRow("schnitt nach dem abstreifen") << QString(39, u'x') + u" y"_s << u"browser_"_s + QString(39, u'x') + u'_';
  }
  // Each row starts with a new store, so no folder name is taken yet and no number is appended.
  void ordner_aus_namen() {
    QFETCH(QString, name);
    QFETCH(QString, ordner);
    const auto [gut, meldung] = _db->profil_anlegen(name);
    QVERIFY2(gut, qPrintable(meldung));
    // The profile is stored under its trimmed name, so the lookup has to trim as well. An unknown
    // name would give "browser", which none of the rows expects.
    QCOMPARE(_db->profil_ordner(texte::trimmen(name)), ordner);
  }

  void gleiche_woerter_zaehlen_hoch() {
    // Three different profile names that all reduce to "markt_sued", and two that reduce to
    // nothing. The first keeps the plain folder name and the numbering of the following ones
    // starts at 2.
    QVERIFY(_db->profil_anlegen(u"Markt Süd"_s).first);
    QVERIFY(_db->profil_anlegen(u"markt-süd"_s).first);
    QVERIFY(_db->profil_anlegen(u"MARKT SÜD!"_s).first);
    // The fallback word takes part in the numbering as well, so the second of these names ends up
    // with "neu_2".
    QVERIFY(_db->profil_anlegen(u"日本"_s).first);
    QVERIFY(_db->profil_anlegen(u"©"_s).first);
    QCOMPARE(_db->profil_ordner(u"Markt Süd"_s), u"browser_markt_sued"_s);
    QCOMPARE(_db->profil_ordner(u"markt-süd"_s), u"browser_markt_sued_2"_s);
    QCOMPARE(_db->profil_ordner(u"MARKT SÜD!"_s), u"browser_markt_sued_3"_s);
    QCOMPARE(_db->profil_ordner(u"日本"_s), u"browser_neu"_s);
    QCOMPARE(_db->profil_ordner(u"©"_s), u"browser_neu_2"_s);
  }

  // A folder a deleted profile left on disk may hold its logins: never taken over.
  void ordner_auf_platte_gilt_als_vergeben() {
    // Neither name is in the table, so only the look at the disk can rule them out. With
    // browser_markt and browser_markt_2 both present, the first free name is number 3.
    QVERIFY(QDir().mkpath(im_datenordner(u"browser_markt"_s)));
    datei_anlegen(im_datenordner(u"browser_markt_2"_s));  // a plain file counts as well
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    QCOMPARE(_db->profil_ordner(u"Markt"_s), u"browser_markt_3"_s);
  }

  void anlegen_schreibt_zeile() {
    // The blanks around the name must be gone in the message, in the row and in the folder name.
    // The second argument becomes the description.
    const auto [gut, meldung] = _db->profil_anlegen(u"  Lager Nord  "_s, u"Zweitkonto"_s);
    QVERIFY(gut);
    QCOMPARE(meldung, u"Profil „Lager Nord“ angelegt."_s);
    const auto zeile = _db->con.eine(u"SELECT * FROM browserprofil WHERE name = 'Lager Nord'"_s);
    QVERIFY(zeile);
    QCOMPARE(zeile->text(u"ordner"_s), u"browser_lager_nord"_s);
    QCOMPARE(zeile->text(u"beschreibung"_s), u"Zweitkonto"_s);
    // The stamp is the time set in init, as ISO text with seconds and without a zone.
    QCOMPARE(zeile->text(u"angelegt_am"_s), u"2026-03-01T14:05:09"_s);
  }

  void anlegen_abgelehnt_data() {
    // The test creates "Zweit" before it tries a row, so both an own profile and the built-in one
    // are there to collide with.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("leer") << u""_s << u"Bitte einen Namen angeben."_s;
    // A tab counts as blank space too, so trimming leaves an empty name.
    QTest::newRow("nur leerzeichen") << u" \t "_s << u"Bitte einen Namen angeben."_s;
    // The comparison uses the trimmed name, and the message shows it trimmed as well.
    QTest::newRow("vorhanden mit rändern") << u"  Zweit "_s << u"Ein Profil namens „Zweit“ gibt es bereits."_s;
    // "Standard" collides without having been created, since a new store already contains it.
    QTest::newRow("standard") << u"Standard"_s << u"Ein Profil namens „Standard“ gibt es bereits."_s;
  }
  void anlegen_abgelehnt() {
    QFETCH(QString, name);
    QFETCH(QString, meldung);
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    const auto ergebnis = _db->profil_anlegen(name);
    QCOMPARE(ergebnis, std::make_pair(false, meldung));
    // The two are "Standard" and "Zweit"; a refused call must not leave a row behind.
    QCOMPARE(zahl(u"SELECT count(*) FROM browserprofil"_s), 2);
  }

  void sicherer_ordner_data() {
    // A stored folder name is kept if it is "browser" itself or "browser_" with a suffix like
    // those accepted below. The other rows are all read as the default folder "browser".
    QTest::addColumn<QString>("gespeichert");
    QTest::addColumn<QString>("ordner");
    QTest::newRow("standard") << u"browser"_s << u"browser"_s;
    QTest::newRow("eigener") << u"browser_Lager_2"_s << u"browser_Lager_2"_s;
    QTest::newRow("leer") << u""_s << u"browser"_s;
    // The prefix alone is not enough; at least one character has to follow it.
    QTest::newRow("nur präfix") << u"browser_"_s << u"browser"_s;
    QTest::newRow("anderer präfix") << u"browserx"_s << u"browser"_s;
    QTest::newRow("groß") << u"Browser_a"_s << u"browser"_s;
    // This and the next three rows hold path separators. Used as they are, they could lead out of
    // the data folder or into a nested one.
    QTest::newRow("elternordner") << u"../browser_a"_s << u"browser"_s;
    QTest::newRow("unterordner") << u"browser_a/../../x"_s << u"browser"_s;
    QTest::newRow("rückstrich") << u"browser_a\\b"_s << u"browser"_s;
    QTest::newRow("absolut") << u"/tmp/browser_a"_s << u"browser"_s;
    // In the regular expressions Qt uses, a plain $ also matches just before a final line break.
    // This row makes sure that such a name is not accepted through that rule.
    QTest::newRow("zeilenende") << u"browser_a\n"_s << u"browser"_s;
    QTest::newRow("umlaut") << u"browser_ä"_s << u"browser"_s;
    QTest::newRow("punkt") << u"browser_a.b"_s << u"browser"_s;
    // One character beyond the limit: 73 after the prefix is refused, 72 in the last row is still
    // accepted. A name that is too long is replaced by the default, not cut.
    QTest::newRow("zu lang") << u"browser_"_s + QString(73, u'a') << u"browser"_s;
    QTest::newRow("längster") << u"browser_"_s + QString(72, u'a') << u"browser_"_s + QString(72, u'a');
  }
  void sicherer_ordner() {
    QFETCH(QString, gespeichert);
    QFETCH(QString, ordner);
    QCOMPARE(Datenbank::sicherer_profilordner(gespeichert), ordner);
    // The raw text stays in the table, so the cleaning has to happen on reading. Both ways of
    // reading, the single lookup and the list, must give the same folder as the static function.
    profilzeile(u"Fremd"_s, gespeichert);
    QCOMPARE(_db->profil_ordner(u"Fremd"_s), ordner);
    for (const Zeile& z : _db->profile())
      if (z.text(u"name"_s) == u"Fremd"_s) QCOMPARE(z.text(u"ordner"_s), ordner);
  }

  // --- listing ----------------------------------------------------------------------------

  void profile_standard_zuerst_dann_zeichencode() {
    // Created in mixed order, so the listing can't owe its order to insertion. By character code B
    // (66) comes before a (97), b (98) and Ä (196); "Standard" is put in front regardless.
    for (const QString& name : {u"b"_s, u"Ärger"_s, u"B"_s, u"a"_s}) QVERIFY(_db->profil_anlegen(name).first);
    quelle(1, u"b"_s);
    quelle(2, u"b"_s);
    quelle(3, u"Standard"_s);
    // A source whose profile has no row. It is counted for no profile in the list below, not even
    // for "Standard".
    quelle(4, u"gibt es nicht"_s);
    QCOMPARE(_db->profilnamen(), (QStringList{u"Standard"_s, u"B"_s, u"a"_s, u"b"_s, u"Ärger"_s}));
    QStringList gezaehlt;
    // The column "artikel" holds the number of sources that use the profile, and is 0 rather than
    // missing for an unused one.
    for (const Zeile& z : _db->profile()) gezaehlt << z.text(u"name"_s) + u'=' + z.text(u"artikel"_s);
    QCOMPARE(gezaehlt, (QStringList{u"Standard=1"_s, u"B=0"_s, u"a=0"_s, u"b=2"_s, u"Ärger=0"_s}));
    // An unknown profile name is answered with the default folder instead of an error.
    QCOMPARE(_db->profil_ordner(u"gibt es nicht"_s), u"browser"_s);
  }

  // --- deleting ---------------------------------------------------------------------------

  void loeschen_verschiebt_quellen() {
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    quelle(1, u"Zweit"_s);
    quelle(2, u"Zweit"_s);
    quelle(3, u"Zweit"_s);
    // This source names another profile, which has no row. It must keep that name, as the move
    // goes by the deleted name and does not sweep up all unknown ones.
    quelle(4, u"Dritt"_s);
    QCOMPARE(_db->profil_loeschen(u"Zweit"_s),
             std::make_pair(true, u"Profil gelöscht. 3 Artikel laufen jetzt über „Standard“."_s));
    QCOMPARE(zahl(u"SELECT count(*) FROM artikel WHERE browserprofil = 'Standard'"_s), 3);
    QCOMPARE(profil_der_quelle(4), u"Dritt"_s);
    QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
    // The delete must have committed its own work: the moved sources and the removed row belong
    // together.
    QVERIFY(!_db->con.in_transaktion());
  }

  // A profile whose folder was never written blocks no folder name afterwards.
  void loeschen_ohne_ordner_merkt_nichts_vor() {
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    QVERIFY(_db->profil_loeschen(u"Markt"_s).first);
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    // A noted name would have led to browser_markt_2 here, as it does in loeschen_entfernt_ordner.
    QCOMPARE(_db->profil_ordner(u"Markt"_s), u"browser_markt"_s);
  }

  void loeschen_abgelehnt_oder_unbekannt() {
    // The default profile is the target to which sources of deleted profiles move, so it has to
    // remain.
    QCOMPARE(_db->profil_loeschen(u"Standard"_s),
             std::make_pair(false, u"Das Standardprofil lässt sich nicht löschen."_s));
    QCOMPARE(_db->profilnamen(), QStringList{u"Standard"_s});
    // An unknown name is no error: the wanted state already holds, and the message reports 0 moved
    // sources.
    QCOMPARE(_db->profil_loeschen(u"Niemand"_s),
             std::make_pair(true, u"Profil gelöscht. 0 Artikel laufen jetzt über „Standard“."_s));
  }

  void loeschen_entfernt_ordner() {
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    // The file inside makes the folder non-empty, so removing it takes a recursive delete. The
    // file in the default folder below is the control that must survive.
    datei_anlegen(im_datenordner(u"browser_markt/Cookies"_s));
    datei_anlegen(im_datenordner(u"browser/Cookies"_s));
    QVERIFY(_db->profil_loeschen(u"Markt"_s).first);
    QVERIFY(!QFileInfo::exists(im_datenordner(u"browser_markt"_s)));
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser/Cookies"_s)));

    // Until the start's clean-up the name stays noted: the browser may still write into it.
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    // The folder is already gone from the disk at this point, so it is the note alone that pushes
    // the new profile to number 2.
    QCOMPARE(_db->profil_ordner(u"Markt"_s), u"browser_markt_2"_s);
    // The result counts removed folders, and there is none left to remove. The note is dropped all
    // the same, which the next profile shows by getting the plain name.
    QCOMPARE(_db->profilordner_aufraeumen(), 0);
    // "Markt" exists again, so another profile name is needed that reduces to the same folder
    // name.
    QVERIFY(_db->profil_anlegen(u"Markt!"_s).first);
    QCOMPARE(_db->profil_ordner(u"Markt!"_s), u"browser_markt"_s);
  }

  // The browser held the folder and wrote it again after the delete: the next start removes it.
  void aufraeumen_beim_start() {
    QVERIFY(_db->profil_anlegen(u"Markt"_s).first);
    datei_anlegen(im_datenordner(u"browser_markt/Cookies"_s));
    QVERIFY(_db->profil_loeschen(u"Markt"_s).first);
    // Plays the part of a browser that was still running and writes its folder anew after the
    // delete.
    datei_anlegen(im_datenordner(u"browser_markt/Cookies"_s));
    // Closed explicitly before the new store is made; a plain assignment would build the second
    // one while the first is still open.
    _db.reset();
    _db = std::make_unique<Datenbank>();
    // The note outlived the reopening because it lies in the store. It leads to the rewritten
    // folder, which counts as one removal.
    QCOMPARE(_db->profilordner_aufraeumen(), 1);
    QVERIFY(!QFileInfo::exists(im_datenordner(u"browser_markt"_s)));
    // The notes are kept as a JSON array in a setting; after the clean-up it is empty, so a second
    // run has nothing to do.
    QCOMPARE(_db->einstellung(u"profilordner_entfernen"_s), u"[]"_s);
    QCOMPARE(_db->profilordner_aufraeumen(), 0);
  }

  // A noted name that a profile holds again (a restored store) belongs to that profile.
  void aufraeumen_schont_belegte_und_ungueltige() {
    datei_anlegen(im_datenordner(u"browser_lager/Cookies"_s));
    datei_anlegen(im_datenordner(u"browser/Cookies"_s));
    profilzeile(u"Lager"_s, u"browser_lager"_s);
    // Four cases in one list: a name a profile holds, the default folder, a path that is no valid
    // name, and a valid name without a folder. None leads to a removal, yet all four leave the
    // list.
    _db->einstellung_setzen(u"profilordner_entfernen"_s, uR"(["browser_lager","browser","../x","browser_weg"])"_s);
    QCOMPARE(_db->profilordner_aufraeumen(), 0);
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser_lager/Cookies"_s)));
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser/Cookies"_s)));
    QCOMPARE(_db->einstellung(u"profilordner_entfernen"_s), u"[]"_s);
  }

  void loeschen_schont_fremde_ordner_data() {
    QTest::addColumn<QString>("ordner");
    // sicherer_profilordner turns this into "browser". A delete that trusted the cleaned name
    // alone would remove the folder of the default profile.
    QTest::newRow("ungültig, liest sich als standard") << u"../browser"_s;
    QTest::newRow("standardordner") << u"browser"_s;
    // The row "Andere" in the test holds the same folder, so deleting "Fremd" must not take it
    // away.
    QTest::newRow("von einem anderen profil belegt") << u"browser_geteilt"_s;
  }
  void loeschen_schont_fremde_ordner() {
    QFETCH(QString, ordner);
    datei_anlegen(im_datenordner(u"browser/Cookies"_s));
    datei_anlegen(im_datenordner(u"browser_geteilt/Cookies"_s));
    // Inserted before the row under test, so in the shared case the folder already has another
    // owner.
    profilzeile(u"Andere"_s, u"browser_geteilt"_s);
    profilzeile(u"Fremd"_s, ordner);
    QVERIFY(_db->profil_loeschen(u"Fremd"_s).first);
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser/Cookies"_s)));
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser_geteilt/Cookies"_s)));
    // Checked a second time because the delete could have spared the folder but noted it, in which
    // case this clean-up would remove it.
    QCOMPARE(_db->profilordner_aufraeumen(), 0);
    QVERIFY(QFileInfo::exists(im_datenordner(u"browser_geteilt/Cookies"_s)));
  }

  void loeschen_folgt_keinem_link() {
    // The target of both links. The file in it shows at the end whether a removal went through a
    // link.
    const QString draussen = _ordner->wurzel() + u"/draussen"_s;
    datei_anlegen(draussen + u"/wichtig"_s);
    // The profile's folder itself is a link: it stays, and so does what it points at.
    profilzeile(u"Link"_s, u"browser_link"_s);
    QVERIFY(QFile::link(draussen, im_datenordner(u"browser_link"_s)));
    // A link inside a real profile folder: the folder goes, the target stays.
    profilzeile(u"Innen"_s, u"browser_innen"_s);
    datei_anlegen(im_datenordner(u"browser_innen/Cookies"_s));
    // A recursive removal comes across this entry. It must take away the link itself and not
    // descend into the folder behind it.
    QVERIFY(QFile::link(draussen, im_datenordner(u"browser_innen/verweis"_s)));

    QVERIFY(_db->profil_loeschen(u"Link"_s).first);
    QVERIFY(_db->profil_loeschen(u"Innen"_s).first);
    // The link that was left in place must not have been noted for a later removal either.
    QCOMPARE(_db->profilordner_aufraeumen(), 0);
    // Asks about the link itself. QFileInfo::exists follows links and would speak about the target
    // instead.
    QVERIFY(QFileInfo(im_datenordner(u"browser_link"_s)).isSymLink());
    QVERIFY(!QFileInfo::exists(im_datenordner(u"browser_innen"_s)));
    QVERIFY(QFileInfo::exists(draussen + u"/wichtig"_s));
  }

  // --- renaming, note, assignment ---------------------------------------------------------

  void umbenennen_abgelehnt_data() {
    // In each row the rename must return false and change neither the profile list nor the source
    // that uses the old name.
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("neu");
    QTest::newRow("standard") << u"Standard"_s << u"Haupt"_s;
    // Once trimmed, the new name equals the old one, so there is nothing to rename.
    QTest::newRow("gleicher name") << u"Zweit"_s << u" Zweit "_s;
    QTest::newRow("vergeben") << u"Zweit"_s << u"Dritt"_s;
    QTest::newRow("auf standard") << u"Zweit"_s << u"Standard"_s;
    QTest::newRow("leer") << u"Zweit"_s << u"  "_s;
    QTest::newRow("unbekannt") << u"Niemand"_s << u"Neu"_s;
  }
  void umbenennen_abgelehnt() {
    QFETCH(QString, alt);
    QFETCH(QString, neu);
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    QVERIFY(_db->profil_anlegen(u"Dritt"_s).first);
    // Also written for the unknown profile "Niemand": its source must keep the name, even though
    // no profile row could be renamed.
    quelle(1, alt);
    QVERIFY(!_db->profil_umbenennen(alt, neu));
    QCOMPARE(_db->profilnamen(), (QStringList{u"Standard"_s, u"Dritt"_s, u"Zweit"_s}));
    QCOMPARE(profil_der_quelle(1), alt);
  }

  void umbenennen_nimmt_quellen_mit_und_behaelt_ordner() {
    QVERIFY(_db->profil_anlegen(u"Zweit"_s).first);
    quelle(1, u"Zweit"_s);
    quelle(2, u"Standard"_s);
    // The blanks around the new name are dropped before it is written to the profile and to its
    // sources.
    QVERIFY(_db->profil_umbenennen(u"Zweit"_s, u"  Lager "_s));
    QCOMPARE(_db->profilnamen(), (QStringList{u"Standard"_s, u"Lager"_s}));
    // The folder keeps the name derived from "Zweit", so the profile goes on using the browser
    // data already stored there. A folder name therefore need not match the current profile name.
    QCOMPARE(_db->profil_ordner(u"Lager"_s), u"browser_zweit"_s);
    QCOMPARE(profil_der_quelle(1), u"Lager"_s);
    QCOMPARE(profil_der_quelle(2), u"Standard"_s);
  }

  void notiz_setzen() {
    QVERIFY(_db->profil_anlegen(u"Zweit"_s, u"alt"_s).first);
    // A null QString has to arrive as empty text. The comparison with Wert(u""_s) below tells that
    // apart from SQL null.
    _db->profil_notiz_setzen(u"Zweit"_s, QString());
    const Wert notiz = _db->con.wert(u"SELECT beschreibung FROM browserprofil WHERE name = 'Zweit'"_s);
    QCOMPARE(notiz, Wert(u""_s));
    _db->profil_notiz_setzen(u"Zweit"_s, u"Konto Süd"_s);
    // The last entry is "Zweit", because the list has "Standard" in front and holds no third
    // profile.
    QCOMPARE(_db->profile().back().text(u"beschreibung"_s), u"Konto Süd"_s);
  }

  void artikel_profil_setzen() {
    quelle(1, u"Standard"_s);
    quelle(2, u"Standard"_s);
    quelle(3, u"Standard"_s);
    // Without ids nothing is written, no transaction is opened, and the result is 0.
    QCOMPARE(_db->artikel_profil_setzen({}, u"Zweit"_s), 0);
    QVERIFY(!_db->con.in_transaktion());
    QCOMPARE(zahl(u"SELECT count(*) FROM artikel WHERE browserprofil = 'Standard'"_s), 3);
    // The count is of the ids given; unknown ids change nothing and the name is not checked.
    QCOMPARE(_db->artikel_profil_setzen({1, 3, 99, 3}, u"Zweit"_s), 4);
    QCOMPARE(profil_der_quelle(1), u"Zweit"_s);
    QCOMPARE(profil_der_quelle(2), u"Standard"_s);
    // Given twice in the id list, which raises the returned count but has no further effect on the
    // row.
    QCOMPARE(profil_der_quelle(3), u"Zweit"_s);
    QVERIFY(!_db->con.in_transaktion());
  }

  void profil_von_data() {
    // A missing column, a null and an empty text all mean the default profile.
    QTest::addColumn<bool>("mit_spalte");
    QTest::addColumn<Wert>("wert");
    QTest::addColumn<QString>("profil");
    QTest::newRow("fehlt") << false << Wert() << u"Standard"_s;
    QTest::newRow("null") << true << Wert() << u"Standard"_s;
    QTest::newRow("leer") << true << Wert(u""_s) << u"Standard"_s;
    QTest::newRow("gesetzt") << true << Wert(u"Zweit"_s) << u"Zweit"_s;
  }
  void profil_von() {
    QFETCH(bool, mit_spalte);
    QFETCH(Wert, wert);
    QFETCH(QString, profil);
    // Without the column the row has just an id, as a query that selects fewer columns would give.
    const Zeile zeile = mit_spalte ? Zeile({u"id"_s, u"browserprofil"_s}, {Wert(1), wert}) : Zeile({u"id"_s}, {Wert(1)});
    QCOMPARE(Datenbank::profil_von(zeile), profil);
    // The second overload takes a map of values instead of a row, and must decide in the same way.
    Werte werte{{u"id"_s, 1}};
    if (mit_spalte) werte[u"browserprofil"_s] = wert;
    QCOMPARE(Datenbank::profil_von(werte), profil);
  }

  // --- dictionary -------------------------------------------------------------------------

  void abkuerzung_abgelehnt_data() {
    QTest::addColumn<QString>("kurz");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("kurz leer") << u"  "_s << u"liter"_s << u"Bitte beide Felder ausfüllen."_s;
    QTest::newRow("lang leer") << u"ltr"_s << u""_s << u"Bitte beide Felder ausfüllen."_s;
    // Both forms are compared after trimming and lower-casing, so an entry that differs in case
    // alone would replace a word with itself.
    QTest::newRow("nur groß/klein") << u" LTR"_s << u"ltr "_s << u"Kurz- und Langform sind identisch."_s;
    // Needs lower-casing beyond ASCII; otherwise Ö and ö would count as different letters.
    QTest::newRow("umlaut groß/klein") << u"ÖL"_s << u"öl"_s << u"Kurz- und Langform sind identisch."_s;
  }
  void abkuerzung_abgelehnt() {
    QFETCH(QString, kurz);
    QFETCH(QString, lang);
    QFETCH(QString, meldung);
    // The pair holds the total and the number of own entries, and both must be unchanged after the
    // refusal.
    const auto vorher = _db->abkuerzungen_anzahl();
    QCOMPARE(_db->abkuerzung_setzen(kurz, lang), std::make_pair(false, meldung));
    QCOMPARE(_db->abkuerzungen_anzahl(), vorher);
  }

  void abkuerzung_setzen_und_ersetzen() {
    // The short form "stk" exists once in each kind. An entry is identified by short form and kind
    // together, so the two must not disturb each other.
    leeres_woerterbuch({u"stk|abkuerzung|stueck|0"_s, u"stk|synonym|stk|0"_s});
    // Both forms are stored trimmed and in lower case, and the message shows them as stored.
    QCOMPARE(_db->abkuerzung_setzen(u" ÖLF "_s, u"  Ölfilter"_s),
             std::make_pair(true, u"„ölf“ wird jetzt als „ölfilter“ gelesen."_s));
    // An existing entry of the same short form and kind becomes an own one.
    QVERIFY(_db->abkuerzung_setzen(u"STK"_s, u"Stück"_s).first);
    QCOMPARE(_db->woerterbuch(u"abkuerzung"_s), (Woerterbuch{{u"stk"_s, u"stück"_s}, {u"ölf"_s, u"ölfilter"_s}}));
    QCOMPARE(_db->woerterbuch(u"synonym"_s), (Woerterbuch{{u"stk"_s, u"stk"_s}}));
    // Three entries in total; two of them are own ones, "ölf" and the overwritten "stk". The
    // synonym "stk" was never touched and keeps its 0.
    QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(qint64(3), qint64(2)));
    // The kind is the third argument. Left out, as in the calls above, it means "abkuerzung".
    QVERIFY(_db->abkuerzung_setzen(u"kg"_s, u"kilogramm"_s, u"synonym"_s).first);
    QCOMPARE(_db->woerterbuch().size(), size_t(3));  // both kinds, one short form each

    // The delete needs both parts of the key; the "stk" of the other kind must stay.
    _db->abkuerzung_loeschen(u"stk"_s, u"synonym"_s);
    QCOMPARE(_db->woerterbuch(u"abkuerzung"_s).count(u"stk"_s), size_t(1));
    QCOMPARE(_db->woerterbuch(u"synonym"_s), (Woerterbuch{{u"kg"_s, u"kilogramm"_s}}));
  }

  void anzahl_leer() {
    // A sum over no rows is null in SQL, so the empty table is its own case: both counts must come
    // out as 0.
    leeres_woerterbuch({});
    QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(qint64(0), qint64(0)));
    QVERIFY(_db->woerterbuch(u"abkuerzung"_s).empty());
  }

  void eintraege_suchen_data() {
    QTest::addColumn<QString>("suchtext");
    QTest::addColumn<QStringList>("gefunden");
    // Sorted by kind first, so the synonym "kg" comes last, then by short form in character order:
    // % (37) before _ (95) before x (120).
    QTest::newRow("ohne text alle, nach art und kurz")
        << u""_s << QStringList{u"a%b"_s, u"a_b"_s, u"axb"_s, u"ltr"_s, u"kg"_s};
    // The text is looked for in both forms. "liter" does not contain "lt", so the hit comes from
    // "ltr".
    QTest::newRow("kurzform") << u"lt"_s << QStringList{u"ltr"_s};
    QTest::newRow("langform, groß geschrieben") << u"KILO"_s << QStringList{u"kg"_s};
    // Found through the long form "stück", which again takes lower-casing beyond ASCII.
    QTest::newRow("umlaut groß geschrieben") << u"STÜ"_s << QStringList{u"a_b"_s};
    // As a LIKE wildcard the percent sign would also find "a_b" and "axb". The characters % and _
    // have to be escaped in the search text.
    QTest::newRow("% wörtlich") << u"a%"_s << QStringList{u"a%b"_s};
    QTest::newRow("_ wörtlich") << u"a_"_s << QStringList{u"a_b"_s};
    // The backslash must be taken literally as well; it is found in the long form x\y of "axb".
    QTest::newRow("rückstrich wörtlich") << u"\\"_s << QStringList{u"axb"_s};
    QTest::newRow("nichts") << u"zz"_s << QStringList{};
  }
  void eintraege_suchen() {
    QFETCH(QString, suchtext);
    QFETCH(QStringList, gefunden);
    // Inserted out of order, so the expected sequence has to come from the query.
    leeres_woerterbuch({u"kg|synonym|kilogramm|1"_s, u"ltr|abkuerzung|liter|0"_s, u"a_b|abkuerzung|stück|0"_s,
                        u"axb|abkuerzung|x\\y|0"_s, u"a%b|abkuerzung|prozent|1"_s});
    QStringList kurz;
    for (const Zeile& z : _db->woerterbuch_eintraege(suchtext)) kurz << z.text(u"kurz"_s);
    QCOMPARE(kurz, gefunden);
  }

  // --- search templates and retailers -----------------------------------------------------

  void suchvorlage_neu() {
    // An empty domain is refused and leaves no row.
    QVERIFY(!_db->suchvorlage_speichern(u""_s, {{u"such_url"_s, u"x"_s}}));
    QVERIFY(_db->suchvorlagen().empty());
    QVERIFY(_db->suchvorlage_speichern(
        u"shop.test"_s, {{u"such_url"_s, u"https://shop.test/s?q={suche}"_s}, {u"treffer_selektor"_s, u".karte"_s},
                         {u"titel_selektor"_s, u"h2"_s}, {u"preis_selektor"_s, u".preis"_s},
                         {u"link_selektor"_s, u"a"_s}, {u"marke_selektor"_s, u".marke"_s},
                         {u"nummer_selektor"_s, u".nr"_s}, {u"suchfeld_selektor"_s, Wert()},
                         // not search columns: ignored, never used as column names
                         {u"anzeige_name"_s, u"Fremd"_s}, {u"eigen"_s, 1}, {u"x = 1; --"_s, u"y"_s}}));
    const auto v = _db->suchvorlage_holen(u"shop.test"_s);
    QVERIFY(v);
    // Walks over the columns of the row, so the comparison also covers the retailer columns that
    // this save must leave at their defaults.
    QStringList werte;
    for (const QString& spalte : v->spalten()) werte << spalte + u'=' + v->text(spalte);
    // Neither such_art nor im_vergleich was given; "url" and 1 are the defaults. The foreign keys
    // anzeige_name and eigen had no effect.
    QCOMPARE(werte, (QStringList{u"domain=shop.test"_s, u"anzeige_name="_s, u"gross=0"_s, u"eigen=0"_s,
                                 u"im_vergleich=1"_s, u"such_art=url"_s, u"suchfeld_selektor="_s,
                                 u"such_url=https://shop.test/s?q={suche}"_s, u"treffer_selektor=.karte"_s,
                                 u"titel_selektor=h2"_s, u"preis_selektor=.preis"_s, u"link_selektor=a"_s,
                                 u"marke_selektor=.marke"_s, u"nummer_selektor=.nr"_s,
                                 u"geaendert_am=2026-03-01T14:05:09"_s}));
    // Domains are compared exactly, including upper and lower case.
    QVERIFY(!_db->suchvorlage_holen(u"Shop.test"_s));
  }

  void suchvorlage_ueberschreibt_nur_suchspalten() {
    // The last three arguments are gross, eigen and im_vergleich. The values 1, 1, 0 differ from
    // the defaults 0, 0, 1, so a save that reset them would show.
    QVERIFY(_db->haendler_setzen(u"shop.test"_s, u"Shop"_s, u"https://shop.test/a"_s, true, true, false));
    QVERIFY(_db->suchvorlage_speichern(u"shop.test"_s, {{u"such_art"_s, u"feld"_s}, {u"marke_selektor"_s, u".m"_s},
                                                        {u"treffer_selektor"_s, u".k"_s}}));
    zeit::uhr_weiter(60);
    // Names a single search column, yet the whole search part is written: the kind falls back to
    // "url" and the selectors saved before become empty.
    QVERIFY(_db->suchvorlage_speichern(u"shop.test"_s, {{u"such_url"_s, u""_s}}));
    const auto v = _db->suchvorlage_holen(u"shop.test"_s);
    QVERIFY(v);
    QCOMPARE(v->text(u"such_url"_s), u""_s);
    QVERIFY(!v->ist_null(u"such_url"_s));
    QCOMPARE(v->text(u"such_art"_s), u"url"_s);
    QCOMPARE(v->text(u"treffer_selektor"_s), u""_s);
    QCOMPARE(v->text(u"marke_selektor"_s), u""_s);
    // The clock was moved on by 60 seconds, from 14:05:09 to 14:06:09, so this stamp comes from
    // the second save.
    QCOMPARE(v->text(u"geaendert_am"_s), u"2026-03-01T14:06:09"_s);
    QCOMPARE(v->text(u"anzeige_name"_s), u"Shop"_s);
    QCOMPARE(v->wert(u"gross"_s), Wert(1));
    QCOMPARE(v->wert(u"eigen"_s), Wert(1));
    QCOMPARE(v->wert(u"im_vergleich"_s), Wert(0));
  }

  // Saving as the user's own marks the row in the same write and keeps the retailer data; a
  // later save without the mark never takes it back.
  void suchvorlage_als_eigen() {
    QVERIFY(_db->haendler_setzen(u"shop.test"_s, u"Shop"_s, u"https://shop.test/k?q={suche}"_s, true, false));
    // The last argument marks the row as own. The earlier haendler_setzen call left that flag at
    // false, so the 1 below comes from here.
    QVERIFY(_db->suchvorlage_speichern(u"shop.test"_s, {{u"such_url"_s, u"https://shop.test/s?q={suche}"_s}}, true));
    auto v = _db->suchvorlage_holen(u"shop.test"_s);
    QVERIFY(v);
    QCOMPARE(v->wert(u"eigen"_s), Wert(1));
    QCOMPARE(v->text(u"such_url"_s), u"https://shop.test/s?q={suche}"_s);
    QCOMPARE(v->text(u"anzeige_name"_s), u"Shop"_s);
    QCOMPARE(v->wert(u"gross"_s), Wert(1));
    QVERIFY(!_db->con.in_transaktion());
    QVERIFY(_db->suchvorlage_speichern(u"shop.test"_s, {{u"such_url"_s, u"https://shop.test/t?q={suche}"_s}}));
    // Leaving out the mark means no change to it, not false.
    QCOMPARE(_db->suchvorlage_holen(u"shop.test"_s)->wert(u"eigen"_s), Wert(1));
    // A new row saved as own is own from the start.
    QVERIFY(_db->suchvorlage_speichern(u"neu.test"_s, {}, true));
    QCOMPARE(_db->suchvorlage_holen(u"neu.test"_s)->wert(u"eigen"_s), Wert(1));
  }

  void haendler_setzen() {
    QVERIFY(!_db->haendler_setzen(u""_s, u"X"_s));
    // A new domain gets its row through the search template, with kind "url".
    QVERIFY(_db->haendler_setzen(u"neu.test"_s));
    // The row was made without name, address or flags, and still has a kind and a timestamp.
    auto v = _db->suchvorlage_holen(u"neu.test"_s);
    QVERIFY(v);
    QCOMPARE(v->text(u"such_url"_s), u""_s);
    QCOMPARE(v->text(u"such_art"_s), u"url"_s);
    QCOMPARE(v->text(u"geaendert_am"_s), u"2026-03-01T14:05:09"_s);

    QVERIFY(_db->haendler_setzen(u"neu.test"_s, u"Neu"_s, u"https://neu.test/{suche}"_s, true, true, true));
    // Empty name and empty address keep what is there; flags given false are written as 0.
    QVERIFY(_db->haendler_setzen(u"neu.test"_s, u""_s, u""_s, false, std::nullopt, false));
    v = _db->suchvorlage_holen(u"neu.test"_s);
    QCOMPARE(v->text(u"anzeige_name"_s), u"Neu"_s);
    QCOMPARE(v->text(u"such_url"_s), u"https://neu.test/{suche}"_s);
    QCOMPARE(v->wert(u"gross"_s), Wert(0));
    // The flag was given as nullopt in the second call, which keeps the 1; the other two were
    // given as false and became 0.
    QCOMPARE(v->wert(u"eigen"_s), Wert(1));
    QCOMPARE(v->wert(u"im_vergleich"_s), Wert(0));
    QVERIFY(!_db->con.in_transaktion());
  }

  void haendler_liste_reihenfolge() {
    // Own retailers come first, and within each group those with a name stand before those
    // without. So "Zoll" precedes the unnamed aaa.test, though both its name and its domain sort
    // later.
    QVERIFY(_db->haendler_setzen(u"zeta.test"_s, u"Alpha"_s));
    QVERIFY(_db->haendler_setzen(u"beta.test"_s));
    QVERIFY(_db->haendler_setzen(u"eigen.test"_s, u"Zoll"_s, std::nullopt, std::nullopt, true));
    QVERIFY(_db->haendler_setzen(u"klein.test"_s, u"alpha"_s));
    QVERIFY(_db->haendler_setzen(u"aaa.test"_s, std::nullopt, std::nullopt, std::nullopt, true));
    // Adds a null name to the empty one of aaa.test; both have to be sorted as unnamed.
    _db->con.ausfuehren(u"UPDATE shop_suche SET anzeige_name = NULL WHERE domain = 'beta.test'"_s);
    _db->con.commit();
    QStringList domains;
    for (const Zeile& z : _db->haendler_liste()) domains << z.text(u"domain"_s);
    QCOMPARE(domains, (QStringList{u"eigen.test"_s, u"aaa.test"_s, u"zeta.test"_s, u"klein.test"_s, u"beta.test"_s}));
    domains.clear();
    // The template list holds the same rows but is ordered by domain alone.
    for (const Zeile& z : _db->suchvorlagen()) domains << z.text(u"domain"_s);
    QCOMPARE(domains, (QStringList{u"aaa.test"_s, u"beta.test"_s, u"eigen.test"_s, u"klein.test"_s, u"zeta.test"_s}));
  }

  void loeschen_laesst_quellen() {
    // The address lies on the domain that is deleted below. The source has to stay, as sources and
    // retailers are independent of each other.
    quelle(1, u"Standard"_s, u"https://shop.test/p"_s);
    QVERIFY(_db->haendler_setzen(u"shop.test"_s, u"Shop"_s));
    QVERIFY(_db->suchvorlage_speichern(u"ander.test"_s));
    _db->haendler_loeschen(u"shop.test"_s);
    QVERIFY(!_db->suchvorlage_holen(u"shop.test"_s));
    _db->suchvorlage_loeschen(u"ander.test"_s);
    QVERIFY(_db->suchvorlagen().empty());
    QCOMPARE(zahl(u"SELECT count(*) FROM artikel"_s), 1);
    QVERIFY(!_db->con.in_transaktion());
  }

  // --- hit decisions ----------------------------------------------------------------------

  void match_erneut_behaelt_ersten_titel() {
    // Number, domain and address together identify a decision. The second call hits the same row,
    // replaces decision, score and time, and leaves the title.
    _db->match_merken(u"N1"_s, u"shop.test"_s, u"https://shop.test/1"_s, u"bestaetigt"_s, u"Erster Titel"_s, 80);
    zeit::uhr_weiter(5);
    _db->match_merken(u"N1"_s, u"shop.test"_s, u"https://shop.test/1"_s, u"abgelehnt"_s, u"Zweiter Titel"_s, 12);
    const auto z = _db->con.eine(u"SELECT * FROM match_entscheidung"_s);
    QVERIFY(z);
    QCOMPARE(zahl(u"SELECT count(*) FROM match_entscheidung"_s), 1);
    QCOMPARE(z->text(u"titel"_s), u"Erster Titel"_s);
    QCOMPARE(z->text(u"entscheidung"_s), u"abgelehnt"_s);
    QCOMPARE(z->wert(u"punkte"_s), Wert(12));
    // Five seconds after the start time: the stamp is that of the latest decision, while the title
    // is that of the first.
    QCOMPARE(z->text(u"zeit"_s), u"2026-03-01T14:05:14"_s);
  }

  void match_punkte_data() {
    // A score is stored as an integer. Fractions are cut towards zero, so 7.9 gives 7 and -7.9
    // gives -7, where rounding down would give -8.
    QTest::addColumn<Wert>("punkte");
    QTest::addColumn<qint64>("gespeichert");
    QTest::newRow("ganz") << Wert(42) << qint64(42);
    QTest::newRow("bruch") << Wert(7.9) << qint64(7);
    QTest::newRow("negativer bruch") << Wert(-7.9) << qint64(-7);
    QTest::newRow("null") << Wert() << qint64(0);
    // Text is read as a number first and then cut like any fraction; text that is no number counts
    // as 0.
    QTest::newRow("zahltext") << Wert(u"12.5"_s) << qint64(12);
    QTest::newRow("keine zahl") << Wert(u"viel"_s) << qint64(0);
  }
  void match_punkte() {
    QFETCH(Wert, punkte);
    QFETCH(qint64, gespeichert);
    _db->match_merken(u"N1"_s, u"shop.test"_s, u"u"_s, u"bestaetigt"_s, {}, punkte);
    QCOMPARE(_db->con.wert(u"SELECT punkte FROM match_entscheidung"_s), Wert(gespeichert));
  }

  void match_lesen_und_vergessen() {
    _db->match_merken(u"N1"_s, u"a.test"_s, u"https://a.test/1"_s, u"bestaetigt"_s);
    _db->match_merken(u"N1"_s, u"a.test"_s, u"https://a.test/2"_s, u"abgelehnt"_s);
    _db->match_merken(u"N1"_s, u"b.test"_s, u"https://b.test/1"_s, u"abgelehnt"_s);
    // This number and the next differ from "N1" just by case and by a leading blank. Both are
    // separate numbers here, because decisions are neither trimmed nor matched without case.
    _db->match_merken(u"n1"_s, u"a.test"_s, u"https://a.test/9"_s, u"bestaetigt"_s);
    _db->match_merken(u" N1"_s, u"a.test"_s, u"https://a.test/8"_s, u"bestaetigt"_s);
    const std::map<QString, QString> alle{{u"https://a.test/1"_s, u"bestaetigt"_s},
                                          {u"https://a.test/2"_s, u"abgelehnt"_s},
                                          {u"https://b.test/1"_s, u"abgelehnt"_s}};
    QCOMPARE(_db->match_entscheidungen(u"N1"_s), alle);
    QCOMPARE(_db->match_entscheidungen(u"N1"_s, u"b.test"_s),
             (std::map<QString, QString>{{u"https://b.test/1"_s, u"abgelehnt"_s}}));
    // The domain filter is exact as well: "A.test" does not find "a.test".
    QVERIFY(_db->match_entscheidungen(u"N1"_s, u"A.test"_s).empty());

    // With a domain, the two decisions for a.test go and the one for b.test stays. Without one,
    // the following call drops the rest of the number.
    _db->match_vergessen(u"N1"_s, u"a.test"_s);
    QCOMPARE(_db->match_entscheidungen(u"N1"_s).size(), size_t(1));
    _db->match_vergessen(u"N1"_s);
    QVERIFY(_db->match_entscheidungen(u"N1"_s).empty());
    // What remains are the rows of "n1" and " N1", which the deletes for "N1" must not have
    // touched.
    QCOMPARE(zahl(u"SELECT count(*) FROM match_entscheidung"_s), 2);
    QVERIFY(!_db->con.in_transaktion());
  }
};

// Supplies main with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDbProfile)
#include "test_db_profile.moc"

/*
 * Tests the program's start at two levels. The first group calls the start functions inside the
 * test process: argument check, environment defaults, choice of language, error texts and the
 * taskbar rule. The second group launches the built program in a throwaway data folder and judges
 * it by exit code, printed text and the files it leaves. Environment variables and the chosen
 * language are shared by the whole process, so a guard object restores the former and init()
 * resets the latter. The launched starts pin an order: first the mark against a second instance,
 * then the store.
 */
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/kleinerdatentraeger.h"
#include "unterstuetzung/programmlauf.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "db.h"
#include "fenster.h"
#include "fehler.h"
#include "plattform.h"
#include "texte.h"
#include "verbindung.h"
#include "sprache.h"
#include "start.h"

using namespace Qt::StringLiterals;

// QTest passes columns through QVariant, so this type must be a registered metatype before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Umgebungsaenderungen)

namespace {

// Sets or clears an environment variable for the object's life.
class Umgebung {
 public:
  // With std::nullopt the variable is removed, which differs from setting it to an empty value.
  // The old state is read before either happens, because afterwards it would be lost.
  Umgebung(const char* name, const std::optional<QByteArray>& wert) : _name(name) {
    // qgetenv returns an empty array both for an unset and for an empty variable. Asking first
    // keeps the two apart, so the destructor can restore exactly what was there.
    if (qEnvironmentVariableIsSet(name)) _vorher = qgetenv(name);
    if (wert)
      qputenv(name, *wert);
    else
      qunsetenv(name);
  }
  // Runs on early returns too, so a failed QCOMPARE does not leak a changed variable into later
  // tests or launched programs.
  ~Umgebung() {
    if (_vorher)
      qputenv(_name, *_vorher);
    else
      qunsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The callers pass string
  // literals.
  const char* _name;
  std::optional<QByteArray> _vorher;
};


}  // namespace

class TestStart : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls this before each test function and each data row.
  void init();

  void still_argumente_data();
  void still_argumente();
  void umgebung_data();
  void umgebung();
  void kennungen();
  void sprache_data();
  void sprache();
  void sprache_liest_nur();
  void startfehler_text_data();
  void startfehler_text();
  void taskleistenregel();

  void still_leerer_datenordner();
  void marke_zwischen_fenster_und_zeitplan_data();
  void marke_zwischen_fenster_und_zeitplan();
  void still_ohne_marke();
  void still_mit_kaputter_datenbank();
  void still_auf_vollem_datentraeger();

 private:
  bool programm_vorhanden();
};

// The language is process-wide and the expected texts below are German, so a test that failed
// while English was active must not influence the next one.
void TestStart::init() { sprache::waehlen(u"de"_s); }

// Looks beside the test binary, not in the search path, so the launched tests check for the
// program from the same output folder.
bool TestStart::programm_vorhanden() {
  return QFileInfo(QCoreApplication::applicationDirPath() + u"/lumeranthe"_s).isExecutable();
}

// The flag counts only as a whole argument in exact spelling, at any position after the first.
void TestStart::still_argumente_data() {
  QTest::addColumn<QStringList>("argumente");
  QTest::addColumn<bool>("still");
  QTest::newRow("genau") << QStringList{u"lumeranthe"_s, u"--auto"_s} << true;
  QTest::newRow("irgendwo") << QStringList{u"lumeranthe"_s, u"-x"_s, u"--auto"_s, u"datei"_s} << true;
  QTest::newRow("gross") << QStringList{u"lumeranthe"_s, u"--AUTO"_s} << false;
  QTest::newRow("mit_wert") << QStringList{u"lumeranthe"_s, u"--auto=1"_s} << false;
  QTest::newRow("mit_leerzeichen") << QStringList{u"lumeranthe"_s, u" --auto"_s} << false;
  QTest::newRow("einfacher_strich") << QStringList{u"lumeranthe"_s, u"-auto"_s} << false;
  QTest::newRow("keine") << QStringList{u"lumeranthe"_s} << false;
  // The first list entry is the program's own name, so a program called "--auto" does not start
  // silently.
  QTest::newRow("programmname_zaehlt_nicht") << QStringList{u"--auto"_s} << false;
}

void TestStart::still_argumente() {
  QFETCH(QStringList, argumente);
  QFETCH(bool, still);
  QCOMPARE(start::still_gewuenscht(argumente), still);
}

// "nachher" matters only where "vorher" holds a value. In the row "fehlt" the test compares with
// the program's own defaults, and the empty array is just a filler.
void TestStart::umgebung_data() {
  QTest::addColumn<std::optional<QByteArray>>("vorher");
  QTest::addColumn<QByteArray>("nachher");
  QTest::newRow("fehlt") << std::optional<QByteArray>() << QByteArray();
  QTest::newRow("eigener_wert") << std::optional<QByteArray>("--eigene-flagge") << QByteArray("--eigene-flagge");
  // An optional holding an empty array means set but empty, unlike the empty optional in the first
  // row. It must not be mistaken for a missing value and replaced by the default.
  QTest::newRow("leer_gesetzt") << std::optional<QByteArray>(QByteArray("")) << QByteArray();
}

void TestStart::umgebung() {
  QFETCH(std::optional<QByteArray>, vorher);
  QFETCH(QByteArray, nachher);
  // Both variables get the same starting value, so one row covers both. The guards put the real
  // values back when the row ends.
  const Umgebung flaggen("QTWEBENGINE_CHROMIUM_FLAGS", vorher);
  const Umgebung regeln("QT_LOGGING_RULES", vorher);
  start::umgebung_vorbereiten();
  // A value set before, even an empty one, stays exactly as it was.
  const QByteArray flaggen_soll = vorher ? nachher : QByteArray(start::CHROMIUM_VORGABE);
  const QByteArray regeln_soll = vorher ? nachher : QByteArray(start::PROTOKOLL_VORGABE);
  // In the row "leer_gesetzt" the comparison alone would also pass if the variable had been
  // removed, since qgetenv returns an empty array in both cases.
  QVERIFY(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
  QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flaggen_soll);
  QCOMPARE(qgetenv("QT_LOGGING_RULES"), regeln_soll);
}

// The identifiers are written out here so that a changed constant shows up as a failure. The
// mark's name is also part of the lock file path that a later test looks for.
void TestStart::kennungen() {
  QCOMPARE(start::anwendungs_id(), u"Tesselbrok.Lumeranthe.Anwendung.0.9.1"_s);
  QCOMPARE(start::marke(), u"Lumeranthe.SingleInstance"_s);
}

void TestStart::sprache_data() {
  QTest::addColumn<QString>("datei");  // "gut:<value>", "kaputt" or "fehlt"
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("englisch") << u"gut:en"_s << u"en"_s;
  QTest::newRow("deutsch") << u"gut:de"_s << u"de"_s;
  // "auto" is not a language itself. It resolves to "de" because the test sets LANG to a German
  // locale.
  QTest::newRow("auto_folgt_dem_system") << u"gut:auto"_s << u"de"_s;
  QTest::newRow("keine_datei") << u"fehlt"_s << u"de"_s;
  QTest::newRow("kaputte_datei") << u"kaputt"_s << u"de"_s;
}

// Each row prepares a store in one of three states, then checks the returned language, the active
// one and a real translation.
void TestStart::sprache() {
  QFETCH(QString, datei);
  QFETCH(QString, erwartet);
  TestDatenordner ordner;
  const Umgebung lang("LANG", QByteArray("de_DE.UTF-8"));
  // LANGUAGE and LC_ALL can outrank LANG, so they are removed; otherwise the result would depend
  // on the machine running the test.
  const Umgebung language("LANGUAGE", std::nullopt);
  const Umgebung lc_all("LC_ALL", std::nullopt);
  if (datei.startsWith(u"gut:"_s)) {
    // The store object lives only in this block, so it is gone before the start opens the file.
    // mid(4) cuts off "gut:", turning "gut:en" into "en".
    Datenbank db;
    db.einstellung_setzen(u"sprache"_s, datei.mid(4));
  } else if (datei == u"kaputt"_s) {
    // No Datenbank object has run in this branch, so the folder has to be made by hand before the
    // file can be opened.
    QDir().mkpath(QFileInfo(Datenbank::_datenbankpfad()).absolutePath());
    // The file object ends with the block, which flushes the filler bytes to disk before the start
    // reads them.
    QFile kaputt(Datenbank::_datenbankpfad());
    QVERIFY(kaputt.open(QIODevice::WriteOnly));
    kaputt.write(QByteArray(4096, 'x'));
  }
  QCOMPARE(start::sprache_festlegen(), erwartet);
  QCOMPARE(sprache::aktuell(), erwartet);
  // The German text is itself the key: "Bereit." becomes "Ready." under "en" and comes back
  // unchanged under "de".
  QCOMPARE(sprache::t(u"Bereit."_s), erwartet == u"en"_s ? u"Ready."_s : u"Bereit."_s);
  sprache::waehlen(u"de"_s);
}

void TestStart::sprache_liest_nur() {
  // The language step neither creates a store nor writes to one: the main window's opening
  // does that, and reports what it repaired.
  TestDatenordner ordner;
  start::sprache_festlegen();
  QVERIFY(!QFileInfo::exists(Datenbank::_datenbankpfad()));
  {
    Datenbank db;
    db.einstellung_setzen(u"sprache"_s, u"de"_s);
    // The missing row serves as a probe. If the language step seeded default settings, "thema"
    // would be back afterwards.
    db.con.ausfuehren(u"DELETE FROM einstellungen WHERE schluessel = 'thema'"_s);
    db.con.commit();
  }
  start::sprache_festlegen();
  // The check reads through a plain read-only connection. Opening a Datenbank here could seed the
  // row itself and spoil the evidence.
  Verbindung nachher;
  nachher.oeffnen_nur_lesen(Datenbank::_datenbankpfad());
  QVERIFY(!nachher.eine(u"SELECT 1 FROM einstellungen WHERE schluessel = 'thema'"_s));  // no seeding happened
}

// Lists fragments the message must contain, not the full wording. "code" is used only for kind 1.
void TestStart::startfehler_text_data() {
  QTest::addColumn<int>("art");  // 0 Meldungsfehler, 1 DbFehler, 2 other
  QTest::addColumn<int>("code");
  QTest::addColumn<QStringList>("enthaelt");
  const QString kopf = u"Die Datenbank konnte nicht geöffnet werden:"_s;
  QTest::newRow("meldung_unveraendert") << 0 << 0 << QStringList{u"Die Nummer ist vergeben."_s};
  QTest::newRow("beschaedigt") << 1 << 26 << QStringList{kopf, u"beschädigt"_s, u"Meldung der Datenbank: kaputt"_s};
  QTest::newRow("gesperrt") << 1 << 5 << QStringList{kopf, u"anderen Programm"_s};
  QTest::newRow("voll") << 1 << 13 << QStringList{kopf, u"Der Datenträger ist voll."_s};
  QTest::newRow("keine_rechte") << 1 << 14 << QStringList{kopf, u"Zugriffsrechte"_s};
  // This code has no explanation of its own in the expectations, so the headline and the engine's
  // message must carry the information.
  QTest::newRow("sonstiger_datenbankfehler") << 1 << 1 << QStringList{kopf, u"Meldung der Datenbank: kaputt"_s};
  QTest::newRow("anderer_fehler") << 2 << 0 << QStringList{u"Lumeranthe konnte nicht gestartet werden: kaputt"_s};
}

// The exception's type decides the wording: a Meldungsfehler brings its own text, a DbFehler gets
// a headline and the store's path, and other exceptions get a general sentence around what they
// say.
void TestStart::startfehler_text() {
  QFETCH(int, art);
  QFETCH(int, code);
  QFETCH(QStringList, enthaelt);
  TestDatenordner ordner;
  QString text;
  if (art == 0) text = start::startfehler_text(Meldungsfehler(u"Die Nummer ist vergeben."_s));
  if (art == 1) text = start::startfehler_text(DbFehler(code, u"kaputt"_s));
  if (art == 2) text = start::startfehler_text(std::runtime_error("kaputt"));
  // On failure the complete message is printed, since the missing fragment alone would not show
  // what was produced instead.
  for (const QString& teil : enthaelt) QVERIFY2(text.contains(teil), qPrintable(text));
  if (art == 1) QVERIFY2(text.contains(Datenbank::_datenbankpfad()), qPrintable(text));  // names the file
}

void TestStart::taskleistenregel() {
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The rule is a child of the application, which therefore owns and deletes it. A second call
  // must return the same object, or events would pass through two rules.
  QObject* regel = fenster::taskleisten_dialoge_installieren(*anwendung);
  QVERIFY(regel);
  QCOMPARE(regel->parent(), static_cast<QObject*>(anwendung));
  QCOMPARE(fenster::taskleisten_dialoge_installieren(*anwendung), regel);  // one rule per process
  // The rule never swallows an event: a dialog still shows and closes.
  QDialog dialog;
  dialog.show();
  // show() returns before the window system has the window on screen, so the test waits for it
  // before closing the dialog.
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QVERIFY(dialog.isVisible());
  dialog.close();
  QVERIFY(!dialog.isVisible());
  fenster::_windows_taskleistenfenster(nullptr);  // a null dialog is ignored
}

// ---- the built program ------------------------------------------------------------------

void TestStart::still_leerer_datenordner() {
  QVERIFY2(programm_vorhanden(), "lumeranthe ist nicht gebaut");
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  // A runtime folder is expected to be accessible to its owner only, and Qt checks the permissions
  // of such a folder.
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {u"--auto"_s});
  QVERIFY(ablauf.beendet);
  // Having nothing to query is a normal end, so a scheduler sees success.
  QCOMPARE(ablauf.code, 0);
  QVERIFY2(ablauf.ausgabe.contains(u"Keine Artikel zum Abfragen"_s), qPrintable(ablauf.ausgabe));
  // The silent start did open its store: the run found it empty and ended at once.
  QVERIFY(QFileInfo::exists(QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s)));
}

// Each row gives the window and the scheduled run different variables. They can only meet if the
// mark's place depends on none of these.
void TestStart::marke_zwischen_fenster_und_zeitplan_data() {
  QTest::addColumn<Umgebungsaenderungen>("fenster");
  QTest::addColumn<Umgebungsaenderungen>("zeitplan");
  const Umgebungsaenderungen ohne_laufzeit{{u"XDG_RUNTIME_DIR"_s, std::nullopt}};
  // cron sets HOME and little else.
  QTest::newRow("fenster_mit_laufzeitordner_cron_ohne") << Umgebungsaenderungen{} << ohne_laufzeit;
  QTest::newRow("fenster_ohne_laufzeitordner_zeitplan_mit") << ohne_laufzeit << Umgebungsaenderungen{};
  // The window is pointed to a state folder that differs from the default, while the run lacks two
  // variables altogether. Both must still use the mark below the home folder.
  QTest::newRow("eigene_lokale_ordner")
      << Umgebungsaenderungen{{u"XDG_STATE_HOME"_s, u"/nirgends/state"_s}}
      << Umgebungsaenderungen{{u"XDG_RUNTIME_DIR"_s, std::nullopt}, {u"LOCALAPPDATA"_s, std::nullopt}};
}

void TestStart::marke_zwischen_fenster_und_zeitplan() {
  // The open window and a scheduled run started with other environment variables see each
  // other's mark; once the window is gone, its mark does not keep the next run out.
  QFETCH(Umgebungsaenderungen, fenster);
  QFETCH(Umgebungsaenderungen, zeitplan);
  QVERIFY2(programm_vorhanden(), "lumeranthe ist nicht gebaut");
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // No arguments means a normal start with a window. If a later check returns early, the
  // destructor of QProcess kills the program, so no window is left behind.
  const std::unique_ptr<QProcess> offen = programm_oeffnen(ordner, laufzeit.path(), {}, fenster);
  QVERIFY(offen);
  // The window's constructor opens the store, after the start has set the mark.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s)), 30000);

  const Programmlauf daneben = programm_starten(ordner, laufzeit.path(), {u"--auto"_s}, 90000, zeitplan);
  QVERIFY(daneben.beendet);
  // Finding the program already open is not a failure for the scheduled run, hence code 0 together
  // with the message.
  QCOMPARE(daneben.code, 0);
  QVERIFY2(daneben.ausgabe.contains(u"Lumeranthe läuft bereits"_s), qPrintable(daneben.ausgabe));
  // The absence of this text shows that the second start stopped at the mark and did not go on to
  // the query.
  QVERIFY2(!daneben.ausgabe.contains(u"Keine Artikel zum Abfragen"_s), qPrintable(daneben.ausgabe));

  // It lives in the default local folder, whatever the variables said.
  const QString marke = ordner.home() + u"/.local/state/Lumeranthe/Lumeranthe.SingleInstance.lock"_s;
  QVERIFY(QFileInfo::exists(marke));
  offen->kill();  // no clean end: the mark stays behind
  // The process must really have ended before the next start, otherwise its mark could still count
  // as held.
  QVERIFY(offen->waitForFinished(10000));
  QVERIFY(QFileInfo::exists(marke));
  // The same environment as before, so the only difference is that the mark's owner is dead. The
  // run must take over the leftover file and reach the empty store.
  const Programmlauf danach = programm_starten(ordner, laufzeit.path(), {u"--auto"_s}, 90000, zeitplan);
  QVERIFY(danach.beendet);
  QCOMPARE(danach.code, 0);
  QVERIFY2(danach.ausgabe.contains(u"Keine Artikel zum Abfragen"_s), qPrintable(danach.ausgabe));
}

void TestStart::still_ohne_marke() {
  // A mark that cannot be made ends the start with its reason and a failure code, before the
  // store is touched.
  QVERIFY2(programm_vorhanden(), "lumeranthe ist nicht gebaut");
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  // Only the parent is created, leaving the name "state" free for the file that blocks it.
  QVERIFY(QDir().mkpath(ordner.home() + u"/.local"_s));
  QFile sperrt(ordner.home() + u"/.local/state"_s);  // a file where the folder belongs
  QVERIFY(sperrt.open(QIODevice::WriteOnly));
  sperrt.close();
  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {u"--auto"_s});
  QVERIFY(ablauf.beendet);
  // This code is specific to the mark, so a caller can tell it from a store that would not open.
  QCOMPARE(ablauf.code, start::ENDE_MARKE);
  QVERIFY2(ablauf.ausgabe.contains(u"Lumeranthe kann nicht starten: Die Markierung"_s), qPrintable(ablauf.ausgabe));
  QVERIFY2(ablauf.ausgabe.contains(ordner.home() + u"/.local/state/Lumeranthe"_s), qPrintable(ablauf.ausgabe));
  // A mark that cannot be written must not be reported as a running instance, which would send the
  // user looking for a window that does not exist.
  QVERIFY2(!ablauf.ausgabe.contains(u"läuft bereits"_s), qPrintable(ablauf.ausgabe));
  // Proves the order: had the store been opened before the mark, its file would exist now.
  QVERIFY(!QFileInfo::exists(QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s)));
}

void TestStart::still_mit_kaputter_datenbank() {
  QVERIFY2(programm_vorhanden(), "lumeranthe ist nicht gebaut");
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString pfad = QDir(ordner.appdata()).filePath(u"Lumeranthe/lumeranthe.db"_s);
  QVERIFY(QDir().mkpath(QFileInfo(pfad).absolutePath()));
  QFile kaputt(pfad);
  QVERIFY(kaputt.open(QIODevice::WriteOnly));
  kaputt.write(QByteArray(8192, 'x'));
  // Closing flushes the buffered bytes, so the launched program finds the whole damaged file.
  kaputt.close();
  const Programmlauf ablauf = programm_starten(ordner, laufzeit.path(), {u"--auto"_s});
  QVERIFY(ablauf.beendet);
  QCOMPARE(ablauf.code, start::ENDE_DATENBANK);
  QVERIFY2(ablauf.ausgabe.contains(u"Die Datenbank konnte nicht geöffnet werden:"_s), qPrintable(ablauf.ausgabe));
  // The path must appear in the message so that the user knows which file is damaged.
  QVERIFY2(ablauf.ausgabe.contains(pfad), qPrintable(ablauf.ausgabe));
  QVERIFY2(ablauf.ausgabe.contains(u"beschädigt"_s), qPrintable(ablauf.ausgabe));
}

// A store on a disk without room: the engine only says "disk I/O error"; the start names the
// full disk.
void TestStart::still_auf_vollem_datentraeger() {
  QVERIFY2(programm_vorhanden(), "lumeranthe ist nicht gebaut");
  KleinerDatentraeger platte(2048);
  // Without the right to mount, the test is skipped and not failed, because that says nothing
  // about the program.
  if (!platte.bereit()) QSKIP("needs root to mount a small tmpfs");
  TestDatenordner ordner;
  QTemporaryDir laufzeit;
  QVERIFY(QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString pfad = platte.pfad() + u"/Lumeranthe/lumeranthe.db"_s;
  QVERIFY(QDir().mkpath(QFileInfo(pfad).absolutePath()));
  { Datenbank vorhanden(pfad); }
  // The order matters: the store is created while there is room and the disk is filled afterwards,
  // so the start meets an existing store that it cannot write to.
  QVERIFY(platte.auffuellen());
  // Only APPDATA points to the full disk. The mark goes below the home folder, which still has
  // room, so the start gets past it and fails at the store.
  const Programmlauf ablauf =
      programm_starten(ordner, laufzeit.path(), {u"--auto"_s}, 90000, {{u"APPDATA"_s, platte.pfad()}});
  QVERIFY(ablauf.beendet);
  // The same code as for a damaged store; only the text tells the two causes apart.
  QCOMPARE(ablauf.code, start::ENDE_DATENBANK);
  QVERIFY2(ablauf.ausgabe.contains(u"Die Datenbank konnte nicht geöffnet werden:"_s), qPrintable(ablauf.ausgabe));
  QVERIFY2(ablauf.ausgabe.contains(u"Der Datenträger ist voll."_s), qPrintable(ablauf.ausgabe));
}

// The dialog test needs widgets, so this main must provide a QApplication. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStart)
#include "test_start.moc"

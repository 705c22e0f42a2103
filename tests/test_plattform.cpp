// The Linux side of the platform layer: the protected secret and its key file, the
// XDG autostart entry, the crontab entry (through a stand-in `crontab` first on PATH),
// the single-instance mark and the installer hand-over that Linux does not offer.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "unterstuetzung/umgebung.h"
#include "plattform.h"
#include "texte.h"
#include "unterstuetzung/datenordner.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Tests join this name to the folder they hand to geheimnis_schuetzen, to inspect, swap or damage
// the key file directly. It has to match the name the platform layer writes.
const QString SCHLUESSEL = QStringLiteral("geheimnis.key");
// The name also ends the marker comment on the crontab line. The expected lines below spell it out
// literally, so a change here must be made there too.
const std::string AUFGABE = "Lumeranthe_Abfrage";


std::string s(const QString& text) { return texte::nach_utf8(text); }

// The copy runs over the iterators, so zero bytes inside the data survive.
Bytes bytes(const QByteArray& daten) { return Bytes(daten.begin(), daten.end()); }

// A missing or unreadable file gives the same empty result as an empty file, so tests that care
// about presence ask QFileInfo::exists instead.
QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  return datei.readAll();
}

// Without `rechte` an existing file keeps its mode, since it is truncated and not recreated. The
// wrong-size key case relies on that: the key stays 0600 and differs in length alone.
bool schreiben(const QString& pfad, const QByteArray& inhalt, QFile::Permissions rechte = {}) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = datei.write(inhalt) == inhalt.size();
  datei.close();
  if (rechte) datei.setPermissions(rechte);
  return ok;
}

// Gives the nine permission bits, or 0 when stat fails, so a missing path fails a comparison with
// 0600 or 0700. It follows symbolic links.
unsigned modus(const QString& pfad) {
  struct stat info {};
  if (::stat(QFile::encodeName(pfad).constData(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// A stand-in for `crontab`: "-l" prints the stored table (or fails like the real
// command when there is none), "-" stores its input. With `kaputt`, "-l" fails with
// an error that is not "no crontab".
QString falsches_crontab(const QString& ordner, bool kaputt = false) {
  QDir().mkpath(ordner);
  // The script must be called exactly `crontab`, because the lookup through PATH goes by file
  // name.
  const QString skript = ordner + QStringLiteral("/crontab");
  // The script finds its store next to itself through $0, so each test folder has its own table
  // and no extra variable has to reach the child process.
  QByteArray inhalt =
      "#!/bin/sh\n"
      "speicher=\"$(dirname \"$0\")/gespeichert\"\n"
      "case \"$1\" in\n";
  // The broken variant fails at "-l" alone. "-" still stores its input, so code that writes after
  // a failed read would visibly change the stored table.
  if (kaputt)
    inhalt += "  -l) echo 'crontab: permission denied' >&2; exit 1 ;;\n";
  else
    inhalt += "  -l) if [ -f \"$speicher\" ]; then cat \"$speicher\"; else echo 'no crontab for tester' >&2; exit 1; fi ;;\n";
  // Arguments other than "-l" and "-" end with status 2, so the code under test gets by with
  // reading the table and writing it back whole.
  inhalt +=
      "  -) cat > \"$speicher\" ;;\n"
      "  *) exit 2 ;;\n"
      "esac\n";
  // Without the owner's execute bit the PATH lookup would pass over the script and might find the
  // system's real crontab.
  schreiben(skript, inhalt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The returned file does not exist yet. Until a test writes it, "-l" answers as for a user
  // without a table.
  return ordner + QStringLiteral("/gespeichert");
}

// The marks stay held until the process ends, so their folder must outlive them
// (a static made before the first mark is destroyed after it).
QString bleibender_ordner() {
  // The same folder is returned for the whole run, so the single-instance tests keep apart by
  // using different subfolders as HOME.
  static QTemporaryDir ordner;
  return ordner.path();
}

QString pfad_davor(const QString& ordner) { return ordner + QLatin1Char(':') + qEnvironmentVariable("PATH"); }

// The time is passed on unchecked, so rows can also build malformed plans such as "24:00" or an
// empty time.
plattform::Zeitplan taeglich(const std::string& uhrzeit) {
  plattform::Zeitplan plan;
  plan.taeglich = true;
  plan.uhrzeit = uhrzeit;
  return plan;
}

// Zero and negative minutes are passed on as they are; refusing them is the job of
// aufgabe_einrichten.
plattform::Zeitplan intervall(int minuten) {
  plattform::Zeitplan plan;
  plan.taeglich = false;
  plan.minuten = minuten;
  return plan;
}

}  // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so a plan can be a
// column type only with this declaration. It has to stand outside any namespace and before its
// first use.
Q_DECLARE_METATYPE(plattform::Zeitplan)

class TestPlattform : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
  // fills the table for the slot without that ending, which then runs once per row.
  void geheimnis_rundreise_data();
  void geheimnis_rundreise();
  void geheimnis_schluesseldatei();
  void geheimnis_manipuliert_data();
  void geheimnis_manipuliert();
  void geheimnis_fremder_schluessel();
  void geheimnis_schluessel_abgelehnt_data();
  void geheimnis_schluessel_abgelehnt();

  void autostart_setzen_und_entfernen();
  void autostart_ohne_xdg_config_home();
  void autostart_befehl_data();
  void autostart_befehl();
  void autostart_abgelehnt();

  void aufgabe_anlegen_ersetzen_entfernen();
  void aufgabe_zeitplan_data();
  void aufgabe_zeitplan();
  void aufgabe_befehl_ist_sicher_gequotet();
  void aufgabe_abgelehnt_data();
  void aufgabe_abgelehnt();
  void aufgabe_ohne_crontab();
  void aufgabe_crontab_nicht_lesbar();

  void einzelinstanz();
  void einzelinstanz_verlassen_data();
  void einzelinstanz_verlassen();
  void einzelinstanz_fehler_data();
  void einzelinstanz_fehler();
  void installer_nicht_verfuegbar();
  void programm_starten();
};

// ---- secret -----------------------------------------------------------------------

void TestPlattform::geheimnis_rundreise_data() {
  QTest::addColumn<QByteArray>("klar");
  QTest::newRow("leer") << QByteArray();
  QTest::newRow("Kennwort") << QByteArray("kennwort-123");
  // The explicit length keeps the zero byte in the middle. It also takes in the literal's
  // terminator: 12 bytes of text plus that zero make 13, so this secret ends in a zero byte too.
  QTest::newRow("Umlaute und Nullbytes") << QByteArray("K\xc3\xa4nnw\0rt\xe2\x82\xac", 13);
  QTest::newRow("groß") << QByteArray(200000, 'x');
}

void TestPlattform::geheimnis_rundreise() {
  QFETCH(QByteArray, klar);
  TestDatenordner ordner;
  const std::string lokal = s(ordner.localappdata());
  const auto blob = plattform::geheimnis_schuetzen(bytes(klar), lokal);
  QVERIFY(blob);
  // The blob is a version byte, a 12-byte nonce, the ciphertext at the length of the plain text
  // and a 16-byte tag. "kennwort-123" has 12 bytes and gives 41; the empty secret still gives 29.
  QCOMPARE(blob->size(), static_cast<std::size_t>(1 + 12 + klar.size() + 16));
  QCOMPARE(int(blob->front()), 1);
  // Opening uses the key file that the first call left in the same folder; no key is passed by
  // hand.
  const auto zurueck = plattform::geheimnis_freigeben(*blob, lokal);
  QVERIFY(zurueck);
  QCOMPARE(*zurueck, bytes(klar));
  // A fresh nonce every time: the same secret never gives the same blob.
  const auto zweiter = plattform::geheimnis_schuetzen(bytes(klar), lokal);
  QVERIFY(zweiter);
  QVERIFY(*zweiter != *blob);
  // The plain text must not show through in the blob. Shorter secrets are left out: an empty
  // prefix is contained in everything, and one of a few bytes could turn up in random data by
  // chance.
  if (klar.size() >= 8) {
    const QByteArray roh(reinterpret_cast<const char*>(blob->data()), static_cast<qsizetype>(blob->size()));
    QVERIFY(!roh.contains(klar.left(8)));
  }
}

void TestPlattform::geheimnis_schluesseldatei() {
  TestDatenordner ordner;
  // Neither of the two folder levels exists yet, so the call has to create them as well as the
  // key.
  const QString lokal = ordner.localappdata() + QStringLiteral("/neu/tiefer");
  QVERIFY(plattform::geheimnis_schuetzen(bytes("a"), s(lokal)));
  const QString datei = lokal + QLatin1Char('/') + SCHLUESSEL;
  QCOMPARE(QFileInfo(datei).size(), 32);
  // The key is readable and writable for its owner alone, and its folder is closed to others.
  // geheimnis_schluessel_abgelehnt shows that a wider mode on the key makes it unusable.
  QCOMPARE(modus(datei), 0600u);
  QCOMPARE(modus(lokal), 0700u);
  // Only the key is left behind, no temporary file.
  QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden), QStringList{SCHLUESSEL});
  // Later calls reuse the key instead of replacing it.
  const QByteArray schluessel = lesen(datei);
  // If a second call wrote a new key, blobs made with the old one could no longer be opened.
  QVERIFY(plattform::geheimnis_schuetzen(bytes("b"), s(lokal)));
  QCOMPARE(lesen(datei), schluessel);
}

void TestPlattform::geheimnis_manipuliert_data() {
  QTest::addColumn<int>("stelle");  // byte to flip; -1: cut the tag short; -2: one byte more
  QTest::newRow("Version") << 0;
  QTest::newRow("Nonce") << 5;
  // The ciphertext begins at offset 13, after the version byte and the 12 nonce bytes, so this
  // hits its fourth byte.
  QTest::newRow("Chiffrat") << 13 + 3;
  // This is offset 38, the last byte of the 39-byte blob that a ten-byte secret gives. The sum is
  // tied to the length of the secret used in geheimnis_manipuliert.
  QTest::newRow("Tag") << 1 + 12 + 10 + 15;
  QTest::newRow("gekürzt") << -1;
  QTest::newRow("verlängert") << -2;
}

void TestPlattform::geheimnis_manipuliert() {
  QFETCH(int, stelle);
  TestDatenordner ordner;
  const std::string lokal = s(ordner.localappdata());
  // The secret must stay ten bytes long, or the offsets in the data table point at other parts of
  // the blob.
  auto blob = plattform::geheimnis_schuetzen(bytes("0123456789"), lokal);
  QVERIFY(blob);
  // The untouched blob has to open first; otherwise the refusal at the end would prove nothing
  // about the change made to it.
  QVERIFY(plattform::geheimnis_freigeben(*blob, lokal));
  if (stelle == -1)
    blob->pop_back();
  else if (stelle == -2)
    blob->push_back(0);
  else
    (*blob)[static_cast<std::size_t>(stelle)] ^= 0x01;
  // A changed, shortened or lengthened blob gives no result at all, not a partly decrypted one.
  QCOMPARE(plattform::geheimnis_freigeben(*blob, lokal), std::nullopt);
}

void TestPlattform::geheimnis_fremder_schluessel() {
  TestDatenordner ordner;
  // Each folder holds its own key, so two subfolders stand for two installations that cannot read
  // each other's secrets.
  const QString eins = ordner.localappdata() + QStringLiteral("/eins");
  const QString zwei = ordner.localappdata() + QStringLiteral("/zwei");
  const auto blob = plattform::geheimnis_schuetzen(bytes("geheim"), s(eins));
  QVERIFY(blob);
  // A folder without a key: reading does not make one up.
  QCOMPARE(plattform::geheimnis_freigeben(*blob, s(zwei)), std::nullopt);
  // A key made up while reading could not open the blob anyway, and it would leave a file behind
  // in a folder that was only asked.
  QVERIFY(!QFileInfo::exists(zwei + QLatin1Char('/') + SCHLUESSEL));
  // A folder with another key.
  QVERIFY(plattform::geheimnis_schuetzen(bytes("x"), s(zwei)));
  QCOMPARE(plattform::geheimnis_freigeben(*blob, s(zwei)), std::nullopt);
  // The first folder still opens its blob, so the refusals before came from the missing or
  // different key and not from a damaged blob.
  QVERIFY(plattform::geheimnis_freigeben(*blob, s(eins)));
  // Too short to be a blob at all, or no folder.
  QCOMPARE(plattform::geheimnis_freigeben(Bytes(28, 1), s(eins)), std::nullopt);
  // A relative folder would depend on the working directory, so the key could be lost between two
  // starts. Relative and empty folders are both refused.
  QCOMPARE(plattform::geheimnis_schuetzen(bytes("x"), "relativ/ordner"), std::nullopt);
  QCOMPARE(plattform::geheimnis_schuetzen(bytes("x"), ""), std::nullopt);
}

void TestPlattform::geheimnis_schluessel_abgelehnt_data() {
  // The numbers select the branch of the switch in geheimnis_schluessel_abgelehnt.
  QTest::addColumn<int>("fall");
  QTest::newRow("lesbar für alle (0644)") << 0;
  QTest::newRow("lesbar für die Gruppe (0640)") << 1;
  QTest::newRow("falsche Größe") << 2;
  QTest::newRow("symbolische Verknüpfung") << 3;
}

void TestPlattform::geheimnis_schluessel_abgelehnt() {
  QFETCH(int, fall);
  TestDatenordner ordner;
  const QString lokal = ordner.localappdata();
  // The blob is made while the key is still in order, so each refusal below comes from the one
  // thing changed afterwards.
  const auto blob = plattform::geheimnis_schuetzen(bytes("geheim"), s(lokal));
  QVERIFY(blob);
  const QString datei = lokal + QLatin1Char('/') + SCHLUESSEL;
  const QByteArray schluessel = lesen(datei);
  switch (fall) {
    case 0:
      QVERIFY(::chmod(QFile::encodeName(datei).constData(), 0644) == 0);
      break;
    case 1:
      QVERIFY(::chmod(QFile::encodeName(datei).constData(), 0640) == 0);
      break;
    case 2:
      // One byte short of the 32 the key needs; the mode stays at 0600, so the size is the only
      // reason to refuse.
      QVERIFY(schreiben(datei, schluessel.left(31)));
      break;
    case 3: {
      // The link leads to the genuine key with its content and mode intact, so the refusal comes
      // from the link itself.
      const QString echt = ordner.wurzel() + QStringLiteral("/echt.key");
      QVERIFY(QFile::rename(datei, echt));
      QVERIFY(QFile::link(echt, datei));
      break;
    }
  }
  // For the link case this stays empty, which skips the content comparison further down; the last
  // check covers that case instead.
  const QByteArray vorher = QFileInfo(datei).isSymLink() ? QByteArray() : lesen(datei);
  QCOMPARE(plattform::geheimnis_freigeben(*blob, s(lokal)), std::nullopt);
  // Protecting a new secret is refused as well. Falling back to a fresh key here would make the
  // older blob unreadable for good.
  QCOMPARE(plattform::geheimnis_schuetzen(bytes("neu"), s(lokal)), std::nullopt);
  // Refused, never repaired or replaced.
  if (!vorher.isEmpty()) QCOMPARE(lesen(datei), vorher);
  QVERIFY(QFileInfo(datei).isSymLink() == (fall == 3));
}

// ---- autostart --------------------------------------------------------------------

void TestPlattform::autostart_setzen_und_entfernen() {
  TestDatenordner ordner;
  const QString konfig = ordner.wurzel() + QStringLiteral("/konfig");
  Umgebung xdg("XDG_CONFIG_HOME", konfig);
  const QString datei = konfig + QStringLiteral("/autostart/Lumeranthe.desktop");

  // Checked before anything is set, so the later positive answer is known to come from
  // autostart_setzen.
  QVERIFY(!plattform::autostart_gesetzt("Lumeranthe"));
  // The quotes belong to the command. They must reach the Exec line unchanged, where they hold a
  // path with spaces together.
  QVERIFY(plattform::autostart_setzen("Lumeranthe", "\"/opt/lumeranthe/lumeranthe\"", true));
  QVERIFY(plattform::autostart_gesetzt("Lumeranthe"));
  const QString inhalt = QString::fromUtf8(lesen(datei));
  QVERIFY(inhalt.startsWith(QStringLiteral("[Desktop Entry]\n")));
  QVERIFY(inhalt.contains(QStringLiteral("\nType=Application\n")));
  QVERIFY(inhalt.contains(QStringLiteral("\nExec=\"/opt/lumeranthe/lumeranthe\"\n")));
  // Hidden files are listed too, so a temporary file left over from writing would show up here.
  QCOMPARE(QDir(konfig + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
           QStringList{QStringLiteral("Lumeranthe.desktop")});

  // Setting again replaces the command.
  QVERIFY(plattform::autostart_setzen("Lumeranthe", "/neu/lumeranthe", true));
  QVERIFY(QString::fromUtf8(lesen(datei)).contains(QStringLiteral("\nExec=/neu/lumeranthe\n")));

  // Switching off accepts an empty command, while switching on with one is refused, as the "leer"
  // row of autostart_befehl_data shows.
  QVERIFY(plattform::autostart_setzen("Lumeranthe", "", false));
  QVERIFY(!plattform::autostart_gesetzt("Lumeranthe"));
  QVERIFY(!QFileInfo::exists(datei));
  // Switching off what is not there is success.
  QVERIFY(plattform::autostart_setzen("Lumeranthe", "", false));
}

void TestPlattform::autostart_ohne_xdg_config_home() {
  TestDatenordner ordner;  // points HOME into the test folder
  Umgebung xdg("XDG_CONFIG_HOME", std::nullopt);
  QVERIFY(plattform::autostart_setzen("Lumeranthe", "/opt/lumeranthe", true));
  QVERIFY(QFileInfo::exists(ordner.home() + QStringLiteral("/.config/autostart/Lumeranthe.desktop")));
  QVERIFY(plattform::autostart_gesetzt("Lumeranthe"));
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
  Umgebung relativ("XDG_CONFIG_HOME", QStringLiteral("relativ"));
  QVERIFY(plattform::autostart_gesetzt("Lumeranthe"));
}

void TestPlattform::autostart_befehl_data() {
  QTest::addColumn<QString>("befehl");
  QTest::addColumn<QString>("exec");  // empty: refused
  QTest::newRow("Pfad mit Leerzeichen") << QStringLiteral("\"/opt/mein prog/lu\" --x")
                                        << QStringLiteral("\"/opt/mein prog/lu\" --x");
  // In an Exec line a percent sign starts a field code such as %f, so a literal one has to be
  // doubled.
  QTest::newRow("Prozent") << QStringLiteral("/opt/lu 100%") << QStringLiteral("/opt/lu 100%%");
  // The command holds one backslash and the file must hold two, because the desktop entry format
  // uses the backslash as its escape character.
  QTest::newRow("Backslash") << QStringLiteral("/opt/a\\b") << QStringLiteral("/opt/a\\\\b");
  // A line break would end the Exec line and turn the rest into a key of its own, here a second
  // Type.
  QTest::newRow("Zeilenumbruch") << QStringLiteral("/opt/lu\nType=Link") << QString();
  QTest::newRow("leer") << QString() << QString();
}

void TestPlattform::autostart_befehl() {
  QFETCH(QString, befehl);
  QFETCH(QString, exec);
  TestDatenordner ordner;
  Umgebung xdg("XDG_CONFIG_HOME", ordner.wurzel() + QStringLiteral("/konfig"));
  const bool ok = plattform::autostart_setzen("Lumeranthe", s(befehl), true);
  // An empty `exec` column means refusal, so the same column gives both the expected success and
  // the expected text.
  QCOMPARE(ok, !exec.isEmpty());
  QCOMPARE(plattform::autostart_gesetzt("Lumeranthe"), ok);
  if (ok) {
    const QString inhalt =
        QString::fromUtf8(lesen(ordner.wurzel() + QStringLiteral("/konfig/autostart/Lumeranthe.desktop")));
    // The line breaks on both sides force a match of the whole line. Without the last one, an
    // expected "100%" would also be found in "100%%".
    QVERIFY2(inhalt.contains(QStringLiteral("\nExec=") + exec + QLatin1Char('\n')), qPrintable(inhalt));
  }
}

void TestPlattform::autostart_abgelehnt() {
  TestDatenordner ordner;
  const QString konfig = ordner.wurzel() + QStringLiteral("/konfig");
  Umgebung xdg("XDG_CONFIG_HOME", konfig);
  for (const std::string name : {"../ausbruch", "mit leer", "", "a/b"}) {
    QVERIFY(!plattform::autostart_setzen(name, "/opt/lu", true));
    // Asking with such a name must answer no as well, instead of looking outside the autostart
    // folder.
    QVERIFY(!plattform::autostart_gesetzt(name));
  }
  // This is where "../ausbruch" would land if the name were joined to the autostart folder
  // unchecked.
  QVERIFY(!QFileInfo::exists(konfig + QStringLiteral("/ausbruch.desktop")));
  // Whether the folder was created before the refusal does not matter, as long as nothing is in
  // it.
  QVERIFY(!QFileInfo::exists(konfig + QStringLiteral("/autostart")) ||
          QDir(konfig + QStringLiteral("/autostart")).isEmpty());
}

// ---- crontab ----------------------------------------------------------------------

void TestPlattform::aufgabe_anlegen_ersetzen_entfernen() {
  TestDatenordner ordner;
  const QString bin = ordner.wurzel() + QStringLiteral("/bin");
  const QString gespeichert = falsches_crontab(bin);
  Umgebung pfad("PATH", pfad_davor(bin));
  // The foreign table holds a variable, a comment, ordinary jobs and a task whose marker only
  // begins like ours. A plain text search for the marker would take that last one for our own.
  const QByteArray fremd =
      "MAILTO=admin@example.test\n"
      "# eigene Sicherung\n"
      "0 1 * * * /usr/bin/sicherung --voll\n"
      "5 5 * * * '/opt/x' #lumeranthe-aufgabe:Lumeranthe_Abfrage2\n"
      "30 2 * * 0 /usr/bin/putzen\n";
  QVERIFY(schreiben(gespeichert, fremd));
  // The task ending in "2" is in the table already and must not count as this one.
  QVERIFY(!plattform::aufgabe_vorhanden(AUFGABE));

  // "06:05" becomes "5 6": cron wants the minute before the hour, and the leading zeros are
  // dropped.
  auto ergebnis = plattform::aufgabe_einrichten(AUFGABE, "/opt/lumeranthe/lumeranthe", {"--auto"}, taeglich("06:05"));
  QVERIFY2(ergebnis.ok, ergebnis.meldung.c_str());
  const QByteArray zeile = "5 6 * * * '/opt/lumeranthe/lumeranthe' '--auto' #lumeranthe-aufgabe:Lumeranthe_Abfrage\n";
  // Comparing the whole table proves that the foreign lines keep their bytes and order and that
  // the new line comes last.
  QCOMPARE(lesen(gespeichert), fremd + zeile);
  QVERIFY(plattform::aufgabe_vorhanden(AUFGABE));

  // Replaced in place, never doubled.
  QVERIFY(schreiben(gespeichert, lesen(gespeichert) + "15 3 * * * /usr/bin/danach\n"));
  ergebnis = plattform::aufgabe_einrichten(AUFGABE, "/opt/lumeranthe/lumeranthe", {"--auto"}, intervall(120));
  QVERIFY2(ergebnis.ok, ergebnis.meldung.c_str());
  // The line added after ours must still come after it. Deleting the old entry and appending the
  // new one would swap the two.
  QCOMPARE(lesen(gespeichert),
           fremd + "0 */2 * * * '/opt/lumeranthe/lumeranthe' '--auto' #lumeranthe-aufgabe:Lumeranthe_Abfrage\n" +
               "15 3 * * * /usr/bin/danach\n");

  ergebnis = plattform::aufgabe_entfernen(AUFGABE);
  QVERIFY2(ergebnis.ok, ergebnis.meldung.c_str());
  QCOMPARE(lesen(gespeichert), fremd + "15 3 * * * /usr/bin/danach\n");
  QVERIFY(!plattform::aufgabe_vorhanden(AUFGABE));
  // The task with the longer name was never touched; removing again is no error.
  QVERIFY(plattform::aufgabe_vorhanden("Lumeranthe_Abfrage2"));
  QVERIFY(plattform::aufgabe_entfernen(AUFGABE).ok);
  QCOMPARE(lesen(gespeichert), fremd + "15 3 * * * /usr/bin/danach\n");
}

void TestPlattform::aufgabe_zeitplan_data() {
  QTest::addColumn<plattform::Zeitplan>("plan");
  QTest::addColumn<QString>("zeit");  // empty: refused
  QTest::newRow("täglich 06:00") << taeglich("06:00") << QStringLiteral("0 6 * * *");
  QTest::newRow("täglich Mitternacht") << taeglich("00:00") << QStringLiteral("0 0 * * *");
  QTest::newRow("täglich 23:59") << taeglich("23:59") << QStringLiteral("59 23 * * *");
  // The next four rows fix the time format: two digits each, hours up to 23 and minutes up to 59.
  QTest::newRow("täglich 24:00") << taeglich("24:00") << QString();
  QTest::newRow("täglich 6:00") << taeglich("6:00") << QString();
  QTest::newRow("täglich 06:60") << taeglich("06:60") << QString();
  QTest::newRow("täglich leer") << taeglich("") << QString();
  QTest::newRow("1 Minute") << intervall(1) << QStringLiteral("*/1 * * * *");
  QTest::newRow("59 Minuten") << intervall(59) << QStringLiteral("*/59 * * * *");
  QTest::newRow("1 Stunde") << intervall(60) << QStringLiteral("0 * * * *");
  QTest::newRow("6 Stunden") << intervall(360) << QStringLiteral("0 */6 * * *");
  QTest::newRow("23 Stunden") << intervall(1380) << QStringLiteral("0 */23 * * *");
  // A full day no longer fits as a step in the hour field, so it becomes one run at midnight.
  QTest::newRow("24 Stunden") << intervall(1440) << QStringLiteral("0 0 * * *");
  // One and a half hours cannot be written as a step in either the minute or the hour field, so
  // the plan is refused instead of rounded.
  QTest::newRow("90 Minuten") << intervall(90) << QString();
  // More than a day is refused even though it is a whole number of hours.
  QTest::newRow("48 Stunden") << intervall(2880) << QString();
  QTest::newRow("0 Minuten") << intervall(0) << QString();
  QTest::newRow("negativ") << intervall(-60) << QString();
}

void TestPlattform::aufgabe_zeitplan() {
  QFETCH(plattform::Zeitplan, plan);
  QFETCH(QString, zeit);
  TestDatenordner ordner;
  const QString bin = ordner.wurzel() + QStringLiteral("/bin");
  const QString gespeichert = falsches_crontab(bin);
  Umgebung pfad("PATH", pfad_davor(bin));
  const auto ergebnis = plattform::aufgabe_einrichten(AUFGABE, "/opt/lu", {"--auto"}, plan);
  QCOMPARE(ergebnis.ok, !zeit.isEmpty());
  if (zeit.isEmpty()) {
    QVERIFY(!ergebnis.meldung.empty());
    // The table was empty before, so a missing file shows that a refused plan was never handed to
    // `crontab -`.
    QVERIFY(!QFileInfo::exists(gespeichert));
  } else {
    QCOMPARE(QString::fromUtf8(lesen(gespeichert)),
             zeit + QStringLiteral(" '/opt/lu' '--auto' #lumeranthe-aufgabe:Lumeranthe_Abfrage\n"));
  }
}

void TestPlattform::aufgabe_befehl_ist_sicher_gequotet() {
  TestDatenordner ordner;
  const QString bin = ordner.wurzel() + QStringLiteral("/bin");
  const QString gespeichert = falsches_crontab(bin);
  Umgebung pfad("PATH", pfad_davor(bin));
  // A program in a folder whose name needs quoting; it prints its arguments.
  const QString programmordner = ordner.wurzel() + QStringLiteral("/it's a \"dir\" $HOME");
  QVERIFY(QDir().mkpath(programmordner));
  const QString programm = programmordner + QStringLiteral("/zeige");
  // Each argument gets brackets and a line of its own, so one that was split, joined or expanded
  // shows in the output.
  QVERIFY(schreiben(programm, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // Each special argument would mean something to an unquoted shell: word splitting, a variable,
  // an open quote, a file pattern, a command with a separator, and a comment that swallows the
  // rest of the line.
  const std::vector<std::string> argumente = {"--auto", "zwei Wörter", "$HOME", "a'b", "*", "`id`;x", "#nicht"};
  const auto ergebnis = plattform::aufgabe_einrichten(AUFGABE, s(programm), argumente, taeglich("06:00"));
  QVERIFY2(ergebnis.ok, ergebnis.meldung.c_str());

  // Run the line's command as cron would: everything after the five time fields, by sh.
  QString zeile = QString::fromUtf8(lesen(gespeichert)).trimmed();
  QVERIFY(zeile.startsWith(QStringLiteral("0 6 * * * ")));
  // "0 6 * * * " has ten characters: five fields of one character, each followed by a space.
  zeile = zeile.mid(10);
  QProcess sh;
  // The marker stays at the end of the command. The shell drops it as a comment, since an unquoted
  // "#" begins the word, so it must not appear in the output.
  sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), zeile});
  QVERIFY(sh.waitForFinished(30000));
  QCOMPARE(sh.exitCode(), 0);
  QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()),
           QStringLiteral("[--auto]\n[zwei Wörter]\n[$HOME]\n[a'b]\n[*]\n[`id`;x]\n[#nicht]\n"));
}

void TestPlattform::aufgabe_abgelehnt_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("programm");
  QTest::addColumn<QString>("argument");
  // Each row breaks one of the three values and keeps the other two valid, so the refusal can be
  // put down to that value.
  const QString ok_name = QStringLiteral("Lumeranthe_Abfrage");
  const QString ok_programm = QStringLiteral("/opt/lu");
  QTest::newRow("Name mit Leerzeichen") << QStringLiteral("Lu Abfrage") << ok_programm << QStringLiteral("--auto");
  QTest::newRow("Name mit Schrägstrich") << QStringLiteral("../x") << ok_programm << QStringLiteral("--auto");
  QTest::newRow("Name leer") << QString() << ok_programm << QStringLiteral("--auto");
  QTest::newRow("Name mit Umlaut") << QStringLiteral("Abfrage_ä") << ok_programm << QStringLiteral("--auto");
  // Cron starts jobs with its own working directory and a short PATH, so a program named without a
  // full path might not be found.
  QTest::newRow("Programm relativ") << ok_name << QStringLiteral("lu") << QStringLiteral("--auto");
  // Cron turns an unescaped percent sign in the command into a line break, even inside shell
  // quotes, so quoting cannot protect it.
  QTest::newRow("Prozent im Programm") << ok_name << QStringLiteral("/opt/100%/lu") << QStringLiteral("--auto");
  QTest::newRow("Backslash im Argument") << ok_name << ok_programm << QStringLiteral("a\\b");
  // Written to the table, the line break would start a second entry with a command of its own.
  QTest::newRow("Zeilenumbruch im Argument") << ok_name << ok_programm << QStringLiteral("--auto\n* * * * * rm");
}

void TestPlattform::aufgabe_abgelehnt() {
  QFETCH(QString, name);
  QFETCH(QString, programm);
  QFETCH(QString, argument);
  TestDatenordner ordner;
  const QString bin = ordner.wurzel() + QStringLiteral("/bin");
  const QString gespeichert = falsches_crontab(bin);
  Umgebung pfad("PATH", pfad_davor(bin));
  // An existing entry is needed here, so that a rewrite of the table on the way to the refusal
  // would be noticed.
  QVERIFY(schreiben(gespeichert, "0 1 * * * /usr/bin/sicherung\n"));
  const auto ergebnis = plattform::aufgabe_einrichten(s(name), s(programm), {s(argument)}, taeglich("06:00"));
  QVERIFY(!ergebnis.ok);
  QVERIFY(!ergebnis.meldung.empty());
  QCOMPARE(lesen(gespeichert), QByteArray("0 1 * * * /usr/bin/sicherung\n"));
}

void TestPlattform::aufgabe_ohne_crontab() {
  TestDatenordner ordner;
  const QString leer = ordner.wurzel() + QStringLiteral("/leer");
  QVERIFY(QDir().mkpath(leer));
  // PATH is the empty folder alone, without the usual rest, so a real crontab on the machine
  // cannot be found either.
  Umgebung pfad("PATH", leer);
  const auto ergebnis = plattform::aufgabe_einrichten(AUFGABE, "/opt/lu", {"--auto"}, taeglich("06:00"));
  QVERIFY(!ergebnis.ok);
  // `gestartet` stays false because no command could be run.
  QVERIFY(!ergebnis.gestartet);
  QVERIFY(QString::fromStdString(ergebnis.meldung).contains(QStringLiteral("crontab")));
  // Removing fails here, while removing an absent task from a readable table succeeds: without
  // `crontab` nobody can tell whether the entry exists.
  QVERIFY(!plattform::aufgabe_entfernen(AUFGABE).ok);
  QVERIFY(!plattform::aufgabe_vorhanden(AUFGABE));
}

void TestPlattform::aufgabe_crontab_nicht_lesbar() {
  // When the table cannot be read, writing one back would wipe the user's entries.
  TestDatenordner ordner;
  const QString bin = ordner.wurzel() + QStringLiteral("/bin");
  const QString gespeichert = falsches_crontab(bin, true);
  Umgebung pfad("PATH", pfad_davor(bin));
  QVERIFY(schreiben(gespeichert, "0 1 * * * /usr/bin/sicherung\n"));
  const auto ergebnis = plattform::aufgabe_einrichten(AUFGABE, "/opt/lu", {"--auto"}, taeglich("06:00"));
  QVERIFY(!ergebnis.ok);
  // The text that `crontab` wrote to its error output has to reach the message, so the user learns
  // the real cause.
  QVERIFY(QString::fromStdString(ergebnis.meldung).contains(QStringLiteral("permission denied")));
  // Removing also writes the whole table back, so it has to stop at the same failed read.
  QVERIFY(!plattform::aufgabe_entfernen(AUFGABE).ok);
  QCOMPARE(lesen(gespeichert), QByteArray("0 1 * * * /usr/bin/sicherung\n"));
}

// ---- single instance, installer ---------------------------------------------------

using Stand = plattform::Einzelinstanz::Stand;

void TestPlattform::einzelinstanz() {
  // The window starts with the variables of a desktop session, the scheduled run with those of
  // cron: both find the same mark under the home folder.
  const QString heim = bleibender_ordner() + QStringLiteral("/heim");
  // The expected place depends on HOME and the application name alone.
  const QString ordner = heim + QStringLiteral("/.local/state/Lumeranthe-Test");
  QVERIFY(QDir().mkpath(heim));
  Umgebung home("HOME", heim);
  {
    // These folders are made different from HOME on purpose: a mark placed by one of the session
    // variables would be missing below and would not be found by the second call.
    const QString anderswo = bleibender_ordner() + QStringLiteral("/sitzung");
    QVERIFY(QDir().mkpath(anderswo + QStringLiteral("/run")));
    Umgebung laufzeit("XDG_RUNTIME_DIR", anderswo + QStringLiteral("/run"));
    Umgebung zustand("XDG_STATE_HOME", anderswo + QStringLiteral("/state"));
    Umgebung lokal("LOCALAPPDATA", anderswo + QStringLiteral("/lokal"));
    QCOMPARE(plattform::einzelinstanz_markieren("Lumeranthe-Test", "Marke1").stand, Stand::gesetzt);
  }
  QVERIFY(QFileInfo::exists(ordner + QStringLiteral("/Marke1.lock")));
  QCOMPARE(modus(ordner), 0700u);
  {
    Umgebung laufzeit("XDG_RUNTIME_DIR", std::nullopt);
    Umgebung zustand("XDG_STATE_HOME", std::nullopt);
    Umgebung lokal("LOCALAPPDATA", std::nullopt);
    // The answer is "taken" even though this same process holds the mark, so a second call does
    // not get it again.
    QCOMPARE(plattform::einzelinstanz_markieren("Lumeranthe-Test", "Marke1").stand, Stand::belegt);
  }
  // However old the file, the holder's lock keeps it.
  QFile datei(ordner + QStringLiteral("/Marke1.lock"));
  // Changing the file time needs an open file. ReadWrite does not truncate, so the holder's record
  // stays in place.
  QVERIFY(datei.open(QIODevice::ReadWrite));
  QVERIFY(datei.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  datei.close();
  QCOMPARE(plattform::einzelinstanz_markieren("Lumeranthe-Test", "Marke1").stand, Stand::belegt);
  // Another mark name in the same folder is independent of the one already held.
  QCOMPARE(plattform::einzelinstanz_markieren("Lumeranthe-Test", "Marke2").stand, Stand::gesetzt);
}

void TestPlattform::einzelinstanz_verlassen_data() {
  QTest::addColumn<QString>("inhalt");  // "tot": the record of a process that has ended
  QTest::addColumn<bool>("alt");
  QTest::addColumn<bool>("uebernommen");
  // The file is fresh, so this mark has to be taken over because of the ended process and not
  // because of its age.
  QTest::newRow("toter_prozess") << QStringLiteral("tot") << false << true;
  QTest::newRow("leer_alt") << QString() << true << true;  // a power cut right after creating it
  QTest::newRow("unsinn_alt") << QStringLiteral("kein Eintrag") << true << true;
  // A start that has created the file and not yet locked it.
  QTest::newRow("leer_frisch") << QString() << false << false;
}

void TestPlattform::einzelinstanz_verlassen() {
  QFETCH(QString, inhalt);
  QFETCH(bool, alt);
  QFETCH(bool, uebernommen);
  // A mark that was taken over stays held, so each row gets a home folder of its own, named after
  // its tag.
  const QString heim = bleibender_ordner() + QStringLiteral("/verlassen_") + QString::fromLatin1(QTest::currentDataTag());
  const QString ordner = heim + QStringLiteral("/.local/state/Lumeranthe-Test");
  QVERIFY(QDir().mkpath(ordner));
  QByteArray daten = inhalt.toUtf8();
  if (inhalt == QStringLiteral("tot")) {
    // A real process that has ended gives a number that was valid on this machine and is now free,
    // which an invented number could not promise.
    QProcess beendet;
    beendet.start(QStringLiteral("true"), {});
    QVERIFY(beendet.waitForStarted());
    const qint64 pid = beendet.processId();
    // Waiting also collects the child. Until then it would remain as a zombie, and its number
    // would still count as running.
    QVERIFY(beendet.waitForFinished());
    // The record is the process number, the program name and the host name, one per line. The host
    // must be this machine, because a number from elsewhere says nothing about local processes.
    daten = QByteArray::number(pid) + "\nlumeranthe\n" + QSysInfo::machineHostName().toUtf8() + "\n";
  }
  const QString datei = ordner + QStringLiteral("/Marke.lock");
  QVERIFY(schreiben(datei, daten));
  // The age is set after writing, since writing would bring the modification time back to now.
  if (alt) {
    QFile f(datei);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  }
  Umgebung home("HOME", heim);
  const auto ergebnis = plattform::einzelinstanz_markieren("Lumeranthe-Test", "Marke");
  QCOMPARE(ergebnis.stand, uebernommen ? Stand::gesetzt : Stand::belegt);
  // After a takeover the file must carry this process's number, so the next start checks the new
  // holder and not the dead one.
  if (uebernommen) QVERIFY(lesen(datei).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

void TestPlattform::einzelinstanz_fehler_data() {
  QTest::addColumn<QString>("art");
  QTest::newRow("datei_statt_ordner") << QStringLiteral("datei");
  QTest::newRow("fuer_alle_beschreibbar") << QStringLiteral("offen");
  QTest::newRow("fremder_ordner") << QStringLiteral("fremd");
  QTest::newRow("kein_einfacher_name") << QStringLiteral("name");
}

void TestPlattform::einzelinstanz_fehler() {
  // A mark that cannot be made is an error with a reason, never "another instance runs".
  QFETCH(QString, art);
  const QString heim = bleibender_ordner() + QStringLiteral("/fehler_") + art;
  const QString ordner = heim + QStringLiteral("/.local/state/Lumeranthe-Test");
  // The path stops at .local, so that the "datei" row can put a plain file where the state folder
  // would have to be.
  QVERIFY(QDir().mkpath(heim + QStringLiteral("/.local")));
  if (art == QStringLiteral("datei")) QVERIFY(schreiben(heim + QStringLiteral("/.local/state"), "kein Ordner"));
  if (art == QStringLiteral("offen") || art == QStringLiteral("fremd")) QVERIFY(QDir().mkpath(ordner));
  // chmod sets the exact mode; a mode given while creating the folder would be reduced by the
  // umask.
  if (art == QStringLiteral("offen")) QCOMPARE(::chmod(QFile::encodeName(ordner).constData(), 0777), 0);
  // Giving a folder away needs root rights, so the row is skipped when the test runs as an
  // ordinary user.
  if (art == QStringLiteral("fremd") && ::chown(QFile::encodeName(ordner).constData(), 65534, 65534) != 0)
    QSKIP("Nur mit Root-Rechten lässt sich ein Ordner einem anderen Benutzer geben.");
  Umgebung home("HOME", heim);
  // The name "../Marke" would put its lock file one level up, directly in the state folder, where
  // the last check looks.
  const auto ergebnis = plattform::einzelinstanz_markieren(
      "Lumeranthe-Test", art == QStringLiteral("name") ? "../Marke" : "Marke");
  QCOMPARE(ergebnis.stand, Stand::fehler);
  QVERIFY(!ergebnis.meldung.empty());
  // The failed attempt must not leave a lock file that a later start could take for a running
  // instance.
  QVERIFY(!QFileInfo::exists(ordner + QStringLiteral("/Marke.lock")));
  QVERIFY(!QFileInfo::exists(heim + QStringLiteral("/.local/state/Marke.lock")));
}

void TestPlattform::installer_nicht_verfuegbar() {
  // The call is refused with a message and `gestartet` stays false, so a caller can tell that no
  // installer is running.
  const auto ergebnis = plattform::installer_starten("/tmp/setup.exe", {"/SILENT", "/SP-"});
  QVERIFY(!ergebnis.ok);
  QVERIFY(!ergebnis.gestartet);
  QVERIFY(!ergebnis.meldung.empty());
}

// The program gets its arguments as they are: no shell reads quotes, "$", ";" or backquotes.
void TestPlattform::programm_starten() {
  // programm_starten does no PATH search, as the last check shows, so the full path is looked up
  // here.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  QVERIFY2(!python.isEmpty(), "python3 fehlt");
  QTemporaryDir ordner;
  const QString ausgabe = ordner.filePath(QStringLiteral("argumente.json"));
  // The list mixes spaces, quotes, a variable, a separator, backquotes, an empty argument and a
  // trailing backslash. If a shell read it, the `touch` would create the file "nicht".
  const std::vector<std::string> mitgegeben{
      "zwei Wörter", "\"zitiert\"", "$HOME", "a; touch " + texte::nach_utf8(ordner.filePath(QStringLiteral("nicht"))),
      "`id`", "", "ende\\"};
  // The script writes to a side file and renames it at the end, so the output appears complete and
  // the wait below cannot read half of it. With "-c", sys.argv[1] is the first argument after the
  // script text.
  std::vector<std::string> argumente{
      "-c", "import sys, json, os\np = sys.argv[1]\nopen(p + '.t', 'w').write(json.dumps(sys.argv[2:]))\n"
            "os.rename(p + '.t', p)",
      texte::nach_utf8(ausgabe)};
  argumente.insert(argumente.end(), mitgegeben.begin(), mitgegeben.end());
  const auto ergebnis = plattform::programm_starten(texte::nach_utf8(python), argumente);
  QVERIFY(ergebnis.ok && ergebnis.gestartet);
  // The test waits for the file because a successful start does not mean that the program has
  // already done its work.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ausgabe), 20000);
  QFile datei(ausgabe);
  QVERIFY(datei.open(QIODevice::ReadOnly));
  QStringList erwartet;
  for (const std::string& argument : mitgegeben) erwartet << texte::aus_utf8(argument);
  // The comparison covers number and order as well, so a dropped empty argument would be noticed.
  QCOMPARE(QJsonDocument::fromJson(datei.readAll()).toVariant().toStringList(), erwartet);
  QVERIFY(!QFileInfo::exists(ordner.filePath(QStringLiteral("nicht"))));
  QVERIFY(!plattform::programm_starten("python3", {}).ok);  // no search path
}

// This main function creates a QCoreApplication without a user interface, so the tests also run on
// machines without a display.
QTEST_GUILESS_MAIN(TestPlattform)
#include "test_plattform.moc"

#include "db.h"
#include "ressourcen.h"
#include "unterstuetzung/datenordner.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

bool datei_schreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile datei(pfad);
  return datei.open(QIODevice::WriteOnly) && datei.write(inhalt) == inhalt.size();
}

QByteArray datei_lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

QColor farbe(const QString& name) {
  if (name == u"gruen"_s) return QColor(0, 200, 0);
  if (name == u"rot"_s) return QColor(220, 0, 0);
  return QColor(0, 0, 220);
}

// A plain 16×16 picture of one colour in the given format.
QByteArray bild(const QString& farbname, const char* format) {
  QImage bild(16, 16, QImage::Format_ARGB32);
  bild.fill(farbe(farbname));
  QByteArray daten;
  QBuffer puffer(&daten);
  puffer.open(QIODevice::WriteOnly);
  // Lossless WebP so the colour survives exactly.
  bild.save(&puffer, format, qstrcmp(format, "webp") == 0 ? 100 : -1);
  return daten;
}

QStringList eintraege(const QString& ordner) {
  return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestRessourcen : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void basis_im_build_ordner();
  void basis_fuer_data();
  void basis_fuer();
  void basis_setzen_und_pfad();
  void logo_speichern_typen_data();
  void logo_speichern_typen();
  void logo_ersetzt_andere_endungen();
  void logo_ohne_daten();
  void logo_schreibfehler_behaelt_altes_data();
  void logo_schreibfehler_behaelt_altes();
  void logo_cache_suchen_data();
  void logo_cache_suchen();
  void programm_icon_data();
  void programm_icon();
  void mitgelieferte_icons();
};

void TestRessourcen::cleanup() { ressourcen::basis_setzen({}); }

void TestRessourcen::basis_im_build_ordner() {
  // The build stages the shipped files beside the test program, so that folder is the base.
  QCOMPARE(ressourcen::basis(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
  QVERIFY(QFileInfo(ressourcen::pfad("assets", "lumeranthe.ico")).isFile());
  QVERIFY(QFileInfo(ressourcen::pfad("assets", "lumeranthe.png")).isFile());
  QVERIFY(QFileInfo(ressourcen::pfad("app", "sprachen", "en.json")).isFile());
}

void TestRessourcen::basis_fuer_data() {
  QTest::addColumn<QStringList>("ordner");   // folders to create
  QTest::addColumn<QStringList>("dateien");  // plain files to create
  QTest::addColumn<QString>("programm");     // the program's folder
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("installiert mit assets") << QStringList{u"p/assets"_s} << QStringList{} << u"p"_s << u"p"_s;
  QTest::newRow("installiert mit sprachen") << QStringList{u"p/app/sprachen"_s} << QStringList{} << u"p"_s << u"p"_s;
  QTest::newRow("quellbaum ueber build/bin")
      << QStringList{u"q/app/sprachen"_s, u"q/build/bin"_s} << QStringList{} << u"q/build/bin"_s << u"q"_s;
  QTest::newRow("eigene dateien vor quellbaum")
      << QStringList{u"q/app/sprachen"_s, u"q/build/assets"_s} << QStringList{} << u"q/build"_s << u"q/build"_s;
  QTest::newRow("assets ist nur eine datei")
      << QStringList{u"p"_s} << QStringList{u"p/assets"_s} << u"p"_s << u"p"_s;
  QTest::newRow("app ohne sprachen zaehlt nicht")
      << QStringList{u"q/app"_s, u"q/build"_s} << QStringList{} << u"q/build"_s << u"q/build"_s;
  QTest::newRow("nichts gefunden") << QStringList{u"a/b/c"_s} << QStringList{} << u"a/b/c"_s << u"a/b/c"_s;
}

void TestRessourcen::basis_fuer() {
  QFETCH(QStringList, ordner);
  QFETCH(QStringList, dateien);
  QFETCH(QString, programm);
  QFETCH(QString, erwartet);
  QTemporaryDir wurzel;
  for (const QString& o : ordner) QVERIFY(QDir(wurzel.path()).mkpath(o));
  for (const QString& d : dateien) QVERIFY(datei_schreiben(wurzel.filePath(d), "x"));
  QCOMPARE(ressourcen::basis_fuer(wurzel.filePath(programm)), QDir(wurzel.filePath(erwartet)).absolutePath());
}

void TestRessourcen::basis_setzen_und_pfad() {
  const QString vorher = ressourcen::basis();
  QTemporaryDir wurzel;
  ressourcen::basis_setzen(wurzel.path());
  QCOMPARE(ressourcen::basis(), wurzel.path());
  QCOMPARE(ressourcen::pfad("assets", u"qtbase_de.qm"_s), wurzel.path() + u"/assets/qtbase_de.qm"_s);
  QCOMPARE(ressourcen::pfad("app", "sprachen", "en.json"), wurzel.path() + u"/app/sprachen/en.json"_s);
  ressourcen::basis_setzen({});
  QCOMPARE(ressourcen::basis(), vorher);
}

void TestRessourcen::logo_speichern_typen_data() {
  QTest::addColumn<QString>("content_type");
  QTest::addColumn<QString>("datei");  // empty: nothing is stored
  QTest::newRow("png") << u"image/png"_s << u"marke_logo.png"_s;
  QTest::newRow("gross mit parameter") << u"IMAGE/PNG; charset=binary"_s << u"marke_logo.png"_s;
  QTest::newRow("blanks") << u"  image/jpeg ;q=1"_s << u"marke_logo.jpg"_s;
  QTest::newRow("webp") << u"image/webp"_s << u"marke_logo.webp"_s;
  QTest::newRow("x-icon") << u"image/x-icon"_s << u"marke_logo.ico"_s;
  QTest::newRow("microsoft-icon") << u"Image/Vnd.Microsoft.Icon"_s << u"marke_logo.ico"_s;
  QTest::newRow("svg") << u"image/svg+xml"_s << QString();
  QTest::newRow("jpg ist kein medientyp") << u"image/jpg"_s << QString();
  QTest::newRow("gif") << u"image/gif"_s << QString();
  QTest::newRow("typ erst nach semikolon") << u"text/html; image/png"_s << QString();
  QTest::newRow("ohne typ") << QString() << QString();
}

void TestRessourcen::logo_speichern_typen() {
  QFETCH(QString, content_type);
  QFETCH(QString, datei);
  TestDatenordner daten;
  const QDir ordner(db::data_dir());
  QVERIFY(datei_schreiben(ordner.filePath(u"marke_logo.gif"_s), "fremd"));
  // A cached logo of another ending goes once the new one is stored; an unstorable type keeps it.
  const QString alt = datei == u"marke_logo.webp"_s ? u"marke_logo.png"_s : u"marke_logo.webp"_s;
  QVERIFY(datei_schreiben(ordner.filePath(alt), "alt"));

  const auto ergebnis = ressourcen::logo_speichern("neue logo-bytes", content_type);
  if (datei.isEmpty()) {
    QCOMPARE(ergebnis, std::nullopt);
    QCOMPARE(eintraege(ordner.path()), QStringList({u"marke_logo.gif"_s, alt}));
    QCOMPARE(datei_lesen(ordner.filePath(alt)), QByteArray("alt"));
  } else {
    QCOMPARE(ergebnis, std::optional<QString>(ordner.filePath(datei)));
    QCOMPARE(datei_lesen(ordner.filePath(datei)), QByteArray("neue logo-bytes"));
    // Only the five logo endings belong to the cache; other files stay.
    QStringList erwartet{u"marke_logo.gif"_s, datei};
    erwartet.sort();
    QCOMPARE(eintraege(ordner.path()), erwartet);
  }
}

void TestRessourcen::logo_ersetzt_andere_endungen() {
  TestDatenordner daten;
  const QDir ordner(db::data_dir());
  for (const char* endung : ressourcen::LOGO_ENDUNGEN)
    QVERIFY(datei_schreiben(ordner.filePath(u"marke_logo."_s + QLatin1String(endung)), "alt"));
  const QByteArray jpeg = bild(u"gruen"_s, "jpeg");
  QCOMPARE(ressourcen::logo_speichern(jpeg, u"image/jpeg"_s), std::optional<QString>(ordner.filePath(u"marke_logo.jpg"_s)));
  QCOMPARE(eintraege(ordner.path()), QStringList{u"marke_logo.jpg"_s});
  QCOMPARE(datei_lesen(ordner.filePath(u"marke_logo.jpg"_s)), jpeg);
  QCOMPARE(ressourcen::logo_cache_suchen(), std::optional<QString>(ordner.filePath(u"marke_logo.jpg"_s)));
}

void TestRessourcen::logo_ohne_daten() {
  TestDatenordner daten;
  const QDir ordner(db::data_dir());
  QVERIFY(datei_schreiben(ordner.filePath(u"marke_logo.png"_s), "alt"));
  QCOMPARE(ressourcen::logo_speichern(QByteArray(), u"image/jpeg"_s), std::nullopt);
  QCOMPARE(eintraege(ordner.path()), QStringList{u"marke_logo.png"_s});
  QCOMPARE(datei_lesen(ordner.filePath(u"marke_logo.png"_s)), QByteArray("alt"));
}

void TestRessourcen::logo_schreibfehler_behaelt_altes_data() {
  QTest::addColumn<bool>("schreibgeschuetzt");  // else the target name is taken by a folder
  QTest::newRow("ziel ist ein ordner") << false;
  QTest::newRow("ordner schreibgeschuetzt") << true;
}

void TestRessourcen::logo_schreibfehler_behaelt_altes() {
  QFETCH(bool, schreibgeschuetzt);
  TestDatenordner daten;
  const QDir ordner(db::data_dir());
  QVERIFY(datei_schreiben(ordner.filePath(u"marke_logo.jpg"_s), "altes logo"));
  const QFile::Permissions rechte = QFile::permissions(ordner.path());
  if (schreibgeschuetzt) {
    QVERIFY(QFile::setPermissions(ordner.path(), QFile::ReadOwner | QFile::ExeOwner));
    QFile probe(ordner.filePath(u"probe"_s));
    if (probe.open(QIODevice::WriteOnly)) {
      probe.remove();
      QFile::setPermissions(ordner.path(), rechte);
      QSKIP("This user may write into read-only folders.");
    }
  } else {
    QVERIFY(ordner.mkdir(u"marke_logo.png"_s));
  }
  const QStringList vorher = eintraege(ordner.path());

  const auto ergebnis = ressourcen::logo_speichern(bild(u"gruen"_s, "png"), u"image/png"_s);
  QFile::setPermissions(ordner.path(), rechte);
  QCOMPARE(ergebnis, std::nullopt);
  // The earlier logo is kept and no partial or temporary file is left behind.
  QCOMPARE(eintraege(ordner.path()), vorher);
  QCOMPARE(datei_lesen(ordner.filePath(u"marke_logo.jpg"_s)), QByteArray("altes logo"));
  QCOMPARE(ressourcen::logo_cache_suchen(), std::optional<QString>(ordner.filePath(u"marke_logo.jpg"_s)));
}

void TestRessourcen::logo_cache_suchen_data() {
  QTest::addColumn<QStringList>("dateien");  // "name" or "name:0" for an empty file, "name/" for a folder
  QTest::addColumn<QString>("erwartet");     // empty: none found
  QTest::newRow("png zuerst") << QStringList{u"marke_logo.webp"_s, u"marke_logo.png"_s} << u"marke_logo.png"_s;
  QTest::newRow("leeres png zaehlt nicht")
      << QStringList{u"marke_logo.png:0"_s, u"marke_logo.webp"_s, u"marke_logo.ico"_s} << u"marke_logo.ico"_s;
  QTest::newRow("jpg vor jpeg") << QStringList{u"marke_logo.jpeg"_s, u"marke_logo.jpg"_s} << u"marke_logo.jpg"_s;
  QTest::newRow("jpeg wird gefunden") << QStringList{u"marke_logo.jpeg"_s} << u"marke_logo.jpeg"_s;
  QTest::newRow("ordner zaehlt nicht") << QStringList{u"marke_logo.png/"_s, u"marke_logo.webp"_s} << u"marke_logo.webp"_s;
  QTest::newRow("alle leer") << QStringList{u"marke_logo.png:0"_s, u"marke_logo.jpg:0"_s} << QString();
  QTest::newRow("fremde endung") << QStringList{u"marke_logo.gif"_s, u"marke_logo.PNG"_s} << QString();
  QTest::newRow("kein logo") << QStringList{} << QString();
}

void TestRessourcen::logo_cache_suchen() {
  QFETCH(QStringList, dateien);
  QFETCH(QString, erwartet);
  TestDatenordner daten;
  const QDir ordner(db::data_dir());
  for (const QString& eintrag : dateien) {
    if (eintrag.endsWith(u'/'))
      QVERIFY(ordner.mkdir(eintrag.chopped(1)));
    else
      QVERIFY(datei_schreiben(ordner.filePath(eintrag.section(u':', 0, 0)), eintrag.endsWith(u":0"_s) ? "" : "logo"));
  }
  const auto gefunden = ressourcen::logo_cache_suchen();
  if (erwartet.isEmpty())
    QCOMPARE(gefunden, std::nullopt);
  else
    QCOMPARE(gefunden, std::optional<QString>(ordner.filePath(erwartet)));
}

void TestRessourcen::programm_icon_data() {
  QTest::addColumn<QString>("logo");         // file name in the cache, empty for none
  QTest::addColumn<QByteArray>("logo_inhalt");
  QTest::addColumn<QStringList>("mitgeliefert");
  QTest::addColumn<QString>("erwartet");     // colour of the icon, or "leer"
  const QStringList beide{u"ico"_s, u"png"_s};
  QByteArray png_kopf_mit_muell = bild(u"gruen"_s, "png").left(40) + QByteArray(200, 'x');
  QTest::newRow("logo vor mitgeliefertem") << u"marke_logo.png"_s << bild(u"gruen"_s, "png") << beide << u"gruen"_s;
  QTest::newRow("webp-logo") << u"marke_logo.webp"_s << bild(u"gruen"_s, "webp") << beide << u"gruen"_s;
  QTest::newRow("ico-logo") << u"marke_logo.ico"_s << bild(u"gruen"_s, "ico") << beide << u"gruen"_s;
  QTest::newRow("logo ist kein bild") << u"marke_logo.png"_s << QByteArray("<html>kein Bild</html>")
                                      << QStringList{u"png"_s} << u"rot"_s;
  QTest::newRow("logo abgeschnitten") << u"marke_logo.png"_s << png_kopf_mit_muell << QStringList{u"png"_s} << u"rot"_s;
  QTest::newRow("logo leer") << u"marke_logo.png"_s << QByteArray() << QStringList{u"png"_s} << u"rot"_s;
  QTest::newRow("ico vor png") << QString() << QByteArray() << beide << u"blau"_s;
  QTest::newRow("nur png") << QString() << QByteArray() << QStringList{u"png"_s} << u"rot"_s;
  QTest::newRow("nichts") << QString() << QByteArray() << QStringList{} << u"leer"_s;
  QTest::newRow("kaputtes logo ohne icons") << u"marke_logo.jpg"_s << QByteArray("kaputt") << QStringList{} << u"leer"_s;
}

void TestRessourcen::programm_icon() {
  QFETCH(QString, logo);
  QFETCH(QByteArray, logo_inhalt);
  QFETCH(QStringList, mitgeliefert);
  QFETCH(QString, erwartet);
  if (logo.endsWith(u".webp"_s) && !QImageReader::supportedImageFormats().contains("webp"))
    QSKIP("No WebP image plugin (package qt6-image-formats-plugins).");
  TestDatenordner daten;
  QTemporaryDir basis;
  ressourcen::basis_setzen(basis.path());
  if (!logo.isEmpty()) QVERIFY(datei_schreiben(QDir(db::data_dir()).filePath(logo), logo_inhalt));
  if (mitgeliefert.contains(u"ico"_s))
    QVERIFY(datei_schreiben(basis.filePath(u"assets/lumeranthe.ico"_s), bild(u"blau"_s, "ico")));
  if (mitgeliefert.contains(u"png"_s))
    QVERIFY(datei_schreiben(basis.filePath(u"assets/lumeranthe.png"_s), bild(u"rot"_s, "png")));

  const QIcon icon = ressourcen::programm_icon();
  if (erwartet == u"leer"_s) {
    QVERIFY(icon.isNull());
    return;
  }
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), farbe(erwartet));
}

void TestRessourcen::mitgelieferte_icons() {
  // The pictures staged beside the program: an icon file with small and large sizes and a PNG.
  QImageReader ico(ressourcen::pfad("assets", "lumeranthe.ico"));
  QSet<int> groessen;
  for (int i = 0; i < ico.imageCount(); ++i) {
    QImage bild;
    if (i > 0) QVERIFY(ico.jumpToNextImage());
    QVERIFY(ico.read(&bild));
    groessen.insert(bild.width());
  }
  QVERIFY2(groessen.contains(16) && groessen.contains(32) && groessen.contains(256), qPrintable(ico.errorString()));
  QCOMPARE(QImage(ressourcen::pfad("assets", "lumeranthe.png")).size(), QSize(256, 256));

  TestDatenordner daten;
  const QIcon icon = ressourcen::programm_icon();
  QVERIFY(!icon.isNull());
  QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
}

QTEST_MAIN(TestRessourcen)
#include "test_ressourcen.moc"

// The product image cache against a loopback server: fetched once, refused answers leave
// nothing behind, previews shrunk and re-encoded by name, and the folder's clean-up.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <memory>
#include <thread>

#include "bilder.h"
#include "db.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"

using namespace Qt::StringLiterals;

// Test data rows carry values as QVariant. The declaration makes Antwort usable as a column type
// in abgelehnt_data, and it has to stand at global scope ahead of that use.
Q_DECLARE_METATYPE(TestServer::Antwort)

namespace {

using Kopf = std::vector<std::pair<QString, QString>>;

// A test picture: blue with a red square in the middle; with `durchsichtig` the ground
// is fully transparent instead.
QImage bild(int breite, int hoehe, bool durchsichtig = false) {
  QImage b(breite, hoehe, QImage::Format_ARGB32);
  b.fill(durchsichtig ? QColor(0, 0, 0, 0) : QColor(0, 0, 255));
  QPainter maler(&b);
  // The square covers the middle half of each side. For 40 by 30 it starts at (10, 7) and is 20 by
  // 15, so pixels near a corner show the ground and the centre shows red.
  maler.fillRect(breite / 4, hoehe / 4, breite / 2, hoehe / 2, QColor(255, 0, 0));
  // The painter is ended before the image is returned, so no painter is still active on it when it
  // leaves the function.
  maler.end();
  return b;
}

// Encodes in memory. PNG is the default because it is lossless and keeps alpha, so the pixels
// served are exactly those that bild() painted.
QByteArray kodiert(const QImage& b, const char* format = "png") {
  QByteArray daten;
  QBuffer puffer(&daten);
  puffer.open(QIODevice::WriteOnly);
  b.save(&puffer, format);
  return daten;
}

// Decoders stop at the image's end, so trailing zeros give a readable file of any size.
QByteArray aufgefuellt(QByteArray daten, qint64 groesse) {
  // Data that already has the wanted size or more comes back unchanged; nothing is ever cut off.
  if (daten.size() < groesse) daten.append(QByteArray(groesse - daten.size(), '\0'));
  return daten;
}

Kopf typ(const QString& inhaltstyp) { return {{u"Content-Type"_s, inhaltstyp}}; }

// A file that can't be opened reads as empty, so comparing it with non-empty content fails instead
// of stopping the run.
QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// Replaces old content. A short write counts as failure, and empty content succeeds with an empty
// file, which vorhanden() relies on.
bool schreiben(const QString& pfad, const QByteArray& inhalt) {
  QFile datei(pfad);
  return datei.open(QIODevice::WriteOnly | QIODevice::Truncate) && datei.write(inhalt) == inhalt.size();
}

// Detects the format from the bytes and ignores the extension. Without that setting a PNG stored
// under a .jpg name could be taken at its name.
QByteArray format_von(const QString& pfad) {
  QImageReader leser(pfad);
  leser.setDecideFormatFromContent(true);
  return leser.format();
}

// Hidden and system entries are listed too, so a leftover temporary under a dotted name would also
// make an "empty folder" check fail.
QStringList eintraege() {
  return QDir(bilder::ordner()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Setting a file time needs an open file. ReadWrite without Truncate leaves the content as it was.
bool alter_setzen(const QString& pfad, const QDateTime& zeit) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadWrite) && datei.setFileTime(zeit, QFileDevice::FileModificationTime);
}

}  // namespace

// QTest calls init() and cleanup() around every test function and every data row, so each starts
// with an empty cache folder and counts of entries can be exact.
class TestBilder : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;

  // The path an address is expected to have in the cache. It uses dateiname() itself, so the tests
  // that compare with it rest on the fixed names checked in dateiname_data.
  QString im_cache(const QString& adresse) const { return QDir(bilder::ordner()).filePath(bilder::dateiname(adresse)); }

 private slots:
  void init() { _ordner = std::make_unique<TestDatenordner>(); }
  void cleanup() { _ordner.reset(); }

  void ordner_im_datenordner() {
    QCOMPARE(QFileInfo(bilder::ordner()).absoluteFilePath(), QFileInfo(db::data_dir() + u"/bilder"_s).absoluteFilePath());
    // Nothing here creates the folder, so asking for its path must be enough to have it.
    QVERIFY(QFileInfo(bilder::ordner()).isDir());
    QVERIFY(bilder::ordner().startsWith(_ordner->wurzel()));
  }

  void dateiname_data() {
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("erwartet");
    // Digests computed independently; the extension by the first listed one found anywhere.
    QTest::newRow("png in Großbuchstaben") << u"https://laden.test/bilder/Tasse.PNG"_s << u"f308d893d6dafdb7fc72.png"_s;
    // Both endings occur in this address. The .jpg ending is looked for first and wins, although
    // .png stands at the very end.
    QTest::newRow(".jpg vor .png") << u"https://laden.test/x.jpg?format=.png"_s << u"46d24af17d16a73b6855.jpg"_s;
    QTest::newRow("ohne Endung") << u"https://laden.test/p/12345"_s << u"8a67856a2f8d0bddb5f2.jpg"_s;
    QTest::newRow("webp wird jpg, UTF-8") << u"https://cdn.test/ä.webp"_s << u"bf5a0ec9f523fa73458a.jpg"_s;
  }
  void dateiname() {
    QFETCH(QString, adresse);
    QFETCH(QString, erwartet);
    QCOMPARE(bilder::dateiname(adresse), erwartet);
  }

  void endung_data() {
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("endung");
    // An address with .jpeg is stored under .jpg, so both spellings share one extension on disk.
    QTest::newRow(".jpeg vor .png") << u"https://a.test/b.jpeg.png"_s << u".jpg"_s;
    QTest::newRow(".png vor .gif") << u"https://a.test/b.gif?x=.png"_s << u".png"_s;
    // The whole address is searched, host included, so a .png in the host name decides the
    // extension even though the path has none.
    QTest::newRow(".png im Host") << u"https://bilder.png.test/b"_s << u".png"_s;
    QTest::newRow("avif") << u"https://a.test/b.avif"_s << u".jpg"_s;
  }
  void endung() {
    QFETCH(QString, adresse);
    QFETCH(QString, endung);
    const QString name = bilder::dateiname(adresse);
    // The name is 20 digest characters plus the extension, for instance 24 characters with ".png".
    QCOMPARE(name.size(), 20 + endung.size());
    QVERIFY(name.endsWith(endung));
    QCOMPARE(bilder::dateiname(adresse), name);
    // The query string goes into the digest, so two versions of one picture under different
    // queries are cached apart.
    QVERIFY(bilder::dateiname(adresse + u"?v=2"_s) != name);
  }

  void vorhanden() {
    const QString adresse = u"https://laden.test/a.jpg"_s;
    QCOMPARE(bilder::vorhanden(QString()), std::nullopt);
    QCOMPARE(bilder::vorhanden(adresse), std::nullopt);
    QVERIFY(schreiben(im_cache(adresse), {}));
    QCOMPARE(bilder::vorhanden(adresse), std::nullopt);  // an empty file counts as absent
    QVERIFY(schreiben(im_cache(adresse), "x"));
    QCOMPARE(bilder::vorhanden(adresse), std::optional<QString>(im_cache(adresse)));
  }

  void holen_einmal() {
    TestServer server;
    server.route(u"/bild.png"_s, TestServer::Antwort(200, typ(u"image/png"_s), kodiert(bild(40, 30))));
    const QString adresse = server.basis() + u"/bild.png"_s;

    const auto erst = bilder::holen(adresse);
    QVERIFY(erst);
    QCOMPARE(*erst, im_cache(adresse));
    QCOMPARE(format_von(*erst), QByteArray("png"));
    QCOMPARE(QImage(*erst).size(), QSize(40, 30));
    QCOMPARE(bilder::vorhanden(adresse), erst);

    QCOMPARE(bilder::holen(adresse), erst);
    // The second holen() returned the same path while the server still counts one request, so it
    // was answered from the folder.
    QCOMPARE(server.anzahl(u"/bild.png"_s), 1);

    const Kopf kopf = server.letzte_kopfzeilen(u"/bild.png"_s);
    const auto wert = [&](const QString& name) {
      // HTTP header names ignore case, so the lookup must too; a missing header gives an empty
      // string and fails the comparison.
      for (const auto& [n, w] : kopf)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return w;
      return QString();
    };
    QCOMPARE(wert(u"User-Agent"_s), u"Mozilla/5.0"_s);
    QCOMPARE(wert(u"Accept"_s), u"image/*"_s);
  }

  // The fetch of a job runs on another thread and leaves the folder alone; only ablegen on
  // the caller's side writes, and then the file is what holen would have stored.
  void vorschau_laden_und_ablegen() {
    TestServer server;
    server.route(u"/gross.jpg"_s, TestServer::Antwort(200, typ(u"image/jpeg"_s), kodiert(bild(640, 480), "jpg")));
    const QString adresse = server.basis() + u"/gross.jpg"_s;

    QByteArray vorschau;
    std::thread faden([&] { vorschau = bilder::vorschau_laden(adresse); });
    // The thread writes vorschau through a reference, so it must be joined before the value is
    // read.
    faden.join();
    QVERIFY(!vorschau.isEmpty());
    QVERIFY(eintraege().isEmpty());
    // The long edge shrinks to KANTENLAENGE and the other follows in proportion: 640 by 480
    // becomes 320 by 240.
    QCOMPARE(QImage::fromData(vorschau).size(), QSize(bilder::KANTENLAENGE, 240));

    QCOMPARE(bilder::ablegen(adresse, vorschau), std::optional<QString>(im_cache(adresse)));
    QCOMPARE(lesen(im_cache(adresse)), vorschau);
    QCOMPARE(bilder::ablegen(adresse, {}), std::nullopt);  // a failed fetch writes nothing
    QCOMPARE(bilder::vorschau_laden(u"ftp://127.0.0.1/x.jpg"_s), QByteArray());
    // Still one request, so neither ablegen() nor the refused ftp address went back to the server
    // for the picture.
    QCOMPARE(server.anzahl(u"/gross.jpg"_s), 1);
  }

  void adresse_data() {
    QTest::addColumn<QString>("vorsatz");
    QTest::addColumn<bool>("geholt");
    QTest::newRow("HTTP groß geschrieben") << u"HTTP://"_s << true;
    QTest::newRow("ftp") << u"ftp://"_s << false;
    QTest::newRow("ohne Schema") << u"//"_s << false;
    QTest::newRow("Leerzeichen davor") << u" http://"_s << false;
    QTest::newRow("file") << u"file://"_s << false;
  }
  void adresse() {
    QFETCH(QString, vorsatz);
    QFETCH(bool, geholt);
    TestServer server;
    server.route(u"/b.png"_s, TestServer::Antwort(200, typ(u"image/png"_s), kodiert(bild(10, 10))));
    // The address is put together by hand so that only the prefix differs between rows, while
    // host, port and path point at a picture that can be fetched.
    const QString adresse = vorsatz + u"127.0.0.1:"_s + QString::number(server.port()) + u"/b.png"_s;
    QCOMPARE(bilder::holen(adresse).has_value(), geholt);
    // A refused prefix must be turned down before any connection is made, hence zero requests and
    // not merely no result.
    QCOMPARE(server.anzahl_gesamt(), geholt ? 1 : 0);
  }

  void abgelehnt_data() {
    QTest::addColumn<TestServer::Antwort>("antwort");
    QTest::addColumn<int>("zeitgrenze");
    const QByteArray png = kodiert(bild(20, 20));
    // The body is a readable PNG here, so the content type alone must cause the refusal. The 404
    // row works the same way for the status.
    QTest::newRow("text/html") << TestServer::Antwort(200, typ(u"text/html"_s), png) << 8;
    QTest::newRow("ohne Inhaltstyp") << TestServer::Antwort(200, {}, png) << 8;
    QTest::newRow("kaputtes Bild") << TestServer::Antwort(200, typ(u"image/jpeg"_s), QByteArray("kein Bild, nur Text")) << 8;
    // Half a PNG still begins with a valid signature, so this is caught only when the picture is
    // really decoded.
    QTest::newRow("abgeschnittenes Bild") << TestServer::Antwort(200, typ(u"image/png"_s), png.left(png.size() / 2)) << 8;
    QTest::newRow("leer") << TestServer::Antwort(200, typ(u"image/png"_s), QByteArray()) << 8;
    QTest::newRow("Status 404") << TestServer::Antwort(404, typ(u"image/png"_s), png) << 8;
    // The last argument keeps the server from answering. The limit of 1 instead of 8 keeps this
    // row short.
    QTest::newRow("Zeitgrenze") << TestServer::Antwort(200, typ(u"image/png"_s), png, 0, true) << 1;
  }
  void abgelehnt() {
    QFETCH(TestServer::Antwort, antwort);
    QFETCH(int, zeitgrenze);
    TestServer server;
    server.route(u"/b.jpg"_s, antwort);
    const QString adresse = server.basis() + u"/b.jpg"_s;
    QCOMPARE(bilder::holen(adresse, zeitgrenze), std::nullopt);
    // One request exactly: a refused answer is not tried a second time.
    QCOMPARE(server.anzahl(u"/b.jpg"_s), 1);
    QCOMPARE(eintraege(), QStringList());  // no file, no temporary
    QCOMPARE(bilder::vorhanden(adresse), std::nullopt);
  }

  void groessengrenze_data() {
    QTest::addColumn<qint64>("groesse");
    QTest::addColumn<bool>("angenommen");
    // The limit itself is still allowed; one byte more is refused and leaves no file.
    QTest::newRow("genau die Grenze") << bilder::HOECHSTENS_BYTES << true;
    QTest::newRow("ein Byte mehr") << bilder::HOECHSTENS_BYTES + 1 << false;
  }
  void groessengrenze() {
    QFETCH(qint64, groesse);
    QFETCH(bool, angenommen);
    TestServer server;
    server.route(u"/g.png"_s,
                 TestServer::Antwort(200, typ(u"image/png"_s), aufgefuellt(kodiert(bild(50, 40)), groesse)));
    const auto pfad = bilder::holen(server.basis() + u"/g.png"_s);
    QCOMPARE(pfad.has_value(), angenommen);
    QCOMPARE(eintraege().size(), angenommen ? 1 : 0);
    if (pfad) QVERIFY(QFileInfo(*pfad).size() < 100000);  // stored re-encoded, not as downloaded
  }

  void verkleinern_data() {
    QTest::addColumn<QSize>("geliefert");
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<QSize>("gespeichert");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("quer, jpg") << QSize(1000, 500) << u"/gross.jpg"_s << QSize(320, 160) << QByteArray("jpeg");
    // The path ends in .png, so the preview stays PNG. 500 by 1000 is scaled by 320/1000 to 160 by
    // 320.
    QTest::newRow("hoch, png bleibt png") << QSize(500, 1000) << u"/hoch.png"_s << QSize(160, 320) << QByteArray("png");
    // A picture below the edge length is not enlarged, yet it is encoded again: PNG comes in, and
    // the path without an extension makes it JPEG.
    QTest::newRow("klein, neu kodiert") << QSize(300, 200) << u"/p/7"_s << QSize(300, 200) << QByteArray("jpeg");
    QTest::newRow("genau die Kante") << QSize(320, 320) << u"/q.jpeg"_s << QSize(320, 320) << QByteArray("jpeg");
  }
  void verkleinern() {
    QFETCH(QSize, geliefert);
    QFETCH(QString, pfad);
    QFETCH(QSize, gespeichert);
    QFETCH(QByteArray, format);
    TestServer server;
    // PNG is served for every path, even /gross.jpg, so the stored format can only come from the
    // name and not from what was delivered.
    server.route(pfad, TestServer::Antwort(200, typ(u"image/png"_s), kodiert(bild(geliefert.width(), geliefert.height()))));
    const auto datei = bilder::holen(server.basis() + pfad);
    QVERIFY(datei);
    QCOMPARE(format_von(*datei), format);
    const QImage ergebnis(*datei);
    QCOMPARE(ergebnis.size(), gespeichert);
    // Smooth scaling keeps the picture: red in the middle, blue at the edge.
    const QColor mitte = ergebnis.pixelColor(ergebnis.width() / 2, ergebnis.height() / 2);
    const QColor rand = ergebnis.pixelColor(2, 2);
    // JPEG is lossy, so the colours are checked against bounds and not for equality.
    QVERIFY2(mitte.red() > 200 && mitte.blue() < 60, qPrintable(mitte.name()));
    QVERIFY2(rand.blue() > 200 && rand.red() < 60, qPrintable(rand.name()));
  }

  void durchsichtig_data() {
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("weisser_grund");
    // JPEG has no alpha channel. The transparent ground is stored as black with alpha 0, so
    // without a white ground beneath it the picture would turn black.
    QTest::newRow("jpg: weißer Grund") << u"/t.jpg"_s << QByteArray("jpeg") << true;
    QTest::newRow("png: bleibt durchsichtig") << u"/t.png"_s << QByteArray("png") << false;
  }
  void durchsichtig() {
    QFETCH(QString, pfad);
    QFETCH(QByteArray, format);
    QFETCH(bool, weisser_grund);
    TestServer server;
    server.route(pfad, TestServer::Antwort(200, typ(u"image/png"_s), kodiert(bild(100, 80, true))));
    const auto datei = bilder::holen(server.basis() + pfad);
    QVERIFY(datei);
    QCOMPARE(format_von(*datei), format);
    // The square starts at (25, 20) in a picture of 100 by 80, so (3, 3) lies well inside the
    // ground.
    const QColor ecke = QImage(*datei).pixelColor(3, 3);
    if (weisser_grund) {
      QCOMPARE(ecke.alpha(), 255);
      QVERIFY2(ecke.red() > 245 && ecke.green() > 245 && ecke.blue() > 245, qPrintable(ecke.name()));
    } else {
      QCOMPARE(ecke.alpha(), 0);
    }
  }

  void holen_kuerzt_den_ordner() {
    // A sparse file fills the folder to its limit without using the disk.
    const QString alt = QDir(bilder::ordner()).filePath(u"0000000000000000000a.jpg"_s);
    {
      QFile datei(alt);
      QVERIFY(datei.open(QIODevice::WriteOnly));
      QVERIFY(datei.resize(bilder::CACHE_MAX_BYTES));
    }
    // The age is set after the file has been closed, because resizing it would renew its time. At
    // 30 days old it is the first to go once the new picture pushes the folder past its limit.
    QVERIFY(alter_setzen(alt, QDateTime::currentDateTime().addDays(-30)));
    TestServer server;
    server.route(u"/n.png"_s, TestServer::Antwort(200, typ(u"image/png"_s), kodiert(bild(10, 10))));
    const auto neu = bilder::holen(server.basis() + u"/n.png"_s);
    QVERIFY(neu);
    QVERIFY(QFileInfo::exists(*neu));
    QVERIFY(!QFileInfo::exists(alt));
  }

  void bereinigen_ohne_adressen() {
    const QString a = im_cache(u"https://a.test/1.jpg"_s);
    const QString b = im_cache(u"https://a.test/2.png"_s);
    QVERIFY(schreiben(a, kodiert(bild(10, 10), "jpeg")));
    QVERIFY(schreiben(b, kodiert(bild(10, 10))));
    QVERIFY(schreiben(a + u".tmp"_s, "halb"));
    // The 4 is the size of "halb" in the .tmp file, which counts towards the folder's size like
    // the pictures do.
    const qint64 summe = QFileInfo(a).size() + QFileInfo(b).size() + 4;

    // With no addresses given, no file belongs to anything, so both pictures and the half-written
    // .tmp file are orphans.
    const bilder::Bereinigung ergebnis = bilder::bereinigen({});
    QCOMPARE(ergebnis.verwaist, 3);
    QCOMPARE(ergebnis.vorher, summe);
    QCOMPARE(ergebnis.nachher, 0);
    QCOMPARE(ergebnis.frei, summe);
    QCOMPARE(eintraege(), QStringList());
  }

  void bereinigen_behaelt_und_schrumpft() {
    const QString klein_adresse = u"https://a.test/klein.jpg"_s;
    const QString gross_adresse = u"https://a.test/gross.png"_s;
    const QString schwer_adresse = u"https://a.test/schwer"_s;
    const QString kaputt_adresse = u"https://a.test/kaputt.jpg"_s;
    const QString fremd_adresse = u"https://a.test/fremd.jpg"_s;
    // At most 122,880 bytes and of preview size: left exactly as it is, PNG bytes and all.
    const QByteArray klein = aufgefuellt(kodiert(bild(300, 200)), 100000);
    QVERIFY(schreiben(im_cache(klein_adresse), klein));
    QVERIFY(schreiben(im_cache(gross_adresse), kodiert(bild(1000, 500))));
    // Of preview size but large on disk: re-encoded.
    QVERIFY(schreiben(im_cache(schwer_adresse), aufgefuellt(kodiert(bild(200, 200)), 130000)));
    QVERIFY(schreiben(im_cache(kaputt_adresse), "kein Bild"));
    QVERIFY(schreiben(im_cache(fremd_adresse), kodiert(bild(10, 10))));
    QVERIFY(schreiben(im_cache(klein_adresse) + u".tmp"_s, "halb"));

    const bilder::Bereinigung ergebnis =
        bilder::bereinigen({klein_adresse, gross_adresse, schwer_adresse, kaputt_adresse, QString()});
    // The two orphans are the picture whose address is not listed and the .tmp file. The broken
    // picture is removed as well but not counted here, since its address is listed.
    QCOMPARE(ergebnis.verwaist, 2);
    QCOMPARE(lesen(im_cache(klein_adresse)), klein);
    QCOMPARE(QImage(im_cache(gross_adresse)).size(), QSize(320, 160));
    QCOMPARE(format_von(im_cache(gross_adresse)), QByteArray("png"));
    QCOMPARE(QImage(im_cache(schwer_adresse)).size(), QSize(200, 200));
    // This address has no extension, so its file is named .jpg, and encoding it again turns the
    // PNG bytes into JPEG.
    QCOMPARE(format_von(im_cache(schwer_adresse)), QByteArray("jpeg"));
    QVERIFY(QFileInfo(im_cache(schwer_adresse)).size() < 130000);
    QVERIFY(!QFileInfo::exists(im_cache(kaputt_adresse)));
    // What stays is klein, gross and schwer; the unreadable picture is gone although its address
    // was passed in.
    QCOMPARE(eintraege().size(), 3);
    QVERIFY(ergebnis.frei > 0);
    QCOMPARE(ergebnis.frei, ergebnis.vorher - ergebnis.nachher);
  }

  void bereinigen_kuerzt_aelteste_zuerst() {
    const QStringList adressen = {u"https://a.test/1"_s, u"https://a.test/2"_s, u"https://a.test/3"_s,
                                  u"https://a.test/4"_s};
    const QDateTime basis = QDateTime::currentDateTime().addDays(-10);
    // 1 is oldest, 2 and 3 share a time (the smaller path goes first), 4 is newest.
    const QList<int> tage = {0, 1, 1, 2};
    QStringList pfade;
    for (int i = 0; i < adressen.size(); ++i) {
      pfade << im_cache(adressen[i]);
      QVERIFY(schreiben(pfade[i], kodiert(bild(10, 10), "jpeg")));
      QVERIFY(alter_setzen(pfade[i], basis.addDays(tage[i])));
    }
    // Both files share a folder and a time, so sorting the paths tells which of them has to go
    // first. Their names are digests and don't follow the order of the addresses.
    QStringList gleich_alt = {pfade[1], pfade[2]};
    std::sort(gleich_alt.begin(), gleich_alt.end());
    qint64 summe = 0;
    for (const QString& p : pfade) summe += QFileInfo(p).size();
    // With four files of s bytes each the limit is 3s - 1. Removing the oldest leaves 3s, one byte
    // too many, so a second file must go, and the remaining 2s fit.
    const qint64 grenze = summe - QFileInfo(pfade[0]).size() - 1;  // one file more than the oldest must go

    const bilder::Bereinigung ergebnis = bilder::bereinigen(adressen, grenze);
    QVERIFY(!QFileInfo::exists(pfade[0]));
    QVERIFY(!QFileInfo::exists(gleich_alt[0]));
    QVERIFY(QFileInfo::exists(gleich_alt[1]));
    QVERIFY(QFileInfo::exists(pfade[3]));
    // Files dropped for space had listed addresses, so they are not reported as orphans.
    QCOMPARE(ergebnis.verwaist, 0);
    QVERIFY(ergebnis.nachher <= grenze);
  }

  void platz_freigeben() {
    QVERIFY(schreiben(im_cache(u"https://a.test/1"_s), "a"));
    QVERIFY(schreiben(QDir(bilder::ordner()).filePath(u".versteckt"_s), "b"));
    QVERIFY(QDir(bilder::ordner()).mkpath(u"unter/tief"_s));
    QVERIFY(schreiben(QDir(bilder::ordner()).filePath(u"unter/tief/c"_s), "c"));
    // Hidden and nested files are counted, folders are not: "a", "b" and "c" make 3. The folders
    // themselves are gone afterwards too.
    QCOMPARE(bilder::platz_freigeben(), 3);
    QCOMPARE(eintraege(), QStringList());
    QCOMPARE(bilder::platz_freigeben(), 0);
  }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it or the program would not link.
QTEST_MAIN(TestBilder)
#include "test_bilder.moc"

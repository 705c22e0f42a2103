#include "unterstuetzung/webengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QByteArray AUFLOESUNGSREGEL = R"(--host-resolver-rules="MAP *.test 127.0.0.1")";

bool einfarbig(const QImage& bild) {
  if (bild.isNull()) return true;
  const QRgb erste = bild.pixel(0, 0);
  for (int y = 0; y < bild.height(); ++y) {
    const auto* zeile = reinterpret_cast<const QRgb*>(bild.constScanLine(y));
    for (int x = 0; x < bild.width(); ++x)
      if (zeile[x] != erste) return false;
  }
  return true;
}

}  // namespace

QByteArray chromium_flaggen(const QByteArray& vorhanden) {
  QByteArray flaggen = vorhanden.trimmed();
  // Whole tokens only: "--disable-gpu-compositing" does not switch the GPU off.
  if (!flaggen.simplified().split(' ').contains("--disable-gpu"))
    flaggen += flaggen.isEmpty() ? "--disable-gpu" : " --disable-gpu";
  // An existing rule set is the caller's choice and stays; a second one would replace it.
  if (!flaggen.contains("--host-resolver-rules"))
    flaggen += ' ' + AUFLOESUNGSREGEL;
  return flaggen;
}

void webengine_vorbereiten() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray flaggen = chromium_flaggen(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
  if (!flaggen.contains("MAP *.test 127.0.0.1"))
    qWarning("QTWEBENGINE_CHROMIUM_FLAGS hat eigene Auflösungsregeln ohne *.test: %s", flaggen.constData());
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flaggen);
  // Chromium's sandbox cannot run as root; otherwise it stays on.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void bildschirm_vorgeben(const QString& ordner, int breite, int hoehe) {
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
  QFile schirm(QDir(ordner).filePath(QStringLiteral("schirm.json")));
  if (!schirm.open(QIODevice::WriteOnly)) return;
  schirm.write(QStringLiteral(R"({"screens":[{"name":"Laptop","x":0,"y":0,"width":%1,"height":%2,)"
                              R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                   .arg(breite)
                   .arg(hoehe)
                   .toUtf8());
  schirm.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(schirm.fileName()));
}

namespace {

// Starts a load with `starten` and waits for its report as seite_laden says.
bool laden_und_warten(QWebEnginePage& seite, const QUrl& url, int ms, const std::function<void()>& starten) {
  QEventLoop schleife;
  QTimer wache;
  wache.setSingleShot(true);
  bool fertig = false;
  bool erfolg = false;
  // The loop is the context: a report after the wait ended reaches nothing.
  QObject::connect(&seite, &QWebEnginePage::loadFinished, &schleife, [&](bool ok) {
    fertig = true;
    erfolg = ok;
    schleife.quit();
  });
  QObject::connect(&wache, &QTimer::timeout, &schleife, &QEventLoop::quit);
  starten();
  wache.start(ms);
  schleife.exec();
  if (fertig) return erfolg;
  qWarning("seite_laden: %s nach %d ms nicht geladen", qPrintable(url.toString()), ms);
  // The stopped load still reports; take that report here, so the next wait on this page
  // does not end on it.
  seite.triggerAction(QWebEnginePage::Stop);
  wache.start(1000);
  schleife.exec();
  return false;
}

}  // namespace

bool seite_laden(QWebEnginePage& seite, const QUrl& url, int ms) {
  return laden_und_warten(seite, url, ms, [&] { seite.load(url); });
}

bool html_laden(QWebEnginePage& seite, const QString& html, const QUrl& basis, int ms) {
  return laden_und_warten(seite, basis, ms, [&] { seite.setHtml(html, basis); });
}

QVariant skript(QWebEnginePage& seite, const QString& js, int ms, quint32 welt) {
  // The result may come after the wait gave up; it then lands in the shared state only.
  struct Ergebnis {
    bool da = false;
    QVariant wert;
    QPointer<QEventLoop> schleife;
  };
  auto ergebnis = std::make_shared<Ergebnis>();
  QEventLoop schleife;
  ergebnis->schleife = &schleife;
  QTimer wache;
  wache.setSingleShot(true);
  QObject::connect(&wache, &QTimer::timeout, &schleife, &QEventLoop::quit);
  seite.runJavaScript(js, welt, [ergebnis](const QVariant& wert) {
    ergebnis->da = true;
    ergebnis->wert = wert;
    if (ergebnis->schleife) ergebnis->schleife->quit();
  });
  if (!ergebnis->da) {
    wache.start(ms);
    schleife.exec();
  }
  if (!ergebnis->da) {
    qWarning("skript: kein Ergebnis nach %d ms für: %s", ms, qPrintable(js.left(200)));
    return {};
  }
  return ergebnis->wert;
}

QImage bildschirmfoto(QWebEngineView& ansicht, int ms) {
  QElapsedTimer uhr;
  uhr.start();
  if (!ansicht.isVisible()) ansicht.show();
  if (!QTest::qWaitForWindowExposed(&ansicht, ms)) qWarning("bildschirmfoto: Fenster nicht sichtbar");
  QImage vorher;
  for (;;) {
    const QImage bild = ansicht.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!einfarbig(bild) && bild == vorher) return bild;
    if (uhr.elapsed() >= ms) {
      qWarning("bildschirmfoto: nach %d ms kein ruhiges, gemaltes Bild", ms);
      return bild;
    }
    vorher = bild;
    QTest::qWait(50);
  }
}

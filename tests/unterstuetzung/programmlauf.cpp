#include "unterstuetzung/programmlauf.h"

#include <QProcessEnvironment>

#include <unistd.h>

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

using namespace Qt::StringLiterals;

std::unique_ptr<QProcess> programm_oeffnen(const TestDatenordner& ordner, const QString& laufzeit,
                                           const QStringList& argumente, const Umgebungsaenderungen& aenderungen) {
  auto prozess = std::make_unique<QProcess>();
  QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
  umgebung.insert(u"APPDATA"_s, ordner.appdata());
  umgebung.insert(u"LOCALAPPDATA"_s, ordner.localappdata());
  umgebung.insert(u"HOME"_s, ordner.home());
  umgebung.insert(u"TMPDIR"_s, ordner.tmp());
  umgebung.insert(u"XDG_RUNTIME_DIR"_s, laufzeit);
  umgebung.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
  umgebung.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
  umgebung.remove(u"LANGUAGE"_s);
  umgebung.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s,
                  QString::fromLocal8Bit(chromium_flaggen(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))));
  if (::geteuid() == 0) umgebung.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
  for (const auto& [name, wert] : aenderungen) {
    if (wert)
      umgebung.insert(name, *wert);
    else
      umgebung.remove(name);
  }
  prozess->setProcessEnvironment(umgebung);
  prozess->setProcessChannelMode(QProcess::SeparateChannels);
  prozess->start(QString::fromUtf8(LU_PROGRAMM), argumente);
  if (!prozess->waitForStarted(10000)) return nullptr;
  return prozess;
}

Programmlauf programm_starten(const TestDatenordner& ordner, const QString& laufzeit, const QStringList& argumente,
                              int cap_ms, const Umgebungsaenderungen& aenderungen) {
  Programmlauf lauf;
  const std::unique_ptr<QProcess> prozess = programm_oeffnen(ordner, laufzeit, argumente, aenderungen);
  if (!prozess) return lauf;
  lauf.beendet = prozess->waitForFinished(cap_ms);
  if (!lauf.beendet) {
    prozess->kill();
    prozess->waitForFinished(5000);
  }
  lauf.code = prozess->exitStatus() == QProcess::NormalExit ? prozess->exitCode() : -1;
  lauf.ausgabe = QString::fromUtf8(prozess->readAllStandardOutput());
  return lauf;
}

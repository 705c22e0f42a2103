#include "unterstuetzung/speichergrenze.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const char* const SCHALTER = "--speicherkind";

// A value of /proc/self/status in bytes ("VmHWM:", "VmRSS:"), 0 when missing.
qint64 status_bytes(const char* schluessel) {
  std::ifstream status("/proc/self/status");
  std::string zeile;
  const std::string suche(schluessel);
  while (std::getline(status, zeile))
    if (zeile.compare(0, suche.size(), suche) == 0) return std::stoll(zeile.substr(suche.size())) * 1024;
  return 0;
}

qint64 adressraum() {
  std::ifstream statm("/proc/self/statm");
  qint64 seiten = 0;
  statm >> seiten;
  return seiten * sysconf(_SC_PAGESIZE);
}

}  // namespace

Kindlauf im_kind(const QString& argument, qint64 zusatz_bytes) {
  Kindlauf lauf;
  QProcess kind;
  kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  kind.start(QCoreApplication::applicationFilePath(),
             {QString::fromLatin1(SCHALTER), QString::number(zusatz_bytes), argument});
  if (!kind.waitForFinished(120000)) {
    kind.kill();
    kind.waitForFinished();
    lauf.text = QStringLiteral("Kind nicht rechtzeitig fertig");
    return lauf;
  }
  const QByteArray ausgabe = kind.readAllStandardOutput();
  if (kind.exitStatus() != QProcess::NormalExit || kind.exitCode() != 0) {
    lauf.text = kind.exitStatus() == QProcess::CrashExit
                    ? QStringLiteral("Kind abgestürzt")
                    : QStringLiteral("Kind beendet mit Code %1").arg(kind.exitCode());
    return lauf;
  }
  const qsizetype umbruch = ausgabe.indexOf('\n');
  lauf.beendet = true;
  lauf.spitze = ausgabe.left(umbruch).toLongLong();
  lauf.text = QString::fromUtf8(ausgabe.mid(umbruch + 1));
  return lauf;
}

int als_kind_ausfuehren(int argc, char** argv, const std::function<QString(const QString& argument)>& tun) {
  if (argc != 4 || std::strcmp(argv[1], SCHALTER) != 0) return -1;
  const qint64 zusatz = std::stoll(argv[2]);
  const QString argument = QString::fromLocal8Bit(argv[3]);
  const qint64 anfang = status_bytes("VmRSS:");
  const rlim_t grenze = rlim_t(adressraum() + zusatz);
  const rlimit begrenzt{grenze, grenze};
  if (setrlimit(RLIMIT_AS, &begrenzt) != 0) return 3;
  const QByteArray text = tun(argument).toUtf8();
  const qint64 spitze = status_bytes("VmHWM:") - anfang;
  std::printf("%lld\n%s", static_cast<long long>(spitze), text.constData());
  return std::fflush(stdout) == 0 ? 0 : 4;
}

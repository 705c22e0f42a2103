#include "kleinerdatentraeger.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

KleinerDatentraeger::KleinerDatentraeger(int kib) {
  if (!_ordner.isValid() || ::geteuid() != 0) return;
  const int rc = QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                    QStringLiteral("size=%1k,mode=0777").arg(kib), QStringLiteral("tmpfs"),
                                    _ordner.path()});
  _bereit = rc == 0;
}

KleinerDatentraeger::~KleinerDatentraeger() {
  if (_bereit) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), _ordner.path()});
}

bool KleinerDatentraeger::auffuellen() {
  if (!_bereit) return false;
  QFile ballast(_ordner.path() + QStringLiteral("/.ballast"));
  if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray block(64 * 1024, 'x');
  while (ballast.write(block) == block.size()) {
  }
  // The last block may have gone in partly; single bytes take the rest.
  while (ballast.write("x", 1) == 1) {
  }
  return true;
}

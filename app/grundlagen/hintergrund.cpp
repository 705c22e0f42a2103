#include "hintergrund.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <exception>

#include "fehler.h"

Hintergrundauftrag::Hintergrundauftrag() { setAutoDelete(false); }

void Hintergrundauftrag::run() {
  try {
    arbeiten();
  } catch (...) {
    scheitern(hintergrund::fehlertext());
  }
  _laeuft = false;
}

namespace hintergrund {

void starten(std::shared_ptr<Hintergrundauftrag> auftrag) {
  auftrag->_laeuft = true;
  QObject* heimat = QCoreApplication::instance();
  QThreadPool::globalInstance()->start([auftrag = std::move(auftrag), heimat]() mutable {
    auftrag->run();
    // Without an application there is no thread to go back to; the pool's copy goes here.
    if (heimat) QMetaObject::invokeMethod(heimat, [auftrag = std::move(auftrag)] {}, Qt::QueuedConnection);
  });
}

QString fehlertext() {
  try {
    throw;
  } catch (const Meldungsfehler& fehler) {
    return fehler.meldung();
  } catch (const std::exception& fehler) {
    return QString::fromUtf8(fehler.what());
  } catch (...) {
    return QStringLiteral("?");
  }
}

}  // namespace hintergrund

#include "desktop.h"

#include <QDesktopServices>

namespace {

desktop::Oeffner& eingesetzt() {
  static desktop::Oeffner oeffner;
  return oeffner;
}

}  // namespace

bool desktop::oeffnen(const QUrl& ziel) {
  return eingesetzt() ? eingesetzt()(ziel) : QDesktopServices::openUrl(ziel);
}

void desktop::_oeffner_setzen(Oeffner oeffner) { eingesetzt() = std::move(oeffner); }

#include "auftraege.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "fehler.h"
#include "konfig.h"
#include "shopregeln.h"
#include "steuersaetze.h"

namespace dienste {

Dienstauftrag::Dienstauftrag() : _abbruch(std::make_shared<std::atomic<bool>>(false)) { setAutoDelete(false); }

void Dienstauftrag::abbrechen() { _abbruch->store(true); }

bool Dienstauftrag::abgebrochen() const { return _abbruch->load(); }

void Dienstauftrag::beim_beenden_abbrechen(QObject* kontext) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QObject::connect(app, &QCoreApplication::aboutToQuit, kontext, [flag = _abbruch] { flag->store(true); });
}

void starten(std::shared_ptr<QRunnable> auftrag) {
  QThreadPool::globalInstance()->start([auftrag] { auftrag->run(); });
}

}  // namespace dienste

KonfigAuftrag::KonfigAuftrag() : signale(new KonfigSignale) { beim_beenden_abbrechen(signale); }

KonfigAuftrag::~KonfigAuftrag() { signale->deleteLater(); }

void KonfigAuftrag::run() {
  std::optional<signiert::Dokument> dokument;
  try {
    dokument = konfig::laden(_abbruch);
  } catch (const std::exception&) {
    dokument.reset();
  }
  emit signale->fertig(dokument);
}

ShopRegelnAuftrag::ShopRegelnAuftrag() : signale(new ShopRegelnSignale) { beim_beenden_abbrechen(signale); }

ShopRegelnAuftrag::~ShopRegelnAuftrag() { signale->deleteLater(); }

void ShopRegelnAuftrag::run() {
  // The VAT refresh comes first and never stops the catalogue fetch.
  try {
    if (const auto mwst = steuersaetze::laden(_abbruch)) emit signale->steuersaetze(*mwst);
  } catch (const std::exception&) {
  }
  try {
    const auto katalog = shopregeln::laden(_abbruch);
    emit signale->fertig(true, katalog, QString());
  } catch (const Meldungsfehler& fehler) {
    emit signale->fertig(false, std::nullopt, fehler.meldung());
  } catch (const std::exception& fehler) {
    emit signale->fertig(false, std::nullopt, QString::fromUtf8(fehler.what()));
  }
}

/*
 * Fetches the vendor documents in background jobs and reports the results through each job's
 * signal object. All jobs share the abort flag of the base class, which they pass to their fetches
 * and hook to the application's end when they are made.
 */
#include "auftraege.h"

#include <QCoreApplication>

#include "konfig.h"
#include "shopregeln.h"
#include "steuersaetze.h"

namespace dienste {

Dienstauftrag::Dienstauftrag() : _abbruch(std::make_shared<std::atomic<bool>>(false)) {}

void Dienstauftrag::abbrechen() { _abbruch->store(true); }

bool Dienstauftrag::abgebrochen() const { return _abbruch->load(); }

void Dienstauftrag::beim_beenden_abbrechen(QObject* kontext) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // The closure holds its own share of the flag, so it stays valid even if the job is gone before
  // its signal object.
  QObject::connect(app, &QCoreApplication::aboutToQuit, kontext, [flag = _abbruch] { flag->store(true); });
}

}  // namespace dienste

KonfigAuftrag::KonfigAuftrag() : signale(new KonfigSignale) { beim_beenden_abbrechen(signale); }

KonfigAuftrag::~KonfigAuftrag() { signale->deleteLater(); }

void KonfigAuftrag::arbeiten() { emit signale->fertig(konfig::laden(_abbruch)); }

// A failure is as good as no document: the program goes on with what it has.
void KonfigAuftrag::scheitern(const QString&) { emit signale->fertig(std::nullopt); }

ShopRegelnAuftrag::ShopRegelnAuftrag() : signale(new ShopRegelnSignale) { beim_beenden_abbrechen(signale); }

ShopRegelnAuftrag::~ShopRegelnAuftrag() { signale->deleteLater(); }

void ShopRegelnAuftrag::arbeiten() {
  // The VAT refresh comes first and never stops the catalogue fetch.
  try {
    // Without a document nothing is emitted, and a failure here is swallowed; the catalogue result
    // below is still reported.
    if (const auto mwst = steuersaetze::laden(_abbruch)) emit signale->steuersaetze(*mwst);
  } catch (const std::exception&) {
  }
  emit signale->fertig(true, shopregeln::laden(_abbruch), QString());
}

void ShopRegelnAuftrag::scheitern(const QString& fehler) { emit signale->fertig(false, std::nullopt, fehler); }

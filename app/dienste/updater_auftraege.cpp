/*
 * Runs the manifest check and the installer download as background jobs and reports through signal
 * objects the jobs own. Success is emitted at the end of arbeiten; a failure goes out through
 * scheitern with the same signal, so the receiver needs only one slot per job.
 */
#include "updater_auftraege.h"

#include <algorithm>

#include "fehler.h"

UpdatePruefAuftrag::UpdatePruefAuftrag() : signale(new UpdatePruefSignale) { beim_beenden_abbrechen(signale); }

// deleteLater leaves the deletion to the signal object's own thread, whichever thread drops the
// last reference to the job.
UpdatePruefAuftrag::~UpdatePruefAuftrag() { signale->deleteLater(); }

// If manifest_laden throws, the emit is not reached.
void UpdatePruefAuftrag::arbeiten() { emit signale->fertig(true, updater::manifest_laden(_abbruch), QString()); }

void UpdatePruefAuftrag::scheitern(const QString& fehler) { emit signale->fertig(false, std::nullopt, fehler); }

UpdateDownloadAuftrag::UpdateDownloadAuftrag(updater::Json manifest, QString ordner)
    : signale(new UpdateDownloadSignale), _manifest(std::move(manifest)), _ordner(std::move(ordner)) {
  beim_beenden_abbrechen(signale);
}

UpdateDownloadAuftrag::~UpdateDownloadAuftrag() { signale->deleteLater(); }

int UpdateDownloadAuftrag::prozent(qint64 gelesen, qint64 angekuendigt) {
  // The divisor is at least 1, so an announced size of 0 does not divide by zero. 150 of 400 bytes
  // gives 37, as the fraction is cut off.
  return static_cast<int>(std::min<qint64>(100, gelesen * 100 / std::max<qint64>(1, angekuendigt)));
}

void UpdateDownloadAuftrag::arbeiten() {
  // No percentage equals -1, so the first report is sent even when it is 0.
  int zuletzt = -1;
  // Only a changed percentage is sent: the blocks are small, the queue would fill otherwise.
  const updater::Fortschritt melden = [&](qint64 gelesen, qint64 angekuendigt) {
    const int jetzt = prozent(gelesen, angekuendigt);
    if (jetzt == zuletzt) return;
    zuletzt = jetzt;
    emit signale->fortschritt(jetzt);
  };
  emit signale->fertig(true, updater::herunterladen(_manifest, melden, _ordner, _abbruch), QString());
}

void UpdateDownloadAuftrag::scheitern(const QString& fehler) { emit signale->fertig(false, QString(), fehler); }

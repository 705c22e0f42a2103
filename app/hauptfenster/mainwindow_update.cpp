// The update check, the download and the hand-over to the installer: forwarders to the
// update path of the vendor services.

#include "mainwindow.h"

#include <QTimer>

#include "updater_ablauf.h"

Updateablauf* Hauptfenster::_update_ablauf() {
  if (!_updateablauf) {
    _updateablauf = new Updateablauf(
        this, [this] { return _datenbank_offen() ? db.get() : nullptr; }, [this] { return !lauf.isNull(); });
    connect(_updateablauf, &Updateablauf::installer_gestartet, this, [this] {
      // The installer waits for this program to end: no tray, no question.
      beenden_erzwungen = true;
      QTimer::singleShot(0, this, [this] { close(); });
    });
  }
  return _updateablauf;
}

void Hauptfenster::nach_updates_suchen(QWidget* dialog_eltern, QAbstractButton* ausloeser) {
  _update_ablauf()->pruefen(dialog_eltern, ausloeser);
}

void Hauptfenster::_update_download_fertig(bool erfolg, const QString& pfad, const QString& fehler) {
  _update_ablauf()->download_fertig(erfolg, pfad, fehler);
}

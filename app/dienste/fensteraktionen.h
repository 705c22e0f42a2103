#pragma once
// What the settings dialog asks of the window it opens over: backups, the restore of the
// store, the update check and a fresh details pane. The main window implements it, so the
// dialog needs no header above its own folder; without such a parent the buttons do nothing.

#include <QString>
#include <optional>

#include "verbindung.h"

class QAbstractButton;
class QWidget;

class Fensteraktionen {
 public:
  // The boxes go to `dialog_eltern`, else the window. A folder of none reads the setting, an
  // empty text gives the default folder.
  virtual std::optional<QString> sicherung_jetzt(QWidget* dialog_eltern, const std::optional<QString>& zielordner,
                                                 const std::optional<Wert>& maximum) = 0;
  virtual void sicherungsordner_oeffnen(const std::optional<QString>& zielordner) = 0;
  virtual bool sicherung_wiederherstellen(QWidget* dialog_eltern, const std::optional<QString>& zielordner) = 0;
  virtual void sicherung_erstellen() = 0;
  virtual bool datenbank_wiederherstellen(const QString& pfad, QWidget* eltern) = 0;
  virtual void nach_updates_suchen(QWidget* dialog_eltern, QAbstractButton* ausloeser) = 0;
  virtual void detail_anzeigen() = 0;

 protected:
  ~Fensteraktionen() = default;
};

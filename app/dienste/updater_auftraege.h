#pragma once
// The background jobs of the update path: the manifest check and the installer download.
// Made on the GUI thread with their signal objects (see auftraege.h for the pattern).

#include <QObject>
#include <QString>
#include <optional>

#include "auftraege.h"
#include "updater.h"

class UpdatePruefSignale : public QObject {
  Q_OBJECT

 signals:
  // erfolg with the checked manifest, or false with the failure's text.
  void fertig(bool erfolg, const std::optional<updater::Json>& manifest, const QString& fehler);
};

class UpdatePruefAuftrag : public dienste::Dienstauftrag {
 public:
  UpdatePruefAuftrag();
  ~UpdatePruefAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  UpdatePruefSignale* const signale;
};

class UpdateDownloadSignale : public QObject {
  Q_OBJECT

 signals:
  void fortschritt(int prozent);
  // erfolg with the checked installer's path, or false, "" and the failure's text.
  void fertig(bool erfolg, const QString& pfad, const QString& fehler);
};

class UpdateDownloadAuftrag : public dienste::Dienstauftrag {
 public:
  // `ordner` is fixed on the GUI thread; empty means the installer folder.
  explicit UpdateDownloadAuftrag(updater::Json manifest, QString ordner = {});
  ~UpdateDownloadAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  UpdateDownloadSignale* const signale;

  // The whole percentage of `gelesen` in `angekuendigt`, at most 100.
  static int prozent(qint64 gelesen, qint64 angekuendigt);

 private:
  const updater::Json _manifest;
  const QString _ordner;
};

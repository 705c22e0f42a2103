#pragma once
// The update path on the GUI thread: the check job and its result boxes, the offer, the
// download job with its progress dialog, the store copy and the hand-over to the installer.
// One path at a time: a request while a check, an offer or a download is under way starts
// nothing, so repeated clicks open no second offer and two downloads never share a file.

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "updater.h"

class Datenbank;
class QAbstractButton;
class QWidget;
class UpdateDownloadAuftrag;
class UpdatePruefAuftrag;

class Updateablauf : public QObject {
  Q_OBJECT

 public:
  // `fenster` is the main window, the parent of every box whose own parent is gone.
  // `datenbank` gives the open store (nullptr once it is closed); `abfrage_laeuft` tells
  // whether a query run is active, during which no check starts.
  Updateablauf(QWidget* fenster, std::function<Datenbank*()> datenbank, std::function<bool()> abfrage_laeuft);
  ~Updateablauf() override;

  // Starts a check; `dialog_eltern` carries the boxes (the main window when none), and
  // `ausloeser`, when given, is disabled while the check runs.
  void pruefen(QWidget* dialog_eltern = nullptr, QAbstractButton* ausloeser = nullptr);
  // The window the next box opens over.
  QWidget* eltern();
  void pruefung_fertig(bool erfolg, const std::optional<updater::Json>& manifest, const QString& fehler);
  void herunterladen(const updater::Json& manifest);
  void download_fertig(bool erfolg, const QString& pfad, const QString& fehler);

  // True from a check's start until its path has ended.
  bool unterwegs() const { return _unterwegs; }
  bool pruefung_laeuft() const { return static_cast<bool>(_pruefauftrag); }
  bool download_laeuft() const { return static_cast<bool>(_downloadauftrag); }
  QProgressDialog* fortschritt() const { return _fortschritt; }

 signals:
  // The installer runs and waits for the program to end: the main window closes without asking.
  void installer_gestartet();
  // The path ended without a hand-over: the check failed or found nothing newer, the user
  // chose "Später", or the download, the copy or the start failed.
  void ohne_installation();

 private:
  void beenden_ohne_installation();

  QWidget* const _fenster;
  const std::function<Datenbank*()> _datenbank;
  const std::function<bool()> _abfrage_laeuft;
  QPointer<QWidget> _eltern;
  QPointer<QAbstractButton> _ausloeser;
  std::shared_ptr<UpdatePruefAuftrag> _pruefauftrag;
  std::shared_ptr<UpdateDownloadAuftrag> _downloadauftrag;
  std::optional<updater::Json> _manifest;
  QPointer<QProgressDialog> _fortschritt;
  bool _unterwegs = false;
};

#pragma once
// The brand-logo job: one GET on a pool thread. It receives the address only, never the store;
// the main window compares and caches the result on the GUI thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <utility>

#include "hintergrund.h"

// Brings the result back to the GUI thread.
class LogoSignale : public QObject {
  Q_OBJECT

 signals:
  // The body and the Content-Type text; both empty on any failure.
  void fertig(const QByteArray& daten, const QString& typ);
};

class LogoAuftrag : public Hintergrundauftrag {
 public:
  static constexpr qint64 HOECHSTGROESSE = 1048576;
  static constexpr int ZEIT_MS = 8000;

  explicit LogoAuftrag(QString adresse);
  void arbeiten() override;
  void scheitern(const QString& fehler) override;

  // The fetch itself: a body over the cap, an error status or any failure give nothing.
  static std::pair<QByteArray, QString> holen(const QString& adresse);

  const QString adresse;
  LogoSignale signale;
};

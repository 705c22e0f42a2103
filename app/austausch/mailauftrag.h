#pragma once
// The e-mail report job: sends one prepared order on the global thread pool and brings the
// result back to the GUI thread through its signal object. It never sees the store.

#include <QObject>
#include <QString>
#include <functional>

#include "benachrichtigungen.h"
#include "hintergrund.h"

class MailSignale : public QObject {
  Q_OBJECT

 signals:
  // Success, error text ("" on success), events sent (0 on failure), the order's period end
  // ("" on failure).
  void fertig(bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt);
};

class MailAuftrag : public Hintergrundauftrag {
 public:
  // `sender` defaults to benachrichtigungen::senden; tests put their own.
  explicit MailAuftrag(Versandauftrag auftrag, std::function<int(const Versandauftrag&)> sender = {});
  void arbeiten() override;
  void scheitern(const QString& fehler) override;

  const Versandauftrag auftrag;
  MailSignale signale;  // made on the constructing (GUI) thread

 private:
  std::function<int(const Versandauftrag&)> _sender;
};

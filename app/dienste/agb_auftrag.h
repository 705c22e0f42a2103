#pragma once
// The background job that fetches the terms document (the pattern of auftraege.h): `run`
// fetches and checks on a pool thread and never sees the store; the main window caches the
// result on the GUI thread.

#include <QObject>
#include <optional>

#include "auftraege.h"
#include "signiert.h"

class AGBSignale : public QObject {
  Q_OBJECT

 signals:
  // The verified document, or nothing (failure and 404 alike).
  void fertig(const std::optional<signiert::Dokument>& dokument);
};

class AGBAuftrag : public dienste::Dienstauftrag {
 public:
  AGBAuftrag();
  ~AGBAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  AGBSignale* const signale;
};

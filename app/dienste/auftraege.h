#pragma once
// The background jobs of the vendor documents. A job is made on the GUI thread together with
// its signal object, so every slot connected to that object runs on the GUI thread, queued
// behind the emission; it is started with hintergrund::starten. `arbeiten` does network work
// and checks only; it never sees the store. The signal object is released with deleteLater
// when the job goes.

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "hintergrund.h"
#include "signiert.h"

namespace dienste {

// What every vendor job shares: the abort flag that the fetch checks at every turn. It is set
// when the application is about to quit, so quitting never waits for a hanging server.
class Dienstauftrag : public Hintergrundauftrag {
 public:
  Dienstauftrag();
  void abbrechen();
  bool abgebrochen() const;

 protected:
  // Hooks the flag to the application's end; `kontext` ends the hook when it goes.
  void beim_beenden_abbrechen(QObject* kontext);
  const std::shared_ptr<std::atomic<bool>> _abbruch;
};

}  // namespace dienste

class KonfigSignale : public QObject {
  Q_OBJECT

 signals:
  // The verified document, or nothing (failure and 404 alike).
  void fertig(const std::optional<signiert::Dokument>& dokument);
};

class KonfigAuftrag : public dienste::Dienstauftrag {
 public:
  KonfigAuftrag();
  ~KonfigAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  KonfigSignale* const signale;
};

class ShopRegelnSignale : public QObject {
  Q_OBJECT

 signals:
  // The checked VAT document, emitted before fertig so that it is applied first.
  void steuersaetze(const signiert::Dokument& dokument);
  // erfolg with the catalogue (nothing after a 404), or false with the failure's text.
  void fertig(bool erfolg, const std::optional<signiert::Dokument>& dokument, const QString& fehler);
};

class ShopRegelnAuftrag : public dienste::Dienstauftrag {
 public:
  ShopRegelnAuftrag();
  ~ShopRegelnAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  ShopRegelnSignale* const signale;
};

#pragma once
// Background jobs on the global thread pool. A job is made on the GUI thread together with its
// signal object and reports its outcome through that object, queued to its owner. The pool's
// copy keeps the job alive while it runs, even when its owner goes first; afterwards that copy
// goes back to the application's thread, behind the queued outcome, so the signal object dies
// where it was made. An exception never leaves a pool thread: it is the job's failure, which
// the job reports like any other outcome.

#include <QRunnable>
#include <QString>

#include <atomic>
#include <memory>

class Hintergrundauftrag;

namespace hintergrund {
// Starts `auftrag` on the global pool; the owner may hold it too, to ask laeuft() or to keep
// one job of a kind at a time.
void starten(std::shared_ptr<Hintergrundauftrag> auftrag);
}  // namespace hintergrund

class Hintergrundauftrag : public QRunnable {
 public:
  Hintergrundauftrag();
  // From the start until the work has ended (its outcome may be on its way to the owner).
  bool laeuft() const { return _laeuft.load(); }
  void run() final;

 protected:
  // The work on the pool thread; it reports its outcome itself.
  virtual void arbeiten() = 0;
  // Reports a failure of `arbeiten` on the pool thread: `fehler` is the German text the owner
  // shows (a Meldungsfehler's message, else the exception's own text).
  virtual void scheitern(const QString& fehler) = 0;

 private:
  friend void hintergrund::starten(std::shared_ptr<Hintergrundauftrag> auftrag);
  std::atomic<bool> _laeuft{false};
};

namespace hintergrund {

// The text of the exception being handled, as the owner shows it; only inside a catch block.
QString fehlertext();

}  // namespace hintergrund

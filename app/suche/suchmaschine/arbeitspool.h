#pragma once
// The engine's small thread pool: jobs return a value, the owner waits for the next finished
// job with a time limit, cancels jobs, and shuts the pool down without waiting. Its threads
// are detached and share the pool's state, so a job that hangs in a request finishes (and is
// dropped) after the pool and its owner are gone; nothing ever joins them, so quitting never
// waits for one.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace suchmaschine {

template <class T>
class Arbeitspool {
 public:
  using Uhr = std::chrono::steady_clock;
  using Nummer = int;

  struct Fertig {
    Nummer nummer = 0;
    std::optional<T> wert;  // empty: the job raised
  };

  explicit Arbeitspool(int threads) : _z(std::make_shared<Zustand>()), _hoechstens(threads < 1 ? 1 : threads) {}
  ~Arbeitspool() { abschalten(); }
  Arbeitspool(const Arbeitspool&) = delete;
  Arbeitspool& operator=(const Arbeitspool&) = delete;

  // A job must own what it works on (capture by value): it may outlive the pool.
  Nummer einreihen(std::function<T()> auftrag) {
    std::lock_guard sperre(_z->m);
    const Nummer nummer = ++_z->letzte;
    if (_z->aus) return nummer;
    _z->warteschlange.emplace_back(nummer, std::move(auftrag));
    ++_z->offen;
    if (_z->frei == 0 && _threads < _hoechstens) {
      ++_threads;
      std::thread([z = _z] { arbeiten(z); }).detach();
    } else {
      _z->arbeit.notify_one();
    }
    return nummer;
  }

  // The next finished job into `aus`, waiting at most until `bis`; false when the time is up
  // or no job is open any more.
  bool naechstes(Uhr::time_point bis, Fertig& aus) {
    std::unique_lock sperre(_z->m);
    _z->fertig.wait_until(sperre, bis, [this] { return !_z->erledigt.empty() || _z->offen == 0; });
    if (_z->erledigt.empty()) return false;
    aus = std::move(_z->erledigt.front());
    _z->erledigt.pop_front();
    --_z->offen;
    return true;
  }

  // A queued job never runs; a running one runs on, but its result is dropped.
  void abbrechen(Nummer nummer) {
    std::lock_guard sperre(_z->m);
    for (auto it = _z->warteschlange.begin(); it != _z->warteschlange.end(); ++it) {
      if (it->first == nummer) {
        _z->warteschlange.erase(it);
        --_z->offen;
        _z->fertig.notify_all();
        return;
      }
    }
    if (_z->laufend.count(nummer)) {
      _z->laufend.erase(nummer);
      --_z->offen;
      _z->fertig.notify_all();
    }
  }

  // Queued jobs are dropped, running ones abandoned; returns at once.
  void abschalten() {
    std::lock_guard sperre(_z->m);
    if (_z->aus) return;
    _z->aus = true;
    _z->warteschlange.clear();
    _z->erledigt.clear();
    _z->offen = 0;
    _z->arbeit.notify_all();
    _z->fertig.notify_all();
  }

  // Jobs submitted and neither handed out by naechstes nor cancelled.
  int offen() const {
    std::lock_guard sperre(_z->m);
    return _z->offen;
  }

 private:
  struct Zustand {
    std::mutex m;
    std::condition_variable arbeit, fertig;
    std::deque<std::pair<Nummer, std::function<T()>>> warteschlange;
    std::deque<Fertig> erledigt;
    std::set<Nummer> laufend;  // running and still wanted
    Nummer letzte = 0;
    int offen = 0;  // queued, running or finished but not yet handed out
    int frei = 0;   // threads waiting for work
    bool aus = false;
  };

  static void arbeiten(std::shared_ptr<Zustand> z) {
    std::unique_lock sperre(z->m);
    for (;;) {
      ++z->frei;
      z->arbeit.wait(sperre, [&] { return z->aus || !z->warteschlange.empty(); });
      --z->frei;
      if (z->aus) return;
      auto [nummer, auftrag] = std::move(z->warteschlange.front());
      z->warteschlange.pop_front();
      z->laufend.insert(nummer);
      sperre.unlock();
      Fertig f{nummer, std::nullopt};
      try {
        f.wert = auftrag();
      } catch (...) {
      }
      auftrag = nullptr;  // what the job captured goes now, not when the thread ends
      sperre.lock();
      if (z->aus) return;
      if (z->laufend.erase(nummer)) {
        z->erledigt.push_back(std::move(f));
        z->fertig.notify_all();
      }
    }
  }

  std::shared_ptr<Zustand> _z;
  int _hoechstens;
  int _threads = 0;
};

}  // namespace suchmaschine

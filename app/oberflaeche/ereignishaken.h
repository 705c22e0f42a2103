#pragma once
// Runs a function on one kind of event of the watched object and lets the event through, or
// swallows it when `schlucken` is set. Lives as a child of the watched object.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class Ereignishaken : public QObject {
 public:
  Ereignishaken(QObject* beobachtet, QEvent::Type art, std::function<void(QEvent*)> tun, bool schlucken)
      : QObject(beobachtet), _art(art), _tun(std::move(tun)), _schlucken(schlucken) {
    beobachtet->installEventFilter(this);
  }

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if (ereignis->type() != _art) return QObject::eventFilter(gegenstand, ereignis);
    if (_tun) _tun(ereignis);
    return _schlucken;
  }

 private:
  QEvent::Type _art;
  std::function<void(QEvent*)> _tun;
  bool _schlucken;
};

#pragma once
// The one door to the desktop's handlers for addresses (the system browser, a file viewer).
// Callers decide which addresses may go out; tests put their own opener in place.

#include <QUrl>

#include <functional>

namespace desktop {

using Oeffner = std::function<bool(const QUrl&)>;

// True when the address was handed over.
bool oeffnen(const QUrl& ziel);

// An empty opener hands addresses to the desktop again.
void _oeffner_setzen(Oeffner oeffner);

}  // namespace desktop

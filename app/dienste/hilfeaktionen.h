#pragma once
// The program actions that the manual's "lu:" links and the guide's buttons may run: a key
// names one action of the main window. Only these keys run anything.

#include <QString>

#include <functional>
#include <map>

using Hilfeaktionen = std::map<QString, std::function<void()>>;

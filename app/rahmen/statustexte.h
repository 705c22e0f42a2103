#pragma once
// The words the list shows for a source's status; the exports write the same words, so they
// live below both.

#include <QString>

#include <map>

namespace statustexte {

// Source status → the word shown; any other status is a problem text shown through statuswort.
const std::map<QString, QString>& STATUS_TEXT();

}  // namespace statustexte

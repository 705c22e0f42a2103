#pragma once
// Sources written straight into a test's store, with exactly the columns a test names.

#include <QString>
#include <map>

#include "db.h"

// Inserts one row of table artikel with the given columns (the own number and the address are
// required by the schema), commits and returns its id.
qint64 quelle_einfuegen(Datenbank& db, const std::map<QString, Wert>& spalten);

#pragma once
// The statements on a copy of a browser profile's cookie database (not the program's store):
// the file's layout is the engine's, so every column beyond host and name may be missing.

#include <QString>
#include <QStringList>

#include <vector>

#include "verbindung.h"

namespace cookiedatei {

// The plain stored columns of table "cookies", or nothing when the name belongs to anything
// but a table of stored rows: a view there could run without end, a virtual table or a
// computed column could compute without bound.
QStringList spalten(Verbindung& con);

// Hosts with their number of cookies (host_key, anzahl) among the first `hoechstens` rows, by host.
std::vector<Zeile> hosts(Verbindung& con, qint64 hoechstens);

// The first `hoechstens` cookies (host_key, name, wert, pfad, sicher, ablauf); a column the
// file lacks reads as empty value, path "/", not secure and no expiry. `vorhanden` are the
// file's columns as spalten gives them; it must hold "name".
std::vector<Zeile> cookies(Verbindung& con, const QStringList& vorhanden, qint64 hoechstens);

}  // namespace cookiedatei

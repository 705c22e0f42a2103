#pragma once
// Addresses as the engine takes them from pages: only absolute http and https addresses are
// ever fetched, read or handed on.

#include <QString>

namespace suchmaschine::adressen {

// True for an absolute http or https address with a host.
bool http(const QString& adresse);

// The address joined with the base address; "" unless the result is an absolute http(s) address.
QString verbinden(const QString& basis, const QString& adresse);

// The host in lower case with every "www." removed; "" for an unparsable address.
QString host_ohne_www(const QString& adresse);

// True when `host` is `basis` or one of its subdomains.
bool gleich_oder_darunter(const QString& host, const QString& basis);

}  // namespace suchmaschine::adressen

#pragma once
// Finding a product page through a public search engine: the engine table, the result
// address for a term, the test whether an address can be a retailer's product page, and the
// reader that takes the hit links off an engine's result page. Qt Core only.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

// One hit of the result list.
struct Webtreffer {
  QString titel;  // link text, 8 to 220 characters
  QString url;    // target address, the engine's counting redirect resolved
  QString shop;   // the target's host without a leading "www."
  bool operator==(const Webtreffer&) const = default;
};
Q_DECLARE_METATYPE(Webtreffer)

namespace websuche {

// A search engine: its name and its result address, in which "{suche}" stands for the
// form-encoded query.
struct Maschine {
  QString name;
  QString vorlage;
};

// The engines in offer order (DuckDuckGo first).
const std::vector<Maschine>& MASCHINEN();
// The built-in table, whatever maschinen_setzen put in place.
const std::vector<Maschine>& STANDARD_MASCHINEN();
// Replaces the table, so tests can point every engine at a loopback fake; GUI thread only.
void maschinen_setzen(const std::vector<Maschine>& maschinen);
void maschinen_zuruecksetzen();

// The services whose links are never a product page, each as its host label with a dot
// ("bing."). A host matches at label boundaries only: "www.bing.com" does, "climbing.de"
// does not.
const QStringList& UNINTERESSANT();

// The text of a search field as the engines read it: blanks as "+", every other character
// except ASCII letters, digits, "_", ".", "-" and "~" as percent escapes of its UTF-8 bytes.
QString formular_kodieren(const QString& text);

// The result address of the engine for the term (trimmed), restricted to the shop's pages
// with " site:" + shop when a shop is given; empty for an unknown engine name.
QString adresse_bauen(const QString& maschine, const QString& begriff, const QString& shop = {});

// True when the address is an absolute "http://" or "https://" address (exactly so written)
// with a host that belongs neither to an UNINTERESSANT service nor to an engine of the table.
// Unparsable addresses and addresses without a host are never usable.
bool brauchbar(const QString& adresse);

// The result reader: run in the engine's result page, its value is the JSON text of at most
// 40 hits {titel, url, shop}.
QString treffer_lesen_js();

// The hits of the reader's answer: rows that are records with a usable url, at most
// `hoechstens`; missing texts as empty. Empty or invalid text gives no rows.
std::vector<Webtreffer> treffer_auswerten(const QString& rohdaten, int hoechstens = 25);

}  // namespace websuche

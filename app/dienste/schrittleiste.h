#pragma once
// The set-up step bar above the article list: which stage of the set-up is current, read from
// the store's state (never from a stored progress, so deleting sources moves the bar back),
// and the bar's text with the path of stages.

#include <QString>

#include <optional>
#include <set>
#include <vector>

#include "verbindung.h"

class Datenbank;
struct Farben;

namespace schrittleiste {

// What the bar's button runs at a stage.
enum class Aktion { keine, ersten_offenen_oeffnen, alle_abfragen, problemfilter };

// The stages in test order: 1 no sources, 2 a source without a usable field, 3 a source never
// queried, 4 a source with a problem, 5 nothing left to do. The texts matter for 2 to 4 only.
struct Stand {
  int nummer = 1;
  int anzahl = 0;  // sources in the stage's condition
  QString titel;
  QString erklaerung;
  QString knopf;
  Aktion aktion = Aktion::keine;
};

// One source as the stage needs it.
struct Quellenlage {
  bool nutzfeld = false;  // a field other than the product image has a non-blank selector
  QString status;         // letzter_status as stored
  qint64 id = 0;
};

// What every stage counts, over all sources in store order.
struct Lage {
  int quellen = 0;
  int ohne_feld = 0, nie_abgefragt = 0, mit_problem = 0;
  std::optional<qint64> erste_ohne_feld;  // the first source stage 2 counts
};

Lage lage_aus(const std::vector<Quellenlage>& quellen);
Stand stand_aus(const Lage& lage);
// The stage of a list of sources; pure.
Stand stand_aus(const std::vector<Quellenlage>& quellen);

// The ids of the sources without a usable field, among `quellen` (rows of table artikel): one
// statement leaves out the sources that surely have one; only the fields of the rest are read.
std::set<qint64> ohne_nutzfeld(Datenbank& db, const std::vector<Zeile>& quellen);
// The counts of these sources (all of the store, in its order).
Lage lage_ermitteln(Datenbank& db, const std::vector<Zeile>& quellen);
// The stage of the store.
Stand stand_ermitteln(Datenbank& db);

// True when the bar shows for this stage and setting `schrittleiste`.
bool sichtbar(const Stand& stand, const QString& einstellung);

// The label's rich text: the path of the four named stages, a line break, the title in bold.
// Every text is escaped.
QString text(const Stand& stand, const Farben& farben);

}  // namespace schrittleiste

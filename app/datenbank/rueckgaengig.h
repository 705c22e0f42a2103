#pragma once
// Undo snapshots: before an operation that may touch many sources the caller takes a
// snapshot of those sources; undoing writes that state back, newest step first. The cost
// grows with the number of affected sources, not with the size of the store. The stack
// lives in memory only.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "db.h"

namespace rueckgaengig {

// Steps kept on the stack; a further snapshot drops the oldest.
inline constexpr int TIEFE = 15;
// Newest history rows and evidence rows copied per source.
inline constexpr int VERLAUF_GRENZE = 5000;
inline constexpr int BELEG_GRENZE = 100000;

}  // namespace rueckgaengig

// What a step says it undoes: a catalogue template with placeholders such as "{n}", and their
// values (names and numbers from the store). Kept apart so that the interface translates the
// template and only then fills in the values.
struct Schritttext {
  Schritttext(QString vorlage = {}, std::vector<std::pair<QString, QString>> werte = {});
  // `muster` (the template or its translation) with every placeholder replaced in one pass, so
  // a value that itself reads like a placeholder stays as it is.
  QString ausgefuellt(const QString& muster) const;

  QString vorlage;
  std::vector<std::pair<QString, QString>> werte;
};

// One snapshot. A row copy is the row as read from its table: every column by name.
struct Schritt {
  QString beschreibung;  // German: the template filled in
  Schritttext text;
  bool nur_artikel = false;                         // only the source rows were copied
  std::map<qint64, Zeile> artikel;                  // source id → its artikel row
  std::map<qint64, std::vector<Zeile>> felder;      // in field order (sortierung, then id)
  std::map<qint64, std::vector<Zeile>> verlauf;     // newest first, at most VERLAUF_GRENZE
  std::map<qint64, std::vector<Zeile>> preisbelege; // newest first, at most BELEG_GRENZE
  std::map<QString, Feldsatz> vorlagen;             // shop domain → template fields
  // Own number → its eigene_staffel rows (none: it had no tiers), for the numbers named
  // through eigene_staffeln_merken; other numbers' tiers are left alone by the restore.
  std::map<QString, std::vector<Zeile>> eigene_staffeln;
  std::set<qint64> bestand_vorher;                  // every source id at snapshot time
  std::optional<std::set<qint64>> nachher_neu;      // sources the operation created; set on completion
};

class Schrittverlauf {
 public:
  explicit Schrittverlauf(Datenbank& datenbank);

  // Takes a snapshot and pushes it. `alle`: every existing source is affected (for
  // operations whose reach is not known beforehand); otherwise `artikel_ids` names them.
  std::shared_ptr<Schritt> merken(const Schritttext& beschreibung,
                                  const std::optional<std::vector<qint64>>& artikel_ids = std::nullopt,
                                  bool alle = false, bool mit_vorlagen = false, bool nur_artikel = false);
  // Adds the own tiers of these numbers (trimmed, as the store keys them; blank ones are
  // skipped) to a step taken for a command that changes them; undoing the step writes them back.
  void eigene_staffeln_merken(Schritt& schritt, const QStringList& nummern);
  // Records which sources the operation created; a null step is ignored.
  void abschliessen(const std::shared_ptr<Schritt>& eintrag);

  bool moeglich() const { return !stapel.empty(); }
  QString naechste_beschreibung() const;
  // The step the next undo writes back; null when there is none.
  const Schritt* naechster() const { return stapel.empty() ? nullptr : stapel.back().get(); }
  // Writes the newest step back in one transaction and returns its description; "" when
  // the stack is empty. On a failure the transaction is rolled back, no picture file is
  // touched, the step stays on the stack and the error is passed on.
  QString zuruecknehmen();
  void leeren() { stapel.clear(); }

  Datenbank& db;
  // Newest last. Callers may remove a step again when its operation changed nothing.
  std::vector<std::shared_ptr<Schritt>> stapel;

 private:
  void zurueckschreiben(const Schritt& schritt);
};

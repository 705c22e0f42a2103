#pragma once
// The vendor's messages: the signed messages document with its check, the fetch, the filter by
// date and program version, the read marks kept in the settings, and the state of the message
// bar between two fetches. Contents of messages are data: they are shown as plain text only
// and never pass through the translation.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "auftraege.h"
#include "signiert.h"

#include "einstellungstabelle.h"

class Datenbank;

namespace mitteilungen {

QString MITTEILUNGEN_URL();
inline constexpr qint64 MAX_BYTES = 262144;
inline constexpr int ZEIT_MS = 10000;
inline constexpr int HOECHSTENS = 20;           // messages in one document
inline constexpr int HOECHSTENS_GELESEN = 500;  // read marks kept
inline constexpr qint64 PRUEFABSTAND_S = 30 * 60;
inline constexpr const einstellungstabelle::Textwert& LETZTE_PRUEFUNG =
    einstellungstabelle::mitteilungen_letzte_pruefung;
inline constexpr const einstellungstabelle::Textwert& GELESEN = einstellungstabelle::mitteilungen_gelesen;
inline constexpr std::initializer_list<const char*> WICHTIGKEITEN = {"info", "warnung", "kritisch"};
inline constexpr std::initializer_list<const char*> FELDER = {
    "id", "titel", "text", "wichtigkeit", "von", "bis", "min_version", "max_version", "link"};

// One checked message. `von` and `bis` keep the text of the document for display.
struct Mitteilung {
  QString id;
  QString titel;
  QString text;
  QString wichtigkeit;
  QString von;
  QString bis;
  QString min_version;
  QString max_version;
  QString link;

  bool operator==(const Mitteilung&) const = default;
};

// Only YYYY-MM-DD with a real calendar date; compact forms ("20260301"), week and ordinal
// dates and times are refused, so every accepted date compares by its calendar value.
std::optional<QDate> datum_lesen(const QString& text);

// The version's groups padded with zeros to four; Meldungsfehler "Ungültige Versionsnummer in
// einer Mitteilung." for a text that is not a version.
std::vector<quint64> _versionsteile(const QString& version);

// A copy of the document after the full check; Meldungsfehler with the failed step's text.
signiert::Json dokument_pruefen(const signiert::Json& daten);

// The messages of a checked document, in document order.
std::vector<Mitteilung> eintraege(const signiert::Json& dokument);

// The messages shown on `heute` by program `version` (both ends inclusive), in display order:
// "kritisch", "warnung", "info", then by `bis`, then by `id`.
std::vector<Mitteilung> aktive(const std::vector<Mitteilung>& eintraege, const QDate& heute,
                               const QString& version);

// Network only: the active messages of today, an empty list for HTTP 404; every failure throws
// (a failed check as "Mitteilungsdatei ist ungültig.").
std::vector<Mitteilung> laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// The ids marked read, oldest first; a broken setting counts as none.
QStringList gelesen_lesen(Datenbank& db);
// Marks `id` read: it moves to the end, and only the newest HOECHSTENS_GELESEN marks stay.
void gelesen_merken(Datenbank& db, const QString& id);

// What the message bar shows of one message: sign, two blanks, the title, a line break, the text.
QString leistentext(const Mitteilung& m);
struct Leistenfarben {
  QString hintergrund;
  QString rand;
};
Leistenfarben farben(const QString& wichtigkeit);
// The blocks of the list box, one per message; empty for no messages.
QString listentext(const std::vector<Mitteilung>& eintraege);

}  // namespace mitteilungen

// What the main window shows between two fetches: the unread active messages in display order,
// the one in the bar, and the critical messages whose box was shown since the last fetch.
class Mitteilungsstand {
 public:
  // After a successful fetch: everything is rebuilt from the active messages and the marks.
  void neu(const std::vector<mitteilungen::Mitteilung>& aktive, const QStringList& gelesen);
  // The first open message, which the bar shows; none when all are read.
  std::optional<mitteilungen::Mitteilung> aktuelle() const;
  // True once per fetch for each critical message that reaches the bar: its box is due.
  bool kritische_box_faellig(const mitteilungen::Mitteilung& m);
  void gelesen(const QString& id);
  const std::vector<mitteilungen::Mitteilung>& offen() const { return _offen; }

 private:
  std::vector<mitteilungen::Mitteilung> _offen;
  std::set<QString> _kritische_gezeigt;
};

class MitteilungsSignale : public QObject {
  Q_OBJECT

 signals:
  // erfolg with the active messages, or false with an empty list and the failure's text.
  void fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege, const QString& fehler);
};

class MitteilungsAuftrag : public dienste::Dienstauftrag {
 public:
  MitteilungsAuftrag();
  ~MitteilungsAuftrag() override;
  void arbeiten() override;
  void scheitern(const QString& fehler) override;
  MitteilungsSignale* const signale;
};

#pragma once
// Scores the engine's hits again and sorts out those that are not the wanted product: a
// merchandise word in the title that the term does not contain caps the points; the points
// come from the matcher (its rating for an own article, its coverage for a free text). Also
// marks price outliers, applies exclusion words and the threshold, and sorts.

#include "auslesen.h"
#include "matcher.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace suchmaschine::relevanz {

const QStringList& MERCH_WOERTER();
const QStringList& KEIN_PRODUKT();

inline const QString GRUND_MERCH = QStringLiteral("Zubehör/Fanartikel – vermutlich falsch");
inline const QString GRUND_AUSREISSER = QStringLiteral("Preis stark über dem Übrigen – prüfen");

// The merchandise words that stand in the title (a title word equal to one or beginning with
// it) but not among the words of the term.
QStringList fremde_merchwoerter(const QString& begriff, const QString& titel);

// (coverage 0–100, capped at 20 with merchandise words; the merchandise words)
std::pair<int, QStringList> punkte_fuer_begriff(const QString& begriff, const QString& titel,
                                                const QString& rohtext = {},
                                                const std::optional<QStringList>& eigenschaften = std::nullopt);

// Free-text hits: passgenauigkeit, punkte and merch set in place; the list stays unsorted.
void nachbewerten_begriff(const QString& begriff, std::vector<Fund>& treffer,
                          const std::optional<QStringList>& eigenschaften = std::nullopt);

// Hits rated against an own article, merchandise capped at 25 points, best first.
std::vector<Fund> nachbewerten_artikel(const matcher::Artikel& artikel, const std::vector<Fund>& treffer);

// The hits that pass, sorted: matching EAN first, then without merchandise, then from the
// searched retailers, then by whole points, then by price (none last).
std::vector<Fund> filtern(std::vector<Fund> treffer, int mindest_punkte = 45, const QStringList& ausschluss = {},
                          bool merch_zeigen = false, bool preis_pruefen = true);

}  // namespace suchmaschine::relevanz

#pragma once
// Finding an own article again in a competitor's wording. So far: the built-in dictionary
// tables that the store seeds its dictionary from.

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace matcher {

// Built-in abbreviations of own article names, short form to long form, in seeding order.
// Several map a word to itself, so that the word counts as known.
const std::vector<std::pair<QString, QString>>& ABKUERZUNGEN();
// Built-in synonyms, applied to both sides of a comparison, in seeding order.
const std::vector<std::pair<QString, QString>>& SYNONYME();

// The active dictionaries, short form to long form; the store's dictionary is loaded into them
// at start and after every change. Before the first call both are empty.
using Woerterbuch = std::map<QString, QString>;
// Replaces the active dictionaries with copies; a dictionary left out stays as it is.
void woerterbuch_setzen(const std::optional<Woerterbuch>& abkuerzungen = std::nullopt,
                        const std::optional<Woerterbuch>& synonyme = std::nullopt);
Woerterbuch abkuerzungen_aktiv();
Woerterbuch synonyme_aktiv();

}  // namespace matcher

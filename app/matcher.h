#pragma once
// Finding an own article again in a competitor's wording. So far: the built-in dictionary
// tables that the store seeds its dictionary from.

#include <QString>
#include <utility>
#include <vector>

namespace matcher {

// Built-in abbreviations of own article names, short form to long form, in seeding order.
// Several map a word to itself, so that the word counts as known.
const std::vector<std::pair<QString, QString>>& ABKUERZUNGEN();
// Built-in synonyms, applied to both sides of a comparison, in seeding order.
const std::vector<std::pair<QString, QString>>& SYNONYME();

}  // namespace matcher

#pragma once
// The market comparison's hit filter: keeps the raw hits of one page that fit the term, gives
// them a clean display name, marks accessories, drops implausible prices and scores the fit.
// The word-level work is the matcher's.

#include "markttreffer.h"
#include "matcher.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Zeile;

namespace markt_filter {

// A numeric price above this is not taken as an online price.
inline constexpr double PREIS_GRENZE = 3000.0;

// Accessory and fan-article words in comparison form.
const QStringList& ZUBEHOER();

// The own article the hits are judged against: the window's article, else the term as its name.
matcher::Artikel eigener_artikel(const std::optional<Zeile>& artikel, const QString& begriff);

// The kept hits of `roh`, in input order, with titel, url, shop (= `domain`), merch,
// passgenauigkeit, punkte, stufe and preis/preis_hinweis set. A hit fits the term in the
// matcher's word forms; the article's brand need not stand in it, so other makers' offers stay
// (and are judged as such). A hit whose address is neither empty nor an absolute http(s)
// address is dropped.
std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain, const matcher::Artikel& eigen);
// The same with the term as the own article's name.
std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain);

// Display name from a link title and its tile text.
QString _titel_saeubern(const QString& titel, const QString& umfeld);

// True for an accessory or fan article; a word that the term itself holds never counts.
bool _ist_zubehoer(const QString& text, const QString& begriff);

}  // namespace markt_filter

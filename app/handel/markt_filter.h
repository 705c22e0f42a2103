#pragma once
// The market comparison's hit filter: keeps the raw hits of one page that fit the term, gives
// them a clean display name, marks accessories, drops implausible prices and scores the fit.
// The word-level work is the matcher's.

#include "markttreffer.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace markt_filter {

// A numeric price above this is not taken as an online price.
inline constexpr double PREIS_GRENZE = 3000.0;

// Accessory and fan-article words in comparison form.
const QStringList& ZUBEHOER();

// The kept hits of `roh`, in input order, with titel, url, shop (= `domain`), merch,
// passgenauigkeit and preis/preis_hinweis set. A hit whose address is neither empty nor an
// absolute http(s) address is dropped.
std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain);

// Display name from a link title and its tile text.
QString _titel_saeubern(const QString& titel, const QString& umfeld);

// True for an accessory or fan article; a word that the term itself holds never counts.
bool _ist_zubehoer(const QString& text, const QString& begriff);

}  // namespace markt_filter

#pragma once
// Evidence of a price change as the query run keeps it: when a source's new price differs
// enough from its last one, a short text (page title, address, every field value read) and
// a small JPEG picture of the page around the price. Building the record is pure; taking the
// picture is the run's part (it owns the page and its view).

#include "db.h"
#include "laufposten.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace preisbeleg_aufnahme {

inline constexpr int BILD_BREITE = 960;
inline constexpr int BILD_HOEHE = 675;
inline constexpr int JPEG_QUALITAET = 62;
inline constexpr int MAX_TEXT = 6000;   // code points of the whole text
inline constexpr int MAX_WERT = 500;    // code points of one value
inline const QString OHNE_WERT = QStringLiteral("—");

// The evidence mode: trimmed and lower-cased; "aus" when empty, in quick mode, or when it is
// not one of "aus", "text", "bild", "beides".
QString modus_normieren(const QString& modus, bool schnell = false);
bool mit_text(const QString& modus);
bool mit_bild(const QString& modus);

// The record before its picture, with the way to scroll to for the picture: the price
// entry's fallback, else the price field's main selector, else empty.
struct Entwurf {
  Preisbeleg beleg;
  QString preis_selektor;
};

// The evidence of one source's result list, or none: mode "aus"; no last price above 0 or a
// last status other than "ok"; no verified price; a change of at most 0.0001 or below the
// threshold (in percent; a change exactly at it counts).
std::optional<Entwurf> bauen(const Posten& posten, const std::vector<Feldergebnis>& ergebnisse,
                             const QString& modus, double schwelle, const QString& titel);

// "Seitentitel: …", "Adresse: …", then "name: value" per field entry in list order ("—" for
// an empty value, NUL as a blank, each value cut to 500), joined by line feeds, cut to 6000.
QString belegtext(const Posten& posten, const std::vector<Feldergebnis>& ergebnisse, const QString& titel);

// JPEG (quality 62) of the picture scaled to fit 960 × 675 when larger; empty for a null
// picture or when encoding fails.
QByteArray jpeg(const QImage& bild);

// The page script that scrolls the selector's element into the middle of the view.
QString preis_zeigen_js(const QString& selektor);

}  // namespace preisbeleg_aufnahme

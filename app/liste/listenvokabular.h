#pragma once
// The article list's vocabulary: the column titles of both views and their places, the quiet
// and the older columns the column state knows, the header tooltips, the status words and the
// small cell formats.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QFont;

namespace liste {


// Every table of texts below is translated on first use, which comes after the language is
// fixed at start; the translated titles are also the keys of the stored column state.

// The flat view's 16 column titles (logical order = default visual order).
const QStringList& SPALTEN();
inline constexpr int SPALTE_HAKEN = 0;  // the check column, in both views
inline constexpr int SPALTE_NUMMER = 1;
inline constexpr int SPALTE_BEZEICHNUNG = 2;
inline constexpr int SPALTE_PREIS = 3;
inline constexpr int SPALTE_AENDERUNG = 4;
inline constexpr int SPALTE_SHOP = 5;
inline constexpr int SPALTE_PROFIL = 6;
inline constexpr int SPALTE_BEREICH = 7;
inline constexpr int SPALTE_STATUS = 8;
inline constexpr int SPALTE_WAEHRUNG = 9;
inline constexpr int SPALTE_FELDER = 10;
inline constexpr int SPALTE_ZEIT = 11;
inline constexpr int SPALTE_ADRESSE = 12;
inline constexpr int SPALTE_NETTO = 13;
inline constexpr int SPALTE_BRUTTO = 14;
inline constexpr int SPALTE_MENGE = 15;

// The grouped view's 17 column titles. The GRUPPE_ numbers are the places of their titles in
// it (what _g gives for them; a test holds the two together).
const QStringList& GRUPPEN_SPALTEN();
inline constexpr int GRUPPE_BEZEICHNUNG = 1;
inline constexpr int GRUPPE_NUMMER = 2;
inline constexpr int GRUPPE_BEREICH = 3;
inline constexpr int GRUPPE_VK = 4;
inline constexpr int GRUPPE_BESTER_PREIS = 5;
inline constexpr int GRUPPE_SPANNE = 6;
inline constexpr int GRUPPE_SHOP = 7;
inline constexpr int GRUPPE_QUELLEN = 8;
inline constexpr int GRUPPE_VERFUEGBAR = 9;
inline constexpr int GRUPPE_INHALT = 10;
inline constexpr int GRUPPE_SHOPNUMMER = 11;
inline constexpr int GRUPPE_HOECHSTER = 12;
inline constexpr int GRUPPE_POSITION = 13;
inline constexpr int GRUPPE_NOTIZ = 14;
inline constexpr int GRUPPE_BESTER_NETTO = 15;
inline constexpr int GRUPPE_HOECHSTER_NETTO = 16;
// The place of a translated grouped-view title, -1 when it is none.
int _g(const QString& name);

// Columns a layout that was never stored keeps hidden.
const QStringList& LEISE_SPALTEN();
const QStringList& LEISE_GRUPPEN_SPALTEN();
// The grouped layout before version 2, for the column-state upgrade only. "Shop-Art.-Nr." and
// "Günstigster Shop" stand untranslated, as older versions stored them.
const QStringList& ALTE_GRUPPEN_REIHENFOLGE();
const QStringList& ALTE_LEISE_GRUPPEN_SPALTEN();
// Title → header tooltip ("\n" breaks the line); titles without an entry have no tooltip.
const std::map<QString, QString>& SPALTEN_ERKLAERT();
// A stored status word of a run ("leer", "Seite nicht erreichbar", "Lesefehler: …") in the
// interface language; the error text after "Lesefehler: " comes from the page and stays.
QString statuswort(const QString& status);

// A percentage in German notation with one decimal: "12,5 %", with sign "+10,2 %", "−5,0 %"
// (U+2212); nothing gives "—". Rounded from the binary value, halves to even.
QString prozent_de(std::optional<double> wert, bool mit_vorzeichen = false);
// Symbol, two blanks and the status word: "✓  gelesen", "○  noch nicht abgefragt",
// "⚠  auffällig – bitte prüfen", "!  <problem text>"; an empty status counts as "neu".
QString status_mit_symbol(const QString& status);
// A stored availability in the interface language: a schema.org value ("InStock", also as its
// schema.org address) becomes the program's word; any other text is the shop's own and stays.
QString verfuegbarkeitswort(const QString& wert);
// True for the schema.org values that say the article cannot be had.
bool nicht_verfuegbar(const QString& wert);
// A problem text: the source's last read failed (any status but "ok", "neu", "prüfen" and empty).
bool lesefehler(const QString& status);
// Tabular figures on the font where the font interface offers feature settings; else unchanged.
void _ziffern_gleich_breit(QFont& schrift);

}  // namespace liste

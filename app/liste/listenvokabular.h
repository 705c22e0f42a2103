#pragma once
// The article list's vocabulary: the column titles of both views and their places, the quiet
// and the older columns the column state knows, the header tooltips, the status words and the
// small cell formats.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include "spaltentabelle.h"
#include "zahltext.h"

class QFont;

namespace liste {


// Every table of texts below is translated on first use, which comes after the language is
// fixed at start; the translated titles are also the keys of the stored column state. The
// columns themselves are defined in spaltentabelle.h; these are their places and titles.

// The flat view's column titles (logical order = default visual order).
const QStringList& SPALTEN();
inline constexpr int SPALTE_HAKEN = spaltentabelle::platz(spaltentabelle::FLACH, u"haken");
// The check column stands first in both views.
static_assert(spaltentabelle::platz(spaltentabelle::GRUPPE, u"haken") == SPALTE_HAKEN);
inline constexpr int SPALTE_NUMMER = spaltentabelle::platz(spaltentabelle::FLACH, u"nummer");
inline constexpr int SPALTE_BEZEICHNUNG = spaltentabelle::platz(spaltentabelle::FLACH, u"bezeichnung");
inline constexpr int SPALTE_PREIS = spaltentabelle::platz(spaltentabelle::FLACH, u"preis");
inline constexpr int SPALTE_AENDERUNG = spaltentabelle::platz(spaltentabelle::FLACH, u"aenderung");
inline constexpr int SPALTE_SHOP = spaltentabelle::platz(spaltentabelle::FLACH, u"shop");
inline constexpr int SPALTE_PROFIL = spaltentabelle::platz(spaltentabelle::FLACH, u"profil");
inline constexpr int SPALTE_BEREICH = spaltentabelle::platz(spaltentabelle::FLACH, u"bereich");
inline constexpr int SPALTE_STATUS = spaltentabelle::platz(spaltentabelle::FLACH, u"status");
inline constexpr int SPALTE_WAEHRUNG = spaltentabelle::platz(spaltentabelle::FLACH, u"waehrung");
inline constexpr int SPALTE_FELDER = spaltentabelle::platz(spaltentabelle::FLACH, u"felder");
inline constexpr int SPALTE_ZEIT = spaltentabelle::platz(spaltentabelle::FLACH, u"zeit");
inline constexpr int SPALTE_ADRESSE = spaltentabelle::platz(spaltentabelle::FLACH, u"adresse");
inline constexpr int SPALTE_NETTO = spaltentabelle::platz(spaltentabelle::FLACH, u"netto");
inline constexpr int SPALTE_BRUTTO = spaltentabelle::platz(spaltentabelle::FLACH, u"brutto");
inline constexpr int SPALTE_MENGE = spaltentabelle::platz(spaltentabelle::FLACH, u"menge");

// The grouped view's column titles. The GRUPPE_ numbers are the places of their titles in it
// (what _g gives for them).
const QStringList& GRUPPEN_SPALTEN();
inline constexpr int GRUPPE_BEZEICHNUNG = spaltentabelle::platz(spaltentabelle::GRUPPE, u"bezeichnung");
inline constexpr int GRUPPE_NUMMER = spaltentabelle::platz(spaltentabelle::GRUPPE, u"nummer");
inline constexpr int GRUPPE_BEREICH = spaltentabelle::platz(spaltentabelle::GRUPPE, u"bereich");
inline constexpr int GRUPPE_VK = spaltentabelle::platz(spaltentabelle::GRUPPE, u"vk");
inline constexpr int GRUPPE_BESTER_PREIS = spaltentabelle::platz(spaltentabelle::GRUPPE, u"bester_preis");
inline constexpr int GRUPPE_SPANNE = spaltentabelle::platz(spaltentabelle::GRUPPE, u"spanne");
inline constexpr int GRUPPE_SHOP = spaltentabelle::platz(spaltentabelle::GRUPPE, u"shop");
inline constexpr int GRUPPE_QUELLEN = spaltentabelle::platz(spaltentabelle::GRUPPE, u"quellen");
inline constexpr int GRUPPE_VERFUEGBAR = spaltentabelle::platz(spaltentabelle::GRUPPE, u"verfuegbar");
inline constexpr int GRUPPE_INHALT = spaltentabelle::platz(spaltentabelle::GRUPPE, u"inhalt");
inline constexpr int GRUPPE_SHOPNUMMER = spaltentabelle::platz(spaltentabelle::GRUPPE, u"shopnummer");
inline constexpr int GRUPPE_HOECHSTER = spaltentabelle::platz(spaltentabelle::GRUPPE, u"hoechster");
inline constexpr int GRUPPE_POSITION = spaltentabelle::platz(spaltentabelle::GRUPPE, u"position");
inline constexpr int GRUPPE_NOTIZ = spaltentabelle::platz(spaltentabelle::GRUPPE, u"notiz");
inline constexpr int GRUPPE_BESTER_NETTO = spaltentabelle::platz(spaltentabelle::GRUPPE, u"bester_netto");
inline constexpr int GRUPPE_HOECHSTER_NETTO = spaltentabelle::platz(spaltentabelle::GRUPPE, u"hoechster_netto");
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

// The percentage text the lists, the mails and the dialogs share.
using zahltext::prozent_de;
// Symbol, two blanks and the status word: "✓  gelesen", "○  noch nicht abgefragt",
// "⚠  auffällig – bitte prüfen", "!  <problem text>"; an empty status counts as "neu".
QString status_mit_symbol(const QString& status);
// A stored availability in the interface language: a schema.org value ("InStock", also as its
// schema.org address) becomes the program's word; any other text is the shop's own and stays.
QString verfuegbarkeitswort(const QString& wert);
// True for the schema.org values that say the article cannot be had.
bool nicht_verfuegbar(const QString& wert);
// Tabular figures on the font where the font interface offers feature settings; else unchanged.
void _ziffern_gleich_breit(QFont& schrift);

}  // namespace liste

#pragma once
// The column tables of the article list's two views: every column once, in its logical order
// (which is also the default visual order), with its key, its catalogue title, its width
// floor, its sort rule and whether (and in which order) a layout that was never stored hides it. The header, the
// rows, the sorting, the column state and the list-as-shown export (which writes the header's
// titles) all read these tables, so a new column is one more entry here plus the text its
// rows show.

#include <array>
#include <cstddef>
#include <string_view>

namespace spaltentabelle {

// The narrowest a column is fitted to: the check column's own width, the name column's 150,
// a price column's 92, any other 64 (or its title, when that is wider).
enum class Breite { haken, name, preis, sonst };

// How a column's sort key is read from a row's record: the own-number pair, a text field, or
// the first of the fields that holds a number. Columns without a rule do not sort.
enum class Sortart { keine, nummer, text, zahl };

struct Spalte {
  std::u16string_view schluessel;
  std::u16string_view titel;  // the catalogue key; empty for the check column
  Breite breite = Breite::sonst;
  Sortart sortart = Sortart::keine;
  std::array<std::u16string_view, 2> sortfelder{};  // the record fields, in the order tried
  // Hidden until the user shows it: its place among the hidden titles as a fresh layout stores
  // them (from 1); 0 for a column shown from the start.
  int leise = 0;
};

using B = Breite;
using S = Sortart;

// The flat view: one row per source.
inline constexpr std::array FLACH{
    Spalte{u"haken", u"", B::haken},
    Spalte{u"nummer", u"Eigene Nr.", B::sonst, S::nummer, {u"eigene_nummer"}},
    Spalte{u"bezeichnung", u"Bezeichnung", B::name, S::text, {u"bezeichnung"}},
    Spalte{u"preis", u"Preis", B::preis, S::zahl, {u"letzter_preis", u"bester_preis"}},
    Spalte{u"aenderung", u"Änderung", B::preis},
    Spalte{u"shop", u"Händler"},
    Spalte{u"profil", u"Markt / Profil"},
    Spalte{u"bereich", u"Bereich", B::sonst, S::text, {u"bereich"}},
    Spalte{u"status", u"Status"},
    Spalte{u"waehrung", u"Währung", B::sonst, S::keine, {}, 1},
    Spalte{u"felder", u"Felder", B::sonst, S::keine, {}, 2},
    Spalte{u"zeit", u"Letzte Abfrage", B::sonst, S::keine, {}, 3},
    Spalte{u"adresse", u"Adresse", B::sonst, S::keine, {}, 4},
    Spalte{u"netto", u"Netto", B::sonst, S::keine, {}, 5},
    Spalte{u"brutto", u"Brutto", B::sonst, S::keine, {}, 6},
    Spalte{u"menge", u"Menge", B::sonst, S::text, {u"inhalt"}, 7},
};

// The grouped view: one row per own number.
inline constexpr std::array GRUPPE{
    Spalte{u"haken", u"", B::haken},
    Spalte{u"bezeichnung", u"Bezeichnung", B::name, S::text, {u"bezeichnung"}},
    Spalte{u"nummer", u"Eigene Nr.", B::sonst, S::nummer, {u"eigene_nummer"}},
    Spalte{u"bereich", u"Bereich", B::sonst, S::text, {u"bereich"}},
    Spalte{u"vk", u"Eigener VK", B::preis, S::zahl, {u"eigener_preis"}},
    Spalte{u"bester_preis", u"Bester Preis", B::preis, S::zahl, {u"bester_preis", u"letzter_preis"}},
    Spalte{u"spanne", u"Spanne", B::preis, S::zahl, {u"spanne"}},
    Spalte{u"shop", u"Günstigster Händler", B::sonst, S::text, {u"bester_shop"}},
    Spalte{u"quellen", u"Quellen", B::sonst, S::zahl, {u"mit_preis"}},
    Spalte{u"verfuegbar", u"Verfügbar"},
    Spalte{u"inhalt", u"Inhalt", B::sonst, S::text, {u"gebinde"}, 2},
    Spalte{u"shopnummer", u"Händler-Art.-Nr.", B::sonst, S::text, {u"shopnummer"}, 1},
    Spalte{u"hoechster", u"Höchster Preis", B::preis, S::zahl, {u"hoechster_preis"}, 3},
    Spalte{u"position", u"Position", B::sonst, S::zahl, {u"position"}, 4},
    Spalte{u"notiz", u"Notiz", B::sonst, S::text, {u"notiz"}, 5},
    Spalte{u"bester_netto", u"Bester Preis netto", B::sonst, S::zahl, {u"bester_netto"}, 6},
    Spalte{u"hoechster_netto", u"Höchster Preis netto", B::sonst, S::zahl, {u"hoechster_netto"}, 7},
};

// Keys are unique within a view, and so are the places among the hidden titles.
template <std::size_t N>
constexpr bool eindeutig(const std::array<Spalte, N>& tabelle) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (tabelle[i].schluessel == tabelle[j].schluessel ||
          (tabelle[i].leise > 0 && tabelle[i].leise == tabelle[j].leise))
        return false;
  return true;
}
static_assert(eindeutig(FLACH) && eindeutig(GRUPPE));

// The place of a key in a table; a key that is not there does not compile where a constant
// needs it.
template <std::size_t N>
constexpr int platz(const std::array<Spalte, N>& tabelle, std::u16string_view schluessel) {
  for (std::size_t i = 0; i < N; ++i)
    if (tabelle[i].schluessel == schluessel) return static_cast<int>(i);
  throw "unknown column";
}

}  // namespace spaltentabelle

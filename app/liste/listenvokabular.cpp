// The article list's vocabulary: the column tables of both views, the quiet and the older
// columns the column state knows, the header tooltips, the status words and the small cell
// formats. Every table is translated once, on first use; the translated titles are at the same
// time the keys of the stored column state and the names the sort and the export look up, so a
// language change needs a restart.

#include "listenvokabular.h"

#include <QFont>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zahltext.h"
#include "runner.h"
#include "sprache.h"
#include "statustexte.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Translates a hand-written list of titles in the order given. An empty title stays empty and
// never reaches the translation, so it still works as the check column's key.
QStringList uebersetzt(std::initializer_list<QString> titel) {
  QStringList ergebnis;
  for (const QString& text : titel) ergebnis << (text.isEmpty() ? QString() : t(text));
  return ergebnis;
}

// The translated titles of a table's columns in their order, or of the quiet ones in theirs.
template <std::size_t N>
QStringList titel_von(const std::array<spaltentabelle::Spalte, N>& tabelle, bool nur_leise) {
  // Pointers into the table, so sorting the quiet columns below moves neither the table's entries
  // nor their texts.
  std::vector<const spaltentabelle::Spalte*> spalten;
  for (const spaltentabelle::Spalte& spalte : tabelle)
    if (!nur_leise || spalte.leise > 0) spalten.push_back(&spalte);
  // `leise` is flag and rank in one: 0 leaves a column out of the quiet list, a higher value puts
  // it further back. Columns with leise 2, 0 and 1 give the third title, then the first. The
  // stable sort keeps table order among equal ranks.
  if (nur_leise)
    std::stable_sort(spalten.begin(), spalten.end(), [](auto* a, auto* b) { return a->leise < b->leise; });
  QStringList ergebnis;
  // The title is passed with its length, so it needs no terminating zero. The source text is the
  // translation key; an empty one is passed through untranslated.
  for (const spaltentabelle::Spalte* spalte : spalten)
    ergebnis << (spalte->titel.empty()
                     ? QString()
                     : t(QString::fromUtf16(spalte->titel.data(), static_cast<qsizetype>(spalte->titel.size()))));
  return ergebnis;
}

}  // namespace

namespace liste {

const QStringList& SPALTEN() {
  // Built on the first call and kept until the program ends, so the language must be set before
  // anything asks for a title. Callers may hold on to the reference.
  static const QStringList titel = titel_von(spaltentabelle::FLACH, false);
  return titel;
}

const QStringList& GRUPPEN_SPALTEN() {
  static const QStringList titel = titel_von(spaltentabelle::GRUPPE, false);
  return titel;
}

// The position of a group column by its translated title, or -1 if the view has no such column.
// Callers must pass the title through the same translation, or the lookup misses in any other
// language.
int _g(const QString& name) { return static_cast<int>(GRUPPEN_SPALTEN().indexOf(name)); }

const QStringList& LEISE_SPALTEN() {
  static const QStringList titel = titel_von(spaltentabelle::FLACH, true);
  return titel;
}

const QStringList& LEISE_GRUPPEN_SPALTEN() {
  static const QStringList titel = titel_von(spaltentabelle::GRUPPE, true);
  return titel;
}

// Written out by hand rather than derived from the current group table, so changes to that table
// leave this order alone. Two titles, the shop article number and the cheapest shop, bypass the
// translation and read the same in every language.
const QStringList& ALTE_GRUPPEN_REIHENFOLGE() {
  static const QStringList titel{QString(),
                                 t(u"Eigene Nr."_s),
                                 u"Shop-Art.-Nr."_s,
                                 t(u"Bezeichnung"_s),
                                 t(u"Bereich"_s),
                                 t(u"Inhalt"_s),
                                 t(u"Quellen"_s),
                                 u"Günstigster Shop"_s,
                                 t(u"Bester Preis"_s),
                                 t(u"Höchster Preis"_s),
                                 t(u"Spanne"_s),
                                 t(u"Eigener VK"_s),
                                 t(u"Position"_s),
                                 t(u"Verfügbar"_s),
                                 t(u"Notiz"_s)};
  return titel;
}

const QStringList& ALTE_LEISE_GRUPPEN_SPALTEN() {
  static const QStringList titel = uebersetzt({u"Höchster Preis"_s, u"Position"_s, u"Notiz"_s});
  return titel;
}

// Keyed by translated title, so a header's text finds its tooltip directly. The check column's
// empty title has no entry, so a lookup must cope with a miss. Where a tip has two lines, each is
// translated on its own and joined by a line break.
const std::map<QString, QString>& SPALTEN_ERKLAERT() {
  static const std::map<QString, QString> tipps{
      {t(u"Eigene Nr."_s), t(u"Ihre eigene Artikelnummer, z. B. aus SAP."_s) + u'\n' +
                               t(u"Mehrere Shops mit derselben Nummer gehören zusammen und werden verglichen."_s)},
      {t(u"Bezeichnung"_s), t(u"Frei wählbar – nur zum Wiedererkennen in der Liste."_s)},
      {t(u"Preis"_s),
       t(u"Der zuletzt gelesene Preis. Fett, weil er die Frage beantwortet, für die es dieses Programm gibt."_s)},
      {t(u"Änderung"_s),
       t(u"Unterschied zur vorherigen Abfrage."_s) + u'\n' + t(u"Rot heißt teurer geworden, grün günstiger."_s)},
      {t(u"Händler"_s), t(u"Von welcher Seite der Preis stammt."_s)},
      {t(u"Markt / Profil"_s),
       t(u"Der gespeicherte Browser, mit dem diese Seite geöffnet wird – mit Anmeldung und Cookies."_s) + u'\n' +
           t(u"Nötig, wenn ein Shop Preise erst nach dem Anmelden zeigt."_s)},
      {t(u"Bereich"_s), t(u"Freie Einteilung, z. B. Warengruppe. Nur zum Filtern."_s)},
      {t(u"Status"_s), t(u"Ob die letzte Abfrage geklappt hat. Ein Klick auf die Zeile zeigt Genaueres."_s)},
      {t(u"Währung"_s), t(u"Wird von der Seite mitgelesen, sofern angegeben."_s)},
      {t(u"Felder"_s), t(u"Wie viele der angelegten Felder eine Stelle auf der Seite haben."_s) + u'\n' +
                           t(u"„0 von 2“ heißt: hier wird noch nichts gelesen."_s)},
      {t(u"Letzte Abfrage"_s), t(u"Wann dieser Wert geholt wurde."_s)},
      {t(u"Adresse"_s), t(u"Die Produktseite beim Händler."_s)},
      {t(u"Quellen"_s), t(u"Wie viele Händler für diese Artikelnummer einen Preis geliefert haben."_s)},
      {t(u"Günstigster Händler"_s), t(u"Wo dieser Artikel gerade am billigsten ist."_s)},
      {t(u"Bester Preis"_s),
       t(u"Der günstigste Einkaufspreis über alle Händler – umgerechnet, falls Gebindegrößen abweichen."_s)},
      {t(u"Höchster Preis"_s), t(u"Der teuerste gefundene Preis."_s)},
      {t(u"Spanne"_s), t(u"Abstand zwischen günstigstem und teuerstem Anbieter."_s)},
      {t(u"Eigener VK"_s), t(u"Ihr Verkaufspreis, beim Artikel eingetragen."_s)},
      {t(u"Inhalt"_s),
       t(u"Menge oder Gebinde, beim Artikel eingetragen – z. B. 6×1,5 L. Grundlage für die Umrechnung."_s)},
      {t(u"Position"_s), t(u"Der wievielt günstigste Anbieter Sie mit Ihrem VK wären."_s)},
      {t(u"Notiz"_s), t(u"Freier Text zum Artikel."_s)},
  };
  return tipps;
}

QString statuswort(const QString& status) {
  // Only the fixed prefix is translated; whatever follows it is appended unchanged, since it
  // varies from case to case and cannot be a translation key.
  if (status.startsWith(runner::LESEFEHLER)) return t(runner::LESEFEHLER) + status.mid(runner::LESEFEHLER.size());
  // The number is filled in after translating, so one translated template serves every code. A
  // translation must keep the {code} placeholder, or the number is lost.
  if (const auto ladefehler = runner::ladefehler_vorlage(status))
    return t(ladefehler->first).replace(u"{code}"_s, QString::number(ladefehler->second));
  return t(status);
}

QString status_mit_symbol(const QString& status) {
  // An empty status counts as "neu" for both word and symbol. A status missing from the table gets
  // its word from statuswort().
  const QString art = status.isEmpty() ? u"neu"_s : status;
  const auto eintrag = statustexte::STATUS_TEXT().find(art);
  const QString wort = eintrag == statustexte::STATUS_TEXT().end() ? statuswort(art) : eintrag->second;
  // The symbol depends on the stored status, not on the translated word, so it is the same in
  // every language. Any status other than the three below, such as a read error with details,
  // keeps the exclamation mark.
  QString symbol = u"!"_s;
  if (art == u"ok"_s)
    symbol = u"✓"_s;
  else if (art == u"neu"_s)
    symbol = u"○"_s;
  else if (art == u"prüfen"_s)
    symbol = u"⚠"_s;
  return symbol + u"  "_s + wort;
}

namespace {

// The schema.org availability values with the program's words for them.
const std::map<QString, QString>& VERFUEGBARKEITEN() {
  // Keys must be lower case, because the lookup lowers the page's text first. The words are source
  // texts, translated only when verfuegbarkeitswort() hands one out.
  static const std::map<QString, QString> woerter{
      {u"backorder"_s, u"Nachbestellt"_s},
      {u"discontinued"_s, u"Nicht mehr erhältlich"_s},
      {u"instock"_s, u"Auf Lager"_s},
      {u"instoreonly"_s, u"Nur im Geschäft"_s},
      {u"limitedavailability"_s, u"Begrenzt verfügbar"_s},
      {u"madetoorder"_s, u"Auf Bestellung"_s},
      {u"onlineonly"_s, u"Nur online"_s},
      {u"outofstock"_s, u"Nicht auf Lager"_s},
      {u"preorder"_s, u"Vorbestellbar"_s},
      {u"presale"_s, u"Im Vorverkauf"_s},
      {u"reserved"_s, u"Reserviert"_s},
      {u"soldout"_s, u"Ausverkauft"_s},
  };
  return woerter;
}

// The key of a schema.org value, empty for any other text. Pages write the value bare or as
// its address, in any case.
QString verfuegbarkeitsschluessel(const QString& wert) {
  // Trimming and lowering come before the prefix test, so a padded, mixed-case address ending in
  // "InStock" is still cut down to "instock".
  QString text = texte::klein(texte::trimmen(wert));
  for (const QString& vorn : {u"https://schema.org/"_s, u"http://schema.org/"_s})
    if (text.startsWith(vorn)) text = text.mid(vorn.size());
  // A non-empty result is therefore a key of the map, which is what lets verfuegbarkeitswort() use
  // at() without a check of its own.
  return VERFUEGBARKEITEN().count(text) ? text : QString();
}

}  // namespace

QString verfuegbarkeitswort(const QString& wert) {
  // Text that is not a known value comes back exactly as it was passed in, with its case and
  // spaces, so a shop's own wording stays readable.
  const QString schluessel = verfuegbarkeitsschluessel(wert);
  return schluessel.isEmpty() ? wert : t(VERFUEGBARKEITEN().at(schluessel));
}

// True for just three of the known values. Back order and pre-order do not count, and empty or
// unknown text gives false, so false does not prove that the article is in stock.
bool nicht_verfuegbar(const QString& wert) {
  const QString schluessel = verfuegbarkeitsschluessel(wert);
  return schluessel == u"outofstock"_s || schluessel == u"soldout"_s || schluessel == u"discontinued"_s;
}

void _ziffern_gleich_breit(QFont& schrift) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // Tabular figures give each digit the same width, so numbers in a column line up. The passed
  // font is changed in place, and the effect depends on the typeface offering this feature.
  schrift.setFeature(QFont::Tag("tnum"), 1);
#else
  // This Qt has no font feature settings: the font stays as it is.
  Q_UNUSED(schrift);
#endif
}

}  // namespace liste

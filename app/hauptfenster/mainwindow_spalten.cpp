// The article list's vocabulary: the column tables of both views, the quiet and the older
// columns the column state knows, the header tooltips, the status words, the browser-identity
// presets and the small cell formats. Every table is translated once, on first use; the
// translated titles are at the same time the keys of the stored column state and the names the
// sort and the export look up, so a language change needs a restart.

#include "mainwindow.h"

#include <QFont>
#include <QtGlobal>

#include <cmath>

#include "zahltext.h"
#include "ergebnisuebernahme.h"
#include "runner.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Supplies the fixed titles, tooltips and status texts from which the article list is built. In
// the two current column tables the position of a title is its column number, and the other tables
// refer to columns by the same translated title, so a title has to be spelled alike wherever it
// occurs. The tables are local statics, filled on the first call, so the language has to be set
// before anything asks for them. The status functions below translate on each call instead.
QStringList uebersetzt(std::initializer_list<QString> titel) {
  QStringList ergebnis;
  for (const QString& text : titel) ergebnis << (text.isEmpty() ? QString() : t(text));
  return ergebnis;
}

}  // namespace

namespace mainwindow {

const QStringList& SPALTEN() {
  // The first column has no title, so the named ones start at 1 and "Preis" is column 3. Inserting
  // a title shifts the number of every column after it.
  static const QStringList titel{
      QString(),          t(u"Eigene Nr."_s), t(u"Bezeichnung"_s),    t(u"Preis"_s),
      t(u"Änderung"_s),  t(u"Händler"_s),    t(u"Markt / Profil"_s), t(u"Bereich"_s),
      t(u"Status"_s),     t(u"Währung"_s),   t(u"Felder"_s),         t(u"Letzte Abfrage"_s),
      t(u"Adresse"_s),    t(u"Netto"_s),      t(u"Brutto"_s),         t(u"Menge"_s),
  };
  return titel;
}

const QStringList& GRUPPEN_SPALTEN() {
  // Table for the grouped view, with an order of its own: "Bezeichnung" is column 1 here but
  // column 2 in the single view, so numbers must not be carried from one view to the other.
  static const QStringList titel{
      QString(),
      t(u"Bezeichnung"_s),
      t(u"Eigene Nr."_s),
      t(u"Bereich"_s),
      t(u"Eigener VK"_s),
      t(u"Bester Preis"_s),
      t(u"Spanne"_s),
      t(u"Günstigster Händler"_s),
      t(u"Quellen"_s),
      t(u"Verfügbar"_s),
      t(u"Inhalt"_s),
      t(u"Händler-Art.-Nr."_s),
      t(u"Höchster Preis"_s),
      t(u"Position"_s),
      t(u"Notiz"_s),
      t(u"Bester Preis netto"_s),
      t(u"Höchster Preis netto"_s),
  };
  return titel;
}

// Turns a title of the grouped view into its column number, for example 5 for "Bester Preis". It
// expects the translated title; an unknown one gives -1, which is no valid column.
int _g(const QString& name) { return static_cast<int>(GRUPPEN_SPALTEN().indexOf(name)); }

const QStringList& LEISE_SPALTEN() {
  // These are the last seven titles of SPALTEN, columns 9 to 15. A title changed in only one of
  // the two places would no longer be found in the other.
  static const QStringList titel = uebersetzt({u"Währung"_s, u"Felder"_s, u"Letzte Abfrage"_s, u"Adresse"_s,
                                               u"Netto"_s, u"Brutto"_s, u"Menge"_s});
  return titel;
}

const QStringList& LEISE_GRUPPEN_SPALTEN() {
  // Each of these also stands in GRUPPEN_SPALTEN, at columns 10 to 16, though the first two are
  // swapped here; they are to be matched by title, not by position.
  static const QStringList titel = uebersetzt({u"Händler-Art.-Nr."_s, u"Inhalt"_s, u"Höchster Preis"_s,
                                               u"Position"_s, u"Notiz"_s, u"Bester Preis netto"_s,
                                               u"Höchster Preis netto"_s});
  return titel;
}

const QStringList& ALTE_GRUPPEN_REIHENFOLGE() {
  // Two titles, "Shop-Art.-Nr." and "Günstigster Shop", are left untranslated and do not occur in
  // GRUPPEN_SPALTEN, which has "Händler-Art.-Nr." and "Günstigster Händler". Changing them to the
  // current wording would alter the older order that this table describes.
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
  // A subset of LEISE_GRUPPEN_SPALTEN: three of its seven titles.
  static const QStringList titel = uebersetzt({u"Höchster Preis"_s, u"Position"_s, u"Notiz"_s});
  return titel;
}

const std::map<QString, QString>& SPALTEN_ERKLAERT() {
  // One map serves both views, so a title they share, such as "Bereich", has a single explanation.
  // Not every column has an entry, for example "Netto" and "Verfügbar", so a lookup must cope with
  // a missing one.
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
  // Only the fixed beginning is translated; whatever follows it is appended as it stands.
  // Translating the whole text would look up a key that varies with its ending.
  if (status.startsWith(runner::LESEFEHLER)) return t(runner::LESEFEHLER) + status.mid(runner::LESEFEHLER.size());
  // A load error comes back as a template and a number. The template is translated first and the
  // number inserted afterwards, so with 404 the {code} in the translated text becomes 404.
  if (const auto ladefehler = runner::ladefehler_vorlage(status))
    return t(ladefehler->first).replace(u"{code}"_s, QString::number(ladefehler->second));
  return t(status);
}

QString status_mit_symbol(const QString& status) {
  // An empty status counts as "neu", so an article without one gets the circle and the word for
  // "neu".
  const QString art = status.isEmpty() ? u"neu"_s : status;
  const auto eintrag = STATUS_TEXT().find(art);
  // The table of fixed words takes precedence; only a status missing there goes through
  // statuswort.
  const QString wort = eintrag == STATUS_TEXT().end() ? statuswort(art) : eintrag->second;
  // Default for every status not named below, which includes read and load errors.
  QString symbol = u"!"_s;
  if (art == u"ok"_s)
    symbol = u"✓"_s;
  else if (art == u"neu"_s)
    symbol = u"○"_s;
  else if (art == u"prüfen"_s)
    symbol = u"⚠"_s;
  return symbol + u"  "_s + wort;
}

// Asks the module that takes over results, so list and takeover share one rule for what a read
// error is.
bool lesefehler(const QString& status) { return ergebnisuebernahme::lesefehler(status); }

void _ziffern_gleich_breit(QFont& schrift) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // "tnum" is the OpenType feature for tabular figures: all digits get the same width, so prices
  // line up below each other, provided the font supports it.
  schrift.setFeature(QFont::Tag("tnum"), 1);
#else
  // This Qt has no font feature settings: the font stays as it is.
  Q_UNUSED(schrift);
#endif
}

}  // namespace mainwindow

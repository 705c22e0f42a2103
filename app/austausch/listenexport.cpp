/*
 * Turns the article table on screen into rows of plain text and saves them as CSV or as a
 * workbook. wie_angezeigt has to come first: it picks the columns, cleans the cells and fills a
 * Liste. Both writers work from that Liste alone, need no widget and leave it unchanged, so one
 * reading can serve both formats. Nothing is kept between calls.
 */
#include "listenexport.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "csv.h"
#include "programm.h"
#include "sprache.h"
#include "texte.h"
#include "xlsx.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace listenexport {

namespace {

// The marks of the tree and of a price decrease that lead a cell; "▲" of an increase stays.
QString ohne_marken(const QString& text) {
  // The blank belongs to the set, so indentation goes along with the marks: "  └─ Foo" becomes
  // "Foo", and a cell of marks alone becomes empty.
  static const QString MARKEN = u"▶▼▸▾└─ "_s;
  qsizetype i = 0;
  while (i < text.size() && MARKEN.contains(text.at(i))) ++i;
  return texte::trimmen(text.mid(i));
}

}  // namespace

Liste wie_angezeigt(const QTableWidget& tabelle, const QStringList& titel, int haken, int preisspalte) {
  const QHeaderView* kopfzeile = tabelle.horizontalHeader();
  std::vector<int> spalten;
  for (int sichtbar = 0; sichtbar < kopfzeile->count(); ++sichtbar) {
    // Columns can be dragged, so the screen position is translated into the logical index that
    // items and titles use.
    const int logisch = kopfzeile->logicalIndex(sichtbar);
    if (logisch == haken || logisch >= titel.size() || kopfzeile->isSectionHidden(logisch)) continue;
    spalten.push_back(logisch);
  }

  Liste liste;
  const QString eigener_vk = t(u"Eigener VK"_s);
  std::vector<bool> vk_spalte;
  for (int logisch : spalten) {
    const QTableWidgetItem* eintrag = tabelle.horizontalHeaderItem(logisch);
    liste.kopf.push_back(eintrag ? eintrag->text() : titel[logisch]);
    // The own-price column is known by its heading, not by an index, so its heading has to match
    // this translation exactly. vk_spalte runs parallel to spalten.
    vk_spalte.push_back(liste.kopf.back() == eigener_vk);
  }
  // The list names the own price's basis in the interface language.
  const QStringList basen{u' ' + t(u"netto"_s), u' ' + t(u"brutto"_s)};
  const bool mit_preis = std::find(spalten.begin(), spalten.end(), preisspalte) != spalten.end();
  if (mit_preis) liste.kopf.push_back(t(u"Aktionsart"_s));

  for (int zeile = 0; zeile < tabelle.rowCount(); ++zeile) {
    QStringList werte;
    QString angebot;
    for (std::size_t i = 0; i < spalten.size(); ++i) {
      const QTableWidgetItem* zelle = tabelle.item(zeile, spalten[i]);
      QString text = ohne_marken(zelle ? zelle->text() : QString());
      const qsizetype punkt = text.indexOf(u'·');
      // Splits at the first dot: "12,99 · Foo" gives "12,99" here and "Foo" for the appended
      // column.
      if (spalten[i] == preisspalte && punkt >= 0) {
        angebot = texte::trimmen(text.mid(punkt + 1));
        text = texte::trimmen(text.left(punkt));
      } else if (vk_spalte[i]) {
        // The dot part goes first, because the basis is only recognised at the very end: "19,99
        // netto · Foo" becomes "19,99 netto", then "19,99".
        if (punkt >= 0) text = texte::trimmen(text.left(punkt));
        for (const QString& basis : basen)
          if (text.endsWith(basis)) {
            text = texte::trimmen(text.chopped(basis.size()));
            break;
          }
      }
      werte.push_back(text);
    }
    // Appended even when empty, so that each row stays as long as the heading.
    if (mit_preis) werte.push_back(angebot);
    liste.zeilen.push_back(std::move(werte));
  }
  return liste;
}

QString csv_schreiben(const Liste& liste, const QString& ziel, QChar trenner) {
  std::vector<QStringList> zeilen{liste.kopf};
  zeilen.insert(zeilen.end(), liste.zeilen.begin(), liste.zeilen.end());
  csv::Optionen optionen;
  optionen.trenner = trenner;
  optionen.bom = true;
  optionen.formeln_entschaerfen = true;
  return csv::datei_schreiben(ziel, csv::schreiben(zeilen, optionen));
}

QString xlsx_schreiben(const Liste& liste, const QString& ziel) {
  xlsx::Mappe mappe;
  xlsx::Blatt& blatt = mappe.blatt(QString::fromUtf8(programm::PROGRAMM));
  xlsx::Format kopf;
  kopf.fuellung = 0x2B78C4;
  kopf.fett = true;
  kopf.schriftfarbe = 0xFFFFFF;
  kopf.schriftgroesse = 11;
  kopf.waagrecht = xlsx::Waagrecht::links;
  kopf.senkrecht = xlsx::Senkrecht::mitte;
  for (int s = 0; s < liste.kopf.size(); ++s) blatt.text(0, s, liste.kopf[s], &kopf);
  blatt.zeilenhoehe(0, 24);
  for (std::size_t z = 0; z < liste.zeilen.size(); ++z)
    for (int s = 0; s < liste.zeilen[z].size(); ++s)
      if (!liste.zeilen[z][s].isEmpty()) blatt.text(int(z) + 1, s, liste.zeilen[z][s]);
  for (int s = 0; s < liste.kopf.size(); ++s) {
    qsizetype laengste = texte::laenge(liste.kopf[s]);
    for (const QStringList& zeile : liste.zeilen) laengste = std::max(laengste, texte::laenge(zeile.value(s)));
    // Two characters of padding, kept between 8 and 40: a longest text of 10 gives 12, 3 gives 8
    // and 60 gives 40.
    blatt.spaltenbreite(s, s, std::clamp<double>(double(laengste + 2), 8.0, 40.0));
  }
  blatt.fixieren(1, 0);
  return mappe.speichern(ziel);
}

}  // namespace listenexport

/*
 * Turns figures into display texts and assembles the labels, filter bars and tables that show
 * them. A percentage runs from proz through mit_vorzeichen to null_ohne_minus, so the sign is
 * settled on the rounded text. A table runs from tab_widget through tabelle and tab_fuellen to
 * kompakt_machen, in that order, because the fixed height is measured on the filled rows. Nothing
 * is kept between calls.
 */
#include "dashformat.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "price_parse.h"
#include "sprache.h"
#include "theme.h"
#include "zahltext.h"

namespace dashformat {

// The label is created without a parent; the layout or widget that takes it in becomes its owner.
QLabel* beschriftet(const QString& text, const QString& rolle, bool umbruch) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (!rolle.isEmpty()) label->setProperty("rolle", rolle);
  label->setWordWrap(umbruch);
  return label;
}

// The frame has no parent yet and belongs to the caller. It owns the captions and boxes, so the
// pointers in felder are valid only as long as it lives.
Filterleiste filterleiste(const QStringList& namen) {
  Filterleiste leiste;
  leiste.rahmen = new QFrame;
  leiste.rahmen->setProperty("rolle", QStringLiteral("filterleiste"));
  leiste.reihe = new QHBoxLayout(leiste.rahmen);
  leiste.reihe->setContentsMargins(12, 8, 12, 8);
  leiste.reihe->setSpacing(10);
  for (const QString& name : namen) {
    auto* spalte = new QVBoxLayout;
    spalte->addWidget(beschriftet(name, QStringLiteral("feldname")));
    auto* feld = new QComboBox;
    feld->setMinimumWidth(145);
    spalte->addWidget(feld);
    // Adding the column to the frame's layout is what makes the frame the parent of its caption
    // and box.
    leiste.reihe->addLayout(spalte);
    leiste.felder.push_back(feld);
  }
  leiste.reihe->addStretch(1);
  return leiste;
}

QString geld(std::optional<double> wert) {
  // NaN and infinity are shown like a missing value.
  if (!wert || !std::isfinite(*wert)) return QStringLiteral("—");
  return price_parse::format_de(wert) + QStringLiteral(" €");
}

QString proz(std::optional<double> wert) {
  if (!wert || !std::isfinite(*wert)) return QStringLiteral("—");
  return mit_vorzeichen(*wert) + QChar(0x00A0) + u'%';
}

// The order matters: -0.04 becomes "-0.0", loses its minus, and only then gets the plus, giving
// "+0.0".
QString mit_vorzeichen(double wert) {
  QString text = null_ohne_minus(zahltext::fest(zahltext::runden(wert, 1), 1));
  if (!text.startsWith(u'-')) text.prepend(u'+');
  return text;
}

// Works on the finished text because only rounding decides whether a value reads as zero: "-0.0"
// loses its minus, "-0.5" keeps it.
QString null_ohne_minus(QString text) {
  if (text.startsWith(u'-') &&
      std::all_of(text.cbegin() + 1, text.cend(), [](QChar z) { return z == u'0' || z == u'.' || z == u','; }))
    text.remove(0, 1);
  return text;
}

QTableWidget* tabelle(const QStringList& spalten, const Farben& farben, QWidget* eltern) {
  Q_UNUSED(farben);  // the stylesheet colours the table
  auto* tab = new QTableWidget(0, static_cast<int>(spalten.size()), eltern);
  tab->setHorizontalHeaderLabels(spalten);
  tab->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tab->setSelectionMode(QAbstractItemView::NoSelection);
  tab->setFocusPolicy(Qt::NoFocus);
  tab->verticalHeader()->setVisible(false);
  tab->setAlternatingRowColors(true);
  tab->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tab->horizontalHeader()->setStretchLastSection(true);
  tab->setShowGrid(false);
  tab->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tab->setWordWrap(false);
  tab->setTextElideMode(Qt::ElideRight);
  return tab;
}

void tab_fuellen(QTableWidget* tab, const QList<QStringList>& zeilen, int rechts_ab) {
  tab->setRowCount(static_cast<int>(zeilen.size()));
  for (int r = 0; r < zeilen.size(); ++r) {
    const QStringList& zeile = zeilen[r];
    for (int c = 0; c < zeile.size() && c < tab->columnCount(); ++c) {
      auto* zelle = new QTableWidgetItem(zeile[c]);
      if (c >= rechts_ab) zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces. A row shorter than
      // the table leaves its remaining cells untouched.
      tab->setItem(r, c, zelle);
    }
  }
}

// The height is a snapshot of the present rows, so the call has to be repeated after refilling the
// table.
int kompakt_machen(QTableWidget* tab) {
  tab->resizeRowsToContents();
  int hoehe = tab->horizontalHeader()->sizeHint().height() + 6;
  for (int r = 0; r < tab->rowCount(); ++r) hoehe += tab->rowHeight(r);
  tab->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tab->setFixedHeight(hoehe);
  return hoehe;
}

// The result is either a label or a table, so callers may rely only on QWidget.
QWidget* tab_widget(const QStringList& spalten, const QList<QStringList>& zeilen, const Farben& farben,
                    int rechts_ab, const QString& leer, std::optional<int> stretch_spalte, QWidget* eltern) {
  if (zeilen.isEmpty()) {
    auto* hinweis = new QLabel(leer.isEmpty() ? sprache::t(QStringLiteral("Keine Daten im Zeitraum.")) : leer, eltern);
    hinweis->setTextFormat(Qt::PlainText);
    hinweis->setProperty("rolle", QStringLiteral("hinweis"));
    hinweis->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return hinweis;
  }
  QTableWidget* tab = tabelle(spalten, farben, eltern);
  // A column outside the table is ignored, and the last one stays stretched.
  if (stretch_spalte && *stretch_spalte >= 0 && *stretch_spalte < tab->columnCount()) {
    // Otherwise the last column would go on stretching and share the free width with the chosen
    // one.
    tab->horizontalHeader()->setStretchLastSection(false);
    tab->horizontalHeader()->setSectionResizeMode(*stretch_spalte, QHeaderView::Stretch);
  }
  tab_fuellen(tab, zeilen, rechts_ab);
  kompakt_machen(tab);
  return tab;
}

}  // namespace dashformat

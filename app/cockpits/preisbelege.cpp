/*
 * Shows the stored evidence of price changes for a set of articles: a table of records above, the
 * page image and text of the selected one below. The constructor builds the widgets, connects the
 * signals and then lets _laden collect, sort and list the records. From there the table selection
 * drives everything: each change refreshes the detail area, and both buttons act on the record
 * selected at that moment. Table row n stands for entry n of the sorted list, so the rows must not
 * be reordered without the list.
 */
#include "preisbelege.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "dashformat.h"
#include "db.h"
#include "desktop.h"
#include "fenster.h"
#include "netz.h"
#include "price_parse.h"
#include "sprache.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

const QString& strich() {
  static const QString zeichen = QString::fromUtf8("—");
  return zeichen;
}

// Missing ids become 0, while a missing percentage stays absent until it is displayed. The shop is
// passed in because it belongs to the source and is worked out once for all of its records. The
// image path is resolved by the database from the whole row, not taken from the stored file name.
Preisbelegeintrag eintrag_aus(Datenbank& db, const Zeile& zeile, const QString& shop) {
  Preisbelegeintrag e;
  e.id = zeile.ganz(u"id"_s).value_or(0);
  e.artikel_id = zeile.ganz(u"artikel_id"_s).value_or(0);
  e.zeitpunkt = zeile.text(u"zeitpunkt"_s);
  e.alter_preis = zeile.zahl(u"alter_preis"_s);
  e.neuer_preis = zeile.zahl(u"neuer_preis"_s);
  e.aenderung_prozent = zeile.zahl(u"aenderung_prozent"_s);
  e.waehrung = zeile.text(u"waehrung"_s);
  e.titel = zeile.text(u"titel"_s);
  e.url = zeile.text(u"url"_s);
  e.textnachweis = zeile.text(u"textnachweis"_s);
  e.bild_datei = zeile.text(u"bild_datei"_s);
  e.shop = shop;
  e.bildpfad = db.preisbeleg_bildpfad(zeile);
  return e;
}

QTableWidgetItem* zelle(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Leaving out the editable flag makes the cell read-only by itself; selectable and enabled are
  // needed for the row selection that drives the detail area.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

namespace preisbelege {

QString zeitpunkt_text(const QString& zeitpunkt) {
  const std::optional<QDateTime> wann = zeit::lesen(zeitpunkt);
  // A time that cannot be read is shown as stored, so the record still tells something about when
  // it was made.
  if (!wann) return zeitpunkt;
  return wann->toString(u"dd.MM.yyyy"_s) + u"  "_s + wann->toString(u"HH:mm"_s);
}

// 12.34 becomes "12.3", then "12,3" and finally "+12,3 %". A missing value is shown as zero
// without a plus. The plus is decided by the unrounded value, and a negative number brings its own
// minus.
QString aenderung_text(std::optional<double> prozent) {
  const double wert = prozent.value_or(0.0);
  // This viewer writes the decimal comma, unlike the other cockpits.
  QString zahl = dashformat::null_ohne_minus(zahltext::fest(wert, 1).replace(u'.', u','));
  if (wert > 0) zahl.prepend(u'+');
  return zahl + u" %"_s;
}

QString preis_text(const Preisbelegeintrag& eintrag) {
  const QString text = price_parse::format_de(eintrag.alter_preis) + QString::fromUtf8(" → ") +
                       price_parse::format_de(eintrag.neuer_preis) + u' ' + eintrag.waehrung;
  // Trimming removes the blank that would be left at the end when the record has no currency.
  return text.trimmed();
}

// The image counts as present when there is a path, whether or not the file can be loaded. A
// record with both kinds reads "Text + Bild" before translation, one with neither gets a dash.
QString nachweis_text(const Preisbelegeintrag& eintrag) {
  QStringList teile;
  if (!eintrag.textnachweis.isEmpty()) teile << t(u"Text"_s);
  if (!eintrag.bildpfad.isEmpty()) teile << t(u"Bild"_s);
  return teile.isEmpty() ? strich() : teile.join(u" + "_s);
}

QPixmap einpassen(const QPixmap& bild) {
  // A null pixmap has no size to scale, so it is handed back unchanged. Any other is fitted into
  // the frame with its proportions kept, which also enlarges a small image.
  if (bild.isNull()) return bild;
  return bild.scaled(BILD_RAHMEN, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace preisbelege

PreisbelegeDialog::PreisbelegeDialog(Datenbank* datenbank, const std::vector<qint64>& artikel_ids, QWidget* parent)
    : QDialog(parent), db(datenbank) {
  setWindowTitle(t(u"Nachweise von Preisänderungen"_s));
  resize(980, 720);
  setMinimumSize(720, 520);

  auto* aussen = new QVBoxLayout(this);
  auto* hinweis = new QLabel(
      t(u"Diese Nachweise wurden nur bei Preisänderungen oberhalb Ihrer eingestellten Schwelle gespeichert. Alles liegt ausschließlich auf diesem Rechner."_s));
  hinweis->setTextFormat(Qt::PlainText);
  hinweis->setWordWrap(true);
  hinweis->setProperty("rolle", u"hinweis"_s);
  aussen->addWidget(hinweis);

  auto* teiler = new QSplitter(Qt::Vertical);
  tabelle = new QTableWidget(0, 5);
  tabelle->setObjectName(u"belegtabelle"_s);
  tabelle->setHorizontalHeaderLabels(
      {t(u"Zeitpunkt"_s), t(u"Shop"_s), t(u"Änderung"_s), t(u"Preis"_s), t(u"Nachweis"_s)});
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->verticalHeader()->setVisible(false);
  // The shop column takes the spare width; _laden fits the other four to their contents.
  tabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  teiler->addWidget(tabelle);

  auto* unten = new QWidget;
  auto* unten_layout = new QHBoxLayout(unten);
  unten_layout->setContentsMargins(0, 0, 0, 0);
  bild = new QLabel;
  bild->setObjectName(u"belegbild"_s);
  bild->setTextFormat(Qt::PlainText);
  bild->setAlignment(Qt::AlignCenter);
  bild->setMinimumHeight(230);
  // The selector names the object, so the border applies to this label only. The colour is read
  // from the palette once, when the dialog is built.
  bild->setStyleSheet(u"QLabel#belegbild { border: 1px solid %1; border-radius: 6px; }"_s.arg(
      palette().color(QPalette::Mid).name()));
  bild->setText(t(u"Kein Seitenbild für diesen Nachweis gespeichert."_s));
  text = new QPlainTextEdit;
  text->setReadOnly(true);
  text->setPlaceholderText(t(u"Kein Textnachweis gespeichert."_s));
  unten_layout->addWidget(bild, 1);
  unten_layout->addWidget(text, 1);
  teiler->addWidget(unten);
  teiler->setSizes({250, 390});
  aussen->addWidget(teiler, 1);

  auto* knopfzeile = new QHBoxLayout;
  btn_quelle = new QPushButton(t(u"Produktseite öffnen"_s));
  btn_bild = new QPushButton(t(u"Bilddatei öffnen"_s));
  auto* schliessen = new QDialogButtonBox(QDialogButtonBox::Close);
  knopfzeile->addWidget(btn_quelle);
  knopfzeile->addWidget(btn_bild);
  knopfzeile->addStretch(1);
  knopfzeile->addWidget(schliessen);
  aussen->addLayout(knopfzeile);

  // The Close button has the reject role, so the box reports its click as rejected, not accepted.
  connect(schliessen, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btn_quelle, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { produktseite_oeffnen(); }));
  connect(btn_bild, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { bilddatei_oeffnen(); }));
  connect(tabelle, &QTableWidget::itemSelectionChanged, this,
          fenster::grenze(this, db, [this] { _detail_anzeigen(); }));

  // Loading comes last because it selects the first row, and that selection reaches the detail
  // area only through the connection made above.
  _laden(artikel_ids);
}

void PreisbelegeDialog::_laden(const std::vector<qint64>& artikel_ids) {
  eintraege.clear();
  QSet<qint64> gesehen;
  for (const qint64 id : artikel_ids) {
    // An id passed twice is loaded once; otherwise its records would appear twice in the table.
    if (gesehen.contains(id)) continue;
    gesehen.insert(id);
    const std::optional<Quelle> quelle = db->artikel(id);
    // An id without an article is skipped, and the remaining ones are still loaded.
    if (!quelle) continue;
    const QString shop = db::domain_von(Datenbank::_wert(*quelle, u"url"_s).text());
    for (const Zeile& zeile : db->preisbelege(id, preisbelege::JE_QUELLE))
      eintraege.push_back(eintrag_aus(*db, zeile, shop));
  }
  // Newest first across all sources; equal times by the later record.
  std::sort(eintraege.begin(), eintraege.end(), [](const Preisbelegeintrag& a, const Preisbelegeintrag& b) {
    // Times are compared as stored text, which gives the order in time only while they share one
    // format with the largest unit first. The id settles ties, which matters because std::sort
    // does not keep the order of equal elements.
    if (a.zeitpunkt != b.zeitpunkt) return a.zeitpunkt > b.zeitpunkt;
    return a.id > b.id;
  });

  // The table is filled only after sorting, so that row and list index agree, as aktueller
  // requires.
  tabelle->setRowCount(static_cast<int>(eintraege.size()));
  for (int zeile = 0; zeile < static_cast<int>(eintraege.size()); ++zeile) {
    const Preisbelegeintrag& e = eintraege[static_cast<size_t>(zeile)];
    tabelle->setItem(zeile, 0, zelle(preisbelege::zeitpunkt_text(e.zeitpunkt)));
    tabelle->setItem(zeile, 1, zelle(e.shop.isEmpty() ? strich() : e.shop));
    auto* aenderung = zelle(preisbelege::aenderung_text(e.aenderung_prozent));
    // Only a positive change takes the first colour; a negative, zero or missing one takes the
    // second.
    aenderung->setForeground(QBrush(QColor(QString::fromLatin1(
        e.aenderung_prozent.value_or(0.0) > 0 ? preisbelege::FARBE_STEIGT : preisbelege::FARBE_FAELLT))));
    tabelle->setItem(zeile, 2, aenderung);
    tabelle->setItem(zeile, 3, zelle(preisbelege::preis_text(e)));
    tabelle->setItem(zeile, 4, zelle(preisbelege::nachweis_text(e)));
  }
  for (int spalte : {0, 2, 3, 4}) tabelle->resizeColumnToContents(spalte);

  // Selecting the first row shows its details through the selection signal.
  if (eintraege.empty())
    _detail_anzeigen();
  else
    tabelle->selectRow(0);
}

// The result points into eintraege and is not owned by the caller; it becomes invalid when _laden
// rebuilds the list. Without a selected row it is null, which every caller has to check.
const Preisbelegeintrag* PreisbelegeDialog::aktueller() const {
  const QModelIndexList zeilen = tabelle->selectionModel()->selectedRows();
  if (zeilen.isEmpty()) return nullptr;
  const int zeile = zeilen.first().row();
  if (zeile < 0 || zeile >= static_cast<int>(eintraege.size())) return nullptr;
  return &eintraege[static_cast<size_t>(zeile)];
}

void PreisbelegeDialog::_detail_anzeigen() {
  // The previous picture is removed first, so no path below can leave it standing beside another
  // record's text.
  bild->setPixmap(QPixmap());
  const Preisbelegeintrag* e = aktueller();
  if (!e) {
    text->clear();
    bild->setText(t(u"Kein Seitenbild für diesen Nachweis gespeichert."_s));
    btn_quelle->setEnabled(false);
    btn_bild->setEnabled(false);
    return;
  }
  text->setPlainText(e->textnachweis);
  // A missing path and a file that cannot be read as an image both end in a null pixmap and
  // therefore in the same notice.
  const QPixmap seitenbild = e->bildpfad.isEmpty() ? QPixmap() : QPixmap(e->bildpfad);
  if (seitenbild.isNull()) {
    bild->setText(t(u"Kein Seitenbild für diesen Nachweis gespeichert."_s));
  } else {
    bild->clear();
    bild->setPixmap(preisbelege::einpassen(seitenbild));
  }
  // The address may come from an import or a package: only a web address is offered.
  btn_quelle->setEnabled(netz::ist_webadresse(e->url));
  // This depends on the path and not on the preview, so a file that could not be displayed here
  // can still be handed to the desktop.
  btn_bild->setEnabled(!e->bildpfad.isEmpty());
}

void PreisbelegeDialog::produktseite_oeffnen() {
  // The record is looked up at the click, and its address is checked again below instead of
  // relying on the button's enabled state.
  const Preisbelegeintrag* e = aktueller();
  if (!e) return;
  // Imports and packages can carry any address; the desktop would also start file: and
  // custom-scheme handlers, so only an absolute web address leaves the program.
  const std::optional<QUrl> adresse = netz::web_adresse(e->url);
  if (!adresse) return;
  desktop::oeffnen(*adresse);
}

void PreisbelegeDialog::bilddatei_oeffnen() {
  const Preisbelegeintrag* e = aktueller();
  if (!e || e->bildpfad.isEmpty()) return;
  // fromLocalFile builds a proper file address, so characters such as "#" in the path are not
  // taken for address syntax.
  desktop::oeffnen(QUrl::fromLocalFile(e->bildpfad));
}

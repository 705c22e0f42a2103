/*
 * Lets the user edit the matcher's dictionary and try its effect on a text of their own. The
 * constructor builds and connects the controls, then fills the list and the try-out once. The list
 * mirrors _eintraege row by row, and a selected row is turned back into an entry by its number.
 * Saving, deleting and refilling take the same path: write to the store, pass both dictionaries to
 * the matcher through _woerterbuch_uebernehmen(), then reload the list. Only after that are the
 * form or the final status text touched, because the reload leaves them alone.
 */
#include "abkuerzungen.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "matcher.h"
#include "picker_beschriftung.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace abkuerzungen {

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// The keys are the stored kinds, the same strings the kind box carries as item data.
const std::map<QString, QString>& ART_NAME() {
  static const std::map<QString, QString> namen{{u"abkuerzung"_s, u"Abkürzung"_s}, {u"synonym"_s, u"Synonym"_s}};
  return namen;
}

// Looks the kind up with find(), so an unknown one adds nothing and comes back as it is: "synonym"
// gives "Synonym", "xyz" stays "xyz".
QString art_name(const QString& art) {
  const auto treffer = ART_NAME().find(art);
  return treffer == ART_NAME().end() ? art : treffer->second;
}

// The order is binding: tabelle_laden() fills columns 0 to 3 by number, and the constructor
// stretches column 1, the long form.
const QStringList& SPALTEN() {
  static const QStringList spalten{u"Kurzform"_s, u"wird gelesen als"_s, u"Art"_s, u"Herkunft"_s};
  return spalten;
}

}  // namespace abkuerzungen

// Every control exists before the first signal is connected, so presetting texts here runs no
// handler. The first filling is therefore called explicitly at the end.
AbkuerzungenDialog::AbkuerzungenDialog(Datenbank* datenbank_, QWidget* parent, Beschriftungsfabrik beschriftung,
                                       const QString& probetext)
    : QDialog(parent), datenbank(datenbank_) {
  // Calling an empty std::function throws, so a missing factory is replaced here once and the code
  // below can call it without asking.
  if (!beschriftung) beschriftung = [](const QString& text, const QString& rolle) {
      return picker::beschriftung(text, rolle);
    };
  setWindowTitle(t(u"Abkürzungen pflegen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1040, 820);
  // Comes after resize(), so that the fitting starts from the wanted size of 1040 by 820.
  layouthilfe::auf_schirm_einpassen(this);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(10);

  // ---- heading ----
  aussen->addWidget(beschriftung(t(u"Abkürzungen pflegen"_s), u"ueberschrift"_s));
  aussen->addWidget(beschriftung(
      t(u"Eigene Bezeichnungen sind meist abgekürzt, Shops schreiben aus. Je vollständiger dieses Wörterbuch, desto besser findet die Suche den richtigen Artikel."_s),
      u"hinweis"_s));

  // ---- try-out ----
  auto* probe_gruppe = new QGroupBox(t(u"Ausprobieren"_s));
  auto* probe_layout = new QVBoxLayout(probe_gruppe);
  // The try-out field and what the matcher reads from it stand side by side.
  auto* probe_zeile = new QHBoxLayout;
  probe = new QLineEdit(probetext);
  probe->setObjectName(u"probe"_s);
  probe->setPlaceholderText(t(u"Eigene Bezeichnung eintragen, z. B. POM.FRI.JULI.7MM TK AV.2,5KG"_s));
  probe_zeile->addWidget(probe, 1);
  probe_ergebnis = new QLabel;
  probe_ergebnis->setObjectName(u"probe_ergebnis"_s);
  probe_ergebnis->setTextFormat(Qt::PlainText);  // words of the user's text
  probe_ergebnis->setWordWrap(true);
  QFont fett = probe_ergebnis->font();
  fett.setWeight(QFont::DemiBold);
  probe_ergebnis->setFont(fett);
  probe_zeile->addWidget(probe_ergebnis, 1);
  probe_layout->addLayout(probe_zeile);
  // The explanation goes with the field, so the list keeps the height for a screenful of entries.
  const QString probe_hinweis =
      t(u"So sieht das Programm die Bezeichnung beim Abgleich. Nicht erkannte Kürzel stehen unverändert da – die lohnt es einzutragen."_s);
  probe->setToolTip(probe_hinweis);
  probe_ergebnis->setToolTip(probe_hinweis);
  aussen->addWidget(probe_gruppe);

  // ---- form ----
  auto* form_gruppe = new QGroupBox(t(u"Eintrag hinzufügen oder ändern"_s));
  auto* form = new QGridLayout(form_gruppe);
  // One line each: a wrapping caption in a grid cell asks for the height of several.
  for (const auto& [text, spalte] : {std::pair{t(u"Kurzform"_s), 0}, {t(u"wird gelesen als"_s), 1}, {t(u"Art"_s), 2}}) {
    QLabel* titel = beschriftung(text, u"feldname"_s);
    titel->setWordWrap(false);
    form->addWidget(titel, 0, spalte);
  }
  kurz = new QLineEdit;
  kurz->setObjectName(u"kurz"_s);
  kurz->setPlaceholderText(t(u"z. B. tkk"_s));
  lang = new QLineEdit;
  lang->setObjectName(u"lang"_s);
  lang->setPlaceholderText(t(u"z. B. tiefkühlkost"_s));
  art = new QComboBox;
  art->setObjectName(u"art"_s);
  // The shown text is translated, the item data is the stored kind. Saving reads the data and
  // selecting an entry searches by it, so captions can change freely while the data must match the
  // store. The first item is also the fallback for an unknown kind.
  art->addItem(t(u"Abkürzung – nur eigene Bezeichnung"_s), u"abkuerzung"_s);
  art->addItem(t(u"Synonym – beide Seiten"_s), u"synonym"_s);
  theme::klappliste_einrichten(art);
  btn_uebernehmen = new QPushButton(t(u"Übernehmen"_s));
  btn_uebernehmen->setObjectName(u"uebernehmen"_s);
  btn_uebernehmen->setProperty("rolle", u"haupt"_s);
  form->addWidget(kurz, 1, 0);
  form->addWidget(lang, 1, 1);
  form->addWidget(art, 1, 2);
  form->addWidget(btn_uebernehmen, 1, 3);
  form->setColumnStretch(0, 1);
  form->setColumnStretch(1, 2);
  form->setColumnStretch(2, 2);
  aussen->addWidget(form_gruppe);

  // ---- filter and counter ----
  auto* filterzeile = new QHBoxLayout;
  filter = new QLineEdit;
  filter->setObjectName(u"filter"_s);
  filter->setPlaceholderText(t(u"In der Liste suchen …"_s));
  filter->setClearButtonEnabled(true);
  filter->setMaximumWidth(340);
  filterzeile->addWidget(filter, 1);
  filterzeile->addStretch(1);
  // Stays empty until tabelle_laden() writes the numbers.
  zaehler = beschriftung(QString(), u"hinweis"_s);
  zaehler->setObjectName(u"zaehler"_s);
  zaehler->setWordWrap(false);
  filterzeile->addWidget(zaehler);
  aussen->addLayout(filterzeile);

  // ---- list ----
  liste = new QTableWidget(0, static_cast<int>(abkuerzungen::SPALTEN().size()));
  liste->setObjectName(u"liste"_s);
  liste->setHorizontalHeaderLabels(abkuerzungen::SPALTEN());
  liste->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With one selectable row at most, _gewaehlt() can simply take the first selected one.
  liste->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are for reading: text typed into a cell would not reach the store, as changes go through
  // the form above.
  liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
  liste->setAlternatingRowColors(true);
  liste->setShowGrid(false);
  liste->verticalHeader()->setVisible(false);
  // Sets the mode of all columns, so it has to stand before the exception for column 1; the other
  // way round it would overwrite it.
  liste->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  liste->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  aussen->addWidget(liste, 1);

  // ---- delete and refill ----
  auto* knopfreihe = new QHBoxLayout;
  btn_loeschen = new QPushButton(t(u"Eintrag löschen"_s));
  btn_loeschen->setObjectName(u"loeschen"_s);
  btn_loeschen->setProperty("rolle", u"gefahr"_s);
  btn_auffuellen = new QPushButton(t(u"Mitgelieferte Einträge auffüllen"_s));
  btn_auffuellen->setObjectName(u"auffuellen"_s);
  btn_auffuellen->setToolTip(t(u"Ergänzt fehlende Standardeinträge. Eigene bleiben unverändert."_s));
  knopfreihe->addWidget(btn_loeschen);
  knopfreihe->addWidget(btn_auffuellen);

  // ---- status ----
  status_rahmen = new QFrame;
  status_rahmen->setObjectName(u"abkuerzungen_status"_s);
  status_rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(status_rahmen);
  status_layout->setContentsMargins(12, 8, 12, 8);
  status = new QLabel(t(u"Eintrag auswählen oder oben neuen hinzufügen."_s));
  status->setObjectName(u"status"_s);
  status->setTextFormat(Qt::PlainText);  // carries the user's short and long forms
  status->setWordWrap(true);
  status_layout->addWidget(status);
  knopfreihe->addWidget(status_rahmen, 1);

  // ---- close ----
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
  btn_schliessen = knoepfe->button(QDialogButtonBox::Close);
  btn_schliessen->setText(t(u"Schließen"_s));
  btn_schliessen->setObjectName(u"schliessen"_s);
  // The list's buttons share the last row with the close button: the list keeps that height.
  knopfreihe->addWidget(knoepfe);
  aussen->addLayout(knopfreihe);

  // Enter in a field belongs to that field (the long form saves with it); no button may take
  // it as the dialog's default and close the dialog instead.
  for (QPushButton* knopf : {btn_uebernehmen, btn_loeschen, btn_auffuellen, btn_schliessen}) {
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }

  // Wraps the dialog's own handlers in fenster::grenze, with the dialog and the store as context.
  // A new handler should be connected through it too, so that it is treated like the others.
  const auto sicher = [this](auto tun) { return fenster::grenze(this, datenbank, std::move(tun)); };
  connect(btn_uebernehmen, &QPushButton::clicked, this, sicher([this] { eintrag_speichern(); }));
  // Enter in the long form saves because that is the last text field to fill in; the short form
  // has no such connection.
  connect(lang, &QLineEdit::returnPressed, this, sicher([this] { eintrag_speichern(); }));
  connect(btn_loeschen, &QPushButton::clicked, this, sicher([this] { eintrag_loeschen(); }));
  connect(btn_auffuellen, &QPushButton::clicked, this, sicher([this] { standard_auffuellen(); }));
  connect(filter, &QLineEdit::textChanged, this, sicher([this] { tabelle_laden(); }));
  connect(probe, &QLineEdit::textChanged, this, sicher([this] { probe_aktualisieren(); }));
  // Also fires when the selection becomes empty, which the handler has to cope with.
  connect(liste, &QTableWidget::itemSelectionChanged, this, sicher([this] { _auswahl_uebernehmen(); }));
  // The close button of the box accepts; it is a Close role, which the box reports as rejected.
  connect(btn_schliessen, &QPushButton::clicked, this, &QDialog::accept);

  // Needs the finished dialog: the two calls read the filter and the try-out field and write to
  // the list, the counter and the result label.
  fenster::abfangen(this, fenster::verbindung_von(datenbank), [this] {
    tabelle_laden();
    probe_aktualisieren();
  });
}

// Turns the selected row into its entry by position. The pointer leads into _eintraege and dies
// with the next tabelle_laden(), so whoever reloads must copy the entry first.
const Zeile* AbkuerzungenDialog::_gewaehlt() const {
  const QModelIndexList zeilen = liste->selectionModel()->selectedRows();
  if (zeilen.isEmpty()) return nullptr;
  const int zeile = zeilen.first().row();
  if (zeile < 0 || zeile >= static_cast<int>(_eintraege.size())) return nullptr;
  return &_eintraege[static_cast<std::size_t>(zeile)];
}

// Replaces _eintraege with what the store returns for the trimmed filter text and rebuilds the
// rows in the same order. Row n must stay entry n; sorting the table on its own would make
// _gewaehlt() return the wrong entry.
void AbkuerzungenDialog::tabelle_laden() {
  // A reload drops the selection; the form and the status keep what they show.
  const QSignalBlocker sperre(liste);
  _eintraege = datenbank->woerterbuch_eintraege(texte::trimmen(filter->text()));
  liste->clearContents();
  liste->setRowCount(static_cast<int>(_eintraege.size()));
  int zeile = 0;
  for (const Zeile& eintrag : _eintraege) {
    // An entry without a value in "eigen" counts as a supplied one.
    const bool eigen = eintrag.ganz(u"eigen"_s).value_or(0) == 1;
    auto* herkunft = new QTableWidgetItem(eigen ? u"eigener Eintrag"_s : u"mitgeliefert"_s);
    if (eigen) {
      QFont fett = herkunft->font();
      fett.setBold(true);
      herkunft->setFont(fett);
    }
    // The table takes ownership of each item; clearContents() above has already deleted those of
    // the previous filling.
    liste->setItem(zeile, 0, new QTableWidgetItem(eintrag.text(u"kurz"_s)));
    liste->setItem(zeile, 1, new QTableWidgetItem(eintrag.text(u"lang"_s)));
    liste->setItem(zeile, 2, new QTableWidgetItem(abkuerzungen::art_name(eintrag.text(u"art"_s))));
    liste->setItem(zeile, 3, herkunft);
    ++zeile;
  }
  liste->clearSelection();

  // These two numbers come from the store and not from the filtered rows. With 12 of 340 entries
  // shown and 5 own ones the text reads "12 von 340 angezeigt · 5 eigene", and with all shown "340
  // Einträge · 5 eigene".
  const auto [gesamt, eigene] = datenbank->abkuerzungen_anzahl();
  const qint64 angezeigt = static_cast<qint64>(_eintraege.size());
  const QString wie_viele = angezeigt != gesamt
                                ? QString::number(angezeigt) + u" von "_s + QString::number(gesamt) + u" angezeigt"_s
                                : QString::number(gesamt) + u" Einträge"_s;
  zaehler->setText(wie_viele + u"   ·   "_s + QString::number(eigene) + u" eigene"_s);
}

// Asks the matcher itself, so the result reflects the dictionary last handed to it. A blank field
// gives a dash, and a text without usable words gives a notice instead of an empty label.
void AbkuerzungenDialog::probe_aktualisieren() {
  const QString text = texte::trimmen(probe->text());
  if (text.isEmpty()) {
    probe_ergebnis->setText(u"—"_s);
    return;
  }
  const QStringList woerter = matcher::woerter(text);
  probe_ergebnis->setText(woerter.isEmpty() ? t(u"(nichts Verwertbares erkannt)"_s) : woerter.join(u" · "_s));
}

// Copies the selected entry into the form. Without a selection it leaves the form untouched, so
// text being typed is not lost.
void AbkuerzungenDialog::_auswahl_uebernehmen() {
  const Zeile* eintrag = _gewaehlt();
  if (!eintrag) return;
  const QString kurzform = eintrag->text(u"kurz"_s);
  kurz->setText(kurzform);
  lang->setText(eintrag->text(u"lang"_s));
  const int stelle = art->findData(eintrag->text(u"art"_s));
  // findData() returns -1 for a kind the box does not offer; the first item is chosen then.
  art->setCurrentIndex(stelle < 0 ? 0 : stelle);
  status->setText(u"„"_s + kurzform + u"“ ausgewählt – oben ändern und übernehmen, oder unten löschen."_s);
}

// Has to follow each change in the store: it reloads both dictionaries whole, since the matcher
// works on its own set. The flag tells the caller to rebuild its search terms and scores. The
// try-out comes last because it reads the new set.
void AbkuerzungenDialog::_woerterbuch_uebernehmen() {
  matcher::woerterbuch_setzen(datenbank->woerterbuch(u"abkuerzung"_s), datenbank->woerterbuch(u"synonym"_s));
  geaendert = true;
  probe_aktualisieren();
}

// Passes the raw field texts on and leaves the decision to abkuerzung_setzen(), whose answer is
// shown for success and refusal alike.
void AbkuerzungenDialog::eintrag_speichern() {
  const auto [ok, antwort] = datenbank->abkuerzung_setzen(kurz->text(), lang->text(), art->currentData().toString());
  status->setText(antwort);
  if (!ok) return;  // the form keeps its text for the correction
  _woerterbuch_uebernehmen();
  tabelle_laden();
  // Ready for the next entry. The kind keeps its choice, so several entries of one kind can be
  // typed in a row.
  kurz->clear();
  lang->clear();
  kurz->setFocus();
}

// Deletes only after a question whose preselected answer is No. The form is not cleared, so the
// deleted entry can still be saved again from there.
void AbkuerzungenDialog::eintrag_loeschen() {
  const Zeile* gewaehlt = _gewaehlt();
  if (!gewaehlt) {
    status->setText(t(u"Bitte zuerst einen Eintrag in der Liste auswählen."_s));
    return;
  }
  // A copy: the reload below replaces the entries.
  const Zeile eintrag = *gewaehlt;
  const QString kurzform = eintrag.text(u"kurz"_s);
  if (rueckfrage::frage(this, t(u"Eintrag löschen"_s),
                        u"„"_s + kurzform + u"“ → „"_s + eintrag.text(u"lang"_s) + u"“ löschen?"_s,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // The kind goes along with the short form, so the entry is named by both and not by its short
  // form alone.
  datenbank->abkuerzung_loeschen(kurzform, eintrag.text(u"art"_s));
  _woerterbuch_uebernehmen();
  tabelle_laden();
  status->setText(u"„"_s + kurzform + u"“ gelöscht."_s);
}

// Asks no question first. Matcher and list are reloaded and `geaendert` is set whatever number
// comes back, even 0.
void AbkuerzungenDialog::standard_auffuellen() {
  const int anzahl = datenbank->woerterbuch_zuruecksetzen(true);
  _woerterbuch_uebernehmen();
  tabelle_laden();
  status->setText(QString::number(anzahl) +
                  u" mitgelieferte Einträge geprüft und fehlende ergänzt. Eigene Einträge blieben unverändert."_s);
}

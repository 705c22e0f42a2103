/*
 * Each public function packs its arguments into one Anfrage, hands it to beantworten and turns the
 * Antwort that comes back into its own result. beantworten first checks the thread, then passes
 * the question to the installed answerer, or without one to the Qt dialog that suits the kind. The
 * answerer slot is the only state shared between calls. Because an answerer can return anything,
 * the public functions check buttons, indexes, numbers and choices again instead of relying on the
 * limits a real dialog sets.
 */
#include "rueckfrage.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "zahltext.h"

namespace rueckfrage {

namespace {

// Touched only on the GUI thread.
Antworter& antworter_slot() {
  // Built on first use and empty at the start, which means that real dialogs are shown.
  static Antworter slot;
  return slot;
}

// Without an application object there is no GUI thread to compare with, so the check passes and an
// answerer can be set before the application exists.
void gui_thread_pruefen() {
  const QCoreApplication* anwendung = QCoreApplication::instance();
  if (anwendung && QThread::currentThread() != anwendung->thread())
    throw std::logic_error("rueckfrage: Aufruf außerhalb des GUI-Threads");
}

// Splits the kinds in two: beantworten sends these four to a message box, while meldung and wahl
// use it to replace any other kind, which would otherwise open an input or file dialog.
bool ist_meldung(Art art) {
  return art == Art::information || art == Art::warnung || art == Art::kritisch || art == Art::frage;
}

QMessageBox::Icon symbol(Art art) {
  switch (art) {
    case Art::information:
      return QMessageBox::Information;
    case Art::warnung:
      return QMessageBox::Warning;
    case Art::kritisch:
      return QMessageBox::Critical;
    case Art::frage:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

// The button that Escape or closing the box stands for.
QMessageBox::StandardButton abbruch_knopf(QMessageBox::StandardButtons knoepfe) {
  // The order of the list decides: Yes with No gives No, and Cancel wins over No when both are
  // offered.
  for (const auto knopf : {QMessageBox::Cancel, QMessageBox::Close, QMessageBox::No, QMessageBox::Abort})
    if (knoepfe.testFlag(knopf)) return knopf;
  // a single button: that one
  const auto wert = static_cast<unsigned>(knoepfe.toInt());
  // A value with one bit set shares no bit with the value below it: Ok is 0x400, and 0x400 & 0x3ff
  // is 0. Ok with Yes is 0x4400, and 0x4400 & 0x43ff leaves 0x4000, so no single button can be
  // named and NoButton is returned.
  if (wert != 0 && (wert & (wert - 1)) == 0) return static_cast<QMessageBox::StandardButton>(wert);
  return QMessageBox::NoButton;
}

// ---- the real dialogs --------------------------------------------------------------
// Dialogs live on the heap behind a QPointer: a parent that is destroyed while the
// modal loop runs takes the dialog with it.

Antwort meldung_zeigen(const Anfrage& anfrage) {
  Antwort antwort;
  QPointer<QMessageBox> box = new QMessageBox(symbol(anfrage.art), anfrage.titel, anfrage.text,
                                              QMessageBox::NoButton, anfrage.eltern);
  box->setTextFormat(Qt::PlainText);
  // Plain text too: QMessageBox guesses rich text for the informative text as well.
  if (!anfrage.zusatz.isEmpty()) box->setInformativeText(anfrage.zusatz);
  // Must run after setInformativeText, because the label for that text has to exist before its
  // format can be set.
  for (QLabel* beschriftung : box->findChildren<QLabel*>()) beschriftung->setTextFormat(Qt::PlainText);
  QList<QAbstractButton*> eigene;
  if (anfrage.knoepfe.isEmpty()) {
    box->setStandardButtons(anfrage.standardknoepfe);
    if (anfrage.standard_vorgabe != QMessageBox::NoButton) box->setDefaultButton(anfrage.standard_vorgabe);
  } else {
    for (int i = 0; i < anfrage.knoepfe.size(); ++i) {
      // Own buttons carry no standard code, so they are told apart by their position in eigene. An
      // index of -1 matches no button and leaves the default or the escape button unset.
      const auto rolle = i == anfrage.abbruch_index ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
      QPushButton* knopf = box->addButton(anfrage.knoepfe.at(i), rolle);
      eigene << knopf;
      if (i == anfrage.vorgabe_index) box->setDefaultButton(knopf);
      if (i == anfrage.abbruch_index) box->setEscapeButton(knopf);
    }
  }
  box->exec();
  // The box is gone if its parent was destroyed during exec; the untouched Antwort then counts as
  // cancelled.
  if (!box) return antwort;
  QAbstractButton* geklickt = box->clickedButton();
  if (geklickt) {
    // Escape and closing report the escape button as clicked, so angenommen can be true for a
    // cancel as well; callers must look at the button. With standard buttons eigene is empty and
    // the index is -1; with own buttons standardButton gives NoButton.
    antwort.knopf = box->standardButton(geklickt);
    antwort.knopf_index = static_cast<int>(eigene.indexOf(geklickt));
    antwort.angenommen = true;
  }
  // exec leaves the box alive, and without this it would stay with its parent until that is
  // destroyed.
  delete box;
  return antwort;
}

Antwort eingabe_zeigen(const Anfrage& anfrage) {
  Antwort antwort;
  QPointer<QInputDialog> dialog = new QInputDialog(anfrage.eltern);
  dialog->setWindowTitle(anfrage.titel);
  dialog->setLabelText(anfrage.text);
  // Comes after setLabelText for the same reason as in the message box: the label must exist to be
  // switched to plain text.
  for (QLabel* beschriftung : dialog->findChildren<QLabel*>()) beschriftung->setTextFormat(Qt::PlainText);
  switch (anfrage.art) {
    case Art::zahl:
      dialog->setInputMode(QInputDialog::IntInput);
      // The range goes before the value, since the box forces a value into the range in force at
      // that moment.
      dialog->setIntRange(static_cast<int>(anfrage.minimum), static_cast<int>(anfrage.maximum));
      dialog->setIntValue(static_cast<int>(anfrage.wert));
      break;
    case Art::kommazahl:
      dialog->setInputMode(QInputDialog::DoubleInput);
      // Decimals come first, since the box rounds range and value to the decimals set at that
      // time.
      dialog->setDoubleDecimals(anfrage.nachkommastellen);
      dialog->setDoubleRange(anfrage.minimum, anfrage.maximum);
      dialog->setDoubleValue(anfrage.wert);
      break;
    case Art::auswahl:
      dialog->setComboBoxItems(anfrage.eintraege);
      dialog->setComboBoxEditable(anfrage.editierbar);
      // An index outside the list gives an empty string here instead of an invalid access.
      dialog->setTextValue(anfrage.eintraege.value(anfrage.aktuell));
      break;
    default:
      dialog->setInputMode(QInputDialog::TextInput);
      dialog->setTextValue(anfrage.vorgabe);
      break;
  }
  const int ergebnis = dialog->exec();
  if (!dialog) return antwort;
  antwort.angenommen = ergebnis == QDialog::Accepted;
  antwort.text = dialog->textValue();
  // For text and choice the number has no meaning, and their callers do not read it.
  antwort.zahl = anfrage.art == Art::zahl ? dialog->intValue() : dialog->doubleValue();
  delete dialog;
  return antwort;
}

Antwort dateidialog_zeigen(const Anfrage& anfrage) {
  Antwort antwort;
  switch (anfrage.art) {
    case Art::datei_oeffnen:
      antwort.dateien << QFileDialog::getOpenFileName(anfrage.eltern, anfrage.titel, anfrage.ordner, anfrage.filter);
      break;
    case Art::dateien_oeffnen:
      antwort.dateien = QFileDialog::getOpenFileNames(anfrage.eltern, anfrage.titel, anfrage.ordner, anfrage.filter);
      break;
    case Art::datei_speichern:
      // Saving passes vorgabe, not ordner, as the start path, so a proposed file name is filled
      // in.
      antwort.dateien << QFileDialog::getSaveFileName(anfrage.eltern, anfrage.titel, anfrage.vorgabe, anfrage.filter);
      break;
    default:
      antwort.dateien << QFileDialog::getExistingDirectory(anfrage.eltern, anfrage.titel, anfrage.ordner);
      break;
  }
  // A cancelled single-file dialog returns an empty string. Removing it turns a list of one blank
  // entry into an empty list, and so into angenommen = false.
  antwort.dateien.removeAll(QString());
  antwort.angenommen = !antwort.dateien.isEmpty();
  return antwort;
}

// The answerer is asked before the check for a QApplication, so with one installed no widgets are
// needed. A real dialog without a QApplication would end the program; the exception comes before
// that.
Antwort beantworten(const Anfrage& anfrage) {
  gui_thread_pruefen();
  // A copy, so that an answerer may remove itself while it answers.
  const Antworter antworter = antworter_slot();
  if (antworter) return antworter(anfrage);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw std::logic_error("rueckfrage: Dialog ohne QApplication");
  if (ist_meldung(anfrage.art)) return meldung_zeigen(anfrage);
  switch (anfrage.art) {
    case Art::text:
    case Art::zahl:
    case Art::kommazahl:
    case Art::auswahl:
      return eingabe_zeigen(anfrage);
    default:
      return dateidialog_zeigen(anfrage);
  }
}

Anfrage anfrage_fuer(Art art, QWidget* eltern, const QString& titel, const QString& text) {
  Anfrage anfrage;
  anfrage.art = art;
  anfrage.eltern = eltern;
  anfrage.titel = titel;
  anfrage.text = text;
  return anfrage;
}

}  // namespace

// Replaces any earlier answerer; passing an empty function has the same effect as
// antworter_entfernen.
void antworter_setzen(Antworter antworter) {
  gui_thread_pruefen();
  antworter_slot() = std::move(antworter);
}

void antworter_entfernen() {
  gui_thread_pruefen();
  antworter_slot() = nullptr;
}

bool antworter_gesetzt() { return static_cast<bool>(antworter_slot()); }

QMessageBox::StandardButton meldung(QWidget* eltern, Art art, const QString& titel, const QString& text,
                                    QMessageBox::StandardButtons knoepfe, QMessageBox::StandardButton vorgabe) {
  // An empty button set becomes Ok, so that the box has a button and abbruch_knopf has one to
  // return.
  if (knoepfe == QMessageBox::NoButton) knoepfe = QMessageBox::Ok;
  Anfrage anfrage = anfrage_fuer(ist_meldung(art) ? art : Art::information, eltern, titel, text);
  anfrage.standardknoepfe = knoepfe;
  anfrage.standard_vorgabe = vorgabe;
  const Antwort antwort = beantworten(anfrage);
  // Only an offered button counts; anything else is the box's escape button.
  if (antwort.angenommen && antwort.knopf != QMessageBox::NoButton && knoepfe.testFlag(antwort.knopf))
    return antwort.knopf;
  // If Yes and No were offered and an answerer replies Save, the result is No.
  return abbruch_knopf(knoepfe);
}

void information(QWidget* eltern, const QString& titel, const QString& text) {
  meldung(eltern, Art::information, titel, text);
}

void warnung(QWidget* eltern, const QString& titel, const QString& text) {
  meldung(eltern, Art::warnung, titel, text);
}

void kritisch(QWidget* eltern, const QString& titel, const QString& text) {
  meldung(eltern, Art::kritisch, titel, text);
}

QMessageBox::StandardButton frage(QWidget* eltern, const QString& titel, const QString& text,
                                  QMessageBox::StandardButtons knoepfe, QMessageBox::StandardButton vorgabe) {
  return meldung(eltern, Art::frage, titel, text, knoepfe, vorgabe);
}

int wahl(QWidget* eltern, Art art, const QString& titel, const QString& text, const QStringList& knopftexte,
         int vorgabe_index, int abbruch_index, const QString& zusatz) {
  Anfrage anfrage = anfrage_fuer(ist_meldung(art) ? art : Art::frage, eltern, titel, text);
  anfrage.zusatz = zusatz;
  anfrage.knoepfe = knopftexte;
  anfrage.vorgabe_index = vorgabe_index;
  anfrage.abbruch_index = abbruch_index;
  const Antwort antwort = beantworten(anfrage);
  // With three texts the valid indexes are 0 to 2; a 3 from an answerer gives abbruch_index.
  if (antwort.angenommen && antwort.knopf_index >= 0 && antwort.knopf_index < knopftexte.size())
    return antwort.knopf_index;
  return abbruch_index;
}

std::optional<QString> text_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung,
                                     const QString& vorgabe) {
  Anfrage anfrage = anfrage_fuer(Art::text, eltern, titel, beschriftung);
  anfrage.vorgabe = vorgabe;
  const Antwort antwort = beantworten(anfrage);
  // An accepted but empty text is returned as an empty string, distinct from nullopt for a cancel.
  if (!antwort.angenommen) return std::nullopt;
  return antwort.text;
}

std::optional<int> zahl_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung, int wert,
                                 int minimum, int maximum) {
  // std::clamp requires the lower bound not to exceed the upper one, so swapped limits are put in
  // order first.
  if (maximum < minimum) std::swap(minimum, maximum);
  Anfrage anfrage = anfrage_fuer(Art::zahl, eltern, titel, beschriftung);
  anfrage.wert = std::clamp(wert, minimum, maximum);
  anfrage.minimum = minimum;
  anfrage.maximum = maximum;
  const Antwort antwort = beantworten(anfrage);
  // NaN would pass through std::clamp unchanged, and converting it to int is undefined, so it
  // counts as cancelled.
  if (!antwort.angenommen || !std::isfinite(antwort.zahl)) return std::nullopt;
  // The box cannot give a value outside its range, and neither may an answerer.
  const double begrenzt = std::clamp(antwort.zahl, static_cast<double>(minimum), static_cast<double>(maximum));
  // Limiting before the conversion keeps the number within int: an answer of 250 for the range 1
  // to 99 becomes 99.
  return static_cast<int>(zahltext::runden_ganz(begrenzt));
}

std::optional<double> kommazahl_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung,
                                         double wert, double minimum, double maximum, int nachkommastellen) {
  if (maximum < minimum) std::swap(minimum, maximum);
  nachkommastellen = std::clamp(nachkommastellen, 0, 10);
  Anfrage anfrage = anfrage_fuer(Art::kommazahl, eltern, titel, beschriftung);
  anfrage.wert = std::clamp(wert, minimum, maximum);
  anfrage.minimum = minimum;
  anfrage.maximum = maximum;
  anfrage.nachkommastellen = nachkommastellen;
  const Antwort antwort = beantworten(anfrage);
  if (!antwort.angenommen || !std::isfinite(antwort.zahl)) return std::nullopt;
  // The limit is applied after rounding, because rounding can step over it: with a maximum of
  // 2.996 and two decimals, 2.996 rounded to 3.00 is brought back to 2.996.
  return std::clamp(zahltext::runden(antwort.zahl, nachkommastellen), minimum, maximum);
}

std::optional<QString> auswahl(QWidget* eltern, const QString& titel, const QString& beschriftung,
                               const QStringList& eintraege, int aktuell, bool editierbar) {
  Anfrage anfrage = anfrage_fuer(Art::auswahl, eltern, titel, beschriftung);
  anfrage.eintraege = eintraege;
  anfrage.aktuell = aktuell;
  anfrage.editierbar = editierbar;
  const Antwort antwort = beantworten(anfrage);
  if (!antwort.angenommen) return std::nullopt;
  // The comparison is exact, including case; an answer that is not in the list counts as
  // cancelled.
  if (!editierbar && !eintraege.contains(antwort.text)) return std::nullopt;
  return antwort.text;
}

QString datei_oeffnen(QWidget* eltern, const QString& titel, const QString& ordner, const QString& filter) {
  Anfrage anfrage = anfrage_fuer(Art::datei_oeffnen, eltern, titel, {});
  anfrage.ordner = ordner;
  anfrage.filter = filter;
  const Antwort antwort = beantworten(anfrage);
  // value(0) yields an empty string for an empty list, so an accepted answer without files reads
  // as cancelled.
  return antwort.angenommen ? antwort.dateien.value(0) : QString();
}

QStringList dateien_oeffnen(QWidget* eltern, const QString& titel, const QString& ordner, const QString& filter) {
  Anfrage anfrage = anfrage_fuer(Art::dateien_oeffnen, eltern, titel, {});
  anfrage.ordner = ordner;
  anfrage.filter = filter;
  const Antwort antwort = beantworten(anfrage);
  if (!antwort.angenommen) return {};
  QStringList dateien = antwort.dateien;
  // An answerer's list has not passed through dateidialog_zeigen, so blank entries are removed
  // here too.
  dateien.removeAll(QString());
  return dateien;
}

QString datei_speichern(QWidget* eltern, const QString& titel, const QString& vorschlag, const QString& filter) {
  Anfrage anfrage = anfrage_fuer(Art::datei_speichern, eltern, titel, {});
  // The proposal travels in vorgabe, the field dateidialog_zeigen reads for saving.
  anfrage.vorgabe = vorschlag;
  anfrage.filter = filter;
  const Antwort antwort = beantworten(anfrage);
  return antwort.angenommen ? antwort.dateien.value(0) : QString();
}

QString ordner_waehlen(QWidget* eltern, const QString& titel, const QString& ordner) {
  Anfrage anfrage = anfrage_fuer(Art::ordner, eltern, titel, {});
  anfrage.ordner = ordner;
  const Antwort antwort = beantworten(anfrage);
  return antwort.angenommen ? antwort.dateien.value(0) : QString();
}

}  // namespace rueckfrage

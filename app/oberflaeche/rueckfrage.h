#pragma once
// The one door to message boxes, input boxes and file dialogs. The program shows Qt's
// dialogs; a test installs an answerer instead, so no test ever waits on a modal box.
// Every call belongs to the GUI thread; a call from another thread throws
// std::logic_error. Message texts are shown as plain text, since they may carry data.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace rueckfrage {

enum class Art {
  information,
  warnung,
  kritisch,
  frage,
  text,
  zahl,
  kommazahl,
  auswahl,
  datei_oeffnen,
  dateien_oeffnen,
  datei_speichern,
  ordner,
};

// What a dialog asks. Fields that a kind does not use stay at their defaults.
struct Anfrage {
  Art art = Art::information;
  QWidget* eltern = nullptr;
  QString titel;
  QString text;  // message, or the label of an input box
  QString zusatz;  // message boxes: the informative text under the message

  // message boxes
  QStringList knoepfe;  // own button texts (wahl); then the standard buttons are unused
  QMessageBox::StandardButtons standardknoepfe = QMessageBox::Ok;
  QMessageBox::StandardButton standard_vorgabe = QMessageBox::NoButton;
  int vorgabe_index = -1;
  int abbruch_index = -1;

  // input boxes
  QString vorgabe;  // text prefilled, or the file name proposed when saving
  double wert = 0;
  double minimum = 0;
  double maximum = 0;
  int nachkommastellen = 0;
  QStringList eintraege;
  int aktuell = 0;
  bool editierbar = false;

  // file dialogs
  QString filter;
  QString ordner;
};

// How it was answered.
struct Antwort {
  bool angenommen = false;  // false: cancelled, closed, Escape
  QMessageBox::StandardButton knopf = QMessageBox::NoButton;
  int knopf_index = -1;
  QString text;
  QStringList dateien;  // file dialogs; the single-file kinds use the first entry
  double zahl = 0;
};

using Antworter = std::function<Antwort(const Anfrage&)>;

// With an answerer set, every call goes to it instead of a dialog.
void antworter_setzen(Antworter antworter);
void antworter_entfernen();
bool antworter_gesetzt();

// Message box with standard buttons and the icon of `art` (information, warnung,
// kritisch or frage). Cancelling gives the box's escape button: Cancel, else Close,
// else No, else Abort, else the only button.
QMessageBox::StandardButton meldung(QWidget* eltern, Art art, const QString& titel, const QString& text,
                                    QMessageBox::StandardButtons knoepfe = QMessageBox::Ok,
                                    QMessageBox::StandardButton vorgabe = QMessageBox::NoButton);

void information(QWidget* eltern, const QString& titel, const QString& text);
void warnung(QWidget* eltern, const QString& titel, const QString& text);
void kritisch(QWidget* eltern, const QString& titel, const QString& text);
QMessageBox::StandardButton frage(QWidget* eltern, const QString& titel, const QString& text,
                                  QMessageBox::StandardButtons knoepfe = QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::StandardButton vorgabe = QMessageBox::No);

// Message box with own button texts; returns the index of the chosen button, and
// abbruch_index (which may be -1) when the box is closed or cancelled.
int wahl(QWidget* eltern, Art art, const QString& titel, const QString& text, const QStringList& knopftexte,
         int vorgabe_index, int abbruch_index, const QString& zusatz = {});

// Input boxes: nullopt when cancelled.
std::optional<QString> text_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung,
                                     const QString& vorgabe = {});
std::optional<int> zahl_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung, int wert,
                                 int minimum, int maximum);
std::optional<double> kommazahl_eingeben(QWidget* eltern, const QString& titel, const QString& beschriftung,
                                         double wert, double minimum, double maximum, int nachkommastellen = 2);
// Without `editierbar` the result is always one of the entries.
std::optional<QString> auswahl(QWidget* eltern, const QString& titel, const QString& beschriftung,
                               const QStringList& eintraege, int aktuell = 0, bool editierbar = false);

// File dialogs: an empty result means cancelled.
QString datei_oeffnen(QWidget* eltern, const QString& titel, const QString& ordner, const QString& filter = {});
QStringList dateien_oeffnen(QWidget* eltern, const QString& titel, const QString& ordner,
                            const QString& filter = {});
QString datei_speichern(QWidget* eltern, const QString& titel, const QString& vorschlag,
                        const QString& filter = {});
QString ordner_waehlen(QWidget* eltern, const QString& titel, const QString& ordner);

}  // namespace rueckfrage

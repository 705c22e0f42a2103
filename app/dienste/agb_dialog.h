#pragma once
// The windows of the terms of use: the modal consent dialog, the reader for one legal text,
// the legal-texts viewer of the help tab, and the consent gate the start sequence runs
// between constructing and showing the main window.
//
// Web links in the legal texts reach the caller's opener only as absolute http(s) addresses;
// the texts' images and other resources are never loaded.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

#include "agb.h"

class Datenbank;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace agb_dialog {

// Hands a checked web address to the desktop (the main window passes its own opener; an
// empty one uses the desktop services).
using Oeffner = std::function<void(const QUrl&)>;

// Set to "1" in the environment, the gate's dialog is declined with Esc as soon as it shows:
// how a test runs the real program up to the gate. It can only ever decline.
inline constexpr const char* ABLEHNEN_VARIABLE = "LUMERANTHE_AGB_ABLEHNEN";

// True when the link was an absolute http(s) address and went to the opener.
bool link_oeffnen(const QUrl& link, const Oeffner& oeffner);

// A read-only text field showing the Markdown (plain text when it renders to nothing).
QTextBrowser* textfeld(const QString& markdown, const Oeffner& oeffner, QWidget* eltern);

// The modal reader of one legal text with one closing button.
void rechtstext_leser(QWidget* eltern, const QString& titel, const QString& text, const QString& schliessen_text,
                      const Oeffner& oeffner = {});

// The legal-texts viewer ("AGB & Datenschutz"): information only, never asks for consent.
void rechtstexte_zeigen(Datenbank& db, QWidget* eltern, const Oeffner& oeffner = {});

// The consent gate: true when the start may go on. Records consent only when given; declining
// or terms that cannot be shown give false and record nothing.
bool zustimmung_einholen(Datenbank& db, QWidget* eltern, const Oeffner& oeffner = {});

}  // namespace agb_dialog

class AGBDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AGBDialog(const AGBFassung& dokument, bool erneut = false, QWidget* eltern = nullptr,
                     agb_dialog::Oeffner oeffner = {});

  QLabel* kopfzeile = nullptr;
  QFrame* hinweisbox = nullptr;  // only when asked again with a change notice
  QTextBrowser* textfeld = nullptr;
  QLabel* endhinweis = nullptr;
  QCheckBox* haken = nullptr;
  QPushButton* zustimmen = nullptr;
  QPushButton* ablehnen = nullptr;
  bool ende_erreicht() const { return _ende_erreicht; }

 protected:
  void showEvent(QShowEvent* ereignis) override;

 private:
  // Unlocks the tick box the first time the text was scrolled to its end (or fits).
  void _ende_pruefen();
  void _knopf_anpassen();

  AGBFassung _dokument;
  agb_dialog::Oeffner _oeffner;
  bool _ende_erreicht = false;
};

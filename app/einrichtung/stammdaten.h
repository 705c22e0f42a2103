#pragma once
// The two dialogs that edit what all sources of one own article share: the master data of
// one own number with its own price tiers, and the price bases and VAT rate of several own
// articles at once. Both only return values; the main window writes them.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "db.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// A price as the user typed it: empty, a number ≥ 0, or not readable.
struct Preiseingabe {
  enum class Art { leer, zahl, ungueltig };
  Art art = Art::leer;
  double wert = 0.0;  // only for Art::zahl
  bool operator==(const Preiseingabe&) const = default;
};

// The bulk price settings; a value left as none stays unchanged.
struct Preisangaben {
  std::optional<QString> vk_preisbasis;     // "brutto" or "netto"
  std::optional<double> mwst_satz;          // 0..100
  std::optional<QString> quell_preisbasis;  // "auto", "brutto" or "netto"
  bool operator==(const Preisangaben&) const = default;
};

namespace stammdaten {

// Strict reading of an own price or a tier price: blanks removed; with both "," and "." the
// one that comes last is the decimal separator and the other is dropped; with only one kind
// every comma is a point. Then a decimal number ≥ 0, else not readable.
Preiseingabe preis_lesen(const QString& text);

// The start values of the bulk dialog from what the chosen sources share.
Preisangaben ausgang_von(const Preisangabenauswahl& auswahl);

}  // namespace stammdaten

class StammdatenDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the master data and the own tiers of `nummer` (a missing store or group counts as
  // empty); store errors reach the caller. `nummer` is kept as the old number.
  StammdatenDialog(Datenbank* db, const QString& nummer, QWidget* parent = nullptr);

  // After acceptance: the edited master data, every text trimmed; the own price is none when
  // empty. Members the dialog does not edit (bild_url, mwst_auto, ids) keep what was read.
  Stammdaten werte() const;
  // After acceptance: the tier rows with quantity ≥ 2 and a price > 0, in row order.
  std::vector<Staffelstufe> staffel() const;

  // Checks the inputs; the first failure is shown in a warning box, gets the focus and keeps
  // the dialog open.
  void accept() override;

  const QString alte_nummer;

 private:
  struct Stufenzeile {
    QSpinBox* menge;
    QLineEdit* preis;
  };

  Stammdaten _gelesen;
  QLineEdit* _nummer = nullptr;
  QLineEdit* _bezeichnung = nullptr;
  QLineEdit* _bereich = nullptr;
  QLineEdit* _preis = nullptr;
  QComboBox* _basis = nullptr;
  QDoubleSpinBox* _mwst = nullptr;
  std::vector<Stufenzeile> _stufen;
  QLineEdit* _ean = nullptr;
  QLineEdit* _marke = nullptr;
  QLineEdit* _hersteller_nr = nullptr;
  QLineEdit* _inhalt = nullptr;
  QCheckBox* _wichtig = nullptr;
  QLineEdit* _notiz = nullptr;
};

class PreisangabenMehrfachDialog : public QDialog {
  Q_OBJECT

 public:
  // `anzahl`: the number of own articles concerned; `ausgang`: the values they share.
  PreisangabenMehrfachDialog(int anzahl, const Preisangaben& ausgang, QWidget* parent = nullptr);

  // After acceptance: the ticked values; the others none.
  Preisangaben aenderungen() const;

  // Refuses (information box, dialog stays open) when no box is ticked.
  void accept() override;

 private:
  QCheckBox* _vk_aendern = nullptr;
  QComboBox* _vk_basis = nullptr;
  QCheckBox* _mwst_aendern = nullptr;
  QDoubleSpinBox* _mwst = nullptr;
  QCheckBox* _quell_aendern = nullptr;
  QComboBox* _quell_basis = nullptr;
};

#pragma once
// The import of many sources from a table file (.xlsx, .xlsm, .csv, .txt) whose first row holds
// the headings: reading, recognising the columns, the preview entries with their statuses, the
// writing into the store, the template workbook, and the dialog that shows it all.
//
// Cells keep their kind: a number cell is used as the number it holds, and only a text cell is
// read with the tolerant price reader (which takes "1.299" as 1299, right for German text and
// wrong for a number). Addresses are taken only when they are absolute http(s) addresses.
//
// Nothing changes silently: an own price that is negative or unreadable holds its row back
// until the user takes such rows without the price; a rate from the file is the article's fixed
// rate; and an update writes only values the file holds otherwise than the store, so reading
// back the program's own full export changes nothing.
//
// importieren.cpp holds the functions, importieren_dialog.cpp the dialog.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "db.h"
#include "xlsx_lesen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct Rundgangschritt;

namespace importieren {

using Zelle = xlsx::Zellwert;
using Zellenzeile = xlsx::Zellenzeile;

struct Spaltenerkennung {
  QString feld;
  QStringList ueberschriften;  // trimmed, lower case
};
// The 20 fields in their order with the headings each recognises.
const std::vector<Spaltenerkennung>& SPALTEN_ERKENNUNG();
const QStringList& VORSCHAU_SPALTEN();

// Preview statuses (fixed German texts).
inline const QString STATUS_KEINE_NUMMER = QStringLiteral("übersprungen – keine Nummer");
inline const QString STATUS_KEINE_ADRESSE = QStringLiteral("übersprungen – keine Adresse");
inline const QString STATUS_UNGUELTIGE_ADRESSE = QStringLiteral("übersprungen – keine http(s)-Adresse");
inline const QString STATUS_DOPPELT = QStringLiteral("übersprungen – doppelt in der Datei");
inline const QString STATUS_AKTUALISIEREN = QStringLiteral("wird aktualisiert");
inline const QString STATUS_HINTERLEGT = QStringLiteral("übersprungen – Shop bereits hinterlegt");
inline const QString STATUS_WEITERE_QUELLE = QStringLiteral("neu – weitere Quelle");
inline const QString STATUS_NEU = QStringLiteral("neu");
// An own price below 0 or without a number; counted as skipped.
inline const QString STATUS_PREIS_UNGUELTIG = QStringLiteral("Preis ungültig");

// Rows of a file, the heading row included: the preview holds every row in memory, several
// kilobytes each, so a file beyond this is refused as it is read.
inline constexpr qint64 HOECHSTENS_ZEILEN = 100'000;

// Field key → column (from 0); a field without a column is missing.
using Spaltenkarte = std::map<QString, int>;

struct Tabellendatei {
  Zellenzeile kopf;
  std::vector<Zellenzeile> zeilen;
};

struct Importeintrag {
  QString eigene_nummer, url, bereich, bezeichnung, notiz, ean, marke, hersteller_nr, inhalt;
  std::optional<double> eigener_preis;
  bool preis_ungueltig = false;  // the cell holds something that is no price of 0 or more
  QString preis_text;            // the cell as it reads, for the preview
  QString vk_preisbasis = QStringLiteral("brutto");
  std::optional<double> mwst_satz = 19.0;
  QString quell_preisbasis = QStringLiteral("auto");
  bool hat_vk_preisbasis = false;
  bool hat_mwst_satz = false;
  bool hat_quell_preisbasis = false;
  std::optional<bool> wichtig;
  std::vector<Eigenstufe> eigene_staffel;  // valid tiers in level order (1 to 3; a full export: all)
  QString status;
  std::optional<qint64> vorhanden_id;
};

struct Zaehlung {
  int neu = 0;
  int aktualisiert = 0;
  int uebersprungen = 0;
};

struct Importergebnis {
  int angelegt = 0;
  int aktualisiert = 0;
};

// "ja", "x", "hoch" … → true; "nein", "", "normal" … → false; anything else → nothing.
std::optional<bool> _wahrheitswert(const QString& text);
// "netto" when the text contains it, else "brutto" when it contains that, else `standard`.
QString _preisbasis(const QString& text, const QString& standard);
Spaltenkarte _spalten_zuordnen(const Zellenzeile& kopf);
// The heading row of the program's own full export maps by the export's fixed columns only, so
// a shop field named like master data ("Marke", "EAN", "Seite") is never read as such, and own
// tiers of every level come back. Any other heading row maps as `_spalten_zuordnen` does.
Spaltenkarte spalten_zuordnen(const Zellenzeile& kopf);

// Reads a table file: the heading row and the data rows that hold a value (of a CSV file only
// the cells under a recognised heading, the only ones read later). Throws
// Meldungsfehler with the German reason (unsupported extension, unreadable file, text that is
// not UTF-8, a refused workbook, a cap of the readers, too little memory).
Tabellendatei datei_lesen(const QString& pfad);

// A cell as text: numbers in their shortest form (whole numbers without a fraction), dates as
// ISO date, booleans as "true"/"false", errors as their code.
QString zelltext(const Zelle& zelle);
// An amount: a number cell as it is, a text cell through the price reader with its sign (a
// minus before the number, or after it as some systems write credits), else nothing.
std::optional<double> betrag(const Zelle& zelle);

// Whether a value read from a file is the stored one as the file can show it: to the file's
// own decimals, and at least two, as the German CSV writes amounts.
bool wie_gespeichert(double datei, double gespeichert);

// The preview entries of the data rows against the current store. `ohne_ungueltigen_preis`:
// rows with an invalid own price are taken without it instead of being held back.
std::vector<Importeintrag> eintraege_bauen(Datenbank& db, const std::vector<Zellenzeile>& zeilen,
                                           const Spaltenkarte& karte, bool aktualisieren,
                                           bool ohne_ungueltigen_preis = false);
Zaehlung zaehlen(const std::vector<Importeintrag>& eintraege);
QString status_text(const Zaehlung& zaehlung);

// Writes the entries ("neu…" and "wird aktualisiert"; the others are left alone). With
// `vorlagen` a new source of a shop that is set up gets that shop's fields. An update writes a
// value only where a source of the number holds another one.
Importergebnis einspielen(Datenbank& db, const std::vector<Importeintrag>& eintraege, bool vorlagen,
                          const QString& profil);
QString ergebnis_text(const Importergebnis& ergebnis);

// Writes the template workbook; the empty text on success, else the reason.
QString importvorlage_schreiben(const QString& pfad);

}  // namespace importieren

class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ImportDialog(Datenbank* datenbank, QWidget* parent = nullptr);

  void datei_waehlen();
  // Reads a chosen file and builds the preview; boxes for the failures. True when it was taken.
  bool datei_uebernehmen(const QString& pfad);
  void vorlage_erstellen();
  void importieren();

  Datenbank* db;
  std::vector<importieren::Importeintrag> eintraege;
  QString ergebnis_text;

  QPushButton* btn_datei = nullptr;
  QPushButton* btn_vorlage = nullptr;
  QPushButton* btn_import = nullptr;
  QPushButton* btn_abbrechen = nullptr;
  QPushButton* btn_tour = nullptr;
  QLabel* dateiname = nullptr;
  QCheckBox* chk_aktualisieren = nullptr;
  QCheckBox* chk_vorlage = nullptr;
  QCheckBox* chk_ohne_preis = nullptr;
  QComboBox* profilwahl = nullptr;
  QTableWidget* vorschau = nullptr;
  QLabel* status = nullptr;

 private:
  void _vorschau_aufbauen();
  void _tabelle_fuellen();
  std::vector<Rundgangschritt> _tour_schritte();

  bool _gelesen = false;
  std::vector<importieren::Zellenzeile> _zeilen;
  importieren::Spaltenkarte _karte;
};

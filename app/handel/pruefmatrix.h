#pragma once
// The "Händler-Prüfmatrix": the technical state of every shop of the retailers page next to
// the practice test the user documents by hand per retailer (status, time, note), so that a
// set-up retailer is not taken for one whose query really passed a test in the shop. The
// records live in setting haendler_praxistests; the matrix can be exported as CSV.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "einstellungstabelle.h"

class Datenbank;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace pruefmatrix {

inline constexpr const einstellungstabelle::Textwert& SCHLUESSEL = einstellungstabelle::haendler_praxistests;

// One practice test per retailer. `zeit` is the minute of the last status change
// ("2026-03-01T14:05"), empty for "ungeprueft".
struct Praxistest {
  QString shop;
  QString status;
  QString zeit;
  QString notiz;
  bool operator==(const Praxistest&) const = default;
};

// (key, shown name) in the order of the choice.
const std::vector<std::pair<QString, QString>>& STATUS();
// The ten column titles, also the export's header record.
const QStringList& SPALTEN();
inline constexpr int SPALTE_HAENDLER = 0;
inline constexpr int SPALTE_PRAXISTEST = 7;
inline constexpr int SPALTE_ZEIT = 8;
inline constexpr int SPALTE_NOTIZ = 9;

// The stored records in stored order, each shop once (a later duplicate wins, in the place
// of the first). Text that is no JSON list gives none; elements that are no object or lack a
// non-empty shop are skipped.
std::vector<Praxistest> liste_lesen(const QString& text);
// The same keyed by shop.
std::map<QString, Praxistest> lesen(const QString& text);
// Compact JSON with non-ASCII kept, keys in the order shop, status, zeit, notiz.
QString schreiben(const std::vector<Praxistest>& liste);

// A shop's record after saving: the time stays while the status stays, a change stamps
// `jetzt`, "ungeprueft" has none; the note is trimmed.
Praxistest neuer_stand(const std::optional<Praxistest>& alt, const QString& shop, const QString& status,
                       const QString& notiz, const QString& jetzt);
// The records to store: the shown ones in their order, then the stored records of shops
// not shown, which a save must not lose.
std::vector<Praxistest> zusammenfuehren(const std::vector<Praxistest>& gezeigt,
                                        const std::vector<Praxistest>& gespeichert);

// One shop of the retailers page: its domain and the texts of its columns "Anmeldung" to
// "Zustand" as shown there.
struct Matrixzeile {
  QString domain;
  QStringList texte;
};
// The shop rows of the retailers page's table in order; child rows and rows without a domain
// are skipped.
std::vector<Matrixzeile> zeilen_aus(const QTableWidget* shoptabelle);

// The minute as stored: "yyyy-MM-ddTHH:mm".
QString minute(const QDateTime& zeitpunkt);

}  // namespace pruefmatrix

class PruefmatrixDialog : public QDialog {
  Q_OBJECT

 public:
  PruefmatrixDialog(Datenbank* datenbank, std::vector<pruefmatrix::Matrixzeile> zeilen, QWidget* parent = nullptr);

  // Stores the shown rows' records and closes the dialog.
  void speichern();
  // Asks for a file and writes the table as shown; the dialog stays open.
  void exportieren();
  // Writes the table as shown to `pfad`; the error text on failure, empty on success.
  QString csv_schreiben(const QString& pfad) const;
  // The status choice of a row.
  QComboBox* statuswahl(int zeile) const;

  Datenbank* db;
  QTableWidget* tabelle = nullptr;
  QPushButton* btn_speichern = nullptr;
  QPushButton* btn_schliessen = nullptr;
  QPushButton* btn_export = nullptr;

 protected:
  // The status boxes take their final size once the stylesheet has polished them on showing;
  // their column follows then, so no status is cut.
  void showEvent(QShowEvent* ereignis) override;

 private:
  std::vector<pruefmatrix::Matrixzeile> _zeilen;
  std::map<QString, pruefmatrix::Praxistest> _gespeichert;
};

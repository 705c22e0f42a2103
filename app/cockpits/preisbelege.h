#pragma once
// The viewer of the evidence that query runs kept for price changes of chosen sources: one
// table over all of them, newest first, and for the chosen record its page screenshot and
// page text side by side. It only reads; the list is loaded once when the window opens.

#include <QDialog>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class Datenbank;
class QLabel;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// One stored evidence record with the shop of its source and its screenshot file.
struct Preisbelegeintrag {
  qint64 id = 0;
  qint64 artikel_id = 0;
  QString zeitpunkt;
  std::optional<double> alter_preis, neuer_preis, aenderung_prozent;
  QString waehrung, titel, url, textnachweis, bild_datei;
  QString shop;      // domain of the source's address
  QString bildpfad;  // full path of the screenshot when the file exists, else empty
};

namespace preisbelege {

// Records per source the viewer lists: the newest ones.
inline constexpr int JE_QUELLE = 50;
// The screenshot is fitted into this box, keeping its aspect ratio.
inline constexpr QSize BILD_RAHMEN{600, 390};
// Text colours of the change column, the same in both looks.
inline constexpr const char* FARBE_STEIGT = "#c0392e";
inline constexpr const char* FARBE_FAELLT = "#16794c";

// The cell texts: "01.03.2026  14:05" (a text that is no stamp stays as stored); "+12,5 %";
// "1,99 → 2,49 EUR"; "Text + Bild" or "—".
QString zeitpunkt_text(const QString& zeitpunkt);
QString aenderung_text(std::optional<double> prozent);
QString preis_text(const Preisbelegeintrag& eintrag);
QString nachweis_text(const Preisbelegeintrag& eintrag);

// The picture scaled smoothly to fit inside BILD_RAHMEN, keeping its aspect ratio.
QPixmap einpassen(const QPixmap& bild);


}  // namespace preisbelege

class PreisbelegeDialog : public QDialog {
  Q_OBJECT

 public:
  PreisbelegeDialog(Datenbank* datenbank, const std::vector<qint64>& artikel_ids, QWidget* parent = nullptr);

  Datenbank* db = nullptr;
  // Row n of the table is entry n.
  std::vector<Preisbelegeintrag> eintraege;

  QTableWidget* tabelle = nullptr;
  QLabel* bild = nullptr;
  QPlainTextEdit* text = nullptr;
  QPushButton* btn_quelle = nullptr;
  QPushButton* btn_bild = nullptr;

  // The entry of the selected row, if any.
  const Preisbelegeintrag* aktueller() const;

  void produktseite_oeffnen();
  void bilddatei_oeffnen();

  void _laden(const std::vector<qint64>& artikel_ids);
  void _detail_anzeigen();
};

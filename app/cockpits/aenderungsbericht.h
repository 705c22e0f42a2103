#pragma once
// The price-change report: a modal window that lists every provable price change of the
// stored history in a chosen period, filtered by area, retailer and browser profile, with four
// key figures above the list. From a row the user opens the product page at the retailer in
// the source's profile. The window only reads the store.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "benachrichtigungen.h"
#include "theme.h"

class Datenbank;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace aenderungsbericht {

// Columns of the event table.
enum Spalte { ZEITPUNKT, NUMMER, BEZEICHNUNG, BEREICH, HAENDLER, VORHER, JETZT, PROZENT, PRIORISIERT, SPALTEN };

// "01.03.2026  14:05" for a stored date-time; any other text as it is.
QString zeitpunkt_text(const QString& gespeichert);
// One decimal with a point and " %": "12.5 %", with a sign "+12.5 %" / "-3.0 %".
QString prozent_text(double prozent, bool mit_vorzeichen);

}  // namespace aenderungsbericht

class AenderungsberichtDialog : public QDialog {
  Q_OBJECT

 public:
  // Opens a product page in a browser profile: (profile name, address).
  using ShopOeffnen = std::function<void(const QString& profil, const QString& adresse)>;

  explicit AenderungsberichtDialog(Datenbank& db, bool dunkel = false, QWidget* parent = nullptr,
                                   ShopOeffnen shop_oeffnen = {});

  Datenbank& db;
  ShopOeffnen shop_oeffnen;
  const Farben& farben;
  std::vector<Preisereignis> _daten;  // row n of the table is element n

  QComboBox* zeitraum = nullptr;
  QComboBox* bereich = nullptr;
  QComboBox* haendler = nullptr;
  QComboBox* profil = nullptr;
  // Value labels under gesamt, hoeher, niedriger, groesste.
  std::map<QString, QLabel*> karten;
  QTableWidget* tabelle = nullptr;
  QPushButton* btn_oeffnen = nullptr;

  void _aktualisieren();
  // The row given (a double-click), else the current row.
  void _haendler_oeffnen(std::optional<int> zeile = std::nullopt);

 private:
  void _bauen();
  void _filter_fuellen();
  void _knopf_pruefen();
  void _sicher(const std::function<void()>& tun);
};

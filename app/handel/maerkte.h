#pragma once
// "Märkte und Anmeldungen": the browser profiles, each one separate logged-in state with its
// own cookies and market choice. Shows per profile its sources, shops, stored state and disk
// use; creates, renames, annotates and deletes profiles and opens a retailer in one of them.
// It writes the store itself and reports back through geaendert.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "browser.h"

class Datenbank;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace maerkte {

// The six column titles.
const QStringList& SPALTEN();
inline constexpr int SPALTE_NAME = 0;
// The name cell keeps the profile name as stored.
inline constexpr int ROLLE_NAME = Qt::UserRole;
inline constexpr int SPALTE_ARTIKEL = 1;
inline constexpr int SPALTE_SHOPS = 2;
inline constexpr int SPALTE_ANMELDUNG = 3;
inline constexpr int SPALTE_PLATZ = 4;
inline constexpr int SPALTE_NOTIZ = 5;

// The shops cell: the first four joined by ", ", then " … (+n)"; "—" for none.
QString shops_text(const QStringList& shops);

// The caption of the button that opens a retailer in a market; hints name it by this text.
QString OEFFNEN_KNOPF();

// The content of a profile as rich text, every datum escaped. `shops` are those of its sources.
QString inhalt_html(const Profilstand& stand, int artikel, const QStringList& shops);

}  // namespace maerkte

using Maerktebeschriftung = std::function<QLabel*(const QString& text, const QString& rolle)>;
using Shopoeffner = std::function<void(const QString& profilname, const QString& start_url)>;

class ProfileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ProfileDialog(Datenbank* datenbank, QWidget* parent = nullptr, Maerktebeschriftung beschriftung = {},
                         Shopoeffner shop_oeffnen = {});

  void tabelle_laden();
  // The selected profile's name, empty without a selection.
  QString gewaehltes_profil() const;
  bool profil_waehlen(const QString& name);

  void haendler_oeffnen();
  void neues_profil();
  void umbenennen();
  void notiz_aendern();
  void loeschen();

  Datenbank* db;
  bool geaendert = false;

  QTableWidget* tabelle = nullptr;
  QLabel* inhalt = nullptr;
  QComboBox* haendlerwahl = nullptr;
  QPushButton* btn_oeffnen = nullptr;
  QPushButton* btn_neu = nullptr;
  QPushButton* btn_umbenennen = nullptr;
  QPushButton* btn_notiz = nullptr;
  QPushButton* btn_loeschen = nullptr;
  QPushButton* btn_schliessen = nullptr;
  QPushButton* btn_tour = nullptr;
  QLabel* status = nullptr;

 private:
  void _auswahl_geaendert();
  void _haendler_vorwaehlen(const QString& profil);
  // Per profile the domains of its sources, sorted.
  std::map<QString, QStringList> _shops_je_profil();

  Maerktebeschriftung _beschriftung;
  Shopoeffner _shop_oeffnen;
};

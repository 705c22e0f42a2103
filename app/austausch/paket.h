#pragma once
// The article package: one JSON file through which sources with their fields, master data, shop
// templates and (for a backup) their prices, history and settings travel between installations.
//
// A package is foreign input. Only an allow-list of harmless settings travels in either
// direction (waits, schedule, look): mail, folders, backups, consent, version and cached
// documents never leave or enter through a package. Addresses are taken only when they are
// absolute http(s) addresses. Selectors are stored as data; page scripts receive them as JSON.
//
// paket.cpp holds the functions, paket_dialog.cpp the two dialogs.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "db.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace paket {

using Json = nlohmann::ordered_json;

inline const QString PAKET_ART = QStringLiteral("lumeranthe-artikelpaket");
const QStringList& PAKET_ART_FRUEHER();
inline constexpr int PAKET_FASSUNG = 1;
inline const QString DATEIENDUNG = QStringLiteral("obpaket");
const QStringList& VORSCHAU_SPALTEN();
// The settings keys a package may carry and set.
const QStringList& EINSTELLUNGEN_ERLAUBT();
inline constexpr int VERLAUF_MAX = 500;

struct Paketbericht {
  int neu = 0;
  int aktualisiert = 0;
  int uebersprungen = 0;
  int vorlagen = 0;
  int einstellungen = 0;
  int preise = 0;
  QStringList profile;
};

Json paket_bauen(Datenbank& db, const std::vector<Quelle>& artikel_liste, const QString& absender = {},
                 bool mit_preisen = false, bool mit_verlauf = false, bool mit_vorlagen = true,
                 bool mit_einstellungen = false);
// Writes compact UTF-8 without byte-order mark. Throws Meldungsfehler with the system's text.
void paket_schreiben(const QString& pfad, const Json& daten);
// Throws Meldungsfehler with the finished German message for unreadable or foreign files.
Json paket_lesen(const QString& pfad);
Paketbericht paket_einspielen(Datenbank& db, const Json& daten, bool aktualisieren = false,
                              bool vorlagen_uebernehmen = true, const std::optional<QString>& profil_ziel = std::nullopt,
                              bool fehlende_profile_anlegen = true, bool einstellungen_uebernehmen = false,
                              bool preise_uebernehmen = true);
QString ergebnis_text(const Paketbericht& bericht);

// The source of the same own number (trimmed, case-insensitive) and shop, the first by id.
std::optional<Quelle> gleicher_shop(Datenbank& db, const QString& nummer, const QString& url);

}  // namespace paket

struct Paketumfang {
  bool mit_vorlagen = true;
  bool mit_preisen = false;
  bool mit_verlauf = false;
  bool mit_einstellungen = false;
};

class PaketExportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PaketExportDialog(int anzahl, QWidget* parent = nullptr, bool sicherung = false);
  Paketumfang umfang() const;

  QCheckBox* chk_artikel = nullptr;
  QCheckBox* chk_vorlagen = nullptr;
  QCheckBox* chk_preise = nullptr;
  QCheckBox* chk_verlauf = nullptr;
  QCheckBox* chk_einstellungen = nullptr;
  QPushButton* btn_ok = nullptr;
};

class PaketImportDialog : public QDialog {
  Q_OBJECT

 public:
  PaketImportDialog(Datenbank* datenbank, paket::Json daten, const QString& pfad, QWidget* parent = nullptr);

  void vorschau_aufbauen();
  void uebernehmen();

  Datenbank* db;
  paket::Json daten;
  QString ergebnis_text;

  QLabel* info = nullptr;
  QCheckBox* chk_ueberschreiben = nullptr;
  QCheckBox* chk_vorlagen = nullptr;
  QCheckBox* chk_preise = nullptr;
  QCheckBox* chk_einstellungen = nullptr;
  QComboBox* profilwahl = nullptr;
  QTableWidget* vorschau = nullptr;
  QLabel* status = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_abbrechen = nullptr;
};

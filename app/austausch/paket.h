#pragma once
// The article package: one JSON file through which sources with their fields, master data, shop
// templates and (for a backup) their prices, history and settings travel between installations.
//
// A backup (prices and history included) carries every column of a source and its fields, the
// own tiers, the selling-price history and the price evidence with its pictures, and taking it
// over writes the history only from the package: last reads keep their own times. The added
// keys are ones older readers pass over; a package without them reads as before.
//
// A package is foreign input. Only an allow-list of harmless settings travels in either
// direction (waits, schedule, look): mail, folders, backups, consent, version and cached
// documents never leave or enter through a package. Addresses are taken only when they are
// absolute http(s) addresses. Selectors are stored as data; page scripts receive them as JSON.
//
// paket.cpp holds building, writing and merging, paket_lesen.cpp the reading with its caps,
// paket_dialog.cpp the two dialogs.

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
// History rows of one source a package carries and takes: the most the history setting keeps.
inline constexpr int VERLAUF_MAX = 100000;
// Caps of reading: a package beyond them is refused before its rows are built.
inline constexpr qint64 DATEI_MAX = 512LL * 1024 * 1024;
inline constexpr qint64 ARTIKEL_MAX = 200000;
inline constexpr qint64 WERTE_MAX = 40'000'000;  // JSON values in all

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
// Throws Meldungsfehler with the finished German message for unreadable or foreign files, and
// for files beyond the caps. Memory stays within a few times the file's size.
Json paket_lesen(const QString& pfad);
Paketbericht paket_einspielen(Datenbank& db, const Json& daten, bool aktualisieren = false,
                              bool vorlagen_uebernehmen = true, const std::optional<QString>& profil_ziel = std::nullopt,
                              bool fehlende_profile_anlegen = true, bool einstellungen_uebernehmen = false,
                              bool preise_uebernehmen = true);
QString ergebnis_text(const Paketbericht& bericht);

// A list of a package entry (its history, its evidence). Reading keeps these two as their JSON
// text, a package built in memory as a list; either way the list, unfolded while it is used.
class Liste {
 public:
  Liste(const Json& eintrag, const char* schluessel);
  const Json& operator*() const;

 private:
  Json _eigen;
  const Json* _liste = nullptr;
};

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

#pragma once
// The settings dialog: every setting of the store's settings table on six tabs, read once
// when it opens and written only on "Speichern", in one transaction (all or nothing). Beside
// the fields it carries the buttons that act at once (einstellungen_aktionen.cpp): provider
// detection, port and security coupling, report preview and test mail, the Windows task,
// backups, evidence, storage care, the data folder, the dictionary and deleting all data.
//
// A stored SMTP password is never shown; a typed one is kept only through the platform's
// protection, bound to server and user.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "speicher.h"

class Datenbank;
class Fensteraktionen;
class MailAuftrag;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;

// One section of a settings page: a two-column grid that numbers its own rows, so no two
// controls ever share a cell. Captions in column 0, controls in column 1.
class Einstellungsblock {
 public:
  explicit Einstellungsblock(const QString& titel = {});

  QWidget* kasten = nullptr;      // a QGroupBox with a title, else a plain frameless widget
  QGridLayout* gitter = nullptr;  // on kasten
  int _zeile = 0;                 // the next free row; an owner placing its own row advances it

  // Caption row: caption left, control (widget or layout) right; a non-empty hint follows.
  Einstellungsblock& feld(const QString& text, QWidget* bedienelement, const QString& hinweis = {});
  Einstellungsblock& feld(const QString& text, QLayout* bedienelement, const QString& hinweis = {});
  // Full-width row for check boxes, buttons and button rows; a non-empty hint follows.
  Einstellungsblock& voll(QWidget* bedienelement, const QString& hinweis = {});
  Einstellungsblock& voll(QLayout* bedienelement, const QString& hinweis = {});
  // Hint row spanning both columns.
  Einstellungsblock& hinweis(const QString& text);
};

namespace einstellungen {

// Tab keys in tab order, compared after case folding.
const QStringList& REITER();

// The tab index a start key opens: a known key its tab, anything else (no key, another key,
// a value that is not text) the first tab.
int reiter_index(const QVariant& start_reiter);

// The page of one tab: the sections stacked at the top of a frameless, resizable scroll area.
QScrollArea* _reiter(const std::vector<Einstellungsblock>& bloecke);

}  // namespace einstellungen

class EinstellungenDialog : public QDialog {
  Q_OBJECT

 public:
  // `eltern` is the main window (optional: the buttons that reach it do nothing without it);
  // `start_reiter` an optional tab key (see einstellungen::reiter_index).
  EinstellungenDialog(Datenbank& datenbank, QWidget* eltern = nullptr, const QVariant& start_reiter = {});
  ~EinstellungenDialog() override;

  Datenbank& db;
  QTabWidget* reiter = nullptr;
  QPushButton* btn_speichern = nullptr;
  QPushButton* btn_abbrechen = nullptr;

  // ---- Abfrage ----
  QSpinBox* warte_ms = nullptr;
  QSpinBox* nachfassen_ms = nullptr;
  QSpinBox* timeout_s = nullptr;
  QSpinBox* pause_ms = nullptr;
  QCheckBox* bilder_laden = nullptr;
  QCheckBox* pruefung_aktiv = nullptr;
  QSpinBox* pruefschwelle = nullptr;

  // ---- Automatik ----
  QLabel* automatik_stand = nullptr;  // "Zeitplan: …   ·   E-Mail-Bericht: …"
  QCheckBox* zeitplan_aktiv = nullptr;
  QComboBox* zeitplan_modus = nullptr;
  QLabel* zeitplan_stunden_label = nullptr;
  QSpinBox* zeitplan_stunden = nullptr;
  QLabel* zeitplan_uhrzeit_label = nullptr;
  QTimeEdit* zeitplan_uhrzeit = nullptr;
  QLabel* zeitplan_hinweis = nullptr;  // the rhythm hint
  QCheckBox* in_ablage_minimieren = nullptr;
  QCheckBox* mit_windows_starten = nullptr;
  bool _autostart_vorher = false;  // the autostart entry as found when the dialog opened
  QPushButton* btn_aufgabe_einrichten = nullptr;
  QPushButton* btn_aufgabe_entfernen = nullptr;
  QCheckBox* mail_aktiv = nullptr;
  QComboBox* mail_intervall = nullptr;
  QDoubleSpinBox* mail_schwelle = nullptr;
  QCheckBox* mail_nur_wichtige = nullptr;
  QLineEdit* mail_empfaenger = nullptr;
  QLineEdit* mail_server = nullptr;
  QSpinBox* mail_port = nullptr;
  QComboBox* mail_sicherheit = nullptr;
  QLineEdit* mail_benutzer = nullptr;
  QLineEdit* mail_absender = nullptr;
  QPushButton* btn_mail_erkennen = nullptr;
  QLineEdit* mail_passwort = nullptr;
  QLabel* mail_kennwort_hilfe = nullptr;
  QPushButton* btn_mail_hilfe = nullptr;
  QPushButton* btn_mail_test = nullptr;
  QPushButton* btn_mail_vorschau = nullptr;

  // ---- Export ----
  QLabel* export_stand = nullptr;  // "Export: …   ·   Sicherung: …   ·   Preisnachweise: …"
  QCheckBox* auto_export = nullptr;
  QLineEdit* auto_export_ordner = nullptr;
  QPushButton* btn_auto_ordner = nullptr;
  QComboBox* auto_export_format = nullptr;
  QSpinBox* verlauf_max = nullptr;
  QComboBox* csv_trenner = nullptr;

  // ---- Sicherung ----
  QCheckBox* sicherung_aktiv = nullptr;
  QComboBox* sicherung_intervall = nullptr;
  QLineEdit* sicherung_ordner = nullptr;
  QPushButton* btn_sicherungsordner = nullptr;
  QSpinBox* sicherung_max = nullptr;
  QLabel* sicherung_stand = nullptr;     // last-backup line
  QLabel* sicherung_speicher = nullptr;  // backup size line
  QPushButton* btn_sicherung_jetzt = nullptr;
  QPushButton* btn_sicherung_wiederherstellen = nullptr;
  QPushButton* btn_sicherungsordner_oeffnen = nullptr;
  QComboBox* preisbeleg_modus = nullptr;
  QDoubleSpinBox* preisbeleg_schwelle = nullptr;
  QSpinBox* preisbeleg_max = nullptr;
  QSpinBox* preisbeleg_speicher_mb = nullptr;
  QLabel* preisbeleg_stand = nullptr;  // evidence line
  QPushButton* btn_preisbelege_loeschen = nullptr;
  QLabel* speicher_stand = nullptr;  // storage lines
  QPushButton* btn_speicher_neu = nullptr;
  QPushButton* btn_speicher_opt = nullptr;
  QCheckBox* speicher_auto = nullptr;
  QPushButton* btn_datenordner = nullptr;
  QPushButton* btn_woerterbuch = nullptr;
  QLabel* woerterbuch_stand = nullptr;
  QPushButton* btn_alles_loeschen = nullptr;

  // ---- Aktualisierung ----
  QPushButton* btn_update_einstellungen = nullptr;  // "Nach Updates suchen"
  QLabel* update_sicherung_stand = nullptr;
  QPushButton* btn_update_sicherung = nullptr;

  // ---- Erweitert ----
  QCheckBox* schrittleiste = nullptr;
  QCheckBox* hilfe_knoepfe = nullptr;
  QComboBox* markt_land = nullptr;
  QComboBox* markt_bereich = nullptr;
  QComboBox* sprache = nullptr;
  QComboBox* user_agent_wahl = nullptr;  // presets, last "Eigene Kennung eintragen …"
  QLineEdit* user_agent = nullptr;

  // ---- state ----
  bool _mail_passwort_vorhanden = false;  // a non-empty password was stored when the dialog opened
  bool _mail_kopplung_aktiv = false;      // guard of the port and security coupling
  QString _mail_hilfe_url;                // help page of the detected provider
  qint64 _sicherung_einzelgroesse = 0;    // byte size of one backup
  MailAuftrag* _testmail_auftrag = nullptr;  // the running test mail, null when none runs
  QString _sprache_vorher;                // `sprache` as stored when the dialog opened

  // The Save handler: checks, stores the typed password, writes every key in one
  // transaction, applies the browser settings, then accepts. Stays open on any failure.
  void speichern();

  // ---- fields and lines (einstellungen.cpp) ----
  void _kennung_gewechselt();
  void _kurzstatus_aktualisieren();
  void _zeitfelder_zeigen();
  void _sicherung_speicher_anzeigen();
  void _auto_ordner_waehlen();
  void _sicherungsordner_waehlen();

  // ---- actions that act at once (einstellungen_aktionen.cpp) ----
  void _mail_automatisch_erkennen(bool ausdruecklich);
  void _mail_adresse_geaendert();
  QString _mail_adresse() const;
  void _mail_sicherheit_gewechselt();
  void _mail_port_gewechselt(int port);
  void _mail_hilfe_aktualisieren();
  void _mail_hilfe_oeffnen();
  void mail_vorschau();
  void testmail_senden();
  void _testmail_fertig(bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt);
  void aufgabe_einrichten();
  void aufgabe_entfernen();
  void _nach_updates_suchen();
  // The parent when it offers the window's actions (the main window does), else null: the
  // backup, restore and update buttons reach its methods through it and do nothing without it.
  Fensteraktionen* _hauptfenster() const;
  // Calls a method of the main window by name; an invalid QVariant when the parent or the
  // method is missing.
  QVariant _hauptfenster_aufrufen(const char* methodenname, const QVariantList& argumente = {});
  void sicherung_jetzt();
  void sicherung_wiederherstellen();
  void sicherungsordner_oeffnen();
  void update_sicherung_wiederherstellen();
  void preisbelege_loeschen();
  Speicherstand speicher_aktualisieren();
  void speicher_optimieren();
  void ordner_oeffnen();
  void woerterbuch_pflegen();
  void alles_loeschen();

 private:
  void _aufbauen(const QVariant& start_reiter);
  QWidget* _reiter_abfrage();
  QWidget* _reiter_automatik();
  QWidget* _reiter_export();
  QWidget* _reiter_sicherung();
  QWidget* _reiter_aktualisierung();
  QWidget* _reiter_erweitert();
  void _felder_fuellen();
  void _verbinden();
  // Every key with its value as the fields hold them, in writing order.
  std::vector<std::pair<QString, QString>> _werte() const;
};

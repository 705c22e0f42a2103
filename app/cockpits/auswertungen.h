#pragma once
// The dashboard "Preis-Monitoring": a non-modal top-level window that shows what the store
// has gathered as tiles in an adaptive grid. Two presets, each with its own tile choice from
// a fixed catalogue; a filter bar of five filters; an alert band; one card per tile. The
// window only reads the store; it writes its three settings dash_preset3, dash_filter3 and
// dash_kacheln_v4_<preset>.
//
// The grid's arithmetic, the reading rules of the settings and the figures are free functions
// of the module, so they can be checked without a window.

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "benachrichtigungen.h"
#include "dateischreiber.h"
#include "db.h"
#include "diagramme.h"
#include "theme.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QImage;
class QLabel;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QTableWidget;

namespace auswertungen {

// ---- filter ----

// The filter the figures use; every key is present once the bar has been read.
struct Filter {
  QString zeitraum = QStringLiteral("30");  // "7", "30", "90" or "365"
  QString bereich;                          // "" for all
  QString shop;                             // a retailer domain, "" for all
  QString profil;                           // a browser profile name, "" for all
  double schwelle = 0.0;                    // minimum absolute price change in percent
  bool operator==(const Filter&) const = default;
};

// Days of a period key; any other key counts as 30.
int tage(const QString& zeitraum);

// The stored form of dash_filter3: keys zeitraum, bereich, shop, profil, schwelle; separators
// ", " and ": "; non-ASCII as \u escapes; schwelle a number with a fraction.
QString filter_json(const Filter& filter);
// The saved filter as an object; empty or unreadable text, or JSON that is no object, gives
// the empty object.
nlohmann::ordered_json filter_lesen(const QString& text);

// ---- the records of one build ----

struct Daten {
  Marktpositionsergebnis mp;
  std::vector<Preisereignis> ev;  // period and threshold only
  Zuverlaessigkeitsergebnis health;
};

// The three evaluations for a filter, up to `jetzt`.
Daten daten(Datenbank& db, const Filter& filter, const QDateTime& jetzt);

// ---- catalogue, presets, saved choice ----

struct Preset {
  QString schluessel;
  QString titel;  // translated
  QStringList standard;
};
// In button order.
std::vector<Preset> presets();
// The preset of the key, or the first one (ueberblick) for an empty or unknown key.
QString preset_schluessel(const QString& gespeichert);

// The successor of a retired tile id; any other id unchanged.
QString nachfolger(const QString& kachel);
// The reading rule of dash_kacheln_v4_<preset>: retired ids replaced, repeats dropped (first
// stays), unknown ids dropped; nothing left (or no readable list) gives `standard`.
QStringList auswahl_lesen(const QString& text, const QStringList& katalog_ids, const QStringList& standard);
// The stored form of a tile choice: a JSON array of ids.
QString auswahl_json(const QStringList& auswahl);

// ---- grid ----

inline constexpr int RASTER_SPALTEN = 12;
inline constexpr int RASTER_ZEILEN = 60;

// Columns for a viewport width: 12 from 1080 px, 6 from 650 px, else 2.
int spaltenzahl(int breite);
// Row group of a tile category: 0 kennzahl, 1 erfassung, 2 position and diagramm, 3 tabelle.
int zeilengruppe(const QString& kategorie);
// Tiles per row of a group at 12, 6 or 2 columns.
int je_zeile(int gruppe, int spalten);
// Minimum height of a row of the group.
int grundhoehe(int gruppe);
// The heading above a group's rows, translated; "" for the number tiles.
QString ueberschrift(int gruppe);

// The columns each tile of one row spans, left to right: every tile but the last
// max(1, round(R × w / W)) with halves to even, taking its columns and weight off R and W;
// the last gets the rest.
std::vector<int> spannen(const std::vector<int>& gewichte, int spalten);

struct Rastereintrag {
  QString id;
  QString kategorie;
  int gewicht = 1;
};

// One thing placed in the grid: the alert band or a heading across all columns, or a tile.
struct Platz {
  enum class Art { band, ueberschrift, kachel };
  Art art = Art::kachel;
  int zeile = 0;
  int gruppe = 0;
  QString id;      // tiles only
  int spalte = 0;  // first column
  int spanne = 0;  // columns
};

struct Rasterplan {
  std::vector<Platz> plaetze;
  std::vector<std::vector<int>> zeilen_der_kacheln;  // per tile row: indices into plaetze
  std::vector<int> kachelzeilen;                     // the grid row of each tile row
  int stretch_zeile = 0;                             // the empty row after the last tile row
};

// The layout of a choice: sorted stably by row group, cut into rows (a new row at a change of
// group or when the row is full), the band before the first row that is no number row, a
// heading at each change to a group other than 0.
Rasterplan plan(const std::vector<Rastereintrag>& auswahl, int spalten, bool mit_band);

// ---- figures ----

// "Großhandel" for a domain of the shipped catalogue marked wholesale, else "Einzelhandel";
// translated.
QString kanal(const QString& domain);
// "OK" from 95, "Verzögert" from 75, else "Fehler"; translated.
QString statuswort(double quote);

// "vor {n} Min.", "vor {n} Std.", "vor {n} Tagen" for an ISO time before `jetzt` (a later
// time counts as now); "—" for a text that is no ISO time.
QString relativ(const QString& zeittext, const QDateTime& jetzt);

// Per channel (day, mean index), channels in name order; days without a price are absent.
using Preisindex = std::vector<diagramme::Indexreihe>;
Preisindex preisindex(Datenbank& db, const Filter& filter, const QDateTime& jetzt);

struct Tagesaenderung {
  QString label;  // "dd.MM."
  int anzahl = 0;
  std::optional<double> mittel;  // mean absolute change, none without events
};
// One point per day from `heute` − min(days, 120) up to `heute`.
std::vector<Tagesaenderung> veraenderungsreihe(const std::vector<Preisereignis>& ereignisse,
                                               const QString& zeitraum, const QDate& heute);

// Conspicuous articles: own numbers (case-folded) at least 20 % off the market median, and
// those (or source ids) with a price change of at least 20 %.
struct Auffaellige {
  int markt = 0;
  int preis = 0;
  int gesamt = 0;  // size of the union
};
Auffaellige auffaellige(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse);

// Share of active sources in the filter with an attempt in the period, 0 without sources.
double abdeckung(const Zuverlaessigkeitsergebnis& health);

// Market details at least 20 % off the median (a missing percentage counts as 0).
int kritische(const Marktpositionsergebnis& mp);

// "1.234,5 %"-like texts: one decimal with a decimal comma and " %".
QString prozent_de(double wert);

}  // namespace auswertungen

class AuswertungenFenster : public QDialog {
  Q_OBJECT

 public:
  using Oeffnen = std::function<void(const QString& kennung)>;
  using Einstellungen = std::function<void(const std::optional<QString>& start_reiter)>;

  // No Qt parent: `hauptfenster` is kept only to be named in calls; `einstellungen` is the
  // main window's settings entry, empty when it offers none.
  AuswertungenFenster(Datenbank& db, bool dunkel = false, QWidget* hauptfenster = nullptr, Oeffnen oeffnen = {},
                      Einstellungen einstellungen = {});
  ~AuswertungenFenster() override;

  // Builds the grid anew with fresh data, the current preset and the current filter.
  void neu_laden();

  struct Kachel {
    QString id;
    QString titel;  // translated
    QString kategorie;
    int gewicht = 1;
    int min_hoehe = 0;
    QWidget* (AuswertungenFenster::*bauer)() = nullptr;
  };
  // Catalogue order, titles translated at each call.
  static std::vector<Kachel> _katalog();
  static std::vector<auswertungen::Preset> _presets();

  QStringList _auswahl_lesen();
  void _auswahl_speichern(const QStringList& liste);
  QString _kachel_info(const QString& kid);
  QString _filter_text() const;
  // The filter as the five combo boxes show it.
  auswertungen::Filter _filter_aus_leiste() const;
  int _spaltenzahl() const;
  void _neu_aufbauen();
  void _preset_setzen(const QString& schluessel);
  void _filter_zuruecksetzen();
  void _kacheln_waehlen();
  void _artikel_aufrufen(const QString& kennung);
  QWidget* _alertband();
  std::pair<QFrame*, int> _karte(const QString& titel, const QString& cat, int minh,
                                 QWidget* (AuswertungenFenster::*bauer)(), const QString& kid);
  // A compact table, or the hint `leer` (default "Keine Daten im Zeitraum.") without rows.
  QWidget* _tab_widget(const QStringList& spalten, const QList<QStringList>& zeilen, int rechts_ab = 3,
                       const QString& leer = {}, std::optional<int> stretch_spalte = std::nullopt);

  auswertungen::Preisindex _preisindex_reihen();
  std::vector<auswertungen::Tagesaenderung> _veraenderungsreihe();

  // ---- the slide report (auswertungen_pdf.cpp) ----
  // Report colours, the same whatever the window's theme.
  struct PdfFarben {
    QString text, leise, linie, akzent, gut, fehler, warn;
  };
  static const PdfFarben _PDF;
  // The whole report as PDF bytes; nothing when it could not be painted.
  std::optional<QByteArray> _pdf_erzeugen();
  // Writes the report through the file writer: the old file stays on any failure.
  dateischreiber::Ergebnis _pdf_schreiben(const QString& pfad);
  // A painted chart drawn complete into a w × h image on white.
  static QImage _chart_bild(QWidget* widget, int w, int h);
  QString _dateibasis() const;
  void _als_pdf();
  void _per_mail();

  // tile builders
  QWidget* _b_artikel();
  QWidget* _b_quellen();
  QWidget* _b_abdeckung();
  QWidget* _b_letzter();
  QWidget* _b_bewegungen_kpi();
  QWidget* _b_auffaellig();
  QWidget* _b_datenqualitaet();
  QWidget* _b_quellenstatus();
  QWidget* _b_position();
  QWidget* _b_bereiche();
  QWidget* _b_top();
  QWidget* _b_preisindex();
  QWidget* _b_verlauf();
  QWidget* _b_todo();

  Datenbank& db;
  const bool dunkel;
  const Farben& farben;
  QWidget* _hauptfenster = nullptr;
  Oeffnen _oeffnen;
  Einstellungen _einstellungen;
  QString _preset;
  auswertungen::Filter _filter;
  Marktpositionsergebnis _mp;
  std::vector<Preisereignis> _ev;
  Zuverlaessigkeitsergebnis _health;
  int _letzte_spalten = 0;
  int _aufbauten = 0;  // grid builds so far

  std::map<QString, QPushButton*> _preset_knoepfe;
  QComboBox* f_zeit = nullptr;
  QComboBox* f_bereich = nullptr;
  QComboBox* f_shop = nullptr;
  QComboBox* f_profil = nullptr;
  QComboBox* f_schwelle = nullptr;
  QPushButton* btn_kacheln = nullptr;
  QPushButton* btn_pdf = nullptr;
  QPushButton* btn_mail = nullptr;
  QPushButton* btn_alarm = nullptr;
  QPushButton* btn_zuruecksetzen = nullptr;
  QScrollArea* roll = nullptr;
  QWidget* inhalt = nullptr;
  QGridLayout* raster = nullptr;

 protected:
  void resizeEvent(QResizeEvent* ereignis) override;

 private:
  void _bauen();
  QComboBox* _filterfeld(Flussbereich* zeile, const QString& name);
  void _filter_fuellen(const nlohmann::ordered_json& gespeichert);
  static void _combo_setzen(QComboBox* combo, const QString& wert);
  void _filter_geaendert();
  void _filter_anwenden();
  void _leeren();
  void _evtl_spalten_neu();
  bool _store_offen() const;
  // Runs a slot's work behind the boundary: a failure shows its message over the window.
  void _sicher(const std::function<void()>& tun);
};

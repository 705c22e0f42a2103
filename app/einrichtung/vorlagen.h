#pragma once
// The template manager "Händler-Vorlagen": per shop the named variants, where each comes from
// and what it reads, the shop's open sources and those using the chosen variant. It renames,
// creates, deletes and merges variants, copies one onto the shop's sources without checking,
// and drives the checking and the discovery template run. It writes the store itself and
// reports back through geaendert and artikel_oeffnen_id.
//
// The bodies live in two files:
//   vorlagen.cpp                window, panes, loading, the commands on variants
//   vorlagen_laufsteuerung.cpp  the two runs: start, live progress, run end, abort and locking

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "db.h"

class QCloseEvent;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTabWidget;
class Vorlagenlauf;
struct Artikelbefund;
struct Laufbilanz;

Q_DECLARE_METATYPE(Variante)

namespace vorlagen {

// Item data: the domain on the first cell of a shop row, the whole Variante on a variant
// entry, the source id on an entry of either source list.
inline constexpr int ROLLE_DOMAIN = Qt::UserRole;
inline constexpr int ROLLE_VARIANTE = Qt::UserRole;
inline constexpr int ROLLE_ARTIKEL = Qt::UserRole;

// Column places of the shop table.
inline constexpr int SPALTE_SHOP = 0;
inline constexpr int SPALTE_ARTIKEL = 1;
inline constexpr int SPALTE_ZU_PRUEFEN = 2;

// Tab places of the two source lists.
inline constexpr int REITER_OFFEN = 0;
inline constexpr int REITER_MIT_VORLAGE = 1;

// In the status lines of a run and the boxes at its end.
inline constexpr int LISTE_OHNE_PREIS = 20;
inline constexpr int LISTE_OHNE_TREFFER = 15;

// Shop table column titles and their tooltips (through t()).
const QStringList& SPALTEN();
const QStringList& SPALTEN_ERKLAERUNG();
// The text of a variant kind; another kind comes back unchanged.
QString ART_TEXT(const QString& art);

// "—" for an empty value; an ISO time as "05.03.2026  14:07"; anything else unchanged.
QString _zeitpunkt(const QString& roh);

// A variant list entry: "{name}   ·   {n} Felder" and "   ·   {k} Artikel" when used.
QString variantentext(const Variante& variante);

// The origin lines of a variant as rich text, every datum escaped.
QString herkunftstext(const Variante& variante);

// The summary of a finished run for the status panel.
QString bilanztext(const Laufbilanz& bilanz);

}  // namespace vorlagen

// Makes a label for a text and a style role (see picker::beschriftung).
using Vorlagenbeschriftung = std::function<QLabel*(const QString& text, const QString& rolle)>;

class VorlagenDialog : public QDialog {
  Q_OBJECT

 public:
  // The live counters of a run.
  struct Lauflive {
    int gesamt = 0, geprueft = 0, zugeordnet = 0, automatisch = 0, ohne_preis = 0, vorgemerkt = 0, ohne = 0;
    std::map<QString, int> je_variante;
  };

  // Without a label factory the dialog makes word-wrapping plain-text labels of its own.
  explicit VorlagenDialog(Datenbank* datenbank, QWidget* parent = nullptr, Vorlagenbeschriftung beschriftung = {});
  ~VorlagenDialog() override;

  // Selects and shows the shop's row; false when the shop is not listed.
  bool shop_waehlen(const QString& domain);
  void tabelle_laden();

  // ---- commands (vorlagen.cpp) ----
  void umbenennen();
  void aus_artikel_holen();
  void loeschen();
  // `automatisch`: offered after a discovery run, silent when there is nothing to merge.
  void aehnliche_zusammenfuehren(bool automatisch = false);
  void schnell_uebertragen();
  void artikel_oeffnen();

  // ---- the runs (vorlagen_laufsteuerung.cpp) ----
  void pruefend_uebertragen();
  void automatisch_erkennen();
  // Aborts a running run; its end runs through _lauf_fertig.
  void lauf_abbrechen();
  void _lauf_fortschritt(int erledigt, int gesamt, const QString& text);
  void _lauf_artikel_fertig(const Artikelbefund& ergebnis);
  void _lauf_fertig(const Laufbilanz& zusammenfassung);
  void _sperren(bool laeuft);

  // Every way of closing (the close button, the open button, Escape, the window's close
  // button) aborts a running run first, so no run outlives its window.
  void done(int ergebnis) override;

  // The shop and variant shown now; empty or none without.
  QString gewaehlte_domain() const;
  std::optional<Variante> gewaehlte_variante() const;

  Datenbank* db;
  bool geaendert = false;
  Vorlagenlauf* lauf = nullptr;  // the running run, a child of this window
  QString _lauf_modus;  // "pruefend", "automatisch" or empty
  std::optional<qint64> artikel_oeffnen_id;
  std::optional<Lauflive> _lauf_live;

  QLabel* ueberschrift_varianten = nullptr;
  QTableWidget* shoptabelle = nullptr;
  QListWidget* variantenliste = nullptr;
  QLabel* herkunft = nullptr;
  QTableWidget* feldtabelle = nullptr;
  QTabWidget* reiter = nullptr;
  QListWidget* offen_liste = nullptr;
  QListWidget* zugeordnet_liste = nullptr;
  QPushButton* btn_aus_artikel = nullptr;
  QPushButton* btn_umbenennen = nullptr;
  QPushButton* btn_bereinigen = nullptr;
  QPushButton* btn_loeschen = nullptr;
  QPushButton* btn_oeffnen = nullptr;
  QPushButton* btn_erkennen = nullptr;
  QPushButton* btn_pruefend = nullptr;
  QPushButton* btn_kopieren = nullptr;
  QPushButton* btn_abbrechen = nullptr;
  QPushButton* btn_schliessen = nullptr;
  QPushButton* btn_tour = nullptr;
  QProgressBar* balken = nullptr;
  QLabel* status = nullptr;
  QSplitter* teiler = nullptr;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;

 private:
  void _aufbauen();
  void _verbinden();
  void _shop_gewechselt();
  void _vorlage_gewechselt();
  void _artikellisten_laden(const std::optional<Variante>& variante);
  void _artikellisten_artikel_aktualisieren(qint64 artikel_id);
  void _varianten_auffrischen(const QString& gelernt);
  void _offen_zelle_auffrischen();
  void _oeffnen_knopf_auffrischen();
  void _status(const QString& text);
  QListWidget* _sichtbare_liste() const;
  std::optional<qint64> _gewaehlte_quelle() const;
  void _lauf_starten(std::vector<Quelle> ziele, std::vector<Variante> varianten, bool entdecken,
                     const QString& modus, int pause_ms);
  // Drops the run without its end: no signal of it reaches this window any more.
  void _lauf_loesen();

  Vorlagenbeschriftung _beschriftung;
  bool _erstes_ergebnis = false;  // an article result of the current run has arrived
};

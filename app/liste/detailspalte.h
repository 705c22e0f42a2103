#pragma once
// The details pane of the article list's selection: the master card with image and promotion
// line, the tabs with the captured fields, the sources and the price history, the evidence
// button, and the plausibility panel under the list. The window creates it, places its
// widgets and hands it what only the window knows (the meant rows, its boundary, the step
// bar's counts) as callbacks; the pane keeps its own state.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db.h"
#include "fenster.h"
#include "theme.h"

struct Pruefvorrat;
class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QListWidget;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class Verlaufsdiagramm;

class Detailspalte : public QObject {
  Q_OBJECT

 public:
  // What only the window can do or knows.
  struct Anbindung {
    std::function<bool()> datenbank_offen;
    // The window's boundary for slots: catches, rolls back and reports.
    std::function<bool(const std::function<void()>&)> abfangen;
    // The source ids of the meant rows, the group meant (its key and ids) and the count of
    // meant (articles, sources).
    std::function<std::vector<qint64>()> markierte_ids;
    std::function<std::optional<std::pair<QString, std::vector<qint64>>>()> gewaehlte_gruppe;
    std::function<std::pair<int, int>()> markierung_zaehlen;
    // The list view shown ("gruppe" or "einzeln").
    std::function<QString()> ansicht;
    // Refreshes the ribbon, and the sources tab's search button for `markiert` sources.
    std::function<void()> band_zustand;
    std::function<void(std::size_t markiert)> suchknopf_setzen;
    std::function<QString()> heim_waehrung;
    std::function<int(QDialog&)> dialog_ausfuehren;
    // The sources without a price location, as the step bar counts them.
    std::function<qint64(const std::vector<Quelle>* alle_quellen)> ohne_preisstelle;
  };

  // One finding of the plausibility panel; the severity ("fehler", "warnung", "gut") is also
  // the palette key of its colour, the time a time of day "HH:MM" or empty.
  struct Befund {
    QString schwere, titel, text, zeit;
    bool operator==(const Befund&) const = default;
  };
  // A promotion: struck-through price, current price, discount in percent.
  struct Aktionsinfo {
    double original = 0.0;
    double jetzt = 0.0;
    double prozent = 0.0;
  };

  // The store (as the window holds it: it may be replaced), the palette and the list outlive
  // the pane; `fenster` is its parent and that of its popups and dialogs.
  Detailspalte(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben, QTableWidget* tabelle,
               QWidget* fenster, Anbindung anbindung);

  // The widgets, built once: the pane itself (a scroll area), with `suchknopf` above the
  // sources table; the plausibility panel and the button that opens it.
  QScrollArea* bauen(QPushButton* suchknopf);
  QWidget* pruefbereich_bauen();
  QPushButton* plausiknopf_bauen();
  // The card frames of the pane.
  static std::pair<QFrame*, QVBoxLayout*> _karte(const QString& titel);
  static std::pair<QHBoxLayout*, QLabel*> _angabe(const QString& name, const QString& wert = {});

  void detail_anzeigen();
  // Null as `artikel` gives the empty card; `stamm` may be null.
  void _stammkarte_fuellen(const Quelle* artikel, const Stammdaten* stamm);
  // The card for several meant articles: their number and that of their sources, no one
  // article's master data.
  void _stammkarte_mehrere(int artikel, int quellen);
  std::optional<Aktionsinfo> _aktionsinfo(const Quelle& artikel);
  void _aktion_anzeigen(const Quelle& artikel);
  // (image address, shop name); both empty when no source offers an image.
  std::pair<QString, QString> _bildquelle(const Quelle& artikel);
  void _bild_zeigen(const QString& adresse, const QString& herkunft);
  void _bild_nachladen(const QString& adresse);
  void _bild_setzen(const QString& pfad);
  void _bild_klick(QMouseEvent* ereignis);
  void _quellen_anzeigen(const std::vector<qint64>& artikel_ids);
  // Fits the sources table's columns into its width, so that it never scrolls sideways: the
  // retailer column stretches, price and state take their content width while there is room
  // and give way down to a floor (their texts elided) when there is not. Runs after every fill
  // and whenever the table's width changes.
  void _quellenspalten_einpassen();
  // Likewise the field table: the values' column always in view.
  void _feldspalten_einpassen();
  void _detail_leerzustand();
  void _preisbeleg_knopf_aktualisieren(const std::vector<qint64>& artikel_ids);
  void preisbelege_zeigen();
  void _verlauf_zeichnen(const Quelle& artikel, bool nur_quelle);
  // `alle_quellen`: all sources of the store as a list load has just read them, else nothing
  // (the panel reads them itself when it needs them).
  void pruefungen_anzeigen(const std::vector<Quelle>* alle_quellen = nullptr);
  std::vector<Befund> _befunde(const std::vector<Quelle>* alle_quellen = nullptr);
  static QString _uhrzeit(const QString& zeitpunkt);
  QHBoxLayout* _befundzeile(const QString& schwere, const QString& titel, const QString& text,
                            const QString& zeitpunkt);
  static void _layout_leeren(QLayout* layout);
  void _plausi_knopf_setzen();
  void _plausi_umschalten(bool an);

  // The widgets.
  QScrollArea* detailspalte = nullptr;
  QLabel* artikelbild = nullptr;
  QLabel* artikeltitel = nullptr;
  QLabel* artikelshop = nullptr;
  std::map<QString, std::pair<QHBoxLayout*, QLabel*>> stammangaben;  // key → row and value label
  QLabel* aktionszeile = nullptr;
  QTabWidget* detail_reiter = nullptr;
  QTableWidget* quellentabelle = nullptr;
  QLabel* felder_leer = nullptr;
  QTableWidget* feldtabelle = nullptr;
  QComboBox* zeitraumwahl = nullptr;
  QPushButton* btn_preisbelege = nullptr;
  Verlaufsdiagramm* diagramm = nullptr;
  QLabel* spannenanzeige = nullptr;
  QLabel* verlauf_leer = nullptr;
  QListWidget* verlauf_liste = nullptr;
  QFrame* pruefkarte = nullptr;
  QVBoxLayout* pruefliste = nullptr;
  QScrollArea* pruef_rolle = nullptr;
  QPushButton* btn_plausi = nullptr;

  // The image: the file shown, the enlarged popup, the address whose loading is pending.
  QString _bild_pfad;
  QPointer<QWidget> _bildfenster;
  QString _bild_gewuenscht;
  int _plausi_warnungen = 0;
  // What the findings are made of, kept while the store stays as it is (the texts and the
  // time-dependent part are worked out on every call).
  std::shared_ptr<Pruefvorrat> _pruefvorrat;

 private:
  // `tun` as a slot behind the window's boundary.
  template <typename F>
  auto _sicher(F tun) {
    return fenster::hinter([this](const std::function<void()>& arbeit) { return _anbindung.abfangen(arbeit); },
                           std::move(tun));
  }

  const std::unique_ptr<Datenbank>& db;
  const Farben& farben;
  QTableWidget* tabelle;
  QWidget* _fenster;
  Anbindung _anbindung;
};

#pragma once
// The reliability cockpit: a modal window over the stored query history that shows how
// reliably each retailer is read (key figures, bars per retailer, a daily trend, the most
// frequent error reasons) and, for the retailer selected in its table, suggests one of three
// repair paths. Picking one closes the window and hands the path and the domain back to the
// caller through `reparatur`. The window only reads the store.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "db.h"
#include "theme.h"

class QComboBox;
class QLabel;
class QPaintEvent;
class QPushButton;
class QTableWidget;

namespace zuverlaessigkeit {

// The repair paths, in button order.
inline constexpr const char16_t* ANMELDUNG = u"anmeldung";
inline constexpr const char16_t* PREISSTELLE = u"preisstelle";
inline constexpr const char16_t* SUCHE = u"suche";

// Bars drawn at most, reasons listed at most.
inline constexpr int MAX_BALKEN = 10;
inline constexpr int MAX_GRUENDE = 12;

struct Vorschlag {
  QString aktion;  // "" when nothing needs repairing
  QString label;   // translated
};

// The repair a retailer's record suggests: its main error reason decides between the search
// set-up and the login, any other trouble points at the price spot.
Vorschlag reparatur_fuer(const Shopzuverlaessigkeit& shop);

// "—" for an empty value, an ISO date-time as "dd.MM.yyyy hh:mm", any other text unchanged.
QString zeit_text(const QString& wert);

// A rate with one decimal, a point and " %": "97.5 %".
QString quote_text(double quote);

// The palette colour of a rate: gut from 95, warnung from 80, else fehler.
QString quote_farbe(double quote, const Farben& farben);

// A domain as the bar chart labels it: longer than 19 characters cut to 17 and "…".
QString domain_kurz(const QString& domain);

// Bars per retailer: successful, conspicuous and failed attempts stacked on a track.
class Balkendiagramm : public QWidget {
  Q_OBJECT

 public:
  explicit Balkendiagramm(const Farben& farben, QWidget* parent = nullptr);
  // Keeps the first MAX_BALKEN entries and repaints.
  void setzen(const std::vector<Shopzuverlaessigkeit>& neu);

  const Farben& farben;
  std::vector<Shopzuverlaessigkeit> daten;

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
};

// The success rate day by day; points spaced by their order, not by date.
class Trenddiagramm : public QWidget {
  Q_OBJECT

 public:
  explicit Trenddiagramm(const Farben& farben, QWidget* parent = nullptr);
  void setzen(const std::vector<Zuverlaessigkeitstag>& neu);

  const Farben& farben;
  std::vector<Zuverlaessigkeitstag> daten;

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
};

}  // namespace zuverlaessigkeit

class ZuverlaessigkeitsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ZuverlaessigkeitsDialog(Datenbank& db, bool dunkel = false, QWidget* parent = nullptr);

  // Refreshes the figures, charts and tables for the filters shown.
  void _aktualisieren();
  // Enables and marks the repair buttons for the selected retailer.
  void _reparatur_aktualisieren();
  // Hands the path back for the selected retailer and accepts; without one nothing happens.
  void _reparatur_starten(const QString& aktion);
  // The record of the table's current row, or none.
  const Shopzuverlaessigkeit* _gewaehlter_shop() const;

  Datenbank& db;
  const Farben& farben;
  // (action, retailer domain) once the user picked a repair.
  std::optional<std::pair<QString, QString>> reparatur;
  std::vector<Shopzuverlaessigkeit> _shopdaten;

  QComboBox* zeitraum = nullptr;
  QComboBox* bereich = nullptr;
  QComboBox* shop = nullptr;
  QComboBox* profil = nullptr;
  QPushButton* btn_aktualisieren = nullptr;
  // Value labels under quote, gesamt, auffaellig, fehler, ohne.
  std::map<QString, QLabel*> kennzahlen;
  zuverlaessigkeit::Balkendiagramm* balken = nullptr;
  zuverlaessigkeit::Trenddiagramm* trend = nullptr;
  QTableWidget* shoptabelle = nullptr;
  QTableWidget* fehlerliste = nullptr;
  QLabel* reparatur_hinweis = nullptr;
  std::map<QString, QPushButton*> reparatur_knoepfe;

 private:
  void _bauen();
  void _filter_fuellen();
  void _shops_fuellen(const std::vector<Shopzuverlaessigkeit>& shops);
  void _gruende_fuellen(const std::vector<Fehlergrund>& gruende);
  void _sicher(const std::function<void()>& tun);
};

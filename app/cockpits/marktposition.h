#pragma once
// The market-position cockpit: a modal window that shows where the own selling prices stand
// against the market median of the current retailer prices, as six key figures, a painted
// chart of the mean deviation per area and a table of the comparable articles. It only reads
// the store.
//
// The texts and the chart's geometry are free functions of the module, so they can be checked
// without painting.

#include <QDialog>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "db.h"
#include "theme.h"

class QComboBox;
class QFontMetricsF;
class QLabel;
class QPushButton;
class QTableWidget;

namespace marktposition {

// ---- texts ----

// "—" without a value, else sign, one decimal with a point and " %" (3.44 → "+3.4 %").
// Halves round to the even neighbour; a value that rounds to zero is "+0.0 %".
QString prozent(std::optional<double> wert);
// The chart's short form: sign, one decimal and "%" directly after it ("+4.2%").
QString prozent_kurz(std::optional<double> wert);
// "—" without a value, else the German amount and " €".
QString geld(std::optional<double> wert);
// An area name longer than 18 characters as its first 16 and "…"; a shorter one whole.
QString bereichsname(const QString& name);
// The painted area label: bereichsname, and when that is still wider than the label box
// (wide letters) elided at the right to fit, so it is never cut at the widget's left edge.
QString bereichsbeschriftung(const QString& name, const QFontMetricsF& masse);
// The three-line tooltip of the own-price cell.
QString vk_tooltip(const Marktpositionsdetail& detail);
// Palette key of the deviation's text colour: "gut", "warnung" or "fehler" by `lage`.
QString lagefarbe(const QString& lage);

// ---- chart geometry ----

inline constexpr int LABELSPALTE = 130;
inline constexpr int LABELBOX = 121;  // right edge of the area labels
inline constexpr int WERTSPALTE = 52;
inline constexpr int OBEN = 10;
inline constexpr int HOECHSTENS = 12;  // areas drawn

// Row height for a widget height and a number of entries: (height − 20) / n rounded down,
// held between 20 and 30.
int zeilenhoehe(int hoehe, int eintraege);
// Width of the bar area, at least 40.
int balkenbreite(int breite);
// The largest absolute mean of the entries (none counting 0), at least 10.
double skala(const std::vector<Bereichsposition>& daten);
// The bar of value v in row n: from the zero line leftwards for v < 0, rightwards otherwise,
// at least 2 px long, 12 px high, centred in the row.
QRectF balken(double v, int n, double skala, int breite, int zeilenhoehe);
// Palette key of a bar: "gut" below −2, "fehler" above +2, else "warnung".
QString balkenfarbe(double v);

// The painted chart of the mean deviation per area.
class Bereichsdiagramm : public QWidget {
  Q_OBJECT

 public:
  explicit Bereichsdiagramm(const Farben& farben, QWidget* parent = nullptr);
  // Keeps the first 12 entries and repaints.
  void setzen(const std::vector<Bereichsposition>& daten);
  const std::vector<Bereichsposition>& daten() const { return _daten; }

 protected:
  void paintEvent(QPaintEvent* ereignis) override;

 private:
  Farben _farben;
  std::vector<Bereichsposition> _daten;
};

}  // namespace marktposition

class MarktpositionDialog : public QDialog {
  Q_OBJECT

 public:
  // Table columns, left to right.
  enum Spalte {
    S_NUMMER,
    S_BEZEICHNUNG,
    S_BEREICH,
    S_VK,
    S_MIN,
    S_MITTE,
    S_MAX,
    S_ABSTAND,
    S_POSITION,
    S_MARKTPREISE,
    SPALTEN
  };

  MarktpositionDialog(Datenbank& db, bool dunkel = false, QWidget* parent = nullptr);

  // The own number of a table row, as stored (the cell may show "—").
  static constexpr int NUMMER_ROLLE = Qt::UserRole;

  // The own number of the table row the user double-clicked to open it in the article list;
  // the dialog is then accepted. Empty otherwise.
  const QString& sprung() const { return _sprung; }

  Datenbank& db;
  Farben farben;
  QComboBox* zeitraum = nullptr;
  QComboBox* bereich = nullptr;
  QComboBox* shop = nullptr;
  QComboBox* profil = nullptr;
  QPushButton* btn_aktualisieren = nullptr;
  // Value labels of the six cards: vergleichbar, abstand, darunter, marktgleich, darueber, luecken.
  QMap<QString, QLabel*> kennzahlen;
  marktposition::Bereichsdiagramm* diagramm = nullptr;
  QTableWidget* tabelle = nullptr;

  void _aktualisieren();

 private:
  void _bauen();
  void _filter_fuellen();
  void _kennzahlen_setzen(const Marktpositionsergebnis& ergebnis);
  void _tabelle_fuellen(const std::vector<Marktpositionsdetail>& details);
  void _zeile_oeffnen(int zeile);
  void _sicher(const std::function<void()>& tun);

  QString _sprung;
};

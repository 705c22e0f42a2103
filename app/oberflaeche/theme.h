#pragma once
// The program's two looks: the palettes, the one application stylesheet with its style
// roles, the glyph images, the title-bar colour and small set-up helpers for controls;
// and the pieces every window relies on: the wrapping row layout and its container, the
// light/dark switch and the application-wide widget rule (flusslayout.cpp).
//
// Widgets ask for a special look through the dynamic property "rolle" (see VORLAGE()).
// Widgets that paint themselves read their colours from a Farben palette instead.

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <type_traits>

class QAbstractSpinBox;
class QApplication;
class QComboBox;
class QCoreApplication;
class QLayoutItem;

// A palette of 17 named colours ("#rrggbb", lower case). HELL and DUNKEL are shared and never
// changed; a caller that needs other colours works on a copy. A palette's identity tells its
// theme: &palette == &theme::DUNKEL() means dark.
struct Farben {
  QString grund, flaeche, flaeche_alt, rand, rand_stark, schrift, schrift_leise, schrift_zart, akzent,
      akzent_dunkel, akzent_schrift, auswahl, gut, warnung, fehler, hinweis_grund, fehler_grund;

  // The 17 keys in table order, and the colour under a key ("" for an unknown key).
  static const QStringList& schluessel();
  QString wert(const QString& schluessel) const;
};

class Flussbereich;

namespace theme {

const Farben& HELL();
const Farben& DUNKEL();
const Farben& palette(bool dunkel);

// Rows a combo-box popup shows at once.
inline constexpr int KLAPPLISTE_ZEILEN = 14;

// The stylesheet template: 21 placeholders "@name@", the 17 palette keys and the four
// images pfeil_ab, plus, minus and haken.
const QString& VORLAGE();
const QStringList& bild_schluessel();

// The folder of the glyph images, "lumeranthe_symbole" inside a folder private to this
// user (owner-only, checked); created on demand. Empty when no such folder can be had;
// the sheet then names no images.
QString symbol_ordner();

// The filled template for that theme. Draws the glyph images it needs as a side effect;
// without an application object the images are "none" and nothing is written.
QString stylesheet(bool dunkel);

// Remembers the theme for the widget rule, then sets the sheet on the application.
void anwenden(QApplication* anwendung, bool dunkel);

// The theme last applied with anwenden; false before the first call.
bool dunkel_aktiv();

// Dark or light native title bar for the window of fenster (Windows only; elsewhere and on
// any failure nothing happens). A null window is ignored.
void titelleiste_faerben(QWidget* fenster, bool dunkel);

// Combo boxes: at most KLAPPLISTE_ZEILEN visible rows; the popup list at least as wide as
// the box's minimum width and never narrower than 180 px. Null entries are skipped.
void klappliste_einrichten(const QList<QComboBox*>& felder);
// Spin boxes (whole, decimal, time): both step buttons shown. Null entries are skipped.
void zahlfelder_einrichten(const QList<QAbstractSpinBox*>& felder);
// Controls: minimum width raised to the size-hint width plus 10 px, so a tight layout never
// cuts a caption. Null entries are skipped.
void beschriftung_sichern(const QList<QWidget*>& bedienelemente);

// A wrapping row of the given controls (null entries skipped), no parent, margin 0.
Flussbereich* knopfzeile(const QList<QWidget*>& bedienelemente, int abstand = 8);

// Installs the widget rule Massregel on the application once; null or a second call: nothing.
void regeln_anwenden(QCoreApplication* anwendung);

// The same helpers with the controls written out: klappliste_einrichten(a, b, c).
template <typename... T>
  requires(sizeof...(T) > 0 && (std::is_convertible_v<T, QComboBox*> && ...))
void klappliste_einrichten(T... felder) {
  klappliste_einrichten(QList<QComboBox*>{static_cast<QComboBox*>(felder)...});
}
template <typename... T>
  requires(sizeof...(T) > 0 && (std::is_convertible_v<T, QAbstractSpinBox*> && ...))
void zahlfelder_einrichten(T... felder) {
  zahlfelder_einrichten(QList<QAbstractSpinBox*>{static_cast<QAbstractSpinBox*>(felder)...});
}
template <typename... T>
  requires(sizeof...(T) > 0 && (std::is_convertible_v<T, QWidget*> && ...))
void beschriftung_sichern(T... bedienelemente) {
  beschriftung_sichern(QList<QWidget*>{static_cast<QWidget*>(bedienelemente)...});
}
template <typename... T>
  requires(sizeof...(T) > 0 && (std::is_convertible_v<T, QWidget*> && ...))
Flussbereich* knopfzeile(T... bedienelemente) {
  return knopfzeile(QList<QWidget*>{static_cast<QWidget*>(bedienelemente)...});
}

}  // namespace theme

// A row layout that wraps its items onto further rows when the width runs out. Its minimum
// size is that of its widest single item, so a row of controls never forces its window wider.
// Items after the split index (set by the first addStretch) form a block that stands flush
// right, on the last row when it fits there, else on a row of its own.
class Flusszeile : public QLayout {
  Q_OBJECT

 public:
  explicit Flusszeile(QWidget* parent = nullptr, int rand = 0, int abstand = 8);
  ~Flusszeile() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int breite) const override;
  void setGeometry(const QRect& rechteck) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

  // Like a horizontal box layout's; stretch and alignment are accepted and ignored.
  void addWidget(QWidget* widget, int dehnung = 0, Qt::Alignment ausrichtung = {});
  // A fixed gap of breite px (with the usual gap on both sides of it).
  void addSpacing(int breite);
  // The first call puts every later item into the right-hand block; later calls do nothing.
  void addStretch(int faktor = 0);

  int abstand() const { return _abstand; }

  // Split index: number of items before the right-hand block, or none. Public state: an
  // owner that empties the row sets it back to none.
  std::optional<int> _rechts_ab;

 private:
  int _verteilen(const QRect& rechteck, bool nur_rechnen) const;

  QList<QLayoutItem*> _eintraege;
  int _abstand;
};

// The container of a Flusszeile: reports the wrapped height to its parent layout and keeps
// its minimum height at what the rows need. The stylesheet selects it by its class name.
class Flussbereich : public QWidget {
  Q_OBJECT

 public:
  explicit Flussbereich(QWidget* parent = nullptr, int rand = 0, int abstand = 8);

  void addWidget(QWidget* widget, int dehnung = 0, Qt::Alignment ausrichtung = {});
  void addSpacing(int breite);
  void addStretch(int faktor = 0);

  bool hasHeightForWidth() const override;
  int heightForWidth(int breite) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  Flusszeile* const zeile;

 protected:
  void resizeEvent(QResizeEvent* ereignis) override;
};

// The painted light/dark switch; checked means dark. Its owner hands it a new palette with
// farben_setzen on every theme switch.
class Themenschalter : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int BREITE = 46;
  static constexpr int HOEHE = 24;

  explicit Themenschalter(const Farben& farben, QWidget* parent = nullptr);

  void farben_setzen(const Farben& neu);
  QSize sizeHint() const override;

  Farben farben;

 protected:
  void paintEvent(QPaintEvent* ereignis) override;
};

// The application-wide widget rule: the wheel never changes a value field (spin boxes and
// their kin, combo boxes, sliders) but scrolls the surroundings; captioned buttons are at
// least as large as their size hint; every window's title bar takes the current theme when
// it is shown.
class Massregel : public QObject {
  Q_OBJECT

 public:
  explicit Massregel(QObject* parent = nullptr);

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override;

  // Raises the button's maximum, then minimum width and height to its size hint; never lowers.
  static void platz_sichern(QAbstractButton* knopf);
  // The value-field kinds the wheel must not change, subclasses included.
  static bool ist_wertfeld(const QObject* gegenstand);
};

#pragma once
// The widgets of the article list: the zooming table, its header with the select-all box,
// the check-column painter, the zoom-aware cell painter and the copy frame. They hold no
// domain data and never touch the store; they talk to their owner through two callables,
// one signal and the check-state role of the items. The item-data roles of the rows are here
// too, for every reader of the list.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <vector>

#include "theme.h"

namespace liste {

// What a row of the article list means, as item data of its column-0 cell; the list builders
// set it, and the check marks, the details, the commands and the export read it.
inline constexpr int ROLLE_ID = Qt::UserRole;              // source id; a group row: its first source's
inline constexpr int ROLLE_IDS = Qt::UserRole + 1;         // all source ids of a group row or a row under it
inline constexpr int ROLLE_SCHLUESSEL = Qt::UserRole + 2;  // the group key, on group rows only
inline constexpr int ROLLE_NUMMER = Qt::UserRole + 3;      // the own number as stored, on flat rows only

}  // namespace liste

// A dashed frame with marching ants over the cells copied last. It lets every click through
// to the cells below and keeps the colour it was made with.
class KopierRahmen : public QWidget {
  Q_OBJECT

 public:
  KopierRahmen(QWidget* viewport, const QString& farbe);

  // Moves the dashes on by one step (4 px); four steps make a full cycle.
  void phase_weiter();
  int phase() const { return _phase; }
  QColor farbe() const { return _farbe; }

 protected:
  void paintEvent(QPaintEvent* ereignis) override;

 private:
  QColor _farbe;
  int _phase = 0;  // 0, 2, 4 or 6
};

// The list's horizontal header: section 0 shows the select-all box in the state that
// `zustand` returns and toggles all check marks through `umschalten` on any press.
class AuswahlKopf : public QHeaderView {
  Q_OBJECT

 public:
  using Umschalten = std::function<void()>;
  using Zustand = std::function<Qt::CheckState()>;

  AuswahlKopf(Qt::Orientation orientierung, QWidget* tabelle, Umschalten umschalten, Zustand zustand,
              const Farben& farben);

  // On a theme switch.
  void farben_setzen(const Farben& farben);

  // Whether the user has changed a width by hand (dragging a section's edge, double-clicking
  // it) since the last von_hand_vergessen(). Widths that follow the layout (a stretching
  // column, a resized window, the owner's own sizing) do not count.
  bool von_hand_veraendert() const { return _von_hand; }
  void von_hand_vergessen() { _von_hand = false; }

 protected:
  void paintSection(QPainter* maler, const QRect& rechteck, int nummer) const override;
  void mousePressEvent(QMouseEvent* ereignis) override;
  void mouseReleaseEvent(QMouseEvent* ereignis) override;
  void mouseDoubleClickEvent(QMouseEvent* ereignis) override;

 private:
  Umschalten _umschalten;
  Zustand _zustand;
  Farben _farben;
  bool _maus = false;  // a press on the header is in progress
  bool _von_hand = false;
};

// The painter of the check column: the row's box centred in the cell, toggled by a left
// click anywhere in the cell.
class HakenDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit HakenDelegate(const Farben& farben, QObject* parent = nullptr);

  // Only replaces the palette; the owner repaints the viewport afterwards.
  void farben_setzen(const Farben& farben);

  // Whatever the check-state role holds, as 0 (unchecked), 1 (partially) or 2 (checked).
  static int _stand_int(const QVariant& stand);

  void paint(QPainter* maler, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  bool editorEvent(QEvent* ereignis, QAbstractItemModel* modell, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  void _box_zeichnen(QPainter* maler, const QRectF& rechteck, int stand) const;

  Farben _farben;
};

// The default painter of every other column: each cell takes the table's current (zoomed)
// point size, so a zoom change never rewrites items.
//
// Sizing a column to its contents asks every cell for its size, and laying out the text is
// by far the dearest part of a rebuild of thousands of rows. So the size of a plain text cell
// (no check box, no icon, no wrapping) is remembered, keyed by all that decides it: text,
// resolved font, style, state and layout flags. A style change on the table (new style sheet)
// forgets all; above GROESSEN_MAX entries the cache starts afresh.
class ZoomZellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int GROESSEN_MAX = 40000;

  explicit ZoomZellDelegate(QAbstractItemView* tabelle);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  int gemerkte_groessen() const { return _gemerkt; }
  void groessen_vergessen();

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  struct Schluessel {
    QString text;
    int zustand;
    int merkmale;
    int ausrichtung;
    int richtung;
    int lage;
    bool operator==(const Schluessel&) const = default;
    friend size_t qHash(const Schluessel& s, size_t saat = 0) noexcept {
      return qHashMulti(saat, s.text, s.zustand, s.merkmale, s.ausrichtung, s.richtung, s.lage);
    }
  };
  // One compartment per font and style: a list holds few fonts (plain, bold, monospace), and
  // comparing a font shared with the table is a pointer comparison.
  struct Fach {
    QFont schrift;
    const QStyle* stil;
    QHash<Schluessel, QSize> groessen;
  };

  mutable std::vector<Fach> _faecher;
  mutable int _gemerkt = 0;
};

// The article list: a table that zooms from 70 to 160 % on Ctrl+wheel.
class ZoomTabelle : public QTableWidget {
  Q_OBJECT

 public:
  static constexpr int ZOOM_MIN = 70;
  static constexpr int ZOOM_MAX = 160;
  static constexpr int ZEILENHOEHE_MIN = 28;

  explicit ZoomTabelle(QWidget* parent = nullptr);
  ZoomTabelle(int zeilen, int spalten, QWidget* parent = nullptr);
  ~ZoomTabelle() override;

  // Clamps to 70..160 (no rounding to tens) and scales fonts and the default row height.
  void zoom_setzen(int prozent);
  int zoom() const { return _zoom; }

  // The column that takes the width the other columns leave (-1: none), set to stretch now.
  // While that width is below `untergrenze` it keeps `untergrenze` instead and the list
  // scrolls; once there is room again it stretches again. Checked by dehnung_pruefen() and
  // whenever the viewport's width changes (a laid-out viewport only, 200 px and more).
  void dehnspalte_setzen(int spalte, int untergrenze = 0);
  int dehnspalte() const { return _dehnspalte; }
  void dehnung_pruefen();

  // Cells taken out of the table (takeItem) and kept for the next build instead of deleted:
  // a rebuild of thousands of rows would otherwise spend much of its time freeing and making
  // cells. The table owns what is laid aside until it is handed out again.
  void zelle_ablegen(QTableWidgetItem* zelle);
  QTableWidgetItem* abgelegte_zelle();  // nullptr when none is left; the caller owns it

 signals:
  // The zoom a Ctrl+wheel step asks for; the owner applies it.
  void zoomGeaendert(int prozent);

 protected:
  void wheelEvent(QWheelEvent* ereignis) override;
  void resizeEvent(QResizeEvent* ereignis) override;  // the viewport's size

 private:
  void _einrichten();

  int _zoom = 100;
  QFont _basis_schrift;
  QFont _basis_kopfschrift;
  int _basis_zeilenhoehe = 34;
  std::vector<QTableWidgetItem*> _abgelegt;
  int _dehnspalte = -1;
  int _dehn_untergrenze = 0;
};

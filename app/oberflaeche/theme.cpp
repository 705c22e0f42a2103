/*
 * Fills a stylesheet template with the colours of a light or dark palette and sets the result on
 * the whole application, with a few sizing helpers for controls beside it. Applying a theme picks
 * the palette, gathers a value per placeholder, has the glyph images drawn as PNG files in a
 * per-user folder, and replaces the placeholders in one pass. When no such folder can be had, the
 * images become "none" and the sheet still works. Two pieces of process-wide state connect the
 * calls: the flag for the current theme and the set of glyph paths already written. Neither has a
 * lock, so the calls belong on the GUI thread.
 */
#include "theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <QSet>

#include "dateischreiber.h"
#include "plattform.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The order is a contract: wert() uses a key's position here as an index into its own pointer
// list, and the stylesheet takes its colour placeholders from these names. A new colour needs a
// member, a key here, a pointer in wert() at the same position, and a value in both palettes.
const QStringList& Farben::schluessel() {
  static const QStringList namen{
      QStringLiteral("grund"),         QStringLiteral("flaeche"),        QStringLiteral("flaeche_alt"),
      QStringLiteral("rand"),          QStringLiteral("rand_stark"),     QStringLiteral("schrift"),
      QStringLiteral("schrift_leise"), QStringLiteral("schrift_zart"),   QStringLiteral("akzent"),
      QStringLiteral("akzent_dunkel"), QStringLiteral("akzent_schrift"), QStringLiteral("auswahl"),
      QStringLiteral("gut"),           QStringLiteral("warnung"),        QStringLiteral("fehler"),
      QStringLiteral("hinweis_grund"), QStringLiteral("fehler_grund")};
  return namen;
}

// Finds the key's position and returns the member at the same position of a parallel pointer list.
// "akzent", for instance, is at index 8 in schluessel(), and felder[8] is &akzent. The search is
// linear and case-sensitive, which is enough for 17 short names.
QString Farben::wert(const QString& s) const {
  const QString* felder[] = {&grund,   &flaeche,       &flaeche_alt,    &rand,    &rand_stark, &schrift,
                             &schrift_leise, &schrift_zart, &akzent,   &akzent_dunkel, &akzent_schrift,
                             &auswahl, &gut,           &warnung,        &fehler,  &hinweis_grund, &fehler_grund};
  const qsizetype i = schluessel().indexOf(s);
  // indexOf gives -1 for a name that is not in the list, so the test must come before the array
  // access.
  return i < 0 ? QString() : *felder[i];
}

namespace {

// Written by theme::anwenden and read through theme::dunkel_aktiv; filling a sheet with
// stylesheet() alone leaves it unchanged.
bool DUNKEL_AKTIV = false;

// The last path component on every platform; on Windows it sits directly in the temporary folder,
// elsewhere inside a folder that has passed the ownership check.
const QString SYMBOL_ORDNER = QStringLiteral("lumeranthe_symbole");

// Glyph files written by this process. A file of that name that this process did not write
// is drawn again: what lies in a folder from an earlier run is not trusted to show the glyph.
QSet<QString>& geschriebene_symbole() {
  static QSet<QString> pfade;
  return pfade;
}

#ifndef Q_OS_WIN
// A folder only this user can enter: a real directory (no link), owned by the effective
// user, no access for group or others. A missing folder is created (when anlegen); a
// folder of ours with a wider mode is narrowed to 0700.
bool privater_ordner(const QString& pfad, bool anlegen, bool einengen) {
  // The POSIX calls below take bytes, so the path is converted once to the file system's encoding
  // and used for all of them.
  const QByteArray nativ = QFile::encodeName(pfad);
  struct stat st {};
  // lstat describes a link itself and not its target, so a link that points to a directory fails
  // the S_ISDIR test further down.
  if (::lstat(nativ.constData(), &st) != 0) {
    // Only a missing entry may be made good by creating it. Other errors, such as a parent that
    // may not be searched, end here with false even when anlegen is set.
    if (errno != ENOENT || !anlegen) return false;
    // EEXIST is no failure: another process may have created the entry since the first lstat.
    // Whoever made it, the second lstat and the checks below decide whether it is accepted.
    if (::mkdir(nativ.constData(), 0700) != 0 && errno != EEXIST) return false;
    // Fills st again, because the first call failed and left nothing to judge; a folder created
    // just now passes through the same checks as an old one.
    if (::lstat(nativ.constData(), &st) != 0) return false;
  }
  // Type and owner come before the mode, so the chmod below is reached only for a directory that
  // belongs to the effective user.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // The mask 077 covers the rights of group and others. A folder with mode 0755 gives 055 and
  // counts as too wide, one with 0700 gives 0 and passes.
  if ((st.st_mode & 077) != 0) {
    // Without einengen a wider folder is refused and left as it is; with it, a failed chmod counts
    // as a refusal too.
    if (!einengen || ::chmod(nativ.constData(), 0700) != 0) return false;
  }
  return true;
}
#endif

// Draws one glyph into a file of the private folder unless this process already wrote it
// and it is still there. Returns the path with forward slashes, or "" without a folder.
QString symbol_datei(const QString& stamm, const QString& farbe, void (*zeichnung)(QPainter&, double),
                     int g = 18) {
  // Asked anew for each glyph, so a folder that has vanished since the last call is created again
  // before the file is written.
  const QString ordner = theme::symbol_ordner();
  if (ordner.isEmpty()) return {};
  // The colour is part of the name, so the glyphs of both themes lie side by side: "chevron" in
  // "#57606e" becomes chevron_57606e.png. mid(1) cuts off the "#", so farbe has to start with one.
  // The size g is not in the name, so one stem in one colour must keep to one size.
  const QString pfad = ordner + QLatin1Char('/') + stamm + QLatin1Char('_') + farbe.mid(1) +
                       QStringLiteral(".png");
  QSet<QString>& geschrieben = geschriebene_symbole();
  // Both conditions are needed: the set shows that this process wrote the file, isFile that nobody
  // has deleted it since, as a clean-up of the temporary folder might.
  if (geschrieben.contains(pfad) && QFileInfo(pfad).isFile()) return pfad;

  // Twice the logical size in each direction: with g = 18 the image has 36 by 36 pixels. Together
  // with the ratio of 2 the drawing functions still work in coordinates from 0 to g, and the glyph
  // stays sharp on high-density screens.
  QImage bild(2 * g, 2 * g, QImage::Format_ARGB32_Premultiplied);
  // Has to be set before the painter is opened, since the painter takes its scale from the image
  // at that moment.
  bild.setDevicePixelRatio(2.0);
  // A new QImage holds uninitialised memory; without this fill, stray pixels would show around the
  // strokes.
  bild.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is saved, so that drawing is complete and
    // nothing is still painting on bild when it is encoded.
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    QPen stift{QColor(farbe)};
    // In logical units, so the stroke is 3.6 image pixels wide.
    stift.setWidthF(1.8);
    stift.setCapStyle(Qt::RoundCap);
    stift.setJoinStyle(Qt::RoundJoin);
    maler.setPen(stift);
    maler.setBrush(Qt::NoBrush);
    // The callback gets a painter with pen and brush ready and only adds its lines, so the glyphs
    // share one stroke style.
    zeichnung(maler, g);
  }
  // The writer replaces a link under the name itself and never leaves a half-written file.
  if (dateischreiber::schreiben_mit(pfad, [&bild](QIODevice& geraet) { return bild.save(&geraet, "PNG"); }))
    geschrieben.insert(pfad);
  // A file that could not be saved is not reported: its url names a missing file, and Qt
  // draws no image there.
  return pfad;
}

// An open chevron around the centre. With g = 18 the centre is 9 and the line runs (5, 7), (9,
// 11.5), (13, 7). The offsets are fixed, so another g moves the chevron but does not scale it.
void pfeil_ab(QPainter& maler, double g) {
  const double m = g / 2;
  const QPointF punkte[] = {{m - 4, m - 2}, {m, m + 2.5}, {m + 4, m - 2}};
  maler.drawPolyline(punkte, 3);
}

// Two strokes of 9 units crossing in the centre; with g = 18 each runs from 4.5 to 13.5.
void plus(QPainter& maler, double g) {
  const double m = g / 2;
  maler.drawLine(QPointF(m, m - 4.5), QPointF(m, m + 4.5));
  maler.drawLine(QPointF(m - 4.5, m), QPointF(m + 4.5, m));
}

// The same horizontal stroke as in plus(), so that the two step buttons of a spin box look like a
// pair; change the length in both.
void minus(QPainter& maler, double g) {
  const double m = g / 2;
  maler.drawLine(QPointF(m - 4.5, m), QPointF(m + 4.5, m));
}

// Unlike the other glyphs this one scales with g, as its points are fractions of the size. With g
// = 16 they are about (3.8, 8.3), (6.9, 11.2) and (12.2, 5.1).
void haken(QPainter& maler, double g) {
  const QPointF punkte[] = {{0.24 * g, 0.52 * g}, {0.43 * g, 0.70 * g}, {0.76 * g, 0.32 * g}};
  maler.drawPolyline(punkte, 3);
}

// url("…") with the path quoted, so that blanks and brackets in a user's folder name (common
// in Windows profile paths) cannot break the sheet.
QString url(const QString& pfad) {
  // An empty path is how symbol_datei reports that there is no folder; "none" keeps the image rule
  // valid in that case.
  if (pfad.isEmpty()) return QStringLiteral("none");
  QString text = pfad;
  // Must run before the quotes are escaped: the escape adds a backslash of its own, which this
  // replacement would otherwise turn into a slash, leaving the quote to end the url early.
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QStringLiteral("url(\"") + text + QStringLiteral("\")");
}

// Qt 6.4 has no stylesheet property for the placeholder colour; it derives the placeholder
// from the text colour at half strength, which lands near schrift_zart on both surfaces.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#define LU_PLATZHALTER_REGEL "QLineEdit { placeholder-text-color: @schrift_zart@; }\n"
#else
// Has to stay a string literal in both branches, because the macro stands between two raw strings
// that the compiler joins into one.
#define LU_PLATZHALTER_REGEL ""
#endif

// Beyond the look table: check boxes and radio buttons are transparent like labels, so their
// captions show no window-coloured patch on cards and group boxes; the step number is at
// least 22 px high, so that with its fixed width of 22 px the radius of 11 px makes a disc
// (Qt draws no rounding at all for a radius above half the height). Qt takes no font from
// a group box's title rule, only from the box, whose only text is the title: the title's
// font therefore stands in the box's rule too (sheet fonts do not pass on to children).
// clang-format off
const char* const VORLAGE_TEXT =
R"(QWidget {
  background-color: @grund@; color: @schrift@;
  font-family: "Segoe UI", sans-serif; font-size: 10pt;
}
QDialog, QMainWindow { background-color: @grund@; }
QLabel { background: transparent; }
QCheckBox, QRadioButton { background: transparent; }
Flussbereich, QWidget#namensblock, QWidget#bandplatz { background: transparent; }

QLabel[rolle="marke"] { font-size: 12pt; font-weight: 600; color: @schrift_leise@; padding-right: 2px; }
QLabel[rolle="gross"] { font-size: 19pt; font-weight: 600; padding: 0px; }
QLineEdit[rolle="gross"] { font-size: 12pt; padding: 6px 10px; }
QLabel[rolle="ziffer"], QFrame[rolle="karte"] QLabel[rolle="ziffer"] {
  background-color: @akzent@; color: @akzent_schrift@; border-radius: 11px; min-height: 22px;
  font-size: 9pt; font-weight: 700; padding-top: 2px; padding-bottom: 2px;
}
QLabel[rolle="ueberschrift"] { font-size: 13pt; font-weight: 600; padding-top: 2px; padding-bottom: 6px; }
QLabel[rolle="feldname"] { font-weight: 600; padding-top: 2px; }
QLabel[rolle="hinweis"] { color: @schrift_zart@; font-size: 9pt; }
QFrame[rolle="leiste"] { background-color: @flaeche@; border: none; border-bottom: 1px solid @rand@; }
QFrame[rolle="leiste"] QPushButton { background: transparent; }
QFrame[rolle="leiste"] QPushButton:hover { background-color: @flaeche_alt@; }
QFrame[rolle="leiste"] QPushButton[rolle="haupt"] { background-color: @akzent@; }
QFrame[rolle="leiste"] QPushButton[rolle="haupt"]:hover { background-color: @akzent_dunkel@; }
QFrame[rolle="leiste"] QPushButton[rolle="haupt"]:disabled { background-color: @rand@; color: @schrift_leise@; }
QFrame[rolle="kopftrenner"] { background-color: @rand@; border: none; }
QLabel[rolle="wortmarke"] { font-size: 13pt; font-weight: 700; letter-spacing: 0.6px; color: @schrift@; padding: 0px; }
QLabel[rolle="unterzeile"] { font-size: 8pt; letter-spacing: 0.3px; color: @schrift_zart@; padding: 0px; }
QFrame[rolle="reiterzeile"] { background: transparent; border: none; border-bottom: 1px solid @rand@; }
QPushButton[rolle="reiter"] {
  background: transparent; border: none; border-bottom: 2px solid transparent; border-radius: 0px;
  padding: 6px 14px 10px 14px; margin: 0px; color: @schrift_leise@; font-weight: 500; text-align: center;
}
QPushButton[rolle="reiter"]:hover { color: @schrift@; background-color: @flaeche_alt@; }
QPushButton[rolle="reiter"]:checked {
  color: @akzent@; font-weight: 600; border-bottom: 2px solid @akzent@; background: transparent;
}
QFrame[rolle="band"] { background: transparent; border: none; }
QLabel[rolle="bandgruppe"] {
  background: transparent; color: @schrift_zart@; font-size: 8pt; font-weight: 600;
  padding-left: 2px; padding-right: 2px;
}
QFrame[rolle="karte"] { background-color: @flaeche@; border: 1px solid @rand@; border-radius: 10px; }
QFrame[rolle="karte"] QLabel { background: transparent; }
QLabel[rolle="kartentitel"] {
  color: @schrift_zart@; font-size: 8pt; font-weight: 700; letter-spacing: 0.7px; text-transform: uppercase;
}
QLabel[rolle="kartenname"] { font-size: 11pt; font-weight: 600; }
QLabel[rolle="angabe"] { font-weight: 600; }
QLabel[rolle="bild"], QFrame[rolle="karte"] QLabel[rolle="bild"] {
  background-color: @flaeche_alt@; border: 1px solid @rand@; border-radius: 8px;
  color: @schrift_zart@; font-size: 8pt;
}

QGroupBox {
  background-color: @flaeche@; border: 1px solid @rand@; border-radius: 10px;
  margin-top: 16px; padding: 14px 14px 12px 14px;
  font-size: 8pt; font-weight: 700; letter-spacing: 1px; text-transform: uppercase;
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 12px;
  padding: 0px 6px; background-color: @grund@; color: @schrift_leise@;
  font-size: 8pt; font-weight: 700; letter-spacing: 1px; text-transform: uppercase;
}

QTabWidget::pane { border: none; border-top: 1px solid @rand@; top: -1px; }
QTabBar { qproperty-drawBase: 0; outline: 0; }
QTabBar::tab {
  background: transparent; color: @schrift_leise@; border: none; border-bottom: 2px solid transparent;
  padding: 9px 18px; margin-right: 2px; font-weight: 600;
}
QTabBar::tab:hover { color: @schrift@; }
QTabBar::tab:selected { color: @akzent@; border-bottom: 2px solid @akzent@; }
QTabWidget[rolle="detailreiter"] QTabBar::tab { padding-left: 8px; padding-right: 8px; margin-right: 0px; }

QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
  background-color: @flaeche@; color: @schrift@; border: 1px solid @rand_stark@; border-radius: 6px;
  padding: 4px; outline: 0; selection-background-color: @auswahl@; selection-color: @schrift@;
}
QComboBox QAbstractItemView::item { min-height: 26px; padding: 3px 6px; border-radius: 4px; }
QComboBox QAbstractItemView::item:hover { background-color: @hinweis_grund@; }
QComboBox QAbstractItemView::item:selected { background-color: @auswahl@; color: @schrift@; }

QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTimeEdit {
  background-color: @flaeche@; color: @schrift@; border: 1px solid @rand@; border-radius: 6px;
  padding: 8px 10px; selection-color: @akzent_schrift@; selection-background-color: @akzent@;
}
QLineEdit:hover, QSpinBox:hover, QDoubleSpinBox:hover, QComboBox:hover, QTimeEdit:hover {
  border-color: @rand_stark@;
}
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QTimeEdit:focus {
  border: 1px solid @akzent@;
}
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right; width: 26px;
  border: none; background: transparent;
}
QComboBox::down-arrow { image: @pfeil_ab@; width: 12px; height: 12px; margin-right: 8px; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QTimeEdit::up-button {
  subcontrol-origin: border; subcontrol-position: top right; width: 26px;
  border: none; border-left: 1px solid @rand@; border-top-right-radius: 6px; background: transparent;
}
QSpinBox::down-button, QDoubleSpinBox::down-button, QTimeEdit::down-button {
  subcontrol-origin: border; subcontrol-position: bottom right; width: 26px;
  border: none; border-left: 1px solid @rand@; border-bottom-right-radius: 6px; background: transparent;
}
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QTimeEdit::up-button:hover,
QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover, QTimeEdit::down-button:hover {
  background-color: @flaeche_alt@;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow, QTimeEdit::up-arrow { image: @plus@; width: 12px; height: 12px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow, QTimeEdit::down-arrow { image: @minus@; width: 12px; height: 12px; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QTimeEdit:disabled {
  color: @schrift_leise@; background-color: @flaeche_alt@;
}
)" LU_PLATZHALTER_REGEL R"(QComboBox[zustand="bestanden"] { color: @gut@; font-weight: 600; }
QComboBox[zustand="teilweise"] { color: @warnung@; font-weight: 600; }
QComboBox[zustand="fehlgeschlagen"] { color: @fehler@; font-weight: 600; }
QComboBox[zustand="ungeprueft"] { color: @schrift_leise@; }
QComboBox[kompakt="true"] { padding-top: 2px; padding-bottom: 2px; }

QPushButton {
  background-color: @flaeche@; color: @schrift@; border: 1px solid @rand@; border-radius: 6px;
  padding: 8px 14px; font-weight: 500;
}
QPushButton[rolle="tour"] { padding-left: 2px; padding-right: 2px; }
QPushButton:hover { background-color: @flaeche_alt@; border-color: @rand_stark@; }
QPushButton:pressed { background-color: @auswahl@; }
QPushButton:disabled { color: @schrift_leise@; border-color: transparent; background-color: @flaeche_alt@; }
QPushButton[rolle="haupt"] {
  background-color: @akzent@; border: 1px solid @akzent@; color: @akzent_schrift@; font-weight: 600;
}
QPushButton[rolle="haupt"]:hover { background-color: @akzent_dunkel@; border-color: @akzent_dunkel@; }
QPushButton[rolle="haupt"]:disabled { background-color: @rand@; border-color: @rand@; color: @schrift_leise@; }
QPushButton[rolle="zoomknopf"] {
  padding: 0px; border: 1px solid transparent; border-radius: 5px; background: transparent;
  color: @schrift_leise@; font-size: 15px; font-weight: 600;
}
QPushButton[rolle="zoomknopf"]:hover { background-color: @flaeche_alt@; border-color: @rand@; }
QPushButton[rolle="zoomknopf"]:pressed { background-color: @auswahl@; }
QLabel[rolle="kopfstatus"] {
  background: transparent; color: @schrift_leise@; padding: 6px 8px; font-weight: 400;
}
QPushButton[rolle="gefahr"] { color: @fehler@; }
QPushButton[rolle="gefahr"]:hover { border-color: @fehler@; background-color: @fehler_grund@; }
QPushButton[rolle="gefahr"]:disabled { color: @schrift_leise@; border-color: transparent; background-color: @flaeche_alt@; }
QPushButton[rolle="filterchip"] {
  background-color: @auswahl@; color: @schrift@; border: 1px solid @rand_stark@; border-radius: 12px;
  padding: 4px 10px; font-size: 9pt;
}
QPushButton[rolle="filterchip"]:hover { border-color: @akzent@; }
QPushButton:focus, QCheckBox:focus, QTabBar::tab:selected:focus { outline: none; border-color: @akzent@; }

QTableWidget {
  background-color: @flaeche@; alternate-background-color: @flaeche_alt@; border: 1px solid @rand@;
  border-radius: 10px; gridline-color: @rand@; outline: 0;
}
QTableWidget::item { padding: 8px; border: none; }
QTableWidget::item:hover { background-color: @hinweis_grund@; }
QTableWidget::item:selected { background-color: @auswahl@; color: @schrift@; }
QTableWidget::indicator {
  width: 16px; height: 16px; border: 1.5px solid @rand_stark@; border-radius: 4px; background-color: @flaeche@;
}
QTableWidget::indicator:hover { border-color: @akzent@; }
QTableWidget::indicator:checked { background-color: @akzent@; border-color: @akzent@; image: @haken@; }
QHeaderView { background: transparent; }
QHeaderView::section {
  background-color: @flaeche@; color: @schrift_zart@; border: none;
  border-bottom: 1px solid @rand@; border-right: 1px solid @rand@; padding: 11px 8px;
  font-size: 8pt; font-weight: 700; letter-spacing: 0.7px; text-transform: uppercase;
}
QHeaderView::section:hover { color: @schrift@; background-color: @hinweis_grund@; }
QTableCornerButton::section { background-color: @flaeche_alt@; border: none; }
QCheckBox::indicator, QGroupBox::indicator {
  width: 16px; height: 16px; border: 1.5px solid @rand_stark@; border-radius: 4px; background-color: @flaeche@;
}
QCheckBox::indicator:hover, QGroupBox::indicator:hover { border-color: @akzent@; }
QCheckBox::indicator:checked, QGroupBox::indicator:checked {
  background-color: @akzent@; border-color: @akzent@; image: @haken@;
}
QCheckBox:disabled { color: @schrift_leise@; }
/* A box that takes no click must not look like one that does. */
QCheckBox::indicator:disabled, QGroupBox::indicator:disabled { border-color: @rand@; background-color: @flaeche_alt@; }
QCheckBox::indicator:checked:disabled, QGroupBox::indicator:checked:disabled {
  background-color: @rand_stark@; border-color: @rand_stark@;
}

QMenu { background-color: @flaeche@; border: 1px solid @rand_stark@; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 7px 22px 7px 14px; border-radius: 5px; }
QMenu::item:selected { background-color: @auswahl@; color: @schrift@; }
QMenu::item:disabled { color: @schrift_leise@; }
QMenu::separator { height: 1px; background-color: @rand@; margin: 4px 8px; }

QListWidget { background-color: @flaeche@; border: 1px solid @rand@; border-radius: 8px; padding: 4px; }
QListWidget::item { padding: 6px; border-radius: 3px; }
QListWidget::item:selected { background-color: @auswahl@; color: @schrift@; }

QProgressBar {
  background-color: @flaeche_alt@; border: 1px solid @rand@; border-radius: 6px; height: 18px;
  text-align: center; color: @schrift_leise@;
}
QProgressBar::chunk { background-color: @akzent@; border-radius: 5px; }
QFrame[rolle="statusfeld"] {
  background-color: @hinweis_grund@; border: 1px solid @rand@; border-left: 4px solid @akzent@; border-radius: 6px;
}
QFrame[rolle="filterleiste"] { background-color: @flaeche_alt@; border: 1px solid @rand@; border-radius: 8px; }

QSplitter::handle { background-color: @rand@; }
QSplitter::handle:horizontal { width: 2px; }
QSplitter::handle:vertical { height: 2px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QToolTip { background-color: @flaeche@; color: @schrift@; border: 1px solid @rand_stark@; padding: 5px; }
QScrollBar { background: transparent; margin: 2px; }
QScrollBar:vertical { width: 11px; }
QScrollBar:horizontal { height: 11px; }
QScrollBar::handle { background-color: @rand_stark@; border-radius: 5px; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::handle:horizontal { min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";
// clang-format on

}  // namespace

namespace theme {

// The values fill the members of Farben by position, so they must follow the declaration order:
// the first is grund, the ninth akzent, the last fehler_grund. The static object is built on the
// first call and keeps its address for the rest of the run, which comparing palettes by address
// depends on.
const Farben& HELL() {
  static const Farben f{"#f5f7fa", "#ffffff", "#f1f4f8", "#e2e6ec", "#c6ccd6", "#0f1319",
                        "#57606e", "#8b939f", "#0b62d4", "#0a52b0", "#ffffff", "#dceafb",
                        "#12703f", "#96580a", "#c0342a", "#edf1f7", "#fbeceb"};
  return f;
}

// Same positional order as HELL(). The text on the accent colour is dark here, since this theme's
// accent is the lighter blue.
const Farben& DUNKEL() {
  static const Farben f{"#0d1117", "#161b22", "#1d232c", "#272e38", "#3a434f", "#e9edf3",
                        "#9aa3b1", "#6f7887", "#4d9bff", "#3d87e6", "#0b1017", "#16304f",
                        "#5cc088", "#d9a557", "#ec8378", "#1b212a", "#2a1a18"};
  return f;
}

// Returns the shared object itself and no copy, so the address of the result still tells the
// theme.
const Farben& palette(bool dunkel) { return dunkel ? DUNKEL() : HELL(); }

const QString& VORLAGE() {
  // Converted on the first call only; later theme switches reuse the same text.
  static const QString text = QString::fromUtf8(VORLAGE_TEXT);
  return text;
}

// stylesheet() does not read this list but inserts the four names itself, so a new image has to be
// added in both places and in the template.
const QStringList& bild_schluessel() {
  static const QStringList namen{QStringLiteral("pfeil_ab"), QStringLiteral("plus"), QStringLiteral("minus"),
                                 QStringLiteral("haken")};
  return namen;
}

// Nothing is cached: each call checks the folder again and creates it if needed. An empty result
// travels through symbol_datei and url and ends as "none" in the sheet.
QString symbol_ordner() {
#ifdef Q_OS_WIN
  // The temporary folder lies in the user's own profile there.
  const QString ordner = QDir::tempPath() + QLatin1Char('/') + SYMBOL_ORDNER;
  // mkpath also returns true when the folder already exists, so later calls take the same path.
  return QDir().mkpath(ordner) ? ordner : QString();
#else
  // The shared /tmp is open to every user: another user could plant files or links under
  // a fixed name there. The folder lies in the user's runtime folder when that is private,
  // else in an owner-only folder of the temporary folder that carries the user id.
  QString basis;
  const QString laufzeit = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Both flags are false because the runtime folder belongs to the session: it is only inspected,
  // neither created nor narrowed. A relative path is turned down, as its meaning would change with
  // the working directory. If any test fails, the temporary folder is used instead.
  if (!laufzeit.isEmpty() && QDir::isAbsolutePath(laufzeit) && privater_ordner(laufzeit, false, false)) {
    // Removes a trailing or doubled slash, so the paths built from it, which also serve as keys in
    // the set of written files, have one form.
    basis = QDir::cleanPath(laufzeit);
  } else {
    // The user id keeps users apart: with id 1000 and /tmp as temporary folder the base is
    // /tmp/lumeranthe-1000.
    basis = QDir::tempPath() + QStringLiteral("/lumeranthe-") + QString::number(::geteuid());
    // Here the folder is the program's own, so it may be created and narrowed. If the name is
    // taken by a link, a file or another user's folder, there is no further fallback.
    if (!privater_ordner(basis, true, true)) return {};
  }
  const QString ordner = basis + QLatin1Char('/') + SYMBOL_ORDNER;
  // The inner folder goes through the same checks as its base, since it may be left over from an
  // earlier run with a wider mode.
  return privater_ordner(ordner, true, true) ? ordner : QString();
#endif
}

// First collects a value for each placeholder, then copies the template while replacing them. It
// changes no widget and does not touch the theme flag; anwenden() does both.
QString stylesheet(bool dunkel) {
  const Farben& f = palette(dunkel);
  QHash<QString, QString> werte;
  for (const QString& s : Farben::schluessel()) werte.insert(s, f.wert(s));

  // Looked up once for the four images. When it is false, the lambda never calls symbol_datei, so
  // the folder is not created either.
  const bool mit_bildern = QCoreApplication::instance() != nullptr;
  const auto bild = [&](const QString& stamm, const QString& farbe, void (*zeichnung)(QPainter&, double), int g) {
    return mit_bildern ? url(symbol_datei(stamm, farbe, zeichnung, g)) : QStringLiteral("none");
  };
  // The key is the placeholder's name in the template, the stem only names the file; the two may
  // differ, as here. The colour comes from the palette, so the other theme gets its own file.
  werte.insert(QStringLiteral("pfeil_ab"), bild(QStringLiteral("chevron"), f.schrift_leise, pfeil_ab, 18));
  werte.insert(QStringLiteral("plus"), bild(QStringLiteral("plus"), f.schrift_leise, plus, 18));
  werte.insert(QStringLiteral("minus"), bild(QStringLiteral("minus"), f.schrift_leise, minus, 18));
  // White in both themes, so both share haken_ffffff.png and the second theme finds it already
  // written. The size of 16 matches the 16 px indicators that show it.
  werte.insert(QStringLiteral("haken"), bild(QStringLiteral("haken"), QStringLiteral("#ffffff"), haken, 16));

  // One pass, so a value can never be taken for a placeholder.
  static const QRegularExpression platzhalter(QStringLiteral("@([a-z_]+)@"));
  const QString& vorlage = VORLAGE();
  QString text;
  // The extra room is for values longer than their placeholders, chiefly the image paths. It only
  // spares reallocations; a longer result still grows as needed.
  text.reserve(vorlage.size() + 4096);
  // End of the last placeholder handled. At the start of each round, text holds the finished form
  // of everything in the template before this position.
  qsizetype bis = 0;
  for (auto it = platzhalter.globalMatch(vorlage); it.hasNext();) {
    const QRegularExpressionMatch treffer = it.next();
    // Copies the plain text between two placeholders. For "color: @schrift@;" in the light theme,
    // the match starts at 7, so "color: " is copied, then "#0f1319" is added, bis becomes 16, and
    // the final ";" follows with the rest.
    text += QStringView(vorlage).mid(bis, treffer.capturedStart() - bis);
    const auto wert = werte.constFind(treffer.captured(1));
    // Group 1 is the bare name, group 0 the match with both "@". An unknown name is put back
    // unchanged, so a misspelt placeholder stays visible in the sheet and does not vanish.
    text += wert != werte.constEnd() ? *wert : treffer.captured(0);
    bis = treffer.capturedEnd();
  }
  // The text after the last placeholder, including the closing brace of its rule; with no match at
  // all this copies the whole template.
  text += QStringView(vorlage).mid(bis);
  return text;
}

void anwenden(QApplication* anwendung, bool dunkel) {
  // Set before the sheet, because setStyleSheet restyles existing widgets at once, and code that
  // runs during this and asks dunkel_aktiv() must already get the new theme. The flag is stored
  // even when anwendung is null.
  DUNKEL_AKTIV = dunkel;
  if (anwendung) anwendung->setStyleSheet(stylesheet(dunkel));
}

bool dunkel_aktiv() { return DUNKEL_AKTIV; }

void titelleiste_faerben(QWidget* fenster, bool dunkel) {
  if (!fenster) return;
  // A title bar belongs to a top-level window, so any child widget may be passed in; for a widget
  // that is itself a window, window() returns that widget.
  QWidget* oben = fenster->window();
  // winId() creates the native window when there is none yet.
  plattform::titelleiste_dunkel(static_cast<std::uintptr_t>(oben->winId()), dunkel);
}

void klappliste_einrichten(const QList<QComboBox*>& felder) {
  for (QComboBox* feld : felder) {
    if (!feld) continue;
    // Qt ignores this limit for combo boxes that cannot be edited when the style opens the list as
    // a menu-like popup; "combobox-popup: 0" in the template switches that off, so the two belong
    // together.
    feld->setMaxVisibleItems(KLAPPLISTE_ZEILEN);
    // A box with a minimum width of 240 gets a list of at least 240 px, one with no minimum gets
    // 180. The value is read once, so set the box's own minimum width before calling this.
    if (QAbstractItemView* liste = feld->view()) liste->setMinimumWidth(std::max(feld->minimumWidth(), 180));
  }
}

// UpDownArrows only chooses the kind of button; the template then replaces the arrow images with
// the plus and minus glyphs.
void zahlfelder_einrichten(const QList<QAbstractSpinBox*>& felder) {
  for (QAbstractSpinBox* feld : felder)
    if (feld) feld->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// The size hint depends on the current caption and font, so call this after both are set, and
// again after a caption grows. A hint of 90 gives a minimum of 100; a larger minimum set earlier
// is kept, and repeated calls with the same hint do not add up.
void beschriftung_sichern(const QList<QWidget*>& bedienelemente) {
  for (QWidget* element : bedienelemente)
    if (element) element->setMinimumWidth(std::max(element->minimumWidth(), element->sizeHint().width() + 10));
}

}  // namespace theme

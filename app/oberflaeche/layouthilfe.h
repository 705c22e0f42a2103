#pragma once
// Keeps what the user arranged across restarts: the division of a dragged splitter and the
// size and position of a dialog, stored as hex text of Qt's state bytes in the settings of
// the store under keys the caller chooses. Called once from a window's constructor, before
// the window is shown. GUI thread only. Beside that, tipp: the one form in which a tooltip
// shows data.

#include <QList>
#include <QRect>
#include <QString>

#include "einstellungstabelle.h"

class Datenbank;
class QLabel;
class QSplitter;
class QWidget;

namespace layouthilfe {

// A splitter's state is written this long after the user's last drag.
inline constexpr int MERK_TAKT_MS = 400;
// Object names of the helpers left on the splitter (its save timer) and on the window.
inline constexpr const char* MERK_TAKT_NAME = "_merk_takt";
inline constexpr const char* GROESSE_SPEICHERN_NAME = "_groesse_speichern";

// Restores the splitter's division from the setting (else the standard sizes, when given) and
// saves every later drag by the user. Sizes the program sets itself are never saved. Without a
// store only the standard sizes are applied.
void teiler_merken(QSplitter* teiler, Datenbank* db, const einstellungstabelle::Textwert& eintrag,
                   const QList<int>& standard = {});

// Restores the window's geometry from the setting and, for a dialog, saves it whenever the
// dialog finishes (accepted or rejected); the window is then fitted onto the screen
// (auf_schirm_einpassen), also when nothing was stored. Without a store nothing is restored.
void fenster_groesse_merken(QWidget* fenster, Datenbank* db, const einstellungstabelle::Textwert& eintrag);

// Saves the geometry of a window set up by fenster_groesse_merken now; for windows without a
// finished signal, from their own close handling. Does nothing for a window not set up so.
void _groesse_speichern(QWidget* fenster);

// A tooltip that shows data (addresses, names, numbers read from pages): Qt shows a tooltip as
// rich text when it guesses markup (Qt::mightBeRichText), and an <img src="file:…"> would
// load. Such a text comes back escaped inside a paragraph that keeps its blanks and line
// breaks, so it reads exactly as written; any other text comes back unchanged.
QString tipp(const QString& text);

// A word-wrapping label whose style role the stylesheet picks up.
QLabel* beschriftet(const QString& text, const QString& rolle = QStringLiteral("hinweis"));

// Where a window of client geometry `fenster` goes on the free screen area `flaeche`: shrunk so
// that it and a room for its frame fit, then moved just far enough to lie wholly on the area,
// or centred on it when it lies wholly off. A window that fits keeps its geometry.
QRect auf_flaeche(const QRect& fenster, const QRect& flaeche);

// Fits a window that is not maximised onto its screen by auf_flaeche: a placed window (moved or
// restored) onto the screen under its centre, else only shrunk to its parent's or the primary
// screen, so that a dialog still centres itself over its parent when shown.
void auf_schirm_einpassen(QWidget* fenster);

}  // namespace layouthilfe

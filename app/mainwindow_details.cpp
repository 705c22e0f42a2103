// The details pane of the selected article and its price-history chart. Filled in by their
// own work; the widgets exist from the constructor on.

#include "mainwindow.h"

void Hauptfenster::detail_anzeigen() {}

void Hauptfenster::pruefungen_anzeigen() {}

void Hauptfenster::preisbelege_zeigen() {}

void Hauptfenster::_plausi_umschalten(bool) {}

void Hauptfenster::_bild_klick(QMouseEvent*) {}

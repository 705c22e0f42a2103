// The search field, the filter chips and the saved views of the article list.

#include "mainwindow.h"

#include <QLineEdit>

void Hauptfenster::_suche_ansteuern() {
  if (!suche) return;
  suche->setFocus(Qt::ShortcutFocusReason);
  suche->selectAll();
}

void Hauptfenster::_such_begriff_festschreiben() {}

void Hauptfenster::filter_zuruecksetzen() {}

void Hauptfenster::filteransichten_menue() {}

void Hauptfenster::_lauf_filter_setzen(const QString&) {}

void Hauptfenster::_filterchips_aktualisieren() {}

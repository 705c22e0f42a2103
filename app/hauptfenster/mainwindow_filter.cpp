// The search field, the filter chips, the run filter and the saved filter views: forwarders to
// the article list (app/liste/artikelliste), which holds that state.

#include "mainwindow.h"

#include "laufzusammenfassung.h"

// Calls reach artikelliste unchanged and its results come back unchanged, so filter behaviour has
// to be altered there. The pointer is used without a check, so the list must exist before these
// run. _lauf_zurueckgenommen also touches the run summary, and _auswahl_setzen goes to a static
// function that needs no list object.
void Hauptfenster::_suche_ansteuern() { artikelliste->_suche_ansteuern(); }
void Hauptfenster::_such_begriff_festschreiben() { artikelliste->_such_begriff_festschreiben(); }
void Hauptfenster::_such_begriff_entfernen(const QString& begriff) { artikelliste->_such_begriff_entfernen(begriff); }
void Hauptfenster::filter_zuruecksetzen() { artikelliste->filter_zuruecksetzen(); }
void Hauptfenster::_lauf_filter_setzen(const QString& schluessel) { artikelliste->_lauf_filter_setzen(schluessel); }
void Hauptfenster::_lauf_filter_entfernen() { artikelliste->_lauf_filter_entfernen(); }

// Once a run is taken back, its summary describes results that no longer stand, so the panel is
// hidden after the list has reacted. The check allows for a window without that panel.
void Hauptfenster::_lauf_zurueckgenommen() {
  artikelliste->_lauf_zurueckgenommen();
  if (laufzusammenfassung) laufzusammenfassung->hide();
}

void Hauptfenster::_filterchips_aktualisieren() { artikelliste->_filterchips_aktualisieren(); }
void Hauptfenster::_auswahl_setzen(QComboBox* feld, const QString& wert) { Artikelliste::_auswahl_setzen(feld, wert); }
std::vector<Hauptfenster::Filteransicht> Hauptfenster::_filteransichten() { return artikelliste->_filteransichten(); }
void Hauptfenster::filteransichten_menue() { artikelliste->filteransichten_menue(); }
void Hauptfenster::filteransicht_speichern() { artikelliste->filteransicht_speichern(); }
void Hauptfenster::filteransicht_anwenden(const Filteransicht& eintrag) { artikelliste->filteransicht_anwenden(eintrag); }
void Hauptfenster::filteransicht_loeschen() { artikelliste->filteransicht_loeschen(); }

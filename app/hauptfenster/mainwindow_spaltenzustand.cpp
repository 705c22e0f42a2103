// The article list's column state and sorting as the window offers them: forwarders to the
// list (app/liste/artikelliste) and its Listenspalten, which hold that state.

#include "mainwindow.h"

#include <QMenu>

#include "db.h"

// Passes the window's column and sorting calls on to the article list or to its Listenspalten
// object, and keeps no state here. Calls that set up, show, hide or sort columns go to the list
// itself, while order, widths and stored state go to Listenspalten. Some of the latter test
// whether that object exists and otherwise do nothing or return their input; the others require
// it. The two sort helpers at the end are static and need neither object.
void Hauptfenster::_spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar) {
  artikelliste->_spalten_einrichten(spalten, dehnbar);
}
void Hauptfenster::_nachpassen(const QStringList& spalten, const std::set<QString>& versteckt) {
  artikelliste->_nachpassen(spalten, versteckt);
}
std::vector<Zeile> Hauptfenster::_daten_sortieren(std::vector<Zeile> daten) {
  // Without the column object the rows come back in the order in which they arrived.
  return artikelliste->_listenspalten ? artikelliste->_listenspalten->_daten_sortieren(std::move(daten)) : daten;
}
std::vector<Gruppe> Hauptfenster::_liste_sortieren(std::vector<Gruppe> eintraege) {
  // Same rule as for the single rows: no column object, no change of order.
  return artikelliste->_listenspalten ? artikelliste->_listenspalten->_liste_sortieren(std::move(eintraege)) : eintraege;
}
void Hauptfenster::_breiten_sichern() {
  // Without the column object there are no widths to save, and the call has no effect.
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_breiten_sichern();
}
// The three numbers that come with the call are dropped; the column object is only told that the
// order has changed.
void Hauptfenster::_reihenfolge_geaendert(int, int, int) {
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_reihenfolge_geaendert();
}
void Hauptfenster::spaltenmenue(const QPoint& punkt) { artikelliste->spaltenmenue(punkt); }
// From here to _untergrenzen the column object is used without a test, because these calls need a
// real answer or a real target; call them only once it exists. The reference returned here is
// passed through, not copied.
const QStringList& Hauptfenster::_aktuelle_spalten() const { return artikelliste->_listenspalten->_aktuelle_spalten(); }
QString Hauptfenster::_spalten_schluessel() const { return artikelliste->_listenspalten->_spalten_schluessel(); }
Hauptfenster::Spaltenzustand Hauptfenster::_spalten_zustand() { return artikelliste->_listenspalten->_spalten_zustand(); }
void Hauptfenster::_spalten_zustand_sichern(const Spaltenzustand& daten) {
  artikelliste->_listenspalten->_spalten_zustand_sichern(daten);
}
void Hauptfenster::_reihenfolge_anwenden(const QStringList& spalten) { artikelliste->_listenspalten->_reihenfolge_anwenden(spalten); }
std::map<int, int> Hauptfenster::_untergrenzen(const QStringList& spalten) {
  return artikelliste->_listenspalten->_untergrenzen(spalten);
}
void Hauptfenster::_spalten_einpassen(const QStringList& spalten, const std::set<QString>& versteckt,
                                      bool nutzerbreiten) {
  // Tested again, so fitting the columns before the column object exists simply does nothing.
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_spalten_einpassen(spalten, versteckt, nutzerbreiten);
}
void Hauptfenster::_sortieren_setzen(const QString& name, bool ab) { artikelliste->_sortieren_setzen(name, ab); }
void Hauptfenster::_sortierung_aufheben() { artikelliste->_sortierung_aufheben(); }
void Hauptfenster::_spalte_sichtbar_setzen(const QString& name, bool sichtbar) {
  artikelliste->_spalte_sichtbar_setzen(name, sichtbar);
}
void Hauptfenster::_alle_spalten_zeigen() { artikelliste->_alle_spalten_zeigen(); }
void Hauptfenster::_spaltenbreiten_zuruecksetzen() { artikelliste->_spaltenbreiten_zuruecksetzen(); }
// Static in Listenspalten, so a cell text can be turned into a sort number without a list; the
// result may be without a value.
std::optional<double> Hauptfenster::_sortzahl(const QString& wert) { return Listenspalten::_sortzahl(wert); }
std::optional<Hauptfenster::Sortregel> Hauptfenster::_sortschluessel(const QString& name) {
  return Listenspalten::_sortschluessel(name);
}

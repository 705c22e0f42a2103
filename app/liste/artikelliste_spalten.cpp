// The column state's commands on the article list: each hands over to Listenspalten, which
// holds that state, then rebuilds the list and shows the report.

#include "artikelliste.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include "listentabelle.h"

// Carries the header menu's column commands to Listenspalten and brings the table in line with
// them. spaltenmenue builds the menu, a chosen action calls one of the setters, and the setter
// changes the state first, rebuilds through tabelle_laden second and reports last, so that the
// rebuild already reads the new state. That rebuild ends in _spalten_einrichten, which applies the
// columns and queues _nachpassen with its own copies of the names and the hidden set. The setters
// use _listenspalten unchecked: spaltenmenue tests it before the menu exists.
void Artikelliste::_spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar) {
  if (!_listenspalten) return;
  const std::set<QString> versteckt = _listenspalten->_spalten_einrichten(spalten, dehnbar);
  // Once the event loop has laid the list out, the viewport has its real width.
  QTimer::singleShot(0, this, _sicher([this, spalten, versteckt] { _nachpassen(spalten, versteckt); }));
}

void Artikelliste::_nachpassen(const QStringList& spalten, const std::set<QString>& versteckt) {
  // This runs from the event loop, later than the rebuild that queued it, so both conditions are
  // tested again.
  if (_listenspalten && _anbindung.datenbank_offen()) _listenspalten->_nachpassen(spalten, versteckt);
}

std::unique_ptr<QMenu> Artikelliste::_spaltenmenue_bauen(const QPoint& punkt) {
  Listenspalten::Menuebefehle befehle;
  befehle.sortieren = _sicher([this](const QString& name, bool ab) { _sortieren_setzen(name, ab); });
  befehle.sortierung_aufheben = _sicher([this] { _sortierung_aufheben(); });
  befehle.sichtbar_setzen = _sicher([this](const QString& name, bool an) { _spalte_sichtbar_setzen(name, an); });
  befehle.alle_zeigen = _sicher([this] { _alle_spalten_zeigen(); });
  befehle.breiten_zuruecksetzen = _sicher([this] { _spaltenbreiten_zuruecksetzen(); });
  return _listenspalten->_spaltenmenue_bauen(punkt, _fenster, befehle);
}

void Artikelliste::spaltenmenue(const QPoint& punkt) {
  if (!tabelle || !_listenspalten) return;
  const std::unique_ptr<QMenu> menue = _spaltenmenue_bauen(punkt);
  // exec returns only when the menu has closed, and the chosen command, rebuild included, runs
  // inside it while menue still owns the menu.
  menue->exec(tabelle->horizontalHeader()->viewport()->mapToGlobal(punkt));
}

void Artikelliste::_sortieren_setzen(const QString& name, bool ab) {
  const QString bericht = _listenspalten->_sortieren_setzen(name, ab);
  tabelle_laden();
  _anbindung.melden(bericht);
}

void Artikelliste::_sortierung_aufheben() {
  const QString bericht = _listenspalten->_sortierung_aufheben();
  tabelle_laden();
  _anbindung.melden(bericht);
}

void Artikelliste::_spalte_sichtbar_setzen(const QString& name, bool sichtbar) {
  const QString bericht = _listenspalten->_spalte_sichtbar_setzen(name, sichtbar);
  tabelle_laden();
  _anbindung.melden(bericht);
}

void Artikelliste::_alle_spalten_zeigen() {
  const QString bericht = _listenspalten->_alle_spalten_zeigen();
  tabelle_laden();
  _anbindung.melden(bericht);
}

void Artikelliste::_spaltenbreiten_zuruecksetzen() {
  const QString bericht = _listenspalten->_spaltenbreiten_zuruecksetzen();
  tabelle_laden();
  _anbindung.melden(bericht);
}

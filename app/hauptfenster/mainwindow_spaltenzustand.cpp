// The article list's column state and sorting as the window offers them: each method hands
// over to Listenspalten; the commands rebuild the list afterwards and show the report.

#include "mainwindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "db.h"
#include "listentabelle.h"

void Hauptfenster::_spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar) {
  if (!artikelliste->_listenspalten) return;
  const std::set<QString> versteckt = artikelliste->_listenspalten->_spalten_einrichten(spalten, dehnbar);
  // Once the event loop has laid the list out, the viewport has its real width.
  QTimer::singleShot(0, this, _sicher([this, spalten, versteckt] { _nachpassen(spalten, versteckt); }));
}

void Hauptfenster::_nachpassen(const QStringList& spalten, const std::set<QString>& versteckt) {
  if (artikelliste->_listenspalten && _datenbank_offen()) artikelliste->_listenspalten->_nachpassen(spalten, versteckt);
}

std::vector<Zeile> Hauptfenster::_daten_sortieren(std::vector<Zeile> daten) {
  return artikelliste->_listenspalten ? artikelliste->_listenspalten->_daten_sortieren(std::move(daten)) : daten;
}

std::vector<Gruppe> Hauptfenster::_liste_sortieren(std::vector<Gruppe> eintraege) {
  return artikelliste->_listenspalten ? artikelliste->_listenspalten->_liste_sortieren(std::move(eintraege)) : eintraege;
}

void Hauptfenster::_breiten_sichern() {
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_breiten_sichern();
}

void Hauptfenster::_reihenfolge_geaendert(int, int, int) {
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_reihenfolge_geaendert();
}

std::unique_ptr<QMenu> Hauptfenster::_spaltenmenue_bauen(const QPoint& punkt) {
  Listenspalten::Menuebefehle befehle;
  befehle.sortieren = _sicher([this](const QString& name, bool ab) { _sortieren_setzen(name, ab); });
  befehle.sortierung_aufheben = _sicher([this] { _sortierung_aufheben(); });
  befehle.sichtbar_setzen = _sicher([this](const QString& name, bool an) { _spalte_sichtbar_setzen(name, an); });
  befehle.alle_zeigen = _sicher([this] { _alle_spalten_zeigen(); });
  befehle.breiten_zuruecksetzen = _sicher([this] { _spaltenbreiten_zuruecksetzen(); });
  return artikelliste->_listenspalten->_spaltenmenue_bauen(punkt, this, befehle);
}

void Hauptfenster::spaltenmenue(const QPoint& punkt) {
  if (!tabelle || !artikelliste->_listenspalten) return;
  const std::unique_ptr<QMenu> menue = _spaltenmenue_bauen(punkt);
  menue->exec(tabelle->horizontalHeader()->viewport()->mapToGlobal(punkt));
}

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
  if (artikelliste->_listenspalten) artikelliste->_listenspalten->_spalten_einpassen(spalten, versteckt, nutzerbreiten);
}

void Hauptfenster::_sortieren_setzen(const QString& name, bool ab) {
  const QString bericht = artikelliste->_listenspalten->_sortieren_setzen(name, ab);
  tabelle_laden();
  meldung->setText(bericht);
}

void Hauptfenster::_sortierung_aufheben() {
  const QString bericht = artikelliste->_listenspalten->_sortierung_aufheben();
  tabelle_laden();
  meldung->setText(bericht);
}

void Hauptfenster::_spalte_sichtbar_setzen(const QString& name, bool sichtbar) {
  const QString bericht = artikelliste->_listenspalten->_spalte_sichtbar_setzen(name, sichtbar);
  tabelle_laden();
  meldung->setText(bericht);
}

void Hauptfenster::_alle_spalten_zeigen() {
  const QString bericht = artikelliste->_listenspalten->_alle_spalten_zeigen();
  tabelle_laden();
  meldung->setText(bericht);
}

void Hauptfenster::_spaltenbreiten_zuruecksetzen() {
  const QString bericht = artikelliste->_listenspalten->_spaltenbreiten_zuruecksetzen();
  tabelle_laden();
  meldung->setText(bericht);
}

std::optional<double> Hauptfenster::_sortzahl(const QString& wert) { return Listenspalten::_sortzahl(wert); }

std::optional<Hauptfenster::Sortregel> Hauptfenster::_sortschluessel(const QString& name) {
  return Listenspalten::_sortschluessel(name);
}

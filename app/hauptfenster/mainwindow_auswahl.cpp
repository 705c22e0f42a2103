// Check marks, selection and copy: forwarders to the article list (app/liste/artikelliste).

#include "mainwindow.h"

// Each method here passes its arguments and result through unchanged and keeps no state of its
// own. None checks artikelliste, so the list must exist before the first call.
void Hauptfenster::_haken_setzen(int zeile) { artikelliste->_haken_setzen(zeile); }
std::vector<int> Hauptfenster::_gehakte_zeilen() { return artikelliste->_gehakte_zeilen(); }
std::vector<int> Hauptfenster::_ausgewaehlte_zeilen() { return artikelliste->_ausgewaehlte_zeilen(); }
std::vector<int> Hauptfenster::_gemeinte_zeilen() { return artikelliste->_gemeinte_zeilen(); }
// An empty result makes band_zustand disable btn_bearbeiten and put the "select a row first"
// tooltip on it.
std::optional<int> Hauptfenster::_eine_auswahlzeile() { return artikelliste->_eine_auswahlzeile(); }
// band_zustand enables btn_quelle, btn_profil_zuweisen and btn_loeschen only while this is
// non-empty.
std::vector<qint64> Hauptfenster::_markierte_ids() { return artikelliste->_markierte_ids(); }
// Whether a value is present picks the caption of btn_bearbeiten: "Stammdaten bearbeiten" with a
// group, otherwise "Händlerquelle bearbeiten".
std::optional<std::pair<QString, std::vector<qint64>>> Hauptfenster::_gewaehlte_gruppe() {
  return artikelliste->_gewaehlte_gruppe();
}
// Articles first, sources second; band_zustand unpacks them in that order, so (1, 3) reads
// "Markiert: 1 Artikel · 3 Quellen".
std::pair<int, int> Hauptfenster::_markierung_zaehlen() { return artikelliste->_markierung_zaehlen(); }
void Hauptfenster::_haken_geaendert(QTableWidgetItem* eintrag) { artikelliste->_haken_geaendert(eintrag); }
Qt::CheckState Hauptfenster::_haken_gesamtzustand() { return artikelliste->_haken_gesamtzustand(); }
void Hauptfenster::_haken_stand_veraltet() { artikelliste->_haken_stand_veraltet(); }
// An empty optional reaches the list as such, distinct from false.
void Hauptfenster::_haken_gebuendelt(std::optional<bool> gesetzt) { artikelliste->_haken_gebuendelt(gesetzt); }
void Hauptfenster::_alle_haken(bool an) { artikelliste->_alle_haken(an); }
void Hauptfenster::_alle_umschalten() { artikelliste->_alle_umschalten(); }
void Hauptfenster::tabelle_alles_markieren() { artikelliste->tabelle_alles_markieren(); }
void Hauptfenster::auswahl_aufheben() { artikelliste->auswahl_aufheben(); }
void Hauptfenster::markierung_umkehren() { artikelliste->markierung_umkehren(); }
void Hauptfenster::spalte_markieren(int spalte) { artikelliste->spalte_markieren(spalte); }
void Hauptfenster::auswahl_kopieren() { artikelliste->auswahl_kopieren(); }
void Hauptfenster::_kopier_rahmen_zeigen(const QList<QTableWidgetSelectionRange>& bereiche) {
  artikelliste->_kopier_rahmen_zeigen(bereiche);
}
void Hauptfenster::_kopier_rahmen_aus() { artikelliste->_kopier_rahmen_aus(); }

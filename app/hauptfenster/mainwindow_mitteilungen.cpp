// Vendor messages: forwarders to the message bar, which holds the fetch and the bar's state.

#include "mainwindow.h"

#include "mitteilungsleiste.h"

// Passes each call for vendor messages unchanged to the message bar, which therefore has to exist
// before any of these methods is called.
void Hauptfenster::_mitteilungen_pruefen(bool erzwingen) { mitteilungsleiste->_mitteilungen_pruefen(erzwingen); }

void Hauptfenster::mitteilungen_anzeigen() { mitteilungsleiste->mitteilungen_anzeigen(); }

// Takes the outcome of a fetch: the success flag, the messages and the error text go on together,
// and the bar decides what to do with them.
void Hauptfenster::_mitteilungen_fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege,
                                        const QString& fehler) {
  mitteilungsleiste->_mitteilungen_fertig(erfolg, eintraege, fehler);
}

void Hauptfenster::_mitteilung_anzeigen() { mitteilungsleiste->_mitteilung_anzeigen(); }

// The window keeps no copy of the messages; the list is only passed through by reference.
void Hauptfenster::_mitteilungsdialog_zeigen(const std::vector<mitteilungen::Mitteilung>& eintraege) {
  mitteilungsleiste->_mitteilungsdialog_zeigen(eintraege);
}

void Hauptfenster::_mitteilung_link_oeffnen() { mitteilungsleiste->_mitteilung_link_oeffnen(); }

void Hauptfenster::_mitteilung_gelesen() { mitteilungsleiste->_mitteilung_gelesen(); }

// Check marks, selection and copy in the article list. The list rows come with the list
// views; until then nothing is marked.

#include "mainwindow.h"

std::vector<qint64> Hauptfenster::_markierte_ids() { return {}; }

std::optional<std::pair<QString, std::vector<qint64>>> Hauptfenster::_gewaehlte_gruppe() { return std::nullopt; }

void Hauptfenster::_haken_geaendert(QTableWidgetItem*) {}

Qt::CheckState Hauptfenster::_haken_gesamtzustand() { return Qt::Unchecked; }

void Hauptfenster::_haken_stand_veraltet() {}

void Hauptfenster::_alle_umschalten() {}

void Hauptfenster::spalte_markieren(int) {}

void Hauptfenster::auswahl_kopieren() {}

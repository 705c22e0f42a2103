// The article commands: create, edit, further source, bulk price settings, delete. Their
// dialogs come with their own work; until then the commands do nothing.

#include "mainwindow.h"

void Hauptfenster::artikel_anlegen(bool) {}

void Hauptfenster::artikel_bearbeiten() {}

void Hauptfenster::haendlerquelle_bearbeiten(qint64) {}

void Hauptfenster::quelle_hinzufuegen() {}

void Hauptfenster::preisangaben_sammelbearbeiten() {}

void Hauptfenster::artikel_loeschen() {}

// The article commands: create, edit, further source, bulk price settings, delete. Their
// dialogs come with their own work; until then the commands do nothing.

#include "mainwindow.h"

void Hauptfenster::artikel_anlegen(bool) {}

void Hauptfenster::artikel_bearbeiten() {}

void Hauptfenster::haendlerquelle_bearbeiten(qint64) {}

void Hauptfenster::quelle_hinzufuegen() {}

void Hauptfenster::preisangaben_sammelbearbeiten() {}

void Hauptfenster::artikel_loeschen() {}

void Hauptfenster::_quelle_aktualisieren(ArtikelDialog&) {}

void Hauptfenster::zu_artikel_springen(qint64) {}

void Hauptfenster::stammdaten_bearbeiten(const QString&, const std::optional<std::vector<qint64>>&) {}

std::vector<std::pair<QString, QString>> Hauptfenster::_feldaufbau(const std::vector<Feld>&) { return {}; }

void Hauptfenster::_vorlage_verteilen(const QString&, const std::vector<Feld>&, const QString&,
                                      const std::optional<Quelle>&, const std::optional<std::vector<Zeile>>&) {}

// The source results of a query run. Placeholder bodies until they are built.

#include "mainwindow.h"

void Hauptfenster::_preisbeleg_merken(qint64, const Preisbeleg&) {}
void Hauptfenster::_ergebnis(qint64, const std::vector<Feldergebnis>&, const std::optional<Zusatzeintrag>&) {}
void Hauptfenster::_bild_uebernehmen(qint64, const QString&) {}

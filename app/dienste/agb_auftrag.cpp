#include "agb_auftrag.h"

#include "agb.h"

AGBAuftrag::AGBAuftrag() : signale(new AGBSignale) { beim_beenden_abbrechen(signale); }

AGBAuftrag::~AGBAuftrag() { signale->deleteLater(); }

void AGBAuftrag::arbeiten() { emit signale->fertig(agb::laden(_abbruch)); }

// A failure is as good as no document: the cached terms stay.
void AGBAuftrag::scheitern(const QString&) { emit signale->fertig(std::nullopt); }

// The live-page half of the article editor: loading, template offer, marking, image take-over,
// detection and the field test. Placeholder bodies until it is built.

#include "picker.h"

void ArtikelDialog::seite_laden() {}
void ArtikelDialog::websuche_oeffnen() {}
void ArtikelDialog::adresse_uebernehmen() {}
void ArtikelDialog::markieren_starten() {}
void ArtikelDialog::auto_suchen() {}
void ArtikelDialog::testen() {}
bool ArtikelDialog::_vorlage_anbieten() { return false; }
void ArtikelDialog::_geladen(bool) {}
void ArtikelDialog::_abfragen() {}
void ArtikelDialog::_seitenknoepfe(bool) {}

// The saving side of the article editor: validation, own-number check, saving as a shop
// template. Placeholder bodies until it is built.

#include "picker.h"

void ArtikelDialog::pruefen_und_schliessen() {}
bool ArtikelDialog::_duplikat_pruefen() { return true; }
void ArtikelDialog::als_vorlage_speichern() {}

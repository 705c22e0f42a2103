// Placeholder bodies of the market comparison's search-engine pass, so the window compiles and
// links; the pass itself replaces this file.

#include "marktsuche.h"

void MarktSucheDialog::_google_start() {}
void MarktSucheDialog::_google_naechster() {}
void MarktSucheDialog::_google_laden() {}
void MarktSucheDialog::_google_auslesen() {}
void MarktSucheDialog::_google_klick_da(const QVariant&) {}
void MarktSucheDialog::_google_seite_scan() {}
void MarktSucheDialog::_google_seite_fertig(const QVariant&) {}
void MarktSucheDialog::_google_naechster_klick() {}
void MarktSucheDialog::_google_shop_abschluss() {}
void MarktSucheDialog::_captcha_pause() {}
void MarktSucheDialog::_captcha_weiter() {}

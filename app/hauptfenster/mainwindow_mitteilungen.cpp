// Vendor messages: the check, the bell, the message bar and the list.

#include "mainwindow.h"

#include <QLabel>

#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::_mitteilungen_pruefen(bool) {}

void Hauptfenster::mitteilungen_anzeigen() { meldung->setText(mainwindow::unverfuegbar(u"btn_mitteilungen"_s)); }

void Hauptfenster::_mitteilung_link_oeffnen() {}

void Hauptfenster::_mitteilung_gelesen() {}

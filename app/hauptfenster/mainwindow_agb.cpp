// The terms of use: the check of a newer version and the legal texts window.

#include "mainwindow.h"

#include <QLabel>

#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::_agb_pruefen() {}

void Hauptfenster::rechtstexte_zeigen() { meldung->setText(mainwindow::unverfuegbar(u"btn_rechtliches"_s)); }

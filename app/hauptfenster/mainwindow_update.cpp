// The update check, the download and the hand-over to the installer.

#include "mainwindow.h"

#include <QLabel>

#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::nach_updates_suchen() { meldung->setText(mainwindow::unverfuegbar(u"btn_update"_s)); }

void Hauptfenster::_update_download_fertig() {}

// Vendor checks, messages, updates, help and the set-up step bar. The vendor documents, the
// manual, the tours and the steps come with their own work; until then the checks do nothing.

#include "mainwindow.h"

#include <QFrame>
#include <QLabel>

#include "db.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::_versionspflicht_pruefen() {}

void Hauptfenster::_mitteilungen_pruefen(bool) {}

void Hauptfenster::_shopregeln_pruefen() {}

void Hauptfenster::_agb_pruefen() {}

void Hauptfenster::_konfig_pruefen() {}

void Hauptfenster::_tour_beim_erststart() {}

void Hauptfenster::schritte_anzeigen() {
  // The steps come with the step bar's own work; without them there is nothing to show.
  if (schrittleiste) schrittleiste->hide();
}

void Hauptfenster::schrittleiste_ausblenden() {
  if (_datenbank_offen()) db->einstellung_setzen(u"schrittleiste"_s, u"0"_s);
  if (schrittleiste) schrittleiste->hide();
  meldung->setText(
      t(u"Schrittleiste ausgeblendet – unter Einstellungen → Erweitert → Oberfläche wieder einschaltbar."_s));
}

void Hauptfenster::mitteilungen_anzeigen() { meldung->setText(mainwindow::unverfuegbar(u"btn_mitteilungen"_s)); }

void Hauptfenster::_mitteilung_link_oeffnen() {}

void Hauptfenster::_mitteilung_gelesen() {}

void Hauptfenster::handbuch_zeigen() { meldung->setText(mainwindow::unverfuegbar(u"btn_handbuch"_s)); }

void Hauptfenster::tutorial_hub() { meldung->setText(mainwindow::unverfuegbar(u"btn_rundgang"_s)); }

void Hauptfenster::rechtstexte_zeigen() { meldung->setText(mainwindow::unverfuegbar(u"btn_rechtliches"_s)); }

void Hauptfenster::nach_updates_suchen() { meldung->setText(mainwindow::unverfuegbar(u"btn_update"_s)); }

void Hauptfenster::_versionssperre_zeigen() {}

void Hauptfenster::_update_download_fertig() {}

// Help: the manual, the guide and the tours, and the set-up step bar.

#include "mainwindow.h"

#include <QLabel>
#include <QFrame>
#include <QMenu>
#include <QPushButton>

#include "db.h"
#include "hilfe.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

Hilfeaktionen Hauptfenster::_hilfe_aktionen() {
  return {
      {u"artikel_anlegen"_s, [this] { artikel_anlegen(); }},
      {u"shop_oeffnen"_s, [this] { shop_oeffnen(); }},
      {u"marktvergleich"_s, [this] { marktvergleich(); }},
      {u"haendler"_s, [this] { reiter_waehlen(u"shops"_s); }},
      {u"aktualisieren"_s, [this] { abfragen(true); }},
  };
}

void Hauptfenster::handbuch_zeigen() {
  // Each action behind the window's own boundary, so that a failing one rolls the store back.
  Hilfeaktionen aktionen = _hilfe_aktionen();
  for (auto& [schluessel, tun] : aktionen) tun = [this, ziel = tun] { _abfangen(ziel); };
  HandbuchFenster fenster(this, std::move(aktionen));
  fenster.exec();
}

Hauptfenster::Menueeintraege Hauptfenster::_hilfe_menue_eintraege() {
  return {
      Menueeintrag{t(u"Benutzerhandbuch …"_s), [this] { handbuch_zeigen(); }},
      std::nullopt,
      Menueeintrag{t(u"Nach Updates suchen …"_s), [this] { nach_updates_suchen(); }},
  };
}

void Hauptfenster::hilfe_menue() {
  std::unique_ptr<QMenu> menue(_menue_bauen(_hilfe_menue_eintraege()));
  menue->exec(btn_hilfe->mapToGlobal(QPoint(0, btn_hilfe->height())));
}

void Hauptfenster::tutorial_hub() { meldung->setText(mainwindow::unverfuegbar(u"btn_rundgang"_s)); }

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

#pragma once
// The market comparison's waits for tests: a tenth of their real length, in the same
// proportions, so that a run over loopback pages takes seconds.

#include "marktsuche.h"

namespace marktsuche_zeiten {

inline MarktSucheDialog::Laufzeiten kurz() {
  MarktSucheDialog::Laufzeiten z;
  z.settle = 140;
  z.frist = 1600;
  z.frist_tippen = 1300;
  z.frist_nachlesen = 1200;
  z.frist_nachscan = 900;
  z.rueckfall = 420;
  z.vor_tippen = 70;
  z.vor_lesen = 90;
  z.nach_tippen = 280;
  z.nachlesen = 220;
  z.nachscan = 280;
  z.captcha_weiter = 40;
  z.http_profil = 1500;
  z.skript_wache = 1500;
  return z;
}

}  // namespace marktsuche_zeiten

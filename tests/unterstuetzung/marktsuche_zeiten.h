#pragma once
// The market comparison's waits for tests: a tenth of their real length, in the same
// proportions, so that a run over loopback pages takes seconds.

#include "marktsuche.h"

namespace marktsuche_zeiten {

inline MarktSucheDialog::Laufzeiten kurz() {
  MarktSucheDialog::Laufzeiten z;
  z.settle = 30;
  z.frist = 1600;
  z.frist_tippen = 1300;
  z.frist_nachlesen = 1200;
  z.frist_nachscan = 900;
  z.rueckfall = 420;
  z.vor_tippen = 15;
  z.vor_lesen = 15;
  z.nach_tippen = 50;
  z.nachlesen = 40;
  z.ruhe = 120;
  z.lesen_max = 800;
  z.nachscan = 80;
  z.captcha_weiter = 40;
  z.http_profil = 1500;
  z.skript_wache = 1500;
  return z;
}

}  // namespace marktsuche_zeiten

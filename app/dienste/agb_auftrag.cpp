#include "agb_auftrag.h"

#include "agb.h"

AGBAuftrag::AGBAuftrag() : signale(new AGBSignale) { beim_beenden_abbrechen(signale); }

AGBAuftrag::~AGBAuftrag() { signale->deleteLater(); }

void AGBAuftrag::run() {
  std::optional<signiert::Dokument> dokument;
  try {
    dokument = agb::laden(_abbruch);
  } catch (const std::exception&) {
    dokument.reset();
  }
  emit signale->fertig(dokument);
}

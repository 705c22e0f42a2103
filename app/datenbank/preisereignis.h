#pragma once
// A price change as the store's history yields it: the e-mail report and the evaluations both
// read these records, so they live below both.

#include <QString>
#include <QtGlobal>
#include <optional>

// One price change of one source: a successful reading whose price differs from the source's
// previous successful reading.
struct Preisereignis {
  qint64 artikel_id = 0;
  QString zeitpunkt;  // of the later reading, as stored
  QString eigene_nummer;
  QString bezeichnung;
  QString bereich;
  QString shop;  // domain_von(url)
  QString url;
  double vorher = 0.0;
  double jetzt = 0.0;
  double aenderung = 0.0;  // jetzt − vorher
  double prozent = 0.0;    // signed, unrounded
  std::optional<double> eigener_preis;  // as stored, in its own basis
  bool wichtig = false;
  QString profil;  // "Standard" when empty
};

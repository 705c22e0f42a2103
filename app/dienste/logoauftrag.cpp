#include "logoauftrag.h"

#include "netz.h"
#include "programm.h"

using namespace Qt::StringLiterals;

LogoAuftrag::LogoAuftrag(QString adresse_) : adresse(std::move(adresse_)) {}

void LogoAuftrag::arbeiten() {
  const auto [daten, typ] = holen(adresse);
  // A receiver that is gone by now simply gets nothing.
  emit signale.fertig(daten, typ);
}

void LogoAuftrag::scheitern(const QString&) { emit signale.fertig({}, {}); }

std::pair<QByteArray, QString> LogoAuftrag::holen(const QString& adresse) {
  netz::Anfrage anfrage;
  anfrage.url = adresse;
  anfrage.kopfzeilen = {{u"User-Agent"_s, QString::fromUtf8(programm::PROGRAMM) + u"-Icon/1.0"_s}};
  anfrage.entpacken = false;  // nothing but the User-Agent goes out
  anfrage.verbindung_ms = ZEIT_MS;
  anfrage.lesen_ms = ZEIT_MS;
  anfrage.gesamt_ms = ZEIT_MS;
  anfrage.hoechstgroesse = HOECHSTGROESSE;
  anfrage.abschneiden = false;  // a logo cut off at the cap would stay broken: too big is a failure
  const netz::Antwort antwort = netz::holen(anfrage);
  if (!antwort.ok) return {};
  return {antwort.inhalt, antwort.inhaltstyp};
}

#include "mailauftrag.h"

#include "fehler.h"

#include <exception>

MailAuftrag::MailAuftrag(Versandauftrag auftrag_, std::function<int(const Versandauftrag&)> sender)
    : auftrag(std::move(auftrag_)), _sender(std::move(sender)) {}

void MailAuftrag::run() {
  bool erfolg = false;
  QString fehler;
  int anzahl = 0;
  try {
    anzahl = _sender ? _sender(auftrag) : benachrichtigungen::senden(auftrag);
    erfolg = true;
  } catch (const Meldungsfehler& f) {
    fehler = f.meldung();
  } catch (const std::exception& f) {
    fehler = QString::fromUtf8(f.what());
  } catch (...) {
    fehler = QStringLiteral("?");
  }
  laeuft = false;
  // No error leaves run(): it travels in the signal.
  emit signale.fertig(erfolg, fehler, erfolg ? anzahl : 0, erfolg ? auftrag.zeitpunkt : QString());
}

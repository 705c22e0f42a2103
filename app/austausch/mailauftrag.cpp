/*
 * Runs one send order through the given sender, or benachrichtigungen::senden when none was given,
 * and reports the count or the error text by signal.
 */
#include "mailauftrag.h"

MailAuftrag::MailAuftrag(Versandauftrag auftrag_, std::function<int(const Versandauftrag&)> sender)
    : auftrag(std::move(auftrag_)), _sender(std::move(sender)) {}

void MailAuftrag::arbeiten() {
  const int anzahl = _sender ? _sender(auftrag) : benachrichtigungen::senden(auftrag);
  emit signale.fertig(true, QString(), anzahl, auftrag.zeitpunkt);
}

void MailAuftrag::scheitern(const QString& fehler) { emit signale.fertig(false, fehler, 0, QString()); }

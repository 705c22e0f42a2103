// The settings dialog's buttons and couplings that act at once, without writing its fields.
// Placeholders until the actions are built.

#include "einstellungen.h"

#include "mainwindow.h"

void EinstellungenDialog::_mail_automatisch_erkennen(bool) {}
void EinstellungenDialog::_mail_adresse_geaendert() {}
QString EinstellungenDialog::_mail_adresse() const { return {}; }
void EinstellungenDialog::_mail_sicherheit_gewechselt() {}
void EinstellungenDialog::_mail_port_gewechselt(int) {}
void EinstellungenDialog::_mail_hilfe_aktualisieren() {}
void EinstellungenDialog::_mail_hilfe_oeffnen() {}
void EinstellungenDialog::mail_vorschau() {}
void EinstellungenDialog::testmail_senden() {}
void EinstellungenDialog::_testmail_fertig(bool, const QString&, int, const QString&) {}
void EinstellungenDialog::aufgabe_einrichten() {}
void EinstellungenDialog::aufgabe_entfernen() {}
void EinstellungenDialog::_nach_updates_suchen() {}
Hauptfenster* EinstellungenDialog::_hauptfenster() const { return qobject_cast<Hauptfenster*>(parentWidget()); }
QVariant EinstellungenDialog::_hauptfenster_aufrufen(const char*, const QVariantList&) { return {}; }
void EinstellungenDialog::sicherung_jetzt() {}
void EinstellungenDialog::sicherung_wiederherstellen() {}
void EinstellungenDialog::sicherungsordner_oeffnen() {}
void EinstellungenDialog::update_sicherung_wiederherstellen() {}
void EinstellungenDialog::preisbelege_loeschen() {}
Speicherstand EinstellungenDialog::speicher_aktualisieren() { return {}; }
void EinstellungenDialog::speicher_optimieren() {}
void EinstellungenDialog::ordner_oeffnen() {}
void EinstellungenDialog::woerterbuch_pflegen() {}
void EinstellungenDialog::alles_loeschen() {}

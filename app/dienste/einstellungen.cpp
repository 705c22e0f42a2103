// The settings dialog: its sections, tabs and fields, reading and saving.

#include "einstellungen.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include "db.h"

Einstellungsblock::Einstellungsblock(const QString& titel) {
  kasten = titel.isEmpty() ? new QWidget : new QGroupBox(titel);
  gitter = new QGridLayout(kasten);
}
Einstellungsblock& Einstellungsblock::feld(const QString&, QWidget*, const QString&) { return *this; }
Einstellungsblock& Einstellungsblock::feld(const QString&, QLayout*, const QString&) { return *this; }
Einstellungsblock& Einstellungsblock::voll(QWidget*, const QString&) { return *this; }
Einstellungsblock& Einstellungsblock::voll(QLayout*, const QString&) { return *this; }
Einstellungsblock& Einstellungsblock::hinweis(const QString&) { return *this; }

namespace einstellungen {
const QStringList& REITER() {
  static const QStringList reiter{QStringLiteral("abfrage")};
  return reiter;
}
int reiter_index(const QVariant&) { return 0; }
std::pair<int, int> uhrzeit_lesen(const QString&) { return {6, 0}; }
QScrollArea* _reiter(const std::vector<Einstellungsblock>&) { return new QScrollArea; }
}  // namespace einstellungen

EinstellungenDialog::EinstellungenDialog(Datenbank& datenbank, QWidget* eltern, const QVariant&)
    : QDialog(eltern), db(datenbank) {}
EinstellungenDialog::~EinstellungenDialog() = default;
void EinstellungenDialog::speichern() {}
void EinstellungenDialog::_kennung_gewechselt() {}
void EinstellungenDialog::_kurzstatus_aktualisieren() {}
void EinstellungenDialog::_zeitfelder_zeigen() {}
void EinstellungenDialog::_sicherung_speicher_anzeigen() {}
void EinstellungenDialog::_auto_ordner_waehlen() {}
void EinstellungenDialog::_sicherungsordner_waehlen() {}
void EinstellungenDialog::_aufbauen(const QVariant&) {}
QWidget* EinstellungenDialog::_reiter_abfrage() { return nullptr; }
QWidget* EinstellungenDialog::_reiter_automatik() { return nullptr; }
QWidget* EinstellungenDialog::_reiter_export() { return nullptr; }
QWidget* EinstellungenDialog::_reiter_sicherung() { return nullptr; }
QWidget* EinstellungenDialog::_reiter_aktualisierung() { return nullptr; }
QWidget* EinstellungenDialog::_reiter_erweitert() { return nullptr; }
void EinstellungenDialog::_felder_fuellen() {}
void EinstellungenDialog::_verbinden() {}
std::vector<std::pair<QString, QString>> EinstellungenDialog::_werte() const { return {}; }

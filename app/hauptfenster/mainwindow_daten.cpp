// Import, export, packages, backups and storage care of the main window. The commands come
// with their own work; until then they do nothing and report nothing.

#include "mainwindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

const QStringList& Hauptfenster::MASCHINEN_SPALTEN() {
  // Machine-readable: never translated.
  static const QStringList namen{u"item_no"_s,        u"description"_s,    u"category"_s,  u"shop"_s,
                                 u"market"_s,         u"url"_s,            u"price"_s,     u"currency"_s,
                                 u"previous_price"_s, u"difference"_s,     u"change_percent"_s,
                                 u"own_price"_s,      u"gap_to_cheapest"_s, u"factor"_s,   u"status"_s,
                                 u"checked_at"_s,     u"action_type"_s};
  return namen;
}

std::optional<QString> Hauptfenster::_automatische_sicherung_pruefen() { return std::nullopt; }

void Hauptfenster::_automatische_speicherpflege_pruefen() {}

void Hauptfenster::artikel_importieren() { meldung->setText(mainwindow::unverfuegbar(u"btn_import"_s)); }

void Hauptfenster::import_menue() { meldung->setText(mainwindow::unverfuegbar(u"btn_import"_s)); }

void Hauptfenster::export_menue() { meldung->setText(mainwindow::unverfuegbar(u"btn_export"_s)); }

void Hauptfenster::_export_schnell() {
  reiter_waehlen(u"import"_s);
  export_menue();
}

void Hauptfenster::_bericht_melden() {}

QStringList Hauptfenster::automatischer_export() { return {}; }

bool Hauptfenster::_mailbericht_starten() { return false; }

void Hauptfenster::_mailbericht_fertig(bool, const QString&) {
  if (lauf_fertig_beenden) QTimer::singleShot(500, QCoreApplication::instance(), &QCoreApplication::quit);
}

bool Hauptfenster::datenbank_wiederherstellen(const QString&, QWidget*) { return false; }

void Hauptfenster::vollpaket_einlesen() {}

std::optional<QString> Hauptfenster::_letzte_uebernahme_sicherung() { return std::nullopt; }

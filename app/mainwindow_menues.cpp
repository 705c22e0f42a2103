// Command menus, undo and the window openers. The menus and dialogs come with their own
// work; the undo wiring and the small helpers that other parts use are here already.

#include "mainwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

Hauptfenster::Sanduhr::Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

Hauptfenster::Sanduhr::~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }

std::unique_ptr<Hauptfenster::Sanduhr> Hauptfenster::_sanduhr() { return std::make_unique<Sanduhr>(); }

QString Hauptfenster::_heim_waehrung() {
  // The home market's currency comes with the retailer catalogue; until then the euro.
  return u"€"_s;
}

void Hauptfenster::artikelmenue_zeigen(const QPoint&) {}

void Hauptfenster::preisabfrage_menue(const QPoint&) {}

void Hauptfenster::einstellungen(const std::optional<QString>&) {}

void Hauptfenster::maerkte_verwalten() {}

void Hauptfenster::shop_oeffnen() {}

void Hauptfenster::_shop_fenster_zeigen(const QString&, const QString&) {}

void Hauptfenster::vorlagen_verwalten(const std::optional<QString>&) {}

void Hauptfenster::profil_zuweisen() {}

void Hauptfenster::aenderungen_quittieren() {}

std::shared_ptr<Schritt> Hauptfenster::_schritt_merken(const QString& beschreibung,
                                                       const std::optional<std::vector<qint64>>& artikel_ids,
                                                       bool alle, bool mit_vorlagen, bool nur_artikel) {
  return schritte->merken(beschreibung, artikel_ids, alle, mit_vorlagen, nur_artikel);
}

void Hauptfenster::_schritt_abschliessen(const std::shared_ptr<Schritt>& eintrag) {
  schritte->abschliessen(eintrag);
  _zurueck_anzeigen();
}

void Hauptfenster::_zurueck_anzeigen() {
  if (!btn_zurueck || !schritte) return;
  const bool moeglich = schritte->moeglich();
  btn_zurueck->setEnabled(moeglich && !lauf);
  btn_zurueck->setToolTip(moeglich ? t(u"Zurücknehmen: "_s) + schritte->naechste_beschreibung() + u" (Strg+Z)"_s
                                   : t(u"Es gibt nichts zurückzunehmen."_s));
}

void Hauptfenster::schritt_zurueck() {}

// Import, export, packages, backups and storage care of the main window. The exports and the
// table import forward to app/austausch; the other commands come with their own work and until
// then do nothing.

#include "mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "csv.h"
#include "db.h"
#include "importieren.h"
#include "mainwindow_tabelle.h"
#include "maschinen_csv.h"
#include "rueckfrage.h"
#include "rueckgaengig.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

const QStringList& Hauptfenster::MASCHINEN_SPALTEN() { return maschinen_csv::SPALTEN(); }

// ---- exports: thin forwarders to app/austausch --------------------------------------------

std::unique_ptr<QMenu> Hauptfenster::_export_menue_bauen() {
  auto menue = std::make_unique<QMenu>(this);
  menue->setToolTipsVisible(true);
  const auto eintrag = [&](const QString& text, const QString& tipp, void (Hauptfenster::*befehl)()) {
    QAction* aktion = menue->addAction(text);
    if (!tipp.isEmpty()) aktion->setToolTip(tipp);
    connect(aktion, &QAction::triggered, this, _sicher([this, befehl] { (this->*befehl)(); }));
  };
  // A command of this menu that this version does not have yet: shown, switched off, with why.
  const auto fehlt = [&](const QString& text, const QString& befehl) {
    QAction* aktion = menue->addAction(text);
    aktion->setEnabled(false);
    aktion->setToolTip(mainwindow::unverfuegbar(befehl));
  };
  eintrag(t(u"Liste wie angezeigt – Excel (.xlsx)"_s),
          t(u"Genau die sichtbaren Spalten, in ihrer Reihenfolge – so, wie die Liste gerade aussieht."_s),
          &Hauptfenster::export_liste_xlsx);
  eintrag(t(u"Liste wie angezeigt – CSV (.csv)"_s), {}, &Hauptfenster::export_liste_csv);
  menue->addSeparator();
  eintrag(t(u"Alle Daten – Excel (.xlsx), fertig formatiert"_s), {}, &Hauptfenster::export_xlsx);
  eintrag(t(u"Alle Daten – CSV (.csv)"_s), {}, &Hauptfenster::export_csv);
  eintrag(t(u"Als maschinenlesbare CSV – für Warenwirtschaft und Skripte"_s),
          t(u"Feste englische Spaltennamen, Punkt als Dezimaltrenner, ISO-Datum.\nDieses Format ändert sich nicht "
            "mehr – darauf kann sich eine Schnittstelle verlassen."_s),
          &Hauptfenster::export_maschinell);
  menue->addSeparator();
  fehlt(t(u"Artikel weitergeben (Paket für Kollegen) …"_s), u"paket_erzeugen"_s);
  fehlt(t(u"Vollständige Sicherung erstellen (mit Preisen) …"_s), u"sicherung_erstellen"_s);
  return menue;
}

void Hauptfenster::export_menue() {
  const std::unique_ptr<QMenu> menue = _export_menue_bauen();
  menue->exec(btn_export->mapToGlobal(QPoint(0, btn_export->height())));
}

QString Hauptfenster::_ziel_waehlen(const QString& endung, const QString& filter_text) {
  const QString name = u"lumeranthe_"_s + zeit::jetzt().toString(u"yyyy-MM-dd_HHmm"_s) + u'.' + endung;
  return rueckfrage::datei_speichern(this, u"Speichern"_s, QDir::home().filePath(name), filter_text);
}

void Hauptfenster::_schreibfehler(const QString& ziel, const QString& fehler) {
  const QString bericht = ziel + u": "_s + fehler;
  if (still)
    mainwindow::ausgeben(u"Export fehlgeschlagen: "_s + bericht);
  else
    rueckfrage::kritisch(this, t(u"Speichern fehlgeschlagen"_s), fehler);
  meldung->setText(t(u"Export fehlgeschlagen – "_s) + bericht);
}

export_daten::Exporttabelle Hauptfenster::_exportdaten() { return export_daten::exportdaten(*db); }

bool Hauptfenster::_xlsx_schreiben(const QString& ziel) {
  const QString fehler = export_daten::xlsx_schreiben(*db, ziel);
  if (fehler.isEmpty()) return true;
  _schreibfehler(ziel, fehler);
  return false;
}

void Hauptfenster::_excel_auswertung(xlsx::Mappe& mappe, const xlsx::Format& kopf) {
  export_daten::excel_auswertung(*db, mappe, kopf);
}

bool Hauptfenster::_csv_schreiben(const QString& ziel, bool nur_geaendert) {
  const QString fehler = export_daten::csv_schreiben(*db, ziel, nur_geaendert);
  if (fehler.isEmpty()) return true;
  _schreibfehler(ziel, fehler);
  return false;
}

bool Hauptfenster::_maschinen_csv_schreiben(const QString& ziel) {
  const QString fehler = maschinen_csv::schreiben(*db, ziel);
  if (fehler.isEmpty()) return true;
  _schreibfehler(ziel, fehler);
  return false;
}

void Hauptfenster::export_xlsx() {
  const QString ziel = _ziel_waehlen(u"xlsx"_s, u"Excel-Datei (*.xlsx)"_s);
  if (ziel.isEmpty()) return;
  if (_xlsx_schreiben(ziel)) meldung->setText(u"Gespeichert unter "_s + ziel);
}

void Hauptfenster::export_csv() {
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  if (_csv_schreiben(ziel)) meldung->setText(u"Gespeichert unter "_s + ziel);
}

bool Hauptfenster::_ansicht_leer_pruefen() {
  if (tabelle->rowCount() > 0) return false;
  rueckfrage::information(this, t(u"Nichts zu exportieren"_s), t(u"Die Liste ist leer."_s));
  return true;
}

listenexport::Liste Hauptfenster::_tabelle_wie_angezeigt() {
  const int preisspalte = _ansicht() == u"gruppe"_s ? mainwindow::GRUPPE_BESTER_PREIS : mainwindow::SPALTE_PREIS;
  return listenexport::wie_angezeigt(*tabelle, _aktuelle_spalten(), mainwindow::SPALTE_HAKEN, preisspalte);
}

void Hauptfenster::export_liste_csv() {
  if (_ansicht_leer_pruefen()) return;
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  const QChar trenner = csv::trenner_aus_einstellung(db->einstellung(u"csv_trenner"_s, u";"_s));
  const QString fehler = listenexport::csv_schreiben(_tabelle_wie_angezeigt(), ziel, trenner);
  if (!fehler.isEmpty()) return _schreibfehler(ziel, fehler);
  meldung->setText(u"Gespeichert unter "_s + ziel);
}

void Hauptfenster::export_liste_xlsx() {
  if (_ansicht_leer_pruefen()) return;
  const QString ziel = _ziel_waehlen(u"xlsx"_s, u"Excel-Datei (*.xlsx)"_s);
  if (ziel.isEmpty()) return;
  const QString fehler = listenexport::xlsx_schreiben(_tabelle_wie_angezeigt(), ziel);
  if (!fehler.isEmpty()) return _schreibfehler(ziel, fehler);
  meldung->setText(u"Gespeichert unter "_s + ziel);
}

void Hauptfenster::export_maschinell() {
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  if (_maschinen_csv_schreiben(ziel)) meldung->setText(t(u"Maschinenlesbare Datei geschrieben: "_s) + ziel);
}

std::optional<QString> Hauptfenster::_automatische_sicherung_pruefen() { return std::nullopt; }

void Hauptfenster::_automatische_speicherpflege_pruefen() {}

// ---- import: a thin forwarder to app/austausch ----------------------------------------------

void Hauptfenster::artikel_importieren() {
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Import aus Datei"_s, std::nullopt, true);
  ImportDialog dialog(db.get(), this);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) {
    // Nothing was written: the step goes again, so the undo history stays as it was.
    std::erase(schritte->stapel, schritt);
    _zurueck_anzeigen();
    return;
  }
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  meldung->setText(dialog.ergebnis_text.isEmpty() ? t(u"Import abgeschlossen."_s) : dialog.ergebnis_text);
}

std::unique_ptr<QMenu> Hauptfenster::_import_menue_bauen() {
  auto menue = std::make_unique<QMenu>(this);
  menue->setToolTipsVisible(true);
  QAction* liste = menue->addAction(t(u"Artikelliste aus Excel oder CSV …"_s));
  liste->setToolTip(t(u"Eine Tabelle mit Artikelnummern und Adressen einlesen – der übliche Weg, um viele Artikel auf "
                      u"einmal anzulegen."_s));
  connect(liste, &QAction::triggered, this, _sicher([this] { artikel_importieren(); }));
  // Packages come with their own work; until then their entries say why they are switched off.
  const auto fehlt = [&](const QString& text, const QString& befehl) {
    QAction* aktion = menue->addAction(text);
    aktion->setEnabled(false);
    aktion->setToolTip(mainwindow::unverfuegbar(befehl));
  };
  fehlt(t(u"Artikelpaket einlesen (.obpaket) …"_s), u"paket_einlesen"_s);
  menue->addSeparator();
  fehlt(t(u"Vollständiges Paket eines Kollegen einlesen (.obvoll) …"_s), u"vollpaket_einlesen"_s);
  return menue;
}

void Hauptfenster::import_menue() {
  const std::unique_ptr<QMenu> menue = _import_menue_bauen();
  menue->exec(btn_import->mapToGlobal(QPoint(0, btn_import->height())));
}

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

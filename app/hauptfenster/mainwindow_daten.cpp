// Import, export, packages, backups and storage care of the main window, and the run end's
// reporting: the change report, the automatic export and the e-mail report job. The commands
// forward to app/austausch.

#include "mainwindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "benachrichtigungen.h"
#include "browser.h"
#include "csv.h"
#include "db.h"
#include "fehler.h"
#include "importieren.h"
#include "konfig.h"
#include "paket.h"
#include "shopfenster.h"
#include "mailauftrag.h"
#include "listentabelle.h"
#include "maschinen_csv.h"
#include "matcher.h"
#include "price_parse.h"
#include "rueckfrage.h"
#include "rueckgaengig.h"
#include "runner.h"
#include "sicherung_befehle.h"
#include "sicherungen.h"
#include "sprache.h"
#include "texte.h"
#include "uebergabe.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

// Carries data into and out of the article store: file exports, article packages, backups,
// restore, the handover between machines, and the reporting after a run. An export command asks
// for a target path, stops on an empty one and calls a writer that returns an empty text on
// success or a reason, which _schreibfehler reports. Imports record an undo step before their
// dialog opens and drop it again unless the dialog is accepted. A restore swaps the stored data
// and then rereads what the running program had taken from it. The mail report is split into a
// start and a finish that share _mailauftrag as the mark of a running job.
const QStringList& Hauptfenster::MASCHINEN_SPALTEN() { return maschinen_csv::SPALTEN(); }

// ---- exports: thin forwarders to app/austausch --------------------------------------------

std::unique_ptr<QMenu> Hauptfenster::_export_menue_bauen() {
  // The menu has two owners, the returned pointer and this window as its Qt parent. That is fine
  // because a QObject removes itself from its parent when it is destroyed first, as happens in
  // export_menue.
  auto menue = std::make_unique<QMenu>(this);
  menue->setToolTipsVisible(true);
  // The command is a member pointer captured by value, because the parameter no longer exists when
  // the action fires. With an empty tip no tooltip is set, and Qt then shows the action's own
  // text.
  const auto eintrag = [&](const QString& text, const QString& tipp, void (Hauptfenster::*befehl)()) {
    QAction* aktion = menue->addAction(text);
    if (!tipp.isEmpty()) aktion->setToolTip(tipp);
    connect(aktion, &QAction::triggered, this, _sicher([this, befehl] { (this->*befehl)(); }));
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
  // This entry is connected directly because eintrag takes only commands without arguments. The
  // false selects the hand-over of marked articles; sicherung_erstellen calls the same method with
  // true.
  connect(menue->addAction(t(u"Artikel weitergeben (Paket für Kollegen) …"_s)), &QAction::triggered, this,
          _sicher([this] { paket_erzeugen(false); }));
  eintrag(t(u"Vollständige Sicherung erstellen (mit Preisen) …"_s), {}, &Hauptfenster::sicherung_erstellen);
  // The permission is read each time the menu is built, so a changed configuration shows at the
  // next opening. vollpaket_erzeugen asks again when it runs.
  if (konfig::vollpaket_erlaubt(*db)) {
    menue->addSeparator();
    eintrag(t(u"Alles an Kollegen übergeben – inkl. Anmeldungen …"_s),
            t(u"Erstellt EIN Paket mit dem kompletten Datenbestand dieses Rechners: Artikel, Preise, Verlauf UND die "
              u"Browser-Anmeldungen samt Cookies. Der Kollege liest es ein und hat denselben Stand.\nAchtung: Damit "
              u"werden auch Passwörter/Anmeldungen weitergegeben."_s),
            &Hauptfenster::vollpaket_erzeugen);
  }
  return menue;
}

void Hauptfenster::export_menue() {
  const std::unique_ptr<QMenu> menue = _export_menue_bauen();
  // exec blocks until the menu is closed, which keeps the local pointer alive while an action is
  // chosen. The point (0, height) is the button's lower left corner, so the menu opens directly
  // beneath it.
  menue->exec(btn_export->mapToGlobal(QPoint(0, btn_export->height())));
}

// Asks for the target file and returns its path; the callers treat an empty path as a cancelled
// dialog and end without a message. The proposed name carries the time to the minute, so two
// exports within the same minute propose the same name.
QString Hauptfenster::_ziel_waehlen(const QString& endung, const QString& filter_text) {
  const QString name = u"lumeranthe_"_s + zeit::jetzt().toString(u"yyyy-MM-dd_HHmm"_s) + u'.' + endung;
  return rueckfrage::datei_speichern(this, u"Speichern"_s, QDir::home().filePath(name), filter_text);
}

void Hauptfenster::_schreibfehler(const QString& ziel, const QString& grund) {
  // The writers of the foundations give their reasons (a full disk above all) in German.
  const QString fehler = t(grund);
  const QString bericht = ziel + u": "_s + fehler;
  // In silent mode the reason goes to the program's output, since a modal box would wait for a
  // click. The status line is set in both modes and also names the path, which the box leaves out.
  if (still)
    mainwindow::ausgeben(u"Export fehlgeschlagen: "_s + bericht);
  else
    rueckfrage::kritisch(this, t(u"Speichern fehlgeschlagen"_s), fehler);
  meldung->setText(t(u"Export fehlgeschlagen – "_s) + bericht);
}

export_daten::Exporttabelle Hauptfenster::_exportdaten() { return export_daten::exportdaten(*db); }

// Returns true when the file was written. On false the reason has already been reported here, so a
// caller only adds its success text and must not report the failure again; the two CSV writers
// below work the same way.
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
  if (_xlsx_schreiben(ziel)) meldung->setText(t(u"Gespeichert unter "_s) + ziel);
}

void Hauptfenster::export_csv() {
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  if (_csv_schreiben(ziel)) meldung->setText(t(u"Gespeichert unter "_s) + ziel);
}

// Returns true when there is nothing to export, after telling the user so. Callers ask this before
// the file dialog, so that nobody picks a target for a list without rows.
bool Hauptfenster::_ansicht_leer_pruefen() {
  if (tabelle->rowCount() > 0) return false;
  rueckfrage::information(this, t(u"Nichts zu exportieren"_s), t(u"Die Liste ist leer."_s));
  return true;
}

listenexport::Liste Hauptfenster::_tabelle_wie_angezeigt() {
  // The price sits in a different column in the grouped view, so its index has to follow the
  // current view. A fixed index would point the export at the wrong column in one of the two
  // cases.
  const int preisspalte = _ansicht() == u"gruppe"_s ? liste::GRUPPE_BESTER_PREIS : liste::SPALTE_PREIS;
  return listenexport::wie_angezeigt(*tabelle, _aktuelle_spalten(), liste::SPALTE_HAKEN, preisspalte);
}

void Hauptfenster::export_liste_csv() {
  if (_ansicht_leer_pruefen()) return;
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  // The separator comes from the stored setting and is read at each export, so a change applies to
  // the next file without a restart.
  const QChar trenner = csv::trenner_aus_einstellung(db->einstellung_text(einstellungstabelle::csv_trenner));
  const QString fehler = listenexport::csv_schreiben(_tabelle_wie_angezeigt(), ziel, trenner);
  // _schreibfehler returns nothing, so this form reports the failure and leaves the method in one
  // step, before the success text can overwrite the message.
  if (!fehler.isEmpty()) return _schreibfehler(ziel, fehler);
  meldung->setText(t(u"Gespeichert unter "_s) + ziel);
}

void Hauptfenster::export_liste_xlsx() {
  if (_ansicht_leer_pruefen()) return;
  const QString ziel = _ziel_waehlen(u"xlsx"_s, u"Excel-Datei (*.xlsx)"_s);
  if (ziel.isEmpty()) return;
  const QString fehler = listenexport::xlsx_schreiben(_tabelle_wie_angezeigt(), ziel);
  if (!fehler.isEmpty()) return _schreibfehler(ziel, fehler);
  meldung->setText(t(u"Gespeichert unter "_s) + ziel);
}

void Hauptfenster::export_maschinell() {
  const QString ziel = _ziel_waehlen(u"csv"_s, u"CSV-Datei (*.csv)"_s);
  if (ziel.isEmpty()) return;
  if (_maschinen_csv_schreiben(ziel)) meldung->setText(t(u"Maschinenlesbare Datei geschrieben: "_s) + ziel);
}

// ---- backups, restore and storage care: the work is in app/austausch/sicherung_befehle ------

std::optional<QString> Hauptfenster::_automatische_sicherung_pruefen() {
  if (!_datenbank_offen()) return std::nullopt;
  // Silent by design: the next start or run end tries again.
  const sicherung_befehle::Ergebnis ergebnis = sicherung_befehle::automatisch_sichern(*db);
  // The text is overwritten on each attempt, so it describes the latest one only and an old
  // failure does not linger after a later backup.
  _letzter_sicherungsfehler = ergebnis.fehler;
  return ergebnis.pfad;
}

// Returns true only if the care ran in this very call and gave no error. A closed store, care that
// is not due, a postponement behind a run and a failed attempt all give false; the reason of a
// failure stays in _letzter_speicherfehler.
bool Hauptfenster::_automatische_speicherpflege_pruefen() {
  // The order matters: pflege_faellig receives the dereferenced store, so the check for an open
  // one has to come first.
  if (!_datenbank_offen() || !sicherung_befehle::pflege_faellig(*db)) return false;
  if (lauf) {
    // Clearing caches and rebuilding the file under a running query would pull the ground
    // from under it: the care waits for the run's end, once.
    if (!_speicherpflege_wartet) {
      // The flag keeps repeated calls during one run from attaching a further connection each
      // time, which would start the check several times at the run's end.
      _speicherpflege_wartet = true;
      // The zero timer moves the check out of the signal's delivery into the event loop, so slots
      // called directly by fertig have returned by then. The flag is cleared before the method is
      // entered again: if another run is active at that moment, the care can queue itself behind
      // that one.
      connect(lauf.data(), &Abfragelauf::fertig, this, [this] {
        QTimer::singleShot(0, this, [this] {
          _speicherpflege_wartet = false;
          _abfangen([this] { _automatische_speicherpflege_pruefen(); });
        });
      }, Qt::SingleShotConnection);
    }
    return false;
  }
  _letzter_speicherfehler = sicherung_befehle::pflegen(*db);
  return _letzter_speicherfehler.isEmpty();
}

// Creates a backup on request and returns its path, or nothing after a failure that the user has
// already been told about. The boxes belong to the calling dialog if there is one, otherwise to
// this window.
std::optional<QString> Hauptfenster::sicherung_jetzt(QWidget* dialog_eltern, const std::optional<QString>& zielordner,
                                                     const std::optional<Wert>& maximum) {
  QWidget* eltern = dialog_eltern ? dialog_eltern : this;
  QString pfad;
  try {
    pfad = sicherungen::erstellen(*db, std::nullopt, true, zielordner, maximum);
  } catch (const std::exception& fehler) {
    rueckfrage::warnung(eltern, t(u"Sicherung fehlgeschlagen"_s), sicherung_befehle::fehlertext(fehler));
    return std::nullopt;
  }
  rueckfrage::information(eltern, t(u"Sicherung erstellt"_s),
                          t(u"Die kompakte Datenbanksicherung wurde gespeichert unter:"_s) + u"\n\n"_s +
                              QDir::toNativeSeparators(pfad) + u"\n\n"_s +
                              t(u"Browser-Anmeldungen und Kennwörter sind nicht enthalten."_s));
  return pfad;
}

void Hauptfenster::sicherungsordner_oeffnen(const std::optional<QString>& zielordner) {
  const QString ordner = sicherungen::ordner(*db, zielordner);
  // mkpath also succeeds when the folder already exists, so the warning appears only if the folder
  // is really not available. Creating it first means that opening works even before the first
  // backup was made.
  if (!QDir().mkpath(ordner)) {
    rueckfrage::warnung(this, t(u"Sicherungsordner"_s),
                        t(u"Der Ordner {pfad} lässt sich nicht anlegen."_s).replace(u"{pfad}"_s, ordner));
    return;
  }
  sicherung_befehle::ordner_oeffnen(ordner);
}

bool Hauptfenster::sicherung_wiederherstellen(QWidget* dialog_eltern, const std::optional<QString>& zielordner) {
  // The dialog starts in the backup folder, but any file may be picked. The checks, the
  // confirmation and the actual restore are left to datenbank_wiederherstellen, which is also
  // usable with a path from elsewhere.
  const QString pfad = rueckfrage::datei_oeffnen(dialog_eltern ? dialog_eltern : this,
                                                 t(u"Sicherung wiederherstellen"_s),
                                                 sicherungen::ordner(*db, zielordner),
                                                 t(u"Lumeranthe-Datenbank (*.db)"_s) + u";;"_s +
                                                     t(u"Alle Dateien (*)"_s));
  if (pfad.isEmpty()) return false;
  return datenbank_wiederherstellen(pfad, dialog_eltern);
}

// ---- import: a thin forwarder to app/austausch ----------------------------------------------

void Hauptfenster::artikel_importieren() {
  // The step is recorded before the dialog opens, because the import writes from inside the dialog
  // and the state before it could not be captured afterwards.
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Import aus Datei"_s, std::nullopt, true);
  ImportDialog dialog(db.get(), this);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) {
    // Nothing was written: the step goes again, so the undo history stays as it was.
    std::erase(schritte->stapel, schritt);
    _zurueck_anzeigen();
    return;
  }
  // The step is completed only after an accepted dialog. The filter lists and the table are then
  // rebuilt, since both still show the articles from before the import.
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  meldung->setText(dialog.ergebnis_text.isEmpty() ? t(u"Import abgeschlossen."_s) : dialog.ergebnis_text);
}

// ---- article packages: thin forwarders to app/austausch --------------------------------------

void Hauptfenster::paket_einlesen() {
  const QString pfad = rueckfrage::datei_oeffnen(this, t(u"Artikelpaket auswählen"_s), QDir::homePath(),
                                                 u"Lumeranthe-Paket (*.obpaket);;JSON-Datei (*.json)"_s);
  if (pfad.isEmpty()) return;
  paket::Json daten;
  try {
    // The file is read before an undo step exists, so an unreadable package leaves the undo
    // history alone. Only Meldungsfehler is handled here; other exceptions pass on to the caller.
    daten = paket::paket_lesen(pfad);
  } catch (const Meldungsfehler& fehler) {
    rueckfrage::kritisch(this, t(u"Paket konnte nicht gelesen werden"_s), fehler.meldung());
    return;
  }
  const std::shared_ptr<Schritt> schritt = _schritt_merken(u"Artikelpaket eingelesen"_s, std::nullopt, true, true);
  // The package content is moved into the dialog, so daten must not be used after this line.
  PaketImportDialog dialog(db.get(), std::move(daten), pfad, this);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) {
    std::erase(schritte->stapel, schritt);
    _zurueck_anzeigen();
    return;
  }
  _schritt_abschliessen(schritt);
  // Profiles the package created get their folders.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  _filterlisten_fuellen();
  tabelle_laden();
  meldung->setText(dialog.ergebnis_text);
}

void Hauptfenster::paket_erzeugen(bool sicherung) {
  std::vector<Quelle> quellen;
  // A backup ignores the marks and takes the whole stock. A hand-over takes the marked articles,
  // and with no mark it falls back to the whole stock too: three marks give up to three articles,
  // no mark gives them all.
  const std::vector<qint64> ids = sicherung ? std::vector<qint64>() : _markierte_ids();
  if (ids.empty()) {
    quellen = db->alle_artikel();
  } else {
    // An id without an article in the store is passed over. The list can therefore be shorter than
    // the marks, or even empty, which is why the emptiness check follows both branches.
    for (const qint64 id : ids)
      if (std::optional<Quelle> quelle = db->artikel(id)) quellen.push_back(std::move(*quelle));
  }
  if (quellen.empty()) {
    meldung->setText(t(u"Es gibt keine Artikel zum Speichern."_s));
    return;
  }
  PaketExportDialog dialog(int(quellen.size()), this, sicherung);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) return;
  const QString name = u"lumeranthe_"_s + (sicherung ? u"sicherung"_s : u"artikel"_s) + u'_' +
                       zeit::jetzt().toString(u"yyyy-MM-dd"_s) + u"."_s + paket::DATEIENDUNG;
  const QString ziel = rueckfrage::datei_speichern(this, t(u"Datei speichern"_s), QDir::home().filePath(name),
                                                   u"Lumeranthe-Paket (*.obpaket)"_s);
  if (ziel.isEmpty()) return;
  // What goes into the file besides the articles is decided in the dialog, so its choice is read
  // only after acceptance and after a target has been picked.
  const Paketumfang umfang = dialog.umfang();
  try {
    paket::paket_schreiben(ziel, paket::paket_bauen(*db, quellen, {}, umfang.mit_preisen, umfang.mit_verlauf,
                                                    umfang.mit_vorlagen, umfang.mit_einstellungen));
  } catch (const Meldungsfehler& fehler) {
    rueckfrage::kritisch(this, t(u"Speichern fehlgeschlagen"_s), fehler.meldung());
    return;
  }
  // The count is inserted before the path. In this order a path that happens to contain {n} stays
  // as it is, while the reverse order would replace it.
  meldung->setText(t(u"{n} Artikel gespeichert unter {ziel}"_s)
                       .replace(u"{n}"_s, QString::number(quellen.size()))
                       .replace(u"{ziel}"_s, ziel));
}

void Hauptfenster::sicherung_erstellen() { paket_erzeugen(true); }

std::unique_ptr<QMenu> Hauptfenster::_import_menue_bauen() {
  auto menue = std::make_unique<QMenu>(this);
  menue->setToolTipsVisible(true);
  QAction* liste = menue->addAction(t(u"Artikelliste aus Excel oder CSV …"_s));
  liste->setToolTip(t(u"Eine Tabelle mit Artikelnummern und Adressen einlesen – der übliche Weg, um viele Artikel auf "
                      u"einmal anzulegen."_s));
  connect(liste, &QAction::triggered, this, _sicher([this] { artikel_importieren(); }));
  QAction* paket = menue->addAction(t(u"Artikelpaket einlesen (.obpaket) …"_s));
  paket->setToolTip(t(u"Ein Artikelpaket ist eine einzelne Datei, die ein Kollege über\n„Export → Artikel weitergeben“ "
                      u"erzeugt hat. Darin stecken\nArtikel samt Feldmarkierungen und Shop-Vorlagen – also die\n"
                      u"Einrichtungsarbeit, die dann hier nicht noch einmal anfällt.\nAuch eigene Sicherungen werden "
                      u"hierüber zurückgespielt.\nPreise, Verlauf und Anmeldedaten sind bewusst nicht enthalten."_s));
  connect(paket, &QAction::triggered, this, _sicher([this] { paket_einlesen(); }));
  menue->addSeparator();
  // This entry is present regardless of the permission that governs creating such a package. It
  // replaces the whole stock, so it stands below a separator, apart from the two imports that work
  // on the existing stock.
  QAction* voll = menue->addAction(t(u"Vollständiges Paket eines Kollegen einlesen (.obvoll) …"_s));
  voll->setToolTip(t(u"Ersetzt den GESAMTEN Bestand dieses Rechners durch den eines Kollegen: Artikel, Preise, Verlauf "
                     u"und die Anmeldungen/Cookies."_s) +
                   u'\n' + t(u"Der bisherige Stand wird vorher automatisch gesichert. Das Einspielen geschieht beim "
                              u"nächsten Start."_s));
  connect(voll, &QAction::triggered, this, _sicher([this] { vollpaket_einlesen(); }));
  return menue;
}

void Hauptfenster::import_menue() {
  const std::unique_ptr<QMenu> menue = _import_menue_bauen();
  menue->exec(btn_import->mapToGlobal(QPoint(0, btn_import->height())));
}

void Hauptfenster::_export_schnell() {
  // The tab is chosen first because export_menue takes the menu's position from btn_export on the
  // screen.
  reiter_waehlen(u"import"_s);
  export_menue();
}

// Builds one line per changed article, largest relative change first, with at most hoechstens of
// them, and adds one closing line when some were left out. With 11 changes and a limit of 8 the
// result has 9 lines, the last one naming 3 more.
QStringList Hauptfenster::aenderungsbericht(int hoechstens) {
  struct Eintrag {
    QString zeile;
    double betrag = 0.0;  // absolute percentage, 0 without one
  };
  std::vector<Eintrag> eintraege;
  for (const Quelle& quelle : db->alle_artikel()) {
    if (quelle.ganz(u"geaendert"_s).value_or(0) == 0) continue;
    const std::optional<double> vorher = quelle.zahl(u"vorheriger_preis"_s);
    const std::optional<double> jetzt = quelle.zahl(u"letzter_preis"_s);
    // A line compares two prices, so an article that is marked as changed but lacks either of them
    // is left out and is not counted in the closing line either.
    if (!vorher || !jetzt) continue;
    std::optional<double> prozent;
    // A previous price of zero has no percentage, and the division must not happen. Otherwise a
    // move from 80 to 100 gives 20 / 80 * 100 = 25 percent, and one from 100 to 70 gives minus 30.
    if (*vorher != 0.0) prozent = (*jetzt - *vorher) / *vorher * 100.0;
    QString name = quelle.text(u"bezeichnung"_s);
    if (name.isEmpty()) name = quelle.text(u"eigene_nummer"_s);
    QString zeile = (*jetzt > *vorher ? u"↑"_s : u"↓"_s) + u' ' + db::domain_von(quelle.text(u"url"_s)) + u"  "_s +
                    name + u": "_s + price_parse::format_de(*vorher) + u" → "_s + price_parse::format_de(*jetzt);
    if (prozent) zeile += u"  ("_s + liste::prozent_de(*prozent, true) + u')';
    // The sort value drops the sign, so a fall of 30 percent ranks above a rise of 25. Changes
    // without a percentage count as 0 and move to the end.
    eintraege.push_back({zeile, prozent ? std::abs(*prozent) : 0.0});
  }
  // The stable sort keeps articles with equal values in the order alle_artikel delivered them, so
  // the same data gives the same report.
  std::stable_sort(eintraege.begin(), eintraege.end(),
                   [](const Eintrag& a, const Eintrag& b) { return a.betrag > b.betrag; });
  QStringList zeilen;
  for (const Eintrag& e : eintraege) {
    if (zeilen.size() >= hoechstens) break;
    zeilen << e.zeile;
  }
  // The comparison runs before the closing line is appended, so zeilen still holds only article
  // lines and the difference is the number left out.
  if (qsizetype(eintraege.size()) > zeilen.size())
    zeilen << u"… und "_s + QString::number(qsizetype(eintraege.size()) - zeilen.size()) + u" weitere"_s;
  return zeilen;
}

void Hauptfenster::_bericht_melden() {
  // Up to eight changes plus a possible closing line come back. The silent mode prints all of
  // them; the tray message below takes the first five, which are the largest changes because of
  // the sorting.
  const QStringList zeilen = aenderungsbericht(8);
  if (zeilen.isEmpty()) return;
  if (still) {
    QStringList ausgabe{u"Preisänderungen:"_s};
    for (const QString& zeile : zeilen) ausgabe << u"    "_s + zeile;
    mainwindow::ausgeben(ausgabe.join(u'\n'));
    return;
  }
  // The tray message is meant for a window that is not visible. With the window on screen nothing
  // is shown here.
  if (ablage && !isVisible())
    ablage->meldung_zeigen(t(u"Preise haben sich geändert"_s), zeilen.mid(0, 5).join(u'\n'),
                           QSystemTrayIcon::Information, 12000);
}

QStringList Hauptfenster::automatischer_export() { return _automatisch_ablegen().geschrieben; }

// Writes the files of the automatic export and collects what succeeded and what failed. An absent
// setting or a blank folder gives an empty report, which means that nothing was to be done, not
// that something failed.
Hauptfenster::Ablagebericht Hauptfenster::_automatisch_ablegen() {
  Ablagebericht bericht;
  if (!db->einstellung(einstellungstabelle::auto_export)) return bericht;
  const QString ordner = texte::trimmen(db->einstellung(einstellungstabelle::auto_export_ordner));
  if (ordner.isEmpty()) return bericht;
  // Without the folder no file could succeed, so the export ends with this single error instead of
  // one failure per file.
  if (!QDir().mkpath(ordner)) {
    bericht.ordnerfehler = t(u"Der Ordner {pfad} lässt sich nicht anlegen."_s).replace(u"{pfad}"_s, ordner);
    _schreibfehler(ordner, bericht.ordnerfehler);
    return bericht;
  }
  // One stamp for all files of this export.
  const QString stempel = zeit::jetzt().toString(u"yyyy-MM-dd_HHmm"_s);
  // The stored word as it stands: one the export does not know writes the machine file only.
  const QString format = db->einstellung_text(einstellungstabelle::auto_export_format);
  const QDir ziel(ordner);
  // Each writer gives the empty text or its reason; a failed file is reported and never
  // counted as written.
  const auto ablegen = [&](const QString& name, const std::function<QString(const QString&)>& schreiber) {
    const QString pfad = ziel.filePath(name);
    const QString grund = schreiber(pfad);
    if (grund.isEmpty()) {
      bericht.geschrieben << pfad;
      return;
    }
    // A failure ends only this one file. The calls that follow still run, so a locked workbook,
    // for example, does not cost the user the CSV files.
    _schreibfehler(pfad, grund);
    bericht.fehlgeschlagen.emplace_back(pfad, t(grund));
  };
  // The word "beides" writes the workbook and the CSV, while "xlsx" or "csv" writes just that one;
  // the machine file comes on top, and the file of changes if there are any. So "beides" with
  // changed prices attempts four files, and "csv" without changes attempts two.
  if (format == u"beides"_s || format == u"xlsx"_s)
    ablegen(u"lumeranthe_"_s + stempel + u".xlsx"_s,
            [this](const QString& p) { return export_daten::xlsx_schreiben(*db, p); });
  if (format == u"beides"_s || format == u"csv"_s)
    ablegen(u"lumeranthe_"_s + stempel + u".csv"_s,
            [this](const QString& p) { return export_daten::csv_schreiben(*db, p, false); });
  // This name has no time stamp, so another program can read it under a constant path. The other
  // files get a name of their own for each minute.
  ablegen(u"lumeranthe_aktuell.csv"_s, [this](const QString& p) { return maschinen_csv::schreiben(*db, p); });
  if (db->anzahl_geaendert() > 0)
    ablegen(u"aenderungen_"_s + stempel + u".csv"_s,
            [this](const QString& p) { return export_daten::csv_schreiben(*db, p, true); });
  return bericht;
}

// Returns true only if a job was started, and then _mailbericht_fertig follows with the result. On
// false no such call comes, so a caller that waits for the report has to go on by itself.
bool Hauptfenster::_mailbericht_starten() {
  // One report job at a time: a second would send the same period again and race the first
  // for the stamp.
  if (_mailauftrag) return false;
  std::optional<Versandauftrag> auftrag;
  try {
    if (!benachrichtigungen::faellig(*db)) return false;
    auftrag = benachrichtigungen::versand_vorbereiten(*db, db::data_dir());
  } catch (const std::exception& fehler) {
    // A Meldungsfehler brings a text written for the user; for other exceptions the plain what()
    // text has to do.
    const auto* deutsch = dynamic_cast<const Meldungsfehler*>(&fehler);
    const QString text =
        t(u"E-Mail-Bericht nicht versendet: "_s) + (deutsch ? deutsch->meldung() : QString::fromUtf8(fehler.what()));
    if (still)
      mainwindow::ausgeben(text);
    else
      if (meldung) meldung->setText(text);
    return false;
  }
  // The report can be due and still yield no job to send. This is not an error, so no message
  // appears.
  if (!auftrag) return false;
  auto job = std::make_shared<MailAuftrag>(std::move(*auftrag), _mail_sender);
  // The connection is made before the job starts, so even a very quick result is not missed. The
  // queued delivery runs the slot in this window's thread, where the store and the widgets may be
  // used, whichever thread emits the signal.
  connect(&job->signale, &MailSignale::fertig, this,
          [this](bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt) {
            _mailbericht_fertig(erfolg, fehler, anzahl, zeitpunkt);
          },
          Qt::QueuedConnection);
  // The member keeps the job alive while it works and also marks it as running for the check at
  // the top, so it is set before the start.
  _mailauftrag = job;
  hintergrund::starten(job);
  return true;
}

void Hauptfenster::_mailbericht_fertig(bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt) {
  // The mark goes first, so that a later report can start even if handling this result fails.
  _mailauftrag.reset();
  // The silent run ends whatever happens below.
  if (lauf_fertig_beenden) {
    const std::function<void()> beenden =
        _programm_beenden ? _programm_beenden : std::function<void()>([] { QCoreApplication::quit(); });
    // The timer is bound to the application rather than to this window, so it fires even if the
    // window is gone by then. The delay leaves time to store the stamp and put out the text below.
    QTimer::singleShot(500, QCoreApplication::instance(), beenden);
  }
  _abfangen([&] {
    QString text;
    if (erfolg) {
      // The stamp only moves forward: a late result of an older period must not reopen a
      // period that a newer report already covered.
      const std::optional<QDateTime> neu = zeit::lesen(zeitpunkt);
      const std::optional<QDateTime> bisher =
          zeit::lesen(texte::trimmen(db->einstellung(einstellungstabelle::mail_letzter_versand)));
      // A time that cannot be read leaves the stored stamp alone, and so does one equal to it or
      // older. With no readable earlier stamp the new one is stored directly.
      if (neu && (!bisher || *neu > *bisher)) {
        db->einstellung_setzen(einstellungstabelle::mail_letzter_versand, zeit::stempel(*neu));
      }
      text = (anzahl == 1 ? t(u"E-Mail-Bericht versendet – 1 Preisänderung."_s)
                          : t(u"E-Mail-Bericht versendet – {anzahl} Preisänderungen."_s))
                 .replace(u"{anzahl}"_s, QString::number(anzahl));
    } else {
      text = t(u"E-Mail-Bericht nicht versendet: "_s) + fehler;
    }
    if (still)
      mainwindow::ausgeben(text);
    else
      if (meldung) meldung->setText(text);
  });
}

// Replaces the stored data by a backup and returns true only when that has happened. The refusals
// come in order: a missing file, a running query, the user's answer and a failed restore; none of
// them reaches the reloading part.
bool Hauptfenster::datenbank_wiederherstellen(const QString& pfad, QWidget* dialog_eltern) {
  QWidget* eltern = dialog_eltern ? dialog_eltern : this;
  // The path may come from a list shown earlier, and the file can have disappeared since. A folder
  // is refused as well, because isFile is false for it.
  if (pfad.isEmpty() || !QFileInfo(pfad).isFile()) {
    rueckfrage::warnung(eltern, t(u"Sicherung nicht gefunden"_s),
                        t(u"Die ausgewählte Sicherungsdatei ist nicht mehr vorhanden."_s));
    return false;
  }
  if (lauf) {
    // The run writes its results by source id: into a restored store they would land on
    // whatever rows carry those ids there.
    rueckfrage::warnung(eltern, t(u"Wiederherstellung fehlgeschlagen"_s),
                        t(u"Während einer Abfrage lässt sich kein Datenstand wiederherstellen. Bitte das Ende der "
                          u"Abfrage abwarten oder sie abbrechen."_s));
    return false;
  }
  if (rueckfrage::frage(eltern, t(u"Datenstand wiederherstellen"_s),
                        t(u"Artikel, Einstellungen und Preisverlauf werden auf den Stand dieser Sicherung "
                          u"zurückgesetzt. Vorher legt Lumeranthe automatisch eine Notfallkopie des jetzigen Stands "
                          u"an."_s) + u"\n\n"_s + t(u"Fortfahren?"_s)) != QMessageBox::Yes)
    return false;
  QString notkopie;
  try {
    // The returned path names the emergency copy of the state before, which the closing message
    // shows. After an exception the method ends before the values held in memory are touched.
    notkopie = sicherungen::wiederherstellen(*db, pfad);
  } catch (const std::exception& fehler) {
    rueckfrage::warnung(eltern, t(u"Wiederherstellung fehlgeschlagen"_s), sicherung_befehle::fehlertext(fehler));
    return false;
  }

  // Everything the running program holds from the store, read again from the restored one.
  _profilstand_verwerfen();
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  // The matcher and the browser hold their own values outside the store. Without setting them
  // again, the program would match and browse with the settings from before the restore.
  matcher::woerterbuch_setzen(db->woerterbuch(u"abkuerzung"_s), db->woerterbuch(u"synonym"_s));
  browser::user_agent_setzen(db->einstellung(einstellungstabelle::user_agent));
  browser::bilder_laden_setzen(db->einstellung(einstellungstabelle::bilder_laden));
  // Earlier undo steps describe rows of the state before and must not be replayed on this one.
  schritte = std::make_unique<Schrittverlauf>(*db);
  _zurueck_anzeigen();
  _filterlisten_fuellen();
  tabelle_laden();
  shopliste_laden();
  detail_anzeigen();
  zeitplan_anzeigen();
  schritte_anzeigen();

  rueckfrage::information(
      eltern, t(u"Datenstand wiederhergestellt"_s),
      t(u"Die Daten wurden wiederhergestellt. Ihre vorherigen Daten liegen als Notfallkopie unter:"_s) + u"\n\n"_s +
          QDir::toNativeSeparators(notkopie) + u"\n\n"_s +
          t(u"Die Programmversion wurde nicht verändert. Starten Sie Lumeranthe neu, damit alle wiederhergestellten "
            u"Einstellungen gelten."_s));
  // The dialog is closed last because it is the parent of the message above. The cast gives null
  // for a missing parent or a plain widget, and then nothing is closed.
  if (auto* dialog = qobject_cast<QDialog*>(dialog_eltern)) dialog->accept();
  return true;
}

// ---- the full handover package: thin forwarders to app/austausch/uebergabe ------------------

QString Hauptfenster::_groesse_lesbar(qint64 bytes_zahl) {
  // Sizes below 1024 are given as whole bytes. Above that the value is divided by 1024 until it
  // falls below 1024 or GB is reached: 1536 becomes 1.5 with KB, and 5242880 goes through 5120 to
  // 5.0 with MB. There is no larger unit, so 2048 GB stays in GB.
  if (bytes_zahl < 1024) return QString::number(bytes_zahl) + u" Bytes"_s;
  double wert = double(bytes_zahl);
  QString einheit;
  for (const QString& naechste : {u"KB"_s, u"MB"_s, u"GB"_s}) {
    wert /= 1024.0;
    einheit = naechste;
    if (wert < 1024.0) break;
  }
  return zahltext::fest(wert, 1) + u' ' + einheit;
}

void Hauptfenster::vollpaket_erzeugen() {
  // The menu already hides this command when it is not permitted, but the permission can have
  // changed since the menu was built, and the method can also be called without it.
  if (!konfig::vollpaket_erlaubt(*db)) {
    rueckfrage::information(this, t(u"Nicht verfügbar"_s),
                            t(u"Die Weitergabe des Vollpakets mit Anmeldungen wurde vom Anbieter deaktiviert."_s));
    return;
  }
  if (db->anzahl_artikel() == 0) {
    meldung->setText(t(u"Es gibt noch keine Daten zum Übergeben."_s));
    return;
  }
  const QString geschaetzt = _groesse_lesbar(uebergabe::groessen_schaetzung(*db));
  const QString zusatz =
      QStringList{t(u"Es entsteht eine einzige Datei mit dem kompletten Datenbestand dieses Rechners:"_s),
                  u"  "_s + t(u"• alle Artikel, Preise und der Verlauf"_s) + u"\n  "_s + t(u"• alle Einstellungen"_s) +
                      u"\n  "_s + t(u"• die Browser-Anmeldungen samt Cookies der Händlerseiten"_s),
                  t(u"Wer diese Datei erhält, kann sich bei den Händlern als SIE anmelden. Geben Sie das Paket nur an "
                    u"vertrauenswürdige Kollegen im selben Unternehmen weiter und versenden Sie es nicht ungeschützt."_s),
                  t(u"Ungefähre Größe: {groesse}"_s).replace(u"{groesse}"_s, geschaetzt)}
          .join(u"\n\n"_s);
  // Only index 0, the first button, goes on. Any other answer ends the command before a target is
  // chosen or a file is written.
  if (rueckfrage::wahl(this, rueckfrage::Art::warnung, t(u"Alles übergeben – mit Anmeldungen"_s),
                       t(u"Dieses Paket enthält ANMELDEDATEN und COOKIES."_s),
                       {t(u"Paket erstellen"_s), t(u"Abbrechen"_s)}, 1, 1, zusatz) != 0)
    return;
  const QString name = u"lumeranthe_uebergabe_"_s + zeit::jetzt().toString(u"yyyy-MM-dd"_s) + u'.' +
                       uebergabe::DATEIENDUNG;
  const QString ziel = rueckfrage::datei_speichern(this, t(u"Übergabe-Paket speichern"_s),
                                                   QDir::home().filePath(name),
                                                   t(u"Lumeranthe-Vollpaket (*.obvoll)"_s));
  if (ziel.isEmpty()) return;

  // The range from 0 to 0 makes Qt show a busy bar without a percentage, as no progress is
  // reported while the package is built.
  QProgressDialog warten(t(u"Das Übergabe-Paket wird erstellt – das kann einen Moment dauern …"_s), QString(), 0, 0,
                         this);
  warten.setWindowTitle(t(u"Übergabe-Paket"_s));
  warten.setCancelButton(nullptr);
  warten.setWindowModality(Qt::WindowModal);
  warten.setMinimumDuration(0);
  warten.show();
  // Building the package blocks this thread, so the events are processed once beforehand.
  // Otherwise the waiting window might not be painted until the work is over.
  QCoreApplication::processEvents();
  const QString absender = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
  try {
    // The browser data is saved through a callback, so the builder decides at which point of its
    // work that happens.
    uebergabe::paket_bauen(*db, ziel, absender, [] { browser::daten_sichern(); });
  } catch (const std::exception& fehler) {
    // The waiting window closes before the error box opens, since it has no cancel button and
    // would otherwise stay on screen beside the box.
    warten.close();
    const auto* deutsch = dynamic_cast<const Meldungsfehler*>(&fehler);
    rueckfrage::kritisch(this, t(u"Erstellen fehlgeschlagen"_s),
                         deutsch ? deutsch->meldung() : QString::fromLocal8Bit(fehler.what()));
    return;
  }
  warten.close();
  const QFileInfo geschrieben(ziel);
  // The message names the real size of the written file and falls back to the earlier estimate if
  // the file cannot be found under that path.
  const QString groesse = geschrieben.exists() ? _groesse_lesbar(geschrieben.size()) : geschaetzt;
  meldung->setText(
      t(u"Übergabe-Paket gespeichert ({groesse}): {pfad}"_s).replace(u"{groesse}"_s, groesse).replace(u"{pfad}"_s, ziel));
}

void Hauptfenster::vollpaket_einlesen() {
  const QString pfad = rueckfrage::datei_oeffnen(this, t(u"Übergabe-Paket auswählen"_s), QDir::homePath(),
                                                 t(u"Lumeranthe-Vollpaket (*.obvoll)"_s));
  if (pfad.isEmpty()) return;
  const auto fehlertext = [](const std::exception& fehler) {
    const auto* deutsch = dynamic_cast<const Meldungsfehler*>(&fehler);
    return deutsch ? deutsch->meldung() : QString::fromLocal8Bit(fehler.what());
  };
  uebergabe::Json manifest;
  try {
    // The package is checked before the user is asked, so nobody confirms replacing the stock with
    // a file that cannot be used. The manifest also supplies the sender's name for the question.
    manifest = uebergabe::paket_pruefen(pfad);
  } catch (const std::exception& fehler) {
    rueckfrage::kritisch(this, t(u"Paket kann nicht gelesen werden"_s), fehlertext(fehler));
    return;
  }
  QString absender;
  // The field may be missing or hold another type, and reading a non-string as text would throw.
  // Both cases leave the name empty, and so does one made of blanks; the general phrase then takes
  // its place.
  if (manifest.contains("absender") && manifest["absender"].is_string())
    absender = texte::trimmen(texte::aus_utf8(manifest["absender"].get<std::string>()));
  if (absender.isEmpty()) absender = t(u"einem Kollegen"_s);
  const QString zusatz =
      t(u"Sie lesen das Vollpaket von {absender} ein. Dabei werden ALLE Artikel, Preise, Einstellungen und Anmeldungen "
        u"dieses Rechners durch die aus dem Paket ERSETZT."_s)
          .replace(u"{absender}"_s, absender) +
      u"\n\n"_s + t(u"Der bisherige Stand wird vorher automatisch gesichert und lässt sich wiederherstellen."_s) +
      u"\n\n"_s + t(u"Zum Einspielen wird Lumeranthe neu gestartet."_s);
  if (rueckfrage::wahl(this, rueckfrage::Art::warnung, t(u"Alles ersetzen?"_s),
                       t(u"Der gesamte Bestand dieses Rechners wird ersetzt."_s),
                       {t(u"Ersetzen und neu starten"_s), t(u"Abbrechen"_s)}, 1, 1, zusatz) != 0)
    return;
  try {
    // This only notes the package for the next start; the present stock stays as it is in this
    // session. If noting it fails, the program keeps running and no restart is requested.
    uebergabe::uebernahme_vormerken(pfad);
  } catch (const std::exception& fehler) {
    rueckfrage::kritisch(this, t(u"Einlesen fehlgeschlagen"_s), fehlertext(fehler));
    return;
  }
  rueckfrage::information(this, t(u"Bereit zum Einspielen"_s),
                          t(u"Das Paket ist vorgemerkt. Lumeranthe wird jetzt beendet und gleich wieder gestartet; "
                            u"dabei wird der neue Stand eingespielt."_s));
  // The restart request and the forced-exit mark are both set before close, which comes last
  // because it begins the shutdown.
  uebergabe::neustart_anfordern();
  beenden_erzwungen = true;
  close();
}

void Hauptfenster::_uebernahme_melden() {
  // The takeover happens during a start, so its result is fetched afterwards and put in the status
  // line. Without one the line keeps its text.
  if (const std::optional<uebergabe::Uebernahmeinfo> info = uebergabe::letzte_uebernahme_holen())
    meldung->setText(uebergabe::meldung(*info));
}

// The import dialog: file choice, template, options, preview table and the import itself.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <new>

#include "db.h"
#include "fehler.h"
#include "fenster.h"
#include "fuehrung.h"
#include "importieren.h"
#include "picker_beschriftung.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// An empty optional becomes a dash, so a missing price stays distinct from a price of 0, which is
// a number and is shown as one.
QString zahl_oder_strich(const std::optional<double>& zahl) { return zahl ? Wert(*zahl).text() : u"—"_s; }

}  // namespace

// Builds the widgets from top to bottom and connects them last. The store pointer is kept and used
// by the later handlers, so the store has to outlive the dialog. Until a file is taken, the table
// has no rows and the import button is off.
ImportDialog::ImportDialog(Datenbank* datenbank, QWidget* parent) : QDialog(parent), db(datenbank) {
  setWindowTitle(t(u"Artikel importieren"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setModal(true);
  resize(1000, 720);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(11);

  auto* kopf = new QHBoxLayout;
  QLabel* titel = picker::beschriftung(t(u"Artikel importieren"_s), u"ueberschrift"_s);
  titel->setWordWrap(false);
  kopf->addWidget(titel);
  kopf->addStretch(1);
  // The steps are handed over as a function, not as a finished list, because btn_datei,
  // btn_vorlage, vorschau and btn_import are still null at this point.
  btn_tour = fuehrung::tour_knopf(this, db, [this] { return _tour_schritte(); });
  btn_tour->setObjectName(u"tour"_s);
  kopf->addWidget(btn_tour);
  aussen->addLayout(kopf);

  auto* aufbau = new QGroupBox(t(u"Aufbau der Datei"_s));
  auto* aufbau_layout = new QVBoxLayout(aufbau);
  aufbau_layout->addWidget(
      picker::beschriftung(t(u"Die erste Zeile muss die Überschriften enthalten. Erkannt werden:"_s), u"hinweis"_s));
  // One text with a line per heading, shown in two columns so that the preview keeps its rows
  // on a laptop screen.
  const QStringList zeilen =
      t(u"•  SAP  oder  Artikelnummer  –  die eigene Nummer (Pflicht)\n"
        u"•  Link  oder  URL  –  Adresse der Produktseite (Pflicht)\n"
        u"•  Bereich  –  freie Einteilung, etwa Warengruppe (optional)\n"
        u"•  Bezeichnung  –  Klartextname (optional)\n"
        u"•  VK  oder  Verkaufspreis  –  eigener Preis für den Abstand (optional)\n"
        u"•  VK-Preisbasis  –  brutto oder netto (optional)\n"
        u"•  MwSt. %  –  etwa 7 oder 19 (optional)\n"
        u"•  Händlerpreisbasis  –  auto, brutto oder netto (optional)\n"
        u"•  Notiz  –  freie Bemerkung (optional)\n"
        u"•  EAN, Marke, Herstellernummer, Inhalt  –  verbessern die Artikelsuche erheblich (optional)\n"
        u"•  Wichtig oder Priorität – für gefilterte E-Mail-Berichte (optional)"_s).split(u'\n');
  auto* spalten = new QHBoxLayout;
  spalten->setSpacing(24);
  // Rounds up, so an odd line goes to the left: the 11 lines of the German text give (11 + 1) / 2
  // = 6 on the left and 5 on the right. The split happens after translation, so a translated text
  // has to keep one heading per line.
  const qsizetype haelfte = (zeilen.size() + 1) / 2;
  spalten->addWidget(picker::beschriftung(zeilen.mid(0, haelfte).join(u'\n'), u"hinweis"_s), 1, Qt::AlignTop);
  spalten->addWidget(picker::beschriftung(zeilen.mid(haelfte).join(u'\n'), u"hinweis"_s), 1, Qt::AlignTop);
  aufbau_layout->addLayout(spalten);
  // The box may not shrink below its size hint, so the heading list stays readable; spare height
  // goes to the preview, which has the stretch factor.
  aufbau->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  aussen->addWidget(aufbau);

  auto* dateizeile = new QHBoxLayout;
  btn_datei = new QPushButton(t(u"Datei auswählen …"_s));
  btn_datei->setObjectName(u"datei"_s);
  btn_datei->setProperty("rolle", u"haupt"_s);
  btn_vorlage = new QPushButton(t(u"Excel-Vorlage erstellen …"_s));
  btn_vorlage->setObjectName(u"vorlage"_s);
  btn_vorlage->setToolTip(t(u"Erstellt eine leere Importdatei mit passenden Überschriften, Auswahllisten und einer "
                            u"kurzen Anleitung."_s));
  dateiname = picker::beschriftung(t(u"Noch keine Datei gewählt."_s), u"hinweis"_s);
  dateiname->setObjectName(u"dateiname"_s);
  dateizeile->addWidget(btn_datei);
  dateizeile->addWidget(btn_vorlage);
  dateizeile->addWidget(dateiname, 1);
  aussen->addLayout(dateizeile);

  chk_aktualisieren = new QCheckBox(t(u"Vorhandene Artikel aktualisieren (Adresse und Bereich überschreiben)"_s));
  chk_aktualisieren->setObjectName(u"aktualisieren"_s);
  aussen->addWidget(chk_aktualisieren);
  chk_vorlage = new QCheckBox(
      t(u"Shop-Vorlage bzw. Markierungen eines bereits eingerichteten Artikels desselben Shops übernehmen"_s));
  chk_vorlage->setObjectName(u"vorlagen"_s);
  // On by default. This box is only read when the import runs and no preview cell depends on it,
  // so unlike the other two boxes it has no handler that rebuilds the preview.
  chk_vorlage->setChecked(true);
  chk_vorlage->setToolTip(t(u"Spart viel Arbeit: Ist für einen Shop bereits ein Artikel eingerichtet,\nerhalten neue "
                            u"Artikel derselben Adresse dieselben Markierungen.\nAnschließend im Zweifel mit „Alle "
                            u"Felder testen“ prüfen."_s));
  aussen->addWidget(chk_vorlage);
  chk_ohne_preis = new QCheckBox(t(u"Zeilen mit ungültigem eigenem Preis ohne diesen Preis übernehmen"_s));
  chk_ohne_preis->setObjectName(u"ohne_preis"_s);
  chk_ohne_preis->setToolTip(t(u"Ein eigener Preis unter 0 oder ohne Zahl wird nie umgedeutet. Solche Zeilen "
                               u"bleiben stehen, bis Sie sie hier ohne Preis übernehmen:\nneue Artikel dann ohne "
                               u"eigenen Preis, vorhandene behalten ihren bisherigen."_s));
  aussen->addWidget(chk_ohne_preis);

  auto* profilzeile = new QHBoxLayout;
  QLabel* profil_text = picker::beschriftung(t(u"Markt / Profil für die neuen Artikel"_s));
  profil_text->setWordWrap(false);
  profilwahl = new QComboBox;
  profilwahl->setObjectName(u"profil"_s);
  profilwahl->setMinimumWidth(220);
  // The name is stored as text and as item data; importieren() reads the data, so both arguments
  // are needed.
  for (const QString& name : db->profilnamen()) profilwahl->addItem(name, name);
  theme::klappliste_einrichten(profilwahl);
  profilzeile->addWidget(profil_text);
  profilzeile->addWidget(profilwahl);
  profilzeile->addStretch(1);
  aussen->addLayout(profilzeile);

  aussen->addWidget(picker::beschriftung(t(u"Vorschau"_s)));
  // The column count comes from VORSCHAU_SPALTEN, while _tabelle_fuellen lists its cells by hand.
  // The two have to agree in number and order, so a new column means a change in both places.
  vorschau = new QTableWidget(0, int(importieren::VORSCHAU_SPALTEN().size()));
  vorschau->setObjectName(u"vorschau"_s);
  QStringList kopftitel;
  for (const QString& spalte : importieren::VORSCHAU_SPALTEN()) kopftitel << t(spalte);
  vorschau->setHorizontalHeaderLabels(kopftitel);
  // Until a file is read the titles set the widths (the header draws them in bold capitals).
  vorschau->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Column 7, counted from 0, is the address, the eighth cell built in _tabelle_fuellen. It takes
  // the remaining width; the index has to move along if a column is put in before it.
  vorschau->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Stretch);
  vorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vorschau->setAlternatingRowColors(true);
  vorschau->setShowGrid(false);
  vorschau->verticalHeader()->hide();
  aussen->addWidget(vorschau, 1);

  auto* statusrahmen = new QFrame;
  statusrahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(statusrahmen);
  status_layout->setContentsMargins(12, 9, 12, 9);
  status = new QLabel(t(u"Bitte zuerst eine Datei auswählen."_s));
  status->setObjectName(u"status"_s);
  // Fixed to plain text because a QLabel otherwise guesses the format and would render anything
  // that looks like markup.
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  status_layout->addWidget(status);
  aussen->addWidget(statusrahmen);

  auto* unten = new QHBoxLayout;
  unten->addStretch(1);
  btn_abbrechen = new QPushButton(t(u"Abbrechen"_s));
  btn_abbrechen->setObjectName(u"abbrechen"_s);
  btn_import = new QPushButton(t(u"Importieren"_s));
  btn_import->setObjectName(u"importieren"_s);
  btn_import->setProperty("rolle", u"haupt"_s);
  // Stays off until _tabelle_fuellen has counted at least one row that would be written.
  btn_import->setEnabled(false);
  unten->addWidget(btn_abbrechen);
  unten->addWidget(btn_import);
  aussen->addLayout(unten);

  connect(btn_datei, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { datei_waehlen(); }));
  connect(btn_vorlage, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { vorlage_erstellen(); }));
  // This box and the next are arguments of eintraege_bauen and can change the status of any row,
  // so a toggle works out all entries anew. Before the first file the call returns without doing
  // anything.
  connect(chk_aktualisieren, &QCheckBox::toggled, this, fenster::grenze(this, db, [this] { _vorschau_aufbauen(); }));
  connect(chk_ohne_preis, &QCheckBox::toggled, this, fenster::grenze(this, db, [this] { _vorschau_aufbauen(); }));
  connect(btn_import, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { importieren(); }));
  // Cancelling leaves ergebnis_text empty, since only importieren() sets it; a caller can tell
  // from this or from the dialog result that no import ran.
  connect(btn_abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// The steps follow the order of the work: choose a file or make a template, check the preview,
// import. Each target is a function that reads the member when it is asked, and it captures this,
// so the steps must not be used after the dialog is gone.
std::vector<Rundgangschritt> ImportDialog::_tour_schritte() {
  return {
      {[this]() -> QWidget* { return btn_datei; }, t(u"Datei auswählen"_s),
       t(u"Wählen Sie Ihre Excel- oder CSV-Datei. Die erste Zeile muss die Spaltenüberschriften enthalten "
         u"(Artikelnummer und Adresse sind Pflicht)."_s),
       {}},
      {[this]() -> QWidget* { return btn_vorlage; }, t(u"Excel-Vorlage erstellen"_s),
       t(u"Haben Sie noch keine Datei? Erzeugen Sie hier eine leere Vorlage mit den richtigen Spalten und "
         u"füllen Sie sie aus."_s),
       {}},
      {[this]() -> QWidget* { return vorschau; }, t(u"Vorschau"_s),
       t(u"Zeigt, welche Spalten erkannt wurden und wie die Artikel eingelesen werden – vor dem eigentlichen "
         u"Import."_s),
       {}},
      {[this]() -> QWidget* { return btn_import; }, t(u"Importieren"_s),
       t(u"Übernimmt die Artikel in die Liste. Vorhandene lassen sich dabei aktualisieren."_s), {}},
  };
}

// A cancelled file choice gives an empty path and leaves the former preview as it is. The result
// of datei_uebernehmen can be dropped here because that method reports its failures itself.
void ImportDialog::datei_waehlen() {
  const QString pfad = rueckfrage::datei_oeffnen(this, u"Datei auswählen"_s, QDir::homePath(),
                                                 t(u"Tabellen (*.xlsx *.xlsm *.csv *.txt)"_s));
  if (pfad.isEmpty()) return;
  datei_uebernehmen(pfad);
}

// Works in locals first: read the file, map the headings, build the entries. The members change
// only after all of this has succeeded, so on false eintraege, _zeilen and _karte still belong
// together and describe the file taken before, if there was one.
bool ImportDialog::datei_uebernehmen(const QString& pfad) {
  importieren::Tabellendatei datei;
  // Only Meldungsfehler carries a text meant for the user; any other exception passes on to the
  // caller.
  try {
    datei = importieren::datei_lesen(pfad);
  } catch (const Meldungsfehler& fehler) {
    rueckfrage::kritisch(this, t(u"Datei konnte nicht gelesen werden"_s), fehler.meldung());
    return false;
  }
  if (datei.kopf.belegt().empty()) {
    status->setText(t(u"Die Datei enthält keine Daten."_s));
    return false;
  }
  const importieren::Spaltenkarte karte = importieren::spalten_zuordnen(datei.kopf);
  // A field without a column has no key in the map, so count() is the test for it. Number and
  // address are required because a row lacking either is skipped; other fields may be absent and
  // then keep the defaults of Importeintrag.
  if (!karte.count(u"eigene_nummer"_s) || !karte.count(u"url"_s)) {
    QStringList gefunden;
    // Shows the headings as the file has them, so the user can spot a misspelt one. Cells that are
    // blank after trimming are left out: " Foo ", " " and "Link" are listed as "Foo, Link".
    for (const auto& [spalte, zelle] : datei.kopf.belegt()) {
      const QString text = importieren::zelltext(zelle).trimmed();
      if (!text.isEmpty()) gefunden << text;
    }
    rueckfrage::warnung(this, t(u"Spalten nicht erkannt"_s),
                        u"In der Datei fehlen Pflichtspalten.\n\nBenötigt werden eine Spalte für die Artikelnummer "
                        u"(Überschrift „SAP“ oder „Artikelnummer“) und eine für die Adresse (Überschrift „Link“ oder "
                        u"„URL“).\n\nGefundene Überschriften: "_s +
                            gefunden.join(u", "_s));
    return false;
  }
  // The preview is built before anything is kept, so a file too large for it leaves the former
  // file and preview as they were.
  std::vector<importieren::Importeintrag> neu;
  try {
    // Takes the present state of both boxes, so options ticked before the file was chosen count
    // just as later toggles do.
    neu = importieren::eintraege_bauen(*db, datei.zeilen, karte, chk_aktualisieren->isChecked(),
                                       chk_ohne_preis->isChecked());
  } catch (const std::bad_alloc&) {
    rueckfrage::kritisch(this, t(u"Datei konnte nicht gelesen werden"_s),
                         u"Für diese Datei reicht der Arbeitsspeicher nicht."_s);
    return false;
  }
  dateiname->setText(QFileInfo(pfad).fileName());
  // Moved, not copied, since a large file would otherwise be in memory twice. The rows are kept
  // because a toggled box needs them again, and _karte has to change together with them: its
  // column numbers hold only for this file.
  _zeilen = std::move(datei.zeilen);
  _karte = karte;
  _gelesen = true;
  eintraege = std::move(neu);
  _tabelle_fuellen();
  return true;
}

// Works from the rows in memory, so a file changed on disk since then is not noticed until it is
// chosen again. The store, however, is consulted anew.
void ImportDialog::_vorschau_aufbauen() {
  if (!_gelesen) return;
  eintraege = importieren::eintraege_bauen(*db, _zeilen, _karte, chk_aktualisieren->isChecked(),
                                           chk_ohne_preis->isChecked());
  _tabelle_fuellen();
}

void ImportDialog::_tabelle_fuellen() {
  // Going through 0 rows deletes the items of the former preview in one step.
  vorschau->setRowCount(0);
  vorschau->setRowCount(int(eintraege.size()));
  // The colours are fixed in the items as they are made, so a change of theme shows here only
  // after the next fill.
  const auto farben = theme::palette(theme::dunkel_aktiv());
  const QColor grau(farben.schrift_leise), warnung(farben.warnung);
  for (int zeile = 0; zeile < int(eintraege.size()); ++zeile) {
    const importieren::Importeintrag& e = eintraege[std::size_t(zeile)];
    // An update leaves alone what the file does not hold, but the entry still carries defaults.
    // With no VAT column mwst_satz is 19 and hat_mwst_satz false: an update row shows "—
    // (bleibt)", a new row shows the 19 it will get.
    const bool bleibt = e.status == importieren::STATUS_AKTUALISIEREN;
    // Same order as VORSCHAU_SPALTEN, with the status last. An invalid price shows the cell's own
    // text while it holds the row back, so the user can find it in the file; a row with any other
    // status shows "— (ungültig)", as that price is not used.
    const QStringList zellen{
        e.eigene_nummer,
        e.bezeichnung.isEmpty() ? u"—"_s : e.bezeichnung,
        e.bereich.isEmpty() ? u"—"_s : e.bereich,
        e.preis_ungueltig ? (e.status == importieren::STATUS_PREIS_UNGUELTIG ? e.preis_text : u"— (ungültig)"_s)
                          : zahl_oder_strich(e.eigener_preis),
        bleibt && !e.hat_vk_preisbasis ? u"— (bleibt)"_s : e.vk_preisbasis,
        bleibt && !e.hat_mwst_satz ? u"— (bleibt)"_s : zahl_oder_strich(e.mwst_satz),
        bleibt && !e.hat_quell_preisbasis ? u"— (bleibt)"_s : e.quell_preisbasis,
        e.url,
        e.status,
    };
    for (int spalte = 0; spalte < zellen.size(); ++spalte) {
      auto* item = new QTableWidgetItem(zellen[spalte]);  // items show plain text
      // The prefix covers every skipped status, and a new status starting with it turns grey by
      // itself. STATUS_PREIS_UNGUELTIG lacks the prefix and gets the warning colour instead,
      // because the user can still release such a row.
      if (spalte == zellen.size() - 1 && e.status.startsWith(u"übersprungen"_s)) item->setForeground(grau);
      if (spalte == zellen.size() - 1 && e.status == importieren::STATUS_PREIS_UNGUELTIG) item->setForeground(warnung);
      // The table takes ownership of the item and deletes it when the rows are cleared.
      vorschau->setItem(zeile, spalte, item);
    }
  }
  // Measured once: a size kept up to date over thousands of rows would cost every redraw.
  vorschau->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  vorschau->resizeColumnsToContents();
  // The call without a column number has just reset this column too, so the stretching has to be
  // set again, after the measuring.
  vorschau->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Stretch);

  const importieren::Zaehlung zaehlung = importieren::zaehlen(eintraege);
  status->setText(importieren::status_text(zaehlung));
  // With 0 new and 3 updated rows the button is on; with skipped rows only it is off. Clearing the
  // update box can therefore switch it off again.
  btn_import->setEnabled(zaehlung.neu + zaehlung.aktualisiert > 0);
}

void ImportDialog::vorlage_erstellen() {
  QString pfad = rueckfrage::datei_speichern(this, t(u"Excel-Importvorlage speichern"_s),
                                             QDir::home().filePath(u"Lumeranthe_Importvorlage.xlsx"_s),
                                             t(u"Excel-Datei (*.xlsx)"_s));
  if (pfad.isEmpty()) return;
  // Appends the extension when it is missing, whatever its case: "Liste" becomes "Liste.xlsx",
  // "Liste.XLSX" stays, and "Liste.xls" becomes "Liste.xls.xlsx".
  if (!pfad.endsWith(u".xlsx"_s, Qt::CaseInsensitive)) pfad += u".xlsx"_s;
  const QString fehler = importieren::importvorlage_schreiben(pfad);
  if (!fehler.isEmpty()) {
    rueckfrage::kritisch(this, t(u"Vorlage konnte nicht gespeichert werden"_s), fehler);
    return;
  }
  rueckfrage::information(this, t(u"Excel-Vorlage erstellt"_s),
                          t(u"Die Vorlage wurde gespeichert und kann direkt ausgefüllt und anschließend hier "
                            u"eingelesen werden."_s) +
                              u"\n\n"_s + pfad);
}

// Writes the entries exactly as previewed, without reading the file again; einspielen picks the
// rows by their status. If it throws, accept() is not reached and ergebnis_text keeps its former
// value.
void ImportDialog::importieren() {
  const QString profil = profilwahl->currentData().toString();
  // A combo box without entries has no current data, which gives an empty name; "Standard" then
  // stands in for it.
  const importieren::Importergebnis ergebnis =
      importieren::einspielen(*db, eintraege, chk_vorlage->isChecked(), profil.isEmpty() ? u"Standard"_s : profil);
  // Set before accept(), which ends the dialog, so the text is ready for whoever opened it.
  ergebnis_text = importieren::ergebnis_text(ergebnis);
  accept();
}

// The settings dialog: its sections, tabs and fields, reading when it opens and saving on
// "Speichern". The buttons that act at once live in einstellungen_aktionen.cpp.

#include "einstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "benachrichtigungen.h"
#include "browser.h"
#include "dateischreiber.h"
#include "db.h"
#include "einstellungen_aktionen.h"
#include "fehler.h"
#include "fenster.h"
#include "haendler.h"
#include "mailauftrag.h"
#include "picker_beschriftung.h"
#include "programm.h"
#include "rueckfrage.h"
#include "sicherungen.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"
#include "updater.h"
#include "zahltext.h"
#include "zeit.h"
#include "zeitplan.h"

using namespace Qt::StringLiterals;
using sprache::t;

// ---- the section grid ----------------------------------------------------------------------

Einstellungsblock::Einstellungsblock(const QString& titel) {
  // An empty title gives a bare QWidget without frame or caption. In both cases the box starts
  // without a parent; einstellungen::_reiter puts it into a page layout, which takes it over. A
  // block that never gets there leaves its box unowned.
  if (titel.isEmpty())
    kasten = new QWidget;
  else
    kasten = new QGroupBox(titel);
  // Passing the box to the constructor installs the grid as its layout, so each control added
  // later becomes a child of the box and is deleted with it.
  gitter = new QGridLayout(kasten);
  gitter->setVerticalSpacing(5);
  gitter->setHorizontalSpacing(16);
  // Column 0 takes all spare width, so captions fill the left side and the controls in column 1
  // line up at the right with the width they ask for.
  gitter->setColumnStretch(0, 1);
}

// Places the caption in column 0 and the control in column 1 of the running row, then moves on. A
// hint takes a row of its own: starting at row 0, a field with a hint fills rows 0 and 1 and
// leaves _zeile at 2. Returning the block itself allows the chained calls in the tab builders,
// where call order is row order.
Einstellungsblock& Einstellungsblock::feld(const QString& text, QWidget* bedienelement, const QString& hinweis_text) {
  gitter->addWidget(picker::beschriftung(text, u"feldname"_s), _zeile, 0);
  gitter->addWidget(bedienelement, _zeile, 1);
  ++_zeile;
  if (!hinweis_text.isEmpty()) hinweis(hinweis_text);
  return *this;
}

// Same as the widget version, for a control made of several widgets such as a folder field with
// its button. addLayout hangs the nested layout under the grid, which also makes its widgets
// children of the box.
Einstellungsblock& Einstellungsblock::feld(const QString& text, QLayout* bedienelement, const QString& hinweis_text) {
  gitter->addWidget(picker::beschriftung(text, u"feldname"_s), _zeile, 0);
  gitter->addLayout(bedienelement, _zeile, 1);
  ++_zeile;
  if (!hinweis_text.isEmpty()) hinweis(hinweis_text);
  return *this;
}

// For checkboxes, buttons and info lines that need no caption: the control starts in column 0 and
// spans one row and both columns. The row counter advances as in feld(), so the two kinds of row
// can be mixed freely in one chain.
Einstellungsblock& Einstellungsblock::voll(QWidget* bedienelement, const QString& hinweis_text) {
  gitter->addWidget(bedienelement, _zeile, 0, 1, 2);
  ++_zeile;
  if (!hinweis_text.isEmpty()) hinweis(hinweis_text);
  return *this;
}

// Takes a row of widgets, such as the result of knopfreihe(), across both columns.
Einstellungsblock& Einstellungsblock::voll(QLayout* bedienelement, const QString& hinweis_text) {
  gitter->addLayout(bedienelement, _zeile, 0, 1, 2);
  ++_zeile;
  if (!hinweis_text.isEmpty()) hinweis(hinweis_text);
  return *this;
}

// Writes into the running row, so it has to be called directly after the row it explains. feld()
// and voll() do that themselves when they get a hint text; a call of its own suits notes that
// belong to no control.
Einstellungsblock& Einstellungsblock::hinweis(const QString& text) {
  QLabel* label = picker::beschriftung(text, u"hinweis"_s);
  label->setWordWrap(true);
  // Indented by 12 pixels on the left with 7 below, which ties the hint to the row above and sets
  // it apart from the next one. Labels built outside this method repeat these numbers to look the
  // same.
  label->setContentsMargins(12, 0, 0, 7);
  gitter->addWidget(label, _zeile, 0, 1, 2);
  ++_zeile;
  return *this;
}

namespace einstellungen {

// The tab names a caller can open the dialog with. Their order must match the page list in
// _aufbauen, because a position found here is used directly as the tab index: "export" is at 2 and
// the third page is the export page. The list is built on the first call and then shared.
const QStringList& REITER() {
  static const QStringList reiter{u"abfrage"_s, u"automatik"_s, u"export"_s, u"sicherung"_s, u"aktualisierung"_s,
                                  u"erweitert"_s};
  return reiter;
}

// Turns the caller's wish into a tab index. Anything that is not a QString gives 0, the first tab,
// and so does a name that is not in the list, for which indexOf returns -1. The name is trimmed
// and folded before the lookup, so " sicherung " still gives 3.
int reiter_index(const QVariant& start_reiter) {
  if (start_reiter.typeId() != QMetaType::QString) return 0;
  const qsizetype index = REITER().indexOf(texte::falten(texte::trimmen(start_reiter.toString())));
  return index < 0 ? 0 : static_cast<int>(index);
}

// Stacks the boxes of one tab in a scrollable page. The blocks arrive as copies, but a copy holds
// the same kasten pointer, so the widgets themselves exist once. A block may therefore be passed
// on only after its rows are in place or while its grid is still reachable, and to one page only.
QScrollArea* _reiter(const std::vector<Einstellungsblock>& bloecke) {
  auto* seite = new QWidget;
  auto* lage = new QVBoxLayout(seite);
  lage->setContentsMargins(2, 8, 2, 2);
  lage->setSpacing(12);
  for (const Einstellungsblock& block : bloecke) lage->addWidget(block.kasten);
  // The stretch at the end absorbs spare height, so short tabs keep their boxes at the top instead
  // of spreading them apart.
  lage->addStretch(1);
  auto* rahmen = new QScrollArea;
  // Lets the page follow the width of the visible area. Without it the page would keep its own
  // size and the word-wrapped hints would not adapt when the window is resized.
  rahmen->setWidgetResizable(true);
  rahmen->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the page here. The layout is already filled at this point,
  // as Qt expects a widget's layout to be set before it is handed to setWidget.
  rahmen->setWidget(seite);
  return rahmen;
}

}  // namespace einstellungen

// ---- helpers of this file --------------------------------------------------------------------

namespace {

using Eintraege = std::vector<std::pair<QString, QString>>;  // shown text, stored value

// Each entry carries its stored value as item data beside the shown text. waehlen() and wert_von()
// work on that data alone, so translating a text never changes what is saved. The first entry
// added becomes the current one.
QComboBox* klappliste(const Eintraege& eintraege) {
  auto* feld = new QComboBox;
  for (const auto& [text, wert] : eintraege) feld->addItem(text, wert);
  return feld;
}

// Selects the entry whose value equals `wert`; none matching: the first.
void waehlen(QComboBox* feld, const QString& wert) {
  // findData returns -1 for a value the list does not offer. Falling back to entry 0 means the
  // next save replaces the unknown value with that of the first entry, so the first entry of a
  // list should be its sensible default.
  const int index = feld->findData(wert);
  feld->setCurrentIndex(index < 0 ? 0 : index);
}

// Reads the stored value of the chosen entry, not its text. An entry added without a value yields
// an empty string, which is why the browser identity is saved from its text field instead of
// through this function.
QString wert_von(const QComboBox* feld) { return feld->currentData().toString(); }

// A number field offering the setting's range.
QSpinBox* zahlfeld(const einstellungstabelle::Ganzzahl& eintrag, int schritt, const QString& suffix) {
  // The range has to be set before a value arrives: a fresh QSpinBox covers 0 to 99, so a stored
  // port 587 would be cut to 99. The suffix is display only; value() returns the bare number.
  auto* feld = new QSpinBox;
  feld->setRange(eintrag.minimum, eintrag.maximum);
  feld->setSingleStep(schritt);
  feld->setSuffix(suffix);
  return feld;
}

// Counterpart of zahlfeld() for percentages with one decimal place. QDoubleSpinBox rounds values
// to its decimals, so a stored 2.04 is shown as 2.0 and written back that way by a save.
QDoubleSpinBox* kommafeld(const einstellungstabelle::Kommazahl& eintrag, double schritt, const QString& suffix) {
  auto* feld = new QDoubleSpinBox;
  // Set before the range, since the bounds are rounded to the number of decimals in force.
  feld->setDecimals(1);
  feld->setRange(eintrag.minimum, eintrag.maximum);
  feld->setSingleStep(schritt);
  feld->setSuffix(suffix);
  return feld;
}

// A wrapping label for status lines, mostly created empty and filled later by the methods that
// compute the status. Plain text format keeps inserted values from being read as markup.
QLabel* infozeile(const QString& text = {}) {
  QLabel* label = picker::beschriftung(text, u"hinweis"_s);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A button row followed by empty space.
QHBoxLayout* knopfreihe(const QList<QWidget*>& knoepfe) {
  auto* reihe = new QHBoxLayout;
  reihe->setContentsMargins(0, 0, 0, 0);
  reihe->setSpacing(8);
  for (QWidget* knopf : knoepfe) reihe->addWidget(knopf);
  // The stretch takes the remaining width, so the buttons stay together on the left at their own
  // size.
  reihe->addStretch(1);
  return reihe;
}

// A folder field beside its button keeps its placeholder readable instead of eliding it, up to
// the width the tab has room for (a longer translation is elided and stays in the tooltip).
void platzhalter_ganz_zeigen(QLineEdit* feld) {
  // Applies the style first. Otherwise the font metrics below could still be those of the default
  // font and the computed width would not fit the text finally drawn.
  feld->ensurePolished();
  // Text width plus 28 pixels for frame and padding, capped at 340: a placeholder 250 pixels wide
  // gives a minimum of 278, one of 400 pixels gives 340. The placeholder must already be set when
  // this runs, because it is what gets measured.
  feld->setMinimumWidth(std::min(feld->fontMetrics().horizontalAdvance(feld->placeholderText()) + 28, 340));
  feld->setToolTip(feld->placeholderText());
}

QString zeitangabe(const QDateTime& zeitpunkt) { return zeitpunkt.toString(u"dd.MM.yyyy  HH:mm"_s); }

// The protected password file as it is now, so a failed save can put it back.
struct Dateistand {
  // Kept beside the content so that zuruecklegen() needs nothing but this struct.
  QString pfad;
  std::optional<QByteArray> inhalt;  // none: there was no file
};

// Takes the snapshot that speichern() needs before it overwrites the password file. A missing file
// is a normal result and leaves inhalt unset; an existing but empty file gives an empty byte
// array, so the two stay distinguishable. A file that cannot be opened throws, and at that moment
// nothing has been overwritten yet.
Dateistand dateistand(const QString& pfad) {
  Dateistand stand{pfad, std::nullopt};
  QFile datei(pfad);
  if (datei.exists()) {
    if (!datei.open(QIODevice::ReadOnly)) throw Meldungsfehler(t(u"Die Kennwortdatei konnte nicht gelesen werden."_s));
    stand.inhalt = datei.readAll();
  }
  return stand;
}

void zuruecklegen(const Dateistand& stand) {
  // No earlier content means the file was created by the save being undone, so undoing it means
  // removing the file. Removing one that was never written does no harm.
  if (!stand.inhalt) {
    QFile::remove(stand.pfad);
    return;
  }
  // The file holds a secret; on a failure the file that is there now stays whole.
  dateischreiber::schreiben(stand.pfad, *stand.inhalt, true);
}

}  // namespace

// ---- the dialog ------------------------------------------------------------------------------

EinstellungenDialog::EinstellungenDialog(Datenbank& datenbank, QWidget* eltern, const QVariant& start_reiter)
    : QDialog(eltern), db(datenbank) {
  setWindowTitle(t(u"Einstellungen"_s));
  // Adds the minimise, maximise and close buttons to the flags already set, as a dialog does not
  // get all of them by default on every platform.
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setMinimumSize(620, 480);
  resize(760, 720);
  // The order of these three calls is fixed. _aufbauen creates the controls, _felder_fuellen and
  // _verbinden dereference them, and connecting comes last so that filling does not set off the
  // handlers.
  _aufbauen(start_reiter);
  _felder_fuellen();
  _verbinden();
}

// The null signal and null slot act as wildcards: each connection from that signal object to this
// dialog is cut, while connections to other receivers stay in place.
EinstellungenDialog::~EinstellungenDialog() {
  // A test mail still running keeps its own signal object; its result no longer reaches us.
  if (_testmail_auftrag) QObject::disconnect(&_testmail_auftrag->signale, nullptr, this, nullptr);
}

// Builds the tabs, the button row and the shared styling. The page functions called from here
// assign nearly all control members, so everything that touches a control has to come after the
// page list, including the theme calls at the end.
void EinstellungenDialog::_aufbauen(const QVariant& start_reiter) {
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(10);

  reiter = new QTabWidget;
  // Six tabs share the full width without scroll buttons. A title that does not fit is elided, so
  // each tab gets its full title as a tooltip below.
  reiter->tabBar()->setExpanding(true);
  reiter->setUsesScrollButtons(false);
  reiter->setElideMode(Qt::ElideRight);
  // Building this list runs the page functions, from left to right. Its order must stay the same
  // as in einstellungen::REITER(); moving a page here without moving its name there would open the
  // wrong tab for callers that ask by name.
  const std::vector<std::pair<QWidget*, QString>> seiten{
      {_reiter_abfrage(), t(u"Abfrage"_s)},           {_reiter_automatik(), t(u"Automatik"_s)},
      {_reiter_export(), t(u"Export"_s)},             {_reiter_sicherung(), t(u"Sicherung"_s)},
      {_reiter_aktualisierung(), t(u"Aktualisierung"_s)}, {_reiter_erweitert(), t(u"Erweitert"_s)}};
  for (const auto& [seite, titel] : seiten) {
    const int index = reiter->addTab(seite, titel);
    reiter->setTabToolTip(index, titel);
  }
  // Only possible once the pages are added, since QTabWidget ignores an index it does not have
  // yet.
  reiter->setCurrentIndex(einstellungen::reiter_index(start_reiter));
  aussen->addWidget(reiter, 1);

  auto* knoepfe = new QDialogButtonBox;
  btn_speichern = knoepfe->addButton(t(u"Speichern"_s), QDialogButtonBox::AcceptRole);
  // A dynamic property that style sheets can select on. It is set before the button is first
  // shown, because Qt does not re-evaluate such selectors by itself when a property changes later.
  btn_speichern->setProperty("rolle", u"haupt"_s);
  btn_abbrechen = knoepfe->addButton(t(u"Abbrechen"_s), QDialogButtonBox::RejectRole);
  // Bound to speichern() rather than accept(), so a refused or failed save leaves the dialog open
  // with everything typed still in it. Cancelling goes straight to reject() and writes none of the
  // fields.
  connect(btn_speichern, &QPushButton::clicked, this, fenster::grenze(this, &db, [this] { speichern(); }));
  connect(btn_abbrechen, &QPushButton::clicked, this, &QDialog::reject);
  aussen->addWidget(knoepfe);

  // The pointers passed here and below are set by the page functions above. A new list or number
  // field that should look like the others has to be added to the matching call by hand.
  theme::klappliste_einrichten(zeitplan_modus, csv_trenner, auto_export_format, sprache, user_agent_wahl,
                               mail_intervall, mail_sicherheit, sicherung_intervall);
  theme::zahlfelder_einrichten(warte_ms, nachfassen_ms, timeout_s, pause_ms, pruefschwelle, zeitplan_stunden,
                               zeitplan_uhrzeit, mail_schwelle, mail_port, verlauf_max, sicherung_max,
                               preisbeleg_schwelle, preisbeleg_max, preisbeleg_speicher_mb);
  theme::beschriftung_sichern(btn_aufgabe_einrichten, btn_aufgabe_entfernen, btn_auto_ordner, btn_sicherungsordner,
                              btn_datenordner, btn_woerterbuch, btn_alles_loeschen);
}

// Creates the controls for fetching and for conspicuous values. In the first block all five
// controls have a hint, so it fills ten rows, 0 to 9. Values are not set here; _felder_fuellen
// does that.
QWidget* EinstellungenDialog::_reiter_abfrage() {
  warte_ms = zahlfeld(einstellungstabelle::warte_ms, 500, u" ms"_s);
  nachfassen_ms = zahlfeld(einstellungstabelle::nachfassen_ms, 1000, u" ms"_s);
  timeout_s = zahlfeld(einstellungstabelle::timeout_s, 1, u" s"_s);
  pause_ms = zahlfeld(einstellungstabelle::pause_ms, 200, u" ms"_s);
  bilder_laden = new QCheckBox(t(u"Bilder der Shopseiten mitladen"_s));
  Einstellungsblock holen(t(u"Wie Preise geholt werden"_s));
  holen
      .feld(t(u"Wartezeit nach dem Laden"_s), warte_ms,
            t(u"Lumeranthe liest bereits früher, sobald die Daten da sind. Diese Zeit wartet es mindestens, bevor ein "
              u"schon vom vorherigen Lauf als fehlend bekanntes Zusatzfeld erneut als nicht vorhanden gilt."_s))
      .feld(t(u"Danach noch nachfassen bis zu"_s), nachfassen_ms,
            t(u"Fehlt ein Preis oder fällt ein bisher funktionierendes Feld neu aus, liest das Programm in kurzen "
              u"Abständen mit dem vollen Zeitbudget weiter. So bleiben langsame Shopseiten zuverlässig. 0 schaltet das "
              u"zusätzliche Nachfassen ab."_s))
      .feld(t(u"Abbruch nach"_s), timeout_s, t(u"Spätestens nach dieser Zeit wird eine Seite aufgegeben."_s))
      .feld(t(u"Pause zwischen zwei Artikeln"_s), pause_ms,
            t(u"Eine größere Pause hält die Last auf dem Server des Shops gering."_s))
      .voll(bilder_laden,
            t(u"Ausgeschaltet läuft die Abfrage deutlich schneller. Nur einschalten, wenn eine Seite ohne Bilder nicht "
              u"richtig aufbaut. Noch fehlende Produktbilder lädt Lumeranthe unabhängig davon einmalig nach."_s));

  // Only marks values: as the hint says, a conspicuous price is still taken over. Switch and
  // threshold are separate settings and both are saved, so the threshold survives while the switch
  // is off.
  pruefung_aktiv = new QCheckBox(t(u"Auffällige Preissprünge zur Prüfung markieren"_s));
  pruefschwelle = zahlfeld(einstellungstabelle::pruefschwelle, 1, u" %"_s);
  Einstellungsblock auffaellig(t(u"Auffällige Werte"_s));
  auffaellig.voll(pruefung_aktiv)
      .feld(t(u"ab Abweichung von"_s), pruefschwelle,
            t(u"Springt ein Preis stärker als eingestellt, ist meist nicht der Preis gefallen, sondern es wurde ein "
              u"Grundpreis oder Aktionspreis gelesen. Solche Werte werden übernommen, aber als „auffällig“ "
              u"gekennzeichnet."_s));
  return einstellungen::_reiter({holen, auffaellig});
}

// Four blocks: current state, the schedule inside the program, the Windows task and the mail
// report. The schedule and mail fields take effect when saved, while the buttons for the task, the
// test mail and the preview have handlers of their own that run on the click.
QWidget* EinstellungenDialog::_reiter_automatik() {
  Einstellungsblock stand(t(u"Aktueller Stand"_s));
  // Filled by _kurzstatus_aktualisieren from the controls on this tab.
  automatik_stand = infozeile();
  stand.voll(automatik_stand);

  zeitplan_aktiv = new QCheckBox(t(u"Abfrage automatisch wiederholen"_s));
  // The values "intervall" and "taeglich" are stored and compared literally in _zeitfelder_zeigen
  // and _kurzstatus_aktualisieren. Renaming one of them needs a change in each of these places and
  // for the settings already stored.
  zeitplan_modus = klappliste({{t(u"in festen Abständen"_s), u"intervall"_s}, {t(u"einmal täglich"_s), u"taeglich"_s}});
  zeitplan_stunden = zahlfeld(einstellungstabelle::zeitplan_stunden, 1, t(u" Std."_s));
  zeitplan_stunden->setToolTip(t(u"Wird bei „in festen Abständen“ verwendet."_s));
  zeitplan_uhrzeit = new QTimeEdit;
  zeitplan_uhrzeit->setDisplayFormat(u"HH:mm"_s);
  zeitplan_uhrzeit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  zeitplan_uhrzeit->setToolTip(t(u"Wird bei „einmal täglich“ als feste Startzeit verwendet."_s));
  in_ablage_minimieren = new QCheckBox(t(u"Beim Schließen in den Infobereich legen statt beenden"_s));
  mit_windows_starten = new QCheckBox(t(u"Mit Windows starten"_s));

  Einstellungsblock selbst(t(u"Von selbst abfragen"_s));
  selbst.voll(zeitplan_aktiv).feld(t(u"Wiederholung"_s), zeitplan_modus);
  // These rows keep their caption labels, so they are placed here at the running row.
  zeitplan_stunden_label = picker::beschriftung(t(u"Abstand"_s), u"feldname"_s);
  // Writing into the grid directly bypasses the row counting in feld(), so each row needs its own
  // increment; a missing one would put the next widget into the same cells. Here the checkbox and
  // the repetition list hold rows 0 and 1, spacing is row 2, time of day row 3 and the changing
  // hint row 4, so the tray checkbox continues at row 5.
  selbst.gitter->addWidget(zeitplan_stunden_label, selbst._zeile, 0);
  selbst.gitter->addWidget(zeitplan_stunden, selbst._zeile, 1);
  ++selbst._zeile;
  zeitplan_uhrzeit_label = picker::beschriftung(t(u"Uhrzeit"_s), u"feldname"_s);
  selbst.gitter->addWidget(zeitplan_uhrzeit_label, selbst._zeile, 0);
  selbst.gitter->addWidget(zeitplan_uhrzeit, selbst._zeile, 1);
  ++selbst._zeile;
  // Built by hand because hinweis() does not hand out its label, and this one is rewritten by
  // _zeitfelder_zeigen whenever mode, interval or time changes. Wrapping and margins copy those of
  // hinweis().
  zeitplan_hinweis = picker::beschriftung({}, u"hinweis"_s);
  zeitplan_hinweis->setWordWrap(true);
  zeitplan_hinweis->setContentsMargins(12, 0, 0, 7);
  selbst.gitter->addWidget(zeitplan_hinweis, selbst._zeile, 0, 1, 2);
  ++selbst._zeile;
  // Closing only goes to the tray while the schedule runs (else there is nothing to wait for).
  selbst.voll(in_ablage_minimieren, t(u"Gilt nur, solange „{kasten}“ eingeschaltet ist – sonst beendet Schließen das "
                                      u"Programm."_s)
                                        .replace(u"{kasten}"_s, zeitplan_aktiv->text()))
      .voll(mit_windows_starten,
            t(u"Der Zeitplan im Programm greift nur, solange es läuft – im Infobereich neben der Uhr genügt."_s));

  btn_aufgabe_einrichten = new QPushButton(t(u"Windows-Aufgabe einrichten"_s));
  btn_aufgabe_entfernen = new QPushButton(t(u"Aufgabe entfernen"_s));
  Einstellungsblock ohne(t(u"Ohne laufendes Programm"_s));
  ohne.voll(knopfreihe({btn_aufgabe_einrichten, btn_aufgabe_entfernen}),
            t(u"Damit erledigt Windows die Abfrage auch dann, wenn das Programm geschlossen ist. Es startet kurz im "
              u"Hintergrund, fragt ab und beendet sich wieder."_s));

  mail_aktiv = new QCheckBox(t(u"Preisänderungen automatisch per E-Mail senden"_s));
  // The same two values as for the backup rhythm. The shown text also appears in the status line
  // at the top of the tab, which is refreshed when the selection changes.
  mail_intervall = klappliste({{t(u"täglich"_s), u"taeglich"_s}, {t(u"wöchentlich"_s), u"woechentlich"_s}});
  mail_schwelle = kommafeld(einstellungstabelle::mail_schwelle, 0.5, u" %"_s);
  mail_nur_wichtige = new QCheckBox(t(u"Nur priorisierte Artikel in den Preisänderungen"_s));
  mail_empfaenger = new QLineEdit;
  mail_empfaenger->setPlaceholderText(u"einkauf@firma.de; chef@firma.de"_s);
  mail_server = new QLineEdit;
  mail_server->setPlaceholderText(t(u"z. B."_s) + u" smtp.gmail.com "_s + t(u"oder"_s) + u" mail.gmx.net"_s);
  mail_port = zahlfeld(einstellungstabelle::mail_port, 1, {});
  mail_sicherheit = klappliste(
      {{u"STARTTLS"_s, u"starttls"_s}, {u"SSL/TLS"_s, u"ssl"_s}, {t(u"Keine Verschlüsselung"_s), u"keine"_s}});
  // Port and encryption share one row: the number field keeps its natural width and the list takes
  // the rest. Both have a change handler of their own.
  auto* port_reihe = new QHBoxLayout;
  port_reihe->setContentsMargins(0, 0, 0, 0);
  port_reihe->setSpacing(8);
  port_reihe->addWidget(mail_port);
  port_reihe->addWidget(mail_sicherheit, 1);
  mail_benutzer = new QLineEdit;
  mail_benutzer->setPlaceholderText(t(u"meist die vollständige E-Mail-Adresse"_s));
  mail_absender = new QLineEdit;
  mail_absender->setPlaceholderText(t(u"leer = Benutzername als Absender"_s));
  btn_mail_erkennen = new QPushButton(t(u"SMTP-Einstellungen automatisch erkennen"_s));
  // Never filled with the stored password. An empty field means "keep what is stored", which the
  // placeholder set in _felder_fuellen tells the user and which speichern() relies on.
  mail_passwort = new QLineEdit;
  mail_passwort->setEchoMode(QLineEdit::Password);
  mail_kennwort_hilfe = infozeile();
  mail_kennwort_hilfe->setContentsMargins(12, 0, 0, 7);
  btn_mail_hilfe = new QPushButton(t(u"Kennwort-Anleitung öffnen"_s));
  // Hidden explicitly, so showing the dialog does not bring it up with its siblings; it stays
  // hidden until setVisible(true) is called on it.
  btn_mail_hilfe->setVisible(false);
  btn_mail_test = new QPushButton(t(u"Testmail mit Excel-Anhang senden"_s));
  btn_mail_vorschau = new QPushButton(t(u"Bericht vor dem Versand ansehen …"_s));

  Einstellungsblock mail(t(u"E-Mail-Bericht mit Excel-Anhang"_s));
  mail.voll(mail_aktiv, t(u"Der Versand erfolgt nach einer abgeschlossenen Abfrage. Der Excel-Anhang enthält "
                          u"Preisänderungen und den Zuverlässigkeitsstatus."_s))
      .feld(t(u"Versand"_s), mail_intervall)
      .feld(t(u"Preisänderung ab"_s), mail_schwelle,
            t(u"Nur Änderungen ab diesem absoluten Prozentsatz erscheinen im Bericht. Erhöhungen und Senkungen "
              u"zählen gleich."_s))
      .voll(mail_nur_wichtige,
            t(u"Die Priorität wird bei den gemeinsamen Stammdaten des Oberartikels gesetzt. Der "
              u"Zuverlässigkeitsstatus bleibt vollständig im Bericht."_s))
      .feld(t(u"Empfänger"_s), mail_empfaenger, t(u"Mehrere Adressen mit Semikolon trennen."_s))
      .feld(t(u"SMTP-Server"_s), mail_server)
      .feld(t(u"Port und Sicherheit"_s), port_reihe)
      .feld(t(u"Benutzername"_s), mail_benutzer)
      .feld(t(u"Absender"_s), mail_absender)
      .voll(btn_mail_erkennen,
            t(u"Erkannt werden Gmail, GMX, WEB.DE und iCloud anhand der E-Mail-Adresse. Eigene Firmenserver bleiben "
              u"manuell einstellbar."_s))
      .feld(t(u"Kennwort"_s), mail_passwort,
            t(u"Das Kennwort wird mit dem Windows-Benutzerkonto verschlüsselt und nicht im Klartext in der "
              u"Lumeranthe-Datenbank gespeichert."_s))
      .voll(mail_kennwort_hilfe)
      .voll(btn_mail_hilfe)
      .voll(btn_mail_test, t(u"Prüft die gerade eingetragenen Angaben, ohne den täglichen oder wöchentlichen Versand "
                             u"als erledigt zu markieren."_s))
      .voll(btn_mail_vorschau, t(u"Zeigt die Preisänderungen mit der gerade gewählten Schwelle. Es wird weder eine "
                                 u"E-Mail versendet noch der Versandzeitpunkt verändert."_s));
  // A horizontal policy of Maximum limits each button to its size hint. Without it these buttons
  // would stretch over both columns, because they are placed with voll().
  for (QPushButton* knopf : {btn_mail_erkennen, btn_mail_hilfe, btn_mail_test, btn_mail_vorschau})
    knopf->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return einstellungen::_reiter({stand, selbst, ohne, mail});
}

// Three blocks: the state line, the export after each query, and history length with the CSV
// separator. The state line here also covers backups and price records, whose controls are on the
// backup tab.
QWidget* EinstellungenDialog::_reiter_export() {
  Einstellungsblock stand(t(u"Aktueller Stand"_s));
  export_stand = infozeile();
  stand.voll(export_stand);

  auto_export = new QCheckBox(t(u"Nach jeder Abfrage automatisch in einen Ordner exportieren"_s));
  auto_export_ordner = new QLineEdit;
  auto_export_ordner->setPlaceholderText(t(u"z. B. ein Netzlaufwerk, das die Warenwirtschaft ausliest"_s));
  // Has to follow setPlaceholderText, since the minimum width and the tooltip are taken from the
  // placeholder.
  platzhalter_ganz_zeigen(auto_export_ordner);
  btn_auto_ordner = new QPushButton(t(u"Ordner wählen …"_s));
  auto* ordner_reihe = new QHBoxLayout;
  ordner_reihe->setContentsMargins(0, 0, 0, 0);
  ordner_reihe->setSpacing(8);
  // The stretch factor gives spare width to the path, while the button keeps its size.
  ordner_reihe->addWidget(auto_export_ordner, 1);
  ordner_reihe->addWidget(btn_auto_ordner);
  auto_export_format = klappliste({{t(u"Excel und CSV"_s), u"beides"_s},
                                   {t(u"nur Excel"_s), u"xlsx"_s},
                                   {t(u"nur CSV"_s), u"csv"_s},
                                   {t(u"nur die maschinenlesbare Datei"_s), u"maschine"_s}});
  Einstellungsblock nach(t(u"Export nach jeder Abfrage"_s));
  nach.voll(auto_export, t(u"Erst damit wird die zeitgesteuerte Abfrage vollständig: sonst bleiben die Preise im "
                           u"Programm liegen, wo keine Warenwirtschaft sie holt."_s))
      .feld(t(u"Zielordner"_s), ordner_reihe)
      .feld(t(u"Was geschrieben wird"_s), auto_export_format,
            t(u"lumeranthe_aktuell.csv wird immer geschrieben – feste englische Spalten, Punkt als Dezimaltrenner, "
              u"ISO-Datum. Darauf kann sich eine Schnittstelle verlassen."_s));

  verlauf_max = zahlfeld(einstellungstabelle::verlauf_max, 1, t(u" Einträge"_s));
  // QSpinBox shows this text instead of number and suffix while the field is at its minimum.
  // value() still returns the minimum itself, and that number is what gets saved, so the lower
  // bound of verlauf_max carries the meaning "unlimited" and must not be moved carelessly.
  verlauf_max->setSpecialValueText(t(u"unbegrenzt"_s));
  // The stored value is the separator character itself, for the tabulator a real tab. _werte
  // passes it on without trimming, because trimming would turn the tab into an empty string.
  csv_trenner = klappliste({{t(u"Semikolon  ;   (Standard für deutsches Excel)"_s), u";"_s},
                            {t(u"Komma  ,"_s), u","_s},
                            {t(u"Tabulator"_s), u"\t"_s}});
  Einstellungsblock dateien(t(u"Dateien und Verlauf"_s));
  dateien.feld(t(u"Preisverlauf je Artikel"_s), verlauf_max, t(u"Ältere Einträge werden automatisch entfernt."_s))
      .feld(t(u"Trennzeichen für CSV"_s), csv_trenner);
  return einstellungen::_reiter({stand, nach, dateien});
}

// Four blocks: automatic backups, records of price changes, storage use and the data on this
// computer. The fields wait for a save, whereas the buttons start their action at once, so
// cancelling the dialog does not undo what a button has done.
QWidget* EinstellungenDialog::_reiter_sicherung() {
  sicherung_aktiv = new QCheckBox(t(u"Datenbank automatisch sichern"_s));
  sicherung_intervall = klappliste({{t(u"täglich"_s), u"taeglich"_s}, {t(u"wöchentlich"_s), u"woechentlich"_s}});
  sicherung_ordner = new QLineEdit;
  sicherung_ordner->setPlaceholderText(t(u"leer = Lumeranthe-Datenordner"_s));
  platzhalter_ganz_zeigen(sicherung_ordner);
  btn_sicherungsordner = new QPushButton(t(u"Ordner wählen …"_s));
  auto* ordner_reihe = new QHBoxLayout;
  ordner_reihe->setContentsMargins(0, 0, 0, 0);
  ordner_reihe->setSpacing(8);
  ordner_reihe->addWidget(sicherung_ordner, 1);
  ordner_reihe->addWidget(btn_sicherungsordner);
  sicherung_max = zahlfeld(einstellungstabelle::sicherung_max, 1, t(u" Sicherungen"_s));
  // This line shows the time of the last backup and is set when the dialog is filled. The next one
  // shows the space estimate and is recalculated whenever the number of backups to keep changes.
  sicherung_stand = infozeile();
  sicherung_speicher = infozeile();
  btn_sicherung_jetzt = new QPushButton(t(u"Jetzt sichern"_s));
  btn_sicherung_wiederherstellen = new QPushButton(t(u"Sicherung wiederherstellen …"_s));
  btn_sicherungsordner_oeffnen = new QPushButton(t(u"Sicherungsordner öffnen"_s));
  Einstellungsblock auto_sicherung(t(u"Automatische lokale Sicherungen"_s));
  auto_sicherung
      .voll(sicherung_aktiv,
            t(u"Eine Sicherung enthält Artikel, Einstellungen und Preisverlauf. Browser-Anmeldungen und Kennwörter "
              u"sind aus Datenschutzgründen nicht enthalten."_s))
      .feld(t(u"Sicherungsrhythmus"_s), sicherung_intervall)
      .feld(t(u"Sicherungsordner"_s), ordner_reihe)
      .feld(t(u"Höchstens behalten"_s), sicherung_max,
            t(u"Ältere automatische Sicherungen werden nach Erreichen der Grenze gelöscht. So wächst der "
              u"Speicherverbrauch nicht unbegrenzt."_s))
      .voll(sicherung_stand)
      .voll(sicherung_speicher)
      .voll(knopfreihe({btn_sicherung_jetzt, btn_sicherung_wiederherstellen, btn_sicherungsordner_oeffnen}));

  // "aus" comes first, so an unknown stored value falls back to recording nothing. The shown text
  // of the chosen entry goes unshortened into the state line of the export tab.
  preisbeleg_modus = klappliste({{t(u"Aus – kein zusätzlicher Speicher"_s), u"aus"_s},
                                 {t(u"Nur Text – wenige KB je Änderung"_s), u"text"_s},
                                 {t(u"Nur Seitenbild – etwa 50–250 KB je Änderung"_s), u"bild"_s},
                                 {t(u"Text und Seitenbild – beste Nachvollziehbarkeit"_s), u"beides"_s}});
  preisbeleg_schwelle = kommafeld(einstellungstabelle::preisbeleg_schwelle, 1.0, u" %"_s);
  preisbeleg_max = zahlfeld(einstellungstabelle::preisbeleg_max, 1, t(u" je Artikel"_s));
  preisbeleg_speicher_mb = zahlfeld(einstellungstabelle::preisbeleg_speicher_mb, 1, u" MB"_s);
  preisbeleg_stand = infozeile();
  btn_preisbelege_loeschen = new QPushButton(t(u"Alle Preisnachweise löschen …"_s));
  // The same property as on the save button, here with the value for buttons that delete data;
  // btn_alles_loeschen uses it too.
  btn_preisbelege_loeschen->setProperty("rolle", u"gefahr"_s);
  btn_preisbelege_loeschen->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  Einstellungsblock belege(t(u"Nachweis von Preisänderungen"_s));
  belege
      .feld(t(u"Speichern"_s), preisbeleg_modus,
            t(u"Standardmäßig ausgeschaltet. Ein Nachweis entsteht nur bei einer echten Preisänderung oberhalb der "
              u"Schwelle."_s))
      .feld(t(u"Erst ab einer Änderung von"_s), preisbeleg_schwelle)
      .feld(t(u"Höchstens behalten"_s), preisbeleg_max,
            t(u"Sind es mehr, werden die ältesten Nachweise dieses Artikels automatisch entfernt."_s))
      .feld(t(u"Maximaler Bildspeicher"_s), preisbeleg_speicher_mb,
            t(u"Bei Erreichen der Grenze verschwinden zuerst die ältesten Bilder. Preis, Zeitpunkt und Textnachweis "
              u"bleiben erhalten."_s))
      .voll(preisbeleg_stand,
            t(u"Datenschutz: Alles bleibt lokal. Ein Seitenbild kann dennoch Namen oder Kontoinformationen enthalten, "
              u"die der Shop im angemeldeten Zustand auf der Seite einblendet. Für möglichst wenige personenbezogene "
              u"Daten wählen Sie nur Text."_s))
      .voll(btn_preisbelege_loeschen);

  speicher_stand = infozeile();
  btn_speicher_neu = new QPushButton(t(u"Neu berechnen"_s));
  btn_speicher_opt = new QPushButton(t(u"Speicher sicher optimieren …"_s));
  speicher_auto = new QCheckBox(t(u"Monatlich automatisch sicher optimieren"_s));
  Einstellungsblock speicherblock(t(u"Speicherverbrauch"_s));
  speicherblock
      .voll(speicher_stand, t(u"Gezählt werden Ihre gespeicherten Daten. Die installierten Programmdateien sind "
                              u"nicht enthalten."_s))
      .voll(knopfreihe({btn_speicher_neu, btn_speicher_opt}),
            t(u"Entfernt nur erneut ladbare Zwischendateien und verdichtet die Datenbank. Artikel, Preisverlauf, "
              u"Nachweise, Cookies und Anmeldungen bleiben erhalten."_s))
      .voll(speicher_auto,
            t(u"Entfernt nur Browser-Cache und verwaiste Dateien. Gespeicherte Shop-Sitzungen, Cookies, Anmeldungen, "
              u"Artikel und Preisverläufe werden niemals automatisch gelöscht."_s))
      .hinweis(t(u"Produktvorschaubilder werden automatisch auf 64 MB begrenzt. Preisnachweise folgen weiterhin Ihrer "
                 u"eigenen Speichergrenze."_s));

  btn_datenordner = new QPushButton(t(u"Datenordner öffnen"_s));
  btn_alles_loeschen = new QPushButton(t(u"Alle Daten löschen …"_s));
  btn_alles_loeschen->setProperty("rolle", u"gefahr"_s);
  for (QPushButton* knopf : {btn_datenordner, btn_alles_loeschen})
    knopf->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  Einstellungsblock daten(t(u"Daten auf diesem Rechner"_s));
  daten.voll(btn_datenordner, t(u"Enthält Datenbank und Anmeldungen – für Sicherungen."_s))
      .voll(btn_alles_loeschen,
            t(u"Löscht Artikel, Vorlagen, Preisverlauf, Anmeldungen und Einstellungen."_s) + u" "_s +
                t(u"Sprache und Darstellung bleiben erhalten."_s) + u" "_s +
                t(u"Das lässt sich nicht rückgängig machen."_s));
  // The order in this list is the order of the boxes from top to bottom; the order in which the
  // blocks were built does not matter.
  return einstellungen::_reiter({auto_sicherung, belege, speicherblock, daten});
}

// One block around the program update. The line about the data before the last update and the
// state of the restore button depend on whether that backup file exists, which _felder_fuellen
// checks each time a dialog is opened.
QWidget* EinstellungenDialog::_reiter_aktualisierung() {
  btn_update_einstellungen = new QPushButton(t(u"Nach Updates suchen"_s));
  btn_update_einstellungen->setProperty("rolle", u"haupt"_s);
  btn_update_einstellungen->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  update_sicherung_stand = infozeile();
  update_sicherung_stand->setContentsMargins(12, 0, 0, 7);
  btn_update_sicherung = new QPushButton(t(u"Datenstand vor dem letzten Update wiederherstellen …"_s));
  btn_update_sicherung->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  Einstellungsblock block(t(u"Programmaktualisierung"_s));
  // The placeholder is replaced after translation, so a translated sentence must keep {version}
  // exactly as written or the number will be missing. The same holds for the other texts with
  // names in braces.
  block.hinweis(t(u"Installierte Version: {version}"_s).replace(u"{version}"_s, QString::fromUtf8(programm::VERSION)))
      .hinweis(t(u"Lumeranthe prüft nur auf Ihren ausdrücklichen Wunsch. Beim Prüfen werden keine Artikel-, Preis- "
                 u"oder Anmeldedaten übertragen."_s))
      .hinweis(t(u"Vor der Installation werden Signatur, Dateigröße und SHA-256-Prüfsumme kontrolliert. Zusätzlich "
                 u"entsteht genau eine lokale Datenbanksicherung, die beim nächsten Update ersetzt wird."_s))
      .voll(btn_update_einstellungen)
      .voll(update_sicherung_stand)
      .voll(btn_update_sicherung, t(u"Setzt Artikel, Einstellungen und Preisverlauf zurück. Die installierte "
                                    u"Programmversion selbst wird nicht zurückgesetzt."_s));
  return einstellungen::_reiter({block});
}

// Six blocks for interface, market comparison, dictionary, language, browser identity and terms of
// use. Language and identity need more than the usual list: the first is built from the available
// languages, the second has a free entry at its end.
QWidget* EinstellungenDialog::_reiter_erweitert() {
  schrittleiste = new QCheckBox(t(u"Hinweis zum nächsten Schritt anzeigen"_s));
  hilfe_knoepfe = new QCheckBox(t(u"Kleine „?“-Hilfeknöpfe in den Fenstern anzeigen"_s));
  Einstellungsblock oberflaeche(t(u"Oberfläche"_s));
  oberflaeche
      .voll(schrittleiste, t(u"Zeigt oberhalb der Artikelliste den aktuellen Einrichtungsstand und den jeweils "
                             u"nächsten sinnvollen Schritt."_s))
      .voll(hilfe_knoepfe,
            t(u"Ein kleines „?“ in komplexeren Fenstern (Artikel anlegen, Marktvergleich) startet eine geführte Tour "
              u"durch dieses Fenster. Wer sie nicht mehr braucht, blendet die Knöpfe hier aus."_s));

  // Short codes are stored, while names are shown. The selection is filled through haendler, and
  // after a save the retailer base is set up again to match it.
  markt_land = klappliste({{t(u"Deutschland"_s), u"DE"_s},
                           {t(u"Österreich"_s), u"AT"_s},
                           {t(u"Schweiz"_s), u"CH"_s},
                           {t(u"USA"_s), u"US"_s}});
  markt_bereich = klappliste({{t(u"Lebensmittel"_s), u"food"_s},
                              {t(u"Non-Food (Technik, Haushalt …)"_s), u"nonfood"_s},
                              {t(u"Beides"_s), u"beides"_s}});
  Einstellungsblock markt(t(u"Marktvergleich – Land und Bereich"_s));
  markt.feld(t(u"Land (Heimatmarkt)"_s), markt_land)
      .feld(t(u"Bereich"_s), markt_bereich)
      .hinweis(t(u"Ein Wechsel ändert nur die vorgeschlagenen Händler und die Anzeige-Währung (€, CHF, $). Es wird "
                 u"nichts gelöscht und nichts umgerechnet – jede Quelle behält ihre eigene Währung. Sinnvoll ist der "
                 u"Vergleich innerhalb eines Landes."_s));

  // The dictionary serves the article search and the matching: it has nothing to do with backups.
  btn_woerterbuch = new QPushButton(t(u"Abkürzungen pflegen …"_s));
  btn_woerterbuch->setToolTip(t(u"Wörterbuch für die Artikelsuche: eigene Kürzel eintragen,"_s) + u"\n"_s +
                              t(u"damit abgekürzte Bezeichnungen richtig gelesen werden"_s));
  btn_woerterbuch->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  woerterbuch_stand = infozeile();
  woerterbuch_stand->setContentsMargins(12, 0, 0, 7);
  Einstellungsblock woerterbuch(t(u"Artikelsuche – Abkürzungen und Synonyme"_s));
  woerterbuch.voll(btn_woerterbuch).voll(woerterbuch_stand);

  // The automatic choice stands first, so it is also what waehlen() falls back to when the stored
  // language is no longer offered.
  Eintraege sprachen{{t(u"Automatisch (Sprache des Systems)"_s), u"auto"_s}};
  // SPRACHEN() delivers the code first and the name second, while klappliste() expects the shown
  // text first, hence the swap. The names do not pass through t().
  for (const auto& [code, name] : sprache::SPRACHEN()) sprachen.emplace_back(name, code);
  sprache = klappliste(sprachen);
  Einstellungsblock sprachblock(t(u"Sprache"_s));
  sprachblock.feld(t(u"Sprache"_s), sprache,
                   t(u"Automatisch bedeutet: Deutsch auf einem deutschsprachigen System, sonst Englisch. Die "
                     u"Umstellung wirkt nach einem Neustart."_s));

  // Begin and end come from two separate calls, so KENNUNGEN() must return a reference to one
  // lasting container. Returning a copy would pair iterators of two different objects.
  Eintraege kennungen(browser::KENNUNGEN().begin(), browser::KENNUNGEN().end());
  user_agent_wahl = klappliste(kennungen);
  // Must remain the last entry. _felder_fuellen and _kennung_gewechselt recognise the free entry
  // by its position, count() - 1, so an entry appended after it would be taken for the free one.
  user_agent_wahl->addItem(t(u"Eigene Kennung eintragen …"_s));  // no value: the own entry
  user_agent = new QLineEdit;
  user_agent->setPlaceholderText(t(u"leer lassen = Standardkennung des eingebauten Browsers"_s));
  Einstellungsblock kennung(t(u"Browserkennung"_s));
  kennung.feld(t(u"Kennung"_s), user_agent_wahl)
      .voll(user_agent)
      .hinweis(t(u"Jeder Browser sagt der Shopseite, wer er ist – diese Zeile ist seine Visitenkarte. Ändern lohnt "
                 u"genau dann, wenn ein bestimmter Shop keine Preise herausrückt, obwohl die Seite im normalen Browser "
                 u"einwandfrei aussieht. Dann „Chrome unter Windows“ wählen, das Programm neu starten und den Artikel "
                 u"noch einmal abfragen. Bringt das nichts, wieder zurückstellen – an der Kennung liegt es dann "
                 u"nicht."_s));

  Einstellungsblock bedingungen(t(u"Nutzungsbedingungen der Shops beachten"_s));
  bedingungen.hinweis(
      t(u"Das Auslesen öffentlich zugänglicher Preise ist grundsätzlich zulässig. Die Nutzungsbedingungen des "
        u"jeweiligen Shops können dem jedoch entgegenstehen – besonders in Bereichen, die eine Anmeldung verlangen. "
        u"Vor dem Einsatz prüfen, ob die Nutzung für den jeweiligen Shop erlaubt ist, und im Zweifel rechtlich "
        u"beraten lassen."_s));
  return einstellungen::_reiter({oberflaeche, markt, woerterbuch, sprachblock, kennung, bedingungen});
}

// ---- filling ---------------------------------------------------------------------------------

void EinstellungenDialog::_felder_fuellen() {
  namespace tabelle = einstellungstabelle;
  // The result type follows the table entry, so despite its name this helper also delivers the
  // QTime for the start time of the schedule.
  const auto text = [this](const auto& eintrag) { return db.einstellung(eintrag); };
  const auto haken = [this](QCheckBox* feld, const tabelle::Schalter& eintrag) {
    feld->setChecked(db.einstellung(eintrag));
  };
  // Out-of-range values land on the nearest bound (QSpinBox clamps), which a save then writes.
  const auto ganz = [this](QSpinBox* feld, const tabelle::Ganzzahl& eintrag) {
    feld->setValue(db.einstellung(eintrag));
  };
  const auto komma = [this](QDoubleSpinBox* feld, const tabelle::Kommazahl& eintrag) {
    feld->setValue(db.einstellung(eintrag));
  };

  ganz(warte_ms, tabelle::warte_ms);
  ganz(nachfassen_ms, tabelle::nachfassen_ms);
  ganz(timeout_s, tabelle::timeout_s);
  ganz(pause_ms, tabelle::pause_ms);
  haken(bilder_laden, tabelle::bilder_laden);
  haken(pruefung_aktiv, tabelle::pruefung_aktiv);
  ganz(pruefschwelle, tabelle::pruefschwelle);

  haken(zeitplan_aktiv, tabelle::zeitplan_aktiv);
  waehlen(zeitplan_modus, text(tabelle::zeitplan_modus));
  ganz(zeitplan_stunden, tabelle::zeitplan_stunden);
  zeitplan_uhrzeit->setTime(text(tabelle::zeitplan_uhrzeit));
  haken(in_ablage_minimieren, tabelle::in_ablage_minimieren);
  // The box shows whether autostart is really set up, not what the settings table says. The value
  // is remembered so that speichern() touches the autostart entry only when the box was changed in
  // this dialog.
  _autostart_vorher = zeitplan::autostart_gesetzt();
  mit_windows_starten->setChecked(_autostart_vorher);

  haken(mail_aktiv, tabelle::mail_aktiv);
  waehlen(mail_intervall, text(tabelle::mail_intervall));
  komma(mail_schwelle, tabelle::mail_schwelle);
  haken(mail_nur_wichtige, tabelle::mail_nur_wichtige);
  mail_empfaenger->setText(text(tabelle::mail_empfaenger));
  mail_server->setText(text(tabelle::mail_server));
  ganz(mail_port, tabelle::mail_port);
  waehlen(mail_sicherheit, text(tabelle::mail_sicherheit));
  mail_benutzer->setText(text(tabelle::mail_benutzer));
  mail_absender->setText(text(tabelle::mail_absender));
  try {
    // Server and user have to be filled by now, since a password is looked up for exactly that
    // pair. Both are trimmed, as speichern() does when it builds the binding; otherwise a stray
    // blank would make a stored password look missing.
    _mail_passwort_vorhanden =
        !benachrichtigungen::passwort_laden(db::data_dir(), {texte::trimmen(mail_server->text()),
                                                             texte::trimmen(mail_benutzer->text())})
             .isEmpty();
  } catch (const std::exception&) {
    _mail_passwort_vorhanden = false;  // a password that cannot be unlocked counts as none
  }
  // The field stays empty even when a password is stored; only the placeholder shows that there is
  // one. Putting the real password in would make each save write it again.
  mail_passwort->clear();
  mail_passwort->setPlaceholderText(_mail_passwort_vorhanden ? t(u"gespeichert – leer lassen zum Beibehalten"_s)
                                                             : t(u"SMTP- oder App-Kennwort"_s));

  haken(auto_export, tabelle::auto_export);
  auto_export_ordner->setText(text(tabelle::auto_export_ordner));
  waehlen(auto_export_format, text(tabelle::auto_export_format));
  ganz(verlauf_max, tabelle::verlauf_max);
  waehlen(csv_trenner, text(tabelle::csv_trenner));

  haken(sicherung_aktiv, tabelle::sicherung_aktiv);
  waehlen(sicherung_intervall, text(tabelle::sicherung_intervall));
  sicherung_ordner->setText(text(tabelle::sicherung_ordner));
  ganz(sicherung_max, tabelle::sicherung_max);
  // An absent or unreadable time gives no value, and the line then says that there has been no
  // automatic backup yet.
  const std::optional<QDateTime> letzte = zeit::lesen(text(tabelle::sicherung_letzte));
  sicherung_stand->setText(t(u"Letzte Sicherung: {zeit}"_s)
                               .replace(u"{zeit}"_s, letzte ? zeitangabe(*letzte)
                                                            : t(u"noch keine automatische Sicherung"_s)));
  waehlen(preisbeleg_modus, text(tabelle::preisbeleg_modus));
  komma(preisbeleg_schwelle, tabelle::preisbeleg_schwelle);
  ganz(preisbeleg_max, tabelle::preisbeleg_max);
  ganz(preisbeleg_speicher_mb, tabelle::preisbeleg_speicher_mb);
  preisbeleg_stand->setText(einstellungen_aktionen::belegzeile(db.preisbelege_platz()));
  haken(speicher_auto, tabelle::speicher_auto);
  // Total number of dictionary entries and how many of them are the user's own; the second number
  // is part of the first, as the sentence below puts it.
  const auto [gesamt, eigen] = db.abkuerzungen_anzahl();
  woerterbuch_stand->setText(t(u"Derzeit {gesamt} Einträge, davon {eigen} eigene."_s)
                                 .replace(u"{gesamt}"_s, QString::number(gesamt))
                                 .replace(u"{eigen}"_s, QString::number(eigen)));

  // One QFileInfo serves both the text and the button below. It caches what it reads, so the line
  // and the enabled state agree even if the file changes in between.
  const QFileInfo vor_update(updater::datenbank_sicherung_pfad());
  if (vor_update.exists()) {
    const QDateTime geaendert = vor_update.lastModified();
    update_sicherung_stand->setText(t(u"Datenstand vor dem letzten Update: {zeit}"_s)
                                        .replace(u"{zeit}"_s, geaendert.isValid() ? zeitangabe(geaendert)
                                                                                  : t(u"vorhanden"_s)));
  } else {
    update_sicherung_stand->setText(t(u"Noch kein Datenstand vor einem Update vorhanden."_s));
  }
  btn_update_sicherung->setEnabled(vor_update.exists());

  haken(schrittleiste, tabelle::schrittleiste);
  haken(hilfe_knoepfe, tabelle::hilfe_knoepfe);
  // Country and area are read through haendler instead of straight from the settings table. They
  // are written back as the plain settings markt_land and markt_bereich.
  waehlen(markt_land, haendler::land_aktiv(db));
  waehlen(markt_bereich, haendler::bereich_aktiv(db));
  // Kept as it was stored, so that speichern() can tell whether the restart notice is due.
  _sprache_vorher = text(tabelle::sprache);
  waehlen(sprache, _sprache_vorher);

  const QString kennung = text(tabelle::user_agent);
  int preset = -1;
  // Looks for the stored identity among the presets. The bound leaves out the last entry, the free
  // one, which has no value to compare. With four presets count() is 5 and i runs from 0 to 3;
  // without a match the selection goes to index 4 and the text field becomes visible with the
  // stored identity in it.
  for (int i = 0; i + 1 < user_agent_wahl->count(); ++i)
    if (user_agent_wahl->itemData(i).toString() == kennung) preset = i;
  user_agent_wahl->setCurrentIndex(preset < 0 ? user_agent_wahl->count() - 1 : preset);
  user_agent->setText(kennung);
  user_agent->setVisible(preset < 0);

  // The size of one backup: the open store's pages.
  try {
    // Read once per dialog as the base for the space estimate. If it fails the dialog still opens,
    // and the estimate then works with 0.
    _sicherung_einzelgroesse = db.seitengroesse_gesamt();
  } catch (const std::exception&) {
    _sicherung_einzelgroesse = 0;
  }

  // The handlers are not connected yet, so everything derived from the fields has to be brought up
  // to date by hand here. The space line needs _sicherung_einzelgroesse, which was set just above.
  _zeitfelder_zeigen();
  _kurzstatus_aktualisieren();
  _sicherung_speicher_anzeigen();
  // Sets the starting state of a coupling that _verbinden later keeps up to date when the schedule
  // is switched. Disabling the box does not untick it, so its setting is saved unchanged.
  in_ablage_minimieren->setEnabled(zeitplan_aktiv->isChecked());
}

// ---- couplings ------------------------------------------------------------------------------

void EinstellungenDialog::_verbinden() {
  // Every handler is connected after its control was filled, so opening triggers none.
  const auto an = [this](auto* sender, auto signal, auto tun) {
    // Each handler connected through this helper is wrapped by fenster::grenze with this window
    // and the store, the same way as the save button. New handlers belong here too, so that errors
    // inside them are treated alike. A handler may take the signal's argument or leave it out.
    connect(sender, signal, this, fenster::grenze(this, &db, std::move(tun)));
  };
  const auto status = [this] { _kurzstatus_aktualisieren(); };
  // Interval and time appear both in the hint under the schedule fields and in the state line, so
  // both are rewritten.
  const auto zeiten = [this] {
    _zeitfelder_zeigen();
    _kurzstatus_aktualisieren();
  };
  // These switches and the lists in the next loop are the controls named in the state lines. A
  // control added to a state line has to be added here as well, or the line goes stale while the
  // dialog is open.
  for (QCheckBox* feld : {zeitplan_aktiv, mail_aktiv, auto_export, sicherung_aktiv}) an(feld, &QCheckBox::toggled, status);
  for (QComboBox* feld : {mail_intervall, sicherung_intervall, preisbeleg_modus})
    an(feld, &QComboBox::currentIndexChanged, status);
  // Inside this handler "an" is the new state of the checkbox and hides the connecting helper of
  // the same name. The checkbox already has the status handler from the loop above; both run, in
  // the order they were connected.
  an(zeitplan_aktiv, &QCheckBox::toggled, [this](bool an) { in_ablage_minimieren->setEnabled(an); });
  // Left out of the status loop because this handler already includes that refresh.
  an(zeitplan_modus, &QComboBox::currentIndexChanged, zeiten);
  an(zeitplan_stunden, &QSpinBox::valueChanged, zeiten);
  an(zeitplan_uhrzeit, &QTimeEdit::timeChanged, zeiten);
  an(sicherung_max, &QSpinBox::valueChanged, [this] { _sicherung_speicher_anzeigen(); });
  an(user_agent_wahl, &QComboBox::currentIndexChanged, [this] { _kennung_gewechselt(); });
  an(btn_auto_ordner, &QPushButton::clicked, [this] { _auto_ordner_waehlen(); });
  an(btn_sicherungsordner, &QPushButton::clicked, [this] { _sicherungsordner_waehlen(); });

  // The actions that act at once.
  an(mail_sicherheit, &QComboBox::currentIndexChanged, [this] { _mail_sicherheit_gewechselt(); });
  an(mail_port, &QSpinBox::valueChanged, [this](int port) { _mail_port_gewechselt(port); });
  // editingFinished comes when the field loses focus or Return is pressed, not on each key, so the
  // handler does not work on half-typed addresses.
  an(mail_benutzer, &QLineEdit::editingFinished, [this] { _mail_adresse_geaendert(); });
  an(mail_absender, &QLineEdit::editingFinished, [this] { _mail_adresse_geaendert(); });
  an(btn_mail_erkennen, &QPushButton::clicked, [this] { _mail_automatisch_erkennen(true); });
  an(btn_mail_hilfe, &QPushButton::clicked, [this] { _mail_hilfe_oeffnen(); });
  an(btn_mail_test, &QPushButton::clicked, [this] { testmail_senden(); });
  an(btn_mail_vorschau, &QPushButton::clicked, [this] { mail_vorschau(); });
  an(btn_aufgabe_einrichten, &QPushButton::clicked, [this] { aufgabe_einrichten(); });
  an(btn_aufgabe_entfernen, &QPushButton::clicked, [this] { aufgabe_entfernen(); });
  an(btn_update_einstellungen, &QPushButton::clicked, [this] { _nach_updates_suchen(); });
  an(btn_update_sicherung, &QPushButton::clicked, [this] { update_sicherung_wiederherstellen(); });
  an(btn_sicherung_jetzt, &QPushButton::clicked, [this] { sicherung_jetzt(); });
  an(btn_sicherung_wiederherstellen, &QPushButton::clicked, [this] { sicherung_wiederherstellen(); });
  an(btn_sicherungsordner_oeffnen, &QPushButton::clicked, [this] { sicherungsordner_oeffnen(); });
  an(btn_preisbelege_loeschen, &QPushButton::clicked, [this] { preisbelege_loeschen(); });
  an(btn_speicher_neu, &QPushButton::clicked, [this] { speicher_aktualisieren(); });
  an(btn_speicher_opt, &QPushButton::clicked, [this] { speicher_optimieren(); });
  an(btn_datenordner, &QPushButton::clicked, [this] { ordner_oeffnen(); });
  an(btn_woerterbuch, &QPushButton::clicked, [this] { woerterbuch_pflegen(); });
  an(btn_alles_loeschen, &QPushButton::clicked, [this] { alles_loeschen(); });

  // Computed once when the dialog opens.
  fenster::abfangen(this, &db.con, [this] {
    _mail_hilfe_aktualisieren();
    // The same method that the "Neu berechnen" button calls later.
    speicher_aktualisieren();
  });
}

// Keeps the list and the text field in step. A preset copies its value into the hidden field,
// since the field alone is what gets saved and passed to the browser. Choosing the free entry
// leaves the text as it is, so the identity chosen before becomes the starting point for editing.
void EinstellungenDialog::_kennung_gewechselt() {
  const bool eigene = user_agent_wahl->currentIndex() == user_agent_wahl->count() - 1;
  if (!eigene) user_agent->setText(user_agent_wahl->currentData().toString());
  user_agent->setVisible(eigene);
}

// Rebuilds both state lines from the controls, not from the store, so they already show changes
// that have not been saved. It is called after filling and then on each change of a control
// involved.
void EinstellungenDialog::_kurzstatus_aktualisieren() {
  const QString trenner = u"   ·   "_s;
  QString plan = t(u"aus"_s);
  if (zeitplan_aktiv->isChecked()) {
    // Anything other than "taeglich" counts as interval. With the schedule on, interval mode and 6
    // hours the text becomes "alle 6 Stunden"; with the schedule off the initial "aus" stays,
    // whatever the other fields hold.
    plan = wert_von(zeitplan_modus) == u"taeglich"_s
               ? t(u"täglich um {zeit} Uhr"_s).replace(u"{zeit}"_s, zeitplan_uhrzeit->time().toString(u"HH:mm"_s))
               : t(u"alle {stunden} Stunden"_s).replace(u"{stunden}"_s, QString::number(zeitplan_stunden->value()));
  }
  // Takes the shown text of the list, which is already translated and needs no second mapping from
  // the stored value.
  const QString mail = mail_aktiv->isChecked() ? mail_intervall->currentText() : t(u"aus"_s);
  automatik_stand->setText(t(u"Zeitplan: {zeitplan}"_s).replace(u"{zeitplan}"_s, plan) + trenner +
                           t(u"E-Mail-Bericht: {mail}"_s).replace(u"{mail}"_s, mail));
  const QString ausfuhr = auto_export->isChecked() ? t(u"aktiv"_s) : t(u"aus"_s);
  const QString sicherung = sicherung_aktiv->isChecked() ? sicherung_intervall->currentText() : t(u"aus"_s);
  export_stand->setText(t(u"Export: {export}"_s).replace(u"{export}"_s, ausfuhr) + trenner +
                        t(u"Sicherung: {sicherung}"_s).replace(u"{sicherung}"_s, sicherung) + trenner +
                        t(u"Preisnachweise: {belege}"_s).replace(u"{belege}"_s, preisbeleg_modus->currentText()));
}

// Rewrites only the hint below the schedule fields. Both fields stay visible and editable in
// either mode and both are saved, so switching the mode back finds the earlier interval or time
// again.
void EinstellungenDialog::_zeitfelder_zeigen() {
  if (wert_von(zeitplan_modus) == u"taeglich"_s) {
    zeitplan_hinweis->setText(t(u"Aktiv: Die Abfrage startet jeden Tag um {zeit} Uhr."_s)
                                  .replace(u"{zeit}"_s, zeitplan_uhrzeit->time().toString(u"HH:mm"_s)));
  } else {
    zeitplan_hinweis->setText(
        t(u"Aktiv: Die Abfrage wiederholt sich alle {stunden} Stunden. Für einen festen täglichen Startzeitpunkt "
          u"wählen Sie „einmal täglich“."_s)
            .replace(u"{stunden}"_s, QString::number(zeitplan_stunden->value())));
  }
}

// Upper estimate: size of the open database times the number of backups to keep. With 12 MB and 10
// backups that is 120 MB. If the size could not be read it is 0, and so is the product.
void EinstellungenDialog::_sicherung_speicher_anzeigen() {
  sicherung_speicher->setText(
      t(u"Eine Sicherung benötigt derzeit etwa {einzeln}. Bei der gewählten Anzahl sind das höchstens ungefähr "
        u"{gesamt}; ältere Kopien werden automatisch entfernt."_s)
          .replace(u"{einzeln}"_s, speicher::lesbar(_sicherung_einzelgroesse))
          .replace(u"{gesamt}"_s, speicher::lesbar(_sicherung_einzelgroesse * sicherung_max->value())));
}

void EinstellungenDialog::_auto_ordner_waehlen() {
  const QString eingetragen = texte::trimmen(auto_export_ordner->text());
  // The dialog starts in the folder already entered, or in the home directory when the field is
  // blank.
  const QString ordner = rueckfrage::ordner_waehlen(this, t(u"Ordner für den automatischen Export"_s),
                                                    eingetragen.isEmpty() ? QDir::homePath() : eingetragen);
  // An empty result means that no folder was chosen; field and checkbox then stay as they were.
  if (ordner.isEmpty()) return;
  auto_export_ordner->setText(QDir::toNativeSeparators(ordner));
  // Choosing a folder also switches the export on. If it was off, this raises toggled and thereby
  // refreshes the state line; nothing is stored until the dialog is saved.
  auto_export->setChecked(true);
}

// Works like the export folder choice, except that an empty field starts in the folder sicherungen
// currently uses, and choosing one switches the automatic backup on.
void EinstellungenDialog::_sicherungsordner_waehlen() {
  const QString eingetragen = texte::trimmen(sicherung_ordner->text());
  const QString ordner = rueckfrage::ordner_waehlen(this, t(u"Sicherungsordner wählen"_s),
                                                    eingetragen.isEmpty() ? sicherungen::ordner(db) : eingetragen);
  if (ordner.isEmpty()) return;
  sicherung_ordner->setText(QDir::toNativeSeparators(ordner));
  sicherung_aktiv->setChecked(true);
}

// ---- saving ---------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> EinstellungenDialog::_werte() const {
  namespace tabelle = einstellungstabelle;
  using tabelle::paar;
  // Collects the whole dialog as key and text pairs for one write, including fields that were not
  // changed. A new field needs three places: creation in its tab, reading in _felder_fuellen and a
  // pair here; without the pair its changes are lost on saving. Free text is trimmed, list values
  // are taken as they are. The mail password is left out on purpose, as it goes into its own
  // protected file, and sicherung_letzte is missing because the dialog only displays it.
  return {
      paar(tabelle::zeitplan_aktiv, zeitplan_aktiv->isChecked()),
      paar(tabelle::zeitplan_modus, wert_von(zeitplan_modus)),
      paar(tabelle::zeitplan_stunden, zeitplan_stunden->value()),
      paar(tabelle::zeitplan_uhrzeit, zeitplan_uhrzeit->time()),
      paar(tabelle::in_ablage_minimieren, in_ablage_minimieren->isChecked()),
      paar(tabelle::mit_windows_starten, mit_windows_starten->isChecked()),
      paar(tabelle::mail_aktiv, mail_aktiv->isChecked()),
      paar(tabelle::mail_intervall, wert_von(mail_intervall)),
      paar(tabelle::mail_schwelle, mail_schwelle->value()),
      paar(tabelle::mail_nur_wichtige, mail_nur_wichtige->isChecked()),
      paar(tabelle::mail_empfaenger, texte::trimmen(mail_empfaenger->text())),
      paar(tabelle::mail_server, texte::trimmen(mail_server->text())),
      paar(tabelle::mail_port, mail_port->value()),
      paar(tabelle::mail_sicherheit, wert_von(mail_sicherheit)),
      paar(tabelle::mail_benutzer, texte::trimmen(mail_benutzer->text())),
      paar(tabelle::mail_absender, texte::trimmen(mail_absender->text())),
      paar(tabelle::warte_ms, warte_ms->value()),
      paar(tabelle::timeout_s, timeout_s->value()),
      paar(tabelle::pause_ms, pause_ms->value()),
      paar(tabelle::bilder_laden, bilder_laden->isChecked()),
      paar(tabelle::pruefung_aktiv, pruefung_aktiv->isChecked()),
      paar(tabelle::pruefschwelle, pruefschwelle->value()),
      paar(tabelle::verlauf_max, verlauf_max->value()),
      paar(tabelle::preisbeleg_modus, wert_von(preisbeleg_modus)),
      paar(tabelle::preisbeleg_schwelle, preisbeleg_schwelle->value()),
      paar(tabelle::preisbeleg_max, preisbeleg_max->value()),
      paar(tabelle::preisbeleg_speicher_mb, preisbeleg_speicher_mb->value()),
      paar(tabelle::speicher_auto, speicher_auto->isChecked()),
      paar(tabelle::csv_trenner, wert_von(csv_trenner)),
      paar(tabelle::auto_export, auto_export->isChecked()),
      paar(tabelle::auto_export_ordner, texte::trimmen(auto_export_ordner->text())),
      paar(tabelle::auto_export_format, wert_von(auto_export_format)),
      paar(tabelle::sicherung_aktiv, sicherung_aktiv->isChecked()),
      paar(tabelle::sicherung_intervall, wert_von(sicherung_intervall)),
      paar(tabelle::sicherung_ordner, texte::trimmen(sicherung_ordner->text())),
      paar(tabelle::sicherung_max, sicherung_max->value()),
      paar(tabelle::sprache, wert_von(sprache)),
      paar(tabelle::nachfassen_ms, nachfassen_ms->value()),
      paar(tabelle::schrittleiste, schrittleiste->isChecked()),
      paar(tabelle::hilfe_knoepfe, hilfe_knoepfe->isChecked()),
      paar(tabelle::user_agent, texte::trimmen(user_agent->text())),
      paar(tabelle::markt_land, wert_von(markt_land)),
      paar(tabelle::markt_bereich, wert_von(markt_bereich)),
  };
}

// Checks first, then writes. Each refusal or failure returns before accept(), so the dialog stays
// open for correction. The password file is not part of the database transaction; it is therefore
// written first, with its old state kept, and put back if the settings cannot be stored.
void EinstellungenDialog::speichern() {
  const QString server = texte::trimmen(mail_server->text());
  const QString benutzer = texte::trimmen(mail_benutzer->text());
  const QString passwort = mail_passwort->text();  // untrimmed: blanks may belong to it
  // Built from the same trimmed server and user that _werte stores, so the password can be found
  // again under the saved settings.
  const benachrichtigungen::Kennwortbindung bindung{server, benutzer};

  // 1. An incomplete account is refused only while the report is on.
  if (mail_aktiv->isChecked()) {
    bool gespeichert = false;
    // Only looks for a stored password when one is needed: a user name is given and nothing was
    // typed.
    if (!benutzer.isEmpty() && passwort.isEmpty()) {
      // A stored password counts only for the server and user it was saved for.
      try {
        // Read afresh instead of trusting _mail_passwort_vorhanden, because server or user may
        // have been edited since the dialog was opened.
        gespeichert = !benachrichtigungen::passwort_laden(db::data_dir(), bindung).isEmpty();
      } catch (const std::exception&) {
        gespeichert = false;
      }
    }
    // All gaps are collected before anything is shown, so the user gets one message with the full
    // list. A server without login passes with an empty user name, but then a sender is required,
    // because the user name can no longer stand in for it.
    QStringList fehlt;
    if (server.isEmpty()) fehlt << t(u"SMTP-Server"_s);
    if (texte::ist_leer(mail_empfaenger->text())) fehlt << t(u"Empfänger"_s);
    if (benutzer.isEmpty() && texte::ist_leer(mail_absender->text())) fehlt << t(u"Absender oder Benutzername"_s);
    if (!benutzer.isEmpty() && passwort.isEmpty() && !gespeichert) fehlt << t(u"Kennwort"_s);
    if (!fehlt.isEmpty()) {
      QString text = t(u"Bitte noch ausfüllen:"_s) + u"\n"_s;
      for (const QString& punkt : fehlt) text += u"\n  • "_s + punkt;
      rueckfrage::warnung(this, t(u"E-Mail-Bericht unvollständig"_s), text);
      return;
    }
  }
  // A login never crosses the network in the clear; the sender refuses it anyway, so the
  // combination is not stored either.
  if (!benutzer.isEmpty() && wert_von(mail_sicherheit) == u"keine"_s) {
    // This check applies even when the report is switched off. Without a user name there is no
    // login, so an unencrypted connection is accepted in that case.
    rueckfrage::warnung(this, t(u"Unsichere Anmeldung"_s),
                        t(u"Mit Benutzername meldet sich Lumeranthe nur über eine verschlüsselte Verbindung an. Bitte "
                          u"STARTTLS oder SSL/TLS wählen oder den Benutzernamen leeren."_s));
    return;
  }

  // 2. The typed password, through the platform's protection only; kept aside so a failed
  // save can put the old file back.
  std::optional<Dateistand> kennwort_vorher;
  // An empty field keeps the stored password. kennwort_vorher then stays unset, and the later
  // failure path knows that there is no file to put back.
  if (!passwort.isEmpty()) {
    try {
      // The snapshot comes before the write. If taking it throws, kennwort_vorher is still empty
      // and the file untouched; if the write throws, the snapshot is available and the handler
      // below restores it.
      kennwort_vorher = dateistand(QDir(db::data_dir()).filePath(QString::fromUtf8(benachrichtigungen::PASSWORTDATEI)));
      benachrichtigungen::passwort_speichern(db::data_dir(), passwort, bindung);
    } catch (const std::exception&) {
      if (kennwort_vorher) zuruecklegen(*kennwort_vorher);
      rueckfrage::warnung(this, t(u"Kennwort konnte nicht sicher gespeichert werden"_s),
                          fenster::fehlertext(std::current_exception()));
      return;
    }
  }

  // 3. Every key in one transaction: all or nothing.
  try {
    db.einstellungen_setzen(_werte());
  } catch (const std::exception&) {
    // Without this the new password would remain beside the old server and user in the store, and
    // the report could no longer log in with them.
    if (kennwort_vorher) zuruecklegen(*kennwort_vorher);
    rueckfrage::warnung(this, t(u"Einstellungen nicht gespeichert"_s),
                        t(u"Es wurde keine Einstellung geändert."_s) + u"\n\n"_s +
                            fenster::fehlertext(std::current_exception()));
    return;
  }
  // Reached only after the settings are stored. The running program keeps its language, so the
  // notice appears when the selection differs from the value read at opening.
  if (wert_von(sprache) != _sprache_vorher)
    rueckfrage::information(this, t(u"Neustart nötig"_s),
                            t(u"Die Sprache wird beim nächsten Start des Programms umgestellt."_s));

  // The autostart entry lives outside the store; its result is ignored (the box shows the
  // real state next time).
  if (mit_windows_starten->isChecked() != _autostart_vorher) zeitplan::autostart_setzen(mit_windows_starten->isChecked());

  // 4. The browser layer takes identity and image switch at once.
  browser::user_agent_setzen(texte::trimmen(user_agent->text()));
  // Runs only after a successful save, so a failed one leaves the browser layer with the values
  // that are still stored.
  browser::bilder_laden_setzen(bilder_laden->isChecked());

  // 5. The retailer suggestions follow country and area; a failure there does not undo the save.
  try {
    // Gets nothing but the store, so it has to run after the new country and area have been
    // written there.
    haendler::grundstock_anlegen(db);
  } catch (const std::exception&) {
    // Ends whatever the failed call left open, so that later writes do not start inside a
    // half-done transaction. The settings saved above were committed before and are not affected.
    db.con.rollback();
  }
  // Closes the dialog as accepted, also when setting up the retailers failed, because the settings
  // themselves are stored.
  accept();
}

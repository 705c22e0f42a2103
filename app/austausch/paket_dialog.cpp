// The two package dialogs: what goes into a new package, and how a package is taken over.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db.h"
#include "fenster.h"
#include "netz.h"
#include "paket.h"
#include "picker_beschriftung.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Builds a parentless frame around the given label. Adding the label to the layout makes the frame
// its parent, and the frame in turn passes to whichever layout it is added to, so callers delete
// neither. The export dialog uses it for the login notice, the import dialog for its status line.
QFrame* statusrahmen(QLabel* beschriftung) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* layout = new QVBoxLayout(rahmen);
  layout->setContentsMargins(12, 8, 12, 8);
  // QLabel guesses the format by default, so text that looks like markup would be rendered instead
  // of shown as written.
  beschriftung->setTextFormat(Qt::PlainText);
  beschriftung->setWordWrap(true);
  layout->addWidget(beschriftung);
  return rahmen;
}

// A missing key, a value of another type and a non-object all give a null string, because find()
// on a non-object returns end(). Callers therefore test only isEmpty() and need no type checks of
// their own.
QString text_von(const paket::Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  return it != objekt.end() && it->is_string() ? texte::aus_utf8(it->get<std::string>()) : QString();
}

// The type check matters because size() of a JSON string or number is 1: without it, "artikel":
// "x" would count as one article.
int anzahl_von(const paket::Json& daten, const char* schluessel) {
  const auto it = daten.find(schluessel);
  return it != daten.end() && (it->is_array() || it->is_object()) ? int(it->size()) : 0;
}

// Only a real JSON true counts. The number 1 or the text "true" reads as not contained, and
// get<bool>() would throw on them without the is_boolean() check.
bool enthaelt(const paket::Json& daten, const char* schluessel) {
  const auto it = daten.find("enthaelt");
  if (it == daten.end() || !it->is_object()) return false;
  const auto wert = it->find(schluessel);
  return wert != it->end() && wert->is_boolean() && wert->get<bool>();
}

}  // namespace

// Only collects choices and writes no file itself. With sicherung set, the title changes and
// prices, history and settings start ticked; otherwise just the articles and templates do.
PaketExportDialog::PaketExportDialog(int anzahl, QWidget* parent, bool sicherung) : QDialog(parent) {
  const QString titel = sicherung ? t(u"Sicherung erstellen"_s) : t(u"Artikel weitergeben"_s);
  setWindowTitle(titel);
  setMinimumWidth(560);
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(10);
  aussen->addWidget(picker::beschriftung(titel, u"ueberschrift"_s));
  aussen->addWidget(picker::beschriftung(
      u"%1 Artikel werden in eine Datei geschrieben. Was soll enthalten sein?"_s.arg(anzahl), u"hinweis"_s));

  auto* inhalt = new QGroupBox(t(u"Inhalt"_s));
  auto* liste = new QVBoxLayout(inhalt);
  liste->setSpacing(6);
  // Each call appends to the group's layout, so the order of the calls below is the order on
  // screen. The group box owns the boxes; the members only point to them.
  const auto haken = [&](const QString& text, bool an, const QString& name) {
    auto* kasten = new QCheckBox(text);
    kasten->setObjectName(name);
    kasten->setChecked(an);
    liste->addWidget(kasten);
    return kasten;
  };
  chk_artikel = haken(t(u"Artikel mit Feldmarkierungen, eigenem VK und Notizen"_s), true, u"artikel"_s);
  // The articles are the fixed content of a package: the box is shown ticked but locked, and
  // umfang() has no field for it.
  chk_artikel->setEnabled(false);
  chk_vorlagen = haken(t(u"Shop-Vorlagen"_s), true, u"vorlagen"_s);
  chk_preise = haken(t(u"Zuletzt gelesene Preise"_s), sicherung, u"preise"_s);
  chk_verlauf = haken(t(u"Kompletter Preisverlauf"_s), sicherung, u"verlauf"_s);
  chk_einstellungen = haken(t(u"Einstellungen (Wartezeiten, Zeitplan, Erscheinungsbild)"_s), sicherung,
                            u"einstellungen"_s);
  aussen->addWidget(inhalt);

  QLabel* hinweis = picker::beschriftung(
      t(u"Anmeldungen und Cookies der Browser-Profile kommen nie in die Datei. Sie hängen am jeweiligen Rechner und "
        u"wären in fremder Hand ein Sicherheitsrisiko. Nach dem Zurückspielen einer Sicherung sind Anmeldung und "
        u"Marktauswahl deshalb erneut nötig."_s),
      u"hinweis"_s);
  aussen->addWidget(statusrahmen(hinweis));

  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  btn_ok = knoepfe->button(QDialogButtonBox::Ok);
  btn_ok->setText(t(u"Datei speichern …"_s));
  btn_ok->setProperty("rolle", u"haupt"_s);
  knoepfe->button(QDialogButtonBox::Cancel)->setText(t(u"Abbrechen"_s));
  connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  aussen->addWidget(knoepfe);
}

// The values are matched by position to the fields of Paketumfang: templates, prices, history,
// settings. All four are bool, so a swapped pair would still compile. An untouched backup dialog
// gives four times true, an untouched sharing dialog true, false, false, false.
Paketumfang PaketExportDialog::umfang() const {
  return {chk_vorlagen->isChecked(), chk_preise->isChecked(), chk_verlauf->isChecked(),
          chk_einstellungen->isChecked()};
}

// The package is moved into the member, so the body must read daten and not the emptied parameter.
// The database is borrowed: it must not be null and must outlive the dialog.
PaketImportDialog::PaketImportDialog(Datenbank* datenbank, paket::Json paketdaten, const QString& pfad,
                                     QWidget* parent)
    : QDialog(parent), db(datenbank), daten(std::move(paketdaten)) {
  setWindowTitle(t(u"Artikelpaket einlesen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1000, 680);
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(10);
  aussen->addWidget(picker::beschriftung(t(u"Artikelpaket einlesen"_s), u"ueberschrift"_s));

  // Cuts a timestamp to the minute and makes it readable: "2024-05-03T14:07:22" becomes
  // "2024-05-03 um 14:07".
  QString erstellt = text_von(daten, "erstellt").left(16).replace(u'T', u" um "_s);
  if (erstellt.isEmpty()) erstellt = u"unbekannt"_s;
  QString absender = text_von(daten, "absender");
  if (texte::ist_leer(absender)) absender = u"ohne Angabe"_s;
  // The arg() calls bind to the last literal only, before the parts are joined. A "%1" in the path
  // or the sender's name therefore stays as it is and cannot take the article count.
  info = picker::beschriftung(u"Datei: "_s + pfad + u"\nErstellt: "_s + erstellt + u"   ·   Von: "_s + absender +
                                  u"   ·   %1 Artikel   ·   %2 Shop-Vorlagen"_s.arg(anzahl_von(daten, "artikel"))
                                      .arg(anzahl_von(daten, "shop_vorlagen")),
                              u"hinweis"_s);
  info->setObjectName(u"info"_s);
  // Path and sender are outside text and must not be interpreted as markup.
  info->setTextFormat(Qt::PlainText);
  aussen->addWidget(info);

  auto* wie = new QGroupBox(t(u"Wie soll übernommen werden?"_s));
  auto* wie_layout = new QVBoxLayout(wie);
  wie_layout->setSpacing(6);
  chk_ueberschreiben = new QCheckBox(t(u"Artikel mit bereits vorhandener Nummer überschreiben"_s));
  chk_ueberschreiben->setObjectName(u"ueberschreiben"_s);
  chk_ueberschreiben->setToolTip(t(u"Ohne Haken werden vorhandene Nummern übersprungen."_s));
  // A package without templates leaves the box unticked as well as locked. vorschau_aufbauen()
  // reads the tick to enable the OK button, so a locked but ticked box would offer a takeover with
  // nothing in it.
  const bool hat_vorlagen = anzahl_von(daten, "shop_vorlagen") > 0;
  chk_vorlagen = new QCheckBox(t(u"Shop-Vorlagen mit übernehmen"_s));
  chk_vorlagen->setObjectName(u"vorlagen"_s);
  chk_vorlagen->setChecked(hat_vorlagen);
  chk_vorlagen->setEnabled(hat_vorlagen);
  // One box covers both prices and history, so either flag in the package is enough to offer it.
  const bool hat_preise = enthaelt(daten, "preise") || enthaelt(daten, "verlauf");
  chk_preise = new QCheckBox(t(u"Gelesene Preise und Verlauf mit übernehmen"_s));
  chk_preise->setObjectName(u"preise"_s);
  chk_preise->setChecked(hat_preise);
  chk_preise->setEnabled(hat_preise);
  if (!hat_preise) chk_preise->setToolTip(t(u"In diesem Paket sind keine Preise enthalten."_s));
  // Unlike templates and prices, settings start unticked even when the package has some; local
  // settings are replaced only on explicit choice.
  const bool hat_einstellungen = anzahl_von(daten, "einstellungen") > 0;
  chk_einstellungen = new QCheckBox(t(u"Einstellungen übernehmen"_s));
  chk_einstellungen->setObjectName(u"einstellungen"_s);
  chk_einstellungen->setEnabled(hat_einstellungen);
  if (!hat_einstellungen) chk_einstellungen->setToolTip(t(u"In diesem Paket sind keine Einstellungen enthalten."_s));
  for (QCheckBox* kasten : {chk_ueberschreiben, chk_vorlagen, chk_preise, chk_einstellungen})
    wie_layout->addWidget(kasten);

  auto* profilzeile = new QHBoxLayout;
  QLabel* profil_text = picker::beschriftung(t(u"Markt / Profil"_s));
  profil_text->setWordWrap(false);
  profilwahl = new QComboBox;
  profilwahl->setObjectName(u"profil"_s);
  profilwahl->setMinimumWidth(280);
  // The empty item data stands for "no common target" and becomes nullopt in uebernehmen(). The
  // other entries carry the bare profile name as data, since their visible text is translated and
  // has words around the name.
  profilwahl->addItem(t(u"wie im Paket angegeben"_s), QString());
  for (const QString& name : db->profilnamen()) profilwahl->addItem(t(u"alle auf: {name}"_s).replace(u"{name}"_s, name), name);
  theme::klappliste_einrichten(profilwahl);
  profilzeile->addWidget(profil_text);
  profilzeile->addWidget(profilwahl);
  profilzeile->addStretch(1);
  wie_layout->addLayout(profilzeile);
  wie_layout->addWidget(picker::beschriftung(
      t(u"Profile aus dem Paket, die es hier noch nicht gibt, werden leer angelegt. Anmeldung und Marktauswahl müssen "
        u"darin einmal von Hand erledigt werden – Zugangsdaten sind aus gutem Grund nicht im Paket enthalten."_s),
      u"hinweis"_s));
  aussen->addWidget(wie);

  aussen->addWidget(picker::beschriftung(t(u"Vorschau"_s)));
  // Column count and headings come from the same list; the cells built in vorschau_aufbauen() must
  // follow its order.
  vorschau = new QTableWidget(0, int(paket::VORSCHAU_SPALTEN().size()));
  vorschau->setObjectName(u"vorschau"_s);
  vorschau->setHorizontalHeaderLabels(paket::VORSCHAU_SPALTEN());
  vorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vorschau->setAlternatingRowColors(true);
  vorschau->setShowGrid(false);
  vorschau->verticalHeader()->hide();
  aussen->addWidget(vorschau, 1);

  status = new QLabel;
  status->setObjectName(u"status"_s);
  aussen->addWidget(statusrahmen(status));

  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  btn_ok = knoepfe->button(QDialogButtonBox::Ok);
  btn_ok->setText(t(u"Übernehmen"_s));
  btn_ok->setProperty("rolle", u"haupt"_s);
  btn_abbrechen = knoepfe->button(QDialogButtonBox::Cancel);
  btn_abbrechen->setText(t(u"Abbrechen"_s));
  // OK leads to uebernehmen() and not straight to accept(), so the dialog closes only once the
  // takeover has run to its end.
  connect(knoepfe, &QDialogButtonBox::accepted, this, fenster::grenze(this, db, [this] { uebernehmen(); }));
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  aussen->addWidget(knoepfe);

  connect(chk_ueberschreiben, &QCheckBox::toggled, this, fenster::grenze(this, db, [this] { vorschau_aufbauen(); }));
  // The template option decides whether there is anything to take over.
  connect(chk_vorlagen, &QCheckBox::toggled, this, fenster::grenze(this, db, [this] { vorschau_aufbauen(); }));
  // Must stay after the creation of the table, the status label and the OK button, all of which it
  // uses. It also gives the first fill, since the boxes were preset before their signals were
  // connected.
  vorschau_aufbauen();
}

// Rebuilds the whole table from the package and the current ticks, without changing the database.
// Every list entry gets a row, malformed ones included. The first matching check decides its
// state: incomplete, not a web address, already present, new.
void PaketImportDialog::vorschau_aufbauen() {
  const bool ueberschreiben = chk_ueberschreiben->isChecked();
  const auto artikel_it = daten.find("artikel");
  // A named empty list lets the reference below bind to either operand without a copy. A temporary
  // in its place would make the conditional expression copy the whole article list.
  const paket::Json leer = paket::Json::array();
  const paket::Json& artikel = artikel_it != daten.end() && artikel_it->is_array() ? *artikel_it : leer;
  // Going to zero first deletes the items of the previous build; the rows must then exist before
  // setItem() can fill them.
  vorschau->setRowCount(0);
  vorschau->setRowCount(int(artikel.size()));
  const QColor grau(theme::palette(theme::dunkel_aktiv()).schrift_leise);
  int neu = 0;
  int vorhanden = 0;
  int zeile = 0;
  for (const paket::Json& e : artikel) {
    // An entry that is not an object is read as an empty one, so it appears as incomplete instead
    // of being dropped.
    static const paket::Json kein_objekt = paket::Json::object();
    const paket::Json& objekt = e.is_object() ? e : kein_objekt;  // no copy of an entry's history
    const QString nummer = texte::trimmen(text_von(objekt, "eigene_nummer"));
    const QString url = texte::trimmen(text_von(objekt, "url"));
    QString zustand;
    if (nummer.isEmpty() || url.isEmpty()) {
      zustand = u"übersprungen – unvollständig"_s;
    } else if (!netz::web_adresse(url)) {
      zustand = u"übersprungen – keine http(s)-Adresse"_s;
    } else if (paket::gleicher_shop(*db, nummer, url)) {
      zustand = ueberschreiben ? u"wird überschrieben"_s : u"übersprungen – Nummer vorhanden"_s;
      // Counted whether or not overwriting is ticked; the status text and the OK button weigh the
      // tick afterwards.
      ++vorhanden;
    } else {
      zustand = u"neu"_s;
      // Entries are compared with the database, not with one another: two equal entries unknown to
      // the database both count as new.
      ++neu;
    }
    int felder = 0;
    int markiert = 0;
    const auto liste = objekt.find("felder");
    if (liste != objekt.end() && liste->is_array()) {
      for (const paket::Json& feld : *liste) {
        ++felder;
        // A field counts as marked when it has a non-empty selector. Three fields, two of them
        // with one, show "2 von 3".
        if (feld.is_object() && !text_von(feld, "selektor").isEmpty()) ++markiert;
      }
    }
    const QString bezeichnung = text_von(objekt, "bezeichnung");
    const QString bereich = text_von(objekt, "bereich");
    const QString shop = db::domain_von(url);
    // The state must stay last and the name second: the greying below picks the last column, and
    // the stretching picks column 1.
    const QStringList zellen{nummer,
                             bezeichnung.isEmpty() ? u"—"_s : bezeichnung,
                             bereich.isEmpty() ? u"—"_s : bereich,
                             shop.isEmpty() ? u"—"_s : shop,
                             u"%1 von %2"_s.arg(markiert).arg(felder),
                             zustand};
    for (int spalte = 0; spalte < zellen.size(); ++spalte) {
      auto* item = new QTableWidgetItem(zellen[spalte]);  // items show plain text
      // Skipped rows are recognised by the beginning of their state text, so the wording of the
      // skip states above and this prefix must change together.
      if (spalte == zellen.size() - 1 && zustand.startsWith(u"übersprungen"_s)) item->setForeground(grau);
      vorschau->setItem(zeile, spalte, item);
    }
    ++zeile;
  }
  // The columns are fitted to their content first; the name column then takes up the remaining
  // width.
  vorschau->resizeColumnsToContents();
  vorschau->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Incomplete entries and those without a web address are in neither number, so the sum can be
  // below the row count.
  status->setText(t(u"{neu} neue Artikel, {vorhanden} bereits vorhanden. "_s)
                      .replace(u"{neu}"_s, QString::number(neu))
                      .replace(u"{vorhanden}"_s, QString::number(vorhanden)) +
                  (ueberschreiben ? t(u"Vorhandene werden überschrieben."_s) : t(u"Vorhandene bleiben unverändert."_s)));
  // With 0 new and 3 existing articles and templates off, the button is disabled; ticking
  // overwrite makes the sum 3 and enables it.
  btn_ok->setEnabled(neu + (ueberschreiben ? vorhanden : 0) > 0 || chk_vorlagen->isChecked());
}

// Runs the takeover with the current choices, keeps the result text in the member so it can be
// read after closing, and reports newly created profiles before the dialog closes.
void PaketImportDialog::uebernehmen() {
  const QString profil = profilwahl->currentData().toString();
  // The flags are matched by position, with settings before prices. The fixed true lets profiles
  // missing here be created, as the dialog's hint announces.
  const paket::Paketbericht bericht = paket::paket_einspielen(
      *db, daten, chk_ueberschreiben->isChecked(), chk_vorlagen->isChecked(),
      profil.isEmpty() ? std::nullopt : std::optional<QString>(profil), true, chk_einstellungen->isChecked(),
      chk_preise->isChecked());
  ergebnis_text = paket::ergebnis_text(bericht);
  // New profiles still need a login and a market choice by hand, so they are listed by name;
  // without any, no message appears.
  if (!bericht.profile.isEmpty()) {
    QStringList zeilen;
    for (const QString& name : bericht.profile) zeilen << u"  "_s + name;
    rueckfrage::information(this, t(u"Neue Profile angelegt"_s),
                            t(u"Folgende Markt-Profile wurden angelegt und sind noch leer:"_s) + u"\n\n"_s +
                                zeilen.join(u'\n') + u"\n\n"_s +
                                t(u"Bitte über „{maerkte}“ das jeweilige Profil auswählen, im Shop anmelden und den "
                                  u"Markt wählen. Erst danach liefern diese Artikel Werte."_s)
                                    .replace(u"{maerkte}"_s, t(u"Märkte / Profile"_s)));
  }
  accept();
}

// The article commands: create an article, add a further source, edit a source, overwrite a
// same-shop source, jump to a source, edit the master data, change price bases for several
// articles and delete sources. Each command opens its dialog, writes the result through the
// store inside one undo step, refreshes the views and reports in the status line. After a
// source is written the shop's templates are brought in step with its field layout.

#include "mainwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <algorithm>
#include <set>

#include "db.h"
#include "detailspalte.h"
#include "fehler.h"
#include "rueckfrage.h"
#include "texte.h"
#include "listentabelle.h"
#include "picker.h"
#include "price_parse.h"
#include "sprache.h"
#include "stammdaten.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// The own number comes back as stored, untrimmed. artikel_loeschen groups by this exact text, so
// two numbers that differ only in a blank count as two articles there.
QString nummer_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"eigene_nummer"_s).text(); }

// Optional because a row may yield no whole number for its id. _vorlage_verteilen then falls back
// to 0 or leaves the row out of its step.
std::optional<qint64> id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s).ganz(); }

// The ids once each, in their first order: older selection paths may repeat an id, and a
// repeated id must neither be counted twice nor deleted twice.
std::vector<qint64> ohne_wiederholung(const std::vector<qint64>& ids) {
  std::vector<qint64> ergebnis;
  // insert reports in second whether the id was new, so a repeat is dropped while the first order
  // stays: 7, 3, 7 becomes 7, 3. artikel_loeschen relies on that order for its listing.
  std::set<qint64> gesehen;
  for (qint64 id : ids)
    if (gesehen.insert(id).second) ergebnis.push_back(id);
  return ergebnis;
}

// Builds the record that db->artikel_anlegen takes for a new source. The fields come in as a
// separate argument because the editor hands them out through feldliste() and not as part of
// werte(). Price tiers are not carried here; a caller that wants them stored must write them
// itself.
Quellangaben angaben_aus(const picker::Artikelwerte& w, const Feldsatz& felder) {
  Quellangaben a;
  a.eigene_nummer = w.eigene_nummer;
  a.bezeichnung = w.bezeichnung;
  a.url = w.url;
  a.warte_ms = w.warte_ms;
  a.felder = felder;
  a.bereich = w.bereich;
  a.browserprofil = w.browserprofil;
  a.eigener_preis = w.eigener_preis;
  a.notiz = w.notiz;
  a.ean = w.ean;
  a.marke = w.marke;
  a.inhalt = w.inhalt;
  a.faktor = w.faktor;
  a.bild_url = w.bild_url;
  a.vk_preisbasis = w.vk_preisbasis;
  a.mwst_satz = w.mwst_satz;
  a.quell_preisbasis = w.quell_preisbasis;
  return a;
}

// Column names mapped to the editor's values, for overwriting an existing source through
// artikel_aktualisieren. hersteller_nr and wichtig are not among the keys, so editing a source
// passes no value for them; they are edited through the master data overload below.
Werte spalten_aus(const picker::Artikelwerte& w) {
  return Werte{
      {u"eigene_nummer"_s, w.eigene_nummer}, {u"bezeichnung"_s, w.bezeichnung},
      {u"bereich"_s, w.bereich},             {u"browserprofil"_s, w.browserprofil},
      {u"eigener_preis"_s, w.eigener_preis}, {u"vk_preisbasis"_s, w.vk_preisbasis},
      {u"mwst_satz"_s, w.mwst_satz},         {u"notiz"_s, w.notiz},
      {u"ean"_s, w.ean},                     {u"marke"_s, w.marke},
      {u"inhalt"_s, w.inhalt},               {u"url"_s, w.url},
      {u"warte_ms"_s, w.warte_ms},           {u"faktor"_s, w.faktor},
      {u"quell_preisbasis"_s, w.quell_preisbasis}, {u"bild_url"_s, w.bild_url},
  };
}

// The master data counterpart, written to a whole group by gruppen_stammdaten_setzen. Columns that
// describe a single shop page, such as url, warte_ms, faktor, browserprofil and quell_preisbasis,
// are left out on purpose: adding one here would hand the same value to the whole group.
Werte spalten_aus(const Stammdaten& s) {
  return Werte{
      {u"eigene_nummer"_s, s.eigene_nummer}, {u"bezeichnung"_s, s.bezeichnung},
      {u"bereich"_s, s.bereich},             {u"eigener_preis"_s, s.eigener_preis},
      {u"vk_preisbasis"_s, s.vk_preisbasis}, {u"mwst_satz"_s, s.mwst_satz},
      {u"notiz"_s, s.notiz},                 {u"ean"_s, s.ean},
      {u"marke"_s, s.marke},                 {u"hersteller_nr"_s, s.hersteller_nr},
      {u"inhalt"_s, s.inhalt},               {u"wichtig"_s, s.wichtig},
  };
}

// All fields' (name, selector) pairs in their order: how a variant is recognised as the same.
std::vector<std::pair<QString, QString>> identitaet(const Feldsatz& felder) {
  // Order and empty selectors both count here, unlike in _feldaufbau, which sorts and drops fields
  // without a selector. The same two fields in swapped order are therefore a different variant but
  // the same layout.
  std::vector<std::pair<QString, QString>> paare;
  paare.reserve(felder.size());
  for (const Feld& feld : felder) paare.emplace_back(feld.name, feld.selektor);
  return paare;
}

// Turns stored rows into the type the editor delivers, so that the fields from before and after an
// edit can be compared by _feldaufbau.
Feldsatz feldsatz_aus(const std::vector<Zeile>& zeilen) {
  Feldsatz felder;
  felder.reserve(zeilen.size());
  for (const Zeile& zeile : zeilen) felder.push_back(Feld::aus_zeile(zeile));
  return felder;
}

// Selects by the entry's data, not by its visible text. findData returns -1 for an unknown value,
// and the current selection then stays as it is.
void basis_waehlen(QComboBox* liste, const QString& wert) {
  if (!liste) return;
  const int stelle = liste->findData(wert);
  if (stelle >= 0) liste->setCurrentIndex(stelle);
}

}  // namespace

// The article, master data and price dialogs of these commands run through here. If _dialog_tuer
// is set it replaces exec(), and its return value is treated exactly like a dialog result, so it
// must return the same codes. The questions asked through rueckfrage do not pass this way.
int Hauptfenster::_dialog_ausfuehren(QDialog& dialog) { return _dialog_tuer ? _dialog_tuer(dialog) : dialog.exec(); }

// ---- creating and editing sources --------------------------------------------------------------

void Hauptfenster::artikel_anlegen(bool mit_tour) {
  auto editor = std::make_unique<ArtikelDialog>(this, std::nullopt, std::nullopt, dunkel, db.get(), false, mit_tour);
  const int ergebnis = _dialog_ausfuehren(*editor);
  if (ergebnis == QDialog::Accepted) {
    // Everything still needed is copied out first, because editor.reset() below destroys the
    // dialog together with its members.
    const picker::Artikelwerte werte = editor->werte();
    const Feldsatz felder = editor->feldliste();
    const std::vector<Staffelstufe> stufen = editor->staffel();
    const QString vorlagenname = editor->_vorlage_name;
    editor.reset();

    // The step is opened before the first write and closed after the last one, so that they are
    // undone together. The new article has no id yet, which is why no id list is passed.
    const std::shared_ptr<Schritt> schritt =
        _schritt_merken({u"Artikel {nummer} angelegt"_s, {{u"{nummer}"_s, werte.eigene_nummer}}}, std::nullopt, true);
    // Own tiers hang on the number, not on a source id, so the step has to note them separately.
    // This must come before eigene_staffel_setzen replaces them, since the number may already have
    // tiers from another source.
    if (!stufen.empty()) schritte->eigene_staffeln_merken(*schritt, {werte.eigene_nummer});
    const qint64 id = db->artikel_anlegen(angaben_aus(werte, felder));
    db->erstwerte_uebernehmen(id, felder);
    // No tiers in the editor leave the number's stored tiers as they are.
    if (!stufen.empty()) db->eigene_staffel_setzen(werte.eigene_nummer, stufen);
    // The step ends here, before the template distribution. If that carries the template over to
    // other sources it opens a step of its own, so the two can be undone separately. It may also
    // replace the status text set below.
    _schritt_abschliessen(schritt);
    _filterlisten_fuellen();
    tabelle_laden();
    schritte_anzeigen();
    meldung->setText(t(u"Artikel angelegt."_s));
    _vorlage_verteilen(werte.url, felder, vorlagenname, db->artikel(id));
  } else if (ergebnis == ArtikelDialog::ERGEBNIS_AKTUALISIEREN) {
    // The editor is kept alive for this call, as the target id, the values and the fields are
    // still read from it.
    _quelle_aktualisieren(*editor);
  } else if (ergebnis == ArtikelDialog::ERGEBNIS_SPRINGEN && editor->springe_zu) {
    // The id is copied before the reset because springe_zu lives inside the editor. The jump then
    // opens a new editor for the target.
    const qint64 ziel = *editor->springe_zu;
    editor.reset();  // one editor at a time
    zu_artikel_springen(ziel);
  }
}

// Creates another shop's source for the article of the first marked row. The dialog is prefilled
// with what describes the article, while the address stays empty. Its result is handled along the
// same three ways as in artikel_anlegen: accepted, overwrite an existing source, or jump to one.
void Hauptfenster::quelle_hinzufuegen() {
  const std::vector<qint64> ids = _markierte_ids();
  if (ids.empty()) {
    meldung->setText(t(u"Bitte einen Artikel markieren, zu dem eine weitere Quelle gehören soll."_s));
    return;
  }
  // Only the first marked id serves as the pattern, even if several are marked. A row that no
  // longer exists ends the command silently.
  const std::optional<Quelle> muster = db->artikel(ids.front());
  if (!muster) return;
  const QString nummer = nummer_von(*muster);

  // The pattern's fields by name and price flag only: the new shop's places are still unknown.
  Feldsatz startfelder;
  for (const Zeile& zeile : db->felder(ids.front())) {
    const Feld feld = Feld::aus_zeile(zeile);
    startfelder.push_back(Feld{feld.name, QString(), QStringList{}, feld.ist_preis, QString()});
  }
  // The dialog accepts either stored rows or a ready field set. If the pattern has no fields the
  // optional stays empty, so the dialog is given no field list at all instead of an empty one.
  std::optional<std::variant<std::vector<Zeile>, Feldsatz>> felder;
  if (!startfelder.empty()) felder = startfelder;

  auto editor = std::make_unique<ArtikelDialog>(this, std::nullopt, felder, dunkel, db.get(), true, false);
  editor->setWindowTitle(t(u"Weitere Quelle anlegen"_s));
  editor->weitere_quelle = true;

  // Name, range and own price are taken from the marked row itself, the remaining article data
  // from the group. If the group yields nothing, the fallbacks are gross prices, 19 percent VAT
  // and empty texts.
  const std::optional<Stammdaten> stamm = db->gruppen_stammdaten(nummer);
  const auto setzen = [](QLineEdit* feld, const QString& text) {
    if (feld) feld->setText(text);
  };
  setzen(editor->feld_nummer, nummer);
  setzen(editor->feld_bezeichnung, Datenbank::_wert(*muster, u"bezeichnung"_s).text());
  setzen(editor->feld_bereich, Datenbank::_wert(*muster, u"bereich"_s).text());
  const std::optional<double> preis = Datenbank::_wert(*muster, u"eigener_preis"_s).zahl();
  // A missing own price leaves the input empty and does not show a zero, which would look like a
  // price that was entered.
  setzen(editor->feld_vk, preis ? price_parse::format_de(preis) : QString());
  basis_waehlen(editor->feld_vk_basis, stamm ? stamm->vk_preisbasis : u"brutto"_s);
  if (editor->feld_mwst) editor->feld_mwst->setValue(stamm ? stamm->mwst_satz : 19.0);
  setzen(editor->feld_ean, stamm ? stamm->ean : QString());
  setzen(editor->feld_marke, stamm ? stamm->marke : QString());
  setzen(editor->feld_inhalt, stamm ? stamm->inhalt : QString());
  setzen(editor->feld_notiz, stamm ? stamm->notiz : QString());
  // Browser profile and source price basis are not copied from the pattern, since they were chosen
  // for its shop. The new source starts with the neutral entries.
  basis_waehlen(editor->feld_profil, u"Standard"_s);
  basis_waehlen(editor->feld_quell_basis, u"auto"_s);
  if (editor->feld_url) {
    editor->feld_url->clear();
    editor->feld_url->setPlaceholderText(t(u"Adresse desselben Artikels bei einem anderen Shop"_s));
    editor->feld_url->setFocus();
  }
  // The set lists each shop once and in alphabetical order, so two sources at the same shop give
  // one name. Addresses without a recognisable domain are left out.
  std::set<QString> shops;
  for (const Quelle& quelle : db->quellen_der_nummer(nummer))
    if (const QString shop = db::domain_von(Datenbank::_wert(quelle, u"url"_s).text()); !shop.isEmpty())
      shops.insert(shop);
  const QString vorhanden =
      shops.empty() ? t(u"keine"_s) : QStringList(shops.begin(), shops.end()).join(u", "_s);
  editor->_melden(t(u"Weitere Quelle für {nummer} – bereits vorhanden: {shops}. Jetzt die Adresse beim anderen Shop "
                    u"eintragen und laden."_s)
                      .replace(u"{shops}"_s, vorhanden)
                      .replace(u"{nummer}"_s, nummer));

  const int ergebnis = _dialog_ausfuehren(*editor);
  if (ergebnis == QDialog::Accepted) {
    // Tiers entered in the editor are not read on this path, so the tiers stored for the number
    // stay as they are.
    const picker::Artikelwerte werte = editor->werte();
    const Feldsatz neue_felder = editor->feldliste();
    editor.reset();

    const std::shared_ptr<Schritt> schritt =
        _schritt_merken({u"Weitere Quelle für {nummer}"_s, {{u"{nummer}"_s, werte.eigene_nummer}}}, std::nullopt, true);
    const qint64 id = db->artikel_anlegen(angaben_aus(werte, neue_felder));
    db->erstwerte_uebernehmen(id, neue_felder);
    _schritt_abschliessen(schritt);
    _filterlisten_fuellen();
    tabelle_laden();
    meldung->setText(t(u"Weitere Quelle für {nummer} angelegt."_s).replace(u"{nummer}"_s, werte.eigene_nummer));
    // Address and fields only: the variant records no origin and the new source no variant.
    _vorlage_verteilen(werte.url, neue_felder);
  } else if (ergebnis == ArtikelDialog::ERGEBNIS_AKTUALISIEREN) {
    _quelle_aktualisieren(*editor);
  } else if (ergebnis == ArtikelDialog::ERGEBNIS_SPRINGEN && editor->springe_zu) {
    const qint64 ziel = *editor->springe_zu;
    editor.reset();
    zu_artikel_springen(ziel);
  }
}

// Edits one stored source, addressed by its id and independent of what is marked in the table.
// Accepting writes the values in one step, brings the shop's template in line and, if the address
// changed, discards the data read so far and starts a new query.
void Hauptfenster::haendlerquelle_bearbeiten(qint64 artikel_id) {
  const std::optional<Quelle> zeile = db->artikel(artikel_id);
  if (!zeile) return;
  // Fields and address are read before the dialog opens, because the store holds only the new ones
  // afterwards. The old fields tell _vorlage_verteilen whether the layout changed, the old address
  // decides about the new query.
  const std::vector<Zeile> vorher = db->felder(artikel_id);
  const QString alte_adresse = texte::trimmen(Datenbank::_wert(*zeile, u"url"_s).text());

  auto editor = std::make_unique<ArtikelDialog>(this, zeile, vorher, dunkel, db.get(), true, false);
  // An existing source never runs the own-number check, so only accepted or rejected end here.
  if (_dialog_ausfuehren(*editor) != QDialog::Accepted) return;
  const picker::Artikelwerte werte = editor->werte();
  const Feldsatz felder = editor->feldliste();
  const QString vorlagenname = editor->_vorlage_name;
  editor.reset();

  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({u"Quelle {nummer} geändert"_s, {{u"{nummer}"_s, werte.eigene_nummer}}},
                      std::vector<qint64>{artikel_id});
  db->artikel_aktualisieren(artikel_id, felder, spalten_aus(werte));
  db->erstwerte_uebernehmen(artikel_id, felder);
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  detail_anzeigen();
  schritte_anzeigen();
  meldung->setText(t(u"Händlerquelle gespeichert."_s));
  // The distribution also remembers a template the editor saved: only now is the source written.
  _vorlage_verteilen(werte.url, felder, vorlagenname, db->artikel(artikel_id), vorher);

  // Both sides are trimmed, so a blank added around the address does not throw away the data
  // already read.
  if (texte::trimmen(werte.url) != alte_adresse) {
    // Another page: what was read from the old one no longer belongs to this source.
    db->artikel_daten_zuruecksetzen(artikel_id);
    // The reload further up still showed the values of the old page, so table and details have to
    // be drawn again after the reset.
    tabelle_laden();
    detail_anzeigen();
    meldung->setText(t(u"Adresse geändert – wird neu abgefragt …"_s));
    abfragen(true, false, std::vector<qint64>{artikel_id});
  }
}

// Reached from both creating commands when the user chooses to overwrite a source that already
// exists. It writes the editor's content into that row and creates no second one. Without a target
// id, or if the target is gone by now, nothing is written.
void Hauptfenster::_quelle_aktualisieren(ArtikelDialog& editor) {
  if (!editor.aktualisiere_id) return;
  const qint64 ziel = *editor.aktualisiere_id;
  if (!db->artikel(ziel)) return;
  // Must be read before the update below. Read later, the new fields would be compared with
  // themselves and a changed layout would pass as unchanged.
  const std::vector<Zeile> vorher = db->felder(ziel);
  const picker::Artikelwerte werte = editor.werte();
  const Feldsatz felder = editor.feldliste();

  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({u"Quelle {nummer} aktualisiert"_s, {{u"{nummer}"_s, werte.eigene_nummer}}},
                      std::vector<qint64>{ziel});
  db->artikel_aktualisieren(ziel, felder, spalten_aus(werte));
  db->erstwerte_uebernehmen(ziel, felder);
  // The editor's own tiers stay unwritten, and the target keeps its history also for a new address.
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  detail_anzeigen();
  schritte_anzeigen();
  meldung->setText(t(u"Quelle aktualisiert."_s));
  _vorlage_verteilen(werte.url, felder, editor._vorlage_name, db->artikel(ziel), vorher);
}

void Hauptfenster::zu_artikel_springen(qint64 artikel_id) {
  // The search text is cleared and the table reloaded first, because a row hidden by the search
  // could not be found and selected.
  artikelliste->suche->clear();
  tabelle_laden();
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    const QTableWidgetItem* eintrag = tabelle->item(zeile, 0);
    // An invalid value would convert to 0, so rows without an id are ruled out before the
    // comparison.
    if (eintrag && eintrag->data(liste::ROLLE_ID).isValid() &&
        eintrag->data(liste::ROLLE_ID).toLongLong() == artikel_id) {
      tabelle->selectRow(zeile);
      tabelle->scrollToItem(eintrag, QAbstractItemView::PositionAtCenter);
      break;
    }
  }
  meldung->setText(t(u"Vorhandener Artikel geöffnet."_s));
  // The editor works from the id alone, so it opens even if the loop found no matching row.
  haendlerquelle_bearbeiten(artikel_id);
}

void Hauptfenster::artikel_bearbeiten() {
  // A selected group takes precedence and leads to the master data. Only without one does the
  // command need exactly one marked source.
  if (const auto gruppe = _gewaehlte_gruppe()) {
    stammdaten_bearbeiten(gruppe->first, gruppe->second);
    return;
  }
  const std::vector<qint64> ids = _markierte_ids();
  if (ids.size() != 1) {
    meldung->setText(t(u"Bitte genau einen Artikel auswählen."_s));
    return;
  }
  haendlerquelle_bearbeiten(ids.front());
}

// ---- master data and bulk price settings -------------------------------------------------------

void Hauptfenster::stammdaten_bearbeiten(const QString& nummer, const std::optional<std::vector<qint64>>& artikel_ids) {
  const std::optional<Stammdaten> stamm = db->gruppen_stammdaten(nummer);
  if (!stamm) return;
  // The number as the store holds it is used from here on, not the argument, since it is the key
  // for the step, the write and the tiers.
  const QString alte_nummer = stamm->eigene_nummer;
  StammdatenDialog dialog(db.get(), alte_nummer, this);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) return;
  const Stammdaten werte = dialog.werte();
  const std::vector<Staffelstufe> stufen = dialog.staffel();

  // If the caller names no sources, the step covers those the store lists for the group.
  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({u"Stammdaten {nummer} geändert"_s, {{u"{nummer}"_s, alte_nummer}}},
                      artikel_ids ? *artikel_ids : stamm->ids);
  // Both numbers are noted because a rename touches both: going from A1 to B2 empties the tiers of
  // A1 and replaces those of B2. If the number stays, the two entries are the same.
  schritte->eigene_staffeln_merken(*schritt, {alte_nummer, werte.eigene_nummer});
  qint64 anzahl = 0;
  try {
    // The master data is written before the tiers. If the store refuses, for instance because of
    // the new number, the function returns from the catch block with the tiers still untouched.
    anzahl = db->gruppen_stammdaten_setzen(alte_nummer, spalten_aus(werte));
  } catch (const Meldungsfehler& fehler) {
    // The store changed nothing, so the step would only restore what is there: take it back
    // out of the history instead of leaving a step that undoes nothing.
    auto& stapel = schritte->stapel;
    // Steps are compared by pointer, so only the step opened above is removed and never an older
    // one.
    if (!stapel.empty() && stapel.back() == schritt) stapel.pop_back();
    _zurueck_anzeigen();
    rueckfrage::warnung(this, t(u"Stammdaten"_s), t(fehler.meldung()));
    return;
  }
  // A number left blank in the dialog means that the old one stays, so the tiers are not filed
  // under an empty number.
  const QString neue_nummer = texte::ist_leer(werte.eigene_nummer) ? alte_nummer : werte.eigene_nummer;
  if (neue_nummer != alte_nummer) db->eigene_staffel_setzen(alte_nummer, {});
  // Unlike when creating an article, an empty list is written too: this dialog edits the tiers
  // themselves, so removing them all has to reach the store.
  db->eigene_staffel_setzen(neue_nummer, stufen);
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  detail_anzeigen();
  schritte_anzeigen();
  meldung->setText(anzahl == 1 ? t(u"Stammdaten für 1 Händlerquelle gespeichert."_s)
                                : t(u"Stammdaten für {anzahl} Händlerquellen gespeichert."_s)
                                      .replace(u"{anzahl}"_s, QString::number(anzahl)));
}

void Hauptfenster::preisangaben_sammelbearbeiten() {
  std::vector<qint64> ids = ohne_wiederholung(_markierte_ids());
  std::sort(ids.begin(), ids.end());
  const Preisangabenauswahl auswahl = db->preisangaben_auswahl(ids);
  // The test is on the numbers the store found and not on the marked ids, so it also catches
  // marked ids that lead to no article.
  if (auswahl.nummern.isEmpty()) {
    meldung->setText(t(u"Bitte mindestens einen Artikel auswählen."_s));
    return;
  }
  const int artikel = static_cast<int>(auswahl.nummern.size());
  PreisangabenMehrfachDialog dialog(artikel, stammdaten::ausgang_von(auswahl), this);
  if (_dialog_ausfuehren(dialog) != QDialog::Accepted) return;
  const Preisangaben neu = dialog.aenderungen();

  // The change is written per own number, not per marked id. The step therefore takes the ids that
  // the store determined for the selection.
  const std::shared_ptr<Schritt> schritt = _schritt_merken(
      {artikel == 1 ? u"Preisangaben für 1 Artikel geändert"_s : u"Preisangaben für {n} Artikel geändert"_s,
       {{u"{n}"_s, QString::number(artikel)}}},
      auswahl.ids, false, false, true);
  const qint64 quellen =
      db->preisangaben_gruppen_setzen(auswahl.nummern, neu.vk_preisbasis, neu.mwst_satz, neu.quell_preisbasis);
  _schritt_abschliessen(schritt);
  tabelle_laden();
  detail_anzeigen();
  schritte_anzeigen();
  // Both parts use the placeholder {zahl}, so each must be filled before it is put into the
  // sentence. Two articles with five sources give "2 Oberartikel" and "5 Händlerquellen".
  meldung->setText(t(u"Preisbasis/MwSt. für {artikel} und {quellen} gespeichert."_s)
                       .replace(u"{artikel}"_s, artikel == 1 ? t(u"1 Oberartikel"_s)
                                                             : t(u"{zahl} Oberartikel"_s)
                                                                   .replace(u"{zahl}"_s, QString::number(artikel)))
                       .replace(u"{quellen}"_s, quellen == 1 ? t(u"1 Händlerquelle"_s)
                                                             : t(u"{zahl} Händlerquellen"_s)
                                                                   .replace(u"{zahl}"_s, QString::number(quellen))));
}

// ---- deleting ----------------------------------------------------------------------------------

void Hauptfenster::artikel_loeschen() {
  const std::vector<qint64> ids = ohne_wiederholung(_markierte_ids());
  if (ids.empty()) {
    meldung->setText(t(u"Bitte mindestens einen Artikel markieren."_s));
    return;
  }
  const int quellen = static_cast<int>(ids.size());
  // What goes, per own number (exact text) in the order marked: its name and its marked sources.
  struct Posten {
    QString nummer, name;
    int quellen = 0;
  };
  std::vector<Posten> posten;
  for (qint64 id : ids) {
    const std::optional<Quelle> zeile = db->artikel(id);
    if (!zeile) continue;
    const QString nummer = nummer_von(*zeile);
    // A linear search keeps the order in which the articles were marked. Sources with the numbers
    // A, B, A give A with two sources and B with one; the name shown is that of the first source
    // found.
    const auto da = std::find_if(posten.begin(), posten.end(), [&](const Posten& p) { return p.nummer == nummer; });
    if (da != posten.end())
      ++da->quellen;
    else
      posten.push_back({nummer, texte::trimmen(Datenbank::_wert(*zeile, u"bezeichnung"_s).text()), 1});
  }
  // If none of the ids leads to a row any more, the number of ids stands in, so the question never
  // speaks of 0 articles.
  const int artikel = posten.empty() ? quellen : static_cast<int>(posten.size());
  const QString n = QString::number(artikel);
  const QString q = QString::number(quellen);
  const QString art = artikel == 1 ? t(u"1 Artikel"_s) : t(u"{n} Artikel"_s).replace(u"{n}"_s, n);

  QString frage;
  // Equal counts need only one number in the question. Five sources of two articles name both, so
  // that it is clear how much goes.
  if (artikel == quellen)
    frage = artikel == 1 ? t(u"Diesen Artikel samt Preisverlauf löschen?"_s)
                         : t(u"{n} Artikel samt Preisverlauf löschen?"_s).replace(u"{n}"_s, n);
  else
    frage = t(u"{art} mit {q} Händlerquellen samt Preisverlauf löschen?"_s)
                .replace(u"{art}"_s, art)
                .replace(u"{q}"_s, q);
  // At most twelve articles are named. With 15, twelve lines appear, followed by one that mentions
  // 3 more.
  constexpr std::size_t GENANNT = 12;
  QStringList genannt;
  for (std::size_t i = 0; i < posten.size() && i < GENANNT; ++i) {
    const Posten& p = posten[i];
    QString was = p.nummer.isEmpty() ? t(u"(ohne Nummer)"_s) : p.nummer;
    if (!p.name.isEmpty()) was += u" „"_s + texte::anfang(p.name, 80) + u"“"_s;
    const QString anzahl =
        p.quellen == 1 ? t(u"1 Quelle"_s) : t(u"{n} Quellen"_s).replace(u"{n}"_s, QString::number(p.quellen));
    genannt << u"  "_s + was + u" – "_s + anzahl;
  }
  if (posten.size() > GENANNT)
    genannt << u"  "_s + t(u"… und {n} weitere"_s).replace(u"{n}"_s, QString::number(posten.size() - GENANNT));
  if (!genannt.isEmpty()) frage += u"\n\n"_s + genannt.join(u'\n');
  // No is the default button, so pressing Enter deletes nothing. Up to this point nothing has been
  // written and no step opened, and declining leaves no trace in the history.
  if (rueckfrage::frage(this, t(u"Löschen"_s), frage, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;

  // The step must be taken while the rows still exist, before the loop deletes them.
  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({artikel == 1 ? u"1 Artikel gelöscht"_s : u"{n} Artikel gelöscht"_s, {{u"{n}"_s, n}}}, ids);
  for (qint64 id : ids) db->artikel_loeschen(id);
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  // The detail area is emptied by hand, as it would otherwise go on showing the fields and price
  // history of a deleted source.
  if (detailbereich->feldtabelle) detailbereich->feldtabelle->setRowCount(0);
  if (detailbereich->verlauf_liste) detailbereich->verlauf_liste->clear();

  if (artikel == quellen)
    meldung->setText(artikel == 1 ? t(u"1 Artikel gelöscht."_s)
                                  : t(u"{n} Artikel gelöscht."_s).replace(u"{n}"_s, n));
  else
    meldung->setText(t(u"{art} mit {q} Quellen gelöscht."_s).replace(u"{art}"_s, art).replace(u"{q}"_s, q));
}

// ---- template distribution after a source was written ------------------------------------------

std::vector<std::pair<QString, QString>> Hauptfenster::_feldaufbau(const std::vector<Feld>& felder) {
  // Fields without a selector are dropped and the rest sorted, so neither reordering nor an empty
  // field counts as a new layout. (Preis, .p), (Name, .n), (EAN, empty) equals (Name, .n), (Preis,
  // .p). Other properties of a field are not compared.
  std::vector<std::pair<QString, QString>> aufbau;
  for (const Feld& feld : felder)
    if (!texte::ist_leer(feld.selektor)) aufbau.emplace_back(feld.name, feld.selektor);
  std::sort(aufbau.begin(), aufbau.end());
  return aufbau;
}

// Runs after the source is stored. Unusable fields or an address without a domain end it silently.
// An unchanged layout only refreshes the remembered variant, without questions. Otherwise the
// fields are saved as a variant; if the shop then has several, trying them out is offered, and
// with a single one the carry-over to its other sources.
void Hauptfenster::_vorlage_verteilen(const QString& url, const std::vector<Feld>& felder, const QString& vorlagenname,
                                      const std::optional<Quelle>& artikel,
                                      const std::optional<std::vector<Zeile>>& vorher_felder) {
  if (!db::hat_eingerichtete_nutzfelder(felder)) return;
  // A price spot without a number would reach every later article of the shop.
  if (!picker::preisstellen_ohne_zahl(felder).isEmpty()) return;
  const QString domain = db::domain_von(url);
  if (domain.isEmpty()) return;
  // Store ids start at 1, so 0 stands for "no row given".
  const qint64 artikel_id = artikel ? id_von(*artikel).value_or(0) : 0;
  QString name = texte::trimmen(vorlagenname);

  // Only the upkeep when the layout stayed: the remembered variant takes the fields again.
  if (vorher_felder && _feldaufbau(feldsatz_aus(*vorher_felder)) == _feldaufbau(felder)) {
    // New sources pass no earlier fields and so never take this short way; they always go on to
    // the saving and the questions below.
    db->varianten_nachziehen(domain);
    const QString art = Datenbank::art_erkennen(felder);
    // The name chosen in the editor comes first, then the one already recorded with the source. If
    // both are missing there is no variant to refresh.
    if (name.isEmpty() && artikel) name = texte::trimmen(Datenbank::_wert(*artikel, u"vorlage_name"_s).text());
    if (name.isEmpty()) return;
    // The store answers with the name it used. If that is empty, the requested name is recorded
    // with the source instead.
    const QString gespeichert = db->variante_speichern(domain, name, felder, art, artikel);
    if (artikel_id > 0) db->artikel_variante_merken(artikel_id, gespeichert.isEmpty() ? name : gespeichert, true);
    return;
  }

  db->varianten_nachziehen(domain);
  const QString art = Datenbank::art_erkennen(felder);
  const std::vector<Variante> varianten = db->varianten(domain);
  if (name.isEmpty()) {
    // A layout the shop already knows takes over its existing name, the first match winning, so
    // the same layout does not end up under a second name.
    const auto gleich = identitaet(felder);
    for (const Variante& variante : varianten)
      if (identitaet(variante.felder) == gleich) {
        name = variante.name;
        break;
      }
  }
  if (name.isEmpty()) {
    const QString vorschlag = art == u"staffel"_s ? u"Staffelpreis"_s : u"Einzelpreis"_s;
    const auto vergeben = [&varianten](const QString& kandidat) {
      return std::any_of(varianten.begin(), varianten.end(),
                         [&kandidat](const Variante& v) { return v.name == kandidat; });
    };
    name = vorschlag;
    // Counts up until a name is free: if "Einzelpreis" and "Einzelpreis 2" are taken, the result
    // is "Einzelpreis 3".
    for (int nr = 2; vergeben(name); ++nr) name = vorschlag + u' ' + QString::number(nr);
  }
  const QString gespeichert = db->variante_speichern(domain, name, felder, art, artikel);
  if (!gespeichert.isEmpty()) name = gespeichert;
  if (artikel_id > 0) db->artikel_variante_merken(artikel_id, name, true);

  // The list is fetched again because the one above dates from before the save and would miss a
  // variant just added.
  if (db->varianten(domain).size() > 1) {
    // The name is inserted last, so a placeholder typed into it by the user is not replaced in
    // turn.
    const QString text = t(u"Gespeichert als „{name}“.\n\nFür {domain} gibt es jetzt mehrere Vorlagen. Welche zu "
                           u"welchem Artikel passt, lässt sich nicht raten – das Programm kann aber jede Artikelseite "
                           u"öffnen und es ausprobieren.\n\nDas jetzt starten?"_s)
                             .replace(u"{domain}"_s, domain)
                             .replace(u"{name}"_s, name);
    if (rueckfrage::frage(this, t(u"Mehrere Vorlagen für diesen Shop"_s), text, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes) == QMessageBox::Yes)
      vorlagen_verwalten(domain);
    else
      meldung->setText(t(u"Vorlage „{name}“ gespeichert. Zuordnen lässt sich das später über Händler → "
                         u"Preisstelle."_s)
                           .replace(u"{name}"_s, name));
    return;
  }

  Domainzahlen zahlen = db->domain_uebersicht(domain);
  // The source just saved is set up and counts in neither number. With a row it was remembered
  // above and counts as set up; a further source remembers no variant and counts as open.
  qint64 schon_da = zahlen.eingerichtet;
  // Example with 10 sources, 4 open and 6 set up. With a row given, schon_da becomes 5 and the 4
  // stay open. Without one, open drops to 3 and schon_da stays 6. The text below adds the saved
  // source again: 4 + 6 or 3 + 7, both 10.
  if (artikel_id > 0)
    schon_da = std::max<qint64>(0, schon_da - 1);
  else
    zahlen.offen = std::max<qint64>(0, zahlen.offen - 1);
  // Nothing is left to carry the template over to, so the question is skipped.
  if (zahlen.offen <= 0 && schon_da <= 0) {
    meldung->setText(t(u"Gespeichert. Vorlage für {domain} aktualisiert – neue Artikel dieses Shops übernehmen sie "
                       u"automatisch."_s)
                         .replace(u"{domain}"_s, domain));
    return;
  }

  QStringList namen;
  for (const Feld& feld : felder) namen << feld.name;
  const QString text = t(u"Vorlage für {domain} gespeichert.\n\nFelder: {namen}\n\nArtikel dieses Shops: {gesamt}\n"
                         u"davon noch nicht eingerichtet: {offen}\nbereits eingerichtet: {schon_da}\n\nWorauf soll "
                         u"die Vorlage übertragen werden?"_s)
                           .replace(u"{gesamt}"_s, QString::number(zahlen.gesamt))
                           .replace(u"{offen}"_s, QString::number(zahlen.offen))
                           // The source just saved is set up as well: the three numbers add up.
                           .replace(u"{schon_da}"_s, QString::number(schon_da + 1))
                           .replace(u"{domain}"_s, domain)
                           .replace(u"{namen}"_s, namen.join(u", "_s));
  QStringList knoepfe;
  // -1 marks a button that is not offered; otherwise the value is its position in the list. With
  // both offered the buttons are 0, 1 and 2. Without open sources, overwriting all is 0 and
  // declining is 1.
  int nur_leere = -1, alle = -1;
  if (zahlen.offen > 0) {
    nur_leere = static_cast<int>(knoepfe.size());
    knoepfe << t(u"Nur die {offen} noch nicht eingerichteten"_s).replace(u"{offen}"_s, QString::number(zahlen.offen));
  }
  if (schon_da > 0) {
    alle = static_cast<int>(knoepfe.size());
    knoepfe << t(u"Alle {gesamt} – auch eingerichtete überschreiben"_s)
                   .replace(u"{gesamt}"_s, QString::number(zahlen.gesamt));
  }
  const int nicht = static_cast<int>(knoepfe.size());
  knoepfe << t(u"Nicht übertragen"_s);
  // Enter never overwrites sources set up by hand: the default is the carry-over to the empty
  // ones, else not carrying over.
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::frage, t(u"Auf den ganzen Shop übertragen?"_s), text,
                                    knoepfe, nur_leere >= 0 ? nur_leere : nicht, nicht);
  // The test for a negative choice has to come first: a button that is not offered also has the
  // value -1, and a choice of -1 would otherwise match it and count as consent.
  if (wahl < 0 || (wahl != nur_leere && wahl != alle)) {
    meldung->setText(t(u"Vorlage für {domain} gespeichert, aber nicht übertragen. Nachholen lässt sich das über "
                       u"Händler → Preisstelle."_s)
                         .replace(u"{domain}"_s, domain));
    return;
  }

  // The step covers all sources of the shop that have an id, even if only the open ones were
  // chosen, because vorlage_anwenden picks its targets itself.
  std::vector<qint64> ids;
  for (const Quelle& quelle : db->artikel_mit_domain(domain))
    if (const std::optional<qint64> id = id_von(quelle)) ids.push_back(*id);
  const std::shared_ptr<Schritt> schritt =
      _schritt_merken({u"Vorlage von {domain} übertragen"_s, {{u"{domain}"_s, domain}}}, ids);
  // The flag is true for the button that names only the sources not yet set up; false also
  // overwrites those that are. The returned count goes into the message below.
  const qint64 anzahl = db->vorlage_anwenden(domain, wahl == nur_leere);
  _schritt_abschliessen(schritt);
  tabelle_laden();
  detail_anzeigen();
  // The hint names the ribbon's run button by its caption, without the menu arrow.
  meldung->setText((anzahl == 1 ? t(u"Vorlage von {domain} auf 1 Artikel übertragen. Mit „{knopf}“ prüfen, ob "
                                    u"überall Werte ankommen."_s)
                                : t(u"Vorlage von {domain} auf {anzahl} Artikel übertragen. Mit „{knopf}“ "
                                    u"prüfen, ob überall Werte ankommen."_s)
                                      .replace(u"{anzahl}"_s, QString::number(anzahl)))
                       .replace(u"{domain}"_s, domain)
                       .replace(u"{knopf}"_s, t(u"Preise aktualisieren"_s)));
}

// The search field, the filter chips, the filter to one result group of the last run and the
// saved filter views of the article list.

#include "artikelliste.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>
#include <exception>
#include <functional>

#include "db.h"
#include "einstellungstabelle.h"
#include "jsontext.h"
#include "rueckfrage.h"
#include "texte.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Reading and writing the saved views both go through this one setting.
constexpr const einstellungstabelle::Textwert& EINSTELLUNG = einstellungstabelle::filter_ansichten;

// Holds the filter lock for a scope, so several widget changes lead to one reload at the end;
// released on every path.
class Filtersperre {
 public:
  // The destructor sets the flag to false whatever it was before, so these scopes must not be
  // nested: the inner one would lift the outer lock. The reload belongs after the scope.
  explicit Filtersperre(bool& sperre) : _sperre(sperre) { _sperre = true; }
  ~Filtersperre() { _sperre = false; }
  Filtersperre(const Filtersperre&) = delete;
  Filtersperre& operator=(const Filtersperre&) = delete;

 private:
  bool& _sperre;
};

// Index 0 holds the neutral entry. A missing or still empty box is left alone.
void erste_waehlen(QComboBox* feld) {
  if (feld && feld->count() > 0) feld->setCurrentIndex(0);
}

// Empty text stands for "no filter" and also comes back for a missing box or one without a current
// entry.
QString datum_von(const QComboBox* feld) { return feld ? feld->currentData().toString() : QString(); }

// A missing key or a value that is no string gives empty text. Without the type check,
// get<std::string>() would throw on a number, for instance.
QString text_aus(const nlohmann::ordered_json& objekt, const char* schluessel) {
  const auto stelle = objekt.find(schluessel);
  if (stelle == objekt.end() || !stelle->is_string()) return {};
  return texte::aus_utf8(stelle->get<std::string>());
}

struct Chip {
  QString beschriftung, wert;
  std::function<void()> entfernen;
};

}  // namespace

// A slot behind the window's boundary.
// ---- search field ------------------------------------------------------------------------------

void Artikelliste::_suche_ansteuern() {
  if (!suche) return;
  // Selecting the old text as well lets the next key typed replace it.
  suche->setFocus(Qt::ShortcutFocusReason);
  suche->selectAll();
}

// Turns the typed text into a lasting search term. Terms are trimmed and put in lower case before
// the comparison, so " Schraube " adds nothing when "schraube" is already there. Blank input adds
// no term, but the field is still emptied.
void Artikelliste::_such_begriff_festschreiben() {
  if (!suche) return;
  const QString begriff = texte::klein(texte::trimmen(suche->text()));
  if (!begriff.isEmpty() && !_suchbegriffe.contains(begriff)) _suchbegriffe << begriff;
  {
    // clear() emits textChanged, which is connected to tabelle_laden(); the lock leaves the
    // loading to the one call below.
    const Filtersperre sperre(_filter_sperre);
    suche->clear();
  }
  tabelle_laden();
}

void Artikelliste::_such_begriff_entfernen(const QString& begriff) {
  _suchbegriffe.removeAll(begriff);
  tabelle_laden();
}

// The view choice is left as it is, since it decides how rows are shown and not which sources are
// in the list.
void Artikelliste::filter_zuruecksetzen() {
  {
    const Filtersperre sperre(_filter_sperre);
    _suchbegriffe.clear();
    if (suche) suche->clear();
    for (QComboBox* feld : {filter_shop, filter_bereich, filter_profil, filter_zustand}) erste_waehlen(feld);
    _aktiver_lauffilter_ids.reset();
    _aktiver_lauffilter_name.clear();
  }
  tabelle_laden();
}

// ---- run filter --------------------------------------------------------------------------------

void Artikelliste::_lauf_filter_setzen(const QString& schluessel) {
  const auto gruppe = _letzte_lauf_kategorien.find(schluessel);
  // An unknown or empty group leaves the current filters untouched.
  if (gruppe == _letzte_lauf_kategorien.end() || gruppe->second.empty()) return;
  // A copy: the next run refills the groups, the filter keeps the sources it was made from.
  const std::set<qint64> ids = gruppe->second;
  {
    const Filtersperre sperre(_filter_sperre);
    if (suche) suche->clear();
    for (QComboBox* feld : {filter_shop, filter_bereich, filter_profil, filter_zustand}) erste_waehlen(feld);
    // Set inside the lock, so the list isn't loaded with the boxes already reset and the run
    // filter still absent.
    _aktiver_lauffilter_ids = ids;
  }
  QString name = t(u"Letzte Abfrage"_s);
  if (const QString beschriftung = _anbindung.lauf_chip_text(schluessel); !beschriftung.isEmpty()) {
    // Cuts the strip's text at its last double space: "Neu  12" has it at position 3 and gives
    // "Neu". Text without a double space is taken whole.
    const qsizetype ende = beschriftung.lastIndexOf(u"  "_s);
    name = ende >= 0 ? beschriftung.left(ende) : beschriftung;
  }
  _aktiver_lauffilter_name = name;
  _anbindung.reiter_waehlen(u"artikel"_s);
  tabelle_laden();
  _anbindung.melden(t(u"Ergebnis der letzten Abfrage gefiltert: "_s) + name);
}

// The filter is active as long as the optional holds a set, so reset() switches it off.
void Artikelliste::_lauf_filter_entfernen() {
  _aktiver_lauffilter_ids.reset();
  _aktiver_lauffilter_name.clear();
  tabelle_laden();
}

void Artikelliste::_lauf_zurueckgenommen() {
  // The run the strip summed up is undone: its groups and a filter to one of them say nothing
  // any more. The caller reloads the list.
  _letzte_lauf_kategorien.clear();
  _aktiver_lauffilter_ids.reset();
  _aktiver_lauffilter_name.clear();
}

// ---- chips -------------------------------------------------------------------------------------

void Artikelliste::_filterchips_aktualisieren() {
  if (!filterchips) return;
  // The rebuild usually runs inside the click of one of the old chips: deferred deletion.
  while (QLayoutItem* eintrag = filterchips->zeile->takeAt(0)) {
    if (QWidget* widget = eintrag->widget()) {
      // deleteLater() takes effect back in the event loop; until then the old chip would be seen
      // beside the new ones.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() passes the layout item to the caller, so it must be deleted here. This does not
    // delete the widget inside it.
    delete eintrag;
  }
  filterchips->zeile->_rechts_ab.reset();

  std::vector<Chip> chips;
  for (const QString& begriff : _suchbegriffe)
    chips.push_back({t(u"Suche"_s), begriff, [this, begriff] { _such_begriff_entfernen(begriff); }});
  const QString getippt = suche ? texte::trimmen(suche->text()) : QString();
  // Text still being typed gets its own chip unless it is already a fixed term: "Schraube" beside
  // the term "schraube" gives one chip. Clearing the field reloads the list through textChanged.
  if (!getippt.isEmpty() && !_suchbegriffe.contains(texte::klein(getippt)))
    chips.push_back({t(u"Suche"_s), getippt, [this] { suche->clear(); }});
  if (_aktiver_lauffilter_ids)
    chips.push_back({t(u"Letzte Abfrage"_s), _aktiver_lauffilter_name.isEmpty() ? t(u"Ergebnis"_s) : _aktiver_lauffilter_name,
                     [this] { _lauf_filter_entfernen(); }});
  const std::pair<QComboBox*, QString> auswahlen[] = {{filter_shop, t(u"Händler"_s)},
                                                      {filter_bereich, t(u"Bereich"_s)},
                                                      {filter_profil, t(u"Markt / Profil"_s)},
                                                      {filter_zustand, t(u"Zustand"_s)}};
  for (const auto& [feld, beschriftung] : auswahlen) {
    if (!feld || datum_von(feld).isEmpty()) continue;
    // Needs no reload call, because the changed index triggers one through the connection in
    // verbinden(). feld is captured by value, as the array it comes from is gone by the time of
    // the click.
    chips.push_back({beschriftung, feld->currentText(), [feld] { feld->setCurrentIndex(0); }});
  }

  for (const Chip& chip : chips) {
    auto* knopf = new QPushButton(chip.beschriftung + u": "_s + chip.wert + u"  ×"_s);
    knopf->setProperty("rolle", u"filterchip"_s);
    knopf->setToolTip(t(u"Diesen Filter entfernen"_s));
    knopf->setMaximumWidth(260);
    connect(knopf, &QPushButton::clicked, this, _sicher(chip.entfernen));
    filterchips->addWidget(knopf);
  }
  filterchips->setVisible(!chips.empty());
  filterchips->updateGeometry();
}

// ---- saved views -------------------------------------------------------------------------------

void Artikelliste::_auswahl_setzen(QComboBox* feld, const QString& wert) {
  if (!feld) return;
  // A saved value may no longer be in the box, such as a shop since removed. Then the first entry
  // is chosen, or -1 if the box is empty.
  const int stelle = feld->findData(wert);
  feld->setCurrentIndex(stelle >= 0 ? stelle : (feld->count() > 0 ? 0 : -1));
}

// Reads leniently, so damaged settings don't block the menu: text that is no JSON array gives an
// empty list, entries that are no objects or have no name are dropped, and other missing fields
// stay empty.
std::vector<Artikelliste::Filteransicht> Artikelliste::_filteransichten() {
  std::vector<Filteransicht> ansichten;
  QString text = _db->einstellung(EINSTELLUNG);
  if (texte::trimmen(text).isEmpty()) text = u"[]"_s;
  const std::optional<nlohmann::ordered_json> wert = jsontext::lesen(text);
  if (!wert || !wert->is_array()) return ansichten;
  for (const nlohmann::ordered_json& objekt : *wert) {
    if (!objekt.is_object()) continue;
    // The values are assigned by position, in the order of the struct's fields. As they are all
    // QString, two swapped lines would compile and mix up the filters; the same goes for
    // filteransicht_speichern().
    Filteransicht ansicht{text_aus(objekt, "name"),   text_aus(objekt, "suche"),   text_aus(objekt, "shop"),
                          text_aus(objekt, "bereich"), text_aus(objekt, "profil"), text_aus(objekt, "zustand"),
                          text_aus(objekt, "ansicht")};
    if (ansicht.name.isEmpty()) continue;
    ansichten.push_back(std::move(ansicht));
  }
  return ansichten;
}

namespace {

// Replaces the whole stored list, so callers must pass the views to be kept as well. The list
// comes by value because it is sorted here, by folded name. The keys must match those read in
// _filteransichten().
void ansichten_schreiben(Datenbank& db, std::vector<Artikelliste::Filteransicht> ansichten) {
  std::stable_sort(ansichten.begin(), ansichten.end(), [](const auto& a, const auto& b) {
    return texte::falten(a.name) < texte::falten(b.name);
  });
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const Artikelliste::Filteransicht& ansicht : ansichten) {
    nlohmann::ordered_json objekt = nlohmann::ordered_json::object();
    objekt["name"] = texte::nach_utf8(ansicht.name);
    objekt["suche"] = texte::nach_utf8(ansicht.suche);
    objekt["shop"] = texte::nach_utf8(ansicht.shop);
    objekt["bereich"] = texte::nach_utf8(ansicht.bereich);
    objekt["profil"] = texte::nach_utf8(ansicht.profil);
    objekt["zustand"] = texte::nach_utf8(ansicht.zustand);
    objekt["ansicht"] = texte::nach_utf8(ansicht.ansicht);
    liste.push_back(std::move(objekt));
  }
  db.einstellung_setzen(EINSTELLUNG, jsontext::kompakt(liste));
}

}  // namespace

void Artikelliste::filteransichten_menue() {
  // The menu's entries read or write the database, so it doesn't open while that is closed.
  if (!btn_filter_ansichten || !_anbindung.datenbank_offen()) return;
  const std::vector<Filteransicht> ansichten = _filteransichten();
  QMenu menue(_fenster);
  menue.addAction(t(u"Aktuelle Ansicht speichern …"_s), this, _sicher([this] { filteransicht_speichern(); }));
  if (!ansichten.empty()) {
    menue.addSeparator();
    // The action captures a copy of the view, so it doesn't depend on the list it was read from.
    for (const Filteransicht& ansicht : ansichten)
      menue.addAction(ansicht.name, this, _sicher([this, ansicht] { filteransicht_anwenden(ansicht); }));
    menue.addSeparator();
    menue.addAction(t(u"Gespeicherte Ansicht löschen …"_s), this, _sicher([this] { filteransicht_loeschen(); }));
  }
  // Opens at the button's lower left corner. exec() returns when the menu closes, so menue can
  // live on the stack.
  menue.exec(btn_filter_ansichten->mapToGlobal(QPoint(0, btn_filter_ansichten->height())));
}

void Artikelliste::filteransicht_speichern() {
  const std::optional<QString> antwort =
      rueckfrage::text_eingeben(_fenster, t(u"Ansicht speichern"_s), t(u"Name der Ansicht:"_s));
  // Cancelling and a blank name both end here without saving.
  if (!antwort) return;
  const QString name = texte::trimmen(*antwort);
  if (name.isEmpty()) return;
  const Filteransicht neu{name,
                          suche ? texte::trimmen(suche->text()) : QString(),
                          datum_von(filter_shop),
                          datum_von(filter_bereich),
                          datum_von(filter_profil),
                          datum_von(filter_zustand),
                          _ansicht()};

  std::vector<Filteransicht> ansichten = _filteransichten();
  // Names are compared in folded form, so one that differs from a saved name just in upper and
  // lower case asks about replacing it. Declining leaves the stored list as it was.
  const QString gefaltet = texte::falten(name);
  const auto gleich = std::find_if(ansichten.begin(), ansichten.end(),
                                   [&](const Filteransicht& a) { return texte::falten(a.name) == gefaltet; });
  if (gleich != ansichten.end()) {
    if (rueckfrage::frage(_fenster, t(u"Ansicht ersetzen"_s),
                          t(u"Eine Ansicht mit diesem Namen existiert bereits. Ersetzen?"_s)) != QMessageBox::Yes)
      return;
    *gleich = neu;  // the name as typed now wins
  } else {
    ansichten.push_back(neu);
  }
  ansichten_schreiben(*_db, std::move(ansichten));
  _anbindung.melden(t(u"Ansicht „{name}“ gespeichert."_s).replace(u"{name}"_s, name));
}

void Artikelliste::filteransicht_anwenden(const Filteransicht& eintrag) {
  {
    const Filtersperre sperre(_filter_sperre);
    if (suche) suche->setText(eintrag.suche);
    _auswahl_setzen(filter_shop, eintrag.shop);
    _auswahl_setzen(filter_bereich, eintrag.bereich);
    _auswahl_setzen(filter_profil, eintrag.profil);
    _auswahl_setzen(filter_zustand, eintrag.zustand);
    // A view saved without this field opens in the group view. The box is set under the lock like
    // the others, so one reload below covers the change.
    _auswahl_setzen(ansichtswahl, eintrag.ansicht.isEmpty() ? u"gruppe"_s : eintrag.ansicht);
  }
  tabelle_laden();
  _anbindung.melden(t(u"Ansicht „{name}“ geöffnet."_s).replace(u"{name}"_s, eintrag.name));
}

void Artikelliste::filteransicht_loeschen() {
  std::vector<Filteransicht> ansichten = _filteransichten();
  if (ansichten.empty()) return;
  QStringList namen;
  for (const Filteransicht& ansicht : ansichten) namen << ansicht.name;
  const std::optional<QString> wahl =
      rueckfrage::auswahl(_fenster, t(u"Ansicht löschen"_s), t(u"Gespeicherte Ansicht:"_s), namen, 0, false);
  if (!wahl) return;
  // An exact comparison is enough here, since the names offered come unchanged from the same list.
  std::erase_if(ansichten, [&](const Filteransicht& a) { return a.name == *wahl; });
  ansichten_schreiben(*_db, std::move(ansichten));
  _anbindung.melden(t(u"Ansicht „{name}“ gelöscht."_s).replace(u"{name}"_s, *wahl));
}

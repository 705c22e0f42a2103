// Column state, widths and sorting of the article list. The record is keyed by the translated
// column titles (never by column numbers, so a view that gains a column keeps the rest).
// Records of older layouts are upgraded step by step on reading.

#include "listenspalten.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "zahltext.h"
#include "listenvokabular.h"
#include "spaltentabelle.h"
#include "listentabelle.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;
using json = nlohmann::ordered_json;

namespace {

QString text_aus(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// This is the number of the last step in aufwerten, and a fresh record is stamped with it so that
// no step runs on it. A new step needs this number raised with it; otherwise a record made fresh
// would go through that step on its next reading.
constexpr int AUFBAU_VERSION = 7;
// In pixels. The set-up gives the check column exactly this width; the fitting afterwards may
// widen it when the header's size hint plus 4 is larger, see _untergrenzen.
constexpr int HAKEN_BREITE = 34;

// Tolerates a damaged record: anything but an array gives an empty list, and entries that are not
// strings are left out.
QStringList titel_aus(const json& liste) {
  QStringList titel;
  if (!liste.is_array()) return titel;
  for (const json& eintrag : liste)
    if (eintrag.is_string()) titel << texte::aus_utf8(eintrag.get<std::string>());
  return titel;
}

json liste_aus(const QStringList& titel) {
  json liste = json::array();
  for (const QString& eintrag : titel) liste.push_back(texte::nach_utf8(eintrag));
  return liste;
}

// A missing list, passed as a null value, contains nothing.
bool enthaelt(const json& liste, const QString& titel) {
  return liste.is_array() && titel_aus(liste).contains(titel);
}

// Replaces every title in a list by its new name; other entries stay.
void umbenennen(json& liste, const std::map<QString, QString>& namen) {
  if (!liste.is_array()) return;
  for (json& eintrag : liste) {
    if (!eintrag.is_string()) continue;
    const auto neu = namen.find(texte::aus_utf8(eintrag.get<std::string>()));
    if (neu != namen.end()) eintrag = texte::nach_utf8(neu->second);
  }
}

// Entries that are not strings stay, and a value that is not an array is left as it is.
void entfernen(json& liste, const QStringList& titel) {
  if (!liste.is_array()) return;
  json rest = json::array();
  for (const json& eintrag : liste)
    if (!eintrag.is_string() || !titel.contains(texte::aus_utf8(eintrag.get<std::string>()))) rest.push_back(eintrag);
  liste = std::move(rest);
}

// Steps 4 to 6: a title that is neither hidden nor placed in the order joins the hidden list.
void leise_anhaengen(json& daten, const QStringList& titel) {
  // A hidden entry that is missing or no array is replaced by an empty list, so the push below has
  // an array to work on.
  if (!daten.contains("versteckt") || !daten["versteckt"].is_array()) daten["versteckt"] = json::array();
  // The test with contains comes first because operator[] on a changeable object would insert a
  // null entry under the missing name.
  const json reihenfolge = daten.contains("reihenfolge") ? daten["reihenfolge"] : json();
  // With "Netto" hidden and "Brutto" in the order, the titles Netto, Brutto and Menge add only
  // Menge. The hidden list is asked again for each title, so a title given twice joins once.
  for (const QString& name : titel)
    if (!enthaelt(daten["versteckt"], name) && !enthaelt(reihenfolge, name))
      daten["versteckt"].push_back(texte::nach_utf8(name));
}

// A missing, non-numeric or non-finite version counts as 0, which makes every upgrade step run.
double version_von(const json& daten) {
  const auto eintrag = daten.find("aufbau_version");
  if (eintrag == daten.end() || !eintrag->is_number()) return 0;
  const double wert = eintrag->get<double>();
  return std::isfinite(wert) ? wert : 0;
}

// Applies every upgrade step above the record's version; true when one ran.
bool aufwerten(json& daten, bool gruppe) {
  // Read once, before the steps: each compares its number with the version the record came with,
  // not with the number a previous step has just written. A record at 3 therefore runs 4, 5, 6 and
  // 7 in that order and ends at 7. The order of the calls matters, since later steps work on the
  // titles that earlier ones renamed or added.
  const double version = version_von(daten);
  bool gelaufen = false;
  const auto schritt = [&](int nummer, auto&& tun) {
    if (version >= nummer) return;
    tun();
    daten["aufbau_version"] = nummer;
    gelaufen = true;
  };
  // Only the grouped view has something to do here. The return leaves the step's body alone; the
  // version number is still written for the flat view.
  schritt(2, [&] {
    if (!gruppe) return;
    if (daten.contains("reihenfolge") && daten["reihenfolge"].is_array()) {
      const json& reihenfolge = daten["reihenfolge"];
      const QStringList alt = liste::ALTE_GRUPPEN_REIHENFOLGE();
      bool gleich = reihenfolge.size() == static_cast<std::size_t>(alt.size());
      for (std::size_t i = 0; gleich && i < reihenfolge.size(); ++i)
        gleich = reihenfolge[i].is_string() &&
                 texte::aus_utf8(reihenfolge[i].get<std::string>()) == alt.at(static_cast<qsizetype>(i));
      // Only an order that matches the old default entry by entry is dropped, after which
      // _reihenfolge_anwenden finds no order and moves nothing. An order that differs in one place
      // or in length stays. The reference taken above is not used after the erase.
      if (gleich) daten.erase("reihenfolge");
    }
    if (daten.contains("versteckt") && daten["versteckt"].is_array()) {
      // titel_aus skips entries that are not strings, so a list holding one could look equal to
      // the old default. This flag keeps such a list from being replaced.
      bool nur_titel = true;
      for (const json& eintrag : daten["versteckt"]) nur_titel = nur_titel && eintrag.is_string();
      const QStringList versteckt = titel_aus(daten["versteckt"]);
      const QStringList alt = liste::ALTE_LEISE_GRUPPEN_SPALTEN();
      // Compared as sets, so neither the order of the hidden titles nor repeated ones count.
      if (nur_titel && std::set<QString>(versteckt.begin(), versteckt.end()) == std::set<QString>(alt.begin(), alt.end()))
        daten["versteckt"] = liste_aus(liste::LEISE_GRUPPEN_SPALTEN());
    }
  });
  schritt(3, [&] {
    const std::map<QString, QString> namen{{u"Shop"_s, t(u"Händler"_s)},
                                           {u"Shop-Art.-Nr."_s, t(u"Händler-Art.-Nr."_s)},
                                           {u"Günstigster Shop"_s, t(u"Günstigster Händler"_s)}};
    if (daten.contains("reihenfolge")) umbenennen(daten["reihenfolge"], namen);
    if (daten.contains("versteckt")) umbenennen(daten["versteckt"], namen);
    if (daten.contains("breiten") && daten["breiten"].is_object()) {
      // The widths are keyed by title, so renaming means building the object anew. Should the old
      // and the new title both have a width, the one that comes later in the record wins.
      json neu = json::object();
      for (auto eintrag = daten["breiten"].begin(); eintrag != daten["breiten"].end(); ++eintrag) {
        const auto name = namen.find(texte::aus_utf8(eintrag.key()));
        neu[name == namen.end() ? eintrag.key() : texte::nach_utf8(name->second)] = eintrag.value();
      }
      daten["breiten"] = std::move(neu);
    }
  });
  schritt(4, [&] {
    leise_anhaengen(daten, {t(u"Netto"_s), t(u"Brutto"_s), t(u"Menge"_s), t(u"Bester Preis netto"_s),
                            t(u"Höchster Preis netto"_s)});
  });
  schritt(5, [&] { leise_anhaengen(daten, {t(u"Staffel-VK"_s)}); });
  schritt(6, [&] { leise_anhaengen(daten, {t(u"Staffelmenge"_s)}); });
  // Steps 5 and 6 may have added these two titles a moment ago in the same run; here they leave
  // the order, the hidden list and the widths. Erasing a width that is not there does nothing.
  schritt(7, [&] {
    const QStringList weg{t(u"Staffel-VK"_s), t(u"Staffelmenge"_s)};
    if (daten.contains("reihenfolge")) entfernen(daten["reihenfolge"], weg);
    if (daten.contains("versteckt")) entfernen(daten["versteckt"], weg);
    if (daten.contains("breiten") && daten["breiten"].is_object())
      for (const QString& name : weg) daten["breiten"].erase(texte::nach_utf8(name));
  });
  return gelaufen;
}

// A missing order stays absent instead of becoming an empty list. Entries of the wrong kind are
// passed over, so this reads any object without failing on its contents.
Listenspalten::Spaltenzustand zustand_aus(const json& daten) {
  Listenspalten::Spaltenzustand zustand;
  zustand.aufbau_version = version_von(daten);
  if (const auto reihenfolge = daten.find("reihenfolge"); reihenfolge != daten.end() && reihenfolge->is_array())
    zustand.reihenfolge = titel_aus(*reihenfolge);
  if (const auto versteckt = daten.find("versteckt"); versteckt != daten.end()) zustand.versteckt = titel_aus(*versteckt);
  if (const auto breiten = daten.find("breiten"); breiten != daten.end() && breiten->is_object())
    for (auto eintrag = breiten->begin(); eintrag != breiten->end(); ++eintrag) {
      // Only whole pixel counts are widths; anything else is as good as never stored.
      if (!eintrag->is_number()) continue;
      // The range is tested before the cast, because converting a double that does not fit into an
      // int is undefined. The cast cuts a fraction off: 120.7 becomes 120. A stored 0 is accepted.
      const double wert = eintrag->get<double>();
      if (!std::isfinite(wert) || wert < 0 || wert > 100000) continue;
      zustand.breiten.emplace_back(texte::aus_utf8(eintrag.key()), static_cast<int>(wert));
    }
  return zustand;
}

// Writes just the four entries a Spaltenzustand knows; anything else the stored record held is
// gone after the next save. The order is written only when there is one, so "no order" survives
// saving and reading.
json json_aus(const Listenspalten::Spaltenzustand& zustand) {
  json daten = json::object();
  const double version = zustand.aufbau_version;
  if (version == std::floor(version))
    daten["aufbau_version"] = static_cast<qint64>(version);
  else
    daten["aufbau_version"] = version;
  if (zustand.reihenfolge) daten["reihenfolge"] = liste_aus(*zustand.reihenfolge);
  daten["versteckt"] = liste_aus(zustand.versteckt);
  json breiten = json::object();
  for (const auto& [titel, breite] : zustand.breiten) breiten[texte::nach_utf8(titel)] = breite;
  daten["breiten"] = std::move(breiten);
  return daten;
}

// Releases the set-up lock on every way out.
class Sperre {
 public:
  // The destructor clears the flag instead of restoring its earlier value, so two of these must
  // not be nested: the inner one would lift the lock of the outer. _reihenfolge_anwenden and
  // _spalten_einpassen run under their caller's lock and take none themselves.
  explicit Sperre(bool& sperre) : _sperre(sperre) { _sperre = true; }
  ~Sperre() { _sperre = false; }
  Sperre(const Sperre&) = delete;
  Sperre& operator=(const Sperre&) = delete;

 private:
  bool& _sperre;
};

// ---- sort keys --------------------------------------------------------------------------------

// A field value as read for a key: nothing (missing or null), a text or a number.
using Feldwert = std::variant<std::monostate, QString, double>;

Feldwert aus_zahl(std::optional<double> wert) {
  if (!wert) return {};
  return *wert;
}

// The table of readers is built once, on the first call. A name it does not hold gives nothing, as
// does an empty optional, so under a number rule such a group goes behind those with a key.
Feldwert gruppenfeld(const Gruppe& g, const QString& name) {
  static const std::map<QString, std::function<Feldwert(const Gruppe&)>> felder{
      {u"eigene_nummer"_s, [](const Gruppe& x) { return Feldwert(x.eigene_nummer); }},
      {u"bezeichnung"_s, [](const Gruppe& x) { return Feldwert(x.bezeichnung); }},
      {u"bereich"_s, [](const Gruppe& x) { return Feldwert(x.bereich); }},
      {u"gebinde"_s, [](const Gruppe& x) { return Feldwert(x.gebinde); }},
      {u"notiz"_s, [](const Gruppe& x) { return Feldwert(x.notiz); }},
      {u"shopnummer"_s, [](const Gruppe& x) { return Feldwert(x.shopnummer); }},
      {u"bester_shop"_s, [](const Gruppe& x) { return Feldwert(x.bester_shop); }},
      {u"bester_preis"_s, [](const Gruppe& x) { return aus_zahl(x.bester_preis); }},
      {u"hoechster_preis"_s, [](const Gruppe& x) { return aus_zahl(x.hoechster_preis); }},
      {u"bester_netto"_s, [](const Gruppe& x) { return aus_zahl(x.bester_netto); }},
      {u"hoechster_netto"_s, [](const Gruppe& x) { return aus_zahl(x.hoechster_netto); }},
      {u"spanne"_s, [](const Gruppe& x) { return aus_zahl(x.spanne); }},
      {u"eigener_preis"_s, [](const Gruppe& x) { return aus_zahl(x.eigener_preis); }},
      {u"position"_s,
       [](const Gruppe& x) { return x.position ? Feldwert(static_cast<double>(*x.position)) : Feldwert(); }},
      {u"mit_preis"_s, [](const Gruppe& x) { return Feldwert(static_cast<double>(x.mit_preis)); }},
  };
  const auto feld = felder.find(name);
  return feld == felder.end() ? Feldwert() : feld->second(g);
}

// A column the row does not have reads like null. Whole numbers travel as text because a double
// holds them exactly only up to 2^53; for a number rule als_zahl turns the text back into a
// number.
Feldwert zeilenfeld(const Zeile& zeile, const QString& name) {
  if (!zeile.hat(name)) return {};
  const Wert& wert = zeile.wert(name);
  switch (wert.art()) {
    case Wert::Art::null:
      return {};
    case Wert::Art::ganz:
      return wert.text();  // whole numbers keep their exact digits
    case Wert::Art::zahl:
      return aus_zahl(wert.zahl());
    default:
      return wert.text();
  }
}

QString als_text(const Feldwert& wert) {
  if (const QString* text = std::get_if<QString>(&wert)) return *text;
  if (const double* zahl = std::get_if<double>(&wert)) return Wert(*zahl).text();
  return {};
}

// An infinite or NaN number counts as missing. NaN compares false with everything, which would
// break the ordering that the sort relies on.
std::optional<double> als_zahl(const Feldwert& wert) {
  if (const double* zahl = std::get_if<double>(&wert)) return std::isfinite(*zahl) ? std::optional(*zahl) : std::nullopt;
  if (const QString* text = std::get_if<QString>(&wert)) return Listenspalten::_sortzahl(*text);
  return std::nullopt;
}

// Makes the sort key of one entry; `lesen` returns the value of a named field, so groups and
// source rows share these rules. Rank 0 carries a number, rank 1 a text, and no key at all means
// the entry goes to the end in either direction. The number and text rules take the first field
// and need the list to hold at least one.
template <typename Lesen>
std::optional<Listenspalten::Sortschluessel> schluessel(const Listenspalten::Sortregel& regel, Lesen&& lesen) {
  using Art = Listenspalten::Sortregel::Art;
  switch (regel.art) {
    case Art::nummer: {
      // This rule gives a key in every case: what does not read as a number is compared as
      // lower-case text behind the numbers. "9" thus comes before "10", and "A12" follows both as
      // "a12". An empty own number that reads as no number gets an empty text as its key instead
      // of going to the end.
      const QString text = texte::trimmen(als_text(lesen(regel.felder.front())));
      if (const std::optional<double> zahl = Listenspalten::_sortzahl(text)) return Listenspalten::Sortschluessel{0, *zahl, {}};
      return Listenspalten::Sortschluessel{1, 0.0, texte::klein(text)};
    }
    case Art::text: {
      const QString text = texte::klein(als_text(lesen(regel.felder.front())));
      if (text.isEmpty()) return std::nullopt;
      return Listenspalten::Sortschluessel{1, 0.0, text};
    }
    case Art::zahl:
      // The fields are tried in order and the first that yields a number decides; a 0 is a number
      // too and ends the search.
      for (const QString& feld : regel.felder)
        if (const std::optional<double> zahl = als_zahl(lesen(feld))) return Listenspalten::Sortschluessel{0, *zahl, {}};
      return std::nullopt;
  }
  return std::nullopt;
}

// Stable sort of the entries with a key (descending keeps ties in their order too); the
// entries without one follow in their previous order.
std::vector<std::size_t> reihenfolge_nach(const std::vector<std::optional<Listenspalten::Sortschluessel>>& schluessel,
                                          bool ab) {
  // Returns places in the input, in their new order. For the keys 3, none, 1, 3 the ascending
  // result is 2, 0, 3, 1 and the descending one 0, 3, 2, 1: the entry without a key is last both
  // times.
  std::vector<std::size_t> mit, ohne;
  for (std::size_t i = 0; i < schluessel.size(); ++i) (schluessel[i] ? mit : ohne).push_back(i);
  // For descending order the operands are swapped. Reversing an ascending result instead would
  // turn equal entries round and bring those without a key to the front.
  std::stable_sort(mit.begin(), mit.end(), [&](std::size_t a, std::size_t b) {
    return ab ? *schluessel[b] < *schluessel[a] : *schluessel[a] < *schluessel[b];
  });
  mit.insert(mit.end(), ohne.begin(), ohne.end());
  return mit;
}

}  // namespace

// ---- the record -------------------------------------------------------------------------------

std::optional<int> Listenspalten::Spaltenzustand::breite(const QString& titel) const {
  for (const auto& [name, wert] : breiten)
    if (name == titel) return wert;
  return std::nullopt;
}

// Only the addresses of the store and the table are kept, so both must outlive this object.
// `ansicht` is called whenever the view matters and must therefore be set.
Listenspalten::Listenspalten(Datenbank& db, ZoomTabelle& tabelle, std::function<QString()> ansicht)
    : _db(&db), _tabelle(&tabelle), _ansicht(std::move(ansicht)) {}

// The view is asked afresh on each call, and it selects both the columns and the record. It must
// not change between reading a state and saving it, or the state of one view would land in the
// record of the other.
bool Listenspalten::_gruppenansicht() const { return _ansicht() == u"gruppe"_s; }

const QStringList& Listenspalten::_aktuelle_spalten() const {
  return _gruppenansicht() ? liste::GRUPPEN_SPALTEN() : liste::SPALTEN();
}

namespace {

const einstellungstabelle::Textwert& spalten_eintrag(bool gruppe) {
  return gruppe ? einstellungstabelle::spalten_gruppe : einstellungstabelle::spalten_einzeln;
}

}  // namespace

QString Listenspalten::_spalten_schluessel() const { return spalten_eintrag(_gruppenansicht()).schluessel(); }

// Reading can also write: a first use stores the default record, and an upgraded one is stored at
// once so that its steps do not run again. Callers that change something read the whole state
// here, change their part and hand it to _spalten_zustand_sichern.
Listenspalten::Spaltenzustand Listenspalten::_spalten_zustand() {
  const bool gruppe = _gruppenansicht();
  const einstellungstabelle::Textwert& eintrag = spalten_eintrag(gruppe);
  const QString text = _db->einstellung(eintrag);
  if (text.isEmpty()) {
    // The state returned has no order and no widths, so the set-up leaves the columns in table
    // order and sizes them by their contents.
    Spaltenzustand neu;
    neu.aufbau_version = AUFBAU_VERSION;
    neu.versteckt = gruppe ? liste::LEISE_GRUPPEN_SPALTEN() : liste::LEISE_SPALTEN();
    json daten = json::object();
    daten["aufbau_version"] = AUFBAU_VERSION;
    daten["versteckt"] = liste_aus(neu.versteckt);
    _db->einstellung_setzen(eintrag, jsontext::kompakt(daten));
    return neu;
  }
  // Text that does not parse, or is no object, is taken as an empty record. Its version is then 0,
  // all steps run, and the result replaces the stored text.
  std::optional<json> gelesen = jsontext::lesen(text);
  json daten = gelesen && gelesen->is_object() ? std::move(*gelesen) : json::object();
  const bool aufgewertet = aufwerten(daten, gruppe);
  // Missing or malformed parts are filled in before the write below, but this repair alone does
  // not cause one.
  if (!daten.contains("breiten") || !daten["breiten"].is_object()) daten["breiten"] = json::object();
  if (!daten.contains("versteckt") || !daten["versteckt"].is_array()) daten["versteckt"] = json::array();
  if (aufgewertet) _db->einstellung_setzen(eintrag, jsontext::kompakt(daten));
  return zustand_aus(daten);
}

void Listenspalten::_spalten_zustand_sichern(const Spaltenzustand& daten) {
  _db->einstellung_setzen(spalten_eintrag(_gruppenansicht()), jsontext::mit_abstand(json_aus(daten)));
}

// ---- header signals ---------------------------------------------------------------------------

void Listenspalten::_reihenfolge_geaendert() {
  // The lock is held while the program itself moves sections; without this test those moves would
  // be stored as if the user had made them.
  if (_spalten_sperre) return;
  QHeaderView* kopf = _tabelle->horizontalHeader();
  const QStringList& spalten = _aktuelle_spalten();
  // While the table has another number of columns than the view's list, header positions and
  // titles do not belong together. Going on could store wrong titles or reach beyond the list.
  if (kopf->count() != spalten.size()) return;
  // The check column always stays first, also when a drag put another column before it.
  if (kopf->visualIndex(liste::SPALTE_HAKEN) != 0) {
    // moveSection sends the move signal again. The lock makes that inner call return at once, and
    // it ends with this block, before the order is read.
    const Sperre sperre(_spalten_sperre);
    kopf->moveSection(kopf->visualIndex(liste::SPALTE_HAKEN), 0);
  }
  QStringList reihenfolge;
  // Walks the header from left to right and notes the title at each place; hidden columns count as
  // well, so they keep their place for when they are shown again.
  for (int sichtbar = 0; sichtbar < kopf->count(); ++sichtbar) reihenfolge << spalten.at(kopf->logicalIndex(sichtbar));
  Spaltenzustand zustand = _spalten_zustand();
  zustand.reihenfolge = reihenfolge;
  _spalten_zustand_sichern(zustand);
}

// Must run under the set-up lock, since each moveSection sends the signal that would otherwise
// save an order. Without a stored order the header stays as it is.
void Listenspalten::_reihenfolge_anwenden(const QStringList& spalten) {
  const Spaltenzustand zustand = _spalten_zustand();
  if (!zustand.reihenfolge || zustand.reihenfolge->isEmpty()) return;
  QHeaderView* kopf = _tabelle->horizontalHeader();
  const int anzahl = std::min(static_cast<int>(spalten.size()), kopf->count());
  std::vector<int> ziel;
  std::vector<bool> gesetzt(static_cast<std::size_t>(anzahl), false);
  // Unknown titles and repetitions are skipped, and columns the record does not name follow in
  // table order. With the columns check, A, B, C and the stored order C, A, X this gives C, A,
  // check, B; the partition below then makes it check, C, A, B.
  for (const QString& titel : *zustand.reihenfolge) {
    const int logisch = static_cast<int>(spalten.indexOf(titel));
    if (logisch < 0 || logisch >= anzahl || gesetzt[static_cast<std::size_t>(logisch)]) continue;
    gesetzt[static_cast<std::size_t>(logisch)] = true;
    ziel.push_back(logisch);
  }
  for (int logisch = 0; logisch < anzahl; ++logisch)
    if (!gesetzt[static_cast<std::size_t>(logisch)]) ziel.push_back(logisch);
  std::stable_partition(ziel.begin(), ziel.end(), [](int logisch) { return logisch == liste::SPALTE_HAKEN; });
  // Works from left to right, so the places before `platz` are already right and a move only
  // shifts later ones. The present place is asked anew each time because the moves before have
  // changed it.
  for (int platz = 0; platz < static_cast<int>(ziel.size()); ++platz) {
    const int jetzt = kopf->visualIndex(ziel[static_cast<std::size_t>(platz)]);
    if (jetzt != platz) kopf->moveSection(jetzt, platz);
  }
}

void Listenspalten::_breiten_sichern() {
  if (_spalten_sperre) return;
  const QStringList& spalten = _aktuelle_spalten();
  if (_tabelle->columnCount() != spalten.size()) return;
  // Only what the user dragged is stored: a width that followed the window (the stretching
  // name column) would end the stretching for good.
  if (auto* kopf = qobject_cast<AuswahlKopf*>(_tabelle->horizontalHeader())) {
    if (!kopf->von_hand_veraendert()) return;
    // Forgotten before saving, so a later call without a new drag stores nothing.
    kopf->von_hand_vergessen();
  }
  Spaltenzustand zustand = _spalten_zustand();
  // One drag stores the widths of all visible columns, not just of the one that was dragged. From
  // then on the record has widths, so the set-up picks no stretching column and the fitting no
  // longer shrinks any.
  for (int spalte = 0; spalte < _tabelle->columnCount(); ++spalte) {
    // Qt reports width 0 for a hidden column; skipping it keeps the width stored while it was
    // visible.
    if (_tabelle->isColumnHidden(spalte)) continue;
    const int breite = _tabelle->columnWidth(spalte);
    if (breite <= 0) continue;
    const QString& titel = spalten.at(spalte);
    const auto platz = std::find_if(zustand.breiten.begin(), zustand.breiten.end(),
                                    [&titel](const auto& eintrag) { return eintrag.first == titel; });
    if (platz == zustand.breiten.end())
      zustand.breiten.emplace_back(titel, breite);
    else
      platz->second = breite;
  }
  _spalten_zustand_sichern(zustand);
  // The widths are the user's now; a later window size changes none of them.
  _tabelle->dehnspalte_setzen(-1);
}

// ---- set-up and fitting -------------------------------------------------------------------------

std::set<QString> Listenspalten::_spalten_einrichten(const QStringList& spalten, std::optional<int> dehnbar) {
  // Needs the table to have its columns and rows already, because widths are measured from them.
  // Returns the hidden titles, which _nachpassen takes again later. The state is read once, so
  // every step below works on the same record.
  const Spaltenzustand zustand = _spalten_zustand();
  const std::set<QString> versteckt(zustand.versteckt.begin(), zustand.versteckt.end());
  {
    // Setting widths and moving sections makes the header send its signals; under the lock both
    // saving methods return at once.
    const Sperre sperre(_spalten_sperre);
    QHeaderView* kopf = _tabelle->horizontalHeader();
    const int anzahl = std::min(static_cast<int>(spalten.size()), _tabelle->columnCount());
    // The previous stretching ends first: a section in Stretch mode is sized by the header itself,
    // so a width set on it would not hold. The next line also frees the check column, which the
    // loop fixes again.
    _tabelle->dehnspalte_setzen(-1);
    kopf->setSectionResizeMode(QHeaderView::Interactive);
    kopf->setStretchLastSection(false);

    // Only a column that shows and has no stored width is sized to its contents: measuring
    // the others costs as much and is overwritten or never seen (showing a column rebuilds
    // the list, which sizes it then). Its width is the one sizing all columns would give.
    const std::map<QString, QString>& tipps = liste::SPALTEN_ERKLAERT();
    for (int spalte = 0; spalte < anzahl; ++spalte) {
      const QString& titel = spalten.at(spalte);
      const bool verborgen = versteckt.count(titel) > 0;
      _tabelle->setColumnHidden(spalte, verborgen);
      if (const auto tipp = tipps.find(titel); tipp != tipps.end())
        if (QTableWidgetItem* kopfeintrag = _tabelle->horizontalHeaderItem(spalte)) kopfeintrag->setToolTip(tipp->second);
      if (spalte == liste::SPALTE_HAKEN) {
        _tabelle->setColumnWidth(spalte, HAKEN_BREITE);
        kopf->setSectionResizeMode(spalte, QHeaderView::Fixed);
      } else if (const std::optional<int> breite = zustand.breite(titel)) {
        _tabelle->setColumnWidth(spalte, *breite);
      } else if (!verborgen) {
        _tabelle->setColumnWidth(spalte, _inhaltsbreite(spalte, titel));
      }
    }

    // A column stretches only while no width at all is stored. If the wanted one is hidden, the
    // first visible column other than the check column takes over; if there is none, the wanted
    // one stays the target.
    if (dehnbar && *dehnbar >= 0 && *dehnbar < anzahl && zustand.breiten.empty()) {
      int ziel = *dehnbar;
      if (versteckt.count(spalten.at(ziel))) {
        for (int spalte = 0; spalte < anzahl; ++spalte)
          if (spalte != liste::SPALTE_HAKEN && !versteckt.count(spalten.at(spalte))) {
            ziel = spalte;
            break;
          }
      }
      _tabelle->dehnspalte_setzen(ziel, _untergrenzen(spalten).at(ziel));
    }

    _reihenfolge_anwenden(spalten);
    _spalten_einpassen(spalten, versteckt, !zustand.breiten.empty());
  }
  return versteckt;
}

// Sizes the column in the table as a side effect; the caller then sets the returned width.
// Measured widths are remembered by title for as long as the store state, the view, the zoom and
// the font stay the same.
int Listenspalten::_inhaltsbreite(int spalte, const QString& titel) {
  const Inhaltsmarke marke{_db->con.stand(), _spalten_schluessel(), _tabelle->zoom(), _tabelle->font().key()};
  if (_inhaltsmarke != marke) {
    _inhaltsbreiten.clear();
    _inhaltsmarke = marke;
  }
  // The header measures at most this many rows. Zero and negative values are treated here as all
  // rows.
  const int genau = _tabelle->horizontalHeader()->resizeContentsPrecision();
  const int zeilen = genau > 0 ? std::min(_tabelle->rowCount(), genau) : _tabelle->rowCount();
  // A remembered width holds only if it was measured on at least as many rows as now. After a
  // measurement on 40 rows, a list of 900 is measured again; going back to 40 reuses the width
  // from 900, so filtering does not make the columns jump.
  if (const auto gemerkt = _inhaltsbreiten.find(titel);
      gemerkt != _inhaltsbreiten.end() && gemerkt->second.second >= zeilen)
    return gemerkt->second.first;
  _tabelle->resizeColumnToContents(spalte);
  // 12 pixels of room are added, then the width is held between 70 and 420: contents of 50 give 62
  // and thus 70, contents of 500 give 512 and thus 420.
  const int breite = std::clamp(_tabelle->columnWidth(spalte) + 12, 70, 420);
  _inhaltsbreiten[titel] = {breite, zeilen};
  return breite;
}

void Listenspalten::_nachpassen(const QStringList& spalten, const std::set<QString>& versteckt) {
  if (_tabelle->columnCount() != spalten.size()) return;
  const bool nutzerbreiten = !_spalten_zustand().breiten.empty();
  const Sperre sperre(_spalten_sperre);
  _spalten_einpassen(spalten, versteckt, nutzerbreiten);
  // Laid out, a stretching column has what the others leave, which may be a sliver: below its
  // minimum it stops stretching and keeps the minimum, and the list scrolls instead. The table
  // lets it stretch again when a wider window leaves room.
  _tabelle->dehnung_pruefen();
}

// Gives the minimum width for each column, hidden ones included, by column number. It is the
// larger of the rule's base width and the header's size hint plus 4: a price column with a hint of
// 100 gets 104, with a hint of 80 it stays at 92.
std::map<int, int> Listenspalten::_untergrenzen(const QStringList& spalten) const {
  // Title → width rule, of both views (a title both show has the same rule).
  static const std::map<QString, spaltentabelle::Breite> regeln = [] {
    // Built once, on the first call, with the titles as translated then, so the language has to be
    // set before. Empty titles are left out; the check column is recognised below by its number
    // instead.
    std::map<QString, spaltentabelle::Breite> ergebnis;
    for (const spaltentabelle::Spalte& spalte : spaltentabelle::FLACH)
      if (!spalte.titel.empty()) ergebnis.emplace(t(text_aus(spalte.titel)), spalte.breite);
    for (const spaltentabelle::Spalte& spalte : spaltentabelle::GRUPPE)
      if (!spalte.titel.empty()) ergebnis.emplace(t(text_aus(spalte.titel)), spalte.breite);
    return ergebnis;
  }();
  QHeaderView* kopf = _tabelle->horizontalHeader();
  std::map<int, int> grenzen;
  const int anzahl = std::min(static_cast<int>(spalten.size()), _tabelle->columnCount());
  for (int spalte = 0; spalte < anzahl; ++spalte) {
    const QString& titel = spalten.at(spalte);
    const auto regel = regeln.find(titel);
    const spaltentabelle::Breite art = spalte == liste::SPALTE_HAKEN ? spaltentabelle::Breite::haken
                                       : regel == regeln.end()       ? spaltentabelle::Breite::sonst
                                                                     : regel->second;
    const int basis = art == spaltentabelle::Breite::haken  ? HAKEN_BREITE
                      : art == spaltentabelle::Breite::name ? 150
                      : art == spaltentabelle::Breite::preis ? 92
                                                             : 64;
    const int hinweis = kopf->sectionSizeHint(spalte);
    grenzen[spalte] = std::max(basis, hinweis < 0 ? 0 : hinweis + 4);
  }
  return grenzen;
}

void Listenspalten::_spalten_einpassen(const QStringList& spalten, const std::set<QString>& versteckt,
                                      bool nutzerbreiten) {
  // A view this narrow is usually not laid out yet; fitting to it would squeeze every column to
  // its minimum.
  if (_tabelle->viewport()->width() < 200) return;
  QHeaderView* kopf = _tabelle->horizontalHeader();
  const std::map<int, int> grenzen = _untergrenzen(spalten);
  std::vector<int> sichtbar;
  for (const auto& [spalte, grenze] : grenzen)
    if (!versteckt.count(spalten.at(spalte))) sichtbar.push_back(spalte);
  if (std::find(sichtbar.begin(), sichtbar.end(), liste::SPALTE_HAKEN) != sichtbar.end())
    _tabelle->setColumnWidth(liste::SPALTE_HAKEN, grenzen.at(liste::SPALTE_HAKEN));

  // Stays 0 when the user has widths of their own, which skips the shrinking loop; only the
  // minimums at the end still apply.
  int ueberschuss = 0;
  if (!nutzerbreiten) {
    for (int spalte : sichtbar) ueberschuss += _tabelle->columnWidth(spalte);
    ueberschuss -= _tabelle->viewport()->width();
  }
  // Takes the overhang from the widest column that is still above its minimum, again and again.
  // With 360, 240 and 100 in a view of 600 the overhang is 100: the first column loses 60, then as
  // the widest at 300 the remaining 40, and ends at 260. When all are at their minimum the loop
  // breaks and the table stays wider than the view.
  while (ueberschuss > 0) {
    int breiteste = -1, breite = 0;
    for (int spalte : sichtbar) {
      const int jetzt = _tabelle->columnWidth(spalte);
      if (jetzt > grenzen.at(spalte) && jetzt > breite) {
        breiteste = spalte;
        breite = jetzt;
      }
    }
    if (breiteste < 0) break;
    // One cut is a sixth of the width but no more than the overhang, with at least 8 pixels so
    // that narrow columns get there too; the minimum limits it last. An overhang of 3 can thus
    // leave 5 pixels free. Each pass takes at least one pixel, so the loop ends.
    const int neu = std::max(grenzen.at(breiteste), breite - std::max(8, std::min(ueberschuss, breite / 6)));
    _tabelle->setColumnWidth(breiteste, neu);
    ueberschuss -= breite - neu;
  }
  // A stretching column is passed over because the header sets its width; _nachpassen has it
  // checked through dehnung_pruefen.
  for (int spalte : sichtbar)
    if (kopf->sectionResizeMode(spalte) != QHeaderView::Stretch && _tabelle->columnWidth(spalte) < grenzen.at(spalte))
      _tabelle->setColumnWidth(spalte, grenzen.at(spalte));
}

// ---- header menu and column commands ------------------------------------------------------------

std::unique_ptr<QMenu> Listenspalten::_spaltenmenue_bauen(const QPoint& punkt, QWidget* eltern,
                                                          const Menuebefehle& befehle) const {
  // The menu has both a Qt parent and the returned pointer as owners, so the pointer must go
  // before the parent does. The connections copy the commands and use the menu as their context,
  // so `befehle` itself may be gone when an entry is chosen.
  auto menue = std::make_unique<QMenu>(eltern);
  QHeaderView* kopf = _tabelle->horizontalHeader();
  const QStringList& spalten = _aktuelle_spalten();
  // Gives −1 beside the last section. There, and over a column without a title, the sorting
  // entries are left out and the menu starts with the columns.
  const int logisch = kopf->logicalIndexAt(punkt);
  if (logisch >= 0 && logisch < spalten.size() && !spalten.at(logisch).isEmpty()) {
    const QString name = spalten.at(logisch);
    menue->addAction(t(u"Sortieren nach „{spalte}“"_s).replace(u"{spalte}"_s, name))->setEnabled(false);
    QObject::connect(menue->addAction(t(u"Aufsteigend  ▲"_s)), &QAction::triggered, menue.get(),
                     [tun = befehle.sortieren, name] { tun(name, false); });
    QObject::connect(menue->addAction(t(u"Absteigend  ▼"_s)), &QAction::triggered, menue.get(),
                     [tun = befehle.sortieren, name] { tun(name, true); });
    if (_sortierung)
      QObject::connect(menue->addAction(t(u"Sortierung aufheben"_s)), &QAction::triggered, menue.get(),
                       [tun = befehle.sortierung_aufheben] { tun(); });
    menue->addSeparator();
  }
  menue->addAction(t(u"Angezeigte Spalten"_s))->setEnabled(false);
  menue->addSeparator();
  const int anzahl = std::min(static_cast<int>(spalten.size()), _tabelle->columnCount());
  int gezeigt = 0;
  for (int spalte = 0; spalte < anzahl; ++spalte)
    if (!_tabelle->isColumnHidden(spalte)) ++gezeigt;
  for (int spalte = 0; spalte < anzahl; ++spalte) {
    const QString name = spalten.at(spalte);
    QAction* eintrag = menue->addAction(name);
    eintrag->setCheckable(true);
    const bool sichtbar = !_tabelle->isColumnHidden(spalte);
    eintrag->setChecked(sichtbar);
    // The last column still showing cannot be switched off, so the table keeps at least one. The
    // check column counts as showing too.
    if (sichtbar && gezeigt <= 1) eintrag->setEnabled(false);
    // triggered carries the state after the click, which is the wanted visibility. Setting the
    // check mark from code does not send it.
    QObject::connect(eintrag, &QAction::triggered, menue.get(),
                     [tun = befehle.sichtbar_setzen, name](bool an) { tun(name, an); });
  }
  menue->addSeparator();
  QObject::connect(menue->addAction(t(u"Alle Spalten einblenden"_s)), &QAction::triggered, menue.get(),
                   [tun = befehle.alle_zeigen] { tun(); });
  QObject::connect(menue->addAction(t(u"Breiten auf Inhalt zurücksetzen"_s)), &QAction::triggered, menue.get(),
                   [tun = befehle.breiten_zuruecksetzen] { tun(); });
  return menue;
}

// Changes only the record; the table follows at the next _spalten_einrichten. Removing every
// occurrence before appending keeps the title from standing in the list twice.
QString Listenspalten::_spalte_sichtbar_setzen(const QString& name, bool sichtbar) {
  Spaltenzustand zustand = _spalten_zustand();
  zustand.versteckt.removeAll(name);
  if (!sichtbar) zustand.versteckt << name;
  _spalten_zustand_sichern(zustand);
  return (sichtbar ? t(u"Spalte „{name}“ eingeblendet."_s)
                   : t(u"Spalte „{name}“ ausgeblendet – Rechtsklick auf den Tabellenkopf holt sie zurück."_s))
      .replace(u"{name}"_s, name);
}

QString Listenspalten::_alle_spalten_zeigen() {
  Spaltenzustand zustand = _spalten_zustand();
  // The empty list is stored as such. The defaults do not come back, since they are set only when
  // there is no stored text at all.
  zustand.versteckt.clear();
  _spalten_zustand_sichern(zustand);
  return t(u"Alle Spalten eingeblendet."_s);
}

QString Listenspalten::_spaltenbreiten_zuruecksetzen() {
  Spaltenzustand zustand = _spalten_zustand();
  // Without any stored width the next set-up measures the contents again, may stretch a column and
  // may shrink columns to fit the window.
  zustand.breiten.clear();
  _spalten_zustand_sichern(zustand);
  return t(u"Spaltenbreiten wieder aus dem Inhalt berechnet."_s);
}

// ---- sorting ------------------------------------------------------------------------------------

bool Listenspalten::Sortschluessel::operator<(const Sortschluessel& andere) const {
  // Numbers come before texts in ascending order and after them in descending order. Within a rank
  // only the member that belongs to it is compared.
  if (rang != andere.rang) return rang < andere.rang;
  return rang == 0 ? zahl < andere.zahl : text < andere.text;
}

// Only notes the wish; _gruppenfolge and _datenfolge apply it when the list is next ordered. It is
// kept by title, so in a view without a rule for that title the store order shows.
QString Listenspalten::_sortieren_setzen(const QString& name, bool ab) {
  _sortierung = Sortierung{name, ab};
  return t(u"Sortiert nach „{spalte}“ ({richtung})."_s)
      .replace(u"{spalte}"_s, name)
      .replace(u"{richtung}"_s, ab ? t(u"absteigend"_s) : t(u"aufsteigend"_s));
}

QString Listenspalten::_sortierung_aufheben() {
  _sortierung.reset();
  return t(u"Sortierung aufgehoben."_s);
}

std::optional<double> Listenspalten::_sortzahl(const QString& wert) {
  QString text = texte::trimmen(wert);
  // A decimal comma becomes a point: "12,5" is read as "12.5". Points already there stay, so
  // "1.234,50" reaches the reader as "1.234.50".
  text.replace(u',', u'.');
  return zahltext::lesen(text);
}

// Looks the title up in rules gathered once from both column tables, with the titles as translated
// at that time. The flat view's table is read first, so its rule counts for a title both have.
// Columns marked as not sortable have no rule, and the callers then keep the given order.
std::optional<Listenspalten::Sortregel> Listenspalten::_sortschluessel(const QString& name) {
  static const std::vector<std::pair<QString, Sortregel>> regeln = [] {
    std::vector<std::pair<QString, Sortregel>> ergebnis;
    const auto aufnehmen = [&ergebnis](const auto& tabelle) {
      for (const spaltentabelle::Spalte& spalte : tabelle) {
        if (spalte.sortart == spaltentabelle::Sortart::keine) continue;
        const QString titel = t(text_aus(spalte.titel));
        if (std::any_of(ergebnis.begin(), ergebnis.end(), [&titel](const auto& regel) { return regel.first == titel; }))
          continue;  // a title both views show sorts alike
        Sortregel regel;
        regel.art = spalte.sortart == spaltentabelle::Sortart::nummer ? Sortregel::Art::nummer
                    : spalte.sortart == spaltentabelle::Sortart::zahl ? Sortregel::Art::zahl
                                                                      : Sortregel::Art::text;
        for (const std::u16string_view feld : spalte.sortfelder)
          if (!feld.empty()) regel.felder << text_aus(feld);
        ergebnis.emplace_back(titel, regel);
      }
    };
    aufnehmen(spaltentabelle::FLACH);
    aufnehmen(spaltentabelle::GRUPPE);
    return ergebnis;
  }();
  for (const auto& [titel, regel] : regeln)
    if (titel == name) return regel;
  return std::nullopt;
}

std::vector<Gruppe> Listenspalten::_liste_sortieren(std::vector<Gruppe> eintraege) const {
  std::vector<const Gruppe*> zeiger;
  zeiger.reserve(eintraege.size());
  for (const Gruppe& gruppe : eintraege) zeiger.push_back(&gruppe);
  const std::vector<std::size_t> folge = _gruppenfolge(zeiger);
  std::vector<Gruppe> sortiert;
  sortiert.reserve(eintraege.size());
  // Each place occurs exactly once in `folge`, so no group is moved from twice. The pointers above
  // are used only before this loop.
  for (std::size_t i : folge) sortiert.push_back(std::move(eintraege[i]));
  return sortiert;
}

// Returns for each new place the old place of the entry that goes there. Without a sorting,
// without a rule for its title or after an exception this is 0, 1, 2 and so on, the given order.
std::vector<std::size_t> Listenspalten::_gruppenfolge(const std::vector<const Gruppe*>& eintraege) const {
  std::vector<std::size_t> folge(eintraege.size());
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  if (!_sortierung) return folge;
  const std::optional<Sortregel> regel = _sortschluessel(_sortierung->name);
  if (!regel) return folge;
  try {
    std::vector<std::optional<Sortschluessel>> schluessel_liste;
    schluessel_liste.reserve(eintraege.size());
    for (const Gruppe* gruppe : eintraege)
      schluessel_liste.push_back(schluessel(*regel, [gruppe](const QString& feld) { return gruppenfeld(*gruppe, feld); }));
    return reihenfolge_nach(schluessel_liste, _sortierung->ab);
  } catch (const std::exception&) {
    return folge;  // sorting problems keep the store order
  }
}

std::vector<Zeile> Listenspalten::_daten_sortieren(std::vector<Zeile> daten) const {
  std::vector<const Zeile*> zeiger;
  zeiger.reserve(daten.size());
  for (const Zeile& zeile : daten) zeiger.push_back(&zeile);
  const std::vector<std::size_t> folge = _datenfolge(zeiger);
  std::vector<Zeile> sortiert;
  sortiert.reserve(daten.size());
  for (std::size_t i : folge) sortiert.push_back(std::move(daten[i]));
  return sortiert;
}

std::vector<std::size_t> Listenspalten::_datenfolge(const std::vector<const Zeile*>& daten) const {
  std::vector<std::size_t> folge(daten.size());
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  if (!_sortierung) return folge;
  const std::optional<Sortregel> regel = _sortschluessel(_sortierung->name);
  if (!regel) return folge;
  try {
    // The sources of one own number stay together; the group's key is its smallest.
    std::vector<std::vector<std::size_t>> gruppen;
    std::map<QString, std::size_t> gruppe_von;
    std::vector<std::optional<Sortschluessel>> schluessel_liste;
    for (std::size_t i = 0; i < daten.size(); ++i) {
      const Zeile& zeile = *daten[i];
      // Trimmed and lower-cased, so spellings that differ only in that share a group. Rows without
      // an own number all have the empty key and form one group together.
      const QString nummer = texte::klein(texte::trimmen(als_text(zeilenfeld(zeile, u"eigene_nummer"_s))));
      // A number seen for the first time gets the next free place. The two lists below grow
      // together, so that one place serves for the group's rows and for its key.
      auto [platz, neu] = gruppe_von.try_emplace(nummer, gruppen.size());
      if (neu) {
        gruppen.emplace_back();
        schluessel_liste.emplace_back();
      }
      gruppen[platz->second].push_back(i);
      const std::optional<Sortschluessel> eigener =
          schluessel(*regel, [&zeile](const QString& feld) { return zeilenfeld(zeile, feld); });
      std::optional<Sortschluessel>& bisher = schluessel_liste[platz->second];
      // The smallest key counts in descending order too, and a row without a key does not displace
      // one. With the rows A 5, B 3, A 1, B 4 the keys are 1 for A and 3 for B: ascending gives
      // the places 0, 2, 1, 3 and descending 1, 3, 0, 2. Within a group the rows keep their order.
      if (eigener && (!bisher || *eigener < *bisher)) bisher = eigener;
    }
    std::vector<std::size_t> sortiert;
    sortiert.reserve(daten.size());
    for (std::size_t gruppe : reihenfolge_nach(schluessel_liste, _sortierung->ab))
      for (std::size_t i : gruppen[gruppe]) sortiert.push_back(i);
    return sortiert;
  } catch (const std::exception&) {
    return folge;  // sorting problems keep the store order
  }
}

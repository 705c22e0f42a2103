// The template run where the known variants give no usable (checking) or no safe (discovery)
// result: free detection of the page's product fields, the repair of the best variant, ways
// learnt for the shop's variants, and new variants for page layouts seen on two articles.

#include "vorlagenlauf.h"

#include "anmeldepflicht.h"

#include "price_parse.h"
#include "sprache.h"
#include "texte.h"
#include "webjs_picker.h"

#include <QPointer>
#include <QWebEnginePage>
#include <algorithm>
#include <cmath>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using sprache::t;
using namespace vorlagenlauf;
using json = nlohmann::ordered_json;

namespace {

using Seitenfunde = std::map<QString, webjs::Stellenfund>;


// Builds the key under which _bestes and _treffer hold a field's reading: positions of variant and
// field, so field 0 of variant 2 is "2:0". Learning here appends variants and changes field ways
// but leaves positions alone, so the keys stay valid within an article.
QString schluessel(int variante, int feld) { return QString::number(variante) + u':' + QString::number(feld); }

// Gives an empty text for a missing key, a value that isn't a JSON string (a bare number too) or
// data that isn't an object, so callers need just the one emptiness test.
QString datentext(const json& daten, const char* key) {
  if (!daten.is_object()) return {};
  const auto it = daten.find(key);
  if (it == daten.end() || !it->is_string()) return {};
  return texte::trimmen(texte::aus_utf8(it->get<std::string>()));
}

// A find from structured data has a non-empty text and the way "@" + key. That form of way lets a
// field point at the data instead of at an element.
std::optional<Fund> datenfund(const json& daten, const QString& key) {
  if (key.isEmpty()) return std::nullopt;
  const QString text = datentext(daten, key.toUtf8().constData());
  if (text.isEmpty()) return std::nullopt;
  return Fund{u"@"_s + key, {}, text, u"daten"_s};
}

// Unlike datenfund, this can return a find with an empty text: the map was filtered by selector,
// not by text. Callers have to test the text or the amount themselves.
std::optional<Fund> seitenfund(const Seitenfunde& seite, const QString& art) {
  const auto it = seite.find(art);
  if (it == seite.end()) return std::nullopt;
  return Fund{it->second.selektor, it->second.varianten, it->second.text, u"seite"_s};
}

// The structured-data key of a number: in discovery and for layouts without price the first
// key that holds a value; in checking mode the one the field's name asks for.
QString nummernschluessel(const json& daten, const QString& feldname, bool nach_name) {
  if (!nach_name) {
    for (const char* key : {"sku", "gtin", "mpn"})
      if (!datentext(daten, key).isEmpty()) return QString::fromUtf8(key);
    return {};
  }
  // The first match decides: a name with "ean" or "gtin" asks for gtin, even if it also has
  // "hersteller". Other names get sku, or gtin when sku is empty. The chosen key may itself hold
  // nothing; fund_fuer then falls back to the page's entry.
  const QString n = texte::falten(feldname);
  if (n.contains(u"ean"_s) || n.contains(u"gtin"_s)) return u"gtin"_s;
  if (n.contains(u"hersteller"_s) || n.contains(u"mpn"_s)) return u"mpn"_s;
  return datentext(daten, "sku").isEmpty() ? u"gtin"_s : u"sku"_s;
}

// Kinds without a key here, such as "grundpreis", can be found on the page alone. Numbers are left
// out because nummernschluessel picks their key.
QString datenschluessel_der_art(const QString& art) {
  if (art == u"preis"_s) return u"price"_s;
  if (art == u"bezeichnung"_s) return u"name"_s;
  if (art == u"staffel"_s) return u"staffelpreis"_s;
  if (art == u"staffelmenge"_s) return u"staffelmenge"_s;
  if (art == u"verfuegbar"_s) return u"availability"_s;
  return {};
}

// The find of a kind: structured data first, then the page's entry.
std::optional<Fund> fund_fuer(const QString& art, const json& daten, const Seitenfunde& seite,
                              const QString& feldname = {}, bool nach_name = false) {
  // A field whose name gives no kind gets no find, so detection leaves it as it is.
  if (art.isEmpty()) return std::nullopt;
  const QString key = art == u"nummer"_s ? nummernschluessel(daten, feldname, nach_name) : datenschluessel_der_art(art);
  if (std::optional<Fund> fund = datenfund(daten, key)) return fund;
  return seitenfund(seite, art);
}

// Either sign is enough: the variant's stored art, or a field of the kind "staffel".
bool ist_staffelvariante(const Variante& variante) {
  return variante.art == u"staffel"_s || std::any_of(variante.felder.begin(), variante.felder.end(), [](const Feld& f) {
           return feldart(f) == u"staffel"_s;
         });
}

// The field's ways rebuilt from a find: the first becomes the main selector.
void wege_setzen(Feld& feld, const Fund& fund) {
  // ausweichwege puts the find's ways first and the field's old ones behind them, so a repair
  // keeps the former selectors as fallbacks. With no way at all the field stays unchanged.
  const QStringList wege = ausweichwege(feld, fund);
  if (wege.isEmpty()) return;
  feld.selektor = wege.front();
  feld.selektor_alt = wege.mid(1);
}

int nutzfeldzahl(const Feldsatz& felder) {
  return int(std::count_if(felder.begin(), felder.end(), [](const Feld& f) { return !db::ist_produktbild_feld(f); }));
}

}  // namespace

// ---- detection -------------------------------------------------------------------------------

void Vorlagenlauf::_automatisch_suchen() {
  // _auto_laeuft stays set until the script has answered, which keeps a second detection from
  // starting on the same page in the meantime.
  if (abgebrochen || _beendet || index >= int(artikel.size()) || _auto_laeuft || !seite) return;
  if (_zustand == Zustand::pause || _zustand == Zustand::ende) return;
  // _auto_versucht is still set on a retry, so an article that is searched four times counts as
  // one free search.
  if (!_auto_versucht) ++_freie_suchen;
  _auto_laeuft = true;
  _auto_versucht = true;
  _zustand = Zustand::erkennen;
  // A slot on this signal may abort or delete the run. The guarded pointer is tested first
  // afterwards, before any member is touched.
  const QPointer<Vorlagenlauf> selbst(this);
  emit fortschritt(index, int(artikel.size()),
                   (entdecken ? t(u"{nummer}: Seitenaufbau und Produktfelder werden automatisch erkannt …"_s)
                              : t(u"{nummer}: Vorlage abweichend – Preis wird automatisch gesucht …"_s))
                       .replace(u"{nummer}"_s, _aktuelle_nummer()));
  if (!selbst || abgebrochen || _beendet) return;
  _skript(_erkennen_skript, &Vorlagenlauf::_automatisch_gelesen);
}

void Vorlagenlauf::_automatisch_gelesen(const QString& rohdaten) {
  // Cleared before the checks, so that an answer which is then dropped doesn't leave detection
  // locked.
  _auto_laeuft = false;
  if (abgebrochen || _beendet || index >= int(artikel.size()) || _zustand != Zustand::erkennen) return;
  const webjs::Erkennungsergebnis ergebnis = webjs::Erkennungsergebnis::aus_json(rohdaten);
  Seitenfunde seite_je_art;
  // Finds without a selector are dropped because nothing could be stored as their way. If a kind
  // comes up twice, the later find replaces the earlier one.
  for (const webjs::Stellenfund& f : ergebnis.seite)
    if (f.gefunden && !texte::ist_leer(f.selektor)) seite_je_art.insert_or_assign(f.art, f);

  if (ergebnis.sperre) {
    // Every further page of the shop would fail the same way: the run stops here.
    const QString profil = Datenbank::profil_von(_aktuell());
    const QString& art = ergebnis.sperre->art;
    QString grund;
    if (art == u"anmeldung"_s)
      grund = t(u"Anmeldung abgelaufen oder erforderlich – Händler im Profil „{profil}“ öffnen und erneut anmelden"_s)
                  .replace(u"{profil}"_s, profil);
    else if (art == u"markt"_s)
      grund = t(u"Markt oder Filiale fehlt – Händler im Profil „{profil}“ öffnen und Auswahl bestätigen"_s)
                  .replace(u"{profil}"_s, profil);
    else if (art == u"zugriff"_s)
      grund = t(u"Zugriffsprüfung des Händlers erforderlich – Seite im Profil „{profil}“ einmal von Hand öffnen"_s)
                  .replace(u"{profil}"_s, profil);
    else
      grund = ergebnis.sperre->text.isEmpty() ? t(u"Händlerseite blockiert die Preisansicht"_s) : ergebnis.sperre->text;
    // One article behind a login says nothing about the others: it is noted and the run goes
    // on, unless the pages keep asking for a login.
    const bool weiter = art == u"anmeldung"_s && ++_anmeldung_in_folge < ANMELDUNG_IN_FOLGE;
    // The counter grows for a login alone, since the && skips it for other locks. With
    // ANMELDUNG_IN_FOLGE at 3, the first two logins in a row give 1 and 2 and the run goes on; the
    // third gives 3, sets the reason and stops the run.
    if (!weiter) blockiergrund = grund;
    if (art == u"anmeldung"_s) {
      // Set before _abschliessen is called, so the flag already stands while this article is being
      // closed.
      _anmeldewand = true;
      anmeldepflicht::setzen(db, Datenbank::_wert(_aktuell(), u"url"_s, QString()).text());
    }
    _abschliessen(QString(), grund, false, false, weiter);
    return;
  }

  // Checking mode works with this one answer; the repeated detection below belongs to discovery.
  if (!entdecken) {
    _reparieren(ergebnis, seite_je_art);
    return;
  }
  const QString datenpreis = datentext(ergebnis.daten, "price");
  // A price counts when an amount can be read from the structured data or from the page's entry.
  // Text alone, such as "price on request", isn't enough.
  const bool preis_gueltig =
      (!datenpreis.isEmpty() && price_parse::find_verified_price(datenpreis, u"@price"_s, true).betrag) ||
      zahl(seitenfund(seite_je_art, u"preis"_s));
  // A page may fill in its price late, so detection is repeated up to three times, after 1000,
  // 1450 and 1900 ms. A reported page state ends the waiting at once, because it already explains
  // the absent price. _zustand stays at erkennen, which the next answer needs to be accepted.
  if (!preis_gueltig && !ergebnis.zustand && _auto_runde < 3) {
    ++_auto_runde;
    _anstupsen(0.45, 80);
    _erkennungstakt.start(550 + 450 * _auto_runde);
    return;
  }
  _entdeckung_auswerten(ergebnis, seite_je_art);
}

// ---- discovery -------------------------------------------------------------------------------

void Vorlagenlauf::_entdeckung_auswerten(const webjs::Erkennungsergebnis& ergebnis, const Seitenfunde& seite_je_art) {
  const json& daten = ergebnis.daten;
  const std::optional<Fund> preis = fund_fuer(u"preis"_s, daten, seite_je_art);
  std::optional<Fund> titel = fund_fuer(u"bezeichnung"_s, daten, seite_je_art);
  std::optional<Fund> nummer = fund_fuer(u"nummer"_s, daten, seite_je_art);
  // _identitaetskonflikt takes a field, so the two finds are tested through bare fields that carry
  // the standard names.
  Feld titelfeld;
  titelfeld.name = u"Bezeichnung beim Händler"_s;
  Feld nummernfeld;
  nummernfeld.name = u"Artikelnummer des Händlers"_s;
  // False when the find is absent or contradicts what the source has stored. One of the two that
  // holds is enough to go on.
  const bool titel_da = titel && !_identitaetskonflikt(titelfeld, titel->text);
  const bool nummer_da = nummer && !_identitaetskonflikt(nummernfeld, nummer->text);

  // When the price-less assignment succeeds it has already closed the article, so the return must
  // follow directly; a second _abschliessen would close it twice.
  if (!preis || !zahl(preis)) {
    if (_layout_ohne_preis_zuordnen(ergebnis, seite_je_art)) return;
    _abschliessen(QString(), t(u"automatisch kein eindeutiger Produktpreis gefunden"_s));
    return;
  }
  // A price that neither title nor number ties to this article is not stored: the method leaves
  // before its first write.
  if (!titel_da && !nummer_da) {
    _abschliessen(QString(), t(u"Preis gefunden, aber weder Produktbezeichnung noch Artikelnummer sicher erkannt"_s));
    return;
  }

  struct Zeile_ {
    const char* art;
    const char* name;
    bool preis;
  };
  // The order of the rows becomes the field order on the source and in a newly learnt variant. The
  // flag marks the kinds that are kept only with a readable amount.
  static constexpr Zeile_ SATZ[] = {
      {"preis", "Preis", true},
      {"bezeichnung", "Bezeichnung beim Händler", false},
      {"nummer", "Artikelnummer des Händlers", false},
      {"staffel", "Staffelpreis", true},
      {"staffelmenge", "Staffelmenge", false},
      {"grundpreis", "Grundpreis", true},
      {"verfuegbar", "Verfügbarkeit", false},
  };
  std::vector<Fundfeld> satz;
  bool mit_staffel = false;
  for (const Zeile_& z : SATZ) {
    const QString art = QString::fromUtf8(z.art);
    const std::optional<Fund> fund = art == u"preis"_s         ? preis
                                     : art == u"bezeichnung"_s ? titel
                                     : art == u"nummer"_s      ? nummer
                                                               : fund_fuer(art, daten, seite_je_art);
    if (!fund) continue;
    if (z.preis && !zahl(fund)) continue;
    Feld feld;
    feld.name = QString::fromUtf8(z.name);
    feld.ist_preis = z.preis;
    // An empty field is passed, so the list holds just the find's own ways and nothing from the
    // source's earlier fields.
    const QStringList wege = ausweichwege(Feld{}, *fund);
    if (wege.isEmpty()) continue;
    feld.selektor = wege.front();
    feld.selektor_alt = wege.mid(1);
    if (art == u"staffel"_s) mit_staffel = true;
    satz.push_back(Fundfeld{std::move(feld), fund});
  }
  Feldsatz felder;
  for (const Fundfeld& f : satz) felder.push_back(f.feld);
  const qint64 id = _aktuelle_id();

  // Known variants are tried before learning; otherwise a layout that already has a variant would
  // be collected as a new one. The source gets the fields found on this page, while the variant
  // itself isn't changed.
  if (const std::optional<int> bekannt = _vorhandene_layoutvariante(satz)) {
    const QString name = varianten[std::size_t(*bekannt)].name;
    db.felder_ersetzen(id, felder, false);
    db.artikel_variante_merken(id, name, true, false);
    _abschliessen(name, t(u"Seitenlayout automatisch als „{name}“ erkannt"_s).replace(u"{name}"_s, name), true, true);
    return;
  }

  // The pair has three forms. An empty name means the layout still lacks its second article, a
  // name without a message means a variant created earlier in this run, and a name with a message
  // means it was created just now.
  const auto [name, meldung] = _neues_layout_lernen(mit_staffel ? u"staffel"_s : u"einzel"_s, satz);
  // Stored in all three cases, so even an article whose layout is only noted keeps the ways found
  // for it.
  db.felder_ersetzen(id, felder, false);
  if (!name.isEmpty()) {
    db.artikel_variante_merken(id, name, true, false);
    _abschliessen(name,
                  meldung.isEmpty() ? t(u"Seitenlayout automatisch als „{name}“ erkannt"_s).replace(u"{name}"_s, name)
                                    : meldung,
                  true, true, true, false, !meldung.isEmpty());
    return;
  }
  _abschliessen(QString(),
                t(u"neues Seitenmuster erkannt und vorgemerkt – wird nach einem zweiten passenden Artikel als Vorlage "
                  u"gespeichert"_s),
                false, true, true, false, false, true);
}

std::optional<int> Vorlagenlauf::_vorhandene_layoutvariante(const std::vector<Fundfeld>& felder) const {
  // One stable way per kind is compared. Finds without a usable way drop out, and without one for
  // the price no variant can match.
  std::map<QString, QString> gesucht;
  for (const Fundfeld& f : felder) {
    const QString art = feldart(f.feld);
    if (art.isEmpty() || !f.fund) continue;
    const QString weg = stabiler_weg(*f.fund);
    if (!weg.isEmpty()) gesucht[art] = weg;
  }
  if (!gesucht.count(u"preis"_s)) return std::nullopt;
  const bool staffel_gesucht = gesucht.count(u"staffel"_s) > 0;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Variante& variante = varianten[std::size_t(v)];
    const bool hat_staffel = std::any_of(variante.felder.begin(), variante.felder.end(),
                                         [](const Feld& f) { return feldart(f) == u"staffel"_s; });
    // Tier prices must be present on both sides or on neither, so a page with tiers isn't given a
    // plain variant, nor the other way round.
    if (hat_staffel != staffel_gesucht) continue;
    std::set<QString> passend;
    for (const Feld& feld : variante.felder) {
      const QString art = feldart(feld);
      const auto it = gesucht.find(art);
      if (it == gesucht.end()) continue;
      // The structured-data ways for price and tiers count as known to every variant with such a
      // field, even if it doesn't list them. A price found as "@price" therefore says little about
      // the layout; the title or number has to tell the variants apart, and their ways must be
      // listed in the field.
      QStringList wege{feld.selektor};
      wege << fallbacks(feld);
      if (art == u"preis"_s) wege << u"@price"_s;
      if (art == u"staffel"_s) wege << u"@staffelpreis"_s;
      if (art == u"staffelmenge"_s) wege << u"@staffelmenge"_s;
      if (wege.contains(it->second)) passend.insert(art);
    }
    // The first variant in list order that meets this wins; there is no scoring between several
    // matches.
    if (passend.count(u"preis"_s) && (passend.count(u"bezeichnung"_s) || passend.count(u"nummer"_s)) &&
        (!staffel_gesucht || passend.count(u"staffel"_s)))
      return v;
  }
  return std::nullopt;
}

std::pair<QString, QString> Vorlagenlauf::_neues_layout_lernen(const QString& art, const std::vector<Fundfeld>& beste) {
  // The signature is the set of (kind, stable way) pairs for price, title, number and tier price,
  // and two pages have the same layout when these sets are equal. Fields read exactly carry no
  // find and don't enter it, so a repaired set whose price was read exactly isn't learnt as a new
  // layout.
  Signatur signatur;
  for (const Fundfeld& f : beste) {
    if (!f.fund) continue;
    const QString k = feldart(f.feld);
    if (k != u"preis"_s && k != u"bezeichnung"_s && k != u"nummer"_s && k != u"staffel"_s) continue;
    const QString weg = stabiler_weg(*f.fund);
    if (!weg.isEmpty()) signatur.insert({k, weg});
  }
  const bool mit_preis = std::any_of(signatur.begin(), signatur.end(), [](const Wegpaar& p) { return p.first == u"preis"_s; });
  const bool mit_identitaet =
      std::any_of(signatur.begin(), signatur.end(), [](const Wegpaar& p) { return ist_identitaetsart(p.first); });
  if (!mit_preis || !mit_identitaet) return {};

  // The first sighting fixes art and origin; later ones add their article and refresh the fields.
  auto [it, neu] = _layoutbelege.try_emplace(signatur);
  Layoutsatz& satz = it->second;
  if (neu) {
    satz.art = art.isEmpty() ? u"unbekannt"_s : art;
    satz.herkunft = _aktuell();
  }
  const qint64 id = _aktuelle_id();
  // The set drops repeats and the list keeps the order, so an article seen twice counts once.
  if (satz.artikel.insert(id).second) satz.reihenfolge.push_back(id);
  satz.felder = beste;
  // Suppose articles 10, 12 and 15 share a signature. Article 10 gives one entry and an empty
  // pair, article 12 gives two and saves the variant, and article 15 gets the existing name
  // without a message.
  if (satz.artikel.size() < 2) return {};
  if (!satz.name.isEmpty()) return {satz.name, QString()};

  const QString name = _auto_vorlagenname();
  Feldsatz felder;
  for (const Fundfeld& f : satz.felder) felder.push_back(f.feld);
  db.variante_speichern(domain, name, felder, satz.art, satz.herkunft, false);
  // The variant is read back so that the run works with the form the store returns. If it isn't in
  // the list, an equivalent is built by hand, including the product image field.
  bool gefunden = false;
  for (const Variante& v : db.varianten(domain))
    if (v.name == name) {
      varianten.push_back(v);
      gefunden = true;
      break;
    }
  if (!gefunden) {
    Variante v;
    v.domain = domain;
    v.name = name;
    v.art = satz.art;
    v.felder = db::produktbild_ergaenzen(felder);
    varianten.push_back(v);
  }
  satz.name = name;
  // These ways belong to the new variant. _lernweg_bestaetigen skips them, so they aren't added to
  // the shop's other variants as well.
  _eigene_layoutwege.insert(signatur.begin(), signatur.end());
  _neue_vorlagen << name;

  for (const qint64 artikel_id : satz.reihenfolge) {
    db.artikel_variante_merken(artikel_id, name, true, false);
    // Results that were closed without a variant are only queued here, since the article's writes
    // aren't committed yet. Those that already carry a variant name aren't queued.
    for (std::size_t i = 0; i < ergebnisse.size(); ++i)
      if (ergebnisse[i].artikel_id == artikel_id && ergebnisse[i].variante.isEmpty())
        _korrekturen.push_back({i, name});
  }
  return {name, t(u"neues Seitenlayout an {n} Artikeln bestätigt und als „{name}“ gespeichert"_s)
                    .replace(u"{n}"_s, QString::number(satz.artikel.size()))
                    .replace(u"{name}"_s, name)};
}

// Takes the smallest free number in the run's list: with 1 and 3 in use the result is 2. A variant
// learnt a moment ago counts too, because it was appended to that list.
QString Vorlagenlauf::_auto_vorlagenname() const {
  for (int n = 1;; ++n) {
    const QString name = t(u"Automatisch erkannt {n}"_s).replace(u"{n}"_s, QString::number(n));
    if (std::none_of(varianten.begin(), varianten.end(), [&name](const Variante& v) { return v.name == name; }))
      return name;
  }
}

// ---- layouts without a price -------------------------------------------------------------------

bool Vorlagenlauf::_layout_ohne_preis_zuordnen(const webjs::Erkennungsergebnis& ergebnis,
                                               const Seitenfunde& seite_je_art) {
  struct Kandidat {
    int nummer = 0;
    Feldsatz felder;
    int identitaet = 0, form = 0, felderzahl = 0;
    bool automatisch = false;
  };
  std::vector<Kandidat> kandidaten;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Variante& variante = varianten[std::size_t(v)];
    Kandidat k;
    k.nummer = v;
    // A copy, so the ways changed below reach the source's fields but not the variant.
    k.felder = variante.felder;
    std::set<QString> arten;
    for (int f = 0; f < int(k.felder.size()); ++f) {
      Feld& feld = k.felder[std::size_t(f)];
      const QString art = feldart(feld);
      if (!ist_identitaetsart(art)) continue;
      // A text the reader already got with the variant's own ways counts first and leaves the
      // field alone; detection fills the gaps.
      const auto best = _bestes.find(schluessel(v, f));
      if (best != _bestes.end() && !texte::ist_leer(best->second)) {
        arten.insert(art);
        continue;
      }
      const std::optional<Fund> fund = fund_fuer(art, ergebnis.daten, seite_je_art);
      if (!fund || texte::ist_leer(fund->text)) continue;
      wege_setzen(feld, *fund);
      arten.insert(art);
      k.automatisch = true;
    }
    // Kinds are counted, not fields: two title fields give 1, a title and a number give 2.
    k.identitaet = int(arten.size());
    k.form = _form_score(variante);
    k.felderzahl = nutzfeldzahl(k.felder);
    // Without a price, a variant needs two identity kinds. If the page reports a state, such as an
    // article without product data, there may be nothing to read, and a strong overlap with the
    // source's stored fields is enough.
    if (k.identitaet >= 2 || (ergebnis.zustand && k.form >= 8)) kandidaten.push_back(std::move(k));
  }
  if (kandidaten.empty()) return false;
  std::stable_sort(kandidaten.begin(), kandidaten.end(), [](const Kandidat& a, const Kandidat& b) {
    // More identity wins, then the better overlap, then fewer fields: the negated count puts 5
    // fields (-5) ahead of 8 (-8). On a full tie the earlier variant stays in front.
    return std::make_tuple(a.identitaet, a.form, -a.felderzahl) > std::make_tuple(b.identitaet, b.form, -b.felderzahl);
  });
  const Kandidat& beste = kandidaten.front();
  const QString name = varianten[std::size_t(beste.nummer)].name;
  const qint64 id = _aktuelle_id();
  db.felder_ersetzen(id, beste.felder, false);
  db.artikel_variante_merken(id, name, true, false);
  const QString grund =
      ergebnis.zustand
          ? t(u"{zustand} – vorhandene Vorlage „{name}“ beibehalten; kein Preis gespeichert"_s)
                .replace(u"{zustand}"_s, ergebnis.zustand->text.isEmpty() ? t(u"Artikel derzeit ohne Produktdaten"_s)
                                                                          : ergebnis.zustand->text)
                .replace(u"{name}"_s, name)
          : t(u"Produktlayout über Bezeichnung und Artikelnummer erkannt; Vorlage „{name}“ zugeordnet, Preis aktuell "
              u"nicht vorhanden"_s)
                .replace(u"{name}"_s, name);
  // Closed as incomplete and with the missing price flagged. True tells the caller that the
  // article is done.
  _abschliessen(name, grund, false, beste.automatisch, true, true);
  return true;
}

// ---- repair in checking mode -------------------------------------------------------------------

void Vorlagenlauf::_reparieren(const webjs::Erkennungsergebnis& ergebnis, const Seitenfunde& seite_je_art) {
  const json& daten = ergebnis.daten;
  // The structured data must hold both the tier price and its quantity; on the page a tier price
  // with a readable amount is enough.
  const bool staffel_gesehen =
      (!datentext(daten, "staffelpreis").isEmpty() && !datentext(daten, "staffelmenge").isEmpty()) ||
      zahl(seitenfund(seite_je_art, u"staffel"_s));

  // Collected over all variants: a title read with one variant's ways proves that the page shows a
  // title, whichever variant is chosen later.
  std::set<QString> exakte_arten;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Feldsatz& felder = varianten[std::size_t(v)].felder;
    for (int f = 0; f < int(felder.size()); ++f) {
      const auto best = _bestes.find(schluessel(v, f));
      if (best != _bestes.end() && !texte::ist_leer(best->second)) exakte_arten.insert(feldart(felder[std::size_t(f)]));
    }
  }
  const bool titel_da = !datentext(daten, "name").isEmpty() || seite_je_art.count(u"bezeichnung"_s) ||
                        exakte_arten.count(u"bezeichnung"_s);
  const bool nummer_da = !datentext(daten, "sku").isEmpty() || !datentext(daten, "gtin").isEmpty() ||
                         !datentext(daten, "mpn").isEmpty() || seite_je_art.count(u"nummer"_s) ||
                         exakte_arten.count(u"nummer"_s);
  const bool identitaet = titel_da && nummer_da;

  struct Kandidat {
    int nummer = 0;
    std::vector<Fundfeld> felder;
    int pflicht = 0, exakt = 0, automatisch = 0, gelesen = 0, preise = 0;
    QStringList fehlend;
    double punkte = 0;
  };
  std::vector<Kandidat> kandidaten;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Variante& variante = varianten[std::size_t(v)];
    Kandidat k;
    k.nummer = v;
    bool mit_preisfeld = false;
    for (int f = 0; f < int(variante.felder.size()); ++f) {
      // A copy of the variant's field. Its find stays empty when the reader already had the text,
      // and this tells exact fields from repaired ones further down.
      Fundfeld ff{variante.felder[std::size_t(f)], std::nullopt};
      Feld& feld = ff.feld;
      // Product image fields are carried along but neither required nor scored, so a missing image
      // doesn't make the result incomplete.
      if (db::ist_produktbild_feld(feld)) {
        k.felder.push_back(std::move(ff));
        continue;
      }
      ++k.pflicht;
      if (feld.ist_preis) mit_preisfeld = true;
      const QString key = schluessel(v, f);
      const auto best = _bestes.find(key);
      QString text = best == _bestes.end() ? QString() : best->second;
      if (!texte::ist_leer(text)) {
        ++k.exakt;
      } else if (std::optional<Fund> fund = fund_fuer(feldart(feld), daten, seite_je_art, feld.name, true)) {
        text = fund->text;
        wege_setzen(feld, *fund);
        ff.fund = std::move(fund);
        ++k.automatisch;
      }
      if (texte::ist_leer(text)) {
        k.fehlend << sprache::feldname(feld.name);
      } else if (feld.ist_preis) {
        // The amount comes from the find for a repaired field and from the reader's raw hit for an
        // exact one. Text without a number counts as missing.
        const bool betrag = ff.fund ? bool(zahl(ff.fund)) : bool(zahl(_treffer_fund(key)));
        if (betrag) {
          ++k.preise;
          ++k.gelesen;
        } else {
          k.fehlend << t(u"{name} (keine Zahl)"_s).replace(u"{name}"_s, sprache::feldname(feld.name));
        }
      } else {
        ++k.gelesen;
      }
      k.felder.push_back(std::move(ff));
    }
    // A variant with price fields needs at least one amount. One without any price field stays in
    // the running.
    if (mit_preisfeld && k.preise == 0) continue;
    // If title and number aren't both present, a price taken from the page could belong to another
    // product, so a price field must have "@price" as its main way.
    if (mit_preisfeld && !identitaet) {
      const bool datenpreis = std::any_of(k.felder.begin(), k.felder.end(), [](const Fundfeld& f) {
        return f.feld.ist_preis && f.feld.selektor == u"@price"_s;
      });
      if (!datenpreis) continue;
    }
    const bool staffelvariante = ist_staffelvariante(variante);
    // Example without tiers on the page: a plain variant with the price detected, title and number
    // read exactly and one field missing gets 10 + 6 + 2 + 3 + 4 - 0.25 = 24.75. The same readings
    // in a tier variant would get -12 instead of 4, so 8.75.
    const int bonus = staffel_gesehen ? (staffelvariante ? 20 : 0) : (staffelvariante ? -12 : 4);
    k.punkte = 10.0 * k.preise + 3.0 * k.exakt + 2.0 * k.automatisch + k.gelesen + bonus - 0.25 * k.fehlend.size();
    kandidaten.push_back(std::move(k));
  }

  if (kandidaten.empty()) {
    if (_layout_ohne_preis_zuordnen(ergebnis, seite_je_art)) return;
    _abschliessen(QString(), t(u"weder Vorlage noch automatische Preisfindung erfolgreich"_s));
    return;
  }
  // Equal scores are settled by more exact readings, then by fewer fields, then by the variants'
  // order.
  std::stable_sort(kandidaten.begin(), kandidaten.end(), [](const Kandidat& a, const Kandidat& b) {
    return std::make_tuple(a.punkte, a.exakt, -int(a.felder.size())) >
           std::make_tuple(b.punkte, b.exakt, -int(b.felder.size()));
  });
  const Kandidat& beste = kandidaten.front();
  const Variante& gewaehlt = varianten[std::size_t(beste.nummer)];
  // Copied because _neues_layout_lernen may append to varianten, which can move its elements and
  // leave the reference dangling.
  const QString gewaehlt_name = gewaehlt.name;
  const QString gewaehlt_art = gewaehlt.art;

  QStringList meldungen;
  auto merken = [&meldungen](const QString& m) {
    if (!m.isEmpty() && !meldungen.contains(m)) meldungen << m;
  };
  // Must run before the ways are confirmed: a new variant enters its ways in _eigene_layoutwege,
  // and the loop below would otherwise add them to the other variants too.
  const auto [layout_name, layout_meldung] = _neues_layout_lernen(gewaehlt_art, beste.felder);
  merken(layout_meldung);
  for (const Fundfeld& f : beste.felder) {
    if (!f.fund) continue;
    if (f.feld.ist_preis && !zahl(f.fund)) continue;
    merken(_lernweg_bestaetigen(feldart(f.feld), f.fund));
  }
  const QString name = layout_name.isEmpty() ? gewaehlt_name : layout_name;
  Feldsatz felder;
  for (const Fundfeld& f : beste.felder) felder.push_back(f.feld);
  const qint64 id = _aktuelle_id();
  db.felder_ersetzen(id, felder, false);
  db.artikel_variante_merken(id, name, true, false);
  // Runs after the loop so that ways found on this page are already in the session list. The
  // position is still valid, as variants are appended at the end.
  merken(_aus_exaktem_treffer_lernen(beste.nummer));

  // The variant's name is put in last, so a name that itself contains "{n}" isn't changed by the
  // other replacements.
  QString grund = t(u"Vorlage „{name}“ mit automatischer Preisfindung angepasst; {gelesen} von {n} Feldern erkannt"_s)
                      .replace(u"{gelesen}"_s, QString::number(beste.gelesen))
                      .replace(u"{n}"_s, QString::number(beste.pflicht))
                      .replace(u"{name}"_s, name);
  if (!beste.fehlend.isEmpty()) grund += t(u", offen: "_s) + beste.fehlend.mid(0, 3).join(u", "_s);
  if (!meldungen.isEmpty()) grund += u"; "_s + meldungen.join(u"; "_s);
  _abschliessen(name, grund, beste.fehlend.isEmpty(), true, true, false, !meldungen.isEmpty());
}

// ---- ways learnt -------------------------------------------------------------------------------

QString Vorlagenlauf::_sitzungsweg_merken(const QString& art, const std::optional<Fund>& fund) {
  // Remembers up to four of the find's best ways for this kind for the rest of the run, and
  // returns the best way of this find, not of the whole list. Ways scored -1000 or lower are
  // dropped; with none left the result is empty.
  if (art.isEmpty() || !fund) return {};
  QStringList wege;
  auto dazu = [&wege](const QString& w) {
    if (!w.isEmpty() && !wege.contains(w) && weg_punkte(w) > -1000) wege << w;
  };
  dazu(fund->selektor);
  for (const QString& v : fund->varianten) dazu(v);
  // Stable, so among equal scores the find's main selector stays ahead of its alternatives.
  std::stable_sort(wege.begin(), wege.end(), [](const QString& a, const QString& b) { return weg_punkte(a) > weg_punkte(b); });
  QStringList& liste = _sitzungswege[art];
  for (const QString& w : wege.mid(0, 4))
    if (!liste.contains(w)) liste << w;
  return wege.isEmpty() ? QString() : wege.front();
}

QString Vorlagenlauf::_lernweg_bestaetigen(const QString& art, const std::optional<Fund>& fund) {
  const QString weg = _sitzungsweg_merken(art, fund);
  if (weg.isEmpty()) return {};
  const Wegpaar paar{art, weg};
  std::set<qint64>& belege = _lernbelege[paar];
  belege.insert(_aktuelle_id());
  // A way becomes permanent once two different articles have shown it. Reading one article again
  // doesn't add to the set, and a way already made permanent isn't written again.
  if (_eigene_layoutwege.count(paar) || belege.size() < 2 || _dauerhaft_gelernt.count(paar)) return {};
  int geaendert = 0;
  for (Variante& variante : varianten) {
    bool anders = false;
    // Every field of this kind in every variant gets the way as its first fallback. The main
    // selector stays, so pages that matched before are still read the same way.
    for (Feld& feld : variante.felder) {
      if (feldart(feld) != art) continue;
      QStringList alt = fallbacks(feld);
      if (feld.selektor == weg || alt.contains(weg)) continue;
      alt.prepend(weg);
      feld.selektor_alt = alt;
      anders = true;
    }
    if (!anders) continue;
    db.variante_speichern(domain, variante.name, variante.felder, variante.art, std::nullopt, false);
    if (!_optimierte_vorlagen.contains(variante.name)) _optimierte_vorlagen << variante.name;
    ++geaendert;
  }
  // Noted even when all variants already knew the way, which saves the search on each later
  // article.
  _dauerhaft_gelernt.insert(paar);
  if (geaendert == 0) return {};
  // The kind is named by its standard field.
  static const std::map<QString, QString> FELD_DER_ART{
      {u"preis"_s, u"Preis"_s},           {u"grundpreis"_s, u"Grundpreis"_s},
      {u"staffel"_s, u"Staffelpreis"_s},  {u"staffelmenge"_s, u"Staffelmenge"_s},
      {u"nummer"_s, u"Artikelnummer des Händlers"_s}, {u"bezeichnung"_s, u"Bezeichnung beim Händler"_s},
      {u"verfuegbar"_s, u"Verfügbarkeit"_s}, {u"einheit"_s, u"Inhalt / Einheit"_s}};
  const auto feld = FELD_DER_ART.find(art);
  return (geaendert == 1 ? t(u"neuen {art}-Aufbau nach {n} Artikeln dauerhaft in 1 Vorlage ergänzt"_s)
                         : t(u"neuen {art}-Aufbau nach {n} Artikeln dauerhaft in {m} Vorlagen ergänzt"_s))
      .replace(u"{n}"_s, QString::number(belege.size()))
      .replace(u"{m}"_s, QString::number(geaendert))
      .replace(u"{art}"_s, sprache::feldname(feld == FELD_DER_ART.end() ? art : feld->second));
}

QString Vorlagenlauf::_aus_exaktem_treffer_lernen(int varianten_nummer) {
  if (varianten_nummer < 0 || varianten_nummer >= int(varianten.size())) return {};
  QStringList meldungen;
  // A copy: a confirmation may rewrite the variants' fields.
  const Feldsatz felder = varianten[std::size_t(varianten_nummer)].felder;
  for (int f = 0; f < int(felder.size()); ++f) {
    const Feld& feld = felder[std::size_t(f)];
    const QString art = feldart(feld);
    const auto wege = _sitzungswege.find(art);
    if (wege == _sitzungswege.end()) continue;
    const std::optional<Fund> treffer = _treffer_fund(schluessel(varianten_nummer, f));
    // An exact reading confirms a way only if detection has already turned it up in this run. If
    // article 10 had the way detected and article 12 reads it exactly, that makes two articles and
    // the way is stored for good.
    if (!treffer || !wege->second.contains(treffer->selektor)) continue;
    if (feld.ist_preis && !zahl(treffer)) continue;
    const QString m = _lernweg_bestaetigen(art, treffer);
    if (!m.isEmpty() && !meldungen.contains(m)) meldungen << m;
  }
  return meldungen.join(u"; "_s);
}

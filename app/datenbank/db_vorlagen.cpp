// Shop templates and their named variants: the template JSON form, saving, reading, listing,
// renaming and deleting, the per-source variant marks, the overviews per shop, and carrying
// the shop template over to the shop's sources.

#include "db.h"

#include "jsontext.h"
#include "texte.h"
#include "zeit.h"

#include <map>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

// Keys of the page kind "staffel" in the joined, lower-cased field names.
const QStringList& STAFFEL_WOERTER() {
  // The entries must stay lower case, because art_erkennen compares them with lower-cased text.
  // They match as substrings, and "ab menge" also matches two neighbouring fields named "Ab" and
  // "Menge", since the names are joined with a blank.
  static const QStringList woerter{u"staffel"_s, u"mengenpreis"_s, u"ab menge"_s, u"bulk"_s, u"tier"_s};
  return woerter;
}

// The type is checked first because get<std::string>() throws on a number, null or object; those
// give an empty text here.
QString json_text(const Json& wert) {
  return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString();
}

// Fallbacks as stored in a template: a list of texts, or the text of such a list.
QStringList fallbacks_aus(const Json& wert) {
  // Works on a copy, so that the string form can be swapped for the list parsed from it and both
  // forms share the loop below.
  Json liste = wert;
  if (wert.is_string()) {
    // A string value holds the list as JSON text: "[\".a\", \".b\"]" gives two fallbacks. Text
    // that does not parse gives an empty list, not an error, so the field itself survives.
    const std::optional<Json> gelesen = jsontext::lesen(texte::aus_utf8(wert.get<std::string>()));
    if (!gelesen) return {};
    liste = *gelesen;
  }
  QStringList aus;
  if (!liste.is_array()) return aus;
  for (const Json& eintrag : liste)
    if (eintrag.is_string()) aus.append(texte::aus_utf8(eintrag.get<std::string>()));
  return aus;
}

// Reads a flag leniently: 1 and 0.5 are true, 0 is false, and a string is true as soon as it is
// not empty, so even "0" counts as true. Null, lists and objects are false.
bool wahrheit(const Json& wert) {
  if (wert.is_boolean()) return wert.get<bool>();
  if (wert.is_number()) return wert.get<double>() != 0.0;
  if (wert.is_string()) return !wert.get<std::string>().empty();
  return false;
}

// Keeps the order of the rows, so the caller's query decides the order of the fields.
Feldsatz als_feldsatz(const std::vector<Zeile>& zeilen) {
  Feldsatz felder;
  felder.reserve(zeilen.size());
  for (const Zeile& zeile : zeilen) felder.push_back(Feld::aus_zeile(zeile));
  return felder;
}

// Passes an empty text as the fallback, so the callers below can test for "not set" with isEmpty()
// alone.
QString spalte(const Zeile& zeile, const QString& name) {
  return Datenbank::_wert(zeile, name, QString()).text();
}

// The slim form never carries values; fallbacks are always a list.
Feldsatz schlank(const Feldsatz& felder) {
  // Each field is taken by value, so the caller's set keeps its values while the copy is stripped
  // and moved into the result.
  Feldsatz aus;
  for (Feld feld : db::produktbild_ergaenzen(felder)) {
    feld.wert.reset();
    // vorlage_json dereferences selektor_alt without a check and relies on it being set here.
    if (!feld.selektor_alt) feld.selektor_alt = QStringList{};
    aus.push_back(std::move(feld));
  }
  return aus;
}

// One blank selector is enough: with four useful fields of which three have a selector, the source
// still counts as not set up. The same holds when no useful field is left at all.
bool ohne_einrichtung(const Feldsatz& felder) {
  const Feldsatz nutz = db::nutzfelder(felder);
  if (nutz.empty()) return true;
  for (const Feld& feld : nutz)
    if (texte::ist_leer(feld.selektor)) return true;
  return false;
}

// Leaves v.artikel untouched, because the row does not hold it; varianten fills it in. Unreadable
// field JSON gives an empty set, so the variant still shows up in lists and can be deleted.
// herkunft_id stays optional, unlike id, which falls back to 0.
Variante variante_aus(const Zeile& zeile) {
  Variante v;
  v.id = zeile.ganz(u"id"_s).value_or(0);
  v.domain = zeile.text(u"domain"_s);
  v.name = zeile.text(u"name"_s);
  v.art = zeile.text(u"art"_s);
  v.felder_json = zeile.text(u"felder_json"_s);
  v.herkunft_id = zeile.ganz(u"herkunft_id"_s);
  v.herkunft_nr = zeile.text(u"herkunft_nr"_s);
  v.herkunft_url = zeile.text(u"herkunft_url"_s);
  v.angelegt_am = zeile.text(u"angelegt_am"_s);
  v.geaendert_am = zeile.text(u"geaendert_am"_s);
  v.felder = Datenbank::vorlage_lesen(v.felder_json).value_or(Feldsatz{});
  return v;
}

}  // namespace

// Runs the fields through schlank itself, so callers may pass full fields with values and nothing
// but the four keys below is stored. The keys keep the order in which they are set, because Json
// is the ordered variant.
QString Datenbank::vorlage_json(const Feldsatz& felder) {
  Json liste = Json::array();
  for (const Feld& feld : schlank(felder)) {
    Json fallbacks = Json::array();
    for (const QString& weg : *feld.selektor_alt) fallbacks.push_back(texte::nach_utf8(weg));
    Json eintrag = Json::object();
    eintrag["name"] = texte::nach_utf8(feld.name);
    eintrag["selektor"] = texte::nach_utf8(feld.selektor);
    eintrag["selektor_alt"] = std::move(fallbacks);
    eintrag["ist_preis"] = feld.ist_preis;
    liste.push_back(std::move(eintrag));
  }
  return jsontext::mit_abstand(liste);
}

// Rejects the whole text when it does not parse, is not a list, or holds even one entry that is
// not an object; a half-read template is never returned. A missing key only leaves that member at
// its default. The result passes through produktbild_ergaenzen, as it does when writing.
std::optional<Feldsatz> Datenbank::vorlage_lesen(const QString& json) {
  const std::optional<Json> gelesen = jsontext::lesen(json);
  if (!gelesen || !gelesen->is_array()) return std::nullopt;
  Feldsatz felder;
  for (const Json& eintrag : *gelesen) {
    if (!eintrag.is_object()) return std::nullopt;
    Feld feld;
    if (const auto it = eintrag.find("name"); it != eintrag.end()) feld.name = json_text(*it);
    if (const auto it = eintrag.find("selektor"); it != eintrag.end()) feld.selektor = json_text(*it);
    const auto alt = eintrag.find("selektor_alt");
    // A missing key gives an empty list and not an unset one, which matches what schlank
    // guarantees on the way out.
    feld.selektor_alt = alt == eintrag.end() ? QStringList{} : fallbacks_aus(*alt);
    if (const auto it = eintrag.find("ist_preis"); it != eintrag.end()) feld.ist_preis = wahrheit(*it);
    felder.push_back(std::move(feld));
  }
  return db::produktbild_ergaenzen(felder);
}

// Keeps one template per domain: the upsert overwrites the stored one. An empty field set is
// ignored, so it cannot wipe a template; that takes vorlage_loeschen. With sofort_sichern false
// the caller has to commit.
void Datenbank::vorlage_speichern(const QString& domain, const Feldsatz& felder, bool sofort_sichern) {
  if (domain.isEmpty() || felder.empty()) return;
  con.ausfuehren(u"INSERT INTO shop_vorlage (domain, felder_json, geaendert_am) VALUES (?, ?, ?) "
                 "ON CONFLICT(domain) DO UPDATE SET felder_json = excluded.felder_json, "
                 "geaendert_am = excluded.geaendert_am"_s,
                 {domain, vorlage_json(felder), zeit::jetzt_text()});
  if (sofort_sichern) con.commit();
}

// Gives nothing both when the shop has no template and when the stored text is unreadable; callers
// cannot tell the two apart.
std::optional<Feldsatz> Datenbank::vorlage_holen(const QString& domain) {
  const std::optional<Zeile> zeile =
      con.eine(u"SELECT felder_json FROM shop_vorlage WHERE domain = ?"_s, {domain});
  if (!zeile) return std::nullopt;
  return vorlage_lesen(zeile->text(u"felder_json"_s));
}

std::vector<Vorlage> Datenbank::alle_vorlagen() {
  // The counts are collected once before the loop, so the templates need no query each. A template
  // whose shop has no sources left finds no entry and shows 0.
  std::map<QString, qint64> anzahl;
  for (const auto& [domain, n] : alle_domains()) anzahl[domain] = n;
  std::vector<Vorlage> aus;
  for (const Zeile& zeile : con.abfragen(u"SELECT * FROM shop_vorlage ORDER BY domain"_s)) {
    Vorlage v;
    v.domain = zeile.text(u"domain"_s);
    v.felder_json = zeile.text(u"felder_json"_s);
    v.geaendert_am = zeile.text(u"geaendert_am"_s);
    const auto it = anzahl.find(v.domain);
    v.artikel = it == anzahl.end() ? 0 : it->second;
    // An unreadable template stays in the list with no fields, and felder_json still carries its
    // raw text.
    v.felder = vorlage_lesen(v.felder_json).value_or(Feldsatz{});
    aus.push_back(std::move(v));
  }
  return aus;
}

// Removes only the shop template. Stored variants and the marks on the sources stay as they are.
void Datenbank::vorlage_loeschen(const QString& domain) {
  con.ausfuehren(u"DELETE FROM shop_vorlage WHERE domain = ?"_s, {domain});
  con.commit();
}

// Joins all field names and searches them in one go: "Preis" and "Staffelpreis 1" become "preis
// staffelpreis 1", which contains "staffel". "unbekannt" results only when the joined text is
// empty, as with no fields at all.
QString Datenbank::art_erkennen(const Feldsatz& felder) {
  QStringList namen;
  for (const Feld& feld : felder) namen.append(feld.name);
  const QString text = texte::klein(namen.join(u' '));
  for (const QString& wort : STAFFEL_WOERTER())
    if (text.contains(wort)) return u"staffel"_s;
  return text.isEmpty() ? u"unbekannt"_s : u"einzel"_s;
}

// Returns the name actually stored, which can differ from the one passed in: it is trimmed, and a
// blank one becomes "Standard". Later calls must use the returned name, since variante_holen
// compares exactly. An empty result means that nothing was saved.
QString Datenbank::variante_speichern(const QString& domain, const QString& name, const Feldsatz& felder,
                                      const std::optional<QString>& art, const std::optional<Zeile>& herkunft,
                                      bool sofort_sichern) {
  if (domain.isEmpty() || felder.empty()) return {};
  QString gespeichert = texte::trimmen(name);
  if (gespeichert.isEmpty()) gespeichert = u"Standard"_s;
  const Feldsatz slim = schlank(felder);
  // A kind given by the caller wins; an absent or empty one is worked out from the field names.
  const QString kind = (art && !art->isEmpty()) ? *art : art_erkennen(slim);

  // Without an origin the id stays unset and the two texts stay empty. The upsert relies on
  // exactly this: COALESCE and the CASE branches then fall back to the stored columns.
  Wert herkunft_id;
  QString herkunft_nr, herkunft_url;
  if (herkunft) {
    herkunft_id = _wert(*herkunft, u"id"_s);
    herkunft_nr = spalte(*herkunft, u"eigene_nummer"_s);
    herkunft_url = spalte(*herkunft, u"url"_s);
  }
  // One time stamp serves both columns of a new row. On a conflict angelegt_am is not in the
  // update list, so the creation time survives later saves.
  const QString jetzt = zeit::jetzt_text();
  // A later save without an origin keeps the one recorded when the variant was made.
  con.ausfuehren(u"INSERT INTO vorlage_variante (domain, name, art, felder_json, herkunft_id, herkunft_nr, "
                 "herkunft_url, angelegt_am, geaendert_am) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                 "ON CONFLICT(domain, name) DO UPDATE SET art = excluded.art, "
                 "felder_json = excluded.felder_json, "
                 "herkunft_id = COALESCE(excluded.herkunft_id, herkunft_id), "
                 "herkunft_nr = CASE WHEN excluded.herkunft_nr <> '' THEN excluded.herkunft_nr "
                 "ELSE herkunft_nr END, "
                 "herkunft_url = CASE WHEN excluded.herkunft_url <> '' THEN excluded.herkunft_url "
                 "ELSE herkunft_url END, "
                 "geaendert_am = excluded.geaendert_am"_s,
                 {domain, gespeichert, kind, vorlage_json(slim), herkunft_id, herkunft_nr, herkunft_url, jetzt,
                  jetzt});
  if (sofort_sichern) con.commit();
  // The shop template follows the variant saved last, so vorlage_holen and vorlage_anwenden work
  // with these fields from now on.
  vorlage_speichern(domain, slim, sofort_sichern);
  return gespeichert;
}

std::vector<Variante> Datenbank::varianten(const QString& domain) {
  if (domain.isEmpty()) return {};
  std::map<QString, qint64> nutzung;
  // Counts the sources per variant name in one pass. Sources without a variant land under the
  // empty name, which variante_speichern never stores.
  for (const Quelle& quelle : artikel_mit_domain(domain)) ++nutzung[spalte(quelle, u"vorlage_name"_s)];
  std::vector<Variante> aus;
  for (const Zeile& zeile :
       con.abfragen(u"SELECT * FROM vorlage_variante WHERE domain = ? ORDER BY name, id"_s, {domain})) {
    Variante v = variante_aus(zeile);
    const auto it = nutzung.find(v.name);
    v.artikel = it == nutzung.end() ? 0 : it->second;
    aus.push_back(std::move(v));
  }
  return aus;
}

// The name is compared as given, without trimming. As with vorlage_holen, no row and unreadable
// JSON both give nothing.
std::optional<Feldsatz> Datenbank::variante_holen(const QString& domain, const QString& name) {
  const std::optional<Zeile> zeile =
      con.eine(u"SELECT felder_json FROM vorlage_variante WHERE domain = ? AND name = ?"_s, {domain, name});
  if (!zeile) return std::nullopt;
  return vorlage_lesen(zeile->text(u"felder_json"_s));
}

void Datenbank::variante_loeschen(const QString& domain, const QString& name) {
  // Without a stored variant there is nothing to follow up: going on would delete the shop
  // template of a shop that has no variants yet.
  if (con.ausfuehren(u"DELETE FROM vorlage_variante WHERE domain = ? AND name = ?"_s, {domain, name}) == 0) {
    con.commit();
    return;
  }
  // Clears the name and the check mark together, so artikel_einrichtung_offen reports these
  // sources as open until they get another variant.
  for (const Quelle& quelle : artikel_mit_domain(domain)) {
    if (spalte(quelle, u"vorlage_name"_s) != name) continue;
    con.ausfuehren(u"UPDATE artikel SET vorlage_name = '', vorlage_geprueft = '' WHERE id = ?"_s,
                   {quelle.wert(u"id"_s)});
  }
  // The variant changed last takes over as shop template; the higher id decides between equal time
  // stamps.
  const std::optional<Zeile> neueste = con.eine(
      u"SELECT felder_json FROM vorlage_variante WHERE domain = ? ORDER BY geaendert_am DESC, id DESC LIMIT 1"_s,
      {domain});
  if (!neueste) {
    // A left-over shop template would come back as a variant through varianten_nachziehen.
    con.ausfuehren(u"DELETE FROM shop_vorlage WHERE domain = ?"_s, {domain});
  } else {
    // Copies the stored JSON text unchanged. Being a plain UPDATE, it creates no shop template
    // where there was none.
    con.ausfuehren(u"UPDATE shop_vorlage SET felder_json = ?, geaendert_am = ? WHERE domain = ?"_s,
                   {neueste->text(u"felder_json"_s), zeit::jetzt_text(), domain});
  }
  con.commit();
}

// Returns false without writing when the new name is blank after trimming, equals the old one, is
// already taken, or when the old one does not exist. geaendert_am is left alone, so a rename does
// not alter which variant variante_loeschen picks as the newest.
bool Datenbank::variante_umbenennen(const QString& domain, const QString& alt, const QString& neu) {
  const QString name = texte::trimmen(neu);
  if (name.isEmpty() || name == alt) return false;
  // Selects the constant 1, so a null result can only mean that no row matched.
  const auto vorhanden = [&](const QString& gesucht) {
    return !con.wert(u"SELECT 1 FROM vorlage_variante WHERE domain = ? AND name = ?"_s, {domain, gesucht})
                .ist_null();
  };
  // Renaming a variant that is not stored would report a success that did not happen.
  if (vorhanden(name) || !vorhanden(alt)) return false;
  con.ausfuehren(u"UPDATE vorlage_variante SET name = ? WHERE domain = ? AND name = ?"_s, {name, domain, alt});
  for (const Quelle& quelle : artikel_mit_domain(domain)) {
    if (spalte(quelle, u"vorlage_name"_s) != alt) continue;
    // The sources refer to their variant by name, not by id, so they must follow the rename or
    // lose their variant. vorlage_geprueft is kept: the selectors are the same, and a checked
    // source stays checked.
    con.ausfuehren(u"UPDATE artikel SET vorlage_name = ? WHERE id = ?"_s, {name, quelle.wert(u"id"_s)});
  }
  con.commit();
  return true;
}

// Overwrites both marks on every call. With geprueft false an earlier check stamp is erased, and
// without a name the source counts as open.
void Datenbank::artikel_variante_merken(qint64 artikel_id, const std::optional<QString>& name, bool geprueft,
                                        bool sofort_sichern) {
  con.ausfuehren(u"UPDATE artikel SET vorlage_name = ?, vorlage_geprueft = ? WHERE id = ?"_s,
                 {name.value_or(QString()), geprueft ? zeit::jetzt_text() : QString(), artikel_id});
  if (sofort_sichern) con.commit();
}

// Keeps the variant name and drops only the check, so variantenuebersicht moves the source to
// ungeprueft and not to offen.
void Datenbank::artikel_variante_offen_markieren(qint64 artikel_id, bool sofort_sichern) {
  con.ausfuehren(u"UPDATE artikel SET vorlage_geprueft = '' WHERE id = ?"_s, {artikel_id});
  if (sofort_sichern) con.commit();
}

// A source is done only when it has useful fields, each with a selector, a variant name and a
// check stamp. Callers that already hold the fields can pass them in and save the query.
bool Datenbank::artikel_einrichtung_offen(const std::optional<Zeile>& artikel, const std::optional<Feldsatz>& felder) {
  if (!artikel) return true;
  // The parameter hides the method of the same name, hence this->felder.
  const Feldsatz eigene =
      felder ? *felder : als_feldsatz(this->felder(_wert(*artikel, u"id"_s, qint64(0)).ganz().value_or(0)));
  if (ohne_einrichtung(eigene)) return true;
  return spalte(*artikel, u"vorlage_name"_s).isEmpty() || spalte(*artikel, u"vorlage_geprueft"_s).isEmpty();
}

std::vector<Shopeintrag> Datenbank::variantenuebersicht() {
  // All sources and all fields are read once and grouped here.
  std::map<QString, std::vector<Quelle>> je_domain;
  for (Quelle& quelle : alle_artikel()) {
    // The domain is worked out before the row is moved away. Sources without a recognisable domain
    // appear under no shop.
    const QString domain = db::domain_von(quelle.text(u"url"_s));
    if (!domain.isEmpty()) je_domain[domain].push_back(std::move(quelle));
  }
  std::map<qint64, Feldsatz> felder_je_quelle;
  for (const Zeile& zeile : con.abfragen(u"SELECT * FROM feld ORDER BY artikel_id, sortierung, id"_s))
    felder_je_quelle[zeile.ganz(u"artikel_id"_s).value_or(0)].push_back(Feld::aus_zeile(zeile));

  std::map<QString, Shopeintrag> eintraege;
  for (const auto& [domain, quellen] : je_domain) {
    Shopeintrag eintrag;
    eintrag.domain = domain;
    eintrag.artikel = static_cast<qint64>(quellen.size());
    for (const Quelle& quelle : quellen) {
      const auto it = felder_je_quelle.find(quelle.ganz(u"id"_s).value_or(0));
      const Feldsatz leer;
      // The two counters exclude each other: a source lacking selectors or a variant name is open,
      // and only a complete one is looked at for its check stamp. With 5 sources, 2 lacking
      // selectors and 1 merely unchecked, offen is 2 and ungeprueft 1.
      if (ohne_einrichtung(it == felder_je_quelle.end() ? leer : it->second) ||
          spalte(quelle, u"vorlage_name"_s).isEmpty())
        ++eintrag.offen;
      else if (spalte(quelle, u"vorlage_geprueft"_s).isEmpty())
        ++eintrag.ungeprueft;
    }
    eintrag.varianten = varianten(domain);
    eintraege.emplace(domain, std::move(eintrag));
  }
  // Adds the shops that have a variant or a template but no sources; their counters keep the
  // defaults. UNION drops the domains found in both tables.
  for (const Zeile& zeile : con.abfragen(u"SELECT domain FROM vorlage_variante UNION SELECT domain FROM shop_vorlage"_s)) {
    const QString domain = zeile.text(u"domain"_s);
    if (eintraege.count(domain)) continue;
    Shopeintrag eintrag;
    eintrag.domain = domain;
    eintrag.varianten = varianten(domain);
    eintraege.emplace(domain, std::move(eintrag));
  }
  std::vector<Shopeintrag> aus;
  // The map hands the shops out sorted by domain.
  for (auto& [domain, eintrag] : eintraege) aus.push_back(std::move(eintrag));
  return aus;
}

// Turns a shop template into the shop's first variant. It does nothing once a variant exists, so
// repeated calls are harmless, and returns true only when it went on to save.
bool Datenbank::varianten_nachziehen(const QString& domain) {
  if (domain.isEmpty()) return false;
  if (!con.wert(u"SELECT 1 FROM vorlage_variante WHERE domain = ? LIMIT 1"_s, {domain}).ist_null()) return false;
  const std::optional<Feldsatz> felder = vorlage_holen(domain);
  if (!felder) return false;
  const QString art = art_erkennen(*felder);
  // The kind found here is passed along so that name and kind agree; "unbekannt" also gets the
  // name "Einzelpreis".
  variante_speichern(domain, art == u"staffel"_s ? u"Staffelpreis"_s : u"Einzelpreis"_s, *felder, art);
  return true;
}

// The domain is derived from each source's address, so this walks through all sources. The
// argument must have the form that db::domain_von returns, because the comparison is exact.
std::vector<Quelle> Datenbank::artikel_mit_domain(const QString& domain) {
  if (domain.isEmpty()) return {};
  std::vector<Quelle> aus;
  for (Quelle& quelle : alle_artikel())
    if (db::domain_von(quelle.text(u"url"_s)) == domain) aus.push_back(std::move(quelle));
  return aus;
}

Domainzahlen Datenbank::domain_uebersicht(const QString& domain) {
  Domainzahlen zahlen;
  for (const Quelle& quelle : artikel_mit_domain(domain)) {
    ++zahlen.gesamt;
    if (!artikel_einrichtung_offen(quelle)) ++zahlen.eingerichtet;
  }
  // Derived, so that both parts always add up: 5 sources with 3 set up leave 2. Unchecked sources
  // are included here, whereas variantenuebersicht counts them apart.
  zahlen.offen = zahlen.gesamt - zahlen.eingerichtet;
  return zahlen;
}

// Returns the number of sources whose fields were replaced, and 0 as well when there is no
// readable template. With nur_leere, sources that already have useful fields set up are skipped
// and not counted.
qint64 Datenbank::vorlage_anwenden(const QString& domain, bool nur_leere) {
  const std::optional<Feldsatz> vorlage = vorlage_holen(domain);
  if (!vorlage) return 0;
  qint64 anzahl = 0;
  // Earlier writes of the caller are kept apart from this call's, so a failure here undoes
  // only its own replacements.
  con.commit();
  try {
    for (const Quelle& quelle : artikel_mit_domain(domain)) {
      const qint64 id = quelle.ganz(u"id"_s).value_or(0);
      if (nur_leere && db::hat_eingerichtete_nutzfelder(als_feldsatz(felder(id)))) continue;
      felder_ersetzen(id, *vorlage, false);
      ++anzahl;
    }
    // Commits all replacements together. If one source fails, those before it are rolled back too
    // and the exception reaches the caller, so a shop is never left half converted.
    con.commit();
  } catch (...) {
    con.rollback();
    throw;
  }
  return anzahl;
}

// Counts sources per domain and returns the pairs sorted by domain, as the map holds them.
// Addresses that yield no domain are left out, so the sum can be below the number of sources.
std::vector<std::pair<QString, qint64>> Datenbank::alle_domains() {
  std::map<QString, qint64> anzahl;
  // Only the address is read: a whole source row per source made this slow on big stores.
  db::Shopkennungen shops;
  for (const Zeile& quelle : con.abfragen(u"SELECT url FROM artikel"_s)) {
    const QString domain = shops.von(quelle.wert(0).text());
    if (!domain.isEmpty()) ++anzahl[domain];
  }
  return {anzahl.begin(), anzahl.end()};
}

// Empties only the address and keeps the rest of the shop's row; a domain without a row is left
// without one. The function does not commit.
void Datenbank::such_url_leeren(const QString& domain) {
  con.ausfuehren(QStringLiteral("UPDATE shop_suche SET such_url = '' WHERE domain = ?"), {domain});
}

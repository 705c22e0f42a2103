// Variants of one shop that describe the same page layout: technical fingerprints of their
// selectors, the role of each field, the proof of likeness, the merge plan and its
// application. Names never decide likeness; only the stored selectors do.

#include "db.h"

#include "texte.h"
#include "zeit.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The roles the likeness proof reports, in the order it reports them.
constexpr std::array<const char*, 5> NACHWEIS_ROLLEN = {"preis", "staffelpreis", "staffelmenge", "bezeichnung",
                                                       "nummer"};

// Merged field order; roles outside this list follow, ordered by their text.
const QStringList& ROLLEN_REIHENFOLGE() {
  static const QStringList rollen{u"preis"_s,   u"bezeichnung"_s, u"nummer"_s,     u"staffelpreis"_s,
                                  u"staffelmenge"_s, u"grundpreis"_s, u"inhalt"_s, u"verfuegbar"_s,
                                  u"aktion"_s,  u"bild"_s};
  return rollen;
}

// Gives an empty string for a role without a fixed name, such as the "sonst:" roles.
// _variantenfelder_vereinen tests for that and falls back to the field's own name.
QString feste_name(const QString& rolle) {
  static const std::map<QString, QString> namen{
      {u"preis"_s, u"Preis"_s},
      {u"bezeichnung"_s, u"Bezeichnung beim Händler"_s},
      {u"nummer"_s, u"Artikelnummer des Händlers"_s},
      {u"staffelpreis"_s, u"Staffelpreis"_s},
      {u"staffelmenge"_s, u"Staffelmenge"_s},
      {u"grundpreis"_s, u"Grundpreis"_s},
      {u"bild"_s, u"Produktbild"_s},
      {u"aktion"_s, u"Aktionshinweis"_s},
      {u"verfuegbar"_s, u"Verfügbarkeit"_s},
      {u"inhalt"_s, u"Inhalt / Einheit"_s},
  };
  const auto it = namen.find(rolle);
  return it == namen.end() ? QString() : it->second;
}

// Roles whose merged field reads a key of the page's structured data.
QString datenweg(const QString& rolle) {
  // Each path returned here contains a word that _technische_feldrolle maps back to the same role
  // (for "@staffelpreis" the price flag must be set as well), so a merged field keeps its role
  // when it is classified again. Change both places together. An empty result means that the role
  // keeps a stored selector.
  if (rolle == u"staffelpreis"_s) return u"@staffelpreis"_s;
  if (rolle == u"staffelmenge"_s) return u"@staffelmenge"_s;
  if (rolle == u"bild"_s) return u"@image"_s;
  if (rolle == u"aktion"_s) return u"@aktion_text"_s;
  return {};
}

// Plain, case-sensitive substring test. The caller has to fold the text first and pass the parts
// in lower case; a part also matches in the middle of a longer word.
bool enthaelt_eines(const QString& text, std::initializer_list<const char*> teile) {
  for (const char* teil : teile)
    if (text.contains(QLatin1String(teil))) return true;
  return false;
}

// Element names that stand at the start of a path or after a blank or a combinator.
const QRegularExpression& TAG_MUSTER() {
  // The look-behind keeps the separator out of the match, so "div.box > h1.title" yields "h1",
  // while the class in ".h1" is not taken for an element because a dot precedes it.
  static const QRegularExpression muster = texte::muster(u"(?:^|(?<=[\\s>+~]))(h[1-6]|img|meta)\\b"_s);
  return muster;
}

// A heading element as written (lower case only), for the role "bezeichnung".
const QRegularExpression& UEBERSCHRIFT_MUSTER() {
  static const QRegularExpression muster = texte::muster(u"(?:^|(?<=[\\s>+~]))h[12](?!\\w)"_s);
  return muster;
}

const QRegularExpression& POSITIONS_MUSTER() {
  // Positions depend on how many siblings a page happens to have, so the signature leaves them
  // out: "li:nth-child(2)" and "li:nth-child(5)" both become "li".
  static const QRegularExpression muster =
      texte::muster(u":(?:nth-child|nth-of-type)\\([^)]*\\)|:(?:first|last)-(?:child|of-type)"_s);
  return muster;
}

// Ids, classes and attribute blocks in one scan, so a dot inside an attribute value is no class.
const QRegularExpression& TEIL_MUSTER() {
  // The scan runs from left to right and takes a bracket block whole. For a[href="x.html"] the
  // only part is the block itself; ".html" is not reported.
  static const QRegularExpression muster = texte::muster(u"#[\\w-]+|\\.[\\w-]+|\\[[^\\]]*\\]"_s);
  return muster;
}

// Classes that a page sets and clears while it is used.
bool ist_zustandsklasse(const QString& teil) {
  // The entries carry the leading dot because TEIL_MUSTER delivers classes that way. The
  // comparison is exact, so ".active" is skipped but ".active-price" still counts.
  static const QStringList klassen{u".open"_s,    u".focus"_s,    u".hover"_s,    u".active"_s,
                                   u".visible"_s, u".selected"_s, u".promotion"_s};
  return klassen.contains(teil);
}

// Every non-blank path of the fields of all stored members must reappear in the group's
// fields; a plan made before a member changed would otherwise drop the new path.
bool verliert_keinen_weg(const Feldsatz& gruppenfelder, const std::vector<Feldsatz>& mitglieder) {
  // The check runs one way only: the group may hold paths that no member has, such as the data
  // paths added by the merge. Paths are compared as exact text, without folding or signatures.
  std::set<QString> wege;
  for (const Feld& feld : gruppenfelder)
    for (const QString& weg : Datenbank::_feld_wege(feld)) wege.insert(weg);
  for (const Feldsatz& felder : mitglieder)
    for (const Feld& feld : felder)
      for (const QString& weg : Datenbank::_feld_wege(feld))
        if (!wege.count(weg)) return false;
  return true;
}

// One merged field in the making: all fields of one role and one name.
struct Feldgruppe {
  QString rolle;
  QString schluessel;       // folded, trimmed name
  // Filled in merge order, target variant first, so the front entry comes from the target whenever
  // the target has this field. It supplies the name and the price flag.
  std::vector<Feld> felder;
  QStringList wege;
  // Main selector of this field in the target variant. It is unset when the target lacks the field
  // and can also hold an empty text, so readers test for both.
  std::optional<QString> bevorzugter_haupt;
  // Running number of the group's creation; it settles the order of groups that share a role.
  int auftritt = 0;
};

}  // namespace

// Main selector first, then the alternatives in stored order, without blanks and repeats. The
// order matters: the merge takes the first path as main selector when nothing better is known. The
// paths stay as written, neither trimmed nor folded.
QStringList Datenbank::_feld_wege(const Feld& feld) {
  QStringList wege;
  const auto nehmen = [&](const QString& weg) {
    if (!texte::ist_leer(weg) && !wege.contains(weg)) wege.append(weg);
  };
  nehmen(feld.selektor);
  if (feld.selektor_alt)
    for (const QString& weg : *feld.selektor_alt) nehmen(weg);
  return wege;
}

// Reduces a selector to the parts that identify it across pages. Example: "div.box:nth-child(2) >
// h1.title.active" loses the position, then gives "tag:h1", ".box" and ".title", so the result is
// "tag:h1|.box|.title". The "div" and the state class leave no trace. A path such as "div > span"
// gives an empty signature, which callers must skip.
QString Datenbank::_selektor_signatur(const QString& weg) {
  QString text = texte::falten(texte::trimmen(weg));
  // A path with a leading "@" names a data key and is no selector, so its whole folded text is the
  // signature.
  if (text.isEmpty() || text.startsWith(u'@')) return text;
  text.remove(POSITIONS_MUSTER());

  QStringList teile;
  const auto nehmen = [&](const QString& teil) {
    if (!teile.contains(teil)) teile.append(teil);
  };
  // Element names go in before the ids, classes and attributes, wherever they stand in the path.
  // Among themselves the parts keep their order, so ".a.b" and ".b.a" have different signatures.
  for (auto it = TAG_MUSTER().globalMatch(text); it.hasNext();) nehmen(u"tag:"_s + it.next().captured(1));
  for (auto it = TEIL_MUSTER().globalMatch(text); it.hasNext();) {
    const QString teil = it.next().captured(0);
    if (ist_zustandsklasse(teil)) continue;
    nehmen(teil);
  }
  return teile.join(u'|');
}

// The tests run from special to general and the first hit wins, so their order is part of the
// rule. A price field with ".tier-price" becomes "staffelpreis"; moved below the plain price test,
// that branch could never be reached.
QString Datenbank::_technische_feldrolle(const Feld& feld) {
  const QStringList wege = _feld_wege(feld);
  // All paths are searched as one text, so an alternative selector can decide the role even when
  // the main selector says nothing.
  const QString text = texte::falten(wege.join(u' '));
  const bool preis = feld.ist_preis;

  // This test ignores the price flag. A field whose paths mention both a tier quantity and a tier
  // price therefore counts as the quantity.
  if (enthaelt_eines(text, {"@staffelmenge", "bulk_quantity", "bulk-quantity", "tier_quantity", "tier-quantity",
                            "staffelmenge", "quantity_text", "quantity-text"}))
    return u"staffelmenge"_s;
  if (preis && enthaelt_eines(text, {"@staffelpreis", "bulk_tier", "bulk-tier", "tier_price", "tier-price",
                                     "staffelpreis", "mengenpreis"}))
    return u"staffelpreis"_s;
  if (preis && enthaelt_eines(text, {"@grundpreis", "@unitprice", "@unit_price", "grundpreis", "base-price",
                                     "base_price", "unit-price", "unit_price"}))
    return u"grundpreis"_s;
  // Whatever is still a price here is the plain price, and the tests below see only fields without
  // the price flag.
  if (preis) return u"preis"_s;
  if (enthaelt_eines(text, {"@image", "#mainimage", "product-image", "product_image", "article-image",
                            "article_image"}))
    return u"bild"_s;
  if (enthaelt_eines(text, {"@aktion_text", "promotion-label", "promotion_label", "offer-label", "aktion"}))
    return u"aktion"_s;
  if (enthaelt_eines(text, {"@availability", "availability", "stock-status", "lieferbar", "verfueg"}))
    return u"verfuegbar"_s;
  if (enthaelt_eines(text, {"@sku", "@gtin", "@mpn", "articlenumber", "article-number", "article_number",
                            "product-number", "product_number", "sku", "gtin"}))
    return u"nummer"_s;
  bool ueberschrift = enthaelt_eines(text, {"@name", "product-title", "product_title", "product-name",
                                            "product_name", "article-title", "article_title"});
  // Headings are looked for in each path as written, not in the folded joined text, so a path that
  // starts with h1 or h2 is recognised at its own start.
  for (const QString& weg : wege) ueberschrift = ueberschrift || UEBERSCHRIFT_MUSTER().match(weg).hasMatch();
  if (ueberschrift) return u"bezeichnung"_s;
  if (enthaelt_eines(text, {"@content", "@weight", "product-content", "product_weight", "net-weight", "net_weight",
                            "package-size", "package_size"}))
    return u"inhalt"_s;

  // An unknown field is named after its first usable signature, so unknown fields of two variants
  // share a role when their selectors agree in substance. Without any signature the folded paths
  // themselves stand in.
  for (const QString& weg : wege) {
    const QString signatur = _selektor_signatur(weg);
    if (!signatur.isEmpty()) return u"sonst:"_s + signatur;
  }
  return u"sonst:"_s + text;
}

QString Datenbank::_technische_variantenart(const Variante& variante) {
  bool preis = false;
  for (const Feld& feld : variante.felder) {
    const QString rolle = _technische_feldrolle(feld);
    // One tier field settles the kind at once, whatever fields follow. A base price alone does not
    // count as a price, so such a variant ends as "unbekannt".
    if (rolle == u"staffelpreis"_s || rolle == u"staffelmenge"_s) return u"staffel"_s;
    preis = preis || rolle == u"preis"_s;
  }
  return preis ? u"einzel"_s : u"unbekannt"_s;
}

std::map<QString, std::set<QString>> Datenbank::_rollen_signaturen(const Variante& variante) {
  std::map<QString, std::set<QString>> signaturen;
  for (const Feld& feld : variante.felder) {
    // The entry is created even if no path gives a signature. The role is then present with an
    // empty set, which can match nothing. Several fields of one role pool their signatures here.
    std::set<QString>& menge = signaturen[_technische_feldrolle(feld)];
    for (const QString& weg : _feld_wege(feld)) {
      const QString signatur = _selektor_signatur(weg);
      if (!signatur.isEmpty()) menge.insert(signatur);
    }
  }
  return signaturen;
}

// Two variants are alike when they are of the same known kind and share a signature both for the
// price and for the item's identity. Two single-price variants that share ".price" and
// "tag:h1|.title" pass with both roles reported; with ".price" alone the answer is false, though
// the list still names "preis".
std::pair<bool, QStringList> Datenbank::_varianten_technisch_aehnlich(const Variante& a, const Variante& b) {
  const QString art = _technische_variantenart(a);
  if (art == u"unbekannt"_s || art != _technische_variantenart(b)) return {false, {}};
  const auto sa = _rollen_signaturen(a);
  const auto sb = _rollen_signaturen(b);
  // One common signature is enough for a role, so differing fallbacks do not spoil a match. A role
  // that is absent on either side never matches.
  const auto passt = [&](const QString& rolle) {
    const auto ia = sa.find(rolle);
    const auto ib = sb.find(rolle);
    if (ia == sa.end() || ib == sb.end()) return false;
    return std::any_of(ia->second.begin(), ia->second.end(),
                       [&](const QString& signatur) { return ib->second.count(signatur) > 0; });
  };
  QStringList rollen;
  for (const char* rolle : NACHWEIS_ROLLEN)
    if (passt(QString::fromLatin1(rolle))) rollen.append(QString::fromLatin1(rolle));
  const bool identitaet = rollen.contains(u"bezeichnung"_s) || rollen.contains(u"nummer"_s);
  // For tier variants a shared tier price or tier quantity may stand in for the plain price; the
  // identity is still required.
  const bool staffel = art == u"staffel"_s && (rollen.contains(u"staffelpreis"_s) || rollen.contains(u"staffelmenge"_s));
  return {identitaet && (rollen.contains(u"preis"_s) || staffel), rollen};
}

// Fields are merged per role and name: two fields of one variant that share a role (a price
// and a struck-out price) stay two fields. The image field is found by its name, as
// everywhere in the store.
std::optional<Feldsatz> Datenbank::_variantenfelder_vereinen(const std::vector<Variante>& varianten,
                                                             const QString& ziel) {
  if (varianten.empty()) return db::produktbild_ergaenzen({});
  // If no variant bears the target name, the first one takes its place.
  std::size_t bevorzugt = 0;
  for (std::size_t i = 0; i < varianten.size(); ++i)
    if (varianten[i].name == ziel) {
      bevorzugt = i;
      break;
    }
  // The target leads the row, and this order decides which names, price flags and main selectors
  // win below. The pointers refer into the caller's vector.
  std::vector<const Variante*> reihe{&varianten[bevorzugt]};
  for (std::size_t i = 0; i < varianten.size(); ++i)
    if (i != bevorzugt) reihe.push_back(&varianten[i]);

  std::vector<Feldgruppe> gruppen;
  for (std::size_t v = 0; v < reihe.size(); ++v) {
    std::set<std::pair<QString, QString>> in_dieser;
    for (const Feld& feld : reihe[v]->felder) {
      const bool bild = db::ist_produktbild_feld(feld);
      const QString rolle = bild ? u"bild"_s : _technische_feldrolle(feld);
      // Image fields get one common key, so they merge across variants however their names are
      // written. Other fields meet only if both the role and the folded name agree.
      const QString schluessel = bild ? u"produktbild"_s : texte::falten(texte::trimmen(feld.name));
      // Two fields of one variant would fold into one: this merge would lose a field.
      if (!in_dieser.insert({rolle, schluessel}).second) return std::nullopt;
      auto it = std::find_if(gruppen.begin(), gruppen.end(), [&](const Feldgruppe& g) {
        return g.rolle == rolle && g.schluessel == schluessel;
      });
      if (it == gruppen.end()) {
        Feldgruppe neu;
        neu.rolle = rolle;
        neu.schluessel = schluessel;
        neu.auftritt = static_cast<int>(gruppen.size());
        gruppen.push_back(std::move(neu));
        // The insertion may have moved the vector's storage, so the iterator is taken anew before
        // it is used.
        it = std::prev(gruppen.end());
      }
      it->felder.push_back(feld);
      for (const QString& weg : _feld_wege(feld))
        if (!it->wege.contains(weg)) it->wege.append(weg);
      if (v == 0 && !it->bevorzugter_haupt) it->bevorzugter_haupt = feld.selektor;
    }
  }

  const auto rang = [](const QString& rolle) {
    const qsizetype i = ROLLEN_REIHENFOLGE().indexOf(rolle);
    // indexOf gives -1 for an unknown role, which would sort it to the front; the list's size puts
    // it behind every known role.
    return i < 0 ? ROLLEN_REIHENFOLGE().size() : i;
  };
  std::stable_sort(gruppen.begin(), gruppen.end(), [&](const Feldgruppe& a, const Feldgruppe& b) {
    const qsizetype ra = rang(a.rolle), rb = rang(b.rolle);
    if (ra != rb) return ra < rb;
    if (ra == ROLLEN_REIHENFOLGE().size() && a.rolle != b.rolle) return a.rolle < b.rolle;
    return a.auftritt < b.auftritt;
  });
  // Counts merged groups, not source fields: three variants with one equally named price field
  // each still give 1 for "preis".
  std::map<QString, int> je_rolle;
  for (const Feldgruppe& g : gruppen) ++je_rolle[g.rolle];

  Feldsatz aus;
  for (const Feldgruppe& g : gruppen) {
    // Fixed names and data paths only where the role stands alone: two fields of one role
    // keep their own names and selectors, so they go on reading different things.
    const bool allein = je_rolle[g.rolle] == 1;
    const QString fest = feste_name(g.rolle);
    const Feld& erstes = g.felder.front();
    Feld feld;
    if (allein && !fest.isEmpty())
      feld.name = fest;
    else if (!texte::ist_leer(erstes.name))
      feld.name = erstes.name;
    else
      feld.name = fest.isEmpty() ? u"Feld"_s : fest;
    feld.ist_preis = erstes.ist_preis;
    // When the data path becomes the main selector, the stored selectors all move to the
    // fallbacks.
    const QString daten = datenweg(g.rolle);
    if (allein && !daten.isEmpty())
      feld.selektor = daten;
    else if (g.bevorzugter_haupt && !g.bevorzugter_haupt->isEmpty())
      feld.selektor = *g.bevorzugter_haupt;
    else
      feld.selektor = g.wege.isEmpty() ? QString() : g.wege.front();
    // Every path that is not the main selector is kept. With ".price" in the target and "#price"
    // in the other variant, ".price" leads and "#price" follows. verliert_keinen_weg later relies
    // on this completeness.
    QStringList fallbacks;
    for (const QString& weg : g.wege)
      if (weg != feld.selektor) fallbacks.append(weg);
    feld.selektor_alt = fallbacks;
    aus.push_back(std::move(feld));
  }
  return db::produktbild_ergaenzen(aus);
}

// Only reads and proposes; varianten_zusammenfuehren does the writing. Single-price and tier
// variants are grouped in separate passes, and variants of unknown kind appear in neither.
Zusammenfuehrungsplan Datenbank::varianten_zusammenfuehrungsplan(const QString& domain) {
  // The pointers collected below refer into this vector, so it must stay unchanged until the plan
  // is complete.
  const std::vector<Variante> alle = varianten(domain);
  Zusammenfuehrungsplan plan;
  for (const auto& [art, standardname] : {std::pair{u"einzel"_s, u"Einzelpreis"_s},
                                          std::pair{u"staffel"_s, u"Staffelpreis"_s}}) {
    std::vector<const Variante*> offen;
    for (const Variante& v : alle) {
      if (_technische_variantenart(v) != art) continue;
      // A tier variant without a plain price field is never merged.
      const bool hat_preis = std::any_of(v.felder.begin(), v.felder.end(),
                                         [](const Feld& f) { return _technische_feldrolle(f) == u"preis"_s; });
      if (hat_preis) offen.push_back(&v);
    }

    while (!offen.empty()) {
      std::vector<const Variante*> mitglieder{offen.front()};
      offen.erase(offen.begin());
      std::set<QString> nachweis;
      // Repeats until a full pass adds nobody, because likeness may run through a chain. With A as
      // the start and C, B waiting, C may fail against A in the first pass, B joins, and C then
      // joins through B in the second.
      for (bool dazu = true; dazu;) {
        dazu = false;
        for (auto it = offen.begin(); it != offen.end();) {
          bool bewiesen = false;
          // The loop goes on after the first proof so that the evidence from all members is
          // collected.
          for (const Variante* mitglied : mitglieder) {
            const auto [aehnlich, rollen] = _varianten_technisch_aehnlich(*mitglied, **it);
            if (!aehnlich) continue;
            bewiesen = true;
            nachweis.insert(rollen.begin(), rollen.end());
          }
          if (bewiesen) {
            mitglieder.push_back(*it);
            it = offen.erase(it);
            dazu = true;
          } else {
            ++it;
          }
        }
      }
      if (mitglieder.size() < 2) continue;

      const Variante* ziel = nullptr;
      for (const Variante* m : mitglieder)
        if (m->name == standardname) {
          ziel = m;
          break;
        }
      if (!ziel) {
        // Most sources, then a name the user gave, then the shorter name, then the earlier member.
        const auto besser = [](const Variante* a, const Variante* b) {
          if (a->artikel != b->artikel) return a->artikel > b->artikel;
          const bool auto_a = a->name.startsWith(u"Automatisch"_s), auto_b = b->name.startsWith(u"Automatisch"_s);
          if (auto_a != auto_b) return !auto_a;
          return texte::laenge(a->name) < texte::laenge(b->name);
        };
        // Only a strictly better member replaces the current choice, so on a full tie the earlier
        // one stays.
        ziel = mitglieder.front();
        for (const Variante* m : mitglieder)
          if (besser(m, ziel)) ziel = m;
      }

      std::vector<Variante> kopien;
      for (const Variante* m : mitglieder) kopien.push_back(*m);
      std::optional<Feldsatz> felder = _variantenfelder_vereinen(kopien, ziel->name);
      // A name conflict drops the whole group. Its members have already left the open list, so no
      // smaller combination is tried.
      if (!felder) continue;

      Zusammenfuehrungsgruppe gruppe;
      gruppe.art = art;
      gruppe.ziel = ziel->name;
      for (const Variante* m : mitglieder) {
        gruppe.namen.append(m->name);
        if (m != ziel) gruppe.entfernen.append(m->name);
        // The total includes the target's own sources, not only those that will move.
        gruppe.artikel += m->artikel;
      }
      gruppe.felder = std::move(*felder);
      for (const char* rolle : NACHWEIS_ROLLEN)
        if (nachweis.count(QString::fromLatin1(rolle))) gruppe.nachweis.append(QString::fromLatin1(rolle));
      plan.push_back(std::move(gruppe));
    }
  }
  return plan;
}

Zusammenfuehrungsergebnis Datenbank::varianten_zusammenfuehren(const QString& domain,
                                                               const std::optional<Zusammenfuehrungsplan>& gruppen) {
  const Zusammenfuehrungsplan plan =
      (gruppen && !gruppen->empty()) ? *gruppen : varianten_zusammenfuehrungsplan(domain);
  Zusammenfuehrungsergebnis ergebnis;
  // Counts the groups of the plan, before the checks below pass over some of them.
  ergebnis.gruppen = static_cast<qint64>(plan.size());

  // Earlier writes of the caller are committed first, so a failure undoes this merge alone.
  con.commit();
  try {
    // Kept current because groups may build on each other: if one group moves a source from A to B
    // and a later one merges B into C, the source has to be found under B.
    std::vector<std::pair<qint64, QString>> quellen;  // id and vorlage_name, kept current
    for (const Quelle& quelle : artikel_mit_domain(domain))
      quellen.emplace_back(quelle.ganz(u"id"_s).value_or(0), _wert(quelle, u"vorlage_name"_s, QString()).text());

    for (const Zusammenfuehrungsgruppe& gruppe : plan) {
      QStringList namen;
      for (const QString& name : gruppe.namen)
        if (!namen.contains(name)) namen.append(name);
      // A usable group names its target among the members and has at least one other member;
      // repeated names count once.
      if (gruppe.ziel.isEmpty() || !namen.contains(gruppe.ziel) || namen.size() < 2) continue;

      // Read again for each group, since an earlier group may have rewritten or deleted rows.
      // Unreadable field JSON counts as an empty field set.
      std::map<QString, Feldsatz> gespeichert;
      for (const Zeile& zeile :
           con.abfragen(u"SELECT name, felder_json FROM vorlage_variante WHERE domain = ?"_s, {domain}))
        gespeichert[zeile.text(u"name"_s)] = vorlage_lesen(zeile.text(u"felder_json"_s)).value_or(Feldsatz{});
      std::vector<Feldsatz> mitglieder;
      bool alle_da = true;
      for (const QString& name : namen) {
        const auto it = gespeichert.find(name);
        if (it == gespeichert.end()) {
          alle_da = false;
          break;
        }
        mitglieder.push_back(it->second);
      }
      if (!alle_da) continue;
      if (db::nutzfelder(gruppe.felder).empty() || !verliert_keinen_weg(gruppe.felder, mitglieder)) continue;

      const QString json = vorlage_json(gruppe.felder);
      // A group without a kind gets it from the fields as they read back from the JSON about to be
      // stored.
      const QString art = gruppe.art.isEmpty() ? art_erkennen(vorlage_lesen(json).value_or(Feldsatz{})) : gruppe.art;
      const QString jetzt = zeit::jetzt_text();
      con.ausfuehren(u"UPDATE vorlage_variante SET art = ?, felder_json = ?, geaendert_am = ? "
                     "WHERE domain = ? AND name = ?"_s,
                     {art, json, jetzt, domain, gruppe.ziel});
      QStringList andere = namen;
      andere.removeAll(gruppe.ziel);
      for (auto& [id, name] : quellen) {
        if (!andere.contains(name)) continue;
        con.ausfuehren(u"UPDATE artikel SET vorlage_name = ? WHERE id = ?"_s, {gruppe.ziel, id});
        name = gruppe.ziel;
        ++ergebnis.artikel;
      }
      for (const QString& name : andere)
        ergebnis.entfernt +=
            con.ausfuehren(u"DELETE FROM vorlage_variante WHERE domain = ? AND name = ?"_s, {domain, name});
      // There is one row per domain, so when several groups are applied the fields of the last one
      // remain.
      con.ausfuehren(u"INSERT INTO shop_vorlage (domain, felder_json, geaendert_am) VALUES (?, ?, ?) "
                     "ON CONFLICT(domain) DO UPDATE SET felder_json = excluded.felder_json, "
                     "geaendert_am = excluded.geaendert_am"_s,
                     {domain, json, jetzt});
    }
    // One commit covers all groups; an error in any of them takes back the others too.
    con.commit();
  } catch (...) {
    con.rollback();
    throw;
  }
  return ergebnis;
}

// The judging half of the matcher: a hit against an own article, a hit against a free-text term.

#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "aehnlichkeit.h"
#include "groessen.h"
#include "jsontext.h"
#include "matcher.h"
#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace matcher {

namespace {

// A hit's value as text: missing and null give the empty text, other non-text values their JSON form.
QString text_aus(const Treffer& treffer, const char* schluessel) {
  // A hit that is not a JSON object counts as having no values, so the readers here give an empty
  // text, 0 points or an empty list for it and callers need no check of their own.
  if (!treffer.is_object()) return {};
  const auto it = treffer.find(schluessel);
  if (it == treffer.end() || it->is_null()) return {};
  if (it->is_string()) return texte::aus_utf8(it->get<std::string>());
  return jsontext::kompakt(*it);
}

// A missing or non-numeric value counts as 0 points. The sort below compares through this reader,
// so a hit without a score takes its place as a 0 instead of breaking the comparison.
double punkte_aus(const Treffer& treffer) {
  if (!treffer.is_object()) return 0.0;
  const auto it = treffer.find("punkte");
  return it != treffer.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Entries that are not text are dropped without a trace, so the result can be shorter than the
// array. A key that holds something other than an array gives an empty list.
QStringList liste_aus(const Treffer& treffer, const char* schluessel) {
  QStringList liste;
  if (!treffer.is_object()) return liste;
  const auto it = treffer.find(schluessel);
  if (it == treffer.end() || !it->is_array()) return liste;
  for (const auto& wert : *it)
    if (wert.is_string()) liste.append(texte::aus_utf8(wert.get<std::string>()));
  return liste;
}

nlohmann::ordered_json liste_json(const QStringList& liste) {
  nlohmann::ordered_json feld = nlohmann::ordered_json::array();
  for (const QString& s : liste) feld.push_back(texte::nach_utf8(s));
  return feld;
}

// Content that could not be read becomes JSON null, so the key "inhalt" still stands in the
// verdict and tells a reader that nothing was recognised.
nlohmann::ordered_json inhalt_json(const std::optional<einheiten::Inhalt>& inhalt) {
  if (!inhalt) return nullptr;
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["menge"] = inhalt->menge;
  o["einheit"] = texte::nach_utf8(inhalt->einheit);
  o["basis"] = texte::nach_utf8(inhalt->basis);
  o["gebinde"] = inhalt->gebinde;
  o["gesamt"] = inhalt->gesamt;
  o["text"] = texte::nach_utf8(inhalt->text);
  return o;
}

// The article's content: its content text, else its name.
std::optional<einheiten::Inhalt> artikel_inhalt(const Artikel& artikel) {
  if (auto inhalt = einheiten::inhalt_lesen(artikel.inhalt)) return inhalt;
  return einheiten::inhalt_lesen(artikel.bezeichnung);
}

// The sort is stable: hits with equal points keep the order in which they came in, so their given
// ranking decides ties.
void absteigend_nach_punkten(std::vector<Treffer>& treffer) {
  std::stable_sort(treffer.begin(), treffer.end(),
                   [](const Treffer& a, const Treffer& b) { return punkte_aus(a) > punkte_aus(b); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Article against hit

namespace {

// Pairs own words with foreign ones; the overlap is taken over the shorter list, or over the
// own words alone when `nur_eigene` is set. With `kopf_am_ende` an own word also pairs with a
// foreign compound that ends in it, as a German compound names its kind last ("Butter" and
// "Markenbutter").
double aehnlichkeit_von(const QStringList& eigene, const QStringList& fremde, bool nur_eigene, bool kopf_am_ende) {
  // Besides giving "no likeness" for an empty side, this keeps `basis` further down from being
  // zero.
  if (eigene.isEmpty() || fremde.isEmpty()) return 0.0;
  // Matched foreign words are taken out of this copy, so one foreign word pairs at most once. Own
  // "rot rot" against "rot blau" gives one pair, not two. An own word takes the first fitting word
  // that is left, not the best one.
  QStringList frei = fremde;
  int paare = 0;
  for (const QString& wort : eigene) {
    // Own words of one or two characters must match exactly; from three on, a shared beginning is
    // enough, in either direction, so "tomate" pairs with "tomaten".
    const bool lang = texte::laenge(wort) >= 3;
    for (qsizetype k = 0; k < frei.size(); ++k) {
      const QString& f = frei.at(k);
      if (f == wort || (lang && (f.startsWith(wort) || wort.startsWith(f))) ||
          (kopf_am_ende && texte::laenge(wort) >= 4 && texte::laenge(f) >= texte::laenge(wort) + 3 && f.endsWith(wort))) {
        frei.removeAt(k);
        ++paare;
        break;
      }
    }
  }
  // The choice of basis decides what a short title is worth. With four own words and a two-word
  // title that both pair, the overlap is 2/2 = 1.0 over the shorter list, but 2/4 = 0.5 over the
  // own words.
  const qsizetype basis = nur_eigene ? eigene.size() : std::min(eigene.size(), fremde.size());
  const double ueberlappung = double(paare) / double(basis);
  const double ordnung = aehnlichkeit::verhaeltnis(eigene.join(u' '), fremde.join(u' '));
  // Word overlap counts for 0.8 and the likeness of the joined texts for 0.2. Full overlap with
  // two or more pairs is lifted to at least 0.9, so a different word order cannot pull it down to
  // 0.8. A single pair out of several own words is held at 0.5: three own words against a one-word
  // title would otherwise reach 0.8 or more over the shorter list.
  double wert = 0.8 * ueberlappung + 0.2 * ordnung;
  if (paare >= 2 && ueberlappung >= 0.999)
    wert = std::max(wert, 0.9);
  else if (paare <= 1 && eigene.size() > 1)
    wert = std::min(wert, 0.5);
  return zahltext::runden(std::min(wert, 1.0), 4);
}

// Two adjacent words that the other side writes as one ("rahm spinat", "rahmspinat") become
// that one word.
QStringList komposita_wie(const QStringList& woerter, const QStringList& andere) {
  // Works from left to right and joins two words at a time. A joined pair uses up both words, so
  // the second one cannot start another pair.
  if (woerter.size() < 2) return woerter;
  QStringList aus;
  for (qsizetype i = 0; i < woerter.size(); ++i) {
    if (i + 1 < woerter.size()) {
      const QString zusammen = woerter.at(i) + woerter.at(i + 1);
      if (andere.contains(zusammen)) {
        aus.append(zusammen);
        ++i;
        continue;
      }
    }
    aus.append(woerter.at(i));
  }
  return aus;
}

}  // namespace

// The arguments are not interchangeable, because the 0.5 ceiling for a single pair looks at the
// number of own words. One own word against three foreign ones can score 0.8 or more, while the
// reverse call stops at 0.5. A caller that wants a symmetric answer has to ask both ways, as
// sind_dubletten does.
double _wortaehnlichkeit(const QStringList& eigene, const QStringList& fremde) {
  return aehnlichkeit_von(eigene, fremde, false, false);
}

// The own side is folded first and the foreign side is then folded against that result, so both
// directions meet: "rahm spinat" against "rahmspinat" and the reverse each end as one equal word.
// Extra words in a shop title leave the overlap alone, since it is taken over the own words; they
// lower only the share for order.
double _titelaehnlichkeit(const QStringList& eigene, const QStringList& fremde) {
  const QStringList e = komposita_wie(eigene, fremde);
  return aehnlichkeit_von(e, komposita_wie(fremde, e), true, true);
}

// The better the evidence that was compared, the more points a level asks for. 57 points are
// "wahrscheinlich" without brand or number, but "prüfen" once "marke", "ean" or "han" is among the
// features. "sehr sicher" can be reached only with "ean" or "han", from 88 points on.
QString stufe_von(double punkte, const QStringList& merkmale) {
  const bool stark = merkmale.contains(u"ean"_s) || merkmale.contains(u"han"_s);
  double erste = 75, zweite = 55, dritte = 33;
  if (stark) {
    erste = 88, zweite = 70, dritte = 45;
  } else if (merkmale.contains(u"marke"_s)) {
    erste = 80, zweite = 60, dritte = 38;
  }
  if (punkte >= erste) return stark ? u"sehr sicher"_s : u"wahrscheinlich"_s;
  if (punkte >= zweite) return u"wahrscheinlich"_s;
  if (punkte >= dritte) return u"prüfen"_s;
  return u"vermutlich falsch"_s;
}

namespace {

// What a name says beyond its words: quantities, model numbers, colours and its runs.
struct Namensbild {
  groessen::Lesung lesung;
  QStringList laeufe;
  std::vector<Modellnummer> nummern;
  std::set<QString> farben;
  QString wortgrundlage;  // the text the word split reads: quantities out, model numbers whole
};

// The quantities have to be read first: model numbers and word text are taken from what is left
// over, so a size is not mistaken for a model number or a word. The runs come from the full text,
// and the colours are looked up in those runs.
Namensbild namensbild_lesen(const QString& text) {
  Namensbild b;
  b.lesung = groessen::lesen(text);
  b.laeufe = _laeufe(text);
  b.nummern = _modellnummern(b.lesung.rest);
  b.farben = _farben(b.laeufe);
  b.wortgrundlage = _nummern_zusammen(b.lesung.rest);
  return b;
}

// The article's side of a comparison.
struct Artikelbild {
  Namensbild name;
  QStringList markenwoerter;
};

// A list of hits is scored against one article: its name and brand are read once, not once
// per hit. Nothing here depends on the dictionaries.
const Artikelbild& artikelbild(const Artikel& artikel) {
  // The cache holds one article per thread and is keyed by name and brand alone, so nothing that
  // depends on another field of the article may be stored in it. The returned reference points
  // into the cache; a later call on the same thread with another name or brand overwrites what it
  // shows.
  thread_local QString name_zuletzt, marke_zuletzt;
  thread_local Artikelbild bild;
  // Without this flag a first article with empty name and brand would equal the initial keys and
  // get a picture that was never read.
  thread_local bool gelesen = false;
  if (!gelesen || artikel.bezeichnung != name_zuletzt || artikel.marke != marke_zuletzt) {
    bild = {namensbild_lesen(artikel.bezeichnung), _markenwoerter(artikel.marke)};
    name_zuletzt = artikel.bezeichnung;
    marke_zuletzt = artikel.marke;
    gelesen = true;
  }
  return bild;
}

// Each side has a value the other lacks: "16 GB + 512 GB" against "16 GB" is no contradiction,
// against "16 GB + 1 TB" it is. The text is the first of the hit's values the article lacks.
template <typename Wert, typename FehltDort, typename FehltHier>
std::optional<QString> beide_verschieden(const std::vector<Wert>& eigene, const std::vector<Wert>& fremde,
                                         FehltDort fehlt_beim_treffer, FehltHier fehlt_beim_artikel) {
  if (eigene.empty() || fremde.empty()) return std::nullopt;
  // When the hit names each of the own values, its further values are additional detail: own "16
  // GB" against "16 GB + 1 TB" is no contradiction.
  if (std::none_of(eigene.begin(), eigene.end(), fehlt_beim_treffer)) return std::nullopt;
  for (const Wert& w : fremde)
    if (fehlt_beim_artikel(w)) return w.text;
  return std::nullopt;
}

// Words of a pack ("Beutel", "Flasche") say how, not what; the brand is scored on its own.
// A name of nothing else keeps its words.
QStringList titelwoerter(const QStringList& woerter, const QStringList& markenwoerter) {
  static const std::set<QString> PACKWOERTER{
      u"beutel"_s, u"dose"_s,  u"flasche"_s, u"glas"_s,   u"sack"_s,  u"karton"_s, u"packung"_s, u"pack"_s,
      u"paket"_s,  u"tray"_s,  u"palette"_s, u"blatt"_s,  u"rolle"_s, u"stueck"_s, u"becher"_s,  u"eimer"_s,
      u"schale"_s, u"kiste"_s};
  QStringList aus;
  for (const QString& wort : woerter)
    if (!PACKWOERTER.count(wort) && !markenwoerter.contains(wort)) aus.append(wort);
  return aus.isEmpty() ? woerter : aus;
}

// Sizes that contradict, kind by kind; a kind the content step compared is left to it.
std::optional<QString> groessen_widerspruch(const groessen::Lesung& eigen, const groessen::Lesung& fremd,
                                            const QString& verglichen) {
  // Only kinds the article itself names are looked at, so a size that appears in the hit alone
  // says nothing against it. The kinds are visited in sorted order and the first contradiction
  // ends the search, which makes the reported one predictable.
  std::set<QString> arten;
  for (const groessen::Groesse& g : eigen.groessen) arten.insert(g.art);
  for (const QString& art : arten) {
    if (art == verglichen) continue;
    std::vector<groessen::Groesse> a, b;
    for (const groessen::Groesse& g : eigen.groessen)
      if (g.art == art) a.push_back(g);
    for (const groessen::Groesse& g : fremd.groessen)
      if (g.art == art) b.push_back(g);
    // Builds the test "has no equal in that list" for either side. The lambda keeps a reference to
    // the list, so it must not outlive `a` and `b`. Equality is left to groessen::gleich and not
    // to the written text.
    const auto fehlt_in = [](const std::vector<groessen::Groesse>& andere) {
      return [&andere](const groessen::Groesse& g) {
        return std::none_of(andere.begin(), andere.end(),
                            [&](const groessen::Groesse& x) { return groessen::gleich(g, x); });
      };
    };
    const auto abweichung = beide_verschieden(a, b, fehlt_in(b), fehlt_in(a));
    if (abweichung) return abweichung;
  }
  return std::nullopt;
}

}  // namespace

// Evidence that can be compared adds an entry of weight and value, and the points are the weighted
// mean of these entries; evidence missing on one side mostly adds none and so costs nothing.
// Contradictions are gathered separately and act as ceilings on the mean. The order of the steps
// matters: the maker number must join the own numbers before model numbers are compared, and the
// content step must run before the sizes.
Wertung bewerten(const Artikel& artikel, const Treffer& treffer) {
  struct Posten {
    double gewicht;
    double wert;
  };
  std::vector<Posten> posten;
  std::set<QString> merkmale;
  Wertung w;
  const QString titel = text_aus(treffer, "titel");
  const QString url = text_aus(treffer, "url");
  const QString artikelnummer = text_aus(treffer, "artikelnummer");
  // Whatever contradicts the article; without a matching EAN it keeps the hit below "wahrscheinlich".
  bool widerspruch = false;

  const QString eigene_ean = texte::trimmen(artikel.ean);
  w.ean = texte::trimmen(text_aus(treffer, "ean"));
  // The hit's own EAN field goes first; title and address are searched only when it is empty. The
  // number found is also handed back in the result, even if the article has no EAN to compare it
  // with.
  if (w.ean.isEmpty()) w.ean = ean_finden({titel, url});
  bool ean_widerspruch = false;
  bool ean_gleich = false;
  if (!eigene_ean.isEmpty() && !w.ean.isEmpty()) {
    // The feature records that two EANs were compared, not that they agree. After a mismatch
    // stufe_von therefore applies its strict limits as well.
    merkmale.insert(u"ean"_s);
    if (eigene_ean == w.ean) {
      posten.push_back({GEWICHT_EAN, 1.0});
      ean_gleich = true;
      w.gruende.append(u"EAN stimmt überein"_s);
    } else {
      posten.push_back({GEWICHT_EAN, 0.0});
      ean_widerspruch = true;
      w.gruende.append(u"EAN weicht ab"_s);
    }
  }

  const Artikelbild& artikelseite = artikelbild(artikel);
  const QStringList& markenwoerter = artikelseite.markenwoerter;
  // This must be a copy: the maker number is appended to its numbers and runs below, and the
  // cached picture would otherwise carry it over to other hits and to articles that share name and
  // brand.
  Namensbild eigen = artikelseite.name;
  const Namensbild fremd = namensbild_lesen(titel);
  // Where the hit may name a number: its title, its article number and its address, each on
  // its own, so that no number is glued across them.
  std::optional<std::pair<QStringList, QStringList>> weitere_laeufe;  // read when first needed
  // The title is tried first because its runs are already at hand. Article number and address are
  // split only when the title fails, and then once for all further questions about this hit.
  const auto beim_treffer = [&](const QString& form) {
    if (_nummer_drin(fremd.laeufe, form)) return true;
    if (!weitere_laeufe) weitere_laeufe.emplace(_laeufe(artikelnummer), _laeufe(url));
    return _nummer_drin(weitere_laeufe->first, form) || _nummer_drin(weitere_laeufe->second, form);
  };

  const QString han = _nummernform(artikel.hersteller_nr);
  bool han_gefunden = false;
  // A maker number shorter than four characters is left out altogether. A longer one joins the
  // article's numbers even if the hit does not name it, so that another model number in the title
  // can count as a contradiction later. Not finding it adds no zero entry, because many titles
  // simply omit it.
  if (texte::laenge(han) >= 4) {
    eigen.nummern.push_back({han, texte::trimmen(artikel.hersteller_nr)});
    eigen.laeufe.append(u"\n"_s);  // keeps the name's last run and the number apart
    eigen.laeufe.append(_laeufe(artikel.hersteller_nr));
    if (beim_treffer(han)) {
      han_gefunden = true;
      posten.push_back({GEWICHT_HAN, 1.0});
      merkmale.insert(u"han"_s);
      w.gruende.append(u"Herstellernummer gefunden"_s);
    }
  }

  // The order of the cases matters. The title is searched before a differing brand field is held
  // against the hit, so a title that names the brand outweighs a field that says something else. A
  // brand the hit does not state adds a reason but no entry, and so leaves the mean alone.
  if (!texte::ist_leer(artikel.marke)) {
    const QString fremde_marke = text_aus(treffer, "marke");
    if (_markenwoerter_gleich(markenwoerter, _markenwoerter(fremde_marke))) {
      posten.push_back({GEWICHT_MARKE, 1.0});
      merkmale.insert(u"marke"_s);
      w.gruende.append(u"Marke stimmt"_s);
    } else if (_nummer_drin(fremd.laeufe, markenwoerter.join(QString()))) {
      posten.push_back({GEWICHT_MARKE, 0.9});
      merkmale.insert(u"marke"_s);
      w.gruende.append(u"Marke im Titel"_s);
    } else if (!texte::ist_leer(fremde_marke)) {
      posten.push_back({GEWICHT_MARKE, 0.0});
      merkmale.insert(u"marke"_s);
      widerspruch = true;
      w.gruende.append(u"andere Marke: "_s + fremde_marke);
    } else {
      w.gruende.append(u"Marke im Treffer nicht genannt"_s);
    }
  }

  const QStringList eigene_woerter = titelwoerter(woerter(eigen.wortgrundlage, true), markenwoerter);
  const bool titel_geprueft = !eigene_woerter.isEmpty();
  double titel_wert = 0;
  if (titel_geprueft) {
    // The article's brand words are taken out of both sides, so the brand does not count a second
    // time through the title. A hit without usable title words gets 0.0 here, and that zero enters
    // the mean with the full title weight.
    titel_wert = _titelaehnlichkeit(eigene_woerter, titelwoerter(titel_woerter(fremd.wortgrundlage), markenwoerter));
    merkmale.insert(u"titel"_s);
    posten.push_back({GEWICHT_TITEL, titel_wert});
    w.gruende.append(titel_wert >= 0.8   ? u"Bezeichnung passt sehr gut"_s
                     : titel_wert >= 0.5 ? u"Bezeichnung passt grob"_s
                                         : u"Bezeichnung passt kaum"_s);
  }

  // treffer_bewerten reads the content beforehand and passes it in with the article; a direct call
  // without it has the content read here.
  const std::optional<einheiten::Inhalt> eigener_inhalt =
      artikel.inhalt_gelesen ? *artikel.inhalt_gelesen : artikel_inhalt(artikel);
  w.inhalt = einheiten::inhalt_lesen(titel);
  QString verglichen;
  if (eigener_inhalt && w.inhalt) {
    const double gleich = einheiten::mengen_aehnlichkeit(eigener_inhalt, w.inhalt);
    merkmale.insert(u"inhalt"_s);
    posten.push_back({GEWICHT_INHALT, gleich});
    // Another pack size or content is another article, however close.
    if (gleich < 0.995) widerspruch = true;
    // Only content that could really be compared takes its kind away from the size check below.
    // With units that do not compare, `verglichen` stays unset and the sizes are still checked
    // kind by kind.
    if (einheiten::vergleichbar(eigener_inhalt, w.inhalt)) verglichen = eigener_inhalt->basis;
    w.gruende.append(gleich >= 0.995 ? u"Inhalt identisch"_s
                     : gleich >= 0.9 ? u"Inhalt fast gleich"_s
                     : gleich > 0    ? u"Inhalt weicht ab"_s
                                     : u"andere Einheit"_s);
  } else if (eigener_inhalt) {
    w.gruende.append(u"Inhalt beim Treffer unbekannt"_s);
  }

  if (const auto abweichung = groessen_widerspruch(eigen.lesung, fremd.lesung, verglichen)) {
    widerspruch = true;
    w.gruende.append(u"andere Größe: "_s + *abweichung);
  }
  // A model number of letters and digits that both name agrees as a maker number would.
  const bool nummer_bestaetigt = std::any_of(eigen.nummern.begin(), eigen.nummern.end(), [&](const Modellnummer& n) {
    return n.form.size() >= 4 && std::any_of(n.form.begin(), n.form.end(), [](QChar z) { return z.isLetter(); }) &&
           std::any_of(n.form.begin(), n.form.end(), [](QChar z) { return z.isDigit(); }) && beim_treffer(n.form);
  });
  // A number counts as named by the other side when it stands there as whole tokens, so
  // "MZ-77E1T0B" is in "MZ-77E1T0B/EU", and "KX-TG6645B" is not "KX-TG6572R".
  if (const auto abweichung = beide_verschieden(
          eigen.nummern, fremd.nummern, [&](const Modellnummer& n) { return !beim_treffer(n.form); },
          [&](const Modellnummer& n) { return !_nummer_drin(eigen.laeufe, n.form); })) {
    widerspruch = true;
    w.gruende.append(u"andere Modellnummer: "_s + *abweichung);
  }
  // One shared colour is enough to agree: "schwarz" against "schwarz, rot" passes, "schwarz"
  // against "rot" does not. If either side names no colour, nothing is concluded.
  if (!eigen.farben.empty() && !fremd.farben.empty() &&
      std::none_of(fremd.farben.begin(), fremd.farben.end(), [&](const QString& f) { return eigen.farben.count(f); })) {
    widerspruch = true;
    w.gruende.append(u"andere Farbe: "_s + QStringList(fremd.farben.begin(), fremd.farben.end()).join(u", "_s));
  }

  double summe = 0, gewichte = 0;
  for (const Posten& p : posten) {
    summe += p.gewicht * p.wert;
    gewichte += p.gewicht;
  }
  // With a title of 0.6 and a brand of 1.0 at equal weights this gives 80 points. A hit with
  // nothing to compare has no weights and gets 0 instead of a division by zero.
  double punkte = gewichte > 0 ? 100.0 * summe / gewichte : 0.0;
  // The ceilings only lower the points, so where several apply the lowest one holds, whatever
  // their order.
  if (ean_widerspruch) punkte = std::min(punkte, DECKEL_EAN_WIDERSPRUCH);
  // An equal EAN lifts both ceilings in this block. Contradicting evidence still lowers the mean
  // through its zero entries, and its reasons stay in the list.
  if (!ean_gleich) {
    if (widerspruch) punkte = std::min(punkte, DECKEL_WIDERSPRUCH);
    // The absence of evidence is no agreement: a title that covers the name only in part
    // (a short title inside a long name, half of the words) confirms nothing on its own.
    if (titel_geprueft && !han_gefunden && !nummer_bestaetigt && titel_wert < TITEL_BESTAETIGT)
      punkte = std::min(punkte, DECKEL_UNBESTAETIGT);
  }
  // A missing price adds a reason but does not touch the points.
  const auto preis = treffer.is_object() ? treffer.find("preis") : treffer.end();
  if (!treffer.is_object() || preis == treffer.end() || preis->is_null()) w.gruende.append(u"kein Preis erkannt"_s);
  punkte = std::clamp(punkte, 0.0, 100.0);
  if (eigene_ean.isEmpty() && titel_geprueft) w.gruende.append(u"ohne EAN geprüft"_s);

  // The level is taken from the unrounded points: 54.6 is reported as 55 and yet stays "prüfen"
  // where the limit is 55. The features come out of a set, so they are free of duplicates and
  // sorted.
  w.punkte = int(zahltext::runden_ganz(punkte));
  w.merkmale = QStringList(merkmale.begin(), merkmale.end());
  w.stufe = stufe_von(punkte, w.merkmale);
  return w;
}

// These keys are also the contract with nach_ablehnung, which reads "punkte", "gruende" and
// "merkmale" back from the hit and rewrites "stufe". Renaming one here means renaming it there.
nlohmann::ordered_json wertung_json(const Wertung& wertung) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["punkte"] = wertung.punkte;
  o["stufe"] = texte::nach_utf8(wertung.stufe);
  o["gruende"] = liste_json(wertung.gruende);
  o["ean"] = texte::nach_utf8(wertung.ean);
  o["inhalt"] = inhalt_json(wertung.inhalt);
  o["merkmale"] = liste_json(wertung.merkmale);
  return o;
}

// Works on copies and leaves the given hits as they are. An entry that is not an object becomes a
// new object holding just the verdict, so the result has as many entries as the input.
std::vector<Treffer> treffer_bewerten(const Artikel& artikel, const std::vector<Treffer>& treffer) {
  Artikel mit_inhalt = artikel;
  mit_inhalt.inhalt_gelesen = artikel_inhalt(artikel);  // once per list, not once per hit
  std::vector<Treffer> bewertet;
  bewertet.reserve(treffer.size());
  for (const Treffer& t : treffer) {
    Treffer kopie = t.is_object() ? t : Treffer::object();
    const nlohmann::ordered_json wertung = wertung_json(bewerten(mit_inhalt, t));
    // Keys of the same name are overwritten: the hit's "ean" becomes the trimmed or found one, and
    // its "inhalt" becomes what was read from the title. Its other fields stay.
    for (const auto& [schluessel, wert] : wertung.items()) kopie[schluessel] = wert;
    bewertet.push_back(std::move(kopie));
  }
  absteigend_nach_punkten(bewertet);
  return bewertet;
}

// Two hits count as the same offer when their titles are alike enough and their contents do not
// differ. Hits without title words are not duplicates, not even of each other. If only one title
// states a content, the titles alone decide.
bool sind_dubletten(const Treffer& a, const Treffer& b, double schwelle) {
  const QString titel_a = text_aus(a, "titel");
  const QString titel_b = text_aus(b, "titel");
  const QStringList wa = woerter(titel_a, false);
  const QStringList wb = woerter(titel_b, false);
  if (wa.isEmpty() || wb.isEmpty()) return false;
  if (std::max(_wortaehnlichkeit(wa, wb), _wortaehnlichkeit(wb, wa)) < schwelle) return false;
  const auto ia = einheiten::inhalt_lesen(titel_a);
  const auto ib = einheiten::inhalt_lesen(titel_b);
  // Another pack size is another variant.
  if (ia && ib) return einheiten::mengen_aehnlichkeit(ia, ib) >= 0.995;
  return true;
}

// Changes the given list in place and returns that same list. Hits the user confirmed are left
// out, however close they are to a rejected one. Calling it again with the same rejections changes
// nothing more, since points are only lowered and the reason is added once.
std::vector<Treffer>& nach_ablehnung(std::vector<Treffer>& treffer, const std::vector<Treffer>& abgelehnt) {
  static const std::string GRUND = texte::nach_utf8(u"ähnelt einem abgelehnten Treffer"_s);
  for (Treffer& t : treffer) {
    if (!t.is_object() || text_aus(t, "entscheidung") == u"bestaetigt"_s) continue;
    const bool aehnelt = std::any_of(abgelehnt.begin(), abgelehnt.end(),
                                     [&t](const Treffer& weg) { return sind_dubletten(t, weg); });
    if (!aehnelt) continue;
    const double punkte = punkte_aus(t);
    if (punkte > DECKEL_ABGELEHNT) t["punkte"] = int(DECKEL_ABGELEHNT);
    // Access by key creates a missing "gruende" as null, and the next line turns that, or another
    // value that is no array, into an empty list before anything is appended.
    auto& gruende = t["gruende"];
    if (!gruende.is_array()) gruende = nlohmann::ordered_json::array();
    if (std::find(gruende.begin(), gruende.end(), GRUND) == gruende.end()) gruende.push_back(GRUND);
    // The level has to be derived after the points were lowered. The features are read back from
    // the hit, so the limits are the same ones its first verdict used.
    t["stufe"] = texte::nach_utf8(stufe_von(punkte_aus(t), liste_aus(t, "merkmale")));
  }
  absteigend_nach_punkten(treffer);
  return treffer;
}

// ---------------------------------------------------------------------------------------------
// Term against hit

bool _wort_treffer(const QStringList& tokens, const QString& wort) {
  // An empty word has to stop here, because every token begins with the empty text and would
  // match.
  if (wort.isEmpty()) return false;
  static const QRegularExpression ZIFFER(u"[0-9]"_s);
  // Words with a digit must equal a whole token, so "500" is not found in "1500" and "10" not in
  // "100".
  if (wort.contains(ZIFFER)) return tokens.contains(wort);
  const qsizetype laenge = texte::laenge(wort);
  // A final "s" is dropped from words of five or more characters, so "chips" also finds "chip".
  // Shorter words such as "keks" keep it.
  const QString basis = laenge > 4 && wort.endsWith(u's') ? wort.chopped(1) : wort;
  const qsizetype basis_laenge = texte::laenge(basis);
  const bool lang = laenge >= 4;
  for (const QString& token : tokens) {
    const qsizetype token_laenge = texte::laenge(token);
    if (token == wort || token == basis) return true;
    if (lang && (token.startsWith(wort) || token.startsWith(basis))) return true;  // compound head
    if (token_laenge >= 4 && wort.startsWith(token)) return true;                   // inflection
    if (token_laenge >= basis_laenge + 3 && token.endsWith(basis)) return true;    // compound end
  }
  // Finds a word that the text writes apart, by gluing up to three neighbouring tokens. For
  // "rahmspinat", "rahm" and "spinat" are joined and match. Gluing stops once the piece is as long
  // as the word, as more text could not make it equal.
  if (laenge >= 5 && tokens.size() >= 2) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
      QString kleber = tokens.at(i);
      for (qsizetype k = i + 1; k < std::min(i + 3, tokens.size()); ++k) {
        if (texte::laenge(kleber) >= laenge) break;
        kleber += tokens.at(k);
        if (kleber == wort || kleber == basis) return true;
      }
    }
  }
  return false;
}

bool _geklebt(const QStringList& begriff_tokens, const QStringList& ziel_tokens) {
  // Joins both sides completely, so spaces no longer matter on either: "rahm spinat" is found in
  // "tk rahmspinat". The match may begin inside a token, and below five characters such chance
  // hits would be too frequent.
  const QString begriff = begriff_tokens.join(QString());
  return texte::laenge(begriff) >= 5 && ziel_tokens.join(QString()).contains(begriff);
}

bool _wort_drin(const QString& text, const QString& wort) { return _wort_treffer(_tokens(text), _vereinheitlichen(wort)); }

namespace {

// Words that contradict a property wherever they stand.
const std::map<QString, std::set<QString>>& WIDERSPRUCH_WORT() {
  static const std::map<QString, std::set<QString>> t{{u"glutenfrei"_s, {u"glutenhaltig"_s}},
                                                      {u"laktosefrei"_s, {u"laktosehaltig"_s}},
                                                      {u"zuckerfrei"_s, {u"zuckerhaltig"_s, u"gezuckert"_s}}};
  return t;
}

// Words that announce an ingredient.
const std::set<QString>& MIT_MARKER() {
  static const std::set<QString> t{u"mit"_s, u"enthält"_s, u"enthalt"_s, u"enthaelt"_s};
  return t;
}

// Ingredients that contradict a property when they follow such a word.
const std::map<QString, std::set<QString>>& WIDERSPRUCH_STOFF() {
  static const std::map<QString, std::set<QString>> t{
      {u"glutenfrei"_s, {u"gluten"_s, u"weizen"_s}},
      {u"laktosefrei"_s, {u"milch"_s, u"sahne"_s, u"laktose"_s, u"milchpulver"_s}},
      {u"zuckerfrei"_s, {u"zucker"_s}},
      {u"vegan"_s,
       {u"ei"_s, u"eier"_s, u"huhn"_s, u"rind"_s, u"fisch"_s, u"honig"_s, u"milch"_s, u"sahne"_s, u"butter"_s,
        u"fleisch"_s, u"schwein"_s, u"gelatine"_s}},
      {u"vegetarisch"_s, {u"huhn"_s, u"rind"_s, u"fisch"_s, u"fleisch"_s, u"schwein"_s, u"gelatine"_s}}};
  return t;
}

// A property the texts do not mention still keeps 0.4, because silence is weaker than a
// contradiction, which gives 0.
double faktor_von(const QString& status) {
  if (status == EIG_BESTAETIGT) return 1.0;
  if (status == EIG_WIDERSPROCHEN) return 0.0;
  return 0.4;
}

// An ingredient counts only directly after an announcing word: "mit milch" contradicts "vegan",
// while "milch" alone or "mit viel milch" does not. A property listed in neither table cannot be
// contradicted.
bool widersprochen(const QString& eigenschaft, const QStringList& tokens) {
  const auto wort = WIDERSPRUCH_WORT().find(eigenschaft);
  const auto stoff = WIDERSPRUCH_STOFF().find(eigenschaft);
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    if (wort != WIDERSPRUCH_WORT().end() && wort->second.count(tokens.at(i))) return true;
    if (stoff != WIDERSPRUCH_STOFF().end() && i + 1 < tokens.size() && MIT_MARKER().count(tokens.at(i)) &&
        stoff->second.count(tokens.at(i + 1)))
      return true;
  }
  return false;
}

// Wished properties: the explicit list's non-empty entries when given (an empty list wishes
// none), else those of the term.
Eigenschaften gewuenscht(const Begriffsteile& teile, const std::optional<QStringList>& eigenschaften) {
  if (!eigenschaften) return teile.eigenschaften;
  Eigenschaften wunsch;
  for (const QString& e : *eigenschaften)
    if (!e.isEmpty()) wunsch.insert(e);
  return wunsch;
}

}  // namespace

// Confirmation is tested first and wins: a text that says "vegan" and also "mit milch" confirms
// it. The texts are joined before the split, so an announcing word at the end of one and an
// ingredient at the start of the next stand side by side.
std::map<QString, QString> eigenschaft_status(const Eigenschaften& gewuenscht, const QStringList& texte) {
  std::map<QString, QString> status;
  if (gewuenscht.empty()) return status;
  const QString text = texte.join(u' ');
  const QStringList tokens = _tokens(text);
  const Eigenschaften belegt = _eigenschaften_erweitern(eigenschaften_aus(text));
  for (const QString& e : gewuenscht) {
    if (belegt.count(e))
      status[e] = EIG_BESTAETIGT;
    else if (widersprochen(e, tokens))
      status[e] = EIG_WIDERSPROCHEN;
    else
      status[e] = EIG_UNVERIFIZIERT;
  }
  return status;
}

// The factor is the mean over the wished properties: one confirmed, one unverified and one
// contradicted give (1.0 + 0.4 + 0.0) / 3, about 0.47. Without wishes the struct's defaults are
// returned, and passgenauigkeit_text multiplies by that factor too.
Eigenschaftsbewertung eigenschaft_bewertung(const Eigenschaften& gewuenscht, const QStringList& texte) {
  Eigenschaftsbewertung b;
  if (gewuenscht.empty()) return b;
  double summe = 0;
  for (const auto& [eigenschaft, status] : eigenschaft_status(gewuenscht, texte)) {
    summe += faktor_von(status);
    b.alle_bestaetigt = b.alle_bestaetigt && status == EIG_BESTAETIGT;
    b.widerspruch = b.widerspruch || status == EIG_WIDERSPROCHEN;
    // The display name of a property is its canonical name.
    b.gruende.append(eigenschaft + (status == EIG_BESTAETIGT      ? u" bestätigt"_s
                                    : status == EIG_WIDERSPROCHEN ? u" widersprochen"_s
                                                                  : u" nicht verifiziert"_s));
  }
  b.faktor = summe / double(gewuenscht.size());
  return b;
}

QString eigenschaft_hinweis(const QString& begriff, const QStringList& texte,
                            const std::optional<QStringList>& eigenschaften) {
  return eigenschaft_bewertung(gewuenscht(begriff_teile(begriff), eigenschaften), texte).gruende.join(u" · "_s);
}

// A word in the title counts 1, one found only in the raw text 0.75. For two words, one in each,
// that is 175 / 2 = 87.5, so 88 points; one unverified property brings it to 35. A term with
// properties but no words starts at 100 and is decided by the properties alone.
int passgenauigkeit_text(const QString& begriff, const QString& titel, const QString& rohtext,
                         const std::optional<QStringList>& eigenschaften) {
  const Begriffsteile teile = begriff_teile(begriff);
  const Eigenschaften wunsch = gewuenscht(teile, eigenschaften);
  if (teile.woerter.isEmpty() && wunsch.empty()) return 100;
  double wert = 100.0;
  if (!teile.woerter.isEmpty()) {
    const QStringList titel_tokens = _tokens(titel);
    const QStringList roh_tokens = _tokens(rohtext);
    double summe = 0;
    for (const QString& wort : teile.woerter) {
      if (_wort_treffer(titel_tokens, wort))
        summe += 1.0;
      else if (!roh_tokens.isEmpty() && _wort_treffer(roh_tokens, wort))
        summe += 0.75;
    }
    wert = summe * 100.0 / double(teile.woerter.size());
    if (teile.woerter.size() > 1 && _vereinheitlichen(titel).contains(teile.woerter.join(u' ')))
      wert = std::min(100.0, wert + 15.0);
    // A term found in glued form replaces the word score, since single words may miss although the
    // whole stands there in another spelling.
    if (_geklebt(teile.woerter, titel_tokens) || _geklebt(teile.woerter, roh_tokens)) wert = 100.0;
  }
  // The properties come last, so they also reduce a perfect word score: a single wished property
  // that is contradicted brings the result to 0.
  wert *= eigenschaft_bewertung(wunsch, {titel, rohtext}).faktor;
  return std::clamp(int(zahltext::runden_ganz(wert)), 0, 100);
}

// A yes or no answer, stricter than the score above: each needed word must be found in some form,
// unless the whole term turns up glued together. A term without words, for instance one made of
// properties only, fits everything.
bool passt_zum_begriff(const QString& begriff, const QStringList& texte, const QString& marke) {
  const QStringList woerter_des_begriffs = begriff_teile(begriff).woerter;
  if (woerter_des_begriffs.isEmpty()) return true;
  const QStringList tokens = _tokens(texte.join(u' '));
  QStringList normal, formen;
  for (const QString& token : tokens) {
    normal.append(normalisieren(token));
    formen.append(_wortformen(token, false));
  }
  const QStringList markenwoerter = _markenwoerter(marke);
  const QString marke_zusammen = markenwoerter.join(QString());
  QStringList noetig;
  for (const QString& wort : woerter_des_begriffs) {
    const QString n = normalisieren(wort);
    // Words of the given brand are not demanded from the texts, whether the term writes the brand
    // in separate words or as one. The caller already knows the brand, and a text often leaves it
    // out.
    if (!markenwoerter.contains(n) && n != marke_zusammen) noetig.append(wort);
  }
  // If the term is nothing but the brand, its words are demanded after all; an empty list would
  // accept every text.
  if (noetig.isEmpty()) noetig = woerter_des_begriffs;
  const bool alle = std::all_of(noetig.begin(), noetig.end(), [&formen](const QString& wort) {
    const QStringList eigene_formen = _wortformen(wort, true);
    return std::any_of(eigene_formen.begin(), eigene_formen.end(),
                       [&formen](const QString& form) { return _wort_treffer(formen, form); });
  });
  if (alle) return true;
  // The glued comparison is made twice, on the tokens as they are and on their normalised forms,
  // with term and text treated alike in both.
  QStringList begriff_normal;
  for (const QString& wort : woerter_des_begriffs) begriff_normal.append(normalisieren(wort));
  return _geklebt(woerter_des_begriffs, tokens) || _geklebt(begriff_normal, normal);
}

}  // namespace matcher

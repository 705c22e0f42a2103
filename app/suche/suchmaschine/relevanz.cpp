/*
 * Scores found products against a search term or an article, then filters and orders them. One of
 * the two rating functions has to run first, since filtering reads the points and the merchandise
 * flag they leave in each record. The matcher supplies the base score; this code lowers it for
 * merchandise nobody asked for and for prices far above the rest. Those caps only ever reduce
 * points, and a reason is recorded in the product for the user of the list. Nothing is kept
 * between calls apart from constant word tables.
 */
#include "relevanz.h"

#include "texte.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace suchmaschine::relevanz {

namespace {

constexpr int MERCH_DECKEL_BEGRIFF = 20;
constexpr int MERCH_DECKEL_ARTIKEL = 25;
constexpr int AUSREISSER_DECKEL = 40;
constexpr double AUSREISSER_FAKTOR = 4.0;
// With fewer positive prices than this, the median says too little and no product is marked.
constexpr int AUSREISSER_MINDESTZAHL = 4;

QStringList woerter_von(const QString& text) { return matcher::_tokens(matcher::normalisieren(text)); }

// Compares by prefix, so "tasse" also hits "tassen". An empty word would match the first title
// word, which is why ausgeschlossen skips empty entries.
bool wort_beginnt(const QStringList& woerter, const QString& wort) {
  for (const QString& w : woerter)
    if (w.startsWith(wort)) return true;
  return false;
}

// Final points win over the plain match score, and an unrated product counts as 0. Caps and
// sorting read scores through this function, so they also work when only passgenauigkeit is set.
int punkte_von(const Fund& f) { return f.punkte.value_or(f.passgenauigkeit.value_or(0)); }

// Keeps the reason list free of repeats when the same products are rated by term more than once.
void grund_einmal(Fund& f, const QString& grund) {
  if (!f.gruende.contains(grund)) f.gruende << grund;
}

matcher::Treffer als_treffer(const Fund& f) {
  matcher::Treffer t = matcher::Treffer::object();
  t["titel"] = texte::nach_utf8(f.titel);
  t["url"] = texte::nach_utf8(f.url);
  t["ean"] = texte::nach_utf8(f.ean);
  t["marke"] = texte::nach_utf8(f.marke);
  t["artikelnummer"] = texte::nach_utf8(f.artikelnummer);
  if (f.preis)
    t["preis"] = *f.preis;
  else
    t["preis"] = nullptr;
  return t;
}

void preis_ausreisser_markieren(std::vector<Fund>& treffer) {
  std::vector<double> preise;
  for (const Fund& f : treffer)
    if (f.preis && *f.preis > 0) preise.push_back(*f.preis);
  if (static_cast<int>(preise.size()) < AUSREISSER_MINDESTZAHL) return;
  std::sort(preise.begin(), preise.end());
  // For an even count this is the upper of the two middle prices. From 10, 12, 14 and 90 it takes
  // 14, so the bound is 56 and only 90 is marked; a price of exactly 56 would pass.
  const double median = preise[preise.size() / 2];
  for (Fund& f : treffer) {
    if (!f.preis || *f.preis <= AUSREISSER_FAKTOR * median) continue;
    f.preis_ausreisser = true;
    // The flag is set in any case, but points and reasons change only above the cap. A second run
    // therefore finds 40 points and does not add the reason again.
    if (punkte_von(f) > AUSREISSER_DECKEL) {
      f.punkte = AUSREISSER_DECKEL;
      f.gruende << GRUND_AUSREISSER;
    }
  }
}

// A no-product title counts as a whole phrase: "Fehler 404" is one, "Sorte 1404" is not.
bool kein_produkt(const QString& titel) {
  const QString klein = texte::klein(titel);
  // Positions outside the title count as a boundary, so a phrase at its very start or end is still
  // recognised.
  auto wortzeichen = [&klein](qsizetype i) { return i >= 0 && i < klein.size() && klein[i].isLetterOrNumber(); };
  for (const QString& k : KEIN_PRODUKT()) {
    for (qsizetype i = klein.indexOf(k); i >= 0; i = klein.indexOf(k, i + 1))
      if (!wortzeichen(i - 1) && !wortzeichen(i + k.size())) return true;
  }
  return false;
}

bool ausgeschlossen(const QStringList& titelwoerter, const QStringList& ausschluss) {
  for (const QString& wort : ausschluss) {
    // The excluded word gets the same normalisation as the title words; otherwise differences in
    // spelling form would prevent a match.
    const QString w = matcher::normalisieren(texte::trimmen(wort));
    if (!w.isEmpty() && wort_beginnt(titelwoerter, w)) return true;
  }
  return false;
}

}  // namespace

// Entries are lower case with umlauts written out, and are compared with normalised words. A new
// entry must be in that form and should not be the start of an ordinary product word, because
// titles are matched by prefix.
const QStringList& MERCH_WOERTER() {
  static const QStringList woerter{
      u"cap"_s,          u"pin"_s,          u"set"_s,           u"uhr"_s,           u"deko"_s,
      u"glas"_s,         u"krug"_s,         u"leer"_s,          u"fahne"_s,         u"figur"_s,
      u"jacke"_s,        u"kanne"_s,        u"liege"_s,         u"merch"_s,         u"schal"_s,
      u"shirt"_s,        u"stuhl"_s,        u"tasse"_s,         u"banner"_s,        u"becher"_s,
      u"button"_s,       u"flagge"_s,       u"formel"_s,        u"hoodie"_s,        u"kissen"_s,
      u"magnet"_s,       u"muetze"_s,       u"poster"_s,        u"puzzle"_s,        u"racing"_s,
      u"schirm"_s,       u"socken"_s,       u"tasche"_s,        u"trikot"_s,        u"tshirt"_s,
      u"armband"_s,      u"fanshop"_s,      u"figuren"_s,       u"glaeser"_s,       u"kostuem"_s,
      u"kuehler"_s,      u"leergut"_s,      u"oeffner"_s,       u"sammler"_s,       u"sticker"_s,
      u"tablett"_s,      u"vintage"_s,      u"badetuch"_s,      u"geschenk"_s,      u"handtuch"_s,
      u"kalender"_s,     u"kuehlbox"_s,     u"pullover"_s,      u"rucksack"_s,      u"sammlung"_s,
      u"anhaenger"_s,    u"aufkleber"_s,    u"beutelset"_s,     u"gutschein"_s,     u"powerbank"_s,
      u"rennwagen"_s,    u"spielzeug"_s,    u"dekoration"_s,    u"eiswuerfel"_s,    u"fanartikel"_s,
      u"geldboerse"_s,   u"modellauto"_s,   u"motorsport"_s,    u"trikotsatz"_s,    u"geschenkbox"_s,
      u"geschenkset"_s,  u"kuehltasche"_s,  u"untersetzer"_s,   u"verkleidung"_s,   u"kuehlschrank"_s,
      u"portemonnaie"_s, u"sonnenschirm"_s, u"sammlerstueck"_s, u"flaschenoeffner"_s, u"schluesselanhaenger"_s,
  };
  return woerter;
}

// Singular and plural both need an entry: kein_produkt matches whole phrases, so "suchergebnis" is
// not found inside "suchergebnisse". Entries must be lower case, as the title is lowered before
// the comparison.
const QStringList& KEIN_PRODUKT() {
  static const QStringList titel{u"suchergebnis"_s, u"suchergebnisse"_s, u"keine ergebnisse"_s,
                                 u"seite nicht gefunden"_s, u"404"_s};
  return titel;
}

// A merchandise word is foreign when the title has a word starting with it and the search does not
// contain exactly that word. Searching "tee" with the title "tee tasse" yields "tasse"; searching
// "tasse" yields nothing.
QStringList fremde_merchwoerter(const QString& begriff, const QString& titel) {
  const QStringList gesucht = woerter_von(begriff);
  const QStringList titelwoerter = woerter_von(titel);
  QStringList gefunden;
  for (const QString& m : MERCH_WOERTER())
    if (!gesucht.contains(m) && wort_beginnt(titelwoerter, m)) gefunden << m;
  return gefunden;
}

std::pair<int, QStringList> punkte_fuer_begriff(const QString& begriff, const QString& titel, const QString& rohtext,
                                                const std::optional<QStringList>& eigenschaften) {
  int punkte = matcher::passgenauigkeit_text(begriff, titel, rohtext.isEmpty() ? titel : rohtext, eigenschaften);
  QStringList merch = fremde_merchwoerter(begriff, titel);
  // A score of 85 drops to 20, while one of 12 stays at 12.
  if (!merch.isEmpty()) punkte = std::min(punkte, MERCH_DECKEL_BEGRIFF);
  return {punkte, merch};
}

// Works in place and keeps the order of the list. Both score fields are overwritten, so a cap from
// an earlier filtering does not survive a new rating.
void nachbewerten_begriff(const QString& begriff, std::vector<Fund>& treffer,
                          const std::optional<QStringList>& eigenschaften) {
  for (Fund& f : treffer) {
    const auto [punkte, merch] = punkte_fuer_begriff(begriff, f.titel, {}, eigenschaften);
    f.passgenauigkeit = punkte;
    f.punkte = punkte;
    f.merch = !merch.isEmpty();
    if (f.merch) grund_einmal(f, GRUND_MERCH);
  }
}

std::vector<Fund> nachbewerten_artikel(const matcher::Artikel& artikel, const std::vector<Fund>& treffer) {
  // The article's content is read once for the whole list, as the matcher's list rating does.
  matcher::Artikel mit_inhalt = artikel;
  if (!mit_inhalt.inhalt_gelesen) {
    auto inhalt = einheiten::inhalt_lesen(artikel.inhalt);
    // The name serves as the source when the content field cannot be read, for articles that state
    // their size only there.
    mit_inhalt.inhalt_gelesen = inhalt ? inhalt : einheiten::inhalt_lesen(artikel.bezeichnung);
  }
  QStringList teile;
  if (!texte::ist_leer(artikel.marke)) teile << texte::trimmen(artikel.marke);
  if (!texte::ist_leer(artikel.bezeichnung)) teile << texte::trimmen(artikel.bezeichnung);
  // Brand and name together stand for what was searched, so a merchandise word that belongs to the
  // article itself is not held against the product.
  const QString merch_begriff = teile.join(u' ');

  std::vector<Fund> ergebnis;
  ergebnis.reserve(treffer.size());
  for (const Fund& eingang : treffer) {
    const matcher::Wertung w = matcher::bewerten(mit_inhalt, als_treffer(eingang));
    Fund f = eingang;
    f.punkte = w.punkte;
    f.stufe = w.stufe;
    // Replaces earlier reasons instead of adding to them, which is why the merchandise reason
    // below can be appended without a check for repeats.
    f.gruende = w.gruende;
    f.merkmale = w.merkmale;
    // The matcher may find an EAN in the title or address; only a valid one is taken.
    if (f.ean.isEmpty() && matcher::ean_gueltig(w.ean)) f.ean = w.ean;
    f.merch = !fremde_merchwoerter(merch_begriff, f.titel).isEmpty();
    if (f.merch && w.punkte > MERCH_DECKEL_ARTIKEL) {
      f.punkte = MERCH_DECKEL_ARTIKEL;
      // The level has to be derived again from the lowered points, or it would still reflect the
      // matcher's higher score.
      f.stufe = matcher::stufe_von(MERCH_DECKEL_ARTIKEL, f.merkmale);
      f.gruende << GRUND_MERCH;
    }
    ergebnis.push_back(std::move(f));
  }
  std::stable_sort(ergebnis.begin(), ergebnis.end(),
                   [](const Fund& a, const Fund& b) { return punkte_von(a) > punkte_von(b); });
  return ergebnis;
}

std::vector<Fund> filtern(std::vector<Fund> treffer, int mindest_punkte, const QStringList& ausschluss,
                          bool merch_zeigen, bool preis_pruefen) {
  // Runs before the loop so that the median covers the whole list and the cap can affect the
  // minimum. With mindest_punkte at 50, an outlier with 80 points falls to 40 and is dropped.
  if (preis_pruefen) preis_ausreisser_markieren(treffer);
  std::vector<Fund> behalten;
  for (Fund& f : treffer) {
    if (texte::ist_leer(f.titel)) continue;
    if (kein_produkt(f.titel)) continue;
    if (ausgeschlossen(woerter_von(f.titel), ausschluss)) continue;
    if (f.merch && !merch_zeigen) continue;
    if (punkte_von(f) < mindest_punkte) continue;
    behalten.push_back(std::move(f));
  }
  std::stable_sort(behalten.begin(), behalten.end(), [](const Fund& a, const Fund& b) {
    // This text must equal the reason recorded by the matcher character for character, or products
    // with a matching EAN lose their place at the top.
    const bool ean_a = a.gruende.contains(u"EAN stimmt überein"_s), ean_b = b.gruende.contains(u"EAN stimmt überein"_s);
    if (ean_a != ean_b) return ean_a;
    if (a.merch != b.merch) return !a.merch;
    if (a.fremd != b.fremd) return !a.fremd;
    // Points decide only among products equal in EAN match, merchandise flag and fremd. Even a
    // high score therefore does not lift merchandise above a regular product, unless its EAN
    // matches and the other's does not.
    if (punkte_von(a) != punkte_von(b)) return punkte_von(a) > punkte_von(b);
    if (a.preis.has_value() != b.preis.has_value()) return a.preis.has_value();
    // At this point both have a price or neither has. Two products without one compare as equal,
    // and the stable sort keeps their incoming order.
    return a.preis && *a.preis < *b.preis;
  });
  return behalten;
}

}  // namespace suchmaschine::relevanz

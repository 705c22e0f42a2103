/*
 * Turns article names, shop titles and free-text terms into comparable words and builds search
 * queries from them. Text takes one of two paths: `woerter` and `titel_woerter` split at non-word
 * characters and resolve each piece through the dictionaries, while `_tokens` splits camel case,
 * glues units to numbers and feeds the property scan and identity test behind `begriff_teile`. The
 * two active dictionaries are shared state under one mutex; readers take pointers to immutable
 * maps, so a replacement only affects calls that start reading afterwards. The query builders put
 * narrow queries before broad ones and drop repeats.
 */
#include "matcher.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <memory>

#include "texte.h"

using namespace Qt::StringLiterals;

namespace matcher {

// Keys are lower case because `woerter_mit` looks up lower-cased pieces as exact map keys. A long
// form may itself be a synonym key and is then resolved once more: "gefr" becomes "gefroren" here
// and "tiefgekühlt" through SYNONYME.
const std::vector<std::pair<QString, QString>>& ABKUERZUNGEN() {
  static const std::vector<std::pair<QString, QString>> tabelle{
      {u"pom"_s, u"pommes"_s}, {u"fri"_s, u"frites"_s}, {u"juli"_s, u"julienne"_s},
      {u"tk"_s, u"tiefgekühlt"_s}, {u"tiefk"_s, u"tiefgekühlt"_s}, {u"gefr"_s, u"gefroren"_s},
      {u"frisch"_s, u"frisch"_s}, {u"kart"_s, u"kartoffel"_s}, {u"kartoff"_s, u"kartoffel"_s},
      {u"gem"_s, u"gemüse"_s}, {u"zwieb"_s, u"zwiebel"_s}, {u"toma"_s, u"tomate"_s}, {u"tom"_s, u"tomate"_s},
      {u"papr"_s, u"paprika"_s}, {u"gurk"_s, u"gurke"_s}, {u"salat"_s, u"salat"_s},
      {u"champ"_s, u"champignon"_s}, {u"fl"_s, u"flasche"_s}, {u"fla"_s, u"flasche"_s}, {u"do"_s, u"dose"_s},
      {u"btl"_s, u"beutel"_s}, {u"pkg"_s, u"packung"_s}, {u"pck"_s, u"packung"_s}, {u"kt"_s, u"karton"_s},
      {u"kist"_s, u"kiste"_s}, {u"gl"_s, u"glas"_s}, {u"bch"_s, u"becher"_s}, {u"sch"_s, u"schale"_s},
      {u"eim"_s, u"eimer"_s}, {u"vac"_s, u"vakuum"_s}, {u"vak"_s, u"vakuum"_s}, {u"rind"_s, u"rind"_s},
      {u"schw"_s, u"schwein"_s}, {u"gefl"_s, u"geflügel"_s}, {u"hae"_s, u"hähnchen"_s},
      {u"hähn"_s, u"hähnchen"_s}, {u"put"_s, u"pute"_s}, {u"lam"_s, u"lamm"_s}, {u"kalb"_s, u"kalb"_s},
      {u"hack"_s, u"hackfleisch"_s}, {u"wu"_s, u"wurst"_s}, {u"wurs"_s, u"wurst"_s},
      {u"schi"_s, u"schinken"_s}, {u"sal"_s, u"salami"_s}, {u"kaes"_s, u"käse"_s}, {u"kse"_s, u"käse"_s},
      {u"goud"_s, u"gouda"_s}, {u"emm"_s, u"emmentaler"_s}, {u"moz"_s, u"mozzarella"_s},
      {u"parm"_s, u"parmesan"_s}, {u"milch"_s, u"milch"_s}, {u"mi"_s, u"milch"_s}, {u"sah"_s, u"sahne"_s},
      {u"butt"_s, u"butter"_s}, {u"jog"_s, u"joghurt"_s}, {u"jogh"_s, u"joghurt"_s}, {u"quark"_s, u"quark"_s},
      {u"mehl"_s, u"mehl"_s}, {u"zuck"_s, u"zucker"_s}, {u"sa"_s, u"salz"_s}, {u"pfef"_s, u"pfeffer"_s},
      {u"oel"_s, u"öl"_s}, {u"öl"_s, u"öl"_s}, {u"essig"_s, u"essig"_s}, {u"sauc"_s, u"sauce"_s},
      {u"sos"_s, u"soße"_s}, {u"ketch"_s, u"ketchup"_s}, {u"mayo"_s, u"mayonnaise"_s}, {u"senf"_s, u"senf"_s},
      {u"nud"_s, u"nudeln"_s}, {u"spag"_s, u"spaghetti"_s}, {u"reis"_s, u"reis"_s}, {u"brot"_s, u"brot"_s},
      {u"broetch"_s, u"brötchen"_s}, {u"sem"_s, u"semmel"_s}, {u"getr"_s, u"getränk"_s},
      {u"wass"_s, u"wasser"_s}, {u"min"_s, u"mineral"_s}, {u"spru"_s, u"sprudel"_s}, {u"saf"_s, u"saft"_s},
      {u"ora"_s, u"orange"_s}, {u"apf"_s, u"apfel"_s}, {u"cola"_s, u"cola"_s}, {u"bie"_s, u"bier"_s},
      {u"wei"_s, u"wein"_s}, {u"kaf"_s, u"kaffee"_s}, {u"tee"_s, u"tee"_s}, {u"scho"_s, u"schokolade"_s},
      {u"kek"_s, u"keks"_s}, {u"chip"_s, u"chips"_s}, {u"rein"_s, u"reiniger"_s},
      {u"spuel"_s, u"spülmittel"_s}, {u"papi"_s, u"papier"_s}, {u"serv"_s, u"serviette"_s},
      {u"hand"_s, u"handtuch"_s}, {u"tuec"_s, u"tücher"_s}, {u"gr"_s, u"groß"_s}, {u"kl"_s, u"klein"_s},
      {u"mit"_s, u"mittel"_s}, {u"port"_s, u"portion"_s}, {u"stk"_s, u"stück"_s}, {u"st"_s, u"stück"_s},
      {u"pro"_s, u"professional"_s}, {u"nat"_s, u"natur"_s}, {u"bio"_s, u"bio"_s},
      {u"veg"_s, u"vegetarisch"_s}, {u"vega"_s, u"vegan"_s}, {u"lakt"_s, u"laktosefrei"_s},
      {u"glut"_s, u"glutenfrei"_s}, {u"zart"_s, u"zart"_s}, {u"ger"_s, u"geräuchert"_s},
      {u"gek"_s, u"gekocht"_s}, {u"geb"_s, u"gebacken"_s}, {u"paniert"_s, u"paniert"_s},
      {u"pan"_s, u"paniert"_s}, {u"roh"_s, u"roh"_s}, {u"ung"_s, u"ungeschält"_s}, {u"ges"_s, u"geschält"_s},
      {u"gesch"_s, u"geschnitten"_s}, {u"wuer"_s, u"würfel"_s}, {u"schei"_s, u"scheiben"_s},
      {u"streif"_s, u"streifen"_s}, {u"ha"_s, u"halb"_s}, {u"vie"_s, u"viertel"_s}, {u"gan"_s, u"ganz"_s}};
  return tabelle;
}

// Keys come with umlauts and in transliterated form ("tiefkühl", "tiefkuehl") because lookups
// happen both before and after normalising. Long forms may keep their umlauts, since the readers
// in this module normalise a synonym's value before handing it out.
const std::vector<std::pair<QString, QString>>& SYNONYME() {
  static const std::vector<std::pair<QString, QString>> tabelle{
      {u"tiefgefroren"_s, u"tiefgekühlt"_s}, {u"tiefkuehl"_s, u"tiefgekühlt"_s},
      {u"tiefkühl"_s, u"tiefgekühlt"_s}, {u"gefroren"_s, u"tiefgekühlt"_s}, {u"frozen"_s, u"tiefgekühlt"_s},
      {u"tk"_s, u"tiefgekühlt"_s}, {u"gramm"_s, u"g"_s}, {u"kilogramm"_s, u"kg"_s}, {u"liter"_s, u"l"_s},
      {u"stueck"_s, u"stück"_s}, {u"packung"_s, u"pack"_s}, {u"paket"_s, u"pack"_s},
      {u"flasche"_s, u"flasche"_s}, {u"fl"_s, u"flasche"_s}, {u"kaese"_s, u"käse"_s},
      {u"kaffe"_s, u"kaffee"_s}, {u"bio"_s, u"bio"_s}, {u"oekologisch"_s, u"bio"_s}};
  return tabelle;
}


// ---------------------------------------------------------------------------------------------
// Active dictionaries: each one an immutable map behind a pointer, so a reader holds one whole
// map while a writer swaps in the next.

namespace {

using WoerterbuchZeiger = std::shared_ptr<const Woerterbuch>;

// `emplace` keeps the entry already present, so the first of two rows with the same short form
// wins.
Woerterbuch aus_tabelle(const std::vector<std::pair<QString, QString>>& tabelle) {
  Woerterbuch w;
  for (const auto& [kurz, lang] : tabelle) w.emplace(kurz, lang);
  return w;
}

// `sperre` guards the two pointers, not the maps: those are const and may be read without the lock
// by whoever holds a pointer. To change an entry, build a new map and swap the pointer; editing a
// map in place would race with its readers.
struct Aktiv {
  QMutex sperre;
  WoerterbuchZeiger abkuerzungen = std::make_shared<const Woerterbuch>(aus_tabelle(ABKUERZUNGEN()));
  WoerterbuchZeiger synonyme = std::make_shared<const Woerterbuch>(aus_tabelle(SYNONYME()));
};

// The state is built on first use, which C++ makes thread-safe, so it does not depend on the
// initialisation order of globals in other files.
Aktiv& aktiv() {
  static Aktiv stand;
  return stand;
}

// Both pointers are copied under one lock, so the pair comes from one moment and cannot mix an old
// abbreviation map with a new synonym map. The shared ownership keeps both maps alive after the
// lock is released, even if they are replaced meanwhile.
std::pair<WoerterbuchZeiger, WoerterbuchZeiger> beide_aktiv() {
  Aktiv& stand = aktiv();
  QMutexLocker halt(&stand.sperre);
  return {stand.abkuerzungen, stand.synonyme};
}

}  // namespace

// The maps are copied before the lock is taken, so readers wait only for the pointer swaps. If
// both are given they change under the same lock and become visible together. An empty map is
// still a replacement and clears that dictionary; only `nullopt` leaves it alone.
void woerterbuch_setzen(const std::optional<Woerterbuch>& abkuerzungen, const std::optional<Woerterbuch>& synonyme) {
  WoerterbuchZeiger neu_abk = abkuerzungen ? std::make_shared<const Woerterbuch>(*abkuerzungen) : nullptr;
  WoerterbuchZeiger neu_syn = synonyme ? std::make_shared<const Woerterbuch>(*synonyme) : nullptr;
  Aktiv& stand = aktiv();
  QMutexLocker halt(&stand.sperre);
  if (neu_abk) stand.abkuerzungen = std::move(neu_abk);
  if (neu_syn) stand.synonyme = std::move(neu_syn);
}

// Returns a copy: the temporary pair keeps the map alive until the end of the expression, which is
// long enough to copy it but not to return a reference.
Woerterbuch abkuerzungen_aktiv() { return *beide_aktiv().first; }

Woerterbuch synonyme_aktiv() { return *beide_aktiv().second; }

std::pair<int, int> woerterbuch_stand() {
  const auto [abk, syn] = beide_aktiv();
  return {int(abk->size()), int(syn->size())};
}

// Compared exactly with lower-case words that have not been normalised, so "für" has to stand here
// with its umlaut.
const std::set<QString>& FUELLWOERTER() {
  static const std::set<QString> woerter{u"für"_s, u"a"_s,   u"ca"_s,   u"im"_s,  u"in"_s,  u"je"_s,   u"of"_s,
                                         u"and"_s, u"aus"_s, u"das"_s,  u"der"_s, u"die"_s, u"mit"_s,  u"per"_s,
                                         u"pro"_s, u"the"_s, u"und"_s,  u"von"_s, u"ohne"_s, u"à"_s};
  return woerter;
}

// ---------------------------------------------------------------------------------------------
// Comparison form and word split

namespace {

bool ist_fuellwort(const QString& wort) { return FUELLWOERTER().count(wort) > 0; }

// The patterns are compiled once; every hit of every search runs through them.
const QRegularExpression& WORTTRENNER() {
  // The umlauts and "ß" are listed beside \w so that they count as letters however \w is read.
  // Comma and dot do separate: "2,5kg" arrives as "2" and "5kg", and both are then dropped as
  // numbers.
  static const QRegularExpression re = texte::muster(u"[^\\wäöüß]+"_s);
  return re;
}

// The letters are optional and not checked against a unit list, so a bare "4070" and a "305xl"
// match just as "500g" does. A token that starts with a letter, such as "kx100", does not.
const QRegularExpression& ZAHL_MIT_EINHEIT() {
  static const QRegularExpression re = texte::muster(u"\\A\\d+(?:[.,]\\d+)?[a-zäöüß²]*\\z"_s);
  return re;
}

// The guards on both sides demand a digit run of exactly the right length. Without them the first
// 8 digits of a 10-digit number would pass as a short EAN.
const QRegularExpression& EAN_KANDIDAT() {
  static const QRegularExpression re = texte::muster(u"(?<!\\d)(\\d{8}|\\d{12,14})(?!\\d)"_s);
  return re;
}

}  // namespace

QString normalisieren(const QString& text) {
  if (text.isEmpty()) return {};
  QString s = texte::klein(text);
  // The German letters have to be spelled out before the decomposition below, which would
  // otherwise split "ä" into "a" plus a mark and leave "a" instead of "ae".
  s.replace(u"ß"_s, u"ss"_s);
  s.replace(u"ä"_s, u"ae"_s);
  s.replace(u"ö"_s, u"oe"_s);
  s.replace(u"ü"_s, u"ue"_s);
  // Works on whole code points, because a character outside the basic plane is two QChars and
  // neither half has a combining class of its own to test. Such characters are put back as
  // surrogate pairs in the loop.
  const std::u32string zerlegt = s.normalized(QString::NormalizationForm_KD).toStdU32String();
  QString ergebnis;
  ergebnis.reserve(zerlegt.size());
  for (char32_t z : zerlegt)
    if (QChar::combiningClass(z) == 0) {
      if (QChar::requiresSurrogates(z)) {
        ergebnis.append(QChar(QChar::highSurrogate(z)));
        ergebnis.append(QChar(QChar::lowSurrogate(z)));
      } else {
        ergebnis.append(QChar(char16_t(z)));
      }
    }
  return ergebnis;
}

namespace {

// Shared core of `woerter` and `titel_woerter`. Each piece passes the filler and number filters,
// then abbreviation, length test, synonym and normalising, in that order. "POM.FRI.JULI.7MM TK
// AV.2,5KG" with expansion gives pommes, frites, julienne, tiefgekuehlt: "7mm", "2" and "5kg" go
// as numbers, "av" is too short and has no long form.
QStringList woerter_mit(const QString& text, bool abkuerzungen_aufloesen, bool kurze_synonyme) {
  if (text.isEmpty()) return {};
  // One snapshot serves the whole text, so all its words are resolved with the same dictionaries
  // even if they are replaced during the loop.
  const auto [abk, syn] = beide_aktiv();
  const QStringList stuecke = texte::klein(text).split(WORTTRENNER(), Qt::SkipEmptyParts);
  QStringList gesammelt;
  for (const QString& roh : stuecke) {
    QString stueck = texte::trimmen(roh);
    if (stueck.isEmpty() || ist_fuellwort(stueck)) continue;
    if (ZAHL_MIT_EINHEIT().match(stueck).hasMatch()) continue;
    // Without expansion the iterator is set to end(), which sends the piece to the length test
    // below as if the abbreviation were unknown.
    const auto lang = abkuerzungen_aufloesen ? abk->find(stueck) : abk->end();
    // A known abbreviation skips the length test; otherwise "tk" would be lost before it could
    // become "tiefgekühlt".
    if (lang != abk->end())
      stueck = lang->second;
    else if (texte::laenge(stueck) < 3 && !(kurze_synonyme && syn->count(stueck)))
      continue;
    // Runs after the expansion so that long forms are unified too: "pkg" becomes "packung" and
    // then "pack".
    if (const auto s = syn->find(stueck); s != syn->end()) stueck = s->second;
    gesammelt.append(normalisieren(stueck));
  }
  // Keys written in comparison form ("kaese") only meet the synonyms after normalising.
  QStringList ergebnis;
  for (QString wort : gesammelt) {
    if (const auto s = syn->find(wort); s != syn->end()) wort = s->second;
    // A synonym can shorten a word below the limit: "gramm" becomes "g" and is dropped here, while
    // "kilogramm" survives as "kg".
    if (texte::laenge(wort) < 2) continue;
    ergebnis.append(normalisieren(wort));
  }
  return ergebnis;
}

}  // namespace

// Passing false for short synonyms means that a two-letter piece survives only as an expanded
// abbreviation; without expansion "fl" is dropped.
QStringList woerter(const QString& text, bool abkuerzungen_aufloesen) {
  return woerter_mit(text, abkuerzungen_aufloesen, false);
}

// Abbreviations stay unresolved here, but short synonym keys are let through, so "fl" in a title
// still becomes "flasche".
QStringList titel_woerter(const QString& text) { return woerter_mit(text, false, true); }

// Only the first candidate of a text is considered, and a later text is searched only if the
// earlier ones hold none. The order of the list is therefore the order of preference; a caller
// that needs a correct check digit has to ask `ean_gueltig` itself.
QString ean_finden(const QStringList& texte) {
  for (const QString& text : texte) {
    if (text.isEmpty()) continue;
    const QRegularExpressionMatch m = EAN_KANDIDAT().match(text);
    if (m.hasMatch()) return m.captured(1);
  }
  return {};
}

bool ean_gueltig(const QString& ziffern) {
  const qsizetype n = ziffern.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  // Tests the ASCII range explicitly because the sum below subtracts u'0' from each character;
  // digits of other scripts would give wrong values.
  for (QChar z : ziffern)
    if (z < u'0' || z > u'9') return false;
  // For "12345670" the payload 1234567 read from the right gives 21+6+15+4+9+2+3 = 60. Counting
  // from the right gives the weights their correct place for all four lengths.
  int summe = 0;
  // Weights 3 and 1 alternate from the rightmost payload digit.
  for (qsizetype k = 0; k < n - 1; ++k) {
    const int ziffer = ziffern.at(n - 2 - k).unicode() - u'0';
    summe += (k % 2 == 0 ? 3 : 1) * ziffer;
  }
  // The outer modulo handles a sum that is a multiple of ten: 60 gives 10 - 0 = 10, which must
  // become check digit 0.
  return (10 - summe % 10) % 10 == ziffern.at(n - 1).unicode() - u'0';
}

// ---------------------------------------------------------------------------------------------
// Search terms

namespace {

// Trimmed, non-empty and not equal to an earlier one ignoring case; at most `hoechstens`.
QStringList ohne_dubletten(const QStringList& begriffe, qsizetype hoechstens) {
  // The first spelling of a term is kept, and its place in the list with it. The limit is tested
  // after appending, so `hoechstens` has to be at least 1 to hold.
  QStringList ergebnis;
  std::set<QString> gesehen;
  for (const QString& roh : begriffe) {
    const QString begriff = texte::trimmen(roh);
    if (begriff.isEmpty() || !gesehen.insert(texte::falten(begriff)).second) continue;
    ergebnis.append(begriff);
    if (ergebnis.size() >= hoechstens) break;
  }
  return ergebnis;
}

// Leaves out empty parts, so a missing brand or model causes no leading, trailing or double blank
// that would make two equal queries look different.
QString verbinden(std::initializer_list<QString> teile) {
  QStringList da;
  for (const QString& teil : teile)
    if (!teil.isEmpty()) da.append(teil);
  return da.join(u' ');
}

}  // namespace

QStringList suchbegriffe(const Artikel& artikel) {
  QStringList begriffe;
  // An empty EAN or maker number may be appended as it is, since `ohne_dubletten` removes empty
  // terms at the end.
  begriffe.append(texte::trimmen(artikel.ean));
  begriffe.append(texte::trimmen(artikel.hersteller_nr));
  const QStringList kern = woerter(artikel.bezeichnung, true);
  const QString marke = texte::trimmen(artikel.marke);
  if (!marke.isEmpty() && !kern.isEmpty()) begriffe.append(marke + u' ' + kern.mid(0, 4).join(u' '));
  if (!kern.isEmpty()) {
    begriffe.append(kern.mid(0, 5).join(u' '));
    // With exactly three core words this repeats the term above and is removed as a duplicate.
    // With four, such as pommes frites julienne tiefgekuehlt, it adds the broader "pommes frites
    // julienne".
    if (kern.size() > 2) begriffe.append(kern.mid(0, 3).join(u' '));
  } else if (!marke.isEmpty()) {
    begriffe.append(marke);
  }
  return ohne_dubletten(begriffe, 5);
}

// ---------------------------------------------------------------------------------------------
// Properties

namespace {

// These words must match a whole token. As a stem, "bio" would also claim words such as "biotin".
const std::map<QString, QString>& EIGENSCHAFT_EXAKT() {
  static const std::map<QString, QString> t{
      {u"bio"_s, u"bio"_s}, {u"biologisch"_s, u"bio"_s}, {u"oeko"_s, u"bio"_s},
      {u"organic"_s, u"bio"_s}, {u"veggie"_s, u"vegetarisch"_s}};
  return t;
}

// Tried in this order; the first stem a token begins with names the property.
const std::vector<std::pair<QString, QString>>& EIGENSCHAFT_STAMM() {
  static const std::vector<std::pair<QString, QString>> t{
      {u"vegan"_s, u"vegan"_s},
      {u"pflanzlich"_s, u"pflanzlich"_s},
      {u"pflanzenbasiert"_s, u"pflanzlich"_s},
      {u"plantbased"_s, u"pflanzlich"_s},
      {u"vegetarisch"_s, u"vegetarisch"_s},
      {u"vegetarian"_s, u"vegetarisch"_s},
      {u"glutenfrei"_s, u"glutenfrei"_s},
      {u"glutenfree"_s, u"glutenfrei"_s},
      {u"laktosefrei"_s, u"laktosefrei"_s},
      {u"lactosefree"_s, u"laktosefrei"_s},
      {u"lowlactose"_s, u"laktosefrei"_s},
      {u"zuckerfrei"_s, u"zuckerfrei"_s},
      {u"sugarfree"_s, u"zuckerfrei"_s}};
  return t;
}

// The word after "ohne" that names a free-of property.
const std::map<QString, QString>& OHNE_FREI() {
  // The following token must equal a key exactly: "ohne Zucker" names a property, "ohne
  // Zuckerzusatz" does not.
  static const std::map<QString, QString> t{{u"laktose"_s, u"laktosefrei"_s}, {u"lactose"_s, u"laktosefrei"_s},
                                            {u"gluten"_s, u"glutenfrei"_s},   {u"zucker"_s, u"zuckerfrei"_s},
                                            {u"sugar"_s, u"zuckerfrei"_s}};
  return t;
}

// `_eigenschaften_erweitern` replaces a property by its set in a single step. Each set therefore
// has to contain the property itself and everything it proves indirectly, as "vegan" lists
// "vegetarisch" and not just "pflanzlich".
const std::map<QString, Eigenschaften>& IMPLIZIERT() {
  static const std::map<QString, Eigenschaften> t{
      {u"vegan"_s, {u"vegan"_s, u"pflanzlich"_s, u"vegetarisch"_s}},
      {u"pflanzlich"_s, {u"pflanzlich"_s, u"vegetarisch"_s}},
      {u"vegetarisch"_s, {u"vegetarisch"_s}},
      {u"glutenfrei"_s, {u"glutenfrei"_s}},
      {u"laktosefrei"_s, {u"laktosefrei"_s}},
      {u"zuckerfrei"_s, {u"zuckerfrei"_s}},
      {u"bio"_s, {u"bio"_s}}};
  return t;
}

// Search words per property: plain form, adjective form.
const std::map<QString, std::pair<QString, QString>>& EIGENSCHAFT_SUCHWORT() {
  // `suchvarianten` uses this map as its list of known properties; one without an entry here is
  // left out of the queries. The plain form goes behind the identity, the adjective in front of
  // it.
  static const std::map<QString, std::pair<QString, QString>> t{
      {u"vegan"_s, {u"vegan"_s, u"veganes"_s}},
      {u"vegetarisch"_s, {u"vegetarisch"_s, u"vegetarisches"_s}},
      {u"pflanzlich"_s, {u"pflanzlich"_s, u"pflanzliches"_s}},
      {u"glutenfrei"_s, {u"glutenfrei"_s, u"glutenfreies"_s}},
      {u"laktosefrei"_s, {u"laktosefrei"_s, u"laktosefreies"_s}},
      {u"zuckerfrei"_s, {u"zuckerfrei"_s, u"zuckerfreies"_s}},
      {u"bio"_s, {u"bio"_s, u"bio"_s}}};
  return t;
}

// Letters after a number that make the token a quantity, not an identity word.
const std::set<QString>& MENGENEINHEITEN() {
  // Compared with the letters of a token that has not been normalised, hence both "stück" and
  // "stueck". Units that tell variants apart, such as "v", "gb" or "mm", are not in the set, so
  // "18v" and "7mm" count as identity words; adding them would remove these from the search words.
  static const std::set<QString> t{
      u"g"_s,      u"l"_s,      u"m"_s,      u"t"_s,       u"cl"_s,      u"cm"_s,      u"dl"_s,
      u"gr"_s,     u"kg"_s,     u"kt"_s,     u"mg"_s,      u"ml"_s,      u"qm"_s,      u"st"_s,
      u"ltr"_s,    u"pkg"_s,    u"stk"_s,    u"dose"_s,    u"glas"_s,    u"kilo"_s,    u"sack"_s,
      u"tray"_s,   u"blatt"_s,  u"gramm"_s,  u"liter"_s,   u"paket"_s,   u"rolle"_s,   u"beutel"_s,
      u"karton"_s, u"stueck"_s, u"flasche"_s, u"packung"_s, u"palette"_s, u"kilogramm"_s, u"stück"_s};
  return t;
}

// One scan over tokens: "ohne" + a free-of word is a property and consumes both tokens, a
// property token adds its property, every other token goes to `sonst`.
template <typename Sonst>
Eigenschaften eigenschaften_scannen(const QStringList& tokens, Sonst sonst) {
  Eigenschaften gefunden;
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    const QString& token = tokens.at(i);
    // The bounds test lets a final "ohne" fall through as an ordinary token. The same happens if
    // the next word is no free-of word: both tokens are then judged on their own, so "ohne
    // Knochen" leaves "knochen" to `sonst`.
    if (token == u"ohne"_s && i + 1 < tokens.size()) {
      if (const auto frei = OHNE_FREI().find(tokens.at(i + 1)); frei != OHNE_FREI().end()) {
        gefunden.insert(frei->second);
        // Skips the free-of word in addition to the loop's own step; otherwise "zucker" from "ohne
        // Zucker" would also be reported as a product word.
        ++i;
        continue;
      }
    }
    const QString tag = _eigenschaft_tag(token);
    if (!tag.isEmpty())
      gefunden.insert(tag);
    else
      sonst(token);
  }
  return gefunden;
}

}  // namespace

// Expects a lower-case token as `_tokens` delivers it. Stems match at the start only, which covers
// inflected forms such as "glutenfreies" but not a property at the end of a compound.
QString _eigenschaft_tag(const QString& token) {
  if (const auto exakt = EIGENSCHAFT_EXAKT().find(token); exakt != EIGENSCHAFT_EXAKT().end()) return exakt->second;
  for (const auto& [stamm, eigenschaft] : EIGENSCHAFT_STAMM())
    if (token.startsWith(stamm)) return eigenschaft;
  return {};
}

Eigenschaften eigenschaften_aus(const QString& text) {
  return eigenschaften_scannen(_tokens(text), [](const QString&) {});
}

// Builds a new set, so overlapping proofs merge: vegan and bio give bio, pflanzlich, vegan and
// vegetarisch. A name without an entry is passed on unchanged.
Eigenschaften _eigenschaften_erweitern(const Eigenschaften& eigenschaften) {
  Eigenschaften ergebnis;
  for (const QString& e : eigenschaften) {
    const auto beweis = IMPLIZIERT().find(e);
    if (beweis == IMPLIZIERT().end())
      ergebnis.insert(e);
    else
      ergebnis.insert(beweis->second.begin(), beweis->second.end());
  }
  return ergebnis;
}

// The property scan sees each token first, and only what it leaves is tested as an identity word.
// "Veganes Schnitzel ohne Zucker 500 g" gives the word "schnitzel" and the properties vegan and
// zuckerfrei; "500g" is dropped as a quantity.
Begriffsteile begriff_teile(const QString& begriff) {
  Begriffsteile teile;
  teile.eigenschaften = eigenschaften_scannen(_tokens(begriff), [&teile](const QString& token) {
    if (_ist_identitaetswort(token)) teile.woerter.append(token);
  });
  return teile;
}

QStringList suchwoerter_aus(const QString& begriff) { return begriff_teile(begriff).woerter; }

// Unknown properties are ignored and the order of the list decides which one supplies the
// adjective. "Schnitzel" with vegan and glutenfrei gives "Schnitzel vegan glutenfrei", "veganes
// Schnitzel" and "Schnitzel". An empty identity gives no query, even if properties are wished.
QStringList suchvarianten(const QString& identitaet, const QStringList& eigenschaften) {
  const QString kern = texte::trimmen(identitaet);
  if (kern.isEmpty()) return {};
  QStringList bekannt;
  for (const QString& e : eigenschaften)
    if (EIGENSCHAFT_SUCHWORT().count(e)) bekannt.append(e);
  if (bekannt.isEmpty()) return {kern};
  QStringList schlicht;
  for (const QString& e : bekannt) schlicht.append(EIGENSCHAFT_SUCHWORT().at(e).first);
  return ohne_dubletten({kern + u' ' + schlicht.join(u' '),
                         EIGENSCHAFT_SUCHWORT().at(bekannt.first()).second + u' ' + kern, kern},
                        3);
}

// The product is reduced to its identity words first, so properties and quantities in it do not
// reach the queries. "Akku Bohrschrauber" with brand "Marke" and model "X1" gives "Marke akku
// bohrschrauber X1", "Marke akku bohrschrauber" and "Marke bohrschrauber". If all three inputs are
// empty, so is the result.
QStringList such_leiter(const QString& produkt, const QString& marke, const QString& modell) {
  const QStringList identitaet = begriff_teile(produkt).woerter;
  const QString voll = identitaet.join(u' ');
  // The last word is taken as the head, which suits German names where the qualifiers come first.
  const QString kopf = identitaet.isEmpty() ? QString() : identitaet.last();
  const QString m = texte::trimmen(marke);
  const QString mod = texte::trimmen(modell);
  QStringList stufen{verbinden({m, voll, mod}), verbinden({m, voll})};
  if (kopf != voll) stufen.append(verbinden({m, kopf}));
  // Without a model the first two rungs are equal, and the duplicate disappears here.
  QStringList leiter = ohne_dubletten(stufen, stufen.size());
  if (leiter.isEmpty()) {
    const QString ersatz = !verbinden({m, voll}).isEmpty() ? verbinden({m, voll}) : (!voll.isEmpty() ? voll : m);
    if (!ersatz.isEmpty()) leiter.append(ersatz);
  }
  return leiter;
}

// ---------------------------------------------------------------------------------------------
// Token form

namespace {

const QRegularExpression& KAMEL_NAHT() {
  // Matches the empty position between a lower-case and an upper-case letter, so replacing it
  // inserts a blank and removes no character. A run of capitals has no such seam and stays whole.
  static const QRegularExpression re = texte::muster(u"(?<=[a-zäöüß])(?=[A-ZÄÖÜ])"_s);
  return re;
}

// A match can only begin where a letter run (resp. a digit run) begins: started later inside
// the same run it would meet the same rest and fail the same way, and the guard keeps the
// scan linear on long runs.
const QRegularExpression& BUCHSTABEN_KLEBER() {
  // Glues only a lone letter to the word before it: "vitamin c" becomes "vitaminc". The final
  // lookahead keeps the first letter of a longer word, or a letter followed by a digit, from being
  // torn off and glued.
  static const QRegularExpression re =
      texte::muster(u"(?<![a-zäöüß])([a-zäöüß]{2,})[\\s\\-/]+([a-zäöüß])(?![a-zäöüß0-9])"_s);
  return re;
}

const QRegularExpression& ZAHLEN_KLEBER() {
  // The limit of four letters separates short units from ordinary words: "500 ml" is glued, "500
  // gramm" stays two tokens. The rule does not know units, so a short word such as "käse" after a
  // number is glued as well.
  static const QRegularExpression re =
      texte::muster(u"(?<!\\d)(\\d+(?:[.,]\\d+)?)[\\s\\-]*([a-zäöüß]{1,4})(?![a-zäöüß0-9])"_s);
  return re;
}

const QRegularExpression& TOKEN() {
  // Commas and dots are not part of a token, so "2,5 kg" is glued to "2,5kg" first and then read
  // as "2" and "5kg".
  static const QRegularExpression re = texte::muster(u"[a-zäöüß0-9]+"_s);
  return re;
}

const QRegularExpression& MENGE_ODER_MODELL() {
  // Group 1 is the number and group 2 the letters after it, possibly none; `_ist_identitaetswort`
  // decides by them. A token that starts with a letter does not match.
  static const QRegularExpression re = texte::muster(u"\\A(\\d+(?:[.,]\\d+)?)([a-zäöüß]*)\\z"_s);
  return re;
}

}  // namespace

// Lower-casing comes first because the glue patterns list lower-case letters only.
QString _vereinheitlichen(const QString& text) {
  QString s = texte::klein(text);
  s.replace(BUCHSTABEN_KLEBER(), u"\\1\\2"_s);
  s.replace(ZAHLEN_KLEBER(), u"\\1\\2"_s);
  return s;
}

QStringList _tokens(const QString& text) {
  if (text.isEmpty()) return {};
  QString s = text;
  // Has to run before `_vereinheitlichen`, which lower-cases the text and so erases the seams.
  s.replace(KAMEL_NAHT(), u" "_s);
  s = _vereinheitlichen(s);
  QStringList tokens;
  auto it = TOKEN().globalMatch(s);
  while (it.hasNext()) tokens.append(it.next().captured(0));
  return tokens;
}

// The token stays first and each further form is added once. With abbreviations "gefr" gives gefr,
// gefroren and tiefgekuehlt: the long form is itself looked up among the synonyms.
QStringList _wortformen(const QString& token, bool abkuerzungen) {
  QStringList formen{token};
  const auto dazu = [&formen](const QString& form) {
    if (!form.isEmpty() && !formen.contains(form)) formen.append(form);
  };
  const QString normal = normalisieren(token);
  dazu(normal);
  const auto [abk, syn] = beide_aktiv();
  // Dictionary keys may be written with umlauts or transliterated, so both spellings of the token
  // are looked up.
  for (const QString& form : {token, normal}) {
    if (abkuerzungen)
      if (const auto lang = abk->find(form); lang != abk->end()) {
        const QString lang_normal = normalisieren(lang->second);
        dazu(lang_normal);
        if (const auto s = syn->find(lang_normal); s != syn->end()) dazu(normalisieren(s->second));
      }
    if (const auto s = syn->find(form); s != syn->end()) dazu(normalisieren(s->second));
  }
  return formen;
}

// For a number with letters the letters decide: "750ml" is a quantity, "305xl" a name. A bare
// number needs two characters, so "4070" counts and "7" does not. All other tokens need at least
// two characters and must not be fillers.
bool _ist_identitaetswort(const QString& token) {
  if (token.isEmpty() || ist_fuellwort(token)) return false;
  const QRegularExpressionMatch m = MENGE_ODER_MODELL().match(token);
  if (m.hasMatch()) {
    const QString buchstaben = m.captured(2);
    if (!buchstaben.isEmpty()) return MENGENEINHEITEN().count(buchstaben) == 0;
    return texte::laenge(m.captured(1)) >= 2;
  }
  return texte::laenge(token) >= 2;
}

}  // namespace matcher

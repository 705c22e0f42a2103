#pragma once
// Finding an own article again in a competitor's wording. Own names are short and heavily
// abbreviated ("POM.FRI.JULI.7MM TK AV.2,5KG"), shops write names out in full: the text side
// reads both into comparison words and tokens, the judging side scores a hit against an own
// article or a free-text term and explains the score in German reasons.
//
// Pure functions of their arguments; only the word split reads the two active dictionaries,
// which are module-wide state. Any thread.

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "einheiten.h"

class Zeile;

namespace matcher {

// ---------------------------------------------------------------------------------------------
// Dictionaries

// Built-in abbreviations of own article names, short form to long form, in seeding order.
// Several map a word to itself, so that the word counts as known.
const std::vector<std::pair<QString, QString>>& ABKUERZUNGEN();
// Built-in synonyms, applied to both sides of a comparison, in seeding order.
const std::vector<std::pair<QString, QString>>& SYNONYME();

// The active dictionaries, lower-case short form to long form. They start as copies of the
// built-in tables; the store's dictionary is loaded into them at start and after every change.
using Woerterbuch = std::map<QString, QString>;
// Replaces the active dictionaries with copies; a dictionary left out stays as it is. A reader
// sees either the old or the new map, never a mixture.
void woerterbuch_setzen(const std::optional<Woerterbuch>& abkuerzungen = std::nullopt,
                        const std::optional<Woerterbuch>& synonyme = std::nullopt);
Woerterbuch abkuerzungen_aktiv();
Woerterbuch synonyme_aktiv();
// (number of active abbreviations, number of active synonyms)
std::pair<int, int> woerterbuch_stand();

// Words that carry no meaning in a name or a term.
const std::set<QString>& FUELLWOERTER();

// ---------------------------------------------------------------------------------------------
// Text side

// Comparison form: lower case, "ß" → "ss", "ä"/"ö"/"ü" → "ae"/"oe"/"ue", then compatibility
// decomposition with every combining mark removed ("é" → "e", "²" → "2"). Empty for empty.
QString normalisieren(const QString& text);

// Comparison words of a name or title: fillers, numbers with units and (unexpanded) pieces of
// fewer than 3 characters dropped, abbreviations expanded when asked, synonyms applied.
QStringList woerter(const QString& text, bool abkuerzungen_aufloesen = true);
// The words of a hit's title: as `woerter` without expansion, except that a piece of fewer than
// 3 characters that the synonyms know is kept in its long form, so a shop's "TK" is
// "tiefgekühlt" as the own name's is.
QStringList titel_woerter(const QString& text);

// First run of exactly 8 or 12 to 14 digits with no digit next to it, searched through the
// texts in order (empty ones skipped); empty when there is none. No check digit is tested.
QString ean_finden(const QStringList& texte);
// True for 8, 12, 13 or 14 digits whose last one is the GS1 check digit of the others.
bool ean_gueltig(const QString& ziffern);

// An own article as the matcher reads it. `inhalt_gelesen` is a content record read
// beforehand (possibly none), so a list of hits reads the article's content once.
struct Artikel {
  QString bezeichnung;
  QString marke;
  QString ean;
  QString hersteller_nr;
  QString inhalt;
  std::optional<std::optional<einheiten::Inhalt>> inhalt_gelesen;
};

// The article of a store row (bezeichnung, marke, ean, hersteller_nr, inhalt; a column the
// row lacks counts as empty).
Artikel artikel_aus(const Zeile& zeile);

// Search terms from exact to general: EAN, maker number, brand + 4 core words, 5 core words,
// 3 core words (or the brand alone without core words); case-insensitive duplicates dropped,
// at most five.
QStringList suchbegriffe(const Artikel& artikel);

// Property names: vegan, pflanzlich, vegetarisch, glutenfrei, laktosefrei, zuckerfrei, bio.
using Eigenschaften = std::set<QString>;

// Up to three queries for an identity and wished properties: identity + the properties'
// search words, adjective of the first property + identity, identity alone.
QStringList suchvarianten(const QString& identitaet, const QStringList& eigenschaften);
// Queries from specific to general: brand + identity + model, brand + identity, brand + head word.
QStringList such_leiter(const QString& produkt, const QString& marke, const QString& modell);

// Lower case with the glue rules: "usb-c" → "usbc", "500 g" → "500g", "305 xl" → "305xl".
QString _vereinheitlichen(const QString& text);
// Tokens of a free text, a title or a surrounding text: camel-case seams split ("RedBull"),
// then _vereinheitlichen, then the runs of a–z, ä, ö, ü, ß and 0–9.
QStringList _tokens(const QString& text);
// A token with the forms the matcher also reads it as: itself, its comparison form ("goldbären"
// → "goldbaeren"), and the long form the synonyms give it ("tk" → "tiefgekuehlt"), with
// `abkuerzungen` also the long form of the abbreviations.
QStringList _wortformen(const QString& token, bool abkuerzungen);
// True when the token names the product: not a filler, not a quantity ("500g", "2l"), not a
// lone digit; "18v", "256gb", "4070" are.
bool _ist_identitaetswort(const QString& token);

// The property a token names ("veganes" → "vegan"), or empty.
QString _eigenschaft_tag(const QString& token);
// Properties stated in a text, "ohne Zucker" included.
Eigenschaften eigenschaften_aus(const QString& text);
// Each property replaced by what it proves (vegan proves pflanzlich and vegetarisch).
Eigenschaften _eigenschaften_erweitern(const Eigenschaften& eigenschaften);

// A free-text term split into its identity words (order and duplicates kept) and the
// properties it wishes; fillers, quantities and lone characters are dropped.
struct Begriffsteile {
  QStringList woerter;
  Eigenschaften eigenschaften;
  bool operator==(const Begriffsteile&) const = default;
};
Begriffsteile begriff_teile(const QString& begriff);
QStringList suchwoerter_aus(const QString& begriff);

// ---------------------------------------------------------------------------------------------
// Judging side

// A hit: a JSON object with German keys. Scoring reads `titel`, `url`, `ean`, `marke`,
// `artikelnummer` and `preis` (a number, or missing or null); other keys pass through.
using Treffer = nlohmann::ordered_json;

inline constexpr double GEWICHT_EAN = 50.0;
inline constexpr double GEWICHT_HAN = 30.0;
inline constexpr double GEWICHT_MARKE = 20.0;
inline constexpr double GEWICHT_TITEL = 45.0;
inline constexpr double GEWICHT_INHALT = 12.0;
inline constexpr double DECKEL_EAN_WIDERSPRUCH = 30.0;  // points when the EANs differ
inline constexpr double DECKEL_ABGELEHNT = 30.0;        // points of a near-duplicate of a rejected hit
// Without a matching EAN, "wahrscheinlich" needs agreement: a hit whose numbers, sizes,
// contents, model numbers, colours or brand contradict the article's stays at these points,
// one whose title does not cover the article's name (and no maker number was found) at the
// second; both lie below every "wahrscheinlich" bound and at or above every "prüfen" bound.
inline constexpr double DECKEL_WIDERSPRUCH = 50.0;
inline constexpr double DECKEL_UNBESTAETIGT = 54.0;
// The title similarity from which a hit's title confirms the article.
inline constexpr double TITEL_BESTAETIGT = 0.8;

// Property states.
inline const QString EIG_BESTAETIGT = QStringLiteral("bestaetigt");
inline const QString EIG_UNVERIFIZIERT = QStringLiteral("unverifiziert");
inline const QString EIG_WIDERSPROCHEN = QStringLiteral("widersprochen");

// Levels: "sehr sicher", "wahrscheinlich", "prüfen", "vermutlich falsch".
struct Wertung {
  int punkte = 0;                          // 0–100
  QString stufe;
  QStringList gruende;                     // German reasons in the order of the scoring steps
  QString ean;                             // the hit's EAN, own or found in title or URL
  std::optional<einheiten::Inhalt> inhalt;  // content read from the hit's title
  QStringList merkmale;                    // tested traits, sorted: ean, han, inhalt, marke, titel
};

// Scores one hit against an own article: the weighted mean of the traits that could be tested.
Wertung bewerten(const Artikel& artikel, const Treffer& treffer);
// The level for points and tested traits; only a tested EAN or maker number reaches "sehr sicher".
QString stufe_von(double punkte, const QStringList& merkmale = {});

// The Wertung as hit keys: punkte, stufe, gruende, ean, inhalt (an object with menge, einheit,
// basis, gebinde, gesamt, text, or null) and merkmale.
nlohmann::ordered_json wertung_json(const Wertung& wertung);
// Copies of the hits, each merged with its Wertung, best first (equal points keep their order).
std::vector<Treffer> treffer_bewerten(const Artikel& artikel, const std::vector<Treffer>& treffer);

// True when both hits are the same variant (title words alike, same pack size where both state one).
bool sind_dubletten(const Treffer& a, const Treffer& b, double schwelle = 0.85);
// Scored hits that are near-duplicates of a rejected one drop to 30 points at most; the list
// is changed in place and re-sorted, best first.
std::vector<Treffer>& nach_ablehnung(std::vector<Treffer>& treffer, const std::vector<Treffer>& abgelehnt);

// Similarity 0.0–1.0 (four decimals) of own words against foreign words (lists from woerter).
double _wortaehnlichkeit(const QStringList& eigene, const QStringList& fremde);
// The same measured against the own words only: a short title that is wholly inside a long
// own name covers only part of it, so it is not lifted to 0.9. Compounds written apart on one
// side ("Rahm-Spinat", "Rahmspinat") count as the same words. Used to score a hit's title.
double _titelaehnlichkeit(const QStringList& eigene, const QStringList& fremde);
// ---------------------------------------------------------------------------------------------
// What tells look-alikes apart: maker and model numbers, colours, brands

// Runs of letters and digits of a text in comparison form ("KX-TG1033S" → kx, tg1033s).
QStringList _laeufe(const QString& text);
// The form maker and model numbers are compared in: comparison form with everything but
// letters and digits removed ("KX-TG 1033/S" → "kxtg1033s").
QString _nummernform(const QString& nummer);
// True when the number (in number form) is one run or adjacent runs glued, never a part of a
// run: "kxtg1033s" is in "KX-TG1033S" and "KXTG1033S", "hdmimm1" is not in "HDMIMM15".
bool _nummer_drin(const QStringList& laeufe, const QString& nummer);

// A model-like token: letters and digits, or at least two digits, joined by "-", "." or "/"
// ("KX-TG6645B", "366FLR", "4070", "3.0"), outside quantities and EAN-like digit runs.
struct Modellnummer {
  QString form;  // number form
  QString text;  // as written
};
// The model numbers of a text whose quantities are blanked out (groessen::lesen's rest).
std::vector<Modellnummer> _modellnummern(const QString& rest);
// The text with every model number that mixes letters and digits written without its
// separators, so that the word split keeps it whole ("KX-TG1033S" → "KXTG1033S").
QString _nummern_zusammen(const QString& rest);

// The colours a text names, in one canonical form each ("Weiße", "white" → "weiss";
// "farbig", "color" → "farbig").
std::set<QString> _farben(const QStringList& laeufe);

// The words of a brand in comparison form without legal forms and trade words ("Dr. August
// Oetker Nahrungsmittel KG" → dr, august, oetker).
QStringList _markenwoerter(const QString& marke);
// True when both name the same brand: equal without case, blanks, hyphens, legal forms and
// trade words, or one equal to the other's first words ("Samsung", "Samsung Electronics Co.,
// Ltd."), or all words of one in the other's order with the same first word ("Dr. Oetker").
bool marken_gleich(const QString& a, const QString& b);
// The same for two brands' words (from _markenwoerter).
bool _markenwoerter_gleich(const QStringList& wa, const QStringList& wb);

// True when one word of a term (token form) occurs among the tokens, as a compound head,
// inflection, compound end or glued from up to three tokens; a word with a digit only exactly.
bool _wort_treffer(const QStringList& tokens, const QString& wort);
// True when the term tokens glued (at least 5 characters) occur in the glued target tokens.
bool _geklebt(const QStringList& begriff_tokens, const QStringList& ziel_tokens);
bool _wort_drin(const QString& text, const QString& wort);

// State of each wished property (EIG_…) in the texts joined by blanks.
std::map<QString, QString> eigenschaft_status(const Eigenschaften& gewuenscht, const QStringList& texte);
struct Eigenschaftsbewertung {
  double faktor = 1.0;  // mean of the states' factors (1.0, 0.4, 0.0)
  bool alle_bestaetigt = true;
  bool widerspruch = false;
  QStringList gruende;  // one per property, alphabetical
};
Eigenschaftsbewertung eigenschaft_bewertung(const Eigenschaften& gewuenscht, const QStringList& texte);
// The property reasons joined by " · "; wished properties from the list when given, else the term.
QString eigenschaft_hinweis(const QString& begriff, const QStringList& texte,
                            const std::optional<QStringList>& eigenschaften = std::nullopt);

// How well a title (and the text around it) covers a free-text term, 0–100. Wished properties
// come from the list when given (its non-empty entries), else from the term.
int passgenauigkeit_text(const QString& begriff, const QString& titel, const QString& rohtext = {},
                         const std::optional<QStringList>& eigenschaften = std::nullopt);
// True when every identity word of the term occurs in the texts, or the glued identity does.
// Words are compared in the matcher's word forms: comparison form on both sides ("goldbaeren"
// is "goldbären"), synonyms on both sides ("TK" is "tiefgekühlt"), abbreviations of the term.
// The words of `marke` (the own article's brand) need not occur, so that other makers' offers
// of the same product stay; a term of nothing but the brand still needs it.
bool passt_zum_begriff(const QString& begriff, const QStringList& texte, const QString& marke = {});

}  // namespace matcher

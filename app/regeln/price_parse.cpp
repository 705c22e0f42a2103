#include "price_parse.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "texte.h"
#include "waehrungen.h"
#include "zahltext.h"

namespace price_parse {

namespace {

// A currency token: signs, words and codes (waehrungen). A currency word counts only when it
// is not part of a longer word, so "Europa" or "Eurocard" is no amount in euros, while
// "12,99EUR" and "EUR 5" are.
QString currency() { return waehrungen::muster(); }

// A decimal part: one or two digits, or four and more (unit prices in wholesale); exactly
// three digits after a single separator group thousands instead.
QString dezimalteil() { return QStringLiteral(R"RE([.,](?:\d{1,2}|\d{4,})(?!\d))RE"); }

const QRegularExpression& NUM_RE() {
  // Grouped form first, so "1.234,56" is one candidate and not "1.23" and "4,56". A group is
  // exactly three digits, so "29.1583" is one decimal number. A separator without a leading
  // digit (",99 €") is a decimal one, but not after a letter ("Art.12").
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(\d{1,3}(?:[.,'\s]\d{3}(?!\d))+(?:)RE") + dezimalteil() +
      QStringLiteral(R"RE()?|\d+(?:)RE") + dezimalteil() +
      QStringLiteral(R"RE()?|(?<![\p{L}\p{N}.,'])[.,]\d+)RE"));
  return re;
}

const QRegularExpression& CURRENCY_RE() {
  static const QRegularExpression re = texte::muster(currency(), true);
  return re;
}

const QRegularExpression& GRUNDPREIS_VOLL_RE() {
  // Starts only where a run of digits, separators and blanks starts, and takes that run
  // possessively: a try from inside the run would end where the try from its start ended,
  // so the whole scan stays linear in the text.
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<![\d.,'\s])[.,'\s]*+\d[\d.,'\s]*+\s*(?:)RE") + currency() +
          QStringLiteral(R"RE()?\s*/\s*(?:\d{1,4}\s*)?)RE"
                         R"RE((?:kg|g|mg|l|ml|cl|dl|liter|stk|st|stück|stueck|pkg|pack|blatt|rolle|m|qm|lfm)\b)RE"),
      true);
  return re;
}

const QRegularExpression& SPLIT_PRICE_AFTER_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<!\d)(\d{1,6})\s(\d{2})(\s*)RE") + currency() + QStringLiteral(R"RE()(?![A-Za-z]))RE"),
      true);
  return re;
}

const QRegularExpression& SPLIT_PRICE_BEFORE_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral("(") + currency() + QStringLiteral(R"RE(\s*)(\d{1,6})\s(\d{2})(?!\d))RE"), true);
  return re;
}

// Cents in an element of their own, after the separator: "119. 95 €", "€ 1.837, 32".
const QRegularExpression& CENT_NACH_TRENNER_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<=\d)([.,])\s+(\d{2})(?=\s*)RE") + currency() + QStringLiteral(R"RE((?![A-Za-z])))RE"),
      true);
  return re;
}

const QRegularExpression& CENT_NACH_TRENNER_DAVOR_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral("(") + currency() +
          QStringLiteral(R"RE(\s*(?:\d{1,3}(?:[.,']\d{3})+|\d{1,6}))([.,])\s+(\d{2})(?!\d|[.,]\d))RE"),
      true);
  return re;
}

// Cents after the currency sign: "35€ 99". Not when another amount follows ("5 € 10 €",
// "35 € 20 %").
const QRegularExpression& CENT_NACH_ZEICHEN_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<![\d.,'])(\d{1,3}(?:[.']\d{3})+|\d{1,6})(?!\d)(\s*)()RE") + waehrungen::zeichen_muster() +
          QStringLiteral(R"RE()\s+(\d{2})(?!\d|[.,]\d|\s*(?:%|)RE") + currency() + QStringLiteral("))"),
      true);
  return re;
}

// Cents after a point and a blank with no currency beside them ("36. 24"): not a date
// ("24. 12. 2024") nor a day before an amount ("ab 10. 12,99 €").
const QRegularExpression& CENT_NACH_PUNKT_RE() {
  static const QRegularExpression re =
      texte::muster(QStringLiteral(R"RE((?<![\d.,'])(\d{1,6})\.\s+(\d{2})(?![\d.,]|\s*%))RE"));
  return re;
}

// Words that tell the current price from an old one among several amounts.
QString signalwoerter(bool getrennt) {
  const QString jetzt = QStringLiteral("jetzt|now");
  const QString schwach = QStringLiteral("nur|only");
  const QString alt = QStringLiteral(
      "statt|anstatt|uvp|rrp|msrp|was|vorher|bisher|früher|regulär|ursprünglich|originalpreis|normalpreis|"
      "listenpreis|streichpreis");
  if (!getrennt) return jetzt + QLatin1Char('|') + schwach + QLatin1Char('|') + alt;
  return QStringLiteral("(") + jetzt + QStringLiteral(")|(") + schwach + QStringLiteral(")|(?:") + alt +
         QStringLiteral(")");
}

const QRegularExpression& SIGNALWORT_RE() {
  static const QRegularExpression re =
      texte::muster(QStringLiteral("(?<!\\p{L})(?:") + signalwoerter(false) + QStringLiteral(")(?!\\p{L})"), true);
  return re;
}

// A signal word at the end of the text before an amount, with a colon and a currency between.
const QRegularExpression& SIGNAL_VOR_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral("(?<!\\p{L})(?:") + signalwoerter(true) + QStringLiteral(")(?!\\p{L})[\\s:.]*(?:") + currency() +
          QStringLiteral(")?\\s*\\z"),
      true);
  return re;
}

const QRegularExpression& PRICE_SELECTOR_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral("price|preis|amount|cost|offer|sale|special|promotion|bulk|tier|staffel|"
                     "mengenrabatt|pricebox|price-box|price_box"),
      true);
  return re;
}

const QRegularExpression& TITLE_SELECTOR_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?:\A|[\s>+~.#\[:_-])h[12](?=\z|[\s>+~.#\]:_-]))RE"
                     R"RE(|(?:product|article)[-_ ]?(?:title|name)|produkt[-_ ]?(?:titel|name))RE"),
      true);
  return re;
}

// One amount and nothing else but a label, a currency and a tax note. The amount may be
// grouped as the tolerant reader groups it ("1.299,00", "1 299,00", "1,099.99"): the shop's
// currency sign often sits in a sibling element. A whole amount may close with the dash that
// stands for no cents ("12,-", "45.–").
const QRegularExpression& ONLY_PRICE_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(\A\s*(?:(?:vk|preis|price)\s*(?:\([^)]*\))?\s*[:-]?)?\s*(?:)RE") + currency() +
          QStringLiteral(R"RE()?\s*(?:\d{1,3}(?:[.,'\s]\d{3})+|\d{1,6})(?:[.,](?:\d{1,2}|-{1,2}|–))?\s*(?:)RE") +
          currency() +
          QStringLiteral(R"RE()?(?:\s*(?:netto|brutto|(?:inkl|exkl)\.?\s*mwst\.?))?\s*\z)RE"),
      true);
  return re;
}

const QRegularExpression& STAFFEL_WORT_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(preisvorteil|staffel|mengenrabatt|mengenstaffel|mengenvorteil|ab\s+\d+\s*st)RE"), true);
  return re;
}

const QRegularExpression& MENGE_RE() {
  static const QRegularExpression re =
      texte::muster(QStringLiteral(R"RE((?<!\d)(\d++)(?:\s*(?:[-–]\s*(\d++)|(\+)))?)RE"));
  return re;
}

// A tier block in free text. The quantity is a whole run of digits and no part of a
// decimal number, so "12,99 €" is no tier "1" or "12" of its own price; the price starts
// a run of digits too.
const QRegularExpression& STAFFEL_BLOCK_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<!\d)(?<!\d[.,])(\d++)(?![.,]\d)(?:\s*(?:[-–]\s*(\d++)|(\+)))?)RE"
                     R"RE([^\r\n|;]{0,45}?(?<!\d)(\d{1,6}[.,]\d{1,2})\s*(?:€|eur))RE"),
      true);
  return re;
}

bool nur_ascii(const QString& text) {
  for (const QChar z : text)
    if (z.unicode() >= 0x80) return false;
  return true;
}

// Unicode decimal digits become ASCII digits; everything else stays.
QString ascii_ziffern(const QString& text) {
  if (nur_ascii(text)) return text;
  QString aus;
  aus.reserve(text.size());
  for (char32_t z : text.toUcs4()) {
    if (QChar::isDigit(z)) {
      aus.append(QChar(u'0' + QChar::digitValue(z)));
    } else {
      aus.append(QString::fromUcs4(&z, 1));
    }
  }
  return aus;
}

qsizetype ziffern_ab(const QString& text, qsizetype pos) {
  qsizetype n = 0;
  for (qsizetype i = pos; i < text.size(); ++i) {
    if (text.at(i).isDigit()) ++n;
  }
  return n;
}

// One number candidate: guesses which separator is the decimal one.
std::optional<double> to_float(const QString& roh) {
  QString s = roh;
  s.remove(QLatin1Char(' '));
  s.remove(QLatin1Char('\''));
  // A separator without a leading digit is always the decimal one (",99", ".750"): no
  // thousands group starts without digits.
  if (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char(','))) {
    const std::optional<double> wert = zahltext::lesen(QStringLiteral("0.") + ascii_ziffern(s.mid(1)));
    if (!wert) return std::nullopt;
    return zahltext::runden(*wert, 4);
  }
  const bool punkt = s.contains(QLatin1Char('.'));
  const bool komma = s.contains(QLatin1Char(','));
  if (punkt && komma) {
    if (s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'))) {
      s.remove(QLatin1Char('.'));
      s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
      s.remove(QLatin1Char(','));
    }
  } else if (komma) {
    // Exactly three digits after a single comma group thousands; any other count is a
    // decimal ("12,5", "0,1583").
    const qsizetype k = s.indexOf(QLatin1Char(','));
    if (s.count(QLatin1Char(',')) == 1 && ziffern_ab(s, k + 1) != 3) {
      s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
      s.remove(QLatin1Char(','));
    }
  } else if (punkt) {
    const qsizetype p = s.lastIndexOf(QLatin1Char('.'));
    if (ziffern_ab(s, p + 1) == 3 || s.count(QLatin1Char('.')) > 1) s.remove(QLatin1Char('.'));
  }
  // A group split by a tab or line break stays unreadable here on purpose.
  const std::optional<double> wert = zahltext::lesen(ascii_ziffern(s));
  if (!wert) return std::nullopt;
  return zahltext::runden(*wert, 4);
}

bool ascii_ziffer(QChar z) { return z.unicode() >= '0' && z.unicode() <= '9'; }

// A text that is one plain amount and nothing else: ASCII digits, at most one separator with
// one or two decimals, then optionally blanks and a euro sign ("12,99 €", "7.5", "3€"). The
// general reader finds exactly this one candidate in it and reads it the same way; tier
// lists consist of such parts, so they skip the pattern searches.
std::optional<Preisfund> schlichter_betrag(const QString& text) {
  constexpr qsizetype hoechstens_ziffern = 15;  // far inside the range of a double
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && ascii_ziffer(text.at(i))) ++i;
  const qsizetype ganz = i;
  if (ganz == 0 || ganz > hoechstens_ziffern) return std::nullopt;
  qsizetype bruch = 0;
  if (i < n && (text.at(i) == QLatin1Char(',') || text.at(i) == QLatin1Char('.'))) {
    ++i;
    while (i < n && ascii_ziffer(text.at(i))) ++i, ++bruch;
    if (bruch < 1 || bruch > 2) return std::nullopt;
  }
  const qsizetype zahl_ende = i;
  while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
  const bool euro = i < n && text.at(i) == QChar(0x20AC);
  if (euro) ++i;
  if (i != n) return std::nullopt;

  char puffer[hoechstens_ziffern + 4];
  qsizetype laenge = 0;
  for (qsizetype k = 0; k < ganz; ++k) puffer[laenge++] = static_cast<char>(text.at(k).unicode());
  if (bruch > 0) {
    puffer[laenge++] = '.';
    for (qsizetype k = ganz + 1; k < zahl_ende; ++k) puffer[laenge++] = static_cast<char>(text.at(k).unicode());
  }
  double wert = 0.0;
  const auto [ende, fehler] = std::from_chars(puffer, puffer + laenge, wert);
  if (fehler != std::errc() || ende != puffer + laenge) return std::nullopt;
  Preisfund fund;
  fund.betrag = zahltext::runden(wert, 4);
  if (euro) fund.waehrung = QStringLiteral("EUR");
  fund.roh = text.left(zahl_ende);
  return fund;
}

// A matched token as its ISO code; none for another country's currency without a code here.
std::optional<QString> norm_currency(const QString& zeichen) {
  QString code = waehrungen::deuten(zeichen).code;
  if (code.isEmpty()) return std::nullopt;
  return code;
}

// Blanks that group digits become plain spaces, the typographic apostrophe of Swiss amounts
// ("1’299.50") the plain one, and full-width currency signs the usual ones.
QString zeichen_vereinheitlichen(const QString& text) {
  QString s = text;
  for (const char16_t leer : {u'\u00A0', u'\u202F', u'\u2009', u'\u2007'}) s.replace(QChar(leer), QLatin1Char(' '));
  s.replace(QChar(0x2019), QLatin1Char('\''));
  s.replace(QChar(0xFF04), QLatin1Char('$'));
  s.replace(QChar(0xFFE1), QChar(0x00A3));
  s.replace(QChar(0xFFE5), QChar(0x00A5));
  return s;
}

bool hat_waehrung(const QString& text) { return CURRENCY_RE().match(text).hasMatch(); }

// A whole number as text without leading zeros, whatever its length.
QString ganzzahl_text(const QString& ziffern) {
  QString s = ascii_ziffern(ziffern);
  qsizetype i = 0;
  while (i + 1 < s.size() && s.at(i) == QLatin1Char('0')) ++i;
  return s.mid(i);
}

QString menge_aus_treffer(const QRegularExpressionMatch& m) {
  QString menge = ganzzahl_text(m.captured(1));
  if (m.hasCaptured(2)) {
    menge += QChar(0x2013) + ganzzahl_text(m.captured(2));
  } else if (m.hasCaptured(3)) {
    menge += QLatin1Char('+');
  }
  return menge;
}

QString menge_normalisieren(const QString& text) {
  // Plain "10" or "10+": the pattern below would take exactly these digits.
  qsizetype ziffern = 0;
  while (ziffern < text.size() && ascii_ziffer(text.at(ziffern))) ++ziffern;
  if (ziffern > 0 && (ziffern == text.size() || (ziffern + 1 == text.size() && text.at(ziffern) == QLatin1Char('+'))))
    return ganzzahl_text(text.left(ziffern)) + (ziffern < text.size() ? QStringLiteral("+") : QString());
  const QRegularExpressionMatch m = MENGE_RE().match(text);
  if (!m.hasMatch()) return QString();
  return menge_aus_treffer(m);
}

// The parts between "|", ";" and line breaks ("\n" or "\r\n"), trimmed, empty ones left out.
QStringList teile(const QString& text) {
  QStringList aus;
  const auto nehmen = [&](qsizetype anfang, qsizetype ende) {
    // Trimmed as texte::trimmen does, before the part is copied.
    while (anfang < ende && texte::ist_leer_zeichen(text.at(anfang).unicode())) ++anfang;
    while (ende > anfang && texte::ist_leer_zeichen(text.at(ende - 1).unicode())) --ende;
    if (ende > anfang) aus.append(text.mid(anfang, ende - anfang));
  };
  qsizetype anfang = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t z = text.at(i).unicode();
    qsizetype grenze = 0;
    if (z == u'|' || z == u';' || z == u'\n')
      grenze = 1;
    else if (z == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
      grenze = 2;
    if (grenze == 0) continue;
    nehmen(anfang, i);
    i += grenze - 1;
    anfang = i + 1;
  }
  nehmen(anfang, text.size());
  return aus;
}

// The matches of one pattern in text order, read only as far as they are asked for.
class Folge {
 public:
  Folge(const QRegularExpression& re, const QString& text) : _it(re.globalMatch(text)) { weiter(); }
  bool da() const { return _da; }
  qsizetype anfang() const { return _treffer.capturedStart(); }
  qsizetype ende() const { return _treffer.capturedEnd(); }
  QString text() const { return _treffer.captured(0); }
  void weiter() {
    _da = _it.hasNext();
    if (_da) _treffer = _it.next();
  }

 private:
  QRegularExpressionMatchIterator _it;
  QRegularExpressionMatch _treffer;
  bool _da = false;
};

// Rewrites split prices and cents in an element of their own into one amount ("12 99 €",
// "119. 95 €", "36. 24", "35€ 99"), so the candidate scan sees them whole.
QString preise_zusammenfuegen(QString s) {
  s.replace(CENT_NACH_TRENNER_RE(), QStringLiteral("\\1\\2"));
  s.replace(CENT_NACH_TRENNER_DAVOR_RE(), QStringLiteral("\\1\\2\\3"));
  s.replace(CENT_NACH_PUNKT_RE(), QStringLiteral("\\1.\\2"));
  s.replace(SPLIT_PRICE_AFTER_RE(), QStringLiteral("\\1,\\2\\3"));
  s.replace(SPLIT_PRICE_BEFORE_RE(), QStringLiteral("\\1\\2,\\3"));
  s.replace(CENT_NACH_ZEICHEN_RE(), QStringLiteral("\\1,\\4\\2\\3"));
  return s;
}

struct Kandidat {
  qsizetype anfang = 0;
  qsizetype ende = 0;
  QString text;
  bool im_grundpreis = false;
};

// A chosen number and the currency beside it (none when no token stands near it).
struct Wahl {
  QString text;  // null while nothing was chosen
  std::optional<waehrungen::Deutung> waehrung;
};

// The currency of an amount: among the tokens near it a specific one ("AUD" in
// "$1,190.00 AUD") wins over the bare dollar sign. Starts early enough that a token reaching
// into the window is read whole, not from its middle.
std::optional<waehrungen::Deutung> waehrung_bei(const QString& s, const Kandidat& k) {
  std::optional<waehrungen::Deutung> allgemein;
  auto it = CURRENCY_RE().globalMatch(s, std::max<qsizetype>(0, k.anfang - 16));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedEnd() > k.ende + 6) break;
    if (m.capturedStart() < k.anfang - 6) continue;
    waehrungen::Deutung d = waehrungen::deuten(m.capturedView());
    if (!d.allgemein) return d;
    if (!allgemein) allgemein = std::move(d);
  }
  return allgemein;
}

enum class Signal { keins, jetzt, schwach_jetzt, alt };

// What the words right before an amount make of it: "jetzt"/"now" mark the current price,
// "nur"/"only" too once an old price came before, "statt"/"was"/"UVP" an old one.
Signal signal_vor(const QString& s, qsizetype anfang) {
  constexpr qsizetype RUECKBLICK = 24;
  const qsizetype von = std::max<qsizetype>(0, anfang - RUECKBLICK);
  const QRegularExpressionMatch m = SIGNAL_VOR_RE().match(s.mid(von, anfang - von));
  if (!m.hasMatch()) return Signal::keins;
  // The cut may have split a word: "Abstatt" is no "statt".
  if (m.capturedStart() == 0 && von > 0 && s.at(von - 1).isLetter()) return Signal::keins;
  if (m.hasCaptured(1)) return Signal::jetzt;
  if (m.hasCaptured(2)) return Signal::schwach_jetzt;
  return Signal::alt;
}

// "From 26 to 50 €", "10–20 €": a range stands for its lower bound. Both ends are written
// alike (both with cents or both without: "3 für 2 - 9,99 €" is no range), and a dash joins a
// range only between numbers of one order ("Galaxy S24 - 799 €", "2000 - 49,99 €").
Kandidat untergrenze(const QString& s, const Kandidat& vorher, const Kandidat& k) {
  constexpr qsizetype HOECHSTENS_ZWISCHEN = 8;  // " bis ", " to ", " – " and their blanks
  if (vorher.im_grundpreis || k.anfang - vorher.ende > HOECHSTENS_ZWISCHEN) return k;
  if (vorher.anfang > 0 && s.at(vorher.anfang - 1).isLetter()) return k;
  const QString zwischen = texte::falten(texte::trimmen(s.mid(vorher.ende, k.anfang - vorher.ende)));
  const bool strich =
      zwischen == QStringLiteral("-") || zwischen == QStringLiteral("–") || zwischen == QStringLiteral("—");
  const bool wort = zwischen == QStringLiteral("to") || zwischen == QStringLiteral("bis");
  if (!strich && !wort) return k;
  const auto mit_cent = [](const QString& zahl) {
    const qsizetype trenner = std::max(zahl.lastIndexOf(QLatin1Char(',')), zahl.lastIndexOf(QLatin1Char('.')));
    return trenner >= 0 && zahl.size() - trenner - 1 != 3;
  };
  if (mit_cent(vorher.text) != mit_cent(k.text)) return k;
  const std::optional<double> unten = to_float(vorher.text);
  const std::optional<double> oben = to_float(k.text);
  if (!unten || !oben || !(*unten > 0) || !(*unten < *oben)) return k;
  if (strich && *oben > *unten * 10) return k;
  return vorher;
}

}  // namespace

Preisfund find_price(const QString& text) {
  if (text.isEmpty()) return {std::nullopt, std::nullopt, QString()};
  if (std::optional<Preisfund> schlicht = schlichter_betrag(text)) return std::move(*schlicht);
  // Every rewriting and every candidate needs a digit; long prose is done after one look.
  // A surrogate may be half of a digit outside the basic plane.
  if (std::none_of(text.begin(), text.end(), [](QChar z) { return z.isDigit() || z.isSurrogate(); }))
    return {std::nullopt, std::nullopt, QString()};
  const QString s = preise_zusammenfuegen(zeichen_vereinheitlichen(text));

  // One sweep over the candidates, the base-price spans and the currency tokens, all in text
  // order and none overlapping its own kind, so each list is walked once. Without a word that
  // tells old from current price the first amount beside a currency ends the sweep.
  Folge zahlen(NUM_RE(), s);
  if (!zahlen.da()) return {std::nullopt, std::nullopt, QString()};
  Folge grundpreise(GRUNDPREIS_VOLL_RE(), s);
  Folge waehrungen(CURRENCY_RE(), s);
  const QString erste_waehrung = waehrungen.da() ? waehrungen.text() : QString();
  const bool mit_signalen = SIGNALWORT_RE().match(s).hasMatch();

  Wahl jetzt, regulaer, erster_voll, erster_bei_waehrung, erster_ohne_grundpreis, erster;
  bool alt_davor = false;
  Kandidat vorher;
  for (; zahlen.da(); zahlen.weiter()) {
    Kandidat k{zahlen.anfang(), zahlen.ende(), zahlen.text()};
    while (grundpreise.da() && grundpreise.ende() <= k.anfang) grundpreise.weiter();
    k.im_grundpreis = grundpreise.da() && grundpreise.anfang() <= k.anfang;
    // The first token that starts late enough is also the one that ends first.
    while (waehrungen.da() && waehrungen.anfang() < k.anfang - 6) waehrungen.weiter();
    const bool bei_waehrung = waehrungen.da() && waehrungen.ende() <= k.ende + 6;
    // The currency is the one beside the amount that qualified, also for a range's lower bound.
    const auto waehlen = [&](const Kandidat& zahl) {
      return Wahl{zahl.text, bei_waehrung ? waehrung_bei(s, k) : std::nullopt};
    };
    if (bei_waehrung && !k.im_grundpreis) {
      const Kandidat preis = vorher.text.isNull() ? k : untergrenze(s, vorher, k);
      if (!mit_signalen) {
        regulaer = waehlen(preis);
        break;
      }
      const Signal signal = signal_vor(s, k.anfang);
      if (signal == Signal::jetzt || (signal == Signal::schwach_jetzt && alt_davor)) {
        jetzt = waehlen(preis);
        break;
      }
      if (signal == Signal::alt) alt_davor = true;
      if (signal != Signal::alt && regulaer.text.isNull()) regulaer = waehlen(preis);
      if (erster_voll.text.isNull()) erster_voll = waehlen(preis);
    }
    if (erster.text.isNull()) erster = waehlen(k);
    if (bei_waehrung && erster_bei_waehrung.text.isNull()) erster_bei_waehrung = waehlen(k);
    if (!k.im_grundpreis && erster_ohne_grundpreis.text.isNull()) erster_ohne_grundpreis = waehlen(k);
    vorher = std::move(k);
  }
  const Wahl& gewaehlt = !jetzt.text.isNull()                    ? jetzt
                         : !regulaer.text.isNull()               ? regulaer
                         : !erster_voll.text.isNull()            ? erster_voll
                         : !erster_bei_waehrung.text.isNull()    ? erster_bei_waehrung
                         : !erster_ohne_grundpreis.text.isNull() ? erster_ohne_grundpreis
                                                                 : erster;

  Preisfund fund;
  fund.betrag = to_float(gewaehlt.text);
  if (gewaehlt.waehrung) {
    if (!gewaehlt.waehrung->code.isEmpty()) fund.waehrung = gewaehlt.waehrung->code;
  } else if (!erste_waehrung.isEmpty()) {
    fund.waehrung = norm_currency(erste_waehrung);
  }
  fund.roh = gewaehlt.text;
  return fund;
}

Preisfund find_verified_price(const QString& text, const QString& selector, bool structured) {
  const QString s = texte::trimmen(zeichen_vereinheitlichen(text));
  if (s.isEmpty()) return {std::nullopt, std::nullopt, QString()};

  const bool daten_selektor = selector.startsWith(QLatin1Char('@'));
  if (structured || daten_selektor) {
    const std::optional<double> wert = zahl_aus_daten(s);
    if (wert && *wert > 0) {
      return {wert, daten_selektor ? std::optional<QString>(QStringLiteral("EUR")) : std::nullopt, s};
    }
    return {std::nullopt, std::nullopt, s};
  }

  const Preisfund fund = find_price(s);
  const Preisfund abgelehnt{std::nullopt, std::nullopt, fund.roh.isEmpty() ? s : fund.roh};
  if (!fund.betrag || !(*fund.betrag > 0)) return abgelehnt;

  const bool waehrung = hat_waehrung(s);
  if (s.contains(QLatin1Char('%')) && !waehrung) return abgelehnt;
  const bool preis_selektor = PRICE_SELECTOR_RE().match(selector).hasMatch();
  if (TITLE_SELECTOR_RE().match(selector).hasMatch() && !preis_selektor) return abgelehnt;
  if (waehrung) return fund;
  if (preis_selektor) return fund;
  if (texte::laenge(s) <= 40 && ONLY_PRICE_RE().match(s).hasMatch()) return fund;
  return abgelehnt;
}

namespace {

// Shops join the price of several offers or templates into one text ("39€ 39€ 39"). Taken
// blank-free it would read as one large number; repeated equal amounts are that amount, and
// different amounts are no number at all. A currency sign between two parts always parts two
// amounts ("109€ 109€ 109"); only blanks may group thousands ("1 299.50"). Null when the text
// is no such list (one amount, or parts that are not plain numbers).
std::optional<std::optional<double>> betragsliste(const QString& text) {
  QString s = text;
  s.replace(QChar(0x00A0), QLatin1Char(' '));
  s.replace(QChar(0x202F), QLatin1Char(' '));
  for (const char* zeichen : {"€", "EUR", "eur"}) s.replace(QString::fromUtf8(zeichen), QStringLiteral("|"));
  static const QRegularExpression gruppe(QStringLiteral(R"RE(\A\d{3}(?:\.\d+)?\z)RE"));
  static const QRegularExpression anfang(QStringLiteral(R"RE(\A\d{1,3}\z)RE"));
  QStringList betraege;
  for (const QString& abschnitt : s.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    const QStringList teile = abschnitt.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (teile.isEmpty()) continue;
    bool gruppiert = teile.size() > 1 && anfang.match(teile.first()).hasMatch();
    for (qsizetype i = 1; i < teile.size() && gruppiert; ++i) {
      gruppiert = gruppe.match(teile.at(i)).hasMatch() && (i + 1 == teile.size() || !teile.at(i).contains(u'.'));
    }
    if (gruppiert) {
      betraege << teile.join(QString());
    } else {
      betraege << teile;
    }
  }
  if (betraege.size() < 2) return std::nullopt;
  std::optional<double> erster;
  for (const QString& teil : betraege) {
    const std::optional<double> wert = zahltext::lesen(teil);
    if (!wert) return std::nullopt;
    const double gerundet = zahltext::runden(*wert, 4);
    if (erster && *erster != gerundet) return std::optional<double>();
    erster = gerundet;
  }
  return erster;
}

}  // namespace

std::optional<double> zahl_aus_daten(const QString& text) {
  if (text.isNull()) return std::nullopt;
  if (const auto liste = betragsliste(texte::trimmen(text))) return *liste;
  QString s = texte::trimmen(text);
  s.remove(QLatin1Char(' '));
  s.remove(QChar(0x00A0));
  s.remove(QChar(0x202F));
  if (s.isEmpty()) return std::nullopt;
  s.remove(QStringLiteral("€"));
  s.remove(QStringLiteral("EUR"));
  s.remove(QStringLiteral("eur"));
  s = texte::trimmen(s);
  if (const std::optional<double> wert = zahltext::lesen(s)) return zahltext::runden(*wert, 4);
  return find_price(text).betrag;
}

Staffeln staffeln_aus_text(const QString& preise_text, const QString& mengen_text) {
  const QString preise = texte::trimmen(preise_text);
  if (preise.isEmpty()) return {};
  const QStringList preis_teile = teile(preise);
  const QStringList mengen_teile = teile(texte::trimmen(mengen_text));

  Staffeln gelesen;
  auto paar = [&](const QString& menge_teil, const QString& preis_teil) {
    const QString menge = menge_normalisieren(menge_teil);
    if (menge.isEmpty()) return;
    const std::optional<double> preis = find_price(preis_teil).betrag;
    if (preis && *preis > 0) gelesen.push_back({menge, *preis});
  };

  if (!mengen_teile.isEmpty() && mengen_teile.size() == preis_teile.size()) {
    for (qsizetype i = 0; i < preis_teile.size(); ++i) paar(mengen_teile.at(i), preis_teile.at(i));
  }
  if (gelesen.empty()) {
    for (const QString& teil : preis_teile) {
      const qsizetype k = teil.indexOf(QLatin1Char(':'));
      if (k >= 0) paar(teil.left(k), teil.mid(k + 1));
    }
  }
  if (gelesen.empty()) {
    auto it = STAFFEL_BLOCK_RE().globalMatch(preise);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      const std::optional<double> preis = to_float(m.captured(4));
      if (preis && *preis > 0) gelesen.push_back({menge_aus_treffer(m), *preis});
    }
  }

  Staffeln aus;
  QSet<std::pair<QString, double>> gesehen;  // quantity and rounded price of each tier kept
  for (Staffel& s : gelesen) {
    const std::pair<QString, double> schluessel{s.menge, zahltext::runden(s.preis, 4)};
    if (gesehen.contains(schluessel)) continue;
    gesehen.insert(schluessel);
    aus.push_back(std::move(s));
  }
  return aus;
}

Aktionsbefund aktion_erkennen(std::optional<double> preis, const QString& streichpreis_text,
                              const QString& aktion_text, bool staffel, double mindest_rabatt) {
  // Page text ("1.299 €", "12,99") goes through the tolerant reader, which knows thousands
  // groups; only plain numbers from structured data are read with a decimal point.
  std::optional<double> streich;
  if (!streichpreis_text.isEmpty()) {
    if (hat_waehrung(streichpreis_text) || streichpreis_text.contains(QLatin1Char(','))) {
      streich = find_price(streichpreis_text).betrag;
    } else {
      streich = zahl_aus_daten(streichpreis_text);
    }
  }

  Aktionsbefund befund;
  const QString hinweis = texte::trimmen(aktion_text);
  const bool staffel_kontext = staffel || STAFFEL_WORT_RE().match(hinweis).hasMatch();
  if (!staffel_kontext) {
    if (!hinweis.isEmpty()) {
      befund.aktion = true;
    } else if (preis && streich && *streich > *preis && *preis > 0) {
      // The tolerance absorbs the binary error of the quotient, so an exact 3 % cut such as
      // 29.10 against 30.00 is not lost to the last bit.
      const double anteil = (*streich - *preis) / *streich;
      if (anteil >= mindest_rabatt - 1e-12) {
        befund.aktion = true;
        befund.rabatt = static_cast<int>(zahltext::runden_ganz((1.0 - *preis / *streich) * 100.0));
      }
    }
  }
  befund.staffel = staffel_kontext && !befund.aktion;
  if (befund.aktion) befund.streichpreis = streich;
  befund.hinweis = texte::anfang(hinweis, 40);
  return befund;
}

QString format_de(std::optional<double> betrag) {
  if (!betrag || !std::isfinite(*betrag)) return QString();
  QString t = zahltext::fest(*betrag, 2);
  bool negativ = t.startsWith(QLatin1Char('-'));
  if (negativ) t.remove(0, 1);
  const qsizetype punkt = t.indexOf(QLatin1Char('.'));
  const QString ganz = t.left(punkt);
  const QString bruch = t.mid(punkt + 1);
  // "-0,00" would show a sign for an amount that displays as zero.
  if (negativ && QString(ganz + bruch).count(QLatin1Char('0')) == ganz.size() + bruch.size()) negativ = false;
  QString gruppiert;
  for (qsizetype i = 0; i < ganz.size(); ++i) {
    if (i > 0 && (ganz.size() - i) % 3 == 0) gruppiert += QLatin1Char('.');
    gruppiert += ganz.at(i);
  }
  return (negativ ? QStringLiteral("-") : QString()) + gruppiert + QLatin1Char(',') + bruch;
}

}  // namespace price_parse

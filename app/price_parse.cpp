#include "price_parse.h"

#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>

#include "grundlagen/texte.h"
#include "grundlagen/zahltext.h"

namespace price_parse {

namespace {

// A currency token. A currency word counts only when it is not part of a longer word, so
// "Europa" or "Eurocard" is no amount in euros, while "12,99EUR" and "EUR 5" are.
// The symbols are not words and always count.
QString currency() {
  return QStringLiteral(R"RE((?:€|\$|£|(?<!\p{L})(?:eur|chf|usd|gbp)(?!\p{L})))RE");
}

const QRegularExpression& NUM_RE() {
  // Grouped form first, so "1.234,56" is one candidate and not "1.23" and "4,56".
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(\d{1,3}(?:[.,'\s]\d{3})+(?:[.,]\d{1,2})?|\d+(?:[.,]\d{1,2})?)RE"));
  return re;
}

const QRegularExpression& CURRENCY_RE() {
  static const QRegularExpression re = texte::muster(currency(), true);
  return re;
}

const QRegularExpression& GRUNDPREIS_VOLL_RE() {
  // The run of digits and separators is possessive: nothing after it can start with one of
  // its characters, and it keeps long blank runs from backtracking.
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(\d[\d.,'\s]*+\s*(?:)RE") + currency() +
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

const QRegularExpression& ONLY_PRICE_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE(\A\s*(?:(?:vk|preis|price)\s*(?:\([^)]*\))?\s*[:-]?)?\s*(?:)RE") + currency() +
          QStringLiteral(R"RE()?\s*\d{1,6}(?:[.,]\d{1,2})?\s*(?:)RE") + currency() +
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
    const qsizetype k = s.indexOf(QLatin1Char(','));
    if (s.count(QLatin1Char(',')) == 1 && ziffern_ab(s, k + 1) <= 2) {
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

QString norm_currency(const QString& zeichen) {
  if (zeichen == QStringLiteral("€")) return QStringLiteral("EUR");
  if (zeichen == QStringLiteral("$")) return QStringLiteral("USD");
  if (zeichen == QStringLiteral("£")) return QStringLiteral("GBP");
  return zeichen.toUpper();
}

QString leerzeichen_vereinheitlichen(const QString& text) {
  QString s = text;
  s.replace(QChar(0x00A0), QLatin1Char(' '));
  s.replace(QChar(0x202F), QLatin1Char(' '));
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

struct Spanne {
  qsizetype anfang;
  qsizetype ende;
};

std::vector<Spanne> spannen(const QRegularExpression& re, const QString& text) {
  std::vector<Spanne> aus;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    aus.push_back({m.capturedStart(), m.capturedEnd()});
  }
  return aus;
}

}  // namespace

Preisfund find_price(const QString& text) {
  if (text.isEmpty()) return {std::nullopt, std::nullopt, QString()};
  if (std::optional<Preisfund> schlicht = schlichter_betrag(text)) return std::move(*schlicht);
  QString s = leerzeichen_vereinheitlichen(text);
  s.replace(SPLIT_PRICE_AFTER_RE(), QStringLiteral("\\1,\\2\\3"));
  s.replace(SPLIT_PRICE_BEFORE_RE(), QStringLiteral("\\1\\2,\\3"));

  struct Kandidat {
    qsizetype anfang;
    qsizetype ende;
    QString text;
    bool bei_waehrung = false;
    bool im_grundpreis = false;
  };
  std::vector<Kandidat> kandidaten;
  auto it = NUM_RE().globalMatch(s);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    kandidaten.push_back({m.capturedStart(), m.capturedEnd(), m.captured(0)});
  }
  if (kandidaten.empty()) return {std::nullopt, std::nullopt, QString()};

  const std::vector<Spanne> grundpreise = spannen(GRUNDPREIS_VOLL_RE(), s);
  const std::vector<Spanne> waehrungen = spannen(CURRENCY_RE(), s);
  for (Kandidat& k : kandidaten) {
    for (const Spanne& g : grundpreise) {
      if (k.anfang >= g.anfang && k.anfang < g.ende) k.im_grundpreis = true;
    }
    for (const Spanne& w : waehrungen) {
      if (w.anfang >= k.anfang - 6 && w.ende <= k.ende + 6) k.bei_waehrung = true;
    }
  }

  const Kandidat* gewaehlt = nullptr;
  auto erster = [&](auto&& bedingung) -> const Kandidat* {
    for (const Kandidat& k : kandidaten) {
      if (bedingung(k)) return &k;
    }
    return nullptr;
  };
  gewaehlt = erster([](const Kandidat& k) { return k.bei_waehrung && !k.im_grundpreis; });
  if (!gewaehlt) gewaehlt = erster([](const Kandidat& k) { return k.bei_waehrung; });
  if (!gewaehlt) gewaehlt = erster([](const Kandidat& k) { return !k.im_grundpreis; });
  if (!gewaehlt) gewaehlt = &kandidaten.front();

  Preisfund fund;
  fund.betrag = to_float(gewaehlt->text);
  const QRegularExpressionMatch w = CURRENCY_RE().match(s);
  if (w.hasMatch()) fund.waehrung = norm_currency(w.captured(0));
  fund.roh = gewaehlt->text;
  return fund;
}

Preisfund find_verified_price(const QString& text, const QString& selector, bool structured) {
  const QString s = texte::trimmen(leerzeichen_vereinheitlichen(text));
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

std::optional<double> zahl_aus_daten(const QString& text) {
  if (text.isNull()) return std::nullopt;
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
  std::vector<double> gerundet_aus;  // the rounded price of each tier in `aus`
  for (const Staffel& s : gelesen) {
    const double gerundet = zahltext::runden(s.preis, 4);
    bool doppelt = false;
    for (std::size_t i = 0; i < aus.size(); ++i) {
      if (aus[i].menge == s.menge && gerundet_aus[i] == gerundet) doppelt = true;
    }
    if (!doppelt) {
      aus.push_back(s);
      gerundet_aus.push_back(gerundet);
    }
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

#include "groessen.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "einheiten.h"
#include "texte.h"

using namespace Qt::StringLiterals;

namespace groessen {

namespace {

// Unit word (lower case) → kind and factor to the kind's base unit: the content units of
// einheiten, and the technical units that name a product's variant rather than its content.
const QHash<QString, einheiten::Einheit>& TABELLE() {
  static const QHash<QString, einheiten::Einheit> t = [] {
    QHash<QString, einheiten::Einheit> m;
    for (auto it = einheiten::EINHEITEN.cbegin(); it != einheiten::EINHEITEN.cend(); ++it) m.insert(it.key(), it.value());
    const auto setzen = [&m](std::initializer_list<const char16_t*> woerter, const QString& art, double faktor) {
      for (const char16_t* wort : woerter) m.insert(QString::fromUtf16(wort), einheiten::Einheit{art, faktor});
    };
    setzen({u"kb", u"kbyte"}, SPEICHER, 1e-6);
    setzen({u"mb", u"mbyte"}, SPEICHER, 1e-3);
    setzen({u"gb", u"gbyte"}, SPEICHER, 1);
    setzen({u"tb", u"tbyte"}, SPEICHER, 1e3);
    setzen({u"zoll", u"inch", u"\"", u"″", u"''"}, ZOLL, 1);
    setzen({u"mm"}, einheiten::LAENGE, 0.001);
    setzen({u"w", u"watt"}, LEISTUNG, 1);
    setzen({u"kw"}, LEISTUNG, 1e3);
    setzen({u"v", u"volt"}, SPANNUNG, 1);
    setzen({u"mah"}, LADUNG, 1);
    setzen({u"ah"}, LADUNG, 1e3);
    setzen({u"wh"}, ENERGIE, 1);
    setzen({u"kwh"}, ENERGIE, 1e3);
    setzen({u"hz"}, FREQUENZ, 1);
    setzen({u"khz"}, FREQUENZ, 1e3);
    setzen({u"mhz"}, FREQUENZ, 1e6);
    setzen({u"ghz"}, FREQUENZ, 1e9);
    setzen({u"%"}, ANTEIL, 1);
    return m;
  }();
  return t;
}

const QString PREIS = u"preis"_s;

bool ist_preiseinheit(const QString& wort) { return wort == u"€"_s || wort == u"eur"_s || wort == u"euro"_s; }

// An amount that no letter, digit or decimal part stands before ("AV.2,5KG" still reads, the
// "5" of "2,5" never starts one of its own), an optional pack count, and a unit word.
const QRegularExpression& GROESSE() {
  static const QRegularExpression re = texte::muster(
      u"(?<![\\p{L}\\p{N}_])(?<!\\d[.,])(?:(\\d+)\\s*[x×*]\\s*)?"_s + einheiten::menge_muster() +
      u"\\s*-?\\s*(m2(?!\\d)|m²|%|€|\"|″|''|[\\p{L}µ²]+)"_s);
  return re;
}

// Prices with the sign in front, and counts such as "6er", are no product quantity, but
// must not stay behind as model numbers either.
const QRegularExpression& NUR_WEG() {
  static const QRegularExpression re = texte::muster(
      u"€\\s*\\d+(?:[.,]\\d+)?|(?<![\\p{L}\\p{N}])\\d+\\s*-?\\s*er(?![\\p{L}\\p{N}])"_s, true);
  return re;
}

void leeren(QString& text, qsizetype anfang, qsizetype laenge) {
  for (qsizetype i = anfang; i < anfang + laenge; ++i) text[i] = u' ';
}

}  // namespace

Lesung lesen(const QString& text) {
  Lesung l;
  if (text.isEmpty()) return l;
  l.rest = text;
  l.rest.replace(QChar(0x00A0), u' ');
  l.rest.replace(QChar(0x202F), u' ');
  const QString quelle = l.rest;
  auto it = GROESSE().globalMatch(quelle);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString wort = texte::klein(m.captured(3));
    const qsizetype ende = m.capturedEnd();
    // "5kg2" is no quantity; a letter unit must end the token.
    if (ende < quelle.size() && quelle.at(ende).isDigit()) continue;
    if (ist_preiseinheit(wort)) {
      leeren(l.rest, m.capturedStart(), m.capturedLength());
      continue;
    }
    const auto eintrag = TABELLE().constFind(wort);
    if (eintrag == TABELLE().constEnd()) continue;
    const std::optional<double> menge = einheiten::menge_lesen(m.captured(2));
    if (!menge) continue;
    double packung = 1;
    if (m.capturedLength(1) > 0) packung = einheiten::menge_lesen(m.captured(1)).value_or(1);
    l.groessen.push_back({eintrag->basis, *menge * eintrag->faktor * packung, wort, texte::trimmen(m.captured(0))});
    leeren(l.rest, m.capturedStart(), m.capturedLength());
  }
  auto weg = NUR_WEG().globalMatch(l.rest);
  while (weg.hasNext()) {
    const QRegularExpressionMatch m = weg.next();
    leeren(l.rest, m.capturedStart(), m.capturedLength());
  }
  return l;
}

bool gleich(const Groesse& a, const Groesse& b) {
  if (a.art != b.art) return false;
  if (a.wert == b.wert) return true;
  if (!(a.wert > 0) || !(b.wert > 0)) return false;
  const double verhaeltnis = std::min(a.wert, b.wert) / std::max(a.wert, b.wert);
  return verhaeltnis >= (a.art == SPEICHER && a.einheit != b.einheit ? 0.97 : 0.995);
}

}  // namespace groessen

/*
 * Turns free product text into an amount in a base unit and works out comparisons and unit prices
 * from it. inhalt_lesen tries three patterns in turn, a multipack, a single amount and a bare
 * "6er" count, and the first usable hit wins. Unit words are looked up in tabelle, amounts go
 * through menge_lesen. The remaining public functions work on the resulting Inhalt and treat a
 * missing one as nothing to compare, show or price.
 */
#include "einheiten.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "texte.h"
#include "zahltext.h"

namespace einheiten {

const QString GEWICHT = QStringLiteral("g");
const QString VOLUMEN = QStringLiteral("ml");
const QString STUECK = QStringLiteral("stk");
const QString LAENGE = QStringLiteral("m");
const QString FLAECHE = QStringLiteral("m2");

namespace {

// Built on first use, so a caller never meets a table that is not yet constructed.
const QMap<QString, Einheit>& tabelle() {
  static const QMap<QString, Einheit> t = [] {
    QMap<QString, Einheit> m;
    // Enters several spellings with one base and factor; the factor multiplies the written amount,
    // so 50 cl is 50 × 10 = 500 ml.
    auto setzen = [&m](std::initializer_list<const char16_t*> woerter, const char16_t* basis, double faktor) {
      for (const char16_t* wort : woerter) m.insert(QString::fromUtf16(wort), Einheit{QString::fromUtf16(basis), faktor});
    };
    setzen({u"mg"}, u"g", 0.001);
    setzen({u"g", u"gr", u"gramm"}, u"g", 1);
    setzen({u"kg", u"kilo", u"kilogramm"}, u"g", 1000);
    setzen({u"t"}, u"g", 1000000);
    setzen({u"ml"}, u"ml", 1);
    setzen({u"cl"}, u"ml", 10);
    setzen({u"dl"}, u"ml", 100);
    setzen({u"l", u"ltr", u"liter"}, u"ml", 1000);
    // Packaging words count as one piece each, whatever they hold.
    setzen({u"stk", u"st", u"stück", u"stueck", u"pkg", u"packung", u"paket", u"beutel", u"dose", u"flasche",
            u"glas", u"sack", u"karton", u"kt", u"tray", u"palette", u"blatt", u"rolle"},
           u"stk", 1);
    setzen({u"m", u"meter", u"lfm"}, u"m", 1);
    setzen({u"cm"}, u"m", 0.01);
    setzen({u"m2", u"m²", u"qm"}, u"m2", 1);
    return m;
  }();
  return t;
}

const QMap<QString, QString>& basis_namen() {
  static const QMap<QString, QString> t{{QStringLiteral("g"), QStringLiteral("kg")},
                                        {QStringLiteral("ml"), QStringLiteral("l")},
                                        {QStringLiteral("stk"), QStringLiteral("Stück")},
                                        {QStringLiteral("m"), QStringLiteral("m")},
                                        {QStringLiteral("m2"), QStringLiteral("m²")}};
  return t;
}

// Divisors from base to display unit; the keys must match those of basis_namen, since grundpreis
// looks the base up in both.
const QMap<QString, double>& basis_faktoren() {
  static const QMap<QString, double> t{{QStringLiteral("g"), 1000.0},
                                       {QStringLiteral("ml"), 1000.0},
                                       {QStringLiteral("stk"), 1.0},
                                       {QStringLiteral("m"), 1.0},
                                       {QStringLiteral("m2"), 1.0}};
  return t;
}

// The unit word: a run of ASCII letters, "µ" and "²"; "m" directly followed by a lone 2 is "m2".
QString einheit_muster() { return QStringLiteral(R"RE((m2(?!\d)|[A-Za-zµ²]+))RE"); }

// Capture 1 is the number of packs, 2 the amount and 3 the unit, which holds only while
// menge_muster has exactly one capture group. The lookbehind stops a match from starting inside a
// number, such as at the 5 of "1,5 x 2 l".
const QRegularExpression& PACK_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<![\w,.])(\d+)\s*[x×*]\s*)RE") + menge_muster() + QStringLiteral(R"RE(\s*)RE") +
          einheit_muster(),
      true);
  return re;
}

const QRegularExpression& EINZEL_RE() {
  static const QRegularExpression re = texte::muster(
      QStringLiteral(R"RE((?<![\w,.]))RE") + menge_muster() + QStringLiteral(R"RE(\s*)RE") + einheit_muster(), true);
  return re;
}

// Reads "6er", "6-er" and "6 er"; the lookarounds demand the whole number and no further word
// character after "er".
const QRegularExpression& ZAHL_ER_RE() {
  static const QRegularExpression re = texte::muster(QStringLiteral(R"RE((?<!\w)(\d+)\s*-?\s*er(?!\w))RE"), true);
  return re;
}

// Maps decimal digits of any script to 0–9, because toInt reads plain ASCII digits. It walks code
// points, since some digits lie outside the 16-bit range.
QString ascii_ziffern(const QString& text) {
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

std::optional<int> ganz_lesen(const QString& ziffern) {
  bool ok = false;
  const int wert = ascii_ziffern(ziffern).toInt(&ok);
  if (!ok) return std::nullopt;
  return wert;
}

}  // namespace

// An amount. A single separator followed by exactly three digits groups thousands, as in
// prices ("1.000 g", "1.000,5 kg"), and so does a blank ("1 000 g"); a leading zero never
// starts a group, so "0,750 l" is three quarters of a litre. Everything else with one
// separator is a decimal. A blank group never starts right after a digit and a blank: every
// later group of "1 000 000" would else start a scan of its own to the end of the chain.
QString menge_muster() {
  // The (?!\d) after a blank group keeps "2 1500 g" from being read as 2150: the match starts at
  // 1500 instead.
  return QStringLiteral(
      R"RE(((?!0)\d{1,3}(?:\.\d{3})+(?:,\d+)?|(?!0)\d{1,3}(?:,\d{3})+(?:\.\d+)?)RE"
      R"RE(|(?<!\d )(?!0)\d{1,3}(?: \d{3}(?!\d))+(?:[.,]\d+)?|\d+(?:[.,]\d+)?))RE");
}

std::optional<double> menge_lesen(const QString& roh) {
  QString s = ascii_ziffern(roh);
  s.remove(QLatin1Char(' '));
  const qsizetype trenner = s.count(QLatin1Char('.')) + s.count(QLatin1Char(','));
  if (trenner == 1) {
    const qsizetype pos = std::max(s.indexOf(QLatin1Char('.')), s.indexOf(QLatin1Char(',')));
    // "1.000" has three digits after the dot and becomes 1000; "0,750" starts with 0 and becomes
    // 0.75; "1234,500" has four digits in front, too many for a group, and becomes 1234.5.
    const bool tausender = s.size() - pos - 1 == 3 && pos <= 3 && s.at(0) != QLatin1Char('0');
    if (tausender) {
      s.remove(pos, 1);
    } else {
      s[pos] = QLatin1Char('.');
    }
  } else if (trenner > 1) {
    // Only the grouped forms get here: groups with one separator, an optional decimal with the other.
    static const QRegularExpression trenner_re(QStringLiteral("[.,]"));
    // The first separator is the grouping one: "1.000,5" loses its dot and becomes 1000.5,
    // "1.000.000" loses both.
    const QChar gruppe = s.at(s.indexOf(trenner_re));
    s.remove(gruppe);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
  }
  return zahltext::lesen(s);
}

// The functions here call tabelle() and its siblings instead of these references, which may not be
// bound yet while other files' statics are being set up.
const QMap<QString, Einheit>& EINHEITEN = tabelle();
const QMap<QString, QString>& BASIS_NAME = basis_namen();
const QMap<QString, double>& BASIS_FAKTOR = basis_faktoren();

std::optional<Inhalt> inhalt_lesen(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QString s = text;
  // No-break and narrow no-break blanks become plain ones, the only blank the amount pattern
  // accepts between groups.
  s.replace(QChar(0x00A0), QLatin1Char(' '));
  s.replace(QChar(0x202F), QLatin1Char(' '));

  // Multipacks go first, because the single pattern would find just "0,5 l" in "12 x 0,5 l". Here
  // 0.5 × 1000 × 12 gives 6000 ml.
  auto pack_it = PACK_RE().globalMatch(s);
  while (pack_it.hasNext()) {
    const QRegularExpressionMatch m = pack_it.next();
    const QString wort = texte::klein(m.captured(3));
    const auto eintrag = tabelle().constFind(wort);
    if (eintrag == tabelle().constEnd()) continue;
    const std::optional<int> anzahl = ganz_lesen(m.captured(1));
    const std::optional<double> menge = menge_lesen(m.captured(2));
    if (!anzahl || !menge) continue;
    return Inhalt{*menge, wort, eintrag->basis, *anzahl, *menge * eintrag->faktor * *anzahl,
                  texte::trimmen(m.captured(0))};
  }

  auto einzel_it = EINZEL_RE().globalMatch(s);
  while (einzel_it.hasNext()) {
    const QRegularExpressionMatch m = einzel_it.next();
    const QString wort = texte::klein(m.captured(2));
    const auto eintrag = tabelle().constFind(wort);
    if (eintrag == tabelle().constEnd()) continue;
    const std::optional<double> menge = menge_lesen(m.captured(1));
    if (!menge) continue;
    int gebinde = 1;
    // "6er Pack … 1,5 l" is six bottles; "4er Pack … 10 Stück" stays ten pieces.
    if (eintrag->basis != STUECK) {
      // Looks just at the text before the amount: "6er Pack 1,5 l" gives 6 × 1500 = 9000 ml, while
      // a "6er" behind the amount is ignored. A count too large for int falls back to 1.
      const QRegularExpressionMatch zahl = ZAHL_ER_RE().match(s.left(m.capturedStart()));
      if (zahl.hasMatch()) gebinde = ganz_lesen(zahl.captured(1)).value_or(1);
    }
    return Inhalt{*menge, wort, eintrag->basis, gebinde, *menge * eintrag->faktor * gebinde,
                  texte::trimmen(m.captured(0))};
  }

  // Reached when no amount with a known unit was found: "20er" then counts as 20 pieces in one
  // pack.
  const QRegularExpressionMatch zahl = ZAHL_ER_RE().match(s);
  if (zahl.hasMatch()) {
    const std::optional<double> anzahl = zahltext::lesen(ascii_ziffern(zahl.captured(1)));
    if (anzahl) {
      return Inhalt{*anzahl, STUECK, STUECK, 1, *anzahl, texte::trimmen(zahl.captured(0))};
    }
  }
  return std::nullopt;
}

bool vergleichbar(const std::optional<Inhalt>& a, const std::optional<Inhalt>& b) {
  return a && b && a->basis == b->basis;
}

double mengen_aehnlichkeit(const std::optional<Inhalt>& a, const std::optional<Inhalt>& b) {
  if (!vergleichbar(a, b)) return 0.0;
  const double x = a->gesamt;
  const double y = b->gesamt;
  // Written as negations so that NaN is refused as well. 500 g against 750 g gives 0.6667.
  if (!(x > 0) || !(y > 0)) return 0.0;
  return zahltext::runden(std::min(x, y) / std::max(x, y), 4);
}

QString als_text(const std::optional<Inhalt>& inhalt) {
  if (!inhalt) return QString();
  QString menge = zahltext::allgemein(inhalt->menge, 6);
  menge.replace(QLatin1Char('.'), QLatin1Char(','));
  if (inhalt->gebinde > 1) {
    return QString::number(inhalt->gebinde) + QStringLiteral(" × ") + menge + QLatin1Char(' ') + inhalt->einheit;
  }
  return menge + QLatin1Char(' ') + inhalt->einheit;
}

std::pair<std::optional<double>, QString> grundpreis(std::optional<double> preis, const std::optional<Inhalt>& inhalt) {
  if (!preis || !inhalt || inhalt->gesamt == 0) return {std::nullopt, QString()};
  const auto faktor = basis_faktoren().constFind(inhalt->basis);
  if (faktor == basis_faktoren().constEnd()) return {std::nullopt, QString()};
  // 6000 ml / 1000 is 6 l, so a price of 3.00 becomes 0.50 €/l. A negative or NaN total gives no
  // price.
  const double menge = inhalt->gesamt / *faktor;
  if (!(menge > 0)) return {std::nullopt, QString()};
  return {*preis / menge, QStringLiteral("€/") + basis_namen().value(inhalt->basis)};
}

}  // namespace einheiten

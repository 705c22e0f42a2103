#include "waehrungen.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace waehrungen {

namespace {

struct Eintrag {
  const char16_t* zeichen;
  const char* code;
};

// ISO codes read only in capitals and as words of their own. Codes that are also common
// words or abbreviations in product text (ALL, TOP, CUP, PEN, PHP, MAD, GEL, BAM) are left
// out; EUR, USD, GBP and CHF are words below, read in any case.
constexpr const char* ISO_CODES[] = {
    "AUD", "CAD", "NZD", "SGD", "HKD", "TWD", "MXN", "BRL", "ARS", "CLP", "COP", "UYU", "DOP", "JMD",
    "TTD", "BZD", "XCD", "BBD", "BSD", "BMD", "KYD", "FJD", "NAD", "GYD", "SRD", "BND", "LRD", "WST",
    "SBD", "ZWL", "JPY", "CNY", "KRW", "INR", "PKR", "LKR", "BDT", "NPR", "THB", "MYR", "IDR", "VND",
    "AED", "SAR", "QAR", "KWD", "BHD", "OMR", "ILS", "EGP", "NGN", "KES", "ZAR", "TRY", "RUB", "UAH",
    "BYN", "PLN", "CZK", "HUF", "RON", "BGN", "HRK", "RSD", "ISK", "SEK", "NOK", "DKK"};

// Letters that stand before a dollar sign, attached ("CA$") or, from two letters on, with one
// blank ("AU $"). A single letter counts only attached: "A $5" is an English sentence.
constexpr Eintrag DOLLAR_VORSILBEN[] = {
    {u"US", "USD"},  {u"U", "USD"},   {u"CA", "CAD"},  {u"CAN", "CAD"}, {u"CDN", "CAD"}, {u"C", "CAD"},
    {u"AU", "AUD"},  {u"AUS", "AUD"}, {u"A", "AUD"},   {u"NZ", "NZD"},  {u"S", "SGD"},   {u"SG", "SGD"},
    {u"HK", "HKD"},  {u"NT", "TWD"},  {u"R", "BRL"},   {u"MX", "MXN"},  {u"MEX", "MXN"}, {u"RD", "DOP"},
    {u"J", "JMD"},   {u"Z", "ZWL"},   {u"TT", "TTD"},  {u"BZ", "BZD"},  {u"EC", "XCD"},  {u"CI", "KYD"},
    {u"FJ", "FJD"},  {u"N", "NAD"},   {u"G", "GYD"},   {u"L", "LRD"},   {u"WS", "WST"},  {u"SI", "SBD"},
    {u"BDS", "BBD"}, {u"COL", "COP"}, {u"AR", "ARS"},  {u"CL", "CLP"}};

// Letters right after a dollar sign ("$U", "$ SGD"), besides the ISO codes.
constexpr Eintrag DOLLAR_NACHSILBEN[] = {{u"US", "USD"}, {u"U", "UYU"}};

constexpr Eintrag ZEICHEN[] = {
    {u"€", "EUR"},  {u"£", "GBP"},  {u"\uFFE1", "GBP"}, {u"E£", "EGP"}, {u"¥", "JPY"},  {u"\uFFE5", "JPY"},
    {u"JP¥", "JPY"}, {u"CN¥", "CNY"}, {u"₹", "INR"},     {u"₺", "TRY"},  {u"₽", "RUB"},  {u"₩", "KRW"},
    {u"₪", "ILS"},  {u"₫", "VND"},  {u"₱", "PHP"},      {u"₴", "UAH"},  {u"₦", "NGN"},  {u"฿", "THB"},
    {u"zł", "PLN"}, {u"Kč", "CZK"}};

// Words, in any case, of their own: "Europa" or "Eurocard" is no euro.
constexpr Eintrag WOERTER[] = {
    {u"euro", "EUR"},  {u"euros", "EUR"},  {u"eur", "EUR"}, {u"usd", "USD"}, {u"gbp", "GBP"},
    {u"pound", "GBP"}, {u"pounds", "GBP"}, {u"stg", "GBP"}, {u"sterling", "GBP"}, {u"chf", "CHF"},
    {u"rmb", "CNY"}};

QString text(const char16_t* z) { return QString::fromUtf16(z); }

// Longest first, so an alternation takes "CAN" before "CA" and "C".
QString alternation(QStringList teile) {
  std::sort(teile.begin(), teile.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  return teile.join(QLatin1Char('|'));
}

QStringList iso_liste() {
  QStringList aus;
  for (const char* code : ISO_CODES) aus << QLatin1String(code);
  return aus;
}

struct Tabellen {
  QHash<QString, QString> iso;  // also the four codes that are words of their own
  QHash<QString, QString> vorsilben;
  QHash<QString, QString> nachsilben;
  QHash<QString, QString> zeichen;
  QHash<QString, QString> woerter;
};

const Tabellen& tabellen() {
  static const Tabellen t = [] {
    Tabellen t;
    for (const QString& code : iso_liste()) t.iso.insert(code, code);
    for (const char* code : {"EUR", "USD", "GBP", "CHF"}) t.iso.insert(QLatin1String(code), QLatin1String(code));
    for (const Eintrag& e : DOLLAR_VORSILBEN) t.vorsilben.insert(text(e.zeichen), QLatin1String(e.code));
    for (const Eintrag& e : DOLLAR_NACHSILBEN) t.nachsilben.insert(text(e.zeichen), QLatin1String(e.code));
    for (const Eintrag& e : ZEICHEN) t.zeichen.insert(text(e.zeichen), QLatin1String(e.code));
    for (const Eintrag& e : WOERTER) t.woerter.insert(text(e.zeichen), QLatin1String(e.code));
    return t;
  }();
  return t;
}

}  // namespace

QString muster() {
  QStringList mit_leerzeichen = iso_liste();  // "NZD $", "SGD$"
  mit_leerzeichen << QStringLiteral("USD");
  for (const Eintrag& e : DOLLAR_VORSILBEN) {
    if (text(e.zeichen).size() >= 2) mit_leerzeichen << text(e.zeichen);
  }
  QStringList nach = iso_liste();
  nach << QStringLiteral("USD");
  for (const Eintrag& e : DOLLAR_NACHSILBEN) nach << text(e.zeichen);
  QStringList woerter;
  for (const Eintrag& e : WOERTER) woerter << text(e.zeichen);

  // Dollar forms first, so "NZD $" is one token and not the code and a bare sign.
  return QStringLiteral("(?:(?-i:U\\$S)|(?:(?-i:(?<!\\p{L})(?:") + alternation(mit_leerzeichen) +
         QStringLiteral(")\\s?)|(?-i:(?<!\\p{L})(?:[A-Z]{1,3}|Mex|Col|Bds)))?\\$(?:\\s?(?-i:") + alternation(nach) +
         QStringLiteral(")(?!\\p{L}))?"
                        "|(?-i:(?<!\\p{L})(?:E£|JP¥|CN¥))|[€£\\x{FFE1}¥\\x{FFE5}₹₺₽₩₪₫₱₴₦฿]"
                        "|(?-i:(?<!\\p{L})(?:zł|Kč)(?!\\p{L}))"
                        // "Fr." is also a weekday: only right before or after an amount.
                        "|(?-i:(?<!\\p{L})[Ss]Fr(?!\\p{L})\\.?|(?<!\\p{L})Fr\\.(?=\\s*[.,]?\\d)|(?<=\\d|\\d\\s)Fr\\.)"
                        "|(?<!\\p{L})(?:") +
         alternation(woerter) + QStringLiteral(")(?!\\p{L})|(?-i:(?<!\\p{L})(?:") + alternation(iso_liste()) +
         QStringLiteral(")(?!\\p{L})))");
}

QString zeichen_muster() {
  return QStringLiteral("(?:€|(?<!(?<!\\p{L})E)[£\\x{FFE1}]|(?<!\\p{L})\\$)");
}

Deutung deuten(QStringView token) {
  const Tabellen& t = tabellen();
  const QString s = token.toString();
  const qsizetype dollar = s.indexOf(QLatin1Char('$'));
  if (dollar >= 0) {
    if (s == QStringLiteral("U$S")) return {QStringLiteral("USD")};
    const QString vor = s.left(dollar).trimmed().toUpper();
    const QString nach = s.mid(dollar + 1).trimmed();
    // Letters of a country we do not know still make it no US dollar.
    if (!vor.isEmpty()) return {t.vorsilben.value(vor, t.iso.value(vor))};
    if (!nach.isEmpty()) return {t.nachsilben.value(nach, t.iso.value(nach))};
    return {QStringLiteral("USD"), true};
  }
  if (const auto it = t.zeichen.find(s); it != t.zeichen.end()) return {*it};
  if (s.startsWith(QLatin1String("SFr")) || s.startsWith(QLatin1String("sFr")) || s.startsWith(QLatin1String("Fr")))
    return {QStringLiteral("CHF")};
  if (const auto it = t.woerter.find(s.toLower()); it != t.woerter.end()) return {*it};
  return {t.iso.value(s)};
}

}  // namespace waehrungen

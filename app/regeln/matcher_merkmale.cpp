// What tells a look-alike from the same product: maker and model numbers compared as whole
// tokens without separators, colours, and brands without legal forms.

#include <QRegularExpression>
#include <algorithm>

#include "matcher.h"
#include "texte.h"
#include "verbindung.h"

using namespace Qt::StringLiterals;

namespace matcher {

// Reduces product texts to forms in which two articles can be compared. A row is first read into
// an Artikel. Free text then goes through _laeufe, which normalises it and cuts it into runs of
// a-z and 0-9; number forms, brand words and the lookup of a number in a text rest on these runs,
// and the colour search expects them as input. Brand comparison first drops legal forms and then
// compares the remaining words. The only shared state is constant patterns and word tables, built
// on first use.
Artikel artikel_aus(const Zeile& zeile) {
  // The hat check comes first, so a column the row does not have leaves a null string in its
  // field.
  const auto wert = [&zeile](const QString& spalte) { return zeile.hat(spalte) ? zeile.text(spalte) : QString(); };
  Artikel a;
  a.bezeichnung = wert(u"bezeichnung"_s);
  a.marke = wert(u"marke"_s);
  a.ean = wert(u"ean"_s);
  a.hersteller_nr = wert(u"hersteller_nr"_s);
  a.inhalt = wert(u"inhalt"_s);
  return a;
}

namespace {

const QRegularExpression& LAUF() {
  // Fits normalised text only: every character outside a-z and 0-9 ends a run, capitals and
  // umlauts included.
  static const QRegularExpression re = texte::muster(u"[a-z0-9]+"_s);
  return re;
}

const QRegularExpression& NUMMERNGRUPPE() {
  // One separator at a time may join parts, and a group starts and ends with a letter or digit:
  // "a-5" is one group, "a--5" is two.
  static const QRegularExpression re = texte::muster(u"[\\p{L}\\p{N}]+(?:[-./][\\p{L}\\p{N}]+)*"_s);
  return re;
}

// Only hyphens and slashes: a dot also ends abbreviations ("POM.FRI"), which must stay apart.
const QRegularExpression& GEKOPPELTE_NUMMER() {
  static const QRegularExpression re = texte::muster(u"[\\p{L}\\p{N}]+(?:[-/][\\p{L}\\p{N}]+)+"_s);
  return re;
}

bool hat_ziffer(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar z) { return z.isDigit(); });
}

bool hat_buchstabe(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar z) { return z.isLetter(); });
}

// Digit runs of EAN length are left to the EAN step.
bool ean_laenge(qsizetype n) { return n == 8 || (n >= 12 && n <= 14); }

}  // namespace

QStringList _laeufe(const QString& text) {
  QStringList laeufe;
  if (text.isEmpty()) return laeufe;
  auto it = LAUF().globalMatch(normalisieren(text));
  while (it.hasNext()) laeufe.append(it.next().captured(0));
  return laeufe;
}

// Runs are glued without a gap, so "ab-12" and "ab 12" both give "ab12". Text without any run
// gives an empty string.
QString _nummernform(const QString& nummer) { return _laeufe(nummer).join(QString()); }

// The number must already be in the form _nummernform yields. A hit starts and ends at run
// borders: in the runs "tg", "1033", "s" the number "1033s" is found from the second run on, but
// "103" is not.
bool _nummer_drin(const QStringList& laeufe, const QString& nummer) {
  if (nummer.isEmpty()) return false;
  for (qsizetype i = 0; i < laeufe.size(); ++i) {
    QString kleber;
    for (qsizetype k = i; k < laeufe.size(); ++k) {
      kleber += laeufe.at(k);
      if (kleber == nummer) return true;
      // Once the glued text is as long as the number or no longer its beginning, further runs
      // cannot make it equal, so the next start is tried.
      if (kleber.size() >= nummer.size() || !nummer.startsWith(kleber)) break;
    }
  }
  return false;
}

std::vector<Modellnummer> _modellnummern(const QString& rest) {
  static const QRegularExpression TRENNER = texte::muster(u"[-./]"_s);
  std::vector<Modellnummer> nummern;
  auto it = NUMMERNGRUPPE().globalMatch(rest);
  while (it.hasNext()) {
    const QString text = it.next().captured(0);
    if (!hat_ziffer(text)) continue;
    // A word joined to a number is no part of it: "10-teilig" and "10-tlg." are both 10,
    // "RTX-4070" is 4070; short letter parts stay ("KX-TG1033S").
    QString form;
    for (const QString& teil : text.split(TRENNER)) {
      const QString teil_form = _nummernform(teil);
      // The length is that of the comparison form. "usb-c-5" loses "usb" and keeps "c" and "5",
      // which gives "c5".
      if (teil_form.size() >= 3 && !hat_ziffer(teil_form)) continue;
      form += teil_form;
    }
    if (form.isEmpty()) continue;
    // Applies to forms of digits alone: "5" and an eight-digit run are dropped, "4070" stays, and
    // so does "a5" because of its letter.
    if (!hat_buchstabe(form) && (form.size() < 2 || ean_laenge(form.size()))) continue;
    nummern.push_back({form, text});
  }
  return nummern;
}

QString _nummern_zusammen(const QString& rest) {
  QString aus;
  qsizetype bis = 0;
  auto it = GEKOPPELTE_NUMMER().globalMatch(rest);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString gruppe = m.captured(0);
    // A skipped group leaves bis where it is, so it is copied unchanged with the next gap or the
    // tail. "10-20" keeps its hyphen, "ab-12" becomes "ab12".
    if (!hat_ziffer(gruppe) || !hat_buchstabe(gruppe)) continue;
    aus += rest.mid(bis, m.capturedStart() - bis);
    for (QChar z : gruppe)
      if (z.isLetterOrNumber()) aus += z;
    bis = m.capturedEnd();
  }
  if (bis == 0) return rest;
  return aus + rest.mid(bis);
}

namespace {

// Colour words in comparison form → one canonical colour.
const std::map<QString, QString>& FARBEN() {
  // Keys are looked up with single runs, so a new one must be one word in that form: "gruen", not
  // the spelling with an umlaut.
  static const std::map<QString, QString> t{
      {u"schwarz"_s, u"schwarz"_s}, {u"black"_s, u"schwarz"_s},   {u"weiss"_s, u"weiss"_s},
      {u"white"_s, u"weiss"_s},     {u"rot"_s, u"rot"_s},         {u"red"_s, u"rot"_s},
      {u"blau"_s, u"blau"_s},       {u"blue"_s, u"blau"_s},       {u"gruen"_s, u"gruen"_s},
      {u"green"_s, u"gruen"_s},     {u"gelb"_s, u"gelb"_s},       {u"yellow"_s, u"gelb"_s},
      {u"grau"_s, u"grau"_s},       {u"grey"_s, u"grau"_s},       {u"gray"_s, u"grau"_s},
      {u"silber"_s, u"silber"_s},   {u"silver"_s, u"silber"_s},   {u"gold"_s, u"gold"_s},
      {u"braun"_s, u"braun"_s},     {u"brown"_s, u"braun"_s},     {u"beige"_s, u"beige"_s},
      {u"lila"_s, u"lila"_s},       {u"purple"_s, u"lila"_s},     {u"violett"_s, u"lila"_s},
      {u"pink"_s, u"pink"_s},       {u"rosa"_s, u"rosa"_s},       {u"tuerkis"_s, u"tuerkis"_s},
      {u"orange"_s, u"orange"_s},   {u"anthrazit"_s, u"anthrazit"_s}, {u"cyan"_s, u"cyan"_s},
      {u"magenta"_s, u"magenta"_s}, {u"farbig"_s, u"farbig"_s},   {u"mehrfarbig"_s, u"farbig"_s},
      {u"dreifarbig"_s, u"farbig"_s}, {u"bunt"_s, u"farbig"_s},   {u"color"_s, u"farbig"_s},
      {u"colour"_s, u"farbig"_s},   {u"tricolor"_s, u"farbig"_s}};
  return t;
}

// Legal forms and trade words that a maker's full name carries and its brand does not.
const std::set<QString>& FIRMENZUSAETZE() {
  static const std::set<QString> t{
      u"gmbh"_s,        u"mbh"_s,         u"ag"_s,           u"kg"_s,          u"kgaa"_s,
      u"ohg"_s,         u"ug"_s,          u"co"_s,           u"inc"_s,         u"ltd"_s,
      u"llc"_s,         u"corp"_s,        u"corporation"_s,  u"company"_s,     u"limited"_s,
      u"plc"_s,         u"sa"_s,          u"sas"_s,          u"sarl"_s,        u"srl"_s,
      u"spa"_s,         u"bv"_s,          u"nv"_s,           u"se"_s,          u"und"_s,
      u"and"_s,         u"nahrungsmittel"_s, u"lebensmittel"_s, u"electronics"_s, u"elektronik"_s,
      u"international"_s, u"deutschland"_s, u"germany"_s,    u"europe"_s,      u"group"_s,
      u"gruppe"_s,      u"holding"_s,     u"vertrieb"_s,     u"vertriebs"_s,   u"handel"_s,
      u"handels"_s,     u"industries"_s,  u"industrie"_s,    u"werke"_s,       u"products"_s,
      u"produkte"_s,    u"brands"_s,      u"technologies"_s, u"technology"_s,  u"manufacturing"_s};
  return t;
}

// Words must appear in the same order, but gaps are allowed: "dj", "pro" is contained in "dj",
// "tech", "pro". An empty kurz is contained in everything.
bool teilfolge(const QStringList& kurz, const QStringList& lang) {
  qsizetype k = 0;
  for (const QString& wort : lang)
    if (k < kurz.size() && wort == kurz.at(k)) ++k;
  return k == kurz.size();
}

}  // namespace

// Each run is tried whole, then without its shade, then also without an ending, and adds at most
// one colour: "dunkelgruenes" becomes "gruenes", then "gruen". The set merges synonyms, so "black"
// and "schwarz" count once.
std::set<QString> _farben(const QStringList& laeufe) {
  static const QStringList ENDUNGEN{u"e"_s, u"er"_s, u"es"_s, u"en"_s, u"em"_s};
  static const QStringList TOENE{u"dunkel"_s, u"hell"_s, u"dark"_s, u"light"_s};
  std::set<QString> farben;
  for (const QString& lauf : laeufe) {
    if (const auto f = FARBEN().find(lauf); f != FARBEN().end()) {
      farben.insert(f->second);
      continue;
    }
    // Shades ("Dunkelgrün", "hellblaue") and inflected forms ("Weiße Bohnen", "grüner Tee").
    QString stamm = lauf;
    // At least three letters must remain after the shade: "hellrot" gives "rot", while "heller"
    // stays whole.
    for (const QString& ton : TOENE)
      if (stamm.size() > ton.size() + 2 && stamm.startsWith(ton)) {
        stamm = stamm.mid(ton.size());
        break;
      }
    if (const auto f = FARBEN().find(stamm); f != FARBEN().end()) {
      farben.insert(f->second);
      continue;
    }
    for (const QString& endung : ENDUNGEN) {
      if (stamm.size() < endung.size() + 3 || !stamm.endsWith(endung)) continue;
      if (const auto f = FARBEN().find(stamm.chopped(endung.size())); f != FARBEN().end()) {
        farben.insert(f->second);
        break;
      }
    }
  }
  return farben;
}

QStringList _markenwoerter(const QString& marke) {
  const QStringList alle = _laeufe(marke);
  QStringList kern;
  for (const QString& wort : alle)
    if (!FIRMENZUSAETZE().count(wort)) kern.append(wort);
  // A brand made up of such words alone keeps them all, since an empty list would equal no other
  // brand.
  return kern.isEmpty() ? alle : kern;
}

bool marken_gleich(const QString& a, const QString& b) { return _markenwoerter_gleich(_markenwoerter(a), _markenwoerter(b)); }

bool _markenwoerter_gleich(const QStringList& wa, const QStringList& wb) {
  // An empty brand equals nothing, not even another empty one. This also keeps the first() calls
  // below valid.
  if (wa.isEmpty() || wb.isEmpty()) return false;
  const QString ka = wa.join(QString());
  const QString kb = wb.join(QString());
  if (ka == kb) return true;
  // Fewer words make the shorter side, and with equal counts the fewer letters, so the order of
  // the arguments does not matter.
  const bool a_kuerzer = wa.size() < wb.size() || (wa.size() == wb.size() && ka.size() <= kb.size());
  const QStringList& kurz = a_kuerzer ? wa : wb;
  const QStringList& lang = a_kuerzer ? wb : wa;
  const QString kurz_form = a_kuerzer ? ka : kb;
  // The other's first words, also written together ("DJTech" against "DJ Tech Pro").
  QString anfang;
  for (const QString& wort : lang) {
    anfang += wort;
    if (anfang == kurz_form) return true;
    // Only whole words are added, so "sony" does not match the single word "sonyericsson".
    if (anfang.size() >= kurz_form.size()) break;
  }
  // Words may be missing in between only if the shorter brand has at least two and both start
  // alike: "dj pro" equals "dj tech pro", but "pro" alone does not.
  return kurz.size() >= 2 && kurz.first() == lang.first() && teilfolge(kurz, lang);
}

}  // namespace matcher

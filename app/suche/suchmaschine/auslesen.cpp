/*
 * Turns the HTML of a page into one product record or a list of product links without building a
 * document tree. The product reader tries JSON-LD, then microdata, then meta tags, and takes the
 * first source that yields a title or a price; sources are not mixed, except that a missing title
 * is filled from the title element. These readers share one forward scanner for start tags, while
 * the link reader searches the raw text for href. Page text is cut to MAX_ZEICHEN before it is
 * scanned, and no page data is kept between calls.
 */
#include "auslesen.h"

#include "adressen.h"
#include "html_zeichen.h"
#include "jsontext.h"
#include "matcher.h"
#include "texte.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace suchmaschine::auslesen {

namespace {

// Bounds on what one page can make the reader do.
constexpr int MAX_BLOECKE = 64;       // JSON-LD blocks read
constexpr int MAX_KNOTEN = 5000;      // nodes walked per block
constexpr int MAX_TIEFE = 64;         // nesting walked
constexpr int MAX_ANGEBOTSTIEFE = 4;  // priceSpecification inside priceSpecification
constexpr int MAX_ATTRIBUTE = 64;     // attributes kept per tag
constexpr qsizetype MAX_TEXT_NACH_TAG = 120;
constexpr qsizetype MAX_TITEL = 160;

// Entities are resolved first, so trimming sees the characters they stand for.
QString text_lesen(const QString& roh) { return texte::trimmen(html_zeichen::aufloesen(roh)); }

struct Tag {
  QString name;  // lower case
  std::vector<std::pair<QString, QString>> attribute;  // names in lower case, in tag order
  // Both offsets count within the view given to tags_durchgehen, so a callback must slice that
  // same view.
  qsizetype ende = 0;  // after '>'
  // Stays -1 for other elements, and also for a script or style that is never closed.
  qsizetype inhalt_ende = -1;  // script and style: where their closing tag begins

  // With a repeated attribute the first one counts. Callers also use the index to tell which of
  // two attributes stands first in the tag.
  int stelle(QLatin1String name_) const {
    for (size_t i = 0; i < attribute.size(); ++i)
      if (attribute[i].first == name_) return static_cast<int>(i);
    return -1;
  }
  // A missing attribute and an empty one both give empty text; where the difference matters,
  // callers ask stelle.
  QString wert(QLatin1String name_) const {
    const int i = stelle(name_);
    return i < 0 ? QString() : attribute[static_cast<size_t>(i)].second;
  }
};

// QChar::isSpace would also accept no-break spaces, which do not separate attributes in HTML.
bool ist_blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Goes through the start tags of the text in one pass, script and style contents skipped.
// `f` returns false to stop. A quote or comment that never ends stops the pass: nothing after
// it could be read as a tag anyway.
void tags_durchgehen(QStringView html, const std::function<bool(const Tag&)>& f) {
  const qsizetype n = html.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype lt = html.indexOf(u'<', i);
    if (lt < 0 || lt + 1 >= n) return;
    const QChar erstes = html[lt + 1];
    // Comments must be handled before the general "!" case, because they may contain ">" and end
    // only at "-->".
    if (html.mid(lt, 4) == u"<!--"_s) {
      const qsizetype zu = html.indexOf(u"-->"_s, lt + 4);
      if (zu < 0) return;
      i = zu + 3;
      continue;
    }
    if (erstes == u'/' || erstes == u'!' || erstes == u'?') {
      const qsizetype zu = html.indexOf(u'>', lt + 1);
      if (zu < 0) return;
      i = zu + 1;
      continue;
    }
    // A bare "<" in running text, as in "a < 5", is passed by one character, so a tag right behind
    // it is still found.
    if (!erstes.isLetter()) {
      i = lt + 1;
      continue;
    }
    Tag tag;
    qsizetype j = lt + 1;
    while (j < n && !ist_blank(html[j]) && html[j] != u'>' && html[j] != u'/') ++j;
    tag.name = html.mid(lt + 1, j - lt - 1).toString().toLower();
    bool fertig = false;
    while (j < n && !fertig) {
      while (j < n && (ist_blank(html[j]) || html[j] == u'/')) ++j;
      if (j >= n) return;
      if (html[j] == u'>') {
        fertig = true;
        ++j;
        break;
      }
      const qsizetype name_anfang = j;
      while (j < n && !ist_blank(html[j]) && html[j] != u'=' && html[j] != u'>' && html[j] != u'/') ++j;
      QString name = html.mid(name_anfang, j - name_anfang).toString().toLower();
      if (j == name_anfang) {  // a stray "=": skip it
        ++j;
        continue;
      }
      // k looks ahead for "=" while j stays behind the name. In "async src=x" no "=" follows
      // async, so it gets an empty value and src is read as the next attribute.
      qsizetype k = j;
      while (k < n && ist_blank(html[k])) ++k;
      QString wert;
      if (k < n && html[k] == u'=') {
        ++k;
        while (k < n && ist_blank(html[k])) ++k;
        if (k < n && (html[k] == u'"' || html[k] == u'\'')) {
          // Only the same kind of quote ends the value, so ">" and the other kind may stand inside
          // it.
          const qsizetype zu = html.indexOf(html[k], k + 1);
          if (zu < 0) return;
          wert = html.mid(k + 1, zu - k - 1).toString();
          j = zu + 1;
        } else {
          // An unquoted value keeps its slashes: href=/a/b gives "/a/b".
          const qsizetype wert_anfang = k;
          while (k < n && !ist_blank(html[k]) && html[k] != u'>') ++k;
          wert = html.mid(wert_anfang, k - wert_anfang).toString();
          j = k;
        }
      }
      // Attributes beyond the limit are still parsed, since the end of the tag has to be found,
      // but they are not stored.
      if (static_cast<int>(tag.attribute.size()) < MAX_ATTRIBUTE) tag.attribute.emplace_back(std::move(name), std::move(wert));
    }
    if (!fertig) return;
    tag.ende = j;
    i = j;
    if (tag.name == u"script"_s || tag.name == u"style"_s) {
      const qsizetype zu = html.indexOf(u"</"_s + tag.name, j, Qt::CaseInsensitive);
      tag.inhalt_ende = zu;
      // The callback gets an unclosed script or style too; then the pass ends, because the rest of
      // the text belongs to that element.
      if (!f(tag) || zu < 0) return;
      // Going on behind "</" is enough: the remaining "script>" holds no "<" and is passed over by
      // the next search.
      i = zu + 2;
      continue;
    }
    if (!f(tag)) return;
  }
}

// The view borrows its characters, so the string must outlive it.
QStringView begrenzt(const QString& html) { return QStringView(html).left(MAX_ZEICHEN); }

// --- JSON-LD ---

QString json_text(const Json& wert) {
  if (wert.is_string()) return texte::aus_utf8(wert.get<std::string>());
  if (wert.is_number_integer()) return QString::number(wert.get<qint64>());
  if (wert.is_number_unsigned()) return QString::number(wert.get<quint64>());
  // Fifteen significant digits give 19.99 back as "19.99", without the tail of its binary
  // approximation.
  if (wert.is_number_float()) return QString::number(wert.get<double>(), 'g', 15);
  // Null, booleans, lists and objects give empty text, which the readers treat as a missing value.
  return {};
}

std::optional<double> json_zahl(const Json& wert) {
  if (wert.is_number()) {
    const double d = wert.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  // Prices often stand in JSON as text; "1.299,00" comes out as 1299.
  if (wert.is_string()) return zahl(json_text(wert));
  return std::nullopt;
}

// The pointer leads into objekt and is valid only as long as that lives unchanged. Anything but an
// object gives null, so callers need no type check of their own.
const Json* feld(const Json& objekt, const char* name) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(name);
  return it == objekt.end() ? nullptr : &*it;
}

QString feldtext(const Json& objekt, const char* name) {
  const Json* w = feld(objekt, name);
  return w ? text_lesen(json_text(*w)) : QString();
}

struct Preis {
  std::optional<double> betrag;
  QString waehrung;
};

// Declared ahead because a single offer and a list of offers call each other.
Preis angebote_lesen(const Json& angebote, int tiefe);

Preis angebot_lesen(const Json& angebot, int tiefe) {
  if (!angebot.is_object()) return {};
  const QString waehrung = feldtext(angebot, "priceCurrency");
  // A key whose value is no number falls through to the next: price "auf Anfrage" with lowPrice
  // 12.5 gives 12.5.
  for (const char* schluessel : {"price", "lowPrice", "highPrice"}) {
    if (const Json* w = feld(angebot, schluessel))
      if (auto betrag = json_zahl(*w)) return {betrag, waehrung};
  }
  // Reached only when none of the three keys gave an amount. tiefe grows by one per nested
  // specification, and at MAX_ANGEBOTSTIEFE no further one is opened, which bounds the mutual
  // recursion.
  if (const Json* spez = feld(angebot, "priceSpecification"); spez && tiefe < MAX_ANGEBOTSTIEFE) {
    Preis p = angebote_lesen(*spez, tiefe + 1);
    if (p.betrag) return p;
  }
  return {std::nullopt, waehrung};
}

// A list gives its cheapest priced offer (the first of equal ones).
Preis angebote_lesen(const Json& angebote, int tiefe) {
  if (!angebote.is_array()) return angebot_lesen(angebote, tiefe);
  Preis bestes;
  for (const Json& a : angebote) {
    Preis p = angebot_lesen(a, tiefe);
    // Offers without an amount never compete: 24.90, none, 19.90 gives 19.90 together with that
    // offer's currency.
    if (p.betrag && (!bestes.betrag || *p.betrag < *bestes.betrag)) bestes = p;
  }
  return bestes;
}

// The first element of a list, the given key of an object, a text as it is.
QString erstes_oder(const Json& wert, const char* schluessel) {
  // The recursion lets the first element be a text or an object itself, so a list holding an
  // object with a url and a plain address text are both read.
  if (wert.is_array()) return wert.empty() ? QString() : erstes_oder(wert.front(), schluessel);
  if (wert.is_object()) return feldtext(wert, schluessel);
  return text_lesen(json_text(wert));
}

QString ziffern_oder_leer(const QString& text) {
  const QString t = texte::trimmen(text);
  // A code that ean_gueltig refuses becomes empty, which lets the caller go on to its next key.
  return matcher::ean_gueltig(t) ? t : QString();
}

std::optional<Fund> knoten_lesen(const Json& knoten) {
  Fund f;
  f.titel = feldtext(knoten, "name");
  if (const Json* angebote = feld(knoten, "offers")) {
    Preis p = angebote_lesen(*angebote, 0);
    f.preis = p.betrag;
    if (!p.waehrung.isEmpty()) f.waehrung = p.waehrung;
  }
  if (const Json* marke = feld(knoten, "brand")) f.marke = erstes_oder(*marke, "name");
  // A maker's number is not an EAN: it goes to the article number.
  for (const char* schluessel : {"gtin13", "gtin", "gtin8", "gtin14", "gtin12"}) {
    f.ean = ziffern_oder_leer(feldtext(knoten, schluessel));
    // The first valid code wins, so an unusable gtin13 does not hide a good gtin.
    if (!f.ean.isEmpty()) break;
  }
  f.artikelnummer = feldtext(knoten, "mpn");
  if (const Json* bild = feld(knoten, "image")) f.bild = erstes_oder(*bild, "url");
  if (const Json* kategorie = feld(knoten, "category")) f.kategorie = erstes_oder(*kategorie, "name");
  // A brand or a number alone makes no product; the empty result lets block_auswerten go on to the
  // next node.
  if (f.titel.isEmpty() && !f.preis) return std::nullopt;
  return f;
}

bool ist_produkttyp(const Json& knoten) {
  const Json* typ = feld(knoten, "@type");
  if (!typ) return false;
  // The whole text is compared, ignoring case: "Product" counts, "ProductGroup" does not.
  auto passt = [](const Json& t) { return t.is_string() && json_text(t).compare(u"product"_s, Qt::CaseInsensitive) == 0; };
  if (passt(*typ)) return true;
  if (typ->is_array())
    for (const Json& t : *typ)
      if (passt(t)) return true;
  return false;
}

// The nodes of a block in walking order: a list's elements; an object, then what stands under
// its container keys. No other property is walked.
void knoten_sammeln(const Json& wert, int tiefe, std::vector<const Json*>& knoten) {
  // Both limits are checked on entry, so deep nesting and long lists end the walk early while the
  // nodes collected so far stay usable.
  if (tiefe > MAX_TIEFE || static_cast<int>(knoten.size()) >= MAX_KNOTEN) return;
  if (wert.is_array()) {
    for (const Json& e : wert) knoten_sammeln(e, tiefe + 1, knoten);
    return;
  }
  if (!wert.is_object()) return;
  // The collected pointers lead into the parsed block, which must stay alive and unchanged while
  // they are used.
  knoten.push_back(&wert);
  for (const char* schluessel : {"@graph", "mainEntity", "itemListElement", "item"}) {
    const Json* w = feld(wert, schluessel);
    // A container key may also hold a plain text such as an address; that is no node and is left
    // out.
    if (w && (w->is_array() || w->is_object())) knoten_sammeln(*w, tiefe + 1, knoten);
  }
}

std::optional<Json> block_lesen(const QString& inhalt) {
  const QString text = texte::trimmen(inhalt);
  if (auto wert = jsontext::lesen(text)) return wert;
  // Second try for a block with something around its JSON, such as a trailing semicolon: only the
  // part from the first "{" to the last "}" is parsed.
  const qsizetype auf = text.indexOf(u'{');
  const qsizetype zu = text.lastIndexOf(u'}');
  if (auf < 0 || zu <= auf) return std::nullopt;
  return jsontext::lesen(text.mid(auf, zu - auf + 1));
}

std::optional<Fund> block_auswerten(const Json& wert) {
  std::vector<const Json*> knoten;
  knoten_sammeln(wert, 0, knoten);
  // Fallback for nodes that carry offers without being typed as a product. It is returned only
  // after the whole walk, so a readable product node wins even when it comes later.
  std::optional<Fund> kandidat;
  for (const Json* k : knoten) {
    if (ist_produkttyp(*k)) {
      if (auto f = knoten_lesen(*k)) return f;
    } else if (!kandidat && feld(*k, "offers")) {
      kandidat = knoten_lesen(*k);
    }
  }
  return kandidat;
}

// --- microdata and meta ---

struct Eigenschaftswert {
  std::optional<QString> inhalt;  // the first content attribute after the itemprop
  std::optional<QString> text;    // the first text directly after the tag
};

std::map<QString, Eigenschaftswert> eigenschaften_sammeln(QStringView html) {
  std::map<QString, Eigenschaftswert> werte;
  tags_durchgehen(html, [&](const Tag& tag) {
    const int stelle = tag.stelle("itemprop"_L1);
    if (stelle < 0) return true;
    // Names are stored in lower case and eigenschaft lowers its search name as well, so
    // priceCurrency is found however the page writes it. Repeated names share one entry, and what
    // is already filled stays.
    Eigenschaftswert& w = werte[tag.attribute[static_cast<size_t>(stelle)].second.toLower()];
    if (!w.inhalt) {
      for (size_t i = static_cast<size_t>(stelle) + 1; i < tag.attribute.size(); ++i) {
        if (tag.attribute[i].first == u"content"_s) {
          w.inhalt = tag.attribute[i].second;
          break;
        }
      }
    }
    // Script and style are left out because what follows their tag is code, not a visible value.
    if (!w.text && tag.inhalt_ende < 0) {
      // One character beyond the limit is searched, so a text of exactly 120 characters still
      // counts. For "19,99" followed by a closing tag lt is 5; a child tag directly behind gives
      // 0, and a later tag of the same name may still supply the text.
      const qsizetype lt = html.mid(tag.ende, MAX_TEXT_NACH_TAG + 1).indexOf(u'<');
      if (lt >= 1) w.text = html.mid(tag.ende, lt).toString();
    }
    return true;
  });
  return werte;
}

QString eigenschaft(const std::map<QString, Eigenschaftswert>& werte, const QString& name) {
  const auto it = werte.find(name.toLower());
  if (it == werte.end()) return {};
  // The content attribute goes before the visible text, since it carries the value in the form
  // meant for machines.
  if (it->second.inhalt) return text_lesen(*it->second.inhalt);
  if (it->second.text) return text_lesen(*it->second.text);
  return {};
}

}  // namespace

std::optional<double> zahl(const QString& text) {
  QString t = text;
  // Ordinary, no-break and narrow no-break spaces can group thousands: "1 299,00" becomes
  // "1299,00".
  t.remove(QChar(0x00A0)).remove(QChar(0x202F)).remove(u' ');
  if (t.isEmpty()) return std::nullopt;
  const qsizetype komma = t.lastIndexOf(u',');
  const qsizetype punkt = t.lastIndexOf(u'.');
  // With both signs present the later one is the decimal sign, so "1.299,50" and "1,299.50" both
  // give 1299.5.
  if (komma >= 0 && punkt >= 0) {
    if (komma > punkt) {
      t.remove(u'.');
      t.replace(u',', u'.');
    } else {
      t.remove(u',');
    }
  } else if (komma >= 0) {
    t.replace(u',', u'.');
  }
  QString rest;
  rest.reserve(t.size());
  // Currency signs and letters drop out, so "19.99 EUR" leaves "19.99". Minus signs and points
  // stay, so that a range like "5-10" fails the form below and is not read as 510.
  for (const QChar c : t)
    if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-') rest += c;
  // Read as a floating-point literal reads: digits with at most one point, a sign in front.
  static const QRegularExpression form(uR"(^-?(\d+\.?\d*|\.\d+)$)"_s);
  // This also refuses the empty rest of a text without digits.
  if (!form.match(rest).hasMatch()) return std::nullopt;
  bool ok = false;
  const double wert = rest.toDouble(&ok);
  // A run of digits too long for a double overflows and counts as no number.
  if (!ok || !std::isfinite(wert)) return std::nullopt;
  return wert;
}

std::optional<Fund> aus_jsonld(const QString& html) {
  std::optional<Fund> ergebnis;
  int bloecke = 0;
  const QStringView text = begrenzt(html);
  tags_durchgehen(text, [&](const Tag& tag) {
    if (tag.name != u"script"_s || tag.inhalt_ende < 0) return true;
    if (texte::trimmen(tag.wert("type"_L1)).compare(u"application/ld+json"_s, Qt::CaseInsensitive) != 0) return true;
    // Only JSON-LD blocks are counted, so a page full of ordinary scripts does not use up the
    // limit.
    if (++bloecke > MAX_BLOECKE) return false;
    if (auto wert = block_lesen(text.mid(tag.ende, tag.inhalt_ende - tag.ende).toString()))
      ergebnis = block_auswerten(*wert);
    // A block that cannot be parsed or holds no product leaves the result empty, and the pass goes
    // on to the next one.
    return !ergebnis;
  });
  return ergebnis;
}

std::optional<Fund> aus_microdata(const QString& html) {
  const QStringView text = begrenzt(html);
  // A cheap test that spares pages without microdata the full tag pass.
  if (!text.contains(u"itemprop"_s, Qt::CaseInsensitive)) return std::nullopt;
  const auto werte = eigenschaften_sammeln(text);
  Fund f;
  const QString preistext = eigenschaft(werte, u"price"_s);
  f.preis = zahl(preistext);
  f.titel = eigenschaft(werte, u"name"_s);
  // When the price text is no number and the name merely repeats it, the name is no title either.
  // Two empty texts also compare equal, where clearing changes nothing.
  if (!f.preis && f.titel == preistext) f.titel.clear();
  if (f.titel.isEmpty() && !f.preis) return std::nullopt;
  const QString waehrung = eigenschaft(werte, u"priceCurrency"_s);
  if (!waehrung.isEmpty()) f.waehrung = waehrung;
  f.marke = eigenschaft(werte, u"brand"_s);
  QString ean = eigenschaft(werte, u"gtin13"_s);
  if (ean.isEmpty()) ean = eigenschaft(werte, u"gtin"_s);
  f.ean = ziffern_oder_leer(ean);
  f.kategorie = eigenschaft(werte, u"category"_s);
  return f;
}

std::optional<Fund> aus_meta(const QString& html) {
  // Per name the first content after the naming attribute, else the first before it.
  std::map<QString, std::pair<std::optional<QString>, std::optional<QString>>> werte;
  tags_durchgehen(begrenzt(html), [&](const Tag& tag) {
    if (tag.name != u"meta"_s) return true;
    const int inhalt = tag.stelle("content"_L1);
    if (inhalt < 0) return true;
    // One tag can carry several naming attributes and is then entered under each of their values.
    for (const char* art : {"property", "name", "itemprop"}) {
      const int stelle = tag.stelle(QLatin1String(art));
      if (stelle < 0) continue;
      auto& [danach, davor] = werte[tag.attribute[static_cast<size_t>(stelle)].second.toLower()];
      // Attribute order decides the slot: content behind the naming attribute fills the first,
      // content ahead of it the second. The first tag to fill a slot keeps it.
      auto& ziel = inhalt > stelle ? danach : davor;
      if (!ziel) ziel = tag.attribute[static_cast<size_t>(inhalt)].second;
    }
    return true;
  });
  // The names stand in order of preference, and an empty value passes on to the next. They must be
  // written in lower case, as the keys of the map are.
  auto wert = [&](std::initializer_list<const char*> namen) {
    for (const char* name : namen) {
      const auto it = werte.find(QString::fromLatin1(name));
      if (it == werte.end()) continue;
      const QString t = text_lesen(it->second.first ? *it->second.first : it->second.second.value_or(QString()));
      if (!t.isEmpty()) return t;
    }
    return QString();
  };
  Fund f;
  f.titel = wert({"og:title", "twitter:title"});
  f.preis = zahl(wert({"product:price:amount", "og:price:amount", "product:price", "price"}));
  if (f.titel.isEmpty() && !f.preis) return std::nullopt;
  const QString waehrung = wert({"product:price:currency", "og:price:currency"});
  if (!waehrung.isEmpty()) f.waehrung = waehrung;
  f.marke = wert({"product:brand", "og:brand", "brand"});
  f.ean = ziffern_oder_leer(wert({"product:ean", "product:gtin13"}));
  f.bild = wert({"og:image"});
  f.kategorie = wert({"product:category"});
  return f;
}

std::optional<Fund> produkt(const QString& html, const QString& url) {
  if (html.isEmpty()) return std::nullopt;
  std::optional<Fund> f = aus_jsonld(html);
  QString quelle = u"jsonld"_s;
  if (!f) {
    f = aus_microdata(html);
    quelle = u"microdata"_s;
  }
  if (!f) {
    f = aus_meta(html);
    quelle = u"meta"_s;
  }
  // The readers accept a price of 0 as found, but with no title beside it that is not enough for a
  // product. The search ends here then, without trying a later source.
  if (!f || (f->titel.isEmpty() && !(f->preis && *f->preis != 0))) return std::nullopt;
  // An address that is not absolute http(s) is dropped, which also leaves the shop empty and gives
  // a relative image nothing to be joined with.
  f->url = adressen::http(url) ? url : QString();
  f->shop = f->url.isEmpty() ? QString() : adressen::host_ohne_www(f->url);
  f->quelle = quelle;
  // JSON-LD counts as a product even without a price. A microdata name or an og:title also stands
  // on ordinary pages, so those sources need a price.
  f->ist_produkt = quelle == u"jsonld"_s || f->preis.has_value();
  // An image address is kept only as an absolute http(s) address, relative ones joined with the page.
  f->bild = f->bild.isEmpty() ? QString() : adressen::verbinden(f->url, f->bild);
  // Only a record found by its price alone gets here without a title.
  if (f->titel.isEmpty()) {
    const QStringView text = begrenzt(html);
    tags_durchgehen(text, [&](const Tag& tag) {
      if (tag.name != u"title"_s) return true;
      const qsizetype zu = text.indexOf(u"</title"_s, tag.ende, Qt::CaseInsensitive);
      if (zu >= 0) f->titel = texte::anfang(text_lesen(text.mid(tag.ende, zu - tag.ende).toString()), MAX_TITEL);
      // Stops at the first title element, so a later one, for example inside an SVG image, is
      // never taken.
      return false;
    });
  }
  return f;
}

QStringList produktlinks(const QString& html, const QString& basis_url, int limit) {
  QStringList links;
  if (html.isEmpty() || limit <= 0) return links;
  // The word must fill the path segment up to a slash or hyphen: "/produkt/123" and "/p-123"
  // match, "/produkte/" does not.
  static const QRegularExpression produktsegment(
      uR"(/(p|produkt|product|artikel|article|item|ware|detail|dp|pd)[/-])"_s, QRegularExpression::CaseInsensitiveOption);
  const QString basis_host = adressen::host_ohne_www(basis_url);
  const QStringView text = begrenzt(html);
  qsizetype i = 0;
  while (static_cast<int>(links.size()) < limit) {
    const qsizetype h = text.indexOf(u"href"_s, i, Qt::CaseInsensitive);
    if (h < 0) break;
    i = h + 4;
    qsizetype j = i;
    while (j < text.size() && ist_blank(text[j])) ++j;
    // The word href without "=" is no attribute; the search goes on right behind it.
    if (j >= text.size() || text[j] != u'=') continue;
    ++j;
    while (j < text.size() && ist_blank(text[j])) ++j;
    if (j >= text.size() || (text[j] != u'"' && text[j] != u'\'')) continue;
    // The value runs to the next quote of either kind; a "#" on the way rules the link out.
    qsizetype k = j + 1;
    while (k < text.size() && text[k] != u'"' && text[k] != u'\'' && text[k] != u'#') ++k;
    // Covers a value without an end, one with a fragment and an empty one. Searching resumes at k;
    // at the end of the text the next search finds nothing and the loop ends.
    if (k >= text.size() || text[k] == u'#' || k == j + 1) {
      i = k;
      continue;
    }
    // Entities are resolved before joining, so "?a=1&amp;b=2" becomes a query with two parameters.
    const QString adresse = adressen::verbinden(basis_url, html_zeichen::aufloesen(text.mid(j + 1, k - j - 1).toString()));
    i = k + 1;
    if (adresse.isEmpty()) continue;
    const QString host = adressen::host_ohne_www(adresse);
    // Keeps links on the page's own host and its subdomains. When the base address has no host
    // there is nothing to compare, and this test is passed over.
    if (!basis_host.isEmpty() && !host.isEmpty() && !adressen::gleich_oder_darunter(host, basis_host)) continue;
    const QString pfad = QUrl(adresse).path();
    // Very short paths are left out even when the segment matches: "/p/1234" has 7 characters and
    // fails, "/p/12345" has 8 and passes.
    if (pfad.size() < 8 || !produktsegment.match(pfad).hasMatch()) continue;
    // Duplicates are found by the full joined address, query included, and do not count towards
    // the limit; the links keep their order on the page.
    if (links.contains(adresse)) continue;
    links << adresse;
  }
  return links;
}

}  // namespace suchmaschine::auslesen

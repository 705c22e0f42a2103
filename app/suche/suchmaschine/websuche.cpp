/*
 * Builds result-page addresses for web search engines and turns the rows read from such a page
 * into usable hits. adresse_bauen fills an engine's template, treffer_lesen_js supplies the reader
 * script, and treffer_auswerten parses JSON rows and keeps those whose address passes brauchbar.
 * The engine table is shared state: it can be replaced at run time, and both address building and
 * the filter then follow the new one.
 */
#include "websuche.h"

#include <QUrl>
#include <optional>

#include "jsontext.h"
#include "texte.h"
#include "webjs.h"

using namespace Qt::StringLiterals;

namespace {

// Caps on what comes back from a page: the reader sends at most 40 short rows.
constexpr qsizetype MAX_ROHDATEN = 1 << 20;
// A longer address is refused, since a shortened one would lead elsewhere; title and shop are
// merely cut to their limits.
constexpr qsizetype MAX_ADRESSE = 4096;
constexpr qsizetype MAX_TITEL = 220;
constexpr qsizetype MAX_SHOP = 253;

// None means the standard table applies, while an empty list means no engines. Nothing locks the
// table, and setting or resetting it ends the validity of a reference obtained from MASCHINEN, so
// neither may overlap with its use.
std::optional<std::vector<websuche::Maschine>>& ersatz() {
  static std::optional<std::vector<websuche::Maschine>> tabelle;
  return tabelle;
}

QString ohne_www(const QString& host) { return host.startsWith(u"www."_s) ? host.mid(4) : host; }

// The host of an engine's result address, lower case, without "www.".
QString maschinen_host(const websuche::Maschine& maschine) {
  QString probe = maschine.vorlage;
  probe.replace(u"{suche}"_s, u"x"_s);
  return ohne_www(QUrl(probe).host().toLower());
}

// True when `host` is `basis` or one of its subdomains.
bool gleich_oder_darunter(const QString& host, const QString& basis) {
  // The added dot keeps whole labels: shop.bing.com lies under bing.com, notbing.com does not. An
  // empty base, from a template without a host, matches nothing.
  return !basis.isEmpty() && (host == basis || host.endsWith(u'.' + basis));
}

// A fragment such as "bing." names whole labels: it must start the host or follow a dot.
bool dienst_host(const QString& host) {
  for (const QString& fragment : websuche::UNINTERESSANT())
    if (host.startsWith(fragment) || host.contains(u'.' + fragment)) return true;
  return false;
}

QString text_von(const nlohmann::ordered_json& zeile, const char* schluessel) {
  const auto it = zeile.find(schluessel);
  // A missing field or one of another type reads as empty; get would throw on a value that is not
  // a string.
  if (it == zeile.end() || !it->is_string()) return {};
  return texte::aus_utf8(it->get<std::string>());
}

}  // namespace

namespace websuche {

const std::vector<Maschine>& STANDARD_MASCHINEN() {
  // The name is the key adresse_bauen compares exactly, and the template needs {suche}, or the
  // term is left out of the address.
  static const std::vector<Maschine> tabelle{
      {u"DuckDuckGo"_s, u"https://html.duckduckgo.com/html/?q={suche}&kl=de-de"_s},
      {u"Google"_s, u"https://www.google.com/search?q={suche}&hl=de"_s},
      {u"Bing"_s, u"https://www.bing.com/search?q={suche}&setlang=de"_s},
      {u"Ecosia"_s, u"https://www.ecosia.org/search?q={suche}"_s},
      {u"Startpage"_s, u"https://www.startpage.com/sp/search?query={suche}"_s},
  };
  return tabelle;
}

const std::vector<Maschine>& MASCHINEN() { return ersatz() ? *ersatz() : STANDARD_MASCHINEN(); }

void maschinen_setzen(const std::vector<Maschine>& maschinen) { ersatz() = maschinen; }

void maschinen_zuruecksetzen() { ersatz().reset(); }

const QStringList& UNINTERESSANT() {
  // The trailing dot leaves the ending open, so "google." covers google.de as well as google.com.
  static const QStringList fragmente{
      u"google."_s,    u"duckduckgo."_s, u"bing."_s,      u"ecosia."_s,          u"startpage."_s,
      u"yahoo."_s,     u"youtube."_s,    u"facebook."_s,  u"instagram."_s,       u"pinterest."_s,
      u"wikipedia."_s, u"amazon-adsystem."_s, u"doubleclick."_s, u"googleadservices."_s,
  };
  return fragmente;
}

QString formular_kodieren(const QString& text) {
  static const char ziffern[] = "0123456789ABCDEF";
  // Encodes the UTF-8 bytes, not the characters: "Käse 5%" becomes "K%C3%A4se+5%25".
  const QByteArray utf8 = text.toUtf8();
  QString aus;
  aus.reserve(utf8.size() * 3);
  for (const char roh : utf8) {
    // Without the unsigned type, bytes from 0x80 up could be negative and index outside the digit
    // table.
    const auto b = static_cast<unsigned char>(roh);
    if (b == ' ') {
      aus += u'+';
    } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '.' ||
               b == '-' || b == '~') {
      aus += QLatin1Char(static_cast<char>(b));
    } else {
      aus += u'%';
      aus += QLatin1Char(ziffern[b >> 4]);
      aus += QLatin1Char(ziffern[b & 0x0f]);
    }
  }
  return aus;
}

QString adresse_bauen(const QString& maschine, const QString& begriff, const QString& shop) {
  for (const Maschine& m : MASCHINEN()) {
    if (m.name != maschine) continue;
    QString suche = texte::trimmen(begriff);
    const QString nur = texte::trimmen(shop);
    // The restriction joins the term before encoding: "Milch" with shop "rewe.de" becomes
    // "Milch+site%3Arewe.de". An unknown engine name yields an empty address.
    if (!nur.isEmpty()) suche += u" site:"_s + nur;
    QString adresse = m.vorlage;
    return adresse.replace(u"{suche}"_s, formular_kodieren(suche));
  }
  return {};
}

bool brauchbar(const QString& adresse) {
  if (!adresse.startsWith(u"http://"_s) && !adresse.startsWith(u"https://"_s)) return false;
  if (adresse.size() > MAX_ADRESSE) return false;
  // Control characters are refused in the raw text, before QUrl interprets it.
  for (const QChar c : adresse)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  const QUrl url(adresse);
  if (!url.isValid()) return false;
  // Without a host there is nothing to open: not an absolute address.
  const QString host = url.host().toLower();
  if (host.isEmpty()) return false;
  if (dienst_host(host)) return false;
  // The fixed fragments already cover the standard engines; this loop also excludes the hosts of
  // engines set through maschinen_setzen.
  for (const Maschine& m : MASCHINEN())
    if (gleich_oder_darunter(ohne_www(host), maschinen_host(m))) return false;
  return true;
}

QString treffer_lesen_js() { return webjs::skript(u"websuche_treffer"_s); }

// Expects an array of objects with titel, url and shop. Oversized or malformed input gives an
// empty list, while a single bad row is just skipped.
std::vector<Webtreffer> treffer_auswerten(const QString& rohdaten, int hoechstens) {
  std::vector<Webtreffer> zeilen;
  if (hoechstens <= 0 || rohdaten.size() > MAX_ROHDATEN) return zeilen;
  const auto wert = jsontext::lesen(rohdaten);
  if (!wert || !wert->is_array()) return zeilen;
  for (const auto& zeile : *wert) {
    if (!zeile.is_object()) continue;
    Webtreffer treffer{texte::anfang(text_von(zeile, "titel"), MAX_TITEL), text_von(zeile, "url"),
                       texte::anfang(text_von(zeile, "shop"), MAX_SHOP)};
    if (!brauchbar(treffer.url)) continue;
    zeilen.push_back(std::move(treffer));
    // Counts kept rows only: with a limit of 10 and three refused rows before the tenth good one,
    // reading ends at row 13. The page's order is kept.
    if (static_cast<int>(zeilen.size()) >= hoechstens) break;
  }
  return zeilen;
}

}  // namespace websuche

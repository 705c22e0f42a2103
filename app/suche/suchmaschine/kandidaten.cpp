/*
 * Collects links to possible product pages over HTTP, either from a shop's own search page or from
 * public search engines. The shop route builds one address, fetches it and hands the page to the
 * driver's own reader or the generic one, then returns the links with a status word. The two
 * engine routes only phrase a query; one shared helper does the fetching, removes duplicates and
 * applies the limits in total and per host. The engine table can be swapped at run time, so access
 * to the replacement goes through a mutex.
 */
#include "kandidaten.h"

#include "adressen.h"
#include "auslesen.h"
#include "html_zeichen.h"
#include "seite.h"
#include "texte.h"
#include "websuche.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <map>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace suchmaschine::kandidaten {

namespace {

constexpr int MAX_DOMAINS = 12;

std::mutex maschinen_sperre;
// Holds a value only while a replacement table is set. An empty table counts as a replacement too,
// and then no engine is asked.
std::optional<Maschinen> ersatz;

// Returns a copy, so the lock is released before any fetching starts and a later swap cannot touch
// the table being looped over.
Maschinen maschinen_jetzt() {
  std::lock_guard sperre(maschinen_sperre);
  return ersatz ? *ersatz : MASCHINEN();
}

// Asks the engines and reads their pages in engine order; `nehmen` decides per host.
QStringList maschinen_fragen(const QString& anfrage, const QStringList& engines, int limit, int je_host,
                             double timeout, const std::function<bool(const QString&)>& host_passt) {
  std::vector<QString> adressen_liste;
  std::vector<seite::Auftrag> auftraege;
  for (const auto& [schluessel, vorlage] : maschinen_jetzt()) {
    if (!engines.contains(schluessel)) continue;
    QString adresse = vorlage;
    adresse.replace(u"{suche}"_s, websuche::formular_kodieren(anfrage));
    adressen_liste.push_back(adresse);
    auftraege.push_back({adresse, std::nullopt});
  }
  // Pages are looked up by address afterwards, so the links follow the order of the engine table.
  // An engine without a page in the result is skipped.
  const auto seiten = seite::holen_viele(auftraege, timeout, 2);
  QStringList links;
  QSet<QString> genommen;
  std::map<QString, int> je;
  for (const QString& adresse : adressen_liste) {
    const auto it = seiten.find(adresse);
    if (it == seiten.end()) continue;
    for (const QString& link : links_aus_maschine(it->second)) {
      if (static_cast<int>(links.size()) >= limit) return links;
      if (!websuche::brauchbar(link) || genommen.contains(link)) continue;
      const QString host = adressen::host_ohne_www(link);
      // With je_host = 2, a third new link from the same host is passed over, which leaves room
      // under the limit for other hosts. The counter rises only once a link is taken, so rejected
      // ones use up nothing.
      if (host.isEmpty() || je[host] >= je_host || !host_passt(host)) continue;
      genommen.insert(link);
      ++je[host];
      links << link;
    }
  }
  return links;
}

}  // namespace

const Maschinen& MASCHINEN() {
  static const Maschinen tabelle{
      {u"ddg"_s, u"https://html.duckduckgo.com/html/?q={suche}&kl=de-de"_s},
      {u"bing"_s, u"https://www.bing.com/search?q={suche}&setlang=de"_s},
  };
  return tabelle;
}

void maschinen_setzen(const Maschinen& maschinen) {
  std::lock_guard sperre(maschinen_sperre);
  ersatz = maschinen;
}

void maschinen_zuruecksetzen() {
  std::lock_guard sperre(maschinen_sperre);
  ersatz.reset();
}

// Without a placeholder the joining character depends on the template: for the term "tee", "/s"
// becomes "/s?q=tee" and "/s?l=de" becomes "/s?l=de&q=tee".
QString such_adresse(const QString& vorlage, const QString& begriff) {
  if (vorlage.isEmpty()) return {};
  const QString kodiert = websuche::formular_kodieren(texte::trimmen(begriff));
  QString adresse = vorlage;
  if (adresse.contains(u"{suche}"_s)) return adresse.replace(u"{suche}"_s, kodiert);
  return adresse + (adresse.contains(u'?') ? u"&"_s : u"?"_s) + u"q="_s + kodiert;
}

QStringList links_aus_maschine(const QString& html) {
  QStringList links;
  const QStringView text = QStringView(html).left(auslesen::MAX_ZEICHEN);
  qsizetype i = 0;
  while ((i = text.indexOf(u"uddg="_s, i)) >= 0) {
    // Steps over the five characters of "uddg=". The value ends at the next "&" or quote and is
    // percent-decoded: "uddg=a%2Fb&x=1" yields "a/b".
    i += 5;
    qsizetype ende = i;
    while (ende < text.size() && text[ende] != u'&' && text[ende] != u'"' && text[ende] != u'\'') ++ende;
    links << QUrl::fromPercentEncoding(text.mid(i, ende - i).toUtf8());
    i = ende;
  }
  if (!links.isEmpty()) return links;
  // Only quoted values match, and the capture stops at "#", so fragments are dropped. Duplicates
  // stay in the list; maschinen_fragen removes them.
  static const QRegularExpression href(uR"(href\s*=\s*["'](https?://[^"'#]+))"_s, QRegularExpression::CaseInsensitiveOption);
  auto it = href.globalMatch(text.toString());
  while (it.hasNext()) links << html_zeichen::aufloesen(it.next().captured(1));
  return links;
}

// Both driver checks come before any request is made. LEER means that a page was fetched but gave
// no link, whereas NICHT_ERREICHBAR means there was no page to read.
Ergebnis fuer_treiber(const QString& begriff, const Treiber& treiber, double timeout, int limit) {
  if (treiber.braucht_browser) return {{}, BRAUCHT_BROWSER};
  if (treiber.such_url.isEmpty()) return {{}, KEINE_SUCHE};
  const QString adresse = such_adresse(treiber.such_url, begriff);
  const auto seite = seite::holen(adresse, timeout, treiber.cookies);
  if (!seite) return {{}, NICHT_ERREICHBAR};
  QStringList links;
  if (treiber.kandidaten) {
    // A shop's own reader is held to the same rules as the generic one.
    for (const QString& link : treiber.kandidaten(*seite, adresse, limit))
      if (adressen::http(link) && !links.contains(link) && static_cast<int>(links.size()) < limit) links << link;
  } else {
    links = auslesen::produktlinks(*seite, adresse, limit);
  }
  return {links, links.isEmpty() ? LEER : OK};
}

QStringList per_suchmaschine(const QString& begriff, const QString& shop, int limit, int je_host, double timeout,
                             const QStringList& engines) {
  QString anfrage = texte::trimmen(begriff);
  // The shop narrows the query only; the host filter passed below accepts every host.
  if (!shop.isEmpty()) anfrage += u" site:"_s + shop;
  return maschinen_fragen(anfrage, engines, limit, je_host, timeout, [](const QString&) { return true; });
}

QStringList per_domains(const QString& begriff, const QStringList& domains, int limit, int je_host, double timeout) {
  QStringList liste;
  for (const QString& d : domains) {
    QString form = texte::klein(texte::trimmen(d)).replace(u"www."_s, QString());
    if (!form.isEmpty()) liste << form;
    if (static_cast<int>(liste.size()) >= MAX_DOMAINS) break;
  }
  // With no domain left the query would carry an empty bracket, so no engine is asked.
  if (liste.isEmpty()) return {};
  QStringList seiten;
  for (const QString& d : liste) seiten << u"site:"_s + d;
  const QString anfrage = begriff + u" ("_s + seiten.join(u" OR "_s) + u')';
  // The query reads like "tee (site:a.de OR site:b.de)", and each result's host is still checked
  // against the same list. Capturing the list by reference works because the helper calls the
  // filter only before it returns.
  return maschinen_fragen(anfrage, {u"ddg"_s, u"bing"_s}, limit, je_host, timeout, [&liste](const QString& host) {
    for (const QString& d : liste)
      if (adressen::gleich_oder_darunter(host, d)) return true;
    return false;
  });
}

}  // namespace suchmaschine::kandidaten

/*
 * Runs a product search from request to rated hits in stages that hand over through a list of
 * candidate addresses and a map of fetched pages. suche forms the term, direkt_suchen asks the
 * retailers that need no browser, engine queries add further addresses, seiten_holen fetches the
 * pages host by host, and the products read from them are rated, filtered, counted per retailer
 * and cut. The result under construction is touched only by the calling thread; pool tasks work on
 * copies and share just the stop state with it. Direct search comes first because the first origin
 * recorded for an address decides which cookies its page fetch sends.
 */
#include "run.h"

#include "arbeitspool.h"
#include "db.h"
#include "kandidaten.h"
#include "matcher.h"
#include "relevanz.h"
#include "seite.h"
#include "texte.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace suchmaschine::run {

namespace {

using Uhr = std::chrono::steady_clock;

constexpr int MAX_THREADS = 6;
constexpr int HOST_WORKER = 6;
// Longest wait for a result in direkt_suchen before it looks at the stop function and the
// deadlines again, so both work even when no retailer answers.
constexpr auto TAKT = std::chrono::milliseconds(150);

// The explicit cast is needed because a duration in fractional seconds does not convert implicitly
// to the clock's whole ticks; fractions of a tick are dropped.
Uhr::duration sekunden(double s) {
  return std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(s));
}

// The stop function as pool threads see it: once the search has returned it is never called
// again (it may refer to the caller's state) and says stop.
class Stopp {
 public:
  explicit Stopp(std::function<bool()> f) : _z(std::make_shared<Zustand>()) { _z->f = std::move(f); }
  ~Stopp() {
    // Taking the lock waits for a call of f that is running on a pool thread, so the caller's
    // state is no longer in use once the destructor has finished.
    std::lock_guard sperre(_z->m);
    _z->f = nullptr;
    _z->vorbei = true;
  }
  std::function<bool()> frage() const {
    // The closure owns a share of the state, not a pointer to this object, so a task left behind
    // can still ask after the search has returned. The lock is held during the call, which also
    // means f never runs on two threads at once.
    return [z = _z] {
      std::lock_guard sperre(z->m);
      if (z->vorbei) return true;
      try {
        return z->f && z->f();
      } catch (...) {
        // A stop function that throws counts as "do not stop"; the exception must not reach a pool
        // task.
        return false;
      }
    };
  }

 private:
  struct Zustand {
    std::mutex m;
    std::function<bool()> f;
    bool vorbei = false;
  };
  std::shared_ptr<Zustand> _z;
};

struct Lauf {
  Ergebnis ergebnis;
  Fortschritt fortschritt;

  // Records the status before telling the caller, so it stands even when the callback is empty or
  // throws. Exceptions from the callback are swallowed, and the search goes on.
  void melden(const QString& domain, const QString& wort, int anzahl) {
    ergebnis.haendler_status[domain] = {wort, anzahl};
    if (!fortschritt) return;
    try {
      fortschritt(domain, wort, anzahl);
    } catch (...) {
    }
  }
};

// Candidate addresses with their origin (a listed domain or ""); the first origin stays.
struct Kandidaten {
  std::vector<std::pair<QString, QString>> liste;
  QSet<QString> bekannt;
  void dazu(const QString& adresse, const QString& herkunft) {
    if (bekannt.contains(adresse)) return;
    bekannt.insert(adresse);
    liste.emplace_back(adresse, herkunft);
  }
};

matcher::Artikel als_artikel(const Anfrage& a) {
  matcher::Artikel artikel;
  artikel.bezeichnung = a.bezeichnung;
  artikel.marke = a.marke;
  artikel.ean = a.ean;
  artikel.hersteller_nr = a.hersteller_nr;
  artikel.inhalt = a.inhalt;
  return artikel;
}

// A request with both fields filled counts as an article, and its begriff is then ignored for the
// term and the rating.
bool ist_freitext(const Anfrage& a) { return !texte::ist_leer(a.begriff) && texte::ist_leer(a.bezeichnung); }

void direkt_suchen(Lauf& lauf, const QString& begriff, const std::vector<Treiber>& treiber, double timeout,
                   double haendler_timeout, const std::function<bool()>& stopp, Kandidaten& kandidaten) {
  Arbeitspool<kandidaten::Ergebnis> pool(std::min<int>(MAX_THREADS, static_cast<int>(treiber.size())));
  struct Offen {
    // Points into the caller's driver vector, which must not change while the loop runs; the pool
    // tasks hold their own copies instead.
    const Treiber* treiber;
    Uhr::time_point frist;
  };
  std::map<int, Offen> offen;
  for (const Treiber& t : treiber) {
    const int nummer = pool.einreihen([begriff, t, timeout] { return kandidaten::fuer_treiber(begriff, t, timeout); });
    offen[nummer] = {&t, Uhr::now() + sekunden(haendler_timeout)};
  }
  std::map<int, std::optional<kandidaten::Ergebnis>> fertig;
  bool ende = false;
  // A stop leaves the retailers still open without an entry in haendler_status; those already
  // reported keep theirs.
  while (!offen.empty() && !ende && !stopp()) {
    Arbeitspool<kandidaten::Ergebnis>::Fertig f;
    // Waits at most one beat for the first result, then collects whatever else is finished without
    // waiting, so one pass can settle several retailers.
    if (pool.naechstes(Uhr::now() + TAKT, f)) {
      fertig[f.nummer] = std::move(f.wert);
      while (pool.naechstes(Uhr::now(), f)) fertig[f.nummer] = std::move(f.wert);
    }
    const auto jetzt = Uhr::now();
    for (auto it = offen.begin(); it != offen.end() && !ende;) {
      const QString& domain = it->second.treiber->domain;
      const auto gefunden = fertig.find(it->first);
      // Looked up before the deadline is checked, so a result that is already there counts even if
      // its time has just run out.
      if (gefunden != fertig.end()) {
        if (stopp()) {
          ende = true;
          break;
        }
        const auto& e = gefunden->second;
        if (!e) {
          lauf.melden(domain, kandidaten::NICHT_ERREICHBAR, 0);
        } else {
          for (const QString& link : e->links) kandidaten.dazu(link, domain);
          lauf.melden(domain, e->status, static_cast<int>(e->links.size()));
        }
        it = offen.erase(it);
      } else if (jetzt >= it->second.frist) {
        // Also a search that still waited in the queue: its time ran from its submission.
        pool.abbrechen(it->first);
        lauf.melden(domain, kandidaten::NICHT_ERREICHBAR, 0);
        it = offen.erase(it);
      } else {
        ++it;
      }
    }
  }
  pool.abschalten();
}

std::map<QString, QString> seiten_holen(const Kandidaten& kandidaten, const std::map<QString, Treiber>& treiber,
                                        double timeout, double haendler_timeout,
                                        const std::function<bool()>& stopp) {
  // Grouping by host gives each shop one pool task with one deadline, so a slow host uses up its
  // own time and not that of the others. With 6 pool threads and 6 workers per host, up to 36
  // pages load at once.
  std::map<QString, std::vector<seite::Auftrag>> je_host;
  std::vector<QString> host_reihe;
  for (const auto& [adresse, herkunft] : kandidaten.liste) {
    QString host = db::domain_von(adresse);
    if (host.isEmpty()) host = herkunft;
    if (host.isEmpty()) host = u"unbekannt"_s;
    std::optional<Paare> cookies;
    // Cookies follow the origin, not the host: an address without a listed origin goes out without
    // retailer cookies.
    if (const auto t = treiber.find(herkunft); !herkunft.isEmpty() && t != treiber.end()) cookies = t->second.cookies;
    if (!je_host.count(host)) host_reihe.push_back(host);
    je_host[host].push_back({adresse, cookies});
  }
  using Seiten = std::map<QString, QString>;
  const int threads = std::min<int>(MAX_THREADS, static_cast<int>(host_reihe.size()));
  Arbeitspool<Seiten> pool(threads);
  for (const QString& host : host_reihe) {
    pool.einreihen([auftraege = je_host[host], timeout, haendler_timeout, stopp] {
      return seite::holen_viele(auftraege, timeout, HOST_WORKER, stopp, haendler_timeout);
    });
  }
  // Each host fetch ends at its own deadline; hosts beyond the pool's size start when a
  // thread is free. The bound only guards against a fetch that does not keep its deadline.
  const double runden = std::ceil(static_cast<double>(host_reihe.size()) / std::max(1, threads));
  const auto grenze = Uhr::now() + sekunden(runden * (haendler_timeout + 2) + 1);
  Seiten seiten;
  Arbeitspool<Seiten>::Fertig f;
  while (pool.naechstes(grenze, f)) {
    if (stopp()) break;
    // merge keeps an entry that is already there, but addresses are unique in the candidate list
    // and each belongs to one host, so nothing collides. The map orders pages by address; the
    // candidate order ends here.
    if (f.wert) seiten.merge(*f.wert);
  }
  pool.abschalten();
  return seiten;
}

}  // namespace

QString begriff_bilden(const Anfrage& anfrage) {
  if (ist_freitext(anfrage)) return texte::trimmen(anfrage.begriff);
  const QString marke = texte::trimmen(anfrage.marke);
  QStringList teile;
  if (!marke.isEmpty()) teile << marke;
  teile << matcher::woerter(anfrage.bezeichnung).mid(0, 5);
  QString begriff = teile.join(u' ');
  if (begriff.isEmpty()) begriff = texte::trimmen(anfrage.bezeichnung);
  if (begriff.isEmpty()) begriff = marke;
  if (begriff.isEmpty()) begriff = texte::trimmen(anfrage.ean);
  return begriff;
}

Ergebnis suche(const Anfrage& anfrage, const std::vector<treiber::Haendlereintrag>& haendler_liste,
               const Optionen& optionen, const Fortschritt& fortschritt, const std::function<bool()>& abbruch) {
  Lauf lauf;
  lauf.fortschritt = fortschritt;
  lauf.ergebnis.begriff = begriff_bilden(anfrage);
  const QString& begriff = lauf.ergebnis.begriff;
  if (begriff.isEmpty()) return lauf.ergebnis;

  // Example: 0 becomes 8 and 1 becomes 2. A retailer limit of 5 beside a timeout of 8 is raised to
  // 8, since a shop must be allowed at least one full request.
  const double timeout = optionen.timeout <= 0 ? 8.0 : std::max(2.0, optionen.timeout);
  const double haendler_timeout = std::max(timeout, optionen.haendler_timeout.value_or(timeout));
  const Stopp stopp_halter(abbruch);
  const std::function<bool()> stopp = stopp_halter.frage();

  // Drivers by shop identity, a later retailer of the same domain replacing an earlier one.
  std::map<QString, Treiber> treiber;
  QStringList reihe;
  for (const auto& eintrag : haendler_liste) {
    Treiber t = treiber::aus_haendler(eintrag);
    // The domain is replaced by the same identity that later comes from domain_von for pages and
    // hits. With different keys, hits would count as foreign and the retailer's final count would
    // be 0.
    const QString kennung = db::domain_von(t.domain);
    if (!kennung.isEmpty()) t.domain = kennung;
    if (t.domain.isEmpty()) continue;
    // The list keeps the position of the first entry, while the map keeps the data of the last.
    if (!treiber.count(t.domain)) reihe << t.domain;
    treiber[t.domain] = std::move(t);
  }
  std::vector<Treiber> direkt;
  for (const QString& domain : reihe) {
    const Treiber& t = treiber.at(domain);
    if (t.braucht_browser) {
      lauf.ergebnis.browser_offen << domain;
      lauf.melden(domain, kandidaten::BRAUCHT_BROWSER, 0);
    } else {
      direkt.push_back(t);
    }
  }

  Kandidaten kandidaten;
  auto herkunft_von = [&treiber](const QString& adresse) {
    const QString kennung = db::domain_von(adresse);
    return treiber.count(kennung) ? kennung : QString();
  };
  if (!direkt.empty() && !stopp()) {
    direkt_suchen(lauf, begriff, direkt, timeout, haendler_timeout, stopp, kandidaten);
  }
  if (!direkt.empty() && !stopp()) {
    QStringList domains;
    for (const Treiber& t : direkt) domains << t.domain;
    for (const QString& adresse : kandidaten::per_domains(begriff, domains, 30, 4, haendler_timeout))
      kandidaten.dazu(adresse, herkunft_von(adresse));
  }
  if (optionen.fremde_zeigen && !stopp()) {
    for (const QString& adresse : kandidaten::per_suchmaschine(begriff, {}, optionen.maschine_limit, 2, haendler_timeout))
      kandidaten.dazu(adresse, herkunft_von(adresse));
  }
  if (kandidaten.liste.empty() || stopp()) return lauf.ergebnis;

  const auto seiten = seiten_holen(kandidaten, treiber, timeout, haendler_timeout, stopp);

  std::vector<Fund> treffer;
  for (const auto& [adresse, html] : seiten) {
    auto f = auslesen::produkt(html, adresse);
    if (!f || f->titel.isEmpty() || !f->ist_produkt) continue;
    // The map also holds the retailers that need the browser, so a page of theirs found through an
    // engine is not foreign.
    f->fremd = !treiber.count(db::domain_von(f->url));
    f->angelegt = !f->fremd;
    treffer.push_back(std::move(*f));
  }
  if (ist_freitext(anfrage))
    relevanz::nachbewerten_begriff(begriff, treffer);
  else
    treffer = relevanz::nachbewerten_artikel(als_artikel(anfrage), treffer);
  treffer = relevanz::filtern(std::move(treffer), optionen.mindest_punkte, optionen.ausschluss, optionen.merch_zeigen);

  std::map<QString, int> behalten;
  for (const Fund& f : treffer) ++behalten[db::domain_von(f.shop)];
  // Replaces the number of links found by the number of hits kept: 12 links with 3 surviving hits
  // become OK with 3, without one LEER with 0. A retailer whose own search was empty can turn OK
  // through engine hits. Unreachable and browser-only retailers keep their word. The status is
  // written directly, so the progress callback is not called.
  for (auto& [domain, status] : lauf.ergebnis.haendler_status) {
    if (status.wort != kandidaten::OK && status.wort != kandidaten::LEER) continue;
    const int n = behalten.count(domain) ? behalten[domain] : 0;
    status = n > 0 ? Status{kandidaten::OK, n} : Status{kandidaten::LEER, 0};
  }
  // Cut only after the per-retailer count, which therefore includes hits dropped here. The list is
  // sorted by now, so the best ones stay; a negative limit counts as 0.
  if (static_cast<int>(treffer.size()) > std::max(0, optionen.max_treffer))
    treffer.resize(static_cast<size_t>(std::max(0, optionen.max_treffer)));
  lauf.ergebnis.treffer = std::move(treffer);
  return lauf.ergebnis;
}

}  // namespace suchmaschine::run

/*
 * Fetches pages over HTTP and turns their bytes into text. holen assembles headers and cookies in
 * layers, sends the request with retries, unpacks the body and passes it to dekodieren, which
 * picks a charset and uses either Qt or iconv. holen_viele runs holen for many addresses on a pool
 * and gathers what arrives before a common deadline. The shared header and cookie tables are
 * constant, so parallel fetches can read them without a lock.
 */
#include "seite.h"

#include "arbeitspool.h"
#include "netz.h"

#include <QRegularExpression>
#include <QStringList>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

using namespace Qt::StringLiterals;

namespace suchmaschine {

// Compares names exactly, unlike kopf_setzen, because cookie names are case-sensitive. An existing
// pair keeps its place, and only its value changes.
void paar_setzen(Paare& paare, const QString& name, const QString& wert) {
  for (auto& [n, w] : paare) {
    if (n == name) {
      w = wert;
      return;
    }
  }
  paare.emplace_back(name, wert);
}

}  // namespace suchmaschine

namespace suchmaschine::seite {

namespace {

using Uhr = std::chrono::steady_clock;

// Header names compare without regard to case, so an extra "accept" replaces "Accept".
void kopf_setzen(Paare& kopf, const QString& name, const QString& wert) {
  for (auto& [n, w] : kopf) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) {
      w = wert;
      return;
    }
  }
  kopf.emplace_back(name, wert);
}

// Returns the first header of that name; a missing header and an empty one look the same to the
// caller.
QString kopfwert(const std::vector<std::pair<QString, QString>>& kopf, QLatin1String name) {
  for (const auto& [n, w] : kopf)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return w;
  return {};
}

// Limits the value to 0.05 to 3600 seconds, that is 50 to 3,600,000 ms, so zero or negative input
// still gives a usable limit and four times the result still fits an int.
int millisekunden(double sekunden) {
  return static_cast<int>(std::clamp(sekunden, 0.05, 3600.0) * 1000.0);
}

// The charset parameter of a Content-Type value, or "".
QString zeichensatz_aus(const QString& inhaltstyp) {
  // Accepts the value with or without quotes: text/html; charset="ISO-8859-1" gives ISO-8859-1.
  static const QRegularExpression muster(uR"(charset\s*=\s*["']?([A-Za-z0-9._:\-]{1,40}))"_s,
                                         QRegularExpression::CaseInsensitiveOption);
  const auto treffer = muster.match(inhaltstyp);
  return treffer.hasMatch() ? treffer.captured(1) : QString();
}

// The decoder's name for a charset, "utf-8" for the one Qt decodes itself.
QByteArray decodername(const QString& name) {
  const QString n = name.toLower();
  if (n == u"utf-8"_s || n == u"utf8"_s) return "utf-8";
  if (n == u"latin-1"_s || n == u"latin1"_s || n == u"l1"_s) return "ISO-8859-1";
  return n.toLatin1();
}

// The body in a charset iconv knows, every byte it cannot read as U+FFFD; none for an
// unknown charset.
std::optional<QString> mit_iconv(const QByteArray& koerper, const QByteArray& name) {
  // iconv_open reports an unknown charset with the value -1, not with null; dekodieren takes the
  // empty result as the sign to try its next candidate.
  iconv_t cd = iconv_open("UTF-8", name.constData());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  QByteArray aus;
  aus.reserve(koerper.size() + koerper.size() / 2);
  char puffer[16 * 1024];
  char* ein = const_cast<char*>(koerper.constData());
  size_t rest = static_cast<size_t>(koerper.size());
  // Each iconv call moves ein and rest past what it has read and fills the buffer from the start.
  // The output is appended before the result is examined, so the text converted ahead of an error
  // is kept.
  while (rest > 0) {
    char* ziel = puffer;
    size_t frei = sizeof puffer;
    const size_t r = iconv(cd, &ein, &rest, &ziel, &frei);
    aus.append(puffer, static_cast<qsizetype>(ziel - puffer));
    // Anything but -1 means the whole input was read.
    if (r != static_cast<size_t>(-1)) break;
    // Only the output buffer was full; it has just been emptied, so conversion resumes where it
    // stopped.
    if (errno == E2BIG) continue;
    // An invalid or cut-off sequence: one replacement character, then on with the next byte.
    aus.append("\xEF\xBF\xBD");
    ++ein;
    --rest;
    // Resets the converter to its initial state so that a broken sequence does not affect what
    // follows. Example: the bytes 41 FF 42 read as US-ASCII give A, U+FFFD, B.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return QString::fromUtf8(aus);
}

}  // namespace

const Paare& BASIS_KOPF() {
  // Built once on the first call, which C++ makes thread-safe for local statics; holen changes
  // only its own copy.
  static const Paare kopf{
      {u"User-Agent"_s,
       u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36"_s},
      {u"Accept"_s, u"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_s},
      {u"Accept-Language"_s, u"de-DE,de;q=0.9,en;q=0.5"_s},
      {u"Accept-Encoding"_s, u"gzip, deflate"_s},
      {u"Connection"_s, u"keep-alive"_s},
      {u"Upgrade-Insecure-Requests"_s, u"1"_s},
      {u"sec-ch-ua"_s, uR"("Chromium";v="122", "Not(A:Brand";v="24", "Google Chrome";v="122")"_s},
      {u"sec-ch-ua-mobile"_s, u"?0"_s},
      {u"sec-ch-ua-platform"_s, u"\"Windows\""_s},
      {u"Sec-Fetch-Dest"_s, u"document"_s},
      {u"Sec-Fetch-Mode"_s, u"navigate"_s},
      {u"Sec-Fetch-Site"_s, u"none"_s},
      {u"Sec-Fetch-User"_s, u"?1"_s},
  };
  return kopf;
}

const Paare& ALLGEMEINE_ZUSTIMMUNG() {
  // The bottom layer of cookies in holen: a retailer cookie of exactly the same name replaces the
  // value here. The cookieConsent of hit.de differs in case from CookieConsent, so both are sent.
  static const Paare cookies{
      {u"OptanonAlertBoxClosed"_s, u"2024-01-01T00:00:00.000Z"_s},
      {u"OptanonConsent"_s,
       u"isGpcEnabled=0&datestamp=Mon+Jan+01+2024&version=6.0.0&groups=C0001:1,C0002:1,C0003:1,C0004:1"_s},
      {u"CookieConsent"_s, u"{stamp:'-',necessary:true,preferences:true,statistics:true,marketing:true}"_s},
      {u"cookie_consent"_s, u"accepted"_s},
      {u"cookieconsent_status"_s, u"allow"_s},
      {u"consent"_s, u"true"_s},
      {u"gdpr"_s, u"1"_s},
      {u"eu_cookie"_s, u"1"_s},
  };
  return cookies;
}

QString dekodieren(const QByteArray& koerper, const QString& inhaltstyp) {
  // The order is the priority. A header without a charset leaves the first entry empty and it is
  // skipped; an unknown name such as "foo" fails in mit_iconv, and the loop goes on to UTF-8.
  const QStringList kandidaten{zeichensatz_aus(inhaltstyp), u"utf-8"_s, u"cp1252"_s, u"latin-1"_s};
  for (const QString& kandidat : kandidaten) {
    if (kandidat.isEmpty()) continue;
    const QByteArray name = decodername(kandidat);
    // fromUtf8 does not fail: it puts U+FFFD in place of invalid bytes, so this candidate ends the
    // search.
    if (name == "utf-8") return QString::fromUtf8(koerper);
    if (auto text = mit_iconv(koerper, name)) return *text;
  }
  return QString::fromUtf8(koerper);
}

std::optional<QString> holen(const QString& url, double timeout, const Paare& cookies, const Paare& kopf_extra,
                             bool mit_zustimmung, int versuche) {
  Paare kopf = BASIS_KOPF();
  for (const auto& [name, wert] : kopf_extra) kopf_setzen(kopf, name, wert);
  Paare alle = mit_zustimmung ? ALLGEMEINE_ZUSTIMMUNG() : Paare{};
  for (const auto& [name, wert] : cookies) paar_setzen(alle, name, wert);
  // Set after the extra headers, so the joined cookies replace a Cookie header from kopf_extra.
  // Without cookies and consent that header stays as given.
  if (!alle.empty()) {
    QStringList teile;
    for (const auto& [name, wert] : alle) teile << name + u'=' + wert;
    kopf_setzen(kopf, u"Cookie"_s, teile.join(u"; "_s));
  }

  netz::Anfrage anfrage;
  anfrage.url = url;
  anfrage.kopfzeilen = std::move(kopf);
  // With a timeout of 8, connecting and reading get 8000 ms each and the whole request 32000 ms,
  // per attempt.
  anfrage.verbindung_ms = millisekunden(timeout);
  anfrage.lesen_ms = millisekunden(timeout);
  // A server that trickles its page byte by byte must not hold a request for ever.
  anfrage.gesamt_ms = 4 * millisekunden(timeout);
  anfrage.hoechstgroesse = MAX_BYTES;
  anfrage.abschneiden = true;
  anfrage.entpacken = false;  // decoded below, so a body that is not what it claims still reads

  for (int versuch = 0; versuch < std::max(1, versuche); ++versuch) {
    const netz::Antwort antwort = netz::holen(anfrage);
    // Nothing was sent: not an http(s) address, or a header that cannot go out.
    if (antwort.art == netz::Fehler::adresse || antwort.art == netz::Fehler::anfrage) return std::nullopt;
    // A 404 gives up after one request, while a 503 falls through to the next attempt, which
    // follows without a pause.
    if (antwort.art == netz::Fehler::status && antwort.status > 0 && antwort.status < 500) return std::nullopt;
    if (!antwort.ok) continue;
    QByteArray koerper = antwort.inhalt;
    const QString kodierung = kopfwert(antwort.kopfzeilen, "Content-Encoding"_L1);
    if (!kodierung.isEmpty()) {
      // The size limit is applied again here because a small packed body can grow far beyond it.
      // If unpacking fails, the body is decoded as it came.
      if (auto entpackt = netz::entpacken(koerper, kodierung, MAX_BYTES)) koerper = std::move(*entpackt);
    }
    return dekodieren(koerper, antwort.inhaltstyp);
  }
  return std::nullopt;
}

std::map<QString, QString> holen_viele(const std::vector<Auftrag>& auftraege, double timeout, int worker,
                                       const std::function<bool()>& abbruch, std::optional<double> gesamt) {
  std::map<QString, QString> seiten;
  if (auftraege.empty()) return seiten;
  const auto anfang = Uhr::now();
  // Without an own limit, a timeout of 8 gives 2 * 8 + 5 = 21 seconds. The time runs from before
  // the pool is built, so waiting in the queue counts too.
  const double frist = gesamt ? *gesamt : 2 * timeout + 5;
  const auto bis = anfang + std::chrono::milliseconds(static_cast<qint64>(std::max(0.1, frist) * 1000));

  // An empty text stands for a page that did not come.
  using Ergebnis = std::pair<QString, QString>;
  Arbeitspool<Ergebnis> pool(std::min<int>(std::max(1, worker), static_cast<int>(auftraege.size())));
  for (const Auftrag& auftrag : auftraege) {
    // Address and cookies are captured by value because an abandoned task can outlive this call
    // and the caller's job list.
    pool.einreihen([url = auftrag.url, cookies = auftrag.cookies.value_or(Paare{}), timeout] {
      return Ergebnis(url, holen(url, timeout, cookies).value_or(QString()));
    });
  }
  Arbeitspool<Ergebnis>::Fertig fertig;
  while (pool.naechstes(bis, fertig)) {
    // Asked only when a job has finished; the page of that job is then dropped, while those
    // collected earlier are returned.
    if (abbruch && abbruch()) break;
    if (fertig.wert && !fertig.wert->second.isEmpty()) seiten[fertig.wert->first] = std::move(fertig.wert->second);
  }
  pool.abschalten();
  return seiten;
}

}  // namespace suchmaschine::seite

#include "netz.h"

#include "texte.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace netz {

std::optional<QUrl> web_adresse(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
  const QString schema = url.scheme().toLower();
  if (schema != QLatin1String("http") && schema != QLatin1String("https")) return std::nullopt;
  return url;
}

bool ist_webadresse(const QString& text) { return web_adresse(text).has_value(); }

namespace {

using Uhr = std::chrono::steady_clock;

// Caps on the header block of one response: a server must not grow our memory through headers.
constexpr int HOECHSTE_KOPFZEILEN = 500;
constexpr qsizetype HOECHSTER_KOPFBLOCK = 256 * 1024;

// How often the transfer loop looks at the clocks when nothing happens on the socket.
constexpr int TAKT_MS = 25;

std::mutex ca_sperre;
QString ca_pfad;

void curl_einmal_vorbereiten() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct Zustand {
  qint64 hoechstgroesse = 0;
  bool abschneiden = false;
  bool abgeschnitten = false;
  QByteArray inhalt;
  // Streaming: the receiver, the handle to ask for the status, and the bytes handed over.
  const std::function<bool(const char*, qsizetype)>* empfaenger = nullptr;
  CURL* griff = nullptr;
  qint64 gestreamt = 0;
  bool gestoppt = false;
  std::vector<std::pair<QString, QString>> kopfzeilen;
  qsizetype kopfblock = 0;
  bool zu_gross = false;
  bool verbunden = false;
  Uhr::time_point letzte_aktivitaet;
};

size_t inhalt_schreiben(char* daten, size_t groesse, size_t anzahl, void* ziel) {
  auto* z = static_cast<Zustand*>(ziel);
  const size_t n = groesse * anzahl;
  z->letzte_aktivitaet = Uhr::now();
  if (z->empfaenger) {
    long status = 0;
    curl_easy_getinfo(z->griff, CURLINFO_RESPONSE_CODE, &status);
    // Only a success body is the caller's data; an error page is kept as usual.
    if (status >= 200 && status < 300) {
      if (static_cast<qint64>(n) > z->hoechstgroesse - z->gestreamt) {
        z->zu_gross = true;
        return 0;
      }
      z->gestreamt += static_cast<qint64>(n);
      if (!(*z->empfaenger)(daten, static_cast<qsizetype>(n))) {
        z->gestoppt = true;
        return 0;
      }
      return n;
    }
  }
  // The data arrive decoded, so this also caps what a small compressed body expands to.
  const qint64 frei = z->hoechstgroesse - static_cast<qint64>(z->inhalt.size());
  if (static_cast<qint64>(n) > frei) {
    if (z->abschneiden) {
      z->inhalt.append(daten, static_cast<qsizetype>(frei));
      z->abgeschnitten = true;
    } else {
      z->zu_gross = true;
    }
    return 0;
  }
  z->inhalt.append(daten, static_cast<qsizetype>(n));
  return n;
}

size_t kopf_schreiben(char* daten, size_t groesse, size_t anzahl, void* ziel) {
  auto* z = static_cast<Zustand*>(ziel);
  const size_t n = groesse * anzahl;
  z->letzte_aktivitaet = Uhr::now();
  QByteArray zeile(daten, static_cast<qsizetype>(n));
  if (zeile.startsWith("HTTP/")) {
    // A new response (after a redirect or an interim 1xx): only the last one counts.
    z->kopfzeilen.clear();
    z->kopfblock = 0;
    z->inhalt.clear();
    return n;
  }
  z->kopfblock += zeile.size();
  while (zeile.endsWith('\n') || zeile.endsWith('\r')) zeile.chop(1);
  if (zeile.isEmpty()) return n;
  if (zeile.startsWith(' ') || zeile.startsWith('\t')) {
    // Obsolete line folding continues the previous value.
    if (!z->kopfzeilen.empty())
      z->kopfzeilen.back().second += QLatin1Char(' ') + QString::fromUtf8(zeile.trimmed());
  } else {
    const qsizetype doppelpunkt = zeile.indexOf(':');
    if (doppelpunkt > 0)
      z->kopfzeilen.emplace_back(QString::fromUtf8(zeile.left(doppelpunkt).trimmed()),
                                 QString::fromUtf8(zeile.mid(doppelpunkt + 1).trimmed()));
  }
  if (z->kopfblock > HOECHSTER_KOPFBLOCK || static_cast<int>(z->kopfzeilen.size()) > HOECHSTE_KOPFZEILEN) {
    z->zu_gross = true;
    return 0;
  }
  return n;
}

// Called once the connection of each hop is up, just before its request goes out.
int verbindung_steht(void* ziel, char*, char*, int, int) {
  auto* z = static_cast<Zustand*>(ziel);
  z->verbunden = true;
  z->letzte_aktivitaet = Uhr::now();
  return CURL_PREREQFUNC_OK;
}

bool ist_token_zeichen(QChar c) {
  if (c.unicode() > 0x7e) return false;
  const char a = static_cast<char>(c.unicode());
  return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(a) != std::string_view::npos;
}

bool kopfzeile_gueltig(const QString& name, const QString& wert) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (!ist_token_zeichen(c)) return false;
  for (QChar c : wert)
    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f) return false;
  return true;
}

bool gleicher_name(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The encoded form curl gets, or "" when the address is not an absolute http(s) address.
QByteArray geprueft(const QString& text) {
  const QUrl url(texte::trimmen(text));
  if (!url.isValid() || url.isRelative()) return {};
  const QString schema = url.scheme();
  if (schema != QLatin1String("http") && schema != QLatin1String("https")) return {};
  if (url.host().isEmpty()) return {};
  return url.adjusted(QUrl::RemoveFragment).toEncoded(QUrl::FullyEncoded);
}

// Loopback never goes through a proxy; the user's own exceptions stay in force.
std::string ohne_proxy() {
  const char* umgebung = std::getenv("no_proxy");
  if (!umgebung || !*umgebung) umgebung = std::getenv("NO_PROXY");
  std::string liste = umgebung ? umgebung : "";
  if (liste == "*") return liste;
  if (!liste.empty()) liste += ',';
  return liste + "localhost,127.0.0.1,::1";
}

Fehler aus_curl(CURLcode code, int status) {
  switch (code) {
    case CURLE_OK:
      return Fehler::keiner;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      // The first address was checked before; after a redirect it is the redirect's target.
      return status >= 300 && status < 400 ? Fehler::weiterleitung : Fehler::adresse;
    case CURLE_TOO_MANY_REDIRECTS:
      return Fehler::weiterleitung;
    case CURLE_OPERATION_TIMEDOUT:
      return Fehler::zeitueberschreitung;
    case CURLE_FILESIZE_EXCEEDED:
      return Fehler::zu_gross;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return Fehler::tls;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return Fehler::protokoll;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
      return Fehler::intern;
    default:
      // Resolving, connecting, sending, receiving, a body cut short: the connection failed.
      return Fehler::verbindung;
  }
}

Antwort fehlschlag(Fehler art, int status = 0) {
  Antwort a;
  a.art = art;
  a.fehler = fehler_text(art);
  a.status = status;
  return a;
}

struct EasyLoeschen {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiLoeschen {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListeLoeschen {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

Antwort holen_intern(const Anfrage& anfrage) {
  const QByteArray url = geprueft(anfrage.url);
  if (url.isEmpty() || (anfrage.nur_https && !url.startsWith("https:"))) return fehlschlag(Fehler::adresse);

  bool hat_accept = false;
  bool hat_kodierung = false;
  for (const auto& [name, wert] : anfrage.kopfzeilen) {
    if (!kopfzeile_gueltig(name, wert)) return fehlschlag(Fehler::anfrage);
    hat_accept = hat_accept || gleicher_name(name, "Accept");
    hat_kodierung = hat_kodierung || gleicher_name(name, "Accept-Encoding");
  }

  curl_einmal_vorbereiten();
  std::unique_ptr<CURL, EasyLoeschen> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiLoeschen> multi(curl_multi_init());
  if (!easy || !multi) return fehlschlag(Fehler::intern);

  // Custom headers go out after curl's own; a custom header of the same name replaces curl's,
  // and "Name:" with nothing after it removes curl's. "Name;" sends a header with an empty value.
  curl_slist* roh = nullptr;
  auto anhaengen = [&roh](const std::string& zeile) {
    if (curl_slist* neu = curl_slist_append(roh, zeile.c_str())) {
      roh = neu;
      return true;
    }
    return false;
  };
  bool liste_ok = true;
  if (!hat_accept) liste_ok = anhaengen("Accept:");  // curl would send "Accept: */*"
  for (const auto& [name, wert] : anfrage.kopfzeilen)
    liste_ok = liste_ok && anhaengen(texte::nach_utf8(wert.isEmpty() ? name + QLatin1Char(';')
                                                                   : name + QStringLiteral(": ") + wert));
  if (anfrage.entpacken && !hat_kodierung) liste_ok = liste_ok && anhaengen("Accept-Encoding: gzip, deflate");
  std::unique_ptr<curl_slist, ListeLoeschen> kopf(roh);
  if (!liste_ok) return fehlschlag(Fehler::intern);

  QString ca;
  {
    std::lock_guard sperre(ca_sperre);
    ca = ca_pfad;
  }
  const std::string ca_utf8 = QFile::encodeName(ca).toStdString();
  const std::string noproxy = ohne_proxy();

  Zustand z;
  z.hoechstgroesse = std::max<qint64>(0, anfrage.hoechstgroesse);
  z.abschneiden = anfrage.abschneiden;
  if (anfrage.empfaenger) z.empfaenger = &anfrage.empfaenger;
  z.letzte_aktivitaet = Uhr::now();
  const long verbindung_ms = std::max(1, anfrage.verbindung_ms);
  const long gesamt_ms = std::max(1, anfrage.gesamt_ms);
  const auto lesen = std::chrono::milliseconds(std::max(1, anfrage.lesen_ms));

  CURL* h = easy.get();
  z.griff = h;
  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.constData()) == CURLE_OK;
  auto setzen = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  const char* protokolle = anfrage.nur_https ? "https" : "http,https";
  setzen(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protokolle));
  setzen(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protokolle));
  setzen(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  setzen(curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, anfrage.weiterleitungen))));
  setzen(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  setzen(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  setzen(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, verbindung_ms));
  setzen(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, gesamt_ms));
  setzen(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  setzen(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!ca_utf8.empty()) setzen(curl_easy_setopt(h, CURLOPT_CAINFO, ca_utf8.c_str()));
  setzen(curl_easy_setopt(h, CURLOPT_NOPROXY, noproxy.c_str()));
  setzen(curl_easy_setopt(h, CURLOPT_HTTPHEADER, kopf.get()));
  // Enables decoding; the header itself is ours (in the caller's list or appended above).
  if (anfrage.entpacken)
    setzen(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate"));
  else
    setzen(curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  // Refuses at once when the announced length is over the cap (0 would mean no limit to curl).
  if (!z.abschneiden && z.hoechstgroesse > 0)
    setzen(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(z.hoechstgroesse)));
  setzen(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, inhalt_schreiben));
  setzen(curl_easy_setopt(h, CURLOPT_WRITEDATA, &z));
  setzen(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, kopf_schreiben));
  setzen(curl_easy_setopt(h, CURLOPT_HEADERDATA, &z));
  setzen(curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, verbindung_steht));
  setzen(curl_easy_setopt(h, CURLOPT_PREREQDATA, &z));
  if (!ok) return fehlschlag(Fehler::intern);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) return fehlschlag(Fehler::intern);

  // The multi loop gives the read time-out a resolution in milliseconds; curl's own
  // low-speed limit counts whole seconds.
  Fehler eigener = Fehler::keiner;
  curl_off_t roh_empfangen = 0;
  for (;;) {
    int laufend = 0;
    if (curl_multi_perform(multi.get(), &laufend) != CURLM_OK) {
      eigener = Fehler::intern;
      break;
    }
    if (laufend == 0) break;
    if (anfrage.abbruch && anfrage.abbruch->load()) {
      eigener = Fehler::abgebrochen;
      break;
    }
    curl_off_t jetzt_empfangen = 0;
    if (curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &jetzt_empfangen) == CURLE_OK &&
        jetzt_empfangen != roh_empfangen) {
      roh_empfangen = jetzt_empfangen;
      z.letzte_aktivitaet = Uhr::now();
    }
    if (roh_empfangen > z.hoechstgroesse) {
      // Already past the cap on the wire; decoding would hardly make it smaller.
      if (z.abschneiden)
        z.abgeschnitten = true;
      else
        eigener = Fehler::zu_gross;
      break;
    }
    if (z.verbunden && Uhr::now() - z.letzte_aktivitaet > lesen) {
      eigener = Fehler::zeitueberschreitung;
      break;
    }
    int ereignisse = 0;
    if (curl_multi_poll(multi.get(), nullptr, 0, TAKT_MS, &ereignisse) != CURLM_OK) {
      eigener = Fehler::intern;
      break;
    }
  }

  CURLcode ergebnis = CURLE_OK;
  if (eigener == Fehler::keiner && !z.abgeschnitten) {
    int rest = 0;
    bool gefunden = false;
    while (CURLMsg* nachricht = curl_multi_info_read(multi.get(), &rest)) {
      if (nachricht->msg == CURLMSG_DONE && nachricht->easy_handle == h) {
        ergebnis = nachricht->data.result;
        gefunden = true;
      }
    }
    if (!gefunden) eigener = Fehler::intern;
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  char* effektiv = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effektiv);
  char* typ = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &typ);
  curl_multi_remove_handle(multi.get(), h);

  Fehler art = eigener;
  // Stopping the transfer at the cap is how cutting works, not a failure.
  if (z.abgeschnitten && ergebnis == CURLE_WRITE_ERROR) ergebnis = CURLE_OK;
  if (art == Fehler::keiner && ergebnis != CURLE_OK)
    art = z.zu_gross  ? Fehler::zu_gross
          : z.gestoppt ? Fehler::abgebrochen
                       : aus_curl(ergebnis, static_cast<int>(status));

  Antwort a;
  a.status = static_cast<int>(status);
  a.end_url = effektiv ? QString::fromUtf8(effektiv) : QString();
  if (art != Fehler::keiner) {
    a.art = art;
    a.fehler = fehler_text(art);
    return a;  // no partial body
  }
  a.inhalt = std::move(z.inhalt);
  a.kopfzeilen = std::move(z.kopfzeilen);
  a.inhaltstyp = typ ? QString::fromUtf8(typ) : QString();
  a.abgeschnitten = z.abgeschnitten;
  a.ok = a.status >= 200 && a.status < 300;
  if (!a.ok) {
    a.art = Fehler::status;
    a.fehler = fehler_text(a.art);
  }
  return a;
}

}  // namespace

Fehler fehler_aus_curl(int curl_code) { return aus_curl(static_cast<CURLcode>(curl_code), 0); }

QString fehler_text(Fehler fehler) {
  switch (fehler) {
    case Fehler::keiner: return {};
    case Fehler::adresse: return QStringLiteral("adresse");
    case Fehler::anfrage: return QStringLiteral("anfrage");
    case Fehler::verbindung: return QStringLiteral("verbindung");
    case Fehler::zeitueberschreitung: return QStringLiteral("zeitueberschreitung");
    case Fehler::zu_gross: return QStringLiteral("zu_gross");
    case Fehler::tls: return QStringLiteral("tls");
    case Fehler::weiterleitung: return QStringLiteral("weiterleitung");
    case Fehler::status: return QStringLiteral("status");
    case Fehler::protokoll: return QStringLiteral("protokoll");
    case Fehler::intern: return QStringLiteral("intern");
    case Fehler::abgebrochen: return QStringLiteral("abgebrochen");
  }
  return QStringLiteral("intern");
}

Antwort holen(const Anfrage& anfrage) {
  try {
    return holen_intern(anfrage);
  } catch (...) {
    return fehlschlag(Fehler::intern);
  }
}

namespace {

// fenster: 16 + 15 for gzip, 15 for zlib, -15 for raw deflate.
std::optional<QByteArray> inflieren(const QByteArray& roh, int fenster, qint64 hoechstgroesse) {
  z_stream strom{};
  if (inflateInit2(&strom, fenster) != Z_OK) return std::nullopt;
  QByteArray aus;
  char puffer[64 * 1024];
  strom.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(roh.constData()));
  strom.avail_in = static_cast<uInt>(roh.size());
  bool kaputt = false;
  bool ende = false;
  while (aus.size() < hoechstgroesse) {
    strom.next_out = reinterpret_cast<Bytef*>(puffer);
    strom.avail_out = sizeof puffer;
    const int r = inflate(&strom, Z_NO_FLUSH);
    const qint64 neu = static_cast<qint64>(sizeof puffer - strom.avail_out);
    aus.append(puffer, static_cast<qsizetype>(std::min<qint64>(neu, hoechstgroesse - aus.size())));
    if (r == Z_STREAM_END) {
      ende = true;
      break;
    }
    if (r == Z_BUF_ERROR || (r == Z_OK && strom.avail_in == 0 && neu == 0)) break;  // input ran out
    if (r != Z_OK) {
      kaputt = true;
      break;
    }
  }
  inflateEnd(&strom);
  if (kaputt || (aus.isEmpty() && !ende)) return std::nullopt;
  return aus;
}

}  // namespace

std::optional<QByteArray> entpacken(const QByteArray& roh, const QString& kodierung, qint64 hoechstgroesse) {
  const QString art = kodierung.toLower();
  // zlib counts its input in 32-bit units; nothing that large is ever fetched.
  if (roh.size() > std::numeric_limits<uInt>::max() / 2) return std::nullopt;
  const qint64 grenze = std::max<qint64>(0, hoechstgroesse);
  if (art.contains(QLatin1String("gzip"))) return inflieren(roh, 16 + MAX_WBITS, grenze);
  if (art.contains(QLatin1String("deflate"))) {
    if (auto zlib = inflieren(roh, MAX_WBITS, grenze)) return zlib;
    return inflieren(roh, -MAX_WBITS, grenze);
  }
  return roh;
}

void ca_datei_setzen(const QString& pfad) {
  std::lock_guard sperre(ca_sperre);
  ca_pfad = pfad;
}

QString ca_datei() {
  std::lock_guard sperre(ca_sperre);
  return ca_pfad;
}

}  // namespace netz

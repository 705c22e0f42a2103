#include "unterstuetzung/testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr qsizetype HOECHSTER_KOPF = 64 * 1024;
constexpr qsizetype HOECHSTER_INHALT = 4 * 1024 * 1024;
constexpr qsizetype STUECK = 16 * 1024;

QByteArray grund(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

QByteArray komprimieren(const QByteArray& daten, bool gzip) {
  z_stream s{};
  if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    qFatal("TestServer: deflateInit2 fehlgeschlagen");
  QByteArray aus;
  aus.resize(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(daten.size()))));
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.constData()));
  s.avail_in = static_cast<uInt>(daten.size());
  s.next_out = reinterpret_cast<Bytef*>(aus.data());
  s.avail_out = static_cast<uInt>(aus.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) qFatal("TestServer: deflate fehlgeschlagen");
  aus.resize(static_cast<qsizetype>(s.total_out));
  deflateEnd(&s);
  return aus;
}

bool hat_kopf(const std::vector<std::pair<QString, QString>>& liste, const char* name) {
  for (const auto& [n, w] : liste)
    if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString kopfwert(const std::vector<std::pair<QString, QString>>& liste, const char* name) {
  for (const auto& [n, w] : liste)
    if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return w;
  return {};
}

QString host_ohne_port(QString host) {
  host = host.trimmed().toLower();
  if (host.startsWith(QLatin1Char('['))) {
    const qsizetype ende = host.indexOf(QLatin1Char(']'));
    return ende > 0 ? host.left(ende + 1) : host;
  }
  const qsizetype doppelpunkt = host.lastIndexOf(QLatin1Char(':'));
  return doppelpunkt >= 0 ? host.left(doppelpunkt) : host;
}

// A self-signed certificate for this run: P-256 key, valid from an hour ago for a week.
void zertifikat_erzeugen(EVP_PKEY*& schluessel, X509*& zertifikat) {
  schluessel = EVP_EC_gen("P-256");
  zertifikat = X509_new();
  if (!schluessel || !zertifikat) qFatal("TestServer: Schlüssel oder Zertifikat nicht erzeugt");
  X509_set_version(zertifikat, 2);
  unsigned char zufall[8];
  RAND_bytes(zufall, sizeof zufall);
  zufall[0] &= 0x7f;
  BIGNUM* seriennummer = BN_bin2bn(zufall, sizeof zufall, nullptr);
  BN_to_ASN1_INTEGER(seriennummer, X509_get_serialNumber(zertifikat));
  BN_free(seriennummer);
  X509_gmtime_adj(X509_getm_notBefore(zertifikat), -3600);
  X509_gmtime_adj(X509_getm_notAfter(zertifikat), 7L * 24 * 3600);
  X509_set_pubkey(zertifikat, schluessel);
  X509_NAME* name = X509_get_subject_name(zertifikat);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Lumeranthe Testserver"), -1, -1, 0);
  X509_set_issuer_name(zertifikat, name);
  X509V3_CTX kontext;
  X509V3_set_ctx_nodb(&kontext);
  X509V3_set_ctx(&kontext, zertifikat, zertifikat, nullptr, nullptr, 0);
  const std::pair<int, const char*> erweiterungen[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_ext_key_usage, "serverAuth"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid:always"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost,DNS:*.test"},
  };
  for (const auto& [nid, wert] : erweiterungen) {
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &kontext, nid, wert);
    if (!e || !X509_add_ext(zertifikat, e, -1)) qFatal("TestServer: Zertifikatserweiterung %d fehlt", nid);
    X509_EXTENSION_free(e);
  }
  if (!X509_sign(zertifikat, schluessel, EVP_sha256())) qFatal("TestServer: Zertifikat nicht signiert");
}

}  // namespace

struct TestServer::Innen {
  int lauscher = -1;
  int wecker[2] = {-1, -1};  // written once at shutdown and never drained: every poll sees it
  quint16 port = 0;
  std::atomic<bool> ende{false};

  SSL_CTX* tls = nullptr;
  QTemporaryDir ordner;
  QString ca;

  mutable std::mutex sperre;
  std::map<QString, std::map<QString, Behandler>> routen;  // pfad → host ("" = any) → handler
  struct Protokoll {
    int anzahl = 0;
    Anfrage letzte;
  };
  std::map<QString, Protokoll> protokoll;
  int gesamt = 0;
  std::atomic<int> angenommen{0};
  std::set<int> offen;
  std::vector<std::thread> arbeiter;
  std::thread annahme;

  void annehmen();
  void bedienen(int fd);
};

namespace {

// One connection: buffered reading that gives up as soon as the server shuts down.
struct Kanal {
  int fd;
  SSL* ssl;
  int wecker;
  QByteArray puffer;

  // Waits until the socket is readable; false at shutdown.
  bool warten_lesbar() const {
    if (ssl && SSL_pending(ssl) > 0) return true;
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wecker, POLLIN, 0}};
      const int r = poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || p[1].revents) return false;
      if (p[0].revents) return true;
    }
  }

  // Sleeps up to ms (forever when negative); false when the server shuts down meanwhile.
  bool schlafen(int ms) const {
    for (;;) {
      pollfd p{wecker, POLLIN, 0};
      const int r = poll(&p, 1, ms);
      if (r < 0 && errno == EINTR) continue;
      return r == 0;
    }
  }

  bool nachladen() {
    if (!warten_lesbar()) return false;
    char block[16384];
    const int n = ssl ? SSL_read(ssl, block, sizeof block)
                      : static_cast<int>(recv(fd, block, sizeof block, 0));
    if (n <= 0) return false;
    puffer.append(block, n);
    return true;
  }

  bool senden(const QByteArray& daten) const {
    qsizetype gesendet = 0;
    while (gesendet < daten.size()) {
      const int rest = static_cast<int>(std::min<qsizetype>(daten.size() - gesendet, 1 << 20));
      const int n = ssl ? SSL_write(ssl, daten.constData() + gesendet, rest)
                        : static_cast<int>(send(fd, daten.constData() + gesendet, static_cast<size_t>(rest), MSG_NOSIGNAL));
      if (n <= 0) {
        if (!ssl && n < 0 && errno == EINTR) continue;
        return false;
      }
      gesendet += n;
    }
    return true;
  }
};

// The answer as the parts that go out one after the other: the head (with the whole body
// unless chunked), then each chunk and the closing chunk.
QList<QByteArray> antwort_bauen(const TestServer::Antwort& a, bool kopf_anfrage, bool offen_halten) {
  QByteArray inhalt = a.inhalt;
  if (a.kodierung == QLatin1String("gzip") || a.kodierung == QLatin1String("deflate"))
    inhalt = komprimieren(inhalt, a.kodierung == QLatin1String("gzip"));
  const bool ohne_inhalt = (a.status >= 100 && a.status < 200) || a.status == 204 || a.status == 304;

  QByteArray text = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + grund(a.status) + "\r\n";
  for (const auto& [name, wert] : a.kopfzeilen) text += name.toUtf8() + ": " + wert.toUtf8() + "\r\n";
  if (!a.kodierung.isEmpty() && !hat_kopf(a.kopfzeilen, "Content-Encoding"))
    text += "Content-Encoding: " + a.kodierung.toUtf8() + "\r\n";
  if (!ohne_inhalt) {
    if (a.stueckweise)
      text += "Transfer-Encoding: chunked\r\n";
    else if (!hat_kopf(a.kopfzeilen, "Content-Length"))
      text += "Content-Length: " + QByteArray::number(inhalt.size()) + "\r\n";
  }
  text += offen_halten ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (kopf_anfrage || ohne_inhalt) return {text};
  if (!a.stueckweise) return {text + inhalt};
  QList<QByteArray> teile{text};
  for (qsizetype i = 0; i < inhalt.size(); i += STUECK) {
    const QByteArray stueck = inhalt.mid(i, STUECK);
    teile.append(QByteArray::number(stueck.size(), 16) + "\r\n" + stueck + "\r\n");
  }
  teile.append("0\r\n\r\n");
  return teile;
}

bool senden(const Kanal& k, const QList<QByteArray>& teile, int pause_ms = 0) {
  for (qsizetype i = 0; i < teile.size(); ++i) {
    if (i > 0 && pause_ms > 0 && !k.schlafen(pause_ms)) return false;
    if (!k.senden(teile[i])) return false;
  }
  return true;
}

TestServer::Antwort einfach(int status, const char* text) {
  TestServer::Antwort a;
  a.status = status;
  a.kopfzeilen = {{QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=utf-8")}};
  a.inhalt = text;
  return a;
}

}  // namespace

void TestServer::Innen::annehmen() {
  for (;;) {
    pollfd p[2] = {{lauscher, POLLIN, 0}, {wecker[0], POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents) return;
    const int fd = accept4(lauscher, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++angenommen;
    std::lock_guard s(sperre);
    if (ende) {
      close(fd);
      return;
    }
    offen.insert(fd);
    arbeiter.emplace_back(&Innen::bedienen, this, fd);
  }
}

void TestServer::Innen::bedienen(int fd) {
  const int an = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &an, sizeof an);
  SSL* ssl = nullptr;
  bool bereit = true;
  if (tls) {
    ssl = SSL_new(tls);
    bereit = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
  }
  Kanal k{fd, ssl, wecker[0], {}};

  while (bereit && !ende) {
    qsizetype kopfende;
    bool weiter = true;
    while ((kopfende = k.puffer.indexOf("\r\n\r\n")) < 0) {
      if (k.puffer.size() > HOECHSTER_KOPF) {
        senden(k, antwort_bauen(einfach(431, "Kopf zu gross"), false, false));
        weiter = false;
        break;
      }
      if (!k.nachladen()) {
        weiter = false;
        break;
      }
    }
    if (!weiter) break;
    const QList<QByteArray> zeilen = k.puffer.left(kopfende).split('\n');
    k.puffer.remove(0, kopfende + 4);

    const QList<QByteArray> erste = zeilen.value(0).trimmed().split(' ');
    if (erste.size() != 3 || !erste[2].startsWith("HTTP/1.")) {
      senden(k, antwort_bauen(einfach(400, "Anfrage unlesbar"), false, false));
      break;
    }
    Anfrage anfrage;
    anfrage.methode = QString::fromLatin1(erste[0]);
    anfrage.ziel = QString::fromUtf8(erste[1]);
    for (qsizetype i = 1; i < zeilen.size(); ++i) {
      const QByteArray zeile = zeilen[i].endsWith('\r') ? zeilen[i].chopped(1) : zeilen[i];
      const qsizetype doppelpunkt = zeile.indexOf(':');
      if (doppelpunkt <= 0) continue;
      anfrage.kopfzeilen.emplace_back(QString::fromUtf8(zeile.left(doppelpunkt)),
                                      QString::fromUtf8(zeile.mid(doppelpunkt + 1).trimmed()));
    }
    QString ziel = anfrage.ziel;
    if (ziel.startsWith(QLatin1String("http://")) || ziel.startsWith(QLatin1String("https://"))) {
      const qsizetype pfadanfang = ziel.indexOf(QLatin1Char('/'), ziel.indexOf(QLatin1String("//")) + 2);
      ziel = pfadanfang < 0 ? QStringLiteral("/") : ziel.mid(pfadanfang);
    }
    anfrage.pfad = ziel.section(QLatin1Char('?'), 0, 0);
    anfrage.host = host_ohne_port(kopfwert(anfrage.kopfzeilen, "Host"));

    if (hat_kopf(anfrage.kopfzeilen, "Transfer-Encoding")) {
      senden(k, antwort_bauen(einfach(501, "Stueckweise Anfragen nicht unterstuetzt"), false, false));
      break;
    }
    bool zahl_ok = true;
    const qsizetype laenge = kopfwert(anfrage.kopfzeilen, "Content-Length").toLongLong(&zahl_ok);
    if (zahl_ok && laenge > 0) {
      if (laenge > HOECHSTER_INHALT) {
        senden(k, antwort_bauen(einfach(400, "Inhalt zu gross"), false, false));
        break;
      }
      while (k.puffer.size() < laenge && (weiter = k.nachladen())) {
      }
      if (!weiter) break;
      anfrage.inhalt = k.puffer.left(laenge);
      k.puffer.remove(0, laenge);
    }

    const bool offen_halten = erste[2] == "HTTP/1.1" &&
                              kopfwert(anfrage.kopfzeilen, "Connection").compare(QLatin1String("close"), Qt::CaseInsensitive) != 0;
    Behandler behandler;
    {
      std::lock_guard s(sperre);
      ++gesamt;
      auto& eintrag = protokoll[anfrage.pfad];
      ++eintrag.anzahl;
      eintrag.letzte = anfrage;
      const auto pfad = routen.find(anfrage.pfad);
      if (pfad != routen.end()) {
        auto host = pfad->second.find(anfrage.host);
        if (host == pfad->second.end()) host = pfad->second.find(QString());
        if (host != pfad->second.end()) behandler = host->second;
      }
    }
    Antwort antwort;
    if (!behandler) {
      antwort = einfach(404, "Nicht gefunden");
    } else {
      try {
        antwort = behandler(anfrage);
      } catch (...) {
        antwort = einfach(500, "Behandler warf eine Ausnahme");
      }
    }

    if (antwort.haengen) {
      // Keep the connection open without a word until the client leaves or the server ends.
      while (k.nachladen()) {
      }
      break;
    }
    if (antwort.verzoegerung_ms > 0 && !k.schlafen(antwort.verzoegerung_ms)) break;
    const auto teile = antwort_bauen(antwort, anfrage.methode == QLatin1String("HEAD"), offen_halten);
    if (!senden(k, teile, antwort.stueckweise ? antwort.stueck_pause_ms : 0)) break;
    if (!offen_halten) break;
  }

  if (ssl) SSL_free(ssl);
  std::lock_guard s(sperre);
  offen.erase(fd);
  close(fd);
}

TestServer::TestServer(Art art) : _innen(std::make_unique<Innen>()) {
  // A client that hangs up mid-answer must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  Innen& i = *_innen;
  if (pipe2(i.wecker, O_CLOEXEC) != 0) qFatal("TestServer: pipe2 fehlgeschlagen");
  i.lauscher = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (i.lauscher < 0) qFatal("TestServer: socket fehlgeschlagen");
  const int an = 1;
  setsockopt(i.lauscher, SOL_SOCKET, SO_REUSEADDR, &an, sizeof an);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  adr.sin_port = 0;
  if (bind(i.lauscher, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0 || listen(i.lauscher, 128) != 0)
    qFatal("TestServer: bind/listen fehlgeschlagen");
  socklen_t laenge = sizeof adr;
  getsockname(i.lauscher, reinterpret_cast<sockaddr*>(&adr), &laenge);
  i.port = ntohs(adr.sin_port);

  if (art == Tls) {
    if (!i.ordner.isValid()) qFatal("TestServer: kein temporärer Ordner");
    EVP_PKEY* schluessel = nullptr;
    X509* zertifikat = nullptr;
    zertifikat_erzeugen(schluessel, zertifikat);
    i.ca = i.ordner.filePath(QStringLiteral("zertifikat.pem"));
    BIO* datei = BIO_new_file(QFile::encodeName(i.ca).constData(), "w");
    if (!datei || !PEM_write_bio_X509(datei, zertifikat)) qFatal("TestServer: Zertifikat nicht geschrieben");
    BIO_free(datei);
    i.tls = SSL_CTX_new(TLS_server_method());
    if (!i.tls || !SSL_CTX_set_min_proto_version(i.tls, TLS1_2_VERSION) ||
        SSL_CTX_use_certificate(i.tls, zertifikat) != 1 || SSL_CTX_use_PrivateKey(i.tls, schluessel) != 1 ||
        SSL_CTX_check_private_key(i.tls) != 1)
      qFatal("TestServer: TLS-Kontext nicht eingerichtet");
    X509_free(zertifikat);
    EVP_PKEY_free(schluessel);
  }
  i.annahme = std::thread(&Innen::annehmen, &i);
}

TestServer::~TestServer() {
  Innen& i = *_innen;
  i.ende = true;
  const char zeichen = 'x';
  while (write(i.wecker[1], &zeichen, 1) < 0 && errno == EINTR) {
  }
  i.annahme.join();
  std::vector<std::thread> arbeiter;
  {
    std::lock_guard s(i.sperre);
    // Wakes threads blocked inside a TLS handshake or a send to a client that does not read.
    for (int fd : i.offen) shutdown(fd, SHUT_RDWR);
    arbeiter.swap(i.arbeiter);
  }
  for (auto& t : arbeiter) t.join();
  close(i.lauscher);
  close(i.wecker[0]);
  close(i.wecker[1]);
  if (i.tls) SSL_CTX_free(i.tls);
}

quint16 TestServer::port() const { return _innen->port; }

QString TestServer::basis() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(_innen->tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

QString TestServer::adresse(const QString& host, const QString& pfad) const {
  return QStringLiteral("%1://%2:%3%4")
      .arg(_innen->tls ? QStringLiteral("https") : QStringLiteral("http"), host)
      .arg(port())
      .arg(pfad.startsWith(QLatin1Char('/')) ? pfad : QLatin1Char('/') + pfad);
}

QString TestServer::ca_pfad() const { return _innen->ca; }

void TestServer::route(const QString& pfad, const Antwort& antwort, const QString& host) {
  route(pfad, Behandler([antwort](const Anfrage&) { return antwort; }), host);
}

void TestServer::route(const QString& pfad, Behandler behandler, const QString& host) {
  std::lock_guard s(_innen->sperre);
  _innen->routen[pfad][host.toLower()] = std::move(behandler);
}

void TestServer::weiterleitung(const QString& pfad, const QString& ziel, int status, const QString& host) {
  Antwort a;
  a.status = status;
  a.kopfzeilen = {{QStringLiteral("Location"), ziel}};
  route(pfad, a, host);
}

bool TestServer::datei(const QString& pfad, const QString& fixture_relativer_pfad, const QString& inhaltstyp,
                       const QString& host) {
  QFile f(QStringLiteral(LU_FIXTURES "/") + fixture_relativer_pfad);
  if (!f.open(QIODevice::ReadOnly)) return false;
  Antwort a;
  a.kopfzeilen = {{QStringLiteral("Content-Type"), inhaltstyp}};
  a.inhalt = f.readAll();
  route(pfad, a, host);
  return true;
}

int TestServer::anzahl(const QString& pfad) const {
  std::lock_guard s(_innen->sperre);
  const auto e = _innen->protokoll.find(pfad);
  return e == _innen->protokoll.end() ? 0 : e->second.anzahl;
}

int TestServer::anzahl_gesamt() const {
  std::lock_guard s(_innen->sperre);
  return _innen->gesamt;
}

int TestServer::verbindungen() const { return _innen->angenommen; }

std::optional<TestServer::Anfrage> TestServer::letzte_anfrage(const QString& pfad) const {
  std::lock_guard s(_innen->sperre);
  const auto e = _innen->protokoll.find(pfad);
  if (e == _innen->protokoll.end()) return std::nullopt;
  return e->second.letzte;
}

std::vector<std::pair<QString, QString>> TestServer::letzte_kopfzeilen(const QString& pfad) const {
  const auto a = letzte_anfrage(pfad);
  return a ? a->kopfzeilen : std::vector<std::pair<QString, QString>>{};
}

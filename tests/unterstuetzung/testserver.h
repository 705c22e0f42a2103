#pragma once
// A loopback HTTP(S) server for tests. It serves on its own threads (one per connection), so
// it answers while the test's thread is blocked in a network call or a web-engine event loop.
// The destructor ends every connection, hanging ones included, and joins all threads.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TestServer {
 public:
  enum Art { Http, Tls };

  struct Antwort {
    // Positional like an aggregate, without a warning for every field left out.
    Antwort(int status_ = 200, std::vector<std::pair<QString, QString>> kopfzeilen_ = {}, QByteArray inhalt_ = {},
            int verzoegerung_ms_ = 0, bool haengen_ = false, QString kodierung_ = {})
        : status(status_), kopfzeilen(std::move(kopfzeilen_)), inhalt(std::move(inhalt_)),
          verzoegerung_ms(verzoegerung_ms_), haengen(haengen_), kodierung(std::move(kodierung_)) {}

    int status = 200;
    std::vector<std::pair<QString, QString>> kopfzeilen;  // sent in this order
    QByteArray inhalt;
    int verzoegerung_ms = 0;  // wait this long before answering
    bool haengen = false;     // read the request, never answer
    QString kodierung;        // "", "gzip" or "deflate": the body goes out compressed
    bool stueckweise = false;  // chunked transfer instead of Content-Length
    int stueck_pause_ms = 0;   // with stueckweise: pause before each chunk (a slow server)
  };

  struct Anfrage {
    QString methode;
    QString ziel;   // the request target as sent ("/pfad?x=1")
    QString pfad;   // without the query
    QString host;   // the Host header without port, lower case
    std::vector<std::pair<QString, QString>> kopfzeilen;  // as received, in order
    QByteArray inhalt;
  };

  using Behandler = std::function<Antwort(const Anfrage&)>;

  explicit TestServer(Art art = Http);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  quint16 port() const;
  QString basis() const;  // "http://127.0.0.1:PORT" (https with Tls)
  QString adresse(const QString& host, const QString& pfad) const;  // "http://host:PORT/pfad"
  QString ca_pfad() const;  // the PEM certificate to trust (Tls only, "" otherwise)

  // An empty host serves every host; a route for the request's host wins over it.
  void route(const QString& pfad, const Antwort& antwort, const QString& host = {});
  // The handler runs on the connection's thread.
  void route(const QString& pfad, Behandler behandler, const QString& host = {});
  void weiterleitung(const QString& pfad, const QString& ziel, int status = 302, const QString& host = {});
  // Serves tests/fixtures/<fixture_relativer_pfad>; false when the file cannot be read.
  bool datei(const QString& pfad, const QString& fixture_relativer_pfad, const QString& inhaltstyp,
             const QString& host = {});

  int anzahl(const QString& pfad) const;  // requests for this path, any host
  int anzahl_gesamt() const;              // requests, all paths (unknown ones included)
  int verbindungen() const;               // connections accepted
  std::optional<Anfrage> letzte_anfrage(const QString& pfad) const;
  std::vector<std::pair<QString, QString>> letzte_kopfzeilen(const QString& pfad) const;


 private:
  struct Innen;
  std::unique_ptr<Innen> _innen;
};

#include "rewe_http.h"

#include "html_zeichen.h"
#include "netz.h"
#include "texte.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <mutex>

namespace rewe_http {

namespace {

const QString HOST = QStringLiteral("https://www.rewe.de");
const QString SUCH_URL = HOST + QStringLiteral("/shop/productList?search={suche}");

std::mutex vorlage_sperre;
QString vorlage_test;

QString vorlage() {
  std::lock_guard sperre(vorlage_sperre);
  return vorlage_test.isEmpty() ? SUCH_URL : vorlage_test;
}

QString kopfwert(const netz::Antwort& a, const char* name) {
  for (const auto& [n, w] : a.kopfzeilen)
    if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return w;
  return {};
}

// The price data of the page's embedded state: "id":"123" followed, within the same object,
// by "price":"1.99". One pass: the next brace and the next price member only move forward.
QHash<QString, double> preise_lesen(const QString& html) {
  QHash<QString, double> preise;
  const QString ID = QStringLiteral("\"id\":\"");
  const QString PREIS = QStringLiteral("\"price\":\"");
  qsizetype klammer = -2;  // next '{' or '}' at or after the scan position; -1: none left
  qsizetype preis = -2;
  const auto naechste_klammer = [&](qsizetype ab) {
    if (klammer == -1 || (klammer >= ab)) return klammer;
    klammer = ab;
    while (klammer < html.size() && html[klammer] != u'{' && html[klammer] != u'}') ++klammer;
    if (klammer >= html.size()) klammer = -1;
    return klammer;
  };
  const auto naechster_preis = [&](qsizetype ab) {
    if (preis == -1 || preis >= ab) return preis;
    preis = html.indexOf(PREIS, ab);
    return preis;
  };
  qsizetype pos = 0;
  while ((pos = html.indexOf(ID, pos)) >= 0) {
    qsizetype ende = pos + ID.size();
    while (ende < html.size() && html[ende].isDigit() && html[ende].unicode() < 128) ++ende;
    const QString id = html.mid(pos + ID.size(), ende - pos - ID.size());
    pos = ende;
    if (id.isEmpty() || ende >= html.size() || html[ende] != u'"') continue;
    const qsizetype p = naechster_preis(ende);
    if (p < 0) continue;
    const qsizetype k = naechste_klammer(ende);
    if (k >= 0 && k < p) continue;
    qsizetype wert_ende = p + PREIS.size();
    while (wert_ende < html.size() && (html[wert_ende].isDigit() || html[wert_ende] == u'.') &&
           html[wert_ende].unicode() < 128)
      ++wert_ende;
    if (wert_ende >= html.size() || html[wert_ende] != u'"') continue;
    bool ok = false;
    const double wert = html.mid(p + PREIS.size(), wert_ende - p - PREIS.size()).toDouble(&ok);
    if (ok && !preise.contains(id)) preise.insert(id, wert);
  }
  return preise;
}

std::optional<double> preis_aus_block(const QString& kachel) {
  static const QRegularExpression BLOCK(QStringLiteral("id=\"plr-\\d+-price\"[^>]*>"));
  static const QRegularExpression BETRAG(
      QStringLiteral("(\\d(?:[\\d.,]*\\d)?)[.,](\\d{2})\\s*(?:€|&nbsp;|&#160;|&#8364;|&euro;)"));
  const auto block = BLOCK.match(kachel);
  if (!block.hasMatch()) return std::nullopt;
  const qsizetype anfang = block.capturedEnd();
  const qsizetype ende = kachel.indexOf(QStringLiteral("</div>"), anfang);
  // A price block is short; the cap keeps the amount pattern linear on a broken page.
  const QString inhalt = kachel.mid(anfang, ende < 0 ? 2000 : std::min<qsizetype>(ende - anfang, 2000));
  const auto betrag = BETRAG.match(inhalt);
  if (!betrag.hasMatch()) return std::nullopt;
  QString ganz = betrag.captured(1);
  ganz.remove(u'.');
  ganz.remove(u',');
  bool ok = false;
  const double wert = (ganz + u'.' + betrag.captured(2)).toDouble(&ok);
  return ok ? std::optional<double>(wert) : std::nullopt;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& KOPF() {
  // Without a desktop browser's headers and client hints the shop answers 403.
  static const std::vector<std::pair<QString, QString>> kopf = {
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 "
       "Safari/537.36"},
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"},
      {"Accept-Language", "de-DE,de;q=0.9,en;q=0.5"},
      {"Accept-Encoding", "gzip, deflate"},
      {"Connection", "keep-alive"},
      {"Upgrade-Insecure-Requests", "1"},
      {"sec-ch-ua", "\"Chromium\";v=\"122\", \"Not(A:Brand\";v=\"24\", \"Google Chrome\";v=\"122\""},
      {"sec-ch-ua-mobile", "?0"},
      {"sec-ch-ua-platform", "\"Windows\""},
      {"Sec-Fetch-Dest", "document"},
      {"Sec-Fetch-Mode", "navigate"},
      {"Sec-Fetch-Site", "none"},
      {"Sec-Fetch-User", "?1"},
  };
  return kopf;
}

QString such_url(const QString& begriff) {
  QString kodiert = QString::fromLatin1(QUrl::toPercentEncoding(texte::trimmen(begriff), " "));
  kodiert.replace(u' ', u'+');
  QString adresse = vorlage();
  adresse.replace(QStringLiteral("{suche}"), kodiert);
  return adresse;
}

void such_url_setzen(const QString& vorlage_) {
  std::lock_guard sperre(vorlage_sperre);
  vorlage_test = vorlage_;
}

std::vector<Markttreffer> suche(const QString& begriff, int timeout_ms, int grenze,
                                const std::optional<Cookies>& cookies) {
  try {
    if (texte::ist_leer(begriff)) return {};
    netz::Anfrage anfrage;
    anfrage.url = such_url(begriff);
    anfrage.kopfzeilen = KOPF();
    if (cookies && !cookies->empty()) {
      QStringList paare;
      for (const auto& [name, wert] : *cookies) paare << name + u'=' + wert;
      anfrage.kopfzeilen.emplace_back(QStringLiteral("Cookie"), paare.join(QStringLiteral("; ")));
    }
    const int frist = std::max(1, timeout_ms);
    anfrage.verbindung_ms = frist;
    anfrage.lesen_ms = frist;
    anfrage.gesamt_ms = frist;
    anfrage.hoechstgroesse = MAX;
    anfrage.abschneiden = true;  // a cut page still lists the tiles before the cut
    anfrage.entpacken = false;   // decoded below, with its own cap
    const netz::Antwort antwort = netz::holen(anfrage);
    if (!antwort.ok) return {};
    const QByteArray koerper = _entpacken(antwort.inhalt, kopfwert(antwort, "Content-Encoding"));
    std::vector<Markttreffer> treffer = treffer_lesen(QString::fromUtf8(koerper));
    if (static_cast<int>(treffer.size()) > std::max(0, grenze)) treffer.resize(static_cast<std::size_t>(std::max(0, grenze)));
    return treffer;
  } catch (...) {
    return {};
  }
}

std::vector<Markttreffer> treffer_lesen(const QString& html) {
  static const QRegularExpression KACHEL(QStringLiteral("id=\"plr-(\\d+)\""));
  static const QRegularExpression TITEL(QStringLiteral("id=\"plr-\\d+-title\"[^>]*>([^<]*)</h4>"));
  static const QRegularExpression LINK(QStringLiteral("href=\"(/shop/p/[^\"]*)\""));
  const QHash<QString, double> preise = preise_lesen(html);

  std::vector<std::pair<QString, qsizetype>> anfaenge;
  for (auto it = KACHEL.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    anfaenge.emplace_back(m.captured(1), m.capturedStart());
  }

  // A tile also ends at "</main>" or "</body>"; their next places only move forward.
  const QString ENDMARKEN[] = {QStringLiteral("</main>"), QStringLiteral("</body>")};
  qsizetype naechste[] = {-2, -2};
  std::vector<Markttreffer> aus;
  for (std::size_t i = 0; i < anfaenge.size(); ++i) {
    const auto& [id, anfang] = anfaenge[i];
    qsizetype ende = i + 1 < anfaenge.size() ? anfaenge[i + 1].second : html.size();
    for (int m = 0; m < 2; ++m) {
      if (naechste[m] != -1 && naechste[m] < anfang) naechste[m] = html.indexOf(ENDMARKEN[m], anfang);
      if (naechste[m] >= 0 && naechste[m] < ende) ende = naechste[m];
    }
    const QString kachel = html.mid(anfang, ende - anfang);
    const auto titel = TITEL.match(kachel);
    if (!titel.hasMatch()) continue;
    const QString name = texte::trimmen(html_zeichen::aufloesen(titel.captured(1)));
    if (name.isEmpty()) continue;
    Markttreffer t;
    t.titel = name;
    t.umfeld = name;
    const auto link = LINK.match(kachel);
    if (link.hasMatch()) t.url = HOST + link.captured(1);
    if (preise.contains(id))
      t.preis = preise.value(id);
    else
      t.preis = preis_aus_block(kachel);
    if (!t.preis) t.preis_hinweis = QStringLiteral("standort");
    aus.push_back(std::move(t));
  }
  return aus;
}

QByteArray _entpacken(const QByteArray& rohdaten, const QString& kodierung_kopf) {
  const auto entpackt = netz::entpacken(rohdaten, kodierung_kopf, MAX);
  return entpackt ? *entpackt : rohdaten;
}

}  // namespace rewe_http

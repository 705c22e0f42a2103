#include "browser.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkCookie>
#include <QPointer>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <tuple>

#include "cookiedatei.h"
#include "db.h"
#include "sprache.h"
#include "netz.h"
#include "texte.h"
#include "verbindung.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace {

const QString STANDARD_ORDNER = u"browser"_s;
const QString CACHE_ORDNER = u"cache"_s;
const QString COOKIE_DATEI = u"Cookies"_s;

constexpr qsizetype SPEICHERNAME_MAX = 120;
// A cookie file beyond this is not copied: the engine caps cookies far below it.
constexpr qint64 COOKIE_DATEI_MAX = 64LL * 1024 * 1024;
// Engine steps for reading one cookie file: many times what COOKIE_ZEILEN_MAX rows take,
// and still a fraction of a second.
constexpr qint64 COOKIE_ARBEIT_MAX = 20'000'000;
constexpr int HTML_ZEITGRENZE_MIN = 1000;
constexpr int SAMMELN_MIN = 200;
constexpr int LOESCHEN_LADEN_MS = 12000;
constexpr int NACH_LOESCHEN_MS = 400;
constexpr int NACHLAUF_MS = 1000;
constexpr int PRUEF_TAKT_MS = 50;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity PFAD_GROSS_KLEIN = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PFAD_GROSS_KLEIN = Qt::CaseSensitive;
#endif

constexpr QFile::Permissions NUR_EIGENTUEMER = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// (domain as the store reports it, name as Latin-1) → the cookie; its value is the mirror's value.
using Spiegel = std::map<std::pair<QString, QString>, QNetworkCookie>;

struct Zustand {
  std::vector<std::pair<QString, QString>> ordner{{browser::STANDARD, STANDARD_ORDNER}};
  std::vector<std::pair<QString, QPointer<QWebEngineProfile>>> profile;  // in creation order
  // Dropped profiles stay alive (pages may still hold them) and keep their storage names.
  std::vector<QPointer<QWebEngineProfile>> verworfen;
  std::map<QString, QString> standard_kennung;
  QString user_agent;
  bool bilder_laden = false;
  std::map<QString, Spiegel> spiegel;
};

Zustand& zustand() {
  static Zustand z;
  return z;
}

QString name_von(const QString& name) { return name.isEmpty() ? browser::STANDARD : name; }

QString zustand_name_von(const QWebEngineProfile* p) {
  for (const auto& [name, profil] : zustand().profile)
    if (profil == p) return name;
  return {};
}

QString ordner_von(const QString& name) {
  for (const auto& [n, ordner] : zustand().ordner)
    if (n == name) return ordner;
  return STANDARD_ORDNER;
}

// The distinct mapped folders, "browser" always among them.
QStringList alle_ordner() {
  QStringList liste;
  auto dazu = [&](const QString& ordner) {
    for (const QString& da : liste)
      if (da.compare(ordner, PFAD_GROSS_KLEIN) == 0) return;
    liste << ordner;
  };
  for (const auto& eintrag : zustand().ordner) dazu(eintrag.second);
  dazu(STANDARD_ORDNER);
  return liste;
}

QString im_datenordner(const QString& relativ) { return QDir(db::data_dir()).filePath(relativ); }

// True when data_dir/relativ is a real folder reached without any link on the way, so
// deleting or measuring it never touches anything outside the data folder.
bool sicherer_ordner(const QString& relativ) {
  const QString basis = QFileInfo(db::data_dir()).canonicalFilePath();
  if (basis.isEmpty()) return false;
  const QFileInfo info(im_datenordner(relativ));
  if (info.isSymLink() || !info.isDir()) return false;
  return info.canonicalFilePath().compare(QDir(basis).filePath(relativ), PFAD_GROSS_KLEIN) == 0;
}

bool vorhanden(const QString& pfad) {
  const QFileInfo info(pfad);
  return info.exists() || info.isSymLink();
}

// Sum of the regular files below a folder; links are neither followed nor counted.
qint64 dateigroesse(const QString& pfad) {
  qint64 summe = 0;
  QDirIterator it(pfad, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    if (!info.isSymLink() && info.isFile()) summe += std::max<qint64>(0, info.size());
  }
  return summe;
}

bool dateien_darin(const QString& pfad) {
  QDirIterator it(pfad, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    if (info.isSymLink() || !info.isDir()) return true;
  }
  return false;
}

// Cookie values lie unencrypted in the profile's files, so the folder is the user's alone.
void privat_anlegen(const QString& pfad) {
  const QFileInfo info(pfad);
  if (!vorhanden(pfad)) {
    QDir().mkdir(pfad, NUR_EIGENTUEMER);
  } else if (info.isDir() && !info.isSymLink()) {
    QFile::setPermissions(pfad, NUR_EIGENTUEMER);
  }
}

void warten(int ms) {
  QEventLoop schleife;
  QTimer::singleShot(std::max(0, ms), &schleife, &QEventLoop::quit);
  schleife.exec();
}

QString ohne_fuehrende_punkte(QString text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u'.') ++i;
  return text.mid(i);
}

// The asked domain as the mirror compares it: lower case, every "www" label dropped, no
// leading dots. Lower-casing comes first, so "WWW." goes as well.
QString normalisiert(const QString& domain) {
  static const QRegularExpression www(u"(?:^|(?<=\\.))www\\."_s);
  QString d = texte::klein(texte::trimmen(domain));
  d.remove(www);
  return ohne_fuehrende_punkte(d);
}

bool passt(const QString& cookie_domain, const QString& d) {
  const QString c = ohne_fuehrende_punkte(texte::klein(cookie_domain));
  return c == d || c.endsWith(u'.' + d);
}

// The shop identity of a cookie host, cut as the store cuts shop addresses (so "a.co.uk"
// and "b.co.uk" stay two shops, and an IP address stays whole).
QString shop_von(const QString& cookie_domain) {
  QString host = ohne_fuehrende_punkte(texte::klein(texte::trimmen(cookie_domain)));
  if (host.isEmpty()) return {};
  // An IPv6 host without its brackets is no address to the store's reader.
  if (!host.contains(u"://"_s) && host.count(u':') >= 2 && !host.startsWith(u'[')) host = u'[' + host + u']';
  const QString shop = db::domain_von(host);
  return shop.isEmpty() ? host : shop;
}

browser::Shopliste sortiert(const std::vector<std::pair<QString, qint64>>& hosts) {
  std::vector<QString> reihenfolge;
  std::map<QString, qint64> zaehler;
  for (const auto& [host, anzahl] : hosts) {
    const QString shop = shop_von(host);
    if (shop.isEmpty() || anzahl <= 0) continue;
    if (!zaehler.count(shop)) reihenfolge.push_back(shop);
    zaehler[shop] += anzahl;
  }
  browser::Shopliste liste;
  for (const QString& shop : reihenfolge)
    liste.emplace_back(shop, static_cast<int>(std::min<qint64>(zaehler[shop], std::numeric_limits<int>::max())));
  std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return liste;
}

// The cookies the store reports while it loads them all, each (domain, name, path) once:
// the mirror may ask at the same time, and then every cookie comes twice.
std::vector<QNetworkCookie> sammeln(QWebEngineProfile* profil, int ms) {
  std::vector<QNetworkCookie> gesammelt;
  std::set<std::tuple<QString, QByteArray, QString>> gesehen;
  QEventLoop schleife;
  {
    QObject kontext;  // ends the connection with this block, in every case
    QObject::connect(profil->cookieStore(), &QWebEngineCookieStore::cookieAdded, &kontext,
                     [&](const QNetworkCookie& cookie) {
                       if (gesehen.emplace(cookie.domain(), cookie.name(), cookie.path()).second)
                         gesammelt.push_back(cookie);
                     });
    profil->cookieStore()->loadAllCookies();
    QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
    schleife.exec();
  }
  return gesammelt;
}

QWebEnginePage* wegwerfseite(QWebEngineProfile* profil, bool javascript) {
  auto* seite = new QWebEnginePage(profil);
  seite->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, javascript);
  seite->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  return seite;
}

QString ohne_engine_kennung(const QString& ua) {
  static const QRegularExpression kennung(u"\\s+QtWebEngine/[^\\s]+"_s);
  return texte::trimmen(QString(ua).remove(kennung));
}

// Control characters would end the header line early; the engine gets the rest.
QString ohne_steuerzeichen(const QString& ua) {
  QString aus;
  for (const QChar c : ua)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) aus += c;
  return aus;
}

std::pair<QString, QString> schluessel_von(const QNetworkCookie& cookie) {
  return {cookie.domain(), QString::fromLatin1(cookie.name())};
}

// Reads the profile's cookie database from a private copy: the engine keeps the file locked,
// its newest entries may still lie in a companion, and the values are in the clear, so the
// copy lives in a folder of the user's own that goes in every case. `lesen` gets the stored
// columns of table "cookies" and reads at most browser::COOKIE_ZEILEN_MAX rows; all of it
// runs under a cap of engine steps, so no file holds the GUI thread for long. False when
// there is no file, no such table or it cannot be read.
bool cookie_datei_lesen(const QString& ordner, const std::function<void(Verbindung&, const QStringList&)>& lesen) {
  const QString datei = QDir(ordner).filePath(COOKIE_DATEI);
  const QFileInfo info(datei);
  if (info.isSymLink() || !info.isFile()) return false;
  try {
    QTemporaryDir kopie(QDir(QDir::tempPath()).filePath(u"ob_cookies_XXXXXX"_s));
    if (!kopie.isValid()) return false;
    qint64 summe = 0;
    for (const QString& endung : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
      const QFileInfo teil(datei + endung);
      if (teil.isSymLink() || !teil.isFile()) continue;
      summe += teil.size();
      if (summe > COOKIE_DATEI_MAX) return false;
      if (!QFile::copy(teil.filePath(), kopie.filePath(COOKIE_DATEI + endung)) && endung.isEmpty()) return false;
    }
    // Read-write: it is a private copy, and only so can a journal or WAL be taken in.
    Verbindung con(kopie.filePath(COOKIE_DATEI));
    con.arbeitsgrenze_setzen(COOKIE_ARBEIT_MAX);
    const QStringList spalten = cookiedatei::spalten(con);
    if (!spalten.contains(u"host_key"_s)) return false;
    lesen(con, spalten);
    con.schliessen();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Chromium's time: microseconds since 1601-01-01 UTC.
qint64 chromium_jetzt() {
  constexpr qint64 SEKUNDEN_BIS_1970 = 11644473600LL;
  return (QDateTime::currentSecsSinceEpoch() + SEKUNDEN_BIS_1970) * 1000000LL;
}

QString hex2(uchar b) {
  static const char* ziffern = "0123456789abcdef";
  return QString(QChar(ziffern[b >> 4])) + QChar(ziffern[b & 0xf]);
}

}  // namespace

namespace browser {

// ---- folders and profiles ---------------------------------------------------------------

void ordnerzuordnung_setzen(const std::map<QString, QString>& zuordnung) {
  auto& ordner = zustand().ordner;
  ordner = {{STANDARD, STANDARD_ORDNER}};
  for (const auto& [name, roh] : zuordnung) {
    if (name.isEmpty()) continue;
    const QString sicher = Datenbank::sicherer_profilordner(roh);
    auto da = std::find_if(ordner.begin(), ordner.end(), [&](const auto& e) { return e.first == name; });
    if (da != ordner.end())
      da->second = sicher;
    else
      ordner.emplace_back(name, sicher);
  }
}

QString speicherort(const QString& name) {
  const QString pfad = im_datenordner(ordner_von(name_von(name)));
  privat_anlegen(pfad);
  return pfad;
}

QString speichername(const QString& roh) {
  const QString name = name_von(roh);
  if (name == STANDARD) return u"lumeranthe"_s;
  const QByteArray bytes = name.toUtf8();
  QString kodiert;
  for (const char zeichen : bytes) {
    const auto b = static_cast<uchar>(zeichen);
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-')
      kodiert += QChar(b);
    else
      kodiert += u'_' + hex2(b);
  }
  if (kodiert.size() > SPEICHERNAME_MAX)
    kodiert = u"_h"_s + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  return u"lumeranthe_"_s + kodiert;
}

QWebEngineProfile* profil(const QString& roh) {
  const QString name = name_von(roh);
  Zustand& z = zustand();
  for (auto it = z.profile.begin(); it != z.profile.end(); ++it) {
    if (it->first != name) continue;
    if (it->second) return it->second;
    z.profile.erase(it);  // deleted from outside (only at the very end): make a new one
    break;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QCoreApplication::closingDown()) return nullptr;

  const QString ordner = speicherort(name);
  const QString cache = QDir(ordner).filePath(CACHE_ORDNER);
  privat_anlegen(cache);
  // A dropped profile of the same name still holds its storage name in this session.
  QString speicher = speichername(name);
  const auto belegt = [&](const QString& kandidat) {
    return std::any_of(z.verworfen.begin(), z.verworfen.end(),
                       [&](const auto& alt) { return alt && alt->storageName() == kandidat; });
  };
  for (int n = 2; belegt(speicher); ++n) speicher = speichername(name) + u"_n"_s + QString::number(n);
  auto* p = new QWebEngineProfile(speicher, app);
  p->setPersistentStoragePath(ordner);
  p->setCachePath(cache);
  p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  p->setHttpCacheMaximumSize(CACHE_MAX_BYTES);
  // Session cookies persist too: many shops would log the user out at the next start.
  p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  p->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  p->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

  const QString standard = ohne_engine_kennung(p->httpUserAgent());
  z.standard_kennung[name] = standard;
  p->setHttpUserAgent(z.user_agent.isEmpty() ? standard : z.user_agent);
  p->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, z.bilder_laden);

  z.profile.emplace_back(name, p);
  Spiegel& spiegel = z.spiegel[name];
  spiegel.clear();
  // The engine reports only cookies that change while the program runs, never those it
  // loaded from disk, so the mirror starts from the stored file (read before the engine
  // opens it) and the store's reports keep it current from then on.
  for (const QNetworkCookie& cookie : _cookies_aus_datei(ordner)) spiegel.try_emplace(schluessel_von(cookie), cookie);
  QWebEngineCookieStore* store = p->cookieStore();
  if (store) {
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, p, [name](const QNetworkCookie& cookie) {
      zustand().spiegel[name].insert_or_assign(schluessel_von(cookie), cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, p, [name](const QNetworkCookie& cookie) {
      zustand().spiegel[name].erase(schluessel_von(cookie));
    });
    store->loadAllCookies();
  }
  return p;
}

void profil_verwerfen(const QString& roh) {
  const QString name = name_von(roh);
  if (name == STANDARD) return;
  Zustand& z = zustand();
  for (auto it = z.profile.begin(); it != z.profile.end(); ++it) {
    if (it->first != name) continue;
    if (QWebEngineProfile* p = it->second) {
      // Its reports must not reach the mirror of a new profile of that name.
      if (QWebEngineCookieStore* store = p->cookieStore()) {
        QObject::disconnect(store, nullptr, p, nullptr);
        store->deleteAllCookies();
      }
      p->clearHttpCache();
      p->clearAllVisitedLinks();
      z.verworfen.emplace_back(p);
    }
    z.profile.erase(it);
    break;
  }
  z.spiegel.erase(name);
  z.standard_kennung.erase(name);
}

void profile_vorwaermen(const QStringList& namen) {
  profil(STANDARD);
  for (const QString& name : namen)
    if (!name.isEmpty() && name != STANDARD) profil(name);
}

void user_agent_setzen(const QString& ua) {
  Zustand& z = zustand();
  z.user_agent = ohne_steuerzeichen(ua);
  for (const auto& [name, p] : z.profile) {
    if (!p) continue;
    if (!z.user_agent.isEmpty()) {
      p->setHttpUserAgent(z.user_agent);
      continue;
    }
    const auto standard = z.standard_kennung.find(name);
    p->setHttpUserAgent(standard != z.standard_kennung.end() ? standard->second
                                                              : ohne_engine_kennung(p->httpUserAgent()));
  }
}

void bilder_laden_setzen(bool an) {
  Zustand& z = zustand();
  z.bilder_laden = an;
  for (const auto& eintrag : z.profile)
    if (eintrag.second) eintrag.second->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, an);
}

bool bilder_laden_aktiv() { return zustand().bilder_laden; }

// ---- pages ------------------------------------------------------------------------------

QWebEnginePage* neue_seite(QObject* parent, const QString& name, std::optional<bool> bilder) {
  QWebEngineProfile* p = profil(name);
  if (!p) return nullptr;
  auto* seite = new QWebEnginePage(p, parent);
  if (bilder) seite->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, *bilder);
  return seite;
}

QWebEnginePage* bedienseite(QObject* parent, const QString& name) {
  // Many shops hide the buttons of their cookie banner when images are off.
  return neue_seite(parent, name, true);
}

void seitenbilder_setzen(QWebEnginePage* seite, bool an) {
  if (seite) seite->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, an);
}

// ---- blocking helpers -------------------------------------------------------------------

QString html_via_profil(const QString& url, const QString& roh, int timeout_ms, bool javascript,
                        const Protokoll& protokoll) {
  const QString name = name_von(roh);
  QWebEngineProfile* p = profil(name);
  if (!p) return {};
  const std::optional<QUrl> adresse = netz::web_adresse(url);
  if (!adresse) {
    if (protokoll) protokoll(u"      html_via_profil("_s + name + u"): load() warf Ausnahme"_s);
    return {};
  }
  // Scripts off: only the server's HTML is built, heavy shop scripts cannot crash the
  // renderer, and the engine still sends the profile's cookies.
  QWebEnginePage* seite = wegwerfseite(p, javascript);

  // Shared with the callbacks: a report after the wait ended finds no loop and does nothing.
  struct Stand {
    std::optional<bool> ok;
    bool html_da = false;
    QString html;
    QPointer<QEventLoop> schleife;
  };
  auto stand = std::make_shared<Stand>();
  QEventLoop schleife;
  stand->schleife = &schleife;
  QTimer wache;
  wache.setSingleShot(true);
  QObject::connect(&wache, &QTimer::timeout, &schleife, &QEventLoop::quit);
  QObject::connect(seite, &QWebEnginePage::loadFinished, &schleife, [stand, seite](bool ok) {
    if (stand->ok || !stand->schleife) return;  // the first result decides
    stand->ok = ok;
    if (!ok) {
      stand->schleife->quit();
      return;
    }
    seite->toHtml([stand](const QString& html) {
      if (!stand->schleife || stand->html_da) return;
      stand->html = html;
      stand->html_da = true;
      stand->schleife->quit();
    });
  });
  seite->load(*adresse);
  wache.start(std::max(HTML_ZEITGRENZE_MIN, timeout_ms));
  // A result that came within load() itself already ended the wait.
  const bool schon_fertig = stand->ok && (!*stand->ok || stand->html_da);
  if (!schon_fertig) schleife.exec();
  stand->schleife = nullptr;
  QObject::disconnect(seite, nullptr, &schleife, nullptr);

  const QString html = stand->html_da ? stand->html : QString();
  if (protokoll) {
    const QString ok = !stand->ok ? u"none"_s : (*stand->ok ? u"true"_s : u"false"_s);
    protokoll(u"      html_via_profil("_s + name + u"): ok="_s + ok + u" html="_s + QString::number(html.size()) +
              u" fertig=true"_s);
  }
  seite->deleteLater();
  return html;
}

std::map<QString, std::map<QString, QString>> cookies_laden_mehrere(const QString& domain, const QStringList& namen,
                                                                   const QString& ping_url, int timeout_ms) {
  std::map<QString, std::map<QString, QString>> ergebnis;
  QStringList gueltig;
  for (const QString& name : namen) {
    if (name.isEmpty() || gueltig.contains(name)) continue;
    gueltig << name;
    ergebnis[name];
  }
  const QString d = normalisiert(domain);
  if (d.isEmpty() || gueltig.isEmpty()) return ergebnis;

  // The engine hands out the stored cookies of a profile only once it loaded a page in this
  // run: a tiny static file wakes it up.
  const std::optional<QUrl> ping = netz::web_adresse(ping_url.isEmpty() ? u"https://www."_s + d + u"/robots.txt"_s : ping_url);
  std::vector<QPointer<QWebEnginePage>> seiten;
  QSet<QWebEnginePage*> offen;
  QEventLoop schleife;
  for (const QString& name : gueltig) {
    if (!ping || !cookies_fuer(d, name).empty()) continue;
    QWebEngineProfile* p = profil(name);
    if (!p) continue;
    QWebEnginePage* seite = wegwerfseite(p, false);
    seiten.emplace_back(seite);
    offen.insert(seite);
    QObject::connect(seite, &QWebEnginePage::loadFinished, &schleife, [&offen, &schleife, seite](bool) {
      if (offen.remove(seite) && offen.isEmpty()) schleife.quit();
    });
    seite->load(*ping);
  }
  const int grenze = std::max(HTML_ZEITGRENZE_MIN, timeout_ms);
  QElapsedTimer uhr;
  uhr.start();
  if (!offen.isEmpty()) {
    QTimer::singleShot(grenze, &schleife, &QEventLoop::quit);
    schleife.exec();
  }
  // The store goes live with the first load and reports its stored cookies a moment later:
  // read the mirror only once they arrived, within the same cap.
  const qint64 rest = std::min<qint64>(NACHLAUF_MS, grenze - uhr.elapsed());
  QStringList gewaermt;
  for (const auto& seite : seiten)
    if (seite) gewaermt << zustand_name_von(seite->profile());
  if (!gewaermt.isEmpty() && rest > 0) {
    for (const QString& name : gewaermt)
      if (QWebEngineProfile* p = profil(name)) p->cookieStore()->loadAllCookies();
    auto alle_da = [&] {
      return std::all_of(gewaermt.begin(), gewaermt.end(), [&](const QString& n) { return !cookies_fuer(d, n).empty(); });
    };
    QEventLoop nachlauf;
    QTimer pruefen;
    QObject::connect(&pruefen, &QTimer::timeout, &nachlauf, [&] {
      if (alle_da()) nachlauf.quit();
    });
    pruefen.start(PRUEF_TAKT_MS);
    QTimer::singleShot(static_cast<int>(rest), &nachlauf, &QEventLoop::quit);
    if (!alle_da()) nachlauf.exec();
  }
  for (const auto& seite : seiten) {
    if (!seite) continue;
    QObject::disconnect(seite, nullptr, &schleife, nullptr);
    seite->deleteLater();
  }
  for (const QString& name : gueltig) ergebnis[name] = cookies_fuer(d, name);
  return ergebnis;
}

int shop_cookies_loeschen(const QString& domain, const QString& roh, int wartezeit_ms) {
  const QString d = normalisiert(domain);
  if (d.isEmpty()) return 0;
  const QString name = name_von(roh);
  // Makes the profile's store live; whether the page loads does not matter.
  html_via_profil(u"https://www."_s + d + u"/"_s, name, LOESCHEN_LADEN_MS);
  QWebEngineProfile* p = profil(name);
  if (!p) return 0;
  // What the store reports now, and what the mirror knows: the engine reports stored cookies
  // only when they change, so the mirror is the fuller list.
  std::map<std::pair<QString, QString>, QNetworkCookie> treffer;
  for (const QNetworkCookie& cookie : sammeln(p, std::max(SAMMELN_MIN, wartezeit_ms)))
    if (passt(cookie.domain(), d)) treffer.insert_or_assign(schluessel_von(cookie), cookie);
  for (const auto& [schluessel, cookie] : zustand().spiegel[name])
    if (passt(schluessel.first, d)) treffer.try_emplace(schluessel, cookie);
  int geloescht = 0;
  for (const auto& [schluessel, cookie] : treffer) {
    // The engine deletes the cookies of this name that a request to the address would carry:
    // a secure address with the cookie's own path reaches secure and path-bound ones too.
    QUrl ziel;
    ziel.setScheme(u"https"_s);
    ziel.setHost(ohne_fuehrende_punkte(cookie.domain()));
    ziel.setPath(cookie.path().startsWith(u'/') ? cookie.path() : u"/"_s);
    p->cookieStore()->deleteCookie(cookie, ziel);
    ++geloescht;
  }
  if (geloescht > 0) warten(NACH_LOESCHEN_MS);
  Spiegel& spiegel = zustand().spiegel[name];
  for (auto it = spiegel.begin(); it != spiegel.end();)
    it = passt(it->first.first, d) ? spiegel.erase(it) : std::next(it);
  return geloescht;
}

Shopliste gespeicherte_shops(const QString& roh, int wartezeit_ms) {
  const QString name = name_von(roh);
  if (QWebEngineProfile* p = profil(name)) {
    // Each cookie once, whether the store reported it or the mirror holds it.
    std::set<std::pair<QString, QString>> gezaehlt;
    std::vector<std::pair<QString, qint64>> hosts;
    auto zaehlen = [&](const std::pair<QString, QString>& schluessel) {
      if (gezaehlt.insert(schluessel).second) hosts.emplace_back(schluessel.first, 1);
    };
    for (const QNetworkCookie& cookie : sammeln(p, std::max(SAMMELN_MIN, wartezeit_ms))) zaehlen(schluessel_von(cookie));
    for (const auto& eintrag : zustand().spiegel[name]) zaehlen(eintrag.first);
    Shopliste liste = sortiert(hosts);
    if (!liste.empty()) return liste;
  }
  return _shops_aus_datei(speicherort(name));
}

Shopliste _shops_aus_datei(const QString& ordner) {
  std::vector<std::pair<QString, qint64>> hosts;
  const bool gelesen = cookie_datei_lesen(ordner, [&](Verbindung& con, const QStringList&) {
    for (const Zeile& zeile : cookiedatei::hosts(con, browser::COOKIE_ZEILEN_MAX))
      hosts.emplace_back(zeile.text(u"host_key"_s), zeile.ganz(u"anzahl"_s).value_or(0));
  });
  return gelesen ? sortiert(hosts) : Shopliste();
}

std::vector<QNetworkCookie> _cookies_aus_datei(const QString& ordner) {
  std::vector<QNetworkCookie> cookies;
  cookie_datei_lesen(ordner, [&](Verbindung& con, const QStringList& spalten) {
    if (!spalten.contains(u"name"_s)) return;
    const qint64 jetzt = chromium_jetzt();
    for (const Zeile& zeile : cookiedatei::cookies(con, spalten, COOKIE_ZEILEN_MAX)) {
      const qint64 ablauf = zeile.ganz(u"ablauf"_s).value_or(0);
      if (ablauf != 0 && ablauf <= jetzt) continue;
      QNetworkCookie cookie(zeile.wert(u"name"_s).bytes(), zeile.wert(u"wert"_s).bytes());
      cookie.setDomain(zeile.text(u"host_key"_s));
      cookie.setPath(zeile.text(u"pfad"_s));
      cookie.setSecure(zeile.ganz(u"sicher"_s).value_or(0) != 0);
      cookies.push_back(std::move(cookie));
    }
  });
  return cookies;
}

void daten_sichern(int wartezeit_ms) {
  Zustand& z = zustand();
  const bool eines = std::any_of(z.profile.begin(), z.profile.end(), [](const auto& e) { return !e.second.isNull(); });
  if (!eines) return;
  // Pages already scheduled for deletion go now: only a profile without pages writes its
  // cookies when it ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const auto& eintrag : z.profile)
    if (eintrag.second && eintrag.second->cookieStore()) eintrag.second->cookieStore()->loadAllCookies();
  warten(wartezeit_ms);
}

// ---- mirror queries ---------------------------------------------------------------------

std::map<QString, QString> cookies_fuer(const QString& domain, const QString& name) {
  std::map<QString, QString> aus;
  const QString d = normalisiert(domain);
  if (d.isEmpty()) return aus;
  const auto spiegel = zustand().spiegel.find(name_von(name));
  if (spiegel == zustand().spiegel.end()) return aus;
  for (const auto& [schluessel, cookie] : spiegel->second) {
    const QString wert = QString::fromLatin1(cookie.value());
    if (!wert.isEmpty() && passt(schluessel.first, d)) aus[schluessel.second] = wert;
  }
  return aus;
}

std::map<QString, QString> cookies_fuer_alle(const QString& domain) {
  std::map<QString, QString> aus;
  for (const auto& eintrag : zustand().profile)
    for (auto& [name, wert] : cookies_fuer(domain, eintrag.first)) aus[name] = wert;
  return aus;
}

// ---- profile status and housekeeping ----------------------------------------------------

bool profil_eingerichtet(const QString& name) {
  const QDir ordner(speicherort(name));
  for (const QString& eintrag : {COOKIE_DATEI, u"Local Storage"_s, u"Network"_s})
    if (vorhanden(ordner.filePath(eintrag))) return true;
  return false;
}

bool shop_eingerichtet(const QString& domain, const QString& name, const std::optional<Shopliste>& shops) {
  const QString d = shop_von(domain);
  if (d.isEmpty()) return false;
  const Shopliste liste = shops ? *shops : gespeicherte_shops(name);
  for (const auto& [host, anzahl] : liste) {
    if (host == d || host.endsWith(u'.' + d) || d.endsWith(u'.' + host))
      // One or two cookies come with a mere visit; three or more point to a consent or a login.
      return anzahl >= 3;
  }
  return false;
}

Profilstand profil_stand(const QString& name) {
  static const std::vector<std::pair<QString, QString>> TEILE{
      {COOKIE_DATEI, u"Anmeldungen (Cookies)"_s},
      {u"Local Storage"_s, u"Lokaler Speicher"_s},
      {u"Session Storage"_s, u"Sitzungsspeicher"_s},
      {u"Network"_s, u"Netzwerkdaten"_s},
      {CACHE_ORDNER, u"Zwischenspeicher"_s},
  };
  Profilstand stand;
  stand.ordner = speicherort(name);
  // The folder is read before the store is asked: creating the profile lets the engine
  // lay out its own entries, which are not stored data.
  const QDir ordner(stand.ordner);
  QDateTime neueste;
  for (const auto& [eintrag, label] : TEILE) {
    const QFileInfo info(ordner.filePath(eintrag));
    if (!info.exists()) continue;
    stand.teile << label;
    const QDateTime zeit = info.lastModified();
    if (zeit.isValid() && (!neueste.isValid() || zeit > neueste)) neueste = zeit;
  }
  stand.zuletzt = neueste.isValid() ? neueste.toLocalTime().toString(u"dd.MM.yyyy  HH:mm"_s) : QString();
  stand.eingerichtet = profil_eingerichtet(name);
  stand.groesse = groesse_lesbar(name_von(name));
  stand.shops = gespeicherte_shops(name);
  return stand;
}

QString groesse_text(qint64 bytes) {
  static const char* einheiten[] = {"B", "KB", "MB", "GB"};
  double wert = static_cast<double>(std::max<qint64>(0, bytes));
  int stufe = 0;
  while (wert >= 1024.0 && stufe < 3) {
    wert /= 1024.0;
    ++stufe;
  }
  if (wert >= 1024.0) return zahltext::fest(wert / 1024.0, 1) + u" TB"_s;
  return QString::number(static_cast<qint64>(wert)) + u' ' + QString::fromLatin1(einheiten[stufe]);
}

QString groesse_lesbar(const std::optional<QString>& name) {
  QStringList ordner;
  if (name) {
    speicherort(*name);
    ordner << ordner_von(name_von(*name));
  } else {
    ordner = alle_ordner();
  }
  qint64 summe = 0;
  for (const QString& relativ : ordner)
    if (sicherer_ordner(relativ)) summe += dateigroesse(im_datenordner(relativ));
  return groesse_text(summe);
}

QStringList alle_profile_leeren() {
  QStringList geblieben;
  for (const QString& relativ : alle_ordner()) {
    const QString pfad = im_datenordner(relativ);
    if (!vorhanden(pfad)) continue;
    // A link or anything that leads out of the data folder is never emptied.
    if (!sicherer_ordner(relativ)) {
      geblieben << pfad;
      continue;
    }
    // removeRecursively removes links without following them and goes on past files it
    // cannot remove (the engine holds some open while the program runs).
    if (!QDir(pfad).removeRecursively() && dateien_darin(pfad)) geblieben << pfad;
  }
  return geblieben;
}

Cachebericht cache_leeren() {
  QStringList pfade;
  for (const QString& relativ : alle_ordner()) {
    const QString cache = relativ + u'/' + CACHE_ORDNER;
    if (sicherer_ordner(cache)) pfade << im_datenordner(cache);
  }
  auto summe = [&] {
    qint64 s = 0;
    for (const QString& pfad : pfade) s += dateigroesse(pfad);
    return s;
  };
  Cachebericht bericht;
  bericht.vorher = summe();
  for (const auto& eintrag : zustand().profile)
    if (eintrag.second) eintrag.second->clearHttpCache();
  for (const QString& pfad : pfade) QDir(pfad).removeRecursively();
  bericht.nachher = summe();
  bericht.frei = std::max<qint64>(0, bericht.vorher - bericht.nachher);
  return bericht;
}

const std::vector<std::pair<QString, QString>>& KENNUNGEN() {
  static const std::vector<std::pair<QString, QString>> kennungen{
      {sprache::t(u"Standard des eingebauten Browsers (empfohlen)"_s), QString()},
      {sprache::t(u"Chrome unter Windows"_s),
       u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 "
       u"Safari/537.36"_s},
      {sprache::t(u"Edge unter Windows"_s),
       u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 "
       u"Safari/537.36 Edg/124.0.0.0"_s},
      {sprache::t(u"Firefox unter Windows"_s),
       u"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:126.0) Gecko/20100101 Firefox/126.0"_s},
      {sprache::t(u"Safari unter macOS"_s),
       u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 "
       u"Safari/605.1.15"_s},
  };
  return kennungen;
}

}  // namespace browser

// ---- hidden render views of the runs ----------------------------------------------------------

namespace {
// Shops lay out for a desktop window, and the reading scripts' visibility rules need real
// widths (a page without a view measures every block 0 px wide and applies its narrowest
// media rules).
constexpr int ANSICHT_BREITE = 1280;
constexpr int ANSICHT_HOEHE = 900;
constexpr int ABSTAND = 200;  // px between the render view and the nearest screen
}  // namespace

// The render view must lay out and paint like a window, yet the user must never see it nor
// click into it. WA_DontShowOnScreen alone does not hold: once the engine gives the view its
// render surface, the view's native window is mapped anyway, at 0,0 above the main window.
// So it is also a frameless tool window that takes neither input nor focus, which the
// window manager does not place, and it is shown only outside every screen.
void browser::leseansicht_einrichten(QWidget& ansicht) {
  ansicht.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
  ansicht.setAttribute(Qt::WA_DontShowOnScreen);
  ansicht.setAttribute(Qt::WA_ShowWithoutActivating);
  ansicht.setFocusPolicy(Qt::NoFocus);
  ansicht.resize(ANSICHT_BREITE, ANSICHT_HOEHE);
}

// Screens may have come or gone since the last time: the place is found anew each time.
void browser::leseansicht_zeigen(QWidget& ansicht) {
  QRect belegt;
  for (const QScreen* schirm : QGuiApplication::screens()) belegt = belegt.united(schirm->geometry());
  ansicht.move(belegt.left() - ansicht.width() - ABSTAND, belegt.top() - ansicht.height() - ABSTAND);
  ansicht.show();
}

#pragma once
// The program's one door to the web engine: one persistent engine profile per browser
// profile, pages in a profile, the user agent and image switch for all profiles, an in-memory
// mirror of every profile's cookies, blocking helpers with time caps, what a profile has
// stored, and measuring and clearing the profile folders. GUI thread only.
//
// Profile objects are owned by the application object and live until the program ends.
// Pages must be deleted before their profile: only then does the engine write the cookies.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QNetworkCookie;
class QObject;
class QWebEnginePage;
class QWidget;
class QWebEngineProfile;

namespace browser {

// (host, number of cookies), largest count first.
using Shopliste = std::vector<std::pair<QString, int>>;

}  // namespace browser

// What a browser profile has stored on disk.
struct Profilstand {
  QString ordner;             // full path of the profile's folder
  browser::Shopliste shops;   // from gespeicherte_shops
  QString groesse;            // from groesse_lesbar
  bool eingerichtet = false;  // from profil_eingerichtet
  QString zuletzt;            // newest stored part as "dd.MM.yyyy  HH:mm", or empty
  QStringList teile;          // labels of the stored parts present, in fixed order
};

// Bytes of the profiles' HTTP caches before and after cache_leeren, and what it freed.
struct Cachebericht {
  qint64 vorher = 0;
  qint64 nachher = 0;
  qint64 frei = 0;  // never below 0
};

namespace browser {

inline const QString STANDARD = QStringLiteral("Standard");
inline constexpr int CACHE_MAX_BYTES = 67108864;  // 64 MiB per profile

// The browser-identity presets: label (translated) and user-agent text (sent as it stands).
const std::vector<std::pair<QString, QString>>& KENNUNGEN();

// ---- folders and profiles ----

// Replaces the folder map by {"Standard": "browser"} followed by the given pairs. A folder
// that is not a plain profile folder name ("browser", "browser_" + letters, digits and
// underscores) becomes "browser". Profiles already created keep their folder.
void ordnerzuordnung_setzen(const std::map<QString, QString>& zuordnung);

// Full path of the profile's folder below the data folder, created owner-only when missing.
// An empty name means "Standard"; a name missing from the map uses "browser".
QString speicherort(const QString& name = STANDARD);

// The engine's storage name of a profile: "lumeranthe" for "Standard", otherwise
// "lumeranthe_" + the name encoded byte by byte over its UTF-8 form: "a"-"z", "0"-"9" and
// "-" stay, every other byte (upper-case letters and "_" included) becomes "_" followed by
// two lower-case hex digits. The engine makes a folder of this name, so the result holds no
// path characters, and distinct names never meet, also on file systems that ignore case.
// An encoding longer than 120 characters is replaced by "_h" + the SHA-256 of the name in hex,
// which no byte-wise encoding produces ("_" is always followed by a hex digit there).
QString speichername(const QString& name);

// The profile, created on first use; nullptr when no application object exists.
QWebEngineProfile* profil(const QString& name = STANDARD);

// For a deleted profile: its open engine profile loses its cookies and cache and is never
// handed out again; the next profil(name) makes a fresh one. "Standard" is never dropped.
void profil_verwerfen(const QString& name);

// Creates "Standard" and then every other non-empty name, so their cookies reach the mirror.
void profile_vorwaermen(const QStringList& namen);

// Empty text restores each profile's default: the engine's user agent without its version token.
void user_agent_setzen(const QString& ua);
void bilder_laden_setzen(bool an);
bool bilder_laden_aktiv();

// ---- pages ----

// A new page of the profile, owned by `parent` when given. With `bilder` set, the page's own
// image switch is set to it; otherwise the profile's applies. nullptr without a profile.
QWebEnginePage* neue_seite(QObject* parent = nullptr, const QString& name = STANDARD,
                           std::optional<bool> bilder = std::nullopt);
// A page for windows in which the user clicks: images always on.
QWebEnginePage* bedienseite(QObject* parent = nullptr, const QString& name = STANDARD);
// Takes effect at the page's next navigation; a null page is ignored.
void seitenbilder_setzen(QWebEnginePage* seite, bool an);

// ---- hidden render views of the runs ----

// Readies a view that renders a run's page like a desktop window (1280 × 900) without the user
// ever seeing it or clicking into it.
void leseansicht_einrichten(QWidget& ansicht);
// Shows such a view outside every screen, where it paints without being seen.
void leseansicht_zeigen(QWidget& ansicht);

// ---- blocking helpers (nested event loop with a time cap) ----

using Protokoll = std::function<void(const QString&)>;

// The server-rendered HTML of an absolute http(s) address, loaded in the profile with
// scripts off by default and images off; "" on failure or after max(1000, timeout_ms) ms.
QString html_via_profil(const QString& url, const QString& name = STANDARD, int timeout_ms = 15000,
                        bool javascript = false, const Protokoll& protokoll = {});

// Per non-empty profile name: cookie name → value of the domain. Profiles whose mirror holds
// nothing of the domain load a warm-up address first (default https://www.<domain>/robots.txt).
std::map<QString, std::map<QString, QString>> cookies_laden_mehrere(const QString& domain, const QStringList& namen,
                                                                   const QString& ping_url = {},
                                                                   int timeout_ms = 7000);

// Deletes the shop's cookies from one profile, keeping its other logins; returns how many.
int shop_cookies_loeschen(const QString& domain, const QString& name = STANDARD, int wartezeit_ms = 800);

// Which shops have cookies in the profile: (shop identity, count), hosts and counts only.
// A shop is the host cut as the store cuts shop addresses (db::domain_von), an IP address
// stays whole. Counts what the store reports within the wait together with the mirror; the
// cookie file is read only when both hold nothing.
Shopliste gespeicherte_shops(const QString& name = STANDARD, int wartezeit_ms = 800);

// The exit flush: gives the engine `wartezeit_ms` to write cookies and local storage. Returns
// at once when no profile was created.
void daten_sichern(int wartezeit_ms = 1200);

// A profile's cookie file is read only from a table "cookies" of stored rows, and from at most
// this many of them: the engine keeps far fewer cookies per profile.
inline constexpr int COOKIE_ZEILEN_MAX = 10000;

// The shops in the cookie file of a profile folder, read from a private copy; empty when the
// folder holds no cookie file or it cannot be read.
Shopliste _shops_aus_datei(const QString& ordner);
// The unexpired cookies in the cookie file of a profile folder, from which a profile's mirror
// starts; empty as above.
std::vector<QNetworkCookie> _cookies_aus_datei(const QString& ordner);

// ---- mirror queries (no waiting) ----
// The mirror holds per profile every cookie the store reported as added and not yet as
// removed. The engine reports only changes, never the cookies it loads from disk, so a
// profile's mirror starts from its stored cookie file, read when the profile is created.

// Cookie name → non-empty value of the domain (and its subdomains) in one profile's mirror.
std::map<QString, QString> cookies_fuer(const QString& domain, const QString& name = STANDARD);
// The same over all profiles in creation order; a later profile wins a shared name.
std::map<QString, QString> cookies_fuer_alle(const QString& domain);

// ---- profile status and housekeeping ----

bool profil_eingerichtet(const QString& name = STANDARD);
// True when the shop has at least three cookies in the profile.
bool shop_eingerichtet(const QString& domain, const QString& name = STANDARD,
                       const std::optional<Shopliste>& shops = std::nullopt);
Profilstand profil_stand(const QString& name = STANDARD);
// Disk use of one profile's folder, or of all mapped folders without a name: "0 B", "1 KB".
QString groesse_lesbar(const std::optional<QString>& name = std::nullopt);
// The text of groesse_lesbar for a byte count.
QString groesse_text(qint64 bytes);
// Deletes every profile folder; returns the paths that could not be emptied or were refused
// (a link, or a folder that does not lie inside the data folder).
QStringList alle_profile_leeren();
// Clears the HTTP caches; cookies and logins stay.
Cachebericht cache_leeren();

}  // namespace browser

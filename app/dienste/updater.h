#pragma once
// The program's own update: version numbers, the signed update manifest, the installer's
// download checked by size and SHA-256, the copy of the store before an update and the
// hand-over to the installer. The manifest check and the download are pure or network-only
// and run on any thread; the store copy and the installer start belong to the GUI thread.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class Datenbank;

namespace updater {

using Json = nlohmann::ordered_json;

inline constexpr int ZEITLIMIT_S = 15;                      // manifest: connect and each read
inline constexpr int DOWNLOAD_ZEITLIMIT_S = 60;             // installer: connect and each read
inline constexpr qint64 MAX_MANIFEST_BYTES = 131072;
inline constexpr qint64 MAX_INSTALLER_BYTES = 629145600;    // 600 MiB
inline constexpr qint64 BLOCK_BYTES = 1048576;              // hashing a file again

// Three or four groups of ASCII digits separated by single points, nothing else.
const QRegularExpression& VERSION_RE();
// The installer's file name: a letter or digit, up to 159 of [A-Za-z0-9._-], then ".exe".
const QRegularExpression& DATEI_RE();

// The groups, leading zeros dropped ("1.02.3" gives 1, 2, 3); a text that is not a version
// throws Meldungsfehler. Groups stay digit texts, so no group is too large to compare.
QStringList _versionsteile(const QString& version);

// True when `version` is strictly newer than `aktuell` (the running VERSION by default);
// missing groups count as 0, so 0.9.1.0 equals 0.9.1.
bool ist_neuer(const QString& version, const QString& aktuell = {});

QString UPDATE_MANIFEST_URL();

// The full check of a manifest, signature last; a copy, or Meldungsfehler with the reason.
Json manifest_pruefen(const Json& daten);

// Fetches and checks the manifest (blocking); Meldungsfehler on every failure, a 404 included.
Json manifest_laden(std::shared_ptr<const std::atomic<bool>> abbruch = {});

// The installer folder: "update" in the local data folder, private to the user, made when
// missing. Not the shared temporary folder, where another user could plant the folder or a
// link before us. Throws Meldungsfehler when it cannot be made private.
QString installer_ordner();
// The installer's path in `ordner` (the installer folder when empty) under the manifest's name.
QString _installer_pfad(const Json& manifest, const QString& ordner = {});

// True when `pfad` is a regular file (not a link) of exactly `groesse` bytes whose SHA-256
// is the manifest's.
bool installer_pruefen(const QString& pfad, const Json& manifest);

// Bytes read so far and bytes announced.
using Fortschritt = std::function<void(qint64 gelesen, qint64 angekuendigt)>;

// Downloads the installer into `ordner` (made private when empty: the installer folder),
// streaming into a new "<datei>.part" that is checked by size and SHA-256 and then renamed to
// the installer's name. Returns the installer's path; Meldungsfehler on every failure, after
// which no partial file remains.
QString herunterladen(const Json& manifest, const Fortschritt& fortschritt = {}, const QString& ordner = {},
                      std::shared_ptr<const std::atomic<bool>> abbruch = {});

// "sicherungen/lumeranthe-vor-update.db" in the data folder, whether it exists or not.
QString datenbank_sicherung_pfad();
// Copies the open store there with the online backup, through a ".tmp" file; the path.
QString datenbank_sichern(Datenbank& db);

// What the installer is started with: the absolute path in the system's separators and the
// switches of a silent update. Empty `programm` for a path that is not absolute.
struct Aufruf {
  QString programm;
  QStringList argumente;
};
Aufruf installer_aufruf(const QString& pfad);

// Checks the manifest and the file again and starts the installer without waiting;
// Meldungsfehler when it cannot be started (off Windows always).
void installer_starten(const QString& pfad, const Json& manifest);

}  // namespace updater

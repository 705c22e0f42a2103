/*
 * Brings a new program version from the vendor server to a started installer. manifest_laden
 * fetches the signed manifest, ist_neuer compares its version, herunterladen stores the installer
 * after checking size and SHA-256, and installer_starten checks the file once more and runs it.
 * manifest_pruefen is repeated at download and at start, because the manifest passes through the
 * caller in between. Backing up the database with datenbank_sichern is a separate step that the
 * caller must take before the start. Refusals are thrown as Meldungsfehler with a translated text.
 */
#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <limits>

#include "db.h"
#include "fehler.h"
#include "netz.h"
#include "plattform.h"
#include "programm.h"
#include "sicherungen.h"
#include "signiert.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace updater {

namespace {

// Digit texts without leading zeros compare by length first, then by their characters.
int vergleichen(const QString& a, const QString& b) {
  // With leading zeros gone, the longer number is the larger one: "10" beats "9", although it
  // sorts before it as text. No conversion to an integer takes place, so long parts cannot
  // overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

[[noreturn]] void ablehnen(const QString& meldung) { throw Meldungsfehler(meldung); }

// Lower case only, because the checksum is later compared as text with the output of toHex(),
// which is lower case.
bool ist_hex64(const QString& text) {
  if (text.size() != 64) return false;
  for (QChar z : text)
    if (!((z >= u'0' && z <= u'9') || (z >= u'a' && z <= u'f'))) return false;
  return true;
}

QString sha256_hex(QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

void entfernen(const QString& pfad) {
  std::error_code fehler;
  // The error is dropped on purpose of the signature: a missing file is no error, and callers get
  // no report when removal fails.
  std::filesystem::remove(QFileInfo(pfad).filesystemFilePath(), fehler);  // a link goes, not its target
}

// Only for checked manifests, where the value is known to be an integer from 1 to
// MAX_INSTALLER_BYTES.
qint64 groesse(const Json& manifest) { return manifest["groesse"].get<qint64>(); }

}  // namespace

const QRegularExpression& VERSION_RE() {
  // \A and \z: "$" would also match before a final line break.
  static const QRegularExpression muster(u"\\A[0-9]+(?:\\.[0-9]+){2,3}\\z"_s);
  return muster;
}

const QRegularExpression& DATEI_RE() {
  // The first character is a letter or digit and no separator is allowed, so the name cannot lead
  // out of the folder it is joined to. The longest name has 1 + 159 + 4 = 164 characters.
  static const QRegularExpression muster(u"\\A[A-Za-z0-9][A-Za-z0-9._-]{0,159}\\.exe\\z"_s);
  return muster;
}

QStringList _versionsteile(const QString& version) {
  if (!VERSION_RE().match(version).hasMatch())
    throw Meldungsfehler(t(u"Ungültige Versionsnummer in der Update-Information."_s));
  QStringList teile = version.split(u'.');
  for (QString& teil : teile) {
    // Counts the leading zeros but stops before the last character, so "007" becomes "7" and "000"
    // becomes "0", not an empty text.
    qsizetype null = 0;
    while (null + 1 < teil.size() && teil.at(null) == u'0') ++null;
    teil.remove(0, null);
  }
  return teile;
}

bool ist_neuer(const QString& version, const QString& aktuell) {
  QStringList neu = _versionsteile(version);
  // An empty `aktuell` means the running program. A malformed version on either side throws
  // instead of counting as older.
  QStringList alt = _versionsteile(aktuell.isEmpty() ? QString::fromUtf8(programm::VERSION) : aktuell);
  while (neu.size() < alt.size()) neu.append(u"0"_s);
  while (alt.size() < neu.size()) alt.append(u"0"_s);
  for (qsizetype i = 0; i < neu.size(); ++i)
    if (const int v = vergleichen(neu.at(i), alt.at(i)); v != 0) return v > 0;
  return false;
}

QString UPDATE_MANIFEST_URL() { return signiert::adresse(u"/v1/update/manifest"_s); }

Json manifest_pruefen(const Json& daten) {
  if (!daten.is_object()) ablehnen(t(u"Der Updateserver hat keine gültige Information geliefert."_s));
  // Must precede the lookups below: operator[] on a const JSON object requires the key to exist.
  if (!signiert::schluessel_genau(daten, {"schema", "produkt", "kanal", "version", "datei", "url", "groesse",
                                          "sha256", "hinweise", "datum", "signatur"}))
    ablehnen(t(u"Die Update-Information hat ein unbekanntes Format."_s));
  if (!signiert::ist_ganzzahl(daten["schema"]) || daten["schema"].get<long long>() != 1 ||
      !daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    ablehnen(t(u"Die Update-Information gehört nicht zu Lumeranthe."_s));
  if (!daten["kanal"].is_string() || signiert::text(daten["kanal"]) != u"stabil"_s)
    ablehnen(t(u"Der Update-Kanal wird nicht unterstützt."_s));
  if (!daten["version"].is_string() || !VERSION_RE().match(signiert::text(daten["version"])).hasMatch())
    ablehnen(t(u"Ungültige Versionsnummer in der Update-Information."_s));
  // Can be read before the type check, since signiert::text gives "" for anything but a string.
  const QString datei = signiert::text(daten["datei"]);
  if (!daten["datei"].is_string() || !DATEI_RE().match(datei).hasMatch())
    ablehnen(t(u"Der Dateiname des Updates ist ungültig."_s));
  // The address is not free: it must be the fixed path followed by the name just checked, so
  // "a.exe" allows only "/v1/update/datei/a.exe". The host is added later by signiert::adresse.
  if (!daten["url"].is_string() || signiert::text(daten["url"]) != u"/v1/update/datei/"_s + datei)
    ablehnen(t(u"Die Download-Adresse des Updates ist ungültig."_s));
  // Both integer forms are accepted, because a value set from a signed C++ integer is stored as
  // signed. The unsigned form is compared as unsigned, as a huge number could turn negative in a
  // signed type.
  const Json& bytes = daten["groesse"];
  // nlohmann reads non-negative integers as unsigned; a boolean is no integer to it.
  const bool groesse_gut =
      (bytes.is_number_unsigned() && bytes.get<std::uint64_t>() >= 1 &&
       bytes.get<std::uint64_t>() <= static_cast<std::uint64_t>(MAX_INSTALLER_BYTES)) ||
      (bytes.is_number_integer() && !bytes.is_number_unsigned() && bytes.get<std::int64_t>() >= 1 &&
       bytes.get<std::int64_t>() <= MAX_INSTALLER_BYTES);
  if (!groesse_gut) ablehnen(t(u"Die Größe des Updates ist ungültig."_s));
  if (!daten["sha256"].is_string() || !ist_hex64(signiert::text(daten["sha256"])))
    ablehnen(t(u"Die Prüfsumme des Updates ist ungültig."_s));
  if (!signiert::ist_text(daten["hinweise"], 50000)) ablehnen(t(u"Die Update-Hinweise sind ungültig."_s));
  if (!daten["datum"].is_string() || texte::laenge(signiert::text(daten["datum"])) != 10)
    ablehnen(t(u"Das Veröffentlichungsdatum ist ungültig."_s));
  if (!signiert::ist_text(daten["signatur"], 200)) ablehnen(t(u"Die Update-Signatur fehlt."_s));
  // Comes after the check that "signatur" is a text, which this call requires. The signature
  // covers all other fields, so a change to any of them after signing is refused here.
  switch (signiert::pruefen(daten, signiert::Schluessel::update)) {
    case signiert::Pruefung::gueltig:
      break;
    case signiert::Pruefung::nicht_verfuegbar:
      ablehnen(t(u"Die Sicherheitskomponente für Updates fehlt. Bitte Lumeranthe mit dem vorhandenen "
                 "Installer aktualisieren."_s));
    case signiert::Pruefung::ungueltig:
      ablehnen(t(u"Die Update-Signatur ist ungültig. Die Datei wird aus Sicherheitsgründen nicht verwendet."_s));
  }
  return daten;
}

Json manifest_laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/update/manifest"_s;
  abruf.zeit_ms = ZEITLIMIT_S * 1000;
  abruf.hoechstgroesse = MAX_MANIFEST_BYTES;
  abruf.abbruch = std::move(abbruch);
  const QString kaputt = t(u"Der Updateserver hat keine gültige Information geliefert."_s);
  const auto dokument =
      signiert::laden(abruf, {t(u"Der Updateserver antwortet mit Fehler "_s),
                              t(u"Der Updateserver ist momentan nicht erreichbar. Lumeranthe funktioniert "
                                "unverändert weiter."_s),
                              t(u"Die Update-Information ist unerwartet groß."_s), kaputt, kaputt});
  // Only an HTTP 404 leads here; other failures have already thrown inside `laden` with one of the
  // texts above.
  if (!dokument) ablehnen(t(u"Derzeit ist noch kein Update veröffentlicht."_s));
  return manifest_pruefen(dokument->inhalt);
}

QString installer_ordner() {
  const QString ordner = QDir(db::lokal_dir()).filePath(u"update"_s);
  const plattform::Ergebnis privat = plattform::privater_ordner(texte::nach_utf8(ordner));
  if (!privat.ok)
    ablehnen(t(u"Der Ordner für das Update lässt sich nicht sicher anlegen: "_s) + texte::aus_utf8(privat.meldung));
  return ordner;
}

QString _installer_pfad(const Json& manifest, const QString& ordner) {
  // An empty `ordner` selects the default folder, which is then created or checked and may throw.
  // The file name is joined as it stands, so the manifest must have been checked before.
  return QDir(ordner.isEmpty() ? installer_ordner() : ordner).filePath(signiert::text(manifest["datei"]));
}

bool installer_pruefen(const QString& pfad, const Json& manifest) {
  std::error_code fehler;
  // symlink_status does not follow links, so a link is refused even if its target is the right
  // file.
  const auto stand = std::filesystem::symlink_status(QFileInfo(pfad).filesystemFilePath(), fehler);
  if (fehler || !std::filesystem::is_regular_file(stand)) return false;
  QFile datei(pfad);
  // The size is compared first, which spares hashing a file that cannot match.
  if (!datei.open(QIODevice::ReadOnly) || datei.size() != groesse(manifest)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 gelesen = 0;
  while (!datei.atEnd()) {
    const QByteArray block = datei.read(BLOCK_BYTES);
    // An empty block before the end means a read error; without this exit the loop might never
    // finish.
    if (block.isEmpty()) return false;
    gelesen += block.size();
    hash.addData(block);
  }
  // The bytes read are counted as well, because the file can change between the size query and the
  // end of reading.
  return gelesen == groesse(manifest) && sha256_hex(hash) == signiert::text(manifest["sha256"]);
}

QString herunterladen(const Json& manifest, const Fortschritt& fortschritt, const QString& ordner,
                      std::shared_ptr<const std::atomic<bool>> abbruch) {
  // Everything below uses this checked copy. The size and checksum that decide about the download
  // therefore come from a manifest whose signature has just been verified.
  const Json geprueft = manifest_pruefen(manifest);
  const qint64 angekuendigt = groesse(geprueft);
  const QString ziel = _installer_pfad(geprueft, ordner);
  // The partial file lies beside the target, so the final step is a rename within one folder. The
  // final name is not touched until size and checksum have matched.
  const QString teil = ziel + u".part"_s;
  const QString unvollstaendig = t(u"Das Update konnte nicht vollständig heruntergeladen werden."_s);

  // An old partial file (or whatever lies under its name) goes first; the new one is created
  // exclusively, so nothing planted under the name is ever written through.
  entfernen(teil);
  auto datei = plattform::NeueDatei::anlegen(texte::nach_utf8(teil));
  if (!datei) ablehnen(unvollstaendig);

  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 gelesen = 0;
  bool zu_gross = false;
  bool schreibfehler = false;
  netz::Anfrage anfrage;
  anfrage.url = signiert::adresse(signiert::text(geprueft["url"]));
  anfrage.kopfzeilen = {
      {u"User-Agent"_s, QString::fromUtf8(programm::PROGRAMM) + u'/' + QString::fromUtf8(programm::VERSION)},
      {u"Accept"_s, u"application/octet-stream"_s},
      {u"Accept-Encoding"_s, u"identity"_s}};
  // Size and checksum describe the file itself, so the bytes must be counted and hashed as sent.
  // This goes with the "identity" header above.
  anfrage.entpacken = false;
  anfrage.nur_https = true;
  anfrage.verbindung_ms = DOWNLOAD_ZEITLIMIT_S * 1000;
  anfrage.lesen_ms = DOWNLOAD_ZEITLIMIT_S * 1000;
  // The time-out is per read; a slow line may take long for 600 MiB, but not forever.
  anfrage.gesamt_ms = 12 * 3600 * 1000;
  // An announced length above the size is refused before the body is read.
  anfrage.hoechstgroesse = angekuendigt;
  // A plain pointer is passed on; the `abbruch` parameter keeps the flag alive for the length of
  // the call.
  anfrage.abbruch = abbruch.get();
  anfrage.empfaenger = [&](const char* daten, qsizetype laenge) {
    // Checked before anything is hashed or written: with 100 bytes announced and 90 received, a
    // block of 11 is refused whole. The flags record why the receiver returned false, for the
    // messages after the fetch.
    if (gelesen + laenge > angekuendigt || gelesen + laenge > MAX_INSTALLER_BYTES) {
      zu_gross = true;
      return false;
    }
    gelesen += laenge;
    hash.addData(QByteArrayView(daten, laenge));
    if (!datei->schreiben(daten, static_cast<std::size_t>(laenge))) {
      schreibfehler = true;
      return false;
    }
    if (fortschritt) fortschritt(gelesen, angekuendigt);
    return true;
  };

  try {
    const netz::Antwort antwort = netz::holen(anfrage);
    // Tested before `antwort.ok`, so that an oversized file gets its own message and not the
    // general one about an incomplete download.
    if (zu_gross || antwort.art == netz::Fehler::zu_gross)
      ablehnen(t(u"Die Update-Datei ist größer als angekündigt."_s));
    if (!antwort.ok || schreibfehler) ablehnen(unvollstaendig);
    // Closed before the rename, since Windows can refuse to rename an open file. A failure on
    // closing counts as an incomplete download.
    if (!datei->schliessen()) ablehnen(unvollstaendig);
    if (gelesen != angekuendigt || sha256_hex(hash) != signiert::text(geprueft["sha256"]))
      ablehnen(t(u"Prüfsumme oder Größe des Updates stimmt nicht. Die Datei wurde verworfen."_s));
    std::error_code fehler;
    // An existing file under the final name is replaced.
    std::filesystem::rename(QFileInfo(teil).filesystemFilePath(), QFileInfo(ziel).filesystemFilePath(), fehler);
    if (fehler) ablehnen(unvollstaendig);
  } catch (...) {
    // The handle goes before the file, because Windows may not delete a file that is still open.
    // This path serves each refusal above as well as exceptions thrown by the fetch, and passes
    // them on unchanged.
    datei.reset();
    entfernen(teil);
    throw;
  }
  return ziel;
}

QString datenbank_sicherung_pfad() {
  return QDir(db::data_dir()).filePath(u"sicherungen/lumeranthe-vor-update.db"_s);
}

QString datenbank_sichern(Datenbank& db) { return sicherungen::_sqlite_sichern(db, datenbank_sicherung_pfad()); }

Aufruf installer_aufruf(const QString& pfad) {
  Aufruf aufruf;
  // A relative path would depend on the working directory, so it gives the untouched default
  // Aufruf, as an empty path does.
  if (pfad.isEmpty() || !QDir::isAbsolutePath(pfad)) return aufruf;
  aufruf.programm = QDir::toNativeSeparators(QDir::cleanPath(pfad));
  // A silent update that shows only its progress, asks nothing, closes the running program,
  // starts it again afterwards and cannot be cancelled.
  aufruf.argumente = {u"/SILENT"_s, u"/SP-"_s, u"/CLOSEAPPLICATIONS"_s, u"/RESTARTAPPLICATIONS"_s, u"/NOCANCEL"_s};
  return aufruf;
}

void installer_starten(const QString& pfad, const Json& manifest) {
  const Json geprueft = manifest_pruefen(manifest);
  if (!plattform::ist_windows()) ablehnen(t(u"Die automatische Installation wird nur unter Windows unterstützt."_s));
  // The file may have lain on disk for some time since the download, so it is hashed again right
  // before the start.
  if (!installer_pruefen(pfad, geprueft))
    ablehnen(t(u"Die heruntergeladene Update-Datei ist nicht mehr unverändert vorhanden."_s));
  // Made absolute first, because installer_aufruf does not fill in a call for a relative path.
  const Aufruf aufruf = installer_aufruf(QFileInfo(pfad).absoluteFilePath());
  std::vector<std::string> argumente;
  for (const QString& argument : aufruf.argumente) argumente.push_back(texte::nach_utf8(argument));
  const plattform::Ergebnis ergebnis = plattform::installer_starten(texte::nach_utf8(aufruf.programm), argumente);
  if (!ergebnis.ok) ablehnen(t(u"Der Installer ließ sich nicht starten: "_s) + texte::aus_utf8(ergebnis.meldung));
}

}  // namespace updater

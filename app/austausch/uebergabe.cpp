// The full handover package: building, the check, staging and the outcome's message. Applying a
// staging at start is in uebergabe_anwenden.cpp.

#include "uebergabe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "dateischreiber.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "speicher.h"
#include "sprache.h"
#include "texte.h"
#include "uebergabe_gemeinsam.h"
#include "verbindung.h"
#include "zeit.h"
#include "ziparchiv.h"

using namespace Qt::StringLiterals;
using sprache::t;
using namespace uebergabe::gemeinsam;

namespace uebergabe {

namespace {

// Web-engine caches: rebuilt by the engine, never worth carrying.
const QSet<QString> UEBERSPRINGEN{u"Code Cache"_s, u"cache"_s,       u"GPUCache"_s,
                                  u"DawnCache"_s,  u"ShaderCache"_s, u"GrShaderCache"_s};
// Limit handed to the reader for the manifest, which pruefen() takes into memory as one byte array
// before parsing it.
constexpr qint64 MANIFEST_MAX = 1024 * 1024;
constexpr qint64 MIB = 1024 * 1024;
// A store compacted by the builder packs to a tenth or so; a hundredfold is no store but a
// bomb. Below a few pages the ratio says nothing (empty pages pack to almost nothing).
constexpr qint64 DB_VERHAELTNIS_MAX = 100;
constexpr qint64 DB_VERHAELTNIS_AB = MIB;
// What staging leaves free at least: the store and the running program still have to write.
constexpr qint64 RESERVE_MIN = 256 * MIB;
constexpr qint64 RESERVE_ANTEIL = 10;  // and a tenth of what is unpacked
// A probe copy younger than this may belong to a check still running in another process, so
// reste_entfernen() leaves it alone.
constexpr qint64 RESTE_ALTER_S = 3600;

// The outcome waiting to be shown: merken() fills it, letzte_uebernahme_holen() hands it out once
// and empties it.
std::optional<Uebernahmeinfo> letzte;
std::function<bool(bool, const QString&)> stoerung;
std::function<void(const QString&)> beobachter;
// While set, this replaces the measured free space in freier_platz(); a negative value then counts
// as unknown, just as a failed measurement does.
std::optional<qint64> freier_platz_vorgabe;
bool neustart = false;

QString kein_paket() { return t(u"Die Datei ist kein Lumeranthe-Übergabe-Paket."_s); }
QString unzulaessig() { return t(u"Das Paket enthält unzulässige Einträge und wird nicht eingelesen."_s); }
QString unvollstaendig() { return t(u"Die enthaltene Datenbank ist unvollständig."_s); }
QString beschaedigt() { return t(u"Die enthaltene Datenbank ist beschädigt."_s); }

// A libzip complaint as the message for the user.
Meldungsfehler lesefehler(const ziparchiv::Fehler& fehler) {
  // The first four kinds get a fixed message. Kind `datei` leaves the switch, because there the
  // reader's own text says what went wrong and is put into the general message.
  switch (fehler.art()) {
    case ziparchiv::Fehler::Art::kein_zip: return Meldungsfehler(kein_paket());
    case ziparchiv::Fehler::Art::beschaedigt:
      return Meldungsfehler(t(u"Das Paket ist beschädigt und lässt sich nicht vollständig lesen."_s));
    case ziparchiv::Fehler::Art::zu_gross:
      return Meldungsfehler(t(u"Das Paket ist entpackt zu groß und wird nicht eingelesen."_s));
    case ziparchiv::Fehler::Art::voll: return Meldungsfehler(t(dateischreiber::voll_text()));
    case ziparchiv::Fehler::Art::datei: break;
  }
  return Meldungsfehler(t(u"Die Datei lässt sich nicht lesen: {fehler}"_s).replace(u"{fehler}"_s, fehler.text()));
}

// The profile folders this installation would pack: "browser" and every stored profile's
// folder that exists as a real folder (no link) in the data folder; sorted, each once.
QStringList profilordner(Datenbank& db) {
  // The standard folder needs no stored profile. If reading the profiles fails halfway, the names
  // gathered so far are dropped too and only this one remains.
  QStringList namen{STANDARD_ORDNER};
  try {
    for (const Zeile& profil : db.profile()) {
      const QString ordner = texte::trimmen(profil.text(u"ordner"_s));
      if (!ordner.isEmpty()) namen << ordner;
    }
  } catch (const std::exception&) {
    namen = QStringList{STANDARD_ORDNER};
  }
  const QDir daten(db::data_dir());
  QStringList ergebnis;
  for (const QString& name : namen) {
    const QFileInfo info(daten.filePath(name));
    // A name counts only when sicherer_profilordner() returns it unchanged. manifest_profile()
    // applies the same test on the receiving side, so the two must stay alike, or a package built
    // here would be refused there.
    if (Datenbank::sicherer_profilordner(name) == name && info.isDir() && !info.isSymLink() &&
        !ergebnis.contains(name))
      ergebnis << name;
  }
  std::sort(ergebnis.begin(), ergebnis.end());
  return ergebnis;
}

struct Fund {
  QString name;  // archive name, forward slashes
  QString pfad;  // on disk
  qint64 groesse = 0;
};

// Every readable file below `ordner`, by name at each level; cache folders are not entered and
// links not followed (they could lead anywhere outside the folder).
void sammeln(const QString& ordner, const QString& praefix, std::vector<Fund>& funde) {
  // Hidden and system entries have to be asked for, as QDir leaves them out otherwise. Sorting by
  // name gives the archive a fixed order within each folder.
  const QFileInfoList eintraege = QDir(ordner).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& info : eintraege) {
    if (info.isSymLink()) continue;
    if (info.isDir()) {
      if (!UEBERSPRINGEN.contains(info.fileName()))
        sammeln(info.filePath(), praefix + info.fileName() + u'/', funde);
    } else if (info.isFile()) {
      // Opening is the test of readability: a file that is locked or forbidden is left out of the
      // package instead of failing the whole build.
      QFile probe(info.filePath());
      if (!probe.open(QIODevice::ReadOnly)) continue;
      funde.push_back({praefix + info.fileName(), info.filePath(), info.size()});
    }
  }
}

// Archive names put the profile below PROFILE: a file `a/b` in the folder `browser` becomes
// PROFILE/browser/a/b. `hat_belege` is an output and tells that the folder exists, not that it
// holds files; an empty one adds no entry to the list.
std::vector<Fund> inhalt(const QStringList& profile, bool& hat_belege) {
  const QDir daten(db::data_dir());
  std::vector<Fund> funde;
  for (const QString& profil : profile) sammeln(daten.filePath(profil), PROFILE + u'/' + profil + u'/', funde);
  const QFileInfo belege(daten.filePath(BELEGE));
  hat_belege = belege.isDir() && !belege.isSymLink();
  if (hat_belege) sammeln(belege.filePath(), BELEGE + u'/', funde);
  return funde;
}

// ---- the check ----------------------------------------------------------------------------

// The manifest's profile list; nothing when it is not a list of permitted folder names.
std::optional<QStringList> manifest_profile(const Json& manifest) {
  QStringList namen;
  // A missing list counts as an empty one, not as an error. eintraege_pruefen() then refuses every
  // entry below the profile folder.
  if (!manifest.contains("profile")) return namen;
  const Json& liste = manifest["profile"];
  if (!liste.is_array()) return std::nullopt;
  for (const Json& eintrag : liste) {
    if (!eintrag.is_string()) return std::nullopt;
    const QString name = texte::aus_utf8(eintrag.get<std::string>());
    if (Datenbank::sicherer_profilordner(name) != name) return std::nullopt;
    namen << name;
  }
  return namen;
}

// Every entry a plain relative name, no two the same when case is ignored (a file system that
// ignores case would let the second overwrite the first after the check), regular files and
// folders only, and profile files only inside folders the manifest lists.
void eintraege_pruefen(const ziparchiv::Leser& archiv, const QStringList& profile) {
  QSet<QString> gesehen;
  for (const ziparchiv::Leser::Eintrag& eintrag : archiv.eintraege()) {
    const std::optional<QStringList> teile = ziparchiv::name_zerlegen(eintrag.name);
    if (!teile || !eintrag.regulaer) throw Meldungsfehler(unzulaessig());
    const QString schluessel = teile->join(u'/').toLower();
    // The key is the lower-cased path, so `browser/Daten` and `Browser/daten` collide. Folder
    // entries may repeat, since staging creates them with mkpath(), which succeeds on a folder
    // that is already there.
    if (!eintrag.ordner && gesehen.contains(schluessel)) throw Meldungsfehler(unzulaessig());
    gesehen.insert(schluessel);
    // The root is compared without case, so another spelling of it falls under the profile rule as
    // well. The folder name below it must match the manifest's list exactly.
    if (teile->first().compare(PROFILE, Qt::CaseInsensitive) != 0) continue;
    // The bare root passes only as a folder entry; a file of that name falls through to the next
    // condition and is refused for having fewer than two parts.
    if (teile->size() == 1 && eintrag.ordner) continue;
    // A profile file lies inside a listed folder; the folder itself may stand as a directory entry.
    if (teile->size() < 2 || !profile.contains(teile->at(1)) || (teile->size() == 2 && !eintrag.ordner))
      throw Meldungsfehler(unzulaessig());
  }
}

// Bytes available to this user on the volume of `ordner`, or -1 when the volume can't be
// determined; groessen_pruefen() then leaves out the space test.
qint64 freier_platz(const QString& ordner) {
  if (freier_platz_vorgabe) return *freier_platz_vorgabe;
  const QStorageInfo platz(ordner);
  return platz.isValid() ? platz.bytesAvailable() : -1;
}

// Before anything is unpacked: what the archive states it unpacks to must fit the data folder
// with room to spare, and the database must not pack absurdly well. The reader holds every
// entry to its stated size, so a lying directory fails while reading.
void groessen_pruefen(const ziparchiv::Leser& archiv, qint64 db_index) {
  qint64 summe = 0;
  for (const ziparchiv::Leser::Eintrag& eintrag : archiv.eintraege()) {
    if (eintrag.ordner) continue;
    // The sum sticks at the largest qint64 instead of overflowing, which would be undefined for a
    // signed type. The stated sizes come from the archive, so the comparison is made before the
    // addition.
    summe = eintrag.groesse > std::numeric_limits<qint64>::max() - summe ? std::numeric_limits<qint64>::max()
                                                                          : summe + eintrag.groesse;
    // Whole-number division: 5 MiB packed into 51200 bytes gives 102 and is refused, packed into
    // 52000 bytes it gives 100 and passes. The lower bound of 1 for the packed size keeps a stated
    // zero from dividing by zero.
    if (eintrag.index == db_index && eintrag.groesse > DB_VERHAELTNIS_AB &&
        eintrag.groesse / std::max<qint64>(eintrag.gepackt, 1) > DB_VERHAELTNIS_MAX)
      throw Meldungsfehler(t(u"Das Paket ist verdächtig stark gepackt: Seine Datenbank wäre entpackt mehr als "
                             u"hundertmal so groß wie im Paket. Es wird nicht eingelesen."_s));
  }
  const QString ordner = db::data_dir();
  const qint64 frei = freier_platz(ordner);
  // For 1 GiB unpacked a tenth is about 102 MiB, so the fixed 256 MiB apply and 1280 MiB must be
  // free. From 2560 MiB unpacked the tenth takes over.
  const qint64 reserve = std::max(RESERVE_MIN, summe / RESERVE_ANTEIL);
  // The reserve is compared with what remains, not added to the sum, because a sum already at the
  // limit would overflow. Exactly the reserve left over is enough; a negative value means unknown
  // and skips the test.
  if (frei >= 0 && (summe > frei || frei - summe < reserve))
    throw Meldungsfehler(t(u"Das Paket ist entpackt {groesse} groß. Auf dem Datenträger des Datenordners sind nur "
                           u"{frei} frei – zu wenig, um es sicher einzuspielen. Bitte schaffen Sie Platz und "
                           u"versuchen Sie es erneut."_s)
                             .replace(u"{groesse}"_s, speicher::lesbar(summe))
                             .replace(u"{frei}"_s, speicher::lesbar(frei)));
}

// The schema the program needs, nothing it does not make, an intact file; then the opening
// the next start would run, on the copy.
std::optional<QString> datenbank_befund(const QString& probe) {
  {
    // The inner block ends this read-only connection before the same file is opened again below as
    // a full Datenbank.
    Verbindung verbindung;
    verbindung.oeffnen_nur_lesen(probe);
    const db::Schemabefund befund = db::schema_pruefen(verbindung);
    if (!befund.fehlende_tabellen.isEmpty()) return unvollstaendig();
    if (befund.trigger_oder_sichten)
      return t(u"Die enthaltene Datenbank enthält Trigger oder Sichten, die Lumeranthe nicht anlegt. Das Paket wird "
               u"nicht eingelesen."_s);
    if (befund.fremder_aufbau)
      return t(u"Die enthaltene Datenbank hat Tabellen, deren Aufbau nicht zu Lumeranthe passt. Das Paket wird nicht "
               u"eingelesen."_s);
    // At most eight missing columns are named, which keeps the message readable for a store of
    // quite another layout.
    if (!befund.fehlende_spalten.isEmpty())
      return unvollstaendig() + u"\n\n"_s +
             t(u"Es fehlen: {spalten}"_s).replace(u"{spalten}"_s, befund.fehlende_spalten.mid(0, 8).join(u", "_s));
    // SQLite's integrity check answers with the single line "ok" for an intact file and with a
    // list of problems otherwise, so the first line decides.
    if (verbindung.integritaet().section(u'\n', 0, 0).trimmed().compare(u"ok"_s, Qt::CaseInsensitive) != 0)
      return beschaedigt();
  }
  try {
    // Built only to see whether the constructor throws. What the opening changes in this copy goes
    // no further: the copy is deleted after the check, and staging unpacks the database from the
    // archive again.
    Datenbank probe_db(probe);
  } catch (const DbFehler& fehler) {
    return t(u"Die enthaltene Datenbank lässt sich nicht öffnen: {fehler}"_s).replace(u"{fehler}"_s, fehler.meldung());
  }
  return std::nullopt;
}

void datenbank_pruefen(ziparchiv::Leser& archiv, qint64 index) {
  const QDir daten(db::data_dir());
  if (!QDir().mkpath(daten.path()))
    throw Meldungsfehler(t(u"Der Ordner {pfad} lässt sich nicht anlegen."_s).replace(u"{pfad}"_s, daten.path()));
  // The process number keeps two running programs from sharing a probe file. reste_entfernen()
  // recognises leftovers by this very pattern, so a change to the name has to be made there too.
  const QString probe = daten.filePath(u"_pruef_"_s + QString::number(QCoreApplication::applicationPid()) + u".db"_s);
  const auto aufraeumen = [&] {
    for (const QString& endung : QStringList{QString()} + BEGLEITER()) QFile::remove(probe + endung);
  };
  // The finding is only noted inside the try block and thrown after the cleanup, so that a refused
  // database leaves no probe file behind.
  std::optional<QString> fehler;
  try {
    archiv.nach_datei(index, probe);
    fehler = datenbank_befund(probe);
  } catch (const ziparchiv::Fehler& f) {
    aufraeumen();
    throw lesefehler(f);
  } catch (const DbFehler&) {
    // Reached when unreadable content makes the read-only opening or its queries fail. A failure
    // of the full opening does not get here, as datenbank_befund() has already turned it into
    // text.
    fehler = beschaedigt();
  }
  aufraeumen();
  if (fehler) throw Meldungsfehler(*fehler);
}

// Goes from cheap to costly: manifest, names, sizes, the content of the entries, and last the
// unpacked database. The order matters: the names are judged by the manifest's profile list, and
// nothing is written to disk before the sizes have been found to fit.
Json pruefen(ziparchiv::Leser& archiv) {
  const std::optional<qint64> manifest_index = archiv.finden(MANIFEST);
  const std::optional<qint64> db_index = archiv.finden(DB_NAME);
  if (!manifest_index || !db_index) throw Meldungsfehler(t(u"Das Paket ist unvollständig."_s));
  QByteArray text;
  try {
    text = archiv.lesen(*manifest_index, MANIFEST_MAX);
  } catch (const ziparchiv::Fehler& fehler) {
    throw lesefehler(fehler);
  }
  const std::optional<Json> manifest = jsontext::lesen(text);
  if (!manifest) throw Meldungsfehler(t(u"Das Paket hat ein beschädigtes Inhaltsverzeichnis."_s));
  // The tests build on each other: operator[] on a const Json must not be used with a key that is
  // absent, and get<std::string>() throws on another type.
  if (!manifest->is_object() || !manifest->contains("typ") || !(*manifest)["typ"].is_string() ||
      texte::aus_utf8((*manifest)["typ"].get<std::string>()) != TYP)
    throw Meldungsfehler(kein_paket());
  const std::optional<QStringList> profile = manifest_profile(*manifest);
  if (!profile) throw Meldungsfehler(unzulaessig());
  eintraege_pruefen(archiv, *profile);
  groessen_pruefen(archiv, *db_index);
  try {
    // The manifest has been read already and the database is read in full when datenbank_pruefen()
    // unpacks it, so both are left out of this pass.
    for (const ziparchiv::Leser::Eintrag& eintrag : archiv.eintraege())
      if (!eintrag.ordner && eintrag.index != *db_index && eintrag.index != *manifest_index)
        archiv.pruefen(eintrag.index);
  } catch (const ziparchiv::Fehler& fehler) {
    throw lesefehler(fehler);
  }
  datenbank_pruefen(archiv, *db_index);
  return *manifest;
}

std::unique_ptr<ziparchiv::Leser> oeffnen(const QString& pfad) {
  // A missing path or a folder is caught here, with the path in the message, before the archive
  // reader sees it.
  if (!QFileInfo(pfad).isFile())
    throw Meldungsfehler(t(u"Die Datei lässt sich nicht lesen: {fehler}"_s).replace(u"{fehler}"_s, pfad));
  try {
    return std::make_unique<ziparchiv::Leser>(pfad);
  } catch (const ziparchiv::Fehler& fehler) {
    throw lesefehler(fehler);
  }
}

}  // namespace

// ---- shared with applying -----------------------------------------------------------------

namespace gemeinsam {

// SQLite's side files, named by appending to the full file name: `x.db` has `x.db-wal`. They have
// to go together with the database, since a log left behind could be taken for part of a later
// file of the same name.
const QStringList& BEGLEITER() {
  static const QStringList endungen{u"-wal"_s, u"-shm"_s, u"-journal"_s};
  return endungen;
}

namespace {
// Goes through UTF-16 so that umlauts and other characters survive on Windows whatever the
// system's code page is.
std::filesystem::path fs(const QString& pfad) { return std::filesystem::path(pfad.toStdU16String()); }
}  // namespace

// exists() follows a link and answers false for one whose target is gone; the second test counts
// such a link as present.
bool vorhanden(const QString& pfad) {
  const QFileInfo info(pfad);
  return info.exists() || info.isSymLink();
}

// Success is judged by what is there afterwards, not by the error code, so a path that never
// existed counts as deleted. A link is removed itself, its target stays.
bool loeschen(const QString& pfad) {
  std::error_code fehler;
  std::filesystem::remove_all(fs(pfad), fehler);
  return !vorhanden(pfad);
}

// A plain rename: it fails between two volumes, where only copying helps, and leaves the source in
// place then.
bool verschieben(const QString& von, const QString& nach) {
  std::error_code fehler;
  std::filesystem::rename(fs(von), fs(nach), fehler);
  return !fehler;
}

// Copies a file or a whole folder tree. It stops at the first failure and returns false without
// clearing away what has been copied by then; that is left to the caller.
bool kopieren(const QString& von, const QString& nach) {
  namespace f = std::filesystem;
  std::error_code fehler;
  const f::path quelle = fs(von), ziel = fs(nach);
  const auto datei_kopieren = [&](const f::path& a, const f::path& b) {
    if (f::is_symlink(f::symlink_status(a, fehler))) {
      f::copy_symlink(a, b, fehler);
      return !fehler;
    }
    if (!f::copy_file(a, b, f::copy_options::overwrite_existing, fehler)) return false;
    // Carrying over the file time is a courtesy: the content is copied by now. The error is
    // cleared because the folder loop shares this variable and would otherwise stop over a file
    // time.
    const auto zeit = f::last_write_time(a, fehler);
    if (!fehler) f::last_write_time(b, zeit, fehler);
    fehler.clear();
    return true;
  };
  const f::file_status art = f::symlink_status(quelle, fehler);
  if (fehler) return false;
  if (!f::is_directory(art)) return datei_kopieren(quelle, ziel);
  f::create_directories(ziel, fehler);
  if (fehler) return false;
  for (auto it = f::recursive_directory_iterator(quelle, fehler); !fehler && it != f::recursive_directory_iterator();
       it.increment(fehler)) {
    const f::path neu = ziel / f::relative(it->path(), quelle);
    if (it->is_directory(fehler) && !it->is_symlink(fehler)) {
      f::create_directories(neu, fehler);
    } else if (!datei_kopieren(it->path(), neu)) {
      return false;
    }
    if (fehler) return false;
  }
  // A failing increment() ends the loop just as the last entry does; only the error code tells an
  // incomplete walk from a finished one.
  return !fehler;
}

// A newer outcome replaces one that has not been collected yet.
void merken(Uebernahmeinfo info) { letzte = std::move(info); }

// Without a hook the answer is false, so the take-over runs undisturbed.
bool gestoert(bool beiseite, const QString& name) { return stoerung && stoerung(beiseite, name); }

void beobachten(const QString& schritt) {
  if (beobachter) beobachter(schritt);
}

}  // namespace gemeinsam

// ---- building -----------------------------------------------------------------------------

qint64 groessen_schaetzung(Datenbank& db) {
  // Adds the sizes as they lie on disk, before the store is compacted and anything is packed, so
  // it is an estimate and not the size of the finished package.
  qint64 summe = QFileInfo(db.pfad).size();
  bool hat_belege = false;
  for (const Fund& fund : inhalt(profilordner(db), hat_belege)) summe += fund.groesse;
  return summe;
}

QString paket_bauen(Datenbank& db, const QString& ziel, const QString& absender, const std::function<void()>& flush) {
  if (flush) {
    // Whatever the flush throws is swallowed: the package is then built from what is on disk
    // instead of not at all.
    try {
      flush();
    } catch (...) {
    }
  }
  const QFileInfo zielinfo(ziel);
  // For `paket.zip` the working files are `paket.zip.tmp` and `paket.dbtmp`. They lie next to the
  // target so that the final rename stays on one volume, and an existing package remains untouched
  // until the new one is complete.
  const QString archivpfad = ziel + u".tmp"_s;
  const QString dbkopie = zielinfo.dir().filePath(zielinfo.completeBaseName() + u".dbtmp"_s);
  const auto aufraeumen = [&] {
    QFile::remove(archivpfad);
    for (const QString& endung : QStringList{QString()} + BEGLEITER()) QFile::remove(dbkopie + endung);
  };
  const auto schreibfehler = [](const QString& text) {
    return Meldungsfehler(t(u"Das Übergabe-Paket ließ sich nicht schreiben: {fehler}"_s).replace(u"{fehler}"_s, text));
  };
  try {
    // A running transaction is committed before the copy is taken, so the package holds a settled
    // state of the store.
    db.con.commit();
    // A copy left by an interrupted build is removed first, so that the new one doesn't start from
    // an old file.
    QFile::remove(dbkopie);
    db.con.sichern_nach(dbkopie);
    {
      // The online copy keeps the store's free pages: compacted, the package is smaller and a
      // genuine store never comes near the ratio the check refuses.
      Datenbank::verdichten(dbkopie);
    }

    // The list is determined once and serves both the collected files and the manifest. If the two
    // differed, the check would refuse the package over files in a folder that is not listed.
    const QStringList profile = profilordner(db);
    bool hat_belege = false;
    const std::vector<Fund> funde = inhalt(profile, hat_belege);
    Json manifest = Json::object();
    manifest["typ"] = texte::nach_utf8(TYP);
    manifest["version"] = 1;
    manifest["erstellt"] = texte::nach_utf8(zeit::jetzt_text());
    manifest["absender"] = texte::nach_utf8(absender);
    manifest["profile"] = Json::array();
    for (const QString& name : profile) manifest["profile"].push_back(texte::nach_utf8(name));
    manifest["hat_belege"] = hat_belege;
    manifest["enthaelt_anmeldungen"] = true;

    ziparchiv::Schreiber archiv(archivpfad);
    archiv.daten(MANIFEST, jsontext::eingerueckt(manifest).toUtf8());
    archiv.datei(DB_NAME, dbkopie);
    for (const Fund& fund : funde) archiv.datei(fund.name, fund.pfad);
    // Closed before the rename, so that only a finished archive takes the target's name.
    archiv.schliessen();

    std::error_code fehler;
    // std::filesystem::rename() replaces an existing target, whereas QFile::rename() would refuse
    // it; an older package of the same name is meant to be overwritten.
    std::filesystem::rename(std::filesystem::path(archivpfad.toStdU16String()),
                            std::filesystem::path(ziel.toStdU16String()), fehler);
    if (fehler) throw schreibfehler(QString::fromLocal8Bit(fehler.message()));
  } catch (const ziparchiv::Fehler& fehler) {
    aufraeumen();
    throw schreibfehler(fehler.art() == ziparchiv::Fehler::Art::voll ? t(dateischreiber::voll_text()) : fehler.text());
  } catch (const DbFehler& fehler) {
    aufraeumen();
    throw schreibfehler(fehler.meldung());
  } catch (...) {
    // Other exceptions travel on unchanged, but the working files are removed first.
    aufraeumen();
    throw;
  }
  // After a successful rename the temporary archive no longer exists under its old name, so this
  // clears only the database copy and its side files.
  aufraeumen();
  return ziel;
}

// ---- checking and staging -----------------------------------------------------------------

Json paket_pruefen(const QString& pfad) {
  // The check alone, returning the manifest. It stages nothing; the database's probe copy is gone
  // again by the time it returns.
  const std::unique_ptr<ziparchiv::Leser> archiv = oeffnen(pfad);
  return pruefen(*archiv);
}

Json uebernahme_vormerken(const QString& pfad) {
  const QDir daten(db::data_dir());
  // The pending folder still belongs to that take-over: the next start finishes or undoes it.
  if (vorhanden(daten.filePath(ABLAUF)))
    throw Meldungsfehler(t(u"Eine frühere Übernahme ist noch nicht abgeschlossen. Bitte starten Sie Lumeranthe neu "
                           u"und lesen Sie das Paket danach ein."_s));
  const std::unique_ptr<ziparchiv::Leser> archiv = oeffnen(pfad);
  // The same open reader is used for checking and for unpacking, and the whole check is done
  // before an earlier staging is given up.
  const Json manifest = pruefen(*archiv);
  const QDir offen(daten.filePath(PENDING));
  loeschen(offen.path());
  // Clears the half-filled folder and builds the exception; throwing is left to the caller, so
  // each use stands behind a `throw`.
  const auto fehlschlag = [&](const QString& text) {
    loeschen(offen.path());
    return Meldungsfehler(t(u"Das Paket ließ sich nicht vormerken: {fehler}"_s).replace(u"{fehler}"_s, text));
  };
  if (!QDir().mkpath(offen.path())) throw fehlschlag(offen.path());
  try {
    // The names were checked above; only regular files and folders are written.
    for (const ziparchiv::Leser::Eintrag& eintrag : archiv->eintraege()) {
      // The split name is used without a test because pruefen() has already refused an archive
      // holding a name that can't be split.
      const QString ziel = offen.filePath(ziparchiv::name_zerlegen(eintrag.name)->join(u'/'));
      if (eintrag.ordner) {
        if (!QDir().mkpath(ziel)) throw fehlschlag(ziel);
        continue;
      }
      // An archive need not carry entries for its folders, so the file's parent is created here in
      // any case.
      if (!QDir().mkpath(QFileInfo(ziel).path())) throw fehlschlag(ziel);
      archiv->nach_datei(eintrag.index, ziel);
    }
  } catch (const ziparchiv::Fehler& fehler) {
    loeschen(offen.path());
    // A full disk or a file error concerns this computer and is reported as a failed staging; the
    // other kinds concern the package and get the reader's message.
    if (fehler.art() == ziparchiv::Fehler::Art::voll) throw fehlschlag(t(dateischreiber::voll_text()));
    if (fehler.art() == ziparchiv::Fehler::Art::datei) throw fehlschlag(fehler.text());
    throw lesefehler(fehler);
  }
  // The marker is written last. uebernahme_zurueckstellen() goes by it, so a folder whose
  // unpacking was cut short is not reported as a waiting package.
  Json marke = Json::object();
  marke["vorgemerkt"] = texte::nach_utf8(zeit::jetzt_text());
  const dateischreiber::Ergebnis geschrieben =
      dateischreiber::schreiben(offen.filePath(MARKE), jsontext::eingerueckt(marke).toUtf8());
  if (!geschrieben) throw fehlschlag(geschrieben.voll ? t(geschrieben.grund) : geschrieben.grund);
  return manifest;
}

// ---- the outcome --------------------------------------------------------------------------

void uebernahme_zurueckstellen() {
  const QDir offen(QDir(db::data_dir()).filePath(PENDING));
  // Two states count as waiting: a staging complete with its marker, or a take-over already begun.
  // With neither, an outcome noted earlier stays as it is.
  if (QFileInfo(offen.filePath(MARKE)).isFile() || vorhanden(QDir(db::data_dir()).filePath(ABLAUF)))
    merken(Uebernahmeinfo{Uebernahmeinfo::Ausgang::wartet, {}, {}, false, {}});
}

void neustart_anfordern() { neustart = true; }

bool neustart_angefordert() { return neustart; }

std::optional<Uebernahmeinfo> letzte_uebernahme_holen() {
  std::optional<Uebernahmeinfo> info = std::move(letzte);
  // Moving out of an optional leaves it engaged with an emptied value; without the reset a second
  // call would deliver a blank outcome instead of none.
  letzte.reset();
  return info;
}

QString meldung(const Uebernahmeinfo& info) {
  const QString pfad = QDir::toNativeSeparators(info.sicherung);
  switch (info.ausgang) {
    case Uebernahmeinfo::Ausgang::eingespielt:
      if (info.unterbrochen)
        return t(u"Eine unterbrochene Übernahme des Übergabe-Pakets wurde beim Start abgeschlossen. Ihr vorheriger "
                 u"Stand liegt als Sicherheitskopie unter: {pfad}"_s)
            .replace(u"{pfad}"_s, pfad);
      return t(u"Übergabe-Paket eingespielt. Ihr vorheriger Stand liegt als Sicherheitskopie unter: {pfad}"_s)
          .replace(u"{pfad}"_s, pfad);
    case Uebernahmeinfo::Ausgang::nicht_gesichert:
      return t(u"Das Übergabe-Paket wurde nicht eingespielt: Der bisherige Stand ließ sich nicht sichern. Es ist alles "
               u"wie vorher."_s);
    case Uebernahmeinfo::Ausgang::zurueckgeholt:
      // A stated reason goes before the interruption: when both are set, the user learns why the
      // database failed to open.
      if (!info.grund.isEmpty())
        return t(u"Das Übergabe-Paket ließ sich nicht einspielen: Seine Datenbank lässt sich nicht öffnen ({grund}). "
                 u"Der vorherige Stand wurde wiederhergestellt."_s)
            .replace(u"{grund}"_s, info.grund);
      if (info.unterbrochen)
        return t(u"Eine unterbrochene Übernahme des Übergabe-Pakets wurde beim Start zurückgenommen. Der vorherige "
                 u"Stand wurde wiederhergestellt."_s);
      return t(u"Das Übergabe-Paket ließ sich nicht einspielen. Der vorherige Stand wurde wiederhergestellt."_s);
    case Uebernahmeinfo::Ausgang::wartet:
      return t(u"Ein Übergabe-Paket ist vorgemerkt. Es wird beim nächsten Start eingespielt, wenn Lumeranthe nicht "
               u"bereits in einem anderen Fenster läuft."_s);
    // Shares the return after the switch, the one message for a failed take-over that has to point
    // to the saved state.
    case Uebernahmeinfo::Ausgang::nicht_zurueck:
      break;
  }
  return t(u"Das Übergabe-Paket ließ sich nicht einspielen, und der vorherige Stand ließ sich nicht vollständig "
           u"zurückholen. Er liegt unter: {pfad}"_s)
      .replace(u"{pfad}"_s, pfad);
}

void reste_entfernen() {
  // Stricter than the wildcard used for listing: `_pruef_123.db-wal` matches, `_pruef_alt.db` does
  // not and is kept.
  static const QRegularExpression probe(u"\\A_pruef_[0-9]+\\.db(?:-wal|-shm|-journal)?\\z"_s);
  const QDir daten(db::data_dir());
  // A file must have been last changed more than an hour ago to be removed, which spares the probe
  // of a check now running.
  const QDateTime grenze = zeit::jetzt().addSecs(-RESTE_ALTER_S);
  for (const QFileInfo& info : daten.entryInfoList({u"_pruef_*"_s}, QDir::Files | QDir::Hidden))
    if (!info.isSymLink() && probe.match(info.fileName()).hasMatch() && info.lastModified() < grenze)
      QFile::remove(info.filePath());
}

void _stoerung_setzen(std::function<bool(bool beiseite, const QString& name)> neu) { stoerung = std::move(neu); }

void _schritt_beobachten(std::function<void(const QString& schritt)> neu) { beobachter = std::move(neu); }

// std::nullopt brings back the real measurement.
void _freier_platz_setzen(std::optional<qint64> bytes) { freier_platz_vorgabe = bytes; }

}  // namespace uebergabe

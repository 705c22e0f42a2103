#include "uebergabe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "benachrichtigungen.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "sprache.h"
#include "texte.h"
#include "verbindung.h"
#include "zeit.h"
#include "ziparchiv.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace uebergabe {

namespace {

const QString MANIFEST = u"uebergabe.json"_s;
const QString TYP = u"lumeranthe-vollpaket"_s;
const QString DB_NAME = u"lumeranthe.db"_s;
const QString PENDING = u"_uebernahme_offen"_s;
const QString MARKE = u"bereit.json"_s;
const QString PROFILE = u"profile"_s;
const QString BELEGE = u"preisbelege"_s;
const QString STANDARD_ORDNER = u"browser"_s;
// Web-engine caches: rebuilt by the engine, never worth carrying.
const QSet<QString> UEBERSPRINGEN{u"Code Cache"_s, u"cache"_s,       u"GPUCache"_s,
                                  u"DawnCache"_s,  u"ShaderCache"_s, u"GrShaderCache"_s};
// Files that travel with the database file and belong to it alone: left behind they would be
// applied to the new file.
const QStringList BEGLEITER{u"-wal"_s, u"-shm"_s, u"-journal"_s};
constexpr qint64 MANIFEST_MAX = 1024 * 1024;

std::optional<Uebernahmeinfo> letzte;
std::function<bool(bool, const QString&)> stoerung;

QString kein_paket() { return t(u"Die Datei ist kein Lumeranthe-Übergabe-Paket."_s); }
QString unzulaessig() { return t(u"Das Paket enthält unzulässige Einträge und wird nicht eingelesen."_s); }

// A libzip complaint as the message for the user.
Meldungsfehler lesefehler(const ziparchiv::Fehler& fehler) {
  switch (fehler.art()) {
    case ziparchiv::Fehler::Art::kein_zip: return Meldungsfehler(kein_paket());
    case ziparchiv::Fehler::Art::beschaedigt:
      return Meldungsfehler(t(u"Das Paket ist beschädigt und lässt sich nicht vollständig lesen."_s));
    case ziparchiv::Fehler::Art::zu_gross:
      return Meldungsfehler(t(u"Das Paket ist entpackt zu groß und wird nicht eingelesen."_s));
    case ziparchiv::Fehler::Art::datei: break;
  }
  return Meldungsfehler(t(u"Die Datei lässt sich nicht lesen: {fehler}"_s).replace(u"{fehler}"_s, fehler.text()));
}

std::filesystem::path fs(const QString& pfad) { return std::filesystem::path(pfad.toStdU16String()); }

bool vorhanden(const QString& pfad) {
  const QFileInfo info(pfad);
  return info.exists() || info.isSymLink();
}

bool loeschen(const QString& pfad) {
  std::error_code fehler;
  std::filesystem::remove_all(fs(pfad), fehler);
  return !vorhanden(pfad);
}

bool verschieben(const QString& von, const QString& nach) {
  std::error_code fehler;
  std::filesystem::rename(fs(von), fs(nach), fehler);
  return !fehler;
}

// A copy that keeps the files' modification times and copies links as links.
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
  return !fehler;
}

// The profile folders this installation would pack: "browser" and every stored profile's
// folder that exists as a real folder (no link) in the data folder; sorted, each once.
QStringList profilordner(Datenbank& db) {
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
  const QFileInfoList eintraege = QDir(ordner).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& info : eintraege) {
    if (info.isSymLink()) continue;
    if (info.isDir()) {
      if (!UEBERSPRINGEN.contains(info.fileName()))
        sammeln(info.filePath(), praefix + info.fileName() + u'/', funde);
    } else if (info.isFile()) {
      QFile probe(info.filePath());
      if (!probe.open(QIODevice::ReadOnly)) continue;
      funde.push_back({praefix + info.fileName(), info.filePath(), info.size()});
    }
  }
}

std::vector<Fund> inhalt(Datenbank& db, const QStringList& profile, bool& hat_belege) {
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
    if (!eintrag.ordner && gesehen.contains(schluessel)) throw Meldungsfehler(unzulaessig());
    gesehen.insert(schluessel);
    if (teile->first().compare(PROFILE, Qt::CaseInsensitive) != 0) continue;
    if (teile->size() == 1 && eintrag.ordner) continue;
    // A profile file lies inside a listed folder; the folder itself may stand as a directory entry.
    if (teile->size() < 2 || !profile.contains(teile->at(1)) || (teile->size() == 2 && !eintrag.ordner))
      throw Meldungsfehler(unzulaessig());
  }
}

void datenbank_pruefen(ziparchiv::Leser& archiv, qint64 index) {
  const QDir daten(db::data_dir());
  if (!QDir().mkpath(daten.path()))
    throw Meldungsfehler(t(u"Der Ordner {pfad} lässt sich nicht anlegen."_s).replace(u"{pfad}"_s, daten.path()));
  const QString probe = daten.filePath(u"_pruef_"_s + QString::number(QCoreApplication::applicationPid()) + u".db"_s);
  const auto aufraeumen = [&] {
    for (const QString& endung : QStringList{QString()} + BEGLEITER) QFile::remove(probe + endung);
  };
  std::optional<QString> fehler;
  try {
    archiv.nach_datei(index, probe);
    Verbindung verbindung;
    verbindung.oeffnen_nur_lesen(probe);
    for (const QString& tabelle : {u"feld"_s, u"artikel"_s, u"verlauf"_s, u"einstellungen"_s})
      if (!verbindung.tabelle_vorhanden(tabelle)) fehler = t(u"Die enthaltene Datenbank ist unvollständig."_s);
    if (!fehler && verbindung.integritaet().section(u'\n', 0, 0).trimmed().compare(u"ok"_s, Qt::CaseInsensitive) != 0)
      fehler = t(u"Die enthaltene Datenbank ist beschädigt."_s);
  } catch (const ziparchiv::Fehler& f) {
    aufraeumen();
    throw lesefehler(f);
  } catch (const DbFehler&) {
    fehler = t(u"Die enthaltene Datenbank ist beschädigt."_s);
  }
  aufraeumen();
  if (fehler) throw Meldungsfehler(*fehler);
}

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
  if (!manifest->is_object() || !manifest->contains("typ") || !(*manifest)["typ"].is_string() ||
      texte::aus_utf8((*manifest)["typ"].get<std::string>()) != TYP)
    throw Meldungsfehler(kein_paket());
  const std::optional<QStringList> profile = manifest_profile(*manifest);
  if (!profile) throw Meldungsfehler(unzulaessig());
  eintraege_pruefen(archiv, *profile);
  try {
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
  if (!QFileInfo(pfad).isFile())
    throw Meldungsfehler(t(u"Die Datei lässt sich nicht lesen: {fehler}"_s).replace(u"{fehler}"_s, pfad));
  try {
    return std::make_unique<ziparchiv::Leser>(pfad);
  } catch (const ziparchiv::Fehler& fehler) {
    throw lesefehler(fehler);
  }
}

// ---- applying -----------------------------------------------------------------------------

bool gestoert(bool beiseite, const QString& name) { return stoerung && stoerung(beiseite, name); }

// A new folder "vor-uebernahme-…" under "sicherungen"; empty when none can be made.
QString sicherungsordner_anlegen(const QDir& daten) {
  const QString basis = daten.filePath(u"sicherungen/vor-uebernahme-"_s +
                                       zeit::jetzt().toString(u"yyyy-MM-dd_HH-mm-ss"_s));
  QString ordner = basis;
  for (int nummer = 2; vorhanden(ordner) && nummer < 100; ++nummer) ordner = basis + u'-' + QString::number(nummer);
  if (vorhanden(ordner) || !QDir().mkpath(ordner)) return {};
  return ordner;
}

// Moves the item aside, or copies it and removes it when moving fails. False when the item is
// still in place afterwards (the copy, if any, stays in the safety folder).
bool beiseite_legen(const QString& pfad, const QString& ziel, const QString& name) {
  if (gestoert(true, name)) return false;
  if (verschieben(pfad, ziel)) return true;
  if (!kopieren(pfad, ziel)) {
    loeschen(ziel);
    return false;
  }
  return loeschen(pfad);
}

// Puts secured items back; false when one could not be restored.
bool zurueckholen(const QDir& daten, const QDir& sicherung, const QStringList& namen) {
  bool alles = true;
  for (const QString& name : namen) {
    const QString ziel = daten.filePath(name), quelle = sicherung.filePath(name);
    if (vorhanden(ziel) && !loeschen(ziel)) {
      alles = false;
      continue;
    }
    if (!verschieben(quelle, ziel) && !kopieren(quelle, ziel)) alles = false;
  }
  return alles;
}

void merken(Uebernahmeinfo::Ausgang ausgang, const QString& sicherung, const QStringList& profile = {}) {
  letzte = Uebernahmeinfo{ausgang, sicherung, profile};
}

}  // namespace

// ---- building -----------------------------------------------------------------------------

qint64 groessen_schaetzung(Datenbank& db) {
  qint64 summe = QFileInfo(db.pfad).size();
  bool hat_belege = false;
  for (const Fund& fund : inhalt(db, profilordner(db), hat_belege)) summe += fund.groesse;
  return summe;
}

QString paket_bauen(Datenbank& db, const QString& ziel, const QString& absender, const std::function<void()>& flush) {
  if (flush) {
    try {
      flush();
    } catch (...) {
    }
  }
  const QFileInfo zielinfo(ziel);
  const QString archivpfad = ziel + u".tmp"_s;
  const QString dbkopie = zielinfo.dir().filePath(zielinfo.completeBaseName() + u".dbtmp"_s);
  const auto aufraeumen = [&] {
    QFile::remove(archivpfad);
    for (const QString& endung : QStringList{QString()} + BEGLEITER) QFile::remove(dbkopie + endung);
  };
  const auto schreibfehler = [](const QString& text) {
    return Meldungsfehler(t(u"Das Übergabe-Paket ließ sich nicht schreiben: {fehler}"_s).replace(u"{fehler}"_s, text));
  };
  try {
    db.con.commit();
    QFile::remove(dbkopie);
    db.con.sichern_nach(dbkopie);

    const QStringList profile = profilordner(db);
    bool hat_belege = false;
    const std::vector<Fund> funde = inhalt(db, profile, hat_belege);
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
    archiv.schliessen();

    std::error_code fehler;
    std::filesystem::rename(fs(archivpfad), fs(ziel), fehler);
    if (fehler) throw schreibfehler(QString::fromLocal8Bit(fehler.message()));
  } catch (const ziparchiv::Fehler& fehler) {
    aufraeumen();
    throw schreibfehler(fehler.text());
  } catch (const DbFehler& fehler) {
    aufraeumen();
    throw schreibfehler(fehler.meldung());
  } catch (...) {
    aufraeumen();
    throw;
  }
  aufraeumen();
  return ziel;
}

// ---- checking and staging -----------------------------------------------------------------

Json paket_pruefen(const QString& pfad) {
  const std::unique_ptr<ziparchiv::Leser> archiv = oeffnen(pfad);
  return pruefen(*archiv);
}

Json uebernahme_vormerken(const QString& pfad) {
  const std::unique_ptr<ziparchiv::Leser> archiv = oeffnen(pfad);
  const Json manifest = pruefen(*archiv);
  const QDir offen(QDir(db::data_dir()).filePath(PENDING));
  loeschen(offen.path());
  const auto fehlschlag = [&](const QString& text) {
    loeschen(offen.path());
    return Meldungsfehler(t(u"Das Paket ließ sich nicht vormerken: {fehler}"_s).replace(u"{fehler}"_s, text));
  };
  if (!QDir().mkpath(offen.path())) throw fehlschlag(offen.path());
  try {
    // The names were checked above; only regular files and folders are written.
    for (const ziparchiv::Leser::Eintrag& eintrag : archiv->eintraege()) {
      const QString ziel = offen.filePath(ziparchiv::name_zerlegen(eintrag.name)->join(u'/'));
      if (eintrag.ordner) {
        if (!QDir().mkpath(ziel)) throw fehlschlag(ziel);
        continue;
      }
      if (!QDir().mkpath(QFileInfo(ziel).path())) throw fehlschlag(ziel);
      archiv->nach_datei(eintrag.index, ziel);
    }
  } catch (const ziparchiv::Fehler& fehler) {
    loeschen(offen.path());
    if (fehler.art() == ziparchiv::Fehler::Art::datei) throw fehlschlag(fehler.text());
    throw lesefehler(fehler);
  }
  Json marke = Json::object();
  marke["vorgemerkt"] = texte::nach_utf8(zeit::jetzt_text());
  QSaveFile datei(offen.filePath(MARKE));
  const QByteArray text = jsontext::eingerueckt(marke).toUtf8();
  if (!datei.open(QIODevice::WriteOnly) || datei.write(text) != text.size() || !datei.commit())
    throw fehlschlag(datei.errorString());
  return manifest;
}

// ---- applying at start --------------------------------------------------------------------

std::pair<bool, QString> uebernahme_anwenden() {
  const QDir daten(db::data_dir());
  const QDir offen(daten.filePath(PENDING));
  if (!QFileInfo(offen.filePath(MARKE)).isFile() || !QFileInfo(offen.filePath(DB_NAME)).isFile()) return {false, {}};

  // What moves in: the database, the staged profile folders with permitted names, the evidence.
  std::vector<std::pair<QString, QString>> einzug{{DB_NAME, offen.filePath(DB_NAME)}};
  QStringList profile;
  const QDir profilquelle(offen.filePath(PROFILE));
  for (const QFileInfo& info : profilquelle.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString name = info.fileName();
    if (info.isSymLink() || Datenbank::sicherer_profilordner(name) != name) continue;
    einzug.emplace_back(name, info.filePath());
    profile << name;
  }
  const QFileInfo belege(offen.filePath(BELEGE));
  if (belege.isDir() && !belege.isSymLink()) einzug.emplace_back(BELEGE, belege.filePath());

  // What goes aside: those names, the database's companion files and the protected mail password,
  // which belongs to the previous settings.
  QStringList beiseite;
  for (const auto& [name, quelle] : einzug) beiseite << name;
  for (const QString& endung : BEGLEITER) beiseite << DB_NAME + endung;
  beiseite << QString::fromLatin1(benachrichtigungen::PASSWORTDATEI);

  const QString sicherung = sicherungsordner_anlegen(daten);
  if (sicherung.isEmpty()) {
    loeschen(offen.path());
    merken(Uebernahmeinfo::Ausgang::nicht_gesichert, {});
    return {false, {}};
  }
  const QDir sicherungsdir(sicherung);
  QStringList gesichert;
  for (const QString& name : beiseite) {
    if (!vorhanden(daten.filePath(name))) continue;
    if (!beiseite_legen(daten.filePath(name), sicherungsdir.filePath(name), name)) {
      // Nothing moves in over a state that is not secured.
      const bool zurueck = zurueckholen(daten, sicherungsdir, gesichert);
      loeschen(offen.path());
      if (zurueck) sicherungsdir.rmdir(sicherung);
      merken(zurueck ? Uebernahmeinfo::Ausgang::nicht_gesichert : Uebernahmeinfo::Ausgang::nicht_zurueck, sicherung);
      return {false, zurueck ? QString() : sicherung};
    }
    gesichert << name;
  }

  QStringList eingezogen;
  for (const auto& [name, quelle] : einzug) {
    if (gestoert(false, name) || !verschieben(quelle, daten.filePath(name))) {
      bool zurueck = true;
      for (const QString& neu : eingezogen)
        if (!loeschen(daten.filePath(neu))) zurueck = false;
      if (!zurueckholen(daten, sicherungsdir, gesichert)) zurueck = false;
      loeschen(offen.path());
      merken(zurueck ? Uebernahmeinfo::Ausgang::zurueckgeholt : Uebernahmeinfo::Ausgang::nicht_zurueck, sicherung);
      return {false, sicherung};
    }
    eingezogen << name;
  }
  loeschen(offen.path());
  merken(Uebernahmeinfo::Ausgang::eingespielt, sicherung, profile);
  return {true, sicherung};
}

std::optional<Uebernahmeinfo> letzte_uebernahme_holen() {
  std::optional<Uebernahmeinfo> info = std::move(letzte);
  letzte.reset();
  return info;
}

QString meldung(const Uebernahmeinfo& info) {
  const QString pfad = QDir::toNativeSeparators(info.sicherung);
  switch (info.ausgang) {
    case Uebernahmeinfo::Ausgang::eingespielt:
      return t(u"Übergabe-Paket eingespielt. Ihr vorheriger Stand liegt als Sicherheitskopie unter: {pfad}"_s)
          .replace(u"{pfad}"_s, pfad);
    case Uebernahmeinfo::Ausgang::nicht_gesichert:
      return t(u"Das Übergabe-Paket wurde nicht eingespielt: Der bisherige Stand ließ sich nicht sichern. Es ist alles "
               u"wie vorher."_s);
    case Uebernahmeinfo::Ausgang::zurueckgeholt:
      return t(u"Das Übergabe-Paket ließ sich nicht einspielen. Der vorherige Stand wurde wiederhergestellt."_s);
    case Uebernahmeinfo::Ausgang::nicht_zurueck:
      break;
  }
  return t(u"Das Übergabe-Paket ließ sich nicht einspielen, und der vorherige Stand ließ sich nicht vollständig "
           u"zurückholen. Er liegt unter: {pfad}"_s)
      .replace(u"{pfad}"_s, pfad);
}

void _stoerung_setzen(std::function<bool(bool beiseite, const QString& name)> neu) { stoerung = std::move(neu); }

}  // namespace uebergabe
